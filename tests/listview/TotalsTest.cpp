// Group totals of the four list kinds and the row comparison (every branch, plus an
// antisymmetry and transitivity check over random rows).
#include "ListFixture.h"
#include "platform/rtl/Random.h"

#include <algorithm>
#include <cmath>

using namespace listview_tests;

namespace {

// Fixture for the totals and comparison tests; it uses ListTest's tree, database and currency.
class Totals : public ListTest {};

TEST_F(Totals, TransactionGroupSumsAndShares)
{
    const uint64_t food = AddCategory(u"Food", kelbo::dkExpense);
    VTClearUsedFlags(*tree, nullptr);
    VTRow* expenses = VTGetOrAddRow(*tree, nullptr, 2, rkFixedGroup);
    expenses->subKind = skExpenses;
    vt::PVirtualNode group = VTGetOrAddCategoryGroupRow(*tree, expenses->node, *db, food, skCategory);
    // The group node itself is passed as the entries' parent.
    VTRow* a = Entry(group, 1, 30);
    VTRow* b = Entry(group, 2, -10);
    a->quantity = 1.25;
    b->quantity = 1.25;
    // A's debit of 12 does not enter the sum: the group reads 30 + (-10) = 20.
    a->debit = 12;
    // False means no row became unused, so no sweep is needed.
    EXPECT_FALSE(VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get())) << "every row is used";
    VTRow* g = Row(group);
    EXPECT_EQ(g->amount, 20);
    // The absolute total is |30| + |-10| = 40, and it is the base for the shares.
    EXPECT_EQ(g->absAmount, 40);
    EXPECT_EQ(g->usedChildren, 2);
    EXPECT_EQ(VTCellOf(*g, 3)->text, u"20.00");
    EXPECT_EQ(VTCellOf(*g, 3)->value, 20);
    // Quantities 1.25 + 1.25 make 2.5.
    EXPECT_EQ(VTCellOf(*g, 15)->text, u"2.5");
    // Shares are of the parent's absolute total: 30 / 40 = 75% and 10 / 40 = 25%.
    EXPECT_EQ(VTCellOf(*a, 23)->text, u"75%");
    EXPECT_EQ(VTCellOf(*a, 23)->intValue, 75);
    EXPECT_EQ(VTCellOf(*b, 23)->text, u"25%");
    // The group's share is of the band, which has only this group below it.
    EXPECT_EQ(VTCellOf(*g, 23)->text, u"100%") << "the group's share of its parent";
    EXPECT_FALSE(VTHasColumnCell(*expenses, 23) && !VTCellOf(*expenses, 23)->text.empty())
        << "top-level rows get no share";
    EXPECT_EQ(expenses->amount, 20);
    // Running the totals again gives the same sums.
    VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get());
    // A second pass gives the same result instead of adding to what the first pass left in the
    // rows.
    EXPECT_EQ(g->amount, 20);
    // The band's absolute amount is 20, not the group's 40, so a group's absolute sum is not
    // passed up as it is.
    EXPECT_EQ(expenses->absAmount, 20);
    // No database: nothing is touched.
    g->amount = 999;
    // Without a database, the function returns true and leaves the rows as they were; the 999 set
    // just before stays.
    EXPECT_TRUE(VTComputeTransactionGroupTotals(*tree, nullptr, usd, nullptr)) << "unknown: the sweep runs";
    EXPECT_EQ(g->amount, 999);
}

// Shares round half up, so 12.5% shows as 13% and 87.5% as 88%. A sum of zero gives every child
// 0%, not a division by zero.
TEST_F(Totals, SharesRoundHalfUpAndQuantityKeepsFourDigits)
{
    struct Case {
        std::vector<double> amounts;
        std::vector<std::u16string> shares;
    };
    const Case cases[] = {
        {{12.5, 87.5}, {u"13%", u"88%"}},
        {{0.4, 99.6}, {u"0%", u"100%"}},
        {{0, 0}, {u"0%", u"0%"}}, // a zero sum gives every child 0
    };
    for (const Case& c : cases) {
        tree->Clear();
        VTRow* group = VTGetOrAddRow(*tree, nullptr, 1, rkDirectoryGroup);
        std::vector<VTRow*> rows;
        for (size_t i = 0; i < c.amounts.size(); ++i)
            rows.push_back(Entry(group->node, 10 + i, c.amounts[i]));
        // The group is moved under a band so that it has a parent and its children get shares.
        VTRow* parent = VTGetOrAddRow(*tree, nullptr, 2, rkFixedGroup);
        tree->MoveTo(group->node, parent->node, vt::TVTNodeAttachMode::amAddChildLast);
        VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(VTCellOf(*rows[i], 23)->text, c.shares[i]) << c.amounts[i];
    }
    struct Quantity {
        double sum;
        std::u16string text;
    };
    // Quantities keep four significant digits: 1.23456 shows as 1.235, and 12345 switches to the
    // exponent form.
    for (const Quantity& q : {Quantity{2.5, u"2.5"}, Quantity{1.23456, u"1.235"}, Quantity{12345, u"1.235E0004"}}) {
        tree->Clear();
        VTRow* group = VTGetOrAddRow(*tree, nullptr, 1, rkDirectoryGroup);
        Entry(group->node, 2, 1)->quantity = q.sum;
        VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get());
        EXPECT_EQ(VTCellOf(*group, 15)->text, q.text);
    }
}

// An excluded entry keeps its group but not its amount. Split headers sum all their lines. A group
// with no used child is unmarked, while a band with no children stays used.
TEST_F(Totals, ExcludedRowsEmptyGroupsAndSplitHeaders)
{
    VTClearUsedFlags(*tree, nullptr);
    VTRow* expenses = VTGetOrAddRow(*tree, nullptr, 2, rkFixedGroup);
    expenses->subKind = skExpenses;
    VTRow* income = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
    income->subKind = skIncome;
    VTRow* category = VTGetOrAddRow(*tree, expenses->node, 100, rkDirectoryGroup);
    // Its -50 is left out of the category's sum, but its row still keeps the group.
    Entry(category->node, 1, -50)->excluded = true;
    VTRow* split = VTGetOrAddRow(*tree, expenses->node, 200, rkSplitHeader);
    Entry(split->node, 2, -20)->excluded = true;
    Entry(split->node, 3, -5);
    VTRow* empty = VTGetOrAddRow(*tree, expenses->node, 300, rkDirectoryGroup);
    // An unused entry leaves its group with no used child.
    VTRow* gone = Entry(empty->node, 4, -7);
    gone->used = false; // filtered out by the search
    EXPECT_TRUE(VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get())) << "rows to sweep";
    EXPECT_TRUE(category->used) << "an excluded child keeps its group";
    EXPECT_EQ(category->amount, 0);
    EXPECT_EQ(VTCellOf(*category, 3)->text, u"") << "no 0.00 that would read as the sum of rows left out";
    // The excluded -20 still counts inside a split: -20 + -5 = -25.
    EXPECT_EQ(split->amount, -25) << "split lines always add up";
    EXPECT_FALSE(empty->used);
    EXPECT_TRUE(income->used) << "an empty kind-0 row stays";
    // The band adds the category's 0 and the split's -25; the empty group adds nothing.
    EXPECT_EQ(expenses->amount, -25);
    VTDeleteUnusedRows(*tree, nullptr);
    // The category and the split remain under Expenses; the emptied group was swept.
    EXPECT_EQ(tree->ChildCount(expenses->node), 2u);
    EXPECT_EQ(tree->ChildCount(nullptr), 2u);
    EXPECT_FALSE(VTComputeTransactionGroupTotals(*tree, nullptr, usd, db.get())) << "nothing left to sweep";
}

TEST_F(Totals, BudgetLoanAndEventTotals)
{
    // Budget: target, actual, remainder and progress; the flag reaches the children.
    VTSetupHeaderColumns(*tree,
                         Layout({{0, u"Name", false, 150}, {3, u"Target", true, 90}, {4, u"Actual", true, 90},
                                 {5, u"Remainder", true, 90}, {6, u"Progress", false, 100}}),
                         0);
    // For budgets, absAmount is the target, amount the actual and remainder the rest. The band's
    // progress flag is passed down to its groups and their rows.
    VTRow* interval = VTGetOrAddRow(*tree, nullptr, 3, rkFixedGroup);
    interval->subKind = skOrderedByKey;
    interval->progressFlag = true;
    VTRow* group = VTGetOrAddRow(*tree, interval->node, 50, rkDirectoryGroup);
    VTRow* b1 = VTGetOrAddRow(*tree, group->node, 1, rkEntry);
    b1->absAmount = 200;
    b1->amount = 150;
    b1->remainder = 50;
    VTRow* b2 = VTGetOrAddRow(*tree, group->node, 2, rkEntry);
    b2->absAmount = 100;
    b2->amount = 150;
    b2->remainder = -50;
    // Target 200 + 100 = 300, actual 150 + 150 = 300, remainder 50 - 50 = 0, progress 300 / 300 =
    // 1.0.
    VTComputeBudgetGroupTotals(*tree, nullptr, usd, db.get());
    EXPECT_TRUE(group->progressFlag);
    EXPECT_TRUE(b1->progressFlag);
    EXPECT_EQ(VTCellOf(*group, 3)->text, u"$300.00");
    EXPECT_EQ(VTCellOf(*group, 4)->text, u"$300.00");
    EXPECT_EQ(VTCellOf(*group, 5)->text, u"$0.00");
    EXPECT_DOUBLE_EQ(VTCellOf(*group, 6)->value, 1.0);
    EXPECT_TRUE(VTCellOf(*group, 6)->negative) << "the progress flag colours the bar";
    b1->absAmount = b2->absAmount = 0;
    // With both targets at 0, the progress is 0 instead of a division by zero.
    VTComputeBudgetGroupTotals(*tree, nullptr, usd, db.get());
    EXPECT_EQ(VTCellOf(*group, 6)->value, 0) << "a zero target gives 0";
    tree->Clear();

    // Loans: |paid / repayment|, over-limit when the paid sum is negative.
    const auto loanLayout = Layout({{0, u"Name", false, 150}, {2, u"Repayment", true, 90}, {3, u"Paid", true, 90},
                                    {4, u"Remainder", true, 90}, {5, u"Progress", false, 100}});
    // For loans, absAmount is the repayment, amount the paid sum and remainder the rest.
    VTSetupHeaderColumns(*tree, loanLayout, 0);
    VTRow* loans = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
    loans->subKind = skIncome;
    VTRow* l1 = VTGetOrAddRow(*tree, loans->node, 10, rkEntry);
    l1->absAmount = 1000;
    l1->amount = -250;
    l1->remainder = 750;
    // Progress is |-250 / 1000| = 0.25, flagged negative because the paid sum is negative.
    VTComputeLoanGroupTotals(*tree, nullptr, usd, db.get());
    EXPECT_EQ(VTCellOf(*loans, 2)->text, u"$1,000.00");
    EXPECT_EQ(VTCellOf(*loans, 3)->text, u"$-250.00");
    EXPECT_EQ(VTCellOf(*loans, 5)->kind, ckProgress);
    EXPECT_DOUBLE_EQ(VTCellOf(*loans, 5)->value, 0.25);
    EXPECT_TRUE(VTCellOf(*loans, 5)->negative);
    l1->absAmount = 0;
    VTComputeLoanGroupTotals(*tree, nullptr, usd, db.get());
    EXPECT_EQ(VTCellOf(*loans, 5)->value, 0) << "a zero repayment gives 0";
    tree->Clear();

    // Events: progress of the tasks, not for day rows; a group without tasks shows none.
    const auto eventLayout = Layout({{0, u"Name", false, 150}, {2, u"Date", false, 90}, {3, u"Status", false, 110}});
    VTSetupHeaderColumns(*tree, eventLayout, 0);
    VTRow* tasks = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
    // The band's sub-kind is given as a plain 1.
    tasks->subKind = 1;
    VTRow* cat = VTGetOrAddRow(*tree, tasks->node, 70, rkDirectoryGroup);
    cat->subKind = skCategory;
    // Three of four tasks are done, so the category shows 0.75, and the band above shows the same
    // 0.75.
    for (uint64_t k = 0; k < 4; ++k) {
        VTRow* t = VTGetOrAddRow(*tree, cat->node, 100 + k, rkEntry);
        t->taskCount = 1;
        t->doneCount = k < 3 ? 1 : 0;
    }
    // Day rows, with sub-kind skDay, get no progress cell even when their events have tasks.
    VTRow* day = VTGetOrAddRow(*tree, nullptr, 19000, rkFixedGroup);
    day->subKind = skDay;
    VTRow* ev = VTGetOrAddRow(*tree, day->node, 200, rkEntry);
    ev->taskCount = 1;
    // A group whose entries have no tasks keeps a text cell and is not unmarked.
    VTRow* noTasks = VTGetOrAddRow(*tree, nullptr, 71, rkDirectoryGroup);
    noTasks->subKind = skCategory;
    VTGetOrAddRow(*tree, noTasks->node, 300, rkEntry);
    VTComputeEventGroupTotals(*tree, nullptr);
    EXPECT_DOUBLE_EQ(VTCellOf(*cat, 3)->value, 0.75);
    EXPECT_DOUBLE_EQ(VTCellOf(*tasks, 3)->value, 0.75);
    EXPECT_EQ(VTCellOf(*day, 3)->kind, ckText) << "day rows get no progress";
    EXPECT_EQ(VTCellOf(*noTasks, 3)->kind, ckText);
    EXPECT_TRUE(noTasks->used);
}

// ---- the comparison

VTRow MakeRow(int32_t kind, int32_t subKind, uint64_t key = 0)
{
    // A detached row with three visible cells, ids 0, 2 and 3 at positions 0, 1 and 2. The
    // comparison's column argument picks a cell by position, so column 1 is the date cell and
    // column 2 the amount.
    VTRow r;
    r.kind = kind;
    r.subKind = subKind;
    r.key = key;
    VTColumn name;
    name.columnId = 0;
    name.visible = true;
    VTColumn date;
    date.columnId = 2;
    date.visible = true;
    VTColumn amount;
    amount.columnId = 3;
    amount.visible = true;
    r.cells = {name, date, amount};
    return r;
}

// Bands and groups keep a fixed order in either direction: income, expenses, groups, entries,
// total. The sign of the result turns with the direction so that the tree's negation restores it.
TEST_F(Totals, GroupRowsKeepTheirOrderInBothDirections)
{
    const VTRow income = MakeRow(rkFixedGroup, skIncome);
    const VTRow expenses = MakeRow(rkFixedGroup, skExpenses);
    const VTRow total = MakeRow(rkFixedGroup, skTotal);
    const VTRow category = MakeRow(rkDirectoryGroup, skCategory);
    const VTRow payee = MakeRow(rkDirectoryGroup, skPayee);
    VTRow entry = MakeRow(rkEntry, 0);
    for (bool ascending : {true, false}) {
        const int first = ascending ? -1 : 1; // the tree negates results of a descending sort
        EXPECT_EQ(VTCompareRows(&income, &expenses, 2, ascending), first);
        EXPECT_EQ(VTCompareRows(&expenses, &income, 2, ascending), -first);
        EXPECT_EQ(VTCompareRows(&expenses, &category, 2, ascending), first);
        EXPECT_EQ(VTCompareRows(&category, &total, 2, ascending), first);
        EXPECT_EQ(VTCompareRows(&category, &entry, 2, ascending), first) << "group rows before entries";
        EXPECT_EQ(VTCompareRows(&entry, &category, 2, ascending), -first);
        EXPECT_EQ(VTCompareRows(&entry, &total, 2, ascending), first);
        EXPECT_EQ(VTCompareRows(&income, &entry, 2, ascending), first);
        EXPECT_EQ(VTCompareRows(&income, &income, 2, ascending), 0) << "equal sub-kinds are equal";
    }
    // A category and a payee group compare by their cells, which are equal here because both are
    // empty.
    EXPECT_EQ(VTCompareRows(&category, &payee, 0, true), 0) << "groups of one class compare by cells";
    // A null row compares equal to anything.
    EXPECT_EQ(VTCompareRows(nullptr, &entry, 0, true), 0);
    // Rows ordered by key (sub-kind 12) in both directions.
    const VTRow k1 = MakeRow(rkFixedGroup, skOrderedByKey, 1), k7 = MakeRow(rkFixedGroup, skOrderedByKey, 7);
    // Key-ordered rows compare by key, and the sign follows the direction like a plain result: 1
    // before 7 ascending, the reverse descending.
    EXPECT_EQ(VTCompareRows(&k1, &k7, 0, true), -1);
    EXPECT_EQ(VTCompareRows(&k1, &k7, 0, false), 1);
    EXPECT_EQ(VTCompareRows(&k7, &k7, 0, false), 0);
    // Day rows: by day when the sort column is the date, else earliest first in both
    // directions.
    VTRow d1 = MakeRow(rkFixedGroup, skDay, 5), d2 = MakeRow(rkFixedGroup, skDay, 6);
    // Days 100 and 200, sorted on column 1, which is the date.
    d1.day = 100;
    d2.day = 200;
    EXPECT_EQ(VTCompareRows(&d1, &d2, 1, true), -1);
    EXPECT_EQ(VTCompareRows(&d1, &d2, 1, false), -1) << "plain results follow the direction";
    EXPECT_EQ(VTCompareRows(&d2, &d1, 1, true), 1);
    EXPECT_EQ(VTCompareRows(&d1, &d1, 1, true), 0);
    for (int column : {0, 9}) { // another column, a column the row has no cell for
        // On any other column, day rows come earliest first: the result is flipped for descending,
        // so the tree's negation turns it back.
        EXPECT_EQ(VTCompareRows(&d1, &d2, column, true), -1) << column;
        EXPECT_EQ(VTCompareRows(&d2, &d1, column, true), 1) << column;
        EXPECT_EQ(VTCompareRows(&d1, &d2, column, false), 1) << "the tree reverses it: still earliest first";
        EXPECT_EQ(VTCompareRows(&d1, &d1, column, false), 0);
    }
}

TEST_F(Totals, EntryRowsCompareByTheirCells)
{
    VTRow a = MakeRow(rkEntry, 0, 10), b = MakeRow(rkEntry, 0, 20);
    // Numbers, and progress values.
    a.cells[2].kind = b.cells[2].kind = ckNumber;
    // Number cells compare by value: -5 before 3.
    a.cells[2].value = -5;
    b.cells[2].value = 3;
    EXPECT_EQ(VTCompareRows(&a, &b, 2, true), -1);
    EXPECT_EQ(VTCompareRows(&b, &a, 2, true), 1);
    b.cells[2].value = -5;
    EXPECT_EQ(VTCompareRows(&a, &b, 2, true), 0);
    // A cell without a number, NaN, sorts before any number, and the result stays antisymmetric.
    a.cells[2].value = std::nan("");
    EXPECT_EQ(VTCompareRows(&a, &b, 2, true), -1) << "no number goes first";
    EXPECT_EQ(VTCompareRows(&b, &a, 2, true), 1);
    // Progress cells compare by their value the same way: 0.9 after 0.1.
    a.cells[2].kind = b.cells[2].kind = ckProgress;
    a.cells[2].value = 0.9;
    b.cells[2].value = 0.1;
    EXPECT_EQ(VTCompareRows(&a, &b, 2, true), 1);
    // Integers: by value, then split headers last, then by key.
    a.cells[1].kind = b.cells[1].kind = ckInteger;
    // Integer cells with equal values fall back to the key, 10 before 20.
    a.cells[1].intValue = 3;
    b.cells[1].intValue = 3;
    EXPECT_EQ(VTCompareRows(&a, &b, 1, true), -1) << "equal values: the smaller key";
    EXPECT_EQ(VTCompareRows(&b, &a, 1, true), 1);
    EXPECT_EQ(VTCompareRows(&a, &a, 1, true), 0);
    VTRow split = MakeRow(rkSplitHeader, 0, 1);
    split.cells[1].kind = ckInteger;
    split.cells[1].intValue = 3;
    VTRow group = MakeRow(rkDescriptionGroup, 0, 2);
    group.cells[1].kind = ckInteger;
    group.cells[1].intValue = 3;
    // A split header goes after an entry with the same value. A description group and an entry
    // compare by key: 2 before 10.
    EXPECT_EQ(VTCompareRows(&a, &split, 1, true), -1);
    EXPECT_EQ(VTCompareRows(&split, &a, 1, true), 1);
    EXPECT_EQ(VTCompareRows(&group, &a, 1, true), -1) << "kinds 2 and 4 by key, both ways";
    EXPECT_EQ(VTCompareRows(&a, &group, 1, true), 1);
    b.cells[1].intValue = 1;
    // A larger integer value decides before the key: 3 after 1.
    EXPECT_EQ(VTCompareRows(&a, &b, 1, true), 1);
    // Texts by the locale; case never makes two texts equal.
    a.cells[0].text = u"apple";
    // Texts compare by the locale, so "apple" comes before "Banana" despite the case.
    b.cells[0].text = u"Banana";
    EXPECT_EQ(VTCompareRows(&a, &b, 0, true), -1);
    b.cells[0].text = u"Apple";
    // "apple" and "Apple" differ only in case, yet still never compare equal, and their results
    // are opposite.
    EXPECT_NE(VTCompareRows(&a, &b, 0, true), 0);
    EXPECT_EQ(VTCompareRows(&a, &b, 0, true), -VTCompareRows(&b, &a, 0, true));
    // Empty texts: the icons decide, a shorter list first, then index by index.
    a.cells[0].text.clear();
    // With both texts empty, the image lists decide: the shorter list first, then index by index.
    b.cells[0].text.clear();
    a.cells[0].imageIndexes = {4};
    b.cells[0].imageIndexes = {1, 1};
    EXPECT_EQ(VTCompareRows(&a, &b, 0, true), -1);
    b.cells[0].imageIndexes = {-1};
    // Compared unsigned, -1 is larger than 4.
    EXPECT_EQ(VTCompareRows(&a, &b, 0, true), -1) << "indexes compare unsigned";
    b.cells[0].imageIndexes = {4};
    EXPECT_EQ(VTCompareRows(&a, &b, 0, true), 0);
    // A sort column outside the cells, and cells of different kinds.
    EXPECT_EQ(VTCompareRows(&a, &b, 7, true), 0);
    // A column beyond the cells compares equal. Cells of different kinds must still give opposite
    // results when swapped.
    a.cells[2].kind = ckText;
    b.cells[2].kind = ckNumber;
    EXPECT_EQ(VTCompareRows(&a, &b, 2, true), -VTCompareRows(&b, &a, 2, true));
}

// Random rows must give antisymmetric results and transitive orders and ties, for every column and
// direction tried.
TEST_F(Totals, ComparisonIsAStrictWeakOrderingOverRandomRows)
{
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    rtl::RandSeed(20240315);
    // The words mix empty text, case pairs, accents and a control character, the cases that make a
    // text order hard to keep consistent.
    const std::u16string words[] = {u"", u"a", u"A", u"b", u"Bé", u"be", u"\u0001", u"z", u"ä"};
    std::vector<VTRow> rows;
    for (int i = 0; i < 120; ++i) {
        const int32_t kind = static_cast<int32_t>(rtl::RandRange(5));
        const int32_t subKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};
        VTRow r = MakeRow(kind, subKinds[rtl::RandRange(12)], rtl::RandRange(4));
        r.day = static_cast<int32_t>(rtl::RandRange(3));
        // One row in four moves position 1 to column id 5, so day rows sometimes lack a date cell.
        if (rtl::RandRange(4) == 0)
            r.cells[1].columnId = 5;
        for (VTColumn& c : r.cells) {
            // Cell kinds are drawn from 1 to 4.
            c.kind = static_cast<int8_t>(1 + rtl::RandRange(4));
            c.value = rtl::RandRange(5) == 0 ? std::nan("") : static_cast<double>(rtl::RandRange(3));
            c.intValue = static_cast<int32_t>(rtl::RandRange(3));
            c.text = words[rtl::RandRange(9)];
            for (uint32_t n = rtl::RandRange(3); n > 0; --n)
                c.imageIndexes.push_back(static_cast<int32_t>(rtl::RandRange(3)) - 1);
        }
        rows.push_back(std::move(r));
    }
    int violations = 0;
    for (int column : {0, 1, 2, 5}) {
        for (bool ascending : {true, false}) {
            // Undoes the tree's negation for descending sorts, so less reflects the final order.
            auto less = [&](const VTRow& x, const VTRow& y) {
                const int r = VTCompareRows(&x, &y, column, ascending);
                return (ascending ? r : -r) < 0;
            };
            for (const VTRow& x : rows)
                for (const VTRow& y : rows) {
                    const int xy = VTCompareRows(&x, &y, column, ascending);
                    const int yx = VTCompareRows(&y, &x, column, ascending);
                    // Results must be opposite when swapped, and no pair may be less in both
                    // directions.
                    if (xy != -yx || (less(x, y) && less(y, x)))
                        ++violations;
                }
            // Transitivity of the order and of its ties, on a sample of triples.
            for (size_t i = 0; i < rows.size(); i += 3)
                for (size_t j = 1; j < rows.size(); j += 4)
                    for (size_t k = 2; k < rows.size(); k += 5) {
                        // The strides 3, 4 and 5 give 40 × 30 × 24 = 28800 triples for each column
                        // and direction.
                        const VTRow &x = rows[i], &y = rows[j], &z = rows[k];
                        if (less(x, y) && less(y, z) && !less(x, z))
                            ++violations;
                        // Ties must be transitive too: if x ties y and y ties z, x must tie z.
                        const bool exy = !less(x, y) && !less(y, x), eyz = !less(y, z) && !less(z, y);
                        if (exy && eyz && (less(x, z) || less(z, x)))
                            ++violations;
                    }
        }
    }
    EXPECT_EQ(violations, 0);
}

// The sign of the keys' order against the comparison's, for every pair of rows; the
// number of pairs that disagree.
int KeyOrderMismatches(const std::vector<VTRow>& rows, int column, bool ascending)
{
    // Builds keys for all rows and counts the ordered pairs, each row with itself included, where
    // the keys' order disagrees with the comparison. -1 signals a wrong number of keys.
    std::vector<const VTRow*> pointers;
    for (const VTRow& r : rows)
        pointers.push_back(&r);
    std::vector<vt::TVTSortKey> keys;
    EXPECT_TRUE(VTSortKeys(pointers, column, ascending, keys));
    if (keys.size() != rows.size())
        return -1;
    int mismatches = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows.size(); ++j) {
            const int byRows = VTCompareRows(&rows[i], &rows[j], column, ascending);
            // The sign of the three-way comparison of two keys is set against the comparison's -1,
            // 0 or 1.
            const auto byKeys = keys[i] <=> keys[j];
            const int sign = byKeys < 0 ? -1 : (byKeys > 0 ? 1 : 0);
            if (sign != byRows)
                ++mismatches;
        }
    return mismatches;
}

// Sort keys must order rows exactly as the comparison does, ties included, for mixed cell kinds
// and then one kind at a time.
TEST_F(Totals, SortKeysOrderRowsAsTheComparison)
{
    rtl::RandSeed(20240316);
    const std::u16string words[] = {u"",        u"a",         u"A",          u"b",           u"Bé",
                                    u"be",      u"\u0001",    u"z",          u"ä",           u"Payment 9",
                                    u"Payment 10", u"Payment 1041", u"Payment 1187", u"\u200b", u"apple"};
    // Signed zeros, extreme values, NaN and both infinities test the number keys at their edges.
    const double numbers[] = {0.0, -0.0, 1.5, -1.5, 1e300, -1e-300, std::nan(""), HUGE_VAL, -HUGE_VAL, 3.0};
    const int32_t subKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};
    std::vector<VTRow> rows;
    for (int i = 0; i < 160; ++i) {
        const int32_t kind = static_cast<int32_t>(rtl::RandRange(5));
        VTRow r = MakeRow(kind, subKinds[rtl::RandRange(12)], rtl::RandRange(6));
        // Days range from -2 to 2.
        r.day = static_cast<int32_t>(rtl::RandRange(5)) - 2;
        for (VTColumn& c : r.cells) {
            c.kind = static_cast<int8_t>(1 + rtl::RandRange(4));
            c.value = numbers[rtl::RandRange(10)];
            c.intValue = static_cast<int32_t>(rtl::RandRange(5)) - 2;
            c.text = words[rtl::RandRange(15)];
            for (uint32_t n = rtl::RandRange(3); n > 0; --n)
                c.imageIndexes.push_back(static_cast<int32_t>(rtl::RandRange(3)) - 1);
        }
        rows.push_back(std::move(r));
    }
    for (int column : {0, 1, 2})
        for (bool ascending : {true, false})
            EXPECT_EQ(KeyOrderMismatches(rows, column, ascending), 0) << "column " << column << " " << ascending;
    // One kind of cell at a time, where the values decide.
    for (int8_t kind : {ckText, ckNumber, ckInteger, ckProgress}) {
        // Every cell is forced to one kind, so that kind's values decide the order.
        std::vector<VTRow> same = rows;
        for (VTRow& r : same)
            for (VTColumn& c : r.cells)
                c.kind = kind;
        for (bool ascending : {true, false})
            EXPECT_EQ(KeyOrderMismatches(same, 0, ascending), 0) << "kind " << int(kind) << " " << ascending;
    }
}

// Building keys fails whenever a row compares equal to every other row: a missing sort cell, a
// null row, or a day row without the date cell.
TEST_F(Totals, SortKeysLeaveRowsThatEqualEveryRowToTheComparison)
{
    const VTRow entry = MakeRow(rkEntry, 0, 1);
    VTRow noCell = MakeRow(rkEntry, 0, 2);
    noCell.cells.resize(1);
    VTRow d1 = MakeRow(rkFixedGroup, skDay, 3), d2 = MakeRow(rkFixedGroup, skDay, 4);
    d2.cells[1].columnId = 5; // sorted by the column at 1: only d1 compares by its day
    // The second part of each case is whether keys can be built.
    const std::vector<std::pair<std::vector<const VTRow*>, bool>> cases = {
        {{&entry, &noCell}, false},  // an entry without the sort column's cell
        {{&entry, nullptr}, false},  // a node without a row
        {{&d1, &d2}, false},         // day rows of which only one compares by its day
        {{&d1, &d1, &entry}, true},  // day rows that all do
        {{&noCell, &d2}, false},
    };
    // Every case is sorted on column 1, the date position, ascending.
    for (const auto& [rows, given] : cases) {
        std::vector<vt::TVTSortKey> keys;
        EXPECT_EQ(VTSortKeys(rows, 1, true, keys), given);
    }
}

// The tree sort gives the same order with the comparison alone as with sort keys.
TEST_F(Totals, TreeSortKeepsGroupsAndOrdersEntries)
{
    for (bool withKeys : {false, true}) {
        SCOPED_TRACE(withKeys ? "sort keys" : "comparison");
        tree->Clear();
        tree->OnCompareNodes = VTCompareEvent();
        // An empty sort-keys event leaves the tree to the comparison handler.
        tree->OnGetSortKeys = withKeys ? VTSortKeysEvent() : vt::TVTSortKeysEvent();
        // The bands are added total first and income last, so the sort must reorder the top level
        // by sub-kind.
        VTRow* total = VTGetOrAddRow(*tree, nullptr, 5, rkFixedGroup);
        total->subKind = skTotal;
        VTRow* expenses = VTGetOrAddRow(*tree, nullptr, 2, rkFixedGroup);
        expenses->subKind = skExpenses;
        VTRow* income = VTGetOrAddRow(*tree, nullptr, 1, rkFixedGroup);
        income->subKind = skIncome;
        VTRow* group = VTGetOrAddRow(*tree, expenses->node, 9, rkDirectoryGroup);
        // The group is named "Zoo" to show that group rows come first whatever their text.
        VTSetCellText(*group, 0, u"Zoo");
        Entry(expenses->node, 10, -30, u"b");
        Entry(expenses->node, 11, -10, u"a");
        Entry(expenses->node, 12, -20, u"c");
        tree->Header().SetSortDirection(vt::TSortDirection::sdDescending);
        // Descending by amount: -10 (a), then -20 (c), then -30 (b).
        tree->SortTree(2, vt::TSortDirection::sdDescending);
        EXPECT_EQ(tree->GetFirst(), income->node);
        // The last top-level row must be the total.
        EXPECT_EQ(tree->GetLast(nullptr) ? tree->GetLastChild(nullptr) : nullptr, total->node);
        EXPECT_EQ(Captions(expenses->node), (std::vector<std::u16string>{u"Zoo", u"a", u"c", u"b"}))
            << "the group first, then the amounts descending";
        tree->Header().SetSortDirection(vt::TSortDirection::sdAscending);
        // Ascending by name gives a, b, c, still after the group.
        tree->SortTree(0, vt::TSortDirection::sdAscending);
        EXPECT_EQ(Captions(expenses->node), (std::vector<std::u16string>{u"Zoo", u"a", u"b", u"c"}));
        EXPECT_EQ(tree->GetFirst(), income->node);
    }
}

} // namespace
