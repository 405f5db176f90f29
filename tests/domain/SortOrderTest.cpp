// The current user's sort orders of accounts, groups and directory entries and
// their cache, which worker threads read too.
#include "domain/KelboDB.h"
#include "model/Directory.h"
#include "storage/RecordStream.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kelbo;

namespace {

// Each test gets a fresh fixture, and time is declared before db, so the time member is
// constructed before the database and destroyed after it.
class SortOrders : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    // Sort orders belong to the current user, so user 3 is logged in before every test; without a
    // user nothing is served, as NothingIsServed shows.
    void SetUp() override { db.SetCurrentUser(3); }

    std::vector<TSortOrder> All()
    {
        std::vector<TSortOrder> list;
        // The check sits inside the helper, so a false return fails whichever test called All,
        // while the list is still returned for its own checks.
        EXPECT_TRUE(db.GetSortOrders(list, true));
        return list;
    }
    // GetSortOrder fills position and expanded only on a hit, so a miss comes back as the defaults
    // (77, 9) untouched, which MissesAreNotCached relies on.
    std::pair<uint32_t, uint8_t> Get(uint64_t entry, uint32_t position = 77, uint8_t expanded = 9)
    {
        db.GetSortOrder(entry, position, expanded);
        return {position, expanded};
    }
    // Puts a sort order straight into the store under a chosen id, as a merge would.
    void Load(uint64_t id, uint64_t user, uint64_t entry, uint32_t position, uint8_t expanded)
    {
        auto order = std::make_unique<TSortOrder>();
        order->SetId(id);
        // Every loaded order carries stamp 10, so a later SetSortOrder on it can be seen to raise
        // the stamp.
        order->SetStamp(10);
        order->userId = user;
        order->entryId = entry;
        order->position = position;
        order->expanded = expanded;
        // The order goes into the store through LoadEntry rather than SetSortOrder.
        db.LoadEntry(std::move(order));
    }
};

} // namespace

TEST_F(SortOrders, FirstExpandCreatesOneEntryThatCannotBeUndone)
{
    db.SetSortOrder(42, 5, 1);
    std::vector<TSortOrder> list = All();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].userId, 3u);
    EXPECT_EQ(list[0].entryId, 42u);
    EXPECT_EQ(list[0].position, 5u);
    EXPECT_EQ(list[0].expanded, 1);
    EXPECT_EQ(list[0].Hidden() + list[0].ReadOnly(), 0);
    ASSERT_EQ(db.journal.size(), 1u);
    EXPECT_EQ(db.journal[0].classCode, kSortOrderCode);
    EXPECT_EQ(db.CanUndo(), ukNone);

    // The stamp is kept to show that the second call rewrites the same record rather than adding
    // one: the size stays 1 and the stamp grows.
    const uint64_t stamp = list[0].Stamp();
    db.SetSortOrder(42, 5, 0);
    list = All();
    ASSERT_EQ(list.size(), 1u) << "no second entry";
    EXPECT_EQ(list[0].expanded, 0);
    EXPECT_GT(list[0].Stamp(), stamp);
    EXPECT_EQ(Get(42), std::make_pair(5u, uint8_t(0)));
    EXPECT_EQ(db.CanUndo(), ukNone);
}

TEST_F(SortOrders, DuplicatesFromAMergeAreFoldedIntoTheFirst)
{
    Load(500, 3, 42, 1, 0);
    Load(700, 3, 42, 2, 1);
    Load(600, 8, 42, 9, 1); // another user's
    EXPECT_EQ(Get(42), std::make_pair(1u, uint8_t(0))) << "the lowest id answers";

    db.SetSortOrder(42, 4, 1);
    std::vector<TSortOrder> list = All();
    ASSERT_EQ(list.size(), 1u) << "a user's list holds his own sort orders only";
    EXPECT_EQ(list[0].Id(), 500u);
    EXPECT_EQ(list[0].position, 4u);
    const TBaseEntry* other = db.FindEntry(600, kPartLinks);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(static_cast<const TSortOrder*>(other)->position, 9u) << "another user's entry is neither read nor changed";
    db.SetCurrentUser(0);
    // After the fold the store holds 500 for user 3 and 600 for user 8, so user 0 lists 2.
    EXPECT_EQ(All().size(), 2u) << "the administrator's list holds everyone's";
    EXPECT_EQ(db.Tombstones().count(700), 1u);
    EXPECT_EQ(db.CanUndo(), ukNone);
}

TEST_F(SortOrders, MissesAreNotCached)
{
    EXPECT_EQ(Get(42), std::make_pair(77u, uint8_t(9))) << "the caller's values stay";
    // A miss leaves the cache empty, so an order loaded afterwards is found by the next lookup,
    // which then caches one entry.
    EXPECT_EQ(db.SortOrderCache.Size(), 0u);
    Load(500, 3, 42, 6, 0);
    EXPECT_EQ(Get(42), std::make_pair(6u, uint8_t(0))) << "asking again searches again";
    EXPECT_EQ(db.SortOrderCache.Size(), 1u);
}

TEST_F(SortOrders, CacheKeepsItsValuesUntilCleared)
{
    Load(500, 3, 42, 6, 0);
    EXPECT_EQ(Get(42).first, 6u);
    // A merge brings a newer sort order: the cached values are answered until the
    // next login empties the cache.
    auto newer = std::make_unique<TSortOrder>();
    newer->SetId(500);
    newer->SetStamp(20);
    newer->userId = 3;
    newer->entryId = 42;
    newer->position = 8;
    // The record is written through header and body into a memory stream, then read back by
    // LoadRecords, so it reaches the store the way a merge would and not through SetSortOrder.
    std::vector<uint8_t> bytes;
    {
        OutputStream out;
        out.OpenMemory();
        newer->WriteHeader(out);
        newer->WriteBody(out);
        // The vector assignment gives bytes its own copy, so the stream may go at the end of this
        // block.
        bytes = static_cast<rtl::TMemoryStream*>(out.GetStream())->Data();
    }
    ByteInput in(bytes.data(), bytes.size());
    LoadRecords(db, in, false);
    // The store now holds position 8 under id 500, yet the cached 6 is still answered until Clear.
    EXPECT_EQ(Get(42).first, 6u);
    db.SortOrderCache.Clear();
    EXPECT_EQ(Get(42).first, 8u);
}

TEST_F(SortOrders, ChangingTheOrderDiscardsRedo)
{
    auto c = std::make_unique<TCategory>();
    std::unique_ptr<TBaseEntry> e = std::move(c);
    // The category is added inside an undo step and then undone, which leaves exactly one ukAdd
    // step to redo.
    db.BeginUndoStep(ukAdd);
    db.AddEntry(e, 0, CurrentStamp());
    db.Undo();
    ASSERT_EQ(db.CanRedo(), ukAdd);
    db.SetSortOrder(42, 1, 0);
    EXPECT_EQ(db.CanRedo(), ukNone);
}

TEST(SortOrdersBeforeLogin, NothingIsServed)
{
    TKelboDB db;
    db.LoadEntry(std::make_unique<TSortOrder>());
    // The list starts with 3 elements, so the empty check proves GetSortOrders clears it before
    // refusing.
    std::vector<TSortOrder> list(3);
    EXPECT_FALSE(db.GetSortOrders(list, false));
    EXPECT_TRUE(list.empty());
    uint32_t position = 4;
    uint8_t expanded = 0;
    db.GetSortOrder(0, position, expanded);
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(expanded, 0);
}

TEST_F(SortOrders, WorkerThreadsReadTheCacheWhileTheMainThreadWrites)
{
    // Every value written keeps position and flag paired (flag = position odd), so a
    // torn read shows as a pair that was never written.
    constexpr uint64_t kEntries = 16;
    // Seeding every entry with position 1 and flag 1 first means each reader lookup is a hit, and
    // the first value already keeps flag equal to position parity.
    for (uint64_t id = 1; id <= kEntries; ++id)
        db.SetSortOrder(id, 1, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                for (uint64_t id = 1; id <= kEntries; ++id) {
                    uint32_t position = 0;
                    uint8_t expanded = 0;
                    db.GetSortOrder(id, position, expanded);
                    // A reader counts a pair only when the flag differs from the parity; for
                    // example round 2 writes (2, 0), and (2, 1) would be counted.
                    if (expanded != (position & 1))
                        ++torn;
                }
            }
        });
    }
    // Rounds 2 to 199 over 16 entries give 198 × 16 = 3168 writes, each pairing the flag with
    // round & 1.
    for (uint32_t round = 2; round < 200; ++round)
        for (uint64_t id = 1; id <= kEntries; ++id)
            db.SetSortOrder(id, round, round & 1);
    // Stop is raised only after every write, and the readers are joined before the count is
    // checked, so no read is missed.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}
