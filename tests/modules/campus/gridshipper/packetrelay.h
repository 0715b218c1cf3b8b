// A TCP relay between a MySQL client and its server that counts the protocol packets it passed
// from the server to the client (a result row is one packet): what a client read of a result.
#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zt::test {

class TPacketRelay
{
public:
    // Listens on a free port of 127.0.0.1 and relays each connection, one after the other, to
    // mHost:mPort.
    TPacketRelay(const QString &mHost, int mPort);
    ~TPacketRelay();
    TPacketRelay(const TPacketRelay &) = delete;
    TPacketRelay &operator=(const TPacketRelay &) = delete;

    int Port() const { return FPort; }
    // Server packets passed on connection mIndex (0 = the first); waits until that connection ended.
    long long PacketsToClient(int mIndex);

private:
    void run();
    void relay(int mClient);

    QString FHost;
    int FServerPort;
    int FListen = -1;
    int FPort = 0;
    std::atomic_bool FStop{false};
    std::mutex FMutex;
    std::vector<long long> FDone; // packets of each finished connection
    std::thread FThread;
};

} // namespace zt::test
