// The tree over a flat table: rows become nodes by a key field and a parent field.
// A row whose parent value is the root value, or names no row, is a top node; rows caught in a
// parent cycle become top nodes too. Built with one hash on the key (no parent search per node).
#pragma once

#include "Common/commonexport.h"

#include "Common/grid/kzgridfilter.h"
#include "Common/grid/kzgridmodel.h"

#include <QAbstractProxyModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <vector>

namespace kz {

class ZT_COMMON_EXPORT TkzTreeProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit TkzTreeProxy(QObject *mParent = nullptr);

    // The source must be a TkzGridSourceModel.
    void setSourceModel(QAbstractItemModel *mSource) override;
    TkzGridSourceModel *Source() const { return FSource; }
    void SetKeyFields(const QString &mKeyField, const QString &mParentField, const QVariant &mRootValue);
    QString KeyField() const { return FKeyField; }
    QString ParentField() const { return FParentField; }
    QVariant RootValue() const { return FRootValue; }

    int SourceRow(const QModelIndex &mIndex) const;
    QModelIndex IndexOfSourceRow(int mSourceRow, int mColumn = 0) const;
    int NodeCount() const { return int(FNodes.size()); }

    QModelIndex index(int mRow, int mColumn, const QModelIndex &mParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &mChild) const override;
    int rowCount(const QModelIndex &mParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &mParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &mParent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &mProxy) const override;
    QModelIndex mapFromSource(const QModelIndex &mSource) const override;
    QModelIndex sibling(int mRow, int mColumn, const QModelIndex &mIdx) const override;
    // The flat source says "never has children": not true here.
    Qt::ItemFlags flags(const QModelIndex &mIndex) const override;

private:
    struct Node
    {
        int Parent = -1;   // source row of the parent node, -1 for top nodes
        int Row = 0;       // row under the parent
        QString Key, ParentKey; // as built: a change of either moves the node
        std::vector<int> Children;
    };
    void Rebuild();
    void Reset();
    void OnSourceDataChanged(const QModelIndex &a, const QModelIndex &b);
    const std::vector<int> &ChildrenOf(int mParentRow) const;

    QPointer<TkzGridSourceModel> FSource;
    QString FKeyField, FParentField;
    QVariant FRootValue;
    std::vector<Node> FNodes; // one per source row
    std::vector<int> FTop;
    QVector<QMetaObject::Connection> FConnections;
};

// Filter and sort over the tree: a node stays when it or one of its descendants passes.
class ZT_COMMON_EXPORT TkzTreeFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TkzTreeFilterProxy(QObject *mParent = nullptr);
    void SetFilter(const TkzGridFilter &mFilter);
    const TkzGridFilter &Filter() const { return FFilter; }

protected:
    bool filterAcceptsRow(int mSourceRow, const QModelIndex &mSourceParent) const override;
    bool lessThan(const QModelIndex &a, const QModelIndex &b) const override;

private:
    TkzGridFilter FFilter;
};

} // namespace kz
