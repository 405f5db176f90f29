#pragma once
// TFormAccounts: the accounts manager. One tree of the account groups with their
// accounts and the accounts without a group at the top level, in the current user's
// order. Add an account or a group, edit or delete the focused entry, move it up or
// down among its siblings, drag an account into another group or out of any group.
// Every change goes straight to the database and the tree is filled again from it.
//
//     vcl::TObjectPtr<TFormAccounts> window(new TFormAccounts(owner));
//     window->Execute();
//
// Deleting an account checks the user's rights before asking, tells what becomes of
// the transactions that use it, and runs the domain's cascading delete in one undo
// step (all or nothing); a refusal is shown.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vt/VirtualTrees.h"
#include "model/Directory.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

// The data of one row of the accounts manager.
struct AccNodeInfo {
    vt::PVirtualNode node = nullptr;
    uint64_t id = 0;
    uint8_t kind = 0;      // 1 account group, 2 account
    uint8_t used = 0;      // met by the current fill
    int32_t position = 0;  // the current user's position; compared as unsigned
    int32_t icon = 0;
    uint8_t shown = 1;     // the account's shown flag; 1 for a group
    std::u16string name;
    std::u16string comment;
};

class TFormAccounts : public vcl::TForm {
public:
    explicit TFormAccounts(vcl::TComponent* owner);
    ~TFormAccounts() override;

    void Execute();

    // Fills or refills the tree from the database, renumbering the user's order.
    void FillTree();
    void UpdateButtons();
    AccNodeInfo* Row(vt::PVirtualNode node) const;
    // The row of an id anywhere in the tree, null when none.
    AccNodeInfo* FindRow(uint64_t id) const;
    // Focuses and selects the row of the id.
    void FocusRow(uint64_t id);

    // ---- handlers
    void BtAddClick();
    void BtAccountClick(vcl::TMenuItem* item);
    void BtEditClick();
    void BtDelClick();
    void BtUpClick();
    void BtDownClick();
    void AccountsTreeDblClick();
    bool AccountsTreeDragAllowed(vt::PVirtualNode node) const;
    bool AccountsTreeDragOver(vcl::TObject* source, vt::PVirtualNode target) const;
    // Drops the focused account on the row (null: empty space, out of any group).
    void AccountsTreeDragDrop(vt::PVirtualNode target);
    void AccountsTreeDrawNode(const vt::TVTPaintInfo& info);

    vt::TVirtualDrawTree* AccountsTree = nullptr;
    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TBitBtn* BtAdd = nullptr;
    vcl::TBitBtn* BtEdit = nullptr;
    vcl::TBitBtn* BtDel = nullptr;
    vcl::TBitBtn* BtUp = nullptr;
    vcl::TBitBtn* BtDown = nullptr;
    vcl::TBitBtn* BtExit = nullptr;
    vcl::TPopupMenu* AddMenu = nullptr;
    vcl::TMenuItem* BtAccount = nullptr;
    vcl::TMenuItem* BtGroup = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    void AddAccountOrGroup();
    void StorePosition(AccNodeInfo* row, int32_t position);
    void SwapPositions(vt::PVirtualNode node, vt::PVirtualNode other);
    void LayoutButtons();
    void DeleteAccount(const AccNodeInfo& row);
    void DeleteGroup(const AccNodeInfo& row);
    // What deleting the account does to the transactions that use it, in words.
    std::u16string DeletionConsequences(uint64_t accountId);

    TDataBase* db_ = nullptr;
    vcl::TImageList* entryIcons_ = nullptr;
    std::vector<kelbo::TAccount> accounts_;
    std::vector<kelbo::TAccGroup> groups_;
    bool noSplitButton_ = false;
    std::u16string deletePrefix_;
};
