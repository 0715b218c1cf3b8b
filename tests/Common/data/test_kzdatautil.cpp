// The data layer's own text and date rules where they differ from the general helpers.
#include "Common/data/kzdatautil.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kz;
using namespace kz::data;

// ParseInt64 accepts surrounding blanks and a leading sign but refuses hex prefixes, fractions,
// empty text, words and values beyond the qint64 range. Every refused case also expects v to end
// at 0.
TEST(DataUtil, ParseInt64TakesDecimalTextsOnly)
{
    // One case: the input text, whether parsing should succeed, and the value expected in the
    // output argument.
    struct C { const char *Text; bool Ok; qint64 Value; };
    const C lCases[] = {
        {"12", true, 12},       {" -7 ", true, -7},    {"+5", true, 5},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"$10", false, 0},      {"0x10", false, 0},    {"-$10", false, 0},
        {"12.5", false, 0},     {"", false, 0},        {"abc", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const C &c : lCases) {
        qint64 v = 0;
        EXPECT_EQ(ParseInt64(QString::fromUtf8(c.Text), v), c.Ok) << c.Text;
        EXPECT_EQ(v, c.Value) << c.Text;
    }
}

// A comma counts as the decimal mark only when it is the sole separator. "1.234,5" mixes both
// marks and "1,2,3" has several commas, so both fail. Exponent form such as "1e3" is read as 1000.
TEST(DataUtil, ParseDoubleTakesPointOrALoneComma)
{
    struct C { const char *Text; bool Ok; double Value; };
    const C lCases[] = {
        {"1.5", true, 1.5}, {" 2,25 ", true, 2.25}, {"-3", true, -3}, {"1e3", true, 1000},
        {"1.234,5", false, 0}, {"1,2,3", false, 0}, {"", false, 0}, {"x", false, 0},
    };
    for (const C &c : lCases) {
        double v = 0;
        EXPECT_EQ(ParseDouble(QString::fromUtf8(c.Text), v), c.Ok) << c.Text;
        EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    }
}

TEST(DataUtil, FloatTextKeepsAllDigits)
{
    // FloatText keeps every digit needed to reproduce the double, so 0.1 + 0.2 shows its binary
    // error. It adds no trailing zeros, so 1.5 stays "1.5".
    EXPECT_EQ(FloatText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FloatText(1.5), "1.5");
}

TEST(DataUtil, DateTimesStayNaive)
{
    // A local daylight-saving gap must not move the value: the data layer holds no zone.
    const QDateTime lGap(QDate(2026, 3, 29), QTime(2, 30, 15, 250), Qt::UTC);
    const TDateTime lValue = FromQDateTime(lGap);
    EXPECT_EQ(ToQDateTime(lValue), lGap);
    EXPECT_EQ(ToQDateTime(lValue).timeSpec(), Qt::UTC);
    // Serials before 1899-12-30 are negative as a whole. The day before is -1, and six hours push
    // the value 0.25 further down, giving -1.25.
    EXPECT_EQ(FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC)), -1.25);
    // Naive keeps the wall-clock time of a local value even inside a daylight-saving gap. The time
    // stays 02:30 instead of moving.
    EXPECT_EQ(Naive(QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::LocalTime)).time(), QTime(2, 30));
}

TEST(DataUtil, DateTimeTexts)
{
    const QDateTime lValue(QDate(2024, 7, 7), QTime(9, 5, 3, 999), Qt::UTC);
    // Milliseconds are dropped, not rounded: 03.999 stays 03.
    EXPECT_EQ(DbDateTimeText(lValue), "2024-07-07 09:05:03");
    EXPECT_EQ(DisplayDateTimeText(lValue), "07.07.2024 09:05:03");
    // Below one second past midnight counts as the date alone.
    EXPECT_EQ(DisplayDateTimeText(QDateTime(QDate(2024, 7, 7), QTime(0, 0, 0, 500), Qt::UTC)), "07.07.2024");
    EXPECT_EQ(DisplayDateTimeText(QDateTime(QDate(2024, 7, 7), QTime(0, 0, 1), Qt::UTC)), "07.07.2024 00:00:01");
    // An invalid QDateTime gives empty text, not a default date.
    EXPECT_EQ(DbDateTimeText(QDateTime()), "");
}

TEST(DataUtil, MaskedValue)
{
    // MaskedValue decides by field name. A non-empty value under "Passwort" becomes "***", an
    // empty one stays empty, and other names pass unchanged.
    EXPECT_EQ(MaskedValue("Passwort", "geheim"), "***");
    EXPECT_EQ(MaskedValue("Passwort", ""), "");
    EXPECT_EQ(MaskedValue("Name", "Meier"), "Meier");
    // A JSON text under another name still has its password entry hidden.
    EXPECT_FALSE(MaskedValue("config", R"({"user":"a","password":"geheim"})").contains("geheim"));
}
