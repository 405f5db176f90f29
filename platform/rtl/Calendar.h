#pragma once
// Exact proleptic Gregorian calendar arithmetic on day numbers (days since
// 1970-01-01), valid for every 32-bit day number.
#include <cstdint>

namespace rtl {

struct CivilDate {
    int32_t year;
    int month; // 1..12
    int day;   // 1..31
};

bool IsGregorianLeapYear(int64_t year);
int DaysInMonth(int64_t year, int month); // month 1..12
int64_t DaysFromCivil(int64_t year, int month, int day);
CivilDate CivilFromDays(int64_t days);
// Monday = 0 .. Sunday = 6.
int WeekdayFromDays(int64_t days);

// Floor division and modulo for negative numbers.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

} // namespace rtl
