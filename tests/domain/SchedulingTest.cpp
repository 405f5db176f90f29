// Expansion of scheduled transactions and events: posting the due occurrences and
// listing the coming ones.
#include "platform/rtl/Utf.h"
#include "tests/domain/PlanningFixture.h"
#include "tests/support/IdLanes.h"

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace planning_test;

namespace {

// Adds two accounts on top of the planning fixture. The base SetUp has to run first.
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

    // The day-based id a posted occurrence is expected to get: day value × 86400, plus the
    // schedule id modulo 86400, plus the rule kind. For day value 10, schedule 90000 and kind 2:
    // 864000 + 3600 + 2 = 867602. Two schedules equal modulo 86400 would compute the same id on
    // the same day.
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
    // Started three Fridays before today, so 23 February and 1, 8 and 15 March are due, today
    // included.
    const uint64_t sid = AddSchedule(Weekly(Day(2024, 2, 23), "0000100"), t); // Fridays
    const auto before = GetSchedule(sid);
    db.ClearUndoHistory();

    db.PostDueScheduledEntries();

    const std::vector<TTransaction> rows = Transactions();
    const std::vector<ADate> days = {Day(2024, 2, 23), Day(2024, 3, 1), Day(2024, 3, 8), Day(2024, 3, 15)};
    ASSERT_EQ(rows.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        // Each posted row is found under its day-based id, which checks the id formula.
        const auto posted = GetTransaction(ExpectedId(days[i], sid, srWeekly));
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->date, days[i]);
        // The stamp also follows from the day alone: day value × 864000000.
        EXPECT_EQ(posted->Stamp(), static_cast<uint64_t>(days[i].value) * 864000000ull);
        EXPECT_EQ(posted->description, u"Rent");
        EXPECT_NE(posted->descriptionId, before->descriptionId) << "a text entry of its own";
        EXPECT_EQ(posted->tags.tagIds, std::vector<uint64_t>{tag});
        EXPECT_EQ(posted->sourceAccountId, account);
        EXPECT_EQ(posted->sourceAmount, 12.5);
    }
    const auto after = GetSchedule(sid);
    // The start moves to the day after the last posted Friday, so the next posting begins there.
    EXPECT_EQ(after->rule.startDay, Day(2024, 3, 16));
    // One stamp step per posted occurrence: four in all.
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
    // Lists the days after today up to 31 March (22 and 29) and posts the due Fridays in the same
    // call.
    db.ExpandScheduledTransactions(Day(2024, 3, 31), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].date, Day(2024, 3, 22));
    EXPECT_EQ(out[2].date, Day(2024, 3, 29));
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].occurrence, 1);
        EXPECT_EQ(out[i].scheduledId, sid);
        EXPECT_FALSE(db.EntryExists(out[i].Id(), kPartTransactions));
    }
    // The listed occurrences get ascending ids, and none of them is stored.
    EXPECT_LT(out[1].Id(), out[2].Id());
    EXPECT_EQ(Transactions().size(), 4u) << "the due days were posted by the same call";
}

// Posts and lists the same schedules in a fresh database and reports what came out.
std::vector<std::tuple<uint64_t, uint64_t, int32_t>> Scenario()
{
    // The frozen clock makes two runs comparable, so every id and stamp must come out the same.
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;
    db.SetCurrentUser(0);
    auto acc = std::make_unique<TAccount>();
    std::unique_ptr<TBaseEntry> e = std::move(acc);
    const uint64_t account = db.AddEntry(e, 0, CurrentStamp());
    auto s = std::make_unique<TScheduledTransaction>();
    // Every two days from 10 March. On the 15th, 10, 12 and 14 March are due and posted, and 16,
    // 18, 20 and 22 are listed.
    s->rule = Regular(Day(2024, 3, 10), 2);
    s->sourceAccountId = account;
    e = std::move(s);
    db.AddEntry(e, 0, CurrentStamp());
    db.PostDueScheduledEntries();
    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 22), out);
    std::vector<std::tuple<uint64_t, uint64_t, int32_t>> result;
    // Stored rows come first, then listed ones, each as id, stamp and day value.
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
    // Every 7 days from 1 March. 1, 8 and 15 March would be due, but nothing is posted, and the
    // rule and stamp stay as they were.
    const uint64_t sid = AddSchedule(Virtual(Regular(Day(2024, 3, 1), 7)), Money(kToday, account, 5));
    const auto before = GetSchedule(sid);
    db.PostDueScheduledEntries();
    EXPECT_TRUE(Transactions().empty());
    EXPECT_EQ(GetSchedule(sid)->rule, before->rule);
    EXPECT_EQ(GetSchedule(sid)->Stamp(), before->Stamp());

    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 31), out);
    // Only 22 and 29 March are listed, each marked virtual, and still nothing is stored.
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
    // Takes in an account at kMaxRecordId, so no id is left to give.
    ASSERT_NO_FATAL_FAILURE(testing_support::TakeInAccountUnder(db, kMaxRecordId));
    ASSERT_TRUE(db.IdsUsedUp());

    db.PostDueScheduledEntries();
    EXPECT_TRUE(Transactions().empty());
    // An unchanged rule and stamp mean the occurrences of 1, 8 and 15 March stay due.
    EXPECT_EQ(GetSchedule(sid)->rule, before->rule);
    EXPECT_EQ(GetSchedule(sid)->Stamp(), before->Stamp());
}

// One kind of schedule posted near the top of the ids: three occurrences due on the
// fixed clock's today (Friday 15 March 2024), the ids one occurrence takes (its texts
// and tag links; the occurrence itself has a day-based id), and the start the stored
// schedule has once 0, 1, 2 or 3 of them are entered.
struct TNearTheTop {
    const char* name;
    // Ids one occurrence uses for its texts and tag links, on top of its day-based id: 1, 4 and 3
    // for the three kinds.
    uint64_t idsEach;
    std::vector<ADate> due;
    std::vector<ADate> startAfter;
    // Adds the schedule and what it refers to (their ids into `refs`); its id.
    std::function<uint64_t(TKelboDB&, std::vector<uint64_t>& refs)> add;
    // The stored schedule's start and stamp.
    std::function<std::pair<ADate, uint64_t>(TKelboDB&, uint64_t)> stored;
    // The entered occurrences as text, each with its texts, tags and accounts.
    std::function<std::vector<std::string>(TKelboDB&)> entered;
    // The text of an occurrence entered on the day.
    std::function<std::string(const std::vector<uint64_t>& refs, ADate)> expected;
};

// Copies a stored entry as a T and loads its texts into the copy, so descriptions and names can be
// compared. The caller passes an id and partition that hold a T.
template <class T>
std::unique_ptr<T> StoredCopy(TKelboDB& db, uint64_t id, int partition)
{
    const TBaseEntry* e = db.FindEntry(id, partition);
    auto copy = std::make_unique<T>(*static_cast<const T*>(e));
    copy->LoadTexts(db);
    return copy;
}

// One " #id" per tag, empty when there are no tags, so tag order is part of the text.
std::string TagsText(const std::vector<uint64_t>& tags)
{
    std::string text;
    for (uint64_t t : tags)
        text += " #" + std::to_string(t);
    return text;
}

// Builds three kinds: a weekly expense, a transfer every seven days and a monthly event. Each has
// its own text form of an entered occurrence.
std::vector<TNearTheTop> NearTheTopKinds()
{
    // Adds an entry with the current stamp and returns its id.
    const auto add = [](TKelboDB& db, std::unique_ptr<TBaseEntry> e) { return db.AddEntry(e, 0, CurrentStamp()); };
    // Adds a category under parent. The kinds use it for tags under dkTags.
    const auto directory = [add](TKelboDB& db, uint64_t parent) {
        auto c = std::make_unique<TCategory>();
        c->parentId = parent;
        return add(db, std::move(c));
    };
    const auto transactionStart = [](TKelboDB& db, uint64_t sid) {
        const auto s = StoredCopy<TScheduledTransaction>(db, sid, kPartDirectories);
        return std::make_pair(s->rule.startDay, s->Stamp());
    };
    const auto eventStart = [](TKelboDB& db, uint64_t sid) {
        const auto s = StoredCopy<TScheduledEvent>(db, sid, kPartDirectories);
        return std::make_pair(s->rule.startDay, s->Stamp());
    };
    // Folds date, texts, accounts, amount and tags into one string, so a whole occurrence is
    // compared in one EXPECT_EQ.
    const auto transactionText = [](const TTransaction& t) {
        return std::to_string(t.date.value) + " " + rtl::ToUtf8(t.description) + "/" + rtl::ToUtf8(t.comment) + " " +
               std::to_string(t.sourceAccountId) + ">" + std::to_string(t.targetAccountId) + " " +
               std::to_string(t.sourceAmount) + TagsText(t.tags.tagIds);
    };
    // All stored transactions in partition order, each with its texts loaded.
    const auto transactions = [transactionText](TKelboDB& db) {
        std::vector<std::string> out;
        for (const auto& [id, e] : db.PartitionEntries(kPartTransactions))
            out.push_back(transactionText(*StoredCopy<TTransaction>(db, id, kPartTransactions)));
        return out;
    };
    const auto eventText = [](const TEvent& e) {
        return std::to_string(e.date.value) + " " + rtl::ToUtf8(e.name) + "/" + rtl::ToUtf8(e.comment) +
               TagsText(e.tags.tagIds);
    };
    const auto events = [eventText](TKelboDB& db) {
        std::vector<std::string> out;
        for (const auto& [id, e] : db.PartitionEntries(kPartEvents))
            out.push_back(eventText(*StoredCopy<TEvent>(db, id, kPartEvents)));
        return out;
    };

    // startAfter differs by rule. The weekly and monthly rules move to the day after the last
    // entered occurrence (2, 9 and 16 March; 16 January, February and March). The seven-day rule
    // moves to its next due day (8, 15 and 22 March).
    std::vector<TNearTheTop> kinds;
    // An expense of one text, every Friday from 1 March.
    kinds.push_back({"weekly expense with its description", 1,
                     {Day(2024, 3, 1), Day(2024, 3, 8), Day(2024, 3, 15)},
                     {Day(2024, 3, 1), Day(2024, 3, 2), Day(2024, 3, 9), Day(2024, 3, 16)},
                     [=](TKelboDB& db, std::vector<uint64_t>& refs) {
                         // Only the account is referenced. The single text, Rent, is the one extra
                         // id each occurrence takes.
                         const uint64_t from = add(db, std::make_unique<TAccount>());
                         refs = {from};
                         auto s = std::make_unique<TScheduledTransaction>();
                         s->rule = Weekly(Day(2024, 3, 1), "0000100");
                         s->sourceAccountId = from;
                         s->sourceAmount = 12.5;
                         s->description = u"Rent";
                         return add(db, std::move(s));
                     },
                     transactionStart, transactions,
                     [=](const std::vector<uint64_t>& refs, ADate d) {
                         TTransaction t;
                         t.date = d;
                         t.description = u"Rent";
                         t.sourceAccountId = refs[0];
                         t.sourceAmount = 12.5;
                         return transactionText(t);
                     }});
    // A transfer between two accounts with two texts and two tags, every seven days
    // from 1 March.
    kinds.push_back({"transfer with two texts and two tags", 4,
                     {Day(2024, 3, 1), Day(2024, 3, 8), Day(2024, 3, 15)},
                     {Day(2024, 3, 1), Day(2024, 3, 8), Day(2024, 3, 15), Day(2024, 3, 22)},
                     [=](TKelboDB& db, std::vector<uint64_t>& refs) {
                         const uint64_t from = add(db, std::make_unique<TAccount>());
                         const uint64_t to = add(db, std::make_unique<TAccount>());
                         const uint64_t first = directory(db, dkTags);
                         const uint64_t second = directory(db, dkTags);
                         // Two accounts and two tags. With a description and a comment, each
                         // occurrence takes two text ids and two tag links: 4 in all.
                         refs = {from, to, first, second};
                         auto s = std::make_unique<TScheduledTransaction>();
                         s->rule = Regular(Day(2024, 3, 1), 7);
                         s->sourceAccountId = from;
                         s->targetAccountId = to;
                         s->sourceAmount = s->targetAmount = 100;
                         s->description = u"Saving";
                         s->comment = u"weekly";
                         s->tags.tagIds = {first, second};
                         return add(db, std::move(s));
                     },
                     transactionStart, transactions,
                     [=](const std::vector<uint64_t>& refs, ADate d) {
                         TTransaction t;
                         t.date = d;
                         t.description = u"Saving";
                         t.comment = u"weekly";
                         t.sourceAccountId = refs[0];
                         t.targetAccountId = refs[1];
                         t.sourceAmount = 100;
                         t.tags.tagIds = {refs[2], refs[3]};
                         return transactionText(t);
                     }});
    // A task with a name, a comment and a tag on the 15th of every month from January.
    kinds.push_back({"monthly event with two texts and a tag", 3,
                     {Day(2024, 1, 15), Day(2024, 2, 15), Day(2024, 3, 15)},
                     {Day(2024, 1, 15), Day(2024, 1, 16), Day(2024, 2, 16), Day(2024, 3, 16)},
                     [=](TKelboDB& db, std::vector<uint64_t>& refs) {
                         const uint64_t tag = directory(db, dkTags);
                         // The name and comment take two ids, and the one tag link takes a third.
                         refs = {tag};
                         auto s = std::make_unique<TScheduledEvent>();
                         s->rule = Monthly(Day(2024, 1, 15), 15);
                         s->date = s->secondDate = Day(2024, 1, 15);
                         s->name = u"Meter reading";
                         s->comment = u"kitchen";
                         s->tags.tagIds = {tag};
                         return add(db, std::move(s));
                     },
                     eventStart, events,
                     [=](const std::vector<uint64_t>& refs, ADate d) {
                         TEvent e;
                         e.date = d;
                         e.name = u"Meter reading";
                         e.comment = u"kitchen";
                         e.tags.tagIds = refs;
                         return eventText(e);
                     }});
    return kinds;
}

// Posting where the ids run out in the middle: the due occurrences are entered in
// order, each whole (with its texts and tags), while the database has ids for them
// (TCoreDB::IdsUsedUp); the rest stay due, the schedule moves on past the entered ones
// and no further, and the listeners are told, once, naming the schedule from its
// first day left due. Before, the schedule moved past every due day and the
// occurrences not entered were lost without a word.
TEST(ExpansionNearTheTop, OccurrencesWithoutIdsStayDueAndAreSaidOnce)
{
    using TNotice = TCoreDB::TWriterNotice;
    const uint64_t kept = TCoreDB::kIdsKeptForTexts;
    for (const TNearTheTop& kind : NearTheTopKinds()) {
        const uint64_t each = kind.idsEach;
        // Ids left when posting begins (0: as many as a new database has).
        const uint64_t counts[] = {kept - 1,          kept,           kept + 1,           kept + each - 1,
                                   kept + each,       kept + 2 * each - 1, kept + 2 * each, kept + 3 * each,
                                   kept + 100 * each, 0};
        for (const uint64_t left : counts) {
            SCOPED_TRACE(std::string(kind.name) + ", ids left: " + (left ? std::to_string(left) : "plenty"));
            testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
            TKelboDB db;
            db.SetCurrentUser(0);
            std::vector<uint64_t> refs;
            const uint64_t sid = kind.add(db, refs);
            ASSERT_NE(sid, 0u);
            const auto before = kind.stored(db, sid);
            ASSERT_EQ(before.first, kind.startAfter[0]);
            if (left != 0) {
                ASSERT_NO_FATAL_FAILURE(testing_support::LeaveIds(db, left));
            }
            const size_t textsBefore = db.PartitionEntries(kPartTexts).size();
            const size_t linksBefore = db.PartitionEntries(kPartLinks).size();
            std::vector<TNotice> told;
            // Collects every notice sent while posting.
            db.SetNoticeListener(&told, [&told](const std::vector<TNotice>& notices) {
                told.insert(told.end(), notices.begin(), notices.end());
            });
            db.ClearUndoHistory();

            db.PostDueScheduledEntries();

            // Trace for the transfer (each = 4): kept - 1 left gives 0. kept or kept + 3 gives 1.
            // kept + 4 or kept + 7 gives 2. kept + 8 or more gives all 3.
            const size_t wanted = left == 0 || left >= kept + 2 * each ? 3
                                  : left < kept                         ? 0
                                                                        : static_cast<size_t>((left - kept) / each + 1);
            std::vector<std::string> expected;
            for (size_t i = 0; i < wanted; ++i)
                expected.push_back(kind.expected(refs, kind.due[i]));
            EXPECT_EQ(kind.entered(db), expected) << "the first occurrences, each whole";
            // Texts and links grow by exactly each per entered occurrence, so an occurrence not
            // entered leaves none behind.
            EXPECT_EQ(db.PartitionEntries(kPartTexts).size() + db.PartitionEntries(kPartLinks).size(),
                      textsBefore + linksBefore + wanted * each)
                << "nothing of an occurrence not entered";
            const auto after = kind.stored(db, sid);
            EXPECT_EQ(after.first, kind.startAfter[wanted]) << "moved on past the entered ones only";
            // One stamp step per entered occurrence.
            EXPECT_EQ(after.second, before.second + wanted);
            EXPECT_EQ(db.CanUndo(), ukNone);
            // A single notice when any occurrence stays due, and none when all three are entered.
            EXPECT_EQ(told.size(), wanted == 3 ? 0u : 1u) << "said where occurrences were left due";
            if (told.size() == 1 && told[0].entry) {
                EXPECT_EQ(told[0].kind, TNotice::TKind::OccurrencesLeftDue);
                EXPECT_EQ(told[0].entry->Id(), sid);
                const TBaseEntry& named = *told[0].entry;
                // The notice's entry starts at the first day left due. For the weekly and monthly
                // kinds this is not the stored start, which is the day after the last entered
                // occurrence.
                if (const auto* t = dynamic_cast<const TScheduledTransaction*>(&named)) {
                    EXPECT_EQ(t->rule.startDay, kind.due[wanted]) << "named from its first day left due";
                    EXPECT_FALSE(t->description.empty()) << "with its texts";
                } else {
                    const auto& e = dynamic_cast<const TScheduledEvent&>(named);
                    EXPECT_EQ(e.rule.startDay, kind.due[wanted]) << "named from its first day left due";
                    EXPECT_EQ(e.name, u"Meter reading") << "with its texts";
                }
            }

            // The next posting (a refresh, the next login) enters what ids allow and
            // says nothing it said before.
            told.clear();
            db.PostDueScheduledEntries();
            EXPECT_EQ(kind.entered(db), expected);
            EXPECT_EQ(kind.stored(db, sid), after);
            EXPECT_TRUE(told.empty());
            // told is declared after db and so is destroyed first. Clearing the listener leaves db
            // holding no pointer to it.
            db.SetNoticeListener(&told, nullptr);
        }
    }
}

TEST_F(Expansion, MissingAccounts)
{
    const uint64_t gone = AddAccount();
    // Runs from gone into account, starting today. gone is removed below.
    const uint64_t oneSide = AddSchedule(Regular(Day(2024, 3, 15), 7), Money(kToday, gone, 5, account, 5));
    const uint64_t gone2 = AddAccount();
    // Both of its accounts are removed below. It starts 14 March.
    const uint64_t noSide = AddSchedule(Regular(Day(2024, 3, 14), 7), Money(kToday, gone, 5, gone2, 5));
    db.RemoveEntry(kPartDirectories, gone);
    db.RemoveEntry(kPartDirectories, gone2);

    TTransactions out;
    // Expanding to 31 March also posts today's occurrence of oneSide, with its removed source set
    // to 0.
    db.ExpandScheduledTransactions(Day(2024, 3, 31), out);
    const auto posted = GetTransaction(ExpectedId(kToday, oneSide, srRegular));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->sourceAccountId, 0u);
    EXPECT_EQ(posted->targetAccountId, account);
    EXPECT_EQ(Transactions().size(), 1u) << "nothing of the schedule without accounts";
    ASSERT_EQ(out.size(), 2u);
    for (const TTransaction& t : out)
        EXPECT_EQ(t.scheduledId, oneSide);
    // noSide posts nothing and lists nothing, yet its start moves past 14 March to 21 March.
    EXPECT_EQ(GetSchedule(noSide)->rule.startDay, Day(2024, 3, 21)) << "its start still advances";
}

TEST_F(Expansion, TakenOccurrenceIdGivesAFreshId)
{
    const uint64_t base = 5000000000ull;
    // Two schedules with given ids 86400 apart are equal modulo 86400, so both compute the same id
    // for today's occurrence.
    const uint64_t first = AddSchedule(Regular(kToday, 1), Money(kToday, account, 1), {}, base);
    const uint64_t second = AddSchedule(Regular(kToday, 1), Money(kToday, account, 2), {}, base + 86400);
    ASSERT_EQ(first % 86400, second % 86400);
    db.PostDueScheduledEntries();
    const std::vector<TTransaction> rows = Transactions();
    ASSERT_EQ(rows.size(), 2u);
    const auto computed = GetTransaction(ExpectedId(kToday, first, srRegular));
    ASSERT_TRUE(computed);
    EXPECT_EQ(computed->sourceAmount, 1.0);
    // The first schedule holds the computed id, and the second gets another.
    const TTransaction& fresh = rows[0].Id() == computed->Id() ? rows[1] : rows[0];
    EXPECT_EQ(fresh.sourceAmount, 2.0);
    EXPECT_NE(fresh.Id(), computed->Id());
}

TEST_F(Expansion, LimitBeforeTodayLeavesTheLaterDueDays)
{
    const uint64_t sid = AddSchedule(Regular(Day(2024, 3, 10), 1), Money(kToday, account, 1));
    TTransactions out;
    // Daily from 10 March. A limit of 12 March posts 10, 11 and 12 and lists nothing, although 13
    // to 15 are due.
    db.ExpandScheduledTransactions(Day(2024, 3, 12), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Transactions().size(), 3u);
    EXPECT_EQ(GetSchedule(sid)->rule.startDay, Day(2024, 3, 13));
    // The later due days, 13, 14 and 15 March, follow on the next posting: 6 rows in all.
    db.PostDueScheduledEntries();
    EXPECT_EQ(Transactions().size(), 6u);
}

TEST_F(Expansion, HiddenScheduleOfAnotherUserIsNeitherPostedNorListed)
{
    // Created with access {2, 1, 0}. As user 1 it is neither posted, listed nor advanced.
    const uint64_t sid = AddSchedule(Regular(Day(2024, 3, 14), 1), Money(kToday, account, 1), {2, 1, 0});
    db.SetCurrentUser(1);
    db.PostDueScheduledEntries();
    TTransactions out;
    db.ExpandScheduledTransactions(Day(2024, 3, 20), out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Transactions().empty());
    EXPECT_EQ(GetSchedule(sid)->rule.startDay, Day(2024, 3, 14));

    db.SetCurrentUser(2);
    // As user 2, the due days 14 and 15 March are posted, and the rows have owner 2 and the hidden
    // flag set.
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
    // false gives the read-only form: nothing is posted, journalled or issued. The rule is
    // unchanged, and only days after today are listed, under their day-based ids.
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
    // Event expansion takes the same read-only flag and stores no event.
    db.ExpandScheduledEvents(Day(2024, 3, 31), events, false);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(Expansion, DaysOnOrBeforeDayZeroGetNoWrappedIdsOrStamps)
{
    // Daily from 30 December 1969 to 2 January 1970: four rows, some of them on days with a value
    // of zero or less.
    const uint64_t sid = AddSchedule(Ending(Regular(Day(1969, 12, 30), 1), Day(1970, 1, 2)), Money(kToday, account, 1));
    db.PostDueScheduledEntries();
    const std::vector<TTransaction> rows = Transactions();
    ASSERT_EQ(rows.size(), 4u);
    for (const TTransaction& t : rows) {
        SCOPED_TRACE(t.date.value);
        // Casting a value of zero or less to uint64_t, as ExpectedId does, would give zero or
        // wrap. Such rows instead carry the current stamp and an id from the counter.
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
    // The second date lies one day after the first.
    e.secondDate = Day(2024, 3, 2);
    e.name = u"Call";
    const uint64_t sid = AddScheduledEvent(Regular(Day(2024, 3, 1), 7), e);
    TEvents out;
    // Posts 1, 8 and 15 March and lists 22 and 29. Every posted event keeps 2 March as its second
    // date rather than shifting it.
    db.ExpandScheduledEvents(Day(2024, 3, 31), out);
    const std::vector<TEvent> stored = Events();
    ASSERT_EQ(stored.size(), 3u);
    for (const TEvent& posted : stored) {
        EXPECT_EQ(posted.Id(), ExpectedId(posted.date, sid, srRegular));
        EXPECT_EQ(posted.secondDate, Day(2024, 3, 2));
        // The name is stored as a text entry and read back through nameId.
        EXPECT_EQ(db.GetEntryText(posted.nameId), u"Call");
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].date, Day(2024, 3, 22));
    EXPECT_EQ(out[0].occurrence, 1);
    EXPECT_EQ(out[0].scheduledId, sid);
    // Posting again adds nothing, because the expansion already posted the due days.
    db.PostDueScheduledEntries();
    EXPECT_EQ(Events().size(), 3u);
}

TEST(ExpansionLocked, NothingBeforeLogin)
{
    testing_support::FixedTime time;
    TKelboDB db;
    // No current user has been set, so posting must write no journal entry.
    db.PostDueScheduledEntries();
    EXPECT_TRUE(db.journal.empty());
}

} // namespace
