// zt_bench_jsonconv <db file> <out file>: SELECT * FROM t, the whole result to compact JSON
// (FromDataset) written as UTF-8 to <out file>. Prints the times of the query, the conversion
// and the total in milliseconds.
#include "Common/system/kzhugepages.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdataset.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    kz::kzUseHugePageHeap(argv);
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zt_bench_jsonconv <db file> <out file>\n");
        return 2;
    }
    try {
        QElapsedTimer t;
        t.start();
        auto c = kz::TkzConnection::Create();
        c->ProviderName = "SQLite";
        c->Database = QString::fromLocal8Bit(argv[1]);
        c->Connect();
        auto ds = kz::kzDSFromSQL(c, QStringLiteral("SELECT * FROM t"));
        const qint64 lQuery = t.elapsed();
        const QByteArray lJson = kz::kzJson()->FromDataset(ds->DS())->AsSO()->AsJsonUtf8();
        const qint64 lConv = t.elapsed() - lQuery;
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::WriteOnly) || f.write(lJson) != lJson.size())
            return 3;
        f.close();
        std::printf("rows %d, query %lld ms, json %lld ms, total %lld ms\n", ds->DS()->RecordCount(),
                    static_cast<long long>(lQuery), static_cast<long long>(lConv),
                    static_cast<long long>(t.elapsed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
