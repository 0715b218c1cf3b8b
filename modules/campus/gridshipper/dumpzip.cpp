// Archives of the export, written with the project's zip helper.
#include "modules/campus/gridshipper/exportrun.h"

#include "webclients/zip/kzzip.h"

#include "Common/base/kzexception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace gridshipper {

namespace {
// The helper takes a file mask: the name itself, its wildcard characters escaped.
QString exactMask(const QString &mPath)
{
    const QFileInfo lInfo(mPath);
    QString lName;
    for (const QChar c : lInfo.fileName()) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char('\\'))
            lName += QLatin1Char('\\');
        lName += c;
    }
    return lInfo.dir().filePath(lName);
}

// The mask matches names without regard to case and skips hidden files: a file whose name
// starts with "." or that has a twin differing only in case is added from its content instead.
bool needsStream(const QString &mPath)
{
    const QFileInfo lInfo(mPath);
    if (lInfo.fileName().startsWith(QLatin1Char('.')))
        return true;
    const QString lFolded = lInfo.fileName().toCaseFolded();
    const QStringList lNames = lInfo.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString &n : lNames)
        if (n != lInfo.fileName() && n.toCaseFolded() == lFolded)
            return true;
    return false;
}

// Several files in one pass: hard links to them in a private folder of their own, packed
// whole. Returns the files still to add (hidden names, or all when links are not possible).
QStringList packStaged(const kzweb::IkzZipPtr &mZip, const QStringList &mFiles, const QString &mArchive)
{
    QTemporaryDir lStage(QFileInfo(mArchive).dir().filePath(QStringLiteral(".export-XXXXXX")));
    if (!lStage.isValid())
        return mFiles;
    QStringList lRest;
    int lLinked = 0;
    for (const QString &f : mFiles) {
        const QString lName = QFileInfo(f).fileName();
        if (lName.startsWith(QLatin1Char('.'))) {
            lRest << f;
            continue;
        }
        if (::link(QFile::encodeName(f).constData(), QFile::encodeName(lStage.filePath(lName)).constData()) != 0)
            return mFiles;
        ++lLinked;
    }
    const int lPacked = mZip->ZipDir(lStage.path(), QStringLiteral("*"), mArchive);
    if (lPacked != lLinked)
        kz::kzRaise(QStringLiteral("%1 von %2 Dateien wurden aufgenommen.").arg(lPacked).arg(lLinked));
    return lRest;
}

void writeArchive(const QString &mArchive, const QStringList &mFiles)
{
    // Built under a temporary name and renamed over an older archive only when complete.
    const QFileInfo lTarget(mArchive);
    const QString lTemp = lTarget.dir().filePath(QStringLiteral(".") + lTarget.fileName() + QLatin1Char('.')
                                                 + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part"));
    try {
        const kzweb::IkzZipPtr lZip = kzweb::kzZip();
        QStringList lRest = mFiles;
        if (mFiles.size() > 1)
            lRest = packStaged(lZip, mFiles, lTemp);
        for (const QString &f : lRest) {
            if (!QFileInfo(f).isFile())
                kz::kzRaise(QStringLiteral("Die Datei \"%1\" fehlt für die zip-Datei \"%2\".").arg(f, mArchive));
            if (needsStream(f)) {
                QFile lIn(f);
                if (!lIn.open(QIODevice::ReadOnly))
                    kz::kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(f, lIn.errorString()));
                lZip->Filename(lTemp);
                lZip->AddFromStream(QFileInfo(f).fileName(), &lIn);
            } else {
                lZip->UpdateFile(lTemp, exactMask(f));
            }
        }
        lZip->CloseArchive();
        if (!QFileInfo(lTemp).isFile())
            kz::kzRaise(QStringLiteral("Die zip-Datei \"%1\" wurde nicht geschrieben.").arg(mArchive));
        QFile::setPermissions(lTemp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (std::rename(QFile::encodeName(lTemp).constData(), QFile::encodeName(mArchive).constData()) != 0)
            kz::kzRaise(QStringLiteral("Die zip-Datei \"%1\" kann nicht angelegt werden: %2")
                            .arg(mArchive, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const std::exception &e) {
        QFile::remove(lTemp);
        kz::kzRaise(QStringLiteral("Die zip-Datei \"%1\" kann nicht geschrieben werden: %2")
                        .arg(mArchive, QString::fromUtf8(e.what())));
    }
}
} // namespace

TArchiveWriter DefaultArchiveWriter()
{
    return writeArchive;
}

} // namespace gridshipper
