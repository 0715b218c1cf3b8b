// The HTTP exchange under the campus web-service proxies: one transport per proxy, so that its
// connection stays open between calls. Certificates and host names are always checked.
//
//   auto lHttp = kzweb::pq7::Pq7NewHttpTransport({lCaFile, 120});
//   kzweb::pq7::TPq7HttpReply r = lHttp->Send({"POST", lUrl, lHeaders, lBody});
#pragma once

#include "webclients/http/kzhttpclient.h"
#include "webclients/webclientsexport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace kzweb::pq7 {

using TPq7Headers = QList<QPair<QByteArray, QByteArray>>;

struct TPq7HttpRequest
{
    QByteArray Method;  // "GET" or "POST"
    QString Url;
    TPq7Headers Headers;
    QByteArray Body;
};

struct TPq7HttpReply
{
    int Status = 0;
    QByteArray Body;
};

struct TPq7TransportSettings
{
    QString CaFile;         // empty = the system's certificate authorities
    int CallTimeout = 120;  // seconds for the whole call; connecting at most 30 s
    qint64 BodyLimit = IkzHttpClient::DefaultBodyLimit;  // largest answer in bytes (WSDL or SOAP)
};

class ZT_WEBCLIENTS_EXPORT IPq7HttpTransport
{
public:
    virtual ~IPq7HttpTransport();
    // Raises kz::EkzException (German, naming the address without credentials) when no answer
    // arrives; any HTTP status is an answer.
    virtual TPq7HttpReply Send(const TPq7HttpRequest &mRequest) = 0;
};

ZT_WEBCLIENTS_EXPORT std::unique_ptr<IPq7HttpTransport> Pq7NewHttpTransport(const TPq7TransportSettings &mSettings);

} // namespace kzweb::pq7
