/*
 * Tests the database header. InitDatabaseHeader clears the stored fields and sets both period
 * bounds to the fixed day. Encode writes a fixed byte layout of kSize bytes. Decode and
 * SetPasswordText keep password units past passwordLength at zero.
 */
#include "storage/DatabaseHeader.h"
#include "tests/support/FixedTime.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using namespace kelbo;
using testing_support::FromHex;
using testing_support::ToHex;

TEST(DatabaseHeader, DefaultsAreTodayAndZero)
{
    testing_support::FixedTime time(2024, 1, 1);
    TDatabaseHeader h;
    h.databaseId = 9;
    InitDatabaseHeader(h);
    EXPECT_EQ(h.databaseId, 0u);
    EXPECT_EQ(h.counter, 0u);
    EXPECT_EQ(h.firstDayOfWeek, 0);
    EXPECT_EQ(h.autoSync, 0);
    EXPECT_EQ(h.cloudBackup, 0);
    EXPECT_EQ(h.passwordLength, 0);
    EXPECT_EQ(h.passwordStamp, 0u);
    // 19723 is the day number of the fixed day, the same value that appears as 0b 4d in the layout
    // below.
    EXPECT_EQ(h.periodFrom, 19723);
    EXPECT_EQ(h.periodTo, 19723);
}

TEST(DatabaseHeader, ByteLayout)
{
    TDatabaseHeader h;
    h.databaseId = 0x0102030405060708ull;
    h.headerStamp = 2;
    h.counter = 10000;
    h.firstDayOfWeek = 6;
    h.autoSync = 1;
    h.cloudBackup = 1;
    h.defaultCurrency = 3;
    h.focusedAccount = 4;
    h.periodFrom = -1;
    h.periodTo = 19723;
    ASSERT_TRUE(h.SetPasswordText(u"ab"));
    h.passwordStamp = 5;
    uint8_t bytes[TDatabaseHeader::kSize];
    h.Encode(bytes);
    // Fields are little-endian: 10000 is 10 27, periodFrom -1 is ff ff ff ff, and the password is
    // a 16-bit length of 2 followed by its UTF-16 units.
    std::string expected =
        "08 07 06 05 04 03 02 01  02 00 00 00 00 00 00 00"
        "10 27 00 00 06 01 01 00  03 00 00 00 00 00 00 00"
        "04 00 00 00 00 00 00 00  ff ff ff ff 0b 4d 00 00"
        "02 00 61 00 62 00";
    expected += std::string(58 * 3, ' ');
    // The 58 unused password units take 116 zero bytes, plus two more, before passwordStamp 5 and
    // four trailing zero bytes.
    for (int i = 0; i < 58 * 2 + 2; ++i)
        expected += " 00";
    expected += " 05 00 00 00 00 00 00 00  00 00 00 00";
    EXPECT_EQ(ToHex(bytes, sizeof bytes), ToHex(FromHex(expected)));
}

TEST(DatabaseHeader, UnitsBeyondTheLengthAreWrittenAsZero)
{
    TDatabaseHeader h;
    h.SetPasswordText(u"longer password");
    h.passwordLength = 3; // an older, longer password left code units behind
    uint8_t bytes[TDatabaseHeader::kSize];
    h.Encode(bytes);
    TDatabaseHeader back;
    back.Decode(bytes);
    EXPECT_EQ(back.PasswordText(), u"lon");
    EXPECT_EQ(back.password[3], 0) << "nothing of the old password reaches the file";
    // 61 units are refused; the password field holds 60, the 2 used plus the 58 zeroed in the
    // layout test.
    EXPECT_FALSE(back.SetPasswordText(std::u16string(61, u'x')));
    EXPECT_TRUE(back.SetPasswordText(u"x"));
    EXPECT_EQ(back.password[1], 0) << "unused units are zeroed";
}
