// The module contract: what a module library exports, the two module interfaces
// the host talks to, and the holder objects that travel with every module.
#pragma once

#include "Common/base/kztypes.h"
#include "Common/data/kzdataset.h"
#include "Common/dbconn/kzconnection.h"
#include "framework/connection/zentriveconnection.h"
#include "framework/frameworkexport.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class QMenu;
class QLayout;

// Contract types keep default visibility inside module libraries (built with hidden
// visibility), so type identity holds across the library boundary.
#define ZENTRIVE_API ZT_FRAMEWORK_EXPORT

namespace zentrive {

class IzentriveModuleFiles;
using IzentriveModuleFilesPtr = std::shared_ptr<IzentriveModuleFiles>;

class IzentriveModule;
using IzentriveModulePtr = std::shared_ptr<IzentriveModule>;

// Cached tables shared by host and modules: table name -> open dataset.
using TzentriveTable = std::shared_ptr<kz::IkzDataset>;
using TzentriveTables = std::shared_ptr<QMap<QString, TzentriveTable>>;

// The host's module icons, shared with every module.
using TzentriveIconList = std::shared_ptr<QList<QIcon>>;

inline constexpr const char *IID_IzentriveModule = "{532EDD80-ED1C-4FC2-8093-62BFB39D6AD8}";
inline constexpr const char *IID_IzentriveModuleP7 = "{10AB4412-C9D6-43DC-B2F9-8F9DE1E38803}";
inline constexpr const char *IID_IzentriveData = "{17A18C02-A6D5-4B8E-9A8E-96DF0BFC0B46}";

// Name of the one symbol every module library exports.
inline constexpr const char *ZENTRIVE_EXPORT_NAME = "CreateZentriveModule";

// Page of the host's data pane that shows the result set.
enum TzentriveViewType : quint8 { vtEmpty, vtGrid, vtTreeList, vtFlexcel };
// Kind of a node of the host's module tree.
enum TzentriveNodeType : quint8 { ntModule, ntCategory, ntSource };

// Event types. Notify events carry the module that fires them.
using TNotifyEvent = std::function<void(IzentriveModule *Sender)>;
using TOnConnectionEvent = std::function<void(const QString &mShort, qint32 mActive, const QString &mData)>;
using TOnModuleReleaseEvent = std::function<void(qint32 mModuleID)>;

// Module descriptor.
class ZENTRIVE_API TzentriveModuleInfo
{
    Q_GADGET
    Q_PROPERTY(QString AccessTypes MEMBER FAccessTypes)
    Q_PROPERTY(qint32 ActivePresets MEMBER FActivePresets)
    Q_PROPERTY(qint32 AdminOnly MEMBER FAdminOnly)
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(QString Category MEMBER FCategory)
    Q_PROPERTY(qint32 CategoryID MEMBER FCategoryID)
    Q_PROPERTY(qint32 ID MEMBER FID)
    Q_PROPERTY(QString DataTypes MEMBER FDataTypes)
    Q_PROPERTY(QString Filename MEMBER FFilename)
    Q_PROPERTY(qint32 Filesize MEMBER FFilesize)
    Q_PROPERTY(qint32 Hidden MEMBER FHidden)
    Q_PROPERTY(QString MainVersion MEMBER FMainVersion)
    Q_PROPERTY(QString ModuleVersion MEMBER FModuleVersion)
    Q_PROPERTY(qint32 NoClose MEMBER FNoClose)
public:
    QString FAccessTypes;
    qint32 FActivePresets = 0; // 1 enables the host's preset commands; any other value disables them
    qint32 FAdminOnly = 0;
    QString FCaption;
    QString FCategory;
    qint32 FCategoryID = 0;
    qint32 FID = 0;
    QString FDataTypes;
    QString FFilename; // library file name without folder and extension
    qint32 FFilesize = 0;
    qint32 FHidden = 0;
    QString FMainVersion;
    QString FModuleVersion;
    qint32 FNoClose = 0;

    QString AccessTypes() const { return FAccessTypes; }
    qint32 ActivePresets() const { return FActivePresets; }
    qint32 AdminOnly() const { return FAdminOnly; }
    QString Caption() const { return FCaption; }
    QString Category() const { return FCategory; }
    qint32 CategoryID() const { return FCategoryID; }
    qint32 ID() const { return FID; }
    QString DataTypes() const { return FDataTypes; }
    QString Filename() const { return FFilename; }
    qint32 Filesize() const { return FFilesize; }
    qint32 Hidden() const { return FHidden; }
    QString MainVersion() const { return FMainVersion; }
    QString ModuleVersion() const { return FModuleVersion; }
    qint32 NoClose() const { return FNoClose; }
};

// How the host shows the module.
class ZENTRIVE_API TzentriveModuleView
{
public:
    TzentriveViewType FCurrent = vtEmpty;
    bool FHideTreeList = false;
    bool FShowDataPane = true;
    qint32 FPresetPaneWidth = 200; // 0 hides the preset pane

    TzentriveViewType Current() const { return FCurrent; }
    bool HideTreeList() const { return FHideTreeList; }
    bool ShowDataPane() const { return FShowDataPane; }
    qint32 PresetPaneWidth() const { return FPresetPaneWidth; }
};

// Host callbacks; empty until the host assigns them. Modules fire events only through these.
class ZENTRIVE_API TzentriveModuleEvents
{
public:
    TOnConnectionEvent FOnConnectionEvent;
    TNotifyEvent FOnDataViewConfig;
    TNotifyEvent FOnModuleListChanged;
    TOnModuleReleaseEvent FOnModuleRelease;
    TNotifyEvent FOnResultSetChanged;
    TNotifyEvent FOnViewChange;

    const TOnConnectionEvent &OnConnectionEvent() const { return FOnConnectionEvent; }
    const TNotifyEvent &OnDataViewConfig() const { return FOnDataViewConfig; }
    const TNotifyEvent &OnModuleListChanged() const { return FOnModuleListChanged; }
    const TOnModuleReleaseEvent &OnModuleRelease() const { return FOnModuleRelease; }
    const TNotifyEvent &OnResultSetChanged() const { return FOnResultSetChanged; }
    const TNotifyEvent &OnViewChange() const { return FOnViewChange; }
};

// Look of a layout (the host's forms and the module forms that take it over).
class ZENTRIVE_API TzentriveLookAndFeel
{
public:
    int FRootOffsetHorz = 6; // margins of the root layout
    int FRootOffsetVert = 6;
    bool FSingleBorders = false;
    QFont FGroupCaptionFont;
    QColor FGroupColor;       // invalid = default
    QFont FItemCaptionFont;
    QColor FItemCaptionColor; // invalid = default
    bool FCustomFonts = false;

    // Applies the root offsets to a form's top layout.
    void ApplyTo(QLayout *mLayout) const;
};
using TzentriveLookAndFeelPtr = std::shared_ptr<TzentriveLookAndFeel>;

// Handed in by the host right after loading.
class ZENTRIVE_API TzentriveModuleLayout
{
public:
    TzentriveIconList FIconList;
    TzentriveLookAndFeelPtr FModuleBaseLayout;

    TzentriveIconList IconList() const { return FIconList; }
    TzentriveLookAndFeelPtr ModuleBaseLayout() const { return FModuleBaseLayout; }
};

// The preset that is current for the module; ID 0 = new, not yet stored.
class ZENTRIVE_API TzentriveModulePreset
{
public:
    QString FCaption;
    qint32 FID = 0;

    QString Caption() const { return FCaption; }
    qint32 ID() const { return FID; }
};

// Table data of a module (nothing in the system implements it).
class ZENTRIVE_API IzentriveData
{
public:
    virtual ~IzentriveData() = default;
    virtual QString TableName() const = 0;
    virtual TzentriveTable Dataset() const = 0;
};
using IzentriveDataPtr = std::shared_ptr<IzentriveData>;

// Data holder of a module.
class ZENTRIVE_API TzentriveModuleData
{
public:
    QMap<QString, IzentriveDataPtr> FTableList;
    kz::TkzConnectionPtr FLocalConnection;

    const QMap<QString, IzentriveDataPtr> &TableList() const { return FTableList; }
    kz::TkzConnectionPtr LocalConnection() const { return FLocalConnection; }

    // Absolute path of "sql/<mCategory>_create_<mTablename>.sql" below the program folder
    // (not read here). Raises EkzException for names that are no plain identifiers.
    QString GetCreateSQLForTable(const QString &mCategory, const QString &mTablename) const;
    bool TableExists(const QString &mTablename) const;
    // Runs "sql/<mTablename>.sql" as one command on LocalConnection when both exist.
    void SaveTable(const QString &mTablename, const TzentriveTable &mDataset);
};

// Empty holder.
class ZENTRIVE_API TzentriveModuleForms
{
};

// The interface of every module, operations in slot order.
class ZENTRIVE_API IzentriveModule : public std::enable_shared_from_this<IzentriveModule>
{
public:
    virtual ~IzentriveModule() = default;

    virtual QWidget *ConfigForm() = 0;                       // 1  created on first request, then kept
    virtual void SetConfigForm(QWidget *mForm) = 0;          // 2
    virtual bool GridSelectWithCheckboxes() = 0;             // 3
    virtual qint32 ID() = 0;                                 // 4  Info.ID
    virtual TzentriveTables Tables() = 0;                    // 5
    virtual TzentriveModuleInfo &Info() = 0;                 // 6
    virtual TzentriveModuleView &View() = 0;                 // 7
    virtual TzentriveModuleData &Data() = 0;                 // 8
    virtual TzentriveModuleEvents &Events() = 0;             // 9
    virtual TzentriveModuleLayout &Layout() = 0;             // 10
    virtual TzentriveModulePreset &Preset() = 0;             // 11
    virtual TzentriveTable ResultSet() = 0;                  // 12 none = nullptr
    virtual QMenu *GridPopupMenu() = 0;                      // 13 none = nullptr
    virtual void SetTables(const TzentriveTables &mTables) = 0; // 14
    virtual kz::Handle Handle() = 0;                         // 15
    virtual void SetHandle(kz::Handle mHandle) = 0;          // 16
    virtual TzentriveConnections Connections() = 0;          // 17
    virtual void SetConnections(const TzentriveConnections &mConnections) = 0; // 18
    virtual QString ActiveConnectionStrByIndex(const QString &mShort, qint32 mIndex) = 0; // 19
    virtual QString CurrentConfigToJson() = 0;               // 20
    virtual void CurrentConfigFromJson(const QString &mJson) = 0; // 21
    virtual kz::TkzConnectionPtr dbZentrive() = 0;           // 22 none = nullptr
    virtual kz::TkzConnectionPtr dbModule() = 0;             // 23
    virtual kz::TkzConnectionPtr GetUniConnection(const QString &mCaption) = 0; // 24
    virtual IzentriveModulePtr Init() = 0;                   // 25 returns the module itself
    virtual bool ModuleCheckOk() = 0;                        // 26
    virtual IzentriveModuleFilesPtr ModuleFiles() = 0;       // 27
    virtual void RefreshData() = 0;                          // 28
    virtual void FreeEveryThing() = 0;                       // 29 frees the configuration form
    virtual QString ModuleName() = 0;                        // 30 Info.Filename
};

// Modules that read the Pq7 database.
class ZENTRIVE_API IzentriveModuleP7 : public IzentriveModule
{
public:
    virtual kz::TkzConnectionPtr dbP7() = 0;                 // 31 none = nullptr
};
using IzentriveModuleP7Ptr = std::shared_ptr<IzentriveModuleP7>;

// The export: each call creates a new module object that the caller owns
// (and wraps into an IzentriveModulePtr at once).
using TCreateZentriveModule = IzentriveModule *(*)();

// Library start-up: reads [Settings] CodeSiteIP from the host's settings file (plain ini),
// starts network logging when set and logs "Module: <mLibraryName>". Returns the log host.
ZENTRIVE_API QString ModuleLibraryInit(const QString &mLibraryName);
// Library unload.
ZENTRIVE_API void ModuleLibraryDone();
// Path of the library holding mAddress ("" when unknown); a module passes the address of one
// of its own functions.
ZENTRIVE_API QString LibraryPathOfAddress(const void *mAddress);
// File name without folder and extension of the library holding mAddress ("" when unknown).
ZENTRIVE_API QString LibraryNameOfAddress(const void *mAddress);

// Runs the library start-up when a module library is loaded and the unload part when it goes.
class ZENTRIVE_API TzentriveModuleLibraryGuard
{
public:
    explicit TzentriveModuleLibraryGuard(const void *mAddressInLibrary);
    ~TzentriveModuleLibraryGuard();
    QString LibraryName() const { return FLibraryName; }
    QString LogHost() const { return FLogHost; }

private:
    QString FLibraryName;
    QString FLogHost;
};

} // namespace zentrive

#define ZENTRIVE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Put once into a module library's main source:
//   ZENTRIVE_MODULE(mymodule::TzentriveModuleMain)
// Defines the one export and the library start-up.
#define ZENTRIVE_MODULE(TMainClass)                                                           \
    ZENTRIVE_MODULE_EXPORT zentrive::IzentriveModule *CreateZentriveModule()                 \
    {                                                                                         \
        return static_cast<zentrive::IzentriveModule *>(new TMainClass());                    \
    }                                                                                         \
    namespace {                                                                               \
    const zentrive::TzentriveModuleLibraryGuard zentriveModuleLibraryGuard(                   \
        reinterpret_cast<const void *>(&CreateZentriveModule));                               \
    }
