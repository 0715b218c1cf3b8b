/*
 * Loads a module's shared library, creates its module through the exported factory and keeps each
 * successfully loaded library in one process-wide map, keyed by a handle. Load adds to the map,
 * Unload takes an entry out and unloads it, and IsLoaded, FileOf and LoadedCount only read it.
 * Every map access, including Load's insert, runs under the same mutex.
 */
#include "host/moduleloader.h"

#include "Common/log/kzlog.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QRegularExpression>

#include <map>
#include <memory>

namespace zentrive::host {

namespace {

// Handle -> the library object behind it (main thread and the dialog's task share it).
std::map<kz::Handle, std::unique_ptr<QLibrary>> &libraries()
{
    // Function-local statics are built on first use, so the map does not depend on static
    // initialisation order across translation units.
    static std::map<kz::Handle, std::unique_ptr<QLibrary>> lLibraries;
    return lLibraries;
}

QMutex &librariesLock()
{
    static QMutex lLock;
    return lLock;
}

} // namespace

QString TModuleLoader::LibraryPath(const QString &mProgramFolder, const QString &mFilename)
{
    // Names come from the database: a plain file name only, never a path.
    static const QRegularExpression lPlain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    // For example, "tools" gives <folder>/moduledir/tools.so, while "a/b", an empty name or
    // "x..so" give an empty string. The ".." check rejects names that the character set alone
    // would allow.
    if (mFilename.isEmpty() || !lPlain.match(mFilename).hasMatch() || mFilename.contains(QStringLiteral("..")))
        return QString();
    return QDir(mProgramFolder).absoluteFilePath(QStringLiteral("moduledir/") + mFilename + QStringLiteral(".so"));
}

TModuleLoadResult TModuleLoader::Load(const QString &mLibraryPath)
{
    TModuleLoadResult lResult;
    const QFileInfo lFile(mLibraryPath);
    if (!lFile.isFile()) {
        lResult.Error = QStringLiteral("Die Moduldatei \"%1\" fehlt.").arg(mLibraryPath);
        return lResult;
    }
    auto lLibrary = std::make_unique<QLibrary>(lFile.absoluteFilePath());
    lLibrary->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lLibrary->load()) {
        lResult.Error = QStringLiteral("Die Moduldatei \"%1\" kann nicht geladen werden: %2")
                            .arg(mLibraryPath, lLibrary->errorString());
        return lResult;
    }
    auto lCreate = reinterpret_cast<TCreateZentriveModule>(lLibrary->resolve(ZENTRIVE_EXPORT_NAME));
    if (!lCreate) {
        lResult.Error = QStringLiteral("Die Moduldatei \"%1\" exportiert \"%2\" nicht.")
                            .arg(mLibraryPath, QString::fromLatin1(ZENTRIVE_EXPORT_NAME));
        lLibrary->unload();
        return lResult;
    }
    // The factory may throw. A thrown exception and a null result both end with Error set and the
    // library unloaded.
    try {
        lResult.Module = IzentriveModulePtr(lCreate());
    } catch (const std::exception &lError) {
        lResult.Error = QStringLiteral("Das Modul in \"%1\" kann nicht erzeugt werden: %2")
                            .arg(mLibraryPath, QString::fromUtf8(lError.what()));
    }
    if (!lResult.Module) {
        if (lResult.Error.isEmpty())
            lResult.Error = QStringLiteral("Die Moduldatei \"%1\" liefert kein Modul.").arg(mLibraryPath);
        lLibrary->unload();
        return lResult;
    }
    // The handle is the QLibrary object's address. Only on success is the library kept; on every
    // earlier return the unique_ptr frees the QLibrary.
    lResult.Handle = reinterpret_cast<kz::Handle>(lLibrary.get());
    QMutexLocker lLock(&librariesLock());
    libraries().emplace(lResult.Handle, std::move(lLibrary));
    return lResult;
}

bool TModuleLoader::Unload(kz::Handle mHandle)
{
    std::unique_ptr<QLibrary> lLibrary;
    {
        QMutexLocker lLock(&librariesLock());
        auto lIt = libraries().find(mHandle);
        if (lIt == libraries().end())
            return false;
        // The entry leaves the map under the lock, but unload runs after the lock is released, so
        // other lookups are not held up meanwhile.
        lLibrary = std::move(lIt->second);
        libraries().erase(lIt);
    }
    // A failed unload has already dropped the entry: the handle is unknown afterwards and the
    // QLibrary object is destroyed on return.
    if (!lLibrary->unload()) {
        kz::TkzLog::SendWarning(QStringLiteral("Moduldatei \"%1\" konnte nicht entladen werden: %2")
                                    .arg(lLibrary->fileName(), lLibrary->errorString()));
        return false;
    }
    return true;
}

bool TModuleLoader::IsLoaded(kz::Handle mHandle)
{
    QMutexLocker lLock(&librariesLock());
    return libraries().count(mHandle) > 0;
}

QString TModuleLoader::FileOf(kz::Handle mHandle)
{
    QMutexLocker lLock(&librariesLock());
    auto lIt = libraries().find(mHandle);
    return lIt == libraries().end() ? QString() : lIt->second->fileName();
}

int TModuleLoader::LoadedCount()
{
    QMutexLocker lLock(&librariesLock());
    return int(libraries().size());
}

} // namespace zentrive::host
