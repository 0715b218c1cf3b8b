// zt_bench_tunnel <peers folder> ours|port [local port]
// Reads every row of zt_bench.bench_rows and prints rows, bytes, seconds and MB/s.
// "ours": through an SSH holder and a tunnelled database holder built from settings rows;
// "port": straight to 127.0.0.1:<local port> (for example an `ssh -N -L` forward).
#include "bench/support/benchpeer.h"

#include "framework/connection/zentriveconnection.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Compact JSON text of a settings row, the form the connection holders are built from.
QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

int readAll(const kz::TkzConnectionPtr &mConn)
{
    QSqlQuery q(mConn->database());
    // Forward-only, so the rows are streamed once instead of being kept for scrolling back.
    q.setForwardOnly(true);
    QElapsedTimer t;
    t.start();
    if (!q.exec(QStringLiteral("SELECT id, a, b, c FROM zt_bench.bench_rows"))) {
        std::fprintf(stderr, "query failed: %s\n", q.lastError().text().toUtf8().constData());
        return 1;
    }
    qint64 lRows = 0, lBytes = 0;
    while (q.next()) {
        ++lRows;
        // Columns a and c count by their read size, while id and b add a fixed 4 and 8 bytes per
        // row.
        lBytes += 4 + q.value(1).toByteArray().size() + 8 + q.value(3).toByteArray().size();
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    std::printf("rows=%lld bytes=%lld seconds=%.3f MBps=%.1f\n", lRows, lBytes, s, double(lBytes) / 1e6 / s);
    // An empty table counts as a failure and returns 1.
    return lRows > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zt_bench_tunnel <peers folder> ours|port [local port]\n");
        return 2;
    }
    const QString lPeers = QString::fromLocal8Bit(argv[1]);
    const QString lMode = QString::fromLocal8Bit(argv[2]);
    // Both env files are read in every mode; a missing file leaves its values empty.
    const auto lDb = zt::bench::ReadPeerEnv(lPeers + "/mariadb.env");
    const auto lSsh = zt::bench::ReadPeerEnv(lPeers + "/sshd.env");

    QJsonObject lRow;
    lRow["alias"] = "db:bench";
    lRow["provider"] = "MySQL";
    lRow["host"] = lDb.value("HOST");
    lRow["port"] = lDb.value("PORT");
    lRow["database"] = lDb.value("DATABASE");
    lRow["username"] = lDb.value("USER");
    lRow["password"] = lDb.value("PASSWORD");

    // "port" mode keeps the database credentials but points host and port at the local forward;
    // without a port argument the port is "0".
    if (lMode == "port") {
        lRow["host"] = "127.0.0.1";
        lRow["port"] = QString::fromLocal8Bit(argc > 3 ? argv[3] : "0");
        zentrive::IzentriveConnectionPtr c = zentrive::zentriveConnection();
        c->CreateUniConnectionByJson(json(lRow), nullptr);
        return readAll(c->Connection());
    }

    // The temporary folder stands in as program folder, with keys/known_hosts and keys/bench.key
    // copied from the SSH peer; it is removed when lDir goes out of scope after readAll.
    QTemporaryDir lDir;
    QDir().mkpath(lDir.filePath("keys"));
    QFile::copy(lSsh.value("KNOWN_HOSTS"), lDir.filePath("keys/known_hosts"));
    QFile::copy(lSsh.value("KEY"), lDir.filePath("keys/bench.key"));
    zentrive::zentriveSetProgramFolderForTests(lDir.path());
    QJsonObject lSshRow;
    lSshRow["alias"] = "ssh:bench";
    lSshRow["host"] = lSsh.value("HOST");
    lSshRow["port"] = lSsh.value("PORT");
    lSshRow["username"] = lSsh.value("USER");
    lSshRow["password"] = "";
    lSshRow["privatekeyfile"] = "bench";
    // usessh and sshshort make the database row refer to the SSH holder by its alias, which is
    // registered before this row.
    lRow["usessh"] = true;
    lRow["sshshort"] = "ssh:bench";
    zentrive::TzentriveConnections lReg = zentrive::zentriveConnections();
    zentrive::TCommon::CreateSSHConnectionAndAdd(lReg, nullptr, "ssh:bench", json(lSshRow));
    zentrive::TCommon::CreateUniConnectionAndAdd(lReg, nullptr, "db:bench", json(lRow));
    // If the database holder did not get into the registry, the run ends with 1.
    if (!lReg->ContainsKey("db:bench"))
        return 1;
    return readAll(lReg->Items("db:bench")->Connection());
}
