// Posting of due occurrences by logging in and merging, on a database file.
#include "model/Schedules.h"
#include "tests/support/DatabaseFixture.h"

using namespace kelbo;

namespace {

class LoginPosting : public testing_support::DatabaseTest {
protected:
    uint64_t account = 0;

    void SetUp() override
    {
        DatabaseTest::SetUp();
        account = AddAccount(u"Cash", 0);
        TScheduledTransaction s;
        s.rule.kind = srWeekly;
        s.rule.startDay = ADate::FromYmd(2024, 1, 23); // Friday 23 February 2024
        s.rule.weekdays = {0, 0, 0, 0, 1, 0, 0};
        s.sourceAccountId = account;
        s.sourceAmount = 9;
        s.description = u"Rent";
        db.BeginUndoStep(ukAdd);
        scheduleId = db.AddScheduledTransaction(s);
    }

    std::vector<std::pair<uint64_t, uint64_t>> Posted(TCoreDB& store)
    {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const auto& [id, e] : store.PartitionEntries(kPartTransactions))
            out.emplace_back(id, e->Stamp());
        return out;
    }

    uint64_t scheduleId = 0;
};

TEST_F(LoginPosting, EveryLoginPostsOnlyWhatIsNewlyDue)
{
    ASSERT_NE(scheduleId, 0u);
    ASSERT_TRUE(db.Login(0));
    EXPECT_EQ(Posted(db).size(), 4u);
    ASSERT_TRUE(db.Login(0));
    EXPECT_EQ(Posted(db).size(), 4u) << "a second login posts nothing";

    ASSERT_EQ(db.Save(), drDone);
    ASSERT_EQ(db.Open(path), drDone);
    ASSERT_TRUE(db.Login(0));
    EXPECT_EQ(Posted(db).size(), 4u) << "the advanced start was saved";

    time.Clock().Set(2024, 3, 22, 9);
    ASSERT_TRUE(db.Login(0));
    EXPECT_EQ(Posted(db).size(), 5u);
}

TEST_F(LoginPosting, TwoCopiesPostTheSameEntriesAndMergeWithoutDuplicates)
{
    ASSERT_EQ(db.Save(), drDone);
    const std::u16string copyPath = testing_support::PathText(dir / "copy.kbf");
    ASSERT_EQ(db.SaveCopyTo(copyPath), drDone);

    db.PostDueScheduledEntries();
    const auto here = Posted(db);
    ASSERT_EQ(here.size(), 4u);
    ASSERT_EQ(db.Save(), drDone);

    TDataBase other;
    ASSERT_EQ(other.Open(copyPath), drDone);
    ASSERT_TRUE(other.Login(0));
    EXPECT_EQ(Posted(other), here) << "same ids and stamps in both copies";
    ASSERT_EQ(other.Save(), drDone);

    ASSERT_EQ(db.MergeFile(copyPath), drDone);
    EXPECT_EQ(Posted(db), here);
}

} // namespace
