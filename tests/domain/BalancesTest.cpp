// Account balances: booked, cleared and planned movements in each account's own
// currency, the user's order and the group marks.
#include "tests/domain/DomainFixture.h"

using namespace domain_test;

namespace {

// Linear search returning a pointer into list, or nullptr when the id is absent; the pointer lasts
// only while the vector is not changed.
const TAccount* Find(const std::vector<TAccount>& list, uint64_t id)
{
    for (const TAccount& a : list)
        if (a.Id() == id)
            return &a;
    return nullptr;
}

} // namespace

TEST_F(DomainTest, BalanceTable)
{
    const uint64_t eur = Currency(u"Euro");
    const uint64_t usd = Currency(u"Dollar");
    const uint64_t a = Account(u"A", eur, 1000);
    const uint64_t b = Account(u"B", usd, 0);
    // The final 0 marks the account as not shown, so calls with 0 as the second argument leave it
    // out.
    const uint64_t hiddenByShow = Account(u"Not shown", eur, 5, 0, {}, 0);
    Add({.from = a, .amount = 50, .date = kToday - 1, .status = tsUncleared});
    Add({.from = a, .amount = 30, .date = kToday + 1});
    Add({.from = a, .to = b, .amount = 100, .toAmount = 90, .date = kToday - 2});
    Add({.to = a, .amount = 7, .date = kToday + 5, .status = tsUncleared});

    struct Case {
        ADate horizon;
        double balance, cleared, plannedIn, plannedOut;
    };
    // Worked for A: 1000 - 50 - 100 = 850 booked, while cleared skips the uncleared 50 for 900;
    // the 30 due tomorrow counts as planned expense once the horizon reaches kToday + 1, and the
    // uncleared 7 due in five days as planned income by kToday + 10.
    for (const Case& c : {Case{kToday, 850, 900, 0, 0}, Case{kToday + 1, 850, 900, 0, -30},
                          Case{kToday + 10, 850, 900, 7, -30}}) {
        SCOPED_TRACE(c.horizon.value);
        std::vector<TAccount> out;
        ASSERT_TRUE(db.GetAccountBalances(out, 0, 1, c.horizon));
        ASSERT_EQ(out.size(), 2u) << "the account not shown is left out";
        const TAccount* first = Find(out, a);
        ASSERT_TRUE(first);
        EXPECT_DOUBLE_EQ(first->Balance, c.balance);
        EXPECT_DOUBLE_EQ(first->ClearedBalance, c.cleared);
        EXPECT_DOUBLE_EQ(first->PlannedIncome, c.plannedIn);
        EXPECT_DOUBLE_EQ(first->PlannedExpense, c.plannedOut);
        // B receives the transfer's toAmount, 90 dollars, not the 100 euros A sent.
        EXPECT_DOUBLE_EQ(Find(out, b)->Balance, 90) << "each side in its own currency";
    }
    std::vector<TAccount> all;
    // 1 for the second argument brings in the account not shown, 0 for the third leaves every
    // balance at zero.
    db.GetAccountBalances(all, 1, 0, kToday);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(Find(all, hiddenByShow));
    for (const TAccount& x : all)
        EXPECT_EQ(x.Balance, 0.0) << "no balances asked for";
}

TEST_F(DomainTest, BalancesComeInTheUsersOrderWithGroupMarks)
{
    const uint64_t g = Group(u"G", {}, 3);
    const uint64_t h = Group(u"H", {}, 4);
    const uint64_t g1 = Account(u"G1", 0, 0, g);
    const uint64_t g2 = Account(u"G2", 0, 0, g);
    const uint64_t none = Account(u"No group");
    const uint64_t g3 = Account(u"G3", 0, 0, g);
    const uint64_t h1 = Account(u"H1", 0, 0, h);
    // Order: g1, g2, none, g3, h1 by position.
    uint32_t position = 0;
    for (uint64_t id : {g1, g2, none, g3, h1})
        db.SetSortOrder(id, position++, 1);
    std::vector<TAccount> out;
    db.GetAccountBalances(out, 1, 0, kToday);
    ASSERT_EQ(out.size(), 5u);
    const std::vector<uint64_t> order = {g1, g2, none, g3, h1};
    const std::vector<uint8_t> inGroup = {1, 1, 0, 1, 1};
    // G3 follows the ungrouped account yet is not marked as a group start; only the first member
    // of G and H1 are.
    const std::vector<uint8_t> starts = {1, 0, 0, 0, 1};
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].Id(), order[i]);
        EXPECT_EQ(out[i].InGroup, inGroup[i]);
        EXPECT_EQ(out[i].GroupStart, starts[i]);
    }
    // GroupIcon comes from the third argument of Group.
    EXPECT_EQ(out[0].GroupIcon, 3);
    EXPECT_EQ(out[4].GroupIcon, 4);
}

TEST_F(DomainTest, TheReadOnlyFormOfTheBalancesMatchesTheMainThreadForm)
{
    const uint64_t a = Account(u"A", 0, 10);
    Add({.from = a, .amount = 4, .date = kToday - 3});
    std::vector<TAccount> main, worker;
    db.GetAccountBalances(main, 1, 1, kToday, true);
    const size_t journal = db.journal.size();
    // The last argument picks the main-thread form or the read-only form; both must give the same
    // balance, 10 - 4 = 6, and the read-only one must leave the journal size unchanged.
    db.GetAccountBalances(worker, 1, 1, kToday, false);
    ASSERT_EQ(worker.size(), 1u);
    EXPECT_EQ(worker[0].Balance, main[0].Balance);
    EXPECT_EQ(db.journal.size(), journal) << "the read-only form writes nothing";
}
