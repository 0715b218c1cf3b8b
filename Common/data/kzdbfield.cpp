/*
 * Implements typed field access and an in-memory row store with a browse, edit and insert cycle.
 * Each TkzField views one column index of its TkzDataSet: reads go through CurrentValue, or
 * through the encoded cell when BrowseCell yields it, and writes go through SetCurrentValue, which
 * coerces to the field type. Rows are encoded byte blocks, placed in an arena when loaded or
 * inserted and on the heap once edited. FCur selects the current row, and FBuffer holds its values
 * during edit or insert. Navigation posts or cancels a pending edit first, the Do* hooks do the
 * storage work, and notifications collapse into one reset while controls are disabled.
 */
#include "Common/data/kzdbfield.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"

#include <QIODevice>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kz {

using namespace kz::data;

namespace {

const QString kNotEditing = QStringLiteral("Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus.");
const QString kClosed = QStringLiteral("Die Operation ist bei einer geschlossenen Datenmenge nicht möglich.");

// Cuts the text to 40 characters plus "..." so conversion messages stay short.
QString Shown(const QVariant &v)
{
    QString s = v.toString();
    if (s.size() > 40)
        s = s.left(40) + "...";
    return s;
}

// Never returns, which lets the switch branches below end in it with no return after it.
[[noreturn]] void RaiseConversion(const QString &mField, const QVariant &v, const QString &mKind)
{
    kzRaise(QStringLiteral("'%1' ist kein gültiger %2 (Feld '%3').").arg(Shown(v), mKind, mField));
}

// An invalid variant and a typed null variant both count as null.
bool VariantIsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Writes exactly n digits from right to left with leading zeros: v 7 with n 2 gives "07". Higher
// digits beyond n are dropped.
inline void PutDigits(char16_t *p, int v, int n)
{
    for (int i = n - 1; i >= 0; --i, v /= 10)
        p[i] = char16_t(u'0' + v % 10);
}

// DisplayDateTimeText without the pattern walk: "dd.mm.yyyy" plus " hh:nn:ss" unless the
// time is below one second; years outside 1..9999 go the general way.
QString DateTimeText(const QDateTime &d)
{
    if (!d.isValid())
        return DisplayDateTimeText(d);
    int y, mo, dd;
    d.date().getDate(&y, &mo, &dd);
    if (y < 1 || y > 9999)
        return DisplayDateTimeText(d);
    // The clock parts come from the milliseconds since midnight: 3723000 ms gives 01:02:03.
    const int lMs = d.time().msecsSinceStartOfDay();
    const TkzFormatSettings &lFs = TkzFormatSettings::German();
    char16_t b[19];
    PutDigits(b, dd, 2);
    b[2] = lFs.DateSeparator.unicode();
    PutDigits(b + 3, mo, 2);
    b[5] = lFs.DateSeparator.unicode();
    PutDigits(b + 6, y, 4);
    if (lMs < 1000)
        return QString(reinterpret_cast<const QChar *>(b), 10);
    b[10] = u' ';
    PutDigits(b + 11, lMs / 3600000, 2);
    b[13] = lFs.TimeSeparator.unicode();
    PutDigits(b + 14, lMs / 60000 % 60, 2);
    b[16] = lFs.TimeSeparator.unicode();
    PutDigits(b + 17, lMs / 1000 % 60, 2);
    return QString(reinterpret_cast<const QChar *>(b), 19);
}

// QString::number(v) without the locale machinery.
QString IntText(qint64 v)
{
    // 24 bytes hold the 20 characters of the most negative qint64.
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return QString::fromLatin1(b, r.ptr - b);
}

// FloatText (shortest round-trip, 'g') through std::to_chars where both give the fixed form:
// 0.001 <= |v| < 1e15, except integers ending in 0 (the exponent form may be shorter there).
QString DoubleText(double v)
{
    const double a = std::fabs(v);
    if (a >= 1e-3 && a < 1e15) {
        char b[40];
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
        // The fixed text is kept when it does not end in '0' or contains a point. 100.0 prints
        // "100", which ends in '0' with no point, so it takes the FloatText route, while 2.5 stays
        // "2.5".
        if (r.ec == std::errc() && (r.ptr[-1] != '0' || std::memchr(b, '.', size_t(r.ptr - b))))
            return QString::fromLatin1(b, r.ptr - b);
    }
    return FloatText(v);
}

} // namespace

QString FieldTypeName(TkzFieldType mType)
{
    switch (mType) {
    case TkzFieldType::ftUnknown: return "ftUnknown";
    case TkzFieldType::ftString: return "ftString";
    case TkzFieldType::ftFixedChar: return "ftFixedChar";
    case TkzFieldType::ftWideString: return "ftWideString";
    case TkzFieldType::ftMemo: return "ftMemo";
    case TkzFieldType::ftWideMemo: return "ftWideMemo";
    case TkzFieldType::ftSmallint: return "ftSmallint";
    case TkzFieldType::ftInteger: return "ftInteger";
    case TkzFieldType::ftWord: return "ftWord";
    case TkzFieldType::ftLargeint: return "ftLargeint";
    case TkzFieldType::ftBoolean: return "ftBoolean";
    case TkzFieldType::ftFloat: return "ftFloat";
    case TkzFieldType::ftCurrency: return "ftCurrency";
    case TkzFieldType::ftBCD: return "ftBCD";
    case TkzFieldType::ftDate: return "ftDate";
    case TkzFieldType::ftTime: return "ftTime";
    case TkzFieldType::ftDateTime: return "ftDateTime";
    case TkzFieldType::ftTimeStamp: return "ftTimeStamp";
    case TkzFieldType::ftBlob: return "ftBlob";
    }
    // Reached only for values outside the listed enumerators.
    return "ftUnknown";
}

bool IsIntegerType(TkzFieldType t)
{
    return t == TkzFieldType::ftSmallint || t == TkzFieldType::ftInteger || t == TkzFieldType::ftWord ||
           t == TkzFieldType::ftLargeint;
}

bool IsTextType(TkzFieldType t)
{
    // ftUnknown counts as text here, so Locate compares unknown fields as text and Coerce keeps
    // their values as strings.
    return t == TkzFieldType::ftString || t == TkzFieldType::ftFixedChar || t == TkzFieldType::ftWideString ||
           t == TkzFieldType::ftMemo || t == TkzFieldType::ftWideMemo || t == TkzFieldType::ftUnknown;
}

bool IsDateType(TkzFieldType t)
{
    return t == TkzFieldType::ftDate || t == TkzFieldType::ftTime || t == TkzFieldType::ftDateTime ||
           t == TkzFieldType::ftTimeStamp;
}

bool IsFloatType(TkzFieldType t)
{
    return t == TkzFieldType::ftFloat || t == TkzFieldType::ftCurrency || t == TkzFieldType::ftBCD;
}

QMetaType FieldMetaType(TkzFieldType t)
{
    if (IsIntegerType(t))
        return QMetaType::fromType<qint64>();
    if (IsFloatType(t))
        return QMetaType::fromType<double>();
    if (IsDateType(t))
        return QMetaType::fromType<QDateTime>();
    if (t == TkzFieldType::ftBoolean)
        return QMetaType::fromType<bool>();
    if (t == TkzFieldType::ftBlob)
        return QMetaType::fromType<QByteArray>();
    return QMetaType::fromType<QString>();
}

// Gives an empty value of the field's storage type, so callers still see the kind when a cell is
// null.
QVariant FieldNullValue(TkzFieldType t) { return QVariant(FieldMetaType(t)); }

// ---------------------------------------------------------------- TkzField

TkzField::TkzField(TkzDataSet *mDataSet, const QString &mName, TkzFieldType mType, int mSize, int mIndex)
    : FDataSet(mDataSet), FName(mName), FType(mType), FSize(mSize), FIndex(mIndex)
{
}

bool TkzField::IsNull() const
{
    rows::TkzCell c;
    // When BrowseCell yields the encoded cell, its kind decides without decoding. Otherwise the
    // decoded current value, which may be the edit buffer, is checked.
    if (FDataSet->BrowseCell(FIndex, c))
        return c.Kind == rows::ckNull;
    return VariantIsNull(FDataSet->CurrentValue(FIndex));
}

QVariant TkzField::Value() const
{
    const QVariant v = FDataSet->CurrentValue(FIndex);
    // A null becomes an empty value of the field type instead of an invalid variant.
    return VariantIsNull(v) ? FieldNullValue(FType) : v;
}

QString TkzField::ValueToText(const QVariant &v, TkzFieldType mType)
{
    if (VariantIsNull(v))
        return QString();
    // For the exact types the stored object is read through constData, with no conversion copy.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return DoubleText(*static_cast<const double *>(v.constData()));
    case QMetaType::Float:
        return FloatText(v.toDouble());
    case QMetaType::QString:
        return *static_cast<const QString *>(v.constData());
    case QMetaType::LongLong:
        return IntText(*static_cast<const qint64 *>(v.constData()));
    case QMetaType::QDateTime: {
        const QDateTime &d = *static_cast<const QDateTime *>(v.constData());
        // Date-time values print by field type: ftTime fields show only the clock, ftDate fields
        // only the date, and the rest print both through DateTimeText.
        if (mType == TkzFieldType::ftTime)
            return d.time().toString(QStringLiteral("HH:mm:ss"));
        if (mType == TkzFieldType::ftDate)
            return d.date().toString(QStringLiteral("dd.MM.yyyy"));
        return DateTimeText(d);
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString TkzField::AsString() const
{
    rows::TkzCell c;
    if (!FDataSet->BrowseCell(FIndex, c))
        return ValueToText(FDataSet->CurrentValue(FIndex), FType);
    // Text, integer and double cells are formatted straight from the encoding. Other kinds are
    // decoded and go through ValueToText.
    switch (c.Kind) {
    case rows::ckNull: return QString();
    case rows::ckText: return rows::CellText(c);
    case rows::ckInt: return IntText(c.Int());
    case rows::ckDouble: return DoubleText(c.Double());
    default: return ValueToText(rows::DecodeCell(c), FType);
    }
}

qint64 TkzField::AsLargeInt() const
{
    const QVariant v = FDataSet->CurrentValue(FIndex);
    if (VariantIsNull(v))
        return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The 9.2e18 limit keeps llround inside the qint64 range, whose maximum is about 9.22e18.
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            RaiseConversion(FName, v, QStringLiteral("Integerwert"));
        return qint64(std::llround(d));
    }
    default: {
        qint64 n = 0;
        // Text goes through ParseInt64, so hex and "$" forms raise here.
        if (ParseInt64(v.toString(), n))
            return n;
        RaiseConversion(FName, v, QStringLiteral("Integerwert"));
    }
    }
}

int TkzField::AsInteger() const
{
    const qint64 n = AsLargeInt();
    // Range check after the 64-bit read: 3000000000 raises even though AsLargeInt accepted it.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        RaiseConversion(FName, QVariant(n), QStringLiteral("Integerwert"));
    return int(n);
}

double TkzField::AsFloat() const
{
    const QVariant v = FDataSet->CurrentValue(FIndex);
    if (VariantIsNull(v))
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return v.toDouble();
    case QMetaType::QDateTime:
        // A date-time becomes its day number with the time as fraction.
        return FromQDateTime(v.toDateTime());
    default: {
        double d = 0;
        if (ParseDouble(v.toString(), d))
            return d;
        RaiseConversion(FName, v, QStringLiteral("Gleitkommawert"));
    }
    }
}

// Rounds to four decimals: 1.23456 * 10000 = 12345.6, which rounds to 12346, giving 1.2346.
double TkzField::AsCurrency() const { return std::round(AsFloat() * 10000.0) / 10000.0; }

bool TkzField::AsBoolean() const
{
    const QVariant v = FDataSet->CurrentValue(FIndex);
    if (VariantIsNull(v))
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        return v.toDouble() != 0;
    default: {
        // Text is trimmed and folded, so " TRUE " is true and "1" or "0" go through ParseInt64.
        // Anything else, such as "yes", raises.
        const QString s = kzLowerAZ(v.toString().trimmed());
        if (s == "true")
            return true;
        if (s == "false")
            return false;
        qint64 n = 0;
        if (ParseInt64(s, n))
            return n != 0;
        RaiseConversion(FName, v, QStringLiteral("Boolescher Wert"));
    }
    }
}

TDateTime TkzField::AsDateTime() const
{
    const QVariant v = FDataSet->CurrentValue(FIndex);
    if (VariantIsNull(v))
        return 0;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return FromQDateTime(v.toDateTime());
    case QMetaType::QDate:
        // A bare date counts as midnight of that day.
        return FromQDateTime(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        // Numbers are taken as day numbers as they stand.
        return v.toDouble();
    default: {
        QDateTime d;
        if (ParseDateTimeText(v.toString(), d))
            return FromQDateTime(d);
        RaiseConversion(FName, v, QStringLiteral("Datums- und Zeitwert"));
    }
    }
}

QByteArray TkzField::AsBytes() const
{
    const QVariant v = FDataSet->CurrentValue(FIndex);
    if (VariantIsNull(v))
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Values that are not bytes are turned into text by AsString and stored as UTF-8.
    return AsString().toUtf8();
}

QVariant TkzField::Coerce(const QVariant &v) const
{
    // Turns any input into the variant type the field stores. A null input gives an invalid
    // variant, which the row encoding keeps as null. Every inner default branch ends in
    // RaiseConversion, which does not return, so no case falls through into the next field kind.
    if (VariantIsNull(v))
        return QVariant();
    const int lId = v.typeId();
    switch (FType) {
    case TkzFieldType::ftBoolean:
        switch (lId) {
        case QMetaType::Bool: return v;
        case QMetaType::LongLong: case QMetaType::Int: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            return QVariant(v.toLongLong() != 0);
        case QMetaType::Double: return QVariant(v.toDouble() != 0);
        default: {
            const QString s = kzLowerAZ(v.toString().trimmed());
            if (s == "true")
                return QVariant(true);
            // Unlike AsBoolean, blank text here means false.
            if (s == "false" || s.isEmpty())
                return QVariant(false);
            qint64 n = 0;
            if (ParseInt64(s, n))
                return QVariant(n != 0);
            RaiseConversion(FName, v, QStringLiteral("Boolescher Wert"));
        }
        }
    case TkzFieldType::ftSmallint: case TkzFieldType::ftInteger: case TkzFieldType::ftWord: case TkzFieldType::ftLargeint:
        switch (lId) {
        case QMetaType::LongLong: return v;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Short:
        case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            return QVariant(v.toLongLong());
        case QMetaType::Bool: return QVariant(qint64(v.toBool() ? 1 : 0));
        case QMetaType::Double: {
            const double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                RaiseConversion(FName, v, QStringLiteral("Integerwert"));
            return QVariant(qint64(std::llround(d)));
        }
        default: {
            qint64 n = 0;
            const QString s = v.toString();
            if (ParseInt64(s, n))
                return QVariant(n);
            double d = 0;
            // When integer text fails, a whole-valued float text is still taken: "12.0" gives 12,
            // while "12.5" raises.
            if (ParseDouble(s, d) && std::fabs(d) < 9.2e18 && d == std::trunc(d))
                return QVariant(qint64(d));
            RaiseConversion(FName, v, QStringLiteral("Integerwert"));
        }
        }
    case TkzFieldType::ftFloat: case TkzFieldType::ftCurrency: case TkzFieldType::ftBCD: {
        double d = 0;
        switch (lId) {
        case QMetaType::Double: d = v.toDouble(); break;
        case QMetaType::LongLong: case QMetaType::Int: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Bool: case QMetaType::Float:
            d = v.toDouble();
            break;
        case QMetaType::QDateTime: d = FromQDateTime(v.toDateTime()); break;
        default:
            if (!ParseDouble(v.toString(), d))
                RaiseConversion(FName, v, QStringLiteral("Gleitkommawert"));
        }
        // Currency fields keep four decimals, rounded as in AsCurrency.
        if (FType == TkzFieldType::ftCurrency)
            d = std::round(d * 10000.0) / 10000.0;
        return QVariant(d);
    }
    case TkzFieldType::ftDate: case TkzFieldType::ftTime: case TkzFieldType::ftDateTime: case TkzFieldType::ftTimeStamp:
        switch (lId) {
        // Zoned date-times keep their wall-clock reading under the UTC spec.
        case QMetaType::QDateTime: return QVariant(Naive(v.toDateTime()));
        case QMetaType::QDate: return QVariant(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
        case QMetaType::QTime: return QVariant(QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC));
        case QMetaType::Double: case QMetaType::LongLong: case QMetaType::Int:
            return QVariant(ToQDateTime(v.toDouble()));
        default: {
            QDateTime d;
            const QString s = v.toString();
            // Blank text clears a date field instead of raising.
            if (s.trimmed().isEmpty())
                return QVariant();
            if (ParseDateTimeText(s, d))
                return QVariant(d);
            RaiseConversion(FName, v, QStringLiteral("Datums- und Zeitwert"));
        }
        }
    case TkzFieldType::ftBlob:
        if (lId == QMetaType::QByteArray)
            return v;
        return QVariant(v.toString().toUtf8());
    default:
        // text kinds: never truncated
        if (lId == QMetaType::QString)
            return v;
        return QVariant(ValueToText(v, FType));
    }
}

// Every setter goes through SetCurrentValue, which checks the state and read-only flag and coerces
// the value.
void TkzField::SetValue(const QVariant &mValue) { FDataSet->SetCurrentValue(FIndex, mValue); }
void TkzField::SetAsString(const QString &mValue) { SetValue(QVariant(mValue)); }
void TkzField::SetAsLargeInt(qint64 mValue) { SetValue(QVariant(mValue)); }
// Widened to qint64 so integer fields always hold LongLong values.
void TkzField::SetAsInteger(int mValue) { SetValue(QVariant(qint64(mValue))); }
void TkzField::SetAsFloat(double mValue) { SetValue(QVariant(mValue)); }
void TkzField::SetAsCurrency(double mValue) { SetValue(QVariant(std::round(mValue * 10000.0) / 10000.0)); }
void TkzField::SetAsBoolean(bool mValue) { SetValue(QVariant(mValue)); }
void TkzField::SetAsDateTime(TDateTime mValue) { SetValue(QVariant(ToQDateTime(mValue))); }
void TkzField::Clear() { SetValue(QVariant()); }

void TkzField::LoadFromStream(QIODevice *mStream)
{
    if (!mStream)
        kzRaise(QStringLiteral("Kein Datenstrom angegeben."));
    // A blob gets the raw bytes; any other field gets them decoded as UTF-8.
    const QByteArray lData = mStream->readAll();
    if (FType == TkzFieldType::ftBlob)
        SetValue(QVariant(lData));
    else
        SetValue(QVariant(QString::fromUtf8(lData)));
}

// ---------------------------------------------------------------- TkzDataSet

TkzDataSet::TkzDataSet(QObject *mParent) : QObject(mParent)
{
    // The function-local static registers the state type once per process, so it can travel in
    // queued signal connections.
    static const int lReg = qRegisterMetaType<kz::TkzDataSetState>("kz::TkzDataSetState");
    Q_UNUSED(lReg);
}

// Frees the heap-held rows and releases the arena.
TkzDataSet::~TkzDataSet() { ClearRows(); }

void TkzDataSet::SetFields(const QList<TkzFieldDesc> &mFields, int mHiddenColumns)
{
    // the same fields again (refresh, reopen): the field objects stay valid for their holders
    bool lSame = int(FFields.size()) == mFields.size();
    for (int k = 0; lSame && k < mFields.size(); ++k)
        lSame = FFields[size_t(k)]->FieldName() == mFields[k].Name && FFields[size_t(k)]->DataType() == mFields[k].Type &&
                FFields[size_t(k)]->Size() == mFields[k].Size;
    // Matching fields keep their objects, so TkzField pointers held elsewhere stay valid; only
    // key, auto-increment and origin are updated. Otherwise all objects are rebuilt and old
    // pointers dangle.
    if (lSame) {
        for (int k = 0; k < mFields.size(); ++k) {
            TkzField *f = FFields[size_t(k)].get();
            f->SetKey(mFields[k].Key);
            f->SetAutoIncrement(mFields[k].AutoIncrement);
            f->SetOrigin(mFields[k].Origin);
        }
        // Hidden columns are stored after the fields in each row: 3 fields and 1 hidden column
        // give a width of 4.
        FRowWidth = int(FFields.size()) + mHiddenColumns;
        return;
    }
    FFields.clear();
    int i = 0;
    for (const TkzFieldDesc &d : mFields) {
        auto f = std::make_unique<TkzField>(this, d.Name, d.Type, d.Size, i++);
        f->SetKey(d.Key);
        f->SetAutoIncrement(d.AutoIncrement);
        f->SetOrigin(d.Origin);
        FFields.push_back(std::move(f));
    }
    FRowWidth = int(FFields.size()) + mHiddenColumns;
}

void TkzDataSet::ClearFieldObjects()
{
    FFields.clear();
    FRowWidth = 0;
}

void TkzDataSet::AddRow(QVector<QVariant> &&mValues)
{
    // The width is the larger of the value count and FRowWidth, so extra values are kept and short
    // rows are padded in EndRow.
    FBuilder.Begin(int(qMax(mValues.size(), qsizetype(FRowWidth))));
    for (const QVariant &v : mValues)
        FBuilder.Value(v);
    EndRow();
}

void TkzDataSet::EndRow()
{
    FBuilder.PadTo(FRowWidth);
    char *p = FArena.Allocate(FBuilder.Size());
    FBuilder.CopyTo(p);
    // Heap flag 0 means the block belongs to the arena, so FreeRow leaves it and ClearRows frees
    // it all at once. Each row takes the next Id from FNextId.
    FRows.push_back(TkzRow{FNextId++, 0, p});
}

char *TkzDataSet::EncodeHeap(const QVector<QVariant> &mValues)
{
    FBuilder.Begin(int(qMax(mValues.size(), qsizetype(FRowWidth))));
    for (const QVariant &v : mValues)
        FBuilder.Value(v);
    FBuilder.PadTo(FRowWidth);
    // The block is owned by the row that receives it, and FreeRow deletes it once the Heap flag is
    // set.
    char *p = static_cast<char *>(::operator new(FBuilder.Size()));
    FBuilder.CopyTo(p);
    return p;
}

void TkzDataSet::FreeRow(TkzRow &mRow)
{
    if (mRow.Heap)
        ::operator delete(mRow.Data);
    mRow.Data = nullptr;
    mRow.Heap = 0;
}

void TkzDataSet::SetRowValues(TkzRow &mRow, const QVector<QVariant> &mValues)
{
    // Encoding comes before freeing, so if it fails the row keeps its old data.
    char *p = EncodeHeap(mValues);
    FreeRow(mRow);
    mRow.Data = p;
    mRow.Heap = 1;
}

QVector<QVariant> TkzDataSet::RowValues(int mRow) const
{
    const char *d = FRows[size_t(mRow)].Data;
    // The width is read from the row itself and includes hidden columns.
    const int w = int(rows::RowWidthOf(d));
    QVector<QVariant> v;
    v.reserve(w);
    for (int i = 0; i < w; ++i)
        v.append(rows::DecodeCell(rows::CellOf(d, i)));
    return v;
}

void TkzDataSet::ClearRows()
{
    // Heap blocks are freed one by one before the arena is cleared in one step.
    for (TkzRow &r : FRows)
        FreeRow(r);
    FRows.clear();
    FRows.shrink_to_fit();
    FArena.Clear();
    FCur = 0;
}

// Null when there are no rows; otherwise FCur must be a valid index.
TkzDataSet::TkzRow *TkzDataSet::CurrentRowPtr() { return FRows.empty() ? nullptr : &FRows[size_t(FCur)]; }
const TkzDataSet::TkzRow *TkzDataSet::CurrentRowPtr() const { return FRows.empty() ? nullptr : &FRows[size_t(FCur)]; }

void TkzDataSet::ReplaceCurrentValues(const QVector<QVariant> &mValues)
{
    if (TkzRow *r = CurrentRowPtr())
        SetRowValues(*r, mValues);
}

TkzField *TkzDataSet::Field(int mIndex) const
{
    if (mIndex < 0 || mIndex >= int(FFields.size()))
        kzRaise(QStringLiteral("Feldindex %1 außerhalb des gültigen Bereichs.").arg(mIndex));
    return FFields[size_t(mIndex)].get();
}

TkzField *TkzDataSet::FindField(const QString &mName) const
{
    // Names compare through kzSameTextAZ, and the first match wins.
    for (const auto &f : FFields)
        if (kzSameTextAZ(f->FieldName(), mName))
            return f.get();
    return nullptr;
}

TkzField *TkzDataSet::FieldByName(const QString &mName) const
{
    TkzField *f = FindField(mName);
    if (!f)
        kzRaise(QStringLiteral("Feld '%1' nicht gefunden.").arg(mName));
    return f;
}

QStringList TkzDataSet::FieldNames() const
{
    QStringList r;
    for (const auto &f : FFields)
        r << f->FieldName();
    return r;
}

int TkzDataSet::FieldIndex(const QString &mName) const
{
    TkzField *f = FindField(mName);
    return f ? f->Index() : -1;
}

void TkzDataSet::SetState(TkzDataSetState mState)
{
    // Signals only on a real change and only while controls are enabled.
    if (FState == mState)
        return;
    FState = mState;
    if (FDisableCount == 0)
        emit StateChanged(mState);
}

void TkzDataSet::NotifyReset()
{
    // While controls are disabled, every notification collapses into one pending reset, emitted by
    // EnableControls.
    if (FDisableCount > 0) {
        FPendingReset = true;
        return;
    }
    emit RowsReset();
}

void TkzDataSet::NotifyCurrent()
{
    if (FDisableCount > 0) {
        FPendingReset = true;
        return;
    }
    emit CurrentChanged(CurrentRow());
}

void TkzDataSet::NotifyRowChanged(int mRow)
{
    if (FDisableCount > 0) {
        FPendingReset = true;
        return;
    }
    emit RowChanged(mRow);
}

void TkzDataSet::NotifyRowInserted(int mRow)
{
    if (FDisableCount > 0) {
        FPendingReset = true;
        return;
    }
    emit RowInserted(mRow);
}

void TkzDataSet::NotifyRowRemoved(int mRow)
{
    if (FDisableCount > 0) {
        FPendingReset = true;
        return;
    }
    emit RowRemoved(mRow);
}

void TkzDataSet::DisableControls() { ++FDisableCount; }

void TkzDataSet::EnableControls()
{
    // Surplus calls without a matching DisableControls are ignored.
    if (FDisableCount <= 0)
        return;
    // Only the outermost call sends signals. Reset, state and current go out in that order, so
    // views rebuild before they read the current row.
    if (--FDisableCount == 0 && FPendingReset) {
        FPendingReset = false;
        emit RowsReset();
        emit StateChanged(FState);
        emit CurrentChanged(CurrentRow());
    }
}

void TkzDataSet::Open()
{
    if (Active())
        return;
    // Rows, and the fields unless persistent, are emptied before DoOpen, so DoOpen always starts
    // from an empty dataset.
    if (!PersistentFields())
        ClearFieldObjects();
    ClearRows();
    DoOpen();
    FCur = 0;
    FBof = true;
    // The cursor starts on the first row with Bof set; Eof is set only when nothing was loaded.
    FEof = FRows.empty();
    FModified = false;
    SetState(TkzDataSetState::dsBrowse);
    NotifyReset();
    NotifyCurrent();
}

void TkzDataSet::Close()
{
    if (!Active())
        return;
    // A pending edit is dropped without posting.
    FBuffer.clear();
    FModified = false;
    // DoClose runs while the rows are still held.
    DoClose();
    ClearRows();
    if (!PersistentFields())
        ClearFieldObjects();
    FBof = FEof = true;
    SetState(TkzDataSetState::dsInactive);
    NotifyReset();
    NotifyCurrent();
}

void TkzDataSet::SetActive(bool mActive)
{
    if (mActive)
        Open();
    else
        Close();
}

int TkzDataSet::RecNo() const
{
    // The number counts from 1. It is 0 when the dataset is empty or a row is being inserted.
    if (FRows.empty() || FState == TkzDataSetState::dsInsert)
        return 0;
    return FCur + 1;
}

void TkzDataSet::SetRecNo(int mRecNo) { SetCurrentRow(mRecNo - 1); }

void TkzDataSet::SetCurrentRow(int mRow)
{
    if (!Active())
        kzRaise(kClosed);
    // A pending edit is posted when modified and cancelled otherwise, before the cursor moves.
    CheckBrowseMode();
    if (FRows.empty())
        return;
    // Out-of-range targets are clamped: with 10 rows, -5 gives row 0 and 100 gives row 9.
    mRow = qBound(0, mRow, int(FRows.size()) - 1);
    const bool lMoved = mRow != FCur;
    FCur = mRow;
    FBof = FEof = false;
    if (lMoved)
        NotifyCurrent();
}

void TkzDataSet::First()
{
    if (!Active())
        kzRaise(kClosed);
    CheckBrowseMode();
    const bool lMoved = FCur != 0;
    FCur = 0;
    FBof = true;
    FEof = FRows.empty();
    if (lMoved)
        NotifyCurrent();
}

void TkzDataSet::Last()
{
    if (!Active())
        kzRaise(kClosed);
    CheckBrowseMode();
    const int lTarget = FRows.empty() ? 0 : int(FRows.size()) - 1;
    const bool lMoved = FCur != lTarget;
    FCur = lTarget;
    // Eof is set on the last row; Bof only when there are no rows.
    FEof = true;
    FBof = FRows.empty();
    if (lMoved)
        NotifyCurrent();
}

void TkzDataSet::Next() { MoveBy(1); }
void TkzDataSet::Prior() { MoveBy(-1); }

int TkzDataSet::MoveBy(int mDistance)
{
    if (!Active())
        kzRaise(kClosed);
    CheckBrowseMode();
    if (FRows.empty()) {
        FBof = FEof = true;
        return 0;
    }
    const int lOld = FCur;
    if (mDistance > 0) {
        FBof = false;
        const int lMax = int(FRows.size()) - 1;
        // The sum is taken in 64 bits so a distance near INT_MAX cannot overflow.
        if (FCur + qint64(mDistance) > lMax) {
            // A move past the end stops on the last row and sets Eof. With 10 rows, MoveBy(5) from
            // row 8 lands on row 9 and returns 1, and Next on row 9 stays there with Eof set.
            FCur = lMax;
            FEof = true;
        } else {
            FCur += mDistance;
            FEof = false;
        }
    } else if (mDistance < 0) {
        FEof = false;
        if (FCur + qint64(mDistance) < 0) {
            FCur = 0;
            FBof = true;
        } else {
            FCur += mDistance;
            FBof = false;
        }
    }
    if (FCur != lOld)
        NotifyCurrent();
    // Returns the distance actually moved. Zero leaves the flags as they were.
    return FCur - lOld;
}

QVariant TkzDataSet::CurrentValue(int mField) const
{
    // During edit or insert the buffer is read, and an index past its size gives an invalid
    // variant.
    if (FState == TkzDataSetState::dsEdit || FState == TkzDataSetState::dsInsert)
        return mField >= 0 && mField < FBuffer.size() ? FBuffer[mField] : QVariant();
    const TkzRow *r = CurrentRowPtr();
    if (!r)
        return QVariant();
    return rows::DecodeCell(rows::CellOf(r->Data, mField));
}

QVariant TkzDataSet::RowValue(int mRow, int mField) const
{
    if (mRow < 0 || mRow >= int(FRows.size()) || mField < 0)
        return QVariant();
    // The row being edited shows its buffer. A row being inserted is not in FRows yet, so it never
    // shows here.
    if (FState == TkzDataSetState::dsEdit && mRow == FCur) {
        if (mField >= FBuffer.size())
            return QVariant();
        const QVariant &v = FBuffer[mField];
        return VariantIsNull(v) && mField < FieldCount() ? FieldNullValue(Field(mField)->DataType()) : v;
    }
    const char *d = FRows[size_t(mRow)].Data;
    // Indexes beyond the row's stored width give an invalid variant.
    if (quint32(mField) >= rows::RowWidthOf(d))
        return QVariant();
    const rows::TkzCell c = rows::CellOf(d, mField);
    if (c.Kind == rows::ckNull)
        return mField < FieldCount() ? FieldNullValue(FFields[size_t(mField)]->DataType()) : QVariant();
    return rows::DecodeCell(c);
}

void TkzDataSet::SetCurrentValue(int mField, const QVariant &mValue)
{
    if (FState != TkzDataSetState::dsEdit && FState != TkzDataSetState::dsInsert)
        kzRaise(kNotEditing);
    // Field raises for indexes past the field count, so the buffer index below stays in range.
    TkzField *f = Field(mField);
    if (f->ReadOnly())
        kzRaise(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(f->FieldName()));
    FBuffer[mField] = f->Coerce(mValue);
    FModified = true;
    // Only an edited row has an index to report; an insert row is announced when posted.
    if (FState == TkzDataSetState::dsEdit)
        NotifyRowChanged(FCur);
}

void TkzDataSet::Edit()
{
    if (FState == TkzDataSetState::dsEdit || FState == TkzDataSetState::dsInsert)
        return;
    if (!Active())
        kzRaise(kClosed);
    CheckCanModify();
    // On an empty dataset, editing turns into inserting.
    if (FRows.empty()) {
        Insert();
        return;
    }
    // The buffer copies every column, hidden ones included. FModified starts false, so posting
    // without changes skips DoUpdate.
    FBuffer = RowValues(FCur);
    FModified = false;
    SetState(TkzDataSetState::dsEdit);
}

void TkzDataSet::Insert()
{
    if (!Active())
        kzRaise(kClosed);
    CheckBrowseMode();
    CheckCanModify();
    // All columns start as invalid variants, which are stored as nulls unless set.
    FBuffer = QVector<QVariant>(FRowWidth);
    // The new row will go in before the current row; Append puts it after the last.
    FInsertAt = FRows.empty() ? 0 : FCur;
    FModified = false;
    SetState(TkzDataSetState::dsInsert);
}

void TkzDataSet::Append()
{
    if (!Active())
        kzRaise(kClosed);
    CheckBrowseMode();
    CheckCanModify();
    FBuffer = QVector<QVariant>(FRowWidth);
    FInsertAt = int(FRows.size());
    FModified = false;
    SetState(TkzDataSetState::dsInsert);
}

void TkzDataSet::Post()
{
    if (FState == TkzDataSetState::dsInsert) {
        QVector<QVariant> lValues = FBuffer;
        // The row is encoded from lValues after DoInsert returns. FInsertAt is then clamped to the
        // row count.
        DoInsert(lValues);  // raises: the dataset stays in insert state
        const int lAt = qBound(0, FInsertAt, int(FRows.size()));
        // a new row goes to the arena (a later edit moves it to a block of its own)
        FBuilder.Begin(int(qMax(lValues.size(), qsizetype(FRowWidth))));
        for (const QVariant &v : lValues)
            FBuilder.Value(v);
        FBuilder.PadTo(FRowWidth);
        char *p = FArena.Allocate(FBuilder.Size());
        FBuilder.CopyTo(p);
        FRows.insert(FRows.begin() + lAt, TkzRow{FNextId++, 0, p});
        FCur = lAt;
        FBof = FEof = false;
        FBuffer.clear();
        FModified = false;
        SetState(TkzDataSetState::dsBrowse);
        NotifyRowInserted(lAt);
        NotifyCurrent();
    } else if (FState == TkzDataSetState::dsEdit) {
        QVector<QVariant> lValues = FBuffer;
        // Unchanged edits skip DoUpdate. If DoUpdate raises, the stored row stays as it was and
        // the dataset remains in edit state.
        if (FModified) {
            DoUpdate(RowValues(FCur), lValues);
            // The edited row moves to its own heap block; its arena space is not reused.
            SetRowValues(FRows[size_t(FCur)], lValues);
        }
        FBuffer.clear();
        FModified = false;
        SetState(TkzDataSetState::dsBrowse);
        NotifyRowChanged(FCur);
    } else {
        kzRaise(kNotEditing);
    }
}

void TkzDataSet::Cancel()
{
    if (FState != TkzDataSetState::dsEdit && FState != TkzDataSetState::dsInsert)
        return;
    const bool lWasEdit = FState == TkzDataSetState::dsEdit;
    FBuffer.clear();
    FModified = false;
    SetState(TkzDataSetState::dsBrowse);
    // A cancelled edit repaints its row. A cancelled insert added no row, so only the current row
    // is announced.
    if (lWasEdit)
        NotifyRowChanged(FCur);
    else
        NotifyCurrent();
}

void TkzDataSet::Delete()
{
    if (!Active())
        kzRaise(kClosed);
    // During insert no stored row is involved, so deleting only drops the new row.
    if (FState == TkzDataSetState::dsInsert) {
        Cancel();
        return;
    }
    // Pending edit values are discarded, not posted, before the stored row is deleted.
    if (FState == TkzDataSetState::dsEdit)
        Cancel();
    if (FRows.empty())
        kzRaise(QStringLiteral("Die Datenmenge ist leer: es gibt keinen Datensatz zum Löschen."));
    CheckCanModify();
    // DoDelete runs first, so if it raises the row stays in place.
    DoDelete(RowValues(FCur));
    const int lRow = FCur;
    FreeRow(FRows[size_t(FCur)]);
    FRows.erase(FRows.begin() + FCur);
    // The cursor keeps its index, which now holds the following row. Removing the last of 5 rows,
    // at index 4, moves it to index 3.
    if (FCur >= int(FRows.size()))
        FCur = qMax(0, int(FRows.size()) - 1);
    FBof = FRows.empty();
    FEof = FRows.empty();
    NotifyRowRemoved(lRow);
    NotifyCurrent();
}

void TkzDataSet::CheckBrowseMode()
{
    if (FState != TkzDataSetState::dsEdit && FState != TkzDataSetState::dsInsert)
        return;
    if (FModified)
        Post();
    else
        Cancel();
}

void TkzDataSet::Refresh()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const int lOld = FCur;
    ClearRows();
    if (!PersistentFields())
        DoOpen();  // the same fields keep their objects
    // The old index is kept where possible: old row 7 becomes row 4 when only 5 rows come back.
    FCur = FRows.empty() ? 0 : qBound(0, lOld, int(FRows.size()) - 1);
    FBof = FEof = FRows.empty();
    NotifyReset();
    NotifyCurrent();
}

void TkzDataSet::RefreshRecord() { Refresh(); }

TkzBookmark TkzDataSet::GetBookmark() const
{
    const TkzRow *r = CurrentRowPtr();
    if (!r)
        return {};
    // 12 bytes in native byte order: 8 bytes of row Id, then 4 bytes of row position used as a
    // search hint. With no rows the bookmark is empty.
    TkzBookmark b(12, '\0');
    const quint64 lId = r->Id;
    const qint32 lHint = FCur;
    memcpy(b.data(), &lId, 8);
    memcpy(b.data() + 8, &lHint, 4);
    return b;
}

void TkzDataSet::FindRowById(quint64 mId, int mHint, int &mRow) const
{
    mRow = -1;
    const int n = int(FRows.size());
    // The hint is tried first. Otherwise the search goes outwards: hint 5 tries 4, 6, 3, 7 and so
    // on, until both sides leave the range.
    if (mHint >= 0 && mHint < n && FRows[size_t(mHint)].Id == mId) {
        mRow = mHint;
        return;
    }
    // search outwards from the hint: rows move only by inserts/deletes nearby
    for (int d = 1; d < n; ++d) {
        const int a = mHint - d, b = mHint + d;
        if (a >= 0 && a < n && FRows[size_t(a)].Id == mId) {
            mRow = a;
            return;
        }
        if (b >= 0 && b < n && FRows[size_t(b)].Id == mId) {
            mRow = b;
            return;
        }
        if (a < 0 && b >= n)
            break;
    }
}

bool TkzDataSet::BookmarkValid(const TkzBookmark &mBookmark) const
{
    // A bookmark of the wrong size, or one whose row is gone, is not valid.
    if (mBookmark.size() != 12)
        return false;
    quint64 lId;
    qint32 lHint;
    memcpy(&lId, mBookmark.constData(), 8);
    memcpy(&lHint, mBookmark.constData() + 8, 4);
    int lRow;
    FindRowById(lId, lHint, lRow);
    return lRow >= 0;
}

bool TkzDataSet::GotoBookmark(const TkzBookmark &mBookmark)
{
    // Returns false instead of raising when inactive or given a bookmark of the wrong size.
    if (!Active() || mBookmark.size() != 12)
        return false;
    CheckBrowseMode();
    quint64 lId;
    qint32 lHint;
    memcpy(&lId, mBookmark.constData(), 8);
    memcpy(&lHint, mBookmark.constData() + 8, 4);
    int lRow;
    FindRowById(lId, lHint, lRow);
    if (lRow < 0)
        return false;
    const bool lMoved = lRow != FCur;
    FCur = lRow;
    FBof = FEof = false;
    if (lMoved)
        NotifyCurrent();
    return true;
}

bool TkzDataSet::Locate(const QString &mKeyFields, const QVariant &mKeyValues, TkzLocateOptions mOptions)
{
    if (!Active())
        kzRaise(kClosed);
    CheckBrowseMode();
    QList<TkzField *> lFields;
    // Key fields are separated by ';' and trimmed, and an unknown name raises through FieldByName.
    for (const QString &n : mKeyFields.split(';', Qt::SkipEmptyParts))
        lFields << FieldByName(n.trimmed());
    if (lFields.isEmpty())
        return false;
    QVariantList lValues;
    if (lFields.size() == 1)
        lValues << mKeyValues;
    else
        lValues = mKeyValues.toList();
    // A single field takes mKeyValues as it is; several fields need a list of equal length, or the
    // call raises.
    if (lValues.size() != lFields.size())
        kzRaise(QStringLiteral("Locate: %1 Felder, aber %2 Werte.").arg(lFields.size()).arg(lValues.size()));
    const bool lCI = mOptions.testFlag(TkzLocateOption::loCaseInsensitive);
    const bool lPartial = mOptions.testFlag(TkzLocateOption::loPartialKey);
    // Prepared keys: typed values, or folded texts for text comparisons.
    QVector<QVariant> lTyped(lFields.size());
    QVector<QString> lTexts(lFields.size());
    QVector<bool> lAsText(lFields.size());
    QVector<bool> lNull(lFields.size());
    for (int i = 0; i < lFields.size(); ++i) {
        lNull[i] = VariantIsNull(lValues[i]);
        // Text comparison is used for text fields and for every field once case-insensitive or
        // partial matching is asked for. A partial search for 12 on an integer field compares
        // digits, so 123 matches.
        lAsText[i] = IsTextType(lFields[i]->DataType()) || lCI || lPartial;
        if (lNull[i])
            continue;
        if (lAsText[i]) {
            lTexts[i] = lValues[i].typeId() == QMetaType::QString ? lValues[i].toString()
                                                                 : TkzField::ValueToText(lValues[i], lFields[i]->DataType());
        } else {
            try {
                lTyped[i] = lFields[i]->Coerce(lValues[i]);
            } catch (const EkzException &) {
                // For example, "abc" on an integer field returns false without moving the cursor.
                return false;  // a value of another kind matches nothing
            }
        }
    }
    // case-sensitive whole texts compare as UTF-8 first
    QVector<QByteArray> lUtf8(lFields.size());
    for (int i = 0; i < lFields.size(); ++i)
        if (lAsText[i] && !lNull[i] && !lCI && !lPartial)
            lUtf8[i] = lTexts[i].toUtf8();
    const int n = int(FRows.size());
    for (int r = 0; r < n; ++r) {
        const char *lRowData = FRows[size_t(r)].Data;
        bool lMatch = true;
        for (int i = 0; i < lFields.size() && lMatch; ++i) {
            const rows::TkzCell c = rows::CellOf(lRowData, lFields[i]->Index());
            // A null key matches only null cells, and a null cell matches only a null key.
            if (c.Kind == rows::ckNull) {
                lMatch = lNull[i];
                continue;
            }
            if (lNull[i]) {
                lMatch = false;
                continue;
            }
            // Integer cells compare with the coerced key without decoding.
            if (!lAsText[i] && c.Kind == rows::ckInt && lTyped[i].typeId() == QMetaType::LongLong) {
                lMatch = c.Int() == *static_cast<const qint64 *>(lTyped[i].constData());
                continue;
            }
            if (lAsText[i] && c.Kind == rows::ckText && !lCI && !lPartial) {
                const QByteArray &k = lUtf8[i];
                // Equal bytes match at once. Cells holding non-ASCII bytes fall through to the
                // decoded comparison.
                if (c.N == quint32(k.size()) && std::memcmp(c.P, k.constData(), c.N) == 0)
                    continue;
                // differing bytes of plain ASCII cannot decode to the same text
                bool lAscii = true;
                for (quint32 j = 0; j < c.N && lAscii; ++j)
                    lAscii = static_cast<unsigned char>(c.P[j]) < 0x80;
                if (lAscii) {
                    lMatch = false;
                    continue;
                }
            }
            const QVariant x = rows::DecodeCell(c);
            const bool lXNull = VariantIsNull(x);
            if (lXNull) {
                lMatch = lNull[i];
            } else if (!lAsText[i] && x.typeId() == QMetaType::LongLong && lTyped[i].typeId() == QMetaType::LongLong) {
                lMatch = *static_cast<const qint64 *>(x.constData()) == *static_cast<const qint64 *>(lTyped[i].constData());
            } else if (lAsText[i]) {
                QString lTmp;
                const QString *p = nullptr;
                if (x.typeId() == QMetaType::QString) {
                    p = static_cast<const QString *>(x.constData());
                } else {
                    lTmp = TkzField::ValueToText(x, lFields[i]->DataType());
                    p = &lTmp;
                }
                if (lPartial)
                    lMatch = lCI ? kzSameTextAZ(p->left(lTexts[i].size()), lTexts[i]) : p->startsWith(lTexts[i]);
                else
                    lMatch = lCI ? kzSameTextAZ(*p, lTexts[i]) : *p == lTexts[i];
            } else {
                // Other kinds, such as doubles, booleans and date-times, compare as variants
                // against the coerced key.
                lMatch = x == lTyped[i];
            }
        }
        // The first matching row in row order becomes current. When no row matches, the cursor
        // stays where it was.
        if (lMatch) {
            const bool lMoved = r != FCur;
            FCur = r;
            FBof = FEof = false;
            if (lMoved)
                NotifyCurrent();
            return true;
        }
    }
    return false;
}

} // namespace kz
