// Directory paths: finding and creating the entries that "Food:Groceries" names.
#include "exchange/formats/ImportRecord.h"
#include "tests/exchange/ExchangeFixture.h"

using namespace ExportUtils;
using namespace kelbo;

namespace {

class DirectoryPathTest : public exchange_test::ExchangeTest {
protected:
    // Counts every category, so a test can tell whether a lookup created any entries.
    size_t Count()
    {
        TCategories all;
        db.GetCategories(all, false);
        return all.size();
    }
    // Gives null once the entry has gone, as after the undo below.
    const TCategory* Stored(uint64_t id) { return static_cast<const TCategory*>(db.FindEntry(id, kPartDirectories)); }
    uint64_t Find(uint64_t root, const std::u16string& path, bool create = true)
    {
        // ':' separates the levels; with create false a missing path gives 0.
        return FindOrCreateCategory(root, path, u":", create, db);
    }
};

} // namespace

TEST_F(DirectoryPathTest, FindsExistingEntries)
{
    const uint64_t food = AddCategory(u"Food", dkExpense);
    const uint64_t groceries = AddCategory(u"Groceries", food);
    const uint64_t salary = AddCategory(u"Salary", dkIncome);
    const uint64_t shared = AddCategory(u"Gifts", dkTransaction);
    const size_t before = Count();
    // An empty path gives 0 even though creating is allowed.
    EXPECT_EQ(Find(dkExpense, u""), 0u);
    // Names match regardless of case.
    EXPECT_EQ(Find(dkExpense, u"food:GROCERIES"), groceries);
    EXPECT_EQ(Find(dkExpense, u"Groceries"), groceries); // one name: any depth
    EXPECT_EQ(Find(dkExpense, u"salary"), salary);       // income and shared categories count too
    EXPECT_EQ(Find(dkIncome, u"Gifts"), shared);
    EXPECT_EQ(Find(dkTransaction, u"Food:Groceries"), groceries);
    // A trailing separator still finds Food.
    EXPECT_EQ(Find(dkExpense, u"Food:"), food);
    // Payees are a separate directory, so the expense category Food is not found there.
    EXPECT_EQ(Find(dkPayees, u"Food", false), 0u); // another directory
    // None of these lookups may create an entry.
    EXPECT_EQ(Count(), before);
}

TEST_F(DirectoryPathTest, CreatesMissingLevels)
{
    // The open undo step is what the created entries are recorded in.
    db.BeginUndoStep(ukImport);
    const uint64_t groceries = Find(dkExpense, u"Food:Groceries");
    ASSERT_NE(groceries, 0u);
    const TCategory* g = Stored(groceries);
    ASSERT_NE(g, nullptr);
    const TCategory* food = Stored(g->parentId);
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(food->parentId, uint64_t(dkExpense));
    EXPECT_EQ(db.GetCategoryPath(groceries, u":"), u"Food:Groceries");
    EXPECT_EQ(Find(dkExpense, u"Food:Groceries"), groceries);

    // A leading separator: an entry with an empty name below the root.
    const uint64_t x = Find(dkPayees, u":Shop");
    EXPECT_EQ(db.GetCategoryPath(x, u":"), u":Shop");
    // A leading blank keeps the name apart.
    const uint64_t spaced = Find(dkExpense, u" Food");
    EXPECT_NE(spaced, g->parentId);
    EXPECT_EQ(db.GetCategoryName(spaced), u" Food");
    EXPECT_EQ(Find(dkTags, u"Absent", false), 0u);

    // The created entries belong to the open step: undoing it takes them away.
    const size_t withCreated = Count();
    db.Undo();
    // Five entries were created: Food, Groceries, the empty-named entry, Shop and " Food".
    EXPECT_EQ(Count(), withCreated - 5);
    EXPECT_EQ(Stored(groceries), nullptr);
}

TEST_F(DirectoryPathTest, HiddenEntriesAreNeverMatched)
{
    const uint64_t owner = AddUser(u"Ann", u"");
    const uint64_t viewer = AddUser(u"Bob", u"");
    TCategory secret;
    secret.name = u"Secret";
    secret.parentId = dkExpense;
    secret.SetAccess(0, 1, owner);
    const uint64_t hidden = Add(secret);
    ASSERT_TRUE(db.Login(viewer));
    db.BeginUndoStep(ukImport);
    // The hidden Secret cannot be matched by the viewer, so a visible entry of the same name is
    // created instead.
    const uint64_t found = Find(dkExpense, u"Secret");
    EXPECT_NE(found, 0u);
    EXPECT_NE(found, hidden);
}

TEST_F(DirectoryPathTest, ResolverRemembersAnswers)
{
    db.BeginUndoStep(ukImport);
    TDirectoryResolver resolver(db);
    // The second and third answers come from the resolver's memory, the leaf name included, and no
    // further entries are made.
    const uint64_t a = resolver.Resolve(dkPayees, u"Shop:Branch");
    const size_t after = Count();
    EXPECT_EQ(resolver.Resolve(dkPayees, u"Shop:Branch"), a);
    EXPECT_EQ(resolver.Resolve(dkPayees, u"Branch"), a);
    EXPECT_EQ(resolver.Resolve(dkPayees, u""), 0u);
    EXPECT_EQ(Count(), after);
}
