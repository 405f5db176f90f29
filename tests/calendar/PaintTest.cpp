// The month grid's painting on the canvas recorder (the rows that fit and the overflow
// marker, the bottom bands, dimmed rows, weekends, the compact marks) and its printing
// (row heights, repeated headers, footers, the groups).
#include "listview/SharedImages.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/TestHooks.h"
#include "tests/calendar/CalendarFixture.h"

#include <algorithm>

using namespace calendar_test;
using vcl::TCanvasOp;
using vcl::TRect;
namespace Color = CalendarColor;
namespace Icon = CalendarIcon;

namespace {

class CalendarPaint : public CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        Bind();
    }
    // The pictures of an image list drawn, by index.
    static std::vector<TCanvasOp> Images(const TRecorded& r, int index)
    {
        std::vector<TCanvasOp> out;
        for (const TCanvasOp& op : r.Of(TCanvasOp::Kind::Draw))
            if (op.text == u"CalendarIcons#" + rtl::IntToText(index))
                out.push_back(op);
        return out;
    }
    // The width of a recorded text in its font.
    static int Width(const TCanvasOp& op)
    {
        vcl::TBitmap measure(1, 1);
        measure.Canvas().Font().SetName(op.fontName);
        measure.Canvas().Font().SetSize(static_cast<int>(op.fontSize));
        measure.Canvas().Font().SetStyle(op.fontStyle);
        return measure.Canvas().TextWidth(op.text);
    }
};

// ---- rows and the overflow marker ------------------------------------------------------------

struct FitCase {
    const char* name;
    bool transactions;
    int items;
    int rowsShown;
    int markerTop; // -1: no marker
};

class CalendarRowsFit : public CalendarPaint, public testing::WithParamInterface<FitCase> {};

TEST_P(CalendarRowsFit, ShowTheRowsThatFitAndMarkTheRest)
{
    // A cell 150 high: rows from 25, 24 high. A touched day (transactions) has two
    // bands (limit 102): three rows fit; a day without a balance change (events) has
    // only the balance band (limit 126): four rows fit.
    const FitCase& c = GetParam();
    for (int i = 0; i < c.items; ++i) {
        if (c.transactions)
            AddTx({.from = checking, .amount = 10.0 + i, .date = March(5), .description = u"Item" + rtl::IntToText(i)});
        else
            AddEvent({.name = u"Item" + rtl::IntToText(i), .date = March(5)});
    }
    Fill(March(1), March(31), {}, c.transactions);
    const TRecorded r = PaintDay(March(5), TRect{0, 0, 100, 150});
    int shown = 0;
    for (const std::u16string& t : r.Texts())
        shown += t.rfind(u"Item", 0) == 0;
    EXPECT_EQ(shown, c.rowsShown);
    const std::vector<TCanvasOp> marker = Images(r, Icon::Overflow);
    if (c.markerTop < 0) {
        EXPECT_TRUE(marker.empty());
    } else {
        ASSERT_EQ(marker.size(), 1u);
        EXPECT_EQ(marker[0].at, (vcl::TPoint{3, c.markerTop}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, CalendarRowsFit,
                         testing::Values(FitCase{"ThreeTransactionsFitExactly", true, 3, 3, -1},
                                         FitCase{"FourthTransactionOverflows", true, 4, 3, 97},
                                         FitCase{"FourEventsFitExactly", false, 4, 4, -1},
                                         FitCase{"FifthEventOverflowsHigher", false, 5, 4, 119}),
                         [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// ---- the bottom bands --------------------------------------------------------------------------

struct BandsCase {
    const char* name;
    bool balance, cashFlow;
    double amount; // the day's movement of the checking account (0: none)
    bool balanceBand;
    int cashFlowTop; // -1: no cash-flow band
    vcl::TColor balanceColor, cashFlowColor, cashFlowLine;
};

class CalendarBands : public CalendarPaint, public testing::WithParamInterface<BandsCase> {};

TEST_P(CalendarBands, DrawnFromTheBottomUp)
{
    const BandsCase& c = GetParam();
    if (c.amount > 0)
        AddTx({.to = checking, .amount = c.amount, .date = March(5), .description = u"In"});
    if (c.amount < 0)
        AddTx({.from = checking, .amount = 2000, .date = March(5), .description = u"Out"});
    grid->SetContent(true, false, c.balance, c.cashFlow, 80);
    grid->Refresh({checking}, false, March(1), March(31), usd, 0, false, 0);
    const DayCell& cell = CellOf(March(5));
    const TRecorded r = PaintDay(March(5), TRect{0, 0, 100, 150});

    const TCanvasOp balance = r.Text(cell.balanceText);
    EXPECT_EQ(!balance.text.empty(), c.balanceBand);
    if (c.balanceBand) {
        EXPECT_EQ(balance.rect, (TRect{1, 126, 100, 150}));
        EXPECT_EQ(balance.fontColor, c.balanceColor);
    }
    const TCanvasOp flow = cell.netChangeText.empty() ? TCanvasOp{} : r.Text(cell.netChangeText);
    EXPECT_EQ(!flow.text.empty(), c.cashFlowTop >= 0);
    if (c.cashFlowTop >= 0) {
        EXPECT_EQ(flow.rect, (TRect{1, c.cashFlowTop, 100, c.cashFlowTop + 24}));
        EXPECT_EQ(flow.fontColor, c.cashFlowColor);
        // Its line runs along the band's top from the right edge to just left of the text.
        bool line = false;
        for (const TCanvasOp& op : r.Of(TCanvasOp::Kind::Line))
            line = line || (op.points.size() == 2 && op.points[0] == vcl::TPoint{99, c.cashFlowTop} &&
                            op.penColor == c.cashFlowLine);
        EXPECT_TRUE(line);
    }
}

constexpr vcl::TColor kGreen = vcl::RGB(0, 68, 0);
INSTANTIATE_TEST_SUITE_P(
    Cells, CalendarBands,
    testing::Values(
        BandsCase{"BothOnATouchedDay", true, true, 50, true, 102, vcl::clBlack, kGreen, Color::Separator},
        BandsCase{"NegativeBalanceAndFlow", true, true, -1, true, 102, vcl::clMaroon, vcl::clMaroon,
                  Color::Separator},
        BandsCase{"UntouchedDayHasOnlyAGreyBalance", true, true, 0, true, -1, vcl::clGray, 0, 0},
        BandsCase{"CashFlowAloneAtTheBottom", false, true, 50, false, 126, 0, kGreen, vcl::clGray},
        BandsCase{"NeitherBand", false, false, 50, false, -1, 0, 0, 0}),
    [](const testing::TestParamInfo<BandsCase>& info) { return std::string(info.param.name); });

// Amounts too wide for a narrow cell keep their beginning and end with "…" (a number
// never loses the digits at its front); the balance band likewise.
TEST_F(CalendarPaint, AmountsTooWideKeepTheirFirstDigits)
{
    AddTx({.to = checking, .amount = 99999999999.0, .date = March(5), .description = u"Windfall"});
    grid->SetContent(true, false, true, true, 80);
    grid->Refresh({checking}, false, March(1), March(31), usd, 0, false, 0);
    const DayCell& cell = CellOf(March(5));
    const std::u16string amount = db().FormatAmount(99999999999.0, usd, false);
    for (const std::u16string& whole : {amount, cell.balanceText, cell.netChangeText}) {
        SCOPED_TRACE(rtl::ToUtf8(whole));
        const TRecorded wide = PaintDay(March(5), TRect{0, 0, 400, 150});
        EXPECT_FALSE(wide.Text(whole).text.empty()) << "whole where there is room";
        const TRecorded narrow = PaintDay(March(5), TRect{0, 0, 60, 150});
        EXPECT_TRUE(narrow.Text(whole).text.empty());
        bool cut = false;
        for (const std::u16string& t : narrow.Texts())
            cut = cut || (t.size() >= 2 && t.back() == u'\u2026' && whole.rfind(t.substr(0, t.size() - 1), 0) == 0);
        EXPECT_TRUE(cut) << "its beginning and the mark";
    }
}

// ---- dimmed rows -------------------------------------------------------------------------------------

TEST_F(CalendarPaint, UnclearedUpToTodayAndOccurrencesAreDimmed)
{
    AddTx({.from = checking, .amount = 5, .date = March(15), .description = u"Today pending",
           .status = kelbo::tsUncleared});
    AddTx({.from = checking, .amount = 5, .date = March(16), .description = u"Tomorrow pending",
           .status = kelbo::tsUncleared});
    AddTx({.from = checking, .amount = 5, .date = March(16), .description = u"Tomorrow cleared"});
    AddSchedule({.from = checking, .amount = 5, .description = u"Coming"}, March(20));
    Fill(March(1), March(31));
    struct Case {
        ADate day;
        std::u16string text;
        vcl::TColor color;
    };
    for (const Case& c : {Case{March(15), u"Today pending", vcl::clGray},
                          Case{March(16), u"Tomorrow pending", vcl::clBlack},
                          Case{March(16), u"Tomorrow cleared", vcl::clBlack},
                          Case{March(20), u"Coming", vcl::clGray}}) {
        const TRecorded r = PaintDay(c.day, TRect{0, 0, 150, 300});
        EXPECT_EQ(r.Text(c.text).fontColor, c.color) << rtl::ToUtf8(c.text);
    }
    // The amount is dimmed with its row; an expense otherwise is maroon.
    const TRecorded r = PaintDay(March(16), TRect{0, 0, 150, 300});
    EXPECT_EQ(r.Text(u"-" + Money(5)).fontColor, vcl::clMaroon);
    // The pictures: an expense (source account set).
    EXPECT_EQ(Images(r, Icon::Expense).size(), 2u);
}

// ---- weekends, today, days out of range ----------------------------------------------------------

TEST_F(CalendarPaint, WeekendsWhateverTheFirstDayOfTheWeek)
{
    for (int first = 0; first < 7; ++first) {
        db().header.firstDayOfWeek = static_cast<uint8_t>(first);
        Fill(March(4), March(17));
        for (int i = 0; i < 14; ++i) {
            const DayCell& cell = grid->Cells()[static_cast<size_t>(i)];
            if (!cell.inRange)
                continue;
            const TRecorded r = PaintCell(i % 7, i / 7 + 1, TRect{0, 0, 100, 100});
            vcl::TColor band = 0;
            for (const TCanvasOp& op : r.Of(TCanvasOp::Kind::FillRect))
                if (op.rect == TRect{0, 0, 100, 24})
                    band = op.brushColor;
            const vcl::TColor expected = cell.day == March(15) ? vcl::clHighlight
                                         : cell.day.DayOfWeek() >= 5 ? Color::Weekend
                                                                     : vcl::clBtnFace;
            EXPECT_EQ(band, expected) << "first day " << first << ", " << cell.day.Day() << " March";
        }
    }
}

TEST_F(CalendarPaint, TodayAndDaysOutOfRange)
{
    AddTx({.from = checking, .amount = 5, .date = March(4), .description = u"Before"});
    Fill(March(5), March(31));
    // Today: its band in the highlight colour, the "Today" text in the window colour.
    TRecorded r = PaintDay(March(15), TRect{0, 0, 100, 100});
    EXPECT_EQ(r.Text(u"Today").fontColor, vcl::clWindow);
    EXPECT_EQ(r.Text(u"15").fontColor, vcl::clWindow);
    EXPECT_EQ(r.Text(u"15").fontSize, 12);
    EXPECT_EQ(r.Text(u"15").fontStyle, vcl::fsBold);
    // The 4th lies before the period (the first cell, so it names the month): grey day
    // and month texts on the button face, nothing else (no items, no bands).
    r = PaintDay(March(4), TRect{0, 0, 100, 100});
    EXPECT_EQ(r.Texts(), (std::vector<std::u16string>{u"4", u"March"}));
    EXPECT_EQ(r.Text(u"4").fontColor, vcl::clGray);
    EXPECT_EQ(r.Text(u"March").fontStyle, 0);
    EXPECT_EQ(r.Of(TCanvasOp::Kind::FillRect).front().brushColor, vcl::clBtnFace);
    EXPECT_TRUE(r.Of(TCanvasOp::Kind::Draw).empty());
}

TEST_F(CalendarPaint, WeekdayRowIsCentredWithALastColumnEdge)
{
    Fill(March(1), March(31));
    TRecorded r = PaintCell(2, 0, TRect{0, 0, 100, 22});
    const TCanvasOp text = r.Text(u"Wednesday");
    ASSERT_FALSE(text.text.empty());
    EXPECT_EQ(text.at.X, (100 - Width(text)) / 2);
    EXPECT_EQ(text.fontColor, vcl::clBlack);
    const size_t lines = r.Of(TCanvasOp::Kind::Line).size();
    r = PaintCell(6, 0, TRect{0, 0, 100, 22});
    EXPECT_EQ(r.Of(TCanvasOp::Kind::Line).size(), lines + 1);
    EXPECT_TRUE(r.HasText(u"Sunday"));
    // Beyond the cells nothing is painted.
    r = PaintCell(0, grid->RowCount(), TRect{0, 0, 100, 100});
    EXPECT_TRUE(r.ops.empty());
}

TEST_F(CalendarPaint, GroupRowsShowNameFigureAndPicture)
{
    AddTx({.from = checking, .amount = 50, .date = March(5), .description = u"Bread", .category = groceries});
    AddTx({.to = checking, .amount = 30, .date = March(5), .description = u"Pay", .category = salary});
    grid->SetGrouping(true, false, false, false);
    Fill(March(1), March(31));
    const TRecorded r = PaintDay(March(5), TRect{0, 0, 200, 200});
    const TCanvasOp food = r.Text(u"Food");
    EXPECT_EQ(food.at.X, 1 + 28);
    // The name is clipped short of the figure at the row's right.
    const TCanvasOp figure = r.Text(u"-" + Money(50));
    EXPECT_EQ(figure.at.X, 200 - Width(figure) - 4);
    EXPECT_EQ(food.rect.Right, 200 - Width(figure) - 12);
    EXPECT_EQ(r.Text(u"-" + Money(50)).fontColor, vcl::clMaroon);
    EXPECT_EQ(r.Text(Money(30)).fontColor, Color::Amount);
    // Food comes first (the larger amount), one row lower Salary.
    EXPECT_EQ(r.Text(u"Salary").at.Y - food.at.Y, 24);
}

TEST_F(CalendarPaint, TheGridPaintsItsCellsWithoutMarkingTheCurrentOne)
{
    host->SetBounds(0, 0, 722, 600);
    Fill(March(1), March(31));
    vcl::TDrawGrid& g = *grid->CalendarGrid;
    ASSERT_TRUE(g.FocusCell(3, 2)); // 7 March
    // The grid's painter draws on the grid's canvas, as while it paints itself.
    TRecorded r;
    r.Attach(*g.Canvas());
    g.PaintGrid(*g.Canvas(), TRect{0, 0, g.ClientWidth(), g.ClientHeight()});
    g.Canvas()->SetRecorder(nullptr);
    for (const char16_t* day : {u"Monday", u"Sunday", u"26", u"1", u"15", u"31", u"Today"})
        EXPECT_TRUE(r.HasText(day)) << rtl::ToUtf8(day);
    // The only highlight is today's band.
    int highlights = 0;
    for (const TCanvasOp& op : r.Of(TCanvasOp::Kind::FillRect))
        highlights += op.brushColor == vcl::clHighlight;
    EXPECT_EQ(highlights, 1);
}

// ---- compact style ------------------------------------------------------------------------------------

TEST_F(CalendarPaint, CompactCellsOnlyMarkTheDay)
{
    grid->Release();
    Bind(true);
    AddTx({.from = checking, .amount = 5, .date = March(5), .description = u"Paid"});
    AddEvent({.name = u"Call", .date = March(5), .task = 1});
    AddEvent({.name = u"Party", .date = March(5)});
    AddEvent({.name = u"Only a task", .date = March(6), .task = 1});
    grid->SetContent(false, false, false, false, 40);
    grid->SetGrouping(true, false, false, false);
    grid->Refresh({}, false, March(1), March(31), usd, 0, false, 0);

    TRecorded r = PaintDay(March(5), TRect{0, 0, 60, 50});
    EXPECT_EQ(r.Texts(), std::vector<std::u16string>{u"5"});
    ASSERT_EQ(Images(r, Icon::BalanceChanged).size(), 1u);
    EXPECT_EQ(Images(r, Icon::BalanceChanged)[0].at, (vcl::TPoint{5, 5}));
    ASSERT_EQ(Images(r, Icon::Tasks).size(), 1u);
    EXPECT_EQ(Images(r, Icon::Tasks)[0].at, (vcl::TPoint{5, 30}));
    ASSERT_EQ(Images(r, Icon::Event).size(), 1u);
    EXPECT_EQ(Images(r, Icon::Event)[0].at, (vcl::TPoint{40, 30}));

    r = PaintDay(March(6), TRect{0, 0, 60, 50});
    EXPECT_TRUE(Images(r, Icon::BalanceChanged).empty());
    EXPECT_EQ(Images(r, Icon::Tasks).size(), 1u);
    EXPECT_TRUE(Images(r, Icon::Event).empty());

    // A weekend day fills the whole cell; today takes the highlight.
    r = PaintDay(March(9), TRect{0, 0, 60, 50});
    EXPECT_EQ(r.Of(TCanvasOp::Kind::FillRect).front().brushColor, Color::Weekend);
    r = PaintDay(March(15), TRect{0, 0, 60, 50});
    EXPECT_EQ(r.Of(TCanvasOp::Kind::FillRect).front().brushColor, vcl::clHighlight);
    EXPECT_EQ(r.Text(u"15").fontStyle, 0);
}

// ---- printing -------------------------------------------------------------------------------------------

class CalendarPrint : public CalendarPaint {
protected:
    std::vector<TCanvasOp> ops;
    int pages = 0;

    void PrintGrid(int& y, int a)
    {
        vcl::TPrinter* printer = vcl::Printer();
        printer->SetTitle(u"Calendar");
        ASSERT_TRUE(printer->BeginDoc());
        printer->Canvas().SetRecorder([this](const TCanvasOp& op) { ops.push_back(op); });
        grid->Print(y, a);
        printer->Canvas().SetRecorder(nullptr);
        pages = printer->PageNumber();
        printer->EndDoc();
    }
    int Count(const std::u16string& text) const
    {
        return static_cast<int>(
            std::count_if(ops.begin(), ops.end(), [&](const TCanvasOp& op) { return op.text == text; }));
    }
};

TEST_F(CalendarPrint, ShortPagesTakeRowsOfFiveLinesAndRepeatTheHeader)
{
    // A year of weeks does not fit one page: rows of 5 * 10, pages that start with the
    // weekday header again; Print closes every page but the last with its footer.
    Fill(ADate::FromYmd(2024, 0, 1), ADate::FromYmd(2024, 11, 29));
    int y = 10;
    PrintGrid(y, 10);
    ASSERT_GT(pages, 1);
    EXPECT_EQ(Count(u"Monday"), pages);
    EXPECT_EQ(Count(u"- 1 -"), 1);
    int footers = 0;
    for (const TCanvasOp& op : ops)
        footers += op.text.rfind(u"- ", 0) == 0;
    EXPECT_EQ(footers, pages - 1);
    // Every day's box is 50 high and a seventh of the page less the margins wide.
    const int w = (vcl::Printer()->PageWidth() - 20) / 7;
    int boxes = 0;
    for (const TCanvasOp& op : ops)
        if (op.kind == TCanvasOp::Kind::Rectangle && op.rect.Height() == 50) {
            ++boxes;
            EXPECT_EQ(op.rect.Width(), w);
        }
    EXPECT_EQ(boxes, static_cast<int>(grid->Cells().size()));
    // The first row starts below the header (1.5 lines); y ends below the last row.
    int firstTop = -1, lastBottom = -1;
    for (const TCanvasOp& op : ops)
        if (op.kind == TCanvasOp::Kind::Rectangle && op.rect.Height() == 50) {
            if (firstTop < 0)
                firstTop = op.rect.Top;
            lastBottom = op.rect.Bottom;
        }
    EXPECT_EQ(firstTop, 25);
    EXPECT_EQ(y, lastBottom);
}

TEST_F(CalendarPrint, TallPagesShareTheHeightAmongTheWeeks)
{
    AddTx({.from = checking, .amount = 50, .date = March(5), .description = u"Bread", .category = groceries});
    Fill(March(1), March(31));
    int y = 10;
    PrintGrid(y, 10);
    EXPECT_EQ(pages, 1);
    const int h = (vcl::Printer()->PageHeight() - 25 - 15) / 5;
    EXPECT_EQ(y, 25 + 5 * h);
    // No "Today" text in print; the month names stay.
    EXPECT_EQ(Count(u"Today"), 0);
    EXPECT_EQ(Count(u"March"), 1);
    EXPECT_EQ(Count(u"Bread"), 1);
    // The 5th, the only day that moved: its row and its cash flow.
    EXPECT_EQ(Count(grid->Cells()[8].netChangeText), 2);
    EXPECT_EQ(Count(grid->Cells()[8].balanceText), 27);  // from the 5th to the 31st
}

TEST_F(CalendarPrint, GroupsPrintInAlternatingBoxes)
{
    AddTx({.from = checking, .amount = 50, .date = March(5), .description = u"Bread", .category = groceries,
           .project = trip});
    AddTx({.from = checking, .amount = 20, .date = March(5), .description = u"Rent", .category = home});
    struct Case {
        std::array<bool, 4> grouping;
        std::vector<std::u16string> names;
    };
    for (const Case& c : {Case{{true, false, false, false}, {u"Food", u"Home"}},
                          Case{{false, false, false, true}, {u"Trip", u"<none>"}}}) {
        ops.clear();
        grid->SetGrouping(c.grouping[0], c.grouping[1], c.grouping[2], c.grouping[3]);
        Fill(March(1), March(31));
        int y = 10;
        PrintGrid(y, 10);
        std::vector<vcl::TColor> fills;
        for (const TCanvasOp& op : ops)
            if (op.kind == TCanvasOp::Kind::Rectangle && op.penColor == Color::PrintGroupBorder)
                fills.push_back(op.brushColor);
        EXPECT_EQ(fills, (std::vector<vcl::TColor>{Color::PrintGroup, Color::PrintGroupAlternate}));
        for (const std::u16string& name : c.names)
            EXPECT_EQ(Count(name), 1) << rtl::ToUtf8(name);
        EXPECT_EQ(Count(u"Bread"), 0);
    }
}

TEST_F(CalendarPrint, UnclearedRowsAreStruckThrough)
{
    AddTx({.from = checking, .amount = 5, .date = March(12), .description = u"Pending",
           .status = kelbo::tsUncleared});
    AddEvent({.name = u"Done", .date = March(12), .task = 1, .status = kelbo::esCompleted});
    Fill(March(1), March(31));
    int y = 10;
    PrintGrid(y, 10);
    for (const TCanvasOp& op : ops)
        if (op.text == u"Pending") {
            EXPECT_EQ(op.fontColor, vcl::clGray);
            EXPECT_EQ(op.fontStyle, vcl::fsStrikeOut);
        }
    EXPECT_EQ(Count(u"Pending"), 1);
    ops.clear();
    Fill(March(1), March(31), {}, false);
    y = 10;
    PrintGrid(y, 10);
    ASSERT_EQ(Count(u"Done"), 1);
    for (const TCanvasOp& op : ops)
        if (op.text == u"Done") {
            EXPECT_EQ(op.fontStyle, vcl::fsStrikeOut);
        }
}

} // namespace
