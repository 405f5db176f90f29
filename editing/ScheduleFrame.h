#pragma once
// TFrameSchedule: the recurrence editor of scheduled transactions and events. It edits
// one TScheduleRule: the type (not set, weekly, monthly or annual, every N days), its
// interval or day of the month, the weekdays or months it fires on, the parity of the
// weeks, the start, the optional end and the "virtual" flag. It holds no database and
// stores nothing: the host loads a rule, reads it back when it saves, and lays itself
// out again when the frame posts UM_REFRESH (only after SetSchedule and after the user
// chose another type).
//
//     ScheduleFrame = new TFrameSchedule(SchedulePanel);   // owner and parent: the panel
//     ScheduleFrame->SetParent(SchedulePanel);
//     ScheduleFrame->SetAlign(vcl::TAlign::alClient);
//     ScheduleFrame->Init(Handle());                       // once
//     ScheduleFrame->SetSchedule(entry.rule);              // posts UM_REFRESH
//     // on UM_REFRESH and when the panel is expanded:
//     SchedulePanel->SetClientHeight(ScheduleFrame->GetPreferredHeight());
//     ScheduleFrame->AdjustListHeight();
//     // when saving:
//     ScheduleFrame->GetSchedule(entry.rule);
#include "model/ScheduleRule.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <array>
#include <cstdint>
#include <string>

class TFrameSchedule : public vcl::TFrame {
public:
    // The range of the interval of a rule of every N days.
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 10000;
    // Characters the user may type into the interval.
    static constexpr int kIntervalDigits = 4;

    explicit TFrameSchedule(vcl::TComponent* owner);

    // Binds the frame to its host (the target of UM_REFRESH) and sets every caption;
    // the parity label says whether today's week is odd or even.
    void Init(vcl::HWND host);
    // Shows the rule and posts UM_REFRESH to the host. Values out of range are shown
    // at the nearer end of their range (they are stored as shown).
    void SetSchedule(const kelbo::TScheduleRule& rule);
    // Writes the rule shown into the record. Fields of other types keep what was
    // loaded; the interval of a rule of every N days comes back in 1..10000 (a text
    // that is not a whole number, empty or 0 gives 1).
    void GetSchedule(kelbo::TScheduleRule& rule);
    // The type chosen (a ScheduleRuleKind); hosts disable their own date while it is
    // not srNotSet.
    uint8_t Kind() const { return rule_.kind; }
    // The client height the host gives its panel for the current type.
    int GetPreferredHeight() const;
    // Sizes the weekday or month list for the current type.
    void AdjustListHeight();

    // Handlers.
    void CBTypeChange();
    void CBEveryWeekChange();
    void CheckBoxListClickCheck();
    void FrameResize();
    void EdEveryDayKeyPress(char16_t& key);

    vcl::TPanel* Panel1 = nullptr;
    vcl::TComboBox* CBType = nullptr;
    vcl::TComboBox* CBEveryWeek = nullptr;
    vcl::TLabel* LbCurrentWeek = nullptr;
    vcl::TComboBox* CBDayOfMonth = nullptr;
    vcl::TLabel* LbMonthly = nullptr;
    vcl::TLabel* LbEveryDay1 = nullptr;
    vcl::TEdit* EdEveryDay = nullptr;
    vcl::TUpDown* EveryDayUpDown = nullptr;
    vcl::TLabel* LbEveryDay2 = nullptr;
    vcl::TCheckListBox* CheckBoxList = nullptr;
    vcl::TPanel* GhostPanel = nullptr;
    vcl::TCheckBox* CBGhost = nullptr;
    vcl::TGridPanel* ActivityPanel = nullptr;
    vcl::TLabel* LbStart = nullptr;
    vcl::TDateTimePicker* EdBeginDate = nullptr;
    vcl::TLabel* LbEnds = nullptr;
    vcl::TDateTimePicker* EdEndDate = nullptr;

private:
    // Shows the controls of a type and fills the list with its weekdays or months.
    void ApplyType(uint8_t kind);
    void PlaceSecondRow();
    // The interval typed, limited to its range.
    int ReadInterval() const;

    vcl::HWND host_ = 0;
    kelbo::TScheduleRule rule_;
    std::array<std::u16string, 12> monthNames_;
    std::array<std::u16string, 7> dayNames_;
};
