/*
 * Two lists side by side. Depending on the tool bar mode, the left list (cxGrid2) holds either the
 * released profiles or the entitled persons. The right list (cxGrid1) holds the other query,
 * filtered by the apid of the left list's current record. bbSelectModeClick reopens the left list
 * and then calls loadRight; later focus changes on the left call loadRight, which skips the query
 * when the mode and ID are unchanged. Both context menus read the profile ID through CurProfileID,
 * which follows the list the mouse last entered.
 */
#include "modules/campus/consentmail/configform.h"

#include "modules/campus/frame/campuspane.h"

#include "Common/data/kzdataset.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgridproxy.h"
#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace consentmail {

namespace {
// Each query name fills the left list in one mode and, filtered, the right list in the other.
const QString cReleasedProfiles = QStringLiteral("p7_post_consentmail_2");
const QString cEntitledPersons = QStringLiteral("p7_post_consentmail_1");

QWidget *listPane(QWidget *mParent, QLabel *&mCaption, kz::TkzGridView *&mGrid, const QString &mName)
{
    // The custom context-menu policy makes the tree emit customContextMenuRequested, which the
    // constructor connects to the popup menus.
    QWidget *lPane = zentrive::campus::CaptionedGridPane(mParent, mCaption, mGrid, mName);
    mGrid->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    mGrid->SetEmptyText(QStringLiteral("Keine Daten"));
    return lPane;
}

// Binding the columns and the sort order leaves the grid without a focused row: focus the
// row of the dataset's current record, so the user sees which row the right list belongs to.
void focusCurrentRecord(kz::TkzGridView *mGrid, const kz::IkzDatasetPtr &mDS)
{
    if (!mDS || mDS->RecordCount() == 0)
        return;
    // The current record may sit anywhere after sorting by fullname, so the rows are searched by
    // apid; if no row matches, the focus is left as it is.
    const qint64 lID = mDS->AsI(QStringLiteral("apid"));
    for (int r = 0; r < mGrid->RowCount(); ++r) {
        if (mGrid->Value(mGrid->RowIndex(r), QStringLiteral("apid")).toLongLong() == lID) {
            mGrid->SetFocusedRow(r);
            return;
        }
    }
}
} // namespace

TformConfigForm::TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformCampusP7(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));

    // Tool bar: the two modes, one group, "Alle Freigaben" down at start.
    auto *lModes = new QActionGroup(this);
    lModes->setExclusive(true);
    bbAlleFreigaben = toolbar1->addAction(ImageList.value(zentrive::imgFeature), QStringLiteral("Alle Freigaben"));
    bbAlleFreigaben->setObjectName(QStringLiteral("bbAlleFreigaben"));
    // The data values 1 and 2 are the mode tags read by bbSelectModeClick.
    bbAlleFreigaben->setData(1);
    bbAlleFreigaben->setCheckable(true);
    bbAlleFreigaben->setChecked(true);
    bbAlleBerechtigte = toolbar1->addAction(ImageList.value(zentrive::imgProperties), QStringLiteral("Alle Berechtigte"));
    bbAlleBerechtigte->setObjectName(QStringLiteral("bbAlleBerechtigte"));
    bbAlleBerechtigte->setData(2);
    bbAlleBerechtigte->setCheckable(true);
    lModes->addAction(bbAlleFreigaben);
    lModes->addAction(bbAlleBerechtigte);
    connect(lModes, &QActionGroup::triggered, this, &TformConfigForm::bbSelectModeClick);

    // The two lists side by side.
    auto *lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setObjectName(QStringLiteral("Splitter1"));
    lSplitter->addWidget(listPane(lSplitter, LabelLeft, cxGrid2, QStringLiteral("cxGrid2")));
    lSplitter->addWidget(listPane(lSplitter, LabelRight, cxGrid1, QStringLiteral("cxGrid1")));
    lSplitter->setChildrenCollapsible(false);
    lSplitter->setStretchFactor(0, 1);
    lSplitter->setStretchFactor(1, 1);
    LabelLeft->setObjectName(QStringLiteral("LabelLeft"));
    LabelRight->setObjectName(QStringLiteral("LabelRight"));
    ContentLayout->addWidget(lSplitter, 1);
    // These filters pass Enter events to the MouseEnter handlers that set FActiveGrid.
    cxGrid2->installEventFilter(this);
    cxGrid1->installEventFilter(this);
    // Only the left list's focus drives the right list.
    connect(cxGrid2, &kz::TkzGridView::FocusedRowChanged, this, &TformConfigForm::cxGrid2DBTableView1FocusedRecordChanged);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    connect(cxGrid2->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu1->popup(cxGrid2->Tree()->viewport()->mapToGlobal(lPos)); });
    connect(cxGrid1->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu2->popup(cxGrid1->Tree()->viewport()->mapToGlobal(lPos)); });

    // Profile menus on both lists; counters 1 and 2 keep their action names apart.
    const kz::IkzIListPtr lButtons = zentrive::zmP7ProfileButtons()
                                         ->AddSeparator()
                                         ->btnProfile()
                                         ->btnEdit()
                                         ->btnLinks()
                                         ->btnAddresses()
                                         ->AddSeparator()
                                         ->btnEmailApprovals()
                                         ->AsList();
    const int lModuleID = mModule ? mModule->ID() : 0;
    // Both menus get the same ID function; which list it reads is decided when it is called.
    FMenuP7ProfileLeft = zentrive::zentriveMenuP7Profile(lModuleID)
                             ->P7Root(CampusWebRoot())
                             ->BarManager(this)
                             ->PopupMenu(PopupMenu1)
                             ->AddButtonsToPopupMenu(lButtons, 1)
                             ->SetIFunc(QStringLiteral("profileid"), GetProfileIDFunction());
    FMenuP7ProfileRight = zentrive::zentriveMenuP7Profile(lModuleID)
                              ->P7Root(CampusWebRoot())
                              ->BarManager(this)
                              ->PopupMenu(PopupMenu2)
                              ->AddButtonsToPopupMenu(lButtons, 2)
                              ->SetIFunc(QStringLiteral("profileid"), GetProfileIDFunction());

    // Setting the check state does not emit the group's triggered signal, so the first load is
    // started directly.
    bbSelectModeClick(bbAlleFreigaben);
}

int TformConfigForm::Mode() const
{
    return bbAlleBerechtigte->isChecked() ? 2 : 1;
}

void TformConfigForm::ReloadMode()
{
    // Reopens the left query for the current mode and resets the cache, so the right list is
    // queried again too.
    bbSelectModeClick(Mode() == 2 ? bbAlleBerechtigte : bbAlleFreigaben);
}

TformConfigForm::~TformConfigForm()
{
    // The grids' models go while the form still holds the datasets.
    cxGrid2->SetSourceModel(nullptr);
    cxGrid1->SetSourceModel(nullptr);
}

void TformConfigForm::setDataset(kz::TkzGridView *mGrid, kz::IkzDatasetPtr &mSlot, const kz::IkzDatasetPtr &mDS,
                                 bool mShowCount)
{
    // The old model is released before its dataset, so it never holds the last reference.
    mGrid->SetSourceModel(nullptr);
    // The slot is FDS1 or FDS2 itself, passed by reference, so the form's holder is replaced.
    mSlot = mDS;
    bindGrid(mGrid, mSlot, mShowCount);
}

void TformConfigForm::bindGrid(kz::TkzGridView *mGrid, const kz::IkzDatasetPtr &mDS, bool mShowCount)
{
    if (!mDS) {
        mGrid->SetSourceModel(nullptr);
        return;
    }
    mGrid->SetSourceModel(new kz::TkzDatasetModel(mDS), true);
    // apid is created but hidden, because focusCurrentRecord reads it from the grid.
    mGrid->CreateColumns({QStringLiteral("anzahl"), QStringLiteral("apid"), QStringLiteral("fullname"),
                          QStringLiteral("email")});
    const struct
    {
        const char *field;
        const char *caption;
        bool visible;
    } lColumns[] = {
        {"anzahl", "Anzahl", mShowCount}, {"apid", "apid", false}, {"fullname", "Name", true}, {"email", "Email", true}};
    for (const auto &lCol : lColumns) {
        if (kz::TkzGridColumn *lColumn = mGrid->ColumnByFieldName(QString::fromLatin1(lCol.field))) {
            lColumn->SetCaption(QString::fromLatin1(lCol.caption));
            lColumn->SetVisible(lCol.visible);
        }
    }
    mGrid->SetSortFields({kz::TkzSortField{QStringLiteral("fullname"), Qt::AscendingOrder}});
    mGrid->BestFitColumns();
}

void TformConfigForm::bbSelectModeClick(QAction *mSender)
{
    // A null sender means mode 1. The check is set again because ReloadMode and the constructor
    // call this without a click.
    const int lTag = mSender ? mSender->data().toInt() : 1;
    if (mSender && !mSender->isChecked())
        mSender->setChecked(true);
    // FInitialize blocks the loadRight calls that FocusedRowChanged fires while the left list is
    // rebuilt. Mode 0 and ID -1 match no real load, so the final loadRight always queries.
    FInitialize = true;
    FLoadedMode = 0;
    FLoadedID = -1;
    // The right list never shows the previous mode's rows.
    setDataset(cxGrid1, FDS2, nullptr, false);
    if (lTag == 2) {
        LabelLeft->setText(QStringLiteral("Alle berechtigte Personen"));
        LabelRight->setText(QStringLiteral("Freigegebene Profile für diese Personen"));
        setDataset(cxGrid2, FDS1, OpenCampusSql(cEntitledPersons), true);
    } else {
        LabelLeft->setText(QStringLiteral("Alle freigegebenen Profile"));
        LabelRight->setText(QStringLiteral("Berechtigte Personen für diese Profile"));
        setDataset(cxGrid2, FDS1, OpenCampusSql(cReleasedProfiles), true);
    }
    // The first record becomes current before the grid is focused on it, so the right list loads
    // for the focused row.
    if (FDS1)
        FDS1->First();
    focusCurrentRecord(cxGrid2, FDS1);
    FInitialize = false;
    loadRight();
}

void TformConfigForm::cxGrid2DBTableView1FocusedRecordChanged()
{
    if (!FInitialize)
        loadRight();
}

void TformConfigForm::loadRight()
{
    if (FInitialize)
        return;
    // An empty or missing left list also empties the right one.
    if (!FDS1 || FDS1->RecordCount() == 0) {
        setDataset(cxGrid1, FDS2, nullptr, false);
        FLoadedMode = 0;
        FLoadedID = -1;
        return;
    }
    const int lMode = Mode();
    const qint64 lID = FDS1->AsI(QStringLiteral("apid"));
    // Focusing the same record again causes no query.
    if (lMode == FLoadedMode && lID == FLoadedID)
        return;
    // In mode 1 the left apid is used as profile_id; in mode 2 as approval_id. lID is a number, so
    // only digits enter the clause.
    const QString lWhere = lMode == 1 ? QStringLiteral("WHERE profile_id = %1").arg(lID)
                                      : QStringLiteral("WHERE approval_id = %1").arg(lID);
    setDataset(cxGrid1, FDS2, OpenCampusSql(lMode == 1 ? cEntitledPersons : cReleasedProfiles, lWhere), false);
    FLoadedMode = lMode;
    FLoadedID = lID;
    // The property "rightLoads" counts each query that actually ran for the right list.
    setProperty("rightLoads", ++RightLoads);
}

void TformConfigForm::cxGrid2DBTableView1MouseEnter()
{
    FActiveGrid = QStringLiteral("left");
}

void TformConfigForm::cxGrid1DBTableView1MouseEnter()
{
    FActiveGrid = QStringLiteral("right");
}

bool TformConfigForm::eventFilter(QObject *mWatched, QEvent *mEvent)
{
    if (mEvent->type() == QEvent::Enter) {
        if (mWatched == cxGrid2)
            cxGrid2DBTableView1MouseEnter();
        else if (mWatched == cxGrid1)
            cxGrid1DBTableView1MouseEnter();
    }
    return TformCampusP7::eventFilter(mWatched, mEvent);
}

int TformConfigForm::CurProfileID() const
{
    // The list the mouse last entered wins. Before any Enter event, the list holding the focus
    // widget is used, and otherwise the left one. The result is 0 for a missing or empty dataset.
    QString lGrid = FActiveGrid;
    if (lGrid.isEmpty()) {
        const QWidget *lFocus = QApplication::focusWidget();
        lGrid = (lFocus && cxGrid1->isAncestorOf(lFocus)) ? QStringLiteral("right") : QStringLiteral("left");
    }
    const kz::IkzDatasetPtr lDS = lGrid == QLatin1String("right") ? FDS2 : FDS1;
    if (!lDS || lDS->RecordCount() == 0)
        return 0;
    return int(lDS->AsI(QStringLiteral("apid")));
}

zentrive::TzmIntFunc TformConfigForm::GetProfileIDFunction()
{
    // The function captures this, so it must not be called after the form is destroyed.
    return [this] { return CurProfileID(); };
}

} // namespace consentmail
