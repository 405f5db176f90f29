#pragma once
// Indexes of the stored entities that the queries use instead of walking whole
// partitions: transactions in register order (all of them and per account), the
// lines of each split, and the children of each directory entry. The store keeps
// them exact through its insert and extract hooks, always under the database's
// exclusive lock; readers use them under the shared lock.
#include "model/Entry.h"
#include "model/Slots.h"
#include "platform/rtl/Memory.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelbo {

class TTransaction;

// The register order of transactions: date (signed), time of day (unsigned),
// parent id, id.
struct TTxKey {
    int32_t date = 0;
    uint32_t time = 0;
    uint64_t parent = 0;
    uint64_t id = 0;
    auto operator<=>(const TTxKey&) const = default;
};

TTxKey KeyOf(const TTransaction& t);

// What the balance walks read of a transaction, kept beside its key so that a
// walk over thousands of rows reads compact records instead of scattered objects.
// The stored object is never changed in place, so the copy stays true.
struct TTxRecord {
    TTxKey key;
    const TTransaction* row = nullptr;
    uint64_t source = 0;
    uint64_t target = 0;
    double sourceAmount = 0.0;
    double targetAmount = 0.0;
    uint8_t status = 0;
    uint8_t hidden = 0; // its owner is read from the row, only for hidden rows
    uint8_t loan = 0;   // linked to a loan

    static TTxRecord Of(const TTransaction& t);
    ADate Date() const { return key.date; }
};

// The records, one per stored transaction, in blocks that never move: the list of
// all transactions, those of each account and the untimed rows of each day share a
// record by its address. A load files its records in register order, so a walk
// reads them in the order they lie in memory. The blocks come from the process's
// arena of large pages (rtl::TakeArenaBlock).
class TTxRecordPool {
public:
    TTxRecordPool() = default;
    TTxRecordPool(const TTxRecordPool&) = delete;
    TTxRecordPool& operator=(const TTxRecordPool&) = delete;
    ~TTxRecordPool() { Clear(); }

    TTxRecord* New(const TTxRecord& record);
    void Delete(TTxRecord* record);
    void Clear();
    size_t Size() const { return live_; }

private:
    static constexpr size_t kBlock = rtl::kArenaBlock / sizeof(TTxRecord);
    std::vector<TTxRecord*> blocks_;
    size_t usedInLast_ = kBlock;
    std::vector<TTxRecord*> free_;
    size_t live_ = 0;
};

// Records in register order, in sorted chunks of bounded size: inserting and
// erasing move at most one chunk of addresses.
class TTxList {
    // Chunks take slots of their size, as the entities do (model/Slots.h).
    using TChunk = std::vector<TTxRecord*, TSlotAllocator<TTxRecord*>>;

public:
    class Cursor {
    public:
        const TTxRecord* Get() const { return chunk_ < list_->chunks_.size() ? list_->chunks_[chunk_][pos_] : nullptr; }
        void Advance()
        {
            const TChunk& chunk = list_->chunks_[chunk_];
            // Records of one account lie apart in memory: start loading those ahead.
            if (pos_ + kAhead < chunk.size())
                __builtin_prefetch(chunk[pos_ + kAhead]);
            if (++pos_ >= chunk.size()) {
                ++chunk_;
                pos_ = 0;
            }
        }

    private:
        static constexpr size_t kAhead = 8;
        friend class TTxList;
        Cursor(const TTxList* list, size_t chunk, size_t pos) : list_(list), chunk_(chunk), pos_(pos) {}
        const TTxList* list_;
        size_t chunk_;
        size_t pos_;
    };

    // Files the record by its key; returns the record it replaces (null when the
    // key was not there).
    TTxRecord* Insert(TTxRecord* record);
    // Takes the record of the key out; null when no record has the key.
    TTxRecord* Erase(const TTxKey& key);
    // Takes out every record of the row whatever its key (slow; for rows whose key
    // was changed in place behind the index's back) and appends them to `out`.
    void EraseRow(const TTransaction* row, std::vector<TTxRecord*>& out);
    // The first record whose key is not below the key.
    Cursor LowerBound(const TTxKey& key) const;
    Cursor Begin() const { return Cursor(this, 0, 0); }
    bool Empty() const { return chunks_.empty(); }
    size_t Size() const { return size_; }

private:
    static constexpr size_t kChunk = 512;
    // The chunk that holds the key, or would: the first whose last key is not below it.
    size_t ChunkOf(const TTxKey& key) const;
    std::vector<TChunk> chunks_;
    size_t size_ = 0;
};

// Transactions of one day without a time of day, in register order.
using TTxDay = std::vector<const TTxRecord*>;

// Transactions that wait for their places in the register order, with their day and
// time packed in one number, in runs of one arena block each: a load of a hundred
// thousand rows fills blocks of large pages instead of an array copied as it grows.
class TPendingRows {
public:
    TPendingRows() = default;
    TPendingRows(const TPendingRows&) = delete;
    TPendingRows& operator=(const TPendingRows&) = delete;
    ~TPendingRows() { Clear(); }

    void Add(const TTransaction& row);
    // Calls place(row) for every row in register order, then forgets them; a run's
    // block goes back to the arena as soon as it has been read.
    template <class F>
    void Drain(F&& place);
    void Clear();

private:
    struct TRow {
        uint64_t when;
        const TTransaction* row;
    };
    static constexpr size_t kRun = rtl::kArenaBlock / sizeof(TRow);
    static bool Below(const TRow& a, const TRow& b);
    std::vector<TRow*> runs_;
    size_t inLast_ = kRun;
};

class TStoreIndex {
public:
    void Inserted(int partition, const TBaseEntry& entry);
    void Extracted(int partition, const TBaseEntry& entry);
    void Clear();
    // Brackets a load of many entities: the transactions that arrive meanwhile take
    // their places in the register order once, sorted together, when the load ends
    // (or before the first entity leaves), instead of one insertion each.
    void BeginBulk();
    void EndBulk();

    // Every stored transaction, whatever its visibility.
    const TTxList& Transactions() const { return all_; }
    // The transactions that name the account as source or target; null for none.
    const TTxList* AccountTransactions(uint64_t accountId) const;
    // Ids of the stored transactions whose parent id is the split's id (ascending).
    const std::set<uint64_t>* SplitLines(uint64_t splitId) const;
    // Ids of the stored directory entries whose parent id is the id (ascending).
    const std::set<uint64_t>* ChildCategories(uint64_t parentId) const;
    // The transactions of the day without a time of day; null for none.
    const TTxDay* UntimedOn(int32_t day) const;

private:
    // Files a new record in every list it belongs to.
    void Place(TTxRecord* record);
    // Takes the record out of the lists of its accounts and day and frees it.
    void Drop(TTxRecord* record);
    void PurgeRow(const TTransaction* row);
    // Puts the rows that wait into the register orders.
    void PlacePending();

    bool bulk_ = false;
    TPendingRows pending_; // stored rows not yet placed
    TTxRecordPool records_;
    TTxList all_;
    std::unordered_map<uint64_t, TTxList> byAccount_;
    std::unordered_map<uint64_t, std::set<uint64_t>> lines_;
    std::unordered_map<uint64_t, std::set<uint64_t>> children_;
    std::unordered_map<int32_t, TTxDay> untimed_;
};

} // namespace kelbo
