#pragma once
// What the amount fields of the editors share: quantities and rates as text (general
// format, ten significant digits, the user's decimal separator, no trailing zeros) and
// the calculator they open from their button or an operator key.
#include "platform/vcl/StdCtrls.h"

#include <string>

std::u16string QuantityText(double value);
// Opens the calculator over the field's value, started with the key (0: none); a
// confirmed result goes into the field as a quantity, which counts as an edit.
void RunFieldCalculator(vcl::TEdit& edit, char16_t key);
// The key press handler of an amount field: operator keys open the calculator.
void AmountFieldKeyPress(vcl::TEdit& edit, char16_t& key);
