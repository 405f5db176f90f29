#include "editing/EditorFields.h"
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

vcl::TGridPanel* MakeFieldGrid(vcl::TComponent* owner, vcl::TWinControl* parent, const std::u16string& name, int rows,
                               vcl::TAlign align, int height)
{
    using namespace vcl;
    auto* grid = new TGridPanel(owner);
    grid->SetName(name);
    grid->SetParent(parent);
    grid->SetBounds(0, 0, parent->ClientWidth(), height);
    grid->SetAlign(align);
    grid->SetColumns({{TSizeStyle::ssPercent, 40}, {TSizeStyle::ssPercent, 60}});
    std::vector<TCellItem> cells(static_cast<size_t>(rows), TCellItem{TSizeStyle::ssPercent, 100.0 / rows});
    grid->SetRows(cells);
    return grid;
}

vcl::TLabel* GridLabel(vcl::TComponent* owner, vcl::TGridPanel* grid, const std::u16string& name, int row)
{
    using namespace vcl;
    auto* l = new TLabel(owner);
    l->SetName(name);
    l->SetParent(grid);
    l->SetAutoSize(false);
    l->SetAlignment(TAlignment::taRightJustify);
    l->SetLayout(TTextLayout::tlCenter);
    l->SetBounds(0, 0, 100, 22);
    l->SetAnchors(akLeft | akRight);
    l->SetAlignWithMargins(true);
    l->SetMargins(0, 0, 8, 0);
    grid->PlaceControl(l, 0, row);
    return l;
}
