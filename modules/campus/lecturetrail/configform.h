// lecturetrail's form: the courses of the current, next or previous semester on the left,
// the change log of the clicked course on the right, grouped by day, with the participants
// of booking entries below them.
#pragma once

#include "modules/campus/frame/campusmodule.h"
#include "modules/campus/lecturetrail/coursetrail.h"

#include "framework/p7/kzsemester.h"
#include "framework/p7/zentrivemenu.h"

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolBar;

namespace kz {
class TkzGridView;
}

namespace lecturetrail {

class TformConfigForm : public zentrive::campus::TformCampusP7
{
    Q_OBJECT
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule);
    ~TformConfigForm() override;

    // kid of the current course row, 0 without one.
    int CurCourseID() const;
    // profid of the current log entry as an integer; 0 for participant entries (a name).
    int CurProfileID() const;
    zentrive::TzmIntFunc GetCourseIDFunction();
    zentrive::TzmIntFunc GetProfileIDFunction();

    void LoadCoursesBySemester(const zentrive::IkzSemesterPtr &mSem);
    void LoadCourses(const QString &mSQL);
    // Reads the selected course's log, builds the copy and shows it; none (message shown)
    // without a Pq7 connection or when the query fails.
    kz::IkzDatasetPtr LoadLog();

    int ProgramID() const { return FProgramID; }
    void SetProgramID(int mValue) { FProgramID = mValue; }
    int SelectedCourseID() const { return FSelectedCourseID; }
    void SetSelectedCourseID(int mValue) { FSelectedCourseID = mValue; }
    // Participant queries of the last LoadLog.
    int LastParticipantQueries() const { return FLastParticipantQueries; }

    kz::IkzDatasetPtr FDSCourseList;
    kz::IkzDatasetPtr FDSLog;
    zentrive::IzentriveMenuPtr FMenuP7Course;
    zentrive::IzentriveMenuPtr FMenuP7Profile;

    QComboBox *cbSemester = nullptr;
    kz::TkzGridView *cxGridCourses = nullptr;
    QToolBar *dxBarDockControl1 = nullptr;
    QLabel *LabelTitle = nullptr;
    kz::TkzGridView *cxGridLog = nullptr;
    QPlainTextEdit *MemoVals = nullptr;
    QMenu *PopupMenu1 = nullptr; // log entries
    QMenu *PopupMenu2 = nullptr; // courses

public Q_SLOTS:
    void cbSemesterChange();
    void cxGridCoursesCellClick();
    void cxGridLogFocusedRecordChanged();

private:
    void bindCourses(const kz::IkzDatasetPtr &mDS);
    void bindLog(const kz::IkzDatasetPtr &mDS);
    int FProgramID = 0;
    int FSelectedCourseID = 0;
    int FLastParticipantQueries = 0;
};

} // namespace lecturetrail
