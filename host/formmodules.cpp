/*
 * Lists the module libraries found in the program folder's moduledir alongside the rows of table
 * modules, and lets the user switch registered modules on or off. The constructor starts
 * LoadAllModules on a worker thread; it loads each library only to copy its descriptor, then opens
 * a connection of its own to merge in the table rows. When the task finishes, BindList copies the
 * result into FRows, fills the item model shown through a sorting and filtering proxy, and keeps
 * the library handles, which the destructor unloads. Each model item stores its index into FRows,
 * so the link between grid rows and list entries survives sorting and filtering.
 */
#include "host/formmodules.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzconnection.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"
#include "host/formmain.h"
#include "host/hostsql.h"
#include "host/moduleloader.h"
#include "host/programfolder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <atomic>

namespace zentrive::host {

namespace {

// Counts calls of LoadAllModules across all dialogs; it is atomic because those calls run on
// worker threads.
std::atomic<int> gFolderReads{0};

// Item data role holding the item's index into FRows; proxy sorting changes the visible order, so
// the index cannot be taken from the view row.
constexpr int cRowRole = Qt::UserRole + 10;

} // namespace

int TformModules::FolderReads()
{
    return gFolderReads.load();
}

TModuleListResult TformModules::LoadAllModules(const QString &mProgramFolder)
{
    ++gFolderReads;
    TModuleListResult lResult;
    const QDir lFolder(mProgramFolder + QStringLiteral("/moduledir"));
    // Only *.so files directly in moduledir, sorted by name, so Nr counts 1, 2, 3 in file-name
    // order.
    const QFileInfoList lFiles = lFolder.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    int lCounter = 0;
    for (const QFileInfo &lFile : lFiles) {
        TModuleListRow lRow;
        lRow.Nr = ++lCounter;
        lRow.Filename = lFile.fileName();
        // Unbound: no handlers, no registry from this thread; only the descriptor is copied.
        TModuleLoadResult lLoaded = TModuleLoader::Load(lFile.absoluteFilePath());
        // A module was created, so its descriptor is read; if that throws, the row keeps Loadable
        // false and records the message.
        if (lLoaded.Module) {
            try {
                const TzentriveModuleInfo &lInfo = lLoaded.Module->Info();
                lRow.ID = lInfo.FID;
                // Host copies: the rows outlive the libraries, which are unloaded with the dialog.
                lRow.Caption = kz::kzDeepCopy(lInfo.FCaption);
                lRow.MainVersion = kz::kzDeepCopy(lInfo.FMainVersion);
                lRow.ModuleVersion = kz::kzDeepCopy(lInfo.FModuleVersion);
                lRow.Loadable = true;
            } catch (const std::exception &lError) {
                lRow.Error = QString::fromUtf8(lError.what());
            }
            // The module object is released here while the library stays loaded; its handle is
            // collected so the dialog's destructor unloads it.
            lLoaded.Module.reset();
            lResult.Handles << lLoaded.Handle;
        } else {
            lRow.Error = lLoaded.Error;
        }
        // Rows without a usable module get ID 0 and their file name as caption; the table merge
        // below matches only Loadable rows, so these are never marked registered.
        if (!lRow.Loadable) {
            lRow.ID = 0;
            lRow.Caption = lRow.Filename;
            kz::TkzLog::SendWarning(lRow.Error);
        }
        lResult.Rows << lRow;
    }

    const QString lDbPath = mProgramFolder + QStringLiteral("/zentrive.db");
    // Without the database file the folder rows are returned unmerged: none is Registered, so no
    // check box becomes user-checkable.
    if (!QFileInfo(lDbPath).isFile()) {
        kz::TkzLog::SendError(QStringLiteral("Datenbank für zentrive nicht gefunden: %1").arg(lDbPath));
        return lResult;
    }
    // A connection of its own is opened because Qt database connections may only be used in the
    // thread that created them, and this runs on a worker thread.
    kz::TkzConnectionPtr lDb = kz::TkzConnection::Create();
    lDb->ProviderName = QStringLiteral("SQLite");
    lDb->Database = lDbPath;
    try {
        lDb->Connect();
        QSqlQuery lQuery(lDb->database());
        if (!lQuery.exec(QStringLiteral("SELECT * from modules")))
            kz::kzRaise(lQuery.lastError().text());
        while (lQuery.next()) {
            const int lID = lQuery.value(QStringLiteral("id")).toInt();
            const bool lActive = lQuery.value(QStringLiteral("active")).toInt() == 1;
            // Matches a table row to a loaded library by ID; if two libraries report the same ID,
            // find_if marks only the first of them.
            auto lIt = std::find_if(lResult.Rows.begin(), lResult.Rows.end(),
                                    [lID](const TModuleListRow &mRow) { return mRow.Loadable && mRow.ID == lID; });
            if (lIt != lResult.Rows.end()) {
                lIt->Installed = true;
                lIt->Registered = true;
                lIt->Active = lActive;
            } else {
                TModuleListRow lRow;
                lRow.ID = lID;
                lRow.Caption = lQuery.value(QStringLiteral("caption")).toString();
                lRow.Registered = true;
                lResult.Rows << lRow;
            }
        }
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("LoadAllModules"), lError);
    }
    // Disconnect runs on both the success and the failure path.
    lDb->Disconnect();
    return lResult;
}

TformModules::TformModules(TformMain *mMain) : QDialog(mMain), FMain(mMain)
{
    setObjectName(QStringLiteral("formModules"));
    setWindowTitle(QStringLiteral("Module konfigurieren"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(632, 564);
    // Centres the fixed 632x564 size over the main window before any layout has run.
    if (mMain)
        move(mMain->geometry().center() - QPoint(632 / 2, 564 / 2));

    auto *lBox = new QVBoxLayout(this);
    auto *lGroup = new QGroupBox(QStringLiteral("Verfügbare Module"), this);
    lGroup->setObjectName(QStringLiteral("lgModules"));
    auto *lGroupBox = new QVBoxLayout(lGroup);
    FSearch = new QLineEdit(lGroup);
    FSearch->setObjectName(QStringLiteral("edSearch"));
    FSearch->setPlaceholderText(QStringLiteral("Suchtext eingeben..."));
    FSearch->setClearButtonEnabled(true);
    lGroupBox->addWidget(FSearch);

    FModel = new QStandardItemModel(0, colCount, this);
    FModel->setHorizontalHeaderLabels({QStringLiteral("Modulbezeichnung"), QStringLiteral("Dateiname"),
                                       QStringLiteral("MainVersion"), QStringLiteral("ModuleVersion"),
                                       QStringLiteral("aktiv"), QStringLiteral("id"), QStringLiteral("installed"),
                                       QStringLiteral("sources")});
    FProxy = new QSortFilterProxyModel(this);
    FProxy->setSourceModel(FModel);
    // Column -1 makes the search text match any column of the source model, including those the
    // view hides, such as id and sources.
    FProxy->setFilterKeyColumn(-1);
    FProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(FSearch, &QLineEdit::textChanged, FProxy, &QSortFilterProxyModel::setFilterFixedString);

    FGrid = new QTableView(lGroup);
    FGrid->setObjectName(QStringLiteral("gridModules"));
    // The view gets no model until BindList, so the empty model is not shown while the task runs.
    FGrid->setModel(nullptr);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSortingEnabled(true);
    FGrid->verticalHeader()->setVisible(false);
    FGrid->setWordWrap(false);
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    FGrid->setStyleSheet(QStringLiteral("QTableView { selection-background-color: white; selection-color: black; }"));
    lGroupBox->addWidget(FGrid, 1);
    lBox->addWidget(lGroup, 1);

    auto *lDetails = new QGroupBox(this);
    lDetails->setObjectName(QStringLiteral("lgDetails"));
    auto *lForm = new QFormLayout(lDetails);
    auto lReadOnly = [lDetails](const QString &mName) {
        auto *lEdit = new QLineEdit(lDetails);
        lEdit->setObjectName(mName);
        lEdit->setReadOnly(true);
        return lEdit;
    };
    FDetailID = lReadOnly(QStringLiteral("edModuleID"));
    FDetailCaption = lReadOnly(QStringLiteral("edModuleCaption"));
    FDetailFilename = lReadOnly(QStringLiteral("edModuleFilename"));
    FDetailSources = lReadOnly(QStringLiteral("edModuleSources"));
    FDetailActive = new QCheckBox(lDetails);
    FDetailActive->setObjectName(QStringLiteral("cbModuleActive"));
    FDetailActive->setEnabled(false);
    FDetailInstalled = new QCheckBox(lDetails);
    FDetailInstalled->setObjectName(QStringLiteral("cbModuleInstalled"));
    FDetailInstalled->setEnabled(false);
    lForm->addRow(QStringLiteral("Modul-ID"), FDetailID);
    lForm->addRow(QStringLiteral("Modulbezeichnung"), FDetailCaption);
    lForm->addRow(QStringLiteral("Dateiname"), FDetailFilename);
    lForm->addRow(QStringLiteral("Quellen"), FDetailSources);
    lForm->addRow(QStringLiteral("Aktiviert"), FDetailActive);
    lForm->addRow(QStringLiteral("installiert"), FDetailInstalled);
    lBox->addWidget(lDetails);

    auto *lButtons = new QDialogButtonBox(this);
    auto *lClose = lButtons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    lClose->setObjectName(QStringLiteral("btnClose"));
    connect(lButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lBox->addWidget(lButtons);

    // itemChanged also fires while BindList fills the model; FBinding makes OnItemChanged ignore
    // those calls.
    connect(FModel, &QStandardItemModel::itemChanged, this, &TformModules::OnItemChanged);
    connect(&FWatcher, &QFutureWatcher<TModuleListResult>::finished, this, &TformModules::BindList);
    // The listing starts as soon as the dialog exists; the watcher's finished signal runs BindList
    // on the dialog's thread.
    FWatcher.setFuture(QtConcurrent::run(&TformModules::LoadAllModules, HostProgramFolder()));
}

TformModules::~TformModules()
{
    // Waits for a running listing first, because its libraries must be unloaded even when the
    // dialog is destroyed before BindList ran; in that case the handles are taken straight from
    // the result.
    FWatcher.waitForFinished();
    if (!FReady && FWatcher.future().isValid() && FWatcher.future().resultCount() > 0)
        FHandles = FWatcher.result().Handles;
    for (kz::Handle lHandle : FHandles)
        TModuleLoader::Unload(lHandle);
}

// Binds at once when the finished signal has not been handled yet; the FReady check in BindList
// turns the later signal into a no-op.
void TformModules::WaitForList()
{
    FWatcher.waitForFinished();
    if (!FReady)
        BindList();
}

void TformModules::BindList()
{
    // Prevents binding twice, from the finished signal and from WaitForList.
    if (FReady)
        return;
    const TModuleListResult lResult = FWatcher.result();
    FRows = lResult.Rows;
    FHandles = lResult.Handles;
    FReady = true;
    // FBinding stays set while items are created and checked, so itemChanged does not write to the
    // database.
    FBinding = true;
    FModel->setRowCount(0);
    for (int i = 0; i < FRows.size(); ++i) {
        const TModuleListRow &lRow = FRows.at(i);
        QList<QStandardItem *> lItems;
        for (int c = 0; c < colCount; ++c)
            lItems << new QStandardItem();
        lItems[colCaption]->setText(lRow.Caption);
        lItems[colFilename]->setText(lRow.Filename);
        lItems[colMainVersion]->setText(lRow.MainVersion);
        lItems[colModuleVersion]->setText(lRow.ModuleVersion);
        // Only rows with a table entry become user-checkable; the check state is set on every row.
        lItems[colActive]->setCheckable(lRow.Registered);
        lItems[colActive]->setCheckState(lRow.Active ? Qt::Checked : Qt::Unchecked);
        lItems[colId]->setData(lRow.ID, Qt::DisplayRole);
        lItems[colInstalled]->setText(lRow.Installed ? QStringLiteral("1") : QStringLiteral("0"));
        lItems[colSources]->setText(lRow.Sources);
        for (QStandardItem *lItem : lItems) {
            // Every item carries its FRows index, so OnItemChanged and ShowDetails find the entry
            // whatever column or sorted position they start from.
            lItem->setData(i, cRowRole);
            lItem->setEditable(false);
        }
        FModel->appendRow(lItems);
        // StyleRow reads FModel->item(i, c), so it must follow appendRow; here model row i and
        // FRows[i] coincide.
        StyleRow(i);
    }
    FBinding = false;
    // The proxy is attached only after all rows exist; the selection model below belongs to this
    // model, so its signal can be connected only after setModel.
    FGrid->setModel(FProxy);
    FGrid->setColumnHidden(colId, true);
    FGrid->setColumnHidden(colInstalled, true);
    FGrid->setColumnHidden(colSources, true);
    // Sorting by caption reorders only the proxy; the source model keeps FRows order.
    FGrid->sortByColumn(colCaption, Qt::AscendingOrder);
    QHeaderView *lHeader = FGrid->horizontalHeader();
    lHeader->setSectionResizeMode(colCaption, QHeaderView::Stretch);
    for (int lColumn : {int(colFilename), int(colMainVersion), int(colModuleVersion), int(colActive)})
        lHeader->setSectionResizeMode(lColumn, QHeaderView::ResizeToContents);
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &mCurrent, const QModelIndex &) { ShowDetails(mCurrent); });
    // Making the first visible row current fires currentRowChanged, which fills the detail fields.
    if (FProxy->rowCount() > 0)
        FGrid->setCurrentIndex(FProxy->index(0, colCaption));
}

// Bold marks active modules, black text installed ones and gray all others; mRow must be a
// source-model row, which equals its FRows index.
void TformModules::StyleRow(int mRow)
{
    const TModuleListRow &lRow = FRows.at(mRow);
    for (int c = 0; c < colCount; ++c) {
        QStandardItem *lItem = FModel->item(mRow, c);
        QFont lFont = lItem->font();
        lFont.setBold(lRow.Active);
        lItem->setFont(lFont);
        lItem->setForeground(lRow.Installed ? QBrush(Qt::black) : QBrush(Qt::gray));
    }
}

// Returns the FRows index, which equals the source-model row because BindList appends in FRows
// order; -1 before the list is bound.
int TformModules::RowOfFile(const QString &mFilename) const
{
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows.at(i).Filename == mFilename)
            return i;
    return -1;
}

// Returns the first match; libraries without a usable module all have ID 0, so RowOfID(0) finds
// the first of those rows.
int TformModules::RowOfID(int mID) const
{
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows.at(i).ID == mID)
            return i;
    return -1;
}

// Takes a source-model row and goes through the check state, so the same itemChanged path as a
// click writes the table; rows out of range are ignored.
void TformModules::SetActive(int mRow, bool mActive)
{
    if (mRow < 0 || mRow >= FModel->rowCount())
        return;
    FModel->item(mRow, colActive)->setCheckState(mActive ? Qt::Checked : Qt::Unchecked);
}

void TformModules::OnItemChanged(QStandardItem *mItem)
{
    // Only changes in the active column count, and none while the code itself sets states.
    if (FBinding || mItem->column() != colActive)
        return;
    const int lRow = mItem->data(cRowRole).toInt();
    TModuleListRow &lEntry = FRows[lRow];
    const bool lActive = mItem->checkState() == Qt::Checked;
    // Rows without a table entry and unchanged states do nothing, so style-only changes to the
    // active item return here.
    if (!lEntry.Registered || lActive == lEntry.Active)
        return;
    kz::TkzLog::Send(QStringLiteral("PropertiesChange ") + QString::number(lEntry.ID), lActive ? QStringLiteral("1") : QStringLiteral("0"));
    try {
        HostSql(FMain->dbZentrive(), QStringLiteral("UPDATE modules SET active = :active WHERE id = :id"),
                {{QStringLiteral("active"), lActive ? 1 : 0}, {QStringLiteral("id"), lEntry.ID}},
                QStringLiteral("Fehler beim Speichern von \"aktiv\""));
        // Active is updated before StyleRow because StyleRow's font changes re-emit itemChanged
        // for this item; with the entry already matching, that call returns at the check above.
        lEntry.Active = lActive;
        StyleRow(lRow);
        // Has the main window reload its modules and categories after the change.
        FMain->LoadModulesAndCategories(1);
    } catch (const std::exception &lError) {
        // On a failed update the check box is reset to the stored state; FBinding keeps that reset
        // from calling this handler again.
        FBinding = true;
        mItem->setCheckState(lEntry.Active ? Qt::Checked : Qt::Unchecked);
        FBinding = false;
        kz::TkzLog::SendException(QStringLiteral("PropertiesChange"), lError);
        FMain->ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformModules::ShowDetails(const QModelIndex &mCurrent)
{
    if (!mCurrent.isValid())
        return;
    // The proxy index is mapped to the source row, whose column-0 item gives the FRows index.
    const int lRow = FProxy->mapToSource(mCurrent).row();
    if (lRow < 0 || lRow >= FModel->rowCount())
        return;
    const TModuleListRow &lEntry = FRows.at(FModel->item(lRow, 0)->data(cRowRole).toInt());
    FDetailID->setText(QString::number(lEntry.ID));
    FDetailCaption->setText(lEntry.Caption);
    FDetailFilename->setText(lEntry.Filename);
    FDetailSources->setText(lEntry.Sources);
    FDetailActive->setChecked(lEntry.Active);
    FDetailInstalled->setChecked(lEntry.Installed);
}

} // namespace zentrive::host
