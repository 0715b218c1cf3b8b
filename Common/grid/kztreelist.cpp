/*
 * Wraps a TkzTreeListView in chainable calls that each return this object as a shared pointer.
 * Walks follow TopNode, FirstChild and NextSibling of the view. Value readers first check that the
 * field has a column, then ask the view for the value. Files are written through QSaveFile, and a
 * layout or filter that fails to parse is only logged. Self() relies on shared_from_this, so an
 * instance must be owned by a shared_ptr, as kzTreeList makes it.
 */
#include "Common/grid/kztreelist.h"

#include "Common/base/kzexception.h"
#include "Common/grid/kzgrid.h"
#include "Common/grid/kzxlsx.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>

namespace kz {

namespace {

// Splits on commas, trims each part and drops empty or blank parts while keeping case: "A, ,B,"
// gives ["A","B"].
QStringList SplitFields(const QString &mList)
{
    QStringList l;
    for (const QString &s : mList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            l << s.trimmed();
    return l;
}

// The target file is replaced only when commit succeeds; a failed open, a short write or a failed
// commit raises with the file name and the save file's error text.
void WriteFile(const QString &mFileName, const QByteArray &mData)
{
    QSaveFile f(mFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(mData) != mData.size() || !f.commit())
        kzRaise(QStringLiteral("Die Datei '%1' konnte nicht geschrieben werden: %2").arg(mFileName, f.errorString()));
}

} // namespace

// FGen gets this object as its parent; Self() needs an owning shared_ptr, so build instances
// through kzTreeList rather than on the stack.
TkzTreeList::TkzTreeList(TkzTreeListView *mTreeList) : FTreeList(mTreeList), FGen(this) {}

IkzTreeListPtr kzTreeList(TkzTreeListView *mTreeList) { return std::make_shared<TkzTreeList>(mTreeList); }

// The start node is moved to column 0. The recursion into the first child walks the whole subtree
// before NextSibling moves on. With top A having children A1 and A2 and a sibling B, the order is
// A, A1, A2, B. Recursion depth equals tree depth.
IkzTreeListPtr TkzTreeList::ForEach(const TkzTreeNodeProc &mProc, const TkzTreeNode &mStart)
{
    // Persistent: a callback that changes data may rebuild the tree under the walk.
    for (QPersistentModelIndex n = mStart.isValid() ? mStart.sibling(mStart.row(), 0) : FTreeList->TopNode(); n.isValid();
         n = FTreeList->NextSibling(n)) {
        mProc(n);
        // If the callback removed this node's row, the persistent index turns invalid, and the
        // walk stops instead of continuing from a stale position.
        if (!n.isValid())
            break;
        const QModelIndex c = FTreeList->FirstChild(n);
        if (c.isValid())
            ForEach(mProc, c);
    }
    return Self();
}

// ForEach from the first child also walks that child's siblings and every subtree, so all
// descendants of the node are visited, not only direct children.
IkzTreeListPtr TkzTreeList::ForEachChild(const TkzTreeNodeProc &mProc, const TkzTreeNode &mNode)
{
    const QModelIndex c = FTreeList->FirstChild(mNode.isValid() ? mNode : FTreeList->TopNode());
    if (c.isValid())
        ForEach(mProc, c);
    return Self();
}

// Visits only the start node and its following siblings, with no subtrees; unlike ForEach, it does
// not stop when the callback invalidates the current node.
IkzTreeListPtr TkzTreeList::ForEachSibling(const TkzTreeNodeProc &mProc, const TkzTreeNode &mStart)
{
    for (QPersistentModelIndex n = mStart.isValid() ? mStart.sibling(mStart.row(), 0) : FTreeList->TopNode(); n.isValid();
         n = FTreeList->NextSibling(n))
        mProc(n);
    return Self();
}

// Selected nodes are turned into source rows before any callback runs, because a callback that
// changes data can move or rebuild nodes. Each row is mapped back just before its call, and a row
// that no longer has a node is skipped.
IkzTreeListPtr TkzTreeList::ForEachSel(const TkzTreeNodeProc &mProc)
{
    std::vector<int> lRows;
    for (const QModelIndex &n : FTreeList->SelectedNodes())
        lRows.push_back(FTreeList->SourceRow(n));
    for (int r : lRows) {
        const QModelIndex n = FTreeList->NodeOfSourceRow(r);
        if (n.isValid())
            mProc(n);
    }
    return Self();
}

IkzTreeListPtr TkzTreeList::ClearAllColumns()
{
    FTreeList->ClearColumns();
    return Self();
}

// Updates stay off while columns are rebuilt and fitted, and come back on even when no source
// model is bound. The predicate makes a field visible when the list is empty or names it.
IkzTreeListPtr TkzTreeList::ClearAndCreateAllColumns(const QString &mVisibleFields)
{
    TkzGridSourceModel *m = FTreeList->SourceModel();
    FTreeList->setUpdatesEnabled(false);
    FTreeList->ClearColumns();
    if (m) {
        const QStringList lVisible = SplitFields(mVisibleFields);
        FTreeList->CreateColumns(m->FieldNames(),
                                 [&](const QString &f) { return lVisible.isEmpty() || lVisible.contains(f, Qt::CaseSensitive); });
        FTreeList->BestFitColumns();
    }
    FTreeList->setUpdatesEnabled(true);
    return Self();
}

// Fields of both lists get columns, and only names in the first list are visible.
IkzTreeListPtr TkzTreeList::ClearAndCreateColumns(const QString &mFields, const QString &mFurtherFields)
{
    TkzGridSourceModel *m = FTreeList->SourceModel();
    FTreeList->setUpdatesEnabled(false);
    FTreeList->ClearColumns();
    if (m) {
        const QStringList lFirst = SplitFields(mFields);
        FTreeList->CreateColumns(lFirst + SplitFields(mFurtherFields),
                                 [&](const QString &f) { return lFirst.contains(f, Qt::CaseSensitive); });
        FTreeList->BestFitColumns();
    }
    FTreeList->setUpdatesEnabled(true);
    return Self();
}

// Columns follow the header's visual order, and hidden sections are left out. A column whose field
// the source does not know exports empty cells. Data rows come from ForEach, so the order is
// pre-order over all nodes.
IkzTreeListPtr TkzTreeList::ExportToExcel(const QString &mFileName)
{
    TkzGridSourceModel *m = FTreeList->SourceModel();
    QHeaderView *h = FTreeList->header();
    QVector<int> lCols, lFields, lWidths;
    QStringList lCaptions;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c) || !m)
            continue;
        lCols << c;
        lFields << m->FieldIndex(m->ColumnField(c));
        lCaptions << m->ColumnCaption(c);
        lWidths << h->sectionSize(c);
    }
    TkzXlsxWriter w(mFileName);
    w.Header(lCaptions, lWidths);
    QVector<QVariant> lValues(lCols.size());
    ForEach([&](const TkzTreeNode &n) {
        const int r = FTreeList->SourceRow(n);
        for (int i = 0; i < lCols.size(); ++i)
            lValues[i] = lFields[i] < 0 ? QVariant() : m->FieldValue(r, lFields[i]);
        w.Row(lValues);
    });
    w.Close();
    return Self();
}

// Both lookups return the same ColumnOfField result.
int TkzTreeList::ColumnByFieldname(const QString &mFieldName) { return FTreeList->ColumnOfField(mFieldName); }
int TkzTreeList::IndexByFieldname(const QString &mFieldName) { return FTreeList->ColumnOfField(mFieldName); }

// A missing file leaves the current layout unchanged; an unreadable file raises; a malformed
// layout is logged as a warning and ignored.
IkzTreeListPtr TkzTreeList::LoadLayoutFromFile(const QString &mFileName)
{
    QFile f(mFileName);
    if (!f.exists())
        return Self();
    if (!f.open(QIODevice::ReadOnly))
        kzRaise(QStringLiteral("Die Datei '%1' konnte nicht gelesen werden: %2").arg(mFileName, f.errorString()));
    try {
        FTreeList->RestoreLayout(f.readAll());
    } catch (const EkzException &e) {
        TkzLog::SendWarning(QStringLiteral("Layout '%1' ignoriert: %2").arg(mFileName, e.message()));
    }
    return Self();
}

IkzTreeListPtr TkzTreeList::SaveLayoutToFile(const QString &mFileName)
{
    WriteFile(mFileName, FTreeList->SaveLayout());
    return Self();
}

// Unlike the layout, a missing filter file clears the filter. A malformed file is logged, and the
// current filter stays in place because FromJson fails before SetFilter runs.
IkzTreeListPtr TkzTreeList::LoadFilterFromFile(const QString &mFileName)
{
    QFile f(mFileName);
    if (!f.exists()) {
        FTreeList->SetFilter({});
        return Self();
    }
    if (!f.open(QIODevice::ReadOnly))
        kzRaise(QStringLiteral("Die Datei '%1' konnte nicht gelesen werden: %2").arg(mFileName, f.errorString()));
    try {
        FTreeList->SetFilter(TkzGridFilter::FromJson(QString::fromUtf8(f.readAll())));
    } catch (const EkzException &e) {
        TkzLog::SendWarning(QStringLiteral("Filter '%1' ignoriert: %2").arg(mFileName, e.message()));
    }
    return Self();
}

IkzTreeListPtr TkzTreeList::SaveFilterToFile(const QString &mFileName)
{
    WriteFile(mFileName, FTreeList->Filter().ToJson().toUtf8());
    return Self();
}

// The point goes to indexAt, so it is taken in the view's viewport coordinates. A hit in any
// column is returned as its column-0 node.
TkzTreeNode TkzTreeList::NodeAtDroppedPosition(int X, int Y)
{
    const QModelIndex i = FTreeList->indexAt(QPoint(X, Y));
    return i.isValid() ? i.sibling(i.row(), 0) : QModelIndex();
}

int TkzTreeList::NodeCount() { return FTreeList->TreeProxy()->NodeCount(); }

// A field that exists in the source but has no column still yields Null here.
QVariant TkzTreeList::NodeValueByFieldname(const TkzTreeNode &mNode, const QString &mFieldName)
{
    if (FTreeList->ColumnOfField(mFieldName) < 0)
        return {};
    return FTreeList->Value(mNode, mFieldName);
}

QVariant TkzTreeList::NodeValueByFieldname(const QString &mFieldName)
{
    return NodeValueByFieldname(FTreeList->FocusedNode(), mFieldName);
}

int TkzTreeList::NodeValueByFieldnameI(const QString &mFieldName, int mDefault) { return AsI(mFieldName, mDefault); }

QString TkzTreeList::NodeValueByFieldnameS(const QString &mFieldName, const QString &mDefault)
{
    return AsS(mFieldName, mDefault);
}

// Climbs from the focused node through its parents, and the first non-Null value wins: a focused
// node with Null under a parent holding "X" gives "X".
QString TkzTreeList::NodeValueByFieldnameSParent(const QString &mFieldName, const QString &mDefault)
{
    if (FTreeList->ColumnOfField(mFieldName) < 0)
        return mDefault;
    for (QModelIndex n = FTreeList->FocusedNode(); n.isValid(); n = n.parent()) {
        const QVariant v = FTreeList->Value(n, mFieldName);
        if (v.isValid() && !v.isNull())
            return kzGridToStrDef(v, mDefault);
    }
    return mDefault;
}

// Every top-level node is read, and each non-Null value overwrites the result, so the last one
// wins.
QString TkzTreeList::NodeValueByFieldnameSSibling(const QString &mFieldName, const QString &mDefault)
{
    QString lOut = mDefault;
    if (FTreeList->ColumnOfField(mFieldName) < 0)
        return lOut;
    for (QModelIndex n = FTreeList->TopNode(); n.isValid(); n = FTreeList->NextSibling(n)) {
        const QVariant v = FTreeList->Value(n, mFieldName);
        if (v.isValid() && !v.isNull())
            lOut = kzGridToStrDef(v, mDefault);
    }
    return lOut;
}

int TkzTreeList::AsI(const QString &mFieldName, int mDefault) { return AsI(FTreeList->FocusedNode(), mFieldName, mDefault); }

QString TkzTreeList::AsS(const QString &mFieldName, const QString &mDefault)
{
    return AsS(FTreeList->FocusedNode(), mFieldName, mDefault);
}

int TkzTreeList::AsI(const TkzTreeNode &mNode, const QString &mFieldName, int mDefault)
{
    return kzGridToIntDef(NodeValueByFieldname(mNode, mFieldName), mDefault);
}

QString TkzTreeList::AsS(const TkzTreeNode &mNode, const QString &mFieldName, const QString &mDefault)
{
    return kzGridToStrDef(NodeValueByFieldname(mNode, mFieldName), mDefault);
}

// A field without a column gives an empty list; otherwise there is one entry per selected node, in
// the order SelectedNodes returns them.
std::shared_ptr<IkzIList> TkzTreeList::SelectedInt(const QString &mFieldName)
{
    auto l = kzIList();
    if (FTreeList->ColumnOfField(mFieldName) >= 0)
        for (const QModelIndex &n : FTreeList->SelectedNodes())
            l->Add(kzGridListInt(FTreeList->Value(n, mFieldName)));
    return l;
}

std::shared_ptr<IkzSList> TkzTreeList::SelectedStr(const QString &mFieldName)
{
    auto l = kzSList();
    if (FTreeList->ColumnOfField(mFieldName) >= 0)
        for (const QModelIndex &n : FTreeList->SelectedNodes())
            l->Add(kzGridListStr(FTreeList->Value(n, mFieldName)));
    return l;
}

int TkzTreeList::SelectedRecordCount() { return int(FTreeList->SelectedNodes().size()); }

// An index out of range gives an invalid node.
TkzTreeNode TkzTreeList::SelectedNodes(int mIndex)
{
    const QModelIndexList l = FTreeList->SelectedNodes();
    return mIndex >= 0 && mIndex < l.size() ? l[mIndex] : QModelIndex();
}

// mColumnIndex is a model column read with EditRole, not a field name; a column outside the model
// gives an invalid sibling and so a Null value.
QVariant TkzTreeList::SelectedNodeValue(int mIndex, int mColumnIndex)
{
    const QModelIndex n = SelectedNodes(mIndex);
    return n.isValid() ? n.sibling(n.row(), mColumnIndex).data(Qt::EditRole) : QVariant();
}

// Scans source rows linearly for the first one whose key field compares equal. That row may have
// no node in the view, so the result can still be invalid.
TkzTreeNode TkzTreeList::NodeByKeyValue(const QVariant &mKeyValue)
{
    TkzGridSourceModel *m = FTreeList->SourceModel();
    if (!m)
        return {};
    const int k = m->FieldIndex(FTreeList->TreeProxy()->KeyField());
    if (k < 0)
        return {};
    for (int r = 0, n = m->rowCount(); r < n; ++r)
        if (kzCompareValues(m->FieldValue(r, k), mKeyValue) == 0)
            return FTreeList->NodeOfSourceRow(r);
    return {};
}

} // namespace kz
