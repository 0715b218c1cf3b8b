// The grid over a real MariaDB query: grouped rows and footer count, edits posted through the
// dataset moving rows of a sorted grid, and the XLSX export of the server's column types.
#include "Common/data/kzdataset.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgrid.h"
#include "Common/lists/kzslist.h"
#include "tests/support/testsupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kz;

namespace {

// Each test starts with a fresh grid_people table of four rows on the server named by the peer
// environment, and the table is dropped afterwards.
class GridMariaDB : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto env = zt::test::peerEnv("mariadb");
        // The test fails right away when no MariaDB environment is available.
        ASSERT_FALSE(env.isEmpty()) << "MariaDB-Testserver läuft nicht";
        FConn = TkzConnection::Create();
        FConn->ProviderName = "MySQL";
        FConn->Server = env.value("HOST");
        FConn->Port = env.value("PORT").toInt();
        FConn->Database = env.value("DATABASE");
        FConn->Username = env.value("USER");
        FConn->Password = env.value("PASSWORD");
        FConn->Connect();
        QSqlQuery q(FConn->database());
        // The table is dropped first, so a table left over from an earlier run cannot make CREATE
        // fail.
        ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS grid_people")) << qPrintable(q.lastError().text());
        ASSERT_TRUE(q.exec("CREATE TABLE grid_people (id INT PRIMARY KEY, name VARCHAR(40), city VARCHAR(40), "
                           "credits DECIMAL(8,2), active TINYINT(1), enrolled DATETIME)"));
        ASSERT_TRUE(q.prepare("INSERT INTO grid_people VALUES (?, ?, ?, ?, ?, ?)"));
        // Carla's credits and enrolled date are Null.
        const QList<QVariantList> lRows = {
            {1, "Anna", "Bonn", 12.5, 1, QDateTime(QDate(2021, 10, 1), QTime(8, 15))},
            {2, "Bert", QString::fromUtf8("Köln"), 30.0, 0, QDateTime(QDate(2020, 4, 1), QTime(0, 0))},
            {3, "Carla", "Bonn", QVariant(), 1, QVariant()},
            {4, "Dieter", "Aachen", 7.75, 0, QDateTime(QDate(2022, 10, 1), QTime(12, 0))},
        };
        for (const QVariantList &r : lRows) {
            for (const QVariant &v : r)
                q.addBindValue(v.isValid() ? v : QVariant(QMetaType(QMetaType::QString)));
            ASSERT_TRUE(q.exec()) << qPrintable(q.lastError().text());
        }
    }
    void TearDown() override
    {
        // SetUp can fail before the connection is made, so the table is dropped only if connected.
        if (FConn && FConn->Connected())
            QSqlQuery(FConn->database()).exec("DROP TABLE IF EXISTS grid_people");
    }
    TkzConnectionPtr FConn;
};

} // namespace

TEST_F(GridMariaDB, GroupedRowsFooterAndPostedEdits)
{
    IkzDatasetPtr ds = kzDSFromSQL(FConn, "SELECT * FROM grid_people ORDER BY id");
    TkzGridView v;
    v.SetSourceModel(new TkzDatasetModel(ds), true);
    v.CreateAllColumns();
    auto grid = kzGrid(&v);
    v.FooterSummaries().push_back({"id", TkzSummaryKind::Count, "%1"});
    v.FooterSummaries().push_back({"credits", TkzSummaryKind::Sum, "%1"});
    EXPECT_EQ(v.SummaryText(v.FooterSummaries()[0]), "4");
    // 12.5 + 30 + 7.75 = 50.25, with Carla's Null left out. The footer text uses a comma as the
    // decimal separator.
    EXPECT_EQ(v.SummaryText(v.FooterSummaries()[1]), "50,25");

    v.SetGroupFields({"city"});
    v.SetSortFields({{"name", Qt::AscendingOrder}});
    // Group rows read as empty text, giving Aachen, Dieter, Bonn, Anna, Carla, Köln, Bert.
    EXPECT_EQ(grid->ListStr("name")->AsArray(), (QStringList{"", "Dieter", "", "Anna", "Carla", "", "Bert"}));

    // Focus Carla: the dataset follows; an edit posted through the dataset moves her.
    v.SetFocusedRow(4);
    // View row 4 is Carla, and the dataset moves to her.
    EXPECT_EQ(ds->AsS("name"), "Carla");
    // Moving Carla to Aachen puts her in that group, ahead of Dieter by name, and the focus stays
    // on her.
    ds->SetS("city", "Aachen", true);
    EXPECT_EQ(grid->ListStr("name")->AsArray(), (QStringList{"", "Carla", "Dieter", "", "Anna", "", "Bert"}));
    EXPECT_EQ(grid->AsS("name", ""), "Carla");
    QSqlQuery q(FConn->database());
    // Reading straight from the server shows the edit was written to the table.
    ASSERT_TRUE(q.exec("SELECT city FROM grid_people WHERE id = 3") && q.next());
    EXPECT_EQ(q.value(0).toString(), "Aachen");
}

TEST_F(GridMariaDB, ExportKeepsServerTypes)
{
    IkzDatasetPtr ds = kzDSFromSQL(FConn, "SELECT * FROM grid_people ORDER BY id");
    TkzGridView v;
    v.SetSourceModel(new TkzDatasetModel(ds), true);
    v.CreateAllColumns();
    QTemporaryDir d;
    kzGrid(&v)->ExportToExcel(d.filePath("people.xlsx"));
    const char *lScript = R"(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[type(c.value).__name__ + ":" + str(c.value) for c in r] for r in ws.iter_rows()]))
)";
    int lExit = -1;
    // The script prints each cell as its Python type name and value.
    const QString lOut = zt::test::runProgram("/usr/bin/python3", {"-c", lScript, d.filePath("people.xlsx")}, &lExit);
    ASSERT_EQ(lExit, 0) << qPrintable(lOut);
    const QJsonArray rows = QJsonDocument::fromJson(lOut.toUtf8()).array();
    // One header row plus the four people.
    ASSERT_EQ(rows.size(), 5);
    // The header row holds the field names.
    EXPECT_EQ(rows.at(0).toArray().at(3).toString(), "str:credits");
    EXPECT_EQ(rows.at(1).toArray().at(0).toString(), "int:1");
    // DECIMAL is exported as a float, TINYINT(1) as a bool and DATETIME with its time.
    EXPECT_EQ(rows.at(1).toArray().at(3).toString(), "float:12.5");
    EXPECT_EQ(rows.at(1).toArray().at(4).toString(), "bool:True");
    EXPECT_EQ(rows.at(1).toArray().at(5).toString(), "datetime:2021-10-01 08:15:00");
    EXPECT_EQ(rows.at(2).toArray().at(2).toString(), QString::fromUtf8("str:Köln"));
    // Carla's Null credits become an empty cell.
    EXPECT_EQ(rows.at(3).toArray().at(3).toString(), "NoneType:None");
}
