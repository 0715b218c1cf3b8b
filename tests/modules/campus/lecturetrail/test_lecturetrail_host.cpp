// lecturetrail loaded by the real host from moduledir and activated in its main window, on
// the campus test database, with a course log holding marked and participant entries.
// With ZT_SHOT_DIR set the window is saved as <ZT_SHOT_DIR>/lecturetrail.png.
#include "tests/support/hostfixture.h"
#include "tests/support/campustestbed.h"

#include "host/tmain.h"

#include "framework/p7/kzsemester.h"

#include "Common/grid/kzgridview.h"
#include "Common/path/kzpath.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(LecturetrailHost, RunsInTheHost)
{
    // Stops at once when the campus environment is empty, with the reason in the output.
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    // 4 November 2024 lies in the winter semester with four courses.
    zentrive::TkzSemester::SetToday([] { return QDate(2024, 11, 4); });
    // A shared_ptr built from nullptr with a deleter still calls the deleter at scope end, so the
    // date is reset even when an ASSERT returns early.
    const std::shared_ptr<void> lRestoreToday(nullptr, [](void *) { zentrive::TkzSemester::SetToday({}); });
    THostFixture lFixture;
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    // The old copy is removed before the built module is copied in, so the host loads the current
    // build.
    QFile::remove(lFixture.File("moduledir/p7_hist_lecturetrail.so"));
    ASSERT_TRUE(zt::test::copyFile(binDir() + "/moduledir/p7_hist_lecturetrail.so", lFixture.File("moduledir/p7_hist_lecturetrail.so")));
    ASSERT_TRUE(QFileInfo::exists(lFixture.File("sql/p7_hist_lecturetrail_1.sql")));
    ASSERT_TRUE(QFileInfo::exists(lFixture.File("sql/p7_hist_lecturetrail_2.sql")));
    // Category 113 and module 2004 use the ids and caption the module's own descriptor reports.
    lFixture.Exec("INSERT INTO categories (id, caption, active) VALUES (113, 'Veranstaltungen', 1)");
    lFixture.AddModule(2004, QStringLiteral("p7_hist_lecturetrail"), 113, 1, QStringLiteral("P7: LogView Veranstaltungen"));
    // The settings row and the registry entry share one key, which links the host's Pq7 setting to
    // the campus connection.
    lFixture.Exec("INSERT INTO settings (short, caption, settingstype, data, active) "
                  "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)");
    lFixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                             campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));

    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1600, 900);
    // Activation must leave the form inside the main window with the course list loaded, as the
    // checks below show.
    lMain.ActivateModule(2004);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(2004);
    ASSERT_NE(lModule, nullptr);
    EXPECT_EQ(lModule->Info().Filename(), QStringLiteral("p7_hist_lecturetrail"));
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    EXPECT_EQ(lForm->window(), &lMain);
    auto *lCourses = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGridCourses"));
    auto *lLog = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGridLog"));
    ASSERT_NE(lCourses, nullptr);
    ASSERT_NE(lLog, nullptr);
    ASSERT_EQ(lCourses->RowCount(), 4); // winter 2024
    int lRow = -1;
    for (int r = 0; r < lCourses->RowCount(); ++r)
        if (lCourses->Value(lCourses->RowIndex(r), QStringLiteral("kid")).toInt() == 501)
            lRow = r;
    ASSERT_GE(lRow, 0);
    lCourses->SetFocusedRow(lRow);
    // Focus first, then the click on column 1, in the same order as clickCourse in the module
    // test.
    emit lCourses->Tree()->clicked(lCourses->RowIndex(lRow).siblingAtColumn(1));
    // 14 entries plus 4 day rows.
    EXPECT_EQ(lLog->RowCount(), 14 + 4);
    // The newest day's group row comes first.
    EXPECT_FALSE(lLog->IsDataRow(lLog->RowIndex(0)));
    EXPECT_EQ(lLog->RowIndex(0).siblingAtColumn(0).data().toString(), QStringLiteral("Tag: 04.10.2024 (4)"));
    int lMarker = -1;
    for (int r = 0; r < lLog->RowCount() && lMarker < 0; ++r) {
        const QModelIndex i = lLog->RowIndex(r);
        if (lLog->IsDataRow(i) && lLog->Value(i, QStringLiteral("logid")).toLongLong() == 7003
            && lLog->Value(i, QStringLiteral("entrytype")).toInt() == 3)
            lMarker = r;
    }
    ASSERT_GE(lMarker, 0);
    ASSERT_NE(lModule->ResultSet(), nullptr);
    EXPECT_EQ(lModule->ResultSet()->RecordCount(), 14);
    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    // Only with ZT_SHOT_DIR set is the window shown and saved; twenty processEvents passes let
    // pending painting run before grab().
    if (!lShots.isEmpty()) {
        lMain.show();
        lLog->SetFocusedRow(lMarker); // the marker of the two removed participants
        lLog->Tree()->setFocus();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/lecturetrail.png"));
    }
    // Activating again keeps the form.
    lMain.ActivateModule(2004);
    EXPECT_EQ(lModule->ConfigForm(), lForm);
    lForm = nullptr;
    // The test drops its form pointer and moves the module into lHeld before resetting it, so it
    // holds no reference when the host frees module 2004.
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 2004);
    EXPECT_FALSE(lMain.ModuleList().contains(2004));
    // Clears the program folder set at the start of the test.
    kz::TkzPath::SetProgramDirForTests(QString());
}
