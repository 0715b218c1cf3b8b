// The plain TCP socket under the VMime transport: like VMime's own POSIX socket, but with
// TCP_NODELAY (SMTP writes small commands back to back) and a bounded connect.
// Internal to the library.
#pragma once

#include <vmime/net/socket.hpp>
#include <vmime/net/timeoutHandler.hpp>
#include <vmime/net/tracer.hpp>

namespace kz {

// A vmime socket over a plain descriptor: FFd of -1 means no connection, which is exactly what
// isConnected reports. The timeout handler comes from the constructor and is only handed back
// through getTimeoutHandler.
class TkzSmtpSocket : public vmime::net::socket
{
public:
    explicit TkzSmtpSocket(vmime::shared_ptr<vmime::net::timeoutHandler> mTimeout);
    ~TkzSmtpSocket() override;

    void connect(const vmime::string &mAddress, const vmime::port_t mPort) override;
    void disconnect() override;
    bool isConnected() const override { return FFd >= 0; }
    // Both waits go through Wait, where true selects read and false selects write. The default
    // wait is 30000 ms, that is 30 s.
    bool waitForRead(const int mMsecs = 30000) override { return Wait(true, mMsecs); }
    bool waitForWrite(const int mMsecs = 30000) override { return Wait(false, mMsecs); }
    void receive(vmime::string &mBuffer) override;
    size_t receiveRaw(vmime::byte_t *mBuffer, const size_t mCount) override;
    void send(const vmime::string &mBuffer) override;
    void send(const char *mText) override;
    void sendRaw(const vmime::byte_t *mBuffer, const size_t mCount) override;
    size_t sendRawNonBlocking(const vmime::byte_t *mBuffer, const size_t mCount) override;
    // vmime is always told a fixed 16384-byte block size, whatever the connection.
    size_t getBlockSize() const override { return 16384; }
    unsigned int getStatus() const override { return FStatus; }
    const vmime::string getPeerName() const override { return FPeerName; }
    const vmime::string getPeerAddress() const override { return FPeerAddress; }
    vmime::shared_ptr<vmime::net::timeoutHandler> getTimeoutHandler() override { return FTimeout; }
    // The tracer is only stored here and returned by getTracer.
    void setTracer(vmime::shared_ptr<vmime::net::tracer> mTracer) override { FTracer = mTracer; }
    vmime::shared_ptr<vmime::net::tracer> getTracer() override { return FTracer; }

private:
    // Shared by waitForRead and waitForWrite, with mRead choosing the direction.
    bool Wait(bool mRead, int mMsecs);
    void CheckTimeout();

    // Starts at -1, so a fresh socket reports not connected until connect succeeds.
    int FFd = -1;
    unsigned int FStatus = 0;
    vmime::string FPeerName;
    vmime::string FPeerAddress;
    vmime::shared_ptr<vmime::net::timeoutHandler> FTimeout;
    vmime::shared_ptr<vmime::net::tracer> FTracer;
};

// Gives vmime TkzSmtpSocket objects; the second overload passes a timeout handler on to the
// socket.
class TkzSmtpSocketFactory : public vmime::net::socketFactory
{
public:
    vmime::shared_ptr<vmime::net::socket> create() override;
    vmime::shared_ptr<vmime::net::socket> create(vmime::shared_ptr<vmime::net::timeoutHandler> mTimeout) override;
};

} // namespace kz
