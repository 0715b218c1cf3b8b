// gridshipper loaded by the real host from moduledir and activated in its main window, on the
// campus test database, with an export run from its form. With ZT_SHOT_DIR set the window is
// saved during the export (<ZT_SHOT_DIR>/gridshipper-running.png, over a larger table) and
// after it (gridshipper-done.png).
#include "tests/support/hostedmodule.h"
#include "tests/support/campustestbed.h"
#include "tests/modules/campus/gridshipper/dumptestkit.h"
#include "tests/support/tcprelay.h"


#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace zt::test;

namespace {
// gridshipper in the host, activated, its campus database row connected by mCampus.
void hostGridshipper(std::optional<THostedModule> &mHost, const kz::TkzConnectionPtr &mCampus)
{
    mHost.emplace(THostedModule::TEntry{2002, QStringLiteral("p7_dumps_gridshipper"), 118, QStringLiteral("Backup"),
                                        QStringLiteral("P7: Tabellen exportieren / Backup")});
    ASSERT_NO_FATAL_FAILURE(mHost->Install());
    mHost->Fixture.Exec(QStringLiteral("INSERT INTO settings (short, caption, settingstype, data, active) "
                                       "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)"));
    mHost->Fixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"), campusHolder(QStringLiteral("db:mysql:p7:test"), mCampus));
    ASSERT_NO_FATAL_FAILURE(mHost->Activate());
}
} // namespace

// With a shot directory set, a 1,500,000-row table is built first, so the export is still running
// when the first picture is taken. Without one, gs_pruefungen is never created, so the selection
// loop below just finds no row by that name.
TEST(GridshipperHost, ExportsInTheHost)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    // An empty result means ZT_SHOT_DIR is unset, and every screenshot branch below is skipped.
    const QString lShots = THostedModule::ShotDir();
    const QString lDB = campusEnv().value(QStringLiteral("DATABASE"));
    // The rows come from the sequence table seq_1_to_1500000, and ANALYZE TABLE refreshes the
    // table's statistics once it is filled.
    if (!lShots.isEmpty())
        mariadbExec(lDB, "DROP TABLE IF EXISTS gs_pruefungen; CREATE TABLE gs_pruefungen (id INT PRIMARY KEY, "
                         "note VARCHAR(80)); INSERT INTO gs_pruefungen SELECT seq, CONCAT('Prüfung Nr. ', seq, "
                         "' – O''Brien') FROM seq_1_to_1500000; ANALYZE TABLE gs_pruefungen;");
    // Uses the same entry as hostGridshipper, but on the plain campus database added by
    // AddCampusDatabase, with no relay in between.
    THostedModule lHost({2002, QStringLiteral("p7_dumps_gridshipper"), 118, QStringLiteral("Backup"),
                         QStringLiteral("P7: Tabellen exportieren / Backup")});
    ASSERT_NO_FATAL_FAILURE(lHost.Install());
    lHost.AddCampusDatabase();

    zentrive::host::TformMain &lMain = lHost.Main();
    // The window gets a fixed size before activation, so both pictures show the form at 1500×850.
    lMain.resize(1500, 850);
    ASSERT_NO_FATAL_FAILURE(lHost.Activate());
    QWidget *lForm = lHost.Form;
    auto *lGrid = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lGrid, nullptr);
    // The grid has to list more than five tables before any selection is made.
    ASSERT_GT(lGrid->RowCount(), 5);

    QTemporaryDir lOut;
    lForm->findChild<QLineEdit *>(QStringLiteral("edOutputFolder"))->setText(lOut.path());
    // click() toggles the box, so the test relies on it starting unchecked. Afterwards only
    // order.zip and export_typezoo.tab are checked.
    lForm->findChild<QCheckBox *>(QStringLiteral("cbZipFiles"))->click();
    const QStringList lWanted{QStringLiteral("export_typezoo"), QStringLiteral("gs_pruefungen"), QStringLiteral("order"),
                              QStringLiteral("profil")};
    // RowIndex(r) maps the visible row r to the record whose table_name is read. Every row whose
    // name is in lWanted gets selected.
    for (int r = 0; r < lGrid->RowCount(); ++r)
        if (lWanted.contains(lGrid->Value(lGrid->RowIndex(r), QStringLiteral("table_name")).toString()))
            lGrid->SelectRow(r);
    if (!lShots.isEmpty())
        lMain.show();
    pumpEvents();
    // The spy is attached before the click, so even an export that finishes at once is recorded.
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
    // If the signal already came, the short-circuit skips wait(), which would otherwise block for
    // the full 300000 ms (five minutes) waiting for a second signal.
    ASSERT_TRUE(!lDone.isEmpty() || lDone.wait(300000));
    // Processes the last queued UI updates before files are checked and the window is grabbed.
    pumpEvents();
    EXPECT_TRUE(QFileInfo::exists(lOut.filePath(QStringLiteral("order.zip"))));
    EXPECT_TRUE(QFileInfo::exists(lOut.filePath(QStringLiteral("export_typezoo.tab"))));
    if (!lShots.isEmpty()) {
        EXPECT_TRUE(lMain.grab().save(lShots + "/gridshipper-done.png"));
        mariadbExec(lDB, "DROP TABLE gs_pruefungen;");
    }
    lHost.Free();
}

// The table holds 30000 rows of 2000 latin1 bytes each, about 60 MB. That is enough for the export
// to still be streaming when the relay stops forwarding.
TEST(GridshipperHost, ClosingTheHostEndsAnExportBlockedOnASilentServer)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    const QString lDB = campusEnv().value(QStringLiteral("DATABASE"));
    mariadbExec(lDB, "DROP TABLE IF EXISTS gs_hostsilent; CREATE TABLE gs_hostsilent (id INT PRIMARY KEY, pad VARCHAR(2000)) "
                     "CHARSET latin1; INSERT INTO gs_hostsilent SELECT seq, REPEAT('x', 2000) FROM seq_1_to_30000; "
                     "ANALYZE TABLE gs_hostsilent;");
    const kz::TkzConnectionPtr lCampus = campusConnection();
    TTcpRelay lRelay(lCampus->Server, lCampus->Port);
    ASSERT_GT(lRelay.Port(), 0);
    // The connection's port is switched to the relay's before the host is built, so every byte of
    // the module's export passes through lRelay.
    lCampus->Port = lRelay.Port();
    std::optional<THostedModule> lHost;
    ASSERT_NO_FATAL_FAILURE(hostGridshipper(lHost, lCampus));
    QWidget *lForm = lHost->Form;
    auto *lGrid = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lGrid, nullptr);
    bool lFound = false;
    for (int r = 0; r < lGrid->RowCount(); ++r)
        if (lGrid->Value(lGrid->RowIndex(r), QStringLiteral("table_name")).toString() == QLatin1String("gs_hostsilent")) {
            lGrid->SelectRow(r);
            lFound = true;
        }
    ASSERT_TRUE(lFound);
    QTemporaryDir lOut;
    lForm->findChild<QLineEdit *>(QStringLiteral("edOutputFolder"))->setText(lOut.path());
    QSignalSpy lDone(lForm, SIGNAL(ExportFinished()));
    lForm->findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    auto lFormat = [&] { return lForm->findChild<QWidget *>(QStringLiteral("pbStatus"))->property("format").toString(); };
    QElapsedTimer lTimer;
    lTimer.start();
    // Waits until row progress shows, the export ends, or 60 s pass. Then the relay goes silent
    // mid-stream.
    while (lDone.isEmpty() && !lFormat().contains("Zeilen") && lTimer.elapsed() < 60000)
        lDone.wait(10);
    ASSERT_TRUE(lDone.isEmpty()) << "the export ended before the server went silent";
    ASSERT_TRUE(lRelay.Silent());
    // After 1.5 s without ExportFinished, the export is taken to be blocked on the silent server.
    lDone.wait(1500);
    ASSERT_TRUE(lDone.isEmpty());
    // The export runs in the form's own pool: a task in the shared pool could outlive the library.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    // "Datei > Beenden", then the host goes as main() lets it go.
    lTimer.restart();
    // Triggers the quit action, then resets the optional so the host is destroyed here. lTimer
    // measures how long that takes.
    lHost->Main().findChild<QAction *>(QStringLiteral("actBeenden"))->trigger();
    pumpEvents();
    lHost.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    EXPECT_LT(lTimer.elapsed(), 10000);
    // A blocked export that was ended by closing leaves no partial file behind.
    EXPECT_FALSE(QFileInfo::exists(lOut.filePath(QStringLiteral("gs_hostsilent.tab"))));
    // Forwarding is restored before the table is dropped.
    ASSERT_TRUE(lRelay.Forward());
    mariadbExec(lDB, "DROP TABLE gs_hostsilent;");
}

// The same with the relay silent before the export starts: the export waits in its connect.
TEST(GridshipperHost, ClosingTheHostEndsAnExportThatConnectsToASilentServer)
{
    ASSERT_FALSE(campusEnv().isEmpty()) << "campus database fixture missing";
    const kz::TkzConnectionPtr lCampus = campusConnection();
    TTcpRelay lRelay(lCampus->Server, lCampus->Port);
    ASSERT_GT(lRelay.Port(), 0);
    lCampus->Port = lRelay.Port();
    std::optional<THostedModule> lHost;
    ASSERT_NO_FATAL_FAILURE(hostGridshipper(lHost, lCampus));
    QWidget *lForm = lHost->Form;
    auto *lGrid = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    ASSERT_NE(lGrid, nullptr);
    for (int r = 0; r < lGrid->RowCount(); ++r)
        if (lGrid->Value(lGrid->RowIndex(r), QStringLiteral("table_name")).toString() == QLatin1String("order"))
            lGrid->SelectRow(r);
    QTemporaryDir lOut;
    lForm->findChild<QLineEdit *>(QStringLiteral("edOutputFolder"))->setText(lOut.path());
    // The relay goes silent before the click, so the export never gets past its connect.
    ASSERT_TRUE(lRelay.Silent());
    QSignalSpy lDone(lForm, SIGNAL(ExportFinished()));
    lForm->findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    // wait() returning false means 1.5 s passed with no ExportFinished.
    ASSERT_FALSE(lDone.wait(1500)) << "the export ended before the host was closed";
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    // The capture starts before closing, so it records the abort message logged during shutdown.
    kz::TkzLogCapture lLog;
    QElapsedTimer lTimer;
    lTimer.start();
    lHost->Main().findChild<QAction *>(QStringLiteral("actBeenden"))->trigger();
    pumpEvents();
    lHost.reset();
    // A stalled connect has to end within 4 s, a tighter bound than the 10 s of the streaming
    // case.
    EXPECT_LT(lTimer.elapsed(), 4000);
    EXPECT_TRUE(lLog.Contains(QStringLiteral("Der Export wurde beim Schließen abgebrochen; 0 Dateien wurden vorher geschrieben.")))
        << lLog.Lines().join('\n').toStdString();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    // Nothing was written, matching the "0 Dateien" message.
    EXPECT_EQ(filesIn(lOut.path()), QStringList());
    ASSERT_TRUE(lRelay.Forward());
}
