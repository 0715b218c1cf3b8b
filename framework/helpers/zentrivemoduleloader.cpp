#include "framework/helpers/zentrivemoduleloader.h"

#include "Common/log/kzlog.h"
#include "framework/files/zentrivelibrarycheck.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>
#include <map>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zentrive {

namespace {

// One loaded library per checked file, counted by the loads that share it; handles name single
// loads. The library is loaded through the descriptor of the file that was checked
// (dlopen("/proc/self/fd/N")), which stays open while the library is loaded, so no two loaded
// libraries carry the same name.
struct TLibraryEntry
{
    void *Library = nullptr;
    int Fd = -1;
    QString LoadedName; // the descriptor's name the library was loaded under
    int Count = 0;
};

struct TLibraries
{
    QMutex Lock;
    std::map<QString, TLibraryEntry> ByPath;
    std::map<kz::Handle, QString> ByHandle;
    kz::Handle Next = 1;
    // Locked on its own: a library's initialisers ask for their file while it is being loaded.
    QMutex NamesLock;
    std::map<QString, QString> PathByLoadedName;
};

TLibraries &libraries()
{
    static TLibraries lLibraries;
    return lLibraries;
}

QByteArray descriptorName(int mFd) { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(mFd); }

void nameLoaded(const QString &mLoadedName, const QString &mPath)
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.NamesLock);
    if (mPath.isEmpty())
        lAll.PathByLoadedName.erase(mLoadedName);
    else
        lAll.PathByLoadedName[mLoadedName] = mPath;
}

// Whether the loaded object is mapped from the file of mFd: device and inode of the mapping
// that holds its dynamic section.
bool mappedFrom(void *mLibrary, int mFd)
{
    struct link_map *lMap = nullptr;
    struct stat lStat {};
    if (::dlinfo(mLibrary, RTLD_DI_LINKMAP, &lMap) != 0 || !lMap || ::fstat(mFd, &lStat) != 0)
        return false;
    const unsigned long lAt = reinterpret_cast<unsigned long>(lMap->l_ld);
    std::FILE *lMaps = std::fopen("/proc/self/maps", "re");
    if (!lMaps)
        return false;
    bool lSame = false;
    char lLine[4096];
    while (std::fgets(lLine, sizeof lLine, lMaps)) {
        unsigned long lStart = 0, lEnd = 0, lInode = 0;
        unsigned lMajor = 0, lMinor = 0;
        if (std::sscanf(lLine, "%lx-%lx %*s %*s %x:%x %lu", &lStart, &lEnd, &lMajor, &lMinor, &lInode) != 5)
            continue;
        if (lAt >= lStart && lAt < lEnd) {
            lSame = makedev(lMajor, lMinor) == lStat.st_dev && lInode == lStat.st_ino;
            break;
        }
    }
    std::fclose(lMaps);
    return lSame;
}

QString loadError(const QString &mLoadedName, const QString &mPath)
{
    const char *lText = ::dlerror();
    QString lError = lText ? QString::fromLocal8Bit(lText) : QStringLiteral("unbekannter Fehler");
    return lError.replace(mLoadedName, mPath);
}

// Loads (or shares) the library of a checked, open file; takes the descriptor. None with
// mError set when it cannot be loaded.
void *acquire(const QString &mPath, int mFd, QString &mError)
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.Lock);
    auto lIt = lAll.ByPath.find(mPath);
    if (lIt != lAll.ByPath.end()) {
        ::close(mFd);
        ++lIt->second.Count;
        return lIt->second.Library;
    }
    int lFd = mFd;
    for (int lTry = 0;; ++lTry) {
        const QByteArray lName = descriptorName(lFd);
        const QString lLoadedName = QString::fromLatin1(lName);
        // Known before the library's own initialisers ask for their file.
        nameLoaded(lLoadedName, mPath);
        void *lLibrary = ::dlopen(lName.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lLibrary) {
            mError = loadError(lLoadedName, mPath);
            nameLoaded(lLoadedName, QString());
            ::close(lFd);
            return nullptr;
        }
        if (mappedFrom(lLibrary, lFd)) {
            lAll.ByPath[mPath] = TLibraryEntry{lLibrary, lFd, lLoadedName, 1};
            return lLibrary;
        }
        // dlopen finds a loaded object by its name first: another library that stayed mapped
        // after its release (dlclose may keep one) still carries this descriptor's name.
        ::dlclose(lLibrary);
        nameLoaded(lLoadedName, QString());
        const int lOther = lTry < 64 ? ::fcntl(lFd, F_DUPFD_CLOEXEC, lFd + 1) : -1;
        ::close(lFd);
        if (lOther < 0) {
            mError = QStringLiteral("kein freier Dateideskriptor");
            return nullptr;
        }
        lFd = lOther;
    }
}

// Drops one load of a path; the last one unloads the library.
bool release(const QString &mPath)
{
    TLibraryEntry lLast;
    {
        TLibraries &lAll = libraries();
        QMutexLocker lLock(&lAll.Lock);
        auto lIt = lAll.ByPath.find(mPath);
        if (lIt == lAll.ByPath.end())
            return false;
        if (--lIt->second.Count > 0)
            return true;
        lLast = lIt->second;
        lAll.ByPath.erase(lIt);
    }
    const bool lUnloaded = ::dlclose(lLast.Library) == 0;
    if (!lUnloaded)
        kz::TkzLog::SendWarning(QStringLiteral("Moduldatei \"%1\" konnte nicht entladen werden: %2")
                                    .arg(mPath, loadError(lLast.LoadedName, mPath)));
    nameLoaded(lLast.LoadedName, QString());
    ::close(lLast.Fd);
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

QString TModuleLoader::LoadedLibraryFile(const QString &mLoadedName)
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.NamesLock);
    auto lIt = lAll.PathByLoadedName.find(mLoadedName);
    return lIt == lAll.PathByLoadedName.end() ? mLoadedName : lIt->second;
}

TModuleLoadResult TModuleLoader::Load(const QString &mLibraryPath)
{
    TModuleLoadResult lResult;
    const QFileInfo lFile(mLibraryPath);
    if (!lFile.isFile()) {
        lResult.Error = QStringLiteral("Die Moduldatei \"%1\" fehlt.").arg(mLibraryPath);
        return lResult;
    }
    // The file that is checked is the file that is loaded.
    const int lFd = OpenModuleLibrary(mLibraryPath, &lResult.Error);
    if (lFd < 0)
        return lResult;
    const QString lPath = QDir::cleanPath(QFileInfo(lFile.absolutePath()).canonicalFilePath() + QLatin1Char('/') +
                                          lFile.fileName());
    QString lLoadError;
    void *lLibrary = acquire(lPath, lFd, lLoadError);
    if (!lLibrary) {
        lResult.Error = QStringLiteral("Die Moduldatei \"%1\" kann nicht geladen werden: %2").arg(mLibraryPath, lLoadError);
        return lResult;
    }
    auto lCreate = reinterpret_cast<TCreateZentriveModule>(::dlsym(lLibrary, ZENTRIVE_EXPORT_NAME));
    if (!lCreate) {
        lResult.Error = QStringLiteral("Die Moduldatei \"%1\" exportiert \"%2\" nicht.")
                            .arg(mLibraryPath, QString::fromLatin1(ZENTRIVE_EXPORT_NAME));
        release(lPath);
        return lResult;
    }
    try {
        lResult.Module = IzentriveModulePtr(lCreate());
    } catch (const std::exception &lError) {
        lResult.Error = QStringLiteral("Das Modul in \"%1\" kann nicht erzeugt werden: %2")
                            .arg(mLibraryPath, QString::fromUtf8(lError.what()));
    }
    if (!lResult.Module) {
        if (lResult.Error.isEmpty())
            lResult.Error = QStringLiteral("Die Moduldatei \"%1\" liefert kein Modul.").arg(mLibraryPath);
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
