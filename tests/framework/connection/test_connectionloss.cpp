// Lost connections and tunnels, through the TCP relay of tests/peers/relay in front of the
// MariaDB or the sshd peer: a silent server ends a statement with the timeout, a closed one is
// noticed, and the next read of a holder's Connection opens connection (and tunnel) again.
#include "framework/connection/zentriveconnection.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"
#include "tests/support/sshtestsupport.h"
#include "tests/support/tcprelay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(logged(QStringLiteral("Die Verbindung zum Datenbankserver %1 ist verloren.").arg(lServer)));
    EXPECT_TRUE(logged(QStringLiteral("Die Verbindung zum Datenbankserver %1 ist wieder geöffnet.").arg(lServer)));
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
    EXPECT_TRUE(lError.contains(QStringLiteral("Die Verbindung zum Datenbankserver „db:mysql:cut“ (127.0.0.1:%1) ist verloren")
                                    .arg(lRelay.Port())))
        << lError.toStdString();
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
    EXPECT_TRUE(lError.contains("„db:mysql:tunnel“ (" + FDb.value("HOST") + ":" + FDb.value("PORT") + ") ist verloren"))
        << lError.toStdString();
    EXPECT_FALSE(lError.contains(QStringLiteral(":%1").arg(h->Tunnel()->LocalPort()))) << lError.toStdString();
    EXPECT_FALSE(lSsh->SSHClient()->Connected());
    const QString lTunnel = QStringLiteral("Der SSH-Tunnel über 127.0.0.1:%1 ist verloren").arg(lRelay.Port());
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
