// The Budget page's rows: the amounts of one budget in the chosen period (spending and
// saving budgets, another currency, earlier and later periods, "Show all"), chips and
// tags, the group rows and their totals, the search; and the page around them: the
// fresh layout, the history depth, the shared filter bar's state filter and period
// moves without a query.
#include "tests/budgets/BudgetsFixture.h"
#include "transactions/FiltersFrame.h"

using namespace budgets_test;

namespace {

// Adds two helpers to the budgets fixture: reading a row's four amount cells at once, and moving
// the page to a period counted from the current one.
class Rows : public BudgetsTest {
protected:
    // The four amount cells of a budget row: target, actual, remainder, progress.
    struct Amounts {
        double target, actual, remainder, progress;
    };
    // Reads the cells in the order the struct declares its fields, so the braced initialiser fills
    // target, actual, remainder and progress in turn.
    Amounts AmountsOf(vt::PVirtualNode n)
    {
        return {Number(n, C::Target), Number(n, C::Actual), Number(n, C::Remainder), Number(n, C::Progress)};
    }
    void MovePeriod(int offset)
    {
        // Today comes first so the offset is counted from the current period and not added to the
        // previous move; for example, an offset of -3 gives Today and then three Prev clicks.
        Bar().BtTodayClick();
        for (int i = 0; i < std::abs(offset); ++i)
            offset < 0 ? Bar().BtPrevClick() : Bar().BtNextClick();
        // The bar posts its period moves to the host, so the queue is drained before any row is
        // read.
        vcl::hooks::DrainMessages();
    }
};

TEST_F(Rows, SpendingAndSavingBudgetsShowTheirAmounts)
{
    // Spending in March: 70 + 50 = 120 against 500, which leaves 380 and gives a progress of 120 /
    // 500 = 0.24.
    const uint64_t groceriesBudget = AddBudget({.name = u"Groceries", .amount = 500});
    Spend(70, Day(3, 2));
    Spend(50, Day(3, 14));
    // This spend falls outside the March period the page opens on, so it adds nothing to the row.
    Spend(999, Day(2, 28)); // the month before
    const uint64_t holiday = AddBudget({.name = u"Holiday", .amount = 1000, .saving = true});
    AddTx({.to = checking, .amount = 1200, .date = Day(3, 10), .category = salary});
    OpenPage();

    vt::PVirtualNode row = BudgetNode(groceriesBudget);
    ASSERT_NE(row, nullptr);
    const Amounts a = AmountsOf(row);
    EXPECT_DOUBLE_EQ(a.target, 500);
    EXPECT_DOUBLE_EQ(a.actual, 120) << "a spending budget counts no income";
    EXPECT_DOUBLE_EQ(a.remainder, 380);
    EXPECT_DOUBLE_EQ(a.progress, 0.24);
    EXPECT_EQ(Text(row, C::Target), u"$500.00");
    EXPECT_EQ(Text(row, C::Remainder), u"$380.00");
    EXPECT_EQ(Text(row, C::Interval), u"March 2024");
    // The Budget view hides the saving budget, and the Savings view below hides the spending one.
    EXPECT_EQ(BudgetNode(holiday), nullptr) << "savings goals are listed in the Savings view";

    Bar().BtSavings->Click();
    vcl::hooks::DrainMessages();
    row = BudgetNode(holiday);
    ASSERT_NE(row, nullptr);
    const Amounts s = AmountsOf(row);
    EXPECT_DOUBLE_EQ(s.target, 1000);
    // Netted actual: 1200 income minus the 120 spent is 1080, so the remainder is 1080 - 1000 = 80
    // and the progress is 1080 / 1000 = 1.08.
    EXPECT_DOUBLE_EQ(s.actual, 1200 - 120) << "a savings goal nets income and expenses";
    EXPECT_DOUBLE_EQ(s.remainder, 80);
    EXPECT_DOUBLE_EQ(s.progress, 1.08);
    EXPECT_EQ(BudgetNode(groceriesBudget), nullptr);
}

TEST_F(Rows, SavingBudgetBeyondItsGoal)
{
    const uint64_t id = AddBudget({.name = u"Car", .amount = 1000, .saving = true});
    AddTx({.to = checking, .amount = 1200, .date = Day(3, 10)});
    // Stores view mode 1 before the page opens, so it starts in the Savings view without a click.
    GetSettingsStorage().WriteInteger(u"BudgetView_Settings", u"ViewMode", 1);
    OpenPage();
    // 1200 saved against 1000 gives a positive remainder of 200 and a progress of 1.2, so the goal
    // can be passed.
    const Amounts s = AmountsOf(BudgetNode(id));
    EXPECT_DOUBLE_EQ(s.target, 1000);
    EXPECT_DOUBLE_EQ(s.actual, 1200);
    EXPECT_DOUBLE_EQ(s.remainder, 200);
    EXPECT_DOUBLE_EQ(s.progress, 1.2);
}

TEST_F(Rows, AnotherCurrencyKeepsItsCellsAndConvertsTheSums)
{
    const uint64_t id = AddBudget({.name = u"Trip", .amount = 100, .currency = eur});
    // The conversion halves USD into EUR, so the 100 EUR target is 200 USD in the row sums.
    Spend(30, Day(3, 5)); // 30 USD are 15 EUR
    OpenPage();
    vt::PVirtualNode row = BudgetNode(id);
    ASSERT_NE(row, nullptr);
    EXPECT_DOUBLE_EQ(Number(row, C::Target), 100);
    EXPECT_DOUBLE_EQ(Number(row, C::Actual), 15);
    EXPECT_EQ(Text(row, C::Actual), u"\u20AC15.00");
    // The row data keeps the default-currency figures: 200 target, 30 spent, and 200 - 30 = 170
    // left, while the cells show the budget's own currency.
    const VTRow& r = *RowOf(row);
    EXPECT_DOUBLE_EQ(r.absAmount, 200) << "the row sums are in the default currency";
    EXPECT_DOUBLE_EQ(r.amount, 30);
    EXPECT_DOUBLE_EQ(r.remainder, 170);
    // With no category, the budget's parent is its interval row, whose progress is 30 / 200 =
    // 0.15.
    vt::PVirtualNode month = row->Parent;
    EXPECT_EQ(Text(month, C::Target), u"$200.00");
    EXPECT_DOUBLE_EQ(Number(month, C::Progress), 0.15);
}

TEST_F(Rows, EarlierAndLaterPeriods)
{
    // This budget ends in April, the next has no interval and starts in January, and the third
    // runs only through May and June.
    const uint64_t monthly = AddBudget({.name = u"Monthly", .amount = 100, .hasEnd = true, .end = Day(4, 30)});
    const uint64_t none = AddBudget({.name = u"Whole year", .amount = 1000, .kind = kelbo::bpNone, .start = Day(1, 1)});
    const uint64_t future =
        AddBudget({.name = u"From May", .amount = 50, .start = Day(5, 1), .hasEnd = true, .end = Day(6, 30)});
    Spend(40, Day(2, 10));
    Spend(25, Day(3, 1));
    OpenPage();
    const std::u16string wholeYear = Text(BudgetNode(none), C::Interval);
    EXPECT_EQ(BudgetNode(future), nullptr) << "its current period lies before its start";

    struct Case {
        int offset;
        bool showAll;
        bool monthlyShown;
        std::u16string monthlyPeriod;
        double monthlyActual; // -1: an empty amount
        bool monthlyGrey;
        bool futureShown;
    };
    // The cases run in order on one page. At -1 the page shows February with its 40 spent, at +1
    // April with nothing spent, and at +2 (May) the first budget has ended while the third begins.
    // At -3 neither is shown. With Show all on, the first budget shows its whole span greyed with
    // an empty Actual at any offset. The last case turns Show all off and returns to March.
    const Case cases[] = {
        {-1, false, true, u"February 2024", 40, false, false},
        {+1, false, true, u"April 2024", 0, false, false},
        {+2, false, false, u"", 0, false, true},
        {-3, false, false, u"", 0, false, false},
        {-3, true, true, u"01.01.2024 - 30.04.2024", -1, true, true},
        {+2, true, true, u"01.01.2024 - 30.04.2024", -1, true, true},
        {0, false, true, u"March 2024", 25, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << (c.showAll ? " show all" : ""));
        // Click toggles the button, so it is clicked only when its state differs from the case.
        if (Bar().BtShowAll->Checked() != c.showAll)
            Bar().BtShowAll->Click();
        MovePeriod(c.offset);
        EXPECT_EQ(page->PeriodOffset, c.offset);
        vt::PVirtualNode row = BudgetNode(monthly);
        // ASSERT ends the loop at the first mismatch, because the lines below read the row.
        ASSERT_EQ(row != nullptr, c.monthlyShown);
        if (row) {
            EXPECT_EQ(Text(row, C::Interval), c.monthlyPeriod);
            EXPECT_EQ(RowOf(row)->greyed, c.monthlyGrey);
            if (c.monthlyActual < 0) {
                EXPECT_EQ(Text(row, C::Actual), u"");
                // Only greyed rows have the -1 sentinel, and their sums stay zero, so the interval
                // totals skip them.
                EXPECT_DOUBLE_EQ(RowOf(row)->absAmount, 0) << "a greyed row adds nothing to the totals";
            } else {
                EXPECT_DOUBLE_EQ(Number(row, C::Actual), c.monthlyActual);
            }
        }
        EXPECT_EQ(BudgetNode(future) != nullptr, c.futureShown);
        EXPECT_EQ(Text(BudgetNode(none), C::Interval), wholeYear) << "no interval: always its one period";
    }
}

TEST_F(Rows, ChipsTagsAccessAndOwner)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t one = AddBudget({.name = u"One tag", .category = household, .member = bob, .payee = shop,
                                    .project = trip, .tags = {tagA}});
    const uint64_t two = AddBudget({.name = u"Two tags", .tags = {tagA, tagB}});
    // Only the second budget gets access set, so only its Access cell has image indexes and its
    // owner is the named user instead of the default.
    SetBudgetAccess(two, 1, 1, ann);
    OpenPage();
    vt::PVirtualNode first = BudgetNode(one);
    ASSERT_NE(first, nullptr);
    // A single tag shows its name as cell text; the second budget's two tags show only as chips.
    EXPECT_EQ(Text(first, C::Tags), u"Alpha");
    const std::pair<int32_t, std::u16string> chips[] = {
        {C::Category, u"Household"}, {C::FamilyMember, u"Bob"}, {C::Payee, u"Corner shop"}, {C::Project, u"Trip"}};
    for (const auto& [column, name] : chips)
        EXPECT_EQ(Text(first, column), name);
    EXPECT_EQ(Text(first, C::Owner), u"Administrator");
    EXPECT_TRUE(VTCellOf(*RowOf(first), C::Access)->imageIndexes.empty());
    vt::PVirtualNode second = BudgetNode(two);
    ASSERT_NE(second, nullptr);
    const VTColumn* tags = VTCellOf(*RowOf(second), C::Tags);
    EXPECT_EQ(tags->text, u"") << "two tags show as chips only";
    EXPECT_EQ(tags->chips.size(), 2u);
    EXPECT_EQ(VTCellOf(*RowOf(second), C::Access)->imageIndexes, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(Text(second, C::Owner), u"Ann");
}

TEST_F(Rows, GroupsNestUnderTheirIntervalAndTotal)
{
    AddBudget({.name = u"Kitchen tiles", .amount = 200, .category = kitchen});
    AddBudget({.name = u"Cleaning", .amount = 50, .category = household});
    AddBudget({.name = u"Loose", .amount = 10});
    // A weekly budget makes a separate Week interval row above Month.
    AddBudget({.name = u"Cinema", .amount = 30, .kind = kelbo::bpWeek, .category = leisure});
    Spend(20, Day(3, 12));
    OpenPage();
    // Each level indents by two spaces. Kitchen is a subcategory of Household, so its budget sits
    // three levels deep, and the budget without a category hangs directly under Month.
    EXPECT_EQ(Outline(), "Week\n"
                         "  Leisure\n"
                         "    Cinema\n"
                         "Month\n"
                         "  Household\n"
                         "    Kitchen\n"
                         "      Kitchen tiles\n"
                         "    Cleaning\n"
                         "  Loose\n");
    vt::PVirtualNode month = Find(u"Month");
    // The Month target is 200 + 50 + 10 = 260 and Household's is 200 + 50 = 250, because the
    // subcategory's budget adds into its parent category.
    EXPECT_DOUBLE_EQ(Number(month, C::Target), 260);
    EXPECT_DOUBLE_EQ(Number(month, C::Actual), 60) << "each of three budgets counts the 20 spent";
    EXPECT_DOUBLE_EQ(Number(Find(u"Household"), C::Target), 250);
    EXPECT_TRUE(RowOf(month)->progressFlag) << "the Budget view marks the group rows";

    // Flat grouping drops the category rows and keeps the interval rows.
    Bar().BtFlat->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Outline(), "Week\n"
                         "  Cinema\n"
                         "Month\n"
                         "  Cleaning\n"
                         "  Kitchen tiles\n"
                         "  Loose\n");
}

TEST_F(Rows, SearchKeepsIntervalRowsWithZeroTotals)
{
    AddBudget({.name = u"Groceries", .amount = 200, .category = household});
    AddBudget({.name = u"Cinema", .amount = 30, .kind = kelbo::bpWeek});
    OpenPage();
    // Text typed while the filter panel is closed is not applied.
    page->FilterBar->EdSearch->SetText(u"groc");
    EXPECT_EQ(page->SearchText, u"") << "no search while the filter panel is closed";
    // lParam 1 asks the page to open the filter panel, and the search text is then taken in upper
    // case.
    vcl::PostMessage(page->Handle(), UM_SHOW_FILTERS, 0, 1);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->SearchText, u"GROC");
    EXPECT_EQ(Outline(), "Week\nMonth\n  Household\n    Groceries\n");
    // The Week row stays with no matching budget and shows a zero total.
    EXPECT_EQ(Text(Find(u"Week"), C::Target), u"$0.00");
    page->FilterBar->EdSearch->SetText(u"nothing like it");
    // Reruns the filter on the tree directly, without a posted message.
    page->RefreshTree(false);
    // Both interval rows stay even when no budget matches.
    EXPECT_EQ(Outline(), "Week\nMonth\n");
    EXPECT_EQ(Text(Find(u"Month"), C::Actual), u"$0.00");
}

// ---- the page ------------------------------------------------------------------------------------

TEST_F(Rows, FreshPageShowsTheDefaultColumnsSortedByNameDescending)
{
    AddBudget({.name = u"Alpha"});
    AddBudget({.name = u"Beta"});
    // Builds the host and page by hand, calling Init before Activate, instead of going through the
    // fixture's OpenPage.
    host = new vcl::TForm(nullptr);
    host->SetBounds(0, 0, 1200, 760);
    page = new TFrameBudgetView(host);
    page->SetParent(host);
    page->SetAlign(vcl::TAlign::alClient);
    page->Init();
    page->Activate();
    vcl::hooks::DrainMessages();
    std::vector<std::u16string> shown;
    vt::TVTHeader& header = Tree().Header();
    // The header gives visible column indexes in display order, and each column's Tag holds the
    // page's column id, which ColumnCaption turns into a name.
    for (int index : header.Columns().VisibleColumnsInOrder())
        shown.push_back(page->ColumnCaption(static_cast<int32_t>(header.Columns()[index]->Tag())));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Name", u"Interval", u"Target", u"Actual", u"Remainder",
                                                  u"Progress", u"Category", u"Family member"}));
    EXPECT_EQ(header.Columns()[header.SortColumn()]->Tag(), C::Name);
    EXPECT_EQ(header.SortDirection(), vt::TSortDirection::sdDescending);
    // A descending sort by name puts Beta above Alpha.
    EXPECT_EQ(Outline(), "Month\n  Beta\n  Alpha\n");
    EXPECT_GE(page->ButtonsPanel->Width(), 100);
    EXPECT_LE(page->ButtonsPanel->Width(), 250);
}

TEST_F(Rows, HistoryDepthIsKeptPerDatabase)
{
    OpenPage();
    // The seven menu items map by index to these depths, with the last one standing for all
    // history.
    const std::array<int, 7> depths = {1, 3, 5, 7, 12, 30, TFrameBudgetView::kHistoryAll};
    for (size_t i = 0; i < depths.size(); ++i) {
        page->HistoryItems[i]->Click();
        // Each click stores the depth under the page's column section.
        EXPECT_EQ(GetSettingsStorage().ReadInteger(page->ColumnSection(), u"HistoryDepth", 0), depths[i]);
        // Every item is unchecked so that Activate itself must restore the check from storage.
        for (vcl::TMenuItem* item : page->HistoryItems)
            item->SetChecked(false);
        page->Activate(); // the page switched away and back
        vcl::hooks::DrainMessages();
        EXPECT_EQ(page->HistoryDepth, depths[i]);
        for (size_t j = 0; j < depths.size(); ++j)
            EXPECT_EQ(page->HistoryItems[j]->Checked(), i == j) << depths[i] << " item " << j;
    }
}

TEST_F(Rows, SharedFilterBarDecidesTheStateWhileShown)
{
    const uint64_t done = AddBudget({.name = u"Done", .amount = 100});
    const uint64_t open = AddBudget({.name = u"Open", .amount = 100, .category = household});
    // Done filters on the euro account and sees the 120, which is over its 100, so it counts as
    // completed. Open filters on checking, sees nothing and stays in progress.
    AddTx({.from = euroAccount, .amount = 60, .date = Day(3, 3)}); // 120 USD: over every budget's 100
    kelbo::TBudget d = Stored(done);
    d.filters = {Filter(kelbo::bfAccount, euroAccount)};
    // Each update gets its own undo step.
    db().BeginUndoStep(kelbo::ukEdit);
    db().UpdateBudget(d);
    kelbo::TBudget o = Stored(open);
    o.filters = {Filter(kelbo::bfAccount, checking)};
    db().BeginUndoStep(kelbo::ukEdit);
    db().UpdateBudget(o);
    OpenPage();
    auto shown = [&] { return std::pair{BudgetNode(done) != nullptr, BudgetNode(open) != nullptr}; };
    EXPECT_EQ(shown(), std::pair(true, true));
    Bar().BtCompleted->Click();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(shown(), std::pair(true, false));

    // While the filter panel is shown, the bar's own state filter stops deciding, so both budgets
    // appear again.
    Bar().HandleAction(7); // the shared filter bar opens: its loan-status slot decides
    vcl::hooks::DrainMessages();
    ASSERT_TRUE(page->FilterPanel->Visible());
    EXPECT_EQ(shown(), std::pair(true, true));
    TFrameFilters& filters = *page->FilterBar;
    // Menu item 0 selects in-progress budgets and item 1 selects completed ones.
    filters.StatusMenuItemClick(listpanels::fsLoanStatus, filters.LoanStatusMenu->Items()->Items(0));
    vcl::hooks::DrainMessages();
    EXPECT_EQ(shown(), std::pair(false, true)) << "in progress";
    filters.StatusMenuItemClick(listpanels::fsLoanStatus, filters.LoanStatusMenu->Items()->Items(1));
    vcl::hooks::DrainMessages();
    EXPECT_EQ(shown(), std::pair(true, false)) << "completed";
    // The directory filters narrow the budgets by their own classification.
    filters.ToggleFilter(listpanels::fsLoanStatus);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(shown(), std::pair(true, true));
}

TEST_F(Rows, PeriodMoveRefillsWithoutAQuery)
{
    const uint64_t id = AddBudget({.name = u"Groceries", .amount = 100});
    Spend(10, Day(3, 1));
    OpenPage();
    const int queries = page->QueryCount();
    // This spend reaches the database after the page has loaded its data.
    Spend(500, Day(3, 2)); // not seen until the next query
    Bar().BtPrevClick();
    vcl::hooks::DrainMessages();
    Bar().BtTodayClick();
    vcl::hooks::DrainMessages();
    // Prev and Today refill the rows from data already loaded, so no query runs and Actual stays
    // at 10.
    EXPECT_EQ(page->QueryCount(), queries);
    EXPECT_DOUBLE_EQ(Number(BudgetNode(id), C::Actual), 10);
    // UM_REFRESH forces a new query, which picks up 10 + 500 = 510.
    vcl::PostMessage(page->Handle(), UM_REFRESH, 0, 0);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(page->QueryCount(), queries + 1);
    EXPECT_DOUBLE_EQ(Number(BudgetNode(id), C::Actual), 510);
}

TEST_F(Rows, RowsKeepSelectionAndExpansionAcrossRefreshes)
{
    const uint64_t kept = AddBudget({.name = u"Kept", .category = household});
    AddBudget({.name = u"Other", .category = household});
    OpenPage();
    vt::PVirtualNode node = BudgetNode(kept);
    Select({node});
    Tree().SetExpanded(Find(u"Household"), false);
    // The refresh keeps the same node pointer, its selection and focus, and Household's collapsed
    // state, while top-level rows are expanded again.
    page->RefreshTree(false);
    EXPECT_EQ(BudgetNode(kept), node);
    EXPECT_TRUE(Tree().Selected(node));
    EXPECT_EQ(Tree().FocusedNode(), node);
    EXPECT_FALSE(Tree().Expanded(Find(u"Household")));
    EXPECT_TRUE(Tree().Expanded(Find(u"Month"))) << "top-level rows are expanded at every refresh";
}

} // namespace
