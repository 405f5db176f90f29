#pragma once
// Decoding and encoding of text files: byte-order marks, strict UTF-8, UTF-16 in
// both byte orders and the 8-bit Windows-1252 code page that stands in for the
// Windows ANSI code page. The "WTF-8" pair keeps unpaired surrogates of UTF-16
// texts, so that any UTF-16 text survives a trip through an 8-bit file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class TextEncoding {
    Utf8,    // no byte-order mark
    Utf8Bom, // EF BB BF
    Utf16Le, // FF FE
    Utf16Be, // FE FF
    Ansi,    // no mark and not UTF-8: Windows-1252
};

// The encoding that the byte-order mark names (tested in the order UTF-16 LE,
// UTF-16 BE, UTF-8), or Utf8 when there is none, and the length of the mark.
TextEncoding DetectByteOrderMark(const std::vector<uint8_t>& bytes, size_t& markLength);

// Strict UTF-8: nullopt for any malformed sequence, surrogate or overlong form.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);
// UTF-16 code units in the given byte order; an odd last byte is dropped.
std::u16string DecodeUtf16(const uint8_t* data, size_t size, bool bigEndian);
// Windows-1252; the five unassigned bytes map to the C1 controls of the same value.
std::u16string DecodeAnsi(std::string_view bytes);
// Windows-1252 bytes of a text, appended; a character the code page lacks (a
// surrogate pair counts as one) becomes the default character "?".
void AppendAnsi(std::string& out, std::u16string_view text);

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD or, when kept, is
// written in its own three-byte form.
std::string EncodeUtf8(std::u16string_view text, bool keepLoneSurrogates);
// UTF-8 to UTF-16. Surrogates in three-byte form are taken only when allowed; a
// malformed sequence gives nullopt, or with replaceErrors one U+FFFD per byte.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes, bool allowSurrogates, bool replaceErrors);

// UTF-8 in which an unpaired surrogate is written as its own three-byte form.
std::string EncodeWtf8(std::u16string_view text);
// The reverse; nullopt for bytes that are not UTF-8 (encoded surrogates allowed).
std::optional<std::u16string> DecodeWtf8(std::string_view bytes);

// UTF-16 code units in the given byte order, without a mark.
void AppendUtf16(std::vector<uint8_t>& out, std::u16string_view text, bool bigEndian);

} // namespace rtl
