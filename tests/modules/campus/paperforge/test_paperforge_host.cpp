// paperforge loaded by the real host from moduledir and activated in its main window, on the
// campus test database. With ZT_SHOT_DIR set the window is saved as
// <ZT_SHOT_DIR>/campus-paperforge.png.
#include "tests/support/hostedmodule.h"
#include "tests/support/campustestbed.h"


#include "Common/grid/kzgridview.h"

#include <gtest/gtest.h>

using namespace zt::test;

TEST(PaperforgeHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    THostedModule lHost({2009, QStringLiteral("p7_print_paperforge"), 115, QStringLiteral("Dokumente"),
                         QStringLiteral("P7: Dokumente")});
    ASSERT_NO_FATAL_FAILURE(lHost.Install());
    lHost.AddCampusDatabase();

    zentrive::host::TformMain &lMain = lHost.Main();
    lMain.resize(1500, 800);
    lMain.show();
    ASSERT_NO_FATAL_FAILURE(lHost.Activate());
    QWidget *lForm = lHost.Form;
    auto *lAreas = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    auto *lDocs = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    ASSERT_NE(lDocs, nullptr);
    EXPECT_EQ(lAreas->RowCount(), 9);
    EXPECT_EQ(lDocs->RowCount(), 9 + 13); // groups and documents, all expanded

    if (!THostedModule::ShotDir().isEmpty()) {
        lAreas->Tree()->setFocus();
        lHost.SaveShot(QStringLiteral("campus-paperforge.png"));
    }
    lHost.Free();
}
