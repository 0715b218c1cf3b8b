// consentmail's main class: the campus frame with its own form.
#pragma once

#include "modules/campus/frame/campusmodule.h"

namespace consentmail {

class TformConfigForm;

class TzentriveModuleMain : public zentrive::campus::TzentriveCampusModule
{
public:
    TzentriveModuleMain();
    // Reloads the current mode and tells the host.
    void RefreshData() override;

protected:
    QWidget *CreateConfigForm() override;
    void StartUp() override;
};

} // namespace consentmail
