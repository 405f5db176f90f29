#pragma once
// Character classes and small text helpers shared by the readers and formatters.
// The classes cover what dates, numbers and names written by people need; they are
// not a full Unicode database.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// A character of the Unicode category of decimal digits (any script, BMP).
bool IsDecimalDigit(char16_t c);
// The value 0..9 of such a digit, -1 for any other character.
int DecimalDigitValue(char16_t c);
bool IsAsciiDigit(char16_t c);
// A letter in the Unicode sense, closely enough for date patterns and names:
// ASCII letters, and every other character that is not a known digit,
// punctuation, symbol or space.
bool IsLetter(char16_t c);
// Blank, tab, the line breaks and the other white space characters.
bool IsWhiteSpace(char16_t c);

// The first character of the text that is not a letter (white space counting only
// when asked), or nullopt: the separator of a date or time format.
std::optional<char16_t> FirstNonLetter(std::u16string_view text, bool whiteSpaceCounts);

// Simple one-to-one case mapping for Latin, Greek and Cyrillic letters.
char16_t FoldCase(char16_t c);
char16_t ToUpperCase(char16_t c);
std::u16string ToUpper(std::u16string_view text);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
// True when text begins with prefix, letter case ignored.
bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix);

// Strips characters with codes 0 to 32 from both ends (the trim of the class library).
std::u16string_view TrimControl(std::u16string_view text);
// Strips white space from both ends.
std::u16string_view TrimSpace(std::u16string_view text);

// Decimal text of an integer.
std::u16string IntToText(int64_t value);
std::u16string UIntToText(uint64_t value);
// ASCII text to UTF-16 (for literals built at run time).
std::u16string Ascii(std::string_view text);
// A message with its marks %1, %2, ... (up to %9) replaced by the values in order,
// each mark once, where it first stands. Only the message's own marks are replaced:
// a value that holds "%2" (a text the user typed) stays as it is.
std::u16string FillMarks(std::u16string text, std::initializer_list<std::u16string_view> values);

} // namespace rtl
