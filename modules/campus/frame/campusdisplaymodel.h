// A dataset model that shows chosen fields through a mapping (type numbers as names, times
// as hours and minutes). The mapped value is what the grid sorts, groups, finds and exports;
// the dataset keeps the raw one.
#pragma once

#include "Common/grid/kzdatasetmodel.h"

#include <QHash>
#include <QIcon>
#include <functional>

namespace zentrive::campus {

class TCampusDisplayModel : public kz::TkzDatasetModel
{
public:
    using TValueMap = std::function<QVariant(const QVariant &)>;
    using TIconMap = std::function<QIcon(const QVariant &)>;

    explicit TCampusDisplayModel(const kz::IkzDatasetPtr &mDataset, QObject *mParent = nullptr);

    void SetFieldMap(const QString &mFieldName, TValueMap mMap);
    // An image beside the cells of the field (by the raw value).
    void SetFieldIcon(const QString &mFieldName, TIconMap mMap);

    QVariant FieldValue(int mRow, int mFieldIndex) const override;
    QVariant data(const QModelIndex &mIndex, int mRole = Qt::DisplayRole) const override;

    // "hh:mm" of a time value (texts and date-times too); other values unchanged.
    static QVariant HoursAndMinutes(const QVariant &mValue);

private:
    const TValueMap *MapOfField(int mFieldIndex) const;
    QHash<QString, TValueMap> FMaps;  // folded field name
    QHash<QString, TIconMap> FIcons;
    // field index -> map, rebuilt after a reset (values are read far more often than fields change)
    mutable QHash<int, const TValueMap *> FByIndex;
    mutable bool FByIndexValid = false;
};

} // namespace zentrive::campus
