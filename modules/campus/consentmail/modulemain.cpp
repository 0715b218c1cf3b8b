/*
 * Module entry for consentmail: builds its form through the framework helper, signals a view
 * change at start-up and, on refresh, re-runs the form's current mode before telling the host that
 * the result set changed.
 */
#include "modules/campus/consentmail/modulemain.h"
#include "modules/campus/consentmail/configform.h"

namespace consentmail {

TzentriveModuleMain::TzentriveModuleMain()
    : TzentriveCampusModule({2001, 110, QStringLiteral("P7: Email-Freigaben")})
{
    FInfo.FActivePresets = 0;
}

QWidget *TzentriveModuleMain::CreateConfigForm()
{
    return zentrive::CreateFormWithModule<TformConfigForm>(this);
}

void TzentriveModuleMain::StartUp()
{
    FireViewChange();
}

void TzentriveModuleMain::RefreshData()
{
    if (auto *lForm = qobject_cast<TformConfigForm *>(FConfigForm.data()))
        lForm->ReloadMode();
    FireResultSetChanged();
}

} // namespace consentmail

ZENTRIVE_MODULE(consentmail::TzentriveModuleMain)
