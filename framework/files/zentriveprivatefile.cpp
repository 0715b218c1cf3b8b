/*
 * Makes a file readable by its owner only. A missing path and a file with no group or other bits
 * are reported without any change; otherwise those bits are stripped and a warning is logged,
 * whether or not stripping works.
 */
#include "framework/files/zentriveprivatefile.h"

#include "Common/log/kzlog.h"

#include <QFile>
#include <QFileInfo>

namespace zentrive {

TzentrivePrivateFile zentriveKeepFilePrivate(const QString &mFilename)
{
    const QFileInfo lInfo(mFilename);
    if (!lInfo.isFile())
        return TzentrivePrivateFile::Missing;
    // Any one of these six bits makes the file count as open; for example 0640 has ReadGroup set
    // and goes on to be tightened.
    const QFileDevice::Permissions lOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions lMode = QFile::permissions(mFilename);
    if (!(lMode & lOthers))
        return TzentrivePrivateFile::Private;
    const QFileDevice::Permissions lOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Masking with the owner bits turns 0644 into 0600; if setPermissions fails, the code falls
    // through to the Open result.
    if (QFile::setPermissions(mFilename, lMode & lOwner)) {
        kz::TkzLog::SendWarning(QStringLiteral("%1 war für andere zugänglich und ist jetzt nur für den Besitzer "
                                               "lesbar.")
                                    .arg(lInfo.absoluteFilePath()));
        return TzentrivePrivateFile::Tightened;
    }
    kz::TkzLog::SendWarning(QStringLiteral("%1 ist für andere zugänglich und kann nicht geschützt werden (empfohlen: "
                                           "chmod 600).")
                                .arg(lInfo.absoluteFilePath()));
    return TzentrivePrivateFile::Open;
}

} // namespace zentrive
