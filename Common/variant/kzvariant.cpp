#include "Common/variant/kzvariant.h"

#include "Common/datetime/kzdatetime.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>
#include <climits>
#include <cmath>

namespace kz {

namespace {

bool isDateType(int mType)
{
    return mType == QMetaType::QDate || mType == QMetaType::QDateTime || mType == QMetaType::QTime;
}

// The date-time of a variant; false when it holds none.
bool tryDateTime(const QVariant &v, TDateTime &mResult)
{
    // Typed date values succeed only when valid. A time alone becomes a fraction of a day.
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        mResult = TkzDateTime::FromQDateTime(v.toDateTime());
        return v.toDateTime().isValid();
    case QMetaType::QDate:
        mResult = TkzDateTime::FromQDate(v.toDate());
        return v.toDate().isValid();
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            return false;
        // 06:00 is 21600000 ms, and 21600000 / 86400000 = 0.25.
        mResult = double(v.toTime().msecsSinceStartOfDay()) / 86400000.0;
        return true;
    default:
        break;
    }
    // An invalid variant counts as day 0 and succeeds.
    if (!v.isValid()) {
        mResult = 0;
        return true;
    }
    // Numbers and bools are taken as day counts, and NaN or infinity fails.
    if (IsNumberVariant(v) || v.typeId() == QMetaType::Bool) {
        mResult = v.toDouble();
        return std::isfinite(mResult);
    }
    const QString lText = TkzVariant::ToStr(v).trimmed();
    if (TkzDateTime::TryStrToDateTime(lText, mResult))
        return true;
    try {
        // This fallback covers text with "-" at index 4 (yyyy-mm-dd…) or ":" at index 2 (hh:nn…).
        // It succeeds only for the listed lengths, such as 5 for "hh:nn" and 10 for "yyyy-mm-dd".
        // A parse exception is swallowed and gives false.
        if (lText.size() >= 5 && (lText[4] == QLatin1Char('-') || lText[2] == QLatin1Char(':'))) {
            mResult = TkzDateTime::DateStrToDateTime(lText, 0);
            return lText.size() == 5 || lText.size() == 8 || lText.size() == 10 || lText.size() == 16 ||
                   lText.size() == 19 || lText.size() == 20 || lText.size() == 23 || lText.size() == 24;
        }
    } catch (...) {
    }
    return false;
}

} // namespace

bool TkzVariant::IsNull(const QVariant &mVar)
{
    // An invalid QVariant is not null here: only a variant that has a type can be null. The
    // converters therefore check validity separately.
    return mVar.isValid() && (mVar.isNull() || mVar.typeId() == QMetaType::Nullptr);
}

bool TkzVariant::IsEmptyOrNull(const QVariant &mVar)
{
    return !mVar.isValid() || IsNull(mVar) || ToStr(mVar).isEmpty();
}

int TkzVariant::ToInt(const QVariant &mVar) { return ToIntDef(mVar, 0); }

int TkzVariant::ToIntDef(const QVariant &mVar, int mDefault)
{
    // A null gives mDefault, but an invalid variant gives 0 whatever mDefault is.
    if (IsNull(mVar))
        return mDefault;
    if (!mVar.isValid())
        return 0;
    const int t = mVar.typeId();
    if (t == QMetaType::Bool)
        return mVar.toBool() ? -1 : 0;
    if (t == QMetaType::Double || t == QMetaType::Float) {
        const double d = mVar.toDouble();
        // The range check allows half a unit beyond the int limits. NaN, infinity and values
        // further out give mDefault. Under the default rounding mode, nearbyint rounds 2.5 to 2
        // and 3.5 to 4.
        if (!std::isfinite(d) || d < double(INT_MIN) - 0.5 || d > double(INT_MAX) + 0.5)
            return mDefault;
        return int(std::nearbyint(d));
    }
    if (IsNumberVariant(mVar)) {
        bool ok = false;
        const qlonglong v = mVar.toLongLong(&ok);
        // Integers outside int range give mDefault rather than being truncated.
        return ok && v >= INT_MIN && v <= INT_MAX ? int(v) : mDefault;
    }
    int v = 0;
    return TryStrToInt(ToStr(mVar), v) ? v : mDefault;
}

// True only when the value converts to exactly 1; any other value, such as 2, gives false.
bool TkzVariant::ToIntBool(const QVariant &mVar) { return ToIntDef(mVar, 0) == 1; }

bool TkzVariant::ToIntBoolDef(const QVariant &mVar, bool mDefault)
{
    return IsNull(mVar) ? mDefault : ToIntDef(mVar, 0) == 1;
}

double TkzVariant::ToDouble(const QVariant &mVar) { return ToDoubleDef(mVar, 0); }

double TkzVariant::ToDoubleDef(const QVariant &mVar, double mDefault)
{
    if (IsNull(mVar))
        return mDefault;
    if (!mVar.isValid())
        return 0;
    const int t = mVar.typeId();
    if (IsNumberVariant(mVar))
        return mVar.toDouble();
    if (t == QMetaType::Bool)
        return mVar.toBool() ? -1 : 0;
    TDateTime lDate = 0;
    if (isDateType(t))
        return tryDateTime(mVar, lDate) ? lDate : mDefault;
    double d = 0;
    // Text is parsed with the German settings, whatever the caller uses elsewhere.
    return TryStrToFloat(ToStr(mVar), d, TkzFormatSettings::German()) ? d : mDefault;
}

double TkzVariant::ToFloat(const QVariant &mVar, double mDefault)
{
    return ToFloatDef(mVar, mDefault, TkzFormatSettings::German());
}

double TkzVariant::ToFloatDef(const QVariant &mVar, double mDefault, const TkzFormatSettings &mFormatSettings)
{
    if (IsNull(mVar))
        return mDefault;
    QString lText;
    if (mVar.typeId() == QMetaType::Double || mVar.typeId() == QMetaType::Float)
        lText = FloatToStr(mVar.toDouble(), mFormatSettings);
    else
        lText = ToStr(mVar);
    double d = 0;
    return TryStrToFloat(lText, d, mFormatSettings) ? d : mDefault;
}

static double roundCurrency(double mValue)
{
    // Rounds to four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
    return std::round(mValue * 10000.0) / 10000.0;
}

double TkzVariant::ToCurrency(const QVariant &mVar, double mDefault)
{
    return roundCurrency(ToFloatDef(mVar, mDefault, TkzFormatSettings::German()));
}

double TkzVariant::ToCurrencyDef(const QVariant &mVar, double mDefault, const TkzFormatSettings &mFormatSettings)
{
    if (IsNull(mVar))
        return mDefault;
    // NaN as the inner default marks a failed parse, so mDefault comes back unrounded.
    const double d = ToFloatDef(mVar, NAN, mFormatSettings);
    return std::isnan(d) ? mDefault : roundCurrency(d);
}

bool TkzVariant::ToBool(const QVariant &mVar) { return ToBoolDef(mVar, false); }

bool TkzVariant::ToBoolDef(const QVariant &mVar, bool mDefault)
{
    if (IsNull(mVar))
        return mDefault;
    if (mVar.typeId() == QMetaType::Bool)
        return mVar.toBool();
    const QString lText = ToStr(mVar).trimmed();
    // The text is tried as "true" or "false" in any case first, then as a number in German and
    // then in invariant format, where any nonzero number is true. For example, "2" gives true and
    // "0" gives false. Other text gives mDefault.
    if (lText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (lText.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (TryStrToFloat(lText, d, TkzFormatSettings::German()) || TryStrToFloat(lText, d, TkzFormatSettings::Invariant()))
        return d != 0;
    return mDefault;
}

QString TkzVariant::ToBoolStr(const QVariant &mVar)
{
    return ToBoolDef(mVar, false) ? QStringLiteral("True") : QStringLiteral("False");
}

TDateTime TkzVariant::ToDateTime(const QVariant &mVar) { return ToDateTimeDef(mVar, 0); }

TDateTime TkzVariant::ToDateTimeDef(const QVariant &mVar, TDateTime mDefault)
{
    if (IsNull(mVar))
        return mDefault;
    TDateTime lResult = 0;
    return tryDateTime(mVar, lResult) ? lResult : mDefault;
}

QString TkzVariant::ToDateTimeIso(const QVariant &mVar)
{
    // A null or unconvertible value is formatted as day 0, not as an empty string.
    return TkzDateTime::FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), ToDateTimeDef(mVar, 0));
}

QString TkzVariant::ToStr(const QVariant &mVar)
{
    if (!mVar.isValid() || IsNull(mVar))
        return QString();
    switch (mVar.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(mVar.toDouble());
    case QMetaType::Bool:
        return mVar.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        TDateTime d = 0;
        // The success flag is ignored, and d is formatted with whatever tryDateTime left in it.
        tryDateTime(mVar, d);
        // A QTime shows only the time. Dates and date-times go through DateTimeToStr.
        if (mVar.typeId() == QMetaType::QTime)
            return TkzDateTime::FormatDateTime(QStringLiteral("hh:nn:ss"), d);
        return TkzDateTime::DateTimeToStr(d);
    }
    case QMetaType::QByteArray:
        // Byte arrays are decoded as UTF-8.
        return QString::fromUtf8(mVar.toByteArray());
    default:
        return mVar.toString();
    }
}

QString TkzVariant::ToStrDef(const QVariant &mVar, const QString &mDefault)
{
    // Unlike ToStr, a null or invalid variant gives mDefault here. A valid value whose text is
    // empty still gives the empty string.
    if (!mVar.isValid() || IsNull(mVar))
        return mDefault;
    return ToStr(mVar);
}

} // namespace kz
