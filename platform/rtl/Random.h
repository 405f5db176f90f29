#pragma once
// The process's linear congruential generator: state s -> s * 22695477 + 1 (mod 2^32),
// each draw yields bits 16 to 30 of the new state (0 .. 32767).
#include <cstdint>

namespace rtl {

void RandSeed(uint32_t seed);
// Seeds the generator from the system's entropy (getrandom), so that copies of the
// program started in the same second draw different numbers and so issue different
// ids. Tests that need fixed draws call RandSeed afterwards.
void RandSeedFromSystem();
uint32_t RandState();
int Rand();                 // 0 .. 32767
int RandRange(int range);   // 0 .. range-1 (0 when range <= 0)

} // namespace rtl
