#pragma once
// Looking up a stored entry of one class by id: the storage's own object (to read) or
// a copy with its texts and tags loaded (to show, change and store again).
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

} // namespace kelbo
