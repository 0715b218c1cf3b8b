// The log facade of the system: every diagnostic line goes through here.
// Every title and value is masked before any sink: members and "key=value" pieces named like
// password, passwort, pwd, passphrase, token, secret, cookie, authorization or sessid (any depth
// of JSON, headers to the end of the line, user:password@ in URLs) become "***".
// Sinks: stderr (warnings, errors, exceptions), the network log viewer once TkzCodeSite::InitTcp
// ran, and a test sink. Each line is one JSON object {"time","level","title","value"}.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace kz {

class ZT_COMMON_EXPORT TkzLog
{
public:
    static void Send(const QString &mTitle, const QString &mValue = QString());
    static void SendMsg(const QString &mMessage) { Send(mMessage); }
    static void SendWarning(const QString &mMessage);
    static void SendError(const QString &mMessage);
    static void SendException(const QString &mTitle, const std::exception &mError);
    // A list of texts as one message (value = the lines joined by LF).
    static void SendStrings(const QString &mTitle, const QStringList &mLines);

    // The masking applied to every title and value.
    static QString Mask(const QString &mText);

    // Test capture: mSink receives every line (the JSON object text, already masked),
    // synchronously in the calling thread. An empty function removes it.
    using TkzLogSink = std::function<void(const QString &mLine)>;
    static void SetTestSink(TkzLogSink mSink);
};

// Collects the log lines while alive (tests); removes the test sink afterwards.
class ZT_COMMON_EXPORT TkzLogCapture
{
public:
    TkzLogCapture() { TkzLog::SetTestSink([this](const QString &mLine) { FLines << mLine; }); }
    ~TkzLogCapture() { TkzLog::SetTestSink({}); }
    TkzLogCapture(const TkzLogCapture &) = delete;
    TkzLogCapture &operator=(const TkzLogCapture &) = delete;
    const QStringList &Lines() const { return FLines; }
    // Whether any line contains mText.
    bool Contains(const QString &mText) const
    {
        for (const QString &l : FLines)
            if (l.contains(mText))
                return true;
        return false;
    }

private:
    QStringList FLines;
};

// The network log viewer: lines go by TCP to host[:port] (port DefaultPort when none),
// connecting lazily in the background, silent when nothing listens; the caller never waits.
// The stream is clear text: use trusted hosts only.
class ZT_COMMON_EXPORT TkzCodeSite
{
public:
    static constexpr quint16 DefaultPort = 5170;
    // Replaces the current destination; an empty or unknown host logs nowhere.
    static void InitTcp(const QString &mIP);
    // Stops the network sink, sending what is queued (waits at most about a second).
    static void Stop();
};

} // namespace kz
