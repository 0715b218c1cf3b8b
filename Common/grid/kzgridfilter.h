// The filter of a grid or tree list: conditions on named fields, all of which a row must meet.
// Stored as a small versioned JSON text (the grids' filter files and filter strings).
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class QCollator;

namespace kz {

struct ZT_COMMON_EXPORT TkzFilterCondition
{
    // Operators: "=", "<>", "<", "<=", ">", ">=", "like" (text contains, no case),
    // "null", "notnull".
    QString FieldName;
    QString Op = QStringLiteral("=");
    QVariant Value;
    bool operator==(const TkzFilterCondition &) const = default;
};

class ZT_COMMON_EXPORT TkzGridFilter
{
public:
    QVector<TkzFilterCondition> Conditions;
    // Turned off without losing the conditions.
    bool Active = true;

    bool IsEmpty() const { return Conditions.isEmpty(); }
    void Clear() { Conditions.clear(); Active = true; }
    // Replaces the conditions of a field by one condition.
    void SetCondition(const TkzFilterCondition &mCondition);
    void RemoveField(const QString &mFieldName);

    // Whether a row passes; mValue gives the row's value of a field name (Null when unknown).
    bool Accepts(const std::function<QVariant(const QString &)> &mValue) const;

    // {"version":1,"active":true,"conditions":[{"field":..,"op":..,"value":..}]}
    QString ToJson() const;
    // Raises EkzException (German message) when the text is no filter of this form.
    static TkzGridFilter FromJson(const QString &mText);

    bool operator==(const TkzGridFilter &) const = default;
};

// Compares two cell values the way filters do: Null first, numbers by value, texts without case.
int kzCompareValues(const QVariant &a, const QVariant &b);
// Compares two cell values the way grids sort: as kzCompareValues, but texts in German order.
ZT_COMMON_EXPORT int kzCompareForSort(const QVariant &a, const QVariant &b);
// The collator of the grids' German order (DIN 5007 list order: umlauts and accented letters
// with their base letter, case only deciding between otherwise equal texts). One per thread.
ZT_COMMON_EXPORT const QCollator &kzGermanCollator();

} // namespace kz
