// Driver options of a connection: bare flags and SQLite URIs that must not create files.
#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "datatest.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kz;
using zt::test::data::sqlite3;

namespace {

TkzConnectionPtr uriConnection(const QString &mFile)
{
    auto c = TkzConnection::Create();
    c->ProviderName = "SQLite";
    c->Database = "file:" + QString::fromLatin1(QUrl::toPercentEncoding(mFile, "/")) + "?mode=rw";
    c->SpecificOptions.insert("QSQLITE_OPEN_URI", QString());  // written as the bare flag
    return c;
}

} // namespace

TEST(Connection, SQLiteUriReadWriteOpensAnExistingFile)
{
    QTemporaryDir lDir;
    // Blank, "#" and "?" in the folder name must be encoded, not taken as URI parts.
    ASSERT_TRUE(QDir(lDir.path()).mkdir("a b#c?d"));
    const QString lFile = lDir.filePath("a b#c?d/z.db");
    int lExit = 0;
    sqlite3(lFile, "CREATE TABLE t (a integer); INSERT INTO t VALUES (42);", &lExit);
    ASSERT_EQ(lExit, 0);
    auto c = uriConnection(lFile);
    c->Connect();
    EXPECT_EQ(c->database().connectOptions(), "QSQLITE_OPEN_URI");
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec("SELECT a FROM t"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 42);
}

TEST(Connection, SQLiteUriReadWriteRefusesAMissingFileAndCreatesNone)
{
    QTemporaryDir lDir;
    const QString lFile = lDir.filePath("missing.db");
    auto c = uriConnection(lFile);
    try {
        c->Connect();
        FAIL() << "no error";
    } catch (const EkzException &e) {
        EXPECT_TRUE(e.message().startsWith("Verbindung zur Datenbank fehlgeschlagen: ")) << e.message().toStdString();
    }
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(QFileInfo::exists(lFile));
    EXPECT_EQ(QDir(lDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(QDir::current().entryList({"file:*"}), QStringList());  // URI not taken as a file name
}
