// zt_bench_lecturetrail <env file> <log sql file> <course id>: runs the log query, builds the
// copy with its participant entries and shows it in the grid grouped by day (offscreen);
// prints rows and milliseconds per step.
#include "Common/system/kzhugepages.h"
#include "bench/support/benchpeer.h"

#include "modules/campus/lecturetrail/coursetrail.h"
#include "modules/campus/lecturetrail/trailmodel.h"

#include "Common/data/kzsqlstr.h"
#include "Common/grid/kzgridview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <cstdio>

// Every timestamp below is elapsed time since t.start(), so the printed step times are differences
// between them; the connection is opened before t.start() and is not counted.
int main(int argc, char **argv)
{
    kz::kzUseHugePageHeap(argv);
    // The platform is set before QApplication is built, because the platform plugin is chosen when
    // the application object is created; offscreen lets the grid be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: zt_bench_lecturetrail <mariadb.env> <p7_hist_lecturetrail_1.sql> <course id>\n");
        return 2;
    }
    // An unreadable or empty env file gives an empty map, which ends the program with 2 before any
    // connection is tried.
    const QMap<QString, QString> lEnv = zt::bench::ReadPeerEnv(QString::fromLocal8Bit(argv[1]));
    if (lEnv.isEmpty())
        return 2;
    try {
        const kz::TkzConnectionPtr c = zt::bench::ConnectMySql(lEnv);
        QElapsedTimer t;
        t.start();
        // The %courseid% placeholder in the SQL file is replaced by the course id as an integer; a
        // non-numeric third argument becomes 0.
        const QString lSql = kz::kzSqlStr(QString::fromLocal8Bit(argv[2]))
                                 ->Param(QStringLiteral("%courseid%"), QString::fromLocal8Bit(argv[3]).toInt())
                                 ->AsString();
        const kz::IkzDatasetPtr lLog = kz::kzDSFromSQL(c, lSql);
        const qint64 lQuery = t.elapsed();
        const lecturetrail::TCourseTrail lTrail = lecturetrail::BuildCourseTrail(c, lLog);
        const qint64 lBuilt = t.elapsed();

        kz::TkzGridView lGrid;
        lGrid.resize(1200, 800);
        lecturetrail::BindTrail(&lGrid, lTrail.Log);
        lGrid.SetFocusedRow(1);
        lGrid.show();
        // Processing the pending events queued by show() makes the grid time include the first
        // layout and display, not just binding.
        QApplication::processEvents();
        const qint64 lShown = t.elapsed();
        std::printf("log %d entries, %d markers, %d participants, %d participant queries, grid rows %d\n",
                    lLog->RecordCount(), lTrail.Markers, lTrail.Children, lTrail.ParticipantQueries, lGrid.RowCount());
        std::printf("query %lld ms, copy+participants %lld ms, grid %lld ms, total %lld ms\n",
                    static_cast<long long>(lQuery), static_cast<long long>(lBuilt - lQuery),
                    static_cast<long long>(lShown - lBuilt), static_cast<long long>(lShown));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
