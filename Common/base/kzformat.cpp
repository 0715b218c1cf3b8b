/*
 * Implements Delphi-style Format and the text-to-number parsers, with the German settings as the
 * default. Format walks the format text once. It copies plain characters, and at each '%' it reads
 * an optional argument index, a '-' flag, a width, a precision and the type letter. Each directive
 * takes the next argument from a running index, which an index prefix resets. Number pieces come
 * from fixed, scientific and general: each builds Qt's '.'-based text and then swaps in the
 * settings' separators. TryStrToInt64 feeds TryStrToInt, which feeds StrToInt; only StrToInt
 * raises on bad input, the others return false.
 */
#include "Common/base/kzformat.h"

#include "Common/base/kzexception.h"

#include <QMetaType>
#include <QRegularExpression>
#include <climits>
#include <cmath>

namespace kz {

// The default member values are the German ones, so a default-constructed object is enough; the
// function-local static is built once, on the first call.
const TkzFormatSettings &TkzFormatSettings::German()
{
    static const TkzFormatSettings lSettings;
    return lSettings;
}

const TkzFormatSettings &TkzFormatSettings::Invariant()
{
    // Starts from the German defaults and changes only the decimal, thousands and date separators
    // and the short date format; the time formats and boolean texts stay as they are.
    static const TkzFormatSettings lSettings = [] {
        TkzFormatSettings s;
        s.DecimalSeparator = QLatin1Char('.');
        s.ThousandSeparator = QLatin1Char(',');
        s.DateSeparator = QLatin1Char('-');
        s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        return s;
    }();
    return lSettings;
}

namespace {

// The message always quotes the whole format text, not just the directive that failed.
[[noreturn]] void raiseFormat(const QString &mFormat)
{
    kzRaise(QStringLiteral("Format '%1' ungültig oder nicht kompatibel mit dem Argument").arg(mFormat));
}

} // namespace

// Char, SChar and UChar count as integers, so a character argument passes %d; Bool is not listed,
// so a boolean argument fails every integer directive.
bool IsIntegerVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Integers count as numbers, so %f and %e accept 5 as well as 5.0; strings and booleans do not.
bool IsNumberVariant(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || IsIntegerVariant(v);
}

namespace {

// Inserts thousands separators into the integral digits of a "-123456.78"-style text.
QString groupThousands(const QString &mDigits, QChar mSep)
{
    // A separator goes before each digit, except the first, whose count of remaining digits is a
    // multiple of three: "1234567" has 6 digits left at index 1 and 3 at index 4, giving
    // "1.234.567" with '.'.
    QString lOut;
    const int n = mDigits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            lOut += mSep;
        lOut += mDigits[i];
    }
    return lOut;
}

// Example with German settings, mPrec 2 and grouping: 1234567.891 becomes "1234567.89", the
// integral part is grouped to "1.234.567", and the result is "1.234.567,89". The integer path for
// 5 with mPrec 2 gives "5.00" and then "5,00".
QString fixed(const QVariant &mValue, int mPrec, bool mGroup, const TkzFormatSettings &mS)
{
    // Integers keep all their digits (a double would round beyond 2^53).
    QString lText = IsIntegerVariant(mValue)
        ? QString::number(mValue.toLongLong()) + (mPrec > 0 ? QStringLiteral(".") + QString(mPrec, QLatin1Char('0')) : QString())
        : QString::number(mValue.toDouble(), 'f', mPrec);
    // The sign is taken off before splitting so groupThousands sees only digits and never puts a
    // separator right after '-'. It is put back at the end only when a non-zero digit remains:
    // -0.001 with mPrec 2 yields "0,00".
    bool lNeg = lText.startsWith(QLatin1Char('-'));
    if (lNeg)
        lText.remove(0, 1);
    qsizetype lDot = lText.indexOf(QLatin1Char('.'));
    QString lInt = lDot < 0 ? lText : lText.left(lDot);
    QString lFrac = lDot < 0 ? QString() : lText.mid(lDot + 1);
    if (mGroup)
        lInt = groupThousands(lInt, mS.ThousandSeparator);
    QString lOut = lInt;
    if (!lFrac.isEmpty())
        lOut += mS.DecimalSeparator + lFrac;
    // "-0,00" stays "-0,00" only for a value that is negative after rounding.
    if (lNeg && lOut.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        lOut.prepend(QLatin1Char('-'));
    return lOut;
}

// mPrec counts significant digits, so Qt's 'e' form gets mPrec-1 decimals, and any value outside
// 1..18 becomes 15. Example: 12345.678 with mPrec 4 gives "1.235e+04", then "1,235E+004".
QString scientific(double mValue, int mPrec, const TkzFormatSettings &mS)
{
    if (mPrec <= 0 || mPrec > 18)
        mPrec = 15;
    QString lText = QString::number(mValue, 'e', mPrec - 1);
    qsizetype lE = lText.indexOf(QLatin1Char('e'));
    QString lMant = lText.left(lE);
    QString lExp = lText.mid(lE + 1);
    // Qt always writes a sign after the 'e'. Here it is kept and the exponent digits are padded to
    // three.
    QChar lSign = lExp[0];
    lExp.remove(0, 1);
    while (lExp.size() < 3)
        lExp.prepend(QLatin1Char('0'));
    lMant.replace(QLatin1Char('.'), mS.DecimalSeparator);
    return lMant + QLatin1Char('E') + lSign + lExp;
}

// Qt's 'g' form picks between plain and exponent notation. In exponent form the '+' sign and the
// leading zeros of the exponent are dropped: 1e20 gives "1E20" and 1.5e-7 gives "1,5E-7".
QString general(double mValue, int mPrec, const TkzFormatSettings &mS)
{
    if (mPrec <= 0 || mPrec > 18)
        mPrec = 15;
    QString lText = QString::number(mValue, 'g', mPrec);
    qsizetype lE = lText.indexOf(QLatin1Char('e'));
    if (lE >= 0) {
        QString lMant = lText.left(lE);
        QString lExp = lText.mid(lE + 1);
        QChar lSign = lExp[0];
        lExp.remove(0, 1);
        while (lExp.startsWith(QLatin1Char('0')) && lExp.size() > 1)
            lExp.remove(0, 1);
        lText = lMant + QLatin1Char('E') + (lSign == QLatin1Char('-') ? QStringLiteral("-") : QString()) + lExp;
    }
    lText.replace(QLatin1Char('.'), mS.DecimalSeparator);
    return lText;
}

} // namespace

QString Format(const QString &mFormat, const QVariantList &mArgs)
{
    return Format(mFormat, mArgs, TkzFormatSettings::German());
}

// lArg is the running argument index. nextArg raises once it leaves the list, so missing arguments
// and an index past the end both fail. Arguments left over at the end are not reported.
QString Format(const QString &mFormat, const QVariantList &mArgs, const TkzFormatSettings &mSettings)
{
    QString lOut;
    lOut.reserve(mFormat.size() + 16);
    int lArg = 0;
    const qsizetype n = mFormat.size();
    qsizetype i = 0;
    auto nextArg = [&]() -> const QVariant & {
        if (lArg < 0 || lArg >= mArgs.size())
            raiseFormat(mFormat);
        return mArgs[lArg++];
    };
    // A '*' takes the next argument, which must be an integer, before the directive's own value.
    // Otherwise ASCII digits are read. The result is false when nothing was read, and the value
    // then stays 0.
    auto readNumber = [&](int &mValue) -> bool {
        if (i < n && mFormat[i] == QLatin1Char('*')) {
            const QVariant &v = nextArg();
            if (!IsIntegerVariant(v))
                raiseFormat(mFormat);
            mValue = v.toInt();
            ++i;
            return true;
        }
        bool lAny = false;
        mValue = 0;
        // isDigit also accepts non-ASCII digits; the code-point limit keeps them out of the
        // arithmetic.
        while (i < n && mFormat[i].isDigit() && mFormat[i].unicode() < 128) {
            mValue = mValue * 10 + (mFormat[i].unicode() - '0');
            ++i;
            lAny = true;
        }
        return lAny;
    };
    while (i < n) {
        QChar c = mFormat[i];
        if (c != QLatin1Char('%')) {
            lOut += c;
            ++i;
            continue;
        }
        ++i;
        // "%%" writes one '%' and consumes no argument.
        if (i < n && mFormat[i] == QLatin1Char('%')) {
            lOut += QLatin1Char('%');
            ++i;
            continue;
        }
        // [index:]
        qsizetype lMark = i;
        // Leading digits are an argument index only when a ':' follows. Otherwise i goes back to
        // lMark and the same digits are read again as the width: "%3:s" uses argument 3, "%3s"
        // pads to width 3.
        int lNum = 0;
        bool lDigits = false;
        while (i < n && mFormat[i].unicode() >= '0' && mFormat[i].unicode() <= '9') {
            lNum = lNum * 10 + (mFormat[i].unicode() - '0');
            ++i;
            lDigits = true;
        }
        // Setting lArg moves the running index, so later directives without an index go on with
        // argument lNum+1.
        if (lDigits && i < n && mFormat[i] == QLatin1Char(':')) {
            lArg = lNum;
            ++i;
        } else {
            i = lMark;
        }
        bool lLeft = false;
        if (i < n && mFormat[i] == QLatin1Char('-')) {
            lLeft = true;
            ++i;
        }
        int lWidth = 0;
        readNumber(lWidth);
        int lPrec = -1;
        // A '.' without digits gives precision 0, and no '.' gives -1. This matters for %f
        // (default 2 only for -1) and %s (precision 0 truncates to empty).
        if (i < n && mFormat[i] == QLatin1Char('.')) {
            ++i;
            int p = 0;
            readNumber(p);
            lPrec = p;
        }
        // A '%' at the end of the text, or followed only by flags, width or precision, has no type
        // letter and raises.
        if (i >= n)
            raiseFormat(mFormat);
        // The type is lowered, so %X and %x are the same; hex digits are always written in upper
        // case.
        QChar lType = mFormat[i].toLower();
        ++i;
        const QVariant &v = nextArg();
        QString lPiece;
        switch (lType.unicode()) {
        case 'd':
        case 'u': {
            if (!IsIntegerVariant(v))
                raiseFormat(mFormat);
            qint64 lValue = v.toLongLong();
            // %u turns a negative value into its low 32 bits: -1 prints as 4294967295.
            if (lType == QLatin1Char('u') && lValue < 0)
                lValue = static_cast<qint64>(static_cast<quint32>(lValue));
            QString lDigits = QString::number(lValue < 0 ? -lValue : lValue);
            // Precision is a minimum digit count, and the zeros go after the sign: "%.4d" with -7
            // gives "-0007".
            if (lPrec > 0)
                while (lDigits.size() < lPrec)
                    lDigits.prepend(QLatin1Char('0'));
            lPiece = (lValue < 0 ? QStringLiteral("-") : QString()) + lDigits;
            break;
        }
        case 'x': {
            if (!IsIntegerVariant(v))
                raiseFormat(mFormat);
            qint64 lValue = v.toLongLong();
            // Negative values within 32-bit range print as 32-bit hex (-1 gives "FFFFFFFF");
            // smaller ones print as 64-bit hex.
            QString lDigits = lValue < 0 && lValue >= INT_MIN
                ? QString::number(static_cast<quint32>(lValue), 16)
                : QString::number(static_cast<quint64>(lValue), 16);
            lDigits = lDigits.toUpper();
            if (lPrec > 0)
                while (lDigits.size() < lPrec)
                    lDigits.prepend(QLatin1Char('0'));
            lPiece = lDigits;
            break;
        }
        case 'f':
        case 'n':
        case 'm': {
            if (!IsNumberVariant(v))
                raiseFormat(mFormat);
            // Default precision is 2, capped at 18. %n and %m group thousands and %f does not, so
            // %m with 1234.5 gives "1.234,50 €".
            lPiece = fixed(v, lPrec < 0 ? 2 : qMin(lPrec, 18), lType != QLatin1Char('f'), mSettings);
            if (lType == QLatin1Char('m'))
                lPiece += QStringLiteral(" €");
            break;
        }
        case 'e':
            if (!IsNumberVariant(v))
                raiseFormat(mFormat);
            lPiece = scientific(v.toDouble(), lPrec, mSettings);
            break;
        case 'g':
            if (!IsNumberVariant(v))
                raiseFormat(mFormat);
            lPiece = general(v.toDouble(), lPrec, mSettings);
            break;
        case 's': {
            // Double and Float go through FloatToStr so they carry the settings' decimal
            // separator. An invalid variant prints as an empty text. A precision here truncates
            // the text.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                lPiece = FloatToStr(v.toDouble(), mSettings);
            else if (v.canConvert<QString>() || !v.isValid())
                lPiece = v.toString();
            else
                raiseFormat(mFormat);
            if (lPrec >= 0 && lPiece.size() > lPrec)
                lPiece.truncate(lPrec);
            break;
        }
        case 'p':
            // Prints the argument as unsigned 64-bit hex, left-padded with zeros to 16 digits.
            lPiece = QString::number(v.toULongLong(), 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        default:
            raiseFormat(mFormat);
        }
        // Width only pads and never truncates. The '-' flag pads on the right.
        if (lPiece.size() < lWidth)
            lPiece = lLeft ? lPiece.leftJustified(lWidth, QLatin1Char(' ')) : lPiece.rightJustified(lWidth, QLatin1Char(' '));
        lOut += lPiece;
    }
    return lOut;
}

bool TryStrToFloat(const QString &mText, double &mValue, const TkzFormatSettings &mSettings)
{
    QString lText = mText.trimmed();
    if (lText.isEmpty())
        return false;
    for (QChar c : lText) {
        ushort u = c.unicode();
        bool ok = (u >= '0' && u <= '9') || u == '+' || u == '-' || u == 'e' || u == 'E' || c == mSettings.DecimalSeparator;
        if (!ok)
            return false;
    }
    if (mSettings.DecimalSeparator != QLatin1Char('.'))
        lText.replace(mSettings.DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    double d = lText.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    mValue = d;
    return true;
}

// The sign is read first and then a "$" or "0x" prefix, so "-$FF" gives -255 and "+0x10" gives 16.
// The digit check rejects blanks inside the text, a second sign, and hex letters in decimal text.
// The magnitude is parsed without its sign, so it must fit a positive qint64.
bool TryStrToInt64(const QString &mText, qint64 &mValue)
{
    QString lText = mText.trimmed();
    if (lText.isEmpty())
        return false;
    bool lNeg = false;
    if (lText[0] == QLatin1Char('-') || lText[0] == QLatin1Char('+')) {
        lNeg = lText[0] == QLatin1Char('-');
        lText.remove(0, 1);
    }
    int lBase = 10;
    if (lText.startsWith(QLatin1Char('$'))) {
        lBase = 16;
        lText.remove(0, 1);
    } else if (lText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        lBase = 16;
        lText.remove(0, 2);
    }
    if (lText.isEmpty())
        return false;
    for (QChar c : lText) {
        ushort u = c.unicode();
        bool lDigit = (u >= '0' && u <= '9') || (lBase == 16 && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')));
        if (!lDigit)
            return false;
    }
    bool ok = false;
    qint64 v = lText.toLongLong(&ok, lBase);
    if (!ok)
        return false;
    mValue = lNeg ? -v : v;
    return true;
}

// Range-checked after the 64-bit parse, so "3000000000" returns false instead of wrapping.
bool TryStrToInt(const QString &mText, int &mValue)
{
    qint64 v = 0;
    if (!TryStrToInt64(mText, v) || v < INT_MIN || v > INT_MAX)
        return false;
    mValue = static_cast<int>(v);
    return true;
}

int StrToInt(const QString &mText)
{
    int v = 0;
    if (!TryStrToInt(mText, v))
        kzRaise(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(mText));
    return v;
}

// Uses the general form with 15 significant digits.
QString FloatToStr(double mValue, const TkzFormatSettings &mSettings)
{
    return general(mValue, 15, mSettings);
}

} // namespace kz
