/*
 * Checks the dataset and command layer against a real SQLite file. Each fixture test gets a new
 * database built by the sqlite3 helper and opens it through the shared connection. Reads, edits,
 * inserts, deletes and refreshes made through the dataset are then compared with what the sqlite3
 * helper reads directly. Other tests cover how stored values map to field kinds, when queries are
 * read-only, parameter and macro binding, logging that leaves out bound values, and server
 * connection settings that must not reveal or gain attributes from the password.
 */
#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdbcmd.h"
#include "Common/data/kzdsrecord.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"
#include "Common/variant/kzvariant.h"
#include "datatest.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace kz;
using zt::test::data::sqlite3;

namespace {

// gtest builds a new fixture for each test, so each test gets its own temporary directory,
// database file and connection.
class SqliteDataset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file sits inside FDir, so it is removed when the fixture is destroyed.
        FFile = FDir.filePath("t.db");
        int lExit = 0;
        // The script sets up the cases later tests rely on. Ids 1 to 3 come from AUTOINCREMENT, so
        // the next insert gets id 4. The first row stores active as -1 to test a nonzero value
        // other than 1. The second row has a NULL score and the third a NULL born. The table nokey
        // has no declared key.
        sqlite3(FFile,
                "CREATE TABLE person (id INTEGER PRIMARY KEY AUTOINCREMENT, name varchar(40) NOT NULL, "
                "born datetime, active boolean DEFAULT 0, score float, note text);"
                "INSERT INTO person (name, born, active, score) VALUES ('Anna', '1990-05-06 07:08:09', -1, 1.5),"
                "('Bert', '1985-01-02 00:00:00', 0, NULL), ('Cleo', NULL, 1, 3);"
                "CREATE TABLE nokey (a integer, b text); INSERT INTO nokey VALUES (1, 'x'), (2, 'y');",
                &lExit);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // half-built file.
        ASSERT_EQ(lExit, 0);
        // The connection opens after the script has run, so it sees both tables.
        FConn = zt::test::data::sqliteConnection(FFile);
    }
    QTemporaryDir FDir;
    QString FFile;
    TkzConnectionPtr FConn;
};

} // namespace

TEST_F(SqliteDataset, TypesFromDeclarationsAndStoredForms)
{
    auto ds = kzDSTable(FConn, "person");
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(FieldTypeName(ds->FieldByName("born")->DataType()), "ftDateTime");
    EXPECT_EQ(FieldTypeName(ds->FieldByName("active")->DataType()), "ftBoolean");
    EXPECT_EQ(ds->FieldByName("name")->Size(), 40);
    EXPECT_TRUE(ds->AsB("active"));  // -1 is true
    // AsDTIso puts a 'T' between the date and the time.
    EXPECT_EQ(ds->AsDTIso("born"), "1990-05-06T07:08:09");
    ds->Next();
    // With a time of midnight, AsS gives only the date, as dd.MM.yyyy.
    EXPECT_EQ(ds->AsS("born"), "02.01.1985");
    EXPECT_FALSE(ds->AsB("active"));
}

TEST_F(SqliteDataset, NullColumnsComeOutAsTypedNull)
{
    // The condition binds :n from the map, so this selects only the third row, whose born is NULL.
    auto ds = kzDSTable(FConn, "person", "name = :n", false, {{"n", "Cleo"}});
    ASSERT_EQ(ds->RecordCount(), 1);
    const QVariant lBorn = ds->AsV("born");
    // A NULL in a datetime column still carries the field's kind, so IsNull holds and
    // ToDateTimeDef falls back to the default 4.
    EXPECT_EQ(lBorn.typeId(), QMetaType::QDateTime);
    EXPECT_TRUE(TkzVariant::IsNull(lBorn));
    EXPECT_EQ(TkzVariant::ToDateTimeDef(lBorn, 4), 4);
    // This reads the row buffer by index instead of going through the current-record accessors.
    const QVariant lNote = ds->DS()->RowValue(0, ds->DS()->FieldIndex("note"));
    EXPECT_TRUE(TkzVariant::IsNull(lNote));
    EXPECT_EQ(TkzVariant::ToStrDef(lNote, "leer"), "leer");
    // The score stored as integer 3 in a float column reads as 3, not as the default 9.
    EXPECT_EQ(TkzVariant::ToDoubleDef(ds->AsV("score"), 9), 3);
}

TEST_F(SqliteDataset, EditPostAndInsertSeenBySqlite3)
{
    auto ds = kzDSTable(FConn, "person", "name = :n", false, {{"n", "Bert"}});
    ASSERT_EQ(ds->RecordCount(), 1);
    // Only the last setter carries true, and the sqlite3 check that follows shows that this posts
    // all three changes together.
    ds->SetS("name", "Bernd")->SetDT("born", "1985-01-02 10:11:12")->SetB("active", true, true);
    // The boolean true is stored as 1.
    EXPECT_EQ(sqlite3(FFile, "SELECT name, born, active FROM person WHERE id = 2"), "Bernd|1985-01-02 10:11:12|1");

    ds->Append()->SetS("name", "Dora")->SetF("score", 2.25, true);
    // Ids 1 to 3 exist, so the posted insert gets 4, and the dataset reads that key back into the
    // record.
    EXPECT_EQ(ds->AsI("id"), 4);  // new key filled
    // active was never set, so the column DEFAULT 0 applies.
    EXPECT_EQ(sqlite3(FFile, "SELECT id, name, score, active FROM person WHERE name = 'Dora'"), "4|Dora|2.25|0");

    // This deletes the current row, which is the one just inserted, so the count goes back to 3.
    ds->Delete();
    EXPECT_EQ(sqlite3(FFile, "SELECT count(*) FROM person"), "3");

    // a rejected insert (NOT NULL) raises and keeps the insert state
    ds->Append()->SetF("score", 1);
    // No name is set, so NOT NULL rejects the row. Post throws but stays in insert mode so the
    // values can be fixed; Cancel then drops them.
    EXPECT_THROW(ds->Post(), EkzException);
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsInsert);
    ds->Cancel();
}

TEST_F(SqliteDataset, TableWithoutKeyUsesRowid)
{
    // With no declared key, the dataset addresses rows by rowid, yet keeps rowid out of its
    // fields.
    auto ds = kzDSTable(FConn, "nokey");
    EXPECT_EQ(ds->FieldCount(), 2);  // the rowid stays hidden
    ds->Last()->SetS("b", "z", true);
    EXPECT_EQ(sqlite3(FFile, "SELECT a, b FROM nokey ORDER BY a"), "1|x\n2|z");
    // This removes the row with a = 1, so only a = 2 is left.
    ds->First()->Delete();
    EXPECT_EQ(sqlite3(FFile, "SELECT a FROM nokey"), "2");
    ds->Append()->SetI("a", 9, true);
    EXPECT_EQ(sqlite3(FFile, "SELECT count(*) FROM nokey WHERE a = 9"), "1");
}

TEST_F(SqliteDataset, ReadOnlyQueriesRaiseOnEdit)
{
    // A join, an aggregate, GROUP BY and DISTINCT all give rows that do not map back to one table
    // row. Edit must therefore throw and leave the state at browse.
    for (const char *lSql : {"SELECT p.name, n.b FROM person p, nokey n", "SELECT count(*) AS c FROM person",
                             "SELECT name FROM person GROUP BY name", "SELECT DISTINCT name FROM person"}) {
        SCOPED_TRACE(lSql);
        auto ds = kzDSFromSQL(FConn, lSql);
        EXPECT_THROW(ds->Edit(), EkzException);
        EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsBrowse);
    }
    // An unknown column fails when the query opens, so the factory throws.
    EXPECT_THROW(kzDSFromSQL(FConn, "SELECT nope FROM person"), EkzException);
}

TEST_F(SqliteDataset, ConditionsParamsAndMacros)
{
    struct C { const char *Cond; int Rows; };
    // An empty condition returns all rows. A leading WHERE is taken in any case and after spaces.
    // A "where" inside a subquery or a string literal is left alone, so 'where x' matches no name
    // and gives 0.
    for (const C &c : {C{"", 3}, C{"1 = 0", 0}, C{"WHERE name = 'Anna'", 1}, C{"  where name = 'Anna'", 1},
                       C{"id IN (SELECT id FROM person where name <> 'Anna')", 2},
                       C{"name = 'where x'", 0}}) {
        SCOPED_TRACE(c.Cond);
        EXPECT_EQ(kzDSTable(FConn, "person", c.Cond)->RecordCount(), c.Rows);
    }
    // The table name is quoted, and the condition follows a single WHERE.
    EXPECT_EQ(kzDSTableSQL(FConn, "person", "id = 1"), "SELECT * FROM \"person\" WHERE id = 1");
    // A leading " WHERE" in the condition is dropped, giving the same SQL as the line above.
    EXPECT_EQ(kzDSTableSQL(FConn, "person", " WHERE id = 1"), "SELECT * FROM \"person\" WHERE id = 1");
    // The empty dataset still has all 6 declared columns.
    EXPECT_EQ(kzDSEmptyTable(FConn, "person")->FieldCount(), 6);
    EXPECT_EQ(kzDSByID(FConn, "person", 3)->AsS("name"), "Cleo");
    EXPECT_EQ(kzDSValueByID(FConn, "person", "name", 1).toString(), "Anna");
    // An unknown column name throws instead of returning an empty value.
    EXPECT_THROW(kzDSValueByID(FConn, "person", "nope", 1), EkzException);

    auto ds = kzDS(FConn);
    // qobject_cast gives null for any other type, so this relies on kzDS being backed by a
    // TkzSqlQuery.
    auto *q = qobject_cast<TkzSqlQuery *>(ds->DS());
    // &where is a macro placeholder that is replaced before the query runs.
    q->SetSQL("SELECT * FROM person &where ORDER BY id");
    // The parameter is set before the macro. Only one name starts with B, so the reopened query
    // returns one row.
    ds->SetParam("n", "B%")->WhereMacro("WHERE name LIKE :n");
    EXPECT_EQ(ds->RecordCount(), 1);
    // An empty macro removes the filter. Open must be called again to rerun the query, which then
    // gives 3 rows.
    ds->SetMacro("where", "")->Open();
    EXPECT_EQ(ds->RecordCount(), 3);
    // Setting a macro the SQL does not use does not throw.
    ds->SetMacro("unknown", "x");
    // %d is filled from the list, giving id > 1, which matches 2 rows.
    EXPECT_EQ(kzDSFromSQLFmt(FConn, "SELECT * FROM person WHERE id > %d", {1})->RecordCount(), 2);
    // a value that carries SQL stays a value
    EXPECT_EQ(kzDSTable(FConn, "person", "name = :n", false, {{"n", "x' OR '1'='1"}})->RecordCount(), 0);
}

TEST_F(SqliteDataset, RefreshRecordAndRefresh)
{
    auto ds = kzDSTable(FConn, "person");
    ds->Next();
    // These changes come from outside: row id 2 is renamed and a fourth row is added.
    sqlite3(FFile, "UPDATE person SET name = 'Berta' WHERE id = 2; INSERT INTO person (name) VALUES ('Emil')");
    // RefreshRecord rereads only the current row (id 2). The new name shows up, but the row count
    // stays 3 until Refresh reloads everything.
    ds->RefreshRecord();
    EXPECT_EQ(ds->AsS("name"), "Berta");
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Refresh();
    EXPECT_EQ(ds->RecordCount(), 4);
    sqlite3(FFile, "DELETE FROM person WHERE id = 2");
    // Once the current row is gone from the table, RefreshRecord throws.
    EXPECT_THROW(ds->RefreshRecord(), EkzException);
}

TEST_F(SqliteDataset, CommandsAppendDeleteAndCopySkipping)
{
    sqlite3(FFile, "CREATE TABLE ids (id INTEGER PRIMARY KEY, caption varchar(20) DEFAULT 'neu')");
    auto cmd = kzDBCmd(FConn);
    // Append inserts a row of defaults and returns its new key, 1 and then 2. caption takes its
    // DEFAULT.
    EXPECT_EQ(cmd->Append("ids", "id"), 1);
    EXPECT_EQ(cmd->Append("ids", "id"), 2);
    EXPECT_EQ(sqlite3(FFile, "SELECT id, caption FROM ids"), "1|neu\n2|neu");
    // No row has id 77, so nothing is deleted and RowsAffected is 0, without an exception.
    cmd->DeleteByID("ids", 77, "id");
    EXPECT_EQ(cmd->RowsAffected(), 0);
    cmd->DeleteWhere("ids", "caption = :c AND id = :i", {{"c", "neu"}, {"i", 1}});
    EXPECT_EQ(sqlite3(FFile, "SELECT id FROM ids"), "2");
    // Debug returns the SQL with its placeholders, not the bound values.
    EXPECT_EQ(cmd->Debug(), "DELETE FROM \"ids\" WHERE caption = :c AND id = :i");
    EXPECT_THROW(kzDBCmd(FConn, "INSERT INTO nothere VALUES (1)")->Execute(), EkzException);
    // %s and %d are filled in from the list, and :c is bound, so the quote in x'y is stored as it
    // is.
    kzDBCmdFmt(FConn, "UPDATE %s SET caption = :c WHERE id = %d", {"ids", 2}, {{"c", "x'y"}})->Execute();
    EXPECT_EQ(sqlite3(FFile, "SELECT caption FROM ids WHERE id = 2"), "x'y");
    // A value given for %d that is not a number makes the factory throw.
    EXPECT_THROW(kzDBCmdFmt(FConn, "DELETE FROM ids WHERE id = %d", {"1 OR 1=1"}), EkzException);

    // copy into a table whose key rejects one row: the rest arrives, one skip reported
    auto src = kzDSFromFieldDefs("i_id;s20_caption");
    // Id 2 already exists in ids, so copying that row will break the key.
    for (int i : {5, 2, 6})
        src->Append()->SetI("id", i)->SetS("caption", QString::number(i), true);
    auto dst = kzDSTable(FConn, "ids");
    // The copy goes on past the rejected row. CopySkipped counts it, and the existing row id 2
    // keeps its caption.
    src->CopyAllRecordsTo(dst->DS());
    EXPECT_EQ(src->CopySkipped(), 1);
    EXPECT_EQ(sqlite3(FFile, "SELECT id, caption FROM ids ORDER BY id"), "2|x'y\n5|5\n6|6");
}

TEST_F(SqliteDataset, FailuresAreLoggedWithoutValues)
{
    QStringList lLines;
    // The sink collects every log line so the checks below can search them.
    TkzLog::SetTestSink([&](const QString &l) { lLines << l; });
    // No row has this name, so the dataset is empty. The checks below require the bound value
    // never to appear in the log.
    auto ds = kzDSTable(FConn, "person", "name = :n", true, {{"n", "Geheimwert"}});
    // a post that fails: cancelled, logged at warning level, swallowed
    ds->Edit()->SetN("name")->PostOrCancelOnException();
    // PostOrCancelOnException swallows the failure and cancels, which returns the dataset to
    // browse.
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 0);
    auto all = kzDSTable(FConn, "person");
    // Post(true) logs the failure and keeps the dataset in edit mode, so the next Post can retry.
    all->Edit()->SetN("name")->Post(true);  // logged as "Fehler bei Post", stays in edit
    EXPECT_EQ(all->DS()->State(), TkzDataSetState::dsEdit);
    QString lError;
    // The handler receives the exception, whose text includes SQLite's NOT NULL message.
    all->Post([&](const std::exception &e) { lError = QString::fromUtf8(e.what()); });
    EXPECT_TRUE(lError.contains("NOT NULL")) << lError.toStdString();
    all->Cancel();
    // The sink is reset before the checks, so no later logging writes into lLines once it is out
    // of scope.
    TkzLog::SetTestSink({});
    const QString lLog = lLines.join('\n');
    EXPECT_TRUE(lLog.contains("kzDS debug sql"));
    EXPECT_TRUE(lLog.contains("name = :n"));
    EXPECT_FALSE(lLog.contains("Geheimwert"));
    EXPECT_TRUE(lLog.contains("\"warning\""));
    EXPECT_TRUE(lLog.contains("Fehler bei Post"));
    // None of the failed posts reached the file, so all three original names are still non-null.
    EXPECT_EQ(sqlite3(FFile, "SELECT count(*) FROM person WHERE name IS NOT NULL"), "3");
}

TEST(SqlServerSettings, FailureNamesNoPassword)
{
    // Port 1 on loopback makes the connect fail fast, and the 2-second timeout bounds how long the
    // test waits.
    auto c = TkzConnection::Create();
    c->ProviderName = "SQL Server";
    c->Server = "127.0.0.1";
    c->Port = 1;
    c->Database = "db";
    c->Username = "sa";
    c->Password = "Sehr-Geheim-42";
    c->ConnectTimeoutSeconds = 2;
    try {
        c->Connect();
        FAIL() << "connected to nothing";
    } catch (const EkzException &e) {
        // The message must start with the fixed failure text and must not contain the password.
        EXPECT_TRUE(e.message().startsWith("Verbindung zur Datenbank fehlgeschlagen")) << e.what();
        EXPECT_FALSE(e.message().contains("Sehr-Geheim-42"));
    }
    // Opening a table on a connection that cannot connect also throws.
    EXPECT_THROW(kzDSTable(c, "t"), EkzException);
    auto u = TkzConnection::Create();
    // Connect also throws when only this provider name is set.
    u->ProviderName = "Oracle";
    EXPECT_THROW(u->Connect(), EkzException);
}

TEST(SqlServerSettings, ValuesCannotAddConnectionAttributes)
{
    auto c = TkzConnection::Create();
    c->ProviderName = "SQL Server";
    c->Server = "127.0.0.1";
    c->Port = 1;
    c->Database = "db";
    c->Username = "sa";
    // The password contains ';', an attribute name and a closing brace.
    c->Password = "x;UID=evil}";
    c->ConnectTimeoutSeconds = 2;
    EXPECT_THROW(c->Connect(), EkzException);
    // After the failed connect, the database name holds the driver connection string that was
    // built.
    const QString lDsn = c->database().databaseName();
    // Each value is wrapped in braces, with every '}' doubled. So x;UID=evil} becomes
    // {x;UID=evil}}}, and the ';' cannot end the attribute.
    EXPECT_TRUE(lDsn.contains("UID={sa};PWD={x;UID=evil}}}")) << lDsn.toStdString().size();
    // One UID= comes from the user setting and the other sits inside the braced password.
    EXPECT_EQ(lDsn.count("UID="), 2); // the user's and the one inside the braced password
}

TEST_F(SqliteDataset, RefreshKeepsFieldObjectsAndSignalsOnce)
{
    auto ds = kzDSTable(FConn, "person");
    TkzField *f = ds->FieldByName("name");
    QSignalSpy lResets(ds->DS(), &TkzDataSet::RowsReset);
    QSignalSpy lCurrent(ds->DS(), &TkzDataSet::CurrentChanged);
    QSignalSpy lChanged(ds->DS(), &TkzDataSet::RowChanged);
    ds->Refresh();
    // Refresh keeps the same field object, so pointers that callers hold stay valid, and it fills
    // the field with the reloaded first row.
    EXPECT_EQ(ds->FieldByName("name"), f);
    EXPECT_EQ(f->AsString(), "Anna");
    // One Refresh sends exactly one RowsReset.
    EXPECT_EQ(lResets.count(), 1);
    ds->Next();
    // The first argument of CurrentChanged is the new row index, here 1 after Next.
    EXPECT_EQ(lCurrent.last().at(0).toInt(), 1);
    ds->SetS("name", "B", true);
    EXPECT_GE(lChanged.count(), 1);
    // RowChanged carries the index of the row that was posted.
    EXPECT_EQ(lChanged.last().at(0).toInt(), 1);
    lResets.clear();
    // While controls are disabled, the posts made in ForEach send no reset. EnableControls then
    // sends a single one.
    ds->DisableControls();
    ds->ForEach([](const IkzDSRecordPtr &r) { r->SetS("note", "n", true); });
    EXPECT_EQ(lResets.count(), 0);
    ds->EnableControls();
    EXPECT_EQ(lResets.count(), 1);
}

TEST_F(SqliteDataset, ViewsAreReadOnly)
{
    sqlite3(FFile, "CREATE VIEW v AS SELECT id, name FROM person; CREATE TABLE w (k text PRIMARY KEY, v text) WITHOUT ROWID;"
                   "INSERT INTO w VALUES ('a', '1')");
    auto v = kzDSTable(FConn, "v");
    EXPECT_EQ(v->RecordCount(), 3);
    // A view is read-only, so Edit throws.
    EXPECT_THROW(v->Edit(), EkzException);
    auto w = kzDSTable(FConn, "w");
    // w has no rowid, so the update finds its row by the declared primary key k.
    w->SetS("v", "2", true);  // keyed by its primary key
    EXPECT_EQ(sqlite3(FFile, "SELECT v FROM w"), "2");
}

TEST_F(SqliteDataset, InsertsAfterAReconnect)
{
    auto ds = kzDSTable(FConn, "nokey");
    ds->Append()->SetI("a", 10, true);
    // The inserts after Reconnect must still reach the file; the check below looks for both.
    FConn->Reconnect();
    ds->Append()->SetI("a", 11, true);
    ds->Append()->SetI("a", 12, true);
    EXPECT_EQ(sqlite3(FFile, "SELECT group_concat(a) FROM nokey"), "1,2,10,11,12");
}

TEST_F(SqliteDataset, InsertedValuesKeepTheirKindAndText)
{
    sqlite3(FFile, "CREATE TABLE kinds (id INTEGER PRIMARY KEY, s text, e text, n text, f float, b boolean, "
                   "dt datetime, dms datetime, d date, big integer)");
    auto ds = kzDSTable(FConn, "kinds");
    // This first row covers a non-ASCII text with a quote, an empty text, a Null, a float, a
    // boolean, a datetime string, a UTC QDateTime with milliseconds, a QDate and a large 64-bit
    // integer.
    ds->Append()
        ->SetS("s", QString::fromUtf8("Jürgen's Straße \xF0\x9F\x98\x80"))
        ->SetS("e", QString(""))
        ->SetN("n")
        ->SetF("f", 2.5)
        ->SetB("b", true)
        ->SetDT("dt", "2024-02-03 04:05:06")
        ->SetV("dms", QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6, 789), Qt::UTC))
        ->SetV("d", QDate(2024, 2, 3))
        ->SetI("big", qint64(9007199254740993LL), true);
    EXPECT_EQ(ds->AsI("id"), 1);
    // second row through the kept statement; an empty text and false are not sent (the columns stay Null)
    ds->Append()->SetS("s", "x")->SetN("e")->SetS("n", "")->SetB("b", false, true);
    EXPECT_EQ(ds->AsI("id"), 2);
    // In the first row, the empty text is stored as NULL, true as integer 1, and the milliseconds
    // are kept. The date gets a 00:00:00 time and the large integer stays exact. In the second
    // row, the empty text and false are NULL like every column left unset.
    EXPECT_EQ(sqlite3(FFile, "SELECT typeof(s), s, quote(e), quote(n), typeof(f), f, typeof(b), b, dt, dms, d, big "
                             "FROM kinds ORDER BY id"),
              QString::fromUtf8("text|Jürgen's Straße \xF0\x9F\x98\x80|NULL|NULL|real|2.5|integer|1|2024-02-03 04:05:06|"
                                "2024-02-03 04:05:06.789|2024-02-03 00:00:00|9007199254740993\n"
                                "text|x|NULL|NULL|null||null|||||"));
}

// Every storage class SQLite may hold in a declared column comes out as the driver's value in
// the field's kind, or as read when it does not convert; texts as the Qt driver reads them.
TEST_F(SqliteDataset, StoredFormsOfEveryColumnKind)
{
    struct Case
    {
        const char *Column;
        const char *Literal;
        int Type;          // the value's kind, -1 for Null
        const char *Text;  // AsString
    };
    // Each case puts one literal in one declared column and gives the kind and the AsString text
    // it should read as. For example, 2.5 in an integer column reads as LongLong 3.
    const Case lCases[] = {
        {"i", "42", QMetaType::LongLong, "42"},
        {"i", "'12'", QMetaType::LongLong, "12"},
        {"i", "2.5", QMetaType::LongLong, "3"},
        {"i", "'abc'", QMetaType::QString, "abc"},
        {"i", "9223372036854775807", QMetaType::LongLong, "9223372036854775807"},
        {"i", "NULL", -1, ""},
        {"r", "1.5", QMetaType::Double, "1.5"},
        {"r", "-0.001", QMetaType::Double, "-0.001"},
        {"r", "'x'", QMetaType::QString, "x"},
        {"t", "'Straße ✓ 😀'", QMetaType::QString, "Straße ✓ 😀"},
        {"t", "''", QMetaType::QString, ""},
        {"t", "7", QMetaType::QString, "7"},
        {"t", "x'4142'", QMetaType::QString, "AB"},
        {"v", "'Jürgen''s'", QMetaType::QString, "Jürgen's"},
        {"b", "x'00ff41'", QMetaType::QByteArray, nullptr},
        {"b", "x''", QMetaType::QByteArray, ""},
        {"b", "'text'", QMetaType::QByteArray, "text"},
        {"d", "'2024-03-04 05:06:07'", QMetaType::QDateTime, "04.03.2024 05:06:07"},
        {"d", "'2024-03-04'", QMetaType::QDateTime, "04.03.2024"},
        {"d", "'kein Datum'", QMetaType::QString, "kein Datum"},
        {"c", "12.5", QMetaType::Double, "12.5"},
        {"c", "3", QMetaType::Double, "3"},
        {"f", "1", QMetaType::Bool, "True"},
        {"f", "0", QMetaType::Bool, "False"},
        {"f", "'ja'", QMetaType::QString, "ja"},
        {"f", "NULL", -1, ""},
    };
    QString lSql = "CREATE TABLE m (id INTEGER PRIMARY KEY, i integer, r real, t text, v varchar(20), b blob, "
                   "d datetime, c numeric(10,2), f boolean);";
    int lId = 0;
    // Each case goes into its own row with ids 1, 2, … in case order, so row r under ORDER BY id
    // belongs to lCases[r].
    for (const Case &c : lCases)
        lSql += QStringLiteral("INSERT INTO m (id, %1) VALUES (%2, %3);").arg(c.Column).arg(++lId).arg(QString::fromUtf8(c.Literal));
    int lExit = 0;
    sqlite3(FFile, lSql, &lExit);
    ASSERT_EQ(lExit, 0);
    auto ds = kzDSFromSQL(FConn, "SELECT * FROM m ORDER BY id");
    ASSERT_EQ(ds->RecordCount(), int(std::size(lCases)));
    int r = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++r) {
        const Case &c = lCases[r];
        SCOPED_TRACE(std::string(c.Column) + " = " + c.Literal);
        TkzField *f = ds->FieldByName(c.Column);
        // The raw row value is checked next to the field, so both read paths must agree.
        const QVariant v = ds->DS()->RowValue(r, f->Index());
        if (c.Type < 0) {
            EXPECT_TRUE(f->IsNull());
            // A Null must still carry the null value of the field's kind.
            EXPECT_EQ(v.typeId(), FieldNullValue(f->DataType()).typeId());
        } else {
            EXPECT_FALSE(f->IsNull());
            EXPECT_EQ(v.typeId(), c.Type);
            EXPECT_EQ(f->Value(), v);
        }
        // A case with no text skips the AsString check; its bytes are checked through AsBlob at
        // the end.
        if (c.Text) {
            EXPECT_EQ(f->AsString(), QString::fromUtf8(c.Text));
        }
        // every other column of the row is Null
        for (int k = 1; k < ds->FieldCount(); ++k) {
            // Only the case's own column holds a value; the check skips it.
            if (k != f->Index()) {
                EXPECT_TRUE(ds->DS()->Field(k)->IsNull()) << k;
            }
        }
    }
    ds->First();
    // Fourteen Next calls from the first row reach row index 14. That is the blob case with no
    // text, so its bytes are compared directly.
    for (int k = 0; k < 14; ++k)
        ds->Next();
    EXPECT_EQ(ds->AsBlob("b")->AsBytes(), QByteArray("\x00\xff\x41", 3));
}

// Texts the database holds as invalid UTF-8 read as the Qt driver reads them.
TEST_F(SqliteDataset, InvalidUtf8TextReadsAsTheDriverReadsIt)
{
    int lExit = 0;
    // The four stored byte sequences are read both by a plain driver query and by the dataset.
    sqlite3(FFile, "CREATE TABLE u (id INTEGER PRIMARY KEY, t text);"
                   "INSERT INTO u VALUES (1, CAST(x'41C328' AS TEXT)), (2, CAST(x'eda080' AS TEXT)),"
                   "(3, CAST(x'f4908080' AS TEXT)), (4, CAST(x'c3a4' AS TEXT));",
            &lExit);
    ASSERT_EQ(lExit, 0);
    // A plain QSqlQuery on the same connection provides the reference text.
    QSqlQuery q(FConn->database());
    ASSERT_TRUE(q.exec("SELECT t FROM u ORDER BY id"));
    auto ds = kzDSFromSQL(FConn, "SELECT t FROM u ORDER BY id");
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(ds->AsS("t"), q.value(0).toString());
    }
    // Both paths return the same number of rows.
    EXPECT_FALSE(q.next());
    ds->Last();
    EXPECT_EQ(ds->AsS("t"), QString::fromUtf8("ä"));
}

// Rows read, edited, inserted and deleted keep their values; Locate compares texts as texts.
TEST_F(SqliteDataset, EditedAndInsertedRowsReadBackAndLocate)
{
    auto ds = kzDSTable(FConn, "person");
    ds->First()->SetS("name", QString::fromUtf8("Änne"), true);
    // Append and Insert are each posted explicitly, after the first row is renamed.
    ds->Append()->SetS("name", QString::fromUtf8("Straße"))->SetF("score", 0.25)->Post();
    ds->Insert()->SetS("name", "Strasse")->SetDT("born", "2001-02-03 04:05:06")->Post();
    // QStringList::sort compares UTF-16 code units, so 's' comes before 'ß' and a name starting
    // with 'Ä' comes after every ASCII name.
    const QStringList lExpected = {"Bert", "Cleo", "Strasse", QString::fromUtf8("Straße"), QString::fromUtf8("Änne")};
    QStringList lNames;
    for (ds->First(); !ds->Eof(); ds->Next())
        lNames << ds->AsS("name");
    lNames.sort();
    EXPECT_EQ(lNames, lExpected);
    struct Find
    {
        QString Key;
        TkzLocateOptions Options;
        const char *Found;  // nullptr: none
    };
    // Exact keys tell ß apart from ss, a partial key matches a prefix, and an empty key finds
    // nothing.
    const Find lFinds[] = {
        {QString::fromUtf8("Straße"), {}, "Straße"},
        {"Strasse", {}, "Strasse"},
        {"strasse", {}, nullptr},
        {"strasse", TkzLocateOption::loCaseInsensitive, "Strasse"},
        {QString::fromUtf8("änne"), TkzLocateOption::loCaseInsensitive, nullptr},
        {QString::fromUtf8("Änne"), {}, "Änne"},
        {"Stra", TkzLocateOption::loPartialKey, "Strasse"},
        {"Strx", TkzLocateOption::loPartialKey, nullptr},
        {"Cle", TkzLocateOption::loPartialKey, "Cleo"},
        {"", {}, nullptr},
    };
    for (const Find &f : lFinds) {
        SCOPED_TRACE(f.Key.toStdString());
        // A successful Locate moves the current record, so the AsS check reads the row it found.
        const bool lFound = ds->DS()->Locate("name", f.Key, f.Options);
        EXPECT_EQ(lFound, f.Found != nullptr);
        if (lFound && f.Found) {
            EXPECT_EQ(ds->AsS("name"), QString::fromUtf8(f.Found));
        }
    }
    ASSERT_TRUE(ds->Locate("name", "Strasse", TkzLocateOptions()));
    EXPECT_EQ(ds->AsDTIso("born"), "2001-02-03T04:05:06");
    // This deletes the row that was located, so the next Locate for the same key fails.
    ds->Delete();
    EXPECT_FALSE(ds->Locate("name", "Strasse", TkzLocateOptions()));
    ASSERT_TRUE(ds->Locate("name", QString::fromUtf8("Straße"), TkzLocateOptions()));
    EXPECT_DOUBLE_EQ(ds->AsF("score"), 0.25);
    // SQLite's default BINARY collation compares UTF-8 bytes, so the name starting with 'Ä' sorts
    // last.
    EXPECT_EQ(sqlite3(FFile, "SELECT group_concat(name, '|') FROM (SELECT name FROM person ORDER BY name)"),
              QString::fromUtf8("Bert|Cleo|Straße|Änne"));
    ds->Refresh();
    // Three original rows plus two inserts, minus one delete, leave 4 rows after the reload.
    EXPECT_EQ(ds->RecordCount(), 4);
}
