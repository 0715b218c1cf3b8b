/*
 * Decides whether module folders, module libraries, the program libraries a module needs and build
 * paths may be used, turning kz::kzOpenTrustedPath failures into German messages. refusal and
 * libraryError wrap that call for the public functions. CheckedModuleLibraryPath opens the module
 * without following a link and, when asked, walks its DT_NEEDED names through checkNeeded, which
 * recurses into each needed library found in the program folder. A missing path is no refusal for
 * the refusal functions, but an error for a module library that is to be opened.
 */
#include "framework/files/zentrivelibrarycheck.h"

#include "framework/files/zentriveelfneeded.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace zentrive {

namespace {

// What is checked, for the wording of the message.
enum class TWhat { ModuleFolder, ModuleLibrary, ProgramLibrary, BuildFolder, BuildFile };

// mModule: the module that needs a program library.
QString message(TWhat mWhat, const QString &mPath, const kz::TkzTrustedPath &mFailure, const QString &mModule = QString())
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
    case TWhat::ProgramLibrary:
        lSubject = QStringLiteral("Die Programmbibliothek");
        lConsequence = QStringLiteral("die Moduldatei „%1“, die sie braucht, wird nicht geladen").arg(mModule);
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
    // The path itself fails (a folder at its end included): named once.
    if (mFailure.AtEnd || mFailure.Culprit == QDir::cleanPath(QFileInfo(mPath).absoluteFilePath()))
        return QStringLiteral("%1 „%2“ %3; %4.").arg(lSubject, mPath, mFailure.Reason, lConsequence);
    // A folder reached through a link is named as the folder it leads to.
    return QStringLiteral("%1 „%2“: %3; %4.").arg(lSubject, mPath, kz::kzTrustedPathRefusal(mFailure), lConsequence);
}

QString refusal(TWhat mWhat, const QString &mPath, kz::TkzTrustedKind mKind)
{
    kz::TkzTrustedPath lFailure;
    const int lFd = kz::kzOpenTrustedPath(mPath, mKind, lFailure);
    // Only success matters here: the descriptor is closed at once, and an empty string means no
    // refusal.
    if (lFd >= 0) {
        ::close(lFd);
        return QString();
    }
    // Nothing there, nothing to load or build.
    return lFailure.Missing ? QString() : message(mWhat, mPath, lFailure);
}

QString libraryError(const QString &mFilename, const kz::TkzTrustedPath &mFailure)
{
    // Unlike refusal, a missing module library is reported.
    return mFailure.Missing ? QStringLiteral("Die Moduldatei „%1“ fehlt.").arg(mFilename)
                            : message(TWhat::ModuleLibrary, mFilename, mFailure);
}

// Checks the program libraries that the object open at mFd needs (the entries of mFile's
// DT_NEEDED found in mProgramFolder), theirs first; mSeen holds the names already walked.
bool checkNeeded(int mFd, const QString &mFile, const QString &mModule, const QString &mProgramFolder,
                 QSet<QString> &mSeen, QList<TProgramLibrary> &mLibraries, QString *mError)
{
    QStringList lNeeded;
    QString lCause;
    if (!ElfNeededLibraries(mFd, lNeeded, &lCause)) {
        if (mError)
            *mError = mFile == mModule
                          ? QStringLiteral("Die Moduldatei „%1“ kann nicht geladen werden: Sie ist keine gültige "
                                           "ELF-Bibliothek (%2).")
                                .arg(mModule, lCause)
                          : QStringLiteral("Die Programmbibliothek „%1“ ist keine gültige ELF-Bibliothek (%2); die "
                                           "Moduldatei „%3“, die sie braucht, wird nicht geladen.")
                                .arg(mFile, lCause, mModule);
        return false;
    }
    for (const QString &lName : std::as_const(lNeeded)) {
        // mSeen is shared across the whole recursion and filled before descending, so each name is
        // checked once, libraries that need each other do not loop, and a name needed twice is
        // listed once.
        if (mSeen.contains(lName))
            continue;
        mSeen.insert(lName);
        // Needed names are looked up only as direct entries of the program folder.
        const QString lPath = mProgramFolder + QLatin1Char('/') + lName;
        kz::TkzTrustedPath lChecked;
        const int lFd = kz::kzOpenTrustedPath(lPath, kz::TkzTrustedKind::File, lChecked);
        if (lFd < 0) {
            // Not beside the program at all: a library of the system. Anything of that name there
            // (a link to nothing included) is what the dynamic loader would take, so it must pass.
            struct stat lEntry {};
            // lstat does not follow a link, so a dangling link there gives 0 and is not skipped;
            // only an entry absent altogether (ENOENT) counts as a system library.
            if (lChecked.Missing && ::lstat(QFile::encodeName(lPath).constData(), &lEntry) != 0 && errno == ENOENT)
                continue;
            if (mError)
                *mError = lChecked.Missing ? QStringLiteral("Die Programmbibliothek „%1“ ist ein symbolischer Verweis ins "
                                                            "Leere („%2“ fehlt); die Moduldatei „%3“, die sie braucht, "
                                                            "wird nicht geladen.")
                                                 .arg(lPath, lChecked.Culprit, mModule)
                                           : message(TWhat::ProgramLibrary, lPath, lChecked, mModule);
            return false;
        }
        const bool lOk = checkNeeded(lFd, lPath, mModule, mProgramFolder, mSeen, mLibraries, mError);
        ::close(lFd);
        if (!lOk)
            return false;
        // A library is appended after its own needs: a module needing A, where A needs B, gives
        // [B, A].
        mLibraries << TProgramLibrary{lName, lChecked.RealPath};
    }
    return true;
}

} // namespace

QString ModuleFolderRefusal(const QString &mFolder)
{
    return refusal(TWhat::ModuleFolder, mFolder, kz::TkzTrustedKind::Folder);
}

QString ModuleLibraryRefusal(const QString &mFilename)
{
    return refusal(TWhat::ModuleLibrary, mFilename, kz::TkzTrustedKind::FileNoLink);
}

int OpenModuleLibrary(const QString &mFilename, QString *mError)
{
    kz::TkzTrustedPath lFailure;
    const int lFd = kz::kzOpenTrustedPath(mFilename, kz::TkzTrustedKind::FileNoLink, lFailure);
    if (lFd < 0 && mError)
        *mError = libraryError(mFilename, lFailure);
    return lFd;
}

QString CheckedModuleLibraryPath(const QString &mFilename, QString *mError, QList<TProgramLibrary> *mProgramLibraries)
{
    kz::TkzTrustedPath lChecked;
    const int lFd = kz::kzOpenTrustedPath(mFilename, kz::TkzTrustedKind::FileNoLink, lChecked);
    if (lFd < 0) {
        if (mError)
            *mError = libraryError(mFilename, lChecked);
        return QString();
    }
    if (mProgramLibraries) {
        // Cleared first, so a caller's old entries never mix in, and cleared again on failure.
        mProgramLibraries->clear();
        // The real path's folder is real, and so is the folder above it.
        const QString lProgramFolder = QFileInfo(QFileInfo(lChecked.RealPath).absolutePath()).absolutePath();
        QSet<QString> lSeen;
        // mFilename is passed as both the file and the module, so an ELF failure is worded as the
        // module's own.
        const bool lOk = checkNeeded(lFd, mFilename, mFilename, lProgramFolder, lSeen, *mProgramLibraries, mError);
        if (!lOk) {
            ::close(lFd);
            mProgramLibraries->clear();
            return QString();
        }
    }
    ::close(lFd);
    // The result is the real path found by the check, not mFilename.
    return lChecked.RealPath;
}

QString ModuleBuildPathRefusal(const QString &mPath)
{
    // isDir follows links, so a link to a folder is checked as a folder; a missing path is no
    // folder, is checked as a file and, being missing, gives no refusal.
    return QFileInfo(mPath).isDir() ? refusal(TWhat::BuildFolder, mPath, kz::TkzTrustedKind::Folder)
                                    : refusal(TWhat::BuildFile, mPath, kz::TkzTrustedKind::FileNoLink);
}

void SetModuleOwnerHookForTests(TModuleOwnerHook mHook) { kz::kzSetOwnerHookForTests(std::move(mHook)); }

} // namespace zentrive
