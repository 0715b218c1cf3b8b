// XLSX export of the grid and tree list, read back with openpyxl.
#include "Common/base/kzexception.h"
#include "Common/grid/kzgrid.h"
#include "Common/grid/kztreelist.h"
#include "tests/Common/grid/gridfixture.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kz;

namespace {

// Every row of the first sheet: [[{"v": value, "t": type name, "b": bold}, ...], ...]
QJsonArray readSheet(const QString &mFile)
{
    // Datetimes are turned into ISO text because json cannot serialize them. "b" reports whether
    // the cell font is bold.
    static const char *lScript = R"(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = []
for row in ws.iter_rows():
    out = []
    for c in row:
        v = c.value
        t = type(v).__name__
        if isinstance(v, datetime.datetime):
            v = v.isoformat()
        out.append({"v": v, "t": t, "b": bool(c.font and c.font.b)})
    rows.append(out)
print(json.dumps(rows))
)";
    int lExit = -1;
    const QString lOut = zt::test::runProgram("/usr/bin/python3", {"-c", lScript, mFile}, &lExit);
    // EXPECT rather than ASSERT: on failure the function still returns, and the empty array then
    // fails the callers' size checks.
    EXPECT_EQ(lExit, 0) << qPrintable(lOut);
    return QJsonDocument::fromJson(lOut.toUtf8()).array();
}

QJsonObject cell(const QJsonArray &mRows, int r, int c) { return mRows.at(r).toArray().at(c).toObject(); }

} // namespace

TEST(GridExport, TypedCellsVisibleColumnsInViewOrder)
{
    auto t = zt::test::makePeople();
    zt::test::BoundGrid g(t.get());
    g.View->ColumnByFieldName("city")->SetVisible(false);
    g.View->ColumnByFieldName("name")->SetCaption("Vorname");
    g.View->ColumnByFieldName("name")->SetIndex(0);
    g.View->SetSortFields({{"age", Qt::AscendingOrder}});
    QTemporaryDir d;
    const QString lAsked = d.filePath("people.txt");
    // The target was asked for as .txt.
    kzGrid(g.View)->ExportToExcel(lAsked);
    const QString lFile = d.filePath("people.xlsx");
    ASSERT_TRUE(QFile::exists(lFile));
    // The export writes to the .xlsx name instead and does not create the .txt file.
    EXPECT_FALSE(QFile::exists(lAsked));
    // The exported file is readable by neither group nor others.
    EXPECT_EQ(QFileInfo(lFile).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    const QJsonArray rows = readSheet(lFile);
    ASSERT_EQ(rows.size(), 6);
    QStringList lHeader;
    for (const QJsonValue &c : rows.at(0).toArray()) {
        lHeader << c.toObject()["v"].toString();
        EXPECT_TRUE(c.toObject()["b"].toBool());
    }
    // The header is bold, leaves out the hidden city column, and puts name first under its caption
    // "Vorname".
    EXPECT_EQ(lHeader, (QStringList{"Vorname", "id", "age", "score", "active", "born"}));
    // Youngest first: Dieter 19, born Null.
    EXPECT_EQ(cell(rows, 1, 0)["v"].toString(), "Dieter");
    EXPECT_EQ(cell(rows, 1, 1)["t"].toString(), "int");
    EXPECT_EQ(cell(rows, 1, 1)["v"].toInt(), 4);
    EXPECT_EQ(cell(rows, 1, 3)["v"].toDouble(), 3.0);
    EXPECT_EQ(cell(rows, 1, 4)["t"].toString(), "bool");
    EXPECT_FALSE(cell(rows, 1, 4)["v"].toBool());
    EXPECT_EQ(cell(rows, 1, 5)["t"].toString(), "NoneType");
    // Bert 28: float score, date.
    EXPECT_EQ(cell(rows, 2, 0)["v"].toString(), "Bert");
    EXPECT_EQ(cell(rows, 2, 3)["v"].toDouble(), 2.25);
    EXPECT_EQ(cell(rows, 2, 5)["t"].toString(), "datetime");
    // Bert was born one day after 1990-05-17, at midnight.
    EXPECT_EQ(cell(rows, 2, 5)["v"].toString(), "1990-05-18T00:00:00");
    EXPECT_FALSE(cell(rows, 2, 0)["b"].toBool());
    // Carla: Null score stays empty.
    EXPECT_EQ(cell(rows, 4, 0)["v"].toString(), "Carla");
    EXPECT_EQ(cell(rows, 4, 3)["t"].toString(), "NoneType");
}

TEST(GridExport, GroupRowsAreBoldLabelsAndCollapsedGroupsExported)
{
    auto t = zt::test::makePeople();
    zt::test::BoundGrid g(t.get());
    g.View->CreateColumns({"name", "city"});
    g.View->SetGroupFields({"city"});
    g.View->SetSortFields({{"name", Qt::AscendingOrder}});
    g.View->Tree()->collapseAll();
    QTemporaryDir d;
    kzGrid(g.View)->ExportToExcel(d.filePath("g.xlsx"));
    const QJsonArray rows = readSheet(d.filePath("g.xlsx"));
    // One header row, three group rows and all five people: collapsed groups are still exported.
    ASSERT_EQ(rows.size(), 1 + 3 + 5);
    EXPECT_EQ(cell(rows, 1, 0)["v"].toString(), "city: Aachen (1)");
    EXPECT_TRUE(cell(rows, 1, 0)["b"].toBool());
    EXPECT_EQ(cell(rows, 2, 0)["v"].toString(), "Dieter");
    EXPECT_FALSE(cell(rows, 2, 0)["b"].toBool());
    EXPECT_EQ(cell(rows, 3, 0)["v"].toString(), "city: Bonn (2)");
    EXPECT_EQ(cell(rows, 8, 0)["v"].toString(), "Eva");
}

TEST(GridExport, UnwritableTargetRaisesAndLeavesNoFile)
{
    auto t = zt::test::makePeople();
    zt::test::BoundGrid g(t.get());
    QTemporaryDir d;
    // A target inside a folder that does not exist throws EkzException and leaves no file behind.
    EXPECT_THROW(kzGrid(g.View)->ExportToExcel(d.filePath("missing/dir/x.xlsx")), EkzException);
    EXPECT_FALSE(QFile::exists(d.filePath("missing/dir/x.xlsx")));
}

TEST(GridExport, TreeListNodesInPreOrder)
{
    // Enkel's parent (3) is added after Enkel himself, but the export still lists nodes parent
    // before child.
    auto t = zt::test::makeTable("i_id;i_parentid;s50_caption", {{1, -1, "Wurzel"}, {2, 3, "Enkel"}, {3, 1, "Kind"}});
    TkzTreeListView v;
    v.SetSourceModel(new TkzDatasetModel(t.get()), true);
    v.SetKeyFields("id", "parentid", -1);
    auto tree = kzTreeList(&v);
    tree->ClearAndCreateAllColumns("caption,id");
    QTemporaryDir d;
    // With no extension given, the file is written as tree.xlsx.
    tree->ExportToExcel(d.filePath("tree"));
    const QJsonArray rows = readSheet(d.filePath("tree.xlsx"));
    ASSERT_EQ(rows.size(), 4);
    // Only caption and id get columns.
    EXPECT_EQ(rows.at(0).toArray().size(), 2); // parentid hidden
    EXPECT_EQ(cell(rows, 1, 1)["v"].toString(), "Wurzel");
    EXPECT_EQ(cell(rows, 2, 1)["v"].toString(), "Kind");
    EXPECT_EQ(cell(rows, 3, 1)["v"].toString(), "Enkel");
    // Column 0 holds the id and column 1 holds the caption.
    EXPECT_EQ(cell(rows, 3, 0)["v"].toInt(), 2);
}
