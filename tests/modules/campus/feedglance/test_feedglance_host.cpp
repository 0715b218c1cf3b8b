// feedglance loaded by the real host from moduledir and activated in its main window, on the
// campus test database. With ZT_SHOT_DIR set the window is saved as
// <ZT_SHOT_DIR>/campus-feedglance.png.
#include "tests/support/hostedmodule.h"
#include "tests/support/campustestbed.h"


#include "Common/grid/kztreelistview.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zt::test;

// Installs the module into the fixture's moduledir, adds the campus database and activates it in
// the main window. It then focuses data source 3, waits for its count, sets a description and
// releases the module, checking through the fixture that the text reached the host table.
TEST(FeedglanceHost, RunsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    THostedModule lHost({2016, QStringLiteral("p7_feeds_feedglance"), 121, QStringLiteral("Datenquellen"),
                         QStringLiteral("P7: Datenquellen-Überblick")});
    ASSERT_NO_FATAL_FAILURE(lHost.Install());
    lHost.AddCampusDatabase();

    zentrive::host::TformMain &lMain = lHost.Main();
    lMain.resize(1500, 800);
    lMain.show();
    ASSERT_NO_FATAL_FAILURE(lHost.Activate());
    QWidget *lForm = lHost.Form;
    auto *lList = lForm->findChild<kz::TkzTreeListView *>(QStringLiteral("cxDBTreeList1"));
    ASSERT_NE(lList, nullptr);
    for (QModelIndex n = lList->TopNode(); n.isValid(); n = lList->NextSibling(n))
        if (lList->Value(n, QStringLiteral("name")).toString() == QStringLiteral("Praktikumsbörse"))
            lList->SetFocusedNode(n);
    QElapsedTimer t;
    t.start();
    // Same wait as in the form tests: up to 15 s, until countsRunning drops to zero.
    while (lForm->property("countsRunning").toInt() > 0 && t.elapsed() < 15000)
        QTest::qWait(10);
    EXPECT_EQ(lForm->findChild<QLineEdit *>(QStringLiteral("edRecCount"))->text(), QStringLiteral("4"));
    lForm->findChild<QPlainTextEdit *>(QStringLiteral("mmDesc"))
        ->setPlainText(QStringLiteral("Praktikumsangebote der Partnerfirmen, gepflegt vom Career Service."));

    if (!THostedModule::ShotDir().isEmpty()) {
        lList->setFocus();
        lHost.SaveShot(QStringLiteral("campus-feedglance.png"));
    }
    // Releasing the module is the only step after the edit, so the description must be saved when
    // the module is freed.
    lHost.Free();
    // Releasing the module kept the description.
    EXPECT_EQ(lHost.Fixture.Count("SELECT COUNT(*) FROM ct_p7_datasources_overview WHERE dsid = 3 AND \"desc\" LIKE 'Praktikums%'"), 1);
}
