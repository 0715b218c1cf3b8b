// plugbase loaded by the real host from moduledir of a temporary program folder: the grid over
// table `modules`, switching modules on and off (`noclose` guard), renaming, and the scan of
// moduledir. With ZT_SHOT_DIR set the window is saved as <ZT_SHOT_DIR>/plugbase-host.png.
#include "tests/support/hostedmodule.h"

#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"
#include "framework/files/zentrivelibrarycheck.h"
#include "framework/helpers/zentrivemoduleloader.h"
#include "host/tmain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zt::test;

namespace {

const QString cLibrary = QStringLiteral("mgmt_plug_plugbase");

// Handles the next modal dialog with mAnswer and records what it showed.
class TDialogAnswer
{
public:
    // Starts polling at once, so the object must exist before the action that opens the dialog is
    // triggered. The timer can only fire while an event loop runs, such as the modal dialog's own
    // loop entered by that action. Because the timer is a member, answering stops when the object
    // goes out of scope, which is why the tests put it in its own block.
    explicit TDialogAnswer(std::function<void(QWidget *)> mAnswer) : FAnswer(std::move(mAnswer))
    {
        // Polls every 10 ms, so a dialog is usually handled within a few ticks of opening.
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *lModal = QApplication::activeModalWidget();
            // Ticks with no modal dialog open do nothing, and the timer keeps polling.
            if (!lModal)
                return;
            // Records the text before the answer closes the dialog. If the answer leaves the
            // dialog open, the next tick records the same dialog again, so a test expecting
            // exactly one entry also checks that its answer closed the dialog.
            if (auto *lBox = qobject_cast<QMessageBox *>(lModal))
                Texts << lBox->text();
            // An input dialog is recorded as "title|label|value", so for example the rename prompt
            // shows as "Änderung|Neuer Anzeigename|Alt" before any change.
            if (auto *lInput = qobject_cast<QInputDialog *>(lModal))
                Texts << lInput->windowTitle() + QLatin1Char('|') + lInput->labelText() + QLatin1Char('|') +
                             lInput->textValue();
            // The answer gets the bare widget; the tests cast it to QDialog or QInputDialog
            // themselves, so the answer must match the kind of dialog expected.
            FAnswer(lModal);
        });
        FTimer.start();
    }
    // One entry per tick that saw a message box or input dialog, in the order seen.
    QStringList Texts;

private:
    std::function<void(QWidget *)> FAnswer;
    // Destroyed with the object, which stops the polling at the end of the enclosing scope.
    QTimer FTimer;
};

// Each test gets its own hosted plugbase in a temporary program folder, with the host's module
// list event counted from the moment the grid is opened.
class PlugbaseHost : public ::testing::Test
{
protected:
    // Installs first, so the row for id 1005 exists when the UPDATE runs.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(H.Install());
        // Marks plugbase's own row (id 1005, the id given to H) as noclose, which
        // ToggleHonoursNoclose relies on when it tries to switch plugbase off.
        F.Exec("UPDATE modules SET noclose = 1, description = 'Module aktivieren' WHERE id = 1005");
    }

    // Activates plugbase in the host's main window and finds its grid.
    void open()
    {
        // Gives the main window a fixed size before activation, so the grid has the same geometry
        // on every run.
        zentrive::host::TformMain &lMain = F.Main();
        lMain.resize(1400, 800);
        ASSERT_NO_FATAL_FAILURE(H.Activate());
        // Form is a reference to H.Form, so it already holds the form that Activate just set.
        Grid = Form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
        ASSERT_NE(Grid, nullptr);
        // Count the events while the host still gets them.
        auto lHost = Module->Events().FOnModuleListChanged;
        Module->Events().FOnModuleListChanged = [this, lHost](zentrive::IzentriveModule *mSender) {
            ++ListChanged;
            if (lHost)
                lHost(mSender);
        };
    }
    // Returns nullptr when no action has that object name; the callers trigger it directly, so a
    // missing name fails there.
    QAction *action(const char *mName) { return Form->findChild<QAction *>(QString::fromLatin1(mName)); }
    // Searches the grid's visible rows by the value of the id column. It returns -1 when the id is
    // not shown, for example after a scan that did not register it.
    int rowOf(qint64 mID)
    {
        for (int r = 0; r < Grid->RowCount(); ++r)
            if (Grid->Value(Grid->RowIndex(r), QStringLiteral("id")).toLongLong() == mID)
                return r;
        return -1;
    }
    QString active(qint64 mID)
    {
        QSqlQuery q(F.Db()->database());
        q.exec(QStringLiteral("SELECT active FROM modules WHERE id = %1").arg(mID));
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // Clicks the check box of the `active` column in the row of mID.
    void clickActive(qint64 mID)
    {
        // Focuses the row first, then finds the model index of the active cell by field name, so
        // the click still lands correctly if columns are hidden or reordered.
        Grid->SetFocusedRow(rowOf(mID));
        const int lColumn = Grid->ColumnByFieldName(QStringLiteral("active"))->ModelIndex();
        const QModelIndex lIndex = Grid->RowIndex(rowOf(mID)).siblingAtColumn(lColumn);
        // Scrolls first because a cell outside the viewport gives an invalid rectangle, which the
        // ASSERT below turns into a fatal failure instead of a click in the wrong place.
        Grid->Tree()->scrollTo(lIndex);
        const QRect lRect = Grid->Tree()->visualRect(lIndex);
        ASSERT_TRUE(lRect.isValid());
        // A real mouse click on the cell centre, so the test goes through the grid's own check box
        // handling.
        QTest::mouseClick(Grid->Tree()->viewport(), Qt::LeftButton, {}, lRect.center());
    }
    // dxBarButton4 acts on the focused row, so the row is focused before it is triggered.
    void toggle(qint64 mID)
    {
        Grid->SetFocusedRow(rowOf(mID));
        action("dxBarButton4")->trigger();
    }

    // The third value ends up as the module's CategoryID, which GridListsTheRegistryWithFooter
    // expects to be 13.
    THostedModule H{{1005, cLibrary, 13, QStringLiteral("Module"), QStringLiteral("Admin: Module einrichten")}};
    // References into H, so the test bodies can use short names. Form is a reference to the
    // pointer, so it also sees the value that Activate sets later.
    THostFixture &F = H.Fixture;
    zentrive::IzentriveModulePtr &Module = H.Module;
    QWidget *&Form = H.Form;
    // Stays null until open() finds the grid.
    kz::TkzGridView *Grid = nullptr;
    // Counts module list events since open(), so each test measures differences from there.
    int ListChanged = 0;
};

} // namespace

// The grid holds plugbase plus the two added rows, sorted by filename: "mgmt_plug_plugbase" <
// "p7_dumps_gridshipper" < "p7_post_consentmail", so plugbase is row 0 and the gridshipper is row
// 1.
TEST_F(PlugbaseHost, GridListsTheRegistryWithFooter)
{
    F.AddModule(2001, QStringLiteral("p7_post_consentmail"), 13, 0, QStringLiteral("P7: Email-Freigaben"));
    F.AddModule(2002, QStringLiteral("p7_dumps_gridshipper"), 13, 1, QStringLiteral("Tabellen – Müller's Export"));
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(Module->Info().Filename(), cLibrary);
    EXPECT_EQ(Module->Info().Caption(), QStringLiteral("Admin: Module einrichten"));
    EXPECT_EQ(Module->Info().CategoryID(), 13);
    EXPECT_GT(Module->Info().Filesize(), 0);
    EXPECT_EQ(Grid->RowCount(), 3);
    // Sorted by file name.
    EXPECT_EQ(Grid->Value(Grid->RowIndex(0), "filename").toString(), cLibrary);
    EXPECT_EQ(Grid->Value(Grid->RowIndex(2), "filename").toString(), QStringLiteral("p7_post_consentmail"));
    // A caption with a dash, an umlaut and an apostrophe is shown exactly as stored.
    EXPECT_EQ(Grid->Value(Grid->RowIndex(1), "caption").toString(), QStringLiteral("Tabellen – Müller's Export"));
    EXPECT_EQ(Grid->SummaryText(Grid->FooterSummaries().front()), QStringLiteral("3 Module"));
    EXPECT_EQ(Grid->ColumnByFieldName("caption")->Width(), 160);
    EXPECT_EQ(Grid->ColumnByFieldName("filename")->Width(), 120);
    // The "ID" column holds the row check box and the footer's count: both stay readable.
    EXPECT_GE(Grid->ColumnByFieldName("id")->Width(), 24);
    // The id column must be wider in pixels than the footer text "3 Module" drawn in the grid's
    // font, so the count is not cut off.
    EXPECT_GT(Grid->ColumnByFieldName("id")->Width(),
              Grid->fontMetrics().horizontalAdvance(QStringLiteral("3 Module")));
    EXPECT_EQ(Grid->ColumnByFieldName("id")->Caption(), QStringLiteral("ID"));
    EXPECT_EQ(Grid->ColumnByFieldName("filename")->Caption(), QStringLiteral("Modul"));
    EXPECT_FALSE(Grid->ColumnByFieldName("catid")->Visible());
    EXPECT_FALSE(Grid->ColumnByFieldName("version")->Visible());
    EXPECT_TRUE(Grid->ColumnByFieldName("active")->Visible());
    EXPECT_TRUE(Grid->CheckBoxSelection());
    // Each of the four toolbar actions must exist and use its text as its tool tip.
    for (const char *lName : {"dxBarButton4", "dxBarButton5", "dxBarButton1", "dxBarButton2"}) {
        ASSERT_NE(action(lName), nullptr) << lName;
        EXPECT_EQ(action(lName)->toolTip(), action(lName)->text());
    }
    EXPECT_EQ(action("dxBarButton4")->text(), QStringLiteral("Modul aktivieren / deaktivieren"));
    EXPECT_EQ(action("dxBarButton5")->text(), QStringLiteral("Modulbezeichnung ändern"));
    EXPECT_EQ(action("dxBarButton1")->text(), QStringLiteral("Nach neuen Module scannen"));
    // The host's result set: all rows of the table.
    Module->RefreshData();
    ASSERT_NE(Module->ResultSet(), nullptr);
    EXPECT_EQ(Module->ResultSet()->RecordCount(), 3);

    // The screenshot is taken only when ShotDir() is not empty; the window is shown first so there
    // is something to grab.
    if (!THostedModule::ShotDir().isEmpty()) {
        F.Main().show();
        H.SaveShot(QStringLiteral("plugbase-host.png"));
    }
}

TEST_F(PlugbaseHost, EmptyRegistryShowsZeroModules)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The rows are deleted behind the grid's back; only the scan below reads the table again.
    F.Exec("DELETE FROM modules");
    action("dxBarButton1")->trigger(); // re-reads; moduledir holds only plugbase itself
    // plugbase registers itself again: its library lies in moduledir.
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules"), 1);
    F.Exec("DELETE FROM modules");
    // Removes the folder and then recreates it empty, so the next scan finds an existing folder
    // with no libraries instead of a missing one.
    QDir(F.File("moduledir")).removeRecursively();
    QDir().mkpath(F.File("moduledir"));
    action("dxBarButton1")->trigger();
    EXPECT_EQ(Grid->RowCount(), 0);
    EXPECT_EQ(Grid->SummaryText(Grid->FooterSummaries().front()), QStringLiteral("0 Module"));
    // Switching without a row changes nothing, the host still reloads its tree.
    const int lEvents = ListChanged;
    // With no rows there is nothing to switch, but the action still sends one module list event.
    action("dxBarButton4")->trigger();
    EXPECT_EQ(ListChanged, lEvents + 1);
}

TEST_F(PlugbaseHost, ToggleHonoursNoclose)
{
    F.AddModule(2001, QStringLiteral("p7_post_consentmail"), 13, 1);
    F.AddModule(2002, QStringLiteral("p7_dumps_gridshipper"), 13, 0);
    // The two raw INSERTs give values that AddModule is not used for: a NULL active and the value
    // 7.
    F.Exec("INSERT INTO modules (id, catid, filename, caption, active) VALUES (2003, 13, 'p7_x_empty', 'Leer', NULL)");
    F.Exec("INSERT INTO modules (id, catid, filename, caption, active) VALUES (2004, 13, 'p7_x_other', 'Anders', 7)");
    ASSERT_NO_FATAL_FAILURE(open());

    struct
    {
        qint64 id;
        const char *before, *after;
        int events;
    } const lCases[] = {{2001, "1", "0", 1}, {2002, "0", "1", 1}, {2003, "", "1", 1}, {2004, "7", "7", 1}};
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(active(c.id), QString::fromLatin1(c.before));
        const int lEvents = ListChanged;
        toggle(c.id);
        EXPECT_EQ(active(c.id), QString::fromLatin1(c.after));
        EXPECT_EQ(ListChanged - lEvents, c.events);
    }

    // plugbase itself (noclose 1) stays on, with the message, and no event.
    TDialogAnswer lOk([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    const int lEvents = ListChanged;
    toggle(1005);
    EXPECT_EQ(active(1005), QStringLiteral("1"));
    // When the module cannot be switched off, no event is sent, so the count is unchanged.
    EXPECT_EQ(ListChanged, lEvents);
    EXPECT_EQ(lOk.Texts, QStringList{QStringLiteral("Dieses Module kann nicht deaktiviert werden.")});
    // Checks that the host logged no error while these switches were made.
    EXPECT_TRUE(F.Errors().isEmpty()) << F.Errors().join('\n').toStdString();
}

TEST_F(PlugbaseHost, CheckBoxHonoursNoclose)
{
    F.AddModule(2001, QStringLiteral("p7_post_consentmail"), 13, 1);
    // The noclose flag is set after AddModule, because the row must exist first.
    F.Exec("UPDATE modules SET noclose = 1 WHERE id = 2001");
    F.AddModule(2002, QStringLiteral("p7_dumps_gridshipper"), 13, 1);
    ASSERT_NO_FATAL_FAILURE(open());
    // The window is shown because clickActive clicks the grid's viewport with the mouse.
    F.Main().show();

    // An ordinary module: off and on again, each change posted with an event.
    ASSERT_NO_FATAL_FAILURE(clickActive(2002));
    EXPECT_EQ(active(2002), QStringLiteral("0"));
    EXPECT_EQ(ListChanged, 1);
    // A second click on the same cell turns the module on again, and the event count rises to 2.
    ASSERT_NO_FATAL_FAILURE(clickActive(2002));
    EXPECT_EQ(active(2002), QStringLiteral("1"));
    EXPECT_EQ(ListChanged, 2);

    // noclose: the message, the row stays active, no event.
    {
        TDialogAnswer lOk([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
        ASSERT_NO_FATAL_FAILURE(clickActive(2001));
        EXPECT_EQ(lOk.Texts, QStringList{QStringLiteral("Dieses Module kann nicht deaktiviert werden.")});
    }
    EXPECT_EQ(active(2001), QStringLiteral("1"));
    // Both the table and the grid cell stay at "1" after the refused click.
    EXPECT_EQ(Grid->Value(Grid->RowIndex(rowOf(2001)), "active").toString(), QStringLiteral("1"));
    EXPECT_EQ(ListChanged, 2);
    // Switched off in the table, it may be switched on again by the check box.
    F.Exec("UPDATE modules SET active = 0 WHERE id = 2001");
    action("dxBarButton1")->trigger(); // re-reads the grid
    const int lEvents = ListChanged;
    ASSERT_NO_FATAL_FAILURE(clickActive(2001));
    EXPECT_EQ(active(2001), QStringLiteral("1"));
    EXPECT_EQ(ListChanged, lEvents + 1);
}

TEST_F(PlugbaseHost, Rename)
{
    F.AddModule(2001, QStringLiteral("p7_post_consentmail"), 13, 1, QStringLiteral("Alt"));
    ASSERT_NO_FATAL_FAILURE(open());
    // dxBarButton5 renames the focused row, so the row is focused before either trigger.
    Grid->SetFocusedRow(rowOf(2001));
    {
        TDialogAnswer lCancel([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        action("dxBarButton5")->trigger();
        // The prompt shows its title, its label and the current caption as its starting value.
        EXPECT_EQ(lCancel.Texts, QStringList{QStringLiteral("Änderung|Neuer Anzeigename|Alt")});
    }
    // Cancelling the prompt leaves the caption as it was.
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE id = 2001 AND caption = 'Alt'"), 1);
    {
        TDialogAnswer lNew([](QWidget *w) {
            auto *lInput = static_cast<QInputDialog *>(w);
            lInput->setTextValue(QStringLiteral("Zustimmungen – O'Brien & Söhne"));
            lInput->accept();
        });
        action("dxBarButton5")->trigger();
    }
    QSqlQuery q(F.Db()->database());
    ASSERT_TRUE(q.exec("SELECT caption FROM modules WHERE id = 2001") && q.next());
    // The new caption, with an apostrophe, an ampersand and umlauts, is stored exactly as typed.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Zustimmungen – O'Brien & Söhne"));
    // Renaming fires no event.
    EXPECT_EQ(ListChanged, 0);
}

TEST_F(PlugbaseHost, ScanRegistersNewLibrariesInactive)
{
    // The prebuilt scan libraries come from ZT_PLUGBASE_SCAN_DIR; without it the test fails at
    // once.
    const QString lScan = qEnvironmentVariable("ZT_PLUGBASE_SCAN_DIR");
    ASSERT_FALSE(lScan.isEmpty());
    for (const char *lName : {"tst_scan_alpha", "tst_scan_beta", "Tst_Scan_Gamma"})
        ASSERT_TRUE(zt::test::copyFile(lScan + "/" + lName + ".so", F.File(QStringLiteral("moduledir/%1.so").arg(lName))));
    {
        // A file with the library suffix whose content is not a loadable library.
        QFile lBroken(F.File("moduledir/tst_scan_broken.so"));
        ASSERT_TRUE(lBroken.open(QIODevice::WriteOnly));
        lBroken.write("kein ELF");
    }
    // The capitalised library is registered already, in lower case.
    F.AddModule(9103, QStringLiteral("tst_scan_gamma"), 7, 1);
    // lLog refers to the capture's own list, so it also holds lines logged after this point.
    kz::TkzLogCapture lCapture;
    const QStringList &lLog = lCapture.Lines();
    ASSERT_NO_FATAL_FAILURE(open());
    // Before any scan the grid shows plugbase and gamma only.
    ASSERT_EQ(Grid->RowCount(), 2);

    // The scan runs twice. The second run must add nothing: both runs end with 4 rows and each
    // sends one event.
    for (int lRun = 0; lRun < 2; ++lRun) {
        SCOPED_TRACE(lRun);
        const int lEvents = ListChanged;
        action("dxBarButton1")->trigger();
        EXPECT_EQ(ListChanged, lEvents + 1);
        EXPECT_EQ(Grid->RowCount(), 4);
        EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules"), 4);
        // Alpha and beta get ids 9101 and 9102, and are stored as inactive with moduletype 1.
        EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE id IN (9101, 9102) AND active = 0 AND moduletype = 1"), 2);
        // The case-insensitive count proves that the capitalised gamma file added no second row.
        EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE lower(filename) = 'tst_scan_gamma'"), 1);
        EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE filename LIKE '%broken%'"), 0);
    }
    // A newly registered library is given the caption "Scan " followed by its file name.
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE filename = 'tst_scan_alpha' AND caption = 'Scan tst_scan_alpha'"), 1);
    // The broken file is logged as not loadable and never registered.
    EXPECT_TRUE(lLog.filter("tst_scan_broken.so").filter("kann nicht geladen werden").size() >= 1)
        << lLog.join('\n').toStdString();
    // Nothing new: still one event, so the host reloads its tree.
    const int lEvents = ListChanged;
    // A third scan with nothing new still sends one event.
    action("dxBarButton1")->trigger();
    EXPECT_EQ(ListChanged, lEvents + 1);
}

TEST_F(PlugbaseHost, LibrariesWritableByOthersAreRefused)
{
    const QString lScan = qEnvironmentVariable("ZT_PLUGBASE_SCAN_DIR");
    const QString lAlpha = F.File("moduledir/tst_scan_alpha.so");
    const QString lBeta = F.File("moduledir/tst_scan_beta.so");
    ASSERT_TRUE(zt::test::copyFile(lScan + "/tst_scan_alpha.so", lAlpha));
    ASSERT_TRUE(zt::test::copyFile(lScan + "/tst_scan_beta.so", lBeta));
    // Alpha is made writable by its group and beta writable by others; the module loader refuses
    // both.
    QFile::setPermissions(lAlpha, QFile::permissions(lAlpha) | QFileDevice::WriteGroup);
    QFile::setPermissions(lBeta, QFile::permissions(lBeta) | QFileDevice::WriteOther);
    // The refusal text names the file and the reason "beschreibbar".
    EXPECT_TRUE(zentrive::ModuleLibraryRefusal(lAlpha).contains("tst_scan_alpha.so"));
    EXPECT_TRUE(zentrive::ModuleLibraryRefusal(lAlpha).contains(QStringLiteral("beschreibbar")));

    // The host's loader refuses them too.
    const zentrive::TModuleLoadResult lLoaded = zentrive::TModuleLoader::Load(lBeta);
    EXPECT_EQ(lLoaded.Module, nullptr);
    EXPECT_TRUE(lLoaded.Error.contains("tst_scan_beta.so")) << lLoaded.Error.toStdString();

    kz::TkzLogCapture lCapture;
    const QStringList &lLog = lCapture.Lines();
    ASSERT_NO_FATAL_FAILURE(open());
    action("dxBarButton1")->trigger();
    // The scan registers neither refused library and logs the refusal.
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE id IN (9101, 9102)"), 0);
    EXPECT_FALSE(lLog.filter("tst_scan_alpha.so").filter(QStringLiteral("beschreibbar")).isEmpty());

    // A module folder writable by others: nothing is loaded from it, the user is told.
    QFile::setPermissions(lAlpha, QFile::permissions(lAlpha) & ~QFileDevice::WriteGroup);
    const QString lDir = F.File("moduledir");
    QFile::setPermissions(lDir, QFile::permissions(lDir) | QFileDevice::WriteOther);
    {
        TDialogAnswer lOk([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
        action("dxBarButton1")->trigger();
        // The scan shows exactly one message, naming the module folder, and registers nothing.
        ASSERT_EQ(lOk.Texts.size(), 1);
        EXPECT_TRUE(lOk.Texts.first().contains(QStringLiteral("Modulordner"))) << lOk.Texts.first().toStdString();
    }
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE id IN (9101, 9102)"), 0);
    // The loader now refuses alpha too, although the file itself is no longer writable by others.
    EXPECT_FALSE(zentrive::TModuleLoader::Load(lAlpha).Error.isEmpty());
    // Restores the folder's mode after the checks.
    QFile::setPermissions(lDir, QFile::permissions(lDir) & ~QFileDevice::WriteOther);
}

TEST_F(PlugbaseHost, TestButtonLogsGroupsAndCategories)
{
    {
        // A constants file with a 'groups' region holding two commented group lines, which the
        // test button reads.
        QFile f(F.File("zentrive.constants"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{$REGION 'groups'}\n//  cgc_admin;         // Administration\n//  cgc_p7;            // Campus\n"
                "{$ENDREGION}\n");
    }
    ASSERT_NO_FATAL_FAILURE(open());
    kz::TkzLogCapture lCapture;
    action("dxBarButton2")->trigger();
    EXPECT_TRUE(lCapture.Contains("groups")) << lCapture.Lines().join('\n').toStdString();
    // Either form passes: the two names on consecutive lines, or both present anywhere in the log.
    EXPECT_TRUE(lCapture.Contains("admin\np7") || (lCapture.Contains("admin") && lCapture.Contains("p7")));
    EXPECT_TRUE(lCapture.Contains("cats"));
    // The test button only logs; it sends no module list event.
    EXPECT_EQ(ListChanged, 0);
}

TEST_F(PlugbaseHost, TestButtonEndsWithTheFileErrorWithoutConstantsFile)
{
    // Without the file, the test button ends with one message naming the file instead of logging
    // groups and categories.
    QFile::remove(F.File("zentrive.constants"));
    ASSERT_NO_FATAL_FAILURE(open());
    kz::TkzLogCapture lCapture;
    TDialogAnswer lOk([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    action("dxBarButton2")->trigger();
    ASSERT_EQ(lOk.Texts.size(), 1);
    EXPECT_TRUE(lOk.Texts.first().contains(QStringLiteral("zentrive.constants"))) << lOk.Texts.first().toStdString();
    EXPECT_TRUE(lOk.Texts.first().contains(QStringLiteral("kann nicht gelesen werden")))
        << lOk.Texts.first().toStdString();
    // Nothing was logged as if the file had been read.
    EXPECT_FALSE(lCapture.Contains("cats")) << lCapture.Lines().join('\n').toStdString();
}

TEST_F(PlugbaseHost, FailedScanStillShowsTheTableAndTellsTheHost)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Only plugbase is shown before the row is added behind the grid's back.
    ASSERT_EQ(Grid->RowCount(), 1);
    // A row another program wrote meanwhile; the scan then fails on the module folder.
    F.AddModule(2001, QStringLiteral("p7_post_consentmail"), 13, 0);
    const QString lDir = F.File("moduledir");
    // A module folder writable by others makes the scan fail with one message.
    QFile::setPermissions(lDir, QFile::permissions(lDir) | QFileDevice::WriteOther);
    {
        TDialogAnswer lOk([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
        action("dxBarButton1")->trigger();
        EXPECT_EQ(lOk.Texts.size(), 1);
    }
    QFile::setPermissions(lDir, QFile::permissions(lDir) & ~QFileDevice::WriteOther);
    // Even when the scan fails, the grid re-reads the table and shows the added row, and the host
    // gets one event.
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(ListChanged, 1);
}

TEST_F(PlugbaseHost, ScanShowsALibraryWhoseIdAnotherRowHas)
{
    const QString lScan = qEnvironmentVariable("ZT_PLUGBASE_SCAN_DIR");
    ASSERT_TRUE(zt::test::copyFile(lScan + "/tst_scan_alpha.so", F.File("moduledir/tst_scan_alpha.so")));
    ASSERT_TRUE(zt::test::copyFile(lScan + "/tst_scan_beta.so", F.File("moduledir/tst_scan_beta.so")));
    // The id of tst_scan_alpha belongs to another module.
    F.AddModule(9101, QStringLiteral("tst_scan_other"), 7, 0);
    ASSERT_NO_FATAL_FAILURE(open());
    {
        TDialogAnswer lOk([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
        action("dxBarButton1")->trigger();
        ASSERT_EQ(lOk.Texts.size(), 1);
        const QString lText = lOk.Texts.first();
        // The single message names the library that was not registered and the module that already
        // holds the id.
        EXPECT_TRUE(lText.contains(QStringLiteral("tst_scan_alpha.so“ wird nicht eingetragen"))) << lText.toStdString();
        EXPECT_TRUE(lText.contains(QStringLiteral("Die Modul-ID 9101 hat schon das Modul „tst_scan_other“.")))
            << lText.toStdString();
    }
    // The other library is registered all the same, and the host reloads its tree.
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE id = 9102 AND filename = 'tst_scan_beta'"), 1);
    EXPECT_EQ(F.Count("SELECT COUNT(*) FROM modules WHERE filename = 'tst_scan_alpha'"), 0);
    EXPECT_EQ(ListChanged, 1);
}
