/*
 * Implements the token-level JSON reader and the callback-based writer declared in sync/Json.h.
 * JsonWalk scans the text once, keeping a stack of open brackets and the kind of token it expects
 * next, and reports each token to a callback. JsonFind runs that walk with JsonFindCallback, which
 * moves a position through the path as keys and array elements match and records the offset and
 * length of the value at its end; JsonGetNumber re-parses that span. On the writing side,
 * JsonVPrintf splits its format into literal runs and specifiers and passes each specifier to a
 * print helper. Every helper sends bytes through the caller's output function and returns the
 * counts it reports; number conversions in both directions use a shared C locale.
 */
#include "sync/Json.h"

#include "platform/rtl/Utf.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace kelbo {

namespace {

// Numbers are read and written in the C locale whatever the user's locale is, so a
// decimal comma never enters or breaks JSON text.
locale_t CLocale()
{
    // Created on the first call and kept for the life of the process; every later call returns the
    // same handle.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

struct EscapePair {
    char letter;
    char raw;
};
// Searched in both directions by JsonEscapeChar. Backslash, double quote and slash map to
// themselves, so JsonPrintQuoted writes "/" as "\/".
constexpr EscapePair kEscapes[] = {
    {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'\\', '\\'}, {'"', '"'}, {'/', '/'},
};

bool IsNumberChar(char c)
{
    // Accepts these characters in any order, so the span only bounds what strtod may read: for
    // "1-2" the span is 3 but the conversion uses 1. Since no letter but e/E is allowed, strtod
    // never sees "inf", "nan" or a hexadecimal form.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Only the four JSON whitespace characters; a form feed or vertical tab is a syntax error to
// JsonWalk.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool PathAtEnd(const JsonFindState& s) { return s.pathPos >= s.path.size(); }

bool PathContinuesWith(const JsonFindState& s, char c) { return s.pathPos < s.path.size() && s.path[s.pathPos] == c; }

// "$" first, and every "[" closed by a later "]".
bool PathIsUsable(std::string_view path)
{
    if (path.empty() || path[0] != '$')
        return false;
    // Only checks that some "]" follows each "["; brackets are not paired, so "$[[1]" passes.
    for (size_t i = path.find('['); i != std::string_view::npos; i = path.find('[', i + 1))
        if (path.find(']', i + 1) == std::string_view::npos)
            return false;
    return true;
}

const char kHexDigits[] = "0123456789abcdef";

// -1 marks a non-hex unit, which ends the digit run in JsonUnescapeString.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Zero or negative counts never reach the output function, so it is never called for an empty
// write.
int Emit(JsonOutputFn out, void* data, const char* bytes, int count) { return count > 0 ? out(bytes, count, data) : 0; }

} // namespace

int JsonParseNumber(std::string_view text, double* value)
{
    size_t span = 0;
    // The span may be shorter than the number strtod would read, so a number is cut at the end of
    // the view: "1e5x" gives a span of 3 and a result of 3.
    while (span < text.size() && IsNumberChar(text[span]))
        ++span;
    if (span == 0)
        return 0;
    // strtod needs a terminated copy: converting in place could read past the text.
    char small[64];
    std::string large;
    const char* start = small;
    // Spans under 64 bytes are copied to the stack; longer ones go to a heap string, so no length
    // is refused.
    if (span < sizeof small) {
        std::memcpy(small, text.data(), span);
        small[span] = '\0';
    } else {
        large.assign(text.data(), span);
        start = large.c_str();
    }
    char* end = nullptr;
    const double v = strtod_l(start, &end, CLocale());
    const int used = static_cast<int>(end - start);
    // The output is left alone when nothing converts, for example for "-" or "e".
    if (used > 0 && value)
        *value = v;
    return used;
}

int JsonStringLength(const char* body, int remaining)
{
    for (int i = 0; i < remaining; ++i) {
        const char c = body[i];
        // The escape test comes first, so a backslash before a quote hides that quote. In the body
        // a\"b" the escaped quote at index 2 is skipped and the result is 4. A backslash before a
        // letter outside the table, such as "u", protects nothing and the next byte is checked as
        // usual.
        if (c == '\\' && i + 1 < remaining && JsonEscapeChar(body[i + 1], false) != 0) {
            ++i;
            continue;
        }
        if (c == '\0')
            return -1;
        if (c == '"')
            return i;
    }
    return -1;
}

char JsonEscapeChar(char c, bool letterToChar)
{
    // The first match in the table wins; a character that appears on neither side of the table
    // gives 0 in both directions.
    for (const EscapePair& p : kEscapes) {
        if (letterToChar && p.letter == c)
            return p.raw;
        if (!letterToChar && p.raw == c)
            return p.letter;
    }
    return 0;
}

int JsonPathSegmentLength(std::string_view path)
{
    size_t n = 0;
    while (n < path.size() && path[n] != '|' && path[n] != '[')
        ++n;
    return static_cast<int>(n);
}

int JsonWalk(std::string_view text, JsonWalkCallback callback, void* userData)
{
    // Offsets and lengths are reported as int, so longer text is refused before any token is
    // reported.
    if (text.size() > static_cast<size_t>(INT_MAX))
        return kJsonInvalid;
    const char* s = text.data();
    const int n = static_cast<int>(text.size());
    // Holds the opening character of each open container; its top decides which closer is legal
    // and whether a comma leads to a key or a value.
    char open[kJsonMaxDepth];
    int depth = 0;
    enum class Expect { Value, Key, Colon, CommaOrEnd } expect = Expect::Value;
    auto report = [&](int token, int offset, int length) {
        if (callback)
            callback(token, s, offset, length, userData);
    };
    int i = 0;
    for (;;) {
        // Running out of text anywhere before the top-level value is complete, including on empty
        // text, is kJsonInvalid.
        while (i < n && IsSpace(s[i]))
            ++i;
        if (i >= n)
            return kJsonInvalid;
        const char c = s[i];
        bool closing = false;
        switch (expect) {
        case Expect::Value: {
            if (c == '{' || c == '[') {
                if (depth >= kJsonMaxDepth)
                    return kJsonTooDeep;
                open[depth++] = c;
                report(c, i, 1);
                ++i;
                // After "{" only a key or "}" may follow; after "[" a value or "]".
                expect = c == '{' ? Expect::Key : Expect::Value;
                continue;
            }
            // Accepts "]" in place of a value, which allows both "[]" and the trailing comma in
            // "[1,]". At depth 0 it falls through to kJsonInvalid.
            if (c == ']' && depth > 0) {
                if (open[depth - 1] != '[')
                    return kJsonInvalid;
                closing = true;
                break;
            }
            int token = 0;
            int length = 0;
            // Literals are matched by their bytes alone: "trueX" inside a container fails at the
            // next state, but at the top level the walk returns 4 without looking at "X".
            if (c == 't' && n - i >= 4 && std::memcmp(s + i, "true", 4) == 0) {
                token = kJsonTrue;
                length = 4;
            } else if (c == 'f' && n - i >= 5 && std::memcmp(s + i, "false", 5) == 0) {
                token = kJsonFalse;
                length = 5;
            } else if (c == 'n' && n - i >= 4 && std::memcmp(s + i, "null", 4) == 0) {
                token = kJsonNull;
                length = 4;
            } else if (c == '"') {
                const int body = JsonStringLength(s + i + 1, n - i - 1);
                // JsonStringLength's only failure value is -1, which equals kJsonInvalid.
                if (body < 0)
                    return body;
                token = kJsonString;
                length = body + 2;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                // strtod decides the length, so forms it takes such as "01" or "-.5" are accepted
                // as numbers.
                length = JsonParseNumber(text.substr(static_cast<size_t>(i)), nullptr);
                if (length <= 0)
                    return kJsonInvalid; // "-" alone, "-x"
                token = kJsonNumber;
            } else {
                return kJsonInvalid;
            }
            report(token, i, length);
            i += length;
            // A scalar at depth 0 is the whole top-level value, so the walk ends just past it.
            if (depth == 0)
                return i;
            expect = Expect::CommaOrEnd;
            continue;
        }
        case Expect::Key:
            if (c == '"') {
                const int body = JsonStringLength(s + i + 1, n - i - 1);
                if (body < 0)
                    return body;
                report(kJsonKey, i, body + 2);
                i += body + 2;
                expect = Expect::Colon;
                continue;
            }
            if (c == '}' && open[depth - 1] == '{') {
                closing = true;
                break;
            }
            return kJsonInvalid;
        case Expect::Colon:
            if (c != ':')
                return kJsonInvalid;
            report(':', i, 1);
            ++i;
            expect = Expect::Value;
            continue;
        case Expect::CommaOrEnd:
            if (depth == 0)
                return kJsonInvalid;
            if (c == ',') {
                report(',', i, 1);
                ++i;
                // After a comma an object expects its next key and an array its next value.
                expect = open[depth - 1] == '{' ? Expect::Key : Expect::Value;
                continue;
            }
            if ((c == ']' && open[depth - 1] == '[') || (c == '}' && open[depth - 1] == '{')) {
                closing = true;
                break;
            }
            return kJsonInvalid;
        }
        // Pops the bracket and reports the closer; closing the outermost container ends the walk
        // with the offset just past it.
        if (closing) {
            --depth;
            report(c, i, 1);
            ++i;
            if (depth == 0)
                return i;
            expect = Expect::CommaOrEnd;
        }
    }
}

void JsonFindCallback(int token, const char* text, int offset, int length, void* state)
{
    auto& s = *static_cast<JsonFindState*>(state);
    // Once a result or a dead end is known, later tokens are ignored, but the walk still runs to
    // the end and validates the rest of the text.
    if (s.foundType != kJsonNone || s.gaveUp)
        return;
    // The value at the matched position must be the kind of container the path
    // goes on into; anything else means the path leads nowhere.
    const bool value = token == '[' || token == '{' || (token >= 11 && token <= 19);
    // depth == matchedDepth means this value sits exactly where the matched part of the path
    // leads. If more path remains, only an array before "[" or an object before "|" can carry it
    // on; for "$|a|b" on {"a":1} the number ends the lookup here.
    if (value && s.depth == s.matchedDepth && !PathAtEnd(s) &&
        !((token == '[' && PathContinuesWith(s, '[')) || (token == '{' && PathContinuesWith(s, '|')))) {
        s.gaveUp = true;
        return;
    }
    switch (token) {
    case '[':
        if (s.depth == s.matchedDepth && PathContinuesWith(s, '[')) {
            s.elementCount = 0;
            // JsonParseNumber stops at "]", so for the path rest "2]|id" it yields 2.
            double wanted = 0; // like strtod: a path index that is no number reads as 0
            JsonParseNumber(s.path.substr(s.pathPos + 1), &wanted);
            // A fractional index is truncated (1.9 gives 1); a negative or huge one becomes -1,
            // which no element count reaches.
            s.wantedIndex = (wanted >= 0 && wanted <= INT_MAX) ? static_cast<int>(wanted) : -1;
            // Element 0 has no comma before it, so it is matched on the spot and the three
            // characters of "[0]" are skipped.
            if (s.wantedIndex == 0) {
                ++s.matchedDepth;
                s.pathPos = std::min(s.pathPos + 3, s.path.size());
            }
        }
        [[fallthrough]];
    case '{':
        // With the path used up, this container is the candidate result; its length is known only
        // when the matching closer arrives.
        if (PathAtEnd(s) && s.depth == s.matchedDepth)
            s.candidateStart = offset;
        ++s.depth;
        return;
    case ',':
        // Commas directly inside the matched container count elements: the n-th comma starts
        // element n. For "$[2]" the second comma moves pathPos past "]" to the end of the path.
        if (s.depth == s.matchedDepth + 1) {
            ++s.elementCount;
            if (s.elementCount == s.wantedIndex) {
                const size_t close = s.path.find(']', s.pathPos);
                s.pathPos = close == std::string_view::npos ? s.path.size() : close + 1;
                ++s.matchedDepth;
            }
        }
        return;
    case kJsonKey:
        if (s.depth == s.matchedDepth + 1 && PathContinuesWith(s, '|')) {
            const std::string_view segment = s.path.substr(s.pathPos + 1);
            const int segmentLength = JsonPathSegmentLength(segment);
            // length - 2 drops the key's quotes; the key's raw bytes, escapes untouched, are
            // compared with the segment.
            if (length - 2 == segmentLength &&
                std::memcmp(text + offset + 1, segment.data(), static_cast<size_t>(segmentLength)) == 0) {
                ++s.matchedDepth;
                s.pathPos += 1 + static_cast<size_t>(segmentLength);
            }
        }
        return;
    case ']':
    case '}': {
        // Only the closing of the container one level inside the match matters; deeper closers
        // just lower the depth.
        const int before = s.depth--;
        if (before != s.matchedDepth + 1)
            return;
        // For "$|a" on {"a":[1,2]} the "[" at offset 5 became the candidate, the "]" at offset 9
        // closes it, and the length is 9 + 1 - 5 = 5.
        if (PathAtEnd(s) && s.candidateStart >= 0) {
            s.foundType = token == ']' ? kJsonArray : kJsonObject;
            s.foundStart = s.candidateStart;
            s.foundLength = offset + 1 - s.candidateStart;
        } else if (!PathAtEnd(s)) {
            // The container the path was matching in ends without the member or
            // element it names: the lookup stays inside it and finds nothing.
            s.gaveUp = true;
        }
        return;
    }
    default:
        // A scalar is a result only at the matched depth with the whole path used.
        if (token >= 11 && token <= 19 && s.depth == s.matchedDepth && PathAtEnd(s)) {
            s.foundType = token;
            s.foundStart = offset;
            s.foundLength = length;
        }
        return;
    }
}

int JsonFind(std::string_view text, std::string_view path, int* start, int* length)
{
    if (!PathIsUsable(path))
        return kJsonNone;
    JsonFindState state;
    state.path = path;
    // A fault anywhere up to the end of the first value discards a result that was already
    // recorded.
    if (JsonWalk(text, JsonFindCallback, &state) < 0 || state.foundType == kJsonNone)
        return kJsonNone;
    if (start)
        *start = state.foundStart;
    if (length)
        *length = state.foundLength;
    return state.foundType;
}

int JsonGetNumber(std::string_view text, std::string_view path, double* value)
{
    int start = 0;
    int length = 0;
    if (JsonFind(text, path, &start, &length) != kJsonNumber)
        return 0;
    double v = 0;
    // The span was accepted by JsonParseNumber during the walk, so the conversion reads the same
    // bytes again.
    if (JsonParseNumber(text.substr(static_cast<size_t>(start), static_cast<size_t>(length)), &v) <= 0)
        return 0;
    if (value)
        *value = v;
    return 1;
}

int JsonUnescape(const char* body, int length, char* out, int capacity)
{
    if (capacity <= 0)
        return -1;
    int i = 0;
    int n = 0;
    // The loop stops once capacity bytes are written; then no room is left for the zero, which
    // gives -1. A backslash as the last byte is copied as it is.
    while (i < length && n < capacity) {
        const char c = body[i];
        if (c == '\\' && i + 1 < length) {
            const char raw = JsonEscapeChar(body[i + 1], true);
            if (raw == 0)
                return -1;
            out[n++] = raw;
            i += 2;
        } else {
            out[n++] = c;
            ++i;
        }
    }
    if (n >= capacity)
        return -1;
    out[n] = '\0';
    return n;
}

int JsonBase64Value(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // 64 also covers "=", so padding is told apart by testing the raw character, not this value.
    return 64;
}

int JsonBase64Decode(const char* text, int length, char* out, int capacity)
{
    int n = 0;
    for (int i = 0; i + 3 < length; i += 4) {
        const unsigned a = static_cast<unsigned>(JsonBase64Value(static_cast<unsigned char>(text[i])));
        const unsigned b = static_cast<unsigned>(JsonBase64Value(static_cast<unsigned char>(text[i + 1])));
        const unsigned c = static_cast<unsigned>(JsonBase64Value(static_cast<unsigned char>(text[i + 2])));
        const unsigned d = static_cast<unsigned>(JsonBase64Value(static_cast<unsigned char>(text[i + 3])));
        // Each group gives one byte, plus one more for each of the last two characters that is not
        // "=": "xx==" gives 1 byte and "xxx=" gives 2. Bytes beyond capacity are dropped silently.
        if (n < capacity)
            out[n++] = static_cast<char>(((a << 2) | (b >> 4)) & 0xff);
        if (text[i + 2] != '=' && n < capacity)
            out[n++] = static_cast<char>(((b << 4) | (c >> 2)) & 0xff);
        if (text[i + 3] != '=' && n < capacity)
            out[n++] = static_cast<char>(((c << 6) | d) & 0xff);
    }
    if (n < capacity)
        out[n] = '\0';
    return n;
}

int JsonAppendToString(const char* bytes, int count, void* data)
{
    if (count <= 0)
        return 0;
    // data must point to a std::string; the whole count is always taken.
    static_cast<std::string*>(data)->append(bytes, static_cast<size_t>(count));
    return count;
}

int JsonPrintBytes(JsonOutputFn out, void* data, const char* bytes, int count)
{
    return bytes ? Emit(out, data, bytes, count) : 0;
}

int JsonPrintInt(JsonOutputFn out, void* data, int value, bool isUnsigned)
{
    // With isUnsigned the int's bits are read as unsigned before widening, so -1 prints as
    // 4294967295 where unsigned is 32 bits and long is wider.
    return JsonPrintLong(out, data, isUnsigned ? static_cast<long>(static_cast<unsigned>(value)) : value, false);
}

int JsonPrintLong(JsonOutputFn out, void* data, long value, bool isUnsigned)
{
    // 24 bytes hold the 20 digits of the largest 64-bit value plus a sign.
    char buffer[24];
    const auto r = isUnsigned ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned long>(value))
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return Emit(out, data, buffer, static_cast<int>(r.ptr - buffer));
}

int JsonPrintDouble(JsonOutputFn out, void* data, const char* format, double value)
{
    // uselocale changes only the calling thread's locale, and the previous one is restored before
    // any output is sent.
    const locale_t previous = uselocale(CLocale());
    char small[64];
    int needed = std::snprintf(small, sizeof small, format, value);
    std::string large;
    const char* text = small;
    if (needed >= static_cast<int>(sizeof small)) {
        // Wide values ("%f" of 1e300) are written whole, not cut at a buffer's end.
        large.resize(static_cast<size_t>(needed) + 1);
        // The second call gets the exact size the first one reported, plus room for the zero.
        needed = std::snprintf(large.data(), large.size(), format, value);
        text = large.c_str();
    }
    uselocale(previous);
    // A negative snprintf result, which means an encoding error, writes nothing.
    return needed > 0 ? Emit(out, data, text, needed) : 0;
}

int JsonPrintQuoted(JsonOutputFn out, void* data, const char* bytes, int count)
{
    int total = Emit(out, data, "\"", 1);
    int runStart = 0;
    // Plain bytes are collected in runs and sent in one call each; bytes at or above 0x80 pass
    // through, so UTF-8 text stays intact.
    for (int i = 0; bytes && i < count; ++i) {
        const char c = bytes[i];
        const char letter = JsonEscapeChar(c, false);
        const bool control = static_cast<unsigned char>(c) < 0x20;
        if (letter == 0 && !control)
            continue;
        total += Emit(out, data, bytes + runStart, i - runStart);
        runStart = i + 1;
        if (letter != 0) {
            const char escape[2] = {'\\', letter};
            total += Emit(out, data, escape, 2);
        } else {
            const auto u = static_cast<unsigned char>(c);
            const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[u >> 4], kHexDigits[u & 15]};
            total += Emit(out, data, escape, 6);
        }
    }
    if (bytes)
        total += Emit(out, data, bytes + runStart, count - runStart);
    return total + Emit(out, data, "\"", 1);
}

int JsonPrintBase64(JsonOutputFn out, void* data, const uint8_t* bytes, int count)
{
    std::string text = "\"";
    // Each 3 input bytes give 4 characters; a final group of 1 byte gives 2 characters and "==",
    // so 4 bytes give 8 characters and 2 quotes. The whole text is built first and sent in one
    // call.
    for (int i = 0; bytes && i < count; i += 3) {
        const unsigned a = bytes[i];
        const unsigned b = i + 1 < count ? bytes[i + 1] : 0;
        const unsigned c = i + 2 < count ? bytes[i + 2] : 0;
        text += kBase64Alphabet[a >> 2];
        text += kBase64Alphabet[((a & 3) << 4) | (b >> 4)];
        text += i + 1 < count ? kBase64Alphabet[((b & 15) << 2) | (c >> 6)] : '=';
        text += i + 2 < count ? kBase64Alphabet[c & 63] : '=';
    }
    text += '"';
    return Emit(out, data, text.data(), static_cast<int>(text.size()));
}

namespace {

int PrintHex(JsonOutputFn out, void* data, const uint8_t* bytes, int count)
{
    std::string text = "\"";
    // Two lower-case digits per byte, inside quotes, sent in one call.
    for (int i = 0; bytes && i < count; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 15];
    }
    text += '"';
    return Emit(out, data, text.data(), static_cast<int>(text.size()));
}

int TextLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

} // namespace

int JsonVPrintf(JsonOutputFn out, void* data, const char* format, va_list args)
{
    // A copy that "%M" functions can take their arguments from by pointer.
    va_list ap;
    // Any argument a "%M" function takes through the pointer moves this shared copy forward, so
    // later specifiers read the arguments that follow.
    va_copy(ap, args);
    int total = 0;
    const char* p = format ? format : "";
    while (*p) {
        if (*p != '%') {
            const char* run = p;
            while (*p && *p != '%')
                ++p;
            total += Emit(out, data, run, static_cast<int>(p - run));
            continue;
        }
        ++p;
        bool isLong = false;
        // "l" changes only "d" and "u"; before other letters it is skipped.
        if (*p == 'l') {
            isLong = true;
            ++p;
        }
        // A format ending in "%" or "%l" stops the output there.
        if (*p == '\0')
            break;
        // After ".*" only Q and s take an int count and a pointer; any other letter there writes
        // nothing. A negative count is treated as 0.
        if (p[0] == '.' && p[1] == '*' && p[2] != '\0') {
            const char conversion = p[2];
            p += 3;
            if (conversion == 'Q' || conversion == 's') {
                const int count = va_arg(ap, int);
                const char* text = va_arg(ap, const char*);
                const int n = count < 0 ? 0 : count;
                total += conversion == 'Q' ? JsonPrintQuoted(out, data, text, text ? n : 0) : JsonPrintBytes(out, data, text, n);
            }
            continue;
        }
        const char conversion = *p++;
        switch (conversion) {
        case 'Q': {
            const char* text = va_arg(ap, const char*);
            // A null pointer prints the bare literal null instead of a quoted string.
            total += text ? JsonPrintQuoted(out, data, text, TextLength(text)) : Emit(out, data, "null", 4);
            break;
        }
        case 'B':
            total += va_arg(ap, int) ? Emit(out, data, "true", 4) : Emit(out, data, "false", 5);
            break;
        case 'd':
        case 'u':
            if (isLong)
                total += JsonPrintLong(out, data, va_arg(ap, long), conversion == 'u');
            else
                total += JsonPrintInt(out, data, va_arg(ap, int), conversion == 'u');
            break;
        case 's': {
            const char* text = va_arg(ap, const char*);
            total += JsonPrintBytes(out, data, text, TextLength(text));
            break;
        }
        case 'g':
        case 'f':
            // Float arguments arrive promoted to double, so one conversion serves both.
            total += JsonPrintDouble(out, data, conversion == 'g' ? "%g" : "%f", va_arg(ap, double));
            break;
        case 'H':
        case 'V': {
            const int count = va_arg(ap, int);
            const auto* bytes = va_arg(ap, const uint8_t*);
            const int n = count < 0 ? 0 : count;
            total += conversion == 'H' ? PrintHex(out, data, bytes, n) : JsonPrintBase64(out, data, bytes, n);
            break;
        }
        case 'M': {
            const JsonPrintFunction function = va_arg(ap, JsonPrintFunction);
            if (function)
                total += function(out, data, &ap);
            break;
        }
        default:
            break; // unknown specifiers (also "%%") write nothing
        }
    }
    va_end(ap);
    return total;
}

int JsonPrintf(JsonOutputFn out, void* data, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int total = JsonVPrintf(out, data, format, args);
    va_end(args);
    return total;
}

std::string JsonEscapeUnit(char16_t unit)
{
    const auto u = static_cast<unsigned>(unit);
    return std::string{'\\', 'u', kHexDigits[(u >> 12) & 15], kHexDigits[(u >> 8) & 15], kHexDigits[(u >> 4) & 15],
                       kHexDigits[u & 15]};
}

std::string JsonEscapeString(std::u16string_view text)
{
    std::string result;
    // Each code unit becomes exactly six characters, and a surrogate pair is written as two
    // escapes.
    result.reserve(text.size() * 6);
    for (char16_t unit : text)
        result += JsonEscapeUnit(unit);
    return result;
}

std::u16string JsonUnescapeString(std::string_view body)
{
    // Decoded to UTF-16 first, so escapes and literal text are combined as code units.
    const std::u16string in = rtl::FromUtf8(body);
    std::u16string result;
    result.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'u') {
            i += 2;
            const size_t end = std::min(i + 4, in.size());
            unsigned value = 0;
            bool any = false;
            for (size_t j = i; j < end; ++j) {
                const int digit = HexValue(in[j]);
                if (digit < 0)
                    break;
                value = value * 16 + static_cast<unsigned>(digit);
                any = true;
            }
            i = end; // all four are consumed, whatever they are
            // "\u" without a hexadecimal digit gives the replacement character.
            result += any ? static_cast<char16_t>(value) : u'\uFFFD';
        } else {
            result += in[i++];
        }
    }
    return result;
}

} // namespace kelbo
