// The database lock: re-entrant for the writer, shared reads that nest, reads
// inside the writer's own change; and the store's hash map of ids.
#include "storage/IdMap.h"
#include "storage/StoreLock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

using namespace kelbo;

TEST(ConcurrencyStoreLock, NestsForTheWriterAndForReaders)
{
    TStoreLock lock;
    EXPECT_FALSE(lock.HeldByThisThread());
    {
        TWriteGuard outer(lock);
        TWriteGuard inner(lock);
        TReadGuard read(lock); // a read inside the writer's own change passes through
        EXPECT_TRUE(lock.HeldByThisThread());
    }
    EXPECT_FALSE(lock.HeldByThisThread());
    {
        std::shared_lock first(lock);
        TReadGuard second(lock);
        EXPECT_TRUE(lock.HeldByThisThread());
        // Another thread reads at the same time.
        bool other = false;
        std::thread t([&] {
            TReadGuard guard(lock);
            other = lock.HeldByThisThread();
        });
        t.join();
        EXPECT_TRUE(other);
    }
    EXPECT_FALSE(lock.HeldByThisThread());
    // After all holds ended a writer gets it at once.
    std::unique_lock writer(lock);
    EXPECT_TRUE(lock.HeldByThisThread());
}

TEST(ConcurrencyStoreLock, TwoLocksAreTrackedApart)
{
    TStoreLock a, b;
    TReadGuard readA(a);
    EXPECT_TRUE(a.HeldByThisThread());
    EXPECT_FALSE(b.HeldByThisThread());
    TWriteGuard writeB(b);
    EXPECT_TRUE(b.HeldByThisThread());
}

TEST(IdMap, AgreesWithAStandardMapUnderRandomChanges)
{
    TIdMap<uint64_t> map;
    std::unordered_map<uint64_t, uint64_t> reference;
    std::mt19937_64 random(5);
    for (int step = 0; step < 200000; ++step) {
        // A small key range makes long probe runs, wrap-arounds and shifted erases.
        const uint64_t key = 1 + random() % 3000;
        switch (random() % 3) {
        case 0:
            map[key] = step;
            reference[key] = step;
            break;
        case 1:
            map.Erase(key);
            reference.erase(key);
            break;
        default: {
            const uint64_t* found = map.Find(key);
            auto it = reference.find(key);
            ASSERT_EQ(found != nullptr, it != reference.end()) << step;
            if (found) {
                ASSERT_EQ(*found, it->second);
            }
        }
        }
    }
    EXPECT_EQ(map.Size(), reference.size());
    for (const auto& [key, value] : reference)
        ASSERT_EQ(*map.Find(key), value);
    EXPECT_EQ(map.Find(0), nullptr);
    map.Clear();
    EXPECT_EQ(map.Find(reference.begin()->first), nullptr);
}
