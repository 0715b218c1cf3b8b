// Schema helper for the system's SQLite files (zentrive.db, module databases).
// Names are quoted identifiers; lookups bind the names as values.
#pragma once

#include "Common/commonexport.h"

#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzfielddefs.h"

#include <QString>
#include <QVariantList>
#include <memory>

namespace kz {

class IkzSList;
class IkzDBSQLite;
using IkzDBSQLitePtr = std::shared_ptr<IkzDBSQLite>;

class ZT_COMMON_EXPORT IkzDBSQLite
{
public:
    virtual ~IkzDBSQLite() = default;
    virtual TkzConnectionPtr Connection() = 0;
    // Later statements run on mConnection (never released by this object).
    virtual IkzDBSQLitePtr Connection(const TkzConnectionPtr &mConnection) = 0;
    // Adds the column of mFieldDef ("i_count") unless the table has it.
    virtual IkzDBSQLitePtr AddField(const QString &mTableName, const QString &mFieldDef,
                                    const QString &mDefault = QString(), bool mNotNull = false,
                                    const QString &mKey = QString()) = 0;
    virtual IkzDBSQLitePtr CreateTable(const QString &mTableName, const QString &mFieldDefs) = 0;
    virtual IkzDBSQLitePtr CreateTable(const QString &mTableName, const IkzDBFieldDefsPtr &mFieldDefs) = 0;
    virtual IkzDBSQLitePtr CreateTableBySQL(const QString &mTableName, const QString &mColumns) = 0;
    virtual IkzDBSQLitePtr DropTable(const QString &mTableName) = 0;
    // Deletes the rows, restarts this table's AUTOINCREMENT numbering, then VACUUM.
    virtual IkzDBSQLitePtr EmptyTable(const QString &mTableName) = 0;
    // Logged under "mSQL" (no bound values).
    virtual IkzDBSQLitePtr ExecSQL(const QString &mSQL, const QVariantMap &mParams = {}) = 0;
    virtual IkzDBSQLitePtr ExecSQL(const QString &mFormat, const QVariantList &mArgs) = 0;
    virtual std::shared_ptr<IkzSList> ListTables() = 0;
    virtual IkzDBSQLitePtr RenameTable(const QString &mOldName, const QString &mNewName) = 0;
    // Exact (case-sensitive) name.
    virtual bool TableExists(const QString &mTableName) = 0;
    virtual qint64 TableRecordCount(const QString &mTableName) = 0;
    virtual IkzDBSQLitePtr Vacuum() = 0;
    virtual bool FieldExists(const QString &mTableName, const QString &mFieldName) = 0;
};

// Uses the given connection (not owned) and connects it.
IkzDBSQLitePtr kzDBSQLite(const TkzConnectionPtr &mConnection);
// Own connection to the file; a missing file is created.
IkzDBSQLitePtr kzDBSQLite(const QString &mFileName);

} // namespace kz
