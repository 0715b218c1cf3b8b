/*
 * Converts between bytes, text, Base64, percent codes and yEnc through static methods built on a
 * few local helpers. Encoders either break Base64 into 76-character MIME lines or keep it on one
 * line; decoders strip line breaks and raise on malformed input. URL encoding and decoding share
 * one fixed table of characters and percent codes, and UrlDecode2 uses an extended copy of it.
 * Text is encoded as UTF-8 and decoded as UTF-8 or Windows-1252, as TkzTextCodec decides.
 */
#include "Common/encode/kzencode.h"

#include "Common/base/kzexception.h"
#include "Common/encode/kztextfile.h"

namespace kz {

namespace {

constexpr qint64 kChunk = 1048576;

const QList<QPair<QString, QString>> &urlTable()
{
    static const QList<QPair<QString, QString>> lTable = [] {
        QList<QPair<QString, QString>> t;
        // Each character maps to "%" plus two uppercase hex digits of its code, e.g. "/" to "%2F"
        // and " " to "%20"; this order is the order of every lookup.
        const char lChars[] = "\n\r !#$%&'()*+,/:;=?@[]";
        for (const char *c = lChars; *c; ++c)
            t.append({QString(QLatin1Char(*c)),
                      QStringLiteral("%") + QString::number(uchar(*c), 16).toUpper().rightJustified(2, QLatin1Char('0'))});
        return t;
    }();
    return lTable;
}

const QList<QPair<QString, QString>> &urlTable2()
{
    static const QList<QPair<QString, QString>> lTable = [] {
        QList<QPair<QString, QString>> t;
        // Ahead of the "/", ":" and "?" entries, a double-encoded form such as "%252F" is added
        // for the same character.
        for (const auto &e : urlTable()) {
            if (e.second == QLatin1String("%2F"))
                t.append({QStringLiteral("/"), QStringLiteral("%252F")});
            if (e.second == QLatin1String("%3A"))
                t.append({QStringLiteral(":"), QStringLiteral("%253A")});
            if (e.second == QLatin1String("%3F"))
                t.append({QStringLiteral("?"), QStringLiteral("%253F")});
            t.append(e);
        }
        return t;
    }();
    return lTable;
}

QString mimeLines(const QByteArray &mBase64)
{
    QString lOut;
    // Reserves the Base64 length plus two per complete 76-character line; e.g. 152 characters give
    // two lines with one CR LF between them and none at the end.
    lOut.reserve(mBase64.size() + mBase64.size() / 76 * 2);
    for (qsizetype i = 0; i < mBase64.size(); i += 76) {
        if (i > 0)
            lOut += QStringLiteral("\r\n");
        lOut += QLatin1String(mBase64.constData() + i, qMin<qsizetype>(76, mBase64.size() - i));
    }
    return lOut;
}

QByteArray decode(QByteArray mInput)
{
    // Line breaks go first, since the strict decoding mode below treats CR and LF as invalid.
    mInput.replace('\r', QByteArray()).replace('\n', QByteArray());
    auto lResult = QByteArray::fromBase64Encoding(mInput, QByteArray::AbortOnBase64DecodingErrors);
    if (!lResult)
        kzRaise(QStringLiteral("Ungültige Base64-Daten"));
    return *lResult;
}

QByteArray latinBytes(const QString &mInput)
{
    // Any character above 0x7F raises before toLatin1, so only ASCII reaches the decoder.
    for (QChar c : mInput)
        if (c.unicode() > 0x7F)
            kzRaise(QStringLiteral("Ungültige Base64-Daten"));
    return mInput.toLatin1();
}

} // namespace

QString TkzEncode::BytesToBase64(const QByteArray &mInput) { return mimeLines(mInput.toBase64()); }
QString TkzEncode::BytesToBase64Unbroken(const QByteArray &mInput) { return QString::fromLatin1(mInput.toBase64()); }
QString TkzEncode::StringToBase64(const QString &mInput) { return BytesToBase64(mInput.toUtf8()); }
QString TkzEncode::StringToBase64Unbroken(const QString &mInput) { return BytesToBase64Unbroken(mInput.toUtf8()); }

QByteArray TkzEncode::AnsiStringToBase64(const QByteArray &mInput)
{
    return mimeLines(mInput.toBase64()).toLatin1();
}

QByteArray TkzEncode::Base64ToBytes(const QByteArray &mInput) { return decode(mInput); }
QByteArray TkzEncode::Base64ToBytes(const QString &mInput) { return decode(latinBytes(mInput)); }

QString TkzEncode::Base64ToString(const QString &mInput)
{
    const QByteArray lBytes = Base64ToBytes(mInput);
    // Bytes that are not valid UTF-8 are read as Windows-1252, which gives every byte a character.
    return TkzTextCodec::IsValidUtf8(lBytes) ? QString::fromUtf8(lBytes) : TkzTextCodec::FromCp1252(lBytes);
}

QByteArray TkzEncode::Base64ToAnsiString(const QByteArray &mInput) { return decode(mInput); }

QString TkzEncode::StreamToBase64(QIODevice &mInput)
{
    // The stream must be readable and seekable; it is always read from position 0, whatever its
    // current position.
    if (!mInput.isReadable() || !mInput.seek(0))
        kzRaise(QStringLiteral("Der Datenstrom kann nicht gelesen werden"));
    QByteArray lBuffer;
    if (!mInput.isSequential() && mInput.size() > 0)
        lBuffer.reserve(mInput.size());
    for (;;) {
        const QByteArray lPart = mInput.read(kChunk);
        if (lPart.isEmpty())
            break;
        lBuffer += lPart;
    }
    return BytesToBase64(lBuffer);
}

void TkzEncode::Base64ToStream(const QString &mString, QIODevice &mStream)
{
    const QByteArray lBytes = Base64ToBytes(mString);
    for (qsizetype i = 0; i < lBytes.size(); i += kChunk) {
        const qint64 n = qMin<qint64>(kChunk, lBytes.size() - i);
        // A short write raises; chunks written before it stay in the stream.
        if (mStream.write(lBytes.constData() + i, n) != n)
            kzRaise(QStringLiteral("Der Datenstrom kann nicht geschrieben werden"));
    }
    if (!mStream.seek(0))
        kzRaise(QStringLiteral("Der Datenstrom kann nicht positioniert werden"));
}

QByteArray TkzEncode::YEncStringToString(const QByteArray &mInput)
{
    QByteArray lOut;
    lOut.reserve(mInput.size());
    for (qsizetype i = 0; i < mInput.size(); ++i) {
        uchar c = uchar(mInput[i]);
        // "=" escapes the next byte, which loses another 64 before the common 42; a "=" in the
        // last position is decoded as a plain byte. E.g. "k" (107) gives "A" (65).
        if (c == '=' && i + 1 < mInput.size()) {
            ++i;
            c = uchar(uchar(mInput[i]) - 64);
        }
        lOut += char(uchar(c - 42));
    }
    return lOut;
}

QString TkzEncode::UrlEncode(const QString &mInput)
{
    QString lOut;
    lOut.reserve(mInput.size());
    for (QChar c : mInput) {
        bool lDone = false;
        // Linear search per character; characters missing from the table, such as letters, digits
        // and non-ASCII, pass unchanged, e.g. "a b" becomes "a%20b".
        for (const auto &e : urlTable()) {
            if (e.first[0] == c) {
                lOut += e.second;
                lDone = true;
                break;
            }
        }
        if (!lDone)
            lOut += c;
    }
    return lOut;
}

QString TkzEncode::UrlDecode(const QString &mInput)
{
    QString lOut;
    lOut.reserve(mInput.size());
    for (qsizetype i = 0; i < mInput.size(); ++i) {
        const QChar c = mInput[i];
        if (c == QLatin1Char('%')) {
            // Up to three characters; a "%" near the end yields a shorter view that matches no
            // code and is kept literally.
            const QStringView lCode = QStringView(mInput).mid(i, 3);
            bool lFound = false;
            for (const auto &e : urlTable()) {
                if (lCode == e.second) {
                    lOut += e.first;
                    // Together with the loop's increment, this moves past both hex digits.
                    i += 2;
                    lFound = true;
                    break;
                }
            }
            if (!lFound)
                lOut += c;
        } else if (c == QLatin1Char('+')) {
            lOut += QLatin1Char(' ');
        } else {
            lOut += c;
        }
    }
    return lOut;
}

QString TkzEncode::UrlDecode2(const QString &mInput)
{
    QString lOut = mInput;
    // Replaces every occurrence of each code in table order, so one replacement's output can be
    // matched by a later pair: "%252F" first loses "%25" to "%", then the resulting "%2F" becomes
    // "/".
    for (const auto &e : urlTable2())
        lOut.replace(e.second, e.first, Qt::CaseSensitive);
    return lOut;
}

} // namespace kz
