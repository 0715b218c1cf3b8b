// feedglance loaded by the real host from moduledir and activated in its main window, on the
// campus test database. With ZT_SHOT_DIR set the window is saved as
// <ZT_SHOT_DIR>/campus-feedglance.png.
#include "tests/support/hostfixture.h"
#include "tests/support/campustestbed.h"

#include "host/tmain.h"

#include "Common/grid/kztreelistview.h"
#include "Common/path/kzpath.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(FeedglanceHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    THostFixture lFixture;
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    QFile::remove(lFixture.File("moduledir/p7_feeds_feedglance.so"));
    ASSERT_TRUE(QFile::copy(binDir() + "/moduledir/p7_feeds_feedglance.so", lFixture.File("moduledir/p7_feeds_feedglance.so")));
    lFixture.Exec("INSERT INTO categories (id, caption, active) VALUES (121, 'Datenquellen', 1)");
    lFixture.AddModule(2016, QStringLiteral("p7_feeds_feedglance"), 121, 1, QStringLiteral("P7: Datenquellen-Überblick"));
    lFixture.Exec("INSERT INTO settings (short, caption, settingstype, data, active) "
                  "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)");
    lFixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                             campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));

    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1500, 800);
    lMain.show();
    lMain.ActivateModule(2016);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(2016);
    ASSERT_NE(lModule, nullptr);
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    EXPECT_EQ(lForm->window(), &lMain);
    auto *lList = lForm->findChild<kz::TkzTreeListView *>(QStringLiteral("cxDBTreeList1"));
    ASSERT_NE(lList, nullptr);
    for (QModelIndex n = lList->TopNode(); n.isValid(); n = lList->NextSibling(n))
        if (lList->Value(n, QStringLiteral("name")).toString() == QStringLiteral("Praktikumsbörse"))
            lList->SetFocusedNode(n);
    QElapsedTimer t;
    t.start();
    while (lForm->property("countsRunning").toInt() > 0 && t.elapsed() < 15000)
        QTest::qWait(10);
    EXPECT_EQ(lForm->findChild<QLineEdit *>(QStringLiteral("edRecCount"))->text(), QStringLiteral("4"));
    lForm->findChild<QPlainTextEdit *>(QStringLiteral("mmDesc"))
        ->setPlainText(QStringLiteral("Praktikumsangebote der Partnerfirmen, gepflegt vom Career Service."));

    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        lList->setFocus();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/campus-feedglance.png"));
    }
    lForm = nullptr;
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 2016);
    EXPECT_FALSE(lMain.ModuleList().contains(2016));
    // Releasing the module kept the description.
    EXPECT_EQ(lFixture.Count("SELECT COUNT(*) FROM ct_p7_datasources_overview WHERE dsid = 3 AND \"desc\" LIKE 'Praktikums%'"), 1);
    kz::TkzPath::SetProgramDirForTests(QString());
}
