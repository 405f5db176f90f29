#include "storage/EditedEntry.h"

#include "model/TextFields.h"

namespace kelbo {

void TEditedEntry::KeepLoaded(const TBaseEntry& loaded)
{
    loaded_ = loaded.Clone();
    storedThen_.reset();
    const TBaseEntry* stored = db_.FindEntry(loaded.Id(), loaded.GetPartition());
    if (stored && stored->ClassCode() == loaded.ClassCode()) {
        storedThen_ = stored->Clone();
        storedThen_->LoadTexts(db_);
    }
}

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
    // Where another writer changed values the user changed too (or values worked out
    // together with them), the user's stand: said when the store stores them. The
    // values another writer changed are those stored now unlike when the editor read
    // the entry; the result holds each as stored now unless the user changed it.
    if (storedThen_) {
        const std::unique_ptr<TBaseEntry> then = storedThen_->Clone();
        renamed_.Follow(*then);
        const std::unique_ptr<TBaseEntry> theirsKept = stored->Clone();
        theirsKept->TakeStoredChanges(*then, edited);
        if (!SameContent(*theirsKept, edited))
            db_.ExpectOverride(edited.Id());
    }
    // Decided against the version stored now: where it changes nothing of it, its
    // store stores nothing.
    edited.SetStamp(found->Stamp());
    db_.ExpectDecidedEdit(edited.Id());
    return true;
}

} // namespace kelbo
