// hallclash's form: the days and rooms booked more than once in a date range (left) and the
// events of the chosen day and room (right); the list can be saved as a spreadsheet.
#pragma once

#include "modules/campus/frame/campusmodule.h"

#include "framework/p7/zentrivemenu.h"

class QAction;
class QDateEdit;
class QLabel;
class QMenu;

namespace kz {
class TkzGridView;
}

namespace hallclash {

class TformConfigForm : public zentrive::campus::TformCampusP7
{
    Q_OBJECT
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule);
    ~TformConfigForm() override;

    // (Re)loads the conflict list of the two dates into the conflict grid.
    void CheckConflicts();
    // The conflict query of the two dates, opened; none (message shown) when it fails.
    kz::IkzDatasetPtr ConflictQuery();
    // The events of the conflict grid's current row.
    void LoadEvents();

    kz::IkzDatasetPtr FEventDS;
    zentrive::IzentriveMenuPtr FMenuP7Course;
    kz::IkzDatasetPtr FMissingDS;

    QDateEdit *deDateFrom = nullptr;
    QDateEdit *deDateTo = nullptr;
    QAction *bbCheck = nullptr;
    QAction *bbExcel = nullptr;
    QAction *bbConflictList = nullptr;
    QLabel *LabelConflicts = nullptr;
    QLabel *LabelEvents = nullptr;
    kz::TkzGridView *cxGrid1 = nullptr; // conflicts
    kz::TkzGridView *cxGrid2 = nullptr; // events
    QMenu *PopupMenu1 = nullptr;

public Q_SLOTS:
    void bbCheckClick();
    void bbExcelClick();
    void bbConflictListClick();
    void cxGrid1CellClick();

private:
    void bindEvents();
};

} // namespace hallclash
