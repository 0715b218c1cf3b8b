/*
 * Binds the grid's columns to the fields of a row source and serves their cells and headers to
 * views. SetColumnFields stores the field names, uses them as the initial captions and resolves
 * each one to a source field index, which is cached in FFieldIndex. data() reads values through
 * that cache with FieldValue, formats display text with DisplayText and right-aligns numeric
 * values. A subclass whose fields change calls ResolveColumns so the cache matches the new fields.
 */
#include "Common/grid/kzgridmodel.h"

#include "Common/strings/kzstr.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace kz {


TkzGridSourceModel::TkzGridSourceModel(QObject *mParent) : QAbstractTableModel(mParent) {}

void TkzGridSourceModel::SetColumnFields(const QStringList &mFieldNames)
{
    // A reset is used because the column count and every cell can change.
    beginResetModel();
    FColumnFields = mFieldNames;
    // Captions start as the field names, so any caption set earlier with SetColumnCaption is
    // replaced.
    FCaptions = mFieldNames;
    ResolveColumns();
    endResetModel();
}

QString TkzGridSourceModel::ColumnField(int mColumn) const
{
    return mColumn >= 0 && mColumn < FColumnFields.size() ? FColumnFields[mColumn] : QString();
}

QString TkzGridSourceModel::ColumnCaption(int mColumn) const
{
    return mColumn >= 0 && mColumn < FCaptions.size() ? FCaptions[mColumn] : QString();
}

void TkzGridSourceModel::SetColumnCaption(int mColumn, const QString &mCaption)
{
    if (mColumn < 0 || mColumn >= FCaptions.size())
        return;
    FCaptions[mColumn] = mCaption;
    // Only this one header section is announced, so views repaint just that caption.
    emit headerDataChanged(Qt::Horizontal, mColumn, mColumn);
}

int TkzGridSourceModel::ColumnOfField(const QString &mFieldName) const
{
    // When a field name is bound to several columns, the first of them is returned.
    for (int i = 0; i < FColumnFields.size(); ++i)
        if (kzSameTextAZ(FColumnFields[i], mFieldName))
            return i;
    return -1;
}

int TkzGridSourceModel::FieldIndex(const QString &mFieldName) const
{
    // FieldNames is fetched once per lookup and searched linearly, so resolving all columns costs
    // columns times fields.
    const QStringList lNames = FieldNames();
    for (int i = 0; i < lNames.size(); ++i)
        if (kzSameTextAZ(lNames[i], mFieldName))
            return i;
    return -1;
}

void TkzGridSourceModel::ResolveColumns()
{
    // There is one entry per column, and an unknown field gives -1. For example, columns "A","X"
    // over fields "A","B" give {0, -1}.
    FFieldIndex.resize(FColumnFields.size());
    for (int i = 0; i < FColumnFields.size(); ++i)
        FFieldIndex[i] = FieldIndex(FColumnFields[i]);
}

int TkzGridSourceModel::columnCount(const QModelIndex &mParent) const
{
    return mParent.isValid() ? 0 : FColumnFields.size();
}

QVariant TkzGridSourceModel::data(const QModelIndex &mIndex, int mRole) const
{
    // A column beyond the cache, such as one used before ResolveColumns has run, yields no data.
    if (!mIndex.isValid() || mIndex.column() >= FFieldIndex.size())
        return {};
    const int lField = FFieldIndex[mIndex.column()];
    // A column bound to an unknown field stays empty for every role.
    if (lField < 0)
        return {};
    switch (mRole) {
    case Qt::DisplayRole:
        return DisplayText(FieldValue(mIndex.row(), lField));
    case Qt::EditRole:
        return FieldValue(mIndex.row(), lField);
    case Qt::TextAlignmentRole: {
        const QVariant v = FieldValue(mIndex.row(), lField);
        // Only these numeric types are right-aligned; strings, dates and all other types are
        // left-aligned.
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
        case QMetaType::ULongLong: case QMetaType::Double:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    default:
        return {};
    }
}

QVariant TkzGridSourceModel::headerData(int mSection, Qt::Orientation mOrientation, int mRole) const
{
    if (mOrientation == Qt::Horizontal && mRole == Qt::DisplayRole)
        return ColumnCaption(mSection);
    return QAbstractTableModel::headerData(mSection, mOrientation, mRole);
}

QString TkzGridSourceModel::DisplayText(const QVariant &mValue)
{
    // A null value shows as empty text rather than as its type's default, such as "False" or "0".
    if (!mValue.isValid() || mValue.isNull())
        return QString();
    switch (mValue.typeId()) {
    case QMetaType::Bool:
        return mValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Fifteen significant digits with 'g' avoid binary noise, so 0.1 shows as "0.1" and not as
        // a long expansion.
        return QString::number(mValue.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        const QDateTime d = mValue.toDateTime();
        // A date-time at exactly midnight is shown as a date alone.
        if (d.time() == QTime(0, 0))
            return d.toString(QStringLiteral("dd.MM.yyyy"));
        return d.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::QDate:
        return mValue.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QByteArray:
        return QStringLiteral("(Blob)");
    default:
        return mValue.toString();
    }
}

} // namespace kz
