/*
 * Implements the hooks of TkzHttpRIODebug: masked request and response dumps to the log while
 * Pq7SoapDebug() is on, and the session cookie on posts that go to the session's own origin.
 */
#include "webclients/soap/pq7debug.h"

#include "webclients/soap/pq7envelope.h"
#include "webclients/soap/pq7session.h"

#include "Common/log/kzlog.h"

#include <QUrl>

namespace kzweb::pq7 {

QString TkzHttpRIODebug::Origin(const QString &mUrl)
{
    const QUrl lUrl(mUrl);
    if (!lUrl.isValid() || lUrl.scheme().isEmpty() || lUrl.host().isEmpty())
        return {};
    const QString lScheme = lUrl.scheme().toLower();
    const int lPort = lUrl.port(lScheme == u"https" ? 443 : lScheme == u"http" ? 80 : -1);
    return lScheme + "://" + lUrl.host().toLower() + ":" + QString::number(lPort);
}

void TkzHttpRIODebug::DoBeforeExecute(const QString &mOperation, const QByteArray &mRequest)
{
    if (!Pq7SoapDebug())
        return;
    // The masked copy is made once and logged under two captions.
    const QString lMasked = QString::fromUtf8(TPq7Mask::Document(mRequest));
    kz::TkzLog::Send("*** " + mOperation, lMasked);
    kz::TkzLog::Send(QStringLiteral("Sending Stream - Size"), QString::number(mRequest.size()));
    kz::TkzLog::Send("Send Stream: " + mOperation, lMasked);
}

void TkzHttpRIODebug::DoBeforePost(const TPq7Session &mSession, const QString &mUrl, TPq7Headers &mHeaders)
{
    const QString lTarget = mSession.BaseAddress() + "/";
    if (Pq7SoapDebug())
        kz::TkzLog::Send(QStringLiteral("addServerCookie"), QStringLiteral("PHPSESSID für ") + lTarget);
    const QString lToken = mSession.LoginToken();
    if (lToken.isEmpty())
        return;
    const QString lOrigin = Origin(mSession.BaseAddress());
    // Comparing origins keeps the token from going to another scheme, host or port; a base address
    // without scheme or host never gets the cookie.
    if (lOrigin.isEmpty() || Origin(mUrl) != lOrigin)
        return;
    mHeaders.append({QByteArrayLiteral("Cookie"), "PHPSESSID=" + lToken.toUtf8()});
}

void TkzHttpRIODebug::DoAfterExecute(const QString &mOperation, const QByteArray &mResponse)
{
    if (!Pq7SoapDebug())
        return;
    kz::TkzLog::Send(QStringLiteral("Receiving Stream - Size"), QString::number(mResponse.size()));
    // The answer of login is the token.
    if (mOperation == u"login")
        return;
    kz::TkzLog::Send("Receiving Stream: " + mOperation, QString::fromUtf8(TPq7Mask::Document(mResponse)));
}

} // namespace kzweb::pq7
