// The recurrence generator: rules x ranges -> due days, coming days, new start.
#include "tests/domain/PlanningFixture.h"

#include <limits>

using namespace planning_test;

namespace {

// One rule checked at one clock day. due holds the matches up to and including today, future holds
// those after today up to limit, and newStart is where the walk leaves startDay.
struct RuleCase {
    const char* name;
    TScheduleRule rule;
    ADate today;
    ADate limit;
    std::vector<ADate> due;
    std::vector<ADate> future;
    // RulesByRange compares this against kUnchanged and then expects the rule's own start.
    ADate newStart; // Day(0,0,0) sentinel: unchanged
};

// Prints each day as year-month-day, so a failed comparison shows dates instead of day numbers.
std::string Show(const std::vector<ADate>& days)
{
    std::string s;
    for (ADate d : days) {
        const rtl::CivilDate c = rtl::CivilFromDays(d.value);
        s += std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " ";
    }
    return s;
}

// The int32 minimum, which no case starts on, marks that the walk must leave startDay as it was.
const ADate kUnchanged(std::numeric_limits<int32_t>::min());

std::vector<RuleCase> Cases()
{
    // With every month flagged, the monthly cases test only the day-of-month rule.
    const char* all = "111111111111";
    const char* mondays = "1000000";
    // Take interval 14 with today on 18 December: 2 and 16 December are due, and newStart becomes
    // 30 December, the next step. Monthly and weekly rules move instead to the day after the last
    // due day, as 29 February 2024 moving to 1 March shows. Most monthly cases set today in
    // December 2023, before their start, so every match lands in future.
    return {
        {"every 14 days across New Year", Regular(Day(2024, 12, 2), 14), Day(2024, 12, 18), Day(2025, 1, 31),
         {Day(2024, 12, 2), Day(2024, 12, 16)},
         {Day(2024, 12, 30), Day(2025, 1, 13), Day(2025, 1, 27)},
         Day(2024, 12, 30)},
        {"every day, all due", Regular(Day(2024, 3, 13), 1), kToday, kToday,
         {Day(2024, 3, 13), Day(2024, 3, 14), Day(2024, 3, 15)}, {}, Day(2024, 3, 16)},
        {"interval 0 yields nothing", Regular(Day(2024, 3, 1), 0), kToday, Day(2024, 12, 31), {}, {}, kUnchanged},
        {"monthly 31st in 2024", Monthly(Day(2024, 1, 1), 31, all), Day(2023, 12, 1), Day(2024, 6, 30), {},
         {Day(2024, 1, 31), Day(2024, 2, 29), Day(2024, 3, 31), Day(2024, 4, 30), Day(2024, 5, 31), Day(2024, 6, 30)},
         kUnchanged},
        {"monthly 31st in February 2025", Monthly(Day(2025, 2, 1), 31, all), Day(2023, 12, 1), Day(2025, 3, 1), {},
         {Day(2025, 2, 28)}, kUnchanged},
        {"monthly last day", Monthly(Day(2024, 1, 1), 32, all), Day(2023, 12, 1), Day(2024, 4, 30), {},
         {Day(2024, 1, 31), Day(2024, 2, 29), Day(2024, 3, 31), Day(2024, 4, 30)}, kUnchanged},
        {"monthly penultimate day", Monthly(Day(2024, 1, 1), 33, all), Day(2023, 12, 1), Day(2024, 4, 30), {},
         {Day(2024, 1, 30), Day(2024, 2, 28), Day(2024, 3, 30), Day(2024, 4, 29)}, kUnchanged},
        {"monthly penultimate day 2025", Monthly(Day(2025, 2, 1), 33, all), Day(2023, 12, 1), Day(2025, 2, 28), {},
         {Day(2025, 2, 27)}, kUnchanged},
        {"monthly day 0 yields nothing", Monthly(Day(2024, 1, 1), 0, all), Day(2023, 12, 1), Day(2024, 12, 31),
         {}, {}, kUnchanged},
        {"monthly day 34", Monthly(Day(2024, 1, 1), 34, all), Day(2023, 12, 1), Day(2024, 12, 31), {}, {}, kUnchanged},
        {"29 February 2000", Monthly(Day(1999, 1, 1), 29, "010000000000"), Day(1999, 1, 1), Day(2001, 12, 31), {},
         {Day(1999, 2, 28), Day(2000, 2, 29), Day(2001, 2, 28)}, kUnchanged},
        {"29 February 2024", Monthly(Day(2024, 1, 1), 29, "010000000000"), kToday, Day(2025, 12, 31),
         {Day(2024, 2, 29)}, {Day(2025, 2, 28)}, Day(2024, 3, 1)},
        {"2100 is no leap year", Monthly(Day(2099, 1, 1), 32, "010000000000"), kToday, Day(2100, 12, 31), {},
         {Day(2099, 2, 28), Day(2100, 2, 28)}, kUnchanged},
        {"31st of February 2100", Monthly(Day(2100, 2, 1), 31, "010000000000"), kToday, Day(2100, 3, 31), {},
         {Day(2100, 2, 28)}, kUnchanged},
        {"annual on 1 April", Monthly(Day(2023, 1, 1), 1, "000100000000"), kToday, Day(2026, 1, 1),
         {Day(2023, 4, 1)}, {Day(2024, 4, 1), Day(2025, 4, 1)}, Day(2023, 4, 2)},
        {"monthly without month flags", Monthly(Day(2024, 1, 1), 5, "000000000000"), kToday, Day(2030, 1, 1), {}, {},
         kUnchanged},
        {"Mondays of odd weeks over New Year", Weekly(Day(2012, 12, 1), mondays, wsOddWeeks), Day(2012, 12, 1),
         Day(2013, 1, 20), {}, {Day(2012, 12, 10), Day(2012, 12, 24), Day(2013, 1, 14)}, kUnchanged},
        {"Mondays of even weeks over New Year", Weekly(Day(2012, 12, 11), mondays, wsEvenWeeks), Day(2012, 12, 1),
         Day(2013, 1, 13), {}, {Day(2012, 12, 17), Day(2012, 12, 31), Day(2013, 1, 7)}, kUnchanged},
        {"every week, Saturday and Sunday", Weekly(Day(2024, 3, 4), "0000011"), kToday, Day(2024, 3, 24),
         {Day(2024, 3, 9), Day(2024, 3, 10)}, {Day(2024, 3, 16), Day(2024, 3, 17), Day(2024, 3, 23), Day(2024, 3, 24)},
         Day(2024, 3, 11)},
        {"weekly without weekday flags", Weekly(Day(2024, 1, 1), "0000000"), kToday, Day(2050, 1, 1), {}, {},
         kUnchanged},
        {"weekly with an unknown week selector", Weekly(Day(2024, 1, 1), "1111111", 3), kToday, Day(2024, 12, 31), {},
         {}, kUnchanged},
        {"rule kind 0", [] { TScheduleRule r = Regular(Day(2024, 1, 1), 1); r.kind = srNotSet; return r; }(), kToday,
         Day(2024, 12, 31), {}, {}, kUnchanged},
        {"unknown rule kind 7", [] { TScheduleRule r = Regular(Day(2024, 1, 1), 1); r.kind = 7; return r; }(), kToday,
         Day(2024, 12, 31), {}, {}, kUnchanged},
        {"end before start", Ending(Regular(Day(2024, 3, 1), 1), Day(2024, 2, 1)), kToday, Day(2024, 12, 31), {}, {},
         kUnchanged},
        {"start after the limit", Regular(Day(2024, 4, 1), 1), kToday, Day(2024, 3, 31), {}, {}, kUnchanged},
        {"end bounds the walk", Ending(Regular(Day(2024, 3, 14), 2), Day(2024, 3, 18)), kToday, Day(2024, 12, 31),
         {Day(2024, 3, 14)}, {Day(2024, 3, 16), Day(2024, 3, 18)}, Day(2024, 3, 16)},
        {"virtual rule: due days listed nowhere", Virtual(Regular(Day(2024, 3, 10), 3)), kToday, Day(2024, 3, 25), {},
         {Day(2024, 3, 16), Day(2024, 3, 19), Day(2024, 3, 22), Day(2024, 3, 25)}, Day(2024, 3, 16)},
        {"days before 1970", Regular(Day(1969, 12, 30), 1), kToday, Day(1970, 1, 2),
         {Day(1969, 12, 30), Day(1969, 12, 31), Day(1970, 1, 1), Day(1970, 1, 2)}, {}, Day(1970, 1, 3)},
        {"limit at the end of time", Ending(Regular(Day(2024, 3, 16), 9999), Day(2024, 4, 1)), kToday,
         ADate(std::numeric_limits<int32_t>::max()), {}, {Day(2024, 3, 16)}, kUnchanged},
    };
}

// Reuses the planning fixture only for its clock, since the recurrence functions are called
// through the class name.
class Recurrence : public PlanningTest {};

TEST_F(Recurrence, RulesByRange)
{
    for (const RuleCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const rtl::CivilDate t = rtl::CivilFromDays(c.today.value);
        // No today is passed to the generator, so the split between due and future follows this
        // clock.
        time.Clock().Set(t.year, t.month, t.day, 10);

        TScheduleRule rule = c.rule;
        std::vector<ADate> due, future;
        // In listing mode the return value is expected to be 0. The days come back through due and
        // future, and the start may move.
        EXPECT_EQ(TKelboDB::GenerateOccurrences(rule, c.limit, due, future, false), 0);
        EXPECT_EQ(Show(due), Show(c.due));
        EXPECT_EQ(Show(future), Show(c.future));
        const ADate expectedStart = c.newStart.value == kUnchanged.value ? c.rule.startDay : c.newStart;
        EXPECT_EQ(rule.startDay, expectedStart);
        // Restoring the original start and then comparing the whole rule shows that no other field
        // changed.
        TScheduleRule rest = rule;
        rest.startDay = c.rule.startDay;
        EXPECT_EQ(rest, c.rule) << "only the start moves";

        // First-only mode: the first of all matches, nothing filed, nothing moved.
        TScheduleRule probe = c.rule;
        std::vector<ADate> none1, none2;
        // With the last argument true, the call returns the first match without filing any days or
        // moving the start.
        const ADate first = TKelboDB::GenerateOccurrences(probe, c.limit, none1, none2, true);
        std::vector<ADate> all = c.due;
        // A virtual rule lists its due days nowhere, yet first-only mode still returns the
        // earliest of them. The expected due days therefore come from a non-virtual copy.
        if (c.rule.virtualFlag && c.rule.startDay.value <= c.today.value) {
            // The due days of a virtual rule are walked but listed nowhere.
            TScheduleRule copy = c.rule;
            copy.virtualFlag = 0;
            std::vector<ADate> d, f;
            TKelboDB::GenerateOccurrences(copy, c.limit, d, f, false);
            all = d;
        }
        all.insert(all.end(), c.future.begin(), c.future.end());
        // When there is no match at all, the result is day 0. That is why FirstOccurrence is
        // tested separately for a real day 0.
        EXPECT_EQ(first, all.empty() ? ADate(0) : all.front());
        EXPECT_EQ(probe, c.rule);
        EXPECT_TRUE(none1.empty() && none2.empty());
    }
}

TEST_F(Recurrence, WeekIndexAndLeapYearsFollowTheGregorianCalendar)
{
    // 31 December 2012 is week 53 and 7 January 2013 is week 1, which is the boundary the odd-week
    // and even-week cases cross.
    EXPECT_EQ(Day(2012, 12, 31).WeekOfYear(), 53);
    EXPECT_EQ(Day(2013, 1, 7).WeekOfYear(), 1);
    EXPECT_TRUE(ADate::IsLeapYear(2000));
    EXPECT_TRUE(ADate::IsLeapYear(2024));
    EXPECT_FALSE(ADate::IsLeapYear(2100));
}

TEST_F(Recurrence, FirstOccurrenceTellsDayZeroFromNone)
{
    // Seeded with 123 so that a match on day 0 visibly overwrites it. The bool, not the day, tells
    // a match from no match.
    ADate day(123);
    EXPECT_TRUE(TKelboDB::FirstOccurrence(Regular(ADate(0), 5), ADate(100), day));
    EXPECT_EQ(day, 0);
    EXPECT_TRUE(TKelboDB::FirstOccurrence(Regular(ADate(-7), 5), ADate(100), day));
    EXPECT_EQ(day, -7);
    // The start, 200, lies past the limit of 100, so there is no match.
    EXPECT_FALSE(TKelboDB::FirstOccurrence(Regular(ADate(200), 5), ADate(100), day));
}

TEST_F(Recurrence, WalksAreBoundedWhateverTheRange)
{
    // A damaged rule from the first representable day to the last: the walk ends.
    TScheduleRule rule = Weekly(ADate(std::numeric_limits<int32_t>::min()), "0000000");
    std::vector<ADate> due, future;
    TKelboDB::GenerateOccurrences(rule, ADate(std::numeric_limits<int32_t>::max()), due, future, false);
    EXPECT_TRUE(due.empty() && future.empty());

    TScheduleRule daily = Virtual(Regular(ADate(std::numeric_limits<int32_t>::min()), 1));
    // due and future are still empty from the call above, so the check reflects only this call.
    TKelboDB::GenerateOccurrences(daily, ADate(std::numeric_limits<int32_t>::max()), due, future, false);
    EXPECT_TRUE(future.empty()) << "a walk stops a bounded number of days after the start";

    // The advance past the last representable day saturates instead of wrapping.
    const ADate nearEnd(std::numeric_limits<int32_t>::max() - 2);
    // nearEnd plus 65535 would pass the int32 maximum, so the advance clamps startDay to that
    // maximum.
    TScheduleRule last = Regular(nearEnd, 65535);
    TKelboDB::AddOccurrence(last, nearEnd, nearEnd, due, future);
    EXPECT_EQ(last.startDay.value, std::numeric_limits<int32_t>::max());
}

TEST_F(Recurrence, OccurrenceIdentity)
{
    uint64_t id = 0, stamp = 0;
    // Of 86400*5+17, only the 17 appears in the expected id, which is 19797 times 86400 plus 17
    // plus 3. The stamp is the day times 864000000.
    ASSERT_TRUE(TKelboDB::OccurrenceIdentity(Day(2024, 3, 15), 86400ull * 5 + 17, srWeekly, id, stamp));
    EXPECT_EQ(id, 19797ull * 86400 + 17 + 3);
    EXPECT_EQ(stamp, 19797ull * 864000000ull);
    // Day 0 and negative days get no identity.
    EXPECT_FALSE(TKelboDB::OccurrenceIdentity(ADate(0), 1, srWeekly, id, stamp));
    EXPECT_FALSE(TKelboDB::OccurrenceIdentity(ADate(-1), 1, srWeekly, id, stamp));
}

} // namespace
