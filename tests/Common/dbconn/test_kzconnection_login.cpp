// MySQL logins of TkzConnection against the MySQL-protocol stand-in: a server that asks for a
// password in clear gets none, TLS away from loopback with the certificate checked against a
// named CA, and nothing changed on loopback; a current MySQL server's plugin only over a
// protected channel; host texts with control characters never sent.
#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/ini/kzinifile.h"
#include "tests/support/controlcharacters.h"
#include "tests/support/mysqlstandin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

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
            // The plugin is named as the server asked for it.
            const QString lPlugin = QLatin1String(lListener) == QLatin1String("SWITCH_DIALOG") ? QStringLiteral("dialog")
                                                                                                : QStringLiteral("mysql_clear_password");
            EXPECT_EQ(e.message().contains(QStringLiteral("Anmeldeverfahren „%1“, das nicht zugelassen ist").arg(lPlugin)),
                      QLatin1String(lListener) != QLatin1String("GREET_CLEAR"))
                << e.what();
            EXPECT_EQ(e.message().contains(QStringLiteral("Das Passwort wurde nicht gesendet.")),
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

TEST(ConnectionLogin, ThePluginRuleFollowsTheChannel)
{
    const QString lAlways = QStringLiteral("mysql_native_password,client_ed25519");
    const QString lProtected = lAlways + QStringLiteral(",caching_sha2_password,sha256_password");
    const struct
    {
        const char *host;
        const char *ca;
        bool isProtected;
    } lCases[] = {
        {"127.0.0.1", "", true}, {"localhost", "", true}, {"", "", true},      {"::1", "", true},
        {"db.example.org", "", false}, {"10.0.0.1", "", false}, {"db.example.org", "/etc/ca.pem", true},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.host);
        const QString lHost = QString::fromLatin1(k.host), lCA = QString::fromLatin1(k.ca);
        EXPECT_EQ(TkzConnection::MySQLChannelProtected(lHost, lCA), k.isProtected);
        EXPECT_EQ(TkzConnection::MySQLAuthPlugins(lHost, lCA), k.isProtected ? lProtected : lAlways);
    }
    // The security options come first, the host last: a value cut short cannot drop them.
    const QString lOptions = TkzConnection::MySQLHostOptions(QStringLiteral("db.example.org"), QString());
    EXPECT_TRUE(lOptions.startsWith(QStringLiteral("restricted-auth=") + lAlways + QStringLiteral(";"))) << lOptions.toStdString();
    EXPECT_TRUE(lOptions.endsWith(QStringLiteral(";host={db.example.org}"))) << lOptions.toStdString();
    EXPECT_TRUE(lOptions.contains(QStringLiteral(";ssl-enforce=1;"))) << lOptions.toStdString();
    EXPECT_EQ(TkzConnection::DefaultPort(QStringLiteral("MySQL")), 3306);
    EXPECT_EQ(TkzConnection::DefaultPort(QStringLiteral("SQL Server")), 1433);
    EXPECT_EQ(TkzConnection::DefaultPort(QStringLiteral("SQLite")), 0);
}

TEST_F(LoginTest, ACurrentMySQLServerOnlyOverAProtectedChannel)
{
    const QString lName = remoteName();
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE"));
    const QString lPassword = FEnv.value(QStringLiteral("SHA2_PASSWORD"));
    ASSERT_FALSE(lPassword.isEmpty());
    const struct
    {
        const char *user; // "fast..." is in the server's cache
        bool byName;      // the stand-in's name (not loopback by its text), else 127.0.0.1
        const char *listener;
        bool ca;
        bool connects;
        bool rsa;         // full authentication with the server's RSA key
    } lCases[] = {
        {"fast_qt_loopback", false, "SHA2", false, true, false},
        {"full_qt_loopback", false, "SHA2", false, true, true},
        {"full_qt_tls_checked", true, "SHA2_TLS", true, true, false},
        {"fast_qt_tls_checked", true, "SHA2_TLS", true, true, false},
        {"full_qt_tls_unchecked", true, "SHA2_TLS", false, false, false},
        {"full_qt_plain_by_name", true, "SHA2", false, false, false},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.user);
        if (k.byName && lName.isEmpty())
            continue;
        const QString lUser = QString::fromLatin1(k.user);
        TkzConnectionPtr c = connection(k.byName ? lName : QStringLiteral("127.0.0.1"), port(k.listener), lUser, lPassword);
        c->CAFile = k.ca ? lCA : QString();
        if (k.connects) {
            EXPECT_NO_THROW(c->Connect());
            EXPECT_TRUE(c->Connected());
        } else {
            try {
                c->Connect();
                ADD_FAILURE() << "connected";
            } catch (const EkzException &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("„caching_sha2_password“"))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("CA-Datei"))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("SSH-Tunnel"))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("Das Passwort wurde nicht gesendet."))) << e.what();
            }
            EXPECT_FALSE(c->Connected());
        }
        const QList<TStandinPacket> lSent = packetsOf(lUser);
        EXPECT_EQ(hasStage(lSent, "key-request"), k.rsa);
        // Not a byte of the password in clear, except inside verified TLS.
        bool lClear = false;
        for (const TStandinPacket &p : lSent)
            lClear = lClear || p.Payload.contains(lPassword.toUtf8());
        EXPECT_EQ(lClear, k.connects && k.ca && lUser.startsWith(QLatin1String("full")));
        if (!k.connects) {
            // Refused: the switch was never answered.
            EXPECT_FALSE(hasStage(lSent, "switch-answer"));
            EXPECT_FALSE(hasStage(lSent, "auth-data"));
        }
    }
}

TEST_F(LoginTest, ControlCharactersInTheHostAreRefusedBeforeAnythingIsSent)
{
    const QString lName = remoteName().isEmpty() ? QStringLiteral("127.0.0.1") : remoteName();
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE"));
    const QString lPassword = QStringLiteral("Steuerzeichen-Geheimnis-88");
    const QString lHosts[] = {lName + QChar(0), lName + QStringLiteral("\n"), QStringLiteral("127.0.0.1") + QChar(0),
                              QStringLiteral("127.0.0.1\r\nx"), QChar(0) + lName};
    int i = 0;
    for (const QString &lHost : lHosts) {
        for (const char *lListener : {"SWITCH_CLEAR", "GREET_CLEAR", "PLAIN"}) {
            const QString lUser = QStringLiteral("qt_ctl_%1_%2").arg(i).arg(QString::fromLatin1(lListener).toLower());
            SCOPED_TRACE(lUser.toStdString());
            TkzConnectionPtr c = connection(lHost, port(lListener), lUser, lPassword);
            c->CAFile = lCA;
            try {
                c->Connect();
                ADD_FAILURE() << "connected";
            } catch (const EkzException &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("Steuerzeichen U+00"))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("Servername"))) << e.what();
            }
            EXPECT_FALSE(c->Connected());
            EXPECT_TRUE(packetsOf(lUser).isEmpty());
        }
        ++i;
    }
    // A CA file name is a value of the connection string too.
    TkzConnectionPtr c = connection(lName, port("TLS"), QStringLiteral("qt_ctl_ca"), lPassword);
    c->CAFile = lCA + QChar(0) + QStringLiteral(".x");
    EXPECT_THROW(c->Connect(), EkzException);
    EXPECT_FALSE(received(lPassword.toUtf8()));
}

TEST_F(LoginTest, ACAFileOthersMayChangeIsRefused)
{
    const QString lName = remoteName();
    if (lName.isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    QTemporaryDir lDir;
    const QString lFolder = lDir.filePath(QStringLiteral("cas"));
    ASSERT_TRUE(QDir().mkpath(lFolder));
    const QString lCA = lFolder + QStringLiteral("/campus-ca.pem");
    ASSERT_TRUE(QFile::copy(FEnv.value(QStringLiteral("CA_FILE")), lCA));
    const QFileDevice::Permissions lOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions lFolderOwner = lOwner | QFileDevice::ExeOwner;
    const struct
    {
        const char *user;
        QFileDevice::Permissions file, folder;
        const char *named; // "" when it connects
    } lCases[] = {
        {"qt_ca_private", lOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, lFolderOwner, ""},
        {"qt_ca_group_writes", lOwner | QFileDevice::WriteGroup, lFolderOwner, "file"},
        {"qt_ca_others_write", lOwner | QFileDevice::WriteOther | QFileDevice::ReadOther, lFolderOwner, "file"},
        {"qt_ca_folder_others_write", lOwner, lFolderOwner | QFileDevice::WriteOther | QFileDevice::ReadOther | QFileDevice::ExeOther,
         "folder"},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.user);
        ASSERT_TRUE(QFile::setPermissions(lCA, k.file));
        ASSERT_TRUE(QFile::setPermissions(lFolder, k.folder));
        TkzConnectionPtr c = connection(lName, port("TLS"), QString::fromLatin1(k.user), QStringLiteral("p"));
        c->CAFile = lCA;
        if (!*k.named) {
            EXPECT_NO_THROW(c->Connect());
            continue;
        }
        try {
            c->Connect();
            ADD_FAILURE() << "connected";
        } catch (const EkzException &e) {
            const QString lNamed = QLatin1String(k.named) == QLatin1String("file") ? QFileInfo(lCA).canonicalFilePath()
                                                                                    : QFileInfo(lFolder).canonicalFilePath();
            EXPECT_TRUE(e.message().contains(QStringLiteral("„%1“ ist für Gruppe oder andere beschreibbar").arg(lNamed)))
                << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Die CA-Datei „%1“").arg(lCA))) << e.what();
        }
        EXPECT_TRUE(packetsOf(QString::fromLatin1(k.user)).isEmpty());
    }
    QFile::setPermissions(lFolder, lFolderOwner);
}

// Every control character in every value that becomes part of a connection string is refused
// with its code, before a connection is made: MySQL host and CA file, SQL Server (ODBC) values.
TEST(ConnectionControlCharacters, RefusedOnEveryDriverPathWithNothingSent)
{
    zt::test::TConnectionCounter lCounter;
    ASSERT_TRUE(lCounter.Valid());
    struct TValue
    {
        const char *name;
        const char *provider;
        const char *what; // the value's name in the message
        std::function<void(TkzConnection &, const QString &)> set;
    };
    const TValue lValues[] = {
        {"MySQL host", "MySQL", "Servername", [](TkzConnection &c, const QString &v) { c.Server = "127.0.0.1" + v; }},
        {"MySQL host first", "MySQL", "Servername", [](TkzConnection &c, const QString &v) { c.Server = v + "127.0.0.1"; }},
        {"MySQL CA file", "MySQL", "CA-Datei", [](TkzConnection &c, const QString &v) { c.CAFile = "/tmp/ca" + v + ".pem"; }},
        {"SQL Server host", "SQL Server", "Servername", [](TkzConnection &c, const QString &v) { c.Server = "127.0.0.1" + v; }},
        {"SQL Server database", "SQL Server", "Datenbankname", [](TkzConnection &c, const QString &v) { c.Database = "zt" + v; }},
        {"SQL Server user", "SQL Server", "Benutzername", [](TkzConnection &c, const QString &v) { c.Username = "u" + v + "x"; }},
        {"SQL Server password", "SQL Server", "Passwort", [](TkzConnection &c, const QString &v) { c.Password = "p" + v + "x"; }},
    };
    for (const zt::test::TControlCharacter &k : zt::test::controlCharacters()) {
        for (const TValue &v : lValues) {
            SCOPED_TRACE(std::string(k.Name) + " in " + v.name);
            TkzConnectionPtr c = TkzConnection::Create();
            c->ProviderName = QString::fromLatin1(v.provider);
            c->Server = QStringLiteral("127.0.0.1");
            c->Port = lCounter.Port();
            c->Database = QStringLiteral("zt");
            c->Username = QStringLiteral("u");
            c->Password = QStringLiteral("p");
            v.set(*c, k.Text);
            try {
                c->Connect();
                ADD_FAILURE() << "connected";
            } catch (const EkzException &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("Steuerzeichen ") + k.Code + QLatin1Char(';')))
                    << e.what();
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(v.what))) << e.what();
            }
            EXPECT_FALSE(c->Connected());
        }
    }
    QThread::msleep(200);
    EXPECT_EQ(lCounter.Count(), 0);
}
