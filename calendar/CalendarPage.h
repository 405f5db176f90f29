#pragma once
// The Calendar page of the main window (page 2): the calendar tool bar on top, the
// accounts tree at the left (shown or hidden by the Accounts button, whose arrow drops
// a menu of the accounts) and the month grid filling the rest.
//
// The page owns no data. Every UM_REFRESH (from the tool bar, the accounts tree, the
// grid or the page itself) becomes one fill of the grid: the accounts selected in the
// tree in their common currency, the tool bar's view, cash flow, balance, cell height,
// grouping, status filters and period; then the tree shows its balances up to the
// period's last day.
//
// Settings: "CalendarView" / "AccountsPanelVisible" (written at SaveSettings),
// "Accounts" / "ShowHiddenAccounts" (shared with the other account lists, written at
// once from the Accounts menu), the settings store's accounts panel width (at most
// 400). The tool bar keeps its keys in "CalendarView_Filters", the grid's filter bar
// in "CalendarView_Calendar_Filters".
#include "calendar/CalendarFrame.h"
#include "calendar/CalendarToolBar.h"
#include "directories/AccountsPage.h"

#include <string>

class TCalendarViewFrame : public TAccountsPageFrame {
public:
    explicit TCalendarViewFrame(vcl::TComponent* owner);

    // ---- page protocol
    void Init() override;
    void Localize() override;
    void Activate() override;
    // The grid first (3 opens the current day), then the tool bar (5 and 6 step the
    // period, 7 shows or hides the grid's filter bar); 1, 2 and 4 do nothing.
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // ---- steps (tests call them as the messages and clicks would; the Accounts
    // button's, menu's and splitter's are TAccountsPageFrame's)
    void Refresh();
    void ApplyAccountsPanel();

    bool Bound() const { return bound_; }

    TCalendarFiltersFrame* CalendarFiltersFrame1 = nullptr;
    vcl::TPanel* CalendarPanel = nullptr;
    TCalendarFrame* CalendarFrame1 = nullptr;

private:
    kelbo::ADate BalanceDay() const override;

    std::u16string textPrintTitle_ = u"Kelbo Personal Finance report";
};
