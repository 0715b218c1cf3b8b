// Connection holder: one database connection or one SSH client with its tunnel, built from the
// JSON of a settings row, and the connection registry (caption -> holder) shared by host and modules.
#pragma once

#include "Common/base/kztypes.h"
#include "Common/dbconn/kzconnection.h"
#include "framework/frameworkexport.h"
#include "framework/ssh/zentrivessh.h"
#include "framework/ssh/zentrivesshtunnel.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace kz {
class IkzIniFile;
using IkzIniFilePtr = std::shared_ptr<IkzIniFile>;
} // namespace kz

namespace zentrive {

// Kind of a connection holder.
enum TzentriveConnType : quint8 { ctNone, ctDB, ctSSH, ctEmail };

class IzentriveConnection;
using IzentriveConnectionPtr = std::shared_ptr<IzentriveConnection>;

// The connection registry: caption -> holder, case-sensitive keys, insertion order kept.
class ZT_FRAMEWORK_EXPORT TzentriveConnectionDictionary
{
public:
    // Raises when the key is already present (the existing entry stays).
    void Add(const QString &mKey, const IzentriveConnectionPtr &mValue);
    bool ContainsKey(const QString &mKey) const;
    bool TryGetValue(const QString &mKey, IzentriveConnectionPtr &mValue) const;
    // Raises when the key is missing.
    IzentriveConnectionPtr Items(const QString &mKey) const;
    // The entry or none.
    IzentriveConnectionPtr Value(const QString &mKey) const;
    // True when there was an entry.
    bool Remove(const QString &mKey);
    void Clear();
    int Count() const { return FKeys.size(); }
    QStringList Keys() const { return FKeys; }

private:
    QMap<QString, IzentriveConnectionPtr> FItems;
    QStringList FKeys;
};
using TzentriveConnections = std::shared_ptr<TzentriveConnectionDictionary>;

// A new, empty registry.
ZT_FRAMEWORK_EXPORT TzentriveConnections zentriveConnections();

inline constexpr const char *IID_IzentriveConnection = "{9F500EA2-AC69-43C7-A1B4-A73720C693D6}";

class ZT_FRAMEWORK_EXPORT IzentriveConnection
{
public:
    virtual ~IzentriveConnection() = default;

    virtual TzentriveConnType ConnType() const = 0;
    virtual IzentriveConnectionPtr ConnType(TzentriveConnType mValue) = 0;
    virtual QString Caption() const = 0;
    virtual IzentriveConnectionPtr Caption(const QString &mValue) = 0;
    // The database connection, renewed in place after TimeOutSeconds without use and connected
    // on demand (errors raise). None for a holder without a database connection.
    virtual kz::TkzConnectionPtr Connection() = 0;
    // Takes mValue as its own; the connection it replaces is released.
    virtual IzentriveConnectionPtr Connection(const kz::TkzConnectionPtr &mValue) = 0;
    // A new connection filled from a section of the settings file (default provider "MySQL").
    virtual IzentriveConnectionPtr CreateUniConnection(const kz::IkzIniFilePtr &mIniFile, const QString &mSection) = 0;
    // Database holder from a database settings row; mHandler = tunnel or none (direct).
    virtual IzentriveConnectionPtr CreateUniConnectionByJson(const QString &mJsonStr,
                                                             const TzentriveSSHIOHandlerPtr &mHandler) = 0;
    // SSH holder from an SSH settings row; raises when the server cannot be reached, its key is
    // not the recorded one, or the login fails.
    virtual IzentriveConnectionPtr CreateSSHConnectionByJson(const QString &mJsonStr) = 0;
    virtual QString DataFile() const = 0;
    virtual IzentriveConnectionPtr DataFile(const QString &mValue) = 0;
    virtual QString Description() const = 0;
    virtual IzentriveConnectionPtr Description(const QString &mValue) = 0;
    // The tunnel of an SSH holder (database holders connect through it), else none.
    virtual TzentriveSSHIOHandlerPtr IOHandler() const = 0;
    virtual kz::TDateTime LastUsed() const = 0;
    virtual IzentriveConnectionPtr LastUsed(kz::TDateTime mValue) = 0;
    virtual QString Password() const = 0;
    virtual IzentriveConnectionPtr Password(const QString &mValue) = 0;
    virtual QString RestUrl() const = 0;
    virtual IzentriveConnectionPtr RestUrl(const QString &mValue) = 0;
    virtual QString Short() const = 0;
    virtual TzentriveSSHClientPtr SSHClient() const = 0;
    virtual qint32 TimeOutSeconds() const = 0;
    virtual IzentriveConnectionPtr TimeOutSeconds(qint32 mValue) = 0;
    virtual QString Token() const = 0;
    virtual IzentriveConnectionPtr Token(const QString &mValue) = 0;
    virtual QString Username() const = 0;
    virtual IzentriveConnectionPtr Username(const QString &mValue) = 0;
    virtual bool Connected() = 0;
    virtual IzentriveConnectionPtr Init() = 0;

    // The forward a tunnelled database holder connects through (none when direct).
    virtual TzentriveSSHForwardPtr Tunnel() const = 0;
};

// A new holder with the defaults (ctNone, TimeOutSeconds 600, LastUsed now).
ZT_FRAMEWORK_EXPORT IzentriveConnectionPtr zentriveConnection();

// A database row's connection as the host opens it, not yet connected: provider, host, port,
// database, user, password and CA file from the row's JSON object (a relative CA file lies in
// the program folder). With mHandler it goes through a new forward of that SSH handler
// (returned in mTunnel) to the row's host and port, the provider's default port when the row
// names none. setupdesk's test builds its connection here too.
ZT_FRAMEWORK_EXPORT kz::TkzConnectionPtr zentriveDatabaseConnection(const QJsonObject &mRow,
                                                                    const TzentriveSSHIOHandlerPtr &mHandler,
                                                                    TzentriveSSHForwardPtr &mTunnel);

} // namespace zentrive
