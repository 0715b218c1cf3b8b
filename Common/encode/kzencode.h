// Base64 (MIME lines of 76 with CR LF, plus an unbroken form for headers), the fixed-table
// URL encoding and yEnc decoding. String forms encode UTF-8 and decode UTF-8 when valid,
// else Windows-1252, so no character is lost.
#pragma once

#include "Common/commonexport.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kz {

class ZT_COMMON_EXPORT TkzEncode
{
public:
    static QString StreamToBase64(QIODevice &mInput);
    // Writes at mStream's current position, then sets the position to 0.
    static void Base64ToStream(const QString &mString, QIODevice &mStream);
    static QString BytesToBase64(const QByteArray &mInput);
    static QString StringToBase64(const QString &mInput);
    static QByteArray AnsiStringToBase64(const QByteArray &mInput);
    // Decoders skip CR/LF; malformed input raises EkzException.
    static QByteArray Base64ToBytes(const QByteArray &mInput);
    static QByteArray Base64ToBytes(const QString &mInput);
    static QString Base64ToString(const QString &mInput);
    static QByteArray Base64ToAnsiString(const QByteArray &mInput);
    // One line, no breaks: for HTTP headers such as Basic authorisation.
    static QString BytesToBase64Unbroken(const QByteArray &mInput);
    static QString StringToBase64Unbroken(const QString &mInput);
    static QByteArray YEncStringToString(const QByteArray &mInput);
    static QString UrlEncode(const QString &mInput);
    // Unknown "%xx" stays as it is. UrlDecode2 decodes twice: never for path, SQL or login decisions.
    static QString UrlDecode(const QString &mInput);
    static QString UrlDecode2(const QString &mInput);
};

} // namespace kz
