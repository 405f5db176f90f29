#pragma once
// TAccountsFrame: the accounts panel at the left of the Transactions and Calendar
// pages. One tree of the accounts with their balances, grouped by account group
// under one top node ("Overall balance"). Group and overall totals are converted
// through the exchange rates; hidden accounts (their shown flag cleared) appear only
// on request, otherwise the top node tells their converted total on a second line.
//
// The frame never calls its host: every change of the focused row and every
// released key ends in UM_REFRESH (wParam 1, lParam 1) posted to the host, which
// then reads GetSelection. The selection is remembered for the whole process (the
// settings store's AccountsTreeSelection, shared by both pages' trees) and the
// focused key in the database (FocusedAccountId); each group's expanded state is
// the current user's sort order.
//
//     tree->Init(Handle());                          // once
//     tree->SetShowHiddenAccounts(showHidden);        // when the page becomes visible
//     tree->SetBalanceOptions(showHidden, lastDay);   // at each refresh
//     tree->GetSelection(currencyId, accountIds);     // after UM_REFRESH
//     tree->Detach();                                 // when the page saves its settings
#include "model/ADate.h"
#include "model/Directory.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Messages.h"
#include "platform/vt/VirtualTrees.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class TDataBase;

enum AccountNodeKind : uint8_t {
    ankTop = 0,     // "Overall balance"
    ankGroup = 1,   // an account group
    ankAccount = 2, // an account
};

// The data of one tree row.
struct AccountTreeNode {
    uint64_t key = 0; // account or group id; 0 for the top node
    uint8_t kind = ankTop;
    uint8_t used = 0;      // met by the last rebuild; rows left unmarked are deleted
    int32_t position = 0;  // order among siblings
    uint64_t currency = 0; // the account's or group's currency; the default one on top
    int32_t icon = 0;
    double balance = 0.0;         // cleared balance, in the row's currency
    double futureChange = 0.0;    // future and scheduled income plus expenses up to the balance day
    double unclearedChange = 0.0; // uncleared transactions dated up to today
    double hiddenTotal = 0.0;     // top node: the converted balances of the hidden accounts left out
    std::u16string caption;
    std::u16string secondLine;
};

class TAccountsFrame : public vcl::TFrame {
public:
    explicit TAccountsFrame(vcl::TComponent* owner);
    ~TAccountsFrame() override;

    // ---- hosts
    // Binds the frame once to the host window; does not fill the tree.
    void Init(vcl::HWND host);
    // Font size of the lists and the top node's caption.
    void Localize();
    // Stores the flag and rebuilds, notifying the host (only while bound).
    void SetShowHiddenAccounts(bool show);
    // Stores both and rebuilds; notifies the host only when the flag changed.
    void SetBalanceOptions(bool showHidden, kelbo::ADate balanceDay);
    // Selects and focuses the row of the key alone (0: the top node); nothing is
    // selected when no row has the key.
    void SelectAccount(uint64_t key);
    // The accounts of the selected rows (every listed account when the top node or
    // nothing is selected) and their common currency, else the default currency;
    // remembers the selection and the focused key.
    void GetSelection(uint64_t& displayCurrency, std::set<uint64_t>& accountIds);
    void Detach();
    void NotifyHost();
    void Dispatch(vcl::TMessage& message) override;
    // Reads the accounts and groups again and brings the rows up to date.
    void Rebuild(bool notify);

    bool Bound() const { return bound_; }
    bool ShowHidden() const { return showHidden_; }
    bool HasHidden() const { return hasHidden_; }
    kelbo::ADate BalanceDay() const { return balanceDay_; }
    // The row of a node (null for none) and the used row of a key anywhere in the tree.
    AccountTreeNode* Node(vt::PVirtualNode node) const;
    vt::PVirtualNode FindNode(uint64_t key) const;

    // ---- tree events
    void AccountsTreeDrawNode(const vt::TVTPaintInfo& info);
    void AccountsTreeMeasureItem(vt::PVirtualNode node, int& height);
    void AccountsTreeCompareNodes(vt::PVirtualNode a, vt::PVirtualNode b, int& result);
    void AccountsTreeExpandedChanged(vt::PVirtualNode node, bool expanded);
    void AccountsTreeFocusChanged();
    void AccountsTreeKeyUp();
    void AccountsTreeDblClick();
    void AccountsTreeGetHintSize(vt::PVirtualNode node, vcl::TRect& r);
    void AccountsTreeDrawHint(vcl::TCanvas& canvas, vt::PVirtualNode node, const vcl::TRect& r);

    vt::TVirtualDrawTree* AccountsTree = nullptr;
    vcl::TImageList* SmallIcons = nullptr;

private:
    vt::PVirtualNode FindOrAddChild(vt::PVirtualNode parent, uint64_t key);
    void ClearUsedMarks();
    void DeleteUnusedNodes();
    void NumberNodesAndSumGroups(vt::PVirtualNode parent, int32_t& counter);
    std::vector<vt::PVirtualNode> CollectSelectedNodes() const;
    // Whether the account is listed under the show-hidden flag.
    bool Listed(const kelbo::TAccount& account) const;
    // Formats an amount in a currency (with or without its symbol).
    std::u16string Amount(double value, uint64_t currency, bool withSymbol) const;
    uint64_t DefaultCurrency() const;
    // The room of the balance card's captions, with the gap after them, in the
    // canvas's font.
    int HintCaptionsWidth(vcl::TCanvas& canvas) const;

    bool bound_ = false;
    vcl::HWND host_ = 0;
    TDataBase* db_ = nullptr;
    vcl::TImageList* largeIcons_ = nullptr;
    bool showHidden_ = false;
    bool hasHidden_ = false;
    kelbo::ADate balanceDay_;
    std::vector<kelbo::TAccount> accounts_;
    std::vector<kelbo::TAccGroup> groups_;
    std::u16string topCaption_ = u"Overall balance";
    // The captions of the balance card's lines: which balance the panel shows (the
    // editors' account lists show the balance with uncleared transactions, the card's
    // last line), the future and the uncleared change.
    std::u16string textClearedBalance_ = u"Cleared balance";
    std::u16string textFuture_ = u"Future transactions";
    std::u16string textUncleared_ = u"Uncleared";
    // While the frame itself changes rows, focus and expansion: no events reach the
    // host or the sort orders.
    int quiet_ = 0;
    // The store's renames the rows' keys follow (TCoreDB::RenameGeneration).
    uint64_t renames_ = 0;
    // The rows' keys follow the renames since; before the rows are read or rebuilt.
    void FollowRenames();
};

// The Accounts menu of a page with an accounts panel (the Transactions and Calendar
// pages): "<all>" (BtAllAccounts, tag -1), one owner-drawn item per account the user
// may see in the user's account order ("Account_Item" + id, tag = its index), a
// separator and "Hidden accounts" (BtShowHiddenAccounts, checked with the flag).
class TAccountsMenu {
public:
    // Fills the menu again (items owned by the owner); the accounts come without
    // balances, so no due occurrence is posted for a menu. accountClick runs for
    // "<all>" and every account item, hiddenClick for "Hidden accounts".
    void Rebuild(vcl::TComponent* owner, vcl::TPopupMenu* menu, TDataBase* db, bool showHidden,
                 const std::u16string& textAll, const std::u16string& textHidden,
                 const vcl::TNotifyEvent& accountClick, const vcl::TNotifyEvent& hiddenClick);
    // The account of a clicked item; 0 for "<all>" and any item that names none.
    uint64_t AccountOf(const vcl::TObject* sender) const;
    // Selects the item's account in the tree (0: "All accounts"); the tree tells its
    // host when the focus moves, and this tells it when the focus stayed on the row.
    void Select(TAccountsFrame& tree, const vcl::TObject* sender) const;
    const std::vector<kelbo::TAccount>& Accounts() const { return accounts_; }

private:
    std::vector<kelbo::TAccount> accounts_;
    std::map<int, uint64_t> map_; // item tag -> account id, for the item painter
};

// The accounts panel at the left of a page (the Transactions and Calendar pages),
// below the page's top strip: a panel (left margin 8) holding the accounts tree, and
// its splitter (8 wide, at least 180, live). Its width is the settings store's
// accounts panel width, at most 400; a drag beyond 400 stops there, and the store keeps
// the width. The page lines its tool bar up with the content through the top strip's
// spacer (PageSpacerWidth), which `moved` sets after the splitter moved.
struct TAccountsSidePanel {
    static constexpr int kMaxWidth = 400;

    vcl::TPanel* panel = nullptr;
    TAccountsFrame* tree = nullptr;
    vcl::TSplitter* splitter = nullptr;

    // Made on the page (owner and parent of all three), the panel named "LeftPanel" and
    // the splitter "LeftSplitter".
    static TAccountsSidePanel Build(vcl::TWinControl& page, int top, std::function<void()> moved);
    // The store's width, at most 400.
    void ReadWidth() const;
    // Shows or hides the panel and its splitter; the content beside them gets a left
    // margin of 0 while they show and 8 while they are hidden.
    void Show(bool visible, vcl::TControl& content) const;
    // The splitter's OnCanResize: at most 400, kept in the store.
    static void LimitWidth(int& newSize);
};
