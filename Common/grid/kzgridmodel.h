// The flat table behind a grid: a list of columns bound to the fields of a row source.
// Subclasses supply the fields, the values and the source's current row (the dataset model);
// the column list is the grid's own and may differ from the source's fields.
#pragma once

#include "Common/commonexport.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace kz {

class ZT_COMMON_EXPORT TkzGridSourceModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TkzGridSourceModel(QObject *mParent = nullptr);

    // Fields of the row source in source order.
    virtual QStringList FieldNames() const = 0;
    // The field's simple type name: "String", "Integer", "Boolean", "Float", "Currency",
    // "DateTime" or "Unknown"; empty when the source has no such field.
    virtual QString FieldTypeName(const QString &mFieldName) const = 0;
    // The current row of the source (its cursor), -1 when there is none.
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int mRow) = 0;

    // The grid's columns: one per bound field name (names may repeat or be unknown).
    void SetColumnFields(const QStringList &mFieldNames);
    QStringList ColumnFields() const { return FColumnFields; }
    QString ColumnField(int mColumn) const;
    QString ColumnCaption(int mColumn) const;
    void SetColumnCaption(int mColumn, const QString &mCaption);
    // The column bound to the field (compared without case), -1 when none.
    int ColumnOfField(const QString &mFieldName) const;

    // The raw value of a row and field index of the source; Null outside.
    virtual QVariant FieldValue(int mRow, int mFieldIndex) const = 0;
    virtual int FieldIndex(const QString &mFieldName) const;

    int columnCount(const QModelIndex &mParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &mIndex, int mRole = Qt::DisplayRole) const override;
    QVariant headerData(int mSection, Qt::Orientation mOrientation, int mRole = Qt::DisplayRole) const override;

    // Display text of a value as the grid shows it.
    static QString DisplayText(const QVariant &mValue);

signals:
    // The source moved its cursor (row of this model, -1 for none).
    void CurrentRowChanged(int mRow);

protected:
    // Call after the source's fields changed (re-resolves the columns).
    void ResolveColumns();

private:
    QStringList FColumnFields;
    QStringList FCaptions;
    QVector<int> FFieldIndex;
};

} // namespace kz
