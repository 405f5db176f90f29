#pragma once
// Budgets (partition 0) with their include and exclude filters (link entries in
// partition 4) and the periods a loaded budget spans around today.
#include "model/Entry.h"
#include "model/Tags.h"
#include "model/TextFields.h"
#include "model/Transactions.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelbo {

enum BudgetPeriodKind : int32_t {
    bpNone = 0,
    bpDay = 1,
    bpWeek = 2,
    bpMonth = 3,
    bpQuarter = 4,
    bpYear = 5,
    bpTwoWeeksOdd = 6,  // two-week periods that start in the odd weeks
    bpTwoWeeksEven = 7, // two-week periods that start in the even weeks
};

enum BudgetFilterMode : uint8_t { bfInclude = 0, bfExclude = 1 };

enum BudgetFilterKind : uint8_t {
    bfAccount = 0,
    bfCategory = 1,
    bfFamilyMember = 2,
    bfPayee = 3,
    bfTag = 4,
    bfProject = 5,
};

// One filtered account or directory entry of a budget, linked to the budget.
class TBudgetFilter : public TPlainEntry {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 24;

    TBudgetFilter() : TPlainEntry(kBudgetFilterCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    uint64_t GetLinkedId() const override { return budgetId; }
    int GetPartition() const override { return kPartLinks; }
    KELBO_ENTRY_CLONE(TBudgetFilter)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TPlainEntry::VisitIdFields(visit);
        visit(budgetId);
        visit(entryId);
    }

    uint64_t budgetId = 0;
    uint64_t entryId = 0;
    uint8_t mode = bfInclude;
    uint8_t kind = bfAccount;
    std::array<uint8_t, 6> reserved18{};
};

// Most periods one list of a loaded budget holds (a daily budget over 270 years);
// a damaged start or end day cannot make the lists grow without bound.
constexpr size_t kMaxBudgetPeriods = 100000;

class TBudget : public TClassifiedEntry {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBodySize = 104;
    static constexpr uint32_t kVersion0Size = 96;

    // One period of the budget.
    struct TBudgetHistory {
        ADate start;
        ADate end;
        double target = 0.0;
        double actual = 0.0;
        double remaining = 0.0;
        uint8_t inRange = 0; // the period overlaps the budget's start to end days
        TTransactions transactions;
    };

    TBudget();

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartDirectories; }
    KELBO_ENTRY_CLONE(TBudget)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TClassifiedEntry::VisitIdFields(visit);
        visit(currencyId);
        for (TBudgetFilter& filter : filters)
            filter.VisitAsPart(visit);
    }

    // The period of this budget that holds the day. Periods of one budget tile the
    // days without overlap or gap; the two-week kinds count weeks from the week,
    // starting on the first day of the week, that holds 1970-01-01 (week 1, odd).
    void ComputePeriodBounds(ADate day, ADate& start, ADate& end) const;
    // Fills both period lists around today from the start and end days in memory.
    void BuildPeriods(ADate today);

    uint64_t nameId = 0;
    uint64_t commentId = 0;
    uint64_t currencyId = 0;
    double amount = 0.0;
    int32_t periodKind = bpNone;
    uint8_t hasStart = 1;
    uint8_t periodDatesMarker = 1;
    uint16_t reserved70 = 0;
    ADate startDay;
    uint8_t hasEnd = 0;
    uint8_t reserved77 = 0;
    uint16_t reserved78 = 0;
    ADate endDay;
    uint8_t accumulate = 0;
    uint8_t reserved85 = 0;
    uint16_t reserved86 = 0;
    uint32_t reserved88 = 0;
    uint8_t countIncomes = 0;
    uint8_t countExpenses = 1;
    uint8_t includeTransfers = 0;
    uint8_t includeLoans = 1;
    uint8_t reserved96 = 0;
    uint8_t excludeUncleared = 1;
    uint8_t includeCustom = 0;
    uint8_t excludeCustom = 0;
    uint32_t reserved100 = 0;

    std::u16string name;
    std::u16string comment;

    // Memory only.
    uint16_t firstDayOfWeek = 0; // Monday 0 .. Sunday 6
    std::vector<TBudgetFilter> filters;
    std::vector<TBudgetHistory> pastPeriods;   // the current period, then back to the start
    std::vector<TBudgetHistory> comingPeriods; // the current period, then on to the end
    ADate firstPeriodStart;
    ADate lastPeriodEnd;

protected:
    TTextFieldList Texts() override { return {{&nameId, &name}, {&commentId, &comment}}; }
    // The filters are links of their own, stored and removed with the tags.
    void SaveLinks(TCoreDB& db) override;
    void RemoveLinks(TCoreDB& db) override;
    void ClearLinks() override;
    // Tags, the filters whose entries still exist, then the periods around today.
    void LoadLinks(TCoreDB& db) override;
    // The tags, and the filters by their entries, modes and kinds.
    bool SameLinksAs(const TEntryWithTexts& other) const override;
    // Tags, then the filters one by one, known by their entries: a filter the edit
    // added, removed or changed (its mode or kind) stays so, the others are as stored.
    void TakeStoredLinks(const TEntryWithTexts& loaded, const TEntryWithTexts& stored) override;

private:
    TBudgetHistory MakePeriod(ADate start, ADate end) const;
    // The eight switch bytes, in the same order in every layout.
    void ReadSwitches(BodyReader& r);
};

} // namespace kelbo
