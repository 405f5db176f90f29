/*
 * Shows scheduled items as either a transactions list or an events list, picked by a tool bar
 * docked on top. The events list exists only when a maker is registered, so every use checks
 * EventsFrame1. Init binds the tool bar and lists to sections derived from section_, and Activate
 * posts UM_REFRESH so Refresh shows the chosen list and reloads it with the tool bar's grouping
 * and status filter. Lists() bundles the view test and both lists for the listspage helpers that
 * run commands, print and focus whichever list is shown. SaveSettings unbinds the children.
 */
#include "calendar/SchedulerPage.h"

#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/ListsPage.h"

using namespace vcl;

namespace {

// One margin for both stacked children, keeping their edges aligned.
constexpr int kSchedulerGap = 8;

} // namespace

TSchedulerViewFrame::TSchedulerViewFrame(TComponent* owner) : TPageFrame(owner, pgScheduler)
{
    SetName(u"SchedulerViewFrame");
    SchedulerFiltersFrame1 = new TSchedulerFiltersFrame(this);
    SchedulerFiltersFrame1->SetParent(this);
    SchedulerFiltersFrame1->SetAlign(TAlign::alTop);
    SchedulerFiltersFrame1->SetHeight(32);
    SchedulerFiltersFrame1->SetAlignWithMargins(true);
    SchedulerFiltersFrame1->SetMargins(kSchedulerGap, kSchedulerGap, kSchedulerGap, 6);

    TransactionsFrame1 = new TTransactionsFrame(this);
    TransactionsFrame1->SetParent(this);
    TransactionsFrame1->SetAlign(TAlign::alClient);
    TransactionsFrame1->SetAlignWithMargins(true);
    TransactionsFrame1->SetMargins(kSchedulerGap, 0, kSchedulerGap, kSchedulerGap);

    // With no maker, or a maker returning null, EventsFrame1 stays null; when made, the list
    // starts hidden until Refresh picks the events view.
    if (const auto& make = calendarpanels::CalendarPanelMakers().eventsList) {
        EventsFrame1 = make(this);
        if (EventsFrame1 && EventsFrame1->Control()) {
            TControl* events = EventsFrame1->Control();
            events->SetAlign(TAlign::alClient);
            events->SetAlignWithMargins(true);
            events->SetMargins(kSchedulerGap, 0, kSchedulerGap, kSchedulerGap);
            events->SetVisible(false);
        }
    }
}

// Transactions when that item is checked, otherwise the events list.
bool TSchedulerViewFrame::TransactionsView() const { return SchedulerFiltersFrame1->BtTransactions->Checked(); }

listspage::TLists TSchedulerViewFrame::Lists()
{
    // The view test is passed as a lambda, so helpers read the current view when they run, not
    // when Lists() was built.
    return {[this] { return TransactionsView(); }, TransactionsFrame1, EventsFrame1};
}

// ---- page protocol ---------------------------------------------------------------------------

void TSchedulerViewFrame::Init()
{
    if (bound_)
        return;
    // Each child gets its own section, section_ plus "_Filters", "_Transactions" or "_Events".
    SchedulerFiltersFrame1->Init(Handle(), section_ + u"_Filters");
    TransactionsFrame1->Init(Handle(), section_ + u"_Transactions", false, false, true, false);
    if (EventsFrame1)
        EventsFrame1->Init(Handle(), section_ + u"_Events", false, false, true);
    // No day rows and the set of 30 columns.
    TransactionsFrame1->SetListOptions(false, false, false, false, false, false);
    bound_ = true;
    Localize();
}

void TSchedulerViewFrame::Localize()
{
    textPrintTitle_ = Translate(1048, u"Kelbo Personal Finance report");
    SchedulerFiltersFrame1->Localize();
    TransactionsFrame1->Localize();
    if (EventsFrame1)
        EventsFrame1->Localize();
}

void TSchedulerViewFrame::Activate()
{
    if (!bound_)
        return;
    SchedulerFiltersFrame1->Activate();
    // Posted rather than called, so Refresh runs after the tool bar has loaded the period.
    PostMessage(Handle(), UM_REFRESH, 0, 0);
    listspage::FocusShownList(Lists());
}

void TSchedulerViewFrame::HandleAction(int command)
{
    // The tool bar gets every command even while unbound; the lists only while bound.
    SchedulerFiltersFrame1->HandleAction(command);
    if (!bound_)
        return;
    listspage::RunInShownList(Lists(), command);
}

void TSchedulerViewFrame::Print() { listspage::PrintShownList(this, textPrintTitle_, Font().Name(), Lists()); }

void TSchedulerViewFrame::SaveSettings()
{
    if (!bound_)
        return;
    SchedulerFiltersFrame1->SaveSettings();
    TransactionsFrame1->Detach();
    if (EventsFrame1)
        EventsFrame1->Release();
    bound_ = false;
}

void TSchedulerViewFrame::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_SELECTION_SUMMARY:
        // The sum of the selected transactions goes to the tool bar's total text.
        SchedulerFiltersFrame1->SetTotalText(TransactionsFrame1->SelectionSumText());
        return;
    case UM_REFRESH: Refresh(); return;
    default:
        // Other messages go to the shared tool bar handler first, then to the base page.
        if (!listspage::HandleToolBarMessage(*this, message, bound_, Lists()))
            TPageFrame::Dispatch(message);
    }
}

void TSchedulerViewFrame::Refresh()
{
    // Nothing happens while unbound or with the database closed.
    if (!bound_ || !GetDatabase().IsOpen())
        return;
    const TSchedulerFiltersFrame& bar = *SchedulerFiltersFrame1;
    TControl* events = EventsFrame1 ? EventsFrame1->Control() : nullptr;
    // The list not chosen is hidden before the chosen one is reloaded, so at most one list is
    // visible.
    if (TransactionsView()) {
        if (events)
            events->SetVisible(false);
        TransactionsFrame1->SetVisible(true);
        TransactionsFrame1->SetGroupRows(false, bar.BtIncomeExpense->Checked(), bar.BtTransfers->Checked(),
                                         bar.BtLoans->Checked(), false, true);
        TransactionsFrame1->SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                                        bar.BtProjects->Checked(), false, false);
        TransactionsFrame1->ReloadScheduledFromFilters(bar.IsFilterOn(), bar.GetStatus());
        return;
    }
    TransactionsFrame1->SetVisible(false);
    // Without an events list, the events view leaves both lists hidden.
    if (!EventsFrame1)
        return;
    if (events)
        events->SetVisible(true);
    EventsFrame1->SetContent(true, false);
    EventsFrame1->SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                              bar.BtProjects->Checked());
    EventsFrame1->ShowScheduled(bar.IsFilterOn(), bar.GetStatus());
}
