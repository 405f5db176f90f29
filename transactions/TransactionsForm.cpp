/*
 * Builds and runs a modal window that lists transactions in filter, list or report mode. Each
 * Execute operation picks a settings section and a mode, prepares the window, binds the list frame
 * (and in filter mode the tool bar frame), stores its inputs, posts UM_REFRESH and then calls
 * ShowModal, so the first Refresh comes from the message loop once the window is running. Dispatch
 * routes the window's own messages to the steps below. Refresh reads mode_ and either shows the
 * stored copies or reloads the list from the tool bar's choices. Closing writes the window
 * settings for the current section, releases the tool bar and detaches the list.
 */
#include "transactions/TransactionsForm.h"

#include "directories/WindowSettings.h"
#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/PageFrame.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

#include <algorithm>

using namespace vcl;

namespace {

// Filter mode's section, used for the window settings, the tool bar's choices and the list's
// column layout.
const std::u16string kFilterSection = u"TransactionsForm";
const std::u16string kListSection = u"TransactionsForm_ExternalData";
const std::u16string kReportSection = u"TransactionsForm_ReportData";
// Margin around the panels; in filter mode the list panel's top margin is 0, because the tool bar
// panel's bottom margin already separates the two.
constexpr int kGap = 8;

// Whether a handed-over row is still there to show: an occurrence always is, a
// stored transaction while the store holds it (the list may have deleted it).
bool StillStored(TDataBase& db, const kelbo::TTransaction& t)
{
    return t.occurrence || db.FindEntry(t.Id(), kelbo::kPartTransactions) != nullptr;
}

} // namespace

TFormTransactions::TFormTransactions(TComponent* owner) : TForm(owner)
{
    // The saved or default size is applied later by PrepareWindow, once the section is known.
    SetUpDialog(*this, u"FormTransactions", 857, 561, kMinWidth, kMinHeight);
    SetCaption(u"Transactions");
    SetKeyPreview(true);

    FiltersPanel = new TPanel(this);
    FiltersPanel->SetName(u"FiltersPanel");
    FiltersPanel->SetParent(this);
    FiltersPanel->SetBevelOuter(TBevelCut::bvNone);
    // With alTop the height of 32 stays fixed while the width follows the window.
    FiltersPanel->SetBounds(0, 0, ClientWidth(), 32);
    FiltersPanel->SetAlign(TAlign::alTop);
    FiltersPanel->SetAlignWithMargins(true);
    FiltersPanel->SetMargins(kGap, kGap, kGap, kGap);
    FrameTransactionsFilters1 = new TFrameTransactionsFilters(this);
    FrameTransactionsFilters1->SetParent(FiltersPanel);
    FrameTransactionsFilters1->SetAlign(TAlign::alClient);

    TransactionsPanel = new TPanel(this);
    TransactionsPanel->SetName(u"TransactionsPanel");
    TransactionsPanel->SetParent(this);
    TransactionsPanel->SetBevelOuter(TBevelCut::bvNone);
    TransactionsPanel->SetAlign(TAlign::alClient);
    TransactionsPanel->SetAlignWithMargins(true);
    // Top margin 0 only while the tool bar is shown; ExecuteWithEntries sets it to kGap when it
    // hides the tool bar.
    TransactionsPanel->SetMargins(kGap, 0, kGap, kGap);
    TransactionsFrame1 = new TTransactionsFrame(this);
    TransactionsFrame1->SetParent(TransactionsPanel);
    TransactionsFrame1->SetAlign(TAlign::alClient);
    TransactionsFrame1->SetAlignWithMargins(true);
    TransactionsFrame1->SetMargins(0, 0, 0, 0);

    // Esc closes the window through this button, which is never seen.
    CloseButton = new TButton(this);
    CloseButton->SetName(u"CloseButton");
    CloseButton->SetParent(this);
    CloseButton->SetBounds(0, 0, 0, 0);
    CloseButton->SetCancel(true);
    // Pressing it, through Esc, ends ShowModal with mrCancel.
    CloseButton->SetModalResult(mrCancel);
    CloseButton->SetTabStop(false);

    // The handlers only forward to the public steps, so the steps can also be called directly.
    OnActivate = [this](TObject*) { FormActivate(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { FormKeyDown(key, shift); };
}

// ---- the three entry points -------------------------------------------------------------

int TFormTransactions::ExecuteWithFilter(kelbo::ADate from, kelbo::ADate to, const std::set<uint64_t>& accounts,
                                         uint64_t currencyId)
{
    // section_ must be set first: PrepareWindow reads the window settings from it and both frames
    // are bound to it.
    section_ = kFilterSection;
    PrepareWindow();
    TransactionsFrame1->Init(Handle(), section_, false, true, false, true);
    FrameTransactionsFilters1->Init(Handle(), section_, false);
    FrameTransactionsFilters1->Localize();
    TransactionsFrame1->Localize();
    mode_ = twmFilter;
    accounts_ = accounts;
    currencyId_ = currencyId;
    // Refresh later reads this period back through FromDay and ToDay.
    FrameTransactionsFilters1->SetFixedPeriod(from, to);
    // Posted rather than called: the refresh runs inside ShowModal's message loop, after the
    // window is shown.
    PostMessage(Handle(), UM_REFRESH, 0, 0);
    return ShowModal();
}

int TFormTransactions::ExecuteWithList(const kelbo::TTransactions& transactions, bool progressColumn,
                                       uint64_t currencyId)
{
    // section_ and mode_ are set before ExecuteWithEntries, because PrepareWindow reads section_
    // and Refresh reads mode_.
    section_ = kListSection;
    mode_ = twmList;
    progressColumn_ = progressColumn;
    return ExecuteWithEntries(transactions, currencyId);
}

int TFormTransactions::ExecuteWithReportList(const kelbo::TTransactions& transactions, int32_t reportGrouping,
                                             uint64_t currencyId)
{
    section_ = kReportSection;
    mode_ = twmReport;
    reportGrouping_ = reportGrouping;
    return ExecuteWithEntries(transactions, currencyId);
}

int TFormTransactions::ExecuteWithEntries(const kelbo::TTransactions& transactions, uint64_t currencyId)
{
    PrepareWindow();
    // Only the list is bound here; the tool bar stays unbound, so ToolBarCommand ignores its
    // shortcuts in these modes.
    TransactionsFrame1->Init(Handle(), section_, true, false, false, false);
    TransactionsFrame1->Localize();
    // No tool bar: the list starts below the window's edge by the usual gap.
    FiltersPanel->SetVisible(false);
    TransactionsPanel->SetMargins(kGap, kGap, kGap, kGap);
    currencyId_ = currencyId;
    // A copy is kept; Refresh prunes it in place.
    transactions_ = transactions;
    PostMessage(Handle(), UM_REFRESH, 0, 0);
    return ShowModal();
}

void TFormTransactions::PrepareWindow()
{
    // The font size comes from the settings before the saved window size is read.
    Font().SetSize(GetSettingsStorage().GetFontSize());
    SetCaption(Translate(1011, u"Transactions"));
    ReadWindowSettings(*this, section_, kDefaultWidth, kDefaultHeight);
}

// ---- refresh --------------------------------------------------------------------------------

void TFormTransactions::Refresh()
{
    TTransactionsFrame& list = *TransactionsFrame1;
    // An unbound list, for example after FormClose detached it, makes a posted refresh do nothing.
    if (!list.Bound())
        return;
    switch (mode_) {
    case twmList:
    case twmReport: {
        list.SetAlignWithMargins(false);
        const bool report = mode_ == twmReport;
        if (report) {
            // Report mode shows one grouping from reportGrouping_: for rgPayee (3) only the third
            // SetGrouping flag is true; for rgIncomeExpenses (0) the second group-row flag is on
            // and no grouping flag is; rgAccounts (5) matches no flag, so the rows stay ungrouped.
            list.SetListOptions(false, false, false, false, false, false);
            list.SetGroupRows(false, reportGrouping_ == rgIncomeExpenses, false, false, false, true);
            list.SetGrouping(reportGrouping_ == rgCategories, reportGrouping_ == rgFamilyMembers,
                             reportGrouping_ == rgPayee, reportGrouping_ == rgProjects, false,
                             reportGrouping_ == rgDescription);
        } else {
            list.SetGroupRows(false, false, false, false, true, true);
            list.SetGrouping(false, false, false, false, false, false);
            // The third option switches the "Progress" column on or off as the caller chose.
            list.SetListOptions(false, true, progressColumn_, false, true, false);
        }
        // Rows the list deleted meanwhile are not shown again.
        TDataBase& db = GetDatabase();
        // Pruning changes transactions_ itself, so Transactions() and later refreshes see only
        // rows still present.
        std::erase_if(transactions_, [&db](const kelbo::TTransaction& t) { return !StillStored(db, t); });
        list.ShowEntries(transactions_, currencyId_);
        break;
    }
    // Filter mode, and any other mode value: every choice is read afresh from the tool bar's
    // buttons and period.
    default: {
        TFrameTransactionsFilters& bar = *FrameTransactionsFilters1;
        list.SetGroupRows(false, bar.BtIncomeExpense->Checked(), bar.BtTransfers->Checked(), bar.BtLoans->Checked(),
                          bar.BtTotal->Checked(), true);
        list.SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                         bar.BtProjects->Checked(), bar.BtSplit->Checked(), bar.BtGroupByName->Checked());
        list.ReloadFromFilters(accounts_, bar.IsStatusFilterActive(), bar.FromDay(), bar.ToDay(), currencyId_,
                               bar.GetStatusFilter());
        break;
    }
    }
}

void TFormTransactions::CustomizeColumns() { TransactionsFrame1->CustomizeColumns(); }

void TFormTransactions::ShowSelectionSum()
{
    // The list computes the sum text and the tool bar displays it.
    FrameTransactionsFilters1->SetTotalText(TransactionsFrame1->SelectionSumText());
}

void TFormTransactions::ShowFilters(bool show)
{
    TransactionsFrame1->ShowFilterPanel(show);
    // A refresh is posted so the rows are reloaded after the panel change.
    PostMessage(Handle(), UM_REFRESH, 0, 0);
}

void TFormTransactions::ShowActions(bool show) { TransactionsFrame1->ShowButtonsPanel(show); }

void TFormTransactions::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_CUSTOMIZE_COLUMNS: CustomizeColumns(); return;
    case UM_SELECTION_SUMMARY: ShowSelectionSum(); return;
    case UM_REFRESH: Refresh(); return;
    // Only LParam 1 means show; any other value hides.
    case UM_SHOW_FILTERS: ShowFilters(message.LParam == 1); return;
    case UM_SHOW_ACTIONS: ShowActions(message.LParam == 1); return;
    default: TForm::Dispatch(message);
    }
}

// ---- events -----------------------------------------------------------------------------------

void TFormTransactions::FormActivate()
{
    if (TransactionsFrame1->TransactionsTreeView->CanFocus())
        TransactionsFrame1->TransactionsTreeView->SetFocus();
}

void TFormTransactions::FormClose()
{
    // Written to the current section, so each mode keeps its own size and state.
    WriteWindowSettings(*this, section_);
    FrameTransactionsFilters1->Release();
    TransactionsFrame1->Detach();
}

void TFormTransactions::FormKeyDown(WORD& key, TShiftState shift)
{
    // Only Shift, Ctrl and Alt take part in the match: Ctrl+C copies, but Ctrl+Shift+C matches
    // nothing.
    const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
    void (TFormTransactions::*action)() = nullptr;
    if (mods == 0 && key == VK_INSERT)
        action = &TFormTransactions::ActionAddExecute;
    else if (mods == ssCtrl && key == 'C')
        action = &TFormTransactions::ActionCopyExecute;
    else if (mods == 0 && key == VK_RETURN)
        action = &TFormTransactions::ActionEditExecute;
    else if (mods == 0 && key == VK_DELETE)
        action = &TFormTransactions::ActionDeleteExecute;
    else if (mods == ssAlt && key == VK_RIGHT)
        action = &TFormTransactions::ActionNextExecute;
    else if (mods == ssAlt && key == VK_LEFT)
        action = &TFormTransactions::ActionPrevExecute;
    else if (mods == ssCtrl && key == 'F')
        action = &TFormTransactions::ActionSearchExecute;
    else if (mods == ssCtrl && key == 'P')
        action = &TFormTransactions::ActionPrintExecute;
    if (!action)
        return;
    // Clearing the key only when a shortcut matched keeps the focused control from handling it as
    // well.
    key = 0;
    (this->*action)();
}

void TFormTransactions::ActionAddExecute() { TransactionsFrame1->ExecuteCommand(vcAdd); }
void TFormTransactions::ActionCopyExecute() { TransactionsFrame1->ExecuteCommand(vcCopy); }
void TFormTransactions::ActionEditExecute() { TransactionsFrame1->ExecuteCommand(vcEdit); }
void TFormTransactions::ActionDeleteExecute() { TransactionsFrame1->ExecuteCommand(vcDelete); }

// The tool bar is bound only in filter mode; in the other modes its commands do nothing.
void TFormTransactions::ToolBarCommand(int command)
{
    // Unbound outside filter mode, so period and search shortcuts do nothing there.
    if (FrameTransactionsFilters1->Bound())
        FrameTransactionsFilters1->HandleAction(command);
}

void TFormTransactions::ActionNextExecute() { ToolBarCommand(vcNextPeriod); }
void TFormTransactions::ActionPrevExecute() { ToolBarCommand(vcPreviousPeriod); }
void TFormTransactions::ActionSearchExecute() { ToolBarCommand(vcSearch); }

void TFormTransactions::ActionPrintExecute()
{
    // TObjectPtr owns the dialog and frees it on every return path.
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    // A cancelled dialog prints nothing.
    if (!dialog->Execute())
        return;
    // The callback prints the list and moves on the vertical position it is passed by reference.
    VTUtils::VTPrintDocument(Translate(1048, u"Kelbo Personal Finance report"), Font().Name(), false,
                             [this](int& y, int m) { TransactionsFrame1->PrintList(y, m); });
}
