#pragma once
// The transactions window: a modal list of transactions that other pages open for a
// drill-down. Three modes:
//
//   0 filter mode  the register of given accounts for a period, with the transactions
//                  tool bar above the list (a period of its own: moving it never
//                  changes the database's view period); the month calendar's day
//   1 list mode    a list the caller built (a budget period's transactions), with the
//                  extended columns and a Total row
//   2 report mode  the transactions behind a report, grouped as the report was
//
// In every mode the list keeps its editing commands. The caller creates the window
// with itself as owner, calls one Execute operation and destroys the window:
//
//     vcl::TObjectPtr<TFormTransactions> window(new TFormTransactions(this));
//     window->ExecuteWithFilter(day, day, accounts, currency);
//
// Settings: "WindowWidth", "WindowHeight" and "WindowMaximized" in the window's section
// ("TransactionsForm", "TransactionsForm_ExternalData" or "TransactionsForm_ReportData");
// the tool bar keeps its choices under "TransactionsForm" (mode 0) and the list its
// column layout under the window's section.
#include "model/ADate.h"
#include "model/Transactions.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsToolBar.h"

#include <cstdint>
#include <set>
#include <string>

// The window's entry modes.
enum TransactionsWindowMode : int32_t {
    twmFilter = 0,
    twmList = 1,
    twmReport = 2,
};

// The grouping codes of the reports tool bar that report mode follows.
enum ReportGrouping : int32_t {
    rgIncomeExpenses = 0,
    rgCategories = 1,
    rgFamilyMembers = 2,
    rgPayee = 3,
    rgProjects = 4,
    rgAccounts = 5,
    rgDescription = 6,
};

class TFormTransactions : public vcl::TForm {
public:
    explicit TFormTransactions(vcl::TComponent* owner);

    // Filter mode: the register of the accounts (empty: every account the user may
    // see) for the period, amounts in the currency. Returns the modal result.
    int ExecuteWithFilter(kelbo::ADate from, kelbo::ADate to, const std::set<uint64_t>& accounts,
                          uint64_t currencyId);
    // List mode: exactly these transactions (copies are kept), with or without the
    // "Progress" column.
    int ExecuteWithList(const kelbo::TTransactions& transactions, bool progressColumn, uint64_t currencyId);
    // Report mode: these transactions grouped by the report's grouping code.
    int ExecuteWithReportList(const kelbo::TTransactions& transactions, int32_t reportGrouping,
                              uint64_t currencyId);

    // ---- steps (tests call them as the messages and the user's keys would)
    void PrepareWindow();
    void Refresh();
    void CustomizeColumns();
    void ShowSelectionSum();
    void ShowFilters(bool show);
    void ShowActions(bool show);
    void FormActivate();
    void FormClose();
    void ActionAddExecute();
    void ActionCopyExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void ActionNextExecute();
    void ActionPrevExecute();
    void ActionSearchExecute();
    void ActionPrintExecute();
    void Dispatch(vcl::TMessage& message) override;

    int32_t Mode() const { return mode_; }
    const std::u16string& Section() const { return section_; }
    const std::set<uint64_t>& AccountIds() const { return accounts_; }
    uint64_t CurrencyId() const { return currencyId_; }
    const kelbo::TTransactions& Transactions() const { return transactions_; }

    static constexpr int kDefaultWidth = 900;
    static constexpr int kDefaultHeight = 550;
    static constexpr int kMinWidth = 700;
    static constexpr int kMinHeight = 550;

    vcl::TPanel* FiltersPanel = nullptr;
    TFrameTransactionsFilters* FrameTransactionsFilters1 = nullptr;
    vcl::TPanel* TransactionsPanel = nullptr;
    TTransactionsFrame* TransactionsFrame1 = nullptr;
    vcl::TButton* CloseButton = nullptr;

private:
    // Binds the list in list or report mode and shows the window.
    int ExecuteWithEntries(const kelbo::TTransactions& transactions, uint64_t currencyId);
    // The shortcut of each action.
    void FormKeyDown(vcl::WORD& key, vcl::TShiftState shift);
    void ToolBarCommand(int command);

    std::u16string section_ = u"TransactionsForm";
    int32_t mode_ = twmFilter;
    std::set<uint64_t> accounts_;
    uint64_t currencyId_ = 0;
    kelbo::TTransactions transactions_;
    bool progressColumn_ = false;
    int32_t reportGrouping_ = rgIncomeExpenses;
};
