// setupdesk's main class: descriptor and view, the form created on the host's first request.
#pragma once

#include "framework/base/zentrivemodulebase.h"

#include <QPointer>

namespace setupdesk {

class TformConfigForm;

class TzentriveModuleMain : public zentrive::TzentriveModuleBase
{
public:
    TzentriveModuleMain();
    ~TzentriveModuleMain() override;

    zentrive::IzentriveModulePtr Init() override;
    // Rebuilds the tree from table `settings`, then tells the host.
    void RefreshData() override;
    bool ModuleCheckOk() override { return true; }
    void FreeEveryThing() override;

protected:
    QWidget *GetConfigForm() override;

private:
    QPointer<TformConfigForm> FConfigForm;
};

} // namespace setupdesk
