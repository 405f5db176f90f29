// The filter bar: its controls, binding, the on/off switches, the status menus, the
// captions and their fit, the search box and the getters. The selection menus and
// their pickers are in FilterMenus.cpp.
#include "transactions/FiltersFrame.h"

#include "listview/SharedImages.h"
#include "services/Localization.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;
using namespace listpanels;

namespace {

// Pictures of ToolBarImages.
constexpr int kFilterImageFavouriteChecked = 6, kFilterImageFavouriteUnchecked = 7, kFilterImageUncleared = 8, kFilterImageVeryLow = 11,
              kFilterImageFailed = 16, kFilterImageInProgress = 17;

// The designed captions of the six selection buttons, before Localize.
constexpr std::array<const char16_t*, TFrameFilters::kSelectionSlots> kDesignedCaptions = {
    u"Accounts", u"Categories", u"Family", u"Payee", u"Projects", u"Tags"};
// Texts of each selection menu's first item, the one that opens the picker, indexed by slot in the
// same order as kDesignedCaptions; Localize replaces them.
constexpr std::array<const char16_t*, TFrameFilters::kSelectionSlots> kDesignedPickerCaptions = {
    u"Select accounts...", u"Select category...", u"Select family member...",
    u"Select payee...",    u"Select project...",  u"Select tags"};

} // namespace

// The captions are copied before BuildControls because it sets the button captions from
// FButtonCaptions. The status menus come after it because AddStatusMenu needs Button(slot) and
// ToolBarImages, both made there.
TFrameFilters::TFrameFilters(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameFilters");
    // The child panels take their starting bounds from Width() and Height(), so the frame's size
    // must be set before BuildControls.
    SetBounds(0, 0, 800, 40);
    for (int slot = 0; slot < kSelectionSlots; ++slot) {
        FButtonCaptions[static_cast<size_t>(slot)] = kDesignedCaptions[static_cast<size_t>(slot)];
        FPickerCaptions[static_cast<size_t>(slot)] = kDesignedPickerCaptions[static_cast<size_t>(slot)];
    }
    BuildControls();
    BuildStatusMenus();
}

TFrameFilters::~TFrameFilters()
{
    // Layout events may fire while the controls go.
    if (Panel1)
        Panel1->OnResize = nullptr;
    // Without this, an OnChange during teardown would reach EdSearchChange, which uses SearchTimer
    // and may post a refresh.
    if (EdSearch)
        EdSearch->OnChange = nullptr;
}

void TFrameFilters::BuildControls()
{
    // ToolBarImages serves the toolbar and the status menus, and its indices are the kFilterImage
    // constants above. SearchIcon serves the search box: image 1 on its left button, 0 on its
    // clear button.
    ToolBarImages = TImageList::FromIconSet(this, u"ToolBarImages", u"ToolBarImages");
    SearchIcon = TImageList::FromIconSet(this, u"SearchIcon", u"SearchIcon");

    // Panel2 fills the frame. RightPanel, 150 wide on the right, holds the search box, and Panel1
    // takes the rest and holds the toolbar.
    Panel2 = new TPanel(this);
    Panel2->SetName(u"Panel2");
    Panel2->SetParent(this);
    Panel2->SetBounds(0, 0, Width(), Height());
    Panel2->SetAlign(TAlign::alClient);
    Panel2->SetTopEdge(true);

    RightPanel = new TPanel(this);
    RightPanel->SetName(u"RightPanel");
    RightPanel->SetParent(Panel2);
    RightPanel->SetBounds(Width() - 150, 0, 150, Height());
    RightPanel->SetAlign(TAlign::alRight);
    RightPanel->SetAlignWithMargins(true);
    RightPanel->SetMargins(0, 6, 0, 2);

    Panel1 = new TPanel(this);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(Panel2);
    Panel1->SetBounds(0, 0, Width() - 150, Height());
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetAlignWithMargins(true);
    // The right margin of 8 keeps the toolbar apart from the search box.
    Panel1->SetMargins(0, 6, 8, 0);

    FiltersToolBar = new TToolBar(this);
    FiltersToolBar->SetName(u"FiltersToolBar");
    FiltersToolBar->SetParent(Panel1);
    // The toolbar is aligned left rather than client, so its width is what Panel1Resize sets (the
    // extent of the visible buttons), and that can be compared with Panel1's room.
    FiltersToolBar->SetAlign(TAlign::alLeft);
    FiltersToolBar->SetImages(ToolBarImages);
    FiltersToolBar->SetButtonHeight(30);
    // List mode puts captions beside the images; Panel1Resize switches the captions off and on.
    FiltersToolBar->SetList(true);
    FiltersToolBar->SetShowCaptions(true);
    FiltersToolBar->SetShowHint(true);

    BtAccount = AddButton(u"BtAccount", fsAccount, 0);
    BtCategory = AddButton(u"BtCategory", fsCategory, 1);
    BtFamily = AddButton(u"BtFamily", fsFamilyMember, 2);
    BtPayee = AddButton(u"BtPayee", fsPayee, 3);
    BtProject = AddButton(u"BtProject", fsProject, 4);
    BtTag = AddButton(u"BtTag", fsTag, 5);
    // The status buttons start with the image of the item their menu first checks: favourites 6
    // (Checked, tag 0), priority 13 = 11 + 2 (Medium), transaction status 9 = 8 + 1 (Cleared),
    // event 17 = 16 + 1 (In progress) and loan 17 = 17 + 0. These match what StatusImage later
    // gives.
    BtFavorites = AddButton(u"BtFavorites", fsFavourites, 6);
    BtPriority = AddButton(u"BtPriority", fsPriority, 13);
    BtTransactionStatus = AddButton(u"BtTransactionStatus", fsTransactionStatus, 9);
    BtEventStatus = AddButton(u"BtEventStatus", fsEventStatus, 17);
    BtLoanStatus = AddButton(u"BtLoanStatus", fsLoanStatus, 17);
    // The six selection buttons take the designed captions. The status buttons get fixed English
    // texts until Localize, and Reload replaces the favourites caption with a database property.
    for (int slot = 0; slot < kSelectionSlots; ++slot)
        Button(slot)->SetCaption(FButtonCaptions[static_cast<size_t>(slot)]);
    BtFavorites->SetCaption(u"Favorites");
    BtPriority->SetCaption(u"Priority");
    BtTransactionStatus->SetCaption(u"Status");
    BtEventStatus->SetCaption(u"Status");
    BtLoanStatus->SetCaption(u"Status");

    // The menus are made after the buttons because AddSelectionMenu attaches each one to
    // Button(slot).
    AccountsMenu = AddSelectionMenu(u"AccountsMenu", fsAccount);
    CategoriesMenu = AddSelectionMenu(u"CategoriesMenu", fsCategory);
    FamilyMenu = AddSelectionMenu(u"FamilyMenu", fsFamilyMember);
    PayeeMenu = AddSelectionMenu(u"PayeeMenu", fsPayee);
    ProjectsMenu = AddSelectionMenu(u"ProjectsMenu", fsProject);
    TagsMenu = AddSelectionMenu(u"TagsMenu", fsTag);

    // In the button records the first field is visibility, as EdSearchChange reads it back. The
    // left button stays hidden until Init, and the clear button (right) stays hidden until there
    // is text.
    EdSearch = new TButtonedEdit(this);
    EdSearch->SetName(u"EdSearch");
    EdSearch->SetParent(RightPanel);
    EdSearch->SetAlign(TAlign::alClient);
    EdSearch->SetImages(SearchIcon);
    EdSearch->SetLeftButton({false, true, 1, u""});
    EdSearch->SetRightButton({false, true, 0, u""});
    EdSearch->SetTextHint(u"Search");
    EdSearch->OnChange = [this](TObject*) { EdSearchChange(); };
    EdSearch->OnRightButtonClick = [this](TObject*) { EdSearchRightButtonClick(); };

    // The timer delays the refresh after typing. EdSearchChange restarts it at each change, and
    // SearchTimerTimer stops it after one firing.
    SearchTimer = new TTimer(this);
    SearchTimer->SetName(u"SearchTimer");
    SearchTimer->SetEnabled(false);
    SearchTimer->SetInterval(kSearchDelayMs);
    SearchTimer->OnTimer = [this](TObject*) { SearchTimerTimer(); };

    // A change in Panel1's width refits the toolbar, which may hide or show the captions.
    Panel1->OnResize = [this](TObject*) { Panel1Resize(); };
}

// The button's tag is its slot, which the click handler posts. With the drop-down style, the arrow
// opens the attached menu while the main part toggles the filter.
TToolButton* TFrameFilters::AddButton(const std::u16string& name, int slot, int image)
{
    auto* b = new TToolButton(this);
    b->SetName(name);
    b->SetParent(FiltersToolBar);
    b->SetStyle(TToolButtonStyle::tbsDropDown);
    b->SetAutoSize(true);
    b->SetTag(slot);
    b->SetImageIndex(image);
    // The main part switches the filter, after the click has been handled.
    b->OnClick = [this](TObject* sender) {
        const intptr_t tag = static_cast<TComponent*>(sender)->Tag();
        // The slot goes in both wParam and lParam, and Dispatch catches UM_TOGGLE on the frame's
        // own window and passes LParam to ToggleFilter. For example, a click on BtPayee posts
        // fsPayee.
        PostMessage(Handle(), UM_TOGGLE, static_cast<uintptr_t>(tag), tag);
    };
    return b;
}

// The account menu gets no OnPopup because BuildAccountMenu fills it at each Reload. The five
// directory menus are filled at drop-down by DirectoryMenuPopup.
TPopupMenu* TFrameFilters::AddSelectionMenu(const std::u16string& name, int slot)
{
    auto* menu = new TPopupMenu(this);
    menu->SetName(name);
    if (slot != fsAccount)
        menu->OnPopup = [this, slot](TObject*) { DirectoryMenuPopup(slot); };
    Button(slot)->SetDropdownMenu(menu);
    return menu;
}

// Items are tagged 0, 1, 2, … in list order and form one auto-checking radio group. The item whose
// tag equals checked starts checked, and the getters read back the checked tag. For example, the
// priority menu's checked = 2 selects BtMedium.
TPopupMenu* TFrameFilters::AddStatusMenu(const std::u16string& name, int slot,
                                         std::initializer_list<std::pair<const char16_t*, int>> items, int checked)
{
    auto* menu = new TPopupMenu(this);
    menu->SetName(name);
    menu->SetImages(ToolBarImages);
    int tag = 0;
    for (const auto& [itemName, image] : items) {
        auto* item = new TMenuItem(menu);
        item->SetName(itemName);
        item->SetTag(tag);
        item->SetImageIndex(image);
        item->SetRadioItem(true);
        item->SetAutoCheck(true);
        item->SetGroupIndex(1);
        item->SetChecked(tag == checked);
        item->OnClick = [this, slot](TObject* sender) { StatusMenuItemClick(slot, static_cast<TMenuItem*>(sender)); };
        menu->Items()->Add(item);
        ++tag;
    }
    Button(slot)->SetDropdownMenu(menu);
    return menu;
}

// Each item's image is its menu's base image plus its tag, which StatusImage relies on: favourites
// 6 and 7, priority 11–15, transaction status 8–10, event status 16–18, loan status 17–18.
void TFrameFilters::BuildStatusMenus()
{
    FavoritesMenu = AddStatusMenu(u"FavoritesMenu", fsFavourites,
                                  {{u"BtFavoritesChecked", 6}, {u"BtFavoritesUnchecked", 7}}, 0);
    PriorityMenu = AddStatusMenu(
        u"PriorityMenu", fsPriority,
        {{u"BtVeryLow", 11}, {u"BtLow", 12}, {u"BtMedium", 13}, {u"BtHi", 14}, {u"BtVeryHi", 15}}, 2);
    TransactionStatusMenu = AddStatusMenu(u"TransactionStatusMenu", fsTransactionStatus,
                                          {{u"BtUncleared", 8}, {u"BtCleared", 9}, {u"BtReconciled", 10}}, 1);
    EventStatusMenu = AddStatusMenu(u"EventStatusMenu", fsEventStatus,
                                    {{u"BtFailed", 16}, {u"BtInProgress", 17}, {u"BtCompleted", 18}}, 1);
    LoanStatusMenu =
        AddStatusMenu(u"LoanStatusMenu", fsLoanStatus, {{u"BtLoanInProgress", 17}, {u"BtLoanCompleted", 18}}, 0);
    // The English texts until Localize.
    const std::pair<const char16_t*, const char16_t*> captions[] = {
        {u"BtFavoritesChecked", u"Checked"}, {u"BtFavoritesUnchecked", u"Unchecked"},
        {u"BtVeryLow", u"Very low"},         {u"BtLow", u"Low"},
        {u"BtMedium", u"Medium"},            {u"BtHi", u"Hi"},
        {u"BtVeryHi", u"Very hi"},           {u"BtUncleared", u"Uncleared"},
        {u"BtCleared", u"Cleared"},          {u"BtReconciled", u"Reconciled"},
        {u"BtFailed", u"Failed"},            {u"BtInProgress", u"In progress"},
        {u"BtCompleted", u"Completed"},      {u"BtLoanInProgress", u"In progress"},
        {u"BtLoanCompleted", u"Completed"}};
    // Each name is looked up in all five status menus and only a menu holding it is changed. The
    // loan items have names of their own (BtLoanInProgress, BtLoanCompleted), so they do not
    // collide with the event items.
    for (const auto& [name, caption] : captions)
        for (TPopupMenu* menu : {FavoritesMenu, PriorityMenu, TransactionStatusMenu, EventStatusMenu, LoanStatusMenu})
            if (TMenuItem* item = menu->FindItem(name))
                item->SetCaption(caption);
}

// Returns nullptr for a slot outside the eleven listed. SyncButtonsDown and the captions code call
// through the result unchecked, so they pass only valid slots.
TToolButton* TFrameFilters::Button(int slot) const
{
    switch (slot) {
    case fsAccount: return BtAccount;
    case fsCategory: return BtCategory;
    case fsFamilyMember: return BtFamily;
    case fsPayee: return BtPayee;
    case fsProject: return BtProject;
    case fsTag: return BtTag;
    case fsFavourites: return BtFavorites;
    case fsPriority: return BtPriority;
    case fsTransactionStatus: return BtTransactionStatus;
    case fsEventStatus: return BtEventStatus;
    case fsLoanStatus: return BtLoanStatus;
    default: return nullptr;
    }
}

// Only the six selection slots have a menu; Init and Detach loop over exactly those.
TPopupMenu* TFrameFilters::SelectionMenu(int slot) const
{
    switch (slot) {
    case fsAccount: return AccountsMenu;
    case fsCategory: return CategoriesMenu;
    case fsFamilyMember: return FamilyMenu;
    case fsPayee: return PayeeMenu;
    case fsProject: return ProjectsMenu;
    case fsTag: return TagsMenu;
    default: return nullptr;
    }
}

// ---- binding ------------------------------------------------------------------------------

void TFrameFilters::Init(HWND host, const std::u16string& section, uint64_t categoryKind, bool showAccount,
                         bool showFavourites, bool showPriority, bool showTransactionStatus, bool showEventStatus,
                         bool showLoanStatus, bool showSearch, bool showDirectories)
{
    // A second Init while bound is ignored; Detach must come first to bind again.
    if (FBound)
        return;
    FHost = host;
    FSection = section;
    FCategoryKind = categoryKind;
    FDatabase = &GetDatabase();
    // The generation is taken only at the first Init. Because Detach keeps FRenames, after a later
    // Init the next Reload still follows renames made while the frame was detached.
    if (FRenames == UINT64_MAX)
        FRenames = FDatabase->RenameGeneration();
    FEntryIcons = GetSmallEntryIcons();
    for (int slot = 0; slot < kSelectionSlots; ++slot)
        SelectionMenu(slot)->SetImages(FEntryIcons);
    BtAccount->SetVisible(showAccount);
    BtFavorites->SetVisible(showFavourites);
    BtPriority->SetVisible(showPriority);
    BtTransactionStatus->SetVisible(showTransactionStatus);
    BtEventStatus->SetVisible(showEventStatus);
    BtLoanStatus->SetVisible(showLoanStatus);
    // The left search button becomes visible only once bound.
    EdSearch->SetLeftButton({true, true, 1, u""});
    RightPanel->SetVisible(showSearch);
    // One flag shows or hides all five directory buttons together.
    for (TToolButton* b : {BtCategory, BtFamily, BtPayee, BtProject, BtTag})
        b->SetVisible(showDirectories);
    // Every filter starts switched off at each bind, and SyncButtonsDown raises all buttons. The
    // stored selections are kept.
    FActive.fill(false);
    SyncButtonsDown();
    // FBound is set last; the handlers and NotifyChanged do nothing until it is true.
    FBound = true;
}

void TFrameFilters::Init(HWND host, const std::u16string& section, uint64_t categoryKind,
                         const TFilterBarButtons& shown)
{
    // Any one directory flag shows all five buttons. For example, shown.payee alone also brings up
    // categories, family, projects and tags.
    const bool directories = shown.category || shown.familyMember || shown.payee || shown.project || shown.tag;
    Init(host, section, categoryKind, shown.account, shown.favourites, shown.priority, shown.transactionStatus,
         shown.eventStatus, shown.loanStatus, shown.search, directories);
}

void TFrameFilters::Detach()
{
    // Stopping the timer drops a pending search refresh. Selections and switches stay, ready for a
    // later Init.
    SearchTimer->SetEnabled(false);
    FHost = 0;
    FDatabase = nullptr;
    FEntryIcons = nullptr;
    for (int slot = 0; slot < kSelectionSlots; ++slot)
        SelectionMenu(slot)->SetImages(nullptr);
    FBound = false;
}

void TFrameFilters::NotifyChanged()
{
    // Posting lets the host refresh after the current handler returns. An unbound frame, or one
    // with no host, sends nothing.
    if (FBound && FHost)
        PostMessage(FHost, UM_REFRESH, 0, 0);
}

void TFrameFilters::Dispatch(TMessage& message)
{
    if (message.Msg == UM_TOGGLE) {
        ToggleFilter(message.LParam);
        return;
    }
    TFrame::Dispatch(message);
}

// ---- switching and choosing -----------------------------------------------------------------

void TFrameFilters::ToggleFilter(intptr_t lParam)
{
    // The slot is taken unsigned, so a negative lParam fails the size check. The buttons are still
    // synced and a refresh is still posted.
    const auto slot = static_cast<uintptr_t>(lParam);
    if (slot < FActive.size())
        FActive[slot] = !FActive[slot];
    SyncButtonsDown();
    NotifyChanged();
}

void TFrameFilters::SyncButtonsDown()
{
    // Covers every filter slot, both selection and status, so each button's down state mirrors
    // FActive.
    for (int slot = 0; slot < kFilterSlotCount; ++slot)
        Button(slot)->SetDown(FActive[static_cast<size_t>(slot)]);
}

int TFrameFilters::CheckedTag(const TPopupMenu* menu, int fallback) const
{
    // Returns the tag of the first checked item, or fallback when none is checked.
    const TMenuItem* items = menu->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Checked())
            return static_cast<int>(items->Items(i)->Tag());
    return fallback;
}

int TFrameFilters::StatusImage(int slot) const
{
    // The image is the menu's base image plus the checked tag. For example, priority tag 3 (BtHi)
    // gives 11 + 3 = 14, the image BtHi itself carries. Other slots give -1.
    switch (slot) {
    case fsFavourites: return GetFavoritesFilter() ? kFilterImageFavouriteChecked : kFilterImageFavouriteUnchecked;
    case fsPriority: return kFilterImageVeryLow + GetPriorityFilter();
    case fsTransactionStatus: return kFilterImageUncleared + GetTransactionStatusFilter();
    case fsEventStatus: return kFilterImageFailed + GetEventStatusFilter();
    case fsLoanStatus: return kFilterImageInProgress + GetLoanStatusFilter();
    default: return -1;
    }
}

void TFrameFilters::StatusMenuItemClick(int slot, TMenuItem* item)
{
    TToolButton* button = Button(slot);
    // The status slots are taken to follow all selection slots, so slot < fsFavourites rejects
    // every selection slot.
    if (!item || !button || slot < fsFavourites)
        return;
    TMenuItem* items = button->DropdownMenu()->Items();
    for (int i = 0; i < items->Count(); ++i)
        items->Items(i)->SetChecked(items->Items(i)->Tag() == item->Tag());
    button->SetImageIndex(StatusImage(slot));
    // Choosing a status always switches its filter on; picking again never switches it off.
    FActive[static_cast<size_t>(slot)] = true;
    button->SetDown(true);
    NotifyChanged();
}

// ---- getters --------------------------------------------------------------------------------

void TFrameFilters::GetAccountFilter(std::set<uint64_t>& out) const
{
    // Clearing first means an inactive filter yields an empty set, even when a selection is
    // stored.
    out.clear();
    if (FActive[fsAccount])
        out = FAccountSelection;
}

namespace {
void CopyIfActive(bool active, const std::vector<uint64_t>& selection, std::vector<uint64_t>& out)
{
    out.clear();
    if (active)
        out = selection;
}
} // namespace

void TFrameFilters::GetCategoryFilter(std::vector<uint64_t>& out) const
{
    CopyIfActive(FActive[fsCategory], FSelections[fsCategory], out);
}
void TFrameFilters::GetFamilyMemberFilter(std::vector<uint64_t>& out) const
{
    CopyIfActive(FActive[fsFamilyMember], FSelections[fsFamilyMember], out);
}
void TFrameFilters::GetPayeeFilter(std::vector<uint64_t>& out) const
{
    CopyIfActive(FActive[fsPayee], FSelections[fsPayee], out);
}
void TFrameFilters::GetProjectFilter(std::vector<uint64_t>& out) const
{
    CopyIfActive(FActive[fsProject], FSelections[fsProject], out);
}
void TFrameFilters::GetTagFilter(std::vector<uint64_t>& out) const
{
    CopyIfActive(FActive[fsTag], FSelections[fsTag], out);
}

// A slot out of range counts as inactive.
bool TFrameFilters::IsFilterActive(int slot) const
{
    return slot >= 0 && slot < kFilterSlotCount && FActive[static_cast<size_t>(slot)];
}

// True when Checked (tag 0) is marked; with nothing marked, the fallback 1 means unchecked.
bool TFrameFilters::GetFavoritesFilter() const { return CheckedTag(FavoritesMenu, 1) == 0; }
// Each fallback applies only when no item is checked: priority 4 (Very hi), transaction and event
// status 2.
uint8_t TFrameFilters::GetPriorityFilter() const { return static_cast<uint8_t>(CheckedTag(PriorityMenu, 4)); }
uint8_t TFrameFilters::GetTransactionStatusFilter() const
{
    return static_cast<uint8_t>(CheckedTag(TransactionStatusMenu, 2));
}
uint8_t TFrameFilters::GetEventStatusFilter() const { return static_cast<uint8_t>(CheckedTag(EventStatusMenu, 2)); }
// Reads item 1 directly: 1 when Completed is checked, else 0. The menu must have at least two
// items.
uint8_t TFrameFilters::GetLoanStatusFilter() const { return LoanStatusMenu->Items()->Items(1)->Checked() ? 1 : 0; }
std::u16string TFrameFilters::GetSearchText() const { return EdSearch->Text(); }

TFilterBarValues TFrameFilters::Values() const
{
    TFilterBarValues v;
    // Accounts carry their own active flag. The other lists do not, so an active filter with
    // nothing chosen reads the same as an inactive one.
    v.accountsActive = FActive[fsAccount];
    GetAccountFilter(v.accounts);
    GetCategoryFilter(v.categories);
    GetFamilyMemberFilter(v.familyMembers);
    GetPayeeFilter(v.payees);
    GetProjectFilter(v.projects);
    GetTagFilter(v.tags);
    v.favouritesActive = FActive[fsFavourites];
    v.favouritesChecked = GetFavoritesFilter();
    v.transactionStatusActive = FActive[fsTransactionStatus];
    v.transactionStatus = GetTransactionStatusFilter();
    v.priorityActive = FActive[fsPriority];
    v.priority = GetPriorityFilter();
    v.eventStatusActive = FActive[fsEventStatus];
    v.eventStatus = GetEventStatusFilter();
    v.loanStatusActive = FActive[fsLoanStatus];
    v.loanStatus = GetLoanStatusFilter();
    v.searchText = GetSearchText();
    return v;
}

// ---- reloading and the category kind ------------------------------------------------------

void TFrameFilters::FollowRenames()
{
    // An entry chosen in a filter that a merge renamed (another writer had saved an
    // entry under its id) stays chosen under its new id; the other writer's entry,
    // which now has the old one, is not chosen.
    if (!FDatabase || FRenames == FDatabase->RenameGeneration())
        return;
    // The lambda is generic, so one body serves the account set and the vectors. insert at end()
    // appends to a vector and is only a position hint for a set.
    const auto follow = [this](auto& ids) {
        std::remove_reference_t<decltype(ids)> followed;
        for (uint64_t id : ids)
            followed.insert(followed.end(), FDatabase->FollowRenames(id, FRenames));
        ids = std::move(followed);
    };
    follow(FAccountSelection);
    for (std::vector<uint64_t>& selection : FSelections)
        follow(selection);
    // Also covers the category selections stored for kinds not shown now, so switching back finds
    // the new ids.
    for (auto& [kind, selection] : FKindSelections)
        follow(selection);
    // Storing the new generation makes each rename followed once.
    FRenames = FDatabase->RenameGeneration();
}

void TFrameFilters::Reload()
{
    if (!FBound || !FDatabase)
        return;
    // Renames are followed first, because the account menu and the captions look up names by the
    // chosen ids.
    FollowRenames();
    BtFavorites->SetCaption(FDatabase->GetStringProperty(1));
    BuildAccountMenu();
    UpdateCaptions();
}

void TFrameFilters::SetCategoryKind(uint64_t kind, bool showFavourites, bool showPriority, bool showTransactionStatus,
                                    bool showEventStatus)
{
    if (!FBound)
        return;
    if (kind != FCategoryKind) {
        // The current kind's choice is saved and the new kind's restored; operator[] gives an
        // unseen kind an empty list. For example, kind A holding {5}, then a switch to B (empty)
        // and back to A, restores {5}.
        FKindSelections[FCategoryKind] = FSelections[fsCategory];
        FSelections[fsCategory] = FKindSelections[kind]; // a new kind starts empty
        FCategoryKind = kind;
    }
    BtFavorites->SetVisible(showFavourites);
    BtPriority->SetVisible(showPriority);
    BtTransactionStatus->SetVisible(showTransactionStatus);
    BtEventStatus->SetVisible(showEventStatus);
    // Runs even when the kind is unchanged, so the menus and captions are rebuilt after the
    // visibility changes.
    Reload();
}

// ---- captions and the fit -------------------------------------------------------------------

size_t TFrameFilters::SelectionSize(int slot) const
{
    // Only for selection slots: any slot other than fsAccount indexes FSelections.
    return slot == fsAccount ? FAccountSelection.size() : FSelections[static_cast<size_t>(slot)].size();
}

void TFrameFilters::UpdateCaptions()
{
    for (int slot = 0; slot < kSelectionSlots; ++slot) {
        const size_t n = SelectionSize(slot);
        const std::u16string& caption = FButtonCaptions[static_cast<size_t>(slot)];
        std::u16string text = caption;
        // For one chosen entry the caption is its name: an account name, or GetCategoryName for
        // every directory slot. It is empty without a database.
        if (n == 1) {
            text.clear();
            if (FDatabase)
                text = slot == fsAccount ? FDatabase->GetAccountName(*FAccountSelection.begin())
                                         : FDatabase->GetCategoryName(FSelections[static_cast<size_t>(slot)].front());
        } else if (n > 1) {
            // The digits are ASCII and are widened char by char. For example, three tags give
            // "Tags (3)".
            const std::string count = std::to_string(n);
            text = caption + u" (" + std::u16string(count.begin(), count.end()) + u")";
        }
        Button(slot)->SetCaption(text);
    }
    // New captions change the button widths, so the fit is redone.
    Panel1Resize();
}

int TFrameFilters::ToolBarExtent() const
{
    // Realign first so the positions reflect the current captions and visibility; the result is
    // the right edge of the rightmost visible button.
    FiltersToolBar->Realign();
    int right = 0;
    for (int i = 0; i < FiltersToolBar->ButtonCount(); ++i)
        if (const TToolButton* b = FiltersToolBar->Buttons(i); b->Visible())
            right = std::max(right, b->Left() + b->Width());
    return right;
}

// Hysteresis: FToolBarWidth remembers the toolbar's width with captions. Captions are hidden once
// the room falls below it and come back only when the room exceeds it by more than 10. For
// example, with 620 remembered, a room of 600 hides them, and they return at 631 or more.
void TFrameFilters::Panel1Resize()
{
    if (!FiltersToolBar || !Panel1)
        return;
    // The width is set before measuring so Width() holds the extent with the current captions. It
    // is set again at the end because switching captions changes the button widths.
    FiltersToolBar->SetWidth(ToolBarExtent());
    const int room = Panel1->ClientWidth();
    if (FiltersToolBar->ShowCaptions()) {
        FToolBarWidth = FiltersToolBar->Width();
        if (room < FToolBarWidth)
            FiltersToolBar->SetShowCaptions(false);
    } else if (FToolBarWidth < room - 10) {
        FiltersToolBar->SetShowCaptions(true);
    }
    FiltersToolBar->SetWidth(ToolBarExtent());
}

void TFrameFilters::Localize()
{
    if (!FBound)
        return;
    // The directory menus read these when BuildEntryMenu builds them. The account menu's first
    // item is already built, so it is updated in place below.
    FPickerCaptions = {Translate(21021, u"Select accounts..."), Translate(2020, u"Select category..."),
                       Translate(2021, u"Select family member..."), Translate(2068, u"Select payee..."),
                       Translate(2073, u"Select project..."), Translate(2022, u"Select tags")};
    FButtonCaptions = {Translate(1005, u"Accounts"), Translate(1007, u"Categories"), Translate(1070, u"Family"),
                       Translate(33004, u"Payee"), Translate(57, u"Projects"), Translate(408, u"Tags")};
    for (int slot = 0; slot < kSelectionSlots; ++slot) {
        Button(slot)->SetCaption(FButtonCaptions[static_cast<size_t>(slot)]);
        Button(slot)->SetHint(FButtonCaptions[static_cast<size_t>(slot)]);
    }
    // The family hint is longer than its caption and overrides the loop above.
    BtFamily->SetHint(Translate(7005, u"Family members"));
    if (TMenuItem* first = AccountsMenu->FindItem(u"BtSelectAccounts"))
        first->SetCaption(FPickerCaptions[fsAccount]);
    // The favourites caption is a database property, as in Reload, not a translation.
    const std::u16string favourites = FDatabase ? FDatabase->GetStringProperty(1) : std::u16string();
    BtFavorites->SetCaption(favourites);
    BtFavorites->SetHint(favourites);
    BtPriority->SetCaption(Translate(428, u"Priority"));
    BtPriority->SetHint(BtPriority->Caption());
    const std::u16string status = Translate(414, u"Status");
    BtTransactionStatus->SetCaption(status);
    BtTransactionStatus->SetHint(Translate(2065, u"Transaction status"));
    for (TToolButton* b : {BtEventStatus, BtLoanStatus}) {
        b->SetCaption(status);
        b->SetHint(status);
    }
    const std::pair<const char16_t*, std::u16string> items[] = {
        {u"BtUncleared", Translate(2066, u"Uncleared")},
        {u"BtCleared", Translate(2050, u"Cleared")},
        {u"BtReconciled", Translate(2067, u"Reconciled")},
        {u"BtFavoritesChecked", Translate(23028, u"Checked")},
        {u"BtFavoritesUnchecked", Translate(23029, u"Unchecked")},
        {u"BtFailed", Translate(34006, u"Failed")},
        {u"BtInProgress", Translate(34007, u"In progress")},
        {u"BtLoanInProgress", Translate(34007, u"In progress")},
        {u"BtCompleted", Translate(34005, u"Completed")},
        {u"BtLoanCompleted", Translate(34005, u"Completed")},
        {u"BtVeryLow", Translate(34008, u"Very low")},
        {u"BtLow", Translate(34009, u"Low")},
        {u"BtMedium", Translate(34010, u"Medium")},
        {u"BtHi", Translate(34011, u"Hi")},
        {u"BtVeryHi", Translate(34012, u"Very hi")}};
    for (const auto& [name, caption] : items)
        for (TPopupMenu* menu : {FavoritesMenu, PriorityMenu, TransactionStatusMenu, EventStatusMenu, LoanStatusMenu})
            if (TMenuItem* item = menu->FindItem(name))
                item->SetCaption(caption);
    EdSearch->SetTextHint(Translate(23013, u"Search"));
    // Last, because the loop above wrote plain captions over the names and counts of the current
    // selections.
    UpdateCaptions();
}

// ---- the search box -------------------------------------------------------------------------

void TFrameFilters::EdSearchChange()
{
    // Disabling and re-enabling restarts the interval, so the refresh comes kSearchDelayMs after
    // the last change. Emptied text refreshes at once.
    SearchTimer->SetEnabled(false);
    const bool text = !EdSearch->Text().empty();
    // The clear button shows only while there is text, and it is reset only when its visibility
    // must change.
    if (EdSearch->RightButton().Visible != text)
        EdSearch->SetRightButton({text, true, 0, u""});
    if (text)
        SearchTimer->SetEnabled(true);
    else
        NotifyChanged();
}

void TFrameFilters::SearchTimerTimer()
{
    SearchTimer->SetEnabled(false);
    NotifyChanged();
}

void TFrameFilters::EdSearchRightButtonClick()
{
    EdSearch->SetText(u"");
    // Focus moves off the emptied box onto its panel when possible.
    if (RightPanel->CanFocus())
        RightPanel->SetFocus();
    NotifyChanged();
}

void TFrameFilters::FocusSearch()
{
    // Only when the search box is shown and can take focus.
    if (RightPanel->Visible() && EdSearch->CanFocus())
        EdSearch->SetFocus();
}
