#include "domain/StoreIndex.h"

#include "model/Directory.h"
#include "model/Transactions.h"

#include <algorithm>
#include <iterator>

namespace kelbo {

namespace {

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

bool KeyBelow(const TTxRecord& r, const TTxKey& key) { return r.key < key; }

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
    r.owner = t.Owner();
    r.status = t.status;
    r.hidden = t.Hidden();
    r.loan = t.loanId != 0 ? 1 : 0;
    return r;
}

// ---- Chunked list ----

size_t TTxList::ChunkOf(const TTxKey& key) const
{
    size_t low = 0;
    size_t high = chunks_.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (chunks_[mid].back().key < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void TTxList::Insert(const TTxRecord& record)
{
    size_t c = ChunkOf(record.key);
    if (c == chunks_.size()) {
        // Beyond every key: the last chunk takes it, or a new one.
        if (chunks_.empty() || chunks_.back().size() >= kChunk)
            chunks_.emplace_back().reserve(kChunk);
        c = chunks_.size() - 1;
    }
    std::vector<TTxRecord>& chunk = chunks_[c];
    auto at = std::lower_bound(chunk.begin(), chunk.end(), record.key, KeyBelow);
    if (at != chunk.end() && at->key == record.key) {
        *at = record;
        return;
    }
    chunk.insert(at, record);
    ++size_;
    if (chunk.size() > 2 * kChunk) {
        std::vector<TTxRecord> upper(chunk.begin() + static_cast<ptrdiff_t>(kChunk), chunk.end());
        chunk.resize(kChunk);
        chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(c) + 1, std::move(upper));
    }
}

bool TTxList::Erase(const TTxKey& key)
{
    const size_t c = ChunkOf(key);
    if (c == chunks_.size())
        return false;
    std::vector<TTxRecord>& chunk = chunks_[c];
    auto at = std::lower_bound(chunk.begin(), chunk.end(), key, KeyBelow);
    if (at == chunk.end() || at->key != key)
        return false;
    chunk.erase(at);
    --size_;
    if (chunk.empty())
        chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(c));
    return true;
}

void TTxList::EraseRow(const TTransaction* row)
{
    for (auto& chunk : chunks_)
        size_ -= static_cast<size_t>(std::erase_if(chunk, [row](const TTxRecord& r) { return r.row == row; }));
    std::erase_if(chunks_, [](const std::vector<TTxRecord>& chunk) { return chunk.empty(); });
}

TTxList::Cursor TTxList::LowerBound(const TTxKey& key) const
{
    const size_t c = ChunkOf(key);
    if (c == chunks_.size())
        return Cursor(this, c, 0);
    const std::vector<TTxRecord>& chunk = chunks_[c];
    const auto at = std::lower_bound(chunk.begin(), chunk.end(), key, KeyBelow);
    return Cursor(this, c, static_cast<size_t>(at - chunk.begin()));
}

// ---- Store index ----

void TStoreIndex::Inserted(int partition, const TBaseEntry& entry)
{
    if (partition == kPartTransactions && entry.ClassCode() == kTransactionCode) {
        const auto& t = static_cast<const TTransaction&>(entry);
        const TTxRecord record = TTxRecord::Of(t);
        all_.Insert(record);
        if (t.sourceAccountId != 0)
            byAccount_[t.sourceAccountId].Insert(record);
        if (t.targetAccountId != 0 && t.targetAccountId != t.sourceAccountId)
            byAccount_[t.targetAccountId].Insert(record);
        if (t.parentId != 0)
            lines_[t.parentId].insert(t.Id());
        if (t.timeOfDay == 0) {
            TTxDay& day = untimed_[t.date.value];
            day.insert(std::lower_bound(day.begin(), day.end(), record.key, KeyBelow), record);
        }
    } else if (partition == kPartDirectories && entry.ClassCode() == kCategoryCode) {
        children_[static_cast<const TCategory&>(entry).parentId].insert(entry.Id());
    }
}

void TStoreIndex::Extracted(int partition, const TBaseEntry& entry)
{
    if (partition == kPartTransactions && entry.ClassCode() == kTransactionCode) {
        const auto& t = static_cast<const TTransaction&>(entry);
        const TTxKey key = KeyOf(t);
        if (!all_.Erase(key)) {
            // Its key was changed in place: no record may keep pointing at it.
            PurgeRow(&t);
            return;
        }
        for (uint64_t account : {t.sourceAccountId, t.targetAccountId}) {
            auto it = byAccount_.find(account);
            if (it == byAccount_.end())
                continue;
            it->second.Erase(key);
            if (it->second.Empty())
                byAccount_.erase(it);
        }
        EraseFrom(lines_, t.parentId, t.Id());
        if (t.timeOfDay == 0) {
            auto it = untimed_.find(t.date.value);
            if (it != untimed_.end()) {
                std::erase_if(it->second, [&key](const TTxRecord& r) { return r.key == key; });
                if (it->second.empty())
                    untimed_.erase(it);
            }
        }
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
    all_.EraseRow(row);
    for (auto it = byAccount_.begin(); it != byAccount_.end();) {
        it->second.EraseRow(row);
        it = it->second.Empty() ? byAccount_.erase(it) : std::next(it);
    }
    for (auto& [parent, ids] : lines_)
        ids.erase(row->Id());
    std::erase_if(lines_, [](const auto& entry) { return entry.second.empty(); });
    for (auto& [day, records] : untimed_)
        std::erase_if(records, [row](const TTxRecord& r) { return r.row == row; });
    std::erase_if(untimed_, [](const auto& entry) { return entry.second.empty(); });
}

void TStoreIndex::Clear()
{
    all_ = TTxList();
    byAccount_.clear();
    lines_.clear();
    children_.clear();
    untimed_.clear();
}

const TTxList* TStoreIndex::AccountTransactions(uint64_t accountId) const
{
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
