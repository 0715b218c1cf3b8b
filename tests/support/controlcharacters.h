// Control characters a connection value must never carry (they cut or split a connection
// string), and a listener that counts the connections it gets, to show that nothing was sent.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <thread>

namespace zt::test {

struct TControlCharacter
{
    const char *Name;
    QString Text; // the character(s) as they stand in a value
    QString Code; // the first of them as messages name it ("U+000A")
};
// U+0000, LF, CR LF, TAB, U+001F, U+007F, U+0085, U+2028, U+2029.
QList<TControlCharacter> controlCharacters();

// Listens on 127.0.0.1 at mPort (0: a free port), counts the connections it gets and closes
// each at once; not valid when the port is taken.
class TConnectionCounter
{
public:
    explicit TConnectionCounter(int mPort = 0);
    ~TConnectionCounter();
    TConnectionCounter(const TConnectionCounter &) = delete;
    TConnectionCounter &operator=(const TConnectionCounter &) = delete;

    bool Valid() const { return FSocket >= 0; }
    int Port() const { return FPort; }
    int Count() const { return FCount; }

private:
    int FSocket = -1;
    int FPort = 0;
    std::thread FThread;
    std::atomic<int> FCount{0};
};

} // namespace zt::test
