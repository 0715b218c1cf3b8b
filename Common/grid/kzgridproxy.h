// Sorting, filtering and grouping of a grid's flat table in one proxy.
// Each change rebuilds the row mapping at once (one layout change, persistent indexes kept),
// so a filter over 100,000 rows is one pass and not one signal per removed row.
// Group rows are the tree's inner nodes; data rows are leaves.
#pragma once

#include "Common/commonexport.h"

#include "Common/grid/kzgridfilter.h"
#include "Common/grid/kzgridmodel.h"

#include <QAbstractProxyModel>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace kz {

struct ZT_COMMON_EXPORT TkzSortField
{
    QString FieldName;
    Qt::SortOrder Order = Qt::AscendingOrder;
    bool operator==(const TkzSortField &) const = default;
};

class ZT_COMMON_EXPORT TkzGridProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    // Item data role: true on group rows.
    static constexpr int GroupRowRole = Qt::UserRole + 100;
    // Item data role: the group's field name on group rows.
    static constexpr int GroupFieldRole = Qt::UserRole + 101;
    // Item data role: the number of data rows below a group row.
    static constexpr int GroupCountRole = Qt::UserRole + 102;

    explicit TkzGridProxy(QObject *mParent = nullptr);
    ~TkzGridProxy() override;

    // The source must be a TkzGridSourceModel.
    void setSourceModel(QAbstractItemModel *mSource) override;
    TkzGridSourceModel *Source() const { return FSource; }

    // Sort keys after the group fields. A group field sorts its group rows in the order of the
    // sort field of the same name, ascending when there is none.
    void SetSortFields(const QVector<TkzSortField> &mFields);
    QVector<TkzSortField> SortFields() const { return FSort; }
    // Sorts by one column; the sort fields of grouped fields stay.
    void sort(int mColumn, Qt::SortOrder mOrder = Qt::AscendingOrder) override;

    // Group levels, outermost first; empty = no grouping.
    void SetGroupFields(const QStringList &mFields);
    QStringList GroupFields() const { return FGroups; }

    void SetFilter(const TkzGridFilter &mFilter);
    const TkzGridFilter &Filter() const { return FFilter; }
    // Text searched in the display texts of the find columns (no case); empty = off.
    void SetFindText(const QString &mText);
    QString FindText() const { return FFindText; }
    // Source columns the find text searches; empty = all columns.
    void SetFindColumns(const QVector<int> &mColumns);

    bool IsGroupRow(const QModelIndex &mIndex) const;
    // The source row of a data row, -1 for group rows and invalid indexes.
    int SourceRow(const QModelIndex &mIndex) const;
    // The proxy index of a source row (column 0), invalid when filtered out.
    QModelIndex IndexOfSourceRow(int mSourceRow, int mColumn = 0) const;
    // Number of data rows that pass the filter.
    int DataRowCount() const { return FDataRowCount; }
    // The source rows that pass, in display order.
    std::vector<int> DataRowsInOrder() const;

    QModelIndex index(int mRow, int mColumn, const QModelIndex &mParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &mChild) const override;
    int rowCount(const QModelIndex &mParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &mParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &mParent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &mProxy) const override;
    QModelIndex mapFromSource(const QModelIndex &mSource) const override;
    QVariant data(const QModelIndex &mIndex, int mRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &mIndex) const override;
    QModelIndex sibling(int mRow, int mColumn, const QModelIndex &mIdx) const override;
    // Columns map one to one: the captions come from the source even when row 0 is a group row.
    QVariant headerData(int mSection, Qt::Orientation mOrientation, int mRole = Qt::DisplayRole) const override;

signals:
    // After every rebuild of the mapping (sort, filter, grouping, source changes).
    void RowsRebuilt();

private:
    struct Node;
    Node *NodeOf(const QModelIndex &mGroupIndex) const;
    bool ChildrenAreGroups(const Node *mNode) const;
    int ChildCount(const Node *mNode) const;
    void Relayout();
    void Rebuild();
    void BeginCapture();
    void EndCapture();
    QVariant KeyValue(int mSourceRow, int mFieldIndex) const;
    // Whether a source row passes filter and find text (null when everything passes).
    std::function<bool(int)> MakePassTest() const;
    struct KeyCache;
    std::unique_ptr<KeyCache> FKeyCache;
    void OnSourceDataChanged(const QModelIndex &mTopLeft, const QModelIndex &mBottomRight);
    void OnSourceReset();

    QPointer<TkzGridSourceModel> FSource;
    std::unique_ptr<Node> FRoot;
    std::vector<std::unique_ptr<Node>> FNodes;
    // Source row -> (parent node, row in it); parent null when filtered out.
    std::vector<std::pair<Node *, int>> FPos;
    QVector<TkzSortField> FSort;
    QStringList FGroups;
    TkzGridFilter FFilter;
    QString FFindText;
    QVector<int> FFindColumns;
    int FDataRowCount = 0;
    bool FInReset = false;
    // Captured persistent indexes during a layout change.
    struct Captured { QPersistentModelIndex Source; QVector<QVariant> GroupPath; int Column = 0; bool Group = false; };
    QModelIndexList FCapturedFrom;
    QVector<Captured> FCaptured;
    bool FCapturing = false;
    QVector<QMetaObject::Connection> FConnections;
};

} // namespace kz
