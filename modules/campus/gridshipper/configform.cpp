/*
 * Implements the table exporter's form: a checkable grid of Pq7 tables beside folder, zip and
 * timestamp options, a progress bar and buttons. btnExportClick gathers the ticked names, resolves
 * the folder, copies the login and options, and starts a TExportRun on FPool. The observer's Step
 * and Rows callbacks run on the worker and queue showStep and showRows onto this form; Cancelled
 * reads an atomic flag shared with btnCancelClick and the destructor. FWatcher's finished signal
 * leads to exportDone, which reports a cancel, an error or success and emits ExportFinished.
 * FRunning, set through setRunning, disables the inputs and blocks a second export or refresh
 * while a run lasts.
 */
#include "modules/campus/gridshipper/configform.h"

#include "framework/helpers/tcommon.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgridview.h"
#include "Common/ini/kzinifile.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/log/kzlog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace gridshipper {

namespace {
// Field names of the table list, used for sorting, reading ticked names and matching saved ones.
const QString cTableName = QStringLiteral("table_name");
const QString cTableRows = QStringLiteral("table_rows");

// Creates the missing levels of mPath with mode 0700.
bool makePrivateFolder(const QString &mPath)
{
    const QFileInfo lInfo(mPath);
    // An existing folder is accepted as it stands, with its mode unchanged; a file in the way
    // fails.
    if (lInfo.isDir())
        return true;
    if (lInfo.exists())
        return false;
    // Recursion on the parent stops at the first level that exists; the missing levels are then
    // made on the way back down.
    if (!makePrivateFolder(lInfo.absolutePath()))
        return false;
    // A failed mkdir still counts when the folder exists now, as when it was made meanwhile; its
    // mode is then left alone.
    if (!QDir().mkdir(mPath))
        return QFileInfo(mPath).isDir();
    // Only levels created here get owner-only read, write and execute.
    return QFile::setPermissions(mPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Files a run leaves: its dumps that were not removed again, and its archives.
int filesWritten(const TExportResult &mResult)
{
    // E.g. 4 dumps of which 4 were removed after zipping, plus 1 archive, give 1 file.
    return int(mResult.DumpFiles.size() - mResult.Removed.size() + mResult.Archives.size());
}

QGroupBox *group(QWidget *mParent, const QString &mTitle, const QString &mName)
{
    auto *g = new QGroupBox(mTitle, mParent);
    g->setObjectName(mName);
    return g;
}

QCheckBox *checkBox(QWidget *mParent, QLayout *mLayout, const QString &mText, const QString &mName)
{
    auto *c = new QCheckBox(mText, mParent);
    c->setObjectName(mName);
    mLayout->addWidget(c);
    return c;
}
} // namespace

QString DefaultExportFolder()
{
    QString lSetting;
    try {
        // A failing ini read is logged and treated as no setting, so the default below is used.
        lSetting = kz::kzIniFile()->ReadString(QStringLiteral("Settings"), QStringLiteral("ExportFolder"), QString()).trimmed();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("Einstellung ExportFolder"), e);
    }
    if (!lSetting.isEmpty())
        return QDir::cleanPath(lSetting);
    // Without a setting, a folder under the user's generic data location; it need not exist yet,
    // resolveFolder creates it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zentrive/export");
}

TformConfigForm::TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformCampusP7(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));

    auto *lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setObjectName(QStringLiteral("Splitter1"));
    auto *lLeft = new QWidget(lSplitter);
    auto *lLeftLayout = new QVBoxLayout(lLeft);
    lLeftLayout->setContentsMargins(0, 0, 4, 0);

    // "Exportieren"
    QGroupBox *lExport = group(lLeft, QStringLiteral("Exportieren"), QStringLiteral("gbExportieren"));
    auto *lExportLayout = new QVBoxLayout(lExport);
    auto *lFolderLabel = new QLabel(QStringLiteral("Ausgabeverzeichnis"), lExport);
    auto *lFolderRow = new QHBoxLayout;
    edOutputFolder = new QLineEdit(lExport);
    edOutputFolder->setObjectName(QStringLiteral("edOutputFolder"));
    lFolderLabel->setBuddy(edOutputFolder);
    btnOutputFolder = new QToolButton(lExport);
    btnOutputFolder->setObjectName(QStringLiteral("btnOutputFolder"));
    btnOutputFolder->setText(QStringLiteral("…"));
    btnOutputFolder->setToolTip(QStringLiteral("Ausgabeverzeichnis wählen"));
    lFolderRow->addWidget(edOutputFolder, 1);
    lFolderRow->addWidget(btnOutputFolder);
    btnExport = new QPushButton(QStringLiteral("Gewählte Tabellen exportieren"), lExport);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), lExport);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setEnabled(false);
    auto *lButtons = new QHBoxLayout;
    lButtons->addWidget(btnExport, 1);
    lButtons->addWidget(btnCancel);
    lExportLayout->addWidget(lFolderLabel);
    lExportLayout->addLayout(lFolderRow);
    lExportLayout->addLayout(lButtons);
    lLeftLayout->addWidget(lExport);

    // "Expertenoptionen", collapsed at start
    btnExpertOptions = new QToolButton(lLeft);
    btnExpertOptions->setObjectName(QStringLiteral("btnExpertOptions"));
    btnExpertOptions->setText(QStringLiteral("Expertenoptionen"));
    btnExpertOptions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExpertOptions->setArrowType(Qt::RightArrow);
    btnExpertOptions->setCheckable(true);
    btnExpertOptions->setAutoRaise(true);
    QGroupBox *lExpert = group(lLeft, QString(), QStringLiteral("gbExpertenoptionen"));
    auto *lExpertLayout = new QVBoxLayout(lExpert);
    btnRefreshFromP7 = new QPushButton(QStringLiteral("Daten aus Pq7 aktualisieren"), lExpert);
    btnRefreshFromP7->setObjectName(QStringLiteral("btnRefreshFromP7"));
    lExpertLayout->addWidget(btnRefreshFromP7);
    // Hidden until btnExpertOptions is checked; the toggle also turns its arrow down or right.
    lExpert->hide();
    connect(btnExpertOptions, &QToolButton::toggled, this, [this, lExpert](bool mOpen) {
        btnExpertOptions->setArrowType(mOpen ? Qt::DownArrow : Qt::RightArrow);
        lExpert->setVisible(mOpen);
    });
    lLeftLayout->addWidget(btnExpertOptions);
    lLeftLayout->addWidget(lExpert);

    // "Status"
    auto *lStatusLabel = new QLabel(QStringLiteral("Status"), lLeft);
    pbStatus = new QProgressBar(lLeft);
    pbStatus->setObjectName(QStringLiteral("pbStatus"));
    // Range 0..1 at 0 with an empty format: the bar shows nothing until a run sets its own range.
    pbStatus->setRange(0, 1);
    pbStatus->setValue(0);
    pbStatus->setTextVisible(true);
    pbStatus->setFormat(QString());
    lStatusLabel->setBuddy(pbStatus);
    lLeftLayout->addWidget(lStatusLabel);
    lLeftLayout->addWidget(pbStatus);

    // "weitere Einstellungen"
    QGroupBox *lMore = group(lLeft, QStringLiteral("weitere Einstellungen"), QStringLiteral("gbWeitereEinstellungen"));
    auto *lMoreLayout = new QVBoxLayout(lMore);
    cbZipFiles = checkBox(lMore, lMoreLayout, QStringLiteral("Exportierte Tabellendaten komprimieren (zip-Datei)"),
                          QStringLiteral("cbZipFiles"));
    cbZipInOneFile = checkBox(lMore, lMoreLayout, QStringLiteral("Alle exportierten Tabellendaten in eine zip-Datei"),
                              QStringLiteral("cbZipInOneFile"));
    cbRemoveUnzippedFiles = checkBox(lMore, lMoreLayout, QStringLiteral("Unkomprimierte Dateien löschen"),
                                     QStringLiteral("cbRemoveUnzippedFiles"));
    cbAddTimestamp = checkBox(lMore, lMoreLayout, QStringLiteral("Dateien mit Zeitstempel versehen"),
                              QStringLiteral("cbAddTimestamp"));
    lLeftLayout->addWidget(lMore);
    lLeftLayout->addStretch(1);

    // "Tabellen in Pq7"
    auto *lRight = new QWidget(lSplitter);
    auto *lRightLayout = new QVBoxLayout(lRight);
    lRightLayout->setContentsMargins(4, 0, 0, 0);
    auto *lGridCaption = new QLabel(QStringLiteral("Tabellen in Pq7"), lRight);
    QFont lBold = lGridCaption->font();
    lBold.setBold(true);
    lGridCaption->setFont(lBold);
    cxGrid1 = new kz::TkzGridView(lRight);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With multi-select and checkbox selection the ticked rows are the grid's selection, which
    // TickedTables and the footer read.
    cxGrid1->SetMultiSelect(true);
    cxGrid1->SetCheckBoxSelection(true);
    cxGrid1->SetFindPanelVisible(true);
    cxGrid1->SetEmptyText(QStringLiteral("Keine Daten"));
    lRightLayout->addWidget(lGridCaption);
    lRightLayout->addWidget(cxGrid1, 1);

    lSplitter->addWidget(lLeft);
    lSplitter->addWidget(lRight);
    // Neither side collapses, and on resizing only the table list grows.
    lSplitter->setChildrenCollapsible(false);
    lSplitter->setStretchFactor(0, 0);
    lSplitter->setStretchFactor(1, 1);
    lSplitter->setSizes({380, 700});
    ContentLayout->addWidget(lSplitter, 1);

    connect(btnExport, &QPushButton::clicked, this, &TformConfigForm::btnExportClick);
    connect(btnCancel, &QPushButton::clicked, this, &TformConfigForm::btnCancelClick);
    connect(btnOutputFolder, &QToolButton::clicked, this, &TformConfigForm::btnOutputFolderClick);
    connect(btnRefreshFromP7, &QPushButton::clicked, this, &TformConfigForm::btnRefreshFromP7Click);
    connect(cbZipFiles, &QCheckBox::clicked, this, &TformConfigForm::cbZipFilesClick);
    connect(cbZipInOneFile, &QCheckBox::clicked, this, &TformConfigForm::cbZipInOneFileClick);
    // Every tick change rewrites the footer's count.
    connect(cxGrid1, &kz::TkzGridView::SelectionChanged, this, &TformConfigForm::updateFooter);
    // exportDone runs on this thread when the worker's future finishes.
    connect(&FWatcher, &QFutureWatcher<TOutcome>::finished, this, &TformConfigForm::exportDone);

    edOutputFolder->setText(DefaultExportFolder());
    // Sets the remove-unzipped box's enabled state for the initially unchecked zip boxes.
    EnableCheckBox3();
}

TformConfigForm::~TformConfigForm()
{
    // Raising the flag makes a running worker stop at its next check; the waits below keep any
    // worker from outliving the form's members.
    if (FCancel)
        *FCancel = true;
    FWatcher.waitForFinished();
    // After both waits, FRunning still true means exportDone never ran for this run; resultCount
    // guards reading a result the future does not hold.
    FPool.waitForDone();
    // A run that the closing ended is not reported on the form any more: the log has it.
    if (FRunning && FWatcher.future().resultCount() > 0 && FWatcher.result().Cancelled)
        kz::TkzLog::Send(QStringLiteral("Tabellenexport"), CancelledText(filesWritten(FWatcher.result().Result), true));
    cxGrid1->SetSourceModel(nullptr);
}

void TformConfigForm::AssignNewDataset(const kz::IkzDatasetPtr &mDataset)
{
    // The old model goes before its dataset, so it never holds the last reference.
    cxGrid1->SetSourceModel(nullptr);
    FDataset = mDataset;
    // A null dataset leaves the grid without a model.
    if (!FDataset) {
        updateFooter();
        return;
    }
    cxGrid1->SetSourceModel(new kz::TkzDatasetModel(FDataset), true);
    cxGrid1->CreateAllColumns();
    // Columns 0 and 1 are taken to be the table name and its row count, in that order.
    if (kz::TkzGridColumn *c = cxGrid1->Column(0))
        c->SetCaption(QStringLiteral("Tabellenname"));
    if (kz::TkzGridColumn *c = cxGrid1->Column(1))
        c->SetCaption(QStringLiteral("Anzahl Datensätze"));
    cxGrid1->SetSortFields({kz::TkzSortField{cTableName, Qt::AscendingOrder}});
    if (cxGrid1->RowCount() > 0)
        cxGrid1->SetFocusedRow(0);
    // The count summary goes on column 0's field, falling back to table_name when the grid has no
    // column.
    zentrive::TCommon::AddFooterCountForGrid(cxGrid1, cxGrid1->Column(0) ? cxGrid1->Column(0)->FieldName() : cTableName);
    cxGrid1->BestFitColumns();
    // Fills the ticked count into the new summary.
    updateFooter();
}

void TformConfigForm::updateFooter()
{
    // Nothing to do before AssignNewDataset has added a footer summary.
    auto &lItems = cxGrid1->FooterSummaries();
    if (lItems.empty())
        return;
    // "%d von %d": ticked rows of all rows (the count fills the second number).
    lItems.front().Format = QString::number(cxGrid1->SelectedSourceRows().size()) + QStringLiteral(" von %1");
    // The ticked count is baked into the format text, so it is rebuilt on each selection change;
    // with 3 of 40 rows ticked the footer reads "3 von 40".
    cxGrid1->FooterChanged();
}

QString TformConfigForm::FooterText() const
{
    const auto &lItems = cxGrid1->FooterSummaries();
    // Empty when there is no summary or the footer is hidden.
    return lItems.empty() || !cxGrid1->FooterVisible() ? QString() : cxGrid1->SummaryText(lItems.front());
}

void TformConfigForm::EnableCheckBox3()
{
    // Deleting the unzipped files only means something when zipping is on, and the box stays off
    // during a run.
    cbRemoveUnzippedFiles->setEnabled(!FRunning && (cbZipFiles->isChecked() || cbZipInOneFile->isChecked()));
}

void TformConfigForm::cbZipFilesClick()
{
    EnableCheckBox3();
}

void TformConfigForm::cbZipInOneFileClick()
{
    EnableCheckBox3();
}

TExportOptions TformConfigForm::Options() const
{
    TExportOptions o;
    o.ZipFiles = cbZipFiles->isChecked();
    o.ZipInOneFile = cbZipInOneFile->isChecked();
    o.RemoveUnzippedFiles = cbRemoveUnzippedFiles->isChecked();
    o.AddTimestamp = cbAddTimestamp->isChecked();
    return o;
}

QStringList TformConfigForm::TickedTables() const
{
    QStringList lTables;
    // Names come from the table_name field of each selected index, in the order SelectedIndexes
    // gives.
    for (const QModelIndex &i : cxGrid1->SelectedIndexes())
        lTables << cxGrid1->Value(i, cTableName).toString();
    return lTables;
}

void TformConfigForm::WriteConfig(const kz::IkzJsonPtr &mConfig) const
{
    mConfig->SetB(QStringLiteral("config.zipfiles"), cbZipFiles->isChecked());
    mConfig->SetB(QStringLiteral("config.zipinonefile"), cbZipInOneFile->isChecked());
    mConfig->SetB(QStringLiteral("config.removeunzippedfiles"), cbRemoveUnzippedFiles->isChecked());
    mConfig->SetB(QStringLiteral("config.addtimestamp"), cbAddTimestamp->isChecked());
    // Ticked names go out as a JSON array of strings.
    const kz::TkzJsonNodePtr lTables = kz::TkzJsonNode::CreateArray();
    for (const QString &t : TickedTables())
        lTables->Append(kz::TkzJsonNode::CreateString(t));
    mConfig->SetO(QStringLiteral("selectedtables"), lTables);
}

void TformConfigForm::ReadConfig(const kz::IkzJsonPtr &mConfig)
{
    cbZipFiles->setChecked(mConfig->ToB(QStringLiteral("config.zipfiles")));
    cbZipInOneFile->setChecked(mConfig->ToB(QStringLiteral("config.zipinonefile")));
    cbRemoveUnzippedFiles->setChecked(mConfig->ToB(QStringLiteral("config.removeunzippedfiles")));
    cbAddTimestamp->setChecked(mConfig->ToB(QStringLiteral("config.addtimestamp")));
    // Re-evaluated after the zip boxes are restored, since their state decides it.
    EnableCheckBox3();
    QSet<QString> lWanted;
    const kz::TkzJsonNodePtr lRoot = mConfig->AsSO();
    // A missing root or key, a non-array value and non-string elements are each ignored, leaving
    // fewer or no tables wanted.
    if (const kz::TkzJsonNodePtr lTables = lRoot ? lRoot->GetPath(QStringLiteral("selectedtables")) : nullptr) {
        if (lTables->IsType(kz::jtArray))
            for (const kz::TkzJsonNodePtr &e : lTables->Elements())
                if (e && e->IsType(kz::jtString))
                    lWanted.insert(e->AsString());
    }
    // Previous ticks go first; saved names no longer in the list are dropped silently, and only
    // data rows are ticked.
    cxGrid1->ClearSelection();
    for (int r = 0; r < cxGrid1->RowCount(); ++r) {
        const QModelIndex i = cxGrid1->RowIndex(r);
        if (cxGrid1->IsDataRow(i) && lWanted.contains(cxGrid1->Value(i, cTableName).toString()))
            cxGrid1->SelectRow(r);
    }
    updateFooter();
}

void TformConfigForm::btnOutputFolderClick()
{
    // Starts in the typed folder when it exists, else in the default, which may not exist yet.
    const QString lStart = QFileInfo(edOutputFolder->text()).isDir() ? edOutputFolder->text() : DefaultExportFolder();
    const QString lFolder = QFileDialog::getExistingDirectory(this, QStringLiteral("Ausgabeverzeichnis"), lStart);
    // A cancelled dialog returns empty and leaves the text as it was.
    if (!lFolder.isEmpty())
        edOutputFolder->setText(QDir::toNativeSeparators(lFolder));
}

void TformConfigForm::btnRefreshFromP7Click()
{
    // Ignored during a run or without a module.
    if (FRunning || !FModule)
        return;
    // The local zentrive.db connection holds the cache table that ReplaceLocalTable writes.
    const kz::TkzConnectionPtr lLocal = FModule->dbZentrive();
    if (!lLocal) {
        ShowMessage(QStringLiteral("Keine Verbindung zur Datenbank zentrive.db."));
        return;
    }
    const kz::TkzConnectionPtr lP7 = CampusDB();
    if (!lP7)
        return;
    // The wait cursor is restored at the end on both paths, as the catch does not rethrow.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The server list first; the cache changes only when it has arrived, in one transaction.
        const kz::IkzDatasetPtr lServer = FMethods.LoadTableDataFromServer(lP7);
        // An empty server list leaves the cache untouched.
        if (lServer->RecordCount() > 0)
            FMethods.ReplaceLocalTable(lServer, lLocal, cCacheTable);
        // Ticks are saved by name first, because AssignNewDataset replaces the model and its
        // selection.
        const QStringList lTicked = TickedTables();
        if (FDataset)
            FDataset->Refresh();
        // The same dataset is bound again so columns, sort and footer are rebuilt.
        AssignNewDataset(FDataset);
        // Re-ticks each row whose name was ticked before; tables gone from the list lose their
        // tick.
        for (int r = 0; r < cxGrid1->RowCount(); ++r)
            if (lTicked.contains(cxGrid1->Value(cxGrid1->RowIndex(r), cTableName).toString()))
                cxGrid1->SelectRow(r);
        updateFooter();
        ClearMessage();
        StatusBar1->showMessage(QStringLiteral("Tabellenliste aus Pq7 aktualisiert: %1")
                                    .arg(Counted(lServer->RecordCount(), QStringLiteral("Tabelle"), QStringLiteral("Tabellen"))));
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("Daten aus Pq7 aktualisieren"), e);
        ShowMessage(QStringLiteral("Die Tabellenliste kann nicht aus Pq7 gelesen werden: ") + QString::fromUtf8(e.what()));
    }
    QApplication::restoreOverrideCursor();
}

QString TformConfigForm::resolveFolder()
{
    // Native separators are turned into slashes before the folder is checked.
    const QString lText = QDir::fromNativeSeparators(edOutputFolder->text().trimmed());
    if (!lText.isEmpty() && QFileInfo(lText).isDir())
        return QDir(lText).absolutePath();
    const QString lDefault = DefaultExportFolder();
    // A missing or empty entry falls back to the default folder, created here; if that fails, an
    // empty path tells btnExportClick to stop.
    if (!makePrivateFolder(lDefault))
        return {};
    // A note only when the user named a different folder: a typed, missing "D:/x" exports to the
    // default and says so, while an empty entry switches silently.
    if (!lText.isEmpty() && QDir::cleanPath(lText) != QDir::cleanPath(lDefault))
        StatusBar1->showMessage(QStringLiteral("Das Verzeichnis „%1“ existiert nicht; exportiert wird nach „%2“.")
                                    .arg(lText, lDefault));
    // The entry shows the folder actually used.
    edOutputFolder->setText(QDir::toNativeSeparators(lDefault));
    return lDefault;
}

void TformConfigForm::setRunning(bool mRunning)
{
    FRunning = mRunning;
    // cbRemoveUnzippedFiles is not in this list, as its state also depends on the zip boxes and
    // EnableCheckBox3 sets it.
    for (QWidget *w : std::initializer_list<QWidget *>{edOutputFolder, btnOutputFolder, btnExport, btnRefreshFromP7,
                                                       cbZipFiles, cbZipInOneFile, cbAddTimestamp, cxGrid1})
        w->setEnabled(!mRunning);
    // Cancel is usable only while running.
    btnCancel->setEnabled(mRunning);
    EnableCheckBox3();
}

void TformConfigForm::showStep(const QString &mTable, int mPosition)
{
    FStepTable = mTable;
    QString lTable = mTable;
    // Step texts are table names or a name with " (zip)"; the suffix is cut unless the table
    // itself carries that name.
    if (lTable.endsWith(QLatin1String(" (zip)")) && !FRunTables.contains(lTable))
        lTable.chop(6);
    // The archive of all tables comes after the last one.
    const int lIndex = int(FRunTables.indexOf(lTable));
    // The shown number is 1-based: with tables a, b, c, step "b (zip)" shows 2, and a name not in
    // the list shows 3.
    FStepIndex = lIndex >= 0 ? lIndex + 1 : int(FRunTables.size());
    // The position runs against the range of twice the table count set at the start.
    pbStatus->setValue(mPosition);
    // -1 shows the step without a row count.
    showRows(-1);
}

void TformConfigForm::showRows(qint64 mRows)
{
    // E.g. "b – 2 von 3", with the row count appended when known.
    QString lText = QStringLiteral("%1 – %2 von %3").arg(FStepTable).arg(FStepIndex).arg(FRunTables.size());
    if (mRows >= 0)
        lText += QStringLiteral(", ") + Counted(mRows, QStringLiteral("Zeile"), QStringLiteral("Zeilen"));
    // Each % is doubled, as % starts the bar's format placeholders.
    lText.replace(QLatin1Char('%'), QStringLiteral("%%"));
    pbStatus->setFormat(lText);
}

void TformConfigForm::btnExportClick()
{
    // A second click during a run does nothing.
    if (FRunning)
        return;
    ClearMessage();
    // Nothing of the previous run stays on the bar, whatever this one comes to.
    pbStatus->setRange(0, 1);
    pbStatus->setValue(0);
    pbStatus->setFormat(QString());
    const QStringList lTables = TickedTables();
    if (lTables.isEmpty()) {
        ShowMessage(QStringLiteral("Bitte haken Sie mindestens eine Tabelle an."));
        return;
    }
    // resolveFolder may switch to the default folder and create it.
    const QString lFolder = resolveFolder();
    if (lFolder.isEmpty()) {
        ShowMessage(QStringLiteral("Das Ausgabeverzeichnis „%1“ kann nicht angelegt werden.").arg(DefaultExportFolder()));
        return;
    }
    // One start time serves the whole run; FFixedStart, when valid, takes the place of the clock.
    const QDateTime lStart = FFixedStart.isValid() ? FFixedStart : QDateTime::currentDateTime();
    // Two positions per table: the bar's maximum is twice the ticked count.
    pbStatus->setRange(0, 2 * int(lTables.size()));
    pbStatus->setValue(0);
    const kz::TkzConnectionPtr lP7 = CampusDB();
    // Without a connection CampusDB has shown its message; the bar keeps its new range at 0.
    if (!lP7)
        return;

    FRunTables = lTables;
    FRunFolder = lFolder;
    // A fresh flag per run, so a flag raised in an earlier run never cancels this one.
    FCancel = std::make_shared<std::atomic_bool>(false);
    setRunning(true);
    // The worker gets the login by value, not the connection object.
    const TDumpLogin lLogin = TDumpLogin::FromConnection(*lP7);
    const TExportOptions lOptions = Options();
    const std::shared_ptr<std::atomic_bool> lCancel = FCancel;
    TExportObserver lObserver;
    // Step and Rows are called on the worker thread; each queues its call onto this form's thread
    // with the form as context.
    lObserver.Step = [this](const QString &mText, int mPosition) {
        QMetaObject::invokeMethod(this, [this, mText, mPosition] { showStep(mText, mPosition); }, Qt::QueuedConnection);
    };
    lObserver.Rows = [this](qint64 mRows) {
        QMetaObject::invokeMethod(this, [this, mRows] { showRows(mRows); }, Qt::QueuedConnection);
    };
    // The lambda holds its own share of the flag, so it stays readable however long the worker
    // runs.
    lObserver.Cancelled = [lCancel] { return lCancel->load(); };
    kz::TkzLog::Send(QStringLiteral("Tabellenexport"), StartedText(lTables.size(), lFolder));
    // The task captures only copies and never this; FPool is waited on in the destructor.
    FWatcher.setFuture(QtConcurrent::run(&FPool, [lLogin, lFolder, lOptions, lStart, lTables, lObserver] {
        TOutcome lOut;
        TExportRun lRun(lLogin, lFolder, lOptions, lStart);
        try {
            lRun.Run(lTables, lObserver);
        } catch (const EDumpCancelled &) {
            // EDumpCancelled means the worker saw the cancel flag; any other std::exception
            // becomes the error text.
            lOut.Cancelled = true;
        } catch (const std::exception &e) {
            lOut.Error = QString::fromUtf8(e.what());
        }
        // The result is taken on every path, so files written before a cancel or error are still
        // counted.
        lOut.Result = lRun.Result();
        return lOut;
    }));
}

void TformConfigForm::btnCancelClick()
{
    // The worker stops the next time it checks the flag; the form stays in its running state until
    // exportDone.
    if (FCancel)
        *FCancel = true;
    btnCancel->setEnabled(false);
}

void TformConfigForm::exportDone()
{
    const TOutcome lOut = FWatcher.result();
    // Controls come back before reporting, whatever the outcome.
    setRunning(false);
    const int lFiles = filesWritten(lOut.Result);
    if (lOut.Cancelled) {
        const QString lText = CancelledText(lFiles);
        kz::TkzLog::Send(QStringLiteral("Tabellenexport"), lText);
        ShowMessage(lText);
        pbStatus->setFormat(QStringLiteral("Abgebrochen"));
    } else if (!lOut.Error.isEmpty()) {
        const QString lText = FailedText(lOut.Error, lFiles);
        // Title and value as the start and cancel lines, at the level of an error.
        kz::TkzLog::SendException(QStringLiteral("Tabellenexport"), kz::EkzException(lText));
        ShowMessage(lText);
        pbStatus->setFormat(QStringLiteral("Fehler"));
    } else {
        // Success fills the bar to its maximum whatever the last step reached.
        pbStatus->setValue(pbStatus->maximum());
        // Dumped files, tables asked for and rows written feed the final text.
        const QString lText = ExportedText(lOut.Result.DumpFiles.size(), FRunTables.size(), lOut.Result.Rows);
        pbStatus->setFormat(QString(lText).replace(QLatin1Char('%'), QStringLiteral("%%")));
        StatusBar1->showMessage(FinishedText(lFiles, FRunFolder));
    }
    // Emitted after each outcome: cancelled, failed or done.
    Q_EMIT ExportFinished();
}

} // namespace gridshipper
