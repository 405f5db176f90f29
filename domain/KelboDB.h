#pragma once
// The domain layer of the database over the storage core: the entity factory by
// class code, the partition of a class code, the day of the first transaction and
// the current user's sort orders of accounts, account groups and directory entries.
#include "model/Users.h"
#include "storage/CoreDB.h"

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace kelbo {

// The current user's (position, expanded) of entries that have a sort order.
// Read from worker threads too, so every access takes the cache's own lock.
class TSortOrderCache {
public:
    // Copies the cached values of the entry into both outputs; false on a miss.
    bool Find(uint64_t entryId, uint32_t& position, uint8_t& expanded) const;
    // Caches values found in the store, unless the entry is cached already (a
    // concurrent update is newer than what a reader found before it).
    void Fill(uint64_t entryId, uint32_t position, uint8_t expanded);
    // Sets the values of the entry, inserting it when absent.
    void Set(uint64_t entryId, uint32_t position, uint8_t expanded);
    void Clear();
    size_t Size() const;

private:
    mutable std::shared_mutex mutex_;
    std::map<uint64_t, std::pair<uint32_t, bool>> map_;
};

class TKelboDB : public TCoreDB {
public:
    TKelboDB() = default;
    ~TKelboDB() override;

    // A new, empty entity of the class, or null for any other code.
    std::unique_ptr<TBaseEntry> CreateEntry(uint32_t classCode) override;
    // The partition of the class; 0 for a code the factory does not know.
    int GetPartitionOfCode(uint32_t classCode) override;
    // The earliest day of a transaction the current user sees, but not after today
    // and not before day 0; today when there is none.
    ADate GetFirstTransactionDate() override;
    // The current user's position and expanded flag of the entry; both outputs
    // stay as they were when the user has no sort order for it.
    void GetSortOrder(uint64_t entryId, uint32_t& position, uint8_t& expanded) override;

    // Copies of every user's sort orders in ascending id order; false (and an empty
    // list) before a user has logged in.
    bool GetSortOrders(std::vector<TSortOrder>& out, bool loadTexts);
    // Stores the current user's sort order of the entry (never undoable) and
    // updates the cache.
    void SetSortOrder(uint64_t entryId, uint32_t position, uint8_t expanded);
    // Removes one stored sort order by its own id.
    bool RemoveSortOrder(uint64_t id, const TSortOrder& entry);

    TSortOrderCache SortOrderCache;

private:
    // The current user's sort orders of the entry, in ascending id order.
    std::vector<const TSortOrder*> UserSortOrders(uint64_t entryId) const;
};

} // namespace kelbo
