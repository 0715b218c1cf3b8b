// The one place that hands URLs and documents to the desktop. Only http, https, file and
// mailto are opened; nothing runs through a shell. Tests replace the opener to record URLs.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace kz {

using TkzUrlOpenerFunc = std::function<bool(const QUrl &)>;
using TkzOpenerMessageFunc = std::function<void(const QString &mText)>;

class ZT_COMMON_EXPORT TkzOpener
{
public:
    // False for a refused scheme or a failed open: a warning in the log and a German message
    // to the user (a window that does not block, or the message sink when one is set).
    static bool OpenUrl(const QUrl &mUrl);
    // A text with a scheme is taken as URL, any other as local file path.
    static bool OpenUrl(const QString &mUrlOrPath);
    static bool IsAllowed(const QUrl &mUrl);
    // Web pages only: the text is parsed (tolerantly) and opened when it is an http or https
    // address with a host. Anything else is refused like OpenUrl refuses, with mRefusal as the
    // user's message ("%1": the address without user, query and fragment).
    static bool OpenWebUrl(const QString &mUrl, const QString &mRefusal = QString());
    // Replaces the opener (QDesktopServices::openUrl); an empty function restores it.
    static void SetOpener(TkzUrlOpenerFunc mOpener);
    // Receives the messages instead of the window (tests); an empty function restores the window.
    static void SetMessageSink(TkzOpenerMessageFunc mSink);
    // Logs mLogText and tells the user mMessage (used by the other openers too).
    static void ReportFailure(const QString &mLogText, const QString &mMessage);
};

// Records every URL while alive, restores the desktop opener afterwards (tests).
class ZT_COMMON_EXPORT TkzOpenerRecorder
{
public:
    TkzOpenerRecorder();
    ~TkzOpenerRecorder();
    TkzOpenerRecorder(const TkzOpenerRecorder &) = delete;
    TkzOpenerRecorder &operator=(const TkzOpenerRecorder &) = delete;
    const QList<QUrl> &Urls() const { return FUrls; }

private:
    QList<QUrl> FUrls;
};

} // namespace kz
