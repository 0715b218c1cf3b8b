#include "framework/files/zentrivelibrarycheck.h"

#include "Common/system/kzfilemode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrive {

namespace {

// What is checked, for the wording of the message.
enum class TWhat { ModuleFolder, ModuleLibrary, BuildFolder, BuildFile };

struct TFailure
{
    QString Path;   // the file or folder that fails
    QString Reason; // "ist ...", "gehört ..."
    bool Missing = false;
};

QMutex &hookLock()
{
    static QMutex lLock;
    return lLock;
}

TModuleOwnerHook &ownerHook()
{
    static TModuleOwnerHook lHook;
    return lHook;
}

uint ownerOf(const QString &mPath, uint mOwner)
{
    QMutexLocker lLock(&hookLock());
    return ownerHook() ? ownerHook()(mPath, mOwner) : mOwner;
}

QString errorText(int mErrno) { return QString::fromLocal8Bit(std::strerror(mErrno)); }

// Why a file or folder may not be trusted, empty when it may. Folders above the one that is
// checked may be root's sticky folders (others may add entries there, but not replace ours).
QString statReason(const struct stat &mStat, const QString &mPath, bool mAbove)
{
    return kz::kzOwnerModeRefusal(ownerOf(mPath, mStat.st_uid), uint(mStat.st_mode), mAbove);
}

bool fail(TFailure &mFailure, const QString &mPath, const QString &mReason, bool mMissing = false)
{
    mFailure.Path = mPath;
    mFailure.Reason = mReason;
    mFailure.Missing = mMissing;
    return false;
}

// Opens a folder (O_PATH) walking down from "/" without following links, checking every
// folder on the way; the folder itself is checked without the sticky exception when
// mFolderIsTarget; mRealPath (when given) is the folder's real path. -1 with mFailure set.
int openFolder(const QString &mFolder, bool mFolderIsTarget, TFailure &mFailure, QString *mRealPath = nullptr)
{
    char *lResolved = ::realpath(QFile::encodeName(QDir::cleanPath(mFolder)).constData(), nullptr);
    if (!lResolved) {
        const int lErrno = errno;
        fail(mFailure, mFolder,
             lErrno == ENOENT ? QStringLiteral("fehlt")
                              : QStringLiteral("kann nicht geöffnet werden (%1)").arg(errorText(lErrno)),
             lErrno == ENOENT);
        return -1;
    }
    const QByteArray lReal(lResolved);
    std::free(lResolved);
    const QList<QByteArray> lParts = lReal.split('/');
    QList<QByteArray> lNames;
    for (const QByteArray &lPart : lParts)
        if (!lPart.isEmpty())
            lNames << lPart;

    int lFd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    QByteArray lPath = "/";
    for (int i = 0;; ++i) {
        const QString lShown = QFile::decodeName(lPath);
        struct stat lStat {};
        if (lFd < 0 || ::fstat(lFd, &lStat) != 0) {
            const int lErrno = errno;
            if (lFd >= 0)
                ::close(lFd);
            fail(mFailure, lShown, QStringLiteral("kann nicht geöffnet werden (%1)").arg(errorText(lErrno)));
            return -1;
        }
        if (!S_ISDIR(lStat.st_mode)) {
            ::close(lFd);
            fail(mFailure, lShown, QStringLiteral("ist kein Ordner"));
            return -1;
        }
        const bool lLast = i == lNames.size();
        const QString lReason = statReason(lStat, lShown, !(lLast && mFolderIsTarget));
        if (!lReason.isEmpty()) {
            ::close(lFd);
            fail(mFailure, lShown, lReason);
            return -1;
        }
        if (lLast) {
            if (mRealPath)
                *mRealPath = lShown;
            return lFd;
        }
        // A link put in after realpath fails here (ELOOP / ENOTDIR).
        const int lNext = ::openat(lFd, lNames.at(i).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int lErrno = errno;
        ::close(lFd);
        lPath += (lPath.endsWith('/') ? QByteArray() : QByteArray("/")) + lNames.at(i);
        if (lNext < 0) {
            fail(mFailure, QFile::decodeName(lPath),
                 QStringLiteral("kann nicht geöffnet werden (%1)").arg(errorText(lErrno)), lErrno == ENOENT);
            return -1;
        }
        lFd = lNext;
    }
}

// Opens a file read-only without following a link, after checking it, its folder and every
// folder above; mRealPath (when given) is the path that was walked. -1 with mFailure set.
int openFile(const QString &mFilename, TFailure &mFailure, QString *mRealPath = nullptr)
{
    const QFileInfo lInfo(mFilename);
    const int lDir = openFolder(lInfo.absolutePath(), true, mFailure, mRealPath);
    if (lDir < 0)
        return -1;
    const QByteArray lName = QFile::encodeName(lInfo.fileName());
    const int lFd = ::openat(lDir, lName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int lErrno = errno;
    ::close(lDir);
    if (lFd < 0) {
        if (lErrno == ENOENT)
            fail(mFailure, mFilename, QStringLiteral("fehlt"), true);
        else if (lErrno == ELOOP)
            fail(mFailure, mFilename, QStringLiteral("ist ein symbolischer Verweis"));
        else
            fail(mFailure, mFilename, QStringLiteral("kann nicht geöffnet werden (%1)").arg(errorText(lErrno)));
        return -1;
    }
    struct stat lStat {};
    if (::fstat(lFd, &lStat) != 0 || !S_ISREG(lStat.st_mode)) {
        ::close(lFd);
        fail(mFailure, mFilename, QStringLiteral("ist keine Datei"));
        return -1;
    }
    const QString lReason = statReason(lStat, mFilename, false);
    if (!lReason.isEmpty()) {
        ::close(lFd);
        fail(mFailure, mFilename, lReason);
        return -1;
    }
    if (mRealPath)
        *mRealPath = QDir::cleanPath(*mRealPath + QLatin1Char('/') + lInfo.fileName());
    // Back to blocking reads for whoever reads it.
    ::fcntl(lFd, F_SETFL, ::fcntl(lFd, F_GETFL) & ~O_NONBLOCK);
    return lFd;
}

QString message(TWhat mWhat, const QString &mPath, const TFailure &mFailure)
{
    QString lSubject, lConsequence;
    switch (mWhat) {
    case TWhat::ModuleFolder:
        lSubject = QStringLiteral("Der Modulordner");
        lConsequence = QStringLiteral("aus ihm werden keine Module geladen");
        break;
    case TWhat::ModuleLibrary:
        lSubject = QStringLiteral("Die Moduldatei");
        lConsequence = QStringLiteral("sie wird nicht geladen");
        break;
    case TWhat::BuildFolder:
        lSubject = QStringLiteral("Der Ordner");
        lConsequence = QStringLiteral("er wird für den Build nicht verwendet");
        break;
    case TWhat::BuildFile:
        lSubject = QStringLiteral("Die Datei");
        lConsequence = QStringLiteral("sie wird für den Build nicht verwendet");
        break;
    }
    // A folder reached through a link is named as the folder it leads to.
    if (mFailure.Path == mPath || mFailure.Path == QDir::cleanPath(QFileInfo(mPath).absoluteFilePath()))
        return QStringLiteral("%1 \"%2\" %3; %4.").arg(lSubject, mPath, mFailure.Reason, lConsequence);
    return QStringLiteral("%1 \"%2\": der Ordner \"%3\" %4; %5.")
        .arg(lSubject, mPath, mFailure.Path, mFailure.Reason, lConsequence);
}

QString folderRefusal(TWhat mWhat, const QString &mFolder)
{
    TFailure lFailure;
    const int lFd = openFolder(mFolder, true, lFailure);
    if (lFd >= 0) {
        ::close(lFd);
        return QString();
    }
    // Nothing there, nothing to load or build.
    return lFailure.Missing ? QString() : message(mWhat, mFolder, lFailure);
}

QString fileRefusal(TWhat mWhat, const QString &mFilename)
{
    TFailure lFailure;
    const int lFd = openFile(mFilename, lFailure);
    if (lFd >= 0) {
        ::close(lFd);
        return QString();
    }
    return lFailure.Missing ? QString() : message(mWhat, mFilename, lFailure);
}

} // namespace

QString ModuleFolderRefusal(const QString &mFolder) { return folderRefusal(TWhat::ModuleFolder, mFolder); }

QString ModuleLibraryRefusal(const QString &mFilename) { return fileRefusal(TWhat::ModuleLibrary, mFilename); }

int OpenModuleLibrary(const QString &mFilename, QString *mError)
{
    TFailure lFailure;
    const int lFd = openFile(mFilename, lFailure);
    if (lFd < 0 && mError)
        *mError = lFailure.Missing ? QStringLiteral("Die Moduldatei \"%1\" fehlt.").arg(mFilename)
                                   : message(TWhat::ModuleLibrary, mFilename, lFailure);
    return lFd;
}

QString CheckedModuleLibraryPath(const QString &mFilename, QString *mError)
{
    TFailure lFailure;
    QString lRealPath;
    const int lFd = openFile(mFilename, lFailure, &lRealPath);
    if (lFd < 0) {
        if (mError)
            *mError = lFailure.Missing ? QStringLiteral("Die Moduldatei \"%1\" fehlt.").arg(mFilename)
                                       : message(TWhat::ModuleLibrary, mFilename, lFailure);
        return QString();
    }
    ::close(lFd);
    return lRealPath;
}

QString ModuleBuildPathRefusal(const QString &mPath)
{
    return QFileInfo(mPath).isDir() ? folderRefusal(TWhat::BuildFolder, mPath) : fileRefusal(TWhat::BuildFile, mPath);
}

void SetModuleOwnerHookForTests(TModuleOwnerHook mHook)
{
    QMutexLocker lLock(&hookLock());
    ownerHook() = std::move(mHook);
}

} // namespace zentrive
