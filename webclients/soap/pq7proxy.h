// The machinery of one port proxy: where it posts (from the WSDL or a given address), the
// namespace root, the HTTP transport it keeps open, and Invoke, which writes the request,
// runs the hooks, posts, and reads the answer into the operation's result type.
// The factories (pq7factories.h) build proxies on it; callers use the port interfaces.
#pragma once

#include "webclients/soap/pq7catalogue.h"
#include "webclients/soap/pq7envelope.h"
#include "webclients/soap/pq7transport.h"
#include "webclients/soaptypes/pq7xml.h"

#include <memory>
#include <type_traits>

namespace kzweb::pq7 {

class TPq7Session;

// How an answer becomes the result type of an operation.
template <class R>
struct TPq7Result;
template <>
struct TPq7Result<void>
{
    static void Read(TPq7ResponseReader &, const TPq7OperationInfo &) {}
};
template <>
struct TPq7Result<QString>
{
    static QString Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &) { return mIn.Scalar(); }
};
template <>
struct TPq7Result<qint32>
{
    static qint32 Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &)
    {
        const QString lText = mIn.Scalar();
        return lText.isEmpty() ? 0 : TPq7Xml::ParseInt(lText);
    }
};
template <>
struct TPq7Result<bool>
{
    static bool Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &)
    {
        const QString lText = mIn.Scalar();
        return lText.isEmpty() ? false : TPq7Xml::ParseBoolean(lText);
    }
};
template <>
struct TPq7Result<QByteArray>
{
    static QByteArray Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &) { return mIn.Bytes(); }
};
template <class R>
struct TPq7Result<std::unique_ptr<R>>
{
    static std::unique_ptr<R> Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &) { return mIn.Record<R>(); }
};
template <class R>
struct TPq7Result<TPq7Array<R>>
{
    static TPq7Array<R> Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &mOp)
    {
        return mIn.Records<R>(mOp.Result.Element);
    }
};
template <>
struct TPq7Result<ArrayOfInt>
{
    static ArrayOfInt Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &mOp) { return mIn.Ints(mOp.Result.Element); }
};
template <>
struct TPq7Result<ArrayOfLong>
{
    static ArrayOfLong Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &mOp) { return mIn.Longs(mOp.Result.Element); }
};
template <class R>
struct TPq7Result<std::vector<TPq7Array<R>>>
{
    static std::vector<TPq7Array<R>> Read(TPq7ResponseReader &mIn, const TPq7OperationInfo &mOp)
    {
        return mIn.RecordArrays<R>(mOp.Result.Element);
    }
};

class ZT_WEBCLIENTS_EXPORT TPq7PortProxy
{
public:
    TPq7PortProxy(const TPq7PortInfo &mPort, std::shared_ptr<TPq7Session> mSession);
    ~TPq7PortProxy();
    TPq7PortProxy(const TPq7PortProxy &) = delete;
    TPq7PortProxy &operator=(const TPq7PortProxy &) = delete;

    // The factory's steps: the WSDL or plain address from the base address (or mAddress when
    // given); in WSDL mode the document is read now and its soap:address taken, which must lie
    // at the origin of the base address (or of the WSDL's own address when there is no base).
    void Connect(bool mUseWsdl, const QString &mAddress);

    const TPq7PortInfo &Port() const { return FPort; }
    const QString &Endpoint() const { return FEndpoint; }
    const QString &NamespaceRoot() const { return FRoot; }
    const TPq7OperationInfo &Op(const char *mName) const;

    template <class R, class... A>
    R Invoke(const TPq7OperationInfo &mOp, const A &...mArgs)
    {
        TPq7RequestWriter lRequest(mOp, FRoot);
        size_t lIndex = 0;
        (lRequest.Param(mOp.Params[lIndex++], mArgs), ...);
        const TPq7HttpReply lReply = Post(mOp, lRequest.Finish());
        try {
            TPq7ResponseReader lIn(lReply.Body, mOp.WireName);
            CheckStatus(mOp, lReply);
            if constexpr (std::is_void_v<R>) {
                lIn.Finish();
            } else {
                R lResult = TPq7Result<R>::Read(lIn, mOp);
                lIn.Finish();
                return lResult;
            }
        } catch (const EPq7SoapFault &) {
            throw;
        } catch (const kz::EkzException &e) {
            Failed(mOp, lReply, e);
        }
    }

    // Raises when mUrl is not https and its host is no loopback address.
    static void CheckScheme(const QString &mUrl);

private:
    TPq7HttpReply Post(const TPq7OperationInfo &mOp, const QByteArray &mBody);
    static void CheckStatus(const TPq7OperationInfo &mOp, const TPq7HttpReply &mReply);
    [[noreturn]] static void Failed(const TPq7OperationInfo &mOp, const TPq7HttpReply &mReply, const kz::EkzException &mError);

    const TPq7PortInfo &FPort;
    std::shared_ptr<TPq7Session> FSession;
    std::unique_ptr<IPq7HttpTransport> FTransport;
    QString FEndpoint;
    QString FRoot;
};

} // namespace kzweb::pq7
