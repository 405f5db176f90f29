#pragma once
// The reconciliation dialog: the user picks an account (or all of them) and the date
// of a bank statement, ticks the transactions the statement shows and compares the
// calculated balance with the statement's. On OK the ticked transactions become
// reconciled, the others uncleared, and the account (every listed one for "all")
// keeps the statement date as its last reconciliation, in one undo step of the
// reconciliation kind; a difference above 0.0001 first offers a balance adjustment
// in the transaction editor (its own undo step, before the reconciliation's).
//
//     vcl::TObjectPtr<TFormReconciliation> dialog(new TFormReconciliation(owner));
//     dialog->Execute();
//
// OK asks first when unticked rows would stop counting in the balances (cleared ones
// dated today or earlier, which become uncleared): No keeps the dialog open.
//
// The candidates are the uncleared and cleared transactions of the chosen accounts up
// to the statement date (scheduled occurrences left out); the reconciled ones are not
// listed but their amounts are part of the base balance. The list is built on the
// first activation and rebuilt only for another account or date or when the list
// reports a change, so ticks and a typed statement balance survive a switch to
// another window or the calculator.
//
// Settings: "Reconciliation" / "WindowWidth", "WindowHeight", "WindowMaximized"
// (written when the dialog closes); the list's layout under
// "Reconciliation_transactions".
#include "model/ADate.h"
#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/AmountFields.h"
#include "transactions/TransactionsFrame.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TDataBase;

class TFormReconciliation : public vcl::TForm {
public:
    explicit TFormReconciliation(vcl::TComponent* owner);

    // Runs the whole dialog; returns at once, showing nothing, when the user sees no
    // shown account.
    void Execute();

    // ---- steps (tests call them as the events would)
    void Prepare();
    void RebuildList();
    void RecomputeTotals();
    void FinishReconciliation();
    // OK's question about unticked rows that count now; true to go on.
    bool ConfirmUntickedRows();
    void FormActivate();
    void CBAccountsChange();
    void EdDateChange();
    void EdCurrentBalanceChange();
    void BtCalcClick();
    void EdCurrentBalanceKeyPress(char16_t& key);
    void BtSelectAllClick();
    void BtClearAllClick();
    void CBAccountsDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void Dispatch(vcl::TMessage& message) override;

    // ---- state read by tests
    const std::vector<kelbo::TAccount>& Accounts() const { return accounts_; }
    const kelbo::TTransactions& Candidates() const { return candidates_; }
    uint64_t CurrencyId() const { return currencyId_; }
    double BaseBalance() const { return baseBalance_; }
    double StatementBalance() const { return statementBalance_; }
    kelbo::ADate StatementDay() const;
    // The accounts of the current choice: the chosen one, or every listed one for "all".
    std::vector<const kelbo::TAccount*> ChosenAccounts() const;

    static constexpr int kMinWidth = 1018;
    static constexpr int kMinHeight = 431;
    static constexpr double kAdjustmentThreshold = 0.0001;

    vcl::TPanel* TopPanel = nullptr;
    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccounts = nullptr;
    vcl::TLabel* LbDate = nullptr;
    vcl::TDateTimePicker* EdDate = nullptr;
    vcl::TLabel* LbCurrentBalance = nullptr;
    vcl::TButtonedEdit* EdCurrentBalance = nullptr;
    vcl::TLabel* LbClearedBalance = nullptr;
    vcl::TButtonedEdit* EdCalculatedBalance = nullptr;
    vcl::TLabel* LbDifference = nullptr;
    vcl::TButtonedEdit* EdDifference = nullptr;
    vcl::TLabel* LbLastReconciliation = nullptr;
    TTransactionsFrame* TransactionsFrame1 = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    vcl::TBitBtn* BtSelectAll = nullptr;
    vcl::TBitBtn* BtClearAll = nullptr;
    vcl::TBitBtn* BtOk = nullptr;
    TAmountFields* Amounts = nullptr;
    vcl::TBitBtn* BtCancel = nullptr;
    vcl::TImageList* CalcIcons = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    void RunCalculator(char16_t firstKey);
    void SelectAllLater(vcl::TEdit* edit);
    std::u16string Money(double amount) const;

    TDataBase* db_ = nullptr;
    vcl::TImageList* accountIcons_ = nullptr;
    std::vector<kelbo::TAccount> accounts_;
    kelbo::TTransactions candidates_;
    uint64_t currencyId_ = 0;
    double baseBalance_ = 0;
    double statementBalance_ = 0;
    bool listBuilt_ = false;
    std::u16string textPrevious_ = u"Previous reconciliation date:";
    std::u16string textAdjustment_ = u"Balance adjustment";
    std::u16string textAdjust_ = u"Adjust balance?";
    std::u16string textAll_ = u"all";
    std::u16string textStopCounting_;
};
