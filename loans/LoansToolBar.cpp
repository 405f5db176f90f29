/*
 * Builds and runs the Loans page's tool bar: two drop-down buttons on the left open the View and
 * Group menus, and the Filters and Actions buttons sit on the right. Every menu choice goes
 * through MenuChoice, which saves the grouping and state choices and posts UM_REFRESH to the host.
 * The Filters button and command 7 post UM_TOGGLE to the bar's own window, and Dispatch turns that
 * into ToggleFilterPanel. All messages to the host go through Post, which does nothing until Init
 * has bound the bar and again after Detach.
 */
#include "loans/LoansToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "transactions/TransactionsToolBar.h"

#include <array>

using namespace vcl;
namespace BarIcon = LoansToolBarIcon;

namespace {

// The bar's button height; the frame asks for two pixels more so the buttons fit.
constexpr int kBarButtonHeight = 30;
// The Group menu's items and the Filters menu's items form separate radio groups, so checking one
// item unchecks only its own menu's others.
constexpr uint8_t kGroupRadio = 1;
constexpr uint8_t kStateRadio = 2;

// The button icon for each grouping, in the same order as the Group menu's items (none,
// categories, family, payee, projects); StoreGroupChoice pairs them by index.
constexpr std::array<int, 5> kGroupIcons = {BarIcon::Flat, BarIcon::Categories, BarIcon::Family, BarIcon::Payee,
                                            BarIcon::Projects};

const std::u16string kViewModeKey = u"ViewMode";
const std::u16string kFilterModeKey = u"FilterMode";
const std::u16string kShowLoansCreditsKey = u"ShowLoansCredits";
const std::u16string kShowTotalKey = u"ShowTotal";

} // namespace

TFrameLoansFilters::TFrameLoansFilters(TComponent* owner) : TFrame(owner)
{
    ToolBarImages = pagetoolbar::BeginFrame(*this, u"FrameLoansFilters1", kBarButtonHeight + 2,
                                            u"ToolBarImages", u"LoansToolBarIcons");

    using namespace pagetoolbar;
    // Every choice item made through this helper calls MenuChoice when clicked.
    const TMenus menus(this, ToolBarImages, [this] { MenuChoice(); });
    GroupMenu = menus.Menu(u"GroupMenu");
    menus.GroupChoices(GroupMenu, kGroupRadio, u"<none>",
                       {BarIcon::Flat, BarIcon::Categories, BarIcon::Family, BarIcon::Payee, BarIcon::Projects}, 1,
                       {&BtFlat, &BtCategories, &BtFamily, &BtPayee, &BtProjects});

    ViewMenu = menus.Menu(u"ViewMenu");
    // The two View choices are independent check items (group 0), read back by the host on
    // UM_REFRESH; they are saved only at Detach.
    BtLoansCredits = menus.Choice(ViewMenu, 0, u"BtLoansCredits", u"Debtors and Creditors", -1, true);
    BtTotal = menus.Choice(ViewMenu, 0, u"BtTotal", u"Total", -1, true);
    menus.Item(ViewMenu, u"N1", u"-", -1);
    BtCustomizeColumns = menus.Item(ViewMenu, u"BtCustomizeColumns", u"Customize columns", BarIcon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    FiltersMenu = menus.Menu(u"FiltersMenu");
    menus.ProgressChoices(FiltersMenu, kStateRadio, u"N2", {BarIcon::InProgress, BarIcon::Completed},
                          {&BtFilterNone, &BtInProgress, &BtCompleted});

    auto bar = [this](const std::u16string& name, TAlign align) {
        auto* b = new TToolBar(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetAlign(align);
        b->SetBottomLine(false);
        b->SetImages(ToolBarImages);
        b->SetButtonHeight(kBarButtonHeight);
        b->SetList(true);
        b->SetShowCaptions(true);
        b->SetAutoSize(true);
        b->SetShowHint(true);
        return b;
    };
    ViewToolBar = bar(u"ViewToolBar", TAlign::alLeft);
    // A plain click on the button also opens its menu, so the whole button acts as the drop-down.
    auto dropDown = [this](const std::u16string& name, TPopupMenu* menu, int image) {
        TToolButton* b = AddButton(this, ViewToolBar, name, TToolButtonStyle::tbsDropDown, image);
        b->SetDropdownMenu(menu);
        b->OnClick = [b](TObject*) { b->DropDown(); };
        return b;
    };
    BtView = dropDown(u"BtView", ViewMenu, BarIcon::View);
    BtGroup = dropDown(u"BtGroup", GroupMenu, BarIcon::Categories);

    ActionsToolBar = bar(u"ActionsToolBar", TAlign::alRight);
    // Unlike View and Group, a plain click here toggles the page's filter bar; only the arrow
    // opens the state menu.
    BtFilters = AddButton(this, ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, BarIcon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(); };
    ToolButton1 = AddButton(this, ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(8);
    BtActions = AddActionsButton(this, ActionsToolBar, BarIcon::Actions, true, [this] { BtActionsClick(); });
}

void TFrameLoansFilters::Post(uint32_t message, int64_t lParam)
{
    // Before Init and after Detach there is no host, so the message is dropped rather than posted
    // to window 0.
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

void TFrameLoansFilters::Init(HWND host, const std::u16string& section)
{
    // A second Init would reset the filter bar state and reread settings over live choices, so it
    // is ignored.
    if (bound_)
        return;
    host_ = host;
    section_ = section;
    // The page's filter bar starts closed at each binding, so the button is raised to match.
    filterPanelShown_ = false;
    BtFilters->SetDown(false);
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Defaults: grouping by categories (index 1) and no state filter (index 0).
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kViewModeKey, 1),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kFilterModeKey, 0),
                             {BtFilterNone, BtInProgress, BtCompleted});
    // "ShowLoansCredits" counts only the exact value 1 as checked, while "ShowTotal" counts any
    // nonzero value.
    BtLoansCredits->SetChecked(settings.ReadInteger(section_, kShowLoansCreditsKey, 1) == 1);
    BtTotal->SetChecked(settings.ReadInteger(section_, kShowTotalKey, 1) != 0);
    Localize();
    // Writes the read choices back (so out-of-range stored values are replaced) and sets the
    // buttons' icons to match.
    StoreGroupChoice();
    UpdateFiltersButton();
    // Set last, so nothing the steps above might post reaches the host during binding.
    bound_ = true;
}

void TFrameLoansFilters::Reload()
{
    // Repeats the Actions button's state so the host can show or hide its buttons column at each
    // activation.
    if (bound_)
        Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0);
}

void TFrameLoansFilters::Detach()
{
    if (!bound_)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    settings.WriteInteger(section_, kShowLoansCreditsKey, BtLoansCredits->Checked() ? 1 : 0);
    settings.WriteInteger(section_, kShowTotalKey, BtTotal->Checked() ? 1 : 0);
    // Clearing the host together with bound_ makes later Post calls no-ops until the next Init.
    host_ = 0;
    bound_ = false;
}

void TFrameLoansFilters::Localize()
{
    pagetoolbar::LocalizeViewAndGroup(BtView, BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtLoansCredits->SetCaption(Translate(33007, u"Debtors and Creditors"));
    BtTotal->SetCaption(Translate(23007, u"Total"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    pagetoolbar::LocalizeFiltersButton(BtFilters);
    BtActions->SetHint(Translate(51, u"Actions"));
    pagetoolbar::LocalizeProgress({BtFilterNone, BtInProgress, BtCompleted});
}

void TFrameLoansFilters::HandleAction(int command)
{
    // The toggle is posted to the bar's own window and runs when Dispatch handles UM_TOGGLE, the
    // same path as the Filters button.
    if (command == 7)
        PostMessage(Handle(), UM_TOGGLE, 0, 0);
}

// BtFilters is down exactly while the page's filter bar is open; then that bar's own state filter
// applies instead.
bool TFrameLoansFilters::IsStateFilterActive() const { return !BtFilters->Down() && !BtFilterNone->Checked(); }

bool TFrameLoansFilters::ShowCompleted() const { return BtCompleted->Checked(); }

void TFrameLoansFilters::StoreGroupChoice()
{
    pagetoolbar::StoreMenuChoice(section_, kViewModeKey, *BtGroup,
                                 {{BtFlat, kGroupIcons[0]},
                                  {BtCategories, kGroupIcons[1]},
                                  {BtFamily, kGroupIcons[2]},
                                  {BtPayee, kGroupIcons[3]},
                                  {BtProjects, kGroupIcons[4]}},
                                 -1);
}

void TFrameLoansFilters::UpdateFiltersButton()
{
    // While the page's filter bar is open, its own state filter decides: the bar's
    // choice is kept in the menu, not in the settings.
    pagetoolbar::StoreFilterChoice(section_, kFilterModeKey, *BtFilters,
                                   {{BtFilterNone, BarIcon::Filters},
                                    {BtInProgress, BarIcon::InProgress},
                                    {BtCompleted, BarIcon::Completed}});
}

void TFrameLoansFilters::MenuChoice()
{
    // Grouping and state are saved on every choice, before the host is asked to rebuild, so the
    // host reads settled menu state.
    StoreGroupChoice();
    UpdateFiltersButton();
    Post(UM_REFRESH);
}

void TFrameLoansFilters::ToggleFilterPanel()
{
    // The button's down state mirrors this flag; IsStateFilterActive relies on that.
    filterPanelShown_ = !filterPanelShown_;
    BtFilters->SetDown(filterPanelShown_);
    Post(UM_SHOW_FILTERS, filterPanelShown_ ? 1 : 0);
    // The button's look is refreshed after the down state changes, since the state choice counts
    // only while the button is up.
    UpdateFiltersButton();
}

void TFrameLoansFilters::BtFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

void TFrameLoansFilters::BtActionsClick() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TFrameLoansFilters::BtCustomizeColumnsClick() { Post(UM_CUSTOMIZE_COLUMNS); }

void TFrameLoansFilters::Dispatch(TMessage& message)
{
    // The bar's own messages are handled here (UM_TOGGLE opens or closes the filter bar, the other
    // one reposts UM_REFRESH to the host); anything else goes to the frame.
    if (!pagetoolbar::HandleOwnMessage(message, [this](int64_t) { ToggleFilterPanel(); }, [this] { Post(UM_REFRESH); }))
        TFrame::Dispatch(message);
}
