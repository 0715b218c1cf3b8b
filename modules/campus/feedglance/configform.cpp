/*
 * Builds the data-source overview form: a read-only list of Pq7's cms_datasrc rows on the left
 * and, for the focused row, a detail panel backed by one row of the host table
 * ct_p7_datasources_overview. Focusing a row first posts the previous description, then loads or
 * creates the detail row and starts a background COUNT(*) of that row's data table. Each count
 * runs on a cloned connection in the form's own thread pool. Its watcher stays in FCounts until
 * countArrived writes the result into the open detail row or straight into the table, then emits
 * CountFinished. The destructor waits for every count before it saves and unbinds.
 */
#include "modules/campus/feedglance/configform.h"

#include "framework/p7/zentrivemenup7.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/data/kzsqlstr.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kztreelistview.h"
#include "Common/log/kzlog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace feedglance {

// Defined here with external linkage to match the extern declaration in the header.
const char *const cOverviewTable = "ct_p7_datasources_overview";

namespace {
// Every detail field except the description is display-only, so each is created read-only here.
QLineEdit *readOnlyEdit(QWidget *mParent, const QString &mName)
{
    auto *lEdit = new QLineEdit(mParent);
    lEdit->setObjectName(mName);
    lEdit->setReadOnly(true);
    return lEdit;
}

QString overviewTable()
{
    return QString::fromLatin1(cOverviewTable);
}
} // namespace

TformConfigForm::TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformCampusP7(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));

    // Left: the data sources as a flat list.
    auto *lLeft = new QWidget(this);
    auto *lLeftLayout = new QVBoxLayout(lLeft);
    lLeftLayout->setContentsMargins(0, 0, 0, 0);
    auto *lCaption = new QLabel(QStringLiteral("Datenquellen"), lLeft);
    QFont lBold = lCaption->font();
    lBold.setBold(true);
    lCaption->setFont(lBold);
    cxDBTreeList1 = new kz::TkzTreeListView(lLeft);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeList1->setRootIsDecorated(false);
    cxDBTreeList1->header()->setStretchLastSection(true);
    cxDBTreeList1->setContextMenuPolicy(Qt::CustomContextMenu);
    FooterLabel = new QLabel(lLeft);
    FooterLabel->setObjectName(QStringLiteral("FooterLabel"));
    FooterLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lLeftLayout->addWidget(lCaption);
    lLeftLayout->addWidget(cxDBTreeList1, 1);
    lLeftLayout->addWidget(FooterLabel);

    // Right: the chosen data source. Only the description is the user's; the rest is shown.
    GroupDetail = new QGroupBox(QStringLiteral("Daten für die gewählte Datenquelle"), this);
    GroupDetail->setObjectName(QStringLiteral("GroupDetail"));
    auto *lDetail = new QVBoxLayout(GroupDetail);
    LabelCaption = new QLabel(GroupDetail);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    LabelCaption->setTextFormat(Qt::PlainText); // the data source's name and table from Pq7
    LabelCaption->setStyleSheet(QStringLiteral(
        "QLabel { font-weight: bold; font-size: 16px; color: palette(window); background-color: #6495ED; padding: 4px; }"));
    lDetail->addWidget(LabelCaption);
    auto *lForm = new QFormLayout();
    edName = readOnlyEdit(GroupDetail, QStringLiteral("edName"));
    edID = readOnlyEdit(GroupDetail, QStringLiteral("edID"));
    edTable = readOnlyEdit(GroupDetail, QStringLiteral("edTable"));
    edRecCount = readOnlyEdit(GroupDetail, QStringLiteral("edRecCount"));
    mmDesc = new QPlainTextEdit(GroupDetail);
    mmDesc->setObjectName(QStringLiteral("mmDesc"));
    lForm->addRow(QStringLiteral("Bezeichnung"), edName);
    lForm->addRow(QStringLiteral("ID"), edID);
    lForm->addRow(QStringLiteral("Tabellenname"), edTable);
    lForm->addRow(QStringLiteral("Anzahl der Datensätze"), edRecCount);
    lForm->addRow(QStringLiteral("Beschreibung"), mmDesc);
    lDetail->addLayout(lForm, 1);
    connect(mmDesc, &QPlainTextEdit::textChanged, this, &TformConfigForm::descChanged);

    auto *lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setObjectName(QStringLiteral("Splitter1"));
    lSplitter->addWidget(lLeft);
    lSplitter->addWidget(GroupDetail);
    lSplitter->setChildrenCollapsible(false);
    lSplitter->setStretchFactor(0, 1);
    lSplitter->setStretchFactor(1, 2);
    lSplitter->setSizes({340, 680});
    ContentLayout->addWidget(lSplitter, 1);
    connect(cxDBTreeList1, &kz::TkzTreeListView::FocusedNodeChanged, this,
            &TformConfigForm::cxDBTreeList1FocusedNodeChanged);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(cxDBTreeList1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu1->popup(cxDBTreeList1->viewport()->mapToGlobal(lPos)); });
    FMenuP7DataSource = zentrive::zentriveMenuP7DataSource()
                            ->P7Root(CampusWebRoot())
                            ->BarManager(this)
                            ->PopupMenu(PopupMenu1)
                            ->AddButtonsToPopupMenu(
                                zentrive::zmP7DataSourceButtons()->AddSeparator()->btnProperties()->AsList(), 1)
                            ->SetIFunc(QStringLiteral("datasourceid"), GetDataSourceIDFunction());

    // Without the host table no detail row can be created, so the list is not loaded at all and
    // the form stays empty after the message.
    if (ensureOverviewTable())
        LoadData();
}

// Disconnecting first keeps a late finished signal from reaching countArrived on a form that is
// being destroyed; the pool wait then covers threads still leaving their tasks.
TformConfigForm::~TformConfigForm()
{
    // The counts run module code: the library must not go while one is still running.
    for (QFutureWatcher<TRecordCount> *lWatcher : std::as_const(FCounts)) {
        lWatcher->disconnect(this);
        lWatcher->waitForFinished();
    }
    FPool.waitForDone();
    // The pending description is posted while the detail dataset and widgets still exist; the list
    // is then detached from its model before the members go.
    SaveDetail();
    cxDBTreeList1->SetSourceModel(nullptr);
}

bool TformConfigForm::ensureOverviewTable()
{
    try {
        // IF NOT EXISTS makes this a no-op on every later form; desc is quoted because DESC is an
        // SQL keyword.
        kz::TkzSqlQuery::ExecSQL(FModule->dbZentrive(),
                                 QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (dsid integer primary key, tablename text, "
                                                "rec_count integer, \"desc\" text)")
                                     .arg(overviewTable()));
        return true;
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(overviewTable(), e);
        ShowMessage(QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2")
                        .arg(overviewTable(), QString::fromUtf8(e.what())));
        return false;
    }
}

void TformConfigForm::LoadData()
{
    // Posts the old description before its dataset is dropped, and bindDetail with no detail row
    // clears and disables the description editor.
    SaveDetail();
    FDS = nullptr;
    FDetailDS = nullptr;
    FDetailID = -1;
    cxDBTreeList1->SetSourceModel(nullptr);
    bindDetail();
    const kz::TkzConnectionPtr lDB = CampusDB();
    if (!lDB)
        return;
    kz::IkzDatasetPtr lDS;
    try {
        lDS = kz::kzDS(lDB);
        auto *lQuery = qobject_cast<kz::TkzSqlQuery *>(lDS->DS());
        lQuery->SetSQL(QStringLiteral("SELECT * FROM cms_datasrc"));
        // The list is shown only: nothing of it goes back to Pq7.
        lQuery->SetReadOnly(true);
        lDS->Open();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("cms_datasrc"), e);
        ShowMessage(QStringLiteral("Fehler beim Lesen der Datenquellen aus Pq7: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    auto *lModel = new kz::TkzDatasetModel(lDS);
    cxDBTreeList1->SetSourceModel(lModel, true);
    cxDBTreeList1->SetKeyFields(QStringLiteral("id"), QStringLiteral("id"), -1);
    cxDBTreeList1->CreateColumns({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("db_table")},
                                 [](const QString &f) { return f == QLatin1String("name"); });
    lModel->SetColumnCaption(lModel->ColumnOfField(QStringLiteral("name")), QStringLiteral("Bezeichnung"));
    cxDBTreeList1->setSortingEnabled(true);
    // The list is sorted by name, so the top node below is the first name alphabetically, not the
    // lowest id.
    cxDBTreeList1->sortByColumn(cxDBTreeList1->ColumnOfField(QStringLiteral("name")), Qt::AscendingOrder);
    FooterLabel->setText(QStringLiteral("Anzahl: %1").arg(lDS->RecordCount()));
    // FDS is set only after the model is complete, so a failed load leaves it null and every
    // handler returns early.
    FDS = lDS;
    const QModelIndex lTop = cxDBTreeList1->TopNode();
    if (!lTop.isValid())
        return;
    // When the top node already has focus, the handler is called directly, so the detail panel is
    // filled either way.
    if (cxDBTreeList1->FocusedNode() == lTop)
        cxDBTreeList1FocusedNodeChanged();
    else
        cxDBTreeList1->SetFocusedNode(lTop);
}

int TformConfigForm::CurDataSourceID() const
{
    // An empty list or no list gives 0; otherwise the id of FDS's current record.
    if (!FDS || FDS->RecordCount() == 0)
        return 0;
    return int(FDS->AsI(QStringLiteral("id")));
}

zentrive::TzmIntFunc TformConfigForm::GetDataSourceIDFunction()
{
    // The lambda keeps a raw this, so the returned function must not be called after the form is
    // destroyed.
    return [this] { return CurDataSourceID(); };
}

void TformConfigForm::SaveDetail()
{
    // No detail row means nothing to save: nothing was bound, or the detail query failed. A failed
    // Post is logged and shown, and the row keeps the typed text.
    if (!FDetailDS)
        return;
    try {
        FDetailDS->Post();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(overviewTable(), e);
        ShowMessage(QStringLiteral("Die Beschreibung kann nicht gespeichert werden: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TformConfigForm::hideEvent(QHideEvent *mEvent)
{
    // Hiding the form writes the description, so text typed last is not held only in memory.
    SaveDetail();
    TformCampusP7::hideEvent(mEvent);
}

void TformConfigForm::cxDBTreeList1FocusedNodeChanged()
{
    if (!FDS || FDS->RecordCount() == 0)
        return;
    // The previous row's description is posted before FDetailDS is replaced below.
    SaveDetail();
    ClearMessage();
    const qint64 lID = FDS->AsI(QStringLiteral("id"));
    const QString lName = FDS->AsS(QStringLiteral("name"));
    // Empty and null db_table both count as no table; the check is made before the text is read.
    const bool lNoTable = FDS->IsEmptyOrNull(QStringLiteral("db_table"));
    const QString lTable = FDS->AsS(QStringLiteral("db_table"));
    LabelCaption->setText(QStringLiteral("%1 (%2)").arg(lName, lTable));
    edName->setText(lName);
    edID->setText(QString::number(lID));
    edTable->setText(lTable);

    // Cleared before the query, so a failure leaves no stale detail row behind and bindDetail
    // disables the description.
    FDetailDS = nullptr;
    FDetailID = -1;
    try {
        kz::IkzDatasetPtr lDetail = kz::kzDSFromSQL(
            FModule->dbZentrive(), QStringLiteral("SELECT * FROM %1 WHERE dsid = %2").arg(overviewTable()).arg(lID));
        // A data source seen for the first time gets its row at once, with its table name, so that
        // a later count for it has a row the UPDATE in countArrived can reach.
        if (lDetail->RecordCount() == 0) {
            lDetail->Append();
            lDetail->SetI(QStringLiteral("dsid"), lID);
            lDetail->SetS(QStringLiteral("tablename"), lTable);
            lDetail->Post();
        } else {
            // An existing row is opened for editing, so description changes are written by the
            // next SaveDetail.
            lDetail->Edit();
        }
        FDetailDS = lDetail;
        FDetailID = lID;
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(overviewTable(), e);
        ShowMessage(QStringLiteral("Fehler in der Tabelle %1: %2").arg(overviewTable(), QString::fromUtf8(e.what())));
    }
    bindDetail();
    if (!FDetailDS)
        return;
    // A data source without a table gets no count; any rec_count already stored stays shown.
    if (lNoTable) {
        ShowMessage(QStringLiteral("Die Datenquelle \"%1\" hat keine Datentabelle: es gibt keine Datensätze zu zählen.")
                        .arg(lName));
        return;
    }
    startCount(lID, lTable);
}

void TformConfigForm::bindDetail()
{
    // setPlainText fires textChanged; the flag makes descChanged ignore it, so loading a row does
    // not write its text back as a change.
    FBinding = true;
    if (FDetailDS) {
        // A null rec_count, never counted, shows empty, unlike a count of 0.
        edRecCount->setText(FDetailDS->IsNull(QStringLiteral("rec_count"))
                                ? QString()
                                : QString::number(FDetailDS->AsI(QStringLiteral("rec_count"))));
        mmDesc->setPlainText(FDetailDS->AsS(QStringLiteral("desc")));
        mmDesc->setEnabled(true);
    } else {
        edRecCount->clear();
        mmDesc->clear();
        mmDesc->setEnabled(false);
    }
    FBinding = false;
}

void TformConfigForm::descChanged()
{
    // Each edit is copied into the field only; it reaches the table when SaveDetail posts.
    if (FBinding || !FDetailDS)
        return;
    try {
        FDetailDS->SetS(QStringLiteral("desc"), mmDesc->toPlainText());
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(overviewTable(), e);
        ShowMessage(QStringLiteral("Die Beschreibung kann nicht übernommen werden: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The data table is cms_data_ plus db_table: for db_table news, COUNT(*) runs on cms_data_news.
// Every early exit still emits CountFinished, so waiting listeners always get an end.
void TformConfigForm::startCount(qint64 mDsID, const QString &mTable)
{
    QString lIdent;
    try {
        // The name comes from Pq7's own table: one quoted identifier, never pasted as it stands.
        lIdent = kz::kzSqlIdentMySQL(QStringLiteral("cms_data_") + mTable);
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("Die Datensätze können nicht gezählt werden: %1").arg(QString::fromUtf8(e.what())));
        emit CountFinished(mDsID);
        return;
    }
    const kz::TkzConnectionPtr lDB = CampusDB();
    if (!lDB) {
        emit CountFinished(mDsID);
        return;
    }
    // A full count can take long on a big table: it runs on a connection of its own in a worker.
    kz::TkzConnectionPtr lOwn = lDB->Clone();
    // The watcher is a child of the form and is tracked in FCounts; the property mirrors the
    // number of counts still running.
    auto *lWatcher = new QFutureWatcher<TRecordCount>(this);
    FCounts << lWatcher;
    setProperty("countsRunning", int(FCounts.size()));
    // Connected before setFuture so that a task that ends at once still delivers finished.
    connect(lWatcher, &QFutureWatcherBase::finished, this, [this, lWatcher] { countArrived(lWatcher); });
    // The worker captures only the moved connection, the identifier and the id, never form
    // members; mutable lets it reset the captured pointer.
    lWatcher->setFuture(QtConcurrent::run(&FPool, [lConnection = std::move(lOwn), lIdent, mDsID]() mutable {
        TRecordCount r;
        r.DsID = mDsID;
        try {
            // The clone is opened here, in the worker, and closed below in the same thread.
            lConnection->Connect();
            const kz::IkzDatasetPtr lDS =
                kz::kzDSFromSQL(lConnection, QStringLiteral("SELECT COUNT(*) AS anzahl FROM ") + lIdent);
            r.Count = lDS->AsI(QStringLiteral("anzahl"));
            r.Ok = true;
        } catch (const std::exception &e) {
            // A failure leaves Ok false and Count 0; the message travels back in Error.
            r.Error = QString::fromUtf8(e.what());
        }
        // The worker's connection ends in the thread that opened it.
        lConnection.reset();
        return r;
    }));
}

void TformConfigForm::countArrived(QFutureWatcher<TRecordCount> *mWatcher)
{
    FCounts.removeOne(mWatcher);
    setProperty("countsRunning", int(FCounts.size()));
    // deleteLater defers the deletion, so the result can still be read below in this call.
    mWatcher->deleteLater();
    const TRecordCount r = mWatcher->result();
    if (!r.Ok) {
        kz::TkzLog::SendWarning(QStringLiteral("Zählen der Datenquelle %1: %2").arg(r.DsID).arg(r.Error));
        // Only a failure for the row on show is shown; failures for rows left behind are only
        // logged.
        if (r.DsID == FDetailID)
            ShowMessage(QStringLiteral("Die Datensätze können nicht gezählt werden: %1").arg(r.Error));
        emit CountFinished(r.DsID);
        return;
    }
    try {
        // The result goes into the open detail row only when it is for the same id; otherwise,
        // also when no detail row is open, it is written to the table directly.
        if (FDetailDS && r.DsID == FDetailID) {
            FDetailDS->SetI(QStringLiteral("rec_count"), r.Count, true);
            edRecCount->setText(QString::number(r.Count));
        } else {
            // The user moved on meanwhile: the count still belongs to its row.
            kz::TkzSqlQuery::ExecSQL(FModule->dbZentrive(),
                                     QStringLiteral("UPDATE %1 SET rec_count = :n WHERE dsid = :id").arg(overviewTable()),
                                     {{QStringLiteral("n"), r.Count}, {QStringLiteral("id"), r.DsID}});
        }
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(overviewTable(), e);
        ShowMessage(QStringLiteral("Die Anzahl kann nicht gespeichert werden: %1").arg(QString::fromUtf8(e.what())));
    }
    // Emitted on every path that gets here, even when storing the count failed.
    emit CountFinished(r.DsID);
}

} // namespace feedglance
