/*
 * Builds the shared base for the account tests on top of the directories fixture. SetUp deletes
 * the focused account and records the default currency. The Currency, Group and Account helpers
 * fill an entry and pass it to Store, which returns the new id. Movement and Rate open an undo
 * step of the matching kind before each database change. The Stored... readers look an entry up by
 * id, check its class code and load its texts, and return a default-built value when the id is
 * missing or of another kind. TRecordingHost keeps the parameters of each UM_REFRESH it receives,
 * in arrival order, so tests can count notifications.
 */
#pragma once
// Fixture of the accounts tests: the directories fixture without the new database's
// first account, helpers for currencies, groups, accounts and transactions, and a
// host window that records the UM_REFRESH messages it receives.
#include "tests/directories/DirectoriesFixture.h"
#include "platform/rtl/Utf.h"
#include "shell/WindowMessages.h"

#include <vector>

namespace directories_test {

// A window that counts the refresh messages of the frames it hosts.
class TRecordingHost : public vcl::TForm {
public:
    explicit TRecordingHost(vcl::TComponent* owner) : TForm(owner) {}
    // Refresh messages are recorded and not passed on, so the form's own handling never sees them;
    // every other message goes to TForm::Dispatch.
    void Dispatch(vcl::TMessage& m) override
    {
        if (m.Msg == UM_REFRESH) {
            refreshes.push_back({m.WParam, m.LParam});
            return;
        }
        TForm::Dispatch(m);
    }
    // Each pair is the WParam and LParam of one UM_REFRESH, in the order received; tests clear it
    // before the step they want to count.
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> refreshes;
};

class AccountsTest : public DirectoriesTest {
protected:
    // Id of the database's default currency, filled by SetUp and checked there to be nonzero.
    uint64_t euro = 0;

    void SetUp() override
    {
        DirectoriesTest::SetUp();
        // The first account of a new database would take part in every total.
        db->BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(db->RemoveEntry(kelbo::kPartDirectories, db->FocusedAccountId));
        // The removed account's id must not stay focused; a remembered row that is gone makes the
        // panel fall back to the top row and notify its host.
        db->FocusedAccountId = 0;
        euro = db->DefaultCurrencyId;
        ASSERT_NE(euro, 0u);
        // The remembered tree selection is emptied too, so settings left by an earlier test
        // preselect nothing.
        GetSettingsStorage().AccountsTreeSelection.clear();
    }

    // The name also serves as symbol and is passed to SetCode, so Currency(u"USD") gives one
    // currency named, shown and coded from "USD"; shown = 0 makes it hidden.
    uint64_t Currency(const std::u16string& name, uint8_t shown = 1)
    {
        kelbo::TCurrency c;
        c.name = name;
        c.symbol = name;
        c.SetCode(name);
        c.shown = shown;
        return Store(c);
    }
    // readOnly and ownerId go to SetAccess with a zero middle argument; Group(u"Locked", euro,
    // u"", 0, 1) makes a read-only group owned by id 0.
    uint64_t Group(const std::u16string& name, uint64_t currency, const std::u16string& comment = u"",
                   uint64_t ownerId = 0, uint8_t readOnly = 0)
    {
        kelbo::TAccGroup g;
        g.name = name;
        g.comment = comment;
        g.currencyId = currency;
        g.SetAccess(readOnly, 0, ownerId);
        return Store(g);
    }
    // shown = 0 creates a hidden account, which the panel leaves out unless hidden accounts are
    // shown; initial is the starting balance in the account's currency.
    uint64_t Account(const std::u16string& name, uint64_t currency, uint64_t group, double initial,
                     uint8_t shown = 1, const std::u16string& comment = u"", uint64_t ownerId = 0,
                     uint8_t readOnly = 0)
    {
        kelbo::TAccount a;
        a.name = name;
        a.comment = comment;
        a.currencyId = currency;
        a.groupId = group;
        a.initialBalance = initial;
        a.shown = shown;
        a.SetAccess(readOnly, 0, ownerId);
        return Store(a);
    }
    // Money into (amount > 0) or out of the account, dated days from today.
    uint64_t Movement(uint64_t account, double amount, uint8_t status, int days = 0, uint64_t other = 0)
    {
        kelbo::TTransaction t;
        if (amount > 0) {
            t.targetAccountId = account;
            t.sourceAccountId = other;
        } else {
            t.sourceAccountId = account;
            t.targetAccountId = other;
        }
        // Both sides hold the same positive size: Movement(c, -10, s) stores c as source, other as
        // target and 10 on both sides, so other = 0 leaves one side empty.
        t.sourceAmount = t.targetAmount = amount > 0 ? amount : -amount;
        // days shifts the date from today; the tree tests use 10 for a future change and 90 for
        // one beyond their balance day.
        t.date = kelbo::ADate(kelbo::ADate::Today() + days);
        t.status = status;
        db->BeginUndoStep(kelbo::ukAdd);
        // Returns the new transaction's id, which tests use to look it up in kPartTransactions.
        return db->AddTransaction(t);
    }
    void Rate(uint64_t from, uint64_t to, double rate)
    {
        db->BeginUndoStep(kelbo::ukEdit);
        // Rate(dollar, euro, 0.5) makes 200 dollars count as 100 euro in the tree's totals, and
        // the reverse direction uses the inverse, 2 euro per dollar.
        ASSERT_TRUE(db->SetExRate(from, to, rate));
    }
    kelbo::TAccount StoredAccount(uint64_t id) const
    {
        // Reads the copy held by the database rather than the one a helper built, then loads its
        // texts so name and comment are filled; a deleted id gives a default TAccount whose Id()
        // is 0.
        const kelbo::TBaseEntry* e = db->FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kAccountCode)
            return kelbo::TAccount();
        kelbo::TAccount a = *static_cast<const kelbo::TAccount*>(e);
        a.LoadTexts(*db);
        return a;
    }
    std::u16string StoredCurrencyName(uint64_t id) const
    {
        // Gives an empty string when the id is missing or is not a currency.
        const kelbo::TBaseEntry* e = db->FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kCurrencyCode)
            return u"";
        kelbo::TCurrency c = *static_cast<const kelbo::TCurrency*>(e);
        c.LoadTexts(*db);
        return c.name;
    }
    kelbo::TAccGroup StoredGroup(uint64_t id) const
    {
        // Same lookup for groups; tests check Id() == 0 of the returned value to see that a group
        // was removed.
        const kelbo::TBaseEntry* e = db->FindEntry(id, kelbo::kPartDirectories);
        if (!e || e->ClassCode() != kelbo::kAccGroupCode)
            return kelbo::TAccGroup();
        kelbo::TAccGroup g = *static_cast<const kelbo::TAccGroup*>(e);
        g.LoadTexts(*db);
        return g;
    }
};

} // namespace directories_test
