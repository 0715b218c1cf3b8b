// The module manager's operations as the main window offers them: finds a module's library
// by its id, loads and binds it, shows its result set and panes, and releases it again.
// Stateless: the records and states are the window's TModuleManager's.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QString>
#include <QStringList>

namespace zentrive::host {

class TformMain;

class TMain
{
public:
    TMain() = delete;

    // The loaded module; loads it first when needed. Raises a German message naming the
    // module and the cause when there is no module.
    static IzentriveModulePtr ModuleByID(TformMain &mMain, qint32 mModuleID);
    // None when the module cannot be loaded; mError (when given) then holds the reason.
    static IzentriveModulePtr LoadModuleByID(TformMain &mMain, qint32 mModuleID, QString *mError = nullptr);
    // Loads and binds (handle, registry, six handlers, layout).
    static IzentriveModulePtr LoadModuleByFilename(TformMain &mMain, const QString &mLibraryPath,
                                                   QString *mError = nullptr);
    // FreeEveryThing, drop every reference, detach form and grid, unload.
    static void FreeModuleByID(TformMain &mMain, qint32 mModuleID);
    static void ShowResultSet(TformMain &mMain, const IzentriveModulePtr &mModule);
    static void ShowDataPane(TformMain &mMain, bool mVisible);
    static void ShowPresetPane(TformMain &mMain, int mWidth);
    static void ShowTreeListPane(TformMain &mMain, bool mVisible);
    static void ToggleTreeListVisibility(TformMain &mMain);
    static void SetLabelForModule(TformMain &mMain, const IzentriveModulePtr &mModule);
    // TCommon::ScanForNewModules: the messages of libraries whose row could not be added.
    static QStringList ScanForNewModules(const IzentriveModulePtr &mModule);
    // One tree row for a loaded module: id = module id, parentid = Info.CategoryID, Info.Caption.
    static void AppendModuleToTreeList(TformMain &mMain, qint32 mModuleID);
    // Kind of a tree node id.
    static TzentriveNodeType NodeType(qint32 mNodeID);
};

} // namespace zentrive::host
