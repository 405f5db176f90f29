#pragma once
// Stored entities by id: a hash table of (id, entity) slots filled up to seven
// eighths, with one control byte a slot (7 bits of the id's hash, or empty, or
// deleted) kept apart, so that a lookup compares the bytes of 16 slots at once and
// usually reads one slot: its branches go the same way whatever the load, which keeps
// many lookups of a query in flight together.
#include "model/Entry.h"
#include "platform/rtl/Memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelbo {

class TEntryLookup {
public:
    // The entity of the id, or null (id 0 is never found).
    TBaseEntry* Find(uint64_t id) const
    {
        const size_t i = Locate(id);
        return i == kNone ? nullptr : slots_[i].entry;
    }

    // Starts loading the control bytes where a lookup of the id begins.
    void Prefetch(uint64_t id) const
    {
        if (!slots_.empty()) {
            const size_t home = Home(HashOf(id));
            __builtin_prefetch(&control_[home]);
            __builtin_prefetch(&slots_[home]);
        }
    }

    // Starts loading the entity filed under the id (its place is best loaded first).
    void PrefetchEntity(uint64_t id) const
    {
        if (const size_t i = Locate(id); i != kNone)
            __builtin_prefetch(slots_[i].entry);
    }

    // Files the entity under its id (not 0), in place of an entity of the same id.
    void Put(TBaseEntry* entity);
    // Makes room for `count` entities in all, so that filing that many grows nothing.
    void Reserve(size_t count);
    // Forgets the id's entity, when there is one.
    void Erase(uint64_t id);
    void Clear()
    {
        control_ = std::vector<uint8_t>();
        slots_ = decltype(slots_)();
        count_ = deleted_ = 0;
        bits_ = 0;
    }
    size_t Size() const { return count_; }

private:
    struct TSlot {
        uint64_t id = 0;
        TBaseEntry* entry = nullptr;
    };
    static constexpr size_t kNone = ~size_t{0};
    static constexpr size_t kGroup = 16;
    static constexpr uint8_t kEmpty = 0x80;
    static constexpr uint8_t kDeleted = 0xFE;

    static uint64_t HashOf(uint64_t id) { return id * 0x9E3779B97F4A7C15ull; }
    // The slot a probe starts at (the hash's top bits), and the control byte of a
    // filled slot (7 bits from the middle of the hash).
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash >> (64 - bits_)); }
    static uint8_t Tag(uint64_t hash) { return static_cast<uint8_t>((hash >> 32) & 0x7F); }
    size_t Mask() const { return slots_.size() - 1; }

    // The slots of the group at `at` whose control bytes equal the byte, as bits.
    uint32_t Match(size_t at, uint8_t byte) const
    {
#if defined(__SSE2__)
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&control_[at]));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(group, _mm_set1_epi8(static_cast<char>(byte)))));
#else
        uint32_t bits = 0;
        for (size_t k = 0; k < kGroup; ++k)
            bits |= static_cast<uint32_t>(control_[at + k] == byte) << k;
        return bits;
#endif
    }
    // The slots of the group that hold no entity (empty or deleted), as bits.
    uint32_t Free(size_t at) const
    {
#if defined(__SSE2__)
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&control_[at]));
        return static_cast<uint32_t>(_mm_movemask_epi8(group));
#else
        uint32_t bits = 0;
        for (size_t k = 0; k < kGroup; ++k)
            bits |= static_cast<uint32_t>(control_[at + k] >> 7) << k;
        return bits;
#endif
    }

    // The slot of the id, or kNone.
    size_t Locate(uint64_t id) const
    {
        if (id == 0 || count_ == 0)
            return kNone;
        const uint64_t hash = HashOf(id);
        const uint8_t tag = Tag(hash);
        size_t at = Home(hash);
        for (size_t probed = 0; probed < slots_.size(); probed += kGroup) {
            for (uint32_t m = Match(at, tag); m != 0; m &= m - 1) {
                const size_t i = (at + static_cast<size_t>(__builtin_ctz(m))) & Mask();
                if (slots_[i].id == id)
                    return i;
            }
            // A group with an empty slot ends every probe that passed it.
            if (Match(at, kEmpty) != 0)
                return kNone;
            at = (at + kGroup) & Mask();
        }
        return kNone;
    }

    // Sets a slot's control byte, and its copy behind the end for the groups that
    // wrap around.
    void SetControl(size_t i, uint8_t byte)
    {
        control_[i] = byte;
        if (i < kGroup)
            control_[slots_.size() + i] = byte;
    }
    // Files an id that is not in the table into the first free slot of its probe.
    void Place(uint64_t id, TBaseEntry* entity);
    // Makes room: a larger table, or the same size without deleted slots.
    void Rehash(size_t capacity);

    std::vector<uint8_t> control_; // one byte a slot, then a copy of the first group
    // Large tables take whole large pages: few page faults to fill.
    std::vector<TSlot, rtl::TLargeAllocator<TSlot>> slots_;
    size_t count_ = 0;
    size_t deleted_ = 0;
    int bits_ = 0; // the table holds 2^bits_ slots
};

inline void TEntryLookup::Place(uint64_t id, TBaseEntry* entity)
{
    const uint64_t hash = HashOf(id);
    size_t at = Home(hash);
    for (;;) {
        if (const uint32_t free = Free(at); free != 0) {
            const size_t i = (at + static_cast<size_t>(__builtin_ctz(free))) & Mask();
            if (control_[i] == kDeleted)
                --deleted_;
            SetControl(i, Tag(hash));
            slots_[i] = TSlot{id, entity};
            ++count_;
            return;
        }
        at = (at + kGroup) & Mask();
    }
}

inline void TEntryLookup::Rehash(size_t capacity)
{
    decltype(slots_) old;
    old.swap(slots_);
    const std::vector<uint8_t> oldControl = std::move(control_);
    bits_ = 0;
    while ((size_t{1} << bits_) < capacity)
        ++bits_;
    slots_.assign(size_t{1} << bits_, TSlot());
    control_.assign(slots_.size() + kGroup, kEmpty);
    count_ = deleted_ = 0;
    for (size_t i = 0; i < old.size(); ++i)
        if (oldControl[i] < kEmpty)
            Place(old[i].id, old[i].entry);
}

inline void TEntryLookup::Reserve(size_t count)
{
    // Seven eighths at most, as Put keeps it.
    if ((count + deleted_) * 8 > slots_.size() * 7)
        Rehash(std::max({kGroup, (count * 8 + 6) / 7, slots_.size()}));
}

inline void TEntryLookup::Put(TBaseEntry* entity)
{
    const uint64_t id = entity->Id();
    if (id == 0)
        return;
    if (const size_t i = Locate(id); i != kNone) {
        slots_[i].entry = entity;
        return;
    }
    // Seven eighths at most, deleted slots included.
    if ((count_ + deleted_ + 1) * 8 > slots_.size() * 7)
        Rehash(slots_.empty() ? kGroup : (count_ + 1) * 16 > slots_.size() * 7 ? slots_.size() * 2 : slots_.size());
    Place(id, entity);
}

inline void TEntryLookup::Erase(uint64_t id)
{
    const size_t i = Locate(id);
    if (i == kNone)
        return;
    // The slot stays marked for the probes that go on past it; the next rehash drops
    // the marks.
    SetControl(i, kDeleted);
    slots_[i] = TSlot();
    --count_;
    ++deleted_;
}

} // namespace kelbo
