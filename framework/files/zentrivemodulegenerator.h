// The generator steps for a module's source project: folders, the copy from a template, the
// project files, the ids in the constants file and the rows in zentrive.db. Only these steps
// create folders or files; the run-time module files service never does.
#pragma once

#include "framework/files/kzprojectfile.h"
#include "framework/files/zentrivemodulefiles.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace kz {
class TkzConnection;
using TkzConnectionPtr = std::shared_ptr<TkzConnection>;
class IkzDataset;
using IkzDatasetPtr = std::shared_ptr<IkzDataset>;
} // namespace kz

namespace zentrive {

// Patterns of the constants file's lines. Captions are quoted like Pascal strings: an
// apostrophe inside is doubled.
namespace rxConstants {
inline constexpr const char *Group = R"(//\s+cgc_(\w+);\s+// (\w+)\s*)";
inline constexpr const char *Category = R"(\s+cci_(\w+)\s+= cCatBase \*\s+(\d+); ccc_\w+\s+= '((?:[^']|'')+)';\s*)";
inline constexpr const char *GroupCategory =
    R"(\s+cci_(?<cat>[^ ]+)\s*= cCatBase \*\s*(?<id>\d+); ccc_\k<cat>\s*= '(?<caption>(?:[^']|'')+)';)";
inline constexpr const char *Module = R"(\s+cmi_(\w+)_(\w+)_(\w+)\s+= (\d+); cmc_(\w+)\s+= '((?:[^']|'')+)'\s*)";
inline constexpr const char *GroupModule =
    R"(\s+cmi_(?<mod>[^ ]+)\s*= \s*(?<id>\d+); cmc_\k<mod>\s*= '(?<caption>(?:[^']|'')+)';)";
} // namespace rxConstants

// The lines of the constants file's layouts. Apostrophes of captions are doubled; a caption
// with a line break or another control character raises (it would split the line).
ZENTRIVE_API QString ConstantsGroupLine(const QString &mShort, const QString &mCaption);
ZENTRIVE_API QString ConstantsCategoryLine(const QString &mShort, int mID, const QString &mCaption);
ZENTRIVE_API QString ConstantsGroupCategoryLine(const QString &mCategory, int mID);
ZENTRIVE_API QString ConstantsModuleLine(const QString &mShort, int mID, const QString &mCaption);
ZENTRIVE_API QString ConstantsGroupModuleLine(const QString &mModule, int mID, const QString &mGroup,
                                              const QString &mCaption);

struct TzentriveCatModRec
{
    int ID = 0;
    QString Short;
    QString Caption;
};

// A caption as the constants file quotes it, and back.
ZENTRIVE_API QString ConstantsQuoted(const QString &mCaption);
ZENTRIVE_API QString ConstantsUnquoted(const QString &mQuoted);

class ZENTRIVE_API TzentriveModuleGenerator
{
public:
    // Parses the name (an invalid name, or a caption with a control character, raises before
    // anything is written) and creates the group and module folders.
    explicit TzentriveModuleGenerator(const QString &mName);

    IzentriveModuleFilesPtr Files() const { return FFiles; }
    int ModuleID() const { return FModuleID; }
    int CategoryID() const { return FCategoryID; }
    // The module name after its second "_" (grp_cat_report gives report).
    QString ModuleNameShort() const;

    // Copies the template's files into the module folder (names in lower case); an existing
    // target raises.
    void CopyModuleFilesFromTemplate(const QString &mTemplate = QString());
    // Category / module names of the group's region of the constants file (mFile or the program's).
    QStringList GetCategoryList(const QString &mFile, const QString &mGroup);
    QStringList GetModuleList(const QString &mFile, const QString &mGroup);
    int GetNextFreeIDInCategory();
    int GetNextFreeIDInModule();
    // Project file and main source for the module; the ids of the constants file (assigned
    // when missing); the info region of the main unit.
    void InitProjectFiles();
    // The category (looked up by name, created when missing) and the module row in zentrive.db.
    void InitDatabase(const kz::TkzConnectionPtr &mConnection);
    void DBCreateNewCategory(const kz::TkzConnectionPtr &mConnection, const TzentriveCatModRec &mRecord);
    // Project file and main source under the new name, carrying the new name (a name outside
    // the rule of the module files raises).
    void RenameModule(const QString &mNewName);

    // Tables from the constants file's regions "groups", "categories" and "modules".
    void ReadGroups();
    void ReadCategories();
    void ReadModules();
    kz::IkzDatasetPtr Table(const QString &mKey) const { return FTables.value(mKey); }
    // The region lines of those tables (nothing is written).
    QStringList WriteGroups();
    QStringList WriteCategories();
    QStringList WriteModules();
    // Writes region lines back into the constants file.
    void SaveConstantsRegion(const QString &mRegion, const QStringList &mLines);

    IkzProjectFilePtr ProjectFile() const;
    IkzMainSourceFilePtr DprFile() const;
    // The main unit's C++ source.
    QString MainSourceFilename() const;

private:
    void setupProjectFile(const IkzProjectFilePtr &mFile, const QString &mName);
    IzentriveModuleFilesPtr FFiles;
    int FModuleID = 0;
    int FCategoryID = 0;
    QMap<QString, kz::IkzDatasetPtr> FTables;
};

} // namespace zentrive
