#pragma once
// A date as a signed count of days since 1970-01-01. Behaves as a plain integer for
// comparison and stepping; calendar fields use exact Gregorian arithmetic for every
// day number. Months are 0 (January) to 11, weekdays 0 (Monday) to 6 (Sunday).
#include <cstdint>

namespace kelbo {

// Days between the date-time origin (1899-12-30) and 1970-01-01.
constexpr int32_t kDateTimeOffset = 25569;
constexpr uint32_t kMsPerDay = 86400000u;

class ADate {
public:
    int32_t value = 0;

    constexpr ADate() = default;
    constexpr ADate(int32_t days) : value(days) {}
    constexpr operator int32_t() const { return value; }

    // Month 0..11 carries into the year; a day beyond the month counts on.
    static ADate FromYmd(uint16_t year, uint16_t month, uint16_t day);
    static ADate Today();
    static uint32_t NowMsOfDay();
    static ADate FromDateTime(double dateTime);
    // The range of day numbers, and the day of it nearest to a day number of any size.
    static constexpr int64_t kMinValue = -2147483647 - 1;
    static constexpr int64_t kMaxValue = 2147483647;
    static constexpr ADate Clamped(int64_t day)
    {
        return ADate(static_cast<int32_t>(day < kMinValue ? kMinValue : (day > kMaxValue ? kMaxValue : day)));
    }
    void SetDateTime(double dateTime) { value = FromDateTime(dateTime).value; }
    double ToDateTime() const { return static_cast<double>(value) + kDateTimeOffset; }
    static uint32_t MsOfDay(double dateTime);
    static double MsToDayFraction(uint32_t ms) { return static_cast<double>(ms) / kMsPerDay; }

    int Year() const;
    int Month() const;      // 0..11
    int Day() const;        // 1..31
    int DayOfWeek() const;  // Monday 0 .. Sunday 6
    int DayOfYearIndex() const; // zero-based
    int WeekOfYear() const;
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month0);
};

// Zero-based day of the year (month 1..12); Gregorian leap rule.
int DayOfYear(uint32_t year, int month, int day);
// Days from 1970-01-01 to 1 January of the year.
int DaysBeforeYear(uint32_t year);

} // namespace kelbo
