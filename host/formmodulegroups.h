// The module-group editor: groups on the left, the modules of the focused group below
// them, the other active modules on the right; a double-click moves a module across.
#pragma once

#include <QDialog>

class QTableWidget;

namespace zentrive::host {

class TformMain;

class TformModuleGroups : public QDialog
{
    Q_OBJECT
public:
    explicit TformModuleGroups(TformMain *mMain);

    // Reloads the groups and both module lists, focusing the first group.
    void Reload();
    void ReloadModules();
    int FocusedGroupID() const;
    // Double-click handlers: put a module into / take it out of the focused group.
    void AddModule(int mModuleID);
    void RemoveModule(int mModuleID);

    QTableWidget *Groups() const { return FGroups; }
    QTableWidget *InGroup() const { return FInGroup; }
    QTableWidget *Available() const { return FAvailable; }

protected:
    void showEvent(QShowEvent *mEvent) override;

private:
    TformMain *FMain;
    QTableWidget *FGroups;
    QTableWidget *FInGroup;
    QTableWidget *FAvailable;
    bool FLoading = false;
};

} // namespace zentrive::host
