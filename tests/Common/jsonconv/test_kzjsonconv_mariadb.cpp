#include "Common/data/kzdataset.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "tests/Common/data/datatest.h"

#include <gtest/gtest.h>

using namespace kz;

class MariaDBTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!FDb.ok())
            GTEST_SKIP() << "no MariaDB";
        int lExit = 0;
        FDb.client(R"(
CREATE TABLE t (id INT PRIMARY KEY, big BIGINT, code VARCHAR(10), note TEXT, ratio DOUBLE, amount DECIMAL(10,2),
                ok TINYINT(1), day DATE, at TIME, stamp DATETIME, data BLOB);
INSERT INTO t VALUES (1, 9000000000, 'A''x', 'Grüße', 2.5, 12.34, 1, '2024-07-07', '08:05:09', '2024-07-07 10:30:15', X'00FF41');
INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)", QStringLiteral("*"), &lExit);
        ASSERT_EQ(lExit, 0);
        FConn = FDb.connection();
        FDs = kzDSFromSQL(FConn, "SELECT * FROM t ORDER BY id");
    }

    zt::test::data::TestMariaDB FDb;
    TkzConnectionPtr FConn;
    IkzDatasetPtr FDs;
};

TEST_F(MariaDBTable, RecordEveryColumnKind)
{
    EXPECT_EQ(kzJson()->FromDSRecord(FDs->DS())->AsSO()->AsJson(),
              QString::fromUtf8(R"({"id":1,"big":9000000000,"code":"A'x","note":"Grüße","ratio":2.5,"amount":12.34,)"
                                R"("ok":true,"day":"2024-07-07","at":"08:05","stamp":"2024-07-07T10:30:15Z","data":"AP9B"})"));
    FDs->Next();
    EXPECT_EQ(kzJson()->FromDSRecord(FDs->DS())->AsSO()->AsJson(),
              R"({"id":2,"big":0,"code":"","note":"","ratio":0.0,"amount":0.0,"ok":false,"day":"1899-12-30",)"
              R"("at":"00:00","stamp":"1899-12-30T00:00:00Z","data":null})");
}

TEST_F(MariaDBTable, DateAndTimeOptions)
{
    struct Row { TkzJsonOptions options; const char *day, *at, *stamp; };
    const Row rows[] = {
        {{}, "2024-07-07", "08:05", "2024-07-07T10:30:15Z"},
        {joDateAsGerman, "07.07.2024", "08:05", "2024-07-07T10:30:15Z"},
        {joDateAsUTC | joDateAsGerman, "2024-07-07T00:00:00", "08:05", "2024-07-07T10:30:15Z"},
        {joDateAsUTCZ | joDateAsGerman, "2024-07-07T00:00:00Z", "08:05", "2024-07-07T10:30:15Z"},
        {joDateTimeAsUTC, "2024-07-07", "08:05", "2024-07-07T10:30:15"},
        {joTimeDot | joTimeS, "2024-07-07", "08.05", "2024-07-07T10:30:15Z"},
        {joTimeSDot, "2024-07-07", "08.05.09", "2024-07-07T10:30:15Z"},
        {joTimeS | joTimeM, "2024-07-07", "08:05:09", "2024-07-07T10:30:15Z"},
        {joTimeM, "2024-07-07", "08:05:09.000", "2024-07-07T10:30:15Z"},
        {joDateTimeAsUTC | joDateAsDateTime, "", "08:05", "2024-07-07T10:30:15"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.options));
        auto j = kzJson()->FromDSRecord(FDs->DS(), r.options);
        if (*r.day) {
            EXPECT_EQ(j->ToS("day"), r.day);
        }
        EXPECT_EQ(j->ToS("at"), r.at);
        EXPECT_EQ(j->ToS("stamp"), r.stamp);
    }
    auto n = kzJson()->FromDSRecord(FDs->DS(), joDateAsDateTime | joTimeAsDateTime)->AsSO();
    EXPECT_TRUE(n->Get("day")->IsType(jtDouble));
    EXPECT_DOUBLE_EQ(n->Get("day")->AsDouble(), 45480.0);
    EXPECT_DOUBLE_EQ(n->Get("stamp")->AsDouble(), 45480.0 + (10 * 3600 + 30 * 60 + 15) / 86400.0);
    EXPECT_NEAR(n->Get("at")->AsDouble(), (8 * 3600 + 5 * 60 + 9) / 86400.0, 1e-9);
}

TEST_F(MariaDBTable, WholeTable)
{
    FDs->Next();
    auto j = kzJson()->FromDataset(FDs->DS(), joDateAsGerman);
    ASSERT_EQ(j->ArrayCount(), 2);
    EXPECT_EQ(j->AsSO()->At(0)->Get("day")->AsString(), "07.07.2024");
    EXPECT_TRUE(j->AsSO()->At(1)->Get("data")->IsType(jtNull));
    EXPECT_EQ(FDs->AsI("id"), 2);  // cursor kept
}
