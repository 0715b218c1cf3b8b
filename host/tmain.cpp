/*
 * Thin static front for the main window: each call forwards to the TformMain passed in, to its
 * module manager or, for the module scan, to TCommon, so TMain holds no state and results and
 * failures are those of the callee.
 */
#include "host/tmain.h"

#include "framework/helpers/tcommon.h"
#include "host/formmain.h"

namespace zentrive::host {

IzentriveModulePtr TMain::ModuleByID(TformMain &mMain, qint32 mModuleID)
{
    return mMain.Modules().ModuleByID(mModuleID);
}

IzentriveModulePtr TMain::LoadModuleByID(TformMain &mMain, qint32 mModuleID, QString *mError)
{
    // The error text, when there is one, comes from the module manager through mError; a null
    // mError is passed on as given.
    return mMain.Modules().Load(mModuleID, mError);
}

IzentriveModulePtr TMain::LoadModuleByFilename(TformMain &mMain, const QString &mLibraryPath, QString *mError)
{
    return mMain.Modules().LoadAndBind(mLibraryPath, mError);
}

void TMain::FreeModuleByID(TformMain &mMain, qint32 mModuleID) { mMain.Modules().Release(mModuleID); }

void TMain::ShowResultSet(TformMain &mMain, const IzentriveModulePtr &mModule) { mMain.ShowResultSet(mModule); }

void TMain::ShowDataPane(TformMain &mMain, bool mVisible) { mMain.ShowDataPane(mVisible); }

void TMain::ShowPresetPane(TformMain &mMain, int mWidth) { mMain.ShowPresetPane(mWidth); }

void TMain::ShowTreeListPane(TformMain &mMain, bool mVisible) { mMain.ShowTreeListPane(mVisible); }

void TMain::ToggleTreeListVisibility(TformMain &mMain) { mMain.ToggleTreeListVisibility(); }

void TMain::SetLabelForModule(TformMain &mMain, const IzentriveModulePtr &mModule) { mMain.SetLabelForModule(mModule); }

QStringList TMain::ScanForNewModules(const IzentriveModulePtr &mModule) { return TCommon::ScanForNewModules(mModule); }

void TMain::AppendModuleToTreeList(TformMain &mMain, qint32 mModuleID) { mMain.AppendModuleToTreeList(mModuleID); }

TzentriveNodeType TMain::NodeType(qint32 mNodeID)
{
    // Module nodes are category * 10000 + module id (1..9999).
    if (mNodeID % 10000 >= 1)
        return ntModule;
    if (mNodeID % 1000000 >= 1)
        return ntCategory;
    return ntSource;
}

} // namespace zentrive::host
