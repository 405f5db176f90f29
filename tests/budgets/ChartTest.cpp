// The history chart of the Budget page: how the past periods of the chosen budgets add up
// (the list the chart gets), what a selected group row charts, the Transactions drop-down
// and the window it opens.
#include "platform/rtl/Calendar.h"
#include "reports/ChartFrame.h"
#include "shell/TransactionsWindow.h"
#include "tests/budgets/BudgetsFixture.h"

using namespace budgets_test;

namespace {

using budgets::TPeriod;

// Builds budgets whose past periods are written by hand, with no stored transactions behind them,
// and renders a combined history as short texts, so each case compares a whole history as one
// vector of strings.
class Chart : public BudgetsTest {
protected:
    // A period of the list as the tests write it (amounts as the query leaves them).
    struct P {
        int month; // 2024's month, or 0 for a period out of range
        double target, actual;
    };
    // Each P becomes one TPeriod in the given order, so index 0 is the newest period. An in-range
    // period spans day 1 to 28 of its 2024 month, and remaining is target minus actual: {3, -10,
    // -1} gives a March period with remaining -9. A spending budget counts no incomes; any other
    // counts them.
    kelbo::TBudget Budget(uint64_t id, uint64_t currency, bool spending, std::vector<P> newestFirst)
    {
        kelbo::TBudget b;
        b.SetId(id);
        b.currencyId = currency;
        b.countIncomes = spending ? 0 : 1;
        for (const P& p : newestFirst) {
            TPeriod period;
            // A period with month 0 keeps start and end at their defaults, which Show relies on
            // when it prints "-".
            period.inRange = p.month != 0;
            if (p.month) {
                period.start = Day(p.month, 1);
                period.end = Day(p.month, 28);
            }
            period.target = p.target;
            period.actual = p.actual;
            period.remaining = p.target - p.actual;
            b.pastPeriods.push_back(period);
        }
        return b;
    }
    // The combined list as "month:target/actual" texts, oldest first ("-" out of range).
    static std::vector<std::string> Show(const budgets::TCombinedHistory& h)
    {
        std::vector<std::string> out;
        for (const TPeriod& p : h.periods) {
            if (!p.inRange) {
                // An out-of-range slot that carries any amount or start day prints "bad", so a
                // combined list that put amounts into such a slot cannot match the expected texts.
                out.push_back(p.target == 0 && p.actual == 0 && p.start.value == 0 ? "-" : "bad");
                continue;
            }
            // The month comes from the start day, and amounts are truncated to whole numbers, so
            // the cases use only integral amounts.
            const int month = rtl::CivilFromDays(p.start.value).month;
            out.push_back(std::to_string(month) + ":" + std::to_string(static_cast<int>(p.target)) + "/" +
                          std::to_string(static_cast<int>(p.actual)));
        }
        return out;
    }
};

TEST_F(Chart, PastPeriodsAddUpPositionByPosition)
{
    // expected lists the combined periods oldest first, the reverse of the newest-first input, and
    // spending is the flag the combination reports.
    struct Case {
        const char* what;
        std::vector<kelbo::TBudget> budgets;
        std::set<uint64_t> chosen;
        std::vector<std::string> expected;
        bool spending;
    };
    // First case traced: positions are matched from the newest, so March adds targets -10 and 100
    // to 90 and actuals -1 and 10 to 9. Positions four and five exist only in budget 2 and stay
    // 100/40 and 100/50. In the second case the euro budget is shown in USD with every amount
    // doubled: -10 becomes -20 and -6 becomes -12.
    const Case cases[] = {
        {"3 and 5 periods",
         {Budget(1, usd, true, {{3, -10, -1}, {2, -10, -2}, {1, -10, -3}}),
          Budget(2, usd, false, {{3, 100, 10}, {2, 100, 20}, {1, 100, 30}, {12, 100, 40}, {11, 100, 50}})},
         {1, 2},
         {"11:100/50", "12:100/40", "1:90/27", "2:90/18", "3:90/9"},
         false},
        {"another currency at 2",
         {Budget(1, eur, true, {{3, -10, -4}, {2, -10, -6}})},
         {1},
         {"2:-20/-12", "3:-20/-8"},
         true},
        {"out-of-range positions",
         {Budget(1, usd, true, {{0, -10, 0}, {2, -10, -5}, {0, -10, 0}}),
          Budget(2, usd, true, {{0, -20, 0}, {0, -20, 0}, {1, -20, -7}})},
         {1, 2},
         {"1:-20/-7", "2:-10/-5", "-"},
         true},
        {"the days of the last budget in range",
         {Budget(1, usd, true, {{3, -1, 0}}), Budget(2, usd, true, {{5, -1, 0}}), Budget(3, usd, true, {{0, -1, 0}})},
         {1, 2, 3},
         {"5:-2/0"},
         true},
        {"budgets not chosen add nothing",
         {Budget(1, usd, true, {{3, -10, -1}}), Budget(2, usd, false, {{3, 50, 5}, {2, 50, 5}})},
         {1},
         {"3:-10/-1"},
         true},
        {"nothing chosen", {Budget(1, usd, true, {{3, -10, -1}})}, {}, {}, false},
    };
    // Third case: an out-of-range period adds nothing, so position two keeps budget 1's -10/-5 and
    // ignores budget 2's -20, and a slot out of range in every budget stays "-". Fourth case:
    // targets -1 and -1 add to -2, the third budget adds nothing, and the period takes the May
    // dates of budget 2, the last one in range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const budgets::TCombinedHistory h = budgets::CombineHistories(db(), c.budgets, c.chosen, usd);
        EXPECT_EQ(Show(h), c.expected);
        EXPECT_EQ(h.spending, c.spending);
        // Combining leaves every period without a transaction list.
        EXPECT_TRUE(std::all_of(h.periods.begin(), h.periods.end(),
                                [](const TPeriod& p) { return p.transactions.empty(); }));
    }
}

TEST_F(Chart, SelectedRowsDecideWhatIsCharted)
{
    const uint64_t a = AddBudget({.name = u"Alpha", .amount = 100, .category = household, .start = Day(1, 1)});
    const uint64_t b = AddBudget({.name = u"Beta", .amount = 300, .category = household, .start = Day(2, 1)});
    // Ended last year: no row in the current period, yet under its group row.
    const uint64_t old = AddBudget({.name = u"Old", .amount = 50, .category = household, .start = Day(1, 1),
                                    .hasEnd = true, .end = Day(1, 31)});
    // One spend in January and one in March, so February stays empty in every history below.
    Spend(10, Day(1, 5));
    Spend(20, Day(3, 5));
    OpenPage();
    ASSERT_EQ(BudgetNode(old), nullptr);

    Select({BudgetNode(a)});
    // Alpha alone: a -100 target each month from its January start, with the two spends as -10 and
    // -20.
    EXPECT_EQ(Show(page->ChartHistory()), (std::vector<std::string>{"1:-100/-10", "2:-100/0", "3:-100/-20"}));
    EXPECT_TRUE(page->ChartHistory().spending);
    EXPECT_TRUE(page->BtTransactions->Enabled());
    EXPECT_EQ(page->ChartFrame->Chart->Pane(0).SerieCount(), 4) << "actual, excess, remainder, average";

    Select({Find(u"Household")});
    // Group row traced: January adds Alpha's 100 and Old's 50 to -150, and both count the 10
    // spent, giving -20. From February Old has ended and Beta has started, so 100 + 300 gives
    // -400, and March's 20 counts for both, giving -40.
    EXPECT_EQ(Show(page->ChartHistory()),
              (std::vector<std::string>{"1:-150/-20", "2:-400/0", "3:-400/-40"}))
        << "the group row charts every budget beneath it, shown or not";
    EXPECT_FALSE(page->BtTransactions->Enabled());

    // Two budget rows still chart one three-period history, but Transactions needs a single
    // budget.
    Select({BudgetNode(a), BudgetNode(b)});
    EXPECT_EQ(Show(page->ChartHistory()).size(), 3u);
    EXPECT_FALSE(page->BtTransactions->Enabled());

    // The chart always ends with the current period, whatever period the rows show.
    Bar().BtPrevClick();
    // The period change runs through posted messages, drained here so the rows are rebuilt before
    // the selection is made.
    vcl::hooks::DrainMessages();
    Select({BudgetNode(a)});
    EXPECT_EQ(Show(page->ChartHistory()).back(), "3:-100/-20");

    // With nothing selected the chart gets an empty history and shows no series.
    Tree().ClearSelection();
    page->ShowHistoryChart();
    EXPECT_TRUE(page->ChartHistory().periods.empty());
    EXPECT_EQ(page->ChartFrame->Chart->Pane(0).SerieCount(), 0);
}

TEST_F(Chart, GroupRowsOfOneCategoryUnderTwoIntervalsChartTheirOwnBudgets)
{
    AddBudget({.name = u"Monthly", .amount = 100, .category = household});
    AddBudget({.name = u"Weekly", .amount = 7, .kind = kelbo::bpWeek, .category = household});
    OpenPage();
    vt::PVirtualNode monthGroup = nullptr;
    // Two rows are captioned Household; walking the children of the Month row picks the one
    // holding monthly budgets.
    for (vt::PVirtualNode n = Tree().GetFirstChild(Find(u"Month")); n; n = n->NextSibling)
        if (Caption(n) == u"Household")
            monthGroup = n;
    ASSERT_NE(monthGroup, nullptr);
    Select({monthGroup});
    ASSERT_FALSE(page->ChartHistory().periods.empty());
    EXPECT_DOUBLE_EQ(page->ChartHistory().periods.back().target, -100) << "only the monthly budget";
    EXPECT_TRUE(page->BtTransactions->Enabled()) << "the group holds one budget";
    // Its periods open from the group row too: the menu's budget, not the focused row.
    int opened = 0;
    // The hook stands in for the window and counts each call; it is reset right after the click so
    // nothing later opens through it.
    TransactionsWindow().withList = [&](vcl::TForm*, const kelbo::TTransactions&, bool, uint64_t) {
        ++opened;
        return 0;
    };
    // The item is named before the click, so the drop-down the button shows is answered with it.
    vcl::hooks::PickPopupItem(u"MenuTransactionsHistory1");
    page->BtTransactions->Click();
    TransactionsWindow().withList = nullptr;
    EXPECT_EQ(opened, 1);
}

TEST_F(Chart, TransactionsMenuListsInRangePeriodsByTheirDistance)
{
    // Monthly since November, ended in January: the current and the last month lie
    // outside its dates.
    const uint64_t id =
        AddBudget({.name = u"Ended", .amount = 80, .start = Day(1, 1), .hasEnd = true, .end = Day(1, 31)});
    kelbo::TBudget b = Stored(id);
    // The start is moved back by a direct update, since the budget was added with a January start.
    b.startDay = ADate::FromYmd(2023, 10, 1);
    db().BeginUndoStep(kelbo::ukEdit);
    db().UpdateBudget(b);
    // Shows every budget, so the ended one still has a row in the current period.
    GetSettingsStorage().WriteInteger(u"BudgetView_Settings", u"ShowAllBudgets", 1);
    OpenPage();
    // HistoryItems chooses how many past periods the menu offers; at this depth only January is
    // both offered and inside the budget's dates.
    page->HistoryItems[1]->Click(); // depth 3
    Select({BudgetNode(id)});
    ASSERT_TRUE(page->BtTransactions->Enabled());
    vcl::TMenuItem* items = page->TransactionsMenu->Items();
    ASSERT_EQ(items->Count(), 1);
    EXPECT_EQ(items->Items(0)->Name(), u"MenuTransactionsHistory3");
    // The item's name and its tag carry the same number.
    EXPECT_EQ(items->Items(0)->Tag(), 3);
    EXPECT_EQ(items->Items(0)->Caption(), u"January 2024");
    page->HistoryItems.back()->Click(); // all
    // With every period offered the menu lists the three in-range months newest first, so November
    // is last.
    EXPECT_EQ(items->Count(), 3) << "January, December, November";
    EXPECT_EQ(items->Items(2)->Caption(), u"November 2023");
}

TEST_F(Chart, TransactionsOfAPeriodOpenInTheWindow)
{
    const uint64_t id = AddBudget({.name = u"Groceries", .amount = 100, .currency = eur});
    // A transaction added directly with a description, dated in February so it lies in another
    // period than the March spend.
    kelbo::TTransaction t;
    t.sourceAccountId = checking;
    t.sourceAmount = 12;
    t.date = Day(2, 3);
    t.description = u"Bread";
    db().BeginUndoStep(kelbo::ukAdd);
    db().AddTransaction(t);
    Spend(30, Day(3, 3));
    // Records the arguments of the last opening and how many openings there were.
    struct Opened {
        kelbo::TTransactions rows;
        bool progress = false;
        uint64_t currency = 0;
        int count = 0;
    } opened;
    TransactionsWindow().withList = [&](vcl::TForm*, const kelbo::TTransactions& rows, bool progress, uint64_t c) {
        opened = {rows, progress, c, opened.count + 1};
        return 0;
    };
    OpenPage();
    Select({BudgetNode(id)});
    // Read before the click, so the page can be shown to run exactly one more query afterwards.
    const int queries = page->QueryCount();
    // The February item, so only the Bread transaction is listed.
    vcl::hooks::PickPopupItem(u"MenuTransactionsHistory2");
    page->BtTransactions->Click();
    TransactionsWindow().withList = nullptr;
    ASSERT_EQ(opened.count, 1);
    ASSERT_EQ(opened.rows.size(), 1u);
    EXPECT_EQ(opened.rows[0].description, u"Bread") << "the texts are loaded";
    EXPECT_DOUBLE_EQ(opened.rows[0].displayAmount, -6) << "in the budget's currency";
    EXPECT_TRUE(opened.progress) << "a spending budget";
    EXPECT_EQ(opened.currency, eur);
    EXPECT_EQ(page->QueryCount(), queries + 1) << "the page rebuilds afterwards";
}

} // namespace
