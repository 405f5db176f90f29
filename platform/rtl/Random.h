#pragma once
// The process's linear congruential generator: state s -> s * 22695477 + 1 (mod 2^32),
// each draw yields bits 16 to 30 of the new state (0 .. 32767). Unless a seed was
// set before, the first draw seeds it from the system's entropy, so that every
// process (the program, its tools, copies started in the same second) draws its own
// numbers and so issues its own ids; a seed set with RandSeed holds from then on.
#include <cstdint>

namespace rtl {

void RandSeed(uint32_t seed);
// Seeds the generator from the system's entropy (getrandom) at once, as the first
// draw would. Tests that need fixed draws call RandSeed afterwards.
void RandSeedFromSystem();
uint32_t RandState();
int Rand();                 // 0 .. 32767
int RandRange(int range);   // 0 .. range-1 (0 when range <= 0)

} // namespace rtl
