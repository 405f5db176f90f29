#pragma once
// A window test on the process-wide database (the fixture opens it with
// OpenUiDatabase), with helpers that add entries to it, each in an undo step of its
// own, and that read or change what is stored.
#include "model/Directory.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "tests/support/TestTransaction.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class UiDataTest : public UiTest {
protected:
    static TDataBase& db() { return GetDatabase(); }

    template <class T>
    static uint64_t Add(T entry)
    {
        return AddEntry(db(), std::move(entry));
    }
    static uint64_t AddCurrency(std::u16string code, std::u16string symbol, uint8_t decimals = 2)
    {
        return AddCurrencyEntry(db(), std::move(code), std::move(symbol), decimals);
    }
    static uint64_t AddAccount(std::u16string name, uint64_t currency, double initial = 0, uint8_t shown = 1)
    {
        return AddAccountEntry(db(), std::move(name), currency, initial, shown);
    }
    static uint64_t AddCategory(std::u16string name, uint64_t parent, int32_t icon = 0)
    {
        return AddDirectoryEntry(db(), std::move(name), parent, icon);
    }
    static uint64_t AddUser(std::u16string name) { return AddUserEntry(db(), std::move(name)); }
    static kelbo::TTransaction Make(const Tx& s) { return MakeTransaction(s); }
    static uint64_t AddTx(const Tx& s)
    {
        db().BeginUndoStep(kelbo::ukAdd);
        return db().AddTransaction(MakeTransaction(s));
    }

    static std::map<std::pair<int, uint64_t>, std::vector<uint8_t>> Snapshot() { return StoreSnapshot(db()); }

    // Marks a directory entry read-only and owned by another user.
    static void LockForOthers(uint64_t id, uint64_t owner)
    {
        kelbo::TCategory c;
        kelbo::LoadStoredCopy(db(), id, kelbo::kCategoryCode, kelbo::kPartDirectories, c);
        c.SetAccess(1, 0, owner);
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TCategory>(c);
        db().StoreEntry(e, kelbo::CurrentStamp());
    }
};

} // namespace testing_support
