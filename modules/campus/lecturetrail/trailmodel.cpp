#include "modules/campus/lecturetrail/trailmodel.h"

#include "Common/grid/kzgridview.h"

#include <QDateTime>
#include <QTreeView>
#include <functional>

namespace lecturetrail {

namespace {
const QString cTag = QStringLiteral("tag");
const QString cZeit = QStringLiteral("zeit");
} // namespace

// The copy's fields are fixed once it is open.
TTrailModel::TTrailModel(const kz::IkzDatasetPtr &mDataset, QObject *mParent)
    : kz::TkzDatasetModel(mDataset, mParent), FStamp(kz::TkzDatasetModel::FieldIndex(QStringLiteral("stamp")))
{
}

QStringList TTrailModel::FieldNames() const
{
    return kz::TkzDatasetModel::FieldNames() << cTag << cZeit;
}

QString TTrailModel::FieldTypeName(const QString &mFieldName) const
{
    if (mFieldName.compare(cTag, Qt::CaseInsensitive) == 0)
        return QStringLiteral("DateTime");
    if (mFieldName.compare(cZeit, Qt::CaseInsensitive) == 0)
        return QStringLiteral("String");
    return kz::TkzDatasetModel::FieldTypeName(mFieldName);
}

int TTrailModel::FieldIndex(const QString &mFieldName) const
{
    const int lBase = int(kz::TkzDatasetModel::FieldNames().size());
    if (mFieldName.compare(cTag, Qt::CaseInsensitive) == 0)
        return lBase;
    if (mFieldName.compare(cZeit, Qt::CaseInsensitive) == 0)
        return lBase + 1;
    return kz::TkzDatasetModel::FieldIndex(mFieldName);
}

QVariant TTrailModel::FieldValue(int mRow, int mFieldIndex) const
{
    const kz::TkzDataSet *ds = DataSet();
    const int lBase = ds ? ds->FieldCount() : 0;
    if (mFieldIndex < lBase)
        return kz::TkzDatasetModel::FieldValue(mRow, mFieldIndex);
    const QVariant lStamp = kz::TkzDatasetModel::FieldValue(mRow, FStamp);
    if (lStamp.isNull() || !lStamp.isValid())
        return {};
    const QDateTime d = lStamp.toDateTime();
    if (mFieldIndex == lBase)
        return QDateTime(d.date(), QTime(0, 0), d.timeSpec());
    if (mFieldIndex == lBase + 1)
        return d.time().toString(QStringLiteral("HH:mm:ss"));
    return {};
}

void BindTrail(kz::TkzGridView *mGrid, const kz::IkzDatasetPtr &mLog)
{
    mGrid->SetSourceModel(nullptr);
    if (!mLog)
        return;
    // The day column is grouped and sorted descending: the newest day first. A participant
    // entry shares stamp and logid with its entry and follows it (stable sort).
    mGrid->SetSortFields({kz::TkzSortField{QStringLiteral("tag"), Qt::DescendingOrder},
                          kz::TkzSortField{QStringLiteral("stamp"), Qt::DescendingOrder},
                          kz::TkzSortField{QStringLiteral("logid"), Qt::AscendingOrder}});
    mGrid->SetGroupFields({QStringLiteral("tag")});
    auto *lModel = new TTrailModel(mLog);
    const struct
    {
        const char *field;
        const char *caption;
        bool visible;
    } lColumns[] = {
        {"id", "id", false},        {"tag", "Tag", false},   {"zeit", "Zeit", true},
        {"title", "LV Titel", false}, {"author", "Autor", true}, {"typ", "Typ", true},
        {"werte", "", true},        {"profid", "", true},    {"entrytype", "", true},
    };
    QStringList lFields;
    for (const auto &c : lColumns)
        lFields << QString::fromLatin1(c.field);
    lModel->SetColumnFields(lFields);
    mGrid->SetSourceModel(lModel, true);
    for (const auto &c : lColumns) {
        if (kz::TkzGridColumn *lColumn = mGrid->ColumnByFieldName(QString::fromLatin1(c.field))) {
            lColumn->SetCaption(QString::fromLatin1(c.caption));
            lColumn->SetVisible(c.visible);
        }
    }
    // Every day open. The grid opens its groups itself unless the user closed one before;
    // only those are opened here (each through the view, so the grid forgets them as closed),
    // which spares a second layout of all rows.
    QTreeView *lTree = mGrid->Tree();
    const kz::TkzGridProxy *lProxy = mGrid->Proxy();
    std::function<void(const QModelIndex &)> lOpen = [&](const QModelIndex &mParent) {
        for (int r = 0, n = lProxy->rowCount(mParent); r < n; ++r) {
            const QModelIndex i = lProxy->index(r, 0, mParent);
            if (!lProxy->IsGroupRow(i))
                return;
            if (!lTree->isExpanded(i))
                lTree->expand(i);
            lOpen(i);
        }
    };
    lOpen(QModelIndex());
}

} // namespace lecturetrail
