#pragma once
// The period selector of the pages' tool bars (TDateFrame) and the small "Custom
// Interval" dialog (TFormCalendar).
//
// The selector shows the period on a wide button between a previous and a next
// button; the wide button opens a menu of standard periods (Day, Week, Month,
// Quarter, Year, All, Custom). Every change the user makes posts UM_REFRESH to the
// window given at Init; the host then reads Begin()/End() (or FromDay()/ToDay()).
// SetPeriod never notifies. The frame keeps no period kind: every command works from
// the two dates alone (whole months step by their number of months, anything else by
// its number of days).
//
//     DateFrame1->Init(Handle(), true);
//     DateFrame1->Localize();
//     DateFrame1->SetPeriod(db.PeriodFrom, db.PeriodTo);
#include "model/ADate.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <utility>
#include <vector>

namespace period {

// The period moved one step back (direction -1) or forward (+1): a period of whole
// months (first day of a month to the last day of a month) by its number of months,
// any other by its number of days.
std::pair<kelbo::ADate, kelbo::ADate> Step(kelbo::ADate from, kelbo::ADate to, int direction);
// The week of the day that starts on the given first day (0 Monday .. 6 Sunday; other
// values count as Monday): its first and last day.
std::pair<kelbo::ADate, kelbo::ADate> WeekOf(kelbo::ADate day, int firstDayOfWeek);
std::pair<kelbo::ADate, kelbo::ADate> MonthOf(kelbo::ADate day);
std::pair<kelbo::ADate, kelbo::ADate> QuarterOf(kelbo::ADate day);
std::pair<kelbo::ADate, kelbo::ADate> YearOf(kelbo::ADate day);

} // namespace period

class TDateFrame : public vcl::TFrame {
public:
    explicit TDateFrame(vcl::TComponent* owner);

    // Binds the frame once to the window told of the user's changes; with the narrow
    // option the controls keep at most 300 pixels at the left of the frame.
    void Init(vcl::HWND owner, bool narrowPanel);
    // Shows the period (swapped when reversed) without telling the owner; only while
    // bound. Takes the first day of the week from the open database.
    void SetPeriod(kelbo::ADate from, kelbo::ADate to);
    void Detach();
    bool Bound() const { return bound_; }
    // Menu captions, month names and the range text; only while bound.
    void Localize();
    // 5 previous period, 6 next period; other codes are ignored.
    void HandleAction(int command);
    // The one place the period changes (date-time values, whole days); nothing when
    // both equal the current ones; posts UM_REFRESH when bound and asked to.
    void ChangePeriod(bool notify, double from, double to);

    // The period as date-time values and as day numbers.
    double Begin() const { return begin_; }
    double End() const { return end_; }
    kelbo::ADate FromDay() const { return kelbo::ADate::FromDateTime(begin_); }
    kelbo::ADate ToDay() const { return kelbo::ADate::FromDateTime(end_); }
    int FirstDayOfWeek() const { return firstDayOfWeek_; }

    // Handlers.
    void BtDayClick();
    void BtWeekClick();
    void BtMonthClick();
    void BtQuarterClick();
    void BtYearClick();
    void BtAllClick();
    void BtCustomClick();
    void BtRangeClick();
    void BtPrevClick();
    void BtNextClick();

    vcl::TPanel* DatePanel = nullptr;
    vcl::TSpeedButton* BtPrev = nullptr;
    vcl::TButton* BtRange = nullptr;
    vcl::TSpeedButton* BtNext = nullptr;
    vcl::TPopupMenu* DefIntervalMenu = nullptr;
    vcl::TMenuItem* BtDay = nullptr;
    vcl::TMenuItem* BtWeek = nullptr;
    vcl::TMenuItem* BtMonth = nullptr;
    vcl::TMenuItem* BtQuarter = nullptr;
    vcl::TMenuItem* BtYear = nullptr;
    vcl::TMenuItem* BtAll = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* BtCustom = nullptr;
    vcl::TImageList* IconsSet = nullptr;

protected:
    void Resize() override;

private:
    void ChangePeriod(bool notify, std::pair<kelbo::ADate, kelbo::ADate> days);
    void ShowRange();

    vcl::HWND owner_ = 0;
    bool bound_ = false;
    bool narrow_ = false;
    double begin_ = 0;
    double end_ = 0;
    int firstDayOfWeek_ = 0;
    std::vector<std::u16string> monthNames_;
};

// The "Custom Interval" dialog: two month calendars, OK; closing it cancels.
class TFormCalendar : public vcl::TForm {
public:
    explicit TFormCalendar(vcl::TComponent* owner);
    // True after OK with an end not before the begin: both dates, whole days, are
    // returned; otherwise false and both stay as they were.
    bool Execute(double& begin, double& end);

    vcl::TLabel* LbBegin = nullptr;
    vcl::TMonthCalendar* CalendarBegin = nullptr;
    vcl::TLabel* LbEnd = nullptr;
    vcl::TMonthCalendar* CalendarEnd = nullptr;
    vcl::TButton* BtOk = nullptr;

private:
    void FormActivate();
};
