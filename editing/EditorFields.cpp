/*
 * Shared helpers for the entry editors. They turn amounts into text and write a confirmed
 * calculator result back into an amount field, pick the date format that fits a picker, and save
 * and restore the side panel in each editor's settings section. They also decide whether the
 * current user may see a transaction or schedule that a history list points at, and build the side
 * panel groups, field grids and tool-bar frame of editor windows. InstallEditorServices runs once
 * before any editor opens. A history pop-up is shown with PopupHistoryList only after
 * HistoryListWanted still holds. FillEditorToolBar needs the parts BuildEditorFrame returns and
 * runs again after each resize.
 */
#include "editing/EditorFields.h"
#include "autocomplete/History.h"
#include "listview/SmallControls.h"
#include "platform/vcl/SysUtils.h"
#include "directories/AccessRestrictions.h"
#include "directories/WindowSettings.h"
#include "model/Schedules.h"
#include "services/Parsing.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "services/SettingsStorage.h"
#include "shell/Calculator.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"

#include <algorithm>

std::u16string QuantityText(double value)
{
    // Rounding happens here: a value with more than ten significant digits, such as 1/3, shows
    // only its first ten.
    return GetSettingsStorage().FormatFloat(value, rtl::TFloatFormat::General, 10, 10);
}

void RunFieldCalculator(vcl::TEdit& edit, char16_t key)
{
    // A field whose text does not parse starts the calculator from 0, the fallback passed to
    // ParseAmount.
    double value = ParseAmount(edit.Text(), 0);
    // The field is rewritten only when ShowCalculator returns true; a cancelled calculator leaves
    // the typed text as it was.
    if (ShowCalculator(vcl::GetParentForm(&edit), value, key))
        edit.SetText(QuantityText(value));
}

void AmountFieldKeyPress(vcl::TEdit& edit, char16_t& key)
{
    // CalculatorKeyOf yields 0 for a key that is not an operator, and then the calculator is not
    // opened.
    if (const char16_t operation = CalculatorKeyOf(edit, key))
        RunFieldCalculator(edit, operation);
}

void FitDateFormat(vcl::TDateTimePicker& picker)
{
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    // The longest date of the format: a long weekday in a long month.
    const double sample = 45187; // Wednesday, 20 September 2023
    // Room for the text is the picker's width less 34 pixels, and 24 more when it shows a check
    // box; a 200-pixel picker with a check box leaves 142.
    const int room = picker.Width() - 34 - (picker.ShowCheckbox() ? 24 : 0);
    // The sample is rendered in the user's long format and measured with the picker's own canvas
    // font, so the test follows both the format and the font in use.
    const bool fits = picker.Canvas()->TextWidth(FormatDateAs(sample, formats.longDateFormat, formats)) <= room;
    // The choice is fixed at the call; a later resize keeps this format until the function runs
    // again.
    picker.SetFormat(fits ? formats.longDateFormat : formats.shortDateFormat);
}

namespace {
// Key names inside each editor's own settings section; reading and writing use these same names,
// so a saved width and state come back.
const std::u16string kSidePanelWidthKey = u"RightPanelWidth";
const std::u16string kSidePanelShownKey = u"RightPanelVisible";
} // namespace

int ReadSidePanelWidth(const std::u16string& section, int fallback)
{
    // The fallback is returned when the section holds no width yet.
    return GetSettingsStorage().ReadInteger(section, kSidePanelWidthKey, fallback);
}

bool ReadSidePanelShown(const std::u16string& section)
{
    // Only a stored 1 counts as shown; a missing key reads as 0, so the panel stays hidden until
    // it has been saved as shown.
    return GetSettingsStorage().ReadInteger(section, kSidePanelShownKey, 0) == 1;
}

void WriteEditorWindowSettings(vcl::TForm& form, const std::u16string& section, int panelWidth, bool panelShown)
{
    // The generic window settings go into the same section first, so the panel keys sit beside the
    // window's size and state.
    WriteWindowSettings(form, section);
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    settings.WriteInteger(section, kSidePanelWidthKey, panelWidth);
    // Stored as 1 or 0 to match the test in ReadSidePanelShown.
    settings.WriteInteger(section, kSidePanelShownKey, panelShown ? 1 : 0);
}

bool MaySee(TDataBase& db, const kelbo::TTransaction& t)
{
    const uint64_t user = db.CurrentUser();
    // A current user of 0 skips the owner test; with a user set, a hidden transaction owned by
    // someone else is refused before its accounts and tags are looked at.
    if (user != 0 && t.Hidden() && t.Owner() != user)
        return false;
    // Both accounts and every tag are checked; one hidden account or category is enough to refuse
    // the transaction.
    return !db.IsAccountIdHidden(t.sourceAccountId) && !db.IsAccountIdHidden(t.targetAccountId) &&
           !db.IsAnyCategoryHidden(t.tags);
}

THistorySource LoadHistorySource(TDataBase& db, uint64_t id, bool transactions, bool schedules,
                                 kelbo::TTransaction& out)
{
    // Transactions are tried first; when transactions is false or nothing stored has the id,
    // schedules are tried next if schedules is set.
    bool found = transactions && kelbo::LoadStoredCopy(db, id, kelbo::kTransactionCode, kelbo::kPartTransactions, out);
    if (!found && schedules) {
        kelbo::TScheduledTransaction schedule;
        found = kelbo::LoadStoredCopy(db, id, kelbo::kScheduledTransactionCode, kelbo::kPartDirectories, schedule);
        // The schedule is turned into a transaction so the caller gets one type either way; MaySee
        // then judges that converted transaction.
        if (found)
            kelbo::TScheduledTransaction::ToTransaction(schedule, out, false);
    }
    if (!found)
        return THistorySource::kNone;
    // An entry that exists but fails MaySee yields kHidden, which lets the caller tell an entry it
    // may not use from one that is gone.
    return MaySee(db, out) ? THistorySource::kFound : THistorySource::kHidden;
}

void KeepAccountsOffered(TDataBase& db, std::vector<kelbo::TAccount>& offered, std::initializer_list<uint64_t> ids)
{
    for (uint64_t id : ids) {
        // Ids of 0 and ids already offered are skipped, so passing the same id twice, or an
        // account already present, adds nothing.
        if (id == 0 ||
            std::any_of(offered.begin(), offered.end(), [id](const kelbo::TAccount& a) { return a.Id() == id; }))
            continue;
        const kelbo::TBaseEntry* e = db.FindEntry(id, kelbo::kPartDirectories);
        // Ids that name no stored entry, or an entry of another class, are skipped without notice.
        if (!e || e->ClassCode() != kelbo::kAccountCode)
            continue;
        // The stored entry is copied, so loading texts and zeroing the balance change only the
        // offered copy.
        kelbo::TAccount copy = *static_cast<const kelbo::TAccount*>(e);
        copy.LoadTexts(db);
        copy.Balance = 0;
        offered.push_back(copy);
    }
}

namespace {
// The first day of the week the calendars start on: the open database's (as the
// Calendar page's), else the settings'.
int CalendarsFirstDayOfWeek()
{
    TDataBase& db = GetDatabase();
    return db.IsOpen() ? db.header.firstDayOfWeek : GetSettingsStorage().GetFirstDayOfWeek();
}
} // namespace

void InstallEditorServices()
{
    // Installed only when none exists yet, so a second call keeps the one already in place.
    if (!PopupListEx())
        InstallPopupListEx();
    // Upper-casing, comparing and the letter-or-digit test come from the platform's locale
    // functions.
    SetHistoryTextRules({vcl::AnsiUpperCase, vcl::AnsiCompareStr, vcl::IsLetterOrDecimalDigit});
    // A function is installed rather than a value, so the day is looked up each time a calendar
    // asks; opening another database changes it without a new install.
    vcl::SetFirstDayOfWeekSource(CalendarsFirstDayOfWeek);
}

bool HistoryListWanted(const vcl::TEdit& edit, const std::u16string& askedText)
{
    // An exact text match: one character added or removed since the request makes the list
    // unwanted.
    return edit.Focused() && edit.Text() == askedText;
}

void PopupHistoryList(vcl::TPopupMenu& menu, vcl::TEdit& edit)
{
    // Screen point of the edit's bottom-left corner, so the list opens right under the field.
    const vcl::TPoint p = edit.ClientToScreen(vcl::TPoint{0, edit.Height()});
    menu.SetPopupComponent(&edit);
    // While the list is open a typed character closes it and goes on into the edit.
    TPopupListEx* list = PopupListEx();
    // The pop-up list is null when none has been installed; then the menu opens without tracking.
    if (list)
        list->TrackedMenu = &menu;
    menu.Popup(p.X, p.Y);
    // Popup returns once the menu closes; the tracked menu is cleared only while it is still this
    // one, so a menu set meanwhile by another caller stays tracked.
    if (list && list->TrackedMenu == &menu)
        list->TrackedMenu = nullptr;
}

vcl::TCategoryPanelGroup* MakeSidePanelGroup(vcl::TForm& form, vcl::TImageList* images, int width, int top,
                                             const std::u16string& splitterName, int minLeft,
                                             vcl::TSplitter*& splitter)
{
    auto* group = new vcl::TCategoryPanelGroup(&form);
    group->SetName(u"AdvancedSettingsPanel");
    group->SetParent(&form);
    // The starting bounds only place the group until alignment takes over: at the right edge, 9
    // pixels in, 700 high before alRight stretches it.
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
    // With ClientWidth 800 and width 250 the group starts at 541 and the splitter spans 533 to
    // 541, so under right alignment the splitter falls to the group's left.
    splitter->SetBounds(form.ClientWidth() - width - 17, top, 8, 700);
    splitter->SetMinSize(minLeft);
    return group;
}

vcl::TCategoryPanelGroup* MakeSideGroup(vcl::TForm& form, const std::u16string& name, vcl::TImageList* images,
                                        int width, int top, int height, int splitterWidth, int minLeft,
                                        vcl::TSplitter*& splitter)
{
    auto* group = new vcl::TCategoryPanelGroup(&form);
    group->SetName(name);
    group->SetParent(&form);
    // With ClientWidth 800, width 250 and splitterWidth 5 the group starts at 550 and the splitter
    // spans 545 to 550, which fixes their order under right alignment.
    group->SetBounds(form.ClientWidth() - width, top, width, height);
    group->SetAlign(vcl::TAlign::alRight);
    group->SetImages(images);
    splitter = new vcl::TSplitter(&form);
    splitter->SetName(u"RightSplitter");
    splitter->SetParent(&form);
    splitter->SetBounds(form.ClientWidth() - width - splitterWidth, top, splitterWidth, height);
    splitter->SetAlign(vcl::TAlign::alRight);
    splitter->SetMinSize(minLeft);
    return group;
}

vcl::TCategoryPanel* MakeSidePanel(vcl::TForm& form, vcl::TCategoryPanelGroup* group, const std::u16string& name,
                                   int tag, int image, int hotImage, int height, bool collapsed,
                                   vcl::TNotifyEvent onExpand)
{
    auto* p = new vcl::TCategoryPanel(&form);
    p->SetName(name);
    // Parented to the group but owned by the form, so the form frees it.
    p->SetParent(group);
    p->SetTag(tag);
    p->SetImageIndex(image);
    p->SetHotImageIndex(hotImage);
    p->SetHeight(height);
    p->SetCollapsed(collapsed);
    // The handler is attached after SetCollapsed, so setting the initial state happens before any
    // handler is in place.
    p->OnExpand = std::move(onExpand);
    return p;
}

vcl::TGridPanel* MakeFieldGrid(vcl::TComponent* owner, vcl::TWinControl* parent, const std::u16string& name, int rows,
                               vcl::TAlign align, int height)
{
    using namespace vcl;
    auto* grid = new TGridPanel(owner);
    grid->SetName(name);
    grid->SetParent(parent);
    // Full parent width and the given height; the alignment then decides which of these the grid
    // keeps.
    grid->SetBounds(0, 0, parent->ClientWidth(), height);
    grid->SetAlign(align);
    grid->SetColumns({{TSizeStyle::ssPercent, 40}, {TSizeStyle::ssPercent, 60}});
    // Each row takes an equal share: 4 rows get 25 % each, 3 rows about 33.3 % each.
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
    // These bounds are placeholders; the grid cell and the left and right anchors size the label,
    // and the 8-pixel right margin keeps it off the field column.
    l->SetBounds(0, 0, 100, 22);
    l->SetAnchors(akLeft | akRight);
    l->SetAlignWithMargins(true);
    l->SetMargins(0, 0, 8, 0);
    grid->PlaceControl(l, 0, row);
    return l;
}

TEditorFrameParts BuildEditorFrame(vcl::TForm& form, vcl::TImageList* toolBarImages, const std::u16string& firstName,
                                   int firstImage, const std::u16string& secondName, int secondImage,
                                   int advancedImage)
{
    using namespace vcl;
    constexpr int kGap = 8;
    // Every pointer starts null and is set below; all controls are owned by the form, and the
    // buttons are parented to the bar.
    TEditorFrameParts parts;
    parts.bottomPanel = new TPanel(&form);
    parts.bottomPanel->SetName(u"BottomPanel");
    parts.bottomPanel->SetParent(&form);
    // The panel is 44 high and pinned to the bottom, and the access bar fills it.
    parts.bottomPanel->SetBounds(0, form.ClientHeight() - 44, form.ClientWidth(), 44);
    parts.bottomPanel->SetAlign(TAlign::alBottom);
    parts.accessBar = new TFrameAccessRestrictions(&form);
    parts.accessBar->SetParent(parts.bottomPanel);
    parts.accessBar->SetAlign(TAlign::alClient);

    TToolBar* bar = parts.toolBar = new TToolBar(&form);
    bar->SetName(u"TransactionType");
    bar->SetParent(&form);
    bar->SetBounds(0, 0, form.ClientWidth(), 36);
    bar->SetAlign(TAlign::alTop);
    bar->SetAlignWithMargins(true);
    bar->SetMargins(kGap, kGap, kGap, kGap);
    bar->SetImages(toolBarImages);
    bar->SetButtonHeight(30);
    bar->SetList(true);
    bar->SetShowCaptions(true);
    bar->SetAutoSize(true);
    bar->SetBottomLine(false);
    auto button = [&](const std::u16string& name, TToolButtonStyle style, int image) {
        auto* b = new TToolButton(&form);
        b->SetName(name);
        b->SetParent(bar);
        b->SetStyle(style);
        b->SetImageIndex(image);
        b->SetAutoSize(true);
        return b;
    };
    // Buttons appear left to right in creation order; the separator sits between the kind buttons
    // and advanced, so widening it pushes advanced to the right end.
    parts.first = button(firstName, TToolButtonStyle::tbsCheck, firstImage);
    parts.second = button(secondName, TToolButtonStyle::tbsCheck, secondImage);
    // Grouped check buttons act as one choice: pressing one releases the other.
    parts.first->SetGrouped(true);
    parts.second->SetGrouped(true);
    parts.separator = button(u"BtSeparator", TToolButtonStyle::tbsSeparator, -1);
    // The separator is not auto-sized, so it keeps the width FillEditorToolBar gives it.
    parts.separator->SetAutoSize(false);
    parts.advanced = button(u"BtExSettings", TToolButtonStyle::tbsCheck, advancedImage);
    return parts;
}

void FillEditorToolBar(const TEditorFrameParts& parts)
{
    // Parts that were never built still hold null pointers, so this returns without changes.
    if (!parts.toolBar || !parts.separator)
        return;
    const int used = parts.first->Width() + parts.second->Width() + parts.advanced->Width();
    // A 600-wide bar with buttons of 80, 90 and 130 gets a 300-wide separator; buttons wider than
    // the bar give 0, never a negative width.
    parts.separator->SetWidth(std::max(0, parts.toolBar->ClientWidth() - used));
}

