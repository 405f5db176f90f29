#pragma once
// Small routines used all over the program.
#include <cstdint>
#include <string>

// The value limited to the range between the bounds, which may come in either order.
int32_t Clamp(int32_t value, int32_t bound1, int32_t bound2);
// The same for doubles; a NaN value is returned unchanged.
double ClampDouble(double value, double bound1, double bound2);
// Decimal digits of an unsigned number, no sign, no grouping.
std::u16string UIntToString(uint32_t value);
