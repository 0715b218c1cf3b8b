// The user's actions on settings rows: new, save, cancel, clone, delete, switch on or off,
// export and import.
#include "modules/admin/setupdesk/configform.h"
#include "modules/admin/setupdesk/editorbinding.h"
#include "modules/admin/setupdesk/settingstree.h"

#include "framework/connection/zentrivesettingsjson.h"
#include "framework/files/zentriveprivatefile.h"
#include "framework/forms/zentrivedialogs.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdbcmd.h"
#include "Common/data/kzmemdata.h"
#include "Common/grid/kzcombo.h"
#include "Common/json/kzjson.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "Common/strings/kzstr.h"
#include "Common/system/kzmessagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QJsonDocument>
#include <QMessageBox>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace setupdesk {

using zentrive::TzentriveDialogKind;
using zentrive::TzentriveDialogReply;
using zentrive::TzentriveDialogRequest;
using zentrive::TzentriveDialogs;

namespace {

// Read and write for the owner only. Exported files get exactly this; folders also get ExeOwner,
// because a directory without execute permission cannot be entered.
const QFileDevice::Permissions cOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The dialog of "Verbindung hinzufügen": which kind of row to create.
class TformNewSettingsSelect : public QDialog
{
public:
    // One radio button is created per entry of mItems, in order, so the index ItemIndex returns is
    // the entry's position in mItems. OK accepts the dialog and Cancel rejects it.
    TformNewSettingsSelect(QWidget *mParent, const QString &mCaption, const QString &mTitle, const QStringList &mItems)
        : QDialog(mParent)
    {
        // bbNewClick finds an existing dialog by this object name and reuses it rather than
        // creating a new child on every click.
        setObjectName(QStringLiteral("formNewSettingsSelect"));
        setWindowTitle(mCaption);
        auto *lLayout = new QVBoxLayout(this);
        auto *lGroup = new QGroupBox(mTitle, this);
        auto *lGroupLayout = new QVBoxLayout(lGroup);
        for (const QString &lItem : mItems) {
            auto *lButton = new QRadioButton(lItem, lGroup);
            lGroupLayout->addWidget(lButton);
            FButtons << lButton;
        }
        lLayout->addWidget(lGroup);
        auto *lBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(lBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(lBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
        lLayout->addWidget(lBox);
    }
    // Each showing starts with no item chosen.
    void FormShow()
    {
        for (QRadioButton *lButton : FButtons) {
            // Once an auto-exclusive radio button is checked, setChecked(false) does nothing, so
            // exclusivity is dropped while unchecking and restored afterwards.
            lButton->setAutoExclusive(false);
            lButton->setChecked(false);
            lButton->setAutoExclusive(true);
        }
    }
    // Returns the position of the first checked button, or -1 when OK is pressed with nothing
    // chosen; bbNewClick ignores a negative index.
    int ItemIndex() const
    {
        for (int i = 0; i < FButtons.size(); ++i)
            if (FButtons[i]->isChecked())
                return i;
        return -1;
    }

private:
    QList<QRadioButton *> FButtons;
};

// Builds an input request for TzentriveDialogs::Ask together with a lambda that asks through
// QInputDialog. The reply carries whether OK was pressed and the entered text, with Index fixed at
// -1.
TzentriveDialogReply askText(QWidget *mParent, const QString &mCaption, const QString &mLabel, const QString &mValue)
{
    TzentriveDialogRequest lRequest;
    lRequest.Kind = TzentriveDialogKind::Input;
    lRequest.Caption = mCaption;
    lRequest.Text = mLabel;
    lRequest.Value = mValue;
    return TzentriveDialogs::Ask(lRequest, [&] {
        bool lOk = false;
        const QString lText = QInputDialog::getText(mParent, mCaption, mLabel, QLineEdit::Normal, mValue, &lOk);
        return TzentriveDialogReply{lOk, lText, -1};
    });
}

// A warning uses OK/Cancel with Cancel as the default button; a question uses Yes/No with No as
// the default. Either OK or Yes counts as accepted.
bool askQuestion(QWidget *mParent, const QString &mCaption, const QString &mText, bool mWarning)
{
    TzentriveDialogRequest lRequest;
    lRequest.Kind = TzentriveDialogKind::Question;
    lRequest.Caption = mCaption;
    lRequest.Text = mText;
    return TzentriveDialogs::Ask(lRequest, [&] {
               const int lAnswer = kz::kzMessageBox(
                   mParent, mWarning ? QMessageBox::Warning : QMessageBox::Question, mCaption, mText,
                   mWarning ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No,
                   mWarning ? QMessageBox::Cancel : QMessageBox::No);
               return TzentriveDialogReply{lAnswer == QMessageBox::Ok || lAnswer == QMessageBox::Yes, {}, -1};
           })
        .Accepted;
}

// "Name (*.ext)" and the extension for a page.
struct TFileKind
{
    QString Filter;
    QString Extension;
};

// stNone yields an empty filter and extension; both callers return on stNone before they use this.
TFileKind fileKindOf(TzentriveSettingsType mType)
{
    if (mType == stDB)
        return {QStringLiteral("Datanbank-Einstellungen (*.dbsetting)"), QStringLiteral("dbsetting")};
    if (mType == stSSH)
        return {QStringLiteral("SSH-Einstellungen (*.sshsetting)"), QStringLiteral("sshsetting")};
    return {};
}

// Maps the editor's dbtype text to a provider name. Any other text, including empty, yields an
// empty string, and EditorJson then leaves the provider key as the JSON already has it.
QString providerOfDBType(const QString &mDBType)
{
    if (mDBType == QLatin1String("1"))
        return QStringLiteral("MySQL");
    if (mDBType == QLatin1String("2"))
        return QStringLiteral("SQLite");
    if (mDBType == QLatin1String("3"))
        return QStringLiteral("SQL Server");
    return {};
}

// An editor shows only its own fields: what it writes keeps every other key of the JSON the
// row came from (the CA file of a TLS connection, keys of other tools) as that JSON has it.
void keepUnknownKeys(const kz::IkzJsonPtr &mJson, const QString &mSourceJson, const kz::TkzDataSet *mEditor)
{
    kz::TkzJsonNodePtr lSource;
    // A source that is not valid JSON makes kzJson throw; the throw is caught here and nothing is
    // kept.
    try {
        lSource = kz::kzJson(mSourceJson)->AsSO();
    } catch (const std::exception &) {
        return; // the source is no JSON: nothing to keep
    }
    // Only a JSON object has keys to keep; an array or a scalar source adds nothing.
    if (!lSource || !lSource->IsType(kz::jtObject))
        return;
    const kz::TkzJsonNodePtr lTarget = mJson->AsSO();
    // A key is copied only if no editor field has that name and the target does not yet hold it,
    // so the first source passed in wins. Example: source {"host":"a","cafile":"x"} with a host
    // field in the editor keeps the editor's host and adds cafile "x".
    for (const auto &[lKey, lValue] : lSource->Members())
        if (!mEditor->FindField(lKey) && !lTarget->Has(lKey))
            lTarget->Put(lKey, lValue);
}

} // namespace

// ---- helpers -------------------------------------------------------------------------------

void TformConfigForm::FireConnectionEvent(const QString &mShort, int mActive, const QString &mData)
{
    // When there is no module or no handler, the event is dropped without notice.
    if (FModule && FModule->Events().FOnConnectionEvent)
        FModule->Events().FOnConnectionEvent(mShort, mActive, mData);
}

QString TformConfigForm::EditorJson(kz::TkzDxMemData *mTable, bool mWithPassword, const QString &mSourceJson)
{
    kz::IkzJsonPtr lJson = kz::kzDSRecord(mTable)->ToJsonSO(QStringLiteral("recid"));
    // An imported file's keys first: they replace those of the row, as its fields do. Without
    // the password no other secret goes either.
    const auto lKept = [mWithPassword](const QString &mJson) {
        return mWithPassword ? mJson : zentrive::zentriveSettingsForLog(mJson);
    };
    // Example of the order: if the imported file has cafile "b" and the stored row has cafile "a",
    // the result has "b", because the second call skips keys already present.
    keepUnknownKeys(lJson, lKept(FImportedJson.value(mTable)), mTable);
    keepUnknownKeys(lJson, lKept(mSourceJson), mTable);
    if (mTable == tDBSettings) {
        // This is set after the kept keys, so a stored sshshort never survives the save. When the
        // tunnel is switched off, the key is written as an empty string.
        lJson->SetS(QStringLiteral("sshshort"), UseSSH() ? GetSSHShortByComboIndex() : QString());
        // The host opens the row with its provider: it follows the database type when one is chosen.
        const QString lProvider = providerOfDBType(mTable->FieldByName(QStringLiteral("dbtype"))->AsString());
        if (!lProvider.isEmpty())
            lJson->SetS(QStringLiteral("provider"), lProvider);
    }
    // The password is removed last, so it is gone whether it came from the editor field or from a
    // kept source.
    if (!mWithPassword)
        lJson->DeleteKey(QStringLiteral("password"));
    // The JSON is returned formatted with two-space indentation; this is the text stored in
    // settings.data and written to export files.
    return lJson->Format1(QStringLiteral("  "));
}

// The loop ends only when the trimmed short is non-empty and no other settings row uses it;
// otherwise it prompts again, and a cancel returns an empty string. With mRecordID 0 (an unstored
// row), "id <> 0" matches every row, so any existing use of the short counts as taken.
QString TformConfigForm::UniqueShort(kz::TkzDxMemData *mTable, int mRecordID)
{
    QString lShort = mTable->FieldByName(QStringLiteral("alias"))->AsString().trimmed();
    const QString lCaption = QStringLiteral("Kürzel der Einstellung");
    for (;;) {
        QString lQuestion;
        if (lShort.isEmpty()) {
            lQuestion = QStringLiteral("Die Einstellung hat kein Kürzel (Alias). Bitte ein Kürzel eingeben:");
        } else {
            kz::IkzDatasetPtr lOther =
                kz::kzDSFromSQL(Db(), QStringLiteral("SELECT id FROM settings WHERE short = :short AND id <> :id"),
                                false, {{QStringLiteral("short"), lShort}, {QStringLiteral("id"), mRecordID}});
            if (lOther->RecordCount() == 0)
                break;
            lQuestion = QStringLiteral("Das Kürzel „%1“ ist bereits vergeben. Bitte ein anderes Kürzel eingeben:")
                            .arg(lShort);
        }
        const TzentriveDialogReply lReply = askText(this, lCaption, lQuestion, lShort);
        if (!lReply.Accepted)
            return {};
        lShort = lReply.Value.trimmed();
    }
    // The alias is written back only when it differs from the field, for example after trimming or
    // a new entry. The editor is put into edit mode first if it was browsing, and the widgets are
    // refreshed so they show the short that will be stored.
    if (mTable->FieldByName(QStringLiteral("alias"))->AsString() != lShort) {
        if (mTable->State() == kz::TkzDataSetState::dsBrowse)
            mTable->Edit();
        mTable->FieldByName(QStringLiteral("alias"))->SetAsString(lShort);
        (mTable == tDBSettings ? FDBBinding : FSSHBinding)->ToWidgets();
    }
    return lShort;
}

// Order of choice: the program's temp folder if it is a writable directory; else create it when it
// is missing and the program folder is writable; else a temp folder under the user's generic data
// location.
QString TformConfigForm::ExportFolder() const
{
    const QString lProgramTemp = kz::kzPath()->AppDir(false) + QStringLiteral("/temp");
    if (QFileInfo(lProgramTemp).isDir() && QFileInfo(lProgramTemp).isWritable())
        return lProgramTemp;
    // A temp path that exists but is not a writable directory skips this branch and falls through
    // to the data folder.
    if (!QFileInfo::exists(lProgramTemp) && QFileInfo(kz::kzPath()->AppDir(false)).isWritable()
        && QDir().mkpath(lProgramTemp)) {
        QFile::setPermissions(lProgramTemp, cOwnerOnly | QFileDevice::ExeOwner);
        return lProgramTemp;
    }
    // A read-only program folder: the user's own data folder.
    const QString lData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/zentrive/temp");
    if (QDir().mkpath(lData)) {
        // The parent "zentrive" folder is restricted as well as the temp folder inside it. If
        // mkpath fails, the path is still returned.
        QFile::setPermissions(QFileInfo(lData).absolutePath(), cOwnerOnly | QFileDevice::ExeOwner);
        QFile::setPermissions(lData, cOwnerOnly | QFileDevice::ExeOwner);
    }
    return lData;
}

void TformConfigForm::KeepDatabaseFilePrivate()
{
    // zentrive.db holds the passwords of the rows written here: owner only.
    const kz::TkzConnectionPtr lDb = Db();
    // Only an SQLite connection keeps its data in a file whose permissions can be narrowed; other
    // connection types are left alone.
    if (lDb->isSQLite())
        zentrive::zentriveKeepFilePrivate(lDb->Database);
}

// ---- save ----------------------------------------------------------------------------------

bool TformConfigForm::SaveCurrent(TzentriveSettingsType mType)
{
    // Any type other than stDB selects the SSH editor.
    kz::TkzDxMemData *lEditor = mType == stDB ? tDBSettings : tSSHSettings;
    // An empty editor or a root row stores nothing and reports false.
    if (lEditor->IsEmpty() || CurrentIsRoot())
        return false;
    // recordid 0 marks a tree row with no settings row yet: one that is new or cloned.
    const int lRecordID = TreeI(QStringLiteral("recordid"));
    // The stored short must stay unique: a database row writes it on every save, an SSH row on insert.
    if ((mType == stDB || lRecordID == 0) && UniqueShort(lEditor, lRecordID).isEmpty())
        return false;
    // A pending edit is posted so the field reads in the save methods see the values typed in.
    if (Editing(lEditor))
        lEditor->Post();
    kz::IkzDatasetPtr lRow = mType == stDB ? SaveDBSettingsToDatabase(lRecordID, lEditor)
                                           : SaveSSHSettingsToDatabase(lRecordID, lEditor);
    // A null row means the stored row vanished; nothing was written.
    if (!lRow)
        return false;
    // Runs after every successful write, whether insert or update.
    KeepDatabaseFilePrivate();
    if (mType == stDB)
        SaveDBSettingsInCurrentTreeEntry(lRow);
    else
        SaveSSHSettingsInCurrentTreeEntry(lRow);
    // A save can change the node id, for instance on a first insert, so the shown node is taken
    // again from the current tree row.
    FShownNode = TreeI(QStringLiteral("id"));
    UpdateActions();
    return true;
}

// The active column is not written, so a new row stays off until it is toggled; the returned value
// is the id the database assigned.
qint64 TformConfigForm::InsertSettingsRow(const QString &mType, const QString &mCaption, const QString &mShort,
                                          const QString &mJson)
{
    kz::IkzDBCmdPtr lCmd = kz::kzDBCmd(Db(),
                                       QStringLiteral("INSERT INTO settings (caption, short, settingstype, data) "
                                                      "VALUES (:caption, :short, :type, :data)"),
                                       {{QStringLiteral("caption"), mCaption},
                                        {QStringLiteral("short"), mShort},
                                        {QStringLiteral("type"), mType},
                                        {QStringLiteral("data"), mJson}});
    lCmd->Execute();
    return lCmd->LastInsertID();
}

kz::IkzDatasetPtr TformConfigForm::SaveDBSettingsToDatabase(int mRecordID, kz::TkzDxMemData *mTable)
{
    const QString lShort = mTable->FieldByName(QStringLiteral("alias"))->AsString();
    const QString lCaption = mTable->FieldByName(QStringLiteral("caption"))->AsString();
    // lID keeps mRecordID for an update and receives the new id after an insert; the row is read
    // back by it at the end.
    qint64 lID = mRecordID;
    if (mRecordID == 0) {
        // A new row keeps what the tree row holds: the data of the row it was cloned from.
        lID = InsertSettingsRow(QStringLiteral("db"), lCaption, lShort, EditorJson(mTable, true, TreeS(QStringLiteral("data"))));
    } else {
        kz::IkzDatasetPtr lOld = kz::kzDSByID(Db(), QStringLiteral("settings"), mRecordID);
        // The update proceeds only if exactly one stored row has this id; otherwise null is
        // returned before anything is written.
        if (lOld->RecordCount() != 1)
            return nullptr;
        // The kept keys come from the stored data, not from the tree row, so keys written to the
        // row by other code are not lost.
        const QString lJson = EditorJson(mTable, true, lOld->AsS(QStringLiteral("data")));
        // An active row known to the host under its old short is dropped there and added again.
        const bool lRenamedActive = lOld->AsS(QStringLiteral("active")) == QLatin1String("1")
                                    && lOld->AsS(QStringLiteral("short")) != lShort;
        if (lRenamedActive)
            FireConnectionEvent(lOld->AsS(QStringLiteral("short")), 0, lOld->AsS(QStringLiteral("data")));
        kz::kzDBCmd(Db(), QStringLiteral("UPDATE settings SET caption = :caption, short = :short, data = :data WHERE id = :id"),
                    {{QStringLiteral("caption"), lCaption},
                     {QStringLiteral("short"), lShort},
                     {QStringLiteral("data"), lJson},
                     {QStringLiteral("id"), mRecordID}})
            ->Execute();
        if (lRenamedActive)
            FireConnectionEvent(lShort, 1, lJson);
    }
    // The row is read back so the tree receives the stored id, caption and data.
    return kz::kzDSByID(Db(), QStringLiteral("settings"), lID);
}

kz::IkzDatasetPtr TformConfigForm::SaveSSHSettingsToDatabase(int mRecordID, kz::TkzDxMemData *mTable)
{
    const QString lCaption = mTable->FieldByName(QStringLiteral("caption"))->AsString();
    qint64 lID = mRecordID;
    if (mRecordID == 0) {
        lID = InsertSettingsRow(QStringLiteral("ssh"), lCaption, mTable->FieldByName(QStringLiteral("alias"))->AsString(),
                                EditorJson(mTable, true, TreeS(QStringLiteral("data"))));
    } else {
        kz::IkzDatasetPtr lOld = kz::kzDSByID(Db(), QStringLiteral("settings"), mRecordID);
        if (lOld->RecordCount() != 1)
            return nullptr;
        // Unlike the database update, the short is not rewritten here; a stored SSH row keeps the
        // short it was inserted with, and no connection event is fired.
        kz::kzDBCmd(Db(), QStringLiteral("UPDATE settings SET caption = :caption, data = :data WHERE id = :id"),
                    {{QStringLiteral("caption"), lCaption},
                     {QStringLiteral("data"), EditorJson(mTable, true, lOld->AsS(QStringLiteral("data")))},
                     {QStringLiteral("id"), mRecordID}})
            ->Execute();
    }
    return kz::kzDSByID(Db(), QStringLiteral("settings"), lID);
}

// Only id, recordid, parentid, caption and data of the current tree row are rewritten from the
// stored row.
void TformConfigForm::SaveSettingsInCurrentTreeEntry(const kz::IkzDatasetPtr &mRow)
{
    const int lOldNode = TreeI(QStringLiteral("id"));
    const int lNode = GetSettingsTreeID(mRow);
    // The earlier FMoving value is restored rather than cleared, because this runs inside
    // AutoSaveShown, which raises the flag too.
    const bool lWas = FMoving;
    FMoving = true;
    tTree->Edit();
    tTree->FieldByName(QStringLiteral("id"))->SetAsInteger(lNode);
    tTree->FieldByName(QStringLiteral("recordid"))->SetAsInteger(int(mRow->AsI(QStringLiteral("id"))));
    tTree->FieldByName(QStringLiteral("parentid"))->SetAsInteger(GetSettingsParentID(mRow));
    tTree->FieldByName(QStringLiteral("caption"))->SetAsString(mRow->AsS(QStringLiteral("caption")));
    tTree->FieldByName(QStringLiteral("data"))->SetAsString(mRow->AsS(QStringLiteral("data")));
    tTree->Post();
    // A new key re-links the node: the tree shows the row as focused again.
    SyncTreeFocus();
    FMoving = lWas;
    // If the editor was showing this row under its old node id, it now follows the new one.
    if (FShownNode == lOldNode)
        FShownNode = lNode;
}

void TformConfigForm::SaveDBSettingsInCurrentTreeEntry(const kz::IkzDatasetPtr &mRow)
{
    SaveSettingsInCurrentTreeEntry(mRow);
}

void TformConfigForm::SaveSSHSettingsInCurrentTreeEntry(const kz::IkzDatasetPtr &mRow)
{
    SaveSettingsInCurrentTreeEntry(mRow);
}

void TformConfigForm::bbDBSaveClick()
{
    try {
        // SaveCurrent's false result (cancelled short, vanished row) is not reported; only thrown
        // errors are logged and shown, and the editor keeps its values.
        SaveCurrent(stDB);
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("bbDBSaveClick"), e);
        ShowError(QStringLiteral("Die Einstellung kann nicht gespeichert werden: ") + QString::fromUtf8(e.what()));
    }
}

void TformConfigForm::bbSSHSaveClick()
{
    try {
        SaveCurrent(stSSH);
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("bbSSHSaveClick"), e);
        ShowError(QStringLiteral("Die Einstellung kann nicht gespeichert werden: ") + QString::fromUtf8(e.what()));
    }
}

void TformConfigForm::bbDBCancelClick() { ActivateTabAndShowData(); }

void TformConfigForm::bbSSHCancelClick() { ActivateTabAndShowData(); }

// ---- new, clone, delete, toggle -------------------------------------------------------------

void TformConfigForm::AutoSaveShown()
{
    // lHere is the row now current (the destination), and lLeft is the node whose values the
    // editor holds.
    const int lHere = TreeI(QStringLiteral("id"));
    const int lLeft = FShownNode;
    const TzentriveSettingsType lType = FShownType;
    kz::TkzDxMemData *lEditor = lType == stDB ? tDBSettings : lType == stSSH ? tSSHSettings : nullptr;
    // Nothing is saved when no node is shown, the editor is not in edit mode, or the shown node no
    // longer exists. Otherwise LocateNode makes the left row current, because SaveCurrent reads
    // the current tree row.
    if (FShownNode == 0 || !lEditor || !Editing(lEditor) || !LocateNode(FShownNode))
        return;
    const bool lWas = FMoving;
    FMoving = true;
    try {
        SaveCurrent(lType);
    } catch (const std::exception &e) {
        // An error is logged and shown but does not stop the move: the tree is still repositioned
        // below.
        kz::TkzLog::SendException(QStringLiteral("tTreeBeforeScroll"), e);
        ShowError(QStringLiteral("Die Einstellung kann nicht gespeichert werden: ") + QString::fromUtf8(e.what()));
    }
    // The row left may have got its node id just now.
    LocateNode(lHere == lLeft ? FShownNode : lHere);
    FMoving = lWas;
}

void TformConfigForm::bbNewClick()
{
    // Entry 0 creates a database row and entry 1 an SSH row; ItemIndex and lChoice.Index refer to
    // these positions.
    const QStringList lItems{QStringLiteral("Datenbankeinstellungen: Pq7Campus"),
                             QStringLiteral("SSH-Verbindungseinstellungen: Pq7Campus - AWS")};
    TzentriveDialogRequest lRequest;
    lRequest.Kind = TzentriveDialogKind::Choice;
    lRequest.Caption = QStringLiteral("Neue Einstellungen erstellen");
    lRequest.Text = QStringLiteral("Typ für neue Einstellungen auswählen");
    lRequest.Items = lItems;
    const TzentriveDialogReply lChoice = TzentriveDialogs::Ask(lRequest, [&] {
        auto *lDialog = findChild<QDialog *>(QStringLiteral("formNewSettingsSelect"));
        if (!lDialog)
            lDialog = new TformNewSettingsSelect(this, lRequest.Caption, lRequest.Text, lItems);
        auto *lSelect = static_cast<TformNewSettingsSelect *>(lDialog);
        lSelect->FormShow();
        const bool lOk = lSelect->exec() == QDialog::Accepted;
        return TzentriveDialogReply{lOk, {}, lSelect->ItemIndex()};
    });
    // Cancel, no choice, or an index outside 0..1 leaves everything as it was.
    if (!lChoice.Accepted || lChoice.Index < 0 || lChoice.Index > 1)
        return;
    const bool lDB = lChoice.Index == 0;
    const QString lKind = lDB ? QStringLiteral("db") : QStringLiteral("ssh");
    // The prompt is prefilled with a prefix for the chosen kind; the user completes it into the
    // short.
    const TzentriveDialogReply lShort = askText(this, QStringLiteral("Kürzel für die neue Einstellung"),
                                                QStringLiteral("Bezeichnung"),
                                                lDB ? QStringLiteral("db:mysql:p7:") : QStringLiteral("ssh:aws:p7:"));
    // On cancel the page is shown again for the current row, and no tree row is added.
    if (!lShort.Accepted) {
        ActivateTabAndShowData();
        return;
    }
    // The edits in the editor are stored into their own row before the new row becomes current.
    AutoSaveShown();
    FMoving = true;
    // Parent 1 or 2 by kind, recordid 0 (not stored), empty JSON object as data, and no active
    // value.
    AppendTreeRow(NewNodeID(), lDB ? 1 : 2, 0, lKind, QString(), QStringLiteral("{}"), QVariant(), lShort.Value);
    SyncTreeFocus();
    FMoving = false;
    ActivateTabAndShowData();
    // The short typed in the prompt becomes the alias that a save stores.
    kz::TkzDxMemData *lEditor = lDB ? tDBSettings : tSSHSettings;
    // Putting the editor into edit mode means leaving the row triggers AutoSaveShown, which stores
    // it through SaveCurrent.
    lEditor->Edit();
    lEditor->FieldByName(QStringLiteral("alias"))->SetAsString(lShort.Value.trimmed());
    (lDB ? FDBBinding : FSSHBinding)->ToWidgets();
    UpdateActions();
}

void TformConfigForm::bbCloneSettingClick()
{
    // Root rows cannot be cloned.
    if (CurrentIsRoot())
        return;
    const TzentriveDialogReply lCaption = askText(this, QStringLiteral("Kopie der aktuellen Einstellungen"),
                                                  QStringLiteral("Bezeichnung"), TreeS(QStringLiteral("caption")));
    if (!lCaption.Accepted)
        return;
    // The shown edits are saved first, so the clone copies the data just stored.
    AutoSaveShown();
    const int lParent = TreeI(QStringLiteral("parentid"));
    const QString lType = TreeS(QStringLiteral("settingstype"));
    const QString lData = TreeS(QStringLiteral("data"));
    const QString lShort = TreeS(QStringLiteral("short"));
    // A copy is not switched on until it is stored and switched on.
    FMoving = true;
    // The clone keeps the parent, type, data and short but has recordid 0. Its first save
    // therefore finds the original holding the short, and UniqueShort asks for another.
    AppendTreeRow(NewNodeID(), lParent, 0, lType, lCaption.Value, lData, QVariant(), lShort);
    SyncTreeFocus();
    FMoving = false;
    ActivateTabAndShowData();
    // FShownType was set by ActivateTabAndShowData for the clone's kind; without a known kind
    // nothing is edited.
    kz::TkzDxMemData *lEditor = FShownType == stDB ? tDBSettings : FShownType == stSSH ? tSSHSettings : nullptr;
    if (!lEditor)
        return;
    lEditor->Edit();
    lEditor->FieldByName(QStringLiteral("caption"))->SetAsString(lCaption.Value);
    (lEditor == tDBSettings ? FDBBinding : FSSHBinding)->ToWidgets();
    UpdateActions();
}

void TformConfigForm::bbDeleteSettingClick()
{
    if (CurrentIsRoot())
        return;
    if (!askQuestion(this, QStringLiteral("Rückfrage"),
                     QStringLiteral("Sollen die Einstellung wirklich ganz gelöscht werden?"), true))
        return;
    // recordid and the lowercased type are read before the tree row is deleted; the pair is the
    // key under which FNodeIDs holds the row.
    const int lRecordID = TreeI(QStringLiteral("recordid"));
    const QString lType = kz::kzLowerAZ(TreeS(QStringLiteral("settingstype")));
    try {
        // A row with recordid 0 exists only in the tree; only the tree row is removed.
        if (lRecordID > 0) {
            kz::IkzDatasetPtr lRow = kz::kzDSByID(Db(), QStringLiteral("settings"), lRecordID);
            // The host drops the connection it opened for the row while the row still exists.
            if (lRow->RecordCount() == 1 && lRow->AsS(QStringLiteral("active")) == QLatin1String("1"))
                FireConnectionEvent(lRow->AsS(QStringLiteral("short")), 0, lRow->AsS(QStringLiteral("data")));
        }
        // The editor's changes go with the row.
        FShownNode = 0;
        FShownType = stNone;
        // Imported JSON is cleared for both editors, not only the shown one.
        FImportedJson.clear();
        for (kz::TkzDxMemData *lEditor : {tDBSettings, tSSHSettings})
            if (Editing(lEditor))
                lEditor->Cancel();
        // The tree row is removed before the settings row.
        FMoving = true;
        tTree->Delete();
        SyncTreeFocus();
        FMoving = false;
        if (lRecordID > 0) {
            kz::kzDBCmd(Db())->DeleteByID(QStringLiteral("settings"), lRecordID);
            // Once the settings row is deleted, its (type, id) entry is removed so no node id
            // stays mapped to a row that is gone.
            FNodeIDs.remove(qMakePair(lType, lRecordID));
        }
    } catch (const std::exception &e) {
        // FMoving is reset in case the error came after the tree delete had raised it.
        FMoving = false;
        kz::TkzLog::SendException(QStringLiteral("bbDeleteSettingClick"), e);
        ShowError(QStringLiteral("Die Einstellung kann nicht gelöscht werden: ") + QString::fromUtf8(e.what()));
    }
    // When a root becomes current after the delete, page 0 of the stack is shown instead of an
    // editor.
    if (CurrentIsRoot())
        dxLayoutGroup1->setCurrentIndex(0);
    else
        ActivateTabAndShowData();
    UpdateActions();
}

void TformConfigForm::bbToggleActiveSettingClick()
{
    const int lRecordID = TreeI(QStringLiteral("recordid"));
    // Unsaved rows and roots cannot be switched.
    if (lRecordID == 0 || CurrentIsRoot())
        return;
    try {
        kz::TkzField *lActive = tTree->FieldByName(QStringLiteral("active"));
        // A null or empty active counts as 0; 1 and 0 swap, and any other value stays as it is.
        // Example: null becomes 1, and 1 becomes 0.
        const bool lEmpty = lActive->IsNull() || lActive->AsString().isEmpty();
        const int lOld = lEmpty ? 0 : lActive->AsInteger();
        const int lNew = lOld == 1 ? 0 : lOld == 0 ? 1 : lOld;
        FMoving = true;
        // The tree row changes before the database does.
        tTree->Edit();
        lActive->SetAsInteger(lNew);
        tTree->Post();
        FMoving = false;
        kz::IkzDatasetPtr lRow = kz::kzDSByID(Db(), QStringLiteral("settings"), lRecordID);
        // If the stored row has vanished, the tree keeps the new value and no event is fired.
        if (lRow->RecordCount() != 1)
            return;
        kz::kzDBCmd(Db(), QStringLiteral("UPDATE settings SET active = :active WHERE id = :id"),
                    {{QStringLiteral("active"), lNew}, {QStringLiteral("id"), lRecordID}})
            ->Execute();
        // The host is sent the tree row's data together with the new active value.
        FireConnectionEvent(lRow->AsS(QStringLiteral("short")), lNew, TreeS(QStringLiteral("data")));
    } catch (const std::exception &e) {
        FMoving = false;
        kz::TkzLog::SendException(QStringLiteral("bbToggleActiveSettingClick"), e);
        ShowError(QStringLiteral("Die Einstellung kann nicht umgeschaltet werden: ") + QString::fromUtf8(e.what()));
    }
    UpdateActions();
}

// ---- export and import ---------------------------------------------------------------------

void TformConfigForm::bbExportDataClick()
{
    const TzentriveSettingsType lType = CurSettingsType();
    const kz::IkzDSRecordPtr lRecord = CurSettingsTable();
    if (lType == stNone || !lRecord)
        return;
    kz::TkzDxMemData *lTable = lType == stDB ? tDBSettings : tSSHSettings;
    const TFileKind lKind = fileKindOf(lType);
    // The caption names the file; without one, the kind's text is used.
    QString lName = lTable->FieldByName(QStringLiteral("caption"))->AsString();
    if (lName.isEmpty())
        lName = CurSettingsTypeStr();
    TzentriveDialogRequest lRequest;
    lRequest.Kind = TzentriveDialogKind::SaveFile;
    lRequest.Caption = lType == stDB ? QStringLiteral("Einstellungen exportieren") : QStringLiteral("SSH-Einstellungen expotieren");
    lRequest.Folder = ExportFolder();
    lRequest.Value = lName;
    lRequest.Filter = lKind.Filter;
    const TzentriveDialogReply lFile = TzentriveDialogs::Ask(lRequest, [&] {
        const QString lChosen = QFileDialog::getSaveFileName(
            this, lRequest.Caption, lRequest.Folder + QLatin1Char('/') + lName + QLatin1Char('.') + lKind.Extension,
            lKind.Filter);
        return TzentriveDialogReply{!lChosen.isEmpty(), lChosen, -1};
    });
    if (!lFile.Accepted || lFile.Value.isEmpty())
        return;
    QString lPath = lFile.Value;
    // An extension is appended only when the chosen name has none: "prod" becomes
    // "prod.dbsetting", while "prod.txt" is kept as it is.
    if (QFileInfo(lPath).suffix().isEmpty())
        lPath += QLatin1Char('.') + lKind.Extension;
    // The password goes into the file only when the user answers Yes.
    const bool lWithPassword = askQuestion(
        this, QStringLiteral("Passwort exportieren?"),
        QStringLiteral("Soll das Passwort mit exportiert werden? Es steht dann lesbar in der Datei."), false);
    try {
        // The export holds the editor's current values, even unsaved ones, plus the keys of the
        // tree row's data that no field shows.
        const QByteArray lText = EditorJson(lTable, lWithPassword, TreeS(QStringLiteral("data"))).toUtf8();
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier file as it was.
        QSaveFile lOut(lPath);
        if (!lOut.open(QIODevice::WriteOnly))
            kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(lPath, lOut.errorString()));
        lOut.setPermissions(cOwnerOnly);
        lOut.write(lText);
        if (!lOut.commit())
            kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(lPath, lOut.errorString()));
        // Permissions are set again on the final path after the commit.
        QFile::setPermissions(lPath, cOwnerOnly);
        // Only the path is logged, not the content.
        kz::TkzLog::Send(QStringLiteral("Einstellungen exportiert"), lPath);
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("bbExportDataClick"), e);
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TformConfigForm::bbImportDataClick()
{
    const TzentriveSettingsType lType = CurSettingsType();
    if (lType == stNone)
        return;
    kz::TkzDxMemData *lTable = lType == stDB ? tDBSettings : tSSHSettings;
    const TFileKind lKind = fileKindOf(lType);
    TzentriveDialogRequest lRequest;
    lRequest.Kind = TzentriveDialogKind::OpenFile;
    lRequest.Caption = lType == stDB ? QStringLiteral("Einstellungen importieren") : QStringLiteral("SSH-Einstellungen importieren");
    lRequest.Folder = ExportFolder();
    lRequest.Filter = lKind.Filter;
    const TzentriveDialogReply lFile = TzentriveDialogs::Ask(lRequest, [&] {
        const QString lChosen = QFileDialog::getOpenFileName(this, lRequest.Caption, lRequest.Folder, lKind.Filter);
        return TzentriveDialogReply{!lChosen.isEmpty(), lChosen, -1};
    });
    // With no record in the editor there is nothing to import into.
    if (!lFile.Accepted || lFile.Value.isEmpty() || lTable->IsEmpty())
        return;
    QFile lIn(lFile.Value);
    if (!lIn.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(lFile.Value, lIn.errorString()));
        return;
    }
    const QByteArray lText = lIn.readAll();
    // The file is checked as a JSON object before the editor is touched; text that is not an
    // object is rejected with a message.
    QJsonParseError lError{};
    const QJsonDocument lDoc = QJsonDocument::fromJson(lText, &lError);
    if (lError.error != QJsonParseError::NoError || !lDoc.isObject()) {
        ShowError(QStringLiteral("Die Datei „%1“ enthält keine gültigen Einstellungen.").arg(lFile.Value));
        return;
    }
    try {
        // Edit mode lets the imported values be posted and makes leaving the row auto-save them.
        if (lTable->State() == kz::TkzDataSetState::dsBrowse)
            lTable->Edit();
        kz::kzDSRecord(lTable)->FromJson(kz::kzJson(QString::fromUtf8(lText)));
        // The file's keys that no field shows go with the next save.
        FImportedJson.insert(lTable, QString::fromUtf8(lText));
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("bbImportDataClick"), e);
        ShowError(QString::fromUtf8(e.what()));
    }
    // The widgets are refreshed even if FromJson threw, so they show whatever the record holds.
    if (lType == stDB) {
        FDBBinding->ToWidgets();
        ShowSSHCombo();
        // The combo follows the imported tunnel, so a save keeps it.
        FLoading = true;
        SelectSSHComboByShort(lDoc.object().value(QStringLiteral("sshshort")).toString());
        FLoading = false;
    } else {
        FSSHBinding->ToWidgets();
    }
    UpdateActions();
}

} // namespace setupdesk
