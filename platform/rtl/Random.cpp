#include "platform/rtl/Random.h"

#include <mutex>

namespace rtl {
namespace {
std::mutex g_lock;
uint32_t g_state = 1;
} // namespace

void RandSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state = seed;
}

uint32_t RandState()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state;
}

int Rand()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state = g_state * 22695477u + 1u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

int RandRange(int range)
{
    if (range <= 0)
        return 0;
    return Rand() % range;
}

} // namespace rtl
