#include "services/Parsing.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Text.h"
#include "services/SettingsStorage.h"

#include <charconv>
#include <cmath>
#include <zlib.h>

namespace {

// A run of digits in a format without separators ("yyyyMMdd"): the fields are
// taken by the widths of their letters.
std::optional<double> ReadCompactDate(std::u16string_view text, const std::u16string& format,
                                      const rtl::TFormatSettings& base)
{
    if (text.size() != format.size())
        return std::nullopt;
    int year = 0, month = 0, day = 0, yearDigits = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (!rtl::IsAsciiDigit(text[i]))
            return std::nullopt;
        const int digit = text[i] - u'0';
        switch (rtl::FoldCase(format[i])) {
        case u'y': year = year * 10 + digit; ++yearDigits; break;
        case u'm': month = month * 10 + digit; break;
        case u'd': day = day * 10 + digit; break;
        default: return std::nullopt;
        }
    }
    if (yearDigits == 2) {
        year = rtl::ExpandTwoDigitYear(year, base);
    } else if (yearDigits != 4) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > rtl::DaysInMonth(year, month) || year < 1)
        return std::nullopt;
    return rtl::EncodeDate(year, month, day);
}

// An optional leading "-", ASCII digits and at most one decimal point, with at
// least one digit; times ten to the power of `exponent` (an optional sign and ASCII
// digits, checked by the caller) when one is given.
std::optional<double> ReadNumber(const std::u16string& text, std::u16string_view exponent = {})
{
    std::string ascii;
    ascii.reserve(text.size());
    int points = 0, digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'-') {
            if (i != 0)
                return std::nullopt;
        } else if (c == u'.') {
            if (++points > 1)
                return std::nullopt;
        } else if (rtl::IsAsciiDigit(c)) {
            ++digits;
        } else {
            return std::nullopt;
        }
        ascii += static_cast<char>(c);
    }
    if (digits == 0)
        return std::nullopt;
    if (!exponent.empty()) {
        ascii += 'e';
        for (char16_t c : exponent)
            ascii += static_cast<char>(c);
    }
    double value = 0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

uint32_t Crc32(const void* data, int32_t length)
{
    if (!data || length <= 0)
        return 0;
    return static_cast<uint32_t>(::crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

std::optional<double> ParseDateWithFormat(const std::u16string& text, const std::u16string& format)
{
    return ParseDateWithFormat(text, format, rtl::UserFormatSettings());
}

std::optional<double> ParseDateWithFormat(const std::u16string& text, const std::u16string& format,
                                          const rtl::TFormatSettings& base)
{
    return TDateFormatReader(format, base).Read(text);
}

TDateFormatReader::TDateFormatReader(const std::u16string& format, const rtl::TFormatSettings& base)
    : format_(format), settings_(base)
{
    if (rtl::ToUpper(format).find(u"MMM") != std::u16string::npos) {
        kind_ = Kind::General;
        return;
    }
    const std::optional<char16_t> separator = rtl::FirstNonLetter(format, false);
    if (!separator) {
        kind_ = Kind::Compact;
        return;
    }
    kind_ = Kind::Separated;
    separator_ = *separator;
    settings_.shortDateFormat = format;
    settings_.dateSeparator = *separator;
}

std::optional<double> TDateFormatReader::Read(const std::u16string& text) const
{
    switch (kind_) {
    case Kind::General:
        return rtl::TryParseDateGeneral(text, settings_);
    case Kind::Compact:
        return ReadCompactDate(rtl::TrimSpace(text), format_, settings_);
    case Kind::Separated:
        break;
    }
    std::u16string copy = text;
    for (char16_t& c : copy) {
        if (!rtl::IsDecimalDigit(c) && !rtl::IsWhiteSpace(c) && c != u':')
            c = separator_;
    }
    return rtl::TryStrToDateTime(copy, settings_);
}

std::optional<double> ParseDateTime(const std::u16string& text, const std::u16string& format)
{
    return ParseDateTime(text, format, rtl::UserFormatSettings());
}

std::optional<double> ParseDateTime(const std::u16string& text, const std::u16string& format,
                                    const rtl::TFormatSettings& base)
{
    return TTimeFormatReader(format, base).Read(text);
}

TTimeFormatReader::TTimeFormatReader(const std::u16string& format, const rtl::TFormatSettings& base)
    : settings_(base)
{
    settings_.shortTimeFormat = format;
    settings_.longTimeFormat = format;
    settings_.timeAMString = u"AM";
    settings_.timePMString = u"PM";
    settings_.timeSeparator = rtl::FirstNonLetter(format, true).value_or(base.timeSeparator);
}

std::optional<double> TTimeFormatReader::Read(const std::u16string& text) const
{
    return rtl::TryStrToDateTime(text, settings_);
}

std::u16string FormatDateAs(double value, const std::u16string& format)
{
    return FormatDateAs(value, format, rtl::UserFormatSettings());
}

std::u16string FormatDateAs(double value, const std::u16string& format, const rtl::TFormatSettings& base)
{
    rtl::TFormatSettings settings = base;
    settings.shortDateFormat = format;
    settings.timeAMString = u"AM";
    settings.timePMString = u"PM";
    settings.dateSeparator = rtl::FirstNonLetter(format, true).value_or(base.dateSeparator);
    return rtl::FormatDateTime(format, value, settings);
}

std::u16string FormatPeriod(double from, double to, const std::vector<std::u16string>& monthNames)
{
    return FormatPeriod(from, to, monthNames, GetSettingsStorage().FormatSettings);
}

std::u16string FormatPeriod(double from, double to, const std::vector<std::u16string>& monthNames,
                            const rtl::TFormatSettings& settings)
{
    if (from > to)
        std::swap(from, to);
    const double dayFrom = std::trunc(from), dayTo = std::trunc(to);
    const rtl::TDateTimeParts a = rtl::DecodeDateTime(dayFrom), b = rtl::DecodeDateTime(dayTo);
    auto monthName = [&](int month) {
        const size_t index = static_cast<size_t>(month - 1);
        return index < monthNames.size() ? monthNames[index] : settings.longMonthNames[index];
    };
    const std::u16string yearText = rtl::IntToText(a.year);
    if (dayFrom == dayTo)
        return monthName(a.month) + u" " + rtl::IntToText(a.day) + u", " + yearText;
    if (a.year == b.year) {
        const bool fromFirst = a.day == 1;
        const bool toLast = b.day == rtl::DaysInMonth(b.year, b.month);
        if (a.month == b.month && fromFirst && toLast)
            return monthName(a.month) + u" " + yearText;
        if ((a.month - 1) % 3 == 0 && b.month == a.month + 2 && fromFirst && toLast)
            return u"Q" + rtl::IntToText(a.month / 3 + 1) + u" " + yearText;
        if (a.month == 1 && fromFirst && b.month == 12 && b.day == 31)
            return yearText;
    }
    return rtl::FormatDateTime(settings.shortDateFormat, from, settings) + u" - " +
           rtl::FormatDateTime(settings.shortDateFormat, to, settings);
}

namespace {
// Exactly three digits start at `at` (and no fourth follows).
bool GroupOfThreeAt(std::u16string_view text, size_t at)
{
    for (size_t i = at; i < at + 3; ++i)
        if (i >= text.size() || !rtl::IsDecimalDigit(text[i]))
            return false;
    return at + 3 == text.size() || !rtl::IsDecimalDigit(text[at + 3]);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F'; }

bool Holds(std::u16string_view marks, char16_t c) { return c != 0 && marks.find(c) != std::u16string_view::npos; }

// The one rule of amounts, typed or written in a file: the decimal mark (any of
// `decimals`) stands at most once; a group mark (any of `groups`, one kind in a
// text) only between digits of the whole part, in front of exactly three digits.
// Anywhere else ("12,50" where "." is the decimal mark) the writer meant something
// else, and the text reads as no amount rather than as a hundred times what was
// meant. A blank group mark beside no digit ("$ 5") is an ordinary blank. With
// `dropOthers` (a typed amount) a "-" is kept for the reading of the number, which
// takes it only in front, and every other character is passed over; without it
// (an amount of a file, its signs and currency already taken off) any other
// character leaves no reading.
std::optional<double> ReadMarkedNumber(std::u16string_view text, std::u16string_view decimals,
                                       std::u16string_view groups, bool dropOthers,
                                       std::u16string_view exponent = {})
{
    std::u16string number;
    bool pointSeen = false;
    char16_t groupUsed = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (rtl::IsDecimalDigit(c) || (dropOthers && c == u'-')) {
            number += c;
        } else if (Holds(decimals, c)) {
            if (pointSeen)
                return std::nullopt;
            number += u'.';
            pointSeen = true;
        } else if (Holds(groups, c)) {
            const bool afterDigit = i > 0 && rtl::IsDecimalDigit(text[i - 1]);
            if (IsBlank(c) && !(afterDigit && i + 1 < text.size() && rtl::IsDecimalDigit(text[i + 1]))) {
                if (dropOthers)
                    continue;
                return std::nullopt;
            }
            if (pointSeen || !afterDigit || !GroupOfThreeAt(text, i + 1) || (groupUsed != 0 && c != groupUsed))
                return std::nullopt;
            groupUsed = c;
        } else if (!dropOthers) {
            return std::nullopt;
        }
    }
    return ReadNumber(number, exponent);
}

// Where the exponent of a number in the form that the general number format writes
// for very small and very large values begins ("5E-0006", "1,23E-0006", "1.5E0010"):
// an "E" or "e" right after a digit or a decimal mark, then an optional sign and
// digits up to the end of the text (blanks may follow). npos when the text ends in
// no such exponent.
size_t ExponentAt(std::u16string_view text, std::u16string_view decimals)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || IsBlank(text[end - 1])))
        --end;
    size_t at = end;
    while (at > 0 && rtl::IsAsciiDigit(text[at - 1]))
        --at;
    if (at == end)
        return std::u16string_view::npos;
    if (at > 0 && (text[at - 1] == u'-' || text[at - 1] == u'+'))
        --at;
    if (at < 2 || (text[at - 1] != u'E' && text[at - 1] != u'e'))
        return std::u16string_view::npos;
    const char16_t before = text[at - 2];
    if (!rtl::IsAsciiDigit(before) && !Holds(decimals, before))
        return std::u16string_view::npos;
    return at - 1;
}

// Three capital letters from `at` on (a currency code such as "EUR") that no
// further letter joins on either side within [from, to).
bool CurrencyCodeAt(std::u16string_view text, size_t at, size_t from, size_t to)
{
    if (at < from || at + 3 > to)
        return false;
    for (size_t i = at; i < at + 3; ++i)
        if (text[i] < u'A' || text[i] > u'Z')
            return false;
    return (at == from || !rtl::IsLetter(text[at - 1])) && (at + 3 == to || !rtl::IsLetter(text[at + 3]));
}

bool IsSign(char16_t c) { return c == u'-' || c == u'+' || c == u'\u2212'; }

bool IsEdgeBlank(char16_t c) { return c <= u' ' || IsBlank(c); }

} // namespace

bool IsCurrencySign(char16_t c)
{
    return c == u'$' || (c >= u'\u00A2' && c <= u'\u00A5') || c == u'\u058F' || c == u'\u060B' ||
           c == u'\u09F2' || c == u'\u09F3' || c == u'\u0E3F' || c == u'\u17DB' ||
           (c >= u'\u20A0' && c <= u'\u20CF') || c == u'\uFDFC' || c == u'\uFE69' || c == u'\uFF04' ||
           c == u'\uFFE0' || c == u'\uFFE1' || c == u'\uFFE5' || c == u'\uFFE6';
}

std::optional<double> TryParseAmount(const std::u16string& text, char16_t decimalSeparator, char16_t thousandSeparator)
{
    // "," and "." read as the decimal mark too where they are not the group mark.
    std::u16string decimals(1, decimalSeparator);
    if (thousandSeparator != u',')
        decimals += u',';
    if (thousandSeparator != u'.')
        decimals += u'.';
    const std::u16string_view groups(&thousandSeparator, 1);
    // A value written with an exponent reads back as the value it was written from.
    if (const size_t e = ExponentAt(text, decimals); e != std::u16string_view::npos) {
        std::u16string_view exponent = std::u16string_view(text).substr(e + 1);
        while (!rtl::IsAsciiDigit(exponent.back()))
            exponent.remove_suffix(1);
        return ReadMarkedNumber(std::u16string_view(text).substr(0, e), decimals, groups, true, exponent);
    }
    return ReadMarkedNumber(text, decimals, groups, true);
}

std::optional<double> TryParseWrittenAmount(std::u16string_view text, char16_t decimalMark)
{
    // Signs, brackets, a currency sign or code and blanks are taken off both ends;
    // what is left is the number.
    size_t from = 0, to = text.size();
    bool sign = false, minus = false, open = false, close = false, currency = false;
    while (from < to) {
        const char16_t c = text[from];
        if (IsEdgeBlank(c) && c != decimalMark) {
            ++from;
        } else if (!sign && IsSign(c)) {
            sign = true;
            minus = c != u'+';
            ++from;
        } else if (!open && c == u'(') {
            open = true;
            ++from;
        } else if (!currency && IsCurrencySign(c)) {
            currency = true;
            ++from;
        } else if (!currency && CurrencyCodeAt(text, from, from, to)) {
            currency = true;
            from += 3;
        } else {
            break;
        }
    }
    while (to > from) {
        const char16_t c = text[to - 1];
        if (IsEdgeBlank(c) && c != decimalMark) {
            --to;
        } else if (!sign && IsSign(c)) {
            sign = true;
            minus = c != u'+';
            --to;
        } else if (open && !close && c == u')') {
            close = true;
            --to;
        } else if (!currency && IsCurrencySign(c)) {
            currency = true;
            --to;
        } else if (!currency && to - from >= 3 && CurrencyCodeAt(text, to - 3, from, to)) {
            currency = true;
            to -= 3;
        } else {
            break;
        }
    }
    // Brackets come in pairs, and a sign inside them would say the sign twice.
    if (open != close || (open && sign))
        return std::nullopt;
    std::u16string groups;
    for (char16_t g : std::u16string_view(u".,'\u2019 \u00A0\u202F"))
        if (g != decimalMark)
            groups += g;
    std::optional<double> value = ReadMarkedNumber(text.substr(from, to - from),
                                                   std::u16string_view(&decimalMark, 1), groups, false);
    if (value && (minus || open))
        value = -*value;
    return value;
}

double ParseAmount(const std::u16string& text, double fallback)
{
    if (text.empty())
        return 0;
    const rtl::TFormatSettings& s = GetSettingsStorage().FormatSettings;
    return TryParseAmount(text, s.decimalSeparator, s.thousandSeparator).value_or(fallback);
}

std::optional<double> ParseDecimal(const std::u16string& text, char16_t separator)
{
    std::u16string number;
    for (char16_t c : text) {
        if (rtl::IsDecimalDigit(c))
            number += c;
        else if (c == u'-' && number.empty())
            number += c;
        else if (c == separator)
            number += u'.';
    }
    return ReadNumber(number);
}
