// The queries behind the editors' history: the description items (one per kind,
// category and exact text, with the newest entry's id), the directory lists below a
// root or an entry (orphans and hidden subtrees left out), the History menu's
// records, and what other users' hidden entries leave out of all three.
#include "tests/domain/DomainFixture.h"

using namespace domain_test;

namespace {

// The fixture holds the accounts Cash and Bank and has helpers that store schedules and categories
// and run the history queries; each query helper checks that the returned count equals the list
// size.
class HistoryQueries : public DomainTest {
protected:
    uint64_t cash = 0, bank = 0;

    HistoryQueries()
    {
        cash = Account(u"Cash");
        bank = Account(u"Bank");
    }

    // Wraps the transaction in a weekly rule starting ten days ahead and stores it under the given
    // access.
    uint64_t Schedule(const Tx& x, Access access = {})
    {
        TScheduledTransaction s;
        TScheduledTransaction::AssignTransaction(s, MakeTransaction(x));
        s.rule.kind = srRegular;
        s.rule.intervalOrDay = 7;
        s.rule.startDay = kToday + 10;
        return Store(s, access);
    }
    uint64_t Category(uint64_t parent, const std::u16string& name, Access access = {}, int32_t icon = 0)
    {
        TCategory c;
        c.parentId = parent;
        c.name = name;
        c.icon = icon;
        return Store(c, access);
    }
    TAutoCompleteItems Load()
    {
        TAutoCompleteItems items;
        const int32_t count = db.LoadAutoComplete(items);
        EXPECT_EQ(count, static_cast<int32_t>(items.size()));
        return items;
    }
    // Returns SearchHistory's entry ids in its order and checks that each item is a directory
    // item.
    std::vector<uint64_t> Below(uint64_t parent)
    {
        TAutoCompleteItems items;
        const int32_t count = db.SearchHistory(parent, items);
        EXPECT_EQ(count, static_cast<int32_t>(items.size()));
        std::vector<uint64_t> ids;
        for (const AutoCompleteItem& i : items) {
            EXPECT_EQ(i.kind, kHistoryDirectory);
            ids.push_back(i.entryId);
        }
        return ids;
    }
    // Descriptions in list order, for comparing whole menus.
    static std::vector<std::u16string> Descriptions(const TTransactionHistoryList& list)
    {
        std::vector<std::u16string> texts;
        for (const TransactionHistory& r : list)
            texts.push_back(r.description);
        return texts;
    }
};

TEST_F(HistoryQueries, DescriptionItemsByKindCategoryAndExactText)
{
    // An empty store gives no items.
    TAutoCompleteItems none;
    EXPECT_EQ(db.LoadAutoComplete(none), 0);

    const uint64_t food = Category(dkExpense, u"Food");
    const uint64_t fuel = Category(dkExpense, u"Fuel");
    // The schedules are stored before every transaction; Gym has two schedules and no transaction,
    // so its item names the later schedule.
    const uint64_t schedCoffee = Schedule({.from = cash, .amount = 1, .category = food, .text = u"Coffee"});
    const uint64_t schedOnly = Schedule({.from = cash, .amount = 1, .category = food, .text = u"Gym"});
    const uint64_t laterSched = Schedule({.from = cash, .amount = 1, .category = food, .text = u"Gym"});
    // Coffee in Food has three transaction matches and a schedule; coffee2, stored last, becomes
    // the item's entry.
    const uint64_t coffee1 = Add({.from = cash, .amount = 3, .category = food, .text = u"Coffee"});
    const uint64_t lower = Add({.from = cash, .amount = 3, .category = food, .text = u"coffee"});
    const uint64_t other = Add({.from = cash, .amount = 3, .category = fuel, .text = u"Coffee"});
    const uint64_t income = Add({.to = cash, .amount = 3, .category = food, .text = u"Coffee"});
    const uint64_t transfer = Add({.from = cash, .to = bank, .amount = 3, .text = u"Coffee"});
    const uint64_t plain = Add({.from = cash, .amount = 3, .text = u"Zoo"});
    // An empty text forms an item too.
    const uint64_t empty = Add({.from = cash, .amount = 3, .text = u""});
    // An older transaction dated later does not win: the largest id does.
    const uint64_t coffee2 = Add({.from = cash, .amount = 3, .date = kToday - 300, .category = food, .text = u"Coffee"});

    struct Expected {
        int32_t kind;
        uint64_t category;
        std::u16string text;
        uint64_t entry;
    };
    // Items are ordered by kind, then by category id (none first, food before fuel as ids ascend),
    // then by text in code units, so Gym falls between Coffee and coffee. Each item names the
    // entry with the largest id among its matches.
    const Expected expected[] = {
        {kHistoryExpense, 0, u"", empty},   // no category sorts first
        {kHistoryExpense, 0, u"Zoo", plain},
        {kHistoryExpense, food, u"Coffee", coffee2},
        {kHistoryExpense, food, u"Gym", laterSched}, // no transaction: the last schedule
        {kHistoryExpense, food, u"coffee", lower},   // another case is another item
        {kHistoryExpense, fuel, u"Coffee", other},
        {kHistoryIncome, food, u"Coffee", income},
        {kHistoryTransfer, 0, u"Coffee", transfer},
    };
    const TAutoCompleteItems items = Load();
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].kind, expected[i].kind);
        EXPECT_EQ(items[i].secondId, expected[i].category);
        EXPECT_EQ(items[i].text, expected[i].text);
        EXPECT_EQ(items[i].entryId, expected[i].entry);
        // No category here has an icon.
        EXPECT_EQ(items[i].icon, 0);
    }
    (void)schedCoffee;
    (void)schedOnly;
    (void)coffee1;
}

TEST_F(HistoryQueries, DirectoryListsBelowRootsAndEntries)
{
    // Salary gets icon 12, which its directory item reports.
    const uint64_t salary = Category(dkIncome, u"Salary", {}, 12);
    const uint64_t bonus = Category(salary, u"Bonus");
    const uint64_t car = Category(dkExpense, u"Car");
    const uint64_t fuel = Category(car, u"Fuel");
    const uint64_t diesel = Category(fuel, u"Diesel");
    const uint64_t shared = Category(dkTransaction, u"Gifts");
    const uint64_t tag = Category(dkTags, u"Holiday");
    const uint64_t member = Category(dkFamilyMembers, u"Anna");
    const uint64_t payee = Category(dkPayees, u"Shell");
    const uint64_t project = Category(dkProjects, u"House");
    // An orphan (its parent names nothing) and its child belong to no root.
    const uint64_t orphan = Category(987654321, u"Orphan");
    const uint64_t orphanChild = Category(orphan, u"Below the orphan");
    // A parent chain that comes back on itself has no top-level entry either.
    const uint64_t loopA = Category(dkExpense, u"Loop A");
    const uint64_t loopB = Category(loopA, u"Loop B");
    // Making loopB the parent of loopA closes the loop.
    SetParent(loopA, loopB);

    struct Case {
        uint64_t parent;
        std::vector<uint64_t> ids;
    };
    // A root lists its whole subtree in creation order, so dkTransaction spans the income and
    // expense trees, and Gifts, stored directly under it, shows up under both. An entry lists only
    // its direct children. The orphan's missing parent id acts like a root and yields both orphan
    // entries, while the loop entries appear under no root.
    const Case cases[] = {
        {dkTransaction, {salary, bonus, car, fuel, diesel, shared}},
        {dkIncome, {salary, bonus, shared}},
        {dkExpense, {car, fuel, diesel, shared}},
        {dkTags, {tag}},
        {dkFamilyMembers, {member}},
        {dkPayees, {payee}},
        {dkProjects, {project}},
        {car, {fuel}},          // an entry: its direct children only
        {diesel, {}},           // no children
        {987654321, {orphan, orphanChild}}, // the orphan's own parent id accepts it
        {loopA, {loopB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent);
        EXPECT_EQ(Below(c.parent), c.ids);
    }

    // Every item carries its entry, parent, name and icon.
    TAutoCompleteItems items;
    db.SearchHistory(dkIncome, items);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], (AutoCompleteItem{kHistoryDirectory, salary, dkIncome, u"Salary", 12}));
    EXPECT_EQ(items[1], (AutoCompleteItem{kHistoryDirectory, bonus, salary, u"Bonus", 0}));

    // The same name twice gives two items, in creation order.
    const uint64_t second = Category(dkPayees, u"Shell");
    EXPECT_EQ(Below(dkPayees), (std::vector<uint64_t>{payee, second}));
}

TEST_F(HistoryQueries, OtherUsersHiddenEntriesStayOut)
{
    // User 5 hides Secret; Below secret belongs to user 7 but lies under it.
    const uint64_t secret = Category(dkExpense, u"Secret", {.owner = 5, .hidden = 1});
    const uint64_t belowSecret = Category(secret, u"Below secret", {.owner = 7});
    const uint64_t open = Category(dkExpense, u"Open");
    const uint64_t theirs = Account(u"Theirs", 0, 0, 0, {.owner = 5, .hidden = 1});
    const uint64_t hiddenGroup = Group(u"Their group", {.owner = 5, .hidden = 1});
    // User 7's own account, placed in user 5's hidden group.
    const uint64_t inGroup = Account(u"In their group", 0, 0, hiddenGroup, {.owner = 7});
    Add({.from = cash, .amount = 1, .category = open, .text = u"Open"});
    // An expense from user 5's hidden account, and after it a transfer into that account.
    Add({.from = theirs, .amount = 1, .text = u"Their account"});
    Add({.from = cash, .to = theirs, .amount = 1, .text = u"Transfer to them"});
    Add({.from = cash, .amount = 1, .category = belowSecret, .text = u"Under their category"});
    // A row that user 5 owns and hides, in an account everyone sees.
    Add({.from = cash, .amount = 1, .access = {.owner = 5, .hidden = 1}, .text = u"Their row"});
    Add({.from = inGroup, .amount = 1, .text = u"In their group"});
    Schedule({.from = theirs, .amount = 1, .text = u"Their schedule"});
    // The one schedule that touches nothing hidden.
    Schedule({.from = cash, .amount = 1, .text = u"Our schedule"});

    // Description texts of the items; the set ignores order and duplicates.
    auto texts = [&] {
        std::set<std::u16string> out;
        for (const AutoCompleteItem& i : Load())
            out.insert(i.text);
        return out;
    };
    // Descriptions of the menu's history and templates together, with no limit, category, source
    // or target.
    auto menu = [&] {
        TTransactionHistoryList history, templates;
        db.BuildTransactionHistory(history, templates, 0, 0, 0, 0);
        std::set<std::u16string> out;
        for (const TransactionHistory& r : history)
            out.insert(r.description);
        for (const TransactionHistory& r : templates)
            out.insert(r.description);
        return out;
    };
    const std::set<std::u16string> all{u"Open",
                                       u"Their account",
                                       u"Transfer to them",
                                       u"Under their category",
                                       u"Their row",
                                       u"In their group",
                                       u"Their schedule",
                                       u"Our schedule"};
    // The administrator sees everything.
    EXPECT_EQ(texts(), all);
    EXPECT_EQ(menu(), all);
    // The administrator's list includes the hidden category and its child, in creation order.
    EXPECT_EQ(Below(dkExpense), (std::vector<uint64_t>{secret, belowSecret, open}));

    // Another user sees none of user 5's hidden entries, nor what lies below them.
    db.SetCurrentUser(7);
    // User 7 loses every text that touches user 5's hidden entries, even rows in user 7's own
    // category and account, since both lie under something hidden.
    const std::set<std::u16string> visible{u"Open", u"Our schedule"};
    EXPECT_EQ(texts(), visible);
    EXPECT_EQ(menu(), visible);
    EXPECT_EQ(Below(dkExpense), (std::vector<uint64_t>{open}));
    // Nothing is listed under the hidden category, not even user 7's own child.
    EXPECT_EQ(Below(secret), (std::vector<uint64_t>{}));

    // Their owner sees them again.
    db.SetCurrentUser(5);
    EXPECT_TRUE(texts().count(u"Their row"));
    EXPECT_TRUE(texts().count(u"Under their category"));
}

TEST_F(HistoryQueries, HistoryMenuOfTheNewestDistinctDescriptions)
{
    // Twenty descriptions, description i last used i days before today; each also
    // used earlier, from the other account.
    std::vector<uint64_t> newest(20);
    // Description i has an older use from bank 100 + i days ago and its newest use from cash i
    // days ago, whose id is kept.
    for (int i = 0; i < 20; ++i) {
        const std::u16string text = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        Add({.from = bank, .amount = 1, .date = kToday - 100 - i, .text = text});
        newest[i] = Add({.from = cash, .amount = 2, .date = kToday - i, .text = text});
    }
    TTransactionHistoryList history, templates;
    // Limit 16, no category, source cash and no target: the records are the 16 newest
    // descriptions, A to P, each naming its latest cash use.
    db.BuildTransactionHistory(history, templates, 16, 0, cash, 0);
    ASSERT_EQ(history.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(history[i].description, u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        EXPECT_EQ(history[i].entryId, newest[i]); // the newest transaction of each
        EXPECT_EQ(history[i].sourceAccountId, cash);
    }
    // No schedules exist here, so there are no templates.
    EXPECT_TRUE(templates.empty());

    // Without a limit all twenty, each again from its newest use by date, though an
    // older use of "Item A" is entered last.
    Add({.from = cash, .amount = 3, .date = kToday - 50, .text = u"Item A"});
    // A limit of 0 lists all twenty.
    db.BuildTransactionHistory(history, templates, 0, 0, cash, 0);
    ASSERT_EQ(history.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(history[i].entryId, newest[i]) << i;

    // The same day: the later time of day, then the larger id, is the newer one.
    const uint64_t early = Add({.from = cash, .amount = 1, .date = kToday + 1, .time = 1000, .text = u"Item A"});
    const uint64_t late = Add({.from = cash, .amount = 1, .date = kToday + 1, .time = 2000, .text = u"Item A"});
    // Stored last, at 1500, between the other two times: its larger id does not beat the later
    // time of 2000.
    Add({.from = cash, .amount = 1, .date = kToday + 1, .time = 1500, .text = u"Item A"});
    db.BuildTransactionHistory(history, templates, 16, 0, cash, 0);
    EXPECT_EQ(history[0].entryId, late);
    (void)early;
}

TEST_F(HistoryQueries, HistoryMenuRecordsKindsCasesAndCategories)
{
    const uint64_t food = Category(dkExpense, u"Food", {}, 33);
    const uint64_t bread = Category(food, u"Bread");
    const uint64_t gone = Category(dkExpense, u"Gone");
    // Puts Food at position 4, which its record reports as categoryPosition.
    db.SetSortOrder(food, 4, 1);
    const uint64_t rent = Add({.from = cash, .amount = 1, .category = food, .member = 77, .text = u"Rent"});
    const uint64_t rentLower = Add({.from = cash, .amount = 1, .text = u"rent"});
    Add({.from = cash, .amount = 1, .text = u""}); // no description: no record
    Add({.from = cash, .amount = 1, .category = bread, .text = u"Baguette"});
    const uint64_t deleted = Add({.from = cash, .amount = 1, .category = gone, .text = u"Deleted category"});
    Add({.to = cash, .amount = 1, .text = u"Salary"});
    Add({.from = cash, .to = bank, .amount = 1, .text = u"Savings"});
    // Removing Gone after its transaction leaves that record without a category.
    db.RemoveCategory(gone);
    const uint64_t noText = Schedule({.from = cash, .amount = 1, .text = u""});
    const uint64_t gym1 = Schedule({.from = cash, .amount = 1, .category = food, .text = u"Gym"});
    const uint64_t gym2 = Schedule({.from = cash, .amount = 1, .text = u"Gym"});
    // Pension is income to cash, so it shows only when the target is cash or when neither side is
    // set.
    Schedule({.to = cash, .amount = 1, .text = u"Pension"});

    struct Case {
        uint64_t source, target, category;
        std::vector<std::u16string> history, templates;
    };
    // Each case gives source, target and category. Records and templates come in description
    // order, the empty one first and Rent before rent. Source cash without a target gives only the
    // expenses from cash, not the transfer to bank; target cash gives the income; both together
    // give the transfer; neither gives every record.
    const Case cases[] = {
        {cash, 0, 0, {u"Baguette", u"Deleted category", u"Rent", u"rent"}, {u"", u"Gym", u"Gym"}},
        {0, cash, 0, {u"Salary"}, {u"Pension"}},
        {cash, bank, 0, {u"Savings"}, {}},
        {0, 0, 0, {u"Baguette", u"Deleted category", u"Rent", u"rent", u"Salary", u"Savings"},
         {u"", u"Gym", u"Gym", u"Pension"}},
        // The category narrows the transactions, not the templates.
        {cash, 0, food, {u"Baguette", u"Rent"}, {u"", u"Gym", u"Gym"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.target << " " << c.category);
        TTransactionHistoryList history, templates;
        // A limit of 16 is more than any case needs, so every matching description appears.
        db.BuildTransactionHistory(history, templates, 16, c.category, c.source, c.target);
        EXPECT_EQ(Descriptions(history), c.history);
        EXPECT_EQ(Descriptions(templates), c.templates);
    }

    TTransactionHistoryList history, templates;
    db.BuildTransactionHistory(history, templates, 16, 0, cash, 0);
    // In description order Rent is third; its record takes Food's id, icon 33, position 4 and
    // name, and the family member 77.
    const TransactionHistory& withCategory = history[2];
    EXPECT_EQ(withCategory.entryId, rent);
    EXPECT_EQ(withCategory.categoryId, food);
    EXPECT_EQ(withCategory.icon, 33);
    EXPECT_EQ(withCategory.categoryPosition, 4);
    EXPECT_EQ(withCategory.categoryName, u"Food");
    EXPECT_EQ(withCategory.familyMemberId, 77u);
    // The same text in another case is a record of its own.
    EXPECT_EQ(history[3].entryId, rentLower);
    // The removed category leaves no id, icon or name behind.
    const TransactionHistory& orphaned = history[1];
    EXPECT_EQ(orphaned.entryId, deleted);
    EXPECT_EQ(orphaned.categoryId, 0u);
    EXPECT_EQ(orphaned.icon, 0);
    EXPECT_EQ(orphaned.categoryName, u"");
    // Templates: the empty description first, equal descriptions in id order.
    EXPECT_EQ(templates[0].entryId, noText);
    EXPECT_EQ(templates[1].entryId, gym1);
    EXPECT_EQ(templates[1].categoryName, u"Food");
    EXPECT_EQ(templates[2].entryId, gym2);
}

} // namespace
