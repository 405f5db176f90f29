// The recurrence editor frame.
#include "editing/ScheduleFrame.h"
#include "editing/EditorFields.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "platform/rtl/Utf.h"
#include "shell/WindowMessages.h"

#include <algorithm>
#include <charconv>

using namespace vcl;
using kelbo::TScheduleRule;

namespace {

constexpr int kMargin = 8;
constexpr int kScheduleRowHeight = 25;
// The second row starts 8 pixels below the 25-pixel type list, at 33.
constexpr int kSecondRowTop = kScheduleRowHeight + 8;
// The parity label and the list start this far below the second row.
constexpr int kLabelGap = 2;
// The parity label, 14 pixels high, sits at 33+25+2=60 and ends at 74. The list starts at
// 33+25+18=76, just below it.
constexpr int kListGap = 18;
// The ghost check box is 22 pixels high, so it is centred at (32-22)/2=5.
constexpr int kGhostHeight = 32;
constexpr int kGhostBottomMargin = 6;
constexpr int kActivityHeight = 64;
constexpr int kScheduleItemHeight = 18;
constexpr int kDayListWidth = 140;
// The day list never narrower than its longest item ("Penultimate").
constexpr int kMinDayListWidth = 96;

// The type list's items and the rule kinds they stand for.
constexpr uint8_t kKindOfType[] = {kelbo::srNotSet, kelbo::srWeekly, kelbo::srMonthly, kelbo::srRegular};

// Maps a kind to its index in kKindOfType. Any kind not listed there shows as index 0, "Not set".
int TypeIndexOf(uint8_t kind)
{
    switch (kind) {
    case kelbo::srWeekly: return 1;
    case kelbo::srMonthly: return 2;
    case kelbo::srRegular: return 3;
    default: return 0;
    }
}

TLabel* MakeLabel(TWinControl* parent, TComponent* owner, const std::u16string& name)
{
    auto* l = new TLabel(owner);
    l->SetName(name);
    l->SetParent(parent);
    return l;
}

// The drop-down-list style lets the user only pick an item, never type. ItemIndex is therefore a
// list index, or -1 when nothing is picked.
TComboBox* MakeList(TWinControl* parent, TComponent* owner, const std::u16string& name)
{
    auto* c = new TComboBox(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetStyle(TComboBoxStyle::csDropDownList);
    return c;
}

} // namespace

// Children are added in this order: ActivityPanel docks at the bottom, GhostPanel docks above it,
// and Panel1 takes the rest. The design size is 719x258.
TFrameSchedule::TFrameSchedule(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameSchedule");
    SetAlignWithMargins(true);
    SetMargins(kMargin, kMargin, kMargin, kMargin);
    SetBounds(0, 0, 719, 258);

    ActivityPanel = new TGridPanel(this);
    ActivityPanel->SetName(u"ActivityPanel");
    ActivityPanel->SetParent(this);
    // 258-64 puts the date grid at top 194, before alBottom places it.
    ActivityPanel->SetBounds(0, 258 - kActivityHeight, 719, kActivityHeight);
    ActivityPanel->SetAlign(TAlign::alBottom);
    ActivityPanel->SetColumns({{TSizeStyle::ssPercent, 30}, {TSizeStyle::ssPercent, 70}});
    ActivityPanel->SetRows({{TSizeStyle::ssPercent, 50}, {TSizeStyle::ssPercent, 50}});
    // The labels go in column 0 (30%) and the pickers in column 1 (70%). Each label is
    // right-justified with an 8-pixel right margin, so its text ends next to its picker.
    auto cellLabel = [this](const std::u16string& name, int row) {
        TLabel* l = MakeLabel(ActivityPanel, this, name);
        l->SetAutoSize(false);
        l->SetAlignment(TAlignment::taRightJustify);
        l->SetLayout(TTextLayout::tlCenter);
        l->SetBounds(0, 0, 100, 20);
        l->SetAnchors(akLeft | akRight);
        l->SetAlignWithMargins(true);
        l->SetMargins(0, 0, 8, 0);
        ActivityPanel->PlaceControl(l, 0, row);
        return l;
    };
    auto cellPicker = [this](const std::u16string& name, int row) {
        auto* p = new TDateTimePicker(this);
        p->SetName(name);
        p->SetParent(ActivityPanel);
        p->SetBounds(0, 0, 200, kScheduleRowHeight);
        p->SetAnchors(akLeft | akRight);
        p->SetFormat(GetSettingsStorage().FormatSettings.longDateFormat);
        p->OnResize = [p](TObject*) { FitDateFormat(*p); };
        ActivityPanel->PlaceControl(p, 1, row);
        return p;
    };
    LbStart = cellLabel(u"LbStart", 0);
    EdBeginDate = cellPicker(u"EdBeginDate", 0);
    LbEnds = cellLabel(u"LbEnds", 1);
    EdEndDate = cellPicker(u"EdEndDate", 1);
    // The picker's check box carries hasEnd: SetSchedule sets it and GetSchedule reads it.
    EdEndDate->SetShowCheckbox(true);

    GhostPanel = new TPanel(this);
    GhostPanel->SetName(u"GhostPanel");
    GhostPanel->SetParent(this);
    // 258-64-32-6 = 156, just above the date grid with its 6-pixel bottom margin.
    GhostPanel->SetBounds(0, 258 - kActivityHeight - kGhostHeight - kGhostBottomMargin, 719, kGhostHeight);
    GhostPanel->SetAlign(TAlign::alBottom);
    GhostPanel->SetAlignWithMargins(true);
    GhostPanel->SetMargins(0, 0, 0, kGhostBottomMargin);
    CBGhost = new TCheckBox(this);
    CBGhost->SetName(u"CBGhost");
    CBGhost->SetParent(GhostPanel);
    CBGhost->SetBounds(0, (kGhostHeight - 22) / 2, 719, 22);
    CBGhost->SetAnchors(akLeft | akTop | akRight);

    Panel1 = new TPanel(this);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(TAlign::alClient);
    // Width is read once the client alignment applies. The controls anchored left and right follow
    // later resizes.
    const int width = Panel1->ClientWidth();

    CBType = MakeList(Panel1, this, u"CBType");
    CBType->SetBounds(0, 0, width, kScheduleRowHeight);
    CBType->SetAnchors(akLeft | akTop | akRight);
    CBType->OnChange = [this](TObject*) { CBTypeChange(); };

    CBEveryWeek = MakeList(Panel1, this, u"CBEveryWeek");
    CBEveryWeek->SetBounds(0, kSecondRowTop, width, kScheduleRowHeight);
    CBEveryWeek->SetAnchors(akLeft | akTop | akRight);
    CBEveryWeek->OnChange = [this](TObject*) { CBEveryWeekChange(); };

    CBDayOfMonth = MakeList(Panel1, this, u"CBDayOfMonth");
    // 140 is the widest the day list gets. PlaceSecondRow narrows it to as little as 96 so its
    // label fits.
    CBDayOfMonth->SetBounds(0, kSecondRowTop, kDayListWidth, kScheduleRowHeight);
    CBDayOfMonth->SetDropDownCount(15);
    LbMonthly = MakeLabel(Panel1, this, u"LbMonthly");

    LbEveryDay1 = MakeLabel(Panel1, this, u"LbEveryDay1");
    EdEveryDay = new TEdit(this);
    EdEveryDay->SetName(u"EdEveryDay");
    EdEveryDay->SetParent(Panel1);
    EdEveryDay->OnKeyPress = [this](TObject*, char16_t& key) { EdEveryDayKeyPress(key); };
    EveryDayUpDown = new TUpDown(this);
    EveryDayUpDown->SetName(u"EveryDayUpDown");
    EveryDayUpDown->SetParent(Panel1);
    EveryDayUpDown->SetMin(kMinInterval);
    EveryDayUpDown->SetMax(kMaxInterval);
    EveryDayUpDown->SetIncrement(1);
    LbEveryDay2 = MakeLabel(Panel1, this, u"LbEveryDay2");

    LbCurrentWeek = MakeLabel(Panel1, this, u"LbCurrentWeek");
    LbCurrentWeek->SetBounds(0, kSecondRowTop + kScheduleRowHeight + kLabelGap, width, 14);

    CheckBoxList = new TCheckListBox(this);
    CheckBoxList->SetName(u"CheckBoxList");
    CheckBoxList->SetParent(Panel1);
    CheckBoxList->SetItemHeight(kScheduleItemHeight);
    // 7*18+8 = 134 pixels fits the seven weekdays. AdjustListHeight grows it to 12*18+8 = 224 for
    // months.
    CheckBoxList->SetBounds(0, kSecondRowTop + kScheduleRowHeight + kListGap, width, 7 * kScheduleItemHeight + 8);
    CheckBoxList->SetAnchors(akLeft | akTop | akRight);
    CheckBoxList->OnClickCheck = [this](TObject*) { CheckBoxListClickCheck(); };

    OnResize = [this](TObject*) { FrameResize(); };
    // Captions are still empty here, so Init repeats both calls once the texts are set.
    PlaceSecondRow();
    ApplyType(rule_.kind);
    CBType->SetItemIndex(0);
}

// Items are rebuilt from translated texts. The index picked in each list is saved before Clear and
// restored after, so calling Init after SetSchedule keeps the choices.
void TFrameSchedule::Init(HWND host)
{
    host_ = host;
    CBType->Items().Clear();
    CBType->Items().Add(Translate(17001, u"Not set"));
    CBType->Items().Add(Translate(17003, u"Weekly"));
    CBType->Items().Add(Translate(17004, u"Monthly") + u" (" + Translate(17011, u"Annually") + u")");
    CBType->Items().Add(Translate(17002, u"Regular"));
    // Clear drops the selection, so the type is picked again from the rule.
    CBType->SetItemIndex(TypeIndexOf(rule_.kind));

    // Before Init the list is empty and ItemIndex is -1. max() turns that into 0, "Every week".
    const int week = CBEveryWeek->ItemIndex();
    CBEveryWeek->Items().Clear();
    CBEveryWeek->Items().Add(Translate(17018, u"Every week"));
    CBEveryWeek->Items().Add(Translate(17019, u"Every odd week"));
    CBEveryWeek->Items().Add(Translate(17020, u"Every even week"));
    CBEveryWeek->SetItemIndex(std::max(week, 0));

    // 33 items: days 1..31 at indexes 0..30, "Last" at 31 and "Penultimate" at 32. intervalOrDay
    // is the index plus 1, so 32 stands for the last day and 33 for the penultimate.
    const int day = CBDayOfMonth->ItemIndex();
    CBDayOfMonth->Items().Clear();
    for (int d = 1; d <= 31; ++d)
        CBDayOfMonth->Items().Add(rtl::FromUtf8(std::to_string(d)));
    CBDayOfMonth->Items().Add(Translate(17023, u"Last"));
    CBDayOfMonth->Items().Add(Translate(78, u"Penultimate"));
    CBDayOfMonth->SetItemIndex(std::max(day, 0));

    LbMonthly->SetCaption(Translate(17010, u"day of the month(s)"));
    LbEveryDay1->SetCaption(Translate(17013, u"Every"));
    LbEveryDay2->SetCaption(Translate(17014, u"day(s)"));
    CBGhost->SetCaption(Translate(17027, u"Virtual (don't create entries)"));
    LbStart->SetCaption(Translate(17017, u"Start"));
    LbEnds->SetCaption(Translate(17016, u"End"));

    static constexpr struct {
        uint32_t id;
        const char16_t* text;
    } months[] = {{100, u"January"}, {101, u"February"}, {102, u"March"},     {103, u"April"},
                  {104, u"May"},     {105, u"June"},     {106, u"July"},      {107, u"August"},
                  {108, u"September"}, {109, u"October"}, {110, u"November"}, {111, u"December"}};
    // Month i goes to monthNames_[i], and ApplyType checks it from rule_.months[i], so the table's
    // order must follow the rule's months.
    for (size_t i = 0; i < monthNames_.size(); ++i)
        monthNames_[i] = Translate(months[i].id, months[i].text);
    static constexpr struct {
        uint32_t id;
        const char16_t* text;
    } days[] = {{200, u"Monday"}, {201, u"Tuesday"},  {202, u"Wednesday"}, {203, u"Thusday"},
                {204, u"Friday"}, {205, u"Saturday"}, {206, u"Sunday"}};
    // The same order rule holds for weekdays: dayNames_[i] matches rule_.weekdays[i], Monday
    // first.
    for (size_t i = 0; i < dayNames_.size(); ++i)
        dayNames_[i] = Translate(days[i].id, days[i].text);

    // Weeks are counted from the one that holds 1 January (index 0, an odd week).
    const bool oddWeek = kelbo::ADate::Today().WeekOfYear() % 2 == 0;
    LbCurrentWeek->SetCaption(oddWeek ? Translate(17021, u"Current week is odd")
                                      : Translate(17022, u"Current week is even"));
    LbCurrentWeek->Font().SetColor(clGrayText);
    LbCurrentWeek->Font().SetSize(8);

    // The new captions change the label widths that PlaceSecondRow reads. ApplyType refills the
    // check list, which was empty before the names were known.
    PlaceSecondRow();
    ApplyType(rule_.kind);
}

void TFrameSchedule::PlaceSecondRow()
{
    const int labelTop = kSecondRowTop + (kScheduleRowHeight - LbEveryDay1->Height()) / 2;
    // A narrow frame narrows the day list so that its label stays readable; narrower
    // still, the label takes a second line (the room below the row is free for a
    // monthly rule).
    LbMonthly->SetWordWrap(false);
    const int labelWidth = LbMonthly->Width();
    // Example: a client width of 300 and a label of 180 give clamp(112, 96, 140) = 112, with room
    // 180, so the label stays on one line. A width of 250 gives a day list of 96 and room 146, so
    // the label is cut to 146 and wraps.
    const int dayWidth = std::clamp(Panel1->ClientWidth() - 8 - labelWidth, kMinDayListWidth, kDayListWidth);
    CBDayOfMonth->SetWidth(dayWidth);
    const int room = Panel1->ClientWidth() - dayWidth - 8;
    // Room of 0 or less leaves the label at its own width rather than a width of zero or less.
    if (labelWidth > room && room > 0) {
        LbMonthly->SetWidth(room);
        LbMonthly->SetWordWrap(true);
    }
    // The label is centred on the 25-pixel row. A wrapped label taller than the row starts a
    // little above 33.
    LbMonthly->SetBounds(dayWidth + 8, kSecondRowTop + (kScheduleRowHeight - LbMonthly->Height()) / 2,
                         LbMonthly->Width(), LbMonthly->Height());
    LbEveryDay1->SetBounds(0, labelTop, LbEveryDay1->Width(), LbEveryDay1->Height());
    const int editLeft = LbEveryDay1->Width() + 8;
    EdEveryDay->SetBounds(editLeft, kSecondRowTop, 64, kScheduleRowHeight);
    // This is done after the edit is placed, so the up-down follows the edit's new position before
    // the second label reads its Left and Width.
    EveryDayUpDown->SetAssociate(EdEveryDay);
    LbEveryDay2->SetBounds(EveryDayUpDown->Left() + EveryDayUpDown->Width() + 8, labelTop, LbEveryDay2->Width(),
                           LbEveryDay2->Height());
}

// Storing the kind here is what GetSchedule, GetPreferredHeight and AdjustListHeight go by.
// srNotSet leaves only the type list visible.
void TFrameSchedule::ApplyType(uint8_t kind)
{
    rule_.kind = kind;
    GhostPanel->SetVisible(kind != kelbo::srNotSet);
    ActivityPanel->SetVisible(kind != kelbo::srNotSet);
    const bool weekly = kind == kelbo::srWeekly;
    const bool monthly = kind == kelbo::srMonthly;
    const bool regular = kind == kelbo::srRegular;
    CBEveryWeek->SetVisible(weekly);
    // The parity note shows only for odd or even weeks (index 1 or 2), not for every week.
    LbCurrentWeek->SetVisible(weekly && CBEveryWeek->ItemIndex() > 0);
    CheckBoxList->SetVisible(weekly || monthly);
    CBDayOfMonth->SetVisible(monthly);
    LbMonthly->SetVisible(monthly);
    LbEveryDay1->SetVisible(regular);
    EdEveryDay->SetVisible(regular);
    EveryDayUpDown->SetVisible(regular);
    LbEveryDay2->SetVisible(regular);
    // The list is rebuilt from rule_ on every call. Checks kept by CheckBoxListClickCheck
    // therefore come back after the user switches between weekly and monthly.
    if (weekly || monthly) {
        CheckBoxList->Items().Clear();
        if (weekly)
            for (size_t i = 0; i < dayNames_.size(); ++i) {
                CheckBoxList->Items().Add(dayNames_[i]);
                CheckBoxList->SetChecked(static_cast<int>(i), rule_.weekdays[i] != 0);
            }
        else
            for (size_t i = 0; i < monthNames_.size(); ++i) {
                CheckBoxList->Items().Add(monthNames_[i]);
                CheckBoxList->SetChecked(static_cast<int>(i), rule_.months[i] != 0);
            }
    }
}

void TFrameSchedule::SetSchedule(const TScheduleRule& rule)
{
    rule_ = rule;
    // The week index must be set before ApplyType, which reads it to show or hide the parity note.
    // An out-of-range selector such as 7 shows as 2.
    CBEveryWeek->SetItemIndex(std::clamp<int>(rule.weekSelector, 0, 2));
    ApplyType(rule.kind);
    CBType->SetItemIndex(TypeIndexOf(rule.kind));
    EdBeginDate->SetDate(rule.startDay.ToDateTime());
    EdEndDate->SetDate(rule.endDay.ToDateTime());
    EdEndDate->SetChecked(rule.hasEnd != 0);
    CBGhost->SetChecked(rule.virtualFlag != 0);
    if (rule.kind == kelbo::srMonthly)
        CBDayOfMonth->SetItemIndex(std::clamp<int>(rule.intervalOrDay - 1, 0, 32));
    else if (rule.kind == kelbo::srRegular)
        EveryDayUpDown->SetPosition(rule.intervalOrDay); // the edit follows, in range
    // Without a host (before Init) nothing is posted.
    if (host_)
        PostMessage(host_, UM_REFRESH, 0, 0);
}

int TFrameSchedule::ReadInterval() const
{
    std::string digits;
    for (char16_t c : EdEveryDay->Text())
        digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    const auto first = digits.find_first_not_of(' ');
    const auto last = digits.find_last_not_of(' ');
    // A text that is empty or all spaces gives the minimum, 1.
    if (first == std::string::npos)
        return kMinInterval;
    digits = digits.substr(first, last - first + 1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Example: a 20-digit number overflows and gives 10000, while the same number with a leading
    // '-' gives 1.
    if (error == std::errc::result_out_of_range)
        return digits[0] == '-' ? kMinInterval : kMaxInterval;
    // Trailing text such as "12a" stops the parse early, so it gives 1 rather than 12.
    if (error != std::errc() || end != digits.data() + digits.size())
        return kMinInterval;
    // " 12 " gives 12. "0" and "-5" are clamped up to 1, and 20000 is clamped down to 10000.
    return static_cast<int>(std::clamp<long long>(value, kMinInterval, kMaxInterval));
}

void TFrameSchedule::GetSchedule(TScheduleRule& rule)
{
    rule_.startDay = kelbo::ADate::FromDateTime(EdBeginDate->Date());
    rule_.endDay = kelbo::ADate::FromDateTime(EdEndDate->Date());
    rule_.hasEnd = EdEndDate->Checked() ? 1 : 0;
    rule_.virtualFlag = CBGhost->Checked() ? 1 : 0;
    switch (rule_.kind) {
    // ReadInterval stays within 1..10000, so the cast to uint16_t keeps the value.
    case kelbo::srRegular: rule_.intervalOrDay = static_cast<uint16_t>(ReadInterval()); break;
    case kelbo::srWeekly:
        rule_.weekSelector = static_cast<uint8_t>(std::max(CBEveryWeek->ItemIndex(), 0));
        // The bounds cover both the array and the list. If the list holds no items, as before
        // Init, the loaded flags stay.
        for (int i = 0; i < 7 && i < CheckBoxList->Items().Count(); ++i)
            rule_.weekdays[static_cast<size_t>(i)] = CheckBoxList->Checked(i) ? 1 : 0;
        break;
    case kelbo::srMonthly:
        // Index 30 stores 31, and "Last" at index 31 stores 32. No pick (-1) stores 1.
        rule_.intervalOrDay = static_cast<uint16_t>(std::max(CBDayOfMonth->ItemIndex(), 0) + 1);
        for (int i = 0; i < 12 && i < CheckBoxList->Items().Count(); ++i)
            rule_.months[static_cast<size_t>(i)] = CheckBoxList->Checked(i) ? 1 : 0;
        break;
    default: break;
    }
    // Fields that belong to other types come back as loaded or as last clicked.
    rule = rule_;
}

// With the design sizes (margins 8+8, second row ending at 33+25=58, ghost 32, dates 64, items
// 18), a weekly rule asks for 126+58+16+32+64+32 = 328. Monthly and any other kind take the
// default branch.
int TFrameSchedule::GetPreferredHeight() const
{
    const int m = Margins().Top + Margins().Bottom;
    const int r2 = CBEveryWeek->Top() + CBEveryWeek->Height();
    const int g = GhostPanel->Height();
    const int a = ActivityPanel->Height();
    const int h = CheckBoxList->ItemHeight();
    switch (rule_.kind) {
    // For srNotSet only the type list shows: 25+16+4 = 45 with the design sizes.
    case kelbo::srNotSet: return CBType->Height() + m + 4;
    case kelbo::srRegular: return r2 + m + g + a + 16;
    case kelbo::srWeekly: return 7 * h + r2 + m + g + a + 32;
    default: return 12 * h + r2 + m + g + a + 32;
    }
}

// Regular and unset rules leave the height alone, because the list is hidden for them.
void TFrameSchedule::AdjustListHeight()
{
    const int h = CheckBoxList->ItemHeight();
    if (rule_.kind == kelbo::srWeekly)
        CheckBoxList->SetHeight(7 * h + 8);
    else if (rule_.kind == kelbo::srMonthly)
        CheckBoxList->SetHeight(12 * h + 8);
}

void TFrameSchedule::CBTypeChange()
{
    const int index = CBType->ItemIndex();
    // -1 (nothing picked) and any index beyond the four kinds change nothing.
    if (index < 0 || index > 3)
        return;
    ApplyType(kKindOfType[index]);
    // The host resizes its panel from GetPreferredHeight for the new type.
    if (host_)
        PostMessage(host_, UM_REFRESH, 0, 0);
}

void TFrameSchedule::CBEveryWeekChange() { LbCurrentWeek->SetVisible(CBEveryWeek->ItemIndex() > 0); }

// Checks are copied into rule_ at once, so ApplyType can show them again after a change of type.
void TFrameSchedule::CheckBoxListClickCheck()
{
    const int count = CheckBoxList->Items().Count();
    if (rule_.kind == kelbo::srMonthly)
        for (int i = 0; i < 12 && i < count; ++i)
            rule_.months[static_cast<size_t>(i)] = CheckBoxList->Checked(i) ? 1 : 0;
    else if (rule_.kind == kelbo::srWeekly)
        for (int i = 0; i < 7 && i < count; ++i)
            rule_.weekdays[static_cast<size_t>(i)] = CheckBoxList->Checked(i) ? 1 : 0;
}

void TFrameSchedule::FrameResize()
{
    // The labels and pickers fill their cells of the grid, the check box its panel.
    for (TControl* c : {static_cast<TControl*>(LbStart), static_cast<TControl*>(LbEnds),
                        static_cast<TControl*>(EdBeginDate), static_cast<TControl*>(EdEndDate)})
        c->SetWidth(1000);
    // The check box spans the ghost panel's client width, so long captions are not cut short.
    CBGhost->SetWidth(GhostPanel->ClientWidth());
    // A change of width can change the day list's width and the wrapping of its label.
    PlaceSecondRow();
}

void TFrameSchedule::EdEveryDayKeyPress(char16_t& key)
{
    // Typing stops at four characters; a selection may be typed over.
    if (key < 0x20)
        return;
    // Example: "1234" with nothing selected keeps 4 characters, so the key is dropped. With two
    // characters selected, 2 are kept and the key is accepted. Control keys such as backspace were
    // let through above. Other characters are not refused here; ReadInterval turns such text into
    // 1.
    const int kept = static_cast<int>(EdEveryDay->Text().size()) - EdEveryDay->SelLength();
    if (kept >= kIntervalDigits)
        key = 0;
}
