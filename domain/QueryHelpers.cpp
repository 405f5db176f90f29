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
        cursors_.push_back(index.Transactions().LowerBound(from));
        return;
    }
    for (uint64_t account : accounts)
        if (const TTxList* list = index.AccountTransactions(account))
            cursors_.push_back(list->LowerBound(from));
}

const TTxRecord* TSetWalk::Next()
{
    if (!merge_) {
        TTxList::Cursor& c = cursors_.front();
        for (const TTxRecord* r = c.Get(); r; r = c.Get()) {
            c.Advance();
            if ((r->source && accounts_.count(r->source)) || (r->target && accounts_.count(r->target)))
                return r;
        }
        return nullptr;
    }
    const TTxRecord* first = nullptr;
    for (const TTxList::Cursor& c : cursors_)
        if (const TTxRecord* r = c.Get(); r && (!first || r->key < first->key))
            first = r;
    if (!first)
        return nullptr;
    // A transfer between two accounts of the set sits in both lists.
    const TTxKey key = first->key;
    for (TTxList::Cursor& c : cursors_)
        if (const TTxRecord* r = c.Get(); r && r->key == key)
            c.Advance();
    return first;
}

} // namespace kelbo
