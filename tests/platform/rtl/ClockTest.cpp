#include "platform/rtl/Clock.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/TestHooks.h"

#include <gtest/gtest.h>

#include <array>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

// The first draws and then the generator's state of a child process that starts
// drawing as a new process does, without seeding the generator itself (the
// program, a tool); both children run under the same fixed clock, as two copies
// started in the same second.
std::array<uint32_t, 4> DrawsOfAChild()
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        hooks::ResetRandomGenerator();
        const std::array<uint32_t, 4> draws = {static_cast<uint32_t>(Rand()), static_cast<uint32_t>(Rand()),
                                               static_cast<uint32_t>(Rand()), RandState()};
        const bool sent = ::write(pipeEnds[1], draws.data(), sizeof draws) == static_cast<ssize_t>(sizeof draws);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::array<uint32_t, 4> draws{};
    size_t got = 0;
    while (child > 0 && got < sizeof draws) {
        const ssize_t n = ::read(pipeEnds[0], reinterpret_cast<char*>(draws.data()) + got, sizeof draws - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    EXPECT_EQ(got, sizeof draws);
    return draws;
}

} // namespace

TEST(Random, CopiesStartedInTheSameSecondDrawDifferentNumbers)
{
    FixedClock clock;
    ScopedClock guard(clock);
    clock.Set(2024, 3, 15, 10, 0, 0);
    const std::array<uint32_t, 4> first = DrawsOfAChild();
    const std::array<uint32_t, 4> second = DrawsOfAChild();
    EXPECT_NE(first, second) << "ids of entries added at the same moment would clash";

    // A fixed seed set before the first draw, or after the system's seed, gives
    // fixed draws.
    hooks::ResetRandomGenerator();
    RandSeed(7);
    const int firstDraw = Rand();
    RandSeed(7);
    EXPECT_EQ(Rand(), firstDraw);
    RandSeedFromSystem();
    RandSeed(7);
    const int a = Rand();
    RandSeedFromSystem();
    RandSeed(7);
    EXPECT_EQ(Rand(), a);
}
