// gridshipper loaded by the real host from moduledir and activated in its main window, on the
// campus test database, with an export run from its form. With ZT_SHOT_DIR set the window is
// saved during the export (<ZT_SHOT_DIR>/gridshipper-running.png, over a larger table) and
// after it (gridshipper-done.png).
#include "tests/host/modulemanager/hostfixture.h"
#include "tests/modules/campus/consentmail/campustestbed.h"
#include "tests/modules/campus/gridshipper/dumptestkit.h"

#include "host/tmain.h"

#include "Common/grid/kzgridview.h"
#include "Common/path/kzpath.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zt::test;

namespace {
void pump()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}
} // namespace

TEST(GridshipperHost, ExportsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    const QString lDB = campusEnv().value(QStringLiteral("DATABASE"));
    if (!lShots.isEmpty())
        mariadbExec(lDB, "DROP TABLE IF EXISTS gs_pruefungen; CREATE TABLE gs_pruefungen (id INT PRIMARY KEY, "
                         "note VARCHAR(80)); INSERT INTO gs_pruefungen SELECT seq, CONCAT('Prüfung Nr. ', seq, "
                         "' – O''Brien') FROM seq_1_to_1500000; ANALYZE TABLE gs_pruefungen;");
    THostFixture lFixture;
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    QFile::remove(lFixture.File("moduledir/p7_dumps_gridshipper.so"));
    ASSERT_TRUE(QFile::copy(binDir() + "/moduledir/p7_dumps_gridshipper.so", lFixture.File("moduledir/p7_dumps_gridshipper.so")));
    lFixture.Exec("INSERT INTO categories (id, caption, active) VALUES (118, 'Backup', 1)");
    lFixture.AddModule(2002, QStringLiteral("p7_dumps_gridshipper"), 118, 1, QStringLiteral("P7: Tabellen exportieren / Backup"));
    lFixture.Exec("INSERT INTO settings (short, caption, settingstype, data, active) "
                  "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)");
    lFixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                             campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));

    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1500, 850);
    lMain.ActivateModule(2002);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(2002);
    ASSERT_NE(lModule, nullptr);
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    EXPECT_EQ(lForm->window(), &lMain);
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
    pump();
    QSignalSpy lDone(lForm, SIGNAL(ExportFinished()));
    lForm->findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    if (!lShots.isEmpty()) {
        // Into the large table before the picture.
        for (int i = 0; i < 200 && lDone.isEmpty(); ++i) {
            lDone.wait(10);
            if (lForm->findChild<QWidget *>(QStringLiteral("pbStatus"))->property("format").toString().contains("Zeilen"))
                break;
        }
        pump();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/gridshipper-running.png"));
    }
    ASSERT_TRUE(!lDone.isEmpty() || lDone.wait(300000));
    pump();
    EXPECT_TRUE(QFileInfo::exists(lOut.filePath(QStringLiteral("order.zip"))));
    EXPECT_TRUE(QFileInfo::exists(lOut.filePath(QStringLiteral("export_typezoo.tab"))));
    if (!lShots.isEmpty()) {
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/gridshipper-done.png"));
        mariadbExec(lDB, "DROP TABLE gs_pruefungen;");
    }
    lForm = nullptr;
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 2002);
    EXPECT_FALSE(lMain.ModuleList().contains(2002));
    kz::TkzPath::SetProgramDirForTests(QString());
}
