/*
 * Builds the Calendar page's tool bar and keeps its choices as menu check states. The constructor
 * creates the View, Group by and two status-filter popup menus plus the period and Filters
 * buttons, and every menu pick runs BtUpdateDataClick. Init restores the section's stored choices
 * and writes the modes back, Activate shows the database's period, and SaveSettings writes the
 * remaining keys and clears the binding. The bound_ flag gates every post to the host. The Filters
 * buttons reach ToggleFilterPanel indirectly, by posting UM_TOGGLE to this frame for Dispatch to
 * route.
 */
#include "calendar/CalendarToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/TransactionsToolBar.h"

#include <algorithm>
#include <array>

using namespace vcl;
namespace ToolIcon = CalendarToolBarIcon;

namespace {

// The image list is built two pixels taller than this, 32.
constexpr int kButtonHeight = 30;
// Group indexes of the radio sets: within one index, checking an item unchecks the rest, so view,
// grouping, both status sets and cell height each keep a single choice; the cash flow and balance
// items get 0 and stay independent toggles.
constexpr uint8_t kViewRadio = 1;
constexpr uint8_t kGroupRadio = 2;
constexpr uint8_t kStatusRadio = 3;
constexpr uint8_t kEventStatusRadio = 4;
constexpr uint8_t kCellRadio = 5;

constexpr std::array<int, 5> kGroupIcons = {ToolIcon::Flat, ToolIcon::Categories, ToolIcon::Family, ToolIcon::Payee,
                                            ToolIcon::Projects};

// Keys under section_; the view, group and both filter keys are written on every pick, the last
// three only by SaveSettings.
const std::u16string kViewModeKey = u"ViewMode";
const std::u16string kGroupModeKey = u"GroupMode";
const std::u16string kFilterModeKey = u"FilterMode";
const std::u16string kEventFilterModeKey = u"EventFilterMode";
const std::u16string kShowCashFlowKey = u"ShowCashFlow";
const std::u16string kShowBalanceKey = u"ShowBalance";
const std::u16string kCellHeightKey = u"CellHeight";

} // namespace

TCalendarFiltersFrame::TCalendarFiltersFrame(TComponent* owner) : TFrame(owner)
{
    ImageList1 = pagetoolbar::BeginFrame(*this, u"CalendarFiltersFrame1", kButtonHeight + 2,
                                         u"ImageList1", u"CalendarToolBarIcons");

    // ---- menus: every item ticks itself and runs BtUpdateDataClick
    using namespace pagetoolbar;
    // Each item TMenus creates runs this lambda, so any pick saves the modes and notifies the
    // host.
    const TMenus menus(this, ImageList1, [this] { BtUpdateDataClick(); });
    ViewMenu = menus.Menu(u"ViewMenu");
    BtTransactions = menus.Choice(ViewMenu, kViewRadio, u"BtTransactions", u"Transactions", -1, true);
    BtEvents = menus.Choice(ViewMenu, kViewRadio, u"BtEvents", u"Events and tasks", -1, false);
    menus.Item(ViewMenu, u"N1", u"-", -1);
    BtCashFlow = menus.Choice(ViewMenu, 0, u"BtCashFlow", u"Cash flow", -1, true);
    BtBalance = menus.Choice(ViewMenu, 0, u"BtBalance", u"Running balance", -1, true);
    menus.Item(ViewMenu, u"N2", u"-", -1);
    BtCellHeight = menus.Item(ViewMenu, u"BtCellHeight", u"Cell height", ToolIcon::CellHeight);
    // Builds the cell-height items under the BtCellHeight submenu rather than at a popup's top
    // level; each is an auto-checking radio of kCellRadio with the same handler as the TMenus
    // items.
    auto cell = [this](const std::u16string& name, const std::u16string& caption) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        BtCellHeight->Add(i);
        i->SetRadioItem(true);
        i->SetGroupIndex(kCellRadio);
        i->SetAutoCheck(true);
        i->OnClick = [this](TObject*) { BtUpdateDataClick(); };
        return i;
    };
    BtCell100 = cell(u"BtCell100", u"80");
    BtCell200 = cell(u"BtCell200", u"200");
    BtCell300 = cell(u"BtCell300", u"300");
    BtCell500 = cell(u"BtCell500", u"500");
    // Starts the set with a tick; Init checks another item only for a stored 200, 300 or 500, so
    // any other stored value leaves this one, which GetCellHeight reads as 80.
    BtCell100->SetChecked(true);

    GroupMenu = menus.Menu(u"GroupMenu");
    // The five pointers are filled in kGroupIcons order, the same order CheckChoice, CheckedChoice
    // and LocalizeViewAndGroup receive.
    menus.GroupChoices(GroupMenu, kGroupRadio, u"<none>", kGroupIcons, 0,
                       {&BtFlat, &BtCategories, &BtFamily, &BtPayee, &BtProjects});

    FiltersMenu = menus.Menu(u"FiltersMenu");
    menus.TransactionStatusChoices(FiltersMenu, kStatusRadio, u"<none>", u"N3",
                                   {ToolIcon::Uncleared, ToolIcon::Cleared, ToolIcon::Reconciled},
                                   {&BtFilterNone, &BtUncleared, &BtCleared, &BtReconciled});

    EventFiltersMenu = menus.Menu(u"EventFiltersMenu");
    menus.EventStatusChoices(EventFiltersMenu, kEventStatusRadio, u"<none>", u"N4",
                             {ToolIcon::Failed, ToolIcon::InProgress, ToolIcon::Completed},
                             {&BtEventFilterNone, &BtFailed, &BtInProgress, &BtCompleted});

    // ---- View and Group by, the period, the two Filters buttons
    const TParts parts =
        Build(*this, ImageList1, ViewMenu, ToolIcon::View, GroupMenu, ToolIcon::Flat, [this] { FiltersPanelResize(); });
    // Build is handed FiltersPanelResize as its callback; AssignTo copies the parts into this
    // frame's fields, and the lines below need ActionsToolBar to be set by then.
    parts.AssignTo(*this);
    parts.totalLabel->SetVisible(false); // no selection sum here
    ActionsToolBar->SetShowHint(true);
    // Tags 0 and 1 travel as UM_TOGGLE's lParam through BtFiltersClick; the toggle handler in
    // Dispatch ignores the value, so either button flips the same shared state.
    BtEventFilters = AddButton(this, ActionsToolBar, u"BtEventFilters", TToolButtonStyle::tbsDropDown, ToolIcon::Filters);
    BtEventFilters->SetDropdownMenu(EventFiltersMenu);
    BtEventFilters->SetTag(0);
    BtEventFilters->OnClick = [this](TObject*) { BtFiltersClick(BtEventFilters); };
    BtFilters = AddButton(this, ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, ToolIcon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->SetTag(1);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(BtFilters); };
}

// Every key lands under section_, which Init sets; before Init the member's default section is
// used.
void TCalendarFiltersFrame::Write(const std::u16string& key, int32_t value)
{
    GetSettingsStorage().WriteInteger(section_, key, value);
}

// ---- binding -----------------------------------------------------------------------------------

void TCalendarFiltersFrame::Init(HWND hostWindow, const std::u16string& section)
{
    // A second Init while bound does nothing, so the first section and host stay until
    // SaveSettings unbinds.
    if (bound_)
        return;
    section_ = section;
    DateFrame1->Init(Handle(), true);
    host_ = hostWindow;
    db_ = &GetDatabase();

    const Settings::CSettingsStorage& settings = GetSettingsStorage();
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kGroupModeKey, 0),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    // A stored value other than 0 or 1 checks neither item; SaveViewMode then writes nothing and
    // changes no button's visibility.
    const int32_t view = settings.ReadInteger(section_, kViewModeKey, 0);
    BtTransactions->SetChecked(view == 0);
    BtEvents->SetChecked(view == 1);
    // Cash flow is on only for a stored 1, balance for any non-zero value; both are on when the
    // key is absent.
    BtCashFlow->SetChecked(settings.ReadInteger(section_, kShowCashFlowKey, 1) == 1);
    BtBalance->SetChecked(settings.ReadInteger(section_, kShowBalanceKey, 1) != 0);
    // The default 80 falls to the default branch, leaving BtCell100 checked from the constructor.
    switch (settings.ReadInteger(section_, kCellHeightKey, 80)) {
    case 200: BtCell200->SetChecked(true); break;
    case 300: BtCell300->SetChecked(true); break;
    case 500: BtCell500->SetChecked(true); break;
    default: break;
    }
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kFilterModeKey, 0),
                             {BtFilterNone, BtUncleared, BtCleared, BtReconciled});
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kEventFilterModeKey, 0),
                             {BtEventFilterNone, BtFailed, BtInProgress, BtCompleted});
    Localize();
    // Rewrites the keys from the checked items, sets which Filters button shows and the Group and
    // Filters icons; none of these calls NotifyHost, and bound_ is still false.
    SaveViewMode();
    SaveGroupMode();
    SaveFilterModes();
    bound_ = true;
}

void TCalendarFiltersFrame::Activate()
{
    // Set before the bound check, so later period changes reach the database once bound, even if
    // this call came while unbound.
    activated_ = true;
    if (!bound_)
        return;
    DateFrame1->SetPeriod(db_->PeriodFrom, db_->PeriodTo);
    FiltersPanelResize();
}

void TCalendarFiltersFrame::SaveSettings()
{
    if (!bound_)
        return;
    // Only place these three keys are written; closing without SaveSettings keeps the old values.
    Write(kShowCashFlowKey, BtCashFlow->Checked() ? 1 : 0);
    Write(kShowBalanceKey, BtBalance->Checked() ? 1 : 0);
    Write(kCellHeightKey, GetCellHeight());
    // After this, NotifyHost posts nothing, and Dispatch's period step skips TakePeriod because
    // db_ is null.
    DateFrame1->Detach();
    host_ = 0;
    db_ = nullptr;
    bound_ = false;
}

void TCalendarFiltersFrame::Localize()
{
    pagetoolbar::LocalizeViewAndGroup(BtView, BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtTransactions->SetCaption(Translate(1011, u"Transactions"));
    BtEvents->SetCaption(Translate(1110, u"Events and tasks"));
    BtCashFlow->SetCaption(Translate(23020, u"Cash flow"));
    BtBalance->SetCaption(Translate(23012, u"Running balance"));
    BtCellHeight->SetCaption(Translate(24004, u"Cell height"));
    for (TToolButton* b : {BtFilters, BtEventFilters})
        pagetoolbar::LocalizeFiltersButton(b);
    pagetoolbar::LocalizeTransactionStatus({BtFilterNone, BtUncleared, BtCleared, BtReconciled});
    pagetoolbar::LocalizeEventStatus({BtEventFilterNone, BtFailed, BtInProgress, BtCompleted});
    DateFrame1->Localize();
    // Captions change widths, so the tool bar caption rule is applied again.
    FiltersPanelResize();
}

void TCalendarFiltersFrame::HandleAction(int command) { pagetoolbar::HandlePeriodAction(*this, *DateFrame1, command); }

// ---- the choices -------------------------------------------------------------------------------

bool TCalendarFiltersFrame::IsTransactionFilterOn() const { return !BtFilters->Down() && !BtFilterNone->Checked(); }

int32_t TCalendarFiltersFrame::GetTransactionStatus() const
{
    return pagetoolbar::CheckedStatus(*BtUncleared, *BtCleared);
}

bool TCalendarFiltersFrame::IsEventFilterOn() const
{
    return !BtEventFilters->Down() && !BtEventFilterNone->Checked();
}

int32_t TCalendarFiltersFrame::GetEventStatus() const
{
    return pagetoolbar::CheckedStatus(*BtFailed, *BtInProgress);
}

// Tests 200, 300 and 500 in turn; with none of them checked, BtCell100 included, the result is 80.
int TCalendarFiltersFrame::GetCellHeight() const
{
    if (BtCell200->Checked())
        return 200;
    if (BtCell300->Checked())
        return 300;
    if (BtCell500->Checked())
        return 500;
    return 80;
}

void TCalendarFiltersFrame::NotifyHost()
{
    if (bound_)
        PostMessage(host_, UM_REFRESH, 0, 0);
}

// ---- state and keys ----------------------------------------------------------------------------

void TCalendarFiltersFrame::SaveViewMode()
{
    // The two share kViewRadio, so at most one is checked; with neither, nothing is written and
    // both buttons keep their visibility.
    if (BtTransactions->Checked()) {
        Write(kViewModeKey, 0);
        BtFilters->SetVisible(true);
        BtEventFilters->SetVisible(false);
    } else if (BtEvents->Checked()) {
        Write(kViewModeKey, 1);
        BtEventFilters->SetVisible(true);
        BtFilters->SetVisible(false);
    }
}

void TCalendarFiltersFrame::SaveGroupMode()
{
    const int mode = pagetoolbar::CheckedChoice({BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    Write(kGroupModeKey, mode);
    // mode is a position in the five-item list and picks the matching icon from kGroupIcons.
    BtGroup->SetImageIndex(kGroupIcons[static_cast<size_t>(mode)]);
}

void TCalendarFiltersFrame::SaveFilterModes()
{
    // Each half: nothing is written while the grid's filter bar is shown.
    pagetoolbar::StoreFilterChoice(section_, kFilterModeKey, *BtFilters,
                                   {{BtFilterNone, ToolIcon::Filters},
                                    {BtUncleared, ToolIcon::Uncleared},
                                    {BtCleared, ToolIcon::Cleared},
                                    {BtReconciled, ToolIcon::Reconciled}});
    pagetoolbar::StoreFilterChoice(section_, kEventFilterModeKey, *BtEventFilters,
                                   {{BtEventFilterNone, ToolIcon::Filters},
                                    {BtFailed, ToolIcon::Failed},
                                    {BtInProgress, ToolIcon::InProgress},
                                    {BtCompleted, ToolIcon::Completed}});
}

// One flag drives both buttons, so both show the same down state whichever was clicked, and both
// filter getters report off while it is set.
void TCalendarFiltersFrame::ToggleFilterPanel()
{
    filterPanelShown_ = !filterPanelShown_;
    BtFilters->SetDown(filterPanelShown_);
    BtEventFilters->SetDown(filterPanelShown_);
    if (bound_)
        PostMessage(host_, UM_SHOW_FILTERS, 0, filterPanelShown_ ? 1 : 0);
    // Runs after the flag flips; per its comment, nothing is stored while the bar is shown, so a
    // choice is written once it is hidden again.
    SaveFilterModes();
}

// ---- handlers ------------------------------------------------------------------------------------

void TCalendarFiltersFrame::BtViewClick() { BtView->DropDown(); }

void TCalendarFiltersFrame::BtGroupClick() { BtGroup->DropDown(); }

void TCalendarFiltersFrame::BtFiltersClick(TToolButton* button)
{
    // Posts to this frame's own window; Dispatch's toggle callback then runs ToggleFilterPanel. A
    // null button sends 0.
    PostMessage(Handle(), UM_TOGGLE, 0, button ? button->Tag() : 0);
}

void TCalendarFiltersFrame::BtUpdateDataClick()
{
    // The view step runs first so button visibility is settled; NotifyHost runs last so the host
    // reads the choices already stored.
    SaveViewMode();
    SaveGroupMode();
    SaveFilterModes();
    NotifyHost();
}

void TCalendarFiltersFrame::FiltersPanelResize()
{
    // Null-checked because Build receives this method as its callback before AssignTo fills
    // ActionsToolBar.
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *FiltersPanel, rememberedWidth_);
}

void TCalendarFiltersFrame::Dispatch(TMessage& message)
{
    // Pushes the chosen period to the database only after the first Activate and while bound, then
    // asks the host to refresh.
    auto periodMoved = [this] {
        if (activated_ && db_)
            pagetoolbar::TakePeriod(*db_, *DateFrame1);
        NotifyHost();
    };
    // Messages the helper does not take go to the base frame.
    if (!pagetoolbar::HandleOwnMessage(message, [this](int64_t) { ToggleFilterPanel(); }, periodMoved))
        TFrame::Dispatch(message);
}
