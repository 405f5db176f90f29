// Copy getters, sorted lists, category-tree lookups, removal by id and the
// category-reference helpers.
#include "tests/domain/DomainFixture.h"

using namespace domain_test;

TEST(GettersBeforeLogin, ServeNothing)
{
    TKelboDB db;
    std::vector<TAccount> accounts(2);
    EXPECT_FALSE(db.GetAccounts(accounts, true));
    EXPECT_TRUE(accounts.empty());
    TTransactions transactions(1);
    EXPECT_FALSE(db.GetTransactions(transactions, false));
    std::vector<TCurrency> currencies;
    EXPECT_TRUE(db.GetCurrenciesSorted(currencies, true));
    ASSERT_EQ(currencies.size(), 1u);
    EXPECT_EQ(currencies[0].Id(), 0u);
    EXPECT_EQ(currencies[0].name, u"<none>");
    TCategories children;
    EXPECT_TRUE(db.GetChildCategories(dkExpense, children, true));
    EXPECT_TRUE(children.empty());
}

// Shown currencies come first, ordered by name without regard to case; Euro and euro tie and keep
// the order they were added in, and the hidden Aaa comes last.
TEST_F(DomainTest, CurrenciesSortShownFirstThenByNameIgnoringCase)
{
    const uint64_t zloty = Currency(u"zloty");
    const uint64_t euroUpper = Currency(u"Euro");
    const uint64_t euroLower = Currency(u"euro");
    const uint64_t hidden = Currency(u"Aaa", 0);
    const uint64_t euros = Currency(u"Euros");
    std::vector<TCurrency> list;
    db.GetCurrenciesSorted(list, true);
    std::vector<uint64_t> ids;
    for (const TCurrency& c : list)
        ids.push_back(c.Id());
    EXPECT_EQ(ids, (std::vector<uint64_t>{euroUpper, euroLower, euros, zloty, hidden}));
    EXPECT_EQ(list[0].name, u"Euro");
    db.GetCurrenciesSorted(list, false);
    EXPECT_EQ(list.size(), 4u);

    TKelboDB other;
    other.SetCurrentUser(0);
    TCurrency c;
    c.shown = 0;
    std::unique_ptr<TBaseEntry> e = std::make_unique<TCurrency>(c);
    other.AddEntry(e, 0, CurrentStamp());
    other.GetCurrenciesSorted(list, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, u"<none>");
}

// Groups with no set position sort at 0; positions compare as unsigned, so 0xFFFFFFFF goes last
// and 1 goes between.
TEST_F(DomainTest, GroupsAndChildrenFollowTheUsersPositions)
{
    const uint64_t g1 = Group(u"One");
    const uint64_t g2 = Group(u"Two");
    const uint64_t g3 = Group(u"Three");
    db.SetSortOrder(g1, 0xFFFFFFFFu, 1); // the largest unsigned position sorts last
    db.SetSortOrder(g3, 1, 1);
    std::vector<TAccGroup> groups;
    db.GetAccGroupsSorted(groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Id(), g2); // position 0
    EXPECT_EQ(groups[1].Id(), g3);
    EXPECT_EQ(groups[2].Id(), g1);

    const uint64_t both = Category(dkTransaction, u"Both");
    const uint64_t income = Category(dkIncome, u"Income");
    const uint64_t expense = Category(dkExpense, u"Expense");
    Category(expense, u"Sub");
    db.SetSortOrder(both, 5, 1);
    TCategories children;
    // Only direct children are listed, so Sub is not; Both at position 5 follows the two at 0.
    db.GetChildCategories(dkTransaction, children, true);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].Id(), income);
    EXPECT_EQ(children[1].Id(), expense);
    EXPECT_EQ(children[2].Id(), both);
    db.GetChildCategories(dkIncome, children, false);
    ASSERT_EQ(children.size(), 2u);
    // The category under dkTransaction is listed among dkIncome's children as well; without the
    // flag the list comes in ascending id and without names.
    EXPECT_EQ(children[0].Id(), both); // ascending id without sorting
    EXPECT_EQ(children[1].Id(), income);
    EXPECT_TRUE(children[0].name.empty()) << "no texts without the flag";
}

TEST_F(DomainTest, CategoryWalks)
{
    const uint64_t a = Category(dkTransaction, u"A");
    const uint64_t b = Category(a, u"B");
    const uint64_t c = Category(b, u"C");
    const uint64_t e = Category(dkExpense, u"E");
    const uint64_t orphan = Category(123456789, u"Orphan"); // its parent was removed elsewhere
    const uint64_t account = Account(u"Account");

    // A category counts as under itself, even an id that names no category.
    EXPECT_TRUE(db.IsCategoryUnder(5, 5));
    EXPECT_TRUE(db.IsCategoryUnder(dkExpense, e));
    EXPECT_TRUE(db.IsCategoryUnder(dkTransaction, e));
    EXPECT_FALSE(db.IsCategoryUnder(dkIncome, e));
    EXPECT_TRUE(db.IsCategoryUnder(orphan, orphan));
    EXPECT_TRUE(db.IsCategoryUnder(123456789, orphan));
    // The orphan's chain ends at its removed parent, so dkTransaction is not reached.
    EXPECT_FALSE(db.IsCategoryUnder(dkTransaction, orphan));
    EXPECT_TRUE(db.IsCategoryUnder(a, c));
    EXPECT_FALSE(db.IsCategoryUnder(c, a));

    // GetTopCategory gives the ancestor of c just below the given root; for dkIncome, which is not
    // on the chain, it gives a as for dkTransaction.
    EXPECT_EQ(db.GetTopCategory(c, a), b);
    EXPECT_EQ(db.GetTopCategory(c, dkTransaction), a);
    EXPECT_EQ(db.GetTopCategory(c, dkIncome), a);
    // A category is not its own top, and an account has none.
    EXPECT_EQ(db.GetTopCategory(a, a), 0u);
    EXPECT_EQ(db.GetTopCategory(c, c), 0u);
    EXPECT_EQ(db.GetTopCategory(account, dkTransaction), 0u);

    // A set admits a category when any member is that category or one of its ancestors; an empty
    // set admits nothing.
    EXPECT_TRUE(db.IsInCategorySet({e, a}, c));
    EXPECT_TRUE(db.IsInCategorySet({dkTransaction}, e));
    EXPECT_FALSE(db.IsInCategorySet({c}, b)) << "a descendant does not admit its parent";
    EXPECT_FALSE(db.IsInCategorySet({e}, c)) << "nor does a sibling";
    EXPECT_FALSE(db.IsInCategorySet({}, c));

    TCategories below;
    // Descendants come with their texts: b, then its child c.
    db.GetDescendantCategories(a, below);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below[0].Id(), b);
    EXPECT_EQ(below[1].name, u"C");
}

// The fields are tried in order category, family member, payee, project, and only the first
// holding 9 becomes 5: in the first case the payee of 9 stays 9.
TEST(CategoryReferences, ReplaceTheFirstMatchOnly)
{
    struct Case {
        TTaggedEntry block;
        bool replaced;
        uint64_t category, member, payee, project;
    };
    auto block = [](uint64_t c, uint64_t m, uint64_t p, uint64_t j) {
        TTaggedEntry b;
        b.categoryId = c;
        b.familyMemberId = m;
        b.payeeId = p;
        b.projectId = j;
        return b;
    };
    Case cases[] = {
        {block(9, 1, 9, 2), true, 5, 1, 9, 2},
        {block(1, 2, 3, 9), true, 1, 2, 3, 5},
        {block(1, 2, 3, 4), false, 1, 2, 3, 4},
    };
    for (Case& c : cases) {
        EXPECT_EQ(TKelboDB::ReplaceCategoryId(9, 5, c.block), c.replaced);
        EXPECT_EQ(c.block.categoryId, c.category);
        EXPECT_EQ(c.block.familyMemberId, c.member);
        EXPECT_EQ(c.block.payeeId, c.payee);
        EXPECT_EQ(c.block.projectId, c.project);
    }
}

// Id 0 and an account id both fail; user 1 cannot remove the read-only transaction of user 2 but
// can remove the other.
TEST_F(DomainTest, RemovalByIdTakesTheClassPartitionAndAccessRules)
{
    const uint64_t account = Account(u"A");
    const uint64_t mine = Add({.from = account, .amount = 1});
    const uint64_t locked = Add({.from = account, .amount = 1, .access = {.owner = 2, .readOnly = 1}});
    EXPECT_FALSE(db.RemoveTransaction(0));
    EXPECT_FALSE(db.RemoveTransaction(account)) << "not in the transactions partition";
    db.SetCurrentUser(1);
    EXPECT_FALSE(db.RemoveTransaction(locked));
    EXPECT_NE(db.FindEntry(locked, kPartTransactions), nullptr);
    EXPECT_TRUE(db.RemoveTransaction(mine));
    EXPECT_EQ(db.FindEntry(mine, kPartTransactions), nullptr);
}

// Rows read without texts get their stored description back, while a row with an occurrence number
// keeps the text it was given.
TEST_F(DomainTest, ResolvingTextsLeavesOccurrencesAlone)
{
    const uint64_t id = Add({.from = Account(u"A"), .amount = 1, .text = u"Stored"});
    TTransactions rows;
    db.GetTransactions(rows, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].description.empty());
    TTransaction occurrence = rows[0];
    occurrence.occurrence = 1;
    occurrence.description = u"Coming";
    rows.push_back(occurrence);
    db.ResolveTransactionTexts(rows);
    EXPECT_EQ(rows[0].description, u"Stored");
    EXPECT_EQ(rows[1].description, u"Coming");
    EXPECT_EQ(rows[0].Id(), id);
}
