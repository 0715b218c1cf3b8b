// Data-source rows read from the campus test database (MariaDB): the table from cms_datasrc,
// rows by id and by value, quoting and refusal of hostile names, and empty records.
#include "webclients/pq7/pq7datasource.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace kzweb::pq7;

namespace {

class Pq7DataSourceDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto lEnv = zt::test::peerEnv("campusdb");
        ASSERT_FALSE(lEnv.value("HOST").isEmpty()) << "campus database not loaded";
        FDB = kz::TkzConnection::Create();
        FDB->ProviderName = "MySQL";
        FDB->Server = lEnv.value("HOST");
        FDB->Port = lEnv.value("PORT").toInt();
        FDB->Username = lEnv.value("USER");
        FDB->Password = lEnv.value("PASSWORD");
        FDB->Database = lEnv.value("DATABASE");
        FDB->Connect();
    }
    // A data-source object without a web-service connection (the database needs none).
    static std::shared_ptr<Tpq7DataSource> Source(int mID)
    {
        return std::dynamic_pointer_cast<Tpq7DataSource>(pq7DataSource(nullptr, mID));
    }
    static QStringList Pairs(const Tpq7DataSource &mDS)
    {
        QStringList k;
        for (const auto &p : mDS.CurRec())
            k << p->key() + "=" + p->value();
        return k;
    }
    static QString ErrorOf(const std::function<void()> &mCall)
    {
        try {
            mCall();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    kz::TkzConnectionPtr FDB;
};

} // namespace

TEST_F(Pq7DataSourceDb, RowsByIdFromTheDataSourceTable)
{
    auto lDS = Source(1);
    EXPECT_EQ(lDS->Tablename(FDB), "cms_data_alumni");
    ASSERT_TRUE(lDS->LoadEntityByID(FDB, 1));
    EXPECT_EQ(Pairs(*lDS), (QStringList{"id=1", "dsid=1", "profile_id=108",
                                        "bemerkung=Jahrgang 2010, Mentor für Erstsemester"}));
    EXPECT_FALSE(lDS->LoadEntityByID(FDB, 999));
    EXPECT_TRUE(lDS->CurRec().empty());
    // Looked up once: later calls need no connection.
    EXPECT_EQ(lDS->Tablename(kz::TkzConnectionPtr()), "cms_data_alumni");
}

TEST_F(Pq7DataSourceDb, RowsByValueNeedExactlyOneMatch)
{
    auto lDS = Source(1);
    ASSERT_TRUE(lDS->LoadEntityByValue(FDB, "profile_id", 103));
    EXPECT_EQ(lDS->GetValues("bemerkung"), "Möchte über Veranstaltungen informiert werden");
    ASSERT_TRUE(lDS->LoadEntityByValue(FDB, "bemerkung", QString("Jahrgang 2010, Mentor für Erstsemester")));
    EXPECT_EQ(lDS->ID(), 1);
    // Two rows share dsid 1: False, the current record stays.
    EXPECT_FALSE(lDS->LoadEntityByValue(FDB, "dsid", 1));
    EXPECT_EQ(lDS->ID(), 1);
    // A value is bound, never spliced into the text.
    EXPECT_FALSE(lDS->LoadEntityByValue(FDB, "bemerkung", QString("x' OR '1'='1")));
    EXPECT_EQ(lDS->ID(), 1);
    // A column name that is no plain name is refused before any query.
    EXPECT_THROW(lDS->LoadEntityByValue(FDB, "id` = 1 OR `id", 1), kz::EkzException);
    EXPECT_THROW(lDS->LoadEntityByValue(FDB, "", 1), kz::EkzException);
}

TEST_F(Pq7DataSourceDb, HostileMissingAndAbsentTablesAreRefused)
{
    const QString lNone = "Es wurde kein Tablename für die Datasource gefunden.";
    EXPECT_EQ(ErrorOf([&] { Source(2)->LoadEntityByID(FDB, 1); }), lNone) << "db_table is NULL";
    EXPECT_EQ(ErrorOf([&] { Source(4711)->Tablename(FDB); }), lNone) << "no such data source";
    EXPECT_EQ(ErrorOf([&] { Source(1)->Tablename(kz::TkzConnectionPtr()); }), lNone) << "no connection";
    const QString lHostile = ErrorOf([&] { Source(80)->LoadEntityByID(FDB, 1); });
    EXPECT_TRUE(lHostile.startsWith("Ungültiger Tabellenname der Datasource")) << lHostile.toStdString();
    EXPECT_EQ(kz::kzDSFromSQL(FDB, "SELECT COUNT(*) AS n FROM cms_datasrc")->AsI("n"), 4) << "nothing dropped";
    // A table that does not exist: the database error comes through.
    EXPECT_THROW(Source(81)->LoadEntityByID(FDB, 1), kz::EkzException);
    // Set directly: the same rule.
    EXPECT_THROW(Source(1)->Tablename(QString("cms_data_alumni; DROP TABLE x")), kz::EkzException);
    auto lDirect = Source(1);
    lDirect->Tablename(QString("cms_data_alumni"));
    EXPECT_TRUE(lDirect->LoadEntityByID(FDB, 2));
}

TEST_F(Pq7DataSourceDb, DatasetRowsAndEmptyRecords)
{
    auto lDS = Source(1);
    kz::IkzDatasetPtr lRows = kz::kzDSFromSQL(FDB, "SELECT * FROM cms_data_alumni ORDER BY id");
    ASSERT_TRUE(lDS->LoadEntityByID(lRows, 2));
    EXPECT_EQ(lDS->GetValues("profile_id"), "103");
    EXPECT_FALSE(lDS->LoadEntityByID(lRows, 3));
    lDS->CreateEmptyRecord(kz::kzDSFromSQL(FDB, "SELECT 1 AS c_a, 2 AS b, 3 AS c_c, 4 AS d"));
    EXPECT_EQ(Pairs(*lDS), (QStringList{"b=", "d="}));
}
