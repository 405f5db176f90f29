#include "services/Clamp.h"
#include "platform/rtl/Text.h"

#include <utility>

namespace {

// Bounds in either order; a value that compares neither below nor above (NaN)
// comes back unchanged.
template <typename T>
T ClampBetween(T value, T bound1, T bound2)
{
    if (bound1 > bound2)
        std::swap(bound1, bound2);
    if (value < bound1)
        return bound1;
    if (value > bound2)
        return bound2;
    return value;
}

} // namespace

int32_t Clamp(int32_t value, int32_t bound1, int32_t bound2) { return ClampBetween(value, bound1, bound2); }

double ClampDouble(double value, double bound1, double bound2) { return ClampBetween(value, bound1, bound2); }

std::u16string UIntToString(uint32_t value) { return rtl::UIntToText(value); }
