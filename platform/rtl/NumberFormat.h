#pragma once
// Numbers as text under format settings, as the class library writes them.
#include "platform/rtl/FormatSettings.h"

#include <string>

namespace rtl {

enum class TFloatFormat { General, Exponent, Fixed, Number, Currency };

// The value is first taken to `precision` significant digits (1..17), then rounded
// half away from zero to the digits the kind shows:
//  General   shortest of fixed and scientific, trailing zeros dropped; scientific
//            when the integer digits exceed the precision or the value is below
//            0.00001; `digits` is then the least number of exponent digits (0..4)
//  Exponent  "-d.ddd...E+dddd": precision digits, at least `digits` exponent digits
//  Fixed     "-ddd.ddd" with `digits` decimals (0..18); scientific when the integer
//            digits exceed the precision
//  Number    as Fixed, with the thousand separator between groups of three
//  Currency  as Number, with the currency string in the settings' layout
// NaN and infinities are written "NAN", "INF" and "-INF".
std::u16string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                           const TFormatSettings& settings);

} // namespace rtl
