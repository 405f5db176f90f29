#pragma once
// The lists of parts that an entity holds (its tags, a budget's filters, a split's
// lines) in an edit of a stored entry while another writer may have changed it: the
// list part by part, as TBaseEntry::TakeStoredChanges does the fields.
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kelbo {

// The parts to store, from the parts as the editor loaded them, as the edit left them
// and as they are stored now, each known by its key (keyOf: a non-zero uint64_t; a
// part of key 0 is a new one of the edit):
// - a part in all three is the edited part with take(part, loaded, stored) applied
//   (the stored values of what the edit left as loaded);
// - a part the edit removed goes, one another writer added stays (both: the edit's);
// - a part another writer removed goes unless the edit changed it (same(edited,
//   loaded) false), and a part the edit added stays.
// The stored order comes first, the edit's new parts after it in the edit's order.
template <class T, class KeyOf, class Same, class Take>
std::vector<T> TakeStoredParts(const std::vector<T>& loaded, const std::vector<T>& edited,
                               const std::vector<T>& stored, KeyOf keyOf, Same same, Take take)
{
    const auto index = [&keyOf](const std::vector<T>& parts) {
        std::unordered_map<uint64_t, const T*> byKey;
        for (const T& part : parts)
            if (const uint64_t key = keyOf(part); key != 0)
                byKey.emplace(key, &part);
        return byKey;
    };
    const auto find = [](const std::unordered_map<uint64_t, const T*>& byKey, uint64_t key) -> const T* {
        const auto it = key != 0 ? byKey.find(key) : byKey.end();
        return it == byKey.end() ? nullptr : it->second;
    };
    const auto wasByKey = index(loaded);
    const auto mineByKey = index(edited);
    const auto nowByKey = index(stored);
    std::vector<T> parts;
    for (const T& now : stored) {
        const uint64_t key = keyOf(now);
        const T* was = find(wasByKey, key);
        const T* mine = find(mineByKey, key);
        if (!was) {
            parts.push_back(mine ? *mine : now);
            continue;
        }
        if (!mine)
            continue; // the edit removed it
        T part = *mine;
        take(part, *was, now);
        parts.push_back(std::move(part));
    }
    for (const T& mine : edited) {
        const uint64_t key = keyOf(mine);
        if (find(nowByKey, key))
            continue;
        const T* was = find(wasByKey, key);
        if (!was || !same(mine, *was))
            parts.push_back(mine);
    }
    return parts;
}

} // namespace kelbo
