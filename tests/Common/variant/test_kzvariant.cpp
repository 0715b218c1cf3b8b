#include "Common/variant/kzvariant.h"

#include "Common/datetime/kzdatetime.h"
#include "tests/Common/base/kzqtprint.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// What the SQL drivers deliver for NULL: a typed variant without value.
QVariant sqlNull(QMetaType::Type mType = QMetaType::QString) { return QVariant(QMetaType(mType)); }

const QVariant kEmpty;

TEST(Variant, NullEmptyAndText)
{
    EXPECT_TRUE(TkzVariant::IsNull(sqlNull()));
    EXPECT_TRUE(TkzVariant::IsNull(sqlNull(QMetaType::Int)));
    EXPECT_TRUE(TkzVariant::IsNull(QVariant::fromValue(nullptr)));
    EXPECT_FALSE(TkzVariant::IsNull(kEmpty));
    EXPECT_FALSE(TkzVariant::IsNull(QVariant(QString())));

    struct { QVariant v; bool emptyOrNull; } cases[] = {
        {kEmpty, true}, {sqlNull(), true}, {QVariant(QString()), true}, {QVariant(""), true},
        {QVariant(" "), false}, {QVariant(0), false}, {QVariant(false), false}};
    for (const auto &c : cases)
        EXPECT_EQ(TkzVariant::IsEmptyOrNull(c.v), c.emptyOrNull) << c.v.typeName();
}

TEST(Variant, ToIntDef)
{
    struct { QVariant v; int expected; } cases[] = {
        {sqlNull(), 5}, {sqlNull(QMetaType::Int), 5}, {kEmpty, 0}, {QVariant("12"), 12}, {QVariant(" 12 "), 12},
        {QVariant("x"), 5}, {QVariant(""), 5}, {QVariant(7), 7}, {QVariant(2.6), 3}, {QVariant(qlonglong(1) << 40), 5},
        {QVariant(true), -1}, {QVariant(QByteArray("42")), 42}};
    for (const auto &c : cases)
        EXPECT_EQ(TkzVariant::ToIntDef(c.v, 5), c.expected) << c.v.toString().toStdString();
    EXPECT_EQ(TkzVariant::ToInt(QVariant("x")), 0);
    EXPECT_TRUE(TkzVariant::ToIntBool(QVariant(1)));
    EXPECT_FALSE(TkzVariant::ToIntBool(QVariant(2)));
    EXPECT_TRUE(TkzVariant::ToIntBoolDef(sqlNull(), true));
    EXPECT_FALSE(TkzVariant::ToIntBoolDef(kEmpty, true));
}

TEST(Variant, Floats)
{
    const TkzFormatSettings &de = TkzFormatSettings::German();
    const TkzFormatSettings &dot = TkzFormatSettings::Invariant();
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(QVariant("1,5"), 9, de), 1.5);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(QVariant("1,5"), 9, dot), 9);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(QVariant("1.5"), 9, dot), 1.5);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(QVariant(2.25), 9, de), 2.25);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(QVariant(2.25), 9, dot), 2.25);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(sqlNull(), 9, de), 9);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(kEmpty, 9, de), 9);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloat(QVariant("x"), 4), 4);
    EXPECT_DOUBLE_EQ(TkzVariant::ToDoubleDef(QVariant(3), 1), 3);
    EXPECT_DOUBLE_EQ(TkzVariant::ToDoubleDef(QVariant("2,5"), 1), 2.5);
    EXPECT_DOUBLE_EQ(TkzVariant::ToDoubleDef(sqlNull(QMetaType::Double), 1), 1);
    EXPECT_DOUBLE_EQ(TkzVariant::ToDouble(kEmpty), 0);
    EXPECT_DOUBLE_EQ(TkzVariant::ToCurrency(QVariant("1,23456"), 0), 1.2346);
    EXPECT_DOUBLE_EQ(TkzVariant::ToCurrency(QVariant("-1,00005"), 0), -1.0001);
    EXPECT_DOUBLE_EQ(TkzVariant::ToCurrencyDef(QVariant("x"), 7, de), 7);
    // A number stays that number whatever the separators of the settings.
    EXPECT_DOUBLE_EQ(TkzVariant::ToCurrencyDef(QVariant(2.25), 7, dot), 2.25);
    EXPECT_DOUBLE_EQ(TkzVariant::ToCurrencyDef(QVariant(1.23456), 7, dot), 1.2346);
    EXPECT_DOUBLE_EQ(TkzVariant::ToFloatDef(QVariant(1e-7), 9, dot), 1e-7);
}

TEST(Variant, Bools)
{
    struct { QVariant v; bool expected; } cases[] = {
        {sqlNull(), true}, {QVariant("True"), true}, {QVariant("false"), false}, {QVariant("0"), false},
        {QVariant("2"), true}, {QVariant(0), false}, {QVariant(-1), true}, {QVariant(false), false},
        {QVariant("ja"), true}, {kEmpty, true}};
    for (const auto &c : cases)
        EXPECT_EQ(TkzVariant::ToBoolDef(c.v, true), c.expected) << c.v.toString().toStdString();
    EXPECT_EQ(TkzVariant::ToBoolStr(sqlNull()), "False");
    EXPECT_EQ(TkzVariant::ToBoolStr(QVariant(1)), "True");
    EXPECT_FALSE(TkzVariant::ToBool(QVariant("nein")));
}

TEST(Variant, Strings)
{
    EXPECT_EQ(TkzVariant::ToStrDef(kEmpty, "x"), "x");
    EXPECT_EQ(TkzVariant::ToStrDef(sqlNull(), "x"), "x");
    EXPECT_EQ(TkzVariant::ToStrDef(QVariant(0), "x"), "0");
    EXPECT_EQ(TkzVariant::ToStr(QVariant(1.5)), "1,5");
    EXPECT_EQ(TkzVariant::ToStr(QVariant(true)), "True");
    EXPECT_EQ(TkzVariant::ToStr(QVariant(QDate(2024, 7, 7))), "07.07.2024");
    EXPECT_EQ(TkzVariant::ToStr(kEmpty), "");
}

TEST(Variant, DateTimes)
{
    struct { QVariant v; QString iso; } cases[] = {
        {QVariant("07.07.2024"), "2024-07-07T00:00:00"},
        {sqlNull(QMetaType::QDateTime), "1899-12-30T00:00:00"},
        {kEmpty, "1899-12-30T00:00:00"},
        {QVariant(QDateTime(QDate(2024, 7, 7), QTime(10, 11, 12))), "2024-07-07T10:11:12"},
        {QVariant(QDate(2024, 7, 7)), "2024-07-07T00:00:00"},
        {QVariant(36527.5), "2000-01-02T12:00:00"},
        {QVariant("2000-01-02 03:04:05"), "2000-01-02T03:04:05"},
        {QVariant("kein Datum"), "1899-12-30T00:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkzVariant::ToDateTimeIso(c.v), c.iso) << c.v.toString().toStdString();
    EXPECT_DOUBLE_EQ(TkzVariant::ToDateTimeDef(QVariant("x"), 3), 3);
    EXPECT_DOUBLE_EQ(TkzVariant::ToDateTimeDef(sqlNull(), 3), 3);
    EXPECT_DOUBLE_EQ(TkzVariant::ToDateTime(QVariant(QTime(12, 0))), 0.5);
}

} // namespace
