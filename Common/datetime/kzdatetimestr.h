// Date and time texts as the report modules read and write them: database forms, German
// dates, recognising a text's date format, strict German and ISO date tests, file times.
// Shares its readers and writers with TkzDateTime; character positions are 1-based.
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"
#include "Common/datetime/kzdatetime.h"

#include <QString>

namespace kz {

enum TkzDateTimeType : int { kz_dtt_invalid, kz_dtt_date, kz_dtt_datetime, kz_dtt_time };
enum TkzDateFormat : int { kz_df_invalid, kz_df_sort, kz_df_german, kz_df_slash, kz_df_dash };

class ZT_COMMON_EXPORT TkzDateTimeStr
{
public:
    TkzDateTimeStr() = delete;

    // "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss", "hh:nn", "hh:nn:ss", "hh:nn:ss.zzz" (now without argument).
    static QString MySQLDate(TDateTime d);
    static QString MySQLDate();
    static QString MySQLDateTime(TDateTime d);
    static QString MySQLDateTime();
    static QString MySQLTime(TDateTime d);
    static QString MySQLTime();
    static QString MySQLTimeS(TDateTime d);
    static QString MySQLTimeS();
    static QString MySQLDateM(TDateTime d);
    static QString MySQLDateM();

    // "dd.mm.yyyy"
    static QString DateToGerman(TDateTime d);
    // A text of one of GetFormat's forms as "dd.mm.yyyy"; empty for an invalid one.
    static QString DateToGerman(const QString &s);
    // By the first 10 characters: "." at 3 and 6 german, "-" at 5 and 8 sort, "-" at 3 and 6
    // dash, "/" at 3 and 6 slash; shorter texts and anything else invalid.
    static TkzDateFormat GetFormat(const QString &s);
    // "." at 3 and 6: date (datetime with a ":"); ":" at 3: time; below 6 characters invalid.
    static TkzDateTimeType GetType(const QString &s);
    // "dd.mm.yyyy" exactly; raises "kein gültiger Datumsstring im Format 01.02.2000" otherwise.
    static TDateTime GermanToDate(const QString &s);
    // Three integers day.month.year (year 1000-3000) naming a day that exists; d = 0 when false.
    static bool IsGermanDate(const QString &s);
    static bool IsGermanDate(const QString &s, TDateTime &d);
    // The same for year-month-day.
    static bool IsISODate(const QString &s);
    static bool IsISODate(const QString &s, TDateTime &d);

    // 0 for a zero file time; now when it cannot be converted.
    static TDateTime FileTime2DateTime(const TkzFileTime &ft);
    // d as local time in a UTC file time (zero when it has none).
    static TkzFileTime DateTime2FileTime(TDateTime d);
    // mDefault when either value is the zero date, else the whole seconds between them.
    static qint64 SecondsBetweenDef(TDateTime mVal1, TDateTime mVal2, qint64 mDefault);
    // mZero for the zero date, else d in the pattern of TkzDateTime::FormatDateTime.
    static QString ToString(TDateTime d, const QString &mFormat, const QString &mZero);

    // As TkzDateTime.
    static bool ContainsMyDateTime(const QString &s);
    static TDateTime DateStrToDateTime(const QString &s, int mDefault = -1);
    static QString DateTimeToUTC(TDateTime d);
    static QString DateTimeToUTCZ(TDateTime d);
    static TDateTime MySQLDateToDateTime(const QString &s);
};

} // namespace kz
