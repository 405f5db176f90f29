/*
 * Checks how an entry header is encoded into its fixed 40-byte layout and decoded back, what a
 * fresh string entry reports, and that reading a body fails when too few bytes remain. The
 * expected bytes show each integer written least significant byte first.
 */
#include "model/Entry.h"
#include "model/StringEntry.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using namespace kelbo;
using testing_support::FromHex;
using testing_support::ToHex;

TEST(Header, ByteLayout)
{
    THeader h;
    // Each byte differs, so a swapped or misplaced field shows up in the hex comparison.
    h.id = 0x0102030405060708ull;
    h.stamp = 0x1112131415161718ull;
    h.owner = 5;
    h.classCode = 200;
    h.bodyVersion = 1;
    h.bodySize = 168;
    h.hidden = 1;
    h.readOnly = 0;
    uint8_t bytes[THeader::kSize];
    h.Encode(bytes);
    // The layout is id, stamp, an 8-byte owner, three 4-byte counts, one byte each for hidden and
    // read-only, then two zero bytes.
    EXPECT_EQ(ToHex(bytes, sizeof bytes),
              ToHex(FromHex("08 07 06 05 04 03 02 01  18 17 16 15 14 13 12 11"
                            "05 00 00 00 00 00 00 00  c8 00 00 00 01 00 00 00"
                            "a8 00 00 00 01 00 00 00")));
    THeader back;
    back.Decode(bytes);
    EXPECT_EQ(back.id, h.id);
    EXPECT_EQ(back.stamp, h.stamp);
    EXPECT_EQ(back.owner, h.owner);
    EXPECT_EQ(back.classCode, h.classCode);
    EXPECT_EQ(back.bodyVersion, h.bodyVersion);
    EXPECT_EQ(back.bodySize, h.bodySize);
    EXPECT_EQ(back.hidden, 1);
    EXPECT_EQ(back.readOnly, 0);
}

TEST(Header, PaddingIsIgnoredOnReading)
{
    // Bytes 36 and 37 hold hidden 0 and read-only 1, and the last two padding bytes are set to ff.
    auto bytes = FromHex("01 00 00 00 00 00 00 00  02 00 00 00 00 00 00 00"
                         "03 00 00 00 00 00 00 00  0a 00 00 00 00 00 00 00"
                         "00 00 00 00 00 01 ff ff");
    THeader h;
    h.Decode(bytes.data());
    EXPECT_EQ(h.id, 1u);
    EXPECT_EQ(h.readOnly, 1);
    uint8_t again[THeader::kSize];
    h.Encode(again);
    // Padding is written as zeros, whatever was read.
    EXPECT_EQ(again[38], 0);
    EXPECT_EQ(again[39], 0);
}

TEST(BaseEntry, FreshEntityAndAccess)
{
    TStringEntry e;
    EXPECT_EQ(e.Id(), 0u);
    EXPECT_EQ(e.Stamp(), 0u);
    EXPECT_EQ(e.Owner(), 0u);
    EXPECT_EQ(e.Hidden(), 0);
    EXPECT_EQ(e.ReadOnly(), 0);
    EXPECT_EQ(e.ClassCode(), 10u);
    EXPECT_EQ(e.GetLinkedId(), 0u);
    // The argument order is read-only, hidden, owner, as the checks below show.
    e.SetAccess(1, 0, 5);
    EXPECT_EQ(e.ReadOnly(), 1);
    EXPECT_EQ(e.Hidden(), 0);
    EXPECT_EQ(e.Owner(), 5u);
    e.AdvanceStamp(7);
    EXPECT_EQ(e.Stamp(), 7u);
}

TEST(BodyReader, ShortBodyFails)
{
    auto bytes = FromHex("01 02 03");
    ByteInput in(bytes.data(), bytes.size());
    // The reader asks for 4 body bytes while the input holds only 3.
    BodyReader r(in, 4);
    EXPECT_FALSE(r.Ok());
}
