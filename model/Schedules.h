#pragma once
// Scheduled transactions: a transaction template plus a recurrence rule. Partition 0.
#include "model/ScheduleRule.h"
#include "model/Transactions.h"

namespace kelbo {

class TScheduledTransaction : public TTransaction {
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kBodySize = 208;
    static constexpr uint32_t kVersion1Size = 204;
    static constexpr uint32_t kVersion0Size = 196;

    TScheduledTransaction() : TTransaction(kScheduledTransactionCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartDirectories; }
    KELBO_ENTRY_CLONE(TScheduledTransaction)

    // Makes t a copy of the schedule's transaction linked to the schedule: stored
    // fields, tag ids and texts (text ids only with keepTexts), the schedule's id and
    // virtual flag, and its owner and access flags. t keeps its id and stamp.
    static void ToTransaction(const TScheduledTransaction& s, TTransaction& t, bool keepTexts);
    // Copies a transaction's content into the schedule; the rule, id and stamp stay.
    static void AssignTransaction(TScheduledTransaction& s, const TTransaction& t);

    TScheduleRule rule;
};

} // namespace kelbo
