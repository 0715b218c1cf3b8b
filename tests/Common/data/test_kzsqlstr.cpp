#include "Common/base/kzexception.h"
#include "Common/data/kzsqlstr.h"
#include "datatest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

using zt::test::data::message;

namespace {

void write(const QString &mFile, const QByteArray &mBytes)
{
    QDir().mkpath(QFileInfo(mFile).path());
    QFile f(mFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mBytes);
}

class SqlStr : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FProg.isValid());
        kzSetSqlProgramFolder(FProg.path());
    }
    void TearDown() override { kzSetSqlProgramFolder(QString()); }
    QString prog(const QString &r) const { return FProg.path() + "/" + r; }
    QTemporaryDir FProg;
};


} // namespace

TEST_F(SqlStr, SearchOrderStartDirProgramSql)
{
    const QString lName = "p7_courseplan_roomconflicts_1";
    write(prog("data/mod/" + lName + ".sql"), "SELECT 1");
    write(prog(lName + ".sql"), "SELECT 2");
    write(prog("sql/" + lName + ".sql"), "SELECT 3");
    write(prog("data/other/x.sql"), "");

    EXPECT_EQ(kzSqlStr()->StartDir("Data/mod")->LoadFromFile(lName)->AsString(), "SELECT 1\r\n");
    EXPECT_EQ(kzSqlStr()->StartDir("data/other")->LoadFromFile(lName)->AsString(), "SELECT 2\r\n");
    QFile::remove(prog(lName + ".sql"));
    EXPECT_EQ(kzSqlStr()->StartDir("data/other")->LoadFromFile(lName)->AsString(), "SELECT 3\r\n");
    // "\" in names means "/", folder names match without case
    EXPECT_EQ(kzSqlStr()->LoadFromFile("SQL\\" + lName)->AsString(), "SELECT 3\r\n");
    // absolute file as it is
    EXPECT_EQ(kzSqlStr(prog("data/mod/" + lName + ".sql"))->AsString(), "SELECT 1\r\n");
}

TEST_F(SqlStr, MissingFileAndExtension)
{
    write(prog("sql/upper.SQL"), "SELECT 'u'");
    EXPECT_EQ(kzSqlStr("upper.SQL")->AsString(), "SELECT 'u'\r\n");
    auto s = kzSqlStr();
    s->Param("x", "y");
    EXPECT_EQ(message([&] { s->LoadFromFile("nothing_here"); }), "Fehler beim Laden der Datei: nothing_here.sql");
    EXPECT_EQ(message([&] { s->LoadFromFile("missing.sql"); }), "Fehler beim Laden der Datei: missing.sql");
    EXPECT_EQ(s->AsString(), "");
}

TEST_F(SqlStr, CurrentFolderIsNotSearched)
{
    QTemporaryDir lCwd;
    write(lCwd.path() + "/evil.sql", "DROP TABLE x");
    write(prog("sql/evil.sql"), "SELECT 'good'");
    const QString lOld = QDir::currentPath();
    QDir::setCurrent(lCwd.path());
    const QString lText = kzSqlStr("evil.sql")->AsString();
    QDir::setCurrent(lOld);
    EXPECT_EQ(lText, "SELECT 'good'\r\n");
}

TEST_F(SqlStr, EncodingsAndLineEnds)
{
    write(prog("sql/a.sql"), "SELECT\n  x\r\nFROM t");
    EXPECT_EQ(kzSqlStr("a")->AsString(), "SELECT\r\n  x\r\nFROM t\r\n");
    write(prog("sql/b.sql"), "\xEF\xBB\xBFSELECT 'Gr\xC3\xBC\xC3\x9F'\r\n");
    EXPECT_EQ(kzSqlStr("b")->AsString(), QString::fromUtf8("SELECT 'Grüß'\r\n"));
    write(prog("sql/c.sql"), "SELECT 'M\xFCller \x80'");
    EXPECT_EQ(kzSqlStr("c")->AsString(), QString::fromUtf8("SELECT 'Müller €'\r\n"));
    write(prog("sql/d.sql"), "SELECT 'ö'");
    EXPECT_EQ(kzSqlStr("d")->AsString(), QString::fromUtf8("SELECT 'ö'\r\n"));
}

TEST_F(SqlStr, ParamsCaseInsensitiveSinglePass)
{
    write(prog("sql/p.sql"), "WHERE a >= #DateFrom# AND b <= #datefrom# AND c = #DATEFROM# AND &where AND d = :id");
    auto s = kzSqlStr("p");
    s->Param("#DateFrom#", "'2024-01-01'");
    EXPECT_EQ(s->AsString(), "WHERE a >= '2024-01-01' AND b <= '2024-01-01' AND c = '2024-01-01' AND &where AND d = :id\r\n");
    auto t = kzSqlStr("p")->Param("#DateFrom#", "#DateFrom##DateFrom#");
    EXPECT_EQ(t->AsString().count("#DateFrom#"), 6);
    EXPECT_EQ(kzSqlStr("p")->Param("#datefrom#", "")->AsString(), "WHERE a >=  AND b <=  AND c =  AND &where AND d = :id\r\n");
    EXPECT_EQ(kzSqlStr("p")->Param("#DateFrom#", 42)->AsString().count("42"), 3);
    EXPECT_EQ(kzSqlStr("p")->Param("nothere", "x")->AsString(), kzSqlStr("p")->AsString());
}

TEST_F(SqlStr, ParamQuotedWithoutConnection)
{
    write(prog("sql/q.sql"), "SELECT * FROM t WHERE name = %name%");
    EXPECT_EQ(kzSqlStr("q")->ParamQuoted("%name%", "O'Brien")->AsString(), "SELECT * FROM t WHERE name = 'O''Brien'\r\n");
    auto s = kzSqlStr("q");
    EXPECT_THROW(s->ParamQuoted("%name%", "x\\' OR 1=1 -- "), EkzException);
    EXPECT_EQ(s->AsString(), "SELECT * FROM t WHERE name = %name%\r\n");
}
