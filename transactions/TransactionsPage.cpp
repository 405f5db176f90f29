/*
 * Builds the Transactions page: the transactions tool bar fills the filters slot, and the list
 * sits in a panel beside the accounts tree. Init binds the tool bar, the accounts tree and the
 * list to this page's window handle, so each of their posted messages reaches Dispatch here.
 * SaveSettings unbinds all three again. Refresh is the single path to a fill. It reads the tree's
 * selection and the tool bar's choices, gives the list its modes and then calls ReloadFromFilters.
 * The modes must come first because the list only stores them for its next fill.
 */
#include "transactions/TransactionsPage.h"

#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Printers.h"
#include "services/Localization.h"
#include "shell/WindowMessages.h"

using namespace vcl;

namespace {

constexpr int kPageGap = 8;

} // namespace

TTransactionsViewFrame::TTransactionsViewFrame(TComponent* owner)
    : TAccountsPageFrame(owner, pgTransactions, u"TransactionsViewFrame", u"TransactionsPageIcons",
                         u"TransactionsFrame", true)
{
    FrameTransactionsFilters1 = new TFrameTransactionsFilters(this);
    FrameTransactionsFilters1->SetParent(FiltersPanel);
    FrameTransactionsFilters1->SetAlign(TAlign::alClient);

    // ---- the list beside the accounts tree
    TransactionsPanel = NewPagePanel(this, this, u"TransactionsPanel");
    TransactionsPanel->SetAlign(TAlign::alClient);
    TransactionsPanel->SetAlignWithMargins(true);
    // These margins apply only because AlignWithMargins was set just above; they leave an 8-pixel
    // gap on the right and at the bottom.
    TransactionsPanel->SetMargins(0, 0, kPageGap, kPageGap);
    TransactionsFrame1 = new TTransactionsFrame(this);
    TransactionsFrame1->SetParent(TransactionsPanel);
    TransactionsFrame1->SetAlign(TAlign::alClient);
}

// The accounts tree computes balances up to the last day of the tool bar's period.
kelbo::ADate TTransactionsViewFrame::BalanceDay() const { return FrameTransactionsFilters1->ToDay(); }

void TTransactionsViewFrame::Init()
{
    // A second Init while bound does nothing. The children are bound first, and BindAccounts comes
    // last.
    if (bound_)
        return;
    FrameTransactionsFilters1->Init(Handle(), section_, true);
    AccountsFrame1->Init(Handle());
    TransactionsFrame1->Init(Handle(), section_, false, false, false, false);
    BindAccounts();
}

void TTransactionsViewFrame::Localize()
{
    LocalizeAccounts();
    FrameTransactionsFilters1->Localize();
    AccountsFrame1->Localize();
    TransactionsFrame1->Localize();
}

void TTransactionsViewFrame::Activate()
{
    if (!Ready())
        return;
    ReadAccountsSettings();
    FrameTransactionsFilters1->Reload();
    // The tree rebuilds and posts UM_REFRESH: the first fill of the list comes from there.
    ShowAccounts();
    // Focus is set only when the tree can take it, because VCL raises an error on SetFocus for a
    // hidden or disabled control.
    if (TransactionsFrame1->TransactionsTreeView->CanFocus())
        TransactionsFrame1->TransactionsTreeView->SetFocus();
}

void TTransactionsViewFrame::HandleAction(int command)
{
    // Both parts get every command. The list acts only on 1 to 4 and ignores the rest, while the
    // tool bar's period selector handles the others; command 7 also toggles the filter bar.
    TransactionsFrame1->ExecuteCommand(command);
    FrameTransactionsFilters1->HandleAction(command);
}

void TTransactionsViewFrame::Print()
{
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    // If the print dialog is cancelled, nothing is printed.
    if (!dialog->Execute())
        return;
    // VTPrintDocument calls the lambda with the y position and margin, so the list prints its
    // header and rows inside that document.
    VTUtils::VTPrintDocument(Translate(1048, u"Kelbo Personal Finance report"), Font().Name(), false,
                             [this](int& y, int m) { TransactionsFrame1->PrintList(y, m); });
}

void TTransactionsViewFrame::SaveSettings()
{
    if (!bound_)
        return;
    // Settings are written before Release, because Release writes the tool bar's View flags while
    // it is still bound.
    WriteAccountsSettings();
    FrameTransactionsFilters1->Release();
    AccountsFrame1->Detach();
    TransactionsFrame1->Detach();
    UnbindAccounts();
}

void TTransactionsViewFrame::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_SIDE_PANEL: ApplyAccountsPanel(); return;
    case UM_CUSTOMIZE_COLUMNS:
        if (bound_)
            TransactionsFrame1->CustomizeColumns();
        return;
    // The list posts this after each button update, and its selection sum becomes the tool bar's
    // total label.
    case UM_SELECTION_SUMMARY: FrameTransactionsFilters1->SetTotalText(TransactionsFrame1->SelectionSumText()); return;
    case UM_REFRESH: Refresh(); return;
    case UM_SHOW_FILTERS:
        TransactionsFrame1->ShowFilterPanel(message.LParam == 1);
        // A refill is needed because the list counts its status arguments only while its filter
        // bar is hidden.
        PostMessage(Handle(), UM_REFRESH, 0, 0);
        return;
    case UM_SHOW_ACTIONS: TransactionsFrame1->ShowButtonsPanel(message.LParam == 1); return;
    default: TPageFrame::Dispatch(message);
    }
}

void TTransactionsViewFrame::Refresh()
{
    if (!Ready())
        return;
    TFrameTransactionsFilters& bar = *FrameTransactionsFilters1;
    uint64_t currency = 0;
    std::set<uint64_t> accounts;
    AccountsFrame1->GetSelection(currency, accounts);
    TTransactionsFrame& list = *TransactionsFrame1;
    // This page never groups by day; the other group rows follow the tool bar's View menu.
    list.SetGroupRows(false, bar.BtIncomeExpense->Checked(), bar.BtTransfers->Checked(), bar.BtLoans->Checked(),
                      bar.BtTotal->Checked(), bar.BtFutureTransactions->Checked());
    list.SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                     bar.BtProjects->Checked(), bar.BtSplit->Checked(), bar.BtGroupByName->Checked());
    // The currency is the one that the accounts tree reports for its selection.
    list.ReloadFromFilters(std::move(accounts), bar.IsStatusFilterActive(), bar.FromDay(), bar.ToDay(), currency,
                           bar.GetStatusFilter());
    AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, bar.ToDay());
}

void TTransactionsViewFrame::ApplyAccountsPanel()
{
    BtAccounts->SetDown(accountsPanelVisible_);
    LayoutAccountsPanel();
}

void TTransactionsViewFrame::LayoutAccountsPanel()
{
    PlaceAccountsPanel(*TransactionsPanel);
}
