// Typed reads of a QVariant with a default. An invalid QVariant is "empty" and converts
// like 0 or ""; only a null-flagged valid variant (SQL NULL) is "Null" and gives the default.
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kzformat.h"
#include "Common/base/kztypes.h"

#include <QString>
#include <QVariant>

namespace kz {

class ZT_COMMON_EXPORT TkzVariant
{
public:
    static bool IsNull(const QVariant &mVar);
    static bool IsEmptyOrNull(const QVariant &mVar);
    static int ToInt(const QVariant &mVar);
    static int ToIntDef(const QVariant &mVar, int mDefault);
    static bool ToIntBool(const QVariant &mVar);
    static bool ToIntBoolDef(const QVariant &mVar, bool mDefault);
    static double ToDouble(const QVariant &mVar);
    static double ToDoubleDef(const QVariant &mVar, double mDefault);
    static double ToFloat(const QVariant &mVar, double mDefault);
    static double ToFloatDef(const QVariant &mVar, double mDefault, const TkzFormatSettings &mFormatSettings);
    // Currency: four decimals, rounded half away from zero.
    static double ToCurrency(const QVariant &mVar, double mDefault);
    static double ToCurrencyDef(const QVariant &mVar, double mDefault, const TkzFormatSettings &mFormatSettings);
    static bool ToBool(const QVariant &mVar);
    static bool ToBoolDef(const QVariant &mVar, bool mDefault);
    static QString ToBoolStr(const QVariant &mVar);
    static TDateTime ToDateTime(const QVariant &mVar);
    static TDateTime ToDateTimeDef(const QVariant &mVar, TDateTime mDefault);
    static QString ToDateTimeIso(const QVariant &mVar);
    static QString ToStr(const QVariant &mVar);
    static QString ToStrDef(const QVariant &mVar, const QString &mDefault);
};

} // namespace kz
