/*
 * Keeps the transaction and category indexes exact as entries enter and leave the store. Each
 * stored transaction gets one record from the pool, and that record's address is filed in the list
 * of all rows, in the lists of its source and target accounts, and, when it has no time of day, in
 * its day's vector. Split lines and category children are kept as id sets under their parent id.
 * During a bulk load, rows wait in TPendingRows and are placed in register order in one drain,
 * either at EndBulk or before the first transaction is extracted. When a row's key was changed in
 * place, a full scan (PurgeRow) removes it.
 */
#include "domain/StoreIndex.h"

#include "model/Directory.h"
#include "model/Transactions.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <type_traits>

namespace kelbo {

namespace {

// Removes the value from the key's set and drops the key once its set is empty, so that lookups
// return null instead of an empty set; an absent key is ignored.
template <class Map, class Value>
void EraseFrom(Map& map, uint64_t key, const Value& value)
{
    auto it = map.find(key);
    if (it == map.end())
        return;
    it->second.erase(value);
    if (it->second.empty())
        map.erase(it);
}

// Comparator for lower_bound over record pointers against a bare key.
bool KeyBelow(const TTxRecord* r, const TTxKey& key) { return r->key < key; }

// The day and time of the row in one number that sorts as they do.
uint64_t PackedWhen(const TTransaction& t)
{
    // Flipping the sign bit makes the signed date sort as an unsigned number: date -1 (0xFFFFFFFF)
    // becomes 0x7FFFFFFF and date 0 becomes 0x80000000, so -1 still comes first; the time fills
    // the low 32 bits.
    return (static_cast<uint64_t>(static_cast<uint32_t>(t.date.value) ^ 0x80000000u) << 32) | t.timeOfDay;
}

} // namespace

TTxKey KeyOf(const TTransaction& t) { return {t.date.value, t.timeOfDay, t.parentId, t.Id()}; }

TTxRecord TTxRecord::Of(const TTransaction& t)
{
    TTxRecord r;
    r.key = KeyOf(t);
    r.row = &t;
    r.source = t.sourceAccountId;
    r.target = t.targetAccountId;
    r.sourceAmount = t.sourceAmount;
    r.targetAmount = t.targetAmount;
    r.status = t.status;
    r.hidden = t.Hidden();
    r.loan = t.loanId != 0 ? 1 : 0;
    return r;
}

// ---- Records ----

TTxRecord* TTxRecordPool::New(const TTxRecord& record)
{
    // Delete and Clear run no destructors; slots are only overwritten and their blocks handed
    // back.
    static_assert(std::is_trivially_destructible_v<TTxRecord>);
    TTxRecord* at = nullptr;
    // A freed slot is reused before the last block grows.
    if (!free_.empty()) {
        at = free_.back();
        free_.pop_back();
        *at = record;
    } else {
        // usedInLast_ starts at kBlock, so the first New takes a block.
        if (usedInLast_ == kBlock) {
            blocks_.push_back(static_cast<TTxRecord*>(rtl::TakeArenaBlock()));
            usedInLast_ = 0;
        }
        at = new (blocks_.back() + usedInLast_++) TTxRecord(record);
    }
    ++live_;
    return at;
}

void TTxRecordPool::Delete(TTxRecord* record)
{
    *record = TTxRecord();
    free_.push_back(record);
    --live_;
}

void TTxRecordPool::Clear()
{
    for (TTxRecord* block : blocks_)
        rtl::GiveArenaBlock(block);
    // Assigning empty vectors also releases their capacity, which clear() would keep.
    blocks_ = std::vector<TTxRecord*>();
    free_ = std::vector<TTxRecord*>();
    usedInLast_ = kBlock;
    live_ = 0;
}

// ---- Chunked list ----

size_t TTxList::ChunkOf(const TTxKey& key) const
{
    // Binary search on each chunk's last key. With last keys 10 and 20, key 15 gives chunk 1; key
    // 25 gives chunks_.size().
    size_t low = 0;
    size_t high = chunks_.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (chunks_[mid].back()->key < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

TTxRecord* TTxList::Insert(TTxRecord* record)
{
    // Beyond every key (rows entered in date order, a sorted load): the last chunk
    // takes it, or a new one.
    if (chunks_.empty() || chunks_.back().back()->key < record->key) {
        // A sorted load fills chunks of exactly kChunk and appends a new one after that; a key
        // above all others cannot replace anything.
        if (chunks_.empty() || chunks_.back().size() >= kChunk)
            chunks_.emplace_back().reserve(kChunk);
        chunks_.back().push_back(record);
        ++size_;
        return nullptr;
    }
    // The key is not above the last key here, so c is a real chunk and `at` lies inside it.
    const size_t c = ChunkOf(record->key);
    TChunk& chunk = chunks_[c];
    auto at = std::lower_bound(chunk.begin(), chunk.end(), record->key, KeyBelow);
    // Same key: the address is swapped, size_ is unchanged, and the caller frees the old record.
    if (at != chunk.end() && (*at)->key == record->key) {
        TTxRecord* replaced = *at;
        *at = record;
        return replaced;
    }
    // A chunk holds at most 2*kChunk. The upper part moves out and the call repeats so it finds
    // the place again in a chunk below the cap.
    if (chunk.size() >= 2 * kChunk) {
        // Full: the upper half moves into a chunk of its own first.
        TChunk upper;
        upper.reserve(2 * kChunk);
        upper.assign(chunk.begin() + static_cast<ptrdiff_t>(kChunk), chunk.end());
        chunk.resize(kChunk);
        chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(c) + 1, std::move(upper));
        return Insert(record);
    }
    // reserve invalidates iterators, so the position is kept as an offset. Appended chunks were
    // reserved at kChunk and grow once to 2*kChunk.
    if (chunk.size() == chunk.capacity()) {
        const ptrdiff_t place = at - chunk.begin();
        chunk.reserve(2 * kChunk);
        at = chunk.begin() + place;
    }
    chunk.insert(at, record);
    ++size_;
    return nullptr;
}

TTxRecord* TTxList::Erase(const TTxKey& key)
{
    const size_t c = ChunkOf(key);
    // The key lies above every key, so it is absent.
    if (c == chunks_.size())
        return nullptr;
    TChunk& chunk = chunks_[c];
    auto at = std::lower_bound(chunk.begin(), chunk.end(), key, KeyBelow);
    if (at == chunk.end() || (*at)->key != key)
        return nullptr;
    TTxRecord* record = *at;
    chunk.erase(at);
    --size_;
    // Empty chunks are removed so that ChunkOf's back() and the Cursor never meet an empty chunk.
    if (chunk.empty())
        chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(c));
    return record;
}

void TTxList::EraseRow(const TTransaction* row, std::vector<TTxRecord*>& out)
{
    // A linear scan of every chunk; size_ drops by the count erase_if reports.
    for (auto& chunk : chunks_)
        size_ -= static_cast<size_t>(std::erase_if(chunk, [&](TTxRecord* r) {
            if (r->row != row)
                return false;
            out.push_back(r);
            return true;
        }));
    std::erase_if(chunks_, [](const TChunk& chunk) { return chunk.empty(); });
}

TTxList::Cursor TTxList::LowerBound(const TTxKey& key) const
{
    const size_t c = ChunkOf(key);
    // A cursor past the last chunk, whose Get() is null.
    if (c == chunks_.size())
        return Cursor(this, c, 0);
    const TChunk& chunk = chunks_[c];
    const auto at = std::lower_bound(chunk.begin(), chunk.end(), key, KeyBelow);
    return Cursor(this, c, static_cast<size_t>(at - chunk.begin()));
}

// ---- Rows waiting for the register order ----

inline bool TPendingRows::Below(const TRow& a, const TRow& b)
{
    // Equal `when` means equal date and time, so the full key only decides on parent and id.
    return a.when != b.when ? a.when < b.when : KeyOf(*a.row) < KeyOf(*b.row);
}

void TPendingRows::Add(const TTransaction& row)
{
    static_assert(std::is_trivially_destructible_v<TRow>);
    // inLast_ starts at kRun, so the first Add takes a block.
    if (inLast_ == kRun) {
        runs_.push_back(static_cast<TRow*>(rtl::TakeArenaBlock()));
        inLast_ = 0;
    }
    // Only the row's address is kept, so the row must not leave before the drain; Extracted drains
    // first for that reason.
    new (runs_.back() + inLast_++) TRow{PackedWhen(row), &row};
}

template <class F>
void TPendingRows::Drain(F&& place)
{
    // Each run sorted on its own (a file lists its transactions by id, and ids grow
    // as rows are entered, so a run often is in order already and only checked),
    // then the runs merged: the run of the smallest head gives rows for as long as
    // they stay at or below the heads of the others, which for rows that arrive
    // nearly in order costs one comparison a row.
    constexpr ptrdiff_t kAhead = 8;
    // The cache line of a row past its header, where its date and accounts begin.
    constexpr size_t kRowLine = 192;
    struct TCursor {
        TRow* block;
        const TRow* at;
        const TRow* end;
    };
    const auto below = [](const TRow& a, const TRow& b) { return Below(a, b); };
    std::vector<TCursor> heads;
    heads.reserve(runs_.size());
    for (size_t i = 0; i < runs_.size(); ++i) {
        TRow* run = runs_[i];
        // Only the last run is partly filled, with inLast_ rows.
        TRow* end = run + (i + 1 == runs_.size() ? inLast_ : kRun);
        // A run that is already in order costs one pass of comparisons.
        if (!std::is_sorted(run, end, below))
            std::sort(run, end, below);
        heads.push_back({run, run, end});
    }
    // The blocks now belong to the cursors, and each goes back to the arena once its run is read.
    runs_ = std::vector<TRow*>();
    inLast_ = kRun;
    // A heap with the smallest head on top.
    const auto later = [](const TCursor& a, const TCursor& b) { return Below(*b.at, *a.at); };
    // With `later` as the ordering, the heap top is the run whose head is smallest.
    std::make_heap(heads.begin(), heads.end(), later);
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        TCursor& c = heads.back();
        // After the pop, the front holds the smallest head among the other runs.
        const TRow* next = heads.size() > 1 ? heads.front().at : nullptr;
        do {
            // The rows lie apart from their runs: start loading those a few places ahead.
            if (c.end - c.at > kAhead) {
                __builtin_prefetch(c.at[kAhead].row);
                __builtin_prefetch(reinterpret_cast<const char*>(c.at[kAhead].row) + kRowLine);
            }
            place(*c.at->row);
        } while (++c.at != c.end && (!next || !Below(*next, *c.at)));
        if (c.at == c.end) {
            rtl::GiveArenaBlock(c.block);
            heads.pop_back();
        } else {
            std::push_heap(heads.begin(), heads.end(), later);
        }
    }
}

void TPendingRows::Clear()
{
    for (TRow* run : runs_)
        rtl::GiveArenaBlock(run);
    runs_ = std::vector<TRow*>();
    inLast_ = kRun;
}

// ---- Store index ----

void TStoreIndex::BeginBulk() { bulk_ = true; }

void TStoreIndex::EndBulk()
{
    // Pending rows are placed before bulk mode ends, so no row is left waiting.
    PlacePending();
    bulk_ = false;
}

void TStoreIndex::PlacePending()
{
    // The records are made in register order, side by side in memory.
    pending_.Drain([this](const TTransaction& row) { Place(records_.New(TTxRecord::Of(row))); });
}

void TStoreIndex::Place(TTxRecord* record)
{
    // A record with the same key replaces the old one, which Drop unfiles from its accounts and
    // day and then frees.
    if (TTxRecord* replaced = all_.Insert(record))
        Drop(replaced);
    if (record->source != 0)
        byAccount_[record->source].Insert(record);
    // A transfer within one account is filed once.
    if (record->target != 0 && record->target != record->source)
        byAccount_[record->target].Insert(record);
    // Untimed rows are inserted sorted into their day's vector.
    if (record->key.time == 0) {
        TTxDay& day = untimed_[record->key.date];
        day.insert(std::lower_bound(day.begin(), day.end(), record->key, KeyBelow), record);
    }
}

void TStoreIndex::Drop(TTxRecord* record)
{
    // The key is copied because the record is reset once it is freed.
    const TTxKey key = record->key;
    for (uint64_t account : {record->source, record->target}) {
        auto it = byAccount_.find(account);
        if (it == byAccount_.end())
            continue;
        // Only this record's own entry goes; a record that replaced it stays.
        auto cursor = it->second.LowerBound(key);
        // The account list may already hold a newer record for this key, or none (Get() is null);
        // either way it stays.
        if (cursor.Get() == record) {
            it->second.Erase(key);
            if (it->second.Empty())
                byAccount_.erase(it);
        }
    }
    if (key.time == 0) {
        auto it = untimed_.find(key.date);
        if (it != untimed_.end()) {
            std::erase(it->second, record);
            if (it->second.empty())
                untimed_.erase(it);
        }
    }
    // Freed only after no list holds its address.
    records_.Delete(record);
}

void TStoreIndex::Inserted(int partition, const TBaseEntry& entry)
{
    if (partition == kPartTransactions && entry.ClassCode() == kTransactionCode) {
        const auto& t = static_cast<const TTransaction&>(entry);
        // Split lines are filed at once even during bulk, so SplitLines stays current while rows
        // wait.
        if (bulk_)
            pending_.Add(t);
        else
            Place(records_.New(TTxRecord::Of(t)));
        if (t.parentId != 0)
            lines_[t.parentId].insert(t.Id());
    } else if (partition == kPartDirectories && entry.ClassCode() == kCategoryCode) {
        children_[static_cast<const TCategory&>(entry).parentId].insert(entry.Id());
    }
}

void TStoreIndex::Extracted(int partition, const TBaseEntry& entry)
{
    if (partition == kPartTransactions && entry.ClassCode() == kTransactionCode) {
        // What leaves may still wait to be placed.
        PlacePending();
        const auto& t = static_cast<const TTransaction&>(entry);
        TTxRecord* record = all_.Erase(KeyOf(t));
        // With no record, or a record for another row under this key, the row's key no longer
        // matches what was filed.
        if (!record || record->row != &t) {
            // Its key was changed in place: no record may keep pointing at it.
            if (record)
                all_.Insert(record);
            PurgeRow(&t);
            return;
        }
        Drop(record);
        EraseFrom(lines_, t.parentId, t.Id());
    } else if (partition == kPartDirectories && entry.ClassCode() == kCategoryCode) {
        auto it = children_.find(static_cast<const TCategory&>(entry).parentId);
        if (it != children_.end() && it->second.erase(entry.Id())) {
            if (it->second.empty())
                children_.erase(it);
            return;
        }
        // Its parent was changed in place: look under every parent.
        for (auto c = children_.begin(); c != children_.end();)
            if (c->second.erase(entry.Id()) && c->second.empty())
                c = children_.erase(c);
            else
                ++c;
    }
}

void TStoreIndex::PurgeRow(const TTransaction* row)
{
    std::vector<TTxRecord*> found;
    all_.EraseRow(row, found);
    for (auto it = byAccount_.begin(); it != byAccount_.end();) {
        it->second.EraseRow(row, found);
        it = it->second.Empty() ? byAccount_.erase(it) : std::next(it);
    }
    for (auto& [day, records] : untimed_)
        std::erase_if(records, [row](const TTxRecord* r) { return r->row == row; });
    std::erase_if(untimed_, [](const auto& entry) { return entry.second.empty(); });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (TTxRecord* r : found)
        records_.Delete(r);
    // The parent id may have changed as well, so every set is searched.
    for (auto& [parent, ids] : lines_)
        ids.erase(row->Id());
    std::erase_if(lines_, [](const auto& entry) { return entry.second.empty(); });
}

void TStoreIndex::Clear()
{
    pending_.Clear();
    all_ = TTxList();
    byAccount_.clear();
    lines_.clear();
    children_.clear();
    untimed_.clear();
    // The pool is cleared last, after every list that held its addresses.
    records_.Clear();
}

const TTxList* TStoreIndex::AccountTransactions(uint64_t accountId) const
{
    // An account without rows gives null, not an empty list.
    auto it = byAccount_.find(accountId);
    return it == byAccount_.end() ? nullptr : &it->second;
}

const std::set<uint64_t>* TStoreIndex::SplitLines(uint64_t splitId) const
{
    auto it = lines_.find(splitId);
    return it == lines_.end() ? nullptr : &it->second;
}

const std::set<uint64_t>* TStoreIndex::ChildCategories(uint64_t parentId) const
{
    auto it = children_.find(parentId);
    return it == children_.end() ? nullptr : &it->second;
}

const TTxDay* TStoreIndex::UntimedOn(int32_t day) const
{
    auto it = untimed_.find(day);
    return it == untimed_.end() ? nullptr : &it->second;
}

} // namespace kelbo
