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

// Little-endian hex of single values, to spell out byte layouts in tables:
// le::U64(5) + le::U8(1) + le::Zeros(3).
namespace le {
std::string U8(uint8_t v);
std::string U16(uint16_t v);
std::string U32(uint32_t v);
std::string U64(uint64_t v);
std::string I32(int32_t v);
std::string F64(double v);
std::string Zeros(size_t count);
std::string Fill(size_t count, uint8_t byte);
} // namespace le

} // namespace testing_support
