#include "modules/admin/setupdesk/modulemain.h"
#include "modules/admin/setupdesk/configform.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace setupdesk {

namespace {
// The path of this library (not of the host's executable).
QString libraryPath()
{
    Dl_info lInfo{};
    if (dladdr(reinterpret_cast<const void *>(&libraryPath), &lInfo) == 0 || !lInfo.dli_fname)
        return {};
    return QString::fromLocal8Bit(lInfo.dli_fname);
}
} // namespace

TzentriveModuleMain::TzentriveModuleMain()
{
    const QFileInfo lLibrary(libraryPath());
    FInfo.FID = 1002;
    FInfo.FCategoryID = 10;
    FInfo.FCaption = QStringLiteral("Einstellungen");
    FInfo.FMainVersion = QStringLiteral("1.0");
    FInfo.FModuleVersion = QStringLiteral("1.0");
    FInfo.FFilename = lLibrary.completeBaseName();
    FInfo.FFilesize = qint32(lLibrary.size());
    FView.FCurrent = zentrive::vtGrid;
    FView.FShowDataPane = false;
    FView.FPresetPaneWidth = 200;
    FView.FHideTreeList = false;
}

TzentriveModuleMain::~TzentriveModuleMain() = default;

QWidget *TzentriveModuleMain::GetConfigForm()
{
    if (!FConfigForm) {
        FConfigForm = new TformConfigForm(this);
        SetBaseConfigForm(FConfigForm);
    }
    return BaseConfigForm();
}

zentrive::IzentriveModulePtr TzentriveModuleMain::Init()
{
    zentrive::IzentriveModulePtr lSelf = TzentriveModuleBase::Init();
    RefreshData();
    return lSelf;
}

void TzentriveModuleMain::RefreshData()
{
    if (FConfigForm)
        FConfigForm->InitializeSettings();
    FireResultSetChanged();
}

void TzentriveModuleMain::FreeEveryThing()
{
    TzentriveModuleBase::FreeEveryThing();
    FConfigForm = nullptr;
}

} // namespace setupdesk

ZENTRIVE_MODULE(setupdesk::TzentriveModuleMain)
