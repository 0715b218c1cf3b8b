/*
 * Plugs the lecturetrail form into the campus frame: the form supplies the grid's popup menu,
 * start-up picks the first semester, and each refresh replaces the result set FDS with the log the
 * form loads.
 */
#include "modules/campus/lecturetrail/modulemain.h"
#include "modules/campus/lecturetrail/configform.h"

#include <QComboBox>
#include <QMenu>

namespace lecturetrail {

TzentriveModuleMain::TzentriveModuleMain()
    : TzentriveCampusModule({2004, 113, QStringLiteral("P7: LogView Veranstaltungen")})
{
}

QWidget *TzentriveModuleMain::CreateConfigForm()
{
    return new TformConfigForm(this);
}

QMenu *TzentriveModuleMain::GetGridPopupMenu()
{
    // Without a form of this type there is no menu, and the grid gets null.
    auto *lForm = qobject_cast<TformConfigForm *>(GetConfigForm());
    return lForm ? lForm->PopupMenu1 : nullptr;
}

void TzentriveModuleMain::StartUp()
{
    FireDataViewConfig();
    auto *lForm = qobject_cast<TformConfigForm *>(GetConfigForm());
    if (!lForm)
        return;
    // Setting index 0 emits no change when 0 is already current, so the change handler is called
    // directly to load the courses either way.
    lForm->cbSemester->setCurrentIndex(0);
    lForm->cbSemesterChange();
}

void TzentriveModuleMain::RefreshData()
{
    auto *lForm = qobject_cast<TformConfigForm *>(GetConfigForm());
    if (!lForm)
        return;
    // FDS is replaced by whatever LoadLog returns, so the previous result set is dropped on every
    // refresh.
    FDS = lForm->LoadLog();
}

} // namespace lecturetrail

ZENTRIVE_MODULE(lecturetrail::TzentriveModuleMain)
