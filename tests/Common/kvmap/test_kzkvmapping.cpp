#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/encode/kztextfile.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/kvmap/kzkvmapping.h"
#include "Common/lists/kzslist.h"
#include "Common/path/kzpath.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

QString pairs(const IkzKVMappingPtr &m) { return m->Join("=", "&"); }

void writeBytes(const QString &mFile, const QByteArray &mBytes)
{
    QFile f(mFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mBytes);
}

} // namespace

TEST(KVMapping, OrderReplaceDeleteAndAdd)
{
    auto m = kzKVMapping();
    m->Add("a", "1")->Add("b", "2")->Add("a", "3");
    EXPECT_EQ(pairs(m), "a=3&b=2");
    m->Delete("a")->Add("a", "4");
    EXPECT_EQ(pairs(m), "b=2&a=4");
    m->Add("c", 5);
    EXPECT_EQ(m->GetValue("c"), "5");
    EXPECT_EQ(m->Count(), 3);
    // Index stays right after a delete in the middle.
    m->Delete("a");
    EXPECT_EQ(m->GetValue("c"), "5");
    m->SetValue("b", "x");
    EXPECT_EQ(pairs(m), "b=x&c=5");
    m->Delete("missing");
    EXPECT_EQ(m->Count(), 2);
    m->Clear();
    EXPECT_EQ(m->AsString(), "");
}

TEST(KVMapping, SeparatorsAndJoins)
{
    auto m = kzKVMapping();
    m->Add("a", "1")->Add("b", "2");
    EXPECT_EQ(m->AsString(), "a1b2");
    EXPECT_EQ(m->JoinValueKey(":", ","), "1:a,2:b");
    EXPECT_EQ(m->AsString(), "a1b2");  // JoinValueKey keeps the stored separators
    m->Delim(";")->KVDelim("->");
    EXPECT_EQ(m->AsString(), "a->1;b->2");
    EXPECT_EQ(m->Keys()->Count(), 2);
    EXPECT_EQ(m->Values()->GetItem(1), "2");
    QStringList lSeen;
    m->ForEach([&](const QString &k, const QString &v) { lSeen << k + v; });
    EXPECT_EQ(lSeen, QStringList({"a1", "b2"}));
    EXPECT_EQ(m->AsJsonSOArray()->AsJson(), R"({"a":"1","b":"2"})");
}

TEST(KVMapping, Lookups)
{
    auto m = kzKVMapping();
    QString v = "old";
    EXPECT_FALSE(m->KeyExists("x", v));
    EXPECT_EQ(v, "");
    EXPECT_EQ(m->ValueOrKey("x"), "x");
    m->Add("a", "1");
    EXPECT_FALSE(m->KeyExists("A", v));  // keys compare exactly
    EXPECT_TRUE(m->KeyExists("a", v));
    EXPECT_EQ(v, "1");
    EXPECT_FALSE(m->KeyExistsDef("z", "def", v));
    EXPECT_EQ(v, "def");
    EXPECT_TRUE(m->KeyExistsDef("a", "def", v));
    EXPECT_EQ(v, "1");
    EXPECT_EQ(m->ValueOrDef("z", "d"), "d");
    EXPECT_EQ(m->ValueOrKey("a"), "1");
    EXPECT_EQ(m->GetValue("z"), "");
}

TEST(KVMapping, TextForms)
{
    struct Row { QString text, delim; bool reverse; QString expected; };
    const Row rows[] = {
        {"x_1;y_2", ";", false, "x=1&y=2"},
        {"x_1;y_2", ";", true, "1=x&2=y"},
        {"a_b_c", ";", false, "a=b_c"},
        {"solo", ";", false, "solo="},
        {"", ";", false, ""},
    };
    for (const Row &r : rows) {
        auto m = kzKVMapping()->ImportStr(r.text, r.delim, "=", r.reverse);
        EXPECT_EQ(pairs(m), r.expected) << r.text.toStdString();
    }
    auto m = kzKVMapping();
    m->AddPair("k=v=w", "=")->AddPair("plain", "=");
    EXPECT_EQ(pairs(m), "k=v=w&plain=");
    auto r = kzKVMapping()->Add("a", "1")->Add("b", "1")->CloneReversed();
    EXPECT_EQ(pairs(r), "1=b");
    EXPECT_THROW(kzKVMapping()->LoadStr("a", ','), EkzException);
}

TEST(KVMapping, Files)
{
    QTemporaryDir d;
    const QString f = d.filePath("x.map");
    writeBytes(f, "a=1\r\nb\r\na=2\r\nc=\r\n");
    auto m = kzKVMapping()->Add("old", "1")->LoadFile(f);
    EXPECT_EQ(pairs(m), "a=2&b=b&c=c");

    // UTF-8 BOM and Windows-1252 text both read.
    writeBytes(f, "\xEF\xBB\xBFk=Gr\xC3\xBC\xC3\x9F" "e\n");
    EXPECT_EQ(kzKVMapping()->LoadFile(f)->GetValue("k"), QString::fromUtf8("Grüße"));
    writeBytes(f, "k=M\xFCller\n");
    EXPECT_EQ(kzKVMapping()->LoadFile(f)->GetValue("k"), QString::fromUtf8("Müller"));

    // Missing file: empty map, no error.
    auto e = kzKVMapping()->Add("x", "y")->LoadFile(d.filePath("none.map"));
    EXPECT_EQ(e->Count(), 0);

    const QString out = d.filePath("out.map");
    kzKVMapping()->Add("z", "1")->Add("a", QString::fromUtf8("ä"))->SaveToFile(out);
    EXPECT_EQ(TkzTextFile::ReadLines(out), QStringList({"z=1", QString::fromUtf8("a=ä")}));
    EXPECT_EQ(pairs(kzKVMapping()->LoadFile(out)), QString::fromUtf8("z=1&a=ä"));
}

TEST(KVMapping, ByFilenameSearchesProgramFolder)
{
    QTemporaryDir d;
    ASSERT_TRUE(QDir(d.path()).mkdir("mapping"));
    writeBytes(d.filePath("mapping/names.map"), "vorname=firstname\n");
    TkzPath::SetProgramDirForTests(d.path());
    EXPECT_EQ(kzKVMapping()->ByFilename("names")->GetValue("vorname"), "firstname");
    try {
        kzKVMapping()->ByFilename("absent");
        ADD_FAILURE() << "no error";
    } catch (const EkzException &e) {
        EXPECT_EQ(e.message(), "Fehler beim Laden der Datei: absent.map");
    }
    TkzPath::SetProgramDirForTests(QString());
}

TEST(KVMapping, DatasetColumns)
{
    auto ds = kzDSFromFieldDefs("s20_code;s40_name;i_n");
    const QList<QPair<QString, QString>> rows = {{"A", "Alpha"}, {"B", "Beta"}, {"A", "Again"}};
    int n = 0;
    for (const auto &r : rows) {
        ds->Append()->SetS("code", r.first)->SetS("name", r.second)->SetI("n", ++n)->Post();
    }
    ds->First()->Next();
    auto m = kzKVMapping()->Init(ds->DS(), "code", "name");
    EXPECT_EQ(pairs(m), "A=Again&B=Beta");
    EXPECT_EQ(ds->AsS("code"), "B");  // cursor kept
    EXPECT_EQ(pairs(kzKVMapping()->Init(ds->DS(), "n", "code")), "1=A&2=B&3=A");
}

TEST(KVMapping, JsonForm)
{
    auto m = kzKVMapping()->Init(kzJson(R"({"s":"t","n":5,"f":1.5,"b":true,"z":null,"o":{"x":"y"}})")->AsSO());
    EXPECT_EQ(pairs(m), "s=t&n=5");
    EXPECT_THROW(kzKVMapping()->Init(TkzJsonNode::CreateString("x")), EkzException);
}

TEST(KVMapping, IniSection)
{
    QTemporaryDir d;
    const QString f = d.filePath("s.ini");
    writeBytes(f, "[Other]\nq=0\n[Map]\nzeta=1\nalpha=2\n");
    EXPECT_EQ(pairs(kzKVMapping()->InitByIniSection("Map", f)), "zeta=1&alpha=2");
    EXPECT_EQ(kzKVMapping()->InitByIniSection("None", f)->Count(), 0);
}
