// regionroll loaded by the real host from moduledir and activated in its main window, on the
// campus test database; a completion run with its progress bar. With ZT_SHOT_DIR set the window
// is saved during the run as <ZT_SHOT_DIR>/regionroll-run.png.
#include "tests/support/hostfixture.h"
#include "tests/support/campustestbed.h"

#include "host/tmain.h"

#include "framework/forms/zentrivedialogs.h"

#include "Common/grid/kzgridview.h"
#include "Common/ini/kzinifile.h"
#include "Common/path/kzpath.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(RegionrollHost, RunsInTheHostWithProgress)
{
    const auto lSoap = peerEnv(QStringLiteral("regionrollsoap"));
    const auto lHttp = peerEnv(QStringLiteral("httpstandin"));
    ASSERT_FALSE(campusEnv().isEmpty() || lSoap.isEmpty() || lHttp.isEmpty()) << "peers missing";
    QTemporaryDir lData;
    qputenv("XDG_DATA_HOME", lData.path().toUtf8());
    THostFixture lFixture;
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    kz::IkzIniFilePtr lIni = kz::kzIniFile();
    lIni->WriteString("Campus", "PostalCodeServiceRoot", lHttp.value("POSTAL_ROOT"));
    lIni->WriteString("Campus", "StatisticsOfficeRoot", lHttp.value("STAT_ROOT"));
    lIni->WriteString("Pq7SoapSettings", "url", lSoap.value("URL"));
    lIni->WriteString("Pq7SoapSettings", "Username", lSoap.value("USER"));
    lIni->WriteString("Pq7SoapSettings", "Password", lSoap.value("PASSWORD"));
    const kz::TkzConnectionPtr lCampus = campusConnection();
    campusExec(lCampus, "UPDATE profil_adresse SET kreis = NULL, bundesland = NULL WHERE id IN (7002, 7010)");

    QFile::remove(lFixture.File("moduledir/p7_places_regionroll.so"));
    ASSERT_TRUE(QFile::copy(binDir() + "/moduledir/p7_places_regionroll.so", lFixture.File("moduledir/p7_places_regionroll.so")));
    ASSERT_TRUE(QFileInfo::exists(lFixture.File("data/p7_places_regionroll/p7_application_missingaddresses_1.sql")));
    lFixture.Exec("INSERT INTO categories (id, caption, active) VALUES (123, 'Adressen', 1)");
    lFixture.AddModule(2012, QStringLiteral("p7_places_regionroll"), 123, 1, QStringLiteral("P7: Unvollständige Adressen"));
    lFixture.Exec("INSERT INTO settings (short, caption, settingstype, data, active) "
                  "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)");
    lFixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                             campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));

    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1400, 800);
    lMain.ActivateModule(2012);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(2012);
    ASSERT_NE(lModule, nullptr);
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    EXPECT_EQ(lForm->window(), &lMain);
    ASSERT_TRUE(lModule->Tables()->contains("ct_p7_application_zipcodes"));
    auto *lGrid = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lGrid, nullptr);
    EXPECT_GE(lGrid->RowCount(), 12);
    lMain.ActivateModule(2012);
    EXPECT_EQ(lModule->ConfigForm(), lForm);

    // Select a few rows and run; the window is taken while the bar moves.
    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    lMain.show();
    for (int r = 0; r < lGrid->RowCount() && r < 6; ++r)
        lGrid->SelectRow(r);
    for (int r = 0; r < lGrid->RowCount(); ++r) {
        const int lPfid = lGrid->Value(lGrid->RowIndex(r), "pfid").toInt();
        if (lPfid == 7002 || lPfid == 7010)
            lGrid->SelectRow(r);
    }
    auto *lBar = lForm->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(lBar, nullptr);
    bool lShot = false;
    QObject::connect(lBar, &QProgressBar::valueChanged, lForm, [&](int mValue) {
        if (mValue == 3 && !lShots.isEmpty() && !lShot) {
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            lShot = lMain.grab().save(QString::fromLocal8Bit(lShots) + "/regionroll-run.png");
        }
    });
    zentrive::TzentriveDialogs::SetAnswerer([](const zentrive::TzentriveDialogRequest &mRequest) {
        return zentrive::TzentriveDialogReply{mRequest.Caption != QStringLiteral("Daten aktualisieren"), {}, -1};
    });
    QMetaObject::invokeMethod(lForm, "CompleteAddress");
    zentrive::TzentriveDialogs::SetAnswerer({});
    EXPECT_GE(lForm->property("saved").toInt(), 1);
    EXPECT_EQ(lShot, !lShots.isEmpty());
    if (!lShots.isEmpty()) {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/regionroll-after.png"));
    }

    lForm = nullptr;
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 2012);
    EXPECT_FALSE(lMain.ModuleList().contains(2012));
    kz::TkzPath::SetProgramDirForTests(QString());
}
