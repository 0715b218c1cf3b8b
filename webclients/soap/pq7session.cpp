/*
 * Keeps the state of one web-service connection (base address, login token, CA file, call timeout,
 * body limit) behind a single mutex, so every getter and setter takes the lock and copies the
 * value in or out. Create builds a heap session and normalizes its address. Process lazily builds
 * one shared session on first use, and the free functions read and write that session. A separate
 * atomic flag holds the debug switch, outside any session.
 */
#include "webclients/soap/pq7session.h"

#include <atomic>

namespace kzweb::pq7 {

namespace {
// Belongs to no session, so it is an atomic rather than a field under a session's lock; loads and
// stores use the default sequentially consistent order.
std::atomic<bool> gDebug{false};
}

std::shared_ptr<TPq7Session> TPq7Session::Create(const QString &mBaseAddress)
{
    auto lSession = std::make_shared<TPq7Session>();
    lSession->SetBaseAddress(mBaseAddress);
    return lSession;
}

const std::shared_ptr<TPq7Session> &TPq7Session::Process()
{
    // A function-local static is built once, thread-safely, on the first call, and starts with an
    // empty base address until SetBaseAddress is called on it.
    static const std::shared_ptr<TPq7Session> lSession = Create();
    return lSession;
}

QString TPq7Session::BaseAddress() const
{
    std::lock_guard lGuard(FLock);
    return FBaseAddress;
}

void TPq7Session::SetBaseAddress(const QString &mBaseAddress)
{
    QString lAddress = mBaseAddress.trimmed();
    while (lAddress.endsWith('/'))
        lAddress.chop(1);
    std::lock_guard lGuard(FLock);
    FBaseAddress = lAddress;
}

QString TPq7Session::LoginToken() const
{
    std::lock_guard lGuard(FLock);
    return FLoginToken;
}

void TPq7Session::SetLoginToken(const QString &mToken)
{
    std::lock_guard lGuard(FLock);
    FLoginToken = mToken;
}

QString TPq7Session::CaFile() const
{
    std::lock_guard lGuard(FLock);
    return FCaFile;
}

void TPq7Session::SetCaFile(const QString &mFile)
{
    std::lock_guard lGuard(FLock);
    FCaFile = mFile;
}

int TPq7Session::CallTimeout() const
{
    std::lock_guard lGuard(FLock);
    return FCallTimeout;
}

void TPq7Session::SetCallTimeout(int mSeconds)
{
    std::lock_guard lGuard(FLock);
    FCallTimeout = mSeconds;
}

qint64 TPq7Session::BodyLimit() const
{
    std::lock_guard lGuard(FLock);
    return FBodyLimit;
}

void TPq7Session::SetBodyLimit(qint64 mBytes)
{
    std::lock_guard lGuard(FLock);
    FBodyLimit = mBytes;
}

QString Pq7BaseAddress() { return TPq7Session::Process()->BaseAddress(); }
void SetPq7BaseAddress(const QString &mBaseAddress) { TPq7Session::Process()->SetBaseAddress(mBaseAddress); }
QString Pq7LoginToken() { return TPq7Session::Process()->LoginToken(); }
void SetPq7LoginToken(const QString &mToken) { TPq7Session::Process()->SetLoginToken(mToken); }
bool Pq7SoapDebug() { return gDebug.load(); }
void SetPq7SoapDebug(bool mOn) { gDebug.store(mOn); }

} // namespace kzweb::pq7
