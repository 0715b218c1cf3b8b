// Small utilities: enumeration names, integers with German thousands separators,
// the iteration callback types and the tree-list field-name record.
#pragma once

#include "Common/commonexport.h"

#include <QMetaEnum>
#include <QString>
#include <functional>

namespace kz {

using TkzIterateStringProc = std::function<void(const QString &)>;
using TkzIterateStringIntProc = std::function<void(const QString &, int)>;
using TkzIterateStringFunc = std::function<QString(const QString &)>;

// The columns from which a tree list is built.
struct ZT_COMMON_EXPORT TkzTreeListFieldnames
{
    QString sql;
    QString caption;
    QString id;
    QString db_id;
    QString parentid;
    QString db_Parentid;
    QString nodetype;
    QString seq;
};

class ZT_COMMON_EXPORT TkzUtils
{
public:
    static QString EnumName(const QMetaEnum &mType, int Value);
    // -1 for an unknown name.
    static int EnumValue(const QMetaEnum &mType, const QString &Name);
    template <typename E> static QString EnumName(E Value)
    {
        return EnumName(QMetaEnum::fromType<E>(), static_cast<int>(Value));
    }
    template <typename E> static int EnumValue(const QString &Name)
    {
        return EnumValue(QMetaEnum::fromType<E>(), Name);
    }
    // "%.0n": 1234567 -> "1.234.567", -1234 -> "-1.234".
    static QString FormatInt(qint64 mInt);
    static bool CharInSet(QChar mChar, const QString &mSet);
};

} // namespace kz
