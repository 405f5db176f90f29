#pragma once
// Date-time values (days since 1899-12-30 with the time of day as fraction) as
// text and back, under format settings, with the class library's pattern language:
//   d dd ddd dddd ddddd dddddd  day, zero-padded day, short and long day name,
//                               short and long date format
//   m mm mmm mmmm               month, or minutes right after an hour
//   yy yyyy                     two- and four-digit year
//   h hh n nn s ss z zzz        hour, minute, second, millisecond
//   t tt c                      short time, long time, short date and long time
//   am/pm a/p ampm              12-hour clock markers
//   /  :                        the date and time separators of the settings
//   'text' "text"               literal text
// Letters count in either case; every other character is copied.
#include "platform/rtl/FormatSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// Days between 1899-12-30 and 1970-01-01.
constexpr int32_t kDateTimeDayOffset = 25569;

struct TDateTimeParts {
    int32_t year = 1899;
    int month = 12; // 1..12
    int day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 7; // 1 Sunday .. 7 Saturday
};

// Calendar fields of a date-time value; the whole part counts days toward zero and
// the time of day is the absolute fraction, rounded to the millisecond.
TDateTimeParts DecodeDateTime(double value);
// The date-time of a calendar day (no range check beyond the Gregorian calendar).
double EncodeDate(int64_t year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
// Date part and time of day joined the way the class library joins them.
double CombineDateTime(double date, double time);

// A year written with two digits, placed in the century window of the settings
// (the hundred years that end `window` years after the current year).
int ExpandTwoDigitYear(int year, const TFormatSettings& settings);

std::u16string FormatDateTime(std::u16string_view pattern, double value, const TFormatSettings& settings);

// Reads a date: numbers joined by the settings' date separator in the order of the
// short date format (day, month and year first); two numbers are day and month of
// the current year; two-digit years follow the century window.
std::optional<double> TryStrToDate(std::u16string_view text, const TFormatSettings& settings);
// Reads a time: hours, minutes and optional seconds and milliseconds joined by the
// time separator, with an optional AM or PM marker.
std::optional<double> TryStrToTime(std::u16string_view text, const TFormatSettings& settings);
// A date optionally followed by a time after white space, or a time alone.
std::optional<double> TryStrToDateTime(std::u16string_view text, const TFormatSettings& settings);
// The general conversion for dates written with month names in any common layout
// ("Jan 5, 2010", "5 January 2010", "Tuesday, 5 Jan 2010 10:30"), the month and
// day names of the settings and the English ones both understood; texts without a
// month name are read by TryStrToDateTime, then as a plain number of days.
std::optional<double> TryParseDateGeneral(std::u16string_view text, const TFormatSettings& settings);

} // namespace rtl
