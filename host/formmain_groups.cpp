// Main window: module groups, favourites and moving modules between categories.
#include "host/formmain.h"
#include "host/hostsql.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/log/kzlog.h"
#include "host/datagrid.h"
#include "host/datamodule.h"
#include "host/favoritestar.h"
#include "host/formmodulegroups.h"
#include "host/tmain.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>

namespace zentrive::host {

// Index 0 of the group combo is never touched here; every other entry is rebuilt from the groups
// table. FInGroupChange stays true for the whole refill, so index changes made here can be told
// apart from a choice by the user.
void TformMain::InitModuleGroups()
{
    kz::TkzConnectionPtr lDb = FServices ? FServices->HostConnection() : nullptr;
    FInGroupChange = true;
    // Removing entries from index 1 until one is left keeps the first entry. Without the host
    // database the combo ends with that single entry.
    while (FModuleGroup->count() > 1)
        FModuleGroup->removeItem(1);
    if (lDb) {
        QSqlQuery lQuery = HostSql(lDb, QStringLiteral("SELECT * FROM groups"), {});
        while (lQuery.next())
            FModuleGroup->addItem(lQuery.value(QStringLiteral("caption")).toString(), lQuery.value(QStringLiteral("id")));
    }
    FInGroupChange = false;
    // The favourites grid starts hidden. ShowModuleGroup shows it again, but only for index 1.
    FFavorites->setVisible(false);
}

int TformMain::GroupIndex() const
{
    // currentIndex is -1 when the combo is empty or has no selection. It is clamped to 0, so
    // callers then get the "all modules" index.
    return qMax(0, FModuleGroup->currentIndex());
}

void TformMain::ShowModuleGroup(int mGroupIndex)
{
    FModuleGroup->setCurrentIndex(mGroupIndex);
    // Index 1 is the favourites group, and only there is the favourites grid shown.
    FFavorites->setVisible(mGroupIndex == 1);
    FTreeList->setFocus();
}

void TformMain::RefreshFavorites()
{
    kz::TkzConnectionPtr lDb = FServices ? FServices->HostConnection() : nullptr;
    if (!lDb)
        return;
    // Favourites are the modulegroups rows with groupid 1. Each row carries a constant fav of 1,
    // so its star cell shows the set star.
    FDSFavorites = kz::kzDSFromSQL(lDb, QStringLiteral("SELECT 1 AS fav, m.id, m.caption FROM modulegroups mg "
                                                      "INNER JOIN modules m ON mg.moduleid = m.id WHERE mg.groupid = 1"));
    // The old model is deleted only after setModel has switched the view to the new one. Deleting
    // it first would leave the view with a freed model.
    QAbstractItemModel *lOld = FFavorites->model();
    // The star column ("fav") shows the star; the dataset model goes with the star model.
    auto *lModel = new TFavoriteStarModel(
        0, [this](int mValue) { return FServices ? FServices->FavoriteIcon(mValue) : QIcon(); }, FFavorites);
    lModel->setSourceModel(TDataGrid::CreateModel(FDSFavorites, lModel));
    FFavorites->setModel(lModel);
    delete lOld;
    SetFavoriteGridHeight();
}

// Fixes the grid height to fit every row with no vertical scrolling. Example: 3 rows of 20 px,
// grid lines shown, header hidden, frame 1, scroll bar hint 16 gives 60 + 2 + 0 + 2 + 16 + 4 = 84.
void TformMain::SetFavoriteGridHeight()
{
    QAbstractItemModel *lModel = FFavorites->model();
    const int lRows = lModel ? lModel->rowCount() : 0;
    int lHeight = 0;
    for (int i = 0; i < lRows; ++i)
        lHeight += FFavorites->rowHeight(i);
    // One pixel is added for each grid line between rows, and none when the grid is off.
    lHeight += qMax(0, lRows - 1) * (FFavorites->showGrid() ? 1 : 0);
    if (FFavorites->horizontalHeader()->isVisible())
        lHeight += FFavorites->horizontalHeader()->height();
    lHeight += 2 * FFavorites->frameWidth() + FFavorites->horizontalScrollBar()->sizeHint().height() + 4;
    FFavorites->setFixedHeight(lHeight);
}

// Flips the module's membership in group 1: an existing row is deleted, otherwise one is inserted.
// Ids of 0 or less do nothing. Errors from dbZentrive or HostSql are left to the caller.
void TformMain::ToggleModuleFavoriteState(qint32 mModuleID)
{
    if (mModuleID <= 0)
        return;
    kz::TkzConnectionPtr lDb = dbZentrive();
    QSqlQuery lFound = HostSql(lDb, QStringLiteral("SELECT id FROM modulegroups WHERE groupid = 1 AND moduleid = :moduleid"),
                                 {{QStringLiteral("moduleid"), mModuleID}});
    if (lFound.next()) {
        HostSql(lDb, QStringLiteral("DELETE FROM modulegroups WHERE id = :id"), {{QStringLiteral("id"), lFound.value(0)}});
    } else {
        HostSql(lDb, QStringLiteral("INSERT INTO modulegroups (groupid, moduleid) VALUES (1, :moduleid)"),
                  {{QStringLiteral("moduleid"), mModuleID}});
    }
    RefreshFavorites();
    QTreeWidgetItem *lItem = FTreeList->currentItem();
    // Only the current tree row gets its star updated, and only when it shows this module. A
    // stored 1 becomes 0 and any other value becomes 1.
    if (lItem && lItem->data(colModuleId, Qt::DisplayRole).toInt() == mModuleID) {
        SetStarCell(lItem, lItem->data(colFav, Qt::UserRole).toInt() == 1 ? 0 : 1);
    }
    SetFavoriteGridHeight();
}

void TformMain::SetStarCell(QTreeWidgetItem *mItem, int mFav)
{
    // The star value lives in UserRole, and that role is what ToggleModuleFavoriteState reads to
    // flip the star.
    mItem->setData(colFav, Qt::UserRole, mFav);
    mItem->setIcon(colFav, FServices ? FServices->FavoriteIcon(mFav) : QIcon());
    mItem->setTextAlignment(colFav, Tdm::icbFavoritesAlignment);
}

void TformMain::OnStarClicked(QTreeWidgetItem *mItem)
{
    // The star belongs to module rows only.
    if (!mItem || mItem->data(colCatId, Qt::DisplayRole).toInt() == 0)
        return;
    // The row must also be a module node according to TMain::NodeType. Category nodes and module
    // ids of 0 or less are ignored.
    const qint32 lModuleID = mItem->data(colModuleId, Qt::DisplayRole).toInt();
    if (lModuleID <= 0 || TMain::NodeType(mItem->data(colId, Qt::DisplayRole).toInt()) != ntModule)
        return;
    try {
        // The clicked row is made current first, so ToggleModuleFavoriteState finds it as the
        // current item and updates its star.
        FTreeList->setCurrentItem(mItem);
        ToggleModuleFavoriteState(lModuleID);
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("ToggleModuleFavoriteState"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformMain::OnFavoriteClicked(int mRow)
{
    // The grid row is used directly as the row index into FDSFavorites.
    if (!FDSFavorites || !FFavorites->model() || mRow < 0 || mRow >= FFavorites->model()->rowCount())
        return;
    const int lIDColumn = FDSFavorites->DS()->FieldIndex(QStringLiteral("id"));
    const qint32 lModuleID = FDSFavorites->DS()->RowValue(mRow, lIDColumn).toInt();
    // The search is recursive on the module-id column, so modules under categories are found, and
    // the first match wins. With no match the tree keeps its row but still gets focus.
    const auto lItems = FTreeList->findItems(QString::number(lModuleID), Qt::MatchExactly | Qt::MatchRecursive, colModuleId);
    if (!lItems.isEmpty())
        FTreeList->setCurrentItem(lItems.first());
    FTreeList->setFocus();
}

void TformMain::AddToCurrentModuleGroup()
{
    const int lGroup = GroupIndex();
    kz::TkzConnectionPtr lDb = FServices ? FServices->HostConnection() : nullptr;
    // Only groups from index 2 upward take additions, and a loaded current module is required. The
    // combo index itself is written as groupid.
    if (lGroup < 2 || !lDb || !FModules.Current())
        return;
    try {
        const qint32 lModuleID = FModules.Current()->ID();
        QSqlQuery lFound = HostSql(lDb, QStringLiteral("SELECT id FROM modulegroups WHERE groupid = :groupid AND moduleid = :moduleid"),
                                     {{QStringLiteral("groupid"), lGroup}, {QStringLiteral("moduleid"), lModuleID}});
        if (lFound.next())
            return; // already in the group
        HostSql(lDb, QStringLiteral("INSERT INTO modulegroups (groupid, moduleid) VALUES (:groupid, :moduleid)"),
                  {{QStringLiteral("groupid"), lGroup}, {QStringLiteral("moduleid"), lModuleID}});
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("AddToCurrentModuleGroup"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformMain::DropOnNode(QTreeWidgetItem *mTarget)
{
    // A drop moves the current tree row's module into the target row's category.
    const qint32 lNewCategory = mTarget ? mTarget->data(colCatId, Qt::DisplayRole).toInt() : 0;
    // Empty space or a node without category: the module stays where it is.
    if (lNewCategory <= 0)
        return;
    QTreeWidgetItem *lCurrent = FTreeList->currentItem();
    if (!lCurrent)
        return;
    try {
        kz::TkzConnectionPtr lDb = FServices ? FServices->HostConnection() : nullptr;
        if (lDb) {
            // Only a loaded current module is updated in the database. The tree cell below is
            // changed in every case, and the row stays under its old parent node.
            if (IzentriveModulePtr lModule = CurrentModule())
                HostSql(lDb, QStringLiteral("UPDATE modules SET catid = :catid WHERE id = :id"),
                          {{QStringLiteral("catid"), lNewCategory}, {QStringLiteral("id"), lModule->ID()}});
        }
        lCurrent->setData(colCatId, Qt::DisplayRole, lNewCategory);
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("DropOnNode"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

TformModuleGroups *TformMain::ModuleGroupsEditor()
{
    // Created on first use with the window as parent, so it is deleted together with the window.
    if (!FModuleGroupsEditor)
        FModuleGroupsEditor = new TformModuleGroups(this);
    return FModuleGroupsEditor;
}

} // namespace zentrive::host
