// Defaults of new entities, the copies between schedules and their occurrences, and
// the texts, tags, sort orders and filters that entities keep through the store.
#include "domain/KelboDB.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/Tags.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

#include <set>

using namespace kelbo;

namespace {

// Day count that the fixed clock below reads as today. Every default that takes today's date is
// checked against it, and each default that lies 30 days ahead is checked against kToday + 30.
constexpr int32_t kToday = 19797; // 2024-03-15
// Milliseconds since midnight for the clock's 10:00:00 (10 × 3600 × 1000 = 36,000,000), which fits
// in uint32_t. New transactions and splits take this value as their timeOfDay.
constexpr uint32_t kNowMs = 10u * 3600 * 1000;

// Fixture for tests that go through the store. A pinned clock makes the date and time defaults
// predictable, and the database starts empty with user 0 as the current user.
class Entities : public ::testing::Test {
protected:
    // Declared before db, so member initialization order pins the clock before the database is
    // built.
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    // Sort orders are kept per current user; DirectoryEntriesTakeTheUsersSortOrder later switches
    // to user 8 to show that.
    void SetUp() override { db.SetCurrentUser(0); }

    // Adds an entity to the store and returns the id the store assigns. The argument is moved in,
    // so callers go on with the returned id rather than the local object.
    template <class T>
    uint64_t Add(T entity)
    {
        std::unique_ptr<TBaseEntry> e = std::make_unique<T>(std::move(entity));
        return db.AddEntry(e, 0, CurrentStamp());
    }
    // Reads an entity back the way callers do. A default T only names the partition, and the
    // stored object is copied over it. With texts set, LoadTexts then fills the text strings and
    // tag ids from their own entries, which stored objects do not hold themselves.
    template <class T>
    T Copy(uint64_t id, bool texts = true)
    {
        T copy;
        const TBaseEntry* stored = db.FindEntry(id, copy.GetPartition());
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value. On a missing entry the default-constructed T is returned.
        EXPECT_TRUE(stored);
        // The reference dynamic_cast throws std::bad_cast if the id belongs to an entry of another
        // class, and that fails the test.
        if (stored)
            copy = dynamic_cast<const T&>(*stored);
        if (texts)
            copy.LoadTexts(db);
        return copy;
    }
    // Counts the entries of class code that are linked to owner, such as tag links or sort orders.
    // A count of 0 after a removal shows the links went with their owner.
    size_t Links(uint64_t owner, uint32_t code)
    {
        TCoreDB::TEntryList links;
        db.GetLinkedEntries(owner, code, links);
        return links.size();
    }
};

} // namespace

// Checks what each class holds when built with no arguments. Under the fixed clock, dates start at
// today and end dates lie 30 days later.
TEST_F(Entities, NewEntitiesCarryTheirDefaults)
{
    TCurrency currency;
    EXPECT_EQ(currency.decimals, 2);
    EXPECT_EQ(currency.shown, 1);
    EXPECT_EQ(currency.symbolPosition, 0);
    EXPECT_EQ(currency.GetCode(), u"");

    TAccount account;
    EXPECT_EQ(account.shown, 1);
    EXPECT_EQ(account.position, 0u);
    EXPECT_EQ(account.expanded, 1);
    EXPECT_EQ(account.Balance, 0.0);

    TUser user;
    EXPECT_EQ(user.periodFrom, kToday);
    EXPECT_EQ(user.periodTo, kToday);
    EXPECT_EQ(user.icon, 0);
    EXPECT_EQ(TExRate().rate, 1.0);
    EXPECT_EQ(TExRate().date, 0);
    EXPECT_EQ(TSortOrder().expanded, 1);

    TTransaction t;
    EXPECT_EQ(t.status, tsCleared);
    EXPECT_EQ(t.quantity, 1.0);
    EXPECT_EQ(t.date, kToday);
    EXPECT_EQ(t.timeOfDay, kNowMs);
    // Summing puts the three unsigned ids in one expectation; each is expected to start at 0.
    EXPECT_EQ(t.sourceAccountId + t.targetAccountId + t.scheduledId, 0u);
    EXPECT_EQ(t.displayAmount, 0.0);

    TSplit split;
    EXPECT_EQ(split.date, kToday);
    EXPECT_EQ(split.timeOfDay, kNowMs);
    EXPECT_EQ(split.status, tsCleared);

    TScheduleRule rule;
    EXPECT_EQ(rule.kind, srNotSet);
    EXPECT_EQ(rule.startDay, kToday);
    EXPECT_EQ(rule.endDay, kToday + 30);
    EXPECT_EQ(rule.hasEnd, 0);
    // Every weekday and every month starts selected, so a rule with only its kind set matches all
    // days and months.
    EXPECT_EQ(rule.weekdays, (std::array<uint8_t, 7>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(rule.months, (std::array<uint8_t, 12>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(rule.weekSelector, 0);
    EXPECT_EQ(rule.virtualFlag, 0);
    TScheduledTransaction scheduled;
    EXPECT_EQ(scheduled.status, tsCleared) << "a schedule takes every transaction default";
    // A schedule's embedded rule equals a freshly built rule, so the two default paths agree.
    EXPECT_EQ(scheduled.rule, rule);

    TEvent event;
    EXPECT_EQ(event.task, 1);
    EXPECT_EQ(event.status, esInProgress);
    EXPECT_EQ(event.priority, epMedium);
    EXPECT_EQ(event.date, kToday);
    EXPECT_EQ(event.secondDate, kToday);

    TBudget budget;
    EXPECT_EQ(budget.hasStart, 1);
    EXPECT_EQ(budget.startDay, kToday);
    EXPECT_EQ(budget.hasEnd, 0);
    EXPECT_EQ(budget.endDay, kToday + 30);
    EXPECT_EQ(budget.periodDatesMarker, 1);
    EXPECT_EQ(budget.countExpenses, 1);
    EXPECT_EQ(budget.includeLoans, 1);
    EXPECT_EQ(budget.excludeUncleared, 1);
    // The four flags that start off are summed into one expectation; the flags checked above start
    // on.
    EXPECT_EQ(budget.countIncomes + budget.includeTransfers + budget.includeCustom + budget.excludeCustom, 0);

    TLoan loan;
    EXPECT_EQ(loan.borrow, 1);
    EXPECT_EQ(loan.date, kToday);
    EXPECT_EQ(loan.repaymentDate, kToday + 30);
    EXPECT_EQ(loan.period, 12);
    EXPECT_EQ(loan.interestOnce, 1);
    EXPECT_EQ(loan.fixedPayments, 0);
    EXPECT_EQ(loan.reservedFlag, 1);
    // Amount, total to repay and interest rate all start at 0.0.
    EXPECT_EQ(loan.amount + loan.totalToRepay + loan.interestRate, 0.0);
}

// SetCode keeps at most three characters, pads with zero bytes and stores only each character's
// low byte. GetCode reads back up to the first zero. For example, "EURO" keeps E, U, R, while "$"
// becomes '$', 0, 0 and reads back as "$".
TEST_F(Entities, CurrencyCodes)
{
    TCurrency c;
    c.SetCode(u"EURO");
    EXPECT_EQ(c.code, (std::array<uint8_t, 3>{'E', 'U', 'R'}));
    c.SetCode(u"$");
    EXPECT_EQ(c.code, (std::array<uint8_t, 3>{'$', 0, 0}));
    EXPECT_EQ(c.GetCode(), u"$");
    c.SetCode(u"\u0141K");
    // U+0141 is 0x0141, so its low byte 0x41 is what lands in code[0].
    EXPECT_EQ(c.code[0], 0x41) << "only the low 8 bits are kept";
}

// WideLessNoCase is a strict ordering that ignores case: "euro" and "EURO" are neither less than
// the other. A proper prefix sorts first ("Eur" before "euro"), the empty string sorts before any
// other, and two empty strings compare false. U+00C4 sorts after "Z".
TEST(EntityHelpers, NamesCompareWithoutCase)
{
    struct Case {
        std::u16string a, b;
        bool less;
    } cases[] = {
        {u"euro", u"EURO", false}, {u"EURO", u"euro", false}, {u"Dollar", u"euro", true},
        {u"Eur", u"euro", true},   {u"euro", u"Eur", false},  {u"Z", u"\u00c4", true},
        {u"\u00c4", u"Z", false},  {u"", u"a", true},         {u"", u"", false},
    };
    // Every row goes through the same call, and gtest prints the row's values on a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(WideLessNoCase(c.a, c.b), c.less);
}

// Make stores the two ids lower first and returns true only when it had to swap them. (7, 3) gives
// {3, 7} and true, (3, 7) gives {3, 7} and false, and equal ids give {5, 5} and false.
TEST(EntityHelpers, ExchangeRateKeysAreOrdered)
{
    TExRateHeader key;
    EXPECT_TRUE(TExRateHeader::Make(key, 7, 3));
    EXPECT_EQ(key, (TExRateHeader{3, 7}));
    EXPECT_FALSE(TExRateHeader::Make(key, 3, 7));
    EXPECT_EQ(key, (TExRateHeader{3, 7}));
    EXPECT_FALSE(TExRateHeader::Make(key, 5, 5));
    EXPECT_EQ(key, (TExRateHeader{5, 5}));
}

// GetPrice divides an amount by the quantity: source 100 over 4 gives 25, and target-only 100 over
// 4 also gives 25. With both accounts set, the source amount is used: 80 over 4 gives 20. A
// quantity of 0 or below returns the amount itself (100). IsTransfer is true only when both the
// source and the target account are set.
TEST(EntityHelpers, PriceAndTransfers)
{
    struct Case {
        uint64_t source, target;
        double sourceAmount, targetAmount, quantity, price;
        bool transfer;
    } cases[] = {
        {1, 0, 100, 0, 4, 25, false},
        {0, 2, 0, 100, 4, 25, false},
        {1, 2, 80, 100, 4, 20, true},
        {1, 0, 100, 0, 0, 100, false},
        {1, 0, 100, 0, -2, 100, false},
    };
    for (const Case& c : cases) {
        TTransaction t;
        t.sourceAccountId = c.source;
        t.targetAccountId = c.target;
        t.sourceAmount = c.sourceAmount;
        t.targetAmount = c.targetAmount;
        t.quantity = c.quantity;
        EXPECT_EQ(t.GetPrice(), c.price);
        EXPECT_EQ(t.IsTransfer(), c.transfer);
    }
}

// AddTag appends only ids not yet listed and reports whether it added one. ClearIds zeroes the
// four classification ids but leaves the tag list and tagsLoaded as they were.
TEST(EntityHelpers, TagBlockInMemory)
{
    TTaggedEntry t;
    t.tagIds = {5};
    EXPECT_FALSE(t.AddTag(5));
    EXPECT_TRUE(t.AddTag(7));
    EXPECT_EQ(t.tagIds, (std::vector<uint64_t>{5, 7}));
    t.categoryId = 1;
    t.familyMemberId = 2;
    t.payeeId = 3;
    t.projectId = 4;
    t.tagsLoaded = 1;
    t.ClearIds();
    EXPECT_EQ(t.categoryId + t.familyMemberId + t.payeeId + t.projectId, 0u);
    EXPECT_EQ(t.tagIds.size(), 2u);
    EXPECT_EQ(t.tagsLoaded, 1);
}

// ToTransaction overwrites t with the schedule's template fields but keeps t's own id and stamp.
// The class code becomes the transaction one, the access comes from the schedule, scheduledId
// points back to it, and virtualFlag comes from its rule. Texts are always copied, but their
// text-entry ids only when keepTexts is true.
TEST_F(Entities, ToTransactionCopiesTheTemplateAndLinksTheSchedule)
{
    TScheduledTransaction s;
    s.SetId(500);
    // SetAccess takes read-only, hidden and owner in that order, as the checks below read them
    // back.
    s.SetAccess(1, 1, 9);
    s.rule.virtualFlag = 1;
    s.tags.categoryId = 11;
    s.tags.projectId = 14;
    s.tags.tagIds = {3, 4};
    s.sourceAccountId = 21;
    s.sourceAmount = 12.5;
    s.timeOfDay = 1234;
    s.reserved148 = 77;
    s.descriptionId = 31;
    s.filesId = 35;
    s.currencyId = 41;
    s.description = u"Rent";
    s.files = u"a.pdf";

    // Both values of keepTexts run against the same schedule, and SCOPED_TRACE labels any failure
    // with the value.
    for (bool keepTexts : {false, true}) {
        SCOPED_TRACE(keepTexts);
        TTransaction t;
        t.SetId(900);
        t.SetStamp(5);
        // Flags preset on the target show which of its own fields survive the copy.
        t.tags.tagsLoaded = 1;
        t.occurrence = 1;
        TScheduledTransaction::ToTransaction(s, t, keepTexts);
        EXPECT_EQ(t.Id(), 900u);
        EXPECT_EQ(t.Stamp(), 5u);
        EXPECT_EQ(t.ClassCode(), kTransactionCode);
        EXPECT_EQ(t.Owner(), 9u);
        EXPECT_EQ(t.Hidden(), 1);
        EXPECT_EQ(t.ReadOnly(), 1);
        EXPECT_EQ(t.scheduledId, 500u);
        EXPECT_EQ(t.virtualFlag, 1);
        EXPECT_EQ(t.occurrence, 1) << "the caller's occurrence flag stays";
        EXPECT_EQ(t.tags.tagsLoaded, 1);
        EXPECT_EQ(t.tags.categoryId, 11u);
        EXPECT_EQ(t.tags.projectId, 14u);
        EXPECT_EQ(t.tags.tagIds, (std::vector<uint64_t>{3, 4}));
        EXPECT_EQ(t.sourceAccountId, 21u);
        EXPECT_EQ(t.sourceAmount, 12.5);
        EXPECT_EQ(t.timeOfDay, 1234u);
        EXPECT_EQ(t.reserved148, 77u);
        // currencyId is an ordinary reference, so it is copied even when the text ids are dropped.
        EXPECT_EQ(t.currencyId, 41u) << "not a text id";
        EXPECT_EQ(t.description, u"Rent");
        EXPECT_EQ(t.files, u"a.pdf");
        EXPECT_EQ(t.descriptionId, keepTexts ? 31u : 0u);
        EXPECT_EQ(t.filesId, keepTexts ? 35u : 0u);
    }
}

// AssignTransaction copies an edited transaction back into the schedule. Fields, text ids and
// access (owner 4, hidden) come from the transaction, while the schedule keeps its id and its
// recurrence rule.
TEST_F(Entities, AssignTransactionLeavesTheRule)
{
    TScheduledTransaction s;
    s.SetId(500);
    s.rule.kind = srMonthly;
    // A monthly rule on kRuleLastDay differs from the default rule, so any overwrite of the rule
    // would show.
    s.rule.intervalOrDay = kRuleLastDay;
    const TScheduleRule rule = s.rule;
    TTransaction t;
    t.SetAccess(0, 1, 4);
    t.targetAccountId = 8;
    t.comment = u"note";
    t.commentId = 66;
    TScheduledTransaction::AssignTransaction(s, t);
    EXPECT_EQ(s.rule, rule);
    EXPECT_EQ(s.Id(), 500u);
    EXPECT_EQ(s.targetAccountId, 8u);
    EXPECT_EQ(s.comment, u"note");
    EXPECT_EQ(s.commentId, 66u);
    EXPECT_EQ(s.Owner(), 4u);
    EXPECT_EQ(s.Hidden(), 1);
}

// ToEvent mirrors ToTransaction. Dates, task, status, priority, name and tags come from the
// schedule, and the name's text id only with keepTexts. The occurrence gets scheduledId, the
// rule's virtualFlag and the schedule's access (owner 3, hidden, not read-only).
TEST_F(Entities, ToEventCopiesTheTemplateAndLinksTheSchedule)
{
    TScheduledEvent s;
    s.SetId(600);
    s.SetAccess(0, 1, 3);
    s.rule.virtualFlag = 1;
    s.date = 19000;
    s.secondDate = 19000;
    s.task = 0;
    s.status = esCompleted;
    s.priority = epLow;
    s.nameId = 51;
    s.name = u"Dentist";
    s.tags.payeeId = 8;
    s.tags.tagIds = {2};

    for (bool keepTexts : {false, true}) {
        TEvent e;
        e.SetId(901);
        TScheduledEvent::ToEvent(s, e, keepTexts);
        EXPECT_EQ(e.Id(), 901u);
        EXPECT_EQ(e.date, 19000);
        EXPECT_EQ(e.secondDate, 19000);
        EXPECT_EQ(e.task, 0);
        EXPECT_EQ(e.status, esCompleted);
        EXPECT_EQ(e.priority, epLow);
        EXPECT_EQ(e.name, u"Dentist");
        EXPECT_EQ(e.nameId, keepTexts ? 51u : 0u);
        EXPECT_EQ(e.tags.payeeId, 8u);
        EXPECT_EQ(e.tags.tagIds, (std::vector<uint64_t>{2}));
        EXPECT_EQ(e.scheduledId, 600u);
        EXPECT_EQ(e.virtualFlag, 1);
        EXPECT_EQ(e.Owner(), 3u);
        EXPECT_EQ(e.Hidden(), 1);
        EXPECT_EQ(e.ReadOnly(), 0);
    }

    // AssignEvent copies an edited event's fields and read-only flag into a schedule and leaves
    // the schedule's rule alone.
    TScheduledEvent target;
    const TScheduleRule rule = target.rule;
    TEvent edited;
    edited.priority = epVeryHigh;
    edited.SetAccess(1, 0, 2);
    TScheduledEvent::AssignEvent(target, edited);
    EXPECT_EQ(target.priority, epVeryHigh);
    EXPECT_EQ(target.rule, rule);
    EXPECT_EQ(target.ReadOnly(), 1);
}

// The tag ids of an entry live in separate tag link entries that the entry owns. This test walks
// loading, storing, removing and the case with no links.
TEST_F(Entities, TagLinksFollowTheTagIds)
{
    // Links stored as 30, 10, 20 and a second 10 load sorted and distinct.
    TTransaction t;
    const uint64_t id = Add(t);
    TCoreDB::TOwnedList links;
    // Four links with a duplicate 10, written directly through the store rather than through an
    // entity's tag list.
    for (uint64_t tag : {30, 10, 20, 10})
        links.push_back(std::make_unique<TTag>(id, tag));
    db.ReplaceLinkedEntries(id, kTagCode, links);
    TTransaction copy = Copy<TTransaction>(id);
    EXPECT_EQ(copy.tags.tagIds, (std::vector<uint64_t>{10, 20, 30}));
    EXPECT_EQ(copy.tags.tagsLoaded, 1);

    // Saving [5, 3, 5] keeps two links; the lowest stored id now holds tag 5.
    TCoreDB::TEntryList before;
    db.GetLinkedEntries(id, kTagCode, before);
    // The first link in the list is the lowest id. It shows that storing rewrites existing links
    // in place before dropping the spare ones.
    const uint64_t lowest = before.front()->Id();
    copy.tags.tagIds = {5, 3, 5};
    std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(copy);
    // StoreEntry on an entity that already exists returns its existing id.
    ASSERT_EQ(db.StoreEntry(e, CurrentStamp()), id);
    TCoreDB::TEntryList after;
    db.GetLinkedEntries(id, kTagCode, after);
    ASSERT_EQ(after.size(), 2u);
    // The kept links follow the order of the new list with the duplicate dropped: first 5, then 3.
    // The third old link is removed.
    EXPECT_EQ(after[0]->Id(), lowest);
    EXPECT_EQ(static_cast<const TTag*>(after[0])->tagId, 5u);
    EXPECT_EQ(static_cast<const TTag*>(after[1])->tagId, 3u);

    // A second entry with the same tag keeps its own link when the first goes.
    TTransaction other;
    other.tags.tagIds = {5};
    const uint64_t otherId = Add(other);
    // Removing an entry removes only the tag links it owns, so the other entry's own link to tag 5
    // stays.
    ASSERT_TRUE(db.RemoveEntry(kPartTransactions, id));
    EXPECT_EQ(Links(id, kTagCode), 0u);
    EXPECT_EQ(Copy<TTransaction>(otherId).tags.tagIds, (std::vector<uint64_t>{5}));

    // An entry without links loads an empty list and is marked loaded.
    TTransaction bare;
    const uint64_t bareId = Add(bare);
    // An entry with no links still counts as loaded, so an empty tag list is not mistaken for tags
    // not yet read.
    EXPECT_TRUE(Copy<TTransaction>(bareId).tags.tagIds.empty());
    EXPECT_EQ(Copy<TTransaction>(bareId).tags.tagsLoaded, 1);
}

// An occurrence copied from a schedule has no tag links of its own. Loading it takes the tags from
// the schedule through its scheduledId, and also the texts, because their ids were kept.
TEST_F(Entities, OccurrenceCopiesLoadTheScheduleTags)
{
    TScheduledTransaction s;
    s.tags.tagIds = {7, 8};
    s.description = u"Salary";
    const uint64_t sid = Add(s);
    TScheduledTransaction stored = Copy<TScheduledTransaction>(sid);
    EXPECT_EQ(stored.tags.tagIds, (std::vector<uint64_t>{7, 8}));

    TTransaction occurrence;
    TScheduledTransaction::ToTransaction(stored, occurrence, true);
    // The id is fresh and never stored, so any tag found on load can only come from the schedule.
    occurrence.SetId(db.NewId());
    occurrence.occurrence = 1;
    // Clearing the copied tags shows that the tags seen after loading were read from the store,
    // not left over from ToTransaction.
    occurrence.tags.tagIds.clear();
    occurrence.LoadTexts(db);
    EXPECT_EQ(occurrence.tags.tagIds, (std::vector<uint64_t>{7, 8}));
    EXPECT_EQ(occurrence.description, u"Salary");

    TScheduledEvent se;
    se.tags.tagIds = {4};
    const uint64_t seid = Add(se);
    TEvent ev;
    TScheduledEvent::ToEvent(Copy<TScheduledEvent>(seid), ev, true);
    ev.occurrence = 1;
    ev.tags.tagIds.clear();
    // Events load occurrence tags through their own call rather than through LoadTexts.
    ev.LoadOccurrenceTags(db);
    EXPECT_EQ(ev.tags.tagIds, (std::vector<uint64_t>{4}));
}

// Texts are stored as separate text entries. The stored object keeps only their ids, and LoadTexts
// turns the ids back into strings.
TEST_F(Entities, TextsBecomeTextEntriesAndComeBack)
{
    TTransaction t;
    t.description = u"Coffee";
    t.comment = u"with milk";
    t.customText3 = u"c3";
    t.currencyId = 42;
    const uint64_t id = Add(t);
    // static_cast holds here because the entry was just added to the transactions partition.
    const auto* stored = static_cast<const TTransaction*>(db.FindEntry(id, kPartTransactions));
    EXPECT_TRUE(stored->description.empty()) << "stored objects keep ids only";
    EXPECT_NE(stored->descriptionId, 0u);
    EXPECT_EQ(stored->customText1Id, 0u) << "an empty text stores no entry";
    TTransaction copy = Copy<TTransaction>(id);
    EXPECT_EQ(copy.description, u"Coffee");
    EXPECT_EQ(copy.comment, u"with milk");
    EXPECT_EQ(copy.customText3, u"c3");
    // ClearTextIds zeroes only the ids of text entries; the currency reference is kept.
    copy.ClearTextIds();
    EXPECT_EQ(copy.descriptionId + copy.commentId + copy.customText3Id, 0u);
    EXPECT_EQ(copy.currencyId, 42u);

    TUser user;
    user.name = u"Ann";
    user.password = u"secret";
    user.passwordHint = u"cat";
    const uint64_t uid = Add(user);
    TUser u = Copy<TUser>(uid);
    EXPECT_EQ(u.name, u"Ann");
    EXPECT_EQ(u.passwordHint, u"cat");
    // SetSortOrder takes the entry id, a position and an expanded flag for the current user (user
    // 0 here).
    db.SetSortOrder(1234, 3, 0);
    ASSERT_TRUE(db.RemoveEntry(kPartUsers, uid));
    // Removing the user also removes its name and password text entries.
    EXPECT_FALSE(db.EntryExists(u.nameId, kPartTexts));
    EXPECT_FALSE(db.EntryExists(u.passwordId, kPartTexts));
    EXPECT_EQ(Links(1234, kSortOrderCode), 1u) << "a user's sort orders stay";
}

// A directory entry loads its position and expanded flag from the current user's sort order. With
// none stored, the class defaults stay.
TEST_F(Entities, DirectoryEntriesTakeTheUsersSortOrder)
{
    TCategory category;
    category.name = u"Food";
    category.notes = u"all meals";
    category.parentId = dkExpense;
    const uint64_t id = Add(category);
    TCategory plain = Copy<TCategory>(id);
    EXPECT_EQ(plain.position, 0u);
    EXPECT_EQ(plain.expanded, 1) << "no sort order: the defaults stay";

    // User 0 stores position 4, then user 8 stores position 9 for the same entry. Loading under
    // user 8 gives 9, and each user has a sort order link of their own.
    db.SetSortOrder(id, 4, 0);
    db.SetCurrentUser(8);
    db.SetSortOrder(id, 9, 1);
    TCategory mine = Copy<TCategory>(id);
    EXPECT_EQ(mine.position, 9u);
    EXPECT_EQ(mine.expanded, 1);
    EXPECT_EQ(mine.name, u"Food");
    EXPECT_EQ(Links(id, kSortOrderCode), 2u);

    // Removing the entry removes its texts and every user's sort order.
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, id));
    EXPECT_FALSE(db.EntryExists(mine.nameId, kPartTexts));
    EXPECT_FALSE(db.EntryExists(mine.notesId, kPartTexts));
    EXPECT_EQ(Links(id, kSortOrderCode), 0u);

    TCurrency currency;
    currency.name = u"Euro";
    currency.symbol = u"\u20ac";
    const uint64_t cid = Add(currency);
    TCurrency c = Copy<TCurrency>(cid);
    EXPECT_EQ(c.symbol, u"\u20ac");
    // Counted before removal: a currency with a name and a symbol holds two text entries, and
    // exactly those two go.
    const size_t texts = db.PartitionEntries(kPartTexts).size();
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, cid));
    EXPECT_EQ(db.PartitionEntries(kPartTexts).size(), texts - 2);
}

// Removing a loan removes its name text and its tag links, but a transaction that refers to the
// loan through loanId stays.
TEST_F(Entities, RemovingALoanKeepsItsTransactions)
{
    TLoan loan;
    loan.name = u"Car";
    loan.tags.tagIds = {5};
    const uint64_t lid = Add(loan);
    TTransaction repayment;
    repayment.loanId = lid;
    const uint64_t tid = Add(repayment);
    TLoan l = Copy<TLoan>(lid);
    EXPECT_EQ(l.name, u"Car");
    EXPECT_EQ(l.tags.tagIds, (std::vector<uint64_t>{5}));
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, lid));
    EXPECT_FALSE(db.EntryExists(l.nameId, kPartTexts));
    EXPECT_EQ(Links(lid, kTagCode), 0u);
    EXPECT_TRUE(db.EntryExists(tid, kPartTransactions));
}

// A budget's filters are stored as separate filter entries linked to the budget, each naming an
// account, a category or another entry.
TEST_F(Entities, BudgetFiltersAreLinksOfLiveEntries)
{
    const uint64_t a1 = Add(TAccount());
    const uint64_t a2 = Add(TAccount());
    const uint64_t c1 = Add(TCategory());
    TBudget budget;
    budget.name = u"Food";
    // Two accounts and a category give three filters, and so three links.
    for (auto [entry, kind] : {std::pair{a1, bfAccount}, {a2, bfAccount}, {c1, bfCategory}}) {
        TBudgetFilter f;
        f.entryId = entry;
        f.kind = kind;
        budget.filters.push_back(f);
    }
    const uint64_t bid = Add(budget);
    ASSERT_EQ(Links(bid, kBudgetFilterCode), 3u);
    TCoreDB::TEntryList stored;
    db.GetLinkedEntries(bid, kBudgetFilterCode, stored);
    // Ids of the first two stored links, kept to check below which ids the rewrite reuses.
    const uint64_t lowest = stored[0]->Id();
    const uint64_t second = stored[1]->Id();
    EXPECT_EQ(static_cast<const TBudgetFilter*>(stored[0])->budgetId, bid);

    // A filter of a removed account is left out when the budget is loaded, and its
    // link goes when the budget is stored again; the two kept links reuse the
    // lowest ids.
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, a2));
    // The filter that points at the removed account a2 is dropped on load, and the other filters
    // keep their order.
    TBudget b = Copy<TBudget>(bid);
    ASSERT_EQ(b.filters.size(), 2u);
    EXPECT_EQ(b.filters[0].entryId, a1);
    EXPECT_EQ(b.filters[1].entryId, c1);
    std::unique_ptr<TBaseEntry> e = std::make_unique<TBudget>(b);
    db.StoreEntry(e, CurrentStamp());
    stored.clear();
    db.GetLinkedEntries(bid, kBudgetFilterCode, stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->Id(), lowest);
    EXPECT_EQ(stored[1]->Id(), second);

    // Removing the budget removes every one of its filter links.
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, bid));
    EXPECT_EQ(Links(bid, kBudgetFilterCode), 0u);
}

// Every field of every class that can hold the id of another entry is shown to the id
// visitor (the renumbering of clashing ids relies on it), and nothing else is.
TEST(EntityIdFields, EveryReferenceIsVisited)
{
    // Each owner and field gets its own number from 1001 up. Comparing multisets then shows a
    // field that was missed, an extra one or one visited twice.
    uint64_t next = 1000;
    struct Case {
        const char* name;
        std::unique_ptr<TBaseEntry> entry;
        std::multiset<uint64_t> ids;
    };
    std::vector<Case> cases;
    // Gives the owner and each listed field a value of its own.
    auto make = [&](const char* name, auto entity, auto fields) {
        auto e = std::make_unique<decltype(entity)>(std::move(entity));
        Case c{name, nullptr, {}};
        // The entity's own id is 1, below every planted value, so a visitor that reported it would
        // put a 1 into the multiset.
        e->SetId(1);
        // The owner is a reference too and is expected among the visited ids.
        e->SetOwner(++next);
        c.ids.insert(next);
        for (uint64_t* f : fields(*e)) {
            *f = ++next;
            c.ids.insert(*f);
        }
        c.entry = std::move(e);
        cases.push_back(std::move(c));
    };
    using Fields = std::vector<uint64_t*>;
    // Resizes tagIds to two entries so their addresses can be planted. It appends the
    // classification and tag fields to the class's own list f and returns the combined list.
    auto taggedFields = [](TTaggedEntry& t, Fields f) {
        t.tagIds = {0, 0};
        for (uint64_t* p : {&t.categoryId, &t.familyMemberId, &t.payeeId, &t.projectId, &t.tagIds[0], &t.tagIds[1]})
            f.push_back(p);
        return f;
    };
    // A text entry holds no reference other than its owner.
    make("text", TStringEntry(u"x"), [](TStringEntry&) { return Fields{}; });
    make("currency", TCurrency(), [](TCurrency& e) { return Fields{&e.nameId, &e.symbolId}; });
    make("account", TAccount(),
         [](TAccount& e) { return Fields{&e.nameId, &e.commentId, &e.currencyId, &e.groupId}; });
    make("account group", TAccGroup(), [](TAccGroup& e) { return Fields{&e.nameId, &e.commentId, &e.currencyId}; });
    make("category", TCategory(), [](TCategory& e) { return Fields{&e.nameId, &e.notesId, &e.parentId}; });
    auto transactionFields = [&](TTransaction& e) {
        return taggedFields(e.tags, {&e.sourceAccountId, &e.targetAccountId, &e.parentId, &e.loanId, &e.descriptionId,
                                     &e.commentId, &e.customText1Id, &e.customText3Id, &e.currencyId, &e.filesId,
                                     &e.scheduledId});
    };
    make("transaction", TTransaction(), transactionFields);
    make("scheduled transaction", TScheduledTransaction(), transactionFields);
    make("split", TSplit(), [](TSplit& e) {
        return Fields{&e.accountId, &e.descriptionId, &e.commentId, &e.customText1Id, &e.customText3Id, &e.filesId};
    });
    make("budget", TBudget(),
         [&](TBudget& e) { return taggedFields(e.tags, {&e.nameId, &e.commentId, &e.currencyId}); });
    make("budget filter", TBudgetFilter(), [](TBudgetFilter& e) { return Fields{&e.budgetId, &e.entryId}; });
    auto eventFields = [&](TEvent& e) {
        return taggedFields(e.tags, {&e.nameId, &e.commentId, &e.filesId, &e.scheduledId});
    };
    make("event", TEvent(), eventFields);
    make("scheduled event", TScheduledEvent(), eventFields);
    make("loan", TLoan(), [&](TLoan& e) {
        return taggedFields(e.tags,
                            {&e.nameId, &e.commentId, &e.accountId, &e.currencyId, &e.openingTransactionId});
    });
    make("tag link", TTag(), [](TTag& e) { return Fields{&e.entryId, &e.tagId}; });
    make("user", TUser(), [](TUser& e) {
        return Fields{&e.nameId, &e.commentId, &e.passwordId, &e.passwordHintId, &e.defaultCurrencyId,
                      &e.focusedAccountId};
    });
    make("sort order", TSortOrder(), [](TSortOrder& e) { return Fields{&e.userId, &e.entryId}; });
    make("exchange rate", TExRate(), [](TExRate& e) { return Fields{&e.fromCurrencyId, &e.toCurrencyId}; });

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::multiset<uint64_t> seen;
        // Adding 1,000,000 through the reference checks that the visitor gets the fields
        // themselves, not copies of them.
        c.entry->VisitIdFields([&](uint64_t& id) {
            seen.insert(id);
            id += 1'000'000;
        });
        EXPECT_EQ(seen, c.ids);
        // The visitor may change them; the entity's own id is not among them.
        std::multiset<uint64_t> after;
        // A second pass subtracts the offset. Getting back the planted values shows the first pass
        // wrote through to every field.
        c.entry->VisitIdFields([&](uint64_t& id) { after.insert(id - 1'000'000); });
        EXPECT_EQ(after, c.ids);
        EXPECT_EQ(c.entry->Id(), 1u);
    }
}
