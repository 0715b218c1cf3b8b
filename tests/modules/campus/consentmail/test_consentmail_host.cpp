// consentmail loaded by the real host from moduledir and activated in its main window, on the
// campus test database. With ZT_SHOT_DIR set the window is saved as
// <ZT_SHOT_DIR>/modbase-consentmail.png.
#include "tests/support/hostfixture.h"
#include "tests/support/campustestbed.h"

#include "host/tmain.h"

#include "Common/grid/kzgridview.h"
#include "Common/path/kzpath.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(ConsentmailHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    THostFixture lFixture;
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    // The library as the build staged it, in the fixture's own moduledir.
    QFile::remove(lFixture.File("moduledir/p7_post_consentmail.so"));
    ASSERT_TRUE(QFile::copy(binDir() + "/moduledir/p7_post_consentmail.so", lFixture.File("moduledir/p7_post_consentmail.so")));
    ASSERT_TRUE(QFileInfo::exists(lFixture.File("data/p7_post_consentmail/p7_post_consentmail_1.sql")));
    lFixture.Exec("INSERT INTO categories (id, caption, active) VALUES (110, 'E-Mail', 1)");
    lFixture.AddModule(2001, QStringLiteral("p7_post_consentmail"), 110, 1, QStringLiteral("P7: Email-Freigaben"));
    lFixture.Exec("INSERT INTO settings (short, caption, settingstype, data, active) "
                  "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)");
    lFixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                             campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));

    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1400, 800);
    lMain.ActivateModule(2001);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(2001);
    ASSERT_NE(lModule, nullptr);
    EXPECT_EQ(lModule->Info().Filename(), QStringLiteral("p7_post_consentmail"));
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    EXPECT_EQ(lForm->window(), &lMain);
    auto *lLeft = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    auto *lRight = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lLeft, nullptr);
    ASSERT_NE(lRight, nullptr);
    EXPECT_EQ(lLeft->RowCount(), 5);
    EXPECT_EQ(lRight->RowCount(), 3);
    // Activating again keeps the form.
    lMain.ActivateModule(2001);
    EXPECT_EQ(lModule->ConfigForm(), lForm);

    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        lMain.show();
        lLeft->Tree()->setFocus();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/modbase-consentmail.png"));
    }
    // The host releases a module only when nobody else holds it.
    lForm = nullptr;
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 2001);
    EXPECT_FALSE(lMain.ModuleList().contains(2001));
    kz::TkzPath::SetProgramDirForTests(QString());
}
