#include "domain/QueryHelpers.h"

namespace kelbo {

namespace {

// Sets with more accounts than this walk every transaction instead of merging.
constexpr size_t kMergeLimit = 8;

} // namespace

TSetWalk::TSetWalk(const TStoreIndex& index, const std::set<uint64_t>& accounts, const TTxKey& from)
    : accounts_(accounts), merge_(accounts.size() <= kMergeLimit)
{
    if (!merge_) {
        const TTxOrder& all = index.Transactions();
        cursors_.push_back({all.lower_bound(from), all.end()});
        return;
    }
    for (uint64_t account : accounts)
        if (const TTxOrder* list = index.AccountTransactions(account))
            cursors_.push_back({list->lower_bound(from), list->end()});
}

const TTransaction* TSetWalk::Next()
{
    if (!merge_) {
        TCursor& c = cursors_.front();
        for (; c.at != c.end; ++c.at) {
            const TTransaction* t = c.at->second;
            if (accounts_.count(t->sourceAccountId) || accounts_.count(t->targetAccountId)) {
                ++c.at;
                return t;
            }
        }
        return nullptr;
    }
    TCursor* first = nullptr;
    for (TCursor& c : cursors_)
        if (c.at != c.end && (!first || c.at->first < first->at->first))
            first = &c;
    if (!first)
        return nullptr;
    const TTxKey key = first->at->first;
    const TTransaction* t = first->at->second;
    // A transfer between two accounts of the set sits in both lists.
    for (TCursor& c : cursors_)
        if (c.at != c.end && c.at->first == key)
            ++c.at;
    return t;
}

} // namespace kelbo
