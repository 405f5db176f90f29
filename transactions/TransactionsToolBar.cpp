/*
 * Builds the transactions tool bar from the shared pagetoolbar pieces, which other page tool bars
 * can use as well. Every menu choice made in the constructor calls BtUpdateDataClick. That method
 * stores the group and status modes and posts UM_REFRESH to the host. Init reads the modes and the
 * View flags from the host's settings section, and Release writes the flags back. The period
 * selector and the Filters button send their messages to the bar's own handle. Dispatch then turns
 * them into PeriodChanged and ToggleFilterPanel, and those forward UM_REFRESH or UM_SHOW_FILTERS
 * to the host only while the bar is bound.
 */
#include "transactions/TransactionsToolBar.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <array>

using namespace vcl;

namespace {

// The frame is 4 pixels taller than its buttons (34).
constexpr int kToolButtonHeight = 30;
constexpr int kPeriodWidth = 300;
// When the bar is short of room the period selector gives way, down to this width, so
// that the Filters and Actions bar at the right keeps room for its overflow chevron
// (the buttons it leaves out are offered there).
constexpr int kNarrowestPeriod = 160;
constexpr int kKeptForActions = 24;

class TPagePeriodSelector : public TDateFrame {
public:
    using TDateFrame::TDateFrame;
    // The period selector takes the room minus 24, kept between 160 and 300. For example, room 500
    // gives 300, room 250 gives 226, and room 100 gives 160.
    int AlignedWidth(int room) override { return std::clamp(room - kKeptForActions, kNarrowestPeriod, kPeriodWidth); }
};

// Pictures of the tool bar's image list.
namespace Icon {
constexpr int View = 0, Columns = 1, Flat = 2, Categories = 3, Family = 4, Payee = 5, Split = 6, Filters = 7,
              Actions = 8, Projects = 9, Uncleared = 10, Cleared = 11, Reconciled = 12;
}

// Radio group 0 means a plain check item in AddChoice. The group choices and the status choices
// use separate groups, so checking one item unchecks only the others of its own group.
constexpr uint8_t kGroupRadio = 1;
constexpr uint8_t kStatusRadio = 2;

// The View flags: item, key, default.
struct FlagKey {
    TMenuItem* TFrameTransactionsFilters::*item;
    const char16_t* key;
    int32_t defaultValue;
};
// Income and expenses, Total and Future transactions default to checked; the other three default
// to unchecked.
constexpr std::array<FlagKey, 6> kFlags = {{
    {&TFrameTransactionsFilters::BtIncomeExpense, u"ShowIncomeExpense", 1},
    {&TFrameTransactionsFilters::BtTransfers, u"ShowTransfers", 0},
    {&TFrameTransactionsFilters::BtLoans, u"ShowLoans", 0},
    {&TFrameTransactionsFilters::BtTotal, u"ShowTotal", 1},
    {&TFrameTransactionsFilters::BtFutureTransactions, u"ShowFutureTransactions", 1},
    {&TFrameTransactionsFilters::BtGroupByName, u"GroupNames", 0},
}};

} // namespace

// ---- the pieces of the page tool bars ------------------------------------------------------

namespace pagetoolbar {

TPopupMenu* NewMenu(TComponent* owner, const std::u16string& name, TImageList* images)
{
    auto* m = new TPopupMenu(owner);
    m->SetName(name);
    m->SetImages(images);
    return m;
}

TMenuItem* AddItem(TComponent* owner, TPopupMenu* menu, const std::u16string& name, const std::u16string& caption,
                   int image)
{
    auto* i = new TMenuItem(owner);
    i->SetName(name);
    i->SetCaption(caption);
    i->SetImageIndex(image);
    menu->Items()->Add(i);
    return i;
}

// With AutoCheck on, the click changes the item's check itself, so the handler can read the new
// state. In a radio group that leaves exactly one item checked.
TMenuItem* AddChoice(TComponent* owner, TPopupMenu* menu, uint8_t radioGroup, const std::u16string& name,
                     const std::u16string& caption, int image, bool checked, std::function<void()> click)
{
    TMenuItem* i = AddItem(owner, menu, name, caption, image);
    if (radioGroup != 0) {
        i->SetRadioItem(true);
        i->SetGroupIndex(radioGroup);
    }
    i->SetAutoCheck(true);
    i->SetChecked(checked);
    // Each item keeps its own copy of the callback, because Choice passes TMenus's callback by
    // value.
    i->OnClick = [click = std::move(click)](TObject*) { click(); };
    return i;
}

TToolButton* AddButton(TComponent* owner, TToolBar* bar, const std::u16string& name, TToolButtonStyle style,
                       int image)
{
    auto* b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    b->SetStyle(style);
    b->SetImageIndex(image);
    return b;
}

// Picks the first checked item, or the fallback when none is checked. It sets the button's picture
// to that item's picture and returns its index. An index outside the list returns -1 and leaves
// the picture unchanged. For example, with only the sixth item checked it returns 5.
int ShowMenuChoice(TToolButton& button, std::initializer_list<std::pair<const TMenuItem*, int>> itemsAndPictures,
                   int fallback)
{
    int index = 0;
    int chosen = -1;
    for (const auto& [item, picture] : itemsAndPictures) {
        if (item->Checked()) {
            chosen = index;
            break;
        }
        ++index;
    }
    if (chosen < 0)
        chosen = fallback;
    if (chosen < 0 || chosen >= static_cast<int>(itemsAndPictures.size()))
        return -1;
    button.SetImageIndex((itemsAndPictures.begin() + chosen)->second);
    return chosen;
}

int StoreMenuChoice(const std::u16string& section, const std::u16string& key, TToolButton& button,
                    std::initializer_list<std::pair<const TMenuItem*, int>> itemsAndPictures, int fallback)
{
    const int chosen = ShowMenuChoice(button, itemsAndPictures, fallback);
    // The setting is written only for a real choice, so the stored mode is never -1.
    if (chosen >= 0)
        GetSettingsStorage().WriteInteger(section, key, chosen);
    return chosen;
}

int ShowFilterChoice(TToolButton& button, std::initializer_list<std::pair<const TMenuItem*, int>> itemsAndPictures)
{
    // While the button is down (the filter panel shown), it shows the first picture and returns
    // -1, so the status mode is neither shown nor stored.
    if (button.Down()) {
        if (itemsAndPictures.size() != 0)
            button.SetImageIndex(itemsAndPictures.begin()->second);
        return -1;
    }
    // When nothing is checked, the fallback 0 selects the first item (none).
    return ShowMenuChoice(button, itemsAndPictures, 0);
}

void StoreFilterChoice(const std::u16string& section, const std::u16string& key, TToolButton& button,
                       std::initializer_list<std::pair<const TMenuItem*, int>> itemsAndPictures)
{
    if (const int chosen = ShowFilterChoice(button, itemsAndPictures); chosen >= 0)
        GetSettingsStorage().WriteInteger(section, key, chosen);
}

TImageList* NewImages(TComponent* owner, const std::u16string& name, const std::u16string& iconSet)
{
    return TImageList::FromIconSet(owner, name, iconSet);
}

TImageList* BeginFrame(TFrame& frame, const std::u16string& name, int height, const std::u16string& imagesName,
                       const std::u16string& iconSet)
{
    frame.SetName(name);
    // The width of 900 is only a starting size; the host's alignment sizes the frame.
    frame.SetBounds(0, 0, 900, height);
    return NewImages(&frame, imagesName, iconSet);
}

TMenus::TMenus(TComponent* owner, TImageList* images, std::function<void()> click)
    : owner_(owner), images_(images), click_(std::move(click))
{
}

TPopupMenu* TMenus::Menu(const std::u16string& name) const { return NewMenu(owner_, name, images_); }

TMenuItem* TMenus::Item(TPopupMenu* menu, const std::u16string& name, const std::u16string& caption, int image) const
{
    return AddItem(owner_, menu, name, caption, image);
}

TMenuItem* TMenus::Choice(TPopupMenu* menu, uint8_t radioGroup, const std::u16string& name,
                          const std::u16string& caption, int image, bool checked) const
{
    return AddChoice(owner_, menu, radioGroup, name, caption, image, checked, click_);
}

void TMenus::GroupChoices(TPopupMenu* menu, uint8_t radioGroup, const std::u16string& flatCaption,
                          const std::array<int, 5>& images, int checked, const std::array<TMenuItem**, 5>& items) const
{
    // The five names and captions follow the order of items and images; checked is the index of
    // the item that starts checked.
    const std::array<const char16_t*, 5> names = {u"BtFlat", u"BtCategories", u"BtFamily", u"BtPayee", u"BtProjects"};
    const std::array<std::u16string, 5> captions = {flatCaption, u"Categories", u"Family members", u"Payee",
                                                    u"Projects"};
    for (size_t i = 0; i < items.size(); ++i)
        *items[i] = Choice(menu, radioGroup, names[i], captions[i], images[i], static_cast<int>(i) == checked);
}

void TMenus::FilterChoices(TPopupMenu* menu, uint8_t radioGroup, const std::u16string& separatorName,
                           std::initializer_list<TChoiceSpec> choices) const
{
    bool first = true;
    for (const TChoiceSpec& c : choices) {
        *c.item = Choice(menu, radioGroup, c.name, c.caption, c.image, first);
        if (first)
            Item(menu, separatorName, u"-", -1);
        first = false;
    }
}

void TMenus::TransactionStatusChoices(TPopupMenu* menu, uint8_t radioGroup, const std::u16string& noneCaption,
                                      const std::u16string& separatorName, const std::array<int, 3>& images,
                                      const std::array<TMenuItem**, 4>& items) const
{
    FilterChoices(menu, radioGroup, separatorName,
                  {{items[0], u"BtFilterNone", noneCaption.c_str(), -1},
                   {items[1], u"BtUncleared", u"Uncleared", images[0]},
                   {items[2], u"BtCleared", u"Cleared", images[1]},
                   {items[3], u"BtReconciled", u"Reconciled", images[2]}});
}

void TMenus::EventStatusChoices(TPopupMenu* menu, uint8_t radioGroup, const std::u16string& noneCaption,
                                const std::u16string& separatorName, const std::array<int, 3>& images,
                                const std::array<TMenuItem**, 4>& items) const
{
    FilterChoices(menu, radioGroup, separatorName,
                  {{items[0], u"BtEventFilterNone", noneCaption.c_str(), -1},
                   {items[1], u"BtFailed", u"Failed", images[0]},
                   {items[2], u"BtInProgress", u"In progress", images[1]},
                   {items[3], u"BtCompleted", u"Completed", images[2]}});
}

void TMenus::ProgressChoices(TPopupMenu* menu, uint8_t radioGroup, const std::u16string& separatorName,
                             const std::array<int, 2>& images, const std::array<TMenuItem**, 3>& items) const
{
    FilterChoices(menu, radioGroup, separatorName,
                  {{items[0], u"BtFilterNone", u"<none>", -1},
                   {items[1], u"BtInProgress", u"In progress", images[0]},
                   {items[2], u"BtCompleted", u"Completed", images[1]}});
}

TToolBar* NewListBar(TComponent* owner, const std::u16string& name, TWinControl* parent, TImageList* images,
                     TAlign align)
{
    auto* bar = new TToolBar(owner);
    bar->SetName(name);
    bar->SetParent(parent);
    bar->SetAlign(align);
    bar->SetBottomLine(false);
    bar->SetImages(images);
    bar->SetButtonHeight(kToolButtonHeight);
    bar->SetList(true);
    bar->SetShowCaptions(true);
    bar->SetAutoSize(true);
    return bar;
}

TParts Build(TFrame& frame, TImageList* images, TPopupMenu* viewMenu, int viewImage, TPopupMenu* groupMenu,
             int groupImage, std::function<void()> filtersPanelResize)
{
    TParts parts;
    auto listBar = [&](const std::u16string& name, TWinControl* parent, TAlign align) {
        return NewListBar(&frame, name, parent, images, align);
    };
    parts.viewBar = listBar(u"ViewToolBar", &frame, TAlign::alLeft);
    parts.viewBar->SetBounds(0, 0, 200, frame.Height());
    auto dropDown = [&](const std::u16string& name, TPopupMenu* menu, int image) {
        TToolButton* b = AddButton(&frame, parts.viewBar, name, TToolButtonStyle::tbsDropDown, image);
        b->SetDropdownMenu(menu);
        // Clicking the button's face also opens its menu, not only its arrow.
        b->OnClick = [b](TObject*) { b->DropDown(); };
        return b;
    };
    parts.viewButton = dropDown(u"BtView", viewMenu, viewImage);
    parts.groupButton = dropDown(u"BtGroup", groupMenu, groupImage);

    // The view bar and the period selector are both left-aligned. The selector starts at x 400, to
    // the right of the 200-pixel bar, so it is laid out after it. The filters panel then fills the
    // rest.
    parts.dateFrame = new TPagePeriodSelector(&frame);
    parts.dateFrame->SetParent(&frame);
    parts.dateFrame->SetBounds(400, 0, kPeriodWidth, frame.Height());
    parts.dateFrame->SetAlign(TAlign::alLeft);
    parts.dateFrame->SetWidth(kPeriodWidth);
    parts.dateFrame->SetAlignWithMargins(true);
    parts.dateFrame->SetMargins(24, 0, 24, 2);

    parts.filtersPanel = new TPanel(&frame);
    parts.filtersPanel->SetName(u"FiltersPanel");
    parts.filtersPanel->SetParent(&frame);
    parts.filtersPanel->SetAlign(TAlign::alClient);
    parts.filtersPanel->SetBevelOuter(TBevelCut::bvNone);
    // The panel calls the resize callback only when one was given.
    parts.filtersPanel->OnResize = [resize = std::move(filtersPanelResize)](TObject*) {
        if (resize)
            resize();
    };
    // The actions bar sits at the panel's right edge, and the total label fills what is left of
    // the panel.
    parts.actionsBar = listBar(u"ActionsToolBar", parts.filtersPanel, TAlign::alRight);

    parts.totalLabel = new TLabel(&frame);
    parts.totalLabel->SetName(u"LbTotalAmount");
    parts.totalLabel->SetParent(parts.filtersPanel);
    parts.totalLabel->SetAutoSize(false);
    parts.totalLabel->SetAlign(TAlign::alClient);
    parts.totalLabel->SetAlignment(TAlignment::taRightJustify);
    parts.totalLabel->SetLayout(TTextLayout::tlCenter);
    parts.totalLabel->SetAlignWithMargins(true);
    parts.totalLabel->SetMargins(0, 6, 24, 6);
    return parts;
}

TToolButton* AddActionsButton(TComponent* owner, TToolBar* bar, int image, bool down, std::function<void()> click)
{
    TToolButton* button = AddButton(owner, bar, u"BtActions", TToolButtonStyle::tbsCheck, image);
    button->SetDown(down);
    button->OnClick = [click = std::move(click)](TObject*) { click(); };
    return button;
}

void TakePeriod(TDataBase& db, const TDateFrame& period)
{
    // The period is copied into the open database, where Reload reads it back through PeriodFrom
    // and PeriodTo.
    db.PeriodFrom = period.FromDay();
    db.PeriodTo = period.ToDay();
}

bool HandleOwnMessage(const TMessage& message, const std::function<void(int64_t)>& toggle,
                      const std::function<void()>& periodMoved)
{
    // UM_TOGGLE is always handled here. UM_REFRESH is handled only when a periodMoved callback was
    // given. Any other message returns false, so the caller passes it on.
    if (message.Msg == UM_TOGGLE) {
        toggle(message.LParam);
        return true;
    }
    if (message.Msg == UM_REFRESH && periodMoved) {
        periodMoved();
        return true;
    }
    return false;
}

void LocalizeViewAndGroup(TToolButton* view, TToolButton* group, const std::array<TMenuItem*, 5>& groupItems)
{
    view->SetCaption(Translate(12010, u"View"));
    view->SetHint(view->Caption());
    LocalizeGroup(group, groupItems);
}

void LocalizeGroup(TToolButton* group, const std::array<TMenuItem*, 5>& groupItems)
{
    group->SetCaption(Translate(23033, u"Group by"));
    group->SetHint(group->Caption());
    groupItems[0]->SetCaption(Translate(2030, u"<none>"));
    groupItems[1]->SetCaption(Translate(1007, u"Categories"));
    groupItems[2]->SetCaption(Translate(7005, u"Family members"));
    groupItems[3]->SetCaption(Translate(33004, u"Payee"));
    groupItems[4]->SetCaption(Translate(57, u"Projects"));
}

void LocalizeFiltersButton(TToolButton* button)
{
    button->SetCaption(Translate(59, u"Filters"));
    button->SetHint(button->Caption());
}

void LocalizeTransactionStatus(const std::array<TMenuItem*, 4>& items)
{
    items[0]->SetCaption(Translate(2030, u"<none>"));
    items[1]->SetCaption(Translate(2066, u"Uncleared"));
    items[2]->SetCaption(Translate(2050, u"Cleared"));
    items[3]->SetCaption(Translate(2067, u"Reconciled"));
}

void LocalizeEventStatus(const std::array<TMenuItem*, 4>& items)
{
    items[0]->SetCaption(Translate(2030, u"<none>"));
    items[1]->SetCaption(Translate(34006, u"Failed"));
    items[2]->SetCaption(Translate(34007, u"In progress"));
    items[3]->SetCaption(Translate(34005, u"Completed"));
}

void LocalizeProgress(const std::array<TMenuItem*, 3>& items)
{
    items[0]->SetCaption(Translate(2030, u"<none>"));
    items[1]->SetCaption(Translate(34007, u"In progress"));
    items[2]->SetCaption(Translate(34005, u"Completed"));
}

void HandlePeriodAction(TFrame& bar, TDateFrame& period, int command)
{
    period.HandleAction(command);
    // Command 7 posts UM_TOGGLE to the bar itself, so the filter panel toggles from the message
    // queue after the period selector has handled the command.
    if (command == 7)
        PostMessage(bar.Handle(), UM_TOGGLE, 0, 0);
}

// The mode is clamped to the list. For example, a stored 9 with six items checks the last item,
// and -3 checks the first. Because the items are radio items, this unchecks the others of their
// group.
void CheckChoice(int mode, std::initializer_list<TMenuItem*> items)
{
    if (items.size() == 0)
        return;
    const int last = static_cast<int>(items.size()) - 1;
    (*(items.begin() + std::clamp(mode, 0, last)))->SetChecked(true);
}

int CheckedChoice(std::initializer_list<const TMenuItem*> items)
{
    int index = 0;
    for (const TMenuItem* item : items) {
        if (item->Checked())
            return index;
        ++index;
    }
    // When no item is checked, the first one counts as chosen.
    return 0;
}

// Returns 0 when the first item is checked, 1 when the second is checked, and 2 otherwise.
int32_t CheckedStatus(const TMenuItem& first, const TMenuItem& second)
{
    if (first.Checked())
        return 0;
    return second.Checked() ? 1 : 2;
}

} // namespace pagetoolbar

// ---- the tool bar -------------------------------------------------------------------------------

TFrameTransactionsFilters::TFrameTransactionsFilters(TComponent* owner) : TFrame(owner)
{
    ImageList1 = pagetoolbar::BeginFrame(*this, u"FrameTransactionsFilters1", kToolButtonHeight + 4,
                                         u"ImageList1", u"TransactionsToolBarIcons");

    // ---- menus
    using namespace pagetoolbar;
    // Every choice made through menus runs BtUpdateDataClick when it is clicked.
    const TMenus menus(this, ImageList1, [this] { BtUpdateDataClick(); });
    auto check = [&](TPopupMenu* m, const std::u16string& name, const std::u16string& caption, bool checked) {
        return menus.Choice(m, 0, name, caption, -1, checked);
    };

    ViewMenu = menus.Menu(u"ViewMenu");
    BtIncomeExpense = check(ViewMenu, u"BtIncomeExpense", u"Income and expenses", true);
    BtTransfers = check(ViewMenu, u"BtTransfers", u"Transfers", false);
    BtLoans = check(ViewMenu, u"BtLoans", u"Loans", false);
    menus.Item(ViewMenu, u"N1", u"-", -1);
    BtTotal = check(ViewMenu, u"BtTotal", u"Total", true);
    BtFutureTransactions = check(ViewMenu, u"BtFutureTransactions", u"Future transactions", true);
    menus.Item(ViewMenu, u"N2", u"-", -1);
    BtCustomizeColumns = menus.Item(ViewMenu, u"BtCustomizeColumns", u"Customize columns", Icon::Columns);
    BtCustomizeColumns->OnClick = [this](TObject*) { BtCustomizeColumnsClick(); };

    GroupMenu = menus.Menu(u"GroupMenu");
    // Index 1, Categories, starts checked, and the Group button shows the categories picture.
    menus.GroupChoices(GroupMenu, kGroupRadio, u"List (none)",
                       {Icon::Flat, Icon::Categories, Icon::Family, Icon::Payee, Icon::Projects}, 1,
                       {&BtFlat, &BtCategories, &BtFamily, &BtPayee, &BtProjects});
    // Split joins the same radio group, as its sixth choice (stored ViewMode 5).
    BtSplit = menus.Choice(GroupMenu, kGroupRadio, u"BtSplit", u"Split", Icon::Split, false);
    menus.Item(GroupMenu, u"N3", u"-", -1);
    // Description grouping is a separate check item, so it combines with any group choice.
    BtGroupByName = check(GroupMenu, u"BtGroupByName", u"Description", false);

    FiltersMenu = menus.Menu(u"FiltersMenu");
    // None is checked first, so the status filter starts off.
    menus.TransactionStatusChoices(FiltersMenu, kStatusRadio, u"none", u"N4",
                                   {Icon::Uncleared, Icon::Cleared, Icon::Reconciled},
                                   {&BtFilterNone, &BtUncleared, &BtCleared, &BtReconciled});

    // ---- View and Group by, the period, the selection sum, Filters and Actions
    const TParts parts =
        Build(*this, ImageList1, ViewMenu, Icon::View, GroupMenu, Icon::Categories, [this] { FiltersPanelResize(); });
    parts.AssignTo(*this);
    LbTotalAmount = parts.totalLabel;
    auto button = [this](TToolBar* bar, const std::u16string& name, TToolButtonStyle style, int image) {
        return AddButton(this, bar, name, style, image);
    };
    BtFilters = button(ActionsToolBar, u"BtFilters", TToolButtonStyle::tbsDropDown, Icon::Filters);
    BtFilters->SetDropdownMenu(FiltersMenu);
    // Clicking Filters toggles the list's filter panel; the status choices are reached through the
    // arrow.
    BtFilters->OnClick = [this](TObject*) { BtFiltersClick(); };
    ToolButton1 = button(ActionsToolBar, u"ToolButton1", TToolButtonStyle::tbsSeparator, -1);
    // Actions starts down, so the list's actions panel starts shown.
    BtActions = AddActionsButton(this, ActionsToolBar, Icon::Actions, true, [this] { BtActionsClick(); });
}

void TFrameTransactionsFilters::Post(uint32_t message, int64_t lParam)
{
    // Nothing is posted while the bar is unbound. lParam carries the toggled state as 1 or 0.
    if (bound_)
        PostMessage(host_, message, 0, lParam);
}

void TFrameTransactionsFilters::Init(HWND hostWindow, const std::u16string& section, bool showFutureItem)
{
    if (bound_)
        return;
    // Each bind starts with the filter panel hidden and Actions down, whatever the state was
    // before.
    filterPanelShown_ = false;
    BtFilters->SetDown(false);
    BtActions->SetDown(true);
    section_ = section;
    // The period selector reports to the bar's own handle, and Dispatch turns its UM_REFRESH into
    // PeriodChanged.
    DateFrame1->Init(Handle(), true);
    host_ = hostWindow;
    db_ = &GetDatabase();
    BtFutureTransactions->SetVisible(showFutureItem);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // ViewMode defaults to 1 (Categories) and FilterMode to 0 (none); values out of range are
    // clamped by CheckChoice.
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, u"ViewMode", 1),
                             {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects, BtSplit});
    pagetoolbar::CheckChoice(settings.ReadInteger(section_, u"FilterMode", 0),
                             {BtFilterNone, BtUncleared, BtCleared, BtReconciled});
    for (const FlagKey& flag : kFlags)
        (this->*flag.item)->SetChecked(settings.ReadInteger(section_, flag.key, flag.defaultValue) == 1);

    Localize();
    // ApplyGroupMode and ApplyFilterMode set the button pictures and write the checked modes back
    // to the settings. bound_ is set only after them.
    ApplyGroupMode();
    ApplyFilterMode();
    bound_ = true;
}

void TFrameTransactionsFilters::Reload()
{
    // The flag is set even while unbound, so a later period change still copies into the database
    // once bound.
    followsViewPeriod_ = true;
    if (!bound_)
        return;
    DateFrame1->SetPeriod(db_->PeriodFrom, db_->PeriodTo);
    FiltersPanelResize();
    // The host lays out its accounts panel in reply.
    Post(UM_SIDE_PANEL);
}

void TFrameTransactionsFilters::SetFixedPeriod(kelbo::ADate from, kelbo::ADate to)
{
    // With a fixed period, edits to the period only refill the host's list and never change the
    // database's period.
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
    // Only the View flags are written here; ViewMode and FilterMode are written whenever they
    // change.
    for (const FlagKey& flag : kFlags)
        settings.WriteInteger(section_, flag.key, (this->*flag.item)->Checked() ? 1 : 0);
    DateFrame1->Detach();
    host_ = 0;
    db_ = nullptr;
    bound_ = false;
}

void TFrameTransactionsFilters::Localize()
{
    pagetoolbar::LocalizeViewAndGroup(BtView, BtGroup, {BtFlat, BtCategories, BtFamily, BtPayee, BtProjects});
    BtSplit->SetCaption(Translate(23011, u"Splits"));
    BtGroupByName->SetCaption(Translate(401, u"Description"));
    BtCustomizeColumns->SetCaption(Translate(23005, u"Customize columns"));
    BtIncomeExpense->SetCaption(Translate(23003, u"Income and expenses"));
    BtTransfers->SetCaption(Translate(1090, u"Transfers"));
    BtLoans->SetCaption(Translate(1102, u"Loans"));
    BtTotal->SetCaption(Translate(23007, u"Total"));
    BtFutureTransactions->SetCaption(Translate(23035, u"Future transactions"));
    pagetoolbar::LocalizeFiltersButton(BtFilters);
    BtActions->SetHint(Translate(51, u"Actions"));
    pagetoolbar::LocalizeTransactionStatus({BtFilterNone, BtUncleared, BtCleared, BtReconciled});
    DateFrame1->Localize();
    FiltersPanelResize();
}

void TFrameTransactionsFilters::SetTotalText(const std::u16string& text) { LbTotalAmount->SetCaption(text); }

bool TFrameTransactionsFilters::IsStatusFilterActive() const
{
    // The status filter is active only while the filter panel is hidden and one of the three
    // statuses is checked.
    return !filterPanelShown_ && !BtFilterNone->Checked() &&
           (BtUncleared->Checked() || BtCleared->Checked() || BtReconciled->Checked());
}

int32_t TFrameTransactionsFilters::GetStatusFilter() const
{
    // Uncleared gives 0, Cleared 1, and Reconciled 2.
    return pagetoolbar::CheckedStatus(*BtUncleared, *BtCleared);
}

void TFrameTransactionsFilters::HandleAction(int command) { pagetoolbar::HandlePeriodAction(*this, *DateFrame1, command); }

void TFrameTransactionsFilters::ApplyGroupMode()
{
    // With fallback -1, a group menu that has no checked item stores nothing and keeps the
    // button's picture.
    pagetoolbar::StoreMenuChoice(section_, u"ViewMode", *BtGroup,
                                 {{BtFlat, Icon::Flat},
                                  {BtCategories, Icon::Categories},
                                  {BtFamily, Icon::Family},
                                  {BtPayee, Icon::Payee},
                                  {BtProjects, Icon::Projects},
                                  {BtSplit, Icon::Split}},
                                 -1);
}

void TFrameTransactionsFilters::ApplyFilterMode()
{
    pagetoolbar::StoreFilterChoice(section_, u"FilterMode", *BtFilters,
                                   {{BtFilterNone, Icon::Filters},
                                    {BtUncleared, Icon::Uncleared},
                                    {BtCleared, Icon::Cleared},
                                    {BtReconciled, Icon::Reconciled}});
}

void TFrameTransactionsFilters::NotifyChanged() { Post(UM_REFRESH); }

void TFrameTransactionsFilters::ToggleFilterPanel()
{
    filterPanelShown_ = !filterPanelShown_;
    BtFilters->SetDown(filterPanelShown_);
    // The host shows or hides the list's filter bar from lParam 1 or 0 and then refreshes.
    Post(UM_SHOW_FILTERS, filterPanelShown_ ? 1 : 0);
    // While the button is down, this shows the plain Filters picture and stores nothing.
    ApplyFilterMode();
}

void TFrameTransactionsFilters::PeriodChanged()
{
    // db_ is null while unbound, so the period goes to the database only when the bar is bound and
    // follows the view period.
    if (followsViewPeriod_ && db_)
        pagetoolbar::TakePeriod(*db_, *DateFrame1);
    NotifyChanged();
}

void TFrameTransactionsFilters::BtUpdateDataClick()
{
    // The modes are stored before the host is told to refresh.
    ApplyGroupMode();
    ApplyFilterMode();
    NotifyChanged();
}

void TFrameTransactionsFilters::BtCustomizeColumnsClick() { Post(UM_CUSTOMIZE_COLUMNS); }

void TFrameTransactionsFilters::BtViewClick() { BtView->DropDown(); }

void TFrameTransactionsFilters::BtGroupClick() { BtGroup->DropDown(); }

// This is posted to the bar's own handle, not the host's, so the toggle runs through Dispatch even
// while unbound; Post then sends nothing onward.
void TFrameTransactionsFilters::BtFiltersClick() { PostMessage(Handle(), UM_TOGGLE, 0, 0); }

void TFrameTransactionsFilters::BtActionsClick() { Post(UM_SHOW_ACTIONS, BtActions->Down() ? 1 : 0); }

// Captions go off when the panel is narrower than the captioned width, and come back only once the
// panel is more than 10 pixels wider than it. For example, with a captioned width of 180, a
// 150-pixel panel hides captions, and they return above 190.
void ApplyToolBarCaptionRule(TToolBar& bar, const TControl& panel, int& rememberedWidth)
{
    if (bar.ShowCaptions()) {
        // The width the buttons take with their captions (the bar itself may have given
        // way to a narrow panel, leaving buttons to its overflow menu).
        rememberedWidth = bar.NaturalWidth();
        if (panel.Width() < rememberedWidth)
            bar.SetShowCaptions(false);
    } else if (rememberedWidth < panel.Width() - 10) {
        // While captions are off, rememberedWidth keeps the captioned width measured before they
        // were hidden.
        bar.SetShowCaptions(true);
    }
}

void TFrameTransactionsFilters::FiltersPanelResize()
{
    // The panel's resize handler is set in Build before the actions bar exists, so this can run
    // while ActionsToolBar is still null.
    if (ActionsToolBar)
        ApplyToolBarCaptionRule(*ActionsToolBar, *FiltersPanel, rememberedWidth_);
}

void TFrameTransactionsFilters::Dispatch(TMessage& message)
{
    // Messages that HandleOwnMessage does not take go on to the frame's default dispatch.
    if (!pagetoolbar::HandleOwnMessage(message, [this](int64_t) { ToggleFilterPanel(); }, [this] { PeriodChanged(); }))
        TFrame::Dispatch(message);
}
