// paperforge's main class: the campus frame with its own form.
#pragma once

#include "modules/campus/frame/campusmodule.h"

namespace paperforge {

class TzentriveModuleMain : public zentrive::campus::TzentriveCampusModule
{
public:
    TzentriveModuleMain();
    // Reloads areas and documents in the form.
    void RefreshData() override;

protected:
    QWidget *CreateConfigForm() override;
    void StartUp() override;
};

} // namespace paperforge
