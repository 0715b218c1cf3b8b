#include "framework/ssh/zentriveprogramfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace zentrive {

namespace {

QMutex gMutex;
QString gOverride;

QString foldAZ(QString s)
{
    for (QChar &c : s)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

} // namespace

QString zentriveProgramFolder()
{
    {
        QMutexLocker lLock(&gMutex);
        if (!gOverride.isEmpty())
            return gOverride;
    }
    return QCoreApplication::applicationDirPath();
}

void zentriveSetProgramFolderForTests(const QString &mFolder)
{
    QMutexLocker lLock(&gMutex);
    gOverride = mFolder;
}

QString zentriveResolveInFolder(const QString &mFolder, const QString &mRelative)
{
    QString lPath = mFolder;
    const QStringList lParts = QString(mRelative).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    for (const QString &lPart : lParts) {
        const QString lExact = lPath + "/" + lPart;
        if (QFileInfo::exists(lExact)) {
            lPath = lExact;
            continue;
        }
        QString lMatch;
        const QStringList lEntries = QDir(lPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &e : lEntries)
            if (foldAZ(e) == foldAZ(lPart)) {
                lMatch = e;
                break;
            }
        lPath += "/" + (lMatch.isEmpty() ? lPart : lMatch);
    }
    return lPath;
}

} // namespace zentrive
