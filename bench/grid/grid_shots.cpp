// Screenshots for the review: a grouped grid over MariaDB rows with a footer count and
// check boxes, and a tree list with root value -1. Run under Xvfb (shots.sh).
// Usage: grid_shots <mariadb.env> <output folder>
#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzmemdata.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgridview.h"
#include "Common/grid/kztreelist.h"
#include "framework/helpers/tcommon.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTreeView>
#include <cstdio>

using namespace kz;

namespace {

// Only lines whose '=' comes after at least one character are kept; the value is trimmed but the
// key is not, and a key seen again replaces the earlier value. A file that cannot be opened gives
// an empty map, and every connection setting then comes out empty or 0.
QMap<QString, QString> readEnv(const QString &mFile)
{
    QMap<QString, QString> m;
    QFile f(mFile);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &l : f.readAll().split('\n'))
            if (const int p = l.indexOf('='); p > 0)
                m.insert(QString::fromUtf8(l.left(p)), QString::fromUtf8(l.mid(p + 1)).trimmed());
    return m;
}

void exec(QSqlQuery &q, const QString &mSql)
{
    // A failed statement throws with the driver's error text, so the run stops at the first SQL
    // error.
    if (!q.exec(mSql))
        throw EkzException(q.lastError().text());
}

void fillDemoTable(const TkzConnectionPtr &c)
{
    QSqlQuery q(c->database());
    // The demo table is dropped and filled again on every run, so the shots always start from the
    // same 18 rows.
    exec(q, "DROP TABLE IF EXISTS grid_demo");
    exec(q, "CREATE TABLE grid_demo (id INT PRIMARY KEY, name VARCHAR(60), city VARCHAR(40), "
            "semester INT, credits DECIMAL(6,2), active TINYINT(1), enrolled DATETIME)");
    const char *lNames[] = {"Anna Albers", "Bert Brandt", "Carla Conrad", "Dieter Dahl", "Eva Engel", "Frank Fuchs",
                            "Gina Graf", "Hans Hahn", "Ida Imhof", "Jan Jäger", "Karin König", "Lutz Lange",
                            "Mia Möller", "Nils Nagel", "Olga Ott", "Paul Peters", "Rita Rösler", "Sven Schulz"};
    const char *lCities[] = {"Bonn", "Köln", "Aachen", "Siegen"};
    // The placeholders are bound by position in the table's column order: id, name, city,
    // semester, credits, active, enrolled.
    q.prepare("INSERT INTO grid_demo VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < 18; ++i) {
        q.addBindValue(1000 + i);
        q.addBindValue(QString::fromUtf8(lNames[i]));
        // Since i * 5 leaves the same remainder mod 4 as i, cities simply cycle in list order; i =
        // 5 gives index 1.
        q.addBindValue(QString::fromUtf8(lCities[(i * 5) % 4]));
        // Semesters stay between 1 and 9; i = 4 gives 1 + 12 % 9 = 4.
        q.addBindValue(1 + (i * 3) % 9);
        // For i = 8 the credits are 12.5 * 1 + 0.25 * 8 = 14.5.
        q.addBindValue(12.5 * (i % 7) + 0.25 * i);
        // Rows 0, 3, 6 and so on are inactive.
        q.addBindValue(i % 3 != 0);
        // The day 1 + (i * 7) % 28 stays between 1 and 28, so it is a valid day in every month.
        q.addBindValue(QDateTime(QDate(2019 + i % 5, 1 + i % 12, 1 + (i * 7) % 28), QTime(9, 30)));
        if (!q.exec())
            throw EkzException(q.lastError().text());
    }
}

bool save(QWidget *w, const QString &mFile)
{
    // Pending layout and paint events are handled first, so the grab shows the grid's final state.
    QApplication::processEvents();
    const bool ok = w->grab().save(mFile);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(mFile));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: grid_shots <mariadb.env> <folder>\n");
        return 2;
    }
    const QMap<QString, QString> env = readEnv(QString::fromLocal8Bit(argv[1]));
    const QString lOut = QString::fromLocal8Bit(argv[2]);
    // ok is ANDed after each call, so save still runs for every shot after an earlier one fails.
    bool ok = true;
    try {
        auto c = TkzConnection::Create();
        c->ProviderName = "MySQL";
        c->Server = env.value("HOST");
        // A missing or non-numeric PORT becomes 0.
        c->Port = env.value("PORT").toInt();
        c->Database = env.value("DATABASE");
        c->Username = env.value("USER");
        c->Password = env.value("PASSWORD");
        c->Connect();
        fillDemoTable(c);
        IkzDatasetPtr ds = kzDSFromSQL(c, "SELECT * FROM grid_demo ORDER BY id");

        TkzGridView grid;
        grid.setWindowTitle("Grid");
        grid.resize(1000, 620);
        grid.SetSourceModel(new TkzDatasetModel(ds), true);
        grid.SetEmptyText("Keine Daten vorhanden");
        grid.SetCheckBoxSelection(true);
        grid.SetFindPanelVisible(true);
        // Columns are created after the model is set; the footer count, grouping, sorting and best
        // fit then act on those columns.
        zentrive::TCommon::GridClearAndCreateAllItems(&grid);
        zentrive::TCommon::AddFooterCountForGrid(&grid, "name");
        grid.SetGroupFields({"city"});
        grid.SetSortFields({{"name", Qt::AscendingOrder}});
        grid.BestFitColumns();
        grid.show();
        // Rows 2 and 4 are selected through the check-box selection, and row 4 also takes the
        // focus.
        grid.SelectRow(2);
        grid.SelectRow(4);
        grid.SetFocusedRow(4);
        ok = save(&grid, lOut + "/grid-grouped.png") && ok;

        TkzGridView empty;
        empty.resize(600, 200);
        // The condition matches no rows but still returns the columns, so the grid shows its empty
        // text.
        auto lNone = kzDSFromSQL(c, "SELECT * FROM grid_demo WHERE 1 = 0");
        empty.SetSourceModel(new TkzDatasetModel(lNone), true);
        empty.SetEmptyText("Keine Daten vorhanden");
        zentrive::TCommon::GridClearAndCreateAllItems(&empty);
        empty.show();
        ok = save(&empty, lOut + "/grid-empty.png") && ok;

        std::unique_ptr<TkzDxMemData> lTree(TkzDxMemData::CreateTable("i_id;i_parentid;s60_caption;s40_filename"));
        lTree->Open();
        const QList<QVariantList> lNodes = {
            {1, -1, "Verwaltung", QVariant()},        {2, 1, "Einstellungen", "admsettings"},
            {3, 1, "Benutzer", "admusers"},           {4, -1, "Campus", QVariant()},
            {5, 4, "Prüfungen", QVariant()},          {6, 5, "Prüfungsanmeldungen", "campexamreg"},
            {7, 5, "Noteneingabe", "campgrades"},     {8, 4, "Lehrveranstaltungen", "camplectures"},
            {9, 4, "Einverständnis-Mails", "campconsentmail"}, {10, -1, "Favoriten", QVariant()},
        };
        for (const QVariantList &r : lNodes) {
            lTree->Append();
            for (int i = 0; i < r.size(); ++i)
                if (r[i].isValid())
                    lTree->Field(i)->SetValue(r[i]);
            lTree->Post();
        }
        TkzTreeListView tree;
        tree.setWindowTitle("TreeList");
        tree.resize(520, 360);
        tree.SetSourceModel(new TkzDatasetModel(lTree.get()), true);
        // The third argument is the parent value that marks a root, so the three rows with
        // parentid -1 become top-level nodes.
        tree.SetKeyFields("id", "parentid", -1);
        kzTreeList(&tree)->ClearAndCreateAllColumns("caption,filename");
        tree.show();
        // Source row 6 is id 7, which sits under id 5, which sits under root id 4, so focusing it
        // shows a node three levels deep.
        tree.SetFocusedNode(tree.NodeOfSourceRow(6));
        ok = save(&tree, lOut + "/grid-tree.png") && ok;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    // Exit code 1 means a shot was not saved; errors thrown earlier have already returned 1 with
    // the message.
    return ok ? 0 : 1;
}
