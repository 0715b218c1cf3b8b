/*
 * Builds the admin form over table `modules`: a grid with a check box per `active` cell, plus
 * actions to toggle a module, rename its caption, scan for new modules and dump the category
 * dataset. The constructor builds actions, tool bar, grid and popup menu, then FormCreate makes
 * the methods helper and loads the data through bindGrid. FDS is the shared state: each write
 * first moves its current record with Locate or SetCurrentRow. Deactivation always passes
 * mayDeactivate, which checks `noclose` of that record. Successful switches, scans and toggle
 * clicks tell the host through moduleListChanged.
 */
#include "modules/admin/plugbase/configform.h"
#include "modules/admin/plugbase/modulemain.h"
#include "modules/admin/plugbase/modulemethods.h"

#include "Common/data/kzdbfield.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"
#include "Common/system/kzmessagebox.h"
#include "framework/helpers/tcommon.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace plugbase {

namespace {

// Shown by mayDeactivate when the record's `noclose` is 1.
const QString cNoCloseMessage = QStringLiteral("Dieses Module kann nicht deaktiviert werden.");
// The grid gets its columns in this order; bindGrid then hides catid and version.
const QStringList cFields = {QStringLiteral("id"),          QStringLiteral("catid"),   QStringLiteral("caption"),
                             QStringLiteral("filename"),    QStringLiteral("description"),
                             QStringLiteral("version"),     QStringLiteral("active")};

// The `active` column: a check box, checked for 1, unchecked for anything else; a click or
// the space key reports the wanted state.
class TActiveDelegate : public QStyledItemDelegate
{
public:
    TActiveDelegate(kz::TkzGridView *mGrid, std::function<void(int, bool)> mChanged)
        : QStyledItemDelegate(mGrid), FGrid(mGrid), FChanged(std::move(mChanged))
    {
    }

    // Only a display text that trims to exactly "1" counts as checked. " 1 " is checked; "0", "",
    // "2" and "true" are not.
    static bool checked(const QModelIndex &mIndex) { return mIndex.data(Qt::DisplayRole).toString().trimmed() == QLatin1String("1"); }

    // Draws the usual cell background with its text cleared, so the raw 0/1 never shows. Rows that
    // IsDataRow rejects get only that background, no box.
    void paint(QPainter *mPainter, const QStyleOptionViewItem &mOption, const QModelIndex &mIndex) const override
    {
        QStyleOptionViewItem lBack = mOption;
        initStyleOption(&lBack, mIndex);
        lBack.text.clear();
        QStyle *lStyle = lBack.widget ? lBack.widget->style() : QApplication::style();
        lStyle->drawControl(QStyle::CE_ItemViewItem, &lBack, mPainter, lBack.widget);
        if (!FGrid->IsDataRow(mIndex))
            return;
        QStyleOptionButton lBox;
        lBox.rect = checkRect(mOption.rect);
        lBox.state = QStyle::State_Enabled | (checked(mIndex) ? QStyle::State_On : QStyle::State_Off);
        lStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &lBox, mPainter, lBack.widget);
    }

    // Never writes the model itself; it reports the source row and the inverted state to the
    // callback, which may refuse.
    bool editorEvent(QEvent *mEvent, QAbstractItemModel *, const QStyleOptionViewItem &mOption,
                     const QModelIndex &mIndex) override
    {
        if (!FGrid->IsDataRow(mIndex))
            return false;
        bool lToggle = false;
        if (mEvent->type() == QEvent::MouseButtonRelease) {
            auto *lMouse = static_cast<QMouseEvent *>(mEvent);
            // Only a left-button release inside the cell toggles; a press alone does nothing.
            lToggle = lMouse->button() == Qt::LeftButton && mOption.rect.contains(lMouse->position().toPoint());
        } else if (mEvent->type() == QEvent::MouseButtonDblClick) {
            // Consumed without effect. The releases around a double click still toggle once each.
            return true;
        } else if (mEvent->type() == QEvent::KeyPress) {
            lToggle = static_cast<QKeyEvent *>(mEvent)->key() == Qt::Key_Space;
        }
        if (!lToggle)
            return false;
        // The wanted state is the opposite of what the cell shows now. An unchecked "0" or "" asks
        // for true.
        FChanged(FGrid->SourceRow(mIndex), !checked(mIndex));
        return true;
    }

private:
    static QRect checkRect(const QRect &mCell)
    {
        // Centres a box of at most 16 px inside the cell. For a 100x20 cell: size min(16, 18)=16,
        // x offset (100-16)/2=42, y offset (20-16)/2=2. A 12 px high cell gets a 10 px box.
        const int lSize = qMin(16, mCell.height() - 2);
        return QRect(mCell.x() + (mCell.width() - lSize) / 2, mCell.y() + (mCell.height() - lSize) / 2, lSize, lSize);
    }
    kz::TkzGridView *FGrid;
    std::function<void(int, bool)> FChanged;
};

} // namespace

// FormCreate comes last because it loads data into cxGrid1, which must already exist.
TformConfigForm::TformConfigForm(TzentriveModuleMain *mModule) : TformModule(mModule), FMain(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));
    auto lAction = [this](const QString &mCaption, int mImage, const char *mName) {
        auto *a = new QAction(ImageList.value(mImage), mCaption, this);
        a->setObjectName(QString::fromLatin1(mName));
        a->setToolTip(mCaption);
        a->setStatusTip(mCaption);
        return a;
    };
    // One action object serves both the tool bar and the popup menu, so both run the same slot.
    dxBarButton4 = lAction(QStringLiteral("Modul aktivieren / deaktivieren"), zentrive::imgApply, "dxBarButton4");
    dxBarButton5 = lAction(QStringLiteral("Modulbezeichnung ändern"), zentrive::imgProperties, "dxBarButton5");
    dxBarButton1 = lAction(QStringLiteral("Nach neuen Module scannen"), zentrive::imgAddFile, "dxBarButton1");
    dxBarButton2 = lAction(QStringLiteral("Test"), zentrive::imgInfo, "dxBarButton2");
    toolbar1->addAction(dxBarButton4);
    toolbar1->addAction(dxBarButton5);
    toolbar1->addSeparator();
    toolbar1->addAction(dxBarButton1);
    toolbar1->addAction(dxBarButton2);
    connect(dxBarButton4, &QAction::triggered, this, &TformConfigForm::dxBarButton4Click);
    connect(dxBarButton5, &QAction::triggered, this, &TformConfigForm::dxBarButton5Click);
    connect(dxBarButton1, &QAction::triggered, this, &TformConfigForm::dxBarButton1Click);
    connect(dxBarButton2, &QAction::triggered, this, &TformConfigForm::dxBarButton2Click);

    LabelGrid = new QLabel(QStringLiteral("Verfügbare Module"), this);
    LabelGrid->setObjectName(QStringLiteral("LabelGrid"));
    QFont lBold = LabelGrid->font();
    lBold.setBold(true);
    LabelGrid->setFont(lBold);
    cxGrid1 = new kz::TkzGridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // Text editing is off. The `active` check box still works because its delegate handles the raw
    // mouse and key events.
    cxGrid1->Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->SetMultiSelect(true);
    cxGrid1->SetCheckBoxSelection(true);
    cxGrid1->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    ContentLayout->addWidget(LabelGrid);
    ContentLayout->addWidget(cxGrid1, 1);
    StatusBar1->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(dxBarButton4);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(dxBarButton5);
    // The signal's position is relative to the viewport, so it is mapped from there to screen
    // coordinates.
    connect(cxGrid1->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu1->popup(cxGrid1->Tree()->viewport()->mapToGlobal(lPos)); });

    FormCreate();
}

// Pending edits are posted while the grid is still bound. After that the grid drops its model over
// FDS.
TformConfigForm::~TformConfigForm()
{
    FormDestroy();
    cxGrid1->SetSourceModel(nullptr);
}

// Base set-up runs first, then the methods helper is made, then the grid is filled.
void TformConfigForm::FormCreate()
{
    TformModule::FormCreate();
    FMethods = std::make_unique<TzentriveModuleMethods>(FMain);
    LoadModulesFromDB();
}

// Runs from the destructor, so exceptions are logged and never thrown on; a throw there would end
// the program. An open edit or insert is posted so it is not lost.
void TformConfigForm::FormDestroy()
{
    if (!FDS)
        return;
    try {
        kz::TkzDataSet *lDS = FDS->DS();
        if (lDS && (lDS->State() == kz::TkzDataSetState::dsEdit || lDS->State() == kz::TkzDataSetState::dsInsert))
            lDS->Post();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("FormDestroy"), e);
    }
}

// The grid lets go of its model before FDS is replaced; bindGrid then builds a new model over the
// new dataset.
void TformConfigForm::LoadModulesFromDB()
{
    cxGrid1->SetSourceModel(nullptr);
    FDS = kz::kzDSTable(FMain->dbZentrive(), QStringLiteral("modules"));
    bindGrid();
}

void TformConfigForm::bindGrid()
{
    // Captions, hidden columns, the delegate, sorting and widths all need the columns that
    // CreateColumns makes here, so they come after it.
    cxGrid1->SetSourceModel(new kz::TkzDatasetModel(FDS), true);
    cxGrid1->CreateColumns(cFields);
    if (auto *c = cxGrid1->ColumnByFieldName(QStringLiteral("id")))
        c->SetCaption(QStringLiteral("ID"));
    if (auto *c = cxGrid1->ColumnByFieldName(QStringLiteral("filename")))
        c->SetCaption(QStringLiteral("Modul"));
    for (const char *lHidden : {"catid", "version"})
        if (auto *c = cxGrid1->ColumnByFieldName(QString::fromLatin1(lHidden)))
            c->SetVisible(false);
    if (auto *c = cxGrid1->ColumnByFieldName(QStringLiteral("active")))
        cxGrid1->Tree()->setItemDelegateForColumn(
            c->ModelIndex(), new TActiveDelegate(cxGrid1, [this](int mRow, bool mChecked) {
                gtv1ColActivePropertiesChange(mRow, mChecked);
            }));
    cxGrid1->SetSortFields({kz::TkzSortField{QStringLiteral("filename"), Qt::AscendingOrder}});
    zentrive::TCommon::AddFooterCountForGrid(cxGrid1, QStringLiteral("id"));
    // %1 takes the count, e.g. "12 Module".
    cxGrid1->FooterSummaries().front().Format = QStringLiteral("%1 Module");
    cxGrid1->FooterChanged();
    // Best fit runs first; the fixed widths that follow then override it for three columns,
    // including the hidden catid.
    cxGrid1->BestFitColumns();
    const struct
    {
        const char *field;
        int width;
    } lWidths[] = {{"caption", 160}, {"filename", 120}, {"catid", 16}};
    for (const auto &w : lWidths)
        if (auto *c = cxGrid1->ColumnByFieldName(QString::fromLatin1(w.field)))
            c->SetWidth(w.width);
    // The "ID" column also holds the row check box and the footer's count: never narrower than those.
    if (auto *c = cxGrid1->ColumnByFieldName(QStringLiteral("id"))) {
        // The footer text's pixel width plus 16. A 50 px text gives 66, so a 40 px column widens
        // to 66; a column never goes under 24.
        const int lFooter = cxGrid1->fontMetrics().horizontalAdvance(
                                cxGrid1->SummaryText(cxGrid1->FooterSummaries().front())) + 16;
        c->SetWidth(qMax(24, qMax(c->Width(), lFooter)));
    }
    // Focusing the first row gives CurrentModuleID a row to use before the user clicks.
    if (cxGrid1->RowCount() > 0)
        cxGrid1->SetFocusedRow(0);
}

qint64 TformConfigForm::CurrentModuleID() const
{
    const QModelIndex lIndex = cxGrid1->FocusedIndex();
    // Returns 0 both without a focused row and on a row IsDataRow rejects.
    if (!lIndex.isValid() || !cxGrid1->IsDataRow(lIndex))
        return 0;
    return cxGrid1->Value(lIndex, QStringLiteral("id")).toLongLong();
}

void TformConfigForm::showInfo(const QString &mText)
{
    kz::kzMessageBox(this, QMessageBox::Information, QString(), mText);
}

void TformConfigForm::moduleListChanged()
{
    if (FMain)
        FMain->ModuleListChanged();
}

bool TformConfigForm::mayDeactivate()
{
    // Reads FDS's current record, so callers must move it to the target row first. Any `noclose`
    // except a trimmed "1" allows deactivation.
    if (FDS->AsSDef(QStringLiteral("noclose"), QString()).trimmed() != QLatin1String("1"))
        return true;
    showInfo(cNoCloseMessage);
    return false;
}

bool TformConfigForm::ToggleModuleActive(qint64 mModuleID)
{
    // An unknown id, including 0 from no selection, counts as success, so the toggle action still
    // refreshes the host.
    if (!FDS || !FDS->Locate(QStringLiteral("id"), mModuleID, kz::TkzLocateOptions{}))
        return true;
    const QString lActive = FDS->AsSDef(QStringLiteral("active"), QString()).trimmed();
    if (lActive == QLatin1String("1")) {
        if (!mayDeactivate())
            return false;
        FDS->SetI(QStringLiteral("active"), 0, true);
    } else if (lActive.isEmpty() || lActive == QLatin1String("0")) {
        FDS->SetI(QStringLiteral("active"), 1, true);
    }
    return true;
}

void TformConfigForm::gtv1ColActivePropertiesChange(int mSourceRow, bool mChecked)
{
    // Row numbers outside the dataset are ignored.
    if (!FDS || mSourceRow < 0 || mSourceRow >= FDS->RecordCount())
        return;
    // Makes that row current, so mayDeactivate and SetI both act on it.
    FDS->DS()->SetCurrentRow(mSourceRow);
    if (!mChecked && !mayDeactivate())
        return; // the row keeps its value
    FDS->SetI(QStringLiteral("active"), mChecked ? 1 : 0, true);
    moduleListChanged();
}

void TformConfigForm::dxBarButton4Click()
{
    // The host reloads its tree after every switch, also when no value changed.
    if (ToggleModuleActive(CurrentModuleID()))
        moduleListChanged();
}

void TformConfigForm::dxBarButton5Click()
{
    const qint64 lID = CurrentModuleID();
    // Locate makes the row current, so the dialog shows and SetS writes that module's caption.
    if (!FDS || !FDS->Locate(QStringLiteral("id"), lID, kz::TkzLocateOptions{}))
        return;
    bool lOk = false;
    const QString lCaption = QInputDialog::getText(this, QStringLiteral("Änderung"), QStringLiteral("Neuer Anzeigename"),
                                                   QLineEdit::Normal, FDS->AsSDef(QStringLiteral("caption"), QString()),
                                                   &lOk);
    // Only Cancel leaves the caption unchanged; an empty text is stored as is.
    if (!lOk)
        return;
    FDS->SetS(QStringLiteral("caption"), lCaption, true);
}

void TformConfigForm::dxBarButton1Click()
{
    try {
        const QStringList lNotAdded = zentrive::TCommon::ScanForNewModules(FMain->shared_from_this());
        // The scan returns the entries it could not add; they are listed one per line.
        if (!lNotAdded.isEmpty())
            kz::kzMessageBox(this, QMessageBox::Warning, QString(), lNotAdded.join(QLatin1Char('\n')));
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("ScanForNewModules"), e);
        kz::kzMessageBox(this, QMessageBox::Warning, QString(), QString::fromUtf8(e.what()));
    }
    // Also after an error: the grid and the host show what the scan registered before it.
    LoadModulesFromDB();
    moduleListChanged();
}

void TformConfigForm::dxBarButton2Click()
{
    try {
        // Any exception, even one from the host's module files, is logged and shown instead of
        // leaving the slot.
        const kz::IkzDatasetPtr lCats = FMain->ModuleFiles()->GetCategoryDS();
        lCats->ToCodeSite(QStringLiteral("cats"));
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("Test"), e);
        kz::kzMessageBox(this, QMessageBox::Warning, QString(), QString::fromUtf8(e.what()));
    }
}

} // namespace plugbase
