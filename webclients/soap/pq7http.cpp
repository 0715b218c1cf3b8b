// The HTTP transport of the proxies on the project's HTTP client: one client per proxy, so
// that its connection is kept alive; certificates and host names are always checked; the
// client's debug dumps stay off (the requests carry the password and the cookie).
#include "webclients/soap/pq7transport.h"

#include "webclients/http/kzhttpclient.h"

#include "Common/base/kzexception.h"

#include <QUrl>

namespace kzweb::pq7 {

namespace {

// The client keeps every header it was given (the last value of a name wins), so a long-lived
// proxy renews it now and then to keep that list short: one reconnect in this many calls.
constexpr int cCallsPerClient = 256;

class TPq7HttpClientTransport final : public IPq7HttpTransport
{
public:
    explicit TPq7HttpClientTransport(const TPq7TransportSettings &mSettings) : FSettings(mSettings) { Renew(); }

    TPq7HttpReply Send(const TPq7HttpRequest &mRequest) override
    {
        if (++FCalls > cCallsPerClient)
            Renew();
        QString lCookie;
        QString lContentType;
        for (const auto &[lName, lValue] : mRequest.Headers) {
            if (lName.compare("Cookie", Qt::CaseInsensitive) == 0)
                lCookie = QString::fromUtf8(lValue);
            else if (lName.compare("Content-Type", Qt::CaseInsensitive) == 0)
                lContentType = QString::fromUtf8(lValue);
            else
                FClient->AddOrSetHeader(QString::fromLatin1(lName), QString::fromUtf8(lValue));
        }
        FClient->SetCookies(lCookie)->ContentType(lContentType)->Uri(mRequest.Url);
        if (mRequest.Method == "POST") {
            FClient->Data(QString::fromUtf8(mRequest.Body))->Post();
        } else {
            FClient->Data(QString())->Get();
        }
        if (!FClient->ErrorText().isEmpty() || FClient->ResponseCode() == 0)
            kz::kzRaise(QStringLiteral("„%1“: %2")
                            .arg(QUrl(mRequest.Url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
                                 FClient->ErrorText().isEmpty() ? QStringLiteral("keine Antwort") : FClient->ErrorText()));
        return {FClient->ResponseCode(), FClient->AsBytes()};
    }

private:
    void Renew()
    {
        FClient = kzHttpClient();
        FClient->Debug(false)->Timeout(FSettings.CallTimeout * 1000)->BodyLimit(FSettings.BodyLimit);
        if (!FSettings.CaFile.isEmpty())
            FClient->CAFile(FSettings.CaFile);
        FCalls = 0;
    }

    TPq7TransportSettings FSettings;
    IkzHttpClientPtr FClient;
    int FCalls = 0;
};

} // namespace

std::unique_ptr<IPq7HttpTransport> Pq7NewHttpTransport(const TPq7TransportSettings &mSettings)
{
    return std::make_unique<TPq7HttpClientTransport>(mSettings);
}

} // namespace kzweb::pq7
