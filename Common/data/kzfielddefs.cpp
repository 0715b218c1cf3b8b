/*
 * Parses a semicolon-separated field-definition string into field records and renders them back,
 * either as the compact code string or as a SQLite column list. CreateAndInit turns one item into
 * a TkzDBFieldDef. The list class collects these, rejects duplicates and lets callers mark
 * defaults, NOT NULL and primary keys by field name. AsSQLiteString then emits each column through
 * SQLiteColumn in Nr order. Every mutator returns the list itself through shared_from_this, so
 * calls can be chained, but the list must be owned by a shared_ptr, as kzDBFieldDefs arranges.
 */
#include "Common/data/kzfielddefs.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <map>

namespace kz {

using namespace kz::data;

std::unique_ptr<TkzDBFieldDef> TkzDBFieldDef::CreateAndInit(const QString &mItem)
{
    auto d = std::make_unique<TkzDBFieldDef>();
    // The item is split at its first underscore only, so "s50_first_name" gives code "s50" and
    // caption "first_name"; an item without an underscore gets an empty caption.
    const int p = mItem.indexOf('_');
    const QString lCode = p < 0 ? mItem : mItem.left(p);
    d->Caption = p < 0 ? QString() : mItem.mid(p + 1);
    // Only the first character of the code picks the type; an empty code (an item starting with
    // "_") or a character outside Latin-1 maps to 0 and falls to ftUnknown.
    const QChar c = lCode.isEmpty() ? QChar() : lCode[0];
    switch (c.toLatin1()) {
    case 'b': d->FieldType = TkzFieldType::ftBoolean; break;
    case 'c': d->FieldType = TkzFieldType::ftCurrency; break;
    case 'd': d->FieldType = TkzFieldType::ftDateTime; break;
    case 'f': d->FieldType = TkzFieldType::ftFloat; break;
    case 'i': d->FieldType = TkzFieldType::ftLargeint; break;
    case 'l': d->FieldType = TkzFieldType::ftBlob; break;
    case 'm': d->FieldType = TkzFieldType::ftMemo; break;
    case 's': {
        // The size is read from up to ten characters after the "s"; "s" alone leaves lNum empty,
        // toInt fails and the item raises.
        const QString lNum = lCode.mid(1, 10);
        bool ok = false;
        d->Size = lNum.toInt(&ok);
        // A sign is rejected separately because toInt accepts one, so "s-5" raises instead of
        // storing a negative size.
        if (!ok || lNum.startsWith('+') || lNum.startsWith('-'))
            kzRaise(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(lNum));
        d->FieldType = TkzFieldType::ftString;
        break;
    }
    // Any other letter still yields a definition, with type ftUnknown, which renders as an empty
    // type code and a bare column name.
    default:
        d->FieldType = TkzFieldType::ftUnknown;
    }
    return d;
}

QString TkzDBFieldDef::FieldTypeShort() const
{
    switch (FieldType) {
    // The letters mirror CreateAndInit, so AsString output can be parsed again; e.g. a string
    // field of Size 50 gives "s50".
    case TkzFieldType::ftString: return QStringLiteral("s%1").arg(Size);
    case TkzFieldType::ftLargeint: return "i";
    case TkzFieldType::ftBoolean: return "b";
    case TkzFieldType::ftFloat: return "f";
    case TkzFieldType::ftCurrency: return "c";
    case TkzFieldType::ftDateTime: return "d";
    case TkzFieldType::ftBlob: return "l";
    case TkzFieldType::ftMemo: return "m";
    default: return QString();
    }
}

QString TkzDBFieldDef::FieldTypeStr() const
{
    switch (FieldType) {
    case TkzFieldType::ftString: return QStringLiteral("varchar(%1)").arg(Size);
    case TkzFieldType::ftLargeint: return "integer";
    case TkzFieldType::ftBoolean: return "boolean";
    case TkzFieldType::ftFloat: return "float";
    // Currency reads "decimal" here, while SQLiteColumn writes "numeric" for the same type.
    case TkzFieldType::ftCurrency: return "decimal";
    case TkzFieldType::ftDateTime: return "datetime";
    case TkzFieldType::ftBlob: return "blob";
    case TkzFieldType::ftMemo: return "text";
    default: return QString();
    }
}

QString TkzDBFieldDef::SQLiteColumn() const
{
    QString s = Caption;
    // An invalid or null QVariant counts as no default, so assigning QVariant() through SetDefault
    // removes one.
    const bool lHasDefault = DefaultValue.isValid() && !DefaultValue.isNull();
    switch (FieldType) {
    case TkzFieldType::ftString:
        s += QStringLiteral(" varchar(%1)").arg(Size);
        // Primary wins over NotNull, and only the string branch emits a separate NOT NULL; an
        // integer column gets NOT NULL only as part of a primary key.
        if (Primary)
            s += " NOT NULL PRIMARY KEY";
        else if (NotNull)
            s += " NOT NULL";
        if (lHasDefault) {
            QString v = DefaultValue.toString();
            // Single quotes are doubled for the SQL literal, so the text it's becomes DEFAULT
            // 'it''s'.
            v.replace('\'', "''");
            s += QStringLiteral(" DEFAULT '%1'").arg(v);
        }
        break;
    case TkzFieldType::ftLargeint:
        s += " integer";
        if (Primary)
            s += " NOT NULL PRIMARY KEY";
        if (lHasDefault)
            s += QStringLiteral(" DEFAULT %1").arg(DefaultValue.toLongLong());
        break;
    case TkzFieldType::ftBoolean:
        s += " boolean";
        if (lHasDefault)
            s += DefaultValue.toBool() ? " DEFAULT -1" : " DEFAULT 0";
        break;
    // These four types ignore Primary, NotNull and DefaultValue.
    case TkzFieldType::ftFloat: s += " float"; break;
    case TkzFieldType::ftCurrency: s += " numeric"; break;
    case TkzFieldType::ftBlob: s += " blob"; break;
    case TkzFieldType::ftMemo: s += " text"; break;
    case TkzFieldType::ftDateTime:
        s += " datetime";
        if (lHasDefault) {
            // A QDateTime default is formatted by DbDateTimeText and quoted; any other value, such
            // as the text SetDefaultValues keeps when it is not a number, is inserted unquoted as
            // written.
            if (DefaultValue.typeId() == QMetaType::QDateTime)
                s += QStringLiteral(" DEFAULT '%1'").arg(DbDateTimeText(DefaultValue.toDateTime()));
            else
                s += QStringLiteral(" DEFAULT %1").arg(DefaultValue.toString());
        }
        break;
    default:
        break;
    }
    return s;
}

namespace {

// Owns its definitions through unique_ptr in insertion order; that order drives Count,
// FieldDef(int) and AsString, while Nr only orders AsSQLiteString.
class TkzDBFieldDefs : public IkzDBFieldDefs, public std::enable_shared_from_this<TkzDBFieldDefs>
{
public:
    IkzDBFieldDefsPtr Add(const QString &mItem) override
    {
        auto d = TkzDBFieldDef::CreateAndInit(mItem);
        // Unlike Init, Add skips an item with an empty caption or a name already present instead
        // of raising, and still returns the list; a bad string size still raises from
        // CreateAndInit.
        if (d->Caption.isEmpty() || Find(d->Caption))
            return shared_from_this();
        // Nr continues after the highest existing number, e.g. Nr 0 and 2 give 3.
        d->Nr = NextNr();
        FDefs.push_back(std::move(d));
        return shared_from_this();
    }

    QString AsSQLiteString() const override
    {
        std::vector<const TkzDBFieldDef *> lSorted;
        for (const auto &d : FDefs)
            lSorted.push_back(d.get());
        // stable_sort keeps insertion order among equal Nr values, which occur when a second Init
        // numbers its items from 0 again.
        std::stable_sort(lSorted.begin(), lSorted.end(),
                         [](const TkzDBFieldDef *a, const TkzDBFieldDef *b) { return a->Nr < b->Nr; });
        QStringList l;
        for (const TkzDBFieldDef *d : lSorted)
            l << d->SQLiteColumn();
        return l.join(',');
    }

    QString AsString() const override
    {
        QStringList l;
        for (const auto &d : FDefs)
            l << d->FieldTypeShort() + "_" + d->Caption;
        return l.join(';');
    }

    bool Contains(const QString &mFieldName) const override { return Find(mFieldName) != nullptr; }

    IkzDBFieldDefsPtr Init(const QString &mFieldDefs) override
    {
        // Nr is the index in the split list, empty items included, so "i_a;;b_c" numbers a as 0
        // and c as 2.
        const QStringList lItems = mFieldDefs.split(';');
        std::vector<std::unique_ptr<TkzDBFieldDef>> lNew;
        for (int i = 0; i < lItems.size(); ++i) {
            if (lItems[i].isEmpty())
                continue;
            auto d = TkzDBFieldDef::CreateAndInit(lItems[i]);
            d->Nr = i;
            // Every item is parsed and checked against both the existing and the new names before
            // any is appended, so a duplicate or a bad size leaves the list unchanged; unlike Add,
            // an empty caption is kept.
            for (const auto &x : FDefs)
                if (x->Caption == d->Caption)
                    kzRaise(QStringLiteral("Doppelter Feldname: %1").arg(d->Caption));
            for (const auto &x : lNew)
                if (x->Caption == d->Caption)
                    kzRaise(QStringLiteral("Doppelter Feldname: %1").arg(d->Caption));
            lNew.push_back(std::move(d));
        }
        for (auto &d : lNew)
            FDefs.push_back(std::move(d));
        return shared_from_this();
    }

    IkzDBFieldDefsPtr SetDefault(const QString &mFieldName, const QVariant &mValue) override
    {
        Get(mFieldName)->DefaultValue = mValue;
        return shared_from_this();
    }

    IkzDBFieldDefsPtr SetDefaultValues(const QString &mText, QChar mItemDelim, QChar mValueDelim) override
    {
        // Check every name first: the list stays unchanged on an error.
        struct P { TkzDBFieldDef *D; QVariant V; };
        std::vector<P> lSet;
        for (const QString &lItem : mText.split(mItemDelim)) {
            if (lItem.isEmpty())
                continue;
            // Each item is a name and a value split at the first mValueDelim; with ';' and '=' the
            // text "a=1;b" gives a the value 1 and b an empty value text.
            const int p = lItem.indexOf(mValueDelim);
            const QString lName = p < 0 ? lItem : lItem.left(p);
            const QString lValue = p < 0 ? QString() : lItem.mid(p + 1);
            TkzDBFieldDef *d = Get(lName);
            QVariant v;
            switch (d->FieldType) {
            case TkzFieldType::ftString:
            case TkzFieldType::ftMemo:
                v = lValue;
                break;
            case TkzFieldType::ftLargeint: {
                qint64 n = 0;
                if (!ParseInt64(lValue, n))
                    kzRaise(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(lValue));
                v = n;
                break;
            }
            case TkzFieldType::ftBoolean:
                // Only text that kzLowerAZ turns into "true" gives true; anything else, empty
                // included, gives false.
                v = kzLowerAZ(lValue) == "true";
                break;
            case TkzFieldType::ftDateTime: {
                bool ok = false;
                // A number in the system locale's format becomes a QDateTime through ToQDateTime;
                // any other text is kept as a string, which SQLiteColumn then writes unquoted.
                const double f = QLocale::system().toDouble(lValue, &ok);
                v = ok ? QVariant(ToQDateTime(f)) : QVariant(lValue);
                break;
            }
            // Float, currency, blob and unknown types get an invalid QVariant, which clears any
            // default they had.
            default:
                break;
            }
            lSet.push_back({d, v});
        }
        for (auto &s : lSet)
            s.D->DefaultValue = s.V;
        return shared_from_this();
    }

    IkzDBFieldDefsPtr SetNotNull(const QString &mFieldName) override
    {
        Get(mFieldName)->NotNull = true;
        return shared_from_this();
    }

    IkzDBFieldDefsPtr SetNotNullValues(const QString &mFieldNames) override
    {
        // Names are resolved before any flag is set, so one unknown name raises with no field
        // changed.
        QList<TkzDBFieldDef *> l;
        for (const QString &n : mFieldNames.split(';', Qt::SkipEmptyParts))
            l << Get(n);
        for (TkzDBFieldDef *d : l)
            d->NotNull = true;
        return shared_from_this();
    }

    IkzDBFieldDefsPtr SetPrimary(const QString &mFieldName) override
    {
        Get(mFieldName)->Primary = true;
        return shared_from_this();
    }

    IkzDBFieldDefsPtr SetIndex(const QString &mFields, bool mUnique) override
    {
        // Index names count from 1 in call order, e.g. the third call gives "index3"; the fields
        // and the unique flag are stored as given, without checking them against the definitions.
        FIndexes << TkzDBIndexDef{QStringLiteral("index%1").arg(FIndexes.size() + 1), mFields, mUnique};
        return shared_from_this();
    }

    int Count() const override { return int(FDefs.size()); }
    const TkzDBFieldDef *FieldDef(int mIndex) const override
    {
        // Position in insertion order; an out-of-range index returns nullptr instead of raising.
        return mIndex >= 0 && mIndex < int(FDefs.size()) ? FDefs[size_t(mIndex)].get() : nullptr;
    }
    const TkzDBFieldDef *FieldDef(const QString &mFieldName) const override { return Find(mFieldName); }
    QList<TkzDBIndexDef> IndexDefs() const override { return FIndexes; }

private:
    // Names are compared case-sensitively in a linear scan.
    TkzDBFieldDef *Find(const QString &mName) const
    {
        for (const auto &d : FDefs)
            if (d->Caption == mName)
                return d.get();
        return nullptr;
    }
    TkzDBFieldDef *Get(const QString &mName) const
    {
        TkzDBFieldDef *d = Find(mName);
        if (!d)
            kzRaise(QStringLiteral("Feld '%1' nicht gefunden.").arg(mName));
        return d;
    }
    // Zero for an empty list; otherwise one past the highest Nr, not the count.
    int NextNr() const
    {
        int n = 0;
        for (const auto &d : FDefs)
            n = qMax(n, d->Nr + 1);
        return n;
    }

    std::vector<std::unique_ptr<TkzDBFieldDef>> FDefs;
    QList<TkzDBIndexDef> FIndexes;
};

} // namespace

IkzDBFieldDefsPtr kzDBFieldDefs(const QString &mFieldDefs)
{
    // make_shared is required because the mutators call shared_from_this, which needs an owning
    // shared_ptr; an empty string yields an empty list without calling Init.
    auto l = std::make_shared<TkzDBFieldDefs>();
    if (!mFieldDefs.isEmpty())
        l->Init(mFieldDefs);
    return l;
}

} // namespace kz
