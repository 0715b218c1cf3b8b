// IkzTreeList: typed values of a named field from the focused node, a given node or the first
// ancestor that has one; walks over nodes with callbacks; columns from the bound dataset's
// fields; layout and filter saved to and loaded from files; a spreadsheet export.
// Nodes are column-0 indexes of the tree list's model.
#pragma once

#include "Common/commonexport.h"

#include "Common/grid/kztreelistview.h"

#include <QModelIndex>
#include <functional>
#include <memory>

namespace kz {

class IkzSList;
class IkzIList;
class IkzTreeList;
class TkzTreeList;
using IkzTreeListPtr = std::shared_ptr<IkzTreeList>;
using TkzTreeNode = QModelIndex;
using TkzTreeNodeProc = std::function<void(const TkzTreeNode &mNode)>;

class ZT_COMMON_EXPORT TkzTreeListGeneric
{
public:
    explicit TkzTreeListGeneric(TkzTreeList *mParent) : FParent(mParent) {}
    TkzTreeList *Parent() const { return FParent; }

private:
    TkzTreeList *FParent;
};

class ZT_COMMON_EXPORT IkzTreeList
{
public:
    virtual ~IkzTreeList() = default;
    virtual TkzTreeListGeneric *Gen() = 0;
    // Pre-order: the start node (the top node when none), its subtree, then each following
    // sibling with its subtree.
    virtual IkzTreeListPtr ForEach(const TkzTreeNodeProc &mProc, const TkzTreeNode &mStart = {}) = 0;
    virtual IkzTreeListPtr ForEachChild(const TkzTreeNodeProc &mProc, const TkzTreeNode &mNode = {}) = 0;
    virtual IkzTreeListPtr ForEachSibling(const TkzTreeNodeProc &mProc, const TkzTreeNode &mStart = {}) = 0;
    virtual IkzTreeListPtr ForEachSel(const TkzTreeNodeProc &mProc) = 0;
    virtual IkzTreeListPtr ClearAllColumns() = 0;
    // Comma-separated visible field names (exact case); empty = all visible. Then best fit.
    virtual IkzTreeListPtr ClearAndCreateAllColumns(const QString &mVisibleFields = QString()) = 0;
    // Columns for the first list (shown), then for the second list (hidden). Then best fit.
    virtual IkzTreeListPtr ClearAndCreateColumns(const QString &mFields, const QString &mFurtherFields) = 0;
    virtual IkzTreeListPtr ExportToExcel(const QString &mFileName) = 0;
    // The column's item index; -1 when none (no column objects in this tree list).
    virtual int ColumnByFieldname(const QString &mFieldName) = 0;
    virtual int IndexByFieldname(const QString &mFieldName) = 0;
    virtual IkzTreeListPtr LoadLayoutFromFile(const QString &mFileName) = 0;
    virtual IkzTreeListPtr SaveLayoutToFile(const QString &mFileName) = 0;
    virtual IkzTreeListPtr LoadFilterFromFile(const QString &mFileName) = 0;
    virtual IkzTreeListPtr SaveFilterToFile(const QString &mFileName) = 0;
    virtual TkzTreeNode NodeAtDroppedPosition(int X, int Y) = 0;
    virtual int NodeCount() = 0;
    virtual QVariant NodeValueByFieldname(const QString &mFieldName) = 0;
    virtual int NodeValueByFieldnameI(const QString &mFieldName, int mDefault) = 0;
    virtual QString NodeValueByFieldnameS(const QString &mFieldName, const QString &mDefault) = 0;
    virtual QString NodeValueByFieldnameSParent(const QString &mFieldName, const QString &mDefault) = 0;
    virtual int AsI(const QString &mFieldName, int mDefault) = 0;
    virtual QString AsS(const QString &mFieldName, const QString &mDefault) = 0;
    virtual int AsI(const TkzTreeNode &mNode, const QString &mFieldName, int mDefault) = 0;
    virtual QString AsS(const TkzTreeNode &mNode, const QString &mFieldName, const QString &mDefault) = 0;
    virtual std::shared_ptr<IkzIList> SelectedInt(const QString &mFieldName) = 0;
    virtual int SelectedRecordCount() = 0;
    virtual TkzTreeNode SelectedNodes(int mIndex) = 0;
    virtual QVariant SelectedNodeValue(int mIndex, int mColumnIndex) = 0;
    virtual std::shared_ptr<IkzSList> SelectedStr(const QString &mFieldName) = 0;
    virtual TkzTreeListView *TreeList() = 0;
};

class ZT_COMMON_EXPORT TkzTreeList : public IkzTreeList, public std::enable_shared_from_this<TkzTreeList>
{
public:
    explicit TkzTreeList(TkzTreeListView *mTreeList);

    TkzTreeListGeneric *Gen() override { return &FGen; }
    IkzTreeListPtr ForEach(const TkzTreeNodeProc &mProc, const TkzTreeNode &mStart = {}) override;
    IkzTreeListPtr ForEachChild(const TkzTreeNodeProc &mProc, const TkzTreeNode &mNode = {}) override;
    IkzTreeListPtr ForEachSibling(const TkzTreeNodeProc &mProc, const TkzTreeNode &mStart = {}) override;
    IkzTreeListPtr ForEachSel(const TkzTreeNodeProc &mProc) override;
    IkzTreeListPtr ClearAllColumns() override;
    IkzTreeListPtr ClearAndCreateAllColumns(const QString &mVisibleFields = QString()) override;
    IkzTreeListPtr ClearAndCreateColumns(const QString &mFields, const QString &mFurtherFields) override;
    IkzTreeListPtr ExportToExcel(const QString &mFileName) override;
    int ColumnByFieldname(const QString &mFieldName) override;
    int IndexByFieldname(const QString &mFieldName) override;
    IkzTreeListPtr LoadLayoutFromFile(const QString &mFileName) override;
    IkzTreeListPtr SaveLayoutToFile(const QString &mFileName) override;
    IkzTreeListPtr LoadFilterFromFile(const QString &mFileName) override;
    IkzTreeListPtr SaveFilterToFile(const QString &mFileName) override;
    TkzTreeNode NodeAtDroppedPosition(int X, int Y) override;
    int NodeCount() override;
    QVariant NodeValueByFieldname(const QString &mFieldName) override;
    int NodeValueByFieldnameI(const QString &mFieldName, int mDefault) override;
    QString NodeValueByFieldnameS(const QString &mFieldName, const QString &mDefault) override;
    QString NodeValueByFieldnameSParent(const QString &mFieldName, const QString &mDefault) override;
    int AsI(const QString &mFieldName, int mDefault) override;
    QString AsS(const QString &mFieldName, const QString &mDefault) override;
    int AsI(const TkzTreeNode &mNode, const QString &mFieldName, int mDefault) override;
    QString AsS(const TkzTreeNode &mNode, const QString &mFieldName, const QString &mDefault) override;
    std::shared_ptr<IkzIList> SelectedInt(const QString &mFieldName) override;
    int SelectedRecordCount() override;
    TkzTreeNode SelectedNodes(int mIndex) override;
    QVariant SelectedNodeValue(int mIndex, int mColumnIndex) override;
    std::shared_ptr<IkzSList> SelectedStr(const QString &mFieldName) override;
    TkzTreeListView *TreeList() override { return FTreeList; }

    // Class only.
    // The node whose key field holds the value (searching all nodes), none when missing.
    TkzTreeNode NodeByKeyValue(const QVariant &mKeyValue);
    // The node's value of a field that has a column; Null otherwise.
    QVariant NodeValueByFieldname(const TkzTreeNode &mNode, const QString &mFieldName);
    // Over the top node and its following siblings: the text of the last non-Null value.
    QString NodeValueByFieldnameSSibling(const QString &mFieldName, const QString &mDefault);

private:
    IkzTreeListPtr Self() { return shared_from_this(); }
    TkzTreeListView *FTreeList;
    TkzTreeListGeneric FGen;
};

IkzTreeListPtr kzTreeList(TkzTreeListView *mTreeList);

} // namespace kz
