// The dialog "Module konfigurieren": every library of the module folder next to the rows
// of table `modules`; switching a module on or off. The folder is read once, in a
// background task, when the dialog is created.
#pragma once

#include "Common/base/kztypes.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QString>

class QCheckBox;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class QTableView;

namespace zentrive::host {

class TformMain;

// One line of the list (plain values: built on the worker thread).
struct TModuleListRow
{
    int Nr = 0;
    int ID = 0;
    bool Installed = false;  // library present and registered
    QString Caption;
    QString Filename;        // with extension
    bool Active = false;
    QString Sources;
    QString MainVersion;
    QString ModuleVersion;
    bool Registered = false; // table `modules` has a row
    bool Loadable = false;   // the library gave a module
    QString Error;
};
using TModuleList = QList<TModuleListRow>;

struct TModuleListResult
{
    TModuleList Rows;
    QList<kz::Handle> Handles; // libraries the listing loaded
};

class TformModules : public QDialog
{
    Q_OBJECT
public:
    enum TColumn { colCaption, colFilename, colMainVersion, colModuleVersion, colActive, colId, colInstalled, colSources, colCount };

    explicit TformModules(TformMain *mMain);
    ~TformModules() override;

    // Runs on the background task: libraries of <mProgramFolder>/moduledir, then table `modules`
    // on a connection of its own.
    static TModuleListResult LoadAllModules(const QString &mProgramFolder);

    // The list once the task has ended (empty before).
    const TModuleList &FDS() const { return FRows; }
    bool ListReady() const { return FReady; }
    // Waits for the task and binds the grid (tests).
    void WaitForList();
    // How often the module folder was read by any dialog (tests).
    static int FolderReads();

    QTableView *Grid() const { return FGrid; }
    QStandardItemModel *Model() const { return FModel; }
    QLineEdit *SearchField() const { return FSearch; }
    // Row of the model holding that file name, -1 when none.
    int RowOfFile(const QString &mFilename) const;
    int RowOfID(int mID) const;
    // Switches the module of a model row on or off (as the check box does).
    void SetActive(int mRow, bool mActive);

private:
    void BindList();
    void OnItemChanged(QStandardItem *mItem);
    void ShowDetails(const QModelIndex &mCurrent);
    void StyleRow(int mRow);

    TformMain *FMain;
    QFutureWatcher<TModuleListResult> FWatcher;
    TModuleList FRows;
    QList<kz::Handle> FHandles;
    bool FReady = false;
    bool FBinding = false;
    QStandardItemModel *FModel = nullptr;
    QSortFilterProxyModel *FProxy = nullptr;
    QTableView *FGrid = nullptr;
    QLineEdit *FSearch = nullptr;
    QLineEdit *FDetailID = nullptr;
    QLineEdit *FDetailCaption = nullptr;
    QLineEdit *FDetailFilename = nullptr;
    QLineEdit *FDetailSources = nullptr;
    QCheckBox *FDetailActive = nullptr;
    QCheckBox *FDetailInstalled = nullptr;
};

} // namespace zentrive::host
