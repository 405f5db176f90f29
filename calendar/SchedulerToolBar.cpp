/*
 * Builds the Scheduler page's tool bar and keeps the user's choices as menu check states. The
 * constructor makes three popup menus (View, Group by, Filters) and the buttons with the
 * pagetoolbar helpers. Init binds the bar to a host window and settings section and reads the
 * choices back; SaveSettings unbinds it. Each menu choice runs the click callback handed to
 * TMenus, BtUpdateDataClick, which writes the view, group and filter keys before posting
 * UM_REFRESH, so the host reads current values. The Filters button and command 7 post UM_TOGGLE to
 * the frame's own window, and Dispatch turns that into ToggleFilterPanel.
 */
#include "calendar/SchedulerToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "transactions/TransactionsToolBar.h"

#include <algorithm>
#include <array>

using namespace vcl;
namespace SchedulerIcon = SchedulerToolBarIcon;

namespace {

// The frame is built two pixels taller than this, as passed to BeginFrame.
constexpr int kSchedulerButtonHeight = 30;
// Radio group indexes that keep each menu's exclusive choices apart; the three group-row items use
// group 0, so each one checks independently.
constexpr uint8_t kSchedulerViewRadio = 1;
constexpr uint8_t kSchedulerGroupRadio = 2;
constexpr uint8_t kSchedulerStatusRadio = 3;

// Indexed by the group mode in SaveGroupMode, so the order must match BtFlat, BtCategories,
// BtFamily, BtPayee, BtProjects.
constexpr std::array<int, 5> kSchedulerGroupIcons = {SchedulerIcon::Flat, SchedulerIcon::Categories,
                                                     SchedulerIcon::Family, SchedulerIcon::Payee,
                                                     SchedulerIcon::Projects};

const std::u16string kSchedulerViewModeKey = u"ViewMode";
const std::u16string kSchedulerGroupModeKey = u"GroupMode";
const std::u16string kSchedulerFilterModeKey = u"FilterMode";

// The three group-row items and their keys.
struct TRowChoice {
    // A pointer to member, so that one table drives both the reads in Init and the writes in
    // SaveSettings.
    vcl::TMenuItem* TSchedulerFiltersFrame::*item;
    const char16_t* key;
    // Used when the key is absent: only "Income and expenses" starts checked.
    int32_t fallback;
};
constexpr std::array<TRowChoice, 3> kRowChoices = {{
    {&TSchedulerFiltersFrame::BtIncomeExpense, u"ShowIncomeExpense", 1},
    {&TSchedulerFiltersFrame::BtTransfers, u"ShowTransfers", 0},
    {&TSchedulerFiltersFrame::BtLoans, u"ShowLoans", 0},
}};

} // namespace

TSchedulerFiltersFrame::TSchedulerFiltersFrame(TComponent* owner) : TFrame(owner)
{
    ImageList1 = pagetoolbar::BeginFrame(*this, u"SchedulerFiltersFrame1", kSchedulerButtonHeight + 2,
                                         u"ImageList1", u"SchedulerToolBarIcons");

    using namespace pagetoolbar;
    // Every item made through menus gets this callback, so a pick writes the keys and refreshes
    // the host.
    const TMenus menus(this, ImageList1, [this] { BtUpdateDataClick(); });
    ViewMenu = menus.Menu(u"ViewMenu");
    // Transactions and Events share radio group 1, and Transactions is the checked one until Init
    // reads the stored view.
    BtTransactions = menus.Choice(ViewMenu, kSchedulerViewRadio, u"BtTransactions", u"Transactions", -1, true);
    BtEvents = menus.Choice(ViewMenu, kSchedulerViewRadio, u"BtEvents", u"Events and tasks", -1, false);
    menus.Item(ViewMenu, u"N1", u"-", -1);
    BtIncomeExpense = menus.Choice(ViewMenu, 0, u"BtIncomeExpense", u"Income and expenses", -1, true);
    BtTransfers = menus.Choice(ViewMenu, 0, u"BtTransfers", u"Transfers", -1, false);
    BtLoans = menus.Choice(ViewMenu, 0, u"BtLoans", u"Loans", -1, false);
    menus.Item(ViewMenu, u"N2", u"-", -1);
    BtCustomizeColumns = menus.Item(ViewMenu, u"BtCustomizeColumns", u"Customize columns", SchedulerIcon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = menus.Menu(u"GroupMenu");
    menus.GroupChoices(GroupMenu, kSchedulerGroupRadio, u"<none>",
                       {SchedulerIcon::Flat, SchedulerIcon::Categories, SchedulerIcon::Family, SchedulerIcon::Payee,
                        SchedulerIcon::Projects},
                       0,
                       {&BtFlat, &BtCategories, &BtFamily, &BtPayee, &BtProjects});

    FiltersMenu = menus.Menu(u"FiltersMenu");
    menus.FilterChoices(FiltersMenu, kSchedulerStatusRadio, u"N3",
                        {{&BtFilterNone, u"BtFilterNone", u"<none>", -1},
                         {&BtActive, u"BtActive", u"Active", SchedulerIcon::Active},
                         {&BtStopped, u"BtStopped", u"Stopped", SchedulerIcon::Stopped}});

    // ---- View and Group by, the selection sum, Filters and Actions (no period)
    const TParts parts =
        Build(*this, ImageList1, ViewMenu, SchedulerIcon::View, GroupMenu, SchedulerIcon::Flat, [this] { FiltersPanelResize(); });
    ViewToolBar = parts.viewBar;
    BtView = parts.viewButton;
    BtGroup = parts.groupButton;
    // The page has no period, so the date part that Build makes is hidden.
    parts.dateFrame->SetVisible(false);
    FiltersPanel = parts.filtersPanel;
    ActionsToolBar = parts.actionsBar;
    LbTotalAmount = parts.totalLabel;
    // Stays empty until the host calls SetTotalText with the selection sum.
    LbTotalAmount->SetCaption(u"");
    ActionsToolBar->SetShowHint(true);
    BtFilters = AddButton(this, ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, SchedulerIcon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(); };
    ToolButton1 = AddButton(this, ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(6);
    BtActions = AddActionsButton(this, ActionsToolBar, SchedulerIcon::Actions, true, [this] { BtActionsClick(); });
}

// Messages are dropped before Init and after SaveSettings, when host_ is 0.
void TSchedulerFiltersFrame::Post(uint32_t message, int64_t lParam)
{
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

// Writes to the bound section; before Init that is the default "SchedulerFiltersFrame".
void TSchedulerFiltersFrame::Write(const std::u16string& key, int32_t value)
{
    GetSettingsStorage().WriteInteger(section_, key, value);
}

// ---- binding -----------------------------------------------------------------------------------

void TSchedulerFiltersFrame::Init(HWND hostWindow, const std::u16string& section)
{
    // A second Init is ignored; binding again needs SaveSettings first.
    if (bound_)
        return;
    host_ = hostWindow;
    section_ = section;
    filterPanelShown_ = false;
    BtFilters->SetDown(false);

    const Settings::CSettingsStorage& settings = GetSettingsStorage();
    // 0 checks Transactions and 1 checks Events; any other value leaves both unchecked.
    const int32_t view = settings.ReadInteger(section_, kSchedulerViewModeKey, 0);
    BtTransactions->SetChecked(view == 0);
    BtEvents->SetChecked(view == 1);
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kSchedulerGroupModeKey, 0),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    // Only a stored 1 checks a row item; any other value unchecks it.
    for (const TRowChoice& c : kRowChoices)
        (this->*c.item)->SetChecked(settings.ReadInteger(section_, c.key, c.fallback) == 1);
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kSchedulerFilterModeKey, 0), {BtFilterNone, BtActive, BtStopped});
    // The grouping and status are written back at once, so the stored keys match the menus.
    SaveGroupMode();
    SaveFilterMode();
    Localize();
    // Set last; nothing above posts to the host.
    bound_ = true;
}

void TSchedulerFiltersFrame::Activate()
{
    if (!bound_)
        return;
    // Init does not write the view, so activation does; SaveViewMode also enables the row items
    // only in the transactions view.
    SaveViewMode();
    SaveGroupMode();
    SaveFilterMode();
    Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0);
}

void TSchedulerFiltersFrame::SaveSettings()
{
    if (!bound_)
        return;
    // The three row keys are written only here, not on each pick.
    for (const TRowChoice& c : kRowChoices)
        Write(c.key, (this->*c.item)->Checked() ? 1 : 0);
    host_ = 0;
    bound_ = false;
}

void TSchedulerFiltersFrame::Localize()
{
    // FiltersPanelResize runs last because the new captions change the buttons' widths.
    pagetoolbar::LocalizeViewAndGroup(BtView, BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtTransactions->SetCaption(Translate(1011, u"Transactions"));
    BtEvents->SetCaption(Translate(1110, u"Events and tasks"));
    BtIncomeExpense->SetCaption(Translate(23003, u"Income and expenses"));
    BtTransfers->SetCaption(Translate(1090, u"Transfers"));
    BtLoans->SetCaption(Translate(1102, u"Loans"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    pagetoolbar::LocalizeFiltersButton(BtFilters);
    BtActions->SetHint(Translate(51, u"Actions"));
    BtFilterNone->SetCaption(Translate(2030, u"<none>"));
    BtActive->SetCaption(Translate(17025, u"Active"));
    BtStopped->SetCaption(Translate(17026, u"Stopped"));
    FiltersPanelResize();
}

void TSchedulerFiltersFrame::HandleAction(int command)
{
    // Posted to the frame itself so that command 7 takes the same path as a Filters click, through
    // Dispatch.
    if (command == 7)
        PostMessage(Handle(), UM_TOGGLE, 0, 0);
}

// While the list's own filter bar is shown (BtFilters down), the quick status filter is off even
// when Active is checked.
bool TSchedulerFiltersFrame::IsFilterOn() const { return !BtFilters->Down() && !BtFilterNone->Checked(); }

bool TSchedulerFiltersFrame::GetStatus() const { return BtActive->Checked(); }

void TSchedulerFiltersFrame::SetTotalText(const std::u16string& text) { LbTotalAmount->SetCaption(text); }

void TSchedulerFiltersFrame::NotifyHost() { Post(UM_REFRESH); }

// ---- state and keys ----------------------------------------------------------------------------

void TSchedulerFiltersFrame::SaveViewMode()
{
    // When neither view is checked, the key is not rewritten.
    if (BtTransactions->Checked())
        Write(kSchedulerViewModeKey, 0);
    else if (BtEvents->Checked())
        Write(kSchedulerViewModeKey, 1);
    const bool transactions = BtTransactions->Checked();
    for (const TRowChoice& c : kRowChoices)
        (this->*c.item)->SetEnabled(transactions);
}

void TSchedulerFiltersFrame::SaveGroupMode()
{
    // The checked index also picks the Group button's picture from kSchedulerGroupIcons.
    const int mode = pagetoolbar::CheckedChoice({BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    Write(kSchedulerGroupModeKey, mode);
    BtGroup->SetImageIndex(kSchedulerGroupIcons[static_cast<size_t>(mode)]);
}

void TSchedulerFiltersFrame::SaveFilterMode()
{
    // Each item is paired with the picture of its status.
    pagetoolbar::StoreFilterChoice(section_, kSchedulerFilterModeKey, *BtFilters,
                                   {{BtFilterNone, SchedulerIcon::Filters},
                                    {BtActive, SchedulerIcon::Active},
                                    {BtStopped, SchedulerIcon::Stopped}});
}

void TSchedulerFiltersFrame::ToggleFilterPanel()
{
    // The flag, the button's down state and the host's filter bar change together; the filter key
    // is then written again.
    filterPanelShown_ = !filterPanelShown_;
    BtFilters->SetDown(filterPanelShown_);
    Post(UM_SHOW_FILTERS, filterPanelShown_ ? 1 : 0);
    SaveFilterMode();
}

// ---- handlers ------------------------------------------------------------------------------------

void TSchedulerFiltersFrame::BtViewClick() { BtView->DropDown(); }

void TSchedulerFiltersFrame::BtGroupClick() { BtGroup->DropDown(); }

void TSchedulerFiltersFrame::BtUpdateDataClick()
{
    // All three keys are written before UM_REFRESH so the host's refill reads the new choices.
    SaveViewMode();
    SaveGroupMode();
    SaveFilterMode();
    NotifyHost();
}

void TSchedulerFiltersFrame::BtCustomizeColumnsClick() { Post(UM_CUSTOMIZE_COLUMNS); }

void TSchedulerFiltersFrame::BtFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

void TSchedulerFiltersFrame::BtActionsClick() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TSchedulerFiltersFrame::FiltersPanelResize()
{
    // ActionsToolBar is null until Build returns, yet Build already holds this method as its
    // resize callback.
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *FiltersPanel, rememberedWidth_);
}

void TSchedulerFiltersFrame::Dispatch(TMessage& message)
{
    // Messages the helper does not take go on to TFrame.
    if (!pagetoolbar::HandleOwnMessage(message, [this](int64_t) { ToggleFilterPanel(); }))
        TFrame::Dispatch(message);
}
