#include "Common/system/kzfilemode.h"

#include "Common/log/kzlog.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kz {

namespace {

QMutex &hookLock()
{
    static QMutex lLock;
    return lLock;
}

TkzOwnerHook &ownerHook()
{
    static TkzOwnerHook lHook;
    return lHook;
}

uint ownerOf(const QString &mPath, uint mOwner)
{
    QMutexLocker lLock(&hookLock());
    return ownerHook() ? ownerHook()(mPath, mOwner) : mOwner;
}

QString errorText(int mErrno) { return QString::fromLocal8Bit(std::strerror(mErrno)); }

// The kernel's limit for links on one path.
const int cMaxLinks = 40;

// Whether a name comes back byte for byte from the text it is carried in (UTF-8 for file names):
// otherwise the path handed on would name another file than the one walked.
bool carriedExactly(const QByteArray &mName) { return QFile::encodeName(QFile::decodeName(mName)) == mName; }

// A name for a message: bytes that are no UTF-8 as \xFF, the rest as text.
QString shownName(const QByteArray &mName)
{
    if (carriedExactly(mName))
        return QFile::decodeName(mName);
    QString lShown;
    for (qsizetype i = 0; i < mName.size();) {
        qsizetype lLength = 1;
        while (lLength <= 4 && !(i + lLength <= mName.size() && carriedExactly(mName.mid(i, lLength))))
            ++lLength;
        if (lLength > 4) {
            lShown += QStringLiteral("\\x") + QString::number(uchar(mName[i]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        } else {
            lShown += QFile::decodeName(mName.mid(i, lLength));
            i += lLength;
        }
    }
    return lShown;
}

QString notCarried() { return QStringLiteral("hat einen Namen, der kein gültiges UTF-8 ist"); }

// The working folder as the kernel names it (QDir::currentPath would carry it as text).
QByteArray currentFolder()
{
    QByteArray lPath(PATH_MAX + 1, '\0');
    if (!::getcwd(lPath.data(), size_t(lPath.size())))
        return QByteArray();
    lPath.truncate(qsizetype(std::strlen(lPath.constData())));
    return lPath;
}

// The folders walked so far, "/" first, each open as O_PATH; their names make the real path.
class TWalk
{
public:
    ~TWalk()
    {
        for (int lFd : FFds)
            ::close(lFd);
    }
    bool startAtRoot()
    {
        while (!FFds.empty()) {
            ::close(FFds.back());
            FFds.pop_back();
        }
        FNames.clear();
        const int lFd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (lFd < 0)
            return false;
        FFds.push_back(lFd);
        return true;
    }
    void enter(int mFd, const QByteArray &mName)
    {
        FFds.push_back(mFd);
        FNames << mName;
    }
    void leave()
    {
        // ".." of "/" is "/".
        if (FFds.size() > 1) {
            ::close(FFds.back());
            FFds.pop_back();
            FNames.removeLast();
        }
    }
    int current() const { return FFds.back(); }
    QString path(const QByteArray &mName = QByteArray()) const
    {
        QByteArray lPath;
        for (const QByteArray &lName : FNames)
            lPath += '/' + lName;
        // Every name walked so far is carried exactly; the next one is shown as it is.
        const QString lShown = lPath.isEmpty() && mName.isEmpty() ? QStringLiteral("/") : QFile::decodeName(lPath);
        return mName.isEmpty() ? lShown : lShown + QLatin1Char('/') + shownName(mName);
    }

private:
    std::vector<int> FFds;
    QList<QByteArray> FNames;
};

int fail(TkzTrustedPath &mResult, TkzTrustedPart mPart, bool mAtEnd, const QString &mCulprit, const QString &mReason,
         bool mMissing = false)
{
    mResult.RealPath.clear();
    mResult.Culprit = mCulprit;
    mResult.Reason = mReason;
    mResult.Part = mPart;
    mResult.AtEnd = mAtEnd;
    mResult.Missing = mMissing;
    return -1;
}

// Nothing of that name can be opened (what it is, is not known).
int failOpen(TkzTrustedPath &mResult, bool mAtEnd, const QString &mCulprit, int mErrno)
{
    if (mErrno == ENOENT)
        return fail(mResult, TkzTrustedPart::Other, mAtEnd, mCulprit, QStringLiteral("fehlt"), true);
    return fail(mResult, TkzTrustedPart::Other, mAtEnd, mCulprit,
                QStringLiteral("kann nicht geöffnet werden (%1)").arg(errorText(mErrno)));
}

QString reasonFor(const QString &mPath, const struct stat &mStat, bool mStickyOfRootAllowed)
{
    const uint lOwner = ownerOf(mPath, uint(mStat.st_uid));
    // A link's own mode bits mean nothing; whoever owns it in a sticky folder may replace it.
    if (S_ISLNK(mStat.st_mode))
        return lOwner != 0 && lOwner != uint(::geteuid()) ? QStringLiteral("gehört einem anderen Konto") : QString();
    return kzOwnerModeRefusal(lOwner, uint(mStat.st_mode), mStickyOfRootAllowed);
}

QList<QByteArray> namesOf(const QByteArray &mPath)
{
    QList<QByteArray> lNames;
    for (const QByteArray &lName : mPath.split('/'))
        if (!lName.isEmpty() && lName != ".")
            lNames << lName;
    return lNames;
}

} // namespace

bool kzWarnWhenOthersMayRead(const QString &mFilename, const QString &mContent)
{
    const QFileInfo lInfo(mFilename);
    if (!lInfo.exists() || !(lInfo.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return false;
    TkzLog::SendWarning(QStringLiteral("Die Datei „%1“ enthält %2 und ist für Gruppe oder andere lesbar "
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

int kzOpenTrustedPath(const QString &mPath, TkzTrustedKind mKind, TkzTrustedPath &mResult)
{
    using P = TkzTrustedPart;
    mResult = TkzTrustedPath();
    if (mPath.isEmpty())
        return fail(mResult, P::Other, true, mPath, QStringLiteral("fehlt"), true);
    QByteArray lGiven = QFile::encodeName(mPath);
    // Text that has no file name of its own (a lone surrogate) or that a C string would cut.
    if (QFile::decodeName(lGiven) != mPath)
        return fail(mResult, P::Other, true, mPath, notCarried());
    if (lGiven.contains('\0'))
        return fail(mResult, P::Other, true, mPath, QStringLiteral("enthält ein Nullzeichen"));
    if (!lGiven.startsWith('/')) {
        const QByteArray lCurrent = currentFolder();
        if (lCurrent.isEmpty())
            return failOpen(mResult, false, QStringLiteral("."), errno);
        lGiven = lCurrent + '/' + lGiven;
    }
    // The names still to walk; a link puts its target's names in front.
    QList<QByteArray> lTodo = namesOf(lGiven);
    const bool lWantFile = mKind != TkzTrustedKind::Folder;
    if (lWantFile && lTodo.isEmpty())
        return fail(mResult, P::Other, true, QStringLiteral("/"), QStringLiteral("ist keine Datei"));

    TWalk lWalk;
    if (!lWalk.startAtRoot())
        return failOpen(mResult, false, QStringLiteral("/"), errno);
    int lLinks = 0;
    for (;;) {
        // The folder reached so far; root's sticky folders pass here, the folder that holds the
        // end of the path is checked again below without that exception.
        struct stat lStat {};
        if (::fstat(lWalk.current(), &lStat) != 0)
            return failOpen(mResult, false, lWalk.path(), errno);
        QString lReason = reasonFor(lWalk.path(), lStat, true);
        if (!lReason.isEmpty())
            return fail(mResult, P::Folder, false, lWalk.path(), lReason);
        if (lTodo.isEmpty())
            break;
        const QByteArray lName = lTodo.takeFirst();
        if (lName == "..") {
            lWalk.leave();
            continue;
        }
        const bool lLast = lTodo.isEmpty();
        const QString lShown = lWalk.path(lName);
        // Whatever is there, by its own name: a link is opened as the link.
        const int lFd = ::openat(lWalk.current(), lName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (lFd < 0)
            return failOpen(mResult, lLast, lShown, errno);
        if (::fstat(lFd, &lStat) != 0) {
            const int lErrno = errno;
            ::close(lFd);
            return failOpen(mResult, lLast, lShown, lErrno);
        }
        // The real path handed on must be the one walked, byte for byte.
        if (!carriedExactly(lName)) {
            ::close(lFd);
            const TkzTrustedPart lPart = S_ISLNK(lStat.st_mode)  ? P::Link
                                         : S_ISDIR(lStat.st_mode) ? P::Folder
                                         : S_ISREG(lStat.st_mode) ? P::File
                                                                  : P::Other;
            return fail(mResult, lPart, lLast, lShown, notCarried());
        }
        if (S_ISLNK(lStat.st_mode)) {
            if (lLast && mKind == TkzTrustedKind::FileNoLink) {
                ::close(lFd);
                return fail(mResult, P::Other, true, lShown, QStringLiteral("ist ein symbolischer Verweis"));
            }
            lReason = reasonFor(lShown, lStat, false);
            QByteArray lTarget(PATH_MAX + 1, '\0');
            const ssize_t lSize = lReason.isEmpty() ? ::readlinkat(lFd, "", lTarget.data(), size_t(lTarget.size())) : 0;
            const int lErrno = errno;
            ::close(lFd);
            if (!lReason.isEmpty())
                return fail(mResult, P::Link, false, lShown, lReason);
            if (lSize <= 0 || lSize > PATH_MAX)
                return fail(mResult, P::Link, false, lShown,
                            QStringLiteral("kann nicht gelesen werden (%1)")
                                .arg(errorText(lSize < 0 ? lErrno : ENAMETOOLONG)));
            if (++lLinks > cMaxLinks)
                return fail(mResult, P::Link, false, lShown, QStringLiteral("führt über zu viele symbolische Verweise"));
            lTarget.truncate(lSize);
            // The target's names, walked from "/" or from the link's folder.
            if (lTarget.startsWith('/') && !lWalk.startAtRoot())
                return failOpen(mResult, false, QStringLiteral("/"), errno);
            lTodo = namesOf(lTarget) + lTodo;
            if (lWantFile && lTodo.isEmpty())
                return fail(mResult, P::Other, true, lShown, QStringLiteral("ist keine Datei"));
            continue;
        }
        if (lLast && lWantFile) {
            ::close(lFd);
            if (!S_ISREG(lStat.st_mode))
                return fail(mResult, P::Other, true, lShown, QStringLiteral("ist keine Datei"));
            lReason = reasonFor(lShown, lStat, false);
            if (!lReason.isEmpty())
                return fail(mResult, P::File, true, lShown, lReason);
            // The file's own folder, without the sticky exception: nobody else may replace the file.
            struct stat lFolder {};
            if (::fstat(lWalk.current(), &lFolder) != 0)
                return failOpen(mResult, false, lWalk.path(), errno);
            lReason = reasonFor(lWalk.path(), lFolder, false);
            if (!lReason.isEmpty())
                return fail(mResult, P::Folder, false, lWalk.path(), lReason);
            const int lFile = ::openat(lWalk.current(), lName.constData(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (lFile < 0)
                return failOpen(mResult, true, lShown, errno);
            struct stat lOpened {};
            if (::fstat(lFile, &lOpened) != 0 || lOpened.st_dev != lStat.st_dev || lOpened.st_ino != lStat.st_ino) {
                ::close(lFile);
                return fail(mResult, P::File, true, lShown, QStringLiteral("wurde während der Prüfung ersetzt"));
            }
            // Back to blocking reads for whoever reads it.
            ::fcntl(lFile, F_SETFL, ::fcntl(lFile, F_GETFL) & ~O_NONBLOCK);
            mResult.RealPath = lShown;
            return lFile;
        }
        if (!S_ISDIR(lStat.st_mode)) {
            ::close(lFd);
            return fail(mResult, P::Other, false, lShown, QStringLiteral("ist kein Ordner"));
        }
        lWalk.enter(lFd, lName);
    }
    if (lWantFile)
        return fail(mResult, P::Other, true, lWalk.path(), QStringLiteral("ist keine Datei"));
    // The folder at the end, without the sticky exception.
    struct stat lStat {};
    if (::fstat(lWalk.current(), &lStat) != 0)
        return failOpen(mResult, true, lWalk.path(), errno);
    const QString lReason = reasonFor(lWalk.path(), lStat, false);
    if (!lReason.isEmpty())
        return fail(mResult, P::Folder, true, lWalk.path(), lReason);
    const int lFd = ::fcntl(lWalk.current(), F_DUPFD_CLOEXEC, 0);
    if (lFd < 0)
        return failOpen(mResult, true, lWalk.path(), errno);
    mResult.RealPath = lWalk.path();
    return lFd;
}

QString kzTrustedPathRefusal(const TkzTrustedPath &mResult)
{
    switch (mResult.Part) {
    case TkzTrustedPart::Folder:
        return QStringLiteral("Der Ordner „%1“ %2").arg(mResult.Culprit, mResult.Reason);
    case TkzTrustedPart::Link:
        return QStringLiteral("Der symbolische Verweis „%1“ %2").arg(mResult.Culprit, mResult.Reason);
    case TkzTrustedPart::File:
        return QStringLiteral("Die Datei „%1“ %2").arg(mResult.Culprit, mResult.Reason);
    case TkzTrustedPart::Other:
        break;
    }
    return QStringLiteral("„%1“ %2").arg(mResult.Culprit, mResult.Reason);
}

QString kzTrustedFilePath(const QString &mFilename, QString *mRefusal)
{
    TkzTrustedPath lResult;
    const int lFd = kzOpenTrustedPath(mFilename, TkzTrustedKind::File, lResult);
    if (lFd < 0) {
        if (mRefusal)
            *mRefusal = kzTrustedPathRefusal(lResult);
        return QString();
    }
    ::close(lFd);
    if (mRefusal)
        mRefusal->clear();
    return lResult.RealPath;
}

void kzSetOwnerHookForTests(TkzOwnerHook mHook)
{
    QMutexLocker lLock(&hookLock());
    ownerHook() = std::move(mHook);
}

} // namespace kz
