#pragma once
// The process's one clock, injectable so that tests run on a fixed time.
// Local wall time is counted in milliseconds since 1970-01-01 00:00 of the local
// time zone; calendar fields are derived from it by exact integer arithmetic.
#include <cstdint>

namespace rtl {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since 1970-01-01 00:00:00 local time (may jump backwards).
    virtual int64_t LocalMs() = 0;
    // Milliseconds since the process started (monotonic).
    virtual uint64_t ProcessMs() = 0;
};

// The clock in use: the system clock unless a test installed another one.
IClock& Clock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(IClock* clock);

// Local date-time as days since 1899-12-30 with the time of day as fraction.
double NowDateTime();
// Today's day number (days since 1970-01-01, local).
int32_t TodayDays();
// Whole local seconds since 1970-01-01.
int64_t LocalSeconds();

// A clock that only moves when told to; for tests.
class FixedClock : public IClock {
public:
    explicit FixedClock(int64_t localMs = 0, uint64_t processMs = 0)
        : localMs_(localMs), processMs_(processMs) {}
    int64_t LocalMs() override { return localMs_; }
    uint64_t ProcessMs() override { return processMs_; }
    void SetLocalMs(int64_t ms) { localMs_ = ms; }
    void SetProcessMs(uint64_t ms) { processMs_ = ms; }
    // Sets the wall time to the given calendar moment (month 1..12).
    void Set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);
    void Advance(int64_t ms) { localMs_ += ms; processMs_ += static_cast<uint64_t>(ms); }

private:
    int64_t localMs_;
    uint64_t processMs_;
};

// Installs a clock for the lifetime of the guard (tests).
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace rtl
