#include "framework/ssh/zentrivesshtunnel.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

#include <QByteArray>

#include <libssh/libssh.h>
#include <libssh/server.h> // ssh_send_keepalive

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentrive {

namespace {

constexpr int kChunk = 128 * 1024;       // bytes moved per read
constexpr int kRoundLimit = 4 * kChunk;  // bytes per pair and direction in one round

struct TListener
{
    int id = 0;
    int fd = -1;
    int localPort = 0;
    std::string remoteHost; // plain copy: listeners are copied between threads
    int remotePort = 0;
    bool removed = false;
};

struct TPair
{
    int forwardId = 0;
    int sock = -1;
    ssh_channel channel = nullptr;
    quint64 generation = 0; // session generation the channel belongs to
    QByteArray toSock;   // channel data the socket did not take yet
    bool sockEof = false; // the local side sent FIN
    bool chanEof = false; // the remote side sent EOF (passed on as FIN)
    bool dead = false;
};

void closeFd(int &mFd)
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

} // namespace

struct TzentriveSSHIOHandler::TImpl
{
    TzentriveSSHClientPtr client;
    std::thread thread;
    std::atomic<bool> stop{false};
    int wakeFd = -1;
    std::mutex listMutex;
    std::vector<TListener> listeners; // guarded by listMutex
    int nextId = 1;
    std::vector<TPair> pairs;         // I/O thread only
    std::vector<char> buffer = std::vector<char>(kChunk);
    // Keep-alive: after keepAliveSeconds without a word from the server it is asked for one; a
    // server that does not answer within answerSeconds (or a closed socket) ends the session.
    std::atomic<int> keepAliveSeconds{15};
    std::atomic<int> answerSeconds{10};
    std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
    quint64 heardGeneration = 0;
    // When a session was last lost (steady clock, ms; 0: never).
    std::atomic<qint64> lostAtMs{0};
    // The last channel the server refused per forward: its id, when, the server's text.
    struct TRefusal
    {
        int forwardId = 0;
        std::chrono::steady_clock::time_point at;
        QString reason;
    };
    mutable std::mutex refusalMutex;
    std::vector<TRefusal> refusals; // guarded by refusalMutex
    void refused(int mForwardId, const QString &mReason);
    void forgetRefusals(int mForwardId);

    void wake()
    {
        const uint64_t lOne = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &lOne, sizeof lOne);
    }
    void run();
    void closePair(TPair &mPair);
    void closeAllPairs();
    void accept(const TListener &mListener);
    void reopen();
    QString where() const { return QStringLiteral("%1:%2").arg(client->HostName).arg(client->Port); }
    void probe();
    void lose(const QString &mWhy);
    bool serve(TPair &mPair, short mSockEvents);
};

void TzentriveSSHIOHandler::TImpl::closePair(TPair &mPair)
{
    // A channel of a freed session went with it.
    if (mPair.channel && mPair.generation != client->sessionGeneration())
        mPair.channel = nullptr;
    if (mPair.channel) {
        if (ssh_channel_is_open(mPair.channel))
            ssh_channel_close(mPair.channel);
        ssh_channel_free(mPair.channel);
        mPair.channel = nullptr;
    }
    closeFd(mPair.sock);
    mPair.dead = true;
}

void TzentriveSSHIOHandler::TImpl::refused(int mForwardId, const QString &mReason)
{
    std::lock_guard lLock(refusalMutex);
    forgetRefusals(mForwardId);
    refusals.push_back({mForwardId, std::chrono::steady_clock::now(), mReason});
}

// refusalMutex is held.
void TzentriveSSHIOHandler::TImpl::forgetRefusals(int mForwardId)
{
    std::erase_if(refusals, [mForwardId](const TRefusal &r) { return r.forwardId == mForwardId; });
}

void TzentriveSSHIOHandler::TImpl::closeAllPairs()
{
    std::lock_guard lLock(client->mutex());
    for (TPair &p : pairs)
        closePair(p);
    pairs.clear();
}

void TzentriveSSHIOHandler::TImpl::reopen()
{
    std::lock_guard lLock(client->mutex());
    if (client->Connected())
        return;
    client->Reconnect();
    kz::TkzLog::Send(QStringLiteral("Der SSH-Tunnel über %1 ist wieder geöffnet.").arg(where()));
}

// The session is dead: its forwarded sockets are closed, so a client blocked on one sees the
// end at once; the next connection through the tunnel opens a new session.
void TzentriveSSHIOHandler::TImpl::lose(const QString &mWhy)
{
    std::lock_guard lLock(client->mutex());
    // Marked before the sockets close: a statement failing on one finds the tunnel lost.
    lostAtMs = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    kz::TkzLog::SendWarning(QStringLiteral("Der SSH-Tunnel über %1 wurde unterbrochen: %2").arg(where(), mWhy));
    for (TPair &p : pairs)
        closePair(p);
    client->Disconnect();
}

void TzentriveSSHIOHandler::TImpl::probe()
{
    std::lock_guard lLock(client->mutex());
    ssh_session lSession = client->session();
    if (!lSession)
        return;
    // The lock stays held up to lose(): a session opened meanwhile by another thread is not
    // taken for the lost one.
    if (!ssh_is_connected(lSession)) {
        lose(QStringLiteral("Der Server hat die Verbindung geschlossen."));
        return;
    }
    const int lAnswer = std::max(1, answerSeconds.load());
    long lTimeout = lAnswer;
    ssh_options_set(lSession, SSH_OPTIONS_TIMEOUT, &lTimeout);
    const auto lStart = std::chrono::steady_clock::now();
    // Blocks until the server answers (it refuses the request, which is answer enough) or the
    // time is up; packets of the channels that arrive meanwhile are kept for them.
    ssh_send_keepalive(lSession);
    const auto lTook = std::chrono::steady_clock::now() - lStart;
    lTimeout = client->ConnectTimeoutSeconds > 0 ? client->ConnectTimeoutSeconds : 10;
    ssh_options_set(lSession, SSH_OPTIONS_TIMEOUT, &lTimeout);
    const bool lClosed = !ssh_is_connected(lSession);
    const bool lSilent = lTook >= std::chrono::milliseconds(lAnswer * 900);
    if (lClosed)
        lose(QStringLiteral("Der Server hat die Verbindung geschlossen."));
    else if (lSilent)
        lose(QStringLiteral("Der Server hat %1 Sekunden lang nicht geantwortet.").arg(lAnswer));
    else
        lastHeard = std::chrono::steady_clock::now();
}

void TzentriveSSHIOHandler::TImpl::accept(const TListener &mListener)
{
    for (;;) {
        const int lSock = ::accept4(mListener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (lSock < 0)
            return;
        int lOne = 1;
        ::setsockopt(lSock, IPPROTO_TCP, TCP_NODELAY, &lOne, sizeof lOne);
        std::lock_guard lLock(client->mutex());
        ssh_channel lChannel = nullptr;
        for (int lAttempt = 0; lAttempt < 2 && !lChannel; ++lAttempt) {
            if (!client->Connected() || lAttempt > 0) {
                // The session was lost while idle: a new one in place (same checks), old channels go first.
                for (TPair &p : pairs)
                    closePair(p);
                pairs.clear();
                try {
                    if (client->Connected())
                        client->Disconnect();
                    reopen();
                } catch (const std::exception &e) {
                    kz::TkzLog::SendException(QStringLiteral("SSH tunnel reconnect"), e);
                    break;
                }
            }
            ssh_channel lNew = ssh_channel_new(client->session());
            const auto lStart = std::chrono::steady_clock::now();
            if (lNew && ssh_channel_open_forward(lNew, mListener.remoteHost.c_str(), mListener.remotePort,
                                                 "127.0.0.1", mListener.localPort) == SSH_OK) {
                lChannel = lNew;
            } else {
                // No answer in the session's time: a silent session, not a refused destination.
                const int lLimit = client->ConnectTimeoutSeconds > 0 ? client->ConnectTimeoutSeconds : 10;
                if (std::chrono::steady_clock::now() - lStart >= std::chrono::milliseconds(lLimit * 900)) {
                    if (lNew)
                        ssh_channel_free(lNew);
                    lNew = nullptr;
                    lose(QStringLiteral("Der Server hat %1 Sekunden lang nicht geantwortet.").arg(lLimit));
                }
                if (lNew) {
                    const QString lReason = QString::fromUtf8(ssh_get_error(client->session()));
                    kz::TkzLog::SendWarning(QStringLiteral("SSH-Tunnel zu %1:%2 kann nicht geöffnet werden: %3")
                                                .arg(QString::fromStdString(mListener.remoteHost))
                                                .arg(mListener.remotePort)
                                                .arg(lReason));
                    // Before the socket closes: the connect that sees it close asks for the reason.
                    refused(mListener.id, lReason);
                    ssh_channel_free(lNew);
                }
                if (client->Connected())
                    break; // the server refused this destination; a new session would not help
            }
        }
        if (!lChannel) {
            ::close(lSock);
            continue;
        }
        TPair lPair;
        lPair.forwardId = mListener.id;
        lPair.sock = lSock;
        lPair.channel = lChannel;
        lPair.generation = client->sessionGeneration();
        pairs.push_back(std::move(lPair));
    }
}

// One round of copying for a pair; true while the pair lives.
bool TzentriveSSHIOHandler::TImpl::serve(TPair &p, short mSockEvents)
{
    char *lBuf = buffer.data();
    // the local side is gone altogether (not just half-closed)
    if (p.sockEof && (mSockEvents & (POLLHUP | POLLERR)))
        return false;
    // socket -> channel
    if (!p.sockEof && (mSockEvents & (POLLIN | POLLHUP | POLLERR))) {
        int lMoved = 0;
        while (lMoved < kRoundLimit) {
            const ssize_t n = ::recv(p.sock, lBuf, kChunk, 0);
            if (n > 0) {
                if (ssh_channel_write(p.channel, lBuf, uint32_t(n)) != int(n))
                    return false;
                lMoved += int(n);
                continue;
            }
            if (n == 0) {
                p.sockEof = true;
                ssh_channel_send_eof(p.channel);
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
            break;
        }
    }
    // pending data -> socket
    if (!p.toSock.isEmpty()) {
        const ssize_t n = ::send(p.sock, p.toSock.constData(), size_t(p.toSock.size()), MSG_NOSIGNAL);
        if (n > 0)
            p.toSock.remove(0, int(n));
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }
    // channel -> socket
    int lMoved = 0;
    while (p.toSock.isEmpty() && lMoved < kRoundLimit) {
        const int n = ssh_channel_read_nonblocking(p.channel, lBuf, kChunk, 0);
        if (n == SSH_ERROR)
            return false;
        if (n <= 0)
            break;
        lMoved += n;
        const ssize_t w = ::send(p.sock, lBuf, size_t(n), MSG_NOSIGNAL);
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const int lWritten = w > 0 ? int(w) : 0;
        if (lWritten < n)
            p.toSock = QByteArray(lBuf + lWritten, n - lWritten);
    }
    if (p.toSock.isEmpty() && !p.chanEof && ssh_channel_is_eof(p.channel) && ssh_channel_poll(p.channel, 0) <= 0) {
        p.chanEof = true;
        ::shutdown(p.sock, SHUT_WR);
    }
    if (ssh_channel_is_closed(p.channel) && p.toSock.isEmpty())
        return false;
    return !(p.sockEof && p.chanEof);
}

void TzentriveSSHIOHandler::TImpl::run()
{
    std::vector<pollfd> lFds;
    std::vector<TListener> lListeners;
    bool lBusy = false;
    while (!stop.load()) {
        {
            std::lock_guard lLock(listMutex);
            for (auto it = listeners.begin(); it != listeners.end();) {
                if (it->removed) {
                    const int lId = it->id;
                    std::lock_guard lSession(client->mutex());
                    for (TPair &p : pairs)
                        if (p.forwardId == lId)
                            closePair(p);
                    closeFd(it->fd);
                    {
                        std::lock_guard lRefusals(refusalMutex);
                        forgetRefusals(lId);
                    }
                    it = listeners.erase(it);
                } else {
                    ++it;
                }
            }
            lListeners = listeners;
        }
        std::erase_if(pairs, [](const TPair &p) { return p.dead; });

        lFds.clear();
        lFds.push_back({wakeFd, POLLIN, 0});
        for (const TListener &l : lListeners)
            lFds.push_back({l.fd, POLLIN, 0});
        const size_t lPairBase = lFds.size();
        for (const TPair &p : pairs) {
            short lEvents = 0;
            if (!p.sockEof)
                lEvents |= POLLIN;
            if (!p.toSock.isEmpty())
                lEvents |= POLLOUT;
            lFds.push_back({p.sock, lEvents, 0});
        }
        // The session socket only counts while some pair can take channel data; otherwise a
        // full local socket would make poll return at once, again and again.
        // Without pairs the socket is watched too: what the server sends then (a close above
        // all) is read by the keep-alive.
        const bool lCanTake = pairs.empty() ||
                              std::any_of(pairs.begin(), pairs.end(), [](const TPair &p) { return p.toSock.isEmpty(); });
        int lSshFd = -1;
        quint64 lGeneration = 0;
        {
            std::lock_guard lSession(client->mutex());
            if (client->session() && lCanTake)
                lSshFd = ssh_get_fd(client->session());
            lGeneration = client->sessionGeneration();
        }
        const auto lNow = std::chrono::steady_clock::now();
        if (lGeneration != heardGeneration || !lCanTake) {
            // a new session, or local sockets that do not take data yet: nothing to hear
            heardGeneration = lGeneration;
            lastHeard = lNow;
        }
        if (lSshFd >= 0)
            lFds.push_back({lSshFd, POLLIN, 0});

        const int lReady = ::poll(lFds.data(), nfds_t(lFds.size()), lBusy ? 0 : 250);
        if (stop.load())
            break;
        if (lReady < 0 && errno != EINTR) {
            kz::TkzLog::SendError(QStringLiteral("SSH-Tunnel: poll fehlgeschlagen: %1").arg(QString::fromLocal8Bit(strerror(errno))));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (lFds[0].revents & POLLIN) {
            uint64_t lCount = 0;
            [[maybe_unused]] ssize_t n = ::read(wakeFd, &lCount, sizeof lCount);
        }
        // Existing pairs first (their poll entries match the current list), then new ones.
        lBusy = false;
        {
            std::lock_guard lSession(client->mutex());
            for (size_t i = 0; i < pairs.size(); ++i) {
                TPair &p = pairs[i];
                if (p.dead)
                    continue;
                if (p.generation != client->sessionGeneration() || !client->session()) {
                    closePair(p); // the session was closed under the pair
                    continue;
                }
                const short lEvents = (lPairBase + i < lFds.size()) ? lFds[lPairBase + i].revents : 0;
                if (!serve(p, lEvents)) {
                    closePair(p);
                    continue;
                }
                if (p.toSock.isEmpty() && ssh_channel_poll(p.channel, 0) > 0)
                    lBusy = true;
            }
        }
        for (size_t i = 0; i < lListeners.size(); ++i)
            if (lFds[1 + i].revents & POLLIN)
                accept(lListeners[i]);
        if (lSshFd >= 0) {
            const short lSshEvents = lFds.back().revents;
            if (lSshEvents & (POLLIN | POLLHUP | POLLERR)) {
                lastHeard = std::chrono::steady_clock::now();
                if (pairs.empty() || (lSshEvents & (POLLHUP | POLLERR)) || !client->Connected())
                    probe();
            } else if (std::chrono::steady_clock::now() - lastHeard >= std::chrono::seconds(std::max(1, keepAliveSeconds.load()))) {
                probe();
            }
        }
    }
    closeAllPairs();
}

TzentriveSSHIOHandlerPtr TzentriveSSHIOHandler::Create(const TzentriveSSHClientPtr &mClient)
{
    if (!mClient)
        kz::kzRaise(QStringLiteral("Der SSH-Tunnel braucht einen SSH-Client."));
    TzentriveSSHIOHandlerPtr lHandler(new TzentriveSSHIOHandler());
    lHandler->FImpl = std::make_unique<TImpl>();
    TImpl *lImpl = lHandler->FImpl.get();
    lImpl->client = mClient;
    lImpl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (lImpl->wakeFd < 0)
        kz::kzRaise(QStringLiteral("Der SSH-Tunnel kann nicht gestartet werden."));
    lImpl->thread = std::thread([lImpl] { lImpl->run(); });
    return lHandler;
}

TzentriveSSHIOHandler::~TzentriveSSHIOHandler()
{
    if (!FImpl)
        return;
    FImpl->stop = true;
    FImpl->wake();
    if (FImpl->thread.joinable())
        FImpl->thread.join();
    for (TListener &l : FImpl->listeners)
        closeFd(l.fd);
    closeFd(FImpl->wakeFd);
}

TzentriveSSHClientPtr TzentriveSSHIOHandler::Client() const { return FImpl->client; }

void TzentriveSSHIOHandler::Reopen() { FImpl->reopen(); }

bool TzentriveSSHIOHandler::SessionLost(int mSeconds) const
{
    if (!FImpl->client->Connected())
        return true;
    const qint64 lLost = FImpl->lostAtMs.load();
    const qint64 lNow =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return lLost > 0 && lNow - lLost <= qint64(mSeconds) * 1000;
}

void TzentriveSSHIOHandler::SetKeepAlive(int mIntervalSeconds, int mAnswerSeconds)
{
    FImpl->keepAliveSeconds = mIntervalSeconds;
    FImpl->answerSeconds = mAnswerSeconds;
    FImpl->wake();
}

TzentriveSSHForwardPtr TzentriveSSHIOHandler::Forward(const QString &mHost, int mPort)
{
    if (mHost.trimmed().isEmpty() || mPort <= 0 || mPort > 65535)
        kz::kzRaise(QStringLiteral("Ungültiges Ziel für den SSH-Tunnel: %1:%2").arg(mHost).arg(mPort));
    int lFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in lAddr{};
    lAddr.sin_family = AF_INET;
    lAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    lAddr.sin_port = 0;
    socklen_t lLen = sizeof lAddr;
    if (lFd < 0 || ::bind(lFd, reinterpret_cast<sockaddr *>(&lAddr), sizeof lAddr) != 0 || ::listen(lFd, 64) != 0 ||
        ::getsockname(lFd, reinterpret_cast<sockaddr *>(&lAddr), &lLen) != 0) {
        const QString lError = QString::fromLocal8Bit(strerror(errno));
        closeFd(lFd);
        kz::kzRaise(QStringLiteral("Für den SSH-Tunnel kann kein lokaler Port geöffnet werden: %1").arg(lError));
    }
    TListener lListener;
    lListener.fd = lFd;
    lListener.localPort = ntohs(lAddr.sin_port);
    lListener.remoteHost = mHost.trimmed().toStdString();
    lListener.remotePort = mPort;
    {
        std::lock_guard lLock(FImpl->listMutex);
        lListener.id = FImpl->nextId++;
        FImpl->listeners.push_back(lListener);
    }
    FImpl->wake();

    TzentriveSSHForwardPtr lForward(new TzentriveSSHForward());
    lForward->FHandler = shared_from_this();
    lForward->FId = lListener.id;
    lForward->FLocalPort = lListener.localPort;
    lForward->FRemoteHost = mHost.trimmed();
    lForward->FRemotePort = mPort;
    return lForward;
}

QString TzentriveSSHForward::RefusedSince(std::chrono::steady_clock::time_point mSince) const
{
    if (!FHandler)
        return {};
    const TzentriveSSHIOHandler::TImpl &lImpl = *FHandler->FImpl;
    std::lock_guard lLock(lImpl.refusalMutex);
    for (const auto &r : lImpl.refusals)
        if (r.forwardId == FId && r.at >= mSince)
            return r.reason;
    return {};
}

TzentriveSSHForward::~TzentriveSSHForward()
{
    if (!FHandler)
        return;
    {
        std::lock_guard lLock(FHandler->FImpl->listMutex);
        for (TListener &l : FHandler->FImpl->listeners)
            if (l.id == FId)
                l.removed = true;
    }
    FHandler->FImpl->wake();
}

} // namespace zentrive
