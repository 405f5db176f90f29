#pragma once
// The Transactions page of the main window: the transactions tool bar on top, the
// accounts tree at the left and the transactions list filling the rest.
//
// The page owns no data. Every UM_REFRESH (from the tool bar, the accounts tree, the
// list or the page itself) becomes one reload of the list: the accounts selected in
// the tree in their common currency, the tool bar's group rows, grouping, status
// filter and period; then the tree computes its balances up to the period's last day.
//
// Settings: "TransactionsFrame" / "AccountsPanelVisible" (written at SaveSettings),
// "Accounts" / "ShowHiddenAccounts" (shared with the Today page), and the shared
// accounts panel width of the settings store ("Main" / "AccountsPanelWidth", at most
// 400). The tool bar and the list keep their own keys under "TransactionsFrame".
#include "directories/AccountsFrame.h"
#include "shell/EntryDrawing.h"
#include "shell/PageFrame.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsToolBar.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

class TTransactionsViewFrame : public TPageFrame {
public:
    explicit TTransactionsViewFrame(vcl::TComponent* owner);

    // ---- page protocol
    void Init() override;
    void Localize() override;
    void Activate() override;
    // 1..4 reach the list; then the tool bar: 5 and 6 step the period, 7 shows or
    // hides the list's filter bar.
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // ---- steps (tests call them as the user's clicks and the messages would)
    void Refresh();
    void RebuildAccountsMenu();
    void ApplyAccountsPanel();
    void LayoutAccountsPanel();
    void BtAccountsClick();
    void BtAccountsMenuClick(vcl::TObject* sender);
    void BtShowHiddenAccountsClick();
    void LeftSplitterMoved();
    void LeftSplitterCanResize(int& newSize, bool& accept);

    bool AccountsPanelVisible() const { return accountsPanelVisible_; }
    bool ShowHiddenAccounts() const { return showHiddenAccounts_; }
    const std::u16string& Section() const { return section_; }
    // The accounts listed in the Accounts menu, in menu order.
    const std::vector<kelbo::TAccount>& MenuAccounts() const { return accountsMenu_.Accounts(); }

    static constexpr int kMaxAccountsPanelWidth = TAccountsSidePanel::kMaxWidth;

    vcl::TPanel* TopPanel = nullptr;
    vcl::TToolBar* AccountToolBar = nullptr;
    vcl::TToolButton* BtAccounts = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* FiltersPanel = nullptr;
    TFrameTransactionsFilters* FrameTransactionsFilters1 = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    TAccountsFrame* AccountsFrame1 = nullptr;
    vcl::TSplitter* LeftSplitter = nullptr;
    vcl::TPanel* TransactionsPanel = nullptr;
    TTransactionsFrame* TransactionsFrame1 = nullptr;
    vcl::TPopupMenu* AccountsMenu = nullptr;
    vcl::TImageList* PageIcons = nullptr;

private:
    bool Ready() const;
    TAccountsSidePanel SidePanel() const;

    std::u16string section_;
    TDataBase* db_ = nullptr;
    bool bound_ = false;
    bool accountsPanelVisible_ = true;
    bool showHiddenAccounts_ = false;
    TAccountsMenu accountsMenu_;
    std::u16string textHiddenAccounts_ = u"Hidden accounts";
    std::u16string textAll_ = u"<all>";
};
