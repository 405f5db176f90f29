#pragma once
// TFrameActions: the column of split buttons beside a list that changes one property
// of every selected row at once. The user chooses a value (a category, family member,
// payee, project or tags, the favourite mark, a status, a priority, a new text, the
// read-only or hidden flag, the owner); the panel keeps it and posts UM_BULK_ACTION to
// its host with the BulkActionCode in wParam and lParam. The host reads the value back
// through the getters, checks rights and applies it in one undo step: the panel never
// touches the rows or writes the database.
//
//     panel = new TFrameActions(this);
//     panel->SetParent(column);
//     panel->Init(Handle(), true, kelbo::dkTransaction, true, false, true, false, true, true, true);
//     panel->Localize();
//     panel->Reload();                 // whenever the host reloads
//     ...on UM_BULK_ACTION: panel->GetCategoryId(), panel->GetTagIds(), ...
//     panel->Detach();                 // when the database closes
//
// The chosen values and check marks live as long as the panel. Main thread only.
#include "listview/ListPanels.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/EntryDrawing.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

class TFrameActions : public vcl::TFrame, public listpanels::IBulkActionsPanel {
public:
    // The common button width lies between these.
    static constexpr int kMinButtonWidth = 100;
    static constexpr int kMaxButtonWidth = 250;

    explicit TFrameActions(vcl::TComponent* owner);

    // ---- host operations ---------------------------------------------------------
    // Binds the panel once (a second call while bound does nothing): host, database,
    // entry icons, the category kind and the buttons shown.
    void Init(vcl::HWND host, bool showCategorize, uint64_t categoryKind, bool showFavourites, bool showPriority,
              bool showTransactionStatus, bool showEventStatus, bool showRename, bool showAccess,
              bool showCustomFields);
    // Re-reads the custom field names and rebuilds the entries and owner menus;
    // nothing while unbound.
    void Reload() override;
    void Detach() override;
    // Every text and the common button width; nothing while unbound.
    void Localize() override;
    bool Bound() const { return FBound; }
    // Posts UM_BULK_ACTION (code, code) to the host while bound.
    void PostAction(int32_t code);

    // ---- values read by the host -------------------------------------------------------
    uint64_t GetCategoryId() const { return FCategoryId; }
    uint64_t GetFamilyMemberId() const { return FFamilyMemberId; }
    uint64_t GetPayeeId() const { return FPayeeId; }
    uint64_t GetProjectId() const { return FProjectId; }
    const std::vector<uint64_t>& GetTagIds() const { return FTagIds; }
    bool GetFavorite() const;
    uint8_t GetTransactionStatus() const;
    uint8_t GetEventStatus() const;
    uint8_t GetPriority() const;
    const std::u16string& GetText() const { return FText; }
    bool GetReadOnly() const { return FReadOnly; }
    bool GetHidden() const { return FHidden; }
    uint64_t GetOwnerId() const { return FOwnerId; }
    uint64_t CategoryKind() const { return FCategoryKind; }
    int ButtonWidth() const { return FButtonWidth; }

    // ---- the buttons' main parts ---------------------------------------------------------
    void BtCategorizeClick();
    void BtRenameClick();
    void BtAccessClick();

    // ---- menus ---------------------------------------------------------------------------
    // Rebuilds the entries menu for the checked kind ("<none>" alone when none is).
    void RebuildCategoriesMenu();
    // The users, the administrator first.
    void RebuildOwnerMenu();
    // A click on an item of the entries menu: an entry is chosen and posted, the picker
    // item opens the directory picker.
    void CatMenuItemClick(vcl::TMenuItem* item);
    // "<none>": the checked kind's value is cleared and posted.
    void ClearCategoryClick();
    void OwnerMenuItemClick(vcl::TMenuItem* item);
    // Posts the code of the checked kind (nothing when none is checked).
    void PostCategorizeAction();
    // Asks for the new text of the checked target and posts its code on OK.
    void EditText();

    // ---- button captions and pictures -------------------------------------------------------
    void UpdateCategorizeButton();
    void UpdateFavoritesButton();
    void UpdatePriorityButton();
    void UpdateTransactionStatusButton();
    void UpdateEventStatusButton();
    void UpdateRenameButton();
    void UpdateAccessButton();
    void ApplyVisibility();

    // ---- the list slot -----------------------------------------------------------------------
    vcl::TControl* Control() override { return this; }
    void Init(vcl::HWND host, uint64_t categoryKind, const listpanels::TActionsPanelButtons& shown) override;
    int CategorizeButtonWidth() const override { return FButtonWidth; }
    listpanels::TBulkActionValues Values() const override;

    // ---- controls -----------------------------------------------------------------------------
    vcl::TPanel* FlowPanel1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    vcl::TButton* BtCategorize = nullptr;
    vcl::TButton* BtFavorites = nullptr;
    vcl::TButton* BtPriority = nullptr;
    vcl::TButton* BtTransactionStatus = nullptr;
    vcl::TButton* BtEventStatus = nullptr;
    vcl::TButton* BtRename = nullptr;
    vcl::TButton* BtAccess = nullptr;
    vcl::TPopupMenu* CategorizeMenu = nullptr;
    vcl::TPopupMenu* CategoriesMenu = nullptr;
    vcl::TPopupMenu* FavoritesMenu = nullptr;
    vcl::TPopupMenu* TransactionStatusMenu = nullptr;
    vcl::TPopupMenu* EventStatusMenu = nullptr;
    vcl::TPopupMenu* PriorityMenu = nullptr;
    vcl::TPopupMenu* RenameMenu = nullptr;
    vcl::TPopupMenu* AccessMenu = nullptr;
    vcl::TPopupMenu* ROMenu = nullptr;
    vcl::TPopupMenu* VisibilityMenu = nullptr;
    vcl::TPopupMenu* OwnerMenu = nullptr;
    const TEntryMenuMap& CategoriesMap() const { return FCategoriesMap; }
    const TEntryMenuMap& OwnerMap() const { return FOwnerMap; }

private:
    vcl::TButton* AddButton(const std::u16string& name, int image, vcl::TPopupMenu* menu);
    vcl::TPopupMenu* AddMenu(const std::u16string& name);
    vcl::TMenuItem* AddItem(vcl::TPopupMenu* menu, const std::u16string& name, int tag, int image, bool radio,
                            bool checked, const std::u16string& caption);
    // The checked item's tag of a radio menu, or -1.
    static int CheckedTag(const vcl::TPopupMenu* menu);
    static void CheckByTag(vcl::TPopupMenu* menu, intptr_t tag);
    // Opens a menu under a button's bottom-left corner.
    static void OpenUnder(vcl::TPopupMenu* menu, vcl::TButton* button);
    bool IsAdministrator() const;
    // The checked kind's code, root and picker caption.
    int32_t CategorizeCode() const;
    // Stores a chosen entry by the checked kind.
    void StoreChosen(uint64_t id);
    void SetAccessKindMenu();

    bool FBound = false;
    vcl::HWND FHost = 0;
    TDataBase* FDatabase = nullptr;
    vcl::TImageList* FEntryIcons = nullptr;
    uint64_t FCategoryKind = 0;
    bool FShowCategorize = false, FShowFavourites = false, FShowPriority = false, FShowTransactionStatus = false,
         FShowEventStatus = false, FShowRename = false, FShowAccess = false;
    uint64_t FCategoryId = 0, FFamilyMemberId = 0, FPayeeId = 0, FProjectId = 0;
    std::vector<uint64_t> FTagIds;
    // The store's renames (TCoreDB::RenameGeneration) when the entries menu and the
    // owner menu were built: the ids chosen from them are read at that generation.
    uint64_t FRenames = 0, FOwnerRenames = 0;
    struct TChosen {
        uint64_t category = 0, familyMember = 0, payee = 0, project = 0;
        std::vector<uint64_t> tags;
        uint64_t owner = 0;
    };
    // The chosen ids as the store names those entries now.
    TChosen Chosen() const;
    std::u16string FText;
    bool FReadOnly = false, FHidden = false;
    uint64_t FOwnerId = 0;
    TEntryMenuMap FCategoriesMap, FOwnerMap;
    // Texts kept by Localize and Reload.
    std::u16string FTextCategorize = u"Categorize", FTextRename = u"Rename", FTextAccess = u"Access",
                   FTextDescription = u"Description", FTextComment = u"Comment", FTextCustom1, FTextCustom2,
                   FTextSelectCategory = u"Select category...", FTextSelectFamily = u"Select family member...",
                   FTextSelectPayee = u"Select Payee...", FTextSelectProject = u"Select project...",
                   FTextSelectTags = u"Select tags...", FTextNone = u"<none>", FTextAdministrator = u"Administrator";
    int FLongestCaption = 0;
    int FButtonWidth = kMinButtonWidth;
};
