/*
 * Builds the Today page in code and keeps it filled. The page has a top strip with a Calendar
 * button and a filter bar, a left panel holding a month calendar, a painted three-row summary and
 * a currency list, and a right area that shows either the transactions list or the events list.
 * Init binds the page to the open database and reads the stored layout. Activate and the button
 * handlers post UM_SIDE_PANEL and UM_REFRESH, so layout and reloading run later through Dispatch.
 * Refresh recomputes the summary, refreshes the calendar and reloads whichever list the filter bar
 * selects. SaveSettings unbinds everything, and Init must run again before the page is Ready.
 */
#include "today/TodayPage.h"

#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/DateFrame.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/ListsPage.h"

#include <algorithm>
#include <set>

using namespace vcl;

namespace {

// Height of the top strip. The left panel and splitter start just below it.
constexpr int kTopHeight = 46;
constexpr int kGap = 8;
constexpr int kCalendarHeight = 270;
constexpr int kCurrencyRowHeight = 24;
constexpr int kCellHeight = 40;
constexpr TColor kFrameGrey = RGB(216, 216, 216);
// Settings section that holds the ShowHiddenAccounts flag, read on each activation.
const std::u16string kAccountsSection = u"Accounts";

} // namespace

// Creates every control in code. Controls with the same alignment are ordered by position: the
// splitter at top 270 sits under the calendar, and the left splitter at x 310 sits right of the
// 300-wide left panel.
TTodayViewFrame::TTodayViewFrame(TComponent* owner) : TPageFrame(owner, pgToday)
{
    SetName(u"TodayViewFrame");

    PageIcons = TImageList::FromIconSet(this, u"PageIcons", u"TodayPageIcons");
    SummaryImages = TImageList::FromIconSet(this, u"SummaryImages", u"TodaySummaryIcons", 24);

    CalendarMenu = new TPopupMenu(this);
    CalendarMenu->SetName(u"CalendarMenu");
    BtCurrentMonth = new TMenuItem(this);
    BtCurrentMonth->SetName(u"BtCurrentMonth");
    BtCurrentMonth->SetCaption(u"Current month");
    // With AutoCheck, a click flips the check before OnClick runs, so the posted refresh reads the
    // new state. Init later replaces the default from settings.
    BtCurrentMonth->SetAutoCheck(true);
    BtCurrentMonth->SetChecked(true);
    BtCurrentMonth->OnClick = [this](TObject*) { BtCurrentMonthClick(); };
    CalendarMenu->Items()->Add(BtCurrentMonth);

    // ---- the top strip: Calendar button, spacer, tool bar
    const TPageTopStrip strip = BuildPageTopStrip(*this, kTopHeight, PageIcons, CalendarMenu, u"BtCalendar", u"Panel2");
    TopPanel = strip.panel;
    AccountToolBar = strip.toolBar;
    BtCalendar = strip.button;
    Panel2 = strip.spacer;
    BtCalendar->SetCaption(u"Calendar");
    BtCalendar->OnClick = [this](TObject*) { BtCalendarClick(); };

    TodayFiltersFrame1 = new TTodayFiltersFrame(this);
    TodayFiltersFrame1->SetParent(TopPanel);
    TodayFiltersFrame1->SetAlign(TAlign::alClient);
    TodayFiltersFrame1->SetAlignWithMargins(true);
    TodayFiltersFrame1->SetMargins(kGap, kGap, kGap, 6);

    // ---- the left panel: calendar, summary, currencies
    LeftPanel = NewPagePanel(this, this, u"LeftPanel");
    // The 300 width is only a default. Init sets the stored width.
    LeftPanel->SetBounds(0, kTopHeight, 300, 500);
    LeftPanel->SetAlign(TAlign::alLeft);
    LeftPanel->SetAlignWithMargins(true);
    LeftPanel->SetMargins(kGap, 0, 0, kGap);

    CalendarPanel = NewPagePanel(this, LeftPanel, u"CalendarPanel");
    CalendarPanel->SetBounds(0, 0, 300, kCalendarHeight);
    CalendarPanel->SetAlign(TAlign::alTop);
    CalendarSplitter = new TSplitter(this);
    CalendarSplitter->SetName(u"CalendarSplitter");
    CalendarSplitter->SetParent(LeftPanel);
    CalendarSplitter->SetBounds(0, kCalendarHeight, 300, kGap);
    CalendarSplitter->SetAlign(TAlign::alTop);
    CalendarSplitter->SetMinSize(150);

    Panel1 = NewPagePanel(this, LeftPanel, u"Panel1");
    Panel1->SetAlign(TAlign::alClient);
    SummaryPB = new TPaintBox(this);
    SummaryPB->SetName(u"SummaryPB");
    SummaryPB->SetParent(Panel1);
    // Exactly three summary rows high, matching the bands SummaryPBPaint draws.
    SummaryPB->SetBounds(0, 0, 300, 3 * kSummaryRowHeight);
    SummaryPB->SetAlign(TAlign::alTop);
    SummaryPB->SetAlignWithMargins(true);
    SummaryPB->SetMargins(0, kGap, 0, 16);
    SummaryPB->OnPaint = [this](TObject*) { SummaryPBPaint(); };
    LBCurrencies = new TListBox(this);
    LBCurrencies->SetName(u"LBCurrencies");
    LBCurrencies->SetParent(Panel1);
    LBCurrencies->SetAlign(TAlign::alClient);
    // Owner-drawn with empty items. LBCurrenciesDrawItem looks up the text in currencies_ by
    // index.
    LBCurrencies->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    LBCurrencies->SetItemHeight(kCurrencyRowHeight);
    LBCurrencies->SetColor(clBtnFace);
    LBCurrencies->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
        LBCurrenciesDrawItem(index, rect);
    };

    LeftSplitter = new TSplitter(this);
    LeftSplitter->SetName(u"LeftSplitter");
    LeftSplitter->SetParent(this);
    LeftSplitter->SetBounds(310, kTopHeight, kGap, 400);
    LeftSplitter->SetAlign(TAlign::alLeft);
    LeftSplitter->SetMinSize(200);
    LeftSplitter->OnMoved = [this](TObject*) { LeftSplitterMoved(); };
    // OnCanResize both limits and stores the width while dragging.
    LeftSplitter->OnCanResize = [this](TObject*, int& size, bool& accept) { LeftSplitterCanResize(size, accept); };

    // ---- the lists, one shown at a time
    TransactionsPanel = NewPagePanel(this, this, u"TransactionsPanel");
    TransactionsPanel->SetAlign(TAlign::alClient);
    TransactionsPanel->SetAlignWithMargins(true);
    TransactionsPanel->SetMargins(0, 0, kGap, kGap);
    TransactionsFrame1 = new TTransactionsFrame(this);
    TransactionsFrame1->SetParent(TransactionsPanel);
    TransactionsFrame1->SetAlign(TAlign::alClient);

    // Either maker may be missing, and then the events list or calendar stays unset. Every later
    // use checks for that. The events list starts hidden until RefreshEvents shows it.
    const calendarpanels::TCalendarPanelMakers& makers = calendarpanels::CalendarPanelMakers();
    if (makers.eventsList) {
        EventsFrame1 = makers.eventsList(TransactionsPanel);
        if (EventsFrame1 && EventsFrame1->Control()) {
            EventsFrame1->Control()->SetAlign(TAlign::alClient);
            EventsFrame1->Control()->SetVisible(false);
        }
    }
    if (makers.monthCalendar) {
        CalendarFrame1 = makers.monthCalendar(CalendarPanel);
        if (CalendarFrame1 && CalendarFrame1->Control())
            CalendarFrame1->Control()->SetAlign(TAlign::alClient);
    }
}

// Ready only between Init and SaveSettings, and only while the database is open.
bool TTodayViewFrame::Ready() const { return bound_ && db_ && db_->IsOpen(); }

// The filter bar's Transactions button decides which list the right area shows. Lists,
// HandleAction and Refresh all follow it.
bool TTodayViewFrame::TransactionsView() const { return TodayFiltersFrame1->BtTransactions->Checked(); }

listspage::TLists TTodayViewFrame::Lists()
{
    // Passed as a lambda, so the shown list is decided each time the lists are used, not when they
    // are built.
    return {[this] { return TransactionsView(); }, TransactionsFrame1, EventsFrame1};
}

// ---- page protocol ----------------------------------------------------------------------------

void TTodayViewFrame::Init()
{
    // Binding happens once. After SaveSettings clears bound_, the next Init reads the database and
    // settings again.
    if (bound_)
        return;
    db_ = &GetDatabase();
    TodayFiltersFrame1->Init(Handle(), section_ + u"_Filters");
    TransactionsFrame1->Init(Handle(), section_ + u"_Transactions", false, false, false, true);
    if (EventsFrame1)
        EventsFrame1->Init(Handle(), section_ + u"_Events", false, false, false);
    if (CalendarFrame1)
        CalendarFrame1->Init(Handle(), section_ + u"_Calendar", true);
    const Settings::CSettingsStorage& settings = GetSettingsStorage();
    // A stored width over kMaxLeftPanelWidth is cut to that maximum.
    LeftPanel->SetWidth(std::min(settings.ReadInteger(section_, u"LeftPanelWidth", 300), kMaxLeftPanelWidth));
    calendarPanelVisible_ = settings.ReadInteger(section_, u"CalendarPanelVisible", 1) == 1;
    BtCurrentMonth->SetChecked(settings.ReadInteger(section_, u"CalendarCurrentMonth", 1) == 1);
    bound_ = true;
    // Texts are set only after the frames are initialized.
    Localize();
}

void TTodayViewFrame::Localize()
{
    // Kept in members because every paint of the summary reads them.
    textOverall_ = Translate(1076, u"Overall balance");
    textLoans_ = Translate(33006, u"Loans (summary)");
    textTotal_ = Translate(23007, u"Total");
    textPrintTitle_ = Translate(1048, u"Kelbo Personal Finance report");
    BtCalendar->SetCaption(Translate(1093, u"Calendar"));
    BtCurrentMonth->SetCaption(Translate(13004, u"Current month"));
    TodayFiltersFrame1->Localize();
    TransactionsFrame1->Localize();
    if (EventsFrame1)
        EventsFrame1->Localize();
    if (CalendarFrame1)
        CalendarFrame1->Localize();
    SummaryPB->Invalidate();
}

void TTodayViewFrame::Activate()
{
    if (!Ready())
        return;
    // Read on each activation, so a change to the flag counts from the next time the page is
    // shown.
    showHiddenAccounts_ = GetSettingsStorage().ReadInteger(kAccountsSection, u"ShowHiddenAccounts", 0) == 1;
    if (CalendarFrame1) {
        CalendarFrame1->SetContent(false, false, false, false, kCellHeight);
        CalendarFrame1->SetGrouping(true, false, false, false);
    }
    LeftSplitterMoved();
    TodayFiltersFrame1->Reload();
    // Both are posted in this order, so the side-panel layout and then the reload run through
    // Dispatch after Activate returns.
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
    PostMessage(Handle(), UM_REFRESH, 0, 0);
    listspage::FocusShownList(Lists());
}

void TTodayViewFrame::HandleAction(int command)
{
    if (!bound_)
        return;
    // The filter bar sees every command first, and then the shown list does. The events list is
    // skipped when it is missing.
    TodayFiltersFrame1->HandleAction(command);
    const bool transactions = TransactionsView();
    if (transactions)
        TransactionsFrame1->ExecuteCommand(command);
    else if (EventsFrame1)
        EventsFrame1->HandleAction(command);
    // Search toggles the filter bar's search, with the last parameter 1 when the transactions list
    // is shown and 0 for events.
    if (command == vcSearch)
        PostMessage(TodayFiltersFrame1->Handle(), UM_TOGGLE, 0, transactions ? 1 : 0);
}

void TTodayViewFrame::Print() { listspage::PrintShownList(this, textPrintTitle_, Font().Name(), Lists()); }

// Only the two calendar flags are written here. The left panel width is already stored while the
// splitter is dragged. After this the page is no longer Ready until Init runs.
void TTodayViewFrame::SaveSettings()
{
    if (!bound_)
        return;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    settings.WriteInteger(section_, u"CalendarPanelVisible", calendarPanelVisible_ ? 1 : 0);
    settings.WriteInteger(section_, u"CalendarCurrentMonth", BtCurrentMonth->Checked() ? 1 : 0);
    TodayFiltersFrame1->Detach();
    TransactionsFrame1->Detach();
    if (EventsFrame1)
        EventsFrame1->Release();
    if (CalendarFrame1)
        CalendarFrame1->Release();
    db_ = nullptr;
    bound_ = false;
}

void TTodayViewFrame::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case UM_SIDE_PANEL: ApplyCalendarPanel(); return;
    // Shows the selection's sum from the transactions list in the filter bar.
    case UM_SELECTION_SUMMARY: TodayFiltersFrame1->SetTotalText(TransactionsFrame1->SelectionSumText()); return;
    case UM_REFRESH: Refresh(); return;
    default:
        // Messages the page does not handle itself go to the shared list handler first, and to the
        // base page only when that handler does not take them.
        if (!listspage::HandleToolBarMessage(*this, message, bound_, Lists()))
            TPageFrame::Dispatch(message);
    }
}

// ---- refresh ------------------------------------------------------------------------------------

void TTodayViewFrame::Refresh()
{
    if (!Ready())
        return;
    // The summary and calendar are rebuilt on every refresh. Only the shown list is reloaded.
    ComputeSummary();
    RefreshCalendar();
    if (TransactionsView())
        RefreshTransactions();
    else
        RefreshEvents();
}

// Converts every amount to the default currency before summing. For example, a cleared balance of
// 100 in a currency whose rate to the default is 1.1 adds 110.
void TTodayViewFrame::ComputeSummary()
{
    TDataBase& db = *db_;
    const uint64_t currency = db.DefaultCurrencyId;
    const kelbo::ADate today = kelbo::ADate::Today();

    // The cleared balances up to today of the accounts the page shows.
    std::vector<kelbo::TAccount> accounts;
    db.GetAccountBalances(accounts, showHiddenAccounts_ ? 1 : 0, 1, today);
    overallBalance_ = 0;
    for (const kelbo::TAccount& account : accounts)
        overallBalance_ += account.ClearedBalance * db.GetExRate(account.currencyId, currency);

    // What is still to pay (negative) or to get back (positive) on every loan.
    std::vector<kelbo::TLoan> loans;
    kelbo::TLoanFilter filter;
    filter.Loans = &loans;
    db.QueryLoans(filter);
    loansAmount_ = 0;
    for (const kelbo::TLoan& loan : loans)
        loansAmount_ += loan.remainder * db.GetExRate(loan.currencyId, currency);

    // Currency id 0 and currencies not marked shown are skipped. The list box gets one empty item
    // per kept currency, so its indexes match currencies_.
    currencies_.clear();
    std::vector<kelbo::TCurrency> sorted;
    db.GetCurrenciesSorted(sorted, false);
    for (kelbo::TCurrency& c : sorted)
        if (c.Id() != 0 && c.shown)
            currencies_.push_back(std::move(c));
    LBCurrencies->Clear();
    for (size_t i = 0; i < currencies_.size(); ++i)
        LBCurrencies->Items().Add(u"");
    SummaryPB->Invalidate();
}

// With Current month checked, the calendar shows the month of today. Otherwise it uses the filter
// bar's range.
std::pair<kelbo::ADate, kelbo::ADate> TTodayViewFrame::CalendarPeriod() const
{
    if (BtCurrentMonth->Checked())
        return period::MonthOf(kelbo::ADate::Today());
    return {TodayFiltersFrame1->FromDay(), TodayFiltersFrame1->ToDay()};
}

void TTodayViewFrame::RefreshCalendar()
{
    if (!CalendarFrame1)
        return;
    const TTodayFiltersFrame& bar = *TodayFiltersFrame1;
    // The calendar shows transactions and events as the filter bar's buttons choose.
    CalendarFrame1->SetContent(bar.BtTransactions->Checked(), bar.BtEvents->Checked(), false, false, kCellHeight);
    const auto [from, to] = CalendarPeriod();
    CalendarFrame1->Refresh({}, false, from, to, db_->DefaultCurrencyId, 0, false, 0);
}

void TTodayViewFrame::RefreshTransactions()
{
    // The events list is hidden first, so only the transactions list is visible.
    if (EventsFrame1 && EventsFrame1->Control())
        EventsFrame1->Control()->SetVisible(false);
    TransactionsFrame1->SetVisible(true);
    const TTodayFiltersFrame& bar = *TodayFiltersFrame1;
    TTransactionsFrame& list = *TransactionsFrame1;
    list.SetGroupRows(true, false, false, false, false, true);
    list.SetListOptions(false, false, false, false, false, false);
    // The grouping follows the filter bar's Categories, Family, Payee, Projects and Flat buttons.
    list.SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                     bar.BtProjects->Checked(), bar.BtFlat->Checked(), false);
    std::set<uint64_t> accounts;
    // The list covers all accounts, including hidden ones only when the ShowHiddenAccounts flag is
    // on.
    db_->GetAccountIds(accounts, showHiddenAccounts_);
    list.ReloadFromFilters(std::move(accounts), bar.IsStatusFilterActive(), bar.FromDay(), bar.ToDay(),
                           db_->DefaultCurrencyId, bar.GetStatusFilter());
}

void TTodayViewFrame::RefreshEvents()
{
    // The transactions list is hidden even when there is no events list to show instead.
    TransactionsFrame1->SetVisible(false);
    if (!EventsFrame1)
        return;
    if (EventsFrame1->Control())
        EventsFrame1->Control()->SetVisible(true);
    const TTodayFiltersFrame& bar = *TodayFiltersFrame1;
    EventsFrame1->SetContent(false, true);
    EventsFrame1->SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                              bar.BtProjects->Checked());
    EventsFrame1->ShowPeriod(bar.IsEventStatusFilterActive(), bar.GetEventStatusFilter(), bar.FromDay(),
                             bar.ToDay());
}

// ---- the calendar panel ----------------------------------------------------------------------

void TTodayViewFrame::BtCalendarClick()
{
    // The flag is flipped now, but the layout happens when the posted message reaches
    // ApplyCalendarPanel.
    calendarPanelVisible_ = !calendarPanelVisible_;
    PostMessage(Handle(), UM_SIDE_PANEL, 0, 0);
}

// No state is changed here, because AutoCheck has already flipped the check that CalendarPeriod
// reads.
void TTodayViewFrame::BtCurrentMonthClick() { PostMessage(Handle(), UM_REFRESH, 0, 0); }

void TTodayViewFrame::ApplyCalendarPanel()
{
    BtCalendar->SetDown(calendarPanelVisible_);
    LayoutCalendarPanel();
}

void TTodayViewFrame::LayoutCalendarPanel()
{
    LeftPanel->SetVisible(calendarPanelVisible_);
    LeftSplitter->SetVisible(calendarPanelVisible_);
    // Placing the splitter right of the panel keeps it aligned after the panel when both are shown
    // again.
    if (calendarPanelVisible_)
        LeftSplitter->SetLeft(LeftPanel->Left() + LeftPanel->Width());
    // With the panel hidden, the list gets the left gap so it does not touch the page edge.
    TransactionsPanel->SetMargins(calendarPanelVisible_ ? 0 : kGap, 0, kGap, kGap);
    LeftSplitterMoved();
}

void TTodayViewFrame::LeftSplitterMoved()
{
    if (LeftPanel->Visible()) {
        LBCurrencies->Invalidate();
        SummaryPB->Invalidate();
    }
    // The spacer's width comes from the panel's visibility and the panel, splitter and button
    // widths, so the tool bar moves with the splitter.
    Panel2->SetWidth(PageSpacerWidth(LeftPanel->Visible(), LeftPanel->Width(), LeftSplitter->Width(),
                                     BtCalendar->Width()));
}

void TTodayViewFrame::LeftSplitterCanResize(int& newSize, bool& accept)
{
    (void)accept;
    // A wider panel stops at the widest one, which is stored like any other width.
    newSize = std::min(newSize, kMaxLeftPanelWidth);
    // Stored each time the splitter asks, so the saved width is the last size offered. Because
    // accept is never cleared, every resize goes ahead.
    GetSettingsStorage().WriteInteger(section_, u"LeftPanelWidth", newSize);
}

// ---- painting ------------------------------------------------------------------------------------

void TTodayViewFrame::SummaryPBPaint()
{
    TCanvas& canvas = *SummaryPB->Canvas();
    const int width = SummaryPB->Width();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Font().SetColor(clWindowText);
    canvas.Font().SetSize(GetSettingsStorage().FontSize + 1);
    const uint64_t currency = db_ ? db_->DefaultCurrencyId : 0;
    const struct {
        TColor background;
        const std::u16string& caption;
        double amount;
    } rows[3] = {{clWindow, textOverall_, overallBalance_},
                 {clBtnFace, textLoans_, loansAmount_},
                 {clWindow, textTotal_, overallBalance_ + loansAmount_}};
    for (int i = 0; i < 3; ++i) {
        const TRect r{0, i * kSummaryRowHeight, width, (i + 1) * kSummaryRowHeight};
        canvas.Brush().SetColor(rows[i].background);
        canvas.FillRect(r);
        SummaryImages->Draw(canvas, r.Left + 5, r.Top + 2, i);
        canvas.TextOut(r.Left + 36, r.Top + 6, rows[i].caption);
        const std::u16string amount = db_ ? db_->FormatAmount(rows[i].amount, currency, true) : std::u16string();
        canvas.TextOut(r.Right - 6 - canvas.TextWidth(amount), r.Top + 6, amount);
    }
    canvas.Pen().SetColor(kFrameGrey);
    // A clear brush, so the frame and separator lines do not fill over the painted text.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Rectangle(0, 0, width, 3 * kSummaryRowHeight);
    for (int y : {kSummaryRowHeight, 2 * kSummaryRowHeight}) {
        canvas.MoveTo(0, y);
        canvas.LineTo(width, y);
    }
}

// Returns empty when unbound or for the default currency itself. Otherwise it gives the rate to
// the default currency, formatted as an amount of it.
std::u16string TTodayViewFrame::RateText(const kelbo::TCurrency& currency) const
{
    if (!db_ || currency.Id() == db_->DefaultCurrencyId)
        return u"";
    const uint64_t target = db_->DefaultCurrencyId;
    return db_->FormatAmount(db_->GetExRate(currency.Id(), target), target, true);
}

void TTodayViewFrame::LBCurrenciesDrawItem(int index, const TRect& rect)
{
    TCanvas& canvas = *LBCurrencies->Canvas();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // Odd items are grey and even items white, giving alternating bands.
    canvas.Brush().SetColor(index % 2 == 1 ? clBtnFace : clWindow);
    canvas.FillRect(rect);
    canvas.Font().SetColor(clWindowText);
    // Items outside currencies_ get only the background and the lines.
    if (index >= 0 && index < static_cast<int>(currencies_.size())) {
        const kelbo::TCurrency& currency = currencies_[static_cast<size_t>(index)];
        const int offset = (rect.Height() - canvas.TextHeight(u"W")) / 2;
        canvas.TextOut(rect.Left + 4, rect.Top + offset, currency.name);
        const std::u16string rate = RateText(currency);
        if (!rate.empty())
            canvas.TextOut(rect.Right - 4 - canvas.TextWidth(rate), rect.Top + offset, rate);
    }
    // Draws the left, bottom and right edges. Each item's bottom line is the next item's top, so
    // only item 0 draws a top line. The right edge ends at Top - 1 because LineTo leaves out its
    // end point.
    canvas.Pen().SetColor(kFrameGrey);
    canvas.MoveTo(rect.Left, rect.Top);
    canvas.LineTo(rect.Left, rect.Bottom - 1);
    canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
    canvas.LineTo(rect.Right - 1, rect.Top - 1);
    if (index == 0) {
        canvas.MoveTo(rect.Left, rect.Top);
        canvas.LineTo(rect.Right, rect.Top);
    }
}
