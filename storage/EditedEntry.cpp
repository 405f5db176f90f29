#include "storage/EditedEntry.h"

namespace kelbo {

bool TEditedEntry::TakeStoredChanges(TBaseEntry& edited) const
{
    // What other windows saved meanwhile first; the take-in may rename the entry.
    db_.TakeInOtherWriters();
    renamed_.Follow(edited);
    if (!loaded_ || edited.Id() == 0 || loaded_->ClassCode() != edited.ClassCode())
        return false;
    const TBaseEntry* found = db_.FindEntry(edited.Id(), edited.GetPartition());
    if (!found || found->ClassCode() != edited.ClassCode()) {
        // Removed meanwhile by another writer: the editor's OK stores it again as the
        // editor holds it, and the store says so when it does.
        if (!found && db_.Tombstones().count(edited.Id()))
            db_.ExpectStoredAgain(edited.Id());
        edited.SetStamp(0);
        return false;
    }
    const std::unique_ptr<TBaseEntry> loaded = loaded_->Clone();
    renamed_.Follow(*loaded);
    if (loaded->Id() != edited.Id())
        return false;
    const std::unique_ptr<TBaseEntry> stored = found->Clone();
    stored->LoadTexts(db_);
    edited.TakeStoredChanges(*loaded, *stored);
    // Decided against the version stored now: where it changes nothing of it, its
    // store stores nothing.
    edited.SetStamp(found->Stamp());
    db_.ExpectDecidedEdit(edited.Id());
    return true;
}

} // namespace kelbo
