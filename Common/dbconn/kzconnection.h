// A database connection of the system: its settings and one open Qt Sql connection.
// Shared by datasets, commands and connection holders; reconnecting keeps the object,
// so everything bound to it stays valid.
#pragma once

#include "Common/commonexport.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace kz {

class TkzConnection;
using TkzConnectionPtr = std::shared_ptr<TkzConnection>;

class ZT_COMMON_EXPORT TkzConnection : public std::enable_shared_from_this<TkzConnection>
{
public:
    // The name in the SQL monitor's lines (the registry key); empty: connectionName().
    QString Caption;
    // Provider names as stored in settings: "SQLite", "MySQL", "SQL Server".
    QString ProviderName;
    QString Server;
    int Port = 0;
    QString Database;
    QString Username;
    QString Password;
    bool LoginPrompt = false;
    int ConnectTimeoutSeconds = 10;
    // MySQL: seconds a read or a write may wait for the server before the statement fails and
    // the connection counts as lost (taken at the next connect).
    int ReadTimeoutSeconds = DefaultReadTimeoutSeconds;
    int WriteTimeoutSeconds = 60;
    // The server as the user configured it ("alias (host:port)"), for messages; empty: Server
    // and Port. A tunnelled connection's Server is the tunnel's local end, which says nothing.
    QString Origin;
    // Set where a connection is made to go through an SSH tunnel: the tunnel's SSH server
    // ("host:port") when the tunnel's session was lost just now, else empty. A statement that
    // lost its connection then names the tunnel.
    std::function<QString()> LostTunnel;
    // A channel of the connection's SSH tunnel that the SSH server refused to open (it cannot
    // reach the database server): the SSH server ("host:port") and its reason; empty when none.
    struct TTunnelRefusal
    {
        QString SSHServer;
        QString Reason;
    };
    // Set where a connection goes through an SSH tunnel: the last refusal of its forward at or
    // after mSince (steady clock). A connect that failed then names the refusal.
    std::function<TTunnelRefusal(std::chrono::steady_clock::time_point mSince)> TunnelRefusal;
    // PEM file of the CAs a MySQL server's certificate is checked against (a database host that
    // is not loopback, directly or through an SSH tunnel); empty: TLS when the server offers it,
    // unchecked.
    QString CAFile;
    // Through an SSH tunnel: the database host as the row names it, as the SSH server sees it
    // (Server is then the tunnel's local end); empty: a direct connection. It decides the
    // channel of the login: the SSH server's own loopback is protected, another machine is
    // reached from the SSH server over the network as on a direct connection.
    QString TunnelTarget;
    // Driver options, written "key=value"; an empty value writes the bare key (QSQLITE_OPEN_URI).
    QMap<QString, QString> SpecificOptions;
    // Pool settings (Qt has no pool: a pooled connection is a clone with these recorded).
    bool Pooling = false;
    int PoolMaxSize = 10;
    int PoolMinSize = 0;
    int PoolConnectionLifetimeMs = 60000;
    bool PoolValidate = true;

    static constexpr int DefaultReadTimeoutSeconds = 300;

    static TkzConnectionPtr Create();
    ~TkzConnection();

    // Opens the connection; raises EkzException with the driver's message on failure.
    void Connect();
    void Disconnect();
    bool Connected() const;
    // MySQL: the open connection is known to be dead (a statement failed because the server
    // was gone or did not answer, or the server closed the socket). Costs no round trip.
    bool Lost() const;
    // Closes and opens again with the same settings (same object).
    void Reconnect();
    // A new, unconnected connection with the same settings.
    TkzConnectionPtr Clone() const;

    // The Qt Sql connection (opened by Connect); its name is unique to this object.
    QSqlDatabase database() const;
    QString connectionName() const { return FName; }
    // "QSQLITE", "QMYSQL", "QODBC" for the provider name; empty when unknown.
    static QString DriverForProvider(const QString &mProvider);
    bool isSQLite() const;
    bool isMySQL() const;

    // The port a provider's server listens on when a row names none: 3306 for MySQL, 1433 for
    // SQL Server, 0 (none) for the others.
    static int DefaultPort(const QString &mProvider);
    // Raises (German, naming mWhat) when mValue holds a control character (U+0000, line breaks,
    // ...): such a text cuts or splits a connection string and is never sent.
    static void CheckConnectionText(const QString &mValue, const QString &mWhat);
    // Whether a host is this machine by its text: empty, "localhost" or a loopback address
    // (names are not resolved).
    static bool IsLoopbackHost(const QString &mHost);
    // The channel of a MySQL login: where the password ends up. mHost is the host the driver
    // dials, mTunnelTarget the tunnel's destination (empty: direct).
    enum class TMySQLChannel {
        Loopback,       // a loopback host, directly
        Direct,         // another host, no CA file: TLS when offered, unchecked
        DirectCA,       // another host, TLS checked against the CA file
        TunnelLoopback, // an SSH tunnel to the SSH server's own loopback
        TunnelRemote,   // an SSH tunnel on to another machine, no CA file
        TunnelRemoteCA  // an SSH tunnel on to another machine, TLS through it checked against the CA file
    };
    static TMySQLChannel MySQLChannel(const QString &mHost, const QString &mCAFile, const QString &mTunnelTarget = {});
    // Whether a MySQL login travels over a protected channel: to a loopback host (directly or as
    // the SSH server sees it) or with TLS checked against a CA file.
    static bool MySQLChannelProtected(const QString &mHost, const QString &mCAFile, const QString &mTunnelTarget = {});
    // The authentication plugins a MySQL/MariaDB login may use (libmariadb's restricted-auth
    // list, comma-separated): always mysql_native_password and client_ed25519, which never send
    // the password; on a protected channel also caching_sha2_password and sha256_password, which
    // send it (encrypted) to whoever answers. mysql_clear_password, dialog or any other never.
    static QString MySQLAuthPlugins(const QString &mHost, const QString &mCAFile, const QString &mTunnelTarget = {});
    // The host argument for libmariadb as a connection string: first the allowed plugins and,
    // for a database host that is not loopback (directly or behind the tunnel), TLS when the
    // server offers it (with mCAFile TLS is required and the server's certificate is checked
    // against that file, and its name against the host libmariadb dials), then the host.
    // Raises (German) before anything is sent for a control character (U+0000, line breaks,
    // ...) or "}" in host or file name, and for a CA file that cannot be read or that another
    // account or group could change.
    static QString MySQLHostOptions(const QString &mHost, const QString &mCAFile, const QString &mTunnelTarget = {});
    // The German text of a failed MySQL login. A refused authentication plugin gives that the
    // password was not sent, what the channel allows, which leg is unprotected and what would
    // allow more; any other failure gives the driver's text.
    static QString MySQLLoginError(int mCode, const QString &mDriverText, const QString &mHost, const QString &mCAFile,
                                   const QString &mTunnelTarget = {});
    // The German text of a failed MySQL connect that began at mStarted, as it stands after the
    // server's name: a forward the SSH server refused names the SSH server, the database server
    // and the SSH server's reason; a server that did not answer within ConnectTimeoutSeconds
    // names the limit; a refused plugin gives MySQLLoginError's text. The driver's text
    // follows (alone for any other failure).
    QString ConnectError(int mCode, const QString &mDriverText, std::chrono::steady_clock::time_point mStarted) const;
    // The text of the last failed MySQL connect as it was raised after the server's name
    // (ConnectError); empty after a connect that succeeded or failed before anything was sent.
    QString LoginError() const { return FLoginError; }
    // Whether a MySQL client error code means the connection to the server is gone (gone away,
    // lost during a query or by a read or write timeout).
    static bool IsConnectionLostError(int mCode);
    // The text of a failed statement: for a lost connection led by a German explanation naming
    // the configured server (Origin) and what happened (the SSH tunnel was lost, the read
    // timeout ran out, or the connection was closed), else the driver's text as it is.
    // mWaitedMs: how long the failed call waited for the server (-1: not known, no timeout named).
    QString StatementError(int mCode, const QString &mDriverText, qint64 mWaitedMs) const;
    // "alias (host:port)" or "host:port": the server as the user knows it.
    QString ServerName() const;

private:
    TkzConnection();
    QString FName;
    QString FLoginError;
};

} // namespace kz
