/*
 * Converts between UTF-16 text and byte encodings: UTF-8, a variant of it that admits encoded
 * surrogates, UTF-16 in either byte order, and a single-byte code page. In that code page bytes
 * 0x80 to 0x9F go through a 32-entry table and every other byte equals its code.
 * DetectByteOrderMark tells the encoding and how many mark bytes to skip before decoding. The
 * UTF-8 decoders either give up on malformed input or replace it; the other decoders and all
 * encoders always produce a result.
 */
#include "platform/rtl/TextCodec.h"

namespace rtl {
namespace {

// Indexed by byte minus 0x80; DecodeAnsi reads it forwards and AppendAnsi searches it backwards,
// so one table serves both directions.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A code point above the BMP becomes a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, giving
// 0xD800 + 0x3D and 0xDC00 + 0x200.
void PutCodePoint(std::u16string& out, uint32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

// With no mark, markLength is 0 and the bytes are taken as UTF-8.
TextEncoding DetectByteOrderMark(const std::vector<uint8_t>& bytes, size_t& markLength)
{
    markLength = 0;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        markLength = 2;
        return TextEncoding::Utf16Le;
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        markLength = 2;
        return TextEncoding::Utf16Be;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        markLength = 3;
        return TextEncoding::Utf8Bom;
    }
    return TextEncoding::Utf8;
}

std::optional<std::u16string> DecodeUtf8(std::string_view bytes, bool allowSurrogates, bool replaceErrors)
{
    std::u16string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        uint32_t cp = 0;
        size_t len = 0;
        // The lead byte gives the sequence length and its payload bits; a continuation byte or a
        // byte of 0xF8 and above leaves len at 0, which fails.
        if (b < 0x80) { cp = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
        // A sequence cut off by the end of the input fails too.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms: 0xC0 0x80 yields 0, below the two-byte minimum 0x80. For 0xC3
        // 0xA9, cp is (0x03 << 6) | 0x29 = 0xE9, which passes.
        static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= minimum[len] && cp <= 0x10FFFF && (allowSurrogates || cp < 0xD800 || cp > 0xDFFF);
        if (!ok) {
            // Without replaceErrors the first fault discards the whole text.
            if (!replaceErrors)
                return std::nullopt;
            out += u'\xFFFD';
            // Only the lead byte is consumed, so each continuation byte that follows yields its
            // own U+FFFD.
            ++i;
            continue;
        }
        PutCodePoint(out, cp);
        i += len;
    }
    return out;
}

// Encoded surrogates are errors here.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes) { return DecodeUtf8(bytes, false, false); }

// Accepts encoded surrogates, the form EncodeWtf8 writes, so lone surrogates survive a round trip.
std::optional<std::u16string> DecodeWtf8(std::string_view bytes) { return DecodeUtf8(bytes, true, false); }

std::u16string DecodeUtf16(const uint8_t* data, size_t size, bool bigEndian)
{
    std::u16string out;
    out.reserve(size / 2);
    // A trailing odd byte is dropped; surrogate units are copied without checking that they pair.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint16_t unit = bigEndian ? static_cast<uint16_t>((data[i] << 8) | data[i + 1])
                                        : static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
        out += static_cast<char16_t>(unit);
    }
    return out;
}

std::u16string DecodeAnsi(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes outside 0x80 to 0x9F map to the code of the same value.
        out += (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

void AppendAnsi(std::string& out, std::u16string_view text)
{
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // These units are the byte of the same value, the inverse of DecodeAnsi's direct case.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        // Any unit the table lacks becomes '?'.
        char byte = '?';
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == c) {
                byte = static_cast<char>(0x80 + k);
                break;
            }
        }
        // A pair of surrogates is one character the code page lacks.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        out += byte;
    }
}

std::string EncodeWtf8(std::u16string_view text) { return EncodeUtf8(text, true); }

std::string EncodeUtf8(std::u16string_view text, bool keepLoneSurrogates)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one combines: 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, written as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF && !keepLoneSurrogates) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void AppendUtf16(std::vector<uint8_t>& out, std::u16string_view text, bool bigEndian)
{
    // No byte order mark is written.
    out.reserve(out.size() + text.size() * 2);
    for (char16_t c : text) {
        const auto lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
}

} // namespace rtl
