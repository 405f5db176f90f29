#pragma once
// Users, per-user sort orders of directory entries, exchange rates, and the key and
// name order helpers used with them.
#include "model/Entry.h"
#include "model/TextFields.h"

#include <compare>
#include <cstdint>
#include <string>

namespace kelbo {

// A user of the database (the administrator, id 0, has no record). Partition 3.
class TUser : public TEntryWithTexts {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 64;

    TUser();

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartUsers; }
    // A password set as plain text is stored as its hash.
    void SaveTexts(TCoreDB& db) override;
    KELBO_ENTRY_CLONE(TUser)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TEntryWithTexts::VisitIdFields(visit);
        visit(defaultCurrencyId);
        visit(focusedAccountId);
    }

    uint64_t nameId = 0;
    uint64_t commentId = 0;
    uint64_t passwordId = 0;
    uint64_t passwordHintId = 0;
    uint8_t reserved32 = 0;
    int32_t icon = 0;
    uint64_t defaultCurrencyId = 0;
    uint64_t focusedAccountId = 0;
    ADate periodFrom;
    ADate periodTo;

    std::u16string name;
    std::u16string comment;
    std::u16string password; // the stored hash (or an older plain password until changed)
    std::u16string passwordHint;

protected:
    TTextFieldList Texts() override
    {
        return {{&nameId, &name}, {&commentId, &comment}, {&passwordId, &password}, {&passwordHintId, &passwordHint}};
    }
};

// One user's position and expanded flag of one directory entry. Partition 4,
// linked to the entry.
class TSortOrder : public TPlainEntry {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 24;

    TSortOrder() : TPlainEntry(kSortOrderCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    uint64_t GetLinkedId() const override { return entryId; }
    int GetPartition() const override { return kPartLinks; }
    KELBO_ENTRY_CLONE(TSortOrder)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TPlainEntry::VisitIdFields(visit);
        visit(userId);
        visit(entryId);
    }

    uint64_t userId = 0;
    uint64_t entryId = 0;
    uint32_t position = 0; // compared as unsigned
    uint8_t expanded = 1;
};

// One exchange rate of a currency pair on a day. Partition 5.
class TExRate : public TPlainEntry {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 32;

    TExRate() : TPlainEntry(kExRateCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartRates; }
    KELBO_ENTRY_CLONE(TExRate)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TPlainEntry::VisitIdFields(visit);
        visit(fromCurrencyId);
        visit(toCurrencyId);
    }

    uint64_t fromCurrencyId = 0;
    uint64_t toCurrencyId = 0;
    double rate = 1.0; // units of the to-currency per unit of the from-currency
    ADate date;
    uint32_t reserved28 = 0;
};

// An ordered currency pair, the key of the rate cache: first <= second.
struct TExRateHeader {
    uint64_t first = 0;
    uint64_t second = 0;

    // key = (min, max); true when the pair was swapped (use 1 / rate then).
    static bool Make(TExRateHeader& key, uint64_t a, uint64_t b);
    auto operator<=>(const TExRateHeader&) const = default;
};

// Case-insensitive less-than over UTF-16 code units with a..z taken as A..Z.
bool WideLessNoCase(const std::u16string& a, const std::u16string& b);

} // namespace kelbo
