/*
 * Exercises the connection holders and their registry against a running MariaDB peer and an sshd
 * peer. The main fixture points the program folder at a temporary directory that holds the peer's
 * client key and known_hosts, then builds database rows as compact JSON. It feeds them to the
 * holder factories directly or through TCommon's create-and-add helpers. Tunnelled rows name a
 * registered SSH entry by its caption, and the tests check that the session runs on the tunnel's
 * local port while the tunnel's remote end is the database port. Further tests cover idle renewal,
 * registry rules, port text parsing, CA files and secret-free logging.
 */
#include "framework/connection/zentriveconnection.h"
#include "framework/connection/zentrivesettingsjson.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include "Common/base/kzexception.h"
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include "tests/support/mysqllogin.h"
#include "tests/support/mysqlstandin.h"
#include "tests/support/sshtestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace zentrive;
using namespace zt::test;

namespace {

// Runs one statement and returns the first column of the first row. A failed statement or an empty
// result both yield a null QVariant, so toInt() gives 0 and the expected-value comparison fails
// instead of throwing.
QVariant scalar(const kz::TkzConnectionPtr &mConn, const QString &mSql)
{
    QSqlQuery q(mConn->database());
    if (!q.exec(mSql) || !q.next())
        return QVariant();
    return q.value(0);
}

// Serialises a row object as compact UTF-8 JSON, the text form that CreateUniConnectionByJson and
// the create-and-add helpers take.
QString toJson(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// A program folder with the peer's client key (encrypted .key in keys/) and known_hosts,
// the MariaDB and sshd peers, and a fresh registry.
class ConnectionTest : public testing::Test
{
protected:
    static constexpr const char *kSshPass = "Ssh-Passphrase-7193";

    void SetUp() override
    {
        // Skips rather than fails when either peer is absent, seen as an empty PORT in the MariaDB
        // environment or an invalid SSH peer. The folder override is set before the keys are
        // written into it and before the fresh registry is made.
        FDb = peerEnv("mariadb");
        FSsh = sshPeer();
        if (FDb.value("PORT").isEmpty() || !FSsh.valid())
            GTEST_SKIP() << "mariadb or sshd peer not running";
        zentriveSetProgramFolderForTests(FDir.path());
        ASSERT_TRUE(writePeerKeys(FDir.path(), FSsh, "zttest", kSshPass));
        FConnections = zentriveConnections();
    }
    void TearDown() override
    {
        // Drops the registry, and with it the holders it owns, while the folder override still
        // points at the temporary directory; only then is the override cleared.
        FConnections.reset();
        zentriveSetProgramFolderForTests(QString());
    }

    // Direct MySQL row (usessh false, empty sshshort) built from the peer environment. Tests
    // change single keys such as port, usessh or sshshort to reach the other cases.
    QJsonObject dbRow(const QString &mAlias) const
    {
        QJsonObject o;
        o["alias"] = mAlias;
        o["caption"] = "Testdatenbank";
        o["provider"] = "MySQL";
        o["host"] = FDb.value("HOST");
        o["port"] = FDb.value("PORT");
        o["database"] = FDb.value("DATABASE");
        o["username"] = FDb.value("USER");
        o["password"] = FDb.value("PASSWORD");
        o["usessh"] = false;
        o["sshshort"] = "";
        return o;
    }
    QString sshRow(const QString &mAlias) const
    {
        // SSH row for the peer that uses the passphrase above and the key name zttest, the name
        // under which writePeerKeys stored the key.
        return sshRowJson(mAlias, FSsh.host, FSsh.port, FSsh.user, kSshPass, "zttest");
    }
    // The tunnel "ssh:test" and a database row through it.
    IzentriveConnectionPtr tunnelledDb(const QString &mCaption)
    {
        // Registers the tunnel only once, so repeated calls within one test share ssh:test instead
        // of raising on a duplicate caption, as RegistryOperations shows Add does.
        if (!FConnections->ContainsKey("ssh:test"))
            TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:test", sshRow("ssh:test"));
        QJsonObject o = dbRow(mCaption);
        o["usessh"] = true;
        o["sshshort"] = "ssh:test";
        TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, mCaption, toJson(o));
        return FConnections->Value(mCaption);
    }
    // A direct connection for killing sessions.
    kz::TkzConnectionPtr adminConnection() const
    {
        // Plain connection with the peer credentials, kept outside the registry. It is used to
        // KILL the holder's session and as a replacement connection object.
        kz::TkzConnectionPtr c = kz::TkzConnection::Create();
        c->ProviderName = "MySQL";
        c->Server = FDb.value("HOST");
        c->Port = FDb.value("PORT").toInt();
        c->Database = FDb.value("DATABASE");
        c->Username = FDb.value("USER");
        c->Password = FDb.value("PASSWORD");
        c->Connect();
        return c;
    }

    // Environment of the MariaDB peer: HOST, PORT, DATABASE, USER and PASSWORD, plus the ED_ keys
    // that the ed25519 test reads.
    QMap<QString, QString> FDb;
    SshPeer FSsh;
    // Temporary program folder, removed together with the fixture.
    QTemporaryDir FDir;
    // Fresh registry for each test, reset in TearDown.
    TzentriveConnections FConnections;
};

TEST_F(ConnectionTest, DirectDatabaseHolder)
{
    // A holder with only a caption has no type, a 600 second idle time and no connection. Loading
    // a direct row turns it into a connected database holder without a tunnel.
    IzentriveConnectionPtr c = zentriveConnection()->Caption("db:direct");
    EXPECT_EQ(c->ConnType(), ctNone);
    EXPECT_EQ(c->TimeOutSeconds(), 600);
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(c->Connection(), nullptr);

    c->CreateUniConnectionByJson(toJson(dbRow("db:mysql:direct")), nullptr);
    EXPECT_EQ(c->ConnType(), ctDB);
    EXPECT_EQ(c->Short(), "db:mysql:direct");
    EXPECT_TRUE(c->Connected());
    EXPECT_EQ(c->Tunnel(), nullptr);
    const kz::TkzConnectionPtr lConn = c->Connection();
    EXPECT_EQ(lConn->Port, FDb.value("PORT").toInt());
    EXPECT_EQ(scalar(lConn, "SELECT 6 * 7").toInt(), 42);
    EXPECT_EQ(c->Connection(), lConn); // within the idle time: the same object
}

TEST_F(ConnectionTest, PortThatIsNoNumberRaisesInBothKinds)
{
    QJsonObject o = dbRow("db:x");
    o["port"] = "33o6";
    EXPECT_FALSE(raisedMessage([&] { zentriveConnection()->CreateUniConnectionByJson(toJson(o), nullptr); }).isEmpty());
    // The replace relies on sshRowJson writing the port as the quoted text "0", which is then
    // swapped for a non-numeric value.
    const QString lSsh = sshRowJson("ssh:x", FSsh.host, 0, FSsh.user, kSshPass, "zttest").replace("\"0\"", "\"abc\"");
    EXPECT_FALSE(raisedMessage([&] { zentriveConnection()->CreateSSHConnectionByJson(lSsh); }).isEmpty());
    // Text that is not JSON at all raises as well.
    EXPECT_FALSE(raisedMessage([&] { zentriveConnection()->CreateUniConnectionByJson("{kein json", nullptr); }).isEmpty());
}

TEST_F(ConnectionTest, UnreachableDatabaseIsRegisteredUnconnected)
{
    QJsonObject o = dbRow("db:down");
    // Nothing is expected to listen on port 1. The helper still registers the entry, but it stays
    // unconnected and asking for its connection raises.
    o["port"] = "1";
    TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:down", toJson(o));
    ASSERT_TRUE(FConnections->ContainsKey("db:down"));
    IzentriveConnectionPtr c = FConnections->Items("db:down");
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(raisedMessage([&] { c->Connection(); }).isEmpty());
}

TEST_F(ConnectionTest, TunnelledDatabaseThatCannotBeReachedIsRegisteredUnconnected)
{
    // The same case behind a tunnel. A failed database row must leave the tunnel connected, so a
    // second row through ssh:test afterwards still answers a query.
    TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:test", sshRow("ssh:test"));
    QJsonObject o = dbRow("db:tdown");
    o["port"] = "1";
    o["usessh"] = true;
    o["sshshort"] = "ssh:test";
    TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:tdown", toJson(o));
    ASSERT_TRUE(FConnections->ContainsKey("db:tdown"));
    IzentriveConnectionPtr c = FConnections->Items("db:tdown");
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(raisedMessage([&] { c->Connection(); }).isEmpty());
    // the tunnel itself stays usable
    EXPECT_TRUE(FConnections->Items("ssh:test")->Connected());
    QJsonObject ok = dbRow("db:tup");
    ok["usessh"] = true;
    ok["sshshort"] = "ssh:test";
    TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:tup", toJson(ok));
    EXPECT_EQ(scalar(FConnections->Items("db:tup")->Connection(), "SELECT 3").toInt(), 3);
}

TEST_F(ConnectionTest, SshHolderHasClientAndTunnelButNoDatabase)
{
    // An SSH holder carries a client with the key name from the row and an IO handler for
    // forwards, but it has no database connection.
    TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:test", sshRow("ssh:test"));
    IzentriveConnectionPtr s = FConnections->Items("ssh:test");
    EXPECT_EQ(s->ConnType(), ctSSH);
    EXPECT_EQ(s->Short(), "ssh:test");
    ASSERT_TRUE(s->SSHClient());
    EXPECT_EQ(s->SSHClient()->PrivateKeyName, "zttest");
    EXPECT_TRUE(s->IOHandler());
    EXPECT_TRUE(s->Connected());
    EXPECT_EQ(s->Connection(), nullptr);
}

TEST_F(ConnectionTest, QueryThroughTheTunnel)
{
    IzentriveConnectionPtr c = tunnelledDb("db:mysql:tunnel");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->Tunnel());
    const kz::TkzConnectionPtr lConn = c->Connection();
    EXPECT_EQ(lConn->Server, "127.0.0.1");
    EXPECT_EQ(lConn->Port, c->Tunnel()->LocalPort());
    EXPECT_NE(lConn->Port, FDb.value("PORT").toInt());
    EXPECT_EQ(c->Tunnel()->RemotePort(), FDb.value("PORT").toInt());
    QSqlQuery q(lConn->database());
    // seq_1_to_20000 is MariaDB's sequence table. The 100-character filler per row pushes at least
    // 2,000,000 bytes back through the forward.
    ASSERT_TRUE(q.exec("SELECT seq, REPEAT('x', 100) FROM seq_1_to_20000")) << q.lastError().text().toStdString();
    qint64 lSum = 0;
    int lRows = 0;
    while (q.next()) {
        lSum += q.value(0).toLongLong();
        ++lRows;
    }
    EXPECT_EQ(lRows, 20000);
    // The sum of 1..20000 is 20000 * 20001 / 2 = 200010000, so a lost or duplicated row changes
    // it.
    EXPECT_EQ(lSum, 20000LL * 20001 / 2);
}

// Accounts of MariaDB's ed25519 plugin (alone, and "ed25519 OR mysql_native_password") log in
// directly and through the tunnel and read their row.
TEST_F(ConnectionTest, Ed25519AccountsDirectlyAndThroughTheTunnel)
{
    // Fails rather than skips when the peer has no ed25519 environment.
    ASSERT_FALSE(FDb.value("ED_USER").isEmpty()) << "mariadb peer without ed25519 accounts";
    TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:test", sshRow("ssh:test"));
    // Four cases: each of the two accounts, once direct and once through ssh:test. The alias holds
    // the user and the tunnel flag, so all four register under distinct captions.
    for (const QString &lUser : {FDb.value("ED_USER"), FDb.value("ED_OR_USER")}) {
        for (const bool lTunnel : {false, true}) {
            SCOPED_TRACE((lUser + (lTunnel ? " tunnel" : " direct")).toStdString());
            const QString lAlias = QStringLiteral("db:ed:%1:%2").arg(lUser).arg(lTunnel);
            QJsonObject o = dbRow(lAlias);
            o["database"] = FDb.value("ED_DATABASE");
            o["username"] = lUser;
            o["password"] = FDb.value("ED_PASSWORD");
            o["usessh"] = lTunnel;
            o["sshshort"] = lTunnel ? "ssh:test" : "";
            TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, lAlias, toJson(o));
            IzentriveConnectionPtr c = FConnections->Value(lAlias);
            ASSERT_TRUE(c);
            EXPECT_EQ(bool(c->Tunnel()), lTunnel);
            QSqlQuery q(c->Connection()->database());
            ASSERT_TRUE(q.exec("SELECT name, CURRENT_USER() FROM t WHERE id = 1")) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), "Zeile per ed25519");
            // CURRENT_USER() returns user@host, so the prefix check confirms that the login used
            // the named account.
            EXPECT_TRUE(q.value(1).toString().startsWith(lUser + "@"));
        }
    }
}

// A tunnelled row without a port goes to the provider's default port behind the tunnel.
TEST_F(ConnectionTest, ATunnelledRowWithoutPortUsesTheProvidersDefaultPort)
{
    // zentriveDatabaseConnection is called directly with the tunnel's IO handler and hands back
    // the forward it opened in lTunnel. With an empty port the forward's remote port is the
    // provider default: 3306 for MySQL and 1433 for SQL Server.
    TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:test", sshRow("ssh:test"));
    const struct
    {
        const char *provider;
        int port;
    } lCases[] = {{"MySQL", 3306}, {"SQL Server", 1433}};
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.provider);
        QJsonObject o = dbRow("db:noport");
        o["provider"] = QString::fromLatin1(k.provider);
        o["port"] = "";
        TzentriveSSHForwardPtr lTunnel;
        const kz::TkzConnectionPtr lConn =
            zentriveDatabaseConnection(o, FConnections->Items("ssh:test")->IOHandler(), lTunnel);
        ASSERT_TRUE(lTunnel);
        EXPECT_EQ(lTunnel->RemotePort(), k.port);
        EXPECT_EQ(lConn->Port, lTunnel->LocalPort());
        EXPECT_EQ(lConn->Server, "127.0.0.1");
    }
}

TEST_F(ConnectionTest, IdleRenewalKeepsObjectAndTunnel)
{
    // With a 1 second idle time the server session is killed from a second connection. The next
    // Connection() must return the same object on the same local port, and so the same tunnel, but
    // with a new server session id.
    IzentriveConnectionPtr c = tunnelledDb("db:mysql:renew");
    ASSERT_TRUE(c);
    c->TimeOutSeconds(1);
    const kz::TkzConnectionPtr lFirst = c->Connection();
    const int lPort = lFirst->Port;
    const qint64 lId = scalar(lFirst, "SELECT CONNECTION_ID()").toLongLong();
    ASSERT_GT(lId, 0);

    // the server drops the session between two reads
    kz::TkzConnectionPtr lAdmin = adminConnection();
    QSqlQuery lKill(lAdmin->database());
    ASSERT_TRUE(lKill.exec(QStringLiteral("KILL %1").arg(lId))) << lKill.lastError().text().toStdString();
    // 2100 ms is more than the 1 second idle time, so the next Connection() call falls after the
    // idle limit.
    QThread::msleep(2100);

    const kz::TkzConnectionPtr lSecond = c->Connection();
    EXPECT_EQ(lSecond, lFirst);
    EXPECT_EQ(lSecond->Port, lPort);
    const qint64 lNewId = scalar(lSecond, "SELECT CONNECTION_ID()").toLongLong();
    EXPECT_GT(lNewId, 0);
    EXPECT_NE(lNewId, lId);
}

TEST_F(ConnectionTest, TimeOutZeroRenewsAfterOneSecond)
{
    IzentriveConnectionPtr c = zentriveConnection();
    // The timeout is set on the holder that CreateUniConnectionByJson returns. With 0, two reads
    // less than a second apart share a session and a read after 1.1 s gets a new one, so zero
    // behaves as a one second idle time.
    c->CreateUniConnectionByJson(toJson(dbRow("db:t0")), nullptr)->TimeOutSeconds(0);
    const qint64 a = scalar(c->Connection(), "SELECT CONNECTION_ID()").toLongLong();
    const qint64 b = scalar(c->Connection(), "SELECT CONNECTION_ID()").toLongLong();
    EXPECT_EQ(a, b); // less than a second apart
    QThread::msleep(1100);
    const qint64 d = scalar(c->Connection(), "SELECT CONNECTION_ID()").toLongLong();
    EXPECT_NE(a, d);
}

TEST_F(ConnectionTest, RemovingTheSshEntryKeepsTheDatabaseWorking)
{
    IzentriveConnectionPtr c = tunnelledDb("db:mysql:keep");
    ASSERT_TRUE(c);
    // Deleting ssh:test frees its holder, as the weak pointer shows, yet the database holder keeps
    // the tunnel. The open session answers, and after a forced renewal (timeout 0, then 1.1 s) the
    // new session still uses the tunnel's local port.
    std::weak_ptr<IzentriveConnection> lSsh = FConnections->Value("ssh:test");
    TCommon::DeleteConnectionAndRemove(FConnections, "ssh:test");
    EXPECT_FALSE(FConnections->ContainsKey("ssh:test"));
    EXPECT_TRUE(lSsh.expired()); // the holder went; its tunnel lives on in the database holder
    EXPECT_EQ(scalar(c->Connection(), "SELECT 1").toInt(), 1);
    // a new database session still goes through the tunnel
    c->TimeOutSeconds(0);
    QThread::msleep(1100);
    EXPECT_EQ(scalar(c->Connection(), "SELECT 2").toInt(), 2);
    EXPECT_EQ(c->Connection()->Port, c->Tunnel()->LocalPort());
}

// One row of UseSshTable. registered tells whether the create-and-add helper keeps the row, and
// tunnelled whether the row got a tunnel.
struct UseSshCase
{
    const char *name;
    QJsonValue usessh;   // Undefined = key missing
    QJsonValue sshshort; // Undefined = key missing
    bool registered;
    bool tunnelled;
};

TEST_F(ConnectionTest, UseSshTable)
{
    // Only usessh true with sshshort naming a registered SSH entry gives a tunnel. usessh false or
    // missing ignores sshshort. usessh true with a missing, empty, unknown or database sshshort
    // leaves the row unregistered. db:plain exists so that one case can name a database entry.
    TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:test", sshRow("ssh:test"));
    TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:plain", toJson(dbRow("db:plain")));
    const QList<UseSshCase> lCases = {
        {"usessh false with a registered tunnel", false, "ssh:test", true, false},
        {"usessh missing", QJsonValue::Undefined, "ssh:test", true, false},
        {"usessh true, registered tunnel", true, "ssh:test", true, true},
        {"usessh true, sshshort missing", true, QJsonValue::Undefined, false, false},
        {"usessh true, sshshort empty", true, "", false, false},
        {"usessh true, sshshort unknown", true, "ssh:fehlt", false, false},
        {"usessh true, sshshort names a database", true, "db:plain", false, false},
    };
    int i = 0;
    for (const UseSshCase &t : lCases) {
        SCOPED_TRACE(t.name);
        const QString lCaption = QStringLiteral("db:case%1").arg(++i);
        QJsonObject o = dbRow(lCaption);
        // Both keys are removed first so that a case can leave either one out.
        o.remove("usessh");
        o.remove("sshshort");
        if (!t.usessh.isUndefined())
            o["usessh"] = t.usessh;
        if (!t.sshshort.isUndefined())
            o["sshshort"] = t.sshshort;
        TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, lCaption, toJson(o));
        ASSERT_EQ(FConnections->ContainsKey(lCaption), t.registered);
        if (!t.registered)
            continue;
        IzentriveConnectionPtr c = FConnections->Items(lCaption);
        EXPECT_EQ(bool(c->Tunnel()), t.tunnelled);
        // A tunnelled row connects to the local forward port, which differs from the database
        // port; a direct row uses the database port itself.
        EXPECT_EQ(c->Connection()->Port == FDb.value("PORT").toInt(), !t.tunnelled);
        EXPECT_EQ(scalar(c->Connection(), "SELECT 1").toInt(), 1);
    }
}

TEST_F(ConnectionTest, RegistryOperations)
{
    // Uses a separate registry r. Keys keep insertion order (b before a), Add with an existing key
    // raises and keeps the old value, keys are case sensitive, and Items on a missing key raises.
    // TryGetValue returns false and clears its out value, and removing a missing key changes
    // nothing.
    TzentriveConnections r = zentriveConnections();
    IzentriveConnectionPtr a = zentriveConnection()->Caption("a");
    IzentriveConnectionPtr b = zentriveConnection()->Caption("b");
    r->Add("b", b);
    r->Add("a", a);
    EXPECT_EQ(r->Keys(), QStringList({"b", "a"}));
    EXPECT_FALSE(raisedMessage([&] { r->Add("a", b); }).isEmpty());
    EXPECT_EQ(r->Items("a"), a); // the existing entry stays
    EXPECT_FALSE(r->ContainsKey("A"));
    EXPECT_FALSE(raisedMessage([&] { r->Items("fehlt"); }).isEmpty());
    IzentriveConnectionPtr lOut = a;
    EXPECT_FALSE(r->TryGetValue("fehlt", lOut));
    EXPECT_EQ(lOut, nullptr);
    TCommon::DeleteConnectionAndRemove(r, "fehlt");
    EXPECT_EQ(r->Count(), 2);
    TCommon::DeleteConnectionAndRemove(r, "b");
    EXPECT_EQ(r->Keys(), QStringList({"a"}));

    // an SSH row the host key check refuses adds nothing
    writeFile(FDir.filePath("keys/known_hosts"), "");
    EXPECT_FALSE(raisedMessage([&] {
                     TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:refused", sshRow("ssh:refused"));
                 }).isEmpty());
    EXPECT_FALSE(FConnections->ContainsKey("ssh:refused"));
    // a duplicate caption fails and keeps the first entry
    writeFile(FDir.filePath("keys/known_hosts"), readFile(FSsh.knownHosts));
    TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:dup", toJson(dbRow("db:dup")));
    IzentriveConnectionPtr lFirst = FConnections->Value("db:dup");
    EXPECT_FALSE(raisedMessage([&] {
                     TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:dup", toJson(dbRow("db:dup")));
                 }).isEmpty());
    EXPECT_EQ(FConnections->Value("db:dup"), lFirst);
}

TEST_F(ConnectionTest, CreateUniConnectionFromASettingsFileSection)
{
    writeFile(FDir.filePath("test.ini"),
              QStringLiteral("[Datenbank]\nServer=%1\nPort=%2\nDatabase=%3\nUsername=%4\nPassword=%5\n")
                  .arg(FDb.value("HOST"), FDb.value("PORT"), FDb.value("DATABASE"), FDb.value("USER"),
                       FDb.value("PASSWORD"))
                  .toUtf8());
    IzentriveConnectionPtr c = zentriveConnection();
    c->CreateUniConnectionByJson(toJson(dbRow("db:ini")), nullptr);
    // A weak_ptr, so the test itself holds no reference that would keep the old connection alive.
    std::weak_ptr<kz::TkzConnection> lOld = c->Connection();
    // Loads the ini section over an already connected holder. The section has no provider key, and
    // the result below shows MySQL as the default.
    c->CreateUniConnection(kz::kzIniFile(FDir.filePath("test.ini")), "Datenbank");
    EXPECT_TRUE(lOld.expired()); // the previous connection is freed
    const kz::TkzConnectionPtr lConn = c->Connection();
    EXPECT_EQ(lConn->ProviderName, "MySQL"); // the default provider
    EXPECT_EQ(lConn->Port, FDb.value("PORT").toInt());
    EXPECT_EQ(scalar(lConn, "SELECT 5").toInt(), 5);
}

TEST_F(ConnectionTest, ConnectionWriterReleasesTheReplacedConnection)
{
    IzentriveConnectionPtr c = zentriveConnection();
    c->CreateUniConnectionByJson(toJson(dbRow("db:w")), nullptr);
    std::weak_ptr<kz::TkzConnection> lOld = c->Connection();
    kz::TkzConnectionPtr lNew = adminConnection();
    // The writer releases the replaced connection, as the expired weak pointer shows.
    c->Connection(lNew);
    EXPECT_TRUE(lOld.expired());
    EXPECT_EQ(c->Connection(), lNew);
    c->Connection(lNew); // the same one again changes nothing
    EXPECT_EQ(c->Connection(), lNew);
}

TEST_F(ConnectionTest, NoSecretInAnyLogLine)
{
    // Collects every log line through the test sink while the paths that handle secrets run: a
    // tunnelled connect and query, a failing connect, a refused SSH host key and an entry removal.
    // No line, and not the refused SSH error text either, may contain the database password or the
    // SSH passphrase.
    QStringList lLines;
    QMutex lMutex;
    kz::TkzLog::SetTestSink([&](const QString &mLine) {
        // The mutex serialises appends to lLines made by the sink.
        QMutexLocker l(&lMutex);
        lLines << mLine;
    });
    IzentriveConnectionPtr c = tunnelledDb("db:mysql:log");
    ASSERT_TRUE(c);
    scalar(c->Connection(), "SELECT 1");
    QJsonObject o = dbRow("db:fail");
    o["port"] = "1";
    TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:fail", toJson(o));
    raisedMessage([&] { FConnections->Items("db:fail")->Connection(); });
    writeFile(FDir.filePath("keys/known_hosts"), "");
    const QString lError = raisedMessage([&] {
        TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:x", sshRow("ssh:x"));
    });
    TCommon::DeleteConnectionAndRemove(FConnections, "db:mysql:log");
    // Cleared before the checks, so the sink no longer refers to the local list and mutex once the
    // test returns.
    kz::TkzLog::SetTestSink({});

    ASSERT_FALSE(lLines.isEmpty());
    // These two phrases prove the sink captured both the database connect path and the SSH create
    // path.
    EXPECT_TRUE(lLines.join('\n').contains("lConn DB connected"));
    EXPECT_TRUE(lLines.join('\n').contains("Create SSH and Add"));
    for (const QString &lLine : lLines + QStringList{lError}) {
        EXPECT_FALSE(lLine.contains(FDb.value("PASSWORD"))) << lLine.toStdString();
        EXPECT_FALSE(lLine.contains(kSshPass)) << lLine.toStdString();
    }
    // the settings text is logged without its secrets (not merely masked)
    const QString lLogged = zentriveSettingsForLog(toJson(dbRow("db:x")));
    EXPECT_FALSE(lLogged.contains("password"));
    EXPECT_TRUE(lLogged.contains("db:x"));
}

// The channel of a tunnelled row's login follows the tunnel's destination, not its local end.
class TunnelLoginTest : public TMySQLLoginTest
{
};

// Connect callback handed to the shared login helpers of TMySQLLoginTest. It uses the connection's
// own Connect and expects it to succeed.
void driverConnect(kz::TkzConnection &mConnection)
{
    mConnection.Connect();
    EXPECT_TRUE(mConnection.Connected());
}

TEST_F(TunnelLoginTest, Sha2ByTheTunnelsDestination)
{
    ExpectSha2ByTheTunnelsDestination(driverConnect, QStringLiteral("qt"));
}

TEST_F(TunnelLoginTest, NativeAndEd25519AccountsEitherWay)
{
    ExpectMariaDBAccountsEitherWay(driverConnect);
}

// The row's host reaches the connection (and its copies) as the tunnel's destination.
TEST_F(ConnectionTest, ATunnelledRowKeepsItsHostAsTheTunnelsDestination)
{
    TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:test", sshRow("ssh:test"));
    for (const char *lHost : {"127.0.0.1", "localhost", "db.campus.example"}) {
        SCOPED_TRACE(lHost);
        QJsonObject o = dbRow("db:target");
        o["host"] = QString::fromLatin1(lHost);
        TzentriveSSHForwardPtr lTunnel;
        const kz::TkzConnectionPtr lConn =
            zentriveDatabaseConnection(o, FConnections->Items("ssh:test")->IOHandler(), lTunnel);
        ASSERT_TRUE(lTunnel);
        EXPECT_EQ(lConn->Server, "127.0.0.1");
        EXPECT_EQ(lConn->TunnelTarget, QString::fromLatin1(lHost));
        EXPECT_EQ(lConn->Clone()->TunnelTarget, lConn->TunnelTarget);
    }
    TzentriveSSHForwardPtr lNone;
    EXPECT_TRUE(zentriveDatabaseConnection(dbRow("db:direct"), nullptr, lNone)->TunnelTarget.isEmpty());
}

// A database row naming a CA file (relative: in the program folder) gets the server's
// certificate checked against it.
class CAFileRowTest : public TMySQLStandinTest
{
protected:
    // Clears the program folder override that the test below sets for itself.
    void TearDown() override { zentriveSetProgramFolderForTests(QString()); }
};

TEST_F(CAFileRowTest, TheRowsCAFileChecksTheServerCertificate)
{
    // REMOTE_NAME is a name of this machine that resolves to a loopback address, so the server
    // certificate is checked against a host name. Without one the test skips.
    const QString lName = FEnv.value("REMOTE_NAME");
    if (lName.isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    QTemporaryDir lDir;
    zentriveSetProgramFolderForTests(lDir.path());
    QDir().mkpath(lDir.filePath("keys"));
    ASSERT_TRUE(zt::test::copyFile(FEnv.value("CA_FILE"), lDir.filePath("keys/campus-ca.pem")));
    ASSERT_TRUE(zt::test::copyFile(FEnv.value("OTHER_CA_FILE"), lDir.filePath("keys/other-ca.pem")));
    // Both CA files are given as paths relative to the program folder. Only the campus file counts
    // as the right CA (lRight). That row connects over TLS with CAFile resolved to the absolute
    // keys path. With the other file the holder stays unconnected, Connection() throws, and no
    // login packet from that account is recorded.
    for (const char *lCA : {"keys/campus-ca.pem", "keys/other-ca.pem"}) {
        SCOPED_TRACE(lCA);
        const bool lRight = QString::fromLatin1(lCA).contains("campus");
        QJsonObject o;
        o["alias"] = "db:tls";
        o["provider"] = "MySQL";
        o["host"] = lName;
        o["port"] = FEnv.value("TLS_PORT");
        o["database"] = "zt";
        o["username"] = lRight ? "holder_right_ca" : "holder_other_ca";
        o["password"] = "Holder-Geheimnis-5";
        o["cafile"] = QString::fromLatin1(lCA);
        IzentriveConnectionPtr c = zentriveConnection()->CreateUniConnectionByJson(toJson(o), nullptr);
        EXPECT_EQ(c->Connected(), lRight);
        if (lRight) {
            EXPECT_EQ(c->Connection()->CAFile, lDir.filePath("keys/campus-ca.pem"));
            // Packets recorded for that account; the last one must have been sent over TLS.
            const QList<TStandinPacket> lSent = packetsOf("holder_right_ca");
            ASSERT_TRUE(hasStage(lSent, "login"));
            EXPECT_TRUE(lSent.last().Tls);
        } else {
            EXPECT_THROW(c->Connection(), kz::EkzException);
            EXPECT_FALSE(hasStage(packetsOf("holder_other_ca"), "login"));
        }
    }
}

} // namespace

// The port text of a database row: empty is the provider's default, anything that is not a
// whole number raises a conversion error at build time for every provider, SQLite included.
TEST_F(ConnectionTest, APortTextThatIsNoWholeNumberRaisesForEveryProvider)
{
    // For three providers and five non-integer port texts, both the holder's JSON path and
    // zentriveDatabaseConnection raise, and the holder's message quotes the offending text. SQLite
    // rows get an empty host and a file in the program folder as their database.
    const QString lSqliteFile = FDir.filePath("port.db");
    for (const char *lProvider : {"MySQL", "SQLite", "SQL Server"}) {
        for (const char *lPort : {"abc", "33o6", "1.5", "3306x", "-"}) {
            SCOPED_TRACE(std::string(lProvider) + " port " + lPort);
            QJsonObject o = dbRow("db:port");
            o["provider"] = lProvider;
            o["port"] = lPort;
            if (QLatin1String(lProvider) == QLatin1String("SQLite")) {
                o["host"] = "";
                o["database"] = lSqliteFile;
            }
            const QString lError =
                raisedMessage([&] { zentriveConnection()->CreateUniConnectionByJson(toJson(o), nullptr); });
            EXPECT_TRUE(lError.contains(QStringLiteral("„%1“ ist kein gültiger ganzzahliger Wert für „port“")
                                            .arg(QString::fromLatin1(lPort))))
                << lError.toStdString();
            TzentriveSSHForwardPtr lTunnel;
            // With no IO handler, and so no tunnel, the direct build raises the same way.
            EXPECT_THROW(zentriveDatabaseConnection(o, nullptr, lTunnel), kz::EkzException);
        }
    }
    // Empty: the provider's default (none for SQLite), and the SQLite row opens.
    for (const char *lPort : {"", " "}) {
        // An empty text and a single space both count as empty. The MySQL row gets port 0, and the
        // SQLite row opens with port 0.
        QJsonObject o = dbRow("db:port");
        o["port"] = lPort;
        TzentriveSSHForwardPtr lTunnel;
        EXPECT_EQ(zentriveDatabaseConnection(o, nullptr, lTunnel)->Port, 0) << lPort;
        o["provider"] = "SQLite";
        o["host"] = "";
        o["database"] = lSqliteFile;
        const IzentriveConnectionPtr h = zentriveConnection()->CreateUniConnectionByJson(toJson(o), nullptr);
        EXPECT_TRUE(h->Connected()) << lPort;
        EXPECT_EQ(h->Connection()->Port, 0);
    }
}
