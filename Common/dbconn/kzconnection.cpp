#include "Common/dbconn/kzconnection.h"

#include "Common/base/kzexception.h"
#include "Common/strings/kzstr.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace kz {

namespace {
// An ODBC connection-string value in braces, so ";" or "}" in it cannot end or add attributes.
QString OdbcValue(const QString &mValue)
{
    return "{" + QString(mValue).replace("}", "}}") + "}";
}

QAtomicInteger<quint64> gConnectionCounter;
} // namespace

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

bool TkzConnection::isSQLite() const { return DriverForProvider(ProviderName) == "QSQLITE"; }
bool TkzConnection::isMySQL() const { return DriverForProvider(ProviderName) == "QMYSQL"; }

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
    if (!lDb.open())
        kzRaise(QStringLiteral("Verbindung zur Datenbank fehlgeschlagen: %1").arg(lDb.lastError().text()));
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
