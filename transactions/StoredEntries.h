#pragma once
// Looking up stored entries by id for the transactions list: the storage's own object
// (to read) or a copy with its texts and tags loaded (to show, change and store again).
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "storage/DataBase.h"

#include <cstdint>

namespace transactions_detail {

// The stored entry of the id when it is of the class; null otherwise.
template <class T>
const T* StoredEntry(TDataBase& db, uint64_t id, uint32_t classCode, int partition)
{
    const kelbo::TBaseEntry* e = db.FindEntry(id, partition);
    return e && e->ClassCode() == classCode ? static_cast<const T*>(e) : nullptr;
}

// A copy of the stored entry with its texts and tags; false (out untouched) when the
// id names no entry of the class.
template <class T>
bool LoadStored(TDataBase& db, uint64_t id, uint32_t classCode, int partition, T& out)
{
    const T* e = StoredEntry<T>(db, id, classCode, partition);
    if (!e)
        return false;
    out = *e;
    out.LoadTexts(db);
    return true;
}

inline bool LoadTransaction(TDataBase& db, uint64_t id, kelbo::TTransaction& out)
{
    return LoadStored(db, id, kelbo::kTransactionCode, kelbo::kPartTransactions, out);
}

inline bool LoadSchedule(TDataBase& db, uint64_t id, kelbo::TScheduledTransaction& out)
{
    return LoadStored(db, id, kelbo::kScheduledTransactionCode, kelbo::kPartDirectories, out);
}

inline bool LoadSplit(TDataBase& db, uint64_t id, kelbo::TSplit& out)
{
    return LoadStored(db, id, kelbo::kSplitCode, kelbo::kPartDirectories, out);
}

} // namespace transactions_detail
