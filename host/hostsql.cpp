/*
 * Prepares the statement on the given connection, binds each map entry as a named parameter and
 * executes it. On any failure it raises "<mWhat>: <driver text>"; otherwise it returns the
 * executed query for the caller to read.
 */
#include "host/hostsql.h"

#include "Common/base/kzexception.h"

#include <QSqlError>

namespace zentrive::host {

QSqlQuery HostSql(const kz::TkzConnectionPtr &mDb, const QString &mSql, const QVariantMap &mParams, const QString &mWhat)
{
    if (!mDb)
        kz::kzRaise(QStringLiteral("Datenbank für zentrive nicht gefunden"));
    QSqlQuery lQuery(mDb->database());
    if (!lQuery.prepare(mSql))
        kz::kzRaise(mWhat + QStringLiteral(": ") + lQuery.lastError().text());
    // Each key gets the ":" prefix here, so a map entry "id" binds the placeholder ":id".
    for (auto lIt = mParams.cbegin(); lIt != mParams.cend(); ++lIt)
        lQuery.bindValue(QLatin1Char(':') + lIt.key(), lIt.value());
    if (!lQuery.exec())
        kz::kzRaise(mWhat + QStringLiteral(": ") + lQuery.lastError().text());
    return lQuery;
}

} // namespace zentrive::host
