// The TCP relay of tests/peers/relay: one relay process per object, between a client and a
// peer, that can go silent (holds everything back without closing) and cut its connections.
#pragma once

#include <QProcess>
#include <QString>

namespace zt::test {

class TTcpRelay
{
public:
    // Starts a relay to mHost:mPort; Port() is 0 when it did not start.
    TTcpRelay(const QString &mHost, int mPort);
    ~TTcpRelay();
    TTcpRelay(const TTcpRelay &) = delete;
    TTcpRelay &operator=(const TTcpRelay &) = delete;

    int Port() const { return FPort; }
    // Each returns once the relay took the command; false when it did not answer.
    bool Silent();
    bool Forward();
    bool Cut();
    // Closes its connections in order (FIN), as a server ending them does.
    bool Close();
    // Connections the relay carries now (-1 when it did not answer).
    int Count();

private:
    QString command(const QByteArray &mCommand);
    QProcess FProcess;
    int FPort = 0;
};

} // namespace zt::test
