#include "tests/modules/campus/gridshipper/packetrelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace zt::test {

namespace {

bool sendAll(int mFd, const char *mData, size_t mLength)
{
    while (mLength > 0) {
        // MSG_NOSIGNAL makes a write to a peer that has already closed fail with an error instead
        // of raising SIGPIPE. A short send continues from where it stopped.
        const ssize_t n = ::send(mFd, mData, mLength, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        mData += n;
        mLength -= size_t(n);
    }
    return true;
}

// Counts the packets of a byte stream of 3-byte-length + sequence headers.
struct TPacketCounter
{
    // The state persists across feed() calls, because a packet header or body can be split between
    // two recv() chunks.
    long long Packets = 0;
    size_t HeaderSeen = 0;
    unsigned char Header[4]{};
    size_t BodyLeft = 0;

    void feed(const char *mData, size_t mLength)
    {
        for (size_t i = 0; i < mLength;) {
            if (BodyLeft > 0) {
                const size_t lTake = std::min(BodyLeft, mLength - i);
                BodyLeft -= lTake;
                i += lTake;
                if (BodyLeft == 0)
                    ++Packets;
                continue;
            }
            // Header[0..2] hold the little-endian body length and Header[3] the sequence number,
            // which the count ignores.
            Header[HeaderSeen++] = static_cast<unsigned char>(mData[i++]);
            if (HeaderSeen == 4) {
                HeaderSeen = 0;
                // For example, header bytes 05 00 00 01 give BodyLeft = 5, and the packet is
                // counted once those five body bytes have been consumed.
                BodyLeft = size_t(Header[0]) | size_t(Header[1]) << 8 | size_t(Header[2]) << 16;
                // A packet with an empty body has no body bytes to wait for, so it is counted as
                // soon as its header is complete.
                if (BodyLeft == 0)
                    ++Packets;
            }
        }
    }
};

} // namespace

TPacketRelay::TPacketRelay(const QString &mHost, int mPort) : FHost(mHost), FServerPort(mPort)
{
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves sin_port at 0, so the kernel picks a free port and getsockname()
    // reports it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lLen = sizeof a;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FListen, 4) != 0
        || ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &lLen) != 0)
        return;
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { run(); });
}

TPacketRelay::~TPacketRelay()
{
    // The thread is joined before the listening socket is closed, so run() never polls a closed
    // descriptor.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    if (FListen >= 0)
        ::close(FListen);
}

long long TPacketRelay::PacketsToClient(int mIndex)
{
    // This has no timeout: it returns only once connection mIndex has ended and relay() has
    // recorded its count.
    for (;;) {
        {
            std::lock_guard<std::mutex> lLock(FMutex);
            if (int(FDone.size()) > mIndex)
                return FDone[size_t(mIndex)];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TPacketRelay::run()
{
    while (!FStop) {
        pollfd p{FListen, POLLIN, 0};
        // The 100 ms poll timeout lets the loop notice FStop even when no client connects.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int lClient = ::accept(FListen, nullptr, nullptr);
        // relay() runs on this same thread, so a second client waits in the listen backlog until
        // the first connection ends.
        if (lClient >= 0)
            relay(lClient);
    }
}

void TPacketRelay::relay(int mClient)
{
    TPacketCounter lCounter;
    const int lServer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(FServerPort));
    ::inet_pton(AF_INET, FHost.toLatin1().constData(), &a.sin_addr);
    if (lServer >= 0 && ::connect(lServer, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        char lBuffer[16384];
        pollfd p[2] = {{mClient, POLLIN, 0}, {lServer, POLLIN, 0}};
        while (!FStop) {
            // A peer that closes shows up in revents, and the following recv() returning 0 ends
            // the loop.
            if (::poll(p, 2, 100) < 0)
                break;
            if (p[0].revents) {
                const ssize_t n = ::recv(mClient, lBuffer, sizeof lBuffer, 0);
                if (n <= 0 || !sendAll(lServer, lBuffer, size_t(n)))
                    break;
            }
            if (p[1].revents) {
                const ssize_t n = ::recv(lServer, lBuffer, sizeof lBuffer, 0);
                if (n <= 0 || !sendAll(mClient, lBuffer, size_t(n)))
                    break;
                // The bytes are counted only after they reached the client, so the count reflects
                // what the client received.
                lCounter.feed(lBuffer, size_t(n));
            }
        }
    }
    // A failed connect still appends a count of 0, which keeps the FDone index aligned with the
    // order in which connections were accepted.
    if (lServer >= 0)
        ::close(lServer);
    ::close(mClient);
    std::lock_guard<std::mutex> lLock(FMutex);
    FDone.push_back(lCounter.Packets);
}

} // namespace zt::test
