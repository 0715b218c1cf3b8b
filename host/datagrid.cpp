#include "host/datagrid.h"

#include "Common/data/kzdataset.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>

namespace zentrive::host {

namespace {

// Rows and fields of a result set as a table; follows the dataset's change signals.
class TDatasetModel : public QAbstractTableModel
{
public:
    TDatasetModel(const TzentriveTable &mTable, QObject *mParent)
        : QAbstractTableModel(mParent), FTable(mTable), FDataSet(mTable->DS())
    {
        if (!FDataSet)
            return;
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

TDataGrid::TDataGrid(QWidget *mParent) : QTableView(mParent)
{
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(true); // row indicator
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setSectionsMovable(true);
}

TDataGrid::~TDataGrid() = default;

void TDataGrid::Bind(const TzentriveTable &mTable)
{
    setModel(nullptr);
    delete FModel;
    FModel = nullptr;
    FTable = mTable;
    if (FTable) {
        FModel = CreateModel(FTable, this);
        setModel(FModel);
        resizeColumnsToContents();
    }
    viewport()->update();
}

int TDataGrid::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}

void TDataGrid::SetEmptyText(const QString &mText)
{
    FEmptyText = mText;
    viewport()->update();
}

void TDataGrid::SetCheckboxSelection(bool mOn)
{
    FCheckboxes = mOn;
    setSelectionMode(mOn ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    viewport()->update();
}

void TDataGrid::paintEvent(QPaintEvent *mEvent)
{
    QTableView::paintEvent(mEvent);
    if (RowCount() > 0 || FEmptyText.isEmpty())
        return;
    QPainter lPainter(viewport());
    lPainter.setPen(palette().color(QPalette::PlaceholderText));
    lPainter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, FEmptyText);
}

} // namespace zentrive::host
