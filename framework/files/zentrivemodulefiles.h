// The files and folders of one module, named from its library file name
// group_category_module (exactly two "_", optionally "|caption"), and the module ids
// of the constants file. At run time nothing here creates folders or files.
#pragma once

#include "framework/frameworkexport.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kz {
class IkzDataset;
using IkzDatasetPtr = std::shared_ptr<IkzDataset>;
} // namespace kz

namespace zentrive {

class IzentriveConstantsFile;
using IzentriveConstantsFilePtr = std::shared_ptr<IzentriveConstantsFile>;
class IzentriveModuleFiles;
using IzentriveModuleFilesPtr = std::shared_ptr<IzentriveModuleFiles>;

// The error text for a name without exactly two "_".
extern const char *const cModuleNameError;
// The error text for a name whose parts hold anything but letters a-z (any case) and digits.
extern const char *const cModuleNameRuleError;

// File extensions of a module's source project.
inline constexpr const char *cProjectFileExt = ".zproj";
inline constexpr const char *cMainSourceExt = ".cpp";
inline constexpr const char *cLibraryExt = ".so";

class ZT_FRAMEWORK_EXPORT IzentriveModuleFiles
{
public:
    virtual ~IzentriveModuleFiles() = default;
    // Folders below the program folder.
    virtual QString DataDir() const = 0;   // data/<module name>
    virtual QString GroupDir() const = 0;  // modules/<group>
    virtual QString ModuleDir() const = 0; // modules/<group>/<module name>
    virtual QString TempDir() const = 0;   // Temp
    // A new, empty in-memory table "i_catid;s255_caption"; logs the constants file's groups
    // (raises when the file cannot be read).
    virtual kz::IkzDatasetPtr GetCategoryDS() = 0;
    // Group short names of region "groups" of the constants file (mFile or the program's);
    // raises when the file cannot be read.
    virtual QStringList GetGroupList(const QString &mFile = QString()) = 0;
    // Parses the name; raises EkzException with cModuleNameError or cModuleNameRuleError for a
    // bad name.
    virtual IzentriveModuleFilesPtr Init(const QString &mName) = 0;
    virtual IzentriveModuleFilesPtr TemplateDir(const QString &mFolder) = 0;
    virtual QString TemplateDir() const = 0;
    virtual QString SimpleGroupName() const = 0;    // up to the first "_"
    virtual QString SimpleCategoryName() const = 0; // between the first and the second "_"
    virtual QString SimpleModuleName() const = 0;   // after the second "_"
    virtual QString ModuleName() const = 0;
    virtual QString GroupName() const = 0;
    virtual QString CatName() const = 0;
    virtual QString Caption() const = 0;
    virtual QString DataFilename() const = 0; // data/<module>/<module>.db
    virtual QString ModulesFolder() const = 0;
    virtual IzentriveConstantsFilePtr ConstantsFile() const = 0;
    virtual QString ConstantsFilename() const = 0;
    virtual QString ProjectFilename() const = 0;
    virtual QString DprFilename() const = 0;
    // The output folder of the project file when it exists, else moduledir.
    virtual QString DllDirname() const = 0;
    virtual QString DllFilename() const = 0;
    virtual QString MainFilename() const = 0;
    virtual QString ConfigFormFilename() const = 0;
    virtual QString MethodsFilename() const = 0;
    // Full names of sql/<module name>_*.sql.
    virtual QStringList SqlFileList() const = 0;
    virtual int ModuleID() const = 0;
    virtual int CategoryID() const = 0;
};

class ZT_FRAMEWORK_EXPORT IzentriveConstantsFile
{
public:
    virtual ~IzentriveConstantsFile() = default;
    // Id of the module in region "modules.<group>" (the last matching line), 0 when none.
    virtual int ModuleIDByName(const QString &mName) = 0;
};

// Raises EkzException for a name without exactly two "_".
IzentriveModuleFilesPtr zentriveModuleFiles(const QString &mName);
// The constants file of the program folder (whatever name is given).
IzentriveConstantsFilePtr zentriveConstantsFile(const QString &mFilename = QString());

} // namespace zentrive
