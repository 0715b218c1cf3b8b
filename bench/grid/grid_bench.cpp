// Times the grid on 100,000 rows x 10 columns: bind + first paint, best fit, sort, group,
// find, and the XLSX export. Prints one line per figure.
#include "Common/data/kzmemdata.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgrid.h"
#include "Common/grid/kzgridview.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTreeView>
#include <cstdio>
#include <memory>

using namespace kz;

namespace {

const char *const kCities[] = {"Aachen", "Bonn", "Köln", "Düsseldorf", "Essen", "Münster", "Siegen"};

// The same rows as bench/grid/xlsx_reference.py writes.
std::unique_ptr<TkzDxMemData> makeRows(int n)
{
    // The unique_ptr takes ownership of the table that CreateTable returns.
    std::unique_ptr<TkzDxMemData> t(TkzDxMemData::CreateTable(
        "i_id;s40_name;s30_city;i_age;f_score;b_active;d_born;s60_note;i_points;f_rate"));
    t->Open();
    // Controls stay disabled for the whole fill and are turned back on once before the table is
    // returned.
    t->DisableControls();
    const QDateTime lBase(QDate(1970, 1, 1), QTime(0, 0));
    for (int i = 0; i < n; ++i) {
        t->Append();
        t->Field(0)->SetValue(i + 1);
        // Names spread over the range by the multiplier: i = 1 gives "Name 7919" and i = 13 gives
        // "Name 2947".
        t->Field(1)->SetValue(QStringLiteral("Name %1").arg((i * 7919) % 100000));
        t->Field(2)->SetValue(QString::fromUtf8(kCities[i % 7]));
        t->Field(3)->SetValue(18 + i % 60);
        t->Field(4)->SetValue((i % 1000) / 8.0);
        t->Field(5)->SetValue(i % 3 == 0);
        // Birth dates repeat every 15000 rows, counted in days from lBase.
        t->Field(6)->SetValue(lBase.addDays(i % 15000));
        t->Field(7)->SetValue(QStringLiteral("Bemerkung zu Datensatz %1").arg(i));
        t->Field(8)->SetValue(i % 977);
        t->Field(9)->SetValue(i / 3.0);
        t->Post();
    }
    t->EnableControls();
    return t;
}

// Reading nanoseconds gives fractions of a millisecond in the printed figures.
double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // atoi turns a non-numeric argument into 0 rows.
    const int n = argc > 1 ? atoi(argv[1]) : 100000;
    const QString lFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/grid_bench.xlsx");
    QElapsedTimer t;
    t.start();
    auto lTable = makeRows(n);
    std::printf("fill dataset (%d rows x 10):        %8.1f ms\n", n, ms(t));

    TkzGridView v;
    v.resize(1600, 900);
    t.restart();
    // This figure covers binding, creating the columns, setting up the footer, show, and the grab
    // that forces the first paint.
    v.SetSourceModel(new TkzDatasetModel(lTable.get()), true);
    v.CreateAllColumns();
    v.SetFooterVisible(true);
    v.FooterSummaries().push_back({"id", TkzSummaryKind::Count, "%1"});
    v.show();
    const QPixmap lFirst = v.grab();
    std::printf("bind + first paint:                 %8.1f ms\n", ms(t));

    t.restart();
    v.BestFitColumns();
    std::printf("best fit (500-row sample):          %8.1f ms\n", ms(t));

    t.restart();
    // Each step ends with grab, so the repaint after the change is part of its time.
    v.SetSortFields({{"name", Qt::AscendingOrder}});
    v.grab();
    std::printf("sort by text column + paint:        %8.1f ms\n", ms(t));

    t.restart();
    v.SetGroupFields({"city"});
    v.grab();
    std::printf("group by city + paint:              %8.1f ms\n", ms(t));

    t.restart();
    v.SetFindText(QStringLiteral("Name 4711"));
    v.grab();
    std::printf("find text over 10 columns + paint:  %8.1f ms  (%d rows)\n", ms(t), v.Proxy()->DataRowCount());
    // Find, grouping and sorting are cleared before the export is timed.
    v.SetFindText(QString());
    v.SetGroupFields({});
    v.SetSortFields({});

    t.restart();
    kzGrid(&v)->ExportToExcel(lFile);
    std::printf("XLSX export (%d rows x 10):        %8.1f ms  %s, %lld bytes\n", n, ms(t), qPrintable(lFile),
                QFileInfo(lFile).size());
    // The exit code depends only on whether the first grab gave a pixmap; a failed export does not
    // change it.
    return lFirst.isNull() ? 1 : 0;
}
