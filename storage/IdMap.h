#pragma once
// A hash map from non-zero 64-bit ids to values, with open addressing: the slots
// lie in one array and a lookup usually touches a single cache line, which is what
// the store's lookups by id need with millions of entries. Id 0 marks an empty
// slot and cannot be a key. Erasing shifts the following slots back, so no marks
// of removed keys pile up.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelbo {

template <class V>
class TIdMap {
public:
    // The value of the key, or null.
    V* Find(uint64_t key)
    {
        if (key == 0 || slots_.empty())
            return nullptr;
        for (size_t i = Home(key);; i = Next(i)) {
            if (slots_[i].first == key)
                return &slots_[i].second;
            if (slots_[i].first == 0)
                return nullptr;
        }
    }
    const V* Find(uint64_t key) const { return const_cast<TIdMap*>(this)->Find(key); }

    // Starts loading the slot where a lookup of the key begins.
    void Prefetch(uint64_t key) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[Home(key)]);
    }

    // The value of the key, inserted default-constructed when absent.
    V& operator[](uint64_t key)
    {
        if (V* found = Find(key))
            return *found;
        if ((count_ + 1) * 4 > slots_.size() * 3)
            Grow();
        size_t i = Home(key);
        while (slots_[i].first != 0)
            i = Next(i);
        slots_[i].first = key;
        slots_[i].second = V();
        ++count_;
        return slots_[i].second;
    }

    void Erase(uint64_t key)
    {
        if (key == 0 || slots_.empty())
            return;
        size_t i = Home(key);
        for (; slots_[i].first != key; i = Next(i))
            if (slots_[i].first == 0)
                return;
        // Move back every following entry that may sit in the freed slot.
        for (size_t j = Next(i);; j = Next(j)) {
            if (slots_[j].first == 0)
                break;
            const size_t home = Home(slots_[j].first);
            // The entry stays when its home lies cyclically in (i, j].
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays)
                continue;
            slots_[i] = std::move(slots_[j]);
            i = j;
        }
        slots_[i].first = 0;
        slots_[i].second = V();
        --count_;
    }

    void Clear()
    {
        slots_.clear();
        count_ = 0;
    }

    size_t Size() const { return count_; }

private:
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    void Grow()
    {
        std::vector<std::pair<uint64_t, V>> old;
        old.swap(slots_);
        const size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots_.resize(capacity);
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --shift_;
        count_ = 0;
        for (auto& slot : old) {
            if (slot.first == 0)
                continue;
            size_t i = Home(slot.first);
            while (slots_[i].first != 0)
                i = Next(i);
            slots_[i] = std::move(slot);
            ++count_;
        }
    }

    std::vector<std::pair<uint64_t, V>> slots_;
    size_t count_ = 0;
    int shift_ = 64;
};

} // namespace kelbo
