#include "storage/EditedEntry.h"

namespace kelbo {

bool TEditedEntry::TakeStoredChanges(TBaseEntry& edited) const
{
    if (!loaded_ || edited.Id() == 0 || loaded_->ClassCode() != edited.ClassCode())
        return false;
    const TBaseEntry* found = db_.FindEntry(edited.Id(), edited.GetPartition());
    if (!found || found->ClassCode() != edited.ClassCode())
        return false;
    const std::unique_ptr<TBaseEntry> loaded = loaded_->Clone();
    renamed_.Follow(*loaded);
    if (loaded->Id() != edited.Id())
        return false;
    const std::unique_ptr<TBaseEntry> stored = found->Clone();
    stored->LoadTexts(db_);
    edited.TakeStoredChanges(*loaded, *stored);
    return true;
}

} // namespace kelbo
