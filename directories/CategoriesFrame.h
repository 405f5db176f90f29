#pragma once
// TFrameCategories: the one tree frame that shows, edits and picks the entries of
// every category-like directory (categories of transactions, loans, budgets and
// events, tags, family members, payees, projects). The directories window uses it
// for editing, the entry picker for choosing one entry or several.
//
// Rows come in the current user's order (per-user sort orders, never undoable); the
// search box keeps the rows whose name or notes contain the text, with their
// ancestors. Editing commands: add, add child, edit (through the entry editor),
// delete, move up and down, sort by name, move to root, drag and drop.
//
// The user's order is numbered over the whole directory, whatever the search shows,
// so a search never disturbs it; a picker writes no sort order while it opens (the
// numbers it computes stay in memory until the user orders rows himself). Delete and
// the moves check the current user's rights on every entry before anything changes.
//
// Hosts: Init(host window) once; Load / LoadSelected; the modal run; Detach when the
// host closes; then GetFocusedId / GetSelectedIds. A double click that picks posts
// UM_ENTRY_CHOSEN to the host.
#include "directories/WindowSettings.h"
#include "model/Directory.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vt/VirtualTrees.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class TDataBase;

// The data of one tree row.
struct CatNodeInfo {
    vt::PVirtualNode node = nullptr;
    uint64_t id = 0;       // 0 for the "none" row
    uint64_t parentId = 0; // a DirectoryKind for a top-level entry
    uint8_t isEntry = 0;   // 0 for the "none" row: never edited, dragged, stored or returned
    uint8_t keep = 0;      // belongs to the current fill and matches the search
    uint8_t expanded = 0;  // the stored expanded state
    uint8_t odd = 0;       // which of the two stripe colours the row has
    uint32_t position = 0; // the current user's position of the entry
    int32_t icon = 0;      // -1 for the "none" row
    std::u16string name;
    std::u16string comment;
};

class TFrameCategories : public vcl::TFrame {
public:
    explicit TFrameCategories(vcl::TComponent* owner);
    ~TFrameCategories() override;

    // ---- hosts
    void Init(vcl::HWND host);
    void Detach();
    // Editing (picking false: several rows may be selected, no "none" row, "Close") or
    // picking one entry ("none" row first, OK and "Cancel"); focuses the entry of the
    // id when picking.
    void Load(bool picking, uint64_t focusId, uint64_t kind);
    // Picking several: the rows of the ids selected and expanded, all others not.
    void LoadSelected(const std::vector<uint64_t>& ids, uint64_t kind);
    // Rebuilds the rows from the database (after every change and search).
    void Fill();
    uint64_t GetFocusedId() const;
    void GetSelectedIds(std::vector<uint64_t>& ids) const;
    // Selects, focuses and shows the first row of the id; no row for an unknown id.
    void FocusEntry(uint64_t id);

    bool Initialized() const { return initialized_; }
    bool Picking() const { return picking_ != 0; }
    uint64_t Kind() const { return kind_; }
    // The row of a node (null for none).
    CatNodeInfo* Row(vt::PVirtualNode node) const;
    // The first row of the id in tree order, null when none.
    CatNodeInfo* FindRow(uint64_t id) const;

    // ---- editing commands
    void BtAddClick();
    void BtAddSubClick();
    void BtEditClick();
    void BtDeleteClick();
    void BtUpClick();
    void BtDownClick();
    void BtSortClick();
    void BtMoveToRootClick();
    void BtExpandAllClick();
    void BtCollapseAllClick();
    // Runs the entry editor for a new entry under the parent; focuses it after OK.
    void AddEntry(uint64_t parentId);
    // Exchanges the positions of two rows and stores them.
    void SwapPositions(CatNodeInfo* row, CatNodeInfo* other);

    // ---- tree events
    void CategoriesTreeDblClick();
    void CategoriesTreeDrawNode(const vt::TVTPaintInfo& paintInfo);
    void CategoriesTreeCompareNodes(vt::PVirtualNode a, vt::PVirtualNode b, int column, int& result);
    void CategoriesTreeExpandedChanged();
    void CategoriesTreeIncrementalSearch(vt::PVirtualNode node, const std::u16string& text, int& result);
    bool CategoriesTreeDragAllowed(vt::PVirtualNode node);
    bool CategoriesTreeDragOver(vcl::TObject* source, vt::PVirtualNode target);
    // Drops the selected entries on the row (null: on empty space, the directory's top
    // level). False when the drop was refused as a whole.
    bool DropOn(vt::PVirtualNode target);
    void EdSearchChange();
    // Down moves into the list (to the first row the search keeps when no row is
    // focused); Return while no row is focused takes the only row the search keeps.
    void EdSearchKeyDown(vcl::WORD& key, vcl::TShiftState shift);
    void EdSearchRightButtonClick();
    void UpdateButtons();

    // ---- controls
    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TPanel* SearchPanel = nullptr;
    vt::TVirtualDrawTree* CategoriesTree = nullptr;
    vcl::TButtonedEdit* EdSearch = nullptr;
    vcl::TBitBtn* BtAdd = nullptr;
    vcl::TBitBtn* BtAddSub = nullptr;
    vcl::TBitBtn* BtEdit = nullptr;
    vcl::TBitBtn* BtDelete = nullptr;
    vcl::TBitBtn* BtUp = nullptr;
    vcl::TBitBtn* BtDown = nullptr;
    vcl::TBitBtn* BtSort = nullptr;
    vcl::TBitBtn* BtOK = nullptr;
    vcl::TBitBtn* BtCancel = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TPopupMenu* TypesMenu = nullptr;
    vcl::TMenuItem* Add1 = nullptr;
    vcl::TMenuItem* AddSub1 = nullptr;
    vcl::TMenuItem* Edit1 = nullptr;
    vcl::TMenuItem* Delete1 = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* BtExpandAll = nullptr;
    vcl::TMenuItem* BtCollapseAll = nullptr;
    vcl::TMenuItem* BtMoveToRoot = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    vcl::TImageList* SearchIcon = nullptr;

private:
    // The order of one entry for the current user: what is stored and what the rows
    // show (they differ only until a picker's numbers are stored).
    struct TOrder {
        uint32_t stored = 0;
        uint32_t position = 0;
        uint8_t expanded = 0;
        bool hasStored = false;
    };

    void LayoutButtons();
    // Move up or down: the focused row changes places with its sibling.
    void MoveFocused(bool up);
    void FitCommentColumn();
    // Children by parent id of the directory shown (every entry the user sees), each
    // list in display order.
    void LoadModel();
    std::vector<uint64_t> ShownRoots() const;
    // The entries directly below the shown roots, in display order.
    std::vector<const kelbo::TCategory*> TopEntries() const;
    const std::vector<kelbo::TCategory>* ChildrenOf(uint64_t parentId) const;
    // Sorts every list of the model by the entries' positions (ties keep id order).
    void SortModel();
    // Numbers the whole model from 1 (children before their parent), so the numbers
    // do not depend on the search; returns whether any position changed.
    bool RenumberModel();
    // Stores every position that differs from the stored one.
    void StoreOrder();
    void StoreRowOrder(uint64_t id);
    // Adds the rows of an entry's subtree below the parent row; true when a row of
    // the subtree matches the search.
    bool AddSubtree(vt::PVirtualNode parent, const kelbo::TCategory& entry, const std::u16string& search);
    void StripeRows();
    // Takes the tree's expanded states into the rows; with store, writes the changed
    // ones to the user's sort orders.
    void SyncRowExpansion(bool store);
    // The rows that the search text keeps for themselves (not for a row below them),
    // in tree order; every row while the text is empty.
    std::vector<vt::PVirtualNode> MatchingRows() const;
    // The selected entry rows in tree order.
    std::vector<CatNodeInfo*> SelectedEntryRows() const;
    bool EntryRowFocused() const;
    // Shows a refusal of the database.
    void Refuse(const std::u16string& text);
    // The stored copy of an entry with its texts, or false.
    bool LoadEntry(uint64_t id, kelbo::TCategory& entry) const;
    // Stores a new parent for each entry in one undo step of kind 3, all or nothing.
    bool MoveEntries(const std::vector<uint64_t>& ids, uint64_t parentId);

    TDataBase* db_ = nullptr;
    std::map<uint64_t, std::vector<kelbo::TCategory>> children_;
    std::unordered_map<uint64_t, TOrder> order_;
    vcl::TImageList* smallIcons_ = nullptr;
    uint8_t picking_ = 0;
    uint64_t kind_ = 0;
    uint8_t initialized_ = 0;
    vcl::HWND host_ = 0;
    std::u16string noneText_;
    // While the frame itself fills, focuses or selects: expansions are not stored.
    int quiet_ = 0;
};
