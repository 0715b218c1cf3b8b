#include "Common/strings/kzstring.h"

#include "tests/Common/base/kzqtprint.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

TEST(String, GetTokenByNumber)
{
    struct { int nr; QString expected; } cases[] = {{2, "b"}, {-1, "c"}, {4, ""}, {0, "a"}, {1, "a"}, {3, "c"}, {-5, "a"}};
    for (const auto &c : cases)
        EXPECT_EQ(TkzString::GetToken("a;b;c", ";", c.nr), c.expected) << c.nr;
    EXPECT_EQ(TkzString::GetToken("", ";", 1), "");
    EXPECT_EQ(TkzString::GetToken("a::b", "::", 2), "b");
    EXPECT_EQ(TkzString::Create("x;y")->GetToken(";", 2)->GetValue(), "y");
}

TEST(String, GetTokenBetween)
{
    EXPECT_EQ(TkzString::GetToken("x[ab]y", "[", "]"), "ab");
    EXPECT_EQ(TkzString::GetToken("x<<ab>>y", "<<", ">>"), "ab");
    EXPECT_EQ(TkzString::GetToken("xab]y", "[", "]"), "");
    EXPECT_EQ(TkzString::GetToken("x[aby", "[", "]"), "");
    EXPECT_EQ(TkzString::GetToken("]x[ab]", "[", "]"), "ab");
}

TEST(String, Scans)
{
    EXPECT_EQ(TkzString::ScanF("ABC", "xxabc", 1), 3);
    EXPECT_EQ(TkzString::ScanFF("ABC", "xxabc", 1), 0);
    EXPECT_EQ(TkzString::ScanF("b", "abab", -3), 4);
    EXPECT_EQ(TkzString::ScanF("b", "abab", 0), 2);
    EXPECT_EQ(TkzString::ScanR("aa", "aaa"), 2);
    EXPECT_EQ(TkzString::ScanR("x", "aaa"), 0);
    EXPECT_EQ(TkzString::ScanC('a', "bab", 0), 0);
    EXPECT_EQ(TkzString::ScanC('a', "bab", 4), 0);
    EXPECT_EQ(TkzString::ScanC('a', "bab", 1), 2);
    EXPECT_EQ(TkzString::ScanT(",;", "a;b,c"), 2);
    EXPECT_EQ(TkzString::ScanT(",;", "a,b;c"), 1);
    EXPECT_EQ(TkzString::ScanRT(",;", "a;b,c"), 1);
    EXPECT_EQ(TkzString::ScanT(",;", "abc"), 0);
    EXPECT_EQ(TkzString::CharPosR('a', "abca"), 4);
}

TEST(String, Cuts)
{
    EXPECT_EQ(TkzString::Create("key=value")->cpFrom("=", false)->GetValue(), "value");
    EXPECT_EQ(TkzString::Create("key=value")->cpFrom("=", true)->GetValue(), "=value");
    EXPECT_EQ(TkzString::Create("novalue")->cpFrom("=", false)->GetValue(), "");
    EXPECT_EQ(TkzString::Create("abcdef")->cpFrom(3)->GetValue(), "cdef");
    EXPECT_EQ(TkzString::Create("abc")->cpFrom(7)->GetValue(), "");
    EXPECT_EQ(TkzString::Create("key=value")->cpTo("=", false)->GetValue(), "key");
    EXPECT_EQ(TkzString::Create("key=value")->cpTo("=", true)->GetValue(), "key=");
    EXPECT_EQ(TkzString::Create("novalue")->cpTo("=", false)->GetValue(), "novalue");
    EXPECT_EQ(TkzString::Create("abcdef")->cpTo(2)->GetValue(), "ab");
    EXPECT_EQ(TkzString::Create("ab")->cpTo(9)->GetValue(), "ab");
}

TEST(String, CpFromToFindsEndAfterStart)
{
    struct { QString in; QString a, b; bool incl; QString expected; } cases[] = {
        {"()", "(", ")", false, ""},
        {"()", "(", ")", true, "()"},
        {"x(ab)y", "(", ")", false, "ab"},
        {"x(ab)y", "(", ")", true, "(ab)"},
        {"x(ab", "(", ")", false, "ab"},
        {"xab)", "(", ")", false, ""},
        {"a<<b>>c", "<<", ">>", false, "b"},
        {"a<<>>c", "<<", ">>", false, ""},
        {"a<<b>>c", "<<", ">>", true, "<<b>>"},
        {"a<<b", "<<", ">>", true, "<<b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkzString::Create(c.in)->cpFromTo(c.a, c.b, c.incl)->GetValue(), c.expected) << c.in.toStdString();
    EXPECT_EQ(TkzString::Create("()")->cpFromTo(QChar('('), QChar(')'), false)->GetValue(), "");
}

TEST(String, Quotes)
{
    struct { QString in, dq; } cases[] = {{"abc", "\"abc\""}, {"\"", "\"\""}, {"\"abc\"", "\"abc\""}, {"", "\"\""},
                                          {"\"abc", "\"abc\""}, {"abc\"", "\"abc\""}};
    for (const auto &c : cases)
        EXPECT_EQ(TkzString::Create(c.in)->QuoteDouble()->GetValue(), c.dq) << c.in.toStdString();
    EXPECT_EQ(TkzString::Create("ab")->QuoteSingle()->GetValue(), "'ab'");
    EXPECT_EQ(TkzString::Create("ab")->Surround("*")->GetValue(), "*ab*");
    EXPECT_EQ(TkzString::Create("ab")->Surround("[", "]")->GetValue(), "[ab]");
}

TEST(String, ClassHelpers)
{
    EXPECT_EQ(TkzString::ConcatWithDelim("", "b", ","), "b");
    EXPECT_EQ(TkzString::ConcatWithDelim("a", "b", ","), "a,b");
    EXPECT_EQ(TkzString::LeftStr("abc", 2), "ab");
    EXPECT_EQ(TkzString::RightStr("abc", 2), "bc");
    EXPECT_EQ(TkzString::LastChar("abc"), QChar('c'));
    EXPECT_EQ(TkzString::ReplaceMultiWhitespaces("a \t b  c d"), "a b c d");
    EXPECT_EQ(TkzString::RemoveMultiSpaces("a \t  b"), "a \t b");
    EXPECT_EQ(TkzString::ReplaceT(",;", "a,b;c", '|'), "a|b|c");
    EXPECT_EQ(TkzString::StripLastChar("abc"), "ab");
    EXPECT_EQ(TkzString::StripLastChar(""), "");
    EXPECT_EQ(TkzString::StripLastWord("a b c", ' '), "a b");
    EXPECT_EQ(TkzString::StripLastWord("abc", ' '), "ab");
    QString n, v;
    TkzString::Split("dom\\user", "\\", n, v);
    EXPECT_EQ(n, "dom");
    EXPECT_EQ(v, "user");
    TkzString::Split("user", "\\", n, v);
    EXPECT_EQ(n, "user");
    EXPECT_EQ(v, "");
}

} // namespace
