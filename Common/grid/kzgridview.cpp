/*
 * Hosts a grid widget: a QTreeView that shows a sorting, grouping and filtering proxy over a
 * source model, framed by an optional find edit above, a row indicator strip on the left and a
 * summary footer below. Each TkzGridColumn wraps one logical header section and reads its field
 * name and caption from the source, while visibility, width and order live in the header itself.
 * The focused row and the source's current row follow each other both ways, and the FSyncing flag
 * stops the two directions from echoing. Rows are numbered in a flat order across expanded groups;
 * that order is cached in FRowCache and dropped whenever the proxy rebuilds or a group expands or
 * collapses. Layouts are saved and restored as compact JSON, and both export paths walk the proxy
 * tree group by group.
 */
#include "Common/grid/kzgridview.h"

#include "Common/base/kzexception.h"
#include "Common/grid/kzgridview_p.h"
#include "Common/grid/kzxlsx.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace kz {

// ---------------------------------------------------------------- columns

QString TkzGridColumn::Name() const { return QStringLiteral("col") + FieldName(); }
// Resolved through the source by the column's logical index; without a source the field name and
// caption are empty.
QString TkzGridColumn::FieldName() const { return FView->FSource ? FView->FSource->ColumnField(FLogical) : QString(); }
QString TkzGridColumn::Caption() const { return FView->FSource ? FView->FSource->ColumnCaption(FLogical) : QString(); }
void TkzGridColumn::SetCaption(const QString &mCaption)
{
    if (FView->FSource)
        FView->FSource->SetColumnCaption(FLogical, mCaption);
}
// Visibility is not stored in the column; it is the hidden state of its header section.
bool TkzGridColumn::Visible() const { return !FView->FTree->header()->isSectionHidden(FLogical); }
void TkzGridColumn::SetVisible(bool mVisible)
{
    QHeaderView *h = FView->FTree->header();
    // Returns early when nothing changes, so a repeated hide cannot overwrite FHiddenWidth with
    // the zero size that QHeaderView reports for a hidden section.
    if (mVisible == !h->isSectionHidden(FLogical))
        return;
    // Remember the width before hiding, because a hidden section reports size 0.
    if (!mVisible)
        FHiddenWidth = h->sectionSize(FLogical);
    h->setSectionHidden(FLogical, !mVisible);
    // Bring back the remembered width; if the column was never hidden (FHiddenWidth 0), the header
    // keeps whatever size it has.
    if (mVisible && FHiddenWidth > 0)
        h->resizeSection(FLogical, FHiddenWidth);
    // Hiding or showing can change which column is shown first, so the tree position (check box
    // and indentation) moves. The find columns follow the visible set, and the footer repaints.
    FView->FTree->UpdateTreePosition();
    FView->UpdateFindColumns();
    FView->FooterChanged();
}
int TkzGridColumn::Width() const
{
    QHeaderView *h = FView->FTree->header();
    // A hidden column reports its remembered width, or the header default, so SaveLayout still
    // stores a usable width.
    if (h->isSectionHidden(FLogical))
        return FHiddenWidth > 0 ? FHiddenWidth : h->defaultSectionSize();
    return h->sectionSize(FLogical);
}
void TkzGridColumn::SetWidth(int mWidth)
{
    // Non-positive widths are ignored. A layout entry without "width" reads as 0 and so leaves the
    // width unchanged.
    if (mWidth <= 0)
        return;
    // A hidden column only records the width; it is applied when the column is shown again.
    if (FView->FTree->header()->isSectionHidden(FLogical))
        FHiddenWidth = mWidth;
    else
        FView->FTree->header()->resizeSection(FLogical, mWidth);
}
// Index is the visual position, which differs from the logical FLogical once sections are moved.
int TkzGridColumn::Index() const { return FView->FTree->header()->visualIndex(FLogical); }
void TkzGridColumn::SetIndex(int mIndex)
{
    QHeaderView *h = FView->FTree->header();
    // An out-of-range index skips the move, but the tree position is still refreshed.
    if (mIndex >= 0 && mIndex < h->count())
        h->moveSection(h->visualIndex(FLogical), mIndex);
    FView->FTree->UpdateTreePosition();
}
// Computes the width from the caption and the sampled cells, then applies it through SetWidth, so
// a hidden column only stores the result.
void TkzGridColumn::BestFit(int mSampleRows) { SetWidth(FView->BestFitWidth(FLogical, mSampleRows)); }

// ---------------------------------------------------------------- delegate

QRect TkzGridDelegate::CheckRect(const QRect &mCell)
{
    // A 14 px box, 4 px in from the cell's left edge and centred vertically; for a cell with top
    // 10 and height 20 the box top is 10 + (20 - 14) / 2 = 13.
    const int s = 14;
    return QRect(mCell.left() + 4, mCell.top() + (mCell.height() - s) / 2, s, s);
}

void TkzGridDelegate::paint(QPainter *mPainter, const QStyleOptionViewItem &mOption, const QModelIndex &mIndex) const
{
    QStyleOptionViewItem lOpt(mOption);
    // The callback edits a copy of the option, so the caller's option is never changed.
    if (FGrid->CustomDrawCell())
        FGrid->CustomDrawCell()(mIndex, lOpt);
    auto *lTree = static_cast<TkzGridTree *>(FGrid->Tree());
    // Only data rows get a box, and only in the first shown column, which is the same column the
    // mouse handler tests.
    if (FGrid->CheckBoxSelection() && lTree->IsCheckColumn(mIndex.column()) && FGrid->IsDataRow(mIndex)) {
        const QRect lBox = CheckRect(lOpt.rect);
        QStyleOptionViewItem lText(lOpt);
        // The text starts 4 px right of the box; for a cell at x 0 the box spans 4..17 and the
        // text begins at 21.
        lText.rect.setLeft(lBox.right() + 4);
        QStyledItemDelegate::paint(mPainter, lText, mIndex);
        QStyleOptionButton lCheck;
        lCheck.rect = lBox;
        // The box is checked exactly when the cell is selected. Because the tree selects whole
        // rows, this mirrors the row's selection.
        lCheck.state = QStyle::State_Enabled
                       | (lTree->selectionModel()->isSelected(mIndex) ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &lCheck, mPainter);
        return;
    }
    QStyledItemDelegate::paint(mPainter, lOpt, mIndex);
}

QSize TkzGridDelegate::sizeHint(const QStyleOptionViewItem &mOption, const QModelIndex &mIndex) const
{
    QSize s = QStyledItemDelegate::sizeHint(mOption, mIndex);
    // Rows are at least 20 px high; with uniform row heights the tree uses one hint for all rows.
    s.setHeight(std::max(s.height(), 20));
    return s;
}

// ---------------------------------------------------------------- tree

TkzGridTree::TkzGridTree(TkzGridView *mGrid) : QTreeView(mGrid), FGrid(mGrid)
{
    // The delegate is parented to the tree and keeps the grid pointer for callbacks and check-box
    // state.
    setItemDelegate(new TkzGridDelegate(mGrid, this));
    setUniformRowHeights(true);
    // Root decoration stays off until SetGroupFields turns it on for grouped data.
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    header()->setSectionsMovable(true);
    // The footer positions its text from the section sizes, so sections are not stretched behind
    // its back.
    header()->setStretchLastSection(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSortIndicatorShown(true);
    // The proxy sorts on demand: the view must not sort when a model arrives.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

// Walks visual positions left to right and returns the logical index of the first visible section,
// or -1 when every section is hidden.
int TkzGridTree::FirstShownColumn() const
{
    QHeaderView *h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (!h->isSectionHidden(l))
            return l;
    }
    return -1;
}

// The check column is whichever column is shown first, so it moves when columns are reordered or
// hidden.
bool TkzGridTree::IsCheckColumn(int mLogical) const { return mLogical >= 0 && FirstShownColumn() == mLogical; }

void TkzGridTree::UpdateTreePosition()
{
    const int l = FirstShownColumn();
    // Branches and indentation are drawn in the first shown column; with all columns hidden the
    // position falls back to 0.
    setTreePosition(l < 0 ? 0 : l);
}

void TkzGridTree::drawRow(QPainter *mPainter, const QStyleOptionViewItem &mOption, const QModelIndex &mIndex) const
{
    // Data rows use the normal row drawing; only group rows get the full-width label below.
    if (!FGrid->Proxy()->IsGroupRow(mIndex)) {
        QTreeView::drawRow(mPainter, mOption, mIndex);
        return;
    }
    // Group rows: one label over the whole row.
    const QRect r(0, mOption.rect.top(), viewport()->width(), mOption.rect.height());
    // The selection model is checked because drawing can happen before a model is set.
    const bool lSel = selectionModel() && selectionModel()->isSelected(mIndex);
    mPainter->fillRect(r, lSel ? palette().highlight() : palette().button());
    // The level counts the ancestors. A top-level group has level 0 and is indented by one
    // indentation step, which leaves room for its branch arrow.
    int lLevel = 0;
    for (QModelIndex p = mIndex.parent(); p.isValid(); p = p.parent())
        ++lLevel;
    const int lIndent = indentation() * (lLevel + 1);
    // Only the indent strip gets the branch indicator, so the expand arrow sits left of the label.
    drawBranches(mPainter, QRect(r.left(), r.top(), lIndent, r.height()), mIndex);
    QFont f = mOption.font;
    f.setBold(true);
    mPainter->save();
    mPainter->setFont(f);
    mPainter->setPen(lSel ? palette().highlightedText().color() : palette().buttonText().color());
    // The label always comes from column 0 of the group row, whatever the visual column order is.
    mPainter->drawText(r.adjusted(lIndent + 4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       mIndex.sibling(mIndex.row(), 0).data(Qt::DisplayRole).toString());
    mPainter->restore();
}

void TkzGridTree::paintEvent(QPaintEvent *mEvent)
{
    QTreeView::paintEvent(mEvent);
    // The hint text is drawn over the empty viewport only when there are no top-level rows and a
    // text has been set.
    if (model() && model()->rowCount() == 0 && !FGrid->EmptyText().isEmpty()) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   FGrid->EmptyText());
    }
}

void TkzGridTree::mousePressEvent(QMouseEvent *mEvent)
{
    if (FGrid->CheckBoxSelection() && mEvent->button() == Qt::LeftButton) {
        // A left click counts as a toggle only inside the check box grown by 2 px on each side;
        // clicks elsewhere in the row keep the normal behaviour.
        const QModelIndex i = indexAt(mEvent->position().toPoint());
        if (i.isValid() && IsCheckColumn(i.column()) && FGrid->IsDataRow(i)
            && TkzGridDelegate::CheckRect(visualRect(i)).adjusted(-2, -2, 2, 2).contains(mEvent->position().toPoint())) {
            // The row becomes current without changing the selection; the next line then toggles
            // just this row.
            selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
            selectionModel()->select(i, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            // The event is consumed so the base class does not replace the selection with the
            // clicked row.
            mEvent->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(mEvent);
}

void TkzGridTree::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Footer text follows the section viewport positions, so a horizontal scroll needs a repaint.
    if (dx != 0)
        FGrid->FFooter->update();
}

// ---------------------------------------------------------------- footer

TkzGridFooter::TkzGridFooter(TkzGridView *mGrid) : QWidget(mGrid), FGrid(mGrid)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// One text line plus 8 px; the width of 100 is only a hint under the expanding size policy.
QSize TkzGridFooter::sizeHint() const { return QSize(100, fontMetrics().height() + 8); }

void TkzGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().mid().color());
    p.drawLine(rect().topLeft(), rect().topRight());
    QHeaderView *h = FGrid->Tree()->header();
    // Footer and viewport are siblings below the grid: map through the grid.
    const int lOffset = FGrid->Tree()->viewport()->mapTo(FGrid, QPoint(0, 0)).x() - x();
    p.setPen(palette().buttonText().color());
    for (const TkzSummaryItem &s : FGrid->FooterSummaries()) {
        TkzGridColumn *c = FGrid->ColumnByFieldName(s.FieldName);
        // Summaries are skipped when their field has no column or the column is hidden.
        if (!c || !c->Visible())
            continue;
        const int l = c->ModelIndex();
        const QRect r(lOffset + h->sectionViewportPosition(l), 0, h->sectionSize(l), height());
        // Values are right-aligned in the column's cell span, with 4 px padding on each side.
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, FGrid->SummaryText(s));
    }
}

// ---------------------------------------------------------------- row indicator

TkzGridRowIndicator::TkzGridRowIndicator(TkzGridView *mGrid) : QWidget(mGrid), FGrid(mGrid)
{
    // The strip has a fixed width; the footer offset and the tree's left edge depend on it while
    // it is visible.
    setFixedWidth(Width);
}

QRect TkzGridRowIndicator::MarkerRect() const
{
    QTreeView *t = FGrid->Tree();
    // No tree or no current index gives an empty rect, which tells paintEvent to skip the marker.
    const QModelIndex c = t ? t->currentIndex() : QModelIndex();
    if (!c.isValid())
        return {};
    const QRect lRow = t->visualRect(c);
    // A current row that is scrolled out of the viewport also gives an empty rect.
    if (!lRow.isValid() || lRow.bottom() < 0 || lRow.top() > t->viewport()->height())
        return {};
    // The indicator and the tree viewport are not parent and child, so the row top is mapped
    // through the grid.
    const int y = mapFrom(FGrid, t->viewport()->mapTo(FGrid, QPoint(0, lRow.top()))).y();
    return QRect(0, y, width(), lRow.height());
}

void TkzGridRowIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    QTreeView *t = FGrid->Tree();
    if (!t)
        return;
    // lTop is the viewport's top edge in strip coordinates, i.e. just below the tree header; the
    // separator is drawn one pixel above it.
    const int lTop = mapFrom(FGrid, t->viewport()->mapTo(FGrid, QPoint(0, 0))).y();
    p.setPen(palette().mid().color());
    p.drawLine(width() - 1, 0, width() - 1, height());
    p.drawLine(0, lTop - 1, width(), lTop - 1);
    const QRect m = MarkerRect();
    if (m.isEmpty())
        return;
    // Clipping to the rows area keeps a marker that is partly under the header from being painted
    // over the header strip.
    p.setClipRect(QRect(0, lTop, width(), height() - lTop));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().buttonText());
    // The triangle's half height is at most 4 and shrinks on short rows. For a row 20 high, min(8,
    // 16) / 2 = 4 gives points (3, cy-4), (9, cy) and (3, cy+4).
    const int cy = m.center().y(), h = std::min(8, m.height() - 4) / 2;
    const QPoint lTri[3] = {QPoint(3, cy - h), QPoint(3 + h + 2, cy), QPoint(3, cy + h)};
    p.drawPolygon(lTri, 3);
}

// ---------------------------------------------------------------- the grid

TkzGridView::TkzGridView(QWidget *mParent) : QWidget(mParent), FProxy(new TkzGridProxy(this))
{
    // Vertical stack: find edit, then the indicator and tree side by side, then the footer. Zero
    // margins and spacing keep the footer sections aligned with the tree columns.
    auto *lLayout = new QVBoxLayout(this);
    lLayout->setContentsMargins(0, 0, 0, 0);
    lLayout->setSpacing(0);
    FFindEdit = new QLineEdit(this);
    FFindEdit->setPlaceholderText(QStringLiteral("Suchtext eingeben..."));
    FFindEdit->setClearButtonEnabled(true);
    FFindEdit->hide();
    FTree = new TkzGridTree(this);
    FFooter = new TkzGridFooter(this);
    FFooter->hide();
    FIndicator = new TkzGridRowIndicator(this);
    FIndicator->hide();
    auto *lRows = new QHBoxLayout;
    lRows->setContentsMargins(0, 0, 0, 0);
    lRows->setSpacing(0);
    lRows->addWidget(FIndicator);
    lRows->addWidget(FTree, 1);
    lLayout->addWidget(FFindEdit);
    lLayout->addLayout(lRows, 1);
    lLayout->addWidget(FFooter);
    // The selection model exists only after setModel, so every connection to it comes after this
    // line.
    FTree->setModel(FProxy);
    // Sets single selection with whole-row behaviour as the starting state.
    SetMultiSelect(false);

    // Find text is debounced: each keystroke restarts the 250 ms single-shot timer, and only the
    // timeout applies the text.
    FFindTimer = new QTimer(this);
    FFindTimer->setSingleShot(true);
    FFindTimer->setInterval(250);
    connect(FFindEdit, &QLineEdit::textChanged, FFindTimer, qOverload<>(&QTimer::start));
    connect(FFindTimer, &QTimer::timeout, this, [this] { SetFindText(FFindEdit->text()); });

    connect(FTree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &c) { OnCurrentChanged(c); });
    connect(FTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TkzGridView::OnSelectionChanged);
    // A proxy rebuild changes the flattened row order and the summary values.
    connect(FProxy, &TkzGridProxy::RowsRebuilt, this, [this] { InvalidateRows(); FooterChanged(); });
    connect(FProxy, &QAbstractItemModel::dataChanged, this, [this] { FooterChanged(); });
    // After a reset or relayout the proxy indexes are new, so the remembered collapsed groups are
    // applied again.
    connect(FProxy, &QAbstractItemModel::modelReset, this, &TkzGridView::RestoreExpansion);
    connect(FProxy, &QAbstractItemModel::layoutChanged, this, &TkzGridView::RestoreExpansion);
    // Columns, sorting and grouping set up after binding reset or relayout the rows: the
    // focused row follows the source's current record again.
    connect(FProxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex c = FTree->selectionModel()->currentIndex();
        FRefocusSelects = c.isValid() && FTree->selectionModel()->isRowSelected(c.row(), c.parent());
    });
    // Connected after RestoreExpansion, so Qt runs that slot first and expansion is back in place
    // before the focused record is looked up.
    connect(FProxy, &QAbstractItemModel::modelReset, this, &TkzGridView::RefocusCurrentRecord);
    connect(FProxy, &QAbstractItemModel::layoutChanged, this, &TkzGridView::RefocusCurrentRecord);
    // User expand or collapse updates FCollapsed by group path. Changes made by RestoreExpansion
    // itself are ignored, so applying the state cannot rewrite it.
    connect(FTree, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (!FRestoringExpansion)
            FCollapsed.remove(GroupPath(i));
        InvalidateRows();
    });
    connect(FTree, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (!FRestoringExpansion)
            FCollapsed.insert(GroupPath(i));
        InvalidateRows();
    });
    // The indicator repaints only while it is shown; every event that can move the current row on
    // screen triggers it.
    auto lIndicatorUpdate = [this] { if (!FIndicator->isHidden()) FIndicator->update(); };
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, lIndicatorUpdate);
    connect(FTree->verticalScrollBar(), &QScrollBar::valueChanged, this, lIndicatorUpdate);
    connect(FProxy, &QAbstractItemModel::layoutChanged, this, lIndicatorUpdate);
    connect(FProxy, &QAbstractItemModel::modelReset, this, lIndicatorUpdate);
    connect(FTree, &QTreeView::expanded, this, lIndicatorUpdate);
    connect(FTree, &QTreeView::collapsed, this, lIndicatorUpdate);
    QHeaderView *h = FTree->header();
    connect(h, &QHeaderView::sectionResized, FFooter, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::sectionMoved, FFooter, qOverload<>(&QWidget::update));
    // Moving a section can change which column is shown first, and with it the tree position.
    connect(h, &QHeaderView::sectionMoved, FTree, &TkzGridTree::UpdateTreePosition);
    connect(h, &QHeaderView::customContextMenuRequested, this, &TkzGridView::ShowHeaderMenu);
}

// Disconnecting first keeps proxy signals fired during teardown away from RestoreExpansion,
// RefocusCurrentRecord and the other slots. Setting FTree to null makes those slots return early
// if they still run.
TkzGridView::~TkzGridView()
{
    // The tree and proxy go before an owned source model.
    disconnect(FProxy, nullptr, this, nullptr);
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    delete FTree;
    FTree = nullptr;
    FProxy->setSourceModel(nullptr);
}

QTreeView *TkzGridView::Tree() const { return FTree; }

void TkzGridView::SetSourceModel(TkzGridSourceModel *mModel, bool mOwned)
{
    // Binding the same model again is a no-op; binding null always goes through and clears the
    // grid.
    if (mModel && mModel == FSource)
        return;
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    FProxy->setSourceModel(mModel);
    // The old owned source is kept alive in lOld until this function returns, after the proxy has
    // already switched to the new model.
    std::unique_ptr<TkzGridSourceModel> lOld = std::move(FOwnedSource);
    FSource = mModel;
    if (mOwned)
        FOwnedSource.reset(mModel);
    // Selection order is keyed by source row, so it means nothing for a different model.
    FSelOrder.clear();
    if (FSource) {
        connect(FSource, &TkzGridSourceModel::CurrentRowChanged, this, &TkzGridView::OnSourceCurrentRowChanged);
        // A source reset can change the column count, so the column wrappers are rebuilt.
        connect(FSource, &QAbstractItemModel::modelReset, this, [this] { RebuildColumns(); });
    }
    RebuildColumns();
    // Focuses the source's current record, or does nothing for -1 or a missing source.
    OnSourceCurrentRowChanged(FSource ? FSource->CurrentRow() : -1);
}

// Existing TkzGridColumn objects are kept when the column count is unchanged, because they are
// addressed by logical index only. When the count differs, all of them are recreated.
void TkzGridView::RebuildColumns()
{
    FTree->UpdateTreePosition();
    const int n = FSource ? FSource->columnCount() : 0;
    if (int(FColumns.size()) != n) {
        FColumns.clear();
        for (int i = 0; i < n; ++i)
            FColumns.push_back(std::make_unique<TkzGridColumn>(this, i));
    }
    UpdateFindColumns();
    FFooter->update();
}

void TkzGridView::ClearColumns()
{
    // Sets an empty field list on the source, then rebuilds the column wrappers to match.
    if (FSource)
        FSource->SetColumnFields({});
    RebuildColumns();
}

void TkzGridView::CreateColumns(const QStringList &mFieldNames)
{
    if (!FSource)
        return;
    // After new fields are set, every section is shown and moved back to its logical position, so
    // the columns appear in list order.
    FSource->SetColumnFields(mFieldNames);
    QHeaderView *h = FTree->header();
    for (int i = 0; i < h->count(); ++i) {
        h->setSectionHidden(i, false);
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
    }
    RebuildColumns();
}

void TkzGridView::CreateAllColumns()
{
    if (FSource)
        CreateColumns(FSource->FieldNames());
}

TkzGridColumn *TkzGridView::Column(int mModelIndex) const
{
    // Any index outside the column list, including negative ones, returns null.
    return mModelIndex >= 0 && mModelIndex < int(FColumns.size()) ? FColumns[mModelIndex].get() : nullptr;
}

TkzGridColumn *TkzGridView::ColumnByFieldName(const QString &mFieldName) const
{
    // The field is mapped to a logical index by the source; Column() returns null for any index
    // outside the list.
    return FSource ? Column(FSource->ColumnOfField(mFieldName)) : nullptr;
}

QList<TkzGridColumn *> TkzGridView::ColumnsInViewOrder() const
{
    QList<TkzGridColumn *> lOut;
    QHeaderView *h = FTree->header();
    // Hidden columns are included, in visual order; callers filter on Visible() themselves.
    for (int v = 0; v < h->count(); ++v)
        if (TkzGridColumn *c = Column(h->logicalIndex(v)))
            lOut << c;
    return lOut;
}

// Width is the larger of the caption width + 28 and the widest sampled cell + 12, capped at 600.
// For example, a caption of 60 px gives 88, and a cell of 100 px raises it to 112.
int TkzGridView::BestFitWidth(int mModelIndex, int mSampleRows) const
{
    const QFontMetrics fm(FTree->font());
    const QFontMetrics hfm(FTree->header()->font());
    int w = hfm.horizontalAdvance(FSource ? FSource->ColumnCaption(mModelIndex) : QString()) + 28;
    // Samples the first flattened rows. Group rows count toward the sample but are skipped, and a
    // negative sample size means none.
    const int n = std::min(RowCount(), std::max(mSampleRows, 0));
    for (int r = 0; r < n; ++r) {
        const QModelIndex i = RowIndex(r);
        if (!IsDataRow(i))
            continue;
        w = std::max(w, fm.horizontalAdvance(i.sibling(i.row(), mModelIndex).data().toString()) + 12);
    }
    // The check column also needs room for the 22 px box and the group indentation; with 2 group
    // fields and an indentation of 20 that adds 20 * 3 = 60.
    if (FTree->IsCheckColumn(mModelIndex)) {
        if (FCheckBoxes)
            w += 22;
        // Data rows below groups are indented in the first shown column.
        if (!FProxy->GroupFields().isEmpty())
            w += FTree->indentation() * (FProxy->GroupFields().size() + 1);
    }
    return std::min(w, 600);
}

void TkzGridView::BestFitColumns(int mSampleRows)
{
    // Hidden columns keep their stored width.
    for (auto &c : FColumns)
        if (c->Visible())
            c->BestFit(mSampleRows);
}

void TkzGridView::SetSortFields(const QVector<TkzSortField> &mFields)
{
    // The proxy does the sorting; the header indicator only shows the first sort field.
    FProxy->SetSortFields(mFields);
    if (mFields.isEmpty() || !FSource)
        FTree->header()->setSortIndicator(-1, Qt::AscendingOrder);
    else {
        // Signals are blocked because, with sorting enabled, an indicator change makes the tree
        // call sortByColumn. That would replace a multi-field sort with a single column.
        const QSignalBlocker b(FTree->header());
        FTree->header()->setSortIndicator(FSource->ColumnOfField(mFields[0].FieldName), mFields[0].Order);
    }
}

void TkzGridView::SetGroupFields(const QStringList &mFields)
{
    // Collapsed groups are remembered only while the grouping stays the same.
    if (mFields != FProxy->GroupFields())
        FCollapsed.clear();
    FProxy->SetGroupFields(mFields);
    // Branch decoration is shown only when rows are grouped.
    FTree->setRootIsDecorated(!mFields.isEmpty());
    RestoreExpansion();
    InvalidateRows();
}

QString TkzGridView::GroupPath(const QModelIndex &mGroup) const
{
    QStringList lKeys;
    // Builds the path from this group up to the root. Each key is the value's text, "/" and its
    // type id, so an integer 1 and a string "1" give different keys. The keys are joined with the
    // 0x1f control character.
    for (QModelIndex i = mGroup.sibling(mGroup.row(), 0); i.isValid(); i = i.parent())
        lKeys.prepend(i.data(Qt::EditRole).toString() + QLatin1Char('/') + QString::number(i.data(Qt::EditRole).typeId()));
    return lKeys.join(QChar(0x1f));
}

void TkzGridView::RestoreExpansion()
{
    // Nothing to restore without grouping, or after the destructor has cleared FTree.
    if (FProxy->GroupFields().isEmpty() || !FTree)
        return;
    FRestoringExpansion = true;
    std::function<void(const QModelIndex &)> lWalk = [&](const QModelIndex &p) {
        for (int r = 0, n = FProxy->rowCount(p); r < n; ++r) {
            const QModelIndex i = FProxy->index(r, 0, p);
            // Scanning of this level stops at the first row that is not a group.
            if (!FProxy->IsGroupRow(i))
                return; // data rows follow only after the last group level
            // Each group is expanded unless its path is remembered as collapsed. The expanded and
            // collapsed signals this fires leave FCollapsed alone because FRestoringExpansion is
            // set.
            FTree->setExpanded(i, !FCollapsed.contains(GroupPath(i)));
            lWalk(i);
        }
    };
    lWalk(QModelIndex());
    FRestoringExpansion = false;
    // Expansion changed the flattened rows; the cache is rebuilt the next time it is read.
    InvalidateRows();
}

void TkzGridView::SetFilter(const TkzGridFilter &mFilter) { FProxy->SetFilter(mFilter); }

void TkzGridView::SetFindText(const QString &mText)
{
    // Sets the edit silently so textChanged does not restart the debounce timer for text that is
    // applied right away.
    if (FFindEdit->text() != mText) {
        const QSignalBlocker b(FFindEdit);
        FFindEdit->setText(mText);
    }
    FFindTimer->stop();
    FProxy->SetFindText(mText);
}

void TkzGridView::UpdateFindColumns()
{
    QVector<int> lCols;
    for (const auto &c : FColumns)
        if (c->Visible())
            lCols << c->ModelIndex();
    if (lCols.isEmpty() && !FColumns.empty())
        lCols << -1; // nothing shown: nothing to find
    FProxy->SetFindColumns(lCols);
}

void TkzGridView::SetEmptyText(const QString &mText)
{
    FEmptyText = mText;
    FTree->viewport()->update();
}

bool TkzGridView::FooterVisible() const { return !FFooter->isHidden(); }
void TkzGridView::SetFooterVisible(bool mVisible) { FFooter->setVisible(mVisible); }
bool TkzGridView::RowIndicatorVisible() const { return !FIndicator->isHidden(); }
void TkzGridView::SetRowIndicatorVisible(bool mVisible) { FIndicator->setVisible(mVisible); }
QRect TkzGridView::RowIndicatorMarker() const { return RowIndicatorVisible() ? FIndicator->MarkerRect() : QRect(); }
bool TkzGridView::FindPanelVisible() const { return !FFindEdit->isHidden(); }
void TkzGridView::SetFindPanelVisible(bool mVisible) { FFindEdit->setVisible(mVisible); }

void TkzGridView::SetMultiSelect(bool mOn)
{
    // Check-box mode always forces extended selection, whatever mOn says.
    FMultiSelect = mOn || FCheckBoxes;
    FTree->setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void TkzGridView::SetCheckBoxSelection(bool mOn)
{
    FCheckBoxes = mOn;
    // FMultiSelect || mOn means turning check boxes off leaves multi-select on until
    // SetMultiSelect(false) is called.
    SetMultiSelect(FMultiSelect || mOn);
    FTree->viewport()->update();
}

void TkzGridView::FooterChanged()
{
    if (FFooter)
        FFooter->update();
}

QString TkzGridView::SummaryText(const TkzSummaryItem &mItem) const
{
    if (!FSource)
        return QString();
    // Count uses the proxy's data row count and ignores the field.
    if (mItem.Kind == TkzSummaryKind::Count)
        return mItem.Format.arg(FProxy->DataRowCount());
    const std::vector<int> lRows = FProxy->DataRowsInOrder();
    const int fi = FSource->FieldIndex(mItem.FieldName);
    double lSum = 0, lMin = 0, lMax = 0;
    int n = 0;
    for (int r : lRows) {
        // With an unknown field every value is null. Null and non-numeric values leave ok false
        // and are skipped, so they are not counted as 0.
        const QVariant v = fi < 0 ? QVariant() : FSource->FieldValue(r, fi);
        bool ok = false;
        const double d = v.isNull() ? 0 : v.toDouble(&ok);
        if (!ok)
            continue;
        lSum += d;
        // The first numeric value sets min and max. With no numeric values, sum, min and max stay
        // 0.
        lMin = n == 0 ? d : std::min(lMin, d);
        lMax = n == 0 ? d : std::max(lMax, d);
        ++n;
    }
    double lValue = 0;
    switch (mItem.Kind) {
    case TkzSummaryKind::Sum: lValue = lSum; break;
    case TkzSummaryKind::Min: lValue = lMin; break;
    case TkzSummaryKind::Max: lValue = lMax; break;
    // The average is taken over numeric values only; with none it is 0.
    case TkzSummaryKind::Average: lValue = n ? lSum / n : 0; break;
    case TkzSummaryKind::Count: break;
    }
    // German number format: 0 decimals for whole numbers, otherwise 2. For example 1234.5 gives
    // "1.234,50" and 12 gives "12".
    return mItem.Format.arg(QLocale(QLocale::German).toString(lValue, 'f', std::floor(lValue) == lValue ? 0 : 2));
}

// ---------------------------------------------------------------- rows

void TkzGridView::InvalidateRows()
{
    // Only marks the cache stale and empties it; BuildRowCache runs lazily on the next row query.
    FRowsDirty = true;
    FRowCache.clear();
}

void TkzGridView::BuildRowCache() const
{
    FRowCache.clear();
    // Reserves the data row count + 16 as an estimate; group rows can exceed it, and the vector
    // then grows.
    FRowCache.reserve(FProxy->DataRowCount() + 16);
    std::function<void(const QModelIndex &)> lWalk = [&](const QModelIndex &p) {
        const int n = FProxy->rowCount(p);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = FProxy->index(r, 0, p);
            FRowCache.push_back(i);
            // A collapsed group contributes just its own row; only the children of expanded groups
            // are added, depth first.
            if (FProxy->IsGroupRow(i) && FTree->isExpanded(i))
                lWalk(i);
        }
    };
    lWalk(QModelIndex());
    FRowsDirty = false;
}

int TkzGridView::RowCount() const
{
    // Without grouping the rows are the proxy's top-level rows and no cache is used.
    if (FProxy->GroupFields().isEmpty())
        return FProxy->rowCount();
    if (FRowsDirty)
        BuildRowCache();
    return int(FRowCache.size());
}

QModelIndex TkzGridView::RowIndex(int mRow) const
{
    if (mRow < 0)
        return {};
    if (FProxy->GroupFields().isEmpty())
        return FProxy->index(mRow, 0);
    if (FRowsDirty)
        BuildRowCache();
    // An index past the end returns an invalid index, just like a negative one.
    return mRow < int(FRowCache.size()) ? FRowCache[mRow] : QModelIndex();
}

int TkzGridView::RowOfIndex(const QModelIndex &mIndex) const
{
    if (!mIndex.isValid())
        return -1;
    const QModelIndex i = mIndex.sibling(mIndex.row(), 0);
    // Without grouping, an index that has a parent is not a top-level row and gives -1.
    if (FProxy->GroupFields().isEmpty())
        return i.parent().isValid() ? -1 : i.row();
    if (FRowsDirty)
        BuildRowCache();
    // Linear search over the flattened rows, so the cost grows with the number of visible rows.
    const auto it = std::find(FRowCache.begin(), FRowCache.end(), i);
    return it == FRowCache.end() ? -1 : int(it - FRowCache.begin());
}

bool TkzGridView::IsDataRow(const QModelIndex &mIndex) const
{
    return mIndex.isValid() && !FProxy->IsGroupRow(mIndex);
}

// Maps a proxy index to its source row through the proxy; RowOfIndex numbers the flattened visible
// rows instead.
int TkzGridView::SourceRow(const QModelIndex &mIndex) const { return FProxy->SourceRow(mIndex); }

QVariant TkzGridView::Value(const QModelIndex &mIndex, const QString &mFieldName) const
{
    const int r = SourceRow(mIndex);
    // Returns an invalid QVariant for a negative source row, a missing source or an unknown field.
    if (r < 0 || !FSource)
        return {};
    const int fi = FSource->FieldIndex(mFieldName);
    return fi < 0 ? QVariant() : FSource->FieldValue(r, fi);
}

QModelIndex TkzGridView::FocusedIndex() const
{
    const QModelIndex c = FTree->selectionModel()->currentIndex();
    // Normalised to column 0 so it compares equal to the indexes from RowIndex and
    // IndexOfSourceRow.
    return c.isValid() ? c.sibling(c.row(), 0) : QModelIndex();
}

int TkzGridView::FocusedRow() const { return RowOfIndex(FocusedIndex()); }

void TkzGridView::SetFocusedRow(int mRow)
{
    const QModelIndex i = RowIndex(mRow);
    if (i.isValid())
        FTree->selectionModel()->setCurrentIndex(
            i, FMultiSelect ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TkzGridView::OnCurrentChanged(const QModelIndex &mCurrent)
{
    // FSyncing stops the echo: SetCurrentRow emits CurrentRowChanged, and
    // OnSourceCurrentRowChanged returns at once while the flag is set.
    if (!FSyncing && FSource) {
        const int r = SourceRow(mCurrent);
        // Rows with a negative source row, and rows that are already current in the source, are
        // not pushed to it.
        if (r >= 0 && r != FSource->CurrentRow()) {
            FSyncing = true;
            FSource->SetCurrentRow(r);
            FSyncing = false;
        }
    }
    // Emitted on every focus change, including focus changes made while syncing from the source.
    emit FocusedRowChanged();
}

void TkzGridView::OnSourceCurrentRowChanged(int mRow)
{
    if (FSyncing)
        return;
    // A source row the proxy does not show gives an invalid index, and the focus stays where it
    // is.
    const QModelIndex i = FProxy->IndexOfSourceRow(mRow);
    if (!i.isValid() || i == FocusedIndex())
        return;
    FSyncing = true;
    FTree->selectionModel()->setCurrentIndex(
        i, FMultiSelect ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The newly focused record is scrolled into view.
    FTree->scrollTo(i);
    FSyncing = false;
}

void TkzGridView::RefocusCurrentRecord()
{
    if (!FSource || FSyncing || !FTree)
        return;
    const int r = FSource->CurrentRow();
    // Nothing to do when the source has no current row or the focus is already on it.
    if (r < 0 || SourceRow(FocusedIndex()) == r)
        return;
    const QModelIndex i = FProxy->IndexOfSourceRow(r);
    if (!i.isValid())
        return;
    // A selected focused row comes back selected; the selection is not widened otherwise.
    FSyncing = true;
    FTree->selectionModel()->setCurrentIndex(
        i, FMultiSelect || !FRefocusSelects ? QItemSelectionModel::NoUpdate
                                            : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FTree->scrollTo(i);
    FSyncing = false;
}

void TkzGridView::OnSelectionChanged(const QItemSelection &mSelected, const QItemSelection &mDeselected)
{
    // Deselected rows are removed before selected ones are added, so a row present in both is
    // added back with a new sequence number.
    for (const QItemSelectionRange &r : mDeselected)
        for (int row = r.top(); row <= r.bottom(); ++row)
            FSelOrder.remove(SourceRow(FProxy->index(row, 0, r.parent())));
    for (const QItemSelectionRange &r : mSelected)
        for (int row = r.top(); row <= r.bottom(); ++row) {
            const int s = SourceRow(FProxy->index(row, 0, r.parent()));
            if (s >= 0 && !FSelOrder.contains(s))
                FSelOrder.insert(s, ++FSelSeq);
        }
    if (FCheckBoxes)
        FTree->viewport()->update();
    emit SelectionChanged();
}

// Sorting by sequence number returns rows in selection order; selecting source rows 7 and then 3
// stores {7:1, 3:2} and returns [7, 3].
std::vector<int> TkzGridView::SelectedSourceRows() const
{
    std::vector<std::pair<quint64, int>> lSel;
    QItemSelectionModel *sm = FTree->selectionModel();
    for (auto it = FSelOrder.cbegin(); it != FSelOrder.cend(); ++it) {
        const QModelIndex i = FProxy->IndexOfSourceRow(it.key());
        // Rows hidden by a filter leave the selection without a signal.
        if (i.isValid() && sm->isRowSelected(i.row(), i.parent()))
            lSel.emplace_back(it.value(), it.key());
    }
    std::sort(lSel.begin(), lSel.end());
    std::vector<int> lOut;
    lOut.reserve(lSel.size());
    for (const auto &p : lSel)
        lOut.push_back(p.second);
    return lOut;
}

// Follows SelectedSourceRows, so the indexes come in selection order, not in view order.
QModelIndexList TkzGridView::SelectedIndexes() const
{
    QModelIndexList lOut;
    for (int s : SelectedSourceRows())
        lOut << FProxy->IndexOfSourceRow(s);
    return lOut;
}

void TkzGridView::SelectRow(int mRow, bool mSelected)
{
    const QModelIndex i = RowIndex(mRow);
    if (!i.isValid())
        return;
    auto lFlags = (mSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
    // In single select, selecting first clears the old selection; deselecting never touches other
    // rows.
    if (!FMultiSelect && mSelected)
        lFlags |= QItemSelectionModel::Clear;
    FTree->selectionModel()->select(i, lFlags);
}

// With single selection the tree's selectAll has no effect.
void TkzGridView::SelectAll() { FTree->selectAll(); }
void TkzGridView::ClearSelection() { FTree->selectionModel()->clearSelection(); }

// ---------------------------------------------------------------- export

std::vector<TkzGridExportRow> TkzGridView::ExportRows(QList<TkzGridColumn *> *mColumns) const
{
    // Only visible columns are exported, in view order.
    QList<TkzGridColumn *> lCols;
    for (TkzGridColumn *c : ColumnsInViewOrder())
        if (c->Visible())
            lCols << c;
    std::vector<TkzGridExportRow> lOut;
    lOut.reserve(FProxy->DataRowCount());
    // Walks every group whatever its expansion state, unlike the row cache. Group rows carry their
    // label and nesting level.
    std::function<void(const QModelIndex &, int)> lWalk = [&](const QModelIndex &p, int lLevel) {
        const int n = FProxy->rowCount(p);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = FProxy->index(r, 0, p);
            TkzGridExportRow row;
            row.Level = lLevel;
            if (FProxy->IsGroupRow(i)) {
                row.Group = true;
                row.Label = i.data(Qt::DisplayRole).toString();
                lOut.push_back(std::move(row));
                lWalk(i, lLevel + 1);
                continue;
            }
            row.Values.reserve(lCols.size());
            for (TkzGridColumn *c : lCols)
                row.Values << i.sibling(i.row(), c->ModelIndex()).data(Qt::EditRole);
            lOut.push_back(std::move(row));
        }
    };
    lWalk(QModelIndex(), 0);
    // The exported column list is returned through the pointer only when the caller passes one.
    if (mColumns)
        *mColumns = lCols;
    return lOut;
}

void TkzGridView::ExportToXlsx(const QString &mFileName) const
{
    QList<TkzGridColumn *> lCols;
    for (TkzGridColumn *c : ColumnsInViewOrder())
        if (c->Visible())
            lCols << c;
    // Header is written first, then group and data rows in walk order, and Close finishes the
    // file.
    TkzXlsxWriter w(mFileName);
    QStringList lCaptions;
    QVector<int> lWidths;
    for (TkzGridColumn *c : lCols) {
        lCaptions << c->Caption();
        lWidths << c->Width();
    }
    w.Header(lCaptions, lWidths);
    // Streamed row by row: no copy of the whole grid.
    QVector<QVariant> lValues(lCols.size());
    QVector<int> lFields;
    for (TkzGridColumn *c : lCols)
        lFields << (FSource ? FSource->FieldIndex(c->FieldName()) : -1);
    std::function<void(const QModelIndex &, int)> lWalk = [&](const QModelIndex &p, int lLevel) {
        const int n = FProxy->rowCount(p);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = FProxy->index(r, 0, p);
            if (FProxy->IsGroupRow(i)) {
                w.GroupRow(i.data(Qt::DisplayRole).toString(), lLevel);
                lWalk(i, lLevel + 1);
                continue;
            }
            const int s = FProxy->SourceRow(i);
            for (int c = 0; c < lCols.size(); ++c)
                lValues[c] = lFields[c] < 0 ? QVariant() : FSource->FieldValue(s, lFields[c]);
            w.Row(lValues);
        }
    };
    // Without a source only the header is written.
    if (FSource)
        lWalk(QModelIndex(), 0);
    w.Close();
}

// ---------------------------------------------------------------- layout

QByteArray TkzGridView::SaveLayout() const
{
    // Every column is saved, hidden ones too, in logical order, with its visual index for
    // RestoreLayout.
    QJsonArray lCols;
    for (const auto &c : FColumns)
        lCols.append(QJsonObject{{"field", c->FieldName()}, {"caption", c->Caption()}, {"visible", c->Visible()},
                                 {"width", c->Width()}, {"index", c->Index()}});
    QJsonArray lSort;
    for (const TkzSortField &s : FProxy->SortFields())
        lSort.append(QJsonObject{{"field", s.FieldName}, {"desc", s.Order == Qt::DescendingOrder}});
    // The format tag and version are the ones RestoreLayout checks before reading anything.
    const QJsonObject lRoot{{"format", "zentrive.gridlayout"}, {"version", 1}, {"columns", lCols},
                            {"sort", lSort}, {"groups", QJsonArray::fromStringList(FProxy->GroupFields())}};
    return QJsonDocument(lRoot).toJson(QJsonDocument::Compact);
}

void TkzGridView::RestoreLayout(const QByteArray &mLayout)
{
    const QJsonDocument lDoc = QJsonDocument::fromJson(mLayout);
    const QJsonObject lRoot = lDoc.object();
    // Invalid JSON gives an empty object, fails the format test and raises. This check comes
    // before the source test, so bad data is rejected even with no source bound.
    if (!lDoc.isObject() || lRoot.value("format").toString() != QLatin1String("zentrive.gridlayout")
        || lRoot.value("version").toInt() != 1)
        kzRaise(QStringLiteral("Das gespeicherte Spaltenlayout hat ein unbekanntes Format."));
    if (!FSource)
        return;
    const QJsonArray lCols = lRoot.value("columns").toArray();
    QStringList lFields = FSource->ColumnFields();
    bool lAdded = false;
    for (const QJsonValue &v : lCols) {
        const QString f = v.toObject().value("field").toString();
        // Layout fields that are not yet columns are appended to the column list, compared
        // case-insensitively.
        if (!f.isEmpty() && FSource->ColumnOfField(f) < 0 && !lFields.contains(f, Qt::CaseInsensitive)) {
            lFields << f;
            lAdded = true;
        }
    }
    if (lAdded) {
        // Keep what the existing columns look like across the model reset.
        const QByteArray lNow = SaveLayout();
        FSource->SetColumnFields(lFields);
        RebuildColumns();
        for (const QJsonValue &v : QJsonDocument::fromJson(lNow).object().value("columns").toArray()) {
            const QJsonObject o = v.toObject();
            if (TkzGridColumn *c = ColumnByFieldName(o.value("field").toString())) {
                c->SetCaption(o.value("caption").toString());
                // Captions, widths and visibility from the snapshot are put back onto the rebuilt
                // columns.
                c->SetWidth(o.value("width").toInt());
                c->SetVisible(o.value("visible").toBool(true));
            }
        }
    }
    std::vector<std::pair<int, TkzGridColumn *>> lOrder;
    for (const QJsonValue &v : lCols) {
        const QJsonObject o = v.toObject();
        TkzGridColumn *c = ColumnByFieldName(o.value("field").toString());
        if (!c)
            continue;
        // A caption is applied only when present. A missing width reads as 0 and is ignored by
        // SetWidth, and a missing visible flag means shown.
        if (o.contains("caption"))
            c->SetCaption(o.value("caption").toString());
        c->SetWidth(o.value("width").toInt());
        c->SetVisible(o.value("visible").toBool(true));
        lOrder.emplace_back(o.value("index").toInt(), c);
    }
    // Moving columns in ascending target order puts each one into its final slot; for example,
    // targets 0, 1, 2 are placed from left to right.
    std::sort(lOrder.begin(), lOrder.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &p : lOrder)
        p.second->SetIndex(p.first);
    QVector<TkzSortField> lSort;
    for (const QJsonValue &v : lRoot.value("sort").toArray())
        lSort << TkzSortField{v.toObject().value("field").toString(),
                              v.toObject().value("desc").toBool() ? Qt::DescendingOrder : Qt::AscendingOrder};
    // Sort and grouping are always replaced, so empty arrays clear them.
    SetSortFields(lSort);
    QStringList lGroups;
    for (const QJsonValue &v : lRoot.value("groups").toArray())
        lGroups << v.toString();
    SetGroupFields(lGroups);
}

// ---------------------------------------------------------------- header menu

void TkzGridView::ShowHeaderMenu(const QPoint &mPos)
{
    QHeaderView *h = FTree->header();
    // Outside any section the index is -1 and Column returns null, so only the general entries are
    // offered.
    const int l = h->logicalIndexAt(mPos);
    TkzGridColumn *c = Column(l);
    QMenu m(this);
    if (c) {
        const QString f = c->FieldName();
        // As a header click: grouped fields keep their order.
        const int lColumn = c->ModelIndex();
        // sortByColumn goes the same way as a header click.
        m.addAction(QStringLiteral("Aufsteigend sortieren"), this, [this, lColumn] { FTree->sortByColumn(lColumn, Qt::AscendingOrder); });
        m.addAction(QStringLiteral("Absteigend sortieren"), this, [this, lColumn] { FTree->sortByColumn(lColumn, Qt::DescendingOrder); });
        // Clears both the header indicator and the proxy's sort.
        m.addAction(QStringLiteral("Sortierung aufheben"), this, [this] {
            FTree->header()->setSortIndicator(-1, Qt::AscendingOrder);
            FProxy->sort(-1);
        });
        m.addSeparator();
        m.addAction(QStringLiteral("Nach dieser Spalte gruppieren"), this, [this, f] {
            QStringList g = GroupFields();
            // A field is added only once, compared case-insensitively, and becomes the innermost
            // group level.
            if (!g.contains(f, Qt::CaseInsensitive))
                g << f;
            SetGroupFields(g);
        });
        m.addAction(QStringLiteral("Gruppierung aufheben"), this, [this] { SetGroupFields({}); });
        m.addSeparator();
        m.addAction(QStringLiteral("Filter..."), this, [this, c, f] {
            bool ok = false;
            const QString t = QInputDialog::getText(this, QStringLiteral("Filter"),
                                                    QStringLiteral("Spalte \"%1\" enthält:").arg(c->Caption()),
                                                    QLineEdit::Normal, QString(), &ok);
            if (!ok)
                return;
            TkzGridFilter lFilter = Filter();
            // Empty text removes this field's condition; other text sets a "like" condition for
            // the field while the other conditions stay.
            if (t.isEmpty())
                lFilter.RemoveField(f);
            else
                lFilter.SetCondition({f, QStringLiteral("like"), t});
            SetFilter(lFilter);
        });
        // Removes every filter, not only this column's.
        m.addAction(QStringLiteral("Filter entfernen"), this, [this] { SetFilter({}); });
        m.addSeparator();
        m.addAction(QStringLiteral("Optimale Breite"), this, [c] { c->BestFit(); });
    }
    m.addAction(QStringLiteral("Optimale Breite (alle Spalten)"), this, [this] { BestFitColumns(); });
    m.addAction(QStringLiteral("Suchfeld"), this, [this] { SetFindPanelVisible(!FindPanelVisible()); });
    QMenu *lCols = m.addMenu(QStringLiteral("Spalten"));
    for (TkzGridColumn *col : ColumnsInViewOrder()) {
        QAction *a = lCols->addAction(col->Caption());
        a->setCheckable(true);
        a->setChecked(col->Visible());
        // Each checkable entry shows or hides its column through SetVisible; the menu is built
        // again on every request.
        connect(a, &QAction::toggled, this, [col](bool on) { col->SetVisible(on); });
    }
    // The menu is shown at the click position, mapped from header to screen coordinates, and exec
    // blocks until it closes.
    m.exec(h->mapToGlobal(mPos));
}

} // namespace kz
