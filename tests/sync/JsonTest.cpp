/*
 * Exercises the JSON reader, writer and codec helpers through table-driven gtest cases. JsonFind
 * and JsonWalk are checked for path lookup, token reporting, result codes, the nesting limit and
 * reads bounded by the view length. JsonGetNumber is checked for conversion and for independence
 * from the user's locale. The escape, unescape and base64 helpers are checked through fixed tables
 * and seeded random round trips, and the printf-style writer through its specifiers. A final
 * mutation test edits sample replies at random and runs every reader over exactly sized buffers.
 * Random tests reseed rtl first, so each run repeats the same inputs.
 */
#include "sync/Json.h"

#include "platform/rtl/Random.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kelbo;

namespace {

// Result of one lookup: the type code JsonFind returned, and the matched slice of the input, which
// stays empty when nothing was found.
struct Found {
    int type = 0;
    std::string text;
};

// Presets the out values to -1 so the test can see whether JsonFind wrote them. On a hit it copies
// the bytes start..start+length; on a miss it also checks that start was left untouched.
Found Find(std::string_view json, std::string_view path)
{
    int start = -1;
    int length = -1;
    Found f;
    f.type = JsonFind(json, path, &start, &length);
    if (f.type != kJsonNone)
        f.text = std::string(json.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
    else
        EXPECT_EQ(start, -1) << "out values written without a result";
    return f;
}

// Builds depth empty nested arrays of length 2*depth, e.g. depth 2 gives "[[]]"; used to probe the
// nesting limit.
std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

} // namespace

// Path syntax as the rows show: "$" is the root, "|name" selects an object member and "[n]" an
// array element, chained left to right. Each row gives the expected type and the exact matched
// text, which is "" for kJsonNone.
TEST(JsonFind, PathTable)
{
    struct Case {
        const char* json;
        const char* path;
        int type;
        const char* text;
    } cases[] = {
        {R"({"a":1})", "$", kJsonObject, R"({"a":1})"},
        {"42", "$", kJsonNumber, "42"},
        {" -1.5e3 ", "$", kJsonNumber, "-1.5e3"},
        {R"({"a":{"b":[1,2]}})", "$|a", kJsonObject, R"({"b":[1,2]})"},
        {R"({"a":{"b":[1,2]}})", "$|a|b", kJsonArray, "[1,2]"},
        {R"({"a":{"b":[1,2]}})", "$|a|b[1]", kJsonNumber, "2"},
        {R"({"a":{"b":[1,2]}})", "$|a|b[0]", kJsonNumber, "1"},
        {R"({"a":{"b":[1,2]}})", "$|a|b[2]", kJsonNone, ""},
        {"[]", "$[0]", kJsonNone, ""},
        {"[[1],[2]]", "$[1]", kJsonArray, "[2]"},
        {"[[1],[2]]", "$[0]", kJsonArray, "[1]"},
        {R"({"account": "me@example.com"})", "$|account", kJsonString, R"("me@example.com")"},
        {R"({"t":true,"f":false,"n":null})", "$|t", kJsonTrue, "true"},
        {R"({"t":true,"f":false,"n":null})", "$|f", kJsonFalse, "false"},
        {R"({"t":true,"f":false,"n":null})", "$|n", kJsonNull, "null"},
        {R"({"a":1})", "$|A", kJsonNone, ""},              // names are case-sensitive
        {R"({"a":1})", "a", kJsonNone, ""},                // no leading "$"
        {R"({"a":1})", "", kJsonNone, ""},
        {R"([1,2])", "$[1", kJsonNone, ""},                // "[" without "]"
        {R"([1,2])", "$[99999999999]", kJsonNone, ""},     // index beyond int
        {R"({"a\/b":1})", "$|a/b", kJsonNone, ""},         // escapes in keys are not decoded
        {R"({"a\/b":1})", R"($|a\/b)", kJsonNumber, "1"},  // the raw key text matches
        // A lookup stays inside what it matched: never the b of a later sibling of a,
        // nor the member of a container that follows a scalar or the wrong kind.
        {R"({"a":{"x":1},"b":{"b":2}})", "$|a|b", kJsonNone, ""},
        {R"({"a":{"x":1},"b":{"b":2}})", "$|b|b", kJsonNumber, "2"},
        {R"({"a":1,"b":{"b":2}})", "$|a|b", kJsonNone, ""},
        {R"([1,{"x":2}])", "$[0]|x", kJsonNone, ""},
        {R"([1,{"x":2}])", "$[1]|x", kJsonNumber, "2"},
        {R"({"a":{"k":[1]},"b":[7]})", "$|a[0]", kJsonNone, ""},
        {R"({"a":[[1],[2,3]]})", "$|a[0][1]", kJsonNone, ""},
        {R"({"a":[[1],[2,3]]})", "$|a[1][1]", kJsonNumber, "3"},
        {R"([[1],[2]])", "$[5]", kJsonNone, ""},
        // Trailing commas are accepted.
        {"[1,2,]", "$[1]", kJsonNumber, "2"},
        {R"({"a":1,})", "$|a", kJsonNumber, "1"},
        // Incomplete text or a fault after the value: nothing is found.
        {"[1,2", "$[0]", kJsonNone, ""},
        {R"({"a":1, "b" 2})", "$|a", kJsonNone, ""},
        {R"({"a":"x")", "$|a", kJsonNone, ""},
        // Text after the first complete value is never looked at.
        {R"({"a":1} garbage)", "$|a", kJsonNumber, "1"},
    };
    for (const Case& c : cases) {
        // Labels any failure inside this iteration with the input and path, since the table rows
        // have no names of their own.
        SCOPED_TRACE(std::string(c.json) + " @ " + c.path);
        const Found f = Find(c.json, c.path);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.text, c.text);
    }
}

// Checks on reply-shaped inputs that a member lookup inside one array element never spills into a
// sibling element.
TEST(JsonFind, ListReplyShapes)
{
    // The cloud's database list: a database without "history" has none (it never
    // takes the history of a later database).
    const std::string list = R"([{"name":"A","history":[{"id":"h1"},{"id":"h2"}]},)"
                             R"({"name":"B"},{"name":"C","history":[{"id":"h3"}]}])";
    EXPECT_EQ(Find(list, "$[0]|history[1]|id").text, R"("h2")");
    EXPECT_EQ(Find(list, "$[1]|name").text, R"("B")");
    // Element 1 has no history, so this must miss rather than reach element 2's "h3".
    EXPECT_EQ(Find(list, "$[1]|history[0]|id").type, kJsonNone);
    EXPECT_EQ(Find(list, "$[2]|history[0]|id").text, R"("h3")");
    // The list has three elements, so index 3 is past the end.
    EXPECT_EQ(Find(list, "$[3]|name").type, kJsonNone);
    // A Dropbox listing page.
    const std::string page = R"({"entries": [{".tag": "file", "name": "main", "rev": "015a"},)"
                             R"( {".tag": "folder", "name": "sub"}], "cursor": "AAH", "has_more": true})";
    EXPECT_EQ(Find(page, "$|entries[0]|.tag").text, R"("file")");
    EXPECT_EQ(Find(page, "$|entries[1]|name").text, R"("sub")");
    // Only two entries exist, so index 2 misses.
    EXPECT_EQ(Find(page, "$|entries[2]|.tag").type, kJsonNone);
    EXPECT_EQ(Find(page, "$|has_more").type, kJsonTrue);
    // A folder entry has no revision: it does not take the next file's.
    const std::string mixed = R"({"entries": [{".tag": "folder", "name": "sub", "id": "id:1"},)"
                              R"( {".tag": "file", "name": "main", "rev": "015a"}], "has_more": false})";
    EXPECT_EQ(Find(mixed, "$|entries[0]|rev").type, kJsonNone);
    EXPECT_EQ(Find(mixed, "$|entries[1]|rev").text, R"("015a")");
    // cursor is absent from the entries array, so a lookup inside entry 0 must miss.
    EXPECT_EQ(Find(mixed, "$|entries[0]|cursor").type, kJsonNone);
}

// The matched text spans the raw string with both quotes and all backslashes: 9 bytes here,
// nothing decoded.
TEST(JsonFind, StringLengthCountsQuotesAndKeepsEscapes)
{
    const std::string json = R"({"account": "a\"b\\c"})";
    const Found f = Find(json, "$|account");
    EXPECT_EQ(f.type, kJsonString);
    EXPECT_EQ(f.text, R"("a\"b\\c")");
}

TEST(JsonFind, ReadsOnlyTheGivenLength)
{
    // Exactly sized heap buffers: a read past the end would be caught by the sanitizers.
    auto exact = [](const std::string& s) {
        auto buffer = std::make_unique<char[]>(s.size());
        std::copy(s.begin(), s.end(), buffer.get());
        return buffer;
    };
    const std::string digits = "1234";
    auto buffer = exact(digits);
    // A 2-byte view over "1234" yields the number 12, so scanning stops at the view's end, not at
    // a terminator.
    EXPECT_EQ(Find(std::string_view(buffer.get(), 2), "$").text, "12");
    double v = 0;
    EXPECT_EQ(JsonGetNumber(std::string_view(buffer.get(), 2), "$", &v), 1);
    EXPECT_EQ(v, 12);
    const std::string word = "true";
    auto b2 = exact(word);
    // "tru" in 3 bytes is incomplete; the full 4 bytes give end offset 4.
    EXPECT_EQ(JsonWalk(std::string_view(b2.get(), 3), nullptr, nullptr), kJsonInvalid);
    EXPECT_EQ(JsonWalk(std::string_view(b2.get(), 4), nullptr, nullptr), 4);
    const std::string str = R"("abc")";
    auto b3 = exact(str);
    // Dropping the closing quote leaves an unterminated string.
    EXPECT_EQ(JsonWalk(std::string_view(b3.get(), 4), nullptr, nullptr), kJsonInvalid);
}

// JsonWalk returns the offset just past the first complete value, leading whitespace included ("
// {}" gives 4, "{}}" gives 2), or kJsonInvalid or kJsonTooDeep. Nested(20) passes with 40, while
// 21 levels, or 20 wrapped in one more bracket, give kJsonTooDeep.
TEST(JsonWalk, ResultTable)
{
    struct Case {
        std::string json;
        int result;
    } cases[] = {
        {"", kJsonInvalid},
        {"   ", kJsonInvalid},
        {"  {}", 4},
        {"{}}", 2},
        {"[]", 2},
        {"[1,2,]", 6},
        {"[,]", kJsonInvalid},
        {"{,}", kJsonInvalid},
        {R"({"a"})", kJsonInvalid},
        {R"({"a":})", kJsonInvalid},
        {R"({"a":1])", kJsonInvalid},
        {"[1}", kJsonInvalid},
        {"]", kJsonInvalid},
        {"[1 2]", kJsonInvalid},
        {"tru", kJsonInvalid},
        {"nul", kJsonInvalid},
        {"-", kJsonInvalid},
        {"-x", kJsonInvalid},
        {"-inf", kJsonInvalid},
        {"0x1F", 1},      // only the "0" is a number; the rest is never looked at
        {"1.5.3", 3},
        {"01", 2},
        {R"("abc)", kJsonInvalid},
        {std::string("\"a\0b\"", 5), kJsonInvalid},
        {R"("a\"b")", 6},
        {R"("a\")", kJsonInvalid},    // the escaped quote does not end the string
        {R"("a\n")", 5},              // backslash before a letter is an ordinary byte
        {"\"a\\\nb\"", 6},            // backslash before a raw line feed protects it
        {R"({"a":[1,{"b":null}],"c":"x"})", 28},
        {Nested(20), 40},
        {Nested(21), kJsonTooDeep},
        {"[" + Nested(20) + "]", kJsonTooDeep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonWalk(c.json, nullptr, nullptr), c.result) << c.json;
}

// The callback gets each token's kind, the whole input pointer, an offset and a length.
// Punctuation is reported as its own character, keys as kJsonKey with their quotes, and whitespace
// not at all.
TEST(JsonWalk, ReportsEveryToken)
{
    std::vector<std::pair<int, std::string>> tokens;
    const std::string json = R"({"a": [1, "x"], "b": true})";
    const int end = JsonWalk(
        json,
        [](int token, const char* text, int offset, int length, void* data) {
            // data is the address of tokens passed as the last argument; a lambda without captures
            // converts to the plain function pointer JsonWalk takes.
            static_cast<decltype(tokens)*>(data)->emplace_back(token, std::string(text + offset, static_cast<size_t>(length)));
        },
        &tokens);
    // The object ends the input, so the end offset equals the input size.
    EXPECT_EQ(end, static_cast<int>(json.size()));
    const std::vector<std::pair<int, std::string>> expected = {
        {'{', "{"}, {kJsonKey, R"("a")"}, {':', ":"}, {'[', "["}, {kJsonNumber, "1"}, {',', ","},
        {kJsonString, R"("x")"}, {']', "]"}, {',', ","}, {kJsonKey, R"("b")"}, {':', ":"}, {kJsonTrue, "true"}, {'}', "}"},
    };
    EXPECT_EQ(tokens, expected);
}

// JsonGetNumber returns 1 and writes v only for number tokens; a quoted "12" or a missing key
// returns 0 and leaves v at 7. 1e999 overflows to infinity, and 9007199254740993 rounds to the
// nearest double.
TEST(JsonGetNumber, ConvertsNumbersOnly)
{
    const std::string json = R"({"n": -1.5e3, "s": "12", "big": 1e999, "i": 9007199254740993})";
    double v = 7;
    EXPECT_EQ(JsonGetNumber(json, "$|n", &v), 1);
    EXPECT_EQ(v, -1500);
    v = 7;
    EXPECT_EQ(JsonGetNumber(json, "$|s", &v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(JsonGetNumber(json, "$|missing", &v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(JsonGetNumber(json, "$|big", &v), 1);
    EXPECT_TRUE(std::isinf(v));
    EXPECT_EQ(JsonGetNumber(json, "$|i", &v), 1);
    EXPECT_EQ(v, 9007199254740992.0); // above 2^53 precision is lost
}

TEST(JsonGetNumber, IgnoresTheUsersDecimalComma)
{
    // The name is copied before switching, because the pointer setlocale returns may be
    // overwritten by the next call.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // The locale is switched to one whose decimal separator is a comma. Both parsing and %g
    // writing must still use a dot.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    double v = 0;
    const int found = JsonGetNumber(R"({"n": 2.5})", "$|n", &v);
    std::string written;
    JsonPrintf(JsonAppendToString, &written, "%g", 2.5);
    // The old locale is restored before the checks, so tests run after this one see the saved
    // locale again.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(found, 1);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(written, "2.5");
}

TEST(JsonEscape, StringTable)
{
    EXPECT_EQ(JsonEscapeString(u""), "");
    EXPECT_EQ(JsonEscapeString(u"\u00e9"), "\\u00e9");
    EXPECT_EQ(JsonEscapeString(u"Ab"), "\\u0041\\u0062");
    EXPECT_EQ(JsonEscapeString(u"\U0001F600"), "\\ud83d\\ude00"); // surrogate halves one by one
    EXPECT_EQ(JsonEscapeString(u"Home").size(), 24u);
    EXPECT_EQ(JsonEscapeUnit(u'\n'), "\\u000a");
    EXPECT_EQ(JsonEscapeUnit(0xFFFF), "\\uffff");
}

TEST(JsonEscape, UnescapeTable)
{
    struct Case {
        std::string body;
        std::u16string text;
    } cases[] = {
        {"a\\u00e9b", u"a\u00e9b"},
        {"a\xC3\xA9", u"a\u00e9"},               // UTF-8 decoded
        {"x\\\"y", u"x\\\"y"},                   // only \u escapes are decoded
        {"\\n", u"\\n"},
        {"\\\\u0041", u"\\A"},                   // escaped backslash, then a \u escape
        {"\\ud83d\\ude00", u"\U0001F600"},
        {"\\u41", u"A"},                         // fewer digits at the end
        {"\\u00zzq", std::u16string(1, u'\0') + u"q"}, // four consumed, hex stops at "z"
        {"\\u", u"\uFFFD"},                      // no digit at all
        {"\\uzzzzA", u"\uFFFDA"},
        {"\\", u"\\"},
        {"\xFF", u"\uFFFD"},
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonUnescapeString(c.body), c.text) << c.body;
}

TEST(JsonEscape, RoundTripsAnyText)
{
    rtl::RandSeed(77);
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        const int length = rtl::RandRange(20);
        for (int i = 0; i < length; ++i)
            text += static_cast<char16_t>(rtl::Rand() * 2 + rtl::RandRange(2));
        const std::string escaped = JsonEscapeString(text);
        // The escaped form must hold only printable ASCII, 0x20 to 0x7e.
        for (char c : escaped)
            ASSERT_TRUE(c >= 0x20 && c < 0x7f);
        EXPECT_EQ(JsonUnescapeString(escaped), text);
    }
}

TEST(JsonUnescape, ByteTable)
{
    struct Case {
        std::string body;
        int capacity;
        int result;
        std::string out;
    } cases[] = {
        {"a\\nb", 10, 3, "a\nb"},
        {"\\t\\/\\\"\\\\", 10, 4, "\t/\"\\"},
        {"\\u0041", 10, -1, ""},
        {"\\x", 10, -1, ""},
        {"a\\", 10, 2, "a\\"},   // a trailing backslash is copied
        {"abc", 4, 3, "abc"},
        {"abc", 3, -1, ""},      // no room for the terminating zero
        {"", 1, 0, ""},
        {"", 0, -1, ""},
    };
    for (const Case& c : cases) {
        // At least one byte is allocated so data() can be used for capacity 0; the '#' fill makes
        // a missing terminator show up in the string compare.
        std::vector<char> out(static_cast<size_t>(std::max(c.capacity, 1)), '#');
        const int r = JsonUnescape(c.body.data(), static_cast<int>(c.body.size()), out.data(), c.capacity);
        EXPECT_EQ(r, c.result) << c.body;
        if (r >= 0) {
            EXPECT_EQ(std::string(out.data()), c.out) << c.body;
        }
    }
}

TEST(JsonBase64, DecodeTable)
{
    struct Case {
        std::string text;
        int capacity;
        int result;
        std::string out;
    } cases[] = {
        {"TWFu", 10, 3, "Man"},
        {"TWE=", 10, 2, "Ma"},
        {"TQ==", 10, 1, "M"},
        {"TWFuTQ", 10, 3, "Man"},  // a trailing partial group is ignored
        {"TWFu", 2, 2, "Ma"},      // stops at the capacity
        {"", 10, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> out(static_cast<size_t>(c.capacity), '\0');
        const int r = JsonBase64Decode(c.text.data(), static_cast<int>(c.text.size()), out.data(), c.capacity);
        EXPECT_EQ(r, c.result) << c.text;
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(r)), c.out) << c.text;
    }
    EXPECT_EQ(JsonBase64Value('A'), 0);
    EXPECT_EQ(JsonBase64Value('/'), 63);
    EXPECT_EQ(JsonBase64Value('='), 64);
    EXPECT_EQ(JsonBase64Value('-'), 64);
}

namespace {

// Formats through JsonVPrintf into a string, and checks that the returned total equals the bytes
// actually appended, so each specifier's count is verified too.
std::string Print(const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    const int total = JsonVPrintf(JsonAppendToString, &out, format, args);
    va_end(args);
    EXPECT_EQ(total, static_cast<int>(out.size())) << format;
    return out;
}

// Callback for %M: it takes a pointer to the caller's va_list and pulls its own arguments, a name
// and then an int, so the outer format resumes after them. Its return value is JsonPrintf's byte
// count.
int PrintPair(JsonOutputFn out, void* data, va_list* args)
{
    const char* name = va_arg(*args, const char*);
    const int value = va_arg(*args, int);
    return JsonPrintf(out, data, "%Q:%d", name, value);
}

} // namespace

// %Q writes a quoted, escaped string and gives null for a null pointer. %.*Q takes a length and
// keeps zero bytes. %B writes booleans, %H quoted lowercase hex, %V quoted base64 from a length
// and a pointer, and %M calls a callback. An unknown %z, a trailing lone % and a negative %.*s
// length write nothing.
TEST(JsonWriter, SpecifierTable)
{
    EXPECT_EQ(Print("{%Q: %Q}", "tab\there", "a/b"), R"({"tab\there": "a\/b"})");
    EXPECT_EQ(Print("%Q", "q\"\\\b\f\n\r"), R"("q\"\\\b\f\n\r")");
    EXPECT_EQ(Print("%Q", "\x01\x1f\xc3\xa9"), "\"\\u0001\\u001f\xc3\xa9\""); // other controls escaped, UTF-8 kept
    EXPECT_EQ(Print("%.*Q", 3, "abcdef"), R"("abc")");
    EXPECT_EQ(Print("%.*Q", 3, "a\0b"), R"("a\u0000b")");
    EXPECT_EQ(Print("%Q", static_cast<const char*>(nullptr)), "null");
    EXPECT_EQ(Print("%B %B", 1, 0), "true false");
    // %u of -1 prints 4294967295, the value of the 32-bit unsigned reading.
    EXPECT_EQ(Print("%d %u", -5, -1), "-5 4294967295");
    EXPECT_EQ(Print("%ld %lu", -5L, 7UL), "-5 7");
    EXPECT_EQ(Print("%s|%.*s", "raw\"", 2, "xyz"), "raw\"|xy");
    EXPECT_EQ(Print("%g %f", 0.5, 1.25), "0.5 1.250000");
    // 1e300 with %f has 301 integer digits, a dot and 6 decimals: 308 bytes.
    EXPECT_EQ(Print("%f", 1e300).size(), 308u); // written whole, not cut at a scratch buffer
    const uint8_t bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(Print("%H", 3, bytes), R"("00abff")");
    // Three, two and one bytes each give four characters, the last two padded with one and two
    // '='.
    EXPECT_EQ(Print("%V %V %V", 3, bytes, 2, bytes, 1, bytes), R"("AKv/" "AKs=" "AA==")");
    EXPECT_EQ(Print("{%M}", PrintPair, "n", 5), R"({"n":5})");
    EXPECT_EQ(Print("[%M,%M]", PrintPair, "a", 1, PrintPair, "b", 2), R"(["a":1,"b":2])");
    EXPECT_EQ(Print("100%% sure %z"), "100 sure ");
    EXPECT_EQ(Print("end%"), "end");
    EXPECT_EQ(Print("%.*s", -4, "abc"), "");
}

// Writes awkward text with %Q, checks the output is a complete value, then finds it and decodes it
// back to the original bytes.
TEST(JsonWriter, QuotedTextReadsBack)
{
    const std::string raw = "tab\t \"quote\" back\\slash /slash \x01 \xc3\xa9";
    std::string json;
    JsonPrintf(JsonAppendToString, &json, "{\"v\": %Q}", raw.c_str());
    EXPECT_GT(JsonWalk(json, nullptr, nullptr), 0);
    // The JSON text is longer than the decoded text, so size+1 leaves room for the terminator.
    std::vector<char> out(json.size() + 1);
    int start = 0, length = 0;
    ASSERT_EQ(JsonFind(json, "$|v", &start, &length), kJsonString);
    // The byte-level unescape knows every escape but \u; write the control byte back by hand.
    std::string body = json.substr(static_cast<size_t>(start) + 1, static_cast<size_t>(length) - 2);
    const size_t u = body.find("\\u0001");
    ASSERT_NE(u, std::string::npos);
    body.replace(u, 6, "\x01");
    const int n = JsonUnescape(body.data(), static_cast<int>(body.size()), out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), raw);
}

// For sizes 0..39, JsonPrintBase64 writes a quoted base64 string. The quotes are skipped (offset
// 1, length minus 2) before decoding, and out has one spare byte.
TEST(JsonWriter, Base64RoundTrips)
{
    rtl::RandSeed(5);
    for (int size = 0; size < 40; ++size) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rtl::RandRange(256));
        std::string text;
        JsonPrintBase64(JsonAppendToString, &text, bytes.data(), size);
        // Even size 0 must produce at least the two quotes.
        ASSERT_GE(text.size(), 2u);
        std::vector<char> out(bytes.size() + 1);
        const int n = JsonBase64Decode(text.data() + 1, static_cast<int>(text.size()) - 2, out.data(),
                                       static_cast<int>(out.size()));
        ASSERT_EQ(n, size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(out.data())));
    }
}

// Mutates three reply-shaped seeds with 1 to 6 random edits (replace, insert, delete or truncate)
// using JSON-significant bytes plus a zero byte and 0xFF. Every reader then runs over a view of
// exactly the text length.
TEST(JsonMalformed, MutatedTextNeverCrashesOrEscapesItsBounds)
{
    const std::string seeds[] = {
        R"({"entries": [{".tag": "file", "name": "a\u00e9", "rev": "01"}], "cursor": "c", "has_more": false})",
        R"([{"database_id":"7","name":"Home.kbf","size":12,"history":[{"id":"v1","date_ms":1700000000000,"size":3}]}])",
        R"({"access_token": "sl.x", "expires_in": 14400, "n": -1.5e-7})",
    };
    const char* paths[] = {"$", "$|entries[0]|name", "$[0]|history[0]|id", "$|expires_in", "$|n", "$[1]"};
    // sizeof alphabet - 1 leaves out the literal's final terminator, while the embedded \x00 can
    // still be picked.
    const char alphabet[] = "{}[]\",:\\ 0123456789.eE-+tfnul\x00\xff\n";
    rtl::RandSeed(2024);
    for (int round = 0; round < 4000; ++round) {
        std::string text = seeds[round % 3];
        const int edits = 1 + rtl::RandRange(6);
        // The loop stops once a truncation empties the text, so a position is only drawn from
        // non-empty text.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = static_cast<size_t>(rtl::RandRange(static_cast<int>(text.size())));
            const char c = alphabet[rtl::RandRange(sizeof alphabet - 1)];
            switch (rtl::RandRange(4)) {
            case 0: text[at] = c; break;
            case 1: text.insert(at, 1, c); break;
            case 2: text.erase(at, 1); break;
            default: text.resize(at); break;
            }
        }
        auto buffer = std::make_unique<char[]>(text.size() + 1);
        std::copy(text.begin(), text.end(), buffer.get());
        // The view covers only the text's own bytes, not the spare byte of the copy.
        const std::string_view view(buffer.get(), text.size());
        const int end = JsonWalk(view, nullptr, nullptr);
        // A success offset must be positive and no larger than the text.
        ASSERT_TRUE(end == kJsonInvalid || end == kJsonTooDeep || (end > 0 && end <= static_cast<int>(text.size())));
        for (const char* path : paths) {
            int start = -1, length = -1;
            const int type = JsonFind(view, path, &start, &length);
            // A found slice must start at or after 0 and end inside the text.
            if (type != kJsonNone) {
                ASSERT_GE(start, 0);
                ASSERT_LE(start + length, static_cast<int>(text.size()));
            }
            double v = 0;
            // The result is ignored; only crashes and out-of-range reads are being probed.
            JsonGetNumber(view, path, &v);
        }
        // size+1 bytes hold any unescaped or base64-decoded output of this text plus a terminator,
        // since both decodings only shrink their input.
        std::vector<char> out(text.size() + 1);
        JsonUnescape(view.data(), static_cast<int>(view.size()), out.data(), static_cast<int>(out.size()));
        JsonBase64Decode(view.data(), static_cast<int>(view.size()), out.data(), static_cast<int>(out.size()));
        JsonUnescapeString(view);
    }
}
