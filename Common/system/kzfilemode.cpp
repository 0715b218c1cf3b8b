#include "Common/system/kzfilemode.h"

#include "Common/log/kzlog.h"

#include <QFileInfo>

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

} // namespace kz
