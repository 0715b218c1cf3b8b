/*
 * Tests kz::Format and the number parsing and printing helpers. A parameterised table checks each
 * directive against its exact expected text, which is in German style: decimal comma, dots between
 * thousands and a euro sign for money. Further tests check that bad directives or arguments raise
 * EkzException, that the German style holds whatever Qt's default locale is, and which texts
 * TryStrToFloat and TryStrToInt accept.
 */
#include "Common/base/kzformat.h"

#include "Common/base/kzexception.h"
#include "tests/Common/base/kzqtprint.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// One table row: the format, its arguments and the exact output.
struct FormatCase
{
    QString format;
    QVariantList args;
    QString expected;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, Renders)
{
    const auto &c = GetParam();
    // The format is streamed with a failure so that the failing row can be told apart from the
    // others.
    EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format.toStdString();
}

// Worked examples from the table. %5d pads 42 to three blanks and 42, while %-5d pads on the
// right. %.4d fills 7 to 0007, and %x prints 255 as upper-case FF. %1:s picks argument 1 by its
// index. %*d takes its width 4 from the first argument. %.0f rounds 2.5 to 3. %n groups thousands
// with dots, even for a 64-bit value beyond double precision.
INSTANTIATE_TEST_SUITE_P(Directives, FormatTable, ::testing::Values(
    FormatCase{"%s", {"abc"}, "abc"},
    FormatCase{"_%s", {"x"}, "_x"},
    FormatCase{"s%d_%s", {3, "name"}, "s3_name"},
    FormatCase{"%d", {-42}, "-42"},
    FormatCase{"%5d|", {42}, "   42|"},
    FormatCase{"%-5d|", {42}, "42   |"},
    FormatCase{"%.4d", {7}, "0007"},
    FormatCase{"%x", {255}, "FF"},
    FormatCase{"%.4x", {255}, "00FF"},
    FormatCase{"%f", {1.5}, "1,50"},
    FormatCase{"%.3f", {2.0 / 3}, "0,667"},
    FormatCase{"%.0f", {2.5}, "3"},
    FormatCase{"%n", {1234567.891}, "1.234.567,89"},
    FormatCase{"%.0n", {1234567}, "1.234.567"},
    FormatCase{"%.0n", {-1234}, "-1.234"},
    FormatCase{"%.0n", {0}, "0"},
    FormatCase{"%.0n", {Q_INT64_C(9007199254740993)}, "9.007.199.254.740.993"},
    FormatCase{"%m", {12.5}, "12,50 €"},
    FormatCase{"%e", {1234.5}, "1,23450000000000E+003"},
    FormatCase{"%g", {0.5}, "0,5"},
    FormatCase{"%.2s", {"abcdef"}, "ab"},
    FormatCase{"%1:s %0:s", {"a", "b"}, "b a"},
    FormatCase{"%*d", {4, 7}, "   7"},
    FormatCase{"100%%", {}, "100%"},
    FormatCase{"%s", {1.25}, "1,25"}));

// Each call raises: a text given to %d, too few arguments, an unknown directive, a lone % at the
// end, and a text given to %f even though it reads as a German number.
TEST(Format, BadDirectiveOrArgumentRaises)
{
    EXPECT_THROW(Format("%d", {"x"}), EkzException);
    EXPECT_THROW(Format("%d %d", {1}), EkzException);
    EXPECT_THROW(Format("%q", {1}), EkzException);
    EXPECT_THROW(Format("abc %", {}), EkzException);
    EXPECT_THROW(Format("%f", {"1,5"}), EkzException);
}

TEST(Format, GermanWhateverTheLocale)
{
    // The current default is saved and restored so that later tests run under the locale they
    // started with.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Format("%n", {1234.5}), "1.234,50");
    QLocale::setDefault(old);
    // Only the Invariant settings switch to a dot as decimal point and a comma between thousands.
    EXPECT_EQ(Format("%n", {1234.5}, TkzFormatSettings::Invariant()), "1,234.50");
}

// With the default settings TryStrToFloat accepts a decimal comma, surrounding blanks and an
// exponent. It refuses a dot, thousands separators, empty text and inf. With Invariant the roles
// of dot and comma swap.
TEST(Format, ParsesNumbers)
{
    double d = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", d));
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_TRUE(TryStrToFloat(" -2,25E2 ", d));
    EXPECT_DOUBLE_EQ(d, -225);
    EXPECT_FALSE(TryStrToFloat("1.5", d));
    EXPECT_FALSE(TryStrToFloat("1.000,5", d));
    EXPECT_FALSE(TryStrToFloat("", d));
    EXPECT_FALSE(TryStrToFloat("inf", d));
    EXPECT_TRUE(TryStrToFloat("1.5", d, TkzFormatSettings::Invariant()));
    EXPECT_FALSE(TryStrToFloat("1,5", d, TkzFormatSettings::Invariant()));

    // TryStrToInt trims blanks and reads $FF as hexadecimal 255. It refuses a trailing sign, a
    // fraction and 2147483648, which is one past the int maximum. StrToInt raises instead of
    // returning false.
    int i = 0;
    EXPECT_TRUE(TryStrToInt(" 12 ", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(TryStrToInt("$FF", i));
    EXPECT_EQ(i, 255);
    EXPECT_TRUE(TryStrToInt("-7", i));
    EXPECT_EQ(i, -7);
    EXPECT_FALSE(TryStrToInt("0-", i));
    EXPECT_FALSE(TryStrToInt("1.5", i));
    EXPECT_FALSE(TryStrToInt("2147483648", i));
    EXPECT_THROW(StrToInt("x"), EkzException);
    // FloatToStr uses the decimal comma and writes 1e20 as 1E20.
    EXPECT_EQ(FloatToStr(0.1), "0,1");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(-3), "-3");
}

} // namespace
