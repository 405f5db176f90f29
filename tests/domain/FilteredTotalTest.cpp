// The filtered total of the register: stored transactions and coming occurrences.
#include "tests/domain/PlanningFixture.h"

using namespace planning_test;

namespace {

class FilteredTotal : public PlanningTest {
protected:
    uint64_t eur = 0, usd = 0, a = 0, b = 0, parent = 0, child = 0, tag = 0;

    // A dollar is worth half a euro, and the February transaction lies outside every period below.
    void SetUp() override
    {
        PlanningTest::SetUp();
        eur = AddCurrency("EUR");
        usd = AddCurrency("USD");
        AddRate(usd, eur, 0.5, Day(2024, 1, 1));
        a = AddAccount(eur);
        b = AddAccount(usd);
        parent = AddCategory(dkExpense);
        child = AddCategory(parent);
        tag = AddCategory(dkTags);

        TTransaction food = Money(Day(2024, 3, 10), a, 10);
        food.tags.categoryId = child;
        food.tags.tagIds = {tag};
        AddTransaction(food);
        // Income of 100 into a; then 20 dollars spent from b, and 30 euros moved from a as 60
        // dollars into b.
        AddTransaction(Money(Day(2024, 3, 12), 0, 0, a, 100));
        AddTransaction(Money(Day(2024, 3, 11), b, 20));
        AddTransaction(Money(Day(2024, 3, 13), a, 30, b, 60));
        AddTransaction(Money(Day(2024, 2, 1), a, 1000));
    }

    // Converts every amount to euros; the three empty lists in the middle leave their filters off.
    double Total(ADate from, ADate to, std::set<uint64_t> accounts = {}, TFiltersList categories = {},
                 TFiltersList tags = {}, uint8_t scheduled = 0)
    {
        return db.GetFilteredTotal(eur, from, to, accounts, categories, {}, {}, {}, tags, scheduled);
    }
};

TEST_F(FilteredTotal, Filters)
{
    const ADate from = Day(2024, 3, 1), to = Day(2024, 3, 31);
    // Worked in euros: across all accounts -10 + 100 - 20 × 0.5 = 80, with the transfer's -30 and
    // 60 × 0.5 cancelling; account a gives -10 + 100 - 30 = 60; account b gives -10 + 30 = 20.
    struct Case {
        const char* name;
        std::set<uint64_t> accounts;
        TFiltersList categories;
        TFiltersList tags;
        double total;
    } cases[] = {
        {"every account: the transfer nets out", {}, {}, {}, 80},
        {"one account", {a}, {}, {}, 60},
        {"the dollar account, converted", {b}, {}, {}, 20},
        {"category subtree", {}, {parent}, {}, -10},
        {"the expense root lies under the transaction root", {}, {dkTransaction}, {}, -10},
        {"tag", {}, {}, {tag}, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Total(from, to, c.accounts, c.categories, c.tags), c.total, 1e-9);
        EXPECT_NEAR(Total(to, from, c.accounts, c.categories, c.tags), c.total, 1e-9) << "reversed";
    }
}

TEST_F(FilteredTotal, ScheduledOccurrences)
{
    const uint64_t other = AddAccount(eur);
    AddSchedule(Regular(Day(2024, 3, 14), 7), Money(kToday, other, 5));          // 14 due; 21, 28 coming
    AddSchedule(Virtual(Regular(Day(2024, 3, 1), 14)), Money(kToday, other, 1)); // 1, 15 due; 29 coming
    const ADate from = Day(2024, 3, 1), to = Day(2024, 3, 31);
    EXPECT_NEAR(Total(from, to, {other}), -5, 1e-9) << "the due day is posted and counted once";
    // With scheduled set, coming days count too: -5 posted on the 14th, -5 each for the 21st and
    // 28th and -1 for the virtual 29th, -16 in all; the virtual due days add nothing.
    EXPECT_NEAR(Total(from, to, {other}, {}, {}, 1), -16, 1e-9);
    EXPECT_NEAR(Total(Day(2024, 3, 22), to, {other}, {}, {}, 1), -6, 1e-9) << "occurrences of the period only";
    // The setup's five transactions plus the posted 14 March; the virtual rule posts nothing.
    EXPECT_EQ(Transactions().size(), 6u);
}

} // namespace
