// The two base classes of every module's main class: TzentriveModuleBase (host database only)
// and TzentriveModuleP7 (also the Pq7 database). They own the holder objects, reach the
// host's registry and cached tables, keep the configuration JSON and own the module's form.
#pragma once

#include "framework/contract/zentrivemodule.h"
#include "framework/files/zentrivemodulefiles.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace kz {
class IkzJson;
using IkzJsonPtr = std::shared_ptr<IkzJson>;
} // namespace kz

namespace zentrive {

// The registry key of a module's own SQLite database.
ZT_FRAMEWORK_EXPORT QString ModuleConnectionKey(const QString &mModuleName);

// The implementation of the contract for either interface (IzentriveModuleP7 extends
// IzentriveModule without a virtual base, so each base class implements its own one).
// Instantiated once in the framework for both interfaces.
template <class TInterface>
class ZT_FRAMEWORK_EXPORT TzentriveModuleBaseT : public TInterface
{
public:
    TzentriveModuleBaseT();
    // Frees a form that FreeEveryThing did not free (GUI thread).
    ~TzentriveModuleBaseT() override;

    // ---- contract ----
    QWidget *ConfigForm() override { return GetConfigForm(); }
    void SetConfigForm(QWidget *mForm) override;
    bool GridSelectWithCheckboxes() override { return FGridSelectWithCheckboxes; }
    qint32 ID() override { return FInfo.FID; }
    TzentriveTables Tables() override { return FTables; }
    TzentriveModuleInfo &Info() override { return FInfo; }
    TzentriveModuleView &View() override { return FView; }
    TzentriveModuleData &Data() override { return FData; }
    TzentriveModuleEvents &Events() override { return FEvents; }
    TzentriveModuleLayout &Layout() override { return FLayout; }
    TzentriveModulePreset &Preset() override { return FPreset; }
    TzentriveTable ResultSet() override { return getResultSet(); }
    QMenu *GridPopupMenu() override { return GetGridPopupMenu(); }
    void SetTables(const TzentriveTables &mTables) override { FTables = mTables; }
    kz::Handle Handle() override { return FHandle; }
    void SetHandle(kz::Handle mHandle) override { FHandle = mHandle; }
    TzentriveConnections Connections() override { return FConnections; }
    void SetConnections(const TzentriveConnections &mConnections) override { FConnections = mConnections; }
    // Short name of the mIndex-th (0-based) active settings row matching mShort; empty past the end.
    QString ActiveConnectionStrByIndex(const QString &mShort, qint32 mIndex) override;
    // Writes "preset.id" and "preset.caption" into the configuration and returns it indented.
    QString CurrentConfigToJson() override;
    // Text that is not a JSON object leaves an empty object.
    void CurrentConfigFromJson(const QString &mJson) override;
    kz::TkzConnectionPtr dbZentrive() override;
    // The module's own SQLite file, registered as "db:sqlite:module:<module name>".
    kz::TkzConnectionPtr dbModule() override;
    kz::TkzConnectionPtr GetUniConnection(const QString &mCaption) override;
    IzentriveModulePtr Init() override;
    bool ModuleCheckOk() override { return true; }
    IzentriveModuleFilesPtr ModuleFiles() override;
    // Modules replace it; the base raises.
    void RefreshData() override;
    void FreeEveryThing() override;
    QString ModuleName() override { return FInfo.FFilename; }

    // ---- helpers for the module's own tables in the host database ----
    bool TableExists(const QString &mTablename);
    void CreateTableByDefs(const QString &mTablename, const QString &mTableDefs);
    // Opens "SELECT * FROM <quoted name>" plus the program's own condition and order texts
    // into Tables once; false when already there or the table is missing.
    bool AddTableToTables(const QString &mTablename, const QString &mWhere = QString(),
                          const QString &mOrderBy = QString());
    // Creates the table when missing and adds it to Tables.
    bool CreateAndAddToTables(const QString &mTablename, const QString &mTableDefs);
    // The configuration object itself.
    kz::IkzJsonPtr CurrentConfig() const { return FCurrentConfig; }


protected:
    // Modules create their form once here and store it through SetBaseConfigForm.
    virtual QWidget *GetConfigForm();
    virtual QMenu *GetGridPopupMenu() { return nullptr; }
    virtual TzentriveTable getResultSet() { return FDS; }
    virtual void ReadLastSettings();
    virtual void WriteLastSettings();
    void SetBaseConfigForm(QWidget *mForm) { FBaseConfigForm = mForm; }
    QWidget *BaseConfigForm() const { return FBaseConfigForm; }
    // Fires an event only when the host assigned it.
    void FireResultSetChanged();
    void FireViewChange();
    void FireDataViewConfig();
    void FireModuleListChanged();

    kz::Handle FHandle = 0;
    TzentriveConnections FConnections;
    TzentriveModuleInfo FInfo;
    TzentriveModuleView FView;
    TzentriveModuleEvents FEvents;
    TzentriveModuleData FData;
    TzentriveModuleForms FForms;
    TzentriveModuleLayout FLayout;
    TzentriveModulePreset FPreset;
    QPointer<QWidget> FBaseConfigForm;
    IzentriveModuleFilesPtr FModuleFiles;
    kz::IkzJsonPtr FCurrentConfig;
    bool FGridSelectWithCheckboxes = false;
    TzentriveTables FTables;
    TzentriveTable FDS;
    kz::TkzConnectionPtr FModuleConnection;
};

extern template class TzentriveModuleBaseT<IzentriveModule>;
extern template class TzentriveModuleBaseT<IzentriveModuleP7>;

// Base of modules that use the host database only.
class ZT_FRAMEWORK_EXPORT TzentriveModuleBase : public TzentriveModuleBaseT<IzentriveModule>
{
};

// Base of modules that also read the Pq7 database.
class ZT_FRAMEWORK_EXPORT TzentriveModuleP7 : public TzentriveModuleBaseT<IzentriveModuleP7>
{
public:
    // The connection of the first active "db:mysql:p7:%" settings row, none without one.
    kz::TkzConnectionPtr dbP7() override;
};

} // namespace zentrive
