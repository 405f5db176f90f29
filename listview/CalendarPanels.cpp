/*
 * Keeps one process-wide set of panel makers in a function-local static, replaced whole by
 * SetCalendarPanelMakers and read by pages; ShowEventsWindow does nothing until an events window
 * maker is set.
 */
#include "listview/CalendarPanels.h"

namespace calendarpanels {

namespace {
TCalendarPanelMakers& Makers()
{
    static TCalendarPanelMakers makers;
    return makers;
}
} // namespace

void SetCalendarPanelMakers(TCalendarPanelMakers makers) { Makers() = std::move(makers); }

const TCalendarPanelMakers& CalendarPanelMakers() { return Makers(); }

void ShowEventsWindow(vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last)
{
    if (Makers().eventsWindow)
        Makers().eventsWindow(owner, first, last);
}

} // namespace calendarpanels
