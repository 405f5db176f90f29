#pragma once
// TCalendarFrame: the month grid. One row of weekday names and one row per week, each
// cell one day, whole weeks from the first day of the week. A cell shows the day's
// transactions (with the coming occurrences of scheduled transactions) or the day's
// events and tasks, one row each or summed per top-level category, family member,
// payee or project, and at its bottom the day's cash flow and the balance of the
// chosen accounts at the end of the day, in one display currency. The frame carries
// its own filter bar (TFrameFilters) in a panel above the grid.
//
// Two modes, chosen at Init: normal (the Calendar page: long weekday names, cells with
// rows of items) and compact (the Today page: short weekday names, small cells that
// only mark a day that changed the balance, has tasks or has events).
//
// The frame queries the database itself; a host sets what to show and asks for a
// period:
//
//     grid->Init(Handle(), u"CalendarView_Calendar", false);
//     grid->Localize();
//     ... on every UM_REFRESH of the host:
//     grid->SetContent(transactions, events, balance, cashFlow, cellHeight);
//     grid->SetGrouping(byCategory, byFamily, byPayee, byProject);
//     grid->Refresh(accounts, statusOn, first, last, currency, status, eventStatusOn, eventStatus);
//     grid->Release();                      // when the database closes
//
// The frame posts UM_REFRESH (0, 0) to its host after a change in its filter bar and
// after the window of a double-clicked day closed; the host then calls Refresh again.
// A double click on a day (or the Edit command) opens the transactions window of that
// day (transactions view) or the events window (events view); both come through the
// functions the program sets (shell/TransactionsWindow.h, listview/CalendarPanels.h).
// The frame keeps no settings of its own; its filter bar uses the section + "_Filters".
#include "listview/CalendarPanels.h"
#include "model/ADate.h"
#include "model/Events.h"
#include "model/Transactions.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TDataBase;
class TFrameFilters;
namespace vcl {
class TDrawGrid;
}

// Pictures of the cells (the frame's TransactionIcons, 16 by 16).
namespace CalendarIcon {
constexpr int Expense = 0, Income = 1, Transfer = 2, Overflow = 3, BalanceChanged = 5, Tasks = 6, Event = 7,
              TaskFailed = 8, TaskInProgress = 9, TaskCompleted = 10;
} // namespace CalendarIcon

// Colours of the grid (0x00BBGGRR).
namespace CalendarColor {
constexpr vcl::TColor Band = vcl::RGB(240, 240, 240);
constexpr vcl::TColor Weekend = vcl::RGB(249, 212, 212);
constexpr vcl::TColor Separator = vcl::RGB(216, 216, 216);
constexpr vcl::TColor ItemPen = vcl::RGB(224, 224, 224);
constexpr vcl::TColor Amount = vcl::RGB(0, 51, 0);
constexpr vcl::TColor CashFlow = vcl::RGB(0, 68, 0);
constexpr vcl::TColor PrintCashFlow = vcl::RGB(0, 102, 0);
constexpr vcl::TColor PrintGroup = vcl::RGB(207, 228, 254);
constexpr vcl::TColor PrintGroupAlternate = vcl::RGB(193, 219, 252);
constexpr vcl::TColor PrintGroupBorder = vcl::RGB(125, 162, 206);
} // namespace CalendarColor

// Heights of the grid's rows for the client height: the weekday row 22, the week rows
// sharing the rest without a rounding gap, none lower than the minimum cell height.
std::vector<int> CalendarRowHeights(int clientHeight, int rowCount, int minCellHeight);
// Widths of the columns sharing the client width without a rounding gap.
std::vector<int> CalendarColumnWidths(int clientWidth, int columnCount);

class TCalendarFrame : public vcl::TFrame, public calendarpanels::IMonthCalendar {
public:
    // One group of one day.
    struct TCategoryEntry {
        uint64_t id = 0; // the directory entry; 0 for "<none>"
        int32_t icon = 0;
        std::u16string name;
        double amount = 0;      // the day's transactions of the group, display currency
        int32_t eventCount = 0; // the day's events of the group
    };
    // One day.
    struct TCalendarCell {
        kelbo::ADate day;
        double balance = 0;   // the accounts' balance at the end of the day
        double netChange = 0; // the day's change of that balance
        uint8_t touched = 0;  // a transaction of the day changed a chosen account
        uint8_t inRange = 0;  // the day lies within the period
        std::u16string netChangeText, balanceText, dayText, monthText;
        kelbo::TTransactions transactions; // the day's rows of the register, in query order
        kelbo::TEvents events;             // the day's events and occurrences, in query order
        std::map<uint64_t, TCategoryEntry> entryMap; // working set of a fill; empty after it
        std::vector<TCategoryEntry> entries;         // the day's groups, largest amount first
    };

    static constexpr int kWeekdayRowHeight = 22;
    static constexpr int kBandHeight = 24;
    static constexpr int kItemHeight = 24;

    explicit TCalendarFrame(vcl::TComponent* owner);
    ~TCalendarFrame() override;

    // ---- the month grid's interface
    vcl::TControl* Control() override { return this; }
    // Binds the frame once (nothing while bound): host, section, mode, the database,
    // the filter bar (section + "_Filters"); the filter bar starts hidden.
    void Init(vcl::HWND host, const std::u16string& section, bool compact) override;
    void SetContent(bool transactions, bool events, bool balance, bool cashFlow, int cellHeight) override;
    void SetGrouping(bool categories, bool familyMembers, bool payee, bool projects) override;
    // Queries the period (ends swapped when reversed) and fills the cells; nothing
    // while unbound. While the filter bar is shown its choices replace the status
    // filters given here.
    void Refresh(const std::set<uint64_t>& accounts, bool statusFilterOn, kelbo::ADate first, kelbo::ADate last,
                 uint64_t currencyId, int32_t status, bool eventStatusFilterOn, int32_t eventStatus) override;
    // Unbinds (the filter bar too); Init may bind again.
    void Release() override;
    // Grid font size, first day of the week, weekday and month names, the filter bar.
    void Localize() override;

    // Shows or hides the filter bar (shown: the focus goes into its search box); no
    // refill.
    void ShowFilterPanel(bool visible);
    bool FilterPanelShown() const;
    // 3 (edit) opens the current cell's day as a double click does; others nothing.
    void HandleAction(int command);
    // Gives the keyboard focus to the grid.
    void FocusGrid();

    // ---- filling
    // Builds the cells of the shown weeks and fills them from the two lists.
    void FillMonth(const kelbo::TTransactions& transactions, const kelbo::TEvents& events);

    // ---- painting and printing
    // Row heights, column widths and the vertical scroll bar for the grid's size; the
    // frame's OnResize.
    void LayoutGrid();
    // Paints the cell of the grid's column and row (row 0: the weekday names) into the
    // rectangle of the canvas: the grid's OnDrawCell, which never marks the current cell.
    void PaintCell(vcl::TCanvas& canvas, int column, int row, const vcl::TRect& rect);
    // Prints the grid on the printer the caller has opened, from y down with the line
    // height a; new pages repeat the weekday header; y ends below the last row.
    void Print(int& y, int a);
    void PrintWeekdayHeader(vcl::TCanvas& canvas, int& y, int a, int columnWidth);
    void DrawCellContent(vcl::TCanvas& canvas, int a, const TCalendarCell& cell, const vcl::TRect& rect);

    // ---- interaction
    // What a double click on the cell does: nothing on the weekday row, beyond the
    // cells or on a day out of range; else the day's window, then UM_REFRESH to itself.
    void OpenCell(int column, int row);
    // The grid's OnDblClick: the clicked cell, which the click made the current one; a
    // double click on the weekday row or beside the cells opens nothing.
    void CalendarGridDblClick();

    void Dispatch(vcl::TMessage& message) override;

    // ---- state read by hosts and tests
    bool Bound() const { return bound_; }
    bool Compact() const { return compact_; }
    const std::u16string& Section() const { return section_; }
    const std::vector<TCalendarCell>& Cells() const { return cells_; }
    // The grid's row count after a fill: the weekday row and one per week.
    int RowCount() const { return static_cast<int>(cells_.size() / 7) + 1; }
    int FirstDayOfWeek() const { return firstDayOfWeek_; }
    const std::array<std::u16string, 7>& WeekdayTexts() const { return weekdayTexts_; }
    kelbo::ADate FirstDay() const { return firstDay_; }
    kelbo::ADate LastDay() const { return lastDay_; }
    const std::set<uint64_t>& Accounts() const { return accounts_; }
    uint64_t CurrencyId() const { return currencyId_; }
    const std::u16string& SearchText() const { return searchText_; }
    bool ShowsTransactions() const { return showTransactions_; }
    bool ShowsEvents() const { return showEvents_; }
    int MinCellHeight() const { return cellHeight_; }
    bool Grouped() const { return byCategory_ || byFamily_ || byPayee_ || byProject_; }
    // The font size of the grid's texts.
    int GridFontSize() const { return gridFontSize_; }
    // The cell of a grid position; null for the weekday row and beyond the cells.
    const TCalendarCell* CellAt(int column, int row) const;

    vcl::TPanel* FilterPanel = nullptr;
    TFrameFilters* FrameFilters1 = nullptr;
    vcl::TDrawGrid* CalendarGrid = nullptr;
    vcl::TImageList* TransactionIcons = nullptr;

private:
    void ReadWeekdayTexts();
    void PaintWeekday(vcl::TCanvas& canvas, int column, const vcl::TRect& rect);
    void PaintDay(vcl::TCanvas& canvas, int column, const TCalendarCell& cell, const vcl::TRect& rect);
    // The item rows of a day in the normal style, above the limit.
    void PaintItems(vcl::TCanvas& canvas, int column, const TCalendarCell& cell, const vcl::TRect& rect, int limit);
    std::u16string Amount(double value, bool symbol) const;

    vcl::HWND host_ = 0;
    bool bound_ = false;
    bool compact_ = false;
    std::u16string section_ = u"CalendarView";
    TDataBase* db_ = nullptr;
    vcl::TImageList* entryIcons_ = nullptr;

    bool showTransactions_ = false;
    bool showEvents_ = false;
    bool showBalance_ = true;
    bool showCashFlow_ = true;
    int cellHeight_ = 100;
    bool byCategory_ = false, byFamily_ = false, byPayee_ = false, byProject_ = false;

    std::set<uint64_t> accounts_;
    uint64_t currencyId_ = 0;
    kelbo::ADate firstDay_;
    kelbo::ADate lastDay_;
    std::u16string searchText_;
    int firstDayOfWeek_ = 0;
    kelbo::ADate fillToday_; // today at the last fill
    int gridFontSize_ = 10;

    std::array<std::u16string, 7> weekdayTexts_;
    std::array<std::u16string, 12> monthNames_;
    std::u16string textToday_ = u"Today";
    std::u16string textNone_ = u"<none>";

    std::vector<TCalendarCell> cells_;
    int pressedRow_ = -1; // the grid row of the last mouse press (-1 beside the cells)
};
