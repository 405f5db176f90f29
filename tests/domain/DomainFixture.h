#pragma once
// A domain database on a fixed clock (today 2024-03-15, day 19797) with helpers
// that store directory entries and transactions through the database's own API.
#include "domain/KelboDB.h"
#include "tests/support/FixedTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace domain_test {

using namespace kelbo;

// Today on the fixed clock: 2024-03-15, a Friday (the planning fixture shares it).
inline constexpr ADate kToday{19797};

// Owner and access flags of a stored entry.
struct Access {
    uint64_t owner = 0;
    uint8_t hidden = 0;
    uint8_t readOnly = 0;
};

struct Tx {
    uint64_t from = 0; // source account
    uint64_t to = 0;   // target account
    double amount = 0; // source amount, and target amount unless toAmount is set
    double toAmount = NAN;
    int32_t date = kToday;
    uint8_t status = tsCleared;
    uint32_t time = 36000000;
    uint64_t category = 0;
    uint64_t payee = 0;
    uint64_t member = 0;
    uint64_t project = 0;
    std::vector<uint64_t> tags = {};
    uint64_t loan = 0;
    uint8_t check = 0;
    Access access = {};
    std::u16string text = {};
};

inline TTransaction MakeTransaction(const Tx& x)
{
    TTransaction t;
    t.sourceAccountId = x.from;
    t.targetAccountId = x.to;
    t.sourceAmount = x.from ? x.amount : 0.0;
    t.targetAmount = x.to ? (std::isnan(x.toAmount) ? x.amount : x.toAmount) : 0.0;
    t.date = x.date;
    t.status = x.status;
    t.timeOfDay = x.time;
    t.tags.categoryId = x.category;
    t.tags.payeeId = x.payee;
    t.tags.familyMemberId = x.member;
    t.tags.projectId = x.project;
    t.tags.tagIds = x.tags;
    t.loanId = x.loan;
    t.customCheck = x.check;
    t.description = x.text;
    t.SetAccess(x.access.readOnly, x.access.hidden, x.access.owner);
    return t;
}

class DomainTest : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    DomainTest() { db.SetCurrentUser(0); }

    template <class T>
    uint64_t Store(T entry, Access access = {})
    {
        entry.SetAccess(access.readOnly, access.hidden, access.owner);
        std::unique_ptr<TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db.AddEntry(e, 0, CurrentStamp());
    }

    uint64_t Currency(const std::u16string& name, uint8_t shown = 1)
    {
        TCurrency c;
        c.name = name;
        c.shown = shown;
        return Store(c);
    }

    uint64_t Group(const std::u16string& name, Access access = {}, int32_t icon = 0)
    {
        TAccGroup g;
        g.name = name;
        g.icon = icon;
        return Store(g, access);
    }

    uint64_t Account(const std::u16string& name, uint64_t currency = 0, double initial = 0.0, uint64_t group = 0,
                     Access access = {}, uint8_t shown = 1)
    {
        TAccount a;
        a.name = name;
        a.currencyId = currency;
        a.initialBalance = initial;
        a.groupId = group;
        a.shown = shown;
        return Store(a, access);
    }

    uint64_t Category(uint64_t parent, const std::u16string& name, Access access = {})
    {
        TCategory c;
        c.parentId = parent;
        c.name = name;
        return Store(c, access);
    }

    uint64_t Add(const Tx& x)
    {
        TTransaction t = MakeTransaction(x);
        std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(std::move(t));
        return db.AddEntry(e, 0, CurrentStamp());
    }

    // A copy of the stored transaction with its texts, or a default one when gone.
    TTransaction Stored(uint64_t id)
    {
        const TBaseEntry* e = db.FindEntry(id, kPartTransactions);
        if (!e)
            return TTransaction();
        TTransaction t = *static_cast<const TTransaction*>(e);
        t.LoadTexts(db);
        return t;
    }

    // Sets the stored category's parent in place (to build damaged trees).
    void SetParent(uint64_t category, uint64_t parent)
    {
        TCategory c = *static_cast<const TCategory*>(db.FindEntry(category, kPartDirectories));
        c.LoadTexts(db);
        c.parentId = parent;
        std::unique_ptr<TBaseEntry> e = std::make_unique<TCategory>(c);
        db.StoreEntry(e, CurrentStamp());
    }

    // The register with every filter off.
    TTransactions Register(std::set<uint64_t> accounts, int32_t from, int32_t to, uint64_t currency = 0)
    {
        TTransactions out;
        db.QueryTransactions(out, currency, from, to, std::move(accounts), {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
        return out;
    }
};

// The ids of the rows, in order.
inline std::vector<uint64_t> Ids(const TTransactions& rows)
{
    std::vector<uint64_t> ids;
    for (const TTransaction& t : rows)
        ids.push_back(t.Id());
    return ids;
}

} // namespace domain_test
