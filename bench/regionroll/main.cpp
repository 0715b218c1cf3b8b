// zt_bench_regionroll generate <file> <lines>   synthetic fixed-width directory lines (Windows-1252)
// zt_bench_regionroll import <file> <database>  the import into a new SQLite database
#include "modules/campus/regionroll/core/directory.h"

#include "Common/data/kzdbsqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace regionroll;

namespace {
QByteArray line(const char *mKind, const QByteArray &mKey, const QByteArray &mName, const QByteArray &mZip)
{
    QByteArray l(180, ' ');
    l.replace(0, 10, "1020230101");
    l.replace(10, mKey.size(), mKey);
    l.replace(22, mName.size(), mName);
    l.replace(122, 2, mKind);
    if (!mZip.isEmpty())
        l.replace(165, mZip.size(), mZip);
    return l + "\r\n";
}

int generate(const QString &mFile, int mLines)
{
    QFile f(mFile);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < mLines; ++i) {
        const QByteArray lDistrict = QByteArray::number(10000 + (i / 50) % 90000).rightJustified(5, '0');
        if (i % 50 == 0)
            f.write(line("41", lDistrict, "Landkreis M\xfchlhausen " + QByteArray::number(i), {}));
        else
            f.write(line("61", lDistrict + "001", "Gemeinde K\xf6nigsbr\xfc" "ck " + QByteArray::number(i),
                         QByteArray::number(1 + (i * 7) % 99999).rightJustified(5, '0')));
    }
    return 0;
}

int import(const QString &mFile, const QString &mDatabase)
{
    QFile::remove(mDatabase);
    kz::TkzConnectionPtr c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("SQLite");
    c->Database = mDatabase;
    c->Connect();
    kz::kzDBSQLite(c)->CreateTable(QString::fromLatin1(cDistrictsTable), QString::fromLatin1(cDistrictsDefs));
    kz::kzDBSQLite(c)->CreateTable(QString::fromLatin1(cZipcodesTable), QString::fromLatin1(cZipcodesDefs));
    QElapsedTimer t;
    t.start();
    const TImportCounts n = TDirectory::ImportFile(c, mFile);
    std::fprintf(stderr, "lines %d districts %d zipcodes %d skipped %d in %lld ms\n", n.Lines, n.Districts,
                 n.Zipcodes, n.Skipped, static_cast<long long>(t.elapsed()));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a[1] == QLatin1String("generate"))
        return generate(a[2], a[3].toInt());
    if (a.size() == 4 && a[1] == QLatin1String("import"))
        return import(a[2], a[3]);
    std::fprintf(stderr, "usage: zt_bench_regionroll generate <file> <lines> | import <file> <database>\n");
    return 2;
}
