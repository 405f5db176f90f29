// Split transactions: saving new and stored splits, listing their lines, deleting
// them, and undoing each as one step; refusals change nothing.
#include "tests/domain/DomainFixture.h"

using namespace domain_test;

namespace {

// Members are initialised in declaration order, so the accounts and the Food expense category
// exist before any test body runs.
class Splits : public DomainTest {
protected:
    uint64_t account = Account(u"Cash");
    uint64_t other = Account(u"Bank");
    uint64_t food = Category(dkExpense, u"Food");

    // The line amounts are 10 × (i + 1), so three lines hold 10, 20 and 30. Each line is marked
    // cleared, but after saving every line carries the split's date, time and reconciled status.
    TSplit NewSplit(int lines = 3)
    {
        TSplit s;
        s.accountId = account;
        s.date = kToday - 2;
        s.timeOfDay = 1234;
        s.status = tsReconciled;
        s.description = u"Weekly shop";
        for (int i = 0; i < lines; ++i) {
            TTransaction line = MakeTransaction({.from = account, .amount = 10.0 * (i + 1), .status = tsCleared,
                                                 .category = food, .text = u"Line"});
            line.targetAmount = 99; // no target account: stored as 0
            s.lines.push_back(line);
        }
        return s;
    }

    // The helper scans the directories partition and returns the key of the last split met, or 0
    // when there is none.
    uint64_t OnlySplitId()
    {
        uint64_t id = 0;
        for (const auto& [key, e] : db.PartitionEntries(kPartDirectories))
            if (e->ClassCode() == kSplitCode)
                id = key;
        return id;
    }

    // The count covers every stored transaction: the lines of all splits plus any plain
    // transaction.
    size_t StoredTransactions() { return db.PartitionEntries(kPartTransactions).size(); }
};

} // namespace

TEST_F(Splits, ANewSplitStoresItsLinesInOrder)
{
    TSplit split = NewSplit();
    db.BeginUndoStep(ukAdd);
    ASSERT_TRUE(db.SaveSplit(split));
    EXPECT_EQ(split.Id(), 0u) << "the caller's object stays new";
    // SaveSplit leaves the caller's id at 0, so the stored split is found by scanning the
    // partition.
    const uint64_t id = OnlySplitId();
    ASSERT_NE(id, 0u);
    TTransactions lines;
    ASSERT_EQ(db.GetLinkedTransactions(id, lines, true), 3);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        // Each line id is above the split id and above the previous line's, so the id order gives
        // the line order.
        EXPECT_GT(lines[i].Id(), id);
        if (i > 0) {
            EXPECT_GT(lines[i].Id(), lines[i - 1].Id());
        }
        EXPECT_EQ(lines[i].parentId, id);
        EXPECT_EQ(lines[i].date, kToday - 2);
        EXPECT_EQ(lines[i].timeOfDay, 1234u);
        EXPECT_EQ(lines[i].status, tsReconciled);
        EXPECT_EQ(lines[i].sourceAmount, 10.0 * (i + 1));
        EXPECT_EQ(lines[i].targetAmount, 0.0);
        EXPECT_EQ(lines[i].description, u"Line");
        EXPECT_EQ(split.lines[i].parentId, id) << "the caller's lines are normalised too";
    }
    // With false, lines come back without their texts, so the description is empty.
    db.GetLinkedTransactions(id, lines, false);
    EXPECT_TRUE(lines[0].description.empty());
    // Asking for id 0 returns 0 and also empties the list, which held 3 lines before.
    EXPECT_EQ(db.GetLinkedTransactions(0, lines, true), 0);
    EXPECT_TRUE(lines.empty());

    // One undo removes the split header and all three lines, because they were saved in a single
    // ukAdd step.
    db.Undo();
    EXPECT_EQ(OnlySplitId(), 0u);
    EXPECT_EQ(StoredTransactions(), 0u);
}

// Saving a stored split again stores its lines again: a line still in the list keeps
// its id (so that another writer's version of it is the same entry), a line gone is
// removed, a new one added after them. The lines' order is their ids' order, so when
// the list changed the order of the lines it kept, or put a new line before them,
// every line is added anew in the list's order. One undo step takes it all back.
TEST_F(Splits, ResavingKeepsTheIdsOfTheLinesKeptInOrderAndUndoesAsOneStep)
{
    enum Keeps { kAll, kNone, kFirstTwo };
    const struct {
        const char* what;
        std::function<void(TTransactions&)> change;
        std::vector<double> amounts; // stored afterwards, in order
        Keeps keeps;
    } cases[] = {
        {"unchanged", [](TTransactions&) {}, {10, 20, 30}, kAll},
        {"an amount changed", [](TTransactions& l) { l[1].sourceAmount = 25; }, {10, 25, 30}, kAll},
        {"the last line removed", [](TTransactions& l) { l.pop_back(); }, {10, 20}, kFirstTwo},
        {"the middle line removed", [](TTransactions& l) { l.erase(l.begin() + 1); }, {10, 30}, kAll},
        {"a line added at the end",
         [](TTransactions& l) {
             l.push_back(l[0]);
             l.back().SetId(0);
             l.back().sourceAmount = 40;
         },
         {10, 20, 30, 40}, kAll},
        {"a line added in front",
         [](TTransactions& l) {
             l.insert(l.begin(), l[0]);
             l.front().SetId(0);
             l.front().sourceAmount = 5;
         },
         {5, 10, 20, 30}, kNone},
        {"two lines swapped", [](TTransactions& l) { std::swap(l[0], l[1]); }, {20, 10, 30}, kNone},
        {"a line listed twice", [](TTransactions& l) { l.push_back(l[0]); }, {10, 20, 30, 10}, kAll},
        {"every line removed: a split may keep none", [](TTransactions& l) { l.clear(); }, {}, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSplit split = NewSplit();
        ASSERT_TRUE(db.SaveSplit(split));
        const uint64_t id = OnlySplitId(); // the newest
        // Splits from earlier cases stay in the store, so their lines are counted once and
        // subtracted from every later total.
        const size_t others = StoredTransactions() - 3;
        TTransactions before;
        db.GetLinkedTransactions(id, before, true);
        const uint64_t stamp = db.FindEntry(id, kPartDirectories)->Stamp();

        // The header is copied, and its texts and lines are loaded with texts, so an unchanged
        // header matches what is stored.
        TSplit stored = *static_cast<const TSplit*>(db.FindEntry(id, kPartDirectories));
        stored.LoadTexts(db);
        db.GetLinkedTransactions(id, stored.lines, true);
        c.change(stored.lines);
        db.BeginUndoStep(ukEdit);
        ASSERT_TRUE(db.SaveSplit(stored));
        TTransactions after;
        db.GetLinkedTransactions(id, after, true);
        std::vector<double> amounts;
        for (const TTransaction& line : after)
            amounts.push_back(line.sourceAmount);
        EXPECT_EQ(amounts, c.amounts);
        EXPECT_EQ(db.FindEntry(id, kPartDirectories)->Stamp(), stamp) << "the unchanged header is not stored again";
        EXPECT_EQ(StoredTransactions(), others + c.amounts.size());
        const std::vector<uint64_t> ids = Ids(after);
        for (size_t i = 0; i < before.size(); ++i) {
            const bool kept = c.keeps == kAll ? std::find_if(stored.lines.begin(), stored.lines.end(),
                                                             [&](const TTransaction& l) {
                                                                 return l.Id() == before[i].Id();
                                                             }) != stored.lines.end()
                                              : c.keeps == kFirstTwo && i < 2;
            EXPECT_EQ(std::count(ids.begin(), ids.end(), before[i].Id()) == 1, kept) << "line " << i;
            EXPECT_EQ(db.Tombstones().count(before[i].Id()) == 1, !kept) << "line " << i;
        }
        // The loop runs only when ids is not empty; every id not among the old ones must exceed
        // the old last id, so new lines sort after kept ones.
        for (const TTransaction& line : after)
            if (!ids.empty() && !std::count_if(before.begin(), before.end(),
                                               [&](const TTransaction& b) { return b.Id() == line.Id(); })) {
                EXPECT_GT(line.Id(), before.back().Id()) << "a new line comes after the kept ones";
            }

        db.Undo();
        TTransactions restored;
        // The undo brings back all three lines with their original ids and amounts, whatever the
        // case removed, re-added or tombstoned.
        ASSERT_EQ(db.GetLinkedTransactions(id, restored, true), 3);
        EXPECT_EQ(Ids(restored), Ids(before));
        for (size_t i = 0; i < restored.size(); ++i)
            EXPECT_EQ(restored[i].sourceAmount, before[i].sourceAmount);
        EXPECT_EQ(StoredTransactions(), others + 3);
    }
}

TEST_F(Splits, ACopyWithIdZeroIsASecondSplit)
{
    TSplit split = NewSplit(2);
    ASSERT_TRUE(db.SaveSplit(split));
    const uint64_t first = OnlySplitId();
    // The copy keeps id 0 because SaveSplit does not set the caller's id. Saving it therefore
    // makes a new split with 2 new lines, giving 4 stored while the first split still lists 2.
    TSplit copy = split; // its lines carry the first split's line ids
    ASSERT_TRUE(db.SaveSplit(copy));
    TTransactions lines;
    EXPECT_EQ(db.GetLinkedTransactions(first, lines, false), 2);
    EXPECT_EQ(StoredTransactions(), 4u);
}

TEST_F(Splits, AReadOnlySplitIsNeitherSavedNorDuplicatedNorDeleted)
{
    TSplit split = NewSplit(2);
    split.SetAccess(1, 0, 2); // read-only, owned by user 2
    ASSERT_TRUE(db.SaveSplit(split));
    const uint64_t id = OnlySplitId();
    // User 1 is not the owner, so the read-only mark applies to this save and this delete.
    db.SetCurrentUser(1);
    TSplit stored = *static_cast<const TSplit*>(db.FindEntry(id, kPartDirectories));
    stored.LoadTexts(db);
    db.GetLinkedTransactions(id, stored.lines, true);
    // The journal size is taken here so the refusals can be shown to have written nothing.
    const size_t journal = db.journal.size();
    EXPECT_FALSE(db.SaveSplit(stored));
    EXPECT_FALSE(db.DeleteTransaction(id));
    EXPECT_EQ(StoredTransactions(), 2u) << "no line stored twice, none removed";
    EXPECT_EQ(db.journal.size(), journal) << "nothing changed";

    // A line whose category another user made read-only refuses the same way.
    db.SetCurrentUser(0);
    // The locked category is made as user 0, and only then does user 1 try to save a split using
    // it.
    const uint64_t locked = Category(dkExpense, u"Locked", {.owner = 2, .readOnly = 1});
    TSplit mine = NewSplit(1);
    mine.lines[0].tags.categoryId = locked;
    db.SetCurrentUser(1);
    EXPECT_FALSE(db.SaveSplit(mine));
    EXPECT_EQ(StoredTransactions(), 2u);
}

TEST_F(Splits, DeleteRemovesTheSplitWithEveryLineAndUndoesAsOneStep)
{
    TSplit split = NewSplit(3);
    ASSERT_TRUE(db.SaveSplit(split));
    const uint64_t id = OnlySplitId();
    // A line another user hid is not listed for user 1, but still goes with the split.
    TTransactions lines;
    db.GetLinkedTransactions(id, lines, true);
    TTransaction hidden = lines[1];
    hidden.SetAccess(0, 1, 2);
    std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(hidden);
    db.StoreEntry(e, CurrentStamp());
    // The plain transaction brings the stored count to 4: three split lines plus this one.
    const uint64_t plain = Add({.from = account, .amount = 5});

    db.SetCurrentUser(1);
    // User 1 sees only 2 of the 3 lines, but the delete still removes all of them.
    EXPECT_EQ(db.GetLinkedTransactions(id, lines, false), 2);
    db.BeginUndoStep(ukDelete);
    // Each refusal gets an id that is not a split: 0, a plain transaction, and an account; the
    // account stays stored.
    EXPECT_FALSE(db.DeleteTransaction(0));
    EXPECT_FALSE(db.DeleteTransaction(plain)) << "only splits";
    EXPECT_FALSE(db.DeleteTransaction(account)) << "never an account passed by mistake";
    EXPECT_NE(db.FindEntry(account, kPartDirectories), nullptr);
    EXPECT_TRUE(db.DeleteTransaction(id));
    EXPECT_EQ(db.FindEntry(id, kPartDirectories), nullptr);
    EXPECT_EQ(StoredTransactions(), 1u) << "the hidden line went too";

    db.Undo();
    EXPECT_NE(db.FindEntry(id, kPartDirectories), nullptr);
    EXPECT_EQ(StoredTransactions(), 4u);
}

TEST_F(Splits, ARefusedStoreOfTheSplitReturnsFalseBeforeAnyLine)
{
    TSplit split = NewSplit(1);
    ASSERT_TRUE(db.SaveSplit(split));
    const uint64_t id = OnlySplitId();
    // An entry of another class under the split's id cannot be replaced.
    TSplit wrong = NewSplit(1);
    // Wrong takes the account's id, so saving would replace an entry of another class. It is
    // refused before any line is written, leaving only the first split's single line.
    wrong.SetId(account);
    EXPECT_FALSE(db.SaveSplit(wrong));
    EXPECT_EQ(StoredTransactions(), 1u);
    EXPECT_NE(db.FindEntry(account, kPartDirectories), nullptr);
    (void)id;
}
