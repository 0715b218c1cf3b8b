#include "Common/dbconn/kzconnection.h"

#include "Common/base/kzexception.h"
#include "Common/strings/kzstr.h"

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
// An ODBC connection-string value in braces, so ";" or "}" in it cannot end or add attributes.
QString OdbcValue(const QString &mValue)
{
    return "{" + QString(mValue).replace("}", "}}") + "}";
}

// A value of a libmariadb connection string in braces, so ";" or "=" in it stay part of it.
// Its parser does not undo doubled braces reliably, so a "}" is refused.
QString ConnectionStringValue(const QString &mValue, const QString &mWhat)
{
    if (mValue.contains(QLatin1Char('}')))
        kzRaise(QStringLiteral("%1 „%2“ der Datenbankverbindung darf kein „}“ enthalten.").arg(mWhat, mValue));
    return QLatin1Char('{') + mValue + QLatin1Char('}');
}

QAtomicInteger<quint64> gConnectionCounter;
} // namespace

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

QString TkzConnection::MySQLLoginError(int mCode, const QString &mDriverText)
{
    // libmariadb's CR_PLUGIN_NOT_ALLOWED: the server asked for a plugin outside MySQLAuthPlugins.
    if (mCode == 5010)
        return QStringLiteral("Der Server verlangt ein Anmeldeverfahren, das nicht zugelassen ist (zugelassen: %1); "
                              "das Passwort wurde nicht gesendet. %2")
            .arg(QLatin1String(MySQLAuthPlugins), mDriverText);
    return mDriverText;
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

QString TkzConnection::StatementError(int mCode, const QString &mDriverText) const
{
    if (!isMySQL() || !IsConnectionLostError(mCode))
        return mDriverText;
    // libmariadb reports a read that ran out of time and a socket closed during a statement
    // alike ("Lost connection ... during query").
    if (mCode == CR_SERVER_GONE_ERROR)
        return QStringLiteral("Die Verbindung zum Datenbankserver %1 ist verloren. Sie wird bei der nächsten "
                              "Verwendung neu geöffnet. %2")
            .arg(ServerName(), mDriverText);
    return QStringLiteral("Die Verbindung zum Datenbankserver %1 ist verloren: der Server hat nicht geantwortet "
                          "(Zeitlimit %2 Sekunden) oder die Verbindung getrennt. Sie wird bei der nächsten Verwendung "
                          "neu geöffnet. %3")
        .arg(ServerName())
        .arg(ReadTimeoutSeconds)
        .arg(mDriverText);
}

QString TkzConnection::MySQLHostOptions(const QString &mHost, const QString &mCAFile)
{
    QStringList lParts;
    const QString lHost = mHost.trimmed();
    if (!lHost.isEmpty())
        lParts << QStringLiteral("host=") + ConnectionStringValue(lHost, QStringLiteral("Der Servername"));
    // The first answer uses that plugin too, whatever the greeting names: a server whose default
    // plugin is another one can still switch a mysql_native_password account.
    lParts << QStringLiteral("restricted-auth=") + QLatin1String(MySQLAuthPlugins)
           << QStringLiteral("default-auth=") + QLatin1String(MySQLAuthPlugins);
    if (!IsLoopbackHost(lHost)) {
        // libmariadb 3.3: TLS when offered; with certificate check TLS is required.
        lParts << QStringLiteral("ssl-enforce=1");
        if (!mCAFile.isEmpty()) {
            const QFileInfo lCA(mCAFile);
            if (!lCA.isFile() || !lCA.isReadable())
                kzRaise(QStringLiteral("Die CA-Datei „%1“ der Datenbankverbindung kann nicht gelesen werden.").arg(mCAFile));
            lParts << QStringLiteral("ssl-ca=") + ConnectionStringValue(lCA.absoluteFilePath(), QStringLiteral("Die CA-Datei"))
                   << QStringLiteral("ssl-verify-server-cert=1");
        }
    }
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
    const QString lDriver = DriverForProvider(ProviderName);
    if (lDriver.isEmpty())
        kzRaise(QStringLiteral("Unbekannter Datenbank-Provider: %1").arg(ProviderName));
    if (!QSqlDatabase::contains(FName))
        QSqlDatabase::addDatabase(lDriver, FName);
    QSqlDatabase lDb = QSqlDatabase::database(FName, false);
    QStringList lOptions;
    if (lDriver == "QODBC") {
        lDb.setDatabaseName(QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                                .arg(OdbcValue(Server))
                                .arg(Port > 0 ? Port : 1433)
                                .arg(OdbcValue(Database), OdbcValue(Username), OdbcValue(Password)));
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
                         lDriver == "QMYSQL" ? MySQLLoginError(lError.nativeErrorCode().toInt(), lError.text()) : lError.text()));
    }
}

void TkzConnection::Disconnect()
{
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
