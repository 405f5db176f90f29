// The bulk-actions panel: its buttons and menus, the values it keeps, the run-time
// entries and owner menus, the pickers and the text dialog, and the button captions.
#include "transactions/ActionsFrame.h"

#include "directories/TypesForms.h"
#include "listview/SharedImages.h"
#include "model/Directory.h"
#include "model/Users.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "shell/TextInputForm.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;
using namespace listpanels;

namespace {

// AddButton uses both numbers: the height and gap set each button's first position, and the gap is
// also its bottom margin.
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 6;

// Tags of the kinds of CategorizeMenu, and the pictures of ButtonIcons.
enum CategorizeKind { ckCategory = 0, ckFamily = 1, ckPayee = 2, ckProject = 3, ckTags = 4 };
// Indexed by the CategorizeKind tag. A menu item and the button, when that kind is checked, show
// the same picture; for example ckProject (3) shows 23.
constexpr int kCategorizeImages[] = {0, 1, 2, 23, 3};
// Start pictures of runs matching the menu items: priority 0..4 is added to kImageVeryLow
// (18..22), transaction status to kImageUncleared (6..8), event status to kImageFailed (15..17)
// and the access kind to kImageReadOnly (10..12).
constexpr int kImageChecked = 4, kImageUnchecked = 5, kImageUncleared = 6, kImageRename = 9, kImageReadOnly = 10,
              kImageFailed = 15, kImageVeryLow = 18;

} // namespace

// Builds every menu and button up front. Nothing reads the database until Init binds the frame,
// and Localize translates texts only once the frame is bound.
TFrameActions::TFrameActions(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameActions");
    SetBounds(0, 0, 130, 260);

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"ActionButtonIcons");

    FlowPanel1 = new TPanel(this);
    FlowPanel1->SetName(u"FlowPanel1");
    FlowPanel1->SetParent(this);
    FlowPanel1->SetBounds(0, 0, Width(), Height());
    FlowPanel1->SetAlign(TAlign::alClient);
    // Never shown. Localize only borrows its canvas and font to measure captions.
    Label1 = new TLabel(this);
    Label1->SetName(u"Label1");
    Label1->SetParent(FlowPanel1);
    Label1->SetVisible(false);

    // ---- the fixed menus
    CategorizeMenu = AddMenu(u"CategorizeMenu");
    // Picking a kind checks it, shows it on the button, rebuilds the entries menu for that kind
    // and opens it under the button at once. Choosing a kind therefore leads straight on to
    // choosing an entry.
    const auto setCategorize = [this](TObject* sender) {
        CheckByTag(CategorizeMenu, static_cast<TMenuItem*>(sender)->Tag());
        UpdateCategorizeButton();
        RebuildCategoriesMenu();
        OpenUnder(CategoriesMenu, BtCategorize);
    };
    // The tags run 0..4 in CategorizeKind order, so each item's index in the menu equals its tag,
    // which UpdateCategorizeButton relies on. No kind starts checked.
    for (auto [name, caption, tag] : {std::tuple{u"BtCategory", u"Category", ckCategory},
                                      std::tuple{u"BtFamily", u"Family member", ckFamily},
                                      std::tuple{u"BtPayee", u"Payee", ckPayee},
                                      std::tuple{u"BtProject", u"Project", ckProject},
                                      std::tuple{u"BtTags", u"Tags", ckTags}})
        AddItem(CategorizeMenu, name, tag, kCategorizeImages[tag], true, false, caption)->OnClick = setCategorize;

    // Left empty here; RebuildCategoriesMenu fills it from the database.
    CategoriesMenu = AddMenu(u"CategoriesMenu");

    // A radio item of a value menu: checked alone, the button follows, the code is posted.
    const auto choose = [this](TPopupMenu* const& menu, void (TFrameActions::*update)(), int32_t code) {
        // The handler keeps the reference to the menu member it was given (FavoritesMenu and so
        // on), not a copy of the pointer. It reads that member when clicked, and the member lives
        // as long as the frame.
        return [this, &menu, update, code](TObject* sender) {
            CheckByTag(menu, static_cast<TMenuItem*>(sender)->Tag());
            (this->*update)();
            PostAction(code);
        };
    };
    FavoritesMenu = AddMenu(u"FavoritesMenu");
    // Tag 0 is Check and starts checked; tag 1 is Uncheck. GetFavorite reads only the Check item.
    const auto favourite = choose(FavoritesMenu, &TFrameActions::UpdateFavoritesButton, baFavourite);
    AddItem(FavoritesMenu, u"BtFavoritesChecked", 0, kImageChecked, true, true, u"Check")->OnClick = favourite;
    AddItem(FavoritesMenu, u"BtFavoritesUnchecked", 1, kImageUnchecked, true, false, u"Uncheck")->OnClick = favourite;

    // Tags 0..2 are the status values GetTransactionStatus returns, and Cleared starts checked.
    // Event status starts at In progress and priority at Medium, in the same way.
    TransactionStatusMenu = AddMenu(u"TransactionStatusMenu");
    const auto status = choose(TransactionStatusMenu, &TFrameActions::UpdateTransactionStatusButton, baStatus);
    AddItem(TransactionStatusMenu, u"BtUncleared", 0, 6, true, false, u"Uncleared")->OnClick = status;
    AddItem(TransactionStatusMenu, u"BtCleared", 1, 7, true, true, u"Cleared")->OnClick = status;
    AddItem(TransactionStatusMenu, u"BtReconciled", 2, 8, true, false, u"Reconciled")->OnClick = status;

    EventStatusMenu = AddMenu(u"EventStatusMenu");
    const auto eventStatus = choose(EventStatusMenu, &TFrameActions::UpdateEventStatusButton, baEventStatus);
    AddItem(EventStatusMenu, u"BtFailed", 0, 15, true, false, u"Failed")->OnClick = eventStatus;
    AddItem(EventStatusMenu, u"BtInProgress", 1, 16, true, true, u"In progress")->OnClick = eventStatus;
    AddItem(EventStatusMenu, u"BtCompleted", 2, 17, true, false, u"Completed")->OnClick = eventStatus;

    PriorityMenu = AddMenu(u"PriorityMenu");
    const auto priority = choose(PriorityMenu, &TFrameActions::UpdatePriorityButton, baPriority);
    AddItem(PriorityMenu, u"BtVeryLow", 0, 18, true, false, u"Very low")->OnClick = priority;
    AddItem(PriorityMenu, u"BtLow", 1, 19, true, false, u"Low")->OnClick = priority;
    AddItem(PriorityMenu, u"BtMedium", 2, 20, true, true, u"Medium")->OnClick = priority;
    AddItem(PriorityMenu, u"BtHi", 3, 21, true, false, u"Hi")->OnClick = priority;
    AddItem(PriorityMenu, u"BtVeryHi", 4, 22, true, false, u"Very hi")->OnClick = priority;

    RenameMenu = AddMenu(u"RenameMenu");
    // Checking a target opens the text dialog straight away for that target.
    const auto rename = [this](TObject* sender) {
        CheckByTag(RenameMenu, static_cast<TMenuItem*>(sender)->Tag());
        UpdateRenameButton();
        EditText();
    };
    AddItem(RenameMenu, u"BtName", 0, kImageRename, true, false, u"Description")->OnClick = rename;
    AddItem(RenameMenu, u"BtComment", 1, kImageRename, true, false, u"Comment")->OnClick = rename;
    // The two custom items start with no caption. Reload gives them the texts of string properties
    // 0 and 2, and Init shows them only when custom fields are wanted.
    AddItem(RenameMenu, u"BtCustom1", 2, kImageRename, true, false, u"")->OnClick = rename;
    AddItem(RenameMenu, u"BtCustom2", 3, kImageRename, true, false, u"")->OnClick = rename;

    AccessMenu = AddMenu(u"AccessMenu");
    // Choosing a kind opens that kind's value menu under the access button at once.
    const auto access = [this](TObject* sender) {
        CheckByTag(AccessMenu, static_cast<TMenuItem*>(sender)->Tag());
        UpdateAccessButton();
        SetAccessKindMenu();
    };
    AddItem(AccessMenu, u"BtROStatus", 0, 10, true, false, u"Read/write")->OnClick = access;
    AddItem(AccessMenu, u"BtVisibility", 1, 11, true, false, u"Visibility")->OnClick = access;
    AddItem(AccessMenu, u"BtOwner", 2, 12, true, false, u"Owner")->OnClick = access;

    ROMenu = AddMenu(u"ROMenu");
    // These are plain items, not radio items. FReadOnly is true only for tag 1, so Read and write
    // (tag 2) gives false, and the action is posted straight away.
    const auto readOnly = [this](TObject* sender) {
        FReadOnly = static_cast<TMenuItem*>(sender)->Tag() == 1;
        PostAction(baReadOnly);
    };
    AddItem(ROMenu, u"BtReadOnly", 1, 10, false, false, u"Read only")->OnClick = readOnly;
    AddItem(ROMenu, u"BtReadWrite", 2, 13, false, false, u"Read and write")->OnClick = readOnly;

    VisibilityMenu = AddMenu(u"VisibilityMenu");
    // As with ROMenu: Hidden (tag 1) gives true, Visible (tag 2) gives false.
    const auto hidden = [this](TObject* sender) {
        FHidden = static_cast<TMenuItem*>(sender)->Tag() == 1;
        PostAction(baHidden);
    };
    AddItem(VisibilityMenu, u"BtHidden", 1, 14, false, false, u"Hidden")->OnClick = hidden;
    AddItem(VisibilityMenu, u"BtVisible", 2, 11, false, false, u"Visible")->OnClick = hidden;

    // Left empty here; RebuildOwnerMenu fills it, and it opens only for the administrator.
    OwnerMenu = AddMenu(u"OwnerMenu");

    // ---- the buttons, top to bottom
    BtCategorize = AddButton(u"BtCategorize", 0, CategorizeMenu);
    BtFavorites = AddButton(u"BtFavorites", kImageChecked, FavoritesMenu);
    BtPriority = AddButton(u"BtPriority", 20, PriorityMenu);
    BtTransactionStatus = AddButton(u"BtTransactionStatus", 7, TransactionStatusMenu);
    BtEventStatus = AddButton(u"BtEventStatus", 16, EventStatusMenu);
    BtRename = AddButton(u"BtRename", kImageRename, RenameMenu);
    BtAccess = AddButton(u"BtAccess", kImageReadOnly, AccessMenu);
    BtCategorize->OnClick = [this](TObject*) { BtCategorizeClick(); };
    // The main parts of these four buttons post the value already checked in their menu without
    // opening it. Favourite, for example, posts Check until Uncheck is chosen.
    BtFavorites->OnClick = [this](TObject*) { PostAction(baFavourite); };
    BtPriority->OnClick = [this](TObject*) { PostAction(baPriority); };
    BtTransactionStatus->OnClick = [this](TObject*) { PostAction(baStatus); };
    BtEventStatus->OnClick = [this](TObject*) { PostAction(baEventStatus); };
    BtRename->OnClick = [this](TObject*) { BtRenameClick(); };
    BtAccess->OnClick = [this](TObject*) { BtAccessClick(); };
    BtCategorize->SetCaption(FTextCategorize);
    BtFavorites->SetCaption(u"Check");
    BtPriority->SetCaption(u"Set priority");
    BtTransactionStatus->SetCaption(u"Set status");
    BtEventStatus->SetCaption(u"Set status");
    BtRename->SetCaption(FTextRename);
    BtAccess->SetCaption(FTextAccess);
}

TPopupMenu* TFrameActions::AddMenu(const std::u16string& name)
{
    // Every menu draws with ButtonIcons at first. Init switches the two menus built from the
    // database to the entry icons.
    auto* menu = new TPopupMenu(this);
    menu->SetName(name);
    menu->SetImages(ButtonIcons);
    return menu;
}

// Radio items all share group 1, so within one menu checking one unchecks the others; plain items
// get no check mark. Items are appended in call order, which fixes their index.
TMenuItem* TFrameActions::AddItem(TPopupMenu* menu, const std::u16string& name, int tag, int image, bool radio,
                                  bool checked, const std::u16string& caption)
{
    auto* item = new TMenuItem(menu);
    item->SetName(name);
    item->SetTag(tag);
    item->SetImageIndex(image);
    item->SetCaption(caption);
    if (radio) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        item->SetChecked(checked);
    }
    menu->Items()->Add(item);
    return item;
}

// The top comes from the number of controls already in the panel, so each new button starts below
// the earlier ones. alTop with a bottom margin of kButtonGap stacks them. The width is
// FButtonWidth until Localize sets it again.
TButton* TFrameActions::AddButton(const std::u16string& name, int image, TPopupMenu* menu)
{
    auto* b = new TButton(this);
    b->SetName(name);
    b->SetParent(FlowPanel1);
    b->SetBounds(0, FlowPanel1->ControlCount() * (kButtonHeight + kButtonGap), FButtonWidth, kButtonHeight);
    b->SetAlign(TAlign::alTop);
    b->SetAlignWithMargins(true);
    b->SetMargins(0, 0, 0, kButtonGap);
    b->SetStyle(TButtonStyle::bsSplitButton);
    b->SetDropDownMenu(menu);
    b->SetTabStop(false);
    SetButtonImage(b, ButtonIcons, image);
    return b;
}

// Returns the first checked item's tag, or -1 when none is checked. Callers read -1 as "nothing
// chosen yet".
int TFrameActions::CheckedTag(const TPopupMenu* menu)
{
    const TMenuItem* items = menu->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Checked())
            return static_cast<int>(items->Items(i)->Tag());
    return -1;
}

// A tag that matches no item leaves the whole menu unchecked.
void TFrameActions::CheckByTag(TPopupMenu* menu, intptr_t tag)
{
    TMenuItem* items = menu->Items();
    for (int i = 0; i < items->Count(); ++i)
        items->Items(i)->SetChecked(items->Items(i)->Tag() == tag);
}

void TFrameActions::OpenUnder(TPopupMenu* menu, TButton* button)
{
    // The button's bottom-left corner in screen coordinates, so the menu opens just below the
    // button.
    const TPoint p = button->ClientToScreen(TPoint{0, button->Height()});
    menu->SetPopupComponent(button);
    menu->Popup(p.X, p.Y);
}

// User 0 is the administrator. This is false while no database is bound.
bool TFrameActions::IsAdministrator() const { return FDatabase && FDatabase->CurrentUser() == 0; }

// ---- binding ------------------------------------------------------------------------------

void TFrameActions::Init(HWND host, bool showCategorize, uint64_t categoryKind, bool showFavourites,
                         bool showPriority, bool showTransactionStatus, bool showEventStatus, bool showRename,
                         bool showAccess, bool showCustomFields)
{
    // Binding happens once: later calls are ignored until Detach.
    if (FBound)
        return;
    FHost = host;
    FDatabase = &GetDatabase();
    // Both rename generations start at the store's current one, so Chosen follows only the renames
    // made after binding.
    FRenames = FOwnerRenames = FDatabase->RenameGeneration();
    FEntryIcons = GetSmallEntryIcons();
    CategoriesMenu->SetImages(FEntryIcons);
    OwnerMenu->SetImages(FEntryIcons);
    FCategoryKind = categoryKind;
    FShowCategorize = showCategorize;
    FShowFavourites = showFavourites;
    FShowPriority = showPriority;
    FShowTransactionStatus = showTransactionStatus;
    FShowEventStatus = showEventStatus;
    FShowRename = showRename;
    FShowAccess = showAccess;
    ApplyVisibility();
    // FindItem's result is used directly, so both custom items must exist, as the constructor
    // makes them.
    RenameMenu->FindItem(u"BtCustom1")->SetVisible(showCustomFields);
    RenameMenu->FindItem(u"BtCustom2")->SetVisible(showCustomFields);
    FBound = true;
}

void TFrameActions::Init(HWND host, uint64_t categoryKind, const TActionsPanelButtons& shown)
{
    // Forwards the flags of the struct in the order the full overload takes them.
    Init(host, shown.categorize, categoryKind, shown.favourites, shown.priority, shown.transactionStatus,
         shown.eventStatus, shown.rename, shown.access, shown.customTextItems);
}

void TFrameActions::Detach()
{
    // The chosen ids and menu values stay. Until the next Init, Reload, Localize and PostAction do
    // nothing.
    FBound = false;
    FHost = 0;
    FDatabase = nullptr;
    FEntryIcons = nullptr;
    CategoriesMenu->SetImages(nullptr);
    OwnerMenu->SetImages(nullptr);
}

void TFrameActions::ApplyVisibility()
{
    BtCategorize->SetVisible(FShowCategorize);
    BtFavorites->SetVisible(FShowFavourites);
    BtPriority->SetVisible(FShowPriority);
    BtTransactionStatus->SetVisible(FShowTransactionStatus);
    BtEventStatus->SetVisible(FShowEventStatus);
    BtRename->SetVisible(FShowRename);
    BtAccess->SetVisible(FShowAccess);
}

void TFrameActions::Reload()
{
    // Nothing can be read before Init or after Detach.
    if (!FBound || !FDatabase)
        return;

    // The favourite button's hint and the two custom captions come from string properties 1, 0 and
    // 2.
    BtFavorites->SetHint(FDatabase->GetStringProperty(1));
    FTextCustom1 = FDatabase->GetStringProperty(0);
    FTextCustom2 = FDatabase->GetStringProperty(2);
    RenameMenu->FindItem(u"BtCustom1")->SetCaption(FTextCustom1);
    RenameMenu->FindItem(u"BtCustom2")->SetCaption(FTextCustom2);
    UpdateFavoritesButton();
    UpdateTransactionStatusButton();
    // Both rebuilds first carry the chosen ids over any renames, then fill their menus with the
    // ids entries have now.
    RebuildOwnerMenu();
    RebuildCategoriesMenu();
    // The owner item is shown only to the administrator, and SetAccessKindMenu checks again before
    // opening the owner menu.
    AccessMenu->FindItem(u"BtOwner")->SetVisible(IsAdministrator());
    ApplyVisibility();
}

void TFrameActions::PostAction(int32_t code)
{
    // Posted, not sent, so the host handles it after the current click handler has returned. The
    // code goes in both message parameters, and nothing is posted while unbound or without a host.
    if (FBound && FHost)
        PostMessage(FHost, UM_BULK_ACTION, static_cast<uintptr_t>(code), code);
}

// ---- values -------------------------------------------------------------------------------

bool TFrameActions::GetFavorite() const { return FavoritesMenu->FindItem(u"BtFavoritesChecked")->Checked(); }

uint8_t TFrameActions::GetTransactionStatus() const
{
    // Tags 0 and 1 are kept as they are. Any other tag, including -1 when none is checked, becomes
    // 2, so an empty menu reads as reconciled.
    const int tag = CheckedTag(TransactionStatusMenu);
    return static_cast<uint8_t>(tag == 0 || tag == 1 ? tag : 2);
}

uint8_t TFrameActions::GetEventStatus() const
{
    const int tag = CheckedTag(EventStatusMenu);
    // Same mapping as the transaction status: 0 and 1 kept, anything else becomes 2.
    return static_cast<uint8_t>(tag == 0 || tag == 1 ? tag : 2);
}

uint8_t TFrameActions::GetPriority() const
{
    // Without a checked item (-1) the priority is 0, the lowest.
    const int tag = CheckedTag(PriorityMenu);
    return static_cast<uint8_t>(tag > 0 ? tag : 0);
}

TFrameActions::TChosen TFrameActions::Chosen() const
{
    // Starts from the stored ids. Without a database they come back unchanged.
    TChosen chosen{FCategoryId, FFamilyMemberId, FPayeeId, FProjectId, FTagIds, FOwnerId};
    if (!FDatabase)
        return chosen;
    // Entry ids are followed only when the store's rename generation has moved since FRenames.
    // Each id is looked up from that generation on, the tag list included.
    if (FDatabase->RenameGeneration() != FRenames) {
        for (uint64_t* id : {&chosen.category, &chosen.familyMember, &chosen.payee, &chosen.project})
            *id = FDatabase->FollowRenames(*id, FRenames);
        for (uint64_t& tag : chosen.tags)
            tag = FDatabase->FollowRenames(tag, FRenames);
    }
    // The owner is followed from FOwnerRenames on every call, without the generation check used
    // above.
    chosen.owner = FDatabase->FollowRenames(chosen.owner, FOwnerRenames);
    return chosen;
}

TBulkActionValues TFrameActions::Values() const
{
    // The ids as they are now: chosen from menus built when the store held older ones,
    // they follow its renames since (the menus do at the next Reload).
    const TChosen chosen = Chosen();
    TBulkActionValues v;
    v.categoryId = chosen.category;
    v.familyMemberId = chosen.familyMember;
    v.payeeId = chosen.payee;
    v.projectId = chosen.project;
    v.tagIds = chosen.tags;
    v.favouriteChecked = GetFavorite();
    const uint8_t status = GetTransactionStatus();
    // Status 2 (reconciled) sets neither flag.
    v.unclearedChecked = status == 0;
    v.clearedChecked = status == 1;
    v.renameText = FText;
    v.readOnlyChoice = FReadOnly ? 1 : 0;
    v.hiddenChoice = FHidden ? 1 : 0;
    v.ownerId = chosen.owner;
    v.priority = GetPriority();
    v.eventStatus = GetEventStatus();
    return v;
}

// ---- the main parts of the buttons ----------------------------------------------------------

void TFrameActions::BtCategorizeClick()
{
    // With a kind chosen, the main part goes straight to the entries. Without one, it opens the
    // kind menu first, and picking a kind there leads on to the entries.
    OpenUnder(CheckedTag(CategorizeMenu) >= 0 ? CategoriesMenu : CategorizeMenu, BtCategorize);
}

void TFrameActions::BtRenameClick()
{
    // With a target chosen, the dialog opens directly; otherwise the target menu opens first.
    if (CheckedTag(RenameMenu) >= 0)
        EditText();
    else
        OpenUnder(RenameMenu, BtRename);
}

void TFrameActions::BtAccessClick()
{
    if (CheckedTag(AccessMenu) >= 0)
        SetAccessKindMenu();
    else
        OpenUnder(AccessMenu, BtAccess);
}

// Opens the menu of the checked access kind; the owner menu only for the administrator.
void TFrameActions::SetAccessKindMenu()
{
    // With no access kind checked (-1), no menu opens.
    switch (CheckedTag(AccessMenu)) {
    case 0: OpenUnder(ROMenu, BtAccess); break;
    case 1: OpenUnder(VisibilityMenu, BtAccess); break;
    case 2:
        if (IsAdministrator())
            OpenUnder(OwnerMenu, BtAccess);
        break;
    default: break;
    }
}

// ---- the entries menu -------------------------------------------------------------------------

int32_t TFrameActions::CategorizeCode() const
{
    // Returns 0 when no kind is checked, and PostCategorizeAction treats 0 as nothing to post.
    switch (CheckedTag(CategorizeMenu)) {
    case ckCategory: return baCategory;
    case ckFamily: return baFamilyMember;
    case ckPayee: return baPayee;
    case ckProject: return baProject;
    case ckTags: return baTags;
    default: return 0;
    }
}

void TFrameActions::PostCategorizeAction()
{
    if (const int32_t code = CategorizeCode())
        PostAction(code);
}

// For tags, the list is replaced by the single id, and 0 empties it. Without a checked kind,
// nothing is stored.
void TFrameActions::StoreChosen(uint64_t id)
{
    switch (CheckedTag(CategorizeMenu)) {
    case ckCategory: FCategoryId = id; break;
    case ckFamily: FFamilyMemberId = id; break;
    case ckPayee: FPayeeId = id; break;
    case ckProject: FProjectId = id; break;
    case ckTags:
        FTagIds.clear();
        if (id != 0)
            FTagIds.push_back(id);
        break;
    default: break;
    }
}

void TFrameActions::RebuildCategoriesMenu()
{
    // An entry chosen for an action that a merge renamed (another writer had saved an
    // entry under its id) stays chosen under its new id; the menu is built with the
    // ids the entries have now.
    if (FDatabase) {
        // The followed ids are written back and FRenames moves to the current generation before
        // the map is rebuilt. After that, the stored ids match the ids the new menu uses, and
        // Chosen follows only newer renames.
        const TChosen followed = Chosen();
        FCategoryId = followed.category;
        FFamilyMemberId = followed.familyMember;
        FPayeeId = followed.payee;
        FProjectId = followed.project;
        FTagIds = followed.tags;
        FRenames = FDatabase->RenameGeneration();
    }
    CategoriesMenu->Items()->Clear();
    FCategoriesMap.clear();
    // The none item always comes first, even when no kind is checked or no database is bound.
    // Clicking it clears the current kind's choice.
    auto* none = new TMenuItem(CategoriesMenu);
    none->SetName(u"BtClearCat");
    none->SetCaption(FTextNone);
    none->OnClick = [this](TObject*) { ClearCategoryClick(); };
    CategoriesMenu->Items()->Add(none);

    uint64_t root = 0;
    std::u16string caption;
    switch (CheckedTag(CategorizeMenu)) {
    case ckCategory: root = FCategoryKind, caption = FTextSelectCategory; break;
    case ckFamily: root = kelbo::dkFamilyMembers, caption = FTextSelectFamily; break;
    case ckPayee: root = kelbo::dkPayees, caption = FTextSelectPayee; break;
    case ckProject: root = kelbo::dkProjects, caption = FTextSelectProject; break;
    case ckTags: root = kelbo::dkTags, caption = FTextSelectTags; break;
    // With no kind checked, the menu holds only the none item.
    default: return;
    }
    if (!FDatabase)
        return;
    int counter = 0;
    // AddEntryMenuItems fills FCategoriesMap from item tags to entry ids. The click handler and
    // the draw handler both read that map.
    AddEntryMenuItems(
        *FDatabase, root, CategoriesMenu->Items(),
        [this](TObject* sender) { CatMenuItemClick(static_cast<TMenuItem*>(sender)); }, caption, FCategoriesMap,
        counter, [this](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
            DrawEntryMenuItem(static_cast<TMenuItem*>(sender), canvas, rect, selected, FCategoriesMap);
        });
}

void TFrameActions::CatMenuItemClick(TMenuItem* item)
{
    // Clicks on items that have submenus are ignored, as are clicks while unbound.
    if (!item || item->Count() > 0 || !FBound || !FDatabase)
        return;
    const auto found = FCategoriesMap.find(static_cast<int>(item->Tag()));
    const uint64_t id = found == FCategoriesMap.end() ? 0 : found->second;
    const kelbo::TBaseEntry* entry = id ? FDatabase->FindEntry(id, kelbo::kPartDirectories) : nullptr;
    // Only a category-class entry of the directories partition is stored and posted. Any other
    // item, such as the picker item, goes on to the picker.
    if (entry && entry->ClassCode() == kelbo::kCategoryCode) {
        StoreChosen(id);
        PostCategorizeAction();
        return;
    }
    // The picker item (its id is the kind): choose in the directory picker.
    const int kind = CheckedTag(CategorizeMenu);
    {
        TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
        // For tags, the picker is given the current tag list, and baTags is posted only when
        // SelectEntries reports a choice.
        if (kind == ckTags) {
            if (picker->SelectEntries(FTagIds, kelbo::dkTags))
                PostAction(baTags);
        } else if (kind >= 0) {
            // Category uses the root given to Init, and the other kinds use their fixed directory
            // roots.
            const uint64_t root = kind == ckCategory  ? FCategoryKind
                                  : kind == ckFamily  ? uint64_t(kelbo::dkFamilyMembers)
                                  : kind == ckPayee   ? uint64_t(kelbo::dkPayees)
                                                      : uint64_t(kelbo::dkProjects);
            // A result of 0 means nothing was picked, so nothing is stored or posted.
            if (const uint64_t chosen = picker->SelectEntry(0, root); chosen != 0) {
                StoreChosen(chosen);
                PostCategorizeAction();
            }
        }
    }
    // The picker may have added entries. The menu is rebuilt after this click has
    // been handled: the clicked item belongs to it.
    rtl::QueueMainCall(CallToken(), [this] { RebuildCategoriesMenu(); });
}

void TFrameActions::ClearCategoryClick()
{
    // Clears only the currently checked kind's choice, and posts that kind's action so the host
    // applies the cleared value.
    StoreChosen(0);
    PostCategorizeAction();
}

// ---- the owner menu ----------------------------------------------------------------------------

void TFrameActions::RebuildOwnerMenu()
{
    // So does the owner chosen (a user).
    if (FDatabase) {
        // The owner chosen is carried over renames and committed, and the generation moves on,
        // before the map is rebuilt.
        FOwnerId = Chosen().owner;
        FOwnerRenames = FDatabase->RenameGeneration();
    }
    OwnerMenu->Items()->Clear();
    FOwnerMap.clear();
    if (!FDatabase)
        return;
    std::vector<kelbo::TUser> users;
    FDatabase->ListUsers(users, true);
    // Tags run from 1 in ListUsers order, and FOwnerMap turns each tag back into its user id.
    int tag = 0;
    for (const kelbo::TUser& user : users) {
        auto* item = new TMenuItem(OwnerMenu);
        item->SetName(u"UsersMenuItem_" + rtl::UIntToText(user.Id()));
        item->SetImageIndex(user.icon);
        // User 0 shows the translated administrator caption instead of a stored name.
        item->SetCaption(user.Id() == 0 ? FTextAdministrator : user.name);
        item->SetTag(++tag);
        item->OnClick = [this](TObject* sender) { OwnerMenuItemClick(static_cast<TMenuItem*>(sender)); };
        FOwnerMap[tag] = user.Id();
        OwnerMenu->Items()->Add(item);
    }
}

void TFrameActions::OwnerMenuItemClick(TMenuItem* item)
{
    // Only the administrator can set an owner.
    if (!item || !IsAdministrator())
        return;
    const auto found = FOwnerMap.find(static_cast<int>(item->Tag()));
    const uint64_t id = found == FOwnerMap.end() ? 0 : found->second;
    const kelbo::TBaseEntry* user = id ? FDatabase->FindEntry(id, kelbo::kPartUsers) : nullptr;
    // The administrator's item maps to id 0, so no lookup happens and FOwnerId becomes 0, the
    // administrator's own id. An id that is not a user also gives 0. baOwner is posted in every
    // case.
    FOwnerId = user && user->ClassCode() == kelbo::kUserCode ? id : 0;
    PostAction(baOwner);
}

// ---- the text dialog ----------------------------------------------------------------------------

void TFrameActions::EditText()
{
    // Cleared first, so a cancelled dialog leaves the text empty and posts nothing.
    FText.clear();
    const int target = CheckedTag(RenameMenu);
    if (target < 0)
        return;
    // Indexed by the rename target tag 0..3: description, comment, then the two custom fields.
    const std::u16string captions[] = {FTextDescription, FTextComment, FTextCustom1, FTextCustom2};
    TObjectPtr<TFormTextInput> input(new TFormTextInput(this));
    // The target is added to baDescription, so the codes run in target order. Target 2, the first
    // custom field, posts baDescription + 2.
    if (input->Execute(captions[target], FText))
        PostAction(baDescription + target);
}

// ---- captions and pictures ------------------------------------------------------------------------

void TFrameActions::UpdateCategorizeButton()
{
    const int kind = CheckedTag(CategorizeMenu);
    if (kind < 0) {
        SetButtonImage(BtCategorize, ButtonIcons, 0);
        BtCategorize->SetCaption(FTextCategorize);
        return;
    }
    // The caption is read from the item at index kind, which is that kind's item because the items
    // were added in tag order 0..4.
    SetButtonImage(BtCategorize, ButtonIcons, kCategorizeImages[kind]);
    BtCategorize->SetCaption(CategorizeMenu->Items()->Items(kind)->Caption());
}

void TFrameActions::UpdateFavoritesButton()
{
    const bool checked = GetFavorite();
    SetButtonImage(BtFavorites, ButtonIcons, checked ? kImageChecked : kImageUnchecked);
    // Item 0 is Check and item 1 is Uncheck, matching the Check item's state read by GetFavorite.
    BtFavorites->SetCaption(FavoritesMenu->Items()->Items(checked ? 0 : 1)->Caption());
}

void TFrameActions::UpdatePriorityButton()
{
    const int tag = CheckedTag(PriorityMenu);
    // Only the picture changes. With nothing checked (-1), the offset 4 shows the very high
    // picture.
    SetButtonImage(BtPriority, ButtonIcons, kImageVeryLow + (tag >= 0 ? tag : 4));
}

void TFrameActions::UpdateTransactionStatusButton()
{
    // Status 0..2 shows pictures 6..8, the same as the status menu items.
    SetButtonImage(BtTransactionStatus, ButtonIcons, kImageUncleared + GetTransactionStatus());
}

void TFrameActions::UpdateEventStatusButton()
{
    SetButtonImage(BtEventStatus, ButtonIcons, kImageFailed + GetEventStatus());
}

void TFrameActions::UpdateRenameButton()
{
    SetButtonImage(BtRename, ButtonIcons, kImageRename);
    switch (CheckedTag(RenameMenu)) {
    case 0: BtRename->SetCaption(FTextDescription); break;
    case 1: BtRename->SetCaption(FTextComment); break;
    case 2:
    case 3: {
        const std::u16string& name = CheckedTag(RenameMenu) == 2 ? FTextCustom1 : FTextCustom2;
        // std::max keeps longest-2 from wrapping below zero while FLongestCaption is still below
        // 2. With FLongestCaption 12, a 20-character name becomes its first 10 characters plus
        // "...".
        const auto longest = static_cast<size_t>(std::max(FLongestCaption, 2));
        BtRename->SetCaption(name.size() > longest ? name.substr(0, longest - 2) + u"..." : name);
        break;
    }
    default: BtRename->SetCaption(FTextRename); break;
    }
}

void TFrameActions::UpdateAccessButton()
{
    const int kind = CheckedTag(AccessMenu);
    // With no kind checked, the read/write picture and the generic caption are shown. Kinds 0..2
    // show pictures 10..12 and their item captions.
    SetButtonImage(BtAccess, ButtonIcons, kImageReadOnly + std::max(kind, 0));
    BtAccess->SetCaption(kind < 0 ? FTextAccess : AccessMenu->Items()->Items(kind)->Caption());
}

// ---- texts --------------------------------------------------------------------------------------------

void TFrameActions::Localize()
{
    // Texts are set only while bound, and RenameMenu's custom items keep the captions Reload gave
    // them.
    if (!FBound)
        return;
    FTextAdministrator = Translate(26, u"Administrator");
    FTextSelectCategory = Translate(2020, u"Select category...");
    FTextSelectFamily = Translate(2021, u"Select family member...");
    FTextSelectPayee = Translate(2068, u"Select Payee...");
    FTextSelectProject = Translate(2073, u"Select project...");
    FTextSelectTags = Translate(2022, u"Select tags...");
    FTextNone = Translate(2030, u"<none>");
    FTextCategorize = Translate(2072, u"Categorize");
    FTextRename = Translate(2070, u"Rename");
    FTextAccess = Translate(2071, u"Access");
    BtCategorize->SetCaption(FTextCategorize);
    BtRename->SetCaption(FTextRename);
    BtAccess->SetCaption(FTextAccess);
    BtPriority->SetCaption(Translate(34016, u"Set priority"));
    BtTransactionStatus->SetCaption(Translate(23027, u"Set status"));
    // The event status button shares the transaction status caption.
    BtEventStatus->SetCaption(BtTransactionStatus->Caption());
    FTextDescription = Translate(401, u"Description");
    FTextComment = Translate(405, u"Comment");

    const std::pair<TPopupMenu*, std::vector<std::pair<const char16_t*, std::u16string>>> items[] = {
        {CategorizeMenu,
         {{u"BtCategory", Translate(406, u"Category")},
          {u"BtFamily", Translate(407, u"Family member")},
          {u"BtPayee", Translate(33107, u"Payee")},
          {u"BtProject", Translate(427, u"Project")},
          {u"BtTags", Translate(408, u"Tags")}}},
        {FavoritesMenu,
         {{u"BtFavoritesChecked", Translate(23025, u"Check")}, {u"BtFavoritesUnchecked", Translate(23026, u"Uncheck")}}},
        {TransactionStatusMenu,
         {{u"BtUncleared", Translate(2066, u"Uncleared")},
          {u"BtCleared", Translate(2050, u"Cleared")},
          {u"BtReconciled", Translate(2067, u"Reconciled")}}},
        {EventStatusMenu,
         {{u"BtFailed", Translate(34006, u"Failed")},
          {u"BtInProgress", Translate(34007, u"In progress")},
          {u"BtCompleted", Translate(34005, u"Completed")}}},
        {PriorityMenu,
         {{u"BtVeryLow", Translate(34008, u"Very low")},
          {u"BtLow", Translate(34009, u"Low")},
          {u"BtMedium", Translate(34010, u"Medium")},
          {u"BtHi", Translate(34011, u"Hi")},
          {u"BtVeryHi", Translate(34012, u"Very hi")}}},
        {RenameMenu, {{u"BtName", FTextDescription}, {u"BtComment", FTextComment}}},
        {AccessMenu,
         {{u"BtROStatus", Translate(27, u"Read/write")},
          {u"BtVisibility", Translate(30, u"Visibility")},
          {u"BtOwner", Translate(33, u"Owner")}}},
        {ROMenu, {{u"BtReadOnly", Translate(28, u"Read only")}, {u"BtReadWrite", Translate(29, u"Read and write")}}},
        {VisibilityMenu, {{u"BtHidden", Translate(31, u"Hidden")}, {u"BtVisible", Translate(32, u"Visible")}}}};
    for (const auto& [menu, list] : items)
        for (const auto& [name, caption] : list)
            menu->FindItem(name)->SetCaption(caption);

    // One width for every button: the widest caption it may show, with room for the
    // picture and the arrow.
    std::vector<std::u16string> measured = {FTextCategorize, FTextRename, FTextAccess, BtTransactionStatus->Caption(),
                                            BtEventStatus->Caption(), BtPriority->Caption()};
    for (TPopupMenu* menu : {CategorizeMenu, FavoritesMenu, AccessMenu})
        for (int i = 0; i < menu->Items()->Count(); ++i)
            measured.push_back(menu->Items()->Items(i)->Caption());
    measured.push_back(FTextDescription);
    measured.push_back(FTextComment);
    TCanvas& canvas = *Label1->Canvas();
    canvas.Font().Assign(Label1->Font());
    int width = kMinButtonWidth;
    FLongestCaption = 0;
    for (const std::u16string& text : measured) {
        width = std::max(width, canvas.TextWidth(text));
        // FLongestCaption counts characters, not pixels, for UpdateRenameButton's cut.
        FLongestCaption = std::max(FLongestCaption, static_cast<int>(text.size()));
    }
    // 40 pixels are added for the picture and the arrow, then the width is kept within the minimum
    // and maximum. For example, a widest text of 110 pixels gives 150 before the clamp.
    FButtonWidth = Clamp(width + 40, kMinButtonWidth, kMaxButtonWidth);
    for (TButton* b : {BtCategorize, BtFavorites, BtPriority, BtTransactionStatus, BtEventStatus, BtRename, BtAccess})
        b->SetWidth(FButtonWidth);
}
