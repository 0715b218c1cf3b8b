/*
 * Module class of the settings editor, exported through ZENTRIVE_MODULE. The config form is
 * created on the first GetConfigForm call. RefreshData reloads the form only once it exists and
 * always notifies the host. FreeEveryThing drops the form pointer after the base releases
 * everything.
 */
#include "modules/admin/setupdesk/modulemain.h"
#include "modules/admin/setupdesk/configform.h"

#include "modules/admin/frame/adminmodule.h"

namespace setupdesk {

TzentriveModuleMain::TzentriveModuleMain()
{
    zentrive::admin::SetAdminModuleInfo(FInfo, FView, 1002, 10, QStringLiteral("Einstellungen"));
}

TzentriveModuleMain::~TzentriveModuleMain() = default;

QWidget *TzentriveModuleMain::GetConfigForm()
{
    // FConfigForm is a QPointer, so it reads null again once the form is destroyed, and a new form
    // is then built.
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
