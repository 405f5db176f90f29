// Split transactions: listing, saving and deleting a split with its lines. The
// lines are ordinary transactions whose parent id is the split's id; the store
// keeps them indexed by parent id.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

#include <algorithm>
#include <set>

namespace kelbo {

int TKelboDB::GetLinkedTransactions(uint64_t splitId, TTransactions& out, bool loadTexts)
{
    out.clear();
    if (splitId == 0)
        return 0;
    TReadGuard guard(DatabaseLock());
    if (!IsUnlocked())
        return 0;
    THiddenRows hidden(*this);
    for (const TTransaction* line : AllSplitLines(splitId)) {
        if (!ShownTo(*line, CurrentUser(), hidden))
            continue;
        out.push_back(*line);
        if (loadTexts)
            out.back().LoadTexts(*this);
    }
    return static_cast<int>(out.size());
}

bool TKelboDB::DeleteTransaction(uint64_t splitId)
{
    TWriteGuard guard(DatabaseLock());
    // Only a stored split: an account or a schedule under the id stays.
    const TBaseEntry* e = FindEntry(splitId, kPartDirectories);
    if (!e || e->ClassCode() != kSplitCode)
        return false;
    if (IsSplitIdReadOnly(splitId))
        return false;
    // Every line goes with the split, also one the user does not see, so none is
    // left behind naming a removed split; a line the user may not remove keeps
    // the whole split.
    const std::vector<const TTransaction*> lines = AllSplitLines(splitId);
    for (const TTransaction* line : lines)
        if (IsTransactionReadOnly(*line))
            return false;
    std::vector<uint64_t> ids;
    for (const TTransaction* line : lines)
        ids.push_back(line->Id());
    for (uint64_t id : ids)
        RemoveTransaction(id);
    return RemoveSplit(splitId);
}

bool TKelboDB::SaveSplit(TSplit& split)
{
    TWriteGuard guard(DatabaseLock());
    const uint64_t user = CurrentUser();
    // Access first, so that a refused save changes nothing.
    if (split.Id() != 0) {
        const TBaseEntry* stored = FindEntry(split.Id(), kPartDirectories);
        if (stored && stored->ClassCode() != kSplitCode)
            return false;
        if (IsSplitIdReadOnly(split.Id()))
            return false;
    }
    if (user != 0) {
        if (IsAccountIdReadOnly(split.accountId))
            return false;
        for (const TTransaction& line : split.lines)
            if (IsAccountIdReadOnly(line.sourceAccountId) || IsAccountIdReadOnly(line.targetAccountId) ||
                IsAnyCategoryReadOnly(line.tags))
                return false;
    }

    // The stored split holds no lines; they are entries of their own.
    auto copyOfSplit = [&split] {
        auto copy = std::make_unique<TSplit>(split);
        copy->lines.clear();
        return std::unique_ptr<TBaseEntry>(std::move(copy));
    };
    uint64_t parentId = split.Id();
    // The id each line is stored under: 0 for a line added with a new id.
    std::vector<uint64_t> keptIds(split.lines.size(), 0);
    if (parentId == 0) {
        std::unique_ptr<TBaseEntry> copy = copyOfSplit();
        parentId = AddEntry(copy, 0, CurrentStamp());
        if (parentId == 0)
            return false;
    } else {
        // The lines the user sees (those GetLinkedTransactions gave the editor) are
        // replaced; lines hidden from the user stay.
        THiddenRows hidden(*this);
        std::vector<uint64_t> old;
        for (const TTransaction* line : AllSplitLines(parentId))
            if (ShownTo(*line, user, hidden))
                old.push_back(line->Id());
        // A line that is still in the list is stored again under its own id, so that
        // another writer's version of the same line (another window, another
        // installation) is one entry with it, the newer one kept, not a second line.
        // The lines' order is their ids' order: the ids are kept only where the list
        // keeps them in that order with every new line after them.
        std::set<uint64_t> stored(old.begin(), old.end()), taken;
        bool inOrder = true, added = false;
        uint64_t last = 0;
        for (size_t i = 0; i < split.lines.size(); ++i) {
            const uint64_t id = split.lines[i].Id();
            if (id == 0 || !stored.count(id) || !taken.insert(id).second) {
                added = true;
                continue;
            }
            inOrder = inOrder && !added && id > last;
            last = id;
            keptIds[i] = id;
        }
        if (!inOrder)
            keptIds.assign(split.lines.size(), 0);
        for (uint64_t id : old)
            if (std::find(keptIds.begin(), keptIds.end(), id) == keptIds.end())
                RemoveTransaction(id);
        // An unchanged header or line is not stored again: a newer stamp would undo
        // another writer's change of it that this store has not taken in yet.
        std::unique_ptr<TBaseEntry> copy = copyOfSplit();
        if (!SameAsStored(*copy) && StoreEntry(copy, CurrentStamp()) == 0)
            return false;
    }

    bool ok = true;
    for (size_t i = 0; i < split.lines.size(); ++i) {
        TTransaction& line = split.lines[i];
        line.parentId = parentId;
        line.date = split.date;
        line.timeOfDay = split.timeOfDay;
        line.status = split.status;
        line.SetAccess(split.ReadOnly(), split.Hidden(), split.Owner());
        if (line.sourceAccountId == 0)
            line.sourceAmount = 0.0;
        if (line.targetAccountId == 0)
            line.targetAmount = 0.0;
        if (!ok)
            continue;
        if (keptIds[i] != 0 && SameAsStored(line))
            continue;
        std::unique_ptr<TBaseEntry> copy = line.Clone();
        ok = (keptIds[i] != 0 ? StoreEntry(copy, CurrentStamp()) : AddEntry(copy, 0, CurrentStamp())) != 0;
    }
    return ok;
}

} // namespace kelbo
