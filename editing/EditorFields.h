#pragma once
// What the fields of the editors share: quantities and rates as text (general
// format, ten significant digits, the user's decimal separator, no trailing zeros),
// the calculator the amount fields open from their button or an operator key, and
// date pickers that show the long date while it fits.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

std::u16string QuantityText(double value);
// Opens the calculator over the field's value, started with the key (0: none); a
// confirmed result goes into the field as a quantity, which counts as an edit.
void RunFieldCalculator(vcl::TEdit& edit, char16_t key);
// The key press handler of an amount field: operator keys open the calculator.
void AmountFieldKeyPress(vcl::TEdit& edit, char16_t& key);
// Shows the user's long date format when the date fits the picker, else the short one.
void FitDateFormat(vcl::TDateTimePicker& picker);
