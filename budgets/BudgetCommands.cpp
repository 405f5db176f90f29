// What the Budget page does for the user: add, copy and edit through the budget editor,
// delete, bulk changes of the actions panel, printing, expanding and collapsing, and the
// splitter's limits.
//
// Delete and bulk changes pass over, without a word, what the current user may not
// change: a budget whose category, family member, payee or project is read-only for the
// user, and another user's read-only budget (the storage refuses it). All changes of one
// command form one undo step, opened before the first change, so a command that changes
// nothing leaves no step; the page rebuilds with a new query afterwards.
#include "budgets/BudgetPage.h"
#include "domain/PlanningSupport.h"
#include "budgets/EditBudget.h"

#include "listview/VTHeader.h"
#include "listview/VTPrint.h"
#include "platform/vcl/Printers.h"
#include "reports/ChartFrame.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "transactions/ActionsFrame.h"

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;

// The storage's own rule, kelbo::plan::MayChange: another user's read-only entry stays as it
// is, and is skipped before any undo step opens.
using kelbo::plan::MayChange;

// ---- add, copy, edit ----------------------------------------------------------------------------

const VTRow* TFrameBudgetView::SingleBudgetRow() const
{
    const VTRow* row = VTGetRow(*BudgetTree, BudgetTree->FocusedNode());
    return BudgetTree->SelectedCount() == 1 && row && row->kind == rkEntry ? row : nullptr;
}

void TFrameBudgetView::RunEditor(bool copy, uint64_t id)
{
    if (!Initialized)
        return;
    bool stored = false;
    {
        TObjectPtr<TFormEditBudget> editor(new TFormEditBudget(this));
        stored = editor->Execute(copy, id);
    }
    if (stored)
        RefreshTree(false);
}

void TFrameBudgetView::BtAddClick() { RunEditor(false, 0); }

void TFrameBudgetView::BtCopyClick()
{
    if (const VTRow* row = SingleBudgetRow())
        RunEditor(true, row->key);
}

void TFrameBudgetView::BtEditClick()
{
    if (const VTRow* row = SingleBudgetRow())
        RunEditor(false, row->key);
}

// ---- delete -------------------------------------------------------------------------------------

void TFrameBudgetView::BtDeleteClick()
{
    if (!Initialized || BudgetTree->SelectedCount() == 0)
        return;
    TDataBase& db = *Database;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(*BudgetTree, nullptr, nodes);
    kelbo::TLazyUndoStep step(db, kelbo::ukDelete);
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(*BudgetTree, node);
        if (!row || row->kind != rkEntry)
            continue;
        const auto* stored =
            kelbo::StoredOfClass<kelbo::TBudget>(db, row->key, kelbo::kBudgetCode, kelbo::kPartDirectories);
        // A budget in a classification the user may not change stays, as edits and bulk
        // changes leave it.
        if (!stored || !MayChange(db, *stored) || db.IsAnyCategoryReadOnly(stored->tags))
            continue;
        step.Open();
        db.RemoveEntry(kelbo::kPartDirectories, row->key);
    }
    RefreshTree(false);
}

// ---- bulk changes ---------------------------------------------------------------------------------

void TFrameBudgetView::ApplyToSelected(int32_t code) { ApplyToSelected(code, ActionsFrame->Values()); }

void TFrameBudgetView::ApplyToSelected(int32_t code, const listpanels::TBulkActionValues& values)
{
    if (!Initialized)
        return;
    TDataBase& db = *Database;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(*BudgetTree, nullptr, nodes);
    kelbo::TLazyUndoStep step(db, kelbo::ukEdit);
    const bool administrator = db.CurrentUser() == 0;
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(*BudgetTree, node);
        if (!row || row->kind != rkEntry)
            continue;
        kelbo::TBudget copy;
        if (!kelbo::LoadStoredCopy(db, row->key, kelbo::kBudgetCode, kelbo::kPartDirectories, copy))
            continue;
        // Neither another user's read-only budget nor out of or into a classification
        // the user may not change.
        if (!MayChange(db, copy) || db.IsAnyCategoryReadOnly(copy.tags))
            continue;
        if (!listpanels::ApplyEntryBulkAction(code, values, administrator, copy, copy.tags, &copy.name,
                                              &copy.comment))
            continue;
        if (db.IsAnyCategoryReadOnly(copy.tags))
            continue;
        step.Open();
        db.UpdateBudget(copy);
    }
    RefreshTree(false);
    if (BudgetTree->CanFocus())
        BudgetTree->SetFocus();
}

// ---- expanding and collapsing, the splitter ----------------------------------------------------

void TFrameBudgetView::BtExpandAllClick() { BudgetTree->FullExpand(BudgetTree->FocusedNode()); }

void TFrameBudgetView::BtCollapseAllClick()
{
    PVirtualNode focused = BudgetTree->FocusedNode();
    BudgetTree->FullCollapse(focused);
    // The focused row shows its children, collapsed.
    if (focused)
        BudgetTree->SetExpanded(focused, true);
}

void TFrameBudgetView::TopSplitterCanResize(int& newSize, bool& accept)
{
    listpage::ListPageSplitterCanResize(*this, newSize, accept);
}

void TFrameBudgetView::FrameResize() { listpage::KeepListRoom(*this, layout_); }

// ---- printing ------------------------------------------------------------------------------------

void TFrameBudgetView::Print()
{
    if (!Initialized)
        return;
    const VTRow* focused = VTGetRow(*BudgetTree, BudgetTree->FocusedNode());
    const bool selection = focused && (focused->kind == rkEntry || focused->kind == rkDirectoryGroup);
    PrintDialog1->Options = selection ? TPrintDialogOptions{poSelection} : TPrintDialogOptions{0};
    PrintDialog1->PrintRange = TPrintRange::prAllPages;
    if (!PrintDialog1->Execute())
        return;
    const bool printSelection = selection && PrintDialog1->PrintRange == TPrintRange::prSelection;
    VTPrintDocument(TextReportTitle, Font().Name(), false, [&](int& y, int m) {
        const std::vector<Settings::TColumn> columns = VTMakePrintColumns(
            *BudgetTree, Printer()->PageWidth(), m, [this](int32_t id) { return ColumnCaption(id); });
        if (printSelection) {
            PrintSelection(y, m, columns);
            return;
        }
        VTPrintHeaderRow(y, m, columns);
        VTPrintRows(*BudgetTree, nullptr, m, 0, y, columns);
    });
}

void TFrameBudgetView::PrintSelection(int& y, int m, const std::vector<Settings::TColumn>& columns)
{
    const VTRow* row = VTGetRow(*BudgetTree, BudgetTree->FocusedNode());
    if (!row)
        return;
    TCanvas& canvas = Printer()->Canvas();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.Font().SetColor(clBlack);
    canvas.TextOut(m, y, TextTarget);
    y += static_cast<int>(1.2 * m);
    VTPrintRowAsLines(*row, y, m, columns);
    y += static_cast<int>(1.5 * m);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.Font().SetColor(clBlack);
    canvas.TextOut(m, y, BtHistory->Caption());
    y += static_cast<int>(1.2 * m);
    ChartFrame->Print(y, m, 0.5);
}
