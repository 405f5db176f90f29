/*
 * Shows a period as a grid of whole weeks, one cell per day, holding that day's transactions and
 * events, per-group totals, the daily balance and the net change. Init binds the frame once to a
 * host window, a settings section and the database, and Release undoes this. Localize, Refresh and
 * Init do nothing while the frame is unbound. SetContent and SetGrouping only store flags, which
 * the next Refresh uses when it queries the database and FillMonth rebuilds the cells that
 * PaintCell draws. Opening a day, by double click or action 3, shows its transactions or events
 * and then posts UM_REFRESH, which Dispatch forwards to the host.
 */
#include "calendar/CalendarFrame.h"

#include "listview/SharedImages.h"
#include "model/Directory.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/SysUtils.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/TransactionsWindow.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "transactions/FiltersFrame.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using kelbo::ADate;

namespace {

// The entry's group id for one grouping: the top-level entry above the id.
uint64_t GroupIdOf(const kelbo::TKelboDB& db, const kelbo::TTaggedEntry& tags, bool byCategory, bool byFamily,
                   bool byPayee, bool byProject)
{
    // Each grouping that is on overwrites the one before it, so the last one wins: with category
    // and project both set, the project's top entry is the group. With none set, every entry falls
    // into group 0.
    uint64_t id = 0;
    if (byCategory)
        id = db.GetTopCategory(tags.categoryId, 0);
    if (byFamily)
        id = db.GetTopCategory(tags.familyMemberId, 0);
    if (byPayee)
        id = db.GetTopCategory(tags.payeeId, 0);
    if (byProject)
        id = db.GetTopCategory(tags.projectId, 0);
    return id;
}

// The caller must pass the search already upper-cased, as Refresh does. An empty search matches
// every text, and any other search is a case-insensitive substring test.
bool Matches(const std::u16string& upperSearch, const std::u16string& text)
{
    return upperSearch.empty() || AnsiUpperCase(text).find(upperSearch) != std::u16string::npos;
}

} // namespace

TCalendarFrame::TCalendarFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"CalendarFrame1");
    SetBounds(0, 0, 700, 500);
    SetTabStop(true);
    // Both the frame and the grid relayout on resize, because the grid's height also changes when
    // the filter bar is shown or hidden.
    OnResize = [this](TObject*) { LayoutGrid(); };

    FilterPanel = new TPanel(this);
    FilterPanel->SetName(u"FilterPanel");
    FilterPanel->SetParent(this);
    FilterPanel->SetBounds(0, 0, 700, 40);
    FilterPanel->SetAlign(TAlign::alTop);
    FilterPanel->SetAlignWithMargins(true);
    FilterPanel->SetMargins(0, 0, 0, 6);
    FilterPanel->SetBevelOuter(TBevelCut::bvNone);
    FilterPanel->SetCaption(u"");
    // The filter bar starts hidden. While it is hidden, Refresh uses only its own arguments as
    // filters and applies no search.
    FilterPanel->SetVisible(false);
    FrameFilters1 = new TFrameFilters(FilterPanel);
    FrameFilters1->SetParent(FilterPanel);
    FrameFilters1->SetAlign(TAlign::alClient);

    TransactionIcons = TImageList::FromIconSet(this, u"TransactionIcons", u"CalendarIcons");

    // The grid: seven columns, the weekday row fixed, no lines (the cells draw their
    // own), no scroll bar until the rows outgrow it.
    CalendarGrid = new TDrawGrid(this);
    CalendarGrid->SetName(u"CalendarGrid");
    CalendarGrid->SetParent(this);
    CalendarGrid->SetBounds(0, 0, 700, 500);
    CalendarGrid->SetAlign(TAlign::alClient);
    CalendarGrid->SetColor(clBtnFace);
    CalendarGrid->SetColCount(7);
    // This row count is only a start value; FillMonth sets the real one from RowCount().
    CalendarGrid->SetRowCount(5);
    CalendarGrid->SetFixedCols(0);
    // Row 0 is the fixed weekday row and the weeks start at row 1; CellAt depends on this layout.
    CalendarGrid->SetFixedRows(1);
    CalendarGrid->SetGridLineWidth(0);
    CalendarGrid->SetOptions(0);
    CalendarGrid->SetScrollBars(TScrollStyle::ssNone);
    CalendarGrid->SetDefaultDrawing(false);
    CalendarGrid->SetShowHint(true);
    CalendarGrid->SetTabStop(false);
    CalendarGrid->OnDrawCell = [this](TObject*, int column, int row, const TRect& rect, TGridDrawState) {
        PaintCell(*CalendarGrid->Canvas(), column, row, rect);
    };
    CalendarGrid->OnDblClick = [this](TObject*) { CalendarGridDblClick(); };
    // A click on the weekday row leaves the current cell where it was; the double click
    // that follows it must not open that day.
    CalendarGrid->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
        int column = -1;
        // Only the row is kept. A click on the weekday row gives row 0, which makes
        // CalendarGridDblClick ignore the double click that follows.
        CalendarGrid->MouseToCell(x, y, column, pressedRow_);
    };
    // The rows share the grid's height, which also changes when the filter bar shows.
    CalendarGrid->OnResize = [this](TObject*) { LayoutGrid(); };
}

TCalendarFrame::~TCalendarFrame() = default;

void TCalendarFrame::Init(HWND host, const std::u16string& section, bool compact)
{
    // A second Init before Release is ignored, even when it passes another section or compact
    // flag.
    if (bound_)
        return;
    FilterPanel->SetVisible(false);
    host_ = host;
    section_ = section;
    compact_ = compact;
    db_ = &GetDatabase();
    entryIcons_ = GetSmallEntryIcons();
    // The filter bar keeps its own settings under the frame's section with "_Filters" appended.
    FrameFilters1->Init(Handle(), section_ + u"_Filters", kelbo::dkTransaction, false, true, false, true, false, false,
                        true, true);
    bound_ = true;
}

void TCalendarFrame::Release()
{
    FrameFilters1->Detach();
    host_ = 0;
    entryIcons_ = nullptr;
    db_ = nullptr;
    // Clearing bound_ lets Init run again, and until it does, Localize and Refresh return at once.
    bound_ = false;
}

void TCalendarFrame::ReadWeekdayTexts()
{
    const int stored = db_ && db_->IsOpen() ? db_->header.firstDayOfWeek : 0;
    // An unreadable or out-of-range stored value falls back to 0, which is Monday.
    firstDayOfWeek_ = stored >= 0 && stored <= 6 ? stored : 0;
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    for (int i = 0; i < 7; ++i) {
        const int d = (firstDayOfWeek_ + i) % 7; // 0 Monday .. 6 Sunday
        // Example: with Sunday first (6), column 0 gives d = 6 and locale index 0, and column 1
        // gives d = 0 (Monday) and locale index 1. The locale's name is only the default text for
        // the translation.
        const size_t locale = static_cast<size_t>((d + 1) % 7); // the locale's names start on Sunday
        weekdayTexts_[static_cast<size_t>(i)] =
            compact_ ? Translate(static_cast<uint32_t>(207 + d), formats.shortDayNames[locale])
                     : Translate(static_cast<uint32_t>(200 + d), formats.longDayNames[locale]);
    }
}

void TCalendarFrame::Localize()
{
    if (!bound_)
        return;
    gridFontSize_ = GetSettingsStorage().FontSize;
    CalendarGrid->Font().SetSize(gridFontSize_);
    ReadWeekdayTexts();
    const rtl::TFormatSettings& formats = GetSettingsStorage().FormatSettings;
    for (size_t i = 0; i < 12; ++i)
        monthNames_[i] = Translate(static_cast<uint32_t>(100 + i), formats.longMonthNames[i]);
    textToday_ = Translate(24000, u"Today");
    textNone_ = Translate(2030, u"<none>");
    FrameFilters1->Localize();
}

void TCalendarFrame::SetContent(bool transactions, bool events, bool balance, bool cashFlow, int cellHeight)
{
    showTransactions_ = transactions;
    showEvents_ = events;
    showBalance_ = balance;
    showCashFlow_ = cashFlow;
    // Nothing is redrawn here; the flags take effect on the next Refresh.
    cellHeight_ = cellHeight;
}

void TCalendarFrame::SetGrouping(bool categories, bool familyMembers, bool payee, bool projects)
{
    byCategory_ = categories;
    byFamily_ = familyMembers;
    byPayee_ = payee;
    byProject_ = projects;
}

void TCalendarFrame::Refresh(const std::set<uint64_t>& accounts, bool statusFilterOn, ADate first, ADate last,
                             uint64_t currencyId, int32_t status, bool eventStatusFilterOn, int32_t eventStatus)
{
    // When unbound or the database is closed, the cells of the previous fill stay as they were.
    if (!bound_ || !db_ || !db_->IsOpen())
        return;
    // The filter bar's category button follows the content.
    if (showTransactions_)
        FrameFilters1->SetCategoryKind(kelbo::dkTransaction, true, false, true, false);
    else
        FrameFilters1->SetCategoryKind(kelbo::dkEventCategories, false, true, false, true);
    // The weekday texts are read again because the database's first day of the week may have
    // changed since Localize.
    ReadWeekdayTexts();

    if (first > last)
        std::swap(first, last);
    firstDay_ = first;
    lastDay_ = last;
    currencyId_ = currencyId;
    accounts_ = accounts;

    // When the filter bar is shown, its values replace these wholly, so the status arguments are
    // then ignored.
    listpanels::TFilterBarValues filters;
    filters.transactionStatusActive = statusFilterOn;
    filters.transactionStatus = status;
    filters.eventStatusActive = eventStatusFilterOn;
    filters.eventStatus = static_cast<uint8_t>(eventStatus);
    searchText_.clear();
    if (FilterPanelShown()) {
        filters = FrameFilters1->Values();
        searchText_ = AnsiUpperCase(filters.searchText);
    }

    kelbo::TTransactions transactions;
    // The compact frame always queries both transactions and events, whatever the content flags
    // say.
    if (compact_ || showTransactions_)
        db_->QueryTransactions(transactions, currencyId_, firstDay_, lastDay_, accounts_, filters.categories,
                               filters.familyMembers, filters.payees, filters.projects, filters.tags,
                               filters.favouritesActive ? 1 : 0, filters.favouritesChecked ? 1 : 0,
                               filters.transactionStatusActive ? 1 : 0, filters.transactionStatus, 0, 0, 0);
    kelbo::TEvents events;
    if (compact_ || showEvents_)
        db_->QueryEvents(events, firstDay_, lastDay_, filters.categories, filters.familyMembers, filters.payees,
                         filters.projects, filters.tags, filters.priorityActive ? 1 : 0, filters.priority,
                         filters.eventStatusActive ? 1 : 0, filters.eventStatus, 0, 0);
    FillMonth(transactions, events);
}

void TCalendarFrame::FillMonth(const kelbo::TTransactions& transactions, const kelbo::TEvents& events)
{
    TBusyCursor busy;
    cells_.clear();
    fillToday_ = ADate::Today();

    // Whole weeks around the period.
    ADate shownFirst = firstDay_;
    // The grid widens the period to whole weeks: back to the first weekday and forward to the day
    // before it. Example: with Monday first, a period that starts on a Wednesday is shown from the
    // Monday two days earlier, and one that ends on a Friday is shown to the Sunday after it.
    while (shownFirst.DayOfWeek() != firstDayOfWeek_)
        shownFirst = ADate(shownFirst - 1);
    ADate shownLast = lastDay_;
    const int lastWeekday = (firstDayOfWeek_ + 6) % 7;
    while (shownLast.DayOfWeek() != lastWeekday)
        shownLast = ADate(shownLast + 1);

    // The cell count is therefore always a multiple of seven, one cell per shown day.
    cells_.resize(static_cast<size_t>(shownLast - shownFirst + 1));
    for (size_t i = 0; i < cells_.size(); ++i) {
        TCalendarCell& cell = cells_[i];
        cell.day = ADate(shownFirst + static_cast<int32_t>(i));
        cell.inRange = cell.day >= firstDay_ && cell.day <= lastDay_ ? 1 : 0;
        // The month name is set on the first shown cell and on each first of a month, so a month
        // that starts mid-grid is still labelled.
        if (i == 0 || cell.day.Day() == 1)
            cell.monthText = monthNames_[static_cast<size_t>(cell.day.Month())];
    }

    kelbo::TDayBalances balances;
    if (db_ && db_->IsOpen())
        db_->GetDailyBalances(accounts_, currencyId_, shownFirst, shownLast, balances, 1, 1, 1);

    auto cellOf = [&](ADate day) -> TCalendarCell* {
        const int64_t index = static_cast<int64_t>(day) - shownFirst;
        // Days outside the shown range get no cell, so their items are dropped.
        return index >= 0 && index < static_cast<int64_t>(cells_.size()) ? &cells_[static_cast<size_t>(index)]
                                                                         : nullptr;
    };
    for (const kelbo::TTransaction& t : transactions) {
        if (!Matches(searchText_, t.description))
            continue;
        TCalendarCell* cell = cellOf(t.date);
        if (!cell)
            continue;
        cell->transactions.push_back(t);
        const uint64_t group = GroupIdOf(*db_, t.tags, byCategory_, byFamily_, byPayee_, byProject_);
        // Transactions add their display amount to the group, while events below only count
        // towards it.
        cell->entryMap[group].amount += t.displayAmount;
    }
    for (const kelbo::TEvent& e : events) {
        if (!Matches(searchText_, e.name))
            continue;
        TCalendarCell* cell = cellOf(e.date);
        if (!cell)
            continue;
        cell->events.push_back(e);
        const uint64_t group = GroupIdOf(*db_, e.tags, byCategory_, byFamily_, byPayee_, byProject_);
        cell->entryMap[group].eventCount += 1;
    }

    for (TCalendarCell& cell : cells_) {
        // Days missing from the balances keep the cell's own balance, change and touched values.
        if (const auto b = balances.find(cell.day); b != balances.end()) {
            cell.balance = b->second.balance;
            cell.netChange = b->second.flow;
            cell.touched = b->second.touched;
        }
        if (cell.touched)
            cell.netChangeText = (cell.netChange > 0 ? u"+" : u"") + Amount(cell.netChange, false);
        cell.balanceText = Amount(cell.balance, true);
        cell.dayText = rtl::IntToText(cell.day.Day());
        cell.entries.reserve(cell.entryMap.size());
        for (auto& [group, entry] : cell.entryMap) {
            const kelbo::TBaseEntry* stored = db_ ? db_->FindEntry(group, kelbo::kPartDirectories) : nullptr;
            if (stored && stored->ClassCode() == kelbo::kCategoryCode) {
                kelbo::TCategory category = *static_cast<const kelbo::TCategory*>(stored);
                category.LoadTexts(*db_);
                entry.id = group;
                entry.icon = category.icon;
                entry.name = category.name;
            } else {
                entry.id = 0;
                entry.icon = 0;
                entry.name = textNone_;
            }
            cell.entries.push_back(std::move(entry));
        }
        cell.entryMap.clear();
        // The groups are ordered by absolute amount, largest first. The sort is stable, so groups
        // of equal amount, such as those holding only events, keep their order from the map.
        std::stable_sort(cell.entries.begin(), cell.entries.end(),
                         [](const TCategoryEntry& a, const TCategoryEntry& b) {
                             return std::fabs(a.amount) > std::fabs(b.amount);
                         });
    }
    CalendarGrid->SetRowCount(RowCount());
    LayoutGrid();
}

std::u16string TCalendarFrame::Amount(double value, bool symbol) const
{
    // With no open database, the amount is shown as a rounded whole number without currency; for
    // example, 12.6 shows as "13".
    return db_ && db_->IsOpen() ? db_->FormatAmount(value, currencyId_, symbol) : rtl::IntToText(std::llround(value));
}

void TCalendarFrame::ShowFilterPanel(bool visible)
{
    FilterPanel->SetVisible(visible);
    // Showing the bar moves the focus to its search. The change in height relayouts the grid
    // through its resize handler.
    if (visible)
        FrameFilters1->FocusSearch();
}

bool TCalendarFrame::FilterPanelShown() const { return FilterPanel->Visible(); }

const TCalendarFrame::TCalendarCell* TCalendarFrame::CellAt(int column, int row) const
{
    if (row < 1 || column < 0 || column > 6)
        return nullptr;
    // Row r and column c give index (r - 1) * 7 + c; for example, row 2, column 3 is cell 10. Rows
    // past the last week give null.
    const int64_t index = static_cast<int64_t>(row) * 7 + column - 7;
    return index < static_cast<int64_t>(cells_.size()) ? &cells_[static_cast<size_t>(index)] : nullptr;
}

void TCalendarFrame::OpenCell(int column, int row)
{
    const TCalendarCell* cell = CellAt(column, row);
    // Padding days outside the period do not open.
    if (!cell || !cell->inRange)
        return;
    const ADate day = cell->day;
    if (showTransactions_) {
        // When no transactions window is registered, nothing opens, but the refresh below is still
        // posted.
        if (const auto& open = TransactionsWindow().withFilter)
            open(GetParentForm(this), day, day, accounts_, currencyId_);
    } else {
        calendarpanels::ShowEventsWindow(this, day, day);
    }
    // The refresh is posted to the frame itself, so it runs after the opened window has returned;
    // Dispatch then passes it on to the host.
    PostMessage(Handle(), UM_REFRESH, 0, 0);
}

void TCalendarFrame::CalendarGridDblClick()
{
    if (pressedRow_ < 1)
        return;
    OpenCell(CalendarGrid->Col(), CalendarGrid->Row());
}

void TCalendarFrame::HandleAction(int command)
{
    // Only command 3 is handled; every other command is ignored.
    if (command == 3)
        OpenCell(CalendarGrid->Col(), CalendarGrid->Row());
}

void TCalendarFrame::FocusGrid()
{
    if (CalendarGrid->CanFocus())
        CalendarGrid->SetFocus();
}

void TCalendarFrame::Dispatch(TMessage& message)
{
    if (message.Msg == UM_REFRESH) {
        // UM_REFRESH never reaches the base class. It is forwarded only while bound, since Release
        // clears host_.
        if (bound_)
            PostMessage(host_, UM_REFRESH, 0, 0);
        return;
    }
    TFrame::Dispatch(message);
}
