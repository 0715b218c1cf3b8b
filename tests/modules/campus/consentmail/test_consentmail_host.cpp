// consentmail loaded by the real host from moduledir and activated in its main window, on the
// campus test database. With ZT_SHOT_DIR set the window is saved as
// <ZT_SHOT_DIR>/modbase-consentmail.png.
#include "tests/support/hostedmodule.h"
#include "tests/support/campustestbed.h"


#include "Common/grid/kzgridview.h"

#include <gtest/gtest.h>

using namespace zt::test;

TEST(ConsentmailHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    // The library as the build staged it, in the fixture's own moduledir.
    THostedModule lHost({2001, QStringLiteral("p7_post_consentmail"), 110, QStringLiteral("E-Mail"),
                         QStringLiteral("P7: Email-Freigaben")});
    ASSERT_NO_FATAL_FAILURE(lHost.Install(QStringLiteral("p7_post_consentmail_1.sql")));
    lHost.AddCampusDatabase();

    zentrive::host::TformMain &lMain = lHost.Main();
    lMain.resize(1400, 800);
    ASSERT_NO_FATAL_FAILURE(lHost.Activate());
    const zentrive::IzentriveModulePtr &lModule = lHost.Module;
    QWidget *lForm = lHost.Form;
    EXPECT_EQ(lModule->Info().Filename(), QStringLiteral("p7_post_consentmail"));
    auto *lLeft = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    auto *lRight = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lLeft, nullptr);
    ASSERT_NE(lRight, nullptr);
    EXPECT_EQ(lLeft->RowCount(), 5);
    EXPECT_EQ(lRight->RowCount(), 3);
    // Activating again keeps the form.
    lMain.ActivateModule(2001);
    EXPECT_EQ(lModule->ConfigForm(), lForm);

    if (!THostedModule::ShotDir().isEmpty()) {
        lMain.show();
        lLeft->Tree()->setFocus();
        lHost.SaveShot(QStringLiteral("modbase-consentmail.png"));
    }
    // The host releases a module only when nobody else holds it.
    lHost.Free();
}
