/*
 * Thin wrappers over QMetaEnum lookups, integer formatting through Format, and character
 * membership.
 */
#include "Common/system/kzutils.h"

#include "Common/base/kzformat.h"

namespace kz {

QString TkzUtils::EnumName(const QMetaEnum &mType, int Value)
{
    if (!mType.isValid())
        return QString();
    // valueToKey gives null for an unknown value, which turns into an empty string.
    return QString::fromLatin1(mType.valueToKey(Value));
}

int TkzUtils::EnumValue(const QMetaEnum &mType, const QString &Name)
{
    if (!mType.isValid())
        return -1;
    bool ok = false;
    // The name is converted to Latin-1 before the lookup, and a failed lookup gives -1.
    int v = mType.keyToValue(Name.toLatin1().constData(), &ok);
    return ok ? v : -1;
}

QString TkzUtils::FormatInt(qint64 mInt)
{
    return Format(QStringLiteral("%.0n"), {mInt});
}

bool TkzUtils::CharInSet(QChar mChar, const QString &mSet)
{
    return mSet.contains(mChar);
}

} // namespace kz
