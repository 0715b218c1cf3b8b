/*
 * Splits a URI text into protocol, user name, password, host, port, path, document, query and
 * anchor strings and puts them back together. Parsing cuts off the anchor, then the query, then
 * protocol and authority, and splits the rest at its last "/" into path and document. Assembling
 * reverses this and encodes the user information again. Every setter returns the object through
 * shared_from_this, so it must already be held by a shared_ptr, as kzUri does. BaseUrl and
 * Resource share FBaseUrl and FResource, so a resource is always joined onto a freshly parsed
 * base.
 */
#include "framework/uri/kzuri.h"

#include "Common/strings/kzstr.h"
#include "Common/system/kzopener.h"

#include <QUrl>

namespace zentrive {

namespace {

QString ensureTrailingSlash(const QString &mPath)
{
    return mPath.endsWith(QLatin1Char('/')) ? mPath : mPath + QLatin1Char('/');
}

QString encodeUserInfo(const QString &mText)
{
    // Escapes every byte outside letters, digits and "-._~", so a ":" or "@" in a name or password
    // cannot be read back as a separator.
    return QString::fromLatin1(QUrl::toPercentEncoding(mText));
}

} // namespace

// Without make_shared, a setter's shared_from_this throws std::bad_weak_ptr.
IkzUriPtr kzUri(const QString &mUri) { return std::make_shared<TkzUri>(mUri); }

TkzUri::TkzUri(const QString &mUri)
{
    parse(mUri);
}

IkzUriPtr TkzUri::Clear()
{
    clear();
    return self();
}

void TkzUri::clear()
{
    FProtocol.clear();
    FUsername.clear();
    FPassword.clear();
    FHost.clear();
    FPort.clear();
    FPath.clear();
    FDocument.clear();
    FQuery.clear();
    FAnchor.clear();
}

IkzUriPtr TkzUri::Parse(const QString &mUrl)
{
    parse(mUrl);
    return self();
}

void TkzUri::parse(const QString &mUrl)
{
    clear();
    QString lRest = mUrl.trimmed();
    qsizetype p = lRest.indexOf(QLatin1Char('#'));
    if (p >= 0) {
        FAnchor = lRest.mid(p + 1);
        lRest.truncate(p);
    }
    p = lRest.indexOf(QLatin1Char('?'));
    if (p >= 0) {
        FQuery = lRest.mid(p + 1);
        lRest.truncate(p);
    }
    // Without "://" no host is read: "example.com/x" gives path "example.com/" and document "x".
    p = lRest.indexOf(QStringLiteral("://"));
    if (p >= 0) {
        FProtocol = lRest.left(p);
        lRest = lRest.mid(p + 3);
        qsizetype s = lRest.indexOf(QLatin1Char('/'));
        const QString lAuthority = s < 0 ? lRest : lRest.left(s);
        lRest = s < 0 ? QString() : lRest.mid(s);
        QString lHostPort = lAuthority;
        // The last "@" ends the user information, so an unencoded "@" in a password still leaves
        // the host intact; the first ":" then gives "u" and, decoded, "p@x".
        const qsizetype at = lAuthority.lastIndexOf(QLatin1Char('@'));
        if (at >= 0) {
            const QString lUserInfo = lAuthority.left(at);
            lHostPort = lAuthority.mid(at + 1);
            const qsizetype c = lUserInfo.indexOf(QLatin1Char(':'));
            FUsername = QUrl::fromPercentEncoding((c < 0 ? lUserInfo : lUserInfo.left(c)).toUtf8());
            if (c >= 0)
                FPassword = QUrl::fromPercentEncoding(lUserInfo.mid(c + 1).toUtf8());
        }
        // Host and port through QUrl (IPv6 brackets, case); the raw text when it refuses them.
        const QUrl lUrl(QStringLiteral("x://") + lHostPort, QUrl::StrictMode);
        // QUrl lower-cases the host and strips IPv6 brackets, which are restored below:
        // "Example.com:8080" gives "example.com" and "8080", and "[::1]:5432" gives "[::1]".
        if (lUrl.isValid() && !lUrl.host().isEmpty()) {
            FHost = lUrl.host(QUrl::FullyEncoded);
            if (FHost.contains(QLatin1Char(':')))
                FHost = QLatin1Char('[') + FHost + QLatin1Char(']');
            if (lUrl.port() >= 0)
                FPort = QString::number(lUrl.port());
        } else {
            // The fallback splits at the last ":" and does not check the port; a non-numeric one
            // later reads as 0 through Port().
            const qsizetype c = lHostPort.lastIndexOf(QLatin1Char(':'));
            FHost = c < 0 ? lHostPort : lHostPort.left(c);
            FPort = c < 0 ? QString() : lHostPort.mid(c + 1);
        }
    }
    setPathDocument(lRest);
}

IkzUriPtr TkzUri::OpenInDefaultBrowser(bool)
{
    kz::TkzOpener::OpenWebUrl(FullUrl());
    return self();
}

QString TkzUri::Domain() const
{
    const QStringList l = FHost.split(QLatin1Char('.'));
    return l.size() > 2 ? l.mid(1).join(QLatin1Char('.')) : FHost;
}

QString TkzUri::Server() const
{
    const QStringList l = FHost.split(QLatin1Char('.'));
    return l.size() > 2 ? l.first() : QString();
}

int TkzUri::Port() const
{
    bool ok = false;
    const int v = FPort.toInt(&ok);
    return ok ? v : 0;
}

QString TkzUri::ServerDomainPort() const
{
    return FPort.isEmpty() ? FHost : FHost + QLatin1Char(':') + FPort;
}

QString TkzUri::FullPath() const
{
    QString r = FPath + FDocument;
    if (!FQuery.isEmpty())
        r += QLatin1Char('?') + FQuery;
    return r;
}

QString TkzUri::PathDocumentQueryAnchor() const { return FullPathAnchor(); }

QString TkzUri::FullPathAnchor() const
{
    return FAnchor.isEmpty() ? FullPath() : FullPath() + QLatin1Char('#') + FAnchor;
}

QString TkzUri::assemble(const QString &mPassword) const
{
    // The password goes in as given, already encoded or "***"; a password without a user name
    // still yields ":pw@".
    QString r;
    if (!FProtocol.isEmpty())
        r = FProtocol + QStringLiteral("://");
    if (!FUsername.isEmpty() || !mPassword.isEmpty()) {
        r += encodeUserInfo(FUsername);
        if (!mPassword.isEmpty())
            r += QLatin1Char(':') + mPassword;
        r += QLatin1Char('@');
    }
    r += ServerDomainPort();
    QString lPath = FullPathAnchor();
    // After a host the path must start with "/": host "h" with document "x" gives "h/x", not "hx".
    if (!FHost.isEmpty() && !lPath.isEmpty() && !lPath.startsWith(QLatin1Char('/')))
        lPath.prepend(QLatin1Char('/'));
    return r + lPath;
}

QString TkzUri::FullUrl() const { return assemble(encodeUserInfo(FPassword)); }

QString TkzUri::FullUrlForLog() const
{
    return assemble(FPassword.isEmpty() ? QString() : QStringLiteral("***"));
}

IkzUriPtr TkzUri::BaseUrl(const QString &mUrl)
{
    FBaseUrl = mUrl;
    while (FBaseUrl.endsWith(QLatin1Char('/')))
        FBaseUrl.chop(1);
    Parse(mUrl);
    if (!FResource.isEmpty())
        FPath = ensureTrailingSlash(FPath) + FResource;
    return self();
}

IkzUriPtr TkzUri::Domain(const QString &) { return self(); }
IkzUriPtr TkzUri::Server(const QString &) { return self(); }

IkzUriPtr TkzUri::Port(int mPort)
{
    FPort = QString::number(mPort);
    return self();
}

IkzUriPtr TkzUri::Protocol(const QString &mProtocol)
{
    FProtocol = mProtocol;
    return self();
}

IkzUriPtr TkzUri::Username(const QString &mUsername)
{
    FUsername = mUsername;
    return self();
}

IkzUriPtr TkzUri::Password(const QString &mPassword)
{
    FPassword = mPassword;
    return self();
}

IkzUriPtr TkzUri::Path(const QString &mPath)
{
    FPath = mPath;
    return self();
}

IkzUriPtr TkzUri::Document(const QString &mDocument)
{
    FDocument = mDocument;
    return self();
}

IkzUriPtr TkzUri::Query(const QString &mQuery)
{
    FQuery = mQuery;
    return self();
}

IkzUriPtr TkzUri::Anchor(const QString &mAnchor)
{
    FAnchor = mAnchor;
    return self();
}

IkzUriPtr TkzUri::Resource(const QString &mResource)
{
    FResource = mResource;
    // Each call parses the base again, so an earlier resource is replaced rather than stacked;
    // without a base only FResource is kept for a later BaseUrl.
    if (!FBaseUrl.isEmpty()) {
        parse(FBaseUrl);
        PathDocument(kz::kzStr(PathDocument())->Append(mResource, QStringLiteral("/"))->AsString());
    }
    return self();
}

QString TkzUri::PathDocument() const
{
    return FDocument.isEmpty() ? FPath : ensureTrailingSlash(FPath) + FDocument;
}

IkzUriPtr TkzUri::PathDocument(const QString &mPath)
{
    setPathDocument(mPath);
    return self();
}

void TkzUri::setPathDocument(const QString &mPath)
{
    // "/api/items" gives "/api/" and "items", "/api/" gives an empty document, and "items" gives
    // an empty path.
    const qsizetype p = mPath.lastIndexOf(QLatin1Char('/'));
    if (p < 0) {
        FPath.clear();
        FDocument = mPath;
    } else {
        FPath = mPath.left(p + 1);
        FDocument = mPath.mid(p + 1);
    }
}

} // namespace zentrive
