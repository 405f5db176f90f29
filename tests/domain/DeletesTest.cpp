// Cascading deletes of accounts and directory entries: what each clears or moves,
// one Undo for everything, and refusals that change nothing.
#include "platform/rtl/Utf.h"
#include "tests/domain/DomainFixture.h"

using namespace domain_test;

namespace {

// Each helper stores through the database, so cascades see the entries the way the application
// would.
class Deletes : public DomainTest {
protected:
    uint64_t StoreSchedule(const Tx& x)
    {
        TScheduledTransaction s;
        // The schedule is built from the same Tx description as plain transactions, and its access
        // is applied before storing.
        TScheduledTransaction::AssignTransaction(s, MakeTransaction(x));
        s.SetAccess(x.access.readOnly, x.access.hidden, x.access.owner);
        return Store(s, x.access);
    }

    // Filters keep the order given here, so the checks after a delete can tell which one was
    // removed.
    uint64_t StoreBudget(std::vector<std::pair<uint8_t, uint64_t>> filters, uint64_t category = 0)
    {
        TBudget b;
        b.name = u"Budget";
        b.tags.categoryId = category;
        for (const auto& [kind, entry] : filters) {
            TBudgetFilter f;
            f.kind = kind;
            f.entryId = entry;
            b.filters.push_back(f);
        }
        return Store(b);
    }

    std::vector<TBudgetFilter> Filters(uint64_t budget)
    {
        // A copy of the stored budget is read and its texts loaded, so the stored entry itself is
        // never modified.
        TBudget b = *static_cast<const TBudget*>(db.FindEntry(budget, kPartDirectories));
        b.LoadTexts(db);
        return b.filters;
    }

    template <class T>
    const T* Entry(uint64_t id, int partition = kPartDirectories)
    {
        // An unchecked cast: the caller must name the right type and partition, and gets null when
        // the id is gone.
        return static_cast<const T*>(db.FindEntry(id, partition));
    }
};

} // namespace

TEST_F(Deletes, AnAccountIsClearedFromEveryReferenceInOneStep)
{
    const uint64_t a = Account(u"Deleted");
    const uint64_t b = Account(u"Kept");
    // Each transaction names the account in a different way, or not at all. Each one has its own
    // expected result below.
    const uint64_t outgoing = Add({.from = a, .to = b, .amount = 10, .text = u"Out"});
    const uint64_t incoming = Add({.from = b, .to = a, .amount = 20, .tags = {Category(dkTags, u"T")}});
    const uint64_t expense = Add({.from = a, .amount = 30});
    const uint64_t selfTransfer = Add({.from = a, .to = a, .amount = 40});
    const uint64_t noAccount = Add({.amount = 50, .loan = 9});
    const uint64_t unrelated = Add({.from = b, .amount = 60});
    const uint64_t scheduledOnly = StoreSchedule({.from = a, .amount = 1});
    const uint64_t scheduledTransfer = StoreSchedule({.from = a, .to = b, .amount = 2});
    TSplit emptied;
    emptied.accountId = a;
    emptied.lines = {MakeTransaction({.from = a, .amount = 3})};
    // SaveSplit returns only success, so the split ids are gathered by scanning the directory
    // partition below.
    ASSERT_TRUE(db.SaveSplit(emptied));
    TSplit kept;
    kept.accountId = a;
    // This split's line also names a kept account, so the line survives and the split stays.
    kept.lines = {MakeTransaction({.from = a, .to = b, .amount = 4})};
    ASSERT_TRUE(db.SaveSplit(kept));
    std::vector<uint64_t> splits;
    for (const auto& [id, e] : db.PartitionEntries(kPartDirectories))
        if (e->ClassCode() == kSplitCode)
            splits.push_back(id);
    ASSERT_EQ(splits.size(), 2u);
    TLoan loan;
    loan.accountId = a;
    loan.name = u"Car";
    const uint64_t loanId = Store(loan);
    const uint64_t food = Category(dkExpense, u"Food");
    const uint64_t budget = StoreBudget({{bfAccount, a}, {bfAccount, b}, {bfCategory, food}});
    // Stamps taken before the delete show later whether an entry was written again.
    const uint64_t unrelatedStamp = Entry<TTransaction>(unrelated, kPartTransactions)->Stamp();
    const uint64_t noAccountStamp = Entry<TTransaction>(noAccount, kPartTransactions)->Stamp();

    // One undo step wraps the whole cascade, so the single Undo below restores every change.
    db.BeginUndoStep(ukDelete);
    std::u16string refusal;
    ASSERT_TRUE(db.DeleteAccount(a, &refusal)) << rtl::ToUtf8(refusal);
    EXPECT_EQ(db.FindEntry(a, kPartDirectories), nullptr);
    TTransaction t = Stored(outgoing);
    EXPECT_EQ(t.sourceAccountId, 0u);
    EXPECT_EQ(t.targetAccountId, b);
    EXPECT_EQ(t.description, u"Out") << "stored again with its texts";
    t = Stored(incoming);
    EXPECT_EQ(t.targetAccountId, 0u);
    EXPECT_EQ(t.tags.tagIds.size(), 1u) << "and its tags";
    // A transaction that named only the deleted account (as source, or as both ends) is removed
    // rather than emptied.
    EXPECT_EQ(db.FindEntry(expense, kPartTransactions), nullptr);
    EXPECT_EQ(db.FindEntry(selfTransfer, kPartTransactions), nullptr);
    EXPECT_EQ(Entry<TTransaction>(noAccount, kPartTransactions)->Stamp(), noAccountStamp);
    EXPECT_EQ(Entry<TTransaction>(unrelated, kPartTransactions)->Stamp(), unrelatedStamp)
        << "entries that never named the account are not stored again";
    EXPECT_EQ(db.FindEntry(scheduledOnly, kPartDirectories), nullptr);
    EXPECT_EQ(Entry<TScheduledTransaction>(scheduledTransfer)->sourceAccountId, 0u);
    // The test treats splits[0] as the one saved first, whose only line named the deleted account.
    EXPECT_EQ(db.FindEntry(splits[0], kPartDirectories), nullptr) << "a split left without lines goes";
    ASSERT_NE(db.FindEntry(splits[1], kPartDirectories), nullptr);
    EXPECT_EQ(Entry<TSplit>(splits[1])->accountId, 0u);
    EXPECT_EQ(Entry<TLoan>(loanId)->accountId, 0u);
    // Only the filter on the deleted account is removed; the other two keep their order.
    const std::vector<TBudgetFilter> filters = Filters(budget);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].entryId, b);
    EXPECT_EQ(filters[1].entryId, food);

    db.Undo();
    EXPECT_NE(db.FindEntry(a, kPartDirectories), nullptr);
    EXPECT_EQ(Stored(outgoing).sourceAccountId, a);
    EXPECT_NE(db.FindEntry(expense, kPartTransactions), nullptr);
    EXPECT_NE(db.FindEntry(scheduledOnly, kPartDirectories), nullptr);
    EXPECT_NE(db.FindEntry(splits[0], kPartDirectories), nullptr);
    EXPECT_EQ(Entry<TLoan>(loanId)->accountId, a);
    EXPECT_EQ(Filters(budget).size(), 3u);
}

TEST_F(Deletes, AnAccountDeleteIsRefusedBeforeAnyChange)
{
    const uint64_t a = Account(u"A");
    const uint64_t b = Account(u"B");
    Add({.from = a, .amount = 1});
    // Owned by user 2 and read-only, this transfer locks the delete of either account for another
    // user.
    Add({.from = a, .to = b, .amount = 2, .access = {.owner = 2, .readOnly = 1}});
    const uint64_t lockedAccount = Account(u"Locked", 0, 0, 0, {.owner = 2, .readOnly = 1});
    const uint64_t category = Category(dkExpense, u"Locked", {.owner = 2, .readOnly = 1});
    const uint64_t c = Account(u"C");
    Add({.from = c, .amount = 3, .category = category});

    // Setup ran as user 0; the refusals below are checked as user 1 against entries owned by user
    // 2 and marked read-only.
    db.SetCurrentUser(1);
    // Journal length and transaction count are recorded, to prove each refusal changed nothing.
    const size_t journal = db.journal.size();
    const size_t stored = db.PartitionEntries(kPartTransactions).size();
    struct Case {
        uint64_t id;
        const char* why;
    } cases[] = {
        {a, "a transaction of it is another user's read-only entry"},
        {lockedAccount, "the account itself is read-only"},
        {c, "a transaction of it has a read-only category"},
        {category, "the id names no account"},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.why);
        std::u16string refusal;
        EXPECT_FALSE(db.DeleteAccount(x.id, &refusal));
        EXPECT_FALSE(refusal.empty());
        EXPECT_EQ(db.journal.size(), journal);
        EXPECT_EQ(db.PartitionEntries(kPartTransactions).size(), stored);
        EXPECT_NE(db.FindEntry(x.id, kPartDirectories), nullptr);
    }
}

TEST_F(Deletes, ACategoryMovesItsChildrenAndReferencesUp)
{
    const uint64_t parent = Category(dkExpense, u"Parent");
    const uint64_t middle = Category(parent, u"Middle");
    const uint64_t child = Category(middle, u"Child");
    const uint64_t account = Account(u"A");
    const uint64_t namesChild = Add({.from = account, .amount = 1, .category = child});
    // A text is given so the check can confirm that rewriting the category keeps the other fields.
    const uint64_t namesMiddle = Add({.from = account, .amount = 2, .category = middle, .text = u"Kept text"});
    const uint64_t schedule = StoreSchedule({.from = account, .amount = 3, .category = middle});
    TEvent event;
    event.tags.categoryId = middle;
    const uint64_t eventId = Store(event);
    const uint64_t unrelated = Add({.from = account, .amount = 4, .category = parent});
    const uint64_t unrelatedStamp = Entry<TTransaction>(unrelated, kPartTransactions)->Stamp();

    db.BeginUndoStep(ukDelete);
    // Without children: middle's child moves up to parent, and each reference to middle is
    // rewritten to parent. This covers transactions, the schedule and the event.
    ASSERT_TRUE(db.DeleteCategory(middle, false));
    EXPECT_EQ(db.FindEntry(middle, kPartDirectories), nullptr);
    EXPECT_EQ(Entry<TCategory>(child)->parentId, parent);
    // A reference to the moved child keeps pointing at the child.
    EXPECT_EQ(Stored(namesChild).tags.categoryId, child);
    EXPECT_EQ(Stored(namesMiddle).tags.categoryId, parent);
    EXPECT_EQ(Stored(namesMiddle).description, u"Kept text");
    EXPECT_EQ(Entry<TScheduledTransaction>(schedule)->tags.categoryId, parent);
    EXPECT_EQ(Entry<TEvent>(eventId, kPartEvents)->tags.categoryId, parent);
    EXPECT_EQ(Entry<TTransaction>(unrelated, kPartTransactions)->Stamp(), unrelatedStamp);

    db.Undo();
    EXPECT_EQ(Entry<TCategory>(child)->parentId, middle);
    EXPECT_EQ(Stored(namesMiddle).tags.categoryId, middle);

    // With its children: a reference to a grandchild ends naming nothing, as the
    // parent was at the top of its directory.
    db.BeginUndoStep(ukDelete);
    // Deleting parent with its children removes the whole subtree. Parent sits directly under the
    // expense root, so references fall to 0 instead of moving up.
    ASSERT_TRUE(db.DeleteCategory(parent, true));
    EXPECT_EQ(db.FindEntry(child, kPartDirectories), nullptr);
    EXPECT_EQ(db.FindEntry(middle, kPartDirectories), nullptr);
    EXPECT_EQ(Stored(namesChild).tags.categoryId, 0u);
    EXPECT_EQ(Stored(unrelated).tags.categoryId, 0u);
    db.Undo();
    EXPECT_EQ(Stored(namesChild).tags.categoryId, child);
    EXPECT_NE(db.FindEntry(child, kPartDirectories), nullptr);
}

TEST_F(Deletes, ATopLevelPayeeAndATag)
{
    const uint64_t payee = Category(dkPayees, u"Shop");
    const uint64_t subPayee = Category(payee, u"Branch");
    const uint64_t tag = Category(dkTags, u"Holiday");
    const uint64_t otherTag = Category(dkTags, u"Work");
    const uint64_t account = Account(u"A");
    const uint64_t row = Add({.from = account, .amount = 1, .payee = payee, .tags = {tag, otherTag}});
    const uint64_t budget = StoreBudget({{bfTag, tag}, {bfTag, otherTag}});

    // This delete has no undo step of its own. A top-level payee's references become 0, and its
    // child moves to the payee root.
    ASSERT_TRUE(db.DeleteCategory(payee, false));
    EXPECT_EQ(Stored(row).tags.payeeId, 0u);
    EXPECT_EQ(Entry<TCategory>(subPayee)->parentId, dkPayees);

    db.BeginUndoStep(ukDelete);
    ASSERT_TRUE(db.DeleteCategory(tag, false));
    // Deleting a tag removes its link from each transaction and drops budget filters on it,
    // keeping the rest.
    EXPECT_EQ(Stored(row).tags.tagIds, (std::vector<uint64_t>{otherTag})) << "its links went";
    const std::vector<TBudgetFilter> filters = Filters(budget);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].entryId, otherTag);
    db.Undo();
    TTransaction back = Stored(row);
    EXPECT_EQ(back.tags.tagIds.size(), 2u);
    EXPECT_EQ(Filters(budget).size(), 2u);
}

TEST_F(Deletes, ACategoryDeleteIsRefusedBeforeAnyChange)
{
    const uint64_t locked = Category(dkExpense, u"Locked", {.owner = 2, .readOnly = 1});
    const uint64_t free = Category(dkExpense, u"Free");
    const uint64_t freeChild = Category(free, u"Child");
    // A read-only child under free blocks free's delete both ways: moving it up and deleting it
    // are both refused.
    const uint64_t lockedChild = Category(free, u"Locked child", {.owner = 2, .readOnly = 1});
    const uint64_t usedByLocked = Category(dkExpense, u"Used");
    const uint64_t account = Account(u"A");
    Add({.from = account, .amount = 1, .category = usedByLocked, .access = {.owner = 2, .readOnly = 1}});
    const uint64_t lockedPayee = Category(dkPayees, u"Locked payee", {.owner = 2, .readOnly = 1});
    const uint64_t usedWithLockedPayee = Category(dkExpense, u"With payee");
    // The transaction is not locked, but its payee is. That alone is enough to refuse rewriting
    // the category it names.
    Add({.from = account, .amount = 1, .category = usedWithLockedPayee, .payee = lockedPayee});

    db.SetCurrentUser(1);
    const size_t journal = db.journal.size();
    struct Case {
        uint64_t id;
        bool withChildren;
        const char* why;
    } cases[] = {
        {locked, false, "the entry is read-only"},
        {free, false, "a child that would move is read-only"},
        {free, true, "a child that would go is read-only"},
        {usedByLocked, false, "a transaction naming it is read-only"},
        {usedWithLockedPayee, false, "a transaction naming it has a read-only payee"},
        {account, false, "an account is no directory entry"},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.why);
        std::u16string refusal;
        EXPECT_FALSE(db.DeleteCategory(x.id, x.withChildren, &refusal));
        EXPECT_FALSE(refusal.empty());
        // Each refusal leaves the journal at its old length, and the target entry is still stored.
        EXPECT_EQ(db.journal.size(), journal);
        EXPECT_NE(db.FindEntry(x.id, kPartDirectories), nullptr);
    }
    // The unlocked child was not moved, so the refused delete left no partial change.
    EXPECT_EQ(Entry<TCategory>(freeChild)->parentId, free);
    (void)lockedChild;
}
