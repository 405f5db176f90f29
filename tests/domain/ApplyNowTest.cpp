// "Apply now": entering the next occurrence of one schedule at once.
#include "tests/domain/PlanningFixture.h"

using namespace planning_test;

namespace {

class ApplyNow : public PlanningTest {
protected:
    uint64_t account = 0;
    uint64_t target = 0;

    // Both accounts are made before the undo history is cleared, so a test's CanUndo checks see
    // only what the apply itself did.
    void SetUp() override
    {
        PlanningTest::SetUp();
        account = AddAccount();
        target = AddAccount();
        db.ClearUndoHistory();
    }
};

// One row of the rules table: the rule, whether an entry is expected, the schedule's start after
// the apply and the day whose occurrence id the entry should take.
struct ApplyCase {
    const char* name;
    TScheduleRule rule;
    bool entered;
    ADate newStart;     // when entered
    ADate occurrence;   // day of the identity of the entry (0: a fresh id)
};

TEST_F(ApplyNow, RulesTable)
{
    // Worked: Regular from 2024-03-18 every 7 days enters the 18 March occurrence and moves the
    // start on by 7 days to 25 March; the weekly and monthly rows instead move the start to the
    // day after the occurrence, 19 March and 1 April.
    const ApplyCase cases[] = {
        {"every 7 days from a coming day", Regular(Day(2024, 3, 18), 7), true, Day(2024, 3, 25), Day(2024, 3, 18)},
        {"weekly: start after the occurrence", Weekly(Day(2024, 3, 16), "1000000"), true, Day(2024, 3, 19),
         Day(2024, 3, 18)},
        {"monthly last day", Monthly(Day(2024, 3, 16), 32), true, Day(2024, 4, 1), Day(2024, 3, 31)},
        {"virtual rule applied like any other", Virtual(Regular(Day(2024, 3, 20), 2)), true, Day(2024, 3, 22),
         Day(2024, 3, 20)},
        {"a start before 1970", Regular(Day(1969, 12, 20), 30), true, Day(1970, 1, 19), ADate(0)},
        {"end before start: nothing", Ending(Regular(Day(2024, 3, 20), 1), Day(2024, 3, 1)), false, {}, {}},
        {"rule moved past its end: nothing", Ending(Regular(Day(2024, 3, 11), 1), Day(2024, 3, 10)), false, {}, {}},
        {"beyond the look-ahead: nothing", Regular(Day(2060, 1, 1), 1), false, {}, {}},
        {"interval 0: nothing", Regular(Day(2024, 3, 20), 0), false, {}, {}},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own schedule from the same template, with a time of day and
        // description that the entry must carry over.
        TTransaction t = Money(Day(2024, 1, 1), account, 25);
        t.timeOfDay = 3600000;
        t.description = u"Gym";
        const uint64_t sid = AddSchedule(c.rule, t);
        // Cleared after AddSchedule so that a refused apply leaves CanUndo at ukNone.
        db.ClearUndoHistory();
        const size_t before = Transactions().size();

        const uint64_t id = db.PostScheduledTransaction(sid);
        if (!c.entered) {
            EXPECT_EQ(id, 0u);
            EXPECT_EQ(Transactions().size(), before);
            // A refused apply leaves the rule exactly as stored, start day included.
            EXPECT_EQ(GetSchedule(sid)->rule, c.rule);
            EXPECT_EQ(db.CanUndo(), ukNone) << "no undo step";
            continue;
        }
        ASSERT_NE(id, 0u);
        const auto entered = GetTransaction(id);
        ASSERT_TRUE(entered);
        // The entry is dated today, not on the occurrence day that names it.
        EXPECT_EQ(entered->date, kToday);
        EXPECT_EQ(entered->timeOfDay, 3600000u);
        EXPECT_EQ(entered->description, u"Gym");
        EXPECT_EQ(entered->Stamp(), CurrentStamp()) << "ends with a current stamp";
        // The id is occurrence day times 86400 plus sid % 86400 plus the rule kind; for the
        // pre-1970 row the table's occurrence is 0 and only a fresh id below 2^62 is asked for.
        if (c.occurrence.value > 0)
            EXPECT_EQ(id, static_cast<uint64_t>(c.occurrence.value) * 86400 + sid % 86400 + c.rule.kind);
        else
            EXPECT_LT(id, 1ull << 62) << "no wrapped identity";
        EXPECT_EQ(GetSchedule(sid)->rule.startDay, c.newStart);
        EXPECT_EQ(db.CanUndo(), ukAdd);
    }
}

TEST_F(ApplyNow, TwoAppliesEnterTheNextTwoOccurrences)
{
    // Weekly from 16 March: the first apply takes the 18 March occurrence, the second the 25 March
    // one, leaving the start on 26 March.
    const uint64_t sid = AddSchedule(Weekly(Day(2024, 3, 16), "1000000"), Money(kToday, account, 1));
    const uint64_t first = db.PostScheduledTransaction(sid);
    const uint64_t second = db.PostScheduledTransaction(sid);
    EXPECT_EQ(first, static_cast<uint64_t>(Day(2024, 3, 18).value) * 86400 + sid % 86400 + srWeekly);
    EXPECT_EQ(second, static_cast<uint64_t>(Day(2024, 3, 25).value) * 86400 + sid % 86400 + srWeekly);
    EXPECT_EQ(GetSchedule(sid)->rule.startDay, Day(2024, 3, 26));
    EXPECT_EQ(GetTransaction(second)->date, kToday);

    // One undo takes back the last apply: its entry and the schedule's advance.
    db.Undo();
    EXPECT_FALSE(db.EntryExists(second, kPartTransactions));
    EXPECT_EQ(GetSchedule(sid)->rule.startDay, Day(2024, 3, 19));
}

TEST_F(ApplyNow, Accounts)
{
    const uint64_t gone = AddAccount();
    const uint64_t gone2 = AddAccount();
    const uint64_t oneSide = AddSchedule(Regular(Day(2024, 3, 20), 7), Money(kToday, gone, 5, target, 5));
    const uint64_t noSide = AddSchedule(Regular(Day(2024, 3, 20), 7), Money(kToday, gone, 5, gone2, 5));
    // Removing the accounts after the schedules were made leaves schedules that name accounts no
    // longer stored.
    db.RemoveEntry(kPartDirectories, gone);
    db.RemoveEntry(kPartDirectories, gone2);
    db.ClearUndoHistory();

    const uint64_t id = db.PostScheduledTransaction(oneSide);
    ASSERT_NE(id, 0u);
    // The missing source side becomes 0 while the surviving target stays; the entry is still made.
    EXPECT_EQ(GetTransaction(id)->sourceAccountId, 0u);
    EXPECT_EQ(GetTransaction(id)->targetAccountId, target);
    db.ClearUndoHistory();

    // With neither account left nothing is entered, the start stays and no undo step is recorded.
    EXPECT_EQ(db.PostScheduledTransaction(noSide), 0u);
    EXPECT_EQ(GetSchedule(noSide)->rule.startDay, Day(2024, 3, 20)) << "an occurrence not entered is not used up";
    EXPECT_EQ(db.CanUndo(), ukNone);
}

TEST_F(ApplyNow, TakenOccurrenceIdGivesAFreshId)
{
    const uint64_t sid = AddSchedule(Regular(Day(2024, 3, 18), 7), Money(kToday, account, 5));
    // Built with the same formula the apply uses for the 18 March occurrence, then taken in
    // advance by another transaction.
    const uint64_t taken = static_cast<uint64_t>(Day(2024, 3, 18).value) * 86400 + sid % 86400 + srRegular;
    AddTransaction(Money(kToday, account, 99), taken);
    const uint64_t id = db.PostScheduledTransaction(sid);
    ASSERT_NE(id, 0u);
    EXPECT_NE(id, taken);
    // The earlier transaction keeps its 99; the apply's 5 lands under the fresh id.
    EXPECT_EQ(GetTransaction(taken)->sourceAmount, 99.0);
    EXPECT_EQ(GetTransaction(id)->sourceAmount, 5.0);
}

TEST_F(ApplyNow, WrongClassOrUnknownIdChangesNothing)
{
    const uint64_t event = AddScheduledEvent(Regular(Day(2024, 3, 20), 7), MakeEvent(kToday));
    const uint64_t sched = AddSchedule(Regular(Day(2024, 3, 20), 7), Money(kToday, account, 5));
    db.ClearUndoHistory();
    // The journal is emptied too, so the final check proves that none of the four calls wrote
    // anything.
    db.journal.clear();
    // A scheduled event passed to the transaction form, a transaction schedule to the event form,
    // 0 and an account id are all refused with 0.
    EXPECT_EQ(db.PostScheduledTransaction(event), 0u);
    EXPECT_EQ(db.PostScheduledEvent(sched), 0u);
    EXPECT_EQ(db.PostScheduledTransaction(0), 0u);
    EXPECT_EQ(db.PostScheduledTransaction(account), 0u);
    EXPECT_TRUE(db.journal.empty());
    EXPECT_EQ(db.CanUndo(), ukNone);
}

TEST_F(ApplyNow, RefusesWhatTheUserMayNotSeeOrChange)
{
    // By the test's names the brace lists read as owner, hidden, read-only.
    const uint64_t hidden = AddSchedule(Regular(Day(2024, 3, 20), 7), Money(kToday, account, 5), {2, 1, 0});
    const uint64_t readOnly = AddSchedule(Regular(Day(2024, 3, 20), 7), Money(kToday, account, 5), {2, 0, 1});
    const uint64_t own = AddSchedule(Regular(Day(2024, 3, 20), 7), Money(kToday, account, 5), {1, 1, 1});
    db.SetCurrentUser(1);
    EXPECT_EQ(db.PostScheduledTransaction(hidden), 0u);
    EXPECT_EQ(db.PostScheduledTransaction(readOnly), 0u);
    EXPECT_EQ(GetSchedule(readOnly)->rule.startDay, Day(2024, 3, 20));
    EXPECT_TRUE(Transactions().empty());
    EXPECT_EQ(db.CanUndo(), ukNone);

    // User 1 owns this schedule, so its own hidden and read-only flags do not stop the apply, and
    // the entry inherits owner 1 and the hidden flag.
    const uint64_t id = db.PostScheduledTransaction(own);
    ASSERT_NE(id, 0u) << "the owner's own read-only schedule";
    EXPECT_EQ(GetTransaction(id)->Owner(), 1u);
    EXPECT_EQ(GetTransaction(id)->Hidden(), 1);
}

TEST_F(ApplyNow, TheEntryOwnsItsTextsAndTags)
{
    const uint64_t tag = AddCategory(dkTags);
    TTransaction t = Money(kToday, account, 5);
    t.description = u"Water";
    t.comment = u"quarterly";
    t.tags.tagIds = {tag};
    const uint64_t sid = AddSchedule(Regular(Day(2024, 3, 20), 90), t);
    const uint64_t id = db.PostScheduledTransaction(sid);
    const auto entered = GetTransaction(id);
    EXPECT_EQ(entered->comment, u"quarterly");
    EXPECT_EQ(entered->tags.tagIds, std::vector<uint64_t>{tag});
    // The entry gets its own description id rather than sharing the schedule's, so removing the
    // entry below must leave the schedule's description, comment and tags intact.
    EXPECT_NE(entered->descriptionId, GetSchedule(sid)->descriptionId);

    db.RemoveEntry(kPartTransactions, id);
    const auto schedule = GetSchedule(sid);
    EXPECT_EQ(schedule->description, u"Water");
    EXPECT_EQ(schedule->comment, u"quarterly");
    EXPECT_EQ(schedule->tags.tagIds, std::vector<uint64_t>{tag});
}

TEST_F(ApplyNow, ScheduledEvent)
{
    TEvent e = MakeEvent(Day(2024, 3, 1));
    e.secondDate = Day(2024, 3, 2);
    e.name = u"Dentist";
    // Monthly on day 10 from 16 March: the occurrence is 10 April, so the id is built from that
    // day and the start moves to 11 April.
    const uint64_t sid = AddScheduledEvent(Monthly(Day(2024, 3, 16), 10), e);
    const uint64_t id = db.PostScheduledEvent(sid);
    ASSERT_EQ(id, static_cast<uint64_t>(Day(2024, 4, 10).value) * 86400 + sid % 86400 + srMonthly);
    const TBaseEntry* stored = db.FindEntry(id, kPartEvents);
    ASSERT_TRUE(stored && stored->ClassCode() == kEventCode);
    const auto& entered = static_cast<const TEvent&>(*stored);
    EXPECT_EQ(entered.date, kToday);
    // secondDate is copied as stored, not shifted with the date.
    EXPECT_EQ(entered.secondDate, Day(2024, 3, 2));
    EXPECT_EQ(db.GetEntryText(entered.nameId), u"Dentist");
    EXPECT_EQ(GetScheduledEvent(sid)->rule.startDay, Day(2024, 4, 11));
    EXPECT_EQ(db.CanUndo(), ukAdd);

    // Applied occurrences are never entered again by the automatic posting.
    time.Clock().Set(2024, 4, 12, 10);
    db.PostDueScheduledEntries();
    EXPECT_EQ(Events().size(), 1u);
}

} // namespace

namespace {

TEST_F(ApplyNow, RuleEndedAfterPostingEntersNothing)
{
    // Daily from 1 to 10 March: the automatic posting enters all ten days and uses the rule up.
    const uint64_t sid = AddSchedule(Ending(Regular(Day(2024, 3, 1), 1), Day(2024, 3, 10)), Money(kToday, account, 5));
    db.PostDueScheduledEntries();
    ASSERT_EQ(Transactions().size(), 10u);
    const auto before = GetSchedule(sid);
    EXPECT_EQ(db.PostScheduledTransaction(sid), 0u);
    EXPECT_EQ(Transactions().size(), 10u);
    // An unchanged stamp shows the schedule was not rewritten by the refused apply.
    EXPECT_EQ(GetSchedule(sid)->Stamp(), before->Stamp());
}

} // namespace
