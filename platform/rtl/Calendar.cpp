/*
 * Converts between proleptic Gregorian dates and day numbers counted from 1970-01-01, and derives
 * leap years, month lengths and weekdays from them. DaysFromCivil and CivilFromDays are inverses,
 * and both use FloorDiv so that negative day numbers and years before 1 land in the right era.
 */
#include "platform/rtl/Calendar.h"

namespace rtl {

bool IsGregorianLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int64_t year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsGregorianLeapYear(year))
        return 29;
    return lengths[(month - 1) % 12];
}

// Days from civil and back, counting 400-year eras from 0000-03-01.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // January and February count as months 13 and 14 of the previous year, so any leap day falls
    // last; 2000-02-29 is computed with y = 1999.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: m = 3, d = 1 gives (0 + 2) / 5 = 0, and m = 4, d = 1 gives 155
    // / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Removes the leap days at the 4-, 100- and 400-year marks so that division by 365 yields the
    // year of era, 0..399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{static_cast<int32_t>(y + (m <= 2)), m, d};
}

int WeekdayFromDays(int64_t days)
{
    // 1970-01-01 was a Thursday (3 when Monday is 0).
    return static_cast<int>(FloorMod(days + 3, 7));
}

} // namespace rtl
