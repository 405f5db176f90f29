#include "transactions/TransactionsToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <array>

using namespace vcl;

namespace {

constexpr int kButtonHeight = 30;
constexpr int kPeriodWidth = 300;

// Pictures of the tool bar's image list.
namespace Icon {
constexpr int View = 0, Columns = 1, Flat = 2, Categories = 3, Family = 4, Payee = 5, Split = 6, Filters = 7,
              Actions = 8, Projects = 9, Uncleared = 10, Cleared = 11, Reconciled = 12;
}
// The Group by button's picture for each "ViewMode" value.
constexpr std::array<int, 6> kGroupIcons = {Icon::Flat, Icon::Categories, Icon::Family,
                                            Icon::Payee, Icon::Projects, Icon::Split};

constexpr uint8_t kGroupRadio = 1;
constexpr uint8_t kStatusRadio = 2;

// The View flags: item, key, default.
struct FlagKey {
    TMenuItem* TFrameTransactionsFilters::*item;
    const char16_t* key;
    int32_t defaultValue;
};
constexpr std::array<FlagKey, 6> kFlags = {{
    {&TFrameTransactionsFilters::BtIncomeExpense, u"ShowIncomeExpense", 1},
    {&TFrameTransactionsFilters::BtTransfers, u"ShowTransfers", 0},
    {&TFrameTransactionsFilters::BtLoans, u"ShowLoans", 0},
    {&TFrameTransactionsFilters::BtTotal, u"ShowTotal", 1},
    {&TFrameTransactionsFilters::BtFutureTransactions, u"ShowFutureTransactions", 1},
    {&TFrameTransactionsFilters::BtGroupByName, u"GroupNames", 0},
}};

} // namespace

TFrameTransactionsFilters::TFrameTransactionsFilters(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameTransactionsFilters1");
    SetBounds(0, 0, 900, kButtonHeight + 4);

    ImageList1 = new TImageList(this, 16, 16);
    ImageList1->SetName(u"ImageList1");
    ImageList1->LoadIconSet(u"TransactionsToolBarIcons");

    // ---- menus
    auto menu = [this](const std::u16string& name) {
        auto* m = new TPopupMenu(this);
        m->SetName(name);
        m->SetImages(ImageList1);
        return m;
    };
    auto item = [this](TPopupMenu* m, const std::u16string& name, const std::u16string& caption, int image) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetImageIndex(image);
        m->Items()->Add(i);
        return i;
    };
    auto check = [&](TPopupMenu* m, const std::u16string& name, const std::u16string& caption, int image,
                     bool checked) {
        TMenuItem* i = item(m, name, caption, image);
        i->SetAutoCheck(true);
        i->SetChecked(checked);
        i->OnClick = [this](TObject*) { BtUpdateDataClick(); };
        return i;
    };
    auto radio = [&](TPopupMenu* m, uint8_t group, const std::u16string& name, const std::u16string& caption,
                     int image, bool checked) {
        TMenuItem* i = item(m, name, caption, image);
        i->SetRadioItem(true);
        i->SetGroupIndex(group);
        i->SetAutoCheck(true);
        i->SetChecked(checked);
        i->OnClick = [this](TObject*) { BtUpdateDataClick(); };
        return i;
    };

    ViewMenu = menu(u"ViewMenu");
    BtIncomeExpense = check(ViewMenu, u"BtIncomeExpense", u"Income and expenses", -1, true);
    BtTransfers = check(ViewMenu, u"BtTransfers", u"Transfers", -1, false);
    BtLoans = check(ViewMenu, u"BtLoans", u"Loans", -1, false);
    item(ViewMenu, u"N1", u"-", -1);
    BtTotal = check(ViewMenu, u"BtTotal", u"Total", -1, true);
    BtFutureTransactions = check(ViewMenu, u"BtFutureTransactions", u"Future transactions", -1, true);
    item(ViewMenu, u"N2", u"-", -1);
    BtCustomizeColumns = item(ViewMenu, u"BtCustomizeColumns", u"Customize columns", Icon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = menu(u"GroupMenu");
    BtFlat = radio(GroupMenu, kGroupRadio, u"BtFlat", u"List (none)", Icon::Flat, false);
    BtCategories = radio(GroupMenu, kGroupRadio, u"BtCategories", u"Categories", Icon::Categories, true);
    BtFamily = radio(GroupMenu, kGroupRadio, u"BtFamily", u"Family members", Icon::Family, false);
    BtPayee = radio(GroupMenu, kGroupRadio, u"BtPayee", u"Payee", Icon::Payee, false);
    BtProjects = radio(GroupMenu, kGroupRadio, u"BtProjects", u"Projects", Icon::Projects, false);
    BtSplit = radio(GroupMenu, kGroupRadio, u"BtSplit", u"Split", Icon::Split, false);
    item(GroupMenu, u"N3", u"-", -1);
    BtGroupByName = check(GroupMenu, u"BtGroupByName", u"Description", -1, false);

    FiltersMenu = menu(u"FiltersMenu");
    BtFilterNone = radio(FiltersMenu, kStatusRadio, u"BtFilterNone", u"none", -1, true);
    item(FiltersMenu, u"N4", u"-", -1);
    BtUncleared = radio(FiltersMenu, kStatusRadio, u"BtUncleared", u"Uncleared", Icon::Uncleared, false);
    BtCleared = radio(FiltersMenu, kStatusRadio, u"BtCleared", u"Cleared", Icon::Cleared, false);
    BtReconciled = radio(FiltersMenu, kStatusRadio, u"BtReconciled", u"Reconciled", Icon::Reconciled, false);

    // ---- View and Group by at the left
    auto button = [this](TToolBar* bar, const std::u16string& name, TToolButtonStyle style, int image) {
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetParent(bar);
        b->SetStyle(style);
        b->SetImageIndex(image);
        return b;
    };
    ViewToolBar = new TToolBar(this);
    ViewToolBar->SetName(u"ViewToolBar");
    ViewToolBar->SetParent(this);
    ViewToolBar->SetBounds(0, 0, 200, Height());
    ViewToolBar->SetAlign(TAlign::alLeft);
    ViewToolBar->SetBottomLine(false);
    ViewToolBar->SetImages(ImageList1);
    ViewToolBar->SetButtonHeight(kButtonHeight);
    ViewToolBar->SetList(true);
    ViewToolBar->SetShowCaptions(true);
    ViewToolBar->SetAutoSize(true);
    BtView = button(ViewToolBar, u"BtView", TToolButtonStyle::tbsDropDown, Icon::View);
    BtView->SetDropdownMenu(ViewMenu);
    BtView->OnClick = [this](TObject*) { BtViewClick(); };
    BtGroup = button(ViewToolBar, u"BtGroup", TToolButtonStyle::tbsDropDown, Icon::Categories);
    BtGroup->SetDropdownMenu(GroupMenu);
    BtGroup->OnClick = [this](TObject*) { BtGroupClick(); };

    // ---- the period
    DateFrame1 = new TDateFrame(this);
    DateFrame1->SetParent(this);
    DateFrame1->SetBounds(400, 0, kPeriodWidth, Height());
    DateFrame1->SetAlign(TAlign::alLeft);
    DateFrame1->SetWidth(kPeriodWidth);
    DateFrame1->SetAlignWithMargins(true);
    DateFrame1->SetMargins(24, 0, 24, 2);

    // ---- the selection sum, Filters and Actions at the right
    FiltersPanel = new TPanel(this);
    FiltersPanel->SetName(u"FiltersPanel");
    FiltersPanel->SetParent(this);
    FiltersPanel->SetAlign(TAlign::alClient);
    FiltersPanel->SetBevelOuter(TBevelCut::bvNone);
    FiltersPanel->OnResize = [this](TObject*) { FiltersPanelResize(); };

    ActionsToolBar = new TToolBar(this);
    ActionsToolBar->SetName(u"ActionsToolBar");
    ActionsToolBar->SetParent(FiltersPanel);
    ActionsToolBar->SetAlign(TAlign::alRight);
    ActionsToolBar->SetBottomLine(false);
    ActionsToolBar->SetImages(ImageList1);
    ActionsToolBar->SetButtonHeight(kButtonHeight);
    ActionsToolBar->SetList(true);
    ActionsToolBar->SetShowCaptions(true);
    ActionsToolBar->SetAutoSize(true);
    BtFilters = button(ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, Icon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(); };
    ToolButton1 = button(ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    BtActions = button(ActionsToolBar, u"BtActions", TToolButtonStyle::tbsCheck, Icon::Actions);
    BtActions->SetDown(true);
    BtActions->OnClick = [this](TObject*) { BtActionsClick(); };

    LbTotalAmount = new TLabel(this);
    LbTotalAmount->SetName(u"LbTotalAmount");
    LbTotalAmount->SetParent(FiltersPanel);
    LbTotalAmount->SetAutoSize(false);
    LbTotalAmount->SetAlign(TAlign::alClient);
    LbTotalAmount->SetAlignment(TAlignment::taRightJustify);
    LbTotalAmount->SetLayout(TTextLayout::tlCenter);
    LbTotalAmount->SetAlignWithMargins(true);
    LbTotalAmount->SetMargins(0, 6, 24, 6);
}

TMenuItem* TFrameTransactionsFilters::GroupItem(int mode) const
{
    const std::array<TMenuItem*, 6> items = {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects, BtSplit};
    return items[static_cast<size_t>(std::clamp(mode, 0, 5))];
}

void TFrameTransactionsFilters::Post(uint32_t message, int64_t lParam)
{
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

void TFrameTransactionsFilters::Init(HWND hostWindow, const std::u16string& section, bool showFutureItem)
{
    if (bound_)
        return;
    filterPanelShown_ = false;
    BtFilters->SetDown(false);
    BtActions->SetDown(true);
    section_ = section;
    DateFrame1->Init(Handle(), true);
    host_ = hostWindow;
    db_ = &GetDatabase();
    BtFutureTransactions->SetVisible(showFutureItem);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    GroupItem(settings.ReadInteger(section_, u"ViewMode", 1))->SetChecked(true);
    switch (std::clamp(settings.ReadInteger(section_, u"FilterMode", 0), 0, 3)) {
    case 1: BtUncleared->SetChecked(true); break;
    case 2: BtCleared->SetChecked(true); break;
    case 3: BtReconciled->SetChecked(true); break;
    default: BtFilterNone->SetChecked(true); break;
    }
    for (const FlagKey& flag : kFlags)
        (this->*flag.item)->SetChecked(settings.ReadInteger(section_, flag.key, flag.defaultValue) == 1);

    Localize();
    ApplyGroupMode();
    ApplyFilterMode();
    bound_ = true;
}

void TFrameTransactionsFilters::Reload()
{
    followsViewPeriod_ = true;
    if (!bound_)
        return;
    DateFrame1->SetPeriod(db_->PeriodFrom, db_->PeriodTo);
    FiltersPanelResize();
    Post(UM_SIDE_PANEL);
}

void TFrameTransactionsFilters::SetFixedPeriod(kelbo::ADate from, kelbo::ADate to)
{
    followsViewPeriod_ = false;
    if (!bound_)
        return;
    DateFrame1->SetPeriod(from, to);
    FiltersPanelResize();
    Post(UM_SIDE_PANEL);
}

void TFrameTransactionsFilters::Release()
{
    if (!bound_)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    for (const FlagKey& flag : kFlags)
        settings.WriteInteger(section_, flag.key, (this->*flag.item)->Checked() ? 1 : 0);
    DateFrame1->Detach();
    host_ = 0;
    db_ = nullptr;
    bound_ = false;
}

void TFrameTransactionsFilters::Localize()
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
    BtSplit->SetCaption(Translate(23011, u"Splits"));
    BtGroupByName->SetCaption(Translate(401, u"Description"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    BtIncomeExpense->SetCaption(Translate(23003, u"Income and expenses"));
    BtTransfers->SetCaption(Translate(1090, u"Transfers"));
    BtLoans->SetCaption(Translate(1102, u"Loans"));
    BtTotal->SetCaption(Translate(23007, u"Total"));
    BtFutureTransactions->SetCaption(Translate(23035, u"Future transactions"));
    BtFilters->SetCaption(Translate(59, u"Filters"));
    BtFilters->SetHint(BtFilters->Caption());
    BtActions->SetHint(Translate(51, u"Actions"));
    BtFilterNone->SetCaption(Translate(2030, u"<none>"));
    BtUncleared->SetCaption(Translate(2066, u"Uncleared"));
    BtCleared->SetCaption(Translate(2050, u"Cleared"));
    BtReconciled->SetCaption(Translate(2067, u"Reconciled"));
    DateFrame1->Localize();
    FiltersPanelResize();
}

void TFrameTransactionsFilters::SetTotalText(const std::u16string& text) { LbTotalAmount->SetCaption(text); }

bool TFrameTransactionsFilters::IsStatusFilterActive() const
{
    return !filterPanelShown_ && !BtFilterNone->Checked() &&
           (BtUncleared->Checked() || BtCleared->Checked() || BtReconciled->Checked());
}

int32_t TFrameTransactionsFilters::GetStatusFilter() const
{
    if (BtUncleared->Checked())
        return 0;
    if (BtCleared->Checked())
        return 1;
    return 2;
}

void TFrameTransactionsFilters::HandleAction(int command)
{
    DateFrame1->HandleAction(command);
    if (command == 7)
        PostMessage(Handle(), UM_TOGGLE, 0, 0);
}

void TFrameTransactionsFilters::ApplyGroupMode()
{
    for (int mode = 0; mode < 6; ++mode)
        if (GroupItem(mode)->Checked()) {
            GetSettingsStorage().WriteInteger(section_, u"ViewMode", mode);
            BtGroup->SetImageIndex(kGroupIcons[static_cast<size_t>(mode)]);
            return;
        }
}

void TFrameTransactionsFilters::ApplyFilterMode()
{
    if (BtFilters->Down()) {
        BtFilters->SetImageIndex(Icon::Filters);
        return;
    }
    int mode = 0;
    int icon = Icon::Filters;
    if (BtUncleared->Checked()) {
        mode = 1;
        icon = Icon::Uncleared;
    } else if (BtCleared->Checked()) {
        mode = 2;
        icon = Icon::Cleared;
    } else if (BtReconciled->Checked()) {
        mode = 3;
        icon = Icon::Reconciled;
    }
    GetSettingsStorage().WriteInteger(section_, u"FilterMode", mode);
    BtFilters->SetImageIndex(icon);
}

void TFrameTransactionsFilters::NotifyChanged() { Post(UM_REFRESH); }

void TFrameTransactionsFilters::ToggleFilterPanel()
{
    filterPanelShown_ = !filterPanelShown_;
    BtFilters->SetDown(filterPanelShown_);
    Post(UM_SHOW_FILTERS, filterPanelShown_ ? 1 : 0);
    ApplyFilterMode();
}

void TFrameTransactionsFilters::PeriodChanged()
{
    if (followsViewPeriod_ && db_) {
        db_->PeriodFrom = DateFrame1->FromDay();
        db_->PeriodTo = DateFrame1->ToDay();
    }
    NotifyChanged();
}

void TFrameTransactionsFilters::BtUpdateDataClick()
{
    ApplyGroupMode();
    ApplyFilterMode();
    NotifyChanged();
}

void TFrameTransactionsFilters::BtCustomizeColumnsClick() { Post(UM_CUSTOMIZE_COLUMNS); }

void TFrameTransactionsFilters::BtViewClick() { BtView->DropDown(); }

void TFrameTransactionsFilters::BtGroupClick() { BtGroup->DropDown(); }

void TFrameTransactionsFilters::BtFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

void TFrameTransactionsFilters::BtActionsClick() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TFrameTransactionsFilters::FiltersPanelResize()
{
    if (!ActionsToolBar)
        return;
    if (ActionsToolBar->ShowCaptions()) {
        rememberedWidth_ = ActionsToolBar->NaturalWidth();
        if (FiltersPanel->Width() < rememberedWidth_)
            ActionsToolBar->SetShowCaptions(false);
    } else if (rememberedWidth_ < FiltersPanel->Width() - 10) {
        ActionsToolBar->SetShowCaptions(true);
    }
}

void TFrameTransactionsFilters::Dispatch(TMessage& message)
{
    if (message.Msg == UM_TOGGLE) {
        ToggleFilterPanel();
        return;
    }
    if (message.Msg == UM_REFRESH) {
        PeriodChanged();
        return;
    }
    TFrame::Dispatch(message);
}
