/*
 * Checks TkzTextCodec's choice of encoding when turning bytes into text and its Windows-1252
 * conversions. Also checks how TkzTextFile writes, reads and splits lines in a temporary
 * directory.
 */
#include "Common/encode/kztextfile.h"

#include "Common/base/kzexception.h"
#include "tests/Common/base/kzqtprint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

TEST(TextCodec, DecodeOrder)
{
    // The order is: a byte order mark (UTF-8, UTF-16 little or big endian) first, then valid
    // UTF-8, else Windows-1252. Bytes with no Windows-1252 character come out as the code point of
    // the same value, and empty input gives empty text.
    struct { QByteArray bytes; QString text; } cases[] = {
        {"\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e", "Grüße"},
        {QByteArray("\xFF\xFE" "a\0\xFC\0", 6), QStringLiteral("aü")},
        {QByteArray("\xFE\xFF" "\0a\0\xFC", 6), QStringLiteral("aü")},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Grüße"},
        {"Gr\xFC\xDF" "e \x80\x84\x9F", QStringLiteral("Grüße €„Ÿ")},
        {"\x81\x8D", QString(QChar(0x81)) + QChar(0x8D)},
        {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TkzTextCodec::Decode(QByteArray(c.bytes.constData(), c.bytes.size())), c.text);
}

TEST(TextCodec, Cp1252RoundTrip)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // Every one of the 256 bytes must survive the trip through text and back, and it must be
    // reported as lossless.
    bool lossless = false;
    EXPECT_EQ(TkzTextCodec::ToCp1252(TkzTextCodec::FromCp1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
    // "ł" has no Windows-1252 byte and is written as "?", which clears the lossless flag.
    EXPECT_EQ(TkzTextCodec::ToCp1252(QStringLiteral("ł€"), &lossless), QByteArray("?\x80"));
    EXPECT_FALSE(lossless);
}

TEST(TextFile, ReadWrite)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("t.txt");
    // Lines are written as UTF-8 without a byte order mark, with CRLF after every line including
    // the last. Reading them back yields the three lines, with no extra empty line at the end.
    TkzTextFile::WriteLines(f, {"a", "", "ü"});
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a\r\n\r\n\xC3\xBC\r\n"));
    EXPECT_EQ(TkzTextFile::ReadLines(f), (QStringList{"a", "", "ü"}));
    // LF, CR and CRLF all end a line. One final break adds no empty line, so "a\n\n" gives "a" and
    // "", and empty text gives no lines at all.
    EXPECT_EQ(TkzTextFile::SplitLines("a\nb\rc\r\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(TkzTextFile::SplitLines("a\n\n"), (QStringList{"a", ""}));
    EXPECT_EQ(TkzTextFile::SplitLines(""), QStringList());
    try {
        TkzTextFile::ReadAll(dir.filePath("missing"));
        FAIL();
    } catch (const EkzException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Fehler beim Laden der Datei: ") + dir.filePath("missing"));
    }
    // WriteAll does not create the missing folder "x"; it throws instead.
    EXPECT_THROW(TkzTextFile::WriteAll(dir.filePath("x/y.txt"), "a"), EkzException);
}

} // namespace
