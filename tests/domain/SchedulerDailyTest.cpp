// The Scheduler list (each scheduled transaction as its next occurrence) and the
// daily balances of an account set, on a fixed today (Friday 2024-03-15).
#include "tests/domain/DomainFixture.h"

#include <algorithm>
#include <set>

using namespace domain_test;

namespace {

// Fixture of nine schedules, each set up for one case of the listing: next occurrence, conversion,
// transfer netting, ended and weekday-less rules, hidden and not shown accounts, and a virtual
// rule.
class SchedulerList : public DomainTest {
protected:
    // As member initialisers, these run after the DomainTest base is built and before the
    // constructor body sets the exchange rate.
    uint64_t eur = Currency(u"Euro"), usd = Currency(u"Dollar");
    uint64_t a, b, hidden, notShown, food, groceries, tag;
    uint64_t s1, s2, s3, s4, s5, s6, s7, s8, s9;

    // Builds a scheduled transaction from a Tx and stores it. An end of 0 means no end. A weekly
    // rule gets Mondays unless noWeekdays clears every weekday, which leaves a weekly rule that
    // never falls due.
    uint64_t Schedule(const Tx& x, uint8_t kind, int32_t start, uint16_t interval = 0, int32_t end = 0,
                      bool noWeekdays = false, uint8_t isVirtual = 0)
    {
        TScheduledTransaction s;
        TScheduledTransaction::AssignTransaction(s, MakeTransaction(x));
        s.rule.kind = kind;
        s.rule.startDay = start;
        s.rule.intervalOrDay = interval;
        s.rule.hasEnd = end != 0;
        s.rule.endDay = end;
        s.rule.virtualFlag = isVirtual;
        if (noWeekdays)
            s.rule.weekdays.fill(0);
        if (kind == srWeekly && !noWeekdays) {
            s.rule.weekdays.fill(0);
            s.rule.weekdays[0] = 1; // Mondays
        }
        return Store(s, x.access);
    }

    SchedulerList()
    {
        db.SetExRate(usd, eur, 0.5);
        a = Account(u"A", eur);
        b = Account(u"B", usd);
        // Owned by user 2 and hidden. The fixture's current user lists schedules on it, while user
        // 1 does not, as FilterTable shows.
        hidden = Account(u"Hidden", eur, 0, 0, {.owner = 2, .hidden = 1});
        notShown = Account(u"Not shown", eur, 0, 0, {}, 0);
        food = Category(dkExpense, u"Food");
        groceries = Category(food, u"Groceries");
        tag = Category(dkTags, u"Tag");
        // Monthly on the 20th from today, with check set. Its next occurrence is kToday + 5, and
        // it is the only favourite.
        s1 = Schedule({.from = a, .amount = 10, .category = food, .check = 1}, srMonthly, kToday, 20);
        // Each Monday, 100 euros leave A and 190 dollars reach B. With both accounts in the set,
        // the row shows -100 + 190 × 0.5 = -5.
        s2 = Schedule({.from = a, .to = b, .amount = 100, .toAmount = 190}, srWeekly, kToday);
        // Every 7 days from kToday + 3, with 50 dollars into B shown as 25 euros. Its groceries
        // category puts it under a food filter.
        s3 = Schedule({.to = b, .amount = 50, .category = groceries, .tags = {tag}}, srRegular, kToday + 3, 7);
        // Its end, kToday - 10, lies before its start, so it has no next occurrence: its date is
        // 0, and the state filter counts it as stopped.
        s4 = Schedule({.from = a, .amount = 1}, srRegular, kToday - 5, 1, kToday - 10);
        s5 = Schedule({.from = a, .amount = 2}, srWeekly, kToday, 0, 0, true);
        s6 = Schedule({.from = hidden, .amount = 3}, srRegular, kToday + 1, 1);
        s7 = Schedule({.from = hidden, .to = a, .amount = 4}, srRegular, kToday + 1, 1);
        s8 = Schedule({.from = notShown, .amount = 5, .status = tsReconciled}, srRegular, kToday + 1, 1);
        // Virtual monthly rule on the 1st from kToday - 60. It lists 2024-02-01 (kToday - 43)
        // rather than a day after today.
        s9 = Schedule({.from = a, .amount = 6}, srMonthly, kToday - 60, 1, 0, false, 1);
    }

    // Lists with euros for display. Unlike the register there is no period, and each schedule
    // gives one row.
    TTransactions List(std::set<uint64_t> accounts = {}, TFiltersList categories = {}, TFiltersList tags = {},
                       uint8_t favoriteOn = 0, uint8_t statusOn = 0, int32_t status = 0, uint8_t stateOn = 0,
                       uint8_t active = 0)
    {
        TTransactions out;
        db.QueryScheduledTransactions(out, eur, std::move(accounts), categories, {}, {}, {}, tags, favoriteOn, 1,
                                      statusOn, status, stateOn, active);
        return out;
    }

    // Maps rows to their schedule ids, because row ids change at every listing.
    static std::vector<uint64_t> Schedules(const TTransactions& rows)
    {
        std::vector<uint64_t> ids;
        for (const TTransaction& t : rows)
            ids.push_back(t.scheduledId);
        return ids;
    }
};

} // namespace

TEST_F(SchedulerList, EveryScheduleAsItsNextOccurrence)
{
    const TTransactions rows = List();
    // Every schedule is listed, even ended or never-due ones, in the order the fixture added them.
    ASSERT_EQ(Schedules(rows), (std::vector<uint64_t>{s1, s2, s3, s4, s5, s6, s7, s8, s9}));
    struct Expected {
        int32_t date;
        double amount;
    };
    const Expected expected[] = {
        {kToday + 5, -10},      // the 20th
        {kToday + 3, 0},        // next Monday; both sides outside a set of all accounts? no: -100 + 95
        {kToday + 3, 25},       // every 7 days from its start, 50 dollars
        {0, -1},                // ended before it started again
        {0, -2},                // a weekly rule without weekdays
        {kToday + 1, -3},       // the administrator sees the hidden account
        {kToday + 1, 4 - 4},    // a transfer between two accounts of the set
        {kToday + 1, -5},       // an account not shown is in the empty set
        {kToday - 43, -6},      // a virtual rule keeps its start: 2024-02-01
    };
    // Each row is a first occurrence, with no running balance and a non-zero id.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].date, expected[i].date);
        // s2's amount depends on both sides and is checked after the loop.
        if (i != 1) {
            EXPECT_DOUBLE_EQ(rows[i].displayAmount, expected[i].amount);
        }
        EXPECT_EQ(rows[i].occurrence, 1);
        EXPECT_EQ(rows[i].runningBalance, 0.0);
        EXPECT_NE(rows[i].Id(), 0u);
    }
    EXPECT_DOUBLE_EQ(rows[1].displayAmount, -100 + 190 * 0.5);
    EXPECT_EQ(rows[2].tags.tagIds, (std::vector<uint64_t>{tag})) << "tags come along";
    EXPECT_EQ(rows[0].descriptionId, 0u) << "text ids are not kept";

    // Only the target account in the set: the converted target amount alone.
    const TTransactions onlyB = List({b});
    // With B alone, s2 counts only its target side: 190 × 0.5 = 95.
    ASSERT_EQ(Schedules(onlyB), (std::vector<uint64_t>{s2, s3}));
    EXPECT_DOUBLE_EQ(onlyB[0].displayAmount, 95);

    // Two calls give the same rows under new ids.
    const TTransactions again = List();
    EXPECT_EQ(Schedules(again), Schedules(rows));
    // The same schedules come back, but under new row ids.
    EXPECT_NE(again[0].Id(), rows[0].Id());
}

// The list's rows take ids of their own at every listing, which the store keeps nowhere:
// however often the Scheduler page is refreshed, the book of the ids the store issued
// (which every save walks and every merge reads) holds what it held after the first.
TEST_F(SchedulerList, RefreshesLeaveTheIssuedIdBookAsItWas)
{
    const size_t rows = List().size();
    const size_t book = db.IssuedIdBook().Size();
    std::set<uint64_t> rowIds;
    // Two hundred listings of the same schedules. None of their ids may name a stored transaction.
    for (int i = 0; i < 200; ++i)
        for (const TTransaction& t : List()) {
            rowIds.insert(t.Id());
            EXPECT_FALSE(db.EntryExists(t.Id(), kPartTransactions));
        }
    // Ids are distinct across all listings, not only within one.
    EXPECT_EQ(rowIds.size(), 200 * rows) << "every row an id of its own";
    EXPECT_EQ(rowIds.count(0), 0u);
    EXPECT_EQ(db.IssuedIdBook().Size(), book);
}

TEST_F(SchedulerList, FilterTable)
{
    struct Case {
        const char* name;
        TTransactions rows;
        std::vector<uint64_t> expected;
    };
    // Stopped means no next occurrence: s4 has ended and s5 has no weekday. The food filter takes
    // s1 and its subtree s3. With A alone, s3 drops out because it is on B only, while s7 stays as
    // a transfer into A.
    const Case cases[] = {
        {"active", List({}, {}, {}, 0, 0, 0, 1, 1), {s1, s2, s3, s6, s7, s8, s9}},
        {"stopped", List({}, {}, {}, 0, 0, 0, 1, 0), {s4, s5}},
        {"a parent category admits its subtree", List({}, {food}), {s1, s3}},
        {"tags", List({}, {}, {tag}), {s3}},
        {"favourites", List({}, {}, {}, 1), {s1}},
        {"status reconciled", List({}, {}, {}, 0, 1, 2), {s8}},
        {"one account", List({a}), {s1, s2, s4, s5, s7, s9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Schedules(c.rows), c.expected);
    }
    // As user 1, the hidden account of user 2 is out of view. The exchange-rate cache is rebuilt
    // after the switch, before listing.
    db.SetCurrentUser(1);
    db.RebuildExRateCache();
    EXPECT_EQ(Schedules(List()), (std::vector<uint64_t>{s1, s2, s3, s4, s5, s7, s8, s9}))
        << "a schedule whose only account is hidden is left out; a transfer from it stays";
}

// ---- Daily balances ----

namespace {

// Rows: 10 out of A ten days back, before every range here except the quiet one. An uncleared 5
// yesterday that never counts. A transfer of 20 euros against 40 dollars and a 30 loan into A
// three days back. An uncleared 7 two days ahead. And 8 dollars out of B two days back.
class DailyBalances : public DomainTest {
protected:
    uint64_t eur = Currency(u"Euro"), usd = Currency(u"Dollar");
    uint64_t a, b;

    DailyBalances()
    {
        db.SetExRate(usd, eur, 0.5);
        a = Account(u"A", eur, 100);
        b = Account(u"B", usd, 0);
        Add({.from = a, .amount = 10, .date = kToday - 10});
        Add({.from = a, .amount = 5, .date = kToday - 1, .status = tsUncleared});
        Add({.from = a, .to = b, .amount = 20, .toAmount = 40, .date = kToday - 3});
        Add({.from = a, .amount = 7, .date = kToday + 2, .status = tsUncleared});
        Add({.to = a, .amount = 30, .date = kToday - 3, .loan = 77});
        Add({.from = b, .amount = 8, .date = kToday - 2});
    }

    // By default, transfers and loans enter the flows and future uncleared rows are counted.
    // Passing 0 for one of them leaves those rows out, as the Table cases show.
    TDayBalances Days(std::set<uint64_t> set, int32_t first = kToday - 5, int32_t last = kToday + 3,
                      uint8_t transfers = 1, uint8_t loans = 1, uint8_t future = 1)
    {
        TDayBalances out;
        db.GetDailyBalances(std::move(set), eur, first, last, out, transfers, loans, future);
        return out;
    }
};

// Expected record of one day with rows, keyed by offset from today. Days not listed are expected
// to be quiet.
struct DayChange {
    int32_t offset;
    double balance, flow, inflow, outflow;
    uint8_t touched;
};

// Walks every day of the range. A listed day sets the expected balance. An unlisted day must keep
// the last balance, with zero flows and touched 0. quiet is the balance before the first listed
// change.
void ExpectDays(const TDayBalances& days, int32_t first, int32_t last, const std::vector<DayChange>& changes, double quiet)
{
    ASSERT_EQ(days.size(), static_cast<size_t>(last - first + 1));
    double balance = quiet;
    for (int32_t d = first; d <= last; ++d) {
        SCOPED_TRACE(d - kToday);
        const TDayBalanceData& got = days.at(d);
        auto change = std::find_if(changes.begin(), changes.end(), [&](const DayChange& x) { return x.offset == d - kToday; });
        if (change == changes.end()) {
            EXPECT_DOUBLE_EQ(got.balance, balance);
            EXPECT_EQ(got.flow + got.inflow + got.outflow, 0.0);
            EXPECT_EQ(got.touched, 0);
            continue;
        }
        balance = change->balance;
        EXPECT_DOUBLE_EQ(got.balance, change->balance);
        EXPECT_DOUBLE_EQ(got.flow, change->flow);
        EXPECT_DOUBLE_EQ(got.inflow, change->inflow);
        EXPECT_DOUBLE_EQ(got.outflow, change->outflow);
        EXPECT_EQ(got.touched, change->touched);
    }
}

} // namespace

TEST_F(DailyBalances, Table)
{
    const int32_t first = kToday - 5, last = kToday + 3;
    // Opening 100 - 10; the uncleared row of yesterday never counts.
    ExpectDays(Days({a}), first, last, {{-3, 100, 10, 30, -20, 1}, {2, 93, -7, 0, -7, 1}}, 90);
    // Swapped bounds give the same records.
    ExpectDays(Days({a}, last, first), first, last, {{-3, 100, 10, 30, -20, 1}, {2, 93, -7, 0, -7, 1}}, 90);
    {
        SCOPED_TRACE("a loan row moves the balance but not the flows");
        // Without loans, the 30 leaves inflow and flow, but the balance still reaches 100.
        ExpectDays(Days({a}, first, last, 1, 0), first, last, {{-3, 100, -20, 0, -20, 1}, {2, 93, -7, 0, -7, 1}}, 90);
    }
    // Without transfers, the -20 leaves outflow and flow: 30 in and a flow of 30.
    ExpectDays(Days({a}, first, last, 0), first, last, {{-3, 100, 30, 30, 0, 1}, {2, 93, -7, 0, -7, 1}}, 90);
    {
        SCOPED_TRACE("future uncleared rows only when asked");
        // With future rows off, the -7 on day 2 is gone, so the balance stays 100 to the end.
        ExpectDays(Days({a}, first, last, 1, 1, 0), first, last, {{-3, 100, 10, 30, -20, 1}}, 90);
    }
    // A transfer inside the set nets to its converted difference: -20 + 40 * 0.5.
    ExpectDays(Days({a, b}), first, last,
               {{-3, 120, 30, 30, 0, 1}, {-2, 116, -4, 0, -4, 1}, {2, 109, -7, 0, -7, 1}}, 90);
    // With both accounts, the opening stays 90 because B starts at 0. Day -3 gives 90 + 30 = 120,
    // day -2 loses 8 dollars (4 euros), and day 2 loses 7, ending at 109.
    EXPECT_EQ(Days({}), Days({a, b})) << "the empty set is every visible account";

    const TDayBalances one = Days({a}, kToday - 3, kToday - 3);
    ASSERT_EQ(one.size(), 1u);
    // A range of one day still includes that day's rows.
    EXPECT_DOUBLE_EQ(one.begin()->second.balance, 100) << "the day's own rows are in its balance";
    const TDayBalances quiet = Days({a}, kToday - 60, kToday - 50);
    // Eleven days, 60 to 50 days back, all before the first row, so each shows the account's
    // starting 100.
    EXPECT_EQ(quiet.size(), 11u);
    for (const auto& [day, record] : quiet)
        EXPECT_DOUBLE_EQ(record.balance, 100);
}
