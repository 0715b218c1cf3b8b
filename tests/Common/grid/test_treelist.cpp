// The tree list over a table with key and parent fields, and the combo helper.
#include "Common/base/kzexception.h"
#include "Common/grid/kzcombo.h"
#include "Common/grid/kztreelist.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "tests/Common/grid/gridfixture.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kz;

namespace {

// id, parentid, caption; root value -1.
//   1 Wurzel
//     2 Kind 1
//       4 (Null caption)
//     3 Kind 2
//   5 Zweite Wurzel
//   6 orphan whose parent 99 does not exist
std::unique_ptr<TkzDxMemData> makeTree()
{
    // Parent 99 matches no id, so row 6 is placed at the top beside the two roots, as the later
    // tests show: three top rows and siblings 1, 5, 6. Row 4's caption is null, for the ancestor
    // lookup test.
    return zt::test::makeTable("i_id;i_parentid;s50_caption", {
                                                                   {1, -1, "Wurzel"},
                                                                   {2, 1, "Kind 1"},
                                                                   {3, 1, "Kind 2"},
                                                                   {4, 2, QVariant()},
                                                                   {5, -1, "Zweite Wurzel"},
                                                                   {6, 99, "Waise"},
                                                               });
}

// Owns the view and deletes it in its destructor; Tree is the interface from kzTreeList over that
// view. Columns for all fields are created at once, so every test can read any field.
struct BoundTree
{
    explicit BoundTree(TkzDataSet *t) : View(new TkzTreeListView)
    {
        View->SetSourceModel(new TkzDatasetModel(t), true);
        View->SetKeyFields("id", "parentid", -1);
        Tree = kzTreeList(View);
        Tree->ClearAndCreateAllColumns();
    }
    ~BoundTree() { delete View; }
    TkzTreeListView *View;
    IkzTreeListPtr Tree;
    // Runs the given walk with a callback that collects each node's id, or 0 when the node has
    // none, in visit order.
    QList<int> Walk(const std::function<void(const TkzTreeNodeProc &)> &mWalk)
    {
        QList<int> ids;
        mWalk([&](const TkzTreeNode &n) { ids << Tree->AsI(n, "id", 0); });
        return ids;
    }
};

// Copies the list's values in the order ForEach hands them out, so the tests can compare against a
// QList.
QList<int> ints(const std::shared_ptr<IkzIList> &l)
{
    QList<int> out;
    l->ForEach([&](int v) { out << v; });
    return out;
}

} // namespace

TEST(TreeList, PreOrderWalks)
{
    auto t = makeTree();
    BoundTree b(t.get());
    // NodeCount includes the orphan, so all six rows count as nodes.
    EXPECT_EQ(b.Tree->NodeCount(), 6);
    // The pre-order walk visits each node before its children, and children in source order: 1,
    // then 2 and its child 4, then 3, then the other top nodes.
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p); }), (QList<int>{1, 2, 4, 3, 5, 6}));
    const TkzTreeNode lKind1 = b.View->NodeOfSourceRow(1);
    // Source row 1 is id 2. The walk from it covers that node, its subtree and its later siblings
    // under the same parent (3), but not the nodes after the parent (5 and 6).
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p, lKind1); }), (QList<int>{2, 4, 3}));
    // Without a node argument the results match the node of id 1: all its descendants, then for
    // the sibling walk the three top nodes.
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEachChild(p); }), (QList<int>{2, 4, 3}));
    // Source row 3 is id 4, a leaf, so the child walk visits nothing.
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEachChild(p, b.View->NodeOfSourceRow(3)); }), QList<int>{});
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEachSibling(p); }), (QList<int>{1, 5, 6}));
}

TEST(TreeList, ViewShowsNodesExpanded)
{
    auto t = makeTree();
    BoundTree b(t.get());
    QAbstractItemModel *m = b.View->model();
    const QModelIndex lTop = m->index(0, 0);

    // The three top rows are ids 1, 5 and 6; the first has the two children 2 and 3.
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_TRUE(m->hasChildren(lTop));
    EXPECT_EQ(m->rowCount(lTop), 2);
    // Nodes start out expanded.
    EXPECT_TRUE(b.View->isExpanded(lTop));
    b.View->resize(400, 300);
    b.View->show();
    // visualRect is valid only for an item that can be shown, so id 4 two levels down proves that
    // both ancestors are expanded.
    EXPECT_TRUE(b.View->visualRect(m->index(0, 0, m->index(0, 0, lTop))).isValid()); // the grandchild is shown
}

TEST(TreeList, EmptyTreeWalksNothing)
{
    auto t = zt::test::makeTable("i_id;i_parentid;s50_caption", {});
    BoundTree b(t.get());
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p); }), QList<int>{});
    // With no rows there is no current node, and the read returns the default.
    EXPECT_EQ(b.Tree->AsS("caption", "leer"), "leer");
}

// No row here reaches the root value -1: rows 1 and 2 point at each other and row 3 at itself.
// Each row must still be visited exactly once, with no endless walk.
TEST(TreeList, ParentCycleStillShowsEveryRow)
{
    auto t = zt::test::makeTable("i_id;i_parentid;s50_caption", {{1, 2, "a"}, {2, 1, "b"}, {3, 3, "self"}, {4, 1, "c"}});
    BoundTree b(t.get());
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p); }).size(), 4);
}

TEST(TreeList, FirstNonNullAncestorAndFocusSync)
{
    auto t = makeTree();
    BoundTree b(t.get());
    // Source row 3 is id 4, whose caption is null.
    t->SetCurrentRow(3); // id 4, caption Null
    EXPECT_EQ(b.Tree->AsI("id", 0), 4);
    // A null value counts as missing and yields the default.
    EXPECT_EQ(b.Tree->NodeValueByFieldnameS("caption", "nichts"), "nichts");
    // The parent variant climbs to the nearest ancestor with a non-null value, here the parent id
    // 2.
    EXPECT_EQ(b.Tree->NodeValueByFieldnameSParent("caption", "nichts"), "Kind 1");
    // An unknown field gives the default, and the plain read gives an invalid QVariant.
    EXPECT_EQ(b.Tree->NodeValueByFieldnameSParent("nosuchfield", "nichts"), "nichts");
    EXPECT_FALSE(b.Tree->NodeValueByFieldname("nosuchfield").isValid());

    // Focusing a node moves the dataset's current row to that node's source row (id 5).
    b.View->SetFocusedNode(b.View->NodeOfSourceRow(4));
    EXPECT_EQ(t->CurrentRow(), 4);
    // The sibling and key lookups are members of TkzTreeList, not of the interface, so the cast
    // relies on kzTreeList having made that class.
    auto *tl = static_cast<TkzTreeList *>(b.Tree.get());
    // From the focused id 5 the sibling read yields the caption of id 6, the next node on the top
    // level.
    EXPECT_EQ(tl->NodeValueByFieldnameSSibling("caption", ""), "Waise");
    EXPECT_EQ(tl->AsI(tl->NodeByKeyValue(3), "id", 0), 3);
    // An id that no row has gives an invalid node.
    EXPECT_FALSE(tl->NodeByKeyValue(77).isValid());
}

TEST(TreeList, VisibleColumnList)
{
    // This table has no parent field and the view gets no key fields; only the column handling is
    // checked.
    auto t = zt::test::makeTable("i_id;s50_caption", {{1, "a"}});
    TkzTreeListView v;
    v.SetSourceModel(new TkzDatasetModel(t.get()), true);
    auto tree = kzTreeList(&v);
    tree->ClearAndCreateAllColumns("caption");
    // Both fields get a section; fields not named in the visible list are hidden.
    ASSERT_EQ(v.header()->count(), 2);
    EXPECT_TRUE(v.header()->isSectionHidden(tree->IndexByFieldname("id")));
    EXPECT_FALSE(v.header()->isSectionHidden(tree->IndexByFieldname("caption")));
    // The visible list matches field names case-sensitively, so caption (section 1) is hidden too.
    tree->ClearAndCreateAllColumns("Caption"); // exact case only
    EXPECT_TRUE(v.header()->isSectionHidden(1));
    // caption becomes the first column, and id, named in the second argument, is created but
    // hidden.
    tree->ClearAndCreateColumns("caption", "id");
    EXPECT_EQ(tree->IndexByFieldname("caption"), 0);
    EXPECT_TRUE(v.header()->isSectionHidden(tree->IndexByFieldname("id")));
    tree->ClearAllColumns();
    // After all columns are cleared, a lookup by field name gives -1.
    EXPECT_EQ(tree->IndexByFieldname("caption"), -1);
}

TEST(TreeList, FilterFilesAndRecursiveMatch)
{
    auto t = makeTree();
    BoundTree b(t.get());
    QTemporaryDir d;
    TkzGridFilter f;
    // A filter on id 4 alone.
    f.SetCondition({"id", "=", 4});
    b.View->SetFilter(f);
    // The matching grandchild keeps its ancestors.
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p); }), (QList<int>{1, 2, 4}));
    // Saves the active filter, clears it, and loads it back; the same three nodes must show.
    const QString lFile = d.filePath("filter.json");
    b.Tree->SaveFilterToFile(lFile);
    b.View->SetFilter({});
    b.Tree->LoadFilterFromFile(lFile);
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p); }), (QList<int>{1, 2, 4}));
    // A missing file clears the active filter.
    b.Tree->LoadFilterFromFile(d.filePath("missing.json"));
    // All six nodes show again, so the filter really was cleared.
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p); }).size(), 6);
    // An unreadable file is ignored.
    QFile bad(d.filePath("bad.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    // The filter is set again so that it can be seen whether the unreadable file leaves it in
    // place: three nodes remain.
    b.View->SetFilter(f);
    EXPECT_NO_THROW(b.Tree->LoadFilterFromFile(bad.fileName()));
    EXPECT_EQ(b.Walk([&](auto p) { b.Tree->ForEach(p); }).size(), 3);
    // Saving into a directory that does not exist raises EkzException.
    EXPECT_THROW(b.Tree->SaveFilterToFile(d.filePath("no/such/dir/f.json")), EkzException);
}

TEST(TreeList, LayoutFileRoundTrip)
{
    auto t = makeTree();
    BoundTree b(t.get());
    QTemporaryDir d;
    b.View->header()->resizeSection(2, 222);
    b.View->header()->setSectionHidden(1, true);
    // The layout saved must hold section 2's width and section 1's hidden state.
    b.Tree->SaveLayoutToFile(d.filePath("layout.json"));
    // Rebuilding the columns discards those settings, so the load below has to restore them.
    b.Tree->ClearAndCreateAllColumns();
    b.Tree->LoadLayoutFromFile(d.filePath("layout.json"));
    EXPECT_EQ(b.View->header()->sectionSize(2), 222);
    EXPECT_TRUE(b.View->header()->isSectionHidden(1));
    // A missing layout file is passed over without an exception.
    EXPECT_NO_THROW(b.Tree->LoadLayoutFromFile(d.filePath("missing.json")));
}

TEST(TreeList, SelectedNodesInSelectionOrder)
{
    auto t = makeTree();
    BoundTree b(t.get());
    auto *sm = b.View->selectionModel();
    // Source row 4 (id 5) is selected before row 1 (id 2); the results follow that order, not the
    // tree order.
    sm->select(b.View->NodeOfSourceRow(4), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sm->select(b.View->NodeOfSourceRow(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(ints(b.Tree->SelectedInt("id")), (QList<int>{5, 2}));
    EXPECT_EQ(b.Tree->SelectedStr("caption")->AsArray(), (QStringList{"Zweite Wurzel", "Kind 1"}));
    EXPECT_EQ(b.Tree->SelectedRecordCount(), 2);
    // An unknown field gives an empty list rather than an error.
    EXPECT_TRUE(ints(b.Tree->SelectedInt("nosuchfield")).isEmpty());
}

TEST(Combo, IdLookups)
{
    TkzComboBox c;
    // Each item pairs a caption with an integer id.
    c.AddItem("A", 7);
    c.AddItem("B", 12);
    auto combo = kzCombo(&c);
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->CurID(), 12);
    EXPECT_EQ(combo->ItemIndexByObjectAsID(7), 0);
    // -1 reads the current item's id, and any other number reads the item at that index.
    EXPECT_EQ(combo->IntFromObject(-1), 12);
    EXPECT_EQ(combo->IntFromObject(0), 7);
    // An id no item has gives -1.
    EXPECT_EQ(combo->ItemIndexByObjectAsID(99), -1);
    EXPECT_EQ(combo->Items(), (QVector<TkzComboItem>{{"A", 7}, {"B", 12}}));
}

TEST(Combo, NothingSelectedRaisesListIndexError)
{
    TkzComboBox c;
    c.AddItem("A", 7);
    auto combo = kzCombo(&c);
    combo->SetItemIndex(-1);
    EXPECT_EQ(combo->ItemIndex(), -1);
    try {
        combo->CurID();
        FAIL() << "no error";
    } catch (const EkzException &e) {
        // The message carries the offending index -1.
        EXPECT_EQ(e.message(), QString::fromUtf8("Listenindex überschreitet das Maximum (-1)"));
    }
    EXPECT_THROW(combo->IntFromObject(-1), EkzException);
    // Reading by an index past the one item raises the same error.
    EXPECT_THROW(combo->IntFromObject(5), EkzException);
}

TEST(TreeList, WalkSurvivesCallbacksThatChangeTheTree)
{
    auto t = makeTree();
    BoundTree b(t.get());
    int lCalls = 0;
    // Editing the visited node's row from the callback must not break the walk: all six nodes are
    // visited.
    b.Tree->ForEach([&](const TkzTreeNode &n) {
        ++lCalls;
        t->SetCurrentRow(b.View->SourceRow(n));
        t->Edit();
        t->FieldByName("caption")->SetValue(QStringLiteral("x%1").arg(lCalls));
        t->Post();
    });
    EXPECT_EQ(lCalls, 6);
    // Moving a node rebuilds the tree: the walk stops instead of following stale nodes.
    lCalls = 0;
    // Re-parenting id 2 under id 5 rebuilds the tree. The walk must stop rather than visit stale
    // nodes, so only at least 1 and 2 are sure to be counted.
    b.Tree->ForEach([&](const TkzTreeNode &n) {
        ++lCalls;
        if (b.Tree->AsI(n, "id", 0) == 2) {
            t->SetCurrentRow(b.View->SourceRow(n));
            t->Edit();
            t->FieldByName("parentid")->SetValue(5);
            t->Post();
        }
    });
    EXPECT_GE(lCalls, 2);
    // Source row 4 is id 5, which now holds the moved node.
    EXPECT_EQ(b.View->model()->rowCount(b.View->NodeOfSourceRow(4)), 1); // Kind 1 now below Zweite Wurzel
}
