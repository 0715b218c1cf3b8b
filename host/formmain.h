// The host's main window: module tree on the left, header row, the embedded module form
// above the data pane, and the preset pane on the right; menus, tool bars and timers.
#pragma once

#include "framework/contract/zentrivemodule.h"
#include "host/hostservices.h"
#include "host/modulemanager.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QFrame;
class QMenuBar;

namespace zentrive::host {

class TkzLayoutItem;
class TDataGrid;
class Tdm;
class TformModules;
class TformModuleGroups;

// Base window: menu bar "mainmenu", tool bar "maintoolbar", status bar and the menu "&Datei".
class TformMainTemplate : public QMainWindow
{
    Q_OBJECT
public:
    explicit TformMainTemplate(QWidget *mParent = nullptr);

    QWidget *LayoutControl() const { return FLayoutControl; }
    QMenuBar *MainMenu() const;
    QToolBar *MainToolBar() const { return FMainToolBar; }
    QMenu *MenuDatei() const { return FMenuDatei; }
    QAction *ActBeenden() const { return FActBeenden; }

protected:
    QWidget *FLayoutControl = nullptr;
    QToolBar *FMainToolBar = nullptr;
    QMenu *FMenuDatei = nullptr;
    QAction *FActBeenden = nullptr;
};

class TformMain : public TformMainTemplate
{
    Q_OBJECT
public:
    // mServices: the data module's side (registry, host database, ...); kept, not owned.
    // Without it the window creates the start-up log and the data module itself.
    explicit TformMain(IHostServices *mServices = nullptr, QWidget *mParent = nullptr);

    // Columns of the module tree: caption, star, then the hidden node fields.
    enum TTreeColumn { colCaption, colFav, colId, colParentId, colModuleId, colCatId, colCount };
    ~TformMain() override;

    // The module manager: records, states and the current module. The window asks it.
    TModuleManager &Modules() { return FModules; }
    const TModuleManager &Modules() const { return FModules; }
    // Loaded modules: module id -> module (a snapshot of the manager's records).
    QMap<qint32, IzentriveModulePtr> ModuleList() const;
    qint32 FModuleCount = 0;
    bool FInitialized = false;

    IHostServices *Services() const { return FServices; }
    // The data module when the window created it itself.
    Tdm *DataModule() const { return FDm; }
    // The host database; raises "Datenbank für zentrive nicht gefunden" when it is missing.
    kz::TkzConnectionPtr dbZentrive();
    // The loaded module of the tree's current row; none when it is not loaded.
    IzentriveModulePtr CurrentModule();

    // Activation and the module form.
    void ActivateModule(qint32 mModuleID);
    void ShowModuleConfigForm();
    void SetView(int mView);
    void ShowModuleConfigInvalidPage();
    void AddPopupModuleButtonsToGrid();

    // Panes and labels (TMain's operations act through these).
    void ShowResultSet(const IzentriveModulePtr &mModule);
    void ShowDataPane(bool mVisible);
    void ShowPresetPane(int mWidth);
    void ShowTreeListPane(bool mVisible);
    void ToggleTreeListVisibility();
    // Header caption and file-name label from the module's descriptor (host copies).
    void SetLabelForModule(const IzentriveModulePtr &mModule);
    // One tree row for a loaded module: id = module id, parentid = its category id, its caption.
    void AppendModuleToTreeList(qint32 mModuleID);

    // The six handlers installed in every module.
    void DoResultSetChanged(IzentriveModule *mSender);
    void DoDataViewConfig(IzentriveModule *mSender);
    void DoViewChange(IzentriveModule *mSender);
    void DoModuleListChanged(IzentriveModule *mSender);
    void DoModuleRelease(qint32 mModuleID);
    void DoConnectionEvent(const QString &mShort, qint32 mActive, const QString &mData);

    // Tree.
    QTreeWidget *TreeList() const { return FTreeList; }
    // Moves the tree to the node with that id; false when there is none.
    bool FocusTreeNode(qint32 mNodeID);
    qint32 FocusedNodeID() const;
    qint32 FocusedModuleID() const;
    // Rebuilds the tree for a group index (0 all, 1 favourites, >1 that group), keeping the focus.
    int LoadModulesAndCategories(int mGroupIndex);
    // Append the category nodes, then the module nodes (the number of module rows; 0 without
    // the host database) of the active modules of a group.
    void LoadCategoriesOfActiveModules(int mGroupIndex);
    int LoadActiveModules(int mGroupIndex);

    // Module groups and favourites.
    void InitModuleGroups();
    void ShowModuleGroup(int mGroupIndex);
    int GroupIndex() const;
    void RefreshFavorites();
    void SetFavoriteGridHeight();
    void ToggleModuleFavoriteState(qint32 mModuleID);
    void AddToCurrentModuleGroup();
    // A tree node dropped onto mTarget (none = empty space).
    void DropOnNode(QTreeWidgetItem *mTarget);
    // Click into the star column of a tree row.
    void OnStarClicked(QTreeWidgetItem *mItem);
    void OnFavoriteClicked(int mRow);
    // The star cell of a tree row: the value, the star icon (none for 0), right-aligned.
    void SetStarCell(QTreeWidgetItem *mItem, int mFav);
    TzentriveTable FDSFavorites;
    QTableView *FavoritesGrid() const { return FFavorites; }
    QComboBox *ModuleGroupCombo() const { return FModuleGroup; }

    // Presets of the current module.
    void ReloadPresets();
    void NewPreset();
    void OverwritePreset();
    void DeletePreset();
    // mCtrl: the Ctrl key was down at the double-click (also refreshes the module's data).
    void RestorePreset(int mRow, bool mCtrl);

    // The module configuration dialog (created on first use, owned by the window).
    TformModules *ModulesDialog();
    TformModules *ModulesDialogIfCreated() const { return FModulesDialog; }
    void ShowModulesDialog();
    TformModuleGroups *ModuleGroupsEditor();

    // Dialog seams (tests replace them): text input (none = cancelled) and OK/Cancel.
    using TInputSink = std::function<std::optional<QString>(QWidget *, const QString &mCaption,
                                                            const QString &mPrompt, const QString &mDefault)>;
    using TConfirmSink = std::function<bool(QWidget *, const QString &mCaption, const QString &mText)>;
    static TInputSink &InputSink();
    static TConfirmSink &ConfirmSink();

    // Start-up (creation handler steps after the window is built) and shutdown.
    void InitializeWindow();
    void StartupTimer();
    void Shutdown();
    void BetaRemoveEverything();

    // Errors of handlers: shown (or handed to a test hook) and logged.
    void ShowError(const QString &mMessage);
    static std::function<void(const QString &)> &ErrorSink();

    // Widgets (tests find them by object name as well).
    QWidget *TreePane() const { return FTreePane; }
    QWidget *PresetPane() const { return FPresetPane; }
    QGroupBox *SettingsGroup() const { return FSettingsGroup; }
    QGroupBox *DataPane() const { return FDataPane; }
    QStackedWidget *DataPages() const { return FDataPages; }
    TDataGrid *DataGrid() const { return FDataGrid; }
    TkzLayoutItem *ModuleFormItem() const { return FModuleFormItem; }
    // Dynamic property of an embedded form: its height before the host first resized it.
    static constexpr const char *FormHeightProperty = "zentriveFormHeight";
    QLabel *ModuleCaptionLabel() const { return FModuleCaption; }
    QLabel *ModuleFilenameLabel() const { return FModuleFilename; }
    QToolButton *TreeToggleButton() const { return FTreeToggle; }
    QSplitter *TreeSplitter() const { return FTreeSplitter; }
    QSplitter *PresetSplitter() const { return FPresetSplitter; }
    QTimer *StartTimer() const { return FStartTimer; }
    // The module whose result set the grid shows (none when unbound).
    IzentriveModule *GridModule() const { return FGridModule; }
    // Shows a message box (tests replace it).
    static std::function<void(QWidget *, const QString &)> &MessageSink();

protected:
    void closeEvent(QCloseEvent *mEvent) override;
    bool eventFilter(QObject *mWatched, QEvent *mEvent) override;

private:
    void BuildLayout();
    void BuildMenus();
    void BuildHeader(QWidget *mRight);
    void BuildDataPane(QWidget *mModuleArea);
    void BuildPresetPane();
    void BuildTreePane();
    void OnTreeCurrentChanged(QTreeWidgetItem *mCurrent);
    void OnGridPopup(const QPoint &mPos);
    void SetPresetControlsEnabled(bool mEnabled);
    void ConfigSave();
    void ConfigLoad();
    void SendTreeToLog();
    void ShowStartupLog();
    // Lets go of everything shown of a module before the manager releases it.
    void DetachModule(qint32 mModuleID, IzentriveModule *mModule);
    void DeleteLeftoverForm(qint32 mModuleID);
    // The text of a tree query ("ActiveModules", "ActiveModulesCategories") for a group.
    QString ActiveModulesSql(const QString &mName, int mGroupIndex) const;

public:
    void OnFilenameClicked();
    QMenu *GridPopup() const { return FGridPopup; }
    QListWidget *PresetList() const { return FPresetList; }

private:

    IHostServices *FServices;
    Tdm *FDm = nullptr;
    std::unique_ptr<IHostServices> FOwnServices;
    TModuleManager FModules;
    // Forms embedded per module id, to detach them before a release.
    QMap<qint32, QPointer<QWidget>> FEmbeddedForms;
    // Forms taken out at a release, deleted once nothing references the module.
    QMap<qint32, QPointer<QWidget>> FLeftoverForms;
    IzentriveModule *FGridModule = nullptr;
    bool FShutDown = false;

    QWidget *FTreePane = nullptr;
    QWidget *FGroupPanel = nullptr;
    QComboBox *FModuleGroup = nullptr;
    QTableView *FFavorites = nullptr;
    QTreeWidget *FTreeList = nullptr;
    QToolBar *FTreeToolBar = nullptr;
    QSplitter *FTreeSplitter = nullptr;
    QFrame *FHeader = nullptr;
    QToolButton *FTreeToggle = nullptr;
    QLabel *FModuleCaption = nullptr;
    QLabel *FModuleFilename = nullptr;
    QPushButton *FNewPreset = nullptr;
    QGroupBox *FSettingsGroup = nullptr;
    TkzLayoutItem *FModuleFormItem = nullptr;
    QGroupBox *FDataPane = nullptr;
    QStackedWidget *FDataPages = nullptr;
    TDataGrid *FDataGrid = nullptr;
    QMenu *FGridPopup = nullptr;
    QSplitter *FPresetSplitter = nullptr;
    QWidget *FPresetPane = nullptr;
    QToolBar *FPresetToolBar = nullptr;
    QAction *FActSavePreset = nullptr;
    QAction *FActDeletePreset = nullptr;
    QListWidget *FPresetList = nullptr;
    QComboBox *FConnectionsCombo = nullptr;
    QTimer *FStartTimer = nullptr;
    TformModules *FModulesDialog = nullptr;
    TformModuleGroups *FModuleGroupsEditor = nullptr;
    bool FInGroupChange = false;
};

} // namespace zentrive::host
