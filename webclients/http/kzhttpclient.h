// IkzHttpClient: the fluent HTTP client (libcurl, one connection kept alive per client).
// Usage: `auto c = kzweb::kzHttpClient("https://host/api/items");` (namespace kzweb) (or `Uri`, `BaseUrl` +
// `Resource`), then `Param(k, v)` (percent-encoded) / `Params("a=1&b=2")` (taken raw),
// `AddHeader(name, value)` (last value per name wins), `ContentType(..)`, `SetCookies(..)`,
// `JWT(..)` / `BasicAuth(user, pw)`, `Data(body)`, `CAFile(pem)`, `Timeout(ms)`; send with
// `Get()`, `Post()`, `Put()`, `Patch()`, `Delete()` or `Execute("POST")`; read `ResponseCode()`,
// `ResponseCodeOk()` (200/201/202 and no failure), `ErrorText()`, `ResponseHeaders()`,
// `AsString()`, `AsBytes()`, `AsSO()` (JSON) or `SaveToFile(path)`. GET follows up to three
// 301/302 redirects (relative targets resolved; Authorization, Proxy-Authorization, Cookie and
// the headers set by hand, but for Accept*, Content-Type and SOAPAction, dropped when the origin
// changes; https -> http refused). GET and DELETE raise kz::EkzException on transport failures;
// POST, PUT and PATCH log them and keep the text in ErrorText() with ResponseCode() 0.
// Certificates and host names are always checked. `Debug(true)` dumps requests and responses to
// the log with Authorization, Cookie and Set-Cookie masked. Answers above `BodyLimit()` (100 MB
// unless set) fail. Credentials sent over plain http to a host that is not loopback are
// logged as a warning; redirect targets are logged by scheme, host and path only.
#pragma once

#include "webclients/webclientsexport.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <memory>

class QIODevice;

namespace kz {
class IkzSList;
class IkzIList;
class IkzKVMapping;
class TkzJsonNode;
} // namespace kz

namespace kzweb {

enum TkzHttpMethod { hmGet, hmPatch, hmPost, hmPut, hmDelete };

class IkzHttpClient;
using IkzHttpClientPtr = std::shared_ptr<IkzHttpClient>;

class ZT_WEBCLIENTS_EXPORT IkzHttpClient
{
public:
    // The body limit of a new client (see BodyLimit).
    static constexpr qint64 DefaultBodyLimit = 100000000;
    // ResponseSize when the length is unknown.
    static constexpr qint64 UnknownResponseSize = 100000000;
    static constexpr int MaxRedirects = 3;

    virtual ~IkzHttpClient() = default;

    virtual IkzHttpClientPtr AcceptEncodingGZip() = 0;
    virtual IkzHttpClientPtr AcceptEncodingGZipDeflate() = 0;
    // Header names compare case-insensitively; CR or LF in a name or value raises.
    virtual IkzHttpClientPtr AddHeader(const QString &mHeader, const QString &mValue) = 0;
    virtual IkzHttpClientPtr AddOrSetHeader(const QString &mHeaderName, const QString &mHeaderValue) = 0;
    // The header "Authorization" with mToken as given.
    virtual IkzHttpClientPtr Authorization(const QString &mToken) = 0;
    virtual IkzHttpClientPtr Uri(const QString &mUri) = 0;
    virtual IkzHttpClientPtr BaseUrl(const QString &mUrl) = 0;
    virtual IkzHttpClientPtr ContentType(const QString &mValue) = 0;
    virtual IkzHttpClientPtr ContentTypeJson() = 0;
    virtual IkzHttpClientPtr ContentTypeXML() = 0;
    virtual IkzHttpClientPtr Debug(bool mActive) = 0;
    virtual IkzHttpClientPtr Resource(const QString &mResource) = 0;
    // mResource is a format text ("%s", "%d", ...) filled with mArgs as given.
    virtual IkzHttpClientPtr Resource(const QString &mResource, const QVariantList &mArgs) = 0;
    // With user information: never log it (the dumps use a masked form).
    virtual QString FullUrl() const = 0;
    virtual IkzHttpClientPtr BasicAuth(const QString &mUsername, const QString &mPassword) = 0;
    // Key and value percent-encoded.
    virtual IkzHttpClientPtr Param(const QString &mKey, const QString &mValue) = 0;
    virtual IkzHttpClientPtr Param(const QString &mKey, qint64 mValue) = 0;
    IkzHttpClientPtr Param(const QString &mKey, const char *mValue) { return Param(mKey, QString::fromUtf8(mValue)); }
    IkzHttpClientPtr Param(const QString &mKey, int mValue) { return Param(mKey, qint64(mValue)); }
    // "key=value" pairs taken as given (already encoded); one leading "?" is dropped.
    virtual IkzHttpClientPtr Params(const QString &mKeyValues) = 0;
    virtual IkzHttpClientPtr Params(const QString &mKeyValues, const QString &mDelim) = 0;
    virtual IkzHttpClientPtr Params(const std::shared_ptr<kz::IkzSList> &mList) = 0;
    virtual IkzHttpClientPtr Data(const QString &mData) = 0;
    // Indented JSON, non-ASCII as \u escapes.
    virtual IkzHttpClientPtr Data(const std::shared_ptr<kz::TkzJsonNode> &mData) = 0;
    // Puts a member into the JSON body: "a.b" is a path of nested objects, "a\.b" one member "a.b".
    virtual IkzHttpClientPtr DataJsonParam(const QString &mKey, const QString &mValue) = 0;
    virtual IkzHttpClientPtr DataJsonParam(const QString &mKey, qint64 mValue) = 0;
    virtual IkzHttpClientPtr DataJsonParam(const QString &mKey, bool mValue) = 0;
    virtual IkzHttpClientPtr DataJsonParam(const QString &mKey, const std::shared_ptr<kz::IkzIList> &mList) = 0;
    IkzHttpClientPtr DataJsonParam(const QString &mKey, const char *mValue)
    {
        return DataJsonParam(mKey, QString::fromUtf8(mValue));
    }
    IkzHttpClientPtr DataJsonParam(const QString &mKey, int mValue) { return DataJsonParam(mKey, qint64(mValue)); }
    virtual IkzHttpClientPtr JWT(const QString &mJWT) = 0;
    virtual QString FinalUrl() const = 0;
    virtual IkzHttpClientPtr Get() = 0;
    virtual IkzHttpClientPtr Post() = 0;
    virtual IkzHttpClientPtr Put() = 0;
    virtual IkzHttpClientPtr Patch() = 0;
    virtual IkzHttpClientPtr Delete() = 0;
    // "get", "post", "put", "patch", "delete" in any case; anything else raises
    // "Ungültiger Methodenaufruf: <text>".
    virtual IkzHttpClientPtr Execute(const QString &mMethod) = 0;
    virtual IkzHttpClientPtr Execute(TkzHttpMethod mMethod) = 0;
    virtual QString Redirect() const = 0;
    virtual IkzHttpClientPtr Redirect(const QString &mRedirect) = 0;
    virtual IkzHttpClientPtr Reset() = 0;
    // 0 without a response.
    virtual int ResponseCode() const = 0;
    // 200, 201 or 202, and the answer arrived whole.
    virtual bool ResponseCodeOk() const = 0;
    virtual QString ResponseType() const = 0;
    virtual qint64 ResponseSize() const = 0;
    virtual bool ResponseTypeIsImage() const = 0;
    virtual std::shared_ptr<kz::IkzKVMapping> ResponseHeaders() const = 0;
    virtual QString AsString() const = 0;
    virtual QByteArray AsBytes() const = 0;
    // The body as a stream positioned at its start (shares the body bytes, owned by the client);
    // nullptr when the body is empty.
    virtual QIODevice *AsStream() = 0;
    // "{}" without a response; no node when the text is not JSON.
    virtual std::shared_ptr<kz::TkzJsonNode> AsSO() const = 0;
    // Written through a temporary file (mode 0600) renamed when complete; raises when the
    // file cannot be written or the last answer failed.
    virtual IkzHttpClientPtr SaveToFile(const QString &mDir, const QString &mFilename) = 0;
    virtual IkzHttpClientPtr SaveToFile(const QString &mFilename) = 0;
    virtual IkzHttpClientPtr SetCookies(const QString &mValue) = 0;
    // Total time of one request in milliseconds (default 120000); connecting takes at most 30 s.
    virtual IkzHttpClientPtr Timeout(int mMSeconds) = 0;

    // Largest answer body in bytes, counted after decoding (gzip, deflate); the same for every
    // method and answer. A declared length above it is refused before the body is read, a body
    // that grows beyond it stops the transfer; both fail the request, never cut the body.
    virtual IkzHttpClientPtr BodyLimit(qint64 mBytes) = 0;
    virtual qint64 BodyLimit() const = 0;
    // PEM file of the certificate authorities to trust instead of the system's (tests, private CAs).
    virtual IkzHttpClientPtr CAFile(const QString &mFilename) = 0;
    // Why the last request failed (transport error, refused redirect, oversized answer); empty when it did not.
    virtual QString ErrorText() const = 0;
};

// Without an address when mUri is empty. kzHttpClient is the same factory under a shorter name.
ZT_WEBCLIENTS_EXPORT IkzHttpClientPtr kzHttpClientSparkle(const QString &mUri = QString());
ZT_WEBCLIENTS_EXPORT IkzHttpClientPtr kzHttpClient(const QString &mUri = QString());

} // namespace kzweb
