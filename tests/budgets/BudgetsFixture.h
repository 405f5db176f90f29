/*
 * Builds the data and helpers that the Budget page tests share. SetUp opens the UI database, adds
 * the two currencies, deletes the accounts the new file came with and adds its own, then builds
 * the directory trees and clears the undo history. Tests describe budgets with Bd and transactions
 * with Tx or Spend, which go through Make, AddBudget and AddTx, each in an undo step of its own.
 * OpenPage builds the page in a host form after the data exists. Outline, Find, BudgetNode, Text
 * and Number then read the tree. TearDown drains messages and frees the host before the database
 * closes.
 */
#pragma once
// Fixture of the Budget page tests: the user-interface test mode with today fixed on
// 15 March 2024, a settings store and the process-wide database on a new file with two
// currencies (USD the default, EUR at 2 USD), two accounts, small directory trees,
// helpers that add budgets and transactions, and the page in a host window.
#include "budgets/BudgetPage.h"
#include "listview/SharedImages.h"
#include "listview/VTUtils.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "tests/support/FakeListPanels.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeText.h"
#include "tests/support/UiDataTest.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace budgets_test {

using namespace VTUtils;
using kelbo::ADate;
namespace C = BudgetColumn;

// A day of 2024 (month 1..12).
inline ADate Day(int month, int day)
{
    // FromYmd takes a zero-based month, so the one-based month is lowered by one: Day(3, 15) calls
    // FromYmd(2024, 2, 15).
    return ADate::FromYmd(2024, static_cast<uint16_t>(month - 1), static_cast<uint16_t>(day));
}

// A budget as the tests write it.
struct Bd {
    std::u16string name{};
    double amount = 100;
    int32_t kind = kelbo::bpMonth;
    // Make copies this into countIncomes.
    bool saving = false;
    uint64_t currency = 0; // 0: USD
    uint64_t category = 0;
    uint64_t member = 0;
    uint64_t payee = 0;
    uint64_t project = 0;
    std::vector<uint64_t> tags{};
    std::vector<kelbo::TBudgetFilter> filters{};
    bool hasStart = true;
    ADate start = Day(1, 1);
    bool hasEnd = false;
    ADate end = Day(12, 31);
    std::u16string comment{};
    bool accumulate = false;
};

// from alone is a spending, to alone an income, and both a transfer. AddTx gives the one amount to
// each side that has an account.
struct Tx {
    uint64_t from = 0;
    uint64_t to = 0;
    double amount = 0;
    ADate date{};
    uint64_t category = 0;
    uint8_t status = kelbo::tsCleared;
};

// The filter includes its entry unless the mode says otherwise.
inline kelbo::TBudgetFilter Filter(uint8_t kind, uint64_t entry, uint8_t mode = kelbo::bfInclude)
{
    kelbo::TBudgetFilter f;
    f.kind = kind;
    f.entryId = entry;
    f.mode = mode;
    return f;
}

class BudgetsTest : public testing_support::UiDataTest {
protected:
    // Keeps the clock on the same day as today below.
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    ADate today = Day(3, 15);
    // Held for the test's life and unset in TearDown before the database closes.
    std::unique_ptr<vcl::TImageList> entryIcons;
    uint64_t usd = 0, eur = 0;
    uint64_t checking = 0, euroAccount = 0;
    uint64_t food = 0, groceries = 0, home = 0, salary = 0;
    uint64_t household = 0, kitchen = 0, leisure = 0;
    uint64_t bob = 0, shop = 0, trip = 0, tagA = 0, tagB = 0;

    void SetUp() override
    {
        UiTest::SetUp();
        TDataBase& d = testing_support::OpenUiDatabase(dir);
        ASSERT_TRUE(d.IsOpen());
        usd = AddCurrency(u"USD", u"$");
        eur = AddCurrency(u"EUR", u"\u20AC");
        // Budgets with currency 0 and the accounts below rely on USD being the default.
        d.DefaultCurrencyId = usd;
        // A new database comes with an account of its own: the tests know every account.
        std::set<uint64_t> made;
        d.GetAccountIds(made, true);
        for (uint64_t id : made) {
            // Each deletion gets an undo step, as the database's changes here always do.
            d.BeginUndoStep(kelbo::ukDelete);
            ASSERT_TRUE(d.DeleteAccount(id));
        }
        ASSERT_TRUE(d.SetExRate(eur, usd, 2.0));
        checking = AddAccount(u"Checking", usd);
        euroAccount = AddAccount(u"Euro wallet", eur);
        food = AddCategory(u"Food", kelbo::dkExpense);
        groceries = AddCategory(u"Groceries", food);
        home = AddCategory(u"Home", kelbo::dkExpense);
        salary = AddCategory(u"Salary", kelbo::dkIncome);
        household = AddCategory(u"Household", kelbo::dkBudgetCategories);
        kitchen = AddCategory(u"Kitchen", household);
        leisure = AddCategory(u"Leisure", kelbo::dkBudgetCategories);
        bob = AddCategory(u"Bob", kelbo::dkFamilyMembers);
        shop = AddCategory(u"Corner shop", kelbo::dkPayees);
        trip = AddCategory(u"Trip", kelbo::dkProjects);
        tagA = AddCategory(u"Alpha", kelbo::dkTags);
        tagB = AddCategory(u"Beta", kelbo::dkTags);
        // Setup steps are dropped from the undo history, so a test's Undo only reverts what the
        // test itself did.
        d.ClearUndoHistory();
        entryIcons = testing_support::InstallSharedEntryIcons();
    }

    void TearDown() override
    {
        // Pending messages run first, while the page and database still exist. The host owns the
        // page, so freeing it frees the page, and the page pointer is only cleared.
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        page = nullptr;
        SetSharedEntryIcons(nullptr, nullptr);
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }

    // ---- data
    static kelbo::TBudget Make(const Bd& s, uint64_t usdId)
    {
        // countExpenses is always 1; only saving budgets also count incomes.
        kelbo::TBudget b;
        b.name = s.name;
        b.comment = s.comment;
        b.amount = s.amount;
        b.periodKind = s.kind;
        b.countIncomes = s.saving ? 1 : 0;
        b.countExpenses = 1;
        b.currencyId = s.currency ? s.currency : usdId;
        b.tags.categoryId = s.category;
        b.tags.familyMemberId = s.member;
        b.tags.payeeId = s.payee;
        b.tags.projectId = s.project;
        b.tags.tagIds = s.tags;
        b.filters = s.filters;
        b.hasStart = s.hasStart ? 1 : 0;
        b.startDay = s.start;
        b.hasEnd = s.hasEnd ? 1 : 0;
        b.endDay = s.end;
        b.accumulate = s.accumulate ? 1 : 0;
        return b;
    }
    uint64_t AddBudget(const Bd& s)
    {
        db().BeginUndoStep(kelbo::ukAdd);
        return db().AddBudget(Make(s, usd));
    }
    uint64_t AddTx(const Tx& s)
    {
        kelbo::TTransaction t;
        t.sourceAccountId = s.from;
        t.targetAccountId = s.to;
        // A side without an account gets amount 0. For example, Spend(5, day) stores sourceAmount
        // 5 and targetAmount 0.
        t.sourceAmount = s.from ? s.amount : 0;
        t.targetAmount = s.to ? s.amount : 0;
        t.date = s.date;
        t.status = s.status;
        t.tags.categoryId = s.category;
        db().BeginUndoStep(kelbo::ukAdd);
        return db().AddTransaction(t);
    }
    // A spending of the amount from the checking account on the day.
    uint64_t Spend(double amount, ADate date, uint64_t category = 0)
    {
        return AddTx({.from = checking, .amount = amount, .date = date, .category = category});
    }
    kelbo::TBudget Stored(uint64_t id)
    {
        kelbo::TBudget b;
        // Reads the budget as stored in the directories partition, not the page's copy.
        kelbo::LoadStoredCopy(db(), id, kelbo::kBudgetCode, kelbo::kPartDirectories, b);
        return b;
    }
    bool Exists(uint64_t id) { return db().FindEntry(id, kelbo::kPartDirectories) != nullptr; }
    size_t FilterCount()
    {
        size_t n = 0;
        // Budget filters are stored as link entries, so this counts them across every budget in
        // the file, not per budget.
        for (const auto& [id, e] : db().PartitionEntries(kelbo::kPartLinks))
            n += e->ClassCode() == kelbo::kBudgetFilterCode;
        return n;
    }
    // Stores the budget with new access fields (as the administrator).
    void SetBudgetAccess(uint64_t id, uint8_t readOnly, uint8_t hidden, uint64_t owner)
    {
        // Access fields are stored as user 0. The test's current user is put back afterwards, so
        // later checks run under it again.
        const uint64_t user = db().CurrentUser();
        db().SetCurrentUser(0);
        kelbo::TBudget b = Stored(id);
        b.SetAccess(readOnly, hidden, owner);
        db().BeginUndoStep(kelbo::ukEdit);
        db().UpdateBudget(b);
        db().SetCurrentUser(user);
    }

    // ---- the page
    vcl::TForm* host = nullptr;
    TFrameBudgetView* page = nullptr;

    // Makes, binds and shows the page (sorted by name ascending, every column shown).
    void OpenPage(bool allColumns = true)
    {
        // A fixed 1200×760 host keeps the column layout the same between runs.
        host = new vcl::TForm(nullptr);
        host->SetBounds(0, 0, 1200, 760);
        page = new TFrameBudgetView(host);
        page->SetParent(host);
        page->SetAlign(vcl::TAlign::alClient);
        page->Init();
        Settings::CSettingsStorage& s = GetSettingsStorage();
        // The settings go into the page's column section after Init and before Activate.
        s.WriteInteger(page->ColumnSection(), u"SortOrder", 1);
        if (allColumns)
            for (int id = 0; id < C::Count; ++id)
                s.WriteInteger(page->ColumnSection(), u"ShowColumns_" + rtl::IntToText(id), 1);
        page->Activate();
        // Lets the work the page posted while activating run before the test reads the tree.
        vcl::hooks::DrainMessages();
    }
    TFrameBudgetFilters& Bar() { return *page->BudgetFilterBar; }
    vt::TVirtualDrawTree& Tree() { return *page->BudgetTree; }
    VTRow* RowOf(vt::PVirtualNode n) { return VTGetRow(Tree(), n); }
    std::u16string Caption(vt::PVirtualNode n) { return testing_support::RowCaption(Tree(), n, C::Name); }
    // The tree as indented captions, one line per row, with the grey mark of rows.
    std::string Outline(vt::PVirtualNode parent = nullptr)
    {
        return testing_support::TreeOutline(Tree(), C::Name, parent);
    }
    vt::PVirtualNode Find(const std::u16string& caption)
    {
        return testing_support::FindRowByCaption(Tree(), C::Name, caption);
    }
    vt::PVirtualNode BudgetNode(uint64_t id)
    {
        // Walks every node in tree order and returns the first entry row keyed by the budget id,
        // or null when that budget has no row.
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->kind == rkEntry && r->key == id)
                return n;
        return nullptr;
    }
    std::u16string Text(vt::PVirtualNode n, int32_t id) { return testing_support::CellText(Tree(), n, id); }
    double Number(vt::PVirtualNode n, int32_t id)
    {
        const VTColumn* c = n ? VTCellOf(*RowOf(n), id) : nullptr;
        // -1e300 marks a null node or a row without that column's cell, so such a lookup fails any
        // comparison with a real amount.
        return c ? c->value : -1e300;
    }
    void Select(std::initializer_list<vt::PVirtualNode> nodes)
    {
        Tree().ClearSelection();
        // ASSERT_NE only leaves this helper, so the caller goes on. The last node given ends up
        // focused.
        for (vt::PVirtualNode n : nodes) {
            ASSERT_NE(n, nullptr);
            Tree().SetSelected(n, true);
            Tree().SetFocusedNode(n);
        }
        vcl::hooks::DrainMessages();
        // After the messages run, the buttons and history chart are brought up to date for the new
        // selection, as a selection change in the page would.
        page->UpdateButtons();
        page->ShowHistoryChart();
    }
};

} // namespace budgets_test
