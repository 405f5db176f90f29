// Per-user access: what three users and the administrator see and may change,
// passed on from groups to accounts and from categories to their subtrees, and
// the walks up parent chains that come back on themselves.
#include "tests/domain/DomainFixture.h"

#include <algorithm>

using namespace domain_test;

namespace {

class AccessMatrix : public DomainTest {
protected:
    uint64_t groupHidden, groupReadOnly;
    uint64_t plain, ownHidden, readOnly, inHiddenGroup, inReadOnlyGroup;
    uint64_t catHidden, catHiddenChild, catReadOnly, catReadOnlyChild;
    uint64_t tPlain, tHiddenAccount, tTransfer, tHiddenCategory, tHiddenRow;

    // Users 1 and 2 own the flagged entries and user 3 owns entries placed under them, so each of
    // users 1 to 3 owns one side and is an outsider to another, while user 0 is the administrator.
    // Every row is dated yesterday and each amount is a distinct power of two (1, 2, 4, 8, 16), so
    // a balance sum shows which rows were counted.
    AccessMatrix()
    {
        groupHidden = Group(u"Hidden by 2", {.owner = 2, .hidden = 1}, 7);
        groupReadOnly = Group(u"Read-only by 2", {.owner = 2, .readOnly = 1});
        plain = Account(u"Plain", 0, 100);
        ownHidden = Account(u"Hidden by 1", 0, 10, 0, {.owner = 1, .hidden = 1});
        readOnly = Account(u"Read-only by 2", 0, 0, 0, {.owner = 2, .readOnly = 1});
        // User 3 owns this account, yet the tables below expect it hidden from user 3 because its
        // group is hidden by user 2: the group's flag outranks the account's owner.
        inHiddenGroup = Account(u"In hidden group", 0, 0, groupHidden, {.owner = 3});
        inReadOnlyGroup = Account(u"In read-only group", 0, 0, groupReadOnly, {.owner = 3});
        catHidden = Category(dkExpense, u"Hidden by 1", {.owner = 1, .hidden = 1});
        // Owned by user 3 but below a category hidden by user 1; rows filed here must follow the
        // ancestor's flag.
        catHiddenChild = Category(catHidden, u"Below hidden", {.owner = 3});
        catReadOnly = Category(dkExpense, u"Read-only by 2", {.owner = 2, .readOnly = 1});
        catReadOnlyChild = Category(catReadOnly, u"Below read-only", {.owner = 1});

        tPlain = Add({.from = plain, .amount = 1, .date = kToday - 1});
        tHiddenAccount = Add({.from = ownHidden, .amount = 2, .date = kToday - 1});
        // A transfer leaving the hidden account and entering plain; every user's table lists it,
        // and its 4 is added to plain's balance for all of them.
        tTransfer = Add({.from = ownHidden, .to = plain, .amount = 4, .date = kToday - 1});
        tHiddenCategory = Add({.from = plain, .amount = 8, .date = kToday - 1, .category = catHiddenChild});
        // Flagged on the row itself rather than through an account or category.
        tHiddenRow = Add({.from = plain, .amount = 16, .date = kToday - 1, .access = {.owner = 2, .hidden = 1}});
    }
};

} // namespace

TEST_F(AccessMatrix, RowsAccountsAndBalancesPerUser)
{
    // One row per user: the rows the register returns, the account ids listed, and the balance of
    // plain.
    struct Case {
        uint64_t user;
        std::vector<uint64_t> rows;
        std::set<uint64_t> accounts;
        double plainBalance; // initial 100, every visible row of the account dated yesterday
    };
    // Worked for user 2: tHiddenAccount leaves ownHidden and tHiddenCategory sits below catHidden,
    // both hidden by user 1, so plain's balance is 100 - 1 + 4 - 16 = 87, while the administrator
    // counts all five rows for 79.
    const Case cases[] = {
        {0, {tPlain, tHiddenAccount, tTransfer, tHiddenCategory, tHiddenRow},
         {plain, ownHidden, readOnly, inHiddenGroup, inReadOnlyGroup}, 100 - 1 + 4 - 8 - 16},
        {1, {tPlain, tHiddenAccount, tTransfer, tHiddenCategory}, {plain, ownHidden, readOnly, inReadOnlyGroup},
         100 - 1 + 4 - 8},
        {2, {tPlain, tTransfer, tHiddenRow}, {plain, readOnly, inHiddenGroup, inReadOnlyGroup}, 100 - 1 + 4 - 16},
        {3, {tPlain, tTransfer}, {plain, readOnly, inReadOnlyGroup}, 100 - 1 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        db.SetCurrentUser(c.user);
        std::set<uint64_t> ids;
        // GetAccountIds with true must list exactly the accounts the current user may see; the
        // same set is checked again against the balance list below.
        db.GetAccountIds(ids, true);
        EXPECT_EQ(ids, c.accounts);

        // The five-day window covers every row, all dated yesterday, so any row missing from the
        // result was filtered by access.
        const TTransactions rows = Register({}, kToday - 5, kToday);
        std::vector<uint64_t> got = Ids(rows);
        std::vector<uint64_t> expected = c.rows;
        // Sorted because only membership matters, not the register's order.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);

        std::vector<TAccount> balances;
        // With 1 for the third argument balances are computed; plain's total must leave out
        // exactly the rows the user cannot see.
        ASSERT_TRUE(db.GetAccountBalances(balances, 1, 1, kToday));
        std::set<uint64_t> listed;
        for (const TAccount& a : balances) {
            listed.insert(a.Id());
            if (a.Id() == plain) {
                EXPECT_DOUBLE_EQ(a.Balance, c.plainBalance);
            }
        }
        EXPECT_EQ(listed, c.accounts);
    }
}

TEST_F(AccessMatrix, ReadOnlyAndHiddenTestsPerUser)
{
    struct Case {
        uint64_t user;
        // plain, ownHidden, readOnly, inHiddenGroup, inReadOnlyGroup
        std::vector<bool> accountReadOnly;
        std::vector<bool> accountHidden;
        bool childReadOnly;
        bool childHidden;
    };
    // Read the vectors as columns in the order of accounts below. User 1 finds inHiddenGroup both
    // hidden and read-only, while user 2 finds ownHidden hidden but writable; in this table the
    // owner of a flag is not bound by it.
    const Case cases[] = {
        {0, {false, false, false, false, false}, {false, false, false, false, false}, false, false},
        {1, {false, false, true, true, true}, {false, false, false, true, false}, true, false},
        {2, {false, false, false, false, false}, {false, true, false, false, false}, false, true},
        {3, {false, false, true, true, true}, {false, true, false, true, false}, true, true},
    };
    const std::vector<uint64_t> accounts = {plain, ownHidden, readOnly, inHiddenGroup, inReadOnlyGroup};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        db.SetCurrentUser(c.user);
        for (size_t i = 0; i < accounts.size(); ++i) {
            EXPECT_EQ(db.IsAccountIdReadOnly(accounts[i]), c.accountReadOnly[i]) << i;
            EXPECT_EQ(db.IsAccountIdHidden(accounts[i]), c.accountHidden[i]) << i;
        }
        // catReadOnlyChild belongs to user 1 yet is read-only to user 1 through its parent, which
        // user 2 flagged; only user 2 and the administrator may change it.
        EXPECT_EQ(db.IsCategoryReadOnly(catReadOnlyChild), c.childReadOnly);
        EXPECT_EQ(db.IsCategoryIdHidden(catHiddenChild), c.childHidden);
        // A hidden category is not read-only, a read-only one not hidden.
        EXPECT_FALSE(db.IsCategoryReadOnly(catHiddenChild));
        EXPECT_FALSE(db.IsCategoryIdHidden(catReadOnlyChild));
        TTaggedEntry block;
        block.payeeId = catReadOnlyChild;
        // The payee slot of a tagged entry is checked too, so a block naming only catReadOnlyChild
        // as payee follows the category's answer; an empty entry names no category and gives
        // false.
        EXPECT_EQ(db.IsAnyCategoryReadOnly(block), c.childReadOnly);
        EXPECT_FALSE(db.IsAnyCategoryReadOnly(TTaggedEntry()));
    }
}

TEST_F(AccessMatrix, EditedCopiesAreTestedWithTheirNewGroup)
{
    db.SetCurrentUser(1);
    // IsAccountReadOnly and IsAccountHidden test the copy's own fields, so changing groupId on an
    // unsaved copy changes the answer without storing anything.
    TAccount edited = *static_cast<const TAccount*>(db.FindEntry(plain, kPartDirectories));
    EXPECT_FALSE(db.IsAccountReadOnly(edited));
    edited.groupId = groupReadOnly;
    EXPECT_TRUE(db.IsAccountReadOnly(edited));
    // The read-only group does not hide, so a read-only answer does not imply hidden.
    EXPECT_FALSE(db.IsAccountHidden(edited));
    edited.groupId = groupHidden;
    EXPECT_TRUE(db.IsAccountHidden(edited));
}

TEST_F(AccessMatrix, TransactionsAndSplitsAreReadOnlyThroughAccountsCategoriesAndLines)
{
    // The transaction is only built, never stored; the read-only test looks at its accounts and
    // its tags.
    TTransaction t = MakeTransaction({.from = plain, .amount = 1});
    db.SetCurrentUser(1);
    EXPECT_FALSE(db.IsTransactionReadOnly(t));
    t.targetAccountId = readOnly;
    EXPECT_TRUE(db.IsTransactionReadOnly(t));
    t.targetAccountId = 0;
    // The project slot of the tags is enough: catReadOnlyChild makes the row read-only for user 1
    // though its account is writable.
    t.tags.projectId = catReadOnlyChild;
    EXPECT_TRUE(db.IsTransactionReadOnly(t));

    db.SetCurrentUser(0);
    TSplit split;
    split.accountId = plain;
    split.lines = {MakeTransaction({.from = plain, .amount = 2}),
                   MakeTransaction({.from = plain, .amount = 3, .category = catReadOnlyChild})};
    ASSERT_TRUE(db.SaveSplit(split));
    uint64_t id = 0;
    // SaveSplit's result is only a success flag here, so the split's id is found by scanning the
    // directory partition for the entry with the split class code.
    for (const auto& [key, e] : db.PartitionEntries(kPartDirectories))
        if (e->ClassCode() == kSplitCode)
            id = key;
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(db.IsSplitIdReadOnly(id)) << "the administrator";
    db.SetCurrentUser(3);
    // User 3 may change neither the split nor, asked through the transaction form of the test, the
    // same id, because one line is filed under catReadOnlyChild.
    EXPECT_TRUE(db.IsSplitIdReadOnly(id)) << "through a line's category";
    EXPECT_TRUE(db.IsTransactionIdReadOnly(id));
    db.SetCurrentUser(2);
    EXPECT_FALSE(db.IsSplitIdReadOnly(id)) << "the category's owner";
    // Ids that do not name a split answer false, for a row id and for an account id alike.
    EXPECT_FALSE(db.IsSplitIdReadOnly(tPlain)) << "an ordinary transaction is no split";
    EXPECT_FALSE(db.IsSplitIdReadOnly(plain));
}

TEST_F(AccessMatrix, ListsLeaveOutWhatIsHiddenFromTheUser)
{
    db.SetCurrentUser(2);
    TCategories all;
    // User 2 cannot see catHidden, owned and hidden by user 1, and so also loses catHiddenChild
    // though user 3 owns that.
    ASSERT_TRUE(db.GetCategories(all, false));
    std::set<uint64_t> ids;
    for (const TCategory& c : all)
        ids.insert(c.Id());
    // Neither the hidden entry nor anything below it is served.
    EXPECT_EQ(ids, (std::set<uint64_t>{catReadOnly, catReadOnlyChild}));
    TCategories children;
    db.GetChildCategories(dkExpense, children, true);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].Id(), catReadOnly);
    EXPECT_EQ(children[0].name, u"Read-only by 2");
    TCategories below;
    // Descendants come parent first: catReadOnly before its child.
    db.GetDescendantCategories(dkExpense, below);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below[0].Id(), catReadOnly);
    EXPECT_EQ(below[1].Id(), catReadOnlyChild);

    db.SetCurrentUser(0);
    // Asked for income, the administrator gets all four categories though they were made under
    // expense, as the message below states.
    db.GetDescendantCategories(dkIncome, below);
    EXPECT_EQ(below.size(), 4u) << "2 and 3 stand for every transaction category";
}

// What the register and the lists leave out, every getter leaves out too: accounts
// hidden through their group, categories through an ancestor, rows through their
// accounts or classification, events through their classification, split lines
// in a hidden category; and the first day of the "All" period is one the user sees.
TEST_F(AccessMatrix, GettersFirstDayAndSplitLinesFollowTheListsRules)
{
    // Dated 100 days back in an account of the group hidden by user 2; only users 0 and 2 see it,
    // and for them it sets the first day of the All period.
    const uint64_t early = Add({.from = inHiddenGroup, .amount = 32, .date = kToday - 100});
    TEvent hiddenEvent, plainEvent;
    hiddenEvent.tags.categoryId = catHiddenChild;
    const uint64_t eventHidden = Store(hiddenEvent);
    const uint64_t eventPlain = Store(plainEvent);
    TSplit split;
    split.accountId = plain;
    split.date = kToday - 2;
    split.lines = {MakeTransaction({.from = plain, .amount = 1}),
                   MakeTransaction({.from = plain, .amount = 2, .category = catHiddenChild})};
    ASSERT_TRUE(db.SaveSplit(split));
    // SaveSplit writes the new split's id into each line's parentId, which is how the test gets
    // it.
    const uint64_t splitId = split.lines[0].parentId;
    ASSERT_NE(splitId, 0u);

    struct Case {
        uint64_t user;
        std::set<uint64_t> categories;
        int32_t firstDay;
        size_t lines;
    };
    const std::set<uint64_t> allCategories{catHidden, catHiddenChild, catReadOnly, catReadOnlyChild};
    // Users 1 and 3 lose early, so their first day is the split's date, kToday - 2, the oldest row
    // they still see; users 2 and 3 cannot see catHiddenChild and so get one split line instead of
    // two.
    const Case cases[] = {
        {0, allCategories, kToday - 100, 2},
        {1, allCategories, kToday - 2, 2},
        {2, {catReadOnly, catReadOnlyChild}, kToday - 100, 1},
        {3, {catReadOnly, catReadOnlyChild}, kToday - 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        db.SetCurrentUser(c.user);
        std::vector<TAccount> accounts;
        ASSERT_TRUE(db.GetAccounts(accounts, false));
        std::set<uint64_t> accountIds, listed;
        for (const TAccount& a : accounts)
            accountIds.insert(a.Id());
        db.GetAccountIds(listed, true);
        // The full account list must equal the visible-id list for every user.
        EXPECT_EQ(accountIds, listed);

        TTransactions all;
        ASSERT_TRUE(db.GetTransactions(all, false));
        // The register over 200 days covers early and every other row, so GetTransactions must
        // return exactly what the register shows.
        std::vector<uint64_t> got = Ids(all), shown = Ids(Register({}, kToday - 200, kToday));
        std::sort(got.begin(), got.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(got, shown);
        EXPECT_EQ(std::count(got.begin(), got.end(), early), c.user == 0 || c.user == 2);

        TCategories categories;
        ASSERT_TRUE(db.GetCategories(categories, false));
        std::set<uint64_t> categoryIds;
        for (const TCategory& category : categories)
            categoryIds.insert(category.Id());
        EXPECT_EQ(categoryIds, c.categories);

        TEvents events;
        ASSERT_TRUE(db.GetEvents(events, false));
        std::set<uint64_t> eventIds;
        for (const TEvent& e : events)
            eventIds.insert(e.Id());
        // The hidden event is filed under catHiddenChild, so it is listed exactly when that
        // category is.
        const std::set<uint64_t> expectedEvents = c.categories.count(catHiddenChild)
                                                      ? std::set<uint64_t>{eventHidden, eventPlain}
                                                      : std::set<uint64_t>{eventPlain};
        EXPECT_EQ(eventIds, expectedEvents);

        EXPECT_EQ(db.GetFirstTransactionDate().value, c.firstDay);
        TTransactions lines;
        // The returned count must match the lines placed in the vector.
        EXPECT_EQ(db.GetLinkedTransactions(splitId, lines, true), static_cast<int>(c.lines));
        EXPECT_EQ(lines.size(), c.lines);
    }

    // Saving the split as a user who sees one line keeps the other.
    db.SetCurrentUser(3);
    TSplit edited = *static_cast<const TSplit*>(db.FindEntry(splitId, kPartDirectories));
    edited.LoadTexts(db);
    // User 3 loads only the line they can see, the amount 1 line, and changes it to 7.
    db.GetLinkedTransactions(splitId, edited.lines, true);
    ASSERT_EQ(edited.lines.size(), 1u);
    edited.lines[0].sourceAmount = 7;
    ASSERT_TRUE(db.SaveSplit(edited));
    db.SetCurrentUser(0);
    TTransactions lines;
    // Read back as administrator, both lines return, the unseen amount 2 line untouched.
    ASSERT_EQ(db.GetLinkedTransactions(splitId, lines, false), 2);
    std::multiset<double> amounts{lines[0].sourceAmount, lines[1].sourceAmount};
    EXPECT_EQ(amounts, (std::multiset<double>{2, 7})) << "the line hidden from the editor stays as it was";
}

// ---- Parent chains that come back on themselves ----

TEST_F(DomainTest, WalksEndOnAParentCycle)
{
    // X is owned by user 2 but carries no flag yet, so the first checks give user 1 plain answers
    // despite the cycle.
    const uint64_t x = Category(dkExpense, u"X", {.owner = 2});
    const uint64_t y = Category(x, u"Y");
    const uint64_t other = Category(dkExpense, u"Other");
    // After this X's parent is Y and Y's parent is X, so a walk up from either never reaches a
    // root category.
    SetParent(x, y); // X and Y now name each other

    db.SetCurrentUser(1);
    EXPECT_FALSE(db.IsCategoryReadOnly(y));
    EXPECT_FALSE(db.IsCategoryIdHidden(y));
    // Each is under the other on the cycle; other and the root category dkTransaction are never
    // reached, and the walks must stop rather than loop.
    EXPECT_TRUE(db.IsCategoryUnder(x, y));
    EXPECT_TRUE(db.IsCategoryUnder(y, x));
    EXPECT_FALSE(db.IsCategoryUnder(other, y));
    EXPECT_FALSE(db.IsCategoryUnder(dkTransaction, y));
    // With no root on the chain no top category is found, and 0 comes back.
    EXPECT_EQ(db.GetTopCategory(y, other), 0u);
    TCategories below;
    // The walk down from X reaches Y once and does not come back to X itself.
    db.GetDescendantCategories(x, below);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].Id(), y);

    // A flag anywhere on the cycle binds every entry of it.
    db.SetCurrentUser(0);
    TCategory flagged = *static_cast<const TCategory*>(db.FindEntry(x, kPartDirectories));
    flagged.LoadTexts(db);
    // As administrator, set access on X and store the copy; user 1 then finds Y both read-only and
    // hidden, the flag reached through the cycle.
    flagged.SetAccess(1, 1, 2);
    std::unique_ptr<TBaseEntry> e = std::make_unique<TCategory>(flagged);
    db.StoreEntry(e, CurrentStamp());
    db.SetCurrentUser(1);
    EXPECT_TRUE(db.IsCategoryReadOnly(y));
    EXPECT_TRUE(db.IsCategoryIdHidden(y));
    // The row is added in Y with a fresh account; the register for today must drop it.
    Add({.from = Account(u"A"), .amount = 1, .category = y});
    EXPECT_TRUE(Register({}, kToday, kToday).empty()) << "a row in a hidden cycle is hidden";
}
