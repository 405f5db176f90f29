/*
 * Builds the Budget page's tool bar and turns its clicks into choices that are stored in settings
 * and posted messages that reach the host window. The constructor builds three popup menus of
 * radio items, the View and Group by drop-down buttons, three period buttons placed side by side,
 * and the Filters and Actions buttons at the right. Init binds a host and a settings section and
 * restores the stored choices. Any later menu choice stores every choice again and posts
 * UM_REFRESH. A period button changes only the in-memory offset and posts UM_PERIOD_MOVED. The
 * Filters button posts to the bar's own window, so the filter panel is toggled from Dispatch and
 * not inside the click.
 */
#include "budgets/BudgetToolBar.h"

#include "platform/vcl/Messages.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "transactions/TransactionsToolBar.h"

using namespace vcl;
namespace Icon = BudgetToolBarIcon;

namespace {

constexpr int kButtonHeight = 30;
constexpr int kPeriodButtonWidth = 30;
// Each menu's radio items get their own group number, which keeps the view, grouping and state
// choices apart from one another.
constexpr uint8_t kViewRadio = 1;
constexpr uint8_t kGroupRadio = 2;
constexpr uint8_t kStateRadio = 3;

const std::u16string kViewModeKey = u"ViewMode";
const std::u16string kGroupModeKey = u"GroupMode";
const std::u16string kFilterModeKey = u"FilterMode";
const std::u16string kShowAllKey = u"ShowAllBudgets";


} // namespace

TFrameBudgetFilters::TFrameBudgetFilters(TComponent* owner) : TFrame(owner)
{
    ToolBarImages = pagetoolbar::BeginFrame(*this, u"FrameBudgetFilters1", kButtonHeight + 2,
                                            u"ToolBarImages", u"BudgetToolBarIcons");

    using namespace pagetoolbar;
    const TMenus menus(this, ToolBarImages, [this] { MenuChoice(); });
    ViewMenu = menus.Menu(u"ViewMenu");
    BtBudget = menus.Choice(ViewMenu, kViewRadio, u"BtBudget", u"Budget", Icon::Budget, true);
    BtSavings = menus.Choice(ViewMenu, kViewRadio, u"BtSavings", u"Savings", Icon::Savings, false);
    menus.Item(ViewMenu, u"N1", u"-", -1);
    // Show all is given group 0 and its own handler, so it toggles by itself and a click writes
    // only its own key, without storing the other choices again.
    BtShowAll = AddChoice(this, ViewMenu, 0, u"BtShowAll", u"Show all", Icon::ShowAll, false,
                          [this] { BtShowAllClick(); });
    BtCustomizeColumns = menus.Item(ViewMenu, u"BtCustomizeColumns", u"Customize columns", Icon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = menus.Menu(u"GroupMenu");
    menus.GroupChoices(GroupMenu, kGroupRadio, u"<none>",
                       {Icon::Flat, Icon::Categories, Icon::Family, Icon::Payee, Icon::Projects}, 1,
                       {&BtFlat, &BtCategories, &BtFamily, &BtPayee, &BtProjects});

    FiltersMenu = menus.Menu(u"FiltersMenu");
    menus.ProgressChoices(FiltersMenu, kStateRadio, u"N2", {Icon::InProgress, Icon::Completed},
                          {&BtFilterNone, &BtInProgress, &BtCompleted});

    // View and Group by at the left, 24 pixels before the period buttons.
    ViewToolBar = NewListBar(this, u"ViewToolBar", this, ToolBarImages, TAlign::alLeft);
    ViewToolBar->SetBounds(0, 0, 200, kButtonHeight);
    ViewToolBar->SetAlignWithMargins(true);
    // The 24-pixel right margin leaves the gap between the 200-pixel View bar and the first period
    // button.
    ViewToolBar->SetMargins(0, 0, 24, 0);
    auto dropDown = [this](const std::u16string& name, TPopupMenu* menu, int image) {
        TToolButton* b = AddButton(this, ViewToolBar, name, TToolButtonStyle::tbsDropDown, image);
        b->SetDropdownMenu(menu);
        // A click on the button's body opens the same menu as a click on its arrow.
        b->OnClick = [b](TObject*) { b->DropDown(); };
        return b;
    };
    BtView = dropDown(u"BtView", ViewMenu, Icon::Budget);
    BtGroup = dropDown(u"BtGroup", GroupMenu, Icon::Categories);

    // The first period button starts at 200 + 24 = 224, right after the View bar and its margin.
    int left = 224;
    // left is captured by reference, so each call places its button 30 pixels further right: 224,
    // 254 and 284. The member pointer binds each button to its own handler.
    auto period = [this, &left](const std::u16string& name, int image, void (TFrameBudgetFilters::*click)()) {
        auto* b = new TSpeedButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(left, 0, kPeriodButtonWidth, kButtonHeight);
        b->SetAlign(TAlign::alLeft);
        b->SetImages(ToolBarImages);
        b->SetImageIndex(image);
        b->OnClick = [this, click](TObject*) { (this->*click)(); };
        left += kPeriodButtonWidth;
        return b;
    };
    BtPrev = period(u"BtPrev", Icon::Previous, &TFrameBudgetFilters::BtPrevClick);
    BtToday = period(u"BtToday", Icon::Today, &TFrameBudgetFilters::BtTodayClick);
    BtNext = period(u"BtNext", Icon::Next, &TFrameBudgetFilters::BtNextClick);

    ActionsToolBar = NewListBar(this, u"ActionsToolBar", this, ToolBarImages, TAlign::alRight);
    ActionsToolBar->SetShowHint(true);
    BtFilters = AddButton(this, ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, Icon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(); };
    ToolButton1 = AddButton(this, ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(8);
    BtActions = AddActionsButton(this, ActionsToolBar, Icon::Actions, true, [this] { BtActionsClick(); });
}

// ---- binding ----------------------------------------------------------------------------

void TFrameBudgetFilters::Init(HWND hostWindow, const std::u16string& section)
{
    // A second call while bound keeps the first host and section.
    if (initialized_)
        return;
    host_ = hostWindow;
    section_ = section;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Defaults when nothing is stored: view 0 (budgets), grouping 1 (categories), filter 0 (none)
    // and Show all off.
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kViewModeKey, 0), {BtBudget, BtSavings});
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kGroupModeKey, 1),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kFilterModeKey, 0),
                             {BtFilterNone, BtInProgress, BtCompleted});
    // Show all is checked only when the stored value is exactly 1.
    BtShowAll->SetChecked(settings.ReadInteger(section_, kShowAllKey, 0) == 1);
    Localize();
    // The grouping and filter choices read above are written back, and the Group and Filters
    // buttons are updated to match them.
    StoreGrouping();
    UpdateFiltersButton();
    // This is set last, so NotifyHost posts nothing while Init itself runs.
    initialized_ = true;
}

void TFrameBudgetFilters::Reload()
{
    // Reload before Init does nothing.
    if (!initialized_)
        return;
    StoreViewMode();
    // The host learns the Actions button's state again, so the buttons column matches it after the
    // page is activated.
    PostToHost(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0);
}

void TFrameBudgetFilters::Detach()
{
    // With no host, PostToHost posts nothing. Clearing the flag lets a later Init read the
    // settings again and bind a new host.
    host_ = 0;
    initialized_ = false;
}

void TFrameBudgetFilters::Localize()
{
    BtView->SetHint(Translate(12010, u"View"));
    pagetoolbar::LocalizeGroup(BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtBudget->SetCaption(Translate(1081, u"Budget"));
    BtSavings->SetCaption(Translate(26508, u"Savings"));
    BtShowAll->SetCaption(Translate(34002, u"Show all"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    pagetoolbar::LocalizeFiltersButton(BtFilters);
    BtActions->SetHint(Translate(51, u"Actions"));
    pagetoolbar::LocalizeProgress({BtFilterNone, BtInProgress, BtCompleted});
    // The view button's caption follows the view mode; until it is stored, the item's.
    if (BtView->Caption().empty())
        BtView->SetCaption(BtBudget->Checked() ? BtBudget->Caption() : BtSavings->Caption());
}

// ---- choices -------------------------------------------------------------------------------

void TFrameBudgetFilters::StoreViewMode()
{
    const bool budgets = BtBudget->Checked();
    GetSettingsStorage().WriteInteger(section_, kViewModeKey, budgets ? 0 : 1);
    BtView->SetImageIndex(budgets ? Icon::Budget : Icon::Savings);
    BtView->SetCaption(budgets ? Translate(1081, u"Budget") : Translate(26508, u"Savings"));
}

void TFrameBudgetFilters::StoreGrouping()
{
    pagetoolbar::StoreMenuChoice(section_, kGroupModeKey, *BtGroup,
                                 {{BtFlat, Icon::Flat},
                                  {BtCategories, Icon::Categories},
                                  {BtFamily, Icon::Family},
                                  {BtPayee, Icon::Payee},
                                  {BtProjects, Icon::Projects}},
                                 -1);
}

void TFrameBudgetFilters::UpdateFiltersButton()
{
    pagetoolbar::StoreFilterChoice(section_, kFilterModeKey, *BtFilters,
                                   {{BtFilterNone, Icon::Filters},
                                    {BtInProgress, Icon::InProgress},
                                    {BtCompleted, Icon::Completed}});
}

void TFrameBudgetFilters::MenuChoice()
{
    // One handler serves the view, grouping and state items, so any choice stores all three before
    // the host is told.
    StoreViewMode();
    StoreGrouping();
    UpdateFiltersButton();
    NotifyHost();
}

void TFrameBudgetFilters::BtShowAllClick()
{
    GetSettingsStorage().WriteInteger(section_, kShowAllKey, BtShowAll->Checked() ? 1 : 0);
    NotifyHost();
}

void TFrameBudgetFilters::NotifyHost()
{
    // UM_REFRESH goes out only while bound. The other messages need only a host window.
    if (initialized_)
        PostToHost(UM_REFRESH);
}

void TFrameBudgetFilters::PostToHost(uint32_t message, int64_t lParam)
{
    if (host_)
        PostMessage(host_, message, 0, lParam);
}

// The quick filter is ignored while the filter panel is open (BtFilters down). For example, with
// Completed checked and the panel closed, the result is true; once the panel is opened, it is
// false.
bool TFrameBudgetFilters::IsStateFilterActive() const { return !BtFilters->Down() && !BtFilterNone->Checked(); }

bool TFrameBudgetFilters::ShowCompleted() const { return BtCompleted->Checked(); }

// ---- the filter panel, the buttons column, the columns --------------------------------------

void TFrameBudgetFilters::ToggleFilterPanel()
{
    // The panel's state lives only in memory. BtFilters' down state mirrors it, and
    // IsStateFilterActive reads that down state.
    filterPanelShown_ = !filterPanelShown_;
    BtFilters->SetDown(filterPanelShown_);
    PostToHost(UM_SHOW_FILTERS, filterPanelShown_ ? 1 : 0);
    UpdateFiltersButton();
}

// The toggle runs after the click has been handled.
void TFrameBudgetFilters::BtFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

void TFrameBudgetFilters::BtActionsClick() { PostToHost(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TFrameBudgetFilters::BtCustomizeColumnsClick() { PostToHost(UM_CUSTOMIZE_COLUMNS); }

// ---- the period ------------------------------------------------------------------------------

void TFrameBudgetFilters::MovePeriod(int32_t offset)
{
    // The offset has no bounds: Prev pressed twice from 0 gives -2, and Today sets it back to 0.
    // The host reads it back through PeriodOffset.
    periodOffset_ = offset;
    PostToHost(UM_PERIOD_MOVED);
}

void TFrameBudgetFilters::BtPrevClick() { MovePeriod(periodOffset_ - 1); }

void TFrameBudgetFilters::BtTodayClick() { MovePeriod(0); }

void TFrameBudgetFilters::BtNextClick() { MovePeriod(periodOffset_ + 1); }

void TFrameBudgetFilters::HandleAction(int command)
{
    switch (command) {
    // Commands 5 and 6 move the period one step, as the buttons do. Today has no command of its
    // own.
    case 5: BtPrevClick(); break;
    case 6: BtNextClick(); break;
    // Command 7 goes through the same posted toggle as a click on the Filters button.
    case 7: PostMessage(Handle(), UM_TOGGLE, 0, 0); break;
    default: break;
    }
}

void TFrameBudgetFilters::Dispatch(TMessage& message)
{
    // Messages the helper claims either toggle the filter panel or call NotifyHost. All other
    // messages go to the frame's own dispatch.
    if (!pagetoolbar::HandleOwnMessage(message, [this](int64_t) { ToggleFilterPanel(); }, [this] { NotifyHost(); }))
        TFrame::Dispatch(message);
}
