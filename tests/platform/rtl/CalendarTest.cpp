/*
 * Checks the conversion between civil dates and a count of days in which 1970-01-01 is day 0, the
 * weekday of a day count, the Gregorian leap-year rule and floor division, using known dates and a
 * walk over every day of eight centuries.
 */
#include "platform/rtl/Calendar.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(Calendar, KnownDates)
{
    // Weekdays count from Monday as 0: 1970-01-01 was a Thursday (3) and 1900-01-01 a Monday (0).
    struct Case { int y, m, d; int64_t days; int weekday; } cases[] = {
        {1970, 1, 1, 0, 3},
        {1969, 12, 31, -1, 2},
        {1900, 1, 1, -25567, 0},
        {1899, 12, 30, -25569, 5},
        {1600, 3, 1, -135080, 2},
        {2000, 2, 29, 11016, 1},
        {2024, 1, 1, 19723, 0},
        {2038, 1, 19, 24855, 1},
        {2038, 1, 20, 24856, 2},
        {2100, 2, 28, 47540, 6},
        {2100, 3, 1, 47541, 0},
        {9999, 12, 31, 2932896, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y * 10000 + c.m * 100 + c.d);
        EXPECT_EQ(DaysFromCivil(c.y, c.m, c.d), c.days);
        const CivilDate back = CivilFromDays(c.days);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(WeekdayFromDays(c.days), c.weekday);
    }
}

TEST(Calendar, WalkingDayByDayAgreesWithConversion)
{
    // From 1600-01-01 to 2400-12-31, every day follows the previous one.
    int64_t day = DaysFromCivil(1600, 1, 1);
    int y = 1600, m = 1, d = 1;
    // The loop ends when the carry takes y to 2401, so it crosses 1700, 1800 and 1900 (no leap
    // day) and 2000 and 2400 (leap days).
    for (; y <= 2400; ++day) {
        const CivilDate c = CivilFromDays(day);
        ASSERT_EQ(c.year, y);
        ASSERT_EQ(c.month, m);
        ASSERT_EQ(c.day, d);
        if (++d > DaysInMonth(y, m)) {
            d = 1;
            if (++m > 12) { m = 1; ++y; }
        }
    }
}

TEST(Calendar, LeapYears)
{
    EXPECT_TRUE(IsGregorianLeapYear(2000));
    EXPECT_TRUE(IsGregorianLeapYear(2024));
    EXPECT_FALSE(IsGregorianLeapYear(2100));
    EXPECT_FALSE(IsGregorianLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
}

TEST(Calendar, FloorArithmetic)
{
    // Rounding goes toward minus infinity, so -1/7 gives -1 with remainder 6, where C++ division
    // gives 0 and -1.
    EXPECT_EQ(FloorDiv(-1, 7), -1);
    EXPECT_EQ(FloorMod(-1, 7), 6);
    EXPECT_EQ(FloorDiv(7, 7), 1);
    EXPECT_EQ(FloorMod(-14, 7), 0);
}
