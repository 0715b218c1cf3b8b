// Delphi-style text formatting and the fixed German number settings of the system.
// Directives: %s %d %u %x %X %f %e %g %n %m %p and %%, each as
// %[index:][-][width][.precision]type; "*" takes width or precision from the arguments.
// %n and %m use thousands "." and decimal "," whatever the machine's locale.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kz {

// Number and date settings; the system runs with German ones everywhere.
struct ZT_COMMON_EXPORT TkzFormatSettings
{
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TrueBoolStr = QStringLiteral("True");
    QString FalseBoolStr = QStringLiteral("False");

    // The process-wide settings: German, fixed.
    static const TkzFormatSettings &German();
    // Decimal "." and thousands ","; for texts written by machines.
    static const TkzFormatSettings &Invariant();
};

// Whether a variant holds an integer type, or any number type (integers and floating point).
bool IsIntegerVariant(const QVariant &mValue);
bool IsNumberVariant(const QVariant &mValue);

// Formats mFormat with mArgs; a bad directive or a missing argument raises EkzException.
QString Format(const QString &mFormat, const QVariantList &mArgs);
QString Format(const QString &mFormat, const QVariantList &mArgs, const TkzFormatSettings &mSettings);

// Parses a floating-point text with the given decimal separator (thousands separators not allowed,
// surrounding blanks allowed). Returns false and leaves mValue alone when the text does not parse.
bool TryStrToFloat(const QString &mText, double &mValue,
                   const TkzFormatSettings &mSettings = TkzFormatSettings::German());
// Parses a decimal integer text (surrounding blanks allowed, optional sign, "$" for hex).
bool TryStrToInt(const QString &mText, int &mValue);
bool TryStrToInt64(const QString &mText, qint64 &mValue);
// As TryStrToInt, raising EkzException "'x' ist kein gültiger Integerwert" on failure.
int StrToInt(const QString &mText);

// The floating-point number with the shortest round-trip digits and the settings' decimal separator.
QString FloatToStr(double mValue, const TkzFormatSettings &mSettings = TkzFormatSettings::German());

} // namespace kz
