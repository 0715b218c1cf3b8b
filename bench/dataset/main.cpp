// zt_bench_dataset <env file> <table>: opens "SELECT * FROM <table>" and walks every row,
// reading every field as text; prints rows and milliseconds.
#include "Common/data/kzdataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zt_bench_dataset <mariadb.env> <table>\n");
        return 2;
    }
    QMap<QString, QString> lEnv;
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    for (const QByteArray &l : f.readAll().split('\n')) {
        const int p = l.indexOf('=');
        if (p > 0)
            lEnv.insert(QString::fromUtf8(l.left(p)), QString::fromUtf8(l.mid(p + 1)).trimmed());
    }
    try {
        auto c = kz::TkzConnection::Create();
        c->ProviderName = "MySQL";
        c->Server = lEnv["HOST"];
        c->Port = lEnv["PORT"].toInt();
        c->Username = lEnv["USER"];
        c->Password = lEnv["PASSWORD"];
        c->Database = lEnv["DATABASE"];
        c->Connect();
        QElapsedTimer t;
        t.start();
        auto ds = kz::kzDSTable(c, QString::fromLocal8Bit(argv[2]));
        const qint64 lOpen = t.elapsed();
        qint64 lChars = 0;
        const int n = ds->FieldCount();
        kz::TkzDataSet *d = ds->DS();
        for (ds->First(); !ds->Eof(); ds->Next())
            for (int i = 0; i < n; ++i)
                lChars += d->Field(i)->AsString().size();
        const int lRows = ds->RecordCount();
        const qint64 lWalked = t.elapsed();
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
