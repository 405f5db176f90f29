/*
 * Keeps the order of the user's edits and works out the stale quantity. Call Edited first, then
 * Recompute for the code it returns.
 */
#include "editing/LinkedQuantities.h"

#include <algorithm>

// With order {0,1,2}, Edited(0) leaves {1,2,0} and returns 1. A code not in the order leaves it as
// it is and returns its first code.
int TLinkedQuantities::Edited(int code)
{
    auto at = std::find(order_.begin(), order_.end(), code);
    if (at != order_.end())
        std::rotate(at, at + 1, order_.end());
    return order_[0];
}

double TLinkedQuantities::Recompute(int code, const std::array<double, 3>& values) const
{
    const double value = values[static_cast<size_t>(rule_.valueCode)];
    const double rate = values[static_cast<size_t>(rule_.rateCode)];
    const double product = values[static_cast<size_t>(rule_.productCode)];
    if (code == rule_.productCode)
        return value * rate;
    if (code == rule_.valueCode)
        return rate > 0 ? product / rate : 0.0;
    if (value > 0 && (!rule_.rateNeedsPositiveProduct || product > 0))
        return product / value;
    return rule_.rateFallback;
}
