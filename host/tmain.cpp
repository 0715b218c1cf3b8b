#include "host/tmain.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "framework/helpers/tcommon.h"
#include "host/datagrid.h"
#include "host/formhelpers.h"
#include "host/formmain.h"
#include "host/moduleloader.h"
#include "host/programfolder.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zentrive::host {

IzentriveModulePtr TMain::ModuleByID(TformMain &mMain, qint32 mModuleID)
{
    if (IzentriveModulePtr lModule = mMain.FModuleList.value(mModuleID))
        return lModule;
    QString lError;
    LoadModuleByID(mMain, mModuleID, &lError);
    IzentriveModulePtr lModule = mMain.FModuleList.value(mModuleID);
    if (!lModule)
        kz::kzRaise(QStringLiteral("Das Modul %1 kann nicht geladen werden: %2").arg(mModuleID).arg(lError));
    return lModule;
}

IzentriveModulePtr TMain::LoadModuleByID(TformMain &mMain, qint32 mModuleID, QString *mError)
{
    auto lFail = [mError](const QString &mText) -> IzentriveModulePtr {
        if (mError)
            *mError = mText;
        return nullptr;
    };
    if (!mMain.FServices)
        return lFail(QStringLiteral("Kein Datenmodul vorhanden."));
    const std::optional<TModuleRow> lRow = mMain.FServices->ModuleRow(mModuleID);
    if (!lRow)
        return lFail(QStringLiteral("Kein Eintrag in der Tabelle \"modules\"."));
    if (lRow->Filename.trimmed().isEmpty())
        return lFail(QStringLiteral("Der Eintrag in der Tabelle \"modules\" nennt keine Datei."));
    const QString lPath = TModuleLoader::LibraryPath(HostProgramFolder(), lRow->Filename.trimmed());
    if (lPath.isEmpty())
        return lFail(QStringLiteral("Der Dateiname \"%1\" ist ungültig.").arg(lRow->Filename));
    IzentriveModulePtr lModule = LoadModuleByFilename(mMain, lPath, mError);
    if (!lModule)
        return nullptr;
    if (lModule->ID() != mModuleID)
        kz::TkzLog::SendWarning(QStringLiteral("Modul %1 meldet die ID %2").arg(mModuleID).arg(lModule->ID()));
    mMain.FModuleList.insert(lModule->ID(), lModule);
    return lModule;
}

IzentriveModulePtr TMain::LoadModuleByFilename(TformMain &mMain, const QString &mLibraryPath, QString *mError)
{
    TModuleLoadResult lLoaded = TModuleLoader::Load(mLibraryPath);
    if (!lLoaded.Module) {
        kz::TkzLog::SendWarning(lLoaded.Error);
        if (mError)
            *mError = lLoaded.Error;
        return nullptr;
    }
    IzentriveModulePtr lModule = lLoaded.Module;
    lModule->SetHandle(lLoaded.Handle);
    if (mMain.FServices)
        lModule->SetConnections(mMain.FServices->Connections());
    TzentriveModuleEvents &lEvents = lModule->Events();
    TformMain *lMain = &mMain;
    lEvents.FOnResultSetChanged = [lMain](IzentriveModule *mSender) { lMain->DoResultSetChanged(mSender); };
    lEvents.FOnDataViewConfig = [lMain](IzentriveModule *mSender) { lMain->DoDataViewConfig(mSender); };
    lEvents.FOnViewChange = [lMain](IzentriveModule *mSender) { lMain->DoViewChange(mSender); };
    lEvents.FOnModuleListChanged = [lMain](IzentriveModule *mSender) { lMain->DoModuleListChanged(mSender); };
    lEvents.FOnModuleRelease = [lMain](qint32 mModuleID) { lMain->DoModuleRelease(mModuleID); };
    lEvents.FOnConnectionEvent = [lMain](const QString &mShort, qint32 mActive, const QString &mData) {
        lMain->DoConnectionEvent(mShort, mActive, mData);
    };
    if (mMain.FServices) {
        lModule->Layout().FIconList = mMain.FServices->ModuleIcons();
        lModule->Layout().FModuleBaseLayout = mMain.FServices->ModuleBaseLayout();
    }
    return lModule;
}

void TMain::FreeModuleByID(TformMain &mMain, qint32 mModuleID)
{
    IzentriveModulePtr lModule = mMain.FModuleList.value(mModuleID);
    if (!lModule)
        return;
    // Nothing of the host may point into the module once its library goes.
    if (mMain.FGridModule == lModule.get()) {
        mMain.FDataGrid->Unbind();
        mMain.FGridModule = nullptr;
    }
    QPointer<QWidget> lForm = mMain.FEmbeddedForms.take(mModuleID);
    if (lForm && mMain.FModuleFormItem->Control() == lForm.data()) {
        mMain.FModuleFormItem->TakeControl();
        mMain.FModuleFormItem->setVisible(false);
    }
    if (lForm) {
        lForm->hide();
        lForm->setParent(nullptr);
    }
    lModule->FreeEveryThing();
    const kz::Handle lHandle = lModule->Handle();
    lModule->Events() = TzentriveModuleEvents();
    std::weak_ptr<IzentriveModule> lWatch = lModule;
    mMain.FModuleList.remove(mModuleID);
    if (mMain.FCurrentModule == lModule)
        mMain.FCurrentModule.reset();
    lModule.reset();
    if (!lWatch.expired()) {
        kz::TkzLog::SendError(QStringLiteral("Modul %1 wird noch verwendet und bleibt geladen.").arg(mModuleID));
        return;
    }
    // A form the module did not free itself goes before its code does.
    delete lForm.data();
    TModuleLoader::Unload(lHandle);
}

void TMain::ShowResultSet(TformMain &mMain, const IzentriveModulePtr &mModule)
{
    if (!mModule)
        return;
    mMain.SetView(mModule->View().FCurrent);
    mMain.FDataGrid->Bind(mModule->ResultSet());
    mMain.FGridModule = mModule->ResultSet() ? mModule.get() : nullptr;
}

void TMain::ShowDataPane(TformMain &mMain, bool mVisible)
{
    mMain.FDataPane->setVisible(mVisible);
    auto *lBox = qobject_cast<QVBoxLayout *>(mMain.FSettingsGroup->parentWidget()->layout());
    if (!lBox)
        return;
    // Visible data pane: the settings group keeps its height at the top; hidden: it fills.
    lBox->setStretchFactor(mMain.FSettingsGroup, mVisible ? 0 : 1);
    lBox->setAlignment(mMain.FSettingsGroup, mVisible ? Qt::AlignTop : Qt::Alignment());
    // The embedded form fills its item: at the form's own height above the data pane,
    // the whole height without it.
    if (TkzLayoutItem *lItem = mMain.FModuleFormItem) {
        const QWidget *lForm = lItem->Control();
        const int lHeight = lForm ? lForm->property(TformMain::FormHeightProperty).toInt() : 0;
        if (mVisible && lHeight > 0) {
            lItem->setFixedHeight(lHeight);
        } else if (!mVisible) {
            lItem->setMinimumHeight(0);
            lItem->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
}

void TMain::ShowPresetPane(TformMain &mMain, int mWidth)
{
    if (mWidth != 0) {
        mMain.FPresetPane->setVisible(true);
        QList<int> lSizes = mMain.FPresetSplitter->sizes();
        const int lTotal = lSizes.value(0) + lSizes.value(1);
        mMain.FPresetSplitter->setSizes({qMax(0, lTotal - mWidth), mWidth});
        mMain.FPresetPane->setProperty("paneWidth", mWidth);
    } else {
        mMain.FPresetPane->setVisible(false);
    }
}

void TMain::ShowTreeListPane(TformMain &mMain, bool mVisible)
{
    mMain.FTreePane->setVisible(mVisible);
    mMain.FTreeToggle->setArrowType(mVisible ? Qt::LeftArrow : Qt::RightArrow);
    mMain.FTreeToggle->setProperty("imageIndex", mVisible ? 6 : 5);
}

void TMain::ToggleTreeListVisibility(TformMain &mMain)
{
    ShowTreeListPane(mMain, !mMain.FTreePane->isVisible());
}

void TMain::SetLabelForModule(TformMain &mMain, const IzentriveModulePtr &mModule)
{
    if (!mModule)
        return;
    mMain.FModuleCaption->setText(mModule->Info().FCaption);
    mMain.FModuleFilename->setText(mModule->Info().FFilename);
}

void TMain::ScanForNewModules(const IzentriveModulePtr &mModule)
{
    TCommon::ScanForNewModules(mModule);
}

void TMain::AppendModuleToTreeList(TformMain &mMain, qint32 mModuleID)
{
    IzentriveModulePtr lModule = mMain.FModuleList.value(mModuleID);
    if (!lModule)
        return;
    auto *lItem = new QTreeWidgetItem();
    lItem->setText(TformMain::colCaption, lModule->Info().FCaption);
    lItem->setData(TformMain::colId, Qt::DisplayRole, mModuleID);
    lItem->setData(TformMain::colParentId, Qt::DisplayRole, lModule->Info().FCategoryID);
    lItem->setData(TformMain::colModuleId, Qt::DisplayRole, mModuleID);
    lItem->setData(TformMain::colCatId, Qt::DisplayRole, lModule->Info().FCategoryID);
    mMain.FTreeList->addTopLevelItem(lItem);
}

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
