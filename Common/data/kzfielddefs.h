// A parsed field-definition string ("i_id;s255_caption") and its SQLite column list.
#pragma once

#include "Common/commonexport.h"

#include "Common/data/kzdbfield.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace kz {

// One field of a definition list.
class ZT_COMMON_EXPORT TkzDBFieldDef
{
public:
    TkzDBFieldDef() = default;
    // Fills type, name and size from one item ("s50_first_name"); raises for a bad size.
    static std::unique_ptr<TkzDBFieldDef> CreateAndInit(const QString &mItem);

    QString Caption;
    TkzFieldType FieldType = TkzFieldType::ftUnknown;  // ftBoolean, ftCurrency, ftDateTime, ftFloat,
                                                      // ftLargeint, ftBlob, ftMemo, ftString, ftUnknown
    bool Primary = false;
    int Size = 0;
    QVariant DefaultValue;  // invalid (Null) = no default
    bool NotNull = false;
    int Nr = 0;             // position in the list, orders the column list

    // The code back: "s<size>", "i", "b", "f", "c", "d", "l", "m"; empty for unknown.
    QString FieldTypeShort() const;
    // The SQLite type word: "varchar(n)", "integer", "boolean", "float", "decimal",
    // "datetime", "blob", "text"; empty for unknown.
    QString FieldTypeStr() const;
    // One column text of AsSQLiteString.
    QString SQLiteColumn() const;
};

struct ZT_COMMON_EXPORT TkzDBIndexDef
{
    QString Caption;  // "index" + running number from 1
    QString Fields;
    bool Unique = false;
};

class IkzDBFieldDefs;
using IkzDBFieldDefsPtr = std::shared_ptr<IkzDBFieldDefs>;

class ZT_COMMON_EXPORT IkzDBFieldDefs
{
public:
    virtual ~IkzDBFieldDefs() = default;
    // One item; an empty or present name does nothing.
    virtual IkzDBFieldDefsPtr Add(const QString &mItem) = 0;
    // "id integer NOT NULL PRIMARY KEY,caption varchar(255)"
    virtual QString AsSQLiteString() const = 0;
    // "i_id;s255_caption"
    virtual QString AsString() const = 0;
    virtual bool Contains(const QString &mFieldName) const = 0;
    // Raises "Doppelter Feldname: <name>" for a name given twice.
    virtual IkzDBFieldDefsPtr Init(const QString &mFieldDefs) = 0;
    // The setters raise "Feld '<name>' nicht gefunden." for an unknown name.
    virtual IkzDBFieldDefsPtr SetDefault(const QString &mFieldName, const QVariant &mValue) = 0;
    virtual IkzDBFieldDefsPtr SetDefaultValues(const QString &mText, QChar mItemDelim, QChar mValueDelim) = 0;
    virtual IkzDBFieldDefsPtr SetNotNull(const QString &mFieldName) = 0;
    virtual IkzDBFieldDefsPtr SetNotNullValues(const QString &mFieldNames) = 0;
    virtual IkzDBFieldDefsPtr SetPrimary(const QString &mFieldName) = 0;
    // Kept, never rendered.
    virtual IkzDBFieldDefsPtr SetIndex(const QString &mFields, bool mUnique) = 0;

    virtual int Count() const = 0;
    // Definitions in insertion order; nullptr when missing.
    virtual const TkzDBFieldDef *FieldDef(int mIndex) const = 0;
    virtual const TkzDBFieldDef *FieldDef(const QString &mFieldName) const = 0;
    virtual QList<TkzDBIndexDef> IndexDefs() const = 0;
};

IkzDBFieldDefsPtr kzDBFieldDefs(const QString &mFieldDefs = QString());

} // namespace kz
