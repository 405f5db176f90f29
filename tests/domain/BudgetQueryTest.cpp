// The budget query: selection, matching, amounts, periods, accumulation, state.
#include "tests/domain/PlanningFixture.h"

using namespace planning_test;

namespace {

class Budgets : public PlanningTest {
protected:
    uint64_t eur = 0;
    uint64_t account = 0;
    uint64_t savings = 0;

    void SetUp() override
    {
        PlanningTest::SetUp();
        eur = AddCurrency("EUR");
        account = AddAccount(eur);
        savings = AddAccount(eur);
    }

    // A spending budget from 1 February on, without end.
    TBudget MakeBudget(int32_t kind = bpMonth, double amount = 100)
    {
        TBudget b;
        b.periodKind = kind;
        b.amount = amount;
        b.currencyId = eur;
        // Only the start is fixed, so the query stops at the period holding today: with spending
        // in February and March there are two past periods and one coming period.
        b.hasStart = 1;
        b.startDay = Day(2024, 2, 1);
        b.hasEnd = 0;
        return b;
    }
    // Counting both directions turns the budget into a saving one: income adds and expenses
    // subtract, so 200 earned and 58 spent give 142.
    static TBudget Saving(TBudget b)
    {
        b.countIncomes = 1;
        b.countExpenses = 1;
        return b;
    }
    // Filters are appended, so chained calls stack them in call order; the mode defaults to
    // include.
    static TBudget WithFilter(TBudget b, uint8_t kind, uint64_t entry, uint8_t mode = bfInclude)
    {
        TBudgetFilter f;
        f.kind = kind;
        f.entryId = entry;
        f.mode = mode;
        b.filters.push_back(f);
        return b;
    }
    // The budget is copied into the store, and the returned id is what QueryOne and RemoveEntry
    // take.
    uint64_t AddBudget(const TBudget& b) { return Store(std::make_unique<TBudget>(b)); }

    // Category 0 leaves the transaction without a category. The cleared default keeps it counted
    // by budgets that drop uncleared entries.
    uint64_t Spend(ADate day, double amount, uint64_t category = 0, uint8_t status = tsCleared)
    {
        TTransaction t = Money(day, account, amount);
        t.tags.categoryId = category;
        t.status = status;
        return AddTransaction(t);
    }
    // With no source account and amount, this is pure income into the account.
    uint64_t Earn(ADate day, double amount)
    {
        return AddTransaction(Money(day, 0, 0, account, amount));
    }

    std::vector<TBudget> Query(TBudgetQuery q = {})
    {
        std::vector<TBudget> out(1); // the previous content is discarded
        q.Budgets = &out;
        // The query reports success as 1, even when it finds no budget.
        EXPECT_EQ(db.QueryBudgets(q), 1);
        return out;
    }
    // When the count is wrong the failure is recorded, and either no budget or the first one found
    // is still returned, so the test can go on to its next checks.
    TBudget QueryOne(uint64_t id)
    {
        TBudgetQuery q;
        q.BudgetId = id;
        std::vector<TBudget> out = Query(q);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? TBudget() : out[0];
    }
    // The current period: first of the past list (newest first) and of the coming list.
    static const TBudget::TBudgetHistory& PastNow(const TBudget& b) { return b.pastPeriods.front(); }
    static const TBudget::TBudgetHistory& ComingNow(const TBudget& b) { return b.comingPeriods.front(); }
};

TEST_F(Budgets, MonthlySpendingBudget)
{
    const uint64_t id = AddBudget(MakeBudget());
    // February holds 80 of 100: target -100, actual -80, remaining -100 - (-80) = -20.
    Spend(Day(2024, 2, 10), 80);
    // Today falls on 15 March, so this counts in both copies of March.
    Spend(kToday, 30);
    // Dated after today, so only the coming copy of March sums it, but the past copy still lists
    // it.
    Spend(Day(2024, 3, 20), 50);
    Spend(Day(2024, 1, 31), 999); // before the budget's start
    Spend(Day(2024, 4, 1), 999);  // after the current period

    const TBudget b = QueryOne(id);
    // Past periods run newest first, so index 0 is March and index 1 is February.
    ASSERT_EQ(b.pastPeriods.size(), 2u);
    ASSERT_EQ(b.comingPeriods.size(), 1u);
    const TBudget::TBudgetHistory& feb = b.pastPeriods[1];
    EXPECT_EQ(feb.start, Day(2024, 2, 1));
    EXPECT_EQ(feb.target, -100);
    EXPECT_EQ(feb.actual, -80);
    EXPECT_EQ(feb.remaining, -20);
    EXPECT_EQ(feb.transactions.size(), 1u);

    // The past copy of March sums up to today and lists the whole month.
    EXPECT_EQ(PastNow(b).actual, -30);
    EXPECT_EQ(PastNow(b).remaining, -70);
    EXPECT_EQ(PastNow(b).transactions.size(), 2u);
    // The coming copy sums what lies ahead too.
    EXPECT_EQ(ComingNow(b).actual, -80);
    EXPECT_EQ(ComingNow(b).remaining, -20);
    ASSERT_EQ(ComingNow(b).transactions.size(), 2u);
    // Ratios and remainders are running totals in date order: 30/100 = 0.3 with 70 left, then
    // (30+50)/100 = 0.8 with 20 left.
    EXPECT_NEAR(ComingNow(b).transactions[0].progressRatio, 0.3, 1e-12);
    EXPECT_NEAR(ComingNow(b).transactions[1].progressRatio, 0.8, 1e-12);
    EXPECT_NEAR(ComingNow(b).transactions[0].progressRemainder, 70, 1e-12);
    EXPECT_NEAR(ComingNow(b).transactions[1].progressRemainder, 20, 1e-12);
    EXPECT_EQ(ComingNow(b).transactions[0].displayAmount, -30);
}

TEST_F(Budgets, AccumulateCarriesTheRemainder)
{
    // Both budgets get identical spending, so any difference comes from the accumulate flag alone.
    TBudget plain = MakeBudget();
    TBudget carried = plain;
    carried.accumulate = 1;
    const uint64_t p = AddBudget(plain);
    const uint64_t c = AddBudget(carried);
    Spend(Day(2024, 2, 10), 80);
    Spend(Day(2024, 3, 20), 150);

    const TBudget bp = QueryOne(p);
    EXPECT_EQ(PastNow(bp).target, -100);
    EXPECT_EQ(ComingNow(bp).target, -100);

    const TBudget bc = QueryOne(c);
    EXPECT_EQ(bc.pastPeriods[1].target, -100);
    // February left 100 - 80 = 20 unspent, so March's target grows to 120 in the accumulating
    // budget only.
    EXPECT_EQ(PastNow(bc).target, -120);
    EXPECT_EQ(ComingNow(bc).target, -120) << "the current period has one target in both lists";
    // Remaining is -120 - (-150) = 30; a positive remainder on a spending budget means more went
    // out than allowed.
    EXPECT_EQ(ComingNow(bc).remaining, 30) << "overspent";
}

TEST_F(Budgets, AccumulateRunsOnOverComingPeriods)
{
    TBudget b = MakeBudget(bpMonth, 100);
    b.accumulate = 1;
    // With an end date, the coming list runs on to May: March, April and May, three periods.
    b.hasEnd = 1;
    b.endDay = Day(2024, 5, 31);
    const uint64_t id = AddBudget(b);
    Spend(Day(2024, 3, 20), 150); // counts in the coming March only
    const TBudget q = QueryOne(id);
    ASSERT_EQ(q.comingPeriods.size(), 3u);
    // February had no spending and carries its full 100, so March's target is 100 + 100 = 200.
    EXPECT_EQ(q.comingPeriods[0].target, -200) << "February left 100";
    EXPECT_EQ(q.comingPeriods[1].target, -150) << "March over the whole month left 50";
    // April spent nothing, so its 150 carries on: 150 + 100 = 250 for May.
    EXPECT_EQ(q.comingPeriods[2].target, -250);
}

TEST_F(Budgets, UnclearedBeforeAndAfterToday)
{
    TBudget skipping = MakeBudget();
    TBudget counting = MakeBudget();
    // The default budget drops uncleared entries dated before today but still counts uncleared
    // ones after it. So the 14 March entry is dropped and the 16 March one stays (-20). Counting
    // all gives -30 ahead and -10 up to today.
    counting.excludeUncleared = 0;
    const uint64_t s = AddBudget(skipping);
    const uint64_t c = AddBudget(counting);
    Spend(Day(2024, 3, 14), 10, 0, tsUncleared);
    Spend(Day(2024, 3, 16), 20, 0, tsUncleared);
    EXPECT_EQ(ComingNow(QueryOne(s)).actual, -20);
    EXPECT_EQ(ComingNow(QueryOne(c)).actual, -30);
    EXPECT_EQ(PastNow(QueryOne(c)).actual, -10);
}

TEST_F(Budgets, KindsSwitchesAndTransfers)
{
    struct Case {
        const char* name;
        TBudget budget;
        double actual;
    };
    // Every transaction is dated today, so past and coming actuals must agree for each case.
    Earn(kToday, 200);
    Spend(kToday, 50);
    // A transfer between two accounts of the same currency, used to test how transfers net out.
    TTransaction transfer = Money(kToday, account, 70, savings, 70);
    AddTransaction(transfer);
    TTransaction loanPayment = Money(kToday, account, 5);
    // Only the loan id marks this as a loan payment, for the includeLoans switch.
    loanPayment.loanId = 42;
    AddTransaction(loanPayment);
    TTransaction favourite = Money(kToday, account, 3);
    favourite.customCheck = 1;
    AddTransaction(favourite);

    TBudget transfers = MakeBudget();
    transfers.includeTransfers = 1;
    TBudget noLoans = MakeBudget();
    noLoans.includeLoans = 0;
    TBudget onlyCustom = MakeBudget();
    onlyCustom.includeCustom = 1;
    TBudget noCustom = MakeBudget();
    noCustom.excludeCustom = 1;
    TBudget incomeOnly = Saving(MakeBudget());
    incomeOnly.countExpenses = 0;

    // Default spending counts 50 + 5 + 3 = 58. The filter on the source account adds the 70
    // outflow (128). The filter on the target account sees only the +70 inflow, since all other
    // spending comes from the other account.
    const Case cases[] = {
        {"spending counts no income and no transfer", MakeBudget(), -58},
        {"transfers in one currency net to 0", transfers, -58},
        {"include source account: the outflow", WithFilter(transfers, bfAccount, account), -128},
        {"include target account: the inflow", WithFilter(transfers, bfAccount, savings), 70},
        {"exclude the source account", WithFilter(transfers, bfAccount, account, bfExclude), 0},
        {"no loans", noLoans, -53},
        {"only custom", onlyCustom, -3},
        {"no custom", noCustom, -55},
        {"saving: income up, expenses down", Saving(MakeBudget()), 142},
        {"income only", incomeOnly, 200},
        {"a filter kind beyond 5 changes nothing", WithFilter(MakeBudget(), 6, account), -58},
    };
    for (const Case& c : cases) {
        // Each case is traced by name, so a failure reports which case broke.
        SCOPED_TRACE(c.name);
        const uint64_t id = AddBudget(c.budget);
        const TBudget b = QueryOne(id);
        EXPECT_NEAR(PastNow(b).actual, c.actual, 1e-9);
        EXPECT_NEAR(ComingNow(b).actual, c.actual, 1e-9);
        // Budgets are directory entries; the case's budget is removed before the next one is
        // added.
        db.RemoveEntry(kPartDirectories, id);
    }
}

TEST_F(Budgets, IncludeAndExcludeFiltersByParentCategory)
{
    const uint64_t parent = AddCategory(dkExpense);
    const uint64_t child = AddCategory(parent);
    const uint64_t other = AddCategory(dkExpense);
    const uint64_t tagParent = AddCategory(dkTags);
    const uint64_t tagChild = AddCategory(tagParent);
    // Expenses: 20 in the child category, 5 in the other one, and 7 with only a tag. No filter
    // gives -32.
    Spend(kToday, 20, child);
    Spend(kToday, 5, other);
    TTransaction tagged = Money(kToday, account, 7);
    tagged.tags.tagIds = {tagChild};
    AddTransaction(tagged);

    struct Case {
        const char* name;
        TBudget budget;
        double actual;
    } cases[] = {
        {"no filter", MakeBudget(), -32},
        {"include the parent", WithFilter(MakeBudget(), bfCategory, parent), -20},
        {"exclude the parent", WithFilter(MakeBudget(), bfCategory, parent, bfExclude), -12},
        {"a filter on a directory root names no entry: dropped", WithFilter(MakeBudget(), bfCategory, dkTransaction), -32},
        {"include a tag parent", WithFilter(MakeBudget(), bfTag, tagParent), -7},
        {"exclude a tag parent", WithFilter(MakeBudget(), bfTag, tagParent, bfExclude), -25},
        {"include a family member nobody has", WithFilter(MakeBudget(), bfFamilyMember, parent), 0},
        {"a filter of a removed entry is dropped", WithFilter(MakeBudget(), bfCategory, 987654321), -32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t id = AddBudget(c.budget);
        EXPECT_NEAR(PastNow(QueryOne(id)).actual, c.actual, 1e-9);
        db.RemoveEntry(kPartDirectories, id);
    }
}

TEST_F(Budgets, EveryIntervalKind)
{
    // A single expense today, so every interval kind must report -10 in its current period.
    Spend(kToday, 10);
    struct Case {
        int32_t kind;
        ADate from, to;
    } cases[] = {
        {bpNone, Day(2024, 2, 1), Day(2024, 6, 30)},
        {bpDay, kToday, kToday},
        {bpWeek, Day(2024, 3, 11), Day(2024, 3, 17)},
        {bpMonth, Day(2024, 3, 1), Day(2024, 3, 31)},
        {bpQuarter, Day(2024, 1, 1), Day(2024, 3, 31)},
        {bpYear, Day(2024, 1, 1), Day(2024, 12, 31)},
        {bpTwoWeeksOdd, {}, {}},
        {bpTwoWeeksEven, {}, {}},
    };
    std::vector<ADate> twoWeekStarts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TBudget budget = MakeBudget(c.kind);
        budget.hasEnd = 1;
        budget.endDay = Day(2024, 6, 30);
        const uint64_t id = AddBudget(budget);
        const TBudget b = QueryOne(id);
        ADate from = c.from, to = c.to;
        // The two-week kinds depend on an anchor the test does not fix, so their bounds are read
        // back from the budget itself.
        if (c.kind >= bpTwoWeeksOdd) {
            b.ComputePeriodBounds(kToday, from, to);
            // Start and end are inclusive, so a two-week span has end minus start = 13 and must
            // contain today.
            EXPECT_EQ(to.value - from.value, 13);
            EXPECT_LE(from.value, kToday.value);
            EXPECT_GE(to.value, kToday.value);
            twoWeekStarts.push_back(from);
        }
        EXPECT_EQ(PastNow(b).start, from);
        EXPECT_EQ(PastNow(b).end, to);
        EXPECT_EQ(ComingNow(b).start, from);
        EXPECT_EQ(PastNow(b).actual, -10);
        EXPECT_EQ(ComingNow(b).actual, -10);
        // Every kind reports the configured end date as lastPeriodEnd, and the coming periods
        // reach at least that far.
        EXPECT_EQ(b.lastPeriodEnd, Day(2024, 6, 30));
        EXPECT_GE(b.comingPeriods.back().end.value, Day(2024, 6, 30).value);
    }
    ASSERT_EQ(twoWeekStarts.size(), 2u);
    EXPECT_EQ(std::abs(twoWeekStarts[0].value - twoWeekStarts[1].value), 7) << "the two kinds differ by a week";
}

TEST_F(Budgets, ScheduledOccurrencesCountInTheComingPeriod)
{
    const uint64_t id = AddBudget(MakeBudget(bpWeek));
    // The 14 March occurrence is posted and counts up to today. The 16 March occurrence lies
    // inside the week ending 17 March. The 18 March occurrence falls outside it.
    AddSchedule(Regular(Day(2024, 3, 14), 2), Money(kToday, account, 10)); // 14 (due), 16, 18...
    const TBudget b = QueryOne(id);
    EXPECT_EQ(PastNow(b).actual, -10) << "the posted one";
    EXPECT_EQ(ComingNow(b).actual, -20) << "with the occurrence of 16 March";
    ASSERT_EQ(ComingNow(b).transactions.size(), 2u);
    // The occurrence index tells the generated 16 March row from the posted first one.
    EXPECT_EQ(ComingNow(b).transactions[1].occurrence, 1);
}

TEST_F(Budgets, ConvertedIntoTheBudgetsCurrency)
{
    const uint64_t usd = AddCurrency("USD");
    // One EUR costs 1.1 USD from 1 January, so spending 10 EUR gives -11 in the budget's currency.
    AddRate(eur, usd, 1.1, Day(2024, 1, 1));
    TBudget b = MakeBudget();
    b.currencyId = usd;
    const uint64_t id = AddBudget(b);
    Spend(kToday, 10);
    EXPECT_NEAR(PastNow(QueryOne(id)).actual, -11, 1e-9);
}

TEST_F(Budgets, WithoutIntervalStartOrEnd)
{
    Spend(Day(2024, 1, 20), 4);
    TBudget b = MakeBudget(bpNone);
    // Without a start or an interval, the single period begins at the earliest transaction (20
    // January) and ends today.
    b.hasStart = 0;
    const uint64_t id = AddBudget(b);
    const TBudget q = QueryOne(id);
    ASSERT_EQ(q.pastPeriods.size(), 1u);
    ASSERT_EQ(q.comingPeriods.size(), 1u);
    EXPECT_EQ(PastNow(q).start, Day(2024, 1, 20));
    EXPECT_EQ(PastNow(q).end, kToday);
    EXPECT_EQ(PastNow(q).actual, -4);
}

TEST_F(Budgets, Selection)
{
    const uint64_t parent = AddCategory(dkBudgetCategories);
    const uint64_t child = AddCategory(parent);
    const uint64_t tag = AddCategory(dkTags);
    TBudget monthly = MakeBudget(bpMonth);
    // The budget's own category is a child and it carries one tag, for the category and tag
    // selections below.
    monthly.tags.categoryId = child;
    monthly.tags.tagIds = {tag};
    const uint64_t m = AddBudget(monthly);
    const uint64_t odd = AddBudget(MakeBudget(bpTwoWeeksOdd));
    const uint64_t even = AddBudget(Saving(MakeBudget(bpTwoWeeksEven)));
    // The access flags are set through the planning helper. User 0 still sees this budget, and
    // user 1 does not.
    const uint64_t hidden = StoreWithAccess(MakeBudget(), {2, 1, 0});

    auto ids = [&](TBudgetQuery q) {
        std::vector<uint64_t> out;
        for (const TBudget& b : Query(q))
            out.push_back(b.Id());
        return out;
    };
    // An empty query returns every visible budget, in the order they were added.
    EXPECT_EQ(ids({}), (std::vector<uint64_t>{m, odd, even, hidden}));
    TBudgetQuery q;
    q.IntervalKind = 8;
    EXPECT_EQ(ids(q), (std::vector<uint64_t>{odd, even}));
    q.IntervalKind = bpMonth;
    EXPECT_EQ(ids(q), (std::vector<uint64_t>{m, hidden}));
    q = {};
    // With the kind test on and spending off, only the saving budget (the even two-week one) is
    // returned.
    q.KindTest = 1;
    q.Spending = 0;
    EXPECT_EQ(ids(q), std::vector<uint64_t>{even});
    q = {};
    // Asking for the parent category finds the budget filed under its child, so category selection
    // includes descendants.
    q.CategoryIds = {parent};
    EXPECT_EQ(ids(q), std::vector<uint64_t>{m});
    q = {};
    q.TagIds = {tag};
    EXPECT_EQ(ids(q), std::vector<uint64_t>{m});
    q = {};
    // No budget has this id, so the result is empty while the query still succeeds.
    q.BudgetId = 1;
    EXPECT_TRUE(ids(q).empty());

    // Switching the current user hides the budget stored with restricted access.
    db.SetCurrentUser(1);
    EXPECT_EQ(ids({}), (std::vector<uint64_t>{m, odd, even}));
}

TEST_F(Budgets, StateTest)
{
    TBudget spending = MakeBudget();
    const uint64_t s = AddBudget(spending);
    // Saves 10 from income only (expenses are off), so the 80 spent below does not touch it.
    TBudget saving = Saving(MakeBudget(bpMonth, 10));
    saving.countExpenses = 0;
    const uint64_t v = AddBudget(saving);
    Spend(kToday, 80);
    // Leaves the saving budget 0.0005 short of 10.
    Earn(kToday, 10 - 0.0005);

    auto listed = [&](uint8_t completed) {
        TBudgetQuery q;
        q.StateTest = 1;
        q.Completed = completed;
        std::vector<uint64_t> out;
        for (const TBudget& b : Query(q))
            out.push_back(b.Id());
        return out;
    };
    // The 0.0005 shortfall puts the saving budget in both lists, while the spending budget with 20
    // left is only in the first.
    EXPECT_EQ(listed(0), (std::vector<uint64_t>{s, v})) << "20 left to spend; 0.0005 left to save";
    EXPECT_EQ(listed(1), std::vector<uint64_t>{v}) << "0.0005 counts as saved";
    // Spending reaches exactly 100, so the spending budget moves to the completed list.
    Spend(kToday, 20);
    EXPECT_EQ(listed(0), std::vector<uint64_t>{v});
    EXPECT_EQ(listed(1), (std::vector<uint64_t>{s, v}));
}

TEST_F(Budgets, NoBudgets)
{
    // With nothing stored, the single pre-filled element is cleared and the query still returns 1.
    EXPECT_TRUE(Query().empty());
}

} // namespace
