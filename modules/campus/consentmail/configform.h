// consentmail's form: released profiles and entitled persons side by side (master / detail),
// both lists with the profile popup menu.
#pragma once

#include "modules/campus/frame/campusmodule.h"

#include "framework/p7/zentrivemenu.h"

class QAction;
class QLabel;
class QMenu;

namespace kz {
class TkzGridView;
}

namespace consentmail {

class TformConfigForm : public zentrive::campus::TformCampusP7
{
    Q_OBJECT
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule);
    ~TformConfigForm() override;

    // The profile id for the popup menus: the list the mouse entered last, before any the
    // focused list, else the left one; 0 without a row.
    int CurProfileID() const;
    zentrive::TzmIntFunc GetProfileIDFunction();
    // Runs the mode switch of the button that is down again.
    void ReloadMode();
    int Mode() const;

    kz::IkzDatasetPtr FDS1;
    kz::IkzDatasetPtr FDS2;
    QString FActiveGrid;
    bool FInitialize = false;
    zentrive::IzentriveMenuPtr FMenuP7ProfileLeft;
    zentrive::IzentriveMenuPtr FMenuP7ProfileRight;

    QAction *bbAlleFreigaben = nullptr;
    QAction *bbAlleBerechtigte = nullptr;
    QLabel *LabelLeft = nullptr;
    QLabel *LabelRight = nullptr;
    kz::TkzGridView *cxGrid2 = nullptr; // left list
    kz::TkzGridView *cxGrid1 = nullptr; // right list
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    // How often the right list was loaded (also the property "rightLoads").
    int RightLoads = 0;

public Q_SLOTS:
    void bbSelectModeClick(QAction *mSender);
    void cxGrid2DBTableView1FocusedRecordChanged();
    void cxGrid2DBTableView1MouseEnter();
    void cxGrid1DBTableView1MouseEnter();

protected:
    bool eventFilter(QObject *mWatched, QEvent *mEvent) override;

private:
    void setDataset(kz::TkzGridView *mGrid, kz::IkzDatasetPtr &mSlot, const kz::IkzDatasetPtr &mDS, bool mShowCount);
    void bindGrid(kz::TkzGridView *mGrid, const kz::IkzDatasetPtr &mDS, bool mShowCount);
    void loadRight();
    int FLoadedMode = 0;
    qint64 FLoadedID = -1;
};

} // namespace consentmail
