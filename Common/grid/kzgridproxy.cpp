/*
 * Presents a TkzGridSourceModel as a tree of group rows and data rows. Rebuild filters the source
 * rows with MakePassTest, stable-sorts them by prepared keys (group fields first, then sort
 * fields) and either lists them under the root or splits runs of equal group keys into Node
 * levels. Each index's internal pointer is its parent Node, and FPos maps each source row back to
 * its node and position. Sort, filter and find changes go through Relayout, which wraps Rebuild in
 * BeginCapture/EndCapture to remap persistent indexes; grouping changes and source resets reset
 * the model.
 */
#include "Common/grid/kzgridproxy.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace kz {

namespace {

// A cell value prepared once for sorting and grouping: no conversions per comparison.
// Kept small (one per row and key): texts and other values live once in their key's tables.
struct SortKey
{
    // The order of the kinds decides comparisons between different kinds in CompareKeys: Null,
    // then Number, Text and Other.
    enum Kind : qint8 { Null, Number, Text, Other };
    Kind K = Null;
    // IsInt selects the union member that holds the value, so integers compare exactly instead of
    // going through double.
    bool IsInt = false;
    int Ref = -1; // Text: index into Key::Texts; Other: index into Key::Raws
    union {
        qint64 Int;
        double Num;
    };
    // Setting Int initialises the union, so a default Null key has a defined value.
    SortKey() : Int(0) {}
    double AsDouble() const { return IsInt ? double(Int) : Num; }
};
// One key exists per source row and per sort level, so its size is capped.
static_assert(sizeof(SortKey) <= 16);

// One sort or group level: a prepared value per source row and the tables they point into.
struct Key
{
    // Values is indexed by source row and sized to the whole source. Rows removed by the filter
    // keep a default Null key.
    std::vector<SortKey> Values; // by source row; filled for the rows that pass
    std::vector<QCollatorSortKey> Texts;
    std::vector<QVariant> Raws;
    bool Desc = false;
    int FieldIndex = -1;
};

// The key of v, its text or other value added to mKey's tables.
SortKey MakeKey(const QVariant &v, const QCollator &mCollator, Key &mKey)
{
    SortKey k;
    if (!v.isValid() || v.isNull())
        return k;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Bool: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        k.K = SortKey::Number;
        k.IsInt = true;
        k.Int = v.toLongLong();
        break;
    case QMetaType::Double: case QMetaType::Float:
        k.K = SortKey::Number;
        k.Num = v.toDouble();
        break;
    case QMetaType::QDateTime:
        k.K = SortKey::Number;
        k.IsInt = true;
        // Date-times become milliseconds since the epoch, so they compare as plain integers.
        k.Int = v.toDateTime().toMSecsSinceEpoch();
        break;
    case QMetaType::QString:
        k.K = SortKey::Text;
        k.Ref = int(mKey.Texts.size());
        mKey.Texts.push_back(mCollator.sortKey(v.toString()));
        break;
    default:
        k.K = SortKey::Other;
        k.Ref = int(mKey.Raws.size());
        mKey.Raws.push_back(v);
    }
    return k;
}

// a belongs to ka, b to kb (the same key while sorting).
int CompareKeys(const Key &ka, const SortKey &a, const Key &kb, const SortKey &b)
{
    if (a.K == b.K) {
        switch (a.K) {
        case SortKey::Null:
            return 0;
        case SortKey::Number:
            if (a.IsInt && b.IsInt)
                return a.Int < b.Int ? -1 : (a.Int > b.Int ? 1 : 0);
            // A mix of an integer and a double is compared as doubles.
            return a.AsDouble() < b.AsDouble() ? -1 : (a.AsDouble() > b.AsDouble() ? 1 : 0);
        case SortKey::Text:
            // Text compares the prepared collation keys, so no collation work is done per
            // comparison.
            return ka.Texts[size_t(a.Ref)].compare(kb.Texts[size_t(b.Ref)]);
        case SortKey::Other:
            return kzCompareForSort(ka.Raws[size_t(a.Ref)], kb.Raws[size_t(b.Ref)]);
        }
    }
    // Null sorts before any other kind when ascending, and after it when the level is descending.
    if (a.K == SortKey::Null || b.K == SortKey::Null)
        return a.K == SortKey::Null ? -1 : 1;
    return a.K < b.K ? -1 : 1;
}

} // namespace

// The prepared keys of the last rebuild: a data change compares against them.
struct TkzGridProxy::KeyCache
{
    // The keys are kept after Rebuild so that OnSourceDataChanged can compare a changed row's new
    // key with the one it was sorted by.
    std::vector<Key> Keys;
};

// The root has Level -1. Inner levels hold Groups, and the innermost level (or the root without
// grouping) holds Rows. FNodes owns every node except the root, so the node pointers stored in
// indexes stay valid only until the next Rebuild.
struct TkzGridProxy::Node
{
    Node *Parent = nullptr;
    int Row = 0;    // row in the parent
    int Level = -1; // -1 = root, 0 = outermost group
    QVariant Key;
    // Count includes the data rows of all nested groups.
    int Count = 0;  // data rows below
    std::vector<Node *> Groups;
    std::vector<int> Rows; // source rows, on the innermost level (or the root without groups)
};

TkzGridProxy::TkzGridProxy(QObject *mParent)
    : QAbstractProxyModel(mParent), FKeyCache(std::make_unique<KeyCache>()), FRoot(std::make_unique<Node>())
{
}

TkzGridProxy::~TkzGridProxy() = default;

// The old connections are cut first, so a replaced source no longer drives this proxy. A source
// that is not a TkzGridSourceModel casts to null and leaves the proxy empty.
void TkzGridProxy::setSourceModel(QAbstractItemModel *mSource)
{
    beginResetModel();
    for (const auto &c : FConnections)
        disconnect(c);
    FConnections.clear();
    FSource = qobject_cast<TkzGridSourceModel *>(mSource);
    QAbstractProxyModel::setSourceModel(FSource);
    if (FSource) {
        auto *s = FSource.data();
        // Row insertions, row removals and layout changes become a layout change with captured
        // persistent indexes. Column changes and resets become a model reset that OnSourceReset
        // closes.
        FConnections << connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); FInReset = true; })
                     << connect(s, &QAbstractItemModel::modelReset, this, &TkzGridProxy::OnSourceReset)
                     << connect(s, &QAbstractItemModel::dataChanged, this, &TkzGridProxy::OnSourceDataChanged)
                     << connect(s, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged)
                     << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { BeginCapture(); })
                     << connect(s, &QAbstractItemModel::rowsInserted, this, [this] { Rebuild(); EndCapture(); })
                     << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { BeginCapture(); })
                     << connect(s, &QAbstractItemModel::rowsRemoved, this, [this] { Rebuild(); EndCapture(); })
                     << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { BeginCapture(); })
                     << connect(s, &QAbstractItemModel::layoutChanged, this, [this] { Rebuild(); EndCapture(); })
                     << connect(s, &QAbstractItemModel::columnsAboutToBeInserted, this, [this] { beginResetModel(); FInReset = true; })
                     << connect(s, &QAbstractItemModel::columnsInserted, this, &TkzGridProxy::OnSourceReset)
                     << connect(s, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { beginResetModel(); FInReset = true; })
                     << connect(s, &QAbstractItemModel::columnsRemoved, this, &TkzGridProxy::OnSourceReset);
    }
    // The rebuild runs inside the reset bracket, so views see the new mapping only after
    // endResetModel.
    Rebuild();
    endResetModel();
}

void TkzGridProxy::OnSourceReset()
{
    Rebuild();
    // OnSourceReset ends only a reset it began, which FInReset marks, so no unmatched
    // endResetModel is emitted.
    if (FInReset) {
        FInReset = false;
        endResetModel();
    }
}

void TkzGridProxy::SetSortFields(const QVector<TkzSortField> &mFields)
{
    FSort = mFields;
    Relayout();
}

void TkzGridProxy::sort(int mColumn, Qt::SortOrder mOrder)
{
    // Without a source there is no column to sort by: the sort fields set for the next
    // source stay (a view clearing its header's indicator lands here).
    if (!FSource)
        return;
    // A header click sorts by that column alone; grouped fields keep their own order (the
    // clicked column's entry is replaced when it is grouped itself).
    const QString lField = mColumn >= 0 ? FSource->ColumnField(mColumn) : QString();
    // lClicked is -1 for an unknown column. For example, FSort {City asc, Name desc} with FGroups
    // {City} and a descending click on Zip gives {City asc, Zip desc}.
    const int lClicked = lField.isEmpty() ? -1 : FSource->FieldIndex(lField);
    QVector<TkzSortField> lSort;
    for (const TkzSortField &s : FSort) {
        const int fi = FSource->FieldIndex(s.FieldName);
        // Unknown fields are dropped, and so is the clicked field, so it appears once, at the end.
        if (fi < 0 || fi == lClicked)
            continue;
        for (const QString &g : FGroups)
            if (FSource->FieldIndex(g) == fi) {
                lSort << s;
                break;
            }
    }
    if (lClicked >= 0)
        lSort << TkzSortField{lField, mOrder};
    SetSortFields(lSort);
}

void TkzGridProxy::SetGroupFields(const QStringList &mFields)
{
    // An unchanged list returns without a reset, which keeps the view's expansion and selection.
    if (mFields == FGroups)
        return;
    // Group rows come and go: a reset is simpler for views than a layout change here.
    beginResetModel();
    FGroups = mFields;
    Rebuild();
    endResetModel();
}

void TkzGridProxy::SetFilter(const TkzGridFilter &mFilter)
{
    FFilter = mFilter;
    Relayout();
}

void TkzGridProxy::SetFindText(const QString &mText)
{
    if (mText == FFindText)
        return;
    FFindText = mText;
    Relayout();
}

void TkzGridProxy::SetFindColumns(const QVector<int> &mColumns)
{
    FFindColumns = mColumns;
    // The find columns matter only while there is find text, so otherwise no relayout is needed.
    if (!FFindText.isEmpty())
        Relayout();
}

void TkzGridProxy::Relayout()
{
    BeginCapture();
    Rebuild();
    EndCapture();
}

void TkzGridProxy::BeginCapture()
{
    // A nested call is ignored, so layoutAboutToBeChanged is emitted once and the first capture
    // stays in place.
    if (FCapturing)
        return;
    FCapturing = true;
    emit layoutAboutToBeChanged();
    // The capture must happen before Rebuild, because afterwards the indexes' internal pointers
    // refer to freed nodes.
    FCapturedFrom = persistentIndexList();
    FCaptured.clear();
    FCaptured.reserve(FCapturedFrom.size());
    for (const QModelIndex &i : FCapturedFrom) {
        Captured c;
        c.Column = i.column();
        if (IsGroupRow(i)) {
            c.Group = true;
            // Nodes are recreated on each rebuild, so a group row is remembered by its key path
            // from the outermost level inward.
            for (const Node *n = NodeOf(i); n && n->Level >= 0; n = n->Parent)
                c.GroupPath.prepend(n->Key);
        } else if (FSource) {
            // A data row is remembered as a persistent source index, which follows the row when
            // the source itself moves its rows.
            c.Source = QPersistentModelIndex(FSource->index(SourceRow(i), 0));
        }
        FCaptured.append(c);
    }
}

void TkzGridProxy::EndCapture()
{
    if (!FCapturing)
        return;
    QModelIndexList lTo;
    lTo.reserve(FCaptured.size());
    // Each group path is walked down from the root. When a level has no match the group is gone
    // and its index becomes invalid. Data rows map through FPos, and rows now filtered out become
    // invalid.
    for (const Captured &c : FCaptured) {
        QModelIndex lNew;
        if (c.Group) {
            const Node *n = FRoot.get();
            QModelIndex lParent;
            for (const QVariant &k : c.GroupPath) {
                const Node *lFound = nullptr;
                for (const Node *g : n->Groups)
                    if (kzCompareValues(g->Key, k) == 0 && g->Key.typeId() == k.typeId()) {
                        lFound = g;
                        break;
                    }
                if (!lFound) {
                    lParent = QModelIndex();
                    n = nullptr;
                    break;
                }
                lParent = index(lFound->Row, 0, lParent);
                n = lFound;
            }
            // An index is produced only when the whole path was found, and it keeps the captured
            // column.
            if (n && n != FRoot.get())
                lNew = lParent.sibling(lParent.row(), c.Column);
        } else if (c.Source.isValid()) {
            lNew = IndexOfSourceRow(c.Source.row(), c.Column);
        }
        lTo.append(lNew);
    }
    // Both lists have the same length, so each old persistent index gets exactly one new one.
    changePersistentIndexList(FCapturedFrom, lTo);
    FCapturedFrom.clear();
    FCaptured.clear();
    FCapturing = false;
    emit layoutChanged();
}

QVariant TkzGridProxy::KeyValue(int mSourceRow, int mFieldIndex) const
{
    // A field index of -1, such as a filter field the source lacks, yields an invalid value
    // without asking the source.
    return mFieldIndex < 0 ? QVariant() : FSource->FieldValue(mSourceRow, mFieldIndex);
}

std::function<bool(int)> TkzGridProxy::MakePassTest() const
{
    // An empty function is returned when no active filter and no find text exist, so Rebuild skips
    // the pass and OnSourceDataChanged treats every row as passing.
    const bool lFilter = !FFilter.IsEmpty() && FFilter.Active;
    if (!FSource || (!lFilter && FFindText.isEmpty()))
        return {};
    QHash<QString, int> lFieldIdx;
    // Field indexes are resolved once here and not for each row and condition.
    for (const TkzFilterCondition &c : FFilter.Conditions)
        lFieldIdx.insert(c.FieldName, FSource->FieldIndex(c.FieldName));
    QVector<int> lFindCols = FFindColumns;
    if (lFindCols.isEmpty())
        for (int c = 0; c < FSource->columnCount(); ++c)
            lFindCols << c;
    // The lambda captures this and reads FFilter and FFindText when it is called, so it must not
    // outlive the proxy or span changes to them.
    return [this, lFilter, lFieldIdx, lFindCols](int r) {
        if (lFilter && !FFilter.Accepts([&](const QString &f) { return KeyValue(r, lFieldIdx.value(f, -1)); }))
            return false;
        if (FFindText.isEmpty())
            return true;
        for (int c : lFindCols)
            if (FSource->index(r, c).data(Qt::DisplayRole).toString().contains(FFindText, Qt::CaseInsensitive))
                return true;
        return false;
    };
}

void TkzGridProxy::Rebuild()
{
    // Every node is dropped first, so any index made earlier is stale. Callers wrap this in a
    // capture or a reset.
    FNodes.clear();
    FRoot = std::make_unique<Node>();
    FPos.clear();
    FDataRowCount = 0;
    if (!FSource) {
        emit RowsRebuilt();
        return;
    }
    // n is the full source row count. Keys and FPos are sized by it so that they can be indexed by
    // source row.
    const int n = FSource->rowCount();
    std::vector<int> lRows(n);
    std::iota(lRows.begin(), lRows.end(), 0);

    // Filter and find text.
    if (const auto lPass = MakePassTest()) {
        std::vector<int> lKept;
        lKept.reserve(n);
        for (int r : lRows)
            if (lPass(r))
                lKept.push_back(r);
        lRows.swap(lKept);
    }

    // Sort: group fields first, then the sort keys; stable keeps source order.
    std::vector<Key> &lKeys = FKeyCache->Keys;
    lKeys.clear();
    const QCollator &lCollator = kzGermanCollator();
    // A field the source lacks adds no sort level.
    auto lAddKey = [&](const QString &f, bool desc) {
        const int fi = FSource->FieldIndex(f);
        if (fi < 0)
            return;
        Key k;
        k.Values.resize(size_t(n));
        k.Desc = desc;
        k.FieldIndex = fi;
        // Collation keys are the costly part: one per distinct text (cities, states repeat).
        QHash<QString, int> lTexts;
        for (int r : lRows) {
            const QVariant v = FSource->FieldValue(r, fi);
            SortKey &lKey = k.Values[size_t(r)];
            // Null strings go through MakeKey and become Null keys.
            if (v.typeId() == QMetaType::QString && !v.isNull()) {
                const QString t = v.toString();
                auto it = lTexts.constFind(t);
                if (it == lTexts.cend()) {
                    it = lTexts.insert(t, int(k.Texts.size()));
                    k.Texts.push_back(lCollator.sortKey(t));
                }
                lKey.K = SortKey::Text;
                lKey.Ref = *it;
            } else {
                lKey = MakeKey(v, lCollator, k);
            }
        }
        lKeys.push_back(std::move(k));
    };
    // A group field sorted itself (a grouped column with a sort order) orders its group rows
    // that way; other group fields ascend. The group keys come first.
    std::vector<int> lGroupIdx;
    for (const QString &g : FGroups) {
        const int gi = FSource->FieldIndex(g);
        lGroupIdx.push_back(gi);
        bool lDesc = false;
        for (const TkzSortField &s : FSort)
            if (gi >= 0 && FSource->FieldIndex(s.FieldName) == gi) {
                lDesc = s.Order == Qt::DescendingOrder;
                break;
            }
        lAddKey(g, lDesc);
    }
    // lGroupKeys counts only group fields that resolved to a key.
    const size_t lGroupKeys = lKeys.size();
    for (const TkzSortField &s : FSort)
        if (std::find(lGroupIdx.begin(), lGroupIdx.end(), FSource->FieldIndex(s.FieldName)) == lGroupIdx.end())
            lAddKey(s.FieldName, s.Order == Qt::DescendingOrder);
    if (!lKeys.empty())
        std::stable_sort(lRows.begin(), lRows.end(), [&](int a, int b) {
            for (const Key &k : lKeys) {
                const int c = CompareKeys(k, k.Values[size_t(a)], k, k.Values[size_t(b)]);
                if (c != 0)
                    return k.Desc ? c > 0 : c < 0;
            }
            return false;
        });

    // Every row starts as filtered out, with a null parent, until it is placed below.
    FPos.assign(n, {nullptr, 0});
    FDataRowCount = int(lRows.size());
    FRoot->Count = FDataRowCount;
    // Grouping needs every group field to resolve, so one unknown group field leaves the rows flat
    // under the root.
    const bool lGrouped = !FGroups.isEmpty() && lGroupKeys == size_t(FGroups.size());
    if (!lGrouped) {
        FRoot->Rows = std::move(lRows);
        for (int i = 0; i < int(FRoot->Rows.size()); ++i)
            FPos[FRoot->Rows[i]] = {FRoot.get(), i};
        emit RowsRebuilt();
        return;
    }
    const int lLevels = FGroups.size();
    std::vector<Node *> lOpen(lLevels, nullptr);
    std::vector<SortKey> lOpenKey(lLevels);
    // The rows arrive sorted, so equal group keys are adjacent. A new node opens when the key
    // differs from the open one at that level or when a higher level just opened. For example,
    // (A,x),(A,y),(B,x) give A{x,y} and B{x}; the last x is new because B opened.
    for (int r : lRows) {
        Node *lParent = FRoot.get();
        bool lNewBranch = false;
        for (int l = 0; l < lLevels; ++l) {
            const Key &lKey = lKeys[size_t(l)];
            const SortKey &v = lKey.Values[size_t(r)];
            Node *g = lOpen[l];
            if (lNewBranch || !g || CompareKeys(lKey, lOpenKey[l], lKey, v) != 0) {
                auto lNode = std::make_unique<Node>();
                lNode->Parent = lParent;
                lNode->Row = int(lParent->Groups.size());
                lNode->Level = l;
                // The node keeps the raw source value of its first row, which is used for display
                // and for capture paths.
                lNode->Key = FSource->FieldValue(r, FSource->FieldIndex(FGroups[l]));
                lOpenKey[l] = v;
                g = lNode.get();
                lParent->Groups.push_back(g);
                FNodes.push_back(std::move(lNode));
                lOpen[l] = g;
                lNewBranch = true;
            }
            // Each row counts once at every level on its path.
            ++g->Count;
            lParent = g;
        }
        FPos[r] = {lParent, int(lParent->Rows.size())};
        lParent->Rows.push_back(r);
    }
    emit RowsRebuilt();
}

void TkzGridProxy::OnSourceDataChanged(const QModelIndex &mTopLeft, const QModelIndex &mBottomRight)
{
    if (!FSource || !mTopLeft.isValid())
        return;
    // Rows move when a changed row now passes the filter differently or changed a key that
    // orders or groups the rows: then rebuild, else repaint in place.
    bool lMoves = mBottomRight.row() - mTopLeft.row() > 256 || mBottomRight.row() >= int(FPos.size());
    const auto lPass = lMoves ? std::function<bool(int)>() : MakePassTest();
    for (int r = mTopLeft.row(); r <= mBottomRight.row() && !lMoves; ++r) {
        // Each row is checked for a change in whether it passes. A passing row also recomputes
        // every cached key and compares it with the stored one.
        const bool lWas = FPos[r].first != nullptr;
        const bool lNow = !lPass || lPass(r);
        lMoves = lWas != lNow;
        if (!lNow || lMoves)
            continue;
        for (const Key &k : FKeyCache->Keys)
            if (r < int(k.Values.size())) {
                Key lNewKey;
                // A scratch Key receives the new text or raw value, so the cached tables do not
                // grow.
                const SortKey lNew = MakeKey(FSource->FieldValue(r, k.FieldIndex), kzGermanCollator(), lNewKey);
                if (lNew.K != k.Values[size_t(r)].K || CompareKeys(lNewKey, lNew, k, k.Values[size_t(r)]) != 0) {
                    lMoves = true;
                    break;
                }
            }
    }
    if (lMoves) {
        Relayout();
        return;
    }
    // Rows are announced one at a time because a range of source rows can fall under several
    // parents.
    for (int r = mTopLeft.row(); r <= mBottomRight.row(); ++r) {
        const QModelIndex a = IndexOfSourceRow(r, mTopLeft.column());
        if (a.isValid())
            emit dataChanged(a, a.sibling(a.row(), mBottomRight.column()));
    }
}

// An index's internal pointer is its parent, so the group it names is that parent's Groups[row].
// An invalid index gives the root, and a data row gives null.
TkzGridProxy::Node *TkzGridProxy::NodeOf(const QModelIndex &mGroupIndex) const
{
    if (!mGroupIndex.isValid())
        return FRoot.get();
    auto *p = static_cast<Node *>(mGroupIndex.internalPointer());
    if (!ChildrenAreGroups(p) || mGroupIndex.row() >= int(p->Groups.size()))
        return nullptr;
    return p->Groups[mGroupIndex.row()];
}

bool TkzGridProxy::ChildrenAreGroups(const Node *mNode) const
{
    // A node's children are groups only above the innermost level and when it has groups. The root
    // without grouping holds Rows.
    return mNode && mNode->Level + 1 < FGroups.size() && !mNode->Groups.empty();
}

int TkzGridProxy::ChildCount(const Node *mNode) const
{
    if (!mNode)
        return 0;
    return ChildrenAreGroups(mNode) ? int(mNode->Groups.size()) : int(mNode->Rows.size());
}

bool TkzGridProxy::IsGroupRow(const QModelIndex &mIndex) const
{
    // Indexes of other models are rejected because their internal pointers are not Nodes.
    if (!mIndex.isValid() || mIndex.model() != this)
        return false;
    return ChildrenAreGroups(static_cast<const Node *>(mIndex.internalPointer()));
}

int TkzGridProxy::SourceRow(const QModelIndex &mIndex) const
{
    if (!mIndex.isValid() || mIndex.model() != this || IsGroupRow(mIndex))
        return -1;
    const auto *p = static_cast<const Node *>(mIndex.internalPointer());
    return mIndex.row() < int(p->Rows.size()) ? p->Rows[mIndex.row()] : -1;
}

QModelIndex TkzGridProxy::IndexOfSourceRow(int mSourceRow, int mColumn) const
{
    if (mSourceRow < 0 || mSourceRow >= int(FPos.size()) || !FPos[mSourceRow].first)
        return {};
    return createIndex(FPos[mSourceRow].second, mColumn, FPos[mSourceRow].first);
}

std::vector<int> TkzGridProxy::DataRowsInOrder() const
{
    std::vector<int> lOut;
    lOut.reserve(FDataRowCount);
    std::function<void(const Node *)> lWalk = [&](const Node *n) {
        if (ChildrenAreGroups(n))
            for (const Node *g : n->Groups)
                lWalk(g);
        else
            lOut.insert(lOut.end(), n->Rows.begin(), n->Rows.end());
    };
    lWalk(FRoot.get());
    return lOut;
}

QModelIndex TkzGridProxy::index(int mRow, int mColumn, const QModelIndex &mParent) const
{
    if (mRow < 0 || mColumn < 0 || mColumn >= columnCount())
        return {};
    // Children of a group row are resolved through its column 0, so any column of the row yields
    // the same children.
    Node *p = mParent.isValid() ? NodeOf(mParent.sibling(mParent.row(), 0)) : FRoot.get();
    if (!p || mRow >= ChildCount(p))
        return {};
    return createIndex(mRow, mColumn, p);
}

QModelIndex TkzGridProxy::parent(const QModelIndex &mChild) const
{
    if (!mChild.isValid())
        return {};
    auto *p = static_cast<Node *>(mChild.internalPointer());
    if (!p || p == FRoot.get())
        return {};
    // The child's internal pointer is its parent node, and that node's own Row and Parent form its
    // index. Children of the root have no parent.
    return createIndex(p->Row, 0, p->Parent);
}

QModelIndex TkzGridProxy::sibling(int mRow, int mColumn, const QModelIndex &mIdx) const
{
    if (!mIdx.isValid())
        return {};
    auto *p = static_cast<Node *>(mIdx.internalPointer());
    if (mRow < 0 || mRow >= ChildCount(p) || mColumn < 0 || mColumn >= columnCount())
        return {};
    return createIndex(mRow, mColumn, p);
}

int TkzGridProxy::rowCount(const QModelIndex &mParent) const
{
    if (!mParent.isValid())
        return ChildCount(FRoot.get());
    // Only column 0 of a group row has children, which matches how tree views ask for them.
    if (mParent.column() != 0 || !IsGroupRow(mParent))
        return 0;
    return ChildCount(NodeOf(mParent));
}

int TkzGridProxy::columnCount(const QModelIndex &) const
{
    return FSource ? FSource->columnCount() : 0;
}

bool TkzGridProxy::hasChildren(const QModelIndex &mParent) const
{
    return rowCount(mParent) > 0;
}

QModelIndex TkzGridProxy::mapToSource(const QModelIndex &mProxy) const
{
    const int r = SourceRow(mProxy);
    return r < 0 || !FSource ? QModelIndex() : FSource->index(r, mProxy.column());
}

QModelIndex TkzGridProxy::mapFromSource(const QModelIndex &mSource) const
{
    // Filtered-out source rows have no FPos entry, so they map to an invalid index.
    return mSource.isValid() ? IndexOfSourceRow(mSource.row(), mSource.column()) : QModelIndex();
}

QVariant TkzGridProxy::data(const QModelIndex &mIndex, int mRole) const
{
    if (!mIndex.isValid())
        return {};
    if (!IsGroupRow(mIndex)) {
        if (mRole == GroupRowRole)
            return false;
        // Data rows fall through to QAbstractProxyModel::data, which maps them to the source.
        return QAbstractProxyModel::data(mIndex, mRole);
    }
    const Node *g = NodeOf(mIndex);
    if (!g)
        return {};
    switch (mRole) {
    case GroupRowRole:
        return true;
    case GroupFieldRole:
        return FGroups.value(g->Level);
    case GroupCountRole:
        return g->Count;
    case Qt::EditRole:
        return mIndex.column() == 0 ? g->Key : QVariant();
    case Qt::DisplayRole: {
        if (mIndex.column() != 0)
            return {};
        const QString lField = FGroups.value(g->Level);
        // The caption of the column bound to the group field is used when there is one, and
        // otherwise the field name.
        const int c = FSource ? FSource->ColumnOfField(lField) : -1;
        const QString lCaption = c >= 0 ? FSource->ColumnCaption(c) : lField;
        // For example, caption "State", key "X" and 12 rows show "State: X (12)".
        return QStringLiteral("%1: %2 (%3)").arg(lCaption, TkzGridSourceModel::DisplayText(g->Key)).arg(g->Count);
    }
    default:
        return {};
    }
}

QVariant TkzGridProxy::headerData(int mSection, Qt::Orientation mOrientation, int mRole) const
{
    if (!FSource)
        return {};
    if (mOrientation == Qt::Horizontal)
        return FSource->headerData(mSection, mOrientation, mRole);
    return QAbstractProxyModel::headerData(mSection, mOrientation, mRole);
}

Qt::ItemFlags TkzGridProxy::flags(const QModelIndex &mIndex) const
{
    if (!mIndex.isValid())
        return Qt::NoItemFlags;
    if (IsGroupRow(mIndex))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Data rows are leaves: a tree view then neither asks them for children nor keeps a
    // persistent index per row when it expands everything.
    const auto *p = static_cast<const Node *>(mIndex.internalPointer());
    // A row beyond the parent's Rows gets no flags.
    if (!FSource || mIndex.row() >= int(p->Rows.size()))
        return Qt::NoItemFlags;
    return FSource->flags(FSource->index(p->Rows[size_t(mIndex.row())], mIndex.column())) | Qt::ItemNeverHasChildren;
}

} // namespace kz
