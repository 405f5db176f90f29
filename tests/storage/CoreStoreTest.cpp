/*
 * Exercises the core entry store on a TTestCore under a fixed clock. The tests cover how stamps
 * come from the local wall clock, and how ids are issued in lanes without repeating or wrapping.
 * They also cover which user may replace, remove or list an entry, and how removal leaves
 * tombstones. Entries come back to the store through StoreEntry as clones made by CopyOf, and the
 * tests expect the caller's pointer to be null afterwards, stored or refused. Reading the
 * directories stays locked until SetCurrentUser, and Clear locks it again.
 */
#include "tests/support/FixedTime.h"
#include "tests/support/TestEntities.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace kelbo;
using testing_support::TTestCore;
using testing_support::TTestItem;
using testing_support::TTestUser;

class CoreStore : public ::testing::Test {
protected:
    // Fixed start at 2000-03-01 13:30:15, which every test's stamps and ids start from.
    testing_support::FixedTime time{2000, 3, 1, 13, 30, 15};
    TTestCore db;

    // Clones an entry of the directories partition so it can be passed back to StoreEntry. The id
    // must exist there.
    std::unique_ptr<TBaseEntry> CopyOf(uint64_t id)
    {
        return db.FindEntry(id, kPartDirectories)->Clone();
    }
};

TEST_F(CoreStore, CurrentStampCountsTenThousandthsOfTheLocalWallClock)
{
    // 2000-03-01 13:30:15 and some milliseconds of the wall clock; the process
    // clock (started at another moment of its second) plays no part, so stamps
    // taken within one second order as the moments did.
    struct Case {
        int ms;
        uint64_t processMs;
        uint64_t last4;
    } cases[] = {{0, 250, 0}, {250, 250, 2500}, {400, 999, 4000}, {401, 1000, 4010}, {999, 1250, 9990}};
    uint64_t previous = 0;
    for (const Case& c : cases) {
        time.Clock().Set(2000, 3, 1, 13, 30, 15, c.ms);
        time.Clock().SetProcessMs(c.processMs);
        const uint64_t stamp = CurrentStamp();
        // 11017 is the number of days from 1970-01-01 to 2000-03-01, and 48615 is 13 × 3600 + 30 ×
        // 60 + 15. The sum of seconds times 10000 is the stamp for ms 0. For ms 250 the stamp ends
        // in 2500.
        EXPECT_EQ(stamp, (11017ull * 86400 + 48615) * 10000 + c.last4) << c.ms;
        EXPECT_GT(stamp, previous) << c.ms;
        previous = stamp;
    }
}

TEST_F(CoreStore, IdsIncreaseUnderFrozenAndBackwardClock)
{
    constexpr uint64_t kLanes = TCoreDB::kIdLanes;
    const uint64_t first = db.NewId();
    EXPECT_GE(first, CurrentStamp());
    // While the clock is ahead of the last id, the first id lies in [stamp, stamp + kLanes). Its
    // remainder modulo kLanes is the lane, which every later id keeps.
    EXPECT_LT(first, CurrentStamp() + kLanes) << "an id is a stamp of its moment while the clock is ahead";
    const uint64_t lane = first % kLanes;
    uint64_t previous = first;
    for (int i = 0; i < 50; ++i) {
        const uint64_t id = db.NewId();
        // The clock stands still: the id steps on to the next one of the lane.
        ASSERT_EQ(id, previous + kLanes);
        previous = id;
    }
    time.Clock().Advance(60 * 1000);
    const uint64_t later = db.NewId();
    EXPECT_GE(later, CurrentStamp()) << "once the clock passed the ids, they are its stamps again";
    EXPECT_EQ(later % kLanes, lane);
    previous = later;
    // Sets the clock back an hour. Ids must still rise and stay in the lane.
    time.Clock().SetLocalMs(time.Clock().LocalMs() - 3600 * 1000);
    const uint64_t back = db.NewId();
    EXPECT_GT(back, previous) << "a clock set back never repeats an id";
    EXPECT_EQ(back % kLanes, lane);

    // Clear forgets the last id, so the next id is a plain stamp of the moment again.
    db.Clear();
    const uint64_t afterClear = db.NewId();
    EXPECT_GE(afterClear, CurrentStamp());
    EXPECT_LT(afterClear, CurrentStamp() + kLanes) << "after Clear ids are plain stamps again";
}

// Two stores that hold the same last id, ahead of the clock or behind it, issue ids of
// their own lanes; one that meets an id of its lane it did not issue takes another lane.
TEST_F(CoreStore, WritersOfOneLastIdIssueIdsOfTheirOwnLanes)
{
    constexpr uint64_t kLanes = TCoreDB::kIdLanes;
    struct Case {
        const char* name;
        int64_t lastIdAheadMs; // where the shared last id stands to the clock
    } cases[] = {{"clock ahead", -5000}, {"ids a minute ahead", 60 * 1000}, {"ids an hour ahead", 3600 * 1000}};
    for (const Case& c : cases) {
        TTestCore first, second;
        // Stamps count ten-thousandths of a second, so one millisecond is 10 units. For example,
        // 60 * 1000 ms puts the shared id 600000 units, one minute, ahead of the clock.
        const uint64_t shared = CurrentStamp() + static_cast<uint64_t>(c.lastIdAheadMs * 10);
        first.RaiseLastId(shared);
        second.RaiseLastId(shared);
        std::set<uint64_t> ids;
        size_t issued = 0;
        for (int i = 0; i < 500; ++i) {
            for (TTestCore* store : {&first, &second}) {
                const uint64_t id = store->NewId();
                ASSERT_GT(id, shared) << c.name;
                ids.insert(id);
                ++issued;
            }
            // Advances the clock 3 ms between rounds, so the first case's clock passes the shared
            // id while the later cases stay behind it.
            time.Clock().Advance(3);
        }
        // After their ids collide, the two stores must end up in different lanes. Across 1000 ids,
        // none may repeat.
        ASSERT_NE(first.NewId() % kLanes, second.NewId() % kLanes) << c.name << ": lanes drawn apart";
        EXPECT_EQ(ids.size(), issued) << c.name << ": no id issued twice";
    }

    // An id of another writer in this store's lane, above what it issued there: the
    // store's next id is of another lane; ids of its lane it issued itself change
    // nothing.
    TTestCore store;
    const uint64_t mine = store.NewId();
    const uint64_t lane = mine % kLanes;
    store.RaiseLastId(mine);
    EXPECT_EQ(store.NewId() % kLanes, lane) << "its own id";
    // An id in its lane but three steps below its own leaves the lane unchanged.
    store.RaiseLastId(mine - kLanes * 3);
    EXPECT_EQ(store.NewId() % kLanes, lane) << "an id of the lane below what it issued";
    int moved = 0;
    for (int i = 0; i < 20; ++i) {
        const uint64_t before = store.NewId();
        // Raises the last id two lane steps past what the store issued, as another writer in the
        // same lane would.
        store.RaiseLastId(before + 2 * kLanes);
        moved += store.NewId() % kLanes != before % kLanes;
    }
    // At least 19 of the 20 rounds must move the store out of its lane.
    EXPECT_GE(moved, 19) << "an id of another writer in the lane moves the store to another lane";
}

TEST_F(CoreStore, IdsNearTheTopAreRefusedInsteadOfWrapping)
{
    // Five below the largest value. The store issues 0 instead of wrapping, AddItem refuses too,
    // and nothing is journaled.
    db.RaiseLastId(std::numeric_limits<uint64_t>::max() - 5);
    EXPECT_EQ(db.NewId(), 0u);
    EXPECT_EQ(db.AddItem(u"x"), 0u);
    EXPECT_TRUE(db.journal.empty());
}

TEST_F(CoreStore, NewEntryGetsIdStampAndKeepsAccess)
{
    // The trailing arguments 7, 1, 1 come back below as owner, hidden and read-only.
    const uint64_t id = db.AddItem(u"Cash", u"", {}, 7, 1, 1);
    ASSERT_NE(id, 0u);
    const TBaseEntry* e = db.FindEntry(id, kPartDirectories);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Id(), id);
    EXPECT_EQ(e->Stamp(), CurrentStamp());
    EXPECT_EQ(e->Owner(), 7u);
    EXPECT_EQ(e->Hidden(), 1);
    EXPECT_EQ(e->ReadOnly(), 1);
    // The stored object's name is empty because it keeps its text by id only.
    EXPECT_TRUE(static_cast<const TTestItem*>(e)->name.empty()) << "stored objects keep text ids only";
    EXPECT_FALSE(db.EntryExists(id, kPartTransactions));
    EXPECT_FALSE(db.EntryExists(0, kPartDirectories));
}

TEST_F(CoreStore, ReplacementStampNeverGoesBack)
{
    const uint64_t id = db.AddItem(u"A");
    const uint64_t stored = db.FindEntry(id, kPartDirectories)->Stamp();
    auto copy = CopyOf(id);
    // A replacement stamped older than the stored one is stored at stored + 1, so the stamp never
    // goes back. A newer stamp is taken as given.
    EXPECT_EQ(db.StoreEntry(copy, stored - 100), id);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(db.FindEntry(id, kPartDirectories)->Stamp(), stored + 1);
    auto again = CopyOf(id);
    db.StoreEntry(again, stored + 50);
    EXPECT_EQ(db.FindEntry(id, kPartDirectories)->Stamp(), stored + 50);
}

// Who may replace and remove an entry, and whether it is listed.
TEST_F(CoreStore, AccessMatrix)
{
    struct Case {
        uint64_t current, owner;
        uint8_t hidden, readOnly;
        bool changes, listed;
    } cases[] = {
        {0, 5, 1, 1, true, true},   // the administrator may do anything
        {5, 5, 1, 1, true, true},   // the owner too
        {6, 5, 0, 0, true, true},
        {6, 5, 0, 1, false, true},  // another user's read-only entry
        {6, 5, 1, 0, true, false},  // hidden from others, still changeable by id
        {6, 5, 1, 1, false, false},
        {6, 0, 0, 1, false, true},  // the administrator's read-only entry
    };
    for (const auto& c : cases) {
        // Traces the case under test, since one loop runs all seven.
        SCOPED_TRACE(::testing::Message() << "user " << c.current << " owner " << c.owner << " hidden "
                                          << int(c.hidden) << " ro " << int(c.readOnly));
        db.Clear();
        // The entry is created as administrator, with the case's owner and flags, before switching
        // to the case's user.
        db.SetCurrentUser(0);
        const uint64_t id = db.AddItem(u"entry", u"", {}, c.owner, c.hidden, c.readOnly);
        db.SetCurrentUser(c.current);
        const size_t journalBefore = db.journal.size();

        TCoreDB::TEntryList listed;
        // Lists currency entries, the class that AddItem stores, as the check for whether the
        // entry is listed.
        ASSERT_TRUE(db.GetEntries(kCurrencyCode, kPartDirectories, listed));
        EXPECT_EQ(listed.size(), c.listed ? 1u : 0u);

        auto copy = CopyOf(id);
        // StoreEntry returns the id when the replacement is allowed and 0 when it is refused.
        EXPECT_EQ(db.StoreEntry(copy, CurrentStamp()), c.changes ? id : 0u);
        EXPECT_EQ(copy, nullptr) << "refused objects are destroyed";
        // A refused replacement adds nothing to the journal and opens no undo step.
        if (!c.changes) {
            EXPECT_EQ(db.journal.size(), journalBefore);
            EXPECT_EQ(db.CanUndo(), ukNone);
        }
        // Removal follows the same rule as replacement, and so does whether the entry exists
        // afterwards.
        EXPECT_EQ(db.RemoveEntry(kPartDirectories, id), c.changes);
        EXPECT_EQ(db.EntryExists(id, kPartDirectories), !c.changes);
    }
}

TEST_F(CoreStore, OwnerAndFlagsOnReplacement)
{
    struct Case {
        uint64_t current;
        uint64_t passedOwner;
        uint8_t passedHidden, passedReadOnly;
        uint64_t owner;
        uint8_t hidden, readOnly;
    } cases[] = {
        // stored entry: owner 5, hidden 0, read-only 0
        {0, 9, 1, 1, 9, 1, 1}, // administrator takes owner and flags as passed
        {5, 9, 1, 1, 5, 1, 1}, // owner keeps ownership and takes the new flags
        {6, 6, 1, 1, 5, 0, 0}, // another user keeps owner and flags
    };
    for (const auto& c : cases) {
        db.Clear();
        db.SetCurrentUser(0);
        const uint64_t id = db.AddItem(u"x", u"", {}, 5, 0, 0);
        db.SetCurrentUser(c.current);
        auto copy = CopyOf(id);
        // Changes the clone's access data to the passed values before storing it back.
        copy->SetAccess(c.passedReadOnly, c.passedHidden, c.passedOwner);
        ASSERT_EQ(db.StoreEntry(copy, CurrentStamp()), id);
        const TBaseEntry* e = db.FindEntry(id, kPartDirectories);
        EXPECT_EQ(e->Owner(), c.owner);
        EXPECT_EQ(e->Hidden(), c.hidden);
        EXPECT_EQ(e->ReadOnly(), c.readOnly);
    }
}

TEST_F(CoreStore, ReplacementByAnotherClassIsRefused)
{
    const uint64_t id = db.AddItem(u"x");
    const size_t journalBefore = db.journal.size();
    std::unique_ptr<TBaseEntry> mismatch = std::make_unique<TTestItem>(u"y");
    // Keeps the id but changes the class code, so the stored currency entry would be replaced by
    // an account.
    mismatch->MutableHeader().classCode = kAccountCode; // same partition, other class
    mismatch->SetId(id);
    EXPECT_EQ(db.StoreEntry(mismatch, CurrentStamp()), 0u);
    EXPECT_EQ(mismatch, nullptr);
    EXPECT_EQ(db.FindEntry(id, kPartDirectories)->ClassCode(), kCurrencyCode);
    // The refused replacement leaves the stored class and the journal unchanged.
    EXPECT_EQ(db.journal.size(), journalBefore);
}

TEST_F(CoreStore, TombstonesOnRemovalAndReturn)
{
    const uint64_t id = db.AddItem(u"gone");
    const uint64_t stampBefore = db.FindEntry(id, kPartDirectories)->Stamp();
    auto keep = CopyOf(id);
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, id));
    ASSERT_EQ(db.Tombstones().count(id), 1u);
    const THeader& tomb = db.Tombstones().at(id);
    // The tombstone keeps the removed entry's class code in bodyVersion and has no body. Its stamp
    // is later than the entry's last stamp.
    EXPECT_EQ(tomb.classCode, kTombstoneCode);
    EXPECT_EQ(tomb.bodyVersion, kCurrencyCode);
    EXPECT_EQ(tomb.bodySize, 0u);
    EXPECT_GT(tomb.stamp, stampBefore);
    const uint64_t tombStamp = tomb.stamp;

    EXPECT_FALSE(db.RemoveEntry(kPartDirectories, id)) << "already removed";
    EXPECT_FALSE(db.RemoveEntry(kPartDirectories, 0));
    EXPECT_FALSE(db.RemoveEntry(kPartTransactions, id));

    // Storing the entry again with a stamp below the tombstone's removes the tombstone. The entry
    // returns stamped at tombStamp + 1.
    EXPECT_EQ(db.StoreEntry(keep, tombStamp - 5), id);
    EXPECT_EQ(db.Tombstones().count(id), 0u);
    EXPECT_EQ(db.FindEntry(id, kPartDirectories)->Stamp(), tombStamp + 1);
}

TEST_F(CoreStore, LockedUntilLoginAndAgainAfterClear)
{
    std::unique_ptr<TBaseEntry> user = std::make_unique<TTestUser>();
    // Entries can be stored while the store is locked. Listing directories then fails, though
    // listing the users partition works.
    const uint64_t uid = db.StoreEntry(user, CurrentStamp());
    db.AddItem(u"item");
    TCoreDB::TEntryList list;
    EXPECT_FALSE(db.GetEntries(kCurrencyCode, kPartDirectories, list));
    EXPECT_TRUE(db.GetEntries(kUserCode, kPartUsers, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Id(), uid);

    // Setting any current user unlocks the store.
    db.SetCurrentUser(3);
    EXPECT_TRUE(db.IsUnlocked());
    list.clear();
    EXPECT_TRUE(db.GetEntries(kCurrencyCode, kPartDirectories, list));

    db.Clear();
    EXPECT_FALSE(db.IsUnlocked()) << "the next file needs its own login";
    EXPECT_EQ(db.CurrentUser(), 0u);
    EXPECT_FALSE(db.GetEntries(kCurrencyCode, kPartDirectories, list));
    EXPECT_EQ(db.LastId(), 0u);
    EXPECT_TRUE(db.journal.empty());
    EXPECT_TRUE(db.Tombstones().empty());
}

TEST_F(CoreStore, ResetListenersHearOfLoginsAndClearsBeforeTheStoreChanges)
{
    db.AddItem(u"item");
    db.SetCurrentUser(0);
    std::vector<std::string> heard;
    int a = 0, b = 0;
    // Each listener sees the store as it was before the change.
    db.SetResetListener(&a, [&] { heard.push_back("a user " + std::to_string(db.CurrentUser())); });
    db.SetResetListener(&b, [&] { heard.push_back("b " + std::to_string(db.PartitionEntries(kPartDirectories).size())); });
    db.SetCurrentUser(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"a user 0", "b 1"}));

    heard.clear();
    // Setting a listener under a key already in use replaces it, and nullptr removes it.
    db.SetResetListener(&a, [&] { heard.push_back("a again"); }); // replaces a's listener
    db.SetResetListener(&b, nullptr);                            // removes b's
    db.Clear();
    EXPECT_EQ(heard, (std::vector<std::string>{"a again"}));
    db.SetResetListener(&a, nullptr);
}

TEST_F(CoreStore, StoringUnchangedCopyStillRecords)
{
    const uint64_t id = db.AddItem(u"same");
    db.BeginUndoStep(ukEdit);
    const size_t before = db.journal.size();
    auto copy = CopyOf(id);
    db.StoreEntry(copy, CurrentStamp());
    // Storing an unchanged copy still journals two records, the entry's text and the entry itself,
    // and makes the edit step undoable.
    EXPECT_EQ(db.journal.size(), before + 2) << "its text and itself";
    EXPECT_EQ(db.CanUndo(), ukEdit);
}

TEST_F(CoreStore, NullObjectsAreIgnored)
{
    std::unique_ptr<TBaseEntry> none;
    // A null object is refused with 0 by both StoreEntry and AddEntry, and nothing is journaled.
    EXPECT_EQ(db.StoreEntry(none, 1), 0u);
    EXPECT_EQ(db.AddEntry(none, 5, 1), 0u);
    EXPECT_TRUE(db.journal.empty());
}
