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
#include "directories/AccountsFrame.h"
#include "shell/PageFrame.h"

#include <string>

class TDataBase;

class TCalendarViewFrame : public TPageFrame {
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

    // ---- steps (tests call them as the messages and clicks would)
    void Refresh();
    void RebuildAccountsMenu();
    void ApplyAccountsPanel();
    void BtAccountsClick();
    void BtAccountsMenuClick(vcl::TObject* sender);
    void BtShowHiddenAccountsClick();
    void LeftSplitterMoved();
    void LeftSplitterCanResize(int& newSize, bool& accept);

    bool Bound() const { return bound_; }
    bool AccountsPanelVisible() const { return accountsPanelVisible_; }
    bool ShowHiddenAccounts() const { return showHiddenAccounts_; }
    const std::u16string& Section() const { return section_; }
    // The accounts listed in the Accounts menu, in menu order.
    const std::vector<kelbo::TAccount>& MenuAccounts() const { return accountsMenu_.Accounts(); }

    static constexpr int kMaxAccountsPanelWidth = TAccountsSidePanel::kMaxWidth;

    vcl::TPanel* TopPanel = nullptr;
    vcl::TToolBar* AccountToolBar = nullptr;
    vcl::TToolButton* BtAccounts = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* FiltersPanel = nullptr;
    TCalendarFiltersFrame* CalendarFiltersFrame1 = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    TAccountsFrame* AccountsFrame1 = nullptr;
    vcl::TSplitter* LeftSplitter = nullptr;
    vcl::TPanel* CalendarPanel = nullptr;
    TCalendarFrame* CalendarFrame1 = nullptr;
    vcl::TPopupMenu* AccountsMenu = nullptr;
    vcl::TImageList* PageIcons = nullptr;

private:
    bool Ready() const;
    TAccountsSidePanel SidePanel() const;

    std::u16string section_ = u"CalendarView";
    TDataBase* db_ = nullptr;
    bool bound_ = false;
    bool accountsPanelVisible_ = false;
    bool showHiddenAccounts_ = false;
    TAccountsMenu accountsMenu_;
    std::u16string textHiddenAccounts_ = u"Hidden accounts";
    std::u16string textAll_ = u"<all>";
    std::u16string textPrintTitle_ = u"Kelbo Personal Finance report";
};
