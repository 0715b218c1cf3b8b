/*
 * Runs the SQLite helper from kzDBSQLite and the static TkzDB connection helpers against real
 * database files in temporary folders. Results are cross-checked with the sqlite3 test helper,
 * which accepts shell-style dot commands and can report an exit code. The tests cover schema
 * calls, emptying a table together with its autoincrement counter, the handling of odd table
 * names, simple type names, connection clones, and pooled copies that must keep their driver
 * options. Each test makes its own QTemporaryDir, so its files go away when the test ends.
 */
#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdbcmd.h"
#include "Common/data/kzdbsqlite.h"
#include "Common/ini/kzinifile.h"
#include "Common/lists/kzslist.h"
#include "datatest.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kz;
using zt::test::data::sqlite3;

TEST(DBSQLite, CreatesFileTablesAndFields)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("new.db");
    // Giving a path that does not exist yet creates the database file. The next check expects that
    // group and others cannot read it.
    auto s = kzDBSQLite(lFile);
    EXPECT_TRUE(QFileInfo::exists(lFile));
    EXPECT_EQ(QFileInfo(lFile).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Each item is a type prefix, an optional size and a name: "s50_short" becomes short
    // varchar(50).
    s->CreateTable("modules", "i_id;s50_short;s255_caption");
    // The table already exists, so nothing changes. The schema below still shows only the first
    // three columns.
    s->CreateTable("modules", "i_id");  // exists: nothing
    // The second AddField finds the column already present and adds nothing. With the last
    // argument true, the column gets NOT NULL after its default.
    s->AddField("modules", "i_count", "DEFAULT 0", true);
    s->AddField("modules", "i_count", "DEFAULT 0", true);
    EXPECT_EQ(sqlite3(lFile, ".schema modules"),
              "CREATE TABLE IF NOT EXISTS \"modules\" (id integer,short varchar(50),caption varchar(255), "
              "\"count\" integer DEFAULT 0 NOT NULL);");
    EXPECT_TRUE(s->FieldExists("modules", "count"));
    EXPECT_FALSE(s->FieldExists("modules", "nope"));
    EXPECT_TRUE(s->TableExists("modules"));
    // TableExists matches case exactly, so "Modules" is not found.
    EXPECT_FALSE(s->TableExists("Modules"));
    EXPECT_EQ(s->TableRecordCount("modules"), 0);
    s->RenameTable("modules", "mods");
    EXPECT_EQ(s->ListTables()->Join(","), "mods");
    s->DropTable("mods");
    // Once the table is gone, both dropping it and counting its rows throw.
    EXPECT_THROW(s->DropTable("mods"), EkzException);
    EXPECT_THROW(s->TableRecordCount("mods"), EkzException);
}

TEST(DBSQLite, EmptyTableRestartsOnlyItsOwnCounter)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("seq.db");
    int lExit = 0;
    // Two AUTOINCREMENT tables make SQLite keep counters in sqlite_sequence. The plain table has
    // no counter, which checks that EmptyTable also works without one.
    sqlite3(lFile,
            "CREATE TABLE name (id INTEGER PRIMARY KEY AUTOINCREMENT, v text);"
            "CREATE TABLE other (id INTEGER PRIMARY KEY AUTOINCREMENT, v text);"
            "CREATE TABLE plain (v text);"
            "INSERT INTO name (v) VALUES ('a'), ('b'); INSERT INTO other (v) VALUES ('a'), ('b'), ('c');"
            "INSERT INTO plain VALUES ('p');",
            &lExit);
    ASSERT_EQ(lExit, 0);
    auto s = kzDBSQLite(zt::test::data::sqliteConnection(lFile));
    const QStringList lTables = s->ListTables()->AsArray();
    // ListTables follows creation order. sqlite_sequence comes second because SQLite creates it
    // with the first AUTOINCREMENT table.
    EXPECT_EQ(lTables, QStringList({"name", "sqlite_sequence", "other", "plain"}));
    for (const QString &t : lTables)
        EXPECT_TRUE(sqlite3(lFile, ".schema " + t).contains(t));
    s->EmptyTable("name");
    // Only the emptied table's counter row is removed. The other table's counter still stands at
    // 3.
    EXPECT_EQ(sqlite3(lFile, "SELECT name, seq FROM sqlite_sequence ORDER BY name"), "other|3");
    sqlite3(lFile, "INSERT INTO name (v) VALUES ('new'); INSERT INTO other (v) VALUES ('d')");
    // The emptied table restarts at 1, while the other table continues from 3 to 4.
    EXPECT_EQ(sqlite3(lFile, "SELECT id FROM name"), "1");
    EXPECT_EQ(sqlite3(lFile, "SELECT max(id) FROM other"), "4");
    s->EmptyTable("plain");
    EXPECT_EQ(s->TableRecordCount("plain"), 0);
}

// Names with quotes, comment marks or a semicolon are handled as whole names. None of them exists,
// counting rows in one throws, and table t is still there afterward.
TEST(DBSQLite, NamesAreQuotedNotPasted)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("q.db");
    auto s = kzDBSQLite(lFile);
    s->CreateTable("t", "i_id");
    EXPECT_FALSE(s->TableExists("x' OR '1'='1"));
    EXPECT_FALSE(s->FieldExists("t') --", "id"));
    EXPECT_THROW(s->TableRecordCount("t; DROP TABLE t"), EkzException);
    EXPECT_TRUE(s->TableExists("t"));
}

TEST(DBUtilities, SimpleTypesClonesAndPooledConnections)
{
    struct C { TkzFieldType T; const char *Name; };
    // Types are grouped: string, memo and blob report "String", both integer sizes "Integer", time
    // and timestamp "DateTime". A type outside the groups, such as ftBCD, reports "Unknown".
    for (const C &c : {C{TkzFieldType::ftString, "String"}, C{TkzFieldType::ftMemo, "String"},
                       C{TkzFieldType::ftBlob, "String"}, C{TkzFieldType::ftSmallint, "Integer"},
                       C{TkzFieldType::ftLargeint, "Integer"}, C{TkzFieldType::ftBoolean, "Boolean"},
                       C{TkzFieldType::ftFloat, "Float"}, C{TkzFieldType::ftCurrency, "Currency"},
                       C{TkzFieldType::ftTime, "DateTime"}, C{TkzFieldType::ftTimeStamp, "DateTime"},
                       C{TkzFieldType::ftBCD, "Unknown"}})
        EXPECT_EQ(TkzDB::SimpleFieldTypeName(c.T), QString(c.Name)) << c.Name;

    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("c.db");
    sqlite3(lFile, "CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (7)");
    auto c = zt::test::data::sqliteConnection(lFile);
    // The clone starts unconnected under its own connection name. After Connect it reads the same
    // file.
    auto lClone = TkzDB::CloneConnection(c);
    EXPECT_FALSE(lClone->Connected());
    EXPECT_NE(lClone->connectionName(), c->connectionName());
    lClone->Connect();
    EXPECT_EQ(kzDSTable(lClone, "t")->AsI("id"), 7);

    const QString lIni = lDir.filePath("z.ini");
    QFile f(lIni);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The ini section "Local" names the database file.
    f.write(QStringLiteral("[Local]\r\nDatabase=%1\r\n").arg(lFile).toUtf8());
    f.close();
    // A pooled connection built from the ini section has pooling on, at most 10 connections, a
    // 60000 ms lifetime and the provider name that was passed in.
    auto p = TkzDB::CreatePooledUniConnection("Local", kzIniFile(lIni), "SQLite");
    EXPECT_TRUE(p->Pooling);
    EXPECT_EQ(p->PoolMaxSize, 10);
    EXPECT_EQ(p->PoolConnectionLifetimeMs, 60000);
    EXPECT_EQ(p->ProviderName, "SQLite");
    p->Connect();
    EXPECT_EQ(kzDSTable(p, "t")->RecordCount(), 1);
    // The overload taking an existing connection copies its Database and switches pooling on.
    auto q = TkzDB::CreatePooledUniConnection(c);
    EXPECT_EQ(q->Database, lFile);
    EXPECT_TRUE(q->Pooling);
}

TEST(DBUtilities, PooledCopyKeepsTheDriverOptions)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("zentrive.db");
    sqlite3(lFile, "CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (7)");
    // The host database: a URI with mode=rw, so that a vanished file is not created anew.
    auto lUri = TkzConnection::Create();
    lUri->ProviderName = "SQLite";
    // In an SQLite URI, mode=rw opens the file for reading and writing but never creates it.
    lUri->Database = "file:" + lFile + "?mode=rw";
    // The Qt SQLite driver reads this option as a flag, so its value is empty. It tells the driver
    // to treat Database as a URI.
    lUri->SpecificOptions.insert("QSQLITE_OPEN_URI", QString());
    lUri->ConnectTimeoutSeconds = 3;
    auto lPooled = TkzDB::CreatePooledUniConnection(lUri);
    EXPECT_EQ(lPooled->SpecificOptions, lUri->SpecificOptions);
    EXPECT_EQ(lPooled->ConnectTimeoutSeconds, 3);
    EXPECT_TRUE(lPooled->Pooling);
    lPooled->Connect();
    EXPECT_EQ(kzDSTable(lPooled, "t")->AsI("id"), 7);
    lPooled->Disconnect();
    // Without the option the URI would be a file name and a new empty database would appear.
    auto lGone = TkzConnection::Create();
    lGone->ProviderName = "SQLite";
    lGone->Database = "file:" + lDir.filePath("vanished.db") + "?mode=rw";
    lGone->SpecificOptions.insert("QSQLITE_OPEN_URI", QString());
    auto lGoneCopy = TkzDB::CreatePooledUniConnection(lGone);
    // Connecting to the missing file fails. The folder listing then proves that no file of any
    // name was created beside the real database.
    EXPECT_THROW(lGoneCopy->Connect(), EkzException);
    EXPECT_FALSE(QFileInfo::exists(lDir.filePath("vanished.db")));
    EXPECT_EQ(QDir(lDir.path()).entryList(QDir::Files), QStringList{"zentrive.db"});

    // A read-only connection stays read-only.
    auto lRO = zt::test::data::sqliteConnection(lFile);
    // QSQLITE_OPEN_READONLY must survive the pooled copy, so the INSERT through the copy throws.
    lRO->SpecificOptions.insert("QSQLITE_OPEN_READONLY", QString());
    auto lROCopy = TkzDB::CreatePooledUniConnection(lRO);
    lROCopy->Connect();
    EXPECT_THROW(kzDBCmd(lROCopy, "INSERT INTO t VALUES (8)")->Execute(), EkzException);
}
