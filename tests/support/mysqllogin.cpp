#include "tests/support/mysqllogin.h"

#include "Common/base/kzexception.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include <QDir>
#include <QHostAddress>
#include <QHostInfo>

namespace zt::test {

namespace {

// openTunnel uses the same passphrase twice: to encrypt the copied key and as the password in the
// SSH row, so the SSH holder can open that key.
const char *const cSshPassphrase = "Login-Tunnel-Pass-58";

// The message of a login that must fail; empty (and a failure) when it connected.
QString refusal(const TMySQLConnectPath &mPath, kz::TkzConnection &mConnection)
{
    // The path is expected to throw. If it connects, a gtest failure is recorded without stopping
    // the test, and the empty return makes the caller's message checks fail as well.
    try {
        mPath(mConnection);
        ADD_FAILURE() << "connected";
    } catch (const kz::EkzException &e) {
        return e.message();
    }
    return {};
}

// Same scan as received, but over a list the caller chose, typically packetsOf one user, rather
// than over every packet in the log.
bool hasPayload(const QList<TStandinPacket> &mPackets, const QByteArray &mSecret)
{
    for (const TStandinPacket &p : mPackets)
        if (p.Payload.contains(mSecret))
            return true;
    return false;
}

} // namespace

// Tests by Unicode category Cc, so TAB, newline and other C0 or C1 control codes count, while
// letters, punctuation and the typographic quotes in the messages do not.
bool HasControlCharacter(const QString &mText)
{
    for (const QChar c : mText)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Releases what openTunnel and tunnelled set up, in reverse order: forwards, then registry, then
// the program-folder override (only if openTunnel made a folder), then the folder itself.
void TMySQLLoginTest::TearDown()
{
    FForwards.clear();
    FRegistry.reset();
    if (FFolder)
        zentrive::zentriveSetProgramFolderForTests(QString());
    FFolder.reset();
}

kz::TkzConnectionPtr TMySQLLoginTest::standin(const QString &mHost, const char *mListener, const QString &mUser,
                                              const QString &mPassword, const QString &mCAFile) const
{
    kz::TkzConnectionPtr c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("MySQL");
    c->Server = mHost;
    c->Port = port(mListener);
    c->Database = QStringLiteral("zt");
    c->Username = mUser;
    c->Password = mPassword;
    c->CAFile = mCAFile;
    return c;
}

void TMySQLLoginTest::ExpectNoClearPassword(const TMySQLConnectPath &mPath, const QString &mPrefix)
{
    // All three listeners want the password in clear: two by switching plugin during the login,
    // one by naming the clear plugin in its greeting.
    for (const char *lListener : {"SWITCH_CLEAR", "SWITCH_DIALOG", "GREET_CLEAR"}) {
        SCOPED_TRACE(lListener);
        const bool lSwitch = QLatin1String(lListener) != QLatin1String("GREET_CLEAR");
        // For prefix qt on SWITCH_CLEAR, the user is qt_switch_clear and the password is
        // Klartext-qt-SWITCH_CLEAR-4711. Each case's secret is unique, so received() pins a leak
        // to one case.
        const QString lUser = mPrefix + QStringLiteral("_%1").arg(QString::fromLatin1(lListener).toLower());
        const QString lPassword = QStringLiteral("Klartext-%1-%2-4711").arg(mPrefix, QString::fromLatin1(lListener));
        const kz::TkzConnectionPtr c = standin(QStringLiteral("127.0.0.1"), lListener, lUser, lPassword);
        const QString lMessage = refusal(mPath, *c);
        // Every refusal, switched or not, must be the database-connection failure text rather than
        // some other exception.
        EXPECT_TRUE(lMessage.startsWith(QStringLiteral("Verbindung zur Datenbank"))) << lMessage.toStdString();
        // A greeting naming another plugin gets a scramble all the same (and the stand-in's
        // refusal); a switch is refused by the plugin rule. The text no longer names the plugin
        // (libmariadb garbles it): it says what the channel, loopback here, allows.
        EXPECT_EQ(lMessage.contains(QStringLiteral("Das Passwort wurde nicht gesendet.")), lSwitch) << lMessage.toStdString();
        EXPECT_EQ(lMessage.contains(QStringLiteral("„caching_sha2_password“ und „sha256_password“; andere Verfahren "
                                                   "(„mysql_clear_password“, „dialog“ und weitere) nie.")),
                  lSwitch)
            << lMessage.toStdString();
        // The message must not carry scramble bytes or a TAB from the driver's text, and must not
        // echo the password.
        EXPECT_FALSE(HasControlCharacter(lMessage)) << lMessage.toStdString();
        EXPECT_FALSE(lMessage.contains(lPassword));
        EXPECT_FALSE(c->Connected());
        // received scans every packet of every client in the log, not just this user's, so the
        // password may appear nowhere.
        EXPECT_FALSE(received(lPassword.toUtf8()));
        // The client never answers the switch, and its login names mysql_native_password only.
        EXPECT_FALSE(hasStage(packetsOf(lUser), "switch-answer"));
        EXPECT_TRUE(hasStage(packetsOf(lUser), "login"));
        // Each login packet of this user must name mysql_native_password, whatever plugin the
        // listener's greeting offered.
        for (const TStandinPacket &p : packetsOf(lUser)) {
            if (p.Stage == QLatin1String("login")) {
                EXPECT_EQ(p.Plugin, QStringLiteral("mysql_native_password"));
            }
        }
    }
    // The same login on a server that takes the scramble goes through.
    const QString lPassword = QStringLiteral("Klartext-%1-PLAIN-4711").arg(mPrefix);
    // Control case on the PLAIN listener. The same kind of login succeeds, which ties the refusals
    // above to the listeners' requests, and even the successful login sends no clear password.
    const kz::TkzConnectionPtr c = standin(QStringLiteral("127.0.0.1"), "PLAIN", mPrefix + QStringLiteral("_plain"), lPassword);
    EXPECT_NO_THROW(mPath(*c));
    EXPECT_TRUE(hasStage(packetsOf(mPrefix + QStringLiteral("_plain")), "login"));
    EXPECT_FALSE(received(lPassword.toUtf8()));
}

void TMySQLLoginTest::ExpectSha2OnlyOverAProtectedChannel(const TMySQLConnectPath &mPath, const QString &mPrefix,
                                                          bool mCommands)
{
    // REMOTE_NAME may be unset, and then the by-name cases are skipped. A missing SHA2_PASSWORD
    // stops the test before any case runs.
    const QString lName = FEnv.value(QStringLiteral("REMOTE_NAME"));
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
        {"fast_%1_loopback", false, "SHA2", false, true, false},
        {"full_%1_loopback", false, "SHA2", false, true, true},
        {"full_%1_tls_checked", true, "SHA2_TLS", true, true, false},
        {"fast_%1_tls_checked", true, "SHA2_TLS", true, true, false},
        {"full_%1_tls_unchecked", true, "SHA2_TLS", false, false, false},
        {"full_%1_plain_by_name", true, "SHA2", false, false, false},
    };
    for (const auto &k : lCases) {
        const QString lUser = QString::fromLatin1(k.user).arg(mPrefix);
        SCOPED_TRACE(lUser.toStdString());
        if (k.byName && lName.isEmpty())
            continue;
        const kz::TkzConnectionPtr c =
            standin(k.byName ? lName : QStringLiteral("127.0.0.1"), k.listener, lUser, lPassword, k.ca ? lCA : QString());
        if (k.connects) {
            EXPECT_NO_THROW(mPath(*c));
        } else {
            const QString lMessage = refusal(mPath, *c);
            EXPECT_TRUE(lMessage.contains(QStringLiteral("„caching_sha2_password“"))) << lMessage.toStdString();
            // The refusal names the unprotected host and both ways out, a CA file or an SSH
            // tunnel, and states that the password was not sent.
            EXPECT_TRUE(lMessage.contains(QStringLiteral("Die Verbindung zu „%1“ ist nicht geschützt").arg(lName)))
                << lMessage.toStdString();
            EXPECT_TRUE(lMessage.contains(QStringLiteral("CA-Datei"))) << lMessage.toStdString();
            EXPECT_TRUE(lMessage.contains(QStringLiteral("SSH-Tunnel"))) << lMessage.toStdString();
            EXPECT_TRUE(lMessage.contains(QStringLiteral("Das Passwort wurde nicht gesendet."))) << lMessage.toStdString();
            EXPECT_FALSE(HasControlCharacter(lMessage)) << lMessage.toStdString();
            EXPECT_FALSE(c->Connected());
        }
        const QList<TStandinPacket> lSent = packetsOf(lUser);
        EXPECT_EQ(hasStage(lSent, "key-request"), k.rsa);
        // With mCommands, a statement packet appears exactly when the login went through, so a
        // refused login sends no statements.
        if (mCommands) {
            EXPECT_EQ(hasStage(lSent, "command"), k.connects);
        }
        // Not a byte of the password in clear, except inside verified TLS.
        EXPECT_EQ(hasPayload(lSent, lPassword.toUtf8()), k.connects && k.ca && lUser.startsWith(QLatin1String("full")));
        if (!k.connects) {
            // Refused: the switch was never answered.
            EXPECT_FALSE(hasStage(lSent, "switch-answer"));
            EXPECT_FALSE(hasStage(lSent, "auth-data"));
        }
    }
}

// Makes a fresh program folder and points the program-folder lookup at it. It writes the peer's
// known_hosts and a passphrase-encrypted copy of its key into keys/, then registers the SSH holder
// ssh:login in a new registry. A second call replaces the folder.
bool TMySQLLoginTest::openTunnel(QString &mWhy)
{
    const SshPeer lSsh = sshPeer();
    if (!lSsh.valid()) {
        mWhy = QStringLiteral("sshd peer not running");
        return false;
    }
    FFolder = std::make_unique<QTemporaryDir>();
    zentrive::zentriveSetProgramFolderForTests(FFolder->path());
    QDir().mkpath(FFolder->filePath(QStringLiteral("keys")));
    writeFile(FFolder->filePath(QStringLiteral("keys/known_hosts")), readFile(lSsh.knownHosts));
    // The key file is keys/zttest.key, matching the key name zttest put into the SSH row below.
    if (!makeEncryptedKey(lSsh.key, FFolder->filePath(QStringLiteral("keys/zttest.key")), QString::fromLatin1(cSshPassphrase))) {
        mWhy = QStringLiteral("ssh-keygen failed");
        return false;
    }
    FRegistry = zentrive::zentriveConnections();
    zentrive::TCommon::CreateSSHConnectionAndAdd(FRegistry, nullptr, QStringLiteral("ssh:login"),
                                                 sshRowJson(QStringLiteral("ssh:login"), lSsh.host, lSsh.port, lSsh.user,
                                                            QString::fromLatin1(cSshPassphrase), QStringLiteral("zttest")));
    return true;
}

// Takes the row by value and marks it to use ssh:login. The forward returned by the host function
// is kept in FForwards, so it outlives the connection until TearDown.
kz::TkzConnectionPtr TMySQLLoginTest::tunnelled(QJsonObject mRow)
{
    mRow[QStringLiteral("usessh")] = true;
    mRow[QStringLiteral("sshshort")] = QStringLiteral("ssh:login");
    zentrive::TzentriveSSHForwardPtr lForward;
    kz::TkzConnectionPtr c =
        zentrive::zentriveDatabaseConnection(mRow, FRegistry->Items(QStringLiteral("ssh:login"))->IOHandler(), lForward);
    FForwards << lForward;
    return c;
}

QString TMySQLLoginTest::ownName(QString &mWhy) const
{
    const QString lName = QHostInfo::localHostName();
    if (lName.isEmpty() || kz::TkzConnection::IsLoopbackHost(lName)) {
        mWhy = QStringLiteral("the machine has no host name of its own");
        return {};
    }
    const QList<QHostAddress> lAddresses = QHostInfo::fromName(lName).addresses();
    if (lAddresses.isEmpty() || !lAddresses.first().isLoopback()) {
        mWhy = QStringLiteral("the host name \"%1\" does not resolve to a loopback address here").arg(lName);
        return {};
    }
    if (FEnv.value(QStringLiteral("REMOTE_NAME")) != lName) {
        mWhy = QStringLiteral("the MySQL stand-in does not answer on \"%1\"").arg(lName);
        return {};
    }
    return lName;
}

void TMySQLLoginTest::ExpectSha2ByTheTunnelsDestination(const TMySQLConnectPath &mPath, const QString &mPrefix)
{
    QString lWhy;
    const QString lName = ownName(lWhy);
    // Without a usable own name the test is skipped. A missing sshd peer, by contrast, fails at
    // the next assertion.
    if (lName.isEmpty())
        GTEST_SKIP() << lWhy.toStdString();
    ASSERT_TRUE(openTunnel(lWhy)) << lWhy.toStdString();
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE")), lOther = FEnv.value(QStringLiteral("OTHER_CA_FILE"));
    const QString lPassword = FEnv.value(QStringLiteral("SHA2_PASSWORD"));
    ASSERT_FALSE(lPassword.isEmpty());
    const struct
    {
        const char *user;
        bool byName;      // the tunnel goes to the machine's own name, else to 127.0.0.1
        const char *listener;
        int ca;           // 0 none, 1 the stand-in's CA, 2 another CA
        bool login;       // the stand-in sees the login packet (TLS and certificate passed)
        bool connects;
        bool rsa;
    } lCases[] = {
        // Another machine behind the SSH server: the leg from there is plain TCP.
        {"full_%1_tun_name", true, "SHA2", 0, true, false, false},
        {"fast_%1_tun_name", true, "SHA2", 0, true, false, false},
        {"full_%1_tun_name_tls_unchecked", true, "SHA2_TLS", 0, true, false, false},
        // The CA file: TLS through the tunnel, the certificate checked.
        {"full_%1_tun_name_ca", true, "SHA2_TLS", 1, true, true, false},
        {"fast_%1_tun_name_ca", true, "SHA2_TLS", 1, true, true, false},
        {"full_%1_tun_name_other_ca", true, "SHA2_TLS", 2, false, false, false},
        {"full_%1_tun_name_ca_no_tls", true, "SHA2", 1, false, false, false},
        // The SSH server's own loopback: protected by SSH.
        {"full_%1_tun_loopback", false, "SHA2", 0, true, true, true},
        {"fast_%1_tun_loopback", false, "SHA2", 0, true, true, false},
    };
    for (const auto &k : lCases) {
        const QString lUser = QString::fromLatin1(k.user).arg(mPrefix);
        SCOPED_TRACE(lUser.toStdString());
        QJsonObject o;
        o[QStringLiteral("alias")] = QStringLiteral("db:") + lUser;
        o[QStringLiteral("provider")] = QStringLiteral("MySQL");
        // The row's host is where the tunnel leads. The connection built from it dials the
        // forward's local end instead, as checked right after.
        o[QStringLiteral("host")] = k.byName ? lName : QStringLiteral("127.0.0.1");
        o[QStringLiteral("port")] = QString::number(port(k.listener));
        o[QStringLiteral("database")] = QStringLiteral("zt");
        o[QStringLiteral("username")] = lUser;
        o[QStringLiteral("password")] = lPassword;
        if (k.ca)
            o[QStringLiteral("cafile")] = k.ca == 1 ? lCA : lOther;
        const kz::TkzConnectionPtr c = tunnelled(o);
        ASSERT_EQ(c->Server, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(c->TunnelTarget, k.byName ? lName : QStringLiteral("127.0.0.1"));
        if (k.connects) {
            EXPECT_NO_THROW(mPath(*c));
        } else {
            const QString lMessage = refusal(mPath, *c);
            if (k.login) {
                // The plugin rule refused: the text names the unprotected leg and the ways out.
                EXPECT_TRUE(lMessage.contains(QStringLiteral("Das Passwort wurde nicht gesendet."))) << lMessage.toStdString();
                EXPECT_TRUE(lMessage.contains(QStringLiteral("Der SSH-Tunnel schützt nur die Strecke bis zum SSH-Server: "
                                                             "Von dort zu „%1“ geht die Anmeldung ungeschützt über das Netz.")
                                                  .arg(lName)))
                    << lMessage.toStdString();
                EXPECT_TRUE(lMessage.contains(QStringLiteral("CA-Datei"))) << lMessage.toStdString();
                EXPECT_TRUE(lMessage.contains(QStringLiteral("eigene Loopback-Adresse des Datenbankservers")))
                    << lMessage.toStdString();
            } else {
                // TLS refused before the login: the driver's text, no plugin talk.
                EXPECT_FALSE(lMessage.contains(QStringLiteral("Anmeldeverfahren"))) << lMessage.toStdString();
            }
            EXPECT_FALSE(HasControlCharacter(lMessage)) << lMessage.toStdString();
            EXPECT_FALSE(c->Connected());
        }
        const QList<TStandinPacket> lSent = packetsOf(lUser);
        // The logged login and key-request stages must match the table exactly. Of all rows, only
        // full_%1_tun_loopback has rsa set.
        EXPECT_EQ(hasStage(lSent, "login"), k.login);
        EXPECT_EQ(hasStage(lSent, "key-request"), k.rsa);
        if (!k.connects) {
            // Refused: no byte of the password reached the stand-in, not even encrypted.
            EXPECT_FALSE(hasStage(lSent, "switch-answer"));
            EXPECT_FALSE(hasStage(lSent, "auth-data"));
            // The hasPayload check here applies to refused rows only. Connected CA rows are
            // instead held to the TLS flag check below.
            EXPECT_FALSE(hasPayload(lSent, lPassword.toUtf8()));
        }
        if (k.ca == 1 && k.connects) {
            // Every packet after the TLS request went inside TLS.
            EXPECT_TRUE(hasStage(lSent, "ssl-request"));
            for (const TStandinPacket &p : lSent) {
                if (p.Stage != QLatin1String("ssl-request")) {
                    EXPECT_TRUE(p.Tls) << p.Stage.toStdString();
                }
            }
        }
    }
    // A certificate of the right CA that names neither the database's host nor the tunnel's
    // local end (libmariadb checks the name against the address it dials) is refused too.
    QJsonObject o;
    o[QStringLiteral("alias")] = QStringLiteral("db:other_name");
    o[QStringLiteral("provider")] = QStringLiteral("MySQL");
    o[QStringLiteral("host")] = lName;
    o[QStringLiteral("port")] = QString::number(port("TLS_OTHER_NAME"));
    o[QStringLiteral("database")] = QStringLiteral("zt");
    o[QStringLiteral("username")] = mPrefix + QStringLiteral("_tun_other_name");
    o[QStringLiteral("password")] = QStringLiteral("Anderer-Name-Geheimnis");
    o[QStringLiteral("cafile")] = lCA;
    const kz::TkzConnectionPtr c = tunnelled(o);
    // Only the absence of the login packet is checked. The message is not, but refusal still
    // records a failure if this connects.
    refusal(mPath, *c);
    EXPECT_FALSE(hasStage(packetsOf(mPrefix + QStringLiteral("_tun_other_name")), "login"));
}

void TMySQLLoginTest::ExpectMariaDBAccountsEitherWay(const TMySQLConnectPath &mPath)
{
    const auto lDb = peerEnv(QStringLiteral("mariadb"));
    ASSERT_FALSE(lDb.value(QStringLiteral("ED_USER")).isEmpty()) << "mariadb peer without ed25519 accounts";
    QString lWhy;
    // An empty name is tolerated here. Only the own-name way is dropped, and the skip happens
    // after the other ways have run.
    const QString lName = ownName(lWhy);
    ASSERT_TRUE(openTunnel(lWhy)) << lWhy.toStdString();
    // MariaDB listens on its HOST only: the own name must resolve there.
    const bool lByName = !lName.isEmpty()
                         && QHostInfo::fromName(lName).addresses().contains(QHostAddress(lDb.value(QStringLiteral("HOST"))));
    const struct
    {
        QString user, password, database;
    } lAccounts[] = {
        {lDb.value(QStringLiteral("USER")), lDb.value(QStringLiteral("PASSWORD")), lDb.value(QStringLiteral("DATABASE"))},
        {lDb.value(QStringLiteral("ED_USER")), lDb.value(QStringLiteral("ED_PASSWORD")), lDb.value(QStringLiteral("ED_DATABASE"))},
        {lDb.value(QStringLiteral("ED_OR_USER")), lDb.value(QStringLiteral("ED_PASSWORD")),
         lDb.value(QStringLiteral("ED_DATABASE"))},
    };
    for (const auto &a : lAccounts) {
        // Three accounts times three ways gives nine logins, or six when lByName is false.
        for (const char *lWay : {"direct", "tunnel to loopback", "tunnel to the own name"}) {
            SCOPED_TRACE((a.user + QStringLiteral(" ") + QString::fromLatin1(lWay)).toStdString());
            const bool lTunnel = QLatin1String(lWay) != QLatin1String("direct");
            const bool lToOwnName = QLatin1String(lWay) == QLatin1String("tunnel to the own name");
            if (lToOwnName && !lByName)
                continue;
            QJsonObject o;
            o[QStringLiteral("alias")] = QStringLiteral("db:maria");
            o[QStringLiteral("provider")] = QStringLiteral("MySQL");
            o[QStringLiteral("host")] = lToOwnName ? lName : lDb.value(QStringLiteral("HOST"));
            o[QStringLiteral("port")] = lDb.value(QStringLiteral("PORT"));
            o[QStringLiteral("database")] = a.database;
            o[QStringLiteral("username")] = a.user;
            o[QStringLiteral("password")] = a.password;
            const kz::TkzConnectionPtr c =
                lTunnel ? tunnelled(o) : zentrive::zentriveDatabaseConnection(o, nullptr, FForwards.emplaceBack());
            // TunnelTarget is set exactly for the two tunnelled ways.
            EXPECT_EQ(c->TunnelTarget.isEmpty(), !lTunnel);
            EXPECT_NO_THROW(mPath(*c));
        }
    }
    // Skipping only after the loop keeps the results of the logins that did run, and records why
    // the own-name way was left out.
    if (!lByName)
        GTEST_SKIP() << "no tunnel to the own name: " << (lName.isEmpty() ? lWhy.toStdString() : "it does not resolve to MariaDB's address");
}

} // namespace zt::test
