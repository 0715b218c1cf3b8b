/*
 * Sends the SOAP requests of one port over an HTTP transport made from the session's settings and
 * checks where they go. Connect must run before any call, because it sets the endpoint: either the
 * plain address, or the soap:address read from a WSDL fetched at once. It may also take the
 * namespace root from the WSDL. Post adds the SOAP headers, runs the debug hooks around the send
 * and wraps transport errors. CheckStatus and Failed turn bad HTTP codes and unreadable answers
 * into messages that name the operation.
 */
#include "webclients/soap/pq7proxy.h"

#include "webclients/soap/pq7debug.h"
#include "webclients/soap/pq7session.h"

#include <QHostAddress>
#include <QUrl>

namespace kzweb::pq7 {

IPq7HttpTransport::~IPq7HttpTransport() = default;

namespace {

// Only the literal "localhost" (any case) or an IP literal counts; any other host name parses to a
// null address and yields false.
bool isLoopback(const QString &mHost)
{
    if (mHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress lAddress(mHost);
    return !lAddress.isNull() && lAddress.isLoopback();
}

// Only 2xx counts, so 204 passes and 301 or 404 fail.
bool statusOk(int mStatus) { return mStatus >= 200 && mStatus < 300; }

} // namespace

// A null session falls back to the process-wide one; FRoot keeps the catalogue default unless
// Connect finds a better one.
TPq7PortProxy::TPq7PortProxy(const TPq7PortInfo &mPort, std::shared_ptr<TPq7Session> mSession)
    : FPort(mPort), FSession(mSession ? std::move(mSession) : TPq7Session::Process()),
      FRoot(TPq7Catalogue::DefaultNamespaceRoot())
{
    FTransport = Pq7NewHttpTransport({FSession->CaFile(), FSession->CallTimeout(), FSession->BodyLimit()});
}

TPq7PortProxy::~TPq7PortProxy() = default;

// Error messages show the URL with user info removed, so credentials never appear in them.
void TPq7PortProxy::CheckScheme(const QString &mUrl)
{
    const QUrl lUrl(mUrl);
    const QString lScheme = lUrl.scheme().toLower();
    if (!lUrl.isValid() || lUrl.host().isEmpty() || (lScheme != u"https" && lScheme != u"http"))
        kz::kzRaise(QStringLiteral("Ungültige Adresse des Pq7-Webservice: „%1“.").arg(lUrl.toDisplayString(QUrl::RemoveUserInfo)));
    if (lScheme == u"http" && !isLoopback(lUrl.host()))
        kz::kzRaise(QStringLiteral("Der Pq7-Webservice muss über https angesprochen werden: „%1“.")
                        .arg(lUrl.toDisplayString(QUrl::RemoveUserInfo)));
}

void TPq7PortProxy::Connect(bool mUseWsdl, const QString &mAddress)
{
    const QString lBase = FSession->BaseAddress();
    QString lUrl = mAddress;
    if (lUrl.isEmpty())
        lUrl = lBase + "/soap/" + FPort.Stem + (mUseWsdl ? ".wsdl" : "");
    CheckScheme(lUrl);
    if (!mUseWsdl) {
        FEndpoint = lUrl;
        return;
    }
    TPq7HttpReply lReply;
    try {
        lReply = FTransport->Send({QByteArrayLiteral("GET"), lUrl, {}, {}});
    } catch (const kz::EkzException &e) {
        kz::kzRaise(QStringLiteral("Die WSDL „%1“ konnte nicht geladen werden: %2").arg(lUrl, e.message()));
    }
    // A non-2xx WSDL fetch is rejected before parsing is tried.
    if (!statusOk(lReply.Status))
        kz::kzRaise(QStringLiteral("Die WSDL „%1“ konnte nicht geladen werden (HTTP %2).").arg(lUrl).arg(lReply.Status));
    const TPq7WsdlInfo lInfo = TPq7Wsdl::Parse(lReply.Body, FPort.Service, FPort.Name, lUrl);
    // The password and the cookie go only where the base address points.
    const QString lExpected = TkzHttpRIODebug::Origin(lBase.isEmpty() ? lUrl : lBase);
    if (TkzHttpRIODebug::Origin(lInfo.Address) != lExpected)
        kz::kzRaise(QStringLiteral("Die WSDL „%1“ verweist auf die fremde Adresse „%2“; erlaubt ist nur „%3“.")
                        .arg(lUrl, QUrl(lInfo.Address).toDisplayString(QUrl::RemoveUserInfo), lExpected));
    // The origin check alone does not rule out plain http, so the scheme is checked again.
    CheckScheme(lInfo.Address);
    FEndpoint = lInfo.Address;
    const QString lSuffix = FPort.Segment + "/";
    // With segment "Seg", a target namespace of "urn:x/Seg/" gives root "urn:x/"; the size test
    // keeps the root from being empty.
    if (lInfo.TargetNamespace.endsWith(lSuffix) && lInfo.TargetNamespace.size() > lSuffix.size())
        FRoot = lInfo.TargetNamespace.left(lInfo.TargetNamespace.size() - lSuffix.size());
}

const TPq7OperationInfo &TPq7PortProxy::Op(const char *mName) const
{
    const TPq7OperationInfo *lOp = FPort.Find(QString::fromLatin1(mName));
    Q_ASSERT(lOp);
    return *lOp;
}

TPq7HttpReply TPq7PortProxy::Post(const TPq7OperationInfo &mOp, const QByteArray &mBody)
{
    // The SOAPAction value is sent wrapped in double quotes.
    TPq7Headers lHeaders = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
                            {QByteArrayLiteral("SOAPAction"), '"' + mOp.SoapAction(FRoot).toUtf8() + '"'}};
    TkzHttpRIODebug::DoBeforeExecute(mOp.WireName, mBody);
    TkzHttpRIODebug::DoBeforePost(*FSession, FEndpoint, lHeaders);
    TPq7HttpReply lReply;
    try {
        lReply = FTransport->Send({QByteArrayLiteral("POST"), FEndpoint, lHeaders, mBody});
    } catch (const kz::EkzException &e) {
        kz::kzRaise(QStringLiteral("Der Aufruf „%1“ des Pq7-Webservice ist fehlgeschlagen: %2").arg(mOp.WireName, e.message()));
    }
    // The after-hook sees the body whatever the HTTP status was.
    TkzHttpRIODebug::DoAfterExecute(mOp.WireName, lReply.Body);
    return lReply;
}

void TPq7PortProxy::CheckStatus(const TPq7OperationInfo &mOp, const TPq7HttpReply &mReply)
{
    if (!statusOk(mReply.Status))
        kz::kzRaise(QStringLiteral("Der Pq7-Webservice hat „%1“ mit HTTP %2 beantwortet.").arg(mOp.WireName).arg(mReply.Status));
}

void TPq7PortProxy::Failed(const TPq7OperationInfo &mOp, const TPq7HttpReply &mReply, const kz::EkzException &mError)
{
    // A bad HTTP status takes precedence over the parse error.
    CheckStatus(mOp, mReply);
    // Errors that already quote the operation name are rethrown as they are, so it is not wrapped
    // a second time.
    if (mError.message().contains(QStringLiteral("„%1“").arg(mOp.WireName)))
        throw mError;
    kz::kzRaise(QStringLiteral("Die Antwort des Pq7-Webservice auf „%1“ ist nicht lesbar: %2").arg(mOp.WireName, mError.message()));
}

} // namespace kzweb::pq7
