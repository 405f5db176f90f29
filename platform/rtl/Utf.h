#pragma once
// The one pair of conversions between the program's UTF-16 texts and UTF-8.
// Malformed input (bad UTF-8 sequences, unpaired surrogates) becomes U+FFFD.
#include <string>
#include <string_view>

namespace rtl {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

} // namespace rtl
