// lecturetrail's main class: the campus frame with its own form; its result set is the
// course log as the form shows it.
#pragma once

#include "modules/campus/frame/campusmodule.h"

class QMenu;

namespace lecturetrail {

class TformConfigForm;

class TzentriveModuleMain : public zentrive::campus::TzentriveCampusModule
{
public:
    TzentriveModuleMain();
    // Reads the log of the selected course into the result set (nothing without Pq7).
    void RefreshData() override;

protected:
    QWidget *CreateConfigForm() override;
    // The popup menu of the log grid.
    QMenu *GetGridPopupMenu() override;
    // Fires OnDataViewConfig and loads the courses of the current semester.
    void StartUp() override;
};

} // namespace lecturetrail
