// gridshipper's main class: the campus frame, the table list from its cache table or the
// server, and the export options in the configuration JSON.
#pragma once

#include "modules/campus/frame/campusmodule.h"
#include "modules/campus/gridshipper/methods.h"

namespace gridshipper {

class TformConfigForm;

class TzentriveModuleMain : public zentrive::campus::TzentriveCampusModule
{
public:
    TzentriveModuleMain();
    // Shows the wait cursor and does nothing else.
    void RefreshData() override;
    // The four options and "selectedtables", then the base keys.
    QString CurrentConfigToJson() override;
    void CurrentConfigFromJson(const QString &mJson) override;

protected:
    QWidget *CreateConfigForm() override;
    void StartUp() override;

private:
    TformConfigForm *form();
    TzentriveModuleMethods FMethods;
};

} // namespace gridshipper
