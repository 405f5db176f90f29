// Add, copy and edit from the list: which editor each row kind opens and with what,
// what is stored, in which undo step, the remembered date and status, the Add choice
// and the split editor's seam, and that a cancelled editor leaves the list alone.
#include "editing/TransactionForm.h"
#include "tests/transactions/TransactionsFixture.h"

#include <functional>
#include <optional>

using namespace transactions_test;
using namespace vcl;

namespace {

// One call of the split editor's seam.
struct SplitCall {
    bool copy = false;
    double date = 0;
    uint64_t line = 0, split = 0, account = 0;
    friend bool operator==(const SplitCall&, const SplitCall&) = default;
};

class EditCommands : public TransactionsTest {
protected:
    uint64_t plain = 0, split = 0, schedule = 0;
    std::vector<SplitCall> splitCalls;
    bool splitResult = true;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        // The new database's own first account would come first in every account list.
        db().BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(db().RemoveEntry(kelbo::kPartDirectories, db().FocusedAccountId));
        plain = AddTx({.from = checking, .amount = 10, .date = March(5), .description = u"Bread",
                       .status = kelbo::tsReconciled, .category = groceries, .payee = shop});
        AddTx({.to = checking, .amount = 500, .date = March(1), .description = u"Pay", .category = salary});
        split = AddSplit(checking, March(7), u"Market",
                         {{.from = checking, .amount = 5, .description = u"Line one", .category = groceries},
                          {.from = checking, .amount = 6, .description = u"Line two", .category = dining}});
        schedule = AddSchedule({.from = checking, .amount = 30, .description = u"Gym", .category = groceries},
                               March(18));
        db().ClearUndoHistory();
        GetSettingsStorage().LastEntryDate = March(9).ToDateTime();
        GetSettingsStorage().LastTransactionStatus = kelbo::tsCleared;
        SplitEditor() = [this](vcl::TComponent*, bool copy, double date, uint64_t line, uint64_t s, uint64_t account) {
            splitCalls.push_back({copy, date, line, s, account});
            return splitResult;
        };
        Bind();
        list->SetGroupRows(true, true, false, false, true, true);
        list->SetGrouping(false, false, false, false, true, false);
        Fill();
        host->received.clear();
    }
    void TearDown() override
    {
        SplitEditor() = nullptr;
        TransactionsTest::TearDown();
    }
    // The next transaction editor: the answer looks at it and closes it (OK unless it
    // says otherwise).
    void Expect(std::function<void(TFormTransaction&)> look, bool ok = true)
    {
        hooks::AnswerModal([look, ok](TForm& f) {
            hooks::DrainMessages();
            auto& e = dynamic_cast<TFormTransaction&>(f);
            look(e);
            (ok ? e.FrameAccessRestrictions1->BtOk : e.FrameAccessRestrictions1->BtCancel)->Click();
        });
    }
    int Refreshes()
    {
        hooks::DrainMessages();
        return host->Count(UM_REFRESH);
    }
    size_t Count(uint32_t classCode, int partition)
    {
        size_t n = 0;
        for (const auto& [id, e] : db().PartitionEntries(partition))
            n += e->ClassCode() == classCode;
        return n;
    }
    size_t Transactions() { return Count(kelbo::kTransactionCode, kelbo::kPartTransactions); }
    // The newest stored transaction.
    kelbo::TTransaction Newest()
    {
        uint64_t newest = 0;
        for (const auto& [id, e] : db().PartitionEntries(kelbo::kPartTransactions))
            if (e->ClassCode() == kelbo::kTransactionCode)
                newest = std::max(newest, id);
        return Stored(newest);
    }
    vt::PVirtualNode Occurrence()
    {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->isOccurrence)
                return n;
        return nullptr;
    }
    vt::PVirtualNode Group(int32_t subKind, uint64_t key = 0)
    {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->subKind == subKind && r->kind != rkEntry && (key == 0 || r->key == key))
                return n;
        return nullptr;
    }
};

TEST_F(EditCommands, AddOpensAnExpenseOnTheListsDefaults)
{
    const size_t before = Transactions();
    Expect([&](TFormTransaction& e) {
        EXPECT_FALSE(e.ScheduledMode);
        EXPECT_EQ(e.BasicSettings->TransactionType, 0);
        EXPECT_EQ(e.Transaction.date, March(9)); // the remembered date
        e.BasicSettings->EdAmount->SetText(u"7");
        hooks::ChooseItem(*e.BasicSettings->CBStatus, kelbo::tsUncleared);
    });
    list->BtAddClick();
    EXPECT_EQ(Transactions(), before + 1);
    EXPECT_EQ(Newest().sourceAccountId, checking); // the first account
    EXPECT_EQ(db().CanUndo(), kelbo::ukAdd);
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_EQ(GetSettingsStorage().LastTransactionStatus, kelbo::tsUncleared);

    // A list of one account and one day proposes both; the Edit menu's Add does the same.
    Fill(March(14), March(14), {savings});
    Expect([&](TFormTransaction& e) {
        EXPECT_EQ(e.Transaction.date, March(14));
        EXPECT_EQ(e.Transaction.sourceAccountId, savings);
        EXPECT_EQ(e.BasicSettings->CBStatus->ItemIndex(), kelbo::tsUncleared); // remembered
    });
    list->ExecuteCommand(1);
    EXPECT_EQ(Newest().sourceAccountId, savings);
    EXPECT_EQ(Newest().date, March(14));
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, March(14).ToDateTime());
}

TEST_F(EditCommands, CancelLeavesTheListAlone)
{
    const size_t before = Transactions();
    const uint32_t step = db().UndoStepNumber();
    Expect([](TFormTransaction&) {}, false);
    list->BtAddClick();
    Select({EntryNode(plain)});
    Expect([](TFormTransaction&) {}, false);
    list->BtEditClick();
    Expect([](TFormTransaction&) {}, false);
    list->BtCopyClick();
    hooks::DrainMessages();
    EXPECT_EQ(Refreshes(), 0);
    EXPECT_EQ(Transactions(), before);
    EXPECT_EQ(db().UndoStepNumber(), step);
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, March(9).ToDateTime());
}

TEST_F(EditCommands, TheAddChoiceAndTheSplitEditor)
{
    // Choosing "Split" adds a split at once and is remembered for later clicks.
    list->BtAddSplit->Click();
    list->BtAddClick();
    const SplitCall added{false, March(9).ToDateTime(), 0, 0, list->ListAccountId()};
    EXPECT_EQ(splitCalls, (std::vector<SplitCall>{added, added}));
    EXPECT_EQ(list->BtAdd->ImageIndex(), 1);
    EXPECT_EQ(Refreshes(), 2);
    // "Transaction" brings the transaction editor back.
    Expect([](TFormTransaction&) {});
    list->BtAddTransaction->Click();
    EXPECT_EQ(list->BtAdd->ImageIndex(), 0);
    Expect([](TFormTransaction&) {});
    list->BtAddClick();
    EXPECT_EQ(splitCalls.size(), 2u);

    // "Add split" on a day row proposes that day; a split editor that stores nothing
    // leaves the list alone.
    Refreshes();
    host->received.clear();
    splitResult = false;
    Select({Group(skDay)});
    list->BtMenuAddSplitClick();
    EXPECT_EQ(splitCalls.back().date, RowOf(Group(skDay))->day.ToDateTime());
    hooks::DrainMessages();
    EXPECT_EQ(Refreshes(), 0);
    // Without a split editor the split commands do nothing.
    SplitEditor() = nullptr;
    list->BtMenuAddSplitClick();
    Select({EntryNode(split)});
    list->BtEditClick();
    list->BtCopyClick();
}

TEST_F(EditCommands, CopyByRowKind)
{
    struct Case {
        const char* what;
        std::function<vt::PVirtualNode()> row;
        std::function<void(TFormTransaction&)> look; // null: no transaction editor
        std::optional<SplitCall> splitCall;
        bool byDay = true; // Income and Expenses rows stand apart only without day rows
    };
    const std::vector<Case> cases = {
        {"an entry: a copy on the default date",
         [&] { return EntryNode(plain); },
         [&](TFormTransaction& e) {
             EXPECT_EQ(e.Transaction.description, u"Bread");
             EXPECT_EQ(e.Transaction.date, March(9));
             EXPECT_EQ(e.Transaction.status, kelbo::tsCleared); // reconciled becomes cleared
         },
         {}},
        {"an occurrence: a plain copy of its schedule",
         [&] { return Occurrence(); },
         [&](TFormTransaction& e) {
             EXPECT_EQ(e.Transaction.description, u"Gym");
             EXPECT_EQ(e.ScheduleFrame->Kind(), kelbo::srNotSet);
         },
         {}},
        {"a split header: the split editor copies it",
         [&] { return EntryNode(split); }, nullptr, SplitCall{true, March(9).ToDateTime(), 0, split, 0}},
        {"the Expenses row: the list's account as source",
         [&] { return Group(skExpenses); },
         [&](TFormTransaction& e) { EXPECT_EQ(e.Transaction.sourceAccountId, checking); }, {}, false},
        {"the Income row: the list's account as target",
         [&] { return Group(skIncome); },
         [&](TFormTransaction& e) {
             EXPECT_EQ(e.Transaction.targetAccountId, checking);
             EXPECT_EQ(e.BasicSettings->TransactionType, 1);
         },
         {}, false},
        {"a day row: that day",
         [&] { return Group(skDay); },
         [&](TFormTransaction& e) { EXPECT_EQ(e.Transaction.date, RowOf(Group(skDay))->day); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->SetGroupRows(c.byDay, true, false, false, true, true);
        Fill(March(1), March(31), {checking});
        const vt::PVirtualNode node = c.row();
        ASSERT_NE(node, nullptr);
        Select({node});
        host->received.clear();
        splitCalls.clear();
        const size_t before = Transactions();
        if (c.look)
            Expect(c.look);
        list->BtCopyClick();
        hooks::DrainMessages();
        EXPECT_EQ(Refreshes(), 1);
        if (c.look) {
            EXPECT_EQ(Transactions(), before + 1);
            EXPECT_EQ(db().CanUndo(), kelbo::ukAdd);
        }
        if (c.splitCall) {
            EXPECT_EQ(splitCalls, (std::vector<SplitCall>{*c.splitCall}));
        }
    }
}

TEST_F(EditCommands, CopyOfDirectoryGroupsPresetsTheirEntry)
{
    list->SetGroupRows(false, true, false, false, true, true);
    list->SetGrouping(true, false, false, false, false, false);
    Fill(March(1), March(31), {checking});
    const vt::PVirtualNode groceriesRow = Group(skCategory, groceries);
    ASSERT_NE(groceriesRow, nullptr);
    Select({groceriesRow});
    Expect([&](TFormTransaction& e) {
        EXPECT_EQ(e.Transaction.tags.categoryId, groceries);
        EXPECT_EQ(e.Transaction.sourceAccountId, checking); // it lies under Expenses
    });
    list->BtCopyClick();
    EXPECT_EQ(Newest().tags.categoryId, groceries);
    // "Add transaction" of the pop-up on a group row copies it as well.
    Select({groceriesRow});
    Expect([&](TFormTransaction& e) { EXPECT_EQ(e.Transaction.tags.categoryId, groceries); }, false);
    list->BtMenuAddClick();
}

TEST_F(EditCommands, EditByRowKind)
{
    Fill(March(1), March(31), {checking});
    // An entry: stored again under its id in an edit step; the remembered date follows.
    Select({EntryNode(plain)});
    Expect([](TFormTransaction& e) { e.BasicSettings->EdAmount->SetText(u"11"); });
    list->BtEditClick();
    EXPECT_DOUBLE_EQ(Stored(plain).sourceAmount, 11);
    EXPECT_EQ(db().CanUndo(), kelbo::ukEdit);
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, March(5).ToDateTime());
    hooks::DrainMessages();
    EXPECT_EQ(Refreshes(), 1);

    // An occurrence edits its schedule.
    Select({Occurrence()});
    Expect([](TFormTransaction& e) {
        EXPECT_TRUE(e.ScheduledMode);
        e.BasicSettings->EdAmount->SetText(u"31");
    });
    list->ExecuteCommand(3);
    EXPECT_DOUBLE_EQ(Load<kelbo::TScheduledTransaction>(schedule, kelbo::kPartDirectories).sourceAmount, 31);

    // A line of a split and the split header go to the split editor.
    const kelbo::TTransactions lines = Lines(split);
    ASSERT_EQ(lines.size(), 2u);
    Tree().FullExpand();
    splitCalls.clear();
    Select({EntryNode(lines[1].Id())});
    list->BtEditClick();
    Select({EntryNode(split)});
    list->BtEditClick();
    EXPECT_EQ(splitCalls, (std::vector<SplitCall>{{false, March(5).ToDateTime(), lines[1].Id(), split, 0},
                                                   {false, March(5).ToDateTime(), 0, split, 0}}));

    // Group rows edit nothing; a double click on a split header only folds it.
    Select({Group(skDay)});
    list->BtEditClick();
    Select({EntryNode(split)});
    Tree().OnDblClick(&Tree());
    EXPECT_EQ(splitCalls.size(), 2u);
}

TEST_F(EditCommands, DoubleClickEditsAnEntry)
{
    Select({EntryNode(plain)});
    Expect([](TFormTransaction& e) { EXPECT_EQ(e.Transaction.description, u"Bread"); }, false);
    Tree().OnDblClick(&Tree());
}

TEST_F(EditCommands, TheSchedulerListAddsScheduledTransactions)
{
    TTransactionsFrame* scheduler = new TTransactionsFrame(host);
    scheduler->SetParent(host);
    scheduler->Init(host->Handle(), u"Scheduler", false, false, true, false);
    scheduler->ReloadScheduledFromFilters(false, false);
    EXPECT_FALSE(scheduler->BtMenuAddSplit->Visible());
    const size_t schedules = Count(kelbo::kScheduledTransactionCode, kelbo::kPartDirectories);
    Expect([](TFormTransaction& e) { EXPECT_TRUE(e.ScheduledMode); });
    scheduler->BtAddClick();
    EXPECT_EQ(Count(kelbo::kScheduledTransactionCode, kelbo::kPartDirectories), schedules + 1);
}

} // namespace
