// The HTTP client against the HTTP stand-in (tests/peers/httpstandin).
#include "webclients/http/kzhttpclient.h"
#include "webclients/http/kzhttptestseam.h"

#include "Common/base/kzexception.h"
#include "Common/encode/kzencode.h"
#include "Common/json/kzjsonnode.h"
#include "Common/kvmap/kzkvmapping.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "tests/support/standintest.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

using namespace kzweb;

namespace {

class HttpTest : public zt::test::THttpStandinTest
{
protected:
    QString base2(const QString &mPath = QString()) const { return FEnv.value("BASE2") + mPath; }
    QString tls(const QString &mPath = QString()) const { return FEnv.value("TLS_BASE") + mPath; }
    QString ca() const { return FEnv.value("CA_FILE"); }

    // The echo of the stand-in: method, path, query, headers, headerlist, body.
    static kz::TkzJsonNodePtr echo(const IkzHttpClientPtr &mClient)
    {
        // A body that does not parse as a JSON object records a non-fatal failure showing the raw
        // body, and an empty object is returned so the caller still has a node to query.
        auto so = mClient->AsSO();
        EXPECT_TRUE(so) << mClient->AsString().toStdString();
        return so ? so : kz::TkzJsonNode::CreateObject();
    }
    static int headerCount(const kz::TkzJsonNodePtr &mEcho, const QString &mName)
    {
        int n = 0;
        // headerlist holds [name, value] pairs in the order received, so a repeated header counts
        // once per occurrence; names are matched without regard to case.
        auto list = mEcho->Get("headerlist");
        for (int i = 0; list && i < list->Count(); ++i)
            if (list->At(i)->At(0)->AsString().compare(mName, Qt::CaseInsensitive) == 0)
                ++n;
        return n;
    }
    static QString header(const kz::TkzJsonNodePtr &mEcho, const QString &mName)
    {
        auto list = mEcho->Get("headerlist");
        // Returns the value of the first matching pair, or an empty string.
        for (int i = 0; list && i < list->Count(); ++i)
            if (list->At(i)->At(0)->AsString().compare(mName, Qt::CaseInsensitive) == 0)
                return list->At(i)->At(1)->AsString();
        return QString();
    }
    static QString closedPortUrl()
    {
        QTcpServer s;
        // Port 0 lets the system choose a free port; once the server is closed nothing is expected
        // to listen there, so a connection to it is refused.
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 port = s.serverPort();
        s.close();
        return QString("http://127.0.0.1:%1/echo").arg(port);
    }
};

TEST(HttpClientOffline, QueryParameters)
{
    auto c = kzHttpClient("http://example.org/api/items");
    // The first parameter is joined with "?" and the next with "&", and the qint64 is written as
    // decimal.
    c->Param("a", "1")->Param("b", qint64(2));
    EXPECT_EQ(c->FullUrl(), "http://example.org/api/items?a=1&b=2");

    auto p = kzHttpClient("http://example.org/x");
    // A leading "?" is dropped; each later Params call appends its pairs after the existing ones.
    p->Params("?x=1&y=2");
    EXPECT_EQ(QUrl(p->FullUrl()).query(), "x=1&y=2");
    // An empty string leaves the query as it was.
    p->Params(QString());
    EXPECT_EQ(QUrl(p->FullUrl()).query(), "x=1&y=2");
    p->Params(kz::kzSListFromStrings({"z=3"}));
    EXPECT_EQ(QUrl(p->FullUrl()).query(), "x=1&y=2&z=3");
    // The second argument is the separator, so "u=1;v=2" is split into two pairs.
    p->Params("u=1;v=2", ";");
    EXPECT_EQ(QUrl(p->FullUrl()).query(), "x=1&y=2&z=3&u=1&v=2");

    // Values are encoded by Param, taken raw by Params.
    auto e = kzHttpClient("http://example.org/s");
    // UTF-8 percent encoding: ü becomes %C3%BC, ß becomes %C3%9F, a space %20, & becomes %26 and =
    // becomes %3D, so neither sign can split the value.
    e->Param("q", "Grüße & mehr=1");
    EXPECT_EQ(e->FullUrl(), "http://example.org/s?q=Gr%C3%BC%C3%9Fe%20%26%20mehr%3D1");
    // Before any request FinalUrl equals FullUrl.
    EXPECT_EQ(e->FinalUrl(), e->FullUrl());
}

TEST(HttpClientOffline, AsSOWithoutResponseIsEmptyObject)
{
    auto c = kzHttpClient("http://example.org/");
    // Without a response AsSO still returns an object, the empty one, and the status and body
    // accessors give 0, empty and null.
    ASSERT_TRUE(c->AsSO());
    EXPECT_EQ(c->AsSO()->AsJson(), "{}");
    EXPECT_EQ(c->ResponseCode(), 0);
    EXPECT_FALSE(c->ResponseCodeOk());
    EXPECT_EQ(c->AsString(), QString());
    EXPECT_EQ(c->AsStream(), nullptr);
}

TEST(HttpClientOffline, UnknownMethodRaises)
{
    auto c = kzHttpClient("http://127.0.0.1:1/");
    try {
        // The exception text names the method exactly as given.
        c->Execute("FOO");
        FAIL() << "no exception";
    } catch (const kz::EkzException &e) {
        EXPECT_EQ(e.message(), "Ungültiger Methodenaufruf: FOO");
    }
}

TEST(HttpClientOffline, HeaderValuesWithLineBreaksAreRefused)
{
    auto c = kzHttpClient("http://example.org/");
    // CR or LF in a value and a colon in a name are refused, which keeps a value from adding
    // header lines of its own.
    EXPECT_THROW(c->AddHeader("X-A", "1\r\nX-Injected: 2"), kz::EkzException);
    EXPECT_THROW(c->SetCookies("a=1\nb"), kz::EkzException);
    EXPECT_THROW(c->AddHeader("Bad:Name", "1"), kz::EkzException);
    // Both the empty and the blank name raise, and the message starts the same way for each.
    for (const char *name : {"", "  "}) {
        try {
            c->AddHeader(name, "1");
            ADD_FAILURE() << "empty header name taken";
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().startsWith("Ungültiger Header-Name")) << e.what();
        }
    }
}

TEST_F(HttpTest, JsonBodyIsSentCompactAndEscaped)
{
    auto c = kzHttpClient(base("/echo"));
    c->DataJsonParam("a.b", 1)->DataJsonParam("a\\.b", 2)->DataJsonParam("flag", true)->DataJsonParam("name", "Müller");
    c->DataJsonParam("ids", kz::IkzIListPtr(std::make_shared<kz::TkzIList>())->Add(3)->Add(1));
    c->Post();
    ASSERT_TRUE(c->ResponseCodeOk()) << c->ErrorText().toStdString();
    EXPECT_EQ(echo(c)->Get("body")->AsString(),
              R"({"a":{"b":1},"a.b":2,"flag":true,"name":"M\u00fcller","ids":[3,1]})");
}

TEST_F(HttpTest, MethodsAndBodies)
{
    struct Case
    {
        const char *method;
        bool hasBody;
    } cases[] = {{"GET", false}, {"post", true}, {"POST", true}, {"Put", true}, {"patch", true}, {"DELETE", true}};
    // Method names are taken in any case; GET sends no body even though Data was set, while DELETE
    // and the other methods send it.
    for (const Case &k : cases) {
        auto c = kzHttpClient(base("/echo"));
        c->Data("Grüße");
        c->Execute(k.method);
        ASSERT_EQ(c->ResponseCode(), 200) << k.method;
        auto e = echo(c);
        EXPECT_EQ(e->Get("method")->AsString(), QString(k.method).toUpper());
        EXPECT_EQ(e->Get("body")->AsString(), k.hasBody ? "Grüße" : "") << k.method;
        // With Data set and no type chosen, a PUT goes out as application/json.
        if (QString(k.method).toUpper() == "PUT") {
            EXPECT_EQ(header(e, "Content-Type"), "application/json");
        }
    }
    auto byEnum = kzHttpClient(base("/echo"));
    // The enum overload sends the same method name as the string form.
    byEnum->Execute(hmPatch);
    EXPECT_EQ(echo(byEnum)->Get("method")->AsString(), "PATCH");
}

TEST_F(HttpTest, HeadersLastValueWinsAndBasicBeatsBearer)
{
    auto c = kzHttpClient(base("/echo"));
    // Names that differ only in case count as one header, so only one X-Test is sent and the last
    // value, "2", wins.
    c->AddHeader("X-Test", "1")->AddHeader("x-test", "2")->AddOrSetHeader("SOAPAction", "\"urn:do\"");
    // BasicAuth set after JWT replaces it, so exactly one Authorization header carries Basic.
    c->ContentTypeXML()->SetCookies("sid=abc")->JWT("jwt-token-value")->BasicAuth("user", "päss");
    c->Get();
    ASSERT_TRUE(c->ResponseCodeOk());
    auto e = echo(c);
    EXPECT_EQ(headerCount(e, "X-Test"), 1);
    EXPECT_EQ(header(e, "X-Test"), "2");
    EXPECT_EQ(header(e, "SOAPAction"), "\"urn:do\"");
    EXPECT_EQ(header(e, "Content-Type"), "text/xml");
    EXPECT_EQ(header(e, "Cookie"), "sid=abc");
    EXPECT_EQ(headerCount(e, "Authorization"), 1);
    EXPECT_EQ(header(e, "Authorization"), "Basic " + kz::TkzEncode::StringToBase64Unbroken("user:päss"));

    auto j = kzHttpClient(base("/echo"));
    j->JWT("jwt-token-value")->Get();
    EXPECT_EQ(header(echo(j), "Authorization"), "Bearer jwt-token-value");
    auto a = kzHttpClient(base("/echo"));
    // Authorization sends its argument unchanged as the header value.
    a->Authorization("Token xyz")->Get();
    EXPECT_EQ(header(echo(a), "Authorization"), "Token xyz");
}

TEST_F(HttpTest, RedirectTable)
{
    struct Case
    {
        QString url;
        int status;
        QString body;
        QString finalPathEnd;
    } cases[] = {
        {base("/chain/1"), 200, "end of chain", "/chain/0"},
        {base("/chain/2"), 200, "end of chain", "/chain/0"},  // "location" in lower case
        {base("/chain/3"), 200, "end of chain", "/chain/0"},
        {base("/chain/4"), 302, "chain 1", "/chain/1"},        // the 4th redirect is kept
        {base("/redirect?to=echo%3Fr%3D1"), 200, "", "/echo?r=1"}, // relative target
        {base("/redirect?to=/echo&code=301&header=location"), 200, "", "/echo"},
        {base("/redirect?to=") + QUrl::toPercentEncoding(base2("/echo")), 200, "", "/echo"},
    };
    // /chain/n answers with n redirects. Up to three are followed, so /chain/4 goes to 3, 2 and 1,
    // and the fourth redirect, from /chain/1, is kept as the 302 answer with body "chain 1".
    for (const Case &k : cases) {
        auto c = kzHttpClient(k.url);
        c->Get();
        EXPECT_EQ(c->ResponseCode(), k.status) << k.url.toStdString();
        if (!k.body.isEmpty()) {
            EXPECT_EQ(c->AsString(), k.body) << k.url.toStdString();
        }
        // After a followed chain, FullUrl names the address that gave the final answer.
        EXPECT_TRUE(c->FullUrl().endsWith(k.finalPathEnd)) << c->FullUrl().toStdString();
        // Redirect() is empty in every case, including the one whose chain stopped at a 302.
        EXPECT_EQ(c->Redirect(), QString());
    }
}

TEST_F(HttpTest, CrossOriginRedirectDropsCredentials)
{
    // The redirect target is BASE2, a different origin from BASE, so the credentials and the
    // hand-set headers must not follow it.
    auto c = kzHttpClient(base("/redirect?to=") + QUrl::toPercentEncoding(base2("/echo")));
    c->BasicAuth("u", "p")->SetCookies("sid=1")->AddHeader("X-Api-Key", "key-of-the-first-origin");
    c->AddHeader("X-Other", "yes")->AddHeader("Accept", "application/json")->AddHeader("Accept-Language", "de");
    c->Get();
    ASSERT_EQ(c->ResponseCode(), 200);
    auto e = echo(c);
    // Authorization and Cookie are dropped; Accept and Accept-Language survive because they only
    // describe the request.
    EXPECT_EQ(headerCount(e, "Authorization"), 0);
    EXPECT_EQ(headerCount(e, "Cookie"), 0);
    // Headers set by hand stay behind too, but for those that only describe the request.
    EXPECT_EQ(headerCount(e, "X-Api-Key"), 0);
    EXPECT_EQ(headerCount(e, "X-Other"), 0);
    EXPECT_EQ(header(e, "Accept"), "application/json");
    EXPECT_EQ(header(e, "Accept-Language"), "de");
    EXPECT_TRUE(c->FullUrl().startsWith(base2()));
    // The same client's next request starts a new chain with them again.
    c->Uri(base2("/echo"))->Get();
    EXPECT_EQ(header(echo(c), "X-Api-Key"), "key-of-the-first-origin");

    auto bearer = kzHttpClient(base("/redirect?to=") + QUrl::toPercentEncoding(base2("/echo")));
    // Bearer tokens, a hand-set Authorization and Proxy-Authorization are all dropped on a
    // cross-origin hop.
    bearer->JWT("abcdefgh")->Authorization("Token x")->AddHeader("Proxy-Authorization", "Basic cHJveHk6cA==")->Get();
    EXPECT_EQ(headerCount(echo(bearer), "Authorization"), 0);
    EXPECT_EQ(headerCount(echo(bearer), "Proxy-Authorization"), 0);

    // The same origin keeps them; a later request starts a new chain with them again.
    auto same = kzHttpClient(base("/redirect?to=/echo"));
    same->BasicAuth("u", "p")->SetCookies("sid=1")->AddHeader("Proxy-Authorization", "Basic cHJveHk6cA==");
    same->AddHeader("X-Api-Key", "key-of-the-first-origin")->Get();
    EXPECT_EQ(header(echo(same), "X-Api-Key"), "key-of-the-first-origin");
    EXPECT_EQ(headerCount(echo(same), "Authorization"), 1);
    EXPECT_EQ(header(echo(same), "Cookie"), "sid=1");
    EXPECT_EQ(header(echo(same), "Proxy-Authorization"), "Basic cHJveHk6cA==");
}

TEST_F(HttpTest, HttpsToHttpRedirectIsRefused)
{
    if (tls().isEmpty())
        GTEST_SKIP() << "no TLS listener";
    auto c = kzHttpClient(tls("/redirect?to=") + QUrl::toPercentEncoding(base("/echo")));
    c->CAFile(ca())->BasicAuth("u", "p");
    kz::TkzLogCapture log;
    // A redirect from https to plain http raises an exception whose message contains "abgelehnt"
    // and leaves the client not OK with an error text.
    try {
        c->Get();
        FAIL() << "redirect to http followed";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().contains("abgelehnt")) << e.what();
    }
    EXPECT_FALSE(c->ResponseCodeOk());
    EXPECT_FALSE(c->ErrorText().isEmpty());

    // https -> https of the same origin is followed.
    auto ok = kzHttpClient(tls("/redirect?to=/json"));
    ok->CAFile(ca())->Get();
    EXPECT_EQ(ok->ResponseCode(), 200);
}

TEST_F(HttpTest, CertificatesAreChecked)
{
    if (tls().isEmpty())
        GTEST_SKIP() << "no TLS listener";
    auto untrusted = kzHttpClient(tls("/json"));
    EXPECT_THROW(untrusted->Get(), kz::EkzException);
    auto trusted = kzHttpClient(tls("/json"));
    trusted->CAFile(ca())->Get();
    EXPECT_TRUE(trusted->ResponseCodeOk());
    EXPECT_EQ(trusted->AsSO()->Get("name")->AsString(), "Zentrive");
    // Host name check: the certificate names 127.0.0.1 only, not localhost.
    auto other = kzHttpClient(QString("https://localhost:%1/json").arg(FEnv.value("TLS_PORT")));
    other->CAFile(ca());
    EXPECT_THROW(other->Get(), kz::EkzException);
    EXPECT_TRUE(other->ErrorText().contains("localhost")) << other->ErrorText().toStdString();
}

TEST_F(HttpTest, NoContentIsNotOk)
{
    auto c = kzHttpClient(base("/status/204"));
    c->Get();
    EXPECT_EQ(c->ResponseCode(), 204);
    EXPECT_FALSE(c->ResponseCodeOk());
    EXPECT_EQ(c->AsString(), QString());
    EXPECT_TRUE(c->AsBytes().isEmpty());
    // Only 200, 201 and 202 count as OK; 204, 203, redirects and error codes do not.
    for (int code : {200, 201, 202})
        EXPECT_TRUE(kzHttpClient(base(QString("/status/%1").arg(code)))->Get()->ResponseCodeOk()) << code;
    for (int code : {203, 301, 404, 500})
        EXPECT_FALSE(kzHttpClient(base(QString("/status/%1").arg(code)))->Get()->ResponseCodeOk()) << code;
}

TEST_F(HttpTest, BodiesByEncoding)
{
    auto chunked = kzHttpClient(base("/chunked"));
    chunked->Get();
    EXPECT_EQ(chunked->AsString(), "first,second,third");
    // A chunked answer declares no length, so ResponseSize reports UnknownResponseSize while the
    // body is still read in full.
    EXPECT_EQ(chunked->ResponseSize(), IkzHttpClient::UnknownResponseSize);

    // The gzip answers must decode to this text whether gzip is requested by the helper, by the
    // gzip and deflate helper, or by a header set by hand.
    const QString expected = QString("gepackter Text äöü ").repeated(2000);
    auto gz = kzHttpClient(base("/gzip"));
    gz->AcceptEncodingGZip()->Get();
    EXPECT_EQ(gz->AsString(), expected);
    auto gzd = kzHttpClient(base("/gzip"));
    gzd->AcceptEncodingGZipDeflate()->Get();
    EXPECT_EQ(gzd->AsString(), expected);
    auto gzh = kzHttpClient(base("/gzip"));
    gzh->AddHeader("Accept-Encoding", "gzip")->Get();
    EXPECT_EQ(gzh->AsString(), expected);
    // 300000 bytes arrive compressed and chunked; AsBytes holds the decoded bytes.
    auto gzc = kzHttpClient(base("/gzipchunked?size=300000"));
    gzc->AcceptEncodingGZip()->Get();
    EXPECT_EQ(gzc->AsBytes(), QByteArray(300000, 'z'));

    // The charset name is matched without regard to case, and the Latin-1 body is converted to
    // text.
    for (const char *charset : {"ISO-8859-1", "iso-8859-1", "Iso-8859-1"}) {
        auto l = kzHttpClient(base("/latin1?charset=") + charset);
        l->Get();
        EXPECT_EQ(l->AsString(), "Grüße aus Köln") << charset;
    }
    auto utf = kzHttpClient(base("/json"));
    utf->Get();
    EXPECT_EQ(utf->AsSO()->Get("count")->AsInteger(), 3);

    auto png = kzHttpClient(base("/png"));
    png->Get();
    EXPECT_TRUE(png->ResponseTypeIsImage());
    EXPECT_TRUE(png->AsBytes().startsWith("\x89PNG"));
    // For an image, AsString gives the body as unbroken base64 and ResponseSize equals the body
    // length.
    EXPECT_EQ(png->AsString(), kz::TkzEncode::BytesToBase64Unbroken(png->AsBytes()));
    EXPECT_EQ(png->ResponseSize(), png->AsBytes().size());
    ASSERT_NE(png->AsStream(), nullptr);
    EXPECT_EQ(png->AsStream()->readAll(), png->AsBytes());
    // The second AsStream call, made after readAll, reports position 0, so each call hands out a
    // stream at its start.
    EXPECT_EQ(png->AsStream()->pos(), 0);
}

TEST_F(HttpTest, OneBodyLimitForEveryAnswer)
{
    // A new client starts with DefaultBodyLimit.
    EXPECT_EQ(kzHttpClient()->BodyLimit(), IkzHttpClient::DefaultBodyLimit);
    constexpr qint64 limit = 1000000;
    struct Case
    {
        QString path;
        bool gzip;
        bool ok;
        QString errorPart;  // what the error text names
    } cases[] = {
        {"/text?size=1000000", false, true, ""},         // exactly the limit, declared
        {"/chunked?size=1000000", false, true, ""},      // exactly the limit, unknown length
        {"/text?size=1000001", false, false, "kündigt 1000001 Bytes an"},
        {"/chunked?size=1000001", false, false, "größer als 1000000 Bytes"},
        {"/endless", false, false, "größer als 1000000 Bytes"},
        // Compressed answers count decoded bytes, with and without a declared length.
        {"/gzip?size=1000000", true, true, ""},
        {"/gzip?size=1000001", true, false, "größer als 1000000 Bytes"},
        {"/gzipchunked?size=1000001", true, false, "größer als 1000000 Bytes"},
        {"/endless?gzip=1", true, false, "größer als 1000000 Bytes"},
    };
    // Each case sets the limit to 1000000 bytes. A declared length above it is refused with
    // "kündigt 1000001 Bytes an", while bodies of unknown length, and compressed bodies counted
    // after decoding, fail once they pass it, with "größer als 1000000 Bytes".
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        // A fresh folder per case, so the check that no file was written sees only this case.
        QTemporaryDir dir;
        kz::TkzLogCapture log;
        auto c = kzHttpClient(base(k.path));
        c->BodyLimit(limit);
        if (k.gzip)
            c->AcceptEncodingGZip();
        if (k.ok) {
            c->Get();
            EXPECT_TRUE(c->ResponseCodeOk()) << c->ErrorText().toStdString();
            EXPECT_EQ(c->AsBytes().size(), limit);
            continue;
        }
        EXPECT_THROW(c->Get(), kz::EkzException);
        // The status line was already read, so the code stays 200 while the answer is not OK and
        // its body is discarded.
        EXPECT_EQ(c->ResponseCode(), 200);
        EXPECT_FALSE(c->ResponseCodeOk());
        EXPECT_TRUE(c->ErrorText().contains(k.errorPart)) << c->ErrorText().toStdString();
        EXPECT_TRUE(c->AsBytes().isEmpty());
        EXPECT_TRUE(log.Contains(k.errorPart));
        // SaveToFile on a failed answer raises and leaves no partial file behind.
        EXPECT_THROW(c->SaveToFile(dir.filePath("cut.bin")), kz::EkzException);
        EXPECT_FALSE(QFile::exists(dir.filePath("cut.bin")));
        // The same limit for POST, which reports instead of raising; the client goes on.
        c->Uri(base(k.path));
        EXPECT_NO_THROW(c->Post());
        EXPECT_FALSE(c->ResponseCodeOk());
        EXPECT_TRUE(c->ErrorText().contains(k.errorPart)) << c->ErrorText().toStdString();
        c->Uri(base("/json"))->Get();
        EXPECT_TRUE(c->ResponseCodeOk());
    }
}

TEST_F(HttpTest, DeclaredLengthAboveTheLimitIsRefusedBeforeReading)
{
    // The stand-in sends the headers, then waits 20 s before the body: only a refusal that
    // comes before reading ends the request with this error instead of a time-out.
    QList<qint64> reserved;
    // The hook receives each length the client reserves before reading a body; here it only
    // records them.
    SetHttpReserveHook([&](qint64 mSize) { reserved << mSize; });
    // Both declared sizes lie above the default limit, the second being 2^40.
    for (qint64 declared : {qint64(100000001), qint64(1) << 40}) {
        auto c = kzHttpClient(base(QString("/declare?size=%1").arg(declared)));
        c->Timeout(60000);
        try {
            c->Get();
            ADD_FAILURE() << "declared " << declared << " accepted";
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().contains(QString("kündigt %1 Bytes an").arg(declared))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::number(IkzHttpClient::DefaultBodyLimit))) << e.what();
        }
        // ResponseSize still reports the declared length of the refused answer.
        EXPECT_EQ(c->ResponseSize(), declared);
        EXPECT_TRUE(c->AsBytes().isEmpty());
    }
    // Below the limit the declared length is reserved once.
    kzHttpClient(base("/text?size=5000"))->Get();
    SetHttpReserveHook({});
    // Only the 5000-byte answer reserved anything, so the refused declarations were never
    // allocated.
    EXPECT_EQ(reserved, QList<qint64>{5000});
}

TEST_F(HttpTest, FailedReservationIsAnErrorNotAnExceptionThroughTheEngine)
{
    // The seam stands for the allocation of the declared length failing inside the engine's
    // header callback; any other exception there is caught the same way.
    struct Case
    {
        std::function<void(qint64)> hook;
        QString errorPart;
    } cases[] = {
        {[](qint64) { throw std::bad_alloc(); }, "Für die Antwort von %1 (5000 Bytes) reicht der Arbeitsspeicher nicht."},
        {[](qint64) { throw std::runtime_error("kaputt"); }, "Die Antwort von %1 konnte nicht verarbeitet werden: kaputt"},
    };
    // Each hook throws inside the reservation: bad_alloc yields the memory message with the size,
    // and any other exception yields its what() text; %1 in each message is replaced by the
    // request URL.
    for (const Case &k : cases) {
        const QString url = base("/text?size=5000");
        SetHttpReserveHook(k.hook);
        auto c = kzHttpClient(url);
        try {
            c->Get();
            ADD_FAILURE() << "no error";
        } catch (const kz::EkzException &e) {
            EXPECT_EQ(e.message(), k.errorPart.arg(url));
        }
        EXPECT_FALSE(c->ResponseCodeOk());
        EXPECT_TRUE(c->AsBytes().isEmpty());
        // POST meets the same failing hook and stores the same text as its error instead of
        // raising.
        EXPECT_NO_THROW(c->Post());
        EXPECT_EQ(c->ErrorText(), k.errorPart.arg(url));
        // With the hook cleared, the same client reads the 5000-byte answer normally.
        SetHttpReserveHook({});
        c->Get();
        EXPECT_TRUE(c->ResponseCodeOk());
        EXPECT_EQ(c->AsBytes().size(), 5000);
    }
}

TEST_F(HttpTest, DumpsMaskCredentials)
{
    kz::TkzLogCapture log;
    // Not the echo: its answer would repeat what was sent.
    auto c = kzHttpClient(base("/json"));
    // Debug(true) writes the request and response dumps to the log; each credential set here must
    // be masked in them, while the ordinary header value "shown" stays visible.
    c->Debug(true)->SetCookies("sid=cookie-secret-1")->JWT("jwt-secret-2")->AddHeader("X-Visible", "shown");
    c->Data(R"({"user":"anna","password":"pw-secret-3"})")->Post();
    ASSERT_TRUE(c->ResponseCodeOk());
    auto s = kzHttpClient(base("/setcookie"));
    s->Debug(true)->BasicAuth("anna", "pw-secret-4")->Get();
    // The redirect names its target in a header other than Location, so it cannot be followed, and
    // the client logs "redirect reset" with the answer's headers.
    auto r = kzHttpClient(base("/redirect?to=/setcookie&header=X-No-Location"));
    r->Get(); // "redirect reset" lists the response headers

    const QString all = log.Lines().join("\n");
    EXPECT_TRUE(all.contains("HttpRequest"));
    EXPECT_TRUE(all.contains("HttpResponse"));
    EXPECT_TRUE(all.contains("redirect reset"));
    EXPECT_TRUE(all.contains("shown"));
    // Every listed value, and the Basic pair as base64, must be absent from all captured lines.
    for (const QString &secret : {QString("cookie-secret-1"), QString("jwt-secret-2"), QString("pw-secret-3"),
                                  QString("s3cr3t-cookie"), kz::TkzEncode::StringToBase64Unbroken("anna:pw-secret-4")})
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString() << "\n" << all.toStdString();
}

TEST_F(HttpTest, CredentialsOverPlainHttpWarnOutsideLoopback)
{
    struct Case
    {
        const char *kind;
        std::function<void(const IkzHttpClientPtr &)> set;
        const char *header;
    } cases[] = {
        {"basic", [](const IkzHttpClientPtr &c) { c->BasicAuth("u", "p"); }, "Authorization"},
        {"bearer", [](const IkzHttpClientPtr &c) { c->JWT("jwt-value"); }, "Authorization"},
        {"cookie", [](const IkzHttpClientPtr &c) { c->SetCookies("sid=1"); }, "Cookie"},
        {"by hand", [](const IkzHttpClientPtr &c) { c->Authorization("Token t"); }, "Authorization"},
        {"header", [](const IkzHttpClientPtr &c) { c->AddHeader("cookie", "a=1"); }, "cookie"},
        {"proxy", [](const IkzHttpClientPtr &c) { c->AddHeader("Proxy-Authorization", "Basic eDp5"); }, "Proxy-Authorization"},
    };
    // For each kind of credential, loopback over plain http gives no warning, while a non-loopback
    // host gives a warning that names the header as it was set, for example lowercase "cookie",
    // but never its value.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        {
            kz::TkzLogCapture log;
            auto c = kzHttpClient(base("/echo"));
            k.set(c);
            c->Get();
            EXPECT_FALSE(log.Contains("unverschlüsseltes"));
        }
        kz::TkzLogCapture log;
        auto c = kzHttpClient("http://192.0.2.1:9/echo"); // documentation network: never answers
        k.set(c);
        // The 300 ms time-out makes the request to the address that never answers fail quickly.
        c->Timeout(300);
        EXPECT_THROW(c->Get(), kz::EkzException);
        EXPECT_TRUE(log.Contains(QString("Anmeldedaten (%1) über unverschlüsseltes http an 192.0.2.1").arg(k.header)))
            << log.Lines().join('\n').toStdString();
        // The warning must not carry any of the credential values.
        EXPECT_FALSE(log.Contains("jwt-value") || log.Contains("sid=1") || log.Contains("Token t") || log.Contains("eDp5"));
    }
    // Without credentials no warning.
    kz::TkzLogCapture log;
    auto plain = kzHttpClient("http://192.0.2.1:9/echo");
    EXPECT_THROW(plain->Timeout(300)->Get(), kz::EkzException);
    EXPECT_FALSE(log.Contains("unverschlüsseltes"));
}

TEST_F(HttpTest, RedirectTargetsAreLoggedWithoutTheirQuery)
{
    const QStringList secrets = {"f00dfeed", "c0ffee", "plain-query-text"};
    auto none = [&](const kz::TkzLogCapture &mLog) {
        const QString all = mLog.Lines().join('\n');
        for (const QString &secret : secrets)
            EXPECT_FALSE(all.contains(secret)) << secret.toStdString() << "\n" << all.toStdString();
    };
    {
        kz::TkzLogCapture log;
        // /signed redirects to /json with secrets in the query; the chain is followed with its
        // whole query, but the log names only the target without it.
        auto c = kzHttpClient(base("/signed"));
        c->Get();
        EXPECT_EQ(c->AsSO()->Get("name")->AsString(), "Zentrive");
        EXPECT_TRUE(c->FullUrl().contains("state=plain-query-text")); // followed whole
        EXPECT_TRUE(log.Contains(base("/json"))) << log.Lines().join('\n').toStdString();
        none(log);
    }
    {
        // With the dumps on: the Location header, the redirect entry and the next request.
        kz::TkzLogCapture log;
        auto c = kzHttpClient(base("/signed"));
        c->Debug(true)->Get();
        EXPECT_TRUE(c->ResponseCodeOk());
        EXPECT_TRUE(log.Contains("HttpRequest"));
        // In the dumps CR and LF appear as \r\n escapes, and the Location value carries no query.
        EXPECT_TRUE(log.Contains("Location: /json\\r\\n")) << log.Lines().join(QChar(10)).toStdString();
        none(log);
    }
    {
        // A chain that ends at its fourth redirect lists the headers of the last answer.
        kz::TkzLogCapture log;
        auto c = kzHttpClient(base("/chain/4"));
        c->Get();
        EXPECT_TRUE(log.Contains("redirect reset"));
    }
    if (tls().isEmpty())
        return;
    // A refused redirect names its target without the query, in the error and in the log.
    kz::TkzLogCapture log;
    // The http target carries a query with secret values; the error and the log must name it
    // without that query.
    auto refused = kzHttpClient(tls("/redirect?to=") + QUrl::toPercentEncoding(base("/echo?sig=c0ffee&state=plain-query-text")));
    refused->CAFile(ca());
    try {
        refused->Get();
        FAIL() << "redirect to http followed";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().contains(base("/echo"))) << e.what();
        EXPECT_FALSE(e.message().contains("plain-query-text")) << e.what();
    }
    EXPECT_TRUE(log.Contains("abgelehnt"));
    for (const QString &line : log.Lines())
        if (line.contains("abgelehnt")) {
            EXPECT_FALSE(line.contains("plain-query-text")) << line.toStdString();
        }
}

TEST_F(HttpTest, TransportErrors)
{
    // GET and DELETE raise on a refused connection, while POST, PUT and PATCH only record the
    // error, log "Exception in FResponse" and leave the code at 0.
    const QString closed = closedPortUrl();
    EXPECT_THROW(kzHttpClient(closed)->Get(), kz::EkzException);
    EXPECT_THROW(kzHttpClient(closed)->Delete(), kz::EkzException);
    for (const char *method : {"POST", "PUT", "PATCH"}) {
        kz::TkzLogCapture log;
        auto c = kzHttpClient(closed);
        c->Data("x");
        EXPECT_NO_THROW(c->Execute(method)) << method;
        EXPECT_EQ(c->ResponseCode(), 0);
        EXPECT_FALSE(c->ResponseCodeOk());
        EXPECT_EQ(c->AsString(), QString());
        EXPECT_FALSE(c->ErrorText().isEmpty());
        EXPECT_TRUE(log.Contains("Exception in FResponse")) << method;
    }
    // An answer that fails after its status line: no exception, but not OK either.
    auto big = kzHttpClient(base("/chunked?size=10001"));
    // The body passes its 10000-byte limit after the status line, so POST keeps code 200 with an
    // error text and an empty body.
    EXPECT_NO_THROW(big->BodyLimit(10000)->Post());
    EXPECT_EQ(big->ResponseCode(), 200);
    EXPECT_FALSE(big->ResponseCodeOk());
    EXPECT_FALSE(big->ErrorText().isEmpty());
    EXPECT_TRUE(big->AsBytes().isEmpty());

    auto slow = kzHttpClient(base("/slow?ms=2000"));
    // An answer delayed by 2000 ms against a 300 ms time-out raises.
    slow->Timeout(300);
    EXPECT_THROW(slow->Get(), kz::EkzException);
}

TEST_F(HttpTest, SaveToFileAndReuse)
{
    QTemporaryDir dir;
    auto c = kzHttpClient(base("/text?size=5000"));
    // SaveToFile with a folder and a name creates the missing folder "sub" and writes the body
    // there.
    c->Get()->SaveToFile(dir.filePath("sub"), "body.txt");
    EXPECT_EQ(QFileInfo(dir.filePath("sub/body.txt")).size(), 5000);
    // The saved file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(dir.filePath("sub/body.txt")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // A folder that cannot be created makes SaveToFile raise.
    EXPECT_THROW(c->SaveToFile("/proc/none/x.txt"), kz::EkzException);

    auto headers = c->ResponseHeaders();
    QString type;
    // KeyExists fills the value of the header it finds.
    EXPECT_TRUE(headers->KeyExists("Content-Type", type));
    EXPECT_EQ(type, "text/plain; charset=utf-8");

    // The same client sends again: the response starts cleared, the connection is reused.
    c->Uri(base("/status/204"))->Get();
    // A 204 after a 5000-byte answer leaves no old body behind.
    EXPECT_TRUE(c->AsBytes().isEmpty());
    c->Uri(base("/json"))->Get();
    EXPECT_EQ(c->AsSO()->Get("name")->AsString(), "Zentrive");
}

TEST_F(HttpTest, BaseUrlResourceAndFormat)
{
    auto c = kzHttpClient();
    c->BaseUrl(FEnv.value("POSTAL_ROOT") + "/");
    // Resource joins its path to BaseUrl and replaces %s with the list value, giving
    // "Localities?postalCode=80331&page=1&pageSize=10".
    c->Resource("Localities?postalCode=%s&page=1&pageSize=10", {QString("80331")})->Get();
    ASSERT_TRUE(c->ResponseCodeOk()) << c->FullUrl().toStdString();
    auto so = c->AsSO();
    ASSERT_TRUE(so);
    // GetPath follows the dotted path through the nested objects of the first element.
    EXPECT_EQ(so->At(0)->GetPath("municipality.name")->AsString(), "München");
}

} // namespace
