#pragma once
// Helpers of the window tests that need the program's state: a settings store and the
// process-wide database on a new file in a test folder, and a host window that keeps
// the program's messages posted to it.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "model/Directory.h"
#include "model/Users.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Thread.h"
#include "storage/Streams.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A settings store in the folder (dates "dd.MM.yyyy", decimal point ".", thousands
// ",") and the process-wide database on a new file "home.kbf" there, opened with the
// administrator logged in. Close with CloseUiDatabase.
inline TDataBase& OpenUiDatabase(const TempDir& dir)
{
    kelbo::SetPasswordHashCost(4);
    CreateSettingsStorage((dir / "settings.ini").u16string());
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    TDataBase& db = CreateDatabase();
    const std::u16string path = (dir / "home.kbf").u16string();
    EXPECT_EQ(db.CreateNew(path), drDone);
    EXPECT_EQ(db.Open(path), drDone);
    EXPECT_TRUE(db.Login(0));
    return db;
}

// Every stored entry's class, owner, flags and body, by partition and id: the store's
// content without the stamps that undo renews (an undone change compares equal).
inline std::map<std::pair<int, uint64_t>, std::vector<uint8_t>> StoreSnapshot(kelbo::TCoreDB& db)
{
    std::map<std::pair<int, uint64_t>, std::vector<uint8_t>> out;
    for (int p = 0; p < kelbo::kPartitionCount; ++p)
        for (const auto& [id, e] : db.PartitionEntries(p)) {
            rtl::TMemoryStream m;
            kelbo::StreamOutput o(m);
            const uint64_t owner = e->Owner();
            const uint8_t access[3] = {uint8_t(e->ClassCode()), e->Hidden(), e->ReadOnly()};
            o.Write(access, 3);
            o.Write(&owner, sizeof owner);
            e->Clone()->WriteBody(o);
            out[{p, id}] = m.Take();
        }
    return out;
}

// Adds a copy of the entry in an undo step of its own; its new id.
template <class T>
uint64_t AddEntry(TDataBase& db, T entry)
{
    db.BeginUndoStep(kelbo::ukAdd);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
    return db.AddEntry(e, 0, kelbo::CurrentStamp());
}

// A directory entry below the parent (a directory kind or an entry), with an icon.
inline uint64_t AddDirectoryEntry(TDataBase& db, std::u16string name, uint64_t parent, int32_t icon = 0)
{
    kelbo::TCategory c;
    c.name = std::move(name);
    c.parentId = parent;
    c.icon = icon;
    return AddEntry(db, c);
}

// A currency named by its code, with its symbol and decimals.
inline uint64_t AddCurrencyEntry(TDataBase& db, std::u16string code, std::u16string symbol, uint8_t decimals = 2)
{
    kelbo::TCurrency c;
    c.SetCode(code);
    c.name = code;
    c.symbol = std::move(symbol);
    c.decimals = decimals;
    return AddEntry(db, c);
}

// An account in the currency with its opening balance, shown or not.
inline uint64_t AddAccountEntry(TDataBase& db, std::u16string name, uint64_t currency, double initial = 0,
                                uint8_t shown = 1)
{
    kelbo::TAccount a;
    a.name = std::move(name);
    a.currencyId = currency;
    a.initialBalance = initial;
    a.shown = shown;
    return AddEntry(db, a);
}

inline uint64_t AddUserEntry(TDataBase& db, std::u16string name)
{
    kelbo::TUser u;
    u.name = std::move(name);
    return AddEntry(db, u);
}

inline void CloseUiDatabase()
{
    // Workers an editor started (account balances, searches) read the database: they
    // end, and their end calls run, before it goes.
    rtl::TThread::WaitForAllThreads(testing_support::kGuardMs);
    vcl::hooks::DrainMessages();
    FreeDatabase();
    DestroySettingsStorage();
}

// A window that keeps every program message (WM_USER and above) posted to it.
class TRecordingHost : public vcl::TForm {
public:
    struct Msg {
        uint32_t msg = 0;
        uint64_t w = 0;
        int64_t l = 0;
        friend bool operator==(const Msg&, const Msg&) = default;
        friend void PrintTo(const Msg& m, std::ostream* os)
        {
            *os << "{WM_USER+" << (m.msg - vcl::WM_USER) << ", " << m.w << ", " << m.l << "}";
        }
    };

    explicit TRecordingHost(vcl::TComponent* owner) : TForm(owner) {}
    void Dispatch(vcl::TMessage& m) override
    {
        if (m.Msg >= vcl::WM_USER) {
            received.push_back({m.Msg, m.WParam, m.LParam});
            return;
        }
        TForm::Dispatch(m);
    }
    // Runs the queued messages and hands over what arrived since the last call.
    std::vector<Msg> Take()
    {
        vcl::hooks::DrainMessages();
        std::vector<Msg> out;
        out.swap(received);
        return out;
    }

    std::vector<Msg> received;
};

} // namespace testing_support
