// paperforge loaded by the real host from moduledir and activated in its main window, on the
// campus test database. With ZT_SHOT_DIR set the window is saved as
// <ZT_SHOT_DIR>/campus-paperforge.png.
#include "tests/support/hostfixture.h"
#include "tests/support/campustestbed.h"

#include "host/tmain.h"

#include "Common/grid/kzgridview.h"
#include "Common/path/kzpath.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(PaperforgeHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    THostFixture lFixture;
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    QFile::remove(lFixture.File("moduledir/p7_print_paperforge.so"));
    ASSERT_TRUE(QFile::copy(binDir() + "/moduledir/p7_print_paperforge.so", lFixture.File("moduledir/p7_print_paperforge.so")));
    lFixture.Exec("INSERT INTO categories (id, caption, active) VALUES (115, 'Dokumente', 1)");
    lFixture.AddModule(2009, QStringLiteral("p7_print_paperforge"), 115, 1, QStringLiteral("P7: Dokumente"));
    lFixture.Exec("INSERT INTO settings (short, caption, settingstype, data, active) "
                  "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)");
    lFixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                             campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));

    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1500, 800);
    lMain.show();
    lMain.ActivateModule(2009);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(2009);
    ASSERT_NE(lModule, nullptr);
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    EXPECT_EQ(lForm->window(), &lMain);
    auto *lAreas = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    auto *lDocs = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    ASSERT_NE(lDocs, nullptr);
    EXPECT_EQ(lAreas->RowCount(), 9);
    EXPECT_EQ(lDocs->RowCount(), 9 + 13); // groups and documents, all expanded

    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        lAreas->Tree()->setFocus();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/campus-paperforge.png"));
    }
    lForm = nullptr;
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 2009);
    EXPECT_FALSE(lMain.ModuleList().contains(2009));
    kz::TkzPath::SetProgramDirForTests(QString());
}
