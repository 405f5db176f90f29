#pragma once
// TFrameFilters: the filter bar above a list. A tool bar of drop-down buttons, one per
// filter (its FilterSlot is the button's tag), and a search box at its right end. The
// drop-down part chooses what a filter selects (an account set, directory entries, a
// status); the main part switches the filter on and off. The bar keeps the choices and
// the on/off flags, shows them in the button captions, pictures and down states, and
// posts UM_REFRESH (wParam 0, lParam 0) to its host after every change that matters;
// the host then reads the getters and rebuilds its list. The bar stores no settings.
//
//     bar = new TFrameFilters(this);                  // owner and parent: the host
//     bar->SetParent(panel);
//     bar->Init(Handle(), u"TransactionsFrame_Filters", kelbo::dkTransaction,
//               false, true, false, true, false, false, true, true);
//     bar->Localize();
//     bar->Reload();                                  // before every refill
//     ...on UM_REFRESH: bar->GetCategoryFilter(ids), bar->IsFilterActive(slot), ...
//     bar->Detach();                                  // when the host shuts down
//
// Clicks reach the bar itself first as a posted UM_TOGGLE (the slot in wParam and
// lParam), so a host never rebuilds inside the bar's event handlers. Main thread only.
#include "listview/ListPanels.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/EntryDrawing.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TDataBase;

class TFrameFilters : public vcl::TFrame, public listpanels::IListFilterBar {
public:
    // The six filters whose drop-down lists entries (slots 0 to 5).
    static constexpr int kSelectionSlots = 6;
    // Typing notifies the host once this long after the last change.
    static constexpr unsigned kSearchDelayMs = 400;

    explicit TFrameFilters(vcl::TComponent* owner);
    ~TFrameFilters() override;

    // ---- host operations ---------------------------------------------------------
    // Binds the bar once (a second call while bound does nothing): stores the host,
    // the section and the category kind, takes the database and the small entry
    // icons, shows the buttons by the flags (the five directory buttons together) and
    // switches every filter off. Selections, status choices and search text stay.
    void Init(vcl::HWND host, const std::u16string& section, uint64_t categoryKind, bool showAccount,
              bool showFavourites, bool showPriority, bool showTransactionStatus, bool showEventStatus,
              bool showLoanStatus, bool showSearch, bool showDirectories);
    // Every text of the bar; nothing while unbound.
    void Localize() override;
    // Re-reads what depends on the database: the favourites caption, the account menu,
    // the captions; the directory menus are rebuilt at their next drop-down.
    void Reload() override;
    // Switches the category button to another directory kind, keeping each kind's
    // selection apart; the category filter's flag stays as it is. Then Reload.
    void SetCategoryKind(uint64_t kind, bool showFavourites, bool showPriority, bool showTransactionStatus,
                         bool showEventStatus);
    // Drops the host, the database and the icons; flags, selections and texts stay.
    void Detach() override;
    bool Bound() const { return FBound; }
    // Posts UM_REFRESH (0, 0) to the host while bound.
    void NotifyChanged();
    void Dispatch(vcl::TMessage& message) override;
    // Inverts the flag of the slot in lParam (nothing for 11 and above), sets every
    // button's down state from the flags and notifies the host.
    void ToggleFilter(intptr_t lParam);

    // ---- getters (after UM_REFRESH) ------------------------------------------------
    // An active filter gives a copy of its selection, an inactive one an empty one.
    void GetAccountFilter(std::set<uint64_t>& out) const;
    void GetCategoryFilter(std::vector<uint64_t>& out) const;
    void GetFamilyMemberFilter(std::vector<uint64_t>& out) const;
    void GetPayeeFilter(std::vector<uint64_t>& out) const;
    void GetProjectFilter(std::vector<uint64_t>& out) const;
    void GetTagFilter(std::vector<uint64_t>& out) const;
    bool IsFilterActive(int slot) const;
    // The status choices, whether or not their filter is active.
    bool GetFavoritesFilter() const;
    uint8_t GetPriorityFilter() const;
    uint8_t GetTransactionStatusFilter() const;
    uint8_t GetEventStatusFilter() const;
    uint8_t GetLoanStatusFilter() const;
    // The search box's text exactly as typed.
    std::u16string GetSearchText() const;
    uint64_t CategoryKind() const { return FCategoryKind; }
    const std::u16string& Section() const { return FSection; }

    // ---- captions and layout ---------------------------------------------------------
    // The six selection buttons: an entry's name for one chosen entry, "Caption (n)"
    // for several, the caption alone for none; then the tool-bar fit.
    void UpdateCaptions();
    // Captions off when the bar does not fit, on again once it fits with 10 pixels to spare.
    void Panel1Resize();

    // ---- the selection menus ----------------------------------------------------------
    // Rebuilds the account menu and empties the maps of the five directory menus.
    void BuildAccountMenu();
    // Builds a directory menu at its drop-down unless it is built already.
    void DirectoryMenuPopup(int slot);
    // A click on an item of a selection menu: an entry item selects that entry alone,
    // the first item (or a stale one) opens the picker; notifies while the filter is on.
    void SelectionMenuItemClick(int slot, vcl::TMenuItem* item);
    // The directory kind a selection menu lists.
    uint64_t KindOfSlot(int slot) const;

    // ---- the status menus ---------------------------------------------------------------
    // A status item was chosen: it becomes the checked one, the button shows its
    // picture and goes down, and the filter is switched on.
    void StatusMenuItemClick(int slot, vcl::TMenuItem* item);

    // ---- the search box ---------------------------------------------------------------
    void EdSearchChange();
    void SearchTimerTimer();
    void EdSearchRightButtonClick();

    // ---- the list slot ----------------------------------------------------------------
    vcl::TControl* Control() override { return this; }
    void Init(vcl::HWND host, const std::u16string& section, uint64_t categoryKind,
              const listpanels::TFilterBarButtons& shown) override;
    listpanels::TFilterBarValues Values() const override;
    void FocusSearch() override;

    // ---- controls --------------------------------------------------------------------
    vcl::TPanel* Panel2 = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* RightPanel = nullptr;
    vcl::TToolBar* FiltersToolBar = nullptr;
    vcl::TButtonedEdit* EdSearch = nullptr;
    vcl::TTimer* SearchTimer = nullptr;
    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TImageList* SearchIcon = nullptr;
    vcl::TToolButton* BtAccount = nullptr;
    vcl::TToolButton* BtCategory = nullptr;
    vcl::TToolButton* BtFamily = nullptr;
    vcl::TToolButton* BtPayee = nullptr;
    vcl::TToolButton* BtProject = nullptr;
    vcl::TToolButton* BtTag = nullptr;
    vcl::TToolButton* BtFavorites = nullptr;
    vcl::TToolButton* BtPriority = nullptr;
    vcl::TToolButton* BtTransactionStatus = nullptr;
    vcl::TToolButton* BtEventStatus = nullptr;
    vcl::TToolButton* BtLoanStatus = nullptr;
    vcl::TPopupMenu* AccountsMenu = nullptr;
    vcl::TPopupMenu* CategoriesMenu = nullptr;
    vcl::TPopupMenu* FamilyMenu = nullptr;
    vcl::TPopupMenu* PayeeMenu = nullptr;
    vcl::TPopupMenu* ProjectsMenu = nullptr;
    vcl::TPopupMenu* TagsMenu = nullptr;
    vcl::TPopupMenu* FavoritesMenu = nullptr;
    vcl::TPopupMenu* PriorityMenu = nullptr;
    vcl::TPopupMenu* TransactionStatusMenu = nullptr;
    vcl::TPopupMenu* EventStatusMenu = nullptr;
    vcl::TPopupMenu* LoanStatusMenu = nullptr;

    // The button of a slot (null for 11 and above).
    vcl::TToolButton* Button(int slot) const;
    // The drop-down menu of a selection slot.
    vcl::TPopupMenu* SelectionMenu(int slot) const;
    const TEntryMenuMap& MenuMap(int slot) const { return FMenuMaps.at(static_cast<size_t>(slot)); }

private:
    void BuildControls();
    void BuildStatusMenus();
    vcl::TToolButton* AddButton(const std::u16string& name, int slot, int image);
    vcl::TPopupMenu* AddSelectionMenu(const std::u16string& name, int slot);
    vcl::TPopupMenu* AddStatusMenu(const std::u16string& name, int slot,
                                   std::initializer_list<std::pair<const char16_t*, int>> items, int checked);
    // The checked item's tag of a status menu (fallback when none is checked).
    int CheckedTag(const vcl::TPopupMenu* menu, int fallback) const;
    // The pictures of the status buttons by their checked items.
    int StatusImage(int slot) const;
    void SyncButtonsDown();
    size_t SelectionSize(int slot) const;
    // Opens the slot's picker on its selection; the selection changes only on OK.
    void RunPicker(int slot);
    bool IsEntryOfSlot(int slot, uint64_t id) const;
    int ToolBarExtent() const;

    bool FBound = false;
    vcl::HWND FHost = 0;
    std::u16string FSection = u"Filters";
    TDataBase* FDatabase = nullptr;
    vcl::TImageList* FEntryIcons = nullptr;
    uint64_t FCategoryKind = 0;
    std::array<bool, listpanels::kFilterSlotCount> FActive{};
    std::set<uint64_t> FAccountSelection;
    // The directory selections of slots 1 to 5 (index 0 unused), in the order chosen.
    std::array<std::vector<uint64_t>, kSelectionSlots> FSelections;
    // The category selection of every kind that is not the current one.
    std::map<uint64_t, std::vector<uint64_t>> FKindSelections;
    std::array<TEntryMenuMap, kSelectionSlots> FMenuMaps;
    // The store's renames the selections follow (TCoreDB::RenameGeneration), from the
    // first binding on; the selections outlast a detach.
    uint64_t FRenames = UINT64_MAX;
    void FollowRenames();
    std::array<std::u16string, kSelectionSlots> FPickerCaptions;
    std::array<std::u16string, kSelectionSlots> FButtonCaptions;
    int FToolBarWidth = 0;
};
