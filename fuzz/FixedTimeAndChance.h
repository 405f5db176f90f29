#pragma once
// What every fuzz target owes a reproducible run: the same inputs take the same
// paths on every run, machine and day. The code under test reads the clock (a
// record dated today, a change stamped now) and draws random numbers (the step
// between new ids); read from the system, their values reach the coverage that
// libFuzzer steers by (a clock reading of a whole second takes a branch that other
// readings do not), and a run with a fixed seed would not repeat itself. Each
// target that includes this header runs on a clock stopped at one moment and on a
// seeded generator from before its first input.
#include "platform/rtl/Clock.h"
#include "platform/rtl/Random.h"

namespace fuzz_support {

inline bool FixTimeAndChance()
{
    static rtl::FixedClock clock;
    clock.Set(2024, 3, 15, 10, 30);
    clock.SetProcessMs(250);
    rtl::SetClock(&clock);
    rtl::RandSeed(20240315);
    return true;
}

// Set while the target is loaded, before libFuzzer runs anything.
[[maybe_unused]] inline const bool kTimeAndChanceFixed = FixTimeAndChance();

} // namespace fuzz_support
