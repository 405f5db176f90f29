#pragma once
// What the fields of the editors share: quantities and rates as text (general
// format, ten significant digits, the user's decimal separator, no trailing zeros),
// the calculator the amount fields open from their button or an operator key, and
// date pickers that show the long date while it fits.
#include "model/Directory.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TDataBase;

std::u16string QuantityText(double value);
// Opens the calculator over the field's value, started with the key (0: none); a
// confirmed result goes into the field as a quantity, which counts as an edit.
void RunFieldCalculator(vcl::TEdit& edit, char16_t key);
// The key press handler of an amount field: operator keys open the calculator.
void AmountFieldKeyPress(vcl::TEdit& edit, char16_t& key);
// Shows the user's long date format when the date fits the picker, else the short one.
void FitDateFormat(vcl::TDateTimePicker& picker);
// Appends to the offered accounts each stored account of the ids (0 skipped) that is
// not among them (an account that is not shown), with its texts and a balance of 0, so
// that an entry's own account stays offered and confirming keeps it.
void KeepAccountsOffered(TDataBase& db, std::vector<kelbo::TAccount>& offered, std::initializer_list<uint64_t> ids);
// Start-up, before the first editor: the pop-up list that lets typing go on into the
// description while its history pop-up is open, and the user's locale as the rules
// by which the description history upper-cases, compares and splits texts.
void InstallEditorServices();
