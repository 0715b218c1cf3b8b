/*
 * A tree is built over a flat grid source: rows are linked into a node table by normalized key
 * text and parent-key text. The proxy stores each index's parent source row plus one as its
 * internal id, with 0 meaning top level. Any source reset, row insert or removal, or layout change
 * rebuilds the whole table. A data change rebuilds it only when a changed row's key or parent
 * differs from the built one, and is otherwise forwarded per row. The filter proxy on top checks
 * each node's field values against the grid filter and keeps ancestors of matches.
 */
#include "Common/grid/kztreemodel.h"

#include <QHash>

namespace kz {

namespace {

// Keys compare by value: 5 (integer) and "5" (text) name the same node.
QString KeyText(const QVariant &v)
{
    // Null and invalid values give empty text, so all missing keys share one key.
    if (!v.isValid() || v.isNull())
        return QString();
    // A whole-number double prints as an integer, so 5.0 matches 5 and "5", while 5.5 stays "5.5".
    if (v.typeId() == QMetaType::Double && v.toDouble() == double(v.toLongLong()))
        return QString::number(v.toLongLong());
    return v.toString();
}

} // namespace

TkzTreeProxy::TkzTreeProxy(QObject *mParent) : QAbstractProxyModel(mParent) {}

void TkzTreeProxy::setSourceModel(QAbstractItemModel *mSource)
{
    // The whole swap runs inside one reset. Old connections go first, so a previous source no
    // longer triggers rebuilds.
    beginResetModel();
    for (const auto &c : FConnections)
        disconnect(c);
    FConnections.clear();
    // qobject_cast gives null for any other model type, which then behaves as having no source.
    FSource = qobject_cast<TkzGridSourceModel *>(mSource);
    QAbstractProxyModel::setSourceModel(FSource);
    if (FSource) {
        auto *s = FSource.data();
        // The about-to-be-reset signal opens the reset, and the reset signal closes it after
        // Rebuild, so views never see the old table paired with new source data.
        FConnections << connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); })
                     << connect(s, &QAbstractItemModel::modelReset, this, [this] { Rebuild(); endResetModel(); })
                     << connect(s, &QAbstractItemModel::rowsInserted, this, &TkzTreeProxy::Reset)
                     << connect(s, &QAbstractItemModel::rowsRemoved, this, &TkzTreeProxy::Reset)
                     << connect(s, &QAbstractItemModel::layoutChanged, this, &TkzTreeProxy::Reset)
                     << connect(s, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged)
                     << connect(s, &QAbstractItemModel::dataChanged, this, &TkzTreeProxy::OnSourceDataChanged);
    }
    Rebuild();
    endResetModel();
}

void TkzTreeProxy::SetKeyFields(const QString &mKeyField, const QString &mParentField, const QVariant &mRootValue)
{
    beginResetModel();
    FKeyField = mKeyField;
    FParentField = mParentField;
    FRootValue = mRootValue;
    Rebuild();
    endResetModel();
}

void TkzTreeProxy::OnSourceDataChanged(const QModelIndex &a, const QModelIndex &b)
{
    if (!FSource || !a.isValid())
        return;
    const int k = FSource->FieldIndex(FKeyField), p = FSource->FieldIndex(FParentField);
    // The check is bounded by the table size; any key or parent that differs from the built one
    // means the structure is stale.
    for (int r = a.row(); r <= b.row() && r < int(FNodes.size()); ++r) {
        const QString lKey = k < 0 ? QString() : KeyText(FSource->FieldValue(r, k));
        const QString lParent = p < 0 ? QString() : KeyText(FSource->FieldValue(r, p));
        if (lKey != FNodes[r].Key || lParent != FNodes[r].ParentKey) {
            // A changed key or parent moves nodes.
            Reset();
            return;
        }
    }
    // Forwarded one row at a time because the rows of a source range may be scattered across the
    // tree; rows past the table give invalid indexes.
    for (int r = a.row(); r <= b.row(); ++r) {
        const QModelIndex i = IndexOfSourceRow(r, a.column());
        emit dataChanged(i, i.sibling(i.row(), b.column()));
    }
}

void TkzTreeProxy::Reset()
{
    beginResetModel();
    Rebuild();
    endResetModel();
}

void TkzTreeProxy::Rebuild()
{
    FNodes.clear();
    FTop.clear();
    if (!FSource)
        return;
    const int n = FSource->rowCount();
    // One node per source row, indexed by source row.
    FNodes.assign(n, Node{});
    const int k = FSource->FieldIndex(FKeyField), p = FSource->FieldIndex(FParentField);
    QHash<QString, int> lByKey;
    lByKey.reserve(n);
    // Without a key field no row can be found as a parent, so every row becomes a top node.
    if (k >= 0)
        for (int r = 0; r < n; ++r)
            lByKey.insert(KeyText(FSource->FieldValue(r, k)), r); // a repeated key: the last row wins
    const QString lRoot = KeyText(FRootValue);
    for (int r = 0; r < n; ++r) {
        int lParent = -1;
        FNodes[r].Key = k < 0 ? QString() : KeyText(FSource->FieldValue(r, k));
        FNodes[r].ParentKey = p < 0 ? QString() : KeyText(FSource->FieldValue(r, p));
        if (k >= 0 && p >= 0) {
            const QVariant pv = FSource->FieldValue(r, p);
            const QString pk = KeyText(pv);
            // A null parent, the root value, or a parent key that names no row leaves the row at
            // the top, and so does a row naming itself.
            if (!(pv.isNull() || !pv.isValid()) && pk != lRoot)
                lParent = lByKey.value(pk, -1);
            if (lParent == r)
                lParent = -1;
        }
        FNodes[r].Parent = lParent;
    }
    // Cut parent cycles: walk up from each node; a walk that returns to a node on its own path
    // makes the node where it was entered a top node.
    std::vector<char> lState(n, 0); // 0 new, 1 on path, 2 done
    std::vector<int> lPath;
    for (int r = 0; r < n; ++r) {
        int c = r;
        lPath.clear();
        while (c >= 0 && lState[c] == 0) {
            lState[c] = 1;
            lPath.push_back(c);
            c = FNodes[c].Parent;
        }
        // Example: with 0→1, 1→2 and 2→0, the walk from 0 returns to 0, so 0 becomes top with 2
        // under it and 1 under 2. A walk that reaches a finished node cuts nothing.
        if (c >= 0 && lState[c] == 1)
            FNodes[c].Parent = -1;
        for (int x : lPath)
            lState[x] = 2;
    }
    for (int r = 0; r < n; ++r) {
        Node &nd = FNodes[r];
        // Children are listed in source row order, and Row records each node's position among its
        // siblings for IndexOfSourceRow.
        std::vector<int> &lSiblings = nd.Parent < 0 ? FTop : FNodes[nd.Parent].Children;
        nd.Row = int(lSiblings.size());
        lSiblings.push_back(r);
    }
}

const std::vector<int> &TkzTreeProxy::ChildrenOf(int mParentRow) const
{
    // -1 selects the top-level list.
    return mParentRow < 0 ? FTop : FNodes[size_t(mParentRow)].Children;
}

int TkzTreeProxy::SourceRow(const QModelIndex &mIndex) const
{
    // Indexes of any other model give -1; the internal id minus one names the parent whose child
    // list holds this row.
    if (!mIndex.isValid() || mIndex.model() != this)
        return -1;
    const std::vector<int> &l = ChildrenOf(int(mIndex.internalId()) - 1);
    return mIndex.row() < int(l.size()) ? l[mIndex.row()] : -1;
}

QModelIndex TkzTreeProxy::IndexOfSourceRow(int mSourceRow, int mColumn) const
{
    if (mSourceRow < 0 || mSourceRow >= int(FNodes.size()))
        return {};
    const Node &nd = FNodes[mSourceRow];
    // Built from the stored parent and row, with no search.
    return createIndex(nd.Row, mColumn, quintptr(nd.Parent + 1));
}

QModelIndex TkzTreeProxy::index(int mRow, int mColumn, const QModelIndex &mParent) const
{
    // Rejects columns past the source, and parents that do not belong to this model.
    if (mRow < 0 || mColumn < 0 || mColumn >= columnCount())
        return {};
    const int p = mParent.isValid() ? SourceRow(mParent) : -1;
    if (mParent.isValid() && p < 0)
        return {};
    if (mRow >= int(ChildrenOf(p).size()))
        return {};
    return createIndex(mRow, mColumn, quintptr(p + 1));
}

QModelIndex TkzTreeProxy::parent(const QModelIndex &mChild) const
{
    if (!mChild.isValid())
        return {};
    const int p = int(mChild.internalId()) - 1;
    // IndexOfSourceRow places the parent under its own parent, in column 0.
    return p < 0 ? QModelIndex() : IndexOfSourceRow(p, 0);
}

QModelIndex TkzTreeProxy::sibling(int mRow, int mColumn, const QModelIndex &mIdx) const
{
    if (!mIdx.isValid())
        return {};
    const int p = int(mIdx.internalId()) - 1;
    // A sibling keeps the same parent id, so only moves within the same child list are possible.
    if (mRow < 0 || mRow >= int(ChildrenOf(p).size()) || mColumn < 0 || mColumn >= columnCount())
        return {};
    return createIndex(mRow, mColumn, mIdx.internalId());
}

int TkzTreeProxy::rowCount(const QModelIndex &mParent) const
{
    if (!mParent.isValid())
        return int(FTop.size());
    // Only column 0 has children, as Qt tree views expect.
    if (mParent.column() != 0)
        return 0;
    const int r = SourceRow(mParent);
    return r < 0 ? 0 : int(FNodes[r].Children.size());
}

int TkzTreeProxy::columnCount(const QModelIndex &) const { return FSource ? FSource->columnCount() : 0; }

bool TkzTreeProxy::hasChildren(const QModelIndex &mParent) const { return rowCount(mParent) > 0; }

QModelIndex TkzTreeProxy::mapToSource(const QModelIndex &mProxy) const
{
    const int r = SourceRow(mProxy);
    // The column passes through unchanged.
    return r < 0 || !FSource ? QModelIndex() : FSource->index(r, mProxy.column());
}

QModelIndex TkzTreeProxy::mapFromSource(const QModelIndex &mSource) const
{
    return mSource.isValid() ? IndexOfSourceRow(mSource.row(), mSource.column()) : QModelIndex();
}

Qt::ItemFlags TkzTreeProxy::flags(const QModelIndex &mIndex) const
{
    return QAbstractProxyModel::flags(mIndex) & ~Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- filter

TkzTreeFilterProxy::TkzTreeFilterProxy(QObject *mParent) : QSortFilterProxyModel(mParent)
{
    setRecursiveFilteringEnabled(true);
    // Sorting uses the edit role, so ordering works on the underlying values rather than on
    // display text.
    setSortRole(Qt::EditRole);
}

void TkzTreeFilterProxy::SetFilter(const TkzGridFilter &mFilter)
{
    FFilter = mFilter;
    invalidateFilter();
}

bool TkzTreeFilterProxy::filterAcceptsRow(int mSourceRow, const QModelIndex &mSourceParent) const
{
    // With no filter, or an inactive one, every row passes.
    if (FFilter.IsEmpty() || !FFilter.Active)
        return true;
    auto *tree = qobject_cast<TkzTreeProxy *>(sourceModel());
    if (!tree || !tree->Source())
        return true;
    // The filter's source row is mapped through the tree proxy back to the flat row, whose fields
    // are then read by name; unknown fields give a null variant.
    const int r = tree->SourceRow(tree->index(mSourceRow, 0, mSourceParent));
    TkzGridSourceModel *m = tree->Source();
    return FFilter.Accepts([&](const QString &f) {
        const int fi = m->FieldIndex(f);
        return fi < 0 ? QVariant() : m->FieldValue(r, fi);
    });
}

bool TkzTreeFilterProxy::lessThan(const QModelIndex &a, const QModelIndex &b) const
{
    return kzCompareForSort(a.data(Qt::EditRole), b.data(Qt::EditRole)) < 0;
}

} // namespace kz
