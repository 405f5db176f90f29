/*
 * Converts between bytes and spaced hex text for test data: FromHex packs digit pairs into bytes,
 * ToHex prints each byte as two lowercase digits, and the le helpers spell integers and doubles as
 * little-endian byte groups built on ToHex.
 */
#include "tests/support/Hex.h"

#include <cstring>
#include <stdexcept>

namespace testing_support {

std::vector<uint8_t> FromHex(std::string_view hex)
{
    std::vector<uint8_t> out;
    // -1 means no digit is waiting for its pair; whitespace may fall even between the two digits
    // of one byte, so "a b" gives the single byte 0xab.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
        else throw std::invalid_argument("bad hex digit");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

std::string ToHex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        // Spaces go only between bytes: {0x01, 0xab} gives "01 ab", and zero bytes give an empty
        // string.
        if (i)
            out += ' ';
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

namespace le {

namespace {

std::string Bytes(uint64_t v, size_t count)
{
    uint8_t bytes[8];
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    // Lowest byte first, with a trailing space so that pieces concatenate: Bytes(0x1234, 2) gives
    // "34 12 ".
    return ToHex(bytes, count) + ' ';
}

} // namespace

std::string U8(uint8_t v) { return Bytes(v, 1); }
std::string U16(uint16_t v) { return Bytes(v, 2); }
std::string U32(uint32_t v) { return Bytes(v, 4); }
std::string U64(uint64_t v) { return Bytes(v, 8); }
std::string I32(int32_t v) { return Bytes(static_cast<uint32_t>(v), 4); }
std::string F64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Bytes(bits, 8);
}
std::string Zeros(size_t count) { return Fill(count, 0); }
std::string Fill(size_t count, uint8_t byte)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += Bytes(byte, 1);
    return out;
}

} // namespace le

} // namespace testing_support
