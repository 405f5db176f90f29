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

vcl::TCategoryPanelGroup* MakeSidePanelGroup(vcl::TForm& form, vcl::TImageList* images, int width, int top,
                                             const std::u16string& splitterName, int minLeft,
                                             vcl::TSplitter*& splitter)
{
    auto* group = new vcl::TCategoryPanelGroup(&form);
    group->SetName(u"AdvancedSettingsPanel");
    group->SetParent(&form);
    group->SetBounds(form.ClientWidth() - width - 9, top, width, 700);
    group->SetAlign(vcl::TAlign::alRight);
    group->SetAlignWithMargins(true);
    group->SetMargins(0, 9, 9, 0);
    group->SetImages(images);
    group->HeaderFont().SetName(u"Tahoma");
    group->HeaderFont().SetHeight(13);
    group->HeaderFont().SetStyle(vcl::fsBold);
    group->SetGradient(vcl::clWindow, vcl::RGB(214, 214, 214));
    splitter = new vcl::TSplitter(&form);
    splitter->SetName(splitterName);
    splitter->SetParent(&form);
    splitter->SetAlign(vcl::TAlign::alRight);
    splitter->SetBounds(form.ClientWidth() - width - 17, top, 8, 700);
    splitter->SetMinSize(minLeft);
    return group;
}

vcl::TCategoryPanel* MakeSidePanel(vcl::TForm& form, vcl::TCategoryPanelGroup* group, const std::u16string& name,
                                   int tag, int image, int height, bool collapsed, vcl::TNotifyEvent onExpand)
{
    auto* p = new vcl::TCategoryPanel(&form);
    p->SetName(name);
    p->SetParent(group);
    p->SetTag(tag);
    p->SetImageIndex(image);
    p->SetHotImageIndex(image + 6);
    p->SetHeight(height);
    p->SetCollapsed(collapsed);
    p->OnExpand = std::move(onExpand);
    return p;
}
