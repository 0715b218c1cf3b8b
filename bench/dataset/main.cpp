// zt_bench_dataset <env file> <table>: opens "SELECT * FROM <table>" and walks every row,
// reading every field as text; prints rows and milliseconds.
#include "bench/support/benchpeer.h"

#include "Common/data/kzdataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zt_bench_dataset <mariadb.env> <table>\n");
        return 2;
    }
    const QMap<QString, QString> lEnv = zt::bench::ReadPeerEnv(QString::fromLocal8Bit(argv[1]));
    if (lEnv.isEmpty())
        return 2;
    try {
        const kz::TkzConnectionPtr c = zt::bench::ConnectMySql(lEnv);
        QElapsedTimer t;
        t.start();
        // The timer starts before the table is opened, so "open" covers running the query.
        auto ds = kz::kzDSTable(c, QString::fromLocal8Bit(argv[2]));
        const qint64 lOpen = t.elapsed();
        qint64 lChars = 0;
        // The field count is read once; each row then reads its fields by index through the
        // underlying dataset.
        const int n = ds->FieldCount();
        kz::TkzDataSet *d = ds->DS();
        for (ds->First(); !ds->Eof(); ds->Next())
            for (int i = 0; i < n; ++i)
                lChars += d->Field(i)->AsString().size();
        // RecordCount is read after the walk, so its cost falls inside the walked time.
        const int lRows = ds->RecordCount();
        const qint64 lWalked = t.elapsed();
        // "walked" and "released" are both totals since the timer started, not differences between
        // steps.
        ds.reset();
        std::printf("rows %d fields %d chars %lld open %lld ms walked %lld ms released %lld ms\n", lRows, n,
                    static_cast<long long>(lChars), static_cast<long long>(lOpen), static_cast<long long>(lWalked),
                    static_cast<long long>(t.elapsed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
