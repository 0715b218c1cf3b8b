// The editors of a module's source project: region-marked files, the XML project file and the
// main source.
#include "framework/files/kzprojectfile.h"
#include "framework/files/kzregionfile.h"
#include "framework/files/zentrivemodulegenerator.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentrive;

namespace {

// Helpers on a fresh temporary folder: write creates parent folders and returns the absolute path,
// read returns the contents; both use EXPECT because they return values.
class ProjectFilesTest : public ::testing::Test
{
protected:
    QString write(const QString &mName, const QByteArray &mText)
    {
        const QString lFile = FDir.filePath(mName);
        QDir().mkpath(QFileInfo(lFile).absolutePath());
        QFile f(lFile);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mText);
        return lFile;
    }
    QByteArray read(const QString &mFile)
    {
        QFile f(mFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir FDir;
};

// Constants text with traps: an indented start marker, a stray second end marker, a module region
// ending in a comment line, and a late start marker with no end after it.
const QByteArray cConstants = "unit zentrive.constants;\n"
                              "{$REGION 'groups'}\n"
                              "//  cgc_admin;          // Administration\n"
                              "{$ENDREGION}\n"
                              " {$REGION 'indented'}\n"
                              "x\n"
                              "{$ENDREGION}\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'modules.admin'}\n"
                              "  cmi_mgmt_hub_setupdesk                     = 1002; cmc_mgmt_hub_setupdesk                     = 'admin: Einstellungen';\n"
                              "  cmi_mgmt_plug_plugbase                     = 1004; cmc_mgmt_plug_plugbase                     = 'admin: Module';\n"
                              "  // weitere Module folgen\n"
                              "{$ENDREGION}\n"
                              "{$REGION 'late'}\n";

// Project text with three property groups (no condition, Win32, Cfg_1), MainSource in two places,
// output folders in two groups, and three deploy files, two of them for Win32.
const QByteArray cProject = R"(<?xml version="1.0" encoding="utf-8"?>
<Project>
  <PropertyGroup>
    <ProjectGuid>{00000000-0000-0000-0000-000000000000}</ProjectGuid>
    <MainSource>default_template.cpp</MainSource>
    <SanitizedProjectName>default_template</SanitizedProjectName>
  </PropertyGroup>
  <PropertyGroup Condition="'$(Base_Win32)'!=''">
    <DCC_ExeOutput>../../../moduledir</DCC_ExeOutput>
    <DCC_UsePackage>rtl;vcl</DCC_UsePackage>
    <UsePackages>true</UsePackages>
  </PropertyGroup>
  <PropertyGroup Condition="'$(Cfg_1)'!=''">
    <DCC_ExeOutput>other</DCC_ExeOutput>
  </PropertyGroup>
  <ProjectExtensions>
    <BorlandProject>
      <Personality><MainSource>default_template.cpp</MainSource></Personality>
      <Deployment>
        <DeployFile><Platform Name="Win32"><RemoteName>a.so</RemoteName></Platform></DeployFile>
        <DeployFile><Platform Name="Win32"><RemoteName>b.so</RemoteName></Platform></DeployFile>
        <DeployFile><Platform Name="Linux64"><RemoteName>c.so</RemoteName></Platform></DeployFile>
      </Deployment>
    </BorlandProject>
  </ProjectExtensions>
</Project>
)";

} // namespace

TEST_F(ProjectFilesTest, RegionsAreWholeLinesInOrder)
{
    const IkzRegionFilePtr f = kzRegionFile(write("zentrive.constants", cConstants));
    // A region counts its marker lines, three here, while the content drops them.
    EXPECT_EQ(f->GetRegion("groups")->Count(), 3);
    EXPECT_EQ(f->GetRegionContent("groups")->AsArray(), QStringList{"//  cgc_admin;          // Administration"});
    // An indented start line is no marker.
    EXPECT_TRUE(f->GetRegion("indented")->IsEmpty());
    EXPECT_TRUE(f->GetRegionContent("indented")->IsEmpty());
    // The end markers come before the start: no region.
    EXPECT_TRUE(f->GetRegion("late")->IsEmpty());
    // An unknown caption gives an empty list rather than an exception.
    EXPECT_TRUE(f->GetRegion("missing")->IsEmpty());
    // A missing file raises.
    EXPECT_THROW(kzRegionFile(FDir.filePath("nothing.constants")), kz::EkzException);
}

TEST_F(ProjectFilesTest, ReplaceRegionWithAndWithoutMarkers)
{
    const QString lFile = write("zentrive.constants", cConstants);
    IkzRegionFilePtr f = kzRegionFile(lFile);
    f->ReplaceRegion("groups", {"//  cgc_p7;             // Campus", "//  cgc_admin;          // Administration"});
    EXPECT_EQ(f->GetRegionContent("groups")->Count(), 2);
    EXPECT_EQ(f->AsSList()->GetItem(1), "{$REGION 'groups'}");
    // Own markers: the whole region is replaced, here under a new caption.
    f->ReplaceRegion("groups", {"{$REGION 'gruppen'}", "//  cgc_x;              // X", "{$ENDREGION}"});
    EXPECT_TRUE(f->GetRegion("groups")->IsEmpty());
    EXPECT_EQ(f->GetRegionContent("gruppen")->AsArray(), QStringList{"//  cgc_x;              // X"});
    // A missing region changes nothing.
    const QStringList lBefore = f->AsSList()->AsArray();
    f->ReplaceRegion("missing", {"y"});
    EXPECT_EQ(f->AsSList()->AsArray(), lBefore);
    // Only an explicit save writes; then the file holds the lines.
    EXPECT_EQ(read(lFile), cConstants);
    f->SaveToFile();
    // Reloading the saved file yields the lines held in memory.
    EXPECT_EQ(kzRegionFile(lFile)->AsSList()->AsArray(), lBefore);
}

// In C++ files the markers stand behind //; the bare marker on the last line is no second region
// and survives the replacement unchanged.
TEST_F(ProjectFilesTest, CppSourcesCarryMarkersInComments)
{
    const QString lFile = write("zentrive.module.main.cpp", "a\n// {$REGION 'Info'}\nold\n// {$ENDREGION}\n{$REGION 'Info'}\n");
    const IkzRegionFilePtr f = kzRegionFile(lFile);
    // StartMarker returns the marker as it is written in the file, comment sign included.
    EXPECT_EQ(f->StartMarker("Info"), "// {$REGION 'Info'}");
    EXPECT_EQ(f->GetRegionContent("Info")->AsArray(), QStringList{"old"});
    f->ReplaceRegion("Info", {"new 1", "new 2"})->SaveToFile();
    EXPECT_EQ(read(lFile), "a\n// {$REGION 'Info'}\nnew 1\nnew 2\n// {$ENDREGION}\n{$REGION 'Info'}\n");
}

TEST_F(ProjectFilesTest, RegionToDataset)
{
    const IkzRegionFilePtr f = kzRegionFile(write("zentrive.constants", cConstants));
    // Each line matching the pattern becomes a record with fields named 1, 2 and 3: name without
    // the cmi_ prefix, id and caption. The comment line is skipped, giving two records.
    const kz::IkzDatasetPtr t = f->RegionToDataset("modules.admin", rxConstants::GroupModule);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RecordCount(), 2);
    t->First();
    EXPECT_EQ(t->AsS("1"), "mgmt_hub_setupdesk");
    EXPECT_EQ(t->AsS("2"), "1002");
    EXPECT_EQ(t->AsS("3"), "admin: Einstellungen");
    // A region without matching lines gives nullptr, not an empty dataset.
    EXPECT_EQ(f->RegionToDataset("groups", rxConstants::GroupModule), nullptr);
}

TEST_F(ProjectFilesTest, NextFreeIDSkipsTrailingComment)
{
    const IkzRegionFilePtr f = kzRegionFile(write("zentrive.constants", cConstants));
    // One above the highest id: 1004 + 1 = 1005, the trailing comment line is ignored; a missing
    // region or comments only give 0.
    EXPECT_EQ(kzNextFreeID(f->GetRegionContent("modules.admin")->AsArray(), rxConstants::GroupModule), 1005);
    EXPECT_EQ(kzNextFreeID(f->GetRegionContent("modules.none")->AsArray(), rxConstants::GroupModule), 0);
    EXPECT_EQ(kzNextFreeID({"  // nur ein Kommentar"}, rxConstants::GroupModule), 0);
    // A new line in the layout is read back by the pattern.
    EXPECT_EQ(kzNextFreeID({ConstantsGroupModuleLine("tst_gen_hello", 9201, "tst", "Hallo")}, rxConstants::GroupModule),
              9202);
    EXPECT_EQ(kzNextFreeID({ConstantsGroupCategoryLine("gen", 141)}, rxConstants::GroupCategory), 142);
}

TEST_F(ProjectFilesTest, ProjectFileElements)
{
    const QString lFile = write("mod/tst_gen_hello.zproj", cProject);
    IkzProjectFilePtr p = kzProjectFile(lFile);
    // The getters read the Win32 group: its output folder, not the Cfg_1 one.
    EXPECT_EQ(p->GetOutputDir(), "../../../moduledir");
    EXPECT_EQ(p->GetPackages(), "rtl;vcl");
    EXPECT_TRUE(p->GetUsePackages());
    // No unit search path element exists, so the getter gives an empty string.
    EXPECT_EQ(p->GetUnitSearchPath(), "");
    // Setters chain; SetUnitSearchPath creates the missing element, as the reload below shows.
    p->SetMainSource("o'brien.cpp")->SetSanitizedProjectName("tst_gen_hello")->SetDeployFile("tst_gen_hello.so")
        ->SetNewGUID()->SetUsePackages(false)->SetUnitSearchPath("../include")->SetPackages("zentrive");
    EXPECT_FALSE(p->GetUsePackages());
    p->SetUsePackages(true);
    // The flag is written as True with a capital T.
    EXPECT_EQ(p->Text(xpProject::UsePackages), "True");
    EXPECT_EQ(p->GetUnitSearchPath(), "../include");
    // A GUID in braces is 38 characters long.
    EXPECT_EQ(p->GetGUID().size(), 38);
    EXPECT_NE(p->GetGUID(), "{00000000-0000-0000-0000-000000000000}");
    p->SaveToFile();

    const QByteArray lText = read(lFile);
    // The apostrophe is written as is, not as an entity.
    EXPECT_FALSE(lText.contains("&apos;"));
    // Both MainSource elements get the new name.
    EXPECT_EQ(lText.count("<MainSource>o'brien.cpp</MainSource>"), 2);
    // Every Win32 deploy node, no other.
    EXPECT_EQ(lText.count("<RemoteName>tst_gen_hello.so</RemoteName>"), 2);
    EXPECT_TRUE(lText.contains("<RemoteName>c.so</RemoteName>"));
    p = kzProjectFile(lFile);
    EXPECT_EQ(p->GetPackages(), "zentrive");
    EXPECT_EQ(p->GetUnitSearchPath(), "../include");
    // A second unit search path makes the element ambiguous: nothing is read or set.
    QByteArray lTwo = read(lFile);
    lTwo.replace("<DCC_UnitSearchPath>../include</DCC_UnitSearchPath>",
                 "<DCC_UnitSearchPath>a</DCC_UnitSearchPath><DCC_UnitSearchPath>b</DCC_UnitSearchPath>");
    p = kzProjectFile(write("mod/two.zproj", lTwo));
    EXPECT_EQ(p->GetUnitSearchPath(), "");
    p->SetUnitSearchPath("c")->SaveToFile();
    EXPECT_FALSE(read(FDir.filePath("mod/two.zproj")).contains("<DCC_UnitSearchPath>c<"));
}

// SubNode gives the first direct child element of that name, case-sensitive. An empty parent
// starts at the document, where only the root Project is a child, so PropertyGroup below it is
// null.
TEST_F(ProjectFilesTest, SubNodeWalksChildElementsByName)
{
    const IkzProjectFilePtr p = kzProjectFile(write("mod/tst_gen_hello.zproj", cProject));
    const TkzProjectNode lProject = p->SubNode({}, "Project");
    ASSERT_FALSE(lProject.IsNull());
    EXPECT_EQ(lProject.Name(), "Project");
    const TkzProjectNode lGroup = p->SubNode(lProject, "PropertyGroup");
    const TkzProjectNode lBorland = p->SubNode(p->SubNode(lProject, "ProjectExtensions"), "BorlandProject");
    const TkzProjectNode lPersonality = p->SubNode(lBorland, "Personality");
    const TkzProjectNode lPlatform =
        p->SubNode(p->SubNode(p->SubNode(lBorland, "Deployment"), "DeployFile"), "Platform");
    struct
    {
        const char *name;
        TkzProjectNode parent;
        const char *child;
        const char *found; // element name, nullptr for no node
        const char *text;
    } const lCases[] = {
        {"first of several groups", lProject, "PropertyGroup", "PropertyGroup", ""},
        {"element text", lGroup, "ProjectGuid", "ProjectGuid", "{00000000-0000-0000-0000-000000000000}"},
        {"deeper down", lPersonality, "MainSource", "MainSource", "default_template.cpp"},
        {"names are case-sensitive", lProject, "propertygroup", nullptr, ""},
        {"only children, no grandchildren", lProject, "ProjectGuid", nullptr, ""},
        {"missing name", lGroup, "DCC_UnitSearchPath", nullptr, ""},
        {"below no node", TkzProjectNode(), "PropertyGroup", nullptr, ""},
        {"first of several deploy files", lPlatform, "RemoteName", "RemoteName", "a.so"},
        {"an attribute is no element", lPlatform, "Name", nullptr, ""},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.name);
        const TkzProjectNode n = p->SubNode(c.parent, QString::fromLatin1(c.child));
        // A null node gives empty name and text; an element with only child elements also has
        // empty text.
        EXPECT_EQ(n.IsNull(), c.found == nullptr);
        EXPECT_EQ(n.Name(), QString::fromLatin1(c.found ? c.found : ""));
        EXPECT_EQ(n.Text(), QString::fromLatin1(c.text));
    }
    // A missing file gives an empty document: no node at all.
    EXPECT_TRUE(kzProjectFile(FDir.filePath("none.zproj"))->SubNode({}, "Project").IsNull());
}

// These calls change nothing and return null or empty results; Test2 only logs, naming itself and
// the packages.
TEST_F(ProjectFilesTest, OperationsThatDoNothing)
{
    const QString lFile = write("mod/tst_gen_hello.zproj", cProject);
    const IkzProjectFilePtr p = kzProjectFile(lFile);
    const TkzProjectNode lGroup = p->SubNode(p->SubNode({}, "Project"), "PropertyGroup");
    // The project file name stays, as Filename and the missing other.zproj below show.
    EXPECT_TRUE(p->ChangeProjectFilename(FDir.filePath("mod/other.zproj")).IsNull());
    EXPECT_TRUE(p->NodeByNameAttributeValue("Platform", "Name", "Win32").IsNull());
    EXPECT_TRUE(p->NodeListByName("PropertyGroup").isEmpty());
    EXPECT_TRUE(p->NodeListByNameWithoutAttribute("PropertyGroup", "Condition").isEmpty());
    EXPECT_TRUE(p->NodeListByNameAndAttribute("Platform", "Name", "Win32").isEmpty());
    EXPECT_TRUE(p->SetTextForSubNode(lGroup, "ProjectGuid", "{1}").IsNull());
    EXPECT_TRUE(p->Test().isEmpty());
    kz::TkzLogCapture lCapture;
    p->Test2();
    EXPECT_TRUE(lCapture.Contains("Test2")) << lCapture.Lines().join('\n').toStdString();
    EXPECT_TRUE(lCapture.Contains("rtl;vcl")) << lCapture.Lines().join('\n').toStdString();
    EXPECT_EQ(p->Filename(), lFile);
    EXPECT_EQ(p->GetGUID(), "{00000000-0000-0000-0000-000000000000}");
    // Saved as it was read: nothing changed the document or its file name.
    p->SaveToFile();
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("mod/other.zproj")));
    EXPECT_EQ(kzProjectFile(lFile)->GetGUID(), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(kzProjectFile(lFile)->GetOutputDir(), "../../../moduledir");
}

// SetOutputDir creates the folder, spaces and non-ASCII letters included, and stores the path as
// given.
TEST_F(ProjectFilesTest, OutputDirIsCreated)
{
    const QString lFile = write("modules/tst/tst_gen_hello/tst_gen_hello.zproj", cProject);
    const IkzProjectFilePtr p = kzProjectFile(lFile);
    const QString lOut = FDir.filePath("build/out dir/ä");
    ASSERT_FALSE(QFileInfo::exists(lOut));
    p->SetOutputDir(lOut);
    EXPECT_TRUE(QFileInfo(lOut).isDir());
    EXPECT_EQ(p->GetOutputDir(), lOut);
    // A relative folder is taken below the project file's folder.
    p->SetOutputDir("lib");
    EXPECT_TRUE(QFileInfo(FDir.filePath("modules/tst/tst_gen_hello/lib")).isDir());
    p->SaveToFile();
    EXPECT_EQ(kzProjectFile(lFile)->GetOutputDir(), "lib");
}

TEST_F(ProjectFilesTest, MissingOrBrokenProjectFile)
{
    // A missing file gives an empty document with empty defaults, while malformed XML throws while
    // loading.
    const IkzProjectFilePtr p = kzProjectFile(FDir.filePath("none.zproj"));
    EXPECT_EQ(p->GetOutputDir(), "");
    EXPECT_FALSE(p->GetUsePackages());
    EXPECT_THROW(kzProjectFile(write("broken.zproj", "<Project><PropertyGroup>")), kz::EkzException);
}

// Only the first library line is renamed; it is matched regardless of the capital L and written in
// lower case, and the second library line stays.
TEST_F(ProjectFilesTest, MainSourceNamesItsFile)
{
    const QString lFile = write("tst_gen_hello.cpp", "// Library default_template;\n"
                                                     "// library second;\n"
                                                     "static void startUpLog()\n"
                                                     "{\n"
                                                     "    kz::TkzLog::Send(QStringLiteral(\"Module: default_template\"));\n"
                                                     "}\n");
    kzMainSourceFile(lFile)->ChangeDprFilename()->SetCaptionForCodeSite()->SaveToFile();
    EXPECT_EQ(read(lFile), "// library tst_gen_hello;\n"
                           "// library second;\n"
                           "static void startUpLog()\n"
                           "{\n"
                           "    kz::TkzLog::Send(QStringLiteral(\"Module: tst_gen_hello\"));\n"
                           "}\n");
    // A missing main source throws, unlike a missing project file.
    EXPECT_THROW(kzMainSourceFile(FDir.filePath("none.cpp")), kz::EkzException);
}
