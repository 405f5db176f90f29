#pragma once
// The events list as the pages beside the Events page use it: the Today page embeds it
// with day groups, the Scheduler page in its scheduled mode, and the Calendar page
// opens the events window for a day. The events folder makes both; the program
// registers the makers once at start-up (SetEventsMakers), so that the pages need not
// link that folder. Without makers, MakeEventsList gives null and ShowEventsWindow
// does nothing.
//
//     list = eventslist::MakeEventsList(Panel);          // owner and parent: the panel
//     list->Init(Handle(), u"TodayView_Events", false, false, false);
//     list->Localize();
//     // on every UM_REFRESH of the host:
//     list->SetContent(false, true);
//     list->SetGrouping(false, false, false, false);
//     list->ShowPeriod(false, 1, from, to);
//     list->Release();                                    // when the host lets it go
//
// The list posts UM_REFRESH (0, 0) to its host after every change of data or layout;
// the host then calls its show operation again.
#include "model/ADate.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>
#include <string>

namespace eventslist {

class IEventsList {
public:
    virtual ~IEventsList() = default;
    // The list's frame (owned by the parent given to the maker).
    virtual vcl::TControl* Control() = 0;
    // Binds the list once: the window told of changes, its settings section, whether
    // its buttons panel is left out, whether the buttons panel shows a Close button
    // (modal windows), and the scheduled mode (the list holds scheduled events).
    virtual void Init(vcl::HWND host, const std::u16string& section, bool embedded, bool showClose,
                      bool scheduled) = 0;
    // Detaches the panels and forgets the host; Init may bind it again.
    virtual void Release() = 0;
    virtual void Localize() = 0;
    // For the next fill: the "Tasks" and "Events" rows, the day rows (with "Awaiting
    // approval"), and the directory groupings.
    virtual void SetContent(bool kindGroups, bool dayGroups) = 0;
    virtual void SetGrouping(bool category, bool familyMember, bool payee, bool project) = 0;
    // Fills the list with the events and tasks of a period (status 0 failed, 1 in
    // progress, 2 completed; applied to tasks while the list's filter bar is hidden).
    virtual void ShowPeriod(bool statusFilterOn, int32_t status, kelbo::ADate first, kelbo::ADate last) = 0;
    // Fills the list with the scheduled events; with the state filter, only those
    // with a next occurrence (active) or only those without.
    virtual void ShowScheduled(bool stateFilterOn, bool active) = 0;
    // Prints the list between the caller's BeginDoc and EndDoc; y ends below it.
    virtual void Print(int& y, int lineHeight) = 0;
    virtual void CustomizeColumns() = 0;
    virtual void ShowFilterPanel(bool shown) = 0;
    virtual void ShowActionsPanel(bool shown) = 0;
    // An Edit-menu command: 1 add, 2 copy, 3 edit, 4 delete (only while the list has
    // the keyboard focus); other codes do nothing.
    virtual void HandleAction(int command) = 0;
    // Gives the keyboard focus to the rows.
    virtual void FocusList() = 0;
};

struct TEventsMakers {
    std::function<IEventsList*(vcl::TWinControl* parent)> list;
    // Shows the modal events window for a period of its own (the month grid passes
    // one day as both ends).
    std::function<void(vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last)> window;
};
void SetEventsMakers(TEventsMakers makers);
const TEventsMakers& EventsMakers();

// The list made by the registered maker, or null.
IEventsList* MakeEventsList(vcl::TWinControl* parent);
// Runs the registered events window; nothing without one.
void ShowEventsWindow(vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last);

} // namespace eventslist
