#pragma once
// The Transactions page of the main window, as far as it goes for now: the register
// of the current period for every account, in income, expenses, transfers and loans
// groups split by category, with a Total row. The page's own filter bar, accounts
// tree, period selector and View menu come later; until then it shows the list alone.
#include "shell/PageFrame.h"
#include "transactions/TransactionsFrame.h"

class TTransactionsViewFrame : public TPageFrame {
public:
    explicit TTransactionsViewFrame(vcl::TComponent* owner);

    void Init() override;
    void Localize() override;
    void Activate() override;
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    TTransactionsFrame* TransactionsFrame1 = nullptr;

private:
    void SeedFirstLayout(const std::u16string& section);
    bool initialized_ = false;
    bool expanded_ = false;
};
