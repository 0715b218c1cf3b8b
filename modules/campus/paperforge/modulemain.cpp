/*
 * Ties paperforge's form to the campus frame, so start-up and every refresh reload areas and
 * documents in the form.
 */
#include "modules/campus/paperforge/modulemain.h"
#include "modules/campus/paperforge/configform.h"

namespace paperforge {

TzentriveModuleMain::TzentriveModuleMain()
    : TzentriveCampusModule({2009, 115, QStringLiteral("P7: Dokumente")})
{
}

QWidget *TzentriveModuleMain::CreateConfigForm()
{
    return new TformConfigForm(this);
}

void TzentriveModuleMain::StartUp()
{
    // The view change is announced before the first load.
    FireViewChange();
    RefreshData();
}

void TzentriveModuleMain::RefreshData()
{
    // Without a form of this type nothing is loaded.
    if (auto *lForm = qobject_cast<TformConfigForm *>(GetConfigForm()))
        lForm->LoadDocuments();
}

} // namespace paperforge

ZENTRIVE_MODULE(paperforge::TzentriveModuleMain)
