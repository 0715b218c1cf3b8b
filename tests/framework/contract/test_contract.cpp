// Module contract: holder defaults, the data holder's file helpers, library start-up.
#include "framework/contract/zentrivemodule.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentrive;

namespace {

// Fixture for tests that need a program folder: each test gets its own empty temporary folder with
// an "sql" subfolder, and the path helper is pointed at it for the whole test. TearDown replaces
// the override before the folder is deleted along with the fixture.
class ProgramFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If QTemporaryDir could not create its folder, the ASSERT in SetUp aborts the test before
        // any path is set.
        ASSERT_TRUE(FDir.isValid());
        // Create scripts are looked up under "sql", as the expected path in
        // CreateSqlPathAndTableNames shows.
        QDir().mkpath(FDir.path() + QStringLiteral("/sql"));
        kz::TkzPath::SetProgramDirForTests(FDir.path());
    }
    void TearDown() override { kz::TkzPath::SetProgramDirForTests(QString()); }
    // Writes a file at a path relative to the temporary folder and fails the test if it cannot be
    // opened. The file is closed when lFile leaves scope, so the text is on disk before the caller
    // reads it.
    void WriteFile(const QString &mRelative, const QByteArray &mText)
    {
        QFile lFile(FDir.path() + QLatin1Char('/') + mRelative);
        ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
        lFile.write(mText);
    }
    // Removed with everything in it when the fixture is destroyed, after TearDown has run.
    QTemporaryDir FDir;
};

} // namespace

TEST(ModuleContract, HolderDefaults)
{
    TzentriveModuleView lView;
    EXPECT_EQ(lView.FCurrent, vtEmpty);
    EXPECT_FALSE(lView.FHideTreeList);
    EXPECT_TRUE(lView.FShowDataPane);
    EXPECT_EQ(lView.FPresetPaneWidth, 200);
    TzentriveModuleInfo lInfo;
    EXPECT_EQ(lInfo.FActivePresets, 0);
    EXPECT_EQ(lInfo.FID, 0);
    TzentriveModulePreset lPreset;
    EXPECT_EQ(lPreset.FID, 0);
    EXPECT_TRUE(lPreset.FCaption.isEmpty());
    TzentriveModuleEvents lEvents;
    // All event callbacks must start unset. The single EXPECT_FALSE over the OR fails if any one
    // is set, but it does not say which.
    EXPECT_FALSE(lEvents.FOnConnectionEvent || lEvents.FOnDataViewConfig || lEvents.FOnModuleListChanged ||
                 lEvents.FOnModuleRelease || lEvents.FOnResultSetChanged || lEvents.FOnViewChange);
    TzentriveModuleLayout lLayout;
    EXPECT_FALSE(lLayout.FIconList || lLayout.FModuleBaseLayout);
    // Pins the numeric values of the enumerators, so reordering or inserting into these
    // enumerations fails here.
    EXPECT_EQ(int(vtFlexcel), 3);
    EXPECT_EQ(int(ctEmail), 3);
    EXPECT_EQ(int(ntSource), 2);
    EXPECT_EQ(sizeof(kz::Handle), sizeof(void *));
    // Info fields are properties of the same names without F.
    lInfo.FCaption = QStringLiteral("Einstellungen");
    // Reads Caption through the Qt meta-object of the gadget rather than the field. This shows
    // that the property and the F-field are the same storage.
    const QMetaObject &lMeta = TzentriveModuleInfo::staticMetaObject;
    const int lIndex = lMeta.indexOfProperty("Caption");
    ASSERT_GE(lIndex, 0);
    EXPECT_EQ(lMeta.property(lIndex).readOnGadget(&lInfo).toString(), QStringLiteral("Einstellungen"));
    // The exact count of 14 catches a property that is added or dropped without this test being
    // updated.
    EXPECT_EQ(lMeta.propertyCount(), 14);
}

TEST_F(ProgramFolder, CreateSqlPathAndTableNames)
{
    TzentriveModuleData lData;
    // The script path is <program folder>/sql/<prefix>_create_<table>.sql, so "p7" and "orders"
    // give ".../sql/p7_create_orders.sql".
    EXPECT_EQ(lData.GetCreateSQLForTable(QStringLiteral("p7"), QStringLiteral("orders")),
              FDir.path() + QStringLiteral("/sql/p7_create_orders.sql"));
    // A parent step, a slash, an empty name and a space must each raise, whether passed as the
    // table or as the prefix. The "<< lBad" names the failing input.
    for (const char *lBad : {"../x", "a/b", "", "x y"}) {
        EXPECT_THROW(lData.GetCreateSQLForTable(QStringLiteral("p7"), QString::fromLatin1(lBad)), kz::EkzException) << lBad;
        EXPECT_THROW(lData.GetCreateSQLForTable(QString::fromLatin1(lBad), QStringLiteral("t")), kz::EkzException) << lBad;
    }
    // A data holder with no local connection reports no table.
    EXPECT_FALSE(lData.TableExists(QStringLiteral("orders")));
}

TEST_F(ProgramFolder, SaveTableRunsItsSqlFileOnTheLocalConnection)
{
    TzentriveModuleData lData;
    WriteFile(QStringLiteral("sql/orders.sql"), "CREATE TABLE orders (id INTEGER)");
    // The script is present, but without a local connection SaveTable returns without error.
    lData.SaveTable(QStringLiteral("orders"), nullptr); // no connection: nothing
    lData.FLocalConnection = kz::TkzConnection::Create();
    lData.FLocalConnection->ProviderName = QStringLiteral("SQLite");
    lData.FLocalConnection->Database = FDir.path() + QStringLiteral("/module.db");
    lData.FLocalConnection->Connect();
    // With a connection open, a table that has no sql/<name>.sql file is also skipped without
    // error. The next call is then the only one that runs a script.
    lData.SaveTable(QStringLiteral("missing"), nullptr); // no file: nothing
    lData.SaveTable(QStringLiteral("orders"), nullptr);
    QSqlQuery lQuery(lData.FLocalConnection->database());
    ASSERT_TRUE(lQuery.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'orders'")));
    ASSERT_TRUE(lQuery.next());
    // Exactly one table named orders exists afterwards. The repeated SaveTable below then runs the
    // same CREATE TABLE against an existing table, which fails.
    EXPECT_EQ(lQuery.value(0).toInt(), 1);
    // A failing statement raises with a German message.
    EXPECT_THROW(lData.SaveTable(QStringLiteral("orders"), nullptr), kz::EkzException);
}

TEST(ModuleContract, LibraryStartUpLogsTheLibraryName)
{
    QStringList lLines;
    // Every log line is appended to lLines. The sink captures lLines by reference, so it must be
    // removed before lLines goes out of scope at the end of the test.
    kz::TkzLog::SetTestSink([&lLines](const QString &mLine) { lLines << mLine; });
    QLibrary lLibrary(zt::test::binDir() + QStringLiteral("/../testmodules/goodmodule.so"));
    ASSERT_TRUE(lLibrary.load()) << lLibrary.errorString().toStdString();
    // resolve gives an untyped address; it is cast to the factory type and is null if the export
    // is missing.
    auto lCreate = reinterpret_cast<TCreateZentriveModule>(lLibrary.resolve(ZENTRIVE_EXPORT_NAME));
    ASSERT_TRUE(lCreate);
    {
        // The inner scope releases both module objects before the library is unloaded, so no
        // object outlives the code it came from.
        IzentriveModulePtr lFirst(lCreate());
        IzentriveModulePtr lSecond(lCreate());
        // Each factory call yields a distinct object.
        EXPECT_NE(lFirst.get(), lSecond.get());
        EXPECT_EQ(lFirst->ModuleName(), QStringLiteral("goodmodule"));
        // Init returns the very pointer it was called on.
        EXPECT_EQ(lFirst->Init(), lFirst);
        // The object behind the export also offers the Pq7 interface.
        EXPECT_TRUE(std::dynamic_pointer_cast<IzentriveModuleP7>(lFirst));
    }
    EXPECT_TRUE(lLibrary.unload());
    kz::TkzLog::SetTestSink(nullptr);
    // The whole joined log is searched for the start-up line, and all captured lines are printed
    // if it is absent.
    EXPECT_TRUE(lLines.join(QLatin1Char('\n')).contains(QStringLiteral("Module: goodmodule")))
        << lLines.join(QLatin1Char('\n')).toStdString();
}

TEST(ModuleContract, LibraryNameOfAddress)
{
    // An address inside the framework library resolves to its base name without the ".so" suffix.
    // A null address yields an empty string.
    EXPECT_EQ(LibraryNameOfAddress(reinterpret_cast<const void *>(&ModuleLibraryInit)), QStringLiteral("libzentriveframework"));
    EXPECT_TRUE(LibraryNameOfAddress(nullptr).isEmpty());
}

// The contract alone is enough to use the registry and its holders (no second include).
TEST(ContractHeader, RegistryHoldersAreCompleteWithTheContractAlone)
{
    // Caption and ConnType each return the holder, which lets the chain build it in one expression
    // before it is registered under the same key.
    TzentriveConnections lRegistry = zentriveConnections();
    lRegistry->Add(QStringLiteral("db:test:a"), zentriveConnection()->Caption(QStringLiteral("db:test:a"))->ConnType(ctDB));
    IzentriveConnectionPtr lHolder = lRegistry->Value(QStringLiteral("db:test:a"));
    ASSERT_TRUE(lHolder);
    EXPECT_EQ(lHolder->Caption(), QStringLiteral("db:test:a"));
    EXPECT_EQ(lHolder->ConnType(), ctDB);
}
