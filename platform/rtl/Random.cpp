#include "platform/rtl/Random.h"
#include "platform/rtl/TestHooks.h"

#include <chrono>
#include <mutex>
#include <sys/random.h>
#include <unistd.h>

namespace rtl {
namespace {
std::mutex g_lock;
uint32_t g_state = 1;
// Until a seed is set, the first draw seeds the generator from the system.
bool g_seeded = false;

uint32_t SystemSeed()
{
    uint32_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        // No entropy yet (very early in a boot): the nanoseconds of the clock and
        // the process id still differ between two copies started together.
        const auto ns = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        uint64_t mixed = ns ^ (static_cast<uint64_t>(::getpid()) << 32);
        mixed = (mixed ^ (mixed >> 33)) * 0xFF51AFD7ED558CCDull;
        seed = static_cast<uint32_t>(mixed ^ (mixed >> 29));
    }
    return seed;
}

// Called with the lock held.
void SeedOnFirstUse()
{
    if (!g_seeded) {
        g_state = SystemSeed();
        g_seeded = true;
    }
}
} // namespace

void RandSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state = seed;
    g_seeded = true;
}

void RandSeedFromSystem() { RandSeed(SystemSeed()); }

uint32_t RandState()
{
    std::lock_guard<std::mutex> guard(g_lock);
    SeedOnFirstUse();
    return g_state;
}

int Rand()
{
    std::lock_guard<std::mutex> guard(g_lock);
    SeedOnFirstUse();
    g_state = g_state * 22695477u + 1u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

int RandRange(int range)
{
    if (range <= 0)
        return 0;
    return Rand() % range;
}

void hooks::ResetRandomGenerator()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state = 1;
    g_seeded = false;
}

} // namespace rtl
