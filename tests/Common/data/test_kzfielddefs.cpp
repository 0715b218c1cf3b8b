#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzfielddefs.h"
#include "Common/data/kzmemdata.h"
#include "datatest.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kz;
using zt::test::data::sqlite3;

namespace {

// A case holds the definition text and three expected renderings. An empty MemFields means the
// memory table gets no field from it.
struct TDefCase
{
    const char *Defs;
    const char *MemFields;  // "name:type:size,..."
    const char *Sql;
    const char *AsString;
};

// Renders every field as name:type:size joined by commas, the same layout as TDefCase::MemFields.
QString describeMem(TkzDataSet *t)
{
    QStringList l;
    for (int i = 0; i < t->FieldCount(); ++i)
        l << QStringLiteral("%1:%2:%3").arg(t->Field(i)->FieldName(), FieldTypeName(t->Field(i)->DataType())).arg(t->Field(i)->Size());
    return l.join(',');
}

} // namespace

TEST(FieldDefs, StringsToFieldsAndColumns)
{
    // Normalization: the trailing ";" and empty items are dropped, and "dt_" is written back as
    // "d_". "x_foo" gives no memory field and an untyped column "foo", which is written back as
    // "_foo".
    const TDefCase lCases[] = {
        {"i_id;s255_caption;", "id:ftLargeint:0,caption:ftString:255", "id integer,caption varchar(255)", "i_id;s255_caption"},
        {"dt_stamp", "stamp:ftDateTime:0", "stamp datetime", "d_stamp"},
        {"s10_zip_code", "zip_code:ftString:10", "zip_code varchar(10)", "s10_zip_code"},
        {"x_foo", "", "foo", "_foo"},
        {"b_a;c_b;f_c;l_d;m_e", "a:ftBoolean:0,b:ftCurrency:0,c:ftFloat:0,d:ftBlob:0,e:ftMemo:0",
         "a boolean,b numeric,c float,d blob,e text", "b_a;c_b;f_c;l_d;m_e"},
        {"i_nr;;i_id", "nr:ftLargeint:0,id:ftLargeint:0", "nr integer,id integer", "i_nr;i_id"},
    };
    for (const TDefCase &c : lCases) {
        SCOPED_TRACE(c.Defs);
        std::unique_ptr<TkzDxMemData> t(TkzDxMemData::CreateTable(c.Defs));
        EXPECT_EQ(describeMem(t.get()), QString(c.MemFields));
        auto d = kzDBFieldDefs(c.Defs);
        EXPECT_EQ(d->AsSQLiteString(), QString(c.Sql));
        EXPECT_EQ(d->AsString(), QString(c.AsString));
    }
}

TEST(FieldDefs, BadSizeAndDuplicates)
{
    // Three string items fail in both readers: one with no size digits, one with letters as its
    // size, and one with nothing after the prefix.
    for (const char *lBad : {"s_x", "sx_name", "s"}) {
        SCOPED_TRACE(lBad);
        EXPECT_THROW(kzDBFieldDefs(lBad), EkzException);
        EXPECT_THROW(delete TkzDxMemData::CreateTable(lBad), EkzException);
    }
    // A repeated name throws when the definitions are built. CreateTable compares names without
    // case, so "id" and "ID" clash.
    EXPECT_THROW(kzDBFieldDefs("i_id;s10_id"), EkzException);
    EXPECT_THROW(delete TkzDxMemData::CreateTable("i_id;s10_ID"), EkzException);
    // Add ignores a duplicate and an empty name
    auto d = kzDBFieldDefs("i_id");
    // Add returns the definitions for chaining. It silently skips the duplicate "id" and the
    // nameless "s5".
    d->Add("s10_id")->Add("s5")->Add("s20_name");
    EXPECT_EQ(d->AsString(), "i_id;s20_name");
    EXPECT_THROW(d->SetPrimary("nope"), EkzException);
}

TEST(FieldDefs, PrimaryDefaultsAndNotNull)
{
    auto d = kzDBFieldDefs("i_id;s255_caption");
    d->SetPrimary("id");
    // A primary key column gets NOT NULL PRIMARY KEY after its type.
    EXPECT_EQ(d->AsSQLiteString(), "id integer NOT NULL PRIMARY KEY,caption varchar(255)");

    auto b = kzDBFieldDefs("b_active;s20_title");
    // Items are split at ',' and each into name and value at '='. A true boolean is written as -1,
    // and text defaults are quoted.
    b->SetDefaultValues("active=true,title=none", ',', '=');
    EXPECT_EQ(b->AsSQLiteString(), "active boolean DEFAULT -1,title varchar(20) DEFAULT 'none'");

    auto p = kzDBFieldDefs("b_flag;s10_name;i_n;d_at;d_made");
    p->SetPrimary("flag")->SetNotNullValues("name;n")->SetDefault("name", "O'Brien")->SetDefault("n", 5);
    // CURRENT_TIMESTAMP stays unquoted. A QDateTime default is written as quoted 'yyyy-MM-dd
    // HH:mm:ss'. The quote in O'Brien is doubled in the SQL.
    p->SetDefault("at", "CURRENT_TIMESTAMP")->SetDefault("made", QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    EXPECT_EQ(p->AsSQLiteString(), "flag boolean,name varchar(10) NOT NULL DEFAULT 'O''Brien',n integer DEFAULT 5,"
                                   "at datetime DEFAULT CURRENT_TIMESTAMP,made datetime DEFAULT '2024-03-01 08:30:00'");
    // A default that cannot be read as the field's type throws.
    EXPECT_THROW(kzDBFieldDefs("i_n")->SetDefaultValues("n=abc", ',', '='), EkzException);
}

// Column order must equal definition order even past one hundred fields. f0 through f119 must sit
// at positions 0 through 119.
TEST(FieldDefs, OrderBeyondHundredFields)
{
    QStringList lItems;
    for (int i = 0; i < 120; ++i)
        lItems << QStringLiteral("i_f%1").arg(i);
    auto d = kzDBFieldDefs(lItems.join(';'));
    const QStringList lCols = d->AsSQLiteString().split(',');
    ASSERT_EQ(lCols.size(), 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(lCols[i], QStringLiteral("f%1 integer").arg(i));
}

TEST(FieldDefs, SQLiteAcceptsTheColumnsAndTableInfoMatches)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("defs.db");
    auto d = kzDBFieldDefs("i_id;s50_short;s255_caption;b_active;d_stamp;f_rate;c_amount;m_note;l_data");
    d->SetPrimary("id")->SetNotNull("short")->SetDefault("caption", "it's")->SetDefault("active", true);
    int lExit = 0;
    sqlite3(lFile, "CREATE TABLE t (" + d->AsSQLiteString() + ")", &lExit);
    ASSERT_EQ(lExit, 0);
    // dflt_value holds each default as SQL text, so the doubled quote and the -1 for true are
    // stored as written.
    const QString lInfo = sqlite3(lFile, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('t')");
    EXPECT_EQ(lInfo, "id|INTEGER|1||1\n"
                     "short|varchar(50)|1||0\n"
                     "caption|varchar(255)|0|'it''s'|0\n"
                     "active|boolean|0|-1|0\n"
                     "stamp|datetime|0||0\n"
                     "rate|float|0||0\n"
                     "amount|numeric|0||0\n"
                     "note|TEXT|0||0\n"
                     "data|BLOB|0||0");
    // and back: the SQL dataset reads the declared types
    auto c = zt::test::data::sqliteConnection(lFile);
    // The filter "1 = 0" returns no rows, so only the field types and sizes are read.
    auto ds = kzDSTable(c, "t", "1 = 0");
    QStringList lTypes;
    for (int i = 0; i < ds->FieldCount(); ++i)
        lTypes << FieldTypeName(ds->DS()->Field(i)->DataType()) + ":" + QString::number(ds->DS()->Field(i)->Size());
    // Reading back maps numeric to ftCurrency, text to ftMemo and blob to ftBlob, matching the
    // prefixes c, m and l.
    EXPECT_EQ(lTypes.join(','), "ftLargeint:0,ftString:50,ftString:255,ftBoolean:0,ftDateTime:0,ftFloat:0,"
                                "ftCurrency:0,ftMemo:0,ftBlob:0");
}

TEST(MemData, InitFieldsEmptyAndNoTruncation)
{
    auto ds = kzDSFromFieldDefs("i_id;s3_code");
    // The size 3 is not enforced: the longer text is stored whole.
    ds->Append()->SetI("id", 1)->SetS("code", "longer than three", true);
    EXPECT_EQ(ds->AsS("code"), "longer than three");
    EXPECT_EQ(ds->RecordCount(), 1);
    // DS() exposes the dataset behind the interface. The cast reaches the memory-table methods
    // Empty and InitFields.
    auto *m = dynamic_cast<TkzDxMemData *>(ds->DS());
    ASSERT_NE(m, nullptr);
    m->Empty();
    EXPECT_TRUE(ds->DS()->Active());
    EXPECT_EQ(ds->RecordCount(), 0);
    // InitFields replaces the fields and leaves the table closed. Empty then reopens it with no
    // rows.
    m->InitFields("s10_a;i_b");
    EXPECT_FALSE(ds->DS()->Active());
    m->Empty();  // a closed table comes back open and empty
    EXPECT_TRUE(ds->DS()->Active());
    EXPECT_EQ(ds->RecordCount(), 0);
    ds->DS()->Close();
    EXPECT_EQ(ds->Fieldnames(), "a,b");
    // 64-bit integers are kept
    ds->Open()->Append()->SetI("b", qint64(1) << 40, true);
    EXPECT_EQ(ds->AsI("b"), qint64(1) << 40);
}
