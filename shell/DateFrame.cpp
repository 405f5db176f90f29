/*
 * Implements the period arithmetic of namespace period, the period selector frame and the
 * custom-interval dialog. The period functions turn day numbers into month indexes (12 * year +
 * month - 1) and back through the rtl civil-date helpers. The frame keeps the period as two
 * date-time values, and every command builds a new pair of days and hands it to ChangePeriod.
 * ChangePeriod orders the pair, rewrites the range button's caption and, when the frame is bound
 * and asked to notify, posts UM_REFRESH to the owner window. Init must run before SetPeriod and
 * Localize, which do nothing until the frame is bound; Detach unbinds it. BtCustomClick opens
 * TFormCalendar modally and takes its whole-day result.
 */
#include "shell/DateFrame.h"

#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using kelbo::ADate;

namespace {

constexpr int kStepButtonWidth = 30;
// Width in pixels that Resize leaves to the controls in narrow mode; the rest of the frame becomes
// the panel's right margin.
constexpr int kNarrowWidth = 300;

// Day number of the first day of a month counted from year 0 (month index = 12 *
// year + month - 1), and of its last day.
ADate FirstOfMonthIndex(int64_t index)
{
    // FloorDiv and FloorMod keep the month in 1..12 for negative indexes too: index -1 gives year
    // -1 and month 12.
    const int64_t year = rtl::FloorDiv(index, 12);
    const int month = static_cast<int>(rtl::FloorMod(index, 12)) + 1;
    return ADate(static_cast<int32_t>(rtl::DaysFromCivil(year, month, 1)));
}
ADate LastOfMonthIndex(int64_t index)
{
    const int64_t year = rtl::FloorDiv(index, 12);
    const int month = static_cast<int>(rtl::FloorMod(index, 12)) + 1;
    // The last day comes from DaysInMonth, so an index in February of a leap year ends on the
    // 29th.
    return ADate(static_cast<int32_t>(rtl::DaysFromCivil(year, month, rtl::DaysInMonth(year, month))));
}
int64_t MonthIndex(ADate day)
{
    const rtl::CivilDate c = rtl::CivilFromDays(day.value);
    // Inverse of FirstOfMonthIndex: any day of March 2024 gives 2024 * 12 + 2 = 24290.
    return int64_t{c.year} * 12 + (c.month - 1);
}
bool IsFirstOfMonth(ADate day) { return rtl::CivilFromDays(day.value).day == 1; }
bool IsLastOfMonth(ADate day)
{
    const rtl::CivilDate c = rtl::CivilFromDays(day.value);
    return c.day == rtl::DaysInMonth(c.year, c.month);
}
// Day numbers stay inside the 32-bit range of a date whatever a step asks.
ADate Clamped(int64_t days)
{
    // A step of a long period can leave the int32 range of ADate; clamping stops the cast from
    // wrapping.
    return ADate(static_cast<int32_t>(std::clamp<int64_t>(days, INT32_MIN, INT32_MAX)));
}
ADate Today() { return ADate(static_cast<int32_t>(rtl::TodayDays())); }

} // namespace

namespace period {

std::pair<ADate, ADate> Step(ADate from, ADate to, int direction)
{
    // A reversed pair is ordered first, so the length computed below is never negative.
    if (from > to)
        std::swap(from, to);
    const int sign = direction < 0 ? -1 : 1;
    // Whole months step by their count, and the last day is computed per month: 1 Jan to 31 Mar,
    // forward, gives 1 Apr to 30 Jun.
    if (IsFirstOfMonth(from) && IsLastOfMonth(to)) {
        const int64_t first = MonthIndex(from);
        const int64_t last = MonthIndex(to);
        const int64_t months = (last - first + 1) * sign;
        return {FirstOfMonthIndex(first + months), LastOfMonthIndex(last + months)};
    }
    // Other periods step by their length in days, both ends included: the 10th to the 16th is 7
    // days, so forward gives the 17th to the 23rd.
    const int64_t days = (int64_t{to.value} - from.value + 1) * sign;
    return {Clamped(from.value + days), Clamped(to.value + days)};
}

std::pair<ADate, ADate> WeekOf(ADate day, int firstDayOfWeek)
{
    if (firstDayOfWeek < 0 || firstDayOfWeek > 6)
        firstDayOfWeek = 0;
    // FloorMod keeps the step back in 0..6 when the weekday is below the first day: weekday 1 with
    // first day 3 goes back 5 days.
    const int back = static_cast<int>(rtl::FloorMod(rtl::WeekdayFromDays(day.value) - firstDayOfWeek, 7));
    const ADate first(day.value - back);
    return {first, ADate(first.value + 6)};
}

std::pair<ADate, ADate> MonthOf(ADate day)
{
    const int64_t m = MonthIndex(day);
    return {FirstOfMonthIndex(m), LastOfMonthIndex(m)};
}

std::pair<ADate, ADate> QuarterOf(ADate day)
{
    const int64_t m = MonthIndex(day);
    // Index multiples of 3 are January, April, July and October, so May (remainder 1) goes back
    // one month to April.
    const int64_t first = m - rtl::FloorMod(m, 3);
    return {FirstOfMonthIndex(first), LastOfMonthIndex(first + 2)};
}

std::pair<ADate, ADate> YearOf(ADate day)
{
    const int64_t m = MonthIndex(day);
    const int64_t first = m - rtl::FloorMod(m, 12);
    return {FirstOfMonthIndex(first), LastOfMonthIndex(first + 11)};
}

} // namespace period

// ---- TDateFrame ---------------------------------------------------------------------

TDateFrame::TDateFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"DateFrame1");
    SetBounds(0, 0, 300, 30);
    // Twelve entries from the start; Localize fills them with translated month names.
    monthNames_.assign(12, std::u16string());

    // Images 0 and 1 are the step arrows, 2 to 8 the menu icons.
    IconsSet = TImageList::FromIconSet(this, u"IconsSet", u"PeriodIcons");

    DefIntervalMenu = new TPopupMenu(this);
    DefIntervalMenu->SetName(u"DefIntervalMenu");
    DefIntervalMenu->SetImages(IconsSet);
    // Builds one menu item; a null handler leaves OnClick unset, which the "-" separator N1 uses.
    auto item = [this](const std::u16string& name, const std::u16string& caption, int image,
                       void (TDateFrame::*handler)()) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetImageIndex(image);
        if (handler)
            i->OnClick = [this, handler](TObject*) { (this->*handler)(); };
        DefIntervalMenu->Items()->Add(i);
        return i;
    };
    BtDay = item(u"BtDay", u"Day", 2, &TDateFrame::BtDayClick);
    BtWeek = item(u"BtWeek", u"Week", 3, &TDateFrame::BtWeekClick);
    BtMonth = item(u"BtMonth", u"Month", 4, &TDateFrame::BtMonthClick);
    BtQuarter = item(u"BtQuarter", u"Quarter", 5, &TDateFrame::BtQuarterClick);
    BtYear = item(u"BtYear", u"Year", 6, &TDateFrame::BtYearClick);
    BtAll = item(u"BtAll", u"All", 7, &TDateFrame::BtAllClick);
    N1 = item(u"N1", u"-", -1, nullptr);
    BtCustom = item(u"BtCustom", u"Custom", 8, &TDateFrame::BtCustomClick);

    DatePanel = new TPanel(this);
    DatePanel->SetName(u"DatePanel");
    DatePanel->SetParent(this);
    DatePanel->SetAlign(TAlign::alClient);
    DatePanel->SetBevelOuter(TBevelCut::bvNone);

    BtPrev = new TSpeedButton(this);
    BtPrev->SetName(u"BtPrev");
    BtPrev->SetParent(DatePanel);
    BtPrev->SetAlign(TAlign::alLeft);
    BtPrev->SetWidth(kStepButtonWidth);
    BtPrev->SetImages(IconsSet);
    BtPrev->SetImageIndex(0);
    BtPrev->OnClick = [this](TObject*) { BtPrevClick(); };

    BtNext = new TSpeedButton(this);
    BtNext->SetName(u"BtNext");
    BtNext->SetParent(DatePanel);
    BtNext->SetAlign(TAlign::alRight);
    BtNext->SetWidth(kStepButtonWidth);
    BtNext->SetImages(IconsSet);
    BtNext->SetImageIndex(1);
    BtNext->OnClick = [this](TObject*) { BtNextClick(); };

    // Prev and Next take the edges; the range button fills the space between them.
    BtRange = new TButton(this);
    BtRange->SetName(u"BtRange");
    BtRange->SetParent(DatePanel);
    BtRange->SetAlign(TAlign::alClient);
    BtRange->SetTabStop(false);
    BtRange->OnClick = [this](TObject*) { BtRangeClick(); };
}

void TDateFrame::Init(HWND owner, bool narrowPanel)
{
    // Only the first call binds; later calls change neither the owner nor the narrow option.
    if (bound_)
        return;
    owner_ = owner;
    narrow_ = narrowPanel;
    monthNames_.assign(12, std::u16string());
    bound_ = true;
    // Applies the narrow margin at once instead of waiting for the next resize.
    Resize();
}

void TDateFrame::SetPeriod(ADate from, ADate to)
{
    if (!bound_)
        return;
    TDataBase& db = GetDatabase();
    // A closed database or an out-of-range header value gives 0.
    const int day = db.IsOpen() ? db.header.firstDayOfWeek : 0;
    firstDayOfWeek_ = day >= 0 && day <= 6 ? day : 0;
    // Passes false for notify, so loading a period never posts UM_REFRESH.
    ChangePeriod(false, from.ToDateTime(), to.ToDateTime());
}

void TDateFrame::Detach()
{
    owner_ = 0;
    bound_ = false;
}

void TDateFrame::Localize()
{
    if (!bound_)
        return;
    BtDay->SetCaption(Translate(21012, u"Day"));
    BtWeek->SetCaption(Translate(21011, u"Week"));
    BtMonth->SetCaption(Translate(21013, u"Month"));
    BtQuarter->SetCaption(Translate(21014, u"Quarter"));
    BtYear->SetCaption(Translate(21015, u"Year"));
    BtAll->SetCaption(Translate(18024, u"All"));
    BtCustom->SetCaption(Translate(1051, u"Custom"));
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    for (size_t i = 0; i < 12; ++i)
        monthNames_[i] = Translate(static_cast<uint32_t>(100 + i), formats.longMonthNames[i]);
    ShowRange();
}

void TDateFrame::HandleAction(int command)
{
    if (command == 5)
        BtPrevClick();
    else if (command == 6)
        BtNextClick();
}

void TDateFrame::ChangePeriod(bool notify, double from, double to)
{
    // The test runs before the swap, so it compares the values as passed.
    if (from == begin_ && to == end_)
        return;
    if (from > to)
        std::swap(from, to);
    begin_ = from;
    end_ = to;
    ShowRange();
    // The caption updates even while unbound; only the message depends on binding.
    if (bound_ && notify)
        PostMessage(owner_, UM_REFRESH, 0, 0);
}

void TDateFrame::ChangePeriod(bool notify, std::pair<ADate, ADate> days)
{
    ChangePeriod(notify, days.first.ToDateTime(), days.second.ToDateTime());
}

void TDateFrame::ShowRange()
{
    BtRange->SetCaption(FormatPeriod(begin_, end_, monthNames_, GetSettingsStorage().FormatSettings));
}

void TDateFrame::BtDayClick() { ChangePeriod(true, {Today(), Today()}); }
void TDateFrame::BtWeekClick() { ChangePeriod(true, period::WeekOf(Today(), firstDayOfWeek_)); }
void TDateFrame::BtMonthClick() { ChangePeriod(true, period::MonthOf(Today())); }
void TDateFrame::BtQuarterClick() { ChangePeriod(true, period::QuarterOf(Today())); }
void TDateFrame::BtYearClick() { ChangePeriod(true, period::YearOf(Today())); }

void TDateFrame::BtAllClick()
{
    TDataBase& db = GetDatabase();
    // With the database closed the period shrinks to today alone.
    const ADate first = db.IsOpen() ? db.GetFirstTransactionDate() : Today();
    ChangePeriod(true, {first, Today()});
}

void TDateFrame::BtCustomClick()
{
    double from = begin_;
    double to = end_;
    TObjectPtr<TFormCalendar> dialog(new TFormCalendar(this));
    // Cancel or a reversed choice in the dialog leaves the period untouched.
    if (dialog->Execute(from, to))
        ChangePeriod(true, from, to);
}

void TDateFrame::BtRangeClick()
{
    // The menu opens at the mouse position, not below the button.
    const TPoint p = Screen->CursorPos();
    DefIntervalMenu->SetPopupComponent(BtRange);
    DefIntervalMenu->Popup(p.X, p.Y);
}

void TDateFrame::BtPrevClick() { ChangePeriod(true, period::Step(FromDay(), ToDay(), -1)); }
void TDateFrame::BtNextClick() { ChangePeriod(true, period::Step(FromDay(), ToDay(), 1)); }

void TDateFrame::Resize()
{
    TFrame::Resize();
    // Resize can run before DatePanel is created, and wide frames use no margin at all.
    if (!narrow_ || !DatePanel)
        return;
    // The controls keep at most 300 pixels at the left of the frame.
    const int right = std::max(Width() - kNarrowWidth, 0);
    const TMargins& m = DatePanel->Margins();
    // Margins are written only when they differ from the wanted ones.
    if (!DatePanel->AlignWithMargins() || m.Right != right) {
        DatePanel->SetMargins(0, 0, right, 0);
        DatePanel->SetAlignWithMargins(true);
    }
}

// ---- TFormCalendar ------------------------------------------------------------------

TFormCalendar::TFormCalendar(TComponent* owner) : TForm(owner)
{
    SetName(u"FormCalendar");
    SetCaption(Translate(13001, u"Custom Interval"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    SetClientWidth(532);
    SetClientHeight(280);

    LbBegin = new TLabel(this);
    LbBegin->SetName(u"LbBegin");
    LbBegin->SetParent(this);
    LbBegin->SetBounds(16, 12, 200, 17);
    LbBegin->SetCaption(Translate(13002, u"Begin"));

    CalendarBegin = new TMonthCalendar(this);
    CalendarBegin->SetName(u"CalendarBegin");
    CalendarBegin->SetParent(this);
    CalendarBegin->SetBounds(16, 34, 290, 200);

    LbEnd = new TLabel(this);
    LbEnd->SetName(u"LbEnd");
    LbEnd->SetParent(this);
    LbEnd->SetBounds(314, 12, 200, 17);
    LbEnd->SetCaption(Translate(13003, u"End"));

    CalendarEnd = new TMonthCalendar(this);
    CalendarEnd->SetName(u"CalendarEnd");
    CalendarEnd->SetParent(this);
    CalendarEnd->SetBounds(314, 34, 290, 200);

    BtOk = new TButton(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    BtOk->SetCaption(Translate(1, u"OK"));
    BtOk->SetModalResult(mrOk);
    BtOk->SetDefault(true);

    OnActivate = [this](TObject*) { FormActivate(); };
    // Called once here so the size is right before the first show, and again on each activation.
    FormActivate();
}

void TFormCalendar::FormActivate()
{
    // Two calendars side by side with 16 pixels around and between them, OK below;
    // the window stays centred where it was.
    const int oldWidth = Width();
    // With two calendars 290 wide, the client area is 612 wide and the end calendar and its label
    // start at 314.
    SetClientWidth(CalendarBegin->Width() + CalendarEnd->Width() + 32);
    SetClientHeight(CalendarBegin->Top() + CalendarBegin->Height() + 49);
    const int half = ClientWidth() / 2;
    CalendarEnd->SetLeft(half + 8);
    LbEnd->SetLeft(half + 8);
    BtOk->SetBounds(ClientWidth() - 16 - 90, ClientHeight() - 38, 90, 28);
    // Moving left by half the growth keeps the window's centre in place.
    SetLeft(Left() - (Width() - oldWidth) / 2);
}

bool TFormCalendar::Execute(double& begin, double& end)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    CalendarBegin->SetDate(begin);
    CalendarEnd->SetDate(end);
    if (ShowModal() != mrOk)
        return false;
    // floor drops any time part, so both dates are whole days.
    const double from = std::floor(CalendarBegin->Date());
    const double to = std::floor(CalendarEnd->Date());
    // A reversed choice returns false and leaves both arguments unchanged.
    if (to < from)
        return false;
    begin = from;
    end = to;
    return true;
}
