// Start and stop of the main window: layout and captions, the remembered node, the
// start-up timer and the module configuration dialog.
#include "tests/support/hostfixture.h"

#include "host/datagrid.h"
#include "host/formmodules.h"
#include "host/hostapplication.h"
#include "framework/helpers/zentrivemoduleloader.h"
#include "host/programfolder.h"
#include "host/startuplog.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zentrive;
using namespace zentrive::host;
using zt::test::THostFixture;

namespace {

// Turns a menu's actions into their texts in order, with each separator as "-", so a whole menu
// can be compared as one list.
QStringList menuTexts(QMenu *mMenu)
{
    QStringList lTexts;
    for (QAction *lAction : mMenu->actions())
        lTexts << (lAction->isSeparator() ? QStringLiteral("-") : lAction->text());
    return lTexts;
}

// Looks for the first menu-bar entry with a submenu whose text matches exactly, including the "&"
// accelerator marker. Returns null when there is none.
QMenu *menuNamed(TformMain &mMain, const QString &mTitle)
{
    for (QAction *lAction : mMain.menuBar()->actions())
        if (lAction->menu() && lAction->text() == mTitle)
            return lAction->menu();
    return nullptr;
}

} // namespace

// Checks the main window after InitializeWindow without showing it: title, menus and shortcuts,
// which named widgets are hidden, tree columns, group titles, data pages and the file-name label.
TEST(MainWindow, CaptionsMenusShortcutsAndHiddenItems)
{
    THostFixture lFixture;
    TformMain &lMain = lFixture.Main();
    lMain.InitializeWindow();
    EXPECT_EQ(lMain.windowTitle(), QStringLiteral("Zentrive"));
    EXPECT_EQ(lMain.menuBar()->objectName(), QStringLiteral("mainmenu"));
    // Asserted first, because menuTexts dereferences the menu it is given.
    ASSERT_TRUE(menuNamed(lMain, QStringLiteral("&Datei")));
    EXPECT_EQ(menuTexts(menuNamed(lMain, QStringLiteral("&Datei"))),
              QStringList({QStringLiteral("Module konfigurieren"), QStringLiteral("Einstellungen"), QStringLiteral("-"),
                           QStringLiteral("Beenden")}));
    EXPECT_EQ(menuTexts(menuNamed(lMain, QStringLiteral("Beta"))),
              QStringList({QStringLiteral("Alle Datenbankeinträge zurücksetzen")}));
    EXPECT_EQ(menuTexts(menuNamed(lMain, QStringLiteral("Hilfe"))), QStringList({QStringLiteral("Startprotokoll anzeigen")}));
    EXPECT_EQ(lMain.findChild<QAction *>(QStringLiteral("actModuleConfig"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+K")));
    EXPECT_EQ(lMain.findChild<QAction *>(QStringLiteral("actShowAllActiveModules"))->shortcut(),
              QKeySequence(QStringLiteral("Shift+Alt+0")));

    struct Hidden { const char *Name; bool Hidden; };
    // isHidden reports an explicit hide regardless of whether the parent is shown, so these cases
    // hold for a window that was never shown.
    for (const Hidden &lCase : {Hidden{"maintoolbar", true}, Hidden{"toolbartree", true}, Hidden{"lgModuleGroup", true},
                                Hidden{"ccbConnections", true}, Hidden{"liModuleForm", true}, Hidden{"lgTreeList", false},
                                Hidden{"lgPresetPane", false}, Hidden{"toolbarpresets", false}}) {
        QWidget *lWidget = lMain.findChild<QWidget *>(QString::fromLatin1(lCase.Name));
        ASSERT_TRUE(lWidget) << lCase.Name;
        EXPECT_EQ(lWidget->isHidden(), lCase.Hidden) << lCase.Name;
    }
    // These widgets are only required to exist under their object names.
    for (const char *lName : {"lsTreeList", "lsPresetPane", "tlModules", "gridData", "lgSettings", "lgDataPane"})
        EXPECT_TRUE(lMain.findChild<QWidget *>(QString::fromLatin1(lName))) << lName;
    EXPECT_TRUE(lMain.TreeList()->isHeaderHidden());
    // The id and module-id columns stay in the tree for lookups, as findItems on colId does in a
    // later test, but are hidden from view.
    EXPECT_TRUE(lMain.TreeList()->isColumnHidden(TformMain::colId));
    EXPECT_TRUE(lMain.TreeList()->isColumnHidden(TformMain::colModuleId));
    EXPECT_EQ(lMain.findChild<QGroupBox *>(QStringLiteral("lgSettings"))->title(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(lMain.findChild<QGroupBox *>(QStringLiteral("lgDataPane"))->title(), QStringLiteral("Datenanzeige"));
    EXPECT_EQ(lMain.findChild<QGroupBox *>(QStringLiteral("lgPresetPane"))->title(), QStringLiteral("Voreinstellungen"));
    QStringList lPages;
    // The stacked data pages are told apart by their window titles, in stack order.
    for (int i = 0; i < lMain.DataPages()->count(); ++i)
        lPages << lMain.DataPages()->widget(i)->windowTitle();
    EXPECT_EQ(lPages, QStringList({QStringLiteral("Empty"), QStringLiteral("Grid"), QStringLiteral("TreeList"),
                                   QStringLiteral("Flexcel"), QStringLiteral("ModuleConfigInvalid")}));
    EXPECT_EQ(lMain.DataGrid()->EmptyText(), QStringLiteral("Keine Daten vorhanden"));
    EXPECT_EQ(lMain.findChild<QLabel *>(QStringLiteral("lblModuleConfigInvalid"))->text(),
              QStringLiteral("Dieses Modul ist noch nicht eingerichtet."));

    // The file-name label copies the name.
    QString lMessage;
    // MessageSink is a static hook: while it is set, the message text goes into lMessage instead
    // of a message box.
    TformMain::MessageSink() = [&lMessage](QWidget *, const QString &mText) { lMessage = mText; };
    lMain.ModuleFilenameLabel()->setText(QStringLiteral("p7_places_regionroll"));
    lMain.OnFilenameClicked();
    // Reset at once, so the static hook does not outlive the captured local or reach later tests.
    TformMain::MessageSink() = nullptr;
    EXPECT_EQ(lMessage, QStringLiteral("Modulename \"p7_places_regionroll\" in Zwischenablage kopiert."));
}

// The focused tree node is written to the ini as LastModuleID when the main window is torn down,
// and restored by the next InitializeWindow. Module 12's library is a copy of goodmodule.so under
// its own file name, so it can load as well.
TEST(MainWindow, LastModuleIDOverTwoRunsAndAVanishedNode)
{
    THostFixture lFixture;
    lFixture.InstallLibrary(QStringLiteral("goodmodule"));
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    lFixture.AddModule(12, QStringLiteral("goodmodule12"), 1, 1, QStringLiteral("Zweites"));
    zt::test::copyFile(lFixture.File(QStringLiteral("moduledir/goodmodule.so")), lFixture.File(QStringLiteral("moduledir/goodmodule12.so")));
    {
        TformMain &lMain = lFixture.Main();
        lMain.InitializeWindow();
        // Node 14711 carries module 4711, as the check on Current() confirms.
        ASSERT_TRUE(lMain.FocusTreeNode(14711));
        EXPECT_EQ(lMain.Modules().Current()->ID(), 4711);
        lFixture.ResetMain();
    }
    // The ini outlives the main window, so the value written at ResetMain can be read here.
    EXPECT_EQ(kz::kzIniFile()->ReadInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), 0), 14711);
    {
        TformMain &lMain = lFixture.Main();
        lMain.InitializeWindow();
        EXPECT_EQ(lMain.FocusedNodeID(), 14711);
        ASSERT_TRUE(lMain.Modules().Current());
        EXPECT_EQ(lMain.Modules().Current()->ID(), 4711);
        // Focusing module 12's node makes the second run write a value different from the first.
        lMain.FocusTreeNode(10012);
        lFixture.ResetMain();
    }
    EXPECT_EQ(kz::kzIniFile()->ReadInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), 0), 10012);
    // A node that no longer exists restores nothing.
    lFixture.Exec(QStringLiteral("DELETE FROM modules WHERE id = 12"));
    {
        TformMain &lMain = lFixture.Main();
        lMain.InitializeWindow();
        EXPECT_NE(lMain.FocusedNodeID(), 10012);
        EXPECT_FALSE(lMain.Modules().Current());
        EXPECT_TRUE(lMain.ModuleList().isEmpty());
    }
}

TEST(MainWindow, PresetControlsStayOffUntilAModuleWithPresetsIsActive)
{
    THostFixture lFixture;
    lFixture.InstallLibrary(QStringLiteral("goodmodule"));
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    // The remembered node is gone: no module becomes current at start.
    kz::kzIniFile()->WriteInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), 19999);
    // The remembered node 19999 matches none, so start leaves no module current and the preset
    // controls must start disabled.
    TformMain &lMain = lFixture.Main();
    lMain.InitializeWindow();
    ASSERT_FALSE(lMain.Modules().Current());
    auto *lNew = lMain.findChild<QPushButton *>(QStringLiteral("btnNewPreset"));
    auto *lSave = lMain.findChild<QAction *>(QStringLiteral("actSavePreset"));
    auto *lDelete = lMain.findChild<QAction *>(QStringLiteral("actDeletePreset"));
    ASSERT_TRUE(lNew && lSave && lDelete);
    EXPECT_FALSE(lNew->isEnabled());
    EXPECT_FALSE(lSave->isEnabled());
    EXPECT_FALSE(lDelete->isEnabled());
    // The test module keeps presets (ActivePresets 1).
    ASSERT_TRUE(lMain.FocusTreeNode(14711));
    ASSERT_TRUE(lMain.Modules().Current());
    // Making a module current is enough to enable the new-preset button and the save and delete
    // actions.
    EXPECT_TRUE(lNew->isEnabled());
    EXPECT_TRUE(lSave->isEnabled());
    EXPECT_TRUE(lDelete->isEnabled());
}

// No library is installed here, so the module cannot load. With FInitialized cleared after start,
// the focused node is still written at teardown, so writing LastModuleID depends neither on a
// loaded module nor on FInitialized.
TEST(MainWindow, ShutdownWithoutLoadedModuleStillWritesTheNode)
{
    THostFixture lFixture;
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    TformMain &lMain = lFixture.Main();
    lMain.InitializeWindow();
    ASSERT_GT(lMain.TreeList()->topLevelItemCount(), 0);
    lMain.FInitialized = false;
    lMain.FocusTreeNode(14711);
    lFixture.ResetMain();
    EXPECT_EQ(kz::kzIniFile()->ReadInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), 0), 14711);
}

// With no module, start leaves FModuleCount at 0 and the start timer running, and the dialog is
// created only when the timer fires. FolderReads counts scans of the module folder. An unchanged
// count and the same dialog after another 1200 ms show that the timer fired once and ModulesDialog
// returns the existing dialog.
TEST(StartupTimer, NoActiveModuleOpensTheDialogOnce)
{
    THostFixture lFixture;
    TformMain &lMain = lFixture.Main();
    lMain.InitializeWindow();
    EXPECT_EQ(lMain.FModuleCount, 0);
    EXPECT_TRUE(lMain.StartTimer()->isActive());
    EXPECT_FALSE(lMain.ModulesDialogIfCreated());
    QTest::qWait(1300);
    TformModules *lDialog = lMain.ModulesDialogIfCreated();
    ASSERT_TRUE(lDialog);
    EXPECT_TRUE(lDialog->isVisible());
    EXPECT_FALSE(lMain.StartTimer()->isActive());
    lDialog->WaitForList();
    const int lReads = TformModules::FolderReads();
    QTest::qWait(1200);
    EXPECT_EQ(lMain.ModulesDialogIfCreated(), lDialog);
    EXPECT_EQ(lMain.ModulesDialog(), lDialog);
    EXPECT_EQ(TformModules::FolderReads(), lReads);
}

TEST(StartupTimer, ActiveModuleIsActivatedInstead)
{
    THostFixture lFixture;
    lFixture.InstallLibrary(QStringLiteral("goodmodule"));
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    TformMain &lMain = lFixture.Main();
    lMain.InitializeWindow();
    EXPECT_EQ(lMain.FModuleCount, 1);
    // Calling StartupTimer directly after focusing node 10000 takes the branch for an active
    // module, so no dialog is created.
    lMain.FocusTreeNode(10000);
    lMain.StartupTimer();
    EXPECT_FALSE(lMain.ModulesDialogIfCreated());
}

// Stages a registered, active goodmodule, an unregistered copy of it (goodmodule77.so), two files
// named notalibrary and noexport, and a registered module 99 whose library file "gone" is never
// installed. Tests read the model only after WaitForList returns.
class ModulesDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFixture.InstallLibrary(QStringLiteral("goodmodule"));
        zt::test::copyFile(FFixture.File(QStringLiteral("moduledir/goodmodule.so")), FFixture.File(QStringLiteral("moduledir/goodmodule77.so")));
        FFixture.InstallLibrary(QStringLiteral("notalibrary"));
        FFixture.InstallLibrary(QStringLiteral("noexport"));
        FFixture.AddModule(4711, QStringLiteral("goodmodule"), 1, 1, QStringLiteral("Testmodul"));
        FFixture.AddModule(99, QStringLiteral("gone"), 1, 0, QStringLiteral("Ohne Bibliothek"));
        FFixture.Main().LoadModulesAndCategories(1);
        FDialog = FFixture.Main().ModulesDialog();
        FDialog->WaitForList();
    }
    // Reads the dialog's own model, not the grid's view model that the search test filters.
    QStandardItem *Item(int mRow, int mColumn) { return FDialog->Model()->item(mRow, mColumn); }
    THostFixture FFixture;
    TformModules *FDialog = nullptr;
};

TEST_F(ModulesDialog, FlagsAndStylesOfGoodUnregisteredAndBrokenLibraries)
{
    EXPECT_EQ(FDialog->windowTitle(), QStringLiteral("Module konfigurieren"));
    // Five rows: the four staged files plus module 99, which has a database row but no file.
    EXPECT_EQ(FDialog->Model()->rowCount(), 5);
    struct Expect { const char *File; int ID; bool Installed; bool Active; bool Checkable; bool Grey; const char *Caption; };
    // The registered, active module is bold, in normal colour and checkable. The copy loads with
    // ID 77 and the module's caption but is not registered, so it is grey and cannot be checked.
    // The two other files give ID 0 and fall back to their file name as caption.
    for (const Expect &lCase : {Expect{"goodmodule.so", 4711, true, true, true, false, "Testmodul"},
                                Expect{"goodmodule77.so", 77, false, false, false, true, "Testmodul"},
                                Expect{"notalibrary.so", 0, false, false, false, true, "notalibrary.so"},
                                Expect{"noexport.so", 0, false, false, false, true, "noexport.so"}}) {
        const int lRow = FDialog->RowOfFile(QString::fromLatin1(lCase.File));
        ASSERT_GE(lRow, 0) << lCase.File;
        const TModuleListRow &lEntry = FDialog->FDS().at(lRow);
        EXPECT_EQ(lEntry.ID, lCase.ID) << lCase.File;
        EXPECT_EQ(lEntry.Installed, lCase.Installed) << lCase.File;
        EXPECT_EQ(lEntry.Active, lCase.Active) << lCase.File;
        EXPECT_EQ(Item(lRow, TformModules::colCaption)->text(), QString::fromUtf8(lCase.Caption)) << lCase.File;
        EXPECT_EQ(Item(lRow, TformModules::colCaption)->font().bold(), lCase.Active) << lCase.File;
        EXPECT_EQ(Item(lRow, TformModules::colCaption)->foreground().color() == QColor(Qt::gray), lCase.Grey) << lCase.File;
        EXPECT_EQ(Item(lRow, TformModules::colActive)->isCheckable(), lCase.Checkable) << lCase.File;
    }
    // Module 99 has no file, so its row is found by ID; its caption comes from the database and it
    // is shown grey as not installed.
    const int lGone = FDialog->RowOfID(99);
    ASSERT_GE(lGone, 0);
    EXPECT_EQ(Item(lGone, TformModules::colCaption)->text(), QStringLiteral("Ohne Bibliothek"));
    EXPECT_FALSE(FDialog->FDS().at(lGone).Installed);
    EXPECT_EQ(Item(lGone, TformModules::colCaption)->foreground().color(), QColor(Qt::gray));
}

TEST_F(ModulesDialog, ToggleWritesModulesActiveAndReloadsTheTree)
{
    ASSERT_EQ(FFixture.Main().TreeList()->topLevelItemCount(), 1);
    const int lRow = FDialog->RowOfFile(QStringLiteral("goodmodule.so"));
    // SetActive writes modules.active and reloads the tree: off leaves no top-level node and a
    // caption that is no longer bold, and on brings the node back.
    FDialog->SetActive(lRow, false);
    EXPECT_EQ(FFixture.Count(QStringLiteral("SELECT active FROM modules WHERE id = 4711")), 0);
    EXPECT_EQ(FFixture.Main().TreeList()->topLevelItemCount(), 0);
    EXPECT_FALSE(Item(lRow, TformModules::colCaption)->font().bold());
    FDialog->SetActive(lRow, true);
    EXPECT_EQ(FFixture.Count(QStringLiteral("SELECT active FROM modules WHERE id = 4711")), 1);
    EXPECT_EQ(FFixture.Main().TreeList()->topLevelItemCount(), 1);

    // An unregistered library cannot be switched on.
    const int lUnregistered = FDialog->RowOfFile(QStringLiteral("goodmodule77.so"));
    // Setting the check state as a user would neither inserts a modules row for 77 nor marks the
    // row active.
    Item(lUnregistered, TformModules::colActive)->setCheckState(Qt::Checked);
    EXPECT_EQ(FFixture.Count(QStringLiteral("SELECT count(*) FROM modules WHERE id = 77")), 0);
    EXPECT_FALSE(FDialog->FDS().at(lUnregistered).Active);
}

TEST_F(ModulesDialog, SearchFiltersTheList)
{
    // The search text filters the grid's model down to the one matching file; clearing it brings
    // back all five rows.
    FDialog->SearchField()->setText(QStringLiteral("noexport"));
    EXPECT_EQ(FDialog->Grid()->model()->rowCount(), 1);
    FDialog->SearchField()->clear();
    EXPECT_EQ(FDialog->Grid()->model()->rowCount(), 5);
}

// actConfigSave writes the grid layout to cols.json under grid.columns. A hidden column is stored
// with visible false and no width, and a visible one with its width. actConfigLoad then restores
// both after they were changed.
TEST(MainWindow, ColumnLayoutToColsJsonAndBack)
{
    THostFixture lFixture;
    lFixture.InstallLibrary(QStringLiteral("goodmodule"));
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    TformMain &lMain = lFixture.Main();
    lMain.ActivateModule(4711);
    TDataGrid *lGrid = lMain.DataGrid();
    // The goodmodule data gives the grid three columns, the second bound to the field "name".
    ASSERT_EQ(lGrid->ColumnCount(), 3);
    lGrid->Column(1)->SetVisible(false);
    lGrid->Column(2)->SetWidth(123);
    lMain.findChild<QAction *>(QStringLiteral("actConfigSave"))->trigger();
    QFile lFile(lFixture.File(QStringLiteral("cols.json")));
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    const QJsonArray lColumns =
        QJsonDocument::fromJson(lFile.readAll()).object().value(QStringLiteral("grid")).toObject().value(QStringLiteral("columns")).toArray();
    ASSERT_EQ(lColumns.size(), 3);
    EXPECT_EQ(lColumns.at(1).toObject().value(QStringLiteral("fieldname")).toString(), QStringLiteral("name"));
    EXPECT_EQ(lColumns.at(1).toObject().value(QStringLiteral("index")).toInt(), 1);
    EXPECT_FALSE(lColumns.at(1).toObject().value(QStringLiteral("visible")).toBool());
    EXPECT_FALSE(lColumns.at(1).toObject().contains(QStringLiteral("width")));
    EXPECT_EQ(lColumns.at(2).toObject().value(QStringLiteral("width")).toInt(), 123);

    lGrid->Column(1)->SetVisible(true);
    lGrid->Column(2)->SetWidth(50);
    lMain.findChild<QAction *>(QStringLiteral("actConfigLoad"))->trigger();
    EXPECT_FALSE(lGrid->Column(1)->Visible());
    EXPECT_EQ(lGrid->Column(2)->Width(), 123);
}

// With ConfirmSink answering no, nothing is removed: one settings row and three registry entries,
// the two added plus the program's own database. With yes, settings are emptied, only
// "db:sqlite:zentrive" stays registered and no error is logged.
TEST(MainWindow, ResetAsksFirstThenRemovesSettingsAndRegistryEntries)
{
    THostFixture lFixture;
    lFixture.Exec(QStringLiteral("INSERT INTO settings (short, caption, settingstype, data, active) VALUES ('db:x', 'x', 'db', '{}', 1)"));
    lFixture.Registry()->Add(QStringLiteral("db:x"), zentriveConnection()->Caption(QStringLiteral("db:x"))->ConnType(ctDB));
    lFixture.Registry()->Add(QStringLiteral("ssh:y"), zentriveConnection()->Caption(QStringLiteral("ssh:y"))->ConnType(ctSSH));
    TformMain &lMain = lFixture.Main();
    // ConfirmSink is a static hook standing in for the confirmation box; it is reset to null after
    // use so later tests see the normal dialog.
    TformMain::ConfirmSink() = [](QWidget *, const QString &, const QString &) { return false; };
    lMain.BetaRemoveEverything();
    EXPECT_EQ(lFixture.Count(QStringLiteral("SELECT count(*) FROM settings")), 1);
    EXPECT_EQ(lFixture.Registry()->Count(), 3);
    TformMain::ConfirmSink() = [](QWidget *, const QString &, const QString &) { return true; };
    lMain.BetaRemoveEverything();
    TformMain::ConfirmSink() = nullptr;
    EXPECT_EQ(lFixture.Count(QStringLiteral("SELECT count(*) FROM settings")), 0);
    EXPECT_EQ(lFixture.Registry()->Keys(), QStringList({QStringLiteral("db:sqlite:zentrive")}));
    EXPECT_TRUE(lFixture.Errors().isEmpty()) << lFixture.Errors().join(QLatin1Char('\n')).toStdString();
}

TEST(MainWindow, WithoutServicesItOpensTheDataModuleOfTheProgramFolder)
{
    THostFixture lFixture;
    lFixture.InstallLibrary(QStringLiteral("goodmodule"));
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    // A TformMain built without the fixture's services opens the program folder's data module
    // itself, which registers the "db:sqlite:zentrive" connection that the module then shares.
    auto lMain = std::make_unique<TformMain>();
    lMain->InitializeWindow();
    ASSERT_TRUE(lMain->DataModule());
    EXPECT_TRUE(lMain->Services()->Connections()->ContainsKey(QStringLiteral("db:sqlite:zentrive")));
    EXPECT_EQ(lMain->FModuleCount, 1);
    ASSERT_TRUE(lMain->FocusTreeNode(14711));
    ASSERT_TRUE(lMain->Modules().Current());
    EXPECT_EQ(lMain->Modules().Current()->Connections(), lMain->Services()->Connections());
    // Destroying the window has to release the module and unmap its library.
    lMain.reset();
    EXPECT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
    EXPECT_TRUE(lFixture.Errors().isEmpty()) << lFixture.Errors().join(QLatin1Char('\n')).toStdString();
}

TEST(MainWindow, AFailedSettingsRowKeepsTheStartupLogOpenUntilClosed)
{
    struct Case
    {
        const char *Name;
        const char *Data; // of one active database row; none: no row
        bool StaysOpen;
    };
    // Without a settings row the start-up log closes on its timer. A row whose data is not JSON
    // adds an error line and switches the log to stay open until the user closes it, while start
    // still completes.
    const Case cases[] = {{"no rows", nullptr, false}, {"broken row", "kein JSON", true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        THostFixture lFixture;
        lFixture.InstallLibrary(QStringLiteral("goodmodule"));
        lFixture.AddModule(4711, QStringLiteral("goodmodule"));
        // The data is placed between the quotes of the SQL literal through %1.
        if (k.Data)
            lFixture.Exec(QStringLiteral("INSERT INTO settings (short, caption, settingstype, data, active) "
                                         "VALUES ('db:mysql:kaputt', 'Kaputt', 'db', '%1', 1)")
                              .arg(QLatin1String(k.Data)));
        auto lMain = std::make_unique<TformMain>();
        lMain->show();
        lMain->InitializeWindow();
        TformInit *lLog = formInitInstance();
        ASSERT_NE(lLog, nullptr);
        EXPECT_TRUE(lLog->isVisible());
        // The start went on: the tree is there.
        EXPECT_TRUE(lMain->FInitialized);
        if (!k.StaysOpen) {
            // The case without a row ends once the log has hidden itself; the remaining checks
            // concern only the failed row.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !lLog->isVisible(); }, 5000));
            continue;
        }
        EXPECT_TRUE(lLog->Lines().contains(
            QStringLiteral("Datenbank-Verbindung zu \"Kaputt\" konnte nicht hergestellt werden: die gespeicherten "
                           "Einstellungen sind kein gültiges JSON")))
            << lLog->Lines().join('\n').toStdString();
        // 1500 ms is longer than the case without a row takes to close, so the log still being
        // visible shows that no timer is running.
        QTest::qWait(1500);
        EXPECT_TRUE(lLog->isVisible());
        ASSERT_TRUE(lLog->CloseButton()->isVisible());
        QTest::mouseClick(lLog->CloseButton(), Qt::LeftButton);
        EXPECT_FALSE(lLog->isVisible());
    }
}

// The window is sized, shown and exposed, and events are processed before measuring, so the tree
// rows have real geometry.
TEST(MainWindow, GridPageMarksTheFocusedRowInItsRowIndicator)
{
    THostFixture lFixture;
    lFixture.InstallLibrary(QStringLiteral("goodmodule"));
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    TformMain &lMain = lFixture.Main();
    lMain.resize(1000, 700);
    lMain.show();
    lMain.ActivateModule(4711);
    TDataGrid *lGrid = lMain.DataGrid();
    ASSERT_TRUE(lGrid->RowIndicatorVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lMain));
    QApplication::processEvents();
    QTreeView *lTree = lGrid->Tree();
    // The strip sits left of the rows and its marker covers the focused row's height.
    auto lRowTop = [&](int mRow) {
        return lTree->viewport()->mapTo(lGrid, QPoint(0, lTree->visualRect(lGrid->RowIndex(mRow)).top())).y();
    };
    // Rows are visited out of order so that the marker has to move both up and down.
    for (int lRow : {2, 0, 3}) {
        SCOPED_TRACE(lRow);
        lGrid->SetFocusedRow(lRow);
        const QRect lMarker = lGrid->RowIndicatorMarker();
        ASSERT_FALSE(lMarker.isEmpty());
        // Marker coordinates are relative to the tree's top, so its top is added to find the strip
        // widget under the marker's centre in the grid.
        const QWidget *lStrip = lGrid->childAt(lMarker.center().x() + 0, lMarker.center().y() + lTree->geometry().top());
        EXPECT_NE(lStrip, nullptr);
        EXPECT_LT(lMarker.right(), lTree->geometry().left());
        EXPECT_EQ(lMarker.top() + lTree->geometry().top(), lRowTop(lRow));
        EXPECT_EQ(lMarker.height(), lTree->visualRect(lGrid->RowIndex(lRow)).height());
    }
    // Setting ZT_SHOT_DIR saves a screenshot of the window; without it the test takes no picture.
    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/host-grid-rowindicator.png"));
    }
    // No focused row, no marker.
    lGrid->Tree()->selectionModel()->clearCurrentIndex();
    EXPECT_TRUE(lGrid->RowIndicatorMarker().isEmpty());
}

// Category 2 gets module 12 so that its node exists in the tree. Module 4711 is then dropped onto
// the category node with colId "20000".
TEST(MainWindow, LastModuleIDAfterADragToAnotherCategory)
{
    THostFixture lFixture;
    lFixture.Exec(QStringLiteral("INSERT INTO categories (id, caption, active) VALUES (2, 'Andere', 1)"));
    lFixture.InstallLibrary(QStringLiteral("goodmodule"));
    lFixture.AddModule(4711, QStringLiteral("goodmodule"));
    // Only categories with an active module are shown.
    lFixture.AddModule(12, QStringLiteral("goodmodule12"), 2, 1, QStringLiteral("Zweites"));
    zt::test::copyFile(lFixture.File(QStringLiteral("moduledir/goodmodule.so")), lFixture.File(QStringLiteral("moduledir/goodmodule12.so")));
    {
        TformMain &lMain = lFixture.Main();
        lMain.InitializeWindow();
        ASSERT_TRUE(lMain.FocusTreeNode(14711));
        const auto lTarget = lMain.TreeList()->findItems(QStringLiteral("20000"), Qt::MatchExactly | Qt::MatchRecursive,
                                                         TformMain::colId);
        ASSERT_EQ(lTarget.size(), 1);
        lMain.DropOnNode(lTarget.first());
        lFixture.ResetMain();
    }
    // The node id written still holds the old category.
    EXPECT_EQ(kz::kzIniFile()->ReadInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), 0), 14711);
    {
        TformMain &lMain = lFixture.Main();
        lMain.InitializeWindow();
        // The next start still finds module 4711, now under node 24711, and writes that new node
        // at teardown.
        EXPECT_EQ(lMain.FocusedNodeID(), 24711);
        EXPECT_EQ(lMain.FocusedModuleID(), 4711);
        lFixture.ResetMain();
    }
    EXPECT_EQ(kz::kzIniFile()->ReadInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), 0), 24711);
}

// The capture is created before InitializeWindow so that it sees the first line. Each captured
// line is JSON, and the first must be the one clearing the viewer; counting quoted "clear" shows
// it is sent exactly once.
TEST(MainWindow, StartUpClearsTheLogViewerFirst)
{
    THostFixture lFixture;
    TformMain &lMain = lFixture.Main();
    kz::TkzLogCapture lLog;
    lMain.InitializeWindow();
    ASSERT_FALSE(lLog.Lines().isEmpty());
    const QJsonObject lFirst = QJsonDocument::fromJson(lLog.Lines().first().toUtf8()).object();
    EXPECT_EQ(lFirst.value(QStringLiteral("level")).toString(), QStringLiteral("clear"));
    EXPECT_EQ(lFirst.value(QStringLiteral("title")).toString(), QStringLiteral("Log-Anzeige geleert"));
    // Once only.
    int lClears = 0;
    for (const QString &lLine : lLog.Lines())
        lClears += lLine.contains(QStringLiteral("\"clear\"")) ? 1 : 0;
    EXPECT_EQ(lClears, 1);
}

TEST(HostApplication, StandardButtonsSpeakGerman)
{
    QTranslator lTranslator;
    // The helper installs Qt's German translations into lTranslator; the "&" mnemonic is removed
    // before comparing the button text.
    ASSERT_TRUE(InstallGermanQtTranslations(lTranslator)) << "qt6-translations-l10n missing";
    QMessageBox lBox(QMessageBox::Warning, QStringLiteral("Bestätigung"), QStringLiteral("?"),
                     QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(lBox.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Abbrechen"));
    // Once the translator is removed, a newly built box shows the untranslated "Cancel".
    QCoreApplication::removeTranslator(&lTranslator);
    QMessageBox lUntranslated(QMessageBox::Warning, QString(), QString(), QMessageBox::Cancel);
    EXPECT_EQ(lUntranslated.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Cancel"));
}
