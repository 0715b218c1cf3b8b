/*
 * Implements the SQLite schema helper: an object that holds a connection and connects it when
 * constructed or when the connection is swapped. It runs DDL and catalogue lookups through
 * TkzSqlQuery and kzDSFromSQL. Every changing method ends in ExecSQL, which logs the statement and
 * returns the object itself through shared_from_this so calls can be chained. That needs the
 * object to live in a shared_ptr, which both factories provide. The file-name factory creates a
 * connection that the helper owns and disconnects when it is destroyed.
 */
#include "Common/data/kzdbsqlite.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdatautil.h"
#include "Common/data/kzsqlquery.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"

#include <QFile>
#include <QFileInfo>

namespace kz {

using namespace kz::data;

namespace {

class TkzDBSQLite : public IkzDBSQLite, public std::enable_shared_from_this<TkzDBSQLite>
{
public:
    TkzDBSQLite(const TkzConnectionPtr &mConnection, bool mOwn) : FConnection(mConnection), FOwnConnection(mOwn)
    {
        if (!mConnection)
            kzRaise(QStringLiteral("Keine Datenbankverbindung angegeben."));
        if (!FConnection->Connected())
            FConnection->Connect();
    }
    // Only the file-name factory sets both FOwnConnection and FOwned, so a connection handed in by
    // a caller is never disconnected here. Swapping the connection later does not change FOwned,
    // so the originally owned connection is still the one disconnected.
    ~TkzDBSQLite() override
    {
        if (FOwnConnection && FOwned)
            FOwned->Disconnect();
    }
    void SetOwned(const TkzConnectionPtr &c) { FOwned = c; }

    TkzConnectionPtr Connection() override { return FConnection; }
    IkzDBSQLitePtr Connection(const TkzConnectionPtr &mConnection) override
    {
        if (!mConnection)
            kzRaise(QStringLiteral("Keine Datenbankverbindung angegeben."));
        FConnection = mConnection;
        if (!FConnection->Connected())
            FConnection->Connect();
        return self();
    }

    // Every table or column name put into statement text goes through this quoting, because names
    // cannot be bound as parameters in DDL.
    QString Q(const QString &mName) { return TkzSqlQuery::QuoteIdent(FConnection, mName); }

    IkzDBSQLitePtr AddField(const QString &mTable, const QString &mFieldDef, const QString &mDefault, bool mNotNull,
                            const QString &mKey) override
    {
        const auto d = TkzDBFieldDef::CreateAndInit(mFieldDef);
        if (d->Caption.isEmpty())
            kzRaise(QStringLiteral("Die Felddefinition '%1' hat keinen Feldnamen.").arg(mFieldDef));
        // An existing column returns without a statement, so repeated calls for the same
        // definition are harmless.
        if (FieldExists(mTable, d->Caption))
            return self();
        // mDefault and mKey are pasted in verbatim as SQL text. For example, type INTEGER,
        // mDefault "DEFAULT 0", NOT NULL and an empty key give "INTEGER DEFAULT 0 NOT NULL "
        // before trimming.
        QString lCol = d->FieldTypeStr() + " " + mDefault;
        if (mNotNull)
            lCol += " NOT NULL";
        lCol += " " + mKey;
        return ExecSQL(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(Q(mTable), Q(d->Caption), lCol.trimmed()));
    }

    IkzDBSQLitePtr CreateTable(const QString &mTable, const QString &mFieldDefs) override
    {
        return CreateTable(mTable, kzDBFieldDefs(mFieldDefs));
    }
    IkzDBSQLitePtr CreateTable(const QString &mTable, const IkzDBFieldDefsPtr &mDefs) override
    {
        if (!mDefs)
            kzRaise(QStringLiteral("Keine Felddefinitionen angegeben."));
        return CreateTableBySQL(mTable, mDefs->AsSQLiteString());
    }
    IkzDBSQLitePtr CreateTableBySQL(const QString &mTable, const QString &mColumns) override
    {
        return ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(Q(mTable), mColumns));
    }
    IkzDBSQLitePtr DropTable(const QString &mTable) override { return ExecSQL(QStringLiteral("DROP TABLE %1").arg(Q(mTable))); }
    IkzDBSQLitePtr EmptyTable(const QString &mTable) override
    {
        ExecSQL(QStringLiteral("DELETE FROM %1").arg(Q(mTable)));
        // sqlite_sequence exists only after an AUTOINCREMENT table has been created, so the check
        // avoids querying a missing table. Removing this table's entry restarts its numbering.
        if (TableExists(QStringLiteral("sqlite_sequence")))
            ExecSQL(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = :name"), QVariantMap{{"name", mTable}});
        return Vacuum();
    }
    IkzDBSQLitePtr ExecSQL(const QString &mSQL, const QVariantMap &mParams = {}) override
    {
        // Only the statement text is logged; the values in mParams are not.
        TkzLog::Send(QStringLiteral("mSQL"), mSQL);
        TkzSqlQuery::ExecSQL(FConnection, mSQL, mParams);
        return self();
    }
    IkzDBSQLitePtr ExecSQL(const QString &mFormat, const QVariantList &mArgs) override
    {
        // The arguments are formatted into the text with invariant settings rather than bound, so
        // the statement runs with no parameters.
        return ExecSQL(Format(mFormat, mArgs, TkzFormatSettings::Invariant()), QVariantMap());
    }
    std::shared_ptr<IkzSList> ListTables() override
    {
        auto l = kzSList();
        auto ds = kzDSFromSQL(FConnection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (ds->First(); !ds->Eof(); ds->Next())
            l->Add(ds->AsS("name"));
        return l;
    }
    IkzDBSQLitePtr RenameTable(const QString &mOld, const QString &mNew) override
    {
        return ExecSQL(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Q(mOld), Q(mNew)));
    }
    bool TableExists(const QString &mTable) override
    {
        return kzDSFromSQL(FConnection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :name"),
                           false, {{"name", mTable}})
                   ->RecordCount() > 0;
    }
    qint64 TableRecordCount(const QString &mTable) override
    {
        // The count is read back through the column alias given in the SELECT.
        return kzDSFromSQL(FConnection, QStringLiteral("SELECT COUNT(*) AS anzahl FROM %1").arg(Q(mTable)))->AsI("anzahl");
    }
    IkzDBSQLitePtr Vacuum() override { return ExecSQL(QStringLiteral("VACUUM;"), QVariantMap()); }
    bool FieldExists(const QString &mTable, const QString &mField) override
    {
        return kzDSFromSQL(FConnection, QStringLiteral("SELECT * FROM pragma_table_info(:tab) WHERE name = :col"), false,
                           {{"tab", mTable}, {"col", mField}})
                   ->RecordCount() > 0;
    }

private:
    // shared_from_this throws std::bad_weak_ptr when the object is not owned by a shared_ptr.
    IkzDBSQLitePtr self() { return shared_from_this(); }
    TkzConnectionPtr FConnection;
    bool FOwnConnection;
    TkzConnectionPtr FOwned;
};

} // namespace

IkzDBSQLitePtr kzDBSQLite(const TkzConnectionPtr &mConnection) { return std::make_shared<TkzDBSQLite>(mConnection, false); }

IkzDBSQLitePtr kzDBSQLite(const QString &mFileName)
{
    TkzConnectionPtr c = TkzConnection::Create();
    c->ProviderName = QStringLiteral("SQLite");
    c->Database = mFileName;
    c->LoginPrompt = false;
    // The file is checked and created before any connection opens it, so it exists with owner-only
    // permissions. NewOnly makes the open fail if the file appears in the meantime.
    const bool lNew = !QFileInfo::exists(mFileName);
    if (lNew) {
        // created here, readable by the owner only
        QFile f(mFileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            kzRaise(QStringLiteral("Die Datenbankdatei %1 kann nicht angelegt werden: %2").arg(mFileName, f.errorString()));
        f.close();
        QFile::setPermissions(mFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The same connection is both the working connection and the owned one, so the destructor
    // disconnects it.
    auto s = std::make_shared<TkzDBSQLite>(c, true);
    s->SetOwned(c);
    return s;
}

} // namespace kz
