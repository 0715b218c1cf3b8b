// zt_bench_campusgrid <env file> <sql file> [plain]: runs the document query ("#active#" bound
// to 1, or written in as text with "plain"),
// shows it in a grid grouped by "type" through the campus display model, expands every group
// and reads the display text of every shown cell; prints rows and milliseconds per step.
#include "Common/system/kzhugepages.h"
#include "bench/support/benchpeer.h"

#include "modules/campus/frame/campusdisplaymodel.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlstr.h"
#include "Common/grid/kzgridview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <cstdio>

// The huge-page heap call comes first, before the application object and the dataset allocate
// anything.
int main(int argc, char **argv)
{
    kz::kzUseHugePageHeap(argv);
    // The platform is picked while QApplication is built, so this has to be set before the next
    // line; offscreen lets the grid be built and read with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zt_bench_campusgrid <mariadb.env> <sql file>\n");
        return 2;
    }
    const QMap<QString, QString> lEnv = zt::bench::ReadPeerEnv(QString::fromLocal8Bit(argv[1]));
    // If ReadPeerEnv returns an empty map, the run ends with code 2 and prints nothing of its own.
    if (lEnv.isEmpty())
        return 2;
    try {
        const kz::TkzConnectionPtr c = zt::bench::ConnectMySql(lEnv);
        QElapsedTimer t;
        t.start();
        // Any fourth argument turns on plain mode, whatever its text.
        const bool lPlain = argc > 3;
        auto lSql = kz::kzSqlStr(QString::fromLocal8Bit(argv[2]));
        if (lPlain)
            lSql->Param("#active#", 1);
        else
            lSql->ParamBind("#active#", 1);
        lSql->CheckReplaced();
        kz::IkzDatasetPtr ds = kz::kzDSFromSQL(c, lSql->AsString(), false, lSql->Params());
        const qint64 lOpen = t.elapsed();

        kz::TkzGridView lGrid;
        lGrid.resize(1200, 800);
        auto *lModel = new zentrive::campus::TCampusDisplayModel(ds);
        // A type value of 3 is shown as "Typ 3"; a value that toInt cannot convert is shown as
        // "Typ 0".
        lModel->SetFieldMap("type", [](const QVariant &v) { return QVariant(QStringLiteral("Typ %1").arg(v.toInt())); });
        for (const char *lFlag : {"has_community", "active", "is_application_enabled"})
            lModel->SetFieldMap(QString::fromLatin1(lFlag), [](const QVariant &v) {
                return QVariant(v.toBool() ? QStringLiteral("ja") : QStringLiteral("nein"));
            });
        lGrid.SetSourceModel(lModel, true);
        lGrid.CreateAllColumns();
        lGrid.SetGroupFields({"type"});
        // Grouping is set first, so the group rows exist when expandAll runs; expanding them puts
        // their child rows on show before they are counted.
        lGrid.Tree()->expandAll();
        const qint64 lBound = t.elapsed();

        qint64 lChars = 0;
        const int lRows = lGrid.RowCount();
        // Cells are read through the view's own model rather than the dataset, so the mapped texts
        // such as "Typ 3" are what gets measured.
        QAbstractItemModel *m = lGrid.Tree()->model();
        const int lCols = m->columnCount();
        for (int r = 0; r < lRows; ++r) {
            const QModelIndex i = lGrid.RowIndex(r);
            for (int k = 0; k < lCols; ++k)
                lChars += m->data(i.siblingAtColumn(k)).toString().size();
        }
        const qint64 lRead = t.elapsed();
        const int lRecords = ds->RecordCount();
        // The model is detached before the dataset pointer is dropped.
        lGrid.SetSourceModel(nullptr);
        ds.reset();
        // "grid" and "read" are differences between two timer readings, but "released" is the
        // total time since the timer started.
        std::printf("records %d shown rows %d chars %lld open %lld ms grid %lld ms read %lld ms released %lld ms\n",
                    lRecords, lRows, static_cast<long long>(lChars), static_cast<long long>(lOpen),
                    static_cast<long long>(lBound - lOpen), static_cast<long long>(lRead - lBound),
                    static_cast<long long>(t.elapsed()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
