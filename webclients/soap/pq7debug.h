// The hooks every campus web-service proxy calls around a request: the login-token cookie
// before each post, and the diagnostic dumps while Pq7SoapDebug() is on. Dumps never hold a
// secret: "password" and "loginTicket" are masked, the login answer is dumped by size only, and
// the token itself is never logged.
//
//   kzweb::pq7::SetPq7SoapDebug(true);   // dumps "*** op", "Sending Stream - Size", ... to the log
#pragma once

#include "webclients/soap/pq7transport.h"

#include <QByteArray>
#include <QString>

namespace kzweb::pq7 {

class TPq7Session;

class ZT_WEBCLIENTS_EXPORT TkzHttpRIODebug
{
public:
    static void DoBeforeExecute(const QString &mOperation, const QByteArray &mRequest);
    // Adds "Cookie: PHPSESSID=<token>" when the session holds a token and mUrl lies at the
    // origin of the session's base address.
    static void DoBeforePost(const TPq7Session &mSession, const QString &mUrl, TPq7Headers &mHeaders);
    static void DoAfterExecute(const QString &mOperation, const QByteArray &mResponse);

    // Scheme, host and port of an address ("https://h:443"); empty for a relative one.
    static QString Origin(const QString &mUrl);
};

} // namespace kzweb::pq7
