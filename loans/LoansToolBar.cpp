#include "loans/LoansToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "transactions/TransactionsToolBar.h"

#include <algorithm>
#include <array>

using namespace vcl;
namespace BarIcon = LoansToolBarIcon;

namespace {

constexpr int kBarButtonHeight = 30;
constexpr uint8_t kGroupRadio = 1;
constexpr uint8_t kStateRadio = 2;

constexpr std::array<int, 5> kGroupIcons = {BarIcon::Flat, BarIcon::Categories, BarIcon::Family, BarIcon::Payee,
                                            BarIcon::Projects};

const std::u16string kViewModeKey = u"ViewMode";
const std::u16string kFilterModeKey = u"FilterMode";
const std::u16string kShowLoansCreditsKey = u"ShowLoansCredits";
const std::u16string kShowTotalKey = u"ShowTotal";

} // namespace

TFrameLoansFilters::TFrameLoansFilters(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameLoansFilters1");
    SetBounds(0, 0, 900, kBarButtonHeight + 2);

    ToolBarImages = new TImageList(this, 16, 16);
    ToolBarImages->SetName(u"ToolBarImages");
    ToolBarImages->LoadIconSet(u"LoansToolBarIcons");

    using namespace pagetoolbar;
    auto choice = [this](TPopupMenu* m, uint8_t group, const std::u16string& name, const std::u16string& caption,
                         int image, bool checked) {
        return AddChoice(this, m, group, name, caption, image, checked, [this] { MenuChoice(); });
    };
    GroupMenu = NewMenu(this, u"GroupMenu", ToolBarImages);
    BtFlat = choice(GroupMenu, kGroupRadio, u"BtFlat", u"<none>", BarIcon::Flat, false);
    BtCategories = choice(GroupMenu, kGroupRadio, u"BtCategories", u"Categories", BarIcon::Categories, true);
    BtFamily = choice(GroupMenu, kGroupRadio, u"BtFamily", u"Family members", BarIcon::Family, false);
    BtPayee = choice(GroupMenu, kGroupRadio, u"BtPayee", u"Payee", BarIcon::Payee, false);
    BtProjects = choice(GroupMenu, kGroupRadio, u"BtProjects", u"Projects", BarIcon::Projects, false);

    ViewMenu = NewMenu(this, u"ViewMenu", ToolBarImages);
    BtLoansCredits = choice(ViewMenu, 0, u"BtLoansCredits", u"Debtors and Creditors", -1, true);
    BtTotal = choice(ViewMenu, 0, u"BtTotal", u"Total", -1, true);
    AddItem(this, ViewMenu, u"N1", u"-", -1);
    BtCustomizeColumns = AddItem(this, ViewMenu, u"BtCustomizeColumns", u"Customize columns", BarIcon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    FiltersMenu = NewMenu(this, u"FiltersMenu", ToolBarImages);
    BtFilterNone = choice(FiltersMenu, kStateRadio, u"BtFilterNone", u"<none>", -1, true);
    AddItem(this, FiltersMenu, u"N2", u"-", -1);
    BtInProgress = choice(FiltersMenu, kStateRadio, u"BtInProgress", u"In progress", BarIcon::InProgress, false);
    BtCompleted = choice(FiltersMenu, kStateRadio, u"BtCompleted", u"Completed", BarIcon::Completed, false);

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
    auto dropDown = [this](const std::u16string& name, TPopupMenu* menu, int image) {
        TToolButton* b = AddButton(this, ViewToolBar, name, TToolButtonStyle::tbsDropDown, image);
        b->SetDropdownMenu(menu);
        b->OnClick = [b](TObject*) { b->DropDown(); };
        return b;
    };
    BtView = dropDown(u"BtView", ViewMenu, BarIcon::View);
    BtGroup = dropDown(u"BtGroup", GroupMenu, BarIcon::Categories);

    ActionsToolBar = bar(u"ActionsToolBar", TAlign::alRight);
    BtFilters = AddButton(this, ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, BarIcon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(); };
    ToolButton1 = AddButton(this, ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(8);
    BtActions = AddButton(this, ActionsToolBar, u"BtActions", TToolButtonStyle::tbsCheck, BarIcon::Actions);
    BtActions->SetDown(true);
    BtActions->OnClick = [this](TObject*) { BtActionsClick(); };
}

TMenuItem* TFrameLoansFilters::GroupItem(int mode) const
{
    const std::array<TMenuItem*, 5> items = {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects};
    return items[static_cast<size_t>(std::clamp(mode, 0, 4))];
}

void TFrameLoansFilters::Post(uint32_t message, int64_t lParam)
{
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

void TFrameLoansFilters::Init(HWND host, const std::u16string& section)
{
    if (bound_)
        return;
    host_ = host;
    section_ = section;
    filterPanelShown_ = false;
    BtFilters->SetDown(false);
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    GroupItem(settings.ReadInteger(section_, kViewModeKey, 1))->SetChecked(true);
    switch (std::clamp(settings.ReadInteger(section_, kFilterModeKey, 0), 0, 2)) {
    case 1: BtInProgress->SetChecked(true); break;
    case 2: BtCompleted->SetChecked(true); break;
    default: BtFilterNone->SetChecked(true); break;
    }
    BtLoansCredits->SetChecked(settings.ReadInteger(section_, kShowLoansCreditsKey, 1) == 1);
    BtTotal->SetChecked(settings.ReadInteger(section_, kShowTotalKey, 1) != 0);
    Localize();
    StoreGroupChoice();
    UpdateFiltersButton();
    bound_ = true;
}

void TFrameLoansFilters::Reload()
{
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
    host_ = 0;
    bound_ = false;
}

void TFrameLoansFilters::Localize()
{
    BtView->SetCaption(Translate(12010, u"View"));
    BtView->SetHint(BtView->Caption());
    BtGroup->SetCaption(Translate(23033, u"Group by"));
    BtGroup->SetHint(BtGroup->Caption());
    BtFlat->SetCaption(Translate(2030, u"<none>"));
    BtCategories->SetCaption(Translate(1007, u"Categories"));
    BtFamily->SetCaption(Translate(7005, u"Family members"));
    BtPayee->SetCaption(Translate(33004, u"Payee"));
    BtProjects->SetCaption(Translate(57, u"Projects"));
    BtLoansCredits->SetCaption(Translate(33007, u"Debtors and Creditors"));
    BtTotal->SetCaption(Translate(23007, u"Total"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    BtFilters->SetCaption(Translate(59, u"Filters"));
    BtFilters->SetHint(BtFilters->Caption());
    BtActions->SetHint(Translate(51, u"Actions"));
    BtFilterNone->SetCaption(Translate(2030, u"<none>"));
    BtInProgress->SetCaption(Translate(34007, u"In progress"));
    BtCompleted->SetCaption(Translate(34005, u"Completed"));
}

void TFrameLoansFilters::HandleAction(int command)
{
    if (command == 7)
        PostMessage(Handle(), UM_TOGGLE, 0, 0);
}

bool TFrameLoansFilters::IsStateFilterActive() const { return !BtFilters->Down() && !BtFilterNone->Checked(); }

bool TFrameLoansFilters::ShowCompleted() const { return BtCompleted->Checked(); }

void TFrameLoansFilters::StoreGroupChoice()
{
    for (int mode = 0; mode < 5; ++mode)
        if (GroupItem(mode)->Checked()) {
            GetSettingsStorage().WriteInteger(section_, kViewModeKey, mode);
            BtGroup->SetImageIndex(kGroupIcons[static_cast<size_t>(mode)]);
            return;
        }
}

void TFrameLoansFilters::UpdateFiltersButton()
{
    // While the page's filter bar is open, its own state filter decides: the bar's
    // choice is kept in the menu, not in the settings.
    if (BtFilters->Down()) {
        BtFilters->SetImageIndex(BarIcon::Filters);
        return;
    }
    int mode = 0;
    int icon = BarIcon::Filters;
    if (BtInProgress->Checked()) {
        mode = 1;
        icon = BarIcon::InProgress;
    } else if (BtCompleted->Checked()) {
        mode = 2;
        icon = BarIcon::Completed;
    }
    GetSettingsStorage().WriteInteger(section_, kFilterModeKey, mode);
    BtFilters->SetImageIndex(icon);
}

void TFrameLoansFilters::MenuChoice()
{
    StoreGroupChoice();
    UpdateFiltersButton();
    Post(UM_REFRESH);
}

void TFrameLoansFilters::ToggleFilterPanel()
{
    filterPanelShown_ = !filterPanelShown_;
    BtFilters->SetDown(filterPanelShown_);
    Post(UM_SHOW_FILTERS, filterPanelShown_ ? 1 : 0);
    UpdateFiltersButton();
}

void TFrameLoansFilters::BtFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

void TFrameLoansFilters::BtActionsClick() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TFrameLoansFilters::BtCustomizeColumnsClick() { Post(UM_CUSTOMIZE_COLUMNS); }

void TFrameLoansFilters::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_TOGGLE: ToggleFilterPanel(); return;
    case UM_REFRESH: Post(UM_REFRESH); return;
    default: TFrame::Dispatch(message);
    }
}
