// hallclash loaded by the real host from moduledir and activated in its main window, on the
// campus test database, with the events of the first conflict clicked. With ZT_SHOT_DIR set
// the window is saved as <ZT_SHOT_DIR>/campus-hallclash.png.
#include "tests/support/hostfixture.h"
#include "tests/support/campustestbed.h"

#include "host/tmain.h"

#include "Common/grid/kzgridview.h"
#include "Common/path/kzpath.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(HallclashHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    THostFixture lFixture;
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    QFile::remove(lFixture.File("moduledir/p7_plan_hallclash.so"));
    ASSERT_TRUE(QFile::copy(binDir() + "/moduledir/p7_plan_hallclash.so", lFixture.File("moduledir/p7_plan_hallclash.so")));
    ASSERT_TRUE(QFileInfo::exists(lFixture.File("data/p7_plan_hallclash/p7_courseplan_roomconflicts_1.sql")));
    lFixture.Exec("INSERT INTO categories (id, caption, active) VALUES (114, 'Raumplanung', 1)");
    lFixture.AddModule(2007, QStringLiteral("p7_plan_hallclash"), 114, 1, QStringLiteral("P7: Raumkonflikte"));
    lFixture.Exec("INSERT INTO settings (short, caption, settingstype, data, active) "
                  "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)");
    lFixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                             campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));

    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1500, 800);
    lMain.show();
    lMain.ActivateModule(2007);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(2007);
    ASSERT_NE(lModule, nullptr);
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    EXPECT_EQ(lForm->window(), &lMain);
    auto *lConflicts = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    auto *lEvents = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    ASSERT_NE(lConflicts, nullptr);
    ASSERT_EQ(lConflicts->RowCount(), 4);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    // The first conflict of the range: two lectures in O'Brien's Hall the day after tomorrow.
    QTreeView *lTree = lConflicts->Tree();
    const QModelIndex lFirst = lConflicts->RowIndex(0).siblingAtColumn(1);
    QTest::mouseClick(lTree->viewport(), Qt::LeftButton, {}, lTree->visualRect(lFirst).center());
    EXPECT_EQ(lEvents->RowCount(), 2);
    EXPECT_EQ(lForm->findChild<QLabel *>(QStringLiteral("LabelEvents"))->text(),
              QStringLiteral("Veranstaltungen im Raum \"O'Brien's Hall\""));
    lMain.ActivateModule(2007);
    EXPECT_EQ(lModule->ConfigForm(), lForm);

    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/campus-hallclash.png"));
    }
    lForm = nullptr;
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 2007);
    EXPECT_FALSE(lMain.ModuleList().contains(2007));
    kz::TkzPath::SetProgramDirForTests(QString());
}
