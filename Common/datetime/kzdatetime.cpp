/*
 * Converts between the TDateTime day count and calendar fields, Qt date types, fixed-width
 * database texts, pattern-formatted output and operating-system file times. EncodeDate counts
 * whole days from kEpoch and EncodeTime adds the time as a fraction of a day. DecodeDateTime
 * inverts both, and the formatters and ToQDateTime all go through it. The parsers slice fields
 * either at fixed positions chosen by text length or by separators or a regular expression, then
 * rebuild the value through the encode routines, so out-of-range fields raise or return false.
 * combine applies one sign rule for negative values everywhere.
 */
#include "Common/datetime/kzdatetime.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"
#include "Common/strings/kzstr.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace kz {

namespace {

// Day 0 of TDateTime; for example 2000-01-01 encodes as 36526.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

const QString &badDateText()
{
    static const QString lText = QStringLiteral("kein gültiger Datumsstring im Format 2000-01-02");
    return lText;
}

// 1-based field of mText converted with the integer rules of the system.
int field(const QString &mText, int mPos, int mLen)
{
    // Positions are 1-based, so field(s, 6, 2) reads s[5] and s[6].
    return StrToInt(mText.mid(mPos - 1, mLen));
}

TDateTime combine(TDateTime mDate, TDateTime mTime)
{
    // For dates before the epoch, the time is kept as an absolute fraction. Date -1 plus 06:00
    // (0.25) gives -1.25, which DecodeDateTime reads back as 1899-12-29 06:00.
    return mDate < 0 ? mDate - mTime : mDate + mTime;
}

TDateTime readFixed(const QString &s, bool mLong)
{
    // The length alone chooses the layout, and separator characters are never checked. Example:
    // "2000-01-02 03:04" (16) reads its year at 1, month at 6, day at 9, hour at 12 and minute at
    // 15.
    switch (s.size()) {
    case 5:
        return TkzDateTime::EncodeTime(field(s, 1, 2), field(s, 4, 2), 0, 0);
    case 8:
        return TkzDateTime::EncodeTime(field(s, 1, 2), field(s, 4, 2), field(s, 7, 2), 0);
    case 10:
        return TkzDateTime::EncodeDate(field(s, 1, 4), field(s, 6, 2), field(s, 9, 2));
    case 16:
        return combine(TkzDateTime::EncodeDate(field(s, 1, 4), field(s, 6, 2), field(s, 9, 2)),
                       TkzDateTime::EncodeTime(field(s, 12, 2), field(s, 15, 2), 0, 0));
    case 19:
        return combine(TkzDateTime::EncodeDate(field(s, 1, 4), field(s, 6, 2), field(s, 9, 2)),
                       TkzDateTime::EncodeTime(field(s, 12, 2), field(s, 15, 2), field(s, 18, 2), 0));
    case 20:
        // Lengths 20 and 24 drop their last character, e.g. "2000-01-02T03:04:05Z" is read as its
        // first 19 characters; without mLong they fall through to 0.
        if (!mLong)
            break;
        return readFixed(s.left(19), mLong);
    case 23:
        return combine(TkzDateTime::EncodeDate(field(s, 1, 4), field(s, 6, 2), field(s, 9, 2)),
                       TkzDateTime::EncodeTime(field(s, 12, 2), field(s, 15, 2), field(s, 18, 2), field(s, 21, 3)));
    case 24:
        if (!mLong)
            break;
        return readFixed(s.left(23), mLong);
    default:
        break;
    }
    // Any other length gives 0 (the epoch) instead of raising.
    return 0;
}

bool passesCheck(const QString &s)
{
    // Accepts either a date start ("yyyy-") or a time start ("hh:").
    return s.size() >= 5 && (s[4] == QLatin1Char('-') || s[2] == QLatin1Char(':'));
}

const char *const kMonthShort[12] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const char *const kMonthLong[12] = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                                    "Juli", "August", "September", "Oktober", "November", "Dezember"};
const char *const kDayShort[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char *const kDayLong[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};

// Zero-pads to at least two digits: 7 becomes "07".
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

} // namespace

bool TkzDateTime::TryEncodeDate(int mYear, int mMonth, int mDay, TDateTime &mResult)
{
    // The year range keeps results within four-digit years; QDate checks months and days,
    // including leap years.
    if (mYear < 1 || mYear > 9999)
        return false;
    QDate lDate(mYear, mMonth, mDay);
    if (!lDate.isValid())
        return false;
    mResult = double(kEpoch.daysTo(lDate));
    return true;
}

bool TkzDateTime::TryEncodeTime(int mHour, int mMin, int mSec, int mMSec, TDateTime &mResult)
{
    if (mHour < 0 || mHour > 23 || mMin < 0 || mMin > 59 || mSec < 0 || mSec > 59 || mMSec < 0 || mMSec > 999)
        return false;
    // Example: 12:00:00.000 gives 43200000 / 86400000 = 0.5. The largest input, 23:59:59.999, is
    // 86399999 ms and fits in an int.
    mResult = double(((mHour * 60 + mMin) * 60 + mSec) * 1000 + mMSec) / double(kMsPerDay);
    return true;
}

TDateTime TkzDateTime::EncodeDate(int mYear, int mMonth, int mDay)
{
    TDateTime lResult = 0;
    if (!TryEncodeDate(mYear, mMonth, mDay, lResult))
        kzRaise(QStringLiteral("Ungültiges Datum: %1-%2-%3").arg(mYear).arg(mMonth).arg(mDay));
    return lResult;
}

TDateTime TkzDateTime::EncodeTime(int mHour, int mMin, int mSec, int mMSec)
{
    TDateTime lResult = 0;
    if (!TryEncodeTime(mHour, mMin, mSec, mMSec, lResult))
        kzRaise(QStringLiteral("Ungültige Uhrzeit: %1:%2:%3.%4").arg(mHour).arg(mMin).arg(mSec).arg(mMSec));
    return lResult;
}

void TkzDateTime::DecodeDateTime(TDateTime mDateTime, int &mYear, int &mMonth, int &mDay, int &mHour, int &mMin,
                                 int &mSec, int &mMSec)
{
    // The whole part is the day and the absolute fraction is the time, matching combine's sign
    // rule.
    double lDays = std::trunc(mDateTime);
    qint64 lMs = qRound64(std::fabs(mDateTime - lDays) * kMsPerDay);
    // Rounding can reach a full day, e.g. 0.99999999999 rounds to 86400000 ms; that day is carried
    // so the time becomes 00:00:00.000 of the next day.
    if (lMs >= kMsPerDay) {
        lMs -= kMsPerDay;
        lDays += mDateTime < 0 ? -1 : 1;
    }
    QDate lDate = kEpoch.addDays(qint64(lDays));
    mYear = lDate.year();
    mMonth = lDate.month();
    mDay = lDate.day();
    mHour = int(lMs / 3600000);
    mMin = int(lMs / 60000 % 60);
    mSec = int(lMs / 1000 % 60);
    mMSec = int(lMs % 1000);
}

TDateTime TkzDateTime::FromQDate(const QDate &mDate)
{
    return mDate.isValid() ? double(kEpoch.daysTo(mDate)) : 0;
}

TDateTime TkzDateTime::FromQDateTime(const QDateTime &mDateTime)
{
    if (!mDateTime.isValid())
        return 0;
    // Converted to local time first, so the day count and fraction describe the local wall clock.
    const QDateTime lLocal = mDateTime.toLocalTime();
    const QTime t = lLocal.time();
    return combine(FromQDate(lLocal.date()), double(t.msecsSinceStartOfDay()) / double(kMsPerDay));
}

QDateTime TkzDateTime::ToQDateTime(TDateTime mDateTime)
{
    int y, m, d, h, n, s, z;
    DecodeDateTime(mDateTime, y, m, d, h, n, s, z);
    // The decoded fields are taken as local time, the reverse of FromQDateTime.
    return QDateTime(QDate(y, m, d), QTime(h, n, s, z), Qt::LocalTime);
}

TDateTime TkzDateTime::Now() { return FromQDateTime(QDateTime::currentDateTime()); }
TDateTime TkzDateTime::Date() { return FromQDate(QDate::currentDate()); }

QString TkzDateTime::FormatDateTime(const QString &mPattern, TDateTime mDateTime)
{
    int y, mo, d, h, n, s, z;
    DecodeDateTime(mDateTime, y, mo, d, h, n, s, z);
    const QDate lDate(y, mo, d);
    QString lOut;
    QChar lLast = QLatin1Char(' ');
    const qsizetype lLen = mPattern.size();
    qsizetype i = 0;
    while (i < lLen) {
        QChar c = mPattern[i];
        // Text in double or single quotes is copied without its quotes; an unclosed quote runs to
        // the end of the pattern.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = mPattern.indexOf(c, i + 1);
            if (j < 0)
                j = lLen;
            lOut += QStringView(mPattern).mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        // A run of the same letter, compared after kzUpperAZ folding, forms one token, and its
        // length picks the form. Example: "yyyy" gives "2000", and both "y" and "yy" give "00".
        QChar u = kzUpperAZ(c);
        qsizetype k = i;
        while (k < lLen && kzUpperAZ(mPattern[k]) == u)
            ++k;
        const qsizetype lCount = k - i;
        switch (u.unicode()) {
        case 'Y':
            lOut += lCount <= 2 ? two(y % 100) : QString::number(y).rightJustified(4, QLatin1Char('0'));
            break;
        case 'M':
            // "m" right after an hour token means minutes, e.g. "hh:mm" gives minutes because ":"
            // does not change lLast. lLast is then set to N so a following "mm" is read as the
            // month again.
            if (lLast == QLatin1Char('H')) {
                lOut += lCount >= 2 ? two(n) : QString::number(n);
                u = QLatin1Char('N');
            } else if (lCount >= 4) {
                lOut += QString::fromUtf8(kMonthLong[mo - 1]);
            } else if (lCount == 3) {
                lOut += QString::fromUtf8(kMonthShort[mo - 1]);
            } else {
                lOut += lCount == 2 ? two(mo) : QString::number(mo);
            }
            break;
        case 'D':
            // dayOfWeek runs from 1 (Monday) to 7 (Sunday); % 7 maps Sunday to 0, the first entry
            // of the day tables.
            if (lCount >= 4)
                lOut += QString::fromUtf8(kDayLong[lDate.dayOfWeek() % 7]);
            else if (lCount == 3)
                lOut += QString::fromUtf8(kDayShort[lDate.dayOfWeek() % 7]);
            else
                lOut += lCount == 2 ? two(d) : QString::number(d);
            break;
        case 'H':
            lOut += lCount >= 2 ? two(h) : QString::number(h);
            break;
        case 'N':
            lOut += lCount >= 2 ? two(n) : QString::number(n);
            break;
        case 'S':
            lOut += lCount >= 2 ? two(s) : QString::number(s);
            break;
        case 'Z':
            lOut += lCount >= 3 ? QString::number(z).rightJustified(3, QLatin1Char('0')) : QString::number(z);
            break;
        case '/':
            // "/" and ":" are replaced by the German separators, one for each character in the
            // run.
            lOut += QString(lCount, TkzFormatSettings::German().DateSeparator);
            break;
        case ':':
            lOut += QString(lCount, TkzFormatSettings::German().TimeSeparator);
            break;
        default:
            // Any other run, letters included, is copied unchanged.
            lOut += QStringView(mPattern).mid(i, lCount);
            break;
        }
        // Only letter runs update lLast, so separators between "h" and "m" keep the minute rule.
        if (u >= QLatin1Char('A') && u <= QLatin1Char('Z'))
            lLast = u;
        i = k;
    }
    return lOut;
}

QString TkzDateTime::FormatAs(TDateTime mDateTime, TkzDateTimeFormat mFormat)
{
    switch (mFormat) {
    case dtfDateTimeSerial:
        return FloatToStr(mDateTime, TkzFormatSettings::Invariant());
    case dtfDateSerial:
        return QString::number(qint64(std::trunc(mDateTime)));
    case dtfDateGerman:
        return FormatDateTime(QStringLiteral("dd\".\"mm\".\"yyyy"), mDateTime);
    case dtfDateGermanShort:
        return FormatDateTime(QStringLiteral("dd\".\"mm\".\"yy"), mDateTime);
    case dtfDate:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd"), mDateTime);
    case dtfMySQL:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), mDateTime);
    case dtfMySQLSeconds:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), mDateTime);
    case dtfMySQLMilliseconds:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), mDateTime);
    case dtfIso:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn"), mDateTime);
    case dtfIsoZ:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn\"Z\""), mDateTime);
    case dtfIsoSeconds:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), mDateTime);
    case dtfIsoSecondsZ:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss\"Z\""), mDateTime);
    case dtfIsoTimeZone:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn\"+00:00\""), mDateTime);
    case dtfIsoSecondsTimeZone:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss\"+00:00\""), mDateTime);
    case dtfIsoMillisecondsZ:
        return FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss.zzz\"Z\""), mDateTime);
    case dtfIsoMillisecondsTimeZone: {
        QString lText = FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss.zzz"), mDateTime);
        // The offset is the local offset at that moment, in minutes: 120 gives "+02:00", -90 gives
        // "-01:30", and 0 gives "Z". The other zone forms append fixed text without conversion.
        const int lOffset = ToQDateTime(mDateTime).offsetFromUtc() / 60;
        if (lOffset == 0)
            return lText + QLatin1Char('Z');
        const int a = qAbs(lOffset);
        return lText + (lOffset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + two(a / 60) + QLatin1Char(':') + two(a % 60);
    }
    case dtfUnknown:
    default:
        return QStringLiteral("[unknown datetime format]");
    }
}

TDateTime TkzDateTime::DateStrToDateTime(const QString &mDateStr, int mDefault)
{
    // A mDefault other than -1 skips the shape check, so unparsed lengths silently give 0.
    if (mDefault == -1 && !passesCheck(mDateStr))
        kzRaise(badDateText());
    return readFixed(mDateStr, true);
}

TDateTime TkzDateTime::MySQLDateToDateTime(const QString &mDateStr)
{
    // Only the lengths without a trailing extra character are allowed, so 20 and 24 raise here.
    static const QList<qsizetype> lLengths = {5, 8, 10, 16, 19, 23};
    if (!passesCheck(mDateStr) || !lLengths.contains(mDateStr.size()))
        kzRaise(badDateText());
    return readFixed(mDateStr, false);
}

TDateTime TkzDateTime::MySQLToDateTime(const QString &mDateTime)
{
    QString lDate, lTime;
    if (mDateTime.contains(QLatin1Char(' '))) {
        kzStr(mDateTime)->Split(QStringLiteral(" "), lDate, lTime);
    } else if (mDateTime.contains(QLatin1Char('T'))) {
        // In the "T" form only the 8 characters after the "T" are read as time, so "hh:nn:ss" is
        // kept and anything after it is not read.
        lDate = mDateTime.left(10);
        lTime = mDateTime.mid(11, 8);
    } else if (mDateTime.size() == 10) {
        lDate = mDateTime;
    } else {
        return 0;
    }
    if (lTime.endsWith(QLatin1Char('Z')))
        lTime.chop(1);
    TDateTime lResult = 0;
    const QStringList lDateParts = lDate.split(QLatin1Char('-'));
    if (lDateParts.size() == 3)
        lResult = EncodeDate(StrToInt(lDateParts[0]), StrToInt(lDateParts[1]), StrToInt(lDateParts[2]));
    QStringList lTimeParts = kzSplitPieces(lTime, QStringLiteral(":"));
    // Fractional seconds as MySQL writes them ("ss.f" to "ss.ffffff") count as milliseconds in
    // the fourth piece; a fraction that is not all digits stays as it is and fails as a number.
    if (lTimeParts.size() == 3 && lTimeParts[2].contains(QLatin1Char('.'))) {
        const QString lSec = lTimeParts.takeLast();
        QString lFrac = lSec.section(QLatin1Char('.'), 1);
        if (!lFrac.isEmpty() && std::all_of(lFrac.cbegin(), lFrac.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            lFrac = lFrac.left(3).leftJustified(3, QLatin1Char('0'));
        lTimeParts << lSec.section(QLatin1Char('.'), 0, 0) << lFrac;
    }
    // Only two to four time pieces add a time; any other count keeps just the date.
    if (lTimeParts.size() >= 2 && lTimeParts.size() <= 4) {
        const int h = StrToInt(lTimeParts[0]);
        const int n = StrToInt(lTimeParts[1]);
        const int s = lTimeParts.size() > 2 ? StrToInt(lTimeParts[2]) : 0;
        const int z = lTimeParts.size() > 3 ? StrToInt(lTimeParts[3]) : 0;
        lResult = combine(lResult, EncodeTime(h, n, s, z));
    }
    return lResult;
}

bool TkzDateTime::ContainsMyDateTime(const QString &mValue)
{
    // Checks the "yyyy-mm-dd?hh:" shape at fixed positions; the character between date and time is
    // not checked.
    return mValue.size() > 13 && mValue[4] == QLatin1Char('-') && mValue[7] == QLatin1Char('-') &&
           mValue[13] == QLatin1Char(':');
}

QString TkzDateTime::MySQLDateTime(TDateTime mDateTime) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), mDateTime); }
QString TkzDateTime::MySQLDateTime() { return MySQLDateTime(Now()); }
QString TkzDateTime::MySQLDate(TDateTime mDateTime) { return FormatDateTime(QStringLiteral("yyyy-mm-dd"), mDateTime); }
QString TkzDateTime::MySQLDate() { return MySQLDate(Now()); }
QString TkzDateTime::MySQLTime(TDateTime mDateTime) { return FormatDateTime(QStringLiteral("hh:nn"), mDateTime); }
QString TkzDateTime::MySQLTime() { return MySQLTime(Now()); }
QString TkzDateTime::MySQLTimeS(TDateTime mDateTime) { return FormatDateTime(QStringLiteral("hh:nn:ss"), mDateTime); }
QString TkzDateTime::MySQLTimeS() { return MySQLTimeS(Now()); }

QString TkzDateTime::DateTimeToUTC(TDateTime mDateTime)
{
    QString lText = MySQLDateTime(mDateTime);
    // Only the date-time separator changes to "T"; the value stays local and is not converted.
    if (lText.size() > 10)
        lText[10] = QLatin1Char('T');
    return lText;
}

QString TkzDateTime::DateTimeToUTCZ(TDateTime mDateTime) { return DateTimeToUTC(mDateTime) + QLatin1Char('Z'); }

TDateTime TkzDateTime::FileTime2DateTime(const TkzFileTime &mFileTime)
{
    const quint64 lTicks = (quint64(mFileTime.dwHighDateTime) << 32) | mFileTime.dwLowDateTime;
    // Zero and values with the top bit set give 0.
    if (lTicks == 0 || lTicks > quint64(0x7FFFFFFFFFFFFFFFULL))
        return 0;
    // 100-ns ticks since 1601-01-01 UTC -> ms since 1970-01-01 UTC.
    const qint64 lMs = qint64(lTicks / 10000) - 11644473600000LL;
    const QDateTime lLocal = QDateTime::fromMSecsSinceEpoch(lMs, Qt::UTC).toLocalTime();
    // Years beyond 9999 give 0, keeping results within the years EncodeDate accepts.
    if (!lLocal.isValid() || lLocal.date().year() > 9999)
        return 0;
    return FromQDateTime(lLocal);
}

bool TkzDateTime::TryDateTime2FileTime(TDateTime mDateTime, TkzFileTime &mFileTime)
{
    mFileTime = {};
    const QDateTime lLocal = ToQDateTime(mDateTime);
    if (!lLocal.isValid())
        return false;
    const qint64 lMs = lLocal.toMSecsSinceEpoch() + 11644473600000LL;
    // A negative sum means a time before the file-time origin, which has no file-time value.
    if (lMs < 0)
        return false;
    const quint64 lTicks = quint64(lMs) * 10000;
    // The 64-bit tick count is split into its low and high 32-bit halves.
    mFileTime.dwLowDateTime = quint32(lTicks & 0xFFFFFFFFULL);
    mFileTime.dwHighDateTime = quint32(lTicks >> 32);
    return true;
}

bool TkzDateTime::TryStrToDateTime(const QString &mText, TDateTime &mResult)
{
    static const QRegularExpression lRe(QStringLiteral(
        "^\\s*(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4}))?\\s*(?:(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = lRe.match(mText);
    // Every part of the pattern is optional, so blank text would match; the trimmed check rejects
    // it.
    if (!m.hasMatch() || mText.trimmed().isEmpty())
        return false;
    TDateTime lDate = 0, lTime = 0;
    if (!m.captured(1).isEmpty()) {
        int y = m.captured(3).toInt();
        // Two-digit years below 50 map to 20xx and the rest to 19xx: "49" gives 2049 and "50"
        // gives 1950.
        if (m.captured(3).size() == 2)
            y += y < 50 ? 2000 : 1900;
        if (!TryEncodeDate(y, m.captured(2).toInt(), m.captured(1).toInt(), lDate))
            return false;
    }
    if (!m.captured(4).isEmpty()) {
        // Fraction digits are padded on the right, so "5" means 500 ms; without seconds the empty
        // captures give 0.
        const QString lMs = m.captured(7).leftJustified(3, QLatin1Char('0'));
        if (!TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), lMs.toInt(), lTime))
            return false;
    }
    mResult = combine(lDate, lTime);
    return true;
}

QString TkzDateTime::DateTimeToStr(TDateTime mDateTime)
{
    int y, mo, d, h, n, s, z;
    DecodeDateTime(mDateTime, y, mo, d, h, n, s, z);
    // Exact midnight prints only the date; "/" becomes the German date separator.
    if (h == 0 && n == 0 && s == 0 && z == 0)
        return FormatDateTime(QStringLiteral("dd/mm/yyyy"), mDateTime);
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), mDateTime);
}

} // namespace kz
