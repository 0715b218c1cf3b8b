// The module base classes with a test module on each base: configuration JSON, the host's
// registry and cached tables, dbP7 against MariaDB, the module's own database, and the
// form's lifetime (freed by FreeEveryThing or by the module's destruction).
#include "framework/base/zentrivemodulebase.h"
#include "framework/connection/zentriveconnection.h"
#include "framework/forms/formmodulebase.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/json/kzjson.h"
#include "Common/path/kzpath.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentrive;

namespace {

// Concrete module on the plain base with ID 4711 and a filename that can be chosen. It makes
// RefreshData public so a test can call the base's version, which raises.
class TTestModuleBase : public TzentriveModuleBase
{
public:
    explicit TTestModuleBase(const QString &mFilename = QStringLiteral("test_base_module"))
    {
        FInfo.FID = 4711;
        // dbModule builds its registry key "db:sqlite:module:<filename>" and its file
        // data/<filename>/<filename>.db from this field, so two modules with different filenames
        // get separate databases.
        FInfo.FFilename = mFilename;
    }
    using TzentriveModuleBase::RefreshData;
};

// Form that counts live instances through an int the caller owns. The count goes up on
// construction and down on destruction, so a test can tell whether the form was deleted without
// touching the form.
class TTestForm : public TformModuleP7
{
public:
    explicit TTestForm(IzentriveModuleP7 *mModule, int *mAlive) : TformModuleP7(mModule), FAlive(mAlive) { ++*FAlive; }
    ~TTestForm() override { --*FAlive; }
    int *FAlive;
};

// P7 module whose RefreshData does nothing. It creates its config form only on request, so the
// tests can follow how long that form lives.
class TTestModuleP7 : public TzentriveModuleP7
{
public:
    TTestModuleP7()
    {
        FInfo.FID = 4712;
        FInfo.FFilename = QStringLiteral("test_p7_module");
    }
    void RefreshData() override {}
    // Goes back to 0 whenever the form is destroyed, whether by the module, FreeEveryThing or a
    // parent widget.
    int FormsAlive = 0;
    // Only ever grows, so a test can tell a reused form (stays 1) from a new one (becomes 2).
    int FormsCreated = 0;

protected:
    // Creates the form only when BaseConfigForm is null, so repeated calls return the same widget.
    // After FreeEveryThing, or after a host window deletes the form, the next call builds a new
    // one.
    QWidget *GetConfigForm() override
    {
        if (!BaseConfigForm()) {
            SetBaseConfigForm(new TTestForm(this, &FormsAlive));
            ++FormsCreated;
        }
        return BaseConfigForm();
    }
};

// The connection is only configured here, not opened. A missing or non-numeric PORT turns into 0
// through toInt.
kz::TkzConnectionPtr mysqlConnection(const QMap<QString, QString> &mEnv)
{
    kz::TkzConnectionPtr c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("MySQL");
    c->Server = mEnv.value("HOST");
    c->Port = mEnv.value("PORT").toInt();
    c->Username = mEnv.value("USER");
    c->Password = mEnv.value("PASSWORD");
    c->Database = mEnv.value("DATABASE");
    return c;
}

// Wraps a connection in a registry entry of type ctDB. The tests register each entry under the
// same string they use as its caption.
IzentriveConnectionPtr holder(const QString &mCaption, const kz::TkzConnectionPtr &mConnection)
{
    IzentriveConnectionPtr h = zentriveConnection();
    h->Caption(mCaption)->ConnType(ctDB)->Connection(mConnection);
    return h;
}

// Each test gets its own temporary program directory. It holds the SQL file that
// ActiveConnectionStrByIndex reads and a zentrive.db built from the shipped schema, registered as
// "db:sqlite:zentrive" so that dbZentrive finds it.
class ModuleBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Program-relative paths now resolve into the temporary directory, which is where dbModule
        // creates data/<filename>/ in the per-module test.
        kz::TkzPath::SetProgramDirForTests(FDir.path());
        // The shipped SQL file and a zentrive.db from the shipped schema.
        QDir().mkpath(FDir.path() + "/data/_main");
        ASSERT_TRUE(zt::test::copyFile(zt::test::sourceDir() + "/host/data/_main/ActiveConnectionStrByIndex.sql",
                                       FDir.path() + "/data/_main/ActiveConnectionStrByIndex.sql"));
        // An empty string means the database was created; any other text is the error and appears
        // in the failed assertion.
        ASSERT_EQ(zt::test::createZentriveDb(FDir.path() + "/zentrive.db"), QString());
        FZentrive = kz::TkzConnection::Create();
        FZentrive->ProviderName = QStringLiteral("SQLite");
        FZentrive->Database = FDir.path() + "/zentrive.db";
        FConnections = zentriveConnections();
        FConnections->Add(QStringLiteral("db:sqlite:zentrive"), holder(QStringLiteral("db:sqlite:zentrive"), FZentrive));
    }
    // Clears the registry and resets the program directory, so no later test sees connections or
    // paths from this one.
    void TearDown() override
    {
        FConnections->Clear();
        kz::TkzPath::SetProgramDirForTests(QString());
    }
    // Adds a row with type 'db' and empty JSON data, using the short name as the caption too. The
    // values are bound as parameters; mActive is 0 or 1.
    void addSettingsRow(int mId, const QString &mShort, int mActive)
    {
        kz::TkzSqlQuery::ExecSQL(FZentrive,
                                 QStringLiteral("INSERT INTO settings (id, short, caption, settingstype, data, active) "
                                                "VALUES (:id, :short, :short, 'db', '{}', :active)"),
                                 {{"id", mId}, {"short", mShort}, {"active", mActive}});
    }
    // FDir is declared first, so it is destroyed last: the registry and the SQLite connection are
    // released before QTemporaryDir removes the files.
    QTemporaryDir FDir;
    kz::TkzConnectionPtr FZentrive;
    TzentriveConnections FConnections;
};

} // namespace

TEST_F(ModuleBaseTest, DefaultsOfTheHolders)
{
    auto m = std::make_shared<TTestModuleP7>();
    EXPECT_EQ(m->View().PresetPaneWidth(), 200);
    EXPECT_FALSE(m->View().HideTreeList());
    EXPECT_TRUE(m->View().ShowDataPane());
    EXPECT_EQ(m->View().Current(), vtEmpty);
    EXPECT_EQ(m->Info().ActivePresets(), 0);
    EXPECT_EQ(m->Preset().ID(), 0);
    EXPECT_FALSE(m->GridSelectWithCheckboxes());
    EXPECT_EQ(m->ResultSet(), nullptr);
    EXPECT_EQ(m->GridPopupMenu(), nullptr);
    EXPECT_TRUE(m->ModuleCheckOk());
    EXPECT_EQ(m->ID(), 4712);
    EXPECT_EQ(m->ModuleName(), QStringLiteral("test_p7_module"));
    // The handle comes back unchanged.
    m->SetHandle(kz::Handle(0x7fffffffffffULL));
    EXPECT_EQ(m->Handle(), kz::Handle(0x7fffffffffffULL));
    // Init returns the module itself, and for a P7 module the result also casts to
    // IzentriveModuleP7.
    const IzentriveModulePtr lSelf = m->Init();
    EXPECT_EQ(lSelf.get(), static_cast<IzentriveModule *>(m.get()));
    EXPECT_NE(std::dynamic_pointer_cast<IzentriveModuleP7>(lSelf), nullptr);
}

// The base RefreshData raises kz::EkzException, so each concrete module has to override it, as
// TTestModuleP7 does.
TEST_F(ModuleBaseTest, RefreshDataOfTheBaseRaises)
{
    auto m = std::make_shared<TTestModuleBase>();
    EXPECT_THROW(m->RefreshData(), kz::EkzException);
}

// Worked case: the input carries preset id 9 and an extra key "other". On output, "config" and
// "selectedtables" are kept and "other" survives. The id becomes the module's own preset id (0)
// and an empty caption is added; once the preset is set to 17 with a caption, both appear.
TEST_F(ModuleBaseTest, ConfigToJsonKeepsMembersAndWritesThePreset)
{
    auto m = std::make_shared<TTestModuleBase>();
    m->CurrentConfigFromJson(QStringLiteral(R"({"config":{"zip":true},"selectedtables":["a","b"],"preset":{"id":9,"other":1}})"));
    const kz::IkzJsonPtr lOut = kz::kzJson(m->CurrentConfigToJson());
    EXPECT_TRUE(lOut->ToB(QStringLiteral("config.zip")));
    EXPECT_TRUE(lOut->KeyExists(QStringLiteral("selectedtables")));
    EXPECT_EQ(lOut->ToI(QStringLiteral("preset.id"), -1), 0);
    EXPECT_TRUE(lOut->KeyExists(QStringLiteral("preset.caption")));
    EXPECT_EQ(lOut->ToS(QStringLiteral("preset.caption"), QStringLiteral("x")), QString());
    EXPECT_EQ(lOut->ToI(QStringLiteral("preset.other")), 1);

    m->Preset().FID = 17;
    m->Preset().FCaption = QStringLiteral("Wöchentlicher Export");
    const kz::IkzJsonPtr lOut2 = kz::kzJson(m->CurrentConfigToJson());
    EXPECT_EQ(lOut2->ToI(QStringLiteral("preset.id")), 17);
    EXPECT_EQ(lOut2->ToS(QStringLiteral("preset.caption")), QStringLiteral("Wöchentlicher Export"));
    EXPECT_TRUE(lOut2->ToB(QStringLiteral("config.zip")));
}

// Arrays, scalars, invalid text, an empty string and null each replace the earlier {"keep":1} with
// an empty object instead of merging. The output still carries preset.id 0.
TEST_F(ModuleBaseTest, ConfigFromNonObjectGivesAnEmptyObject)
{
    for (const char *lText : {"[1,2,3]", "42", "\"text\"", "kein json {", "", "null"}) {
        SCOPED_TRACE(lText);
        auto m = std::make_shared<TTestModuleBase>();
        m->CurrentConfigFromJson(QStringLiteral(R"({"keep":1})"));
        m->CurrentConfigFromJson(QString::fromLatin1(lText));
        EXPECT_TRUE(m->CurrentConfig()->IsEmptyObject());
        const kz::IkzJsonPtr lOut = kz::kzJson(m->CurrentConfigToJson());
        EXPECT_FALSE(lOut->KeyExists(QStringLiteral("keep")));
        EXPECT_EQ(lOut->ToI(QStringLiteral("preset.id"), -1), 0);
    }
}

// An unknown key gives null, not an exception.
TEST_F(ModuleBaseTest, RegistryLookups)
{
    auto m = std::make_shared<TTestModuleBase>();
    EXPECT_EQ(m->dbZentrive(), nullptr); // no registry yet
    m->SetConnections(FConnections);
    EXPECT_EQ(m->dbZentrive(), FZentrive);
    EXPECT_EQ(m->GetUniConnection(QStringLiteral("db:mysql:p7:fehlt")), nullptr);
}

// Rows 2 and 4 are the active rows matching the % pattern; row 1 is inactive and row 3 does not
// match. Index 0 is therefore "eins", index 1 is "zwei", and any index outside 0..1 gives an empty
// string.
TEST_F(ModuleBaseTest, ActiveConnectionStrByIndex)
{
    addSettingsRow(1, QStringLiteral("db:mysql:p7:alt"), 0);
    addSettingsRow(2, QStringLiteral("db:mysql:p7:eins"), 1);
    addSettingsRow(3, QStringLiteral("db:sqlite:other"), 1);
    addSettingsRow(4, QStringLiteral("db:mysql:p7:zwei"), 1);
    auto m = std::make_shared<TTestModuleBase>();
    m->SetConnections(FConnections);
    const QString p = QStringLiteral("db:mysql:p7:%");
    EXPECT_EQ(m->ActiveConnectionStrByIndex(p, 0), QStringLiteral("db:mysql:p7:eins"));
    EXPECT_EQ(m->ActiveConnectionStrByIndex(p, 1), QStringLiteral("db:mysql:p7:zwei"));
    EXPECT_EQ(m->ActiveConnectionStrByIndex(p, 2), QString()); // past the rows: empty, not the last row
    EXPECT_EQ(m->ActiveConnectionStrByIndex(p, 9), QString());
    EXPECT_EQ(m->ActiveConnectionStrByIndex(p, -1), QString());
    EXPECT_EQ(m->ActiveConnectionStrByIndex(QStringLiteral("db:mssql:%"), 0), QString());
    // The pattern is a value, never SQL.
    EXPECT_EQ(m->ActiveConnectionStrByIndex(QStringLiteral("x' OR '1'='1"), 0), QString());
}

// Needs the MariaDB peer and fails instead of skipping when it is absent. dbP7 returns null with
// no settings row or with only an inactive one. With two active rows it returns the first, already
// connected.
TEST_F(ModuleBaseTest, dbP7AgainstMariaDB)
{
    const auto lEnv = zt::test::peerEnv(QStringLiteral("mariadb"));
    ASSERT_FALSE(lEnv.isEmpty()) << "MariaDB fixture missing";
    auto m = std::make_shared<TTestModuleP7>();
    m->SetConnections(FConnections);
    EXPECT_EQ(m->dbP7(), nullptr); // no row at all

    const kz::TkzConnectionPtr lInactive = mysqlConnection(lEnv);
    const kz::TkzConnectionPtr lFirst = mysqlConnection(lEnv);
    const kz::TkzConnectionPtr lSecond = mysqlConnection(lEnv);
    FConnections->Add(QStringLiteral("db:mysql:p7:alt"), holder(QStringLiteral("db:mysql:p7:alt"), lInactive));
    FConnections->Add(QStringLiteral("db:mysql:p7:eins"), holder(QStringLiteral("db:mysql:p7:eins"), lFirst));
    FConnections->Add(QStringLiteral("db:mysql:p7:zwei"), holder(QStringLiteral("db:mysql:p7:zwei"), lSecond));
    addSettingsRow(1, QStringLiteral("db:mysql:p7:alt"), 0);
    EXPECT_EQ(m->dbP7(), nullptr); // only an inactive row

    addSettingsRow(2, QStringLiteral("db:mysql:p7:eins"), 1);
    addSettingsRow(3, QStringLiteral("db:mysql:p7:zwei"), 1);
    const kz::TkzConnectionPtr lP7 = m->dbP7();
    ASSERT_EQ(lP7, lFirst);
    EXPECT_TRUE(lP7->Connected());
    const kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(lP7, QStringLiteral("SELECT 1 + 1 AS n"));
    EXPECT_EQ(lDS->AsI(QStringLiteral("n")), 2);
}

// A missing table returns false and leaves the map empty. The WHERE and ORDER BY parts are added
// to the query, so ids 2 and 3 remain and "Drei" sorts first. A second call with the same name
// returns false and keeps the cached dataset, even without the filter.
TEST_F(ModuleBaseTest, AddTableToTablesAddsOnce)
{
    kz::TkzSqlQuery::ExecSQL(FZentrive, QStringLiteral("CREATE TABLE ct_test_items (id INTEGER PRIMARY KEY, name TEXT)"));
    kz::TkzSqlQuery::ExecSQL(FZentrive, QStringLiteral("INSERT INTO ct_test_items VALUES (1, 'Zwei'), (2, 'Eins'), (3, 'Drei')"));
    auto m = std::make_shared<TTestModuleBase>();
    m->SetConnections(FConnections);
    auto lTables = std::make_shared<QMap<QString, TzentriveTable>>();
    m->SetTables(lTables);

    EXPECT_FALSE(m->AddTableToTables(QStringLiteral("ct_missing")));
    EXPECT_TRUE(lTables->isEmpty());
    EXPECT_TRUE(m->AddTableToTables(QStringLiteral("ct_test_items"), QStringLiteral("WHERE id > 1"),
                                    QStringLiteral("ORDER BY name")));
    ASSERT_EQ(lTables->size(), 1);
    const TzentriveTable lDS = lTables->value(QStringLiteral("ct_test_items"));
    ASSERT_NE(lDS, nullptr);
    EXPECT_EQ(lDS->RecordCount(), 2);
    lDS->First();
    EXPECT_EQ(lDS->AsS(QStringLiteral("name")), QStringLiteral("Drei"));
    EXPECT_FALSE(m->AddTableToTables(QStringLiteral("ct_test_items")));
    EXPECT_EQ(lTables->size(), 1);
    EXPECT_EQ(lTables->value(QStringLiteral("ct_test_items")), lDS);
}

// Definitions in the form "i_id;s50_name" create the table only if it is missing. A name holding a
// quote and SQL raises kz::EkzException, and the settings table still exists afterwards.
TEST_F(ModuleBaseTest, CreateTableByDefsOnlyWhenMissing)
{
    auto m = std::make_shared<TTestModuleBase>();
    m->SetConnections(FConnections);
    EXPECT_FALSE(m->TableExists(QStringLiteral("ct_test_defs")));
    m->CreateTableByDefs(QStringLiteral("ct_test_defs"), QStringLiteral("i_id;s50_name"));
    EXPECT_TRUE(m->TableExists(QStringLiteral("ct_test_defs")));
    EXPECT_NO_THROW(m->CreateTableByDefs(QStringLiteral("ct_test_defs"), QStringLiteral("i_id;s50_name")));
    EXPECT_THROW(m->CreateTableByDefs(QStringLiteral("ct\"; DROP TABLE settings; --"), QStringLiteral("i_id")),
                 kz::EkzException);
    EXPECT_TRUE(m->TableExists(QStringLiteral("settings")));
}

// Each filename gets its own registry entry and file. A second call returns the same connection,
// and no bare "db:sqlite:module" key is registered.
TEST_F(ModuleBaseTest, dbModuleIsKeyedPerModule)
{
    auto m1 = std::make_shared<TTestModuleBase>(QStringLiteral("test_cat_eins"));
    auto m2 = std::make_shared<TTestModuleBase>(QStringLiteral("test_cat_zwei"));
    m1->SetConnections(FConnections);
    m2->SetConnections(FConnections);
    const kz::TkzConnectionPtr c1 = m1->dbModule();
    const kz::TkzConnectionPtr c2 = m2->dbModule();
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_NE(c1, c2);
    EXPECT_EQ(m1->dbModule(), c1);
    EXPECT_TRUE(FConnections->ContainsKey(QStringLiteral("db:sqlite:module:test_cat_eins")));
    EXPECT_TRUE(FConnections->ContainsKey(QStringLiteral("db:sqlite:module:test_cat_zwei")));
    EXPECT_FALSE(FConnections->ContainsKey(QStringLiteral("db:sqlite:module")));
    EXPECT_TRUE(QFileInfo::exists(FDir.path() + "/data/test_cat_eins/test_cat_eins.db"));
    EXPECT_TRUE(QFileInfo::exists(FDir.path() + "/data/test_cat_zwei/test_cat_zwei.db"));
}

// QPointer turns null once the widget is deleted, which shows FreeEveryThing destroyed the form
// rather than only forgetting it. Calling FreeEveryThing again with no form raises nothing and
// leaves the count at 0.
TEST_F(ModuleBaseTest, FormFreedByFreeEveryThing)
{
    auto m = std::make_shared<TTestModuleP7>();
    QPointer<QWidget> lForm = m->ConfigForm();
    ASSERT_FALSE(lForm.isNull());
    EXPECT_EQ(m->ConfigForm(), lForm.data()); // created once
    EXPECT_EQ(m->FormsCreated, 1);
    auto *lP7Form = qobject_cast<TformModuleP7 *>(lForm.data());
    ASSERT_NE(lP7Form, nullptr);
    EXPECT_EQ(lP7Form->Module(), static_cast<IzentriveModuleP7 *>(m.get()));
    EXPECT_EQ(lForm->size(), QSize(862, 511));
    EXPECT_EQ(lP7Form->ImageList.size(), 12);
    m->FreeEveryThing();
    EXPECT_TRUE(lForm.isNull());
    EXPECT_EQ(m->FormsAlive, 0);
    // A later request creates a fresh form.
    EXPECT_NE(m->ConfigForm(), nullptr);
    EXPECT_EQ(m->FormsCreated, 2);
    m->FreeEveryThing();
    m->FreeEveryThing();
    EXPECT_EQ(m->FormsAlive, 0);
}

// A second ConfigForm call while the form sits in a host window still returns the same form. The
// form is detached again before the host is destroyed, so only the module's destruction at the end
// of the block can delete it.
TEST_F(ModuleBaseTest, FormFreedWithTheModule)
{
    int lAlive = 0;
    QPointer<QWidget> lForm;
    {
        auto m = std::make_shared<TTestModuleP7>();
        lForm = m->ConfigForm();
        QWidget lHost;
        lForm->setParent(&lHost); // embedded in a host window
        lForm = m->ConfigForm();
        lAlive = m->FormsAlive;
        EXPECT_EQ(lAlive, 1);
        lForm->setParent(nullptr);
    }
    EXPECT_TRUE(lForm.isNull());
}

// The host window deletes the form as its child. The module then raises nothing from
// FreeEveryThing, and ConfigForm builds a new form.
TEST_F(ModuleBaseTest, FormDeletedByItsHostWindowIsForgotten)
{
    auto m = std::make_shared<TTestModuleP7>();
    {
        QWidget lHost;
        m->ConfigForm()->setParent(&lHost);
    }
    EXPECT_EQ(m->FormsAlive, 0);
    EXPECT_NO_THROW(m->FreeEveryThing());
    EXPECT_NE(m->ConfigForm(), nullptr);
}
