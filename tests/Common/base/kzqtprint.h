// Readable GoogleTest output for Qt values.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// GoogleTest picks these PrintTo overloads by argument type when it prints a failing value.
inline void PrintTo(const QString &mValue, std::ostream *mOut)
{
    *mOut << '"' << mValue.toStdString() << '"';
}

inline void PrintTo(const QStringList &mValue, std::ostream *mOut)
{
    *mOut << '{';
    // Every item after the first is preceded by a comma and a blank, giving for example {"a",
    // "b"}.
    for (qsizetype i = 0; i < mValue.size(); ++i)
        *mOut << (i ? ", \"" : "\"") << mValue[i].toStdString() << '"';
    *mOut << '}';
}

inline void PrintTo(const QByteArray &mValue, std::ostream *mOut)
{
    *mOut << '"' << mValue.toStdString() << '"';
}
