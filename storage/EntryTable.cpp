/*
 * Maps ids to owned entities as a list of id-sorted chunks, with lastIds_ holding each chunk's
 * largest id. A lookup is a binary search over lastIds_ and then one within the chunk. Ids above
 * all others fill the last chunk up to kChunk and then open a new one. Other ids go into their
 * chunk, which splits when it reaches 2 * kChunk. Take drops chunks that become empty, so lastIds_
 * stays one entry per chunk and equal to that chunk's last id.
 */
#include "storage/EntryTable.h"

#include <algorithm>

namespace kelbo {

namespace {

bool IdBelow(const TEntryTable::value_type& pair, uint64_t id) { return pair.first < id; }

} // namespace

size_t TEntryTable::ChunkOf(uint64_t id) const
{
    // Gives the first chunk whose last id is at least the id, or chunks_.size() when the id is
    // above every chunk.
    return static_cast<size_t>(std::lower_bound(lastIds_.begin(), lastIds_.end(), id) - lastIds_.begin());
}

TEntryTable::const_iterator TEntryTable::find(uint64_t id) const
{
    // Beyond the last id (what a load appends): not there, without a search.
    if (lastIds_.empty() || id > lastIds_.back())
        return end();
    const size_t c = ChunkOf(id);
    if (c == chunks_.size())
        return end();
    const TChunk& chunk = chunks_[c];
    const auto at = std::lower_bound(chunk.begin(), chunk.end(), id, IdBelow);
    if (at == chunk.end() || at->first != id)
        return end();
    return const_iterator(this, c, static_cast<size_t>(at - chunk.begin()));
}

std::unique_ptr<TBaseEntry> TEntryTable::Put(uint64_t id, std::unique_ptr<TBaseEntry> entity)
{
    // Beyond the last id needs no search.
    const size_t c = lastIds_.empty() || id > lastIds_.back() ? chunks_.size() : ChunkOf(id);
    if (c == chunks_.size()) {
        // Beyond every id: the last chunk takes it, or a new one.
        if (chunks_.empty() || chunks_.back().size() >= kChunk) {
            chunks_.emplace_back().reserve(kChunk);
            lastIds_.push_back(id);
        }
        chunks_.back().emplace_back(id, std::move(entity));
        lastIds_.back() = id;
        ++size_;
        return nullptr;
    }
    TChunk& chunk = chunks_[c];
    auto at = std::lower_bound(chunk.begin(), chunk.end(), id, IdBelow);
    if (at != chunk.end() && at->first == id) {
        // For an existing id the swap hands the previous entity back to the caller, and size_
        // stays the same.
        std::swap(at->second, entity);
        return entity;
    }
    // For example, with 2 * kChunk entries, the chunk keeps the first kChunk and the rest move
    // into a new chunk after it. The retried Put then finds whichever half covers the id.
    if (chunk.size() >= 2 * kChunk) {
        // Full: the upper half moves into a chunk of its own first.
        TChunk upper;
        upper.reserve(2 * kChunk);
        std::move(chunk.begin() + kChunk, chunk.end(), std::back_inserter(upper));
        chunk.erase(chunk.begin() + kChunk, chunk.end());
        const uint64_t upperLast = lastIds_[c];
        lastIds_[c] = chunk.back().first;
        chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(c) + 1, std::move(upper));
        lastIds_.insert(lastIds_.begin() + static_cast<ptrdiff_t>(c) + 1, upperLast);
        return Put(id, std::move(entity));
    }
    // Recomputing `at` from its offset is needed because reserve reallocates and invalidates it.
    // Growing once to 2 * kChunk avoids repeated reallocation up to the split.
    if (chunk.capacity() == chunk.size()) {
        const ptrdiff_t place = at - chunk.begin();
        chunk.reserve(2 * kChunk);
        at = chunk.begin() + place;
    }
    // Here the id is below lastIds_[c], so that entry stays correct.
    chunk.emplace(at, id, std::move(entity));
    ++size_;
    return nullptr;
}

std::unique_ptr<TBaseEntry> TEntryTable::Take(uint64_t id)
{
    const size_t c = ChunkOf(id);
    if (c == chunks_.size())
        return nullptr;
    TChunk& chunk = chunks_[c];
    const auto at = std::lower_bound(chunk.begin(), chunk.end(), id, IdBelow);
    if (at == chunk.end() || at->first != id)
        return nullptr;
    std::unique_ptr<TBaseEntry> entity = std::move(at->second);
    chunk.erase(at);
    --size_;
    // An empty chunk has no last id, so it and its lastIds_ entry go together.
    if (chunk.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(c));
        lastIds_.erase(lastIds_.begin() + static_cast<ptrdiff_t>(c));
    } else {
        lastIds_[c] = chunk.back().first;
    }
    return entity;
}

void TEntryTable::clear()
{
    chunks_.clear();
    lastIds_.clear();
    size_ = 0;
}

} // namespace kelbo
