/*
 * Checks conversion between UTF-16 and UTF-8. Every sample text must survive a round trip,
 * including an empty string, a character outside the basic plane and an embedded zero. Malformed
 * UTF-8 and an unpaired UTF-16 surrogate must come out as U+FFFD.
 */
#include "platform/rtl/Utf.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(Utf, RoundTrips)
{
    const std::u16string texts[] = {u"", u"abc", u"Grüße €", u"日本語", u"\U0001F600 smile", u"a\u0000b"};
    for (const auto& t : texts)
        EXPECT_EQ(FromUtf8(ToUtf8(t)), t);
    EXPECT_EQ(ToUtf8(u"€"), "\xE2\x82\xAC");
    EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Utf, MalformedInputBecomesReplacement)
{
    // Each byte that cannot start or continue a valid sequence yields its own U+FFFD, so an
    // overlong pair gives two and an encoded surrogate three.
    struct Case { std::string in; std::u16string out; } cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},             // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromUtf8(c.in), c.out) << c.in;
    // An unpaired surrogate in UTF-16 becomes U+FFFD in UTF-8.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    EXPECT_EQ(ToUtf8(lone), "a\xEF\xBF\xBD" "b");
}
