// The HTTP transport of the proxies on libcurl: one easy handle per proxy, so that the
// connection is kept alive; peer and host verification always on; never verbose (the
// request carries the password and the cookie).
#include "webclients/soap/pq7transport.h"

#include "Common/base/kzexception.h"

#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace kzweb::pq7 {

namespace {

// curl_global_init must run before any easy handle exists; call_once makes it run once across all
// threads and transports.
void globalInit()
{
    static std::once_flag lOnce;
    std::call_once(lOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Write callback: appends each chunk to the QByteArray given as CURLOPT_WRITEDATA; returning the
// full size tells libcurl the chunk was taken, anything less would abort the transfer.
size_t collect(char *mData, size_t mSize, size_t mCount, void *mTarget)
{
    static_cast<QByteArray *>(mTarget)->append(mData, qsizetype(mSize * mCount));
    return mSize * mCount;
}

class TPq7CurlTransport final : public IPq7HttpTransport
{
public:
    explicit TPq7CurlTransport(const TPq7TransportSettings &mSettings) : FSettings(mSettings)
    {
        globalInit();
        FCurl = curl_easy_init();
        if (!FCurl)
            kz::kzRaise(QStringLiteral("Die HTTP-Bibliothek konnte nicht gestartet werden."));
    }
    ~TPq7CurlTransport() override { curl_easy_cleanup(FCurl); }

    TPq7HttpReply Send(const TPq7HttpRequest &mRequest) override
    {
        const QByteArray lUrl = mRequest.Url.toUtf8();
        const QByteArray lCaFile = FSettings.CaFile.toLocal8Bit();
        // Reset drops the options of the previous Send while the handle keeps its open
        // connections, so every request starts from the same option set.
        curl_easy_reset(FCurl);
        curl_easy_setopt(FCurl, CURLOPT_URL, lUrl.constData());
        curl_easy_setopt(FCurl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!lCaFile.isEmpty())
            curl_easy_setopt(FCurl, CURLOPT_CAINFO, lCaFile.constData());
        curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT, 30L);
        // Both timeouts are in seconds: 30 for connecting, CallTimeout for the whole call.
        curl_easy_setopt(FCurl, CURLOPT_TIMEOUT, long(FSettings.CallTimeout));
        // Timeouts then work without signals, which matters when transports run on several
        // threads.
        curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
        // Redirects are not followed; a 3xx answer comes back as its status.
        curl_easy_setopt(FCurl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(FCurl, CURLOPT_VERBOSE, 0L);
        QByteArray lBody;
        // The body accumulates in lBody on this stack frame, which lives until curl_easy_perform
        // has returned.
        curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &lBody);
        curl_slist *lHeaders = nullptr;
        for (const auto &[lName, lValue] : mRequest.Headers)
            lHeaders = curl_slist_append(lHeaders, (lName + ": " + lValue).constData());
        // No "Expect: 100-continue" round trip for larger bodies.
        lHeaders = curl_slist_append(lHeaders, "Expect:");
        curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, lHeaders);
        if (mRequest.Method == "POST") {
            curl_easy_setopt(FCurl, CURLOPT_POST, 1L);
            // libcurl does not copy POSTFIELDS, so mRequest.Body must stay unchanged until perform
            // returns; the explicit size also lets bodies contain zero bytes.
            curl_easy_setopt(FCurl, CURLOPT_POSTFIELDS, mRequest.Body.constData());
            curl_easy_setopt(FCurl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(mRequest.Body.size()));
        } else {
            curl_easy_setopt(FCurl, CURLOPT_HTTPGET, 1L);
        }
        const CURLcode lCode = curl_easy_perform(FCurl);
        // The header list is freed before any raise, so a failed transfer does not leak it.
        curl_slist_free_all(lHeaders);
        if (lCode != CURLE_OK)
            kz::kzRaise(QStringLiteral("„%1“: %2")
                            .arg(QUrl(mRequest.Url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
                                 QString::fromUtf8(curl_easy_strerror(lCode))));
        long lStatus = 0;
        curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &lStatus);
        // Any HTTP status, 4xx and 5xx included, is returned with its body; only transport
        // failures raise.
        return {int(lStatus), lBody};
    }

private:
    TPq7TransportSettings FSettings;
    CURL *FCurl = nullptr;
};

} // namespace

std::unique_ptr<IPq7HttpTransport> Pq7NewHttpTransport(const TPq7TransportSettings &mSettings)
{
    return std::make_unique<TPq7CurlTransport>(mSettings);
}

} // namespace kzweb::pq7
