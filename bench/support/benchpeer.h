// What the benchmark programs share: the settings a test peer's start script wrote to its
// env file (KEY=VALUE lines) and a MariaDB connection from them.
#pragma once

#include "Common/dbconn/kzconnection.h"

#include <QMap>
#include <QString>

namespace zt::bench {

// The KEY=VALUE lines of a peer's env file, values trimmed; empty when it cannot be read.
QMap<QString, QString> ReadPeerEnv(const QString &mFile);

// A connected MySQL connection to DATABASE on HOST:PORT as USER with PASSWORD (raises when
// the server refuses).
kz::TkzConnectionPtr ConnectMySql(const QMap<QString, QString> &mEnv);

} // namespace zt::bench
