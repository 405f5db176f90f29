// Budget periods: the bounds of every period kind around New Year with each first
// day of the week, and the period lists a loaded budget builds around today.
#include "domain/KelboDB.h"
#include "model/Budgets.h"
#include "model/Transactions.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using namespace kelbo;

namespace {

// Takes a 1-based month, as written in calendars, and passes it to FromYmd as the 0-based month it
// expects.
ADate Day(int y, int m, int d) { return ADate::FromYmd(static_cast<uint16_t>(y), static_cast<uint16_t>(m - 1), static_cast<uint16_t>(d)); }

// Start and end default to day 0; only the tests that pass their own start and end use them.
std::pair<ADate, ADate> Bounds(int32_t kind, int firstDay, ADate day, ADate start = 0, ADate end = 0)
{
    TBudget b;
    b.periodKind = kind;
    b.firstDayOfWeek = static_cast<uint16_t>(firstDay);
    b.startDay = start;
    b.endDay = end;
    ADate s, e;
    b.ComputePeriodBounds(day, s, e);
    return {s, e};
}

} // namespace

TEST(BudgetPeriods, BoundsByKind)
{
    // firstDay counts from Monday as 0, as DayOfWeek does, so 2 is Wednesday and the week holding
    // Wednesday 10 January starts on that day. Month bounds are the same whatever it is: firstDay
    // 3 still gives 1 to 28 February 2023.
    struct Case {
        int32_t kind;
        int firstDay;
        ADate day, start, end;
    } cases[] = {
        {bpDay, 0, Day(2024, 12, 31), Day(2024, 12, 31), Day(2024, 12, 31)},
        {bpMonth, 0, Day(2024, 2, 15), Day(2024, 2, 1), Day(2024, 2, 29)},
        {bpMonth, 3, Day(2023, 2, 15), Day(2023, 2, 1), Day(2023, 2, 28)},
        {bpQuarter, 0, Day(2024, 5, 15), Day(2024, 4, 1), Day(2024, 6, 30)},
        {bpQuarter, 0, Day(2024, 12, 31), Day(2024, 10, 1), Day(2024, 12, 31)},
        {bpQuarter, 0, Day(2025, 1, 1), Day(2025, 1, 1), Day(2025, 3, 31)},
        {bpYear, 0, Day(2024, 5, 15), Day(2024, 1, 1), Day(2024, 12, 31)},
        // Wednesday 2024-01-10: Monday 8 to Sunday 14, or Sunday 7 to Saturday 13.
        {bpWeek, 0, Day(2024, 1, 10), Day(2024, 1, 8), Day(2024, 1, 14)},
        {bpWeek, 6, Day(2024, 1, 10), Day(2024, 1, 7), Day(2024, 1, 13)},
        {bpWeek, 2, Day(2024, 1, 10), Day(2024, 1, 10), Day(2024, 1, 16)},
        // Across New Year the week stays whole.
        {bpWeek, 0, Day(2025, 1, 1), Day(2024, 12, 30), Day(2025, 1, 5)},
        {bpWeek, 0, Day(2024, 12, 30), Day(2024, 12, 30), Day(2025, 1, 5)},
        // 2024-01-15 lies in week 2 (counted from 0): that week and the next; in
        // week 3 (2024-01-22) the previous week and that week.
        {bpTwoWeeksOdd, 0, Day(2024, 1, 15), Day(2024, 1, 15), Day(2024, 1, 28)},
        {bpTwoWeeksOdd, 0, Day(2024, 1, 24), Day(2024, 1, 15), Day(2024, 1, 28)},
        {bpTwoWeeksEven, 0, Day(2024, 1, 24), Day(2024, 1, 22), Day(2024, 2, 4)},
        {bpTwoWeeksEven, 0, Day(2024, 1, 15), Day(2024, 1, 8), Day(2024, 1, 21)},
        // Two-week periods run on across New Year. A week count that restarts on
        // 1 January gives the weeks of 25 December 2023 (52) and of 1 January 2024
        // (0) both an even number, and their periods would overlap.
        {bpTwoWeeksOdd, 0, Day(2023, 12, 27), Day(2023, 12, 18), Day(2023, 12, 31)},
        {bpTwoWeeksOdd, 0, Day(2024, 1, 2), Day(2024, 1, 1), Day(2024, 1, 14)},
        {bpTwoWeeksEven, 0, Day(2023, 12, 27), Day(2023, 12, 25), Day(2024, 1, 7)},
        {bpTwoWeeksEven, 0, Day(2024, 1, 2), Day(2023, 12, 25), Day(2024, 1, 7)},
        {bpTwoWeeksOdd, 0, Day(2024, 12, 31), Day(2024, 12, 30), Day(2025, 1, 12)},
        {bpTwoWeeksOdd, 0, Day(2025, 1, 6), Day(2024, 12, 30), Day(2025, 1, 12)},
        {bpTwoWeeksEven, 0, Day(2024, 12, 31), Day(2024, 12, 23), Day(2025, 1, 5)},
        {bpTwoWeeksEven, 0, Day(2025, 1, 6), Day(2025, 1, 6), Day(2025, 1, 19)},
        // With Sunday first, weeks are counted from Sunday 28 December 1969.
        {bpTwoWeeksOdd, 6, Day(2024, 1, 10), Day(2023, 12, 31), Day(2024, 1, 13)},
        {bpTwoWeeksEven, 6, Day(2024, 1, 10), Day(2024, 1, 7), Day(2024, 1, 20)},
        {bpNone, 0, Day(2024, 5, 15), Day(2024, 1, 3), Day(2024, 2, 3)},
        {99, 0, Day(2024, 5, 15), Day(2024, 1, 3), Day(2024, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " first day " << c.firstDay << " day " << c.day.value);
        // Every case gets the same start of 3 January and end of 3 February, which only bpNone and
        // the unknown kind 99 return as their bounds.
        const auto [s, e] = Bounds(c.kind, c.firstDay, c.day, Day(2024, 1, 3), Day(2024, 2, 3));
        EXPECT_EQ(s, c.start);
        EXPECT_EQ(e, c.end);
    }
}

TEST(BudgetPeriods, PeriodsTileTheDaysAroundEveryNewYear)
{
    // For every kind and every first day of the week: each day lies in its period,
    // and the periods of consecutive days are the same or follow without a gap.
    for (int32_t kind = bpDay; kind <= bpTwoWeeksEven; ++kind) {
        for (int f = 0; f <= 6; ++f) {
            for (int year = 2019; year <= 2029; ++year) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " first day " << f << " year " << year);
                // Starting from the period of 30 November means that 1 December, the first day
                // checked, is compared with its predecessor.
                auto previous = Bounds(kind, f, ADate(Day(year, 12, 1) - 1));
                for (int32_t d = Day(year, 12, 1); d <= Day(year + 1, 2, 1); ++d) {
                    const auto current = Bounds(kind, f, d);
                    ASSERT_LE(current.first, d);
                    ASSERT_GE(current.second, d);
                    if (current != previous) {
                        // A new period must begin the day after the previous one ends, so no day
                        // falls in a gap or in two periods.
                        ASSERT_EQ(current.first, previous.second + 1);
                    }
                    if (kind == bpWeek || kind >= bpTwoWeeksOdd) {
                        ASSERT_EQ(ADate(current.first).DayOfWeek(), f);
                    }
                    if (kind >= bpTwoWeeksOdd) {
                        // A two-week period spans 14 days, so its end minus its start is 13.
                        ASSERT_EQ(current.second - current.first, 13);
                    }
                    previous = current;
                }
            }
        }
    }
}

TEST(BudgetPeriods, TheTwoKindsAlternate)
{
    for (int f = 0; f <= 6; ++f) {
        for (int32_t d = Day(2020, 12, 20); d <= Day(2021, 1, 20); ++d) {
            const auto odd = Bounds(bpTwoWeeksOdd, f, d);
            const auto even = Bounds(bpTwoWeeksEven, f, d);
            // For every day and every first day of the week, the odd and even periods start
            // exactly seven days apart, whichever one is earlier.
            EXPECT_EQ(std::abs(odd.first - even.first), 7) << "the even periods start one week off";
        }
    }
}

// Each list test runs with the clock fixed at 15 March 2024, 10:00, and with user 0 as the current
// user.
class BudgetLists : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    void SetUp() override { db.SetCurrentUser(0); }
};

// LoadTexts builds the lists around today: the past list runs newest first from today's month back
// to the start, and without an end day the coming list holds only the current month.
TEST_F(BudgetLists, MonthlyBudgetFromJanuary)
{
    TBudget b;
    b.periodKind = bpMonth;
    b.hasStart = 1;
    b.startDay = Day(2024, 1, 1);
    b.hasEnd = 0;
    b.amount = 100;
    b.LoadTexts(db);
    ASSERT_EQ(b.pastPeriods.size(), 3u);
    EXPECT_EQ(b.pastPeriods[0].start, Day(2024, 3, 1));
    EXPECT_EQ(b.pastPeriods[1].start, Day(2024, 2, 1));
    EXPECT_EQ(b.pastPeriods[2].start, Day(2024, 1, 1));
    EXPECT_EQ(b.pastPeriods[2].end, Day(2024, 1, 31));
    ASSERT_EQ(b.comingPeriods.size(), 1u);
    EXPECT_EQ(b.comingPeriods[0].end, Day(2024, 3, 31));
    EXPECT_EQ(b.firstPeriodStart, Day(2024, 1, 1));
    EXPECT_EQ(b.lastPeriodEnd, Day(2024, 3, 31));
    EXPECT_EQ(b.pastPeriods[0].target, -100.0) << "a spending budget counts expenses negative";
    EXPECT_EQ(b.pastPeriods[0].inRange, 1);
}

// Without a start, the first transaction's date of 20 January serves as the start; without an end,
// today serves as the end; bpNone makes that whole span a single period.
TEST_F(BudgetLists, OnePeriodWithoutKindAndTheFirstTransactionAsStart)
{
    TTransaction t;
    t.date = Day(2024, 1, 20);
    std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(t);
    db.AddEntry(e, 0, CurrentStamp());

    TBudget b;
    b.periodKind = bpNone;
    b.hasStart = 0;
    b.hasEnd = 0;
    // Counting incomes gives a positive target, unlike the -100 of the spending budget above.
    b.countIncomes = 1;
    b.amount = 50;
    b.LoadTexts(db);
    EXPECT_EQ(b.startDay, Day(2024, 1, 20));
    EXPECT_EQ(b.endDay, Day(2024, 3, 15));
    ASSERT_EQ(b.pastPeriods.size(), 1u);
    ASSERT_EQ(b.comingPeriods.size(), 1u);
    EXPECT_EQ(b.pastPeriods[0].start, Day(2024, 1, 20));
    EXPECT_EQ(b.pastPeriods[0].end, Day(2024, 3, 15));
    EXPECT_EQ(b.pastPeriods[0].target, 50.0);
}

// Today lies before the June range, yet the past list still holds today's week, flagged as out of
// range, while the first and last bounds come from the start and end days.
TEST_F(BudgetLists, ListsAlwaysHoldTheCurrentPeriodAndFlagOverlap)
{
    TBudget b;
    b.periodKind = bpWeek;
    b.hasStart = 1;
    b.startDay = Day(2024, 6, 1);
    b.hasEnd = 1;
    b.endDay = Day(2024, 6, 30);
    b.LoadTexts(db);
    ASSERT_EQ(b.pastPeriods.size(), 1u);
    EXPECT_EQ(b.pastPeriods[0].inRange, 0) << "today's week lies before the start";
    EXPECT_EQ(b.firstPeriodStart, Day(2024, 6, 1));
    EXPECT_EQ(b.lastPeriodEnd, Day(2024, 6, 30));
    // Coming weeks run on to the one holding the end day.
    EXPECT_EQ(b.comingPeriods.back().end, Day(2024, 6, 30));
    EXPECT_EQ(b.comingPeriods.back().inRange, 1);
    // The coming weeks follow one another without a gap.
    for (size_t i = 1; i < b.comingPeriods.size(); ++i)
        EXPECT_EQ(b.comingPeriods[i].start, b.comingPeriods[i - 1].end + 1);
}

TEST_F(BudgetLists, FirstDayOfWeekComesFromTheHeader)
{
    // A header value of 200 is read as 0 (Monday), while 6 makes weeks start on Sunday.
    db.header.firstDayOfWeek = 200;
    TBudget b;
    b.periodKind = bpWeek;
    b.LoadTexts(db);
    EXPECT_EQ(b.firstDayOfWeek, 0);
    db.header.firstDayOfWeek = 6;
    b.LoadTexts(db);
    EXPECT_EQ(b.firstDayOfWeek, 6);
    EXPECT_EQ(ADate(b.pastPeriods[0].start).DayOfWeek(), 6);
}

// Start and end at the limits of int32 span billions of days, yet each list stops at
// kMaxBudgetPeriods.
TEST_F(BudgetLists, DamagedDaysCannotGrowTheListsWithoutBound)
{
    TBudget b;
    b.periodKind = bpDay;
    b.hasStart = 1;
    b.startDay = std::numeric_limits<int32_t>::min();
    b.hasEnd = 1;
    b.endDay = std::numeric_limits<int32_t>::max();
    b.BuildPeriods(Day(2024, 3, 15));
    EXPECT_EQ(b.pastPeriods.size(), kMaxBudgetPeriods);
    EXPECT_EQ(b.comingPeriods.size(), kMaxBudgetPeriods);

    b.periodKind = bpYear;
    // Built from the last representable day, the year period that holds it makes up the whole
    // coming list.
    b.BuildPeriods(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(b.comingPeriods.size(), 1u) << "the last representable day ends the list";
}
