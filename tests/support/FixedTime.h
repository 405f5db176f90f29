#pragma once
// Test helper: a fixed clock and a seeded random generator for the lifetime of a test.
#include "platform/rtl/Clock.h"
#include "platform/rtl/Random.h"

namespace testing_support {

class FixedTime {
public:
    FixedTime(int year = 2024, int month = 3, int day = 15, int hour = 10, int minute = 0, int second = 0)
        : guard_(clock_)
    {
        clock_.Set(year, month, day, hour, minute, second);
        clock_.SetProcessMs(250);
        rtl::RandSeed(12345);
    }
    rtl::FixedClock& Clock() { return clock_; }

private:
    rtl::FixedClock clock_;
    rtl::ScopedClock guard_;
};

} // namespace testing_support
