/*
 * Shows a module's result set in the core grid view and offers a plain Qt table model over the
 * same dataset. Bind gives the grid a TkzDatasetModel and rebuilds the columns from it.
 * CreateModel instead builds the local TDatasetModel, which reads rows and fields straight from
 * the dataset and turns its change signals into resets or row updates.
 */
#include "host/datagrid.h"

#include "Common/data/kzdataset.h"
#include "Common/grid/kzdatasetmodel.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace zentrive::host {

namespace {

// Rows and fields of a result set as a table; follows the dataset's change signals.
class TDatasetModel : public QAbstractTableModel
{
public:
    // FDataSet is a QPointer and becomes null once the dataset is destroyed; every override checks
    // it, so the model then reports no rows and no columns.
    TDatasetModel(const TzentriveTable &mTable, QObject *mParent)
        : QAbstractTableModel(mParent), FTable(mTable), FDataSet(mTable->DS())
    {
        if (!FDataSet)
            return;
        // Inserts, removals and resets all rebuild the whole model, so views read the row count
        // again.
        auto lReset = [this] {
            beginResetModel();
            endResetModel();
        };
        connect(FDataSet, &kz::TkzDataSet::RowsReset, this, lReset);
        connect(FDataSet, &kz::TkzDataSet::RowInserted, this, lReset);
        connect(FDataSet, &kz::TkzDataSet::RowRemoved, this, lReset);
        connect(FDataSet, &kz::TkzDataSet::RowChanged, this, [this](int mRow) {
            emit dataChanged(index(mRow, 0), index(mRow, columnCount() - 1));
        });
    }

    int rowCount(const QModelIndex &mParent = QModelIndex()) const override
    {
        // An inactive dataset shows no rows, though its fields still give columns and headers.
        return mParent.isValid() || !FDataSet || !FDataSet->Active() ? 0 : FDataSet->RecordCount();
    }
    int columnCount(const QModelIndex &mParent = QModelIndex()) const override
    {
        return mParent.isValid() || !FDataSet ? 0 : FDataSet->FieldCount();
    }
    QVariant data(const QModelIndex &mIndex, int mRole) const override
    {
        if (!FDataSet || !mIndex.isValid() || (mRole != Qt::DisplayRole && mRole != Qt::EditRole))
            return {};
        const QVariant lValue = FDataSet->RowValue(mIndex.row(), mIndex.column());
        // Display text is formatted by the field's data type and null shows as empty; EditRole, or
        // a column without a field, returns the raw value.
        if (mRole == Qt::DisplayRole && FDataSet->Field(mIndex.column()))
            return lValue.isNull() ? QString() : kz::TkzField::ValueToText(lValue, FDataSet->Field(mIndex.column())->DataType());
        return lValue;
    }
    QVariant headerData(int mSection, Qt::Orientation mOrientation, int mRole) const override
    {
        if (mOrientation == Qt::Horizontal && FDataSet && (mRole == Qt::DisplayRole || mRole == Qt::UserRole)) {
            if (kz::TkzField *lField = FDataSet->Field(mSection))
                return lField->FieldName();
        }
        return QAbstractTableModel::headerData(mSection, mOrientation, mRole);
    }

private:
    TzentriveTable FTable;
    QPointer<kz::TkzDataSet> FDataSet;
};

} // namespace

QAbstractItemModel *TDataGrid::CreateModel(const TzentriveTable &mTable, QObject *mParent)
{
    return new TDatasetModel(mTable, mParent);
}

TDataGrid::TDataGrid(QWidget *mParent) : kz::TkzGridView(mParent)
{
    SetFooterVisible(true);
    SetRowIndicatorVisible(true);
}

TDataGrid::~TDataGrid()
{
    SetSourceModel(nullptr);
}

void TDataGrid::Bind(const TzentriveTable &mTable)
{
    FTable = mTable;
    if (!FTable) {
        SetSourceModel(nullptr);
        ClearColumns();
        return;
    }
    // Columns are cleared after the new model is set and then recreated from it, so none from the
    // previous result set remain.
    SetSourceModel(new kz::TkzDatasetModel(FTable), true);
    ClearColumns();
    CreateAllColumns();
    BestFitColumns();
}

void TDataGrid::SetCheckboxSelection(bool mOn)
{
    SetMultiSelect(mOn);
    SetCheckBoxSelection(mOn);
}

} // namespace zentrive::host
