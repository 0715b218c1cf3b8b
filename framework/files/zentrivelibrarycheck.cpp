#include "framework/files/zentrivelibrarycheck.h"

#include <QFileInfo>

namespace zentrive {

namespace {
bool writableByOthers(const QFileInfo &mInfo)
{
    return mInfo.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
}
} // namespace

QString ModuleFolderRefusal(const QString &mFolder)
{
    const QFileInfo lFolder(mFolder);
    if (lFolder.exists() && writableByOthers(lFolder))
        return QStringLiteral("Der Modulordner \"%1\" ist für Gruppe oder andere beschreibbar; "
                              "aus ihm werden keine Module geladen.")
            .arg(mFolder);
    return QString();
}

QString ModuleLibraryRefusal(const QString &mFilename)
{
    // The target of a link is what gets loaded.
    const QFileInfo lFile(QFileInfo(mFilename).canonicalFilePath().isEmpty() ? mFilename
                                                                             : QFileInfo(mFilename).canonicalFilePath());
    if (lFile.exists() && writableByOthers(lFile))
        return QStringLiteral("Die Moduldatei \"%1\" ist für Gruppe oder andere beschreibbar und wird nicht geladen.")
            .arg(mFilename);
    const QString lFolder = ModuleFolderRefusal(QFileInfo(mFilename).absolutePath());
    if (!lFolder.isEmpty())
        return lFolder;
    if (lFile.exists() && lFile.absolutePath() != QFileInfo(mFilename).absolutePath())
        return ModuleFolderRefusal(lFile.absolutePath());
    return QString();
}

} // namespace zentrive
