#include "modules/campus/lecturetrail/trailmodel.h"

#include <QDateTime>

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

} // namespace lecturetrail
