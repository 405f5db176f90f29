#include "domain/StoreIndex.h"

#include "model/Directory.h"
#include "model/Transactions.h"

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

} // namespace

TTxKey KeyOf(const TTransaction& t) { return {t.date.value, t.timeOfDay, t.parentId, t.Id()}; }

void TStoreIndex::Inserted(int partition, const TBaseEntry& entry)
{
    if (partition == kPartTransactions && entry.ClassCode() == kTransactionCode) {
        const auto& t = static_cast<const TTransaction&>(entry);
        const TTxKey key = KeyOf(t);
        all_.insert_or_assign(key, &t);
        if (t.sourceAccountId != 0)
            byAccount_[t.sourceAccountId].insert_or_assign(key, &t);
        if (t.targetAccountId != 0 && t.targetAccountId != t.sourceAccountId)
            byAccount_[t.targetAccountId].insert_or_assign(key, &t);
        if (t.parentId != 0)
            lines_[t.parentId].insert(t.Id());
    } else if (partition == kPartDirectories && entry.ClassCode() == kCategoryCode) {
        children_[static_cast<const TCategory&>(entry).parentId].insert(entry.Id());
    }
}

void TStoreIndex::Extracted(int partition, const TBaseEntry& entry)
{
    if (partition == kPartTransactions && entry.ClassCode() == kTransactionCode) {
        const auto& t = static_cast<const TTransaction&>(entry);
        const TTxKey key = KeyOf(t);
        all_.erase(key);
        EraseFrom(byAccount_, t.sourceAccountId, key);
        EraseFrom(byAccount_, t.targetAccountId, key);
        EraseFrom(lines_, t.parentId, t.Id());
    } else if (partition == kPartDirectories && entry.ClassCode() == kCategoryCode) {
        EraseFrom(children_, static_cast<const TCategory&>(entry).parentId, entry.Id());
    }
}

void TStoreIndex::Clear()
{
    all_.clear();
    byAccount_.clear();
    lines_.clear();
    children_.clear();
}

const TTxOrder* TStoreIndex::AccountTransactions(uint64_t accountId) const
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

} // namespace kelbo
