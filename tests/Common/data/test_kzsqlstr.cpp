/*
 * Tests kzSqlStr, which loads SQL text from files under a program folder set by
 * kzSetSqlProgramFolder and replaces placeholders in it. The SqlStr fixture points that folder at
 * a fresh temporary directory for each test and sets it back to an empty string afterward. Files
 * written with write and prog are therefore the only ones found. The tests cover the search order,
 * file names and extensions, encodings and line ends, Param, ParamQuoted, ParamBind and detection
 * of unreplaced placeholders. The last two tests run SQL on SQLite, including tables named with
 * kzSqlIdentMySQL.
 */
#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/data/kzsqlstr.h"
#include "datatest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

using zt::test::data::message;

namespace {

// Parent folders are made first because paths like data/mod do not exist in a fresh folder. An
// ASSERT here ends only this helper, not the calling test. The file is closed when f goes out of
// scope.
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
        // Stop before pointing the SQL folder at a directory that could not be created.
        ASSERT_TRUE(FProg.isValid());
        kzSetSqlProgramFolder(FProg.path());
    }
    // Resetting keeps later tests from searching a folder that is deleted with the fixture.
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

    // The start folder under the program folder is searched first, matched without case, then the
    // program folder, then its sql subfolder. Loaded text always ends with CRLF.
    EXPECT_EQ(kzSqlStr()->StartDir("Data/mod")->LoadFromFile(lName)->AsString(), "SELECT 1\r\n");
    // The other start folder lacks the file, so the program folder's copy is found. Once that copy
    // is removed, the sql folder is used.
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
    // An extension that is given, even in upper case, is kept. A bare name gets ".sql", as the
    // first error message shows.
    EXPECT_EQ(kzSqlStr("upper.SQL")->AsString(), "SELECT 'u'\r\n");
    auto s = kzSqlStr();
    s->Param("x", "y");
    // message returns the exception text. After both failed loads the object holds no text, so the
    // earlier Param leaves nothing behind.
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
    // The old working folder is restored before the check, so a failed expectation cannot leave it
    // changed.
    QDir::setCurrent(lCwd.path());
    const QString lText = kzSqlStr("evil.sql")->AsString();
    QDir::setCurrent(lOld);
    EXPECT_EQ(lText, "SELECT 'good'\r\n");
}

TEST_F(SqlStr, EncodingsAndLineEnds)
{
    write(prog("sql/a.sql"), "SELECT\n  x\r\nFROM t");
    // Lone LF becomes CRLF, existing CRLF is kept, and one CRLF is added at the end.
    EXPECT_EQ(kzSqlStr("a")->AsString(), "SELECT\r\n  x\r\nFROM t\r\n");
    // The UTF-8 byte order mark is dropped, and a final CRLF already present is not doubled.
    write(prog("sql/b.sql"), "\xEF\xBB\xBFSELECT 'Gr\xC3\xBC\xC3\x9F'\r\n");
    EXPECT_EQ(kzSqlStr("b")->AsString(), QString::fromUtf8("SELECT 'Grüß'\r\n"));
    // Bytes that are not valid UTF-8 are read with a single-byte code page, as the expected text
    // shows.
    write(prog("sql/c.sql"), "SELECT 'M\xFCller \x80'");
    EXPECT_EQ(kzSqlStr("c")->AsString(), QString::fromUtf8("SELECT 'Müller €'\r\n"));
    write(prog("sql/d.sql"), "SELECT 'ö'");
    EXPECT_EQ(kzSqlStr("d")->AsString(), QString::fromUtf8("SELECT 'ö'\r\n"));
}

TEST_F(SqlStr, ParamsCaseInsensitiveSinglePass)
{
    // All three case forms of the name are replaced. &where and :id are different names and stay.
    write(prog("sql/p.sql"), "WHERE a >= #DateFrom# AND b <= #datefrom# AND c = #DATEFROM# AND &where AND d = :id");
    auto s = kzSqlStr("p");
    s->Param("#DateFrom#", "'2024-01-01'");
    EXPECT_EQ(s->AsString(), "WHERE a >= '2024-01-01' AND b <= '2024-01-01' AND c = '2024-01-01' AND &where AND d = :id\r\n");
    // Replacement runs in one pass, so the inserted text is not replaced again: 3 places × 2
    // copies = 6.
    auto t = kzSqlStr("p")->Param("#DateFrom#", "#DateFrom##DateFrom#");
    EXPECT_EQ(t->AsString().count("#DateFrom#"), 6);
    EXPECT_EQ(kzSqlStr("p")->Param("#datefrom#", "")->AsString(), "WHERE a >=  AND b <=  AND c =  AND &where AND d = :id\r\n");
    // A number is written as its text in all three places.
    EXPECT_EQ(kzSqlStr("p")->Param("#DateFrom#", 42)->AsString().count("42"), 3);
    EXPECT_EQ(kzSqlStr("p")->Param("nothere", "x")->AsString(), kzSqlStr("p")->AsString());
}

TEST_F(SqlStr, ParamQuotedWithoutConnection)
{
    write(prog("sql/q.sql"), "SELECT * FROM t WHERE name = %name%");
    // ParamQuoted needs no connection. It wraps the value in single quotes and doubles quotes
    // inside it.
    EXPECT_EQ(kzSqlStr("q")->ParamQuoted("%name%", "O'Brien")->AsString(), "SELECT * FROM t WHERE name = 'O''Brien'\r\n");
    auto s = kzSqlStr("q");
    // A value with a backslash before a quote is refused with an exception, and the placeholder
    // stays in the text.
    EXPECT_THROW(s->ParamQuoted("%name%", "x\\' OR 1=1 -- "), EkzException);
    EXPECT_EQ(s->AsString(), "SELECT * FROM t WHERE name = %name%\r\n");
}

TEST_F(SqlStr, ParamBindNamesThePlaceholder)
{
    write(prog("sql/b.sql"), "SELECT * FROM t -- #Room# in a comment\n"
                             "WHERE room = #Room# AND d = #Date# AND r2 = #room#\n"
                             "AND x = '#Room# as text?'");
    auto s = kzSqlStr("b");
    // In a quoted text a bind cannot stand: refused, the text stays as it was.
    EXPECT_EQ(message([&] { s->ParamBind("#Room#", "O'Brien's Hall"); }),
              "Der Platzhalter #Room# steht im SQL-Text in Anführungszeichen und kann nicht gebunden werden.");
    write(prog("sql/b.sql"), "SELECT * FROM t -- #Room# in a comment\n"
                             "WHERE room = #Room# AND d = #Date# AND r2 = #room# AND x = '#Other#'");
    // Bound placeholders become :Room, the name without '#'. Both case forms get the same name,
    // while the one in the line comment and the quoted '#Other#' stay.
    s = kzSqlStr("b")->ParamBind("#Room#", "O'Brien's Hall");
    EXPECT_EQ(s->AsString(), "SELECT * FROM t -- #Room# in a comment\r\n"
                             "WHERE room = :Room AND d = #Date# AND r2 = :Room AND x = '#Other#'\r\n");
    // Only #Date# is left outside quotes and comments.
    EXPECT_EQ(s->Unreplaced(), QStringList{"#Date#"});
    EXPECT_EQ(message([&] { s->CheckReplaced(); }), "Im SQL-Text ist der Platzhalter #Date# nicht ersetzt.");
    s->ParamBind("#Date#", "2024-03-01")->CheckReplaced();
    EXPECT_TRUE(s->Unreplaced().isEmpty());
    // Params holds each bound name with its value, ready for kzDSFromSQL.
    EXPECT_EQ(s->Params(), (QVariantMap{{"Room", "O'Brien's Hall"}, {"Date", "2024-03-01"}}));
    // Names that are empty between the marks, contain a blank, start with a digit or are empty
    // text throw.
    for (const char *lBad : {"##", "#a b#", "#1x#", ""})
        EXPECT_THROW(kzSqlStr("b")->ParamBind(lBad, 1), EkzException) << lBad;
}

TEST_F(SqlStr, UnreplacedPlaceholdersAreFound)
{
    // A '#' followed by a blank starts a line comment. An open quote, a '#' never closed, and
    // names inside quotes, backticks or comments are not reported. In "##x#" the first '#' is
    // skipped and #x# is found.
    const struct
    {
        const char *sql;
        QStringList left;
    } lCases[] = {
        {"SELECT 1", {}},
        {"SELECT #a# + #b_2#", {"#a#", "#b_2#"}},
        {"SELECT '#a#', \"#b#\", `#c#` /* #d# */ -- #e#", {}},
        {"SELECT 1 # a comment\n", {}},
        {"SELECT '#", {}},
        {"SELECT 1 #x", {}},
        {"SELECT ##x#", {"#x#"}},
    };
    for (const auto &c : lCases) {
        write(prog("sql/u.sql"), c.sql);
        EXPECT_EQ(kzSqlStr("u")->Unreplaced(), c.left) << c.sql;
    }
}

TEST_F(SqlStr, BoundPlaceholdersReachTheDatabaseAsValues)
{
    QTemporaryDir d;
    TkzConnectionPtr c = TkzConnection::Create();
    c->ProviderName = "SQLite";
    c->Database = d.filePath("b.db");
    TkzSqlQuery::ExecSQL(c, "CREATE TABLE t (room TEXT, n INTEGER)");
    TkzSqlQuery::ExecSQL(c, "INSERT INTO t VALUES ('O''Brien''s Hall', 1), ('Aula', 2), ('x'' OR ''1''=''1', 3)");
    write(prog("sql/r.sql"), "SELECT n FROM t WHERE room = #Room# AND n >= #Min#");
    // The third room value reads like an SQL condition. Bound as a value, it matches only its own
    // row, n = 3.
    for (const auto &[lRoom, lExpected] : {std::pair{"O'Brien's Hall", 1}, {"Aula", 2}, {"x' OR '1'='1", 3}}) {
        auto s = kzSqlStr("r")->ParamBind("#Room#", lRoom)->ParamBind("#Min#", 0)->CheckReplaced();
        IkzDatasetPtr ds = kzDSFromSQL(c, s->AsString(), false, s->Params());
        ASSERT_EQ(ds->RecordCount(), 1) << lRoom;
        EXPECT_EQ(ds->AsI("n"), lExpected) << lRoom;
    }
}

TEST_F(SqlStr, MySqlIdentifiersDoubleTheirBackticks)
{
    // The name is put in backticks and inner backticks are doubled. Empty names, names containing
    // NUL and names over 64 characters throw; exactly 64 is accepted.
    EXPECT_EQ(kzSqlIdentMySQL("cms_data_alumni"), "`cms_data_alumni`");
    EXPECT_EQ(kzSqlIdentMySQL("a` UNION SELECT 42 -- x"), "`a`` UNION SELECT 42 -- x`");
    EXPECT_EQ(kzSqlIdentMySQL("``"), "``````");
    EXPECT_EQ(kzSqlIdentMySQL("Straße.2024"), "`Straße.2024`");
    EXPECT_THROW(kzSqlIdentMySQL(""), EkzException);
    EXPECT_THROW(kzSqlIdentMySQL(QString("a") + QChar(0) + "b"), EkzException);
    EXPECT_THROW(kzSqlIdentMySQL(QString(65, 'a')), EkzException);
    EXPECT_NO_THROW(kzSqlIdentMySQL(QString(64, 'a')));

    // SQLite reads backtick names the same way: a name with a backtick and a blank is one table.
    QTemporaryDir d;
    TkzConnectionPtr c = TkzConnection::Create();
    c->ProviderName = "SQLite";
    c->Database = d.filePath("i.db");
    // The backtick in the name is doubled, giving `we``ird name`.
    const QString lOdd = kzSqlIdentMySQL("we`ird name");
    TkzSqlQuery::ExecSQL(c, "CREATE TABLE " + lOdd + " (id INTEGER)");
    TkzSqlQuery::ExecSQL(c, "INSERT INTO " + lOdd + " VALUES (1), (2)");
    EXPECT_EQ(kzDSFromSQL(c, "SELECT COUNT(*) AS anzahl FROM " + lOdd)->AsI("anzahl"), 2);
    // The whole text becomes one table name that does not exist, so the query throws instead of
    // running a UNION.
    EXPECT_THROW(kzDSFromSQL(c, "SELECT COUNT(*) AS anzahl FROM " + kzSqlIdentMySQL("we` UNION SELECT 42 -- ")),
                 EkzException);
}
