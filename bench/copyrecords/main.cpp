// zt_bench_copyrecords --sql <file> <rows>: writes the INSERT statements (one transaction) that
// sqlite3 runs for comparison.
// zt_bench_copyrecords <db file> <rows>: builds an in-memory table of <rows> rows (not timed),
// creates table t in the SQLite file and copies every row with CopyAllRecordsTo (timed).
#include "Common/system/kzhugepages.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdbsqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

// The same column list feeds the CREATE TABLE in the SQL file and CreateTableBySQL, so both
// benchmarks fill the same schema.
const char *kColumns = "id integer NOT NULL PRIMARY KEY,name varchar(40),city varchar(60),n integer,"
                       "amount float,stamp datetime,active boolean,note text";

QString name(int i) { return QStringLiteral("Name %1").arg(i); }
// City names repeat every 977 rows, so row 978 gets the same city as row 1.
QString city(int i) { return QStringLiteral("Stadt %1 an der Straße").arg(i % 977); }
QString stamp(int i)
{
    // Each stamp is i minutes after a fixed UTC midnight; i = 61 gives the time 01:01:00 on the
    // first day.
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(i) * 60).toString("yyyy-MM-dd HH:mm:ss");
}
// Notes are 20 to 49 'x' characters long; i = 31 gives 21.
QString note(int i) { return QString(20 + i % 30, QChar('x')); }

} // namespace

int main(int argc, char **argv)
{
    kz::kzUseHugePageHeap(argv);
    QCoreApplication app(argc, argv);
    try {
        // SQL mode needs exactly four arguments; with any other count the run falls through to the
        // argc != 3 check below.
        if (argc == 4 && QByteArray(argv[1]) == "--sql") {
            // A non-numeric row count converts to 0, so the file then holds only CREATE TABLE,
            // BEGIN and COMMIT.
            const int lRows = QByteArray(argv[3]).toInt();
            QFile f(QString::fromLocal8Bit(argv[2]));
            if (!f.open(QIODevice::WriteOnly))
                return 2;
            f.write(QStringLiteral("CREATE TABLE t (%1);\nBEGIN;\n").arg(kColumns).toUtf8());
            for (int i = 1; i <= lRows; ++i)
                f.write(QStringLiteral("INSERT INTO t (id, name, city, n, amount, stamp, active, note) VALUES "
                                       "(%1, '%2', '%3', %4, %5, '%6', %7, '%8');\n")
                            .arg(i)
                            .arg(name(i), city(i))
                            .arg(i % 1000)
                            .arg(i / 4.0)
                            .arg(stamp(i))
                            .arg(i % 2)
                            .arg(note(i))
                            .toUtf8());
            f.write("COMMIT;\n");
            return 0;
        }
        if (argc != 3) {
            std::fprintf(stderr, "usage: zt_bench_copyrecords <db file> <rows> | --sql <file> <rows>\n");
            return 2;
        }
        const int lRows = QByteArray(argv[2]).toInt();
        // The field definitions follow the order of kColumns, so Field(0) is id and Field(7) is
        // note in the loop below.
        auto src = kz::kzDSFromFieldDefs("i_id;s40_name;s60_city;i_n;f_amount;d_stamp;b_active;m_note");
        kz::TkzDataSet *s = src->DS();
        for (int i = 1; i <= lRows; ++i) {
            s->Append();
            s->Field(0)->SetAsLargeInt(i);
            s->Field(1)->SetAsString(name(i));
            s->Field(2)->SetAsString(city(i));
            s->Field(3)->SetAsLargeInt(i % 1000);
            s->Field(4)->SetAsFloat(i / 4.0);
            s->Field(5)->SetAsString(stamp(i));
            // The int i % 2 converts to bool, so odd ids are true, matching the 1 that SQL mode
            // writes for odd rows.
            s->Field(6)->SetAsBoolean(i % 2);
            s->Field(7)->SetAsString(note(i));
            s->Post();
        }
        auto db = kz::kzDBSQLite(QString::fromLocal8Bit(argv[1]));
        // The target table is created before the timer starts, so only the copy step is timed.
        db->CreateTableBySQL("t", kColumns);
        QElapsedTimer t;
        t.start();
        // Opening the empty target dataset falls inside the timed span, so the copy figure
        // includes it.
        auto dst = kz::kzDSEmptyTable(db->Connection(), "t");
        src->CopyAllRecordsTo(dst->DS());
        std::printf("rows %d skipped %d copy %lld ms\n", dst->RecordCount(), src->CopySkipped(),
                    static_cast<long long>(t.elapsed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
