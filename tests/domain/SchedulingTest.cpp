// Expansion of scheduled transactions and events: posting the due occurrences and
// listing the coming ones.
#include "tests/domain/PlanningFixture.h"
#include "tests/support/IdLanes.h"

#include <tuple>

using namespace planning_test;

namespace {

class Expansion : public PlanningTest {
protected:
    uint64_t account = 0;
    uint64_t other = 0;

    void SetUp() override
    {
        PlanningTest::SetUp();
        account = AddAccount();
        other = AddAccount();
    }

    uint64_t ExpectedId(ADate d, uint64_t schedule, uint8_t kind)
    {
        return static_cast<uint64_t>(d.value) * 86400 + schedule % 86400 + kind;
    }
};

TEST_F(Expansion, WeeklyScheduleStartedThreeWeeksAgoPostsEachDueDayOnce)
{
    const uint64_t tag = AddCategory(dkTags);
    TTransaction t = Money(Day(2024, 2, 23), account, 12.5);
    t.description = u"Rent";
    t.tags.tagIds = {tag};
    const uint64_t sid = AddSchedule(Weekly(Day(2024, 2, 23), "0000100"), t); // Fridays
    const auto before = GetSchedule(sid);
    db.ClearUndoHistory();

    db.PostDueScheduledEntries();

    const std::vector<TTransaction> rows = Transactions();
    const std::vector<ADate> days = {Day(2024, 2, 23), Day(2024, 3, 1), Day(2024, 3, 8), Day(2024, 3, 15)};
    ASSERT_EQ(rows.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        const auto posted = GetTransaction(ExpectedId(days[i], sid, srWeekly));
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->date, days[i]);
        EXPECT_EQ(posted->Stamp(), static_cast<uint64_t>(days[i].value) * 864000000ull);
        EXPECT_EQ(posted->description, u"Rent");
        EXPECT_NE(posted->descriptionId, before->descriptionId) << "a text entry of its own";
        EXPECT_EQ(posted->tags.tagIds, std::vector<uint64_t>{tag});
        EXPECT_EQ(posted->sourceAccountId, account);
        EXPECT_EQ(posted->sourceAmount, 12.5);
    }
    const auto after = GetSchedule(sid);
    EXPECT_EQ(after->rule.startDay, Day(2024, 3, 16));
    EXPECT_EQ(after->Stamp(), before->Stamp() + 4);
    EXPECT_EQ(db.CanUndo(), ukNone) << "posting cannot be undone";

    // A second login posts nothing and changes nothing.
    db.journal.clear();
    db.PostDueScheduledEntries();
    EXPECT_EQ(Transactions().size(), 4u);
    EXPECT_TRUE(db.journal.empty());
    EXPECT_EQ(GetSchedule(sid)->Stamp(), after->Stamp());
}

TEST_F(Expansion, ComingOccurrencesAreListedNotStored)
{
    const uint64_t sid = AddSchedule(Weekly(Day(2024, 2, 23), "0000100"), Money(kToday, account, 5));
    TTransactions out;
    out.push_back(Money(kToday, account, 1)); // the list is appended to
    db.ExpandScheduledTransactions(Day(2024, 3, 31), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].date, Day(2024, 3, 22));
    EXPECT_EQ(out[2].date, Day(2024, 3, 29));
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].occurrence, 1);
        EXPECT_EQ(out[i].scheduledId, sid);
        EXPECT_FALSE(db.EntryExists(out[i].Id(), kPartTransactions));
    }
    EXPECT_LT(out[1].Id(), out[2].Id());
    EXPECT_EQ(Transactions().size(), 4u) << "the due days were posted by the same call";
}

// Posts and lists the same schedules in a fresh database and reports what came out.
std::vector<std::tuple<uint64_t, uint64_t, int32_t>> Scenario()
{
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;
    db.SetCurrentUser(0);
    auto acc = std::make_unique<TAccount>();
    std::unique_ptr<TBaseEntry> e = std::move(acc);
    const uint64_t account = db.AddEntry(e, 0, CurrentStamp());
    auto s = std::make_unique<TScheduledTransaction>();
    s->rule = Regular(Day(2024, 3, 10), 2);
    s->sourceAccountId = account;
    e = std::move(s);
    db.AddEntry(e, 0, CurrentStamp());
    db.PostDueScheduledEntries();
    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 22), out);
    std::vector<std::tuple<uint64_t, uint64_t, int32_t>> result;
    for (const auto& [id, entry] : db.PartitionEntries(kPartTransactions))
        result.emplace_back(id, entry->Stamp(), static_cast<const TTransaction&>(*entry).date.value);
    for (const TTransaction& t : out)
        result.emplace_back(t.Id(), t.Stamp(), t.date.value);
    return result;
}

TEST(ExpansionIdentity, IdsAndStampsAreDeterministicUnderAFixedClock)
{
    const auto first = Scenario();
    const auto second = Scenario();
    EXPECT_EQ(first.size(), 7u) << "3 posted, 4 coming";
    EXPECT_EQ(first, second);
}

TEST_F(Expansion, VirtualScheduleEntersNothingAndStaysUnchanged)
{
    const uint64_t sid = AddSchedule(Virtual(Regular(Day(2024, 3, 1), 7)), Money(kToday, account, 5));
    const auto before = GetSchedule(sid);
    db.PostDueScheduledEntries();
    EXPECT_TRUE(Transactions().empty());
    EXPECT_EQ(GetSchedule(sid)->rule, before->rule);
    EXPECT_EQ(GetSchedule(sid)->Stamp(), before->Stamp());

    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 31), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].date, Day(2024, 3, 22));
    EXPECT_EQ(out[1].date, Day(2024, 3, 29));
    EXPECT_EQ(out[0].virtualFlag, 1);
    EXPECT_TRUE(Transactions().empty());
}

// A database that came in with ids at the top of what a file may hold cannot take the
// occurrences: none is posted, and the schedule stays where it was, its occurrences
// due, rather than moving past occurrences it never entered.
TEST_F(Expansion, ADatabaseThatUsedUpItsIdsPostsNothingAndPassesNothingOver)
{
    const uint64_t sid = AddSchedule(Regular(Day(2024, 3, 1), 7), Money(Day(2024, 3, 1), account, 5));
    const auto before = GetSchedule(sid);
    ASSERT_NO_FATAL_FAILURE(testing_support::TakeInAccountUnder(db, kMaxRecordId));
    ASSERT_TRUE(db.IdsUsedUp());

    db.PostDueScheduledEntries();
    EXPECT_TRUE(Transactions().empty());
    EXPECT_EQ(GetSchedule(sid)->rule, before->rule);
    EXPECT_EQ(GetSchedule(sid)->Stamp(), before->Stamp());
}

TEST_F(Expansion, MissingAccounts)
{
    const uint64_t gone = AddAccount();
    const uint64_t oneSide = AddSchedule(Regular(Day(2024, 3, 15), 7), Money(kToday, gone, 5, account, 5));
    const uint64_t gone2 = AddAccount();
    const uint64_t noSide = AddSchedule(Regular(Day(2024, 3, 14), 7), Money(kToday, gone, 5, gone2, 5));
    db.RemoveEntry(kPartDirectories, gone);
    db.RemoveEntry(kPartDirectories, gone2);

    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 31), out);
    const auto posted = GetTransaction(ExpectedId(kToday, oneSide, srRegular));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->sourceAccountId, 0u);
    EXPECT_EQ(posted->targetAccountId, account);
    EXPECT_EQ(Transactions().size(), 1u) << "nothing of the schedule without accounts";
    ASSERT_EQ(out.size(), 2u);
    for (const TTransaction& t : out)
        EXPECT_EQ(t.scheduledId, oneSide);
    EXPECT_EQ(GetSchedule(noSide)->rule.startDay, Day(2024, 3, 21)) << "its start still advances";
}

TEST_F(Expansion, TakenOccurrenceIdGivesAFreshId)
{
    const uint64_t base = 5000000000ull;
    const uint64_t first = AddSchedule(Regular(kToday, 1), Money(kToday, account, 1), {}, base);
    const uint64_t second = AddSchedule(Regular(kToday, 1), Money(kToday, account, 2), {}, base + 86400);
    ASSERT_EQ(first % 86400, second % 86400);
    db.PostDueScheduledEntries();
    const std::vector<TTransaction> rows = Transactions();
    ASSERT_EQ(rows.size(), 2u);
    const auto computed = GetTransaction(ExpectedId(kToday, first, srRegular));
    ASSERT_TRUE(computed);
    EXPECT_EQ(computed->sourceAmount, 1.0);
    const TTransaction& fresh = rows[0].Id() == computed->Id() ? rows[1] : rows[0];
    EXPECT_EQ(fresh.sourceAmount, 2.0);
    EXPECT_NE(fresh.Id(), computed->Id());
}

TEST_F(Expansion, LimitBeforeTodayLeavesTheLaterDueDays)
{
    const uint64_t sid = AddSchedule(Regular(Day(2024, 3, 10), 1), Money(kToday, account, 1));
    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 12), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Transactions().size(), 3u);
    EXPECT_EQ(GetSchedule(sid)->rule.startDay, Day(2024, 3, 13));
    db.PostDueScheduledEntries();
    EXPECT_EQ(Transactions().size(), 6u);
}

TEST_F(Expansion, HiddenScheduleOfAnotherUserIsNeitherPostedNorListed)
{
    const uint64_t sid = AddSchedule(Regular(Day(2024, 3, 14), 1), Money(kToday, account, 1), {2, 1, 0});
    db.SetCurrentUser(1);
    db.PostDueScheduledEntries();
    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 20), out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Transactions().empty());
    EXPECT_EQ(GetSchedule(sid)->rule.startDay, Day(2024, 3, 14));

    db.SetCurrentUser(2);
    db.PostDueScheduledEntries();
    const std::vector<TTransaction> rows = Transactions();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Owner(), 2u);
    EXPECT_EQ(rows[0].Hidden(), 1);
}

TEST_F(Expansion, ReadOnlyFormWritesNothing)
{
    const uint64_t sid = AddSchedule(Weekly(Day(2024, 2, 23), "0000100"), Money(kToday, account, 5));
    const auto before = GetSchedule(sid);
    const uint64_t lastId = db.LastId();
    db.journal.clear();

    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 31), out, false);
    EXPECT_TRUE(Transactions().empty());
    EXPECT_TRUE(db.journal.empty());
    EXPECT_EQ(db.LastId(), lastId) << "no id is issued";
    EXPECT_EQ(GetSchedule(sid)->rule, before->rule);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].date, Day(2024, 3, 22));
    EXPECT_EQ(out[0].Id(), ExpectedId(Day(2024, 3, 22), sid, srWeekly));
    EXPECT_EQ(out[1].Id(), ExpectedId(Day(2024, 3, 29), sid, srWeekly));

    TEvents events;
    AddScheduledEvent(Regular(Day(2024, 3, 1), 7), MakeEvent(kToday));
    db.ExpandScheduledEvents(Day(2024, 3, 31), events, false);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(Expansion, DaysOnOrBeforeDayZeroGetNoWrappedIdsOrStamps)
{
    const uint64_t sid = AddSchedule(Ending(Regular(Day(1969, 12, 30), 1), Day(1970, 1, 2)), Money(kToday, account, 1));
    db.PostDueScheduledEntries();
    const std::vector<TTransaction> rows = Transactions();
    ASSERT_EQ(rows.size(), 4u);
    for (const TTransaction& t : rows) {
        SCOPED_TRACE(t.date.value);
        if (t.date.value > 0) {
            EXPECT_EQ(t.Id(), ExpectedId(t.date, sid, srRegular));
            EXPECT_EQ(t.Stamp(), 864000000ull);
        } else {
            EXPECT_EQ(t.Stamp(), CurrentStamp()) << "an ordinary stamp, not a wrapped day stamp";
            EXPECT_LE(t.Id(), db.LastId());
            EXPECT_GT(t.Id(), 1000000000ull);
        }
    }
}

TEST_F(Expansion, ScheduledEventsArePostedOnTheirDaysKeepingTheSecondDate)
{
    TEvent e = MakeEvent(Day(2024, 3, 1));
    e.secondDate = Day(2024, 3, 2);
    e.name = u"Call";
    const uint64_t sid = AddScheduledEvent(Regular(Day(2024, 3, 1), 7), e);
    TEvents out;
    db.ExpandScheduledEvents(Day(2024, 3, 31), out);
    const std::vector<TEvent> stored = Events();
    ASSERT_EQ(stored.size(), 3u);
    for (const TEvent& posted : stored) {
        EXPECT_EQ(posted.Id(), ExpectedId(posted.date, sid, srRegular));
        EXPECT_EQ(posted.secondDate, Day(2024, 3, 2));
        EXPECT_EQ(db.GetEntryText(posted.nameId), u"Call");
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].date, Day(2024, 3, 22));
    EXPECT_EQ(out[0].occurrence, 1);
    EXPECT_EQ(out[0].scheduledId, sid);
    db.PostDueScheduledEntries();
    EXPECT_EQ(Events().size(), 3u);
}

TEST(ExpansionLocked, NothingBeforeLogin)
{
    testing_support::FixedTime time;
    TKelboDB db;
    db.PostDueScheduledEntries();
    EXPECT_TRUE(db.journal.empty());
}

} // namespace
