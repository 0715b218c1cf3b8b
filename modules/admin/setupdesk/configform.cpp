/*
 * Edits the stored connection settings of the program database: a tree lists every row of table
 * settings whose type is db or ssh under two fixed root nodes, and focusing a node loads that
 * row's JSON data into a one-record in-memory editor table (tDBSettings or tSSHSettings) shown on
 * a page of the stacked widget. Editor bindings carry values between those tables and the widgets,
 * and the tables' state changes drive which save and cancel buttons are enabled. Leaving a node
 * whose editor was shown calls AutoSaveShown before the next node is loaded. The flags
 * FInitialized, FMoving and FLoading make the handlers ignore focus changes and combo choices that
 * the code itself causes while building, moving or loading. A status bar widget with a small glyph
 * shows the outcome of connection tests.
 */
#include "modules/admin/setupdesk/configform.h"
#include "modules/admin/setupdesk/editorbinding.h"
#include "modules/admin/setupdesk/settingstree.h"

#include "framework/forms/zentrivedialogs.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzmemdata.h"
#include "Common/grid/kzcombo.h"
#include "Common/json/kzjson.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"
#include "Common/system/kzmessagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace setupdesk {

namespace {
// Column definitions of the tree table; each entry is a prefix, an underscore and a field name,
// and the code reads the field by the part after the underscore, so i_id is FieldByName("id").
const char *const cTreeFields = "i_id;i_parentid;i_recordid;s255_caption;m_data;s50_settingstype;i_active;s50_short";
// Columns of the database editor; their names after the prefix are the keys read from a settings
// row's JSON data and the names the edits are bound to.
const char *const cDBFields = "s50_alias;s255_caption;s255_desc;s50_database;s255_host;s255_username;s255_password;"
                              "s20_port;b_usessh;s50_provider;s50_dbtype;s50_sshshort";
// Columns of the SSH editor, in the same form as the database columns.
const char *const cSSHFields =
    "s50_alias;s255_caption;s255_desc;s255_host;s255_username;s255_password;s20_port;s255_privatekeyfile";

// Returns a bold copy of the font, leaving the caller's font unchanged.
QFont boldFont(const QFont &mFont)
{
    QFont lFont = mFont;
    lFont.setBold(true);
    return lFont;
}

// An editor page: a row of four tool buttons (a plain row, so the page's width always shows
// them all), a headline, and edits bound to the editor table.
class TEditorPage
{
public:
    // Page has no parent here; it is reparented when the returned widget is added to the stacked
    // widget, while the TEditorPage itself is a local helper that is gone once the page is built.
    TEditorPage(const QString &mName, const QString &mHeadline, TEditorBinding *mBinding, const QString &mEditPrefix)
        : Page(new QWidget), Layout(new QVBoxLayout(Page)), FBinding(mBinding), FPrefix(mEditPrefix)
    {
        Page->setObjectName(mName);
        auto *lBar = new QWidget(Page);
        FBar = new QHBoxLayout(lBar);
        FBar->setContentsMargins(0, 0, 0, 0);
        FBar->setSpacing(2);
        Layout->addWidget(lBar);
        auto *lHead = new QLabel(mHeadline, Page);
        lHead->setFont(boldFont(Page->font()));
        Layout->addWidget(lHead);
    }
    // The action belongs to Page and is shown by an auto-raised tool button with its text beside
    // the icon; it is returned so the form can connect it and enable or disable it.
    QAction *AddAction(const QString &mName, const QIcon &mIcon, const QString &mText)
    {
        auto *lAction = new QAction(mIcon, mText, Page);
        lAction->setObjectName(mName);
        lAction->setToolTip(mText);
        auto *lButton = new QToolButton(Page);
        lButton->setDefaultAction(lAction);
        lButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        lButton->setAutoRaise(true);
        FBar->addWidget(lButton);
        return lAction;
    }
    // The stretch after the last button keeps the row left-aligned, so call this once after the
    // last AddAction.
    void EndActions() { FBar->addStretch(1); }
    // The edit is named prefix plus field, e.g. "ed_" and "host" give ed_host, and it is bound to
    // that field of the binding's table; Page is the parent when mLayout is not yet under a
    // widget.
    QLineEdit *AddEdit(QFormLayout *mLayout, const QString &mLabel, const QString &mField, bool mPassword = false)
    {
        auto *lEdit = new QLineEdit(mLayout->parentWidget() ? mLayout->parentWidget() : Page);
        lEdit->setObjectName(FPrefix + mField);
        if (mPassword)
            lEdit->setEchoMode(QLineEdit::Password);
        mLayout->addRow(mLabel, lEdit);
        FBinding->Bind(lEdit, mField);
        return lEdit;
    }
    // Public so the page builders can add further rows, boxes and stretches below the headline.
    QWidget *Page;
    QVBoxLayout *Layout;

private:
    QHBoxLayout *FBar;
    TEditorBinding *FBinding;
    QString FPrefix;
};
} // namespace

// ---- status --------------------------------------------------------------------------------

TGlyphStatus::TGlyphStatus(QWidget *mParent) : QWidget(mParent), FGlyph(new QLabel(this)), FText(new QLabel(this))
{
    // imageIndex starts at -1, which SetStatus treats as no glyph.
    setObjectName(QStringLiteral("RzGlyphStatus1"));
    setProperty("imageIndex", -1);
    FGlyph->setObjectName(QStringLiteral("RzGlyphStatus1Glyph"));
    FText->setObjectName(QStringLiteral("RzGlyphStatus1Text"));
    FGlyph->setFixedSize(12, 12);
    FText->setTextFormat(Qt::PlainText); // connection errors come from the servers
    auto *lLayout = new QHBoxLayout(this);
    lLayout->setContentsMargins(4, 0, 4, 0);
    lLayout->setSpacing(4);
    lLayout->addWidget(FGlyph);
    lLayout->addWidget(FText);
}

// Tooltips are drawn here instead of by QWidget: the text is HTML-escaped and wrapped in a
// pre-wrap paragraph, so plain multi-line text keeps its line breaks and is never read as rich
// text. An empty tooltip hides any tip still on screen, and returning true keeps the default
// tooltip from appearing as well.
bool TGlyphStatus::event(QEvent *mEvent)
{
    if (mEvent->type() == QEvent::ToolTip) {
        const QString lTip = toolTip();
        if (lTip.isEmpty()) {
            QToolTip::hideText();
        } else {
            const auto *lHelp = static_cast<QHelpEvent *>(mEvent);
            QToolTip::showText(lHelp->globalPos(),
                               QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(lTip.toHtmlEscaped()), this);
        }
        return true;
    }
    return QWidget::event(mEvent);
}

// The index is stored both in FImageIndex and in the imageIndex property, so it can be read back
// either way.
void TGlyphStatus::SetStatus(int mImageIndex, const QString &mText)
{
    FImageIndex = mImageIndex;
    setProperty("imageIndex", mImageIndex);
    // 1 tick, 2 cross, 3 note
    static const QStyle::StandardPixmap lPixmaps[] = {QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
                                                      QStyle::SP_MessageBoxInformation};
    // Only 1 to 3 pick a pixmap, e.g. 2 gives lPixmaps[1], the cancel icon; 0, -1 or any other
    // value clears the glyph and leaves only the text.
    if (mImageIndex >= 1 && mImageIndex <= 3)
        FGlyph->setPixmap(style()->standardIcon(lPixmaps[mImageIndex - 1]).pixmap(12, 12));
    else
        FGlyph->clear();
    FText->setText(mText);
}

QString TGlyphStatus::Text() const { return FText->text(); }

// ---- form ----------------------------------------------------------------------------------

TformConfigForm::TformConfigForm(zentrive::IzentriveModule *mModule) : zentrive::TformModule(mModule)
{
    // The three tables are children of the form, so they are freed with it, and they are opened
    // before FormCreate because the tree model and the editor bindings built there work on them.
    setObjectName(QStringLiteral("formConfigForm"));
    tTree = kz::TkzDxMemData::CreateTable(QString::fromLatin1(cTreeFields));
    tTree->setParent(this);
    tTree->setObjectName(QStringLiteral("tTree"));
    tDBSettings = kz::TkzDxMemData::CreateTable(QString::fromLatin1(cDBFields));
    tDBSettings->setParent(this);
    tDBSettings->setObjectName(QStringLiteral("tDBSettings"));
    tSSHSettings = kz::TkzDxMemData::CreateTable(QString::fromLatin1(cSSHFields));
    tSSHSettings->setParent(this);
    tSSHSettings->setObjectName(QStringLiteral("tSSHSettings"));
    tTree->Open();
    tDBSettings->Open();
    tSSHSettings->Open();
    FormCreate();
}

// FInitialized goes false first so that focus changes raised during teardown are ignored by
// cxDBTreeList1FocusedNodeChanged.
TformConfigForm::~TformConfigForm()
{
    FInitialized = false;
    // The model goes before the table it reads.
    if (cxDBTreeList1)
        cxDBTreeList1->SetSourceModel(nullptr);
    // The model is deleted explicitly here, while tTree, a child of the form, is still alive.
    delete FTreeModel;
    FTreeModel = nullptr;
}

// The base part runs first, before toolbar1, ImageList, ContentLayout and StatusBar1 are used, and
// FInitialized stays false until the whole form is built.
void TformConfigForm::FormCreate()
{
    TformModule::FormCreate();
    FInitialized = false;

    // Module toolbar.
    bbNew = toolbar1->addAction(ImageList.value(zentrive::imgNew), QStringLiteral("Verbindung hinzufügen"));
    // The shortcut fires only while focus is inside the form; addAction below puts the action on
    // the form itself for that.
    bbNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    bbNew->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    bbCloneSetting = toolbar1->addAction(ImageList.value(zentrive::imgCopy), QStringLiteral("Einstellungen klonen"));
    bbDeleteSetting =
        toolbar1->addAction(ImageList.value(zentrive::imgDeleteList), QStringLiteral("Einstellungen löschen"));
    bbRefresh =
        toolbar1->addAction(ImageList.value(zentrive::imgApply), QStringLiteral("Einstellunge aktualisieren"));
    // Created on its own rather than on the toolbar, so it is reachable only from the tree's
    // context menu.
    bbToggleActiveSetting = new QAction(ImageList.value(zentrive::imgFeature),
                                        QStringLiteral("Einstellung aktivieren / deaktivieren"), this);
    bbNew->setObjectName(QStringLiteral("bbNew"));
    bbCloneSetting->setObjectName(QStringLiteral("bbCloneSetting"));
    bbDeleteSetting->setObjectName(QStringLiteral("bbDeleteSetting"));
    bbRefresh->setObjectName(QStringLiteral("bbRefresh"));
    bbToggleActiveSetting->setObjectName(QStringLiteral("bbToggleActiveSetting"));
    // Each action's tooltip repeats its text.
    for (QAction *lAction : {bbNew, bbCloneSetting, bbDeleteSetting, bbRefresh, bbToggleActiveSetting})
        lAction->setToolTip(lAction->text());
    addAction(bbNew);
    connect(bbNew, &QAction::triggered, this, &TformConfigForm::bbNewClick);
    connect(bbCloneSetting, &QAction::triggered, this, &TformConfigForm::bbCloneSettingClick);
    connect(bbDeleteSetting, &QAction::triggered, this, &TformConfigForm::bbDeleteSettingClick);
    // Refresh rebuilds the tree and editors from the database, dropping what is shown.
    connect(bbRefresh, &QAction::triggered, this, &TformConfigForm::InitializeSettings);
    connect(bbToggleActiveSetting, &QAction::triggered, this, &TformConfigForm::bbToggleActiveSettingClick);
    RzToolButtonMain2->hide();

    // Tree on the left, details on the right, fixed splitter.
    auto *lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setObjectName(QStringLiteral("Splitter1"));
    lSplitter->setChildrenCollapsible(false);
    auto *lLeft = new QWidget(lSplitter);
    auto *lLeftLayout = new QVBoxLayout(lLeft);
    lLeftLayout->setContentsMargins(0, 0, 0, 0);
    auto *lTreeLabel = new QLabel(QStringLiteral("Einstellungen"), lLeft);
    lTreeLabel->setFont(boldFont(font()));
    lLeftLayout->addWidget(lTreeLabel);
    cxDBTreeList1 = new TSettingsTreeView(lLeft);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    // The model reads tTree; nodes are keyed by id and parentid, and -1 is the parent value of the
    // two root rows appended in InitializeSettings.
    FTreeModel = new TSettingsTreeModel(tTree, this);
    cxDBTreeList1->SetSourceModel(FTreeModel);
    cxDBTreeList1->SetKeyFields(QStringLiteral("id"), QStringLiteral("parentid"), -1);
    // Four columns are created from tree fields; the predicate is true for caption alone.
    cxDBTreeList1->CreateColumns({QStringLiteral("caption"), QStringLiteral("id"), QStringLiteral("parentid"),
                                  QStringLiteral("active")},
                                 [](const QString &mField) { return mField == QLatin1String("caption"); });
    cxDBTreeList1->header()->hide();
    cxDBTreeList1->header()->setStretchLastSection(true);
    cxDBTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeList1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view shows nodes sorted case-insensitively by the first column, whatever order the rows
    // have in tTree.
    cxDBTreeList1->FilterProxy()->setSortCaseSensitivity(Qt::CaseInsensitive);
    cxDBTreeList1->FilterProxy()->sort(0, Qt::AscendingOrder);
    cxDBTreeList1->setContextMenuPolicy(Qt::CustomContextMenu);
    lLeftLayout->addWidget(cxDBTreeList1, 1);

    TreePopupMenu = new QMenu(this);
    TreePopupMenu->setObjectName(QStringLiteral("TreePopupMenu"));
    TreePopupMenu->addAction(bbCloneSetting);
    TreePopupMenu->addAction(bbDeleteSetting);
    TreePopupMenu->addAction(bbToggleActiveSetting);
    // The menu opens at the click point, mapped from viewport to screen coordinates.
    connect(cxDBTreeList1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &mPos) { TreePopupMenu->popup(cxDBTreeList1->viewport()->mapToGlobal(mPos)); });
    // Focus changes in the tree are what load a settings row into its editor.
    connect(cxDBTreeList1, &kz::TkzTreeListView::FocusedNodeChanged, this,
            &TformConfigForm::cxDBTreeList1FocusedNodeChanged);

    auto *lRight = new QWidget(lSplitter);
    auto *lRightLayout = new QVBoxLayout(lRight);
    lRightLayout->setContentsMargins(0, 0, 0, 0);
    auto *lDetailLabel = new QLabel(QStringLiteral("Details"), lRight);
    lDetailLabel->setFont(boldFont(font()));
    lRightLayout->addWidget(lDetailLabel);
    // Page order matters: 0 is "nothing selected", 1 the database page, 2 the SSH page, and
    // CurSettingsType maps these indexes back to a settings type.
    dxLayoutGroup1 = new QStackedWidget(lRight);
    dxLayoutGroup1->setObjectName(QStringLiteral("dxLayoutGroup1"));
    auto *lNothing = new QLabel(QStringLiteral("nichts ausgewählt"), dxLayoutGroup1);
    lNothing->setObjectName(QStringLiteral("lblNothing"));
    lNothing->setAlignment(Qt::AlignCenter);
    dxLayoutGroup1->addWidget(lNothing);
    dxLayoutGroup1->addWidget(CreateDBPage());
    dxLayoutGroup1->addWidget(CreateSSHPage());
    lRightLayout->addWidget(dxLayoutGroup1, 1);
    lSplitter->addWidget(lLeft);
    lSplitter->addWidget(lRight);
    // Only the right pane grows with the window, and the disabled handle keeps the user from
    // dragging the splitter.
    lSplitter->setStretchFactor(0, 0);
    lSplitter->setStretchFactor(1, 1);
    lSplitter->setSizes({220, 640});
    lSplitter->handle(1)->setEnabled(false);
    ContentLayout->addWidget(lSplitter, 1);

    // Status of the connection tests.
    RzGlyphStatus1 = new TGlyphStatus(StatusBar1);
    StatusBar1->addPermanentWidget(RzGlyphStatus1);
    // Single shot: each start of Timer1 calls Timer1Timer once, 3000 ms later.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TformConfigForm::Timer1Timer);

    // Entering or leaving edit state in either editor table re-evaluates the save and cancel
    // buttons.
    connect(tDBSettings, &kz::TkzDataSet::StateChanged, this, [this] { UpdateActions(); });
    connect(tSSHSettings, &kz::TkzDataSet::StateChanged, this, [this] { UpdateActions(); });
    // Runs once with the finished widgets before FInitialized lets the focus handler react.
    UpdateActions();
    FInitialized = true;
}

QWidget *TformConfigForm::CreateDBPage()
{
    // The binding owns the link between tDBSettings and the page's widgets; every edit on this
    // page is bound through it with the prefix ed_.
    FDBBinding = new TEditorBinding(tDBSettings, this);
    TEditorPage lPage(QStringLiteral("pageDB"), QStringLiteral("Datenbankeinstellungen"), FDBBinding,
                      QStringLiteral("ed_"));
    bbDBSave = lPage.AddAction(QStringLiteral("bbDBSave"), ImageList.value(zentrive::imgSave), QStringLiteral("Speichern"));
    bbDBCancel =
        lPage.AddAction(QStringLiteral("bbDBCancel"), ImageList.value(zentrive::imgCancel), QStringLiteral("Abbrechen"));
    bbDBExport = lPage.AddAction(QStringLiteral("bbDBExport"), ImageList.value(zentrive::imgDownload),
                                 QStringLiteral("Einstellungen exportieren"));
    bbDBImport = lPage.AddAction(QStringLiteral("bbDBImport"), ImageList.value(zentrive::imgUpload),
                                 QStringLiteral("Einstellungen importieren"));
    lPage.EndActions();
    connect(bbDBSave, &QAction::triggered, this, &TformConfigForm::bbDBSaveClick);
    connect(bbDBCancel, &QAction::triggered, this, &TformConfigForm::bbDBCancelClick);
    connect(bbDBExport, &QAction::triggered, this, &TformConfigForm::bbExportDataClick);
    connect(bbDBImport, &QAction::triggered, this, &TformConfigForm::bbImportDataClick);

    auto *lForm = new QFormLayout;
    lPage.Layout->addLayout(lForm);
    lPage.AddEdit(lForm, QStringLiteral("DB-Alias"), QStringLiteral("alias"))->setFont(boldFont(font()));
    lPage.AddEdit(lForm, QStringLiteral("DB-Bezeichnung"), QStringLiteral("caption"));
    lPage.AddEdit(lForm, QStringLiteral("DB-Beschreibung"), QStringLiteral("desc"));
    // The first item has empty text and data so that a missing dbtype shows nothing; the other
    // items store "1" to "3" as their data.
    cbDBType = new QComboBox(lPage.Page);
    cbDBType->setObjectName(QStringLiteral("cbDBType"));
    cbDBType->addItem(QString(), QString());
    cbDBType->addItem(QStringLiteral("MySQL / MariaDB"), QStringLiteral("1"));
    cbDBType->addItem(QStringLiteral("SQLite"), QStringLiteral("2"));
    cbDBType->addItem(QStringLiteral("SQL Server"), QStringLiteral("3"));
    lForm->addRow(QStringLiteral("Datenbanktyp"), cbDBType);
    FDBBinding->Bind(cbDBType, QStringLiteral("dbtype"));

    auto *lServer = new QGroupBox(QStringLiteral("Datenbankserver"), lPage.Page);
    lServer->setObjectName(QStringLiteral("grpDBServer"));
    auto *lServerForm = new QFormLayout(lServer);
    FDBHost = lPage.AddEdit(lServerForm, QStringLiteral("Hostname / -adresse"), QStringLiteral("host"));
    FDBDatabase = lPage.AddEdit(lServerForm, QStringLiteral("Datenbank"), QStringLiteral("database"));
    FDBPort = lPage.AddEdit(lServerForm, QStringLiteral("Port"), QStringLiteral("port"));
    FDBUser = lPage.AddEdit(lServerForm, QStringLiteral("Benutzername"), QStringLiteral("username"));
    FDBPassword = lPage.AddEdit(lServerForm, QStringLiteral("Passwort"), QStringLiteral("password"), true);
    lPage.Layout->addWidget(lServer);

    // The check box is bound to usessh, and OnEdited below shows or hides the SSH row when the
    // user changes it.
    cxDBCheckBox1 = new QCheckBox(QStringLiteral("SSH verwenden"), lPage.Page);
    cxDBCheckBox1->setObjectName(QStringLiteral("cxDBCheckBox1"));
    FDBBinding->Bind(cxDBCheckBox1, QStringLiteral("usessh"));
    lPage.Layout->addWidget(cxDBCheckBox1);
    auto *lSSHRow = new QFormLayout;
    // The SSH combo is not bound; a user's choice is written to the field sshshort by the
    // activated handler, which puts the table into edit state when it was browsing and stores the
    // chosen SSH row's short, or an empty string when nothing resolves. It does nothing while
    // FLoading is set or the table is empty.
    cxComboBox1 = new kz::TkzComboBox(lPage.Page);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->setEditable(false);
    FSSHComboLabel = new QLabel(QStringLiteral("SSH-Verbindung"), lPage.Page);
    lSSHRow->addRow(FSSHComboLabel, cxComboBox1);
    lPage.Layout->addLayout(lSSHRow);
    connect(cxComboBox1, &QComboBox::activated, this, [this] {
        if (FLoading || tDBSettings->IsEmpty())
            return;
        if (tDBSettings->State() == kz::TkzDataSetState::dsBrowse)
            tDBSettings->Edit();
        tDBSettings->FieldByName(QStringLiteral("sshshort"))->SetAsString(GetSSHShortByComboIndex());
    });
    // Called by the binding after the user edits a field; only usessh has an effect here.
    FDBBinding->OnEdited = [this](const QString &mField) {
        if (mField == QLatin1String("usessh"))
            ShowSSHCombo();
    };

    auto *lTest = new QPushButton(QStringLiteral("Verbindung testen"), lPage.Page);
    lTest->setObjectName(QStringLiteral("btnTestConnection"));
    connect(lTest, &QPushButton::clicked, this, &TformConfigForm::btnTestConnectionClick);
    lPage.Layout->addWidget(lTest, 0, Qt::AlignLeft);
    lPage.Layout->addStretch(1);
    return lPage.Page;
}

QWidget *TformConfigForm::CreateSSHPage()
{
    // Built like the database page, with the prefix edssh_, a key file field and no SSH combo.
    FSSHBinding = new TEditorBinding(tSSHSettings, this);
    TEditorPage lPage(QStringLiteral("pageSSH"), QStringLiteral("SSH-Verbindung"), FSSHBinding, QStringLiteral("edssh_"));
    bbSSHSave =
        lPage.AddAction(QStringLiteral("bbSSHSave"), ImageList.value(zentrive::imgSave), QStringLiteral("Speichern"));
    bbSSHCancel =
        lPage.AddAction(QStringLiteral("bbSSHCancel"), ImageList.value(zentrive::imgCancel), QStringLiteral("Abbrechen"));
    bbSSHExport = lPage.AddAction(QStringLiteral("bbSSHExport"), ImageList.value(zentrive::imgDownload),
                                  QStringLiteral("SSH-Einstellungen expotieren"));
    bbSSHImport = lPage.AddAction(QStringLiteral("bbSSHImport"), ImageList.value(zentrive::imgUpload),
                                  QStringLiteral("SSH-Einstellungen importieren"));
    lPage.EndActions();
    connect(bbSSHSave, &QAction::triggered, this, &TformConfigForm::bbSSHSaveClick);
    connect(bbSSHCancel, &QAction::triggered, this, &TformConfigForm::bbSSHCancelClick);
    connect(bbSSHExport, &QAction::triggered, this, &TformConfigForm::bbExportDataClick);
    connect(bbSSHImport, &QAction::triggered, this, &TformConfigForm::bbImportDataClick);

    auto *lForm = new QFormLayout;
    lPage.Layout->addLayout(lForm);
    lPage.AddEdit(lForm, QStringLiteral("SSH-Alias"), QStringLiteral("alias"))->setFont(boldFont(font()));
    lPage.AddEdit(lForm, QStringLiteral("SSH-Bezeichnung"), QStringLiteral("caption"));
    lPage.AddEdit(lForm, QStringLiteral("SSH-Beschreibung"), QStringLiteral("desc"));
    auto *lServer = new QGroupBox(QStringLiteral("SSH-Server"), lPage.Page);
    lServer->setObjectName(QStringLiteral("grpSSHServer"));
    auto *lServerForm = new QFormLayout(lServer);
    FSSHHost = lPage.AddEdit(lServerForm, QStringLiteral("Hostname / -adresse"), QStringLiteral("host"));
    FSSHPort = lPage.AddEdit(lServerForm, QStringLiteral("Port"), QStringLiteral("port"));
    FSSHUser = lPage.AddEdit(lServerForm, QStringLiteral("Benutzername"), QStringLiteral("username"));
    FSSHPassword = lPage.AddEdit(lServerForm, QStringLiteral("Passwort"), QStringLiteral("password"), true);
    FSSHKeyFile = lPage.AddEdit(lServerForm, QStringLiteral("Private-Key-File (ohne .key/.ppk)"),
                                QStringLiteral("privatekeyfile"));
    lPage.Layout->addWidget(lServer);
    auto *lTest = new QPushButton(QStringLiteral("Verbindung testen"), lPage.Page);
    lTest->setObjectName(QStringLiteral("btnTestSSHConnection"));
    connect(lTest, &QPushButton::clicked, this, &TformConfigForm::btnTestSSHConnectionClick);
    lPage.Layout->addWidget(lTest, 0, Qt::AlignLeft);
    lPage.Layout->addStretch(1);
    return lPage.Page;
}

// ---- tree ----------------------------------------------------------------------------------

kz::TkzConnectionPtr TformConfigForm::Db()
{
    // Raises an error rather than returning null, both without a module and without a connection,
    // so callers need only catch.
    kz::TkzConnectionPtr lDb = FModule ? FModule->dbZentrive() : nullptr;
    if (!lDb)
        kz::kzRaise(QStringLiteral("Die Programmdatenbank (zentrive.db) ist nicht verbunden."));
    return lDb;
}

// Each call returns the next value of FNodeCounter.
int TformConfigForm::NewNodeID() { return ++FNodeCounter; }

// A tree id is kept per pair of type and settings id in FNodeIDs, which InitializeSettings never
// clears, so a row keeps its node id across refreshes; e.g. ("db", 5) gets the next counter value
// on first sight, say 7, and 7 again on every later reload. The type is part of the key, so a db
// row and an ssh row with the same id get different nodes; other types give 0.
int TformConfigForm::GetSettingsTreeID(const kz::IkzDatasetPtr &mRow)
{
    const QString lType = kz::kzLowerAZ(mRow->AsS(QStringLiteral("settingstype")));
    if (lType != QLatin1String("db") && lType != QLatin1String("ssh"))
        return 0;
    const QPair<QString, int> lKey(lType, int(mRow->AsI(QStringLiteral("id"))));
    auto it = FNodeIDs.find(lKey);
    if (it == FNodeIDs.end())
        it = FNodeIDs.insert(lKey, NewNodeID());
    return it.value();
}

// db rows go under root 1, ssh rows under root 2; 0 marks a type the tree does not show.
int TformConfigForm::GetSettingsParentID(const kz::IkzDatasetPtr &mRow) const
{
    const QString lType = kz::kzLowerAZ(mRow->AsS(QStringLiteral("settingstype")));
    return lType == QLatin1String("db") ? 1 : lType == QLatin1String("ssh") ? 2 : 0;
}

// Null strings, an invalid or null mActive and a negative mRecordID leave their fields null, as
// they are for the two root rows.
void TformConfigForm::AppendTreeRow(int mID, int mParent, int mRecordID, const QString &mType,
                                    const QString &mCaption, const QString &mData, const QVariant &mActive,
                                    const QString &mShort)
{
    tTree->Append();
    tTree->FieldByName(QStringLiteral("id"))->SetAsInteger(mID);
    tTree->FieldByName(QStringLiteral("parentid"))->SetAsInteger(mParent);
    if (mRecordID >= 0)
        tTree->FieldByName(QStringLiteral("recordid"))->SetAsInteger(mRecordID);
    tTree->FieldByName(QStringLiteral("caption"))->SetAsString(mCaption);
    if (!mType.isNull())
        tTree->FieldByName(QStringLiteral("settingstype"))->SetAsString(mType);
    if (!mData.isNull())
        tTree->FieldByName(QStringLiteral("data"))->SetAsString(mData);
    if (!mActive.isNull() && mActive.isValid())
        tTree->FieldByName(QStringLiteral("active"))->SetValue(mActive);
    if (!mShort.isNull())
        tTree->FieldByName(QStringLiteral("short"))->SetAsString(mShort);
    tTree->Post();
}

// FMoving silences the focus handler while everything is rebuilt; clearing FShownNode first means
// no auto-save runs for the node shown before. After the two roots, rows are read in id order and
// rows with an unknown type are skipped; on a read error the message is shown and the tree keeps
// only the roots.
void TformConfigForm::InitializeSettings()
{
    FMoving = true;
    dxLayoutGroup1->setCurrentIndex(0);
    FShownNode = 0;
    FShownType = stNone;
    FImportedJson.clear();
    tDBSettings->Close();
    tDBSettings->Open();
    tSSHSettings->Close();
    tSSHSettings->Open();
    tTree->Close();
    tTree->Open();
    AppendTreeRow(1, -1, -1, QString(), QStringLiteral("Datenbanken"), QString(), QVariant(), QString());
    AppendTreeRow(2, -1, -1, QString(), QStringLiteral("SSH-Verbindungen"), QString(), QVariant(), QString());
    try {
        kz::IkzDatasetPtr lRows = kz::kzDSFromSQL(Db(), QStringLiteral("SELECT * FROM settings ORDER BY id"));
        // The lambda reads the fields from lRows' current record rather than from its argument.
        lRows->ForEach([this, &lRows](const kz::IkzDSRecordPtr &) {
            const int lParent = GetSettingsParentID(lRows);
            if (lParent == 0)
                return;
            AppendTreeRow(GetSettingsTreeID(lRows), lParent, int(lRows->AsI(QStringLiteral("id"))),
                          lRows->AsS(QStringLiteral("settingstype")), lRows->AsS(QStringLiteral("caption")),
                          lRows->AsS(QStringLiteral("data")), lRows->AsV(QStringLiteral("active")), QString());
        });
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("InitializeSettings"), e);
        ShowError(QStringLiteral("Die Einstellungen können nicht gelesen werden: ") + QString::fromUtf8(e.what()));
    }
    cxDBTreeList1->expandAll();
    FMoving = false;
    FocusFirstTreeEntry();
    UpdateActions();
}

// CanFocusCheck is off so the view accepts this focus change, and FMoving keeps the handler from
// loading an editor; the first row of tTree is the Datenbanken root.
void TformConfigForm::FocusFirstTreeEntry()
{
    cxDBTreeList1->CanFocusCheck = false;
    FMoving = true;
    tTree->First();
    cxDBTreeList1->SetFocusedNode(cxDBTreeList1->NodeOfSourceRow(tTree->CurrentRow()));
    FMoving = false;
    cxDBTreeList1->CanFocusCheck = true;
    UpdateActions();
}

// Yields 0 when the table is closed or empty and when the field is null.
int TformConfigForm::TreeI(const QString &mField) const
{
    if (!tTree->Active() || tTree->IsEmpty())
        return 0;
    kz::TkzField *lField = tTree->FieldByName(mField);
    return lField->IsNull() ? 0 : lField->AsInteger();
}

// Yields an empty string when the table is closed or empty.
QString TformConfigForm::TreeS(const QString &mField) const
{
    if (!tTree->Active() || tTree->IsEmpty())
        return {};
    return tTree->FieldByName(mField)->AsString();
}

// A closed or empty tree counts as root, which keeps clone and delete disabled.
bool TformConfigForm::CurrentIsRoot() const
{
    return !tTree->Active() || tTree->IsEmpty() || tTree->FieldByName(QStringLiteral("parentid"))->AsInteger() == -1;
}

// Moves the view's focus to tTree's current row only when they differ, with CanFocusCheck off for
// the move and restored to its earlier value afterwards.
void TformConfigForm::SyncTreeFocus()
{
    const QModelIndex lNode = cxDBTreeList1->NodeOfSourceRow(tTree->CurrentRow());
    if (lNode.isValid() && lNode != cxDBTreeList1->FocusedNode()) {
        const bool lCheck = cxDBTreeList1->CanFocusCheck;
        cxDBTreeList1->CanFocusCheck = false;
        cxDBTreeList1->SetFocusedNode(lNode);
        cxDBTreeList1->CanFocusCheck = lCheck;
    }
}

// The earlier FMoving is restored rather than cleared, so a call made while another move is
// running keeps that move silenced.
bool TformConfigForm::LocateNode(int mNodeID)
{
    const bool lWas = FMoving;
    FMoving = true;
    const bool lFound = tTree->Locate(QStringLiteral("id"), mNodeID);
    FMoving = lWas;
    return lFound;
}

// Ignored before FormCreate has finished, during teardown and during moves made by the code
// itself.
void TformConfigForm::cxDBTreeList1FocusedNodeChanged()
{
    if (!FInitialized || FMoving)
        return;
    // The id of tTree's current row, i.e. the node now being shown; 0 when the tree is empty.
    const int lTarget = TreeI(QStringLiteral("id"));
    // Edits of the row being left are stored before another row is shown.
    if (FShownNode != 0 && FShownNode != lTarget)
        AutoSaveShown();
    // Loads the new node even when AutoSaveShown ran for the old one.
    ActivateTabAndShowData();
    UpdateActions();
}

// Only db and ssh rows change the page and FShownNode; for a root node both stay as they were. For
// a database row the SSH list is reloaded under FLoading and the combo is set from sshshort in the
// row's JSON; JSON that fails to parse leaves the short empty, so no SSH entry is selected.
void TformConfigForm::ActivateTabAndShowData()
{
    const QString lType = kz::kzLowerAZ(TreeS(QStringLiteral("settingstype")));
    const QString lData = TreeS(QStringLiteral("data"));
    if (lType == QLatin1String("db")) {
        dxLayoutGroup1->setCurrentIndex(1);
        LoadEditor(tDBSettings, FDBBinding, lData);
        ShowSSHCombo();
        FLoading = true;
        LoadSSHList();
        QString lShort;
        try {
            lShort = kz::kzJson(lData)->ToS(QStringLiteral("sshshort"));
        } catch (const std::exception &) {
        }
        SelectSSHComboByShort(lShort);
        FLoading = false;
        FShownType = stDB;
        FShownNode = TreeI(QStringLiteral("id"));
    } else if (lType == QLatin1String("ssh")) {
        dxLayoutGroup1->setCurrentIndex(2);
        LoadEditor(tSSHSettings, FSSHBinding, lData);
        FShownType = stSSH;
        FShownNode = TreeI(QStringLiteral("id"));
    }
    UpdateActions();
}

// Leaves the table with exactly one posted record built from mJson: any imported JSON for the
// table is dropped, a parse error is only logged and keeps whatever fields were set, and the
// widgets are refreshed last. After the Post the table is browsing, so save and cancel stay
// disabled until the user edits.
void TformConfigForm::LoadEditor(kz::TkzDxMemData *mTable, TEditorBinding *mBinding, const QString &mJson)
{
    FImportedJson.remove(mTable);
    mTable->Close();
    mTable->Open();
    mTable->Append();
    try {
        kz::kzDSRecord(mTable)->FromJson(kz::kzJson(mJson));
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("LoadEditor"), e);
    }
    // Data without a caption: the row's caption column, so that a save or a test keeps the name.
    if (kz::TkzField *lCaption = mTable->FieldByName(QStringLiteral("caption")); lCaption->IsNull())
        lCaption->SetAsString(TreeS(QStringLiteral("caption")));
    // Text fields are stored as strings, the check box as a Boolean, never as null.
    for (int i = 0; i < mTable->FieldCount(); ++i) {
        kz::TkzField *lField = mTable->Field(i);
        if (lField->IsNull()) {
            if (lField->DataType() == kz::TkzFieldType::ftBoolean)
                lField->SetAsBoolean(false);
            else
                lField->SetAsString(QString());
        }
    }
    mTable->Post();
    mBinding->ToWidgets();
}

// Read from the visible page, not from the tree, so it follows the last loaded editor.
TzentriveSettingsType TformConfigForm::CurSettingsType() const
{
    switch (dxLayoutGroup1->currentIndex()) {
    case 1:
        return stDB;
    case 2:
        return stSSH;
    default:
        return stNone;
    }
}

QString TformConfigForm::CurSettingsTypeStr() const
{
    switch (CurSettingsType()) {
    case stDB:
        return QStringLiteral("db");
    case stSSH:
        return QStringLiteral("ssh");
    default:
        return {};
    }
}

// The editor record of the visible page, or nullptr on the "nothing selected" page.
kz::IkzDSRecordPtr TformConfigForm::CurSettingsTable() const
{
    switch (CurSettingsType()) {
    case stDB:
        return kz::kzDSRecord(tDBSettings);
    case stSSH:
        return kz::kzDSRecord(tSSHSettings);
    default:
        return nullptr;
    }
}

// True in both edit and insert state.
bool TformConfigForm::Editing(kz::TkzDxMemData *mTable) const
{
    return mTable->State() == kz::TkzDataSetState::dsEdit || mTable->State() == kz::TkzDataSetState::dsInsert;
}

// StateChanged can fire before CreateDBPage has set bbDBSave, hence the early return. Toggling
// needs a settings id above 0, which the root rows never have.
void TformConfigForm::UpdateActions()
{
    if (!bbDBSave)
        return;
    bbDBSave->setEnabled(Editing(tDBSettings));
    bbDBCancel->setEnabled(Editing(tDBSettings));
    bbSSHSave->setEnabled(Editing(tSSHSettings));
    bbSSHCancel->setEnabled(Editing(tSSHSettings));
    const bool lRow = !CurrentIsRoot();
    bbCloneSetting->setEnabled(lRow);
    bbDeleteSetting->setEnabled(lRow);
    bbToggleActiveSetting->setEnabled(lRow && TreeI(QStringLiteral("recordid")) > 0);
}

// ---- SSH combo -------------------------------------------------------------------------------

void TformConfigForm::ShowSSHCombo()
{
    // Shows or hides the SSH combo and its label from the check box.
    const bool lShow = cxDBCheckBox1->isChecked();
    cxComboBox1->setVisible(lShow);
    FSSHComboLabel->setVisible(lShow);
}

bool TformConfigForm::UseSSH() const { return cxDBCheckBox1->isChecked(); }

// Fills the combo with the caption and id of every ssh row, then leaves it with no selection; a
// read error is logged and shown, leaving the combo with whatever was added before it.
void TformConfigForm::LoadSSHList()
{
    cxComboBox1->clear();
    try {
        kz::IkzDatasetPtr lRows =
            kz::kzDSFromSQL(Db(), QStringLiteral("SELECT id, caption, settingstype FROM settings ORDER BY id"));
        lRows->ForEach([this, &lRows](const kz::IkzDSRecordPtr &) {
            if (kz::kzLowerAZ(lRows->AsS(QStringLiteral("settingstype"))) == QLatin1String("ssh"))
                cxComboBox1->AddItem(lRows->AsS(QStringLiteral("caption")), int(lRows->AsI(QStringLiteral("id"))));
        });
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("LoadSSHList"), e);
        ShowError(QString::fromUtf8(e.what()));
    }
    cxComboBox1->setCurrentIndex(-1);
}

// Needs exactly one settings row with that short; none or several give -1, and otherwise the row's
// id is looked up among the combo items. Database errors propagate to the caller.
int TformConfigForm::GetSSHComboIndexByShort(const QString &mShort)
{
    kz::IkzDatasetPtr lRow = kz::kzDSFromSQL(Db(), QStringLiteral("SELECT id FROM settings WHERE short = :short"),
                                             false, {{QStringLiteral("short"), mShort}});
    if (lRow->RecordCount() != 1)
        return -1;
    return kz::kzCombo(cxComboBox1)->ItemIndexByObjectAsID(int(lRow->AsI(QStringLiteral("id"))));
}

// An empty short selects nothing without a query; an error during the lookup is logged and also
// leaves the combo with no selection.
void TformConfigForm::SelectSSHComboByShort(const QString &mShort)
{
    int lIndex = -1;
    try {
        lIndex = mShort.isEmpty() ? -1 : GetSSHComboIndexByShort(mShort);
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("GetSSHComboIndexByShort"), e);
    }
    cxComboBox1->setCurrentIndex(lIndex);
}

// Goes from the selected item to its settings id and from there to that row's short; no selection,
// an id of 0 or less, or no matching row give an empty string.
QString TformConfigForm::GetSSHShortByComboIndex()
{
    const int lIndex = cxComboBox1->currentIndex();
    if (lIndex < 0)
        return {};
    const int lID = cxComboBox1->ItemID(lIndex);
    if (lID <= 0)
        return {};
    kz::IkzDatasetPtr lRow = kz::kzDSByID(Db(), QStringLiteral("settings"), lID);
    return lRow->RecordCount() == 1 ? lRow->AsS(QStringLiteral("short")) : QString();
}

// The request goes through TzentriveDialogs::Ask with the caption Einstellungen; the lambda is the
// local way of answering it, a warning box with the request's caption and the given text.
void TformConfigForm::ShowError(const QString &mText)
{
    zentrive::TzentriveDialogRequest lRequest;
    lRequest.Kind = zentrive::TzentriveDialogKind::Message;
    lRequest.Caption = QStringLiteral("Einstellungen");
    lRequest.Text = mText;
    zentrive::TzentriveDialogs::Ask(lRequest, [&] {
        kz::kzMessageBox(this, QMessageBox::Warning, lRequest.Caption, mText);
        return zentrive::TzentriveDialogReply{true, {}, -1};
    });
}

} // namespace setupdesk
