/*
 * Keeps one record per module id and drives each module through its states. Load reads the row
 * through the host services, loads the library through TModuleLoader and binds the new module;
 * Init and SetCurrent move it between Initialised and Active; Release drops the manager's
 * references and unloads the library. Every state change goes through MoveTo, which raises when
 * ModuleStateStep forbids the step. Texts taken from a module are copied into host memory before
 * they are stored in a record. The services pointer is not owned and may be null: Load then fails,
 * and Bind skips the registry, icons and layout.
 */
#include "host/modulemanager.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"
#include "framework/helpers/zentrivemoduleloader.h"
#include "host/programfolder.h"

namespace zentrive::host {

QString ModuleStateText(TModuleState mState)
{
    switch (mState) {
    case TModuleState::Registered: return QStringLiteral("registriert");
    case TModuleState::Loaded: return QStringLiteral("geladen");
    case TModuleState::Initialised: return QStringLiteral("initialisiert");
    case TModuleState::Active: return QStringLiteral("aktiv");
    case TModuleState::Released: return QStringLiteral("freigegeben");
    case TModuleState::Failed: return QStringLiteral("fehlerhaft");
    }
    // Reached only for a value outside the enumerators; it gives an empty text.
    return QString();
}

// Loaded and Failed are reachable only from Registered, Released or Failed, and nothing leads back
// to Registered. Initialised may be entered from Active, which is how SetCurrent demotes the
// previous current module.
bool ModuleStateStep(TModuleState mFrom, TModuleState mTo)
{
    using S = TModuleState;
    switch (mTo) {
    case S::Loaded: return mFrom == S::Registered || mFrom == S::Released || mFrom == S::Failed;
    case S::Failed: return mFrom == S::Registered || mFrom == S::Released || mFrom == S::Failed;
    // Initialised to Initialised is not listed here, but MoveTo skips equal states before asking,
    // so repeated Init calls pass.
    case S::Initialised: return mFrom == S::Loaded || mFrom == S::Active;
    case S::Active: return mFrom == S::Initialised;
    case S::Released: return mFrom == S::Loaded || mFrom == S::Initialised || mFrom == S::Active;
    case S::Registered: return false;
    }
    return false;
}

QString HostCopy(const QString &mText) { return kz::kzDeepCopy(mText); }

TzentriveModuleInfo HostCopy(const TzentriveModuleInfo &mInfo)
{
    TzentriveModuleInfo lCopy = mInfo;
    // Only the QString members listed here are replaced; members not listed, such as FCategoryID,
    // come over with the struct assignment.
    for (QString *lText : {&lCopy.FAccessTypes, &lCopy.FCaption, &lCopy.FCategory, &lCopy.FDataTypes,
                           &lCopy.FFilename, &lCopy.FMainVersion, &lCopy.FModuleVersion})
        *lText = HostCopy(*lText);
    return lCopy;
}

TModuleManager::TModuleManager(IHostServices *mServices) : FServices(mServices) {}

TModuleManager::~TModuleManager()
{
    // Nothing loaded outlives its manager.
    ReleaseAll();
}

// ---- questions --------------------------------------------------------------------------------

TModuleState TModuleManager::State(qint32 mModuleID) const
{
    auto lIt = FRecords.constFind(mModuleID);
    return lIt == FRecords.cend() ? TModuleState::Registered : lIt->State;
}

// value() on a missing id yields a default record, so an unknown id gives an empty text here, and
// also in Caption, Filename and CategoryID (0).
QString TModuleManager::LastError(qint32 mModuleID) const { return FRecords.value(mModuleID).LastError; }

const TModuleRecord *TModuleManager::Record(qint32 mModuleID) const
{
    auto lIt = FRecords.constFind(mModuleID);
    return lIt == FRecords.cend() ? nullptr : &*lIt;
}

IzentriveModulePtr TModuleManager::Module(qint32 mModuleID) const
{
    auto lIt = FRecords.constFind(mModuleID);
    return lIt == FRecords.cend() ? nullptr : lIt->Module;
}

QList<qint32> TModuleManager::LoadedIDs() const
{
    QList<qint32> lIDs;
    // QMap iterates in ascending key order, which gives the ascending ids.
    for (auto lIt = FRecords.cbegin(); lIt != FRecords.cend(); ++lIt)
        if (lIt->Module)
            lIDs << lIt.key();
    return lIDs;
}

qint32 TModuleManager::CurrentID() const
{
    // Linear search by module pointer; it gives 0 when there is no current module or no record
    // holds it.
    for (auto lIt = FRecords.cbegin(); lIt != FRecords.cend(); ++lIt)
        if (FCurrent && lIt->Module == FCurrent)
            return lIt.key();
    return 0;
}

QString TModuleManager::Caption(qint32 mModuleID) const { return FRecords.value(mModuleID).Info.FCaption; }

QString TModuleManager::Filename(qint32 mModuleID) const { return FRecords.value(mModuleID).Info.FFilename; }

qint32 TModuleManager::CategoryID(qint32 mModuleID) const { return FRecords.value(mModuleID).Info.FCategoryID; }

// ---- steps ------------------------------------------------------------------------------------

TModuleRecord &TModuleManager::RecordFor(qint32 mModuleID)
{
    // An unseen id gets a new Registered record; the reference returned points into FRecords.
    auto lIt = FRecords.find(mModuleID);
    if (lIt == FRecords.end()) {
        TModuleRecord lRecord;
        lRecord.ID = mModuleID;
        lIt = FRecords.insert(mModuleID, lRecord);
    }
    return *lIt;
}

void TModuleManager::MoveTo(TModuleRecord &mRecord, TModuleState mState)
{
    // Equal states are accepted without asking ModuleStateStep, so re-entering the same state is
    // never an error.
    if (mRecord.State == mState)
        return;
    if (!ModuleStateStep(mRecord.State, mState))
        kz::kzRaise(QStringLiteral("Modul %1: kein Übergang von „%2“ nach „%3“.")
                        .arg(mRecord.ID)
                        .arg(ModuleStateText(mRecord.State), ModuleStateText(mState)));
    mRecord.State = mState;
}

void TModuleManager::Fail(TModuleRecord &mRecord, const QString &mError)
{
    // MoveTo raises before LastError is set, so a forbidden step leaves the old error text in
    // place.
    MoveTo(mRecord, TModuleState::Failed);
    mRecord.LastError = mError;
}

void TModuleManager::Bind(const IzentriveModulePtr &mModule, kz::Handle mHandle)
{
    // The handle is set first, then the connections when there are services, then the event
    // binder, then the icons and base layout.
    mModule->SetHandle(mHandle);
    if (FServices)
        mModule->SetConnections(FServices->Connections());
    if (FBinder)
        FBinder(mModule->Events());
    if (FServices) {
        mModule->Layout().FIconList = FServices->ModuleIcons();
        mModule->Layout().FModuleBaseLayout = FServices->ModuleBaseLayout();
    }
}

IzentriveModulePtr TModuleManager::LoadAndBind(const QString &mLibraryPath, QString *mError)
{
    TModuleLoadResult lLoaded = TModuleLoader::Load(mLibraryPath);
    if (!lLoaded.Module) {
        kz::TkzLog::SendWarning(lLoaded.Error);
        if (mError)
            *mError = lLoaded.Error;
        return nullptr;
    }
    Bind(lLoaded.Module, lLoaded.Handle);
    return lLoaded.Module;
}

IzentriveModulePtr TModuleManager::Load(qint32 mModuleID, QString *mError)
{
    TModuleRecord &lRecord = RecordFor(mModuleID);
    // An already loaded module is returned as it is, without reading its row again.
    if (lRecord.Module)
        return lRecord.Module;
    // Every early failure marks this record Failed, fills mError and returns none.
    auto lFail = [&](const QString &mText) -> IzentriveModulePtr {
        Fail(lRecord, mText);
        if (mError)
            *mError = mText;
        return nullptr;
    };
    if (!FServices)
        return lFail(QStringLiteral("Kein Datenmodul vorhanden."));
    // The row is stored even when a later step fails.
    lRecord.Row = FServices->ModuleRow(mModuleID);
    if (!lRecord.Row)
        return lFail(QStringLiteral("Kein Eintrag in der Tabelle „modules“."));
    const QString lFile = lRecord.Row->Filename.trimmed();
    if (lFile.isEmpty())
        return lFail(QStringLiteral("Der Eintrag in der Tabelle „modules“ nennt keine Datei."));
    // For example, the filename " tools " is trimmed to "tools" and becomes <program
    // folder>/moduledir/tools.so; a name with a slash gives an empty path and the failure below.
    lRecord.LibraryPath = TModuleLoader::LibraryPath(HostProgramFolder(), lFile);
    if (lRecord.LibraryPath.isEmpty())
        return lFail(QStringLiteral("Der Dateiname „%1“ ist ungültig.").arg(lRecord.Row->Filename));
    TModuleLoadResult lLoaded = TModuleLoader::Load(lRecord.LibraryPath);
    if (!lLoaded.Module) {
        kz::TkzLog::SendWarning(lLoaded.Error);
        return lFail(lLoaded.Error);
    }
    IzentriveModulePtr lModule = lLoaded.Module;
    Bind(lModule, lLoaded.Handle);
    const qint32 lReported = lModule->ID();
    // For example, row 7 loads a library whose module reports id 9. When record 9 has no module,
    // the module is filed under 9 as Loaded, record 7 becomes Failed with the text, and the module
    // is still returned.
    if (lReported != mModuleID) {
        // Kept under the id it reports, as the module list is keyed by the module's ID.
        kz::TkzLog::SendWarning(QStringLiteral("Modul %1 meldet die ID %2").arg(mModuleID).arg(lReported));
        const QString lText = QStringLiteral("Die Moduldatei „%1“ meldet die ID %2.").arg(lRecord.LibraryPath).arg(lReported);
        TModuleRecord &lOther = RecordFor(lReported);
        // The events are cleared so that no host handler stays installed, then the library is
        // unloaded and record mModuleID fails.
        if (lOther.Module) {
            // That id is taken: the new object goes again.
            lModule->Events() = TzentriveModuleEvents();
            lModule.reset();
            TModuleLoader::Unload(lLoaded.Handle);
            return lFail(lText);
        }
        // The row for the reported id may be empty when table `modules` has none.
        lOther.Row = FServices->ModuleRow(lReported);
        lOther.LibraryPath = lRecord.LibraryPath;
        lOther.Handle = lLoaded.Handle;
        lOther.Module = lModule;
        lOther.Info = HostCopy(lModule->Info());
        lOther.Inits = 0;
        lOther.LastError.clear();
        MoveTo(lOther, TModuleState::Loaded);
        Fail(RecordFor(mModuleID), lText);
        if (mError)
            *mError = lText;
        return lModule;
    }
    lRecord.Handle = lLoaded.Handle;
    lRecord.Module = lModule;
    lRecord.Info = HostCopy(lModule->Info());
    lRecord.Inits = 0;
    lRecord.LastError.clear();
    MoveTo(lRecord, TModuleState::Loaded);
    return lModule;
}

IzentriveModulePtr TModuleManager::ModuleByID(qint32 mModuleID)
{
    if (IzentriveModulePtr lModule = Module(mModuleID))
        return lModule;
    QString lError;
    // Load's result is not used: the module is looked up under mModuleID, so a module filed under
    // a different reported id raises here, with Load's text.
    Load(mModuleID, &lError);
    IzentriveModulePtr lModule = Module(mModuleID);
    if (!lModule)
        kz::kzRaise(QStringLiteral("Das Modul %1 kann nicht geladen werden: %2").arg(mModuleID).arg(lError));
    return lModule;
}

void TModuleManager::SetCurrent(qint32 mModuleID)
{
    // contains is checked before operator[], so an unknown id never gets an empty record inserted.
    TModuleRecord *lRecord = FRecords.contains(mModuleID) ? &FRecords[mModuleID] : nullptr;
    if (!lRecord || !lRecord->Module)
        kz::kzRaise(QStringLiteral("Das Modul %1 ist nicht geladen.").arg(mModuleID));
    if (FCurrent == lRecord->Module)
        return;
    // Every Active record goes back to Initialised; the new current module keeps its own state
    // until Init runs for it.
    for (TModuleRecord &lOther : FRecords)
        if (lOther.State == TModuleState::Active)
            MoveTo(lOther, TModuleState::Initialised);
    FCurrent = lRecord->Module;
}

void TModuleManager::Init(qint32 mModuleID)
{
    TModuleRecord *lRecord = FRecords.contains(mModuleID) ? &FRecords[mModuleID] : nullptr;
    if (!lRecord || !lRecord->Module)
        kz::kzRaise(QStringLiteral("Das Modul %1 ist nicht geladen.").arg(mModuleID));
    IzentriveModulePtr lModule = lRecord->Module;
    lModule->Init();
    // The module may have released itself inside Init.
    lRecord = FRecords.contains(mModuleID) ? &FRecords[mModuleID] : nullptr;
    if (!lRecord || lRecord->Module != lModule)
        return;
    ++lRecord->Inits;
    MoveTo(*lRecord, TModuleState::Initialised);
    // This takes two steps, Loaded to Initialised to Active, because ModuleStateStep allows Active
    // only from Initialised.
    if (FCurrent == lModule)
        MoveTo(*lRecord, TModuleState::Active);
}

void TModuleManager::Release(qint32 mModuleID)
{
    auto lIt = FRecords.find(mModuleID);
    if (lIt == FRecords.end() || !lIt->Module)
        return;
    IzentriveModulePtr lModule = lIt->Module;
    // The steps run in this order: release hook, FreeEveryThing, events cleared, manager
    // references dropped, unload hook, library unload.
    if (FReleaseHook)
        FReleaseHook(mModuleID, lModule.get());
    lModule->FreeEveryThing();
    const kz::Handle lHandle = lIt->Handle;
    lModule->Events() = TzentriveModuleEvents();
    // After the record, FCurrent and the locals let go, the weak pointer shows whether any other
    // owner still holds the module.
    std::weak_ptr<IzentriveModule> lWatch = lModule;
    // The hook or FreeEveryThing may have touched the records: look the module up again.
    lIt = FRecords.find(mModuleID);
    IzentriveModulePtr lHeld = lIt->Module;
    lIt->Module.reset();
    if (FCurrent == lModule)
        FCurrent.reset();
    lModule.reset();
    lHeld.reset();
    // Another owner remains, so the record gets the module back, the handle and state stay as they
    // were, and the library stays loaded.
    if (!lWatch.expired()) {
        lIt->Module = lWatch.lock();
        kz::TkzLog::SendError(QStringLiteral("Modul %1 wird noch verwendet und bleibt geladen.").arg(mModuleID));
        return;
    }
    if (FUnloadHook)
        FUnloadHook(mModuleID);
    TModuleLoader::Unload(lHandle);
    // The handle and Init count are cleared only after the library is unloaded.
    lIt->Handle = 0;
    lIt->Inits = 0;
    MoveTo(*lIt, TModuleState::Released);
}

void TModuleManager::ReleaseAll()
{
    // The ids are collected first, so the loop does not walk FRecords while Release and its hooks
    // change it.
    const QList<qint32> lIDs = LoadedIDs();
    for (qint32 lID : lIDs)
        Release(lID);
    // FCurrent is cleared even when a module stayed loaded because something still references it.
    FCurrent.reset();
}

} // namespace zentrive::host
