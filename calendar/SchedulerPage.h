#pragma once
// The Scheduler page of the main window (page 6): the scheduler tool bar on top and,
// below it, either the scheduled transactions (the transactions list in its
// scheduled-list mode) or the scheduled events and tasks (the events list in its
// scheduled mode), as the tool bar's View menu chooses; the other list is hidden and
// keeps its rows until it is shown and refilled.
//
// The page owns no data and has no period. Every UM_REFRESH (from the tool bar, either
// list or the page itself) refills the visible list once: its group rows and grouping
// from the tool bar, and the active or stopped schedules while the tool bar's status
// filter is on.
//
// Settings: the tool bar keeps its keys in "SchedulerView_Filters", the lists theirs
// in "SchedulerView_Transactions" and "SchedulerView_Events". The events list comes
// from its maker (listview/CalendarPanels.h); without one, the events view is empty.
#include "calendar/SchedulerToolBar.h"
#include "listview/CalendarPanels.h"
#include "shell/PageFrame.h"
#include "transactions/ListsPage.h"
#include "transactions/TransactionsFrame.h"

#include <string>

class TSchedulerViewFrame : public TPageFrame {
public:
    explicit TSchedulerViewFrame(vcl::TComponent* owner);

    // ---- page protocol
    void Init() override;
    void Localize() override;
    void Activate() override;
    // The tool bar (7 shows or hides the visible list's filter bar), then the visible
    // list (1 add, 2 copy, 3 edit, 4 delete).
    void HandleAction(int command) override;
    // A title line, then the visible list.
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // The UM_REFRESH step.
    void Refresh();
    // The transactions view: Transactions is checked in the View menu.
    bool TransactionsView() const;
    bool Bound() const { return bound_; }
    const std::u16string& Section() const { return section_; }

    TSchedulerFiltersFrame* SchedulerFiltersFrame1 = nullptr;
    TTransactionsFrame* TransactionsFrame1 = nullptr;
    // The events list; null without its maker.
    calendarpanels::IEventsList* EventsFrame1 = nullptr;

private:
    // The two lists, the transactions list shown while TransactionsView.
    listspage::TLists Lists();

    std::u16string section_ = u"SchedulerView";
    bool bound_ = false;
    std::u16string textPrintTitle_ = u"Kelbo Personal Finance report";
};
