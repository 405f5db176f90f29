#pragma once
// Text comparison and case conversion by the rules of the user's locale (its collation),
// as the desktop's string functions do. "C" and "POSIX" locales compare by the
// English rules, so words sort as a reader expects rather than by code point.
#include <string>
#include <string_view>

namespace vcl {

// Locale-aware, case-sensitive comparison: below 0 when a sorts first, 0 only for
// texts that the locale cannot tell apart.
int AnsiCompareStr(std::u16string_view a, std::u16string_view b);
// The same with letter case ignored.
int AnsiCompareText(std::u16string_view a, std::u16string_view b);
// Upper case by the full Unicode case mapping.
std::u16string AnsiUpperCase(std::u16string_view text);
// A code point of the Unicode categories of letters (Lu, Ll, Lt, Lm, Lo) or decimal
// digits (Nd).
bool IsLetterOrDecimalDigit(char32_t codePoint);

} // namespace vcl
