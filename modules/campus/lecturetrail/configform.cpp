/*
 * Builds the lecturetrail form and drives its two loads. Choosing a semester runs the course query
 * into the left grid. Clicking a course stores its kid and asks the module to refresh. LoadLog
 * reads that course's log, expands it with BuildCourseTrail and binds it to the right grid.
 * FDSCourseList and FDSLog are the datasets behind the two grids, and the popup menus read course
 * and profile ids from them through the id functions. Each bind detaches the grid's model before
 * it replaces the dataset; a failed load empties the grid and shows a message.
 */
#include "modules/campus/lecturetrail/configform.h"
#include "modules/campus/lecturetrail/trailmodel.h"

#include "framework/p7/zentrivemenup7.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlstr.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace lecturetrail {

namespace {
// Paths are relative to the program folder: the course list of one semester (2) and the log of one
// course (1).
const QString cCoursesSql = QStringLiteral("SQL/p7_hist_lecturetrail_2.sql");
const QString cLogSql = QStringLiteral("SQL/p7_hist_lecturetrail_1.sql");

// The module's SQL files lie in the folder "SQL" of the program folder, and only there.
kz::IkzSqlStrPtr sqlFile(const QString &mName)
{
    // Both callers wrap this in a try block and report any std::exception as a message on the
    // form.
    return kz::kzSqlStr()->LoadFromFile(zentrive::zentriveResolveInFolder(zentrive::zentriveProgramFolder(), mName));
}

// The hourglass while the log loads, restored on every way out.
struct TWaitCursor
{
    // The override is set on construction and restored by the destructor, so an exception thrown
    // inside LoadLog's try block still restores the cursor. Copying is deleted so each set is
    // matched by exactly one restore.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Every grid is read-only and asks for a custom context menu, so the form can show its own popup
// menus on it.
kz::TkzGridView *newGrid(QWidget *mParent, const QString &mName)
{
    auto *lGrid = new kz::TkzGridView(mParent);
    lGrid->setObjectName(mName);
    lGrid->Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lGrid->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    lGrid->SetEmptyText(QStringLiteral("Keine Daten"));
    return lGrid;
}

// A field the dataset lacks is skipped silently, so a query without one of the named columns still
// binds.
void setColumn(kz::TkzGridView *mGrid, const QString &mField, const QString &mCaption, bool mVisible)
{
    if (kz::TkzGridColumn *lColumn = mGrid->ColumnByFieldName(mField)) {
        lColumn->SetCaption(mCaption);
        lColumn->SetVisible(mVisible);
    }
}

// The first data row below the leading group rows, -1 when there is none.
int firstDataRow(kz::TkzGridView *mGrid)
{
    // Visible rows are walked in order and mapped to model indexes. Group rows fail IsDataRow, so
    // with a day header at row 0 and an entry at row 1 the result is 1.
    for (int r = 0; r < mGrid->RowCount(); ++r)
        if (mGrid->IsDataRow(mGrid->RowIndex(r)))
            return r;
    return -1;
}
} // namespace

TformConfigForm::TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformCampusP7(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));

    auto *lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setObjectName(QStringLiteral("Splitter1"));

    // Left: the semester choice and its courses.
    auto *lLeft = new QWidget(lSplitter);
    auto *lLeftLayout = new QVBoxLayout(lLeft);
    lLeftLayout->setContentsMargins(0, 0, 0, 0);
    auto *lCaption = new QLabel(QStringLiteral("&Veranstaltungen anzeigen"), lLeft);
    cbSemester = new QComboBox(lLeft);
    cbSemester->setObjectName(QStringLiteral("cbSemester"));
    cbSemester->addItems({QStringLiteral("aktuelles Semester"), QStringLiteral("nächstes Semester"),
                          QStringLiteral("vorheriges Semester")});
    lCaption->setBuddy(cbSemester);
    cxGridCourses = newGrid(lLeft, QStringLiteral("cxGridCourses"));
    cxGridCourses->SetFooterVisible(true);
    cxGridCourses->SetFindPanelVisible(true);
    cxGridCourses->Tree()->header()->setStretchLastSection(true);
    lLeftLayout->addWidget(lCaption);
    lLeftLayout->addWidget(cbSemester);
    lLeftLayout->addWidget(cxGridCourses, 1);

    // Right: an empty bar dock, the course title, the log and the values of the current entry.
    auto *lRight = new QWidget(lSplitter);
    auto *lRightLayout = new QVBoxLayout(lRight);
    lRightLayout->setContentsMargins(0, 0, 0, 0);
    dxBarDockControl1 = new QToolBar(lRight);
    dxBarDockControl1->setObjectName(QStringLiteral("dxBarDockControl1"));
    LabelTitle = new QLabel(lRight);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    LabelTitle->setTextFormat(Qt::PlainText); // the course title from Pq7
    LabelTitle->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: palette(window); "
                                             "background-color: #6495ed; padding: 3px; }"));
    cxGridLog = newGrid(lRight, QStringLiteral("cxGridLog"));
    cxGridLog->Tree()->header()->setSectionResizeMode(QHeaderView::Stretch);
    MemoVals = new QPlainTextEdit(lRight);
    MemoVals->setObjectName(QStringLiteral("MemoVals"));
    MemoVals->setReadOnly(true);
    MemoVals->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoVals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoVals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoVals->setMaximumHeight(120);
    lRightLayout->addWidget(dxBarDockControl1);
    lRightLayout->addWidget(LabelTitle);
    lRightLayout->addWidget(cxGridLog, 1);
    lRightLayout->addWidget(MemoVals);

    lSplitter->addWidget(lLeft);
    lSplitter->addWidget(lRight);
    lSplitter->setChildrenCollapsible(false);
    // While resizing, the course side gets 2 and the log side 5 parts of any extra width.
    lSplitter->setStretchFactor(0, 2);
    lSplitter->setStretchFactor(1, 5);
    ContentLayout->addWidget(lSplitter, 1);

    // Entry kinds: plain black, marked bold, participants blue.
    cxGridLog->SetCustomDrawCell([this](const QModelIndex &mIndex, QStyleOptionViewItem &mOption) {
        // Bold and italic are reset first, so only marked entries end up bold and group rows keep
        // the plain font.
        mOption.font.setBold(false);
        mOption.font.setItalic(false);
        if (!cxGridLog->IsDataRow(mIndex))
            return;
        const qint64 lType = cxGridLog->Value(mIndex, QStringLiteral("entrytype")).toLongLong();
        // etPlain is black, etMultiple is bold in the default colour, and any other type, such as
        // participant entries, is blue.
        if (lType == etPlain)
            mOption.palette.setColor(QPalette::Text, Qt::black);
        else if (lType == etMultiple)
            mOption.font.setBold(true);
        else
            mOption.palette.setColor(QPalette::Text, Qt::blue);
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // For a tree view the signal's position is in viewport coordinates, so it is mapped through
    // the viewport.
    connect(cxGridLog->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu1->popup(cxGridLog->Tree()->viewport()->mapToGlobal(lPos)); });
    connect(cxGridCourses->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu2->popup(cxGridCourses->Tree()->viewport()->mapToGlobal(lPos)); });

    // Without a module the menus are built with ID 0.
    const int lModuleID = mModule ? mModule->ID() : 0;
    // The course buttons go into PopupMenu2 on the course grid. The id is taken through a
    // function, so each click reads the course that is current at that moment.
    FMenuP7Course = zentrive::zentriveMenuP7Course(lModuleID)
                        ->P7Root(CampusWebRoot())
                        ->BarManager(this)
                        ->PopupMenu(PopupMenu2)
                        ->AddButtonsToPopupMenu(zentrive::zmP7CourseButtons()
                                                    ->AddSeparator()
                                                    ->btnCourseDetails()
                                                    ->btnCourseLog()
                                                    ->btnCourseParticipants()
                                                    ->btnCourseSchedule()
                                                    ->AsList(),
                                                1)
                        ->SetIFunc(QStringLiteral("courseid"), GetCourseIDFunction());
    FMenuP7Profile = zentrive::zentriveMenuP7Profile(lModuleID)
                         ->P7Root(CampusWebRoot())
                         ->BarManager(this)
                         ->PopupMenu(PopupMenu1)
                         ->AddButtonsToPopupMenu(zentrive::zmP7ProfileButtons()->AddSeparator()->btnProfile()->AsList(), 2)
                         ->SetIFunc(QStringLiteral("profileid"), GetProfileIDFunction());

    // activated fires only on a user's choice. Setting the index in code loads nothing, and the
    // constructor loads no courses.
    connect(cbSemester, qOverload<int>(&QComboBox::activated), this, [this](int) { cbSemesterChange(); });
    connect(cxGridCourses->Tree(), &QAbstractItemView::clicked, this, [this](const QModelIndex &mIndex) {
        // Clicks on group or header rows do not select a course.
        if (cxGridCourses->IsDataRow(mIndex))
            cxGridCoursesCellClick();
    });
    // Moving through the log refreshes the values shown below it.
    connect(cxGridLog, &kz::TkzGridView::FocusedRowChanged, this, &TformConfigForm::cxGridLogFocusedRecordChanged);
}

TformConfigForm::~TformConfigForm()
{
    // The grids' models go while the form still holds the datasets.
    cxGridCourses->SetSourceModel(nullptr);
    cxGridLog->SetSourceModel(nullptr);
}

int TformConfigForm::CurCourseID() const
{
    // The kid of the dataset's current record; a missing or empty list gives 0.
    if (!FDSCourseList || FDSCourseList->RecordCount() == 0)
        return 0;
    return int(FDSCourseList->AsI(QStringLiteral("kid")));
}

int TformConfigForm::CurProfileID() const
{
    if (!FDSLog || FDSLog->RecordCount() == 0)
        return 0;
    bool lOk = false;
    // profid is a text field. " 4711 " gives 4711, while a participant entry holds "Name,
    // Vorname", fails toInt and gives 0.
    const int lId = FDSLog->AsS(QStringLiteral("profid")).trimmed().toInt(&lOk);
    return lOk ? lId : 0;
}

zentrive::TzmIntFunc TformConfigForm::GetCourseIDFunction()
{
    // The function captures this and reads the id only when called, so it always reflects the
    // current record.
    return [this] { return CurCourseID(); };
}

zentrive::TzmIntFunc TformConfigForm::GetProfileIDFunction()
{
    return [this] { return CurProfileID(); };
}

void TformConfigForm::cbSemesterChange()
{
    const zentrive::IkzSemesterPtr lSem = zentrive::SemesterOfToday();
    lSem->StartEnd(1, 10, 15, 3)->Init(QDate());
    // Index 0 keeps the current semester; 1 and 2 step one semester forward or back, matching the
    // item order set in the constructor.
    if (cbSemester->currentIndex() == 1)
        lSem->NextSem(1);
    else if (cbSemester->currentIndex() == 2)
        lSem->PrevSem(1);
    LoadCoursesBySemester(lSem);
}

void TformConfigForm::LoadCoursesBySemester(const zentrive::IkzSemesterPtr &mSem)
{
    QString lSql;
    try {
        // %jahr% and %term% in the file are replaced by the semester's year and term.
        lSql = sqlFile(cCoursesSql)
                   ->Param(QStringLiteral("%jahr%"), mSem->Jahr())
                   ->Param(QStringLiteral("%term%"), mSem->Term())
                   ->AsString();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(cCoursesSql, e);
        ShowMessage(QStringLiteral("Fehler beim Lesen von %1: %2").arg(cCoursesSql, QString::fromUtf8(e.what())));
        // Returns without binding, so the previous course list stays in the grid under the error
        // message.
        return;
    }
    LoadCourses(lSql);
}

void TformConfigForm::LoadCourses(const QString &mSQL)
{
    const kz::TkzConnectionPtr lDB = CampusDB();
    // Without a Pq7 connection the grid is emptied and no message is shown.
    if (!lDB) {
        bindCourses(nullptr);
        return;
    }
    try {
        bindCourses(kz::kzDSFromSQL(lDB, mSQL, true));
        // A successful load removes an error message left by an earlier failure.
        ClearMessage();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(cCoursesSql, e);
        bindCourses(nullptr);
        ShowMessage(QStringLiteral("Fehler beim Lesen aus Pq7 (%1): %2").arg(cCoursesSql, QString::fromUtf8(e.what())));
    }
}

void TformConfigForm::bindCourses(const kz::IkzDatasetPtr &mDS)
{
    // The old model goes before its dataset, so it never holds the last reference.
    cxGridCourses->SetSourceModel(nullptr);
    FDSCourseList = mDS;
    if (!mDS)
        return;
    cxGridCourses->SetSourceModel(new kz::TkzDatasetModel(mDS), true);
    cxGridCourses->CreateColumns({QStringLiteral("kid"), QStringLiteral("nummer"), QStringLiteral("de")});
    setColumn(cxGridCourses, QStringLiteral("kid"), QStringLiteral("kid"), false);
    setColumn(cxGridCourses, QStringLiteral("nummer"), QStringLiteral("VVZNr"), true);
    setColumn(cxGridCourses, QStringLiteral("de"), QStringLiteral("LV Titel"), true);
    // The footer shows one count, of the nummer column; it is cleared first so a rebind does not
    // add a second.
    cxGridCourses->FooterSummaries().clear();
    cxGridCourses->FooterSummaries().push_back({QStringLiteral("nummer"), kz::TkzSummaryKind::Count});
    cxGridCourses->FooterChanged();
    cxGridCourses->SetSortFields({kz::TkzSortField{QStringLiteral("de"), Qt::AscendingOrder}});
    // The number as wide as it needs, the title takes the rest.
    if (kz::TkzGridColumn *lNumber = cxGridCourses->ColumnByFieldName(QStringLiteral("nummer")))
        lNumber->BestFit();
    // Focuses the first course after sorting by title; an empty list leaves the focus unset.
    if (cxGridCourses->RowCount() > 0)
        cxGridCourses->SetFocusedRow(0);
}

void TformConfigForm::cxGridCoursesCellClick()
{
    // The kid is stored before the refresh, because LoadLog reads FSelectedCourseID rather than
    // the grid.
    FSelectedCourseID = CurCourseID();
    if (FModule)
        FModule->RefreshData();
}

kz::IkzDatasetPtr TformConfigForm::LoadLog()
{
    const kz::TkzConnectionPtr lDB = CampusDB();
    if (!lDB) {
        // The previous course's log would stand under the newly selected one.
        bindLog(nullptr);
        return FDSLog;
    }
    // The wait cursor covers only the query and the build, not the early return without a
    // connection.
    TWaitCursor lWait;
    try {
        const QString lSql = sqlFile(cLogSql)
                                 ->Param(QStringLiteral("%courseid%"), FSelectedCourseID)
                                 ->AsString();
        const kz::IkzDatasetPtr lLog = kz::kzDSFromSQL(lDB, lSql, true);
        const TCourseTrail lTrail = BuildCourseTrail(lDB, lLog);
        // Kept for LastParticipantQueries; a failure resets it to 0, so the count never describes
        // an older log.
        FLastParticipantQueries = lTrail.ParticipantQueries;
        bindLog(lTrail.Log);
        ClearMessage();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(cLogSql, e);
        FLastParticipantQueries = 0;
        bindLog(nullptr);
        ShowMessage(QStringLiteral("Fehler beim Lesen aus Pq7 (%1): %2").arg(cLogSql, QString::fromUtf8(e.what())));
    }
    return FDSLog;
}

void TformConfigForm::bindLog(const kz::IkzDatasetPtr &mDS)
{
    // The memo and title are cleared before the null check, so a failed load leaves both empty.
    cxGridLog->SetSourceModel(nullptr);
    FDSLog = mDS;
    MemoVals->clear();
    LabelTitle->clear();
    if (!mDS)
        return;
    BindTrail(cxGridLog, mDS);
    // The title comes from the current record after binding, indented by two spaces inside the
    // coloured label.
    LabelTitle->setText(QStringLiteral("  ") + mDS->AsS(QStringLiteral("title")));
    // Group rows for days come first, so the focus goes to the first real entry instead of row 0.
    const int lFirst = firstDataRow(cxGridLog);
    if (lFirst >= 0)
        cxGridLog->SetFocusedRow(lFirst);
    // Called directly, so the memo is filled even when focusing emits no change, for example when
    // there is no data row.
    cxGridLogFocusedRecordChanged();
}

void TformConfigForm::cxGridLogFocusedRecordChanged()
{
    if (!FDSLog || FDSLog->RecordCount() == 0) {
        MemoVals->clear();
        return;
    }
    // Shows the raw vals text of the current record; for participant entries this is the booking
    // id.
    MemoVals->setPlainText(FDSLog->AsS(QStringLiteral("vals")));
}

} // namespace lecturetrail
