/*
 * Checks the undo history of the core store. BeginUndoStep opens a numbered step of a given kind,
 * and each add, store and remove after it is recorded in that step; Undo and Redo replay the step
 * backwards or forwards with fresh stamps. The fixture's helpers rename an item through a full
 * store, read its name back, and advance the fixed clock between actions so new stamps differ from
 * old ones. A snapshot of the store without stamps lets the states before and after a step be
 * compared exactly. The cases cover nesting, dropped and empty steps, the redo tail, clearing on
 * login, UndoStepOf, refused removals and the journal order of texts and entries.
 */
#include "tests/support/FixedTime.h"
#include "tests/support/TestEntities.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace kelbo;
using testing_support::TTestCore;
using testing_support::TTestItem;
using Item = TCoreDB::TAutomaticSyncItem;

class CoreUndo : public ::testing::Test {
protected:
    testing_support::FixedTime time;
    TTestCore db;

    // Every test runs as user 0; SetCurrentUser also clears the history, as LoginClearsHistory
    // shows.
    void SetUp() override { db.SetCurrentUser(0); }

    // Goes through Item and StoreEntry, so the rename is recorded in the open step like any other
    // edit and its text record is rewritten.
    void Rename(uint64_t id, std::u16string name)
    {
        auto item = db.Item(id);
        item->name = std::move(name);
        std::unique_ptr<TBaseEntry> e = std::move(item);
        db.StoreEntry(e, CurrentStamp());
    }
    std::u16string NameOf(uint64_t id)
    {
        auto item = db.Item(id);
        return item ? item->name : u"<none>";
    }
    // Moving the clock between actions makes each new stamp greater than the last, which the stamp
    // comparisons after Undo and Redo rely on.
    void Tick() { time.Clock().Advance(1000); }

    // Every stored entry's class, owner, flags and body, by partition and id: the
    // content of the store without the stamps that undo and redo renew.
    std::map<std::pair<int, uint64_t>, std::vector<uint8_t>> Snapshot()
    {
        std::map<std::pair<int, uint64_t>, std::vector<uint8_t>> out;
        for (int p = 0; p < kPartitionCount; ++p) {
            for (const auto& [id, e] : db.PartitionEntries(p)) {
                rtl::TMemoryStream m;
                StreamOutput o(m);
                // Three bytes of class code and the two flags go first, then the body written from
                // a clone; WriteHeader is never called, so id and stamp take no part in the
                // comparison.
                const uint8_t access[3] = {uint8_t(e->ClassCode()), e->Hidden(), e->ReadOnly()};
                o.Write(access, 3);
                e->Clone()->WriteBody(o);
                out[{p, id}] = m.Take();
            }
        }
        return out;
    }
};

TEST_F(CoreUndo, EmptyHistory)
{
    // Undo and Redo on an empty history change nothing and journal nothing.
    db.Undo();
    db.Redo();
    EXPECT_EQ(db.CanUndo(), ukNone);
    EXPECT_EQ(db.CanRedo(), ukNone);
    EXPECT_TRUE(db.journal.empty());
}

TEST_F(CoreUndo, AddStepUndoAndRedo)
{
    db.BeginUndoStep(ukAdd);
    const uint64_t id = db.AddItem(u"Salary", u"monthly", {7});
    EXPECT_EQ(db.CanUndo(), ukAdd);
    // The journal is cleared after the add so that it shows only what Undo writes.
    db.journal.clear();
    Tick();

    db.Undo();
    EXPECT_FALSE(db.EntryExists(id, kPartDirectories));
    ASSERT_EQ(db.Tombstones().count(id), 1u);
    // Redo has to stamp the re-added entry above this tombstone's stamp.
    const uint64_t tombStamp = db.Tombstones().at(id).stamp;
    for (const Item& j : db.journal)
        EXPECT_EQ(j.removed, 1) << "undoing an add only removes";
    EXPECT_EQ(db.journal.size(), 4u) << "two texts, one link and the entry";
    EXPECT_EQ(db.CanUndo(), ukNone);
    EXPECT_EQ(db.CanRedo(), ukAdd);

    Tick();
    db.journal.clear();
    db.Redo();
    ASSERT_TRUE(db.EntryExists(id, kPartDirectories));
    EXPECT_GT(db.FindEntry(id, kPartDirectories)->Stamp(), tombStamp);
    EXPECT_EQ(NameOf(id), u"Salary");
    EXPECT_EQ(db.Item(id)->comment, u"monthly");
    EXPECT_EQ(db.Item(id)->tags, std::vector<uint64_t>{7});
    EXPECT_EQ(db.journal.size(), 4u);
    EXPECT_EQ(db.CanUndo(), ukAdd);
    EXPECT_EQ(db.CanRedo(), ukNone);
}

TEST_F(CoreUndo, EditStepTwiceWithinOneStep)
{
    // The add happens before the history is cleared, so only the two renames are in the step: Undo
    // returns to v1, the state before the step rather than v2, and Redo goes to v3.
    const uint64_t id = db.AddItem(u"v1");
    db.ClearUndoHistory();
    db.BeginUndoStep(ukEdit);
    Tick();
    Rename(id, u"v2");
    Tick();
    Rename(id, u"v3");
    const uint64_t editedStamp = db.FindEntry(id, kPartDirectories)->Stamp();
    Tick();
    db.Undo();
    EXPECT_EQ(NameOf(id), u"v1");
    // Undo writes the old name back with a new stamp, not with the stamp it had.
    EXPECT_GT(db.FindEntry(id, kPartDirectories)->Stamp(), editedStamp);
    Tick();
    db.Redo();
    EXPECT_EQ(NameOf(id), u"v3");
}

TEST_F(CoreUndo, EntriesBornWithinAStep)
{
    // Each case runs in one step; after Undo the store is as before the step and
    // after Redo as after it.
    const uint64_t existing = db.AddItem(u"existing", u"note", {4});
    db.ClearUndoHistory();
    // Each case changes entries that were created or removed inside the step itself, so Undo has
    // to cancel an add that was followed by edits or a removal; the last case re-adds a removed
    // entry under its old id.
    struct Case {
        const char* name;
        std::function<void()> step;
    } cases[] = {
        {"add then edit", [&] { Rename(db.AddItem(u"new", u"c", {1}), u"edited"); }},
        {"add, edit, edit", [&] { const uint64_t id = db.AddItem(u"n"); Rename(id, u"a"); Rename(id, u"b"); }},
        {"add then remove", [&] { db.RemoveEntry(kPartDirectories, db.AddItem(u"short-lived", u"x", {2})); }},
        {"remove then add again under the same id", [&] {
             auto keep = db.Item(existing);
             db.RemoveEntry(kPartDirectories, existing);
             std::unique_ptr<TBaseEntry> e = std::move(keep);
             db.AddEntry(e, existing, CurrentStamp());
             Rename(existing, u"reborn");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The history is cleared for each case, so Undo reverts only this case's step.
        db.ClearUndoHistory();
        const auto before = Snapshot();
        db.BeginUndoStep(ukEdit);
        c.step();
        const auto after = Snapshot();
        Tick();
        db.Undo();
        EXPECT_EQ(Snapshot(), before);
        Tick();
        db.Redo();
        EXPECT_EQ(Snapshot(), after);
    }
}

TEST_F(CoreUndo, DeleteStepRestoresTextsAndLinks)
{
    const uint64_t id = db.AddItem(u"Rent", u"flat", {1, 2});
    db.ClearUndoHistory();
    db.BeginUndoStep(ukDelete);
    // Removing the item also removes its two texts and two links, and all of them are recorded in
    // the delete step.
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, id));
    EXPECT_EQ(db.CanUndo(), ukDelete);
    db.Undo();
    auto item = db.Item(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, u"Rent");
    EXPECT_EQ(item->comment, u"flat");
    EXPECT_EQ(item->tags, (std::vector<uint64_t>{1, 2}));
    // Undo takes the tombstones away again as it restores the entries.
    EXPECT_TRUE(db.Tombstones().empty());
    db.Redo();
    EXPECT_FALSE(db.EntryExists(id, kPartDirectories));
    EXPECT_EQ(db.Tombstones().size(), 5u) << "the entry, two texts and two links";
}

TEST_F(CoreUndo, StepsNestAndDrop)
{
    db.BeginUndoStep(ukImport);
    const uint64_t outer = db.AddItem(u"outer");
    db.BeginUndoStep(ukAdd); // an automatic posting inside the caller's step
    const uint64_t inner = db.AddItem(u"posted");
    // Dropping the inner step leaves the outer ukImport step as the one to undo, and undoing it
    // leaves the inner add in place.
    db.DropUndoStep();
    EXPECT_EQ(db.CanUndo(), ukImport);
    db.Undo();
    EXPECT_FALSE(db.EntryExists(outer, kPartDirectories));
    EXPECT_TRUE(db.EntryExists(inner, kPartDirectories)) << "a dropped step's changes stay";
}

TEST_F(CoreUndo, BeginAfterUndoDiscardsRedoTail)
{
    db.BeginUndoStep(ukAdd);
    db.AddItem(u"a");
    db.Undo();
    EXPECT_EQ(db.CanRedo(), ukAdd);
    // Opening a new step after an Undo discards the step that Redo could have replayed.
    db.BeginUndoStep(ukEdit);
    EXPECT_EQ(db.CanRedo(), ukNone);
}

TEST_F(CoreUndo, EmptyStepsAreDroppedByCanUndo)
{
    db.BeginUndoStep(ukAdd);
    db.AddItem(u"a");
    db.BeginUndoStep(ukEdit); // an editor that was cancelled
    // Each BeginUndoStep takes the next step number; CanUndo drops the empty last step, which
    // brings the number back to 1 and reports the add before it.
    EXPECT_EQ(db.UndoStepNumber(), 2u);
    EXPECT_EQ(db.CanUndo(), ukAdd);
    EXPECT_EQ(db.UndoStepNumber(), 1u);
}

TEST_F(CoreUndo, ChangesWithoutAStepUndoAsAnEdit)
{
    // Changes made with no step open can still be undone, and they report as ukEdit.
    db.AddItem(u"loose");
    EXPECT_EQ(db.CanUndo(), ukEdit);
}

TEST_F(CoreUndo, LoginClearsHistory)
{
    db.BeginUndoStep(ukAdd);
    db.AddItem(u"a");
    db.SetCurrentUser(5);
    EXPECT_EQ(db.CanUndo(), ukNone);
    EXPECT_EQ(db.CanRedo(), ukNone);
}

TEST_F(CoreUndo, UndoStepOfRevertsOnlyItsOwnStep)
{
    const uint64_t importStep = db.BeginUndoStep(ukImport);
    const uint64_t imported = db.AddItem(u"imported");
    const uint64_t laterStep = db.BeginUndoStep(ukAdd);
    const uint64_t later = db.AddItem(u"later");
    // UndoStepOf reverts a step only while it is the latest one: the import step is refused while
    // the later add step exists, and it succeeds once that step has been reverted.
    EXPECT_FALSE(db.UndoStepOf(importStep)) << "an earlier step is never reverted";
    EXPECT_TRUE(db.EntryExists(later, kPartDirectories));
    EXPECT_TRUE(db.UndoStepOf(laterStep));
    EXPECT_FALSE(db.EntryExists(later, kPartDirectories));
    EXPECT_TRUE(db.UndoStepOf(importStep));
    EXPECT_FALSE(db.EntryExists(imported, kPartDirectories));

    // A step number reused after an empty step was dropped is not mistaken for it.
    const uint64_t empty = db.BeginUndoStep(ukImport);
    // This call is what drops the empty step, so the next BeginUndoStep gets the same number back.
    db.CanUndo();
    db.BeginUndoStep(ukAdd);
    db.AddItem(u"other");
    EXPECT_FALSE(db.UndoStepOf(empty));
}

TEST_F(CoreUndo, RefusedRemovalDuringUndoLeavesEntry)
{
    db.SetCurrentUser(6);
    db.BeginUndoStep(ukAdd);
    // Undoing this add step tries to remove both items; the removal of the foreign read-only one
    // is refused, and the step still goes on to remove the user's own item.
    const uint64_t foreign = db.AddItem(u"given away", u"", {}, 5, 0, 1); // owned by 5, read-only
    const uint64_t own = db.AddItem(u"mine");
    db.Undo();
    EXPECT_TRUE(db.EntryExists(foreign, kPartDirectories)) << "user 6 may not remove it";
    EXPECT_FALSE(db.EntryExists(own, kPartDirectories)) << "the rest of the step is applied";
}

TEST_F(CoreUndo, JournalOrder)
{
    db.journal.clear();
    // An add journals its text records first (name, then comment) and the entry last with removed
    // 0; a remove also journals the texts first and the entry last, with removed 1.
    const uint64_t id = db.AddItem(u"desc", u"comment");
    ASSERT_EQ(db.journal.size(), 3u);
    EXPECT_EQ(db.journal[0].classCode, kStringEntryCode);
    EXPECT_EQ(db.journal[1].classCode, kStringEntryCode);
    EXPECT_EQ(db.journal[2], (Item{id, 0, kCurrencyCode}));

    db.journal.clear();
    db.RemoveEntry(kPartDirectories, id);
    ASSERT_EQ(db.journal.size(), 3u);
    EXPECT_EQ(db.journal[0].removed, 1);
    EXPECT_EQ(db.journal[0].classCode, kStringEntryCode);
    EXPECT_EQ(db.journal[2], (Item{id, 1, kCurrencyCode}));

    db.journal.clear();
    // The entry is already gone, so the second removal is refused.
    db.RemoveEntry(kPartDirectories, id);
    EXPECT_TRUE(db.journal.empty()) << "a refused removal journals nothing";
}
