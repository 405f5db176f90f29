// What the Loans page changes and opens: the loan editor (add, edit), delete, bulk
// changes of the actions panel, the repayments list of the focused loan and the
// repayment button; which of its commands the selection allows.
//
// Delete and bulk changes pass over, without a word, the loans whose category, family
// member, payee or project is read-only for the current user, and another user's
// read-only loans. Each command's changes form one undo step, opened
// before its first change, so a command that changes nothing leaves no step.
#include "loans/LoansPage.h"

#include "domain/PlanningSupport.h"
#include "listview/VTUtils.h"
#include "loans/EditLoan.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "transactions/ActionsFrame.h"
#include "transactions/EditorServices.h"
#include "transactions/TransactionsFrame.h"

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;

namespace {

// Changes the copy by the code with the panel's values; false when the code changes
// nothing (codes the page does not offer, an owner chosen by someone other than the
// administrator).
bool ApplyLoanAction(int32_t code, kelbo::TLoan& loan, const listpanels::TBulkActionValues& v, uint64_t currentUser)
{
    using namespace listpanels;
    switch (code) {
    case baCategory: loan.tags.categoryId = v.categoryId; return true;
    case baFamilyMember: loan.tags.familyMemberId = v.familyMemberId; return true;
    case baPayee: loan.tags.payeeId = v.payeeId; return true;
    case baProject: loan.tags.projectId = v.projectId; return true;
    case baTags:
        if (v.tagIds.empty())
            loan.tags.tagIds.clear();
        else
            loan.tags.tagIds.insert(loan.tags.tagIds.end(), v.tagIds.begin(), v.tagIds.end());
        return true;
    case baDescription: loan.name = v.renameText; return true;
    case baComment: loan.comment = v.renameText; return true;
    case baReadOnly: loan.SetAccess(v.readOnlyChoice, loan.Hidden(), loan.Owner()); return true;
    case baHidden: loan.SetAccess(loan.ReadOnly(), v.hiddenChoice, loan.Owner()); return true;
    case baOwner:
        if (currentUser != 0)
            return false;
        loan.SetAccess(loan.ReadOnly(), loan.Hidden(), v.ownerId);
        return true;
    default: return false;
    }
}

} // namespace

const VTRow* TFrameLoansView::FocusedLoanRow() const
{
    const VTRow* row = VTGetRow(*LoansTree, LoansTree->FocusedNode());
    return row && row->kind == rkEntry ? row : nullptr;
}

// ---- add, edit, delete ---------------------------------------------------------------------

void TFrameLoansView::RunEditor(uint64_t loanId)
{
    TObjectPtr<TFormEditLoan> editor(new TFormEditLoan(this));
    if (editor->Execute(loanId))
        RefreshTree();
}

void TFrameLoansView::BtAddClick()
{
    if (FInitialized)
        RunEditor(0);
}

void TFrameLoansView::BtEditClick()
{
    const VTRow* row = FocusedLoanRow();
    if (!FInitialized || LoansTree->SelectedCount() != 1 || !row)
        return;
    RunEditor(row->key);
}

void TFrameLoansView::BtDeleteClick()
{
    if (!FInitialized || !FDatabase || LoansTree->SelectedCount() == 0)
        return;
    TDataBase& db = *FDatabase;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(*LoansTree, nullptr, nodes);
    kelbo::TLazyUndoStep step(db, kelbo::ukDelete);
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(*LoansTree, node);
        if (!row || row->kind != rkEntry)
            continue;
        const auto* loan = kelbo::StoredOfClass<kelbo::TLoan>(db, row->key, kelbo::kLoanCode, kelbo::kPartDirectories);
        // A loan in a classification the user may not change stays, as edits and bulk
        // changes leave it.
        if (!loan || !kelbo::plan::MayChange(db, *loan) || db.IsAnyCategoryReadOnly(loan->tags))
            continue;
        step.Open();
        db.RemoveEntry(kelbo::kPartDirectories, row->key);
    }
    RefreshTree();
}

void TFrameLoansView::UpdateCommandButtons()
{
    const bool several = LoansTree->SelectedCount() > 1;
    const bool loan = FocusedLoanRow() != nullptr;
    BtEdit->SetEnabled(!several && loan);
    BtAddRepayment->SetEnabled(!several && loan);
    // Several rows delete the loans among them: group rows alone offer no Delete.
    BtDelete->SetEnabled(several ? VTSelectionHoldsEntries(*LoansTree) : loan);
    BtMenuEdit->SetEnabled(BtEdit->Enabled());
    BtMenuDelete->SetEnabled(BtDelete->Enabled());
}

void TFrameLoansView::BtExpandAllClick()
{
    PVirtualNode focused = LoansTree->FocusedNode();
    LoansTree->FullExpand(focused);
}

void TFrameLoansView::BtCollapseAllClick()
{
    PVirtualNode focused = LoansTree->FocusedNode();
    LoansTree->FullCollapse(focused);
    // The focused row's own children stay in view.
    if (VTGetRow(*LoansTree, focused))
        LoansTree->SetExpanded(focused, true);
}

void TFrameLoansView::BtCustomizeColumnsClick()
{
    if (FInitialized)
        FTransactionsFrame->CustomizeColumns();
}

// ---- the repayments list -------------------------------------------------------------------

void TFrameLoansView::ShowRepayments()
{
    if (!FInitialized || !FDatabase)
        return;
    TDataBase& db = *FDatabase;
    const VTRow* row = FocusedLoanRow();
    const auto it = row ? FLoanTransactions.find(row->key) : FLoanTransactions.end();
    kelbo::TLoan loan;
    // A group row, a fixed row, a loan without a list, or one removed since the last
    // rebuild: an empty list (never the repayments of the loan focused before).
    if (it == FLoanTransactions.end() ||
        !kelbo::LoadStoredCopy(db, row->key, kelbo::kLoanCode, kelbo::kPartDirectories, loan)) {
        FTransactionsFrame->ShowEntries({}, 0);
        return;
    }
    db.ResolveTransactionTexts(it->second);
    FTransactionsFrame->SetListOptions(false, true, loan.borrow != 0, false, true, true);
    FTransactionsFrame->ShowEntries(it->second, loan.currencyId);
}

// ---- bulk changes ----------------------------------------------------------------------------

void TFrameLoansView::ApplyToSelected(int32_t code)
{
    if (FInitialized)
        ApplyToSelected(code, FrameActions1->Values());
}

void TFrameLoansView::ApplyToSelected(int32_t code, const listpanels::TBulkActionValues& values)
{
    if (!FInitialized || !FDatabase)
        return;
    TDataBase& db = *FDatabase;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(*LoansTree, nullptr, nodes);
    kelbo::TLazyUndoStep step(db, kelbo::ukEdit);
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(*LoansTree, node);
        if (!row || row->kind != rkEntry)
            continue;
        kelbo::TLoan loan;
        if (!kelbo::LoadStoredCopy(db, row->key, kelbo::kLoanCode, kelbo::kPartDirectories, loan))
            continue;
        // Neither another user's read-only loan nor out of or into a classification the
        // user may not change.
        if (!kelbo::plan::MayChange(db, loan) || db.IsAnyCategoryReadOnly(loan.tags))
            continue;
        if (!ApplyLoanAction(code, loan, values, db.CurrentUser()) || db.IsAnyCategoryReadOnly(loan.tags))
            continue;
        step.Open();
        db.UpdateLoan(loan);
    }
    RefreshTree();
    if (LoansTree->CanFocus())
        LoansTree->SetFocus();
}

// ---- the repayment button ------------------------------------------------------------------

void TFrameLoansView::BtAddRepaymentClick()
{
    const VTRow* row = FocusedLoanRow();
    if (!FInitialized || !FDatabase || LoansTree->SelectedCount() != 1 || !row)
        return;
    TDataBase& db = *FDatabase;
    const auto& editor = TransactionEditorServices().executeNew;
    kelbo::TLoan loan;
    if (!editor || !kelbo::LoadStoredCopy(db, row->key, kelbo::kLoanCode, kelbo::kPartDirectories, loan))
        return;
    // The loan's own remainder, in its own currency (the row's sums are converted into
    // the page's currency, which the loan's account need not hold).
    std::vector<kelbo::TLoan> figures;
    kelbo::TLoanFilter query;
    query.Loans = &figures;
    query.LoanId = loan.Id();
    db.QueryLoans(query);
    TNewTransaction preset;
    preset.scheduled = false;
    preset.accountIsSource = loan.borrow != 0;
    preset.accountId = loan.accountId;
    preset.date = GetSettingsStorage().LastEntryDate;
    preset.loanId = loan.Id();
    preset.amount = figures.empty() ? 0.0 : figures.front().remainder;
    if (editor(this, preset) != 0)
        RefreshTree();
}
