/*
 * Implements TkzDateTimeStr's static helpers. Most of them forward to TkzDateTime. The rest read
 * date texts by the characters at fixed 1-based positions, rebuild them in German order, and check
 * strict German or ISO dates through one shared helper that splits, range-checks and then encodes.
 * Several helpers treat the zero TDateTime as "no value": they return a default or zero instead of
 * converting it.
 */
#include "Common/datetime/kzdatetimestr.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"
#include "Common/log/kzlog.h"

#include <QStringList>
#include <cmath>

namespace kz {

namespace {

// The character at 1-based position mPos is mChar.
bool at(const QString &s, int mPos, char mChar)
{
    // The size test comes before indexing, so asking for position 3 of "12" gives false instead of
    // reading past the end.
    return s.size() >= mPos && s[mPos - 1] == QLatin1Char(mChar);
}

// Exactly three integers separated by mSep, in the order of mYearFirst; the day must exist.
bool strictDate(const QString &s, char mSep, bool mYearFirst, TDateTime &d)
{
    // d is cleared first, so every false return below leaves it at zero, as callers of
    // IsGermanDate and IsISODate expect.
    d = 0;
    const QStringList lParts = s.split(QLatin1Char(mSep));
    if (lParts.size() != 3)
        return false;
    int lValues[3];
    for (int i = 0; i < 3; ++i)
        if (!TryStrToInt(lParts[i], lValues[i]))
            return false;
    const int y = mYearFirst ? lValues[0] : lValues[2];
    const int m = lValues[1];
    const int t = mYearFirst ? lValues[2] : lValues[0];
    // These are only coarse ranges. For example, "31.02.2024" passes here with t = 31, and whether
    // that day exists is left to TryEncodeDate.
    if (y < 1000 || y > 3000 || m < 1 || m > 12 || t < 1 || t > 31)
        return false;
    return TkzDateTime::TryEncodeDate(y, m, t, d);
}

} // namespace

QString TkzDateTimeStr::MySQLDate(TDateTime d) { return TkzDateTime::MySQLDate(d); }
QString TkzDateTimeStr::MySQLDate() { return TkzDateTime::MySQLDate(); }
QString TkzDateTimeStr::MySQLDateTime(TDateTime d) { return TkzDateTime::MySQLDateTime(d); }
QString TkzDateTimeStr::MySQLDateTime() { return TkzDateTime::MySQLDateTime(); }
QString TkzDateTimeStr::MySQLTime(TDateTime d) { return TkzDateTime::MySQLTime(d); }
QString TkzDateTimeStr::MySQLTime() { return TkzDateTime::MySQLTime(); }
QString TkzDateTimeStr::MySQLTimeS(TDateTime d) { return TkzDateTime::MySQLTimeS(d); }
QString TkzDateTimeStr::MySQLTimeS() { return TkzDateTime::MySQLTimeS(); }
QString TkzDateTimeStr::MySQLDateM(TDateTime d) { return TkzDateTime::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), d); }
QString TkzDateTimeStr::MySQLDateM() { return MySQLDateM(TkzDateTime::Now()); }

QString TkzDateTimeStr::DateToGerman(TDateTime d)
{
    return TkzDateTime::FormatAs(d, dtfDateGerman);
}

QString TkzDateTimeStr::DateToGerman(const QString &s)
{
    switch (GetFormat(s)) {
    case kz_df_sort:
        // For example, "2024-03-07 12:00" gives mid(8,2) = "07", mid(5,2) = "03" and left(4) =
        // "2024", so the result is "07.03.2024". The time part is dropped here, while the german,
        // slash and dash cases return the whole text, including anything after position 10.
        return s.mid(8, 2) + QLatin1Char('.') + s.mid(5, 2) + QLatin1Char('.') + s.left(4);
    case kz_df_german:
        return s;
    case kz_df_slash:
        return QString(s).replace(QLatin1Char('/'), QLatin1Char('.'));
    case kz_df_dash:
        return QString(s).replace(QLatin1Char('-'), QLatin1Char('.'));
    case kz_df_invalid:
    default:
        return QString();
    }
}

TkzDateFormat TkzDateTimeStr::GetFormat(const QString &s)
{
    if (s.size() < 10)
        return kz_df_invalid;
    // Only the first 10 characters decide the form, so a trailing time does not change the result.
    const QString f = s.left(10);
    if (at(f, 3, '.') && at(f, 6, '.'))
        return kz_df_german;
    if (at(f, 5, '-') && at(f, 8, '-'))
        return kz_df_sort;
    if (at(f, 3, '-') && at(f, 6, '-'))
        return kz_df_dash;
    if (at(f, 3, '/') && at(f, 6, '/'))
        return kz_df_slash;
    return kz_df_invalid;
}

TkzDateTimeType TkzDateTimeStr::GetType(const QString &s)
{
    if (s.size() < 6)
        return kz_dtt_invalid;
    // For example, "01.02.2000 10:00" gives datetime. "10:30" has only 5 characters and is
    // invalid, while "10:30:00" gives time.
    if (at(s, 3, '.') && at(s, 6, '.'))
        return s.contains(QLatin1Char(':')) ? kz_dtt_datetime : kz_dtt_date;
    if (at(s, 3, ':'))
        return kz_dtt_time;
    return kz_dtt_invalid;
}

TDateTime TkzDateTimeStr::GermanToDate(const QString &s)
{
    // The text is logged before it is checked, so rejected input is logged too.
    TkzLog::Send(QStringLiteral("datestr"), s);
    if (s.size() != 10 || !at(s, 3, '.') || !at(s, 6, '.'))
        kzRaise(QStringLiteral("kein gültiger Datumsstring im Format 01.02.2000"));
    // For "01.02.2000" this yields year StrToInt("2000"), month StrToInt("02") and day
    // StrToInt("01"). Only the two dots and the length are checked before this point.
    return TkzDateTime::EncodeDate(StrToInt(s.mid(6, 4)), StrToInt(s.mid(3, 2)), StrToInt(s.left(2)));
}

bool TkzDateTimeStr::IsGermanDate(const QString &s)
{
    TDateTime d = 0;
    return IsGermanDate(s, d);
}

bool TkzDateTimeStr::IsGermanDate(const QString &s, TDateTime &d)
{
    return strictDate(s, '.', false, d);
}

bool TkzDateTimeStr::IsISODate(const QString &s)
{
    TDateTime d = 0;
    return IsISODate(s, d);
}

bool TkzDateTimeStr::IsISODate(const QString &s, TDateTime &d)
{
    return strictDate(s, '-', true, d);
}

TDateTime TkzDateTimeStr::FileTime2DateTime(const TkzFileTime &ft)
{
    // A file time whose halves are both zero returns 0 without any conversion. A conversion that
    // yields 0 is replaced by the current time.
    if (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0)
        return 0;
    const TDateTime d = TkzDateTime::FileTime2DateTime(ft);
    return d == 0 ? TkzDateTime::Now() : d;
}

TkzFileTime TkzDateTimeStr::DateTime2FileTime(TDateTime d)
{
    TkzFileTime lResult;
    TkzDateTime::TryDateTime2FileTime(d, lResult);
    return lResult;
}

qint64 TkzDateTimeStr::SecondsBetweenDef(TDateTime mVal1, TDateTime mVal2, qint64 mDefault)
{
    // A zero date on either side means a missing value, so no difference is computed.
    if (mVal1 == 0 || mVal2 == 0)
        return mDefault;
    // Whole milliseconds first, so 0.1 s of floating-point noise never drops a second.
    const qint64 lMs = qint64(std::llround(std::fabs(mVal1 - mVal2) * 86400000.0));
    return lMs / 1000;
}

QString TkzDateTimeStr::ToString(TDateTime d, const QString &mFormat, const QString &mZero)
{
    // The zero date never reaches the formatter; the caller's mZero text is returned as it is.
    return d == 0 ? mZero : TkzDateTime::FormatDateTime(mFormat, d);
}

bool TkzDateTimeStr::ContainsMyDateTime(const QString &s) { return TkzDateTime::ContainsMyDateTime(s); }
TDateTime TkzDateTimeStr::DateStrToDateTime(const QString &s, int mDefault) { return TkzDateTime::DateStrToDateTime(s, mDefault); }
QString TkzDateTimeStr::DateTimeToUTC(TDateTime d) { return TkzDateTime::DateTimeToUTC(d); }
QString TkzDateTimeStr::DateTimeToUTCZ(TDateTime d) { return TkzDateTime::DateTimeToUTCZ(d); }
TDateTime TkzDateTimeStr::MySQLDateToDateTime(const QString &s) { return TkzDateTime::MySQLDateToDateTime(s); }

} // namespace kz
