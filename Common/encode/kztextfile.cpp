/*
 * Turns bytes into text by byte order mark, UTF-8 check or Windows-1252, turns text back into
 * Windows-1252 bytes, and reads and writes whole text files. The 32-entry table serves both
 * directions: FromCp1252 indexes it by byte, and ToCp1252 uses a reverse hash built from it on
 * first use. Reading decodes the whole file with Decode; writing produces UTF-8 through a save
 * file.
 */
#include "Common/encode/kztextfile.h"

#include "Common/base/kzexception.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

namespace kz {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the same code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const QHash<char16_t, char> &cp1252Reverse()
{
    // Maps each table value back to its byte, 0x80 plus its index.
    static const QHash<char16_t, char> lMap = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 32; ++i)
            m.insert(kCp1252High[i], char(0x80 + i));
        return m;
    }();
    return lMap;
}

} // namespace

bool TkzTextCodec::IsValidUtf8(const QByteArray &mBytes)
{
    // Decodes the whole buffer at once; an invalid sequence anywhere sets the error flag, and the
    // text is discarded.
    QStringDecoder lDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString lText = lDecoder(mBytes);
    Q_UNUSED(lText);
    return !lDecoder.hasError();
}

QString TkzTextCodec::FromCp1252(const QByteArray &mBytes)
{
    QString lOut;
    lOut.resize(mBytes.size());
    QChar *d = lOut.data();
    for (qsizetype i = 0; i < mBytes.size(); ++i) {
        uchar b = uchar(mBytes[i]);
        // One character per byte: 0x80..0x9F come from the table, every other byte becomes the
        // code point of the same value, e.g. 0xE4 becomes U+00E4.
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return lOut;
}

QByteArray TkzTextCodec::ToCp1252(const QString &mText, bool *mLossless)
{
    QByteArray lOut;
    // One byte per UTF-16 unit, so a character outside the basic plane gives two "?".
    lOut.resize(mText.size());
    bool lOk = true;
    const auto &lRev = cp1252Reverse();
    for (qsizetype i = 0; i < mText.size(); ++i) {
        char16_t u = mText[i].unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            lOut[i] = char(u);
        } else if (auto it = lRev.constFind(u); it != lRev.constEnd()) {
            lOut[i] = it.value();
        } else {
            lOut[i] = '?';
            lOk = false;
        }
    }
    if (mLossless)
        *mLossless = lOk;
    return lOut;
}

QString TkzTextCodec::Decode(const QByteArray &mBytes)
{
    // Each byte order mark is dropped before decoding; only without one is the UTF-8 check made.
    if (mBytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(mBytes.mid(3));
    if (mBytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(mBytes.mid(2));
    }
    if (mBytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(mBytes.mid(2));
    }
    if (IsValidUtf8(mBytes))
        return QString::fromUtf8(mBytes);
    return FromCp1252(mBytes);
}

QString TkzTextFile::ReadAll(const QString &mFilename)
{
    QFile lFile(mFilename);
    if (!lFile.open(QIODevice::ReadOnly))
        kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + mFilename);
    QByteArray lBytes = lFile.readAll();
    // readAll returns no failure itself, so the device's error state is checked afterwards.
    if (lFile.error() != QFileDevice::NoError)
        kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + mFilename);
    return TkzTextCodec::Decode(lBytes);
}

QStringList TkzTextFile::SplitLines(const QString &mText)
{
    QStringList lOut;
    qsizetype lStart = 0;
    const qsizetype n = mText.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = mText[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lOut << mText.mid(lStart, i - lStart);
            // CR LF counts as one break; e.g. "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps
            // the empty middle line.
            if (c == QLatin1Char('\r') && i + 1 < n && mText[i + 1] == QLatin1Char('\n'))
                ++i;
            lStart = i + 1;
        }
    }
    // Text after the last break becomes a final line; empty text gives an empty list.
    if (lStart < n)
        lOut << mText.mid(lStart);
    return lOut;
}

QStringList TkzTextFile::ReadLines(const QString &mFilename)
{
    return SplitLines(ReadAll(mFilename));
}

void TkzTextFile::WriteAll(const QString &mFilename, const QString &mText)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile lFile(mFilename);
    if (!lFile.open(QIODevice::WriteOnly))
        kzRaise(QStringLiteral("Fehler beim Speichern der Datei: ") + mFilename);
    QByteArray lBytes = mText.toUtf8();
    if (lFile.write(lBytes) != lBytes.size() || !lFile.commit())
        kzRaise(QStringLiteral("Fehler beim Speichern der Datei: ") + mFilename);
}

void TkzTextFile::WriteLines(const QString &mFilename, const QStringList &mLines)
{
    QString lText;
    qsizetype lSize = 0;
    for (const QString &l : mLines)
        lSize += l.size() + 2;
    lText.reserve(lSize);
    for (const QString &l : mLines) {
        lText += l;
        lText += QStringLiteral("\r\n");
    }
    WriteAll(mFilename, lText);
}

} // namespace kz
