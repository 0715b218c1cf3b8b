// gridshipper loaded by the real host from moduledir and activated in its main window, on the
// campus test database, with an export run from its form. With ZT_SHOT_DIR set the window is
// saved during the export (<ZT_SHOT_DIR>/gridshipper-running.png, over a larger table) and
// after it (gridshipper-done.png).
#include "tests/support/hostedmodule.h"
#include "tests/support/campustestbed.h"
#include "tests/modules/campus/gridshipper/dumptestkit.h"


#include "Common/grid/kzgridview.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(GridshipperHost, ExportsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    const QString lShots = THostedModule::ShotDir();
    const QString lDB = campusEnv().value(QStringLiteral("DATABASE"));
    if (!lShots.isEmpty())
        mariadbExec(lDB, "DROP TABLE IF EXISTS gs_pruefungen; CREATE TABLE gs_pruefungen (id INT PRIMARY KEY, "
                         "note VARCHAR(80)); INSERT INTO gs_pruefungen SELECT seq, CONCAT('Prüfung Nr. ', seq, "
                         "' – O''Brien') FROM seq_1_to_1500000; ANALYZE TABLE gs_pruefungen;");
    THostedModule lHost({2002, QStringLiteral("p7_dumps_gridshipper"), 118, QStringLiteral("Backup"),
                         QStringLiteral("P7: Tabellen exportieren / Backup")});
    ASSERT_NO_FATAL_FAILURE(lHost.Install());
    lHost.AddCampusDatabase();

    zentrive::host::TformMain &lMain = lHost.Main();
    lMain.resize(1500, 850);
    ASSERT_NO_FATAL_FAILURE(lHost.Activate());
    QWidget *lForm = lHost.Form;
    auto *lGrid = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lGrid, nullptr);
    ASSERT_GT(lGrid->RowCount(), 5);

    QTemporaryDir lOut;
    lForm->findChild<QLineEdit *>(QStringLiteral("edOutputFolder"))->setText(lOut.path());
    lForm->findChild<QCheckBox *>(QStringLiteral("cbZipFiles"))->click();
    const QStringList lWanted{QStringLiteral("export_typezoo"), QStringLiteral("gs_pruefungen"), QStringLiteral("order"),
                              QStringLiteral("profil")};
    for (int r = 0; r < lGrid->RowCount(); ++r)
        if (lWanted.contains(lGrid->Value(lGrid->RowIndex(r), QStringLiteral("table_name")).toString()))
            lGrid->SelectRow(r);
    if (!lShots.isEmpty())
        lMain.show();
    pumpEvents();
    QSignalSpy lDone(lForm, SIGNAL(ExportFinished()));
    lForm->findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    if (!lShots.isEmpty()) {
        // Into the large table before the picture.
        for (int i = 0; i < 200 && lDone.isEmpty(); ++i) {
            lDone.wait(10);
            if (lForm->findChild<QWidget *>(QStringLiteral("pbStatus"))->property("format").toString().contains("Zeilen"))
                break;
        }
        lHost.SaveShot(QStringLiteral("gridshipper-running.png"));
    }
    ASSERT_TRUE(!lDone.isEmpty() || lDone.wait(300000));
    pumpEvents();
    EXPECT_TRUE(QFileInfo::exists(lOut.filePath(QStringLiteral("order.zip"))));
    EXPECT_TRUE(QFileInfo::exists(lOut.filePath(QStringLiteral("export_typezoo.tab"))));
    if (!lShots.isEmpty()) {
        EXPECT_TRUE(lMain.grab().save(lShots + "/gridshipper-done.png"));
        mariadbExec(lDB, "DROP TABLE gs_pruefungen;");
    }
    lHost.Free();
}
