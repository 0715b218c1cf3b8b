/*
 * Checks a date range for room conflicts: the toolbar's two date edits are bound into a stored
 * conflict query whose result fills the left grid, and choosing a row there loads the events of
 * that row's day and room into the right grid. FMissingDS and FEventDS hold the two datasets. Each
 * grid's model is detached before its dataset is replaced or the form is destroyed. The toolbar
 * also exports the conflict grid to Excel and opens the course conflict list page of the campus
 * web root; the conflicts are queried once at construction with the default range.
 */
#include "modules/campus/hallclash/configform.h"

#include "modules/campus/frame/campusdisplaymodel.h"
#include "modules/campus/frame/campuspane.h"

#include "framework/helpers/tcommon.h"
#include "framework/p7/p7url.h"
#include "framework/p7/zentrivemenup7.h"

#include "Common/data/kzdataset.h"
#include "Common/datetime/kzdatetimestr.h"
#include "Common/grid/kzgridview.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace hallclash {

namespace {
// Names of stored SQL statements opened through OpenCampusSqlBound: the first is bound to
// #DateFrom# and #DateTo#, the second to #Date# and #Room#.
const QString cConflicts = QStringLiteral("p7_courseplan_roomconflicts_1");
const QString cEvents = QStringLiteral("p7_courseplan_roomconflicts_2");

// Hands the pane's caption and grid back through the reference parameters, and stretches the last
// column to fill the grid's width.
QWidget *gridPane(QWidget *mParent, QLabel *&mCaption, kz::TkzGridView *&mGrid, const QString &mName,
                  const QString &mCaptionText)
{
    QWidget *lPane = zentrive::campus::CaptionedGridPane(mParent, mCaption, mGrid, mName, mCaptionText);
    mGrid->Tree()->header()->setStretchLastSection(true);
    return lPane;
}

// Turns a QDate into MySQL date text for the query placeholders.
QString sqlDate(const QDate &mDate)
{
    return kz::TkzDateTimeStr::MySQLDate(kz::TkzDateTime::FromQDate(mDate));
}
} // namespace

TformConfigForm::TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformCampusP7(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));

    // Tool bar: the date range and the check; then export and the Pq7 page.
    toolbar1->addWidget(new QLabel(QStringLiteral("Zeitraum von "), toolbar1));
    // The default range runs from today to one month later, and the constructor checks it at once.
    deDateFrom = new QDateEdit(QDate::currentDate(), toolbar1);
    deDateFrom->setObjectName(QStringLiteral("deDateFrom"));
    deDateFrom->setCalendarPopup(true);
    deDateFrom->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    toolbar1->addWidget(deDateFrom);
    toolbar1->addWidget(new QLabel(QStringLiteral(" bis "), toolbar1));
    deDateTo = new QDateEdit(QDate::currentDate().addMonths(1), toolbar1);
    deDateTo->setObjectName(QStringLiteral("deDateTo"));
    deDateTo->setCalendarPopup(true);
    deDateTo->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    toolbar1->addWidget(deDateTo);
    bbCheck = toolbar1->addAction(ImageList.value(zentrive::imgApply), QStringLiteral("prüfen"));
    bbCheck->setObjectName(QStringLiteral("bbCheck"));
    toolbar1->addSeparator();
    bbExcel = toolbar1->addAction(ImageList.value(zentrive::imgSave), QStringLiteral("Als Excel-Datei speichern"));
    bbExcel->setObjectName(QStringLiteral("bbExcel"));
    bbConflictList = toolbar1->addAction(ImageList.value(zentrive::imgFeature), QStringLiteral("Terminliste in P7 öffnen"));
    bbConflictList->setObjectName(QStringLiteral("bbConflictList"));
    toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(bbCheck, &QAction::triggered, this, &TformConfigForm::bbCheckClick);
    connect(bbExcel, &QAction::triggered, this, &TformConfigForm::bbExcelClick);
    connect(bbConflictList, &QAction::triggered, this, &TformConfigForm::bbConflictListClick);

    auto *lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setObjectName(QStringLiteral("Splitter1"));
    lSplitter->addWidget(gridPane(lSplitter, LabelConflicts, cxGrid1, QStringLiteral("cxGrid1"),
                                  QStringLiteral("Konflikte: Tag/Raum")));
    lSplitter->addWidget(gridPane(lSplitter, LabelEvents, cxGrid2, QStringLiteral("cxGrid2"),
                                  QStringLiteral("Veranstaltungen")));
    lSplitter->setChildrenCollapsible(false);
    lSplitter->setStretchFactor(0, 1);
    lSplitter->setStretchFactor(1, 1);
    LabelConflicts->setObjectName(QStringLiteral("LabelConflicts"));
    LabelEvents->setObjectName(QStringLiteral("LabelEvents"));
    ContentLayout->addWidget(lSplitter, 1);
    cxGrid1->SetEmptyText(QStringLiteral("Keine Raumkonflikte im gewählten Zeitraum"));
    cxGrid2->SetEmptyText(QStringLiteral("Keine Veranstaltungen"));
    // Long titles wrap, the row grows with them.
    cxGrid2->Tree()->setWordWrap(true);
    cxGrid2->Tree()->setUniformRowHeights(false);
    // Both click and activation load the events, so choosing a row with the keyboard works as well
    // as with the mouse.
    connect(cxGrid1->Tree(), &QAbstractItemView::clicked, this, &TformConfigForm::cxGrid1CellClick);
    connect(cxGrid1->Tree(), &QAbstractItemView::activated, this, &TformConfigForm::cxGrid1CellClick);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    cxGrid2->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid2->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu1->popup(cxGrid2->Tree()->viewport()->mapToGlobal(lPos)); });
    // Its only button opens the conflict list, which needs no course id; the menu acts only
    // with a callback registered, so it gets one that names no course.
    FMenuP7Course = zentrive::zentriveMenuP7Course(mModule ? mModule->ID() : 0)
                        ->P7Root(CampusWebRoot())
                        ->BarManager(this)
                        ->PopupMenu(PopupMenu1)
                        ->AddButtonsToPopupMenu(
                            zentrive::zmP7CourseButtons()->AddSeparator()->btnCourseConflictsList()->AsList(), 1)
                        ->SetIFunc(QStringLiteral("courseid"), [] { return 0; });

    CheckConflicts();
}

TformConfigForm::~TformConfigForm()
{
    // The models go while the form still holds the datasets.
    cxGrid1->SetSourceModel(nullptr);
    cxGrid2->SetSourceModel(nullptr);
}

// May return null, which CheckConflicts handles by clearing the columns.
kz::IkzDatasetPtr TformConfigForm::ConflictQuery()
{
    return OpenCampusSqlBound(cConflicts, {{QStringLiteral("#DateFrom#"), sqlDate(deDateFrom->date())},
                                           {QStringLiteral("#DateTo#"), sqlDate(deDateTo->date())}});
}

void TformConfigForm::CheckConflicts()
{
    // The old model goes before its dataset, so it never holds the last reference.
    cxGrid1->SetSourceModel(nullptr);
    FMissingDS = ConflictQuery();
    // With no dataset the grid shows no columns, and a later LoadEvents binds an empty date and
    // room.
    if (!FMissingDS) {
        cxGrid1->ClearColumns();
        return;
    }
    cxGrid1->SetSourceModel(new kz::TkzDatasetModel(FMissingDS), true);
    // Columns are rebuilt for whatever fields the query returns, so changes to the stored SQL show
    // up without code changes.
    zentrive::TCommon::GridClearAndCreateAllItems(cxGrid1);
    // Puts the cursor on the first record, which LoadEvents reads when a row is chosen.
    FMissingDS->First();
}

void TformConfigForm::LoadEvents()
{
    // Reads the conflict dataset's current record. With no dataset or no rows, the day stays
    // invalid and the room empty, so both placeholders are bound as empty strings.
    QDate lDay;
    QString lRoom;
    if (FMissingDS && FMissingDS->RecordCount() > 0) {
        lDay = FMissingDS->AsV(QStringLiteral("Datum")).toDate();
        lRoom = FMissingDS->AsS(QStringLiteral("Raum"));
    }
    // The old model goes before FEventDS is replaced, for the same reason as in CheckConflicts.
    cxGrid2->SetSourceModel(nullptr);
    FEventDS = OpenCampusSqlBound(cEvents, {{QStringLiteral("#Date#"), lDay.isValid() ? sqlDate(lDay) : QString()},
                                            {QStringLiteral("#Room#"), lRoom}});
    bindEvents();
    // The caption names the room even when it is empty, giving empty quotes.
    LabelEvents->setText(QStringLiteral("Veranstaltungen im Raum \"%1\"").arg(lRoom));
}

void TformConfigForm::bindEvents()
{
    // Without a dataset the grid is left without a model, as LoadEvents just detached it.
    if (!FEventDS)
        return;
    auto *lModel = new zentrive::campus::TCampusDisplayModel(FEventDS);
    // Both time fields are shown through HoursAndMinutes rather than as raw values.
    lModel->SetFieldMap(QStringLiteral("start_time"), &zentrive::campus::TCampusDisplayModel::HoursAndMinutes);
    lModel->SetFieldMap(QStringLiteral("end_time"), &zentrive::campus::TCampusDisplayModel::HoursAndMinutes);
    cxGrid2->SetSourceModel(lModel, true);
    // Only these five fields become columns, in this order, whatever else the events query
    // returns.
    cxGrid2->CreateColumns({QStringLiteral("date"), QStringLiteral("start_time"), QStringLiteral("end_time"),
                            QStringLiteral("title"), QStringLiteral("program")});
    const struct
    {
        const char *field;
        const char *caption;
    } lColumns[] = {{"date", "Datum"}, {"start_time", "Start"}, {"end_time", "Ende"}, {"title", "Titel"},
                    {"program", "Studiengang"}};
    // A field missing from the result has no column and is skipped. Captions are decoded as UTF-8
    // because the table holds narrow literals.
    for (const auto &c : lColumns)
        if (kz::TkzGridColumn *lColumn = cxGrid2->ColumnByFieldName(QString::fromLatin1(c.field)))
            lColumn->SetCaption(QString::fromUtf8(c.caption));
    cxGrid2->BestFitColumns();
}

void TformConfigForm::bbCheckClick()
{
    CheckConflicts();
}

void TformConfigForm::bbExcelClick()
{
    // Exports only the conflict grid, not the events.
    zentrive::TCommon::ExportGridToExcel(cxGrid1);
}

void TformConfigForm::bbConflictListClick()
{
    zentrive::p7Url(CampusWebRoot())->PageCourseConflictsList()->Open();
}

void TformConfigForm::cxGrid1CellClick()
{
    LoadEvents();
}

} // namespace hallclash
