// Lost connections and tunnels, through the TCP relay of tests/peers/relay in front of the
// MariaDB or the sshd peer: a silent server ends a statement with the timeout, a closed one is
// noticed, and the next read of a holder's Connection opens connection (and tunnel) again.
#include "framework/connection/zentriveconnection.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include "tests/support/controlcharacters.h"
#include "tests/support/sshtestsupport.h"
#include "tests/support/tcprelay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QSqlDriver>
#include <QThread>

#include <gtest/gtest.h>
#include <mysql.h>

#include <atomic>
#include <future>
#include <thread>

using namespace zentrive;
using namespace zt::test;

namespace {

// Column "v" of the first row, read as the modules read.
qint64 scalar(const kz::TkzConnectionPtr &mConn, const QString &mSql)
{
    return kz::kzDSFromSQL(mConn, mSql)->AsI(QStringLiteral("v"));
}

QString toJson(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Waits up to mSeconds for mDone.
bool waitFor(const std::function<bool()> &mDone, int mSeconds)
{
    QElapsedTimer lTimer;
    lTimer.start();
    while (!mDone()) {
        if (lTimer.elapsed() > mSeconds * 1000)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class ConnectionLossTest : public testing::Test
{
protected:
    static constexpr const char *kSshPass = "Relay-Pass-5521";

    void SetUp() override
    {
        FDb = peerEnv("mariadb");
        FSsh = sshPeer();
        if (FDb.value("PORT").isEmpty() || !FSsh.valid())
            GTEST_FAIL() << "mariadb or sshd peer not running";
        zentriveSetProgramFolderForTests(FDir.path());
        ASSERT_TRUE(writePeerKeys(FDir.path(), FSsh, "zttest", kSshPass));
        FConnections = zentriveConnections();
        kz::TkzLog::SetTestSink([this](const QString &mLine) {
            QMutexLocker l(&FLogMutex);
            FLog << mLine;
        });
    }
    void TearDown() override
    {
        kz::TkzLog::SetTestSink({});
        FConnections.reset();
        zentriveSetProgramFolderForTests(QString());
    }
    bool logged(const QString &mText)
    {
        QMutexLocker l(&FLogMutex);
        return FLog.join('\n').contains(mText);
    }

    QJsonObject dbRow(const QString &mAlias, int mPort) const
    {
        QJsonObject o;
        o["alias"] = mAlias;
        o["caption"] = "Testdatenbank";
        o["provider"] = "MySQL";
        o["host"] = FDb.value("HOST");
        o["port"] = QString::number(mPort);
        o["database"] = FDb.value("DATABASE");
        o["username"] = FDb.value("USER");
        o["password"] = FDb.value("PASSWORD");
        o["usessh"] = false;
        return o;
    }
    IzentriveConnectionPtr directDb(const QString &mAlias, int mPort)
    {
        TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, mAlias, toJson(dbRow(mAlias, mPort)));
        return FConnections->Value(mAlias);
    }
    // An SSH row on mSshPort (the relay's, whose host key is recorded as the peer's) and a
    // database row through it to the MariaDB peer on mDbPort.
    IzentriveConnectionPtr tunnelledDb(const QString &mAlias, int mSshPort, int mDbPort)
    {
        QByteArray lKnown = readFile(FDir.filePath("keys/known_hosts"));
        const QList<QByteArray> lKey = readFile(FSsh.hostKeyPub).trimmed().split(' ');
        lKnown += "[127.0.0.1]:" + QByteArray::number(mSshPort) + ' ' + lKey.value(0) + ' ' + lKey.value(1) + '\n';
        writeFile(FDir.filePath("keys/known_hosts"), lKnown);
        TCommon::CreateSSHConnectionAndAdd(FConnections, nullptr, "ssh:relay",
                                           sshRowJson("ssh:relay", "127.0.0.1", mSshPort, FSsh.user, kSshPass, "zttest"));
        QJsonObject o = dbRow(mAlias, mDbPort);
        o["usessh"] = true;
        o["sshshort"] = "ssh:relay";
        TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, mAlias, toJson(o));
        return FConnections->Value(mAlias);
    }
    // The holder's connection with other timeouts (taken at its next connect).
    static void setReadTimeout(const IzentriveConnectionPtr &mHolder, int mSeconds)
    {
        const kz::TkzConnectionPtr c = mHolder->Connection();
        c->ReadTimeoutSeconds = mSeconds;
        c->Disconnect();
    }

    QMap<QString, QString> FDb;
    SshPeer FSsh;
    QTemporaryDir FDir;
    TzentriveConnections FConnections;
    QMutex FLogMutex;
    QStringList FLog;
};

TEST_F(ConnectionLossTest, SilentServerEndsTheStatementWithTheTimeoutAndTheSameHolderWorksAgain)
{
    TTcpRelay lRelay(FDb.value("HOST"), FDb.value("PORT").toInt());
    ASSERT_GT(lRelay.Port(), 0);
    const IzentriveConnectionPtr h = directDb("db:mysql:relay", lRelay.Port());
    ASSERT_TRUE(h);
    const kz::TkzConnectionPtr lConn = h->Connection();
    EXPECT_EQ(lConn->ReadTimeoutSeconds, kz::TkzConnection::DefaultReadTimeoutSeconds);
    setReadTimeout(h, 2);
    ASSERT_EQ(scalar(h->Connection(), "SELECT 1 AS v"), 1);

    ASSERT_TRUE(lRelay.Silent());
    QElapsedTimer lTimer;
    lTimer.start();
    const QString lError = raisedMessage([&] { scalar(h->Connection(), "SELECT 2 AS v"); });
    const qint64 lTook = lTimer.elapsed();
    EXPECT_GE(lTook, 1500);
    EXPECT_LT(lTook, 10000);
    EXPECT_TRUE(lError.contains("hat nicht geantwortet (Zeitlimit 2 Sekunden)")) << lError.toStdString();
    // The row's server, before the driver's text.
    const QString lServer = QStringLiteral("„db:mysql:relay“ (127.0.0.1:%1)").arg(lRelay.Port());
    EXPECT_TRUE(lError.contains(lServer)) << lError.toStdString();
    EXPECT_LT(lError.indexOf(lServer), lError.indexOf("Lost connection")) << lError.toStdString();

    ASSERT_TRUE(lRelay.Forward());
    EXPECT_EQ(scalar(h->Connection(), "SELECT 3 AS v"), 3);
    EXPECT_EQ(h->Connection(), lConn) << "renewed in place";
    EXPECT_TRUE(logged(QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen.").arg(lServer)));
    EXPECT_TRUE(logged(QStringLiteral("Die Verbindung zum Datenbankserver %1 ist wieder geöffnet.").arg(lServer)));
}

// A server that never greets: the connect ends by its timeout and says so before the driver's
// text (whose errno tells nothing).
TEST_F(ConnectionLossTest, AConnectToASilentServerNamesTheConnectTimeout)
{
    TTcpRelay lRelay(FDb.value("HOST"), FDb.value("PORT").toInt());
    ASSERT_GT(lRelay.Port(), 0);
    ASSERT_TRUE(lRelay.Silent());
    TzentriveSSHForwardPtr lNoTunnel;
    const kz::TkzConnectionPtr c = zentriveDatabaseConnection(dbRow("db:mysql:stumm", lRelay.Port()), nullptr, lNoTunnel);
    c->ConnectTimeoutSeconds = 2;
    QElapsedTimer lTimer;
    lTimer.start();
    const QString lError = raisedMessage([&] { c->Connect(); });
    EXPECT_GE(lTimer.elapsed(), 1500);
    EXPECT_LT(lTimer.elapsed(), 10000);
    const QString lLead = QStringLiteral("Verbindung zur Datenbank fehlgeschlagen: Datenbankserver „db:mysql:stumm“ (127.0.0.1:%1): "
                                         "Der Server hat nicht geantwortet (Zeitlimit 2 Sekunden). ")
                              .arg(lRelay.Port());
    EXPECT_TRUE(lError.startsWith(lLead)) << lError.toStdString();
    EXPECT_EQ(c->LoginError(), lError.mid(lError.indexOf(QStringLiteral("Der Server"))));
    ASSERT_TRUE(lRelay.Forward());
    // A server that answers at once is no timeout, whatever it says.
    TzentriveSSHForwardPtr lNone;
    const kz::TkzConnectionPtr lClosed = zentriveDatabaseConnection(dbRow("db:mysql:zu", 1), nullptr, lNone);
    const QString lRefused = raisedMessage([&] { lClosed->Connect(); });
    EXPECT_FALSE(lRefused.contains(QStringLiteral("Zeitlimit"))) << lRefused.toStdString();
    EXPECT_FALSE(lRefused.isEmpty());
}

// The SSH server cannot reach the database (nobody listens on the row's port): a module's use
// of the holder names the SSH server, the row's server and the SSH server's reason, German
// first; a forward of the same tunnel to a database that answers is not touched by it.
TEST_F(ConnectionLossTest, AForwardTheSSHServerRefusesIsNamedByTheHolder)
{
    const IzentriveConnectionPtr h = tunnelledDb("db:mysql:unerreichbar", FSsh.port, 1);
    ASSERT_TRUE(h && h->Tunnel());
    const QString lError = raisedMessage([&] { scalar(h->Connection(), "SELECT 1 AS v"); });
    const QString lRefused = QStringLiteral("Verbindung zur Datenbank fehlgeschlagen: Datenbankserver „db:mysql:unerreichbar“ "
                                            "(%1:1): Der SSH-Server 127.0.0.1:%2 erreicht den Datenbankserver "
                                            "„db:mysql:unerreichbar“ (%1:1) nicht: ")
                                 .arg(FDb.value("HOST"))
                                 .arg(FSsh.port);
    EXPECT_TRUE(lError.startsWith(lRefused)) << lError.toStdString();
    EXPECT_TRUE(lError.contains(QStringLiteral("Connection refused"))) << lError.toStdString();
    EXPECT_LT(lError.indexOf(QStringLiteral("Connection refused")), lError.indexOf(QStringLiteral("handshake")))
        << lError.toStdString();
    // A dataset reads through the holder too, and is told the same.
    const QString lAgain = raisedMessage([&] { kz::kzDSFromSQL(h->Connection(), "SELECT 2 AS v"); });
    EXPECT_TRUE(lAgain.startsWith(lRefused)) << lAgain.toStdString();

    TzentriveSSHForwardPtr lTunnel;
    const kz::TkzConnectionPtr lGood =
        zentriveDatabaseConnection(dbRow("db:mysql:erreichbar", FDb.value("PORT").toInt()), h->Tunnel()->Handler(), lTunnel);
    lGood->Connect();
    EXPECT_EQ(scalar(lGood, "SELECT 3 AS v"), 3);
    EXPECT_TRUE(lGood->LoginError().isEmpty());
}

TEST_F(ConnectionLossTest, ClosedConnectionIsReopenedAndAFailedStatementIsNotRepeated)
{
    TTcpRelay lRelay(FDb.value("HOST"), FDb.value("PORT").toInt());
    ASSERT_GT(lRelay.Port(), 0);
    const IzentriveConnectionPtr h = directDb("db:mysql:cut", lRelay.Port());
    ASSERT_TRUE(h);
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "CREATE TABLE IF NOT EXISTS zt_loss_write (id INT)");
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "DELETE FROM zt_loss_write");

    // Closed between two uses: the next read of Connection notices it, no error at all.
    ASSERT_TRUE(lRelay.Cut());
    EXPECT_EQ(scalar(h->Connection(), "SELECT 4 AS v"), 4);

    // Closed under a statement: it fails, is reported, and the next use does not run it again.
    const kz::TkzConnectionPtr lHeld = h->Connection();
    ASSERT_TRUE(lRelay.Cut());
    const QString lError = raisedMessage([&] { kz::TkzSqlQuery::ExecSQL(lHeld, "INSERT INTO zt_loss_write VALUES (1)"); });
    EXPECT_TRUE(lError.contains(QStringLiteral("Die Verbindung zum Datenbankserver „db:mysql:cut“ (127.0.0.1:%1) wurde unterbrochen")
                                    .arg(lRelay.Port())))
        << lError.toStdString();
    EXPECT_FALSE(lError.contains("Zeitlimit")) << lError.toStdString();
    EXPECT_EQ(scalar(h->Connection(), "SELECT COUNT(*) AS v FROM zt_loss_write"), 0);
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "DROP TABLE zt_loss_write");
}

TEST_F(ConnectionLossTest, SilentTunnelIsNoticedAndTheNextUseOpensTunnelAndConnectionAgain)
{
    TTcpRelay lRelay(FSsh.host, FSsh.port);
    ASSERT_GT(lRelay.Port(), 0);
    const IzentriveConnectionPtr h = tunnelledDb("db:mysql:tunnel", lRelay.Port(), FDb.value("PORT").toInt());
    ASSERT_TRUE(h);
    const IzentriveConnectionPtr lSsh = FConnections->Value("ssh:relay");
    ASSERT_TRUE(lSsh && lSsh->IOHandler());
    lSsh->IOHandler()->SetKeepAlive(1, 2);
    lSsh->SSHClient()->ConnectTimeoutSeconds = 3;
    // The database's own timeout is far off: the tunnel has to notice.
    setReadTimeout(h, 120);
    const kz::TkzConnectionPtr lConn = h->Connection();
    ASSERT_EQ(scalar(lConn, "SELECT 1 AS v"), 1);

    ASSERT_TRUE(lRelay.Silent());
    QElapsedTimer lTimer;
    lTimer.start();
    const QString lError = raisedMessage([&] { scalar(h->Connection(), "SELECT 2 AS v"); });
    EXPECT_LT(lTimer.elapsed(), 20000);
    EXPECT_TRUE(lError.contains(QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 zum Datenbankserver „db:mysql:tunnel“ (")
                                    .arg(lRelay.Port()) +
                                FDb.value("HOST") + ":" + FDb.value("PORT") + ") wurde unterbrochen"))
        << lError.toStdString();
    EXPECT_FALSE(lError.contains("Zeitlimit")) << lError.toStdString();
    EXPECT_FALSE(lError.contains(QStringLiteral(":%1").arg(h->Tunnel()->LocalPort()))) << lError.toStdString();
    EXPECT_FALSE(lSsh->SSHClient()->Connected());
    const QString lTunnel = QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 wurde unterbrochen").arg(lRelay.Port());
    EXPECT_TRUE(logged(lTunnel));

    // Still silent: the next use says that the tunnel cannot be opened.
    const QString lAgain = raisedMessage([&] { h->Connection(); });
    EXPECT_TRUE(lAgain.contains("SSH-Tunnel über 127.0.0.1:" + QString::number(lRelay.Port()))) << lAgain.toStdString();

    // Back: the same holder connects through a new session.
    ASSERT_TRUE(lRelay.Forward());
    EXPECT_EQ(scalar(h->Connection(), "SELECT 3 AS v"), 3);
    EXPECT_EQ(h->Connection(), lConn);
    EXPECT_TRUE(lSsh->SSHClient()->Connected());
    EXPECT_TRUE(logged(QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 ist wieder geöffnet.").arg(lRelay.Port())));
}

TEST_F(ConnectionLossTest, ClosedTunnelAndClosedServerBehindItAreNoticedAtOnce)
{
    // A relay in front of sshd (the session) and one between sshd and the database.
    TTcpRelay lSshRelay(FSsh.host, FSsh.port);
    TTcpRelay lDbRelay(FDb.value("HOST"), FDb.value("PORT").toInt());
    ASSERT_GT(lSshRelay.Port(), 0);
    ASSERT_GT(lDbRelay.Port(), 0);
    const IzentriveConnectionPtr h = tunnelledDb("db:mysql:behind", lSshRelay.Port(), lDbRelay.Port());
    ASSERT_TRUE(h);
    const IzentriveConnectionPtr lSsh = FConnections->Value("ssh:relay");
    // No keep-alive within the test: a closed session is seen without one.
    lSsh->IOHandler()->SetKeepAlive(600, 10);
    const kz::TkzConnectionPtr lConn = h->Connection();
    ASSERT_EQ(scalar(lConn, "SELECT 1 AS v"), 1);

    ASSERT_TRUE(lSshRelay.Cut());
    EXPECT_TRUE(waitFor([&] { return !lSsh->SSHClient()->Connected(); }, 5));
    EXPECT_EQ(scalar(h->Connection(), "SELECT 2 AS v"), 2);
    EXPECT_TRUE(lSsh->SSHClient()->Connected());

    ASSERT_TRUE(lDbRelay.Cut());
    EXPECT_TRUE(waitFor([&] { return lConn->Lost(); }, 5));
    EXPECT_EQ(scalar(h->Connection(), "SELECT 3 AS v"), 3);
    EXPECT_EQ(h->Connection(), lConn);
}

} // namespace

namespace {

// The libmariadb handle under a MySQL connection (none when it is not open).
MYSQL *mysqlOf(const kz::TkzConnectionPtr &mConn)
{
    const QSqlDatabase lDb = mConn->database();
    const QVariant lHandle = lDb.driver() ? lDb.driver()->handle() : QVariant();
    if (!lHandle.isValid() || !lHandle.constData())
        return nullptr;
    return *static_cast<MYSQL *const *>(lHandle.constData());
}

unsigned mysqlOption(MYSQL *mMysql, mysql_option mOption)
{
    unsigned lValue = 0;
    if (mysql_get_option(mMysql, mOption, &lValue) != 0)
        return 0;
    return lValue;
}

// Every line of the SQL monitor while it lives.
class TMonitorLines
{
public:
    TMonitorLines()
    {
        kz::TkzSqlMonitor::Install([this](kz::TkzSqlEvent, const QString &mConnection, const QString &mText) {
            QMutexLocker l(&FMutex);
            FLines << mConnection + QStringLiteral(": ") + mText;
        });
    }
    ~TMonitorLines() { kz::TkzSqlMonitor::Install({}); }
    QStringList Lines()
    {
        QMutexLocker l(&FMutex);
        return FLines;
    }

private:
    QMutex FMutex;
    QStringList FLines;
};

// A relay in a thread of its own that cuts its connections mDelayMs after Arm(), while the
// test's thread waits for a statement.
class TCuttingRelay
{
public:
    TCuttingRelay(const QString &mHost, int mPort, int mDelayMs = 1000)
    {
        std::promise<int> lPort;
        std::future<int> lReady = lPort.get_future();
        FThread = std::thread([this, mHost, mPort, mDelayMs, &lPort] {
            TTcpRelay lRelay(mHost, mPort);
            lPort.set_value(lRelay.Port());
            while (!FArmed && !FDone)
                QThread::msleep(20);
            if (!FDone) {
                QThread::msleep(mDelayMs);
                FCut = lRelay.Cut();
            }
            while (!FDone)
                QThread::msleep(20);
        });
        FPort = lReady.get();
    }
    ~TCuttingRelay()
    {
        FDone = true;
        FThread.join();
    }
    int Port() const { return FPort; }
    void Arm() { FArmed = true; }
    bool Cut() const { return FCut; }

private:
    std::atomic<bool> FArmed{false}, FDone{false}, FCut{false};
    int FPort = 0;
    std::thread FThread;
};

} // namespace

// The relay in front of sshd cuts the session while a statement waits: the statement fails at
// once and says that the SSH tunnel was lost, not that its read timeout ran out.
TEST_F(ConnectionLossTest, ASessionCutUnderAStatementNamesTheTunnelAndNotTheTimeout)
{
    // The relay lives in a thread of its own, which cuts while this one waits for the statement.
    TCuttingRelay lCutter(FSsh.host, FSsh.port);
    const int lRelayPort = lCutter.Port();
    ASSERT_GT(lRelayPort, 0);
    const IzentriveConnectionPtr h = tunnelledDb("db:mysql:cutunder", lRelayPort, FDb.value("PORT").toInt());
    ASSERT_TRUE(h);
    const IzentriveConnectionPtr lSsh = FConnections->Value("ssh:relay");
    ASSERT_TRUE(lSsh && lSsh->IOHandler());
    // Neither the keep-alive nor the database's read timeout within the test.
    lSsh->IOHandler()->SetKeepAlive(600, 10);
    setReadTimeout(h, 120);
    ASSERT_EQ(scalar(h->Connection(), "SELECT 1 AS v"), 1);

    lCutter.Arm();
    QElapsedTimer lTimer;
    lTimer.start();
    const QString lError = raisedMessage([&] { scalar(h->Connection(), "SELECT SLEEP(6) AS v"); });
    EXPECT_LT(lTimer.elapsed(), 5000);
    // The relay answers once its connections are closed, which the statement may see first.
    EXPECT_TRUE(waitFor([&] { return lCutter.Cut(); }, 5));
    const QString lTunnel = QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 zum Datenbankserver „db:mysql:cutunder“ (%2:%3) "
                                           "wurde unterbrochen.")
                                .arg(lRelayPort)
                                .arg(FDb.value("HOST"), FDb.value("PORT"));
    EXPECT_TRUE(lError.contains(lTunnel)) << lError.toStdString();
    EXPECT_FALSE(lError.contains("Zeitlimit")) << lError.toStdString();
    EXPECT_FALSE(lError.contains("hat nicht geantwortet")) << lError.toStdString();
    // The same holder works again through a new session.
    EXPECT_EQ(scalar(h->Connection(), "SELECT 2 AS v"), 2);
}

// A session the server closes (in order, or reset) while no database connection goes through
// the tunnel is noticed at once, not at the next keep-alive.
TEST_F(ConnectionLossTest, AClosedSessionIsNoticedAtOnceWithNoConnectionThroughIt)
{
    for (const bool lReset : {false, true}) {
        SCOPED_TRACE(lReset ? "reset" : "closed");
        FConnections = zentriveConnections();
        TTcpRelay lRelay(FSsh.host, FSsh.port);
        ASSERT_GT(lRelay.Port(), 0);
        const IzentriveConnectionPtr h = tunnelledDb("db:mysql:idle", lRelay.Port(), FDb.value("PORT").toInt());
        ASSERT_TRUE(h);
        const IzentriveConnectionPtr lSsh = FConnections->Value("ssh:relay");
        ASSERT_TRUE(lSsh && lSsh->IOHandler());
        lSsh->IOHandler()->SetKeepAlive(600, 10);
        ASSERT_EQ(scalar(h->Connection(), "SELECT 1 AS v"), 1);
        h->Connection()->Disconnect();
        // Nothing goes through the tunnel now.
        QThread::msleep(500);
        ASSERT_TRUE(lSsh->SSHClient()->Connected());

        ASSERT_TRUE(lReset ? lRelay.Cut() : lRelay.Close());
        QElapsedTimer lTimer;
        lTimer.start();
        EXPECT_TRUE(waitFor([&] { return !lSsh->SSHClient()->Connected(); }, 3));
        EXPECT_LT(lTimer.elapsed(), 3000);
        const QString lLine = QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 wurde unterbrochen: Der Server hat die "
                                             "Verbindung geschlossen.")
                                  .arg(lRelay.Port());
        EXPECT_TRUE(waitFor([&] { return logged(lLine); }, 1)) << FLog.join('\n').toStdString();
        EXPECT_EQ(scalar(h->Connection(), "SELECT 2 AS v"), 2);
    }
}

// The configured read timeout ([Settings] DatabaseReadTimeout) and the write timeout are set on
// the driver's connection, directly and through a tunnel.
TEST_F(ConnectionLossTest, TheConfiguredReadTimeoutAndTheWriteTimeoutAreSetOnTheDriversConnection)
{
    kz::kzIniFile()->WriteInteger(QStringLiteral("Settings"), QStringLiteral("DatabaseReadTimeout"), 37);
    const IzentriveConnectionPtr lDirect = directDb("db:mysql:timeouts", FDb.value("PORT").toInt());
    const IzentriveConnectionPtr lTunnelled = tunnelledDb("db:mysql:timeouts:ssh", FSsh.port, FDb.value("PORT").toInt());
    for (const IzentriveConnectionPtr &h : {lDirect, lTunnelled}) {
        ASSERT_TRUE(h);
        const kz::TkzConnectionPtr c = h->Connection();
        SCOPED_TRACE(c->Caption.toStdString());
        EXPECT_EQ(c->ReadTimeoutSeconds, 37);
        MYSQL *const m = mysqlOf(c);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(mysqlOption(m, MYSQL_OPT_READ_TIMEOUT), 37u);
        EXPECT_EQ(mysqlOption(m, MYSQL_OPT_WRITE_TIMEOUT), 60u);
        EXPECT_EQ(mysqlOption(m, MYSQL_OPT_CONNECT_TIMEOUT), 10u);
    }
    // Not set, or not a positive number: the default.
    for (const char *lValue : {"", "0", "-5", "viel"}) {
        kz::kzIniFile()->WriteString(QStringLiteral("Settings"), QStringLiteral("DatabaseReadTimeout"), QString::fromLatin1(lValue));
        const IzentriveConnectionPtr h = directDb(QStringLiteral("db:mysql:default:%1").arg(lValue), FDb.value("PORT").toInt());
        ASSERT_TRUE(h);
        MYSQL *const m = mysqlOf(h->Connection());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(mysqlOption(m, MYSQL_OPT_READ_TIMEOUT), unsigned(kz::TkzConnection::DefaultReadTimeoutSeconds)) << lValue;
    }
}

// Rows of a result still waiting in the socket are no sign of a lost connection.
TEST_F(ConnectionLossTest, AConnectionWithAResultStillBeingFetchedIsNotLost)
{
    const IzentriveConnectionPtr h = directDb("db:mysql:fetching", FDb.value("PORT").toInt());
    ASSERT_TRUE(h);
    const kz::TkzConnectionPtr c = h->Connection();
    MYSQL *const m = mysqlOf(c);
    ASSERT_NE(m, nullptr);
    // 100,000 rows of about 200 bytes: far more than the socket buffers hold.
    const QByteArray lSql = "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 9) "
                            "SELECT a.n + 10 * b.n + 100 * c.n + 1000 * e.n + 10000 * f.n AS n, REPEAT('x', 200) AS pad "
                            "FROM d a, d b, d c, d e, d f";
    ASSERT_EQ(mysql_real_query(m, lSql.constData(), static_cast<unsigned long>(lSql.size())), 0) << mysql_error(m);
    MYSQL_RES *const lRes = mysql_use_result(m);
    ASSERT_NE(lRes, nullptr) << mysql_error(m);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(mysql_fetch_row(lRes), nullptr);
    // The server fills the socket meanwhile.
    QThread::msleep(300);
    EXPECT_FALSE(c->Lost());
    qint64 lRows = 10;
    while (mysql_fetch_row(lRes))
        ++lRows;
    EXPECT_EQ(mysql_errno(m), 0u) << mysql_error(m);
    mysql_free_result(lRes);
    EXPECT_EQ(lRows, 100000);
    EXPECT_FALSE(c->Lost());
    EXPECT_EQ(h->Connection(), c);
    EXPECT_EQ(scalar(c, "SELECT 5 AS v"), 5);
}

// The SQL monitor's connect lines of a tunnelled row name the row's server, never the tunnel's
// local end.
TEST_F(ConnectionLossTest, TheSqlMonitorNamesTheConfiguredServerOfATunnelledRow)
{
    TMonitorLines lMonitor;
    const IzentriveConnectionPtr h = tunnelledDb("db:mysql:monitored", FSsh.port, FDb.value("PORT").toInt());
    ASSERT_TRUE(h && h->Tunnel());
    ASSERT_TRUE(h->Connected());
    const QString lLine = QStringLiteral("db:mysql:monitored: verbunden (MySQL „db:mysql:monitored“ (%1:%2))")
                              .arg(FDb.value("HOST"), FDb.value("PORT"));
    const QString lLocal = QStringLiteral(":%1").arg(h->Tunnel()->LocalPort());
    const QStringList lLines = lMonitor.Lines();
    EXPECT_EQ(lLines.count(lLine), 1) << lLines.join('\n').toStdString();
    for (const QString &l : lLines)
        EXPECT_FALSE(l.contains(lLocal)) << l.toStdString();
}

// A tunnelled row's host with a control character is refused before a forward is made, so
// nothing reaches the destination.
TEST_F(ConnectionLossTest, ATunnelledRowsHostWithAControlCharacterIsRefusedBeforeTheTunnel)
{
    TConnectionCounter lCounter;
    ASSERT_TRUE(lCounter.Valid());
    ASSERT_TRUE(tunnelledDb("db:mysql:ctl", FSsh.port, FDb.value("PORT").toInt()));
    const TzentriveSSHIOHandlerPtr lHandler = FConnections->Value("ssh:relay")->IOHandler();
    ASSERT_TRUE(lHandler);
    for (const TControlCharacter &k : controlCharacters()) {
        SCOPED_TRACE(k.Name);
        for (const QString &lHost : {QStringLiteral("127.0.0.1") + k.Text, k.Text + QStringLiteral("127.0.0.1")}) {
            QJsonObject o = dbRow("db:mysql:ctl", lCounter.Port());
            o["host"] = lHost;
            TzentriveSSHForwardPtr lTunnel;
            try {
                zentriveDatabaseConnection(o, lHandler, lTunnel);
                ADD_FAILURE() << "built";
            } catch (const kz::EkzException &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("Servername der Datenbankverbindung enthält das Steuerzeichen ") +
                                                 k.Code + QLatin1Char(';')))
                    << e.what();
            }
            EXPECT_FALSE(lTunnel);
            EXPECT_THROW(zentriveConnection()->CreateUniConnectionByJson(toJson(o), lHandler), kz::EkzException);
        }
    }
    QThread::msleep(300);
    EXPECT_EQ(lCounter.Count(), 0);
}

// The relay in front of the database closes the connection while a statement waits, long
// before the read timeout: the message says that it was closed, not that the server was silent.
TEST_F(ConnectionLossTest, AConnectionClosedUnderAStatementIsNoTimeout)
{
    // The relay lives in a thread of its own, which cuts while this one waits for the statement.
    TCuttingRelay lCutter(FDb.value("HOST"), FDb.value("PORT").toInt());
    const int lRelayPort = lCutter.Port();
    ASSERT_GT(lRelayPort, 0);
    const IzentriveConnectionPtr h = directDb("db:mysql:closedunder", lRelayPort);
    ASSERT_TRUE(h);
    setReadTimeout(h, 120);
    ASSERT_EQ(scalar(h->Connection(), "SELECT 1 AS v"), 1);

    lCutter.Arm();
    QElapsedTimer lTimer;
    lTimer.start();
    const QString lError = raisedMessage([&] { scalar(h->Connection(), "SELECT SLEEP(6) AS v"); });
    EXPECT_LT(lTimer.elapsed(), 5000);
    EXPECT_TRUE(waitFor([&] { return lCutter.Cut(); }, 5));
    EXPECT_TRUE(lError.contains(QStringLiteral("Die Verbindung zum Datenbankserver „db:mysql:closedunder“ (127.0.0.1:%1) "
                                               "wurde unterbrochen: Der Server oder das Netz hat sie geschlossen.")
                                    .arg(lRelayPort)))
        << lError.toStdString();
    EXPECT_FALSE(lError.contains("Zeitlimit")) << lError.toStdString();
    EXPECT_FALSE(lError.contains("SSH")) << lError.toStdString();
    EXPECT_EQ(scalar(h->Connection(), "SELECT 2 AS v"), 2);
}

// Statements that go through the Qt driver (ExecSQL, every statement with parameters, a
// dataset's insert and its refresh of a row) name the read timeout of a silent server as the
// native read of a dataset does: in the prepare and in the run of the statement.
TEST_F(ConnectionLossTest, QtDriverStatementsOfASilentServerNameTheReadTimeout)
{
    using TRun = std::function<void()>;
    TTcpRelay lRelay(FDb.value("HOST"), FDb.value("PORT").toInt());
    ASSERT_GT(lRelay.Port(), 0);
    const IzentriveConnectionPtr h = directDb("db:mysql:qtsilent", lRelay.Port());
    ASSERT_TRUE(h);
    setReadTimeout(h, 2);
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "CREATE TABLE IF NOT EXISTS zt_loss_qt (id INT NOT NULL AUTO_INCREMENT "
                                              "PRIMARY KEY, v INT)");
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "DELETE FROM zt_loss_qt");
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "INSERT INTO zt_loss_qt (v) VALUES (1)");
    // Each case readies itself while the relay forwards and gives the statement that then meets
    // the silent server.
    const struct
    {
        const char *name;
        std::function<TRun(const IzentriveConnectionPtr &)> ready;
    } lCases[] = {
        {"ExecSQL", [](const IzentriveConnectionPtr &c) -> TRun {
             return [c] { kz::TkzSqlQuery::ExecSQL(c->Connection(), "UPDATE zt_loss_qt SET v = v + 1"); };
         }},
        {"ExecSQL with a parameter",
         [](const IzentriveConnectionPtr &c) -> TRun {
             return [c] { kz::TkzSqlQuery::ExecSQL(c->Connection(), "UPDATE zt_loss_qt SET v = :v", {{"v", 5}}); };
         }},
        {"open with a parameter",
         [](const IzentriveConnectionPtr &c) -> TRun {
             return [c] { kz::kzDSFromSQL(c->Connection(), "SELECT v FROM zt_loss_qt WHERE id > :id", false, {{"id", 0}}); };
         }},
        // The datasets learn their key while the server answers.
        {"insert",
         [](const IzentriveConnectionPtr &c) -> TRun {
             const kz::IkzDatasetPtr ds = kz::kzDSTable(c->Connection(), "zt_loss_qt");
             ds->Append();
             return [ds] { ds->SetI("v", 2, true); };
         }},
        {"insert with the kept statement",
         [](const IzentriveConnectionPtr &c) -> TRun {
             const kz::IkzDatasetPtr ds = kz::kzDSTable(c->Connection(), "zt_loss_qt");
             ds->Append()->SetI("v", 3, true);
             ds->Append();
             return [ds] { ds->SetI("v", 4, true); };
         }},
        {"update", [](const IzentriveConnectionPtr &c) -> TRun {
             const kz::IkzDatasetPtr ds = kz::kzDSTable(c->Connection(), "zt_loss_qt");
             ds->DS()->Edit();
             return [ds] { ds->SetI("v", 6, true); };
         }},
        {"refresh of a row",
         [](const IzentriveConnectionPtr &c) -> TRun {
             const kz::IkzDatasetPtr ds = kz::kzDSTable(c->Connection(), "zt_loss_qt");
             ds->RefreshRecord();
             return [ds] { ds->RefreshRecord(); };
         }},
    };
    const QString lServer = QStringLiteral("„db:mysql:qtsilent“ (127.0.0.1:%1)").arg(lRelay.Port());
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(scalar(h->Connection(), "SELECT 1 AS v"), 1);
        const TRun lRun = k.ready(h);
        ASSERT_TRUE(lRelay.Silent());
        QElapsedTimer lTimer;
        lTimer.start();
        const QString lError = raisedMessage(lRun);
        EXPECT_GE(lTimer.elapsed(), 1500);
        EXPECT_TRUE(lError.contains(QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen: Der Server "
                                                   "hat nicht geantwortet (Zeitlimit 2 Sekunden).")
                                        .arg(lServer)))
            << lError.toStdString();
        ASSERT_TRUE(lRelay.Forward());
    }
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "DROP TABLE zt_loss_qt");
}

// A forward-only read whose rows keep coming for longer than the read timeout and whose
// connection is then closed part-way was closed: the wait counts from the server's last answer,
// not from the start of the read.
TEST_F(ConnectionLossTest, AReadClosedPartWayAfterALongFetchIsNoTimeout)
{
    TCuttingRelay lCutter(FDb.value("HOST"), FDb.value("PORT").toInt(), 3500);
    const int lRelayPort = lCutter.Port();
    ASSERT_GT(lRelayPort, 0);
    const IzentriveConnectionPtr h = directDb("db:mysql:longread", lRelayPort);
    ASSERT_TRUE(h);
    setReadTimeout(h, 2);
    ASSERT_EQ(scalar(h->Connection(), "SELECT 1 AS v"), 1);

    // A row of 40 kB every 0.2 s, 8 s in all; each row fills the server's send buffer, so it
    // goes out as soon as the next is made.
    lCutter.Arm();
    QElapsedTimer lTimer;
    lTimer.start();
    const QString lError = raisedMessage([&] {
        kz::kzDSFromSQL(h->Connection(), "WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < 40) "
                                         "SELECT n, SLEEP(0.2) AS s, REPEAT('x', 40000) AS pad FROM d");
    });
    const qint64 lTook = lTimer.elapsed();
    EXPECT_TRUE(waitFor([&] { return lCutter.Cut(); }, 5));
    // Read for longer than the read timeout, cut before the end.
    EXPECT_GE(lTook, 3000);
    EXPECT_LT(lTook, 7000);
    EXPECT_TRUE(lError.contains(QStringLiteral("Die Verbindung zum Datenbankserver „db:mysql:longread“ (127.0.0.1:%1) "
                                               "wurde unterbrochen: Der Server oder das Netz hat sie geschlossen.")
                                    .arg(lRelayPort)))
        << lError.toStdString();
    EXPECT_FALSE(lError.contains("Zeitlimit")) << lError.toStdString();
    EXPECT_EQ(scalar(h->Connection(), "SELECT 2 AS v"), 2);
}

// Two database rows through one SSH row: the session is lost, the second row's next use opens
// it again, and only then does a statement of the first fail on its connection that went with
// the old session. Its message still names the tunnel.
TEST_F(ConnectionLossTest, AStatementFailingAfterAnotherUserReopenedTheSessionNamesTheTunnel)
{
    TTcpRelay lRelay(FSsh.host, FSsh.port);
    ASSERT_GT(lRelay.Port(), 0);
    const IzentriveConnectionPtr lFirst = tunnelledDb("db:mysql:first", lRelay.Port(), FDb.value("PORT").toInt());
    ASSERT_TRUE(lFirst);
    QJsonObject o = dbRow("db:mysql:second", FDb.value("PORT").toInt());
    o["usessh"] = true;
    o["sshshort"] = "ssh:relay";
    TCommon::CreateUniConnectionAndAdd(FConnections, nullptr, "db:mysql:second", toJson(o));
    const IzentriveConnectionPtr lSecond = FConnections->Value("db:mysql:second");
    ASSERT_TRUE(lSecond);
    const IzentriveConnectionPtr lSsh = FConnections->Value("ssh:relay");
    ASSERT_TRUE(lSsh && lSsh->IOHandler());
    lSsh->IOHandler()->SetKeepAlive(600, 10);
    const kz::TkzConnectionPtr lHeld = lFirst->Connection();
    ASSERT_EQ(scalar(lHeld, "SELECT 1 AS v"), 1);
    ASSERT_EQ(scalar(lSecond->Connection(), "SELECT 1 AS v"), 1);

    ASSERT_TRUE(lRelay.Cut());
    ASSERT_TRUE(waitFor([&] { return !lSsh->SSHClient()->Connected(); }, 5));
    // The other user opens the session again.
    ASSERT_EQ(scalar(lSecond->Connection(), "SELECT 2 AS v"), 2);
    ASSERT_TRUE(lSsh->SSHClient()->Connected());

    const QString lError = raisedMessage([&] { scalar(lHeld, "SELECT 3 AS v"); });
    EXPECT_TRUE(lError.contains(QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 zum Datenbankserver „db:mysql:first“ (%2:%3) "
                                               "wurde unterbrochen.")
                                    .arg(lRelay.Port())
                                    .arg(FDb.value("HOST"), FDb.value("PORT"))))
        << lError.toStdString();
    EXPECT_FALSE(lError.contains("geschlossen")) << lError.toStdString();
    // The first row works again through the new session.
    EXPECT_EQ(scalar(lFirst->Connection(), "SELECT 4 AS v"), 4);
}

// A dataset's kept insert statement went with a connection that was opened again in place: the
// next insert prepares it once more and goes through.
TEST_F(ConnectionLossTest, AnInsertAfterTheConnectionWasOpenedAgainPreparesTheKeptStatementOnceMore)
{
    TTcpRelay lRelay(FDb.value("HOST"), FDb.value("PORT").toInt());
    ASSERT_GT(lRelay.Port(), 0);
    const IzentriveConnectionPtr h = directDb("db:mysql:keptinsert", lRelay.Port());
    ASSERT_TRUE(h);
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "CREATE TABLE IF NOT EXISTS zt_loss_kept (id INT NOT NULL AUTO_INCREMENT "
                                              "PRIMARY KEY, v INT)");
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "DELETE FROM zt_loss_kept");
    const kz::IkzDatasetPtr ds = kz::kzDSTable(h->Connection(), "zt_loss_kept");
    ds->Append()->SetI("v", 1, true);
    ASSERT_TRUE(lRelay.Cut());
    // The next use opens the connection again, in place.
    EXPECT_EQ(scalar(h->Connection(), "SELECT 1 AS v"), 1);
    ds->Append()->SetI("v", 2, true);
    EXPECT_EQ(scalar(h->Connection(), "SELECT SUM(v) AS v FROM zt_loss_kept"), 3);
    kz::TkzSqlQuery::ExecSQL(h->Connection(), "DROP TABLE zt_loss_kept");
}
