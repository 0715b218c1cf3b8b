#include "Common/strings/kzstr.h"

#include "Common/base/kzexception.h"

#include <QTemporaryDir>
#include <QFile>
#include "tests/Common/base/kzqtprint.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

struct CutCase
{
    const char *name;
    QString input;
    std::function<void(const IkzStrPtr &)> op;
    QString expected;
};

class StrCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(StrCut, Cuts)
{
    const auto &c = GetParam();
    auto s = kzStr(c.input);
    c.op(s);
    EXPECT_EQ(s->AsString(), c.expected) << c.name;
}

const QChar U('_');

INSTANTIATE_TEST_SUITE_P(Table, StrCut, ::testing::Values(
    CutCase{"FromC", "grp_cat_mod", [](auto s) { s->FromC(U); }, "cat_mod"},
    CutCase{"FromC missing", "grpcat", [](auto s) { s->FromC(U); }, "grpcat"},
    CutCase{"FromCi", "grp_cat_mod", [](auto s) { s->FromCi(U); }, "_cat_mod"},
    CutCase{"ToC", "grp_cat_mod", [](auto s) { s->ToC(U); }, "grp"},
    CutCase{"ToCi", "grp_cat_mod", [](auto s) { s->ToCi(U); }, "grp_"},
    CutCase{"FromLastC", "grp_cat_mod", [](auto s) { s->FromLastC(U); }, "mod"},
    CutCase{"ToLastC backslash", "C:\\a\\b.txt", [](auto s) { s->ToLastC('\\'); }, "C:\\a"},
    CutCase{"FromCx 2", "grp_cat_mod", [](auto s) { s->FromCx(U, 2); }, "mod"},
    CutCase{"FromCx 3 too many", "grp_cat_mod", [](auto s) { s->FromCx(U, 3); }, "grp_cat_mod"},
    CutCase{"FromCx 0", "grp_cat_mod", [](auto s) { s->FromCx(U, 0); }, "grp_cat_mod"},
    CutCase{"ToCx 2 cuts before", "grp_cat_mod", [](auto s) { s->ToCx(U, 2); }, "grp_cat"},
    CutCase{"ToCx 3 unchanged", "grp_cat_mod", [](auto s) { s->ToCx(U, 3); }, "grp_cat_mod"},
    CutCase{"FromC ci letter", "xAyb", [](auto s) { s->FromC('a', true); }, "yb"},
    CutCase{"FromC exact letter", "xAyb", [](auto s) { s->FromC('a', false); }, "xAyb"},
    CutCase{"ToS", "xxabyy", [](auto s) { s->ToS("ab"); }, "xx"},
    CutCase{"ToSi", "xxabyy", [](auto s) { s->ToSi("ab"); }, "xxab"},
    CutCase{"FromS", "xxabyy", [](auto s) { s->FromS("ab"); }, "yy"},
    CutCase{"FromSi", "xxabyy", [](auto s) { s->FromSi("ab"); }, "abyy"},
    CutCase{"FromS ci", "xxABYY", [](auto s) { s->FromS("ab", true); }, "YY"},
    CutCase{"FromS ci folds A-Z only", "xÄb", [](auto s) { s->FromS("ä", true); }, "xÄb"},
    CutCase{"ToS missing", "xxabyy", [](auto s) { s->ToS("zz"); }, "xxabyy"},
    CutCase{"ToLastS", "a.b.c", [](auto s) { s->ToLastS("."); }, "a.b"},
    CutCase{"FromI 3", "abcdef", [](auto s) { s->FromI(3); }, "cdef"},
    CutCase{"FromI 0", "abcdef", [](auto s) { s->FromI(0); }, "abcdef"},
    CutCase{"FromI beyond", "abc", [](auto s) { s->FromI(9); }, ""},
    CutCase{"ToI 2", "abcdef", [](auto s) { s->ToI(2); }, "ab"},
    CutCase{"ToI 0", "abcdef", [](auto s) { s->ToI(0); }, ""},
    CutCase{"ToI -1", "abcdef", [](auto s) { s->ToI(-1); }, ""},
    CutCase{"StripLeft once", "//a", [](auto s) { s->StripLeft("/"); }, "/a"},
    CutCase{"StripRight ci", "fileTXT", [](auto s) { s->StripRight("txt", true); }, "file"},
    CutCase{"StripRight exact", "fileTXT", [](auto s) { s->StripRight("txt", false); }, "fileTXT"},
    CutCase{"TrailingC present", "C:\\dir\\", [](auto s) { s->TrailingC('\\'); }, "C:\\dir\\"},
    CutCase{"TrailingC added", "C:\\dir", [](auto s) { s->TrailingC('\\'); }, "C:\\dir\\"},
    CutCase{"TrailingC empty", "", [](auto s) { s->TrailingC('/'); }, "/"},
    CutCase{"Trim", "--a-b--", [](auto s) { s->Trim("-"); }, "a-b"},
    CutCase{"TrimLeft", " \t a ", [](auto s) { s->TrimLeft(" \t"); }, "a "},
    CutCase{"TrimRight", " a \t", [](auto s) { s->TrimRight(" \t"); }, " a"},
    CutCase{"Append plain", "a", [](auto s) { s->Append("b", "/"); }, "a/b"},
    CutCase{"Append trailing delim", "a/", [](auto s) { s->Append("b", "/"); }, "a/b"},
    CutCase{"Append leading delim", "a", [](auto s) { s->Append("/b", "/"); }, "a/b"},
    CutCase{"Append both delims", "a/", [](auto s) { s->Append("/b", "/"); }, "a/b"},
    CutCase{"Append to empty", "", [](auto s) { s->Append("x", ","); }, "x"},
    CutCase{"Append always to empty", "", [](auto s) { s->Append("x", ",", true); }, ",x"},
    CutCase{"Append empty", "a", [](auto s) { s->Append("", ","); }, "a"},
    CutCase{"Capitalize default", "hello WORLD.foo", [](auto s) { s->Capitalize(); }, "Hello World.Foo"},
    CutCase{"Capitalize own set", "a-b c", [](auto s) { s->Capitalize("-"); }, "A-B c"},
    CutCase{"Capitalize non-ASCII stays", "über ändern", [](auto s) { s->Capitalize(); }, "über ändern"},
    CutCase{"LowerCase A-Z", "ÄBC", [](auto s) { s->LowerCase(); }, "Äbc"},
    CutCase{"ReplaceIAll", "aXbxc", [](auto s) { s->ReplaceIAll("x", "-"); }, "a-b-c"},
    CutCase{"ReplaceIAll format", "a%b", [](auto s) { s->ReplaceIAll("%", "%d", {7}); }, "a7b"},
    CutCase{"Translate1", "ñ-Çà 12", [](auto s) { s->Translate1(); }, "n-Ca12"},
    CutCase{"Translate1 street", "Straße & Café", [](auto s) { s->Translate1(); }, "StrasseCafe"},
    CutCase{"Translate1 drops underscore", "a_b.c", [](auto s) { s->Translate1(); }, "abc"},
    CutCase{"Translate1 unknown dropped", "a€łb", [](auto s) { s->Translate1(); }, "ab"}));

TEST(Str, Translate1WholeTable)
{
    const QString in = QStringLiteral("ÀÁÂÃÅÄÆÇÐÈÉÊËÌÍÎÏÑÒÓÔÕØÖŠÙÚÛÜÝŸŽßàáâãåäæçèéêëìíîïñòóôõøöœŒšùúûüýÿž");
    const QString out = QStringLiteral("AAAAAAeAECDEEEEeIIIIeNOOOOOOeSUUUUeYYZssaaaaaaeaeceeeeeiiiienooooooeoeoesuuuueyyez");
    EXPECT_EQ(kzStr(in)->Translate1()->AsString(), out);
}

struct ScanCase
{
    const char *name;
    QString text;
    std::function<int(const IkzStrPtr &)> op;
    int expected;
};

class StrScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(StrScan, Finds)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.op(kzStr(c.text)), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, StrScan, ::testing::Values(
    ScanCase{"ScanC ci", "xAya", [](auto s) { return s->ScanC('a', 1, true); }, 2},
    ScanCase{"ScanC exact", "xAya", [](auto s) { return s->ScanC('a', 1, false); }, 4},
    ScanCase{"ScanC from 3", "abab", [](auto s) { return s->ScanC('a', 3); }, 3},
    ScanCase{"ScanC beyond", "abab", [](auto s) { return s->ScanC('a', 9); }, 0},
    ScanCase{"ScanC negative", "abab", [](auto s) { return s->ScanC('b', -4); }, 2},
    ScanCase{"ScanC digit ci", "a1b", [](auto s) { return s->ScanC('1', 1, true); }, 2},
    ScanCase{"ScanB end", "abab", [](auto s) { return s->ScanB('a', 0); }, 3},
    ScanCase{"ScanB from 2", "abab", [](auto s) { return s->ScanB('a', 2); }, 1},
    ScanCase{"ScanB ci", "Abab", [](auto s) { return s->ScanB('A', 2, true); }, 1},
    ScanCase{"ScanB negative", "abab", [](auto s) { return s->ScanB('a', -1); }, 0},
    ScanCase{"ScanS", "xxabyyab", [](auto s) { return s->ScanS("ab", 1); }, 3},
    ScanCase{"ScanS from 4", "xxabyyab", [](auto s) { return s->ScanS("ab", 4); }, 7},
    ScanCase{"ScanS negative", "xxabyyab", [](auto s) { return s->ScanS("ab", -5); }, 3},
    ScanCase{"ScanS beyond", "xxab", [](auto s) { return s->ScanS("ab", 5); }, 0},
    ScanCase{"ScanS ci", "xxABy", [](auto s) { return s->ScanS("ab", 1, true); }, 3},
    ScanCase{"ScanSB end", "abxab", [](auto s) { return s->ScanSB("ab", 0); }, 4},
    ScanCase{"ScanSB from 3", "abxab", [](auto s) { return s->ScanSB("ab", 3); }, 1},
    ScanCase{"ScanSB beyond", "abxab", [](auto s) { return s->ScanSB("ab", 99); }, 4},
    ScanCase{"ScanT", "a;b,c", [](auto s) { return s->ScanT(",;", 1); }, 2},
    ScanCase{"ScanT from 3", "a;b,c", [](auto s) { return s->ScanT(",;", 3); }, 4},
    ScanCase{"ScanTB end", "a;b,c", [](auto s) { return s->ScanTB(",;", 0); }, 4},
    ScanCase{"ScanTB from 3", "a;b,c", [](auto s) { return s->ScanTB(",;", 3); }, 2},
    ScanCase{"ScanTB negative", "a;b,c", [](auto s) { return s->ScanTB(",;", -1); }, 0},
    ScanCase{"CountStr aa", "aaaa", [](auto s) { return s->CountStr("aa"); }, 2},
    ScanCase{"CountStr a", "aaaa", [](auto s) { return s->CountStr("a"); }, 4},
    ScanCase{"CountStr none", "abc", [](auto s) { return s->CountStr("x"); }, 0}));

TEST(Str, SplitPieces)
{
    EXPECT_EQ(kzStr("a;;b;")->Split(";"), (QStringList{"a", "", "b", ""}));
    EXPECT_EQ(kzStr("")->Split(";"), QStringList());
    EXPECT_EQ(kzStr(":::")->Split("::"), (QStringList{"", ":"}));
    EXPECT_EQ(kzStr("abc")->Split(";"), QStringList{"abc"});

    QStringList list{"old"};
    kzStr("x,y")->Split(",", list, true);
    EXPECT_EQ(list, (QStringList{"old", "x", "y"}));
    kzStr("")->Split(",", list, false);
    EXPECT_TRUE(list.isEmpty());
}

TEST(Str, SplitTokensLeavesText)
{
    QString a, b;
    auto s = kzStr("key=value=x");
    s->Split("=", a, b);
    EXPECT_EQ(a, "key");
    EXPECT_EQ(b, "value=x");
    EXPECT_EQ(s->AsString(), "key=value=x");
    kzStr("novalue")->Split("=", a, b);
    EXPECT_EQ(a, "novalue");
    EXPECT_EQ(b, "");
}

TEST(Str, FluentReturnsSameObject)
{
    auto s = kzStr("abc");
    EXPECT_EQ(s->FromC('x').get(), s.get());
    EXPECT_EQ(s->ToI(2)->Append("z", "/").get(), s.get());
    EXPECT_EQ(s->AsString(), "ab/z");
}

TEST(Str, LoadFromFileDecodesAndAppends)
{
    QTemporaryDir dir;
    const QString utf8 = dir.filePath("u.txt"), ansi = dir.filePath("a.txt");
    QFile f(utf8);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Gr\xC3\xBC\xC3\x9F" "e\r\nzwei");
    f.close();
    QFile g(ansi);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("\x80 M\xFC");
    g.close();
    EXPECT_EQ(kzStr()->LoadFromFile(utf8)->AsString(), QStringLiteral("Grüße\r\nzwei"));
    EXPECT_EQ(kzStr("x")->LoadFromFile(ansi, true)->AsString(), QStringLiteral("x€ Mü"));
    EXPECT_EQ(kzStr()->LoadStrFromFile(utf8)->AsString(), QStringLiteral("Grüße\r\nzwei\r\n"));
    EXPECT_THROW(kzStr()->LoadFromFile(dir.filePath("missing.txt")), EkzException);
}

} // namespace
