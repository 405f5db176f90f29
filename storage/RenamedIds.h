#pragma once
// Ids that a window keeps of entries it read follow the store's renames
// (TCoreDB::RenumberEntries, when another writer of the file had issued the same ids).
// A TRenamedIds made when a window reads entries maps any id it read then to the id
// the entry has now. An editor makes one when it reads its entry and follows the entry
// it is about to store (its own id and every id it holds), so that it never stores
// over the other writer's entry that now bears the old id.
#include "model/Entry.h"
#include "storage/CoreDB.h"

#include <cstdint>

namespace kelbo {

class TRenamedIds {
public:
    explicit TRenamedIds(const TCoreDB& db) : db_(db), since_(db.RenameGeneration()) {}

    // The entry's id now.
    uint64_t Follow(uint64_t id) const { return Any() ? db_.FollowRenames(id, since_) : id; }
    // The entity's own id and every id it holds (and those of the entities it holds).
    void Follow(TBaseEntry& entry) const
    {
        if (Any())
            entry.VisitAsPart([this](uint64_t& id) { id = db_.FollowRenames(id, since_); });
    }
    // Whether anything was renamed since.
    bool Any() const { return db_.RenameGeneration() != since_; }

private:
    const TCoreDB& db_;
    uint64_t since_;
};

} // namespace kelbo
