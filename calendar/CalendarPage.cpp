/*
 * Builds the Calendar page: the tool bar's filters frame fills the filters panel, and the month
 * grid fills a padded panel beside the accounts tree. Init binds the tool bar, the grid and the
 * tree once, each under its own section derived from section_. Activate reads settings and lets
 * the tree's rebuild post the refresh. Every UM_REFRESH then becomes one Refresh, which pulls the
 * selection from the tree and the view from the tool bar into the grid. SaveSettings writes the
 * settings and unbinds everything, so a later Init can bind again.
 */
#include "calendar/CalendarPage.h"

#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "shell/WindowMessages.h"

using namespace vcl;

namespace {

// Pixels kept free left, right and below the grid's panel; the panel has no top margin.
constexpr int kGap = 8;

} // namespace

TCalendarViewFrame::TCalendarViewFrame(TComponent* owner)
    : TAccountsPageFrame(owner, pgCalendar, u"CalendarViewFrame", u"CalendarPageIcons", u"CalendarView", false)
{
    CalendarFiltersFrame1 = new TCalendarFiltersFrame(FiltersPanel);
    CalendarFiltersFrame1->SetParent(FiltersPanel);
    CalendarFiltersFrame1->SetAlign(TAlign::alClient);

    // ---- the grid beside the accounts tree
    CalendarPanel = NewPagePanel(this, this, u"CalendarPanel");
    CalendarPanel->SetAlign(TAlign::alClient);
    CalendarPanel->SetAlignWithMargins(true);
    CalendarPanel->SetMargins(kGap, 0, kGap, kGap);
    CalendarFrame1 = new TCalendarFrame(CalendarPanel);
    CalendarFrame1->SetParent(CalendarPanel);
    CalendarFrame1->SetAlign(TAlign::alClient);
}

// The day up to which the accounts tree sums balances: the last day of the tool bar's period.
kelbo::ADate TCalendarViewFrame::BalanceDay() const { return CalendarFiltersFrame1->ToDay(); }

// ---- page protocol ---------------------------------------------------------------------------

void TCalendarViewFrame::Init()
{
    // A second Init while bound returns at once, so the sub-frames are never bound twice.
    if (bound_)
        return;
    // With the default section these become "CalendarView_Filters" and "CalendarView_Calendar";
    // the grid appends "_Filters" again for its own filter bar.
    CalendarFiltersFrame1->Init(Handle(), section_ + u"_Filters");
    CalendarFrame1->Init(Handle(), section_ + u"_Calendar", false);
    AccountsFrame1->Init(Handle());
    BindAccounts();
}

void TCalendarViewFrame::Localize()
{
    LocalizeAccounts();
    textPrintTitle_ = Translate(1048, u"Kelbo Personal Finance report");
    CalendarFiltersFrame1->Localize();
    CalendarFrame1->Localize();
    AccountsFrame1->Localize();
}

void TCalendarViewFrame::Activate()
{
    // Before the page is ready there is nothing to read or show.
    if (!Ready())
        return;
    ReadAccountsSettings();
    CalendarFiltersFrame1->Activate();
    // The tree rebuilds and posts UM_REFRESH: the grid's fill comes from there.
    ShowAccounts();
    CalendarFrame1->FocusGrid();
}

void TCalendarViewFrame::HandleAction(int command)
{
    // Both get every command; the grid acts only on 3 and the tool bar on its own numbers, so the
    // order matters only when both react.
    CalendarFrame1->HandleAction(command);
    CalendarFiltersFrame1->HandleAction(command);
}

void TCalendarViewFrame::Print()
{
    // Cancelling the dialog prints nothing; VTPrintDocument calls back with the running y and the
    // line unit, which the grid uses for its margins and row heights.
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    if (!dialog->Execute())
        return;
    VTUtils::VTPrintDocument(textPrintTitle_, Font().Name(), false,
                             [this](int& y, int m) { CalendarFrame1->Print(y, m); });
}

void TCalendarViewFrame::SaveSettings()
{
    if (!bound_)
        return;
    // Settings are written while still bound; the tree is detached before the grid releases its
    // database, and the page unbinds last.
    WriteAccountsSettings();
    AccountsFrame1->Detach();
    CalendarFiltersFrame1->SaveSettings();
    CalendarFrame1->Release();
    UnbindAccounts();
}

void TCalendarViewFrame::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_SIDE_PANEL: ApplyAccountsPanel(); return;
    case UM_REFRESH: Refresh(); return;
    case UM_SHOW_FILTERS:
        // LParam 1 shows the grid's filter bar and any other value hides it; showing or hiding
        // does not refill, so the posted UM_REFRESH refills with the bar's status choices.
        CalendarFrame1->ShowFilterPanel(message.LParam == 1);
        PostMessage(Handle(), UM_REFRESH, 0, 0);
        return;
    default: TPageFrame::Dispatch(message);
    }
}

// ---- the refill ------------------------------------------------------------------------------

void TCalendarViewFrame::Refresh()
{
    // Content and grouping go in before grid.Refresh, because Refresh fills the cells using them.
    if (!Ready())
        return;
    TCalendarFiltersFrame& bar = *CalendarFiltersFrame1;
    uint64_t currency = 0;
    std::set<uint64_t> accounts;
    // The tree reports the common currency of the selected accounts along with the accounts
    // themselves.
    AccountsFrame1->GetSelection(currency, accounts);
    TCalendarFrame& grid = *CalendarFrame1;
    grid.SetContent(bar.BtTransactions->Checked(), bar.BtEvents->Checked(), bar.BtBalance->Checked(),
                    bar.BtCashFlow->Checked(), bar.GetCellHeight());
    grid.SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                     bar.BtProjects->Checked());
    grid.Refresh(accounts, bar.IsTransactionFilterOn(), bar.FromDay(), bar.ToDay(), currency,
                 bar.GetTransactionStatus(), bar.IsEventFilterOn(), bar.GetEventStatus());
    // The tree's balances follow the period's end. While the panel is hidden nobody sees
    // them, so the tree takes the day when it is shown (ApplyAccountsPanel).
    if (LeftPanel->Visible())
        AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, bar.ToDay());
}

void TCalendarViewFrame::ApplyAccountsPanel()
{
    // Keeps the button's state in step with the flag. When the panel becomes visible, the tree
    // catches up on the period's last day, which Refresh skipped while the panel was hidden.
    BtAccounts->SetDown(accountsPanelVisible_);
    PlaceAccountsPanel(*CalendarPanel);
    if (accountsPanelVisible_ && Ready())
        AccountsFrame1->SetBalanceOptions(showHiddenAccounts_, CalendarFiltersFrame1->ToDay());
}
