/*
 * These tests check ADate, a signed day count in which day 0 is 1 January 1970 and months run from
 * 0 to 11, together with the free helpers DaysBeforeYear and DayOfYear. The tests build dates from
 * year, month and day, read the calendar fields back, convert to and from date-times counted in
 * days with a fraction, and check the leap-year rules. They also check today and the time of day
 * against a clock fixed by FixedTime.
 */
#include "model/ADate.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

using namespace kelbo;

TEST(ADate, FromYmd)
{
    // Days and months past their end roll over: month 12 of 2021 is January 2022, and 30 February
    // 2021 becomes 2 March, since February has 28 days.
    struct Case { uint16_t y, m, d; int32_t days; } cases[] = {
        {1970, 0, 1, 0},
        {2000, 1, 29, 11016},
        {2021, 12, 1, ADate::FromYmd(2022, 0, 1)},
        {2021, 1, 30, ADate::FromYmd(2021, 2, 2)},
        {1969, 11, 31, -1},
        {1900, 1, 29, ADate::FromYmd(1900, 2, 1)}, // 1900 is not a leap year
        {2100, 1, 29, ADate::FromYmd(2100, 2, 1)},
        {2040, 0, 1, 25567},
        {1601, 0, 1, -134774},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ADate::FromYmd(c.y, c.m, c.d).value, c.days) << c.y << "-" << c.m << "-" << c.d;
}

TEST(ADate, CalendarFields)
{
    // Weekdays count from Monday as 0, so Thursday 1 January 1970 is 3. Weeks count from 0, and a
    // new week starts on each Monday, so Sunday 1 January 2023 falls in week 0 and Monday 2
    // January in week 1.
    struct Case { int32_t days; int year, month, day, weekday, week; } cases[] = {
        {0, 1970, 0, 1, 3, 0},
        {19723, 2024, 0, 1, 0, 0},                                   // 2024-01-01 Monday
        {ADate::FromYmd(2023, 0, 1), 2023, 0, 1, 6, 0},              // Sunday
        {ADate::FromYmd(2023, 0, 2), 2023, 0, 2, 0, 1},
        {ADate::FromYmd(2024, 0, 7), 2024, 0, 7, 6, 0},
        {ADate::FromYmd(2024, 0, 8), 2024, 0, 8, 0, 1},
        {-1, 1969, 11, 31, 2, 52},
        {24856, 2038, 0, 20, 2, 3},
        {ADate::FromYmd(2100, 1, 28), 2100, 1, 28, 6, 8},
        {ADate::FromYmd(2100, 2, 1), 2100, 2, 1, 0, 9},
        {ADate::FromYmd(1900, 0, 1), 1900, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        const ADate d(c.days);
        EXPECT_EQ(d.Year(), c.year);
        EXPECT_EQ(d.Month(), c.month);
        EXPECT_EQ(d.Day(), c.day);
        EXPECT_EQ(d.DayOfWeek(), c.weekday);
        EXPECT_EQ(d.WeekOfYear(), c.week);
    }
}

TEST(ADate, DateTimeConversions)
{
    // In a date-time, 25569 is ADate day 0, and FromDateTime drops the fraction of the day.
    EXPECT_DOUBLE_EQ(ADate(0).ToDateTime(), 25569.0);
    EXPECT_EQ(ADate::FromDateTime(25569.75).value, 0);
    EXPECT_EQ(ADate::FromDateTime(25570.0).value, 1);
    EXPECT_EQ(ADate::MsOfDay(25569.5), 43200000u);
    EXPECT_DOUBLE_EQ(ADate::MsToDayFraction(43200000), 0.5);
    // 0.3 ms before midnight rounds up to a full 86400000 ms rather than wrapping to 0.
    const double nearMidnight = 25569.0 + 1.0 - 0.3 / 86400000.0;
    EXPECT_EQ(ADate::MsOfDay(nearMidnight), 86400000u);
    ADate d;
    d.SetDateTime(25600.2);
    EXPECT_EQ(d.value, 31);
}

TEST(ADate, LeapYears)
{
    EXPECT_TRUE(ADate::IsLeapYear(2024));
    EXPECT_FALSE(ADate::IsLeapYear(2023));
    EXPECT_TRUE(ADate::IsLeapYear(2000));
    EXPECT_FALSE(ADate::IsLeapYear(2100));
    EXPECT_EQ(ADate::DaysInMonth(2024, 1), 29);
    EXPECT_EQ(ADate::DaysInMonth(2100, 1), 28);
}

TEST(ADate, TodayFollowsTheClock)
{
    // The clock is held at 23:59:59, so the millisecond of day is 86399 × 1000.
    testing_support::FixedTime time(2024, 1, 1, 23, 59, 59);
    EXPECT_EQ(ADate::Today().value, 19723);
    EXPECT_EQ(ADate::NowMsOfDay(), 86399000u);
}

TEST(ADate, StampHelpers)
{
    EXPECT_EQ(DaysBeforeYear(1970), 0);
    EXPECT_EQ(DaysBeforeYear(2000), 10957);
    // DayOfYear takes months from 1 and counts days from 0: in 2000, 1 March follows 31 + 29 days,
    // which gives 60, and in 2001 and 1900 only 59.
    EXPECT_EQ(DayOfYear(2000, 3, 1), 60);
    EXPECT_EQ(DayOfYear(2001, 3, 1), 59);
    EXPECT_EQ(DayOfYear(1900, 3, 1), 59);
}
