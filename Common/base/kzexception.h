// The one exception type of the system: a plain failure with a German message.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <QByteArray>
#include <exception>

namespace kz {

class ZT_COMMON_EXPORT EkzException : public std::exception
{
public:
    explicit EkzException(QString mMessage) : FMessage(std::move(mMessage)), FUtf8(FMessage.toUtf8()) {}
    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Raises EkzException; used where a failure must leave the current operation.
[[noreturn]] inline void kzRaise(const QString &mMessage) { throw EkzException(mMessage); }

} // namespace kz
