// The data grid and IkzGrid over in-memory tables: row reads after sorting, filtering and
// grouping, cursor sync, selection order, layout texts, footer, find field, check boxes.
#include "Common/base/kzexception.h"
#include "Common/grid/kzgrid.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "tests/Common/grid/gridfixture.h"

#include <QBuffer>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kz;
using zt::test::BoundGrid;

namespace {

// Collects the values in the order ForEach yields them, so one EXPECT_EQ can compare a whole list
// with its order.
QList<int> ints(const std::shared_ptr<IkzIList> &l)
{
    QList<int> out;
    l->ForEach([&](int v) { out << v; });
    return out;
}

// Returns the list as a plain QStringList so it can be compared directly.
QStringList strs(const std::shared_ptr<IkzSList> &l) { return l->AsArray(); }

} // namespace

TEST(Grid, RowReadsFollowSortAndFilter)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    auto grid = kzGrid(g.View);

    // Descending by name gives Eva(5), Dieter(4), Carla(3), Bert(2), Anna(1). So view row 1 is id
    // 4 and view row 0 is "Eva".
    g.View->SetSortFields({{"name", Qt::DescendingOrder}});
    EXPECT_EQ(ints(grid->ListInt("id")), (QList<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(grid->AsI(1, "id", -1), 4);
    EXPECT_EQ(grid->AsS(0, "name", "?"), "Eva");

    TkzGridFilter f;
    // Age > 30 keeps Anna 34, Carla 41 and Eva 55. Under the standing descending name sort their
    // ids read 5, 3, 1.
    f.SetCondition({"age", ">", 30});
    g.View->SetFilter(f);
    EXPECT_EQ(ints(grid->ListInt("id")), (QList<int>{5, 3, 1}));
    EXPECT_EQ(g.View->RowCount(), 3);

    // Focusing a row moves the dataset to that record.
    g.View->SetFocusedRow(1);
    // Row 1 of the filtered view is Carla. AsI without a row number reads the focused record, and
    // the dataset's current record follows it.
    EXPECT_EQ(grid->AsI("id", -1), 3);
    EXPECT_EQ(t->FieldByName("id")->Value().toInt(), 3);

    // The dataset's cursor moves the focus.
    t->SetCurrentRow(4); // Eva
    // Source row 4 is Eva, who is first in the filtered descending order, so the focus goes to
    // view row 0.
    EXPECT_EQ(g.View->FocusedRow(), 0);
    EXPECT_EQ(grid->RecordValueByFieldname("name").toString(), "Eva");

    // Null, a row outside the view, a field without a column: the default.
    EXPECT_EQ(grid->AsI(99, "id", -7), -7);
    EXPECT_EQ(grid->AsI("nosuchfield", -7), -7);
    g.View->SetFilter({});
    // With the filter cleared, source row 2 (Carla) is mapped to a proxy index and then to a view
    // row, because the sort still applies. Her score is Null, so the default "leer" comes back.
    EXPECT_EQ(grid->AsS(g.View->RowOfIndex(g.View->Proxy()->IndexOfSourceRow(2)), "score", "leer"), "leer");
    EXPECT_EQ(grid->IndexByFieldname("nosuchfield"), -1);
    // For a row outside the view this read returns an invalid QVariant rather than a default.
    EXPECT_FALSE(grid->RecordValueByFieldname(99, "id").isValid());
}

TEST(Grid, SelectionKeepsRecordsAndOrderAcrossSorting)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->SetMultiSelect(true);
    auto grid = kzGrid(g.View);

    g.View->SelectRow(2); // Carla
    g.View->SelectRow(0); // Anna
    // SelectedInt returns ids in the order the rows were selected (Carla, then Anna), not in view
    // order.
    EXPECT_EQ(ints(grid->SelectedInt("id")), (QList<int>{3, 1}));
    // SelectedSeq gives one-based view positions in ascending order: Anna at row 0 gives 1, Carla
    // at row 2 gives 3.
    EXPECT_EQ(ints(grid->SelectedSeq()), (QList<int>{1, 3}));
    EXPECT_EQ(grid->SelectedRecordCount(), 2);

    g.View->SetSortFields({{"age", Qt::DescendingOrder}}); // Eva, Carla, Anna, Bert, Dieter
    // The selection stays with the records, so re-sorting changes neither the records nor their
    // selection order.
    EXPECT_EQ(ints(grid->SelectedInt("id")), (QList<int>{3, 1}));
    EXPECT_EQ(strs(grid->SelectedStr("name")), (QStringList{"Carla", "Anna"}));
    // After sorting by age, Carla sits at view row 1 and Anna at row 2, which gives positions 2
    // and 3.
    EXPECT_EQ(ints(grid->SelectedSeq()), (QList<int>{2, 3}));

    // A filter that hides a selected row drops it from the selection reads.
    TkzGridFilter f;
    f.SetCondition({"city", "=", "Bonn"});
    f.SetCondition({"age", "<", 40});
    // Both conditions must hold: Bonn gives Anna and Carla, and under 40 drops Carla (41). So the
    // second SetCondition on another field adds to the first instead of replacing it.
    g.View->SetFilter(f);
    EXPECT_EQ(ints(grid->SelectedInt("id")), (QList<int>{1}));

    QList<int> lSeen;
    // ForEachSel visits only the selected records that the filter leaves visible.
    grid->ForEachSel([&](const TkzGridRecord &r) { lSeen << grid->AsI(r, "id", 0); });
    EXPECT_EQ(lSeen, (QList<int>{1}));
}

TEST(Grid, GroupedRowsAndDefaultsOnGroupRows)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    auto gridI = kzGrid(g.View);
    auto *grid = static_cast<TkzGrid *>(gridI.get());
    g.View->SetGroupFields({"city"});
    g.View->SetSortFields({{"name", Qt::AscendingOrder}});
    // Aachen(Dieter) Bonn(Anna, Carla) Köln(Bert, Eva)
    ASSERT_EQ(grid->RecordCount(), 8);
    // Captions stay on the header although row 0 is a group row.
    EXPECT_EQ(g.View->Tree()->model()->headerData(1, Qt::Horizontal).toString(), "name");
    // View rows are Aachen-group, Dieter, Bonn-group, Anna, Carla, Köln-group, Bert, Eva. Group
    // rows are not data rows, and their text is "field: value (count)".
    EXPECT_FALSE(g.View->IsDataRow(grid->Records(0)));
    EXPECT_EQ(grid->Records(0).data().toString(), "city: Aachen (1)");
    // A group row has no record behind it, so the field read falls back to the default.
    EXPECT_EQ(grid->AsI(0, "id", -1), -1);
    EXPECT_EQ(grid->AsI(1, "id", -1), 4);
    EXPECT_EQ(grid->AsS(3, "name", ""), "Anna");
    EXPECT_EQ(grid->AsS(7, "name", ""), "Eva");

    // Collapsing a group hides its rows from the row numbering.
    g.View->Tree()->collapse(grid->Records(2));
    // Collapsing Bonn (row 2) hides Anna and Carla, so 8 rows become 6: Aachen, Dieter, Bonn,
    // Köln, Bert, Eva. Row 3 is then the Köln group row and row 4 is Bert.
    EXPECT_EQ(grid->RecordCount(), 6);
    EXPECT_EQ(grid->AsS(3, "name", "-"), "-"); // the group row Köln
    EXPECT_EQ(grid->AsS(4, "name", ""), "Bert");

    int lCalls = 0;
    grid->ForEach([&](const TkzGridRecord &) { ++lCalls; }, 2);
    EXPECT_EQ(lCalls, 2);
    // Positions of selected data rows count data rows in view order, collapsed ones included.
    g.View->SetMultiSelect(true);
    // SelectRow takes a visible row number, where group rows count and hidden rows do not. The
    // resulting position counts only data rows: Dieter 1, Anna 2, Carla 3, Bert 4.
    g.View->SelectRow(4); // Bert (after Dieter, Anna, Carla)
    EXPECT_EQ(ints(grid->SelectedSeq()), (QList<int>{4}));
}

TEST(Grid, ForEachOnEmptyViewCallsNothing)
{
    auto t = zt::test::makeTable("i_id;s20_name", {});
    BoundGrid g(t.get());
    auto grid = kzGrid(g.View);
    int lCalls = 0;
    // With no rows, no callback runs. AsI has no focused record, so it returns the default, and
    // ListInt yields an empty list.
    grid->ForEach([&](const TkzGridRecord &) { ++lCalls; }, 0);
    EXPECT_EQ(lCalls, 0);
    EXPECT_EQ(grid->AsI("id", 42), 42);
    EXPECT_TRUE(grid->ListInt("id")->Join(",").isEmpty());
}

TEST(Grid, ListsConvertAndRaiseOnText)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    auto grid = kzGrid(g.View);
    // ListStr turns integer ids into text.
    EXPECT_EQ(strs(grid->ListStr("id")), (QStringList{"1", "2", "3", "4", "5"}));
    // Carla's Null score comes back as a null QString.
    EXPECT_EQ(strs(grid->ListStr("score")).at(2), QString()); // Null
    // Asking for integers from a text field throws EkzException.
    EXPECT_THROW(grid->ListInt("name"), EkzException);
    // An unknown field gives an empty list rather than an exception.
    EXPECT_TRUE(strs(grid->ListStr("nosuchfield")).isEmpty());
}

TEST(Grid, ControlsDisabledGiveOneResetWhenBack)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    // The spies watch the proxy, which is the model the view actually shows.
    QSignalSpy lResets(g.View->Proxy(), &QAbstractItemModel::modelReset);
    QSignalSpy lInserts(g.View->Proxy(), &QAbstractItemModel::rowsInserted);
    // While controls are disabled, the 50 appends and posts reach the view as no signal at all.
    t->DisableControls();
    for (int i = 0; i < 50; ++i) {
        t->Append();
        t->FieldByName("id")->SetValue(100 + i);
        t->Post();
    }
    EXPECT_EQ(lResets.count(), 0);
    t->EnableControls();
    // EnableControls emits one modelReset instead of 50 row inserts, and the view then holds the 5
    // original rows plus 50 new ones.
    EXPECT_EQ(lResets.count(), 1);
    EXPECT_EQ(lInserts.count(), 0);
    EXPECT_EQ(g.View->RowCount(), 55);

    // A posted edit outside a bulk operation updates in place.
    QSignalSpy lChanged(g.View->Proxy(), &QAbstractItemModel::dataChanged);
    // No sort is set, so after the bulk appends the first record is still Anna at view row 0.
    t->First();
    t->Edit();
    t->FieldByName("name")->SetValue("Anne");
    t->Post();
    EXPECT_GE(lChanged.count(), 1);
    EXPECT_EQ(kzGrid(g.View)->AsS(0, "name", ""), "Anne");
}

TEST(Grid, ColumnsFromFieldsAndNames)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    auto grid = kzGrid(g.View);
    EXPECT_EQ(strs(grid->ColumnFieldNames()), (QStringList{"id", "name", "city", "age", "score", "active", "born"}));
    // Column names are built from "col" plus the field name.
    EXPECT_EQ(strs(grid->ColumnNames()).first(), "colid");
    g.View->Column(1)->SetIndex(0);
    // SetIndex(0) moves the name column to the front, and IndexByFieldname reports that new
    // position.
    EXPECT_EQ(grid->IndexByFieldname("name"), 0);
    EXPECT_EQ(strs(grid->ColumnFieldNames()).mid(0, 2), (QStringList{"name", "id"}));
    grid->ClearAllColumns();
    // After ClearAllColumns no column exists for any field, so field reads return their defaults.
    EXPECT_EQ(grid->ColumnByFieldname("name"), nullptr);
    EXPECT_EQ(grid->AsS(0, "name", "-"), "-");
    grid->ClearAndCreateAllColumns();
    // The lookup by field name ignores case: "NAME" finds the name column.
    ASSERT_NE(grid->ColumnByFieldname("NAME"), nullptr);
    EXPECT_EQ(grid->AsS(0, "name", "-"), "Anna");
}

TEST(Grid, ValuesByColumnIndexAfterTheUserMovesAColumn)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->SetMultiSelect(true);
    auto grid = std::dynamic_pointer_cast<TkzTableGrid>(kzGrid(g.View));
    ASSERT_NE(grid, nullptr);
    // Dragging "city" to the front in the header, as a user does.
    QHeaderView *h = g.View->Tree()->header();
    // moveSection only changes the visual order. IndexByFieldname follows it, giving city 0 and id
    // 1.
    h->moveSection(h->visualIndex(2), 0);
    ASSERT_EQ(grid->IndexByFieldname("city"), 0);
    ASSERT_EQ(grid->IndexByFieldname("id"), 1);
    g.View->SelectRow(1);
    for (const char *lField : {"id", "name", "city", "age"}) {
        SCOPED_TRACE(lField);
        const int lIndex = grid->IndexByFieldname(lField);
        // Reading by the visual column index must give the same value as reading by field name for
        // the same row. SelectedRecordValue(0, ...) reads the first selected record, which is row
        // 1.
        EXPECT_EQ(grid->RecordValue(1, lIndex), grid->RecordValueByFieldname(1, lField));
        EXPECT_EQ(grid->SelectedRecordValue(0, lIndex), grid->RecordValueByFieldname(1, lField));
    }
    EXPECT_EQ(grid->RecordValue(0, grid->IndexByFieldname("city")).toString(), "Bonn");
    // Index -1, index 99 and a selection position with nothing selected there all give an invalid
    // QVariant.
    EXPECT_FALSE(grid->RecordValue(0, -1).isValid());
    EXPECT_FALSE(grid->RecordValue(0, 99).isValid());
    EXPECT_FALSE(grid->SelectedRecordValue(5, 0).isValid());
}

TEST(Grid, LayoutJsonTextKeysTypesAndRoundTrip)
{
    auto t = zt::test::makeTable("s30_Name;i_Age;f_Größe", {{"Anna", 34, 1.7}});
    BoundGrid g(t.get());
    auto grid = kzGrid(g.View);
    g.View->Column(0)->SetWidth(140);
    g.View->Column(1)->SetVisible(false);
    const QString lText = grid->SaveColumnLayoutAsJsonStr();
    EXPECT_FALSE(lText.contains('\n'));
    EXPECT_TRUE(lText.contains("\\u00f6") || lText.contains("\\u00F6")) << qPrintable(lText);
    const QJsonObject o = QJsonDocument::fromJson(lText.toUtf8()).object();
    // Keys are the field names in lower case, while each caption keeps the field's own spelling.
    ASSERT_TRUE(o.contains("name") && o.contains("age") && o.contains(QString::fromUtf8("größe")));
    EXPECT_EQ(o["name"].toObject()["caption"].toString(), "Name");
    EXPECT_EQ(o["age"].toObject()["caption"].toString(), "Age");
    EXPECT_EQ(o["name"].toObject()["type"].toString(), "String");
    EXPECT_EQ(o["age"].toObject()["type"].toString(), "Integer");
    EXPECT_EQ(o[QString::fromUtf8("größe")].toObject()["type"].toString(), "Float");
    EXPECT_EQ(o["name"].toObject()["width"].toInt(), 140);
    EXPECT_FALSE(o["age"].toObject()["visible"].toBool());
    // The hidden age column keeps its position 1 in the saved index.
    EXPECT_EQ(o["age"].toObject()["index"].toInt(), 1);

    // Restore onto a fresh layout; unknown keys are skipped.
    g.View->Column(0)->SetWidth(60);
    g.View->Column(1)->SetVisible(true);
    QJsonObject lWithUnknown = o;
    lWithUnknown["zzz"] = QJsonObject{{"visible", false}, {"width", 5}};
    // The "zzz" key matches no column, yet restoring still applies width 140 and hidden to the
    // known columns.
    grid->RestoreColumnLayoutFromJsonStr(QString::fromUtf8(QJsonDocument(lWithUnknown).toJson()));
    EXPECT_EQ(g.View->Column(0)->Width(), 140);
    EXPECT_FALSE(g.View->Column(1)->Visible());

    // A text that does not parse changes nothing.
    g.View->Column(0)->SetWidth(77);
    // This text is truncated JSON, so the restore leaves the width at 77.
    grid->RestoreColumnLayoutFromJsonStr("{\"name\": {\"width\": 300");
    EXPECT_EQ(g.View->Column(0)->Width(), 77);
}

TEST(Grid, LayoutStreamCreatesMissingColumnsAndKeepsOthers)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    auto grid = kzGrid(g.View);
    g.View->Column(3)->SetWidth(111);
    g.View->Column(2)->SetVisible(false);
    g.View->SetSortFields({{"age", Qt::DescendingOrder}});
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    // The saved stream holds the widths, the visibility and the age-descending sort.
    grid->SaveColumnLayout(&b);

    // The view now holds only the name and id columns, and the sort is cleared.
    g.View->CreateColumns({"name", "id"});
    g.View->SetSortFields({});
    b.seek(0);
    grid->RestoreColumnLayout(&b);
    // Restoring creates the five columns the layout names but the view lacks, and keeps the
    // existing two.
    EXPECT_EQ(strs(grid->ColumnFieldNames()).size(), 7); // created the five it lacked, deleted none
    EXPECT_EQ(g.View->ColumnByFieldName("age")->Width(), 111);
    EXPECT_FALSE(g.View->ColumnByFieldName("city")->Visible());
    // The sort comes back from the stream as well: Eva, aged 55 with id 5, is first.
    EXPECT_EQ(grid->AsI(0, "id", 0), 5); // sorted by age descending again

    // An unreadable stream is ignored.
    QBuffer lBad;
    lBad.setData("\x01\x02 not a layout");
    lBad.open(QIODevice::ReadOnly);
    // A stream that is not a layout raises nothing and leaves the columns as they are.
    EXPECT_NO_THROW(grid->RestoreColumnLayout(&lBad));
    EXPECT_EQ(strs(grid->ColumnFieldNames()).size(), 7);
}

TEST(Grid, FooterCountFollowsFilter)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->FooterSummaries().push_back({"id", TkzSummaryKind::Count, "%1"});
    g.View->FooterSummaries().push_back({"age", TkzSummaryKind::Sum, "%1"});
    EXPECT_EQ(g.View->SummaryText(g.View->FooterSummaries()[0]), "5");
    // The ages sum to 34 + 28 + 41 + 19 + 55 = 177.
    EXPECT_EQ(g.View->SummaryText(g.View->FooterSummaries()[1]), "177");
    TkzGridFilter f;
    // The lower-case "köln" still matches "Köln", so this condition ignores case.
    f.SetCondition({"city", "=", QString::fromUtf8("köln")});
    g.View->SetFilter(f);
    EXPECT_EQ(g.View->SummaryText(g.View->FooterSummaries()[0]), "2");
    // Köln keeps Bert and Eva, so the count is 2 and the age sum is 28 + 55 = 83.
    EXPECT_EQ(g.View->SummaryText(g.View->FooterSummaries()[1]), "83");
    // Painted under the columns of its fields (grouped, scrolled sideways).
    g.View->SetFooterVisible(true);
    g.View->SetGroupFields({"city"});
    g.View->Tree()->horizontalScrollBar()->setValue(30);
    // This only checks that painting the footer with grouping and a sideways scroll produces an
    // image.
    EXPECT_FALSE(g.View->grab().isNull());
}

TEST(Grid, FindFieldFiltersVisibleColumns)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->SetFindPanelVisible(true);
    auto *lEdit = g.View->findChild<QLineEdit *>();
    ASSERT_NE(lEdit, nullptr);
    EXPECT_EQ(lEdit->placeholderText(), "Suchtext eingeben...");
    // "ln" occurs only in Köln, so Bert (2) and Eva (5) remain.
    g.View->SetFindText("ln"); // Köln
    EXPECT_EQ(ints(kzGrid(g.View)->ListInt("id")), (QList<int>{2, 5}));
    g.View->ColumnByFieldName("city")->SetVisible(false);
    // The find text is matched only in visible columns, so hiding city leaves no match.
    EXPECT_EQ(g.View->RowCount(), 0);
    g.View->SetFindText(QString());
    EXPECT_EQ(g.View->RowCount(), 5);
}

TEST(Grid, CheckBoxClickTogglesRowSelection)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->SetCheckBoxSelection(true);
    g.View->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.View));
    QTreeView *v = g.View->Tree();
    auto click = [&](int row) {
        const QRect r = v->visualRect(g.View->RowIndex(row));
        // The click lands 11 pixels in from the left edge of the row's first cell, at its vertical
        // center.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 11, r.center().y()));
    };
    click(3);
    click(1);
    // Row 3 is Dieter (id 4) and row 1 is Bert (id 2). The ids come back in click order.
    EXPECT_EQ(ints(kzGrid(g.View)->SelectedInt("id")), (QList<int>{4, 2}));
    // Clicking Dieter's row again removes him from the selection.
    click(3);
    EXPECT_EQ(ints(kzGrid(g.View)->SelectedInt("id")), (QList<int>{2}));
}

TEST(Grid, BestFitUsesBoundedSample)
{
    QList<QVariantList> lRows;
    for (int i = 0; i < 1000; ++i)
        lRows << QVariantList{i, i == 900 ? QString(80, 'W') : QStringLiteral("x")};
    auto t = zt::test::makeTable("i_id;s100_text", lRows);
    BoundGrid g(t.get());
    // The second argument is the number of rows sampled. The 80 'W' text is at row 900, so
    // sampling 100 rows misses it and gives a smaller width than sampling all 1000.
    const int lSmall = g.View->BestFitWidth(1, 100);
    const int lAll = g.View->BestFitWidth(1, 1000);
    EXPECT_LT(lSmall, lAll);
    // Even with the wide text included, the fit stays within 600.
    EXPECT_LE(lAll, 600);
}

TEST(Grid, BooleanToColorAndAsB)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    auto grid = kzGrid(g.View);
    QStyleOptionViewItem o;
    const QModelIndex lAnna = g.View->RowIndex(0).siblingAtColumn(1);
    // The color is chosen from the row's "active" value. The index points at column 1, not at the
    // active column, and it still works. Anna is active, so the text turns dark green.
    grid->BooleanToColor(lAnna, o, "active", Qt::darkGreen, Qt::red);
    EXPECT_EQ(o.palette.color(QPalette::Text), QColor(Qt::darkGreen));
    grid->BooleanToColor(g.View->RowIndex(1), o, "active", Qt::darkGreen, Qt::red);
    // Bert is inactive, so the text turns red.
    EXPECT_EQ(o.palette.color(QPalette::Text), QColor(Qt::red));
    // AsB compares the field with the given value: Anna's age matches 34 but not 35.
    EXPECT_TRUE(grid->AsB(lAnna, "age", 34));
    EXPECT_FALSE(grid->AsB(lAnna, "age", 35));
    // An unknown field gives false.
    EXPECT_FALSE(grid->AsB(lAnna, "nosuchfield", 0));
}

TEST(GridFilter, JsonRoundTripAndRejects)
{
    TkzGridFilter f;
    f.SetCondition({"city", "like", "ön"});
    f.SetCondition({"age", ">=", 30});
    f.SetCondition({"score", "null", {}});
    // The round trip keeps the condition order, the operators and the non-ASCII value.
    const TkzGridFilter g = TkzGridFilter::FromJson(f.ToJson());
    ASSERT_EQ(g.Conditions.size(), 3);
    EXPECT_EQ(g.Conditions[0].Value.toString(), QString::fromUtf8("ön"));
    EXPECT_EQ(g.Conditions[1].Op, ">=");
    // Each of these texts is rejected: an empty text, an array, version 2 and the unknown operator
    // "drop".
    for (const char *bad : {"", "[]", "{\"version\":2,\"conditions\":[]}",
                            "{\"version\":1,\"conditions\":[{\"field\":\"a\",\"op\":\"drop\"}]}"})
        EXPECT_THROW(TkzGridFilter::FromJson(bad), EkzException) << bad;
}

TEST(Grid, OwningWrapperFreedWithTheView)
{
    // The model holds the only reference: the dataset goes while the model is torn down.
    auto ds = kzDSFromFieldDefs("i_id;s20_name");
    ds->Append()->SetI("id", 1)->SetS("name", "a")->Post();
    auto *v = new TkzGridView;
    v->SetSourceModel(new TkzDatasetModel(ds), true);
    v->CreateAllColumns();
    std::weak_ptr<IkzDataset> lWeak = ds;
    // After this reset the model holds the only reference to the dataset, and reads through the
    // view still work.
    ds.reset();
    EXPECT_EQ(kzGrid(v)->AsS(0, "name", ""), "a");
    delete v;
    // Deleting the view tears down the model, and with it the dataset.
    EXPECT_TRUE(lWeak.expired());
}

TEST(Grid, HeaderClickSortsThroughTheProxy)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.View));
    QHeaderView *h = g.View->Tree()->header();
    const int lAge = g.View->ColumnByFieldName("age")->ModelIndex();
    // The point is the center of the age section. ModelIndex gives the logical section, which
    // sectionViewportPosition expects.
    const QPoint p(h->sectionViewportPosition(lAge) + h->sectionSize(lAge) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    const auto first = ints(kzGrid(g.View)->ListInt("age"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    const auto second = ints(kzGrid(g.View)->ListInt("age"));
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()) || std::is_sorted(first.rbegin(), first.rend()));
    // The second click reverses the first order.
    EXPECT_EQ(QList<int>(second.rbegin(), second.rend()), first);
    // Either direction is allowed, but the order must differ from the unsorted source order.
    EXPECT_NE(first, (QList<int>{34, 28, 41, 19, 55}));
}

TEST(Grid, ForEachSelSurvivesEditsThatMoveRows)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->SetMultiSelect(true);
    g.View->SetGroupFields({"city"});
    auto grid = kzGrid(g.View);
    // Aachen: Dieter | Bonn: Anna, Carla | Köln: Bert, Eva
    g.View->SelectRow(6); // Bert
    // With grouping the view rows are Aachen, Dieter, Bonn, Anna, Carla, Köln, Bert, Eva. Bert is
    // row 6 and Anna is row 3.
    g.View->SelectRow(3); // Anna
    QList<int> lSeen;
    grid->ForEachSel([&](const TkzGridRecord &r) {
        const int id = grid->AsI(r, "id", 0);
        lSeen << id;
        // SourceRow maps the visited record to its dataset row, so the edit hits that record even
        // after earlier edits have regrouped the rows.
        t->SetCurrentRow(g.View->SourceRow(r));
        t->Edit();
        t->FieldByName("city")->SetValue("Zwickau"); // regroups the rows
        t->Post();
    });
    // Both records are visited in selection order even though each edit moves a row.
    EXPECT_EQ(lSeen, (QList<int>{2, 1}));
    EXPECT_EQ(ints(grid->SelectedInt("id")), (QList<int>{2, 1}));
    auto *tg = static_cast<TkzGrid *>(grid.get());
    // The groups now read Aachen(Dieter), Bonn(Carla), Köln(Eva), Zwickau(Bert, Anna), 9 rows in
    // all. Row 9 - 3 = 6 is the Zwickau group row.
    EXPECT_EQ(tg->Records(tg->RecordCount() - 3).data().toString(), "city: Zwickau (2)");
}

TEST(Grid, EditsRelayoutOnlyWhenTheyMoveRows)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->SetSortFields({{"age", Qt::AscendingOrder}}); // Dieter 19, Bert 28, Anna 34, Carla 41, Eva 55
    TkzGridFilter f;
    f.SetCondition({"active", "=", true}); // Anna, Carla, Eva
    // Sort plus filter leaves Anna 34, Carla 41 and Eva 55, which are ids 1, 3, 5.
    g.View->SetFilter(f);
    QSignalSpy lLayouts(g.View->Proxy(), &QAbstractItemModel::layoutChanged);
    auto edit = [&](int mSourceRow, const char *mField, const QVariant &v) {
        t->SetCurrentRow(mSourceRow);
        t->Edit();
        t->FieldByName(mField)->SetValue(v);
        t->Post();
    };
    edit(0, "name", "Anne"); // neither key nor filter
    // Changing the name touches neither the sort key nor the filter, so no layoutChanged is
    // emitted.
    EXPECT_EQ(lLayouts.count(), 0);
    EXPECT_EQ(kzGrid(g.View)->AsS(0, "name", ""), "Anne");
    edit(0, "age", 60); // sort key
    // With Anna at 60 the order becomes Carla 41, Eva 55, Anna 60, and one relayout is emitted.
    EXPECT_EQ(lLayouts.count(), 1);
    EXPECT_EQ(ints(kzGrid(g.View)->ListInt("id")), (QList<int>{3, 5, 1}));
    edit(4, "active", false); // leaves the filter
    // Eva (source row 4) no longer matches active = true and drops out.
    EXPECT_EQ(ints(kzGrid(g.View)->ListInt("id")), (QList<int>{3, 1}));
}

TEST(Grid, FocusedRecordKeptAcrossColumnSortAndGroupChanges)
{
    auto t = zt::test::makePeople();
    t->First();
    t->Next();
    t->Next(); // Carla, before the grid is bound
    auto *v = new TkzGridView;
    std::unique_ptr<TkzGridView> lOwner(v);
    v->resize(800, 400);
    v->SetSourceModel(new TkzDatasetModel(t.get()), true);
    // Returns the name shown in the focused row.
    auto focused = [&] { return v->Value(v->FocusedIndex(), "name").toString(); };
    // Each step pairs a label with an action, so a failure shows in SCOPED_TRACE which change lost
    // the focus.
    struct Step { const char *Label; std::function<void()> Do; };
    const Step steps[] = {
        {"columns", [&] { v->CreateColumns({"name", "city", "age"}); }},
        {"sort", [&] { v->SetSortFields({{"age", Qt::DescendingOrder}}); }},
        {"group", [&] { v->SetGroupFields({"city"}); }},
        {"all columns while grouped", [&] { v->CreateAllColumns(); }},
        {"two group levels", [&] { v->SetGroupFields({"active", "city"}); }},
        {"header click", [&] { v->Tree()->sortByColumn(v->ColumnByFieldName("name")->ModelIndex(), Qt::AscendingOrder); }},
        {"no grouping", [&] { v->SetGroupFields({}); }},
        {"columns cleared and made again", [&] { v->ClearColumns(); v->CreateColumns({"id", "name"}); }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.Label);
        s.Do();
        // The dataset cursor was on Carla before binding. Both the view focus and the cursor must
        // stay on her after every step.
        EXPECT_EQ(focused(), "Carla");
        EXPECT_EQ(t->FieldByName("name")->AsString(), "Carla");
    }
    // A record the user focuses stays focused through the next change.
    v->SetFocusedRow(v->RowOfIndex(v->Proxy()->IndexOfSourceRow(4)));
    ASSERT_EQ(focused(), "Eva");
    v->SetGroupFields({"city"});
    EXPECT_EQ(focused(), "Eva");
    v->SetSortFields({{"name", Qt::DescendingOrder}});
    EXPECT_EQ(focused(), "Eva");
    // The dataset cursor follows the user's focus.
    EXPECT_EQ(t->FieldByName("name")->AsString(), "Eva");
}
