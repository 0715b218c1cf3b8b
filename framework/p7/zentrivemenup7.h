// Popup menus for course rows and data-source rows of campus grids (see zentrivemenu.h for
// the builder). Each button opens the campus page of the id the form's callback returns.
//
// Usage (course grid; the form returns the current row's course id):
//   FMenuP7Course = zentriveMenuP7Course(ModuleID())
//       ->P7Root(webRoot)->BarManager(this)->PopupMenu(coursePopup)
//       ->AddButtonsToPopupMenu(zmP7CourseButtons()->AddSeparator()->btnCourseDetails()
//                                   ->btnCourseLog()->btnCourseParticipants()->btnCourseSchedule()->AsList(), 1)
//       ->SetIFunc(QStringLiteral("courseid"), [this] { return CurCourseID(); });
//   Action names: "bbCourse" + short + (module id * 100 + counter), e.g. "bbCourseCourseLog200401".
//
// Data-source grid: callback "datasourceid"; the module id is always 0, so two data-source
// menus on one form need different counters:
//   zentriveMenuP7DataSource()->P7Root(webRoot)->BarManager(this)->PopupMenu(popup)
//       ->AddButtonsToPopupMenu(zmP7DataSourceButtons()->btnProperties()->AsList(), 3)
//       ->SetIFunc(QStringLiteral("datasourceid"), [this] { return CurDataSourceID(); });
#pragma once

#include "framework/p7/zentrivemenu.h"

namespace zentrive {

// {7A29465E-7647-4D48-AE36-3FDBCE2D4DD9}
class IzmP7CourseButtons;
using IzmP7CourseButtonsPtr = std::shared_ptr<IzmP7CourseButtons>;
class IzmP7CourseButtons : public IzmButtons
{
public:
    virtual IzmP7CourseButtonsPtr AddSeparator() = 0;
    virtual IzmP7CourseButtonsPtr btnCourseDetails() = 0;
    virtual IzmP7CourseButtonsPtr btnCourseLog() = 0;
    virtual IzmP7CourseButtonsPtr btnCourseParticipants() = 0;
    virtual IzmP7CourseButtonsPtr btnCourseSchedule() = 0;
    virtual IzmP7CourseButtonsPtr btnCourseConflictsList() = 0;
};

// {500656EE-946C-4CE9-88BC-AC7F04C45F05}
class IzmP7DataSourceButtons;
using IzmP7DataSourceButtonsPtr = std::shared_ptr<IzmP7DataSourceButtons>;
class IzmP7DataSourceButtons : public IzmButtons
{
public:
    virtual IzmP7DataSourceButtonsPtr AddSeparator() = 0;
    virtual IzmP7DataSourceButtonsPtr btnProperties() = 0;
};

// Course buttons, ids 1 to 5 (5, the conflict list, takes no id).
const TzmRecTable &zmP7CourseTable();
// Data-source button, id 1.
const TzmRecTable &zmP7DataSourceTable();

class TzentriveMenuP7Course : public TzentriveMenu
{
public:
    void ButtonClick(QAction *mSender) override;
    TzmRec GetRecByID(int mId) const override;
};

class TzentriveMenuP7DataSource : public TzentriveMenu
{
public:
    void ButtonClick(QAction *mSender) override;
    TzmRec GetRecByID(int mId) const override;
};

IzmP7CourseButtonsPtr zmP7CourseButtons();
IzmP7DataSourceButtonsPtr zmP7DataSourceButtons();
// Category "Course", the given module id.
IzentriveMenuPtr zentriveMenuP7Course(int mModuleID);
// Category "DataSource", module id 0.
IzentriveMenuPtr zentriveMenuP7DataSource();

} // namespace zentrive
