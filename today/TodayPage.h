#pragma once
// The Today page of the main window: the user's money at a glance. At the left a
// small month calendar, a summary box (overall balance, loans and their total, all in
// the default currency) and the shown currencies with their rates to the default
// currency; at the right the Today tool bar and below it the transactions or the
// events and tasks of the tool bar's period.
//
// The page owns no data: every UM_REFRESH (from the tool bar, the lists, the calendar
// or the page itself) computes the summary again and refills the calendar and the
// current list.
//
// Settings, section "TodayView": "LeftPanelWidth" (written at once when the splitter
// moves, at most 400), "CalendarPanelVisible" and "CalendarCurrentMonth" (written at
// SaveSettings); "Accounts" / "ShowHiddenAccounts" is read (the Transactions page
// writes it). The embedded frames keep theirs under "TodayView_Filters",
// "TodayView_Transactions", "TodayView_Events" and "TodayView_Calendar".
//
// The month calendar and the events list come from their makers
// (listview/CalendarPanels.h); without one, that place stays empty.
#include "listview/CalendarPanels.h"
#include "model/Directory.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/PageFrame.h"
#include "today/TodayToolBar.h"
#include "transactions/ListsPage.h"
#include "transactions/TransactionsFrame.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TDataBase;

class TTodayViewFrame : public TPageFrame {
public:
    explicit TTodayViewFrame(vcl::TComponent* owner);

    // ---- page protocol
    void Init() override;
    void Localize() override;
    void Activate() override;
    // 5 and 6 move the period; 1..4 reach the current list; 7 also shows or hides the
    // current list's filter bar.
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // ---- steps (tests call them as the messages and clicks would)
    void Refresh();
    void ApplyCalendarPanel();
    void LayoutCalendarPanel();
    void BtCalendarClick();
    void BtCurrentMonthClick();
    void LeftSplitterMoved();
    void LeftSplitterCanResize(int& newSize, bool& accept);
    void SummaryPBPaint();
    void LBCurrenciesDrawItem(int index, const vcl::TRect& rect);

    // The transactions view: Transactions is checked in the tool bar (else the events
    // view).
    bool TransactionsView() const;
    // The calendar's period: today's month with "Current month", else the tool bar's.
    std::pair<kelbo::ADate, kelbo::ADate> CalendarPeriod() const;

    bool Bound() const { return bound_; }
    bool CalendarPanelVisible() const { return calendarPanelVisible_; }
    bool ShowHiddenAccounts() const { return showHiddenAccounts_; }
    double OverallBalance() const { return overallBalance_; }
    double LoansAmount() const { return loansAmount_; }
    const std::vector<kelbo::TCurrency>& Currencies() const { return currencies_; }
    const std::u16string& Section() const { return section_; }
    // The rate text of a currency's row: empty for the default currency.
    std::u16string RateText(const kelbo::TCurrency& currency) const;

    static constexpr int kMaxLeftPanelWidth = 400;
    static constexpr int kSummaryRowHeight = 30;

    vcl::TPanel* TopPanel = nullptr;
    vcl::TToolBar* AccountToolBar = nullptr;
    vcl::TToolButton* BtCalendar = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    TTodayFiltersFrame* TodayFiltersFrame1 = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TPanel* CalendarPanel = nullptr;
    vcl::TSplitter* CalendarSplitter = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TPaintBox* SummaryPB = nullptr;
    vcl::TListBox* LBCurrencies = nullptr;
    vcl::TSplitter* LeftSplitter = nullptr;
    vcl::TPanel* TransactionsPanel = nullptr;
    TTransactionsFrame* TransactionsFrame1 = nullptr;
    vcl::TPopupMenu* CalendarMenu = nullptr;
    vcl::TMenuItem* BtCurrentMonth = nullptr;
    vcl::TImageList* PageIcons = nullptr;
    vcl::TImageList* SummaryImages = nullptr;
    // The month grid and the events list; null without their makers.
    calendarpanels::IMonthCalendar* CalendarFrame1 = nullptr;
    calendarpanels::IEventsList* EventsFrame1 = nullptr;

private:
    bool Ready() const;
    // The two lists, the transactions list shown while TransactionsView.
    listspage::TLists Lists();
    void ComputeSummary();
    void RefreshCalendar();
    void RefreshTransactions();
    void RefreshEvents();

    std::u16string section_ = u"TodayView";
    TDataBase* db_ = nullptr;
    bool bound_ = false;
    bool calendarPanelVisible_ = true;
    bool showHiddenAccounts_ = false;
    double overallBalance_ = 0;
    double loansAmount_ = 0;
    std::vector<kelbo::TCurrency> currencies_;
    std::u16string textOverall_ = u"Overall balance";
    std::u16string textLoans_ = u"Loans (summary)";
    std::u16string textTotal_ = u"Total";
    std::u16string textPrintTitle_ = u"Kelbo Personal Finance report";
};
