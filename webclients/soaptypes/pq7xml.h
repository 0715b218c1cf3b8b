// XML codec of the campus web service's records: writes strictly (specified fields only, in
// table order; required elements always) and reads leniently by local name ("1"/"0" for
// booleans, array items with or without their wrapper, unknown names skipped).
//
//   QByteArray lXml = kzweb::pq7::TPq7Xml::ToXml(lAddress, "profileAddress");
//   kzweb::pq7::ProfileAddress lBack;
//   kzweb::pq7::TPq7Xml::FromXml(lXml, lBack);       // raises EkzException on unreadable XML
#pragma once

#include "webclients/soaptypes/pq7record.h"

#include <QByteArray>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace kzweb::pq7 {

class ZT_WEBCLIENTS_EXPORT TPq7Xml
{
public:
    // Writes mRec as element mQName; mNsPrefix/mNs add one namespace declaration when given.
    static void WriteRecord(QXmlStreamWriter &mOut, const TPq7Record &mRec, const QString &mQName,
                            const QString &mNsPrefix = {}, const QString &mNs = {});
    // Reads the element the reader stands on into mRec (assigning exactly the fields present);
    // the reader is left on its end element.
    static void ReadRecord(QXmlStreamReader &mIn, TPq7Record &mRec);
    // Whether the current element carries xsi:nil="true".
    static bool IsNil(const QXmlStreamReader &mIn);

    // Texts on the wire: the index of the first code unit outside the XML 1.0 character set
    // (control characters, U+FFFE, U+FFFF, a lone surrogate), -1 when there is none.
    static qsizetype InvalidCharAt(QStringView mText);
    // Raises, naming mField (never the value), when mText cannot travel unchanged.
    static void CheckText(QStringView mText, const QString &mField);
    // Element text with CR as "&#13;" (a parser would read a raw CR as LF).
    static void WriteText(QXmlStreamWriter &mOut, const QString &mText);

    // A record as a stand-alone document, and back (the root element's name is not checked).
    static QByteArray ToXml(const TPq7Record &mRec, const QString &mElementName);
    static void FromXml(const QByteArray &mXml, TPq7Record &mRec);

    // Wire texts of the value types; the parsers raise EkzException on text they cannot read.
    static QString FloatText(float mValue);
    static qint32 ParseInt(QStringView mText);
    static qint64 ParseLong(QStringView mText);
    static float ParseFloat(QStringView mText);
    static bool ParseBoolean(QStringView mText);
};

} // namespace kzweb::pq7
