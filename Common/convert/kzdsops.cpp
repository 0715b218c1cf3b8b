/*
 * Provides field helpers for a TkzDataSet addressed by field name: readers that convert or test a
 * value, and setters built on CondWrite. CondWrite puts the dataset into edit only when the new
 * value differs from the stored one. Writing an unchanged value therefore starts no edit, and
 * posting is optional per call. CopyValues moves all values between two datasets through an
 * optional name mapping. DumpDataset renders rows as tab-separated text with secret columns
 * masked.
 */
#include "Common/data/kzdsops.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"
#include "Common/kvmap/kzkvmapping.h"

#include <cmath>

namespace kz::data {

// Without a mapping the name is used unchanged; otherwise the mapping's ValueOrKey result is used.
QString MapName(const IkzKVMappingPtr &mMapping, const QString &mName)
{
    if (!mMapping)
        return mName;
    return mMapping->ValueOrKey(mName);
}

// Reads through the field's text, so a null or non-numeric value gives 0 instead of raising.
qint64 AsI(TkzDataSet *ds, const QString &n)
{
    qint64 v = 0;
    return ParseInt64(ds->FieldByName(n)->AsString(), v) ? v : 0;
}

// AsBT is true only for mTrue, while AsBF is true for every value except mFalse. A stored 2 with
// mTrue 1 and mFalse 0 is false for AsBT and true for AsBF.
bool AsBT(TkzDataSet *ds, const QString &n, int mTrue) { return ds->FieldByName(n)->AsInteger() == mTrue; }
bool AsBF(TkzDataSet *ds, const QString &n, int mFalse) { return ds->FieldByName(n)->AsInteger() != mFalse; }

QString AsDTFmt(TkzDataSet *ds, const QString &n, const QString &mFormat)
{
    return TkzDateTime::FormatDateTime(mFormat, ds->FieldByName(n)->AsDateTime());
}

bool IsEmptyOrNull(TkzDataSet *ds, const QString &n)
{
    TkzField *f = ds->FieldByName(n);
    return f->IsNull() || f->AsString().isEmpty();
}

bool IsNullOrZero(TkzDataSet *ds, const QString &n)
{
    TkzField *f = ds->FieldByName(n);
    // Non-numeric text also counts as zero, because AsI returns 0 for it.
    return f->IsNull() || AsI(ds, n) == 0;
}

void PostIfEditing(TkzDataSet *ds)
{
    // Only edit and insert states are posted; in any other state nothing happens.
    if (ds->State() == TkzDataSetState::dsEdit || ds->State() == TkzDataSetState::dsInsert)
        ds->Post();
}

namespace {
// Edit is called just before the assignment. With mDoPost the dataset is also posted when nothing
// changed here but an earlier change left it editing.
template <typename Differs, typename Assign>
void CondWrite(TkzDataSet *ds, const QString &n, bool mDoPost, Differs mDiffers, Assign mAssign)
{
    TkzField *f = ds->FieldByName(n);
    if (mDiffers(f)) {
        ds->Edit();
        mAssign(f);
    }
    if (mDoPost)
        PostIfEditing(ds);
}
} // namespace

void SetB(TkzDataSet *ds, const QString &n, bool v, bool mDoPost)
{
    CondWrite(ds, n, mDoPost, [&](TkzField *f) { return f->AsBoolean() != v; },
              [&](TkzField *f) { f->SetAsBoolean(v); });
}

void SetC(TkzDataSet *ds, const QString &n, double v, bool mDoPost)
{
    // Rounds to four decimals before comparing and storing: 1.23456 becomes 1.2346.
    const double r = std::round(v * 10000.0) / 10000.0;
    CondWrite(ds, n, mDoPost, [&](TkzField *f) { return f->AsCurrency() != r; },
              [&](TkzField *f) { f->SetAsCurrency(r); });
}

void SetF(TkzDataSet *ds, const QString &n, double v, bool mDoPost)
{
    CondWrite(ds, n, mDoPost, [&](TkzField *f) { return f->AsFloat() != v; },
              [&](TkzField *f) { f->SetAsFloat(v); });
}

void SetDT(TkzDataSet *ds, const QString &n, TDateTime v, bool mDoPost)
{
    CondWrite(ds, n, mDoPost, [&](TkzField *f) { return f->AsDateTime() != v; },
              [&](TkzField *f) { f->SetAsDateTime(v); });
}

void SetDTText(TkzDataSet *ds, const QString &n, const QString &v, bool mDoPost)
{
    if (v.isEmpty())
        kzRaise(QStringLiteral("Der übergebene String ist leer."));
    TDateTime lValue = 0;
    // A "0", blanks allowed, stands for the zero date-time. Any other text must parse to a value
    // above zero or the call raises.
    if (v.trimmed() != "0") {
        QDateTime d;
        if (!ParseDateTimeText(v, d) || FromQDateTime(d) <= 0)
            kzRaise(QStringLiteral("Der übergebene String konnte nicht in TDateTime umgewandelt werden."));
        lValue = FromQDateTime(d);
    }
    // values less than a millisecond apart count as equal
    CondWrite(ds, n, mDoPost,
              [&](TkzField *f) { return std::fabs(f->AsDateTime() - lValue) * 86400000.0 >= 1.0; },
              [&](TkzField *f) { f->SetAsDateTime(lValue); });
}

void SetI64(TkzDataSet *ds, const QString &n, qint64 v, bool mDoPost)
{
    // Compares as text, so a stored "007" differs from "7" and gets rewritten.
    const QString t = QString::number(v);
    CondWrite(ds, n, mDoPost, [&](TkzField *f) { return f->AsString() != t; },
              [&](TkzField *f) { f->SetAsString(t); });
}

void SetI32(TkzDataSet *ds, const QString &n, qint64 v, bool mDoPost)
{
    // The difference test always returns true, so every call enters edit and writes.
    CondWrite(ds, n, mDoPost, [](TkzField *) { return true; }, [&](TkzField *f) { f->SetAsLargeInt(v); });
}

void ToggleI(TkzDataSet *ds, const QString &n, bool mDoPost)
{
    // Only 0 and 1 are swapped. Any other value is left as it is, and then no post happens either,
    // even with mDoPost.
    const qint64 v = AsI(ds, n);
    if (v == 1)
        SetI32(ds, n, 0, mDoPost);
    else if (v == 0)
        SetI32(ds, n, 1, mDoPost);
}

void SetN(TkzDataSet *ds, const QString &n, bool mDoPost)
{
    // Always enters edit and clears, even when the field is already null.
    CondWrite(ds, n, mDoPost, [](TkzField *) { return true; }, [](TkzField *f) { f->Clear(); });
}

void SetS(TkzDataSet *ds, const QString &n, const QString &v, bool mDoPost)
{
    CondWrite(ds, n, mDoPost, [&](TkzField *f) { return f->AsString() != v; },
              [&](TkzField *f) { f->SetAsString(v); });
}

void SetV(TkzDataSet *ds, const QString &n, const QVariant &v, bool mDoPost)
{
    CondWrite(
        ds, n, mDoPost,
        [&](TkzField *f) {
            // When either side is null only the nullness is compared; otherwise v is coerced to
            // the field's type before comparing.
            const bool a = f->IsNull(), b = !v.isValid() || v.isNull();
            if (a || b)
                return a != b;
            return f->Coerce(v) != f->Value();
        },
        [&](TkzField *f) { f->SetValue(v); });
}

// Values are assigned directly, with no Edit or Post. The except list is checked against source
// names, and source fields with no target field of the mapped name are skipped.
void CopyValues(TkzDataSet *mSource, TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping, const QString &mExcept)
{
    const QStringList lExcept = NameList(mExcept);
    for (int i = 0; i < mSource->FieldCount(); ++i) {
        TkzField *f = mSource->Field(i);
        if (NameListContains(lExcept, f->FieldName()))
            continue;
        if (TkzField *t = mTarget->FindField(MapName(mMapping, f->FieldName())))
            t->SetValue(f->Value());
    }
}

// A header line of field names comes first, then at most mMaxRows rows. Secret-named columns show
// "***" unless empty, and other columns go through MaskedValue. A closing note gives the count of
// rows left out.
QString DumpDataset(TkzDataSet *ds, int mMaxRows)
{
    if (!ds->Active())
        return QStringLiteral("(geschlossen)");
    QStringList lNames = ds->FieldNames();
    QString r = lNames.join('\t') + "\r\n";
    QVector<bool> lSecret(lNames.size());
    for (int i = 0; i < lNames.size(); ++i)
        lSecret[i] = IsSecretName(lNames[i]);
    const int n = ds->RecordCount();
    for (int row = 0; row < n && row < mMaxRows; ++row) {
        QStringList lLine;
        for (int i = 0; i < lNames.size(); ++i) {
            const QString t = TkzField::ValueToText(ds->RowValue(row, i), ds->Field(i)->DataType());
            lLine << (lSecret[i] && !t.isEmpty() ? QStringLiteral("***") : MaskedValue(lNames[i], t));
        }
        r += lLine.join('\t');
        if (row + 1 < n)
            r += "\r\n";
    }
    if (n > mMaxRows)
        r += QStringLiteral("... (%1 weitere Datensätze)").arg(n - mMaxRows);
    return r;
}

} // namespace kz::data
