/*
 * Wraps one libcurl easy handle per object behind IkzHttpClient. Fluent setters collect address,
 * query, headers, credentials and body; Get, Post, Put, Patch and Delete all run send(), which
 * clears the previous answer, builds the headers, sets up the handle and runs the transfer. The
 * onHeader and onBody callbacks fill FResponse and FBytes, stopping at FBodyLimit. libcurl itself
 * follows no redirect: prepareResponse stores a 301/302 target, and only Get loops through
 * followRedirect, which refuses a step from https to another scheme and marks hops that leave the
 * first origin so requestHeaders leaves credentials behind. Failures become German text in FError
 * that is logged and raised, except that Post, Put and Patch catch it; the answer is then read as
 * text, bytes, stream or JSON, or written to a file.
 */
#include "webclients/http/kzhttpclient.h"
#include "webclients/http/kzhttptestseam.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"
#include "Common/encode/kzencode.h"
#include "Common/encode/kztextfile.h"
#include "Common/json/kzjsonnode.h"
#include "Common/kvmap/kzkvmapping.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "framework/uri/kzuri.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUrl>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

namespace kzweb {

namespace {

// Upper bound for connecting; a smaller Timeout() lowers it (see send). Example: Timeout(5000)
// gives 5000 ms for connecting and for the whole transfer, Timeout(0) gives 30000 and 120000.
constexpr long ConnectTimeoutMs = 30000;
constexpr long DefaultTimeoutMs = 120000;

using TkzHeader = QPair<QString, QString>;

// The test seam of kzhttptestseam.h.
std::function<void(qint64)> &reserveHook()
{
    // One hook for every client in the process; prepareBody calls it with the declared length just
    // before reserving.
    static std::function<void(qint64)> lHook;
    return lHook;
}

void initCurlOnce()
{
    // call_once keeps curl_global_init to a single run even when clients are built on several
    // threads at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Request headers that carry credentials: never logged, dropped when a redirect leaves the origin.
bool isCredentialHeader(const QString &mName)
{
    // Case-insensitive; also used by warnPlainCredentials and, through isSecretHeader, by the log
    // masking.
    return mName.compare("Authorization", Qt::CaseInsensitive) == 0 || mName.compare("Cookie", Qt::CaseInsensitive) == 0
           || mName.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0;
}

// Hand-set headers that only describe the request or the answer wanted; every other one may be
// a key of the first origin (X-Api-Key) and stays behind when a redirect leaves it.
bool isDescriptiveHeader(const QString &mName)
{
    // After a cross-origin hop, only FHeaders entries named here are sent again (see
    // requestHeaders).
    for (const char *lName : {"Accept", "Accept-Encoding", "Accept-Language", "Content-Type", "SOAPAction"})
        if (mName.compare(QLatin1String(lName), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isSecretHeader(const QString &mName)
{
    // Set-Cookie is a response header, so it counts as secret for the dumps but is never stripped
    // from requests.
    return isCredentialHeader(mName) || mName.compare("Set-Cookie", Qt::CaseInsensitive) == 0;
}

// Scheme, host, port and path: the query of a redirect target may hold a signature or a code.
QString addressForLog(const QString &mUrl)
{
    return QUrl(mUrl).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString headerLine(const TkzHeader &mHeader)
{
    // Secrets show only their name, Location loses query and user info, every other header is
    // logged verbatim.
    if (isSecretHeader(mHeader.first))
        return QString("%1: ***").arg(mHeader.first);
    if (mHeader.first.compare("Location", Qt::CaseInsensitive) == 0)
        return QString("%1: %2").arg(mHeader.first, addressForLog(mHeader.second));
    return QString("%1: %2").arg(mHeader.first, mHeader.second);
}

bool isLoopbackHost(const QString &mHost)
{
    // Besides the name "localhost", only a literal loopback address counts; a bracketed IPv6 form
    // such as "[::1]" is unwrapped first, and other host names are not looked up.
    if (mHost.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    QString host = mHost;
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// scheme://host:port with the default port filled in, for comparing origins.
QString originOf(const QUrl &mUrl)
{
    const QString scheme = mUrl.scheme().toLower();
    const int port = mUrl.port(scheme == "https" ? 443 : 80);
    return QString("%1://%2:%3").arg(scheme, mUrl.host().toLower()).arg(port);
}

QString textForCharset(const QByteArray &mBytes, const QString &mContentType)
{
    // A substring test on the Content-Type value: only Latin-1 names pick Latin-1, every other
    // charset is read as UTF-8.
    if (mContentType.contains("iso-8859-1", Qt::CaseInsensitive) || mContentType.contains("latin1", Qt::CaseInsensitive))
        return QString::fromLatin1(mBytes);
    return QString::fromUtf8(mBytes);
}

// Large bodies fill fresh memory page by page; huge pages turn tens of thousands of page
// faults into a few dozen (only a hint: nothing changes where the kernel declines).
void preferHugePages(QByteArray &mBuffer)
{
    constexpr quintptr huge = 2 * 1024 * 1024;
    // Buffers below 8 MiB are left alone.
    if (mBuffer.capacity() < qsizetype(4 * huge))
        return;
    const auto begin = reinterpret_cast<quintptr>(mBuffer.data());
    // Rounds the start up and the end down to 2 MiB boundaries so only whole huge pages are
    // advised. Example: data at 0x10000100 with 10 MiB capacity gives 0x10200000 to 0x10A00000,
    // i.e. 8 MiB.
    const quintptr from = (begin + huge - 1) & ~(huge - 1);
    const quintptr to = (begin + quintptr(mBuffer.capacity())) & ~(huge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

// TooLarge: the declared length exceeds the limit before any body byte; TooLong: received bytes
// exceed it; NoMemory: bad_alloc in a callback; Callback: any other exception there.
enum class TkzFailure { None, TooLarge, TooLong, NoMemory, Callback };

struct TkzResponse
{
    // Stays false until a status line has arrived, so ResponseCode gives 0 for a transfer that
    // never got an answer.
    bool Present = false;
    int Status = 0;
    QString Reason;
    QList<TkzHeader> Headers;
    // -1 when Content-Length is missing or not a non-negative number.
    qint64 ContentLength = -1;

    QString Header(const QString &mName) const
    {
        QString value;
        // The last matching header wins when a name repeats; an absent name gives an empty string,
        // which HasHeader tells apart from an empty value.
        for (const TkzHeader &h : Headers)
            if (h.first.compare(mName, Qt::CaseInsensitive) == 0)
                value = h.second;
        return value;
    }
    bool HasHeader(const QString &mName) const
    {
        for (const TkzHeader &h : Headers)
            if (h.first.compare(mName, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// Has to live in a shared_ptr: every setter returns shared_from_this, which throws
// std::bad_weak_ptr on an object owned otherwise; the factories below use make_shared.
class TkzHttpClientSparkle : public IkzHttpClient, public std::enable_shared_from_this<TkzHttpClientSparkle>
{
public:
    TkzHttpClientSparkle() : FUri(zentrive::kzUri()), FParams(kz::kzSList())
    {
        initCurlOnce();
        FClient = curl_easy_init();
        // Raises before FStream is bound, so a failed construction leaves no half-built client.
        if (!FClient)
            kz::kzRaise("Der HTTP-Client kann nicht angelegt werden.");
        FStream.setBuffer(&FBytes);
    }

    explicit TkzHttpClientSparkle(const QString &mUri) : TkzHttpClientSparkle() { FUri->Parse(mUri); }

    ~TkzHttpClientSparkle() override
    {
        if (FStream.isOpen())
            FStream.close();
        curl_easy_cleanup(FClient);
    }

    IkzHttpClientPtr AcceptEncodingGZip() override
    {
        FAcceptEncoding = "gzip";
        return self();
    }
    IkzHttpClientPtr AcceptEncodingGZipDeflate() override
    {
        FAcceptEncoding = "gzip,deflate";
        return self();
    }

    IkzHttpClientPtr AddHeader(const QString &mHeader, const QString &mValue) override
    {
        checkHeaderText(mHeader);
        checkHeaderText(mValue);
        // The name is trimmed and must be non-empty and colon-free; value and name were already
        // checked for line breaks and NUL.
        if (mHeader.trimmed().isEmpty() || mHeader.contains(':'))
            kz::kzRaise(QString("Ungültiger Header-Name: %1").arg(mHeader));
        // A repeated name is appended again; requestHeaders later keeps the last value at the
        // position of the first.
        FHeaders.append({mHeader.trimmed(), mValue});
        return self();
    }
    IkzHttpClientPtr AddOrSetHeader(const QString &mHeaderName, const QString &mHeaderValue) override
    {
        // Replacement happens only in requestHeaders, where a later value for the same name
        // overrides an earlier one.
        return AddHeader(mHeaderName, mHeaderValue);
    }
    // JWT() and BasicAuth() are set after FHeaders in requestHeaders, so each of them overrides
    // this; BasicAuth wins over both.
    IkzHttpClientPtr Authorization(const QString &mToken) override { return AddHeader("Authorization", mToken); }

    IkzHttpClientPtr Uri(const QString &mUri) override
    {
        FUri->Parse(mUri);
        return self();
    }
    IkzHttpClientPtr BaseUrl(const QString &mUrl) override
    {
        FUri->BaseUrl(mUrl);
        return self();
    }
    IkzHttpClientPtr ContentType(const QString &mValue) override
    {
        checkHeaderText(mValue);
        FContentType = mValue;
        return self();
    }
    IkzHttpClientPtr ContentTypeJson() override { return ContentType("application/json"); }
    IkzHttpClientPtr ContentTypeXML() override { return ContentType("text/xml"); }
    IkzHttpClientPtr Debug(bool mActive) override
    {
        FDebug = mActive;
        return self();
    }
    IkzHttpClientPtr Resource(const QString &mResource) override
    {
        FUri->Resource(mResource);
        return self();
    }
    IkzHttpClientPtr Resource(const QString &mResource, const QVariantList &mArgs) override
    {
        return Resource(kz::Format(mResource, mArgs));
    }
    QString FullUrl() const override { return FUri->FullUrl(); }

    IkzHttpClientPtr BasicAuth(const QString &mUsername, const QString &mPassword) override
    {
        FBasicAuth = kz::TkzEncode::StringToBase64Unbroken(mUsername + ":" + mPassword);
        return self();
    }

    IkzHttpClientPtr Param(const QString &mKey, const QString &mValue) override
    {
        // Key and value are percent-encoded and appended; duplicates stay. Example: Param("a b",
        // "x&y") adds "a%20b=x%26y".
        FParams->Add(QString::fromLatin1(QUrl::toPercentEncoding(mKey)) + "="
                     + QString::fromLatin1(QUrl::toPercentEncoding(mValue)));
        return applyQuery();
    }
    IkzHttpClientPtr Param(const QString &mKey, qint64 mValue) override
    {
        kz::TkzLog::Send("mValue.ToString", QString::number(mValue));
        return Param(mKey, QString::number(mValue));
    }
    IkzHttpClientPtr Params(const QString &mKeyValues) override
    {
        QString text = mKeyValues;
        // One leading '?' is dropped; an empty remainder leaves the query untouched.
        if (text.startsWith('?'))
            text.remove(0, 1);
        if (text.isEmpty())
            return self();
        return Params(text, "&");
    }
    IkzHttpClientPtr Params(const QString &mKeyValues, const QString &mDelim) override
    {
        // Pieces are added as given, without encoding; split keeps empty parts, so "a=1&&b=2"
        // comes back unchanged in the query.
        for (const QString &piece : mKeyValues.split(mDelim))
            FParams->Add(piece);
        return applyQuery();
    }
    IkzHttpClientPtr Params(const kz::IkzSListPtr &mList) override
    {
        // A null list adds nothing, but the query is still rebuilt.
        if (mList)
            for (const QString &line : mList->AsArray())
                FParams->Add(line);
        return applyQuery();
    }

    IkzHttpClientPtr Data(const QString &mData) override
    {
        FData = mData;
        return self();
    }
    IkzHttpClientPtr Data(const kz::TkzJsonNodePtr &mData) override
    {
        // A null node clears the body.
        FData = mData ? mData->AsIndentedJson(2, true) : QString();
        return self();
    }
    IkzHttpClientPtr DataJsonParam(const QString &mKey, const QString &mValue) override
    {
        return putJson(mKey, kz::TkzJsonNode::CreateString(mValue));
    }
    IkzHttpClientPtr DataJsonParam(const QString &mKey, qint64 mValue) override
    {
        return putJson(mKey, kz::TkzJsonNode::CreateInt(mValue));
    }
    IkzHttpClientPtr DataJsonParam(const QString &mKey, bool mValue) override
    {
        return putJson(mKey, kz::TkzJsonNode::CreateBoolean(mValue));
    }
    IkzHttpClientPtr DataJsonParam(const QString &mKey, const kz::IkzIListPtr &mList) override
    {
        auto array = kz::TkzJsonNode::CreateArray();
        if (mList)
            mList->ForEach([&](int v) { array->Append(kz::TkzJsonNode::CreateInt(v)); });
        putJson(mKey, array);
        kz::TkzLog::Send("data", FData);
        return self();
    }
    IkzHttpClientPtr JWT(const QString &mJWT) override
    {
        checkHeaderText(mJWT);
        FJWT = mJWT;
        return self();
    }
    // After redirects FUri holds the last target, so this returns the address actually requested
    // last.
    QString FinalUrl() const override { return FullUrl(); }

    IkzHttpClientPtr Get() override
    {
        FCrossOrigin = false;
        FRedirected = false;
        // The first address fixes the origin every later hop of this chain is compared against.
        FChainOrigin = originOf(QUrl(FUri->FullUrl()));
        for (;;) {
            send("GET", false);
            // The loop ends once prepareResponse calls Reset, which it does for every non-redirect
            // answer and when MaxRedirects hops have been taken; followRedirect and send may raise
            // out of it.
            if (FRedirect.isEmpty())
                break;
            followRedirect();
        }
        return self();
    }
    IkzHttpClientPtr Post() override { return sendSwallowing("POST"); }
    IkzHttpClientPtr Put() override
    {
        // Overrides any ContentType() set before, and the value stays for later requests on this
        // client.
        FContentType = "application/json";
        return sendSwallowing("PUT");
    }
    IkzHttpClientPtr Patch() override { return sendSwallowing("PATCH"); }
    IkzHttpClientPtr Delete() override
    {
        // Raises on failure and never follows a redirect: a 301/302 leaves its target in
        // Redirect().
        FCrossOrigin = false;
        FRedirected = false;
        send("DELETE", true);
        return self();
    }

    IkzHttpClientPtr Execute(const QString &mMethod) override
    {
        // Method names are matched case-insensitively; anything else raises.
        const QString m = mMethod.toLower();
        if (m == "get")
            return Get();
        if (m == "post")
            return Post();
        if (m == "put")
            return Put();
        if (m == "patch")
            return Patch();
        if (m == "delete")
            return Delete();
        kz::kzRaise("Ungültiger Methodenaufruf: " + mMethod);
    }
    IkzHttpClientPtr Execute(TkzHttpMethod mMethod) override
    {
        switch (mMethod) {
        case hmGet: return Get();
        case hmPatch: return Patch();
        case hmPost: return Post();
        case hmPut: return Put();
        case hmDelete: return Delete();
        }
        // Reached only for values outside the enum.
        kz::kzRaise(QString("Ungültiger Methodenaufruf: %1").arg(int(mMethod)));
    }

    QString Redirect() const override { return FRedirect; }
    IkzHttpClientPtr Redirect(const QString &mRedirect) override
    {
        FRedirect = mRedirect;
        // Each stored target counts one hop toward MaxRedirects.
        ++FRedirectCount;
        return self();
    }
    IkzHttpClientPtr Reset() override
    {
        FRedirectCount = 0;
        FRedirect.clear();
        return self();
    }

    int ResponseCode() const override { return FResponse.Present ? FResponse.Status : 0; }
    bool ResponseCodeOk() const override
    {
        const int s = ResponseCode();
        // Only 200, 201 and 202 count, and only without a recorded failure; 204, 3xx, 4xx and 5xx
        // give false.
        return FError.isEmpty() && (s == 200 || s == 201 || s == 202);
    }
    QString ResponseType() const override { return FResponse.Header("Content-Type"); }
    qint64 ResponseSize() const override
    {
        // The declared Content-Length is returned even for an encoded body, where it is the
        // compressed size.
        return FResponse.ContentLength < 0 ? UnknownResponseSize : FResponse.ContentLength;
    }
    bool ResponseTypeIsImage() const override { return ResponseType().toLower().startsWith("image"); }
    kz::IkzKVMappingPtr ResponseHeaders() const override
    {
        auto map = kz::kzKVMapping();
        // Every received header, in arrival order, is handed to Add, repeated names included.
        for (const TkzHeader &h : FResponse.Headers)
            map->Add(h.first, h.second);
        return map;
    }

    QString AsString() const override
    {
        // Decision order: no answer gives empty text; an image Content-Type gives Base64; any
        // other Content-Type picks the charset; without one, valid UTF-8 is read as UTF-8 and
        // anything else as CP1252.
        if (!FResponse.Present)
            return QString();
        if (FResponse.HasHeader("Content-Type")) {
            const QString type = FResponse.Header("Content-Type");
            if (type.contains("image", Qt::CaseInsensitive))
                return kz::TkzEncode::BytesToBase64Unbroken(FBytes);
            return textForCharset(FBytes, type);
        }
        if (kz::TkzTextCodec::IsValidUtf8(FBytes))
            return QString::fromUtf8(FBytes);
        return kz::TkzTextCodec::FromCp1252(FBytes);
    }
    QByteArray AsBytes() const override { return FBytes; }
    QIODevice *AsStream() override
    {
        // Null for an empty body; otherwise the same buffer, rewound to the start on every call
        // and owned by the client.
        if (FBytes.isEmpty())
            return nullptr;
        if (!FStream.isOpen())
            FStream.open(QIODevice::ReadOnly);
        FStream.seek(0);
        return &FStream;
    }
    kz::TkzJsonNodePtr AsSO() const override
    {
        // No answer gives an empty object, unparsable text gives null, so callers must check for
        // both.
        if (!FResponse.Present)
            return kz::TkzJsonNode::CreateObject();
        try {
            return kz::TkzJsonNode::Parse(AsString());
        } catch (const kz::EkzException &) {
            return nullptr;
        }
    }

    IkzHttpClientPtr SaveToFile(const QString &mDir, const QString &mFilename) override
    {
        return SaveToFile(QDir(mDir).filePath(mFilename));
    }
    IkzHttpClientPtr SaveToFile(const QString &mFilename) override
    {
        // Refuses after a failed request, including one whose exception Post, Put or Patch caught.
        if (!FError.isEmpty())
            kz::kzRaise(QString("Die Antwort wird nicht in %1 gespeichert: %2").arg(mFilename, FError));
        writeWhole(mFilename, FBytes);
        return self();
    }
    IkzHttpClientPtr SetCookies(const QString &mValue) override
    {
        checkHeaderText(mValue);
        FCookies = mValue;
        return self();
    }
    IkzHttpClientPtr Timeout(int mMSeconds) override
    {
        FTimeoutMs = mMSeconds;
        return self();
    }
    IkzHttpClientPtr CAFile(const QString &mFilename) override
    {
        FCAFile = mFilename;
        return self();
    }
    QString ErrorText() const override { return FError; }
    IkzHttpClientPtr BodyLimit(qint64 mBytes) override
    {
        // Negative values become 0; with 0 only an empty body passes, since any received byte then
        // exceeds the limit.
        FBodyLimit = std::max<qint64>(0, mBytes);
        return self();
    }
    qint64 BodyLimit() const override { return FBodyLimit; }

private:
    IkzHttpClientPtr self() { return shared_from_this(); }

    static void checkHeaderText(const QString &mText)
    {
        // CR, LF or NUL would split or end a header line, so any value containing one is refused.
        if (mText.contains('\r') || mText.contains('\n') || mText.contains(QChar(0)))
            kz::kzRaise("Ungültiger Header-Wert: Zeilenumbrüche sind nicht erlaubt.");
    }

    IkzHttpClientPtr applyQuery()
    {
        // Rebuilds the whole query from all collected pieces in the order they were added.
        FUri->Query(FParams->Join("&"));
        return self();
    }

    IkzHttpClientPtr putJson(const QString &mKey, const kz::TkzJsonNodePtr &mValue)
    {
        // An empty body starts a new object; any other body has to parse to a JSON object or the
        // call raises.
        kz::TkzJsonNodePtr body = FData.trimmed().isEmpty() ? kz::TkzJsonNode::CreateObject() : kz::TkzJsonNode::Parse(FData);
        if (!body || !body->IsType(kz::jtObject))
            kz::kzRaise("Der Anfrage-Inhalt ist kein JSON-Objekt.");
        // A key containing "\." is put at the top level with the backslashes removed, e.g. "a\.b"
        // becomes key "a.b"; any other key goes to PutPath.
        if (mKey.contains("\\."))
            body->Put(QString(mKey).replace("\\.", "."), mValue);
        else
            body->PutPath(mKey, mValue);
        FData = body->AsJson(true);
        return self();
    }

    // The chain has left its first origin: credentials and hand-set headers stay behind from now on.
    void followRedirect()
    {
        const QUrl from(FUri->FullUrl());
        const QUrl to(FRedirect);
        // Leaving https for any other scheme ends the chain: the answer is cleared, the reason
        // logged and raised out of Get.
        if (from.scheme().compare("https", Qt::CaseInsensitive) == 0 && to.scheme().compare("https", Qt::CaseInsensitive) != 0) {
            const QString target = addressForLog(FRedirect);
            clearResponse();
            FError = QString("Weiterleitung von https auf %1 abgelehnt: %2").arg(to.scheme(), target);
            kz::TkzLog::SendWarning(FError);
            kz::kzRaise(FError);
        }
        // Once set, the flag stays for the rest of the chain, even if a later hop returns to the
        // first origin.
        if (originOf(to) != FChainOrigin)
            FCrossOrigin = true;
        FRedirected = true;
        // The redirect target replaces the client's address for all later calls.
        FUri->Parse(FRedirect);
    }

    IkzHttpClientPtr sendSwallowing(const char *mMethod)
    {
        FCrossOrigin = false;
        // Clears the flags a previous Get may have left, so this request carries all headers.
        FRedirected = false;
        try {
            send(mMethod, true);
        } catch (const std::exception &e) {
            kz::TkzLog::SendException("Exception in FResponse", e);
            // A status that arrived stays readable; ErrorText and ResponseCodeOk tell the failure.
            if (FError.isEmpty())
                FError = QString::fromUtf8(e.what());
            FBytes.clear();
        }
        return self();
    }

    void clearResponse()
    {
        // Every per-transfer field goes back to its starting value; called at the start of each
        // send and before a refused redirect raises.
        FResponse = TkzResponse();
        if (FStream.isOpen())
            FStream.close();
        FBytes.clear();
        FRedirect.clear();
        FError.clear();
        FFailure = TkzFailure::None;
        FCallbackError.clear();
        FDeclared = -1;
        FHeadersDone = false;
    }

    QList<TkzHeader> requestHeaders() const
    {
        QList<TkzHeader> headers;
        // Replaces a header of the same name (case-insensitive) in place, so a later setter wins
        // but the order of first appearance stays.
        auto set = [&](const QString &mName, const QString &mValue) {
            for (TkzHeader &h : headers)
                if (h.first.compare(mName, Qt::CaseInsensitive) == 0) {
                    h.second = mValue;
                    return;
                }
            headers.append({mName, mValue});
        };
        for (const TkzHeader &h : FHeaders)
            if (!FCrossOrigin || isDescriptiveHeader(h.first))
                set(h.first, h.second);
        if (!FJWT.isEmpty())
            set("Authorization", "Bearer " + FJWT);
        if (!FContentType.isEmpty())
            set("Content-Type", FContentType);
        if (!FAcceptEncoding.isEmpty())
            set("Accept-Encoding", FAcceptEncoding);
        if (!FCookies.isEmpty())
            set("Cookie", FCookies);
        if (!FBasicAuth.isEmpty())
            set("Authorization", "Basic " + FBasicAuth);
        // Removes credentials added above as well, so JWT, Basic and Cookie are not sent after
        // leaving the origin.
        if (FCrossOrigin) {
            QList<TkzHeader> kept;
            for (const TkzHeader &h : headers)
                if (!isCredentialHeader(h.first))
                    kept.append(h);
            headers = kept;
        }
        return headers;
    }

    // No exception may cross libcurl: a callback records what went wrong and returns 0, which
    // ends the transfer; send() raises afterwards.
    template <class F>
    static size_t guarded(TkzHttpClientSparkle *mSelf, F &&mWork) noexcept
    {
        try {
            // A non-zero result goes back to libcurl unchanged; the 0 below differs from the byte
            // count handed in, which makes libcurl abort the transfer.
            return mWork();
        } catch (const std::bad_alloc &) {
            mSelf->FFailure = TkzFailure::NoMemory;
        } catch (const std::exception &e) {
            mSelf->FFailure = TkzFailure::Callback;
            mSelf->FCallbackError = QString::fromUtf8(e.what());
        } catch (...) {
            mSelf->FFailure = TkzFailure::Callback;
        }
        return 0;
    }

    static size_t onBody(char *mData, size_t mSize, size_t mCount, void *mSelf) noexcept
    {
        auto *self = static_cast<TkzHttpClientSparkle *>(mSelf);
        return guarded(self, [&]() -> size_t {
            const size_t n = mSize * mCount;
            // Checked before appending, in qint64 so the sum cannot wrap. Example: limit 10, 8
            // bytes held, a chunk of 4 gives 12 > 10 and the transfer ends with TooLong. With gzip
            // or deflate these are decoded bytes.
            if (qint64(self->FBytes.size()) + qint64(n) > self->FBodyLimit) {
                self->FFailure = TkzFailure::TooLong;
                return 0;
            }
            self->FBytes.append(mData, qsizetype(n));
            return n;
        });
    }

    static size_t onHeader(char *mData, size_t mSize, size_t mCount, void *mSelf) noexcept
    {
        auto *self = static_cast<TkzHttpClientSparkle *>(mSelf);
        return guarded(self, [&]() -> size_t {
            const size_t n = mSize * mCount;
            // Header bytes are read as Latin-1; trimmed() removes the CRLF and surrounding spaces.
            const QString line = QString::fromLatin1(mData, qsizetype(n)).trimmed();
            if (line.startsWith("HTTP/", Qt::CaseInsensitive)) {
                // A new status line (after 100 Continue, say) starts the header list again.
                self->FResponse = TkzResponse();
                self->FResponse.Present = true;
                self->FHeadersDone = false;
                // Example: "HTTP/1.1 404 Not Found" gives Status 404 and Reason "Not Found";
                // "HTTP/2 200" gives 200 with an empty reason.
                const QStringList parts = line.split(' ');
                self->FResponse.Status = parts.value(1).toInt();
                self->FResponse.Reason = parts.mid(2).join(' ');
            } else if (!line.isEmpty()) {
                const int colon = line.indexOf(':');
                // Lines without a colon, or starting with one, are ignored, and so are trailers
                // after the end of the headers.
                if (colon > 0 && !self->FHeadersDone)
                    self->FResponse.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            } else if (!self->FHeadersDone) {
                // The end of the headers (the blank line after trailers is not).
                self->FHeadersDone = true;
                // Returning 0 stops the transfer before the body is read; FFailure already says
                // why.
                if (!self->prepareBody())
                    return 0;
            }
            return n;
        });
    }

    // Before the first byte of the body: a declared length above the limit is refused; a known
    // length (not compressed) is reserved at once. False ends the transfer.
    bool prepareBody()
    {
        FResponse.ContentLength = -1;
        const QString length = FResponse.Header("Content-Length");
        bool ok = false;
        // A missing or non-numeric value, or a negative one, leaves the length unknown.
        const qint64 declared = length.toLongLong(&ok);
        if (ok && declared >= 0)
            FResponse.ContentLength = declared;
        // An encoded body's declared length is its compressed size, so it is neither reserved nor
        // compared with the limit; onBody still enforces the limit on decoded bytes.
        const bool encoded = FResponse.HasHeader("Content-Encoding")
                             && FResponse.Header("Content-Encoding").compare("identity", Qt::CaseInsensitive) != 0;
        // Drops anything received for an earlier response block of the same transfer.
        FBytes.clear();
        if (FResponse.ContentLength < 0 || encoded)
            return true;
        FDeclared = FResponse.ContentLength;
        // Example: limit 1000 and Content-Length 5000 give TooLarge without reading a body byte.
        if (FDeclared > FBodyLimit) {
            FFailure = TkzFailure::TooLarge;
            return false;
        }
        // An exception from the hook or a bad_alloc from reserve is caught by guarded and ends the
        // transfer.
        if (reserveHook())
            reserveHook()(FDeclared);
        FBytes.reserve(qsizetype(FDeclared));
        preferHugePages(FBytes);
        return true;
    }

    // The German text of a failure that a callback recorded.
    QString failureText(const QString &mUrlForLog) const
    {
        // FDeclared is known only for a reserved body, so the NoMemory text names a length only
        // then; callback messages pass through TkzLog::Mask.
        switch (FFailure) {
        case TkzFailure::TooLarge:
            return QString("Die Antwort von %1 kündigt %2 Bytes an, erlaubt sind höchstens %3 Bytes; sie wurde nicht gelesen.")
                .arg(mUrlForLog)
                .arg(FDeclared)
                .arg(FBodyLimit);
        case TkzFailure::TooLong:
            return QString("Die Antwort von %1 ist größer als %2 Bytes und wurde verworfen.").arg(mUrlForLog).arg(FBodyLimit);
        case TkzFailure::NoMemory:
            return FDeclared >= 0
                       ? QString("Für die Antwort von %1 (%2 Bytes) reicht der Arbeitsspeicher nicht.").arg(mUrlForLog).arg(FDeclared)
                       : QString("Für die Antwort von %1 reicht der Arbeitsspeicher nicht.").arg(mUrlForLog);
        case TkzFailure::Callback:
            return QString("Die Antwort von %1 konnte nicht verarbeitet werden: %2")
                .arg(mUrlForLog, FCallbackError.isEmpty() ? QString("unbekannter Fehler") : kz::TkzLog::Mask(FCallbackError));
        case TkzFailure::None: break;
        }
        return QString();
    }

    void send(const char *mMethod, bool mWithBody)
    {
        clearResponse();
        const QString url = FUri->FullUrl();
        // After a redirect the address is the server's: its query stays out of the log.
        const QString urlForLog = FRedirected ? addressForLog(url) : FUri->FullUrlForLog();
        const QList<TkzHeader> headers = requestHeaders();
        const QByteArray body = FData.toUtf8();
        // DELETE carries a body only when there is one; POST, PUT and PATCH always send theirs,
        // even empty; GET never does.
        const bool sendBody = mWithBody && (qstrcmp(mMethod, "DELETE") != 0 || !body.isEmpty());

        warnPlainCredentials(url, headers);
        if (FDebug)
            dumpRequest(mMethod, urlForLog, headers, sendBody ? body : QByteArray(), sendBody);

        CURL *c = FClient;
        // Clears the options of the previous request so none carry over to this one.
        curl_easy_reset(c);
        const QByteArray urlBytes = url.toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects go through Get's loop, so each hop rebuilds its headers by the origin rules.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for timeouts, which matters when requests run on
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        const QByteArray caFile = QFile::encodeName(FCAFile);
        if (!FCAFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        // The connect timeout never exceeds the total timeout when one is set.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min<long>(ConnectTimeoutMs, FTimeoutMs > 0 ? FTimeoutMs : ConnectTimeoutMs));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(FTimeoutMs > 0 ? FTimeoutMs : DefaultTimeoutMs));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TkzHttpClientSparkle::onBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TkzHttpClientSparkle::onHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
        // libcurl writes the detail of a failure here; it is preferred over the generic text for
        // the error code.
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
        // Fewer, larger reads: a large body arrives in about a tenth of the calls.
        curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);

        struct curl_slist *list = nullptr;
        QByteArray acceptEncoding;
        bool hasContentType = false;
        for (const TkzHeader &h : headers) {
            if (h.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0) {
                // Handed to the engine so that it also decodes what it asked for.
                acceptEncoding = h.second.toLatin1();
                continue;
            }
            if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                hasContentType = true;
            // Headers are copied into the list, so the temporary byte array may go away at once.
            list = curl_slist_append(list, (h.first + ": " + h.second).toUtf8().constData());
        }
        // An empty "Expect:" stops libcurl from waiting for 100 Continue; an empty "Content-Type:"
        // removes the form type it would add to a body when none was set.
        list = curl_slist_append(list, "Expect:");
        if (!hasContentType)
            list = curl_slist_append(list, "Content-Type:");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
        // Handed over as an option so libcurl sends the header and decodes the answer itself.
        if (!acceptEncoding.isEmpty())
            curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, acceptEncoding.constData());

        if (qstrcmp(mMethod, "GET") == 0) {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        } else {
            if (sendBody) {
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
                // The body array lives until curl_easy_perform returns; libcurl reads it there
                // without a copy.
                curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
            }
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, mMethod);
        }

        const CURLcode rc = curl_easy_perform(c);
        curl_slist_free_all(list);
        FStream.setBuffer(&FBytes);

        if (FFailure != TkzFailure::None || rc != CURLE_OK) {
            // A recorded failure wins over libcurl's code, which only reports the aborted write;
            // squeeze also frees a large reservation.
            if (FFailure != TkzFailure::None) {
                FBytes.clear();
                FBytes.squeeze();
                FError = failureText(urlForLog);
            } else {
                const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
                FError = QString("HTTP-Anfrage %1 %2 fehlgeschlagen: %3").arg(mMethod, urlForLog, kz::TkzLog::Mask(detail));
                // A status counts as present only if one had arrived before the failure.
                FResponse.Present = FResponse.Present && FResponse.Status > 0;
                FBytes.clear();
            }
            kz::TkzLog::SendError(FError);
            if (FDebug)
                dumpResponse();
            kz::kzRaise(FError);
        }
        prepareResponse();
        if (FDebug)
            dumpResponse();
    }

    void prepareResponse()
    {
        const int status = FResponse.Status;
        // Only 301 and 302 are taken as redirects; 303, 307 and 308 come back as ordinary answers.
        if (status == 301 || status == 302) {
            const bool hasLocation = !FResponse.Header("location").trimmed().isEmpty();
            if (FRedirectCount < MaxRedirects && hasLocation) {
                char *target = nullptr;
                // libcurl's resolved target is preferred; the raw Location header is used only
                // when it gives none.
                curl_easy_getinfo(FClient, CURLINFO_REDIRECT_URL, &target);
                const QString address = target ? QString::fromUtf8(target) : FResponse.Header("location");
                Redirect(address);
                kz::TkzLog::Send("redirect", addressForLog(address));
            } else {
                QStringList lines;
                for (const TkzHeader &h : FResponse.Headers)
                    lines << headerLine(h);
                kz::TkzLog::Send("redirect reset", lines.join("\r\n"));
                // With the limit reached or no Location, the 30x stays the answer and its headers
                // are logged masked.
                Reset();
            }
        } else {
            Reset();
        }
        // A 204 answer keeps no body.
        if (status == 204)
            FBytes.clear();
    }

    // Every kind of credential (Basic, bearer token, cookie, a header set by hand) alike.
    static void warnPlainCredentials(const QString &mUrl, const QList<TkzHeader> &mHeaders)
    {
        const QUrl url(mUrl);
        // Only plain http to a non-loopback host warns; each credential header name is listed
        // once.
        if (url.scheme().compare("http", Qt::CaseInsensitive) != 0 || isLoopbackHost(url.host()))
            return;
        QStringList kinds;
        for (const TkzHeader &h : mHeaders)
            if (isCredentialHeader(h.first) && !kinds.contains(h.first, Qt::CaseInsensitive))
                kinds << h.first;
        if (!kinds.isEmpty())
            kz::TkzLog::SendWarning(
                QString("Anmeldedaten (%1) über unverschlüsseltes http an %2").arg(kinds.join(", "), url.host()));
    }

    void dumpRequest(const char *mMethod, const QString &mUrl, const QList<TkzHeader> &mHeaders, const QByteArray &mBody,
                     bool mWithBody) const
    {
        const QUrl url(mUrl);
        QStringList lines;
        // The URL here is the log form, and Content-Length reports the body size, 0 when none is
        // sent.
        lines << QString("%1 %2 %3/1.1").arg(QString::fromLatin1(mMethod), mUrl, url.scheme().toUpper());
        lines << QString("Host: %1").arg(url.host());
        lines << QString("Content-Length: %1").arg(mBody.size());
        for (const TkzHeader &h : mHeaders)
            lines << headerLine(h);
        if (mWithBody && qstrcmp(mMethod, "DELETE") != 0) {
            lines << QString() << QString();
            lines << QString::fromUtf8(mBody);
        }
        kz::TkzLog::Send("HttpRequest", lines.join("\r\n"));
    }

    void dumpResponse() const
    {
        if (!FResponse.Present)
            return;
        QStringList lines;
        lines << QString("HTTP/1.1 %1 %2").arg(FResponse.Status).arg(FResponse.Reason);
        for (const TkzHeader &h : FResponse.Headers)
            lines << headerLine(h);
        const QString text = AsString();
        if (!text.isEmpty())
            lines << QString() << text;
        const QString dump = lines.join("\r\n");
        // 4xx answers go out as warnings, 5xx as errors, the rest as plain entries.
        const int cls = FResponse.Status / 100;
        if (cls == 4)
            kz::TkzLog::SendWarning("HttpResponse\r\n" + dump);
        else if (cls == 5)
            kz::TkzLog::SendError("HttpResponse\r\n" + dump);
        else
            kz::TkzLog::Send("HttpResponse", dump);
    }

    // A temporary file beside the target, renamed when complete: a failure leaves no partial file.
    static void writeWhole(const QString &mFilename, const QByteArray &mData)
    {
        const QFileInfo target(mFilename);
        if (!QDir().mkpath(target.absolutePath()))
            kz::kzRaise(QString("Der Ordner %1 kann nicht angelegt werden.").arg(target.absolutePath()));
        // The temporary file sits in the target's folder, so the rename below stays on one
        // filesystem and replaces any existing file at once; the saved file keeps mkstemp's
        // owner-only permissions.
        QByteArray tmpl = QFile::encodeName(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
        const int fd = ::mkstemp(tmpl.data());
        auto fail = [&](const QString &mWhat) {
            // errno is read before close or unlink can change it.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            ::unlink(tmpl.constData());
            kz::kzRaise(QString("Die Datei %1 kann nicht %2 werden: %3").arg(mFilename, mWhat, reason));
        };
        if (fd < 0)
            fail("angelegt");
        qint64 done = 0;
        while (done < mData.size()) {
            const ssize_t w = ::write(fd, mData.constData() + done, size_t(mData.size() - done));
            // A write interrupted by a signal is retried, and short writes loop until all bytes
            // are out.
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                fail("geschrieben");
            done += w;
        }
        // A failure that only shows at close is reported too, and the temporary file removed.
        if (::close(fd) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(tmpl.constData());
            kz::kzRaise(QString("Die Datei %1 kann nicht geschrieben werden: %2").arg(mFilename, reason));
        }
        if (::rename(tmpl.constData(), QFile::encodeName(mFilename).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(tmpl.constData());
            kz::kzRaise(QString("Die Datei %1 kann nicht angelegt werden: %2").arg(mFilename, reason));
        }
    }

    QString FAcceptEncoding;
    // Body of the last answer; FStream reads from it.
    QByteArray FBytes;
    CURL *FClient = nullptr;
    QString FContentType;
    QString FData;
    QString FJWT;
    QString FCookies;
    zentrive::IkzUriPtr FUri;
    kz::IkzSListPtr FParams;
    TkzResponse FResponse;
    QBuffer FStream;
    QList<TkzHeader> FHeaders;
    QString FBasicAuth;
    bool FDebug = false;
    // Non-empty after a followed 301/302, which keeps Get looping.
    QString FRedirect;
    // Hops since the last Reset; compared with MaxRedirects in prepareResponse.
    int FRedirectCount = 0;

    // 0 or negative selects ConnectTimeoutMs and DefaultTimeoutMs.
    int FTimeoutMs = 0;
    QString FCAFile;
    QString FError;
    qint64 FBodyLimit = DefaultBodyLimit;
    // What a callback recorded during the current transfer.
    TkzFailure FFailure = TkzFailure::None;
    QString FCallbackError;
    // Declared length of a reserved body, -1 otherwise.
    qint64 FDeclared = -1;
    // Separates header lines from trailers and keeps prepareBody from running twice for one
    // response block.
    bool FHeadersDone = false;
    bool FCrossOrigin = false;
    // Makes send log the server-given address without its query.
    bool FRedirected = false;
    QString FChainOrigin;
};

} // namespace

IkzHttpClientPtr kzHttpClientSparkle(const QString &mUri)
{
    // An empty address gives a client whose address is set later with Uri() or BaseUrl().
    if (mUri.isEmpty())
        return std::make_shared<TkzHttpClientSparkle>();
    return std::make_shared<TkzHttpClientSparkle>(mUri);
}

IkzHttpClientPtr kzHttpClient(const QString &mUri) { return kzHttpClientSparkle(mUri); }

// An empty function switches the hook off, since prepareBody checks it before calling.
void SetHttpReserveHook(std::function<void(qint64)> mHook) { reserveHook() = std::move(mHook); }

} // namespace kzweb
