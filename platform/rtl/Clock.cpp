/*
 * Supplies local wall time and process uptime through a replaceable IClock. Clock() returns
 * whatever SetClock installed, or the built-in system clock when none is set. The day, second and
 * date-time helpers all derive from its LocalMs. The pointer is stored with release and loaded
 * with acquire, so a clock installed on one thread is seen fully built by readers.
 */
#include "platform/rtl/Clock.h"
#include "platform/rtl/Calendar.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace rtl {
namespace {

class SystemClock : public IClock {
public:
    int64_t LocalMs() override
    {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const int64_t utcMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
        // Only the zone offset comes from the C library; calendar fields are ours.
        const time_t secs = static_cast<time_t>(FloorDiv(utcMs, 1000));
        struct tm local {};
        localtime_r(&secs, &local);
        // tm_gmtoff is the zone offset in seconds east of UTC; adding it shifts UTC into local
        // time.
        return utcMs + static_cast<int64_t>(local.tm_gmtoff) * 1000;
    }
    uint64_t ProcessMs() override
    {
        using namespace std::chrono;
        // The start point is fixed on the first call, so uptime counts from then.
        static const auto start = steady_clock::now();
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
    }
};

SystemClock g_system;
std::atomic<IClock*> g_clock{nullptr};

} // namespace

IClock& Clock()
{
    IClock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_system;
}

void SetClock(IClock* clock) { g_clock.store(clock, std::memory_order_release); }

double NowDateTime()
{
    return static_cast<double>(Clock().LocalMs()) / 86400000.0 + 25569.0;
}

// FloorDiv puts times before 1970 on the earlier day: -1 ms gives day -1, not 0.
int32_t TodayDays() { return static_cast<int32_t>(FloorDiv(Clock().LocalMs(), 86400000)); }

int64_t LocalSeconds() { return FloorDiv(Clock().LocalMs(), 1000); }

void FixedClock::Set(int year, int month, int day, int hour, int minute, int second, int ms)
{
    const int64_t days = DaysFromCivil(year, month, day);
    // Hours, minutes and seconds are not range-checked, so hour 25 rolls into the next day.
    localMs_ = ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000 + ms;
}

} // namespace rtl
