#include "Common/log/kzlog.h"

#include <cstdio>

namespace kz {

void TkzLog::Send(const QString &, const QString &) {}

void TkzLog::SendWarning(const QString &mMessage)
{
    std::fprintf(stderr, "warning: %s\n", mMessage.toUtf8().constData());
}

void TkzLog::SendError(const QString &mMessage)
{
    std::fprintf(stderr, "error: %s\n", mMessage.toUtf8().constData());
}

void TkzLog::SendException(const QString &mTitle, const std::exception &mError)
{
    std::fprintf(stderr, "exception: %s: %s\n", mTitle.toUtf8().constData(), mError.what());
}

} // namespace kz
