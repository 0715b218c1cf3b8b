// Runs one statement of the host on a database connection, values bound as parameters.
#pragma once

#include "Common/dbconn/kzconnection.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

namespace zentrive::host {

// mParams: name (without ":") -> value. Raises EkzException "<mWhat>: <driver text>" on error.
QSqlQuery HostSql(const kz::TkzConnectionPtr &mDb, const QString &mSql, const QVariantMap &mParams = {},
                  const QString &mWhat = QStringLiteral("Datenbankfehler"));

} // namespace zentrive::host
