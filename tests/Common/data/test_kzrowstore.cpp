/*
 * Checks the row block format. TkzRowBuilder takes the width in Begin and then one call per cell.
 * Size and CopyTo move the finished row into caller memory, and RowWidthOf, CellOf, DecodeCell and
 * CellText read it back. The tests round-trip many QVariant kinds and check how nulls, padding and
 * out-of-range indexes behave. The last test stores thousands of rows in a TkzRowArena and reads
 * all of them only after the writing is done.
 */
#include "Common/data/kzrowstore.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using namespace kz::rows;

namespace {

// CopyTo is given a buffer sized from the builder's own Size().
std::vector<char> Block(const TkzRowBuilder &b)
{
    std::vector<char> d(b.Size());
    b.CopyTo(d.data());
    return d;
}

} // namespace

// Every value comes back as it went in: kind, value, and null-ness of texts and bytes.
TEST(RowStore, ValuesRoundTrip)
{
    // A lone high surrogate followed by "x" is not valid UTF-16. It must come back unchanged,
    // which is checked again at index 11 after the loop.
    const QString lLone = QString(QChar(0xD800)) + QStringLiteral("x");
    const QVariantList lValues = {
        QVariant(qint64(0)),
        QVariant(std::numeric_limits<qint64>::min()),
        QVariant(std::numeric_limits<qint64>::max()),
        QVariant(-0.0),
        QVariant(1e308),
        QVariant(std::numeric_limits<double>::denorm_min()),
        QVariant(true),
        QVariant(false),
        QVariant(QStringLiteral("")),
        QVariant(QString()),
        QVariant(QString::fromUtf8("Jürgen's Straße \xF0\x9F\x98\x80")),
        QVariant(lLone),
        QVariant(QByteArray("a\0b", 3)),
        QVariant(QByteArray()),
        QVariant(QByteArray("")),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC)),
        QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)),
        QVariant(QDateTime(QDate(1899, 12, 30), QTime(12, 0), Qt::LocalTime)),
        QVariant(QDateTime()),
        QVariant(QDate(2024, 5, 6)),
        QVariant(QTime(7, 8, 9)),
        QVariant(int(-5)),
        QVariant(QStringList{"a", "b"}),
    };
    TkzRowBuilder b;
    b.Begin(int(lValues.size()));
    for (const QVariant &v : lValues)
        b.Value(v);
    const std::vector<char> d = Block(b);
    ASSERT_EQ(RowWidthOf(d.data()), quint32(lValues.size()));
    for (int i = 0; i < lValues.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariant v = DecodeCell(CellOf(d.data(), i));
        const QVariant &e = lValues[i];
        // The type must match exactly: the int -5 must not come back as a qint64, nor the QDate as
        // a QDateTime.
        ASSERT_EQ(v.typeId(), e.typeId());
        EXPECT_EQ(v, e);
        if (e.typeId() == QMetaType::Double) {
            // -0.0 == 0.0 is true, so the sign is checked separately.
            EXPECT_EQ(std::signbit(v.toDouble()), std::signbit(e.toDouble()));
        } else if (e.typeId() == QMetaType::QString) {
            // Null and empty strings compare equal, so null-ness is checked on its own. The same
            // goes for byte arrays.
            EXPECT_EQ(v.toString().isNull(), e.toString().isNull());
        } else if (e.typeId() == QMetaType::QByteArray) {
            EXPECT_EQ(v.toByteArray().isNull(), e.toByteArray().isNull());
        } else if (e.typeId() == QMetaType::QDateTime) {
            // A UTC value, a local value and an invalid value must each keep their own time spec.
            EXPECT_EQ(v.toDateTime().timeSpec(), e.toDateTime().timeSpec());
        }
    }
    EXPECT_EQ(DecodeCell(CellOf(d.data(), 11)).toString(), lLone);
}

// Null in any form is Null; cells beyond the row and empty rows are Null.
TEST(RowStore, NullsPaddingAndBounds)
{
    TkzRowBuilder b;
    b.Begin(4);
    b.Value(QVariant());
    // A variant made from the QString type alone, with no value, is also stored as Null.
    b.Value(QVariant(QMetaType::fromType<QString>()));
    b.Text("abc", 3);
    // PadTo fills the last of the four declared cells with Null.
    b.PadTo(4);
    const std::vector<char> d = Block(b);
    ASSERT_EQ(RowWidthOf(d.data()), 4u);
    EXPECT_EQ(CellOf(d.data(), 0).Kind, ckNull);
    EXPECT_EQ(CellOf(d.data(), 1).Kind, ckNull);
    EXPECT_EQ(CellText(CellOf(d.data(), 2)), "abc");
    EXPECT_EQ(CellOf(d.data(), 3).Kind, ckNull);
    // An index past the width, or a negative one, reads as Null instead of failing.
    EXPECT_EQ(CellOf(d.data(), 4).Kind, ckNull);
    EXPECT_EQ(CellOf(d.data(), -1).Kind, ckNull);
    EXPECT_FALSE(DecodeCell(CellOf(d.data(), 0)).isValid());

    // The builder is reused. Begin(0) produces a row whose width reads as 0, and any cell of it is
    // Null.
    b.Begin(0);
    const std::vector<char> e = Block(b);
    EXPECT_EQ(RowWidthOf(e.data()), 0u);
    EXPECT_EQ(CellOf(e.data(), 0).Kind, ckNull);
}

// Rows of every size share the arena's chunks or get their own; all stay readable.
TEST(RowStore, ArenaKeepsEveryRow)
{
    TkzRowArena a;
    TkzRowBuilder b;
    std::vector<char *> lRows;
    for (int i = 0; i < 3000; ++i) {
        b.Begin(2);
        b.Int(i);
        // Every 500th row carries 200000 bytes of text, the rest i % 97 bytes. For example, i = 0
        // holds 200000 'a', i = 97 holds nothing, and i = 98 holds one 'u'.
        const QByteArray t(i % 500 == 0 ? 200000 : i % 97, char('a' + i % 26));
        b.Text(t.constData(), t.size());
        char *p = a.Allocate(b.Size());
        b.CopyTo(p);
        lRows.push_back(p);
    }
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(CellOf(lRows[size_t(i)], 0).Int(), i);
        const TkzCell c = CellOf(lRows[size_t(i)], 1);
        ASSERT_EQ(c.N, quint32(i % 500 == 0 ? 200000 : i % 97));
        // An empty text has no last byte to compare.
        if (c.N) {
            ASSERT_EQ(c.P[c.N - 1], char('a' + i % 26));
        }
    }
    a.Clear();
}
