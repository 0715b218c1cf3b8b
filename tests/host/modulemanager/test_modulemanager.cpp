// Module manager: loading by id, binding, activation, the six events and release.
#include "tests/support/hostfixture.h"

#include "Common/base/kzexception.h"
#include "host/datagrid.h"
#include "host/formhelpers.h"
#include "host/modulemanager.h"
#include "framework/helpers/zentrivemoduleloader.h"
#include "host/tmain.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace zentrive;
using namespace zentrive::host;
using zt::test::ModuleState;
using zt::test::THostFixture;

namespace {

// Runs the Qt event loop three times, so queued work and anything it queues in turn has run before
// the checks. The OnModuleRelease tests depend on this because that release is queued, not
// immediate.
void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// One row of the load-by-id table. The test uses module id 4711 for every row and builds the
// directory and the modules row from these fields.
struct LoaderCase
{
    const char *Name;
    const char *Library;  // copied into moduledir; "" = none
    const char *Filename; // modules.filename; nullptr = no row
    const char *Expected; // part of the error; "" = loads
};

class ModuleLoaderCases : public ::testing::TestWithParam<LoaderCase>
{
};

// A success case must leave exactly one entry under 4711, state Loaded, no stored error, and a
// library that is unmapped after FreeModuleByID. A failure case must leave ModuleList empty, keep
// state Failed with the same message that LoadModuleByID returned, and make ModuleByID throw
// naming both the id and the cause.
TEST_P(ModuleLoaderCases, LoadByIdGivesModuleOrNamedReason)
{
    const LoaderCase &lCase = GetParam();
    THostFixture lFixture;
    // Only a non-empty Library is copied in, so "missingfile" gets a row that points at a file
    // that is not there.
    if (*lCase.Library)
        lFixture.InstallLibrary(QString::fromLatin1(lCase.Library));
    // A null Filename adds no row at all ("norow"). An empty string still adds a row, one with an
    // empty filename ("emptyname").
    if (lCase.Filename)
        lFixture.AddModule(4711, QString::fromLatin1(lCase.Filename));
    TformMain &lMain = lFixture.Main();
    QString lError;
    // Returns a null pointer on failure and writes the reason into lError. The message is German
    // and is matched by fragment below.
    IzentriveModulePtr lModule = TMain::LoadModuleByID(lMain, 4711, &lError);
    if (!*lCase.Expected) {
        ASSERT_TRUE(lModule) << lError.toStdString();
        EXPECT_EQ(lMain.ModuleList().value(4711), lModule);
        EXPECT_EQ(lMain.Modules().State(4711), TModuleState::Loaded);
        EXPECT_TRUE(lMain.Modules().LastError(4711).isEmpty());
        // The handle is saved before the pointer is dropped, so it can still be checked after the
        // module object is gone.
        const kz::Handle lHandle = lModule->Handle();
        EXPECT_NE(lHandle, 0u);
        // Drops the test's own reference first, so after FreeModuleByID nothing outside the
        // manager holds the module, and the library can really unload.
        lModule.reset();
        TMain::FreeModuleByID(lMain, 4711);
        EXPECT_FALSE(TModuleLoader::IsLoaded(lHandle));
        return;
    }
    // Failure must not leave a half-built entry in the host's module list.
    EXPECT_FALSE(lModule);
    EXPECT_TRUE(lMain.ModuleList().isEmpty());
    EXPECT_TRUE(lError.contains(QString::fromUtf8(lCase.Expected))) << lError.toStdString();
    // The manager keeps the failure and its cause.
    EXPECT_EQ(lMain.Modules().State(4711), TModuleState::Failed);
    EXPECT_EQ(lMain.Modules().LastError(4711), lError);
    // ModuleByID names the module and the cause, and does not crash.
    try {
        // Loading does not retry successfully here, so ModuleByID must throw instead of returning
        // null.
        TMain::ModuleByID(lMain, 4711);
        FAIL() << "no exception";
    } catch (const kz::EkzException &lRaised) {
        EXPECT_TRUE(lRaised.message().contains(QStringLiteral("4711"))) << lRaised.what();
        EXPECT_TRUE(lRaised.message().contains(QString::fromUtf8(lCase.Expected))) << lRaised.what();
    }
}

// The Name field becomes the test name suffix, for example
// Host/ModuleLoaderCases.LoadByIdGivesModuleOrNamedReason/good.
INSTANTIATE_TEST_SUITE_P(
    Host, ModuleLoaderCases,
    ::testing::Values(LoaderCase{"norow", "goodmodule", nullptr, "Kein Eintrag in der Tabelle „modules“."},
                      LoaderCase{"emptyname", "goodmodule", "", "Der Eintrag in der Tabelle „modules“ nennt keine Datei."},
                      LoaderCase{"pathname", "goodmodule", "../goodmodule", "Der Dateiname „../goodmodule“ ist ungültig."},
                      LoaderCase{"missingfile", "", "goodmodule", "fehlt"},
                      LoaderCase{"notalibrary", "notalibrary", "notalibrary", "kann nicht geladen werden"},
                      LoaderCase{"noexport", "noexport", "noexport", "exportiert „CreateZentriveModule“ nicht"},
                      LoaderCase{"good", "goodmodule", "goodmodule", ""}),
    [](const ::testing::TestParamInfo<LoaderCase> &mInfo) { return std::string(mInfo.param.Name); });

// Each name exists as a real library file, so only the filename check can reject it. The error
// must match exactly, and LoadedCount of 0 at the end shows that no library was even opened.
TEST(ModuleLoader, RowsNamingMoreThanAFileNameLoadNothing)
{
    // The libraries are there; only the names are wrong.
    THostFixture lFixture;
    // The source library comes from the build's test module directory, not from the fixture's
    // moduledir.
    const QString lGood = THostFixture::TestModulesDir() + QStringLiteral("/goodmodule.so");
    // The subdirectory is created so that "sub/goodmodule" has a real file behind it.
    ASSERT_TRUE(QDir().mkpath(lFixture.File(QStringLiteral("moduledir/sub"))));
    // The loop pre-increments, so the rows get ids 4701 to 4705, one per name.
    int lID = 4700;
    // The names use a subdirectory, a space, a semicolon, a leading "./" and a ".." step. Each
    // would reach an existing file if it were passed on unchecked.
    for (const char *lName : {"sub/goodmodule", "good module", "goodmodule;x", "./goodmodule", "sub/../goodmodule"}) {
        SCOPED_TRACE(lName);
        const QString lFile = QString::fromLatin1(lName);
        // Copies the library to moduledir/<name>.so. For "sub/../goodmodule" this path resolves to
        // moduledir/goodmodule.so.
        zt::test::copyFile(lGood, lFixture.File(QStringLiteral("moduledir/") + lFile + QStringLiteral(".so")));
        lFixture.AddModule(++lID, lFile);
        QString lError;
        EXPECT_FALSE(TMain::LoadModuleByID(lFixture.Main(), lID, &lError));
        EXPECT_EQ(lError.toStdString(), QStringLiteral("Der Dateiname „%1“ ist ungültig.").arg(lFile).toStdString());
    }
    EXPECT_EQ(TModuleLoader::LoadedCount(), 0);
}

// Calls the loader directly, without the manager. Two Loads of one file must create two separate
// module objects with separate state: renaming the first leaves the second at its default
// "Vorgabe". The mapping survives the first Unload and disappears after the second, so each Load
// holds its own reference to the library.
TEST(ModuleLoader, ExportCalledTwiceGivesTwoModules)
{
    const QString lPath = THostFixture::TestModulesDir() + QStringLiteral("/goodmodule.so");
    TModuleLoadResult lFirst = TModuleLoader::Load(lPath);
    TModuleLoadResult lSecond = TModuleLoader::Load(lPath);
    ASSERT_TRUE(lFirst.Module) << lFirst.Error.toStdString();
    ASSERT_TRUE(lSecond.Module) << lSecond.Error.toStdString();
    EXPECT_NE(lFirst.Module.get(), lSecond.Module.get());
    lFirst.Module->CurrentConfigFromJson(QStringLiteral("{\"name\":\"eins\"}"));
    EXPECT_EQ(ModuleState(lSecond.Module).value(QStringLiteral("name")).toString(), QStringLiteral("Vorgabe"));
    // Both modules are destroyed before either Unload, so no object from the library outlives its
    // code.
    lFirst.Module.reset();
    lSecond.Module.reset();
    EXPECT_TRUE(TModuleLoader::Unload(lFirst.Handle));
    EXPECT_TRUE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
    EXPECT_TRUE(TModuleLoader::Unload(lSecond.Handle));
    EXPECT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
}

// Gives the main-window tests one installed copy of goodmodule and a modules row 4711 that names
// it.
class ModuleManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFixture.InstallLibrary(QStringLiteral("goodmodule"));
        FFixture.AddModule(4711, QStringLiteral("goodmodule"));
    }
    TformMain &Main() { return FFixture.Main(); }
    THostFixture FFixture;
};

// ModuleByID loads on demand and binds the module before returning it. The module gets the
// fixture's registry, all six event handlers, an icon list and a base layout with zero horizontal
// root offset. Its handle must map to the copy in the fixture's moduledir.
TEST_F(ModuleManager, BindsHandleRegistryHandlersAndLayout)
{
    IzentriveModulePtr lModule = TMain::ModuleByID(Main(), 4711);
    EXPECT_EQ(lModule->Connections(), FFixture.Registry());
    TzentriveModuleEvents &lEvents = lModule->Events();
    EXPECT_TRUE(lEvents.FOnResultSetChanged && lEvents.FOnDataViewConfig && lEvents.FOnViewChange &&
                lEvents.FOnModuleListChanged && lEvents.FOnModuleRelease && lEvents.FOnConnectionEvent);
    EXPECT_TRUE(lModule->Layout().FIconList);
    ASSERT_TRUE(lModule->Layout().FModuleBaseLayout);
    EXPECT_EQ(lModule->Layout().FModuleBaseLayout->FRootOffsetHorz, 0);
    EXPECT_EQ(TModuleLoader::FileOf(lModule->Handle()), FFixture.File(QStringLiteral("moduledir/goodmodule.so")));
}

// A second activation of the same id loads nothing new: LoadedCount rises by one in total, Current
// stays the same object, and ModuleList has one entry. The module's own "inits" counter reaches 2,
// so every activation runs the module's init again.
TEST_F(ModuleManager, TwoActivationsLoadOnceAndInitTwice)
{
    const int lLoadedBefore = TModuleLoader::LoadedCount();
    Main().ActivateModule(4711);
    IzentriveModulePtr lFirst = Main().Modules().Current();
    Main().ActivateModule(4711);
    ASSERT_TRUE(Main().Modules().Current());
    EXPECT_EQ(Main().Modules().Current(), lFirst);
    EXPECT_EQ(TModuleLoader::LoadedCount(), lLoadedBefore + 1);
    EXPECT_EQ(Main().ModuleList().size(), 1);
    // ModuleState reads the JSON state that the test module reports about itself.
    const QJsonObject lState = ModuleState(lFirst);
    EXPECT_EQ(lState.value(QStringLiteral("inits")).toInt(), 2);
    EXPECT_TRUE(lState.value(QStringLiteral("hastables")).toBool());
}

// After activation the module's config form is the form item's control with its caption hidden.
// The grid page is shown with the module's 4 rows, the data pane is visible, and the label shows
// the row's filename without ".so". The preset controls are enabled for the module's default
// setting.
TEST_F(ModuleManager, ActivationEmbedsFormBindsRowsAndSetsPresetControls)
{
    Main().ActivateModule(4711);
    IzentriveModulePtr lModule = Main().Modules().Current();
    EXPECT_EQ(Main().ModuleFormItem()->Control(), lModule->ConfigForm());
    EXPECT_FALSE(Main().ModuleFormItem()->CaptionVisible());
    EXPECT_EQ(Main().DataPages()->currentIndex(), int(vtGrid));
    EXPECT_EQ(Main().DataGrid()->RowCount(), 4);
    EXPECT_FALSE(Main().DataPane()->isHidden());
    EXPECT_EQ(Main().ModuleFilenameLabel()->text(), QStringLiteral("goodmodule"));
    EXPECT_TRUE(Main().PresetPane()->isEnabled());

    // ActivePresets other than 1 disable the preset controls (2 like 0).
    for (int lValue : {0, 2}) {
        // "set" changes what the test module reports. Activating again makes the host read the
        // value anew. Because 2 disables the controls just as 0 does, the host enables them only
        // for exactly 1.
        lModule->CurrentConfigFromJson(QStringLiteral("{\"set\":{\"activepresets\":%1}}").arg(lValue));
        Main().ActivateModule(4711);
        EXPECT_FALSE(Main().PresetPane()->isEnabled()) << lValue;
        EXPECT_FALSE(Main().findChild<QWidget *>(QStringLiteral("btnNewPreset"))->isEnabled()) << lValue;
    }
}

// A second module that publishes no result set must not unbind or switch the grid. The grid keeps
// the table that module 4711 bound, and the grid page stays shown, both while 4712 is current and
// after 4712 is freed.
TEST_F(ModuleManager, ModuleWithoutResultSetKeepsGridBinding)
{
    Main().ActivateModule(4711);
    const TzentriveTable lBound = Main().DataGrid()->BoundTable();
    ASSERT_TRUE(lBound);
    // A copy of the library reports id 4712; it publishes no result set.
    zt::test::copyFile(FFixture.File(QStringLiteral("moduledir/goodmodule.so")), FFixture.File(QStringLiteral("moduledir/goodmodule4712.so")));
    FFixture.AddModule(4712, QStringLiteral("goodmodule4712"));
    // ModuleByID loads 4712 early, so its configuration is already set when ActivateModule runs.
    TMain::ModuleByID(Main(), 4712)->CurrentConfigFromJson(QStringLiteral("{\"set\":{\"resultset\":false}}"));
    Main().ActivateModule(4712);
    EXPECT_EQ(Main().Modules().Current()->ID(), 4712);
    EXPECT_EQ(Main().DataGrid()->BoundTable(), lBound);
    EXPECT_EQ(Main().DataPages()->currentIndex(), int(vtGrid));
    // Releasing the other module leaves the grid bound to the first one's rows.
    TMain::FreeModuleByID(Main(), 4712);
    EXPECT_EQ(Main().DataGrid()->BoundTable(), lBound);
}

// Each of the six handlers is triggered once, and its effect is checked on the host's widgets or
// registry. "fire" makes the test module call the named handler after it applies "set".
TEST_F(ModuleManager, SixEventsReachTheHost)
{
    Main().ActivateModule(4711);
    IzentriveModulePtr lModule = Main().Modules().Current();

    // OnResultSetChanged: bound again (RefreshData adds a row and fires it).
    lModule->RefreshData();
    // The grid rebinds and shows the added row, 4 becoming 5, without a new activation.
    EXPECT_EQ(Main().DataGrid()->RowCount(), 5);

    // OnDataViewConfig: check boxes when the module asks for them.
    EXPECT_FALSE(Main().DataGrid()->CheckboxSelection());
    lModule->CurrentConfigFromJson(QStringLiteral("{\"set\":{\"checkboxes\":true},\"fire\":[\"OnDataViewConfig\"]}"));
    EXPECT_TRUE(Main().DataGrid()->CheckboxSelection());

    // OnViewChange: preset pane width 0 hides it, tree and data pane follow the view.
    lModule->CurrentConfigFromJson(QStringLiteral(
        "{\"set\":{\"presetpanewidth\":0,\"hidetreelist\":true,\"showdatapane\":false},\"fire\":[\"OnViewChange\"]}"));
    EXPECT_TRUE(Main().PresetPane()->isHidden());
    EXPECT_TRUE(Main().TreePane()->isHidden());
    EXPECT_TRUE(Main().DataPane()->isHidden());
    // The toggle button shows image 5 while the tree is hidden and 6 while it is visible.
    EXPECT_EQ(Main().TreeToggleButton()->property("imageIndex").toInt(), 5);
    // Without the data pane the embedded form's item is no longer held at the form's height.
    const int lFormHeight = lModule->ConfigForm()->property(TformMain::FormHeightProperty).toInt();
    ASSERT_GT(lFormHeight, 0);
    // With the data pane hidden, the form item loses both its fixed minimum and its fixed maximum.
    EXPECT_EQ(Main().ModuleFormItem()->minimumHeight(), 0);
    EXPECT_EQ(Main().ModuleFormItem()->maximumHeight(), QWIDGETSIZE_MAX);
    lModule->CurrentConfigFromJson(QStringLiteral(
        "{\"set\":{\"presetpanewidth\":250,\"hidetreelist\":false,\"showdatapane\":true},\"fire\":[\"OnViewChange\"]}"));
    EXPECT_FALSE(Main().PresetPane()->isHidden());
    EXPECT_FALSE(Main().TreePane()->isHidden());
    EXPECT_EQ(Main().TreeToggleButton()->property("imageIndex").toInt(), 6);
    // With the data pane shown again, the form item returns to exactly the form's height.
    EXPECT_EQ(Main().ModuleFormItem()->height(), lFormHeight);

    // OnModuleListChanged: the tree is reloaded from table modules.
    EXPECT_EQ(Main().TreeList()->topLevelItemCount(), 0);
    lModule->CurrentConfigFromJson(QStringLiteral("{\"fire\":[\"OnModuleListChanged\"]}"));
    ASSERT_EQ(Main().TreeList()->topLevelItemCount(), 1);
    EXPECT_EQ(Main().TreeList()->topLevelItem(0)->childCount(), 1);

    // OnConnectionEvent: a row switched off removes its registry entry.
    FFixture.Exec(QStringLiteral("INSERT INTO settings (short, caption, settingstype, data, active) "
                                 "VALUES ('db:test:event', 'Test', 'db', '{}', 1)"));
    FFixture.Registry()->Add(QStringLiteral("db:test:event"),
                             zentriveConnection()->Caption(QStringLiteral("db:test:event"))->ConnType(ctDB));
    // Calls the handler directly with the key, an active flag of 0 and JSON data, as a module
    // would.
    lModule->Events().FOnConnectionEvent(QStringLiteral("db:test:event"), 0, QStringLiteral("{}"));
    EXPECT_FALSE(FFixture.Registry()->ContainsKey(QStringLiteral("db:test:event")));

    // OnModuleRelease: queued, then the module is gone.
    lModule->CurrentConfigFromJson(QStringLiteral("{\"fire\":[\"OnModuleRelease\"]}"));
    EXPECT_TRUE(Main().ModuleList().contains(4711));
    // Drops the test's reference before the queued release runs, so the module can be destroyed.
    lModule.reset();
    processEvents();
    EXPECT_FALSE(Main().ModuleList().contains(4711));
    EXPECT_FALSE(Main().Modules().Current());
}

// One connection-event scenario: the key, the active flag passed to DoConnectionEvent, the number
// of settings rows for that key, and whether the registry has the key before and after the event.
struct ConnectionEventCase
{
    const char *Name;
    const char *Short;
    int Active;
    int Rows;           // settings rows with that short
    bool Registered;    // entry present before
    bool ExpectPresent; // entry present after
};

class ConnectionEvents : public ::testing::TestWithParam<ConnectionEventCase>
{
};

// The registry changes only when exactly one settings row matches. Switching off removes the key
// only with one row, not with zero or two. Switching on a "mail:" key registers nothing, and an
// already registered "db:" key stays. In every case the host's own "db:sqlite:zentrive" entry
// survives.
TEST_P(ConnectionEvents, ChangeRegistryOnlyForExactlyOneRow)
{
    const ConnectionEventCase &lCase = GetParam();
    THostFixture lFixture;
    // A second row with the same short needs a table without the unique constraint.
    lFixture.Exec(QStringLiteral("DROP TABLE settings"));
    lFixture.Exec(QStringLiteral("CREATE TABLE settings (id INTEGER PRIMARY KEY AUTOINCREMENT, short TEXT, "
                                 "caption TEXT, settingstype TEXT, data TEXT, active INTEGER)"));
    const QString lShort = QString::fromLatin1(lCase.Short);
    // Rows 0, 1 or 2 give the no-match, single-match and duplicate cases.
    for (int i = 0; i < lCase.Rows; ++i)
        lFixture.Exec(QStringLiteral("INSERT INTO settings (short, caption, settingstype, data, active) "
                                     "VALUES ('%1', 'x', 'db', '{}', 1)").arg(lShort));
    if (lCase.Registered)
        lFixture.Registry()->Add(lShort, zentriveConnection()->Caption(lShort)->ConnType(ctDB));
    // Calls the host's handler directly, without going through a module.
    lFixture.Main().DoConnectionEvent(lShort, lCase.Active, QStringLiteral("{}"));
    EXPECT_EQ(lFixture.Registry()->ContainsKey(lShort), lCase.ExpectPresent);
    EXPECT_TRUE(lFixture.Registry()->ContainsKey(QStringLiteral("db:sqlite:zentrive")));
}

INSTANTIATE_TEST_SUITE_P(
    Host, ConnectionEvents,
    ::testing::Values(ConnectionEventCase{"off_one_row", "db:a", 0, 1, true, false},
                      ConnectionEventCase{"off_no_row", "db:a", 0, 0, true, true},
                      ConnectionEventCase{"off_two_rows", "db:a", 0, 2, true, true},
                      ConnectionEventCase{"on_other_prefix", "mail:a", 1, 1, false, false},
                      ConnectionEventCase{"on_already_registered", "db:a", 1, 1, true, true}),
    [](const ::testing::TestParamInfo<ConnectionEventCase> &mInfo) { return std::string(mInfo.param.Name); });

// Releasing by id destroys the module, which the expired weak pointer shows, and unloads its
// library. It also clears the form item's control and the grid binding, so no widget refers into
// the unmapped library. Re-activation then builds a fresh module whose "inits" starts again at 1.
TEST_F(ModuleManager, ReleaseUnloadsLibraryAndDetachesFormAndGrid)
{
    Main().ActivateModule(4711);
    ASSERT_TRUE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
    // A weak pointer watches the module without keeping it alive.
    std::weak_ptr<IzentriveModule> lWatch = Main().Modules().Current();
    const kz::Handle lHandle = Main().Modules().Current()->Handle();
    TMain::FreeModuleByID(Main(), 4711);
    EXPECT_TRUE(lWatch.expired());
    EXPECT_FALSE(Main().Modules().Current());
    EXPECT_FALSE(TModuleLoader::IsLoaded(lHandle));
    EXPECT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
    EXPECT_EQ(Main().ModuleFormItem()->Control(), nullptr);
    EXPECT_FALSE(Main().DataGrid()->BoundTable());
    // The next activation loads it again.
    Main().ActivateModule(4711);
    EXPECT_TRUE(Main().Modules().Current());
    EXPECT_EQ(ModuleState(Main().Modules().Current()).value(QStringLiteral("inits")).toInt(), 1);
}

// The test holds only a raw pointer, so the host's shared references are the only ones left. The
// module goes on setting its name after firing OnModuleRelease. Reading that name while it is
// still current shows the host did not free it during the call. The queued release afterwards
// empties the list and unmaps the library.
TEST_F(ModuleManager, ReleaseFromInsideTheModulesOwnCallDoesNotCrash)
{
    Main().ActivateModule(4711);
    IzentriveModule *lModule = Main().Modules().Current().get();
    // The module keeps using its members after firing; the host must not free it meanwhile.
    lModule->CurrentConfigFromJson(QStringLiteral("{\"fire\":[\"OnModuleRelease\"]}"));
    EXPECT_EQ(ModuleState(Main().Modules().Current()).value(QStringLiteral("name")).toString(),
              QStringLiteral("Testmodul nach Freigabe"));
    processEvents();
    EXPECT_TRUE(Main().ModuleList().isEmpty());
    EXPECT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
}

// Shutdown must leave no module listed, none current and no library mapped.
TEST_F(ModuleManager, ShutdownReleasesEveryModule)
{
    Main().ActivateModule(4711);
    Main().Shutdown();
    EXPECT_TRUE(Main().ModuleList().isEmpty());
    EXPECT_FALSE(Main().Modules().Current());
    EXPECT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
}

// ---- the manager on its own ----------------------------------------------------------------------

// Whether an address lies in the mapped file of that name.
static bool InLibrary(const void *mAddress, const char *mFileName)
{
    // Modules are loaded through a descriptor; the framework knows their files.
    return LibraryPathOfAddress(mAddress).endsWith(QString::fromLatin1(mFileName));
}

// Drives TModuleManager with only the fixture's services and no main window. Row 4713 names the
// same library as 4711, so its load must run into the id that library reports.
class ModuleStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFixture.InstallLibrary(QStringLiteral("goodmodule"));
        FFixture.AddModule(4711, QStringLiteral("goodmodule"));
        // A copy of the library reports id 4712; row 4713 names the library that reports 4711.
        zt::test::copyFile(FFixture.File(QStringLiteral("moduledir/goodmodule.so")),
                           FFixture.File(QStringLiteral("moduledir/goodmodule4712.so")));
        FFixture.AddModule(4712, QStringLiteral("goodmodule4712"));
        FFixture.AddModule(4713, QStringLiteral("goodmodule"));
        FManager.SetServices(&FFixture.Services());
    }
    THostFixture FFixture;
    TModuleManager FManager;
};

// Load moves a module from Registered to Loaded. SetCurrent alone changes no state, and Init of
// the current module makes it Active. Making 4712 current and initialising it moves 4711 back to
// Initialised. LoadedIDs lists both ids in the order they were loaded.
TEST_F(ModuleStates, ModulesMoveOneStepAtATimeWithoutAMainWindow)
{
    EXPECT_EQ(FManager.State(4711), TModuleState::Registered);
    ASSERT_TRUE(FManager.Load(4711));
    EXPECT_EQ(FManager.State(4711), TModuleState::Loaded);
    FManager.SetCurrent(4711);
    EXPECT_EQ(FManager.State(4711), TModuleState::Loaded); // current, Init not run yet
    FManager.Init(4711);
    EXPECT_EQ(FManager.State(4711), TModuleState::Active);
    EXPECT_EQ(FManager.Record(4711)->Inits, 1);

    ASSERT_TRUE(FManager.Load(4712));
    FManager.SetCurrent(4712);
    FManager.Init(4712);
    EXPECT_EQ(FManager.State(4711), TModuleState::Initialised);
    EXPECT_EQ(FManager.State(4712), TModuleState::Active);
    EXPECT_EQ(FManager.CurrentID(), 4712);
    EXPECT_EQ(FManager.LoadedIDs(), QList<qint32>({4711, 4712}));

    // A library that reports an id already taken gives no second module.
    QString lError;
    // The library reports 4711, which is already loaded, so row 4713 fails with that id in its
    // message.
    EXPECT_FALSE(FManager.Load(4713, &lError));
    EXPECT_EQ(FManager.State(4713), TModuleState::Failed);
    EXPECT_TRUE(lError.contains(QStringLiteral("meldet die ID 4711"))) << lError.toStdString();
    // The failed 4713 load did not replace 4711's handle in its record.
    EXPECT_EQ(FManager.Module(4711)->Handle(), FManager.Record(4711)->Handle);

    // Releasing 4711 unmaps only goodmodule.so. The copy that backs 4712 stays mapped until 4712
    // is released, which also clears Current.
    FManager.Release(4711);
    EXPECT_EQ(FManager.State(4711), TModuleState::Released);
    EXPECT_FALSE(FManager.Module(4711));
    EXPECT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
    EXPECT_TRUE(THostFixture::LibraryMapped(QStringLiteral("goodmodule4712.so")));
    FManager.Release(4712);
    EXPECT_EQ(FManager.State(4712), TModuleState::Released);
    EXPECT_FALSE(FManager.Current());
    EXPECT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule4712.so")));

    // Released modules load again; the descriptor copies stay readable in between.
    EXPECT_EQ(FManager.Caption(4711), QStringLiteral("Testmodul"));
    ASSERT_TRUE(FManager.Load(4711));
    EXPECT_EQ(FManager.State(4711), TModuleState::Loaded);
    // Loading again after a release resets the init count to 0.
    EXPECT_EQ(FManager.Record(4711)->Inits, 0);
}

// Init of a module that is not current stops at Initialised. Init and SetCurrent of an id with no
// row (4799) throw instead of doing nothing.
TEST_F(ModuleStates, InitOfAModuleThatIsNotCurrentLeavesItInitialised)
{
    ASSERT_TRUE(FManager.Load(4711));
    FManager.Init(4711);
    EXPECT_EQ(FManager.State(4711), TModuleState::Initialised);
    EXPECT_THROW(FManager.Init(4799), kz::EkzException);
    EXPECT_THROW(FManager.SetCurrent(4799), kz::EkzException);
}

// With the file removed, Load fails and stores a cause that says the file "fehlt" (is missing),
// and ModuleByID throws. Reinstalling the file lets the same id load from Failed and clears the
// stored error.
TEST_F(ModuleStates, FailureKeepsItsCauseAndALaterLoadSucceeds)
{
    QFile::remove(FFixture.File(QStringLiteral("moduledir/goodmodule.so")));
    QString lError;
    EXPECT_FALSE(FManager.Load(4711, &lError));
    EXPECT_EQ(FManager.State(4711), TModuleState::Failed);
    EXPECT_TRUE(FManager.LastError(4711).contains(QStringLiteral("fehlt"))) << lError.toStdString();
    EXPECT_THROW(FManager.ModuleByID(4711), kz::EkzException);
    FFixture.InstallLibrary(QStringLiteral("goodmodule"));
    ASSERT_TRUE(FManager.Load(4711));
    EXPECT_EQ(FManager.State(4711), TModuleState::Loaded);
    EXPECT_TRUE(FManager.LastError(4711).isEmpty());
}

// Checks the allowed state steps pair by pair. A module cannot go from Loaded straight to Active,
// cannot go back to Registered, and cannot go from Failed to Released. Failed and Released can
// only move on by loading again.
TEST(ModuleStateSteps, OnlyTheLifeCycleStepsAreAllowed)
{
    using S = TModuleState;
    const struct
    {
        S From;
        S To;
        bool Allowed;
    } lCases[] = {
        {S::Registered, S::Loaded, true},     {S::Registered, S::Failed, true},
        {S::Registered, S::Active, false},    {S::Registered, S::Initialised, false},
        {S::Loaded, S::Initialised, true},    {S::Loaded, S::Released, true},
        {S::Loaded, S::Active, false},        {S::Initialised, S::Active, true},
        {S::Active, S::Initialised, true},    {S::Active, S::Released, true},
        {S::Released, S::Loaded, true},       {S::Released, S::Active, false},
        {S::Failed, S::Loaded, true},         {S::Failed, S::Released, false},
        {S::Loaded, S::Registered, false},
    };
    // A failing case names both states in readable form through ModuleStateText.
    for (const auto &lCase : lCases)
        EXPECT_EQ(ModuleStateStep(lCase.From, lCase.To), lCase.Allowed)
            << ModuleStateText(lCase.From).toStdString() << " -> " << ModuleStateText(lCase.To).toStdString();
}

// The caption in the module's descriptor points into goodmodule.so, but every text the host shows
// or keeps of it is its own copy. Registry keys and captions passed in as literals of the test
// binary are copied as well. The checks after the release read these texts while the library is
// unmapped, which depends on those copies.
TEST_F(ModuleManager, WhatTheHostKeepsOfAModuleLivesInHostMemory)
{
    Main().ActivateModule(4711);
    IzentriveModulePtr lModule = Main().Modules().Current();
    ASSERT_TRUE(lModule);
    // The module's own descriptor texts are literals of its library ...
    ASSERT_TRUE(InLibrary(lModule->Info().FCaption.constData(), "/goodmodule.so"));
    // ... what the host shows and keeps of them is not.
    const QString lFilename = Main().ModuleFilenameLabel()->text();
    EXPECT_EQ(lFilename, QStringLiteral("goodmodule"));
    EXPECT_FALSE(InLibrary(lFilename.constData(), "/goodmodule.so"));
    EXPECT_FALSE(InLibrary(Main().Modules().Caption(4711).constData(), "/goodmodule.so"));
    EXPECT_FALSE(InLibrary(Main().Modules().Filename(4711).constData(), "/goodmodule.so"));
    // Adds the module to the tree, so the tree caption can be checked as well.
    Main().AppendModuleToTreeList(4711);
    ASSERT_EQ(Main().TreeList()->topLevelItemCount(), 1);
    EXPECT_FALSE(InLibrary(Main().TreeList()->topLevelItem(0)->text(TformMain::colCaption).constData(), "/goodmodule.so"));
    EXPECT_FALSE(InLibrary(Main().ModuleFormItem()->Caption().constData(), "/goodmodule.so"));
    // A registry key and a holder caption handed over as literals get characters of their own.
    const QString lKey = QStringLiteral("db:test:modul");
    FFixture.Registry()->Add(lKey, zentriveConnection()->Caption(lKey));
    // A QStringLiteral points into the test binary's own image, which is what the registry's copy
    // is compared against.
    ASSERT_TRUE(InLibrary(lKey.constData(), "/test_modulemanager"));
    EXPECT_FALSE(InLibrary(FFixture.Registry()->Keys().constLast().constData(), "/test_modulemanager"));
    EXPECT_FALSE(InLibrary(FFixture.Registry()->Value(lKey)->Caption().constData(), "/test_modulemanager"));

    // After the release the labels still read, and the next activation compares against them.
    lModule.reset();
    // Drops the test's reference first, so FreeModuleByID can actually unmap the library.
    TMain::FreeModuleByID(Main(), 4711);
    ASSERT_FALSE(THostFixture::LibraryMapped(QStringLiteral("goodmodule.so")));
    EXPECT_EQ(Main().ModuleFilenameLabel()->text(), QStringLiteral("goodmodule"));
    EXPECT_EQ(Main().TreeList()->topLevelItem(0)->text(TformMain::colCaption), QStringLiteral("Testmodul"));
    // Re-activation compares against the labels that were kept and still shows the same filename.
    Main().ActivateModule(4711);
    EXPECT_EQ(Main().ModuleFilenameLabel()->text(), QStringLiteral("goodmodule"));
}

// NodeType classifies tree ids by their value. 10000 is a category, 10001, 19999 and 102000 are
// modules, and 0 and 1000000 are sources.
TEST(NodeType, ModuleIdsOneToNineThousandNineHundredNinetyNine)
{
    EXPECT_EQ(TMain::NodeType(10000), ntCategory);
    EXPECT_EQ(TMain::NodeType(10001), ntModule);
    EXPECT_EQ(TMain::NodeType(102000), ntModule); // module 2000 in category 10
    EXPECT_EQ(TMain::NodeType(19999), ntModule);
    EXPECT_EQ(TMain::NodeType(1000000), ntSource);
    EXPECT_EQ(TMain::NodeType(0), ntSource);
}
