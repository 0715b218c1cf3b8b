// The settings tree: a tree list over tTree whose active rows are bold and whose roots
// (parentid -1) the user cannot focus.
#pragma once

#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kztreelistview.h"

namespace setupdesk {

class TSettingsTreeModel : public kz::TkzDatasetModel
{
    Q_OBJECT
public:
    using kz::TkzDatasetModel::TkzDatasetModel;
    QVariant data(const QModelIndex &mIndex, int mRole = Qt::DisplayRole) const override;
};

class TSettingsTreeView : public kz::TkzTreeListView
{
    Q_OBJECT
public:
    using kz::TkzTreeListView::TkzTreeListView;
    // Off while the program itself moves the focus to a root.
    bool CanFocusCheck = true;
    // The can-focus rule: only nodes below a root.
    bool CanFocusNode(const QModelIndex &mNode) const;

protected:
    void mousePressEvent(QMouseEvent *mEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *mEvent) override;
    QModelIndex moveCursor(CursorAction mAction, Qt::KeyboardModifiers mModifiers) override;
};

} // namespace setupdesk
