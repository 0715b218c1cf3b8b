/*
 * plugbase's main class registers itself as admin module 1005 in category 13 and creates its
 * config form once, on first request. RefreshData reloads table `modules` and signals a new result
 * set. The exported C factory is how the host gets an instance; the guard object is built with the
 * factory's address.
 */
#include "modules/admin/plugbase/modulemain.h"
#include "modules/admin/plugbase/configform.h"

#include "modules/admin/frame/adminmodule.h"

#include "Common/data/kzdataset.h"
#include "Common/log/kzlog.h"

namespace plugbase {

TzentriveModuleMain::TzentriveModuleMain()
{
    zentrive::admin::SetAdminModuleInfo(FInfo, FView, 1005, 13, QStringLiteral("Admin: Module einrichten"));
}

// The form is made only once and handed to the base class, which returns it on every call.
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

// C linkage and default visibility keep the symbol findable by this plain name in the shared
// library.
extern "C" __attribute__((visibility("default"))) zentrive::IzentriveModule *CreateZentriveModule()
{
    kz::TkzLog::Send(QStringLiteral("CreateZentriveMoudle"));
    auto *lModule = new plugbase::TzentriveModuleMain();
    kz::TkzLog::Send(QStringLiteral("Create success"));
    return static_cast<zentrive::IzentriveModule *>(lModule);
}

namespace {
// Built at library load, with an address inside this library like libraryPath in adminmodule.
const zentrive::TzentriveModuleLibraryGuard zentriveModuleLibraryGuard(
    reinterpret_cast<const void *>(&CreateZentriveModule));
}
