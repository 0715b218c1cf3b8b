#include "host/programfolder.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zentrive::host {

namespace {
QString gFolder;
QString gExeName;
} // namespace

QString HostProgramFolder()
{
    return gFolder.isEmpty() ? QCoreApplication::applicationDirPath() : gFolder;
}

QString HostSettingsFile()
{
    const QString lName = gFolder.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() : gExeName;
    return HostProgramFolder() + QLatin1Char('/') + lName + QStringLiteral(".ini");
}

void SetHostProgramFolder(const QString &mFolder, const QString &mExeName)
{
    gFolder = mFolder;
    gExeName = mExeName;
}

} // namespace zentrive::host
