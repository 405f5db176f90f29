#pragma once
// Looking up stored entries by id for the transactions list: the storage's own object
// (to read) or a copy with its texts and tags loaded (to show, change and store again).
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"

#include <cstdint>

namespace transactions_detail {

template <class T>
const T* StoredEntry(TDataBase& db, uint64_t id, uint32_t classCode, int partition)
{
    return kelbo::StoredOfClass<T>(db, id, classCode, partition);
}

template <class T>
bool LoadStored(TDataBase& db, uint64_t id, uint32_t classCode, int partition, T& out)
{
    return kelbo::LoadStoredCopy(db, id, classCode, partition, out);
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
