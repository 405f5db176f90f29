#pragma once
// Fixture of the transactions list tests: the user-interface test mode, a settings
// store in a temporary folder, the process-wide database (a new file, administrator
// logged in) with a currency, accounts and categories, a host window that records the
// messages the list posts, a fake filter bar and actions panel in the list's slots,
// and the list itself bound to the host.
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "model/Directory.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "storage/RecordStream.h"
#include "tests/support/FakeListPanels.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeText.h"
#include "tests/support/UiDataTest.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"
#include "transactions/TransactionsFrame.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace transactions_test {

using namespace VTUtils;
using kelbo::ADate;
namespace C = TransactionColumn;

// A day of March 2024, the month of the fixed clock.
inline ADate March(int day) { return ADate::FromYmd(2024, 2, static_cast<uint16_t>(day)); }

// A window that keeps every message posted to it.
class THostForm : public vcl::TForm {
public:
    explicit THostForm(vcl::TComponent* owner) : TForm(owner) {}
    void Dispatch(vcl::TMessage& m) override
    {
        if (m.Msg >= vcl::WM_USER) {
            received.push_back(m.Msg);
            return;
        }
        TForm::Dispatch(m);
    }
    int Count(uint32_t msg) const
    {
        int n = 0;
        for (uint32_t m : received)
            n += m == msg;
        return n;
    }
    std::vector<uint32_t> received;
};

using testing_support::TFakeActionsPanel;
using testing_support::TFakeFilterBar;

using testing_support::Tx;

class TransactionsTest : public testing_support::UiDataTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    THostForm* host = nullptr;
    TTransactionsFrame* list = nullptr;
    TFakeFilterBar* filterBar = nullptr;
    TFakeActionsPanel* actions = nullptr;
    std::unique_ptr<vcl::TImageList> entryIcons;
    uint64_t usd = 0, eur = 0;
    uint64_t checking = 0, savings = 0, card = 0, euroAccount = 0;
    uint64_t salary = 0, food = 0, groceries = 0, dining = 0, home = 0, bob = 0, shop = 0, trip = 0, tagA = 0,
             tagB = 0, tagC = 0;
    ADate today = ADate::FromYmd(2024, 2, 15); // 2024-03-15 (months count from 0)

    void SetUp() override
    {
        UiTest::SetUp();
        TDataBase& db = testing_support::OpenUiDatabase(dir);
        ASSERT_TRUE(db.IsOpen());
        usd = AddCurrency(u"USD", u"$");
        eur = AddCurrency(u"EUR", u"\u20AC");
        db.DefaultCurrencyId = usd;
        checking = AddAccount(u"Checking", usd, 1000);
        savings = AddAccount(u"Savings", usd, 5000);
        card = AddAccount(u"Card", usd, 0);
        euroAccount = AddAccount(u"Euro wallet", eur, 0);
        salary = AddCategory(u"Salary", kelbo::dkIncome);
        food = AddCategory(u"Food", kelbo::dkExpense, 1);
        groceries = AddCategory(u"Groceries", food);
        dining = AddCategory(u"Dining out", food);
        home = AddCategory(u"Home", kelbo::dkExpense, 2);
        bob = AddCategory(u"Bob", kelbo::dkFamilyMembers);
        shop = AddCategory(u"Corner shop", kelbo::dkPayees);
        trip = AddCategory(u"Trip", kelbo::dkProjects);
        tagA = AddCategory(u"Alpha", kelbo::dkTags);
        tagB = AddCategory(u"Beta", kelbo::dkTags);
        tagC = AddCategory(u"Gamma", kelbo::dkTags);
        db.ClearUndoHistory();
        entryIcons = testing_support::InstallSharedEntryIcons();
        testing_support::InstallFakeListPanels(filterBar, actions);
        host = new THostForm(nullptr);
        host->SetBounds(0, 0, 1000, 600);
        list = new TTransactionsFrame(host);
        list->SetParent(host);
        list->SetAlign(vcl::TAlign::alClient);
        // Ascending by name, so that outlines read in a natural order.
        Section();
    }

    void TearDown() override
    {
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        list = nullptr;
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }

    // Binds the list as the Transactions page does, sorted by name ascending.
    void Bind(bool scheduled = false, bool hideButtons = false)
    {
        list->Init(host->Handle(), u"TestList", hideButtons, false, scheduled, false);
        GetSettingsStorage().WriteInteger(Section(), u"SortOrder", 1);
        list->Localize();
    }
    std::u16string Section() { return u"TestList_" + rtl::UIntToText(db().header.databaseId); }
    // Every column of the set shown, in id order.
    void ShowAllColumns(int count = 32)
    {
        for (int id = 0; id < count; ++id)
            GetSettingsStorage().WriteInteger(Section(), u"ShowColumns_" + rtl::IntToText(id), 1);
    }
    void Fill(ADate from = ADate::FromYmd(2024, 2, 1), ADate to = ADate::FromYmd(2024, 2, 31),
              std::set<uint64_t> accounts = {})
    {
        list->ReloadFromFilters(std::move(accounts), false, from, to, db().DefaultCurrencyId, 0);
    }

    // ---- data
    // A split of the lines in an account; returns the split's id.
    uint64_t AddSplit(uint64_t account, ADate date, const std::u16string& description, std::vector<Tx> lines,
                      uint8_t status = kelbo::tsCleared)
    {
        kelbo::TSplit split;
        split.accountId = account;
        split.date = date;
        split.description = description;
        split.status = status;
        for (const Tx& l : lines)
            split.lines.push_back(Make(l));
        db().BeginUndoStep(kelbo::ukAdd);
        EXPECT_TRUE(db().SaveSplit(split));
        for (const auto& [id, e] : db().PartitionEntries(kelbo::kPartDirectories))
            if (e->ClassCode() == kelbo::kSplitCode && static_cast<const kelbo::TSplit&>(*e).date == date)
                split.SetId(std::max(split.Id(), id));
        return split.Id();
    }
    // A weekly schedule from `start` (after today, so nothing is posted).
    uint64_t AddSchedule(const Tx& s, ADate start, uint8_t virtualFlag = 0)
    {
        kelbo::TScheduledTransaction st;
        kelbo::TScheduledTransaction::AssignTransaction(st, Make(s));
        st.rule.kind = kelbo::srRegular;
        st.rule.intervalOrDay = 7;
        st.rule.startDay = start;
        st.rule.virtualFlag = virtualFlag;
        db().BeginUndoStep(kelbo::ukAdd);
        return db().AddScheduledTransaction(st);
    }
    // A copy of a stored entry with its texts; a default one when the id names none.
    template <class T>
    T Load(uint64_t id, int partition)
    {
        T out;
        if (const kelbo::TBaseEntry* e = db().FindEntry(id, partition)) {
            out = *static_cast<const T*>(e);
            out.LoadTexts(db());
        }
        return out;
    }
    kelbo::TTransaction Stored(uint64_t id) { return Load<kelbo::TTransaction>(id, kelbo::kPartTransactions); }
    bool Exists(uint64_t id, int partition = kelbo::kPartTransactions) { return db().FindEntry(id, partition); }
    // The lines of a split, stored order.
    kelbo::TTransactions Lines(uint64_t split)
    {
        kelbo::TTransactions out;
        db().GetLinkedTransactions(split, out, true);
        return out;
    }

    // ---- the tree
    vt::TVirtualDrawTree& Tree() { return *list->TransactionsTreeView; }
    VTRow* RowOf(vt::PVirtualNode n) { return VTGetRow(Tree(), n); }
    // The caption of a row: its Name cell, else its first visible cell.
    std::u16string Caption(vt::PVirtualNode n)
    {
        VTRow* r = RowOf(n);
        if (!r)
            return u"";
        if (const VTColumn* c = VTCellOf(*r, C::Name); c && !c->text.empty())
            return c->text;
        for (const VTColumn& c : r->cells)
            if (c.visible)
                return c.text;
        return u"";
    }
    // The tree as indented captions, one line per row, in display order of the
    // children (collapsed rows included).
    std::string Outline(vt::PVirtualNode parent = nullptr, int depth = 0)
    {
        std::string out;
        for (vt::PVirtualNode c = Tree().GetFirstChild(parent); c; c = c->NextSibling) {
            out += std::string(static_cast<size_t>(depth) * 2, ' ') + rtl::ToUtf8(Caption(c));
            if (const VTRow* r = RowOf(c); r && r->kind == rkEntry && r->greyed)
                out += " (grey)";
            if (const VTRow* r = RowOf(c); r && r->excluded)
                out += " (excluded)";
            out += "\n";
            out += Outline(c, depth + 1);
        }
        return out;
    }
    // The first row (depth first) whose caption is the text.
    vt::PVirtualNode Find(const std::u16string& caption)
    {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (Caption(n) == caption)
                return n;
        return nullptr;
    }
    // The entry row of a key.
    vt::PVirtualNode EntryNode(uint64_t key)
    {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->kind >= rkSplitHeader && r->key == key)
                return n;
        return nullptr;
    }
    const VTColumn* Cell(vt::PVirtualNode n, int32_t id) { return n ? VTCellOf(*RowOf(n), id) : nullptr; }
    // The number of a cell (a failure when the row has no such cell).
    double Value(vt::PVirtualNode n, int32_t id)
    {
        const VTColumn* c = Cell(n, id);
        if (!c) {
            ADD_FAILURE() << "no cell " << id;
            return -1e300;
        }
        return c->value;
    }
    std::u16string Text(vt::PVirtualNode n, int32_t id) { return testing_support::CellText(Tree(), n, id); }
    void Select(std::initializer_list<vt::PVirtualNode> nodes)
    {
        Tree().ClearSelection();
        for (vt::PVirtualNode n : nodes) {
            ASSERT_NE(n, nullptr);
            Tree().SetSelected(n, true);
            Tree().SetFocusedNode(n);
        }
    }
};

} // namespace transactions_test
