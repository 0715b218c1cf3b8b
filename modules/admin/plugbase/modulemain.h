// plugbase's main class: the module registry on the host database.
#pragma once

#include "framework/base/zentrivemodulebase.h"

namespace plugbase {

class TformConfigForm;

class TzentriveModuleMain : public zentrive::TzentriveModuleBase
{
public:
    TzentriveModuleMain();
    zentrive::IzentriveModulePtr Init() override;
    // The result set becomes all rows of table `modules`.
    void RefreshData() override;
    bool ModuleCheckOk() override { return true; }
    void ModuleListChanged() { FireModuleListChanged(); }

protected:
    QWidget *GetConfigForm() override;

private:
    QWidget *FConfigForm = nullptr;
};

} // namespace plugbase
