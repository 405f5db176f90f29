#pragma once
// JSON routines of the synchronisation clients.
//
// They work on JSON text held as UTF-8 bytes with an explicit length and never build
// a document tree: JsonWalk reads the text once and reports every token to a
// callback; JsonFind, built on the walk, returns the type, start and length of the
// value at a path; small getters convert what it found. Beside them stand a
// printf-style writer, a base64 decoder and the converters between UTF-16 texts and
// JSON string text. Every reader stays inside the length it is given (no byte past
// it is read, not even by the number conversion), and malformed text is refused
// with a result code, never a crash.
//
// Paths: "$" is the top-level value; "|name" selects a member (the name runs to the
// next "|", "[" or the end; compared byte for byte with the key's raw text between
// its quotes); "[n]" selects element n of an array. Example: "$[0]|history[2]|id".
// A lookup stays inside what it matched: when the member or element named next is
// missing from the container where it was expected (or the value there is not a
// container of the kind the path goes on into), nothing is found; a later sibling's
// member of the same name is never taken instead.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelbo {

// Token codes reported by the walker and types returned by the lookup.
enum JsonTokenType : int {
    kJsonNone = 0,      // the lookup found nothing
    kJsonKey = 1,       // member name, reported with both quotes
    kJsonString = 11,   // string value, with both quotes, escapes untouched
    kJsonNumber = 12,
    kJsonTrue = 13,
    kJsonFalse = 14,
    kJsonNull = 15,
    kJsonArray = '[',   // 91: as a lookup result, the whole array
    kJsonObject = '{',  // 123: as a lookup result, the whole object
};
// Structural characters are reported by their own codes: '{' '[' '}' ']' ',' ':'.

constexpr int kJsonMaxDepth = 20;    // arrays and objects together
constexpr int kJsonInvalid = -1;     // walk result: syntax error or incomplete text
constexpr int kJsonTooDeep = -2;     // walk result: a 21st bracket would open

// (token code, the whole text, offset of the token's first byte, token length, user data)
using JsonWalkCallback = void (*)(int token, const char* text, int offset, int length, void* userData);

// Walks the first complete top-level value of the text. Returns the offset just
// past it, kJsonInvalid or kJsonTooDeep. The callback may be null (validation only).
// Quirks kept: a trailing comma before "]" or "}" is accepted; text after the first
// value is never looked at.
int JsonWalk(std::string_view text, JsonWalkCallback callback, void* userData);

// Length of a string body: given the bytes after an opening quote, the index of the
// closing quote, or -1 for a zero byte or the end of the bytes first. Only a
// backslash before a raw table character (backspace, form feed, line feed, carriage
// return, tab, backslash, double quote, slash) protects the byte after it.
int JsonStringLength(const char* body, int remaining);

// The eight escape pairs: JsonEscapeChar('n', true) == '\n', JsonEscapeChar('\n', false) == 'n'.
// A character not in the table gives 0.
char JsonEscapeChar(char c, bool letterToChar);

// Length of the path segment starting at path[0] up to the next "|", "[" or the end.
int JsonPathSegmentLength(std::string_view path);

// State of one lookup (JsonFind); exposed for JsonFindCallback.
struct JsonFindState {
    std::string_view path;
    size_t pathPos = 1;        // just after "$"
    int depth = 0;
    int matchedDepth = 0;
    int elementCount = 0;
    int wantedIndex = 0;
    int candidateStart = -1;   // offset of the container that may be the result
    int foundStart = 0;
    int foundLength = 0;
    int foundType = kJsonNone;
    bool gaveUp = false;       // the path leads nowhere in this text
};
void JsonFindCallback(int token, const char* text, int offset, int length, void* state);

// Type of the value at the path (0 when there is none, when the path does not start
// with "$" or has a "[" without "]", and whenever the text is not valid JSON up to
// the end of its first value, even if the value was seen before the fault). The out
// values are written only when something was found; either may be null.
int JsonFind(std::string_view text, std::string_view path, int* start, int* length);

// 1 and the value when the value at the path is a number; else 0, output untouched.
int JsonGetNumber(std::string_view text, std::string_view path, double* value);

// Converts the number token at the start of text (bounded, C-locale strtod); returns
// the number of bytes the conversion used (0 when it is not a number).
int JsonParseNumber(std::string_view text, double* value);

// Byte-level unescape of a string body: table escapes become their characters; an
// escape letter outside the table (also "u") gives -1. Writes a terminating zero;
// -1 when the output has no room for the text and the zero.
int JsonUnescape(const char* body, int length, char* out, int capacity);

// 0..63 for a base64 character, 64 for any other.
int JsonBase64Value(int c);
// Decodes complete groups of four (a trailing partial group is ignored); characters
// outside the alphabet decode as garbage, never fail. Writes a terminating zero when
// there is room; returns the number of bytes written (without the zero).
int JsonBase64Decode(const char* text, int length, char* out, int capacity);

// Writer. The output callback takes (bytes, count, data) and returns how many bytes
// it took; every print routine returns the total of those.
using JsonOutputFn = int (*)(const char* bytes, int count, void* data);
// A "%M" argument: called with (output, data, the argument list to take its own arguments from).
using JsonPrintFunction = int (*)(JsonOutputFn out, void* data, va_list* args);

// Output callback that appends to the std::string passed as data.
int JsonAppendToString(const char* bytes, int count, void* data);

int JsonPrintBytes(JsonOutputFn out, void* data, const char* bytes, int count);
int JsonPrintInt(JsonOutputFn out, void* data, int value, bool isUnsigned);
int JsonPrintLong(JsonOutputFn out, void* data, long value, bool isUnsigned);
// One value through a C format such as "%g" or "%.2f", always with "." as the decimal point.
int JsonPrintDouble(JsonOutputFn out, void* data, const char* format, double value);
// A double quote, the bytes with the table characters escaped by their letters and
// every other control character as \u00XX (so the result is valid JSON), a double quote.
int JsonPrintQuoted(JsonOutputFn out, void* data, const char* bytes, int count);
// A double quote, standard base64 with "=" padding, a double quote.
int JsonPrintBase64(JsonOutputFn out, void* data, const uint8_t* bytes, int count);

// printf-style JSON writer. Specifiers (after "%", an optional "l"):
//   Q text | .*Q int, text   quoted and escaped (JsonPrintQuoted)
//   B int                    true / false
//   d u int | ld lu long     decimal
//   s text | .*s int, text   as is
//   g f double               "%g" / "%f", "." as decimal point
//   H int, bytes             quoted lower-case hexadecimal
//   V int, bytes             quoted base64
//   M JsonPrintFunction, ... the function prints and takes its own arguments
// Any other character after "%" (also "%") writes nothing and is consumed.
int JsonVPrintf(JsonOutputFn out, void* data, const char* format, va_list args);
int JsonPrintf(JsonOutputFn out, void* data, const char* format, ...);

// "\u" and the code unit as four lower-case hexadecimal digits.
std::string JsonEscapeUnit(char16_t unit);
// Every code unit as its six-character escape: pure ASCII, safe in JSON strings and
// in header values. JsonUnescapeString reads it back exactly.
std::string JsonEscapeString(std::u16string_view text);
// Decodes a string body (UTF-8, without quotes): "\u" escapes become code units;
// any other backslash stays a backslash (so "\n" stays two characters).
std::u16string JsonUnescapeString(std::string_view body);

} // namespace kelbo
