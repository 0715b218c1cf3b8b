// German order of texts in the grid's sorting and grouping and in the tree list;
// numbers and dates keep their numeric order.
#include "Common/grid/kztreelistview.h"
#include "tests/Common/grid/gridfixture.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include <gtest/gtest.h>

using namespace kz;
using zt::test::BoundGrid;

namespace {

// The names in a scrambled source order and in the order German staff expect.
const QStringList kScrambled{"Weiß", "zoë", "Özdemir", "Oz", "Ärger", "Zoe", "O'Neill", "Weiss", "Ångström"};
// The ascending order expected for kScrambled's nine names. Each descending case builds its
// expectation with reversed(), so both lists must keep holding the same names.
const QStringList kGerman{"Ångström", "Ärger", "O'Neill", "Oz", "Özdemir", "Weiss", "Weiß", "Zoe", "zoë"};

// Takes the list by value, so the caller's list, such as kGerman, stays ascending while the copy
// is turned round and returned.
QStringList reversed(QStringList l)
{
    std::reverse(l.begin(), l.end());
    return l;
}

// id, parentid (all top nodes), name, amount (numbers whose text order differs), day.
std::unique_ptr<TkzDxMemData> makeNames()
{
    QList<QVariantList> rows;
    // Picked so that text order and numeric order differ: as text "10" sorts before "9" and "100"
    // before "21", so a sort that compared these values as strings would fail the numeric test.
    const QList<int> amounts{10, 9, -3, 100, 2, 0, 21, 1, 1000};
    const QDateTime d0(QDate(2024, 1, 1), QTime(0, 0));
    // Row i gets id i + 1 and the day offset (i * 5) % 9 - 4. Because 5 and 9 share no factor, the
    // offsets run -4, 1, -3, 2, -2, 3, -1, 4, 0, so each day occurs once and the date test can
    // demand a strictly rising order.
    for (int i = 0; i < kScrambled.size(); ++i)
        rows << QVariantList{i + 1, -1, kScrambled[i], amounts[i], d0.addDays((i * 5) % 9 - 4)};
    return zt::test::makeTable("i_id;i_parentid;s50_name;i_amount;d_day", rows);
}

// Reads the name of each data row in the order the proxy shows them. With grouping on, the first
// test still expects exactly nine names, so the rows handed back leave out group rows.
QStringList gridNames(const BoundGrid &g)
{
    QStringList out;
    for (int r : g.View->Proxy()->DataRowsInOrder())
        out << g.View->SourceModel()->FieldValue(r, g.View->SourceModel()->FieldIndex("name")).toString();
    return out;
}

// Reads the EditRole of column 0 for the proxy's top-level rows only. With grouping on these are
// the first-level group keys; nested group levels are not seen.
QStringList groupKeys(const BoundGrid &g)
{
    QStringList out;
    QAbstractItemModel *m = g.View->Proxy();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data(Qt::EditRole).toString();
    return out;
}

// Works like gridNames but keeps the raw QVariant, so the number and date tests compare typed
// values rather than their text.
QVariantList gridValues(const BoundGrid &g, const QString &mField)
{
    QVariantList out;
    for (int r : g.View->Proxy()->DataRowsInOrder())
        out << g.View->SourceModel()->FieldValue(r, g.View->SourceModel()->FieldIndex(mField));
    return out;
}

} // namespace

TEST(GridSort, GermanOrderInSortAndGroupingBothWays)
{
    auto t = makeNames();
    BoundGrid g(t.get());
    struct Case { const char *Label; Qt::SortOrder Order; QStringList Expected; };
    const Case cases[] = {
        {"ascending", Qt::AscendingOrder, kGerman},
        {"descending", Qt::DescendingOrder, reversed(kGerman)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        // Clears any grouping left from the previous round, so only the sort field decides the
        // order.
        g.View->SetGroupFields({});
        g.View->SetSortFields({{"name", c.Order}});
        EXPECT_EQ(gridNames(g), c.Expected);
        // The header click takes the same path.
        g.View->Tree()->sortByColumn(g.View->ColumnByFieldName("name")->ModelIndex(), c.Order);
        EXPECT_EQ(gridNames(g), c.Expected);
    }
    // Group rows come in German order too (ascending without a sort of their own).
    g.View->SetSortFields({});
    // With no sort fields left, grouping by name must give group keys in ascending German order,
    // and the single data row under each key in the same order.
    g.View->SetGroupFields({"name"});
    EXPECT_EQ(groupKeys(g), kGerman);
    EXPECT_EQ(gridNames(g), kGerman);
}

TEST(GridSort, GroupsOrderedGermanAndRowsInsideBothWays)
{
    // Two rows per group key: the group order is German, the rows inside follow the sort.
    QList<QVariantList> rows;
    for (int i = 0; i < kScrambled.size(); ++i) {
        // Each name gets two rows with amounts i and 100 - i. For i from 0 to 8 the first is
        // always the smaller one, so inside a group an ascending sort must show a < b and a
        // descending sort a > b.
        rows << QVariantList{2 * i + 1, -1, kScrambled[i], i, QVariant()};
        rows << QVariantList{2 * i + 2, -1, kScrambled[i], 100 - i, QVariant()};
    }
    auto t = zt::test::makeTable("i_id;i_parentid;s50_name;i_amount;d_day", rows);
    BoundGrid g(t.get());
    g.View->SetGroupFields({"name"});
    for (Qt::SortOrder o : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(int(o));
        g.View->SetSortFields({{"amount", o}});
        // Sorting by amount must not reorder the groups; they stay in German order of their keys.
        EXPECT_EQ(groupKeys(g), kGerman);
        const QVariantList lAmounts = gridValues(g, "amount");
        // Guards the index arithmetic below: with two data rows per group, rows 2i and 2i + 1 form
        // the pair of group i.
        ASSERT_EQ(lAmounts.size(), 2 * kGerman.size());
        for (int i = 0; i < kGerman.size(); ++i) {
            const int a = lAmounts[2 * i].toInt(), b = lAmounts[2 * i + 1].toInt();
            // The pair must rise for ascending and fall for descending. The group's name is
            // printed to show which group failed.
            EXPECT_EQ(a < b, o == Qt::AscendingOrder) << kGerman[i].toStdString();
        }
    }
}

TEST(GridSort, NumbersAndDatesKeepNumericOrder)
{
    auto t = makeNames();
    BoundGrid g(t.get());
    g.View->SetSortFields({{"amount", Qt::AscendingOrder}});
    // Numeric order puts -3 first and 1000 last, which text order would not.
    EXPECT_EQ(gridValues(g, "amount"), (QVariantList{-3, 0, 1, 2, 9, 10, 21, 100, 1000}));
    g.View->SetSortFields({{"amount", Qt::DescendingOrder}});
    EXPECT_EQ(gridValues(g, "amount"), (QVariantList{1000, 100, 21, 10, 9, 2, 1, 0, -3}));
    g.View->SetSortFields({{"day", Qt::AscendingOrder}});
    const QVariantList lDays = gridValues(g, "day");
    for (int i = 1; i < lDays.size(); ++i)
        EXPECT_LT(lDays[i - 1].toDateTime(), lDays[i].toDateTime());
}

TEST(GridSort, TreeListSortsGerman)
{
    auto t = makeNames();
    TkzTreeListView v;
    // Builds a tree list view directly on the dataset model, without the grid fixture, to show
    // that the tree list's filter proxy uses the same German comparison.
    v.SetSourceModel(new TkzDatasetModel(t.get()), true);
    // The root value -1 matches every row's parentid, so all nine rows are top nodes and the sort
    // orders one flat level.
    v.SetKeyFields("id", "parentid", -1);
    // Makes a column for every field so that name has a column to sort by.
    v.TreeProxy()->Source()->SetColumnFields(v.TreeProxy()->Source()->FieldNames());
    const int lNameCol = v.TreeProxy()->Source()->ColumnOfField("name");
    // A negative column would mean name got no column, and the sort and index calls below would
    // test nothing.
    ASSERT_GE(lNameCol, 0);
    for (Qt::SortOrder o : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        v.FilterProxy()->sort(lNameCol, o);
        QStringList out;
        for (int r = 0; r < v.FilterProxy()->rowCount(); ++r)
            out << v.FilterProxy()->index(r, lNameCol).data(Qt::EditRole).toString();
        EXPECT_EQ(out, o == Qt::AscendingOrder ? kGerman : reversed(kGerman));
    }
}

namespace {

// The view's rows as "<key>" for group rows (indented per level) and names for data rows.
QStringList shownRows(const BoundGrid &g)
{
    QStringList out;
    QAbstractItemModel *m = g.View->Proxy();
    // The walk is a std::function because a lambda cannot call itself by name. It recurses into
    // group rows and adds one space of indent per level.
    std::function<void(const QModelIndex &, const QString &)> lWalk = [&](const QModelIndex &p, const QString &mIndent) {
        for (int r = 0; r < m->rowCount(p); ++r) {
            const QModelIndex i = m->index(r, 0, p);
            // Group rows show their key in angle brackets and are walked into; data rows show
            // their name field.
            if (g.View->Proxy()->IsGroupRow(i)) {
                out << mIndent + "<" + i.data(Qt::EditRole).toString() + ">";
                lWalk(i, mIndent + " ");
            } else {
                out << mIndent + g.View->Value(i, "name").toString();
            }
        }
    };
    // Starts at the invisible root, so top-level rows get no indent.
    lWalk(QModelIndex(), QString());
    return out;
}

} // namespace

TEST(GridSort, GroupRowsTakeTheOrderOfTheirOwnSortField)
{
    // Aachen: Dieter | Bonn: Anna, Carla | Köln: Bert, Eva; active false: Bert, Dieter.
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    struct Case
    {
        const char *Label;
        QStringList Groups;
        QVector<TkzSortField> Sort;
        QStringList Expected;
    };
    // A sort field on the grouped field sets the group order wherever it stands in the sort list
    // and whatever its letter case. Sort fields on other fields only order the rows inside each
    // group. With no sort field on a group level, that level ascends.
    const Case cases[] = {
        {"no sort: ascending", {"city"}, {},
         {"<Aachen>", " Dieter", "<Bonn>", " Anna", " Carla", "<Köln>", " Bert", " Eva"}},
        {"own field descending", {"city"}, {{"city", Qt::DescendingOrder}},
         {"<Köln>", " Bert", " Eva", "<Bonn>", " Anna", " Carla", "<Aachen>", " Dieter"}},
        {"own field ascending", {"city"}, {{"city", Qt::AscendingOrder}},
         {"<Aachen>", " Dieter", "<Bonn>", " Anna", " Carla", "<Köln>", " Bert", " Eva"}},
        {"name spelt otherwise, rows sorted inside", {"city"}, {{"City", Qt::DescendingOrder}, {"name", Qt::DescendingOrder}},
         {"<Köln>", " Eva", " Bert", "<Bonn>", " Carla", " Anna", "<Aachen>", " Dieter"}},
        {"own field after another sort field", {"city"}, {{"name", Qt::AscendingOrder}, {"city", Qt::DescendingOrder}},
         {"<Köln>", " Bert", " Eva", "<Bonn>", " Anna", " Carla", "<Aachen>", " Dieter"}},
        {"another field only: groups ascend", {"city"}, {{"name", Qt::DescendingOrder}},
         {"<Aachen>", " Dieter", "<Bonn>", " Carla", " Anna", "<Köln>", " Eva", " Bert"}},
        {"two levels, inner descending", {"active", "city"}, {{"city", Qt::DescendingOrder}},
         {"<false>", " <Köln>", "  Bert", " <Aachen>", "  Dieter",
          "<true>", " <Köln>", "  Eva", " <Bonn>", "  Anna", "  Carla"}},
        {"two levels, outer descending", {"active", "city"}, {{"active", Qt::DescendingOrder}},
         {"<true>", " <Bonn>", "  Anna", "  Carla", " <Köln>", "  Eva",
          "<false>", " <Aachen>", "  Dieter", " <Köln>", "  Bert"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        g.View->SetGroupFields(c.Groups);
        g.View->SetSortFields(c.Sort);
        EXPECT_EQ(shownRows(g), c.Expected);
        // Every grouping and sort must still show all five data rows, none lost or doubled.
        EXPECT_EQ(g.View->Proxy()->DataRowCount(), 5);
    }
}

TEST(GridSort, DescendingGroupsStayDescendingThroughHeaderClicksAndEdits)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    g.View->SetGroupFields({"city"});
    // The header click on the grouped column turns its group rows round.
    g.View->Tree()->sortByColumn(g.View->ColumnByFieldName("city")->ModelIndex(), Qt::DescendingOrder);
    EXPECT_EQ(groupKeys(g), (QStringList{"Köln", "Bonn", "Aachen"}));
    g.View->Tree()->sortByColumn(g.View->ColumnByFieldName("city")->ModelIndex(), Qt::AscendingOrder);
    EXPECT_EQ(groupKeys(g), (QStringList{"Aachen", "Bonn", "Köln"}));
    // A click on another column sorts the rows inside; the grouped field keeps its order.
    g.View->SetSortFields({{"city", Qt::DescendingOrder}, {"age", Qt::AscendingOrder}});
    // With grouping on, a click on name keeps the city entry and replaces the rest: age drops out
    // and name comes in, as the expected sort fields show.
    g.View->Tree()->sortByColumn(g.View->ColumnByFieldName("name")->ModelIndex(), Qt::DescendingOrder);
    EXPECT_EQ(shownRows(g), (QStringList{"<Köln>", " Eva", " Bert", "<Bonn>", " Carla", " Anna", "<Aachen>", " Dieter"}));
    EXPECT_EQ(g.View->Proxy()->SortFields(),
              (QVector<TkzSortField>{{"city", Qt::DescendingOrder}, {"name", Qt::DescendingOrder}}));
    // Without grouping a click replaces every sort field.
    g.View->SetGroupFields({});
    // Without grouping, the click leaves only the clicked field.
    g.View->Tree()->sortByColumn(g.View->ColumnByFieldName("age")->ModelIndex(), Qt::AscendingOrder);
    EXPECT_EQ(g.View->Proxy()->SortFields(), (QVector<TkzSortField>{{"age", Qt::AscendingOrder}}));
    // Grouping comes back on for the edit checks below.
    g.View->SetGroupFields({"city"});

    // An edit that makes a new group puts it in its place in the descending order.
    g.View->SetSortFields({{"city", Qt::DescendingOrder}});
    // This row is the only one in its city. Moving it to a new city removes that group and adds
    // the new one at the front of the descending order, so three groups remain.
    t->SetCurrentRow(3); // Dieter, Aachen
    t->Edit();
    t->FieldByName("city")->SetValue("Zwickau");
    t->Post();
    EXPECT_EQ(groupKeys(g), (QStringList{"Zwickau", "Köln", "Bonn"}));
    t->SetCurrentRow(0); // Anna, Bonn
    t->Edit();
    t->FieldByName("city")->SetValue("Berlin");
    t->Post();
    // After the second edit the new city sorts last in descending order, and its old group keeps
    // its other row.
    EXPECT_EQ(shownRows(g), (QStringList{"<Zwickau>", " Dieter", "<Köln>", " Bert", " Eva", "<Bonn>", " Carla",
                                         "<Berlin>", " Anna"}));
}

TEST(GridSort, SortSetBetweenTwoSourcesSurvivesAnEarlierHeaderClick)
{
    // The header shows the clicked column; a new source comes with sort fields set while the
    // view has none, as a module does when it loads its grid again.
    auto t = makeNames();
    BoundGrid g(t.get());
    // The click leaves amount as the sort field and as the header's sort indicator. The ASSERT
    // makes sure the click took effect before the source is swapped.
    g.View->Tree()->sortByColumn(g.View->ColumnByFieldName("amount")->ModelIndex(), Qt::AscendingOrder);
    ASSERT_EQ(gridValues(g, "amount").first().toInt(), -3);
    // Detaches the model, so the sort and group fields below are set while the view has no source.
    g.View->SetSourceModel(nullptr);
    g.View->SetSortFields({{"day", Qt::DescendingOrder}, {"name", Qt::DescendingOrder}});
    g.View->SetGroupFields({"day"});
    g.View->SetSourceModel(new TkzDatasetModel(t.get()), true);
    // Neither the rebuilt columns nor the header indicator from the earlier click may replace the
    // sort fields set between the two sources.
    g.View->CreateAllColumns();
    EXPECT_EQ(g.View->Proxy()->SortFields(),
              (QVector<TkzSortField>{{"day", Qt::DescendingOrder}, {"name", Qt::DescendingOrder}}));
    QStringList lDays = groupKeys(g);
    ASSERT_FALSE(lDays.isEmpty());
    for (int i = 1; i < lDays.size(); ++i)
        EXPECT_GT(QDateTime::fromString(lDays[i - 1], Qt::ISODate), QDateTime::fromString(lDays[i], Qt::ISODate)) << i;
}

TEST(GridSort, HeaderMenuSortsLikeAHeaderClick)
{
    auto t = zt::test::makePeople();
    BoundGrid g(t.get());
    // Shown, so the header has real geometry for sectionViewportPosition and the menu can pop up.
    g.View->show();
    g.View->SetGroupFields({"city"});
    g.View->SetSortFields({{"city", Qt::DescendingOrder}});
    QHeaderView *h = g.View->Tree()->header();
    // Picks an entry of the header menu over the column of mField.
    const auto pick = [&](const char *mField, const QString &mEntry) {
        bool lFound = false;
        // The zero timer is queued before the menu opens. lFound is checked right after the emit,
        // so the pick only passes if the menu handler runs its own event loop, inside which the
        // timer fires and finds the open popup.
        QTimer::singleShot(0, [&] {
            auto *lMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // An ASSERT here leaves only this timer callback, not the test. lFound then stays
            // false, and the check after the emit reports the failure.
            ASSERT_NE(lMenu, nullptr);
            for (QAction *a : lMenu->actions())
                if (a->text() == mEntry) {
                    lFound = true;
                    // Closes the menu first so its event loop returns, then triggers the found
                    // action.
                    lMenu->close();
                    a->trigger();
                    return;
                }
            // If no entry has that text, the menu is still closed so that the emit returns and the
            // check fails.
            lMenu->close();
        });
        const int lSection = g.View->ColumnByFieldName(mField)->ModelIndex();
        // Emits the header's context menu signal directly, with a point two pixels inside the
        // column's section, so the menu belongs to that column.
        emit h->customContextMenuRequested(QPoint(h->sectionViewportPosition(lSection) + 2, 2));
        EXPECT_TRUE(lFound) << mEntry.toStdString();
    };
    pick("name", QStringLiteral("Absteigend sortieren"));
    // The menu entry sorts the rows inside the groups the way a header click does, and the city
    // groups stay descending.
    EXPECT_EQ(shownRows(g), (QStringList{"<Köln>", " Eva", " Bert", "<Bonn>", " Carla", " Anna", "<Aachen>", " Dieter"}));
    EXPECT_EQ(h->sortIndicatorSection(), g.View->ColumnByFieldName("name")->ModelIndex());
    pick("name", QStringLiteral("Aufsteigend sortieren"));
    EXPECT_EQ(shownRows(g), (QStringList{"<Köln>", " Bert", " Eva", "<Bonn>", " Anna", " Carla", "<Aachen>", " Dieter"}));
    // Removing the sort drops only the name entry; the grouped field's descending entry and group
    // order remain.
    pick("name", QStringLiteral("Sortierung aufheben"));
    EXPECT_EQ(g.View->Proxy()->SortFields(), (QVector<TkzSortField>{{"city", Qt::DescendingOrder}}));
    EXPECT_EQ(groupKeys(g), (QStringList{"Köln", "Bonn", "Aachen"}));
    // The grouped column itself turns round from its menu too.
    pick("city", QStringLiteral("Aufsteigend sortieren"));
    EXPECT_EQ(groupKeys(g), (QStringList{"Aachen", "Bonn", "Köln"}));
}
