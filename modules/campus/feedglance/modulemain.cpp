/*
 * Module entry for feedglance: creates its form directly, refreshes at start-up, and before the
 * framework frees everything asks a live form to post its pending description.
 */
#include "modules/campus/feedglance/modulemain.h"
#include "modules/campus/feedglance/configform.h"

#include "Common/log/kzlog.h"

namespace feedglance {

TzentriveModuleMain::TzentriveModuleMain()
    : TzentriveCampusModule({2016, 121, QStringLiteral("P7: Datenquellen-Überblick")})
{
    FInfo.FFilesize = 0;
}

QWidget *TzentriveModuleMain::CreateConfigForm()
{
    return new TformConfigForm(this);
}

void TzentriveModuleMain::StartUp()
{
    RefreshData();
}

void TzentriveModuleMain::RefreshData()
{
    try {
        // dbP7 may throw; such a failure is only logged, and no result-set change is fired.
        if (dbP7())
            FireResultSetChanged();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("dbP7"), e);
    }
}

void TzentriveModuleMain::FreeEveryThing()
{
    // A description typed last is kept before the form goes.
    if (auto *lForm = qobject_cast<TformConfigForm *>(FConfigForm.data()))
        lForm->SaveDetail();
    TzentriveCampusModule::FreeEveryThing();
}

} // namespace feedglance

ZENTRIVE_MODULE(feedglance::TzentriveModuleMain)
