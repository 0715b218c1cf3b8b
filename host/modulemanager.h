// The host's module manager: one record per module (its row, library handle, module object,
// state and last error) and the only code that moves a module from one state to the next.
// Not a widget: the main window asks it and shows what it says.
#pragma once

#include "framework/contract/zentrivemodule.h"
#include "host/hostservices.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace zentrive::host {

// Life of a module in the host:
//   Registered  - known by its id, library not loaded
//   Loaded      - library loaded, module created and bound (handle, registry, handlers, layout)
//   Initialised - Init has run at least once; not the current module
//   Active      - the current module, Init has run for its activation
//   Released    - FreeEveryThing called, every reference dropped, library unloaded
//   Failed      - the last load gave no module (LastError says why)
enum class TModuleState : quint8 { Registered, Loaded, Initialised, Active, Released, Failed };

// "registriert", "geladen", ... for logs and messages.
QString ModuleStateText(TModuleState mState);
// Whether the manager may move a module from mFrom to mTo in one step.
bool ModuleStateStep(TModuleState mFrom, TModuleState mTo);

// A copy in host memory of text that came from a module: it stays valid after the module's
// library is unloaded (a literal of the module would not).
QString HostCopy(const QString &mText);
// The descriptor with every text copied into host memory.
TzentriveModuleInfo HostCopy(const TzentriveModuleInfo &mInfo);

struct TModuleRecord
{
    qint32 ID = 0;
    std::optional<TModuleRow> Row; // the row of table `modules`, when there is one
    QString LibraryPath;
    kz::Handle Handle = 0;
    IzentriveModulePtr Module;     // set while Loaded, Initialised or Active
    TzentriveModuleInfo Info;      // the module's descriptor as copied when it was bound
    TModuleState State = TModuleState::Registered;
    QString LastError;             // German text of the last failure, empty when none
    int Inits = 0;                 // Init calls since the last load
};

class TModuleManager
{
public:
    // mServices: registry, cached tables, module rows, icons and look-and-feel (kept, not owned).
    explicit TModuleManager(IHostServices *mServices = nullptr);
    // Releases what is still loaded.
    ~TModuleManager();
    TModuleManager(const TModuleManager &) = delete;
    TModuleManager &operator=(const TModuleManager &) = delete;

    void SetServices(IHostServices *mServices) { FServices = mServices; }
    // Installs the host's six handlers in a module's events while it is bound.
    using TEventBinder = std::function<void(TzentriveModuleEvents &mEvents)>;
    void SetEventBinder(TEventBinder mBinder) { FBinder = std::move(mBinder); }
    // Called before a module is released: whoever shows something of it lets go of it.
    using TReleaseHook = std::function<void(qint32 mModuleID, IzentriveModule *mModule)>;
    void SetReleaseHook(TReleaseHook mHook) { FReleaseHook = std::move(mHook); }
    // Called once nothing references the module any more, right before its library goes.
    using TUnloadHook = std::function<void(qint32 mModuleID)>;
    void SetUnloadHook(TUnloadHook mHook) { FUnloadHook = std::move(mHook); }

    // ---- questions ----------------------------------------------------------------------------
    // State of a module id; Registered for ids the manager has not seen.
    TModuleState State(qint32 mModuleID) const;
    QString LastError(qint32 mModuleID) const;
    const TModuleRecord *Record(qint32 mModuleID) const;
    // The module object while it is loaded, else none.
    IzentriveModulePtr Module(qint32 mModuleID) const;
    // Ids of the loaded modules (Loaded, Initialised or Active), ascending.
    QList<qint32> LoadedIDs() const;
    int LoadedCount() const { return LoadedIDs().size(); }
    // The module activated last (none after its release).
    IzentriveModulePtr Current() const { return FCurrent; }
    qint32 CurrentID() const;
    // Host copies of the descriptor texts of a module that was bound once ("" when never).
    QString Caption(qint32 mModuleID) const;
    QString Filename(qint32 mModuleID) const;
    qint32 CategoryID(qint32 mModuleID) const;

    // ---- steps --------------------------------------------------------------------------------
    // Registered/Released/Failed -> Loaded (or Failed): the row's library from moduledir,
    // loaded and bound. None when there is no module; mError then holds the reason.
    IzentriveModulePtr Load(qint32 mModuleID, QString *mError = nullptr);
    // The loaded module; loads it first when needed. Raises a German message naming the
    // module and the cause when there is no module.
    IzentriveModulePtr ModuleByID(qint32 mModuleID);
    // Loads a library by its path and binds it, without a record (none on failure).
    IzentriveModulePtr LoadAndBind(const QString &mLibraryPath, QString *mError = nullptr);
    // The loaded module becomes current; the previous current one goes back to Initialised
    // (or Loaded when it never ran Init).
    void SetCurrent(qint32 mModuleID);
    // Calls the module's Init: Loaded -> Initialised, and -> Active when it is current.
    void Init(qint32 mModuleID);
    // -> Released: release hook, FreeEveryThing, every reference dropped, library unloaded.
    // A module still referenced elsewhere stays loaded (logged, state unchanged).
    void Release(qint32 mModuleID);
    // Releases every loaded module (shutdown).
    void ReleaseAll();

private:
    TModuleRecord &RecordFor(qint32 mModuleID);
    void MoveTo(TModuleRecord &mRecord, TModuleState mState);
    void Fail(TModuleRecord &mRecord, const QString &mError);
    void Bind(const IzentriveModulePtr &mModule, kz::Handle mHandle);

    IHostServices *FServices;
    TEventBinder FBinder;
    TReleaseHook FReleaseHook;
    TUnloadHook FUnloadHook;
    QMap<qint32, TModuleRecord> FRecords;
    IzentriveModulePtr FCurrent;
};

} // namespace zentrive::host
