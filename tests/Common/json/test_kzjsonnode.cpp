// The JSON tree: parsing (kinds, order, malformed input), rendering, paths, conversions.
#include "Common/base/kzexception.h"
#include "Common/json/kzjsonnode.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kz;

// The same QString printer as in the document tests, so failure messages show readable text.
inline void PrintTo(const QString &mText, std::ostream *mOut) { *mOut << '"' << mText.toStdString() << '"'; }

namespace {

// Parses and returns the German error message, or an empty text on success. A false mStrict
// selects the lenient mode, which accepts comments.
QString parseError(const QByteArray &mText, bool mStrict = false)
{
    try {
        TkzJsonNode::Parse(mText, mStrict);
    } catch (const EkzException &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Values keep their JSON kind: int64 max stays an integer, while a larger whole number becomes a
// double, and "1.0" stays a double although its value is whole. Keys come back in document order.
TEST(KzJsonNode, ParseKeepsKindsAndMemberOrder)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(
        R"({"z":1,"a":9223372036854775807,"u":18446744073709551615,"f":2.5,"g":1.0,"b":true,"n":null,"s":"x","o":{},"l":[]})"));
    EXPECT_EQ(lNode->Keys(), (QStringList{"z", "a", "u", "f", "g", "b", "n", "s", "o", "l"}));
    EXPECT_EQ(lNode->Get("z")->DataType(), jtInt);
    EXPECT_EQ(lNode->Get("a")->AsInteger(), Q_INT64_C(9223372036854775807));
    EXPECT_EQ(lNode->Get("u")->DataType(), jtDouble);
    EXPECT_EQ(lNode->Get("f")->DataType(), jtDouble);
    EXPECT_EQ(lNode->Get("g")->DataType(), jtDouble);
    EXPECT_EQ(lNode->Get("b")->DataType(), jtBoolean);
    EXPECT_EQ(lNode->Get("n")->DataType(), jtNull);
    EXPECT_EQ(lNode->Get("s")->DataType(), jtString);
    EXPECT_EQ(lNode->Get("o")->DataType(), jtObject);
    EXPECT_EQ(lNode->Get("l")->DataType(), jtArray);
    // Integral doubles keep their kind through a round trip.
    EXPECT_EQ(lNode->Get("g")->AsJson(), "1.0");
    EXPECT_EQ(TkzJsonNode::Parse(lNode->AsJson())->Get("g")->DataType(), jtDouble);
}

// A repeated name replaces the earlier value but keeps its first position, so "a" stays before
// "b".
TEST(KzJsonNode, DuplicateKeyReplacesValueInPlace)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":1,"b":2,"a":3})"));
    EXPECT_EQ(lNode->AsJson(), R"({"a":3,"b":2})");
}

// Removing "k10" shifts the members after it, yet lookups of later names must still succeed.
// Putting "k10" again appends it at the end, bringing the count back to 100.
TEST(KzJsonNode, LargeObjectLookupsAfterRemoval)
{
    const auto lNode = TkzJsonNode::CreateObject();
    for (int i = 0; i < 100; ++i)
        lNode->Put(QString("k%1").arg(i), TkzJsonNode::CreateInt(i));
    EXPECT_EQ(lNode->Get("k57")->AsInteger(), 57);
    EXPECT_TRUE(lNode->Remove("k10"));
    EXPECT_EQ(lNode->Get("k57")->AsInteger(), 57);
    EXPECT_EQ(lNode->Get("k10"), nullptr);
    lNode->Put("k10", TkzJsonNode::CreateInt(-1));
    EXPECT_EQ(lNode->Keys().last(), "k10");
    EXPECT_EQ(lNode->Count(), 100);
}

TEST(KzJsonNode, EscapingAndSurrogatePairs)
{
    const QString lText = QString::fromUtf8("ä€\xF0\x9F\x98\x80\"\\\n\x01/");
    const auto lNode = TkzJsonNode::CreateString(lText);
    EXPECT_EQ(lNode->AsJson(true), R"("\u00e4\u20ac\ud83d\ude00\"\\\n\u0001/")");
    EXPECT_EQ(lNode->AsJson(false), QString::fromUtf8("\"ä€\xF0\x9F\x98\x80\\\"\\\\\\n\\u0001/\""));
    // Both renderings read back to the same text.
    EXPECT_EQ(TkzJsonNode::Parse(lNode->AsJson(true))->AsString(), lText);
    EXPECT_EQ(TkzJsonNode::Parse(lNode->AsJson(false))->AsString(), lText);
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray(R"("\ud83d\ude00")"))->AsString(), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

// Each parse failure starts with the same German prefix, followed by a fragment naming the fault.
TEST(KzJsonNode, MalformedInputGivesGermanErrors)
{
    struct Case
    {
        QByteArray text;
        QString fragment;
    };
    const Case lCases[] = {
        {R"({"a":)", "unerwartetes Ende des Textes"},
        {"[1,2", "unerwartetes Ende des Textes"},
        {"", "unerwartetes Ende des Textes"},
        {"\"\xFF\xFE\"", "ungültige UTF-8-Zeichenfolge"},
        {"\"a\xC3\"", "ungültige UTF-8-Zeichenfolge"},
        {R"("\ud800")", "Surrogatpaar"},
        {R"("\x")", "ungültige Escape-Sequenz"},
        {"{} x", "weitere Zeichen nach dem Ende"},
        {"tru", "ungültiges Wort"},
        {"[01]", "Der JSON-Text ist ungültig"},
        {"{\"a\" 1}", "Der JSON-Text ist ungültig"},
        {"\"tab\there\"", "Steuerzeichen"},
    };
    for (const Case &c : lCases) {
        const QString lMessage = parseError(c.text);
        EXPECT_TRUE(lMessage.startsWith("Der JSON-Text ist ungültig: ")) << c.text.toStdString() << " -> "
                                                                          << lMessage.toStdString();
        EXPECT_TRUE(lMessage.contains(c.fragment)) << c.text.toStdString() << " -> " << lMessage.toStdString();
    }
}

// The message must echo no part of the text, so a broken document cannot carry its password value
// into the error.
TEST(KzJsonNode, ErrorTextHoldsNoPartOfTheInput)
{
    const QString lMessage = parseError(R"({"password":"geheim123")");
    EXPECT_FALSE(lMessage.isEmpty());
    EXPECT_FALSE(lMessage.contains("geheim"));
}

// The lenient default drops both block and line comments, while strict mode refuses the same text.
TEST(KzJsonNode, CommentsOnlyInLenientMode)
{
    const QByteArray lText = "{\"a\":1 /* note */, // line\n\"b\":2}";
    EXPECT_EQ(TkzJsonNode::Parse(lText, false)->AsJson(), R"({"a":1,"b":2})");
    EXPECT_FALSE(parseError(lText, true).isEmpty());
}

// Ten thousand nested arrays or objects are refused with the depth message and no crash.
TEST(KzJsonNode, DeepNestingIsRefusedWithoutCrash)
{
    for (const QByteArray &lOpen : {QByteArray("["), QByteArray("{\"a\":")}) {
        const QByteArray lText = lOpen.repeated(10000);
        const QString lMessage = parseError(lText);
        EXPECT_EQ(lMessage, "Der JSON-Text ist zu tief verschachtelt (mehr als 1000 Ebenen).");
    }
    // The limit itself still parses.
    const int lDepth = TkzJsonNode::MaxDepth;
    const QByteArray lOk = QByteArray("[").repeated(lDepth) + QByteArray("]").repeated(lDepth);
    // Exactly MaxDepth nested arrays still parse, and the outermost holds one element, the next
    // level.
    EXPECT_EQ(TkzJsonNode::Parse(lOk)->Count(), 1);
    // One level more is refused.
    EXPECT_FALSE(parseError(QByteArray("[").repeated(lDepth + 1) + QByteArray("]").repeated(lDepth + 1)).isEmpty());
}

TEST(KzJsonNode, BomIsSkippedBeforeTheDocumentOnly)
{
    // A byte order mark before the document is skipped.
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray("\xEF\xBB\xBF{\"a\":1}"))->Get("a")->AsInteger(), 1);
    // Inside strings and names the character is data (found by the fuzz target).
    const auto lNode = TkzJsonNode::Parse(QByteArray("{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBF\xEF\xBB\xBFv\"}"));
    // Inside a name or value the same character stays as U+FEFF data, and the document prints and
    // reparses unchanged.
    EXPECT_EQ(lNode->Keys(), QStringList{QString(QChar(0xFEFF)) + "k"});
    EXPECT_EQ(lNode->Members().front().second->AsString(), QString(QChar(0xFEFF)) + QChar(0xFEFF) + "v");
    EXPECT_EQ(TkzJsonNode::Parse(lNode->AsJson())->AsJson(), lNode->AsJson());
}

// GetPath takes dotted names and [i] indices. A missing name, an index past the end, a name
// applied to an array and an empty path each give nullptr.
TEST(KzJsonNode, PathsReadAndCreate)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":{"b":[{"c":1},{"c":2}]},"x.y":5})"));
    EXPECT_EQ(lNode->GetPath("a.b[1].c")->AsInteger(), 2);
    EXPECT_EQ(lNode->GetPath("a.b[2].c"), nullptr);
    EXPECT_EQ(lNode->GetPath("a.z"), nullptr);
    EXPECT_EQ(lNode->GetPath("a.b.c"), nullptr);
    EXPECT_EQ(lNode->GetPath(""), nullptr);
    // PutPath creates the missing objects "p" and "q" on the way.
    lNode->PutPath("p.q.r", TkzJsonNode::CreateString("v"));
    EXPECT_EQ(lNode->GetPath("p.q.r")->AsString(), "v");
    // The member of an existing element is replaced in place.
    lNode->PutPath("a.b[0].c", TkzJsonNode::CreateInt(7));
    // Index 2 equals the array's size, so the value is appended as a third element.
    lNode->PutPath("a.b[2]", TkzJsonNode::CreateInt(8));
    EXPECT_EQ(lNode->GetPath("a")->AsJson(), R"({"b":[{"c":7},{"c":2},8]})");
    EXPECT_EQ(lNode->GetPath("x.y"), nullptr); // paths never match a literal name with a dot
}

// PutPath cannot step through a string: it raises a message naming the whole path and the segment
// that failed.
TEST(KzJsonNode, PutThroughScalarRaises)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"s":"text"})"));
    try {
        lNode->PutPath("s.t", TkzJsonNode::CreateInt(1));
        FAIL() << "no error";
    } catch (const EkzException &e) {
        EXPECT_EQ(e.message(), "Der Pfad \"s.t\" kann nicht gesetzt werden: \"s\" ist kein JsonObjekt.");
    }
    // The failed write leaves the document as it was.
    EXPECT_EQ(lNode->AsJson(), R"({"s":"text"})");
}

TEST(KzJsonNode, ScalarConversions)
{
    struct Case
    {
        QByteArray json;
        qint64 integer;
        bool boolean;
        QString text;
        double number;
    };
    const Case lCases[] = {
        {"12", 12, true, "12", 12},
        {"\"12\"", 12, true, "12", 12},
        {"\"2.9\"", 2, true, "2.9", 2.9},
        {"\"abc\"", 0, false, "abc", 0},
        {"\"true\"", 0, true, "true", 0},
        {"-2.5", -2, true, "-2.5", -2.5},
        {"true", 1, true, "true", 1},
        {"false", 0, false, "false", 0},
        {"null", 0, false, "", 0},
        {"[1]", 0, false, "[1]", 0},
    };
    for (const Case &c : lCases) {
        const auto lNode = TkzJsonNode::Parse(c.json);
        EXPECT_EQ(lNode->AsInteger(), c.integer) << c.json.toStdString();
        EXPECT_EQ(lNode->AsBoolean(), c.boolean) << c.json.toStdString();
        EXPECT_EQ(lNode->AsString(), c.text) << c.json.toStdString();
        EXPECT_DOUBLE_EQ(lNode->AsDouble(), c.number) << c.json.toStdString();
    }
}

// Currency is held as an integer count of ten-thousandths: 1.23456 times 10000 is 12345.6, stored
// as 12346, and -1.23456 gives -12346, so rounding is symmetric about zero. The text drops
// trailing zeros, giving -0.5, and 3 without a decimal point.
TEST(KzJsonNode, CurrencyHasFourDecimals)
{
    EXPECT_EQ(TkzJsonNode::CreateCurrency(1.23456)->AsCurrencyRaw(), 12346);
    EXPECT_EQ(TkzJsonNode::CreateCurrency(-1.23456)->AsCurrencyRaw(), -12346);
    EXPECT_EQ(TkzJsonNode::CreateCurrency(1.23456)->AsJson(), "1.2346");
    EXPECT_EQ(TkzJsonNode::CreateCurrency(-0.5)->AsJson(), "-0.5");
    EXPECT_EQ(TkzJsonNode::CreateCurrency(3)->AsJson(), "3");
    // Raw 25 means 25 ten-thousandths, that is 0.0025.
    EXPECT_EQ(TkzJsonNode::CreateCurrencyRaw(25)->AsString(), "0.0025");
    EXPECT_DOUBLE_EQ(TkzJsonNode::CreateCurrencyRaw(25)->AsDouble(), 0.0025);
}

// Clone copies the whole tree, so appending to the copy's inner array leaves the source unchanged.
TEST(KzJsonNode, CloneSharesNothing)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":{"b":[1]}})"));
    const auto lCopy = lNode->Clone();
    lCopy->GetPath("a.b")->Append(TkzJsonNode::CreateInt(2));
    EXPECT_EQ(lNode->AsJson(), R"({"a":{"b":[1]}})");
    EXPECT_EQ(lCopy->AsJson(), R"({"a":{"b":[1,2]}})");
}

// AsIndentedJson takes a count of spaces, breaks lines with CRLF and prints empty containers as {}
// or [] on one line.
TEST(KzJsonNode, IndentedRendering)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":[1,{}],"b":{"c":null}})"));
    EXPECT_EQ(lNode->AsIndentedJson(2), "{\r\n  \"a\": [\r\n    1,\r\n    {}\r\n  ],\r\n  \"b\": {\r\n    \"c\": null\r\n  }\r\n}");
    EXPECT_EQ(TkzJsonNode::CreateArray()->AsIndentedJson(4), "[]");
}

// A NUL or any other byte after the value is refused in both modes, with a zero-based byte offset:
// in "123" plus NUL, the NUL is byte 3. A NUL inside a string is refused, and a NUL where a value
// should start reports an unexpected end.
TEST(KzJsonNode, NulAndOtherBytesAfterTheDocumentRefused)
{
    struct Case
    {
        QByteArray text;
        QString fragment;
    };
    const Case lCases[] = {
        {QByteArray("123\0", 4), "weitere Zeichen nach dem Ende des JSON-Werts (bei Byte 3)"},
        {QByteArray("{}\0", 3), "weitere Zeichen nach dem Ende des JSON-Werts (bei Byte 2)"},
        {QByteArray("[1] \0{\"a\":1}", 12), "weitere Zeichen nach dem Ende des JSON-Werts (bei Byte 4)"},
        {QByteArray("\xEF\xBB\xBFtrue\0", 8), "weitere Zeichen nach dem Ende"},
        {QByteArray("\"a\0b\"", 5), "Der JSON-Text ist ungültig"},
        {QByteArray("\0", 1), "unerwartetes Ende des Textes"},
        {QByteArray("[1,\0 2]", 7), "unerwartetes Ende des Textes"},
        {QByteArray("123 x"), "weitere Zeichen nach dem Ende"},
    };
    for (bool lStrict : {true, false})
        for (const Case &c : lCases) {
            // Marks which mode a failure came from.
            SCOPED_TRACE(lStrict);
            try {
                TkzJsonNode::Parse(c.text, lStrict);
                ADD_FAILURE() << c.text.toHex().toStdString() << " was accepted";
            } catch (const EkzException &e) {
                EXPECT_TRUE(e.message().contains(c.fragment)) << c.text.toHex().toStdString() << " -> " << e.message().toStdString();
            }
        }
    // Whitespace after the document stays allowed.
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray("123 \r\n\t"), true)->AsInteger(), 123);
}

TEST(KzJsonNode, StringsDecodeAtEveryLength)
{
    // Texts up to 15 UTF-16 units and longer ones take different ways into the node.
    struct Case
    {
        QByteArray json;
        QString text;
    };
    const QString lEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The cases cover 15 and 16 ASCII units, 8 two-byte and 6 three-byte characters, and 8 emoji
    // taking 16 UTF-16 units from 32 bytes. They also cover escapes at the start and end of longer
    // texts, and an escaped NUL that stays in the text.
    const Case lCases[] = {
        {R"("")", ""},
        {R"("abcdefghijklmno")", "abcdefghijklmno"},
        {R"("abcdefghijklmnop")", "abcdefghijklmnop"},
        {"\"M\xC3\xBCller\"", QString::fromUtf8("Müller")},
        {"\"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\"", QString::fromUtf8("äöüäöüäö")},
        {"\"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\"", QString::fromUtf8("€€€€€€")},
        {"\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"",
         lEmoji.repeated(8)},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u00e4\u20AC\ud83d\ude00")", QString::fromUtf8("ä€") + lEmoji},
        {R"("x\u0000y")", QString("x") + QChar(0) + "y"},
        {R"("a long text with an escape at its very end\n")", "a long text with an escape at its very end\n"},
        {R"("\u0041bcdefghijklmnopqrstu")", "Abcdefghijklmnopqrstu"},
    };
    for (const Case &c : lCases) {
        const auto lNode = TkzJsonNode::Parse(c.json);
        ASSERT_EQ(lNode->DataType(), jtString) << c.json.toStdString();
        EXPECT_EQ(lNode->AsString(), c.text) << c.json.toStdString();
        // AsStringView must give the same text as AsString.
        EXPECT_EQ(lNode->AsStringView(), c.text) << c.json.toStdString();
        EXPECT_EQ(TkzJsonNode::Parse(lNode->AsJson())->AsString(), c.text) << c.json.toStdString();
        // As a member name the same text comes back too.
        const auto lObject = TkzJsonNode::Parse("{" + c.json + ":1}");
        EXPECT_EQ(lObject->Keys(), QStringList{c.text}) << c.json.toStdString();
    }
    // Created texts on both sides of the inline limit.
    for (int lLength : {0, 1, 14, 15, 16, 40}) {
        const QString lText(lLength, QChar(0x00E9));
        const auto lNode = TkzJsonNode::CreateString(lText);
        EXPECT_EQ(lNode->AsString(), lText);
        EXPECT_EQ(lNode->Clone()->AsString(), lText);
        EXPECT_EQ(lNode->AsJson(true), "\"" + QString("\\u00e9").repeated(lLength) + "\"");
    }
}

// Whole numbers within qint64 stay integers, and one step past either end becomes a double printed
// with ".0". A double keeps the nearest value it can hold: 18446744073709551615 prints as
// 18446744073709551616.0, and -9223372036854775809 as -9223372036854775808.0.
TEST(KzJsonNode, NumbersAtTheBordersOfTheirKinds)
{
    struct Case
    {
        QByteArray json;
        TkzJsonType type;
        QString text;
    };
    // "-0" stays the integer 0, while "-0.0" keeps its sign as a double. 1e-400 underflows to 0.0,
    // whereas 1e400 in the next test is refused. 4.9e-324 prints in its shortest form, 5e-324.
    const Case lCases[] = {
        {"9223372036854775807", jtInt, "9223372036854775807"},
        {"-9223372036854775808", jtInt, "-9223372036854775808"},
        {"9223372036854775808", jtDouble, "9223372036854775808.0"},
        {"-9223372036854775809", jtDouble, "-9223372036854775808.0"},
        {"18446744073709551615", jtDouble, "18446744073709551616.0"},
        {"18446744073709551616", jtDouble, "18446744073709551616.0"},
        {"123456789012345678901234567890", jtDouble, "1.2345678901234568e+29"},
        {"-0", jtInt, "0"},
        {"0", jtInt, "0"},
        {"-0.0", jtDouble, "-0.0"},
        {"1E+2", jtDouble, "100.0"},
        {"2.5e-3", jtDouble, "0.0025"},
        {"1.7976931348623157e308", jtDouble, "1.7976931348623157e+308"},
        {"4.9e-324", jtDouble, "5e-324"},
        {"1e-400", jtDouble, "0.0"},
        {"0.1", jtDouble, "0.1"},
    };
    for (const Case &c : lCases) {
        const auto lNode = TkzJsonNode::Parse(c.json, true);
        EXPECT_EQ(lNode->DataType(), c.type) << c.json.toStdString();
        EXPECT_EQ(lNode->AsJson(), c.text) << c.json.toStdString();
    }
    // The lowest qint64 is read exactly inside an array as well.
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray("[-9223372036854775808]"))->At(0)->AsInteger(),
              std::numeric_limits<qint64>::min());
}

// Each message is the prefix, the fault and then "(bei Byte ", so the test checks that exact
// start.
TEST(KzJsonNode, MalformedTokensNameTheirFault)
{
    struct Case
    {
        QByteArray text;
        QString fault;
    };
    // A trailing or missing comma, an unterminated string, the out-of-range 1e400 and a cut-off
    // byte order mark are syntax errors. A bad escape in text after a complete document reports
    // the escape fault rather than the trailing text. Whitespace alone is an unexpected end.
    const Case lCases[] = {
        {"[1,]", "Syntaxfehler"},
        {"[1 2]", "Syntaxfehler"},
        {"{\"a\":1,}", "Syntaxfehler"},
        {"{,}", "Syntaxfehler"},
        {"\"abc", "Syntaxfehler"},
        {"1e400", "Syntaxfehler"},
        {"\xEF\xBBx", "Syntaxfehler"},
        {"[1x]", "ungültiges Wort (erwartet true, false oder null)"},
        {"[nul]", "ungültiges Wort (erwartet true, false oder null)"},
        {"#", "ungültiges Wort (erwartet true, false oder null)"},
        {"-", "ungültige Zahl"},
        {"[1.]", "ungültige Zahl"},
        {"[1e+]", "ungültige Zahl"},
        {"[-a]", "ungültige Zahl"},
        {"[1 -]", "ungültige Zahl"},
        {R"(["\u12"])", "ungültige Escape-Sequenz"},
        {R"(["\)", "ungültige Escape-Sequenz"},
        {R"(["\ud800\u0041"])", "ungültiges Surrogatpaar in einer \\u-Escape-Sequenz"},
        {R"(["\udc00"])", "ungültiges Surrogatpaar in einer \\u-Escape-Sequenz"},
        {"[\"\xC0\x80\"]", "ungültige UTF-8-Zeichenfolge"},
        {"[\"\xED\xA0\x80\"]", "ungültige UTF-8-Zeichenfolge"},
        {"[\"\xF4\x90\x80\x80\"]", "ungültige UTF-8-Zeichenfolge"},
        {"[1 \"\xFF\"]", "ungültige UTF-8-Zeichenfolge"},
        {"[1]]", "weitere Zeichen nach dem Ende des JSON-Werts"},
        {"{} -", "weitere Zeichen nach dem Ende des JSON-Werts"},
        {"{} \"\\x\"", "ungültige Escape-Sequenz"},
        {"[", "unerwartetes Ende des Textes"},
        {"{\"a\"", "unerwartetes Ende des Textes"},
        {"  ", "unerwartetes Ende des Textes"},
        {"[1 /* open", "ungültiger Kommentar"},
        {"[1 /x]", "ungültiger Kommentar"},
    };
    for (const Case &c : lCases) {
        const QString lMessage = parseError(c.text);
        EXPECT_TRUE(lMessage.startsWith("Der JSON-Text ist ungültig: " + c.fault + " (bei Byte "))
            << c.text.toStdString() << " -> " << lMessage.toStdString();
    }
    // Comments: a line comment may end the text; in strict mode a slash is no word.
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray("[1] // end"))->AsJson(), "[1]");
    // Block comments can sit between any tokens, and a line comment ends at a bare carriage
    // return.
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray("/**/[/*a*/1//b\r,2]"))->AsJson(), "[1,2]");
    EXPECT_TRUE(parseError("[1 /* c */]", true).contains("ungültiges Wort")) << parseError("[1 /* c */]", true).toStdString();
    // A second byte order mark is skipped as well.
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[]"))->AsJson(), "[]");
}

TEST(KzJsonNode, RepeatedNamesKeepTheirPlaceAndTheLastValue)
{
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray(R"({"a":1,"b":2,"a":{"x":3}})"))->AsJson(), R"({"a":{"x":3},"b":2})");
    // The escaped spelling of a name is the same name.
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray(R"({"a":1,"\u0061":2})"))->AsJson(), R"({"a":2})");
    // Large objects find repeats through a hash.
    QByteArray lText = "{";
    QString lExpected = "{";
    // Builds the 40 members k0 to k39, then repeats k3 and k30. The expected text has the new
    // values in the old places, and the count stays 40.
    for (int i = 0; i < 40; ++i) {
        lText += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        lExpected += "\"k" + QString::number(i) + "\":" + (i == 3 ? QString("-1") : i == 30 ? QString("-2") : QString::number(i)) + ",";
    }
    lText += R"("k3":-1,"k30":-2})";
    // Drops the trailing comma the loop left.
    lExpected.chop(1);
    lExpected += "}";
    const auto lNode = TkzJsonNode::Parse(lText);
    EXPECT_EQ(lNode->Count(), 40);
    EXPECT_EQ(lNode->AsJson(), lExpected);
}

TEST(KzJsonNode, SharedNamesAndValuesStayIndependent)
{
    // Names are shared between the objects of one parse, values of one container share memory:
    // changing one object or one value must not reach any other.
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"([{"a":1,"b":"x"},{"a":2,"b":"y"},{"b":"z","a":3}])"));
    const auto lFirst = lNode->At(0);
    const auto lSecond = lNode->At(1);
    // Put replaces "a" only in the first object; the other two keep their own "a", although all
    // three were parsed with the same names.
    lFirst->Put("a", TkzJsonNode::CreateString("neu"));
    lSecond->Remove("a");
    lSecond->Put("c", TkzJsonNode::CreateInt(9));
    // SetInt turns the string in place into an integer without touching the other objects' "b".
    lNode->At(2)->Get("b")->SetInt(7);
    EXPECT_EQ(lNode->AsJson(), R"([{"a":"neu","b":"x"},{"b":"y","c":9},{"b":7,"a":3}])");
    // A value taken out lives on after its document is gone, and still changes in place.
    TkzJsonNodePtr lValue;
    {
        const auto lDoc = TkzJsonNode::Parse(QByteArray(R"({"n":1,"s":"text that is longer than fifteen","m":2})"));
        lValue = lDoc->Get("s");
        // Writing a new string into "n" must not disturb the neighbouring long text.
        lDoc->Get("n")->SetString("kurz");
        EXPECT_EQ(lDoc->AsJson(), R"({"n":"kurz","s":"text that is longer than fifteen","m":2})");
    }
    EXPECT_EQ(lValue->AsString(), "text that is longer than fifteen");
    // The kept value can still change its kind.
    lValue->SetDouble(1.5);
    EXPECT_EQ(lValue->AsJson(), "1.5");
}

// AsJsonUtf8 must give the same bytes as encoding AsJson, in both escape modes. Each text is used
// both as a string element and as a member name.
TEST(KzJsonNode, Utf8PrinterWritesTheSameText)
{
    const QString lLone = QString("a") + QChar(0xD800) + "b" + QChar(0xDC00);
    // The texts hold control and DEL characters, unpaired surrogate halves, 500 three-byte
    // characters, and the empty text.
    const QString lTexts[] = {QString::fromUtf8("ä€\xF0\x9F\x98\x80\"\\\n\x01/\x7F"), lLone, QString(500, QChar(0x20AC)), ""};
    for (const QString &lText : lTexts) {
        const auto lNode = TkzJsonNode::CreateArray();
        lNode->Append(TkzJsonNode::CreateString(lText));
        const auto lObject = TkzJsonNode::CreateObject();
        lObject->Put(lText, TkzJsonNode::CreateCurrency(-12.5));
        lNode->Append(lObject);
        for (bool lEscape : {false, true}) {
            EXPECT_EQ(lNode->AsJsonUtf8(lEscape), lNode->AsJson(lEscape).toUtf8()) << lEscape;
            if (lText != lLone) {
                EXPECT_EQ(TkzJsonNode::Parse(lNode->AsJsonUtf8(lEscape))->At(0)->AsString(), lText) << lEscape;
            }
        }
    }
    // A lone surrogate half is written as an escape, never as broken UTF-8.
    EXPECT_EQ(TkzJsonNode::CreateString(lLone)->AsJsonUtf8(), R"("a\ud800b\udc00")");
}

// AsFormattedJson breaks lines with CRLF and leaves scalars and string content as they are. An
// empty container still opens a line and closes after 2d+1 indents at depth d. So [] at the top
// closes after one indent, the first inner [] of [[],[[]]] after three, and the innermost after
// five tabs. An empty indent still breaks lines.
TEST(KzJsonNode, FormattedLayout)
{
    struct Case
    {
        QByteArray json;
        QString indent;
        QString text;
    };
    const Case lCases[] = {
        {R"({"a":[1,{}],"b":{"c":null}})", "  ",
         "{\r\n  \"a\": [\r\n    1,\r\n    {\r\n          }\r\n  ],\r\n  \"b\": {\r\n    \"c\": null\r\n  }\r\n}"},
        {"[]", "  ", "[\r\n  ]"},
        {"[[],[[]]]", "\t", "[\r\n\t[\r\n\t\t\t],\r\n\t[\r\n\t\t[\r\n\t\t\t\t\t]\r\n\t]\r\n]"},
        {R"("a{b}[c],d:e")", "  ", R"("a{b}[c],d:e")"},
        {R"({"k{":"v\"}"})", "", "{\r\n\"k{\": \"v\\\"}\"\r\n}"},
        {"12", "  ", "12"},
    };
    for (const Case &c : lCases) {
        const TkzJsonNodePtr n = TkzJsonNode::Parse(c.json);
        EXPECT_EQ(n->AsFormattedJson(c.indent), c.text) << c.json.toStdString();
        // The UTF-8 printer must match the QString printer byte for byte.
        EXPECT_EQ(n->AsFormattedJsonUtf8(c.indent), c.text.toUtf8()) << c.json.toStdString();
    }
    // Texts beyond ASCII, escaped or not, and an indent that is not ASCII either.
    const TkzJsonNodePtr n = TkzJsonNode::Parse(QByteArray(R"({"Straße":["Groß","😀",""],"k":{"ä":"\u0001"}})"));
    // Checked with and without escaping, and with an indent character outside ASCII.
    for (const bool lEscape : {false, true})
        for (const QString &lIndent : {QStringLiteral("  "), QStringLiteral("·")})
            EXPECT_EQ(n->AsFormattedJsonUtf8(lIndent, lEscape), n->AsFormattedJson(lIndent, lEscape).toUtf8());
}

TEST(KzJsonNode, ShapeMakesObjectsOfOneLayout)
{
    // TkzJsonShape keeps each name once in first-seen order, so four names with "id" twice give
    // three slots and "ok" gets index 2. IndexOf gives -1 for an unknown name.
    const TkzJsonShape lShape({"id", "name", "id", "ok"});
    EXPECT_EQ(lShape.Count(), 3);
    EXPECT_EQ(lShape.IndexOf("ok"), 2);
    EXPECT_EQ(lShape.IndexOf("x"), -1);
    const auto lArray = TkzJsonNode::CreateArray();
    for (int r = 0; r < 2; ++r)
        lArray->Append(lShape.Create([r](int i, TkzJsonNode &mValue) {
            if (i == 0)
                mValue.SetInt(r);
            else if (i == 1)
                mValue.SetString(QStringLiteral("Zeile %1 mit längerem Text").arg(r));
        }));
    EXPECT_EQ(lArray->AsJson(), QString::fromUtf8(R"([{"id":0,"name":"Zeile 0 mit längerem Text","ok":null},)"
                                                  R"({"id":1,"name":"Zeile 1 mit längerem Text","ok":null}])"));
    // Rows made from one shape change independently: Put fills "ok" in row 0 only, and SetCurrency
    // turns row 1's "id" from an integer into 2.5.
    lArray->At(0)->Put("ok", TkzJsonNode::CreateBoolean(true));
    lArray->At(1)->Get("id")->SetCurrency(2.5);
    EXPECT_EQ(lArray->AsJson(), QString::fromUtf8(R"([{"id":0,"name":"Zeile 0 mit längerem Text","ok":true},)"
                                                  R"({"id":2.5,"name":"Zeile 1 mit längerem Text","ok":null}])"));
    // An empty shape makes an empty object.
    EXPECT_EQ(TkzJsonShape({}).Create([](int, TkzJsonNode &) {})->AsJson(), "{}");
}
