#pragma once
// The entities of one partition, owned and in ascending id order: sorted runs of
// (id, entity) pairs in chunks of bounded size. Ids arrive mostly in ascending order
// (files list them so, and new ids grow), which appends to the last chunk; an id in
// the middle moves at most one chunk. An entry costs 16 bytes, a walk reads memory in
// order, and loading a million entities makes no allocation per entity.
#include "model/Entry.h"
#include "model/Slots.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kelbo {

class TEntryTable {
public:
    using value_type = std::pair<uint64_t, std::unique_ptr<TBaseEntry>>;

    // Walks the pairs in ascending id order; read-only.
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = TEntryTable::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return table_->chunks_[chunk_][pos_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            if (++pos_ >= table_->chunks_[chunk_].size()) {
                ++chunk_;
                pos_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--()
        {
            if (pos_ == 0) {
                --chunk_;
                pos_ = table_->chunks_[chunk_].size();
            }
            --pos_;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return chunk_ == other.chunk_ && pos_ == other.pos_; }

    private:
        friend class TEntryTable;
        const_iterator(const TEntryTable* table, size_t chunk, size_t pos) : table_(table), chunk_(chunk), pos_(pos) {}
        const TEntryTable* table_ = nullptr;
        size_t chunk_ = 0;
        size_t pos_ = 0;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TEntryTable() = default;
    TEntryTable(const TEntryTable&) = delete;
    TEntryTable& operator=(const TEntryTable&) = delete;
    TEntryTable(TEntryTable&&) noexcept = default;
    TEntryTable& operator=(TEntryTable&&) noexcept = default;

    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, chunks_.size(), 0); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The pair of the id, or end().
    const_iterator find(uint64_t id) const;
    size_t count(uint64_t id) const { return find(id) == end() ? 0 : 1; }

    // Stores the entity under the id and returns the entity it replaces (null when
    // the id was not there).
    std::unique_ptr<TBaseEntry> Put(uint64_t id, std::unique_ptr<TBaseEntry> entity);
    // Takes the entity of the id out of the table; null when the id is not there.
    std::unique_ptr<TBaseEntry> Take(uint64_t id);
    void clear();

    // Bounds of a chunk's size: a chunk that fills beyond twice the lower bound splits.
    static constexpr size_t kChunk = 512;

private:
    // Chunks take slots of their size, as the entities do (model/Slots.h).
    using TChunk = std::vector<value_type, TSlotAllocator<value_type>>;
    // The chunk that holds the id, or would: the first whose last id is not below
    // it; chunks_.size() when the id lies beyond every chunk.
    size_t ChunkOf(uint64_t id) const;

    std::vector<TChunk> chunks_;
    std::vector<uint64_t> lastIds_; // the last id of each chunk
    size_t size_ = 0;
};

} // namespace kelbo
