/*
 * Tests the JSON conversion layer: dataset records and whole datasets to JSON, RTTI objects to
 * JSON and back, JSON written onto existing objects, and JSON used to derive field definitions and
 * URL arguments. A fixture writes a small SQLite file into a temporary directory and connects to
 * it. The file holds one fully filled row, one all-NULL row and an empty table, and each fixture
 * test queries it through open. Object tests call registerSamples first so that classes can be
 * found by their registered names. Expected JSON is compared as whole strings, so key order and
 * number formatting are checked too.
 */
#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/rtti/kzrtti.h"
#include "tests/Common/data/datatest.h"
#include "tests/Common/rtti/rttisamples.h"

#include <gtest/gtest.h>

using namespace kz;
using namespace zt::test::rtti;
using zt::test::data::message;

namespace {

// Fixture whose database file lives only as long as the temporary directory, so every test gets a
// fresh copy.
class SqliteTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT ends SetUp at once, so no test runs against a file path in a directory that does
        // not exist.
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath("conv.db");
        // lExit receives the exit code of the script run; row 1 fills each column kind once, row 2
        // is all NULL, and table e stays empty for the empty-dataset case.
        int lExit = 0;
        zt::test::data::sqlite3(FFile, R"(
CREATE TABLE t (id INTEGER PRIMARY KEY, code VARCHAR(10), note TEXT, ratio REAL, price NUMERIC(10,2),
                ok BOOLEAN, stamp DATETIME, at TIME, data BLOB);
INSERT INTO t VALUES (1, 'A''x', 'Grüße "zitiert"', 2.5, 12.34, 1, '2024-07-07 10:30:15', '08:05:09', X'00FF41');
INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
CREATE TABLE e (id INTEGER, name VARCHAR(10));
)", &lExit);
        ASSERT_EQ(lExit, 0);
        FConn = zt::test::data::sqliteConnection(FFile);
    }
    // Every query shares the single connection opened in SetUp.
    IkzDatasetPtr open(const QString &mSql) { return kzDSFromSQL(FConn, mSql); }

    QTemporaryDir FDir;
    QString FFile;
    TkzConnectionPtr FConn;
};

} // namespace

TEST_F(SqliteTable, RecordEveryColumnKind)
{
    auto ds = open("SELECT * FROM t ORDER BY id");
    // Defaults shown here: date-times carry a trailing Z, times drop seconds ("08:05" from
    // 08:05:09), quotes are escaped and the blob becomes Base64 text.
    EXPECT_EQ(kzJson()->FromDSRecord(ds->DS())->AsSO()->AsJson(),
              QString::fromUtf8(R"({"id":1,"code":"A'x","note":"Grüße \"zitiert\"","ratio":2.5,"price":12.34,)"
                                R"("ok":true,"stamp":"2024-07-07T10:30:15Z","at":"08:05","data":"AP9B"})"));
    // joDateTimeAsUTC leaves out the Z; joTimeS is passed along but does not touch the date-time
    // form.
    EXPECT_EQ(kzJson()->FromDSRecord(ds->DS(), joDateTimeAsUTC | joTimeS)->ToS("stamp"), "2024-07-07T10:30:15");
    EXPECT_EQ(kzJson()->FromDSRecord(ds->DS(), joTimeS)->ToS("at"), "08:05:09");
    // Moves to the all-NULL row, whose expected JSON follows.
    ds->Next();
    // Null fields: 0, "", false, the date-time number 0, JSON null for the blob.
    EXPECT_EQ(kzJson()->FromDSRecord(ds->DS())->AsSO()->AsJson(),
              R"({"id":2,"code":"","note":"","ratio":0.0,"price":0,"ok":false,"stamp":"1899-12-30T00:00:00Z",)"
              R"("at":"00:00","data":null})");
}

// FromDataset converts from the first record while the cursor sits on record 2, and leaves the
// cursor there.
TEST_F(SqliteTable, DatasetKeepsCursor)
{
    auto ds = open("SELECT id, code FROM t ORDER BY id");
    ds->Next();
    auto j = kzJson()->FromDataset(ds->DS());
    EXPECT_EQ(j->AsSO()->AsJson(), R"([{"id":1,"code":"A'x"},{"id":2,"code":""}])");
    EXPECT_EQ(ds->DS()->RecNo(), 2);
    auto e = open("SELECT * FROM e");
    // The starting content {"x":1} is replaced, so an empty result set gives [] and not the old
    // object.
    EXPECT_EQ(kzJson("{\"x\":1}")->FromDataset(e->DS())->AsSO()->AsJson(), "[]");
    // message returns the text of the exception thrown by the lambda.
    EXPECT_EQ(message([&] { kzJson()->FromDSRecord(nullptr); }), "Keine Datenmenge angegeben.");
    ds->DS()->Close();
    // A closed dataset is rejected with its own message, separate from the null case.
    EXPECT_EQ(message([&] { kzJson()->FromDSRecord(ds->DS()); }), "Die Datenmenge ist geschlossen.");
}

// 100 bytes give 136 Base64 characters, which are broken after the first 76 with CRLF, as in MIME.
TEST_F(SqliteTable, BlobAsMimeBase64)
{
    const QByteArray lBytes(100, 'z');
    // Builds an in-memory dataset with a single column named data, so no database is needed.
    auto ds = kzDSFromFieldDefs("l_data");
    ds->Append();
    ds->DS()->FieldByName("data")->SetValue(lBytes);
    ds->Post();
    const QString b = kzJson()->FromDSRecord(ds->DS())->ToS("data");
    const QString lFull = QString::fromLatin1(lBytes.toBase64());
    EXPECT_EQ(b, lFull.left(76) + "\r\n" + lFull.mid(76));
}

// Objects differ from records by default: date-times have no Z, a date-only value is written as a
// date, unset object pointers give null and an empty object list gives [].
TEST(JsonConv, FromObjectKindsAndOptions)
{
    registerSamples();
    TPerson p;
    p.Caption = "Dr.";
    p.Age = 41;
    p.Big = 5000000000LL;
    p.Salary = 2.5;
    p.Active = true;
    p.Born = TkzDateTime::EncodeDate(2024, 7, 7) + TkzDateTime::EncodeTime(10, 30, 0);
    p.Entry = TkzDateTime::EncodeDate(2020, 1, 2);
    p.Start = TkzDateTime::EncodeTime(8, 15, 30);
    p.Tags = {"a", "b"};
    p.Scores = {3, 4};
    EXPECT_EQ(kzJsonFromObject(&p)->AsSO()->AsJson(),
              R"({"Caption":"Dr.","Name":"","Age":41,"Big":5000000000,"Salary":2.5,"Active":true,)"
              R"("Born":"2024-07-07T10:30:00","Entry":"2020-01-02","Start":"08:15","Address":null,)"
              R"("Tags":["a","b"],"Scores":[3,4],"Fixed":"f","Birthday":null,"Addresses":[]})");
    // These options add Z and seconds, take keys from the JSON-name attribute where one exists,
    // and lower-case every key.
    auto j = kzJsonFromObject(&p, joDateTimeAsUTCZ | joTimeWithSeconds | joUseAttributes | joKeysLowerCase);
    EXPECT_EQ(j->ToS("born"), "2024-07-07T10:30:00Z");
    EXPECT_EQ(j->ToS("start"), "08:15:30");
    EXPECT_EQ(j->ToS("title"), "Dr.");  // the JSON-name attribute, lower-cased
    EXPECT_TRUE(j->IsNull("address"));
    EXPECT_TRUE(j->KeyExists("salary"));
    // Lower-casing replaces the key, so the original spelling is gone.
    EXPECT_FALSE(j->KeyExists("Caption"));

    // Nested objects use fixed options: attributes, date-times without Z.
    TAddress a;
    a.Street = "Hauptstr.";
    a.Since = TkzDateTime::EncodeDate(2001, 2, 3);
    p.Address = &a;
    // joDateTimeAsUTCZ is requested, yet the nested Address still has no Z and uses its attribute
    // name street_name.
    auto n = kzJsonFromObject(&p, joDateTimeAsUTCZ);
    EXPECT_EQ(n->AsSO()->Get("Address")->AsJson(), R"({"street_name":"Hauptstr.","Zip":0,"Since":"2001-02-03T00:00:00"})");
    // An empty TkzRttiObject converts to an empty JSON object rather than throwing.
    EXPECT_EQ(kzJsonFromObject(TkzRttiObject())->AsSO()->AsJson(), "{}");
}

// Round trip: object to JSON, JSON to a new object, then a property-by-property comparison.
TEST(JsonConv, ObjectsToJsonAndBack)
{
    registerSamples();
    TPerson p;
    p.Caption = "Dr.";
    p.Age = 41;
    p.Big = -7;
    p.Salary = 1234.5;
    p.Active = true;
    p.Born = TkzDateTime::EncodeDate(2024, 7, 7) + TkzDateTime::EncodeTime(10, 30, 0);
    p.Entry = TkzDateTime::EncodeDate(2020, 1, 2);
    p.Tags = {"x", "y"};
    p.Scores = {1, 2, 3};
    auto j = kzJsonFromObject(&p);
    // The type marker selects the registered class when AsObject runs; $id is an extra key the
    // reader must cope with.
    j->AsSO()->Put("@xdata.type", TkzJsonNode::CreateString("Samples.TPerson"));
    j->AsSO()->Put("$id", TkzJsonNode::CreateInt(1));
    // A read-only property cannot be set from the document.
    EXPECT_EQ(message([&] { kzJson(j->AsSO()->AsJson())->AsObject(); }),
              "Die Eigenschaft \"Fixed\" kann nicht geschrieben werden.");
    // With the read-only key removed, the rest of the document loads.
    j->DeleteKey("Fixed");
    TkzRttiObject o = kzJson(j->AsSO()->AsJson())->AsObject();
    ASSERT_NE(o.As<TPerson>(), nullptr);
    // CreateObjectDivValueList lists the properties whose values differ, so an empty list means
    // the objects match.
    const auto d = TkzRtti::CreateObjectDivValueList(&p, o);
    QStringList lDiff;
    for (const auto &e : d)
        lDiff << e.Name();
    EXPECT_TRUE(lDiff.isEmpty()) << lDiff.join(",").toStdString();
    EXPECT_EQ(o.As<TPerson>()->Tags, p.Tags);
    EXPECT_EQ(o.As<TPerson>()->Scores, p.Scores);
}

// AsObject creates an object only when the type marker holds a registered name whose class takes
// part in JSON; the C++ name or a missing marker gives nothing.
TEST(JsonConv, AsObjectCreatesOnlyRegisteredClasses)
{
    registerSamples();
    struct { const char *json; bool made; } rows[] = {
        {R"({"@xdata.type":"Samples.TPerson","Age":3})", true},
        {R"({"@xdata.type":"Samples.TUnknown","Age":3})", false},
        {R"({"@xdata.type":"Samples.TSecret","Value":"v"})", false},  // takes part, but not for JSON
        {R"({"@xdata.type":"zt::test::rtti::TPerson"})", false},
        {R"({"Age":3})", false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(bool(kzJson(r.json)->AsObject()), r.made) << r.json;
    // GetXDataClassname returns the marker text as is, even for a class that is not registered,
    // and an empty string without one.
    EXPECT_EQ(kzJson(R"({"@xdata.type":"XData.Default.Person"})")->GetXDataClassname(), "XData.Default.Person");
    EXPECT_EQ(kzJson(R"({"a":1})")->GetXDataClassname(), "");
}

TEST(JsonConv, ProcessXDataObject)
{
    registerSamples();
    TPerson p;
    p.Caption = "keep";
    TAddress a;
    p.Address = &a;
    // ProcessXDataObject writes matching keys onto p; "name,other" excludes names with case
    // ignored, and unknown keys such as "nothing" are skipped.
    auto j = kzJson(R"({"title":"Prof.","Age":5,"Salary":7,"Active":true,"Born":"2024-07-07","Entry":"kaputt",)"
                    R"("Start":"10:00","Tags":["t",1,null,[2],{"x":1}],"Name":"skip","Address":{"Zip":1},"Big":null,)"
                    R"("nothing":1})");
    j->ProcessXDataObject(&p, "name,other");
    EXPECT_EQ(p.Caption, "Prof.");  // found through the JSON-name attribute
    EXPECT_EQ(p.Age, 5);
    EXPECT_EQ(p.Salary, 7.0);
    EXPECT_TRUE(p.Active);
    EXPECT_EQ(p.Born, TkzDateTime::EncodeDate(2024, 7, 7));
    EXPECT_EQ(p.Entry, 0.0);        // a date that does not parse gives 0
    EXPECT_EQ(p.Start, 0.0);        // text for a plain time number: no value
    // Of the Tags array only the string and the number are kept, the number as text; null, the
    // array and the object are dropped.
    EXPECT_EQ(p.Tags, QStringList({"t", "1"}));
    EXPECT_EQ(p.Name, "");          // excluded, A-Z case ignored
    EXPECT_EQ(p.Address, nullptr);  // an object member gives no value
    // JSON null sets an integer to 0.
    EXPECT_EQ(p.Big, 0);
    EXPECT_NO_THROW(j->ProcessXDataObject(TkzRttiObject()));
    // A root that is not an object is rejected.
    EXPECT_THROW(kzJsonFromNode(TkzJsonNode::CreateInt(1))->ProcessXDataObject(&p), EkzException);
    // Text for an integer property throws, whereas unparsable text for a date quietly gives 0.
    EXPECT_THROW(kzJson(R"({"Age":"x"})")->ProcessXDataObject(&p), EkzException);
}

TEST(JsonConv, GetFieldDefs)
{
    // Each definition is a type letter, an optional length and the name; null becomes a string of
    // the given length, while nested objects and arrays are left out.
    struct { const char *json; bool lower; const char *defs; } rows[] = {
        {R"({"id":1,"name":"x","ok":true,"price":2.5})", false, "i_id;s100_name;b_ok;f_price"},
        {R"({"Id":1,"N":null,"Sub":{"a":1},"L":[1]})", true, "i_id;s100_n"},
        {"[]", false, ""},
        {R"([{"a":1}])", false, ""},
        {R"({"a":{"b":1}})", false, ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(kzJson(r.json)->GetFieldDefs(r.lower, 100), r.defs) << r.json;
    auto c = kzJson();
    // A currency node maps to the letter c, and its definition has no length.
    c->AsSO()->Put("c", TkzJsonNode::CreateCurrency(1.5));
    EXPECT_EQ(c->GetFieldDefs(false, 20), "c_c");
    // A string root has no keys to describe and throws.
    EXPECT_THROW(kzJsonFromNode(TkzJsonNode::CreateString("x"))->GetFieldDefs(false, 1), EkzException);
    // The definitions build a dataset with a float column for the double.
    auto ds = kzDSFromFieldDefs(kzJson(R"({"price":2.5})")->GetFieldDefs(false, 10));
    EXPECT_EQ(ds->DS()->FieldByName("price")->DataType(), TkzFieldType::ftFloat);
}

// Only the listed names are emitted, in list order and once each; booleans are skipped and nested
// objects are searched. An empty list takes every top-level key.
TEST(JsonConv, ToUrlArgs)
{
    struct { const char *json, *params; bool quoted; const char *args; } rows[] = {
        {R"({"a":1,"b":true})", "a,b", false, "a=1"},
        {R"({"obj":{"id":"7"}})", "id", true, "id='7'"},
        {R"({"a":1})", "a,missing", false, "a=1"},
        {R"({"a":1,"s":"x y%20z"})", "", false, "a=1&s=x%20y%20z"},
        {R"({"q":"O'Neil & Co"})", "q", true, "q='O''Neil%20%26%20Co'"},
        {R"({"ids":{"n":3},"config":{"m":"k"},"n":4})", "n,m", false, "n=4&m=k"},
        {R"({"a":1})", "a,a", false, "a=1"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(kzJson(r.json)->ToUrlArgs(r.params, r.quoted ? TkzUrlArgOptions(uaoStringQuoted) : TkzUrlArgOptions()),
                  r.args)
            << r.json;
}

// DeleteAureliusKeys removes $id and @xdata.type, on an object or on each element of an array, and
// returns the same instance.
TEST(JsonConv, DeleteAureliusKeysAndGen)
{
    auto j = kzJson(R"({"$id":1,"name":"x","@xdata.type":"T"})");
    EXPECT_EQ(j->DeleteAureliusKeys(), j);
    EXPECT_EQ(j->AsSO()->AsJson(), R"({"name":"x"})");
    auto a = kzJson(R"([{"$id":1,"a":1},{"@xdata.type":"T","b":2}])")->DeleteAureliusKeys();
    EXPECT_EQ(a->AsSO()->AsJson(), R"([{"a":1},{"b":2}])");
    // Gen hands out one cached instance, whose own JSON wraps the parent document under FParent.
    EXPECT_EQ(j->Gen(), j->Gen());
    EXPECT_EQ(j->Gen()->ToJson()->AsJson(), R"({"FParent":{"name":"x"}})");
    EXPECT_EQ(j->AsDataset("x"), nullptr);
}

TEST(JsonConv, DateFormsMatchTheDateFunctions)
{
    // The record conversion's own formatting agrees with the date functions, edges included.
    auto ds = kzDSFromFieldDefs("d_x");
    // The values include zero, negatives, fractions just below the next whole day and values far
    // outside the usual range, so rounding and range edges are compared too.
    const double lValues[] = {0, 1, -1.25, 45480.4375, 45480.99999999, 2958465.9999999, 36526.0000001, -693593.5,
                              -700000, 3000000, 0.5, 45480 + 59.9996 / 86400};
    for (double v : lValues) {
        ds->Append()->SetDT("x", v)->Post();
        // Compares against the value read back from the field, because storing may change the
        // double.
        const TDateTime lStored = ds->DS()->FieldByName("x")->AsDateTime();
        EXPECT_EQ(kzJson()->FromDSRecord(ds->DS())->ToS("x"), TkzDateTime::DateTimeToUTCZ(lStored)) << v;
        EXPECT_EQ(kzJson()->FromDSRecord(ds->DS(), joDateTimeAsUTC)->ToS("x"), TkzDateTime::DateTimeToUTC(lStored)) << v;
    }
}

TEST_F(SqliteTable, DatasetElementsEqualRecordConversion)
{
    // Also with a repeated column name: the later field replaces the value in the first one's place.
    for (const char *lSql : {"SELECT * FROM t ORDER BY id", "SELECT id, code, ratio AS id, note FROM t ORDER BY id"}) {
        auto ds = open(lSql);
        for (auto o : {TkzJsonOptions(), TkzJsonOptions(joDateTimeAsUTC | joTimeM), TkzJsonOptions(joDateAsDateTime)}) {
            auto a = kzJson()->FromDataset(ds->DS(), o)->AsSO();
            ASSERT_EQ(a->Count(), 2);
            // First is needed because the previous pass leaves the cursor past the last record.
            ds->First();
            for (int i = 0; i < 2; ++i, ds->Next())
                EXPECT_EQ(a->At(i)->AsJson(), kzJson()->FromDSRecord(ds->DS(), o)->AsSO()->AsJson()) << lSql;
        }
    }
}

// Each converted record owns its values, so editing one element leaves the other as it was.
TEST_F(SqliteTable, DatasetRecordsStayIndependent)
{
    // The values of one record are made together; changing or keeping one touches no other.
    auto ds = open("SELECT id, code, note FROM t ORDER BY id");
    TkzJsonNodePtr lKept;
    {
        auto a = kzJson()->FromDataset(ds->DS())->AsSO();
        a->At(0)->Get("id")->SetString("eins");
        a->At(1)->Put("code", TkzJsonNode::CreateInt(5));
        a->At(1)->Remove("note");
        EXPECT_EQ(a->AsJson(), QString::fromUtf8(R"([{"id":"eins","code":"A'x","note":"Grüße \"zitiert\""},)"
                                                 R"({"id":2,"code":5}])"));
        // The node kept here is still readable after the array holding it has gone out of scope.
        lKept = a->At(0)->Get("note");
    }
    EXPECT_EQ(lKept->AsString(), QString::fromUtf8("Grüße \"zitiert\""));
}

// Only elements typed as a registered TAddress become list entries; the TSecret, TPerson and
// untyped elements are skipped.
TEST(JsonConv, ListsOfObjects)
{
    registerSamples();
    auto j = kzJson(R"({"@xdata.type":"Samples.TPerson","Addresses":[
        {"@xdata.type":"Samples.TAddress","$id":2,"street_name":"Ring 1","Zip":12345,"Since":"2001-02-03"},
        {"@xdata.type":"Samples.TSecret","Value":"x"},
        {"@xdata.type":"Samples.TPerson","Age":1},
        {"Zip":1}]})");
    TkzRttiObject o = j->AsObject();
    TPerson *p = o.As<TPerson>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Addresses.size(), 1);  // the other elements are no addresses made from JSON
    EXPECT_EQ(p->Addresses[0]->Street, "Ring 1");
    EXPECT_EQ(p->Addresses[0]->Zip, 12345);
    EXPECT_EQ(p->Addresses[0]->Since, TkzDateTime::EncodeDate(2001, 2, 3));
    // Entries are parented to the person, and no other created object is left among its children.
    EXPECT_EQ(p->Addresses[0]->parent(), p);  // freed with the record
    EXPECT_EQ(p->findChildren<TPerson *>().size(), 0);  // nothing else was kept
    // A number is no address.
    EXPECT_THROW(kzJson(R"({"@xdata.type":"Samples.TPerson","Addresses":[7]})")->AsObject(), EkzException);
}

// Enumeration values are written and read as ordinals, with lvHigh as 2 and 1 as lvMid.
TEST(JsonConv, EnumerationsAsOrdinals)
{
    TFlag f;
    f.On = true;
    f.Level = TFlag::lvHigh;
    EXPECT_EQ(kzJsonFromObject(&f)->AsSO()->AsJson(), R"({"On":true,"Level":2})");
    kzJson(R"({"On":false,"Level":1})")->ProcessXDataObject(&f);
    EXPECT_FALSE(f.On);
    EXPECT_EQ(f.Level, TFlag::lvMid);
}
