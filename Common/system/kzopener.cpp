/*
 * Every URL or path the program opens passes a scheme check (http, https, file, mailto) before it
 * reaches a replaceable opener, which is QDesktopServices by default. Refusals and failed opens go
 * to ReportFailure, which logs a warning and passes a German message either to a message sink or
 * to a non-blocking box. The opener and the sink are process-wide functions behind one mutex:
 * callers copy them under the lock and call the copy outside it. TkzOpenerRecorder installs a
 * recording opener for as long as it lives.
 */
#include "Common/system/kzopener.h"

#include "Common/log/kzlog.h"
#include "Common/system/kzmessagebox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

namespace kz {

namespace {

// Guards both gOpener and gMessageSink.
QMutex gOpenerLock;
TkzUrlOpenerFunc gOpener;
TkzOpenerMessageFunc gMessageSink;

bool desktopOpen(const QUrl &mUrl)
{
    return QDesktopServices::openUrl(mUrl);
}

} // namespace

bool TkzOpener::IsAllowed(const QUrl &mUrl)
{
    if (!mUrl.isValid())
        return false;
    const QString lScheme = mUrl.scheme().toLower();
    return lScheme == QLatin1String("http") || lScheme == QLatin1String("https") ||
           lScheme == QLatin1String("file") || lScheme == QLatin1String("mailto");
}

bool TkzOpener::OpenUrl(const QUrl &mUrl)
{
    // The user's message shows the address without user info, query and fragment. The log line
    // keeps query and fragment but also drops user info.
    const QString lShown = mUrl.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!IsAllowed(mUrl)) {
        ReportFailure(QStringLiteral("Adresse wird nicht geöffnet (nur http, https, file, mailto): ") +
                          mUrl.toDisplayString(QUrl::RemoveUserInfo),
                      QStringLiteral("Die Adresse \"%1\" wird nicht geöffnet: nur http-, https-, file- und "
                                     "mailto-Adressen sind erlaubt.").arg(lShown));
        return false;
    }
    TkzUrlOpenerFunc lOpener;
    {
        QMutexLocker lLock(&gOpenerLock);
        // Copying the function and calling it after the lock is released keeps the non-recursive
        // mutex free while the open runs. An opener that calls SetOpener therefore does not
        // deadlock.
        lOpener = gOpener;
    }
    bool lOk = lOpener ? lOpener(mUrl) : desktopOpen(mUrl);
    if (!lOk)
        ReportFailure(QStringLiteral("Adresse konnte nicht geöffnet werden: ") + mUrl.toDisplayString(QUrl::RemoveUserInfo),
                      QStringLiteral("Die Adresse \"%1\" konnte nicht geöffnet werden. Ist ein Webbrowser "
                                     "eingerichtet?").arg(lShown));
    return lOk;
}

bool TkzOpener::OpenUrl(const QString &mUrlOrPath)
{
    // A scheme here is a letter plus at least one more scheme character before the colon.
    // "mailto:x" counts as a URL, but "a:b" is taken as a path.
    static const QRegularExpression lScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (lScheme.match(mUrlOrPath).hasMatch())
        return OpenUrl(QUrl(mUrlOrPath, QUrl::StrictMode));
    if (mUrlOrPath.isEmpty())
        return OpenUrl(QUrl());
    // A relative path is made absolute against the working folder before it becomes a file URL.
    return OpenUrl(QUrl::fromLocalFile(QFileInfo(mUrlOrPath).absoluteFilePath()));
}

bool TkzOpener::OpenWebUrl(const QString &mUrl, const QString &mRefusal)
{
    // Tolerant parsing: web-app addresses may carry a second "#" inside their fragment.
    const QUrl lUrl(mUrl, QUrl::TolerantMode);
    const QString lScheme = lUrl.scheme().toLower();
    // A host is required, so text such as "http:foo" has an allowed scheme but is still refused.
    if (!lUrl.isValid() || lUrl.host().isEmpty() ||
        (lScheme != QLatin1String("http") && lScheme != QLatin1String("https"))) {
        const QString lShown =
            lUrl.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
        ReportFailure(QStringLiteral("Adresse wird nicht geöffnet (nur http und https): ") +
                          lUrl.toDisplayString(QUrl::RemoveUserInfo),
                      (mRefusal.isEmpty() ? QStringLiteral("Die Adresse \"%1\" wird nicht geöffnet: nur http- und "
                                                           "https-Adressen sind erlaubt.")
                                          : mRefusal)
                          .arg(lShown));
        return false;
    }
    return OpenUrl(lUrl);
}

void TkzOpener::SetOpener(TkzUrlOpenerFunc mOpener)
{
    QMutexLocker lLock(&gOpenerLock);
    gOpener = std::move(mOpener);
}

void TkzOpener::SetMessageSink(TkzOpenerMessageFunc mSink)
{
    QMutexLocker lLock(&gOpenerLock);
    gMessageSink = std::move(mSink);
}

void TkzOpener::ReportFailure(const QString &mLogText, const QString &mMessage)
{
    TkzLog::SendWarning(mLogText);
    TkzOpenerMessageFunc lSink;
    {
        QMutexLocker lLock(&gOpenerLock);
        lSink = gMessageSink;
    }
    if (lSink) {
        lSink(mMessage);
        return;
    }
    // Only a GUI program in its main thread shows a window; it does not block the caller.
    auto *lApp = qobject_cast<QApplication *>(QCoreApplication::instance());
    // In a console program or on a worker thread, only the warning is logged.
    if (!lApp || QThread::currentThread() != lApp->thread())
        return;
    QMessageBox *lBox =
        kzNewMessageBox(QApplication::activeWindow(), QMessageBox::Warning, QStringLiteral("Adresse öffnen"), mMessage);
    // open() returns at once and WA_DeleteOnClose frees the box when it closes, so the caller is
    // never blocked.
    lBox->setAttribute(Qt::WA_DeleteOnClose);
    lBox->open();
}

TkzOpenerRecorder::TkzOpenerRecorder()
{
    // The lambda captures this, and the destructor resets the opener so it never runs on a
    // destroyed recorder. A second recorder replaces the first one's opener, and the destructor of
    // either restores the desktop opener.
    TkzOpener::SetOpener([this](const QUrl &mUrl) {
        FUrls.append(mUrl);
        return true;
    });
}

TkzOpenerRecorder::~TkzOpenerRecorder()
{
    TkzOpener::SetOpener({});
}

} // namespace kz
