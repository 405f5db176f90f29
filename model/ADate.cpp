/*
 * Turns a day number since 1970-01-01 into Gregorian year, month, day, weekday and week fields,
 * and back. It converts both ways to date-time doubles whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day. Every calendar step is delegated to the rtl
 * day-count helpers.
 */
#include "model/ADate.h"

#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"

#include <cmath>

namespace kelbo {

ADate ADate::FromYmd(uint16_t year, uint16_t month, uint16_t day)
{
    // A zero-based month carries into the year: FromYmd(2023, 13, 1) gives year 2024, month 2, so
    // 1 February 2024.
    const int64_t y = static_cast<int64_t>(year) + month / 12;
    const int m = month % 12 + 1;
    // Counting from day 1 lets a day past the month's end roll on: FromYmd(2024, 0, 32) is 1
    // February 2024.
    return ADate(static_cast<int32_t>(rtl::DaysFromCivil(y, m, 1) + day - 1));
}

ADate ADate::Today() { return ADate(rtl::TodayDays()); }

uint32_t ADate::NowMsOfDay()
{
    // FloorMod keeps the result in 0..86399999 even for a negative clock value; whole seconds only
    // are kept.
    const int64_t ms = rtl::FloorMod(rtl::Clock().LocalMs(), kMsPerDay);
    return static_cast<uint32_t>(ms / 1000 * 1000);
}

ADate ADate::FromDateTime(double dateTime)
{
    // trunc rounds toward zero, so a negative date-time with a time part maps to the day nearer
    // the origin.
    return ADate(static_cast<int32_t>(std::trunc(dateTime)) - kDateTimeOffset);
}

uint32_t ADate::MsOfDay(double dateTime)
{
    const double fraction = dateTime - std::trunc(dateTime);
    if (fraction <= 0)
        return 0;
    // Rounds to the nearest millisecond: a fraction of 0.5 gives 43200000.
    return static_cast<uint32_t>(fraction * kMsPerDay + 0.5);
}

int ADate::Year() const { return rtl::CivilFromDays(value).year; }
int ADate::Month() const { return rtl::CivilFromDays(value).month - 1; }
int ADate::Day() const { return rtl::CivilFromDays(value).day; }
int ADate::DayOfWeek() const { return rtl::WeekdayFromDays(value); }

int ADate::DayOfYearIndex() const
{
    const int year = Year();
    return static_cast<int>(value - rtl::DaysFromCivil(year, 1, 1));
}

int ADate::WeekOfYear() const
{
    const int year = Year();
    const int64_t jan1 = rtl::DaysFromCivil(year, 1, 1);
    // Week 0 is the part week holding 1 January, weeks starting on Monday: with 1 January on a
    // Wednesday (2), 6 January gives (5 + 2) / 7 = 1.
    return static_cast<int>((value - jan1 + rtl::WeekdayFromDays(jan1)) / 7);
}

bool ADate::IsLeapYear(int year) { return rtl::IsGregorianLeapYear(year); }

int ADate::DaysInMonth(int year, int month0) { return rtl::DaysInMonth(year, month0 + 1); }

int DayOfYear(uint32_t year, int month, int day)
{
    return static_cast<int>(rtl::DaysFromCivil(year, month, 1) - rtl::DaysFromCivil(year, 1, 1)) + day - 1;
}

int DaysBeforeYear(uint32_t year) { return static_cast<int>(rtl::DaysFromCivil(year, 1, 1)); }

} // namespace kelbo
