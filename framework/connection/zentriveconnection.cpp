/*
 * Builds and keeps the connection holders that the host and its modules share, and the registry
 * that maps captions to them. A holder wraps either one database connection, made by
 * zentriveDatabaseConnection from a settings row, or one SSH client with its IO handler. A
 * database holder built with the IO handler of an SSH holder reaches its server through a new
 * forward of that handler. Connection() keeps the database connection usable: it renews it in
 * place after idle time or a lost link, and it reopens a dead tunnel session before it reconnects.
 * The registry keeps holders in a QMap for lookup and keeps a separate key list for insertion
 * order.
 */
#include "framework/connection/zentriveconnection.h"

#include "Common/strings/kzstr.h"

#include "Common/base/kzexception.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include "framework/connection/zentrivesettingsjson.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace zentrive {

namespace {

// [Settings] DatabaseReadTimeout, seconds; the default where it is missing or not positive.
int configuredReadTimeout()
{
    // The default is also the fallback of the read, so a missing key leaves it unchanged.
    int lSeconds = kz::TkzConnection::DefaultReadTimeoutSeconds;
    try {
        lSeconds = kz::kzIniFile()->ReadInteger(QStringLiteral("Settings"), QStringLiteral("DatabaseReadTimeout"),
                                                lSeconds);
    } catch (const std::exception &e) {
        // A failing read is logged and not passed on; lSeconds then still holds the default.
        kz::TkzLog::SendException(QStringLiteral("Einstellung DatabaseReadTimeout"), e);
    }
    // Zero or negative values, such as 0 or -3, fall back to the default.
    return lSeconds > 0 ? lSeconds : kz::TkzConnection::DefaultReadTimeoutSeconds;
}

kz::TDateTime nowDateTime() { return kz::TkzDateTime::Now(); }

// A statement failing this many seconds after its tunnel's session was lost failed with it.
constexpr int cLostTunnelSeconds = 5;

// Whole seconds between two date-times (as the idle check counts them).
qint64 secondsBetween(kz::TDateTime a, kz::TDateTime b)
{
    // TDateTime differences count days, so multiplying by 86400 gives seconds; for example 0.5
    // days gives 43200. The 1e-6 keeps a rounding result such as 4.9999999 from being floored to
    // 4, and fabs makes the order of the arguments irrelevant.
    return qint64(std::floor(std::fabs(b - a) * 86400.0 + 1e-6));
}

// The setters return the holder itself through shared_from_this, so every holder has to be owned
// by a shared_ptr, as zentriveConnection makes it.
class TzentriveConnection final : public IzentriveConnection, public std::enable_shared_from_this<TzentriveConnection>
{
public:
    // Idle time is counted from creation until the first call of Connection().
    TzentriveConnection() : FLastUsed(nowDateTime()) {}
    ~TzentriveConnection() override
    {
        // Database connection, tunnel and SSH client go in this order.
        FConnection.reset();
        // Each member released here runs over the one released after it: the database connection
        // over the forward, the forward over the handler, and the handler over the SSH client.
        FTunnel.reset();
        FIOHandler.reset();
        FSSHClient.reset();
    }

    TzentriveConnType ConnType() const override { return FConnType; }
    IzentriveConnectionPtr ConnType(TzentriveConnType mValue) override { FConnType = mValue; return self(); }
    QString Caption() const override { return FCaption; }
    // The caption keeps its own copy of the characters, as registry keys do.
    IzentriveConnectionPtr Caption(const QString &mValue) override { FCaption = kz::kzDeepCopy(mValue); return self(); }

    kz::TkzConnectionPtr Connection() override
    {
        if (!FConnection)
            return nullptr;
        const kz::TDateTime lNow = nowDateTime();
        // The check is strictly greater: with the default of 600 seconds, a gap of 600 seconds
        // keeps the connection and 601 renews it. The disconnect makes the connect below run.
        if (secondsBetween(FLastUsed, lNow) > qint64(FTimeOutSeconds)) {
            // Renewed in place: the same object (and the same tunnel) stays bound everywhere.
            kz::TkzLog::Send(QStringLiteral("Connection renewed after idle time"), FCaption);
            kz::TkzSqlMonitor::Trace(kz::TkzSqlEvent::Misc, *FConnection, QStringLiteral("nach Leerlauf erneuert"));
            FConnection->Disconnect();
        }
        // The time is stamped before any reconnect, so a connect that raises still counts as a
        // use.
        FLastUsed = lNow;
        if (FConnection->Lost()) {
            // The statement that noticed it has failed and was reported; only the connection is renewed.
            kz::TkzLog::SendWarning(QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen.")
                                        .arg(FConnection->ServerName()));
            FConnection->Disconnect();
            // The flag makes the "open again" message appear only after a lost link, never after
            // an idle renewal. It stays set when the connect raises, so a later successful call
            // still logs the message.
            FReopening = true;
        }
        if (!FConnection->Connected()) {
            // The tunnel session comes first, so that a dead SSH session raises its own message
            // before the driver tries to connect. Errors from either step propagate to the caller.
            reopenTunnel();
            FConnection->Connect();
            if (FReopening)
                kz::TkzLog::Send(QStringLiteral("Die Verbindung zum Datenbankserver %1 ist wieder geöffnet.")
                                     .arg(FConnection->ServerName()));
            FReopening = false;
        }
        return FConnection;
    }

    IzentriveConnectionPtr Connection(const kz::TkzConnectionPtr &mValue) override
    {
        if (mValue != FConnection)
            FConnection = mValue; // the replaced one is released here (freed when no one else holds it)
        return self();
    }

    IzentriveConnectionPtr CreateUniConnection(const kz::IkzIniFilePtr &mIniFile, const QString &mSection) override
    {
        // Without an ini file the new connection keeps its defaults.
        FConnection.reset();
        FConnection = kz::TkzConnection::Create();
        if (mIniFile)
            mIniFile->ReadUniConnection(mSection, FConnection, QStringLiteral("MySQL"));
        return self();
    }

    IzentriveConnectionPtr CreateUniConnectionByJson(const QString &mJsonStr,
                                                     const TzentriveSSHIOHandlerPtr &mHandler) override
    {
        const QJsonObject lObj = zentriveParseSettings(mJsonStr);
        kz::TkzLog::Send(QStringLiteral("lObj.AsJson"), zentriveSettingsForLog(mJsonStr));
        FConnType = ctDB;
        FShort = zentriveSettingsText(lObj, QStringLiteral("alias"));
        // The previous forward is released before the new one is made.
        FTunnel.reset();
        FConnection = zentriveDatabaseConnection(lObj, mHandler, FTunnel);
        // A caption set before this call wins over the row's alias.
        FConnection->Caption = FCaption.isEmpty() ? FShort : FCaption;
        try {
            // A failing connect is only logged: the holder is still returned, unconnected, and the
            // next call of Connection() tries again.
            FConnection->Connect();
        } catch (const std::exception &e) {
            kz::TkzLog::SendException(QStringLiteral("CreateUniConnectionByJson ") + FShort, e);
        }
        return self();
    }

    IzentriveConnectionPtr CreateSSHConnectionByJson(const QString &mJsonStr) override
    {
        const QJsonObject lObj = zentriveParseSettings(mJsonStr);
        kz::TkzLog::Send(QStringLiteral("lSSHJson.AsJson"), zentriveSettingsForLog(mJsonStr));
        FConnType = ctSSH;
        FShort = zentriveSettingsText(lObj, QStringLiteral("alias"));
        TzentriveSSHClientPtr lClient = TzentriveSSHClient::Create();
        const QString lKeyName = zentriveSettingsText(lObj, QStringLiteral("privatekeyfile"));
        const QString lPassword = zentriveSettingsText(lObj, QStringLiteral("password"));
        // A relative key file name is resolved in the program folder.
        zentriveAssignKeyFile(lClient, zentriveProgramFolder(), lKeyName, lPassword);
        lClient->PrivateKeyName = lKeyName;
        lClient->HostName = zentriveSettingsText(lObj, QStringLiteral("host"));
        lClient->Port = zentriveSettingsInt(lObj, QStringLiteral("port"));
        lClient->Password = lPassword;
        lClient->User = zentriveSettingsText(lObj, QStringLiteral("username"));
        // Client and handler are stored only after Connect succeeds, so a failing connect leaves
        // the holder's earlier client and handler in place.
        lClient->Connect();
        FSSHClient = lClient;
        FIOHandler = TzentriveSSHIOHandler::Create(lClient);
        return self();
    }

    QString DataFile() const override { return FDataFile; }
    IzentriveConnectionPtr DataFile(const QString &mValue) override { FDataFile = mValue; return self(); }
    QString Description() const override { return FDescription; }
    IzentriveConnectionPtr Description(const QString &mValue) override { FDescription = mValue; return self(); }
    TzentriveSSHIOHandlerPtr IOHandler() const override { return FIOHandler; }
    kz::TDateTime LastUsed() const override { return FLastUsed; }
    IzentriveConnectionPtr LastUsed(kz::TDateTime mValue) override { FLastUsed = mValue; return self(); }
    QString Password() const override { return FPassword; }
    IzentriveConnectionPtr Password(const QString &mValue) override { FPassword = mValue; return self(); }
    QString RestUrl() const override { return FRestUrl; }
    IzentriveConnectionPtr RestUrl(const QString &mValue) override { FRestUrl = mValue; return self(); }
    QString Short() const override { return FShort; }
    TzentriveSSHClientPtr SSHClient() const override { return FSSHClient; }
    qint32 TimeOutSeconds() const override { return FTimeOutSeconds; }
    IzentriveConnectionPtr TimeOutSeconds(qint32 mValue) override { FTimeOutSeconds = mValue; return self(); }
    QString Token() const override { return FToken; }
    IzentriveConnectionPtr Token(const QString &mValue) override { FToken = mValue; return self(); }
    QString Username() const override { return FUsername; }
    IzentriveConnectionPtr Username(const QString &mValue) override { FUsername = mValue; return self(); }

    // A database connection takes precedence, then the SSH client; a holder with neither reports
    // false.
    bool Connected() override
    {
        if (FConnection)
            return FConnection->Connected();
        if (FSSHClient)
            return FSSHClient->Connected();
        return false;
    }

    IzentriveConnectionPtr Init() override { return self(); }
    TzentriveSSHForwardPtr Tunnel() const override { return FTunnel; }

private:
    IzentriveConnectionPtr self() { return shared_from_this(); }

    // A tunnelled connection whose SSH session was lost: a new session first (same host-key
    // check), so the error names the tunnel and not the database.
    void reopenTunnel()
    {
        // Only tunnelled holders have anything to reopen, and only when the SSH session is
        // actually down.
        if (!FTunnel || !FTunnel->Handler())
            return;
        const TzentriveSSHClientPtr lClient = FTunnel->Handler()->Client();
        if (!lClient || lClient->Connected())
            return;
        const QString lWhere = QStringLiteral("%1:%2").arg(lClient->HostName).arg(lClient->Port);
        try {
            FTunnel->Handler()->Reopen();
        } catch (const std::exception &e) {
            // The failure is raised again with the SSH host and port, and with the database
            // server, so the message points at the tunnel.
            kz::kzRaise(QStringLiteral("Der SSH-Tunnel über %1 zum Datenbankserver %2 wurde unterbrochen und kann nicht "
                                       "wieder geöffnet werden: %3")
                            .arg(lWhere, FConnection->ServerName(), QString::fromUtf8(e.what())));
        }
    }

    TzentriveConnType FConnType = ctNone;
    QString FCaption;
    kz::TkzConnectionPtr FConnection;
    TzentriveSSHClientPtr FSSHClient;
    QString FDataFile;
    QString FDescription;
    TzentriveSSHIOHandlerPtr FIOHandler;
    // The constructor overwrites this with the time of creation.
    kz::TDateTime FLastUsed = 0;
    QString FPassword;
    QString FRestUrl;
    // This is the idle limit in seconds that Connection() checks.
    qint32 FTimeOutSeconds = 600;
    QString FToken;
    QString FUsername;
    QString FShort;
    TzentriveSSHForwardPtr FTunnel; // a database holder's share of the SSH holder's tunnel
    bool FReopening = false;        // the connection was lost and is not open again yet
};

} // namespace

// make_shared is what enables shared_from_this in the holder.
IzentriveConnectionPtr zentriveConnection() { return std::make_shared<TzentriveConnection>(); }

kz::TkzConnectionPtr zentriveDatabaseConnection(const QJsonObject &mRow, const TzentriveSSHIOHandlerPtr &mHandler,
                                                TzentriveSSHForwardPtr &mTunnel)
{
    kz::TkzConnectionPtr lConn = kz::TkzConnection::Create();
    lConn->ProviderName = zentriveSettingsText(mRow, QStringLiteral("provider"));
    lConn->Server = zentriveSettingsText(mRow, QStringLiteral("host"));
    // No port: the provider's default port. A text that is not a whole number raises for every
    // provider, SQLite included.
    const int lDefaultPort = kz::TkzConnection::DefaultPort(lConn->ProviderName);
    // An empty port text sets no port at all. Any other text is parsed even when the result is
    // dropped, so text that is not a number raises for every provider. For example, "3307" with
    // MySQL sets port 3307, while with a provider whose default port is 0 it is parsed and
    // ignored.
    if (!zentriveSettingsText(mRow, QStringLiteral("port")).trimmed().isEmpty()) {
        const int lPort = zentriveSettingsInt(mRow, QStringLiteral("port"));
        if (lDefaultPort > 0)
            lConn->Port = lPort;
    }
    lConn->Database = zentriveSettingsText(mRow, QStringLiteral("database"));
    lConn->Username = zentriveSettingsText(mRow, QStringLiteral("username"));
    lConn->Password = zentriveSettingsText(mRow, QStringLiteral("password"));
    // A relative CA file lies in the program folder (as the key files do).
    const QString lCAFile = zentriveSettingsText(mRow, QStringLiteral("cafile")).trimmed();
    if (!lCAFile.isEmpty())
        lConn->CAFile = QDir(zentriveProgramFolder()).absoluteFilePath(lCAFile);
    lConn->LoginPrompt = false;
    lConn->ReadTimeoutSeconds = configuredReadTimeout();
    // Messages name the server of the row, never the tunnel's local end.
    const QString lAlias = zentriveSettingsText(mRow, QStringLiteral("alias"));
    const QString lPort = zentriveSettingsText(mRow, QStringLiteral("port")).trimmed();
    // For host "db1", port "3307" and alias "Main" the origin is „Main“ (db1:3307). Without an
    // alias it is db1:3307, and with only an alias it is „Main“.
    const QString lWhere = lPort.isEmpty() ? lConn->Server : lConn->Server + QLatin1Char(':') + lPort;
    if (lAlias.isEmpty())
        lConn->Origin = lWhere;
    else
        lConn->Origin = lWhere.isEmpty() ? QStringLiteral("„%1“").arg(lAlias) : QStringLiteral("„%1“ (%2)").arg(lAlias, lWhere);
    // A direct connection hands back no forward.
    mTunnel.reset();
    if (mHandler) {
        // The driver connects to the local end of the forward; the row's host and port are
        // the destination as the SSH server sees it.
        kz::TkzConnection::CheckConnectionText(lConn->Server, QStringLiteral("Der Servername"));
        // A row without a port uses the provider's default port as the destination.
        mTunnel = mHandler->Forward(lConn->Server, lConn->Port > 0 ? lConn->Port : lDefaultPort);
        // The login's channel follows the destination, not the local end.
        lConn->TunnelTarget = lConn->Server;
        // Only Server and Port move to the local end; Origin, built above, still names the row's
        // host.
        lConn->Server = mTunnel->LocalHost();
        lConn->Port = mTunnel->LocalPort();
        // A statement that fails just after the session was lost names the tunnel.
        const std::weak_ptr<TzentriveSSHIOHandler> lHandler = mHandler;
        lConn->LostTunnel = [lHandler]() -> QString {
            const TzentriveSSHIOHandlerPtr h = lHandler.lock();
            if (!h || !h->Client() || !h->SessionLost(cLostTunnelSeconds))
                return {};
            return QStringLiteral("%1:%2").arg(h->Client()->HostName).arg(h->Client()->Port);
        };
        // A connect through a channel the SSH server refused names that refusal.
        const std::weak_ptr<TzentriveSSHForward> lForward = mTunnel;
        // An empty refusal comes back when the forward or its client is gone. SSHServer is set
        // only when the forward reports a reason since mSince.
        lConn->TunnelRefusal = [lForward](std::chrono::steady_clock::time_point mSince) {
            kz::TkzConnection::TTunnelRefusal lRefusal;
            const TzentriveSSHForwardPtr f = lForward.lock();
            const TzentriveSSHClientPtr lClient = f && f->Handler() ? f->Handler()->Client() : nullptr;
            if (!lClient)
                return lRefusal;
            lRefusal.Reason = f->RefusedSince(mSince);
            if (!lRefusal.Reason.isEmpty())
                lRefusal.SSHServer = QStringLiteral("%1:%2").arg(lClient->HostName).arg(lClient->Port);
            return lRefusal;
        };
    }
    return lConn;
}

// ---- registry ----------------------------------------------------------------------------------

void TzentriveConnectionDictionary::Add(const QString &mKey, const IzentriveConnectionPtr &mValue)
{
    // A duplicate raises before anything is inserted.
    if (FItems.contains(mKey))
        kz::kzRaise(QStringLiteral("Die Verbindung „%1“ ist bereits eingetragen.").arg(mKey));
    // The registry outlives the modules that fill it: keys get characters of their own.
    const QString lKey = kz::kzDeepCopy(mKey);
    // The QMap keeps its keys sorted, so FKeys is what gives Keys() its insertion order.
    FItems.insert(lKey, mValue);
    FKeys.append(lKey);
}

bool TzentriveConnectionDictionary::ContainsKey(const QString &mKey) const { return FItems.contains(mKey); }

bool TzentriveConnectionDictionary::TryGetValue(const QString &mKey, IzentriveConnectionPtr &mValue) const
{
    const auto it = FItems.constFind(mKey);
    if (it == FItems.cend()) {
        // A miss also clears the out parameter, so the caller never sees a stale holder.
        mValue.reset();
        return false;
    }
    mValue = it.value();
    return true;
}

IzentriveConnectionPtr TzentriveConnectionDictionary::Items(const QString &mKey) const
{
    const auto it = FItems.constFind(mKey);
    if (it == FItems.cend())
        kz::kzRaise(QStringLiteral("Die Verbindung „%1“ ist nicht eingetragen.").arg(mKey));
    return it.value();
}

// A missing key yields a null pointer, which is what QMap::value returns by default.
IzentriveConnectionPtr TzentriveConnectionDictionary::Value(const QString &mKey) const { return FItems.value(mKey); }

bool TzentriveConnectionDictionary::Remove(const QString &mKey)
{
    if (!FItems.remove(mKey))
        return false;
    // Add rejects duplicates, so the list holds this key at most once.
    FKeys.removeAll(mKey);
    return true;
}

void TzentriveConnectionDictionary::Clear()
{
    FItems.clear();
    FKeys.clear();
}

TzentriveConnections zentriveConnections() { return std::make_shared<TzentriveConnectionDictionary>(); }

} // namespace zentrive
