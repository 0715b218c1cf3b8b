/*
 * Provides a plain TCP socket for VMime's SMTP transport on POSIX nonblocking sockets. connect
 * resolves the host and tries each address in turn, waiting a bounded time for each, and keeps the
 * first that connects. Reads and writes poll in 50 ms slices and consult the timeout handler
 * between slices, so a silent peer ends in operation_timed_out. Socket errors become VMime socket
 * exceptions, and FStatus tells the caller when a call returned nothing because it would have to
 * wait for reading or writing.
 */
#include "messaging/smtp/kzmsgsmtpsocket_p.h"

#include <vmime/exception.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kz {

namespace {

// Bound per address tried; the handler's timeout only starts once connected.
constexpr int kConnectMsecs = 30000;

[[noreturn]] void throwErrno(int mErr)
{
    // These errno values mean the peer is gone and raise socket_not_connected_exception; every
    // other value raises a plain socket_exception.
    if (mErr == EPIPE || mErr == ENOTCONN || mErr == ECONNRESET)
        throw vmime::exceptions::socket_not_connected_exception(std::strerror(mErr));
    throw vmime::exceptions::socket_exception(std::strerror(mErr));
}

} // namespace

TkzSmtpSocket::TkzSmtpSocket(vmime::shared_ptr<vmime::net::timeoutHandler> mTimeout) : FTimeout(std::move(mTimeout)) {}

TkzSmtpSocket::~TkzSmtpSocket() { disconnect(); }

void TkzSmtpSocket::connect(const vmime::string &mAddress, const vmime::port_t mPort)
{
    // A second connect first closes the old descriptor; this also leaves FFd at -1, which the loop
    // below relies on.
    disconnect();
    addrinfo lHints{};
    lHints.ai_family = AF_UNSPEC;
    lHints.ai_socktype = SOCK_STREAM;
    addrinfo *lList = nullptr;
    const std::string lPort = std::to_string(mPort);
    const int lRc = ::getaddrinfo(mAddress.c_str(), lPort.c_str(), &lHints, &lList);
    if (lRc != 0)
        throw vmime::exceptions::connection_error(std::string("host name not found: ") + ::gai_strerror(lRc));
    std::string lLastError = "no address";
    // The FFd < 0 condition ends the loop at the first address that connects.
    for (addrinfo *a = lList; a && FFd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lLastError = std::strerror(errno);
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        int lErr = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) < 0) {
            lErr = errno;
            // The connection is still being set up: poll waits for writability, and SO_ERROR then
            // gives the result; poll returning 0 counts as ETIMEDOUT.
            if (lErr == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                const int n = ::poll(&p, 1, kConnectMsecs);
                socklen_t len = sizeof lErr;
                if (n <= 0)
                    lErr = n == 0 ? ETIMEDOUT : errno;
                else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &lErr, &len) < 0)
                    lErr = errno;
            }
        }
        // A failed address is closed and its error kept; if every address fails, only the last
        // error is thrown.
        if (lErr != 0) {
            lLastError = std::strerror(lErr);
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char lHost[NI_MAXHOST] = {0};
        // Numeric peer address; if the lookup fails FPeerAddress keeps its earlier value.
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, lHost, sizeof lHost, nullptr, 0, NI_NUMERICHOST) == 0)
            FPeerAddress = lHost;
        FFd = fd;
    }
    ::freeaddrinfo(lList);
    if (FFd < 0)
        throw vmime::exceptions::connection_error(lLastError);
    FPeerName = mAddress;
    FStatus = 0;
    // The idle clock starts only after the connection is up.
    if (FTimeout)
        FTimeout->resetTimeOut();
}

// Safe to repeat, since FFd is -1 after the first call; the destructor relies on this.
void TkzSmtpSocket::disconnect()
{
    if (FFd >= 0) {
        ::shutdown(FFd, SHUT_RDWR);
        ::close(FFd);
        FFd = -1;
    }
}

// True when ready; false on a poll timeout or an interrupted poll. It throws when not connected or
// on any other poll error.
bool TkzSmtpSocket::Wait(bool mRead, int mMsecs)
{
    if (FFd < 0)
        throw vmime::exceptions::socket_not_connected_exception();
    pollfd p{FFd, short(mRead ? POLLIN : POLLOUT), 0};
    const int n = ::poll(&p, 1, mMsecs);
    if (n < 0) {
        if (errno == EINTR)
            return false;
        throwErrno(errno);
    }
    return n > 0;
}

void TkzSmtpSocket::CheckTimeout()
{
    // handleTimeOut returning true restarts the clock and keeps waiting; TkzSmtpTimeout always
    // returns false, so with it this throws.
    if (FTimeout && FTimeout->isTimeOut()) {
        if (!FTimeout->handleTimeOut())
            throw vmime::exceptions::operation_timed_out();
        FTimeout->resetTimeOut();
    }
}

// At most 16384 bytes per call; the buffer is left empty when no data has arrived yet.
void TkzSmtpSocket::receive(vmime::string &mBuffer)
{
    vmime::byte_t lBuffer[16384];
    const size_t n = receiveRaw(lBuffer, sizeof lBuffer);
    mBuffer.assign(reinterpret_cast<const char *>(lBuffer), n);
}

size_t TkzSmtpSocket::receiveRaw(vmime::byte_t *mBuffer, const size_t mCount)
{
    FStatus = 0;
    // Nothing within 50 ms: check the idle clock, report STATUS_WANT_READ and return 0 so that the
    // caller retries; a silent server thus gets repeated polls until the 60-second handler limit.
    if (!Wait(true, 50)) {
        CheckTimeout();
        FStatus |= STATUS_WANT_READ;
        return 0;
    }
    const ssize_t n = ::recv(FFd, mBuffer, mCount, 0);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            FStatus |= STATUS_WANT_READ;
            return 0;
        }
        throwErrno(errno);
    }
    // recv returning 0 means the peer closed the connection, which is reported as not connected.
    if (n == 0)
        throwErrno(ENOTCONN);
    if (FTimeout)
        FTimeout->resetTimeOut();
    if (FTracer)
        FTracer->traceReceiveBytes(size_t(n));
    return size_t(n);
}

void TkzSmtpSocket::send(const vmime::string &mBuffer)
{
    sendRaw(reinterpret_cast<const vmime::byte_t *>(mBuffer.data()), mBuffer.size());
}

void TkzSmtpSocket::send(const char *mText) { sendRaw(reinterpret_cast<const vmime::byte_t *>(mText), std::strlen(mText)); }

// Blocks until every byte is out, looping over partial sends and waiting in 50 ms slices while the
// kernel buffer is full. MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE signal.
void TkzSmtpSocket::sendRaw(const vmime::byte_t *mBuffer, const size_t mCount)
{
    FStatus = 0;
    size_t lDone = 0;
    while (lDone < mCount) {
        const ssize_t n = ::send(FFd, mBuffer + lDone, mCount - lDone, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                if (!Wait(false, 50))
                    CheckTimeout();
                continue;
            }
            throwErrno(errno);
        }
        lDone += size_t(n);
        if (FTimeout)
            FTimeout->resetTimeOut();
    }
    if (FTracer)
        FTracer->traceSendBytes(mCount);
}

// One attempt only; it may send fewer than mCount bytes and returns how many. A full buffer gives
// 0 with STATUS_WANT_WRITE.
size_t TkzSmtpSocket::sendRawNonBlocking(const vmime::byte_t *mBuffer, const size_t mCount)
{
    FStatus = 0;
    const ssize_t n = ::send(FFd, mBuffer, mCount, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            FStatus |= STATUS_WANT_WRITE;
            return 0;
        }
        throwErrno(errno);
    }
    if (FTimeout)
        FTimeout->resetTimeOut();
    if (FTracer)
        FTracer->traceSendBytes(size_t(n));
    return size_t(n);
}

// Without a handler nothing checks for idle time; only the 30-second connect bound applies.
vmime::shared_ptr<vmime::net::socket> TkzSmtpSocketFactory::create()
{
    return vmime::make_shared<TkzSmtpSocket>(vmime::shared_ptr<vmime::net::timeoutHandler>());
}

vmime::shared_ptr<vmime::net::socket> TkzSmtpSocketFactory::create(vmime::shared_ptr<vmime::net::timeoutHandler> mTimeout)
{
    return vmime::make_shared<TkzSmtpSocket>(mTimeout);
}

} // namespace kz
