#pragma once
// TTransactionBasicSettingsFrame: the main part of the transaction editor. Top to
// bottom: description, date and time; the account (the withdraw account of an
// expense or a transfer, the receiving account of an income); the amounts block
// (price and quantity, amount, tax/discount; for a transfer the source amount, the
// rate and the target amount); the target account of a transfer; status and comment.
//
// The frame never calls its window; it posts to the handle given to Init:
//   UM_TOGGLE             the text of the amount or the tax changed (not while
//                         SetNetAmount writes it)
//   UM_CUSTOMIZE_COLUMNS  after every account reaction: an account chosen, a kind
//                         switch, a fill
//   UM_QUICK_EXPENSE      an earlier description was chosen in the description's
//                         pop-up (ChosenEntryId: its transaction or schedule)
//   UM_QUICK_CATEGORY     a directory entry was chosen there (ChosenEntryId)
//
//     frame->Init(Handle());
//     frame->SetTransaction(t);        // fills, starts the balance worker
//     frame->SetTransactionType(2);    // the window's type buttons, then Relayout()
//     frame->GetTransaction(t);        // writes the fields the frame shows
//
// Price, quantity and amount are linked (price x quantity = amount without tax, or
// source x rate = target for a transfer): after an edit the field edited longest ago
// is worked out again. The left button of the amount shows or hides the price and tax
// rows (setting "Transaction"/"PriceVisible"); hidden, the amount is the total with tax.
// Amount edits open the calculator from their button and on "*", "+", "-", "/", "="
// (a "-" typed at the start stays a minus sign).
//
// The description completes as the user types: every change starts a search of the
// description history in a worker (autocomplete/History.h) and replaces the one still
// running; its result pops up under the edit as QuickExpensesMenu (earlier
// descriptions of the kind, then matching categories, family members, payees,
// projects and tags). The edit's right button and the Down key show the whole history
// of the kind. Typing goes on into the edit while the pop-up is open (TPopupListEx).
// The frame's own fills start no search.
#include "autocomplete/History.h"
#include "editing/LinkedQuantities.h"
#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/vcl/ComCtrls.h"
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
class TAccountsLoadThread;

class TTransactionBasicSettingsFrame : public vcl::TFrame {
public:
    // The kinds of SetTransactionType and TransactionType.
    enum : uint8_t { kExpense = 0, kIncome = 1, kTransfer = 2 };
    // The codes of the amount edits (their Tag): the tax counts as the amount.
    enum : int { kPriceCode = 0, kQuantityCode = 1, kAmountCode = 2 };

    explicit TTransactionBasicSettingsFrame(vcl::TComponent* owner);
    ~TTransactionBasicSettingsFrame() override;

    // Once, before the first fill: captions, the host, the price rows' setting. A fill
    // before Init (or without an open database) does nothing.
    void Init(vcl::HWND host);
    // Relabels the frame for the kind; the selections and texts stay (the account of
    // CBAccount takes the kind's role). Runs the account reaction.
    void SetTransactionType(uint8_t kind);
    // Fills every control from the transaction: the offered accounts (with the
    // transaction's own accounts even when they are not offered), the kind its account
    // ids give (both: transfer; the target alone: income; otherwise expense), the
    // amounts; starts the worker that computes the accounts' balances.
    void SetTransaction(const kelbo::TTransaction& t);
    // Writes description, comment, date, time, status, both account ids, both amounts,
    // quantity and tax; nothing else.
    void GetTransaction(kelbo::TTransaction& t) const;
    // The account ids of the current kind (0 where the kind has no such side, and 0
    // while no account is offered).
    uint64_t GetSourceAccountId() const;
    uint64_t GetTargetAccountId() const;
    // The amounts as the fields show them.
    double GetSourceAmount() const;
    double GetTargetAmount() const;
    double GetTax() const;
    double GetQuantity() const;
    // The amount without tax (0 for a transfer) and the currency of the account (0 for
    // a transfer or while no account is offered).
    double GetNetAmount() const;
    uint64_t GetAccountCurrencyId() const;
    // Puts an amount without tax into the amount field (the second-currency panel's
    // amount); posts no UM_TOGGLE.
    void SetNetAmount(double value);
    // The category that narrows the description history.
    void SetCategoryId(uint64_t id) { ContextCategoryId = id; }
    void Relayout() { FrameResize(); }
    uint8_t TransactionType = kExpense;

    // Handlers.
    void FrameResize();
    void CBAccountChange();
    void AmountChange(vcl::TObject* sender);
    void RecalculateAmounts(int code);
    void EdAmountLeftButtonClick();
    void UpdatePriceVisibility();
    // The balance worker's end (main thread): balances copied by account id.
    void UpdateAccountsBalance(const std::vector<kelbo::TAccount>& balances);

    // ---- the description history
    void EdDescriptionChange();
    void EdDescriptionRightButtonClick();
    void EdDescriptionKeyUp(vcl::WORD& key);
    void EdCommentKeyDown(vcl::WORD& key, vcl::TShiftState shift);
    // Starts a search for the text (after stopping the running one).
    void StartSearch(const std::u16string& text);
    // Stops the running search: its result is never shown.
    void CancelSearch();
    // A search ended (its end handler): the pop-up, only for the current search.
    void ShowHistory(TSearchHistoryThread& search);
    void QuickExpenseMenuItemClick(vcl::TObject* sender);
    void QuickExpenseMenuItemClick2(vcl::TObject* sender);
    void QuickExpenseMenuItemClick3(vcl::TObject* sender);
    void ShowAllQuickExpenseClick();

    // The running search (null when none or once its result came).
    TSearchHistoryThread* SearchThread() const { return searchThread_.Get(); }
    int SearchCount = 0;
    bool ShowAllHistory = false;
    TEntryMenuMap HistoryEntryIds;
    TEntryMenuMap HistoryCategoryIds;
    uint64_t ChosenEntryId = 0;
    vcl::TPopupMenu* QuickExpensesMenu = nullptr;
    // Whether the frame is writing its own controls (no search starts).
    bool Updating() const { return updating_; }
    // Entries shown before "..." (titles do not count).
    static constexpr int kHistoryLimit = 17;

    // State read by the window and the tests.
    const std::vector<kelbo::TAccount>& AccountList() const { return accountList_; }
    bool PriceVisible() const { return priceVisible_; }
    double NetAmount() const { return netAmount_; }
    double TaxAmount() const { return taxAmount_; }
    const std::array<int, 3>& EditOrder() const { return editOrder_.Order(); }
    // The balance worker of the last fill, until its result came (null then).
    TAccountsLoadThread* BalanceWorker() const { return balanceWorker_.Get(); }
    uint64_t ContextCategoryId = 0;

    vcl::TGridPanel* DatePanel = nullptr;
    vcl::TLabel* LbDescription = nullptr;
    vcl::TButtonedEdit* EdDescription = nullptr;
    vcl::TLabel* LbDate = nullptr;
    vcl::TPanel* TimePanel = nullptr;
    vcl::TDateTimePicker* EdDate = nullptr;
    vcl::TDateTimePicker* EdTime = nullptr;
    vcl::TGridPanel* AccountPanel = nullptr;
    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccount = nullptr;
    vcl::TFlowPanel* FlowPanel1 = nullptr;
    vcl::TGridPanel* PricePanel = nullptr;
    vcl::TLabel* LbPrice = nullptr;
    vcl::TButtonedEdit* EdPrice = nullptr;
    vcl::TLabel* LbQuantity = nullptr;
    vcl::TButtonedEdit* EdQuantity = nullptr;
    vcl::TGridPanel* AmountPanel = nullptr;
    vcl::TLabel* LbAmount = nullptr;
    vcl::TButtonedEdit* EdAmount = nullptr;
    vcl::TGridPanel* TaxPanel = nullptr;
    vcl::TLabel* LbTax = nullptr;
    vcl::TButtonedEdit* EdTax = nullptr;
    vcl::TGridPanel* TargetAccountPanel = nullptr;
    vcl::TLabel* LbTargetAccount = nullptr;
    vcl::TComboBox* CBTargetAccount = nullptr;
    vcl::TGridPanel* CommentPanel = nullptr;
    vcl::TLabel* LbStatus = nullptr;
    vcl::TComboBox* CBStatus = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* EdComment = nullptr;
    vcl::TImageList* CalcIcons = nullptr;
    vcl::TImageList* StatusIcons = nullptr;

private:
    void BuildControls();
    void FillAmounts(const kelbo::TTransaction& t);
    // The account of a list's selection (null when none).
    const kelbo::TAccount* Selected(const vcl::TComboBox* list) const;
    uint64_t CurrencyOf(const vcl::TComboBox* list) const;
    std::u16string Money(double value, uint64_t currencyId) const;
    static std::u16string Quantity(double value);
    void SelectAccount(vcl::TComboBox* list, uint64_t id);
    // The net amount becomes the amount field's figure less the tax it holds (the
    // field holds the total with tax while the price rows are hidden).
    void TakeNetAmount();
    void StartBalanceWorker();
    void ForgetBalanceWorker();
    void Post(uint32_t message) const;

    vcl::HWND host_ = 0;
    TDataBase* database_ = nullptr;
    bool initialized_ = false;
    bool updating_ = false;
    bool settingNetAmount_ = false;
    bool priceVisible_ = false;
    double netAmount_ = 0;
    double taxAmount_ = 0;
    // The stored figures the amount fields were filled from, with the texts they
    // showed for them. The fields show money in the currency's decimals: a figure
    // stored with more (a calculator's third, an imported amount) reads back rounded
    // from its text, so while the kind, the accounts and every amount text are as
    // filled, the transaction keeps its figures and an OK without a change changes
    // none of them.
    struct TFilledAmounts {
        bool set = false;
        uint8_t kind = 0;
        bool priceVisible = false;
        uint64_t sourceAccountId = 0, targetAccountId = 0;
        double sourceAmount = 0, targetAmount = 0, tax = 0, quantity = 1;
        std::u16string priceText, quantityText, amountText, taxText;
    };
    TFilledAmounts filled_;
    TFilledAmounts FilledNow() const;
    TLinkedQuantities editOrder_;
    std::vector<kelbo::TAccount> accountList_;
    vcl::TImageList* entryImages_ = nullptr;
    void AddHistoryItem(const THistoryItem& entry, int tag);
    rtl::TThreadRef<TAccountsLoadThread> balanceWorker_;
    rtl::TThreadRef<TSearchHistoryThread> searchThread_;
    // The description's text when the running search was asked for: its list shows
    // only while the description still has the focus and this text (HistoryListWanted).
    std::u16string searchAskedText_;
    std::u16string textExchangeRate_, textQuantity_, textPrice_, textAmount_, textWithdrawFrom_,
        textTargetAccount_;
};
