// The editable dataset of the core library: typed fields, a row store, a cursor with
// Bof/Eof, browse/edit/insert states, stable bookmarks, a disable-controls counter and
// change notifications for bound views. Two kinds build on it: the SQL query
// (kzsqlquery.h) and the in-memory table (kzmemdata.h).
//
// Notifications for bound views (a table model binds to these signals):
//   RowsReset()          the rows or the fields changed as a whole (open, close, refresh,
//                        or anything done while controls were disabled); re-read everything
//   RowInserted(row)     a row was inserted at index row (after a posted insert)
//   RowRemoved(row)      the row at index row was removed (delete)
//   RowChanged(row)      the values of row changed (posted edit, refreshed record)
//   CurrentChanged(row)  the cursor moved to row (-1 when the dataset is empty or closed)
//   StateChanged(state)  browse/edit/insert/inactive changed
// While controls are disabled (DisableControls > 0) no signal is sent; the last
// EnableControls sends one RowsReset and one CurrentChanged when anything happened meanwhile.
// Rows are addressed by a 0-based index; RowValue reads any row without moving the cursor
// (the row in edit shows its unposted values; an unposted insert is not a row yet).
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"
#include "Common/data/kzrowstore.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class QIODevice;

namespace kz {

enum class TkzFieldType {
    ftUnknown,
    ftString,     // text with a declared length (Size, in characters)
    ftFixedChar,
    ftWideString,
    ftMemo,       // long text
    ftWideMemo,
    ftSmallint,
    ftInteger,
    ftWord,
    ftLargeint,   // every integer is held as 64 bits
    ftBoolean,
    ftFloat,
    ftCurrency,   // held as double, rounded to 4 decimals
    ftBCD,        // DECIMAL columns, held as double
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,
    ftBlob
};

enum class TkzDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum class TkzLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TkzLocateOptions, TkzLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TkzLocateOptions)

// A stable position: the row's id (survives inserts, deletes and edits of other rows).
using TkzBookmark = QByteArray;

// Name of a field type as the system writes it ("ftString", ...).
QString FieldTypeName(TkzFieldType mType);
bool IsIntegerType(TkzFieldType mType);
bool IsTextType(TkzFieldType mType);   // string, fixed, wide, memo
bool IsDateType(TkzFieldType mType);   // date, time, date-time, time stamp
bool IsFloatType(TkzFieldType mType);  // float, currency, BCD
// The kind a field of mType holds, and its Null as handed out to callers: a null QVariant of
// that kind, as Qt Sql gives it (TkzVariant takes it for Null; an invalid QVariant is "empty").
QMetaType FieldMetaType(TkzFieldType mType);
QVariant FieldNullValue(TkzFieldType mType);

class TkzDataSet;

// One field (column) of a dataset; values are those of the dataset's current record.
// Values are held as: text -> QString, integers -> qint64, Boolean -> bool, float/currency/BCD
// -> double, date/time kinds -> QDateTime (time: date 1899-12-30), blob -> QByteArray; Null is
// stored as an invalid QVariant and handed out by Value as FieldNullValue.
class ZT_COMMON_EXPORT TkzField
{
public:
    TkzField(TkzDataSet *mDataSet, const QString &mName, TkzFieldType mType, int mSize, int mIndex);

    QString FieldName() const { return FName; }
    TkzFieldType DataType() const { return FType; }
    int Size() const { return FSize; }
    int Index() const { return FIndex; }
    TkzDataSet *DataSet() const { return FDataSet; }
    // Part of the key that posts use (primary index or rowid).
    bool IsKey() const { return FKey; }
    void SetKey(bool mKey) { FKey = mKey; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool mReadOnly) { FReadOnly = mReadOnly; }
    // Auto-increment column: left out of an INSERT while Null, filled from the new id.
    bool AutoIncrement() const { return FAutoInc; }
    void SetAutoIncrement(bool mAutoInc) { FAutoInc = mAutoInc; }
    // The underlying table column (for SQL datasets; empty when computed).
    QString Origin() const { return FOrigin; }
    void SetOrigin(const QString &mOrigin) { FOrigin = mOrigin; }

    bool IsNull() const;
    QVariant Value() const;  // Null: FieldNullValue of the field's type
    // Conversions; Null gives the empty text / 0 / false / 0.0.
    QString AsString() const;
    qint64 AsLargeInt() const;   // raises for a text that is no integer
    int AsInteger() const;       // raises for a text that is no integer or out of range
    double AsFloat() const;      // raises for a text that is no number
    double AsCurrency() const;
    bool AsBoolean() const;      // raises for a text that is no Boolean
    TDateTime AsDateTime() const;  // raises for a text that is no date
    QByteArray AsBytes() const;

    // Writes need edit or insert state (raises otherwise) and mark the record modified.
    void SetValue(const QVariant &mValue);
    void SetAsString(const QString &mValue);
    void SetAsLargeInt(qint64 mValue);
    void SetAsInteger(int mValue);
    void SetAsFloat(double mValue);
    void SetAsCurrency(double mValue);
    void SetAsBoolean(bool mValue);
    void SetAsDateTime(TDateTime mValue);
    void Clear();  // Null
    void LoadFromStream(QIODevice *mStream);

    // Converts any value to the kind this field holds (raises on a value that does not fit).
    QVariant Coerce(const QVariant &mValue) const;
    // Text form of a held value as AsString gives it.
    static QString ValueToText(const QVariant &mValue, TkzFieldType mType);

private:
    TkzDataSet *FDataSet;
    QString FName;
    TkzFieldType FType;
    int FSize;
    int FIndex;
    bool FKey = false;
    bool FReadOnly = false;
    bool FAutoInc = false;
    QString FOrigin;
};

// A field description used to build the fields of a dataset.
struct ZT_COMMON_EXPORT TkzFieldDesc
{
    QString Name;
    TkzFieldType Type = TkzFieldType::ftUnknown;
    int Size = 0;
    bool Key = false;
    bool AutoIncrement = false;
    QString Origin;
};

class ZT_COMMON_EXPORT TkzDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TkzDataSet(QObject *mParent = nullptr);
    ~TkzDataSet() override;

    // --- state
    TkzDataSetState State() const { return FState; }
    bool Active() const { return FState != TkzDataSetState::dsInactive; }
    void Open();
    void Close();
    void SetActive(bool mActive);
    bool Modified() const { return FModified; }
    int Tag = 0;

    // --- fields
    int FieldCount() const { return int(FFields.size()); }
    TkzField *Field(int mIndex) const;
    // Compared without case (A-Z); nullptr when missing.
    TkzField *FindField(const QString &mName) const;
    // Raises "Feld '<name>' nicht gefunden." when missing.
    TkzField *FieldByName(const QString &mName) const;
    QStringList FieldNames() const;
    // Index of the field, -1 when missing.
    int FieldIndex(const QString &mName) const;

    // --- rows and cursor
    int RecordCount() const { return int(FRows.size()); }
    // 1-based current record number, 0 when empty / inserting a new row.
    int RecNo() const;
    void SetRecNo(int mRecNo);
    // 0-based row index of the cursor, -1 when empty.
    int CurrentRow() const { return FRows.empty() ? -1 : FCur; }
    void SetCurrentRow(int mRow);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return FRows.empty(); }
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by mDistance rows (negative backwards); returns rows actually moved.
    int MoveBy(int mDistance);

    // A row's value without moving (row 0-based, field index); a Null value as FieldNullValue,
    // an invalid QVariant outside the rows or fields.
    QVariant RowValue(int mRow, int mField) const;

    // --- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified record, cancels an unmodified one (moving does this).
    void CheckBrowseMode();
    void Refresh();
    // Re-reads the current record from its source (SQL: by key); others: Refresh.
    virtual void RefreshRecord();

    // --- bookmarks
    TkzBookmark GetBookmark() const;
    bool BookmarkValid(const TkzBookmark &mBookmark) const;
    // Moves to the bookmarked row; returns false (and stays) when the row is gone.
    bool GotoBookmark(const TkzBookmark &mBookmark);

    // --- locate: KeyFields "a;b", KeyValues one value or a QVariantList
    bool Locate(const QString &mKeyFields, const QVariant &mKeyValues, TkzLocateOptions mOptions = {});

    // --- controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    int DisableCount() const { return FDisableCount; }

    // Loops running over this dataset (ForEach); a stop request is only honoured inside one.
    int LoopDepth() const { return FLoopDepth; }
    void EnterLoop() { ++FLoopDepth; }
    void LeaveLoop() { --FLoopDepth; }

    // Kind of dataset ("SQL", "Memory").
    virtual QString Kind() const = 0;

    // Reading and writing values of the current record (edit buffer in edit/insert state);
    // CurrentValue gives the stored value (Null invalid).
    QVariant CurrentValue(int mField) const;
    void SetCurrentValue(int mField, const QVariant &mValue);

signals:
    void RowsReset();
    void RowInserted(int mRow);
    void RowRemoved(int mRow);
    void RowChanged(int mRow);
    void CurrentChanged(int mRow);
    void StateChanged(kz::TkzDataSetState mState);

protected:
    // A row: its id and its block (in the arena, or a single allocation when Heap).
    struct TkzRow
    {
        quint64 Id : 63;
        quint64 Heap : 1;
        char *Data;
    };

    // Backend hooks.
    virtual void DoOpen() = 0;  // builds fields (SetFields) and rows (AddRow)
    virtual void DoClose() {}
    // Write-through of a posted insert; may fill generated values into mValues.
    virtual void DoInsert(QVector<QVariant> &mValues) { Q_UNUSED(mValues); }
    virtual void DoUpdate(const QVector<QVariant> &mOld, QVector<QVariant> &mNew)
    {
        Q_UNUSED(mOld);
        Q_UNUSED(mNew);
    }
    virtual void DoDelete(const QVector<QVariant> &mValues) { Q_UNUSED(mValues); }
    // Raises when the dataset cannot be changed.
    virtual void CheckCanModify() {}
    // Fields are kept across Close when true (in-memory tables define them first).
    virtual bool PersistentFields() const { return false; }

    // mHiddenColumns: extra values per row after the fields (e.g. SQLite's rowid).
    void SetFields(const QList<TkzFieldDesc> &mFields, int mHiddenColumns = 0);
    int RowWidth() const { return FRowWidth; }
    // The stored values of a row, decoded (Null invalid).
    QVector<QVariant> RowValues(int mRow) const;
    void ClearFieldObjects();
    void ReserveRows(qsizetype mCount) { FRows.reserve(size_t(mCount)); }
    void AddRow(QVector<QVariant> &&mValues);
    // Appending rows cell by cell: BeginRow, the builder's cells, EndRow (pads to the row width).
    rows::TkzRowBuilder &BeginRow()
    {
        FBuilder.Begin(FRowWidth);
        return FBuilder;
    }
    void EndRow();
    void ClearRows();
    TkzRow *CurrentRowPtr();
    const TkzRow *CurrentRowPtr() const;
    void ReplaceCurrentValues(const QVector<QVariant> &mValues);

    void NotifyReset();
    void NotifyCurrent();
    void NotifyRowChanged(int mRow);
    void NotifyRowInserted(int mRow);
    void NotifyRowRemoved(int mRow);
    void SetState(TkzDataSetState mState);

private:
    friend class TkzField;
    // The stored cell of the current record; false in edit/insert state (the buffer holds the
    // values then) and without a record.
    bool BrowseCell(int mField, rows::TkzCell &mCell) const
    {
        if (FState == TkzDataSetState::dsEdit || FState == TkzDataSetState::dsInsert || FRows.empty())
            return false;
        mCell = rows::CellOf(FRows[size_t(FCur)].Data, mField);
        return true;
    }
    void FindRowById(quint64 mId, int mHint, int &mRow) const;
    // A block of the values in a single allocation.
    char *EncodeHeap(const QVector<QVariant> &mValues);
    void FreeRow(TkzRow &mRow);
    void SetRowValues(TkzRow &mRow, const QVector<QVariant> &mValues);

    std::vector<std::unique_ptr<TkzField>> FFields;
    std::vector<TkzRow, rows::TkzLargeAllocator<TkzRow>> FRows;
    rows::TkzRowArena FArena;
    rows::TkzRowBuilder FBuilder;
    int FCur = 0;
    bool FBof = true;
    bool FEof = true;
    TkzDataSetState FState = TkzDataSetState::dsInactive;
    bool FModified = false;
    QVector<QVariant> FBuffer;  // edit/insert buffer
    int FInsertAt = 0;          // row index an insert goes to
    quint64 FNextId = 1;
    int FRowWidth = 0;
    int FDisableCount = 0;
    bool FPendingReset = false;
    int FLoopDepth = 0;
};

} // namespace kz

Q_DECLARE_METATYPE(kz::TkzDataSetState)
