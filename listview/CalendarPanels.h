#pragma once
// The two views a page embeds from the calendar and events folders: the month grid
// and the events list, and the events window the month grid opens. Pages beside those
// folders (the Today, Calendar and Scheduler pages) know them through these
// interfaces; the frames that implement them register their makers once at start-up
// (SetCalendarPanelMakers), and a page made while no maker is set has an empty place
// instead (and no events window opens).
//
// Both views talk to their host by posted messages (shell/WindowMessages.h): they post
// UM_REFRESH after their own changes (the grid also passes on its filter bar's), and
// the host then calls their fill operation again.
#include "model/ADate.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace calendarpanels {

// The month grid. A host binds it once, then for every refresh sets its content and
// grouping and asks it to refresh for a period.
class IMonthCalendar {
public:
    virtual ~IMonthCalendar() = default;
    // The grid's control (owned by the panel given to the maker).
    virtual vcl::TControl* Control() = 0;
    // Binds the grid once to the window it posts UM_REFRESH to and its settings
    // section; compact: short weekday names and small cells.
    virtual void Init(vcl::HWND host, const std::u16string& section, bool compact) = 0;
    // What the next fill shows; no rebuild.
    virtual void SetContent(bool transactions, bool events, bool balance, bool cashFlow, int cellHeight) = 0;
    // The grouping of a day's items (at most one set); no rebuild.
    virtual void SetGrouping(bool categories, bool familyMembers, bool payee, bool projects) = 0;
    // Fills the grid for the period (ends swapped when reversed); an empty account set
    // means every account; the grid's own filter bar, while shown, replaces the
    // filters. Status codes: transactions 0 uncleared, 1 cleared, 2 reconciled;
    // events 0 failed, 1 in progress, 2 completed.
    virtual void Refresh(const std::set<uint64_t>& accounts, bool statusFilterOn, kelbo::ADate from, kelbo::ADate to,
                         uint64_t currencyId, int32_t status, bool eventStatusFilterOn, int32_t eventStatus) = 0;
    // Unbinds the grid (it keeps its own settings); Init may run again.
    virtual void Release() = 0;
    virtual void Localize() = 0;
};

// The events and tasks list.
class IEventsList {
public:
    virtual ~IEventsList() = default;
    virtual vcl::TControl* Control() = 0;
    // Binds the list once: host window, settings section, buttons panel hidden, Close
    // button shown, scheduled events instead of dated ones.
    virtual void Init(vcl::HWND host, const std::u16string& section, bool hideButtons, bool closeVisible,
                      bool scheduled) = 0;
    // Display of the next fill: rows under a tasks row and an events row (kind
    // groups); rows under their day, with due tasks under "Awaiting approval" (day
    // groups).
    virtual void SetContent(bool kindGroups, bool dayGroups) = 0;
    virtual void SetGrouping(bool categories, bool familyMembers, bool payee, bool projects) = 0;
    // Fills the list with the events and tasks of the period (ends swapped when
    // reversed); status 0 failed, 1 in progress, 2 completed.
    virtual void ShowPeriod(bool statusFilterOn, int32_t status, kelbo::ADate from, kelbo::ADate to) = 0;
    // Fills the list with the scheduled events at their next occurrence; with the state
    // filter, only those with one (active) or only those without.
    virtual void ShowScheduled(bool stateFilterOn, bool active) = 0;
    virtual void Release() = 0;
    virtual void Localize() = 0;
    // Prints the rows between the host's BeginDoc and EndDoc; y ends below the last row.
    virtual void Print(int& y, int margin) = 0;
    virtual void CustomizeColumns() = 0;
    virtual void ShowFilterPanel(bool show) = 0;
    virtual void ShowActionsPanel(bool show) = 0;
    // An Edit-menu command: 1 add, 2 copy, 3 edit, 4 delete; others are ignored.
    virtual void HandleAction(int command) = 0;
    // Gives the keyboard focus to the list's rows.
    virtual void FocusList() = 0;
};

// Makers of the two views, each given the control that is its owner and parent, and
// the modal events window for a period of its own (the month grid passes one day).
struct TCalendarPanelMakers {
    std::function<IMonthCalendar*(vcl::TWinControl* parent)> monthCalendar;
    std::function<IEventsList*(vcl::TWinControl* parent)> eventsList;
    std::function<void(vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last)> eventsWindow;
};
void SetCalendarPanelMakers(TCalendarPanelMakers makers);
const TCalendarPanelMakers& CalendarPanelMakers();
// Runs the registered events window; nothing without one.
void ShowEventsWindow(vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last);

} // namespace calendarpanels
