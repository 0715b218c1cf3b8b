// IkzGrid: reads and lays out a data grid bound to a dataset. Typed values of a field from the
// focused row, a row by number, a grid record (a row's index) or a cell being drawn; value lists
// over all or the selected rows; columns from the dataset's fields; the column layout as the
// view's own text or as a small JSON text keyed by field name; a spreadsheet export.
// Rows are the view's rows as shown (sorted, filtered, grouped), numbered from 0.
#pragma once

#include "Common/commonexport.h"

#include "Common/grid/kzgridview.h"

#include <QColor>
#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <functional>
#include <memory>

class QIODevice;

namespace kz {

class IkzSList;
class IkzIList;
class IkzGrid;
class TkzGrid;
using IkzGridPtr = std::shared_ptr<IkzGrid>;

// A grid record: the index of a row of the view (column 0); group rows are records too.
using TkzGridRecord = QModelIndex;
using TkzGridRecordProc = std::function<void(const TkzGridRecord &mRecord)>;

class ZT_COMMON_EXPORT TkzGridGeneric
{
public:
    explicit TkzGridGeneric(TkzGrid *mParent) : FParent(mParent) {}
    TkzGrid *Parent() const { return FParent; }

private:
    TkzGrid *FParent;
};

class ZT_COMMON_EXPORT IkzGrid
{
public:
    virtual ~IkzGrid() = default;
    // The default for Null, a field without a column, no focused row, a row outside the view.
    virtual int AsI(const QString &mFieldName, int mDefault) = 0;
    virtual int AsI(int mRow, const QString &mFieldName, int mDefault) = 0;
    // For a grid record and for the cell being drawn alike (any index of the row).
    virtual int AsI(const TkzGridRecord &mRecord, const QString &mFieldName, int mDefault) = 0;
    virtual QString AsS(const QString &mFieldName, const QString &mDefault) = 0;
    virtual QString AsS(int mRow, const QString &mFieldName, const QString &mDefault) = 0;
    virtual QString AsS(const TkzGridRecord &mRecord, const QString &mFieldName, const QString &mDefault) = 0;
    // True when the field has a column and the cell's record value as Integer equals mValue.
    virtual bool AsB(const QModelIndex &mCell, const QString &mFieldName, int mValue) = 0;
    virtual TkzGridGeneric *Gen() = 0;
    // Sets the canvas's text colour by the cell record's value of the field as Boolean.
    virtual IkzGridPtr BooleanToColor(const QModelIndex &mCell, QStyleOptionViewItem &mCanvas, const QString &mFieldName,
                                      const QColor &mTrue, const QColor &mFalse) = 0;
    virtual IkzGridPtr ClearAllColumns() = 0;
    virtual IkzGridPtr ClearAndCreateAllColumns() = 0;
    virtual TkzGridColumn *ColumnByFieldname(const QString &mFieldName) = 0;
    virtual std::shared_ptr<IkzSList> ColumnNames() = 0;
    virtual std::shared_ptr<IkzSList> ColumnFieldNames() = 0;
    virtual QString SaveColumnLayoutAsJsonStr() = 0;
    // The view's own layout (without filter and summaries) into / from a stream.
    virtual void SaveColumnLayout(QIODevice *mStream) = 0;
    // Creates columns the stream holds and the view lacks, deletes none; an unreadable
    // stream is ignored with a log line.
    virtual void RestoreColumnLayout(QIODevice *mStream) = 0;
    // Applies "visible" and "width" per key; a text that does not parse changes nothing.
    virtual void RestoreColumnLayoutFromJsonStr(const QString &mStr) = 0;
    // All rows with groups expanded into an XLSX file (extension "xlsx").
    virtual IkzGridPtr ExportToExcel(const QString &mFileName) = 0;
    // Rows 0 .. mMax-1 (all when mMax <= 0).
    virtual IkzGridPtr ForEach(const TkzGridRecordProc &mProc, int mMax = 0) = 0;
    // Selected records in selection order.
    virtual IkzGridPtr ForEachSel(const TkzGridRecordProc &mProc) = 0;
    virtual int IndexByFieldname(const QString &mFieldName) = 0;
    virtual std::shared_ptr<IkzIList> ListInt(const QString &mFieldName) = 0;
    virtual std::shared_ptr<IkzSList> ListStr(const QString &mFieldName) = 0;
    virtual QVariant RecordValueByFieldname(const QString &mFieldName) = 0;
    virtual QVariant RecordValueByFieldname(int mRow, const QString &mFieldName) = 0;
    virtual int RecordValueByFieldnameI(const QString &mFieldName, int mDefault) = 0;
    virtual int RecordValueByFieldnameI(int mRow, const QString &mFieldName, int mDefault) = 0;
    virtual int SelectedRecordCount() = 0;
    virtual std::shared_ptr<IkzIList> SelectedInt(const QString &mFieldName) = 0;
    // Positions (from 1) of the selected data rows, counted over the data rows in view order.
    virtual std::shared_ptr<IkzIList> SelectedSeq() = 0;
    virtual std::shared_ptr<IkzSList> SelectedStr(const QString &mFieldName) = 0;
};

class ZT_COMMON_EXPORT TkzGrid : public IkzGrid, public std::enable_shared_from_this<TkzGrid>
{
public:
    ~TkzGrid() override = default;
    TkzGridGeneric *Gen() override { return &FGen; }

    // Not on the interface.
    virtual int RecordCount() = 0;
    virtual TkzGridRecord Records(int mRow) = 0;
    // mColumnIndex: the column's index in the view, as IndexByFieldname gives it.
    virtual QVariant RecordValue(int mRow, int mColumnIndex) = 0;
    virtual TkzGridRecord SelectedRecords(int mIndex) = 0;
    virtual QVariant SelectedRecordValue(int mIndex, int mColumnIndex) = 0;
    virtual TkzGridView *View() = 0;

protected:
    TkzGrid() : FGen(this) {}
    TkzGridGeneric FGen;
};

// The grid over a grid view (not owned).
class ZT_COMMON_EXPORT TkzTableGrid : public TkzGrid
{
public:
    explicit TkzTableGrid(TkzGridView *mTableView);

    int AsI(const QString &mFieldName, int mDefault) override;
    int AsI(int mRow, const QString &mFieldName, int mDefault) override;
    int AsI(const TkzGridRecord &mRecord, const QString &mFieldName, int mDefault) override;
    QString AsS(const QString &mFieldName, const QString &mDefault) override;
    QString AsS(int mRow, const QString &mFieldName, const QString &mDefault) override;
    QString AsS(const TkzGridRecord &mRecord, const QString &mFieldName, const QString &mDefault) override;
    bool AsB(const QModelIndex &mCell, const QString &mFieldName, int mValue) override;
    IkzGridPtr BooleanToColor(const QModelIndex &mCell, QStyleOptionViewItem &mCanvas, const QString &mFieldName,
                              const QColor &mTrue, const QColor &mFalse) override;
    IkzGridPtr ClearAllColumns() override;
    IkzGridPtr ClearAndCreateAllColumns() override;
    TkzGridColumn *ColumnByFieldname(const QString &mFieldName) override;
    std::shared_ptr<IkzSList> ColumnNames() override;
    std::shared_ptr<IkzSList> ColumnFieldNames() override;
    QString SaveColumnLayoutAsJsonStr() override;
    void SaveColumnLayout(QIODevice *mStream) override;
    void RestoreColumnLayout(QIODevice *mStream) override;
    void RestoreColumnLayoutFromJsonStr(const QString &mStr) override;
    IkzGridPtr ExportToExcel(const QString &mFileName) override;
    IkzGridPtr ForEach(const TkzGridRecordProc &mProc, int mMax = 0) override;
    IkzGridPtr ForEachSel(const TkzGridRecordProc &mProc) override;
    int IndexByFieldname(const QString &mFieldName) override;
    std::shared_ptr<IkzIList> ListInt(const QString &mFieldName) override;
    std::shared_ptr<IkzSList> ListStr(const QString &mFieldName) override;
    QVariant RecordValueByFieldname(const QString &mFieldName) override;
    QVariant RecordValueByFieldname(int mRow, const QString &mFieldName) override;
    int RecordValueByFieldnameI(const QString &mFieldName, int mDefault) override;
    int RecordValueByFieldnameI(int mRow, const QString &mFieldName, int mDefault) override;
    int SelectedRecordCount() override;
    std::shared_ptr<IkzIList> SelectedInt(const QString &mFieldName) override;
    std::shared_ptr<IkzIList> SelectedSeq() override;
    std::shared_ptr<IkzSList> SelectedStr(const QString &mFieldName) override;

    int RecordCount() override;
    TkzGridRecord Records(int mRow) override;
    QVariant RecordValue(int mRow, int mColumnIndex) override;
    TkzGridRecord SelectedRecords(int mIndex) override;
    QVariant SelectedRecordValue(int mIndex, int mColumnIndex) override;
    TkzGridView *View() override { return FTableView; }

private:
    IkzGridPtr Self() { return shared_from_this(); }
    // The record's value of a field that has a column; Null otherwise.
    QVariant ColumnValue(const TkzGridRecord &mRecord, const QString &mFieldName) const;
    // The record's value in the column at that index in the view; Null outside the columns.
    QVariant ViewColumnValue(const TkzGridRecord &mRecord, int mColumnIndex) const;
    TkzGridView *FTableView;
};

IkzGridPtr kzGrid(TkzGridView *mTableView);

// Value conversions of the grid helpers: Null (and invalid) gives the default.
int kzGridToIntDef(const QVariant &mValue, int mDefault);
QString kzGridToStrDef(const QVariant &mValue, const QString &mDefault);
// The lists' typed reads: Null gives 0 / the empty text; a value that is no integer
// raises "Ungültige Typumwandlung".
int kzGridListInt(const QVariant &mValue);
QString kzGridListStr(const QVariant &mValue);

} // namespace kz
