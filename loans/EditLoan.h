#pragma once
// TFormEditLoan: the loan editor, in which the user records a loan taken ("Borrow") or
// given ("Lend"): amount and currency, the account the money goes into or comes out
// of, the date and the repayment date, name and comment, the interest plan from which
// the total to repay is worked out, the loan's categories and tags, and its access.
//
//     vcl::TObjectPtr<TFormEditLoan> editor(new TFormEditLoan(this));
//     if (editor->Execute(loanId)) RefreshTree();     // 0: a new loan
//
// The editor works on a copy of the loan. On OK every field the user left as loaded
// takes the value stored now (another window's change taken in meanwhile,
// storage/EditedEntry.h); it opens one undo step (3 for a
// stored loan, 2 for a new one) and hands the copy to TKelboDB::SaveLoan, which stores
// the loan and keeps its opening transaction in step with its account, amount,
// currency and side. A save the data layer refuses takes the step back and tells the
// user; Execute then returns false. Execute returns false at once (no window) when no
// currency is marked shown, and after Cancel.
//
// The total to repay is worked out from the amount P, the annual rate (its absolute
// value; r = rate / 1200 a month, counted only above 0.0001) and the period n of 1 to
// 1000 months (a period typed outside that range counts at its nearer end, an empty
// one leaves the total at P): "Once" P + 12 P r; "Annual" with equal principal parts
// P + P r (n + 1) / 2, month by month; "Annual" with fixed payments n P r (1 + r)^n /
// ((1 + r)^n - 1). A total typed by hand stays until the amount, rate, period or plan
// changes. An existing loan opens showing its stored total.
//
// A loan with an account takes that account's currency, also one not marked shown. An
// existing loan keeps its own currency and account even when they are not offered any
// more (not marked shown), unless the user picks others; an account hidden from the
// current user locks the editor.
//
// Settings, section "EditLoan": "WindowWidth" (default 600, at least 646), "WindowHeight"
// (default 480, at least 447), "WindowMaximized", "RightPanelWidth" (default 300) and
// "RightPanelVisible" (1 shown; default hidden).
#include "directories/AccessRestrictions.h"
#include "editing/CategorySelector.h"
#include "editing/EditorFields.h"
#include "model/Directory.h"
#include "model/Loans.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/AmountFields.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

// The total to repay of an amount under an interest plan (see above): rate in percent a
// year, period in months (clamped to 1..1000; ignored by "Once"), once or annual, with
// fixed payments or equal principal parts.
double LoanTotalToRepay(double amount, double annualRate, int period, bool once, bool fixedPayments);

class TFormEditLoan : public vcl::TForm {
public:
    static constexpr int kMinWidth = 646;
    static constexpr int kMinHeight = 447;
    static constexpr int kMinLeftWidth = 280;
    static constexpr int kMinPeriod = 1;
    static constexpr int kMaxPeriod = 1000;

    explicit TFormEditLoan(vcl::TComponent* owner);

    // Id 0: a new loan; any other id: that loan (an id that names no loan opens a new
    // one). True when the loan was stored.
    bool Execute(uint64_t loanId);

    // ---- steps (tests call them as Execute and the messages would)
    // Captions, lists and window geometry; once per instance.
    void Localize();
    void ComputeTotalToRepay();
    void ShowAdvancedSettings();
    // The UM_REFRESH handler: the selector's choice, OK, the panel's height.
    void CategoriesChanged();
    void Dispatch(vcl::TMessage& message) override;

    // ---- handlers
    void EdAmountChange();
    void CBPercentTypeChange();
    void BtBorrowClick();
    void CBAccountChange();
    void CBAccountDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void CalcButtonClick(vcl::TEdit& field);
    void EdAmountKeyPress(vcl::TEdit& field, char16_t& key);
    void BtExSettingsClick();
    void CategoriesPanelExpand(vcl::TObject* sender);
    void FormShow();
    void FormClose();
    void TransactionTypeResize();
    void FormResize();
    void LeftPanelResize();
    void LayoutPercentPanel();

    // ---- state read by tests
    const kelbo::TLoan& Loan() const { return FLoan; }
    const std::vector<kelbo::TCurrency>& Currencies() const { return FCurrencies; }
    const std::vector<kelbo::TAccount>& Accounts() const { return FAccounts; }
    bool AdvancedShown() const { return FAdvancedShown; }
    // The period as the total's formula takes it: the field's text clamped to 1..1000;
    // 0 while the field is empty.
    int PeriodForTotal() const;

    // ---- controls
    vcl::TToolBar* TransactionType = nullptr;
    vcl::TToolButton* BtBorrow = nullptr;
    vcl::TToolButton* BtLend = nullptr;
    vcl::TToolButton* BtSeparator = nullptr;
    vcl::TToolButton* BtExSettings = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TGridPanel* GridPanel1 = nullptr;
    vcl::TLabel* LbAmount = nullptr;
    vcl::TButtonedEdit* EdAmount = nullptr;
    vcl::TLabel* LbCurrency = nullptr;
    vcl::TComboBox* CBCurrency = nullptr;
    vcl::TLabel* LbAccount = nullptr;
    vcl::TComboBox* CBAccount = nullptr;
    vcl::TGridPanel* IntervalPanel = nullptr;
    vcl::TLabel* LbDate = nullptr;
    vcl::TDateTimePicker* EdDate = nullptr;
    vcl::TLabel* LbRepaymentDate = nullptr;
    vcl::TDateTimePicker* EdRepaymentDate = nullptr;
    vcl::TGridPanel* GridPanel4 = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TEdit* EdName = nullptr;
    vcl::TGridPanel* GridPanel2 = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* EdComment = nullptr;
    vcl::TSplitter* RightSplitter = nullptr;
    vcl::TCategoryPanelGroup* SettingsPanel = nullptr;
    vcl::TCategoryPanel* CategoriesPanel = nullptr;
    vcl::TCategoryPanel* PercentPanel = nullptr;
    TFrameCategorySelector* FCategorySelector = nullptr;
    vcl::TButtonedEdit* EdTotalAmount = nullptr;
    vcl::TLabel* LbInterestRate = nullptr;
    vcl::TButtonedEdit* EdPercent = nullptr;
    vcl::TComboBox* CBPercentType = nullptr;
    vcl::TLabel* LbPeriod = nullptr;
    vcl::TSpinEdit* EdPeriod = nullptr;
    vcl::TLabel* LbMonths = nullptr;
    vcl::TCheckBox* CBFixedPayments = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    TAmountFields* Amounts = nullptr;
    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TImageList* PanelImages = nullptr;
    vcl::TImageList* CalcIcons = nullptr;

private:
    vcl::TButtonedEdit* AmountEdit(vcl::TWinControl* parent, const std::u16string& name);
    // Fills the form from FLoan (an existing loan) and the lists.
    void LoadLoan(bool existing);
    // Reads the fields back into FLoan.
    void ReadForm();
    // Opens the undo step, saves, and takes the step back with a message when the data
    // layer refuses; the loan's id or 0.
    uint64_t Store();
    // The currency of the selected CBCurrency item, 0 when none.
    uint64_t SelectedCurrency() const;
    // Lists the currency (not marked shown) when it is missing and selects it.
    void SelectCurrency(uint64_t currencyId);
    // OK: no read-only classification, and no account hidden from the user.
    bool MayStore() const;

    TDataBase* FDatabase = nullptr;
    kelbo::TLoan FLoan;
    std::vector<kelbo::TCurrency> FCurrencies;
    std::vector<kelbo::TAccount> FAccounts;
    vcl::TImageList* FAccountIcons = nullptr;
    bool FLocalized = false;
    bool FAdvancedShown = false;
    // The loan's account is one the current user may not see: it is kept, unlisted.
    bool FHiddenAccount = false;
    TEditorFrameParts frame_;
    std::u16string FSection = u"EditLoan";
    std::u16string FTextWithdrawFrom = u"Withdraw from", FTextTargetAccount = u"Target account",
                   FTextNone = u"none";
};
