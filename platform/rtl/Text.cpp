/*
 * Classifies and converts UTF-16 code units one at a time, never pairing surrogates. Digits are
 * found by scanning the zero of each ten-digit run, letters by ruling out ASCII non-letters,
 * digits and a table of non-letter ranges, and case by fixed offsets per script block. The text
 * helpers build on these: comparisons fold both sides unit by unit, the two trims differ only in
 * what counts as blank, and number formatting and mark filling build new strings.
 */
#include "platform/rtl/Text.h"

#include <algorithm>

namespace rtl {
namespace {

// First code point of every run of ten decimal digits in the Basic Multilingual Plane.
constexpr char16_t kDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

// An inclusive range of code units; a single character has first equal to last.
struct Range {
    char16_t first, last;
};

// Characters above ASCII that are not letters: controls, Latin-1 punctuation and
// symbols, spaces, general punctuation up to the miscellaneous symbols, CJK
// punctuation, the full-width ASCII punctuation and a few script punctuation marks.
constexpr Range kNonLetters[] = {
    {0x0080, 0x00A9}, {0x00AB, 0x00B4}, {0x00B6, 0x00B9}, {0x00BB, 0x00BF},
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x02C2, 0x02C5}, {0x02D2, 0x02DF},
    {0x037E, 0x037E}, {0x0387, 0x0387}, {0x055A, 0x055F}, {0x0589, 0x058A},
    {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05F3, 0x05F4},
    {0x0600, 0x060F}, {0x061B, 0x061F}, {0x066A, 0x066D}, {0x06D4, 0x06D4},
    {0x0964, 0x0965}, {0x0970, 0x0970}, {0x0E3F, 0x0E3F}, {0x0E4F, 0x0E4F},
    {0x0E5A, 0x0E5B}, {0x1680, 0x1680}, {0x2000, 0x2BFF}, {0x2E00, 0x2E7F},
    {0x3000, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF20}, {0xFF3B, 0xFF40},
    {0xFF5B, 0xFF65}, {0xFFE0, 0xFFEE}, {0xFFF9, 0xFFFD},
};

} // namespace

// Scans the zeros in order and returns the offset from the first whose ten-unit run holds c, e.g.
// 0x0665 against 0x0660 gives 5. The sum zero + 10 is computed as int, so the run starting at
// 0xFF10 does not wrap.
int DecimalDigitValue(char16_t c)
{
    for (char16_t zero : kDigitZeros) {
        if (c >= zero && c < zero + 10)
            return c - zero;
    }
    return -1;
}

bool IsDecimalDigit(char16_t c) { return DecimalDigitValue(c) >= 0; }

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsLetter(char16_t c)
{
    // ASCII is decided here alone: digits, punctuation and controls below 0x80 are never letters.
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    // Digits of other scripts are ruled out before the ranges, which do not list them.
    if (IsDecimalDigit(c))
        return false;
    for (const Range& r : kNonLetters) {
        if (c >= r.first && c <= r.last)
            return false;
    }
    // Any unit no range covers counts as a letter, unlisted symbols and lone surrogate halves
    // included.
    return true;
}

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::optional<char16_t> FirstNonLetter(std::u16string_view text, bool whiteSpaceCounts)
{
    for (char16_t c : text) {
        // With whiteSpaceCounts false, blanks are skipped: for "dd MM.yyyy" the result is '.',
        // with true it is ' '.
        if (!IsLetter(c) && (whiteSpaceCounts || !IsWhiteSpace(c)))
            return c;
    }
    return std::nullopt;
}

char16_t FoldCase(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c + 32;
    // Below 0xC0 only the ASCII capitals above have a case mapping.
    if (c < 0xC0)
        return c;
    // 0xC0 to 0xDE, less 0xD7, move up by 32 to 0xE0 to 0xFE; 0xDF stays as it is.
    if (c <= 0xDE && c != 0xD7)
        return c + 32;
    // The runs 0x0139 to 0x0148 and 0x0179 to 0x017E are the reverse of the rest of the block:
    // there the capitals are odd, so an odd unit moves up by one.
    if (c >= 0x0100 && c <= 0x017F) {
        // Latin Extended-A: mostly pairs of capital (even) and small (odd) letters.
        if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
            return (c & 1) ? c + 1 : c;
        if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149 || c == 0x017F)
            return c;
        if (c == 0x0178)
            return 0x00FF;
        return (c & 1) ? c : c + 1;
    }
    // Greek capitals move up by 32; 0x03A2 is excluded and stays.
    if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2)
        return c + 32;
    // Cyrillic folds in two runs with different offsets, e.g. 0x0401 + 80 gives 0x0451 and 0x0410
    // + 32 gives 0x0430.
    if (c >= 0x0400 && c <= 0x040F)
        return c + 80;
    if (c >= 0x0410 && c <= 0x042F)
        return c + 32;
    return c;
}

// Mirrors FoldCase block by block, subtracting the offsets it adds; units outside those blocks
// come back unchanged.
char16_t ToUpperCase(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return c - 32;
    if (c < 0xE0)
        return c;
    if (c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c >= 0x0100 && c <= 0x017F) {
        // In the odd-capital runs an even small letter moves down by one to its capital.
        if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
            return (c & 1) ? c : c - 1;
        if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149 || c == 0x017F)
            return c;
        // Elsewhere in the block an odd small letter moves down to its even capital.
        return (c & 1) ? c - 1 : c;
    }
    if (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2)
        return c - 32;
    if (c >= 0x0430 && c <= 0x044F)
        return c - 32;
    if (c >= 0x0450 && c <= 0x045F)
        return c - 80;
    return c;
}

std::u16string ToUpper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = ToUpperCase(c);
    return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    // Lengths must match, since folding maps one unit to one unit.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix)
{
    // An empty prefix matches every text.
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::u16string_view TrimControl(std::u16string_view text)
{
    size_t b = 0, e = text.size();
    // Every code from 0 to 32 counts, controls included, but 0xA0 and the other Unicode spaces do
    // not; a text of only such codes trims to empty.
    while (b < e && text[b] <= 32)
        ++b;
    while (e > b && text[e - 1] <= 32)
        --e;
    return text.substr(b, e - b);
}

std::u16string_view TrimSpace(std::u16string_view text)
{
    size_t b = 0, e = text.size();
    // Uses IsWhiteSpace, so Unicode spaces are stripped but controls such as 0x01 stay.
    while (b < e && IsWhiteSpace(text[b]))
        ++b;
    while (e > b && IsWhiteSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::u16string UIntToText(uint64_t value)
{
    // Twenty digits suffice for the largest uint64_t; digits are stored least significant first
    // and copied out reversed.
    char16_t buf[24];
    size_t n = 0;
    // The do loop writes one digit even for zero, which gives "0".
    do {
        buf[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::u16string out;
    out.reserve(n + 1);
    while (n > 0)
        out += buf[--n];
    return out;
}

std::u16string IntToText(int64_t value)
{
    if (value >= 0)
        return UIntToText(static_cast<uint64_t>(value));
    // Negating in unsigned arithmetic avoids signed overflow: INT64_MIN yields
    // 9223372036854775808.
    return u"-" + UIntToText(0 - static_cast<uint64_t>(value));
}

// Widens each byte as it stands; bytes above 0x7F are not decoded as UTF-8.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string FillMarks(std::u16string text, std::initializer_list<std::u16string_view> values)
{
    std::u16string out;
    out.reserve(text.size());
    // Records which of %1 to %9 have been replaced, so that each mark is replaced only once.
    bool filled[9] = {};
    for (size_t i = 0; i < text.size(); ++i) {
        // Values go straight into out and are never rescanned. Example: "%1 of %2, %1" with {"a",
        // "b"} gives "a of b, %1"; %0, a bare '%' and a mark without a value stay literal.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const size_t n = static_cast<size_t>(text[i + 1] - u'1');
            if (n < values.size() && !filled[n]) {
                filled[n] = true;
                out += values.begin()[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace rtl
