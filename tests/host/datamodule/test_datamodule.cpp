// The data module against a real program folder: zentrive.db from the shipped schema,
// settings rows pointing at the test MariaDB and sshd servers.
#include "host/datamodule.h"
#include "host/hostservices.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzmemdata.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "host/startuplog.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace zentrive;
using namespace zentrive::host;

namespace {

// Password value written into several settings rows; the tests check that it never appears in any
// captured log or monitor line.
const char *const cSecret = "Geheim-7f3a";

// A port on 127.0.0.1 where nothing listens.
int ClosedPort()
{
    // Listening on port 0 lets the system pick a free port; the port is read and the server
    // closed, so a later connect there finds nobody listening and is refused.
    QTcpServer lServer;
    lServer.listen(QHostAddress::LocalHost, 0);
    const int lPort = lServer.serverPort();
    lServer.close();
    return lPort;
}

// Compact UTF-8 JSON text, the form in which the settings table's data column holds a connection's
// parameters.
QString Json(const QJsonObject &mObject) { return QString::fromUtf8(QJsonDocument(mObject).toJson(QJsonDocument::Compact)); }

// One settings row as inserted by ProgramFolder::Exec; Data is stored as given, so it may also be
// deliberately broken JSON.
struct TRow
{
    QString Short, Caption, Type, Data;
    int Active;
};

// A program folder with zentrive.db built from the shipped schema.
class ProgramFolder
{
public:
    // mTemplate: a QTemporaryDir name template (default: the system's).
    explicit ProgramFolder(bool mWithDatabase = true, const QString &mTemplate = QString())
        : FDir(mTemplate.isEmpty() ? QDir::tempPath() + "/zt-dm-XXXXXX" : mTemplate)
    {
        // The keys subfolder is where the SSH test copies its private key and known_hosts before
        // the data module starts.
        QDir(FDir.path()).mkpath("keys");
        // Program-dir lookups now resolve to this temporary folder; the destructor sets an empty
        // path again, so each test gets its own folder.
        kz::TkzPath::SetProgramDirForTests(FDir.path());
        if (mWithDatabase)
            CreateDatabase();
    }
    // Resetting here keeps a later test from finding the deleted temporary folder as its program
    // directory.
    ~ProgramFolder() { kz::TkzPath::SetProgramDirForTests(QString()); }

    QString Path() const { return FDir.path(); }
    // Path of the SQLite file the data module opens; it need not exist, as with mWithDatabase
    // false.
    QString Db() const { return FDir.filePath("zentrive.db"); }

    void CreateDatabase()
    {
        // createZentriveDb returns an empty string on success and an error text otherwise;
        // ASSERT_EQ only returns from this helper, not from the constructor.
        ASSERT_EQ(zt::test::createZentriveDb(Db()), QString());
    }

    // Runs statements on zentrive.db outside the data module.
    void Exec(const QStringList &mSQL, const QList<TRow> &mRows = {})
    {
        {
            // A separate connection name keeps this fixture connection apart from any connection
            // the data module registers.
            QSqlDatabase lDb = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            lDb.setDatabaseName(Db());
            // The inner block ends before removeDatabase so that lDb and every QSqlQuery are
            // destroyed first; Qt warns about removing a connection that is still in use.
            ASSERT_TRUE(lDb.open());
            // Plain statements run before the rows, so a test can drop and recreate the settings
            // table and then fill it.
            for (const QString &s : mSQL) {
                QSqlQuery q(lDb);
                ASSERT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
            }
            for (const TRow &r : mRows) {
                QSqlQuery q(lDb);
                // Bound values keep JSON text with quotes intact and need no escaping.
                q.prepare("INSERT INTO settings (short, caption, settingstype, data, active) VALUES (?, ?, ?, ?, ?)");
                q.addBindValue(r.Short);
                q.addBindValue(r.Caption);
                q.addBindValue(r.Type);
                q.addBindValue(r.Data);
                q.addBindValue(r.Active);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase("fixture");
    }

private:
    QTemporaryDir FDir;
};

// Collects every log line (already masked by the facade) while alive.
class LogCapture
{
public:
    // The sink lambda captures this, so the capture must outlive any logging it should see; the
    // destructor clears the sink before FLines goes away.
    LogCapture()
    {
        kz::TkzLog::SetTestSink([this](const QString &mLine) { FLines << mLine; });
    }
    ~LogCapture() { kz::TkzLog::SetTestSink({}); }
    // Joined with newlines so a test can search all lines at once with contains.
    QString All() const { return FLines.join('\n'); }

private:
    QStringList FLines;
};

} // namespace

// With no zentrive.db the constructor throws and writes exactly one failure line to the startup
// log.
TEST(DataModule, MissingDatabaseIsAnErrorAndNoFileIsCreated)
{
    ProgramFolder lFolder(false);
    TformInit lLog;
    try {
        // Arguments are the parent (none), the startup log receiving the user-facing lines, and
        // the program folder.
        Tdm lDm(nullptr, &lLog, lFolder.Path());
        FAIL() << "no error";
    } catch (const kz::EkzException &e) {
        EXPECT_EQ(e.message(), QString("Datenbank für zentrive nicht gefunden: ") + lFolder.Db());
    }
    // Opening SQLite on a missing file would normally create it, so this shows the module checks
    // the file before connecting.
    EXPECT_FALSE(QFileInfo::exists(lFolder.Db()));
    ASSERT_EQ(lLog.Lines().size(), 1);
    EXPECT_TRUE(lLog.Lines().at(0).startsWith("Verbindung zur App-Datenbank konnte nicht hergestellt werden: "));
}

// QTemporaryDir replaces the trailing XXXXXX, so the folder keeps the blank, "#", "?" and "%20" in
// its name.
TEST(DataModule, OpensTheDatabaseInAFolderWithUriCharacters)
{
    // Blank, "#", "?" and "%" must reach SQLite encoded, not as URI parts.
    ProgramFolder lFolder(true, QDir::tempPath() + "/zt dm#1?x%20-XXXXXX");
    // Guards that the template characters really reached the path, otherwise the test would prove
    // nothing.
    ASSERT_TRUE(lFolder.Path().contains("#1?x%20"));
    TformInit lLog;
    Tdm lDm(nullptr, &lLog, lFolder.Path());
    EXPECT_TRUE(lDm.Connections()->Value("db:sqlite:zentrive")->Connected());
    ASSERT_NE(lDm.qModules, nullptr);
    // Nine module rows come from the shipped schema.
    EXPECT_EQ(lDm.qModules->RecordCount(), 9);
    // The only file in the folder is zentrive.db; a misread URI would have opened or created
    // another file.
    EXPECT_EQ(QDir(lFolder.Path()).entryList(QDir::Files), QStringList({"zentrive.db"}));
}

// Rows with active 0 are skipped: no registry entry, no startup line and no startup error for
// them.
TEST(DataModule, NoActiveRowsRegistersOnlyTheHostDatabase)
{
    ProgramFolder lFolder;
    lFolder.Exec({}, {{"db:mysql:off", "Aus", "db", "{}", 0}, {"ssh:off", "Aus", "ssh", "{}", 0}});
    TformInit lLog;
    Tdm lDm(nullptr, &lLog, lFolder.Path());
    EXPECT_EQ(lDm.Connections()->Keys(), QStringList({"db:sqlite:zentrive"}));
    EXPECT_TRUE(lDm.Connections()->Value("db:sqlite:zentrive")->Connected());
    EXPECT_EQ(lLog.Lines(), QStringList({"Verbindung zur App-Datenbank ist hergestellt."}));
    EXPECT_TRUE(lDm.StartupErrors().isEmpty());

    // The capture starts after construction, so it sees only what ListAllConnectionsToCodeSite
    // writes: the connection alias and the database path.
    LogCapture lCapture;
    lDm.ListAllConnectionsToCodeSite();
    EXPECT_TRUE(lCapture.All().contains("db:sqlite:zentrive")) << lCapture.All().toStdString();
    EXPECT_TRUE(lCapture.All().contains(lFolder.Db())) << lCapture.All().toStdString();
}

// The database file is expected 0600 after creation, and a looser file is set back to 0600 when
// the data module starts.
TEST(DataModule, DatabaseIsCreatedPrivateAndTightenedAtStart)
{
    const QFileDevice::Permissions lOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt reports the current user's bits in addition to the owner bits; masking them out leaves
    // the owner, group and other bits to compare.
    const QFileDevice::Permissions lUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    ProgramFolder lFolder;
    // Made from the shipped schema: 0600.
    EXPECT_EQ(QFile::permissions(lFolder.Db()) & ~lUserBits, lOwnerOnly);
    // The row holds the secret and is inactive, so no connection is tried; it only checks that the
    // permission warning carries no settings content.
    const QJsonObject lRow{{"alias", "db:mysql:off"}, {"host", "127.0.0.1"}, {"username", "u"}, {"password", cSecret}};
    lFolder.Exec({}, {{"db:mysql:off", "Aus", "db", Json(lRow), 0}});

    // A private file: nothing to say.
    {
        LogCapture lCapture;
        // A null startup log is accepted; then only the facade log is written.
        Tdm lDm(nullptr, nullptr, lFolder.Path());
        EXPECT_FALSE(lCapture.All().contains(lFolder.Db())) << lCapture.All().toStdString();
    }
    // Readable by others (0644): owner only at start, with a warning that names the file only.
    ASSERT_TRUE(QFile::setPermissions(lFolder.Db(), lOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    LogCapture lCapture;
    TformInit lLog;
    Tdm lDm(nullptr, &lLog, lFolder.Path());
    EXPECT_EQ(QFile::permissions(lFolder.Db()) & ~lUserBits, lOwnerOnly);
    const QString lAll = lCapture.All();
    // The captured lines hold the level as a quoted JSON value, hence the search for
    // "\"warning\"".
    EXPECT_TRUE(lAll.contains("\"warning\"")) << lAll.toStdString();
    EXPECT_TRUE(lAll.contains(lFolder.Db() + " war für andere zugänglich und ist jetzt nur für den Besitzer lesbar."))
        << lAll.toStdString();
    EXPECT_FALSE(lAll.contains(cSecret));
    EXPECT_TRUE(lDm.Connections()->Value("db:sqlite:zentrive")->Connected());
    EXPECT_EQ(lLog.Lines(), QStringList({"Verbindung zur App-Datenbank ist hergestellt."}));
}

// Checks the module's queries, tables and look-and-feel settings as built from the shipped schema.
TEST(DataModule, QueriesTablesAndLooksAfterCreation)
{
    ProgramFolder lFolder;
    Tdm lDm(nullptr, nullptr, lFolder.Path());

    ASSERT_NE(lDm.qModules, nullptr);
    EXPECT_TRUE(lDm.qModules->Active());
    EXPECT_EQ(lDm.qModules->RecordCount(), 9);
    // Row id 1002 of the shipped module table, joined with its category caption.
    ASSERT_TRUE(lDm.qModules->Locate("id", 1002));
    EXPECT_EQ(lDm.qModules->FieldByName("filename")->AsString(), QString("mgmt_hub_setupdesk"));
    EXPECT_EQ(lDm.qModules->FieldByName("catcaption")->AsString(), QString("Einstellungen"));
    // The where macro lets callers narrow the module query before reopening it.
    EXPECT_TRUE(lDm.qModules->HasMacro("where"));

    EXPECT_TRUE(lDm.qGroups->Active());
    ASSERT_EQ(lDm.qGroups->RecordCount(), 1);
    lDm.qGroups->First();
    EXPECT_EQ(lDm.qGroups->FieldByName("caption")->AsString(), QString("Favoriten"));

    // Presets stay closed after construction and get their where macro filled per module.
    EXPECT_FALSE(lDm.qPresets->Active()); // opened per module
    EXPECT_TRUE(lDm.qPresets->HasMacro("where"));

    EXPECT_TRUE(lDm.tModules->Active());
    EXPECT_EQ(lDm.tModules->FieldNames(),
              QStringList({"id", "parentid", "moduleid", "catid", "caption", "pos", "fav"}));

    // Icon list sizes as loaded at construction: 19 general icons, 11 for the active state.
    EXPECT_EQ(lDm.ilIcons->size(), 19);
    EXPECT_EQ(lDm.ilActive->size(), 11);
    // FavoriteIcon maps the fav flag: 0 gives a null icon, 1 the 12x12 star.
    EXPECT_TRUE(lDm.FavoriteIcon(0).isNull());
    EXPECT_FALSE(lDm.FavoriteIcon(1).isNull());
    EXPECT_EQ(lDm.ilFavorites.availableSizes(), QList<QSize>({QSize(12, 12)}));
    // The window takes the star column's icons from the data module.
    const auto lServices = ServicesOfDataModule(lDm, nullptr);
    EXPECT_EQ(lServices->FavoriteIcon(1).cacheKey(), lDm.ilFavorites.cacheKey());
    EXPECT_TRUE(lServices->FavoriteIcon(0).isNull());
    EXPECT_EQ(lDm.dxLayoutCxLookAndFeelRootZero->FRootOffsetHorz, 0);
    EXPECT_EQ(lDm.dxLayoutCxLookAndFeelRootZero->FRootOffsetVert, 0);
    // Caption font of layoutBig: 21 px, bold, white on a navy group color of (0, 0, 128).
    EXPECT_EQ(lDm.layoutBig->FItemCaptionFont.pixelSize(), 21);
    EXPECT_TRUE(lDm.layoutBig->FItemCaptionFont.bold());
    EXPECT_EQ(lDm.layoutBig->FItemCaptionColor, QColor(Qt::white));
    EXPECT_EQ(lDm.layoutBig->FGroupColor, QColor(0, 0, 128));
}

// Runs the shipped SQL file directly on zentrive.db, with short as a LIKE pattern.
TEST(DataModule, ActiveConnectionSqlFileSelectsMatchingActiveRows)
{
    ProgramFolder lFolder;
    // p7:a matches but is inactive and "other" does not match, so only b and c may come back.
    lFolder.Exec({}, {{"db:mysql:p7:b", "B", "db", "{}", 1},
                      {"db:mysql:p7:a", "A", "db", "{}", 0},
                      {"db:mysql:other", "O", "db", "{}", 1},
                      {"db:mysql:p7:c", "C", "db", "{}", 1}});
    QFile lFile(zt::test::sourceDir() + "/host/data/_main/ActiveConnectionStrByIndex.sql");
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    const QString lSQL = QString::fromUtf8(lFile.readAll());
    kz::TkzConnectionPtr lConn = kz::TkzConnection::Create();
    lConn->ProviderName = "SQLite";
    lConn->Database = lFolder.Db();
    kz::TkzSqlQuery lQuery(lConn);
    lQuery.SetSQL(lSQL);
    lQuery.SetParam("short", "db:mysql:p7:%");
    lQuery.Open();
    QStringList lShorts;
    for (lQuery.First(); !lQuery.Eof(); lQuery.Next())
        lShorts << lQuery.FieldByName("short")->AsString();
    EXPECT_EQ(lShorts, QStringList({"db:mysql:p7:b", "db:mysql:p7:c"}));
    // A pattern with a quote stays a value.
    lQuery.Close();
    // The quote stays inside the bound value, so the pattern matches no short and selects nothing.
    lQuery.SetParam("short", "x' OR '1'='1");
    lQuery.Open();
    EXPECT_EQ(lQuery.RecordCount(), 0);
}

// Needs the sshd and MariaDB fixtures; peerEnv gives an empty map when one is not running.
TEST(DataModule, SettingsRowsAgainstRealServers)
{
    const auto lSsh = zt::test::peerEnv("sshd");
    const auto lDb = zt::test::peerEnv("mariadb");
    ASSERT_FALSE(lSsh.isEmpty()) << "sshd fixture not running";
    ASSERT_FALSE(lDb.isEmpty()) << "mariadb fixture not running";

    ProgramFolder lFolder;
    // The row's privatekeyfile "zttest" names keys/zttest.key in the program folder.
    ASSERT_TRUE(zt::test::copyFile(lSsh["KEY"], lFolder.Path() + "/keys/zttest.key"));
    ASSERT_TRUE(zt::test::copyFile(lSsh["KNOWN_HOSTS"], lFolder.Path() + "/keys/known_hosts"));

    const QJsonObject lSshRow{{"alias", "ssh:test"}, {"host", lSsh["HOST"]}, {"port", lSsh["PORT"]},
                              {"username", lSsh["USER"]}, {"password", ""}, {"privatekeyfile", "zttest"}};
    QJsonObject lSshDown = lSshRow;
    lSshDown["alias"] = "ssh:down";
    // Same server settings, but a port where nothing listens, so this SSH connection fails.
    lSshDown["port"] = QString::number(ClosedPort());
    const QJsonObject lDbRow{{"alias", "db:mysql:direct"}, {"provider", "MySQL"}, {"host", lDb["HOST"]},
                             {"port", lDb["PORT"]}, {"database", lDb["DATABASE"]}, {"username", lDb["USER"]},
                             {"password", lDb["PASSWORD"]}, {"usessh", false}};
    QJsonObject lTunnelRow = lDbRow;
    lTunnelRow["alias"] = "db:mysql:p7:tunnel";
    lTunnelRow["host"] = "127.0.0.1";
    lTunnelRow["usessh"] = true;
    lTunnelRow["sshshort"] = "ssh:test";
    QJsonObject lViaDown = lTunnelRow;
    lViaDown["alias"] = "db:mysql:viadown";
    lViaDown["sshshort"] = "ssh:down";
    QJsonObject lRefused = lDbRow;
    lRefused["alias"] = "db:mysql:refused";
    lRefused["port"] = QString::number(ClosedPort());
    QJsonObject lBadPort = lDbRow;
    lBadPort["alias"] = "db:mysql:badport";
    // A port with a letter in it cannot be read as a number.
    lBadPort["port"] = "33o6";
    // Unterminated JSON that still contains the secret: the parse must fail without the text
    // reaching the log.
    const QString lBroken = QString("{\"alias\": \"ssh:broken\", \"password\": \"%1\", ").arg(cSecret);

    // The shipped table keeps `short` unique; an older file without the constraint may hold twins.
    lFolder.Exec({"DROP TABLE settings",
                  "CREATE TABLE settings (id INTEGER PRIMARY KEY AUTOINCREMENT, short TEXT, caption TEXT, "
                  "settingstype TEXT, data TEXT, active INTEGER)"},
                 {{"ssh:test", "Tunnel", "ssh", Json(lSshRow), 1},
                  {"db:mysql:p7:tunnel", "Campus über SSH", "db", Json(lTunnelRow), 1},
                  {"ssh:down", "Tunnel tot", "ssh", Json(lSshDown), 1},
                  {"db:mysql:direct", "Direkt", "db", Json(lDbRow), 1},
                  {"db:mysql:direct", "Doppelt", "db", Json(lDbRow), 1},
                  {"db:mysql:inactive", "Inaktiv", "db", Json(lDbRow), 0},
                  {"ssh:broken", "Kaputt", "ssh", lBroken, 1},
                  {"db:mysql:viadown", "Über toten Tunnel", "db", Json(lViaDown), 1},
                  {"db:mysql:refused", "Abgewiesen", "db", Json(lRefused), 1},
                  {"db:mysql:badport", "Falscher Port", "db", Json(lBadPort), 1}});

    LogCapture lCapture;
    TformInit lLog;
    // make_unique lets the test destroy the data module early and then check what it freed.
    auto lDm = std::make_unique<Tdm>(nullptr, &lLog, lFolder.Path());

    const TzentriveConnections lReg = lDm->Connections();
    // Registered: SSH rows first, then database rows in insertion order. ssh:down, the duplicate
    // direct row, the inactive row, ssh:broken, viadown and badport are left out; the refused row
    // is kept but not connected.
    EXPECT_EQ(lReg->Keys(), QStringList({"db:sqlite:zentrive", "ssh:test", "db:mysql:p7:tunnel", "db:mysql:direct",
                                         "db:mysql:refused"}));
    const QMap<QString, bool> lConnected{{"db:sqlite:zentrive", true},
                                         {"ssh:test", true},
                                         {"db:mysql:p7:tunnel", true},
                                         {"db:mysql:direct", true},
                                         {"db:mysql:refused", false}};
    for (auto it = lConnected.cbegin(); it != lConnected.cend(); ++it) {
        IzentriveConnectionPtr lHolder = lReg->Value(it.key());
        ASSERT_NE(lHolder, nullptr) << it.key().toStdString();
        EXPECT_EQ(lHolder->Connected(), it.value()) << it.key().toStdString();
    }

    const QStringList lLines = lLog.Lines();
    // Nine lines: the app database, three active SSH rows and five database rows; the second
    // "db:mysql:direct" row adds no line.
    ASSERT_EQ(lLines.size(), 9) << lLines.join("\n").toStdString();
    EXPECT_EQ(lLines[0], "Verbindung zur App-Datenbank ist hergestellt.");
    EXPECT_EQ(lLines[1], "SSH-Verbindung zu \"Tunnel\" ist hergestellt.");
    EXPECT_TRUE(lLines[2].startsWith("SSH-Verbindung zu \"Tunnel tot\" konnte nicht hergestellt werden: ")) << lLines[2].toStdString();
    // A failed SSH connect must add the reason after the fixed prefix.
    EXPECT_GT(lLines[2].size(), QString("SSH-Verbindung zu \"Tunnel tot\" konnte nicht hergestellt werden: ").size());
    EXPECT_EQ(lLines[3], "SSH-Verbindung zu \"Kaputt\" konnte nicht hergestellt werden: die gespeicherten "
                         "Einstellungen sind kein gültiges JSON");
    EXPECT_EQ(lLines[4], "Datenbank-Verbindung zu \"Campus über SSH\" ist hergestellt.");
    EXPECT_EQ(lLines[5], "Datenbank-Verbindung zu \"Direkt\" ist hergestellt.");
    EXPECT_EQ(lLines[6], "Datenbank-Verbindung zu \"Über toten Tunnel\" konnte nicht hergestellt werden: "
                         "SSH-Verbindung \"ssh:down\" ist nicht verfügbar");
    EXPECT_EQ(lLines[7], "Datenbank-Verbindung zu \"Abgewiesen\" konnte nicht hergestellt werden: keine Verbindung "
                         "zum Server");
    EXPECT_TRUE(lLines[8].startsWith("Datenbank-Verbindung zu \"Falscher Port\" konnte nicht hergestellt werden: "))
        << lLines[8].toStdString();
    // Five failures: Tunnel tot, Kaputt, Über toten Tunnel, Abgewiesen and Falscher Port.
    EXPECT_EQ(lDm->StartupErrors().size(), 5);

    // The tunnelled connection reaches the server.
    {
        kz::TkzSqlQuery lQuery(lReg->Value("db:mysql:p7:tunnel")->Connection());
        lQuery.SetSQL("SELECT DATABASE() AS db");
        lQuery.Open();
        EXPECT_EQ(lQuery.FieldByName("db")->AsString(), lDb["DATABASE"]);
    }

    // Nothing secret reached the log.
    EXPECT_FALSE(lCapture.All().contains(cSecret));
    // An empty password would be found in every string, so the check runs only for a non-empty
    // one.
    if (!lDb["PASSWORD"].isEmpty()) {
        EXPECT_FALSE(lCapture.All().contains(lDb["PASSWORD"]));
    }

    // Shutdown: registry emptied, holders and cached tables freed.
    std::weak_ptr<IzentriveConnection> lSshHolder = lReg->Value("ssh:test");
    std::weak_ptr<IzentriveConnection> lDbHolder = lReg->Value("db:mysql:p7:tunnel");
    std::weak_ptr<kz::IkzDataset> lCached;
    {
        // Scoped so that the local pointer goes away and the cache becomes the table's only owner.
        TzentriveTable lTable = kz::kzDSFromSQL(lDm->dbZentrive(), "SELECT * FROM categories");
        lDm->CachedTables()->insert("categories", lTable);
        lCached = lTable;
    }
    const TzentriveTables lTables = lDm->CachedTables();
    // lReg and lTables still point at the shared registry and cache, so their emptiness can be
    // checked after the module is gone.
    lDm.reset();
    EXPECT_EQ(lReg->Count(), 0);
    EXPECT_TRUE(lTables->isEmpty());
    EXPECT_TRUE(lSshHolder.expired());
    EXPECT_TRUE(lDbHolder.expired());
    EXPECT_TRUE(lCached.expired());
}

namespace {

// The SQL monitor's lines of a capture as "<kind>|<connection>: <text>".
QStringList MonitorLines(const kz::TkzLogCapture &mCapture)
{
    // Each line is parsed as JSON; a non-JSON line gives an empty object with no title and is
    // skipped. Example: title "SQL-Monitor: Verbindung" with value "x: verbunden" gives
    // "Verbindung|x: verbunden"; mid(13) cuts the 13 characters of "SQL-Monitor: ".
    QStringList lLines;
    for (const QString &l : mCapture.Lines()) {
        const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
        const QString lTitle = o.value("title").toString();
        if (lTitle.startsWith("SQL-Monitor: "))
            lLines << lTitle.mid(13) + "|" + o.value("value").toString();
    }
    return lLines;
}

int CountStarting(const QStringList &mLines, const QString &mStart)
{
    // Counts the lines with the given prefix, for messages whose tail comes from the driver.
    return int(std::count_if(mLines.cbegin(), mLines.cend(), [&](const QString &l) { return l.startsWith(mStart); }));
}

} // namespace

TEST(DataModule, SqlMonitorLogsConnectsFailedStatementsAndTransactions)
{
    const auto lDb = zt::test::peerEnv("mariadb");
    ASSERT_FALSE(lDb.isEmpty()) << "mariadb fixture not running";
    ProgramFolder lFolder;
    const QJsonObject lDbRow{{"alias", "db:mysql:monitor"}, {"provider", "MySQL"}, {"host", lDb["HOST"]},
                             {"port", lDb["PORT"]}, {"database", lDb["DATABASE"]}, {"username", lDb["USER"]},
                             {"password", lDb["PASSWORD"]}, {"usessh", false}};
    QJsonObject lRefused = lDbRow;
    lRefused["alias"] = "db:mysql:monitorrefused";
    lRefused["port"] = QString::number(ClosedPort());
    lRefused["password"] = cSecret;
    lFolder.Exec({}, {{"db:mysql:monitor", "Monitor", "db", Json(lDbRow), 1},
                      {"db:mysql:monitorrefused", "Abgewiesen", "db", Json(lRefused), 1}});
    // The process id in the table name keeps concurrent runs on the shared server apart.
    const QString lTable = "zt_monitor_" + QString::number(QCoreApplication::applicationPid());

    // Capture starts before the data module so its connect lines are included.
    kz::TkzLogCapture lCapture;
    auto lDm = std::make_unique<Tdm>(nullptr, nullptr, lFolder.Path());
    const kz::TkzConnectionPtr lConn = lDm->Connections()->Value("db:mysql:monitor")->Connection();
    ASSERT_TRUE(lConn && lConn->Connected());
    // The row's server as configured.
    const QString lTarget = QString("MySQL „db:mysql:monitor“ (%1:%2)").arg(lDb["HOST"], lDb["PORT"]);

    // Connects, refused ones included.
    QStringList lLines = MonitorLines(lCapture);
    // Exactly one connect line per connection, so a connection is neither logged twice nor missed.
    EXPECT_EQ(lLines.count("Verbindung|db:sqlite:zentrive: verbunden (SQLite)"), 1) << lLines.join('\n').toStdString();
    EXPECT_EQ(lLines.count("Verbindung|db:mysql:monitor: verbunden (" + lTarget + ")"), 1) << lLines.join('\n').toStdString();
    EXPECT_EQ(CountStarting(lLines, "Fehler|db:mysql:monitorrefused: Verbindung fehlgeschlagen (MySQL "), 1)
        << lLines.join('\n').toStdString();

    // A failed statement: one line with the driver's message.
    int lBefore = int(lLines.size());
    EXPECT_THROW(kz::TkzSqlQuery::ExecSQL(lConn, "SELECT * FROM zt_monitor_missing"), kz::EkzException);
    lLines = MonitorLines(lCapture);
    ASSERT_EQ(lLines.size(), lBefore + 1) << lLines.join('\n').toStdString();
    EXPECT_TRUE(lLines.last().startsWith("Fehler|db:mysql:monitor: SQL-Fehler: ")) << lLines.last().toStdString();
    EXPECT_TRUE(lLines.last().contains("zt_monitor_missing")) << lLines.last().toStdString();
    // ... also where a query is opened.
    EXPECT_THROW(kz::kzDSFromSQL(lConn, "SELECT nosuchcolumn FROM DUAL"), kz::EkzException);
    lLines = MonitorLines(lCapture);
    EXPECT_TRUE(lLines.last().startsWith("Fehler|db:mysql:monitor: Fehler beim Öffnen der Abfrage: "))
        << lLines.last().toStdString();

    // Rows copied into a table of the server: one transaction.
    kz::TkzSqlQuery::ExecSQL(lConn, QString("DROP TABLE IF EXISTS %1").arg(lTable));
    kz::TkzSqlQuery::ExecSQL(lConn, QString("CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(20))").arg(lTable));
    // Counted after the setup statements, so only lines of the copy below are compared.
    lBefore = int(MonitorLines(lCapture).size());
    {
        const kz::IkzDatasetPtr lSource = kz::kzDSFromSQL(lConn, "SELECT 1 AS id, 'Anna' AS name UNION SELECT 2, 'Ben'");
        const kz::IkzDatasetPtr lTarget2 = kz::kzDSTable(lConn, lTable);
        // The copy writes two rows, yet the monitor shows only the begin and commit lines, no line
        // per insert.
        lSource->CopyAllRecordsTo(lTarget2->DS(), {}, QString());
    }
    lLines = MonitorLines(lCapture).mid(lBefore);
    EXPECT_EQ(lLines, QStringList({"Transaktion|db:mysql:monitor: begonnen", "Transaktion|db:mysql:monitor: abgeschlossen"}));
    EXPECT_EQ(kz::kzDSFromSQL(lConn, QString("SELECT * FROM %1").arg(lTable))->RecordCount(), 2);
    kz::TkzSqlQuery::ExecSQL(lConn, QString("DROP TABLE %1").arg(lTable));

    // Closing the connection.
    lConn->Disconnect();
    EXPECT_EQ(MonitorLines(lCapture).last(), "Verbindung|db:mysql:monitor: getrennt");

    // Never a password, a login or the driver's connection string.
    for (const QString &l : MonitorLines(lCapture)) {
        EXPECT_FALSE(l.contains(cSecret)) << l.toStdString();
        if (!lDb["PASSWORD"].isEmpty()) {
            EXPECT_FALSE(l.contains(lDb["PASSWORD"])) << l.toStdString();
        }
        // The driver's connection options and a user@host login form must not appear in any
        // monitor line.
        EXPECT_FALSE(l.contains("restricted-auth")) << l.toStdString();
        EXPECT_FALSE(l.contains(lDb["USER"] + "@")) << l.toStdString();
    }

    // Without the data module nothing is traced.
    lDm.reset();
    lBefore = int(MonitorLines(lCapture).size());
    EXPECT_THROW(kz::TkzSqlQuery::ExecSQL(lConn, "SELECT * FROM zt_monitor_missing"), kz::EkzException);
    EXPECT_EQ(MonitorLines(lCapture).size(), lBefore);
}

// A login refused for its plugin (the server asks for the password in clear) is logged with the
// German message of the login, not libmariadb's text with scramble bytes and a TAB in it.
TEST(DataModule, SqlMonitorLogsTheGermanMessageOfARefusedPlugin)
{
    // Without SWITCH_CLEAR_PORT in the peer environment the test is skipped instead of failed.
    const auto lStandin = zt::test::peerEnv("mysqlstandin");
    if (lStandin.value("SWITCH_CLEAR_PORT").isEmpty())
        GTEST_SKIP() << "MySQL stand-in not running";
    ProgramFolder lFolder;
    const QJsonObject lRow{{"alias", "db:mysql:clearplugin"}, {"provider", "MySQL"}, {"host", "127.0.0.1"},
                           {"port", lStandin["SWITCH_CLEAR_PORT"]}, {"database", "zt"}, {"username", "dm_clear"},
                           {"password", cSecret}, {"usessh", false}};
    lFolder.Exec({}, {{"db:mysql:clearplugin", "Klartext", "db", Json(lRow), 1}});
    kz::TkzLogCapture lCapture;
    auto lDm = std::make_unique<Tdm>(nullptr, nullptr, lFolder.Path());
    const QStringList lLines = MonitorLines(lCapture);
    QStringList lRefused;
    for (const QString &l : lLines)
        if (l.startsWith("Fehler|db:mysql:clearplugin: Verbindung fehlgeschlagen ("))
            lRefused << l;
    // Exactly one refused-connect line for this row.
    ASSERT_EQ(lRefused.size(), 1) << lLines.join('\n').toStdString();
    const QString lLine = lRefused.first();
    EXPECT_TRUE(lLine.contains("Der Server verlangt ein Anmeldeverfahren, das über diese Verbindung nicht zugelassen ist. "
                               "Das Passwort wurde nicht gesendet."))
        << lLine.toStdString();
    // The plugin name appears in German quotation marks.
    EXPECT_TRUE(lLine.contains("„mysql_clear_password“")) << lLine.toStdString();
    // Nothing of the driver's text: no control character, no scramble, no English.
    for (const QChar c : lLine)
        EXPECT_NE(c.category(), QChar::Other_Control) << lLine.toStdString();
    EXPECT_FALSE(lLine.contains("restricted_auth")) << lLine.toStdString();
    EXPECT_FALSE(lLine.contains("Authentication plugin")) << lLine.toStdString();
    EXPECT_FALSE(lLine.contains(cSecret));
    lDm.reset();
}
