/*
 * Lists the campus addresses that lack district or state and fills them in for the rows the user
 * selects. LoadData reads the list into FAddressesDS and the grid; CompleteAddress gathers the
 * selected rows' pfid values and hands them to TAddressCompletion, which looks them up in the
 * module's zip code table and, through the lazily made REST client, the postal code service, while
 * the form keeps the progress bar and stop flag. FRunning, set only through SetRunning, blocks
 * reloads, new runs and imports until the run ends. LoadStatTable fetches a directory file from
 * the statistics office and imports districts and zip codes into the module's database.
 */
#include "modules/campus/regionroll/configform.h"

#include "modules/campus/regionroll/core/completion.h"
#include "modules/campus/regionroll/core/directory.h"
#include "modules/campus/regionroll/core/fetch.h"
#include "modules/campus/regionroll/core/settings.h"

#include "framework/forms/zentrivedialogs.h"
#include "framework/helpers/tcommon.h"

#include "webclients/pq7/pq7main.h"
#include "webclients/rest/kzrestclient.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlstr.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgrid.h"
#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"
#include "Common/system/kzsystem.h"
#include "Common/system/kzmessagebox.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace regionroll {

namespace {
const QString cAddressesSql = QStringLiteral("p7_application_missingaddresses_1");
const QColor cInactive = QColor(0x80, 0x80, 0x80); // 8421504
const QColor cActive = Qt::black;

// Warnings offer Ok and Cancel with Cancel as default; questions offer Yes and No. Either Ok or
// Yes counts as accepted.
bool ask(QWidget *mParent, const QString &mCaption, const QString &mText, bool mWarning)
{
    zentrive::TzentriveDialogRequest lRequest;
    lRequest.Kind = zentrive::TzentriveDialogKind::Question;
    lRequest.Caption = mCaption;
    lRequest.Text = mText;
    // The lambda is the interactive path: it shows the message box and turns the pressed button
    // into the reply.
    return zentrive::TzentriveDialogs::Ask(lRequest, [&] {
               const int lAnswer = kz::kzMessageBox(
                   mParent, mWarning ? QMessageBox::Warning : QMessageBox::Question, mCaption, mText,
                   mWarning ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No,
                   mWarning ? QMessageBox::Cancel : QMessageBox::NoButton);
               return zentrive::TzentriveDialogReply{lAnswer == QMessageBox::Ok || lAnswer == QMessageBox::Yes, {}, -1};
           })
        .Accepted;
}
} // namespace

TformConfigForm::TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformCampusP7(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));

    bbRefresh = toolbar1->addAction(ImageList.value(zentrive::imgApply), QStringLiteral("Daten aktualisieren"));
    bbRefresh->setObjectName(QStringLiteral("bbRefresh"));
    toolbar1->addSeparator();
    bbComplete = toolbar1->addAction(ImageList.value(zentrive::imgFeature),
                                     QStringLiteral("Landkreis/Bundesland suchen und einfügen"));
    bbComplete->setObjectName(QStringLiteral("bbComplete"));
    bbStop = toolbar1->addAction(ImageList.value(zentrive::imgCancel), QStringLiteral("Bearbeitung abbrechen"));
    bbStop->setObjectName(QStringLiteral("bbStop"));
    // The stop action stays disabled until SetRunning enables it for a run.
    bbStop->setEnabled(false);
    toolbar1->addSeparator();
    bbLoadPLZ = toolbar1->addAction(ImageList.value(zentrive::imgDownload), QStringLiteral("Load PLZ"));
    bbLoadPLZ->setObjectName(QStringLiteral("bbLoadPLZ"));
    // The import action is hidden but still connected, so LoadStatTable can only be reached by
    // showing it.
    bbLoadPLZ->setVisible(false);
    connect(bbRefresh, &QAction::triggered, this, [this] { LoadData(); });
    connect(bbComplete, &QAction::triggered, this, [this] { CompleteAddress(); });
    // Stopping only sets the flag; the run notices it through its Stopped hook and ends by itself.
    connect(bbStop, &QAction::triggered, this, [this] { bStopProcessing = true; });
    connect(bbLoadPLZ, &QAction::triggered, this, [this] { LoadStatTable(); });
    // The help button also names the module in the log.
    connect(RzToolButtonMain1, &QToolButton::clicked, this, [this] {
        if (FModule)
            kz::TkzLog::Send(QStringLiteral("data"), FModule->ModuleName());
    });

    LabelCaption = new QLabel(QStringLiteral("Adresseinträge mit fehlenden Landkreis/Bundesland"), this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    QFont lBold = LabelCaption->font();
    lBold.setBold(true);
    LabelCaption->setFont(lBold);
    ContentLayout->addWidget(LabelCaption);

    cxGrid1 = new kz::TkzGridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGrid1->SetCheckBoxSelection(true);
    cxGrid1->SetMultiSelect(true);
    cxGrid1->SetRowIndicatorVisible(true);
    cxGrid1->SetEmptyText(QStringLiteral("Keine Daten"));
    ContentLayout->addWidget(cxGrid1, 1);
    // Each cell is coloured from its row's "active" field, black for active and grey for inactive.
    cxGrid1->SetCustomDrawCell([this](const QModelIndex &mCell, QStyleOptionViewItem &mCanvas) {
        kz::kzGrid(cxGrid1)->BooleanToColor(mCell, mCanvas, QStringLiteral("active"), cActive, cInactive);
    });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(320);
    ProgressBar1->setValue(0);
    StatusBar1->addWidget(ProgressBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(cxGrid1->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu1->popup(cxGrid1->Tree()->viewport()->mapToGlobal(lPos)); });

    // The button list is logged as text before it is added to the popup menu.
    const kz::IkzIListPtr lButtons =
        zentrive::zmP7ProfileButtons()->AddSeparator()->btnAddresses()->btnEdit()->AsList();
    kz::TkzLog::Send(QStringLiteral("lButtons"), lButtons->Join(QStringLiteral(",")));
    FMenuP7Profile = zentrive::zentriveMenuP7Profile(mModule ? mModule->ID() : 0)
                         ->P7Root(CampusWebRoot())
                         ->BarManager(this)
                         ->PopupMenu(PopupMenu1)
                         ->AddButtonsToPopupMenu(lButtons, 1)
                         ->SetIFunc(QStringLiteral("profileid"), GetProfileIDFunction());
    // The list is loaded as soon as the form is built.
    LoadData();
}

TformConfigForm::~TformConfigForm()
{
    // The model is detached before the form's members, including FAddressesDS, go away.
    cxGrid1->SetSourceModel(nullptr);
}

void TformConfigForm::LoadData()
{
    if (FRunning)
        return; // the run works on its own snapshot; a reload waits until it ends
    // Model and dataset are dropped first, so a failed read leaves an empty grid and a null
    // FAddressesDS, not the old list.
    cxGrid1->SetSourceModel(nullptr);
    FAddressesDS.reset();
    const kz::TkzConnectionPtr lDB = CampusDB();
    if (!lDB)
        return;
    try {
        // The query text comes by module name and query name, with the application year put in for
        // #jahr#.
        const kz::IkzSqlStrPtr lSql = zentrive::TCommon::Sql(FModule->ModuleName(), cAddressesSql);
        lSql->Param(QStringLiteral("#jahr#"), TRegionSettings::ApplicationYear());
        FAddressesDS = kz::kzDSFromSQL(lDB, lSql->AsString(), true);
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(cAddressesSql, e);
        // The error is logged and shown, and the grid stays empty until the next reload.
        ShowMessage(QStringLiteral("Fehler beim Lesen aus Pq7 (%1): %2").arg(cAddressesSql, QString::fromUtf8(e.what())));
        return;
    }
    ClearMessage();
    cxGrid1->SetSourceModel(new kz::TkzDatasetModel(FAddressesDS), true);
    const QStringList lFields{"apid", "lastname", "firstname", "ort", "plz", "Kreis",
                              "bundesland", "land", "studiengang", "active", "pfid"};
    cxGrid1->CreateColumns(lFields);
    const struct
    {
        const char *field;
        const char *caption;
    } lCaptions[] = {{"lastname", "Nachname"}, {"firstname", "Vorname"}, {"ort", "Ort"},
                     {"plz", "Plz"}, {"Kreis", "Landkreis"}, {"bundesland", "Bundesland"},
                     {"land", "Land"}, {"studiengang", "Studiengang"}};
    for (const auto &c : lCaptions)
        if (kz::TkzGridColumn *lColumn = cxGrid1->ColumnByFieldName(QString::fromLatin1(c.field)))
            lColumn->SetCaption(QString::fromUtf8(c.caption));
    for (const char *lHidden : {"apid", "active", "pfid"})
        if (kz::TkzGridColumn *lColumn = cxGrid1->ColumnByFieldName(QString::fromLatin1(lHidden)))
            lColumn->SetVisible(false);
    // The count of addresses stands under "Nachname" (a summary shows under its own column,
    // and apid is hidden).
    zentrive::TCommon::AddFooterCountForGrid(cxGrid1, QStringLiteral("lastname"));
    cxGrid1->BestFitColumns();
    // The first row gets the focus, so the profile id and menu work without a click; an empty list
    // leaves no focused row.
    if (cxGrid1->RowCount() > 0)
        cxGrid1->SetFocusedRow(0);
}

int TformConfigForm::CurProfileID() const
{
    const QModelIndex i = cxGrid1->FocusedIndex();
    // The id is read from the focused row's apid field, 0 with no focused row.
    return i.isValid() ? cxGrid1->Value(i, QStringLiteral("apid")).toInt() : 0;
}

zentrive::TzmIntFunc TformConfigForm::GetProfileIDFunction()
{
    return [this] { return CurProfileID(); };
}

std::shared_ptr<kzweb::IkzRestClient> TformConfigForm::GetRestClient()
{
    // The client is made once, on first use, and kept for the form's lifetime.
    if (!FRestClient)
        FRestClient = kzweb::kzRestClient(TRegionSettings::CheckedServiceRoot(
            TRegionSettings::PostalCodeServiceRoot(), QStringLiteral("des Postleitzahlen-Dienstes")));
    return FRestClient;
}

void TformConfigForm::Inform(const QString &mCaption, const QString &mText, bool mWarning)
{
    // Every notice goes to the log and the status bar before the dialog is shown.
    kz::TkzLog::Send(mCaption, mText);
    StatusBar1->showMessage(mText);
    zentrive::TzentriveDialogRequest lRequest;
    lRequest.Kind = zentrive::TzentriveDialogKind::Message;
    lRequest.Caption = mCaption;
    lRequest.Text = mText;
    zentrive::TzentriveDialogs::Ask(lRequest, [&] {
        kz::kzMessageBox(this, mWarning ? QMessageBox::Warning : QMessageBox::Information, mCaption, mText);
        return zentrive::TzentriveDialogReply{true, {}, -1};
    });
}

void TformConfigForm::SetRunning(bool mRunning)
{
    // Stop is usable only during a run, and the other actions only outside one.
    FRunning = mRunning;
    bbStop->setEnabled(mRunning);
    bbComplete->setEnabled(!mRunning);
    bbRefresh->setEnabled(!mRunning);
    bbLoadPLZ->setEnabled(!mRunning);
}

void TformConfigForm::CompleteAddress()
{
    if (FRunning)
        return;
    // The addresses in the grid's order, taken before anything can change the list.
    QList<int> lIds;
    QItemSelectionModel *lSelection = cxGrid1->Tree()->selectionModel();
    // Only data rows are taken, so group rows are skipped even when selected; each id is the row's
    // pfid, not its apid.
    for (int r = 0; lSelection && r < cxGrid1->RowCount(); ++r) {
        const QModelIndex i = cxGrid1->RowIndex(r);
        if (cxGrid1->IsDataRow(i) && lSelection->isRowSelected(i.row(), i.parent()))
            lIds << cxGrid1->Value(i, QStringLiteral("pfid")).toInt();
    }
    // The warning style puts the default on Cancel, so the run starts only on an explicit Ok.
    if (!ask(this, QStringLiteral("Bestätigung"),
             QStringLiteral("Sollen in allen %1 ausgewählten Datensätzen die Daten ergänzt werden?").arg(lIds.size()),
             true))
        return;

    TCompletionResult lResult;
    {
        // Controls, stop flag, progress and cursor come back on every way out of this block.
        const kz::IkzSystemHourglassCursorPtr lCursor = kz::TkzSystem::HourglassCursorWhileInMethod();
        bStopProcessing = false;
        SetRunning(true);
        // The maximum is at least 1, since a range of 0 to 0 would turn the bar into a busy
        // indicator when nothing is selected.
        ProgressBar1->setRange(0, qMax(1, int(lIds.size())));
        ProgressBar1->setValue(0);
        // The destructor runs when the block ends, also through an exception, and clears FRunning
        // and the stop flag; the cursor object ends its own way with the block.
        struct TRestore
        {
            TformConfigForm *Form;
            ~TRestore()
            {
                Form->SetRunning(false);
                Form->bStopProcessing = false;
            }
        } lRestore{this};

        const zentrive::TzentriveTables lTables = FModule ? FModule->Tables() : nullptr;
        const kz::IkzDatasetPtr lZipcodes =
            lTables ? lTables->value(QString::fromLatin1(cZipcodesTable)) : kz::IkzDatasetPtr();
        if (!lZipcodes) {
            // Without the zip code table the run never starts and lResult keeps no saved rows and
            // this error.
            lResult.Error = QStringLiteral("Die Postleitzahlen-Tabelle %1 ist nicht geladen.").arg(QString::fromLatin1(cZipcodesTable));
        } else {
            try {
                std::shared_ptr<kzweb::pq7::Tpq7Main> lPq7 = kzweb::pq7::Tpq7Main::Create(false);
                TAddressCompletion lRun(lZipcodes, lPq7, [this] { return GetRestClient(); });
                TCompletionHooks lHooks;
                // Events are processed during the run, so the stop action and the progress bar
                // stay live.
                lHooks.ProcessEvents = [] { QApplication::processEvents(); };
                lHooks.Stopped = [this] { return bStopProcessing; };
                lHooks.Progress = [this](int mDone) { ProgressBar1->setValue(mDone); };
                lResult = lRun.Run(lIds, lHooks);
            } catch (const std::exception &e) {
                kz::TkzLog::SendException(QStringLiteral("CompleteAddress"), e);
                // The exception text becomes the result's error; what was saved before it stays
                // counted in lResult.Saved.
                lResult.Error = QString::fromUtf8(e.what());
            }
        }
    }
    // The counts are kept as properties on the form, also after a failed run.
    setProperty("saved", lResult.Saved);
    setProperty("requests", lResult.Requests);
    if (!lResult.Error.isEmpty()) {
        // A run that failed ends with its message; the list is reloaded by hand.
        Inform(QStringLiteral("Fehler"),
               QStringLiteral("%1\n%2 Adressen wurden gespeichert.").arg(lResult.Error).arg(lResult.Saved), true);
        return;
    }
    // The status bar tells a stopped run from a finished one.
    StatusBar1->showMessage(lResult.Stopped ? QStringLiteral("Abgebrochen: %1 Adressen gespeichert.").arg(lResult.Saved)
                                            : QStringLiteral("%1 Adressen gespeichert.").arg(lResult.Saved));
    // The reload is left to the user, so the result can be checked against the list still shown.
    if (ask(this, QStringLiteral("Daten aktualisieren"),
            QStringLiteral("Wollen Sie die angezeigte Liste aktualisieren?\r\n(Sie können das auch über \"Daten "
                           "aktualisieren\" manuell machen, nachdem Sie das Ergebnis überprüft haben.)"),
            false))
        LoadData();
}

void TformConfigForm::LoadStatTable()
{
    if (FRunning)
        return;
    // The cursor shows busy until the method returns, on every path.
    const kz::IkzSystemHourglassCursorPtr lCursor = kz::TkzSystem::HourglassCursorWhileInMethod();
    const zentrive::TzentriveTables lTables = FModule ? FModule->Tables() : nullptr;
    const kz::IkzDatasetPtr lDistricts = lTables ? lTables->value(QString::fromLatin1(cDistrictsTable)) : nullptr;
    const kz::IkzDatasetPtr lZipcodes = lTables ? lTables->value(QString::fromLatin1(cZipcodesTable)) : nullptr;
    try {
        const QString lFolder = TRegionSettings::WorkingFolder(FModule->ModuleName());
        // The form's Today date is used when valid, otherwise the current date.
        const TDirectoryFile lFile = TDirectoryFetch::Fetch(TRegionSettings::StatisticsOfficeRoot(),
                                                            Today.isValid() ? Today : QDate::currentDate(), lFolder);
        // An empty file name means no file, neither a new one nor an older one, could be had.
        if (lFile.File.isEmpty()) {
            Inform(QStringLiteral("Load PLZ"), lFile.Notice + QStringLiteral("\nEs liegt keine ältere Verzeichnisdatei vor."), true);
            return;
        }
        // The tables are checked only after the fetch, so a fetched file is kept even when nothing
        // can be imported.
        if (!lDistricts || !lZipcodes) {
            Inform(QStringLiteral("Load PLZ"), QStringLiteral("Die Tabellen der Landkreise und Postleitzahlen sind nicht geladen."), true);
            return;
        }
        const TImportCounts lCounts = TDirectory::ImportFile(FModule->dbZentrive(), lFile.File);
        // Both in-memory tables are refreshed so they see the rows just imported.
        lDistricts->Refresh();
        lZipcodes->Refresh();
        QString lText = QStringLiteral("%1 Landkreise und %2 Postleitzahlen hinzugefügt (%3 Zeilen gelesen).")
                            .arg(lCounts.Districts)
                            .arg(lCounts.Zipcodes)
                            .arg(lCounts.Lines);
        // An older file is named in front of the counts, and the notice is then shown as a
        // warning.
        if (!lFile.Fresh)
            lText = lFile.Notice + QStringLiteral("\nEs wurde die ältere Datei %1 verwendet.\n").arg(QFileInfo(lFile.File).fileName()) + lText;
        setProperty("importedDistricts", lCounts.Districts);
        setProperty("importedZipcodes", lCounts.Zipcodes);
        Inform(QStringLiteral("Load PLZ"), lText, !lFile.Fresh);
    } catch (const std::exception &e) {
        // Errors from fetch and import alike end in the log and a warning, with the tables as the
        // import left them.
        kz::TkzLog::SendException(QStringLiteral("LoadStatTable"), e);
        Inform(QStringLiteral("Load PLZ"), QString::fromUtf8(e.what()), true);
    }
}

} // namespace regionroll
