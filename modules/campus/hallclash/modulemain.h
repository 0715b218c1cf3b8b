// hallclash's main class: the campus frame with its own form and the conflict list as result set.
#pragma once

#include "modules/campus/frame/campusmodule.h"

namespace hallclash {

class TzentriveModuleMain : public zentrive::campus::TzentriveCampusModule
{
public:
    TzentriveModuleMain();
    // The conflict list of the form's date range as the module's result set; tells the host.
    void RefreshData() override;

protected:
    QWidget *CreateConfigForm() override;
    void StartUp() override;
};

} // namespace hallclash
