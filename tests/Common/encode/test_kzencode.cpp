/*
 * Checks TkzEncode's URL, Base64, stream and yEnc conversions against hand-written tables, Qt's
 * own Base64 output, the system base64 tool and a yEnc encoding built inside the test. Each test
 * stands alone and shares no state.
 */
#include "Common/encode/kzencode.h"

#include "Common/base/kzexception.h"
#include "tests/Common/base/kzqtprint.h"

#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// The encoder escapes reserved ASCII characters as uppercase %XX and leaves "ä" and the unreserved
// "-_.~" as they are. Each pair must also decode back to its input.
TEST(Encode, UrlTables)
{
    struct { QString in, out; } enc[] = {
        {"a b/c?d=e&f", "a%20b%2Fc%3Fd%3De%26f"},
        {"ä", "ä"},
        {"\n\r !#$%&'()*+,/:;=?@[]", "%0A%0D%20%21%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D"},
        {"a-b_c.d~", "a-b_c.d~"}};
    for (const auto &c : enc) {
        EXPECT_EQ(TkzEncode::UrlEncode(c.in), c.out);
        EXPECT_EQ(TkzEncode::UrlDecode(c.out), c.in);
    }
    // UrlDecode turns "+" into a space but keeps lowercase escapes ("%2f"), broken ones ("%zz%",
    // "100%", "%4") and even "%41" as they are. So it only reverses escapes of the kind UrlEncode
    // itself writes.
    struct { QString in, out; } dec[] = {
        {"a+b%20c", "a b c"}, {"%2f", "%2f"}, {"%zz%", "%zz%"}, {"100%", "100%"}, {"%4", "%4"}, {"%41", "%41"}};
    for (const auto &c : dec)
        EXPECT_EQ(TkzEncode::UrlDecode(c.in), c.out) << c.in.toStdString();
    // UrlDecode2 leaves "+" alone and decodes twice: "x%252Fy" first becomes "x%2Fy", then "x/y".
    // A lowercase "%2f" still survives both passes.
    struct { QString in, out; } dec2[] = {
        {"a+b", "a+b"}, {"x%252Fy", "x/y"}, {"%2f", "%2f"}, {"%253A%253F", ":?"}, {"a%20b%2Fc", "a b/c"}};
    for (const auto &c : dec2)
        EXPECT_EQ(TkzEncode::UrlDecode2(c.in), c.out) << c.in.toStdString();
}

TEST(Encode, Base64Strings)
{
    EXPECT_EQ(TkzEncode::StringToBase64("abc"), "YWJj");
    EXPECT_EQ(TkzEncode::Base64ToString("YWJj"), "abc");
    for (const QString &s : {QStringLiteral("€ und ł"), QStringLiteral("Grüße"), QString()})
        EXPECT_EQ(TkzEncode::Base64ToString(TkzEncode::StringToBase64(s)), s);
    // Bytes that are not UTF-8 are read as Windows-1252.
    EXPECT_EQ(TkzEncode::Base64ToString(TkzEncode::BytesToBase64("\x80\xFC")), QStringLiteral("€ü"));
    EXPECT_EQ(TkzEncode::AnsiStringToBase64("abc"), QByteArray("YWJj"));
    EXPECT_EQ(TkzEncode::Base64ToAnsiString("YWJj"), QByteArray("abc"));
    // Each input is invalid in its own way: characters outside the Base64 alphabet, padding in the
    // middle of the text, and a character outside Latin-1.
    EXPECT_THROW(TkzEncode::Base64ToBytes(QString("@@@")), EkzException);
    EXPECT_THROW(TkzEncode::Base64ToBytes(QByteArray("YW=Jj")), EkzException);
    EXPECT_THROW(TkzEncode::Base64ToString(QStringLiteral("YWJ€")), EkzException);
}

TEST(Encode, Base64MimeLinesAndUnbrokenHeaders)
{
    // 200 bytes make 67 groups of three (the last one short), so 268 characters. At 76 per line
    // that is 76 + 76 + 76 + 40, which is four lines joined by CRLF with no break after the last.
    const QByteArray data(200, 'x');
    const QString mime = TkzEncode::BytesToBase64(data);
    const QStringList lines = mime.split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[2].size(), 76);
    EXPECT_FALSE(mime.endsWith("\r\n"));
    EXPECT_EQ(TkzEncode::Base64ToBytes(mime), data);
    // The Latin-1 byte form of the MIME text, CRLFs included, must decode to the same bytes.
    EXPECT_EQ(TkzEncode::Base64ToBytes(mime.toLatin1()), data);

    // The login is 101 characters, which gives 136 Base64 characters. That is longer than one MIME
    // line, so the unbroken form is proved to add no line break where the MIME form would.
    const QString login = QString(60, 'u') + ":" + QString(40, 'p');
    const QString header = TkzEncode::StringToBase64Unbroken(login);
    EXPECT_FALSE(header.contains('\r'));
    EXPECT_FALSE(header.contains('\n'));
    EXPECT_EQ(TkzEncode::Base64ToString(header), login);
    // With no line breaks, the result must equal Qt's plain toBase64 output.
    EXPECT_EQ(TkzEncode::BytesToBase64Unbroken(data), QString::fromLatin1(data.toBase64()));
}

TEST(Encode, Base64MatchesTheSystemTool)
{
    // A fixed seed (7) makes the 5000 bytes the same on every run, and they cover all byte values.
    QByteArray data(5000, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char &c : data)
        c = char(rng.bounded(256));
    QProcess p;
    // The test needs a base64 program on the PATH; -w 76 sets its line width to the MIME one.
    p.start("base64", {"-w", "76"});
    ASSERT_TRUE(p.waitForStarted());
    p.write(data);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    // The tool ends each line with LF, including the last one. Trimming and swapping in CRLF gives
    // the form BytesToBase64 writes.
    const QString tool = QString::fromLatin1(p.readAllStandardOutput()).trimmed().replace("\n", "\r\n");
    EXPECT_EQ(TkzEncode::BytesToBase64(data), tool);
}

TEST(Encode, Streams)
{
    QByteArray content("hello stream");
    QBuffer in(&content);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The position is moved to 5 but the expected Base64 covers the whole content, so
    // StreamToBase64 reads from the start whatever the current position.
    in.seek(5);
    EXPECT_EQ(TkzEncode::StreamToBase64(in), QString::fromLatin1(content.toBase64()));

    QByteArray target("XYZ");
    QBuffer out(&target);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    out.seek(3);
    // Decoded bytes are written at the current position (3, after "XYZ") and the stream is rewound
    // to 0 afterwards.
    TkzEncode::Base64ToStream(TkzEncode::StringToBase64("abc"), out);
    EXPECT_EQ(out.pos(), 0);
    EXPECT_EQ(target, QByteArray("XYZabc"));
    out.seek(1);
    // From position 1, "QQ==" decodes to the single byte "A", which overwrites the "Y" in place
    // without growing the buffer.
    TkzEncode::Base64ToStream("QQ==", out);
    EXPECT_EQ(target, QByteArray("XAZabc"));
    EXPECT_EQ(out.pos(), 0);
}

TEST(Encode, YEnc)
{
    // Each byte b is written as b+42; critical results escaped with "=" and +64.
    QByteArray plain;
    for (int i = 0; i < 256; ++i)
        plain += char(i);
    QByteArray enc;
    for (char c : plain) {
        // For example byte 0x61 ('a') becomes 0x8B. Only results equal to 0, LF, CR or "=" get the
        // escape, and uchar arithmetic wraps past 255.
        uchar e = uchar(uchar(c) + 42);
        if (e == 0 || e == '\n' || e == '\r' || e == '=')
            enc += '=' + QByteArray(1, char(uchar(e + 64)));
        else
            enc += char(e);
    }
    EXPECT_EQ(TkzEncode::YEncStringToString(enc), plain);
    // Two unescaped bytes decode by subtracting 42 from each: 0x8B gives 'a' and 0x8C gives 'b'.
    EXPECT_EQ(TkzEncode::YEncStringToString(QByteArray("\x8B\x8C")), QByteArray("ab"));
}

} // namespace
