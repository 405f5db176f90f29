#pragma once
// The directories that classify money records: currencies, accounts, account groups
// and the tree-shaped directory entries (categories of every kind, tags, family
// members, payees, projects). All live in partition 0.
#include "model/Entry.h"
#include "model/TextFields.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelbo {

// The parent id of a top-level directory entry names its directory.
enum DirectoryKind : uint64_t {
    dkIncome = 2,
    dkExpense = 3,
    dkTransaction = 4,
    dkTags = 5,
    dkFamilyMembers = 6,
    dkPayees = 7,
    dkLoanCategories = 8,
    dkBudgetCategories = 9,
    dkEventCategories = 10,
    dkProjects = 11,
};

class TCurrency : public TEntryWithTexts {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 32;

    TCurrency() : TEntryWithTexts(kCurrencyCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartDirectories; }
    KELBO_ENTRY_CLONE(TCurrency)

    // The code bytes up to the first zero, at most three.
    std::u16string GetCode() const;
    // Keeps the low 8 bits of the first three characters; the rest become 0.
    void SetCode(const std::u16string& text);

    uint64_t symbolId = 0;
    uint64_t nameId = 0;
    uint32_t reserved16 = 0;
    uint8_t symbolPosition = 0; // 0 before the amount, 1 after it
    uint8_t decimals = 2;
    uint8_t shown = 1;
    uint8_t reserved23 = 0;
    uint8_t autoUpdate = 0;
    std::array<uint8_t, 3> code{};
    uint32_t reserved28 = 0;

    std::u16string name;
    std::u16string symbol;

protected:
    TTextFieldList Texts() override { return {{&nameId, &name}, {&symbolId, &symbol}}; }
};

// What accounts, account groups and directory entries share: two texts, the current
// user's position and expanded flag (from the sort orders, never in the body), and
// the removal of every user's sort orders with the entry.
class TSortedEntry : public TEntryWithTexts {
public:
    int GetPartition() const override { return kPartDirectories; }

    uint32_t position = 0; // memory only
    uint8_t expanded = 1;  // memory only

protected:
    using TEntryWithTexts::TEntryWithTexts;
    void RemoveLinks(TCoreDB& db) override;
    void LoadLinks(TCoreDB& db) override;
};

class TAccount : public TSortedEntry {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBodySize = 56;

    TAccount() : TSortedEntry(kAccountCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    KELBO_ENTRY_CLONE(TAccount)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TSortedEntry::VisitIdFields(visit);
        visit(currencyId);
        visit(groupId);
    }

    uint64_t nameId = 0;
    uint64_t commentId = 0;
    uint64_t currencyId = 0;
    uint64_t groupId = 0;
    int32_t icon = 0;
    uint32_t reserved36 = 0;
    double initialBalance = 0.0;
    ADate lastReconciliation; // the statement date of the last reconciliation; day 0 none
    uint8_t shown = 1;
    std::array<uint8_t, 3> reserved53{};

    std::u16string name;
    std::u16string comment;

    // Filled by the balance query; memory only.
    double Balance = 0.0;
    double ClearedBalance = 0.0;
    double PlannedIncome = 0.0;
    double PlannedExpense = 0.0;
    uint8_t InGroup = 0;
    int32_t GroupIcon = 0;
    uint8_t GroupStart = 0;

protected:
    TTextFieldList Texts() override { return {{&nameId, &name}, {&commentId, &comment}}; }
};

class TAccGroup : public TSortedEntry {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBodySize = 40;

    TAccGroup() : TSortedEntry(kAccGroupCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    KELBO_ENTRY_CLONE(TAccGroup)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TSortedEntry::VisitIdFields(visit);
        visit(currencyId);
    }

    uint64_t reserved0 = 0;
    uint64_t nameId = 0;
    uint64_t commentId = 0;
    uint64_t currencyId = 0;
    int32_t icon = 0;
    uint32_t reserved36 = 0;

    std::u16string name;
    std::u16string comment;

protected:
    TTextFieldList Texts() override { return {{&nameId, &name}, {&commentId, &comment}}; }
};

class TCategory : public TSortedEntry {
public:
    static constexpr uint32_t kVersion = 0;
    static constexpr uint32_t kBodySize = 32;

    TCategory() : TSortedEntry(kCategoryCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    KELBO_ENTRY_CLONE(TCategory)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TSortedEntry::VisitIdFields(visit);
        visit(parentId);
    }

    uint64_t nameId = 0;
    uint64_t notesId = 0;
    uint64_t parentId = 0; // parent category, or the DirectoryKind of a top-level entry
    int32_t icon = 0;
    uint32_t reserved28 = 0;

    std::u16string name;
    std::u16string notes;

protected:
    TTextFieldList Texts() override { return {{&nameId, &name}, {&notesId, &notes}}; }
};

using TCategories = std::vector<TCategory>;

// Icon indexes of bodies before version 1 are renumbered by this much.
constexpr int32_t kOldIconOffset = 601;

} // namespace kelbo
