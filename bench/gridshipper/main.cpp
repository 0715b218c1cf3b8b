// Dumps one table with gridshipper's writer: zt_bench_gridshipper <mariadb.env> <table> <file>
// Prints "dump <rows> rows <bytes> bytes <ms> ms".
// zt_bench_gridshipper --zip <archive> <file> packs a file with the export's archive writer and
// prints "zip <bytes> bytes <ms> ms".
#include "bench/support/benchpeer.h"

#include "modules/campus/gridshipper/exportrun.h"
#include "modules/campus/gridshipper/tabledump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only exactly four arguments with "--zip" first select zip mode; any other four-argument call
    // is treated as a dump.
    if (argc == 4 && QByteArray(argv[1]) == "--zip") {
        try {
            QElapsedTimer t;
            t.start();
            const QString lArchive = QString::fromLocal8Bit(argv[2]);
            // DefaultArchiveWriter returns a callable, which is invoked here with the archive path
            // and a one-file list.
            gridshipper::DefaultArchiveWriter()(lArchive, {QString::fromLocal8Bit(argv[3])});
            std::printf("zip %lld bytes %lld ms\n", static_cast<long long>(QFileInfo(lArchive).size()),
                        static_cast<long long>(t.elapsed()));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <mariadb.env> <table> <file>\n", argv[0]);
        return 2;
    }
    const QMap<QString, QString> lEnv = zt::bench::ReadPeerEnv(QString::fromLocal8Bit(argv[1]));
    if (lEnv.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    gridshipper::TDumpLogin lLogin;
    lLogin.Host = lEnv.value(QStringLiteral("HOST"));
    // A missing or non-numeric PORT becomes 0.
    lLogin.Port = lEnv.value(QStringLiteral("PORT")).toInt();
    lLogin.User = lEnv.value(QStringLiteral("USER"));
    lLogin.Password = lEnv.value(QStringLiteral("PASSWORD"));
    lLogin.Database = lEnv.value(QStringLiteral("DATABASE"));
    try {
        QElapsedTimer t;
        t.start();
        // Building the dump object is inside the timed span, along with the dump itself.
        gridshipper::TTableDump lDump(lLogin);
        // The table name is decoded as UTF-8 and the file path with the local 8-bit codec; the row
        // count comes back as the return value.
        const qint64 lRows = lDump.DumpToFile(QString::fromUtf8(argv[2]), QString::fromLocal8Bit(argv[3]));
        // The byte count is the file's size on disk after the dump, read through QFileInfo.
        std::printf("dump %lld rows %lld bytes %lld ms\n", static_cast<long long>(lRows),
                    static_cast<long long>(QFileInfo(QString::fromLocal8Bit(argv[3])).size()),
                    static_cast<long long>(t.elapsed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
