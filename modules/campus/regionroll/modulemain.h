// regionroll's main class: the campus frame; Init makes sure the two host tables exist and are
// among the cached tables.
#pragma once

#include "modules/campus/frame/campusmodule.h"

namespace regionroll {

class TzentriveModuleMain : public zentrive::campus::TzentriveCampusModule
{
public:
    TzentriveModuleMain();
    // Nothing to refresh: the form reloads its list itself.
    void RefreshData() override {}

protected:
    QWidget *CreateConfigForm() override;
    void StartUp() override;
};

} // namespace regionroll
