// The session of one campus web-service connection: the base address and the login token that
// all proxies of that connection share, and the transport settings they use. The connection
// creates one session, logs in through the core port and stores the token; every proxy then
// sends it as the cookie "PHPSESSID", but only to the base address's origin. Another
// connection's session never sees it.
//
//   auto lSession = kzweb::pq7::TPq7Session::Create("https://campus.example.org");
//   auto lCore = kzweb::pq7::GetCorePortType(true, {}, lSession);
//   lSession->SetLoginToken(lCore->login(lUser, lPassword));
//   auto lAddresses = kzweb::pq7::GetProfileAddressPortType(true, {}, lSession);
//
// The process-wide values Pq7BaseAddress and Pq7LoginToken are the process session's: the
// factories use it when they get no session.
#pragma once

#include "webclients/http/kzhttpclient.h"
#include "webclients/webclientsexport.h"

#include <QString>

#include <memory>
#include <mutex>

namespace kzweb::pq7 {

class ZT_WEBCLIENTS_EXPORT TPq7Session
{
public:
    static std::shared_ptr<TPq7Session> Create(const QString &mBaseAddress = {});
    // The session behind Pq7BaseAddress and Pq7LoginToken.
    static const std::shared_ptr<TPq7Session> &Process();

    // Scheme and host (and port) of the installation, without a trailing "/".
    QString BaseAddress() const;
    void SetBaseAddress(const QString &mBaseAddress);
    // Read and written under a lock: a connection may log in on a thread of its own.
    QString LoginToken() const;
    void SetLoginToken(const QString &mToken);
    // Transport settings, read when a proxy is created.
    // PEM file of certificate authorities to trust instead of the system's (tests); empty = system.
    QString CaFile() const;
    void SetCaFile(const QString &mFile);
    // Whole call in seconds (connecting takes at most 30 s).
    int CallTimeout() const;
    void SetCallTimeout(int mSeconds);
    // Largest answer in bytes (the HTTP client's limit; default IkzHttpClient::DefaultBodyLimit).
    qint64 BodyLimit() const;
    void SetBodyLimit(qint64 mBytes);

private:
    mutable std::mutex FLock;
    QString FBaseAddress;
    QString FLoginToken;
    QString FCaFile;
    int FCallTimeout = 120;
    qint64 FBodyLimit = IkzHttpClient::DefaultBodyLimit;
};

// The process-wide values (the process session's base address and token, and the debug
// switch of the request hooks).
ZT_WEBCLIENTS_EXPORT QString Pq7BaseAddress();
ZT_WEBCLIENTS_EXPORT void SetPq7BaseAddress(const QString &mBaseAddress);
ZT_WEBCLIENTS_EXPORT QString Pq7LoginToken();
ZT_WEBCLIENTS_EXPORT void SetPq7LoginToken(const QString &mToken);
ZT_WEBCLIENTS_EXPORT bool Pq7SoapDebug();
ZT_WEBCLIENTS_EXPORT void SetPq7SoapDebug(bool mOn);

} // namespace kzweb::pq7
