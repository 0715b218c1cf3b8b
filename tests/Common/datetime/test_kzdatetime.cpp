/*
 * Tests TkzDateTime, where a TDateTime counts days from 1899-12-30 and carries the time of day as
 * its fraction. It is converted to and from parts, Qt values, fixed formats and format patterns,
 * and read by text readers of differing strictness. dt builds a value from parts. expectSame
 * compares within half a millisecond and prints the value it got with milliseconds. The last tests
 * cover the MySQL writers, Windows file times and German date text.
 */
#include "Common/datetime/kzdatetime.h"

#include "Common/base/kzexception.h"
#include "tests/Common/base/kzqtprint.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

// The date serial and the time fraction are added: 2000-01-02 12:00 gives 36527 + 0.5.
TDateTime dt(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0)
{
    return TkzDateTime::EncodeDate(y, m, d) + TkzDateTime::EncodeTime(h, n, s, z);
}

void expectSame(TDateTime a, TDateTime b, const QString &mWhat)
{
    // 0.5 / 86400000 of a day is half a millisecond. Millisecond parts are not exact in a double.
    EXPECT_NEAR(a, b, 0.5 / 86400000.0) << mWhat.toStdString() << " got " << TkzDateTime::FormatAs(a, dtfMySQLMilliseconds).toStdString();
}

TEST(DateTime, EncodeDecode)
{
    EXPECT_DOUBLE_EQ(TkzDateTime::EncodeDate(1899, 12, 30), 0);
    // From 1899-12-30 to 2000-01-02 are 36527 days.
    EXPECT_DOUBLE_EQ(TkzDateTime::EncodeDate(2000, 1, 2), 36527);
    EXPECT_DOUBLE_EQ(TkzDateTime::EncodeTime(12, 0, 0), 0.5);
    EXPECT_THROW(TkzDateTime::EncodeDate(2000, 13, 1), EkzException);
    EXPECT_THROW(TkzDateTime::EncodeTime(25, 0, 0), EkzException);
    int y, m, d, h, n, s, z;
    TkzDateTime::DecodeDateTime(dt(2000, 1, 2, 3, 4, 5, 678), y, m, d, h, n, s, z);
    EXPECT_EQ((QList<int>{y, m, d, h, n, s, z}), (QList<int>{2000, 1, 2, 3, 4, 5, 678}));
    // Before 1899-12-30 the fraction counts forward from the day's start as well.
    TkzDateTime::DecodeDateTime(-1.25, y, m, d, h, n, s, z);
    EXPECT_EQ((QList<int>{y, m, d, h}), (QList<int>{1899, 12, 29, 6}));
    EXPECT_EQ(TkzDateTime::ToQDateTime(dt(2024, 7, 7, 10, 0)).toString("yyyy-MM-dd HH:mm"), "2024-07-07 10:00");
    expectSame(TkzDateTime::FromQDateTime(QDateTime(QDate(2024, 7, 7), QTime(10, 0, 0, 5))), dt(2024, 7, 7, 10, 0, 0, 5), "from Qt");
}

TEST(DateTime, AllRenderingsOfOneInstant)
{
    const TDateTime v = dt(2000, 1, 2, 3, 4, 5, 678);
    // The two minute-only zone formats print +00:00, while dtfIsoMillisecondsTimeZone prints a
    // seasonal offset: +01:00 here and +02:00 for July below. An unknown format number falls back
    // to the same text as dtfUnknown.
    struct { TkzDateTimeFormat f; QString text; } cases[] = {
        {dtfUnknown, "[unknown datetime format]"},
        {dtfDateSerial, "36527"},
        {dtfDateGerman, "02.01.2000"},
        {dtfDateGermanShort, "02.01.00"},
        {dtfDate, "2000-01-02"},
        {dtfMySQL, "2000-01-02 03:04"},
        {dtfMySQLSeconds, "2000-01-02 03:04:05"},
        {dtfMySQLMilliseconds, "2000-01-02 03:04:05.678"},
        {dtfIso, "2000-01-02T03:04"},
        {dtfIsoZ, "2000-01-02T03:04Z"},
        {dtfIsoSeconds, "2000-01-02T03:04:05"},
        {dtfIsoSecondsZ, "2000-01-02T03:04:05Z"},
        {dtfIsoTimeZone, "2000-01-02T03:04+00:00"},
        {dtfIsoSecondsTimeZone, "2000-01-02T03:04:05+00:00"},
        {dtfIsoMillisecondsZ, "2000-01-02T03:04:05.678Z"},
        {dtfIsoMillisecondsTimeZone, "2000-01-02T03:04:05.678+01:00"},
        {TkzDateTimeFormat(99), "[unknown datetime format]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkzDateTime::FormatAs(v, c.f), c.text) << int(c.f);
    // The fraction is 11045.678 s / 86400 s ≈ 0.127843 of a day (3 h 4 min 5.678 s), so the text
    // begins 36527.12784.
    EXPECT_TRUE(TkzDateTime::FormatAs(v, dtfDateTimeSerial).startsWith("36527.12784"));
    EXPECT_EQ(TkzDateTime::FormatAs(dt(2000, 7, 2, 3, 4, 5, 678), dtfIsoMillisecondsTimeZone), "2000-07-02T03:04:05.678+02:00");
}

TEST(DateTime, FormatDateTimePatterns)
{
    const TDateTime v = dt(2024, 3, 5, 7, 8, 9, 10);
    // Directly after an hour, "mm" means minutes, otherwise month; "n" is always minutes. "/"
    // prints as '.', quoted text is copied, and day and month names are German.
    struct { QString pattern, text; } cases[] = {
        {"d.m.yy", "5.3.24"},
        {"dd/mm/yyyy", "05.03.2024"},
        {"hh:mm", "07:08"},
        {"h:n:s.zzz", "7:8:9.010"},
        {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T07:08:09"},
        {"dddd, d. mmmm", "Dienstag, 5. März"},
        {"ddd mmm", "Di Mrz"},
        {"'Tag' dd", "Tag 05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkzDateTime::FormatDateTime(c.pattern, v), c.text) << c.pattern.toStdString();
}

TEST(DateTime, StrictReadersByLength)
{
    // The readers choose the layout by length: 5 or 8 characters for a time, 10 for a date, 16
    // with a blank or 'T', 19 with seconds, 23 with milliseconds.
    struct { QString text; TDateTime value; } cases[] = {
        {"12:30", TkzDateTime::EncodeTime(12, 30, 0)},
        {"12:30:15", TkzDateTime::EncodeTime(12, 30, 15)},
        {"2000-01-02", dt(2000, 1, 2)},
        {"2000-01-02 03:04", dt(2000, 1, 2, 3, 4)},
        {"2000-01-02T03:04", dt(2000, 1, 2, 3, 4)},
        {"2000-01-02 03:04:05", dt(2000, 1, 2, 3, 4, 5)},
        {"2000-01-02 03:04:05.678", dt(2000, 1, 2, 3, 4, 5, 678)},
    };
    for (const auto &c : cases) {
        // With -1 as second argument a bad text throws. With 0 the call returns 0 instead, as
        // shown further down.
        expectSame(TkzDateTime::DateStrToDateTime(c.text, -1), c.value, c.text);
        expectSame(TkzDateTime::MySQLDateToDateTime(c.text), c.value, c.text);
    }
    // 20 and 24 characters: DateStrToDateTime only.
    expectSame(TkzDateTime::DateStrToDateTime("2000-01-02T03:04:05Z", -1), dt(2000, 1, 2, 3, 4, 5), "20");
    expectSame(TkzDateTime::DateStrToDateTime("2000-01-02T03:04:05.678Z", -1), dt(2000, 1, 2, 3, 4, 5, 678), "24");
    // MySQLDateToDateTime does not take the 'Z' forms.
    EXPECT_THROW(TkzDateTime::MySQLDateToDateTime("2000-01-02T03:04:05Z"), EkzException);
    EXPECT_THROW(TkzDateTime::MySQLDateToDateTime("2000-01-02T03:04:05.678Z"), EkzException);
}

TEST(DateTime, StrictReaderFailures)
{
    try {
        TkzDateTime::DateStrToDateTime("2000/01/02", -1);
        FAIL() << "no exception";
    } catch (const EkzException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("kein gültiger Datumsstring im Format 2000-01-02"));
    }
    // Passes the check (position 5 is "-"), is read as a time and its minute "0-" fails.
    EXPECT_THROW(TkzDateTime::DateStrToDateTime("2000-1-2", -1), EkzException);
    // Twelve characters, and three, match no known length, so the fallback 0 is returned.
    EXPECT_DOUBLE_EQ(TkzDateTime::DateStrToDateTime("2000-01-02 1", 0), 0);
    EXPECT_DOUBLE_EQ(TkzDateTime::DateStrToDateTime("abc", 0), 0);
    EXPECT_THROW(TkzDateTime::DateStrToDateTime("2000-13-02", -1), EkzException);
    EXPECT_THROW(TkzDateTime::DateStrToDateTime("25:00", -1), EkzException);
    EXPECT_THROW(TkzDateTime::MySQLDateToDateTime("2000-01-02 03"), EkzException);
    EXPECT_THROW(TkzDateTime::MySQLDateToDateTime(""), EkzException);
}

TEST(DateTime, TolerantReader)
{
    // Text this reader cannot place, such as the German date or "2000-01", gives 0 without an
    // exception. A blank or a lone digit after the date is ignored. Fraction digits are cut to
    // milliseconds: .5 gives 500, .05 gives 50, .123456 gives 123. A ':' before the last part
    // reads it as milliseconds.
    struct { QString text; TDateTime value; } cases[] = {
        {"2000-01-02 03:04Z", dt(2000, 1, 2, 3, 4)},
        {"2000-01-02", dt(2000, 1, 2)},
        {"02.01.2000", 0},
        {"2000-01-02 03:04:05", dt(2000, 1, 2, 3, 4, 5)},
        {"2000-01-02 03:04:05.678", dt(2000, 1, 2, 3, 4, 5, 678)},
        // fractions of a second as MySQL writes DATETIME(1) to DATETIME(6); four pieces: milliseconds
        {"2000-01-02 03:04:05.5", dt(2000, 1, 2, 3, 4, 5, 500)},
        {"2000-01-02 03:04:05.05", dt(2000, 1, 2, 3, 4, 5, 50)},
        {"2000-01-02 03:04:05.123456", dt(2000, 1, 2, 3, 4, 5, 123)},
        {"2000-01-02 03:04:05:007", dt(2000, 1, 2, 3, 4, 5, 7)},
        {"2000-01-02T03:04:05Z", dt(2000, 1, 2, 3, 4, 5)},
        {"2000-01-02T03:04Z", dt(2000, 1, 2, 3, 4)},
        {"2000-01-02 ", dt(2000, 1, 2)},
        {"2000-01-02 7", dt(2000, 1, 2)},
        {"", 0},
        {"2000-01", 0},
    };
    for (const auto &c : cases)
        expectSame(TkzDateTime::MySQLToDateTime(c.text), c.value, c.text);
    // A non-digit in the date or in the fraction, or an empty fraction after '.', throws.
    EXPECT_THROW(TkzDateTime::MySQLToDateTime("2000-xx-02"), EkzException);
    EXPECT_THROW(TkzDateTime::MySQLToDateTime("2000-01-02 03:04:05.5x"), EkzException);
    EXPECT_THROW(TkzDateTime::MySQLToDateTime("2000-01-02 03:04:05."), EkzException);
}

TEST(DateTime, WritersAndChecks)
{
    const TDateTime v = dt(2000, 1, 2, 3, 4, 5, 600);
    // The 600 ms are dropped without rounding. MySQLTime shows only hours and minutes.
    EXPECT_EQ(TkzDateTime::MySQLDateTime(v), "2000-01-02 03:04:05");
    EXPECT_EQ(TkzDateTime::MySQLDate(v), "2000-01-02");
    EXPECT_EQ(TkzDateTime::MySQLTime(v), "03:04");
    EXPECT_EQ(TkzDateTime::MySQLTimeS(v), "03:04:05");
    EXPECT_EQ(TkzDateTime::DateTimeToUTC(v), "2000-01-02T03:04:05");
    EXPECT_EQ(TkzDateTime::DateTimeToUTCZ(v), "2000-01-02T03:04:05Z");
    // Without an argument the current date is written.
    EXPECT_EQ(TkzDateTime::MySQLDate(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_TRUE(TkzDateTime::ContainsMyDateTime("2000-01-02 03:04"));
    // Dates need the yyyy-mm-dd hh:nn form and at least the minutes.
    EXPECT_FALSE(TkzDateTime::ContainsMyDateTime("2000-01-02 03"));
    EXPECT_FALSE(TkzDateTime::ContainsMyDateTime("02.01.2000 03:04"));
}

TEST(DateTime, FileTime)
{
    EXPECT_DOUBLE_EQ(TkzDateTime::FileTime2DateTime({0, 0}), 0);
    // 2000-01-01 00:00:00 UTC = 125911584000000000 ticks; Berlin is one hour ahead in winter.
    const quint64 t = 125911584000000000ULL;
    // The 64-bit tick count is split into its low and high 32 bits in that order.
    expectSame(TkzDateTime::FileTime2DateTime({quint32(t & 0xFFFFFFFF), quint32(t >> 32)}), dt(2000, 1, 1, 1, 0), "2000");
    // A tick count with all bits set gives 0.
    EXPECT_DOUBLE_EQ(TkzDateTime::FileTime2DateTime({0xFFFFFFFF, 0xFFFFFFFF}), 0);
}

TEST(DateTime, GermanText)
{
    TDateTime v = -1;
    // German text in d.m.yyyy form with an optional time is accepted, with or without leading
    // zeros. An impossible date, ISO text and empty text return false.
    EXPECT_TRUE(TkzDateTime::TryStrToDateTime("07.07.2024", v));
    expectSame(v, dt(2024, 7, 7), "date");
    EXPECT_TRUE(TkzDateTime::TryStrToDateTime("7.7.2024 10:30:05", v));
    expectSame(v, dt(2024, 7, 7, 10, 30, 5), "date time");
    EXPECT_FALSE(TkzDateTime::TryStrToDateTime("31.02.2024", v));
    EXPECT_FALSE(TkzDateTime::TryStrToDateTime("2024-07-07", v));
    EXPECT_FALSE(TkzDateTime::TryStrToDateTime("", v));
    // At midnight the time part is left out.
    EXPECT_EQ(TkzDateTime::DateTimeToStr(dt(2024, 7, 7)), "07.07.2024");
    EXPECT_EQ(TkzDateTime::DateTimeToStr(dt(2024, 7, 7, 1, 2, 3)), "07.07.2024 01:02:03");
}

} // namespace
