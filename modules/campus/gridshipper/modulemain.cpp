/*
 * Entry class of the table export. It creates the config form and, at start-up, looks for the
 * table list in three places: first the shared FTables map, then the local cache table, and only
 * when neither has it, the Pq7 server, whose list is then stored locally. The list found goes to
 * the form and to FDS. The configuration JSON passes through the form on both sides of the base
 * class's handling.
 */
#include "modules/campus/gridshipper/modulemain.h"
#include "modules/campus/gridshipper/configform.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

namespace gridshipper {

TzentriveModuleMain::TzentriveModuleMain()
    : TzentriveCampusModule({2002, 118, QStringLiteral("P7: Tabellen exportieren / Backup")})
{
}

QWidget *TzentriveModuleMain::CreateConfigForm()
{
    return new TformConfigForm(this);
}

TformConfigForm *TzentriveModuleMain::form()
{
    // Returns null when no form exists or it is of another type; every caller checks for that.
    return qobject_cast<TformConfigForm *>(GetConfigForm());
}

void TzentriveModuleMain::StartUp()
{
    FireDataViewConfig();
    // FDS is cleared first, so an early return leaves it null rather than holding an older list.
    FDS = nullptr;
    kz::IkzDatasetPtr lDS;
    const kz::TkzConnectionPtr lLocal = dbZentrive();
    try {
        // A dataset already in FTables is reused without any query.
        if (FTables && FTables->contains(cCacheTable)) {
            lDS = FTables->value(cCacheTable);
        } else {
            // With neither a cached dataset nor a local connection, start-up stops before touching
            // the form.
            if (!lLocal)
                return;
            // A missing cache table leaves lDS null, and the list is then fetched from the server
            // below.
            if (TableExists(cCacheTable)) {
                lDS = kz::kzDSFromSQL(lLocal, QStringLiteral("SELECT * FROM ")
                                                  + kz::TkzSqlQuery::QuoteIdent(lLocal, cCacheTable));
                if (FTables)
                    FTables->insert(cCacheTable, lDS);
            }
        }
    } catch (const std::exception &e) {
        // A read error is logged and shown, and start-up stops without calling AssignNewDataset.
        kz::TkzLog::SendException(cCacheTable, e);
        if (TformConfigForm *f = form())
            f->ShowMessage(QStringLiteral("Die Tabellenliste kann nicht gelesen werden: ") + QString::fromUtf8(e.what()));
        return;
    }

    TformConfigForm *lForm = form();
    // A registered Pq7 connection whose server cannot be reached still shows the cached list.
    kz::TkzConnectionPtr lP7;
    QString lP7Error;
    try {
        lP7 = dbP7();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("dbP7"), e);
        lP7Error = QString::fromUtf8(e.what());
    }
    // With no Pq7 connection and no error, the form gets an empty grid in the else branch below.
    if (lP7 || !lP7Error.isEmpty()) {
        if (!lDS && lLocal && lP7) {
            try {
                // The server list first: a server that cannot be reached leaves no empty cache.
                const kz::IkzDatasetPtr lServer = FMethods.LoadTableDataFromServer(lP7);
                lDS = FMethods.CreateLocalTable(lLocal, cCacheTable);
                FMethods.CopyServerDataToLocalTable(lServer, lLocal, cCacheTable);
                // The dataset was opened on the still empty table before the copy, so it is read
                // again to show the copied rows.
                lDS->Refresh();
                if (FTables)
                    FTables->insert(cCacheTable, lDS);
            } catch (const std::exception &e) {
                kz::TkzLog::SendException(QStringLiteral("Tabellenliste aus Pq7"), e);
                lP7Error = QString::fromUtf8(e.what());
            }
        }
        if (lForm) {
            lForm->AssignNewDataset(lDS);
            // With no list at all the error goes into a message. When a list is present, for
            // example an unreachable server with an existing cache table, only the status bar
            // notes it.
            if (!lP7Error.isEmpty() && !lDS)
                lForm->ShowMessage(QStringLiteral("Die Tabellenliste kann nicht aus Pq7 gelesen werden: ") + lP7Error);
            else if (!lP7Error.isEmpty())
                lForm->StatusBar1->showMessage(
                    QStringLiteral("Pq7 ist nicht erreichbar; die Tabellenliste ist die zuletzt gespeicherte."));
        }
    } else if (lForm) {
        lForm->AssignNewDataset(nullptr);
    }
    FDS = lDS;
}

void TzentriveModuleMain::RefreshData()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A zero-delay timer restores the cursor on the next event-loop pass, so the wait cursor shows
    // only briefly.
    QTimer::singleShot(0, [] { QApplication::restoreOverrideCursor(); });
}

QString TzentriveModuleMain::CurrentConfigToJson()
{
    // The form writes its options into CurrentConfig before the base class serialises it, so they
    // are part of the JSON.
    if (TformConfigForm *f = form())
        f->WriteConfig(CurrentConfig());
    return TzentriveCampusModule::CurrentConfigToJson();
}

void TzentriveModuleMain::CurrentConfigFromJson(const QString &mJson)
{
    // The base class parses first, so the form reads from an already filled configuration.
    TzentriveCampusModule::CurrentConfigFromJson(mJson);
    if (TformConfigForm *f = form())
        f->ReadConfig(CurrentConfig());
}

} // namespace gridshipper

ZENTRIVE_MODULE(gridshipper::TzentriveModuleMain)
