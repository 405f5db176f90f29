#pragma once
// The format settings through which numbers, dates and times become text, shaped
// like the class library's record, and the user's settings from the Linux locale.
#include <array>
#include <cstdint>
#include <string>

namespace rtl {

struct TFormatSettings {
    char16_t thousandSeparator = u',';  // 0: no grouping
    char16_t decimalSeparator = u'.';
    char16_t dateSeparator = u'/';
    char16_t timeSeparator = u':';
    char16_t listSeparator = u',';
    std::u16string currencyString = u"$";
    uint8_t currencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    uint8_t negCurrFormat = 1;   // the class library's sixteen negative layouts
    uint8_t currencyDecimals = 2;
    std::u16string shortDateFormat = u"MM/dd/yyyy";
    std::u16string longDateFormat = u"dddd, MMMM d, yyyy";
    std::u16string timeAMString = u"AM";
    std::u16string timePMString = u"PM";
    std::u16string shortTimeFormat = u"h:mm AMPM";
    std::u16string longTimeFormat = u"h:mm:ss AMPM";
    std::array<std::u16string, 12> shortMonthNames;
    std::array<std::u16string, 12> longMonthNames;
    std::array<std::u16string, 7> shortDayNames; // Sunday first, as the class library
    std::array<std::u16string, 7> longDayNames;
    uint16_t twoDigitYearCenturyWindow = 50;
};

// English names and the invariant formats (the settings of the "C" locale).
TFormatSettings InvariantFormatSettings();

// The long date format that goes with a short one: the weekday and the month's name,
// with day, month and year in the short format's order ("dd.MM.yyyy" gives
// "dddd, d MMMM yyyy", "MM/dd/yy" "dddd, MMMM d, yyyy", "yyyy-MM-dd" "yyyy MMMM d, dddd").
std::u16string LongDateFormatFor(const std::u16string& shortDateFormat);

struct TLocaleInfo {
    TFormatSettings format;
    int firstDayOfWeek = 0; // 0 Monday .. 6 Sunday
    std::u16string currencyCode; // ISO 4217 code of the locale's currency; empty when none
};

// The settings of a named Linux locale ("de_DE.UTF-8"); the invariant settings
// for "C", "POSIX" and locales that are not installed.
TLocaleInfo LocaleInfo(const std::string& localeName);
// The user's locale: LC_ALL, else LC_TIME (dates) and LC_NUMERIC (numbers) and
// LC_MONETARY, else LANG. Read once per process and kept.
const TLocaleInfo& UserLocaleInfo();
inline const TFormatSettings& UserFormatSettings() { return UserLocaleInfo().format; }

// A date or time format of strftime ("%d.%m.%Y") in the pattern language
// ("dd.MM.yyyy").
std::u16string PatternFromStrftime(const std::string& format);

// The Windows language id (primary and sub-language) of a locale name such as
// "de_AT.UTF-8" or "pt_BR"; 0 for "C", "POSIX" and unknown languages.
uint16_t LanguageIdFromLocaleName(const std::string& localeName);
// The language of the user interface: LANGUAGE (first entry), LC_ALL,
// LC_MESSAGES, LANG, read on every call; 0 when none names a known language.
uint16_t UserUiLanguageId();

} // namespace rtl
