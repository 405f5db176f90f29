#include "calendar/SchedulerToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "transactions/TransactionsToolBar.h"

#include <algorithm>
#include <array>

using namespace vcl;
namespace Icon = SchedulerToolBarIcon;

namespace {

constexpr int kButtonHeight = 30;
constexpr uint8_t kViewRadio = 1;
constexpr uint8_t kGroupRadio = 2;
constexpr uint8_t kStatusRadio = 3;

constexpr std::array<int, 5> kGroupIcons = {Icon::Flat, Icon::Categories, Icon::Family, Icon::Payee, Icon::Projects};

const std::u16string kViewModeKey = u"ViewMode";
const std::u16string kGroupModeKey = u"GroupMode";
const std::u16string kFilterModeKey = u"FilterMode";

// The three group-row items and their keys.
struct TRowChoice {
    vcl::TMenuItem* TSchedulerFiltersFrame::*item;
    const char16_t* key;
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
    SetName(u"SchedulerFiltersFrame1");
    SetBounds(0, 0, 900, kButtonHeight + 2);

    ImageList1 = new TImageList(this, 16, 16);
    ImageList1->SetName(u"ImageList1");
    ImageList1->LoadIconSet(u"SchedulerToolBarIcons");

    using namespace pagetoolbar;
    auto menu = [this](const std::u16string& name) { return NewMenu(this, name, ImageList1); };
    auto choice = [this](TPopupMenu* m, uint8_t group, const std::u16string& name, const std::u16string& caption,
                         int image, bool checked) {
        return AddChoice(this, m, group, name, caption, image, checked, [this] { BtUpdateDataClick(); });
    };
    ViewMenu = menu(u"ViewMenu");
    BtTransactions = choice(ViewMenu, kViewRadio, u"BtTransactions", u"Transactions", -1, true);
    BtEvents = choice(ViewMenu, kViewRadio, u"BtEvents", u"Events and tasks", -1, false);
    AddItem(this, ViewMenu, u"N1", u"-", -1);
    BtIncomeExpense = choice(ViewMenu, 0, u"BtIncomeExpense", u"Income and expenses", -1, true);
    BtTransfers = choice(ViewMenu, 0, u"BtTransfers", u"Transfers", -1, false);
    BtLoans = choice(ViewMenu, 0, u"BtLoans", u"Loans", -1, false);
    AddItem(this, ViewMenu, u"N2", u"-", -1);
    BtCustomizeColumns = AddItem(this, ViewMenu, u"BtCustomizeColumns", u"Customize columns", Icon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = menu(u"GroupMenu");
    BtFlat = choice(GroupMenu, kGroupRadio, u"BtFlat", u"<none>", Icon::Flat, true);
    BtCategories = choice(GroupMenu, kGroupRadio, u"BtCategories", u"Categories", Icon::Categories, false);
    BtFamily = choice(GroupMenu, kGroupRadio, u"BtFamily", u"Family members", Icon::Family, false);
    BtPayee = choice(GroupMenu, kGroupRadio, u"BtPayee", u"Payee", Icon::Payee, false);
    BtProjects = choice(GroupMenu, kGroupRadio, u"BtProjects", u"Projects", Icon::Projects, false);

    FiltersMenu = menu(u"FiltersMenu");
    BtFilterNone = choice(FiltersMenu, kStatusRadio, u"BtFilterNone", u"<none>", -1, true);
    AddItem(this, FiltersMenu, u"N3", u"-", -1);
    BtActive = choice(FiltersMenu, kStatusRadio, u"BtActive", u"Active", Icon::Active, false);
    BtStopped = choice(FiltersMenu, kStatusRadio, u"BtStopped", u"Stopped", Icon::Stopped, false);

    // ---- View and Group by, the selection sum, Filters and Actions (no period)
    const TParts parts =
        Build(*this, ImageList1, ViewMenu, Icon::View, GroupMenu, Icon::Flat, [this] { FiltersPanelResize(); });
    ViewToolBar = parts.viewBar;
    BtView = parts.viewButton;
    BtGroup = parts.groupButton;
    parts.dateFrame->SetVisible(false);
    FiltersPanel = parts.filtersPanel;
    ActionsToolBar = parts.actionsBar;
    LbTotalAmount = parts.totalLabel;
    LbTotalAmount->SetCaption(u"");
    ActionsToolBar->SetShowHint(true);
    BtFilters = AddButton(this, ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, Icon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(); };
    ToolButton1 = AddButton(this, ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(6);
    BtActions = AddButton(this, ActionsToolBar, u"BtActions", TToolButtonStyle::tbsCheck, Icon::Actions);
    BtActions->SetDown(true);
    BtActions->OnClick = [this](TObject*) { BtActionsClick(); };
}

void TSchedulerFiltersFrame::Post(uint32_t message, int64_t lParam)
{
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

void TSchedulerFiltersFrame::Write(const std::u16string& key, int32_t value)
{
    GetSettingsStorage().WriteInteger(section_, key, value);
}

// ---- binding -----------------------------------------------------------------------------------

void TSchedulerFiltersFrame::Init(HWND hostWindow, const std::u16string& section)
{
    if (bound_)
        return;
    host_ = hostWindow;
    section_ = section;
    filterPanelShown_ = false;
    BtFilters->SetDown(false);

    const Settings::CSettingsStorage& settings = GetSettingsStorage();
    const int32_t view = settings.ReadInteger(section_, kViewModeKey, 0);
    BtTransactions->SetChecked(view == 0);
    BtEvents->SetChecked(view == 1);
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kGroupModeKey, 0),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    for (const TRowChoice& c : kRowChoices)
        (this->*c.item)->SetChecked(settings.ReadInteger(section_, c.key, c.fallback) == 1);
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, kFilterModeKey, 0), {BtFilterNone, BtActive, BtStopped});
    SaveGroupMode();
    SaveFilterMode();
    Localize();
    bound_ = true;
}

void TSchedulerFiltersFrame::Activate()
{
    if (!bound_)
        return;
    SaveViewMode();
    SaveGroupMode();
    SaveFilterMode();
    Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0);
}

void TSchedulerFiltersFrame::SaveSettings()
{
    if (!bound_)
        return;
    for (const TRowChoice& c : kRowChoices)
        Write(c.key, (this->*c.item)->Checked() ? 1 : 0);
    host_ = 0;
    bound_ = false;
}

void TSchedulerFiltersFrame::Localize()
{
    pagetoolbar::LocalizeViewAndGroup(BtView, BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtTransactions->SetCaption(Translate(1011, u"Transactions"));
    BtEvents->SetCaption(Translate(1110, u"Events and tasks"));
    BtIncomeExpense->SetCaption(Translate(23003, u"Income and expenses"));
    BtTransfers->SetCaption(Translate(1090, u"Transfers"));
    BtLoans->SetCaption(Translate(1102, u"Loans"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    BtFilters->SetCaption(Translate(59, u"Filters"));
    BtFilters->SetHint(BtFilters->Caption());
    BtActions->SetHint(Translate(51, u"Actions"));
    BtFilterNone->SetCaption(Translate(2030, u"<none>"));
    BtActive->SetCaption(Translate(17025, u"Active"));
    BtStopped->SetCaption(Translate(17026, u"Stopped"));
    FiltersPanelResize();
}

void TSchedulerFiltersFrame::HandleAction(int command)
{
    if (command == 7)
        PostMessage(Handle(), UM_TOGGLE, 0, 0);
}

bool TSchedulerFiltersFrame::IsFilterOn() const { return !BtFilters->Down() && !BtFilterNone->Checked(); }

bool TSchedulerFiltersFrame::GetStatus() const { return BtActive->Checked(); }

void TSchedulerFiltersFrame::SetTotalText(const std::u16string& text) { LbTotalAmount->SetCaption(text); }

void TSchedulerFiltersFrame::NotifyHost() { Post(UM_REFRESH); }

// ---- state and keys ----------------------------------------------------------------------------

void TSchedulerFiltersFrame::SaveViewMode()
{
    if (BtTransactions->Checked())
        Write(kViewModeKey, 0);
    else if (BtEvents->Checked())
        Write(kViewModeKey, 1);
    const bool transactions = BtTransactions->Checked();
    for (const TRowChoice& c : kRowChoices)
        (this->*c.item)->SetEnabled(transactions);
}

void TSchedulerFiltersFrame::SaveGroupMode()
{
    const int mode = pagetoolbar::CheckedChoice({BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    Write(kGroupModeKey, mode);
    BtGroup->SetImageIndex(kGroupIcons[static_cast<size_t>(mode)]);
}

void TSchedulerFiltersFrame::SaveFilterMode()
{
    if (BtFilters->Down()) {
        BtFilters->SetImageIndex(Icon::Filters);
        return;
    }
    const int mode = pagetoolbar::CheckedChoice({BtFilterNone, BtActive, BtStopped});
    Write(kFilterModeKey, mode);
    constexpr std::array<int, 3> icons = {Icon::Filters, Icon::Active, Icon::Stopped};
    BtFilters->SetImageIndex(icons[static_cast<size_t>(mode)]);
}

void TSchedulerFiltersFrame::ToggleFilterPanel()
{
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
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *FiltersPanel, rememberedWidth_);
}

void TSchedulerFiltersFrame::Dispatch(TMessage& message)
{
    if (message.Msg == UM_TOGGLE) {
        ToggleFilterPanel();
        return;
    }
    TFrame::Dispatch(message);
}
