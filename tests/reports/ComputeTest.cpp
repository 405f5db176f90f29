// Gathering and computing a report on small databases: which rows each type and
// grouping keeps (the filter bar only while shown, the currency of one account,
// transfers, loans, hidden accounts, opening balances, drill-down, no account at all),
// and the series they become (uncleared rows, cash flow, "Other", descriptions,
// opening balances, transfers between accounts, period labels, remembered ticks).
#include "tests/reports/ReportsFixture.h"

namespace {

using namespace reports;
using namespace reports_test;

using Compute = ReportsTest;

// Collects row ids into a set and skips id 0. The balance tests show that the opening rows made
// for each account carry id 0, so dropping them lets each expectation name only real transactions.
// The set also makes comparisons ignore row order.
std::set<uint64_t> Ids(const kelbo::TTransactions& rows)
{
    std::set<uint64_t> out;
    for (const auto& r : rows)
        if (r.Id() != 0)
            out.insert(r.Id());
    return out;
}

TEST_F(Compute, TheFilterBarCountsOnlyWhileShown)
{
    const uint64_t a = AddTx({.from = checking, .amount = 40, .date = Day(3, 3), .category = groceries});
    const uint64_t b = AddTx({.from = card, .amount = 25, .date = Day(3, 4), .category = dining});
    TReportChoices c = Choices(rtSummaryExpense, gmCategories);
    c.Accounts = {card};
    c.Categories = {dining};
    // The account and category choices name card and dining, but FiltersShown is false, so the
    // filter bar is ignored and both rows are gathered.
    EXPECT_EQ(Ids(Run(c).gathered.Rows), (std::set<uint64_t>{a, b}));
    c.FiltersShown = true;
    // With the bar shown, only b passes, since a is on checking in groceries.
    EXPECT_EQ(Ids(Run(c).gathered.Rows), (std::set<uint64_t>{b}));
}

TEST_F(Compute, TheReportCurrency)
{
    AddTx({.from = euroAccount, .amount = 10, .date = Day(3, 3), .category = groceries});
    // shown sets FiltersShown, accounts is the account filter, and currency is the expected
    // DisplayCurrency.
    struct Case {
        bool shown;
        std::set<uint64_t> accounts;
        uint64_t currency;
    } cases[] = {
        {false, {euroAccount}, usd},
        {true, {euroAccount}, eur},
        {true, {checking}, usd},
        // Two accounts: the default currency, even when they share one.
        {true, {checking, card}, usd},
        {true, {euroAccount, checking}, usd},
    };
    // Only with the bar shown and exactly one account does the report take that account's
    // currency. With the bar hidden, the euro account in the list changes nothing.
    for (const Case& k : cases) {
        TReportChoices c = Choices(rtSummaryExpense, gmCategories);
        c.FiltersShown = k.shown;
        c.Accounts = k.accounts;
        const TReport r = Run(c);
        EXPECT_EQ(r.gathered.DisplayCurrency, k.currency) << k.accounts.size();
    }
    // The euro expense in euros is 10, in dollars 20.
    TReportChoices c = Choices(rtSummaryExpense, gmCategories);
    // With no filter the default currency applies. Groceries rolls up into the top-level Food
    // series because there is no drill root.
    EXPECT_DOUBLE_EQ(Total(Run(c).data, u"Food"), 20);
    c.FiltersShown = true;
    c.Accounts = {euroAccount};
    EXPECT_DOUBLE_EQ(Total(Run(c).data, u"Food"), 10);
}

TEST_F(Compute, TransfersByTypeAndGrouping)
{
    const uint64_t out = AddTx({.from = checking, .to = savings, .amount = 100, .date = Day(3, 5)});
    const uint64_t in = AddTx({.from = savings, .to = checking, .amount = 50, .date = Day(3, 6)});
    const uint64_t expense = AddTx({.from = checking, .amount = 30, .date = Day(3, 7), .category = groceries});
    struct Case {
        const char* name;
        int32_t type;
        int32_t group;
        bool transfers;
        std::set<uint64_t> rows;
    } cases[] = {
        // Checking alone: a transfer out of it and one into it both leave an expense
        // report by categories (rules on the source account and on the sign).
        {"expense by categories", rtSummaryExpense, gmCategories, true, {expense}},
        {"income by categories", rtSummaryIncome, gmCategories, true, {}},
        // By income and expenses the account and sign rules do not apply.
        {"expense by income and expenses", rtSummaryExpense, gmIncomeExpense, true, {out, in, expense}},
        {"without transfers", rtSummaryExpense, gmIncomeExpense, false, {expense}},
    };
    // Every case fixes the shown filter to checking alone, so only the report type, the grouping
    // and the Transfers tick vary.
    for (const Case& k : cases) {
        TReportChoices c = Choices(k.type, k.group);
        c.FiltersShown = true;
        c.Accounts = {checking};
        c.Transfers = k.transfers;
        // The income case expects no rows at all, even though the in transfer lands in checking.
        EXPECT_EQ(Ids(Run(c).gathered.Rows), k.rows) << k.name;
    }
}

TEST_F(Compute, ATransferBetweenTwoSelectedAccountsStaysAndAddsNothing)
{
    const uint64_t t = AddTx({.from = checking, .to = savings, .amount = 100, .date = Day(3, 5), .payee = shop});
    AddTx({.to = savings, .amount = 70, .date = Day(3, 6), .payee = market});
    TReportChoices c = Choices(rtSummaryIncome, gmPayees);
    c.FiltersShown = true;
    c.Accounts = {checking, savings};
    const TReport r = Run(c);
    // The transfer is still gathered, because both of its ends are in the selected set.
    EXPECT_EQ(Ids(r.gathered.Rows).count(t), 1u);
    // Shop, the transfer's payee, gets no series. Only the 70 that reaches savings with no source
    // account counts as income.
    EXPECT_EQ(Names(r.data), (std::vector<std::u16string>{u"Market"}));
    EXPECT_DOUBLE_EQ(Total(r.data, u"Market"), 70);
}

TEST_F(Compute, UntickingLoansRemovesLoanRowsWhateverTheirCategory)
{
    const uint64_t loanRow = AddTx({.from = checking, .amount = 200, .date = Day(3, 5), .category = home, .loan = 77});
    const uint64_t plain = AddTx({.from = checking, .amount = 20, .date = Day(3, 5), .category = home});
    TReportChoices c = Choices(rtSummaryExpense, gmCategories);
    c.FiltersShown = true;
    c.Categories = {home};
    // Loans is ticked by default, so both home rows pass the category filter.
    EXPECT_EQ(Ids(Run(c).gathered.Rows), (std::set<uint64_t>{loanRow, plain}));
    c.Loans = false;
    // Unticking Loans drops the row with a loan set, even though its category is one of the
    // selected ones.
    EXPECT_EQ(Ids(Run(c).gathered.Rows), (std::set<uint64_t>{plain}));
}

TEST_F(Compute, HiddenAccountsCountOnlyWithoutAnAccountFilter)
{
    HideAccount(savings);
    const uint64_t hidden = AddTx({.from = savings, .amount = 10, .date = Day(3, 5), .category = home});
    const uint64_t shown = AddTx({.from = checking, .amount = 20, .date = Day(3, 5), .category = home});
    TReportChoices c = Choices(rtSummaryExpense, gmCategories);
    // By default the row on the hidden savings account is left out.
    EXPECT_EQ(Ids(Run(c).gathered.Rows), (std::set<uint64_t>{shown}));
    c.HiddenAccounts = true;
    EXPECT_EQ(Ids(Run(c).gathered.Rows), (std::set<uint64_t>{hidden, shown}));
    c.HiddenAccounts = false;
    c.FiltersShown = true;
    c.Accounts = {savings};
    // Naming the hidden account in a shown filter keeps its row, even with HiddenAccounts false.
    EXPECT_EQ(Ids(Run(c).gathered.Rows), (std::set<uint64_t>{hidden}));
}

TEST_F(Compute, NoQualifyingAccountGivesAnEmptyReport)
{
    AddTx({.from = checking, .amount = 20, .date = Day(3, 5), .category = home});
    AddTx({.to = card, .amount = 90, .date = Day(3, 6), .category = salary});
    for (uint64_t a : {checking, savings, card, euroAccount})
        HideAccount(a);
    // Each of the nine type and grouping pairs must give no accounts, rows, series or legend. The
    // streamed values identify which pair failed.
    for (int32_t type : {rtSummaryExpense, rtCashFlow, rtBalance})
        for (int32_t group : {gmIncomeExpense, gmCategories, gmAccounts}) {
            const TReport r = Run(Choices(type, group));
            EXPECT_TRUE(r.gathered.Accounts.empty());
            EXPECT_TRUE(r.gathered.Rows.empty()) << type << " " << group;
            EXPECT_TRUE(r.data.Series.empty()) << type << " " << group;
            EXPECT_TRUE(r.legend.empty());
        }
}

TEST_F(Compute, BalanceStartsFromTheFirstTransactionWithOpeningBalances)
{
    AddTx({.from = checking, .amount = 100, .date = Day(1, 10), .category = home});
    AddTx({.from = checking, .to = savings, .amount = 50, .date = Day(3, 5)});
    const uint64_t march = AddTx({.from = checking, .amount = 25, .date = Day(3, 20), .category = home});
    TReportChoices c = Choices(rtBalance, gmAccounts);
    c.PeriodMode = pmMonth;
    c.FiltersShown = true;
    c.Accounts = {checking, savings};
    TReport r = Run(c);
    // One opening row per account, the day before the first transaction, first.
    ASSERT_GE(r.gathered.Rows.size(), 2u);
    // The opening rows have id 0 and come before every real row.
    EXPECT_EQ(r.gathered.Rows[0].Id(), 0u);
    EXPECT_EQ(r.gathered.Rows[1].Id(), 0u);
    // They are dated one day before the earliest transaction of the selected accounts, the January
    // 10 expense.
    EXPECT_EQ(r.gathered.Rows[0].date, ADate(Day(1, 10).value - 1));
    EXPECT_EQ((std::set<uint64_t>{r.gathered.Rows[0].targetAccountId, r.gathered.Rows[1].targetAccountId}),
              (std::set<uint64_t>{checking, savings}));
    // Checking: 1000 - 100 before March, then -50 and -25; the transfer nets 0 overall.
    ASSERT_EQ(r.data.PeriodCount, 1);
    EXPECT_EQ(Find(r.data, u"Checking")->Values[0].second, 825);
    // Savings is 5000 plus the 50 transferred in.
    EXPECT_EQ(Find(r.data, u"Savings")->Values[0].second, 5050);
    // 825 + 5050 = 5875, which equals 1000 + 5000 − 100 − 25 because the transfer cancels out
    // across the two accounts.
    EXPECT_EQ(Find(r.data, u"Overall balance")->Values[0].second, 5875);
    EXPECT_EQ(Names(r.data).front(), u"Overall balance");
    // After trimming, every remaining row is on or after c.From, and the March expense survives.
    DropRowsBeforeRange(r.gathered.Rows, c.From);
    EXPECT_EQ(Ids(r.gathered.Rows).count(march), 1u);
    for (const auto& row : r.gathered.Rows)
        EXPECT_GE(row.date.value, c.From.value);
}

TEST_F(Compute, ABalanceRangeBeforeTheFirstTransactionStaysInItsRange)
{
    AddTx({.from = checking, .amount = 100, .date = Day(3, 10), .category = home});
    TReportChoices c = Choices(rtBalance, gmIncomeExpense, Day(1, 1), Day(1, 31));
    c.PeriodMode = pmDay;
    // The range ends in January, before the only transaction in March.
    const TReport r = Run(c);
    // 31 days, no period beyond the range and no row from March.
    EXPECT_EQ(r.data.PeriodCount, 31);
    EXPECT_EQ(r.data.PeriodLabels.size(), 31u);
    for (const auto& row : r.gathered.Rows)
        EXPECT_LE(row.date.value, c.To.value);
    // 1000 + 5000 + 0 + 200 = 6200, the opening balances alone, since the March expense lies
    // outside the range.
    EXPECT_EQ(Find(r.data, u"Running balance")->Values.back().second, 6200);
}

TEST_F(Compute, DrillDown)
{
    AddTx({.from = checking, .amount = 10, .date = Day(3, 2), .category = food, .member = bob});
    AddTx({.from = checking, .amount = 20, .date = Day(3, 3), .category = restaurants, .member = ann});
    AddTx({.from = checking, .amount = 40, .date = Day(3, 4), .category = groceries});
    AddTx({.from = checking, .amount = 80, .date = Day(3, 5), .category = home, .member = bob});
    TReportChoices c = Choices(rtSummaryExpense, gmCategories);
    c.DrillRoot = food;
    TReport r = Run(c);
    // A row on the root itself feeds "Other"; a grandchild its child of the root.
    EXPECT_EQ(Names(r.data), (std::vector<std::u16string>{u"Other", u"Groceries", u"Dining out"}));
    EXPECT_DOUBLE_EQ(Total(r.data, u"Other"), 10);
    EXPECT_DOUBLE_EQ(Total(r.data, u"Dining out"), 20);
    // Accounts and descriptions never lie under a directory entry: no rows.
    for (int32_t group : {gmAccounts, gmDescription}) {
        c.Group = group;
        EXPECT_TRUE(Run(c).gathered.Rows.empty()) << group;
    }
    // Family members: the drill root is a category, under which no member lies.
    c.Group = gmFamilyMembers;
    // Grouping by members with a category as root gathers nothing. With the member bob as root,
    // the only series is Other.
    EXPECT_TRUE(Run(c).gathered.Rows.empty());
    c.DrillRoot = bob;
    EXPECT_EQ(Names(Run(c).data), (std::vector<std::u16string>{u"Other"}));
    // By income and expenses the drill-down is not applied.
    c.Group = gmIncomeExpense;
    // All four rows are gathered whatever the drill root is.
    EXPECT_EQ(Run(c).gathered.Rows.size(), 4u);
}

TEST_F(Compute, UnclearedRows)
{
    AddTx({.from = checking, .amount = 5, .date = Day(3, 14), .status = kelbo::tsUncleared, .category = home});
    AddTx({.from = checking, .amount = 7, .date = Day(3, 16), .status = kelbo::tsUncleared, .category = home});
    AddTx({.from = checking, .amount = 11, .date = Day(3, 13), .category = home});
    TReportChoices c = Choices(rtSummaryExpense, gmCategories);
    // Yesterday's uncleared row stays out; tomorrow's counts.
    EXPECT_DOUBLE_EQ(Total(Run(c).data, u"Home"), 18);
    // Filtering by status counts it (the query keeps only uncleared rows then).
    c.FiltersShown = true;
    c.StatusActive = true;
    c.Status = kelbo::tsUncleared;
    // 5 + 7 = 12. The cleared 11 drops out, and the earlier uncleared 5 now counts.
    EXPECT_DOUBLE_EQ(Total(Run(c).data, u"Home"), 12);
}

TEST_F(Compute, CashFlowByIncomeAndExpenses)
{
    AddTx({.from = checking, .amount = 30, .date = Day(3, 5), .category = home});
    AddTx({.to = checking, .amount = 100, .date = Day(3, 6), .category = salary});
    TReportChoices c = Choices(rtCashFlow, gmIncomeExpense);
    c.PeriodMode = pmMonth;
    const TReport r = Run(c);
    EXPECT_EQ(Names(r.data), (std::vector<std::u16string>{u"Expenses", u"Income", u"Running balance", u"Cash flow"}));
    ASSERT_EQ(r.data.PeriodCount, 1);
    // 100 income − 30 expense = 70.
    EXPECT_EQ(Find(r.data, u"Cash flow")->Values[0].second, 70);
    EXPECT_EQ(Find(r.data, u"Expenses")->Values[0].second, -30);
    EXPECT_EQ(Find(r.data, u"Income")->Values[0].second, 100);
    // The running balance starts from every account's opening balance (the euros at 2).
    EXPECT_EQ(Find(r.data, u"Running balance")->Values[0].second, 1000 + 5000 + 0 + 200 + 70);
    // Packs red into the low byte, then green, then blue, so the expected values compare directly
    // with the stored Color.
    auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); };
    const std::vector<uint32_t> colours = {rgb(237, 86, 27), rgb(80, 180, 50), rgb(5, 141, 199), rgb(237, 239, 0)};
    // Each of the four cash-flow series carries its own fixed colour, in the order listed above.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.data.Series[i].HasColor, 1);
        EXPECT_EQ(r.data.Series[i].Color, colours[i]) << i;
    }
    EXPECT_EQ(r.data.PeriodLabels, (std::vector<std::u16string>{u"March 2024"}));
}

TEST_F(Compute, OtherComesFirstAndTheRestByTotal)
{
    // A row without a category feeds Other.
    AddTx({.from = checking, .amount = 5, .date = Day(3, 5)});
    AddTx({.from = checking, .amount = 40, .date = Day(3, 5), .category = home});
    AddTx({.from = checking, .amount = 60, .date = Day(3, 6), .category = groceries});
    AddTx({.from = checking, .amount = 30, .date = Day(3, 6), .category = restaurants});
    const TReport r = Run(Choices(rtSummaryExpense, gmCategories));
    // Other leads even though its total of 5 is the smallest. Food (60 + 30 = 90) comes before
    // Home (40).
    EXPECT_EQ(Names(r.data), (std::vector<std::u16string>{u"Other", u"Food", u"Home"}));
    EXPECT_DOUBLE_EQ(Total(r.data, u"Food"), 90);
    ASSERT_EQ(r.legend.size(), 3u);
    // The legend follows the series order.
    EXPECT_EQ(r.legend[1].Name, u"Food");
    // A summary report has no period labels.
    EXPECT_TRUE(r.data.PeriodLabels.empty());
}

TEST_F(Compute, DescriptionsByNormalisedText)
{
    AddTx({.from = checking, .amount = 1, .date = Day(3, 5), .description = u" Coffee"});
    AddTx({.from = checking, .amount = 2, .date = Day(3, 6), .description = u"coffee"});
    AddTx({.from = checking, .amount = 4, .date = Day(3, 7), .description = u"COFFEE \t"});
    AddTx({.from = checking, .amount = 8, .date = Day(3, 8), .description = u""});
    const TReport r = Run(Choices(rtSummaryExpense, gmDescription));
    // The three coffee texts differ only in case and surrounding whitespace, so they merge into
    // one series named by the first text met. The empty description goes to Other.
    EXPECT_EQ(Names(r.data), (std::vector<std::u16string>{u"Other", u" Coffee"}));
    // 1 + 2 + 4 = 7.
    EXPECT_DOUBLE_EQ(Total(r.data, u" Coffee"), 7);
    EXPECT_DOUBLE_EQ(Total(r.data, u"Other"), 8);
}

TEST_F(Compute, DescriptionsBeyondNinetyNineSortByTotal)
{
    // 101 texts on 101 days: numbers 1 to 99 in the order met, 100 and 101 by total.
    for (int i = 1; i <= 101; ++i)
        AddTx({.from = checking, .amount = i == 100 ? 1.0 : i == 101 ? 500.0 : 3.0, .date = ADate(Day(1, 1).value + i),
               .description = u"Text " + rtl::IntToText(i)});
    // The range runs to April 30, so the last row, dated 101 days after January 1, is still
    // included.
    const TReport r = Run(Choices(rtSummaryExpense, gmDescription, Day(1, 1), Day(4, 30)));
    ASSERT_EQ(r.data.Series.size(), 101u);
    for (size_t i = 0; i < 99; ++i)
        EXPECT_EQ(r.data.Series[i].Key, i + 1);
    // Past 99, Text 101 (500) comes before Text 100 (1).
    EXPECT_EQ(r.data.Series[99].TotalAmount, 500);
    EXPECT_EQ(r.data.Series[100].TotalAmount, 1);
}

TEST_F(Compute, ARowThatDoesNotCountStillNumbersItsDescription)
{
    AddTx({.from = checking, .amount = 1, .date = Day(3, 2), .description = u"First", .status = kelbo::tsUncleared});
    AddTx({.from = checking, .amount = 2, .date = Day(3, 3), .description = u"Second"});
    const TReport r = Run(Choices(rtSummaryExpense, gmDescription));
    // The uncleared First, dated March 2, is left out, but it still took key 1.
    ASSERT_EQ(r.data.Series.size(), 1u);
    // So Second is numbered 2.
    EXPECT_EQ(r.data.Series[0].Key, 2u);
    EXPECT_EQ(r.data.Series[0].Name, u"Second");
}

TEST_F(Compute, BalanceByCategoriesListsOtherForTheOpeningBalances)
{
    AddTx({.from = checking, .amount = 30, .date = Day(3, 5), .category = home, .quantity = 2});
    TReportChoices c = Choices(rtBalance, gmCategories);
    c.PeriodMode = pmMonth;
    const TReport r = Run(c);
    EXPECT_EQ(Names(r.data), (std::vector<std::u16string>{u"Other", u"Home"}));
    // The opening rows add no amount to Other.
    EXPECT_DOUBLE_EQ(Total(r.data, u"Other"), 0);
    // Four opening rows of quantity 1 each.
    EXPECT_DOUBLE_EQ(Find(r.data, u"Other")->TotalQuantity, 4);
    EXPECT_EQ(Find(r.data, u"Home")->Running, 1);
}

TEST_F(Compute, TransfersByAccounts)
{
    // A summary income of a transfer into an account of the set: the target's series
    // gets the converted target amount (40 euros at 2).
    AddTx({.from = checking, .to = euroAccount, .amount = 100, .toAmount = 40, .date = Day(3, 5)});
    TReportChoices c = Choices(rtSummaryIncome, gmAccounts);
    c.FiltersShown = true;
    c.Accounts = {checking, euroAccount};
    const TReport income = Run(c);
    // The target amount of 40 euros counts at the rate of 2, giving 80, not the 100 sent.
    EXPECT_DOUBLE_EQ(Total(income.data, u"Euro wallet"), 80);
    // Balance by accounts: -50 and +50, nothing in the overall balance.
    AddTx({.from = checking, .to = savings, .amount = 50, .date = Day(3, 6)});
    TReportChoices b = Choices(rtBalance, gmAccounts);
    b.PeriodMode = pmMonth;
    b.FiltersShown = true;
    b.Accounts = {checking, savings};
    const TReport balance = Run(b);
    // 1000 − 100 − 50 = 850. Both the 100 sent to the euro account and the 50 moved to savings
    // come off checking.
    EXPECT_EQ(Find(balance.data, u"Checking")->Values[0].second, 1000 - 100 - 50);
    EXPECT_EQ(Find(balance.data, u"Savings")->Values[0].second, 5050);
    // 1000 − 100 + 5000 = 5900. The 100 left the selected set, while the 50 only moved within it.
    EXPECT_EQ(Find(balance.data, u"Overall balance")->Values[0].second, 1000 - 100 + 5000);
}

TEST_F(Compute, PeriodLabelsOfTrendsOnly)
{
    AddTx({.from = checking, .amount = 30, .date = Day(2, 5), .category = home});
    TReportChoices c = Choices(rtTrendExpense, gmCategories, Day(1, 15), Day(3, 10));
    c.PeriodMode = pmMonth;
    const TReport r = Run(c);
    // The range from January 15 to March 10 still yields one label per month it touches, including
    // the partial first and last months.
    EXPECT_EQ(r.data.PeriodLabels, (std::vector<std::u16string>{u"January 2024", u"February 2024", u"March 2024"}));
    // Each pair is quantity, then amount. February holds the one row, with quantity 1 and amount
    // 30, and the empty months hold zeros.
    EXPECT_EQ(Find(r.data, u"Home")->Values,
              (std::vector<std::pair<double, double>>{{0, 0}, {1, 30}, {0, 0}}));
    c.ReportType = rtSummaryExpense;
    // Switching only the type to a summary removes the labels.
    EXPECT_TRUE(Run(c).data.PeriodLabels.empty());
}

TEST_F(Compute, RememberedTicks)
{
    AddTx({.from = checking, .amount = 30, .date = Day(3, 5), .category = home});
    AddTx({.from = checking, .amount = 20, .date = Day(3, 5), .category = groceries});
    // The remembered map hides home. Key 999 matches no series, and groceries is not listed.
    const TReport r = Run(Choices(rtSummaryExpense, gmCategories), {{home, 0}, {999, 1}});
    ASSERT_EQ(r.legend.size(), 2u);
    EXPECT_EQ(Find(r.data, u"Home")->Visible, 0);
    // Food, which has no remembered tick, stays visible.
    EXPECT_EQ(Find(r.data, u"Food")->Visible, 1);
    for (size_t i = 0; i < r.legend.size(); ++i)
        EXPECT_EQ(r.legend[i].Checked, r.data.Series[i].Visible == 1);
}

} // namespace
