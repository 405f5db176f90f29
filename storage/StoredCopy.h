#pragma once
// What the commands of the lists use to change stored entries: looking up a stored
// entry of one class by id (the storage's own object to read, or a copy with its texts
// and tags loaded to show, change and store again), and an undo step opened only
// before a command's first change.
#include "storage/CoreDB.h"

#include <cstdint>

namespace kelbo {

// The stored entry of the id when it is of the class; null otherwise (id 0 included).
template <class T>
const T* StoredOfClass(const TCoreDB& db, uint64_t id, uint32_t classCode, int partition)
{
    const TBaseEntry* e = db.FindEntry(id, partition);
    return e && e->ClassCode() == classCode ? static_cast<const T*>(e) : nullptr;
}

// A copy of the stored entry with its texts and tags; false (out untouched) when the
// id names no entry of the class.
template <class T>
bool LoadStoredCopy(TCoreDB& db, uint64_t id, uint32_t classCode, int partition, T& out)
{
    const T* e = StoredOfClass<T>(db, id, classCode, partition);
    if (!e)
        return false;
    out = *e;
    out.LoadTexts(db);
    return true;
}

// The undo step of a command, opened by the first Open: a command that changes nothing
// leaves no step behind.
class TLazyUndoStep {
public:
    // A command reads what it changes from here on: what other writers saved is taken
    // in first (TCoreDB::TakeInOtherWriters), as the step's opening would.
    TLazyUndoStep(TCoreDB& db, uint32_t kind) : db_(db), kind_(kind) { db_.TakeInOtherWriters(); }
    void Open()
    {
        if (!open_)
            db_.BeginUndoStep(kind_);
        open_ = true;
    }
    bool IsOpen() const { return open_; }
    // Writes into a step the caller opened itself.
    void Adopt() { open_ = true; }

private:
    TCoreDB& db_;
    uint32_t kind_;
    bool open_ = false;
};

} // namespace kelbo
