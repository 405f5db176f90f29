#include "editing/EditorFields.h"
#include "autocomplete/History.h"
#include "listview/SmallControls.h"
#include "platform/vcl/SysUtils.h"
#include "services/Parsing.h"
#include "platform/vcl/Graphics.h"
#include "services/SettingsStorage.h"
#include "shell/Calculator.h"
#include "storage/DataBase.h"

#include <algorithm>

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
    if (const char16_t operation = CalculatorKeyOf(edit, key))
        RunFieldCalculator(edit, operation);
}

void FitDateFormat(vcl::TDateTimePicker& picker)
{
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    // The longest date of the format: a long weekday in a long month.
    const double sample = 45187; // Wednesday, 20 September 2023
    const int room = picker.Width() - 34 - (picker.ShowCheckbox() ? 24 : 0);
    const bool fits = picker.Canvas()->TextWidth(FormatDateAs(sample, formats.longDateFormat, formats)) <= room;
    picker.SetFormat(fits ? formats.longDateFormat : formats.shortDateFormat);
}

void KeepAccountsOffered(TDataBase& db, std::vector<kelbo::TAccount>& offered, std::initializer_list<uint64_t> ids)
{
    for (uint64_t id : ids) {
        if (id == 0 ||
            std::any_of(offered.begin(), offered.end(), [id](const kelbo::TAccount& a) { return a.Id() == id; }))
            continue;
        const kelbo::TBaseEntry* e = db.FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kAccountCode)
            continue;
        kelbo::TAccount copy = *static_cast<const kelbo::TAccount*>(e);
        copy.LoadTexts(db);
        copy.Balance = 0;
        offered.push_back(copy);
    }
}

void InstallEditorServices()
{
    if (!PopupListEx())
        InstallPopupListEx();
    SetHistoryTextRules({vcl::AnsiUpperCase, vcl::AnsiCompareStr, vcl::IsLetterOrDecimalDigit});
}
