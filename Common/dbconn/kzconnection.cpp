#include "Common/dbconn/kzconnection.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/strings/kzstr.h"
#include "Common/system/kzfilemode.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlDriver>
#include <QSqlError>

#include <errmsg.h>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>

namespace kz {

namespace {
// Control characters (U+0000, line breaks, ...) cut or split a connection string on its way
// through C strings and parsers: such a value is refused before anything is sent.
void RefuseControlCharacters(const QString &mValue, const QString &mWhat)
{
    for (const QChar c : mValue) {
        const QChar::Category lCategory = c.category();
        if (lCategory == QChar::Other_Control || lCategory == QChar::Separator_Line
            || lCategory == QChar::Separator_Paragraph)
            kzRaise(QStringLiteral("%1 der Datenbankverbindung enthält das Steuerzeichen U+%2; es wird nichts gesendet.")
                        .arg(mWhat, QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
}

// An ODBC connection-string value in braces, so ";" or "}" in it cannot end or add attributes.
QString OdbcValue(const QString &mValue, const QString &mWhat)
{
    RefuseControlCharacters(mValue, mWhat);
    return "{" + QString(mValue).replace("}", "}}") + "}";
}

// A value of a libmariadb connection string in braces, so ";" or "=" in it stay part of it.
// Its parser does not undo doubled braces reliably, so a "}" is refused.
QString ConnectionStringValue(const QString &mValue, const QString &mWhat)
{
    RefuseControlCharacters(mValue, mWhat);
    if (mValue.contains(QLatin1Char('}')))
        kzRaise(QStringLiteral("%1 „%2“ der Datenbankverbindung darf kein „}“ enthalten.").arg(mWhat, mValue));
    return QLatin1Char('{') + mValue + QLatin1Char('}');
}

const char *const cAlwaysPlugins = "mysql_native_password,client_ed25519";
const char *const cProtectedPlugins = "caching_sha2_password,sha256_password";
// libmariadb's CR_PLUGIN_NOT_ALLOWED: the server asked for a plugin outside the list.
constexpr int cPluginNotAllowed = 5010;

QAtomicInteger<quint64> gConnectionCounter;
} // namespace

void TkzConnection::CheckConnectionText(const QString &mValue, const QString &mWhat)
{
    RefuseControlCharacters(mValue, mWhat);
}

int TkzConnection::DefaultPort(const QString &mProvider)
{
    const QString lDriver = DriverForProvider(mProvider);
    if (lDriver == QLatin1String("QMYSQL"))
        return 3306;
    if (lDriver == QLatin1String("QODBC"))
        return 1433;
    return 0;
}

bool TkzConnection::IsLoopbackHost(const QString &mHost)
{
    QString lHost = mHost.trimmed();
    if (lHost.isEmpty() || kzLowerAZ(lHost) == QLatin1String("localhost"))
        return true;
    if (lHost.startsWith(QLatin1Char('[')) && lHost.endsWith(QLatin1Char(']')))
        lHost = lHost.mid(1, lHost.size() - 2);
    const QHostAddress lAddress(lHost);
    return !lAddress.isNull() && lAddress.isLoopback();
}

TkzConnection::TMySQLChannel TkzConnection::MySQLChannel(const QString &mHost, const QString &mCAFile,
                                                         const QString &mTunnelTarget)
{
    // Behind a tunnel the password ends up where the SSH server forwards it.
    if (!mTunnelTarget.isEmpty()) {
        if (IsLoopbackHost(mTunnelTarget))
            return TMySQLChannel::TunnelLoopback;
        return mCAFile.isEmpty() ? TMySQLChannel::TunnelRemote : TMySQLChannel::TunnelRemoteCA;
    }
    if (IsLoopbackHost(mHost))
        return TMySQLChannel::Loopback;
    return mCAFile.isEmpty() ? TMySQLChannel::Direct : TMySQLChannel::DirectCA;
}

bool TkzConnection::MySQLChannelProtected(const QString &mHost, const QString &mCAFile, const QString &mTunnelTarget)
{
    const TMySQLChannel lChannel = MySQLChannel(mHost, mCAFile, mTunnelTarget);
    return lChannel != TMySQLChannel::Direct && lChannel != TMySQLChannel::TunnelRemote;
}

QString TkzConnection::MySQLAuthPlugins(const QString &mHost, const QString &mCAFile, const QString &mTunnelTarget)
{
    QString lPlugins = QLatin1String(cAlwaysPlugins);
    if (MySQLChannelProtected(mHost, mCAFile, mTunnelTarget))
        lPlugins += QLatin1Char(',') + QLatin1String(cProtectedPlugins);
    return lPlugins;
}

QString TkzConnection::MySQLLoginError(int mCode, const QString &mDriverText, const QString &mHost,
                                       const QString &mCAFile, const QString &mTunnelTarget)
{
    if (mCode != cPluginNotAllowed)
        return mDriverText;
    // libmariadb 3.3 puts bytes of the login packet where the plugin's name belongs: the text
    // says what this channel allows instead.
    const QString lLead = QStringLiteral("Der Server verlangt ein Anmeldeverfahren, das über diese Verbindung nicht "
                                         "zugelassen ist. Das Passwort wurde nicht gesendet.");
    const QString lAllFour = QStringLiteral("Zugelassen sind hier „mysql_native_password“, „client_ed25519“ (ed25519), "
                                            "„caching_sha2_password“ und „sha256_password“; andere Verfahren "
                                            "(„mysql_clear_password“, „dialog“ und weitere) nie.");
    const QString lTwo = QStringLiteral("Zugelassen sind hier nur „mysql_native_password“ und „client_ed25519“ "
                                        "(ed25519), die das Passwort nicht senden; „caching_sha2_password“ und "
                                        "„sha256_password“ senden es (verschlüsselt) an den, der antwortet.");
    switch (MySQLChannel(mHost, mCAFile, mTunnelTarget)) {
    case TMySQLChannel::Loopback:
        return QStringLiteral("%1 Die Verbindung führt zu diesem Rechner. %2").arg(lLead, lAllFour);
    case TMySQLChannel::DirectCA:
        return QStringLiteral("%1 Die Verbindung zu „%2“ ist mit TLS geschützt, das Zertifikat wird gegen die CA-Datei "
                              "geprüft. %3")
            .arg(lLead, mHost.trimmed(), lAllFour);
    case TMySQLChannel::TunnelLoopback:
        return QStringLiteral("%1 Die Verbindung führt durch den SSH-Tunnel zum Datenbankserver auf dem SSH-Server selbst "
                              "(„%2“). %3")
            .arg(lLead, mTunnelTarget.trimmed(), lAllFour);
    case TMySQLChannel::TunnelRemoteCA:
        return QStringLiteral("%1 Die Verbindung führt durch den SSH-Tunnel und vom SSH-Server mit TLS weiter zu „%2“, "
                              "das Zertifikat wird gegen die CA-Datei geprüft. %3")
            .arg(lLead, mTunnelTarget.trimmed(), lAllFour);
    case TMySQLChannel::Direct:
        return QStringLiteral("%1 Die Verbindung zu „%2“ ist nicht geschützt: Ohne CA-Datei wird das Zertifikat des "
                              "Servers nicht geprüft. %3 Diese beiden lässt eine CA-Datei für die Verbindung zu (TLS "
                              "mit geprüftem Zertifikat) oder ein SSH-Tunnel zum Datenbankserver selbst (Servername "
                              "„localhost“ oder „127.0.0.1“ in der Verbindung).")
            .arg(lLead, mHost.trimmed(), lTwo);
    case TMySQLChannel::TunnelRemote:
        break;
    }
    return QStringLiteral("%1 Der SSH-Tunnel schützt nur die Strecke bis zum SSH-Server: Von dort zu „%2“ geht die "
                          "Anmeldung ungeschützt über das Netz. %3 Diese beiden lässt eine CA-Datei für die Verbindung "
                          "zu (TLS durch den Tunnel, Zertifikat gegen die CA-Datei geprüft) oder eine Weiterleitung an "
                          "die eigene Loopback-Adresse des Datenbankservers (Servername „localhost“ oder „127.0.0.1“ "
                          "in der Verbindung, wenn der SSH-Server selbst der Datenbankserver ist).")
        .arg(lLead, mTunnelTarget.trimmed(), lTwo);
}

bool TkzConnection::IsConnectionLostError(int mCode)
{
    return mCode == CR_SERVER_GONE_ERROR || mCode == CR_SERVER_LOST || mCode == CR_SERVER_LOST_EXTENDED;
}

QString TkzConnection::ServerName() const
{
    if (!Origin.isEmpty())
        return Origin;
    return Port > 0 ? QStringLiteral("%1:%2").arg(Server).arg(Port) : Server;
}

namespace {
// "Der Server hat nicht geantwortet (Zeitlimit N Sekunden)." for statements and connects alike.
QString NoAnswerWithin(int mSeconds)
{
    return mSeconds == 1 ? QStringLiteral("Der Server hat nicht geantwortet (Zeitlimit 1 Sekunde).")
                         : QStringLiteral("Der Server hat nicht geantwortet (Zeitlimit %1 Sekunden).").arg(mSeconds);
}

// A call that gave up this close to its limit ran out of it.
constexpr qint64 cTimeoutSlackMs = 250;
} // namespace

QString TkzConnection::ConnectError(int mCode, const QString &mDriverText,
                                    std::chrono::steady_clock::time_point mStarted) const
{
    // The driver sees only the tunnel's socket close during its handshake; the tunnel knows why.
    if (TunnelRefusal) {
        const TTunnelRefusal lRefusal = TunnelRefusal(mStarted);
        if (!lRefusal.Reason.isEmpty()) {
            QString lReason = lRefusal.Reason.trimmed();
            if (!lReason.endsWith(QLatin1Char('.')))
                lReason += QLatin1Char('.');
            return QStringLiteral("Der SSH-Server %1 erreicht den Datenbankserver %2 nicht: %3 %4")
                .arg(lRefusal.SSHServer, ServerName(), lReason, mDriverText);
        }
    }
    // A server that never greets and one that closed the socket give the same driver text (its
    // errno is that of the socket, 11 for a non-blocking one): only the time waited tells.
    const qint64 lWaitedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStarted).count();
    const bool lNoAnswerCode = IsConnectionLostError(mCode) || mCode == CR_CONNECTION_ERROR || mCode == CR_CONN_HOST_ERROR;
    if (lNoAnswerCode && ConnectTimeoutSeconds > 0 && lWaitedMs >= qint64(ConnectTimeoutSeconds) * 1000 - cTimeoutSlackMs)
        return QStringLiteral("%1 %2").arg(NoAnswerWithin(ConnectTimeoutSeconds), mDriverText);
    return MySQLLoginError(mCode, mDriverText, Server, CAFile, TunnelTarget);
}

QString TkzConnection::StatementError(int mCode, const QString &mDriverText, qint64 mWaitedMs) const
{
    if (!isMySQL() || !IsConnectionLostError(mCode))
        return mDriverText;
    const QString lReopened = QStringLiteral("Sie wird bei der nächsten Verwendung neu geöffnet.");
    // The tunnel closes the connections through a session it lost.
    const QString lTunnel = LostTunnel ? LostTunnel() : QString();
    if (!lTunnel.isEmpty())
        return QStringLiteral("Der SSH-Tunnel über %1 zum Datenbankserver %2 wurde unterbrochen. Die Verbindung wird "
                              "bei der nächsten Verwendung neu geöffnet. %3")
            .arg(lTunnel, ServerName(), mDriverText);
    if (mCode == CR_SERVER_GONE_ERROR)
        return QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen. %2 %3")
            .arg(ServerName(), lReopened, mDriverText);
    // libmariadb reports a read that ran out of time and a socket closed during a statement
    // alike ("Lost connection ... during query"): only the time waited tells them apart.
    if (mWaitedMs >= 0 && mWaitedMs >= qint64(ReadTimeoutSeconds) * 1000 - cTimeoutSlackMs)
        return QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen: %2 %3 %4")
            .arg(ServerName(), NoAnswerWithin(ReadTimeoutSeconds), lReopened, mDriverText);
    return QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen: Der Server oder das Netz hat sie "
                          "geschlossen. %2 %3")
        .arg(ServerName(), lReopened, mDriverText);
}

QString TkzConnection::MySQLHostOptions(const QString &mHost, const QString &mCAFile, const QString &mTunnelTarget)
{
    // The security options stand before the host: nothing cut from a value can drop them.
    RefuseControlCharacters(mHost, QStringLiteral("Der Servername"));
    RefuseControlCharacters(mTunnelTarget, QStringLiteral("Der Servername"));
    RefuseControlCharacters(mCAFile, QStringLiteral("Der Name der CA-Datei"));
    QStringList lParts;
    const QString lHost = mHost.trimmed();
    // The first answer uses mysql_native_password, whatever the greeting names: a server whose
    // default plugin is another one still switches the account to its own plugin, which must
    // then be allowed.
    const QString lPlugins = MySQLAuthPlugins(lHost, mCAFile, mTunnelTarget);
    lParts << QStringLiteral("restricted-auth=") + lPlugins << QStringLiteral("default-auth=mysql_native_password");
    // Behind a tunnel to another machine the rules of a direct connection to it hold.
    const TMySQLChannel lChannel = MySQLChannel(lHost, mCAFile, mTunnelTarget);
    if (lChannel != TMySQLChannel::Loopback && lChannel != TMySQLChannel::TunnelLoopback) {
        // libmariadb 3.3: TLS when offered; with certificate check TLS is required.
        lParts << QStringLiteral("ssl-enforce=1");
        if (!mCAFile.isEmpty()) {
            const QFileInfo lCA(mCAFile);
            if (!lCA.isFile() || !lCA.isReadable())
                kzRaise(QStringLiteral("Die CA-Datei „%1“ der Datenbankverbindung kann nicht gelesen werden.").arg(mCAFile));
            // The walk of the module libraries; libmariadb reads the file only after the greeting,
            // so it gets the real path that was checked, which no other account can change.
            QString lRefusal;
            const QString lChecked = kzTrustedFilePath(mCAFile, &lRefusal);
            if (lChecked.isEmpty())
                kzRaise(QStringLiteral("Die CA-Datei „%1“ der Datenbankverbindung wird nicht verwendet: %2.")
                            .arg(mCAFile, lRefusal));
            lParts << QStringLiteral("ssl-ca=") + ConnectionStringValue(lChecked, QStringLiteral("Die CA-Datei"))
                   << QStringLiteral("ssl-verify-server-cert=1");
        }
    }
    if (!lHost.isEmpty())
        lParts << QStringLiteral("host=") + ConnectionStringValue(lHost, QStringLiteral("Der Servername"));
    return lParts.join(QLatin1Char(';'));
}

TkzConnection::TkzConnection() : FName(QStringLiteral("kzconn_%1").arg(++gConnectionCounter)) {}

TkzConnectionPtr TkzConnection::Create() { return TkzConnectionPtr(new TkzConnection()); }

TkzConnection::~TkzConnection()
{
    if (QSqlDatabase::contains(FName)) {
        {
            QSqlDatabase lDb = QSqlDatabase::database(FName, false);
            lDb.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
}

QString TkzConnection::DriverForProvider(const QString &mProvider)
{
    const QString lP = kzLowerAZ(mProvider.trimmed());
    if (lP == "sqlite")
        return "QSQLITE";
    if (lP == "mysql" || lP == "mariadb")
        return "QMYSQL";
    if (lP == "sql server" || lP == "sqlserver" || lP == "mssql")
        return "QODBC";
    return {};
}

namespace {
// The provider name trimmed equals mName (lower-case ASCII) with A-Z folded: DriverForProvider's rule
// without building strings.
bool ProviderIs(const QString &mProvider, QLatin1StringView mName)
{
    const QStringView p = QStringView(mProvider).trimmed();
    if (p.size() != mName.size())
        return false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        char16_t u = p[i].unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 32);
        if (u != char16_t(mName[i].unicode()))
            return false;
    }
    return true;
}
} // namespace

bool TkzConnection::isSQLite() const { return ProviderIs(ProviderName, QLatin1StringView("sqlite")); }
bool TkzConnection::isMySQL() const
{
    return ProviderIs(ProviderName, QLatin1StringView("mysql")) || ProviderIs(ProviderName, QLatin1StringView("mariadb"));
}

void TkzConnection::Connect()
{
    if (Connected())
        return;
    FLoginError.clear();
    const TkzSqlMonitor::TkzConnectTrace lTrace(*this);
    const QString lDriver = DriverForProvider(ProviderName);
    if (lDriver.isEmpty())
        kzRaise(QStringLiteral("Unbekannter Datenbank-Provider: %1").arg(ProviderName));
    if (!QSqlDatabase::contains(FName))
        QSqlDatabase::addDatabase(lDriver, FName);
    QSqlDatabase lDb = QSqlDatabase::database(FName, false);
    QStringList lOptions;
    if (lDriver == "QODBC") {
        lDb.setDatabaseName(QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                                .arg(OdbcValue(Server, QStringLiteral("Der Servername")))
                                .arg(Port > 0 ? Port : DefaultPort(ProviderName))
                                .arg(OdbcValue(Database, QStringLiteral("Der Datenbankname")),
                                     OdbcValue(Username, QStringLiteral("Der Benutzername")),
                                     OdbcValue(Password, QStringLiteral("Das Passwort"))));
    } else if (lDriver == "QMYSQL") {
        lDb.setDatabaseName(Database);
        // The driver hands the host to libmariadb, which reads options from a connection string.
        lDb.setHostName(MySQLHostOptions(Server, CAFile, TunnelTarget));
        if (Port > 0)
            lDb.setPort(Port);
        lDb.setUserName(Username);
        lDb.setPassword(Password);
    } else {
        lDb.setDatabaseName(Database);
        lDb.setHostName(Server);
        if (Port > 0)
            lDb.setPort(Port);
        lDb.setUserName(Username);
        lDb.setPassword(Password);
    }
    if (lDriver == "QMYSQL")
        lOptions << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(ConnectTimeoutSeconds)
                 << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(ReadTimeoutSeconds)
                 << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(WriteTimeoutSeconds);
    for (auto it = SpecificOptions.cbegin(); it != SpecificOptions.cend(); ++it)
        lOptions << (it.value().isEmpty() ? it.key() : it.key() + "=" + it.value());
    lDb.setConnectOptions(lOptions.join(';'));
    const auto lStarted = std::chrono::steady_clock::now();
    if (!lDb.open()) {
        const QSqlError lError = lDb.lastError();
        // The SQL monitor logs this text too, never the driver's garbled one.
        FLoginError = lDriver == "QMYSQL" ? ConnectError(lError.nativeErrorCode().toInt(), lError.text(), lStarted)
                                          : QString();
        // A tunnel's driver text names its local end: the configured server goes first.
        kzRaise(QStringLiteral("Verbindung zur Datenbank fehlgeschlagen: %1%2")
                    .arg(Origin.isEmpty() ? QString() : QStringLiteral("Datenbankserver %1: ").arg(Origin),
                         lDriver == "QMYSQL" ? FLoginError : lError.text()));
    }
}

void TkzConnection::Disconnect()
{
    TkzSqlMonitor::Disconnecting(*this);
    if (QSqlDatabase::contains(FName))
        QSqlDatabase::database(FName, false).close();
}

bool TkzConnection::Connected() const
{
    return QSqlDatabase::contains(FName) && QSqlDatabase::database(FName, false).isOpen();
}

bool TkzConnection::Lost() const
{
    if (!isMySQL() || !Connected())
        return false;
    const QSqlDatabase lDb = database();
    const QVariant lHandle = lDb.driver() ? lDb.driver()->handle() : QVariant();
    const QByteArray lType = lHandle.typeName() ? QByteArray(lHandle.typeName()) : QByteArray();
    if (!lHandle.isValid() || !lHandle.constData() || !(lType.contains("MYSQL") || lType.contains("st_mysql")))
        return false;
    MYSQL *const lMysql = *static_cast<MYSQL *const *>(lHandle.constData());
    if (!lMysql)
        return false;
    if (IsConnectionLostError(int(mysql_errno(lMysql))))
        return true;
    // libmariadb closes the socket of a connection it lost (the error code may be cleared since).
    const my_socket lSocket = mysql_get_socket(lMysql);
    if (lSocket < 0)
        return true;
    // A socket the server closed (restart, a tunnel's end gone); data waiting to be read is a
    // result still being fetched and does not count.
    pollfd lPoll{int(lSocket), POLLIN | POLLRDHUP, 0};
    if (::poll(&lPoll, 1, 0) <= 0)
        return false;
    if (lPoll.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char lByte = 0;
    return ::recv(int(lSocket), &lByte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void TkzConnection::Reconnect()
{
    Disconnect();
    Connect();
}

TkzConnectionPtr TkzConnection::Clone() const
{
    TkzConnectionPtr lNew = Create();
    lNew->Caption = Caption;
    lNew->ProviderName = ProviderName;
    lNew->Server = Server;
    lNew->Port = Port;
    lNew->Database = Database;
    lNew->Username = Username;
    lNew->Password = Password;
    lNew->LoginPrompt = LoginPrompt;
    lNew->ConnectTimeoutSeconds = ConnectTimeoutSeconds;
    lNew->ReadTimeoutSeconds = ReadTimeoutSeconds;
    lNew->WriteTimeoutSeconds = WriteTimeoutSeconds;
    lNew->Origin = Origin;
    lNew->LostTunnel = LostTunnel;
    lNew->TunnelRefusal = TunnelRefusal;
    lNew->CAFile = CAFile;
    lNew->TunnelTarget = TunnelTarget;
    lNew->SpecificOptions = SpecificOptions;
    lNew->Pooling = Pooling;
    lNew->PoolMaxSize = PoolMaxSize;
    lNew->PoolMinSize = PoolMinSize;
    lNew->PoolConnectionLifetimeMs = PoolConnectionLifetimeMs;
    lNew->PoolValidate = PoolValidate;
    return lNew;
}

QSqlDatabase TkzConnection::database() const { return QSqlDatabase::database(FName, false); }

} // namespace kz
