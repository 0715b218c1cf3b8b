#include "Common/dbconn/kzconnection.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/strings/kzstr.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlError>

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
        lOptions << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(ConnectTimeoutSeconds);
    for (auto it = SpecificOptions.cbegin(); it != SpecificOptions.cend(); ++it)
        lOptions << (it.value().isEmpty() ? it.key() : it.key() + "=" + it.value());
    lDb.setConnectOptions(lOptions.join(';'));
    if (!lDb.open()) {
        const QSqlError lError = lDb.lastError();
        kzRaise(QStringLiteral("Verbindung zur Datenbank fehlgeschlagen: %1")
                    .arg(lDriver == "QMYSQL" ? MySQLLoginError(lError.nativeErrorCode().toInt(), lError.text()) : lError.text()));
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
