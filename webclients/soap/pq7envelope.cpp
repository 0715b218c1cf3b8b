/*
 * Writes SOAP request envelopes, reads answers, parses WSDL documents and makes masked copies of
 * XML for the log. TPq7RequestWriter opens Envelope, Body and the operation element in its
 * constructor, takes one Param call per parameter in order, and closes all three in Finish.
 * TPq7ResponseReader checks the envelope in its constructor, raising for a broken one and throwing
 * EPq7SoapFault for a fault. It then leaves the reader on the first element inside Body. From
 * there Scalar, Bytes, ReadRecord, Ints or Longs take the result, and Finish checks the rest.
 */
#include "webclients/soap/pq7envelope.h"

#include "webclients/soaptypes/pq7xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kzweb::pq7 {

namespace {

const QString cSoapEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString cMask = QStringLiteral("***");

bool isSecretName(QStringView mName)
{
    return mName == u"password" || mName == u"loginTicket";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Requests

TPq7RequestWriter::TPq7RequestWriter(const TPq7OperationInfo &mOp, const QString &mRoot)
    : FOp(mOp), FRoot(mRoot), FOut(std::make_unique<QXmlStreamWriter>(&FBody))
{
    FOut->writeStartDocument();
    FOut->writeStartElement(QStringLiteral("SOAP-ENV:Envelope"));
    FOut->writeAttribute(QStringLiteral("xmlns:SOAP-ENV"), cSoapEnvNs);
    FOut->writeStartElement(QStringLiteral("SOAP-ENV:Body"));
    // NS1 is bound to root + segment + "/", the same text as TPq7PortInfo::Namespace.
    FOut->writeStartElement(QStringLiteral("NS1:") + FOp.WireName);
    FOut->writeAttribute(QStringLiteral("xmlns:NS1"), FRoot + FOp.Segment + "/");
}

TPq7RequestWriter::~TPq7RequestWriter() = default;

QString TPq7RequestWriter::QName(const TPq7ParamInfo &mParam)
{
    // Registered elements get the NS2 prefix, and each such element declares NS2 on itself, since
    // parameters of one operation may lie in different namespaces.
    return mParam.Ns == TPq7ElementNs::None ? mParam.Element : QStringLiteral("NS2:") + mParam.Element;
}

void TPq7RequestWriter::Scalar(const TPq7ParamInfo &mParam, const QString &mText)
{
    FOut->writeStartElement(QName(mParam));
    if (mParam.Ns != TPq7ElementNs::None)
        FOut->writeAttribute(QStringLiteral("xmlns:NS2"), FOp.NamespaceOf(mParam.Ns, FRoot));
    TPq7Xml::WriteText(*FOut, mText);
    FOut->writeEndElement();
}

void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, const QString &mValue)
{
    // CheckText, labelled "operation.element", runs only when InvalidCharAt reports a position;
    // other text goes straight to Scalar.
    if (TPq7Xml::InvalidCharAt(mValue) >= 0)
        TPq7Xml::CheckText(mValue, FOp.WireName + QLatin1Char('.') + mParam.Element);
    Scalar(mParam, mValue);
}
void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, qint32 mValue) { Scalar(mParam, QString::number(mValue)); }
void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, qint64 mValue) { Scalar(mParam, QString::number(mValue)); }
void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, bool mValue)
{
    Scalar(mParam, mValue ? QStringLiteral("true") : QStringLiteral("false"));
}
void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, float mValue) { Scalar(mParam, TPq7Xml::FloatText(mValue)); }

void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, const TPq7Record *mValue)
{
    // A null record writes nothing, so the element is absent from the request rather than present
    // and empty.
    if (!mValue)
        return;
    if (mParam.Ns == TPq7ElementNs::None)
        TPq7Xml::WriteRecord(*FOut, *mValue, mParam.Element);
    else
        TPq7Xml::WriteRecord(*FOut, *mValue, QName(mParam), QStringLiteral("NS2"), FOp.NamespaceOf(mParam.Ns, FRoot));
}

// Record arrays are written by the caller as BeginArray, one Item per record, then EndArray; items
// are named ItemName, or "item" when none is registered.
void TPq7RequestWriter::BeginArray(const TPq7ParamInfo &mParam)
{
    FOut->writeStartElement(QName(mParam));
    if (mParam.Ns != TPq7ElementNs::None)
        FOut->writeAttribute(QStringLiteral("xmlns:NS2"), FOp.NamespaceOf(mParam.Ns, FRoot));
}

void TPq7RequestWriter::Item(const TPq7ParamInfo &mParam, const TPq7Record &mItem)
{
    TPq7Xml::WriteRecord(*FOut, mItem, mParam.ItemName.isEmpty() ? QStringLiteral("item") : mParam.ItemName);
}

void TPq7RequestWriter::EndArray() { FOut->writeEndElement(); }

void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, const ArrayOfInt &mValue)
{
    BeginArray(mParam);
    for (qint32 lItem : mValue)
        FOut->writeTextElement(mParam.ItemName.isEmpty() ? QStringLiteral("item") : mParam.ItemName, QString::number(lItem));
    EndArray();
}

void TPq7RequestWriter::Param(const TPq7ParamInfo &mParam, const ArrayOfLong &mValue)
{
    BeginArray(mParam);
    for (qint64 lItem : mValue)
        FOut->writeTextElement(mParam.ItemName.isEmpty() ? QStringLiteral("item") : mParam.ItemName, QString::number(lItem));
    EndArray();
}

QByteArray TPq7RequestWriter::Finish()
{
    // Closes the three elements the constructor opened; a writer error raises instead of returning
    // a partial body.
    FOut->writeEndElement();  // operation
    FOut->writeEndElement();  // Body
    FOut->writeEndElement();  // Envelope
    FOut->writeEndDocument();
    if (FOut->hasError())
        kz::kzRaise(QStringLiteral("Die Anfrage „%1“ an den Pq7-Webservice konnte nicht geschrieben werden.").arg(FOp.WireName));
    return FBody;
}

// ---------------------------------------------------------------------------------------------
// Answers

TPq7ResponseReader::TPq7ResponseReader(const QByteArray &mBody, const QString &mOp)
    : FOp(mOp), FIn(std::make_unique<QXmlStreamReader>(mBody))
{
    // Only the local name is compared, so any prefix on Envelope is accepted.
    if (!FIn->readNextStartElement() || FIn->name() != u"Envelope")
        Unreadable(FIn->hasError() ? FIn->errorString() : QStringLiteral("kein SOAP-Umschlag"));
    bool lBody = false;
    // Elements before Body, such as a SOAP Header, are skipped whole.
    while (FIn->readNextStartElement()) {
        if (FIn->name() == u"Body") {
            lBody = true;
            break;
        }
        FIn->skipCurrentElement();
    }
    if (!lBody)
        Unreadable(FIn->hasError() ? FIn->errorString() : QStringLiteral("kein SOAP-Body"));
    // An empty Body raises only for broken XML; otherwise no result element is current, and the
    // later reads return empty values.
    if (!FIn->readNextStartElement()) {
        Check();
        return;  // an empty body: no result
    }
    if (FIn->name() == u"Fault") {
        QString lCode;
        QString lString;
        // Only faultcode and faultstring are kept, and detail and other children are skipped; a
        // fault without text gets a message naming the operation and the code.
        while (FIn->readNextStartElement()) {
            if (FIn->name() == u"faultcode")
                lCode = FIn->readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else if (FIn->name() == u"faultstring")
                lString = FIn->readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else
                FIn->skipCurrentElement();
        }
        Check();
        if (lString.isEmpty())
            lString = QStringLiteral("Der Pq7-Webservice meldet bei „%1“ einen Fehler ohne Text (%2).").arg(FOp, lCode);
        throw EPq7SoapFault(lString, lCode);
    }
}

TPq7ResponseReader::~TPq7ResponseReader() = default;

void TPq7ResponseReader::Unreadable(const QString &mWhy) const
{
    kz::kzRaise(QStringLiteral("Die Antwort des Pq7-Webservice auf „%1“ ist nicht lesbar: %2").arg(FOp, mWhy));
}

void TPq7ResponseReader::Check() const
{
    if (FIn->hasError())
        Unreadable(QStringLiteral("%1 (Zeile %2)").arg(FIn->errorString()).arg(FIn->lineNumber()));
}

QString TPq7ResponseReader::Scalar()
{
    // The reader must stand on the response element, whose first child holds the value; a missing
    // child and a nil child both give an empty text, so null and empty look alike.
    if (!FIn->isStartElement() || !FIn->readNextStartElement()) {
        Check();
        return {};
    }
    if (TPq7Xml::IsNil(*FIn)) {
        FIn->skipCurrentElement();
        return {};
    }
    // SkipChildElements returns only the element's direct text.
    const QString lText = FIn->readElementText(QXmlStreamReader::SkipChildElements);
    Check();
    return lText;
}

QByteArray TPq7ResponseReader::Bytes()
{
    const QByteArray lText = Scalar().toLatin1();
    // Surrounding whitespace is trimmed, then any invalid Base64 character raises instead of being
    // dropped.
    auto lDecoded = QByteArray::fromBase64Encoding(lText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!lDecoded)
        Unreadable(QStringLiteral("ungültige Base64-Daten"));
    return *lDecoded;
}

bool TPq7ResponseReader::ReadRecord(TPq7Record &mRec)
{
    // False for a missing or nil record, with mRec untouched, so the caller can tell an absent
    // record from an empty one.
    if (!FIn->isStartElement() || !FIn->readNextStartElement()) {
        Check();
        return false;
    }
    if (TPq7Xml::IsNil(*FIn)) {
        FIn->skipCurrentElement();
        return false;
    }
    TPq7Xml::ReadRecord(*FIn, mRec);
    Check();
    return true;
}

// Meant for Items callbacks: a nil item is skipped and leaves mRec as it was.
void TPq7ResponseReader::ReadItem(QXmlStreamReader &mIn, TPq7Record &mRec)
{
    if (TPq7Xml::IsNil(mIn))
        mIn.skipCurrentElement();
    else
        TPq7Xml::ReadRecord(mIn, mRec);
}

void TPq7ResponseReader::ForEachChild(QXmlStreamReader &mIn, const std::function<void(QXmlStreamReader &)> &mChild)
{
    if (TPq7Xml::IsNil(mIn)) {
        mIn.skipCurrentElement();
        return;
    }
    while (mIn.readNextStartElement())
        mChild(mIn);
}

// Accepts both array shapes: a wrapper named mArrayName whose children are the items, or items
// lying directly in the response element; the callback gets the reader on each item's start
// element and must consume that element.
void TPq7ResponseReader::Items(const QString &mArrayName, const std::function<void(QXmlStreamReader &)> &mItem)
{
    if (!FIn->isStartElement())
        return;
    while (FIn->readNextStartElement()) {
        if (FIn->name() == mArrayName)
            ForEachChild(*FIn, mItem);
        else
            mItem(*FIn);
    }
    Check();
}

ArrayOfInt TPq7ResponseReader::Ints(const QString &mArrayName)
{
    ArrayOfInt lAll;
    Items(mArrayName, [&](QXmlStreamReader &mIn) {
        lAll.push_back(TPq7Xml::ParseInt(mIn.readElementText(QXmlStreamReader::SkipChildElements)));
    });
    return lAll;
}

ArrayOfLong TPq7ResponseReader::Longs(const QString &mArrayName)
{
    ArrayOfLong lAll;
    Items(mArrayName, [&](QXmlStreamReader &mIn) {
        lAll.push_back(TPq7Xml::ParseLong(mIn.readElementText(QXmlStreamReader::SkipChildElements)));
    });
    return lAll;
}

void TPq7ResponseReader::Finish()
{
    // Reads to the end so that an error after the result part, such as an unclosed element, still
    // raises.
    while (!FIn->atEnd() && !FIn->hasError())
        FIn->readNext();
    Check();
}

// ---------------------------------------------------------------------------------------------
// WSDL

TPq7WsdlInfo TPq7Wsdl::Parse(const QByteArray &mXml, const QString &mService, const QString &mPort, const QString &mUrl)
{
    TPq7WsdlInfo lInfo;
    QXmlStreamReader lIn(mXml);
    QString lService;
    QString lPort;
    // lRoot stays true until the first start element; a document with none raises as unreadable
    // below.
    bool lRoot = true;
    bool lFound = false;
    while (!lIn.atEnd()) {
        lIn.readNext();
        if (lIn.isStartElement()) {
            if (lRoot) {
                lRoot = false;
                // With another root the scan stops; TargetNamespace is then empty and nothing is
                // found, so the not-a-WSDL error below follows.
                if (lIn.name() != u"definitions")
                    break;
                lInfo.TargetNamespace = lIn.attributes().value(QStringLiteral("targetNamespace")).toString();
            } else if (lIn.name() == u"service") {
                lService = lIn.attributes().value(QStringLiteral("name")).toString();
            } else if (lIn.name() == u"port" && lService == mService) {
                lPort = lIn.attributes().value(QStringLiteral("name")).toString();
            } else if (lIn.name() == u"address" && lService == mService && lPort == mPort && !lFound) {
                lInfo.Address = lIn.attributes().value(QStringLiteral("location")).toString().trimmed();
                lFound = true;
            }
        } else if (lIn.isEndElement()) {
            if (lIn.name() == u"service")
                lService.clear();
            else if (lIn.name() == u"port")
                lPort.clear();
        }
    }
    if (lIn.hasError() || lRoot)
        kz::kzRaise(QStringLiteral("Die WSDL „%1“ ist nicht lesbar: %2")
                    .arg(mUrl, lIn.hasError() ? lIn.errorString() : QStringLiteral("kein Dokument")));
    if (lInfo.TargetNamespace.isEmpty() && !lFound)
        kz::kzRaise(QStringLiteral("Das Dokument „%1“ ist keine WSDL.").arg(mUrl));
    // A matching address with an empty or blank location raises as well.
    if (!lFound || lInfo.Address.isEmpty())
        kz::kzRaise(QStringLiteral("Die WSDL „%1“ nennt keine Adresse für den Dienst „%2“ und den Port „%3“.")
                    .arg(mUrl, mService, mPort));
    return lInfo;
}

// ---------------------------------------------------------------------------------------------
// Masked copies

QByteArray TPq7Mask::Document(const QByteArray &mXml)
{
    QXmlStreamReader lIn(mXml);
    QByteArray lOutBytes;
    QXmlStreamWriter lOut(&lOutBytes);
    // Inside an element named password or loginTicket, at any depth, all text becomes one "***",
    // and an empty secret element gets "***" too; e.g. <password><a>x</a>y</password> becomes
    // <password><a>***</a></password>.
    int lSecretDepth = 0;  // > 0 inside an element whose text is masked
    bool lMasked = false;
    while (!lIn.atEnd()) {
        lIn.readNext();
        switch (lIn.tokenType()) {
        case QXmlStreamReader::StartElement: {
            if (lSecretDepth > 0)
                ++lSecretDepth;
            else if (isSecretName(lIn.name())) {
                lSecretDepth = 1;
                lMasked = false;
            }
            lOut.writeStartElement(lIn.qualifiedName().toString());
            // QXmlStreamReader lists namespace declarations apart from attributes, so they are
            // written back as xmlns attributes to keep the prefixes bound.
            for (const QXmlStreamNamespaceDeclaration &lNs : lIn.namespaceDeclarations())
                lOut.writeAttribute(lNs.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                           : QStringLiteral("xmlns:") + lNs.prefix().toString(),
                                    lNs.namespaceUri().toString());
            for (const QXmlStreamAttribute &lAttr : lIn.attributes())
                lOut.writeAttribute(lAttr.qualifiedName().toString(),
                                    isSecretName(lAttr.name()) ? cMask : lAttr.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            if (lSecretDepth == 1 && !lMasked)
                lOut.writeCharacters(cMask);
            if (lSecretDepth > 0)
                --lSecretDepth;
            lOut.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (lSecretDepth > 0) {
                if (!lMasked)
                    lOut.writeCharacters(cMask);
                lMasked = true;
            } else {
                lOut.writeCharacters(lIn.text().toString());
            }
            break;
        case QXmlStreamReader::StartDocument:
            lOut.writeStartDocument();
            break;
        case QXmlStreamReader::EndDocument:
            lOut.writeEndDocument();
            break;
        // Comments, processing instructions and DTDs are left out of the copy.
        default:
            break;
        }
    }
    // Unparsable input is not echoed; only its size appears in the placeholder.
    if (lIn.hasError())
        return QByteArrayLiteral("[nicht lesbares XML, ") + QByteArray::number(mXml.size()) + " Bytes]";
    return lOutBytes;
}

} // namespace kzweb::pq7
