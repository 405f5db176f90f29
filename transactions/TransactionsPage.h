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
#include "directories/AccountsPage.h"
#include "shell/EntryDrawing.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsToolBar.h"

#include <cstdint>
#include <string>
#include <vector>

class TTransactionsViewFrame : public TAccountsPageFrame {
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

    // ---- steps (tests call them as the user's clicks and the messages would; the
    // Accounts button's, menu's and splitter's are TAccountsPageFrame's)
    void Refresh();
    void ApplyAccountsPanel();
    void LayoutAccountsPanel();

    TFrameTransactionsFilters* FrameTransactionsFilters1 = nullptr;
    vcl::TPanel* TransactionsPanel = nullptr;
    TTransactionsFrame* TransactionsFrame1 = nullptr;

private:
    kelbo::ADate BalanceDay() const override;
};
