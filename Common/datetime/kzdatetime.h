// Date and time texts exchanged with databases and JSON documents, on the day-count
// TDateTime (days since 1899-12-30, local time). No routine converts between time zones.
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"

#include <QDateTime>
#include <QString>

namespace kz {

// The date-time renderings the date helpers and the JSON document write.
enum TkzDateTimeFormat : int {
    dtfUnknown,
    dtfDateTimeSerial,
    dtfDateSerial,
    dtfDateGerman,
    dtfDateGermanShort,
    dtfDate,
    dtfMySQL,
    dtfMySQLSeconds,
    dtfMySQLMilliseconds,
    dtfIso,
    dtfIsoZ,
    dtfIsoSeconds,
    dtfIsoSecondsZ,
    dtfIsoTimeZone,
    dtfIsoSecondsTimeZone,
    dtfIsoMillisecondsZ,
    dtfIsoMillisecondsTimeZone
};

// An operating-system file time: 100-ns intervals since 1601-01-01 UTC in two halves.
struct ZT_COMMON_EXPORT TkzFileTime
{
    quint32 dwLowDateTime = 0;
    quint32 dwHighDateTime = 0;
};

class ZT_COMMON_EXPORT TkzDateTime
{
public:
    // By length (5, 8, 10, 16, 19, 20, 23, 24); mDefault -1 checks first and raises
    // "kein gültiger Datumsstring im Format 2000-01-02"; other lengths give 0.
    static TDateTime DateStrToDateTime(const QString &mDateStr, int mDefault = -1);
    static TDateTime MySQLDateToDateTime(const QString &mDateStr);
    static TDateTime MySQLToDateTime(const QString &mDateTime);
    static bool ContainsMyDateTime(const QString &mValue);
    static QString MySQLDateTime(TDateTime mDateTime);
    static QString MySQLDateTime();
    static QString MySQLDate(TDateTime mDateTime);
    static QString MySQLDate();
    static QString MySQLTime(TDateTime mDateTime);
    static QString MySQLTime();
    static QString MySQLTimeS(TDateTime mDateTime);
    static QString MySQLTimeS();
    static QString DateTimeToUTC(TDateTime mDateTime);
    static QString DateTimeToUTCZ(TDateTime mDateTime);
    // 0 when both halves are 0 or the conversion fails.
    static TDateTime FileTime2DateTime(const TkzFileTime &mFileTime);

    // The rendering of one TkzDateTimeFormat; dtfUnknown (and values outside) give
    // "[unknown datetime format]", the serial forms the number as text ("." decimal).
    static QString FormatAs(TDateTime mDateTime, TkzDateTimeFormat mFormat);

    // Delphi-style pattern: yyyy yy mm m dd d hh h nn n ss s zzz, "mm" after h = minutes,
    // "..." and '...' literal, ":" and "/" the German separators ":" and ".".
    static QString FormatDateTime(const QString &mPattern, TDateTime mDateTime);

    // Building blocks; out-of-range fields raise EkzException.
    static TDateTime EncodeDate(int mYear, int mMonth, int mDay);
    static TDateTime EncodeTime(int mHour, int mMin, int mSec, int mMSec = 0);
    static bool TryEncodeDate(int mYear, int mMonth, int mDay, TDateTime &mResult);
    static bool TryEncodeTime(int mHour, int mMin, int mSec, int mMSec, TDateTime &mResult);
    static void DecodeDateTime(TDateTime mDateTime, int &mYear, int &mMonth, int &mDay,
                               int &mHour, int &mMin, int &mSec, int &mMSec);
    static TDateTime Now();
    static TDateTime Date();
    // Local time, milliseconds kept; an invalid QDateTime gives 0.
    static TDateTime FromQDateTime(const QDateTime &mDateTime);
    static QDateTime ToQDateTime(TDateTime mDateTime);
    static TDateTime FromQDate(const QDate &mDate);
    // "dd.mm.yyyy" and "dd.mm.yyyy hh:nn:ss" (German, fixed); invalid text gives false.
    static bool TryStrToDateTime(const QString &mText, TDateTime &mResult);
    static QString DateTimeToStr(TDateTime mDateTime);
};

} // namespace kz
