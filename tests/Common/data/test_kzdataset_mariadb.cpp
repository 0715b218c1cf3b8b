/*
 * Runs kz datasets against a database of their own on the test MariaDB, and checks with the
 * command-line client what reached the server. The fixture skips every test when no test MariaDB
 * is available. Otherwise it creates table t with one column of each common kind, plus an audit
 * counter raised by an update trigger. It fills t with two rows, Anna with values in every column
 * and Bert mostly Null, then opens the connection the tests use. The tests cover type mapping,
 * writes that leave unchanged values alone, editing, quoting against injection, macros, copying
 * into SQLite and reading every column kind back.
 */
#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdatautil.h"
#include "Common/data/kzdbcmd.h"
#include "Common/data/kzdsrecord.h"
#include "Common/data/kzsqlquery.h"
#include "Common/data/kzsqlstr.h"
#include "Common/json/kzjson.h"
#include "datatest.h"

#include <gtest/gtest.h>

using namespace kz;
using zt::test::data::TestMariaDB;

namespace {

class MariaDataset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TestMariaDB is built with the fixture, so its database is created before SetUp runs and
        // dropped when the fixture goes.
        if (!FDb.ok())
            GTEST_SKIP() << "no test MariaDB (peer fixture)";
        int lExit = 0;
        // The trigger adds 1 to audit.n for each updated row, so n shows whether any UPDATE
        // reached the server. The two rows get ids 1 (Anna) and 2 (Bert).
        FDb.client("CREATE TABLE t (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, big BIGINT, "
                   "price DECIMAL(10,2), flag TINYINT(1), made DATETIME, stamp TIMESTAMP NULL DEFAULT NULL, "
                   "name VARCHAR(30), note TEXT, pic BLOB, upd INT NOT NULL DEFAULT 0) ENGINE=InnoDB;"
                   "CREATE TABLE audit (n INT NOT NULL);"
                   "INSERT INTO audit VALUES (0);"
                   "CREATE TRIGGER t_upd BEFORE UPDATE ON t FOR EACH ROW UPDATE audit SET n = n + 1;"
                   "INSERT INTO t (big, price, flag, made, stamp, name, note, pic) VALUES "
                   "(9000000000, 12.50, 1, '2024-01-02 03:04:05', '2024-02-03 04:05:06', 'Anna', 'lang', 'xy'),"
                   "(NULL, NULL, 0, NULL, NULL, 'Bert', NULL, NULL)",
                   QStringLiteral("*"), &lExit);
        // A fatal failure here ends SetUp, and the test body is then not run.
        ASSERT_EQ(lExit, 0);
        FConn = FDb.connection();
    }
    TestMariaDB FDb;
    TkzConnectionPtr FConn;
};

} // namespace

TEST_F(MariaDataset, TypeMapping)
{
    // The expected list maps INT UNSIGNED and BIGINT to ftLargeint, DECIMAL to ftFloat, TINYINT(1)
    // to ftBoolean, DATETIME and TIMESTAMP to ftDateTime, VARCHAR to ftString, TEXT to ftMemo and
    // BLOB to ftBlob.
    auto ds = kzDSTable(FConn, "t");
    ASSERT_EQ(ds->RecordCount(), 2);
    QStringList lTypes;
    for (int i = 0; i < ds->FieldCount(); ++i)
        lTypes << FieldTypeName(ds->DS()->Field(i)->DataType());
    EXPECT_EQ(lTypes.join(','), "ftLargeint,ftLargeint,ftFloat,ftBoolean,ftDateTime,ftDateTime,ftString,ftMemo,"
                                "ftBlob,ftLargeint");
    // The VARCHAR(30) length becomes the field size 30.
    EXPECT_EQ(ds->FieldByName("name")->Size(), 30);
    EXPECT_EQ(ds->AsI("big"), 9000000000LL);
    EXPECT_DOUBLE_EQ(ds->AsF("price"), 12.5);
    EXPECT_TRUE(ds->AsB("flag"));
    EXPECT_EQ(ds->AsDTIso("made"), "2024-01-02T03:04:05");
    EXPECT_EQ(ds->AsDTIso("stamp"), "2024-02-03T04:05:06");
    EXPECT_EQ(ds->AsBlob("pic")->AsBytes(), QByteArray("xy"));
    // The record's JSON keeps the memo and timestamp columns but leaves the blob column out.
    auto j = kzDSRecord(ds->DS())->ToJsonSO();
    EXPECT_TRUE(j->KeyExists("note"));
    EXPECT_TRUE(j->KeyExists("stamp"));
    EXPECT_FALSE(j->KeyExists("pic"));
    // an in-memory copy keeps every column with its declared text length
    auto c = ds->Clone();
    EXPECT_EQ(c->Fieldnames(), ds->Fieldnames());
    EXPECT_EQ(c->FieldByName("name")->Size(), 30);
    EXPECT_EQ(c->AsS("note"), "lang");
    EXPECT_EQ(c->AsDTIso("stamp"), "2024-02-03T04:05:06");
    // Even a clone of a clone keeps the size.
    EXPECT_EQ(c->Clone()->FieldByName("name")->Size(), 30);
}

// Writing the values a row already holds, with the posting flag, leaves the dataset in browse
// state and the audit count at 0, so no UPDATE was sent. A changed name raises the count to 1, and
// the client sees the new name.
TEST_F(MariaDataset, SetOfHeldValuePostsNothing)
{
    auto ds = kzDSTable(FConn, "t", "id = 1");
    // SetI takes a qint64 here; an equal value given in that form does not start an edit.
    ds->SetS("name", "Anna", true)->SetI("big", qint64(9000000000LL), true)->SetB("flag", true, true);
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsBrowse);
    EXPECT_EQ(FDb.client("SELECT n FROM audit"), "0");
    ds->SetS("name", "Anne", true);
    EXPECT_EQ(FDb.client("SELECT n FROM audit"), "1");
    EXPECT_EQ(FDb.client("SELECT name FROM t WHERE id = 1"), "Anne");
}

TEST_F(MariaDataset, EditInsertDeleteSeenByClient)
{
    // Opens all of t, positioned on Anna. Next moves to Bert (id 2), and the last set in the
    // chain, called with true, posts all three changes.
    auto ds = kzDSTable(FConn, "t", "", false);
    ds->Next()->SetF("price", 3.25)->SetDT("made", "2023-12-24 18:00:00")->SetS("note", "ü ' \\ \"", true);
    // The client's --batch output separates columns with tabs and writes the stored backslash
    // doubled.
    EXPECT_EQ(FDb.client("SELECT price, made, note FROM t WHERE id = 2"),
              QString::fromUtf8("3.25\t2023-12-24 18:00:00\tü ' \\\\ \""));
    // Append followed by a posting set inserts the row. The server's AUTO_INCREMENT id 3 is then
    // read back into the dataset, and upd takes its default 0.
    ds->Append()->SetS("name", "Cleo")->SetB("flag", true, true);
    EXPECT_EQ(ds->AsI("id"), 3);
    EXPECT_EQ(FDb.client("SELECT id, name, flag, upd FROM t WHERE name = 'Cleo'"), "3\tCleo\t1\t0");
    ds->RefreshRecord();
    EXPECT_EQ(ds->AsI("upd"), 0);
    // Deleting the first row, Anna with id 1, leaves ids 2 and 3.
    ds->First()->Delete();
    EXPECT_EQ(FDb.client("SELECT group_concat(id ORDER BY id) FROM t"), "2,3");
}

TEST_F(MariaDataset, ParamQuotedInjectionChangesNothing)
{
    // The value holds a backslash, a quote, an always-true OR condition and a comment start.
    // Quoted correctly, it stays one literal that matches no row.
    const QString lAttack = "x\\' OR 1=1 -- ";
    QTemporaryDir lProg;
    // kzSqlStr("q") reads q.sql from the SQL program folder set here. The folder is reset straight
    // afterwards so that later tests do not read from it.
    kzSetSqlProgramFolder(lProg.path());
    QFile f(lProg.filePath("q.sql"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("UPDATE t SET note = 'hit' WHERE name = %name%");
    f.close();
    auto s = kzSqlStr("q")->ParamQuoted("%name%", lAttack, FConn);
    kzSetSqlProgramFolder(QString());
    kzDBCmd(FConn, s->AsString())->Execute();
    // No note was set to hit, so the UPDATE matched nothing.
    EXPECT_EQ(FDb.client("SELECT count(*) FROM t WHERE note = 'hit'"), "0");
    // the same value as a bound parameter finds nothing either
    EXPECT_EQ(kzDSTable(FConn, "t", "name = :n", false, {{"n", lAttack}})->RecordCount(), 0);
    // and a row that holds the value is found exactly
    FDb.client("INSERT INTO t (name) VALUES ('x\\\\'' OR 1=1 -- ')");
    // Once the client has inserted a row whose name is exactly the value, the bound parameter
    // matches that one row.
    EXPECT_EQ(kzDSTable(FConn, "t", "name = :n", false, {{"n", lAttack}})->RecordCount(), 1);
}

// The query text holds an &where macro. WhereMacro fills it, here with :min bound to 2, and the
// result already reflects the condition: only Bert. An empty macro followed by Open gives both
// rows. The %d form formats its arguments into the condition, giving WHERE id = 1.
TEST_F(MariaDataset, MacrosAndParameters)
{
    auto ds = kzDS(FConn);
    qobject_cast<TkzSqlQuery *>(ds->DS())->SetSQL("SELECT id, name FROM t &where ORDER BY id");
    ds->SetParam("min", 2)->WhereMacro("WHERE id >= :min");
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsS("name"), "Bert");
    ds->SetMacro("where", "")->Open();
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->WhereMacro("WHERE id = %d", {1});
    EXPECT_EQ(ds->AsS("name"), "Anna");
}

// The SQLite table already holds id 2. Copying the four MariaDB rows, Anna, Bert, Cleo and Dora
// with ids 1 to 4, therefore skips Bert on the key clash, and CopySkipped counts 1. Only the
// target's four columns receive values. The price 12.50 arrives as 12.5, and Null columns print as
// empty.
TEST_F(MariaDataset, CopyAllRecordsIntoSQLiteSkipsDuplicate)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("copy.db");
    zt::test::data::sqlite3(lFile, "CREATE TABLE t (id INTEGER PRIMARY KEY, name varchar(30), made datetime, price numeric);"
                                   "INSERT INTO t (id, name) VALUES (2, 'schon da')");
    auto lite = zt::test::data::sqliteConnection(lFile);
    FDb.client("INSERT INTO t (name) VALUES ('Cleo'), ('Dora')");
    auto src = kzDSTable(FConn, "t");
    auto dst = kzDSTable(lite, "t");
    src->CopyAllRecordsTo(dst->DS(), {}, "note");
    EXPECT_EQ(src->CopySkipped(), 1);
    EXPECT_EQ(zt::test::data::sqlite3(lFile, "SELECT id, name, made, price FROM t ORDER BY id"),
              "1|Anna|2024-01-02 03:04:05|12.5\n2|schon da||\n3|Cleo||\n4|Dora||");
}

// The server's values of every column kind come out in the field's kind with their texts.
TEST_F(MariaDataset, ValuesOfEveryColumnKind)
{
    int lExit = 0;
    // SET NAMES utf8mb4 lets the four-byte emoji reach the server intact. Row 1 holds extremes:
    // the smallest BIGINT, a leap day with milliseconds and a ten-bit value. Row 2 holds Nulls, a
    // doubled quote in a literal and an empty blob.
    const QString lOut = FDb.client("SET NAMES utf8mb4; CREATE TABLE k (id INT PRIMARY KEY, i INT, b BIGINT, dc DECIMAL(10,3), db DOUBLE, fl TINYINT(1), "
               "dt DATETIME(3), d DATE, tm TIME, v VARCHAR(20), tx TEXT, bl BLOB, bt BIT(10)) "
               "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"
               "INSERT INTO k VALUES (1, -7, -9223372036854775808, 12.345, 0.1, 1, '2024-02-29 23:59:58.125', "
               "'2024-03-01', '12:34:56', 'Straße ✓ 😀', '', x'00ff', b'1000000001'),"
               "(2, NULL, NULL, NULL, NULL, 0, '2024-01-01 00:00:00', NULL, NULL, 'O''Brien', 'x', '', b'0')",
               QStringLiteral("*"), &lExit);
    ASSERT_EQ(lExit, 0) << lOut.toStdString();
    auto ds = kzDSFromSQL(FConn, "SELECT * FROM k ORDER BY id");
    ASSERT_EQ(ds->RecordCount(), 2);
    struct Case
    {
        int Row;
        const char *Field;
        int Type;  // -1: Null
        const char *Text;
    };
    // DECIMAL and DOUBLE come back as Double, and DATE and TIME as QDateTime with German texts.
    // BIT(10) b'1000000001' comes back as LongLong 513, that is 512 + 1. A DATETIME at midnight
    // prints as the date only. An empty BLOB is not Null.
    const Case lCases[] = {
        {0, "i", QMetaType::LongLong, "-7"},
        {0, "b", QMetaType::LongLong, "-9223372036854775808"},
        {0, "dc", QMetaType::Double, "12.345"},
        {0, "db", QMetaType::Double, "0.1"},
        {0, "fl", QMetaType::Bool, "True"},
        {0, "dt", QMetaType::QDateTime, "29.02.2024 23:59:58"},
        {0, "d", QMetaType::QDateTime, "01.03.2024"},
        {0, "tm", QMetaType::QDateTime, "12:34:56"},
        {0, "v", QMetaType::QString, "Straße ✓ 😀"},
        {0, "tx", QMetaType::QString, ""},
        {0, "bt", QMetaType::LongLong, "513"},
        {1, "i", -1, ""},
        {1, "b", -1, ""},
        {1, "dc", -1, ""},
        {1, "fl", QMetaType::Bool, "False"},
        {1, "dt", QMetaType::QDateTime, "01.01.2024"},
        {1, "d", -1, ""},
        {1, "v", QMetaType::QString, "O'Brien"},
        {1, "bl", QMetaType::QByteArray, ""},
        {1, "bt", QMetaType::LongLong, "0"},
    };
    for (const Case &c : lCases) {
        SCOPED_TRACE(std::string(c.Field) + " in row " + std::to_string(c.Row));
        ds->DS()->SetCurrentRow(c.Row);
        TkzField *f = ds->FieldByName(c.Field);
        // A Null field gives empty text. For every other field, the field's value must equal
        // RowValue for the same row and column.
        EXPECT_EQ(f->IsNull(), c.Type < 0);
        if (c.Type >= 0) {
            EXPECT_EQ(f->Value().typeId(), c.Type);
            EXPECT_EQ(ds->DS()->RowValue(c.Row, f->Index()), f->Value());
        }
        EXPECT_EQ(f->AsString(), QString::fromUtf8(c.Text));
    }
    ds->DS()->SetCurrentRow(0);
    EXPECT_EQ(ds->AsBlob("bl")->AsBytes(), QByteArray("\x00\xff", 2));
    // The milliseconds .125 survive in the datetime, which is compared as UTC.
    EXPECT_EQ(ds->FieldByName("dt")->AsDateTime(),
              data::FromQDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC)));
    EXPECT_TRUE(ds->DS()->Locate("v", QString::fromUtf8("Straße ✓ 😀")));
    EXPECT_EQ(ds->AsI("id"), 1);
    EXPECT_TRUE(ds->DS()->Locate("v", "O'Brien"));
    EXPECT_EQ(ds->AsI("id"), 2);
    // Locate without options is case-sensitive, so o'brien does not find O'Brien.
    EXPECT_FALSE(ds->DS()->Locate("v", "o'brien"));
}
