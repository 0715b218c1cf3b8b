// The table-list methods of the export: the cache table in the host database and the list of
// tables of the Pq7 database. Stateless; the module and the form each hold one.
#pragma once

#include "Common/data/kzconnection.h"

#include <QString>
#include <memory>

namespace kz {
class IkzDataset;
using IkzDatasetPtr = std::shared_ptr<IkzDataset>;
} // namespace kz

namespace gridshipper {

// The cache table of the table list in zentrive.db.
inline const QString cCacheTable = QStringLiteral("ct_p7_information_schema");

class TzentriveModuleMethods
{
public:
    // Creates the cache table and returns an open "SELECT * FROM" query on it.
    kz::IkzDatasetPtr CreateLocalTable(const kz::TkzConnectionPtr &mConnection, const QString &mTablename);
    // Tables and views of the connection's database with their approximate row counts.
    kz::IkzDatasetPtr LoadTableDataFromServer(const kz::TkzConnectionPtr &mConnection,
                                              const kz::IkzDatasetPtr &mLocalTable = {});
    void ClearLocalTable(const kz::TkzConnectionPtr &mLocalConnection, const QString &mLocalTablename);
    // Appends every row of the server list to the cache table.
    void CopyServerDataToLocalTable(const kz::IkzDatasetPtr &mServerDataset,
                                    const kz::TkzConnectionPtr &mLocalConnection, const QString &mLocalTablename);
    // Clear and copy in one transaction: on any error the cache keeps its old rows.
    void ReplaceLocalTable(const kz::IkzDatasetPtr &mServerDataset, const kz::TkzConnectionPtr &mLocalConnection,
                           const QString &mLocalTablename);
};

} // namespace gridshipper
