// The tree list: a tree view over a flat table whose rows are linked by key and parent fields,
// with columns bound to field names, a filter, multi-select and best fit on a bounded sample.
// The focused node follows the source's cursor and moves it.
#pragma once

#include "Common/commonexport.h"

#include "Common/grid/kzgridmodel.h"
#include "Common/grid/kztreemodel.h"

#include <QTreeView>
#include <memory>

namespace kz {

class ZT_COMMON_EXPORT TkzTreeListView : public QTreeView
{
    Q_OBJECT
public:
    explicit TkzTreeListView(QWidget *mParent = nullptr);
    ~TkzTreeListView() override;

    void SetSourceModel(TkzGridSourceModel *mModel, bool mOwned = false);
    TkzGridSourceModel *SourceModel() const { return FSource; }
    TkzTreeProxy *TreeProxy() const { return FTree; }
    TkzTreeFilterProxy *FilterProxy() const { return FFilter; }
    // Root value -1 by default.
    void SetKeyFields(const QString &mKeyField, const QString &mParentField, const QVariant &mRootValue = -1);

    void ClearColumns();
    // Columns for mFieldNames; mVisible(field) decides whether each is shown.
    void CreateColumns(const QStringList &mFieldNames, const std::function<bool(const QString &)> &mVisible = {});
    int ColumnOfField(const QString &mFieldName) const;
    QString ColumnField(int mColumn) const;
    void BestFitColumns(int mSampleNodes = 500);

    void SetFilter(const TkzGridFilter &mFilter) { FFilter->SetFilter(mFilter); }
    TkzGridFilter Filter() const { return FFilter->Filter(); }

    // Nodes are column-0 indexes of the view's model.
    QModelIndex TopNode() const;
    QModelIndex FocusedNode() const;
    void SetFocusedNode(const QModelIndex &mNode);
    QModelIndex FirstChild(const QModelIndex &mNode) const;
    QModelIndex NextSibling(const QModelIndex &mNode) const;
    // Source row of a node, -1 for none.
    int SourceRow(const QModelIndex &mNode) const;
    QModelIndex NodeOfSourceRow(int mSourceRow) const;
    QVariant Value(const QModelIndex &mNode, const QString &mFieldName) const;
    // Selected nodes in the order they were selected.
    QModelIndexList SelectedNodes() const;

    // Own layout text: columns (field, visible, width, index) and the key fields.
    QByteArray SaveLayout() const;
    // Raises EkzException for a text of another form.
    void RestoreLayout(const QByteArray &mLayout);

signals:
    void FocusedNodeChanged();

private:
    // Indentation and branches go into the first shown column.
    void UpdateTreePosition();
    void OnCurrentChanged(const QModelIndex &mCurrent);
    void OnSourceCurrentRowChanged(int mRow);

    TkzGridSourceModel *FSource = nullptr;
    std::unique_ptr<TkzGridSourceModel> FOwnedSource;
    TkzTreeProxy *FTree;
    TkzTreeFilterProxy *FFilter;
    bool FSyncing = false;
    QHash<int, quint64> FSelOrder;
    quint64 FSelSeq = 0;
};

} // namespace kz
