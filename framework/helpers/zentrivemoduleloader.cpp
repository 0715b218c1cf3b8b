#include "framework/helpers/zentrivemoduleloader.h"

#include "Common/log/kzlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QRegularExpression>

#include <map>
#include <memory>

namespace zentrive {

namespace {

// One QLibrary per file, counted by the loads that share it; handles name single loads.
struct TLibraryEntry
{
    std::unique_ptr<QLibrary> Library;
    int Count = 0;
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

// Loads (or shares) the library of a path; none with mError set when it cannot be loaded.
QLibrary *acquire(const QString &mPath, QString &mError)
{
    TLibraries &lAll = libraries();
    QMutexLocker lLock(&lAll.Lock);
    auto lIt = lAll.ByPath.find(mPath);
    if (lIt != lAll.ByPath.end()) {
        ++lIt->second.Count;
        return lIt->second.Library.get();
    }
    auto lLibrary = std::make_unique<QLibrary>(mPath);
    // Loaded on a worker, released on the main thread.
    if (QCoreApplication::instance())
        lLibrary->moveToThread(QCoreApplication::instance()->thread());
    lLibrary->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lLibrary->load()) {
        mError = lLibrary->errorString();
        return nullptr;
    }
    QLibrary *lResult = lLibrary.get();
    lAll.ByPath[mPath] = TLibraryEntry{std::move(lLibrary), 1};
    return lResult;
}

// Drops one load of a path; the last one unloads the library.
bool release(const QString &mPath)
{
    std::unique_ptr<QLibrary> lLast;
    {
        TLibraries &lAll = libraries();
        QMutexLocker lLock(&lAll.Lock);
        auto lIt = lAll.ByPath.find(mPath);
        if (lIt == lAll.ByPath.end())
            return false;
        if (--lIt->second.Count > 0)
            return true;
        lLast = std::move(lIt->second.Library);
        lAll.ByPath.erase(lIt);
    }
    if (!lLast->unload()) {
        kz::TkzLog::SendWarning(QStringLiteral("Moduldatei \"%1\" konnte nicht entladen werden: %2")
                                    .arg(lLast->fileName(), lLast->errorString()));
        return false;
    }
    return true;
}

} // namespace

QString TModuleLoader::LibraryPath(const QString &mProgramFolder, const QString &mFilename)
{
    // Names come from the database: a plain file name only, never a path.
    static const QRegularExpression lPlain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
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
    const QString lPath = lFile.canonicalFilePath();
    QString lLoadError;
    QLibrary *lLibrary = acquire(lPath, lLoadError);
    if (!lLibrary) {
        lResult.Error = QStringLiteral("Die Moduldatei \"%1\" kann nicht geladen werden: %2").arg(mLibraryPath, lLoadError);
        return lResult;
    }
    auto lCreate = reinterpret_cast<TCreateZentriveModule>(lLibrary->resolve(ZENTRIVE_EXPORT_NAME));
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
