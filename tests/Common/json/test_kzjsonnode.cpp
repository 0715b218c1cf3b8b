// The JSON tree: parsing (kinds, order, malformed input), rendering, paths, conversions.
#include "Common/base/kzexception.h"
#include "Common/json/kzjsonnode.h"

#include <gtest/gtest.h>

using namespace kz;

inline void PrintTo(const QString &mText, std::ostream *mOut) { *mOut << '"' << mText.toStdString() << '"'; }

namespace {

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

TEST(KzJsonNode, DuplicateKeyReplacesValueInPlace)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":1,"b":2,"a":3})"));
    EXPECT_EQ(lNode->AsJson(), R"({"a":3,"b":2})");
}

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

TEST(KzJsonNode, ErrorTextHoldsNoPartOfTheInput)
{
    const QString lMessage = parseError(R"({"password":"geheim123")");
    EXPECT_FALSE(lMessage.isEmpty());
    EXPECT_FALSE(lMessage.contains("geheim"));
}

TEST(KzJsonNode, CommentsOnlyInLenientMode)
{
    const QByteArray lText = "{\"a\":1 /* note */, // line\n\"b\":2}";
    EXPECT_EQ(TkzJsonNode::Parse(lText, false)->AsJson(), R"({"a":1,"b":2})");
    EXPECT_FALSE(parseError(lText, true).isEmpty());
}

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
    EXPECT_EQ(TkzJsonNode::Parse(lOk)->Count(), 1);
    EXPECT_FALSE(parseError(QByteArray("[").repeated(lDepth + 1) + QByteArray("]").repeated(lDepth + 1)).isEmpty());
}

TEST(KzJsonNode, BomIsSkippedBeforeTheDocumentOnly)
{
    EXPECT_EQ(TkzJsonNode::Parse(QByteArray("\xEF\xBB\xBF{\"a\":1}"))->Get("a")->AsInteger(), 1);
    // Inside strings and names the character is data (found by the fuzz target).
    const auto lNode = TkzJsonNode::Parse(QByteArray("{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBF\xEF\xBB\xBFv\"}"));
    EXPECT_EQ(lNode->Keys(), QStringList{QString(QChar(0xFEFF)) + "k"});
    EXPECT_EQ(lNode->Members().front().second->AsString(), QString(QChar(0xFEFF)) + QChar(0xFEFF) + "v");
    EXPECT_EQ(TkzJsonNode::Parse(lNode->AsJson())->AsJson(), lNode->AsJson());
}

TEST(KzJsonNode, PathsReadAndCreate)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":{"b":[{"c":1},{"c":2}]},"x.y":5})"));
    EXPECT_EQ(lNode->GetPath("a.b[1].c")->AsInteger(), 2);
    EXPECT_EQ(lNode->GetPath("a.b[2].c"), nullptr);
    EXPECT_EQ(lNode->GetPath("a.z"), nullptr);
    EXPECT_EQ(lNode->GetPath("a.b.c"), nullptr);
    EXPECT_EQ(lNode->GetPath(""), nullptr);
    lNode->PutPath("p.q.r", TkzJsonNode::CreateString("v"));
    EXPECT_EQ(lNode->GetPath("p.q.r")->AsString(), "v");
    lNode->PutPath("a.b[0].c", TkzJsonNode::CreateInt(7));
    lNode->PutPath("a.b[2]", TkzJsonNode::CreateInt(8));
    EXPECT_EQ(lNode->GetPath("a")->AsJson(), R"({"b":[{"c":7},{"c":2},8]})");
    EXPECT_EQ(lNode->GetPath("x.y"), nullptr); // paths never match a literal name with a dot
}

TEST(KzJsonNode, PutThroughScalarRaises)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"s":"text"})"));
    try {
        lNode->PutPath("s.t", TkzJsonNode::CreateInt(1));
        FAIL() << "no error";
    } catch (const EkzException &e) {
        EXPECT_EQ(e.message(), "Der Pfad \"s.t\" kann nicht gesetzt werden: \"s\" ist kein JsonObjekt.");
    }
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

TEST(KzJsonNode, CurrencyHasFourDecimals)
{
    EXPECT_EQ(TkzJsonNode::CreateCurrency(1.23456)->AsCurrencyRaw(), 12346);
    EXPECT_EQ(TkzJsonNode::CreateCurrency(-1.23456)->AsCurrencyRaw(), -12346);
    EXPECT_EQ(TkzJsonNode::CreateCurrency(1.23456)->AsJson(), "1.2346");
    EXPECT_EQ(TkzJsonNode::CreateCurrency(-0.5)->AsJson(), "-0.5");
    EXPECT_EQ(TkzJsonNode::CreateCurrency(3)->AsJson(), "3");
    EXPECT_EQ(TkzJsonNode::CreateCurrencyRaw(25)->AsString(), "0.0025");
    EXPECT_DOUBLE_EQ(TkzJsonNode::CreateCurrencyRaw(25)->AsDouble(), 0.0025);
}

TEST(KzJsonNode, CloneSharesNothing)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":{"b":[1]}})"));
    const auto lCopy = lNode->Clone();
    lCopy->GetPath("a.b")->Append(TkzJsonNode::CreateInt(2));
    EXPECT_EQ(lNode->AsJson(), R"({"a":{"b":[1]}})");
    EXPECT_EQ(lCopy->AsJson(), R"({"a":{"b":[1,2]}})");
}

TEST(KzJsonNode, IndentedRendering)
{
    const auto lNode = TkzJsonNode::Parse(QByteArray(R"({"a":[1,{}],"b":{"c":null}})"));
    EXPECT_EQ(lNode->AsIndentedJson(2), "{\r\n  \"a\": [\r\n    1,\r\n    {}\r\n  ],\r\n  \"b\": {\r\n    \"c\": null\r\n  }\r\n}");
    EXPECT_EQ(TkzJsonNode::CreateArray()->AsIndentedJson(4), "[]");
}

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
