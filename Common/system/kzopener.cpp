#include "Common/system/kzopener.h"

#include "Common/log/kzlog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace kz {

namespace {

QMutex gOpenerLock;
TkzUrlOpenerFunc gOpener;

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
    if (!IsAllowed(mUrl)) {
        TkzLog::SendWarning(QStringLiteral("Adresse wird nicht geöffnet (nur http, https, file, mailto): ") +
                            mUrl.toDisplayString(QUrl::RemoveUserInfo));
        return false;
    }
    TkzUrlOpenerFunc lOpener;
    {
        QMutexLocker lLock(&gOpenerLock);
        lOpener = gOpener;
    }
    bool lOk = lOpener ? lOpener(mUrl) : desktopOpen(mUrl);
    if (!lOk)
        TkzLog::SendWarning(QStringLiteral("Adresse konnte nicht geöffnet werden: ") +
                            mUrl.toDisplayString(QUrl::RemoveUserInfo));
    return lOk;
}

bool TkzOpener::OpenUrl(const QString &mUrlOrPath)
{
    static const QRegularExpression lScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (lScheme.match(mUrlOrPath).hasMatch())
        return OpenUrl(QUrl(mUrlOrPath, QUrl::StrictMode));
    if (mUrlOrPath.isEmpty())
        return OpenUrl(QUrl());
    return OpenUrl(QUrl::fromLocalFile(QFileInfo(mUrlOrPath).absoluteFilePath()));
}

void TkzOpener::SetOpener(TkzUrlOpenerFunc mOpener)
{
    QMutexLocker lLock(&gOpenerLock);
    gOpener = std::move(mOpener);
}

TkzOpenerRecorder::TkzOpenerRecorder()
{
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
