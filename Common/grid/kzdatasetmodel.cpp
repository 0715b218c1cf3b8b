/*
 * Adapts a dataset to the grid's source model. Every accessor forwards to the dataset through a
 * guarded pointer and gives an empty result once that pointer is null: 0 rows, -1, an empty list
 * or an invalid variant. Bind turns the dataset's reset, row and cursor signals into the matching
 * model notifications, so both constructors call it after the pointer is set. The constructor that
 * takes the wrapper also holds the wrapper; the destructor releases it only after cutting every
 * connection.
 */
#include "Common/grid/kzdatasetmodel.h"

#include "Common/data/kzdbcmd.h"

namespace kz {

TkzDatasetModel::TkzDatasetModel(const IkzDatasetPtr &mDataset, QObject *mParent)
    : TkzGridSourceModel(mParent), FDataset(mDataset), FDataSet(mDataset ? mDataset->DS() : nullptr)
{
    Bind();
}

TkzDatasetModel::TkzDatasetModel(TkzDataSet *mDataSet, QObject *mParent) : TkzGridSourceModel(mParent), FDataSet(mDataSet)
{
    Bind();
}

TkzDatasetModel::~TkzDatasetModel()
{
    // The wrapper may free the dataset right here: no signal of it may reach this half-gone model.
    if (FDataSet)
        disconnect(FDataSet, nullptr, this, nullptr);
    // Releasing the wrapper has to come after the disconnect, because freeing the dataset emits
    // destroyed, and the lambda connected in Bind would then reset a model that is being
    // destroyed.
    FDataset.reset();
}

void TkzDatasetModel::Bind()
{
    // Without a dataset nothing is connected, so the model stays permanently empty.
    if (!FDataSet)
        return;
    TkzDataSet *ds = FDataSet;
    // Columns are resolved again between beginResetModel and endResetModel, so views read the new
    // field set only after the reset completes.
    connect(ds, &TkzDataSet::RowsReset, this, [this] {
        beginResetModel();
        ResolveColumns();
        endResetModel();
    });
    connect(ds, &TkzDataSet::RowInserted, this, [this](int r) {
        beginInsertRows({}, r, r);
        endInsertRows();
    });
    connect(ds, &TkzDataSet::RowRemoved, this, [this](int r) {
        beginRemoveRows({}, r, r);
        endRemoveRows();
    });
    // With no columns, index(r, -1) would be invalid, so a changed row sends no dataChanged at
    // all.
    connect(ds, &TkzDataSet::RowChanged, this, [this](int r) {
        if (columnCount() > 0)
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
    connect(ds, &TkzDataSet::CurrentChanged, this, [this](int r) { emit CurrentRowChanged(r); });
    // The guarded pointer clears itself on destroyed as well, but nulling it inside a reset
    // bracket makes views drop their rows, and rowCount then returns 0.
    connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        FDataSet = nullptr;
        endResetModel();
    });
}

QStringList TkzDatasetModel::FieldNames() const { return FDataSet ? FDataSet->FieldNames() : QStringList(); }

QString TkzDatasetModel::FieldTypeName(const QString &mFieldName) const
{
    TkzField *f = FDataSet ? FDataSet->FindField(mFieldName) : nullptr;
    return f ? TkzDB::SimpleFieldTypeName(f->DataType()) : QString();
}

int TkzDatasetModel::FieldIndex(const QString &mFieldName) const
{
    return FDataSet ? FDataSet->FieldIndex(mFieldName) : -1;
}

int TkzDatasetModel::CurrentRow() const { return FDataSet ? FDataSet->CurrentRow() : -1; }

void TkzDatasetModel::SetCurrentRow(int mRow)
{
    // Inactive datasets, rows outside 0..RecordCount-1 and the row that is already current are all
    // ignored, so clicking the focused row does not call into the dataset.
    if (FDataSet && FDataSet->Active() && mRow >= 0 && mRow < FDataSet->RecordCount() && mRow != FDataSet->CurrentRow())
        FDataSet->SetCurrentRow(mRow);
}

QVariant TkzDatasetModel::FieldValue(int mRow, int mFieldIndex) const
{
    return FDataSet ? FDataSet->RowValue(mRow, mFieldIndex) : QVariant();
}

int TkzDatasetModel::rowCount(const QModelIndex &mParent) const
{
    // The model is flat: only the invisible root has rows, and an inactive dataset shows none.
    if (mParent.isValid() || !FDataSet || !FDataSet->Active())
        return 0;
    return FDataSet->RecordCount();
}

} // namespace kz
