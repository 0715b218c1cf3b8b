/*
 * Tests TCommon's module loading and scanning, property setter, user database path, SQL file
 * lookup and SSH key handling. The loading and scan tests use fixture libraries from the folder
 * named by ZT_SCAN_DIR. ScanTest copies them into a temporary moduledir, adds a non-library .so
 * and a text file, and creates an SQLite modules table with one row already listed. The program
 * folder is set before zentriveModuleFiles is called, which makes moduledir the folder the scan
 * reads, and TearDown resets it. rows() renders the table as pipe-separated lines in ID order so
 * whole table states compare at once.
 */
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include "Common/data/kzsqlstr.h"
#include "Common/log/kzlog.h"
#include "fakemodule.h"
#include "tests/support/sshtestsupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <dlfcn.h>

using namespace zentrive;
using namespace zt::test;

namespace {

// With ZT_SCAN_DIR unset this is empty, and the library paths become root-level names that do not
// exist.
QString scanDir() { return QString::fromLocal8Bit(qgetenv("ZT_SCAN_DIR")); }

bool isLoaded(const QString &mPath)
{
    // RTLD_NOLOAD returns a handle only for a library that is already loaded and never loads it.
    // The extra reference is closed again so the check leaves the load count as it was.
    void *h = dlopen(QFile::encodeName(mPath).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST(TCommonModules, LoadModuleByFilename)
{
    // The alpha fixture library provides ID 9001 and the name ztscan_alpha.
    const IzentriveModulePtr m = TCommon::LoadModuleByFilename(scanDir() + "/ztscan_alpha.so");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Info().ID(), 9001);
    EXPECT_EQ(m->ModuleName(), "ztscan_alpha");
    QTemporaryDir d;
    // A file with text in it and a .so name, which cannot be loaded as a library.
    writeFile(d.filePath("kaputt.so"), "keine Bibliothek");
    // No module, and the cause names the file and what is wrong with it.
    const struct
    {
        QString Path;
        QString Cause;
    } lCases[] = {
        {scanDir() + "/ztscan_noexport.so", "exportiert „CreateZentriveModule“ nicht"},
        {scanDir() + "/fehlt.so", "fehlt"},
        {d.filePath("kaputt.so"), "kann nicht geladen werden"},
    };
    // Each case is tried with and without the error pointer, and it must fail both ways.
    for (const auto &lCase : lCases) {
        QString lError;
        EXPECT_FALSE(TCommon::LoadModuleByFilename(lCase.Path, &lError)) << lCase.Path.toStdString();
        EXPECT_TRUE(lError.contains(lCase.Path) && lError.contains(lCase.Cause)) << lError.toStdString();
        EXPECT_FALSE(TCommon::LoadModuleByFilename(lCase.Path));
    }
}

class ScanTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The copy is tried first. Only if it fails is moduledir created and the copy repeated,
        // through the short-circuit of ||.
        for (const QString &f : QDir(scanDir()).entryList({"*.so"}, QDir::Files))
            ASSERT_TRUE(zt::test::copyFile(scanDir() + "/" + f, FDir.filePath("moduledir/" + f)) ||
                        (QDir().mkpath(FDir.filePath("moduledir")) &&
                         zt::test::copyFile(scanDir() + "/" + f, FDir.filePath("moduledir/" + f))));
        // The scan must skip both of these; only kaputt.so is expected in the log, since
        // notizen.txt is not a .so.
        writeFile(FDir.filePath("moduledir/kaputt.so"), "keine Bibliothek");
        writeFile(FDir.filePath("moduledir/notizen.txt"), "kein Modul");

        FDb = kz::TkzConnection::Create();
        FDb->ProviderName = "SQLite";
        FDb->Database = FDir.filePath("zentrive.db");
        FDb->Connect();
        QSqlQuery q(FDb->database());
        // moduletype defaults to 1 and active to 0, and the rows the scan adds are expected with
        // exactly these values.
        ASSERT_TRUE(q.exec("CREATE TABLE modules (id INTEGER PRIMARY KEY, catid INTEGER, moduletype INTEGER DEFAULT 1, "
                           "filename TEXT, caption TEXT, description TEXT, version TEXT, active INTEGER DEFAULT 0, "
                           "noclose INTEGER DEFAULT 0)"));
        // ztscan_gamma is listed already with ID 9003 and active set, so the scan must leave this
        // row and not load that library.
        ASSERT_TRUE(q.exec("INSERT INTO modules (id, catid, filename, caption, active) "
                           "VALUES (9003, 1, 'ztscan_gamma', 'schon da', 1)"));

        // The module files of the program folder: their library folder is moduledir.
        zentriveSetProgramFolderForTests(FDir.path());
        FModule = std::make_shared<FakeModule>();
        FModule->FDb = FDb;
        FModule->FFiles = zentriveModuleFiles("admin_setup_scantest");
        // Confirms the module files point at the copied moduledir before any scan runs.
        ASSERT_EQ(QDir(FModule->FFiles->DllDirname()).canonicalPath(), QDir(FDir.filePath("moduledir")).canonicalPath());
    }
    void TearDown() override { zentriveSetProgramFolderForTests(QString()); }

    QStringList rows()
    {
        QStringList r;
        QSqlQuery q(FDb->database());
        q.exec("SELECT id, catid, moduletype, filename, caption, active FROM modules ORDER BY id");
        // The two-string arg fills %4 and %5 in one call.
        while (q.next())
            r << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toString(), q.value(4).toString())
                     .arg(q.value(5).toInt());
        return r;
    }

    QTemporaryDir FDir;
    kz::TkzConnectionPtr FDb;
    std::shared_ptr<FakeModule> FModule;
};

TEST_F(ScanTest, RegistersNewLibrariesInactiveAndSkipsTheRest)
{
    kz::TkzLogCapture lCapture;
    // An empty result means no library failed to be added.
    EXPECT_EQ(TCommon::ScanForNewModules(FModule), QStringList());
    // Libraries that give no module are skipped with their cause in the log.
    EXPECT_TRUE(lCapture.Contains("ztscan_noexport.so“ exportiert")) << lCapture.Lines().join("\n").toStdString();
    EXPECT_TRUE(lCapture.Contains("kaputt.so“ kann nicht geladen werden")) << lCapture.Lines().join("\n").toStdString();
    // Beta's library file is ZtScan_Beta.so, and its caption keeps that case, while the filename
    // column holds the name in lower case.
    const QStringList lExpected = {
        "9001|7|1|ztscan_alpha|Scan ztscan_alpha|0",
        "9002|7|1|ztscan_beta|Scan ZtScan_Beta|0",
        "9003|1|1|ztscan_gamma|schon da|1",
    };
    EXPECT_EQ(rows(), lExpected);
    // a listed library is not loaded at all
    EXPECT_FALSE(isLoaded(FDir.filePath("moduledir/ztscan_gamma.so")));
    // the listed folder is the one loaded from
    EXPECT_TRUE(isLoaded(FDir.filePath("moduledir/ztscan_alpha.so")));

    // a second scan finds nothing new (file names with capitals included)
    TCommon::ScanForNewModules(FModule);
    EXPECT_EQ(rows(), lExpected);
}

TEST_F(ScanTest, ALibraryWhoseRowCannotBeAddedIsReportedByItsFileAndTheScanGoesOn)
{
    // Another row has the id of ztscan_alpha already.
    QSqlQuery q(FDb->database());
    // ID 9001 now belongs to another row, so alpha's insert cannot succeed and must be reported
    // with its full path and the file name that owns the ID.
    ASSERT_TRUE(q.exec("INSERT INTO modules (id, catid, filename, caption, active) VALUES (9001, 2, 'anderes', 'Anderes', 1)"));
    kz::TkzLogCapture lCapture;
    const QStringList lNotAdded = TCommon::ScanForNewModules(FModule);
    ASSERT_EQ(lNotAdded.size(), 1) << lNotAdded.join("\n").toStdString();
    EXPECT_EQ(lNotAdded.first(), "Die Moduldatei „" + QDir(FDir.filePath("moduledir")).filePath("ztscan_alpha.so") +
                                     "“ wird nicht eingetragen: Die Modul-ID 9001 hat schon das Modul „anderes“.");
    EXPECT_TRUE(lCapture.Contains("ztscan_alpha.so")) << lCapture.Lines().join("\n").toStdString();
    const QStringList lExpected = {
        "9001|2|1|anderes|Anderes|1",
        "9002|7|1|ztscan_beta|Scan ZtScan_Beta|0",
        "9003|1|1|ztscan_gamma|schon da|1",
    };
    EXPECT_EQ(rows(), lExpected);
    // Nothing new the second time: the library is reported again, nothing else.
    EXPECT_EQ(TCommon::ScanForNewModules(FModule).size(), 1);
    EXPECT_EQ(rows(), lExpected);
}

TEST_F(ScanTest, ARowTheDatabaseRefusesForAnotherCauseIsReportedInGermanWithTheDriversTextAfterIt)
{
    QSqlQuery q(FDb->database());
    // The trigger makes every insert fail, so both unlisted libraries are reported. gamma is
    // listed already, so no insert is tried for it.
    ASSERT_TRUE(q.exec("CREATE TRIGGER no_new_modules BEFORE INSERT ON modules "
                       "BEGIN SELECT RAISE(ABORT, 'modules are read-only here'); END"));
    kz::TkzLogCapture lCapture;
    const QStringList lNotAdded = TCommon::ScanForNewModules(FModule);
    const QDir lDir(FDir.filePath("moduledir"));
    const struct
    {
        const char *File;
        int ID;
    } lFiles[] = {{"ZtScan_Beta.so", 9002}, {"ztscan_alpha.so", 9001}};
    ASSERT_EQ(lNotAdded.size(), 2) << lNotAdded.join("\n").toStdString();
    for (const auto &f : lFiles) {
        SCOPED_TRACE(f.File);
        const QString lGerman = QStringLiteral("Die Moduldatei „%1“ wird nicht eingetragen: Die Datenbank nimmt die Zeile "
                                               "mit der Modul-ID %2 nicht auf (")
                                    .arg(lDir.filePath(QString::fromLatin1(f.File)))
                                    .arg(f.ID);
        // The order of the messages is not fixed, so each message is looked up by its prefix.
        const auto lMessage = std::find_if(lNotAdded.begin(), lNotAdded.end(),
                                           [&](const QString &m) { return m.startsWith(lGerman); });
        ASSERT_NE(lMessage, lNotAdded.end()) << lNotAdded.join("\n").toStdString();
        // The driver's own words follow in brackets.
        EXPECT_TRUE(lMessage->mid(lGerman.size()).contains("modules are read-only here")) << lMessage->toStdString();
        EXPECT_TRUE(lMessage->endsWith(").")) << lMessage->toStdString();
        EXPECT_TRUE(lCapture.Contains(QStringLiteral("Die Datenbank nimmt die Zeile mit der Modul-ID %1 nicht auf").arg(f.ID)))
            << lCapture.Lines().join("\n").toStdString();
    }
    // Only the row that was there before the scan remains.
    EXPECT_EQ(rows(), QStringList{"9003|1|1|ztscan_gamma|schon da|1"});
}

TEST(TCommonObjects, SetPropertyValue)
{
    QObject o;
    TCommon::SetPropertyValue(&o, "objectName", QStringLiteral("neu"));
    EXPECT_EQ(o.objectName(), "neu");
    TCommon::SetPropertyValue(&o, "gibtEsNicht", 5);
    EXPECT_TRUE(o.dynamicPropertyNames().isEmpty());
    // A null object must be accepted without a crash.
    TCommon::SetPropertyValue(nullptr, "objectName", QStringLiteral("x"));
}

TEST(TCommonPaths, UserDatabasePath)
{
    EXPECT_TRUE(TCommon::UserDatabasePath().endsWith("/zentrive/zentrive.db"));
}

TEST(TCommonPaths, SqlReadsFromTheModuleFolderOrMain)
{
    QTemporaryDir d;
    writeFile(d.filePath("data/_main/abfrage.sql"), "SELECT 'main'");
    writeFile(d.filePath("data/campus/abfrage.sql"), "SELECT 'campus'");
    zentriveSetProgramFolderForTests(d.path());
    const kz::IkzSqlStrPtr lMain = TCommon::Sql(QString(), "abfrage");
    const kz::IkzSqlStrPtr lModule = TCommon::Sql("campus", "abfrage.sql");
    // The program folder is reset before the asserts, so a failed assert does not leave it set for
    // later tests.
    zentriveSetProgramFolderForTests(QString());
    ASSERT_TRUE(lMain && lModule);
    EXPECT_TRUE(lMain->AsString().contains("'main'"));
    EXPECT_TRUE(lModule->AsString().contains("'campus'"));
}

TEST(TCommonSsh, KeyLookupAndServerKeyCheck)
{
    const SshPeer p = sshPeer();
    if (!p.valid())
        GTEST_SKIP() << "sshd peer not running";
    QTemporaryDir d;
    zentriveSetProgramFolderForTests(d.path());
    writeFile(d.filePath("keys/known_hosts"), readFile(p.knownHosts));
    // The passphrase "pp" is the one passed to GetKeyConnectionForSSHClient below.
    ASSERT_TRUE(makePpk(p.key, d.filePath("keys/k.ppk"), 3, "pp"));
    TzentriveSSHClientPtr c = TzentriveSSHClient::Create();
    c->HostName = p.host;
    c->Port = p.port;
    c->User = p.user;
    // The key name "k" resolves to keys/k.ppk in the program folder.
    TCommon::GetKeyConnectionForSSHClient(c, "k", "pp");
    ASSERT_TRUE(c->KeyStorage());
    EXPECT_TRUE(c->KeyStorage()->Filename().endsWith("keys/k.ppk"));
    c->Connect();
    // The server key is checked against keys/known_hosts, so once that file is emptied the same
    // key must fail.
    EXPECT_TRUE(TCommon::ScSSHClient1ServerKeyValidate(c));
    writeFile(d.filePath("keys/known_hosts"), "");
    EXPECT_FALSE(TCommon::ScSSHClient1ServerKeyValidate(c));
    // An unknown key name leaves the client without key storage, replacing the one set before.
    TCommon::GetKeyConnectionForSSHClient(c, "fehlt", "pp");
    EXPECT_FALSE(c->KeyStorage());
    zentriveSetProgramFolderForTests(QString());
}

} // namespace
