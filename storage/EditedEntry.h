#pragma once
// What an entry editor read, so that its OK stores only what its user changed. While
// an editor is open another window's save may be taken in (the automatic save, the
// synchronisation cycle) and change or rename the entry. The editor makes a
// TEditedEntry when it reads its entry and keeps the entry as loaded in it; at OK the
// editor's result follows the renames (the ids it holds now) and, field by field, takes
// the stored entry's value now wherever the user left the field as loaded
// (TBaseEntry::TakeStoredChanges): what the user changed is the user's, everything else
// is what is stored. The entry so made is then stored over the stored one, so Undo
// brings back the version stored just before, another window's changes included.
#include "model/Entry.h"
#include "storage/CoreDB.h"
#include "storage/RenamedIds.h"

#include <cstdint>
#include <memory>

namespace kelbo {

class TEditedEntry {
public:
    // Made when the editor reads its entry: ids read from then on follow the renames.
    explicit TEditedEntry(TCoreDB& db) : db_(db), renamed_(db) {}

    // The entry as the editor read it, texts and links loaded. An editor of a new
    // entry (or of a copy that becomes one) keeps none, and its result is stored as
    // it is.
    // The entry as stored when the editor read it is kept beside it, as the store holds
    // it (the editor's own may hold a value as its control shows it).
    void KeepLoaded(const TBaseEntry& loaded);
    bool HasLoaded() const { return loaded_ != nullptr; }

    // The id now of an id read since, and the ids an entity holds (TRenamedIds).
    uint64_t Follow(uint64_t id) const { return renamed_.Follow(id); }
    void Follow(TBaseEntry& entry) const { renamed_.Follow(entry); }
    const TRenamedIds& Renamed() const { return renamed_; }

    // The editor's result becomes what the editor stores. First what other windows
    // saved is taken in (TCoreDB::TakeInOtherWriters) and the result follows the
    // renames; then, where an entry was kept as loaded and the store holds an entry of
    // its class under the result's id, every field the result has as loaded takes the
    // stored value (texts, tags, budget filters and access included). True when it
    // did so; false, with the result's fields untouched, when nothing was kept or the
    // entry is no longer stored: removed meanwhile by another writer, it is stored
    // again by the editor's OK, which the store then tells its notice listeners
    // (TWriterNotice::StoredAgain).
    bool TakeStoredChanges(TBaseEntry& edited) const;

private:
    TCoreDB& db_;
    TRenamedIds renamed_;
    std::unique_ptr<TBaseEntry> loaded_;
    std::unique_ptr<TBaseEntry> storedThen_;
};

} // namespace kelbo
