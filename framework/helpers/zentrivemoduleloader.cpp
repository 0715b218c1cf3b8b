#include "framework/helpers/zentrivemoduleloader.h"

#include "Common/log/kzlog.h"
#include "framework/files/zentrivelibrarycheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <map>
#include <vector>

#include <dlfcn.h>

namespace zentrive {

namespace {

// One loaded library per checked real path, counted by the loads that share it; handles name
// single loads. The dynamic loader knows the library by that path, so debuggers, sanitizers and
// the module itself (dladdr) see its file. Needed: the program libraries loaded for it by
// their checked real paths, released after it.
struct TLibraryEntry
{
    void *Library = nullptr;
    int Count = 0;
    std::vector<void *> Needed;
};

struct TLibraries
{
    QMutex Lock;
    std::map<QString, TLibraryEntry> ByPath;
    std::map<kz::Handle, QString> ByHandle;
    kz::Handle Next = 1;
};

TLibraries &libraries()
{
    static TLibraries lLibraries;
    return lLibraries;
}

// glibc keeps the last dlopen error per thread until dlerror is called twice: a failed lookup
// would hold it for the life of the thread (and leak checkers report it).
void dropDlError()
{
    ::dlerror();
    ::dlerror();
}

QString loadError()
{
    const char *lText = ::dlerror();
    const QString lError = lText ? QString::fromLocal8Bit(lText) : QStringLiteral("unbekannter Fehler");
    dropDlError();
    return lError;
}

void closeAll(std::vector<void *> &mLibraries)
{
    while (!mLibraries.empty()) {
        ::dlclose(mLibraries.back());
        mLibraries.pop_back();
    }
}

// Loads (or shares) the library of a checked real path, after the program libraries it needs
// (checked, in their order) that this process has not loaded yet: the dynamic loader then
// takes those by their names instead of searching (LD_LIBRARY_PATH would come before the
// RUNPATH). None with mError set when one cannot be loaded.
void *acquire(const QString &mPath, const QList<TProgramLibrary> &mNeeded, const QString &mShown, QString &mError)
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.Lock);
    auto lIt = lAll.ByPath.find(mPath);
    if (lIt != lAll.ByPath.end()) {
        ++lIt->second.Count;
        return lIt->second.Library;
    }
    std::vector<void *> lNeeded;
    for (const TProgramLibrary &lLibrary : mNeeded) {
        // Known by that name already (the host's own libraries): the dynamic loader uses that one.
        if (void *lLoaded = ::dlopen(QFile::encodeName(lLibrary.Name).constData(), RTLD_NOW | RTLD_NOLOAD)) {
            ::dlclose(lLoaded);
            continue;
        }
        dropDlError();
        void *lHandle = ::dlopen(QFile::encodeName(lLibrary.Path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lHandle) {
            mError = QStringLiteral("Die Programmbibliothek „%1“ kann nicht geladen werden: %2; die Moduldatei „%3“, "
                                    "die sie braucht, wird nicht geladen.")
                         .arg(lLibrary.Path, loadError(), mShown);
            closeAll(lNeeded);
            return nullptr;
        }
        lNeeded.push_back(lHandle);
    }
    void *lLibrary = ::dlopen(QFile::encodeName(mPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lLibrary) {
        mError = QStringLiteral("Die Moduldatei „%1“ kann nicht geladen werden: %2").arg(mShown, loadError());
        closeAll(lNeeded);
        return nullptr;
    }
    lAll.ByPath[mPath] = TLibraryEntry{lLibrary, 1, std::move(lNeeded)};
    return lLibrary;
}

// Drops one load of a path; the last one unloads the library.
bool release(const QString &mPath)
{
    void *lLibrary = nullptr;
    std::vector<void *> lNeeded;
    {
        TLibraries &lAll = libraries();
        QMutexLocker lLock(&lAll.Lock);
        auto lIt = lAll.ByPath.find(mPath);
        if (lIt == lAll.ByPath.end())
            return false;
        if (--lIt->second.Count > 0)
            return true;
        lLibrary = lIt->second.Library;
        lNeeded = std::move(lIt->second.Needed);
        lAll.ByPath.erase(lIt);
    }
    const bool lUnloaded = ::dlclose(lLibrary) == 0;
    if (!lUnloaded)
        kz::TkzLog::SendWarning(
            QStringLiteral("Die Moduldatei „%1“ konnte nicht entladen werden: %2").arg(mPath, loadError()));
    closeAll(lNeeded);
    return lUnloaded;
}

} // namespace

QString TModuleLoader::LibraryPath(const QString &mProgramFolder, const QString &mFilename)
{
    // Names come from the database: a plain file name only, never a path (the whole name
    // matches; "$" alone would let a final line break through).
    static const QRegularExpression lPlain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]+")));
    if (mFilename.isEmpty() || !lPlain.match(mFilename).hasMatch() || mFilename.contains(QStringLiteral("..")))
        return QString();
    return QDir(mProgramFolder).absoluteFilePath(QStringLiteral("moduledir/") + mFilename + QStringLiteral(".so"));
}

TModuleLoadResult TModuleLoader::Load(const QString &mLibraryPath)
{
    TModuleLoadResult lResult;
    const QFileInfo lFile(mLibraryPath);
    if (!lFile.isFile()) {
        lResult.Error = QStringLiteral("Die Moduldatei „%1“ fehlt.").arg(mLibraryPath);
        return lResult;
    }
    // The real path that was checked is the path that is loaded: once the library and every
    // folder on that path belong to this account or root and nobody else may write them, no
    // other account can put another file there. The same holds for the program libraries it
    // needs.
    QList<TProgramLibrary> lNeeded;
    const QString lPath = CheckedModuleLibraryPath(mLibraryPath, &lResult.Error, &lNeeded);
    if (lPath.isEmpty())
        return lResult;
    void *lLibrary = acquire(lPath, lNeeded, mLibraryPath, lResult.Error);
    if (!lLibrary)
        return lResult;
    auto lCreate = reinterpret_cast<TCreateZentriveModule>(::dlsym(lLibrary, ZENTRIVE_EXPORT_NAME));
    if (!lCreate) {
        dropDlError();
        lResult.Error = QStringLiteral("Die Moduldatei „%1“ exportiert „%2“ nicht.")
                            .arg(mLibraryPath, QString::fromLatin1(ZENTRIVE_EXPORT_NAME));
        release(lPath);
        return lResult;
    }
    try {
        lResult.Module = IzentriveModulePtr(lCreate());
    } catch (const std::exception &lError) {
        lResult.Error = QStringLiteral("Das Modul in „%1“ kann nicht erzeugt werden: %2")
                            .arg(mLibraryPath, QString::fromUtf8(lError.what()));
    }
    if (!lResult.Module) {
        if (lResult.Error.isEmpty())
            lResult.Error = QStringLiteral("Die Moduldatei „%1“ liefert kein Modul.").arg(mLibraryPath);
        release(lPath);
        return lResult;
    }
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.Lock);
    lResult.Handle = lAll.Next++;
    lAll.ByHandle[lResult.Handle] = lPath;
    return lResult;
}

bool TModuleLoader::Unload(kz::Handle mHandle)
{
    QString lPath;
    {
        TLibraries &lAll = libraries();
        QMutexLocker lLock(&lAll.Lock);
        auto lIt = lAll.ByHandle.find(mHandle);
        if (lIt == lAll.ByHandle.end())
            return false;
        lPath = lIt->second;
        lAll.ByHandle.erase(lIt);
    }
    return release(lPath);
}

bool TModuleLoader::IsLoaded(kz::Handle mHandle)
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.Lock);
    return lAll.ByHandle.count(mHandle) > 0;
}

QString TModuleLoader::FileOf(kz::Handle mHandle)
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.Lock);
    auto lIt = lAll.ByHandle.find(mHandle);
    return lIt == lAll.ByHandle.end() ? QString() : lIt->second;
}

int TModuleLoader::LoadedCount()
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.Lock);
    return int(lAll.ByHandle.size());
}

} // namespace zentrive
