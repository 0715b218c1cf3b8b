#include "modules/campus/gridshipper/modulemain.h"
#include "modules/campus/gridshipper/configform.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"

#include <QApplication>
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
    return qobject_cast<TformConfigForm *>(GetConfigForm());
}

void TzentriveModuleMain::StartUp()
{
    FireDataViewConfig();
    FDS = nullptr;
    kz::IkzDatasetPtr lDS;
    const kz::TkzConnectionPtr lLocal = dbZentrive();
    try {
        if (FTables && FTables->contains(cCacheTable)) {
            lDS = FTables->value(cCacheTable);
        } else {
            if (!lLocal)
                return;
            if (TableExists(cCacheTable)) {
                lDS = kz::kzDSFromSQL(lLocal, QStringLiteral("SELECT * FROM ")
                                                  + kz::TkzSqlQuery::QuoteIdent(lLocal, cCacheTable));
                if (FTables)
                    FTables->insert(cCacheTable, lDS);
            }
        }
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(cCacheTable, e);
        if (TformConfigForm *f = form())
            f->ShowMessage(QStringLiteral("Die Tabellenliste kann nicht gelesen werden: ") + QString::fromUtf8(e.what()));
        return;
    }

    TformConfigForm *lForm = form();
    const kz::TkzConnectionPtr lP7 = dbP7();
    if (lP7) {
        if (!lDS && lLocal) {
            try {
                // The server list first: a server that cannot be reached leaves no empty cache.
                const kz::IkzDatasetPtr lServer = FMethods.LoadTableDataFromServer(lP7);
                lDS = FMethods.CreateLocalTable(lLocal, cCacheTable);
                FMethods.CopyServerDataToLocalTable(lServer, lLocal, cCacheTable);
                lDS->Refresh();
                if (FTables)
                    FTables->insert(cCacheTable, lDS);
            } catch (const std::exception &e) {
                kz::TkzLog::SendException(QStringLiteral("Tabellenliste aus Pq7"), e);
                if (lForm)
                    lForm->ShowMessage(QStringLiteral("Die Tabellenliste kann nicht aus Pq7 gelesen werden: ")
                                       + QString::fromUtf8(e.what()));
            }
        }
        if (lForm)
            lForm->AssignNewDataset(lDS);
    } else if (lForm) {
        lForm->AssignNewDataset(nullptr);
    }
    FDS = lDS;
}

void TzentriveModuleMain::RefreshData()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(0, [] { QApplication::restoreOverrideCursor(); });
}

QString TzentriveModuleMain::CurrentConfigToJson()
{
    if (TformConfigForm *f = form())
        f->WriteConfig(CurrentConfig());
    return TzentriveCampusModule::CurrentConfigToJson();
}

void TzentriveModuleMain::CurrentConfigFromJson(const QString &mJson)
{
    TzentriveCampusModule::CurrentConfigFromJson(mJson);
    if (TformConfigForm *f = form())
        f->ReadConfig(CurrentConfig());
}

} // namespace gridshipper

ZENTRIVE_MODULE(gridshipper::TzentriveModuleMain)
