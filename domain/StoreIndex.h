#pragma once
// Indexes of the stored entities that the queries use instead of walking whole
// partitions: transactions in register order (all of them and per account), the
// lines of each split, and the children of each directory entry. The store keeps
// them exact through its insert and extract hooks, always under the database's
// exclusive lock; readers use them under the shared lock.
#include "model/Entry.h"

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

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

using TTxOrder = std::map<TTxKey, const TTransaction*>;

class TStoreIndex {
public:
    void Inserted(int partition, const TBaseEntry& entry);
    void Extracted(int partition, const TBaseEntry& entry);
    void Clear();

    // Every stored transaction, whatever its visibility.
    const TTxOrder& Transactions() const { return all_; }
    // The transactions that name the account as source or target; null for none.
    const TTxOrder* AccountTransactions(uint64_t accountId) const;
    // Ids of the stored transactions whose parent id is the split's id (ascending).
    const std::set<uint64_t>* SplitLines(uint64_t splitId) const;
    // Ids of the stored directory entries whose parent id is the id (ascending).
    const std::set<uint64_t>* ChildCategories(uint64_t parentId) const;

private:
    TTxOrder all_;
    std::unordered_map<uint64_t, TTxOrder> byAccount_;
    std::unordered_map<uint64_t, std::set<uint64_t>> lines_;
    std::unordered_map<uint64_t, std::set<uint64_t>> children_;
};

} // namespace kelbo
