// The SOAP 1.1 envelope layer of the campus web service: RPC/literal requests written with
// QXmlStreamWriter, answers read with QXmlStreamReader, faults, and the WSDL reader.
//
//   TPq7RequestWriter lReq(*lOp, lRoot);               // <NS1:op xmlns:NS1="{root}{segment}/">
//   lReq.Param(lOp->Params[0], lAddress.get());        // <NS2:profileAddress xmlns:NS2=".../schema" .../>
//   QByteArray lBody = lReq.Finish();
//   TPq7ResponseReader lAnswer(lReplyBody, lOp->Name); // raises EPq7SoapFault on a fault
//   auto lRec = lAnswer.Record<ProfileAddress>();      // nullptr for an empty wrapper or xsi:nil
#pragma once

#include "webclients/soap/pq7catalogue.h"
#include "webclients/soaptypes/pq7record.h"

#include "Common/base/kzexception.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace kzweb::pq7 {

// A SOAP fault of the service; message() is the faultstring.
class ZT_WEBCLIENTS_EXPORT EPq7SoapFault : public kz::EkzException
{
public:
    EPq7SoapFault(const QString &mFaultString, QString mFaultCode)
        : kz::EkzException(mFaultString), FFaultCode(std::move(mFaultCode))
    {
    }
    const QString &FaultCode() const { return FFaultCode; }

private:
    QString FFaultCode;
};

class ZT_WEBCLIENTS_EXPORT TPq7RequestWriter
{
public:
    TPq7RequestWriter(const TPq7OperationInfo &mOp, const QString &mRoot);
    ~TPq7RequestWriter();
    TPq7RequestWriter(const TPq7RequestWriter &) = delete;
    TPq7RequestWriter &operator=(const TPq7RequestWriter &) = delete;

    void Param(const TPq7ParamInfo &mParam, const QString &mValue);
    void Param(const TPq7ParamInfo &mParam, qint32 mValue);
    void Param(const TPq7ParamInfo &mParam, qint64 mValue);
    void Param(const TPq7ParamInfo &mParam, bool mValue);
    void Param(const TPq7ParamInfo &mParam, float mValue);
    // A record; none writes no element.
    void Param(const TPq7ParamInfo &mParam, const TPq7Record *mValue);
    void Param(const TPq7ParamInfo &mParam, const ArrayOfInt &mValue);
    void Param(const TPq7ParamInfo &mParam, const ArrayOfLong &mValue);
    template <class R>
    void Param(const TPq7ParamInfo &mParam, const TPq7Array<R> &mValue)
    {
        BeginArray(mParam);
        for (const auto &lItem : mValue)
            if (lItem)
                Item(mParam, *lItem);
        EndArray();
    }
    QByteArray Finish();

private:
    void Scalar(const TPq7ParamInfo &mParam, const QString &mText);
    QString QName(const TPq7ParamInfo &mParam);
    void BeginArray(const TPq7ParamInfo &mParam);
    void Item(const TPq7ParamInfo &mParam, const TPq7Record &mItem);
    void EndArray();

    const TPq7OperationInfo &FOp;
    QString FRoot;
    QByteArray FBody;
    std::unique_ptr<QXmlStreamWriter> FOut;
};

class ZT_WEBCLIENTS_EXPORT TPq7ResponseReader
{
public:
    // Reads up to the first element of the body (the operation's response wrapper). A fault
    // raises EPq7SoapFault; an answer that is no SOAP envelope raises EkzException naming mOp.
    TPq7ResponseReader(const QByteArray &mBody, const QString &mOp);
    ~TPq7ResponseReader();
    TPq7ResponseReader(const TPq7ResponseReader &) = delete;
    TPq7ResponseReader &operator=(const TPq7ResponseReader &) = delete;

    // The text of the wrapper's first child ("return", "message"); empty when there is none.
    QString Scalar();
    QByteArray Bytes();  // base64 text of the first child
    // The wrapper's first child into mRec; false for an empty wrapper or xsi:nil.
    bool ReadRecord(TPq7Record &mRec);
    template <class R>
    std::unique_ptr<R> Record()
    {
        auto lRec = std::make_unique<R>();
        return ReadRecord(*lRec) ? std::move(lRec) : nullptr;
    }
    // Calls mItem for each array item: the children of the element mArrayName, or the
    // wrapper's children themselves when the answer has no such element. mItem reads one
    // element (start to end).
    void Items(const QString &mArrayName, const std::function<void(QXmlStreamReader &)> &mItem);
    template <class R>
    TPq7Array<R> Records(const QString &mArrayName)
    {
        TPq7Array<R> lAll;
        Items(mArrayName, [&](QXmlStreamReader &mIn) {
            auto lItem = std::make_unique<R>();
            ReadItem(mIn, *lItem);
            lAll.push_back(std::move(lItem));
        });
        return lAll;
    }
    ArrayOfInt Ints(const QString &mArrayName);
    ArrayOfLong Longs(const QString &mArrayName);
    // Array of arrays: each item element holds records.
    template <class R>
    std::vector<TPq7Array<R>> RecordArrays(const QString &mArrayName)
    {
        std::vector<TPq7Array<R>> lAll;
        Items(mArrayName, [&](QXmlStreamReader &mIn) {
            TPq7Array<R> lRow;
            ForEachChild(mIn, [&](QXmlStreamReader &mChild) {
                auto lItem = std::make_unique<R>();
                ReadItem(mChild, *lItem);
                lRow.push_back(std::move(lItem));
            });
            lAll.push_back(std::move(lRow));
        });
        return lAll;
    }
    // Checks that the rest of the document is well-formed.
    void Finish();

private:
    static void ReadItem(QXmlStreamReader &mIn, TPq7Record &mRec);
    static void ForEachChild(QXmlStreamReader &mIn, const std::function<void(QXmlStreamReader &)> &mChild);
    [[noreturn]] void Unreadable(const QString &mWhy) const;
    void Check() const;

    QString FOp;
    std::unique_ptr<QXmlStreamReader> FIn;
};

// What the factories take from a WSDL document.
struct ZT_WEBCLIENTS_EXPORT TPq7WsdlInfo
{
    QString TargetNamespace;
    QString Address;  // soap:address of the named service and port
};

class ZT_WEBCLIENTS_EXPORT TPq7Wsdl
{
public:
    // Raises EkzException naming mUrl when the document is unreadable or lacks the port.
    static TPq7WsdlInfo Parse(const QByteArray &mXml, const QString &mService, const QString &mPort, const QString &mUrl);
};

// Copies of request and response documents for the debug log: the text of every element and
// attribute named "password" or "loginTicket" replaced by a mask.
class ZT_WEBCLIENTS_EXPORT TPq7Mask
{
public:
    static QByteArray Document(const QByteArray &mXml);
};

} // namespace kzweb::pq7
