// feedglance's main class: the campus frame with its own form; the form's description is
// saved before the form goes.
#pragma once

#include "modules/campus/frame/campusmodule.h"

namespace feedglance {

class TzentriveModuleMain : public zentrive::campus::TzentriveCampusModule
{
public:
    TzentriveModuleMain();
    // Tells the host when a Pq7 connection exists; publishes no result set of its own.
    void RefreshData() override;
    void FreeEveryThing() override;

protected:
    QWidget *CreateConfigForm() override;
    void StartUp() override;
};

} // namespace feedglance
