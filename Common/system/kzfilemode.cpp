#include "Common/system/kzfilemode.h"

#include "Common/log/kzlog.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace kz {

bool kzWarnWhenOthersMayRead(const QString &mFilename, const QString &mContent)
{
    const QFileInfo lInfo(mFilename);
    if (!lInfo.exists() || !(lInfo.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return false;
    TkzLog::SendWarning(QStringLiteral("Die Datei %1 enthält %2 und ist für Gruppe oder andere lesbar "
                                       "(empfohlen: chmod 600).")
                            .arg(mFilename, mContent));
    return true;
}

QString kzOwnerModeRefusal(uint mOwner, uint mMode, bool mStickyOfRootAllowed)
{
    if (mOwner != 0 && mOwner != uint(::geteuid()))
        return QStringLiteral("gehört einem anderen Konto");
    const bool lStickyOfRoot = mStickyOfRootAllowed && mOwner == 0 && (mMode & S_ISVTX) && S_ISDIR(mMode);
    if ((mMode & (S_IWGRP | S_IWOTH)) && !lStickyOfRoot)
        return QStringLiteral("ist für Gruppe oder andere beschreibbar");
    return QString();
}

QString kzTrustedFileRefusal(const QString &mFilename)
{
    const QString lFile = QFileInfo(mFilename).canonicalFilePath();
    if (lFile.isEmpty())
        return QStringLiteral("„%1“ fehlt").arg(mFilename);
    for (const QString &lPath : {lFile, QFileInfo(lFile).absolutePath()}) {
        struct stat lStat {};
        if (::stat(QFile::encodeName(lPath).constData(), &lStat) != 0)
            return QStringLiteral("„%1“ kann nicht geprüft werden").arg(lPath);
        const QString lReason = kzOwnerModeRefusal(uint(lStat.st_uid), uint(lStat.st_mode), false);
        if (!lReason.isEmpty())
            return QStringLiteral("„%1“ %2").arg(lPath, lReason);
    }
    return QString();
}

} // namespace kz
