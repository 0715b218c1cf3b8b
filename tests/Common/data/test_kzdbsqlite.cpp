#include "Common/base/kzexception.h"
#include "Common/data/kzdbsqlite.h"
#include "Common/lists/kzslist.h"
#include "datatest.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kz;
using zt::test::data::sqlite3;

TEST(DBSQLite, CreatesFileTablesAndFields)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("new.db");
    auto s = kzDBSQLite(lFile);
    EXPECT_TRUE(QFileInfo::exists(lFile));
    EXPECT_EQ(QFileInfo(lFile).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    s->CreateTable("modules", "i_id;s50_short;s255_caption");
    s->CreateTable("modules", "i_id");  // exists: nothing
    s->AddField("modules", "i_count", "DEFAULT 0", true);
    s->AddField("modules", "i_count", "DEFAULT 0", true);
    EXPECT_EQ(sqlite3(lFile, ".schema modules"),
              "CREATE TABLE IF NOT EXISTS \"modules\" (id integer,short varchar(50),caption varchar(255), "
              "\"count\" integer DEFAULT 0 NOT NULL);");
    EXPECT_TRUE(s->FieldExists("modules", "count"));
    EXPECT_FALSE(s->FieldExists("modules", "nope"));
    EXPECT_TRUE(s->TableExists("modules"));
    EXPECT_FALSE(s->TableExists("Modules"));
    EXPECT_EQ(s->TableRecordCount("modules"), 0);
    s->RenameTable("modules", "mods");
    EXPECT_EQ(s->ListTables()->Join(","), "mods");
    s->DropTable("mods");
    EXPECT_THROW(s->DropTable("mods"), EkzException);
    EXPECT_THROW(s->TableRecordCount("mods"), EkzException);
}

TEST(DBSQLite, EmptyTableRestartsOnlyItsOwnCounter)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("seq.db");
    int lExit = 0;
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
    EXPECT_EQ(lTables, QStringList({"name", "sqlite_sequence", "other", "plain"}));
    for (const QString &t : lTables)
        EXPECT_TRUE(sqlite3(lFile, ".schema " + t).contains(t));
    s->EmptyTable("name");
    EXPECT_EQ(sqlite3(lFile, "SELECT name, seq FROM sqlite_sequence ORDER BY name"), "other|3");
    sqlite3(lFile, "INSERT INTO name (v) VALUES ('new'); INSERT INTO other (v) VALUES ('d')");
    EXPECT_EQ(sqlite3(lFile, "SELECT id FROM name"), "1");
    EXPECT_EQ(sqlite3(lFile, "SELECT max(id) FROM other"), "4");
    s->EmptyTable("plain");
    EXPECT_EQ(s->TableRecordCount("plain"), 0);
}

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
