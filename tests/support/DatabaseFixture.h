#pragma once
// Test helper: a database file in a temporary folder with a few entries of every
// common kind, opened and logged in as the administrator.
#include "model/Directory.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/rtl/Utf.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace testing_support {

// How many transactions of the store have the description.
inline size_t DescribedTransactions(TDataBase& db, const std::u16string& description)
{
    size_t found = 0;
    for (const auto& [id, entry] : db.PartitionEntries(kelbo::kPartTransactions)) {
        kelbo::TTransaction t = *static_cast<const kelbo::TTransaction*>(entry.get());
        t.LoadTexts(db);
        found += t.description == description;
    }
    return found;
}

// Stores a changed copy of a stored transaction in an undo step of its own, as an
// editor's OK does.
inline void StoreChangedTransaction(TDataBase& db, uint64_t id, const std::function<void(kelbo::TTransaction&)>& change)
{
    const auto* stored = static_cast<const kelbo::TTransaction*>(db.FindEntry(id, kelbo::kPartTransactions));
    ASSERT_NE(stored, nullptr);
    kelbo::TTransaction t = *stored;
    t.LoadTexts(db);
    change(t);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TTransaction>(t);
    db.BeginUndoStep(kelbo::ukEdit);
    ASSERT_EQ(db.StoreEntry(e, kelbo::CurrentStamp()), id);
}

inline std::u16string PathText(const std::filesystem::path& p) { return p.u16string(); }

class DatabaseTest : public ::testing::Test {
protected:
    FixedTime time{2024, 3, 15, 10};
    TempDir dir;
    TDataBase db;
    std::u16string path;

    void SetUp() override
    {
        kelbo::SetPasswordHashCost(4);
        path = PathText(dir / "home.kbf");
        ASSERT_EQ(db.CreateNew(path), drDone);
        ASSERT_EQ(db.Open(path), drDone);
        ASSERT_TRUE(db.Login(0));
    }

    // Stores an entry as the current user inside an undo step of its own.
    template <class T>
    uint64_t Add(T entry, uint32_t kind = kelbo::ukAdd)
    {
        db.BeginUndoStep(kind);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }

    uint64_t AddCurrency(std::u16string code, std::u16string symbol, uint8_t decimals = 2, uint8_t after = 0)
    {
        kelbo::TCurrency c;
        c.SetCode(code);
        c.name = code;
        c.symbol = std::move(symbol);
        c.decimals = decimals;
        c.symbolPosition = after;
        return Add(c);
    }
    uint64_t AddAccount(std::u16string name, uint64_t currency, double initial = 0)
    {
        kelbo::TAccount a;
        a.name = std::move(name);
        a.currencyId = currency;
        a.initialBalance = initial;
        return Add(a);
    }
    uint64_t AddCategory(std::u16string name, uint64_t parent)
    {
        kelbo::TCategory c;
        c.name = std::move(name);
        c.parentId = parent;
        return Add(c);
    }
    uint64_t AddUser(std::u16string name, std::u16string password)
    {
        kelbo::TUser u;
        u.name = std::move(name);
        u.password = std::move(password);
        return Add(u);
    }
    uint64_t AddTransaction(uint64_t source, uint64_t target, double amount, kelbo::ADate date,
                            std::u16string description = u"", uint8_t status = kelbo::tsCleared)
    {
        kelbo::TTransaction t;
        t.sourceAccountId = source;
        t.targetAccountId = target;
        t.sourceAmount = t.targetAmount = amount;
        t.date = date;
        t.status = status;
        t.description = std::move(description);
        db.BeginUndoStep(kelbo::ukAdd);
        return db.AddTransaction(t);
    }
    // Every stored record of a store as bytes, for comparing two stores.
    static std::vector<uint8_t> Records(kelbo::TCoreDB& store)
    {
        rtl::TMemoryStream m;
        kelbo::StreamOutput out(m);
        kelbo::WriteAllRecords(store, out);
        return m.Take();
    }
};

} // namespace testing_support
