// The SSH IO handler: local port forwards over one SSH client, served by one I/O thread.
// A forward listens on 127.0.0.1 at an ephemeral port; every accepted socket is carried over
// a direct-tcpip channel to the forward's destination. Forwards keep their handler (and so
// the SSH session) alive.
#pragma once

#include "framework/frameworkexport.h"

#include "framework/ssh/zentrivessh.h"

#include <QString>
#include <chrono>
#include <memory>

namespace zentrive {

class TzentriveSSHIOHandler;
using TzentriveSSHIOHandlerPtr = std::shared_ptr<TzentriveSSHIOHandler>;
class TzentriveSSHForward;
using TzentriveSSHForwardPtr = std::shared_ptr<TzentriveSSHForward>;

class ZT_FRAMEWORK_EXPORT TzentriveSSHIOHandler : public std::enable_shared_from_this<TzentriveSSHIOHandler>
{
public:
    // A handler on a connected client; starts its I/O thread.
    static TzentriveSSHIOHandlerPtr Create(const TzentriveSSHClientPtr &mClient);
    ~TzentriveSSHIOHandler();

    TzentriveSSHClientPtr Client() const;
    // After a lost session: a new one with the same settings and host-key check; nothing when
    // the session is up. Raises (German) when the server cannot be reached.
    void Reopen();
    // The keep-alive: the server is asked for a sign of life after mIntervalSeconds without one
    // (default 15) and the session counts as lost when it does not answer within mAnswerSeconds
    // (default 10); a session the server closed is noticed at once.
    void SetKeepAlive(int mIntervalSeconds, int mAnswerSeconds);
    // Whether the session is down now or was lost within the last mSeconds: a connection
    // through the tunnel that just failed was then closed with the session.
    bool SessionLost(int mSeconds) const;
    // A new forward to mHost:mPort as seen from the SSH server. Raises when no port can be opened.
    TzentriveSSHForwardPtr Forward(const QString &mHost, int mPort);

    struct TImpl;

private:
    TzentriveSSHIOHandler() = default;
    std::unique_ptr<TImpl> FImpl;
    friend class TzentriveSSHForward;
};

class ZT_FRAMEWORK_EXPORT TzentriveSSHForward
{
public:
    ~TzentriveSSHForward();
    // Address the database driver connects to.
    QString LocalHost() const { return QStringLiteral("127.0.0.1"); }
    int LocalPort() const { return FLocalPort; }
    QString RemoteHost() const { return FRemoteHost; }
    int RemotePort() const { return FRemotePort; }
    TzentriveSSHIOHandlerPtr Handler() const { return FHandler; }
    // The SSH server's reason (its error text) when it last refused to open a channel of this
    // forward, at or after mSince; empty when it did not. The accepted socket is closed only
    // after the refusal was recorded, so a connect that saw it close finds it here.
    QString RefusedSince(std::chrono::steady_clock::time_point mSince) const;

private:
    friend class TzentriveSSHIOHandler;
    TzentriveSSHForward() = default;
    TzentriveSSHIOHandlerPtr FHandler;
    int FId = 0;
    int FLocalPort = 0;
    QString FRemoteHost;
    int FRemotePort = 0;
};

} // namespace zentrive
