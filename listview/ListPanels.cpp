#include "listview/ListPanels.h"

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
