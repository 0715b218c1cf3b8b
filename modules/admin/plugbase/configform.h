// plugbase's form: the grid over table `modules` with its tool bar and popup menu.
#pragma once

#include "framework/forms/formmodulebase.h"

#include "Common/data/kzdataset.h"

#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace kz {
class TkzGridView;
}

namespace plugbase {

class TzentriveModuleMain;
class TzentriveModuleMethods;

class TformConfigForm : public zentrive::TformModule
{
    Q_OBJECT
public:
    explicit TformConfigForm(TzentriveModuleMain *mModule);
    ~TformConfigForm() override;

    void LoadModulesFromDB();
    // `id` of the grid's current row, 0 without one.
    qint64 CurrentModuleID() const;
    // Flips `active` of the row with that id (1 -> 0, 0 or empty -> 1, others stay) and posts it;
    // false only when the row must stay active (`noclose`, the message was shown).
    bool ToggleModuleActive(qint64 mModuleID);
    // The check box of the `active` column of a grid row was set to mChecked.
    void gtv1ColActivePropertiesChange(int mSourceRow, bool mChecked);

    kz::IkzDatasetPtr FDS;
    TzentriveModuleMethods *Methods() const { return FMethods.get(); }

    QLabel *LabelGrid = nullptr;
    kz::TkzGridView *cxGrid1 = nullptr;
    QAction *dxBarButton4 = nullptr; // toggle
    QAction *dxBarButton5 = nullptr; // rename
    QAction *dxBarButton1 = nullptr; // scan
    QAction *dxBarButton2 = nullptr; // test
    QMenu *PopupMenu1 = nullptr;

public Q_SLOTS:
    void dxBarButton4Click();
    void dxBarButton5Click();
    void dxBarButton1Click();
    void dxBarButton2Click();

private:
    void FormCreate();
    void FormDestroy();
    void bindGrid();
    void moduleListChanged();
    void showInfo(const QString &mText);
    // Guards a change of `active` to 0 of the current record; true when it may be posted.
    bool mayDeactivate();
    TzentriveModuleMain *FMain = nullptr;
    std::unique_ptr<TzentriveModuleMethods> FMethods;
};

} // namespace plugbase
