// The table model over a dataset: one row per record, values read without moving the cursor,
// the grid's focused row and the dataset's cursor kept in step. While the dataset's controls
// are disabled it sends nothing; the one reset when they come back re-reads everything.
#pragma once

#include "Common/commonexport.h"

#include "Common/data/kzdataset.h"
#include "Common/grid/kzgridmodel.h"

#include <QPointer>

namespace kz {

class ZT_COMMON_EXPORT TkzDatasetModel : public TkzGridSourceModel
{
    Q_OBJECT
public:
    // Keeps the wrapper (and so the dataset) alive while bound.
    explicit TkzDatasetModel(const IkzDatasetPtr &mDataset, QObject *mParent = nullptr);
    // A dataset that outlives the model.
    explicit TkzDatasetModel(TkzDataSet *mDataSet, QObject *mParent = nullptr);
    ~TkzDatasetModel() override;

    IkzDatasetPtr Dataset() const { return FDataset; }
    TkzDataSet *DataSet() const { return FDataSet; }

    QStringList FieldNames() const override;
    QString FieldTypeName(const QString &mFieldName) const override;
    int FieldIndex(const QString &mFieldName) const override;
    int CurrentRow() const override;
    void SetCurrentRow(int mRow) override;
    QVariant FieldValue(int mRow, int mFieldIndex) const override;
    int rowCount(const QModelIndex &mParent = QModelIndex()) const override;

private:
    void Bind();
    IkzDatasetPtr FDataset;
    QPointer<TkzDataSet> FDataSet;
};

} // namespace kz
