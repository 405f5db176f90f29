/*
 * Checks how a string entry writes and reads its text. Writing puts the code units of "abc" after
 * a header. Reading takes a byte count and the version, accepts the bytes only when there are
 * exactly two per unit of the version, and otherwise returns false and keeps the text it had.
 */
#include "model/StringEntry.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using namespace kelbo;
using testing_support::FromHex;
using testing_support::ToHex;

TEST(StringEntry, WritesLengthAndCodeUnits)
{
    TStringEntry e(u"abc");
    OutputStream out;
    ASSERT_TRUE(out.OpenMemory());
    ASSERT_TRUE(e.WriteHeader(out));
    ASSERT_TRUE(e.WriteBody(out));
    const auto& bytes = static_cast<rtl::TMemoryStream*>(out.GetStream())->Data();
    // The body starts at byte 40, which means the header takes 40 bytes: 40 + 6 = 46.
    ASSERT_EQ(bytes.size(), 46u);
    // For "abc" the version is the number of code units, 3, and the body holds two bytes per unit:
    // 3 × 2 = 6.
    EXPECT_EQ(e.BodyVersion(), 3u);
    EXPECT_EQ(e.BodySize(), 6u);
    // Each code unit is written low byte first, so 'a' becomes 61 00.
    EXPECT_EQ(ToHex(bytes.data() + 40, 6), "61 00 62 00 63 00");
}

TEST(StringEntry, ReadBodyCases)
{
    // Each case gives the input bytes, the version passed to ReadBody, whether the read should
    // succeed, and the text expected after it.
    struct Case { const char* hex; uint32_t version; bool ok; std::u16string text; } cases[] = {
        {"61 00 62 00 63 00", 3, true, u"abc"},
        {"", 0, true, u""},
        {"61 00 62", 2, false, u"keep"},              // shorter than 2 x version
        {"61 00 62 00 63 00", 2, false, u"keep"},     // longer than 2 x version
        {"ac 20", 1, true, u"€"},
        {"", kMaxTextLength + 1, false, u"keep"},    // beyond the cap: refused without reading
        {"00 00", 0x40000000, false, u"keep"},        // a hostile length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        auto bytes = FromHex(c.hex);
        ByteInput in(bytes.data(), bytes.size());
        // The entry starts with "keep", so each refused case shows that a failed read leaves the
        // old text in place.
        TStringEntry e(u"keep");
        EXPECT_EQ(e.ReadBody(in, c.version), c.ok);
        EXPECT_EQ(e.text, c.text);
    }
}
