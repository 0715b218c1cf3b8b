// setupdesk's form: the settings tree (one root per kind) beside the editor of the focused
// row, the actions on rows, and the connection tests with their status.
#pragma once

#include "framework/forms/formmodulebase.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzdsrecord.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <exception>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace kz {
class TkzComboBox;
class TkzDxMemData;
} // namespace kz

namespace zentrive {
class TzentriveSSHClient;
using TzentriveSSHClientPtr = std::shared_ptr<TzentriveSSHClient>;
} // namespace zentrive

namespace setupdesk {

class TEditorBinding;
class TSettingsTreeModel;
class TSettingsTreeView;

enum TzentriveSettingsType { stNone, stDB, stSSH };

// The glyph and text of the connection tests, right in the status bar.
class TGlyphStatus : public QWidget
{
    Q_OBJECT
public:
    explicit TGlyphStatus(QWidget *mParent);
    void SetStatus(int mImageIndex, const QString &mText);
    int ImageIndex() const { return FImageIndex; }
    QString Text() const;

protected:
    // The tip (a server's error text) is shown as plain text.
    bool event(QEvent *mEvent) override;

private:
    QLabel *FGlyph;
    QLabel *FText;
    int FImageIndex = -1;
};

class TformConfigForm : public zentrive::TformModule
{
    Q_OBJECT
public:
    explicit TformConfigForm(zentrive::IzentriveModule *mModule);
    ~TformConfigForm() override;

    // ---- tree and pages ----
    void InitializeSettings();
    void FocusFirstTreeEntry();
    void ActivateTabAndShowData();
    TzentriveSettingsType CurSettingsType() const;
    QString CurSettingsTypeStr() const;
    kz::IkzDSRecordPtr CurSettingsTable() const;
    // Node id of a settings row (its kind read from `settingstype`); 0 for another kind.
    int GetSettingsTreeID(const kz::IkzDatasetPtr &mRow);
    int GetSettingsParentID(const kz::IkzDatasetPtr &mRow) const;

    // ---- actions ----
    void bbNewClick();
    void bbDBSaveClick();
    void bbDBCancelClick();
    void bbSSHSaveClick();
    void bbSSHCancelClick();
    void bbCloneSettingClick();
    void bbDeleteSettingClick();
    void bbToggleActiveSettingClick();
    void bbExportDataClick();
    void bbImportDataClick();

    // ---- SSH combo of the database editor ----
    void LoadSSHList();
    int GetSSHComboIndexByShort(const QString &mShort);
    QString GetSSHShortByComboIndex();
    bool UseSSH() const;

    // ---- connection tests ----
    void btnTestConnectionClick();
    // Copies the database editor's values, as the controls show them, into mConnection.
    void InitTestConnection(const kz::TkzConnectionPtr &mConnection);
    // Connects; an error shows "exception when connecting: " and its message.
    void TestConnection(const kz::TkzConnectionPtr &mConnection);
    // "successfully connected" when the connection is open, else "failed to connect".
    void TestConnectionIsConnected(const kz::TkzConnectionPtr &mConnection);
    void btnTestSSHConnectionClick();
    // Connects (a server never seen before only once its key is confirmed); an error shows
    // "exception when connecting: " and its message.
    void TestSSHConnection(const zentrive::TzentriveSSHClientPtr &mClient);
    void TestSSHConnectionIsConnected(const zentrive::TzentriveSSHClientPtr &mClient);
    void ShowStatusOk(const QString &mText);
    void ShowStatusError(const QString &mText);
    void ShowStatusBusy(const QString &mText);
    void Timer1Timer();

    kz::TkzDxMemData *tTree = nullptr;
    kz::TkzDxMemData *tDBSettings = nullptr;
    kz::TkzDxMemData *tSSHSettings = nullptr;
    TSettingsTreeView *cxDBTreeList1 = nullptr;
    QStackedWidget *dxLayoutGroup1 = nullptr;
    TGlyphStatus *RzGlyphStatus1 = nullptr;
    QTimer *Timer1 = nullptr;
    kz::TkzComboBox *cxComboBox1 = nullptr;
    QComboBox *cbDBType = nullptr;
    QCheckBox *cxDBCheckBox1 = nullptr;
    QAction *bbNew = nullptr, *bbCloneSetting = nullptr, *bbDeleteSetting = nullptr, *bbRefresh = nullptr,
            *bbToggleActiveSetting = nullptr, *bbDBSave = nullptr, *bbDBCancel = nullptr, *bbDBExport = nullptr,
            *bbDBImport = nullptr, *bbSSHSave = nullptr, *bbSSHCancel = nullptr, *bbSSHExport = nullptr,
            *bbSSHImport = nullptr;
    QMenu *TreePopupMenu = nullptr;

private:
    void FormCreate();
    QWidget *CreateDBPage();
    QWidget *CreateSSHPage();
    void cxDBTreeList1FocusedNodeChanged();
    // Stores the shown editor's edits into its row before another row becomes current.
    void AutoSaveShown();
    void UpdateActions();
    kz::TkzConnectionPtr Db();
    // ---- tree rows ----
    int NewNodeID();
    int TreeI(const QString &mField) const;
    QString TreeS(const QString &mField) const;
    bool CurrentIsRoot() const;
    bool LocateNode(int mNodeID);
    // The tree view's focus on the current row of tTree.
    void SyncTreeFocus();
    void AppendTreeRow(int mID, int mParent, int mRecordID, const QString &mType, const QString &mCaption,
                       const QString &mData, const QVariant &mActive, const QString &mShort);
    // ---- editors ----
    void LoadEditor(kz::TkzDxMemData *mTable, TEditorBinding *mBinding, const QString &mJson);
    void ShowSSHCombo();
    void SelectSSHComboByShort(const QString &mShort);
    bool Editing(kz::TkzDxMemData *mTable) const;
    // Saves the editor of the kind into the settings row of the current tree row; false when nothing was stored.
    bool SaveCurrent(TzentriveSettingsType mType);
    // A new `settings` row; the id the database gave it.
    qint64 InsertSettingsRow(const QString &mType, const QString &mCaption, const QString &mShort, const QString &mJson);
    kz::IkzDatasetPtr SaveDBSettingsToDatabase(int mRecordID, kz::TkzDxMemData *mTable);
    kz::IkzDatasetPtr SaveSSHSettingsToDatabase(int mRecordID, kz::TkzDxMemData *mTable);
    void SaveDBSettingsInCurrentTreeEntry(const kz::IkzDatasetPtr &mRow);
    void SaveSSHSettingsInCurrentTreeEntry(const kz::IkzDatasetPtr &mRow);
    void SaveSettingsInCurrentTreeEntry(const kz::IkzDatasetPtr &mRow);
    // The editor record as the JSON of a row, with every key of mSourceJson (the row it is
    // written over or copied from) and of an imported file that no field of the editor shows.
    QString EditorJson(kz::TkzDxMemData *mTable, bool mWithPassword, const QString &mSourceJson);
    // The alias as a short no other row has; asks for another one when taken. Empty = cancelled.
    QString UniqueShort(kz::TkzDxMemData *mTable, int mRecordID);
    void FireConnectionEvent(const QString &mShort, int mActive, const QString &mData);
    QString ExportFolder() const;
    void KeepDatabaseFilePrivate();
    void ShowError(const QString &mText);
    // Logs an error of a connection test and shows it in the status bar.
    void ShowConnectException(const QString &mTitle, const std::exception &mError);

    bool FInitialized = false;
    bool FLoading = false;
    bool FMoving = false;
    int FShownNode = 0;             // node whose row the shown editor holds (0 = none)
    TzentriveSettingsType FShownType = stNone;
    int FNodeCounter = 2;
    QHash<QPair<QString, int>, int> FNodeIDs; // (kind, settings.id) -> node id
    QHash<const kz::TkzDxMemData *, QString> FImportedJson; // editor -> file imported since it was loaded
    TSettingsTreeModel *FTreeModel = nullptr;
    TEditorBinding *FDBBinding = nullptr;
    TEditorBinding *FSSHBinding = nullptr;
    QLineEdit *FDBHost = nullptr, *FDBPort = nullptr, *FDBDatabase = nullptr, *FDBUser = nullptr,
              *FDBPassword = nullptr;
    QLineEdit *FSSHHost = nullptr, *FSSHPort = nullptr, *FSSHUser = nullptr, *FSSHPassword = nullptr,
              *FSSHKeyFile = nullptr;
    QLabel *FSSHComboLabel = nullptr;
};

} // namespace setupdesk
