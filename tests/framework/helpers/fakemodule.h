// A module object for the TCommon tests: its descriptor, host database and module files are
// whatever the test sets. Also compiled into the scan fixture libraries.
#pragma once

#include "framework/contract/zentrivemodule.h"
#include "framework/files/zentrivemodulefiles.h"

namespace zt::test {

// Implements IzentriveModule over public fields that tests set directly. Apart from those fields,
// the methods return null, empty or fixed values.
class FakeModule : public zentrive::IzentriveModule
{
public:
    zentrive::TzentriveModuleInfo FInfo;
    zentrive::TzentriveModuleView FView;
    zentrive::TzentriveModuleData FData;
    zentrive::TzentriveModuleEvents FEvents;
    zentrive::TzentriveModuleLayout FLayout;
    zentrive::TzentriveModulePreset FPreset;
    zentrive::TzentriveConnections FConnections;
    // dbZentrive returns FDb, and ScanTest puts its SQLite connection here.
    kz::TkzConnectionPtr FDb;
    // ModuleFiles returns FFiles, and ScanTest sets it to module files whose DllDirname is the
    // scanned folder.
    zentrive::IzentriveModuleFilesPtr FFiles;
    kz::Handle FHandle = 0;

    QWidget *ConfigForm() override { return nullptr; }
    void SetConfigForm(QWidget *) override {}
    bool GridSelectWithCheckboxes() override { return false; }
    // The ID is read from FInfo.FID, so setting the descriptor also sets the ID.
    qint32 ID() override { return FInfo.FID; }
    zentrive::TzentriveTables Tables() override { return nullptr; }
    zentrive::TzentriveModuleInfo &Info() override { return FInfo; }
    zentrive::TzentriveModuleView &View() override { return FView; }
    zentrive::TzentriveModuleData &Data() override { return FData; }
    zentrive::TzentriveModuleEvents &Events() override { return FEvents; }
    zentrive::TzentriveModuleLayout &Layout() override { return FLayout; }
    zentrive::TzentriveModulePreset &Preset() override { return FPreset; }
    zentrive::TzentriveTable ResultSet() override { return nullptr; }
    QMenu *GridPopupMenu() override { return nullptr; }
    void SetTables(const zentrive::TzentriveTables &) override {}
    kz::Handle Handle() override { return FHandle; }
    void SetHandle(kz::Handle mHandle) override { FHandle = mHandle; }
    zentrive::TzentriveConnections Connections() override { return FConnections; }
    void SetConnections(const zentrive::TzentriveConnections &m) override { FConnections = m; }
    QString ActiveConnectionStrByIndex(const QString &, qint32) override { return {}; }
    // Always the empty JSON object, and CurrentConfigFromJson ignores its input.
    QString CurrentConfigToJson() override { return "{}"; }
    void CurrentConfigFromJson(const QString &) override {}
    kz::TkzConnectionPtr dbZentrive() override { return FDb; }
    kz::TkzConnectionPtr dbModule() override { return nullptr; }
    kz::TkzConnectionPtr GetUniConnection(const QString &) override { return nullptr; }
    // shared_from_this requires the object to be owned by a shared pointer already, as the
    // make_shared in ScanTest provides.
    zentrive::IzentriveModulePtr Init() override { return shared_from_this(); }
    bool ModuleCheckOk() override { return true; }
    zentrive::IzentriveModuleFilesPtr ModuleFiles() override { return FFiles; }
    void RefreshData() override {}
    void FreeEveryThing() override {}
    // The name is FInfo.FFilename, which the scan libraries set from the name they are built with,
    // such as "ztscan_alpha".
    QString ModuleName() override { return FInfo.FFilename; }
};

} // namespace zt::test
