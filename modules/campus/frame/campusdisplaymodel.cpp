/*
 * Display model over a dataset that can rewrite a field's values with a function and give a field
 * icons, both keyed by kzLowerAZ of the field name. Value maps are resolved to field indexes
 * lazily in a cache that any model reset invalidates; icons are looked up by name on each data
 * call.
 */
#include "modules/campus/frame/campusdisplaymodel.h"

#include "Common/strings/kzstr.h"

#include <QDateTime>
#include <QTime>

namespace zentrive::campus {

TCampusDisplayModel::TCampusDisplayModel(const kz::IkzDatasetPtr &mDataset, QObject *mParent)
    : kz::TkzDatasetModel(mDataset, mParent)
{
    // The cache holds field positions, which can change with any reset of the dataset.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FByIndexValid = false; });
}

void TCampusDisplayModel::SetFieldMap(const QString &mFieldName, TValueMap mMap)
{
    beginResetModel();
    // A second map for the same field replaces the first; the reset makes views fetch the mapped
    // values again.
    FMaps.insert(kz::kzLowerAZ(mFieldName), std::move(mMap));
    FByIndexValid = false;
    endResetModel();
}

void TCampusDisplayModel::SetFieldIcon(const QString &mFieldName, TIconMap mMap)
{
    beginResetModel();
    FIcons.insert(kz::kzLowerAZ(mFieldName), std::move(mMap));
    endResetModel();
}

const TCampusDisplayModel::TValueMap *TCampusDisplayModel::MapOfField(int mFieldIndex) const
{
    if (!FByIndexValid) {
        FByIndex.clear();
        const QStringList lNames = FieldNames();
        for (int i = 0; i < lNames.size(); ++i) {
            const auto it = FMaps.constFind(kz::kzLowerAZ(lNames.at(i)));
            if (it != FMaps.constEnd())
                FByIndex.insert(i, &*it);
        }
        FByIndexValid = true;
    }
    return FByIndex.value(mFieldIndex, nullptr);
}

QVariant TCampusDisplayModel::FieldValue(int mRow, int mFieldIndex) const
{
    const QVariant lRaw = kz::TkzDatasetModel::FieldValue(mRow, mFieldIndex);
    // With no maps or a negative index the lookup is skipped and the raw value returned.
    if (FMaps.isEmpty() || mFieldIndex < 0)
        return lRaw;
    const TValueMap *lMap = MapOfField(mFieldIndex);
    return lMap ? (*lMap)(lRaw) : lRaw;
}

QVariant TCampusDisplayModel::data(const QModelIndex &mIndex, int mRole) const
{
    if (mRole == Qt::DecorationRole && !FIcons.isEmpty() && mIndex.isValid()) {
        const QString lField = ColumnField(mIndex.column());
        const auto it = FIcons.constFind(kz::kzLowerAZ(lField));
        if (it != FIcons.constEnd())
            return (*it)(kz::TkzDatasetModel::FieldValue(mIndex.row(), FieldIndex(lField)));
        return {};
    }
    return kz::TkzDatasetModel::data(mIndex, mRole);
}

// A QDateTime keeps only its time; the string "08:30:00" becomes "08:30", while "08:30" does not
// parse with seconds and comes back unchanged.
QVariant TCampusDisplayModel::HoursAndMinutes(const QVariant &mValue)
{
    if (!mValue.isValid() || mValue.isNull())
        return mValue;
    switch (mValue.typeId()) {
    case QMetaType::QTime:
        return mValue.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::QDateTime:
        return mValue.toDateTime().time().toString(QStringLiteral("hh:mm"));
    case QMetaType::QString: {
        const QString s = mValue.toString();
        const QTime t = QTime::fromString(s, QStringLiteral("hh:mm:ss"));
        return t.isValid() ? QVariant(t.toString(QStringLiteral("hh:mm"))) : mValue;
    }
    default:
        return mValue;
    }
}

} // namespace zentrive::campus
