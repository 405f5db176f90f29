/*
 * Writes integers and doubles to a byte pointer in little-endian order and reads them back,
 * through memcpy so the pointer needs no alignment. Put and Get pass each value through Swapped,
 * which reverses the bytes only on a big-endian machine and picks the swap by the type's size; the
 * signed and double forms reuse the unsigned form of the same width by reinterpreting its bits.
 */
#pragma once
// Little-endian encoding of integers and doubles, whatever the byte order of the
// machine (a little-endian one copies the bytes as they are).
#include <bit>
#include <cstdint>
#include <cstring>

namespace rtl {

namespace endian_detail {

template <class T>
T Swapped(T v)
{
    // Chosen at compile time, so a little-endian build contains no swap at all.
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else if constexpr (sizeof(T) == 2)
        return static_cast<T>(__builtin_bswap16(v));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(__builtin_bswap32(v));
    else
        return static_cast<T>(__builtin_bswap64(v));
}

template <class T>
void Put(uint8_t* p, T v)
{
    v = Swapped(v);
    std::memcpy(p, &v, sizeof v);
}

template <class T>
T Get(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return Swapped(v);
}

} // namespace endian_detail

inline void PutU8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void PutU16(uint8_t* p, uint16_t v) { endian_detail::Put(p, v); }
inline void PutU32(uint8_t* p, uint32_t v) { endian_detail::Put(p, v); }
inline void PutU64(uint8_t* p, uint64_t v) { endian_detail::Put(p, v); }
// Signed values keep their two's-complement bits: -2 is written FE FF FF FF.
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutI64(uint8_t* p, int64_t v) { PutU64(p, static_cast<uint64_t>(v)); }
inline void PutF64(uint8_t* p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }

inline uint8_t GetU8(const uint8_t* p) { return p[0]; }
inline uint16_t GetU16(const uint8_t* p) { return endian_detail::Get<uint16_t>(p); }
inline uint32_t GetU32(const uint8_t* p) { return endian_detail::Get<uint32_t>(p); }
inline uint64_t GetU64(const uint8_t* p) { return endian_detail::Get<uint64_t>(p); }
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline int64_t GetI64(const uint8_t* p) { return static_cast<int64_t>(GetU64(p)); }
inline double GetF64(const uint8_t* p) { return std::bit_cast<double>(GetU64(p)); }

} // namespace rtl
