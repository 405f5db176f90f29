#pragma once
// Parsing, formatting and checksum routines shared by the windows and by the
// import and export code. Date-time values count days since 1899-12-30 with the
// time of day as fraction. A text that cannot be read is reported to the caller
// (nullopt), so that an import can mark the row instead of taking a made-up value.
#include "platform/rtl/FormatSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The standard CRC-32 (ISO 3309, IEEE 802.3), as zlib computes it; 0 for no bytes.
uint32_t Crc32(const void* data, int32_t length);

// Reads a date written in the format (the pattern language). A format with a month
// name ("MMM") sends the text to the general conversion; otherwise every character
// of the text that is no digit, no white space and no ":" counts as the format's
// separator, and the numbers are read in the order of the format, optionally
// followed by a time. The other settings (time separator, names, century window)
// are the given ones; the first form takes the user's locale.
std::optional<double> ParseDateWithFormat(const std::u16string& text, const std::u16string& format);
std::optional<double> ParseDateWithFormat(const std::u16string& text, const std::u16string& format,
                                          const rtl::TFormatSettings& base);
// ParseDateWithFormat prepared once for many texts of one format (an import).
class TDateFormatReader {
public:
    TDateFormatReader(const std::u16string& format, const rtl::TFormatSettings& base);
    std::optional<double> Read(const std::u16string& text) const;

private:
    enum class Kind { General, Compact, Separated } kind_;
    std::u16string format_;
    char16_t separator_ = u'/';
    rtl::TFormatSettings settings_;
};

// ParseDateTime prepared once for many texts of one format.
class TTimeFormatReader {
public:
    TTimeFormatReader(const std::u16string& format, const rtl::TFormatSettings& base);
    std::optional<double> Read(const std::u16string& text) const;

private:
    rtl::TFormatSettings settings_;
};

// Reads a time (or a date and a time) written in the time format.
std::optional<double> ParseDateTime(const std::u16string& text, const std::u16string& format);
std::optional<double> ParseDateTime(const std::u16string& text, const std::u16string& format,
                                    const rtl::TFormatSettings& base);
// Writes a date or time in the format; a "/" in it writes the format's own first
// separator, whatever the locale's is.
std::u16string FormatDateAs(double value, const std::u16string& format);
std::u16string FormatDateAs(double value, const std::u16string& format, const rtl::TFormatSettings& base);

// The caption of a period: one day ("January 5, 2010"), a whole month ("January
// 2010"), a quarter ("Q1 2010"), a whole year ("2010"), else the two dates in the
// short date format joined by " - ". Month names from the caller, January first.
std::u16string FormatPeriod(double from, double to, const std::vector<std::u16string>& monthNames);
std::u16string FormatPeriod(double from, double to, const std::vector<std::u16string>& monthNames,
                            const rtl::TFormatSettings& settings);

// An amount typed by the user, read with the separators of the settings store:
// digits and "-" are kept, the decimal separator and "," or "." (when they are not
// the thousand separator) become the decimal point, everything else is dropped. The
// thousand separator must stand after a digit of the whole part, in front of exactly
// three digits: anywhere else the text does not read. An exponent at the end, as the
// general number format writes very small and very large values ("5E-0006",
// "1,5E0010": "E" or "e" after a digit or the decimal mark, a sign, digits), scales
// the number, so that every such text reads back as the value it was written from.
// An empty text gives 0; a text that does not read gives the fallback.
double ParseAmount(const std::u16string& text, double fallback);
// The same, reporting failure: nullopt for a text that does not read (also empty).
std::optional<double> TryParseAmount(const std::u16string& text, char16_t decimalSeparator,
                                     char16_t thousandSeparator);
// An amount written in a file (a bank statement), read with the same rule as a
// typed amount and its decimal mark known: the mark stands at most once; the other
// of "." and ",", a blank or an apostrophe may group the digits of the whole part,
// one kind in a text, each in front of exactly three digits; a minus or a plus in
// front or behind, or brackets around the number, give its sign (a minus and
// brackets make it negative); a currency sign or a three-letter currency code in
// capitals ("EUR") and blanks may stand beside it. Any other text ("12abc", "1e3",
// "1,234.56" where "," is the mark, "12,50" where it is ".", an empty text) does
// not read: nullopt, never another number.
std::optional<double> TryParseWrittenAmount(std::u16string_view text, char16_t decimalMark);
// A currency sign ("$", "€", "£", "¥" and the others of Unicode's currency symbols).
bool IsCurrencySign(char16_t c);
// A number with a known decimal separator (imports, downloaded rates): digits kept,
// "-" only in front, the separator becomes the decimal point, all else dropped.
// nullopt when the text holds no readable number (also for an empty text).
std::optional<double> ParseDecimal(const std::u16string& text, char16_t separator);
