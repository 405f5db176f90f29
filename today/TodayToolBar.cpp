/*
 * Builds the Today tool bar's buttons and its four drop-down menus, keeps each choice as a checked
 * menu item, and turns clicks into settings writes and messages posted to the host. Init binds
 * once to a host window and a settings section and reads the stored choices; Reload then applies
 * them, writes them back and shows the database's view period. Until Init has bound the frame,
 * Post and Write do nothing, so no choice is stored or announced. A Filters button click first
 * goes to the frame's own window as UM_TOGGLE, and Dispatch hands it to ToggleFilterPanel, which
 * flips the matching filter bar.
 */
#include "today/TodayToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/TransactionsToolBar.h"

#include <array>

using namespace vcl;

namespace {

constexpr int kButtonHeight = 30;

// One group number per menu, so each menu's choices are grouped apart from the other menus'.
constexpr uint8_t kViewRadio = 1;
constexpr uint8_t kGroupRadio = 2;
constexpr uint8_t kStatusRadio = 3;
constexpr uint8_t kEventStatusRadio = 4;

// The Group by button's picture for each "GroupMode" value.
constexpr std::array<int, 5> kGroupIcons = {TTodayFiltersFrame::Icons::Flat, TTodayFiltersFrame::Icons::Categories,
                                            TTodayFiltersFrame::Icons::Family, TTodayFiltersFrame::Icons::Payee,
                                            TTodayFiltersFrame::Icons::Projects};

} // namespace

TTodayFiltersFrame::TTodayFiltersFrame(TComponent* owner) : TFrame(owner)
{
    ImageList1 = pagetoolbar::BeginFrame(*this, u"TodayFiltersFrame1", kButtonHeight + 2,
                                         u"ImageList1", u"TodayToolBarIcons");

    // ---- menus
    using namespace pagetoolbar;
    // Every menu choice built here runs BtUpdateDataClick, which applies all choices and posts
    // UM_REFRESH.
    const TMenus menus(this, ImageList1, [this] { BtUpdateDataClick(); });

    ViewMenu = menus.Menu(u"ViewMenu");
    // Transactions starts checked and Events unchecked; Init replaces both from "ViewMode".
    BtTransactions = menus.Choice(ViewMenu, kViewRadio, u"BtTransactions", u"Transactions", -1, true);
    BtEvents = menus.Choice(ViewMenu, kViewRadio, u"BtEvents", u"Events", -1, false);
    menus.Item(ViewMenu, u"N1", u"-", -1);
    BtCustomizeColumns = menus.Item(ViewMenu, u"BtCustomizeColumns", u"Customize columns", Icons::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = menus.Menu(u"GroupMenu");
    menus.GroupChoices(GroupMenu, kGroupRadio, u"List (none)", kGroupIcons, 0,
                       {&BtFlat, &BtCategories, &BtFamily, &BtPayee, &BtProjects});

    FiltersMenu = menus.Menu(u"FiltersMenu");
    menus.TransactionStatusChoices(FiltersMenu, kStatusRadio, u"none", u"N2",
                                   {Icons::Uncleared, Icons::Cleared, Icons::Reconciled},
                                   {&BtFilterNone, &BtUncleared, &BtCleared, &BtReconciled});

    EventFiltersMenu = menus.Menu(u"EventFiltersMenu");
    menus.EventStatusChoices(EventFiltersMenu, kEventStatusRadio, u"none", u"N3",
                             {Icons::Failed, Icons::InProgress, Icons::Completed},
                             {&BtEventFilterNone, &BtFailed, &BtInProgress, &BtCompleted});

    // ---- View and Group by, the period, the selection sum, the two Filters buttons and
    // Actions
    const TParts parts = Build(*this, ImageList1, ViewMenu, Icons::View, GroupMenu, Icons::Categories,
                               [this] { FiltersPanelResize(); });
    parts.AssignTo(*this);
    LbTotalAmount = parts.totalLabel;
    auto button = [this](TToolBar* bar, const std::u16string& name, TToolButtonStyle style, int image) {
        return AddButton(this, bar, name, style, image);
    };
    BtEventFilters = button(ActionsToolBar, u"BtEventFilters", TToolButtonStyle::tbsDropDown, Icons::Filters);
    BtEventFilters->SetDropdownMenu(EventFiltersMenu);
    // The tag becomes UM_TOGGLE's lParam, and ToggleFilterPanel reads any value other than 0 as
    // the transactions list's bar, so BtEventFilters must keep 0 and BtFilters 1.
    BtEventFilters->SetTag(0);
    BtEventFilters->OnClick = [this](TObject*) { BtFiltersClick(BtEventFilters); };
    BtFilters = button(ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, Icons::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->SetTag(1);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(BtFilters); };
    ToolButton1 = button(ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    BtActions = AddActionsButton(this, ActionsToolBar, Icons::Actions, false, [this] { BtActionsClick(); });
}

// Silent until Init binds and again after Detach; wParam is always 0.
void TTodayFiltersFrame::Post(uint32_t message, int64_t lParam)
{
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

void TTodayFiltersFrame::Write(const std::u16string& key, int32_t value)
{
    if (bound_)
        GetSettingsStorage().WriteInteger(section_, key, value);
}

// ---- binding ------------------------------------------------------------------------------

void TTodayFiltersFrame::Init(HWND hostWindow, const std::u16string& section)
{
    // A second Init while bound keeps the first host and section; call Detach before binding
    // again.
    if (bound_)
        return;
    host_ = hostWindow;
    section_ = section;
    db_ = &GetDatabase();
    filterPanelShown_ = eventFilterPanelShown_ = false;
    // The buttons' down state is reset together with the two flags, so button and flag stay in
    // step.
    BtFilters->SetDown(false);
    BtEventFilters->SetDown(false);
    // The date frame is bound to this frame's window, not to the host's.
    DateFrame1->Init(Handle(), false);

    const Settings::CSettingsStorage& settings = GetSettingsStorage();
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, u"GroupMode", 0),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    const int32_t view = settings.ReadInteger(section_, u"ViewMode", 0);
    // A "ViewMode" other than 0 or 1 leaves both items unchecked, so ApplyViewMode then writes
    // nothing and leaves the Filters buttons as they are.
    BtTransactions->SetChecked(view == 0);
    BtEvents->SetChecked(view == 1);
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, u"FilterMode", 0),
                             {BtFilterNone, BtUncleared, BtCleared, BtReconciled});
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, u"EventFilterMode", 0),
                             {BtEventFilterNone, BtFailed, BtInProgress, BtCompleted});
    Localize();
    // Set last, so Localize and the reads above cannot write settings or post to the host.
    bound_ = true;
}

void TTodayFiltersFrame::Reload()
{
    if (!bound_)
        return;
    // Now that the frame is bound, each apply step writes its choice back under the section.
    ApplyViewMode();
    ApplyGroupMode();
    ApplyFilterModes();
    DateFrame1->SetPeriod(db_->PeriodFrom, db_->PeriodTo);
    FiltersPanelResize();
    // The host learns the actions panels' state again on each Reload, as the button's down state
    // may have been set before.
    Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0);
}

void TTodayFiltersFrame::Detach()
{
    DateFrame1->Detach();
    // After this, PeriodChanged skips the database because db_ is null, and its post is silent.
    host_ = 0;
    db_ = nullptr;
    bound_ = false;
}

void TTodayFiltersFrame::Localize()
{
    pagetoolbar::LocalizeViewAndGroup(BtView, BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtTransactions->SetCaption(Translate(1011, u"Transactions"));
    BtEvents->SetCaption(Translate(1110, u"Events and tasks"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    for (TToolButton* b : {BtFilters, BtEventFilters})
        pagetoolbar::LocalizeFiltersButton(b);
    BtActions->SetHint(Translate(51, u"Actions"));
    pagetoolbar::LocalizeTransactionStatus({BtFilterNone, BtUncleared, BtCleared, BtReconciled});
    pagetoolbar::LocalizeEventStatus({BtEventFilterNone, BtFailed, BtInProgress, BtCompleted});
    DateFrame1->Localize();
    FiltersPanelResize();
}

void TTodayFiltersFrame::SetTotalText(const std::u16string& text) { LbTotalAmount->SetCaption(text); }

bool TTodayFiltersFrame::IsStatusFilterActive() const
{
    // Example: Cleared checked with the transactions filter bar hidden gives true; with the bar
    // shown, or with "none" (index 0) checked, it gives false.
    return !filterPanelShown_ && pagetoolbar::CheckedChoice({BtFilterNone, BtUncleared, BtCleared, BtReconciled}) != 0;
}

int32_t TTodayFiltersFrame::GetStatusFilter() const
{
    return pagetoolbar::CheckedStatus(*BtUncleared, *BtCleared);
}

bool TTodayFiltersFrame::IsEventStatusFilterActive() const
{
    return !eventFilterPanelShown_ && pagetoolbar::CheckedChoice({BtEventFilterNone, BtFailed, BtInProgress, BtCompleted}) != 0;
}

int32_t TTodayFiltersFrame::GetEventStatusFilter() const
{
    return pagetoolbar::CheckedStatus(*BtFailed, *BtInProgress);
}

void TTodayFiltersFrame::HandleAction(int command) { DateFrame1->HandleAction(command); }

// ---- the apply steps -----------------------------------------------------------------------

void TTodayFiltersFrame::ApplyViewMode()
{
    // With neither item checked, no branch runs: nothing is written and both buttons keep their
    // visibility.
    if (BtTransactions->Checked()) {
        Write(u"ViewMode", 0);
        BtFilters->SetVisible(true);
        BtEventFilters->SetVisible(false);
    } else if (BtEvents->Checked()) {
        Write(u"ViewMode", 1);
        BtEventFilters->SetVisible(true);
        BtFilters->SetVisible(false);
    }
}

void TTodayFiltersFrame::ApplyGroupMode()
{
    // The key is written only for a result of 0 or more; a negative result leaves "GroupMode" as
    // stored.
    if (const int mode = pagetoolbar::ShowMenuChoice(*BtGroup, {{BtFlat, Icons::Flat},
                                                                {BtCategories, Icons::Categories},
                                                                {BtFamily, Icons::Family},
                                                                {BtPayee, Icons::Payee},
                                                                {BtProjects, Icons::Projects}},
                                                     -1);
        mode >= 0)
        Write(u"GroupMode", mode);
}

void TTodayFiltersFrame::ApplyFilterModes()
{
    // Each key is written only for a result of 0 or more, so a negative result keeps that list's
    // stored filter.
    if (const int mode = pagetoolbar::ShowFilterChoice(*BtFilters, {{BtFilterNone, Icons::Filters},
                                                                    {BtUncleared, Icons::Uncleared},
                                                                    {BtCleared, Icons::Cleared},
                                                                    {BtReconciled, Icons::Reconciled}});
        mode >= 0)
        Write(u"FilterMode", mode);
    if (const int mode = pagetoolbar::ShowFilterChoice(*BtEventFilters, {{BtEventFilterNone, Icons::Filters},
                                                                         {BtFailed, Icons::Failed},
                                                                         {BtInProgress, Icons::InProgress},
                                                                         {BtCompleted, Icons::Completed}});
        mode >= 0)
        Write(u"EventFilterMode", mode);
}

// ---- handlers ---------------------------------------------------------------------------------

void TTodayFiltersFrame::ToggleFilterPanel(int64_t lParam)
{
    bool shown = false;
    if (lParam != 0) {
        // The transactions flag and BtFilters' down state flip together.
        filterPanelShown_ = !filterPanelShown_;
        BtFilters->SetDown(filterPanelShown_);
        shown = filterPanelShown_;
    } else {
        // The events flag and BtEventFilters' down state flip together.
        eventFilterPanelShown_ = !eventFilterPanelShown_;
        BtEventFilters->SetDown(eventFilterPanelShown_);
        shown = eventFilterPanelShown_;
    }
    // lParam carries only shown (1) or hidden (0), not which list's bar.
    Post(UM_SHOW_FILTERS, shown ? 1 : 0);
    // Re-applying right after the flip brings both Filters buttons in line with the new bar state.
    ApplyFilterModes();
}

void TTodayFiltersFrame::PeriodChanged()
{
    // The period reaches the database only while bound; when unbound, Post is silent as well.
    if (db_)
        pagetoolbar::TakePeriod(*db_, *DateFrame1);
    Post(UM_REFRESH);
}

void TTodayFiltersFrame::BtUpdateDataClick()
{
    ApplyViewMode();
    ApplyGroupMode();
    ApplyFilterModes();
    Post(UM_REFRESH);
}

void TTodayFiltersFrame::BtCustomizeColumnsClick() { Post(UM_CUSTOMIZE_COLUMNS); }

void TTodayFiltersFrame::BtViewClick() { BtView->DropDown(); }

void TTodayFiltersFrame::BtGroupClick() { BtGroup->DropDown(); }

void TTodayFiltersFrame::BtFiltersClick(TToolButton* button)
{
    // Posted to this frame's own window even when unbound; a null button sends tag 0, which
    // selects the events list's bar.
    PostMessage(Handle(), UM_TOGGLE, 0, button ? button->Tag() : 0);
}

void TTodayFiltersFrame::BtActionsClick() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TTodayFiltersFrame::FiltersPanelResize()
{
    // Skipped while ActionsToolBar is null; rememberedWidth_ is handed over on each call.
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *FiltersPanel, rememberedWidth_);
}

void TTodayFiltersFrame::Dispatch(TMessage& message)
{
    // Messages the tool bar helper does not claim go on to the base frame.
    if (!pagetoolbar::HandleOwnMessage(
            message, [this](int64_t tag) { ToggleFilterPanel(tag); }, [this] { PeriodChanged(); }))
        TFrame::Dispatch(message);
}
