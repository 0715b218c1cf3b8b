/*
 * Supplies the control characters a connection value must reject, each with its display name and
 * the code that messages use for its first character. It also provides a loopback listener for
 * tests that must show no connection was attempted. The listener binds, listens and starts a
 * thread that accepts and closes each incoming connection while counting it. Its destructor shuts
 * the socket down so the thread can finish before the descriptor is closed.
 */
#include "tests/support/controlcharacters.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zt::test {

QList<TControlCharacter> controlCharacters()
{
    // For multi-character entries Code names only the first character, so "CR LF" carries U+000D.
    return {{"U+0000", QString(QChar(0)), QStringLiteral("U+0000")},
            {"LF", QStringLiteral("\n"), QStringLiteral("U+000A")},
            {"CR LF", QStringLiteral("\r\n"), QStringLiteral("U+000D")},
            {"TAB", QStringLiteral("\t"), QStringLiteral("U+0009")},
            {"U+001F", QString(QChar(0x1F)), QStringLiteral("U+001F")},
            {"U+007F", QString(QChar(0x7F)), QStringLiteral("U+007F")},
            {"U+0085", QString(QChar(0x85)), QStringLiteral("U+0085")},
            {"U+2028", QString(QChar(0x2028)), QStringLiteral("U+2028")},
            {"U+2029", QString(QChar(0x2029)), QStringLiteral("U+2029")}};
}

TConnectionCounter::TConnectionCounter(int mPort)
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A fixed port (3306, 1433) that an earlier run used is still held by its closed connections
    // (TIME_WAIT) for a minute; it is free to listen on all the same.
    const int lReuse = 1;
    if (FSocket >= 0)
        ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &lReuse, sizeof lReuse);
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_port = htons(quint16(mPort));
    lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lLength = sizeof lAddress;
    // If any of socket, bind, listen or getsockname fails, the descriptor is closed and FSocket
    // left at -1. Valid() then returns false and no thread is started.
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&lAddress), sizeof lAddress) != 0 ||
        ::listen(FSocket, 8) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&lAddress), &lLength) != 0) {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
        return;
    }
    // The port is read back from getsockname, so mPort 0 reports the free port the system chose.
    FPort = ntohs(lAddress.sin_port);
    FThread = std::thread([this] {
        for (;;) {
            const int lClient = ::accept(FSocket, nullptr, nullptr);
            // accept failing is the loop's only exit; the destructor's shutdown is what makes it
            // fail.
            if (lClient < 0)
                return;
            // FCount is atomic because Count() reads it from the test thread while this thread
            // increments it.
            ++FCount;
            ::close(lClient);
        }
    });
}

TConnectionCounter::~TConnectionCounter()
{
    // Shutdown comes before join so the blocked accept returns and the join does not wait forever.
    // Close comes only after join, so the thread never calls accept on a descriptor that is
    // already closed.
    if (FSocket >= 0)
        ::shutdown(FSocket, SHUT_RDWR);
    if (FThread.joinable())
        FThread.join();
    if (FSocket >= 0)
        ::close(FSocket);
}

} // namespace zt::test
