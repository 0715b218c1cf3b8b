/*
 * Plugs hallclash into the campus frame: the host gets a TformConfigForm, and each refresh takes
 * that form's conflict query as the result set.
 */
#include "modules/campus/hallclash/modulemain.h"
#include "modules/campus/hallclash/configform.h"

namespace hallclash {

TzentriveModuleMain::TzentriveModuleMain()
    : TzentriveCampusModule({2007, 114, QStringLiteral("P7: Raumkonflikte")})
{
}

QWidget *TzentriveModuleMain::CreateConfigForm()
{
    return new TformConfigForm(this);
}

void TzentriveModuleMain::StartUp()
{
    FireViewChange();
}

void TzentriveModuleMain::RefreshData()
{
    auto *lForm = qobject_cast<TformConfigForm *>(GetConfigForm());
    // Without such a form FDS is cleared rather than left with an older list.
    FDS = lForm ? lForm->ConflictQuery() : nullptr;
    FireResultSetChanged();
}

} // namespace hallclash

ZENTRIVE_MODULE(hallclash::TzentriveModuleMain)
