// The log facade of the system: every diagnostic line goes through here.
// Sinks: stderr (warnings and errors) and, once started, the network log viewer.
#pragma once

#include <QString>
#include <exception>

namespace kz {

class TkzLog
{
public:
    static void Send(const QString &mTitle, const QString &mValue = QString());
    static void SendMsg(const QString &mMessage) { Send(mMessage); }
    static void SendWarning(const QString &mMessage);
    static void SendError(const QString &mMessage);
    static void SendException(const QString &mTitle, const std::exception &mError);
};

} // namespace kz
