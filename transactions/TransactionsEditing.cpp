// Add, copy and edit from the list: the editor and its defaults come from the list's
// state and the focused row; the editors store (each in its own undo step) and the
// list only asks its host to rebuild when something was stored.
#include "editing/TransactionForm.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "transactions/StoredEntries.h"
#include "transactions/TransactionsFrame.h"

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;

// Returns one function-local static call object that every caller shares. Each caller tests it as
// a boolean before calling it and skips the split editor when it tests false.
TSplitEditorCall& SplitEditor()
{
    static TSplitEditorCall call;
    return call;
}

namespace {

// Whether the node lies below the other one.
bool Below(PVirtualNode node, PVirtualNode ancestor)
{
    // A null ancestor has nothing below it, which covers FIncomeNode or FExpensesNode when no
    // fixed rows were added.
    if (!ancestor)
        return false;
    // The walk starts at the node's parent, so a node never counts as lying below itself.
    for (PVirtualNode n = node ? node->Parent : nullptr; n; n = n->Parent)
        if (n == ancestor)
            return true;
    return false;
}

} // namespace

double TTransactionsFrame::DefaultEntryDate() const
{
    // A filter range of exactly one day dates a new entry on that day. Any wider range falls back
    // to the last entry date in the settings.
    if (FFromDay == FToDay)
        return FFromDay.ToDateTime();
    return GetSettingsStorage().LastEntryDate;
}

void TTransactionsFrame::BtAddClick()
{
    // A scheduled list always opens the plain transaction editor. Any other list adds whichever
    // kind was last checked in the drop-down.
    if (FScheduledList)
        BtMenuAddTransactionClick();
    else
        AddChosenKind();
}

void TTransactionsFrame::BtAddTransactionClick(TObject* sender)
{
    // Menu item Tag 0 checks "transaction" and Tag 1 checks "split". Any other sender, such as the
    // button itself, leaves the checks as they were and adds the kind checked last.
    if (const auto* item = dynamic_cast<TMenuItem*>(sender)) {
        BtAddTransaction->SetChecked(item->Tag() == 0);
        BtAddSplit->SetChecked(item->Tag() == 1);
    }
    // Button image 0 stands for the transaction kind and image 1 for the split kind.
    SetButtonImage(BtAdd, ButtonIcons, BtAddTransaction->Checked() ? 0 : 1);
    AddChosenKind();
}

void TTransactionsFrame::AddChosenKind()
{
    if (BtAddSplit->Checked())
        BtMenuAddSplitClick();
    else
        BtMenuAddTransactionClick();
}

void TTransactionsFrame::BtMenuAddClick()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    // On a group or day row "Add transaction" fills the new one from the row.
    if (tree.SelectedCount() == 1 && row && row->subKind != skTotal &&
        (row->kind == rkFixedGroup || row->kind == rkDirectoryGroup))
        BtCopyClick();
    else
        BtMenuAddTransactionClick();
}

void TTransactionsFrame::BtMenuAddTransactionClick()
{
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(this));
    // The list refreshes only when ExecuteNew returns nonzero.
    if (editor->ExecuteNew(FScheduledList, true, FListAccountId, DefaultEntryDate(), 0, 0) != 0)
        RefreshLater();
}

void TTransactionsFrame::BtMenuAddSplitClick()
{
    if (!SplitEditor())
        return;
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    double date = DefaultEntryDate();
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    // A single selected day row dates the new split on that day. Otherwise it gets
    // DefaultEntryDate.
    if (tree.SelectedCount() == 1 && row && row->kind == rkFixedGroup && row->subKind == skDay)
        date = row->day.ToDateTime();
    if (SplitEditor()(this, false, date, 0, 0, FListAccountId))
        RefreshLater();
}

void TTransactionsFrame::BtCopyClick()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    const PVirtualNode node = tree.FocusedNode();
    const VTRow* row = VTGetRow(tree, node);
    // Copying needs exactly one selected row that carries row data.
    if (tree.SelectedCount() != 1 || !row)
        return;
    double date = DefaultEntryDate();
    uint64_t stored = 0;
    switch (row->kind) {
    case rkEntry: {
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(this));
        // An occurrence row is copied from its schedule, with the first flag true and the
        // scheduledId. An ordinary entry is copied from its own key.
        stored = row->isOccurrence
                     ? editor->ExecutePrefilled(true, u"", row->scheduledId, date, 0, 0, 0, 0, 0, 0)
                     : editor->ExecutePrefilled(false, u"", row->key, date, 0, 0, 0, 0, 0, 0);
        break;
    }
    case rkSplitHeader:
        // The split editor gets the header's key with the first flag true. It is dated by the last
        // entry date, not the list's default, and its bool result becomes stored = 1.
        if (SplitEditor() &&
            SplitEditor()(this, true, GetSettingsStorage().LastEntryDate, 0, row->key, 0))
            stored = 1;
        break;
    case rkDirectoryGroup: {
        // With income and expenses apart, a directory group under Expenses puts the list's account
        // in the fifth argument and one under Income puts it in the sixth. The group's key fills
        // only the slot matching its subKind, so a project group fills none.
        const bool underIncome = FIncomeExpenseApart && Below(node, FIncomeNode);
        const bool underExpenses = FIncomeExpenseApart && Below(node, FExpensesNode);
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(this));
        stored = editor->ExecutePrefilled(false, u"", 0, date, underExpenses ? FListAccountId : 0,
                                          underIncome ? FListAccountId : 0, row->subKind == skCategory ? row->key : 0,
                                          row->subKind == skFamilyMember ? row->key : 0,
                                          row->subKind == skPayee ? row->key : 0, 0);
        break;
    }
    case rkFixedGroup: {
        // A day row supplies its date. The Expenses and Income rows place the list's account as
        // the directory case does, and every other fixed row prefills only the date.
        if (row->subKind == skDay)
            date = row->day.ToDateTime();
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(this));
        stored = editor->ExecutePrefilled(false, u"", 0, date, row->subKind == skExpenses ? FListAccountId : 0,
                                          row->subKind == skIncome ? FListAccountId : 0, 0, 0, 0, 0);
        break;
    }
    default: break; // a description group row
    }
    if (stored != 0)
        RefreshLater();
}

void TTransactionsFrame::BtEditClick()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    const VTRow* row = VTGetRow(tree, tree.FocusedNode());
    // The database is needed because plain entry rows are looked up in it to tell split lines
    // apart.
    if (tree.SelectedCount() != 1 || !row || !FDatabase)
        return;
    const double lastDate = GetSettingsStorage().LastEntryDate;
    bool stored = false;
    if (row->kind == rkSplitHeader) {
        // A split header opens the split editor on its own key with the first flag false.
        stored = SplitEditor() && SplitEditor()(this, false, lastDate, 0, row->key, 0);
    } else if (row->kind == rkEntry && row->isOccurrence) {
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(this));
        // An occurrence row edits its schedule, not a stored entry.
        stored = editor->ExecuteEdit(true, row->scheduledId) != 0;
    } else if (row->kind == rkEntry) {
        const kelbo::TTransaction* t = transactions_detail::StoredEntry<kelbo::TTransaction>(
            *FDatabase, row->key, kelbo::kTransactionCode, kelbo::kPartTransactions);
        // An entry the store does not return (t null) is edited as a plain transaction under its
        // row key.
        if (t && t->parentId != 0) {
            // A line of a split: the split editor on the whole split, this line focused.
            stored = SplitEditor() && SplitEditor()(this, false, lastDate, row->key, t->parentId, 0);
        } else {
            TObjectPtr<TFormTransaction> editor(new TFormTransaction(this));
            stored = editor->ExecuteEdit(false, row->key) != 0;
        }
    }
    if (stored)
        RefreshLater();
}
