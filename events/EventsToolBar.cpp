#include "events/EventsToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "transactions/TransactionsToolBar.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <array>

using namespace vcl;
namespace Icon = EventsToolBarIcon;

namespace {

constexpr int kButtonHeight = 30;
constexpr uint8_t kGroupRadio = 1;
constexpr uint8_t kStatusRadio = 2;


const std::u16string kViewModeKey = u"ViewMode";
const std::u16string kShowEventsTasksKey = u"ShowEventsTasks";
const std::u16string kEventFilterModeKey = u"EventFilterMode";

} // namespace

TEventsFilterFrame::TEventsFilterFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"EventsFilterFrame1");
    SetBounds(0, 0, 900, kButtonHeight + 2);

    ImageList1 = new TImageList(this, 16, 16);
    ImageList1->SetName(u"ImageList1");
    ImageList1->LoadIconSet(u"EventsToolBarIcons");

    // ---- menus
    using namespace pagetoolbar;
    auto choice = [this](TPopupMenu* m, uint8_t group, const std::u16string& name, const std::u16string& caption,
                         int image, bool checked) {
        return AddChoice(this, m, group, name, caption, image, checked, [this] { BtUpdateDataClick(); });
    };
    ViewMenu = NewMenu(this, u"ViewMenu", ImageList1);
    BtEventsTasks = choice(ViewMenu, 0, u"BtEventsTasks", u"Events and tasks", -1, true);
    AddItem(this, ViewMenu, u"N1", u"-", -1);
    BtCustomizeColumns = AddItem(this, ViewMenu, u"BtCustomizeColumns", u"Customize columns", Icon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = NewMenu(this, u"GroupMenu", ImageList1);
    BtFlat = choice(GroupMenu, kGroupRadio, u"BtFlat", u"<none>", Icon::Flat, false);
    BtCategories = choice(GroupMenu, kGroupRadio, u"BtCategories", u"Categories", Icon::Categories, true);
    BtFamily = choice(GroupMenu, kGroupRadio, u"BtFamily", u"Family members", Icon::Family, false);
    BtPayee = choice(GroupMenu, kGroupRadio, u"BtPayee", u"Payee", Icon::Payee, false);
    BtProjects = choice(GroupMenu, kGroupRadio, u"BtProjects", u"Projects", Icon::Projects, false);

    EventFiltersMenu = NewMenu(this, u"EventFiltersMenu", ImageList1);
    BtEventFilterNone = choice(EventFiltersMenu, kStatusRadio, u"BtEventFilterNone", u"<none>", -1, true);
    AddItem(this, EventFiltersMenu, u"N2", u"-", -1);
    BtFailed = choice(EventFiltersMenu, kStatusRadio, u"BtFailed", u"Failed", Icon::Failed, false);
    BtInProgress = choice(EventFiltersMenu, kStatusRadio, u"BtInProgress", u"In progress", Icon::InProgress, false);
    BtCompleted = choice(EventFiltersMenu, kStatusRadio, u"BtCompleted", u"Completed", Icon::Completed, false);

    // ---- View and Group by, the period, Filters and Actions: the page tool bars' layout
    const TParts parts =
        Build(*this, ImageList1, ViewMenu, Icon::View, GroupMenu, Icon::Categories, [this] { FiltersPanelResize(); });
    ViewToolBar = parts.viewBar;
    BtView = parts.viewButton;
    BtGroup = parts.groupButton;
    DateFrame1 = parts.dateFrame;
    FiltersPanel = parts.filtersPanel;
    ActionsToolBar = parts.actionsBar;
    parts.totalLabel->SetVisible(false); // no selection sum here
    ActionsToolBar->SetShowHint(true);
    BtEventFilters = AddButton(this, ActionsToolBar, u"BtEventFilters", TToolButtonStyle::tbsDropDown, Icon::Filters);
    BtEventFilters->SetDropdownMenu(EventFiltersMenu);
    BtEventFilters->OnClick = [this](TObject*) { BtEventFiltersClick(); };
    ToolButton1 = AddButton(this, ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    ToolButton1->SetWidth(8);
    BtActions = AddButton(this, ActionsToolBar, u"BtActions", TToolButtonStyle::tbsCheck, Icon::Actions);
    BtActions->SetDown(true);
    BtActions->OnClick = [this](TObject*) { BtActionsClick(); };
}

TMenuItem* TEventsFilterFrame::GroupItem(int mode) const
{
    const std::array<TMenuItem*, 5> items = {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects};
    return items[static_cast<size_t>(std::clamp(mode, 0, 4))];
}

void TEventsFilterFrame::Post(uint32_t message, int64_t lParam)
{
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
    filterPanelShown_ = false;
    BtEventFilters->SetDown(false);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    GroupItem(settings.ReadInteger(section_, kViewModeKey, 1))->SetChecked(true);
    BtEventsTasks->SetChecked(settings.ReadInteger(section_, kShowEventsTasksKey, 1) == 1);
    switch (std::clamp(settings.ReadInteger(section_, kEventFilterModeKey, 0), 0, 3)) {
    case 1: BtFailed->SetChecked(true); break;
    case 2: BtInProgress->SetChecked(true); break;
    case 3: BtCompleted->SetChecked(true); break;
    default: BtEventFilterNone->SetChecked(true); break;
    }
    Localize();
    SaveGroupMode();
    SaveFilterMode();
    bound_ = true;
}

void TEventsFilterFrame::TellActionsState() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

void TEventsFilterFrame::Activate()
{
    periodOwner_ = true;
    if (!bound_)
        return;
    DateFrame1->SetPeriod(db_->PeriodFrom, db_->PeriodTo);
    TellActionsState();
    FiltersPanelResize();
}

void TEventsFilterFrame::SetPeriod(kelbo::ADate first, kelbo::ADate last)
{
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
    GetSettingsStorage().WriteInteger(section_, kShowEventsTasksKey, BtEventsTasks->Checked() ? 1 : 0);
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
    BtEventFilters->SetCaption(Translate(59, u"Filters"));
    BtEventFilters->SetHint(BtEventFilters->Caption());
    BtActions->SetHint(Translate(51, u"Actions"));
    BtEventFilterNone->SetCaption(Translate(2030, u"<none>"));
    BtFailed->SetCaption(Translate(34006, u"Failed"));
    BtInProgress->SetCaption(Translate(34007, u"In progress"));
    BtCompleted->SetCaption(Translate(34005, u"Completed"));
    DateFrame1->Localize();
    FiltersPanelResize();
}

void TEventsFilterFrame::HandleAction(int command)
{
    DateFrame1->HandleAction(command);
    if (command == 7)
        PostMessage(Handle(), UM_TOGGLE, 0, 0);
}

bool TEventsFilterFrame::IsEventFilterOn() const { return !BtEventFilters->Down() && !BtEventFilterNone->Checked(); }

int32_t TEventsFilterFrame::GetEventStatus() const
{
    if (BtFailed->Checked())
        return 0;
    if (BtInProgress->Checked())
        return 1;
    return 2;
}

void TEventsFilterFrame::NotifyHost() { Post(UM_REFRESH); }

void TEventsFilterFrame::SaveGroupMode()
{
    pagetoolbar::StoreMenuChoice(section_, kViewModeKey, *BtGroup,
                                 {{BtFlat, Icon::Flat},
                                  {BtCategories, Icon::Categories},
                                  {BtFamily, Icon::Family},
                                  {BtPayee, Icon::Payee},
                                  {BtProjects, Icon::Projects}},
                                 -1);
}

void TEventsFilterFrame::SaveFilterMode()
{
    if (BtEventFilters->Down()) {
        BtEventFilters->SetImageIndex(Icon::Filters);
        return;
    }
    pagetoolbar::StoreMenuChoice(section_, kEventFilterModeKey, *BtEventFilters,
                                 {{BtEventFilterNone, Icon::Filters},
                                  {BtFailed, Icon::Failed},
                                  {BtInProgress, Icon::InProgress},
                                  {BtCompleted, Icon::Completed}},
                                 0);
}

void TEventsFilterFrame::ToggleFilterPanel()
{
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

void TEventsFilterFrame::BtEventFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

void TEventsFilterFrame::BtActionsClick() { TellActionsState(); }

void TEventsFilterFrame::FiltersPanelResize()
{
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *FiltersPanel, rememberedWidth_);
}

void TEventsFilterFrame::Dispatch(TMessage& message)
{
    if (message.Msg == UM_TOGGLE) {
        ToggleFilterPanel();
        return;
    }
    if (message.Msg == UM_REFRESH) {
        // The period selector: the user moved the period.
        if (periodOwner_ && db_) {
            db_->PeriodFrom = DateFrame1->FromDay();
            db_->PeriodTo = DateFrame1->ToDay();
        }
        NotifyHost();
        return;
    }
    TFrame::Dispatch(message);
}
