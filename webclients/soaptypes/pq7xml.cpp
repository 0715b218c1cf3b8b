/*
 * Converts records to and from XML using the field tables in TPq7TypeInfo. Each type info builds
 * lookup maps from XML names and item names to field indexes when it is constructed; ReadRecord
 * uses those maps to dispatch each attribute and child element to the field's FromText or
 * ReadElement, and skips names it does not know. WriteRecord goes through the fields in table
 * order and emits only the specified ones. It writes scalars as attributes or child elements,
 * depending on the type's Attributes flag, and hands arrays and nested records to the field's
 * WriteElements. ToXml and FromXml wrap the pair as whole documents and raise on writer or parser
 * errors.
 */
#include "webclients/soaptypes/pq7xml.h"

#include "Common/base/kzexception.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>
#include <limits>

namespace kzweb::pq7 {

namespace {

const QString cXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// The message quotes at most the first 60 code units of the offending text.
[[noreturn]] void badValue(QStringView mText, const char *mKind)
{
    kz::kzRaise(QStringLiteral("Ungültiger Wert „%1“ für den XML-Typ %2.").arg(mText.left(60).toString(), QLatin1String(mKind)));
}

// Builds the "Type.field" label that CheckText names in its error; the value itself is never
// shown.
QString fieldName(const TPq7TypeInfo &mType, const TPq7FieldInfo &mField)
{
    return mType.XmlName + QLatin1Char('.') + mField.XmlName;
}

} // namespace

// Code units from 0x20 to 0xD7FF pass on the first test. A valid surrogate pair skips both units.
// A high surrogate at the end, a lone low surrogate such as 0xDC00, 0xFFFE or 0x01 fall through
// and return their index; for "a\x01" the result is 1.
qsizetype TPq7Xml::InvalidCharAt(QStringView mText)
{
    const qsizetype lSize = mText.size();
    for (qsizetype i = 0; i < lSize; ++i) {
        const char16_t c = mText[i].unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < lSize && QChar::isLowSurrogate(mText[i + 1].unicode())) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

void TPq7Xml::CheckText(QStringView mText, const QString &mField)
{
    const qsizetype lAt = InvalidCharAt(mText);
    if (lAt < 0)
        return;
    // The reported position is 1-based and the code is padded to four uppercase hex digits, so 0x1
    // at index 3 gives position 4 and "U+0001".
    const char16_t c = mText[lAt].unicode();
    const QString lCode = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    kz::kzRaise(QStringLiteral("Der Wert von „%1“ enthält an Stelle %2 ein Zeichen, das XML nicht übertragen kann (%3); "
                               "die Anfrage wird nicht gesendet.")
                    .arg(mField)
                    .arg(lAt + 1)
                    .arg(QChar::isSurrogate(c) ? QStringLiteral("einzelnes Ersatzzeichen ") + lCode : lCode));
}

void TPq7Xml::WriteText(QXmlStreamWriter &mOut, const QString &mText)
{
    qsizetype lCr = mText.indexOf(u'\r');
    // Text without a CR goes out in one call.
    if (lCr < 0) {
        mOut.writeCharacters(mText);
        return;
    }
    qsizetype lFrom = 0;
    // For "a\r\nb" this writes "a", then "&#13;", then "\nb". With adjacent CRs lCr equals lFrom,
    // so no empty text is written between the references.
    for (; lCr >= 0; lCr = mText.indexOf(u'\r', lFrom)) {
        if (lCr > lFrom)
            mOut.writeCharacters(mText.mid(lFrom, lCr - lFrom));
        mOut.writeEntityReference(QStringLiteral("#13"));
        lFrom = lCr + 1;
    }
    if (lFrom < mText.size())
        mOut.writeCharacters(mText.mid(lFrom));
}

// Only a trailing underscore triggers a change: "Class_" becomes "class", while any other name is
// returned as it is.
QString TPq7FieldInfo::ExternalName(const QString &mName)
{
    if (mName.endsWith('_'))
        return mName.left(mName.size() - 1).toLower();
    return mName;
}

TPq7TypeInfo::TPq7TypeInfo(QString mName, QString mXmlName, QString mExternalName, QString mSegment, bool mAttributes,
                           bool mInlineArrays, const TPq7TypeInfo *mBase, std::vector<TPq7FieldInfo> mFields,
                           std::unique_ptr<TPq7Record> (*mCreate)())
    : Name(std::move(mName)), XmlName(std::move(mXmlName)), ExternalName(std::move(mExternalName)),
      Segment(std::move(mSegment)), Attributes(mAttributes), InlineArrays(mInlineArrays), Base(mBase),
      Fields(std::move(mFields)), Create(mCreate)
{
    // Fields with an empty item name get no item entry. If two fields share a name, insert keeps
    // the later index.
    for (int i = 0; i < int(Fields.size()); ++i) {
        FByXml.insert(Fields[size_t(i)].XmlName, i);
        if (!Fields[size_t(i)].ItemName.isEmpty())
            FByItem.insert(Fields[size_t(i)].ItemName, i);
    }
}

const TPq7FieldInfo *TPq7TypeInfo::FindXml(QStringView mXmlName) const
{
    const auto lIt = FByXml.constFind(mXmlName.toString());
    return lIt == FByXml.cend() ? nullptr : &Fields[size_t(*lIt)];
}

const TPq7FieldInfo *TPq7TypeInfo::FindItem(QStringView mItemName) const
{
    const auto lIt = FByItem.constFind(mItemName.toString());
    return lIt == FByItem.cend() ? nullptr : &Fields[size_t(*lIt)];
}

// Linear search by the C++-side Name, not by XML name; FindXml and FindItem use the hashed maps
// instead.
const TPq7FieldInfo *TPq7TypeInfo::Find(QStringView mName) const
{
    for (const TPq7FieldInfo &lField : Fields)
        if (lField.Name == mName)
            return &lField;
    return nullptr;
}

TPq7Record::~TPq7Record() = default;

int TPq7Record::SpecifiedCount() const
{
    int lCount = 0;
    for (const TPq7FieldInfo &lField : TypeInfo().Fields)
        if (lField.IsSpecified(*this))
            ++lCount;
    return lCount;
}

void TPq7Xml::WriteRecord(QXmlStreamWriter &mOut, const TPq7Record &mRec, const QString &mQName,
                          const QString &mNsPrefix, const QString &mNs)
{
    const TPq7TypeInfo &lInfo = mRec.TypeInfo();
    mOut.writeStartElement(mQName);
    if (!mNsPrefix.isEmpty())
        mOut.writeAttribute(QStringLiteral("xmlns:") + mNsPrefix, mNs);
    // Attribute values have CR, LF and TAB escaped by the writer; element texts through WriteText.
    for (const TPq7FieldInfo &lField : lInfo.Fields) {
        // Unspecified fields are left out entirely, so they never appear with an empty value.
        if (!lField.IsSpecified(mRec))
            continue;
        if (!lField.IsScalar()) {
            lField.WriteElements(mRec, mOut, lField, lInfo.InlineArrays);
            continue;
        }
        const QString lText = lField.ToText(mRec);
        // The cheap scan runs first; CheckText only builds a message, and raises, when a bad
        // character was found.
        if (InvalidCharAt(lText) >= 0)
            CheckText(lText, fieldName(lInfo, lField));
        // With Attributes set, every scalar becomes an attribute of the record element, and
        // WriteText's CR handling does not apply.
        if (lInfo.Attributes) {
            mOut.writeAttribute(lField.XmlName, lText);
        } else {
            mOut.writeStartElement(lField.XmlName);
            WriteText(mOut, lText);
            mOut.writeEndElement();
        }
    }
    mOut.writeEndElement();
}

bool TPq7Xml::IsNil(const QXmlStreamReader &mIn)
{
    // The attribute must be in the XML Schema instance namespace; both "true" and "1" count as
    // nil.
    const QStringView lNil = mIn.attributes().value(cXsiNs, QStringLiteral("nil"));
    return lNil == u"true" || lNil == u"1";
}

void TPq7Xml::ReadRecord(QXmlStreamReader &mIn, TPq7Record &mRec)
{
    const TPq7TypeInfo &lInfo = mRec.TypeInfo();
    for (const QXmlStreamAttribute &lAttr : mIn.attributes()) {
        // Namespaced attributes such as xsi:nil or xsi:type are not fields. An attribute that
        // names a non-scalar field is also ignored.
        if (!lAttr.namespaceUri().isEmpty())
            continue;
        const TPq7FieldInfo *lField = lInfo.FindXml(lAttr.name());
        if (lField && lField->IsScalar())
            lField->FromText(mRec, lAttr.value());
    }
    // This returns false at the end element of the record, which leaves the reader there as the
    // header promises.
    while (mIn.readNextStartElement()) {
        const QStringView lName = mIn.name();
        const TPq7FieldInfo *lField = lInfo.FindXml(lName);
        if (lField && lField->IsScalar()) {
            // Nested elements inside a scalar's element are skipped and only its text is used.
            lField->FromText(mRec, mIn.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (lField) {
            // An array field's name that is also its item name stands for one item.
            lField->ReadElement(mRec, mIn, *lField, lField->Form == TPq7Form::Unbounded && lField->ItemName == lName);
        } else if ((lField = lInfo.FindItem(lName)) != nullptr) {
            // An item element that appears directly, without its wrapper, adds one item.
            lField->ReadElement(mRec, mIn, *lField, true);
        } else {
            // Skips the unknown element along with its whole subtree.
            mIn.skipCurrentElement();
        }
    }
}

QByteArray TPq7Xml::ToXml(const TPq7Record &mRec, const QString &mElementName)
{
    QByteArray lXml;
    QXmlStreamWriter lOut(&lXml);
    lOut.writeStartDocument();
    WriteRecord(lOut, mRec, mElementName);
    lOut.writeEndDocument();
    // Writer errors are checked only once, after the document is closed.
    if (lOut.hasError())
        kz::kzRaise(QStringLiteral("Der Datensatz „%1“ konnte nicht als XML geschrieben werden.").arg(mRec.TypeInfo().XmlName));
    return lXml;
}

void TPq7Xml::FromXml(const QByteArray &mXml, TPq7Record &mRec)
{
    QXmlStreamReader lIn(mXml);
    if (!lIn.readNextStartElement())
        kz::kzRaise(QStringLiteral("Das XML-Dokument enthält kein Element: %1").arg(lIn.errorString()));
    ReadRecord(lIn, mRec);
    // The rest of the document is read so that malformed trailing content still raises.
    while (!lIn.atEnd() && !lIn.hasError())
        lIn.readNext();
    if (lIn.hasError())
        kz::kzRaise(QStringLiteral("Das XML-Dokument ist nicht lesbar (Zeile %1): %2").arg(lIn.lineNumber()).arg(lIn.errorString()));
}

QString TPq7Xml::FloatText(float mValue)
{
    // NaN and the infinities use the XML Schema spellings that ParseFloat accepts.
    if (std::isnan(mValue))
        return QStringLiteral("NaN");
    if (std::isinf(mValue))
        return mValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char lBuf[32];
    // to_chars without a format gives the shortest text that reads back to the same float, and 32
    // bytes is enough for any float.
    const auto lRes = std::to_chars(lBuf, lBuf + sizeof lBuf, mValue);
    return QString::fromLatin1(lBuf, int(lRes.ptr - lBuf));
}

qint32 TPq7Xml::ParseInt(QStringView mText)
{
    bool lOk = false;
    // Surrounding whitespace is allowed. Values outside the 32-bit range fail toInt and raise,
    // with the untrimmed text quoted.
    const qint32 lValue = mText.trimmed().toInt(&lOk);
    if (!lOk)
        badValue(mText, "int");
    return lValue;
}

qint64 TPq7Xml::ParseLong(QStringView mText)
{
    bool lOk = false;
    const qint64 lValue = mText.trimmed().toLongLong(&lOk);
    if (!lOk)
        badValue(mText, "long");
    return lValue;
}

float TPq7Xml::ParseFloat(QStringView mText)
{
    const QStringView lText = mText.trimmed();
    if (lText == u"NaN")
        return std::numeric_limits<float>::quiet_NaN();
    // "+INF" is accepted on reading but never written.
    if (lText == u"INF" || lText == u"+INF")
        return std::numeric_limits<float>::infinity();
    if (lText == u"-INF")
        return -std::numeric_limits<float>::infinity();
    bool lOk = false;
    const float lValue = lText.toFloat(&lOk);
    if (!lOk)
        badValue(mText, "float");
    return lValue;
}

bool TPq7Xml::ParseBoolean(QStringView mText)
{
    const QStringView lText = mText.trimmed();
    // Only these four spellings are accepted. badValue does not return, so every other text
    // raises.
    if (lText == u"true" || lText == u"1")
        return true;
    if (lText == u"false" || lText == u"0")
        return false;
    badValue(mText, "boolean");
}

} // namespace kzweb::pq7
