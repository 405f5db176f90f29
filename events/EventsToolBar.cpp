/*
 * Builds the events tool bar and ties its choices to one host window and settings section. The
 * constructor builds the three menus with BtUpdateDataClick as the menus' callback; that method
 * stores the grouping and status choices and posts UM_REFRESH. Init reads the stored choices into
 * check states, and Post sends nothing while unbound. The Filters button posts UM_TOGGLE to the
 * tool bar itself. Dispatch hands that message and the date frame's messages to
 * pagetoolbar::HandleOwnMessage: a toggle flips the filter panel, and a period move copies the
 * period into the database only for the page's tool bar, then notifies the host.
 */
#include "events/EventsToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "transactions/TransactionsToolBar.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <array>

using namespace vcl;
namespace ToolIcon = EventsToolBarIcon;

namespace {

// The frame is 2 pixels taller than its buttons (32).
constexpr int kToolButtonHeight = 30;
// The group menu and the status menu use different radio numbers.
constexpr uint8_t kGroupRadio = 1;
constexpr uint8_t kStatusRadio = 2;


const std::u16string kViewModeKey = u"ViewMode";
const std::u16string kShowEventsTasksKey = u"ShowEventsTasks";
const std::u16string kEventFilterModeKey = u"EventFilterMode";

} // namespace

TEventsFilterFrame::TEventsFilterFrame(TComponent* owner) : TFrame(owner)
{
    ImageList1 = pagetoolbar::BeginFrame(*this, u"EventsFilterFrame1", kToolButtonHeight + 2,
                                         u"ImageList1", u"EventsToolBarIcons");

    // ---- menus
    using namespace pagetoolbar;
    const TMenus menus(this, ImageList1, [this] { BtUpdateDataClick(); });
    ViewMenu = menus.Menu(u"ViewMenu");
    BtEventsTasks = menus.Choice(ViewMenu, 0, u"BtEventsTasks", u"Events and tasks", -1, true);
    menus.Item(ViewMenu, u"N1", u"-", -1);
    BtCustomizeColumns = menus.Item(ViewMenu, u"BtCustomizeColumns", u"Customize columns", ToolIcon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = menus.Menu(u"GroupMenu");
    menus.GroupChoices(GroupMenu, kGroupRadio, u"<none>",
                       {ToolIcon::Flat, ToolIcon::Categories, ToolIcon::Family, ToolIcon::Payee, ToolIcon::Projects}, 1,
                       {&BtFlat, &BtCategories, &BtFamily, &BtPayee, &BtProjects});

    EventFiltersMenu = menus.Menu(u"EventFiltersMenu");
    menus.EventStatusChoices(EventFiltersMenu, kStatusRadio, u"<none>", u"N2",
                             {ToolIcon::Failed, ToolIcon::InProgress, ToolIcon::Completed},
                             {&BtEventFilterNone, &BtFailed, &BtInProgress, &BtCompleted});

    // ---- View and Group by, the period, Filters and Actions: the page tool bars' layout
    const TParts parts =
        Build(*this, ImageList1, ViewMenu, ToolIcon::View, GroupMenu, ToolIcon::Categories, [this] { FiltersPanelResize(); });
    parts.AssignTo(*this);
    parts.totalLabel->SetVisible(false); // no selection sum here
    ActionsToolBar->SetShowHint(true);
    // A drop-down button: its own click toggles the list's filter bar, and its arrow opens
    // EventFiltersMenu.
    BtEventFilters = AddButton(this, ActionsToolBar, u"BtEventFilters", TToolButtonStyle::tbsDropDown, ToolIcon::Filters);
    BtEventFilters->SetDropdownMenu(EventFiltersMenu);
    BtEventFilters->OnClick = [this](TObject*) { BtEventFiltersClick(); };
    ToolButton1 = AddButton(this, ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(8);
    BtActions = AddActionsButton(this, ActionsToolBar, ToolIcon::Actions, true, [this] { BtActionsClick(); });
}

void TEventsFilterFrame::Post(uint32_t message, int64_t lParam)
{
    // host_ is 0 while unbound, and nothing is posted then.
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

void TEventsFilterFrame::Init(HWND hostWindow, const std::u16string& section)
{
    if (bound_)
        return;
    section_ = section;
    DateFrame1->Init(Handle(), true);
    host_ = hostWindow;
    db_ = &GetDatabase();
    // The filter bar always starts hidden at each bind; this state is not stored.
    filterPanelShown_ = false;
    BtEventFilters->SetDown(false);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Default 1 selects Categories (0 Flat, 2 Family, 3 Payee, 4 Projects).
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kViewModeKey, 1),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtEventsTasks->SetChecked(settings.ReadInteger(section_, kShowEventsTasksKey, 1) == 1);
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kEventFilterModeKey, 0),
                             {BtEventFilterNone, BtFailed, BtInProgress, BtCompleted});
    Localize();
    // Writes the choices back, with the icon paired to each choice, for the Group by and Filters
    // buttons.
    SaveGroupMode();
    SaveFilterMode();
    // bound_ is set last, so nothing is posted while Init runs.
    bound_ = true;
}

void TEventsFilterFrame::TellActionsState() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TEventsFilterFrame::Activate()
{
    // Set even while unbound, so the role holds for the next bind.
    periodOwner_ = true;
    if (!bound_)
        return;
    DateFrame1->SetPeriod(db_->PeriodFrom, db_->PeriodTo);
    TellActionsState();
    FiltersPanelResize();
}

void TEventsFilterFrame::SetPeriod(kelbo::ADate first, kelbo::ADate last)
{
    // From here on, period moves only refill the host; the database's shared period stays as it
    // is.
    periodOwner_ = false;
    if (!bound_)
        return;
    DateFrame1->SetPeriod(first, last);
    TellActionsState();
}

void TEventsFilterFrame::SaveSettings()
{
    if (!bound_)
        return;
    // Only ShowEventsTasks is stored here; the grouping and the status were written when they were
    // chosen.
    GetSettingsStorage().WriteInteger(section_, kShowEventsTasksKey, BtEventsTasks->Checked() ? 1 : 0);
    // With host_ and db_ cleared, Post and period moves do nothing until the next Init.
    DateFrame1->Detach();
    host_ = 0;
    db_ = nullptr;
    bound_ = false;
}

void TEventsFilterFrame::Localize()
{
    pagetoolbar::LocalizeViewAndGroup(BtView, BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtEventsTasks->SetCaption(Translate(1110, u"Events and tasks"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    pagetoolbar::LocalizeFiltersButton(BtEventFilters);
    BtActions->SetHint(Translate(51, u"Actions"));
    pagetoolbar::LocalizeEventStatus({BtEventFilterNone, BtFailed, BtInProgress, BtCompleted});
    DateFrame1->Localize();
    // Captions change width with the language, so the caption rule is applied again.
    FiltersPanelResize();
}

void TEventsFilterFrame::HandleAction(int command) { pagetoolbar::HandlePeriodAction(*this, *DateFrame1, command); }

// Example: with the filter bar hidden and Failed checked this is true; with the bar shown it is
// false, whatever is checked.
bool TEventsFilterFrame::IsEventFilterOn() const { return !BtEventFilters->Down() && !BtEventFilterNone->Checked(); }

int32_t TEventsFilterFrame::GetEventStatus() const
{
    return pagetoolbar::CheckedStatus(*BtFailed, *BtInProgress);
}

void TEventsFilterFrame::NotifyHost() { Post(UM_REFRESH); }

void TEventsFilterFrame::SaveGroupMode()
{
    pagetoolbar::StoreMenuChoice(section_, kViewModeKey, *BtGroup,
                                 {{BtFlat, ToolIcon::Flat},
                                  {BtCategories, ToolIcon::Categories},
                                  {BtFamily, ToolIcon::Family},
                                  {BtPayee, ToolIcon::Payee},
                                  {BtProjects, ToolIcon::Projects}},
                                 -1);
}

void TEventsFilterFrame::SaveFilterMode()
{
    pagetoolbar::StoreFilterChoice(section_, kEventFilterModeKey, *BtEventFilters,
                                   {{BtEventFilterNone, ToolIcon::Filters},
                                    {BtFailed, ToolIcon::Failed},
                                    {BtInProgress, ToolIcon::InProgress},
                                    {BtCompleted, ToolIcon::Completed}});
}

void TEventsFilterFrame::ToggleFilterPanel()
{
    // The button's down state mirrors the flag, and the host is told to show or hide the list's
    // filter bar. SaveFilterMode runs again because it is given the Filters button.
    filterPanelShown_ = !filterPanelShown_;
    BtEventFilters->SetDown(filterPanelShown_);
    Post(UM_SHOW_FILTERS, filterPanelShown_ ? 1 : 0);
    SaveFilterMode();
}

void TEventsFilterFrame::BtViewClick() { BtView->DropDown(); }

void TEventsFilterFrame::BtGroupClick() { BtGroup->DropDown(); }

void TEventsFilterFrame::BtUpdateDataClick()
{
    SaveGroupMode();
    SaveFilterMode();
    NotifyHost();
}

void TEventsFilterFrame::BtCustomizeColumnsClick() { Post(UM_CUSTOMIZE_COLUMNS); }

// The toggle is posted to the tool bar itself and runs in Dispatch after the click returns.
void TEventsFilterFrame::BtEventFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

// The Actions button's down state is the shown state passed to the host.
void TEventsFilterFrame::BtActionsClick() { TellActionsState(); }

void TEventsFilterFrame::FiltersPanelResize()
{
    // Build gets this method as its resize callback before AssignTo sets ActionsToolBar, so it may
    // run while the bar is still null.
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *FiltersPanel, rememberedWidth_);
}

void TEventsFilterFrame::Dispatch(TMessage& message)
{
    // Only the page's tool bar (periodOwner_) writes the new period back, and only while bound
    // (db_ set); the host is refilled either way.
    auto periodMoved = [this] {
        if (periodOwner_ && db_)
            pagetoolbar::TakePeriod(*db_, *DateFrame1);
        NotifyHost();
    };
    // Messages HandleOwnMessage does not take go to the frame's default handling.
    if (!pagetoolbar::HandleOwnMessage(message, [this](int64_t) { ToggleFilterPanel(); }, periodMoved))
        TFrame::Dispatch(message);
}
