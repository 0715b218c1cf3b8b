// MySQL logins of TkzConnection against the MySQL-protocol stand-in: a server that asks for a
// password in clear gets none, TLS away from loopback with the certificate checked against a
// named CA, and nothing changed on loopback.
#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/ini/kzinifile.h"
#include "tests/support/mysqlstandin.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;
using zt::test::TStandinPacket;

namespace {

class LoginTest : public zt::test::TMySQLStandinTest
{
protected:
    TkzConnectionPtr connection(const QString &mHost, int mPort, const QString &mUser, const QString &mPassword) const
    {
        TkzConnectionPtr c = TkzConnection::Create();
        c->ProviderName = QStringLiteral("MySQL");
        c->Server = mHost;
        c->Port = mPort;
        c->Database = QStringLiteral("zt");
        c->Username = mUser;
        c->Password = mPassword;
        return c;
    }
    // A name of this machine that reaches the stand-in and is not loopback by its text; empty
    // when the machine has none.
    QString remoteName() const { return FEnv.value(QStringLiteral("REMOTE_NAME")); }
};

} // namespace

TEST(ConnectionLogin, LoopbackHostsAreKnownByTheirText)
{
    for (const char *h : {"", "localhost", "LocalHost", "127.0.0.1", "127.8.9.10", "::1", "[::1]", " 127.0.0.1 "})
        EXPECT_TRUE(TkzConnection::IsLoopbackHost(QString::fromLatin1(h))) << h;
    // Names are not resolved: a name of this machine counts as remote.
    for (const char *h : {"db.example.org", "10.0.0.1", "192.0.2.7", "localhost.example.org", "vm", "::2"})
        EXPECT_FALSE(TkzConnection::IsLoopbackHost(QString::fromLatin1(h))) << h;
}

TEST_F(LoginTest, AServerAskingForTheClearPasswordGetsNone)
{
    for (const char *lListener : {"SWITCH_CLEAR", "SWITCH_DIALOG", "GREET_CLEAR"}) {
        SCOPED_TRACE(lListener);
        const QString lUser = QStringLiteral("qt_%1").arg(QString::fromLatin1(lListener).toLower());
        const QString lPassword = QStringLiteral("Klartext-%1-4711").arg(QString::fromLatin1(lListener));
        TkzConnectionPtr c = connection(QStringLiteral("127.0.0.1"), port(lListener), lUser, lPassword);
        try {
            c->Connect();
            ADD_FAILURE() << "connected";
        } catch (const EkzException &e) {
            // A greeting naming another plugin gets a scramble all the same (and the stand-in's refusal).
            EXPECT_EQ(e.message().contains(QStringLiteral("Anmeldeverfahren, das nicht zugelassen ist")),
                      QLatin1String(lListener) != QLatin1String("GREET_CLEAR"))
                << e.what();
        }
        EXPECT_FALSE(c->Connected());
        EXPECT_FALSE(received(lPassword.toUtf8()));
        // The client never answers the switch, and its login names mysql_native_password only.
        EXPECT_FALSE(hasStage(packetsOf(lUser), "switch-answer"));
        for (const TStandinPacket &p : packetsOf(lUser)) {
            if (p.Stage == QLatin1String("login")) {
                EXPECT_EQ(p.Plugin, QStringLiteral("mysql_native_password"));
            }
        }
    }
    // The same login on a server that takes the scramble goes through.
    TkzConnectionPtr c = connection(QStringLiteral("127.0.0.1"), port("PLAIN"), QStringLiteral("qt_plain"),
                                    QStringLiteral("Klartext-PLAIN-4711"));
    EXPECT_NO_THROW(c->Connect());
    EXPECT_TRUE(c->Connected());
    EXPECT_FALSE(received("Klartext-PLAIN-4711"));
}

TEST_F(LoginTest, TlsAwayFromLoopbackAndTheCertificateCheckedAgainstTheCA)
{
    const QString lName = remoteName();
    if (lName.isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE")), lOther = FEnv.value(QStringLiteral("OTHER_CA_FILE"));
    const struct
    {
        const char *user;
        bool byName;        // the stand-in's name, else 127.0.0.1
        const char *listener;
        int ca;             // 0 none, 1 the stand-in's CA, 2 another CA
        bool connects;
        bool tls;
    } lCases[] = {
        {"qt_tls_unchecked", true, "TLS", 0, true, true},
        {"qt_tls_checked", true, "TLS", 1, true, true},
        {"qt_tls_other_ca", true, "TLS", 2, false, false},
        {"qt_tls_other_name", true, "TLS_OTHER_NAME", 1, false, false},
        {"qt_tls_other_name_unchecked", true, "TLS_OTHER_NAME", 0, true, true},
        {"qt_plain_with_ca", true, "PLAIN", 1, false, false},
        {"qt_plain_unchecked", true, "PLAIN", 0, true, false},
        {"qt_loopback_tls", false, "TLS", 2, true, false},
        {"qt_loopback_plain", false, "PLAIN", 1, true, false},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.user);
        const QString lPassword = QStringLiteral("Geheim-%1").arg(QString::fromLatin1(k.user));
        TkzConnectionPtr c = connection(k.byName ? lName : QStringLiteral("127.0.0.1"), port(k.listener),
                                        QString::fromLatin1(k.user), lPassword);
        c->CAFile = k.ca == 1 ? lCA : k.ca == 2 ? lOther : QString();
        if (k.connects) {
            EXPECT_NO_THROW(c->Connect());
            EXPECT_TRUE(c->Connected());
        } else {
            EXPECT_THROW(c->Connect(), EkzException);
            EXPECT_FALSE(c->Connected());
        }
        const QList<TStandinPacket> lSent = packetsOf(QString::fromLatin1(k.user));
        // A refused server never sees the login.
        EXPECT_EQ(hasStage(lSent, "login"), k.connects);
        if (k.connects) {
            EXPECT_EQ(hasStage(lSent, "ssl-request"), k.tls);
        }
        for (const TStandinPacket &p : lSent) {
            if (p.Stage != QLatin1String("ssl-request")) {
                EXPECT_EQ(p.Tls, k.tls) << p.Stage.toStdString();
            }
        }
        EXPECT_FALSE(received(lPassword.toUtf8()));
    }
}

TEST_F(LoginTest, ACAFileThatCannotBeReadRefusesBeforeConnecting)
{
    TkzConnectionPtr c = connection(QStringLiteral("db.example.invalid"), port("TLS"), QStringLiteral("qt_missing_ca"),
                                    QStringLiteral("x"));
    c->CAFile = QStringLiteral("/nonexistent/ca.pem");
    try {
        c->Connect();
        ADD_FAILURE() << "connected";
    } catch (const EkzException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CA-Datei „/nonexistent/ca.pem“"))) << e.what();
    }
    c->CAFile.clear();
    c->Server = QStringLiteral("db}.example.invalid");
    EXPECT_THROW(c->Connect(), EkzException);
}

TEST_F(LoginTest, TheSettingsFileNamesTheCABesideItself)
{
    const QString lName = remoteName();
    if (lName.isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    QTemporaryDir lDir;
    for (const char *lFile : {"CA_FILE", "OTHER_CA_FILE"})
        ASSERT_TRUE(QFile::copy(FEnv.value(QString::fromLatin1(lFile)), lDir.filePath(QString::fromLatin1(lFile) + ".pem")));
    const QString lIni = lDir.filePath(QStringLiteral("Zentrive.ini"));
    {
        QFile f(lIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Good]\r\nServer=%1\r\nPort=%2\r\nUsername=ini_good\r\nPassword=p\r\nCAFile=CA_FILE.pem\r\n"
                               "[Bad]\r\nServer=%1\r\nPort=%2\r\nUsername=ini_bad\r\nPassword=p\r\nCAFile=OTHER_CA_FILE.pem\r\n")
                    .arg(lName)
                    .arg(port("TLS"))
                    .toUtf8());
    }
    const IkzIniFilePtr lSettings = kzIniFile(lIni);
    TkzConnectionPtr lGood = lSettings->ReadUniConnection(QStringLiteral("Good"), TkzConnection::Create(), QStringLiteral("MySQL"));
    EXPECT_EQ(lGood->CAFile, lDir.filePath(QStringLiteral("CA_FILE.pem")));
    EXPECT_NO_THROW(lGood->Connect());
    TkzConnectionPtr lBad = lSettings->ReadUniConnection(QStringLiteral("Bad"), TkzConnection::Create(), QStringLiteral("MySQL"));
    EXPECT_THROW(lBad->Connect(), EkzException);
    // A copy checks the same way.
    EXPECT_THROW(lBad->Clone()->Connect(), EkzException);
    EXPECT_FALSE(hasStage(packetsOf(QStringLiteral("ini_bad")), "login"));
}
