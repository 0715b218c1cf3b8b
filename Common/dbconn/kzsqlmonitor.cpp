/*
 * Keeps one process-wide hook behind a mutex and an atomic flag, and turns connection events into
 * calls of that hook. Trace is the single path to the hook: it copies the current hook under the
 * lock, names the connection and calls the hook outside the lock. The connect guard's destructor,
 * Disconnecting and the three transaction wrappers only build German texts and pick an event
 * before passing them to Trace. Without a hook, each of them does nothing beyond its own database
 * work.
 */
#include "Common/dbconn/kzsqlmonitor.h"

#include "Common/dbconn/kzconnection.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>
#include <mutex>

namespace kz {

namespace {

std::mutex gHookMutex;
std::shared_ptr<const TkzSqlMonitor::TkzSqlMonitorHook> gHook;
// Mirrors whether gHook is set, so CurrentHook can skip the mutex when no hook is installed; it is
// stored only under gHookMutex, right after gHook.
std::atomic_bool gInstalled{false};

// Returns a copy of the shared pointer, so the hook stays alive while Trace runs it even if
// Install replaces it meanwhile.
std::shared_ptr<const TkzSqlMonitor::TkzSqlMonitorHook> CurrentHook()
{
    if (!gInstalled.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lLock(gHookMutex);
    return gHook;
}

QString NameOf(const TkzConnection &mConnection)
{
    return mConnection.Caption.isEmpty() ? mConnection.connectionName() : mConnection.Caption;
}

// Provider and server as configured (never a tunnel's local end), never the login, the
// database file or the options.
QString Target(const TkzConnection &mConnection)
{
    // With neither an origin nor a server set, only the provider name is shown, without a trailing
    // blank.
    if (mConnection.Origin.isEmpty() && mConnection.Server.isEmpty())
        return mConnection.ProviderName;
    return mConnection.ProviderName + QLatin1Char(' ') + mConnection.ServerName();
}

// mFailedEvent: a refused start is no error where one is already running.
bool Transaction(const TkzConnectionPtr &mConnection, bool (QSqlDatabase::*mCall)(), const QString &mDone,
                 TkzSqlEvent mFailedEvent, const QString &mFailed)
{
    // A null connection returns false without any trace.
    if (!mConnection)
        return false;
    QSqlDatabase lDb = mConnection->database();
    // Calls transaction, commit or rollback through the member pointer the wrapper passes.
    const bool lOk = (lDb.*mCall)();
    // On failure the caller's event and prefix are used, followed by the driver's trimmed error
    // text.
    if (lOk)
        TkzSqlMonitor::Trace(TkzSqlEvent::Transaction, *mConnection, mDone);
    else
        TkzSqlMonitor::Trace(mFailedEvent, *mConnection, mFailed + lDb.lastError().text().trimmed());
    return lOk;
}

} // namespace

void TkzSqlMonitor::Install(TkzSqlMonitorHook mHook)
{
    std::lock_guard lLock(gHookMutex);
    // An empty function stores null, so Installed turns false and CurrentHook returns nothing.
    gHook = mHook ? std::make_shared<const TkzSqlMonitorHook>(std::move(mHook)) : nullptr;
    gInstalled.store(gHook != nullptr, std::memory_order_release);
}

bool TkzSqlMonitor::Installed() { return gInstalled.load(std::memory_order_acquire); }

QString TkzSqlMonitor::EventName(TkzSqlEvent mEvent)
{
    switch (mEvent) {
    case TkzSqlEvent::Connect: return QStringLiteral("Verbindung");
    case TkzSqlEvent::Error: return QStringLiteral("Fehler");
    case TkzSqlEvent::Transaction: return QStringLiteral("Transaktion");
    case TkzSqlEvent::Misc: break;
    }
    // Misc and any value outside the four enumerators end here.
    return QStringLiteral("Sonstiges");
}

void TkzSqlMonitor::Trace(TkzSqlEvent mEvent, const TkzConnection &mConnection, const QString &mText)
{
    if (const auto lHook = CurrentHook())
        (*lHook)(mEvent, NameOf(mConnection), mText);
}

QString TkzSqlMonitor::Error(const TkzConnection *mConnection, const QString &mMessage)
{
    // Without a connection nothing is traced, but the message is still returned for raising.
    if (mConnection)
        Trace(TkzSqlEvent::Error, *mConnection, mMessage);
    return mMessage;
}

TkzSqlMonitor::TkzConnectTrace::~TkzConnectTrace()
{
    if (!Installed())
        return;
    // Catches everything, because an exception leaving a destructor would terminate the program.
    try {
        // Runs as the guard leaves the connect's scope, so the state seen here is the connect's
        // result.
        if (FConnection.Connected()) {
            Trace(TkzSqlEvent::Connect, FConnection, QStringLiteral("verbunden (%1)").arg(Target(FConnection)));
            return;
        }
        // A refused login is logged with the German text the connect raised, not the driver's.
        const QString lReason = !FConnection.LoginError().isEmpty() ? FConnection.LoginError().trimmed()
                                : QSqlDatabase::contains(FConnection.connectionName())
                                    ? FConnection.database().lastError().text().trimmed()
                                    : QString();
        // The driver's last error is read only when Qt has a connection registered under that
        // name; with no reason the ": " part is left out, e.g. "Verbindung fehlgeschlagen (P)" for
        // provider P with no origin or server.
        Trace(TkzSqlEvent::Error, FConnection,
              QStringLiteral("Verbindung fehlgeschlagen (%1)%2")
                  .arg(Target(FConnection), lReason.isEmpty() ? QString() : QStringLiteral(": ") + lReason));
    } catch (...) {
        // A trace never ends the connect's own outcome.
    }
}

void TkzSqlMonitor::Disconnecting(const TkzConnection &mConnection)
{
    if (Installed() && mConnection.Connected())
        Trace(TkzSqlEvent::Connect, mConnection, QStringLiteral("getrennt"));
}

bool TkzSqlMonitor::StartTransaction(const TkzConnectionPtr &mConnection)
{
    return Transaction(mConnection, &QSqlDatabase::transaction, QStringLiteral("begonnen"), TkzSqlEvent::Misc,
                       QStringLiteral("Transaktion nicht begonnen: "));
}

bool TkzSqlMonitor::Commit(const TkzConnectionPtr &mConnection)
{
    return Transaction(mConnection, &QSqlDatabase::commit, QStringLiteral("abgeschlossen"), TkzSqlEvent::Error,
                       QStringLiteral("Abschluss der Transaktion fehlgeschlagen: "));
}

bool TkzSqlMonitor::Rollback(const TkzConnectionPtr &mConnection)
{
    return Transaction(mConnection, &QSqlDatabase::rollback, QStringLiteral("zurückgenommen"), TkzSqlEvent::Error,
                       QStringLiteral("Zurücknehmen der Transaktion fehlgeschlagen: "));
}

} // namespace kz
