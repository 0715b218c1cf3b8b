// MySQL logins of TkzConnection against the MySQL-protocol stand-in: a server that asks for a
// password in clear gets none, TLS away from loopback with the certificate checked against a
// named CA, and nothing changed on loopback; a current MySQL server's plugin only over a
// protected channel; host texts with control characters never sent. The checks gridshipper's
// dump connection shares are in tests/support/mysqllogin.
#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/ini/kzinifile.h"
#include "tests/support/controlcharacters.h"
#include "tests/support/mysqllogin.h"
#include "tests/support/mysqlstandin.h"
#include "tests/support/testsupport.h"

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

class LoginTest : public zt::test::TMySQLLoginTest
{
protected:
    // Builds an unconnected MySQL connection to database "zt" with no CA file. Callers set CAFile
    // themselves before Connect.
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

// The driver's connect, which must leave the connection open.
void driverConnect(TkzConnection &mConnection)
{
    // Passed to the shared base-class checks as the way to log in. A refusal comes out of Connect
    // as an exception, so the Connected check is only reached after Connect returns.
    mConnection.Connect();
    EXPECT_TRUE(mConnection.Connected());
}

} // namespace

TEST(ConnectionLogin, LoopbackHostsAreKnownByTheirText)
{
    // An empty host, any case of "localhost", any 127.x.y.z address, "::1" with or without
    // brackets and text with surrounding spaces all count as loopback.
    for (const char *h : {"", "localhost", "LocalHost", "127.0.0.1", "127.8.9.10", "::1", "[::1]", " 127.0.0.1 "})
        EXPECT_TRUE(TkzConnection::IsLoopbackHost(QString::fromLatin1(h))) << h;
    // Names are not resolved: a name of this machine counts as remote.
    for (const char *h : {"db.example.org", "10.0.0.1", "192.0.2.7", "localhost.example.org", "vm", "::2"})
        EXPECT_FALSE(TkzConnection::IsLoopbackHost(QString::fromLatin1(h))) << h;
}

TEST_F(LoginTest, AServerAskingForTheClearPasswordGetsNone)
{
    // The shared check is driven through driverConnect with the name "qt".
    ExpectNoClearPassword(driverConnect, QStringLiteral("qt"));
}

TEST_F(LoginTest, TlsAwayFromLoopbackAndTheCertificateCheckedAgainstTheCA)
{
    const QString lName = remoteName();
    if (lName.isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE")), lOther = FEnv.value(QStringLiteral("OTHER_CA_FILE"));
    // Each row is one login. tls means every packet after the ssl-request went over TLS. For
    // example, a CA file refuses a plain listener (qt_plain_with_ca) and a certificate for another
    // name (qt_tls_other_name). Without a CA file both still connect, and TLS is taken when
    // offered. On loopback even a wrong CA file changes nothing: it connects without TLS.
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
        // Each case gets its own password, so the final received() check tells the cases apart.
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
            // The ssl-request stage is only compared for logins that succeeded, because a refused
            // attempt may stop before or after it.
            EXPECT_EQ(hasStage(lSent, "ssl-request"), k.tls);
        }
        for (const TStandinPacket &p : lSent) {
            // The ssl-request itself goes before TLS starts, so it is the one packet not compared
            // against k.tls.
            if (p.Stage != QLatin1String("ssl-request")) {
                EXPECT_EQ(p.Tls, k.tls) << p.Stage.toStdString();
            }
        }
        EXPECT_FALSE(received(lPassword.toUtf8()));
    }
}

TEST_F(LoginTest, ACAFileThatCannotBeReadRefusesBeforeConnecting)
{
    // The host can never resolve, so the error can only come from the CA file, and the check shows
    // the file is read before any connection attempt.
    TkzConnectionPtr c = connection(QStringLiteral("db.example.invalid"), port("TLS"), QStringLiteral("qt_missing_ca"),
                                    QStringLiteral("x"));
    c->CAFile = QStringLiteral("/nonexistent/ca.pem");
    try {
        c->Connect();
        ADD_FAILURE() << "connected";
    } catch (const EkzException &e) {
        // The message must name the CA file in German quotes.
        EXPECT_TRUE(e.message().contains(QStringLiteral("CA-Datei „/nonexistent/ca.pem“"))) << e.what();
    }
    c->CAFile.clear();
    // With the CA file cleared, the host now holds "}", which closes the braces that
    // MySQLHostOptions puts around the host; Connect must throw here too.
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
        ASSERT_TRUE(zt::test::copyFile(FEnv.value(QString::fromLatin1(lFile)), lDir.filePath(QString::fromLatin1(lFile) + ".pem")));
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
    // The relative CAFile value is resolved against the folder of the settings file, not against
    // the working directory.
    EXPECT_EQ(lGood->CAFile, lDir.filePath(QStringLiteral("CA_FILE.pem")));
    EXPECT_NO_THROW(lGood->Connect());
    TkzConnectionPtr lBad = lSettings->ReadUniConnection(QStringLiteral("Bad"), TkzConnection::Create(), QStringLiteral("MySQL"));
    EXPECT_THROW(lBad->Connect(), EkzException);
    // A copy checks the same way.
    EXPECT_THROW(lBad->Clone()->Connect(), EkzException);
    // Neither the Bad connection nor its clone got as far as the login.
    EXPECT_FALSE(hasStage(packetsOf(QStringLiteral("ini_bad")), "login"));
}

TEST(ConnectionLogin, ThePluginRuleFollowsTheChannel)
{
    // caching_sha2_password and sha256_password are added to the two allowed plugins only on a
    // protected channel.
    const QString lAlways = QStringLiteral("mysql_native_password,client_ed25519");
    const QString lProtected = lAlways + QStringLiteral(",caching_sha2_password,sha256_password");
    using C = TkzConnection::TMySQLChannel;
    // The rule by row is: loopback is always protected, and a CA file there does not change the
    // channel. A direct remote host is protected only with a CA file. Through a tunnel the
    // destination decides in the same way, and a remote destination needs a CA file.
    const struct
    {
        const char *host;
        const char *ca;
        const char *tunnel; // the tunnel's destination, "" direct
        C channel;
        bool isProtected;
    } lCases[] = {
        {"127.0.0.1", "", "", C::Loopback, true},
        {"localhost", "", "", C::Loopback, true},
        {"", "", "", C::Loopback, true},
        {"::1", "", "", C::Loopback, true},
        {"127.0.0.1", "/etc/ca.pem", "", C::Loopback, true},
        {"db.example.org", "", "", C::Direct, false},
        {"10.0.0.1", "", "", C::Direct, false},
        {"db.example.org", "/etc/ca.pem", "", C::DirectCA, true},
        // Through a tunnel the destination as the SSH server sees it counts, not the local end.
        {"127.0.0.1", "", "localhost", C::TunnelLoopback, true},
        {"127.0.0.1", "", "127.0.0.1", C::TunnelLoopback, true},
        {"127.0.0.1", "", "127.8.9.10", C::TunnelLoopback, true},
        {"127.0.0.1", "", "::1", C::TunnelLoopback, true},
        {"127.0.0.1", "/etc/ca.pem", "localhost", C::TunnelLoopback, true},
        {"127.0.0.1", "", "db.example.org", C::TunnelRemote, false},
        {"127.0.0.1", "", "vm", C::TunnelRemote, false},
        {"127.0.0.1", "", "10.0.0.1", C::TunnelRemote, false},
        {"127.0.0.1", "/etc/ca.pem", "db.example.org", C::TunnelRemoteCA, true},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(std::string(k.host) + " " + k.ca + " " + k.tunnel);
        const QString lHost = QString::fromLatin1(k.host), lCA = QString::fromLatin1(k.ca),
                      lTunnel = QString::fromLatin1(k.tunnel);
        EXPECT_EQ(TkzConnection::MySQLChannel(lHost, lCA, lTunnel), k.channel);
        EXPECT_EQ(TkzConnection::MySQLChannelProtected(lHost, lCA, lTunnel), k.isProtected);
        // The plugin list must agree with MySQLChannelProtected on every row.
        EXPECT_EQ(TkzConnection::MySQLAuthPlugins(lHost, lCA, lTunnel), k.isProtected ? lProtected : lAlways);
        if (*k.ca == '\0') {
            // Away from loopback (here or behind the tunnel) TLS is used when offered.
            const QString lOptions = TkzConnection::MySQLHostOptions(lHost, lCA, lTunnel);
            // Loopback means either this machine directly or the SSH server itself behind the
            // tunnel. Only then is ssl-enforce left out.
            const bool lLoopback = k.channel == C::Loopback || k.channel == C::TunnelLoopback;
            EXPECT_EQ(lOptions.contains(QStringLiteral(";ssl-enforce=1;")), !lLoopback) << lOptions.toStdString();
            // The options always begin with restricted-auth and the plugin list that matches the
            // row.
            EXPECT_TRUE(lOptions.startsWith(QStringLiteral("restricted-auth=") + (k.isProtected ? lProtected : lAlways) + ";"))
                << lOptions.toStdString();
        }
    }
    // The security options come first, the host last: a value cut short cannot drop them.
    const QString lOptions = TkzConnection::MySQLHostOptions(QStringLiteral("db.example.org"), QString());
    EXPECT_TRUE(lOptions.startsWith(QStringLiteral("restricted-auth=") + lAlways + QStringLiteral(";"))) << lOptions.toStdString();
    // The host is wrapped in braces and comes as the last option.
    EXPECT_TRUE(lOptions.endsWith(QStringLiteral(";host={db.example.org}"))) << lOptions.toStdString();
    EXPECT_TRUE(lOptions.contains(QStringLiteral(";ssl-enforce=1;"))) << lOptions.toStdString();
    // Default ports are looked up by provider name, and SQLite gets 0.
    EXPECT_EQ(TkzConnection::DefaultPort(QStringLiteral("MySQL")), 3306);
    EXPECT_EQ(TkzConnection::DefaultPort(QStringLiteral("SQL Server")), 1433);
    EXPECT_EQ(TkzConnection::DefaultPort(QStringLiteral("SQLite")), 0);
}

TEST_F(LoginTest, ACurrentMySQLServerOnlyOverAProtectedChannel)
{
    // The shared check is driven through driverConnect with the name "qt" and false as its last
    // argument.
    ExpectSha2OnlyOverAProtectedChannel(driverConnect, QStringLiteral("qt"), false);
}

TEST_F(LoginTest, ControlCharactersInTheHostAreRefusedBeforeAnythingIsSent)
{
    const QString lName = remoteName().isEmpty() ? QStringLiteral("127.0.0.1") : remoteName();
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE"));
    const QString lPassword = QStringLiteral("Steuerzeichen-Geheimnis-88");
    // The control characters sit at the end, in the middle and at the front of both a remote name
    // and a loopback address.
    const QString lHosts[] = {lName + QChar(0), lName + QStringLiteral("\n"), QStringLiteral("127.0.0.1") + QChar(0),
                              QStringLiteral("127.0.0.1\r\nx"), QChar(0) + lName};
    int i = 0;
    for (const QString &lHost : lHosts) {
        for (const char *lListener : {"SWITCH_CLEAR", "GREET_CLEAR", "PLAIN"}) {
            // Each host and listener pair gets its own user, for example "qt_ctl_0_plain", so
            // packetsOf() can tell every attempt apart.
            const QString lUser = QStringLiteral("qt_ctl_%1_%2").arg(i).arg(QString::fromLatin1(lListener).toLower());
            SCOPED_TRACE(lUser.toStdString());
            TkzConnectionPtr c = connection(lHost, port(lListener), lUser, lPassword);
            // A valid CA file is set, so the host is the only bad value in the connection.
            c->CAFile = lCA;
            try {
                c->Connect();
                ADD_FAILURE() << "connected";
            } catch (const EkzException &e) {
                // Every character used here is below U+0020, so its code as written in the message
                // starts with "U+00".
                EXPECT_TRUE(e.message().contains(QStringLiteral("Steuerzeichen U+00"))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("Servername"))) << e.what();
            }
            EXPECT_FALSE(c->Connected());
            // Not one packet was recorded for this user, so the refusal happened before anything
            // was sent.
            EXPECT_TRUE(packetsOf(lUser).isEmpty());
        }
        ++i;
    }
    // A CA file name is a value of the connection string too.
    TkzConnectionPtr c = connection(lName, port("TLS"), QStringLiteral("qt_ctl_ca"), lPassword);
    // A NUL inside the CA file name must be refused just like one in the host.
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
    ASSERT_TRUE(zt::test::copyFile(FEnv.value(QStringLiteral("CA_FILE")), lCA));
    // The owner can always read and write the file and enter the folder. Each row adds group or
    // other permissions on top of that.
    const QFileDevice::Permissions lOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions lFolderOwner = lOwner | QFileDevice::ExeOwner;
    const struct
    {
        const char *user;
        QFileDevice::Permissions file, folder;
        // Names which entry the refusal must point at: "file" for the CA file or "folder" for its
        // folder. A file that group and others can only read still connects.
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
            // A successful row has no message to check, but it still reaches no packet check.
            continue;
        }
        try {
            c->Connect();
            ADD_FAILURE() << "connected";
        } catch (const EkzException &e) {
            // The offending entry is expected under its canonical path, while the CA file itself
            // is expected as CAFile was set.
            const QString lNamed = QLatin1String(k.named) == QLatin1String("file") ? QFileInfo(lCA).canonicalFilePath()
                                                                                    : QFileInfo(lFolder).canonicalFilePath();
            EXPECT_TRUE(e.message().contains(QStringLiteral("„%1“ ist für Gruppe oder andere beschreibbar").arg(lNamed)))
                << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Die CA-Datei „%1“").arg(lCA))) << e.what();
        }
        EXPECT_TRUE(packetsOf(QString::fromLatin1(k.user)).isEmpty());
    }
    // Puts the folder back to owner-only permissions after the last row left it writable by
    // others.
    QFile::setPermissions(lFolder, lFolderOwner);
}

// The refusal of a plugin says on every channel that the password was not sent and what the
// channel allows; on an unprotected one also which leg is unprotected and what would allow
// caching_sha2 and sha256. Never the driver's text (it holds scramble bytes and a TAB).
TEST(ConnectionLogin, ARefusedPluginIsExplainedByTheChannel)
{
    // The driver text contains control characters and the name restricted_auth; the checks below
    // require that neither shows up in the explanation.
    const QString lGarbled = QStringLiteral("Authentication plugin '\t\x01\x02' couldn't be found in restricted_auth plugin list.");
    // These are the two lists the explanation may give. Exactly one of them must appear, the full
    // one only on a protected channel.
    const QString lAllFour = QStringLiteral("Zugelassen sind hier „mysql_native_password“, „client_ed25519“ (ed25519), "
                                            "„caching_sha2_password“ und „sha256_password“; andere Verfahren "
                                            "(„mysql_clear_password“, „dialog“ und weitere) nie.");
    const QString lTwo = QStringLiteral("Zugelassen sind hier nur „mysql_native_password“ und „client_ed25519“ (ed25519)");
    const struct
    {
        const char *host, *ca, *tunnel;
        bool isProtected;
        const char *leg;    // the text about the channel
        const char *remedy; // "" on a protected channel
    } lCases[] = {
        {"127.0.0.1", "", "", true, "Die Verbindung führt zu diesem Rechner.", ""},
        {"db.example.org", "/etc/ca.pem", "", true,
         "Die Verbindung zu „db.example.org“ ist mit TLS geschützt, das Zertifikat wird gegen die CA-Datei geprüft.", ""},
        {"db.example.org", "", "", false,
         "Die Verbindung zu „db.example.org“ ist nicht geschützt: Ohne CA-Datei wird das Zertifikat des Servers nicht geprüft.",
         "Diese beiden lässt eine CA-Datei für die Verbindung zu (TLS mit geprüftem Zertifikat) oder ein SSH-Tunnel zum "
         "Datenbankserver selbst (Servername „localhost“ oder „127.0.0.1“ in der Verbindung)."},
        {"127.0.0.1", "", "localhost", true,
         "Die Verbindung führt durch den SSH-Tunnel zum Datenbankserver auf dem SSH-Server selbst („localhost“).", ""},
        {"127.0.0.1", "/etc/ca.pem", "db.campus.example", true,
         "Die Verbindung führt durch den SSH-Tunnel und vom SSH-Server mit TLS weiter zu „db.campus.example“, das "
         "Zertifikat wird gegen die CA-Datei geprüft.",
         ""},
        {"127.0.0.1", "", "db.campus.example", false,
         "Der SSH-Tunnel schützt nur die Strecke bis zum SSH-Server: Von dort zu „db.campus.example“ geht die Anmeldung "
         "ungeschützt über das Netz.",
         "Diese beiden lässt eine CA-Datei für die Verbindung zu (TLS durch den Tunnel, Zertifikat gegen die CA-Datei "
         "geprüft) oder eine Weiterleitung an die eigene Loopback-Adresse des Datenbankservers (Servername „localhost“ "
         "oder „127.0.0.1“ in der Verbindung, wenn der SSH-Server selbst der Datenbankserver ist)."},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(std::string(k.host) + " " + k.ca + " " + k.tunnel);
        // Error code 5010 with the driver's text must be replaced by an explanation built from the
        // host, CA file and tunnel destination.
        const QString lText = TkzConnection::MySQLLoginError(5010, lGarbled, QString::fromLatin1(k.host),
                                                             QString::fromLatin1(k.ca), QString::fromUtf8(k.tunnel));
        EXPECT_TRUE(lText.startsWith(QStringLiteral("Der Server verlangt ein Anmeldeverfahren, das über diese Verbindung "
                                                    "nicht zugelassen ist. Das Passwort wurde nicht gesendet. ")))
            << lText.toStdString();
        EXPECT_TRUE(lText.contains(QString::fromUtf8(k.leg))) << lText.toStdString();
        EXPECT_EQ(lText.contains(lAllFour), k.isProtected) << lText.toStdString();
        EXPECT_EQ(lText.contains(lTwo), !k.isProtected) << lText.toStdString();
        if (*k.remedy) {
            // Only unprotected rows carry a remedy text, and it must close the explanation.
            EXPECT_TRUE(lText.endsWith(QString::fromUtf8(k.remedy))) << lText.toStdString();
        }
        EXPECT_FALSE(lText.contains(QStringLiteral("restricted_auth"))) << lText.toStdString();
        EXPECT_FALSE(zt::test::HasControlCharacter(lText)) << lText.toStdString();
    }
    // Any other failure keeps the driver's text.
    EXPECT_EQ(TkzConnection::MySQLLoginError(1045, QStringLiteral("Access denied"), QStringLiteral("db.example.org"), {}),
              QStringLiteral("Access denied"));
}

// A copy keeps the tunnel's destination, and with it the channel.
TEST(ConnectionLogin, ACloneKeepsTheTunnelsDestination)
{
    TkzConnectionPtr c = TkzConnection::Create();
    c->Server = QStringLiteral("127.0.0.1");
    c->TunnelTarget = QStringLiteral("db.campus.example");
    // Clone must carry TunnelTarget over, since the channel is decided from it.
    EXPECT_EQ(c->Clone()->TunnelTarget, QStringLiteral("db.campus.example"));
}

// Every control character in every value that becomes part of a connection string is refused
// with its code, before a connection is made: MySQL host and CA file, SQL Server (ODBC) values.
TEST(ConnectionControlCharacters, RefusedOnEveryDriverPathWithNothingSent)
{
    zt::test::TConnectionCounter lCounter;
    // The counter's port stands in for the servers. Count() must still be zero at the end, which
    // shows that no connection reached it.
    ASSERT_TRUE(lCounter.Valid());
    struct TValue
    {
        const char *name;
        const char *provider;
        const char *what; // the value's name in the message
        // Puts the control character into one value of the connection, for example before the
        // address for "MySQL host first", inside the user name for SQL Server.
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
    // Each control character from the shared list is tried in each value, with its Name, Text and
    // Code.
    for (const zt::test::TControlCharacter &k : zt::test::controlCharacters()) {
        for (const TValue &v : lValues) {
            SCOPED_TRACE(std::string(k.Name) + " in " + v.name);
            TkzConnectionPtr c = TkzConnection::Create();
            c->ProviderName = QString::fromLatin1(v.provider);
            // Every other value is valid, so the injected character is the only reason for a
            // refusal.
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
                // The message must contain the character's code followed by ";" and the German
                // name of the value that held it.
                EXPECT_TRUE(e.message().contains(QStringLiteral("Steuerzeichen ") + k.Code + QLatin1Char(';')))
                    << e.what();
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(v.what))) << e.what();
            }
            EXPECT_FALSE(c->Connected());
        }
    }
    // Waits 200 ms so that any connection the driver might have started would have reached the
    // counter before it is read.
    QThread::msleep(200);
    EXPECT_EQ(lCounter.Count(), 0);
}

// Loopback is a whole address or "localhost", never a name that only starts like one: such a
// name is resolved by the driver and may lead anywhere, so its channel is that of another host.
TEST(ConnectionLogin, OnlyAWholeLoopbackTextIsLoopback)
{
    using C = TkzConnection::TMySQLChannel;
    // A name that only starts like loopback, an address with a port or a trailing dot, and a lone
    // bracket are all remote. The full IPv6 form, any 127.x.y.z address, an empty host and any
    // case of "localhost" with surrounding spaces are loopback.
    const struct
    {
        const char *host;
        bool loopback;
    } lCases[] = {
        {"127.0.0.1.example.org", false},
        {"127.evil.example", false},
        {"127.0.0.1.", false},
        {"127.0.0.1:3306", false},
        {"localhost.example.org", false},
        {"my-localhost", false},
        {"[127.0.0.1", false},
        {"::2", false},
        {"[::1]", true},
        {"::1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"127.1.2.3", true},
        {"127.255.255.254", true},
        {"", true},
        {" localhost ", true},
        {"LOCALHOST", true},
    };
    for (const auto &k : lCases) {
        const QString lHost = QString::fromLatin1(k.host);
        SCOPED_TRACE(std::string("host \"") + k.host + "\"");
        EXPECT_EQ(TkzConnection::IsLoopbackHost(lHost), k.loopback);
        // Directly, and as the destination of a tunnel (an empty destination means no tunnel).
        EXPECT_EQ(TkzConnection::MySQLChannel(lHost, QString()), k.loopback ? C::Loopback : C::Direct);
        EXPECT_EQ(TkzConnection::MySQLChannelProtected(lHost, QString()), k.loopback);
        if (!lHost.isEmpty()) {
            EXPECT_EQ(TkzConnection::MySQLChannel(QStringLiteral("127.0.0.1"), QString(), lHost),
                      k.loopback ? C::TunnelLoopback : C::TunnelRemote);
            EXPECT_EQ(TkzConnection::MySQLChannelProtected(QStringLiteral("127.0.0.1"), QString(), lHost), k.loopback);
        }
        // Away from loopback TLS is asked for.
        EXPECT_EQ(TkzConnection::MySQLHostOptions(lHost, QString()).contains(QStringLiteral(";ssl-enforce=1;")), !k.loopback);
    }
}
