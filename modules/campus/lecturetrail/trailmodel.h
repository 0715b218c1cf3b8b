// The log grid's table: the copy's fields plus two read-only views of the stamp, "tag" (the
// day, for the day groups) and "zeit" (the time of day).
#pragma once

#include "Common/grid/kzdatasetmodel.h"

namespace kz {
class TkzGridView;
}

namespace lecturetrail {

class TTrailModel : public kz::TkzDatasetModel
{
    Q_OBJECT
public:
    explicit TTrailModel(const kz::IkzDatasetPtr &mDataset, QObject *mParent = nullptr);

    QStringList FieldNames() const override;
    QString FieldTypeName(const QString &mFieldName) const override;
    int FieldIndex(const QString &mFieldName) const override;
    QVariant FieldValue(int mRow, int mFieldIndex) const override;

private:
    int FStamp = -1;
};

// Shows the log copy in mGrid: its columns and captions, grouped by day with the newest day
// first, newest entry first within a day, all days open. Sort and groups are set before the rows arrive, so they are ordered once.
void BindTrail(kz::TkzGridView *mGrid, const kz::IkzDatasetPtr &mLog);

} // namespace lecturetrail
