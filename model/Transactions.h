#pragma once
// Transactions (partition 1) and the headers of split transactions (partition 0),
// whose lines are ordinary transactions with the split's id as parent id.
#include "model/Entry.h"
#include "model/Tags.h"
#include "model/TextFields.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelbo {

enum TransactionStatus : uint8_t {
    tsUncleared = 0,
    tsCleared = 1,
    tsReconciled = 2,
};

// The stored fields of a transaction after its classification block (136 bytes),
// shared by transactions and scheduled transactions.
struct TTransactionBlock {
    static constexpr size_t kSize = 136;
    // The block of the oldest body layout, which also holds three classification ids.
    static constexpr size_t kVersion0Size = 160;

    uint64_t sourceAccountId = 0; // 0: an income
    uint64_t targetAccountId = 0; // 0: an expense
    uint64_t parentId = 0;        // the split this is a line of
    uint64_t loanId = 0;
    uint64_t descriptionId = 0;
    uint64_t commentId = 0;
    uint64_t customText1Id = 0;
    uint64_t customText3Id = 0;
    uint64_t currencyId = 0; // currency of currencyAmount; 0 = none
    uint64_t filesId = 0;
    ADate date;
    uint32_t timeOfDay = 0; // milliseconds since midnight
    double sourceAmount = 0.0;
    double targetAmount = 0.0;
    double quantity = 1.0;
    uint8_t status = tsCleared;
    uint8_t customCheck = 0;
    uint8_t reserved146 = 0;
    uint8_t reserved147 = 0;
    uint32_t reserved148 = 0;
    double currencyAmount = 0.0;
    double tax = 0.0;

    void WriteBlock(BodyWriter& w) const;
    void ReadBlock(BodyReader& r);
    // The oldest layout: no project, no time of day, family member before category.
    void ReadVersion0Block(BodyReader& r, TTaggedEntry& tags);
};

class TTransaction : public TClassifiedEntry, public TTransactionBlock {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBodySize = 168;

    TTransaction();

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartTransactions; }
    KELBO_ENTRY_CLONE(TTransaction)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TClassifiedEntry::VisitIdFields(visit);
        visit(sourceAccountId);
        visit(targetAccountId);
        visit(parentId);
        visit(loanId);
        visit(currencyId);
        visit(scheduledId);
    }

    // Every field to its default; tag ids and the tags-loaded flag stay.
    void InitFields();
    // The tag step of LoadTexts alone.
    void LoadOccurrenceTags(TCoreDB& db) { LoadLinks(db); }
    bool IsTransfer() const { return sourceAccountId != 0 && targetAccountId != 0; }
    double GetPrice() const;

    std::u16string description;
    std::u16string comment;
    std::u16string customText1;
    std::u16string customText3;
    std::u16string files;

    // Memory only (the flags last, where they pack).
    double displayAmount = 0.0;
    double runningBalance = 0.0;
    uint64_t scheduledId = 0; // the schedule the copy was made from
    double progressRatio = 0.0;
    double progressRemainder = 0.0;
    uint8_t occurrence = 0;   // a coming occurrence of a schedule, not a stored entry
    uint8_t virtualFlag = 0;  // the schedule rule's virtual flag
    uint8_t importKeep = 0;

protected:
    TTransaction(uint32_t classCode, uint32_t version, uint32_t bodySize);
    TTextFieldList Texts() override;
    // An occurrence copy shows the tags of its schedule.
    uint64_t TagOwnerId() const override { return occurrence ? scheduledId : Id(); }
    // Copies the stored fields, tag ids and texts of another transaction.
    void AssignContent(const TTransaction& from);

    friend class TScheduledTransaction;
};

using TTransactions = std::vector<TTransaction>;

// The header of a split transaction. Partition 0.
class TSplit : public TEntryWithTexts {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 72;

    TSplit();

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartDirectories; }
    KELBO_ENTRY_CLONE(TSplit)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TEntryWithTexts::VisitIdFields(visit);
        visit(accountId);
        for (TTransaction& line : lines)
            line.VisitAsPart(visit);
    }

    ADate date;
    uint32_t timeOfDay = 0;
    uint64_t accountId = 0;
    uint64_t descriptionId = 0;
    uint64_t commentId = 0;
    uint64_t customText1Id = 0;
    uint64_t customText3Id = 0;
    uint8_t customCheck = 0;
    std::array<uint8_t, 7> reserved49{};
    uint64_t filesId = 0;
    uint8_t status = tsCleared;
    std::array<uint8_t, 3> reserved65{};
    uint32_t reserved68 = 0;

    std::u16string description;
    std::u16string comment;
    std::u16string customText1;
    std::u16string customText3;
    std::u16string files;

    TTransactions lines; // memory only

    // The header as every entry (TEntryWithTexts), then the lines, which `loaded` and
    // `stored` must hold (the lines the user sees, in id order): line by line, known by their ids (TakeStoredParts),
    // each line the edit kept and another writer kept merged field by field
    // (TTransaction's TakeStoredChanges). A line the edit left that another writer
    // removed goes; one another writer added stays in its stored place; the lines the
    // store holds come first in the stored order (their ids'), then the edit's new
    // lines. A line the edit changed that another writer removed is among those new
    // lines, with no id: stored again under its old id it would stand before kept ones.
    void TakeStoredChanges(const TBaseEntry& loaded, const TBaseEntry& stored) override;

protected:
    TTextFieldList Texts() override
    {
        return {{&descriptionId, &description}, {&commentId, &comment}, {&customText1Id, &customText1},
                {&customText3Id, &customText3}, {&filesId, &files}};
    }
};

} // namespace kelbo
