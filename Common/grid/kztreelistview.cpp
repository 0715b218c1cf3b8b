/*
 * A tree view stacks two proxies over a flat grid source and shows the outer one: the tree proxy
 * turns rows into nodes, and the filter proxy hides and sorts those nodes. The node helpers map
 * view indexes back through both proxies to source rows, and values, selection order and the
 * source cursor are all looked up that way. Focus is kept in step both ways between the view's
 * current row and the source's current row, with FSyncing stopping the echo. Columns are bound to
 * source field names, and layouts are saved and restored per field name as compact JSON.
 */
#include "Common/grid/kztreelistview.h"

#include "Common/base/kzexception.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace kz {

TkzTreeListView::TkzTreeListView(QWidget *mParent)
    : QTreeView(mParent), FTree(new TkzTreeProxy(this)), FFilter(new TkzTreeFilterProxy(this))
{
    FFilter->setSourceModel(FTree);
    setModel(FFilter);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    // selectionModel() exists only after setModel, so these connections must follow it; a later
    // setModel would create a new selection model without them.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &c) { OnCurrentChanged(c); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &s, const QItemSelection &d) {
                // Selection order is keyed by source row rather than view index, so it survives
                // filtering and proxy resets. Deselected rows are dropped first, then newly
                // selected rows get the next sequence number; only column-0 indexes count, since a
                // row selection reports one index per column. Example: selecting row 7 and then
                // row 3 stores 7→1 and 3→2.
                for (const QModelIndex &i : d.indexes())
                    if (i.column() == 0)
                        FSelOrder.remove(SourceRow(i));
                for (const QModelIndex &i : s.indexes())
                    if (i.column() == 0 && !FSelOrder.contains(SourceRow(i)))
                        FSelOrder.insert(SourceRow(i), ++FSelSeq);
            });
    // A reset loses the view's expansion state, so the whole tree is opened again.
    connect(FFilter, &QAbstractItemModel::modelReset, this, [this] { expandAll(); });
    // Moving a section can change which column is shown first, so the branch column follows the
    // move.
    connect(header(), &QHeaderView::sectionMoved, this, &TkzTreeListView::UpdateTreePosition);
}

TkzTreeListView::~TkzTreeListView()
{
    // Signals are cut before the models are detached so that tearing down the proxy chain does not
    // call back into this view.
    disconnect(FFilter, nullptr, this, nullptr);
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    setModel(nullptr);
    FFilter->setSourceModel(nullptr);
    FTree->setSourceModel(nullptr);
}

void TkzTreeListView::SetSourceModel(TkzGridSourceModel *mModel, bool mOwned)
{
    // Passing the current model again does nothing; passing null still runs and detaches the
    // current source.
    if (mModel && mModel == FSource)
        return;
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    FTree->setSourceModel(mModel);
    // The previously owned source goes into a local, so it is destroyed only when this method
    // returns, after the tree proxy has already switched away from it.
    std::unique_ptr<TkzGridSourceModel> lOld = std::move(FOwnedSource);
    FSource = mModel;
    // With mOwned false the view only points at the model, and the caller must keep it alive.
    if (mOwned)
        FOwnedSource.reset(mModel);
    // The stored order refers to rows of the old source, so it cannot carry over.
    FSelOrder.clear();
    if (FSource)
        connect(FSource, &TkzGridSourceModel::CurrentRowChanged, this, &TkzTreeListView::OnSourceCurrentRowChanged);
    expandAll();
    // -1 maps to no node, so with no source the focus stays as it is.
    OnSourceCurrentRowChanged(FSource ? FSource->CurrentRow() : -1);
}

void TkzTreeListView::SetKeyFields(const QString &mKeyField, const QString &mParentField, const QVariant &mRootValue)
{
    FTree->SetKeyFields(mKeyField, mParentField, mRootValue);
    expandAll();
}

void TkzTreeListView::ClearColumns()
{
    if (FSource)
        FSource->SetColumnFields({});
}

void TkzTreeListView::CreateColumns(const QStringList &mFieldNames, const std::function<bool(const QString &)> &mVisible)
{
    if (!FSource)
        return;
    FSource->SetColumnFields(mFieldNames);
    QHeaderView *h = header();
    // Each logical section is put back into its own visual slot so the column order matches
    // mFieldNames. Without mVisible every column is shown; sections beyond the list get an empty
    // field name.
    for (int i = 0; i < h->count(); ++i) {
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
        h->setSectionHidden(i, mVisible ? !mVisible(mFieldNames.value(i)) : false);
    }
    UpdateTreePosition();
    expandAll();
}

void TkzTreeListView::UpdateTreePosition()
{
    QHeaderView *h = header();
    // Sections are scanned in visual order, and the branches go to the first one that is not
    // hidden, or to column 0 when all are hidden. Example: visual order 2,0,1 with 2 hidden gives
    // tree position 0.
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v))) {
            setTreePosition(h->logicalIndex(v));
            return;
        }
    setTreePosition(0);
}

int TkzTreeListView::ColumnOfField(const QString &mFieldName) const
{
    return FSource ? FSource->ColumnOfField(mFieldName) : -1;
}

QString TkzTreeListView::ColumnField(int mColumn) const { return FSource ? FSource->ColumnField(mColumn) : QString(); }

void TkzTreeListView::BestFitColumns(int mSampleNodes)
{
    if (!FSource)
        return;
    // Cell text is measured with the view font, and captions with the header font.
    const QFontMetrics fm(font());
    const int n = FSource->columnCount();
    std::vector<int> w(n, 0);
    for (int c = 0; c < n; ++c)
        w[c] = header()->fontMetrics().horizontalAdvance(FSource->ColumnCaption(c)) + 24;
    int lSeen = 0;
    // lSeen is shared by the whole recursion, so mSampleNodes limits the entire depth-first walk,
    // not each level. The walk goes over the filter model, so hidden rows are never measured.
    std::function<void(const QModelIndex &, int)> lWalk = [&](const QModelIndex &p, int lDepth) {
        for (int r = 0; r < model()->rowCount(p) && lSeen < mSampleNodes; ++r, ++lSeen) {
            const QModelIndex i = model()->index(r, 0, p);
            for (int c = 0; c < n; ++c)
                w[c] = std::max(w[c], fm.horizontalAdvance(i.sibling(r, c).data().toString()) + 12
                                          + (c == treePosition() ? indentation() * (lDepth + 1) : 0));
            lWalk(i, lDepth + 1);
        }
    };
    lWalk(QModelIndex(), 0);
    // Widths are capped at 600 px, and hidden sections keep their size.
    for (int c = 0; c < n; ++c)
        if (!header()->isSectionHidden(c))
            header()->resizeSection(c, std::min(w[c], 600));
}

// Returns an invalid index when the model has no rows.
QModelIndex TkzTreeListView::TopNode() const { return model()->index(0, 0); }

QModelIndex TkzTreeListView::FocusedNode() const
{
    const QModelIndex c = currentIndex();
    // Focus is always reported in column 0, whichever cell is current.
    return c.isValid() ? c.sibling(c.row(), 0) : QModelIndex();
}

void TkzTreeListView::SetFocusedNode(const QModelIndex &mNode)
{
    // An invalid node is ignored, so this cannot clear the focus.
    if (mNode.isValid())
        selectionModel()->setCurrentIndex(mNode, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QModelIndex TkzTreeListView::FirstChild(const QModelIndex &mNode) const
{
    return mNode.isValid() ? model()->index(0, 0, mNode.sibling(mNode.row(), 0)) : QModelIndex();
}

QModelIndex TkzTreeListView::NextSibling(const QModelIndex &mNode) const
{
    return mNode.isValid() ? mNode.sibling(mNode.row() + 1, 0) : QModelIndex();
}

int TkzTreeListView::SourceRow(const QModelIndex &mNode) const
{
    if (!mNode.isValid())
        return -1;
    // The index is normalized to column 0, mapped from the filter to the tree proxy, and then
    // resolved to the flat row.
    return FTree->SourceRow(FFilter->mapToSource(mNode.sibling(mNode.row(), 0)));
}

QModelIndex TkzTreeListView::NodeOfSourceRow(int mSourceRow) const
{
    // Gives an invalid index for a row that does not exist or that the filter hides.
    return FFilter->mapFromSource(FTree->IndexOfSourceRow(mSourceRow, 0));
}

QVariant TkzTreeListView::Value(const QModelIndex &mNode, const QString &mFieldName) const
{
    const int r = SourceRow(mNode);
    // An empty variant comes back for no node, no source or an unknown field.
    if (r < 0 || !FSource)
        return {};
    const int fi = FSource->FieldIndex(mFieldName);
    return fi < 0 ? QVariant() : FSource->FieldValue(r, fi);
}

QModelIndexList TkzTreeListView::SelectedNodes() const
{
    std::vector<std::pair<quint64, QModelIndex>> l;
    // Rows that are hidden now, or no longer selected, are skipped. QHash iterates in no set
    // order, so the pairs are sorted by sequence number afterwards.
    for (auto it = FSelOrder.cbegin(); it != FSelOrder.cend(); ++it) {
        const QModelIndex i = NodeOfSourceRow(it.key());
        if (i.isValid() && selectionModel()->isSelected(i))
            l.emplace_back(it.value(), i);
    }
    std::sort(l.begin(), l.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QModelIndexList lOut;
    for (const auto &p : l)
        lOut << p.second;
    return lOut;
}

void TkzTreeListView::OnCurrentChanged(const QModelIndex &mCurrent)
{
    // FSyncing is set while the view follows the source, and then nothing is written back.
    // FocusedNodeChanged is emitted in every case.
    if (!FSyncing && FSource) {
        const int r = SourceRow(mCurrent);
        if (r >= 0 && r != FSource->CurrentRow()) {
            // The guard covers SetCurrentRow because the source may answer with CurrentRowChanged.
            FSyncing = true;
            FSource->SetCurrentRow(r);
            FSyncing = false;
        }
    }
    emit FocusedNodeChanged();
}

void TkzTreeListView::OnSourceCurrentRowChanged(int mRow)
{
    if (FSyncing)
        return;
    const QModelIndex i = NodeOfSourceRow(mRow);
    // Hidden rows and rows that are already focused leave the selection untouched.
    if (!i.isValid() || i == FocusedNode())
        return;
    // The flag keeps OnCurrentChanged from writing this row back into the source.
    FSyncing = true;
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
    FSyncing = false;
}

QByteArray TkzTreeListView::SaveLayout() const
{
    QJsonArray lCols;
    // One entry per logical column c; "index" holds its visual position.
    if (FSource)
        for (int c = 0; c < FSource->columnCount(); ++c)
            lCols.append(QJsonObject{{"field", FSource->ColumnField(c)}, {"visible", !header()->isSectionHidden(c)},
                                     {"width", header()->sectionSize(c)}, {"index", header()->visualIndex(c)}});
    // RestoreLayout checks this format tag and this version.
    const QJsonObject lRoot{{"format", "zentrive.treelistlayout"}, {"version", 1}, {"columns", lCols}};
    return QJsonDocument(lRoot).toJson(QJsonDocument::Compact);
}

void TkzTreeListView::RestoreLayout(const QByteArray &mLayout)
{
    const QJsonDocument lDoc = QJsonDocument::fromJson(mLayout);
    const QJsonObject lRoot = lDoc.object();
    // Text that is not valid JSON parses to a non-object, so it raises here too.
    if (!lDoc.isObject() || lRoot.value("format").toString() != QLatin1String("zentrive.treelistlayout")
        || lRoot.value("version").toInt() != 1)
        kzRaise(QStringLiteral("Das gespeicherte Layout hat ein unbekanntes Format."));
    std::vector<std::pair<int, int>> lOrder;
    for (const QJsonValue &v : lRoot.value("columns").toArray()) {
        const QJsonObject o = v.toObject();
        // Entries are matched by field name, so fields missing from the current columns are
        // skipped. A missing "visible" counts as shown, and a width of 0 or no width keeps the
        // current size.
        const int c = ColumnOfField(o.value("field").toString());
        if (c < 0)
            continue;
        header()->setSectionHidden(c, !o.value("visible").toBool(true));
        if (o.value("width").toInt() > 0)
            header()->resizeSection(c, o.value("width").toInt());
        lOrder.emplace_back(o.value("index").toInt(), c);
    }
    // When the targets run 0,1,2,…, moving them in ascending order leaves each section already
    // placed where it is. Targets outside the header are skipped.
    std::sort(lOrder.begin(), lOrder.end());
    for (const auto &[lIndex, c] : lOrder)
        if (lIndex >= 0 && lIndex < header()->count())
            header()->moveSection(header()->visualIndex(c), lIndex);
    UpdateTreePosition();
}

} // namespace kz
