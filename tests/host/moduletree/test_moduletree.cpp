// Module tree, favourites, groups and presets of the main window.
#include "tests/support/hostfixture.h"

#include "host/datamodule.h"
#include "host/tmain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zentrive;
using namespace zentrive::host;
using zt::test::ModuleState;
using zt::test::THostFixture;

namespace {

// Two categories, three active modules (one inactive), module 2000 in category 10.
class ModuleTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Category 1 already exists, since modules 5, 7 and 8 are put in it and the tree shows it
        // as "Tests"; only category 10 is added here.
        FFixture.Exec(QStringLiteral("INSERT INTO categories (id, caption, active) VALUES (10, 'Einstellungen', 1)"));
        // AddModule takes id, library name, category, active flag and caption; module 8 is the
        // only inactive one.
        FFixture.AddModule(5, QStringLiteral("goodmodule5"), 1, 1, QStringLiteral("Beta"));
        FFixture.AddModule(7, QStringLiteral("goodmodule7"), 1, 1, QStringLiteral("Alpha"));
        FFixture.AddModule(2000, QStringLiteral("goodmodule2000"), 10, 1, QStringLiteral("Zeta"));
        FFixture.AddModule(8, QStringLiteral("goodmodule8"), 1, 0, QStringLiteral("Aus"));
        FFixture.InstallLibrary(QStringLiteral("goodmodule"));
        // Each active module gets its own copy of the library, so each copy can report the id in
        // its file name; module 8 gets no copy until a test switches it on.
        for (const char *lName : {"goodmodule5", "goodmodule7", "goodmodule2000"})
            zt::test::copyFile(FFixture.File(QStringLiteral("moduledir/goodmodule.so")),
                               FFixture.File(QStringLiteral("moduledir/%1.so").arg(QLatin1String(lName))));
    }
    void TearDown() override
    {
        // Both sinks are static and outlive the fixture, so a lambda left by one test, with
        // whatever it captured, is cleared before the next test.
        TformMain::InputSink() = nullptr;
        TformMain::ConfirmSink() = nullptr;
    }
    TformMain &Main() { return FFixture.Main(); }
    // Looks up a node by its node id in the colId column at any depth and returns nullptr when
    // none matches, which tests use to check that a node is missing.
    QTreeWidgetItem *Node(qint32 mID)
    {
        const auto lItems = Main().TreeList()->findItems(QString::number(mID), Qt::MatchExactly | Qt::MatchRecursive,
                                                         TformMain::colId);
        return lItems.isEmpty() ? nullptr : lItems.first();
    }
    // Lists modulegroups as sorted "group/module" strings, for example "1/5", so two snapshots can
    // be compared as plain lists.
    QStringList GroupRows()
    {
        QStringList lRows;
        QSqlQuery lQuery(FFixture.Db()->database());
        lQuery.exec(QStringLiteral("SELECT groupid, moduleid FROM modulegroups ORDER BY groupid, moduleid"));
        while (lQuery.next())
            lRows << lQuery.value(0).toString() + QLatin1Char('/') + lQuery.value(1).toString();
        return lRows;
    }
    THostFixture FFixture;
};

// The style option a delegate prepares for a cell (its protected initStyleOption).
class TOptionReader : public QStyledItemDelegate
{
public:
    // Inside a subclass, &TOptionReader::initStyleOption may name the protected member, and it
    // yields a pointer to QStyledItemDelegate's own member, which can be applied to any delegate,
    // not only a TOptionReader.
    static void Read(const QStyledItemDelegate &mDelegate, QStyleOptionViewItem &mOption, const QModelIndex &mIndex)
    {
        (mDelegate.*(&TOptionReader::initStyleOption))(&mOption, mIndex);
    }
};

void StyleOptionOf(const QStyledItemDelegate &mDelegate, QStyleOptionViewItem &mOption, const QModelIndex &mIndex)
{
    TOptionReader::Read(mDelegate, mOption, mIndex);
}

} // namespace

TEST_F(ModuleTree, NodeIdsAndOrder)
{
    // The argument picks the module group, and the result counts the module rows loaded: modules
    // 5, 7 and 2000, without the inactive 8.
    EXPECT_EQ(Main().LoadModulesAndCategories(1), 3);
    QTreeWidget *lTree = Main().TreeList();
    ASSERT_EQ(lTree->topLevelItemCount(), 2);
    // Sorted by caption: "Einstellungen" before "Tests"; modules likewise.
    QTreeWidgetItem *lSettings = lTree->topLevelItem(0);
    QTreeWidgetItem *lTests = lTree->topLevelItem(1);
    EXPECT_EQ(lSettings->text(TformMain::colCaption), QStringLiteral("Einstellungen"));
    // Category node ids fit catid × 10000: category 10 gives 100000 and category 1 gives 10000.
    // Categories carry parent -1 and module id 0.
    EXPECT_EQ(lSettings->text(TformMain::colId), QStringLiteral("100000"));
    EXPECT_EQ(lSettings->text(TformMain::colParentId), QStringLiteral("-1"));
    EXPECT_EQ(lSettings->text(TformMain::colModuleId), QStringLiteral("0"));
    ASSERT_EQ(lTests->childCount(), 2);
    EXPECT_EQ(lTests->child(0)->text(TformMain::colCaption), QStringLiteral("Alpha"));
    // Module node ids fit catid × 10000 + module id: module 7 in category 1 is 10007, and module
    // 2000 in category 10 is 102000.
    EXPECT_EQ(lTests->child(0)->text(TformMain::colId), QStringLiteral("10007"));
    EXPECT_EQ(lTests->child(1)->text(TformMain::colId), QStringLiteral("10005"));
    // A module's parent column holds the node id of its category.
    EXPECT_EQ(lTests->child(1)->text(TformMain::colParentId), QStringLiteral("10000"));
    ASSERT_EQ(lSettings->childCount(), 1);
    EXPECT_EQ(lSettings->child(0)->text(TformMain::colId), QStringLiteral("102000"));

    // Module 2000 in category 10 is a module node and activates.
    EXPECT_EQ(TMain::NodeType(102000), ntModule);
    // Set by hand, as the tests do before every selection that should activate a module.
    Main().FInitialized = true;
    lTree->setCurrentItem(lSettings->child(0));
    ASSERT_TRUE(Main().Modules().Current());
    EXPECT_EQ(Main().Modules().Current()->ID(), 2000);
    // A category node activates nothing.
    lTree->setCurrentItem(lTests);
    // Selecting a category leaves module 2000 current.
    EXPECT_EQ(Main().Modules().Current()->ID(), 2000);
}

TEST_F(ModuleTree, ModuleSwitchedOnAfterStartActivatesWithoutRestart)
{
    // The first load runs while module 8 is inactive and has no library file. The copy and the
    // flag change come afterwards, and the second load in the same window must pick them up.
    Main().LoadModulesAndCategories(1);
    zt::test::copyFile(FFixture.File(QStringLiteral("moduledir/goodmodule.so")), FFixture.File(QStringLiteral("moduledir/goodmodule8.so")));
    FFixture.Exec(QStringLiteral("UPDATE modules SET active = 1 WHERE id = 8"));
    Main().LoadModulesAndCategories(1);
    Main().FInitialized = true;
    // Node 10008 is module 8 in category 1.
    Main().TreeList()->setCurrentItem(Node(10008));
    ASSERT_TRUE(Main().Modules().Current());
    EXPECT_EQ(Main().Modules().Current()->ID(), 8);
}

TEST_F(ModuleTree, FavouriteToggleTwiceRestoresTable)
{
    // A row in group 1 makes module 7 a favourite before the tree is built. The tree stores the
    // flag as 1 or 0 under Qt::UserRole in colFav.
    FFixture.Exec(QStringLiteral("INSERT INTO modulegroups (groupid, moduleid) VALUES (1, 7)"));
    Main().LoadModulesAndCategories(1);
    const QStringList lBefore = GroupRows();
    EXPECT_EQ(Node(10007)->data(TformMain::colFav, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(Node(10005)->data(TformMain::colFav, Qt::UserRole).toInt(), 0);

    // The first click adds row 1/5 and marks the node, and the grid then lists modules 5 and 7.
    Main().OnStarClicked(Node(10005));
    EXPECT_EQ(GroupRows(), QStringList({QStringLiteral("1/5"), QStringLiteral("1/7")}));
    EXPECT_EQ(Node(10005)->data(TformMain::colFav, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(Main().FavoritesGrid()->model()->rowCount(), 2);
    // A second click on the same node removes exactly the added row, so the table matches the
    // snapshot again.
    Main().OnStarClicked(Node(10005));
    EXPECT_EQ(GroupRows(), lBefore);
    EXPECT_EQ(Node(10005)->data(TformMain::colFav, Qt::UserRole).toInt(), 0);

    // The star acts on module rows only.
    Main().OnStarClicked(Node(10000));
    EXPECT_EQ(GroupRows(), lBefore);
}

TEST_F(ModuleTree, TheStarIsTheFavouritesIconRightAlignedInTreeAndGrid)
{
    // The data module's favourites image list, as the host hands it to the window.
    Tdm lDm(nullptr, nullptr, FFixture.Folder());
    // The window asks the services for the icon for each flag value; the lambda hands back the
    // data module's icon, so the test can compare against lDm.ilFavorites.
    FFixture.Services().SetFavoriteIcons([&lDm](int mValue) { return lDm.FavoriteIcon(mValue); });
    FFixture.Exec(QStringLiteral("INSERT INTO modulegroups (groupid, moduleid) VALUES (1, 7)"));
    Main().LoadModulesAndCategories(1);
    Main().RefreshFavorites();
    // Equal cacheKeys show that the tree and the grid use this very star image, not merely an icon
    // that looks the same.
    const qint64 lStar = lDm.ilFavorites.cacheKey();
    EXPECT_EQ(lDm.ilFavorites.availableSizes(), QList<QSize>({QSize(12, 12)}));
    auto iconOf = [](const QVariant &v) { return v.value<QIcon>(); };
    // Qt::AlignRight | Qt::AlignVCenter as the int the model returns for TextAlignmentRole.
    const int lRight = int(Qt::AlignRight | Qt::AlignVCenter);

    // Tree: the star for a favourite, nothing else in the cell; no icon otherwise; both right-aligned.
    const QModelIndex lFav = Main().TreeList()->model()->index(0, TformMain::colFav,
                                                               Main().TreeList()->indexFromItem(Node(10000)));
    // Row 0 under category 1 is Alpha, module 7, because children sort by caption; its colFav cell
    // belongs to the favourite.
    ASSERT_EQ(Main().TreeList()->itemFromIndex(lFav), Node(10007)); // "Alpha" first
    EXPECT_EQ(iconOf(lFav.data(Qt::DecorationRole)).cacheKey(), lStar);
    EXPECT_TRUE(lFav.data(Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(lFav.data(Qt::TextAlignmentRole).toInt(), lRight);
    // Row 1 is Beta, module 5, which is not a favourite: it has no icon and empty text, yet the
    // same alignment.
    const QModelIndex lNoFav = lFav.siblingAtRow(1);
    EXPECT_TRUE(iconOf(lNoFav.data(Qt::DecorationRole)).isNull());
    EXPECT_TRUE(lNoFav.data(Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(lNoFav.data(Qt::TextAlignmentRole).toInt(), lRight);
    // A toggled star follows.
    Main().OnStarClicked(Node(10005));
    // After a star click the same index reports the star, so the cell reads the current flag and
    // keeps no stale copy.
    EXPECT_EQ(iconOf(lNoFav.data(Qt::DecorationRole)).cacheKey(), lStar);
    Main().OnStarClicked(Node(10005));
    EXPECT_TRUE(iconOf(lNoFav.data(Qt::DecorationRole)).isNull());

    // Favourites grid: the "fav" column holds the star, right-aligned, no "1"; the others are text.
    QAbstractItemModel *lGrid = Main().FavoritesGrid()->model();
    // After the two clicks only module 7 is a favourite again.
    ASSERT_EQ(lGrid->rowCount(), 1);
    EXPECT_EQ(lGrid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("fav"));
    EXPECT_EQ(iconOf(lGrid->index(0, 0).data(Qt::DecorationRole)).cacheKey(), lStar);
    EXPECT_TRUE(lGrid->index(0, 0).data(Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(lGrid->index(0, 0).data(Qt::TextAlignmentRole).toInt(), lRight);
    // Column 2 holds the caption as plain text with no decoration.
    EXPECT_EQ(lGrid->index(0, 2).data(Qt::DisplayRole).toString(), QStringLiteral("Alpha"));
    EXPECT_TRUE(lGrid->index(0, 2).data(Qt::DecorationRole).isNull());

    // Both views draw the decoration on the right of the cell.
    for (QAbstractItemView *lView : {static_cast<QAbstractItemView *>(Main().TreeList()),
                                     static_cast<QAbstractItemView *>(Main().FavoritesGrid())}) {
        // The tree is checked on its favourite cell, and the grid on the "fav" cell of row 0.
        const QModelIndex lCell = lView == Main().TreeList() ? lFav : lGrid->index(0, 0);
        auto *lDelegate = qobject_cast<QStyledItemDelegate *>(lView->itemDelegateForIndex(lCell));
        ASSERT_NE(lDelegate, nullptr);
        QStyleOptionViewItem lOption;
        lOption.rect = QRect(0, 0, 24, 18);
        // The 16×16 set here must be replaced by the 12×12 of the star, so the size check passes
        // only if the delegate itself sets the size.
        lOption.decorationSize = QSize(16, 16);
        StyleOptionOf(*lDelegate, lOption, lCell);
        EXPECT_EQ(lOption.decorationPosition, QStyleOptionViewItem::Right);
        EXPECT_EQ(lOption.decorationSize, QSize(12, 12));
    }
}

TEST_F(ModuleTree, GroupSelectionThroughTheJoin)
{
    // Group 2 holds module 2000 only, and group 1 holds module 5.
    FFixture.Exec(QStringLiteral("INSERT INTO groups (id, caption) VALUES (2, 'Berichte')"));
    FFixture.Exec(QStringLiteral("INSERT INTO modulegroups (groupid, moduleid) VALUES (2, 2000)"));
    FFixture.Exec(QStringLiteral("INSERT INTO modulegroups (groupid, moduleid) VALUES (1, 5)"));
    Main().InitModuleGroups();
    // Two fixed entries come first, then group 2 from the groups table.
    ASSERT_EQ(Main().ModuleGroupCombo()->count(), 3);
    EXPECT_EQ(Main().ModuleGroupCombo()->itemText(0), QStringLiteral("alle aktiven Module"));
    EXPECT_EQ(Main().ModuleGroupCombo()->itemText(1), QStringLiteral("Favoriten"));
    // Arguments 0 and 1 both count all three active modules, although group 1 holds only module 5.
    // Argument 2 loads only the module joined to group 2, so only category 10 appears.
    EXPECT_EQ(Main().LoadModulesAndCategories(0), 3);
    EXPECT_EQ(Main().LoadModulesAndCategories(1), 3);
    EXPECT_EQ(Main().LoadModulesAndCategories(2), 1);
    ASSERT_EQ(Main().TreeList()->topLevelItemCount(), 1);
    EXPECT_EQ(Main().TreeList()->topLevelItem(0)->text(TformMain::colId), QStringLiteral("100000"));

    // The combo reloads the tree for its group and shows the favourites only for index 1.
    Main().ModuleGroupCombo()->setCurrentIndex(2);
    EXPECT_EQ(Main().TreeList()->topLevelItemCount(), 1);
    // The action resets the combo to index 0 and reloads both categories.
    Main().findChild<QAction *>(QStringLiteral("actShowAllActiveModules"))->trigger();
    EXPECT_EQ(Main().ModuleGroupCombo()->currentIndex(), 0);
    EXPECT_EQ(Main().TreeList()->topLevelItemCount(), 2);
}

TEST_F(ModuleTree, AddToGroupTwiceAddsOneRow)
{
    FFixture.Exec(QStringLiteral("INSERT INTO groups (id, caption) VALUES (2, 'Berichte')"));
    Main().InitModuleGroups();
    Main().ModuleGroupCombo()->setCurrentIndex(2);
    Main().ActivateModule(5);
    Main().AddToCurrentModuleGroup();
    // The count stays at 1 after two calls, so a module already in the group is not added twice.
    Main().AddToCurrentModuleGroup();
    EXPECT_EQ(FFixture.Count(QStringLiteral("SELECT count(*) FROM modulegroups WHERE groupid = 2 AND moduleid = 5")), 1);
}

TEST_F(ModuleTree, DropMovesLoadedModuleAndIgnoresEmptySpace)
{
    Main().LoadModulesAndCategories(1);
    Main().FInitialized = true;
    Main().TreeList()->setCurrentItem(Node(10005));
    ASSERT_TRUE(Main().CurrentModule());
    // A drop on empty space passes nullptr and must leave module 5 in category 1.
    Main().DropOnNode(nullptr);
    // Count reads the query's first value, so here it returns module 5's catid.
    EXPECT_EQ(FFixture.Count(QStringLiteral("SELECT catid FROM modules WHERE id = 5")), 1);
    // Dropping the loaded module on node 100000 moves it to category 10 in the table and in the
    // node's colCatId, while the node keeps id 10005.
    Main().DropOnNode(Node(100000));
    EXPECT_EQ(FFixture.Count(QStringLiteral("SELECT catid FROM modules WHERE id = 5")), 10);
    EXPECT_EQ(Node(10005)->text(TformMain::colCatId), QStringLiteral("10"));
}

class Presets : public ModuleTree
{
protected:
    void SetUp() override
    {
        ModuleTree::SetUp();
        // Every preset test starts with module 5 active, and FModule keeps a handle to it so tests
        // can change its configuration directly.
        Main().ActivateModule(5);
        FModule = Main().Modules().Current();
    }
    void Answer(std::optional<QString> mText)
    {
        // The input sink records the default text the window offers and answers with mText;
        // std::nullopt stands for a cancelled dialog.
        TformMain::InputSink() = [mText](QWidget *, const QString &, const QString &, const QString &mDefault) {
            FLastDefault() = mDefault;
            return mText;
        };
    }
    static QString &FLastDefault()
    {
        // A function-local static that the sink lambda reaches without capturing the fixture; it
        // keeps its value from one test to the next.
        static QString lDefault;
        return lDefault;
    }
    QJsonObject StoredJson(int mID)
    {
        // Parses the data column of preset mID. With no such row the value is empty and the result
        // is an empty object.
        QSqlQuery lQuery(FFixture.Db()->database());
        lQuery.exec(QStringLiteral("SELECT data FROM presets WHERE id = %1").arg(mID));
        lQuery.next();
        return QJsonDocument::fromJson(lQuery.value(0).toString().toUtf8()).object();
    }
    int PresetCount() { return FFixture.Count(QStringLiteral("SELECT count(*) FROM presets")); }
    IzentriveModulePtr FModule;
};

TEST_F(Presets, NewStoresIndentedEscapedJsonWithItsOwnId)
{
    Answer(std::nullopt);
    Main().NewPreset();
    EXPECT_EQ(PresetCount(), 0);
    // Cancelling stores nothing, but the offered default still shows that the first preset is
    // proposed as "Preset1".
    EXPECT_EQ(FLastDefault(), QStringLiteral("Preset1"));

    Answer(QStringLiteral("Mein Präset"));
    Main().NewPreset();
    ASSERT_EQ(PresetCount(), 1);
    QSqlQuery lQuery(FFixture.Db()->database());
    lQuery.exec(QStringLiteral("SELECT id, moduleid, caption, data, stamp FROM presets"));
    ASSERT_TRUE(lQuery.next());
    const int lID = lQuery.value(0).toInt();
    EXPECT_EQ(lQuery.value(1).toInt(), 5);
    EXPECT_EQ(lQuery.value(2).toString(), QStringLiteral("Mein Präset"));
    const QString lData = lQuery.value(3).toString();
    EXPECT_TRUE(lData.contains(QStringLiteral("\n    \""))) << lData.toStdString();
    EXPECT_TRUE(lData.contains(QStringLiteral("Pr\\u00e4set"))) << lData.toStdString();
    EXPECT_FALSE(lQuery.value(4).toString().isEmpty());
    const QJsonObject lPreset = StoredJson(lID).value(QStringLiteral("preset")).toObject();
    // The preset id inside the JSON matches the row's own id.
    EXPECT_EQ(lPreset.value(QStringLiteral("id")).toInt(), lID);
    EXPECT_EQ(lPreset.value(QStringLiteral("caption")).toString(), QStringLiteral("Mein Präset"));
    EXPECT_EQ(Main().PresetList()->count(), 1);
}

TEST_F(Presets, OverwriteAndDeleteNeedASelectedRow)
{
    Answer(QStringLiteral("Eins"));
    Main().NewPreset();
    QListWidget *lList = Main().PresetList();
    // Clearing both the selection and the current item leaves no row chosen, so Overwrite and
    // Delete change nothing even with the delete confirmed.
    lList->clearSelection();
    lList->setCurrentItem(nullptr);
    Answer(QStringLiteral("Zwei"));
    Main().OverwritePreset();
    TformMain::ConfirmSink() = [](QWidget *, const QString &, const QString &) { return true; };
    Main().DeletePreset();
    EXPECT_EQ(PresetCount(), 1);
    EXPECT_EQ(FFixture.Count(QStringLiteral("SELECT count(*) FROM presets WHERE caption = 'Eins'")), 1);

    // Overwrite the selected row: its id and the new caption go into the JSON.
    lList->setCurrentRow(0);
    // The module's configuration changes, so the overwrite has new content to store.
    FModule->CurrentConfigFromJson(QStringLiteral("{\"name\":\"geändert\"}"));
    Main().OverwritePreset();
    // The dialog offers the selected preset's caption as its default.
    EXPECT_EQ(FLastDefault(), QStringLiteral("Eins"));
    // With one row left, Count returns that row's id.
    const int lID = FFixture.Count(QStringLiteral("SELECT id FROM presets"));
    const QJsonObject lJson = StoredJson(lID);
    EXPECT_EQ(lJson.value(QStringLiteral("preset")).toObject().value(QStringLiteral("id")).toInt(), lID);
    EXPECT_EQ(lJson.value(QStringLiteral("preset")).toObject().value(QStringLiteral("caption")).toString(), QStringLiteral("Zwei"));
    EXPECT_EQ(lJson.value(QStringLiteral("name")).toString(), QStringLiteral("geändert"));

    // Delete asks first.
    lList->setCurrentRow(0);
    // Answering no must keep the row.
    TformMain::ConfirmSink() = [](QWidget *, const QString &, const QString &mText) {
        EXPECT_EQ(mText, QStringLiteral("Sollen die Voreinstellungen wirklich gelöscht werden?"));
        return false;
    };
    Main().DeletePreset();
    EXPECT_EQ(PresetCount(), 1);
    TformMain::ConfirmSink() = [](QWidget *, const QString &, const QString &) { return true; };
    Main().DeletePreset();
    EXPECT_EQ(PresetCount(), 0);
}

TEST_F(Presets, DoubleClickRestoresCtrlAlsoRefreshes)
{
    FModule->CurrentConfigFromJson(QStringLiteral("{\"name\":\"gespeichert\"}"));
    Answer(QStringLiteral("Eins"));
    Main().NewPreset();
    FModule->CurrentConfigFromJson(QStringLiteral("{\"name\":\"anders\"}"));
    QListWidget *lList = Main().PresetList();
    // Shown so the list has real geometry for visualItemRect and the simulated clicks.
    Main().show();
    const QPoint lAt = lList->visualItemRect(lList->item(0)).center();
    // Baseline taken from the refresh counter in the module's own configuration JSON.
    const int lRefreshes = ModuleState(FModule).value(QStringLiteral("refreshes")).toInt();

    // A plain double-click restores the stored name without a refresh. The counters stay untouched
    // because the module's loader reads only name, set and fire.
    QTest::mouseDClick(lList->viewport(), Qt::LeftButton, Qt::NoModifier, lAt);
    EXPECT_EQ(ModuleState(FModule).value(QStringLiteral("name")).toString(), QStringLiteral("gespeichert"));
    EXPECT_EQ(ModuleState(FModule).value(QStringLiteral("refreshes")).toInt(), lRefreshes);

    FModule->CurrentConfigFromJson(QStringLiteral("{\"name\":\"anders\"}"));
    // With Ctrl held, the restore is followed by exactly one refresh.
    QTest::mouseDClick(lList->viewport(), Qt::LeftButton, Qt::ControlModifier, lAt);
    EXPECT_EQ(ModuleState(FModule).value(QStringLiteral("name")).toString(), QStringLiteral("gespeichert"));
    EXPECT_EQ(ModuleState(FModule).value(QStringLiteral("refreshes")).toInt(), lRefreshes + 1);
}

TEST_F(Presets, CommandsDisabledUnlessActivePresetsIsOne)
{
    EXPECT_TRUE(Main().findChild<QPushButton *>(QStringLiteral("btnNewPreset"))->isEnabled());
    // A value of 2 is expected to disable the preset commands. The host reads it when the module
    // is activated, hence the second ActivateModule.
    FModule->CurrentConfigFromJson(QStringLiteral("{\"set\":{\"activepresets\":2}}"));
    Main().ActivateModule(5);
    EXPECT_FALSE(Main().findChild<QPushButton *>(QStringLiteral("btnNewPreset"))->isEnabled());
    EXPECT_FALSE(Main().findChild<QAction *>(QStringLiteral("actSavePreset"))->isEnabled());
    EXPECT_FALSE(Main().findChild<QAction *>(QStringLiteral("actDeletePreset"))->isEnabled());
    Answer(QStringLiteral("Eins"));
    // NewPreset also refuses while disabled, so no row is written.
    Main().NewPreset();
    EXPECT_EQ(PresetCount(), 0);
}

TEST_F(Presets, PresetsOfOneModuleOnly)
{
    Answer(QStringLiteral("Von Beta"));
    Main().NewPreset();
    // Module 7 sees none of module 5's presets, and switching back shows them again.
    Main().ActivateModule(7);
    EXPECT_EQ(Main().PresetList()->count(), 0);
    Main().ActivateModule(5);
    EXPECT_EQ(Main().PresetList()->count(), 1);
}

TEST_F(ModuleTree, CategoriesThenModulesAppendedByTheirOwnLoaders)
{
    QTreeWidget *lTree = Main().TreeList();
    // Starting from an empty tree checks that each loader only appends.
    lTree->clear();
    Main().LoadCategoriesOfActiveModules(1);
    QStringList lTop;
    for (int i = 0; i < lTree->topLevelItemCount(); ++i)
        lTop << lTree->topLevelItem(i)->text(TformMain::colId);
    // Sorted because only the set of category ids is checked, not their order.
    lTop.sort();
    EXPECT_EQ(lTop, (QStringList{"10000", "100000"}));
    for (int i = 0; i < lTree->topLevelItemCount(); ++i)
        EXPECT_EQ(lTree->topLevelItem(i)->childCount(), 0);
    // Modules go below the categories appended before; the count is the number of module rows.
    EXPECT_EQ(Main().LoadActiveModules(1), 3);
    ASSERT_TRUE(Node(10005));
    ASSERT_TRUE(Node(102000));
    EXPECT_EQ(Node(10005)->parent(), Node(10000));
    EXPECT_EQ(Node(102000)->parent(), Node(100000));
    EXPECT_FALSE(Node(10008)); // inactive
    // The reload runs both and keeps the same tree.
    EXPECT_EQ(Main().LoadModulesAndCategories(1), 3);
    EXPECT_EQ(Node(10007)->parent(), Node(10000));
}
