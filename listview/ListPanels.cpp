#include "listview/ListPanels.h"
#include "listview/EventsList.h"

namespace listpanels {

namespace {
TListPanelMakers& Makers()
{
    static TListPanelMakers makers;
    return makers;
}
} // namespace

void SetListPanelMakers(TListPanelMakers makers) { Makers() = std::move(makers); }

const TListPanelMakers& ListPanelMakers() { return Makers(); }

} // namespace listpanels

namespace eventslist {

namespace {
TEventsMakers& Makers()
{
    static TEventsMakers makers;
    return makers;
}
} // namespace

void SetEventsMakers(TEventsMakers makers) { Makers() = std::move(makers); }

const TEventsMakers& EventsMakers() { return Makers(); }

IEventsList* MakeEventsList(vcl::TWinControl* parent) { return Makers().list ? Makers().list(parent) : nullptr; }

void ShowEventsWindow(vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last)
{
    if (Makers().window)
        Makers().window(owner, first, last);
}

} // namespace eventslist
