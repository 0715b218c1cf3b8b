// The module build tools: the command runner, the build command file, the module list, and the
// whole road from the template to a module the host loads (generate, build, scan, show).
#include "tests/support/hostfixture.h"

#include "modules/admin/plugbase/modulemethods.h"

#include "Common/data/kzdataset.h"
#include "Common/grid/kzgridview.h"
#include "Common/json/kzjson.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "framework/files/zentrivelibrarycheck.h"
#include "framework/files/zentrivemodulegenerator.h"
#include "Common/base/kzexception.h"
#include "tests/framework/helpers/fakemodule.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zt::test;
using plugbase::TkzDos;
using plugbase::TzentriveModuleMethods;

namespace {

const QByteArray cConstants = "{$REGION 'groups'}\n"
                              "//  cgc_admin;         // Administration\n"
                              "//  cgc_tst;           // Tests\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'categories.tst'}\n"
                              "  cci_base            = cCatBase *  140; ccc_base            = 'base';\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'modules.tst'}\n"
                              "  cmi_tst_base_other                     = 9200; cmc_tst_base_other                     = 'tst: Anderes';\n"
                              "{$ENDREGION}\n";

// The RUNPATH and RPATH entries of an ELF file, as readelf shows them.
QStringList runPaths(const QString &mFile)
{
    // Starts at -1 so that the check below passes only when runProgram reports an exit code of 0.
    int lCode = -1;
    const QString lOut = runProgram("readelf", {"-d", "-W", mFile}, &lCode);
    EXPECT_EQ(lCode, 0) << mFile.toStdString();
    QStringList lPaths;
    for (const QString &lLine : lOut.split('\n')) {
        // readelf -d prints a tag such as "(RUNPATH)" followed by "Library runpath: [...]" or
        // "Library rpath: [...]"; "Library r" matches both labels, and the tag test keeps other
        // dynamic entries out.
        const int lAt = lLine.indexOf("Library r");
        if (lAt < 0 || !(lLine.contains("(RUNPATH)") || lLine.contains("(RPATH)")))
            continue;
        // Takes the text between the first '[' after the label and the last ']' and splits it on
        // ':', so "[$ORIGIN/..:$ORIGIN]" gives the two entries "$ORIGIN/.." and "$ORIGIN".
        const int lOpen = lLine.indexOf('[', lAt), lClose = lLine.lastIndexOf(']');
        lPaths << lLine.mid(lOpen + 1, lClose - lOpen - 1).split(':');
    }
    return lPaths;
}

// SetUp points the program directory at the fixture folder, so every path the code under test
// derives from it lands inside F.Folder(); TearDown resets it by passing an empty QString.
class PlugbaseBuild : public ::testing::Test
{
protected:
    void SetUp() override { kz::TkzPath::SetProgramDirForTests(F.Folder()); }
    void TearDown() override { kz::TkzPath::SetProgramDirForTests(QString()); }
    // Creates missing parent folders first, then truncates the file or appends to it; ASSERT_TRUE
    // in a void helper returns only from the helper, so the calling test keeps running after a
    // failed open.
    void write(const QString &mRelative, const QByteArray &mText, bool mAppend = false)
    {
        QDir().mkpath(QFileInfo(F.File(mRelative)).absolutePath());
        QFile f(F.File(mRelative));
        ASSERT_TRUE(f.open(mAppend ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(mText);
    }
    QString compileCmd() { return F.File("modules/temp/compile.sh"); }
    THostFixture F;
};

} // namespace

// GetOutput takes the program, an argument list and a working directory, and returns what the
// program printed as text.
TEST_F(PlugbaseBuild, GetOutputRunsWithoutShellString)
{
    const QString lDir = F.Folder();
    EXPECT_EQ(TkzDos::GetOutput("/bin/sh", {"-c", "printf '0\\n'"}, lDir), "0\n");
    // Arguments are never split or expanded.
    EXPECT_EQ(TkzDos::GetOutput("/bin/echo", {"a b; echo c", "$HOME"}, lDir), "a b; echo c $HOME\n");
    // Compared with the canonical path because pwd prints the resolved working directory.
    EXPECT_EQ(TkzDos::GetOutput("/bin/pwd", {}, lDir).trimmed(), QDir(lDir).canonicalPath());
    // Standard error is part of the output; a multi-byte character split across reads survives.
    const QString lMuch = TkzDos::GetOutput(
        "/bin/sh", {"-c", "i=0; while [ $i -lt 20000 ]; do printf 'ä'; i=$((i+1)); done; echo Fehler >&2"}, lDir);
    // The 20000 two-byte characters make 40000 bytes of output, so a read boundary can fall inside
    // a character; the expected text is 20000 U+00E4 followed by the standard error line.
    EXPECT_EQ(lMuch, QString(20000, QChar(0xE4)) + "Fehler\n");
    // A program that cannot be started gives an empty string rather than an exception.
    EXPECT_EQ(TkzDos::GetOutput(F.File("no-such-program"), {}, lDir), "");
}

TEST_F(PlugbaseBuild, CompileModuleReadsTheOutputContract)
{
    // The project file must exist for CompileModule to build at all; "../../../moduledir" seen
    // from modules/tst/tst_gen_hello is the moduledir folder in the fixture root.
    write("modules/tst/tst_gen_hello/tst_gen_hello.zproj",
          "<Project><PropertyGroup Condition=\"'$(Base_Win32)'!=''\"><DCC_ExeOutput>../../../moduledir"
          "</DCC_ExeOutput></PropertyGroup></Project>");
    // No current module is needed when the module to build is named directly.
    TzentriveModuleMethods lMethods(nullptr);
    // Each case gives the script body, whether a library is left in moduledir beforehand, and the
    // expected Success and Msg.
    struct
    {
        const char *script;
        bool library, success;
        const char *msg;
    } const lCases[] = {
        {"mod=\nmodsubdir=\nprintf '0\\n'\n", true, true, ""},
        {"mod=\nprintf 0\n", false, false, ""},
        {"mod=\nprintf 00\n", true, false, "ERROR: Fehler beim Compilieren von: tst_gen_hello"},
        {"mod=\necho kaputt\n", true, false, "ERROR: Fehler beim Compilieren von: tst_gen_hello"},
    };
    // Success needs both the output "0" (a trailing newline is accepted) and the library file: "0"
    // without a library fails with no message, while "00" or any other text gives the compile
    // error message.
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.script);
        write("modules/temp/compile.sh", c.script);
        // Removed every round so that no case inherits the previous case's library.
        QFile::remove(F.File("moduledir/tst_gen_hello.so"));
        if (c.library)
            write("moduledir/tst_gen_hello.so", "x");
        const plugbase::TkzModuleCompileRec r = lMethods.CompileModule("tst_gen_hello");
        EXPECT_EQ(r.Success, c.success);
        EXPECT_EQ(r.Msg, QString::fromLatin1(c.msg));
        EXPECT_EQ(r.Filename, "tst_gen_hello");
        EXPECT_EQ(QFileInfo(r.FullFilename).fileName(), "tst_gen_hello.so");
        // The placeholder library holds the one byte "x", hence size 1; a failed build reports 0.
        EXPECT_EQ(r.FileSize, c.success ? 1 : 0);
        EXPECT_EQ(r.Stamp.isValid(), c.success);
    }
    // The lines of the command file name the module; a first line "mod=" too.
    QFile f(compileCmd());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first line "mod=" of the last script now carries the module name, and the lines after it
    // are kept unchanged.
    EXPECT_TRUE(f.readAll().startsWith("mod=tst_gen_hello\necho kaputt"));

    // Names for the build are plain: nothing runs for others.
    write("modules/temp/compile.sh", "touch ran\nprintf 0\n");
    // A semicolon, an upper-case letter, a command substitution and an empty name are all refused;
    // had the script run, it would have created "ran" in modules/temp, which the check after the
    // loop looks for.
    for (const char *lName : {"tst_gen_hello;touch x", "Tst_gen_hello", "tst_gen_$(id)", ""}) {
        const plugbase::TkzModuleCompileRec r = lMethods.CompileModule(QString::fromUtf8(lName));
        EXPECT_FALSE(r.Success) << lName;
    }
    EXPECT_FALSE(QFileInfo::exists(F.File("modules/temp/ran")));
    // Without a project file there is nothing to build.
    EXPECT_TRUE(lMethods.CompileModule("tst_gen_other").Filename.isEmpty());
    // A missing command file raises.
    QFile::remove(compileCmd());
    // With the project file still present, only the missing command file is left to make this call
    // fail.
    EXPECT_ANY_THROW(lMethods.CompileModule("tst_gen_hello"));
}

TEST_F(PlugbaseBuild, TheCommandFileIsReplacedWholeAndOnlyRunFromPlacesOnlyTheUserChanges)
{
    write("modules/tst/tst_gen_hello/tst_gen_hello.zproj", "<Project/>");
    TzentriveModuleMethods lMethods(nullptr);
    // The empty mod= and modsubdir= lines are the ones PrepareCompileCmdFile fills in; the rest of
    // the script must survive byte for byte.
    const QByteArray lScript = "mod=\nmodsubdir=\ntouch ran\nprintf 0\n";
    const QString lRan = F.File("modules/temp/ran");

    // The lines are set in a new file put in place; the mode stays.
    write("modules/temp/compile.sh", lScript);
    // Mode 0740 (owner read, write, execute; group read) is set before the rewrite so the check
    // below shows the new file keeps it.
    ASSERT_TRUE(QFile::setPermissions(compileCmd(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup));
    struct stat lBefore {}, lAfter {};
    ASSERT_EQ(::stat(QFile::encodeName(compileCmd()).constData(), &lBefore), 0);
    const zentrive::IzentriveModuleFilesPtr lFiles = zentrive::zentriveModuleFiles("tst_gen_hello");
    EXPECT_EQ(lMethods.PrepareCompileCmdFile(lFiles), compileCmd());
    ASSERT_EQ(::stat(QFile::encodeName(compileCmd()).constData(), &lAfter), 0);
    // A different inode shows the file was replaced by a new one rather than rewritten in place.
    EXPECT_NE(lAfter.st_ino, lBefore.st_ino);
    EXPECT_EQ(lAfter.st_mode & 07777, 0740u);
    QFile f(compileCmd());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // modsubdir receives "tst", the folder under modules that holds tst_gen_hello.
    EXPECT_EQ(f.readAll(), "mod=tst_gen_hello\nmodsubdir=tst\ntouch ran\nprintf 0\n");
    f.close();
    // No temporary file starting with "compile" is left behind, hidden ones included.
    EXPECT_EQ(QDir(F.File("modules/temp")).entryList({"compile*"}, QDir::Files | QDir::Hidden), QStringList{"compile.sh"});
    // Only the message is checked: no library exists here, and output "0" without a library gives
    // an empty message but no success.
    EXPECT_TRUE(lMethods.CompileModule("tst_gen_hello").Msg.isEmpty());
    // remove returns true only if the file existed, which proves the script ran.
    EXPECT_TRUE(QFile::remove(lRan));

    // Owners are changed for real when the test runs as root, otherwise through the owner seam.
    QSet<QString> lForeign;
    // The code under test asks this hook for a path's owner; paths marked in lForeign report the
    // id 65534, all others keep the owner passed in.
    zentrive::SetModuleOwnerHookForTests([&lForeign](const QString &mPath, uint mOwner) {
        return lForeign.contains(QFileInfo(mPath).canonicalFilePath()) ? 65534u : mOwner;
    });
    // As root the file really changes owner; otherwise its canonical path is marked so the hook
    // reports the other owner.
    auto lForeignOwner = [&lForeign](const QString &mPath) {
        if (::geteuid() == 0)
            EXPECT_EQ(::chown(QFile::encodeName(mPath).constData(), 65534, 65534), 0);
        else
            lForeign.insert(QFileInfo(mPath).canonicalFilePath());
    };
    const QString lTemp = F.File("modules/temp");
    const QString lSource = F.File("modules/tst/tst_gen_hello");
    // Canonical, because the messages name folders by their canonical paths.
    const QString lOwn = QFileInfo(F.Folder()).canonicalFilePath();
    // Each case gives a change that must make CompileModule refuse, its undo, the path the message
    // must name and the expected reason text.
    struct
    {
        const char *name;
        std::function<void()> shape, undo;
        QString culprit;
        const char *reason;
    } const lCases[] = {
        {"command file writable by others", [&] { QFile::setPermissions(compileCmd(), QFile::permissions(compileCmd()) | QFileDevice::WriteOther); },
         [&] { QFile::setPermissions(compileCmd(), QFile::permissions(compileCmd()) & ~QFileDevice::WriteOther); },
         compileCmd(), "ist für Gruppe oder andere beschreibbar"},
        {"command file of another account", [&] { lForeignOwner(compileCmd()); },
         [&] {
             // Clears the mark; as root the file goes back to owner 0, the account the test runs
             // as there.
             lForeign.clear();
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(QFile::encodeName(compileCmd()).constData(), 0, 0), 0);
             }
         },
         compileCmd(), "gehört einem anderen Konto"},
        {"command file is a link", [&] { QFile::rename(compileCmd(), lTemp + "/real.sh"); QFile::link(lTemp + "/real.sh", compileCmd()); },
         [&] { QFile::remove(compileCmd()); QFile::rename(lTemp + "/real.sh", compileCmd()); },
         compileCmd(), "ist ein symbolischer Verweis"},
        {"modules/temp writable by group", [&] { QFile::setPermissions(lTemp, QFile::permissions(lTemp) | QFileDevice::WriteGroup); },
         [&] { QFile::setPermissions(lTemp, QFile::permissions(lTemp) & ~QFileDevice::WriteGroup); },
         QFileInfo(lTemp).canonicalFilePath(), "ist für Gruppe oder andere beschreibbar"},
        {"source folder writable by others", [&] { QFile::setPermissions(lSource, QFile::permissions(lSource) | QFileDevice::WriteOther); },
         [&] { QFile::setPermissions(lSource, QFile::permissions(lSource) & ~QFileDevice::WriteOther); },
         QFileInfo(lSource).canonicalFilePath(), "ist für Gruppe oder andere beschreibbar"},
        {"folder above the program writable by others",
         [&] { QFile::setPermissions(lOwn, QFile::permissions(lOwn) | QFileDevice::WriteOther); },
         [&] { QFile::setPermissions(lOwn, QFile::permissions(lOwn) & ~QFileDevice::WriteOther); }, lOwn,
         "ist für Gruppe oder andere beschreibbar"},
    };
    // Each round starts from a fresh script with the empty mod= line and no leftover "ran".
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lRan);
        write("modules/temp/compile.sh", lScript);
        c.shape();
        // Only EkzException is caught; any other exception type escapes and fails the test.
        try {
            lMethods.CompileModule("tst_gen_hello");
            ADD_FAILURE() << "no error";
        } catch (const kz::EkzException &e) {
            // The message names the culprit in „…“ quotes followed by the reason, so both the path
            // and the reason must match.
            EXPECT_TRUE(e.message().contains(QStringLiteral("„") + c.culprit + QStringLiteral("“ ") + QString::fromUtf8(c.reason))) << e.what();
        }
        // Undone before the checks, so a failing ASSERT below does not leave the change in place.
        c.undo();
        // Neither rewritten nor run.
        QFile lCmd(compileCmd());
        ASSERT_TRUE(lCmd.open(QIODevice::ReadOnly));
        // An unchanged file shows that the check comes before the rewrite, since a rewrite would
        // have filled in the mod= line.
        EXPECT_EQ(lCmd.readAll(), lScript);
        EXPECT_FALSE(QFileInfo::exists(lRan));
    }
    // An empty function removes the hook, so later tests see real owners again.
    zentrive::SetModuleOwnerHookForTests({});
}

TEST_F(PlugbaseBuild, TheStagedProgramFolderFindsItsLibrariesRelativeToItself)
{
    const QDir lBin(binDir());
    // Checks the program, the libraries next to it and every module in moduledir.
    QStringList lFiles{lBin.filePath("Zentrive")};
    for (const QString &lLib : lBin.entryList({"*.so"}, QDir::Files))
        lFiles << lBin.filePath(lLib);
    for (const QString &lModule : QDir(lBin.filePath("moduledir")).entryList({"*.so"}, QDir::Files))
        lFiles << lBin.filePath("moduledir/" + lModule);
    // Makes sure modules were staged at all, so the loop below cannot pass on an empty list.
    ASSERT_TRUE(lFiles.contains(lBin.filePath("moduledir/mgmt_plug_plugbase.so")));
    for (const QString &lFile : lFiles) {
        // Only the program entry can be missing, since every other entry came from a folder
        // listing.
        if (!QFileInfo::exists(lFile))
            continue;
        SCOPED_TRACE(lFile.toStdString());
        const QStringList lPaths = runPaths(lFile);
        for (const QString &lPath : lPaths)
            EXPECT_TRUE(lPath.startsWith("$ORIGIN")) << lPath.toStdString();
        if (lFile.contains("/moduledir/")) {
            // Modules sit one folder below the shared libraries, so they also need "$ORIGIN/.."
            // (with or without a trailing slash).
            EXPECT_FALSE(lPaths.filter(QRegularExpression("^\\$ORIGIN/\\.\\./?$")).isEmpty()) << lPaths.join(':').toStdString();
        }
    }
}

TEST_F(PlugbaseBuild, RegionLines)
{
    TzentriveModuleMethods m(nullptr);
    // From category "adr" and name "regions" come the constants cci_adr, cmc_adr_regions and
    // cmi_adr_regions.
    EXPECT_EQ(m.ModuleMainCreateInfoRegion("adr", "regions")->AsArray(),
              (QStringList{"  FInfo.CategoryID  := cci_adr;", "  FInfo.Caption     := cmc_adr_regions;",
                           "  FInfo.ID          := cmi_adr_regions;"}));
    // The flags are written as True or False; the width and the view constant are written as
    // given.
    EXPECT_EQ(m.ModuleMainCreateViewRegion(true, 250, false, "vtGrid")->AsArray(),
              (QStringList{"  FView.ShowDataPane := True;", "  FView.PresetPaneWidth := 250;",
                           "  FView.HideTreeList := False;", "  FView.Current := vtGrid;"}));
    const kz::IkzSListPtr lLines =
        kz::kzSListFromStrings({"a", "{$REGION 'O''Neil'} x", "old", "{$ENDREGION} y", "z"});
    // The name O'Neil matches the marker written with the quote doubled, 'O''Neil'; only the lines
    // between the markers are replaced, and text after a marker on its line stays.
    TzentriveModuleMethods::ReplaceRegion(lLines, "O'Neil", kz::kzSListFromStrings({"n1", "n2"}));
    EXPECT_EQ(lLines->AsArray(), (QStringList{"a", "{$REGION 'O''Neil'} x", "n1", "n2", "{$ENDREGION} y", "z"}));
    // A start marker without an end changes nothing.
    const kz::IkzSListPtr lOpen = kz::kzSListFromStrings({"{$REGION 'a'}", "old"});
    TzentriveModuleMethods::ReplaceRegion(lOpen, "a", kz::kzSListFromStrings({"new"}));
    EXPECT_EQ(lOpen->AsArray(), (QStringList{"{$REGION 'a'}", "old"}));
}

TEST_F(PlugbaseBuild, SourceFoldersFromTheFileName)
{
    // The returned paths are canonical, so the expected ones are built from the canonical root.
    const QString lRoot = QDir(F.Folder()).canonicalPath();
    zt::test::FakeModule lModule;
    lModule.FInfo.FFilename = "p7_post_consentmail";
    TzentriveModuleMethods m(&lModule);
    EXPECT_EQ(m.CurrentSourcePath(), lRoot + "/modules/p7/p7_post_consentmail");
    EXPECT_EQ(m.ProjectFilename(), lRoot + "/modules/p7/p7_post_consentmail/p7_post_consentmail.zproj");
    // The folder of a registry row is named by its file name up to the first ".".
    struct
    {
        const char *filename, *folder, *project;
    } const lCases[] = {
        {"p7_post_consentmail", "modules/p7/p7_post_consentmail", "p7_post_consentmail.zproj"},
        {"p7_post_consentmail.so", "modules/p7/p7_post_consentmail", "p7_post_consentmail.zproj"},
        {"p7_post_consentmail.v2.so", "modules/p7/p7_post_consentmail", "p7_post_consentmail.v2.zproj"},
        {"mgmt_hub_setupdesk.dll", "modules/mgmt/mgmt_hub_setupdesk", "mgmt_hub_setupdesk.zproj"},
    };
    // Rows are appended to one dataset; each call below reads the row just posted.
    const kz::IkzDatasetPtr lRows = kz::kzDSFromFieldDefs("s250_filename");
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.filename);
        lRows->Append()->SetS("filename", QString::fromLatin1(c.filename))->Post();
        // "p7_post_consentmail.v2.so" gives the folder "p7_post_consentmail" (cut at the first
        // ".") but the project "p7_post_consentmail.v2.zproj" (only the last extension replaced).
        EXPECT_EQ(m.SourcePath(lRows), lRoot + "/" + c.folder);
        EXPECT_EQ(m.ProjectFilename(lRows), lRoot + "/" + c.folder + "/" + c.project);
    }
}

TEST_F(PlugbaseBuild, ToJsonIsTheObjectsOwnSerialisation)
{
    zt::test::FakeModule lModule;
    lModule.FInfo.FFilename = "p7_post_consentmail";
    // A present module is written as an empty object, a null module as null.
    EXPECT_EQ(TzentriveModuleMethods(&lModule).ToJson()->AsSO()->AsJson(), R"({"FModule":{}})");
    EXPECT_EQ(TzentriveModuleMethods(nullptr).ToJson()->AsSO()->AsJson(), R"({"FModule":null})");
}

TEST_F(PlugbaseBuild, LoadAllModules)
{
    // The folder named by ZT_PLUGBASE_SCAN_DIR holds the prebuilt test libraries the scan loads.
    const QString lScan = qEnvironmentVariable("ZT_PLUGBASE_SCAN_DIR");
    ASSERT_TRUE(zt::test::copyFile(lScan + "/tst_scan_alpha.so", F.File("moduledir/tst_scan_alpha.so")));
    ASSERT_TRUE(zt::test::copyFile(lScan + "/tst_scan_beta.so", F.File("moduledir/tst_scan_beta.so")));
    // A file with the library extension that is not ELF must be left out of the result.
    write("moduledir/tst_scan_broken.so", "kein ELF");
    F.AddModule(9101, "tst_scan_alpha", 7, 1, "Alpha");
    F.AddModule(9999, "tst_scan_gone", 7, 1, "Verschwunden");
    TzentriveModuleMethods m(nullptr);
    const kz::IkzDatasetPtr t = m.LoadAllModules();
    // Three rows: alpha is registered and present, beta is present but unregistered, and gone is
    // registered with no library; the broken file gives no row.
    ASSERT_EQ(t->RecordCount(), 3);
    ASSERT_TRUE(t->Locate("id", 9101, kz::TkzLocateOptions{}));
    EXPECT_TRUE(t->AsB("installed"));
    EXPECT_TRUE(t->AsB("active"));
    EXPECT_EQ(t->AsS("filename"), "tst_scan_alpha.so");
    EXPECT_EQ(t->AsI("bpl"), 0);
    // nr numbers the loaded libraries: alpha 1, beta 2.
    EXPECT_EQ(t->AsI("nr"), 1);
    // 9102 is not in the registry, so this id can only come from the beta library itself.
    ASSERT_TRUE(t->Locate("id", 9102, kz::TkzLocateOptions{}));
    EXPECT_FALSE(t->AsB("installed"));
    EXPECT_EQ(t->AsI("nr"), 2);
    ASSERT_TRUE(t->Locate("id", 9999, kz::TkzLocateOptions{}));
    EXPECT_FALSE(t->AsB("installed"));
    // A registry row without a library keeps its caption but has an empty file name.
    EXPECT_EQ(t->AsS("filename"), "");
    EXPECT_EQ(t->AsS("caption"), "Verschwunden");
    // A library writable by others is not loaded; a module folder writable by others raises.
    const QString lBeta = F.File("moduledir/tst_scan_beta.so");
    QFile::setPermissions(lBeta, QFile::permissions(lBeta) | QFileDevice::WriteOther);
    EXPECT_FALSE(m.LoadAllModules()->Locate("id", 9102, kz::TkzLocateOptions{}));
    const QString lDir = F.File("moduledir");
    QFile::setPermissions(lDir, QFile::permissions(lDir) | QFileDevice::WriteGroup);
    EXPECT_ANY_THROW(m.LoadAllModules());
    // Restored so that the missing database, not the folder, causes the last exception.
    QFile::setPermissions(lDir, QFile::permissions(lDir) & ~QFileDevice::WriteGroup);
    // Without zentrive.db it raises.
    QFile::remove(F.File("zentrive.db"));
    EXPECT_ANY_THROW(m.LoadAllModules());
}

TEST_F(PlugbaseBuild, FromTemplateToTheHost)
{
    // The generator takes its new ids from the constants file, so it must be written first.
    write("zentrive.constants", cConstants);
    // Generate.
    zentrive::TzentriveModuleGenerator g("tst_gen_hello|Hallo");
    g.CopyModuleFilesFromTemplate();
    g.InitProjectFiles();
    // 141 and 9201 are one above the category entry (cCatBase * 140) and the module id 9200 in
    // cConstants.
    ASSERT_EQ(g.CategoryID(), 141);
    ASSERT_EQ(g.ModuleID(), 9201);
    // The new id has been written into the constants file and is read back from it.
    EXPECT_EQ(zentrive::zentriveConstantsFile()->ModuleIDByName("tst_gen_hello"), 9201);
    // The category row is created first so that the module row inserted next can refer to catid
    // 141.
    g.DBCreateNewCategory(F.Db(), {141, "gen", "Generiert"});
    g.InitDatabase(F.Db());
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE id = 9201 AND catid = 141 AND active = 0 AND "
                      "filename = 'tst_gen_hello' AND caption = 'Hallo'"),
              1);

    // Build.
    TzentriveModuleMethods m(nullptr);
    const plugbase::TkzModuleCompileRec r = m.CompileModule("tst_gen_hello");
    // On failure the build log from modules/temp/build is printed alongside the message.
    if (!r.Success) {
        QFile lLog(F.File("modules/temp/build/tst_gen_hello.log"));
        lLog.open(QIODevice::ReadOnly);
        FAIL() << r.Msg.toStdString() << "\n" << lLog.readAll().toStdString();
    }
    EXPECT_EQ(r.FullFilename, QDir::cleanPath(QDir(F.Folder()).canonicalPath() + "/moduledir/tst_gen_hello.so"));
    EXPECT_EQ(r.FileSize, QFileInfo(r.FullFilename).size());
    EXPECT_GT(r.FileSize, 0);
    EXPECT_TRUE(r.Stamp.isValid());
    // The library finds the program's libraries from wherever the program folder lies.
    EXPECT_EQ(runPaths(r.FullFilename), QStringList{"$ORIGIN/.."});
    // Its one dynamic symbol is the factory.
    int lNm = -1;
    const QString lSymbols = runProgram("nm", {"-D", "--defined-only", "--format=posix", r.FullFilename}, &lNm);
    EXPECT_EQ(lNm, 0);
    // nm lists one defined dynamic symbol per line, so a single non-empty line means the factory
    // is the only export.
    EXPECT_EQ(lSymbols.split('\n', Qt::SkipEmptyParts).size(), 1) << lSymbols.toStdString();
    EXPECT_TRUE(lSymbols.startsWith("CreateZentriveModule ")) << lSymbols.toStdString();

    // Scan: the library registers itself with the generated ids, once, inactive.
    F.Exec("DELETE FROM modules WHERE id = 9201");
    QFile::remove(F.File("moduledir/mgmt_plug_plugbase.so"));
    // The fixture's plugbase module is replaced by the staged copy from binDir.
    ASSERT_TRUE(zt::test::copyFile(binDir() + "/moduledir/mgmt_plug_plugbase.so", F.File("moduledir/mgmt_plug_plugbase.so")));
    F.Exec("INSERT INTO categories (id, caption, active) VALUES (13, 'Module', 1)");
    // Plugbase is registered under 1005 in category 13 so the host can activate it.
    F.AddModule(1005, "mgmt_plug_plugbase", 13, 1, "Admin: Module einrichten");
    zentrive::host::TformMain &lMain = F.Main();
    lMain.resize(1400, 800);
    lMain.ActivateModule(1005);
    const zentrive::IzentriveModulePtr lPlugbase = lMain.ModuleList().value(1005);
    ASSERT_NE(lPlugbase, nullptr);
    lPlugbase->ConfigForm()->findChild<QAction *>("dxBarButton1")->trigger();
    // Pressed twice: the second scan must not add another row, so the count stays 1 and the table
    // holds only plugbase and hello.
    lPlugbase->ConfigForm()->findChild<QAction *>("dxBarButton1")->trigger();
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE id = 9201 AND catid = 141 AND active = 0 AND "
                      "filename = 'tst_gen_hello' AND caption = 'Hallo'"),
              1);
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules"), 2);

    // Switched on in plugbase, the host shows it.
    auto *lRegistry = lPlugbase->ConfigForm()->findChild<kz::TkzGridView *>("cxGrid1");
    ASSERT_NE(lRegistry, nullptr);
    // RowIndex maps a view position to its data row; the position of module 9201 becomes the
    // focused row.
    for (int i = 0; i < lRegistry->RowCount(); ++i)
        if (lRegistry->Value(lRegistry->RowIndex(i), "id").toInt() == 9201)
            lRegistry->SetFocusedRow(i);
    // Switches the focused module on, which sets active to 1 in the registry.
    lPlugbase->ConfigForm()->findChild<QAction *>("dxBarButton4")->trigger();
    EXPECT_EQ(F.Count("SELECT active FROM modules WHERE id = 9201"), 1);
    lMain.ActivateModule(9201);
    const zentrive::IzentriveModulePtr lHello = lMain.ModuleList().value(9201);
    // On failure the host's collected errors are printed.
    ASSERT_NE(lHello, nullptr) << F.Errors().join('\n').toStdString();
    EXPECT_EQ(lHello->Info().Filename(), "tst_gen_hello");
    EXPECT_EQ(lHello->Info().Caption(), "Hallo");
    QWidget *lForm = lHello->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    // The module's form is embedded in the main window rather than opened as a window of its own.
    EXPECT_EQ(lForm->window(), &lMain);
    EXPECT_EQ(lForm->findChild<QLabel *>("LabelCaption")->text(), "Hallo");
    auto *lGrid = lForm->findChild<kz::TkzGridView *>("cxGrid1");
    ASSERT_NE(lGrid, nullptr);
    // The generated module's grid shows one row per row in categories.
    EXPECT_EQ(lGrid->RowCount(), F.Count("SELECT COUNT(*) FROM categories"));
    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        lMain.show();
        // Twenty event rounds let the shown window lay out and paint before it is grabbed.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/plugbase-generated-module.png"));
    }

    // A syntax error in a unit: the build reports it.
    write("modules/tst/tst_gen_hello/zentrive.module.methods.cpp", "\nthis is no C++;\n", true);
    const plugbase::TkzModuleCompileRec lBroken = m.CompileModule("tst_gen_hello");
    EXPECT_FALSE(lBroken.Success);
    EXPECT_EQ(lBroken.Msg, "ERROR: Fehler beim Compilieren von: tst_gen_hello");
}
