// The report modules' date texts: format recognition, German and ISO tests, file times.
#include "Common/datetime/kzdatetimestr.h"

#include "Common/base/kzexception.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

// Adds the date part and the time of day into one TDateTime; z is milliseconds, as the ".012" from
// z = 12 below shows.
TDateTime dt(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0)
{
    return TkzDateTime::EncodeDate(y, m, d) + TkzDateTime::EncodeTime(h, n, s, z);
}

TEST(DateTimeStr, DatabaseForms)
{
    // The 12 milliseconds only show up in MySQLDateM; every other form drops them.
    const TDateTime v = dt(2024, 3, 5, 7, 8, 9, 12);
    EXPECT_EQ(TkzDateTimeStr::MySQLDate(v), "2024-03-05");
    EXPECT_EQ(TkzDateTimeStr::MySQLDateTime(v), "2024-03-05 07:08:09");
    // MySQLTime stops at minutes, while MySQLTimeS adds the seconds.
    EXPECT_EQ(TkzDateTimeStr::MySQLTime(v), "07:08");
    EXPECT_EQ(TkzDateTimeStr::MySQLTimeS(v), "07:08:09");
    EXPECT_EQ(TkzDateTimeStr::MySQLDateM(v), "07:08:09.012");
    EXPECT_EQ(TkzDateTimeStr::DateToGerman(v), "05.03.2024");
    // Only the length of the forms without an argument is checked: 10 as in "2024-03-05" and 12 as
    // in "07:08:09.012".
    EXPECT_EQ(TkzDateTimeStr::MySQLDate().size(), 10);
    EXPECT_EQ(TkzDateTimeStr::MySQLDateM().size(), 12);
    EXPECT_EQ(TkzDateTimeStr::DateTimeToUTCZ(v), "2024-03-05T07:08:09Z");
    // A zero TDateTime gives the fallback text instead of a formatted date.
    EXPECT_EQ(TkzDateTimeStr::ToString(0, "dd.mm.yyyy", "-"), "-");
    // In these format strings "mm" is the month and "nn" the minutes.
    EXPECT_EQ(TkzDateTimeStr::ToString(v, "dd.mm.yyyy hh:nn", "-"), "05.03.2024 07:08");
}

TEST(DateTimeStr, FormatsAndGermanText)
{
    // Each input with the format it should be recognised as and its German form; an unrecognised
    // format gives an empty German text.
    const struct
    {
        const char *text;
        TkzDateFormat format;
        const char *german;
    } lCases[] = {
        {"2024-03-05", kz_df_sort, "05.03.2024"},
        {"2024-03-05 10:00:00", kz_df_sort, "05.03.2024"},
        {"05.03.2024", kz_df_german, "05.03.2024"},
        {"05/03/2024", kz_df_slash, "05.03.2024"},
        {"05-03-2024", kz_df_dash, "05.03.2024"},
        {"2024/03/05", kz_df_invalid, ""},
        {"5.3.2024", kz_df_invalid, ""},
        {"", kz_df_invalid, ""},
        {"abcdefghij", kz_df_invalid, ""},
    };
    for (const auto &c : lCases) {
        // Streaming c.text names the failing input in the gtest output.
        EXPECT_EQ(TkzDateTimeStr::GetFormat(c.text), c.format) << c.text;
        EXPECT_EQ(TkzDateTimeStr::DateToGerman(QString::fromUtf8(c.text)), QString::fromUtf8(c.german)) << c.text;
    }
}

TEST(DateTimeStr, Types)
{
    EXPECT_EQ(TkzDateTimeStr::GetType("05.03.2024"), kz_dtt_date);
    EXPECT_EQ(TkzDateTimeStr::GetType("05.03.2024 10:00"), kz_dtt_datetime);
    EXPECT_EQ(TkzDateTimeStr::GetType("10:00:00"), kz_dtt_time);
    EXPECT_EQ(TkzDateTimeStr::GetType("10:00"), kz_dtt_invalid); // below 6 characters
    // An ISO date is not recognised as any type, even though the same date in German form counts
    // as kz_dtt_date.
    EXPECT_EQ(TkzDateTimeStr::GetType("2024-03-05"), kz_dtt_invalid);
}

TEST(DateTimeStr, GermanToDate)
{
    // Compared as doubles, because the result is the same value that dt builds.
    EXPECT_DOUBLE_EQ(TkzDateTimeStr::GermanToDate("01.02.2000"), dt(2000, 2, 1));
    // Single digits, ISO order, a trailing time and empty text must all throw the same message;
    // ADD_FAILURE catches a call that returns instead.
    for (const char *lBad : {"1.2.2000", "2000-02-01", "01.02.2000 10:00", ""}) {
        try {
            TkzDateTimeStr::GermanToDate(lBad);
            ADD_FAILURE() << lBad;
        } catch (const EkzException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("kein gültiger Datumsstring im Format 01.02.2000")) << lBad;
        }
    }
    // A well-formed but impossible day also throws; its message is not checked here.
    EXPECT_THROW(TkzDateTimeStr::GermanToDate("31.02.2024"), EkzException);
}

TEST(DateTimeStr, StrictDateTests)
{
    const struct
    {
        const char *german;
        bool ok;
    } lGerman[] = {
        {"29.02.2024", true}, {"1.3.2024", true},    {"31.02.2024", false}, {"29.02.2023", false},
        {"01.13.2024", false}, {"00.01.2024", false}, {"01.01.999", false},  {"01.01.3001", false},
        {"01.01.3000", true},  {"01.01", false},      {"01.01.2024.1", false}, {"a.b.c", false},
        {"", false},
    };
    for (const auto &c : lGerman) {
        // d starts at -1 so that a refused text visibly resets it to 0.
        TDateTime d = -1;
        // Unlike GermanToDate, single-digit day and month pass here; years of three digits and
        // years past 3000 fail.
        EXPECT_EQ(TkzDateTimeStr::IsGermanDate(c.german, d), c.ok) << c.german;
        if (!c.ok) {
            EXPECT_DOUBLE_EQ(d, 0) << c.german;
        }
    }
    TDateTime d = 0;
    ASSERT_TRUE(TkzDateTimeStr::IsGermanDate("29.02.2024", d));
    EXPECT_DOUBLE_EQ(d, dt(2024, 2, 29));
    // The overload without an output only reports validity.
    EXPECT_FALSE(TkzDateTimeStr::IsGermanDate("31.02.2024"));

    ASSERT_TRUE(TkzDateTimeStr::IsISODate("2024-02-29", d));
    EXPECT_DOUBLE_EQ(d, dt(2024, 2, 29));
    EXPECT_FALSE(TkzDateTimeStr::IsISODate("2024-02-30", d));
    // A refused ISO text also clears the output to 0.
    EXPECT_DOUBLE_EQ(d, 0);
    EXPECT_FALSE(TkzDateTimeStr::IsISODate("29.02.2024"));
}

TEST(DateTimeStr, FileTimeRoundTrip)
{
    // 2000-01-01 00:00 UTC is 01:00 in Berlin.
    const quint64 lTicks = 125911584000000000ULL;
    // 01:00 local time in Berlin matches the tick count given for 00:00 UTC.
    const TkzFileTime lFt = TkzDateTimeStr::DateTime2FileTime(dt(2000, 1, 1, 1, 0));
    // The two 32-bit halves are joined into one 64-bit count.
    EXPECT_EQ((quint64(lFt.dwHighDateTime) << 32) | lFt.dwLowDateTime, lTicks);
    for (const TDateTime v : {dt(2000, 1, 1, 1, 0), dt(2024, 7, 7, 12, 34, 56, 789), dt(1700, 6, 1, 8, 0)}) {
        const TDateTime lBack = TkzDateTimeStr::FileTime2DateTime(TkzDateTimeStr::DateTime2FileTime(v));
        // A tolerance of half a millisecond means the round trip must keep whole milliseconds.
        EXPECT_NEAR(lBack, v, 0.5 / 86400000.0) << TkzDateTimeStr::MySQLDateTime(v).toStdString();
    }
    EXPECT_DOUBLE_EQ(TkzDateTimeStr::FileTime2DateTime({0, 0}), 0);
    // Past the last valid file time: now instead of a date that cannot exist.
    const TDateTime lNow = TkzDateTime::Now();
    // An all-ones file time maps to the current time, checked within one hour (1/24 day).
    EXPECT_NEAR(TkzDateTimeStr::FileTime2DateTime({0xFFFFFFFF, 0xFFFFFFFF}), lNow, 1.0 / 24);
    // Before 1601 there is no file time.
    const TkzFileTime lNone = TkzDateTimeStr::DateTime2FileTime(dt(1500, 1, 1));
    // Both halves are zero for a date before 1601.
    EXPECT_EQ(lNone.dwLowDateTime | lNone.dwHighDateTime, 0u);
}

TEST(DateTimeStr, SecondsBetween)
{
    EXPECT_EQ(TkzDateTimeStr::SecondsBetweenDef(dt(2024, 1, 1, 10, 0, 0), dt(2024, 1, 1, 10, 1, 30), -1), 90);
    // Swapping the arguments gives the same positive count.
    EXPECT_EQ(TkzDateTimeStr::SecondsBetweenDef(dt(2024, 1, 1, 10, 1, 30), dt(2024, 1, 1, 10, 0, 0), -1), 90);
    // 1.999 seconds is truncated to 1.
    EXPECT_EQ(TkzDateTimeStr::SecondsBetweenDef(dt(2024, 1, 1, 10, 0, 0, 0), dt(2024, 1, 1, 10, 0, 1, 999), -1), 1);
    // A zero on either side returns the given default instead of a difference.
    EXPECT_EQ(TkzDateTimeStr::SecondsBetweenDef(0, dt(2024, 1, 1), -1), -1);
    EXPECT_EQ(TkzDateTimeStr::SecondsBetweenDef(dt(2024, 1, 1), 0, 7), 7);
}

} // namespace
