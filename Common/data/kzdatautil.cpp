/*
 * Converts between the library's day-number date-times and Qt date-times carried in the UTC spec,
 * and reads typed-in date, integer and float texts. It also writes database and display date
 * texts, splits comma name lists and masks values of secret columns. ToQDateTime and FromQDateTime
 * are the bridge: the text writers fall back on them wherever their hand-built fast paths do not
 * apply, and the parser returns UTC-spec values so no zone rule shifts them later. The functions
 * keep no state except the expressions ParseDateTimeText compiles once.
 */
#include "Common/data/kzdatautil.h"

#include "Common/log/kzlog.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace kz::data {

// Splits the day number into calendar and clock parts and rebuilds them under the UTC spec, so the
// wall-clock reading survives unchanged.
QDateTime ToQDateTime(TDateTime mValue)
{
    int y, mo, d, h, n, sec, ms;
    TkzDateTime::DecodeDateTime(mValue, y, mo, d, h, n, sec, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, n, sec, ms), Qt::UTC);
}

// The time becomes a fraction of 86400000 ms and an invalid value gives 0. For a negative day
// number the fraction is subtracted, so the whole part carries the sign and the fraction keeps its
// size: day -1 at 06:00 gives -1.25.
TDateTime FromQDateTime(const QDateTime &mValue)
{
    if (!mValue.isValid())
        return 0;
    const TDateTime lDays = TkzDateTime::FromQDate(mValue.date());
    const double lFrac = mValue.time().msecsSinceStartOfDay() / 86400000.0;
    return lDays >= 0 ? lDays + lFrac : lDays - lFrac;
}

bool ParseDateTimeText(const QString &mText, QDateTime &mValue)
{
    static const QRegularExpression lIso(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3})\d*)?)?)?Z?\s*$)"));
    static const QRegularExpression lGerman(
        QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{2,4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    static const QRegularExpression lTime(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3})\d*)?)?\s*$)"));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // the usual database spellings "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss" without the expressions
    const qsizetype n = mText.size();
    const QChar *c = mText.constData();
    // Reads mCount ASCII digits at mPos into mOut. Any other character fails without writing mOut.
    auto digits = [c](qsizetype mPos, int mCount, int &mOut) {
        int v = 0;
        for (int i = 0; i < mCount; ++i) {
            const char16_t u = c[mPos + i].unicode();
            if (u < '0' || u > '9')
                return false;
            v = v * 10 + (u - '0');
        }
        mOut = v;
        return true;
    };
    // The length test runs first, so the fixed positions are read only when the text has exactly
    // 10 or 19 characters. Position 10 may hold a blank or a T.
    const bool lPlain = (n == 10 || n == 19) && c[4] == u'-' && c[7] == u'-' && digits(0, 4, y) &&
                        digits(5, 2, mo) && digits(8, 2, d) &&
                        (n == 10 || ((c[10] == u' ' || c[10] == u'T') && c[13] == u':' && c[16] == u':' &&
                                     digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, s)));
    // A failed fast path may already have written some parts through the lambda, so they are reset
    // before the expressions fill them.
    if (!lPlain)
        y = mo = d = h = mi = s = 0;
    QRegularExpressionMatch m;
    if (lPlain) {
        // parts read above
    } else if ((m = lIso.match(mText)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
        if (!m.captured(7).isEmpty())
            ms = m.captured(7).leftJustified(3, '0').toInt();
    } else if ((m = lGerman.match(mText)).hasMatch()) {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
        // Two-digit years pivot at 50, so 49 gives 2049 and 50 gives 1950. Three-digit years stay
        // as written.
        if (m.captured(3).size() == 2)
            y += y < 50 ? 2000 : 1900;
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
    } else if ((m = lTime.match(mText)).hasMatch()) {
        // A bare time is placed on the same fixed day that Coerce uses for QTime values.
        y = 1899;
        mo = 12;
        d = 30;
        h = m.captured(1).toInt();
        mi = m.captured(2).toInt();
        s = m.captured(3).toInt();
        if (!m.captured(4).isEmpty())
            ms = m.captured(4).leftJustified(3, '0').toInt();
    } else {
        return false;
    }
    const QDate lDate(y, mo, d);
    const QTime lTime2(h, mi, s, ms);
    // Ranges are checked only here. A day 31 in a 30-day month, or hour 25, passes the expressions
    // but returns false here and leaves mValue untouched.
    if (!lDate.isValid() || !lTime2.isValid())
        return false;
    mValue = QDateTime(lDate, lTime2, Qt::UTC);
    return true;
}

QDateTime Naive(const QDateTime &mValue)
{
    // The wall-clock date and time are kept and only the spec is replaced, so 10:00 local stays
    // 10:00 and no offset is applied.
    if (mValue.timeSpec() == Qt::UTC)
        return mValue;
    return QDateTime(mValue.date(), mValue.time(), Qt::UTC);
}

namespace {
bool inYearRange(const QDateTime &mValue)
{
    const int y = mValue.date().year();
    return mValue.isValid() && y >= 1 && y <= 9999;
}
} // namespace

QString DbDateTimeText(const QDateTime &mValue)
{
    if (!inYearRange(mValue))
        return mValue.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDate d = mValue.date();
    const QTime t = mValue.time();
    // The hand-built path needs whole seconds and a four-digit year. Values with milliseconds, or
    // years below 1000, go through MySQLDateTime on the day number.
    if (t.msec() == 0 && d.year() >= 1000) {
        // whole seconds: the digits straight from the parts (same text as the date-time number gives)
        char16_t b[19];
        auto put = [&b](int mPos, int mValue, int mDigits) {
            for (int i = mDigits - 1; i >= 0; --i, mValue /= 10)
                b[mPos + i] = char16_t(u'0' + mValue % 10);
        };
        put(0, d.year(), 4);
        b[4] = u'-';
        put(5, d.month(), 2);
        b[7] = u'-';
        put(8, d.day(), 2);
        b[10] = u' ';
        put(11, t.hour(), 2);
        b[13] = u':';
        put(14, t.minute(), 2);
        b[16] = u':';
        put(17, t.second(), 2);
        return QString(reinterpret_cast<const QChar *>(b), 19);
    }
    return TkzDateTime::MySQLDateTime(FromQDateTime(mValue));
}

QString DisplayDateTimeText(const QDateTime &mValue)
{
    if (!inYearRange(mValue))
        return mValue.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // Anything below one second past midnight counts as no time, so 00:00:00.400 shows the date
    // only.
    const bool lMidnight = mValue.time().msecsSinceStartOfDay() < 1000;
    return TkzDateTime::FormatDateTime(lMidnight ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss"),
                                       FromQDateTime(mValue));
}

bool ParseInt64(const QString &mText, qint64 &mValue)
{
    // The sign is skipped only for the prefix test, so "-$10" and "+0x1F" are refused just like
    // "$10". The untrimmed text still goes to TryStrToInt64.
    QStringView t = QStringView(mText).trimmed();
    if (!t.isEmpty() && (t[0] == '+' || t[0] == '-'))
        t = t.mid(1);
    if (t.startsWith('$') || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return false;
    return TryStrToInt64(mText, mValue);
}

bool ParseDouble(const QString &mText, double &mValue)
{
    if (TryStrToFloat(mText, mValue, TkzFormatSettings::Invariant()))
        return true;
    // The German reading is tried only for exactly one comma and no dot. "1,5" gives 1.5, while
    // "1.234,5" is refused once the invariant reading fails.
    return mText.count(',') == 1 && !mText.contains('.') && TryStrToFloat(mText, mValue, TkzFormatSettings::German());
}

QString FloatText(double mValue)
{
    return QString::number(mValue, 'g', QLocale::FloatingPointShortest);
}

QStringList NameList(const QString &mCommaList)
{
    QStringList r;
    // " a, ,B" yields "a" and "b": blank items are dropped, and an empty input gives an empty
    // list.
    for (const QString &s : mCommaList.split(',')) {
        const QString t = s.trimmed();
        if (!t.isEmpty())
            r << kzLowerAZ(t);
    }
    return r;
}

bool NameListContains(const QStringList &mFolded, const QString &mName)
{
    // mFolded must already be folded, as NameList returns it; only mName is folded here.
    return mFolded.contains(kzLowerAZ(mName));
}

bool IsSecretName(const QString &mName)
{
    const QString n = kzLowerAZ(mName);
    // Every word matches as a substring except "pwd", which must be the whole folded name.
    return n.contains(QLatin1String("password")) || n.contains(QLatin1String("passwort")) || n == QLatin1String("pwd") ||
           n.contains(QLatin1String("passwd")) || n.contains(QLatin1String("secret")) ||
           n.contains(QLatin1String("token")) || n.contains(QLatin1String("cookie")) ||
           n.contains(QLatin1String("authorization")) || n.contains(QLatin1String("passphrase"));
}

QString MaskedValue(const QString &mFieldName, const QString &mValue)
{
    // An empty secret stays empty, so a dump still tells unset from set.
    if (IsSecretName(mFieldName))
        return mValue.isEmpty() ? mValue : QStringLiteral("***");
    return TkzLog::Mask(mValue);
}

} // namespace kz::data
