// Dumps one table with gridshipper's writer: zt_bench_gridshipper <mariadb.env> <table> <file>
// Prints "dump <rows> rows <bytes> bytes <ms> ms".
// zt_bench_gridshipper --zip <archive> <file> packs a file as the export does and prints
// "zip <bytes> bytes <ms> ms".
#include "modules/campus/gridshipper/exportrun.h"
#include "modules/campus/gridshipper/tabledump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--zip") {
        try {
            QElapsedTimer t;
            t.start();
            const QString lArchive = QString::fromLocal8Bit(argv[2]);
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
    QFile lEnv(QString::fromLocal8Bit(argv[1]));
    if (!lEnv.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    gridshipper::TDumpLogin lLogin;
    QTextStream lIn(&lEnv);
    while (!lIn.atEnd()) {
        const QString lLine = lIn.readLine();
        const QString lKey = lLine.section(QLatin1Char('='), 0, 0), lValue = lLine.section(QLatin1Char('='), 1);
        if (lKey == QLatin1String("HOST")) lLogin.Host = lValue;
        else if (lKey == QLatin1String("PORT")) lLogin.Port = lValue.toInt();
        else if (lKey == QLatin1String("USER")) lLogin.User = lValue;
        else if (lKey == QLatin1String("PASSWORD")) lLogin.Password = lValue;
        else if (lKey == QLatin1String("DATABASE")) lLogin.Database = lValue;
    }
    try {
        QElapsedTimer t;
        t.start();
        gridshipper::TTableDump lDump(lLogin);
        const qint64 lRows = lDump.DumpToFile(QString::fromUtf8(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::printf("dump %lld rows %lld bytes %lld ms\n", static_cast<long long>(lRows),
                    static_cast<long long>(QFileInfo(QString::fromLocal8Bit(argv[3])).size()),
                    static_cast<long long>(t.elapsed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
