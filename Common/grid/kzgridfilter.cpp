/*
 * Evaluates and stores grid filters. Accepts asks a callback for each condition's field value and
 * requires every condition to pass. Comparisons share the CompareValues template: Null first, then
 * numbers, date-times, dates, numeric text against numbers, and finally texts through a supplied
 * comparison. Filters compare texts without case, while sorting uses the per-thread German
 * collator. ToJson and FromJson carry a filter as a versioned JSON object; FromJson rejects other
 * versions, empty field names and unlisted operators.
 */
#include "Common/grid/kzgridfilter.h"

#include "Common/base/kzexception.h"

#include <QCollator>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kz {

namespace {

bool IsNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Bool counts as a number, so true compares equal to 1.
bool IsNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Dates and date-times are written as ISO text, and FromJson reads them back as text, not as
// dates.
QJsonValue ValueToJson(const QVariant &v)
{
    if (IsNull(v))
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Double: case QMetaType::Float: return v.toDouble();
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODate);
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    default:
        if (IsNumber(v))
            return v.toLongLong();
        return v.toString();
    }
}

const QStringList &KnownOps()
{
    // Only FromJson checks operators against this list.
    static const QStringList lOps{"=", "<>", "<", "<=", ">", ">=", "like", "null", "notnull"};
    return lOps;
}

} // namespace

const QCollator &kzGermanCollator()
{
    // thread_local gives each thread its own collator, built once on first use there.
    thread_local const QCollator lCollator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseSensitive); // case breaks ties only (tertiary strength)
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return lCollator;
}

namespace {

template <class TextCompare>
int CompareValues(const QVariant &a, const QVariant &b, TextCompare mTexts)
{
    const bool na = IsNull(a), nb = IsNull(b);
    // Null sorts before any value: Null against 5 gives -1, and two Nulls give 0.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (IsNumber(a) && IsNumber(b)) {
        // Two non-Double numbers compare as 64-bit integers. A Double on either side switches to
        // doubles, so 2 against 2.5 gives -1.
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A number given as text (a filter value typed by the user) against a numeric cell.
    if (IsNumber(a) != IsNumber(b)) {
        // Both sides are tried as text numbers, so the text "10" against the number 9 gives 1,
        // whereas as texts "10" would come before "9".
        bool ok1 = false, ok2 = false;
        const double x = a.toString().toDouble(&ok1), y = b.toString().toDouble(&ok2);
        if (ok1 && ok2)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Everything else falls back to comparing the two values as texts.
    return mTexts(a.toString(), b.toString());
}

} // namespace

int kzCompareValues(const QVariant &a, const QVariant &b)
{
    return CompareValues(a, b, [](const QString &x, const QString &y) { return QString::compare(x, y, Qt::CaseInsensitive); });
}

int kzCompareForSort(const QVariant &a, const QVariant &b)
{
    return CompareValues(a, b, [](const QString &x, const QString &y) { return kzGermanCollator().compare(x, y); });
}

void TkzGridFilter::SetCondition(const TkzFilterCondition &mCondition)
{
    // Any existing conditions on the field, matched without case, are removed, and the new
    // condition goes to the end of the list.
    RemoveField(mCondition.FieldName);
    Conditions.append(mCondition);
}

void TkzGridFilter::RemoveField(const QString &mFieldName)
{
    Conditions.removeIf([&](const TkzFilterCondition &c) {
        return c.FieldName.compare(mFieldName, Qt::CaseInsensitive) == 0;
    });
}

bool TkzGridFilter::Accepts(const std::function<QVariant(const QString &)> &mValue) const
{
    // A turned-off filter accepts every row, and so does one with no conditions.
    if (!Active)
        return true;
    for (const TkzFilterCondition &c : Conditions) {
        const QVariant v = mValue(c.FieldName);
        bool lOk = false;
        if (c.Op == QLatin1String("null"))
            lOk = IsNull(v);
        else if (c.Op == QLatin1String("notnull"))
            lOk = !IsNull(v);
        else if (c.Op == QLatin1String("like"))
            lOk = !IsNull(v) && v.toString().contains(c.Value.toString(), Qt::CaseInsensitive);
        else if (IsNull(v))
            lOk = c.Op == QLatin1String("=") ? IsNull(c.Value) : (c.Op == QLatin1String("<>") && !IsNull(c.Value));
        else {
            const int r = kzCompareValues(v, c.Value);
            if (c.Op == QLatin1String("=")) lOk = r == 0;
            else if (c.Op == QLatin1String("<>")) lOk = r != 0;
            else if (c.Op == QLatin1String("<")) lOk = r < 0;
            else if (c.Op == QLatin1String("<=")) lOk = r <= 0;
            else if (c.Op == QLatin1String(">")) lOk = r > 0;
            else if (c.Op == QLatin1String(">=")) lOk = r >= 0;
        }
        // The first failing condition rejects the row. An operator outside the list leaves lOk
        // false, so it rejects too.
        if (!lOk)
            return false;
    }
    return true;
}

QString TkzGridFilter::ToJson() const
{
    QJsonArray lConds;
    for (const TkzFilterCondition &c : Conditions)
        lConds.append(QJsonObject{{"field", c.FieldName}, {"op", c.Op}, {"value", ValueToJson(c.Value)}});
    const QJsonObject lRoot{{"version", 1}, {"active", Active}, {"conditions", lConds}};
    return QString::fromUtf8(QJsonDocument(lRoot).toJson(QJsonDocument::Compact));
}

TkzGridFilter TkzGridFilter::FromJson(const QString &mText)
{
    QJsonParseError lErr;
    const QJsonDocument lDoc = QJsonDocument::fromJson(mText.toUtf8(), &lErr);
    if (lErr.error != QJsonParseError::NoError || !lDoc.isObject())
        kzRaise(QStringLiteral("Der gespeicherte Filter ist kein gültiger JSON-Text."));
    const QJsonObject lRoot = lDoc.object();
    if (lRoot.value("version").toInt() != 1 || !lRoot.value("conditions").isArray())
        kzRaise(QStringLiteral("Der gespeicherte Filter hat ein unbekanntes Format."));
    TkzGridFilter lFilter;
    // A missing "active" member counts as true.
    lFilter.Active = lRoot.value("active").toBool(true);
    for (const QJsonValue &lItem : lRoot.value("conditions").toArray()) {
        // An item that is not an object gives an empty object. Its empty field name then raises
        // below.
        const QJsonObject o = lItem.toObject();
        TkzFilterCondition c;
        c.FieldName = o.value("field").toString();
        c.Op = o.value("op").toString();
        if (c.FieldName.isEmpty() || !KnownOps().contains(c.Op))
            kzRaise(QStringLiteral("Der gespeicherte Filter enthält eine ungültige Bedingung."));
        // toVariant returns JSON numbers as double and strings as text. A saved integer therefore
        // comes back as a Double and is compared as one.
        c.Value = o.value("value").toVariant();
        lFilter.Conditions.append(c);
    }
    return lFilter;
}

} // namespace kz
