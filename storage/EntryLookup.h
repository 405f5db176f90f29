#pragma once
// Stored entities by id: a hash table of 12-byte slots (the entity's address and 32
// bits of its id's hash) with Robin Hood probing, filled up to seven eighths. The id
// itself is read from the entity, on the cache line the caller goes on to read, so a
// slot needs no copy of it; the hash bits let a probe pass other entities without
// reading them, and let the table grow and shift slots without reading any entity.
#include "model/Entry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelbo {

class TEntryLookup {
public:
    // The entity of the id, or null (id 0 is never found).
    TBaseEntry* Find(uint64_t id) const
    {
        const size_t i = Locate(id);
        return i == kNone ? nullptr : slots_[i].Entry();
    }

    // Starts loading the slot where a lookup of the id begins.
    void Prefetch(uint64_t id) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[Home(HashOf(id))]);
    }

    // Files the entity under its id (not 0), in place of an entity of the same id.
    void Put(TBaseEntry* entity);
    // Forgets the id's entity, when there is one.
    void Erase(uint64_t id);
    void Clear()
    {
        slots_ = std::vector<TSlot>();
        count_ = 0;
        bits_ = 0;
    }
    size_t Size() const { return count_; }

private:
#pragma pack(push, 4)
    struct TSlot {
        uint32_t hash = 0;
        uint32_t low = 0; // the entity's address in two halves, so a slot takes 12 bytes
        uint32_t high = 0;
        TBaseEntry* Entry() const
        {
            return reinterpret_cast<TBaseEntry*>(static_cast<uintptr_t>(low) | (static_cast<uintptr_t>(high) << 32));
        }
        void Set(uint32_t h, TBaseEntry* entry)
        {
            const auto address = reinterpret_cast<uintptr_t>(entry);
            hash = h;
            low = static_cast<uint32_t>(address);
            high = static_cast<uint32_t>(address >> 32);
        }
    };
#pragma pack(pop)
    static_assert(sizeof(TSlot) == 12);
    static_assert(sizeof(uintptr_t) <= 8);

    static constexpr size_t kNone = ~size_t{0};
    // The slot of the id, or kNone.
    size_t Locate(uint64_t id) const
    {
        if (id == 0 || count_ == 0)
            return kNone;
        const uint32_t hash = HashOf(id);
        size_t i = Home(hash);
        for (uint32_t distance = 0;; ++distance, i = Next(i)) {
            const TSlot& slot = slots_[i];
            const TBaseEntry* entry = slot.Entry();
            // Robin Hood order: past a slot nearer its home than we are, the id is absent.
            if (!entry || Distance(i, slot.hash) < distance)
                return kNone;
            if (slot.hash == hash && entry->Id() == id)
                return i;
        }
    }
    static uint32_t HashOf(uint64_t id) { return static_cast<uint32_t>((id * 0x9E3779B97F4A7C15ull) >> 32); }
    size_t Home(uint32_t hash) const { return static_cast<size_t>(hash >> (32 - bits_)); }
    size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
    uint32_t Distance(size_t i, uint32_t hash) const
    {
        return static_cast<uint32_t>((i - Home(hash)) & (slots_.size() - 1));
    }
    // Places a slot that is not in the table yet.
    void Place(TSlot slot);
    void Grow();

    std::vector<TSlot> slots_;
    size_t count_ = 0;
    int bits_ = 0; // the table holds 2^bits_ slots
};

inline void TEntryLookup::Place(TSlot slot)
{
    size_t i = Home(slot.hash);
    for (uint32_t distance = 0;; ++distance, i = Next(i)) {
        TSlot& here = slots_[i];
        if (!here.Entry()) {
            here = slot;
            return;
        }
        // The richer slot (nearer its home) gives its place up.
        const uint32_t hereDistance = Distance(i, here.hash);
        if (hereDistance < distance) {
            std::swap(here, slot);
            distance = hereDistance;
        }
    }
}

inline void TEntryLookup::Grow()
{
    std::vector<TSlot> old;
    old.swap(slots_);
    bits_ = old.empty() ? 4 : bits_ + 1;
    slots_.resize(size_t{1} << bits_);
    for (const TSlot& slot : old)
        if (slot.Entry())
            Place(slot);
}

inline void TEntryLookup::Put(TBaseEntry* entity)
{
    const uint64_t id = entity->Id();
    if (id == 0)
        return;
    const uint32_t hash = HashOf(id);
    if (const size_t i = Locate(id); i != kNone) {
        slots_[i].Set(hash, entity);
        return;
    }
    if ((count_ + 1) * 8 > slots_.size() * 7)
        Grow();
    TSlot slot;
    slot.Set(hash, entity);
    Place(slot);
    ++count_;
}

inline void TEntryLookup::Erase(uint64_t id)
{
    size_t i = Locate(id);
    if (i == kNone)
        return;
    // Shift the following slots back by one until one sits at its home or is empty.
    for (size_t next = Next(i);; i = next, next = Next(next)) {
        const TSlot& after = slots_[next];
        if (!after.Entry() || Distance(next, after.hash) == 0) {
            slots_[i] = TSlot();
            break;
        }
        slots_[i] = after;
    }
    --count_;
}

} // namespace kelbo
