// hallclash loaded by the real host from moduledir and activated in its main window, on the
// campus test database, with the events of the first conflict clicked. With ZT_SHOT_DIR set
// the window is saved as <ZT_SHOT_DIR>/campus-hallclash.png.
#include "tests/support/hostedmodule.h"
#include "tests/support/campustestbed.h"


#include "Common/grid/kzgridview.h"

#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(HallclashHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    THostedModule lHost({2007, QStringLiteral("p7_plan_hallclash"), 114, QStringLiteral("Raumplanung"),
                         QStringLiteral("P7: Raumkonflikte")});
    ASSERT_NO_FATAL_FAILURE(lHost.Install(QStringLiteral("p7_courseplan_roomconflicts_1.sql")));
    lHost.AddCampusDatabase();

    zentrive::host::TformMain &lMain = lHost.Main();
    lMain.resize(1500, 800);
    lMain.show();
    ASSERT_NO_FATAL_FAILURE(lHost.Activate());
    QWidget *lForm = lHost.Form;
    auto *lConflicts = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    auto *lEvents = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    ASSERT_NE(lConflicts, nullptr);
    ASSERT_EQ(lConflicts->RowCount(), 4);
    pumpEvents(10);
    // The first conflict of the range: two lectures in O'Brien's Hall the day after tomorrow.
    QTreeView *lTree = lConflicts->Tree();
    const QModelIndex lFirst = lConflicts->RowIndex(0).siblingAtColumn(1);
    QTest::mouseClick(lTree->viewport(), Qt::LeftButton, {}, lTree->visualRect(lFirst).center());
    EXPECT_EQ(lEvents->RowCount(), 2);
    EXPECT_EQ(lForm->findChild<QLabel *>(QStringLiteral("LabelEvents"))->text(),
              QStringLiteral("Veranstaltungen im Raum \"O'Brien's Hall\""));
    lMain.ActivateModule(2007);
    EXPECT_EQ(lHost.Module->ConfigForm(), lForm);

    lHost.SaveShot(QStringLiteral("campus-hallclash.png"));
    lHost.Free();
}
