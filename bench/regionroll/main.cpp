// zt_bench_regionroll generate <file> <lines>   synthetic fixed-width directory lines (Windows-1252)
// zt_bench_regionroll import <file> <database>  the import into a new SQLite database
// zt_bench_regionroll complete <database> <first id> <count> <postal root>
//                                               the completion run over addresses first..first+count-1
//                                               (campus web service from [Pq7SoapSettings] of the .ini)
#include "modules/campus/regionroll/core/completion.h"
#include "modules/campus/regionroll/core/directory.h"

#include "webclients/pq7/pq7main.h"
#include "webclients/rest/kzrestclient.h"

#include "Common/data/kzdataset.h"

#include "Common/data/kzdbsqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace regionroll;

namespace {
// Builds one 180-byte fixed-width record plus CRLF by overwriting spaces in place: a constant
// 10-byte field at 0, the key from column 10, the name from 22, the two-byte kind at 122 and, only
// when given, the zip code from 165.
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

// Output is raw bytes: the names carry their non-ASCII bytes as written in the source, with no
// conversion.
int generate(const QString &mFile, int mLines)
{
    QFile f(mFile);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < mLines; ++i) {
        // Every 50 lines share one five-digit district key; for example i = 120 gives 10000 + 2 =
        // "10002", and the modulo keeps the number within 10000..99999.
        const QByteArray lDistrict = QByteArray::number(10000 + (i / 50) % 90000).rightJustified(5, '0');
        // The first line of each group of 50 gets kind "41" and no zip code; the other 49 get kind
        // "61", the key plus "001" and zip 1 + (i*7) mod 99999 padded to five digits, so i = 3
        // gives "00022".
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
    // The old database file is deleted so each import starts from a file holding only the two
    // tables created below.
    QFile::remove(mDatabase);
    kz::TkzConnectionPtr c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("SQLite");
    c->Database = mDatabase;
    c->Connect();
    kz::kzDBSQLite(c)->CreateTable(QString::fromLatin1(cDistrictsTable), QString::fromLatin1(cDistrictsDefs));
    kz::kzDBSQLite(c)->CreateTable(QString::fromLatin1(cZipcodesTable), QString::fromLatin1(cZipcodesDefs));
    QElapsedTimer t;
    // Only ImportFile is timed; connecting and table creation happen before t.start().
    t.start();
    const TImportCounts n = TDirectory::ImportFile(c, mFile);
    std::fprintf(stderr, "lines %d districts %d zipcodes %d skipped %d in %lld ms\n", n.Lines, n.Districts,
                 n.Zipcodes, n.Skipped, static_cast<long long>(t.elapsed()));
    return 0;
}
int complete(const QString &mDatabase, int mFirst, int mCount, const QString &mPostalRoot)
{
    kz::TkzConnectionPtr c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("SQLite");
    c->Database = mDatabase;
    c->Connect();
    // The zip codes are loaded once, sorted by zipcode, and the whole dataset is handed to the
    // completion run.
    const kz::IkzDatasetPtr lZip = kz::kzDSFromSQL(c, QStringLiteral("SELECT * FROM ct_p7_application_zipcodes ORDER BY zipcode"));
    QList<int> lIds;
    // The ids are mFirst..mFirst+mCount-1; a count of 0 or less gives an empty list.
    for (int i = 0; i < mCount; ++i)
        lIds << mFirst + i;
    QElapsedTimer t;
    t.start();
    kzweb::IkzRestClientPtr lRest;
    // The REST client is made on the first call of the lambda and reused afterwards; lRest is
    // captured by reference, so a run that never asks for it creates none.
    TAddressCompletion lRun(lZip, kzweb::pq7::Tpq7Main::Create(false), [&] {
        if (!lRest)
            lRest = kzweb::kzRestClient(mPostalRoot);
        return lRest;
    });
    const TCompletionResult r = lRun.Run(lIds, {});
    std::fprintf(stderr, "done %d saved %d requests %d in %lld ms %s\n", r.Done, r.Saved, r.Requests,
                 static_cast<long long>(t.elapsed()), qPrintable(r.Error));
    // Any error text in the result makes the exit code 1, even when some addresses were saved.
    return r.Error.isEmpty() ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The mode is chosen by argument count and first word together; any other combination prints
    // the usage and returns 2.
    if (a.size() == 4 && a[1] == QLatin1String("generate"))
        return generate(a[2], a[3].toInt());
    if (a.size() == 4 && a[1] == QLatin1String("import"))
        return import(a[2], a[3]);
    if (a.size() == 6 && a[1] == QLatin1String("complete"))
        return complete(a[2], a[3].toInt(), a[4].toInt(), a[5]);
    std::fprintf(stderr, "usage: zt_bench_regionroll generate <file> <lines> | import <file> <database>\n");
    return 2;
}
