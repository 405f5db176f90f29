#include "platform/rtl/Clock.h"
#include "platform/rtl/Random.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(Clock, FixedClockDrivesDerivedValues)
{
    FixedClock clock;
    ScopedClock guard(clock);
    clock.Set(2000, 3, 1, 13, 30, 15, 250);
    EXPECT_EQ(TodayDays(), 11017);
    EXPECT_EQ(LocalSeconds(), 11017LL * 86400 + 48615);
    EXPECT_DOUBLE_EQ(NowDateTime(), 11017 + 25569 + (48615.25 / 86400.0));
    clock.Set(1969, 12, 31, 23, 0, 0);
    EXPECT_EQ(TodayDays(), -1);
}

TEST(Clock, SystemClockIsRestored)
{
    FixedClock clock(0, 0);
    {
        ScopedClock guard(clock);
        EXPECT_EQ(TodayDays(), 0);
    }
    EXPECT_GT(TodayDays(), 19000);
}

TEST(Random, LinearCongruentialSequence)
{
    RandSeed(1);
    // s = 1 * 22695477 + 1 = 22695478 -> bits 16..30
    EXPECT_EQ(Rand(), static_cast<int>((22695478u >> 16) & 0x7FFF));
    RandSeed(7);
    const int a = Rand(), b = Rand();
    RandSeed(7);
    EXPECT_EQ(Rand(), a);
    EXPECT_EQ(Rand(), b);
    for (int i = 0; i < 1000; ++i) {
        const int v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}
