#include "Common/lists/kzslist.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include "tests/Common/base/kzqtprint.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

QStringList items(const IkzSListPtr &l) { return l->AsArray(); }

TEST(SList, InitSplits)
{
    struct { QString text; QString delim; QStringList expected; } cases[] = {
        {"a;;b;", ";", {"a", "", "b", ""}},
        {"", ";", {}},
        {"a::b", "::", {"a", "b"}},
        {":::", "::", {"", ":"}},          // no overlap
        {"::::", "::", {"", "", ""}},
        {"abc", ",", {"abc"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(items(kzSList()->Init(c.text, c.delim)), c.expected) << c.text.toStdString();
        if (c.delim.size() == 1) {
            EXPECT_EQ(items(kzSList()->Init(c.text, c.delim[0])), c.expected) << c.text.toStdString();
        }
    }
    EXPECT_EQ(items(kzSListSplit("a,,b", ',')), (QStringList{"a", "", "b"}));
    EXPECT_EQ(items(kzSListSplitStr("a--b", "--")), (QStringList{"a", "b"}));
}

TEST(SList, InitKeepsLongPieces)
{
    const QString lLong(300, QLatin1Char('x'));
    auto l = kzSList()->Init(lLong + ";y", QChar(';'));
    ASSERT_EQ(l->Count(), 2);
    EXPECT_EQ(l->GetItem(0).size(), 300);
}

TEST(SList, InitReplacesButSharedListIsShared)
{
    auto l = kzSList()->Add("old");
    l->Init(QStringList{"a", "b"});
    EXPECT_EQ(items(l), (QStringList{"a", "b"}));
    auto shared = std::make_shared<QStringList>(QStringList{"x"});
    l->Init(shared)->Add("y");
    EXPECT_EQ(*shared, (QStringList{"x", "y"}));
}

TEST(SList, InitByDelimTable)
{
    auto base = kzSList()->Add("keep");
    EXPECT_EQ(items(base->InitByDelimTable("a,b;c", ",;")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(items(base->InitByDelimTable("", ",;")), QStringList{""});
    EXPECT_EQ(items(base->InitByDelimTable(",", ",;")), (QStringList{"", ""}));
    EXPECT_EQ(items(base), QStringList{"keep"});
}

struct MatchCase
{
    const char *name;
    QString search;
    TioSearchOption option;
    bool ignoreCase;
    QStringList expected;
};

class SListFilter : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SListFilter, ExtractAndRemoveSplitTheList)
{
    const auto &c = GetParam();
    const QStringList all{"ab", "AB", "xABy", "abc", "cab", "a\nb", "Ab"};
    auto l = kzSListFromArray(all);
    const QStringList kept = items(l->ExtractLines(c.search, c.option, c.ignoreCase));
    EXPECT_EQ(kept, c.expected) << c.name;
    const QStringList removed = items(l->RemoveLines(c.search, c.option, c.ignoreCase));
    EXPECT_EQ(kept.size() + removed.size(), all.size()) << c.name;
    for (const QString &s : removed)
        EXPECT_FALSE(kept.contains(s)) << c.name;
    EXPECT_EQ(items(l), all);
}

INSTANTIATE_TEST_SUITE_P(Table, SListFilter, ::testing::Values(
    MatchCase{"strict exact", "ab", soStrict, false, {"ab"}},
    MatchCase{"strict ci", "ab", soStrict, true, {"ab", "AB", "Ab"}},
    MatchCase{"start exact", "ab", soStart, false, {"ab", "abc"}},
    MatchCase{"start ci", "ab", soStart, true, {"ab", "AB", "abc", "Ab"}},
    MatchCase{"end exact", "ab", soEnd, false, {"ab", "cab"}},
    MatchCase{"end ci", "AB", soEnd, true, {"ab", "AB", "cab", "Ab"}},
    MatchCase{"contains exact", "AB", soContains, false, {"AB", "xABy"}},
    MatchCase{"contains ci", "ab", soContains, true, {"ab", "AB", "xABy", "abc", "cab", "Ab"}},
    MatchCase{"regex case-sensitive", "^A", soRegEx, true, {"AB", "Ab"}},
    MatchCase{"regex inline ci", "(?i)^ab$", soRegEx, false, {"ab", "AB", "Ab"}},
    MatchCase{"regex dot matches newline", "^a.b$", soRegEx, false, {"a\nb"}}));

TEST(SList, BadRegExRaises)
{
    auto l = kzSListFromArray({"a"});
    EXPECT_THROW(l->ExtractLines("(", soRegEx, false), EkzException);
    EXPECT_THROW(l->IndexOf("[", 0, soRegEx, true), EkzException);
    EXPECT_THROW(l->StartIndexByRegEx("("), EkzException);
}

TEST(SList, IndexOf)
{
    auto l = kzSListFromArray({"a", "b", "abcd", "B"});
    EXPECT_EQ(l->IndexOf("B", 0, soStrict, false), 1);
    EXPECT_EQ(l->IndexOf("B", 0, soStrict, true), 3);
    EXPECT_EQ(l->IndexOf("bc", 0, soContains, true), 2);
    EXPECT_EQ(l->IndexOf("a", 1), -1);
    EXPECT_EQ(l->IndexOf("a", 9), -1);
    EXPECT_THROW(l->IndexOf("a", -1), EkzException);
    EXPECT_EQ(l->StartIndex("ab"), 2);
    EXPECT_EQ(l->StartIndex("AB"), -1);
    EXPECT_EQ(l->EndIndex("a", 1), 2);
    EXPECT_EQ(l->EndIndex("a", 4), -1);
    EXPECT_EQ(l->StartIndexByRegEx("^[A-Z]$"), 3);
    EXPECT_EQ(l->EndIndexByRegEx(1, "^a"), 2);
    EXPECT_EQ(l->EndIndexByRegEx(3, "^a"), -1);
}

TEST(SList, SetOperationsKeepOrderAndDuplicates)
{
    auto a = kzSListFromArray({"x", "y", "x", "Z"});
    auto b = kzSListFromArray({"z", "x", "w", "w"});
    EXPECT_EQ(items(a->IntersectWith(b)), (QStringList{"x", "x"}));
    EXPECT_EQ(items(a->IntersectWith(b, false)), (QStringList{"x", "x", "Z"}));
    EXPECT_EQ(items(a->MissingEntries(b)), (QStringList{"z", "w", "w"}));
    EXPECT_EQ(items(a->MissingEntries(b, false)), (QStringList{"w", "w"}));
    EXPECT_EQ(items(a->UniqueInLists(b)), (QStringList{"y", "Z", "z", "w", "w"}));
    EXPECT_EQ(items(a->UniqueInLists(b, false)), (QStringList{"y", "w", "w"}));
    EXPECT_EQ(items(a->MissingEntries(kzSList())), QStringList());
    EXPECT_EQ(items(a), (QStringList{"x", "y", "x", "Z"}));
}

TEST(SList, UniqueStringsFoldsAZOnly)
{
    EXPECT_EQ(items(kzSListFromArray({"a", "A", "b", "a"})->UniqueStrings()), (QStringList{"a", "b"}));
    EXPECT_EQ(items(kzSListFromArray({"ä", "Ä"})->UniqueStrings()), (QStringList{"ä", "Ä"}));
}

TEST(SList, ContainsAndCase)
{
    auto l = kzSListFromArray({"Abc", "Ärger"});
    EXPECT_TRUE(l->Contains("Abc"));
    EXPECT_FALSE(l->Contains("abc"));
    EXPECT_TRUE(l->Contains("abc", false));
    EXPECT_FALSE(l->Contains("ärger", false));
    EXPECT_EQ(items(l->UpperCase()), (QStringList{"ABC", "ÄRGER"}));
    EXPECT_EQ(items(l->LowerCase()), (QStringList{"abc", "Ärger"}));
}

TEST(SList, DeleteAndRanges)
{
    auto make = [] { return kzSListFromArray({"0", "1", "2", "3", "4"}); };
    EXPECT_EQ(items(make()->Delete(1, 2)), (QStringList{"0", "3", "4"}));
    EXPECT_EQ(items(make()->Delete(2, 0)), (QStringList{"0", "1"}));
    EXPECT_THROW(make()->Delete(4, 3), EkzException);
    EXPECT_THROW(make()->Delete(-1, 1), EkzException);
    EXPECT_EQ(items(make()->DeleteLines(1, 3)), (QStringList{"0", "4"}));
    EXPECT_THROW(make()->DeleteLines(3, 9), EkzException);
    EXPECT_EQ(items(make()->ExtractLines(1, 2)), (QStringList{"1", "2"}));
    EXPECT_EQ(items(make()->ExtractLines(3, 2)), QStringList());
    EXPECT_THROW(make()->ExtractLines(0, 5), EkzException);
    EXPECT_EQ(items(make()->InsertLines(1, kzSListFromArray({"a", "b"}))), (QStringList{"0", "a", "b", "1", "2", "3", "4"}));
    EXPECT_EQ(items(make()->ReplaceLines(1, 3, kzSListFromArray({"x"}))), (QStringList{"0", "x", "4"}));
    EXPECT_EQ(items(make()->Insert(5, "end")), (QStringList{"0", "1", "2", "3", "4", "end"}));
    EXPECT_THROW(make()->Insert(6, "x"), EkzException);
    EXPECT_THROW(make()->GetItem(5), EkzException);
    EXPECT_THROW(make()->SetItem(-1, "x"), EkzException);
}

TEST(SList, SimpleAccessors)
{
    auto empty = kzSList();
    EXPECT_EQ(empty->First(), "");
    EXPECT_EQ(empty->Last(), "");
    EXPECT_EQ(empty->Join(","), "");
    EXPECT_TRUE(empty->IsEmpty());
    auto l = kzSList()->Add("a")->Add("n=%d", {5})->Insert(0, "%s!", {"b"});
    EXPECT_EQ(l->Join(", "), "b!, a, n=5");
    int n = 0;
    EXPECT_EQ(l->Count(n).get(), l.get());
    EXPECT_EQ(n, 3);
    EXPECT_EQ(items(kzSListFromArray({"a", "b"})->FormatStr("<%s>")), (QStringList{"<a>", "<b>"}));
    EXPECT_EQ(items(kzSListFromArray({"b", "a", "B"})->Sort()), (QStringList{"B", "a", "b"}));
    EXPECT_EQ(items(kzSListFromArray({"a"})->Map([](const QString &s) { return s + s; })), QStringList{"aa"});
    auto d = kzSListFromArray({"Xa", "b", "xb"})->ExtractLinesStartingWith("x");
    EXPECT_EQ(d.keys(), (QList<int>{0, 2}));
    EXPECT_EQ(items(kzSListFromArray({"a"})->AppendList(kzSListFromArray({"b"}))->AppendLines(kzSListFromArray({"c"}))),
              (QStringList{"a", "b", "c"}));
}

TEST(SList, ForEach)
{
    auto l = kzSListFromArray({"a", "b", "c", "d", "e"});
    int calls = 0;
    l->ForEach([&](const QString &) { ++calls; }, 2);
    EXPECT_EQ(calls, 2);
    calls = 0;
    l->ForEach([&](const QString &) { ++calls; }, 0);
    EXPECT_EQ(calls, 5);
    QStringList seen;
    l->ForEachI([&](const QString &s, int i) { seen << s + QString::number(i) + QString::number(l->CurNr()); }, 9);
    EXPECT_EQ(seen, (QStringList{"a00", "b11", "c22", "d33", "e44"}));
}

TEST(SList, FilesUseCrLf)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("l.txt");
    kzSListFromArray({"eins", "zwei", "drei€"})->SaveToFile(f);
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("eins\r\nzwei\r\ndrei\xE2\x82\xAC\r\n"));
    EXPECT_EQ(items(kzSList()->Add("old")->LoadFromFile(f)), (QStringList{"eins", "zwei", "drei€"}));
    EXPECT_THROW(kzSList()->LoadFromFile(dir.filePath("none")), EkzException);
    EXPECT_THROW(kzSList()->SaveToFile(dir.filePath("no/such/dir/x")), EkzException);
}

TEST(SList, ToCodeSiteSendsOneMessage)
{
    QStringList lines;
    TkzLog::SetTestSink([&](const QString &l) { lines << l; });
    kzSListFromArray({"a", "Password=geheim"})->ToCodeSite();
    kzSListFromArray({"b"})->ToCodeSite("Titel");
    TkzLog::SetTestSink({});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("\"title\":\"IkzSList\""));
    EXPECT_FALSE(lines[0].contains("geheim"));
    EXPECT_TRUE(lines[1].contains("\"title\":\"Titel\""));
}

TEST(SList, JoinToClipBoard)
{
    kzSListFromArray({"a", "b"})->JoinToClipBoard(";");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a;b");
}

} // namespace
