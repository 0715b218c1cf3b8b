/*
 * Builds the field structure of an in-memory dataset from the same code-string format as the
 * field-definition list and keeps it in FDefs. The structure is pushed to the dataset through
 * SetFields after each change and again whenever the dataset opens. Fields can only be added while
 * the table is closed, which is why ClearFields and Empty close it first.
 */
#include "Common/data/kzmemdata.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"

namespace kz {

TkzDxMemData::TkzDxMemData(QObject *mParent) : TkzDataSet(mParent) {}

TkzDxMemData *TkzDxMemData::CreateTable(const QString &mFieldDefs)
{
    // The raw pointer is deleted if parsing raises, since no owner exists yet.
    auto *t = new TkzDxMemData();
    try {
        t->InitFields(mFieldDefs);
    } catch (...) {
        delete t;
        throw;
    }
    return t;
}

IkzMemData *TkzDxMemData::InitFields(const QString &mFieldDefs)
{
    ClearFields();
    return AddFields(mFieldDefs);
}

IkzMemData *TkzDxMemData::AddFields(const QString &mFieldDefs)
{
    for (const QString &lItem : mFieldDefs.split(';')) {
        if (lItem.isEmpty())
            continue;
        // Split at the first underscore; an item without one becomes a code with an empty name.
        const int p = lItem.indexOf('_');
        if (p < 0)
            AppendField(lItem, QString());
        else
            AppendField(lItem.left(p), lItem.mid(p + 1));
    }
    return this;
}

IkzMemData *TkzDxMemData::AppendFieldOfType(const QString &mName, TkzFieldType mType, int mSize)
{
    if (Active())
        kzRaise(QStringLiteral("Felder können einer geöffneten Tabelle nicht hinzugefügt werden."));
    // The Active check and the duplicate check both run before FDefs changes, so a raise leaves
    // the structure as it was.
    for (const TkzFieldDesc &d : FDefs)
        if (kzSameTextAZ(d.Name, mName))
            kzRaise(QStringLiteral("Doppelter Feldname: %1").arg(mName));
    TkzFieldDesc d;
    d.Name = mName;
    d.Type = mType;
    d.Size = mSize;
    FDefs << d;
    SetFields(FDefs);
    return this;
}

IkzMemData *TkzDxMemData::AppendField(const QString &mCode, const QString &mName)
{
    if (mCode.isEmpty())
        return this;
    const QChar c = mCode[0];
    TkzFieldType t;
    int lSize = 0;
    switch (c.toLatin1()) {
    case 'b': t = TkzFieldType::ftBoolean; break;
    case 'c': t = TkzFieldType::ftCurrency; break;
    case 'd': t = TkzFieldType::ftDateTime; break;
    case 'f': t = TkzFieldType::ftFloat; break;
    case 'i': t = TkzFieldType::ftLargeint; break;
    case 'l': t = TkzFieldType::ftBlob; break;
    case 'm': t = TkzFieldType::ftMemo; break;
    case 's': {
        bool ok = false;
        // Here the size takes at most five characters after the "s" and a sign is rejected; "s"
        // alone raises because toInt fails on empty text.
        lSize = mCode.mid(1, 5).toInt(&ok);
        if (!ok || mCode.mid(1, 5).startsWith('+') || mCode.mid(1, 5).startsWith('-'))
            kzRaise(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(mCode.mid(1, 5)));
        t = TkzFieldType::ftString;
        break;
    }
    default:
        return this;  // unknown code: no field
    }
    return AppendFieldOfType(mName, t, lSize);
}

IkzMemData *TkzDxMemData::ClearFields()
{
    Close();
    FDefs.clear();
    SetFields(FDefs);
    return this;
}

IkzMemData *TkzDxMemData::Empty()
{
    Close();
    Open();
    return this;
}

// FDefs is reapplied on every open, so the Close and Open in Empty start again from the stored
// structure.
void TkzDxMemData::DoOpen() { SetFields(FDefs); }

} // namespace kz
