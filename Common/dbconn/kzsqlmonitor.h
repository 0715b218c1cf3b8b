// The SQL monitor: the database layer reports its connects, failed statements, transactions
// and other events of a connection to one installed hook (the host writes them to the log).
// Without a hook nothing is traced. The texts never hold a password or a connection string.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <functional>
#include <memory>

namespace kz {

class TkzConnection;
using TkzConnectionPtr = std::shared_ptr<TkzConnection>;

enum class TkzSqlEvent { Connect, Error, Transaction, Misc };

class ZT_COMMON_EXPORT TkzSqlMonitor
{
public:
    // mConnection: the connection's name (its caption, else its Qt connection name).
    using TkzSqlMonitorHook = std::function<void(TkzSqlEvent mEvent, const QString &mConnection, const QString &mText)>;

    // Replaces the hook (an empty function removes it). The hook may be called from any thread.
    static void Install(TkzSqlMonitorHook mHook);
    static bool Installed();
    // "Verbindung", "Fehler", "Transaktion", "Sonstiges".
    static QString EventName(TkzSqlEvent mEvent);

    static void Trace(TkzSqlEvent mEvent, const TkzConnection &mConnection, const QString &mText);
    // A failed statement's message, traced; returns mMessage (for kzRaise). mConnection may be null.
    static QString Error(const TkzConnection *mConnection, const QString &mMessage);
    // Connect reports itself when it ends: connected, or failed with the driver's error.
    class ZT_COMMON_EXPORT TkzConnectTrace
    {
    public:
        explicit TkzConnectTrace(const TkzConnection &mConnection) : FConnection(mConnection) {}
        ~TkzConnectTrace();
        TkzConnectTrace(const TkzConnectTrace &) = delete;
        TkzConnectTrace &operator=(const TkzConnectTrace &) = delete;

    private:
        const TkzConnection &FConnection;
    };
    // Before a connection is closed (traced only when it is open).
    static void Disconnecting(const TkzConnection &mConnection);

    // Transactions on the connection's database, traced; false when the driver refused.
    static bool StartTransaction(const TkzConnectionPtr &mConnection);
    static bool Commit(const TkzConnectionPtr &mConnection);
    static bool Rollback(const TkzConnectionPtr &mConnection);
};

} // namespace kz
