#include "Common/lists/kzilist.h"

#include "Common/base/kzexception.h"

#include "tests/Common/base/kzqtprint.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {

QString joined(const IkzIListPtr &l) { return l->Join(","); }

TEST(IList, InitFormsAppend)
{
    auto l = kzIList()->Add(1)->Add(2);
    l->Init(QList<int>{7, 8});
    EXPECT_EQ(joined(l), "1,2,7,8");
    l->Init("3;4", QChar(';'))->Init("5::6", "::");
    EXPECT_EQ(joined(l), "1,2,7,8,3,4,5,6");
    EXPECT_EQ(joined(kzIList()->Init(" 1 , ,2 ", ",")), "1,2");
}

TEST(IList, BadPieceRaisesAfterEarlierValues)
{
    auto l = kzIList();
    EXPECT_THROW(l->Init("1,2,x,4", ","), EkzException);
    EXPECT_EQ(joined(l), "1,2");
    EXPECT_THROW(kzIList()->Init("99999999999", ","), EkzException);
}

TEST(IList, JoinAndForEach)
{
    auto l = kzIList()->Add(3)->Add(1)->Add(2);
    EXPECT_EQ(l->Join(", "), "3, 1, 2");
    EXPECT_EQ(kzIList()->Join(", "), "");
    int sum = 0, calls = 0;
    l->ForEach([&](int v) { sum += v; ++calls; }, 0);
    EXPECT_EQ(calls, 3);
    calls = 0;
    l->ForEach([&](int) { ++calls; }, 10);
    EXPECT_EQ(calls, 3);
    calls = 0;
    l->ForEach([&](int) { ++calls; }, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sum, 6);
}

TEST(IList, SharedListAndIndexedAccess)
{
    auto shared = std::make_shared<QList<int>>(QList<int>{1});
    auto l = std::make_shared<TkzIList>();
    l->Init(shared)->Add(2);
    EXPECT_EQ(*shared, (QList<int>{1, 2}));
    EXPECT_EQ(l->GetItems(1), 2);
    l->SetItems(0, 9);
    EXPECT_EQ(shared->at(0), 9);
    EXPECT_EQ(l->Count(), 2);
    EXPECT_THROW(l->GetItems(2), EkzException);
    EXPECT_THROW(l->SetItems(-1, 0), EkzException);
}

} // namespace
