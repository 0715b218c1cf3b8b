#include "modules/admin/plugbase/modulemain.h"
#include "modules/admin/plugbase/configform.h"

#include "Common/data/kzdataset.h"
#include "Common/log/kzlog.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace plugbase {

namespace {
// The path of this library (empty when unknown).
QString ownLibraryPath();
} // namespace

TzentriveModuleMain::TzentriveModuleMain()
{
    FInfo.FID = 1005;
    FInfo.FCategoryID = 13;
    FInfo.FCaption = QStringLiteral("Admin: Module einrichten");
    FInfo.FMainVersion = QStringLiteral("1.0");
    FInfo.FModuleVersion = QStringLiteral("1.0");
    const QFileInfo lLibrary(ownLibraryPath());
    FInfo.FFilename = lLibrary.completeBaseName();
    FInfo.FFilesize = qint32(lLibrary.size());
    FView.FCurrent = zentrive::vtGrid;
    FView.FShowDataPane = false;
    FView.FPresetPaneWidth = 200;
    FView.FHideTreeList = false;
}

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
    zentrive::IzentriveModulePtr lResult = TzentriveModuleBase::Init();
    FireDataViewConfig();
    return lResult;
}

void TzentriveModuleMain::RefreshData()
{
    FDS = kz::kzDSTable(dbZentrive(), QStringLiteral("modules"));
    FireResultSetChanged();
}

} // namespace plugbase

extern "C" __attribute__((visibility("default"))) zentrive::IzentriveModule *CreateZentriveModule()
{
    kz::TkzLog::Send(QStringLiteral("CreateZentriveMoudle"));
    auto *lModule = new plugbase::TzentriveModuleMain();
    kz::TkzLog::Send(QStringLiteral("Create success"));
    return static_cast<zentrive::IzentriveModule *>(lModule);
}

namespace {
const zentrive::TzentriveModuleLibraryGuard zentriveModuleLibraryGuard(
    reinterpret_cast<const void *>(&CreateZentriveModule));
}

namespace plugbase {
namespace {
QString ownLibraryPath()
{
    Dl_info lInfo{};
    if (dladdr(reinterpret_cast<const void *>(&CreateZentriveModule), &lInfo) == 0 || !lInfo.dli_fname)
        return QString();
    return QString::fromLocal8Bit(lInfo.dli_fname);
}
} // namespace
} // namespace plugbase
