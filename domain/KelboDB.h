#pragma once
// The domain layer of the database over the storage core: the entity factory by
// class code, the partition of a class code, the day of the first transaction and
// the current user's sort orders of accounts, account groups and directory entries.
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "storage/CoreDB.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
    TKelboDB();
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

    // The text of a text entry; empty for id 0, a missing id or another class.
    std::u16string GetEntryText(uint64_t textId) const;
    // The five database string properties (0..4); other indexes read empty and
    // are not written.
    std::u16string GetStringProperty(int index) const;
    bool SetStringProperty(int index, const std::u16string& text);

    // Rebuilds the exchange-rate cache from the stored rates (after login and
    // merges).
    void RebuildExRateCache();

    // Scheduling: the coming occurrences of the scheduled transactions (events)
    // up to the limit day are appended to the list; with postDue the due ones are
    // first stored as ordinary entries and their schedules advanced (main thread
    // only), without it nothing is written (worker threads).
    void ExpandScheduledTransactions(ADate limit, std::vector<TTransaction>& out, bool postDue = true);
    void ExpandScheduledEvents(ADate limit, std::vector<TEvent>& out, bool postDue = true);
    // Posts the due occurrences of scheduled transactions and events (after login
    // and merges).
    void PostDueScheduledEntries();

    // The currency of an account; 0 when no such account is stored.
    uint64_t GetAccountCurrency(uint64_t accountId) const;

    TSortOrderCache SortOrderCache;

    // Values every page shares.
    uint64_t DefaultCurrencyId = 0;
    uint64_t FocusedAccountId = 0;
    ADate PeriodFrom;
    ADate PeriodTo;

    // Workers read under the shared lock; every change on the main thread takes it
    // exclusively.
    std::shared_mutex& DatabaseLock() const { return databaseLock_; }

private:
    mutable std::shared_mutex databaseLock_;

    // The current user's sort orders of the entry, in ascending id order.
    std::vector<const TSortOrder*> UserSortOrders(uint64_t entryId) const;
};

} // namespace kelbo
