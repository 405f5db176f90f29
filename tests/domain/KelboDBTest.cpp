// The entity factory, the partition of a class code and the first transaction date.
#include "domain/KelboDB.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kelbo;

namespace {

// Day count since 1970-01-01 of the fixed clock's date; GetFirstTransactionDate answers with it
// whenever no visible transaction lies earlier.
constexpr int32_t kFixedToday = 19797; // 2024-03-15

class KelboDB : public ::testing::Test {
protected:
    // Declared before db, so the pinned clock is constructed before the database and destroyed
    // after it.
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    // Adds a transaction with the given date and access (not read-only, the hidden flag, the
    // owner) and returns the id AddEntry assigns.
    uint64_t AddTransaction(int32_t date, uint64_t owner = 0, uint8_t hidden = 0)
    {
        auto t = std::make_unique<TTransaction>();
        t->date = date;
        t->SetAccess(0, hidden, owner);
        // AddEntry takes a named base-class pointer, so the derived pointer is moved into one
        // first.
        std::unique_ptr<TBaseEntry> e = std::move(t);
        return db.AddEntry(e, 0, CurrentStamp());
    }
};

} // namespace

TEST_F(KelboDB, FactoryKnowsEveryClassAndNothingElse)
{
    // One row per known class: its code, the body version and size a new entry reports, and the
    // partition both the entry and the code lookup must give.
    struct Case {
        uint32_t code;
        uint32_t version;
        uint32_t size;
        int partition;
    } cases[] = {
        {kStringEntryCode, 0, 0, 6}, {kCurrencyCode, 0, 32, 0},    {kAccountCode, 1, 56, 0},
        {kAccGroupCode, 1, 40, 0},   {kCategoryCode, 0, 32, 0},    {kExRateCode, 0, 32, 5},
        {kBudgetCode, 1, 104, 0},    {kBudgetFilterCode, 0, 24, 4}, {kLoanCode, 2, 128, 0},
        {kEventCode, 1, 72, 2},      {kTagCode, 0, 16, 4},          {kUserCode, 0, 64, 3},
        {kSortOrderCode, 0, 24, 4},  {kTransactionCode, 1, 168, 1}, {kScheduledTransactionCode, 2, 208, 0},
        {kSplitCode, 0, 72, 0},      {kScheduledEventCode, 1, 112, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<TBaseEntry> e = db.CreateEntry(c.code);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->ClassCode(), c.code);
        EXPECT_EQ(e->BodyVersion(), c.version);
        EXPECT_EQ(e->BodySize(), c.size);
        // A new entry carries no id, stamp or owner and no hidden or read-only flag; each sum
        // checks one group at once.
        EXPECT_EQ(e->Id() + e->Stamp() + e->Owner(), 0u);
        EXPECT_EQ(e->Hidden() + e->ReadOnly(), 0);
        EXPECT_EQ(e->GetPartition(), c.partition);
        EXPECT_EQ(db.GetPartitionOfCode(c.code), c.partition);
        EXPECT_EQ(e->Clone()->ClassCode(), c.code);
    }
    // Codes outside the table, up to the largest uint32, give no entry and partition 0, the same
    // number the table gives several real classes.
    for (uint32_t code : {0u, 1u, 2u, 11u, 99u, 112u, 199u, 204u, std::numeric_limits<uint32_t>::max()}) {
        EXPECT_FALSE(db.CreateEntry(code)) << code;
        EXPECT_EQ(db.GetPartitionOfCode(code), 0) << code;
    }
}

TEST_F(KelboDB, FirstTransactionDate)
{
    // With no user set, and with a user but no transactions, the answer is today.
    EXPECT_EQ(db.GetFirstTransactionDate(), kFixedToday) << "before login";
    db.SetCurrentUser(0);
    EXPECT_EQ(db.GetFirstTransactionDate(), kFixedToday) << "no transactions";

    // A schedule dated far in the past does not move the answer.
    auto scheduled = std::make_unique<TScheduledTransaction>();
    scheduled->date = 100;
    std::unique_ptr<TBaseEntry> e = std::move(scheduled);
    db.AddEntry(e, 0, CurrentStamp());
    EXPECT_EQ(db.GetFirstTransactionDate(), kFixedToday) << "schedules are not transactions";

    // The earliest date is capped at today: a transaction 30 days ahead leaves today as the
    // answer.
    AddTransaction(kFixedToday + 30);
    EXPECT_EQ(db.GetFirstTransactionDate(), kFixedToday) << "never after today";

    // Hidden and owned by user 5: user 0 counts it, user 6 does not, user 5 does.
    AddTransaction(19000, 5, 1);
    EXPECT_EQ(db.GetFirstTransactionDate(), 19000) << "the administrator sees everything";
    db.SetCurrentUser(6);
    EXPECT_EQ(db.GetFirstTransactionDate(), kFixedToday) << "another user's hidden transaction";
    db.SetCurrentUser(5);
    EXPECT_EQ(db.GetFirstTransactionDate(), 19000) << "the owner sees it";

    AddTransaction(19500);
    // A date of -1 is the earliest of 19000, 19500 and -1, and is raised to 0.
    AddTransaction(-1);
    EXPECT_EQ(db.GetFirstTransactionDate(), 0) << "not before 1970-01-01";
}
