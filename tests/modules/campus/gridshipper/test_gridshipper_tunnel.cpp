// The dump writer on a campus connection that runs through an SSH tunnel: it connects to the
// tunnel's local forwarded port, and the dump restores to an equal table.
#include "tests/support/mysqllogin.h"
#include "tests/support/sshtestsupport.h"
#include "tests/support/campustestbed.h"
#include "tests/support/tcprelay.h"
#include "tests/modules/campus/gridshipper/dumptestkit.h"

#include "framework/connection/zentriveconnection.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"
#include "modules/campus/gridshipper/tabledump.h"

#include "Common/base/kzexception.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zt::test;

namespace {

// The sshd peer and a program folder of the test's own for its keys, reset when the test ends
// (also when an assertion ends it early).
class GridshipperTunnel : public ::testing::Test
{
protected:
    // Points the program folder at this test's temporary directory, so the keys written by
    // addPeerTunnel land there. gtest runs TearDown even after a fatal assertion, which resets the
    // folder.
    void SetUp() override
    {
        FSsh = sshPeer();
        ASSERT_TRUE(FSsh.valid()) << "sshd fixture missing";
        zentrive::zentriveSetProgramFolderForTests(FDir.path());
    }
    void TearDown() override { zentrive::zentriveSetProgramFolderForTests(QString()); }
    // The sshd peer's host, port, user and host key, filled in by SetUp.
    SshPeer FSsh;
    // Destroyed after TearDown has cleared the program-folder override.
    QTemporaryDir FDir;
};

} // namespace

// Registers the SSH row "ssh:campus", then a MySQL row that names it through usessh and sshshort.
// The login built from the resulting connection must point at the tunnel, not the database.
TEST_F(GridshipperTunnel, DumpThroughTheLocalForwardedPort)
{
    const auto lDb = campusEnv();
    ASSERT_FALSE(lDb.isEmpty()) << "campus database fixture missing";
    zentrive::TzentriveConnections lRegistry = zentrive::zentriveConnections();
    ASSERT_TRUE(addPeerTunnel(lRegistry, FDir.path(), "ssh:campus", FSsh, "Tunnel-Pass-31"));
    QJsonObject o;
    o["alias"] = "db:mysql:p7:tunnel";
    o["caption"] = "Pq7 über SSH";
    o["provider"] = "MySQL";
    o["host"] = lDb.value("HOST");
    o["port"] = lDb.value("PORT");
    o["database"] = lDb.value("DATABASE");
    o["username"] = lDb.value("USER");
    o["password"] = lDb.value("PASSWORD");
    o["usessh"] = true;
    o["sshshort"] = "ssh:campus";
    // The row is passed as compact JSON text, and the registry stores the resulting holder under
    // the same alias.
    zentrive::TCommon::CreateUniConnectionAndAdd(lRegistry, nullptr, "db:mysql:p7:tunnel",
                                                 QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    const zentrive::IzentriveConnectionPtr lHolder = lRegistry->Value("db:mysql:p7:tunnel");
    ASSERT_TRUE(lHolder);
    ASSERT_TRUE(lHolder->Tunnel());

    const gridshipper::TDumpLogin lLogin = gridshipper::TDumpLogin::FromConnection(*lHolder->Connection());
    EXPECT_EQ(lLogin.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(lLogin.Port, lHolder->Tunnel()->LocalPort());
    EXPECT_NE(lLogin.Port, lDb.value("PORT").toInt());
    gridshipper::TTableDump lDump(lLogin);
    const QString lFile = FDir.filePath("export_typezoo.tab");
    // DumpToFile on export_typezoo is expected to return 4.
    EXPECT_EQ(lDump.DumpToFile(QStringLiteral("export_typezoo"), lFile), 4);
    // The dump file is replayed into a fresh database with the mariadb client. Its table checksum
    // must then equal the source's.
    recreateDatabase(QStringLiteral("pq7_gs_tunnel"));
    QFile f(lFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const TClientRun r = mariadbClient({QStringLiteral("pq7_gs_tunnel")}, f.readAll());
    ASSERT_EQ(r.Exit, 0) << r.Output.toStdString();
    EXPECT_EQ(checksumOf(QStringLiteral("pq7_gs_tunnel"), QStringLiteral("export_typezoo")),
              checksumOf(lDb.value("DATABASE"), QStringLiteral("export_typezoo")));
    mariadbExec(QString(), QStringLiteral("DROP DATABASE pq7_gs_tunnel;"));
    // Clears the registry, which holds the SSH holder and the database connection that runs
    // through its tunnel.
    lRegistry->Clear();
}

// Accounts of MariaDB's ed25519 plugin (alone, and "ed25519 OR mysql_native_password") dump
// their table directly and through the tunnel.
TEST_F(GridshipperTunnel, Ed25519AccountsDumpDirectlyAndThroughTheTunnel)
{
    // Two accounts, each dumped directly and through the tunnel, give four cases. Both use the
    // fixture's shared ED_PASSWORD and ED_DATABASE.
    const auto lDb = peerEnv("mariadb");
    ASSERT_FALSE(lDb.value("ED_USER").isEmpty()) << "mariadb fixture without ed25519 accounts";
    zentrive::TzentriveConnections lRegistry = zentrive::zentriveConnections();
    ASSERT_TRUE(addPeerTunnel(lRegistry, FDir.path(), "ssh:ed", FSsh, "Tunnel-Pass-31"));
    for (const QString &lUser : {lDb.value("ED_USER"), lDb.value("ED_OR_USER")}) {
        for (const bool lTunnel : {false, true}) {
            SCOPED_TRACE((lUser + (lTunnel ? " tunnel" : " direct")).toStdString());
            // The alias includes the user and the tunnel flag, so each of the four cases registers
            // its own row.
            const QString lAlias = QStringLiteral("db:ed:%1:%2").arg(lUser).arg(lTunnel);
            QJsonObject o;
            o["alias"] = lAlias;
            o["provider"] = "MySQL";
            o["host"] = lDb.value("HOST");
            o["port"] = lDb.value("PORT");
            o["database"] = lDb.value("ED_DATABASE");
            o["username"] = lUser;
            o["password"] = lDb.value("ED_PASSWORD");
            o["usessh"] = lTunnel;
            // A direct row gets an empty sshshort along with usessh false. Tunnel() is then
            // expected to be null.
            o["sshshort"] = lTunnel ? "ssh:ed" : "";
            zentrive::TCommon::CreateUniConnectionAndAdd(lRegistry, nullptr, lAlias,
                                                         QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
            const zentrive::IzentriveConnectionPtr lHolder = lRegistry->Value(lAlias);
            ASSERT_TRUE(lHolder);
            EXPECT_EQ(bool(lHolder->Tunnel()), lTunnel);
            gridshipper::TTableDump lDump(gridshipper::TDumpLogin::FromConnection(*lHolder->Connection()));
            QBuffer lOut;
            lOut.open(QIODevice::WriteOnly);
            // Table t is expected to yield 1 from Dump, and its output must contain the quoted row
            // text.
            EXPECT_EQ(lDump.Dump(QStringLiteral("t"), lOut), 1);
            EXPECT_TRUE(lOut.data().contains("'Zeile per ed25519'")) << lOut.data().left(2000).toStdString();
        }
    }
    lRegistry->Clear();
}

namespace {

// A campus MySQL row without SSH fields, which zentriveDatabaseConnection below pairs with a
// handler. The port is taken as text, so a test can name port "1", where nobody listens.
QJsonObject campusRow(const QString &mAlias, const QString &mPort)
{
    const auto lDb = campusEnv();
    QJsonObject o;
    o["alias"] = mAlias;
    o["provider"] = "MySQL";
    o["host"] = lDb.value("HOST");
    o["port"] = mPort;
    o["database"] = lDb.value("DATABASE");
    o["username"] = lDb.value("USER");
    o["password"] = lDb.value("PASSWORD");
    return o;
}

} // namespace

// The SSH server cannot reach the database (nobody listens on the row's port): the dump's
// connect names the SSH server, the row's server and the SSH server's reason, German first.
TEST_F(GridshipperTunnel, AForwardTheSSHServerRefusesIsNamedAsSuch)
{
    // The handler sets up a forward to the database host on port 1. The SSH server refuses it, and
    // the dump's Connect must report that refusal in German.
    const auto lDb = campusEnv();
    ASSERT_FALSE(lDb.isEmpty()) << "campus database fixture missing";
    zentrive::TzentriveConnections lRegistry = zentrive::zentriveConnections();
    ASSERT_TRUE(addPeerTunnel(lRegistry, FDir.path(), "ssh:campus", FSsh, "Tunnel-Pass-31"));
    const zentrive::TzentriveSSHIOHandlerPtr lHandler = lRegistry->Value("ssh:campus")->IOHandler();
    ASSERT_TRUE(lHandler);
    zentrive::TzentriveSSHForwardPtr lTunnel;
    const kz::TkzConnectionPtr lConnection =
        zentrive::zentriveDatabaseConnection(campusRow("db:mysql:p7:weg", "1"), lHandler, lTunnel);
    ASSERT_TRUE(lTunnel);
    gridshipper::TTableDump lDump(gridshipper::TDumpLogin::FromConnection(*lConnection));
    const QString lText = raisedMessage([&] { lDump.Connect(); });
    // The expected text names the SSH server's host:port, the row alias, and the database host
    // with port 1.
    const QString lRefused = QStringLiteral("für den Export fehlgeschlagen: Der SSH-Server %1:%2 erreicht den Datenbankserver "
                                            "„db:mysql:p7:weg“ (%3:1) nicht: ")
                                 .arg(FSsh.host)
                                 .arg(FSsh.port)
                                 .arg(lDb.value("HOST"));
    EXPECT_TRUE(lText.contains(lRefused)) << lText.toStdString();
    EXPECT_TRUE(lText.contains(QStringLiteral("Connection refused"))) << lText.toStdString();
    // The German explanation has to appear before any "handshake" text.
    EXPECT_LT(lText.indexOf(lRefused), lText.indexOf(QStringLiteral("handshake"))) << lText.toStdString();
    // The same forward to a database that answers: no refusal of before is named.
    lTunnel.reset();
    const kz::TkzConnectionPtr lGood =
        zentrive::zentriveDatabaseConnection(campusRow("db:mysql:p7:da", lDb.value("PORT")), lHandler, lTunnel);
    gridshipper::TTableDump lGoodDump(gridshipper::TDumpLogin::FromConnection(*lGood));
    QBuffer lOut;
    lOut.open(QIODevice::WriteOnly);
    EXPECT_EQ(lGoodDump.Dump(QStringLiteral("order"), lOut), 3);
    lRegistry->Clear();
}

// The tunnel's session ends under the dump's connection: the dump names the tunnel.
TEST_F(GridshipperTunnel, ALostTunnelIsNamedByTheDump)
{
    const auto lDb = campusEnv();
    ASSERT_FALSE(lDb.isEmpty()) << "campus database fixture missing";
    // The relay sits between the SSH client and sshd, so the test can cut the SSH session without
    // touching the database.
    TTcpRelay lRelay(FSsh.host, FSsh.port);
    ASSERT_GT(lRelay.Port(), 0);
    ASSERT_TRUE(writePeerKeys(FDir.path(), FSsh, "zttest", "Tunnel-Pass-31"));
    // The relay's address carries the peer's host key.
    QByteArray lKnown = readFile(FDir.filePath("keys/known_hosts"));
    const QList<QByteArray> lKey = readFile(FSsh.hostKeyPub).trimmed().split(' ');
    lKnown += "[127.0.0.1]:" + QByteArray::number(lRelay.Port()) + ' ' + lKey.value(0) + ' ' + lKey.value(1) + '\n';
    writeFile(FDir.filePath("keys/known_hosts"), lKnown);
    zentrive::TzentriveConnections lRegistry = zentrive::zentriveConnections();
    zentrive::TCommon::CreateSSHConnectionAndAdd(lRegistry, nullptr, "ssh:relay",
                                                 sshRowJson("ssh:relay", "127.0.0.1", lRelay.Port(), FSsh.user,
                                                            "Tunnel-Pass-31", "zttest"));
    const zentrive::IzentriveConnectionPtr lSshHolder = lRegistry->Value("ssh:relay");
    ASSERT_TRUE(lSshHolder && lSshHolder->IOHandler());
    lSshHolder->IOHandler()->SetKeepAlive(600, 10);
    zentrive::TzentriveSSHForwardPtr lTunnel;
    const kz::TkzConnectionPtr lConnection =
        zentrive::zentriveDatabaseConnection(campusRow("db:mysql:p7:ssh", lDb.value("PORT")), lSshHolder->IOHandler(), lTunnel);
    gridshipper::TTableDump lDump(gridshipper::TDumpLogin::FromConnection(*lConnection));
    // Connects first, so the cut below lands under an established dump connection.
    lDump.Connect();
    ASSERT_TRUE(lRelay.Cut());
    QElapsedTimer lTimer;
    lTimer.start();
    // Polls every 20 ms for up to 5 s until the SSH client notices the cut.
    while (lSshHolder->SSHClient()->Connected() && lTimer.elapsed() < 5000)
        QThread::msleep(20);
    ASSERT_FALSE(lSshHolder->SSHClient()->Connected());
    QBuffer lOut;
    lOut.open(QIODevice::WriteOnly);
    const QString lText = raisedMessage([&] { lDump.Dump(QStringLiteral("order"), lOut); });
    // The error must open with the interrupted-tunnel text, naming the relay's address, the alias,
    // and the database host:port.
    EXPECT_TRUE(lText.startsWith(QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 zum Datenbankserver „db:mysql:p7:ssh“ "
                                                "(%2:%3) wurde unterbrochen.")
                                     .arg(lRelay.Port())
                                     .arg(lDb.value("HOST"), lDb.value("PORT"))))
        << lText.toStdString();
    // A lost tunnel must not be reported as a timeout ("Zeitlimit").
    EXPECT_FALSE(lText.contains(QStringLiteral("Zeitlimit"))) << lText.toStdString();
    lRegistry->Clear();
}

namespace {

// The channel of the dump's login follows the tunnel's destination as the driver's does.
class DumpTunnelLoginTest : public TMySQLLoginTest
{
};

// Beyond connecting, it checks that FromConnection copies the connection's TunnelTarget into the
// login.
void dumpConnect(kz::TkzConnection &mConnection)
{
    const gridshipper::TDumpLogin lLogin = gridshipper::TDumpLogin::FromConnection(mConnection);
    EXPECT_EQ(lLogin.TunnelTarget, mConnection.TunnelTarget);
    gridshipper::TTableDump lDump(lLogin);
    lDump.Connect();
}

} // namespace

TEST_F(DumpTunnelLoginTest, Sha2ByTheTunnelsDestination)
{
    // The shared check runs with this dump connect, and the channel's sha2 rules follow the
    // tunnel's destination.
    ExpectSha2ByTheTunnelsDestination(dumpConnect, QStringLiteral("dump"));
}

TEST_F(DumpTunnelLoginTest, NativeAndEd25519AccountsEitherWay)
{
    // The shared native and ed25519 account checks run with this dump connect.
    ExpectMariaDBAccountsEitherWay(dumpConnect);
}
