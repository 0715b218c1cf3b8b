#include "framework/helpers/zentrivemoduleloader.h"

#include "Common/log/kzlog.h"
#include "framework/files/zentrivelibrarycheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstring>
#include <map>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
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
    QString LoadedName; // the name the dynamic loader knows the library by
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

// glibc keeps the last dlopen error per thread until dlerror is called twice: a failed lookup
// would hold it for the life of the thread (and leak checkers report it).
void dropDlError()
{
    ::dlerror();
    ::dlerror();
}

QString loadError(const QString &mLoadedName, const QString &mPath)
{
    const char *lText = ::dlerror();
    QString lError = lText ? QString::fromLocal8Bit(lText) : QStringLiteral("unbekannter Fehler");
    dropDlError();
    return lError.replace(mLoadedName, mPath);
}

bool readAt(int mFd, void *mTo, size_t mSize, quint64 mOffset)
{
    return ::pread(mFd, mTo, mSize, off_t(mOffset)) == ssize_t(mSize);
}

// The header and segment table of a 64-bit ELF file.
struct TElfFile
{
    Elf64_Ehdr Header{};
    std::vector<Elf64_Phdr> Segments;
};

bool readElf(int mFd, TElfFile &mElf)
{
    Elf64_Ehdr &h = mElf.Header;
    if (!readAt(mFd, &h, sizeof h, 0) || std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 ||
        h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum > 256)
        return false;
    mElf.Segments.resize(h.e_phnum);
    return readAt(mFd, mElf.Segments.data(), mElf.Segments.size() * sizeof(Elf64_Phdr), h.e_phoff);
}

// A library's read-only segments may hold the address sanitizer's poisoned red zones around
// globals: compared byte by byte, unchecked.
__attribute__((no_sanitize_address)) bool sameBytes(const char *mMemory, const char *mFile, size_t mSize)
{
    for (size_t i = 0; i < mSize; ++i)
        if (mMemory[i] != mFile[i])
            return false;
    return true;
}

struct TLoadedSegments
{
    ElfW(Addr) Base = 0;
    const char *Name = nullptr;
    const ElfW(Phdr) *Segments = nullptr;
    int Count = 0;
};

// Whether the loaded object is the file of mFd: the same segment table, and its read-only
// segments hold the file's bytes. (Device and inode of the mapping would not do: overlay file
// systems map the file below.)
bool mappedFrom(void *mLibrary, int mFd)
{
    struct link_map *lMap = nullptr;
    TElfFile lElf;
    if (::dlinfo(mLibrary, RTLD_DI_LINKMAP, &lMap) != 0 || !lMap || !readElf(mFd, lElf))
        return false;
    TLoadedSegments lLoaded;
    lLoaded.Base = lMap->l_addr;
    lLoaded.Name = lMap->l_name;
    ::dl_iterate_phdr(
        [](struct dl_phdr_info *mInfo, size_t, void *mData) {
            auto *lWanted = static_cast<TLoadedSegments *>(mData);
            if (mInfo->dlpi_addr != lWanted->Base || !mInfo->dlpi_name || !lWanted->Name ||
                std::strcmp(mInfo->dlpi_name, lWanted->Name) != 0)
                return 0;
            lWanted->Segments = mInfo->dlpi_phdr;
            lWanted->Count = mInfo->dlpi_phnum;
            return 1;
        },
        &lLoaded);
    if (!lLoaded.Segments || lLoaded.Count != int(lElf.Segments.size()) ||
        !sameBytes(reinterpret_cast<const char *>(lLoaded.Segments), reinterpret_cast<const char *>(lElf.Segments.data()),
                   lElf.Segments.size() * sizeof(Elf64_Phdr)))
        return false;
    std::vector<char> lBuffer(1 << 16);
    for (const Elf64_Phdr &p : lElf.Segments) {
        if (p.p_type != PT_LOAD || (p.p_flags & PF_W))
            continue;
        const char *lMemory = reinterpret_cast<const char *>(lLoaded.Base + p.p_vaddr);
        for (quint64 lDone = 0; lDone < p.p_filesz;) {
            const size_t lPart = size_t(qMin<quint64>(lBuffer.size(), p.p_filesz - lDone));
            if (!readAt(mFd, lBuffer.data(), lPart, p.p_offset + lDone) ||
                !sameBytes(lMemory + lDone, lBuffer.data(), lPart))
                return false;
            lDone += lPart;
        }
    }
    return true;
}

// Loads an open, checked file through its descriptor; mFd may move to another number. None
// with mError set (the caller closes mFd).
void *openDescriptor(int &mFd, const QString &mPath, QString &mError)
{
    for (int lTry = 0;; ++lTry) {
        const QByteArray lName = descriptorName(mFd);
        const QString lLoadedName = QString::fromLatin1(lName);
        // Known before the library's own initialisers ask for their file.
        nameLoaded(lLoadedName, mPath);
        void *lLibrary = ::dlopen(lName.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lLibrary) {
            mError = loadError(lLoadedName, mPath);
            nameLoaded(lLoadedName, QString());
            return nullptr;
        }
        if (mappedFrom(lLibrary, mFd)) {
            // A library that stayed mapped from an earlier load keeps its first name, which is
            // what it finds for itself.
            struct link_map *lMap = nullptr;
            if (::dlinfo(lLibrary, RTLD_DI_LINKMAP, &lMap) == 0 && lMap && lMap->l_name && lName != lMap->l_name)
                nameLoaded(QString::fromLocal8Bit(lMap->l_name), mPath);
            return lLibrary;
        }
        // dlopen finds a loaded object by its name first: another library that stayed mapped
        // after its release (dlclose may keep one) still carries this descriptor's name.
        ::dlclose(lLibrary);
        nameLoaded(lLoadedName, QString());
        const int lOther = lTry < 64 ? ::fcntl(mFd, F_DUPFD_CLOEXEC, mFd + 1) : -1;
        if (lOther < 0) {
            mError = QStringLiteral("kein freier Dateideskriptor");
            return nullptr;
        }
        ::close(mFd);
        mFd = lOther;
    }
}

// The libraries an ELF file needs and the folders of its RUNPATH (or RPATH).
struct TElfNeeds
{
    QList<QByteArray> Needed;
    QList<QByteArray> RunPath;
};

bool readNeeds(int mFd, TElfNeeds &mNeeds)
{
    TElfFile lElf;
    if (!readElf(mFd, lElf))
        return false;
    const std::vector<Elf64_Phdr> &lSegments = lElf.Segments;
    auto lOffsetOf = [&lSegments](quint64 mAddress, quint64 &mOffset) {
        for (const Elf64_Phdr &p : lSegments)
            if (p.p_type == PT_LOAD && mAddress >= p.p_vaddr && mAddress < p.p_vaddr + p.p_filesz) {
                mOffset = p.p_offset + (mAddress - p.p_vaddr);
                return true;
            }
        return false;
    };
    for (const Elf64_Phdr &lDynamic : lSegments) {
        if (lDynamic.p_type != PT_DYNAMIC || lDynamic.p_filesz > (1u << 20))
            continue;
        std::vector<Elf64_Dyn> lEntries(lDynamic.p_filesz / sizeof(Elf64_Dyn));
        if (!readAt(mFd, lEntries.data(), lEntries.size() * sizeof(Elf64_Dyn), lDynamic.p_offset))
            return false;
        quint64 lStrings = 0, lStringsSize = 0;
        for (const Elf64_Dyn &d : lEntries) {
            if (d.d_tag == DT_STRTAB)
                lStrings = d.d_un.d_ptr;
            else if (d.d_tag == DT_STRSZ)
                lStringsSize = d.d_un.d_val;
        }
        quint64 lOffset = 0;
        if (lStringsSize == 0 || lStringsSize > (16u << 20) || !lOffsetOf(lStrings, lOffset))
            return false;
        QByteArray lTable(qsizetype(lStringsSize), '\0');
        if (!readAt(mFd, lTable.data(), size_t(lTable.size()), lOffset))
            return false;
        auto lText = [&lTable](quint64 mAt) {
            return mAt < quint64(lTable.size()) ? QByteArray(lTable.constData() + mAt) : QByteArray();
        };
        QList<QByteArray> lRPath;
        for (const Elf64_Dyn &d : lEntries) {
            if (d.d_tag == DT_NEEDED)
                mNeeds.Needed << lText(d.d_un.d_val);
            else if (d.d_tag == DT_RUNPATH)
                mNeeds.RunPath << lText(d.d_un.d_val).split(':');
            else if (d.d_tag == DT_RPATH)
                lRPath << lText(d.d_un.d_val).split(':');
        }
        if (mNeeds.RunPath.isEmpty())
            mNeeds.RunPath = lRPath;
        return true;
    }
    return false;
}

// A library loaded through its descriptor has no folder of its own for "$ORIGIN": the
// libraries it needs from its RUNPATH that are not loaded yet are checked and loaded the same
// way first (their handles in mLoaded, for the caller to close once the library holds them).
bool loadNeeded(int mFd, const QString &mFolder, QList<void *> &mLoaded, QString &mError, int mDepth = 0)
{
    TElfNeeds lNeeds;
    if (mDepth > 8 || !readNeeds(mFd, lNeeds))
        return true; // dlopen says what is wrong with it
    for (const QByteArray &lNeeded : lNeeds.Needed) {
        if (lNeeded.isEmpty() || lNeeded.contains('/'))
            continue;
        if (void *lLoadedAlready = ::dlopen(lNeeded.constData(), RTLD_LAZY | RTLD_NOLOAD)) {
            ::dlclose(lLoadedAlready);
            continue;
        }
        dropDlError();
        for (const QByteArray &lEntry : lNeeds.RunPath) {
            QString lDir = QFile::decodeName(lEntry);
            lDir.replace(QLatin1String("${ORIGIN}"), mFolder).replace(QLatin1String("$ORIGIN"), mFolder);
            if (lDir.contains(QLatin1Char('$')) || !QDir::isAbsolutePath(lDir))
                continue;
            const QString lFile = QDir::cleanPath(lDir + QLatin1Char('/') + QFile::decodeName(lNeeded));
            if (!QFileInfo(lFile).isFile())
                continue;
            int lFd = OpenModuleLibrary(lFile, &mError);
            if (lFd < 0)
                return false;
            void *lLibrary = nullptr;
            if (loadNeeded(lFd, QFileInfo(QFileInfo(lFile).absolutePath()).canonicalFilePath(), mLoaded, mError,
                           mDepth + 1))
                lLibrary = openDescriptor(lFd, lFile, mError);
            nameLoaded(QString::fromLatin1(descriptorName(lFd)), QString());
            ::close(lFd);
            if (!lLibrary)
                return false;
            mLoaded << lLibrary;
            break;
        }
    }
    return true;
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
    QList<void *> lNeeded;
    void *lLibrary = nullptr;
    if (loadNeeded(lFd, QFileInfo(mPath).absolutePath(), lNeeded, mError))
        lLibrary = openDescriptor(lFd, mPath, mError);
    // The library holds what it needs now.
    for (void *lOne : lNeeded)
        ::dlclose(lOne);
    if (!lLibrary) {
        ::close(lFd);
        return nullptr;
    }
    struct link_map *lMap = nullptr;
    const QString lKnownAs = ::dlinfo(lLibrary, RTLD_DI_LINKMAP, &lMap) == 0 && lMap && lMap->l_name
                                 ? QString::fromLocal8Bit(lMap->l_name)
                                 : QString::fromLatin1(descriptorName(lFd));
    lAll.ByPath[mPath] = TLibraryEntry{lLibrary, lFd, lKnownAs, 1};
    return lLibrary;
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
    nameLoaded(QString::fromLatin1(descriptorName(lLast.Fd)), QString());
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
        dropDlError();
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
