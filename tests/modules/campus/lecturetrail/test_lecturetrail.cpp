// lecturetrail loaded from moduledir on the campus test database: descriptor, the semester
// choice with a fixed today, the log grid grouped by day with marked and participant entries,
// the two popup menus, and a missing Pq7.
#include "tests/support/campustestbed.h"
#include "tests/support/tcprelay.h"

#include "framework/p7/kzsemester.h"

#include "Common/data/kzdataset.h"
#include "Common/grid/kzgridview.h"
#include "Common/system/kzopener.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zt::test;
using zentrive::IzentriveModulePtr;

namespace {
// Stem of the module under test: the bed loads it by this name, Info().Filename() must equal it,
// and its .so file in moduledir gives the expected Filesize().
const QString cModule = QStringLiteral("p7_hist_lecturetrail");
// Appears twice in every expected campus URL, once before "/home#" and once after it, as page()
// builds them.
const QString cRoot = QStringLiteral("https://campus.example.org");

// Fixes the date the semester code takes as today while an instance lives; each test declares it
// before its TCampusTestBed, so the bed and the loaded module are destroyed while the fixed date
// is still set.
class TodayIs
{
public:
    // The lambda captures the date by value, so it stays valid after the constructor's argument is
    // gone.
    explicit TodayIs(QDate mDate) { zentrive::TkzSemester::SetToday([mDate] { return mDate; }); }
    // Replaces the fixed-date function with an empty one when the scope ends, so the fixed date is
    // not left installed for later tests.
    ~TodayIs() { zentrive::TkzSemester::SetToday({}); }
};

// Handles to the module form's widgets, filled by formOf from object names; when the module has no
// form every pointer stays null, and the helpers below need a non-null form and grids.
struct TForm
{
    QWidget *form = nullptr;
    QComboBox *semester = nullptr;
    kz::TkzGridView *courses = nullptr;
    kz::TkzGridView *log = nullptr;
    QLabel *title = nullptr;
    QPlainTextEdit *vals = nullptr;
    // Gives nullptr when the form holds no action of that name, which MenusOnCoursesAndEntries
    // uses to check that an action is absent.
    QAction *action(const QString &mName) const { return form->findChild<QAction *>(mName); }
    QString message() const
    {
        // A missing label and a hidden one both read as no message, so text left in a hidden label
        // never counts.
        auto *l = form->findChild<QLabel *>(QStringLiteral("MessageLabel"));
        return l && !l->isHidden() ? l->text() : QString();
    }
    // Chooses a semester as the user does.
    void choose(int mIndex) const
    {
        // The index is set first and the form's cbSemesterChange slot is then called by name, so
        // the handler runs with the new index already current.
        semester->setCurrentIndex(mIndex);
        QMetaObject::invokeMethod(form, "cbSemesterChange");
    }
    // Clicks the course row with that id.
    void clickCourse(int mKid) const
    {
        // Searches the shown rows for the course id; when it is not listed, ADD_FAILURE marks the
        // test failed but lets it go on.
        for (int r = 0; r < courses->RowCount(); ++r) {
            const QModelIndex i = courses->RowIndex(r);
            if (courses->Value(i, QStringLiteral("kid")).toInt() == mKid) {
                // Focus moves to the row before the click signal is emitted, so a handler that
                // reads the focused row sees this course; the click goes to column 1 of the row.
                courses->SetFocusedRow(r);
                emit courses->Tree()->clicked(i.siblingAtColumn(1));
                return;
            }
        }
        ADD_FAILURE() << "course " << mKid << " not listed";
    }
};

// If ConfigForm() gives null the function returns at once, leaving every widget pointer null.
TForm formOf(const IzentriveModulePtr &mModule)
{
    TForm f;
    f.form = mModule->ConfigForm();
    if (!f.form)
        return f;
    f.semester = f.form->findChild<QComboBox *>(QStringLiteral("cbSemester"));
    f.courses = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGridCourses"));
    f.log = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGridLog"));
    f.title = f.form->findChild<QLabel *>(QStringLiteral("LabelTitle"));
    f.vals = f.form->findChild<QPlainTextEdit *>(QStringLiteral("MemoVals"));
    return f;
}

// Titles come from the "de" field in shown row order, so the comparisons below also check the
// order.
QStringList courseTitles(kz::TkzGridView *mGrid)
{
    QStringList lTitles;
    for (int r = 0; r < mGrid->RowCount(); ++r)
        lTitles << mGrid->Value(mGrid->RowIndex(r), QStringLiteral("de")).toString();
    return lTitles;
}

// The log grid as shown: "# <group text>" for day rows, "<zeit> <typ> <profid> <kind>" for entries.
QStringList shownLog(kz::TkzGridView *mGrid)
{
    QStringList lRows;
    for (int r = 0; r < mGrid->RowCount(); ++r) {
        const QModelIndex i = mGrid->RowIndex(r);
        // Rows that are not data rows are the day group rows; their column 0 text carries the day
        // and its row count, as in "Tag: 04.10.2024 (4)".
        if (!mGrid->IsDataRow(i)) {
            lRows << QStringLiteral("# ") + i.siblingAtColumn(0).data().toString();
            continue;
        }
        // All four values go through one arg() call, so a value that itself contains a placeholder
        // is not replaced again. A participant row shows its name in the profid place, as in
        // "Teilnehmer hinzugefügt Groß, Käthe 2", and a marker without one leaves two spaces
        // before its entry type.
        lRows << QStringLiteral("%1 %2 %3 %4")
                     .arg(mGrid->Value(i, QStringLiteral("zeit")).toString(), mGrid->Value(i, QStringLiteral("typ")).toString(),
                          mGrid->Value(i, QStringLiteral("profid")).toString(),
                          mGrid->Value(i, QStringLiteral("entrytype")).toString());
    }
    return lRows;
}

// A log id alone does not pick a row: 7003 is both a marker (entry type 3) and its participants
// (entry type 2); the first shown row matching both values is returned, or -1 when none does.
int rowOfLog(kz::TkzGridView *mGrid, qint64 mLogId, qint64 mEntryType)
{
    for (int r = 0; r < mGrid->RowCount(); ++r) {
        const QModelIndex i = mGrid->RowIndex(r);
        if (mGrid->IsDataRow(i) && mGrid->Value(i, QStringLiteral("logid")).toLongLong() == mLogId
            && mGrid->Value(i, QStringLiteral("entrytype")).toLongLong() == mEntryType)
            return r;
    }
    return -1;
}

// For "/course/log?entity-id=501&intent=filter" the result is cRoot, "/home#", cRoot and that
// path, fully encoded so it compares with the recorder's URLs encoded the same way.
QString page(const QString &mPath)
{
    return QUrl(cRoot + "/home#" + cRoot + mPath).toString(QUrl::FullyEncoded);
}

class LecturetrailTest : public TCampusDatabaseTest
{
};
} // namespace

TEST_F(LecturetrailTest, DescriptorAndView)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    // The host test registers the same ID 2004, category 113 and caption for this module.
    EXPECT_EQ(m->Info().ID(), 2004);
    EXPECT_EQ(m->Info().CategoryID(), 113);
    EXPECT_EQ(m->Info().Caption(), QStringLiteral("P7: LogView Veranstaltungen"));
    EXPECT_EQ(m->Info().Filename(), cModule);
    EXPECT_EQ(m->Info().Filesize(), QFileInfo(lBed.Folder() + "/moduledir/" + cModule + ".so").size());
    EXPECT_EQ(m->View().Current(), zentrive::vtGrid);
    EXPECT_FALSE(m->View().ShowDataPane());
    EXPECT_EQ(m->View().PresetPaneWidth(), 200);
    EXPECT_EQ(m->Info().ActivePresets(), 0);
    // The host's grid menu is the log grid's popup menu.
    QMenu *lMenu = m->GridPopupMenu();
    ASSERT_NE(lMenu, nullptr);
    EXPECT_EQ(lMenu->objectName(), QStringLiteral("PopupMenu1"));
    EXPECT_EQ(lMenu->parent(), m->ConfigForm());
}

TEST_F(LecturetrailTest, InitLoadsTheCurrentSemesterAndTheComboMoves)
{
    TodayIs lToday(QDate(2025, 5, 20)); // summer 2025
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    int lDataViewConfigs = 0, lResultSets = 0;
    // Adds 1 for a call from this module and 100 for any other sender, so a total of 1 means
    // exactly one call and that it came from m.
    m->Events().FOnDataViewConfig = [&](zentrive::IzentriveModule *s) { lDataViewConfigs += s == m.get() ? 1 : 100; };
    m->Events().FOnResultSetChanged = [&](zentrive::IzentriveModule *) { ++lResultSets; };
    const TForm f = formOf(m);
    ASSERT_NE(f.courses, nullptr);
    m->Init();
    EXPECT_EQ(lDataViewConfigs, 1);
    // Init starts on the current semester out of three entries; choose(2) and choose(1) below
    // switch to the other two.
    EXPECT_EQ(f.semester->currentText(), QStringLiteral("aktuelles Semester"));
    EXPECT_EQ(f.semester->count(), 3);
    EXPECT_EQ(courseTitles(f.courses),
              (QStringList{"Frühkindliche Bildung im Überblick", "Kosten- und Leistungsrechnung"}));
    EXPECT_EQ(f.courses->ColumnByFieldName("nummer")->Caption(), QStringLiteral("VVZNr"));
    EXPECT_EQ(f.courses->ColumnByFieldName("de")->Caption(), QStringLiteral("LV Titel"));
    ASSERT_EQ(f.courses->FooterSummaries().size(), 1u);
    // The footer summary counts the listed courses: "2" for the two titles above.
    EXPECT_EQ(f.courses->SummaryText(f.courses->FooterSummaries()[0]), QStringLiteral("2"));
    EXPECT_TRUE(f.courses->FindPanelVisible());

    // In May the previous semester is the winter that started last October (term 1).
    f.choose(2);
    EXPECT_EQ(courseTitles(f.courses),
              (QStringList{"Datenbanken für Wirtschaftsinformatiker", "Einführung in die Betriebswirtschaftslehre",
                           "Grundlagen der Sozialen Arbeit: „Praxis & Theorie“", "Wahrnehmung und Gedächtnis – Übung"}));
    f.choose(1);
    EXPECT_EQ(courseTitles(f.courses), QStringList{"Klinische Psychologie für Fortgeschrittene"});
    // Changing the semester only reloads the course list: no result-set event fires and no result
    // set exists until a course is clicked.
    EXPECT_EQ(lResultSets, 0);
    EXPECT_EQ(m->ResultSet(), nullptr);
}

TEST_F(LecturetrailTest, ClickedCourseShowsItsLogByDay)
{
    TodayIs lToday(QDate(2024, 11, 4)); // winter 2024
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    int lResultSets = 0;
    m->Events().FOnResultSetChanged = [&](zentrive::IzentriveModule *) { ++lResultSets; };
    const TForm f = formOf(m);
    m->Init();
    // 4 November 2024 falls in the winter semester, which lists four courses.
    ASSERT_EQ(f.courses->RowCount(), 4);
    f.clickCourse(501);
    const kz::IkzDatasetPtr lResult = m->ResultSet();
    ASSERT_NE(lResult, nullptr);
    // The 14 records are the 14 entry rows below; with the 4 day rows the grid shows 18 rows.
    EXPECT_EQ(lResult->RecordCount(), 14);
    EXPECT_EQ(lResultSets, 0); // the host asks for the result set itself
    // The course title follows two leading spaces; with no course chosen only the two spaces
    // remain.
    EXPECT_EQ(f.title->text(), QStringLiteral("  Einführung in die Betriebswirtschaftslehre"));
    // Grouping on "tag" turns each day into a group row, which is why tag, id and title are hidden
    // as columns.
    EXPECT_EQ(f.log->GroupFields(), QStringList{"tag"});
    for (const char *lField : {"id", "tag", "title"})
        EXPECT_FALSE(f.log->ColumnByFieldName(QString::fromLatin1(lField))->Visible()) << lField;
    EXPECT_EQ(f.log->ColumnByFieldName("zeit")->Caption(), QStringLiteral("Zeit"));
    EXPECT_EQ(f.log->ColumnByFieldName("author")->Caption(), QStringLiteral("Autor"));
    EXPECT_EQ(f.log->ColumnByFieldName("typ")->Caption(), QStringLiteral("Typ"));
    EXPECT_EQ(f.log->ColumnByFieldName("tag")->Caption(), QStringLiteral("Tag"));

    // Newest day first, newest entry first within a day; each participant right below its entry.
    const QStringList lLog = shownLog(f.log);
    // A day's count includes its participant rows: 04.10 has two entries and two participants,
    // giving (4); 02.10 has two entries and three participants, giving (5).
    EXPECT_EQ(lLog, (QStringList{
                        "# Tag: 04.10.2024 (4)",
                        "10:30:00 Mehrere Teilnehmer hinzugefügt  3",
                        "10:30:00 Teilnehmer hinzugefügt Groß, Käthe 2",
                        "10:30:00 Teilnehmer hinzugefügt Özdemir, Ayşe 2",
                        "10:00:00 Beschreibung geändert 106 1",
                        "# Tag: 03.10.2024 (3)",
                        "15:10:00 Notiz 104 1",
                        "15:00:00 Notiz 104 1",
                        "14:00:00 Teilnehmer hinzugefügt 104 1",
                        "# Tag: 02.10.2024 (5)",
                        "11:05:00 Teilnehmer hinzugefügt 103 1",
                        "11:05:00 Teilnehmer hinzugefügt O'Neill, Siobhán 2",
                        "11:00:00 Mehrere Teilnehmer entfernt 103 3",
                        "11:00:00 Teilnehmer entfernt Müller, Jürgen 2",
                        "11:00:00 Teilnehmer entfernt Schröder, Änne 2",
                        "# Tag: 01.10.2024 (2)",
                        "09:30:00 Raum geändert 102 1",
                        "08:15:00 Kurs angelegt 101 1",
                    }));
    // The focused row is the newest entry, below the newest day's group row.
    EXPECT_EQ(f.log->FocusedIndex(), f.log->RowIndex(1));
    // Participants are rows of their day, not children of their entry.
    const QModelIndex lChildRow = f.log->RowIndex(rowOfLog(f.log, 7003, 2));
    // Shown row 9 is the day row "Tag: 02.10.2024 (5)", so the participant hangs under its day and
    // not under marker 7003.
    EXPECT_EQ(lChildRow.parent().siblingAtColumn(0), f.log->RowIndex(9).siblingAtColumn(0));
    // Every row is either a data row or an expanded day row, so no day is collapsed after loading.
    for (int r = 0; r < f.log->RowCount(); ++r)
        EXPECT_TRUE(f.log->Tree()->isExpanded(f.log->RowIndex(r)) || f.log->IsDataRow(f.log->RowIndex(r)));
    EXPECT_TRUE(f.log->IsDataRow(f.log->FocusedIndex()));

    // Drawing: plain black, marker bold, participants blue.
    const auto drawn = [&](int mRow) {
        QStyleOptionViewItem lOpt;
        // Bold starts out set, so a false result shows the draw callback cleared it rather than
        // left it alone.
        lOpt.font.setBold(true);
        // Draws column 5 of the row through the grid's custom draw callback, which changes the
        // option in place.
        f.log->CustomDrawCell()(f.log->RowIndex(mRow).siblingAtColumn(5), lOpt);
        return std::make_pair(lOpt.font.bold(), lOpt.palette.color(QPalette::Text));
    };
    const auto lPlain = drawn(rowOfLog(f.log, 7004, 1));
    EXPECT_FALSE(lPlain.first);
    EXPECT_EQ(lPlain.second, QColor(Qt::black));
    EXPECT_TRUE(drawn(rowOfLog(f.log, 7003, 3)).first);
    const auto lChild = drawn(rowOfLog(f.log, 7003, 2));
    EXPECT_FALSE(lChild.first);
    EXPECT_EQ(lChild.second, QColor(Qt::blue));

    // The memo follows the focused entry.
    f.log->SetFocusedRow(rowOfLog(f.log, 7003, 3));
    EXPECT_EQ(f.vals->toPlainText(), QStringLiteral("{\"bookingIds\":[4011,4012]}"));

    // Another course: a plain log.
    f.clickCourse(502);
    EXPECT_EQ(m->ResultSet()->RecordCount(), 2);
    EXPECT_EQ(f.title->text(), QStringLiteral("  Wahrnehmung und Gedächtnis – Übung"));
}

TEST_F(LecturetrailTest, EveryDayOpensAgainOnReloadAndStaysOpen)
{
    TodayIs lToday(QDate(2024, 11, 4));
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    f.clickCourse(501);
    // Lists the open day rows by date: "Tag: 04.10.2024 (4)" split at spaces gives "04.10.2024" as
    // section 1.
    const auto openDays = [&] {
        QStringList lOpen;
        for (int r = 0; r < f.log->RowCount(); ++r) {
            const QModelIndex i = f.log->RowIndex(r);
            if (!f.log->IsDataRow(i) && f.log->Tree()->isExpanded(i))
                lOpen << i.siblingAtColumn(0).data().toString().section(QLatin1Char(' '), 1, 1);
        }
        return lOpen.join(QLatin1Char(' ')).toStdString();
    };
    const std::string lAll = "04.10.2024 03.10.2024 02.10.2024 01.10.2024";
    ASSERT_EQ(openDays(), lAll);
    // The user closes a day; sorting by another column keeps it closed.
    f.log->Tree()->collapse(f.log->RowIndex(9));
    EXPECT_EQ(openDays(), "04.10.2024 03.10.2024 01.10.2024");
    // sortByColumn takes a model column, so the grid column's ModelIndex is passed rather than its
    // position on screen.
    const int lAuthor = f.log->ColumnByFieldName("author")->ModelIndex();
    f.log->Tree()->sortByColumn(lAuthor, Qt::AscendingOrder);
    EXPECT_EQ(openDays(), "04.10.2024 03.10.2024 01.10.2024");
    // Loading the log again opens every day, and a later sort does not close it again.
    f.clickCourse(501);
    EXPECT_EQ(openDays(), lAll);
    // Again 14 entries and 4 day rows: the reload neither doubled nor lost rows.
    EXPECT_EQ(f.log->RowCount(), 18);
    f.log->Tree()->sortByColumn(lAuthor, Qt::DescendingOrder);
    EXPECT_EQ(openDays(), lAll);
}

TEST_F(LecturetrailTest, MenusOnCoursesAndEntries)
{
    TodayIs lToday(QDate(2024, 11, 4));
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    f.clickCourse(501);
    // After a course click these four course actions exist, while the conflicts-list action is not
    // created.
    for (const char *lName : {"bbCourseCourseDetails200401", "bbCourseCourseLog200401",
                              "bbCourseCourseParticipants200401", "bbCourseCourseSchedule200401"})
        EXPECT_NE(f.action(QString::fromLatin1(lName)), nullptr) << lName;
    EXPECT_EQ(f.action(QStringLiteral("bbCourseCourseConflictsList200401")), nullptr);
    QAction *lProfile = f.action(QStringLiteral("bbProfileProfile200402"));
    ASSERT_NE(lProfile, nullptr);

    // Records the URLs opened while it lives instead of opening them.
    kz::TkzOpenerRecorder lRecorder;
    f.action(QStringLiteral("bbCourseCourseLog200401"))->trigger();
    // Entry 7004 of type 1 carries profile id 103, as the second expected URL shows.
    f.log->SetFocusedRow(rowOfLog(f.log, 7004, 1));
    lProfile->trigger();
    f.log->SetFocusedRow(rowOfLog(f.log, 7004, 2)); // a participant entry: profile id 0, nothing opens
    lProfile->trigger();
    // Two URLs: the course log and one profile, since the participant entry opened nothing.
    ASSERT_EQ(lRecorder.Urls().size(), 2);
    EXPECT_EQ(lRecorder.Urls()[0].toString(QUrl::FullyEncoded), page("/course/log?entity-id=501&intent=filter"));
    EXPECT_EQ(lRecorder.Urls()[1].toString(QUrl::FullyEncoded),
              page("/admin/profil.php?group=10&lang=de&id=103&show=0&backScript=profil_show.php4"));
}

TEST_F(LecturetrailTest, ManyEntriesStayInOrder)
{
    TodayIs lToday(QDate(2024, 11, 4));
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    f.clickCourse(503);
    ASSERT_NE(m->ResultSet(), nullptr);
    // 384 records: 320 entries and 64 participant rows.
    EXPECT_EQ(m->ResultSet()->RecordCount(), 384);
    // Stamps descend over the whole grid (newest day first), each entry inside its own day,
    // each participant right below its entry.
    int lGroups = 0, lChildren = 0;
    // -1 matches no log id, so a participant shown before any entry fails the check below.
    qint64 lParent = -1;
    QDateTime lLast;
    QDate lDay;
    for (int r = 0; r < f.log->RowCount(); ++r) {
        const QModelIndex i = f.log->RowIndex(r);
        if (!f.log->IsDataRow(i)) {
            ++lGroups;
            // The group row's shown text is "Tag: ... (n)", so the day is read from its EditRole
            // value instead.
            const QDate lGroupDay = i.siblingAtColumn(0).data(Qt::EditRole).toDateTime().date();
            if (lDay.isValid()) {
                // Each day must be strictly older than the one before, so no day appears twice.
                EXPECT_LT(lGroupDay, lDay) << "row " << r;
            }
            lDay = lGroupDay;
            continue;
        }
        const QDateTime lStamp = f.log->Value(i, QStringLiteral("stamp")).toDateTime();
        EXPECT_EQ(lStamp.date(), lDay) << "row " << r;
        if (lLast.isValid()) {
            // Less or equal, because a participant carries the stamp of its entry.
            EXPECT_LE(lStamp, lLast) << "row " << r;
        }
        lLast = lStamp;
        // A participant (entry type 2) must share the log id of the last non-participant row above
        // it; markers (type 3) set that parent as well.
        if (f.log->Value(i, QStringLiteral("entrytype")).toInt() == 2) {
            ++lChildren;
            EXPECT_EQ(f.log->Value(i, QStringLiteral("logid")).toLongLong(), lParent) << "row " << r;
        } else {
            lParent = f.log->Value(i, QStringLiteral("logid")).toLongLong();
        }
    }
    EXPECT_EQ(lChildren, 64);
    // 319 gaps of 97 minutes make 30943 minutes, 21 days 11 hours 43 minutes, which from the start
    // on 1 October the test expects to cover 22 calendar days.
    EXPECT_EQ(lGroups, 22); // 320 entries, 97 minutes apart, from 1 October
}

TEST_F(LecturetrailTest, WithoutCampusConnectionAMessageAndNoLog)
{
    TCampusTestBed lBed(false);
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.form, nullptr);
    EXPECT_NO_THROW(m->Init());
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Keine Verbindung zur Pq7-Datenbank")));
    EXPECT_EQ(f.courses->RowCount(), 0);
    // Without a connection there is no result set at all, unlike an empty semester, which yields
    // an empty one.
    EXPECT_NO_THROW(m->RefreshData());
    EXPECT_EQ(m->ResultSet(), nullptr);
    EXPECT_EQ(f.log->RowCount(), 0);
    kz::TkzOpenerRecorder lRecorder;
    // With no log row focused, the profile action opens nothing.
    f.action(QStringLiteral("bbProfileProfile200402"))->trigger();
    EXPECT_TRUE(lRecorder.Urls().isEmpty());
}

TEST_F(LecturetrailTest, SqlFilesAreReadFromTheSqlFolderOnly)
{
    TodayIs lToday(QDate(2025, 5, 20));
    TCampusTestBed lBed;
    // Files of the same names in the module's data folder and the program folder are not read.
    const QByteArray lDecoy = "SELECT 1 AS kid, 'X' AS nummer, 'falsche Datei' AS de";
    for (const QString &lDir : {lBed.Folder() + "/data/p7_hist_lecturetrail", lBed.Folder()}) {
        QDir().mkpath(lDir);
        QFile lFile(lDir + "/p7_hist_lecturetrail_2.sql");
        ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lFile.write(lDecoy);
    }
    // The real file must exist first, or the check below could not tell which file was read.
    ASSERT_TRUE(QFileInfo::exists(lBed.Folder() + "/sql/p7_hist_lecturetrail_2.sql"));
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    EXPECT_EQ(courseTitles(f.courses),
              (QStringList{"Frühkindliche Bildung im Überblick", "Kosten- und Leistungsrechnung"}));

    // Without the file in SQL the list fails with the file's error, the decoys notwithstanding.
    ASSERT_TRUE(QFile::remove(lBed.Folder() + "/sql/p7_hist_lecturetrail_2.sql"));
    f.choose(1);
    EXPECT_TRUE(f.message().contains(QStringLiteral("Fehler beim Laden der Datei"))) << f.message().toStdString();
    EXPECT_TRUE(f.message().contains(QStringLiteral("p7_hist_lecturetrail_2.sql"))) << f.message().toStdString();
    // The _1 file is read on a course click, as its name in the message after the click shows, and
    // the failed read leaves the log empty.
    ASSERT_TRUE(QFile::remove(lBed.Folder() + "/sql/p7_hist_lecturetrail_1.sql"));
    f.clickCourse(f.courses->Value(f.courses->RowIndex(0), QStringLiteral("kid")).toInt());
    EXPECT_TRUE(f.message().contains(QStringLiteral("p7_hist_lecturetrail_1.sql"))) << f.message().toStdString();
    EXPECT_EQ(f.log->RowCount(), 0);
}

TEST_F(LecturetrailTest, TheServersErrorTextIsShownAsItStands)
{
    TCampusTestBed lBed;
    // The server's syntax error quotes the text after the fault: markup and a link.
    {
        QFile lFile(lBed.Folder() + "/sql/p7_hist_lecturetrail_2.sql");
        ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written before Load, so the first course-list read already runs this text.
        lFile.write("SELECT kid FROM <b>fett</b> <a href=\"https://example.invalid/\">hier</a>");
    }
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    auto *lLabel = f.form->findChild<QLabel *>(QStringLiteral("MessageLabel"));
    ASSERT_NE(lLabel, nullptr);
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Fehler beim Lesen aus Pq7"))) << f.message().toStdString();
    EXPECT_TRUE(f.message().contains(QStringLiteral("<b>fett</b> <a href=\"https://example.invalid/\">")))
        << f.message().toStdString();
    // Plain text makes the label show the tags and the link as characters instead of rendering
    // them.
    EXPECT_EQ(lLabel->textFormat(), Qt::PlainText);
    // Course titles from Pq7 in the title label are plain as well.
    EXPECT_EQ(f.title->textFormat(), Qt::PlainText);
}

TEST_F(LecturetrailTest, SemesterWithoutCoursesAndAServerThatIsGone)
{
    {
        TodayIs lToday(QDate(2031, 4, 1)); // no courses in summer 2031
        TCampusTestBed lBed;
        const IzentriveModulePtr m = lBed.Load(cModule);
        const TForm f = formOf(m);
        m->Init();
        EXPECT_EQ(f.courses->RowCount(), 0);
        // A semester without courses is not an error: no message is shown.
        EXPECT_EQ(f.message(), QString());
        m->RefreshData(); // no course chosen: an empty log
        // RefreshData with no course chosen still yields a result set, just an empty one.
        ASSERT_NE(m->ResultSet(), nullptr);
        EXPECT_EQ(m->ResultSet()->RecordCount(), 0);
        EXPECT_EQ(f.log->RowCount(), 0);
        EXPECT_EQ(f.title->text(), QStringLiteral("  "));
    }
    {
        // An active row whose server does not answer: a German message, no rows, no crash.
        TCampusTestBed lBed(false);
        // The campus connection with its port changed to 1, registered as a Pq7 entry under its
        // own key in a bed built with false.
        kz::TkzConnectionPtr lGone = campusConnection();
        lGone->Port = 1;
        lBed.AddP7(QStringLiteral("db:mysql:p7:weg"), lGone);
        const IzentriveModulePtr m = lBed.Load(cModule);
        const TForm f = formOf(m);
        EXPECT_NO_THROW(m->Init());
        EXPECT_EQ(f.courses->RowCount(), 0);
        // Either text is accepted as the report of the unreachable server.
        EXPECT_TRUE(f.message().startsWith(QStringLiteral("Die Pq7-Datenbank ist nicht erreichbar"))
                    || f.message().startsWith(QStringLiteral("Fehler beim Lesen aus Pq7")))
            << f.message().toStdString();
        // The message must not contain the database password from the test environment.
        EXPECT_FALSE(f.message().contains(campusEnv().value(QStringLiteral("PASSWORD"))));
        EXPECT_NO_THROW(m->RefreshData());
        EXPECT_EQ(m->ResultSet(), nullptr);
    }
}

TEST_F(LecturetrailTest, AFailedReadLeavesNoLogOfThePreviousCourse)
{
    TodayIs lToday(QDate(2024, 11, 4));
    TCampusTestBed lBed(false);
    const kz::TkzConnectionPtr lCampus = campusConnection();
    // The module reaches the campus server only through this relay, which the test can silence and
    // resume.
    TTcpRelay lRelay(lCampus->Server, lCampus->Port);
    ASSERT_GT(lRelay.Port(), 0);
    lCampus->Port = lRelay.Port();
    // A 2-second read timeout makes the silenced read fail quickly instead of blocking the test.
    lCampus->ReadTimeoutSeconds = 2;
    lBed.AddP7(QStringLiteral("db:mysql:p7:relay"), lCampus);
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    ASSERT_EQ(f.courses->RowCount(), 4);
    int lOther = 0;
    // Takes the first listed course other than 501, so the failing click targets a different
    // course than the loaded log.
    for (int r = 0; r < f.courses->RowCount() && !lOther; ++r)
        if (const int lKid = f.courses->Value(f.courses->RowIndex(r), QStringLiteral("kid")).toInt(); lKid != 501)
            lOther = lKid;
    f.clickCourse(501);
    ASSERT_GT(f.log->RowCount(), 0);
    ASSERT_EQ(f.title->text(), QStringLiteral("  Einführung in die Betriebswirtschaftslehre"));

    ASSERT_TRUE(lRelay.Silent());
    f.clickCourse(lOther);
    // The failed read clears the previous course's log, title and memo; the title is empty here,
    // without the two-space prefix.
    EXPECT_EQ(f.log->RowCount(), 0);
    EXPECT_EQ(f.title->text(), QString());
    EXPECT_TRUE(f.vals->toPlainText().isEmpty());
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Fehler beim Lesen aus Pq7"))) << f.message().toStdString();
    EXPECT_TRUE(f.message().contains(QStringLiteral("hat nicht geantwortet"))) << f.message().toStdString();

    // The server is back: the next click reads through a new connection.
    ASSERT_TRUE(lRelay.Forward());
    f.clickCourse(501);
    EXPECT_GT(f.log->RowCount(), 0);
    EXPECT_EQ(f.title->text(), QStringLiteral("  Einführung in die Betriebswirtschaftslehre"));
    // A successful read clears the earlier error message.
    EXPECT_EQ(f.message(), QString());
}
