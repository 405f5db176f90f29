#pragma once
// TFormTransaction: the modal editor of one transaction, transfer or scheduled
// transaction. The caller creates it with itself as owner, calls one Execute
// operation once and destroys it; each returns the id of the stored entry, or 0 when
// nothing was stored (cancelled, no account to offer, an id that names no entry of
// the expected class, a refusal of the storage, or an entry the user may not change).
// The store happens after OK in one undo step of its own (2 add, 3 edit); a refused
// store reverts that step and says so.
//
//     vcl::TObjectPtr<TFormTransaction> editor(new TFormTransaction(this));
//     if (editor->ExecuteNew(false, true, accountId, date, 0, 0) != 0) RefreshLater();
//
// The window: the type buttons on top; the basic settings frame on the left; on the
// right a group of collapsible panels (categories and tags, extra fields, attached
// files, schedule, second currency, loan), one open at a time; the access bar with OK
// and Cancel at the bottom. Its frames post their messages to the window, which lays
// itself out from its message queue. Section "Transaction" of the settings keeps the
// window's size, the right panel's width and whether it is shown.
//
// Filling from earlier entries: the preparation starts the loader of the description
// history; an earlier description chosen in the description's pop-up fills the form
// from its transaction (ApplyQuickTransaction: accounts, quantity, tax and attached
// files stay), a directory entry chosen there goes into its slot (ApplyQuickEntry; an
// income or expense category switches the type), and "History" offers the templates
// and the latest transactions of the kind, which fill the whole form. Every filler
// merges by one rule (ApplyTransaction): what the user entered wins where it is not
// empty. The extra fields' "..." opens the names dialog (CustomFields.h).
#include "directories/AccessRestrictions.h"
#include "editing/BasicSettingsFrame.h"
#include "editing/CategorySelector.h"
#include "editing/CurrencySelector.h"
#include "editing/FileSelector.h"
#include "editing/ScheduleFrame.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "shell/AmountFields.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <map>
#include <string>

class TDataBase;
namespace kelbo {
class TEditedEntry;
}

class TFormTransaction : public vcl::TForm {
public:
    static constexpr int kMinWidth = 650;
    static constexpr int kMinHeight = 520;
    static constexpr int kMinLeftWidth = 250;

    explicit TFormTransaction(vcl::TComponent* owner);

    // ---- the three operations --------------------------------------------------------
    // A new entry: a scheduled transaction when asked (or when the user picks a
    // recurrence); accountId (0: none, the first offered account is shown) on the
    // withdraw side when accountIsSource, else on the target side; date (whole days of
    // a date-time value); the loan it repays or receives (its family member, payee and
    // project are preset); amount > 0 presets the target amount, < 0 the source amount.
    uint64_t ExecuteNew(bool scheduled, bool accountIsSource, uint64_t accountId, double date, uint64_t loanId,
                        double amount);
    // A stored transaction (scheduled false) or scheduled transaction (true), stored
    // again under its id.
    uint64_t ExecuteEdit(bool scheduled, uint64_t id);
    // A new entry copied from a stored one (id not 0; fromScheduled: the id names a
    // scheduled transaction, whose copy starts without a recurrence), or built from the
    // presets (id 0). The date is the caller's; the copy belongs to the current user,
    // without a split parent, a reconciled status becomes cleared.
    uint64_t ExecutePrefilled(bool fromScheduled, const std::u16string& description, uint64_t id, double date,
                              uint64_t sourceAccount, uint64_t targetAccount, uint64_t category,
                              uint64_t familyMember, uint64_t payee, double amount);

    // ---- the window --------------------------------------------------------------------
    // The one-time preparation (a second call does nothing).
    void Prepare();
    // The edited transaction to the panels, and back.
    void FillForm();
    void ReadForm();
    // 0 expense, 1 income, 2 transfer.
    void SetTransactionType(uint8_t type);
    void ShowAmountPanels(bool notTransfer);
    void ApplyRightPanel();
    // An account or category of the transaction is read-only for the current user, or
    // one of its accounts is hidden from the user.
    bool IsReadOnlyForUser() const;
    void RefreshLoanAndCurrencyPanels();
    void BuildLoansMenu();

    // Message handlers.
    void UpdateLayout();
    void AmountChanged();
    void SecondAmountChanged();
    void AccountChanged();
    void Dispatch(vcl::TMessage& message) override;

    // Event handlers.
    void FormShow();
    void FormClose();
    void FormResize();
    void TransactionTypeResize();
    void BtExSettingsClick();
    void CategoryPanelExpand(vcl::TObject* sender);
    void LoanMenuItemClick(vcl::TObject* sender);
    void BtSelectLoanClick();
    void BtSetCustomFieldsClick();

    // ---- filling from earlier entries
    // UM_QUICK_EXPENSE: the transaction (or schedule) of the pop-up's ChosenEntryId,
    // merged without its accounts; an id that names neither leaves the form unchanged.
    void ApplyQuickTransaction();
    // UM_QUICK_CATEGORY: the directory entry of ChosenEntryId into its slot.
    void ApplyQuickEntry();
    // Builds and opens the History menu.
    void BtFillFormClick();
    void AutoFillMenuItemClick(vcl::TObject* sender);
    void AutoFillMenuItemClick2(vcl::TObject* sender);
    // Merges an entry into the edited transaction and shows the result; Full also
    // takes its accounts, quantity, tax and (into an empty list) its attached files.
    void ApplyTransaction(const kelbo::TTransaction& source, bool full);

    // ---- state ---------------------------------------------------------------------------
    kelbo::TTransaction Transaction;
    kelbo::TScheduledTransaction ScheduledTransaction;
    bool ScheduledMode = false;
    bool Prepared = false;
    bool RightPanelShown = true;
    TDataBase* Database = nullptr;
    const std::map<int, uint64_t>& LoanMenuIds() const { return loanMenuIds_; }
    // The History menu's tags: the entry each item stands for, and its category.
    std::map<int, uint64_t> AutoFillEntryIds;
    std::map<int, uint64_t> AutoFillCategoryIds;

    // ---- frames and controls ------------------------------------------------------------------
    TTransactionBasicSettingsFrame* BasicSettings = nullptr;
    TFrameCategorySelector* CategorySelector = nullptr;
    TFrameCurrencySelector* CurrencySelector = nullptr;
    TFrameSchedule* ScheduleFrame = nullptr;
    TFrameFileSelector* FileSelector = nullptr;
    vcl::TToolBar* TransactionType = nullptr;
    vcl::TToolButton* BtExpense = nullptr;
    vcl::TToolButton* BtIncome = nullptr;
    vcl::TToolButton* BtTransfer = nullptr;
    vcl::TToolButton* BtSeparator = nullptr;
    vcl::TToolButton* BtFillForm = nullptr;
    vcl::TToolButton* BtExSettings = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    TAmountFields* Amounts = nullptr;
    vcl::TSplitter* RightSplitter = nullptr;
    vcl::TCategoryPanelGroup* AdvancedSettingsPanel = nullptr;
    vcl::TCategoryPanel* CategoryPanel = nullptr;
    vcl::TCategoryPanel* ExtraFieldsPanel = nullptr;
    vcl::TCategoryPanel* FilesPanel = nullptr;
    vcl::TCategoryPanel* SchedulePanel = nullptr;
    vcl::TCategoryPanel* CurrencyPanel = nullptr;
    vcl::TCategoryPanel* LoanPanel = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TCheckBox* CBCustom1 = nullptr;
    vcl::TButton* BtSetCustomFields = nullptr;
    vcl::TLabel* LbCustom2 = nullptr;
    vcl::TEdit* EdCustom1 = nullptr;
    vcl::TLabel* LbCustom3 = nullptr;
    vcl::TEdit* EdCustom2 = nullptr;
    vcl::TButton* BtSelectLoan = nullptr;
    vcl::TPopupMenu* LoansMenu = nullptr;
    vcl::TPopupMenu* AutoFillMenu = nullptr;
    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TImageList* PanelImages = nullptr;

    // The cached texts.
    std::u16string TextNone, TextSchedule, TextNotSet, TextWeekly, TextMonthly, TextRegular, TextFiles,
        TextTransactionCurrency, TextLoan;

private:
    void BuildControls();
    // Opens the undo step, stores, and reverts the step with a message when the
    // storage refuses; the id stored or 0.
    uint64_t StoreNew();
    // The stored entry of the id takes what the user changed from the entry as loaded
    // (`edited`): every other field stays as it is stored now.
    uint64_t StoreEdited(uint64_t id, const kelbo::TEditedEntry& edited);
    // Refuses OK's result for an entry the user may not change (with a message).
    bool MayStore();
    void SetCurrencyHeader();
    void EnableOk();
    void ReadExtraFieldNames();
    // The files panel's caption: "Files (n)".
    void SetFilesHeader();
    vcl::TMenuItem* AddAutoFillItem(vcl::TMenuItem* parent, const kelbo::TransactionHistory& entry, int tag,
                                    bool scheduled);
    int VisibleButtonWidth(vcl::TToolButton* button) const;

    std::map<int, uint64_t> loanMenuIds_;
};
