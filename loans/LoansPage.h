#pragma once
// The Loans page of the main window (page 4): every loan the user may see as one row
// of a tree with the total to repay, the amount paid, the remainder and a progress
// bar, under the fixed rows "Debtors" (loans given) and "Credits taken" (loans taken)
// or not, grouped by category, family member, payee or project or not, filtered, and
// closed by a "Total" row; below it, the repayments of the focused loan.
//
// The page joins its tool bar (TFrameLoansFilters) on top, the shared filter bar
// (TFrameFilters, shown by the tool bar's Filters button or Edit command 7), the loan
// tree, the buttons column (Add, Edit, Delete and the bulk-actions panel TFrameActions)
// and the repayments list (TTransactionsFrame, filled by ShowEntries). Every UM_REFRESH
// (tool bar, filter bar, repayments list) rebuilds the tree from TKelboDB::QueryLoans:
// rows are found again by their keys, so selection, focus and expansion survive.
//
// Rows: "Debtors" (key 1), "Credits taken" (key 2) and "Total" (key 5) of kind 0;
// directory group rows (kind 1) keyed by the entry's id; loan rows (kind 4) keyed by
// the loan's id. A loan row's three sums are its total to repay, paid amount and
// remainder converted into the database's default currency; its own cells show them
// in the loan's currency, negative for a loan taken.
//
// The loan editor (TFormEditLoan) adds and edits loans; Delete removes the selected
// loans in one undo step (their transactions stay); bulk changes apply to the selected
// loans in one undo step; the repayment button opens the transaction editor through
// TransactionEditorServices().executeNew for a new transaction linked to the focused
// loan, preset with the loan's remainder in the loan's currency. Loans in a
// classification that is read-only for the user are passed over by delete and bulk
// changes and open locked in the editor.
//
// Settings: "LoansView" / "BottomPanelHeight" (default 200); per database
// "LoansView_<id>": "SortIndex", "SortOrder" and the layout of the 17 columns; the
// tool bar's keys in "LoansView_Options", the filter bar's in "LoansView_Filters", the
// repayments list's in "LoansView_Transactions".
#include "listview/ListPanels.h"
#include "listview/VTUtils.h"
#include "loans/LoansToolBar.h"
#include "model/Loans.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vt/VirtualTrees.h"
#include "shell/PageFrame.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TDataBase;
class TFrameActions;
class TFrameFilters;
class TTransactionsFrame;

// Column ids of the loan tree (the tag of a header column and the key of its cell).
namespace LoanColumn {
constexpr int32_t Name = 0, Comment = 1, Repayment = 2, Paid = 3, Remainder = 4, Progress = 5, DueDate = 6,
                  Date = 7, Amount = 8, Interest = 9, Category = 10, FamilyMember = 11, Payee = 12, Project = 13,
                  Tags = 14, Access = 15, Owner = 16;
constexpr int32_t Count = 17;
} // namespace LoanColumn

// Pictures of the page's LoanIcons.
namespace LoanIcon {
constexpr int32_t Lent = 0, Borrowed = 1, Hidden = 2, ReadOnly = 3;
} // namespace LoanIcon

// Pictures of the page's ButtonIcons.
namespace LoanButtonIcon {
constexpr int32_t Add = 0, Edit = 1, Delete = 2, Repayment = 3, Columns = 4, ExpandAll = 5, CollapseAll = 6;
} // namespace LoanButtonIcon

// Row keys and sub-kinds of the fixed rows.
namespace LoanRow {
constexpr uint64_t DebtorsKey = 1, CreditorsKey = 2, TotalKey = 5;
constexpr int32_t Debtors = 1, Creditors = 2, Total = 10;
} // namespace LoanRow

class TFrameLoansView : public TPageFrame {
public:
    explicit TFrameLoansView(vcl::TComponent* owner);
    ~TFrameLoansView() override;

    // ---- page protocol (nothing happens while the page is not initialised)
    void Init() override;
    void Localize() override;
    void Activate() override;
    // 1 add, 3 edit, 4 delete (only while the tree has the focus); the rest goes to the
    // tool bar (7 opens or closes the filter bar).
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // ---- the tree
    void RefreshTree();
    void LoadColumns();
    void AddFixedRows();
    // Adds or refills the loan's row (its linked transactions move into the page).
    void FillLoanNode(kelbo::TLoan& loan);
    std::u16string ColumnCaption(int32_t columnId) const;
    // The column section: "LoansView_" and the open database's id.
    std::u16string ColumnSection() const;
    void CustomizeColumns();
    void UpdateCommandButtons();
    void ShowFilterPanel(bool shown);
    void ShowButtonsPanel(bool shown);

    // ---- commands
    void BtAddClick();
    void BtEditClick();
    void BtDeleteClick();
    void BtExpandAllClick();
    void BtCollapseAllClick();
    void BtCustomizeColumnsClick();
    // The repayments of the focused loan in the lower list.
    void ShowRepayments();
    // The bulk-actions panel's code applied to the selected loans in one undo step,
    // with the panel's values (or the given ones); then the tree is rebuilt.
    void ApplyToSelected(int32_t code);
    void ApplyToSelected(int32_t code, const listpanels::TBulkActionValues& values);
    // A new transaction linked to the focused loan, preset to pay off its remainder.
    void BtAddRepaymentClick();
    void TopSplitterCanResize(int& newSize, bool& accept);
    void FrameResize();

    // ---- state read by tests
    bool Initialized() const { return FInitialized; }
    uint64_t ViewCurrency() const { return FViewCurrency; }
    const std::u16string& SearchText() const { return FSearchText; }
    vt::PVirtualNode DebtorsNode() const { return FDebtorsNode; }
    vt::PVirtualNode CreditorsNode() const { return FCreditorsNode; }
    vt::PVirtualNode TotalNode() const { return FTotalNode; }
    // The linked transactions of the loans of the last rebuild.
    const std::unordered_map<uint64_t, kelbo::TTransactions>& LoanTransactions() const { return FLoanTransactions; }

    static constexpr int kMinTreeHeight = 300;

    // ---- controls
    TFrameLoansFilters* FrameLoansFilters1 = nullptr;
    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TButton* BtAdd = nullptr;
    vcl::TButton* BtEdit = nullptr;
    vcl::TButton* BtDelete = nullptr;
    TFrameActions* FrameActions1 = nullptr;
    vcl::TPanel* LeftPanel = nullptr;
    vcl::TPanel* FilterPanel = nullptr;
    TFrameFilters* FrameFilters1 = nullptr;
    vcl::TPanel* LoansPanel = nullptr;
    vt::TVirtualDrawTree* LoansTree = nullptr;
    vcl::TSplitter* TopSplitter = nullptr;
    vcl::TPanel* BottomPanel = nullptr;
    vcl::TPanel* TransactionsTopPanel = nullptr;
    vcl::TButton* BtAddRepayment = nullptr;
    vcl::TLabel* LbRepayments = nullptr;
    vcl::TButton* BtCustomizeColumns = nullptr;
    TTransactionsFrame* FTransactionsFrame = nullptr;
    vcl::TPopupMenu* LoanMenu = nullptr;
    vcl::TMenuItem* BtMenuAdd = nullptr;
    vcl::TMenuItem* BtMenuEdit = nullptr;
    vcl::TMenuItem* BtMenuDelete = nullptr;
    vcl::TMenuItem* BtExpandAll = nullptr;
    vcl::TMenuItem* BtCollapseAll = nullptr;
    vcl::TImageList* LoanIcons = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;
    vcl::TLabel* Label1 = nullptr;

private:
    void BuildControls();
    void WireTree();
    void RunEditor(uint64_t loanId);
    // The focused row when it is a loan row, else null.
    const VTUtils::VTRow* FocusedLoanRow() const;
    std::u16string InterestText(const kelbo::TLoan& loan) const;

    bool FInitialized = false;
    TDataBase* FDatabase = nullptr;
    uint64_t FColumnsDatabaseId = 0;
    uint64_t FViewCurrency = 0;
    vcl::TImageList* FEntryIcons = nullptr;
    std::u16string FSection = u"LoansView";
    std::unordered_map<uint64_t, kelbo::TTransactions> FLoanTransactions;
    std::u16string FSearchText;
    bool FShowGroups = false;
    bool FShowTotal = false;
    bool FGroupByCategory = false, FGroupByFamilyMember = false, FGroupByPayee = false, FGroupByProject = false;
    vt::PVirtualNode FDebtorsNode = nullptr;
    vt::PVirtualNode FCreditorsNode = nullptr;
    vt::PVirtualNode FTotalNode = nullptr;
    VTUtils::VTCategoryCache FCategories;
    // The directory group rows of the last rebuild: a group row new to the tree opens
    // expanded, one the user folded stays folded.
    std::unordered_set<vt::PVirtualNode> FKnownGroups;
    std::u16string FTextDebtors = u"Debtors", FTextCreditors = u"Credits taken", FTextTotal = u"Total",
                   FTextOnce = u"Once", FTextAnnual = u"Annual", FTextMonths = u"Months",
                   FTextAdministrator = u"Administrator", FTextPage = u"Page",
                   FTextReport = u"Kelbo Personal Finance report", FTextTransactions = u"Transactions",
                   FTextLoan = u"Loan";
};
