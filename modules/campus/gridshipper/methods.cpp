/*
 * Keeps the export's table list in a cache table of the local database. The list comes from
 * information_schema for the connection's own schema. ReplaceLocalTable runs clear and copy inside
 * one transaction. CreateLocalTable and CopyServerDataToLocalTable are also called on their own,
 * outside any transaction, by the module's start-up.
 */
#include "modules/campus/gridshipper/methods.h"

#include "modules/campus/gridshipper/exportrun.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/dbconn/kzsqlmonitor.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace gridshipper {

namespace {
QString selectAll(const kz::TkzConnectionPtr &mConnection, const QString &mTablename)
{
    // The name is quoted through the connection rather than spliced in raw.
    return QStringLiteral("SELECT * FROM ") + kz::TkzSqlQuery::QuoteIdent(mConnection, mTablename);
}
} // namespace

kz::IkzDatasetPtr TzentriveModuleMethods::CreateLocalTable(const kz::TkzConnectionPtr &mConnection,
                                                           const QString &mTablename)
{
    // The two columns match those selected by LoadTableDataFromServer, so the copy can pair the
    // fields by name. table_rows may stay NULL.
    const QString lSql = QStringLiteral("CREATE TABLE %1 (\r\n"
                                        "table_name varchar(64) NOT NULL DEFAULT '',\r\n"
                                        "table_rows integer UNSIGNED DEFAULT NULL\r\n"
                                        ")")
                             .arg(kz::TkzSqlQuery::QuoteIdent(mConnection, mTablename));
    kz::TkzSqlQuery::ExecSQL(mConnection, lSql);
    // The returned dataset is opened on the newly created table, so it is empty until rows are
    // copied and it is refreshed.
    return kz::kzDSFromSQL(mConnection, selectAll(mConnection, mTablename));
}

kz::IkzDatasetPtr TzentriveModuleMethods::LoadTableDataFromServer(const kz::TkzConnectionPtr &mConnection,
                                                                  const kz::IkzDatasetPtr &)
{
    // The dataset parameter is unused. The schema is bound as a named parameter taken from the
    // connection's Database, not written into the SQL text.
    return kz::kzDSFromSQL(mConnection,
                           QStringLiteral("SELECT table_name, table_rows FROM information_schema.tables ist "
                                          "WHERE ist.table_schema = :schema "),
                           true, {{QStringLiteral("schema"), mConnection->Database}});
}

void TzentriveModuleMethods::ClearLocalTable(const kz::TkzConnectionPtr &mLocalConnection,
                                             const QString &mLocalTablename)
{
    // DELETE keeps the table and its structure; only the rows go.
    kz::TkzSqlQuery::ExecSQL(mLocalConnection,
                             QStringLiteral("DELETE FROM ") + kz::TkzSqlQuery::QuoteIdent(mLocalConnection, mLocalTablename));
}

void TzentriveModuleMethods::CopyServerDataToLocalTable(const kz::IkzDatasetPtr &mServerDataset,
                                                        const kz::TkzConnectionPtr &mLocalConnection,
                                                        const QString &mLocalTablename)
{
    // Opening the local table gives CopyAllRecordsTo a target dataset to append to.
    const kz::IkzDatasetPtr lLocal = kz::kzDSFromSQL(mLocalConnection, selectAll(mLocalConnection, mLocalTablename));
    // Field names are matched without regard to case (some servers upper-case these labels).
    mServerDataset->CopyAllRecordsTo(lLocal->DS());
    // Any skipped record raises, with the verb matching the count: 2 skips give "2 Tabellen
    // konnten nicht …". Called on its own, the rows copied before the raise stay; inside
    // ReplaceLocalTable, they are rolled back.
    if (mServerDataset->CopySkipped() > 0)
        kz::kzRaise(QStringLiteral("%1 %2 nicht in die Tabellenliste übernommen werden.")
                        .arg(Counted(mServerDataset->CopySkipped(), QStringLiteral("Tabelle"), QStringLiteral("Tabellen")),
                             mServerDataset->CopySkipped() == 1 ? QStringLiteral("konnte") : QStringLiteral("konnten")));
}

void TzentriveModuleMethods::ReplaceLocalTable(const kz::IkzDatasetPtr &mServerDataset,
                                               const kz::TkzConnectionPtr &mLocalConnection,
                                               const QString &mLocalTablename)
{
    // The connection is made before the transaction, so it starts on a live connection.
    if (!mLocalConnection->Connected())
        mLocalConnection->Connect();
    // The handle is taken once, so both error texts read lastError from the same database.
    QSqlDatabase lDB = mLocalConnection->database();
    if (!kz::TkzSqlMonitor::StartTransaction(mLocalConnection))
        kz::kzRaise(QStringLiteral("Transaktion auf zentrive.db nicht möglich: ") + lDB.lastError().text());
    // Any exception rolls back and is rethrown unchanged, so the cache keeps its old rows.
    try {
        ClearLocalTable(mLocalConnection, mLocalTablename);
        CopyServerDataToLocalTable(mServerDataset, mLocalConnection, mLocalTablename);
    } catch (...) {
        kz::TkzSqlMonitor::Rollback(mLocalConnection);
        throw;
    }
    if (!kz::TkzSqlMonitor::Commit(mLocalConnection))
        kz::kzRaise(QStringLiteral("Die Tabellenliste kann nicht gespeichert werden: ") + lDB.lastError().text());
}

} // namespace gridshipper
