// The dump writer and the export run against the campus test server: every table restored
// into a second database checksums equal, the file names and archives of all option
// combinations, zip failures, hostile table names, cancelling and server errors.
#include "tests/support/campustestbed.h"
#include "tests/modules/campus/gridshipper/dumptestkit.h"
#include "tests/modules/campus/gridshipper/packetrelay.h"
#include "tests/support/tcprelay.h"

#include "modules/campus/gridshipper/exportrun.h"
#include "modules/campus/gridshipper/methods.h"
#include "modules/campus/gridshipper/tabledump.h"

#include "framework/connection/zentriveconnection.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/ini/kzinifile.h"
#include "Common/path/kzpath.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace zt::test;
using namespace gridshipper;

namespace {
const QString cRestoreDB = QStringLiteral("pq7_gs_restore");

QByteArray readAll(const QString &mFile)
{
    QFile f(mFile);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A table of mRows rows of 2000 bytes (30,000 make about 60 MB, far more than the socket
// buffers on the way hold).
void createPaddedTable(const QString &mDatabase, const QString &mTable, int mRows)
{
    mariadbExec(mDatabase, QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INT PRIMARY KEY, pad VARCHAR(2000)) "
                                          "CHARSET latin1; INSERT INTO %1 SELECT seq, REPEAT(CHAR(65 + seq MOD 26), 2000) "
                                          "FROM seq_1_to_%2;")
                               .arg(mTable)
                               .arg(mRows));
}

class GridshipperDumpTest : public TCampusDatabaseTest
{
protected:
    void SetUp() override
    {
        TCampusDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        FDB = campusEnv().value(QStringLiteral("DATABASE"));
    }
    QString FDB;
    QTemporaryDir FDir;
};
} // namespace

TEST_F(GridshipperDumpTest, EveryTableRestoresWithAnEqualChecksum)
{
    recreateDatabase(cRestoreDB);
    // The same writer dumps every table in turn, so one login serves the whole loop and each table
    // is written to a file of its own before the restore.
    TTableDump lDump(campusLogin());
    // The list mixes a table of many column types, a reserved word as a name, a name with a
    // backtick, an empty table and one more plain table, so quoting and empty results are both
    // restored.
    const QStringList lTables{QStringLiteral("export_typezoo"), QStringLiteral("order"), QStringLiteral("export_back`tick"),
                              QStringLiteral("export_empty"), QStringLiteral("profil")};
    for (const QString &t : lTables) {
        SCOPED_TRACE(t.toStdString());
        // The file is named after the raw table name, inside the fixture's temporary folder, and
        // read back whole as the client's input.
        const QString lFile = FDir.filePath(t + QStringLiteral(".tab"));
        lDump.DumpToFile(t, lFile);
        // The restore goes through the command-line client into the second database, so the dump
        // has to be a script that client runs without error.
        const TClientRun r = mariadbClient({cRestoreDB}, readAll(lFile));
        ASSERT_EQ(r.Exit, 0) << r.Output.toStdString();
        // The checksum of the source is checked for being neither empty nor the text NULL first,
        // so two equal checksums below cannot pass by both being missing.
        const QString lOriginal = checksumOf(FDB, t);
        EXPECT_FALSE(lOriginal.isEmpty());
        EXPECT_NE(lOriginal, QStringLiteral("NULL"));
        EXPECT_EQ(checksumOf(cRestoreDB, t), lOriginal);
        EXPECT_EQ(rowsOf(cRestoreDB, t), rowsOf(FDB, t));
    }
    // The hostile texts in the rows stayed data: nothing was dropped or deleted on restore.
    EXPECT_EQ(mariadbExec(cRestoreDB, "SELECT COUNT(*) FROM `order`;").trimmed(), QStringLiteral("3"));
    // A HEX text of 512 characters means 256 bytes came back in that row's payload, so no byte of
    // the binary value was lost or altered on restore.
    EXPECT_EQ(mariadbExec(cRestoreDB, "SELECT HEX(payload) FROM export_typezoo WHERE id = 4;").trimmed().size(), 512);
    EXPECT_EQ(checksumOf(cRestoreDB, QStringLiteral("export_empty")), checksumOf(FDB, QStringLiteral("export_empty")));

    // The view comes back as a view over the restored table, without rows of its own.
    const QString lViewFile = FDir.filePath(QStringLiteral("export_orderview.tab"));
    // Dumped after the loop, so the table behind the view already exists in the second database
    // when the view's script runs.
    lDump.DumpToFile(QStringLiteral("export_orderview"), lViewFile);
    const QByteArray lView = readAll(lViewFile);
    // A view's dump drops the view by its quoted name and carries no INSERT, as its rows come from
    // the table it reads.
    EXPECT_TRUE(lView.contains("DROP VIEW IF EXISTS `export_orderview`;"));
    EXPECT_FALSE(lView.contains("INSERT INTO"));
    const TClientRun r = mariadbClient({cRestoreDB}, lView);
    ASSERT_EQ(r.Exit, 0) << r.Output.toStdString();
    EXPECT_EQ(mariadbExec(cRestoreDB, "SELECT TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                      "AND TABLE_NAME = 'export_orderview';").trimmed(),
              QStringLiteral("VIEW"));
    EXPECT_EQ(rowsOf(cRestoreDB, QStringLiteral("export_orderview")), rowsOf(FDB, QStringLiteral("export_orderview")));
    // A second restore over the first replaces everything (DROP first).
    for (const QString &t : {QStringLiteral("order"), QStringLiteral("export_orderview")}) {
        // Each script is run a second time over the restored database; its DROP statements let the
        // CREATE succeed again instead of failing on an existing object.
        const TClientRun again = mariadbClient({cRestoreDB}, readAll(FDir.filePath(t + QStringLiteral(".tab"))));
        EXPECT_EQ(again.Exit, 0) << again.Output.toStdString();
    }
    EXPECT_EQ(checksumOf(cRestoreDB, QStringLiteral("order")), checksumOf(FDB, QStringLiteral("order")));
    // The second database is dropped at the end so the next test that calls recreateDatabase
    // starts from nothing.
    mariadbExec(QString(), QStringLiteral("DROP DATABASE %1;").arg(QuoteIdentifier(cRestoreDB)));
}

TEST_F(GridshipperDumpTest, ScriptShapeAndStatementLimit)
{
    // Dump writes into any QIODevice; a QBuffer keeps the script in memory so its exact text can
    // be checked.
    TTableDump lDump(campusLogin());
    QBuffer lOut;
    lOut.open(QIODevice::WriteOnly);
    // Dump returns the number of rows written, here the two rows of the table with a backtick in
    // its name.
    EXPECT_EQ(lDump.Dump(QStringLiteral("export_back`tick"), lOut), 2);
    const QString lScript = QString::fromUtf8(lOut.data());
    EXPECT_TRUE(lScript.startsWith(QStringLiteral("-- Zentrive Tabellenexport\n")));
    EXPECT_TRUE(lScript.contains(QStringLiteral("SET NAMES utf8mb4;\n")));
    // A backtick inside a name is doubled within the backtick quotes, both in the DROP and in the
    // CREATE, and in column names of the INSERT too.
    EXPECT_TRUE(lScript.contains(QStringLiteral("DROP TABLE IF EXISTS `export_back``tick`;\nCREATE TABLE `export_back``tick`")));
    // With the default limit both rows share one multi-row INSERT, one row per line, the last
    // ending in a semicolon; the value '``' shows that backticks inside string data are left as
    // they are.
    EXPECT_TRUE(lScript.contains(QStringLiteral("INSERT INTO `export_back``tick` (`id`,`na``me`) VALUES\n(1,'back`tick'),\n(2,'``');\n")))
        << lScript.toStdString();
    // The script ends with a comment that counts the rows, so a cut-off file can be told from a
    // whole one.
    EXPECT_TRUE(lScript.endsWith(QStringLiteral("-- Ende des Exports: 2 Zeilen\n")));

    // A tiny limit: one statement per row, and the restore still gives the same table.
    recreateDatabase(cRestoreDB);
    // With the limit at 10 no two rows fit one statement: each of the four rows of the table gets
    // an INSERT of its own, as the count below checks.
    lDump.SetStatementLimit(10);
    QBuffer lSmall;
    lSmall.open(QIODevice::WriteOnly);
    EXPECT_EQ(lDump.Dump(QStringLiteral("export_typezoo"), lSmall), 4);
    EXPECT_EQ(lSmall.data().count("INSERT INTO `export_typezoo`"), 4);
    const TClientRun r = mariadbClient({cRestoreDB}, lSmall.data());
    ASSERT_EQ(r.Exit, 0) << r.Output.toStdString();
    EXPECT_EQ(checksumOf(cRestoreDB, QStringLiteral("export_typezoo")), checksumOf(FDB, QStringLiteral("export_typezoo")));
    mariadbExec(QString(), QStringLiteral("DROP DATABASE %1;").arg(QuoteIdentifier(cRestoreDB)));
}

// Checks the file mode of a finished dump and that an error or a cancel never leaves a new or
// changed file behind.
TEST_F(GridshipperDumpTest, FileIsPrivateAndFailuresLeaveNoFile)
{
    TTableDump lDump(campusLogin());
    const QString lFile = FDir.filePath(QStringLiteral("order.tab"));
    lDump.DumpToFile(QStringLiteral("order"), lFile);
    // All group and other bits together; the AND below has to be empty, so only the owner may
    // touch the dump.
    const QFileDevice::Permissions lOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(lFile).permissions() & lOthers, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(lFile).permissions() & QFileDevice::ReadOwner);

    // An unknown table: a German error, no file.
    const QString lMissing = FDir.filePath(QStringLiteral("missing.tab"));
    try {
        // An unknown table fails on the server; the exception's text begins with the German words
        // for a database server error.
        lDump.DumpToFile(QStringLiteral("gibt_es_nicht"), lMissing);
        ADD_FAILURE() << "no error";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Fehler des Datenbankservers"))) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(lMissing));

    // Cancelled: no file, and an older file of that name stays as it was.
    const QByteArray lBefore = readAll(lFile);
    // The progress callback gets the rows read so far; answering false cancels at once with
    // EDumpCancelled, and the older order.tab keeps its bytes.
    EXPECT_THROW(lDump.DumpToFile(QStringLiteral("order"), lFile, [](qint64) { return false; }), EDumpCancelled);
    EXPECT_EQ(readAll(lFile), lBefore);
    // The writer goes on after both.
    EXPECT_EQ(lDump.DumpToFile(QStringLiteral("export_empty"), FDir.filePath(QStringLiteral("e.tab"))), 0);
}

TEST_F(GridshipperDumpTest, ServerErrorsAreGermanAndCarryNoPassword)
{
    TDumpLogin lLogin = campusLogin();
    // A wrong password makes Connect fail; the error text must not echo the password back.
    lLogin.Password = QStringLiteral("falsches-Geheimnis-42");
    TTableDump lDump(lLogin);
    try {
        lDump.Connect();
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Verbindung zur Datenbank"))) << e.what();
        EXPECT_FALSE(e.message().contains(lLogin.Password));
    }
    TDumpLogin lClosed = campusLogin();
    // Connecting to port 1 fails before any file is opened, so x.tab must not exist afterwards.
    lClosed.Port = 1; // nothing listens there
    TTableDump lNone(lClosed);
    EXPECT_THROW(lNone.DumpToFile(QStringLiteral("order"), FDir.filePath(QStringLiteral("x.tab"))), kz::EkzException);
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("x.tab"))));
}

// Exercises the pure naming helpers: table names to file stems, joining a file name to a folder,
// and the time stamp.
TEST(GridshipperNames, FileNamesFromTableNames)
{
    const struct
    {
        const char *table;
        const char *stem;
    } lCases[] = {{"order", "order"},          {"a/b", "a_b"},       {"..\\..\\x", ".._.._x"}, {"../etc", ".._etc"},
                  {"tab\tname", "tab_name"},    {"nl\nx", "nl_x"},    {"Größe ö", "Größe ö"},    {"...", "..."},
                  {"back`tick", "back`tick"}};
    // Each path separator, tab and newline becomes an underscore while dots, umlauts and backticks
    // stay, so "../etc" turns into ".._etc", a name without any separator.
    for (const auto &c : lCases)
        EXPECT_EQ(SafeFileStem(QString::fromUtf8(c.table)), QString::fromUtf8(c.stem)) << c.table;
    // A NUL character is replaced by an underscore like the other characters a file name cannot
    // hold.
    EXPECT_EQ(SafeFileStem(QString(QChar(0)) + QStringLiteral("x")), QStringLiteral("_x"));
    // An empty name, "." and ".." have no stem that stays inside the folder, so SafeFileStem
    // throws for them instead of replacing characters.
    for (const QString &lBad : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(SafeFileStem(lBad), kz::EkzException) << lBad.toStdString();
    // PathInFolder refuses a file name holding a separator or leading out of the folder, while a
    // name that merely begins with two dots is joined as it is; the folder's trailing slash is not
    // doubled.
    EXPECT_THROW(PathInFolder(QStringLiteral("/tmp/out"), QStringLiteral("../x.tab")), kz::EkzException);
    EXPECT_THROW(PathInFolder(QStringLiteral("/tmp/out"), QStringLiteral("a/x.tab")), kz::EkzException);
    EXPECT_EQ(PathInFolder(QStringLiteral("/tmp/out/"), QStringLiteral("..a.tab")), QStringLiteral("/tmp/out/..a.tab"));
    // The stamp keeps the minutes and drops the seconds: 07:09:59 becomes 07-09, with zero-padded
    // fields.
    EXPECT_EQ(ExportStamp(QDateTime(QDate(2024, 3, 5), QTime(7, 9, 59))), QStringLiteral("2024-03-05_07-09"));
}

namespace {
// One row of the option table: the flag text and the file names the run must leave in the folder.
struct TOptionCase
{
    const char *flags; // Z O R T: zip per table, one zip, remove dumps, time stamp
    QStringList files;
};

// The options named by a flag text as in TOptionCase ("-" or a missing letter: off).
TExportOptions optionsOf(const char *mFlags)
{
    // Each letter is looked at only at its own position, so "Z-R-" turns on the zip per table and
    // the removal, nothing else.
    const std::string lFlags(mFlags);
    TExportOptions lOptions;
    lOptions.ZipFiles = lFlags.size() > 0 && lFlags[0] == 'Z';
    lOptions.ZipInOneFile = lFlags.size() > 1 && lFlags[1] == 'O';
    lOptions.RemoveUnzippedFiles = lFlags.size() > 2 && lFlags[2] == 'R';
    lOptions.AddTimestamp = lFlags.size() > 3 && lFlags[3] == 'T';
    return lOptions;
}
} // namespace

// Runs every one of the sixteen option combinations against the same two tables and an empty name,
// and checks the files, the progress and each archive's entries.
TEST_F(GridshipperDumpTest, AllSixteenOptionCombinations)
{
    // A fixed start time gives a known stamp S; 07:09:30 yields the same minute text as S.
    const QDateTime lStart(QDate(2024, 3, 5), QTime(7, 9, 30));
    const QString S = QStringLiteral("2024-03-05_07-09");
    const QString o = QStringLiteral("order"), e = QStringLiteral("export_empty");
    // Read from the table: a removal without any archive keeps the dumps; with removal the stamp
    // goes only on the one archive; the one archive wins when both zip flags are set.
    const std::vector<TOptionCase> lCases = {
        {"----", {e + ".tab", o + ".tab"}},
        {"---T", {e + "_" + S + ".tab", o + "_" + S + ".tab"}},
        {"--R-", {e + ".tab", o + ".tab"}},
        {"--RT", {e + ".tab", o + ".tab"}},
        {"-O--", {e + ".tab", "export.zip", o + ".tab"}},
        {"-O-T", {e + "_" + S + ".tab", "export_" + S + ".zip", o + "_" + S + ".tab"}},
        {"-OR-", {"export.zip"}},
        {"-ORT", {"export_" + S + ".zip"}},
        {"Z---", {e + ".tab", e + ".zip", o + ".tab", o + ".zip"}},
        {"Z--T", {e + "_" + S + ".tab", e + "_" + S + ".zip", o + "_" + S + ".tab", o + "_" + S + ".zip"}},
        {"Z-R-", {e + ".zip", o + ".zip"}},
        {"Z-RT", {e + ".zip", o + ".zip"}},
        {"ZO--", {e + ".tab", "export.zip", o + ".tab"}},
        {"ZO-T", {e + "_" + S + ".tab", "export_" + S + ".zip", o + "_" + S + ".tab"}},
        {"ZOR-", {"export.zip"}},
        {"ZORT", {"export_" + S + ".zip"}},
    };
    for (const TOptionCase &c : lCases) {
        SCOPED_TRACE(c.flags);
        // A fresh temporary folder for each case, so files of one combination cannot count for the
        // next.
        QTemporaryDir lDir;
        const TExportOptions lOptions = optionsOf(c.flags);
        TExportRun lRun(campusLogin(), lDir.path(), lOptions, lStart);
        std::vector<std::pair<QString, int>> lSteps;
        int lMaximum = -1;
        TExportObserver lObserver;
        // Started receives the maximum of the progress; Step receives a table name and the current
        // position.
        lObserver.Started = [&](int m) { lMaximum = m; };
        lObserver.Step = [&](const QString &t, int p) { lSteps.emplace_back(t, p); };
        // The empty name in the middle still counts in the maximum of 6, two steps for each of the
        // three entries, yet it leaves no file of its own.
        lRun.Run({o, QString(), e}, lObserver);
        QStringList lExpected = c.files;
        lExpected.sort();
        EXPECT_EQ(filesIn(lDir.path()), lExpected);
        EXPECT_EQ(lMaximum, 6);
        EXPECT_EQ(lSteps.back().second, 6);
        for (const QString &f : filesIn(lDir.path()))
            EXPECT_FALSE(QFileInfo(lDir.filePath(f)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) << f.toStdString();

        // Archives: Deflate entries named without folder, each a complete dump.
        const QString lDumpO = o + (lOptions.AddTimestamp && !lOptions.RemoveUnzippedFiles ? "_" + S : QString()) + ".tab";
        const QString lDumpE = e + (lOptions.AddTimestamp && !lOptions.RemoveUnzippedFiles ? "_" + S : QString()) + ".tab";
        // zipEntries gives name, compression method and first line; method 8 is Deflate in the zip
        // format, and the first line is the dump's header.
        const QString lHead = QStringLiteral(" 8 -- Zentrive Tabellenexport");
        for (const QString &f : c.files) {
            if (!f.endsWith(QLatin1String(".zip")))
                continue;
            // The run's single archive starts with "export"; export_empty does too, so it is
            // excluded and its own archive goes to the else branch.
            if (f.startsWith(QLatin1String("export")) && !f.startsWith(e))
            {
                QStringList lEntries = zipEntries(lDir.filePath(f));
                lEntries.sort();
                // The one archive holds both dumps, each as a whole file under its bare name.
                EXPECT_EQ(lEntries, (QStringList{lDumpE + lHead, lDumpO + lHead})) << f.toStdString();
            }
            else
                EXPECT_EQ(zipEntries(lDir.filePath(f)), QStringList{(f.startsWith(o) ? lDumpO : lDumpE) + lHead})
                    << f.toStdString();
        }
    }
}

// With a zip per table, progress moves one step as a table's dump starts and one as it ends; the
// zip step reports the same position as the end of the dump.
TEST_F(GridshipperDumpTest, ProgressStepsFollowTheTables)
{
    TExportOptions lOptions;
    lOptions.ZipFiles = true;
    TExportRun lRun(campusLogin(), FDir.path(), lOptions, QDateTime::currentDateTime());
    QStringList lSteps;
    TExportObserver lObserver;
    lObserver.Step = [&](const QString &t, int p) { lSteps << QStringLiteral("%1@%2").arg(t).arg(p); };
    lRun.Run({QStringLiteral("order"), QStringLiteral("export_empty")}, lObserver);
    // For two tables the positions run from 0 to 4, and each table's "(zip)" step comes between
    // the end of its dump and the start of the next.
    EXPECT_EQ(lSteps, (QStringList{"order@0", "order@1", "order (zip)@1", "order@2", "export_empty@2", "export_empty@3",
                                   "export_empty (zip)@3", "export_empty@4"}));
}

TEST_F(GridshipperDumpTest, ZipFailureKeepsTheDump)
{
    // A folder where the archive should go makes the archive fail.
    for (const bool lOne : {false, true}) {
        SCOPED_TRACE(lOne);
        QTemporaryDir lDir;
        // A folder of the archive's name blocks the writing of the archive in both modes:
        // order.zip per table, export.zip for one archive.
        QDir(lDir.path()).mkdir(lOne ? QStringLiteral("export.zip") : QStringLiteral("order.zip"));
        TExportOptions lOptions;
        lOptions.ZipFiles = !lOne;
        lOptions.ZipInOneFile = lOne;
        lOptions.RemoveUnzippedFiles = true;
        TExportRun lRun(campusLogin(), lDir.path(), lOptions, QDateTime::currentDateTime());
        try {
            lRun.Run({QStringLiteral("order")});
            ADD_FAILURE() << "no error";
        } catch (const kz::EkzException &e) {
            // The error names the zip file, and the dump stays although removal was asked for;
            // Removed in the result stays empty.
            EXPECT_TRUE(e.message().contains(QStringLiteral("zip-Datei"))) << e.what();
        }
        EXPECT_TRUE(QFileInfo(lDir.filePath(QStringLiteral("order.tab"))).isFile());
        EXPECT_TRUE(lRun.Result().Removed.isEmpty());
    }
    // A failing writer of our own: the dump stays too.
    QTemporaryDir lDir;
    TExportOptions lOptions;
    lOptions.ZipFiles = true;
    lOptions.RemoveUnzippedFiles = true;
    TExportRun lRun(campusLogin(), lDir.path(), lOptions, QDateTime::currentDateTime());
    // SetArchiveWriter replaces the packing; this writer always throws, which stands for a full
    // disk.
    lRun.SetArchiveWriter([](const QString &, const QStringList &) { kz::kzRaise(QStringLiteral("Datenträger voll")); });
    EXPECT_THROW(lRun.Run({QStringLiteral("order"), QStringLiteral("export_empty")}), kz::EkzException);
    // The run stops at the first failing archive: order.tab stays, and export_empty is never
    // dumped.
    EXPECT_EQ(filesIn(lDir.path()), QStringList{QStringLiteral("order.tab")});
}

TEST_F(GridshipperDumpTest, HostileTableNamesStayInsideTheFolder)
{
    // Names with "..", a slash and a backslash, which as file names would climb out of the folder
    // or into a sub-folder.
    const QStringList lHostile{QStringLiteral("../gs_escape"), QStringLiteral("gs_sub/x"), QStringLiteral("gs\\back")};
    for (const QString &t : lHostile)
        mariadbExec(FDB, QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INT PRIMARY KEY); INSERT INTO %1 VALUES (7);")
                             .arg(QuoteIdentifier(t)));
    QTemporaryDir lRoot;
    const QString lOut = lRoot.filePath(QStringLiteral("out"));
    // The output folder lies inside a root of its own, so anything written beside it or above it
    // shows up in the root's list.
    QDir().mkpath(lOut);
    TExportOptions lOptions;
    lOptions.ZipFiles = true;
    TExportRun lRun(campusLogin(), lOut, lOptions, QDateTime::currentDateTime());
    lRun.Run(lHostile);
    // Only the output folder is in the root, so no file escaped it.
    EXPECT_EQ(filesIn(lRoot.path()), QStringList{QStringLiteral("out")});
    // Each separator became an underscore, so each dump and its archive lie directly in the
    // folder.
    EXPECT_EQ(filesIn(lOut), (QStringList{".._gs_escape.tab", ".._gs_escape.zip", "gs_back.tab", "gs_back.zip", "gs_sub_x.tab",
                                          "gs_sub_x.zip"}));
    for (const QString &t : lHostile)
        mariadbExec(FDB, QStringLiteral("DROP TABLE %1;").arg(QuoteIdentifier(t)));
}

TEST_F(GridshipperDumpTest, CancelStopsBeforeTheNextTable)
{
    // Default options, so only dumps and no archives are written.
    TExportRun lRun(campusLogin(), FDir.path(), {}, QDateTime::currentDateTime());
    int lSteps = 0;
    TExportObserver lObserver;
    lObserver.Step = [&](const QString &, int) { ++lSteps; };
    // Cancelled answers true once three steps were reported; the run ends with EDumpCancelled
    // before export_empty, and order.tab is kept.
    lObserver.Cancelled = [&] { return lSteps >= 3; };
    EXPECT_THROW(lRun.Run({QStringLiteral("order"), QStringLiteral("export_empty")}, lObserver), EDumpCancelled);
    EXPECT_EQ(filesIn(FDir.path()), QStringList{QStringLiteral("order.tab")});
}

TEST_F(GridshipperDumpTest, TableListMatchesFieldNamesWithoutCase)
{
    // A test bed that gives the host object the local cache table is created in.
    TCampusTestBed lBed(false);
    TzentriveModuleMethods lMethods;
    // CreateLocalTable makes the cache table; it starts with no rows.
    const kz::IkzDatasetPtr lCache = lMethods.CreateLocalTable(lBed.Zentrive(), cCacheTable);
    EXPECT_EQ(lCache->RecordCount(), 0);
    const kz::TkzConnectionPtr lP7 = campusConnection();
    // Servers that upper-case the labels of information_schema.
    const kz::IkzDatasetPtr lUpper = kz::kzDSFromSQL(
        lP7, QStringLiteral("SELECT 'Größe' AS TABLE_NAME, 12 AS TABLE_ROWS UNION ALL SELECT 'b', NULL"));
    // ReplaceLocalTable copies the rows into the cache; the lower-case field names below still
    // find the upper-case labels.
    lMethods.ReplaceLocalTable(lUpper, lBed.Zentrive(), cCacheTable);
    lCache->Refresh();
    ASSERT_EQ(lCache->RecordCount(), 2);
    lCache->First();
    EXPECT_EQ(lCache->AsS(QStringLiteral("table_name")), QStringLiteral("Größe"));
    EXPECT_EQ(lCache->AsI(QStringLiteral("table_rows")), 12);

    // The server list holds tables and views of the connection's database only.
    const kz::IkzDatasetPtr lServer = lMethods.LoadTableDataFromServer(lP7);
    QStringList lNames;
    for (lServer->First(); !lServer->Eof(); lServer->Next())
        lNames << lServer->AsS(QStringLiteral("table_name"));
    EXPECT_TRUE(lNames.contains(QStringLiteral("export_orderview")));
    EXPECT_TRUE(lNames.contains(QStringLiteral("order")));
    EXPECT_FALSE(lNames.contains(QStringLiteral("TABLES")));
}

TEST_F(GridshipperDumpTest, ArchivesHoldExactlyTheirOwnDump)
{
    // Names that a file mask would read as wildcards, and two that differ only in case.
    const QStringList lTables{QStringLiteral("gs_case"), QStringLiteral("GS_Case"), QStringLiteral("gs*[a]?")};
    for (const QString &t : lTables)
        mariadbExec(FDB, QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INT PRIMARY KEY);").arg(QuoteIdentifier(t)));
    TExportOptions lOptions;
    lOptions.ZipFiles = true;
    TExportRun lRun(campusLogin(), FDir.path(), lOptions, QDateTime::currentDateTime());
    lRun.Run(lTables);
    const QString lHead = QStringLiteral(" 8 -- Zentrive Tabellenexport");
    for (const QString &t : lTables)
        EXPECT_EQ(zipEntries(FDir.filePath(t + QStringLiteral(".zip"))), QStringList{t + QStringLiteral(".tab") + lHead})
            << t.toStdString();
    // An older archive of that name is replaced, not added to.
    lRun.Run({QStringLiteral("gs_case")});
    EXPECT_EQ(zipEntries(FDir.filePath(QStringLiteral("gs_case.zip"))), QStringList{QStringLiteral("gs_case.tab") + lHead});
    // Three dumps and three archives make the six files; a leftover temporary archive would make
    // seven.
    EXPECT_EQ(filesIn(FDir.path()).size(), 6); // no temporary archive left
    for (const QString &t : lTables)
        mariadbExec(FDB, QStringLiteral("DROP TABLE %1;").arg(QuoteIdentifier(t)));
}

TEST_F(GridshipperDumpTest, OneArchiveHoldsEveryDumpOfTheRun)
{
    // A table whose name climbs a folder up, to see it packed under its safe stem.
    mariadbExec(FDB, "DROP TABLE IF EXISTS `../gs_x`; CREATE TABLE `../gs_x` (id INT PRIMARY KEY);");
    // A file of an earlier run that must not go in.
    QFile lOld(FDir.filePath(QStringLiteral("profil.tab")));
    // profil.tab was not written by this run, so the one archive must leave it out although it
    // lies in the folder.
    ASSERT_TRUE(lOld.open(QIODevice::WriteOnly));
    lOld.write("-- alt\n");
    lOld.close();
    TExportOptions lOptions;
    lOptions.ZipInOneFile = true;
    TExportRun lRun(campusLogin(), FDir.path(), lOptions, QDateTime::currentDateTime());
    lRun.Run({QStringLiteral("order"), QStringLiteral("../gs_x"), QStringLiteral("export_empty")});
    QStringList lEntries = zipEntries(FDir.filePath(QStringLiteral("export.zip")));
    lEntries.sort();
    const QString lHead = QStringLiteral(" 8 -- Zentrive Tabellenexport");
    // The archive holds the three dumps of this run under their stems, and nothing of profil.tab.
    EXPECT_EQ(lEntries, (QStringList{".._gs_x.tab" + lHead, "export_empty.tab" + lHead, "order.tab" + lHead}));
    // Nothing of the packing is left behind.
    EXPECT_EQ(filesIn(FDir.path()),
              (QStringList{".._gs_x.tab", "export.zip", "export_empty.tab", "order.tab", "profil.tab"}));
    mariadbExec(FDB, "DROP TABLE `../gs_x`;");
}

TEST_F(GridshipperDumpTest, CancelDuringALargeTableStopsReadingIt)
{
    // About 60 MB of rows, far more than the socket buffers on the way hold.
    const int cRows = 30000;
    createPaddedTable(FDB, QStringLiteral("gs_large"), cRows);
    TDumpLogin lLogin = campusLogin();
    // TPacketRelay sits between the writer and the server and counts what it passes on, so the
    // test can see how much of the table was sent.
    TPacketRelay lRelay(lLogin.Host, lLogin.Port);
    ASSERT_NE(lRelay.Port(), 0);
    // The writer connects to the relay's port instead of the server's.
    lLogin.Port = lRelay.Port();
    TTableDump lDump(lLogin);
    const QString lFile = FDir.filePath(QStringLiteral("gs_large.tab"));
    qint64 lAtCancel = -1;
    // The callback records the row count it was called with and cancels at its first call.
    EXPECT_THROW(lDump.DumpToFile(QStringLiteral("gs_large"), lFile,
                                  [&](qint64 mRows) {
                                      lAtCancel = mRows;
                                      return false;
                                  }),
                 EDumpCancelled);
    // The cancel fell after some rows but before the last, so it came while the table was still
    // streaming.
    EXPECT_GT(lAtCancel, 0);
    EXPECT_LT(lAtCancel, cRows);
    // The connection was dropped, not drained: the rest of the table never reached the client.
    const long long lPackets = lRelay.PacketsToClient(0);
    // Fewer than 15,000 packets, half of the 30,000 rows, reached the client, so the rest was
    // never read through.
    EXPECT_LT(lPackets, cRows / 2) << "rows read at the cancel: " << lAtCancel;
    EXPECT_FALSE(QFileInfo::exists(lFile));
    // The writer connects again for the next table.
    EXPECT_EQ(lDump.DumpToFile(QStringLiteral("order"), FDir.filePath(QStringLiteral("order.tab"))), 3);
    mariadbExec(FDB, QStringLiteral("DROP TABLE gs_large;"));
}

TEST_F(GridshipperDumpTest, CancelEndsAReadFromASilentServerAtOnce)
{
    const int cRows = 30000;
    createPaddedTable(FDB, QStringLiteral("gs_silent"), cRows);
    TDumpLogin lLogin = campusLogin();
    // TTcpRelay forwards between the writer and the server until told to stop passing data.
    TTcpRelay lRelay(lLogin.Host, lLogin.Port);
    ASSERT_GT(lRelay.Port(), 0);
    lLogin.Port = lRelay.Port();
    // Atomics, since the worker thread writes rows and reads the cancel flag while this thread
    // polls them.
    std::atomic<qint64> lRows{0};
    std::atomic_bool lCancel{false};
    std::atomic_bool lCancelled{false};
    QString lError;
    TExportRun lRun(lLogin, FDir.path(), {}, QDateTime::currentDateTime());
    TExportObserver lObserver;
    lObserver.Rows = [&](qint64 mRows) { lRows = mRows; };
    // The run polls Cancelled; it turns true only when this thread sets lCancel below.
    lObserver.Cancelled = [&] { return lCancel.load(); };
    // The run goes in a thread of its own, so this thread can watch the rows and set the cancel
    // while the run waits on the socket.
    std::thread lWorker([&] {
        try {
            lRun.Run({QStringLiteral("order"), QStringLiteral("gs_silent")}, lObserver);
        } catch (const EDumpCancelled &) {
            lCancelled = true;
        } catch (const std::exception &e) {
            lError = QString::fromUtf8(e.what());
        }
    });
    QElapsedTimer lTimer;
    lTimer.start();
    // Waits up to 60 seconds for the first rows, then makes the relay pass nothing more.
    while (lRows.load() == 0 && lTimer.elapsed() < 60000)
        QThread::msleep(5);
    ASSERT_TRUE(lRelay.Silent());
    // What was on the way is read; then the dump waits for a server that sends nothing.
    qint64 lBefore = -1;
    // Waits until the row count stops growing between two checks 500 ms apart, at most 40 times,
    // about 20 seconds.
    for (int i = 0; i < 40 && lBefore != lRows.load(); ++i) {
        lBefore = lRows.load();
        QThread::msleep(500);
    }
    // An equal count means the rows on the way were all read and the dump now waits for data that
    // never comes.
    EXPECT_EQ(lBefore, lRows.load()) << "the dump still reads";
    lTimer.restart();
    lCancel = true;
    lWorker.join();
    // The cancel must end that waiting read within ten seconds, without waiting for a server
    // reply.
    EXPECT_LT(lTimer.elapsed(), 10000);
    EXPECT_TRUE(lCancelled) << lError.toStdString();
    EXPECT_GT(lRows.load(), 0);
    EXPECT_LT(lRows.load(), cRows);
    // What cancel keeps: the tables done before, no part of the cancelled one.
    EXPECT_EQ(lRun.Result().DumpFiles, QStringList{FDir.filePath(QStringLiteral("order.tab"))});
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("gs_silent.tab"))));
    // The relay forwards again, so the DROP below and later tests reach the server.
    ASSERT_TRUE(lRelay.Forward());
    mariadbExec(FDB, QStringLiteral("DROP TABLE gs_silent;"));
}

// The relay goes silent while the rows of a table stream: the run fails after the read timeout
// with the host's words for it, not with those of a killed server.
TEST_F(GridshipperDumpTest, AServerSilentDuringATableEndsTheRunNamingTheReadTimeout)
{
    const int cRows = 30000;
    createPaddedTable(FDB, QStringLiteral("gs_stall"), cRows);
    TDumpLogin lLogin = campusLogin();
    TTcpRelay lRelay(lLogin.Host, lLogin.Port);
    ASSERT_GT(lRelay.Port(), 0);
    lLogin.Port = lRelay.Port();
    // A read timeout of two seconds, so the stalled read ends soon.
    lLogin.ReadTimeout = 2;
    // Origin is the text the errors use for the server, in place of the relay's host and port.
    lLogin.Origin = QStringLiteral("„db:mysql:p7:stall“ (campus.example:3306)");
    std::atomic<qint64> lRows{0};
    QString lError;
    bool lEnded = false;
    TExportRun lRun(lLogin, FDir.path(), {}, QDateTime::currentDateTime());
    TExportObserver lObserver;
    lObserver.Rows = [&](qint64 mRows) { lRows = mRows; };
    std::thread lWorker([&] {
        try {
            lRun.Run({QStringLiteral("gs_stall")}, lObserver);
            // Set only if the run returns normally; the test expects it to end with an error
            // instead.
            lEnded = true;
        } catch (const std::exception &e) {
            lError = QString::fromUtf8(e.what());
        }
    });
    QElapsedTimer lTimer;
    lTimer.start();
    while (lRows.load() == 0 && lTimer.elapsed() < 60000)
        QThread::msleep(5);
    ASSERT_TRUE(lRelay.Silent());
    // The worker ends by itself here, because the read timeout ends the stalled read; no cancel is
    // sent.
    lWorker.join();
    EXPECT_FALSE(lEnded);
    EXPECT_LT(lRows.load(), cRows);
    // The error begins with the Origin text and the two-second limit, and names the table being
    // read; it must not speak of a closed connection.
    EXPECT_TRUE(lError.startsWith(QStringLiteral("Die Verbindung zum Datenbankserver „db:mysql:p7:stall“ (campus.example:3306) "
                                                 "wurde unterbrochen: Der Server hat nicht geantwortet (Zeitlimit 2 Sekunden). ")))
        << lError.toStdString();
    EXPECT_TRUE(lError.contains(QStringLiteral("Fehler beim Lesen der Tabelle „gs_stall“"))) << lError.toStdString();
    EXPECT_FALSE(lError.contains(QStringLiteral("geschlossen"))) << lError.toStdString();
    // The failed table left no dump in the result.
    EXPECT_TRUE(lRun.Result().DumpFiles.isEmpty());
    ASSERT_TRUE(lRelay.Forward());
    mariadbExec(FDB, QStringLiteral("DROP TABLE gs_stall;"));
}

TEST_F(GridshipperDumpTest, LostConnectionNamesTheConfiguredServer)
{
    TDumpLogin lLogin = campusLogin();
    TTcpRelay lRelay(lLogin.Host, lLogin.Port);
    ASSERT_GT(lRelay.Port(), 0);
    lLogin.Port = lRelay.Port();
    lLogin.Origin = QStringLiteral("„db:mysql:p7:campus“ (campus.example:3306)");
    TTableDump lDump(lLogin);
    // Connects first, then Cut ends the relayed connection, so the failure happens during the
    // dump.
    lDump.Connect();
    ASSERT_TRUE(lRelay.Cut());
    QBuffer lOut;
    lOut.open(QIODevice::WriteOnly);
    try {
        lDump.Dump(QStringLiteral("order"), lOut);
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        const QString lText = QString::fromUtf8(e.what());
        EXPECT_TRUE(lText.startsWith(QStringLiteral("Die Verbindung zum Datenbankserver „db:mysql:p7:campus“ "
                                                    "(campus.example:3306) wurde unterbrochen")))
            << e.what();
        // The error names Origin and not the relay's port it really went through.
        EXPECT_FALSE(lText.contains(QString::number(lRelay.Port()))) << e.what();
        // Closed at once: no time limit, no tunnel.
        EXPECT_FALSE(lText.contains(QStringLiteral("Zeitlimit"))) << e.what();
        EXPECT_FALSE(lText.contains(QStringLiteral("SSH"))) << e.what();
    }
    // The next table connects again.
    EXPECT_EQ(lDump.Dump(QStringLiteral("order"), lOut), 3);
}

namespace {
// What one run against a server that went silent before it came to: cancelled or the error's
// text, and how long the run took after the cancel.
struct TSilentRun
{
    // True when the work ended with EDumpCancelled.
    bool Cancelled = false;
    // True when the work had already ended before the cancel was asked for.
    bool EndedBeforeCancel = false;
    QString Error;
    // Milliseconds from setting the cancel flag to the end of the worker; -1 until measured.
    qint64 AfterCancelMs = -1;
};

// Runs mWork in a thread of its own, asks mCancel to cancel after mWaitMs and waits for the end.
TSilentRun cancelAfter(int mWaitMs, std::atomic_bool &mCancel, const std::function<void()> &mWork)
{
    // r is written by the worker through the reference capture; the join below makes it complete
    // before it is returned.
    TSilentRun r;
    std::atomic_bool lDone{false};
    std::thread lWorker([&] {
        try {
            mWork();
        } catch (const EDumpCancelled &) {
            r.Cancelled = true;
        } catch (const std::exception &e) {
            r.Error = QString::fromUtf8(e.what());
        }
        // Set after either catch, so the check below sees whether the work ended before the wait
        // was over.
        lDone = true;
    });
    QThread::msleep(mWaitMs);
    r.EndedBeforeCancel = lDone.load();
    QElapsedTimer lTimer;
    lTimer.start();
    mCancel = true;
    lWorker.join();
    r.AfterCancelMs = lTimer.elapsed();
    return r;
}
} // namespace

TEST_F(GridshipperDumpTest, CancelEndsAConnectToAServerThatWentSilentBefore)
{
    // The relay takes the connection but passes nothing: the greeting never comes.
    enum class TWay { Connect, Dump, ExportRun };
    // The same silent relay is met by Connect, by DumpToFile and by a whole export run.
    for (const TWay lWay : {TWay::Connect, TWay::Dump, TWay::ExportRun}) {
        SCOPED_TRACE(int(lWay));
        TDumpLogin lLogin = campusLogin();
        TTcpRelay lRelay(lLogin.Host, lLogin.Port);
        ASSERT_GT(lRelay.Port(), 0);
        // The relay is silent before any connect, so the server's greeting never reaches the
        // client.
        ASSERT_TRUE(lRelay.Silent());
        lLogin.Port = lRelay.Port();
        std::atomic_bool lCancel{false};
        const auto lCancelled = [&lCancel] { return lCancel.load(); };
        QTemporaryDir lDir;
        TSilentRun r;
        if (lWay == TWay::ExportRun) {
            TExportRun lRun(lLogin, lDir.path(), {}, QDateTime::currentDateTime());
            TExportObserver lObserver;
            lObserver.Cancelled = lCancelled;
            // The run is cancelled after 1.5 seconds, while its connect still waits for the
            // greeting; no dump may be in the result.
            r = cancelAfter(1500, lCancel, [&] { lRun.Run({QStringLiteral("order")}, lObserver); });
            EXPECT_TRUE(lRun.Result().DumpFiles.isEmpty());
        } else {
            TTableDump lDump(lLogin);
            // SetCancelCheck gives the writer the flag it polls while it waits for the server.
            lDump.SetCancelCheck(lCancelled);
            r = cancelAfter(1500, lCancel, [&] {
                if (lWay == TWay::Connect)
                    lDump.Connect();
                else
                    lDump.DumpToFile(QStringLiteral("order"), lDir.filePath(QStringLiteral("order.tab")));
            });
            // A read timeout of 0 means the writer holds no open connection after the cancel.
            EXPECT_EQ(lDump.ConnectionTimeouts().Read, 0u) << "no connection stays open";
        }
        EXPECT_FALSE(r.EndedBeforeCancel) << r.Error.toStdString();
        EXPECT_TRUE(r.Cancelled) << r.Error.toStdString();
        // The cancel has to end the waiting within three seconds.
        EXPECT_LT(r.AfterCancelMs, 3000);
        EXPECT_EQ(filesIn(lDir.path()), QStringList());
        // The abandoned connect's socket is closed: the relay drops it once it listens again.
        ASSERT_TRUE(lRelay.Forward());
        // Once the relay forwards again it should drop the connection the client closed, so its
        // count falls to zero within five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lRelay.Count() == 0; }, 5000)) << lRelay.Count();
    }
}

TEST_F(GridshipperDumpTest, AServerThatNeverGreetsEndsTheConnectByItsTimeout)
{
    TDumpLogin lLogin = campusLogin();
    TTcpRelay lRelay(lLogin.Host, lLogin.Port);
    ASSERT_GT(lRelay.Port(), 0);
    ASSERT_TRUE(lRelay.Silent());
    lLogin.Port = lRelay.Port();
    // A connect timeout of two seconds; the connect must end by it and not by the cancel.
    lLogin.ConnectTimeout = 2;
    TTableDump lDump(lLogin);
    // Only a safety net: the connect has to end by itself long before.
    QElapsedTimer lTimer;
    lTimer.start();
    // The cancel check turns true only after 20 seconds, far beyond the limit.
    lDump.SetCancelCheck([&lTimer] { return lTimer.elapsed() > 20000; });
    try {
        lDump.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EDumpCancelled &) {
        ADD_FAILURE() << "the connect waited on until the safety net cancelled it";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Verbindung zur Datenbank"))) << e.what();
        // The limit that ran out, not the socket's errno, says what happened; the driver's text follows.
        const QString lLimit = QStringLiteral("fehlgeschlagen: Der Server hat nicht geantwortet (Zeitlimit 2 Sekunden). ");
        EXPECT_TRUE(e.message().contains(lLimit)) << e.what();
        // The text of the limit comes before the driver's own words about the handshake.
        EXPECT_LT(e.message().indexOf(lLimit), e.message().indexOf(QStringLiteral("handshake"))) << e.what();
    }
    // The elapsed time shows the two-second limit ran, between 1.5 and 10 seconds.
    EXPECT_GE(lTimer.elapsed(), 1500);
    EXPECT_LT(lTimer.elapsed(), 10000);
    ASSERT_TRUE(lRelay.Forward());
}

TEST_F(GridshipperDumpTest, TheRowsTimeoutsAndServerReachTheDump)
{
    // [Settings] DatabaseReadTimeout of the program's settings file, a row as the host reads it.
    QTemporaryDir lProgram;
    // Points the program folder at a temporary one, so the settings file written next is a fresh
    // one; the last line of the test resets it.
    kz::TkzPath::SetProgramDirForTests(lProgram.path());
    // A read timeout of two seconds in the settings file, which the connection made below picks
    // up.
    kz::kzIniFile()->WriteInteger(QStringLiteral("Settings"), QStringLiteral("DatabaseReadTimeout"), 2);
    const TDumpLogin lCampus = campusLogin();
    TTcpRelay lRelay(lCampus.Host, lCampus.Port);
    ASSERT_GT(lRelay.Port(), 0);
    // Builds a connection row with the fields the host reads, with the port given, so one row goes
    // through the relay and one to port 1.
    const auto lRow = [&](int mPort) {
        QJsonObject o;
        o["alias"] = "db:mysql:p7:zeit";
        o["provider"] = "MySQL";
        o["host"] = lCampus.Host;
        o["port"] = QString::number(mPort);
        o["database"] = lCampus.Database;
        o["username"] = lCampus.User;
        o["password"] = lCampus.Password;
        return o;
    };
    zentrive::TzentriveSSHForwardPtr lNoTunnel;
    // The host's connection factory makes the connection from the row, without a tunnel.
    const kz::TkzConnectionPtr lConnection = zentrive::zentriveDatabaseConnection(lRow(lRelay.Port()), nullptr, lNoTunnel);
    // FromConnection takes over host, port, login and server name from the open connection.
    const TDumpLogin lLogin = TDumpLogin::FromConnection(*lConnection);
    const QString lServer = QStringLiteral("„db:mysql:p7:zeit“ (%1:%2)").arg(lCampus.Host).arg(lRelay.Port());
    // The server name is the row's alias with host and the relay's port.
    EXPECT_EQ(lLogin.ServerName(), lServer);

    TTableDump lDump(lLogin);
    lDump.Connect();
    // As the driver holds them on the open connection: the row's read timeout, the write timeout.
    const TTableDump::TTimeouts lTimeouts = lDump.ConnectionTimeouts();
    ASSERT_EQ(lTimeouts.Read, 2u);
    EXPECT_EQ(lTimeouts.Write, unsigned(lConnection->WriteTimeoutSeconds));
    EXPECT_GT(lTimeouts.Write, 0u);

    // A server that goes silent ends the dump after about the read timeout, naming the row.
    ASSERT_TRUE(lRelay.Silent());
    QBuffer lOut;
    lOut.open(QIODevice::WriteOnly);
    QElapsedTimer lTimer;
    lTimer.start();
    try {
        // The relay is silent now, so this read runs into the two-second limit.
        lDump.Dump(QStringLiteral("order"), lOut);
        ADD_FAILURE() << "no error";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen: Der "
                                                          "Server hat nicht geantwortet (Zeitlimit 2 Sekunden). ")
                                               .arg(lServer)))
            << e.what();
    }
    // The dump ended after about the read timeout, between 1.5 and 10 seconds.
    EXPECT_GE(lTimer.elapsed(), 1500);
    EXPECT_LT(lTimer.elapsed(), 10000);
    ASSERT_TRUE(lRelay.Forward());

    // A failed connect names the row's server too.
    const kz::TkzConnectionPtr lClosed = zentrive::zentriveDatabaseConnection(lRow(1), nullptr, lNoTunnel);
    TTableDump lNone(TDumpLogin::FromConnection(*lClosed));
    try {
        lNone.Connect();
        ADD_FAILURE() << "connected to a closed port";
    } catch (const kz::EkzException &e) {
        // The failed connect's error names the row's alias with host and port 1.
        EXPECT_TRUE(e.message().contains(QStringLiteral(" auf „db:mysql:p7:zeit“ (%1:1) ").arg(lCampus.Host))) << e.what();
    }
    kz::TkzPath::SetProgramDirForTests(QString());
}

// Every count of the run's texts agrees with its noun (and verb).
TEST(GridshipperTexts, CountsAgreeWithTheirNouns)
{
    const struct
    {
        int n;
        const char16_t *started, *cancelled, *closing, *failed, *finished, *exported;
    } lCases[] = {
        {0, u"0 Tabellen nach /x", u"Der Export wurde abgebrochen; 0 Dateien wurden vorher geschrieben.",
         u"Der Export wurde beim Schließen abgebrochen; 0 Dateien wurden vorher geschrieben.",
         u"Der Export wurde mit einem Fehler beendet: F – 0 Dateien wurden vorher geschrieben.",
         u"Export abgeschlossen: 0 Dateien in „/x“", u"0 von 0 Tabellen exportiert, 0 Zeilen"},
        {1, u"1 Tabelle nach /x", u"Der Export wurde abgebrochen; 1 Datei wurde vorher geschrieben.",
         u"Der Export wurde beim Schließen abgebrochen; 1 Datei wurde vorher geschrieben.",
         u"Der Export wurde mit einem Fehler beendet: F – 1 Datei wurde vorher geschrieben.",
         u"Export abgeschlossen: 1 Datei in „/x“", u"1 von 1 Tabelle exportiert, 1 Zeile"},
        {2, u"2 Tabellen nach /x", u"Der Export wurde abgebrochen; 2 Dateien wurden vorher geschrieben.",
         u"Der Export wurde beim Schließen abgebrochen; 2 Dateien wurden vorher geschrieben.",
         u"Der Export wurde mit einem Fehler beendet: F – 2 Dateien wurden vorher geschrieben.",
         u"Export abgeschlossen: 2 Dateien in „/x“", u"2 von 2 Tabellen exportiert, 2 Zeilen"},
    };
    const QString x = QStringLiteral("/x");
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(StartedText(c.n, x), QString::fromUtf16(c.started));
        EXPECT_EQ(CancelledText(c.n), QString::fromUtf16(c.cancelled));
        // The second argument true gives the text for a cancel while the files were being closed.
        EXPECT_EQ(CancelledText(c.n, true), QString::fromUtf16(c.closing));
        EXPECT_EQ(FailedText(QStringLiteral("F"), c.n), QString::fromUtf16(c.failed));
        EXPECT_EQ(FinishedText(c.n, x), QString::fromUtf16(c.finished));
        EXPECT_EQ(ExportedText(c.n, c.n, c.n), QString::fromUtf16(c.exported));
    }
    // The noun goes with the number of tables; large counts are grouped.
    EXPECT_EQ(ExportedText(1, 2, 1234567), QStringLiteral("1 von 2 Tabellen exportiert, 1.234.567 Zeilen"));
    EXPECT_EQ(ExportedText(0, 1, 0), QStringLiteral("0 von 1 Tabelle exportiert, 0 Zeilen"));
    EXPECT_EQ(Counted(1, QStringLiteral("Tabelle"), QStringLiteral("Tabellen")), QStringLiteral("1 Tabelle"));
}

// CommentText turns each character that could end a comment line into a "?" and keeps all others.
TEST(GridshipperNames, CommentTextKeepsEverythingOnItsLine)
{
    const struct
    {
        const char16_t *text;
        const char16_t *comment;
    } lCases[] = {
        {u"`order`", u"`order`"},
        {u"`a\nCREATE TABLE x (i INT);\n-- `", u"`a?CREATE TABLE x (i INT);?-- `"},
        {u"a\r\nb", u"a??b"},
        {u"tab\tname\x7f", u"tab?name?"},
        {u"nel\u0085ls\u2028ps\u2029", u"nel?ls?ps?"},
        {u"10.11.19-MariaDB-0+deb12u1", u"10.11.19-MariaDB-0+deb12u1"},
        {u"Größe ö", u"Größe ö"},
    };
    for (const auto &c : lCases)
        EXPECT_EQ(CommentText(QString::fromUtf16(c.text)), QString::fromUtf16(c.comment)) << QString::fromUtf16(c.text).toStdString();
}

TEST_F(GridshipperDumpTest, LineBreaksInNamesRunNothingOnRestore)
{
    // A table name and a database name that would end the header comment and add statements.
    // (Names may not end with a blank: "#" starts the comment that would swallow the rest.)
    const QString lTable = QStringLiteral("gs_nl\nCREATE TABLE gs_injected_table (id INT);\n#");
    const QString lDatabase = QStringLiteral("pq7_gs\nCREATE TABLE gs_injected_db (id INT);\n#");
    // The hostile database is created and dropped by quoted name, like the table in both
    // databases.
    mariadbExec(QString(), QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1;").arg(QuoteIdentifier(lDatabase)));
    for (const QString &lDB : {FDB, lDatabase})
        mariadbExec(lDB, QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INT PRIMARY KEY, v VARCHAR(20)); "
                                        "INSERT INTO %1 VALUES (1, 'eins'), (2, 'zwei');")
                             .arg(QuoteIdentifier(lTable)));
    for (const QString &lDB : {FDB, lDatabase}) {
        SCOPED_TRACE(lDB.toStdString());
        recreateDatabase(cRestoreDB);
        // campusLogin with a database name logs into that database, so the header names the
        // hostile database in the second pass.
        TTableDump lDump(campusLogin(lDB));
        QBuffer lOut;
        lOut.open(QIODevice::WriteOnly);
        EXPECT_EQ(lDump.Dump(lTable, lOut), 2);
        // The header stays three comment lines.
        const QList<QByteArray> lLines = lOut.data().split('\n');
        ASSERT_GT(lLines.size(), 4);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(lLines[i].startsWith("-- ")) << lLines[i].toStdString();
        EXPECT_TRUE(lLines[3].isEmpty());
        const TClientRun r = mariadbClient({cRestoreDB}, lOut.data());
        ASSERT_EQ(r.Exit, 0) << r.Output.toStdString();
        // Only the table itself came back, with its rows.
        EXPECT_EQ(mariadbExec(cRestoreDB, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                                         "WHERE TABLE_SCHEMA = DATABASE();")).trimmed(),
                  QStringLiteral("1"));
        EXPECT_EQ(checksumOf(cRestoreDB, lTable), checksumOf(lDB, lTable));
    }
    mariadbExec(QString(), QStringLiteral("DROP DATABASE %1; DROP DATABASE %2;").arg(QuoteIdentifier(lDatabase), QuoteIdentifier(cRestoreDB)));
    mariadbExec(FDB, QStringLiteral("DROP TABLE %1;").arg(QuoteIdentifier(lTable)));
}

TEST_F(GridshipperDumpTest, TablesWithTheSameFileNameKeepADumpEach)
{
    // Three names that all give the stem gs_a_b, each with one row holding its position.
    const QStringList lTables{QStringLiteral("gs_a/b"), QStringLiteral("gs_a_b"), QStringLiteral("gs_a\\b")};
    for (int i = 0; i < lTables.size(); ++i)
        mariadbExec(FDB, QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INT PRIMARY KEY); INSERT INTO %1 VALUES (%2);")
                             .arg(QuoteIdentifier(lTables[i]))
                             .arg(i + 1));
    // The first dump keeps the plain name; the later ones get " (2)" and " (3)" in run order.
    const QStringList lDumps{QStringLiteral("gs_a_b.tab"), QStringLiteral("gs_a_b (2).tab"), QStringLiteral("gs_a_b (3).tab")};
    const struct
    {
        const char *flags; // Z O R: zip per table, one zip, remove dumps
        QStringList files;
    } lCases[] = {
        {"---", lDumps},
        {"-OR", {QStringLiteral("export.zip")}},
        {"Z-R", {QStringLiteral("gs_a_b (2).zip"), QStringLiteral("gs_a_b (3).zip"), QStringLiteral("gs_a_b.zip")}},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.flags);
        QTemporaryDir lDir;
        const TExportOptions lOptions = optionsOf(c.flags);
        TExportRun lRun(campusLogin(), lDir.path(), lOptions, QDateTime::currentDateTime());
        lRun.Run(lTables);
        QStringList lExpected = c.files;
        lExpected.sort();
        EXPECT_EQ(filesIn(lDir.path()), lExpected);
        EXPECT_EQ(lRun.Result().DumpFiles.size(), 3);
        // One row in each of the three tables, so the run counts three.
        EXPECT_EQ(lRun.Result().Rows, 3);
        // Every dump went in under a name of its own.
        QStringList lEntries;
        if (lOptions.ZipInOneFile) {
            lEntries = zipEntries(lDir.filePath(QStringLiteral("export.zip")));
        } else if (lOptions.ZipFiles) {
            for (const QString &f : c.files)
                lEntries += zipEntries(lDir.filePath(f));
        }
        QStringList lNames;
        for (const QString &e : lEntries)
            lNames << e.section(QStringLiteral(" 8 "), 0, 0);
        lNames.sort();
        QStringList lSortedDumps = lDumps;
        lSortedDumps.sort();
        if (lOptions.ZipFiles || lOptions.ZipInOneFile) {
            EXPECT_EQ(lNames, lSortedDumps) << lEntries.join('\n').toStdString();
        }
    }
    // Each dump holds its own table, in the order of the run.
    QTemporaryDir lDir;
    TExportRun lRun(campusLogin(), lDir.path(), {}, QDateTime::currentDateTime());
    lRun.Run(lTables);
    for (int i = 0; i < lTables.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(readAll(lDir.filePath(lDumps[i])).split('\n').value(1)),
                  QStringLiteral("-- Datenbank: %1, Tabelle: %2").arg(QuoteIdentifier(FDB), QuoteIdentifier(lTables[i])));
    // Numbering applies to the whole name: "x (2).tab" and "x (2) (2).tab" are taken, so the next
    // is "x (2) (3).tab".
    EXPECT_EQ(UniqueFileName(QStringLiteral("x (2).tab"), {QStringLiteral("x (2).tab"), QStringLiteral("x (2) (2).tab")}),
              QStringLiteral("x (2) (3).tab"));
    for (const QString &t : lTables)
        mariadbExec(FDB, QStringLiteral("DROP TABLE %1;").arg(QuoteIdentifier(t)));
}

TEST(GridshipperArchive, PrivateFromTheFirstByte)
{
    // Under the usual umask a file would be readable by others unless created otherwise.
    const mode_t lOldMask = ::umask(022);
    QTemporaryDir lDir;
    const QString lInput = lDir.filePath(QStringLiteral("big.tab"));
    {
        // About 40 MB that packs slowly enough to be seen while it is written.
        QFile f(lInput);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray lLine(100, 'x');
        // A linear congruential generator picks one hex digit for each byte, so the file packs
        // slowly enough to be watched while written.
        quint32 lState = 12345;
        // 400,000 lines of 100 bytes make 40 MB.
        for (int i = 0; i < 400000; ++i) {
            for (char &c : lLine) {
                lState = lState * 1103515245u + 12345u;
                c = "0123456789abcdef"[(lState >> 16) & 15];
            }
            lLine[99] = '\n';
            f.write(lLine);
        }
    }
    const QString lArchive = lDir.filePath(QStringLiteral("big.zip"));
    std::atomic_bool lDone{false};
    QString lError;
    // The archive is written in a thread of its own while this thread polls the folder.
    std::thread lWriter([&] {
        try {
            DefaultArchiveWriter()(lArchive, {lInput});
        } catch (const std::exception &e) {
            lError = QString::fromUtf8(e.what());
        }
        lDone = true;
    });
    QMap<QString, mode_t> lSeen; // every other file while the archive is written, with its widest mode
    // Polls until the writer ends, each time looking at every file but the input, hidden ones
    // included.
    while (!lDone) {
        for (const QString &n : QDir(lDir.path()).entryList(QDir::Files | QDir::Hidden)) {
            struct stat st;
            if (n != QLatin1String("big.tab") && ::stat(QFile::encodeName(lDir.filePath(n)).constData(), &st) == 0)
                lSeen[n] |= st.st_mode & 0777;
        }
    }
    lWriter.join();
    ::umask(lOldMask);
    ASSERT_TRUE(lError.isEmpty()) << lError.toStdString();
    // At least one file was seen during the writing, so the check of modes had something to check.
    EXPECT_FALSE(lSeen.isEmpty());
    for (auto it = lSeen.cbegin(); it != lSeen.cend(); ++it)
        EXPECT_EQ(it.value(), mode_t(0600)) << it.key().toStdString();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(lArchive).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
    // Nothing of the writing is left, and the archive holds the file whole.
    EXPECT_EQ(QDir(lDir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"big.tab", "big.zip"}));
    const QStringList lEntries = zt::test::zipEntries(lArchive);
    ASSERT_EQ(lEntries.size(), 1);
    // The archive holds one entry, the input under its bare name, packed with method 8.
    EXPECT_TRUE(lEntries[0].startsWith(QStringLiteral("big.tab 8 "))) << lEntries[0].toStdString();
    EXPECT_FALSE(lEntries[0].contains(QStringLiteral("BAD")));
}
