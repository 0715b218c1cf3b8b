// The in-memory table built from a field-definition string ("i_id;s50_short;..."):
// b Boolean, c currency, d* date-time, f float, i integer (64 bits), l blob, m memo,
// s<n> text of n characters (never truncated). The item is split at its first "_".
#pragma once

#include "Common/commonexport.h"

#include "Common/data/kzdbfield.h"

namespace kz {

// Not reference-counted: the table belongs to whoever created it.
class ZT_COMMON_EXPORT IkzMemData
{
public:
    virtual ~IkzMemData() = default;
    // The table object itself.
    virtual TkzDataSet *Table() = 0;
    virtual IkzMemData *AddFields(const QString &mFieldDefs) = 0;
    virtual IkzMemData *AppendField(const QString &mCode, const QString &mName) = 0;
    virtual IkzMemData *ClearFields() = 0;
    // Drops all records: closes and opens the table, also one that was closed.
    virtual IkzMemData *Empty() = 0;
    virtual IkzMemData *InitFields(const QString &mFieldDefs) = 0;
};

class ZT_COMMON_EXPORT TkzDxMemData : public TkzDataSet, public IkzMemData
{
    Q_OBJECT
public:
    explicit TkzDxMemData(QObject *mParent = nullptr);
    // Creates the table (without owner) and its fields; the table is not opened.
    static TkzDxMemData *CreateTable(const QString &mFieldDefs);

    TkzDataSet *Table() override { return this; }
    IkzMemData *AddFields(const QString &mFieldDefs) override;
    IkzMemData *AppendField(const QString &mCode, const QString &mName) override;
    IkzMemData *ClearFields() override;
    IkzMemData *Empty() override;
    IkzMemData *InitFields(const QString &mFieldDefs) override;
    // Adds a field of the given type directly (used when copying structures).
    IkzMemData *AppendFieldOfType(const QString &mName, TkzFieldType mType, int mSize = 0);
    // Do nothing (kept for completeness).
    IkzMemData *AppendFieldByDSType(const QString &, const QString &) { return this; }
    IkzMemData *AppendFieldByPropType(const QString &, const QString &) { return this; }

    QString Kind() const override { return QStringLiteral("Memory"); }

protected:
    void DoOpen() override;
    bool PersistentFields() const override { return true; }

private:
    QList<TkzFieldDesc> FDefs;
};

} // namespace kz
