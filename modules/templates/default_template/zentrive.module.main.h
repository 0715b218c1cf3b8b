// The module's main class: descriptor, view and its form.
#pragma once

#include "framework/base/zentrivemodulebase.h"

namespace zentrive_module {

class TzentriveModuleMain : public zentrive::TzentriveModuleBase
{
public:
    TzentriveModuleMain();
    // The result set: the rows the form shows.
    void RefreshData() override;

protected:
    QWidget *GetConfigForm() override;

private:
    QWidget *FConfigForm = nullptr;
};

} // namespace zentrive_module
