// Posting of due occurrences by logging in and merging, on a database file.
#include "model/Schedules.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/IdLanes.h"

#include <utility>
#include <vector>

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

// Where the ids run out while logging in or merging posts due occurrences, the rest
// stay due, the schedule moved past the entered ones only (also in the file), and the
// store's listeners are told (the main window says it). Each place that posts.
class PostingNearTheTop : public LoginPosting {
protected:
    using TNotice = TCoreDB::TWriterNotice;
    using TTold = std::vector<std::pair<uint64_t, ADate>>;

    // The schedules the store's listeners were told of, with the first day left due.
    static void Listen(TDataBase& store, TTold& told)
    {
        store.SetNoticeListener(&told, [&told](const std::vector<TNotice>& notices) {
            for (const TNotice& n : notices)
                if (n.kind == TNotice::TKind::OccurrencesLeftDue && n.entry)
                    told.emplace_back(n.entry->Id(),
                                      static_cast<const TScheduledTransaction&>(*n.entry).rule.startDay);
        });
    }
    static ADate StartOf(TDataBase& store, uint64_t id)
    {
        return static_cast<const TScheduledTransaction*>(store.FindEntry(id, kPartDirectories))->rule.startDay;
    }
    static ADate Day(int month, int day) { return ADate::FromYmd(2024, month - 1, day); }
    // A weekly schedule of Fridays from 1 March, "Gym": due 1, 8 and 15 March.
    uint64_t AddGym(TDataBase& store)
    {
        TScheduledTransaction s;
        s.rule.kind = srWeekly;
        s.rule.startDay = Day(3, 1);
        s.rule.weekdays = {0, 0, 0, 0, 1, 0, 0};
        s.sourceAccountId = account;
        s.sourceAmount = 20;
        s.description = u"Gym";
        store.BeginUndoStep(ukAdd);
        return store.AddScheduledTransaction(s);
    }
    // After a merge or an import that brought "Gym" into a store with few ids: some of
    // its occurrences entered (how many rests on the lanes the two writers' ids came
    // from), the rest left due and said, the schedule past the entered ones only.
    static void ExpectGymLeftDue(TDataBase& store, uint64_t gym, const TTold& told)
    {
        const ADate due[] = {Day(3, 1), Day(3, 8), Day(3, 15)};
        const ADate startAfter[] = {Day(3, 1), Day(3, 2), Day(3, 9)};
        const size_t entered = testing_support::DescribedTransactions(store, u"Gym");
        ASSERT_LT(entered, 3u) << "the ids ran out before the last";
        EXPECT_EQ(StartOf(store, gym), startAfter[entered]);
        EXPECT_EQ(told, (TTold{{gym, due[entered]}}));
    }
};

TEST_F(PostingNearTheTop, LoginEntersWhatTheIdsAllowAndSaysWhatItLeftDue)
{
    // Four Fridays due, one id each (the description): 1,001 ids enter two.
    ASSERT_NO_FATAL_FAILURE(testing_support::LeaveIds(db, 1001));
    ASSERT_EQ(db.Save(), drDone);
    TTold told;
    Listen(db, told);
    ASSERT_TRUE(db.Login(0));
    EXPECT_EQ(Posted(db).size(), 2u);
    EXPECT_EQ(StartOf(db, scheduleId), Day(3, 2)) << "past 1 March, the second entered";
    EXPECT_EQ(told, (TTold{{scheduleId, Day(3, 8)}}));
    ASSERT_TRUE(db.Login(0));
    EXPECT_EQ(told.size(), 1u) << "said once";
    db.SetNoticeListener(&told, nullptr);

    // The file keeps the schedule where it was left; the next session says it again.
    ASSERT_EQ(db.Save(), drDone);
    TDataBase reopened;
    ASSERT_EQ(reopened.Open(path), drDone);
    EXPECT_EQ(StartOf(reopened, scheduleId), Day(3, 2));
    TTold toldThere;
    Listen(reopened, toldThere);
    ASSERT_TRUE(reopened.Login(0));
    EXPECT_EQ(Posted(reopened).size(), 2u);
    EXPECT_EQ(toldThere, (TTold{{scheduleId, Day(3, 8)}}));
    reopened.SetNoticeListener(&toldThere, nullptr);
}

TEST_F(PostingNearTheTop, MergingAnotherWritersDueScheduleSaysWhatItLeftDue)
{
    ASSERT_TRUE(db.Login(0)); // the fixture's schedule posted with plenty of ids
    ASSERT_EQ(Posted(db).size(), 4u);
    ASSERT_NO_FATAL_FAILURE(testing_support::LeaveIds(db, 1001));
    ASSERT_EQ(db.Save(), drDone);
    // The other writer's new schedule and its text take one or two of them.
    TDataBase other;
    ASSERT_EQ(other.Open(path), drDone);
    ASSERT_TRUE(other.Login(0));
    const uint64_t gym = AddGym(other);
    ASSERT_NE(gym, 0u);
    ASSERT_EQ(other.Save(), drDone);

    TTold told;
    Listen(db, told);
    ASSERT_EQ(db.MergeFile(path), drDone);
    ExpectGymLeftDue(db, gym, told);
    db.SetNoticeListener(&told, nullptr);
}

TEST_F(PostingNearTheTop, ImportingADatabaseWithADueScheduleSaysWhatItLeftDue)
{
    ASSERT_TRUE(db.Login(0));
    ASSERT_EQ(Posted(db).size(), 4u);
    const std::u16string otherPath = testing_support::PathText(dir / "other.kbf");
    uint64_t gym = 0;
    {
        TDataBase source;
        ASSERT_EQ(source.CreateNew(otherPath), drDone);
        ASSERT_EQ(source.Open(otherPath), drDone);
        ASSERT_TRUE(source.Login(0));
        gym = AddGym(source);
        ASSERT_NE(gym, 0u);
        ASSERT_EQ(source.Save(), drDone);
    }
    // The ids the import itself takes (the texts of what it brings): a scratch copy of
    // this database imports it first.
    ASSERT_EQ(db.Save(), drDone);
    uint64_t taken = 0;
    {
        TDataBase scratch;
        ASSERT_EQ(scratch.Open(path), drDone);
        ASSERT_TRUE(scratch.Login(0));
        ASSERT_NO_FATAL_FAILURE(testing_support::LeaveIds(scratch, 5000));
        ASSERT_EQ(scratch.MergeRecordsFrom(otherPath), drDone);
        ASSERT_EQ(testing_support::DescribedTransactions(scratch, u"Gym"), 3u);
        taken = 5000 - 3 - scratch.IdsLeft();
    }
    // Ids for the import and one or two of the three occurrences.
    ASSERT_NO_FATAL_FAILURE(testing_support::LeaveIds(db, 1001 + taken));
    TTold told;
    Listen(db, told);
    ASSERT_EQ(db.MergeRecordsFrom(otherPath), drDone);
    ExpectGymLeftDue(db, gym, told);
    db.SetNoticeListener(&told, nullptr);
}

} // namespace
