// The module files service at run time: the name rule, the folder and file table, the
// library folder, and module ids from the constants file. Nothing is created on disk.
#include "framework/files/zentrivemodulefiles.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/path/kzpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentrive;

namespace {
// Points the program folder of kz::TkzPath at a temporary folder for each test and clears it in
// TearDown, so no other test sees it.
class ModuleFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        kz::TkzPath::SetProgramDirForTests(FDir.path());
    }
    void TearDown() override { kz::TkzPath::SetProgramDirForTests(QString()); }
    // The service's paths are compared against the canonical form of the temporary folder.
    QString root() const { return QDir(FDir.path()).canonicalPath(); }
    // Creates the parent folders; the file is closed when f goes out of scope.
    void write(const QString &mRelative, const QByteArray &mText)
    {
        const QString lFile = FDir.path() + "/" + mRelative;
        QDir().mkpath(QFileInfo(lFile).absolutePath());
        QFile f(lFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mText);
    }
    QTemporaryDir FDir;
};
} // namespace

// A name is group_category_module with an optional "|caption". Spaces around the parts are
// trimmed. An empty caption falls back to the module part ("report"), and without "|" the caption
// is the whole name. Case is kept, and both ids are 0 because there is no constants file.
TEST_F(ModuleFilesTest, NameRule)
{
    struct
    {
        const char *name;
        const char *module, *group, *category, *caption, *simpleModule;
    } const lCases[] = {
        {"p7_geo_regions", "p7_geo_regions", "p7", "geo", "p7_geo_regions", "regions"},
        {"grp_cat_report|Berichte", "grp_cat_report", "grp", "cat", "Berichte", "report"},
        {"grp_cat_report|", "grp_cat_report", "grp", "cat", "report", "report"},
        {" grp_cat_report | Mein Bericht ", "grp_cat_report", "grp", "cat", "Mein Bericht", "report"},
        {"Grp_Cat_Report|O'Neil", "Grp_Cat_Report", "Grp", "Cat", "O'Neil", "Report"},
        {"p7_post_consentmail", "p7_post_consentmail", "p7", "post", "p7_post_consentmail", "consentmail"},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.name);
        const IzentriveModuleFilesPtr f = zentriveModuleFiles(QString::fromLatin1(c.name));
        EXPECT_EQ(f->ModuleName(), QString::fromLatin1(c.module));
        EXPECT_EQ(f->GroupName(), QString::fromLatin1(c.group));
        EXPECT_EQ(f->CatName(), QString::fromLatin1(c.category));
        EXPECT_EQ(f->Caption(), QString::fromLatin1(c.caption));
        // Trimmed, so padding around the simple name is not checked here.
        EXPECT_EQ(f->SimpleModuleName().trimmed(), QString::fromLatin1(c.simpleModule));
        EXPECT_EQ(f->ModuleID(), 0);
        EXPECT_EQ(f->CategoryID(), 0);
    }
}

TEST_F(ModuleFilesTest, NamesWithoutTwoUnderscoresRaise)
{
    // The underscore count fails: "grp_report" has one, "a_b_c_d" three, "" none, and the
    // caption's underscore counts too, giving three in "grp_cat_report|mit_unterstrich".
    for (const char *lName : {"grp_report", "a_b_c_d", "", "noseparator", "grp_cat_report|mit_unterstrich"}) {
        SCOPED_TRACE(lName);
        try {
            zentriveModuleFiles(QString::fromLatin1(lName));
            ADD_FAILURE() << "no error";
        } catch (const kz::EkzException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Bitte geben Sie Gruppenbezeichnung UND Kategoriebezeichnung UND "
                                                  "Modulbezeichnung getrennt durch einen Unterstrich an."));
        }
    }
}

// The name becomes folders, file names and source text: letters and digits only.
TEST_F(ModuleFilesTest, NamesOutsideTheRuleRaise)
{
    // Each has two underscores, but a part is empty or holds something other than ASCII letters
    // and digits, such as '.', '/', a quote, a newline, 'ä' or ';'. " grp _ cat _report" shows
    // that spaces inside the parts are refused, although spaces around the name are trimmed.
    for (const char *lName : {"../../x_y_z", "../x_y_z", "tst_gen_../x", "tst/a_b_c", "tst_gen_x y", " grp _ cat _report",
                              "tst_gen_a\"b", "tst_neu'kat_x", "tst_gen_x\");evil();//", "tst_gen_x\ny", "tst_gen_x\\y",
                              "tst__x", "_gen_x", "tst_gen_", "tst_gen_ä", "tst_gen_x;y|Hallo"}) {
        SCOPED_TRACE(lName);
        try {
            zentriveModuleFiles(QString::fromUtf8(lName));
            ADD_FAILURE() << "no error";
        } catch (const kz::EkzException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(cModuleNameRuleError));
        }
    }
}

TEST_F(ModuleFilesTest, FoldersAndFilesBelowTheProgramFolder)
{
    const IzentriveModuleFilesPtr f = zentriveModuleFiles(QStringLiteral("p7_geo_regions"));
    // The layout is modules/<group>/<name>, data/<name>/<name>.db, moduledir/<name>.so, and the
    // constants file directly in the program folder.
    EXPECT_EQ(f->ModuleDir(), root() + "/modules/p7/p7_geo_regions");
    EXPECT_EQ(f->GroupDir(), root() + "/modules/p7");
    EXPECT_EQ(f->DataDir(), root() + "/data/p7_geo_regions");
    EXPECT_EQ(f->DataFilename(), root() + "/data/p7_geo_regions/p7_geo_regions.db");
    EXPECT_EQ(f->DllDirname(), root() + "/moduledir");
    EXPECT_EQ(f->DllFilename(), root() + "/moduledir/p7_geo_regions.so");
    EXPECT_EQ(f->TemplateDir(), root() + "/modules/templates/default_template");
    EXPECT_EQ(f->ConstantsFilename(), root() + "/zentrive.constants");
    // Nothing was created at run time.
    EXPECT_FALSE(QFileInfo::exists(root() + "/modules"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/data"));
}

TEST_F(ModuleFilesTest, LibraryFolderFromTheProjectFile)
{
    write("modules/p7/p7_geo_regions/p7_geo_regions.zproj",
          "<Project><PropertyGroup Condition=\"'$(Base_Win32)'!=''\"><DCC_ExeOutput>../../../out</DCC_ExeOutput>"
          "</PropertyGroup><PropertyGroup><DCC_ExeOutput>ignored</DCC_ExeOutput></PropertyGroup></Project>");
    // The first DCC_ExeOutput counts and is taken relative to the project's folder:
    // modules/p7/p7_geo_regions plus ../../../out gives <root>/out. The second one is ignored.
    const IzentriveModuleFilesPtr f = zentriveModuleFiles(QStringLiteral("p7_geo_regions"));
    EXPECT_EQ(f->DllDirname(), root() + "/out");
}

TEST_F(ModuleFilesTest, SqlFilesOfTheModule)
{
    write("sql/p7_geo_regions_1.sql", "SELECT 1");
    write("sql/p7_geo_regions_2.sql", "SELECT 2");
    write("sql/p7_geo_other_1.sql", "SELECT 3");
    const QStringList lFiles = zentriveModuleFiles(QStringLiteral("p7_geo_regions"))->SqlFileList();
    ASSERT_EQ(lFiles.size(), 2);
    EXPECT_TRUE(lFiles[0].endsWith("/sql/p7_geo_regions_1.sql"));
    EXPECT_TRUE(lFiles[1].endsWith("/sql/p7_geo_regions_2.sql"));
}

TEST_F(ModuleFilesTest, ModuleIDByNameTakesTheLastLine)
{
    write("zentrive.constants",
          "{$REGION 'modules.p7'}\n"
          "  cmi_p7_geo_regions                     = 2012; cmc_p7_geo_regions                     = 'p7: Regionen';\n"
          "  cmi_p7_post_consentmail                = 2001; cmc_p7_post_consentmail                = 'p7: Freigaben';\n"
          "  cmi_P7_GEO_REGIONS                     = 2099; cmc_P7_GEO_REGIONS                     = 'p7: Neu';\n"
          "{$ENDREGION}\n"
          "{$REGION 'modules.mgmt'}\n"
          "  cmi_mgmt_hub_setupdesk                 = 1001; cmc_mgmt_hub_setupdesk                 = 'mgmt: Setup';\n"
          "{$ENDREGION}\n");
    // The file read is zentrive.constants in the program folder, whatever name is passed here.
    const IzentriveConstantsFilePtr c = zentriveConstantsFile(QStringLiteral("whatever.name"));
    // Names match cmi_<name> regardless of case, and the last matching line wins:
    // cmi_P7_GEO_REGIONS = 2099 replaces 2012.
    EXPECT_EQ(c->ModuleIDByName(QStringLiteral("p7_geo_regions")), 2099);
    EXPECT_EQ(c->ModuleIDByName(QStringLiteral("p7_post_consentmail")), 2001);
    // The region makes no difference: the mgmt entry is found as well. Names with no line give 0.
    EXPECT_EQ(c->ModuleIDByName(QStringLiteral("mgmt_hub_setupdesk")), 1001);
    EXPECT_EQ(c->ModuleIDByName(QStringLiteral("p7_hub_setupdesk")), 0);
    EXPECT_EQ(c->ModuleIDByName(QStringLiteral("xx_a_b")), 0);
}

TEST_F(ModuleFilesTest, CategoryTableAndGroups)
{
    const IzentriveModuleFilesPtr f = zentriveModuleFiles(QStringLiteral("p7_geo_regions"));
    // Without a constants file neither the groups nor the category table come: the file error.
    EXPECT_THROW(f->GetGroupList(), kz::EkzException);
    try {
        f->GetCategoryDS();
        ADD_FAILURE() << "no error";
    } catch (const kz::EkzException &e) {
        // The message names the constants file's path and says it cannot be read.
        EXPECT_TRUE(e.message().contains(root() + "/zentrive.constants")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("kann nicht gelesen werden"))) << e.message().toStdString();
    }

    write("zentrive.constants",
          "{$REGION 'groups'}\n"
          "//  cgc_p7;            // Pq7\n"
          "//  cgc_MGMT;          // Verwaltung\n"
          "   kein Gruppeneintrag\n"
          "{$ENDREGION}\n");
    // Each "//  cgc_<group>;" line gives a group in lower case ("MGMT" becomes "mgmt"); the line
    // without cgc_ is skipped.
    EXPECT_EQ(f->GetGroupList(), (QStringList{"p7", "mgmt"}));
    kz::IkzDatasetPtr lDS = f->GetCategoryDS();
    ASSERT_NE(lDS, nullptr);
    // No category lines, so the table is empty but still has its fields catid and caption.
    EXPECT_EQ(lDS->RecordCount(), 0);
    EXPECT_EQ(lDS->Fieldnames(QStringLiteral(";")), QStringLiteral("catid;caption"));
}
