/*
 * Gives amount fields their shared number text and calculator: quantities are formatted by the
 * settings storage, and a confirmed calculator result replaces the field's text.
 */
#include "editing/AmountFields.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/Calculator.h"

std::u16string QuantityText(double value)
{
    return GetSettingsStorage().FormatFloat(value, rtl::TFloatFormat::General, 10, 10);
}

void RunFieldCalculator(vcl::TEdit& edit, char16_t key)
{
    double value = ParseAmount(edit.Text(), 0);
    if (ShowCalculator(vcl::GetParentForm(&edit), value, key))
        edit.SetText(QuantityText(value));
}

void AmountFieldKeyPress(vcl::TEdit& edit, char16_t& key)
{
    // A zero from CalculatorKeyOf opens nothing.
    if (const char16_t operation = CalculatorKeyOf(edit, key))
        RunFieldCalculator(edit, operation);
}
