#include "Common/dbconn/kzconnection.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/strings/kzstr.h"
#include "Common/system/kzfilemode.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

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
constexpr int cProbeTimeoutSeconds = 5;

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

bool TkzConnection::MySQLChannelProtected(const QString &mHost, const QString &mCAFile)
{
    return IsLoopbackHost(mHost) || !mCAFile.isEmpty();
}

QString TkzConnection::MySQLAuthPlugins(const QString &mHost, const QString &mCAFile)
{
    QString lPlugins = QLatin1String(cAlwaysPlugins);
    if (MySQLChannelProtected(mHost, mCAFile))
        lPlugins += QLatin1Char(',') + QLatin1String(cProtectedPlugins);
    return lPlugins;
}

QString TkzConnection::MySQLLoginError(int mCode, const QString &mDriverText, const QString &mHost, int mPort,
                                       const QString &mUser, const QString &mDatabase, const QString &mCAFile)
{
    if (mCode != cPluginNotAllowed)
        return mDriverText;
    // libmariadb 3.3 puts bytes of the login packet where the plugin's name belongs: the name
    // comes from the server itself.
    QString lPlugin = MySQLRequestedPlugin(mHost, mPort, mUser, mDatabase, mCAFile, cProbeTimeoutSeconds);
    static const QRegularExpression cName(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    if (!cName.match(lPlugin).hasMatch())
        lPlugin.clear();
    const QString lNotSent = QStringLiteral("Das Passwort wurde nicht gesendet.");
    const QString lAllowed = QStringLiteral("Zugelassen sind mysql_native_password und client_ed25519 (ed25519), über eine "
                                            "geschützte Verbindung (SSH-Tunnel oder CA-Datei) auch caching_sha2_password "
                                            "und sha256_password.");
    if (QString::fromLatin1(cProtectedPlugins).split(QLatin1Char(',')).contains(lPlugin)) {
        return QStringLiteral("Der Server verlangt das Anmeldeverfahren „%1“. Es schickt das Passwort verschlüsselt an "
                              "den, der antwortet, und ist deshalb nur über eine geschützte Verbindung zugelassen: mit "
                              "einer CA-Datei für die Verbindung (TLS mit geprüftem Zertifikat) oder über den SSH-Tunnel. %2")
            .arg(lPlugin, lNotSent);
    }
    if (!lPlugin.isEmpty())
        return QStringLiteral("Der Server verlangt das Anmeldeverfahren „%1“, das nicht zugelassen ist. %2 %3")
            .arg(lPlugin, lAllowed, lNotSent);
    return QStringLiteral("Der Server verlangt ein Anmeldeverfahren, das über diese Verbindung nicht zugelassen ist. %1 %2")
        .arg(lAllowed, lNotSent);
}

QString TkzConnection::MySQLRequestedPlugin(const QString &mHost, int mPort, const QString &mUser,
                                            const QString &mDatabase, const QString &mCAFile, int mTimeoutSeconds)
{
    // The client side of the MySQL handshake up to the server's first answer: the greeting,
    // TLS as libmariadb uses it, a login naming mysql_native_password with an empty answer;
    // a server that wants another plugin answers with its name (0xFE).
    constexpr quint32 cLongPassword = 0x1, cConnectWithDb = 0x8, cProtocol41 = 0x200, cSsl = 0x800,
                      cTransactions = 0x2000, cSecureConnection = 0x8000, cPluginAuth = 0x80000;
    const QString lHost = mHost.trimmed().isEmpty() ? QStringLiteral("localhost") : mHost.trimmed();
    const int lMs = qMax(1, mTimeoutSeconds) * 1000;
    QSslSocket lSocket;
    lSocket.connectToHost(lHost, quint16(mPort > 0 ? mPort : 3306));
    if (!lSocket.waitForConnected(lMs))
        return {};
    quint8 lSeq = 0;
    auto readPacket = [&](QByteArray &mOut) {
        QByteArray lHead;
        while (lHead.size() < 4) {
            if (!lSocket.bytesAvailable() && !lSocket.waitForReadyRead(lMs))
                return false;
            lHead += lSocket.read(4 - lHead.size());
        }
        const int lLength = quint8(lHead[0]) | quint8(lHead[1]) << 8 | quint8(lHead[2]) << 16;
        lSeq = quint8(lHead[3]);
        mOut.clear();
        while (mOut.size() < lLength) {
            if (!lSocket.bytesAvailable() && !lSocket.waitForReadyRead(lMs))
                return false;
            mOut += lSocket.read(lLength - mOut.size());
        }
        return true;
    };
    auto writePacket = [&](const QByteArray &mPayload) {
        QByteArray lPacket(4, '\0');
        lPacket[0] = char(mPayload.size() & 0xFF);
        lPacket[1] = char((mPayload.size() >> 8) & 0xFF);
        lPacket[2] = char((mPayload.size() >> 16) & 0xFF);
        lPacket[3] = char(++lSeq);
        lPacket += mPayload;
        lSocket.write(lPacket);
        return lSocket.waitForBytesWritten(lMs) || lSocket.bytesToWrite() == 0;
    };
    QByteArray lGreeting;
    if (!readPacket(lGreeting) || lGreeting.isEmpty() || quint8(lGreeting[0]) != 10)
        return {};
    const qsizetype lVersionEnd = lGreeting.indexOf('\0', 1);
    if (lVersionEnd < 0 || lGreeting.size() < lVersionEnd + 1 + 4 + 8 + 1 + 2 + 1 + 2 + 2)
        return {};
    const qsizetype lCapsAt = lVersionEnd + 1 + 4 + 8 + 1;
    const quint32 lServerCaps = quint32(quint8(lGreeting[lCapsAt])) | quint32(quint8(lGreeting[lCapsAt + 1])) << 8
                                | quint32(quint8(lGreeting[lCapsAt + 5])) << 16 | quint32(quint8(lGreeting[lCapsAt + 6])) << 24;
    quint32 lCaps = cLongPassword | cProtocol41 | cTransactions | cSecureConnection | cPluginAuth;
    if (!mDatabase.isEmpty() && (lServerCaps & cConnectWithDb))
        lCaps |= cConnectWithDb;
    auto header = [&] {
        QByteArray lOut;
        for (int i = 0; i < 4; ++i)
            lOut += char((lCaps >> (8 * i)) & 0xFF);
        lOut += QByteArray("\x00\x00\x00\x01", 4); // max packet 16 MiB
        lOut += char(45);                           // utf8mb4
        lOut += QByteArray(23, '\0');
        return lOut;
    };
    if (!IsLoopbackHost(mHost) && (lServerCaps & cSsl)) {
        lCaps |= cSsl;
        if (!writePacket(header()))
            return {};
        QSslConfiguration lConfig = lSocket.sslConfiguration();
        if (mCAFile.isEmpty()) {
            lSocket.setPeerVerifyMode(QSslSocket::VerifyNone);
        } else {
            lConfig.setCaCertificates(QSslCertificate::fromPath(mCAFile, QSsl::Pem));
            lSocket.setSslConfiguration(lConfig);
            lSocket.setPeerVerifyMode(QSslSocket::VerifyPeer);
        }
        lSocket.startClientEncryption();
        if (!lSocket.waitForEncrypted(lMs))
            return {};
    } else if (!mCAFile.isEmpty() && !IsLoopbackHost(mHost)) {
        return {};
    }
    QByteArray lLogin = header();
    lLogin += mUser.toUtf8() + '\0';
    lLogin += '\0'; // no answer to the scramble
    if (lCaps & cConnectWithDb)
        lLogin += mDatabase.toUtf8() + '\0';
    lLogin += QByteArray("mysql_native_password") + '\0';
    QByteArray lAnswer;
    if (!writePacket(lLogin) || !readPacket(lAnswer) || lAnswer.size() < 2 || quint8(lAnswer[0]) != 0xFE)
        return {};
    const qsizetype lEnd = lAnswer.indexOf('\0', 1);
    return QString::fromLatin1(lAnswer.mid(1, lEnd < 0 ? -1 : lEnd - 1));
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
    if (mWaitedMs >= 0 && mWaitedMs >= qint64(ReadTimeoutSeconds) * 1000 - 250)
        return QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen: Der Server hat nicht "
                              "geantwortet (Zeitlimit %2 Sekunden). %3 %4")
            .arg(ServerName())
            .arg(ReadTimeoutSeconds)
            .arg(lReopened, mDriverText);
    return QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen: Der Server oder das Netz hat sie "
                          "geschlossen. %2 %3")
        .arg(ServerName(), lReopened, mDriverText);
}

QString TkzConnection::MySQLHostOptions(const QString &mHost, const QString &mCAFile)
{
    // The security options stand before the host: nothing cut from a value can drop them.
    RefuseControlCharacters(mHost, QStringLiteral("Der Servername"));
    RefuseControlCharacters(mCAFile, QStringLiteral("Der Name der CA-Datei"));
    QStringList lParts;
    const QString lHost = mHost.trimmed();
    // The first answer uses mysql_native_password, whatever the greeting names: a server whose
    // default plugin is another one still switches the account to its own plugin, which must
    // then be allowed.
    const QString lPlugins = MySQLAuthPlugins(lHost, mCAFile);
    lParts << QStringLiteral("restricted-auth=") + lPlugins << QStringLiteral("default-auth=mysql_native_password");
    if (!IsLoopbackHost(lHost)) {
        // libmariadb 3.3: TLS when offered; with certificate check TLS is required.
        lParts << QStringLiteral("ssl-enforce=1");
        if (!mCAFile.isEmpty()) {
            const QFileInfo lCA(mCAFile);
            if (!lCA.isFile() || !lCA.isReadable())
                kzRaise(QStringLiteral("Die CA-Datei „%1“ der Datenbankverbindung kann nicht gelesen werden.").arg(mCAFile));
            const QString lRefusal = kzTrustedFileRefusal(lCA.absoluteFilePath());
            if (!lRefusal.isEmpty())
                kzRaise(QStringLiteral("Die CA-Datei „%1“ der Datenbankverbindung wird nicht verwendet: %2.")
                            .arg(mCAFile, lRefusal));
            lParts << QStringLiteral("ssl-ca=") + ConnectionStringValue(lCA.absoluteFilePath(), QStringLiteral("Die CA-Datei"))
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
        lDb.setHostName(MySQLHostOptions(Server, CAFile));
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
    if (!lDb.open()) {
        const QSqlError lError = lDb.lastError();
        // A tunnel's driver text names its local end: the configured server goes first.
        kzRaise(QStringLiteral("Verbindung zur Datenbank fehlgeschlagen: %1%2")
                    .arg(Origin.isEmpty() ? QString() : QStringLiteral("Datenbankserver %1: ").arg(Origin),
                         lDriver == "QMYSQL" ? MySQLLoginError(lError.nativeErrorCode().toInt(), lError.text(), Server,
                                                               Port > 0 ? Port : DefaultPort(ProviderName), Username,
                                                               Database, CAFile)
                                             : lError.text()));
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
    lNew->CAFile = CAFile;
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
