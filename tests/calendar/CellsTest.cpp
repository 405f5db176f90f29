// The month grid's cells and their filling: the shown weeks for any period and first
// day of the week, the groups of a day and their order, the search and the filter bar,
// the compact mode, the cash-flow and balance texts, and the layout of rows and columns.
#include "platform/vcl/Grids.h"
#include "platform/vcl/TestHooks.h"
#include "tests/calendar/CalendarFixture.h"

#include <string>

using namespace calendar_test;

namespace {

// ---- the shown weeks -----------------------------------------------------------------------

struct WeeksCase {
    const char* name;
    ADate first, last;
    int firstDayOfWeek; // as stored in the database header
    size_t cells;
    ADate firstShown;
    std::vector<int> outOfRange; // cell indexes
};

class CalendarWeeks : public CalendarTest, public testing::WithParamInterface<WeeksCase> {};

TEST_P(CalendarWeeks, CoverWholeWeeksAroundThePeriod)
{
    const WeeksCase& c = GetParam();
    db().header.firstDayOfWeek = static_cast<uint8_t>(c.firstDayOfWeek);
    Bind();
    Fill(c.first, c.last);

    const auto& cells = grid->Cells();
    ASSERT_EQ(cells.size(), c.cells);
    EXPECT_EQ(grid->RowCount(), static_cast<int>(c.cells / 7) + 1);
    EXPECT_EQ(cells.front().day, c.firstShown);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].day, ADate(c.firstShown + static_cast<int32_t>(i)));
        const bool out = std::find(c.outOfRange.begin(), c.outOfRange.end(), static_cast<int>(i)) != c.outOfRange.end();
        EXPECT_EQ(cells[i].inRange, out ? 0 : 1) << "cell " << i;
        EXPECT_EQ(cells[i].dayText, rtl::IntToText(cells[i].day.Day()));
        // A month name on the first cell and on every 1st only.
        const bool named = i == 0 || cells[i].day.Day() == 1;
        EXPECT_EQ(cells[i].monthText.empty(), !named) << "cell " << i;
    }
    // Reversed ends are kept the right way round.
    EXPECT_LE(grid->FirstDay(), grid->LastDay());
}

// March 2024 begins on a Friday; the 6th is a Wednesday, the 12th a Tuesday.
INSTANTIATE_TEST_SUITE_P(
    Periods, CalendarWeeks,
    testing::Values(WeeksCase{"WednesdayToTuesday", March(6), March(12), 0, 14, March(4), {0, 1, 9, 10, 11, 12, 13}},
                    WeeksCase{"WeekBoundaries", March(4), March(17), 0, 14, March(4), {}},
                    WeeksCase{"OneDay", March(15), March(15), 0, 7, March(11), {0, 1, 2, 3, 5, 6}},
                    WeeksCase{"StoredNineIsMonday", March(6), March(12), 9, 14, March(4), {0, 1, 9, 10, 11, 12, 13}},
                    WeeksCase{"StoredMinusOneIsMonday", March(6), March(12), -1, 14, March(4),
                              {0, 1, 9, 10, 11, 12, 13}},
                    WeeksCase{"SundayFirst", March(6), March(12), 6, 14, March(3), {0, 1, 2, 10, 11, 12, 13}},
                    WeeksCase{"ReversedEnds", March(12), March(6), 0, 14, March(4), {0, 1, 9, 10, 11, 12, 13}},
                    WeeksCase{"WholeMonth", March(1), March(31), 0, 35, ADate::FromYmd(2024, 1, 26), {0, 1, 2, 3}}),
    [](const testing::TestParamInfo<WeeksCase>& info) { return std::string(info.param.name); });

TEST_F(CalendarTest, MonthNamesAndWeekdayTextsFollowTheFirstDayOfTheWeek)
{
    db().header.firstDayOfWeek = 6; // Sunday
    Bind();
    Fill(March(1), March(31));
    EXPECT_EQ(grid->FirstDayOfWeek(), 6);
    EXPECT_EQ(grid->WeekdayTexts().front(), u"Sunday");
    EXPECT_EQ(grid->WeekdayTexts().back(), u"Saturday");
    EXPECT_EQ(grid->Cells().front().monthText, u"February");
    EXPECT_EQ(CellOf(March(1)).monthText, u"March");
    EXPECT_EQ(CellOf(March(2)).monthText, u"");

    // The compact mode uses the short names.
    grid->Release();
    Bind(true);
    Fill(March(1), March(31));
    EXPECT_EQ(grid->WeekdayTexts().front(), u"Sun");
}

// ---- groups ------------------------------------------------------------------------------------

TEST_F(CalendarTest, GroupsSumTheTopLevelEntryInOrderOfMagnitude)
{
    Bind();
    // Sub-categories of Food form one group; Home and Salary groups of their own.
    AddTx({.from = checking, .amount = 30, .date = March(5), .description = u"Bread", .category = groceries});
    AddTx({.from = checking, .amount = 20, .date = March(5), .description = u"Lunch", .category = dining});
    AddTx({.to = checking, .amount = 30, .date = March(5), .description = u"Bonus", .category = salary});
    AddTx({.from = checking, .amount = 20, .date = March(6), .description = u"Rent", .category = home});
    AddTx({.to = checking, .amount = 20, .date = March(6), .description = u"Pay", .category = salary});
    AddTx({.from = checking, .amount = 5, .date = March(7), .description = u"Nothing"});
    grid->SetGrouping(true, false, false, false);
    Fill(March(1), March(31));

    auto entries = [&](ADate day) {
        std::vector<std::pair<std::u16string, double>> out;
        for (const auto& e : CellOf(day).entries)
            out.push_back({e.name, e.amount});
        return out;
    };
    // -50 before 30.
    using Entries = std::vector<std::pair<std::u16string, double>>;
    EXPECT_EQ(entries(March(5)), (Entries{{u"Food", -50}, {u"Salary", 30}}));
    // 20 and -20: ascending ids (Salary was made before Home).
    ASSERT_LT(salary, home);
    EXPECT_EQ(entries(March(6)), (Entries{{u"Salary", 20}, {u"Home", -20}}));
    // Without a category: "<none>", id 0, no icon.
    ASSERT_EQ(CellOf(March(7)).entries.size(), 1u);
    EXPECT_EQ(CellOf(March(7)).entries[0].name, u"<none>");
    EXPECT_EQ(CellOf(March(7)).entries[0].id, 0u);
    EXPECT_EQ(CellOf(March(5)).entries[0].icon, 1); // Food's icon
    // The day keeps every row of the register in query order.
    EXPECT_EQ(CellOf(March(5)).transactions.size(), 3u);
    EXPECT_TRUE(CellOf(March(5)).entryMap.empty());
}

TEST_F(CalendarTest, EachGroupingTakesItsOwnDirectory)
{
    Bind();
    AddTx({.from = checking, .amount = 10, .date = March(5), .description = u"A", .category = groceries,
           .payee = shop, .member = bob, .project = trip});
    struct Case {
        std::array<bool, 4> grouping;
        std::u16string name;
    };
    for (const Case& c : {Case{{true, false, false, false}, u"Food"}, Case{{false, true, false, false}, u"Bob"},
                          Case{{false, false, true, false}, u"Corner shop"},
                          Case{{false, false, false, true}, u"Trip"}}) {
        grid->SetGrouping(c.grouping[0], c.grouping[1], c.grouping[2], c.grouping[3]);
        Fill(March(1), March(31));
        ASSERT_EQ(CellOf(March(5)).entries.size(), 1u);
        EXPECT_EQ(CellOf(March(5)).entries[0].name, c.name);
    }
    // No grouping: one "<none>" entry holding the whole day.
    grid->SetGrouping(false, false, false, false);
    Fill(March(1), March(31));
    ASSERT_EQ(CellOf(March(5)).entries.size(), 1u);
    EXPECT_EQ(CellOf(March(5)).entries[0].name, u"<none>");
    EXPECT_DOUBLE_EQ(CellOf(March(5)).entries[0].amount, -10);
}

TEST_F(CalendarTest, EventsCountPerGroup)
{
    Bind();
    AddEvent({.name = u"Check-up", .date = March(8), .category = doctor});
    AddEvent({.name = u"Dentist", .date = March(8), .task = 1, .category = appointments});
    AddEvent({.name = u"Party", .date = March(8)});
    grid->SetGrouping(true, false, false, false);
    Fill(March(1), March(31), {}, false);
    const DayCell& cell = CellOf(March(8));
    EXPECT_EQ(cell.events.size(), 3u);
    ASSERT_EQ(cell.entries.size(), 2u);
    // Equal magnitude (no amounts): ascending group ids, "<none>" (0) first.
    EXPECT_EQ(cell.entries[0].name, u"<none>");
    EXPECT_EQ(cell.entries[0].eventCount, 1);
    EXPECT_EQ(cell.entries[1].name, u"Appointments");
    EXPECT_EQ(cell.entries[1].eventCount, 2);
    // The transactions view left the events out.
    EXPECT_TRUE(cell.transactions.empty());
}

// ---- search, filter bar and status filters -----------------------------------------------------------

TEST_F(CalendarTest, FilterBarReplacesThePageFiltersWhileShown)
{
    Bind();
    AddTx({.from = checking, .amount = 10, .date = March(5), .description = u"Weekly RENT share"});
    AddTx({.from = checking, .amount = 20, .date = March(5), .description = u"Groceries",
           .status = kelbo::tsUncleared});

    auto shown = [&] {
        std::vector<std::u16string> out;
        for (const auto& t : CellOf(March(5)).transactions)
            out.push_back(t.description);
        return out;
    };
    // Hidden bar: the page's status filter (cleared) applies, a search typed in the
    // hidden bar does not.
    grid->FrameFilters1->EdSearch->SetText(u"rent");
    grid->SetContent(true, false, true, true, 80);
    grid->Refresh({}, true, March(1), March(31), usd, 1, false, 0);
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"Weekly RENT share"}));
    EXPECT_EQ(grid->SearchText(), u"");

    // Shown bar: the search (any case, anywhere) applies, the page's status filter not.
    grid->ShowFilterPanel(true);
    grid->Refresh({}, true, March(1), March(31), usd, 2, false, 0);
    EXPECT_EQ(grid->SearchText(), u"RENT");
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"Weekly RENT share"}));
    grid->FrameFilters1->EdSearch->SetText(u"");
    grid->Refresh({}, true, March(1), March(31), usd, 2, false, 0);
    EXPECT_EQ(shown().size(), 2u);

    // The filter bar's category kind follows the content.
    EXPECT_EQ(grid->FrameFilters1->CategoryKind(), kelbo::dkTransaction);
    grid->SetContent(false, true, true, true, 80);
    grid->Refresh({}, false, March(1), March(31), usd, 0, false, 0);
    EXPECT_EQ(grid->FrameFilters1->CategoryKind(), kelbo::dkEventCategories);
}

TEST_F(CalendarTest, EventStatusFilterOfThePage)
{
    Bind();
    AddEvent({.name = u"Open", .date = March(8), .task = 1});
    AddEvent({.name = u"Done", .date = March(8), .task = 1, .status = kelbo::esCompleted});
    grid->SetContent(false, true, true, true, 80);
    grid->Refresh({}, false, March(1), March(31), usd, 0, true, kelbo::esCompleted);
    ASSERT_EQ(CellOf(March(8)).events.size(), 1u);
    EXPECT_EQ(CellOf(March(8)).events[0].name, u"Done");
}

TEST_F(CalendarTest, CompactModeRunsBothQueries)
{
    Bind(true);
    AddTx({.from = checking, .amount = 10, .date = March(5), .description = u"Paid"});
    AddEvent({.name = u"Visit", .date = March(5)});
    grid->SetContent(true, false, false, false, 40);
    grid->Refresh({}, false, March(1), March(31), usd, 0, false, 0);
    EXPECT_EQ(CellOf(March(5)).transactions.size(), 1u);
    EXPECT_EQ(CellOf(March(5)).events.size(), 1u);

    // The normal mode runs only the query of its content.
    grid->Release();
    Bind(false);
    grid->SetContent(true, false, false, false, 40);
    grid->Refresh({}, false, March(1), March(31), usd, 0, false, 0);
    EXPECT_EQ(CellOf(March(5)).transactions.size(), 1u);
    EXPECT_TRUE(CellOf(March(5)).events.empty());
}

TEST_F(CalendarTest, UnboundFrameDoesNothing)
{
    AddTx({.from = checking, .amount = 10, .date = March(5), .description = u"Paid"});
    Fill(March(1), March(31));
    EXPECT_TRUE(grid->Cells().empty());
    // Its filter bar's refreshes are dropped, not passed on.
    vcl::PostMessage(grid->Handle(), UM_REFRESH, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_REFRESH), 0);
    Bind();
    vcl::PostMessage(grid->Handle(), UM_REFRESH, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
}

// ---- cash flow and balance -----------------------------------------------------------------------

TEST_F(CalendarTest, CashFlowAndBalanceTexts)
{
    Bind();
    AddTx({.from = checking, .amount = 40, .date = March(4), .description = u"Out"});
    AddTx({.to = checking, .amount = 100, .date = March(5), .description = u"In"});
    AddTx({.from = checking, .amount = 30, .date = March(6), .description = u"Out again"});
    AddTx({.to = checking, .amount = 30, .date = March(6), .description = u"In again"});
    // Another account's movement does not touch the chosen one.
    AddTx({.from = savings, .amount = 7, .date = March(7), .description = u"Elsewhere"});
    // An uncleared one up to today counts neither in the balance nor as a change.
    AddTx({.from = checking, .amount = 500, .date = March(8), .description = u"Pending",
           .status = kelbo::tsUncleared});
    Fill(March(1), March(31), {checking});

    struct Case {
        ADate day;
        uint8_t touched;
        std::u16string net;
        double balance;
    };
    for (const Case& c : {Case{March(3), 0, u"", 1000}, Case{March(4), 1, u"-" + Money(40), 960},
                          Case{March(5), 1, u"+" + Money(100), 1060}, Case{March(6), 1, Money(0), 1060},
                          Case{March(7), 0, u"", 1060}, Case{March(8), 0, u"", 1060}}) {
        const DayCell& cell = CellOf(c.day);
        EXPECT_EQ(cell.touched, c.touched) << c.day.Day();
        EXPECT_EQ(cell.netChangeText, c.net) << c.day.Day();
        EXPECT_DOUBLE_EQ(cell.balance, c.balance) << c.day.Day();
        EXPECT_EQ(cell.balanceText, Money(c.balance, true)) << c.day.Day();
    }
    // The days before the period carry the balance too.
    EXPECT_EQ(grid->Cells().front().day, ADate::FromYmd(2024, 1, 26));
    EXPECT_DOUBLE_EQ(grid->Cells().front().balance, 1000);
}

TEST_F(CalendarTest, FillPostsDueScheduledItems)
{
    Bind();
    // A weekly schedule that began before today: its due occurrences are posted by the
    // fill, the coming ones shown as occurrences.
    const uint64_t schedule =
        AddSchedule({.from = checking, .amount = 15, .description = u"Weekly"}, March(1));
    Fill(March(1), March(31), {checking});
    int posted = 0;
    for (const auto& [id, e] : db().PartitionEntries(kelbo::kPartTransactions))
        posted += e->ClassCode() == kelbo::kTransactionCode;
    EXPECT_EQ(posted, 3); // the 1st, 8th and 15th
    EXPECT_EQ(CellOf(March(22)).transactions.size(), 1u);
    EXPECT_TRUE(CellOf(March(22)).transactions[0].occurrence);
    EXPECT_EQ(CellOf(March(22)).transactions[0].scheduledId, schedule);
    EXPECT_EQ(CellOf(March(22)).touched, 1);
}

// ---- layout ---------------------------------------------------------------------------------------

TEST_F(CalendarTest, GridRowsFillItsHeightOrScrollAtTheMinimum)
{
    Bind();
    host->SetBounds(0, 0, 722, 600);
    vcl::TDrawGrid& g = *grid->CalendarGrid;
    Fill(March(1), March(31)); // five weeks
    ASSERT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.ColCount(), 7);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.GridLineWidth(), 0);
    EXPECT_EQ(g.ScrollBars(), vcl::TScrollStyle::ssNone);
    const std::vector<int> expected = CalendarRowHeights(g.ClientHeight(), 6, 80);
    int total = 0;
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(g.RowHeights(r), expected[static_cast<size_t>(r)]);
        total += g.RowHeights(r);
    }
    EXPECT_EQ(total, g.ClientHeight());
    int width = 0;
    for (int c = 0; c < 7; ++c)
        width += g.ColWidths(c);
    EXPECT_EQ(width, g.ClientWidth());

    // A very low grid: every week row keeps the minimum height and the bar shows.
    host->SetBounds(0, 0, 722, 200);
    EXPECT_EQ(g.ScrollBars(), vcl::TScrollStyle::ssVertical);
    for (int r = 1; r < 6; ++r)
        EXPECT_EQ(g.RowHeights(r), 80);
    EXPECT_LT(g.ClientWidth(), 722);
    width = 0;
    for (int c = 0; c < 7; ++c)
        width += g.ColWidths(c);
    EXPECT_EQ(width, g.ClientWidth());
    // Tall again: no bar.
    host->SetBounds(0, 0, 722, 700);
    EXPECT_EQ(g.ScrollBars(), vcl::TScrollStyle::ssNone);

    // A larger minimum from the content makes the rows scroll too.
    grid->SetContent(true, false, true, true, 300);
    grid->Refresh({}, false, March(1), March(31), usd, 0, false, 0);
    EXPECT_EQ(g.RowHeights(1), 300);
    EXPECT_EQ(g.ScrollBars(), vcl::TScrollStyle::ssVertical);
}

struct RowsCase {
    int clientHeight, rowCount, minCell;
    std::vector<int> heights;
};

TEST(CalendarLayout, RowHeightsFillTheHeightWithoutGapButKeepTheMinimum)
{
    for (const RowsCase& c : {RowsCase{500, 6, 80, {22, 96, 95, 96, 95, 96}},
                              RowsCase{500, 6, 100, {22, 100, 100, 100, 100, 100}},
                              RowsCase{122, 3, 10, {22, 50, 50}},
                              RowsCase{100, 2, 80, {22, 80}},
                              RowsCase{0, 6, 80, {22, 80, 80, 80, 80, 80}},
                              RowsCase{500, 1, 80, {}}}) {
        EXPECT_EQ(CalendarRowHeights(c.clientHeight, c.rowCount, c.minCell), c.heights)
            << c.clientHeight << " / " << c.rowCount << " / " << c.minCell;
    }
}

TEST(CalendarLayout, ColumnWidthsShareTheWidthWithoutGap)
{
    EXPECT_EQ(CalendarColumnWidths(700, 7), (std::vector<int>{100, 100, 100, 100, 100, 100, 100}));
    EXPECT_EQ(CalendarColumnWidths(703, 7), (std::vector<int>{100, 101, 100, 101, 100, 101, 100}));
    EXPECT_EQ(CalendarColumnWidths(10, 0), std::vector<int>{});
}

} // namespace
