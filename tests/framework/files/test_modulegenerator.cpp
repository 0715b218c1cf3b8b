// The generator steps: folders, the copy from a template, project files, ids in the constants
// file and rows in zentrive.db, in a temporary program folder.
#include "framework/files/kzprojectfile.h"
#include "framework/files/kzregionfile.h"
#include "framework/files/zentrivemodulegenerator.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdataset.h"
#include "Common/lists/kzslist.h"
#include "Common/path/kzpath.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentrive;

namespace {

// The constants text every test starts from, with a groups region (admin, tst), a general
// categories region, a categories.tst region (dup, base) and two module regions. The ids the tests
// expect for a new category and module, 141 and 9201, are one above the 140 and 9200 found here.
// Tests that changed the file write it again from this text.
const QByteArray cConstants = "// Gruppen, Kategorien und Module mit ihren Nummern.\n"
                              "{$REGION 'groups'}\n"
                              "//  cgc_admin;         // Administration\n"
                              "//  cgc_tst;           // Tests\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'categories'}\n"
                              "  cci_base            = cCatBase *  140; ccc_base            = 'Basis';\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'categories.tst'}\n"
                              "  cci_dup             = cCatBase *  150; ccc_dup             = 'dup';\n"
                              "  cci_base            = cCatBase *  140; ccc_base            = 'base';\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'modules'}\n"
                              "// group: tst\n"
                              "  cmi_tst_base_other                     = 9200; cmc_tst_base_other                     = 'Anderes';\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'modules.tst'}\n"
                              "  cmi_tst_base_other                     = 9200; cmc_tst_base_other                     = 'tst: Anderes';\n"
                              "{$ENDREGION}\n";

// Each test gets a fresh temporary folder that acts as the program folder and holds this constants
// file plus a minimal default template for the generator to copy.
class GeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder must exist before it is registered and filled; ASSERT stops SetUp here if it
        // does not.
        ASSERT_TRUE(FDir.isValid());
        // Registers the temporary folder as program folder, so the generator's module folders and
        // the constants file land below it; TearDown clears this again.
        kz::TkzPath::SetProgramDirForTests(FDir.path());
        write("zentrive.constants", cConstants);
        // A small template.
        write("modules/templates/default_template/default_template.zproj",
              "<Project><PropertyGroup><ProjectGuid>{X}</ProjectGuid><MainSource>default_template.cpp</MainSource>"
              "<SanitizedProjectName>default_template</SanitizedProjectName></PropertyGroup>"
              "<PropertyGroup Condition=\"'$(Base_Win32)'!=''\"><DCC_ExeOutput>../../../moduledir</DCC_ExeOutput>"
              "</PropertyGroup><ProjectExtensions><BorlandProject><Deployment><DeployFile><Platform Name=\"Win32\">"
              "<RemoteName>default_template.so</RemoteName></Platform></DeployFile></Deployment></BorlandProject>"
              "</ProjectExtensions></Project>\n");
        // The template main source names the template twice, in the library comment and in the log
        // literal; the generator is expected to rewrite both to the module name.
        write("modules/templates/default_template/default_template.cpp",
              "// library default_template;\nstatic void startUpLog()\n{\n"
              "    kz::TkzLog::Send(QStringLiteral(\"Module: default_template\"));\n}\n");
        // The Info region holding FInfo.FID = 0 is what InitProjectFiles replaces with category,
        // caption and id lines; when no module id is assigned it stays as written here.
        write("modules/templates/default_template/zentrive.module.main.cpp",
              "ctor()\n{\n// {$REGION 'TzentriveModuleMain.Create.Info'}\n"
              "    FInfo.FID = 0;\n// {$ENDREGION}\n}\n");
        // The headers are only copied; with them the template has five files for the copy test to
        // check.
        write("modules/templates/default_template/zentrive.module.main.h", "// main\n");
        write("modules/templates/default_template/zentrive.module.configform.h", "// form\n");
    }
    // Clears the program folder so a later test cannot reach this test's deleted folder; FDir
    // removes itself with the fixture.
    void TearDown() override { kz::TkzPath::SetProgramDirForTests(QString()); }
    // Absolute path of a file given relative to the temporary program folder.
    QString file(const QString &mRelative) const { return FDir.filePath(mRelative); }
    void write(const QString &mRelative, const QByteArray &mText)
    {
        // Parent folders are created first, because template files sit several levels deep.
        QDir().mkpath(QFileInfo(file(mRelative)).absolutePath());
        QFile f(file(mRelative));
        // ASSERT inside this void helper returns only from the helper; the test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mText);
    }
    QByteArray read(const QString &mRelative)
    {
        QFile f(file(mRelative));
        // EXPECT rather than ASSERT because the helper returns a value; a missing file is reported
        // by name and yields an empty array.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << mRelative.toStdString();
        return f.readAll();
    }
    kz::TkzConnectionPtr database()
    {
        // An empty string from the test support means the database was created; the connection
        // then opens that file through SQLite.
        EXPECT_EQ(zt::test::createZentriveDb(file("zentrive.db")), QString());
        auto lDb = kz::TkzConnection::Create();
        lDb->ProviderName = "SQLite";
        lDb->Database = file("zentrive.db");
        lDb->Connect();
        return lDb;
    }
    // Runs a query that must return a row and gives its first column as int, here always a
    // COUNT(*); a failed query is reported with its SQL and gives 0.
    int count(const kz::TkzConnectionPtr &mDb, const QString &mSql)
    {
        QSqlQuery q(mDb->database());
        EXPECT_TRUE(q.exec(mSql) && q.next()) << mSql.toStdString();
        return q.value(0).toInt();
    }
    QTemporaryDir FDir;
};

} // namespace

// zentriveModuleFiles must leave the disk untouched, while constructing a generator creates the
// module folder, in lower case even for TST_Gen_Hello. A name without group, category and module
// parts throws.
TEST_F(GeneratorTest, OnlyTheGeneratorCreatesFolders)
{
    zentriveModuleFiles("tst_gen_hello|Hallo");
    EXPECT_FALSE(QFileInfo::exists(file("modules/tst")));
    TzentriveModuleGenerator g("TST_Gen_Hello|Hallo");
    EXPECT_TRUE(QFileInfo(file("modules/tst/tst_gen_hello")).isDir());
    EXPECT_THROW(TzentriveModuleGenerator("grp_report"), kz::EkzException);
}

// The short name keeps its case and drops any caption after the bar: everything after the second
// underscore, digits included. An empty caption after the bar is accepted.
TEST_F(GeneratorTest, ModuleNameShortIsTheModuleNameAfterTheSecondUnderscore)
{
    struct
    {
        const char *name, *shortName;
    } const lCases[] = {
        {"p7_geo_regions", "regions"},
        {"grp_cat_report|Berichte", "report"},
        {"grp_cat_report|", "report"},
        {"TST_Gen_Hello|Hallo", "Hello"},
        {"p7_geo_plz2|Bericht", "plz2"},
    };
    for (const auto &c : lCases) {
        // Tags any failure with the case's input name.
        SCOPED_TRACE(c.name);
        const TzentriveModuleGenerator g(QString::fromLatin1(c.name));
        EXPECT_EQ(g.ModuleNameShort(), QString::fromLatin1(c.shortName));
    }
}

// The copy names the project file and main source after the module and keeps the other template
// file names; entryList sorts by name so the list compares exactly.
TEST_F(GeneratorTest, CopyFromTemplate)
{
    TzentriveModuleGenerator g("tst_gen_hello|Hallo");
    g.CopyModuleFilesFromTemplate();
    const QStringList lFiles = QDir(file("modules/tst/tst_gen_hello")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(lFiles, (QStringList{"tst_gen_hello.cpp", "tst_gen_hello.zproj", "zentrive.module.configform.h",
                                   "zentrive.module.main.cpp", "zentrive.module.main.h"}));
    // An existing target makes the copy fail.
    EXPECT_THROW(g.CopyModuleFilesFromTemplate(), kz::EkzException);
}

// The caption holds double quotes to test both escapings: in the constants file it stays as
// written inside single quotes, behind the group prefix 'tst: ', and in the C++ main source each
// quote becomes a backslash-quote inside QStringLiteral.
TEST_F(GeneratorTest, InitProjectFilesAssignsIds)
{
    TzentriveModuleGenerator g("tst_gen_hello|Hallo \"Welt\"");
    g.CopyModuleFilesFromTemplate();
    g.InitProjectFiles();
    // The first run assigns 141 and 9201; the category line goes last in categories.tst and the
    // module line last in modules.tst, each directly before the end marker.
    EXPECT_EQ(g.CategoryID(), 141);
    EXPECT_EQ(g.ModuleID(), 9201);
    const QByteArray lConstants = read("zentrive.constants");
    EXPECT_TRUE(lConstants.contains("  cci_base            = cCatBase *  140; ccc_base            = 'base';\n"
                                    "  cci_gen             = cCatBase *  141; ccc_gen             = 'gen';\n"
                                    "{$ENDREGION}\n"));
    EXPECT_TRUE(lConstants.contains("  cmi_tst_gen_hello                      = 9201; "
                                    "cmc_tst_gen_hello                      = 'tst: Hallo \"Welt\"';\n"
                                    "{$ENDREGION}\n"));
    // The lookup by name ignores case: tst_GEN_hello finds the line written for tst_gen_hello.
    EXPECT_EQ(zentriveConstantsFile()->ModuleIDByName("tst_GEN_hello"), 9201);

    const QByteArray lMain = read("modules/tst/tst_gen_hello/zentrive.module.main.cpp");
    // Three generated lines, each ending with the name of its constant as a comment, replace the
    // template's FID = 0 line.
    EXPECT_TRUE(lMain.contains("    FInfo.FCategoryID = 141; // cci_gen\n"
                               "    FInfo.FCaption = QStringLiteral(\"Hallo \\\"Welt\\\"\"); // cmc_tst_gen_hello\n"
                               "    FInfo.FID = 9201; // cmi_tst_gen_hello\n"))
        << lMain.toStdString();
    EXPECT_FALSE(lMain.contains("FInfo.FID = 0;"));
    const QByteArray lDpr = read("modules/tst/tst_gen_hello/tst_gen_hello.cpp");
    EXPECT_TRUE(lDpr.startsWith("// library tst_gen_hello;\n"));
    EXPECT_TRUE(lDpr.contains("\"Module: tst_gen_hello\""));
    // Main source, sanitized name and Win32 deploy name follow the module, and a new GUID replaces
    // the template's {X}.
    const IkzProjectFilePtr p = g.ProjectFile();
    EXPECT_EQ(p->Text(xpProject::MainSource), "tst_gen_hello.cpp");
    EXPECT_EQ(p->Text(xpProject::SanitizedProjectName), "tst_gen_hello");
    EXPECT_EQ(p->Text(xpProject::DeployFile), "tst_gen_hello.so");
    EXPECT_NE(p->GetGUID(), "{X}");
    // The template's relative output ../../../moduledir, resolved from modules/tst/tst_gen_hello,
    // is moduledir directly below the program folder; canonicalPath makes the comparison
    // independent of symlinks in the temporary path.
    EXPECT_EQ(g.Files()->DllDirname(), QDir::cleanPath(QDir(FDir.path()).canonicalPath() + "/moduledir"));

    // A second run finds both: no new lines, ids stay unassigned.
    TzentriveModuleGenerator g2("tst_gen_hello|Hallo");
    g2.InitProjectFiles();
    EXPECT_EQ(g2.CategoryID(), 0);
    EXPECT_EQ(g2.ModuleID(), 0);
    EXPECT_EQ(read("zentrive.constants"), lConstants);
    // The group matches regardless of case (TST), and the categories come in file order, with gen
    // last after the first run.
    EXPECT_EQ(g2.GetCategoryList(QString(), "TST"), (QStringList{"dup", "base", "gen"}));
    EXPECT_EQ(g2.GetModuleList(QString(), "tst"), (QStringList{"tst_base_other", "tst_gen_hello"}));
    // The next free ids are one above the lines the first run added: 9201 + 1 and 141 + 1.
    EXPECT_EQ(g2.GetNextFreeIDInModule(), 9202);
    EXPECT_EQ(g2.GetNextFreeIDInCategory(), 142);
}

// zzz is in no groups line, so the folder and copy still succeed but the constants file is
// unchanged, the module id stays 0 and the main source keeps its template Info region.
TEST_F(GeneratorTest, UnknownGroupLeavesTheConstantsAlone)
{
    TzentriveModuleGenerator g("zzz_gen_hello");
    g.CopyModuleFilesFromTemplate();
    g.InitProjectFiles();
    EXPECT_EQ(read("zentrive.constants"), cConstants);
    EXPECT_EQ(g.ModuleID(), 0);
    EXPECT_TRUE(read("modules/zzz/zzz_gen_hello/zentrive.module.main.cpp").contains("FInfo.FID = 0;"));
}

TEST_F(GeneratorTest, InitDatabase)
{
    const kz::TkzConnectionPtr lDb = database();
    // Two categories named like the category: the id stays 0 and no module row is written,
    // though the module has its id.
    {
        QSqlQuery q(lDb->database());
        // Two rows with the caption dup make the category lookup by caption ambiguous. Because dup
        // is already in the constants file, InitProjectFiles assigns no category id either.
        ASSERT_TRUE(q.exec("INSERT INTO categories (id, caption) VALUES (500, 'dup'), (501, 'dup')"));
        TzentriveModuleGenerator g("tst_dup_hello");
        g.CopyModuleFilesFromTemplate();
        g.InitProjectFiles();
        EXPECT_EQ(g.CategoryID(), 0);
        EXPECT_EQ(g.ModuleID(), 9201);
        g.InitDatabase(lDb);
        EXPECT_EQ(g.CategoryID(), 0);
        EXPECT_EQ(count(lDb, "SELECT COUNT(*) FROM modules WHERE filename LIKE 'tst_dup%'"), 0);
        // InitProjectFiles added a tst_dup_hello module line; restoring the file lets the module
        // below get 9201 again.
        write("zentrive.constants", cConstants);
    }
    // One row: its id; none: a new row.
    {
        // The test database is expected to hold exactly one Einstellungen category, with id 10;
        // InitDatabase works here without InitProjectFiles.
        TzentriveModuleGenerator g("tst_Einstellungen_x");
        g.InitDatabase(lDb);
        EXPECT_EQ(g.CategoryID(), 10);
        // An unknown caption creates exactly one new category row, with a positive id.
        TzentriveModuleGenerator g2("tst_neukat_x");
        g2.InitDatabase(lDb);
        EXPECT_GT(g2.CategoryID(), 0);
        EXPECT_EQ(count(lDb, "SELECT COUNT(*) FROM categories WHERE caption = 'neukat'"), 1);
    }
    // The module row, once.
    TzentriveModuleGenerator g("tst_gen_Hello|Hallo");
    g.CopyModuleFilesFromTemplate();
    g.InitProjectFiles();
    // Creating the same category twice leaves one active row with id 141.
    g.DBCreateNewCategory(lDb, {g.CategoryID(), "gen", "Generiert"});
    g.DBCreateNewCategory(lDb, {g.CategoryID(), "gen", "Generiert"});
    EXPECT_EQ(count(lDb, "SELECT COUNT(*) FROM categories WHERE id = 141 AND active = 1"), 1);
    // Running InitDatabase twice still writes one module row: module id, category 141, type 1,
    // lower-case file name, the caption without group prefix, inactive.
    g.InitDatabase(lDb);
    g.InitDatabase(lDb);
    EXPECT_EQ(count(lDb, "SELECT COUNT(*) FROM modules WHERE id = 9201 AND catid = 141 AND moduletype = 1 AND "
                         "filename = 'tst_gen_hello' AND caption = 'Hallo' AND active = 0"),
              1);
}

TEST_F(GeneratorTest, ReadAndWriteRegions)
{
    TzentriveModuleGenerator g("tst_gen_hello");
    // Each Read call fills the dataset of its region from the constants file; the Write calls
    // render the datasets back as lines.
    g.ReadGroups();
    g.ReadCategories();
    g.ReadModules();
    // Both groups lines are records, although each is written as a comment.
    EXPECT_EQ(g.Table("groups")->RecordCount(), 2);
    // The category of the only module line is taken from its name, tst_base_other.
    EXPECT_EQ(g.Table("modules")->AsS("category"), "base");
    const IkzRegionFilePtr f = kzRegionFile(g.Files()->ConstantsFilename());
    // Unchanged datasets render exactly to the region content, line for line.
    EXPECT_EQ(g.WriteGroups(), f->GetRegionContent("groups")->AsArray());
    EXPECT_EQ(g.WriteCategories(), f->GetRegionContent("categories")->AsArray());
    EXPECT_EQ(g.WriteModules(), f->GetRegionContent("modules")->AsArray());
    // Nothing is written without an explicit save.
    EXPECT_EQ(read("zentrive.constants"), cConstants);
    // The appended group is rendered in the file's layout as the region's last line once the
    // region is saved.
    g.Table("groups")->Append()->SetS("short", "p7")->SetS("caption", "Campus")->Post();
    g.SaveConstantsRegion("groups", g.WriteGroups());
    EXPECT_TRUE(read("zentrive.constants").contains("//  cgc_p7;            // Campus\n{$ENDREGION}"));
}

// RenameModule writes a project file and main source under the new lower-case name inside the
// existing folder, which keeps its old name.
TEST_F(GeneratorTest, RenameModuleCarriesTheNewName)
{
    TzentriveModuleGenerator g("tst_gen_hello");
    g.CopyModuleFilesFromTemplate();
    g.InitProjectFiles();
    g.RenameModule("tst_gen_World");
    const IkzProjectFilePtr p = kzProjectFile(file("modules/tst/tst_gen_hello/tst_gen_world.zproj"));
    EXPECT_EQ(p->Text(xpProject::MainSource), "tst_gen_world.cpp");
    EXPECT_EQ(p->Text(xpProject::DeployFile), "tst_gen_world.so");
    const QByteArray lDpr = read("modules/tst/tst_gen_hello/tst_gen_world.cpp");
    EXPECT_TRUE(lDpr.startsWith("// library tst_gen_world;"));
    EXPECT_TRUE(lDpr.contains("\"Module: tst_gen_world\""));
    // The old files stay.
    EXPECT_TRUE(read("modules/tst/tst_gen_hello/tst_gen_hello.cpp").startsWith("// library tst_gen_hello;"));
}

namespace {
// Every file and folder below a folder, with its content.
QMap<QString, QByteArray> tree(const QString &mFolder)
{
    QMap<QString, QByteArray> lResult;
    // Hidden entries count too, so a dot file created by mistake would show up.
    QDirIterator lIt(mFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (lIt.hasNext()) {
        const QString lPath = lIt.next();
        QFile f(lPath);
        // Folders get the value <dir>, so a new empty folder also changes the map; the && skips
        // open for folders, and an unreadable file is also recorded as <dir>.
        lResult.insert(lPath, QFileInfo(lPath).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<dir>"));
    }
    return lResult;
}
} // namespace

// Every rejected name must throw in the constructor before anything is written: the tree inside is
// compared with a snapshot, and paths beside and above the program folder must stay absent.
TEST_F(GeneratorTest, NamesOutsideTheRuleWriteNothing)
{
    // Inside the program folder, beside it and above it.
    const QString lBeside = QDir::cleanPath(FDir.path() + "/../" + QFileInfo(FDir.path()).fileName() + "-x");
    const QMap<QString, QByteArray> lBefore = tree(FDir.path());
    // Names that climb out of the modules folder, that would end a string literal in generated
    // code or break a line, and captions with CR, LF, tab or a Unicode line separator.
    for (const char *lName : {"../../x_y_z", "../../../x_y_z", "tst_gen_../../x", "tst_gen_x\");evil();//",
                              "tst_gen_a\"b|Hallo", "tst_gen_x'y", "tst_gen_x\ny", "tst_gen_x y",
                              // Captions end up in the constants file, one line each.
                              "tst_gen_x|Hallo\nWelt", "tst_gen_x|Hallo\rWelt", "tst_gen_x|Tab\tX",
                              "tst_gen_x|Ende\u2028Zeile"}) {
        SCOPED_TRACE(lName);
        EXPECT_THROW(TzentriveModuleGenerator(QString::fromUtf8(lName)), kz::EkzException);
    }
    EXPECT_EQ(tree(FDir.path()), lBefore);
    for (const QString &lOutside : {lBeside, FDir.path() + "/../x", FDir.path() + "/../../x"})
        EXPECT_FALSE(QFileInfo::exists(lOutside)) << lOutside.toStdString();

    // Renaming: the new name follows the same rule.
    TzentriveModuleGenerator g("tst_gen_hello");
    g.CopyModuleFilesFromTemplate();
    const QMap<QString, QByteArray> lModule = tree(FDir.path());
    // RenameModule checks the new name before writing; the tree must still match the snapshot
    // taken after the copy.
    for (const char *lName : {"../../../../evil_x_y", "tst_gen_a\"b", "tst_gen_x\ny"}) {
        SCOPED_TRACE(lName);
        EXPECT_THROW(g.RenameModule(QString::fromUtf8(lName)), kz::EkzException);
    }
    EXPECT_EQ(tree(FDir.path()), lModule);

    // The line builders refuse line breaks in captions too.
    EXPECT_THROW(ConstantsModuleLine("tst_gen_x", 1, "a\nb"), kz::EkzException);
    // Category and group lines reject CR and LF in captions like module lines.
    EXPECT_THROW(ConstantsCategoryLine("gen", 1, "a\rb"), kz::EkzException);
    EXPECT_THROW(ConstantsGroupLine("tst", "a\nb"), kz::EkzException);
}

TEST_F(GeneratorTest, MainSourceKeepsItsFileNameInsideTheLiteralAndTheComment)
{
    // The main source editor writes its own file name into source text.
    const QString lFile = file("a\"b\nc.cpp");
    write(QFileInfo(lFile).fileName(), "// library old;\n    kz::TkzLog::Send(QStringLiteral(\"Module: old\"));\n");
    kzMainSourceFile(lFile)->ChangeDprFilename()->SetCaptionForCodeSite()->SaveToFile();
    // In the library comment the newline is dropped so the comment stays one line and the quote
    // stays; in the literal the quote gets a backslash and the newline becomes the octal escape
    // \012.
    EXPECT_EQ(read(QFileInfo(lFile).fileName()),
              "// library a\"bc;\n    kz::TkzLog::Send(QStringLiteral(\"Module: a\\\"b\\012c\"));\n");
    // Backslash and double quote get a backslash each; the tab becomes the octal escape \011.
    EXPECT_EQ(kzCppStringText("a\\b\"c\td"), "a\\\\b\\\"c\\011d");
}

// Each apostrophe is doubled in the single-quoted constants literal and stays single in the C++
// literal; every reader must turn the doubled form back into one apostrophe.
TEST_F(GeneratorTest, CaptionWithApostropheRoundTrips)
{
    TzentriveModuleGenerator g("tst_gen_quote|O'Neil's");
    g.CopyModuleFilesFromTemplate();
    g.InitProjectFiles();
    ASSERT_EQ(g.ModuleID(), 9201);
    const QByteArray lConstants = read("zentrive.constants");
    EXPECT_TRUE(lConstants.contains("  cmi_tst_gen_quote                      = 9201; "
                                    "cmc_tst_gen_quote                      = 'tst: O''Neil''s';\n{$ENDREGION}"))
        << lConstants.toStdString();
    // The line is read back: the id by name, the module list, the next free id.
    EXPECT_EQ(zentriveConstantsFile()->ModuleIDByName("tst_gen_quote"), 9201);
    EXPECT_EQ(g.GetModuleList(QString(), "tst"), (QStringList{"tst_base_other", "tst_gen_quote"}));
    EXPECT_EQ(g.GetNextFreeIDInModule(), 9202);
    // A second generator finds the quoted line, assigns nothing and leaves the file unchanged.
    TzentriveModuleGenerator lAgain("tst_gen_quote|O'Neil's");
    lAgain.InitProjectFiles();
    EXPECT_EQ(lAgain.ModuleID(), 0);
    EXPECT_EQ(read("zentrive.constants"), lConstants);
    TzentriveModuleGenerator lNext("tst_gen_next|Weiter");
    lNext.CopyModuleFilesFromTemplate();
    lNext.InitProjectFiles();
    // The next module gets 9202, so the id of the quoted line was parsed.
    EXPECT_EQ(lNext.ModuleID(), 9202);
    EXPECT_TRUE(read("modules/tst/tst_gen_quote/zentrive.module.main.cpp")
                    .contains("    FInfo.FCaption = QStringLiteral(\"O'Neil's\"); // cmc_tst_gen_quote\n"));

    // The regions of all categories and modules: written, saved and read back unchanged.
    g.ReadModules();
    // An extra module record and a category caption that starts and ends with apostrophes test the
    // dataset path: rendered, saved and read back by a new generator.
    g.Table("modules")->Append()
        ->SetI("id", 9300)
        ->SetS("group", "tst")
        ->SetS("category", "gen")
        ->SetS("module", "quote")
        ->SetS("short", "tst_gen_quote")
        ->SetS("caption", "D'Artagnan")
        ->Post();
    g.SaveConstantsRegion("modules", g.WriteModules());
    g.ReadCategories();
    g.Table("categories")->Append()->SetI("id", 141)->SetS("short", "gen")->SetS("caption", "'Zitat'")->Post();
    g.SaveConstantsRegion("categories", g.WriteCategories());
    TzentriveModuleGenerator lRead("tst_gen_quote");
    lRead.ReadModules();
    lRead.ReadCategories();
    // Locate with default options finds the record by id and makes it current for AsS.
    ASSERT_TRUE(lRead.Table("modules")->Locate("id", 9300, kz::TkzLocateOptions{}));
    EXPECT_EQ(lRead.Table("modules")->AsS("caption"), "D'Artagnan");
    ASSERT_TRUE(lRead.Table("categories")->Locate("id", 141, kz::TkzLocateOptions{}));
    EXPECT_EQ(lRead.Table("categories")->AsS("caption"), "'Zitat'");
    // Reading back and rendering again must reproduce the saved lines exactly.
    EXPECT_EQ(lRead.WriteModules(), g.WriteModules());
    EXPECT_EQ(lRead.WriteCategories(), g.WriteCategories());
}
