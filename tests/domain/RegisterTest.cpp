// The transaction register over a small fixture database: period, pending rows,
// transfers, category and tag subtrees, status, favourites, loans, the numbering
// of rows without a time, opening and running balances.
#include "tests/domain/DomainFixture.h"

using namespace domain_test;

namespace {

// Fixture of three accounts, a category tree, a tag tree and eleven transactions. Every expected
// amount and balance in the tests below is worked out from these numbers, so changing one row's
// amount, date or status shifts the expectations of several tests.
class Register : public DomainTest {
protected:
    // Only loan gets its value here. r10 and r11 both carry it, and the loans-only test expects
    // exactly those two rows back.
    uint64_t eur, usd, a, b, c, food, groceries, salary, payee, tag1, tag1a, tag2, loan = 777;
    uint64_t r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11;

    Register()
    {
        eur = Currency(u"Euro");
        usd = Currency(u"Dollar");
        // Dollars count at 0.5 in euro sums. The 10 dollars of C add 5 to the all-accounts
        // opening, and r6's 7 dollars show as -3.5.
        db.SetExRate(usd, eur, 0.5);
        // A opens at 100. Within A, only r1 counts before the default period, so Query's opening
        // for A is 100 - 10 = 90.
        a = Account(u"A", eur, 100);
        b = Account(u"B", eur, 50);
        c = Account(u"C", usd, 10);
        food = Category(dkExpense, u"Food");
        groceries = Category(food, u"Groceries");
        salary = Category(dkIncome, u"Salary");
        payee = Category(dkPayees, u"Shop");
        tag1 = Category(dkTags, u"Tag 1");
        tag1a = Category(tag1, u"Tag 1a");
        tag2 = Category(dkTags, u"Tag 2");

        r1 = Add({.from = a, .amount = 10, .date = kToday - 20});
        // Uncleared and in the past, so it is kept out of every balance and is shown only when
        // pending rows are asked for.
        r2 = Add({.from = a, .amount = 5, .date = kToday - 15, .status = tsUncleared});
        // Time 0 marks a row without a time. Such rows are numbered within their day, and on r4's
        // day r5 sorts before r4.
        r3 = Add({.to = a, .amount = 100, .date = kToday - 10, .time = 0, .category = salary, .text = u"Pay"});
        r4 = Add({.from = a, .to = b, .amount = 30, .date = kToday - 5});
        // No time, uncleared in the past, and tagged with a sub-tag of tag1. It shows up under the
        // food and tag1 filters but never moves a balance.
        r5 = Add({.from = a, .amount = 20, .date = kToday - 5, .status = tsUncleared, .time = 0,
                  .category = groceries, .tags = {tag1a}});
        r6 = Add({.from = c, .amount = 7, .date = kToday - 3, .category = food});
        // Uncleared but after today, so unlike r2 and r5 it counts: the period's last balance
        // drops from 107 to 67.
        r7 = Add({.from = a, .amount = 40, .date = kToday + 3, .status = tsUncleared, .category = food,
                  .tags = {tag2}});
        // After the default period. It appears only in the future-period case, on an opening of
        // 67.
        r8 = Add({.from = a, .amount = 1, .date = kToday + 10});
        // The only reconciled row, and the only one with the payee and check set, so the status,
        // payee and favourites cases each return r9 alone.
        r9 = Add({.from = a, .amount = 3, .date = kToday - 1, .status = tsReconciled, .payee = payee, .check = 1});
        r10 = Add({.from = a, .amount = 50, .date = kToday - 2, .loan = loan});
        // A loan row on B 100 days back. It lifts B's opening to 50 + 60 = 110, which the
        // two-account case needs for its 200 before r3.
        r11 = Add({.to = b, .amount = 60, .date = kToday - 100, .loan = loan});
    }

    // Runs the register query for the default period today-10..today+5 with euros for display.
    // Filter lists this fixture never sets are passed empty.
    TTransactions Query(std::set<uint64_t> accounts, int32_t from = kToday - 10, int32_t to = kToday + 5,
                        TFiltersList categories = {}, TFiltersList payees = {}, TFiltersList tags = {},
                        uint8_t filterCheck = 0, uint8_t filterStatus = 0, int32_t status = 0, uint8_t pending = 0,
                        uint8_t skipTexts = 0, uint8_t loans = 0, uint64_t currency = 0)
    {
        // Zero means euros, so the dollar case has to pass usd explicitly.
        if (currency == 0)
            currency = eur;
        TTransactions out;
        const int32_t count = db.QueryTransactions(out, currency, from, to, std::move(accounts), categories, {},
                                                   payees, {}, tags, filterCheck, 1, filterStatus, status, pending,
                                                   skipTexts, loans);
        // On every query, the returned count must equal the number of rows written.
        EXPECT_EQ(count, static_cast<int32_t>(out.size()));
        return out;
    }
};

// One expected row: its id, the amount as displayed, and the running balance after that row.
struct Expected {
    uint64_t id;
    double amount;
    double balance;
};

void ExpectRows(const TTransactions& rows, const std::vector<Expected>& expected)
{
    // On a size mismatch, the ids actually returned are printed, which names the missing or extra
    // row.
    ASSERT_EQ(rows.size(), expected.size()) << ::testing::PrintToString(Ids(rows));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Id(), expected[i].id);
        EXPECT_DOUBLE_EQ(rows[i].displayAmount, expected[i].amount);
        EXPECT_DOUBLE_EQ(rows[i].runningBalance, expected[i].balance);
    }
}

} // namespace

TEST_F(Register, OneAccountPeriodWithOpeningAndRunningBalance)
{
    // Opening: 100 initial - 10 (r1); r2 is uncleared and in the past, so it never counts.
    const std::vector<Expected> expected = {
        {r3, 100, 190}, {r5, -20, 190}, {r4, -30, 160}, {r10, -50, 110}, {r9, -3, 107}, {r7, -40, 67},
    };
    // Trace: the opening of 90 plus r3 gives 190. r5 leaves it at 190, r4 brings it to 160, r10 to
    // 110 and r9 to 107. r7 counts as a future uncleared row, ending at 67.
    ExpectRows(Query({a}), expected);
    // Swapped bounds give the same rows and balances.
    ExpectRows(Query({a}, kToday + 5, kToday - 10), expected);
}

TEST_F(Register, FilterTable)
{
    struct Case {
        const char* name;
        TTransactions rows;
        std::vector<Expected> expected;
    };
    // With {a, b} the opening is 90 for A plus 110 for B. The empty set adds C's 10 dollars as 5,
    // giving 305 after r3. Filtered cases keep the balances of the unfiltered register, because
    // dropped rows still count. In dollars, C's 10 less r6's 7 leaves 3. The future period opens
    // on A's 67, and r8 takes it to 66.
    const Case cases[] = {
        {"pending rows before the period come first and add nothing",
         Query({a}, kToday - 10, kToday + 5, {}, {}, {}, 0, 0, 0, 1),
         {{r2, -5, 90}, {r3, 100, 190}, {r5, -20, 190}, {r4, -30, 160}, {r10, -50, 110}, {r9, -3, 107},
          {r7, -40, 67}}},
        {"a transfer inside the set nets to zero",
         Query({a, b}),
         {{r3, 100, 300}, {r5, -20, 300}, {r4, 0, 300}, {r10, -50, 250}, {r9, -3, 247}, {r7, -40, 207}}},
        {"the empty set is every visible account, converted",
         Query({}),
         {{r3, 100, 305}, {r5, -20, 305}, {r4, 0, 305}, {r6, -3.5, 301.5}, {r10, -50, 251.5}, {r9, -3, 248.5},
          {r7, -40, 208.5}}},
        {"a category filter takes the subtree; balances stay those of every row",
         Query({a}, kToday - 10, kToday + 5, {food}), {{r5, -20, 190}, {r7, -40, 67}}},
        {"a payee filter", Query({a}, kToday - 10, kToday + 5, {}, {payee}), {{r9, -3, 107}}},
        {"a tag filter takes sub-tags", Query({a}, kToday - 10, kToday + 5, {}, {}, {tag1}), {{r5, -20, 190}}},
        {"a tag filter with texts skipped still loads tags",
         Query({a}, kToday - 10, kToday + 5, {}, {}, {tag2}, 0, 0, 0, 0, 1), {{r7, -40, 67}}},
        {"status reconciled; the balance still counts the dropped rows",
         Query({a}, kToday - 10, kToday + 5, {}, {}, {}, 0, 1, tsReconciled), {{r9, -3, 107}}},
        {"favourites", Query({a}, kToday - 10, kToday + 5, {}, {}, {}, 1), {{r9, -3, 107}}},
        {"a display currency converts amounts and balances",
         Query({c}, kToday - 10, kToday + 5, {}, {}, {}, 0, 0, 0, 0, 0, 0, usd), {{r6, -7, 3}}},
        {"a future period: uncleared rows after today before it count in the opening",
         Query({a}, kToday + 4, kToday + 12), {{r8, -1, 66}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRows(c.rows, c.expected);
    }
}

TEST_F(Register, LoansOnlyIgnoresPeriodAndAccounts)
{
    // The set {c} and a one-day period cover neither row. Yet r11 and r10 come back in date order,
    // each with a zero display amount and no text.
    const TTransactions rows = Query({c}, kToday - 1, kToday, {}, {}, {}, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(Ids(rows), (std::vector<uint64_t>{r11, r10}));
    for (const TTransaction& t : rows) {
        EXPECT_EQ(t.displayAmount, 0.0);
        EXPECT_TRUE(t.description.empty());
    }
}

TEST_F(Register, RowsCarryTextsUnlessSkipped)
{
    TTransactions rows = Query({a});
    ASSERT_EQ(rows.front().Id(), r3);
    EXPECT_EQ(rows.front().description, u"Pay");
    // With texts skipped, the description stays empty while its id is still filled in.
    rows = Query({a}, kToday - 10, kToday + 5, {}, {}, {}, 0, 0, 0, 0, 1);
    EXPECT_TRUE(rows.front().description.empty());
    EXPECT_NE(rows.front().descriptionId, 0u);
}

TEST_F(Register, RowsWithoutTimeAreNumberedWithinTheirDayAcrossAccounts)
{
    const uint64_t other = Add({.from = c, .amount = 1, .date = kToday - 10, .time = 0});
    const uint64_t second = Add({.from = a, .amount = 2, .date = kToday - 10, .time = 0});
    // An explicit time of 5 is kept as given, and the row sorts after the numbered ones.
    const uint64_t timed = Add({.from = a, .amount = 4, .date = kToday - 10, .time = 5});
    // The query covers that one day only.
    const TTransactions rows = Query({a}, kToday - 10, kToday - 10);
    ASSERT_EQ(Ids(rows), (std::vector<uint64_t>{r3, second, timed}));
    // r3 is 0, the row of account C is 1 although it is not shown, then 2.
    EXPECT_EQ(rows[0].timeOfDay, 0u);
    EXPECT_EQ(rows[1].timeOfDay, 2u);
    EXPECT_EQ(rows[2].timeOfDay, 5u);
    (void)other;
}

TEST_F(Register, RowsBeforeTheFirstLoginAndEmptyDatabases)
{
    TKelboDB empty;
    // Three default rows are placed in out beforehand, so the call must leave it empty rather than
    // append.
    TTransactions out(3);
    // Before any current user is set, the query finds no rows.
    EXPECT_EQ(empty.QueryTransactions(out, eur, 0, kToday, {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(out.empty());
    empty.SetCurrentUser(0);
    EXPECT_EQ(empty.QueryTransactions(out, eur, 0, kToday, {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0), 0);
}

TEST_F(Register, SplitLinesAreRowsOrderedByParent)
{
    TSplit split;
    split.accountId = a;
    split.date = kToday - 4;
    split.timeOfDay = 100;
    split.lines = {MakeTransaction({.from = a, .amount = 6, .category = food}),
                   MakeTransaction({.from = a, .amount = 4, .category = groceries})};
    // The split is stored as two line rows sharing one parent id.
    ASSERT_TRUE(db.SaveSplit(split));
    const uint64_t plain = Add({.from = a, .amount = 1, .date = kToday - 4, .time = 100});
    const TTransactions rows = Query({a}, kToday - 4, kToday - 4);
    ASSERT_EQ(rows.size(), 3u);
    // Same day and time: the plain transaction (parent 0) before the two lines.
    EXPECT_EQ(rows[0].Id(), plain);
    EXPECT_NE(rows[1].parentId, 0u);
    EXPECT_EQ(rows[1].parentId, rows[2].parentId);
    // Before that day A stands at 160, since r5 is uncleared and does not count. The plain row and
    // both lines then give 160 - 1 - 6 - 4 = 149.
    EXPECT_DOUBLE_EQ(rows[2].runningBalance, 160 - 1 - 6 - 4);
}

// kept is reused across calls without clearing, so each call starts from the rows of a different
// earlier call. fresh starts empty, so any field left over from earlier rows shows up as a
// difference.
TEST_F(Register, AVectorHoldingRowsOfAnEarlierQueryGetsTheSameRows)
{
    // Calls with more and fewer rows, with texts and without, and a tag filter that
    // drops rows after they were copied.
    struct Call {
        std::set<uint64_t> accounts;
        TFiltersList tags;
        uint8_t skipTexts;
        uint8_t pending;
    };
    const Call calls[] = {{{}, {}, 0, 1}, {{a}, {tag1}, 0, 0}, {{a, b}, {}, 1, 0},
                          {{a}, {}, 0, 1}, {{c}, {}, 0, 0},     {{a}, {tag2}, 1, 0}};
    TTransactions kept;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < std::size(calls); ++k) {
            // The second pass runs the calls backwards, so each call also follows a neighbour with
            // more or fewer rows than in the first pass.
            const Call& call = calls[pass == 0 ? k : std::size(calls) - 1 - k];
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", call " << k);
            auto query = [&](TTransactions& out) {
                return db.QueryTransactions(out, eur, kToday - 10, kToday + 5, call.accounts, {}, {}, {}, {},
                                            call.tags, 0, 0, 0, 0, call.pending, call.skipTexts, 0);
            };
            TTransactions fresh;
            EXPECT_EQ(query(fresh), query(kept));
            ASSERT_EQ(Ids(kept), Ids(fresh));
            // Compares amounts, balances, times, texts, tags, category and status: the fields a
            // reused row could still hold from before.
            for (size_t i = 0; i < fresh.size(); ++i) {
                EXPECT_EQ(kept[i].displayAmount, fresh[i].displayAmount);
                EXPECT_EQ(kept[i].runningBalance, fresh[i].runningBalance);
                EXPECT_EQ(kept[i].timeOfDay, fresh[i].timeOfDay);
                EXPECT_EQ(kept[i].description, fresh[i].description);
                EXPECT_EQ(kept[i].tags.tagIds, fresh[i].tags.tagIds);
                EXPECT_EQ(kept[i].tags.categoryId, fresh[i].tags.categoryId);
                EXPECT_EQ(kept[i].status, fresh[i].status);
            }
        }
}
