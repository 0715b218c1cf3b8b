// gridshipper loaded from moduledir on the campus test database: descriptor, the table list
// from the server and from its cache (also with the server gone), the footer, the
// configuration JSON, the export through the form, and the messages without Pq7.
#include "tests/support/campustestbed.h"
#include "tests/modules/campus/gridshipper/dumptestkit.h"
#include "tests/support/tcprelay.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zt::test;
using zentrive::IzentriveModulePtr;

namespace {
// This is the module's file name, which the bed loads and which the Descriptor test expects back
// from Info().Filename().
const QString cModule = QStringLiteral("p7_dumps_gridshipper");
// The same name serves as the key of the table-list cache in the host's tables map and as the
// table name in the bed's Zentrive database.
const QString cCache = QStringLiteral("ct_p7_information_schema");

// Reaches the module's configuration form only through object names, so a renamed widget yields a
// null pointer from get().
struct TForm
{
    QWidget *form = nullptr;
    kz::TkzGridView *grid = nullptr;
    template <class T>
    T *get(const char *mName) const
    {
        // findChild searches the whole widget tree below the form and returns nullptr when no
        // object has that name.
        return form->findChild<T *>(QString::fromLatin1(mName));
    }
    QString message() const
    {
        auto *l = get<QLabel>("MessageLabel");
        // A hidden label counts as no message, which lets tests compare against an empty QString.
        return l && !l->isHidden() ? l->text() : QString();
    }
    QStringList tables() const
    {
        QStringList l;
        // Reads table_name for each displayed row through RowIndex(r), so the list follows the
        // order the grid shows.
        for (int r = 0; r < grid->RowCount(); ++r)
            l << grid->Value(grid->RowIndex(r), QStringLiteral("table_name")).toString();
        return l;
    }
    void tick(const QStringList &mTables) const
    {
        for (int r = 0; r < grid->RowCount(); ++r)
            if (mTables.contains(grid->Value(grid->RowIndex(r), QStringLiteral("table_name")).toString()))
                grid->SelectRow(r);
    }
    QString footer() const
    {
        QString s;
        // Calls the form's invokable FooterText by name. If the call fails, s stays empty.
        QMetaObject::invokeMethod(form, "FooterText", Q_RETURN_ARG(QString, s));
        return s;
    }
};

TForm formOf(const IzentriveModulePtr &mModule)
{
    TForm f;
    f.form = mModule->ConfigForm();
    // The grid is looked up as cxGrid1. A null form gives a null grid.
    f.grid = f.form ? f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1")) : nullptr;
    return f;
}

// A module on the bed, with the host's cached tables, activated as the host does.
IzentriveModulePtr activate(TCampusTestBed &mBed, const zentrive::TzentriveTables &mTables)
{
    // SetTables comes before ConfigForm and Init, so the module sees the host's cached tables as
    // it builds its list.
    IzentriveModulePtr m = mBed.Load(cModule);
    m->SetTables(mTables);
    m->ConfigForm();
    m->Init();
    return m;
}

int cacheRows(TCampusTestBed &mBed)
{
    // Counts the cache table's rows in the bed's Zentrive database, not in the host's map.
    return int(kz::kzDSFromSQL(mBed.Zentrive(), QStringLiteral("SELECT * FROM ct_p7_information_schema"))->RecordCount());
}

bool waitForExport(QWidget *mForm)
{
    // The spy records only signals emitted after it is created. wait() returns true on the next
    // ExportFinished within 60 s.
    QSignalSpy lSpy(mForm, SIGNAL(ExportFinished()));
    return lSpy.count() > 0 || lSpy.wait(60000);
}

class GridshipperTest : public TCampusDatabaseTest
{
protected:
    void SetUp() override
    {
        TCampusDatabaseTest::SetUp();
        // After a fatal failure in the base set-up, gtest skips the test body, so nothing more
        // needs preparing.
        if (HasFatalFailure())
            return;
        // A fresh map per test keeps cached tables from one test out of the next.
        FTables = std::make_shared<QMap<QString, zentrive::TzentriveTable>>();
        // XDG_DATA_HOME points into the test's own temporary folder, so the default export folder
        // (see MissingFolderFallsBackToThePrivateDefault) is created there.
        qputenv("XDG_DATA_HOME", FData.path().toUtf8());
    }
    void TearDown() override
    {
        FTables->clear();
        qunsetenv("XDG_DATA_HOME");
    }
    zentrive::TzentriveTables FTables;
    QTemporaryDir FData;
};

// A MySQL connection on which nothing listens.
kz::TkzConnectionPtr deadServer()
{
    kz::TkzConnectionPtr c = campusConnection();
    // The 2 s connect timeout keeps each failed attempt short.
    c->Port = 1;
    c->ConnectTimeoutSeconds = 2;
    return c;
}
} // namespace

TEST_F(GridshipperTest, Descriptor)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    EXPECT_EQ(m->Info().ID(), 2002);
    EXPECT_EQ(m->Info().CategoryID(), 118);
    EXPECT_EQ(m->Info().Caption(), QStringLiteral("P7: Tabellen exportieren / Backup"));
    EXPECT_EQ(m->Info().Filename(), cModule);
    EXPECT_EQ(m->Info().ActivePresets(), 0);
    EXPECT_FALSE(m->View().ShowDataPane());
    EXPECT_EQ(m->View().PresetPaneWidth(), 200);
}

TEST_F(GridshipperTest, FirstActivationFillsTheCacheFromTheServer)
{
    TCampusTestBed lBed;
    int lDataViewConfigs = 0;
    IzentriveModulePtr m = lBed.Load(cModule);
    m->SetTables(FTables);
    // The test expects exactly one data-view configuration across ConfigForm and Init.
    m->Events().FOnDataViewConfig = [&](zentrive::IzentriveModule *) { ++lDataViewConfigs; };
    QWidget *lForm = m->ConfigForm();
    m->Init();
    EXPECT_EQ(lDataViewConfigs, 1);
    // A second ConfigForm call must return the same widget, not build a new one.
    EXPECT_EQ(m->ConfigForm(), lForm);
    const TForm f = formOf(m);
    ASSERT_NE(f.grid, nullptr);
    const QStringList lTables = f.tables();
    // "order" is an SQL reserved word and export_back`tick contains a backtick, so both names only
    // work when the module quotes identifiers.
    for (const char *t : {"order", "export_typezoo", "export_back`tick", "export_empty", "export_orderview", "profil"})
        EXPECT_TRUE(lTables.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(f.grid->Column(0)->Caption(), QStringLiteral("Tabellenname"));
    EXPECT_EQ(f.grid->Column(1)->Caption(), QStringLiteral("Anzahl Datensätze"));
    EXPECT_TRUE(FTables->contains(cCache));
    // The module's result set must be the very cache entry it placed in the host's map.
    EXPECT_EQ(m->ResultSet(), FTables->value(cCache));
    EXPECT_EQ(cacheRows(lBed), lTables.size());
    EXPECT_EQ(f.message(), QString());

    // Footer "%d von %d": ticked rows of all rows.
    EXPECT_EQ(f.footer(), QStringLiteral("0 von %1").arg(lTables.size()));
    f.tick({QStringLiteral("order"), QStringLiteral("export_empty")});
    // Two rows ticked out of all of them gives, for example, "2 von 8" when the list holds 8
    // tables.
    EXPECT_EQ(f.footer(), QStringLiteral("2 von %1").arg(lTables.size()));
    m->RefreshData();
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, CacheIsUsedWithoutAskingTheServer)
{
    TCampusTestBed lBed;
    int lRows = 0;
    {
        // The first activation fills both FTables and the cache table in the bed's database.
        const IzentriveModulePtr m = activate(lBed, FTables);
        lRows = int(formOf(m).tables().size());
        ASSERT_GT(lRows, 5);
        m->FreeEveryThing();
    }
    // A second activation with the host's cached tables, and a fresh start of the host (only
    // the cache table in zentrive.db): both with a Pq7 connection whose server is gone.
    TCampusTestBed lGone(false);
    lGone.AddP7(QStringLiteral("db:mysql:p7:test"), deadServer());
    {
        const IzentriveModulePtr m = activate(lGone, FTables);
        // The second bed's server is unreachable, so the whole list has to come from FTables.
        EXPECT_EQ(formOf(m).tables().size(), lRows);
        EXPECT_EQ(formOf(m).message(), QString());
        m->FreeEveryThing();
    }
    FTables->clear();
    // Clearing FTables and writing the cache table by hand imitates a fresh host start where only
    // zentrive.db holds the list.
    kz::TkzSqlQuery::ExecSQL(lGone.Zentrive(), "CREATE TABLE ct_p7_information_schema (table_name varchar(64) NOT NULL "
                                               "DEFAULT '', table_rows integer UNSIGNED DEFAULT NULL)");
    // The doubled quote stores Zwischen'stand, and its NULL row count must not drop the row.
    kz::TkzSqlQuery::ExecSQL(lGone.Zentrive(), "INSERT INTO ct_p7_information_schema VALUES ('order', 3), ('Zwischen''stand', NULL)");
    const IzentriveModulePtr m = activate(lGone, FTables);
    const TForm f = formOf(m);
    // The rows appear in insertion order, and the quote is restored.
    EXPECT_EQ(f.tables(), (QStringList{"order", "Zwischen'stand"}));
    EXPECT_EQ(f.footer(), QStringLiteral("0 von 2"));
    EXPECT_TRUE(FTables->contains(cCache));
    EXPECT_EQ(f.message(), QString());

    // The refresh button with the server gone keeps the cache and says why.
    f.get<QPushButton>("btnRefreshFromP7")->click();
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Die Pq7-Datenbank ist nicht erreichbar: "))) << f.message().toStdString();
    // The failed refresh must keep both rows of the cache table.
    EXPECT_EQ(cacheRows(lGone), 2);
    EXPECT_EQ(f.tables().size(), 2);
    m->FreeEveryThing();

    // Neither cache nor server: a message, and no empty cache table is left behind.
    FTables->clear();
    TCampusTestBed lNothing(false);
    lNothing.AddP7(QStringLiteral("db:mysql:p7:test"), deadServer());
    const IzentriveModulePtr m2 = activate(lNothing, FTables);
    EXPECT_TRUE(formOf(m2).message().startsWith(QStringLiteral("Die Tabellenliste kann nicht aus Pq7 gelesen werden: ")))
        << formOf(m2).message().toStdString();
    EXPECT_EQ(formOf(m2).grid->RowCount(), 0);
    // zentrive.db is SQLite, so sqlite_master tells whether the cache table was created.
    EXPECT_FALSE(kz::kzDSFromSQL(lNothing.Zentrive(), "SELECT name FROM sqlite_master WHERE name = 'ct_p7_information_schema'")->RecordCount());
    m2->FreeEveryThing();
}

TEST_F(GridshipperTest, RefreshReplacesTheCacheWithTheServerList)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    EXPECT_FALSE(f.tables().contains(QStringLiteral("gs_neu")));
    f.tick({QStringLiteral("order")});
    // gs_neu exists only while the refresh runs, so the list now holds a table the server has
    // already dropped.
    mariadbExec(campusEnv().value("DATABASE"), "CREATE TABLE gs_neu (id INT PRIMARY KEY);");
    f.get<QPushButton>("btnRefreshFromP7")->click();
    mariadbExec(campusEnv().value("DATABASE"), "DROP TABLE gs_neu;");
    EXPECT_EQ(f.message(), QString());
    // Other tests share the campus database and add or drop tables meanwhile: compare with what
    // the list shows, not with a count taken before.
    const int lAfter = int(f.tables().size());
    EXPECT_TRUE(f.tables().contains(QStringLiteral("gs_neu")));
    EXPECT_EQ(cacheRows(lBed), lAfter);
    // The tick on "order" set before the refresh must survive it.
    EXPECT_EQ(f.footer(), QStringLiteral("1 von %1").arg(lAfter)); // the ticks stay
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, WithoutCampusConnectionTheListIsEmptyAndExportSays)
{
    TCampusTestBed lBed(false);
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    EXPECT_EQ(f.grid->RowCount(), 0);
    EXPECT_EQ(f.message(), QString()); // no error at activation
    EXPECT_EQ(m->ResultSet(), nullptr);
    f.get<QPushButton>("btnExport")->click();
    // With nothing ticked, the export stops at the selection check, before any connection is
    // tried.
    EXPECT_EQ(f.message(), QStringLiteral("Bitte haken Sie mindestens eine Tabelle an."));
    m->FreeEveryThing();

    // The list from the cache, then the connection switched off: the export says so.
    TCampusTestBed lWith;
    const IzentriveModulePtr m2 = activate(lWith, FTables);
    const TForm f2 = formOf(m2);
    f2.tick({QStringLiteral("order")});
    // The Pq7 setting is switched off after the list was loaded, so the export has to check the
    // connection when it starts.
    kz::TkzSqlQuery::ExecSQL(lWith.Zentrive(), "UPDATE settings SET active = 0");
    QTemporaryDir lOut;
    f2.get<QLineEdit>("edOutputFolder")->setText(lOut.path());
    f2.get<QPushButton>("btnExport")->click();
    EXPECT_TRUE(f2.message().startsWith(QStringLiteral("Keine Verbindung zur Pq7-Datenbank"))) << f2.message().toStdString();
    EXPECT_FALSE(f2.form->property("Running").toBool());
    // No file may be created when the connection check fails.
    EXPECT_EQ(filesIn(lOut.path()), QStringList());
    m2->FreeEveryThing();
}

TEST_F(GridshipperTest, ConfigJsonRoundTrip)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    f.get<QCheckBox>("cbZipFiles")->click();
    f.get<QCheckBox>("cbAddTimestamp")->click();
    // Ticking one zip box enables the checkbox that removes unzipped files.
    EXPECT_TRUE(f.get<QCheckBox>("cbRemoveUnzippedFiles")->isEnabled());
    // The backtick name must survive the JSON round trip unchanged.
    f.tick({QStringLiteral("order"), QStringLiteral("export_back`tick")});
    const QString lJson = m->CurrentConfigToJson();
    const QJsonObject o = QJsonDocument::fromJson(lJson.toUtf8()).object();
    EXPECT_EQ(o.value("config").toObject().value("zipfiles"), QJsonValue(true));
    EXPECT_EQ(o.value("config").toObject().value("zipinonefile"), QJsonValue(false));
    EXPECT_EQ(o.value("config").toObject().value("removeunzippedfiles"), QJsonValue(false));
    EXPECT_EQ(o.value("config").toObject().value("addtimestamp"), QJsonValue(true));
    QStringList lSelected;
    for (const QJsonValue &v : o.value("selectedtables").toArray())
        lSelected << v.toString();
    lSelected.sort();
    EXPECT_EQ(lSelected, (QStringList{"export_back`tick", "order"}));
    EXPECT_TRUE(o.contains("preset"));

    // Restoring ticks exactly the listed tables the list still holds.
    m->CurrentConfigFromJson(R"({"config": {"zipfiles": false, "zipinonefile": true, "removeunzippedfiles": true,
        "addtimestamp": false}, "selectedtables": ["export_empty", "gibt_es_nicht", "profil"]})");
    EXPECT_FALSE(f.get<QCheckBox>("cbZipFiles")->isChecked());
    EXPECT_TRUE(f.get<QCheckBox>("cbZipInOneFile")->isChecked());
    EXPECT_TRUE(f.get<QCheckBox>("cbRemoveUnzippedFiles")->isChecked());
    EXPECT_TRUE(f.get<QCheckBox>("cbRemoveUnzippedFiles")->isEnabled());
    EXPECT_FALSE(f.get<QCheckBox>("cbAddTimestamp")->isChecked());
    // Only two of the three names exist in the list, so the footer counts 2.
    EXPECT_EQ(f.footer(), QStringLiteral("2 von %1").arg(f.tables().size()));
    const QJsonObject o2 = QJsonDocument::fromJson(m->CurrentConfigToJson().toUtf8()).object();
    QStringList lAgain;
    for (const QJsonValue &v : o2.value("selectedtables").toArray())
        lAgain << v.toString();
    lAgain.sort();
    EXPECT_EQ(lAgain, (QStringList{"export_empty", "profil"}));
    // Unticking both zip boxes disables "Unkomprimierte Dateien löschen".
    f.get<QCheckBox>("cbZipInOneFile")->click();
    EXPECT_FALSE(f.get<QCheckBox>("cbRemoveUnzippedFiles")->isEnabled());
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, ExportThroughTheForm)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    QTemporaryDir lOut;
    f.get<QLineEdit>("edOutputFolder")->setText(lOut.path());
    // FixedStart pins the timestamp: 31 January 2025, 23:05 gives the suffix S =
    // "2025-01-31_23-05" below.
    f.form->setProperty("FixedStart", QDateTime(QDate(2025, 1, 31), QTime(23, 5)));
    f.get<QCheckBox>("cbZipFiles")->click();
    f.get<QCheckBox>("cbAddTimestamp")->click();
    f.tick({QStringLiteral("order"), QStringLiteral("export_typezoo")});
    QSignalSpy lDone(f.form, SIGNAL(ExportFinished()));
    f.get<QPushButton>("btnExport")->click();
    // Controls are off while the export runs.
    if (lDone.isEmpty()) {
        EXPECT_TRUE(f.form->property("Running").toBool());
        EXPECT_FALSE(f.get<QPushButton>("btnExport")->isEnabled());
        EXPECT_FALSE(f.grid->isEnabled());
        EXPECT_TRUE(f.get<QPushButton>("btnCancel")->isEnabled());
        ASSERT_TRUE(lDone.wait(60000));
    }
    EXPECT_EQ(f.message(), QString());
    EXPECT_TRUE(f.get<QPushButton>("btnExport")->isEnabled());
    const QString S = QStringLiteral("2025-01-31_23-05");
    // Each table leaves a .tab and a .zip file, since the unzipped files are not removed. filesIn
    // sorts the names.
    EXPECT_EQ(filesIn(lOut.path()), (QStringList{"export_typezoo_" + S + ".tab", "export_typezoo_" + S + ".zip",
                                                 "order_" + S + ".tab", "order_" + S + ".zip"}));
    auto *lBar = f.get<QProgressBar>("pbStatus");
    EXPECT_EQ(lBar->value(), 4);
    EXPECT_EQ(lBar->maximum(), 4);
    // "order" has 3 rows (see ANewRunClearsThePreviousResult), so export_typezoo contributes the
    // other 4 of the 7.
    EXPECT_EQ(lBar->format(), QStringLiteral("2 von 2 Tabellen exportiert, 7 Zeilen"));
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, MissingFolderFallsBackToThePrivateDefault)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    const QString lDefault = FData.path() + QStringLiteral("/zentrive/export");
    EXPECT_EQ(f.get<QLineEdit>("edOutputFolder")->text(), lDefault);
    EXPECT_FALSE(QFileInfo::exists(lDefault)); // nothing created before an export
    // A folder that does not exist must make the export fall back to the default, not create the
    // path.
    f.get<QLineEdit>("edOutputFolder")->setText(FData.path() + QStringLiteral("/gibt/es/nicht"));
    f.tick({QStringLiteral("export_empty")});
    f.get<QPushButton>("btnExport")->click();
    ASSERT_TRUE(waitForExport(f.form));
    EXPECT_EQ(f.get<QLineEdit>("edOutputFolder")->text(), lDefault);
    EXPECT_EQ(filesIn(lDefault), QStringList{QStringLiteral("export_empty.tab")});
    for (const QString &lFolder : {FData.path() + QStringLiteral("/zentrive"), lDefault}) {
        const QFileDevice::Permissions p = QFileInfo(lFolder).permissions();
        // Both the zentrive folder and its export subfolder must deny read and exec to group and
        // others.
        EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther))
            << lFolder.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(FData.path() + QStringLiteral("/gibt")));
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, ExportErrorIsShownAndEarlierFilesStay)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    QTemporaryDir lOut;
    f.get<QLineEdit>("edOutputFolder")->setText(lOut.path());
    // A table that the cache lists but the server no longer has.
    mariadbExec(campusEnv().value("DATABASE"), "CREATE TABLE zz_gs_gone (id INT PRIMARY KEY);");
    f.get<QPushButton>("btnRefreshFromP7")->click();
    mariadbExec(campusEnv().value("DATABASE"), "DROP TABLE zz_gs_gone;");
    f.tick({QStringLiteral("export_empty"), QStringLiteral("zz_gs_gone")});
    // Captures log lines for the rest of the test. Each line is parsed as JSON with title and
    // value fields.
    kz::TkzLogCapture lLog;
    f.get<QPushButton>("btnExport")->click();
    ASSERT_TRUE(waitForExport(f.form));
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Der Export wurde mit einem Fehler beendet: "))) << f.message().toStdString();
    EXPECT_TRUE(f.message().contains(QStringLiteral("zz_gs_gone")));
    // What was written before the error.
    EXPECT_TRUE(f.message().endsWith(QStringLiteral(" – 1 Datei wurde vorher geschrieben."))) << f.message().toStdString();
    // Logged as the start line is: title "Tabellenexport", the text as the value.
    const auto lLines = [&lLog](const QString &mValue) {
        int n = 0;
        for (const QString &l : lLog.Lines()) {
            const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
            // The bool adds 0 or 1 per matching line.
            n += o.value("title").toString() == QStringLiteral("Tabellenexport") && o.value("value").toString() == mValue;
        }
        return n;
    };
    EXPECT_EQ(lLines(QStringLiteral("2 Tabellen nach ") + lOut.path()), 1) << lLog.Lines().join('\n').toStdString();
    EXPECT_EQ(lLines(f.message()), 1) << lLog.Lines().join('\n').toStdString();
    // export_empty.tab exists, so export_empty was written before the failing table stopped the
    // run.
    EXPECT_EQ(filesIn(lOut.path()), QStringList{QStringLiteral("export_empty.tab")});
    EXPECT_TRUE(f.get<QPushButton>("btnExport")->isEnabled());
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, CancelLeavesNoPartialFile)
{
    const QString lDB = campusEnv().value("DATABASE");
    // MariaDB's sequence engine supplies 600000 rows of 180 characters each, enough to keep the
    // export busy while it is cancelled.
    mariadbExec(lDB, "DROP TABLE IF EXISTS gs_gross; CREATE TABLE gs_gross (id INT PRIMARY KEY, t VARCHAR(200)); "
                     "INSERT INTO gs_gross SELECT seq, REPEAT('Zeile ', 30) FROM seq_1_to_600000;");
    TCampusTestBed lBed;
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    // The refresh brings gs_gross into the list, since the table was created after activation.
    f.get<QPushButton>("btnRefreshFromP7")->click();
    QTemporaryDir lOut;
    f.get<QLineEdit>("edOutputFolder")->setText(lOut.path());
    f.tick({QStringLiteral("export_empty"), QStringLiteral("gs_gross"), QStringLiteral("order")});
    QSignalSpy lDone(f.form, SIGNAL(ExportFinished()));
    f.get<QPushButton>("btnExport")->click();
    auto *lBar = f.get<QProgressBar>("pbStatus");
    // Wait until rows of the large table are reported, then cancel.
    const auto lInLargeTable = [lBar] {
        return lBar->format().startsWith(QStringLiteral("gs_gross")) && lBar->format().contains(QStringLiteral("Zeilen"));
    };
    // Up to 3000 waits of 5 ms, about 15 s in total. The loop ends early once the export finishes
    // or the progress bar reports gs_gross rows.
    for (int i = 0; i < 3000 && lDone.isEmpty() && !lInLargeTable(); ++i)
        lDone.wait(5);
    // "2 von 3" shows that gs_gross is the second of the three ticked tables.
    EXPECT_TRUE(lBar->format().startsWith(QStringLiteral("gs_gross – 2 von 3, "))) << lBar->format().toStdString();
    f.get<QPushButton>("btnCancel")->click();
    ASSERT_TRUE(!lDone.isEmpty() || lDone.wait(60000));
    EXPECT_EQ(f.message(), QStringLiteral("Der Export wurde abgebrochen; 1 Datei wurde vorher geschrieben."));
    // Neither a partial gs_gross file nor any file for "order" may remain.
    EXPECT_EQ(filesIn(lOut.path()), QStringList{QStringLiteral("export_empty.tab")});
    EXPECT_TRUE(f.get<QPushButton>("btnExport")->isEnabled());
    EXPECT_FALSE(f.get<QPushButton>("btnCancel")->isEnabled());
    mariadbExec(lDB, "DROP TABLE gs_gross;");
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, ANewRunClearsThePreviousResult)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    QTemporaryDir lOut;
    f.get<QLineEdit>("edOutputFolder")->setText(lOut.path());
    f.tick({QStringLiteral("order")});
    f.get<QPushButton>("btnExport")->click();
    ASSERT_TRUE(waitForExport(f.form));
    auto *lBar = f.get<QProgressBar>("pbStatus");
    EXPECT_EQ(lBar->format(), QStringLiteral("1 von 1 Tabelle exportiert, 3 Zeilen"));
    // The next run cannot reach Pq7: its message alone, nothing of the run before.
    kz::TkzSqlQuery::ExecSQL(lBed.Zentrive(), "UPDATE settings SET active = 0");
    f.get<QPushButton>("btnExport")->click();
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Keine Verbindung zur Pq7-Datenbank"))) << f.message().toStdString();
    // The progress bar is reset to an empty text and 0, not left at the previous run's "3 Zeilen".
    EXPECT_EQ(lBar->format(), QString());
    EXPECT_EQ(lBar->value(), 0);
    m->FreeEveryThing();
}

TEST_F(GridshipperTest, CancelWhileTheExportConnectsToASilentServer)
{
    // The module reads its table list through the relay; the relay goes silent before the export.
    kz::TkzConnectionPtr lCampus = campusConnection();
    TTcpRelay lRelay(lCampus->Server, lCampus->Port);
    ASSERT_GT(lRelay.Port(), 0);
    // Pointing the connection at the relay sends all of the module's server traffic through it.
    lCampus->Port = lRelay.Port();
    TCampusTestBed lBed(false);
    lBed.AddP7(QStringLiteral("db:mysql:p7:test"), lCampus);
    const IzentriveModulePtr m = activate(lBed, FTables);
    const TForm f = formOf(m);
    ASSERT_TRUE(f.tables().contains(QStringLiteral("order")));
    QTemporaryDir lOut;
    f.get<QLineEdit>("edOutputFolder")->setText(lOut.path());
    f.tick({QStringLiteral("order")});
    ASSERT_TRUE(lRelay.Silent());
    kz::TkzLogCapture lLog;
    QSignalSpy lDone(f.form, SIGNAL(ExportFinished()));
    f.get<QPushButton>("btnExport")->click();
    // The export must still be running after 1.5 s, stuck on the silent server.
    EXPECT_FALSE(lDone.wait(1500)) << f.message().toStdString();
    QElapsedTimer lTimer;
    lTimer.start();
    f.get<QPushButton>("btnCancel")->click();
    ASSERT_TRUE(!lDone.isEmpty() || lDone.wait(30000));
    // Cancelling must end the run within 3 s even though the server never answers.
    EXPECT_LT(lTimer.elapsed(), 3000);
    const QString lCancelled = QStringLiteral("Der Export wurde abgebrochen; 0 Dateien wurden vorher geschrieben.");
    EXPECT_EQ(f.message(), lCancelled);
    EXPECT_EQ(f.get<QProgressBar>("pbStatus")->format(), QStringLiteral("Abgebrochen"));
    EXPECT_TRUE(lLog.Contains(lCancelled)) << lLog.Lines().join('\n').toStdString();
    // A cancelled run must not be logged as failed.
    EXPECT_FALSE(lLog.Contains(QStringLiteral("fehlgeschlagen"))) << lLog.Lines().join('\n').toStdString();
    EXPECT_EQ(filesIn(lOut.path()), QStringList());
    EXPECT_TRUE(f.get<QPushButton>("btnExport")->isEnabled());
    // Forwarding is switched back on before the module is freed.
    ASSERT_TRUE(lRelay.Forward());
    m->FreeEveryThing();
}
