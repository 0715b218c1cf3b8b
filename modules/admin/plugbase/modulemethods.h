// plugbase's build tools: the module libraries of an installation, building a module from its
// source project with the build command file, and the generated lines of a module's main unit.
#pragma once

#include "framework/contract/zentrivemodule.h"
#include "framework/files/zentrivemodulefiles.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kz {
class IkzDataset;
using IkzDatasetPtr = std::shared_ptr<IkzDataset>;
class IkzSList;
using IkzSListPtr = std::shared_ptr<IkzSList>;
class IkzJson;
using IkzJsonPtr = std::shared_ptr<IkzJson>;
} // namespace kz

namespace plugbase {

struct TkzModuleCompileRec
{
    QString Filename;
    qint64 FileSize = 0;
    QString FullFilename;
    QString Msg;
    QDateTime Stamp;
    bool Success = false;
};

// Runs a program with its arguments (never through a shell) and returns what it printed on
// standard output and standard error, decoded once.
class TkzDos
{
public:
    static QString GetOutput(const QString &mProgram, const QStringList &mArguments, const QString &mWorkingDir);
};

class TzentriveModuleMethods
{
public:
    explicit TzentriveModuleMethods(zentrive::IzentriveModule *mModule) : FModule(mModule) {}

    QString CompiledModulesPath() const;
    QString ZentriveCmdFilename() const;
    QString CompileCmdFilename() const;
    // modules/<file name up to the first "_">/<file name> of the owning module.
    QString CurrentSourcePath() const;
    QString ProjectFilename() const;
    // The same for the `filename` of the current record, taken up to its first ".".
    QString SourcePath(const kz::IkzDatasetPtr &mDataset) const;
    QString ProjectFilename(const kz::IkzDatasetPtr &mDataset) const;
    // Every library of moduledir merged with table `modules` of zentrive.db.
    kz::IkzDatasetPtr LoadAllModules();
    TkzModuleCompileRec CompileModule(const QString &mModuleName, const QString &mOutputDir = QString());
    // Sets the "modsubdir=" and "mod=" lines of the build command file; returns its path.
    QString PrepareCompileCmdFile(const zentrive::IzentriveModuleFilesPtr &mFiles);
    kz::IkzSListPtr ModuleMainCreateInfoRegion(const QString &mCategory, const QString &mCaption);
    kz::IkzSListPtr ModuleMainCreateViewRegion(bool mShowDataPane, int mPresetPaneWidth, bool mHideTreeList,
                                               const QString &mCurrent);
    kz::IkzSListPtr ModuleMainCreateViewRegion(const kz::IkzJsonPtr &mJson);
    // Replaces the content of region mCaption in mLines; nothing changes without both markers.
    static void ReplaceRegion(const kz::IkzSListPtr &mLines, const QString &mCaption, const kz::IkzSListPtr &mNewLines,
                              const QString &mMarkerPrefix = QString());
    // The object's own serialisation: {"FModule": {}} ({"FModule": null} without a module).
    kz::IkzJsonPtr ToJson() const;

private:
    zentrive::IzentriveModule *FModule;
};

} // namespace plugbase
