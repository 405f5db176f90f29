#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// "01 ab FF" -> bytes; spaces and newlines are ignored.
std::vector<uint8_t> FromHex(std::string_view hex);
std::string ToHex(const uint8_t* data, size_t size);
inline std::string ToHex(const std::vector<uint8_t>& bytes) { return ToHex(bytes.data(), bytes.size()); }

} // namespace testing_support
