#pragma once
// TFrameCategorySelector: the panel in which an entry editor chooses the
// classification block of a tagged entry: one category, family member, payee and
// project (split buttons: the main part opens the directory picker, the arrow or a
// right click a cascading menu headed by "<none>") and any number of tags (a menu
// headed by "Select tags...", which opens the picker with check boxes; a button
// removes the tags selected in the list below).
//
// The host binds it once, gives it the entry's block, reads the block back when it
// stores the entry, and sizes its panel from GetContentHeight on every UM_REFRESH,
// which the panel posts after each change (wParam 0, lParam 0):
//
//     CategorySelector = new TFrameCategorySelector(CategoryPanel);
//     CategorySelector->SetParent(CategoryPanel);
//     CategorySelector->SetAlign(vcl::TAlign::alClient);
//     CategorySelector->Init(Handle(), kelbo::dkEventCategories);   // once
//     CategorySelector->SetSelection(entry.tags);
//     // UM_REFRESH: CategoryPanel->SetHeight(CategorySelector->GetContentHeight());
//     CategorySelector->GetSelection(entry.tags);                   // when storing
//
// Category kinds of the hosts: transactions 4 (3 expenses, 2 income; SetCategoryKind
// follows the transaction's type), events 10, budgets 9, loans 8. An id that names no
// entry stays in its slot (the button shows the slot's name); such a tag id is dropped.
#include "model/Directory.h"
#include "model/Tags.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TDataBase;

class TFrameCategorySelector : public vcl::TFrame {
public:
    // The four single-choice slots.
    enum TSlot { slCategory = 0, slFamilyMember = 1, slPayee = 2, slProject = 3 };

    explicit TFrameCategorySelector(vcl::TComponent* owner);

    // Binds the panel to its host and to the directory of its category slot; sets the
    // captions.
    void Init(vcl::HWND host, uint64_t categoryKind);
    // Another directory for the category slot: its menu is built afresh at the next
    // opening; the chosen category stays; nothing is redrawn or posted.
    void SetCategoryKind(uint64_t kind);
    uint64_t CategoryKind() const { return categoryKind_; }
    // Shows the four ids and the tags of the block (tag ids that name no tag are
    // dropped; repeated ones are listed twice).
    void SetSelection(const kelbo::TTaggedEntry& block);
    // Writes the four ids and the listed tags' ids into the block.
    void GetSelection(kelbo::TTaggedEntry& block) const;
    // The height the host gives its panel: 260 + 22 per tag with the designed sizes.
    int GetContentHeight() const;
    // Redraws the buttons and the tags from the members and posts UM_REFRESH.
    void Update();

    // The chosen ids, in the order of the tag block (the host may read them).
    uint64_t CategoryId = 0;
    uint64_t FamilyMemberId = 0;
    uint64_t PayeeId = 0;
    uint64_t ProjectId = 0;
    // The listed tags with their texts, in the order they were added.
    const std::vector<kelbo::TCategory>& SelectedTags() const { return selectedTags_; }
    // The root whose entries a slot's menu lists.
    uint64_t MenuRoot(TSlot slot) const;

    // Handlers.
    void Pick(TSlot slot);
    void BuildMenu(TSlot slot, bool force);
    void MenuItemClick(TSlot slot, vcl::TObject* sender);
    void BuildTagsMenu(bool force);
    void TagMenuItemClick(vcl::TObject* sender);
    void BtAddTagClick();
    void BtDelTagClick();
    void TagsListClick();
    void TagsListDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);

    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* TopPanel = nullptr;
    vcl::TButton* BtCategory = nullptr;
    vcl::TButton* BtFamily = nullptr;
    vcl::TButton* BtPayee = nullptr;
    vcl::TButton* BtProject = nullptr;
    vcl::TPanel* TagsPanel = nullptr;
    vcl::TLabel* LbTags = nullptr;
    vcl::TButton* BtAddTag = nullptr;
    vcl::TButton* BtDelTag = nullptr;
    vcl::TListBox* TagsList = nullptr;
    vcl::TPopupMenu* CategoryMenu = nullptr;
    vcl::TPopupMenu* FamilyMenu = nullptr;
    vcl::TPopupMenu* PayeeMenu = nullptr;
    vcl::TPopupMenu* ProjectMenu = nullptr;
    vcl::TPopupMenu* TagsMenu = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    struct Slot {
        uint64_t* id = nullptr;
        vcl::TButton* button = nullptr;
        vcl::TPopupMenu* menu = nullptr;
        vcl::TImageList* icons = nullptr;
        std::map<int, uint64_t> map;
        uint64_t root = 0; // 0: the category kind
        std::u16string emptyText;
    };
    // The directory entry of the id with its texts; false when it names none.
    bool LookUp(uint64_t id, kelbo::TCategory& out) const;
    bool TagListed(uint64_t id) const;
    void Post() const;

    vcl::HWND host_ = 0;
    TDataBase* database_ = nullptr;
    uint64_t categoryKind_ = 0;
    std::array<Slot, 4> slots_;
    std::map<int, uint64_t> tagsMenuMap_;
    std::vector<kelbo::TCategory> selectedTags_;
    std::u16string textSelectTags_, textNone_, textAddTags_, textTags_;
};
