/*
 * Implements the grid interface over a grid view it does not own. Field reads go through
 * ColumnValue, which gives an invalid variant unless the field has a column. The typed helpers
 * then map null to the caller's default, or to 0 / empty text for lists. Row numbers go through
 * the view's RowIndex, the focused row through FocusedIndex, and column positions through the tree
 * header's visual-to-logical mapping. Chainable methods return Self(), which relies on shared
 * ownership such as kzGrid creates. Layouts are saved either as the view's own bytes or as JSON
 * keyed by field name.
 */
#include "Common/grid/kzgrid.h"

#include "Common/base/kzexception.h"
#include "Common/json/kzjsonnode.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"
#include "Common/variant/kzvariant.h"

#include <QHeaderView>
#include <QIODevice>

namespace kz {

namespace {

// An invalid variant and a null one both count as Null.
bool IsNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace

int kzGridToIntDef(const QVariant &mValue, int mDefault)
{
    return IsNullValue(mValue) ? mDefault : TkzVariant::ToIntDef(mValue, mDefault);
}

QString kzGridToStrDef(const QVariant &mValue, const QString &mDefault)
{
    return IsNullValue(mValue) ? mDefault : TkzVariant::ToStrDef(mValue, mDefault);
}

// A Bool is taken as 0 or 1 without conversion. Any other value must convert to a whole number
// that fits in int: the text "12" gives 12, while "abc" or 3000000000 raises.
int kzGridListInt(const QVariant &mValue)
{
    if (IsNullValue(mValue))
        return 0;
    bool ok = false;
    const qlonglong v = mValue.typeId() == QMetaType::Bool ? qlonglong(mValue.toBool()) : mValue.toLongLong(&ok);
    if (mValue.typeId() != QMetaType::Bool && (!ok || v < INT_MIN || v > INT_MAX))
        kzRaise(QStringLiteral("Ungültige Typumwandlung: '%1' ist keine ganze Zahl.").arg(mValue.toString()));
    return int(v);
}

QString kzGridListStr(const QVariant &mValue)
{
    return IsNullValue(mValue) ? QString() : TkzGridSourceModel::DisplayText(mValue);
}

TkzTableGrid::TkzTableGrid(TkzGridView *mTableView) : FTableView(mTableView) {}

// make_shared provides the shared ownership that Self() needs for shared_from_this.
IkzGridPtr kzGrid(TkzGridView *mTableView) { return std::make_shared<TkzTableGrid>(mTableView); }

QVariant TkzTableGrid::ColumnValue(const TkzGridRecord &mRecord, const QString &mFieldName) const
{
    // A field without a column yields Null even when the model has that field. This is why the
    // typed reads fall back to their default.
    if (!FTableView || !mRecord.isValid() || !FTableView->ColumnByFieldName(mFieldName))
        return {};
    // The index is reduced to column 0 of its row, so a cell index from any column works.
    return FTableView->Value(mRecord.sibling(mRecord.row(), 0), mFieldName);
}

int TkzTableGrid::AsI(const QString &mFieldName, int mDefault)
{
    return kzGridToIntDef(ColumnValue(FTableView->FocusedIndex(), mFieldName), mDefault);
}
int TkzTableGrid::AsI(int mRow, const QString &mFieldName, int mDefault)
{
    return kzGridToIntDef(ColumnValue(FTableView->RowIndex(mRow), mFieldName), mDefault);
}
int TkzTableGrid::AsI(const TkzGridRecord &mRecord, const QString &mFieldName, int mDefault)
{
    return kzGridToIntDef(ColumnValue(mRecord, mFieldName), mDefault);
}
QString TkzTableGrid::AsS(const QString &mFieldName, const QString &mDefault)
{
    return kzGridToStrDef(ColumnValue(FTableView->FocusedIndex(), mFieldName), mDefault);
}
QString TkzTableGrid::AsS(int mRow, const QString &mFieldName, const QString &mDefault)
{
    return kzGridToStrDef(ColumnValue(FTableView->RowIndex(mRow), mFieldName), mDefault);
}
QString TkzTableGrid::AsS(const TkzGridRecord &mRecord, const QString &mFieldName, const QString &mDefault)
{
    return kzGridToStrDef(ColumnValue(mRecord, mFieldName), mDefault);
}

bool TkzTableGrid::AsB(const QModelIndex &mCell, const QString &mFieldName, int mValue)
{
    const QVariant v = ColumnValue(mCell, mFieldName);
    // The fallback is chosen to differ from mValue, so a value that does not convert never
    // matches. For mValue 0 the fallback is 1; for 1 or 5 it is 0.
    return !IsNullValue(v) && TkzVariant::ToIntDef(v, mValue == 0 ? 1 : 0) == mValue;
}

IkzGridPtr TkzTableGrid::BooleanToColor(const QModelIndex &mCell, QStyleOptionViewItem &mCanvas, const QString &mFieldName,
                                        const QColor &mTrue, const QColor &mFalse)
{
    // A field without a column leaves the palette untouched.
    if (FTableView->ColumnByFieldName(mFieldName)) {
        const QVariant v = ColumnValue(mCell, mFieldName);
        const bool b = !IsNullValue(v) && TkzVariant::ToBoolDef(v, false);
        // HighlightedText gets the same colour, so the text keeps it when the row is selected.
        mCanvas.palette.setColor(QPalette::Text, b ? mTrue : mFalse);
        mCanvas.palette.setColor(QPalette::HighlightedText, b ? mTrue : mFalse);
    }
    return Self();
}

IkzGridPtr TkzTableGrid::ClearAllColumns()
{
    FTableView->ClearColumns();
    return Self();
}

IkzGridPtr TkzTableGrid::ClearAndCreateAllColumns()
{
    FTableView->CreateAllColumns();
    return Self();
}

TkzGridColumn *TkzTableGrid::ColumnByFieldname(const QString &mFieldName) { return FTableView->ColumnByFieldName(mFieldName); }

std::shared_ptr<IkzSList> TkzTableGrid::ColumnNames()
{
    auto l = kzSList();
    // The names are listed in view order, not model order.
    for (TkzGridColumn *c : FTableView->ColumnsInViewOrder())
        l->Add(c->Name());
    return l;
}

std::shared_ptr<IkzSList> TkzTableGrid::ColumnFieldNames()
{
    auto l = kzSList();
    for (TkzGridColumn *c : FTableView->ColumnsInViewOrder())
        l->Add(c->FieldName());
    return l;
}

QString TkzTableGrid::SaveColumnLayoutAsJsonStr()
{
    const TkzJsonNodePtr lRoot = TkzJsonNode::CreateObject();
    TkzGridSourceModel *m = FTableView->SourceModel();
    // Only model fields that have a column are written, in the model's field order. The key is
    // kzLowerAZ of the field name, while "caption" keeps the name as given.
    if (m)
        for (const QString &f : m->FieldNames()) {
            TkzGridColumn *c = FTableView->ColumnByFieldName(f);
            if (!c)
                continue;
            const TkzJsonNodePtr e = TkzJsonNode::CreateObject();
            e->Put("caption", TkzJsonNode::CreateString(f));
            e->Put("visible", TkzJsonNode::CreateBoolean(c->Visible()));
            e->Put("type", TkzJsonNode::CreateString(m->FieldTypeName(f)));
            e->Put("width", TkzJsonNode::CreateInt(c->Width()));
            e->Put("index", TkzJsonNode::CreateInt(c->Index()));
            lRoot->Put(kzLowerAZ(f), e);
        }
    return lRoot->AsJson(true);
}

void TkzTableGrid::SaveColumnLayout(QIODevice *mStream)
{
    const QByteArray b = FTableView->SaveLayout();
    // A short write raises, carrying the device's error text.
    if (mStream->write(b) != b.size())
        kzRaise(QStringLiteral("Das Spaltenlayout konnte nicht gespeichert werden: %1").arg(mStream->errorString()));
}

void TkzTableGrid::RestoreColumnLayout(QIODevice *mStream)
{
    const QByteArray b = mStream->readAll();
    try {
        // Only EkzException is turned into a warning; any other exception propagates to the
        // caller.
        FTableView->RestoreLayout(b);
    } catch (const EkzException &e) {
        TkzLog::SendWarning(QStringLiteral("Spaltenlayout ignoriert: %1").arg(e.message()));
    }
}

void TkzTableGrid::RestoreColumnLayoutFromJsonStr(const QString &mStr)
{
    TkzJsonNodePtr lRoot;
    try {
        lRoot = TkzJsonNode::Parse(mStr, true);
    } catch (const EkzException &e) {
        TkzLog::SendWarning(QStringLiteral("Spaltenlayout ignoriert: %1").arg(e.message()));
        return;
    }
    if (!lRoot || !lRoot->IsType(jtObject)) {
        TkzLog::SendWarning(QStringLiteral("Spaltenlayout ignoriert: kein JSON-Objekt"));
        return;
    }
    // Keys that match no column and entries that are not objects are skipped. Only "visible" and
    // "width" are applied; "caption", "type" and "index" are not read here.
    for (const auto &[lKey, lEntry] : lRoot->Members()) {
        TkzGridColumn *c = FTableView->ColumnByFieldName(lKey);
        if (!c || !lEntry || !lEntry->IsType(jtObject))
            continue;
        if (const TkzJsonNodePtr v = lEntry->Get("visible"))
            c->SetVisible(v->AsBoolean());
        if (const TkzJsonNodePtr w = lEntry->Get("width"))
            c->SetWidth(int(w->AsInteger()));
    }
}

IkzGridPtr TkzTableGrid::ExportToExcel(const QString &mFileName)
{
    FTableView->ExportToXlsx(mFileName);
    return Self();
}

IkzGridPtr TkzTableGrid::ForEach(const TkzGridRecordProc &mProc, int mMax)
{
    const int n = FTableView->RowCount();
    // With 10 rows, mMax 3 visits rows 0..2, while mMax 0 or 20 visits all 10.
    const int lLast = mMax > 0 ? std::min(mMax, n) : n;
    for (int r = 0; r < lLast; ++r)
        mProc(FTableView->RowIndex(r));
    return Self();
}

IkzGridPtr TkzTableGrid::ForEachSel(const TkzGridRecordProc &mProc)
{
    // Callbacks may post edits that move rows: look each record up when its turn comes.
    for (int s : FTableView->SelectedSourceRows()) {
        // The source row is mapped to its proxy index at the moment it is visited. A row that has
        // meanwhile been filtered out or removed gives an invalid index and is skipped.
        const QModelIndex i = FTableView->Proxy()->IndexOfSourceRow(s);
        if (i.isValid())
            mProc(i);
    }
    return Self();
}

int TkzTableGrid::IndexByFieldname(const QString &mFieldName)
{
    TkzGridColumn *c = FTableView->ColumnByFieldName(mFieldName);
    // Returns -1 when the field has no column, otherwise the column's own Index().
    return c ? c->Index() : -1;
}

std::shared_ptr<IkzIList> TkzTableGrid::ListInt(const QString &mFieldName)
{
    auto l = kzIList();
    // Without a column the list is empty. Otherwise a row holding a non-integer raises in
    // kzGridListInt, and no list is returned.
    if (FTableView->ColumnByFieldName(mFieldName))
        for (int r = 0, n = FTableView->RowCount(); r < n; ++r)
            l->Add(kzGridListInt(ColumnValue(FTableView->RowIndex(r), mFieldName)));
    return l;
}

std::shared_ptr<IkzSList> TkzTableGrid::ListStr(const QString &mFieldName)
{
    auto l = kzSList();
    if (FTableView->ColumnByFieldName(mFieldName))
        for (int r = 0, n = FTableView->RowCount(); r < n; ++r)
            l->Add(kzGridListStr(ColumnValue(FTableView->RowIndex(r), mFieldName)));
    return l;
}

QVariant TkzTableGrid::RecordValueByFieldname(const QString &mFieldName)
{
    return ColumnValue(FTableView->FocusedIndex(), mFieldName);
}
QVariant TkzTableGrid::RecordValueByFieldname(int mRow, const QString &mFieldName)
{
    return ColumnValue(FTableView->RowIndex(mRow), mFieldName);
}
int TkzTableGrid::RecordValueByFieldnameI(const QString &mFieldName, int mDefault)
{
    return kzGridToIntDef(RecordValueByFieldname(mFieldName), mDefault);
}
int TkzTableGrid::RecordValueByFieldnameI(int mRow, const QString &mFieldName, int mDefault)
{
    return kzGridToIntDef(RecordValueByFieldname(mRow, mFieldName), mDefault);
}

// Counts every selected index, including those IsDataRow rejects, which SelectedInt and
// SelectedStr skip.
int TkzTableGrid::SelectedRecordCount() { return int(FTableView->SelectedIndexes().size()); }

std::shared_ptr<IkzIList> TkzTableGrid::SelectedInt(const QString &mFieldName)
{
    auto l = kzIList();
    if (FTableView->ColumnByFieldName(mFieldName))
        for (const QModelIndex &i : FTableView->SelectedIndexes())
            if (FTableView->IsDataRow(i))
                l->Add(kzGridListInt(ColumnValue(i, mFieldName)));
    return l;
}

std::shared_ptr<IkzSList> TkzTableGrid::SelectedStr(const QString &mFieldName)
{
    auto l = kzSList();
    if (FTableView->ColumnByFieldName(mFieldName))
        for (const QModelIndex &i : FTableView->SelectedIndexes())
            if (FTableView->IsDataRow(i))
                l->Add(kzGridListStr(ColumnValue(i, mFieldName)));
    return l;
}

std::shared_ptr<IkzIList> TkzTableGrid::SelectedSeq()
{
    auto l = kzIList();
    QSet<int> lSel;
    // A set of source rows, so several indexes on the same row count once.
    for (const QModelIndex &i : FTableView->SelectedIndexes())
        lSel.insert(FTableView->SourceRow(i));
    int lPos = 0;
    // Positions are counted from 1 over the data rows in view order. For source rows [7, 3, 9] in
    // that order with 3 and 9 selected, the result is [2, 3], in view order rather than selection
    // order.
    for (int s : FTableView->Proxy()->DataRowsInOrder()) {
        ++lPos;
        if (lSel.contains(s))
            l->Add(lPos);
    }
    return l;
}

int TkzTableGrid::RecordCount() { return FTableView->RowCount(); }
TkzGridRecord TkzTableGrid::Records(int mRow) { return FTableView->RowIndex(mRow); }

QVariant TkzTableGrid::ViewColumnValue(const TkzGridRecord &mRecord, int mColumnIndex) const
{
    // mColumnIndex is a visual position, so it is checked against the header's count.
    if (!mRecord.isValid() || mColumnIndex < 0 || mColumnIndex >= FTableView->Tree()->header()->count())
        return {};
    // After the user moves columns, visual 0 may be model column 2; logicalIndex returns that
    // model column. EditRole gives the raw value rather than display text.
    const int lModel = FTableView->Tree()->header()->logicalIndex(mColumnIndex);
    return mRecord.sibling(mRecord.row(), lModel).data(Qt::EditRole);
}

QVariant TkzTableGrid::RecordValue(int mRow, int mColumnIndex)
{
    return ViewColumnValue(FTableView->RowIndex(mRow), mColumnIndex);
}

TkzGridRecord TkzTableGrid::SelectedRecords(int mIndex)
{
    const QModelIndexList l = FTableView->SelectedIndexes();
    // An index outside the selection gives an invalid record.
    return mIndex >= 0 && mIndex < l.size() ? l[mIndex] : QModelIndex();
}

QVariant TkzTableGrid::SelectedRecordValue(int mIndex, int mColumnIndex)
{
    return ViewColumnValue(SelectedRecords(mIndex), mColumnIndex);
}

} // namespace kz
