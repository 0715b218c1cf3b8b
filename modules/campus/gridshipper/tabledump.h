// The table dump writer: one table or view of a MariaDB/MySQL database as an SQL script that
// recreates it (DROP + CREATE, then multi-row INSERTs). Rows are streamed from the server
// (mysql_use_result) on the writer's own connection, so memory stays flat whatever the table
// size; each table is read inside its own consistent snapshot. Not thread-bound, but one
// writer is used by one thread at a time.
#pragma once

#include "Common/dbconn/kzconnection.h"

#include <QString>
#include <functional>
#include <memory>

class QIODevice;
struct st_mysql;

namespace gridshipper {

// Where the writer connects: for a tunnelled connection the local end of the forward.
struct TDumpLogin
{
    QString Host;
    int Port = 3306;
    QString User;
    QString Password;
    QString Database;
    // Seconds a connect, a read or a write may wait for the server (the connection's
    // ConnectTimeoutSeconds, ReadTimeoutSeconds and WriteTimeoutSeconds).
    unsigned ConnectTimeout = 10;
    unsigned ReadTimeout = 300;
    unsigned WriteTimeout = 60;
    // CA file of the server's certificate (see kz::TkzConnection::CAFile).
    QString CAFile;
    // Through an SSH tunnel: the database host as the row names it (see
    // kz::TkzConnection::TunnelTarget); empty: direct.
    QString TunnelTarget;
    // The server as configured ("alias (host:port)"), named in messages instead of Host and
    // Port, which for a tunnel are its local end; empty: Host and Port.
    QString Origin;
    QString ServerName() const;
    // Through an SSH tunnel: what the connection learns from it (kz::TkzConnection's
    // LostTunnel and TunnelRefusal), so that errors name a lost tunnel or a refused forward.
    decltype(kz::TkzConnection::LostTunnel) LostTunnel;
    decltype(kz::TkzConnection::TunnelRefusal) TunnelRefusal;

    static TDumpLogin FromConnection(const kz::TkzConnection &mConnection);
};

// Called with the number of rows written so far; false cancels the dump.
using TDumpProgress = std::function<bool(qint64 mRows)>;

// Raised when the progress callback cancelled a dump.
class EDumpCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "Export abgebrochen"; }
};

class TTableDump
{
public:
    explicit TTableDump(TDumpLogin mLogin);
    ~TTableDump();
    TTableDump(const TTableDump &) = delete;
    TTableDump &operator=(const TTableDump &) = delete;

    // Opens the connection (done by the first dump otherwise); raises EkzException, and
    // EDumpCancelled when the cancel check says so while it waits for the server (it is asked
    // every 100 ms).
    void Connect();
    // Writes the script of one table or view to mOut and returns the rows written.
    // Raises EkzException on server and write errors, EDumpCancelled when cancelled.
    qint64 Dump(const QString &mTable, QIODevice &mOut, const TDumpProgress &mProgress = {});
    // The same into a file written through QSaveFile with mode 0600: on any failure or
    // cancel the file is not created (an existing one stays as it was).
    qint64 DumpToFile(const QString &mTable, const QString &mFileName, const TDumpProgress &mProgress = {});
    // INSERT statements are cut after this many bytes (the row that passes it still goes in).
    void SetStatementLimit(qsizetype mBytes) { FStatementLimit = mBytes; }
    // Seconds a read from the server may wait before the dump fails (taken at the next connect;
    // the login's ReadTimeout otherwise).
    void SetReadTimeout(unsigned mSeconds) { FReadTimeout = mSeconds; }
    // Asked every 100 ms while a dump runs, its connect included; true ends the dump at once,
    // even while it waits for a server that sends nothing (a connect is abandoned, a read's
    // socket is shut; the dump raises EDumpCancelled). Asked from a thread of its own while
    // a table is read. The progress callback still cancels between rows.
    void SetCancelCheck(std::function<bool()> mCancelled) { FCancelCheck = std::move(mCancelled); }
    // The read and write timeouts of the open connection as the driver holds them, in seconds
    // ({0, 0} when none is open).
    struct TTimeouts
    {
        unsigned Read = 0;
        unsigned Write = 0;
    };
    TTimeouts ConnectionTimeouts() const;

private:
    void open();
    // The connection whose wording the dump's errors take (kz::TkzConnection::ConnectError and
    // StatementError): the login's server, timeouts and tunnel.
    kz::TkzConnectionPtr wording() const;
    // Rethrows the error in flight; one of a lost connection worded by its cause.
    [[noreturn]] void rethrowWorded(unsigned mCode, qint64 mWaitedMs) const;
    bool cancelRequested() const;
    // mysql_real_connect, non-blocking: raises EDumpCancelled (the handle closed) when the
    // cancel check says so while it waits.
    st_mysql *connectAbandonable(st_mysql *mConn, const char *mHost, const char *mUser, const char *mPassword,
                                 const char *mDB, unsigned mPort, const char *mSocket, unsigned long mFlags);
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    TDumpLogin FLogin;
    qsizetype FStatementLimit = 1024 * 1024;
    unsigned FReadTimeout;
    std::function<bool()> FCancelCheck;
};

// `name` with inner backticks doubled.
QString QuoteIdentifier(const QString &mName);
// A name or server text as it may stand in a "--" comment of the script: control characters
// (CR, LF, TAB, ...) and line or paragraph separators become "?".
QString CommentText(const QString &mText);

} // namespace gridshipper
