// regionroll loaded by the real host from moduledir and activated in its main window, on the
// campus test database; a completion run with its progress bar. With ZT_SHOT_DIR set the window
// is saved during the run as <ZT_SHOT_DIR>/regionroll-run.png.
#include "tests/support/hostedmodule.h"
#include "tests/support/campustestbed.h"


#include "framework/forms/zentrivedialogs.h"

#include "Common/grid/kzgridview.h"
#include "Common/ini/kzinifile.h"

#include <QAction>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(RegionrollHost, RunsInTheHostWithProgress)
{
    // Both peers and the campus fixture are read through peerEnv; an empty map for any of them
    // fails the test at once.
    const auto lSoap = peerEnv(QStringLiteral("regionrollsoap"));
    const auto lHttp = peerEnv(QStringLiteral("httpstandin"));
    ASSERT_FALSE(campusEnv().isEmpty() || lSoap.isEmpty() || lHttp.isEmpty()) << "peers missing";
    QTemporaryDir lData;
    // The XDG data home points into a temporary folder, so whatever the run writes there is
    // removed with lData.
    qputenv("XDG_DATA_HOME", lData.path().toUtf8());
    THostedModule lHost({2012, QStringLiteral("p7_places_regionroll"), 123, QStringLiteral("Adressen"),
                         QStringLiteral("P7: Unvollständige Adressen")});
    kz::IkzIniFilePtr lIni = kz::kzIniFile();
    // These ini values point the module's postal code, statistics office and SOAP calls at the
    // peer processes.
    lIni->WriteString("Campus", "PostalCodeServiceRoot", lHttp.value("POSTAL_ROOT"));
    lIni->WriteString("Campus", "StatisticsOfficeRoot", lHttp.value("STAT_ROOT"));
    lIni->WriteString("Pq7SoapSettings", "url", lSoap.value("URL"));
    lIni->WriteString("Pq7SoapSettings", "Username", lSoap.value("USER"));
    lIni->WriteString("Pq7SoapSettings", "Password", lSoap.value("PASSWORD"));
    const kz::TkzConnectionPtr lCampus = campusConnection();
    // Rows 7002 and 7010 lose kreis and bundesland, so the run has these two rows to fill in
    // whatever an earlier run left.
    campusExec(lCampus, "UPDATE profil_adresse SET kreis = NULL, bundesland = NULL WHERE id IN (7002, 7010)");

    ASSERT_NO_FATAL_FAILURE(lHost.Install(QStringLiteral("p7_application_missingaddresses_1.sql")));
    lHost.AddCampusDatabase();

    zentrive::host::TformMain &lMain = lHost.Main();
    lMain.resize(1400, 800);
    ASSERT_NO_FATAL_FAILURE(lHost.Activate());
    const zentrive::IzentriveModulePtr &lModule = lHost.Module;
    QWidget *lForm = lHost.Form;
    ASSERT_TRUE(lModule->Tables()->contains("ct_p7_application_zipcodes"));
    auto *lGrid = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lGrid, nullptr);
    EXPECT_GE(lGrid->RowCount(), 12);
    // Activating the module that is already active must keep the same config form instead of
    // creating a new one.
    lMain.ActivateModule(2012);
    EXPECT_EQ(lModule->ConfigForm(), lForm);

    // Select a few rows and run; the window is taken while the bar moves.
    const QString lShots = THostedModule::ShotDir();
    lMain.show();
    // Up to six leading rows are selected (fewer on a shorter grid).
    for (int r = 0; r < lGrid->RowCount() && r < 6; ++r)
        lGrid->SelectRow(r);
    for (int r = 0; r < lGrid->RowCount(); ++r) {
        const int lPfid = lGrid->Value(lGrid->RowIndex(r), "pfid").toInt();
        // The two rows cleared above are selected by pfid wherever the grid sorted them.
        if (lPfid == 7002 || lPfid == 7010)
            lGrid->SelectRow(r);
    }
    auto *lBar = lForm->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(lBar, nullptr);
    bool lShot = false;
    QObject::connect(lBar, &QProgressBar::valueChanged, lForm, [&](int mValue) {
        // Fires once, at progress value 3 and only with a shot folder set. lShot records whether
        // the picture was saved, and the check below then fails a run that never reaches 3 while
        // pictures are wanted.
        if (mValue == 3 && !lShots.isEmpty() && !lShot) {
            pumpEvents(10);
            lShot = lMain.grab().save(lShots + "/regionroll-run.png");
        }
    });
    zentrive::TzentriveDialogs::SetAnswerer([](const zentrive::TzentriveDialogRequest &mRequest) {
        // Every dialog gets true as its first reply field, except the one captioned "Daten
        // aktualisieren", which gets false.
        return zentrive::TzentriveDialogReply{mRequest.Caption != QStringLiteral("Daten aktualisieren"), {}, -1};
    });
    // The form lives on this thread, so the named slot runs directly and the run has finished when
    // this returns.
    QMetaObject::invokeMethod(lForm, "CompleteAddress");
    // Removing the answerer keeps the canned replies from reaching later dialogs.
    zentrive::TzentriveDialogs::SetAnswerer({});
    // The form's "saved" property must report at least one saved row.
    EXPECT_GE(lForm->property("saved").toInt(), 1);
    EXPECT_EQ(lShot, !lShots.isEmpty());
    lHost.SaveShot(QStringLiteral("regionroll-after.png"));
    lHost.Free();
}
