// The split editor and the description history: the autofill menu of recent and
// scheduled expenses, the description's background search and its menu, what choosing
// an earlier description or a directory entry does to the line, entries hidden from
// the user; and the split's attached files and extra fields' names.
#include "editing/CustomFields.h"
#include "editing/EditorFields.h"
#include "editing/SplitEditor.h"
#include "model/Schedules.h"
#include "model/Users.h"
#include "platform/rtl/Text.h"
#include "tests/editing/SplitFixture.h"
#include "tests/support/Waits.h"

#include <functional>
#include <mutex>

using namespace vcl;
using kelbo::ADate;
using kelbo::TTransaction;

namespace {

class SplitHistory : public editing_test::SplitTest {
protected:
    void SetUp() override
    {
        SplitTest::SetUp();
        InstallEditorServices();
        TSearchHistoryThread::PauseMs = 0;
    }
    // An earlier transaction of the day (days after 1 March 2024).
    uint64_t Earlier(TTransaction t, int day)
    {
        t.date = ADate::FromYmd(2024, 2, static_cast<uint16_t>(1 + day));
        return AddTransaction(t);
    }
    uint64_t Template(TTransaction t)
    {
        kelbo::TScheduledTransaction s;
        kelbo::TScheduledTransaction::AssignTransaction(s, t);
        s.rule.kind = kelbo::srMonthly;
        s.rule.startDay = ADate::FromYmd(2024, 5, 1);
        return Store(s);
    }
    // Every worker ended and its result handled, also of workers that results start.
    static void Settle()
    {
        size_t ran = 0;
        do {
            ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
            ran = hooks::DrainMessages();
        } while (ran > 0);
    }
    // Runs `step` in a new split shown on the desktop, its lists loaded and the focus in
    // the line's description; the editor is cancelled after it.
    void InTheDescriptionOnTheDesktop(const std::function<void(TFormBatchTransactions&, TMyEdit&)>& step)
    {
        Run(
            [&](TFormBatchTransactions& e) {
                Settle(); // the lists are loaded
                [&] {
                    hooks::TDesktopSession desktop;
                    ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                    ASSERT_TRUE(DesktopClickInto(*e.EdTransactionName));
                    step(e, *e.EdTransactionName);
                    Settle();
                }();
                Cancel()(e);
            },
            false, cash, 0);
    }
    // The autofill menu as the header cell opens it (dismissed), item names in order.
    static std::vector<std::u16string> AutoFillItems(TFormBatchTransactions& e, TMenuItem* parent = nullptr)
    {
        hooks::PickPopupItem(u"");
        e.TransactionsGridFixedCellClick(1, 0);
        std::vector<std::u16string> names;
        TMenuItem* root = parent ? parent : e.AutoFillMenu->Items();
        for (int i = 0; i < root->Count(); ++i)
            names.push_back(root->Items(i)->Name() + u":" + root->Items(i)->Caption());
        return names;
    }
};

// ---- the autofill menu ----------------------------------------------------------------------

TEST_F(SplitHistory, TheAutoFillMenuOffersRecentAndScheduledExpenses)
{
    Run(
        [&](TFormBatchTransactions& e) {
            EXPECT_EQ(AutoFillItems(e), std::vector<std::u16string>{u"QExpence_none:<none>"});
            EXPECT_FALSE(e.AutoFillMenu->FindItem(u"QExpence_none")->Enabled());
            EXPECT_TRUE(e.AllLinesMode);
            Cancel()(e);
        },
        false, cash, 0);
    // Templates only: the submenu, the line, and still "<none>".
    Template(Expense(cash, 8, u"Rent"));
    Template(Expense(cash, 9, u"Rent")); // equal descriptions: two items
    Run(
        [&](TFormBatchTransactions& e) {
            const std::vector<std::u16string> items = AutoFillItems(e);
            ASSERT_EQ(items.size(), 3u);
            EXPECT_EQ(items[0], u"Scheduler:Templates");
            EXPECT_EQ(items[1], u"Separator:-");
            EXPECT_EQ(items[2], u"QExpence_none:<none>");
            EXPECT_EQ(e.AutoFillMenu->FindItem(u"Scheduler")->Count(), 2);
            Cancel()(e);
        },
        false, cash, 0);
}

TEST_F(SplitHistory, SixteenNewestDistinctExpensesSortedWithoutRegardToCase)
{
    // Seventeen descriptions, the oldest ("Item 00") drops out; a repeated one stands
    // for its newer transaction; case tells descriptions apart; incomes, transfers and
    // empty descriptions never appear.
    for (int i = 0; i < 17; ++i)
        Earlier(Expense(cash, 1 + i, u"Item " + rtl::IntToText(100 + i).substr(1)), i);
    const uint64_t newer = Earlier(Expense(bank, 50, u"Item 05"), 20);
    Earlier(Expense(cash, 1, u"item 06"), 21);
    Earlier(Income(cash, 1, u"Item 99"), 22);
    Earlier(Transfer(cash, bank, 1, 1, u"Item 98"), 22);
    Earlier(Expense(cash, 1, u""), 23);
    Run(
        [&](TFormBatchTransactions& e) {
            std::vector<std::u16string> captions;
            for (const std::u16string& item : AutoFillItems(e))
                captions.push_back(item.substr(item.find(u':') + 1));
            ASSERT_EQ(captions.size(), 16u);
            EXPECT_EQ(captions.front(), u"Item 02");
            EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Item 05"), 1);
            EXPECT_EQ(std::count(captions.begin(), captions.end(), u"item 06"), 1);
            EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Item 00"), 0);
            EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Item 99"), 0);
            EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Item 98"), 0);
            EXPECT_NE(e.AutoFillMenu->FindItem(u"QExpence_" + rtl::IntToText(newer)), nullptr);
            Cancel()(e);
        },
        false, cash, 0);
}

TEST_F(SplitHistory, AnAutoFilledLineIsACopyOfTheEarlierExpenseNetOfItsTax)
{
    TTransaction tea = Expense(wallet, 110, u"Tea", 10);
    tea.tags.categoryId = food;
    tea.tags.payeeId = grocer;
    tea.quantity = 2;
    const uint64_t other = StoreSplit(wallet, {tea});
    const uint64_t teaId = StoredLines(other)[0].Id();
    const uint64_t rent = Template(Expense(bank, 700, u"Rent"));
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            e.DeleteExecute(); // the new split's empty line goes
            hooks::PickPopupItem(u"QExpence_" + rtl::IntToText(teaId));
            e.TransactionsGridFixedCellClick(1, 0);
            hooks::PickPopupItem(u"QExpence_" + rtl::IntToText(teaId));
            e.TransactionsGridFixedCellClick(1, 0);
            hooks::PickPopupItem(u"QExpence_" + rtl::IntToText(rent));
            e.TransactionsGridFixedCellClick(1, 0);
            ASSERT_EQ(e.Model.LineCount(), 3);
            const TTransaction& line = e.Model.Lines()[0];
            EXPECT_EQ(line.description, u"Tea");
            EXPECT_DOUBLE_EQ(line.sourceAmount, 100);
            EXPECT_DOUBLE_EQ(line.tax, 10);
            EXPECT_DOUBLE_EQ(line.quantity, 2);
            EXPECT_EQ(line.tags.payeeId, grocer);
            EXPECT_EQ(line.sourceAccountId, cash); // booked on the split's account
            EXPECT_EQ(line.parentId, 0u);
            EXPECT_EQ(e.Model.Lines()[1].description, u"Tea"); // twice: two equal lines
            EXPECT_EQ(e.Model.Lines()[2].description, u"Rent");
            EXPECT_DOUBLE_EQ(e.Model.Lines()[2].sourceAmount, 700);
            EXPECT_EQ(e.SelectedRow(), 3);
            Ok()(e);
        },
        false, cash, 0));
    const std::vector<uint64_t> ids = SplitIds();
    const kelbo::TTransactions lines = StoredLines(ids.back());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].sourceAmount, 110);
    EXPECT_DOUBLE_EQ(lines[0].tax, 10);
    EXPECT_DOUBLE_EQ(StoredTransaction(teaId).sourceAmount, 110); // the source stays
    EXPECT_EQ(StoredTransaction(teaId).parentId, other);
}

TEST_F(SplitHistory, EntriesHiddenFromTheUserAreNeverCopied)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t coffee = Earlier(Expense(cash, 4, u"Coffee"), 1);
    const uint64_t rent = Template(Expense(cash, 700, u"Rent"));
    ASSERT_TRUE(db->Login(ann));
    Run(
        [&](TFormBatchTransactions& e) {
            const std::vector<std::u16string> items = AutoFillItems(e);
            ASSERT_NE(e.AutoFillMenu->FindItem(u"QExpence_" + rtl::IntToText(coffee)), nullptr);
            const int coffeeTag = static_cast<int>(e.AutoFillMenu->FindItem(u"QExpence_" + rtl::IntToText(coffee))->Tag());
            const int rentTag = static_cast<int>(e.AutoFillMenu->FindItem(u"QExpence_" + rtl::IntToText(rent))->Tag());
            // Hidden by their owner (the administrator) while the menu was built.
            db->ChangeInPlace(coffee, kelbo::kPartTransactions, [](kelbo::TBaseEntry& x) { x.SetAccess(0, 1, 0); });
            db->ChangeInPlace(rent, kelbo::kPartDirectories, [](kelbo::TBaseEntry& x) { x.SetAccess(0, 1, 0); });
            e.AutoFillMenuItemClick(coffeeTag, false);
            e.AutoFillMenuItemClick(rentTag, true);
            EXPECT_EQ(e.Model.LineCount(), 1);
            // The search's fill likewise.
            e.MenuEntryIds[0] = coffee;
            e.QuickExpenseMenuItemClick(0);
            EXPECT_EQ(e.Model.Lines()[0].description, u"");
            EXPECT_DOUBLE_EQ(e.Model.Lines()[0].sourceAmount, 0);
            // An id that names another class: nothing either.
            e.MenuEntryIds[1] = food;
            e.AutoFillMenuItemClick(1, false);
            e.AutoFillMenuItemClick(1, true);
            EXPECT_EQ(e.Model.LineCount(), 1);
            Cancel()(e);
        },
        false, cash, 0);
}

// ---- the description search -------------------------------------------------------------------

TEST_F(SplitHistory, TypingADescriptionOffersEarlierOnesAndEntries)
{
    TTransaction bread = Expense(bank, 22, u"Bread", 2);
    bread.tags.categoryId = food;
    bread.tags.familyMemberId = mother;
    bread.tags.payeeId = grocer;
    bread.tags.projectId = house;
    bread.quantity = 4;
    bread.customText1 = u"receipt";
    const uint64_t breadId = Earlier(bread, 1);
    Earlier(Income(cash, 5, u"Bread sale"), 2); // an income: not for an expense line
    Category(u"Brewery", kelbo::dkPayees);
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_9", 1);
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_11", 1);
    Run(
        [&](TFormBatchTransactions& e) {
            Settle(); // the lists are loaded
            std::vector<std::u16string> captions;
            hooks::PickPopupItem(u"QExpence_0");
            e.EdTransactionName->SetText(u"Br");
            Settle();
            for (int i = 0; i < e.QuickExpensesMenu->Items()->Count(); ++i)
                captions.push_back(e.QuickExpensesMenu->Items()->Items(i)->Caption());
            // The earlier expense, then the payees' group (a title and its entry).
            EXPECT_EQ(captions, (std::vector<std::u16string>{u"Bread", u"-", u"Brewery"}));
            EXPECT_EQ(e.MenuEntryIds[0], breadId);
            EXPECT_EQ(e.MenuIconEntryIds[0], food);
            // The choice ran after the menu closed: a new line with no amounts takes
            // the earlier one's, net of its tax, and its entries.
            const TTransaction& line = e.Model.Lines()[0];
            EXPECT_EQ(line.description, u"Bread");
            EXPECT_EQ(line.tags.categoryId, food);
            EXPECT_EQ(line.tags.familyMemberId, mother);
            EXPECT_EQ(line.tags.payeeId, grocer);
            EXPECT_EQ(line.tags.projectId, house);
            EXPECT_EQ(line.customText1, u"receipt");
            EXPECT_DOUBLE_EQ(line.sourceAmount, 20);
            EXPECT_DOUBLE_EQ(line.tax, 2);
            EXPECT_DOUBLE_EQ(line.quantity, 4);
            EXPECT_EQ(line.sourceAccountId, cash); // the line keeps its account
            EXPECT_EQ(e.EdValueEdit->Text(), u"20.00");
            Cancel()(e);
        },
        false, cash, 0);
}

TEST_F(SplitHistory, WhatAnEarlierDescriptionFillsIntoALine)
{
    TTransaction source = Expense(bank, 22, u"Bread", 2);
    source.tags.categoryId = fruit;
    source.tags.familyMemberId = mother;
    source.tags.payeeId = grocer;
    source.quantity = 4;
    source.customText1 = u"receipt";
    const uint64_t id = Earlier(source, 1);
    struct Case {
        const char* what;
        TTransaction line;
        std::vector<int> hiddenColumns;
        std::u16string splitCustom1;
        double amount, tax, quantity;
        uint64_t family, payee;
        std::u16string custom1;
    };
    TTransaction withAmount = Expense(cash, 9);
    withAmount.tags.payeeId = house; // a payee of its own stays
    TTransaction transfer = Transfer(cash, wallet, 0, 0);
    const Case cases[] = {
        {"a new line takes everything", Expense(cash, 0), {}, u"", 20, 2, 4, mother, grocer, u""},
        {"a line with an amount keeps it and its payee", withAmount, {}, u"", 9, 0, 4, mother, house, u""},
        {"without the tax column: the amount as stored", Expense(cash, 0), {scTax}, u"", 22, 0, 4, mother, grocer,
         u""},
        {"without quantity and price columns: the quantity stays", Expense(cash, 0), {scQuantity, scPrice}, u"", 20,
         2, 1, mother, grocer, u""},
        {"without the family column: none", Expense(cash, 0), {scFamilyMember}, u"", 20, 2, 4, 0, grocer, u""},
        {"a transfer keeps its quantity", transfer, {}, u"", 20, 2, 1, mother, grocer, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int col = 0; col < kSplitGridColumnCount; ++col)
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(col),
                                              (col == 1 || col > 8) ? (col == 11 ? 1 : 0) : 1);
        for (int col : c.hiddenColumns)
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(col), 0);
        const uint64_t split = StoreSplit(cash, {c.line});
        Run(
            [&](TFormBatchTransactions& e) {
                e.EdCustom1->SetText(c.splitCustom1);
                e.MenuEntryIds[3] = id;
                e.QuickExpenseMenuItemClick(3);
                const TTransaction& l = e.Model.Lines()[0];
                EXPECT_EQ(l.description, u"Bread");
                EXPECT_EQ(l.tags.categoryId, fruit);
                EXPECT_DOUBLE_EQ(l.sourceAmount, c.amount);
                EXPECT_DOUBLE_EQ(l.tax, c.tax);
                EXPECT_DOUBLE_EQ(l.quantity, c.quantity);
                EXPECT_EQ(l.tags.familyMemberId, c.family);
                EXPECT_EQ(l.tags.payeeId, c.payee);
                // The line's own custom text is taken while the split's own is empty.
                EXPECT_EQ(l.customText1, u"receipt");
                Cancel()(e);
            },
            false, 0, split);
    }
    // The split's own custom field #1 filled: the line's stays.
    const uint64_t split = StoreSplit(cash, {Expense(cash, 0)});
    Run(
        [&](TFormBatchTransactions& e) {
            EXPECT_EQ(e.EdCustom1->Text(), u"one");
            e.MenuEntryIds[3] = id;
            e.QuickExpenseMenuItemClick(3);
            EXPECT_EQ(e.Model.Lines()[0].customText1, u"");
            // On the totals row nothing happens.
            e.TransactionsGrid->SetSelection(TGridRect{3, 2, 3, 2});
            e.Model.Lines()[0].description.clear();
            e.QuickExpenseMenuItemClick(3);
            EXPECT_EQ(e.Model.Lines()[0].description, u"");
            Cancel()(e);
        },
        false, 0, split);
}

TEST_F(SplitHistory, ADirectoryEntryGoesIntoItsPlaceAndTheDescriptionEmpties)
{
    TTransaction tagged = Income(cash, 5, u"Typed");
    tagged.tags.tagIds = {urgent};
    const uint64_t split = StoreSplit(cash, {tagged});
    Run(
        [&](TFormBatchTransactions& e) {
            const TTransaction& l = e.Model.Lines()[0];
            auto choose = [&](uint64_t id) {
                e.Model.Lines()[0].description = u"Typed";
                e.MenuEntryIds[2] = id;
                e.QuickExpenseMenuItemClick2(2);
                EXPECT_EQ(l.description, u"");
            };
            choose(fruit); // an expense category: the income line becomes an expense line
            EXPECT_EQ(l.tags.categoryId, fruit);
            EXPECT_EQ(std::make_pair(l.sourceAccountId, l.targetAccountId), std::make_pair(cash, uint64_t{0}));
            EXPECT_DOUBLE_EQ(l.targetAmount, 5); // the amounts stay where they were
            choose(salary);
            EXPECT_EQ(std::make_pair(l.sourceAccountId, l.targetAccountId), std::make_pair(uint64_t{0}, cash));
            choose(grocer);
            EXPECT_EQ(l.tags.payeeId, grocer);
            EXPECT_EQ(l.tags.categoryId, salary);
            choose(mother);
            EXPECT_EQ(l.tags.familyMemberId, mother);
            choose(house);
            EXPECT_EQ(l.tags.projectId, house);
            choose(urgent); // already there
            EXPECT_EQ(l.tags.tagIds, std::vector<uint64_t>{urgent});
            choose(weekly);
            EXPECT_EQ(l.tags.tagIds, (std::vector<uint64_t>{urgent, weekly}));
            choose(cash); // an account is no directory entry: only the description goes
            EXPECT_EQ(l.tags.payeeId, grocer);
            Cancel()(e);
        },
        false, 0, split);
}

TEST_F(SplitHistory, SeventeenMatchesThenMoreAndEveryMatchOnRequest)
{
    for (int i = 0; i < 18; ++i)
        Earlier(Expense(cash, 1, u"Item " + rtl::IntToText(100 + i).substr(1)), i);
    Run(
        [&](TFormBatchTransactions& e) {
            Settle();
            // Eighteen earlier descriptions: seventeen, then "...".
            hooks::PickPopupItem(u"QExpence_More");
            hooks::PickPopupItem(u""); // the second menu, with every match
            e.EdTransactionName->SetText(u"item");
            Settle();
            EXPECT_EQ(e.QuickExpensesMenu->Items()->Count(), 18); // all, no "..." again
            EXPECT_EQ(e.QuickExpensesMenu->FindItem(u"QExpence_More"), nullptr);
            EXPECT_FALSE(e.ShowAllMatches); // the next search is limited again
            // Seventeen: all of them and no "...".
            hooks::PickPopupItem(u"");
            e.EdTransactionName->SetText(u"item 0");
            Settle();
            EXPECT_EQ(e.QuickExpensesMenu->Items()->Count(), 10); // Item 00 .. Item 09
            hooks::PickPopupItem(u"");
            e.EdTransactionName->SetText(u"item");
            Settle();
            EXPECT_EQ(e.QuickExpensesMenu->Items()->Count(), 18);
            EXPECT_NE(e.QuickExpensesMenu->FindItem(u"QExpence_More"), nullptr);
            EXPECT_EQ(e.QuickExpensesMenu->FindItem(u"QExpence_16")->Caption(), u"Item 16");
            Cancel()(e);
        },
        false, cash, 0);
}

TEST_F(SplitHistory, ANewSearchReplacesTheRunningOneAndAClosedWindowShowsNothing)
{
    Earlier(Expense(cash, 1, u"Apple"), 1);
    Earlier(Expense(cash, 1, u"Apricot"), 2);
    Run(
        [&](TFormBatchTransactions& e) {
            Settle();
            // Two keystrokes before any search ended: only the second one's menu.
            TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
            e.EdTransactionName->SetText(u"A");
            TSearchHistoryThread* first = e.SearchThread.Get();
            ASSERT_NE(first, nullptr);
            TSearchHistoryThread::PauseMs = 0;
            e.EdTransactionName->SetText(u"Apr");
            EXPECT_NE(e.SearchThread.Get(), first);
            hooks::PickPopupItem(u"");
            Settle();
            ASSERT_EQ(e.QuickExpensesMenu->Items()->Count(), 1);
            EXPECT_EQ(e.QuickExpensesMenu->Items()->Items(0)->Caption(), u"Apricot");
            EXPECT_EQ(e.SearchCount, 2);
            // Clearing the text cancels and shows nothing.
            TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
            e.EdTransactionName->SetText(u"Ap");
            e.EdTransactionName->SetText(u"");
            EXPECT_EQ(e.SearchThread.Get(), nullptr);
            Settle();
            // The right button on the totals row: nothing; on a line: every earlier
            // description of its kind, without groups.
            e.TransactionsGrid->SetSelection(TGridRect{3, 2, 3, 2});
            e.EdDescriptionRightButtonClick();
            EXPECT_EQ(e.SearchThread.Get(), nullptr);
            e.SelectRow(1);
            TSearchHistoryThread::PauseMs = 0;
            hooks::PickPopupItem(u"");
            e.EdDescriptionRightButtonClick();
            Settle();
            EXPECT_EQ(e.QuickExpensesMenu->Items()->Count(), 2);
            // Typing on the totals row starts nothing and stores nothing.
            e.TransactionsGrid->SetSelection(TGridRect{3, 2, 3, 2});
            e.EdTransactionName->SetText(u"Apple");
            EXPECT_EQ(e.SearchThread.Get(), nullptr);
            EXPECT_EQ(e.Model.Lines()[0].description, u"");
            // A search still running when the window closes shows nothing.
            e.SelectRow(1);
            TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
            e.EdTransactionName->SetText(u"Apple");
            EXPECT_NE(e.SearchThread.Get(), nullptr);
            Cancel()(e);
        },
        false, cash, 0);
    TSearchHistoryThread::PauseMs = 0;
    Settle(); // no menu: no answer was queued
}

TEST_F(SplitHistory, TypingGoesOnWhileTheMenuIsOpen)
{
    Earlier(Expense(cash, 1, u"Coffee"), 1);
    Earlier(Expense(cash, 1, u"Cola"), 2);
    Run(
        [&](TFormBatchTransactions& e) {
            Settle();
            e.EdTransactionName->SetFocus();
            hooks::TypeIntoPopupMenu(u"f");
            hooks::PickPopupItem(u"");
            hooks::TypeText(*e.EdTransactionName, u"Co");
            Settle();
            EXPECT_EQ(e.EdTransactionName->Text(), u"Cof");
            ASSERT_EQ(e.QuickExpensesMenu->Items()->Count(), 1);
            EXPECT_EQ(e.QuickExpensesMenu->Items()->Items(0)->Caption(), u"Coffee");
            Cancel()(e);
        },
        false, cash, 0);
}

TEST_F(SplitHistory, AClickBesideTheMenuReachesTheControlClicked)
{
    Earlier(Expense(cash, 1, u"Coffee"), 1);
    Run(
        [&](TFormBatchTransactions& e) {
            Settle();
            int presses = 0;
            e.EdComment->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
            hooks::ClickOutsidePopupMenu(*e.EdComment, 5, 5);
            hooks::TypeText(*e.EdTransactionName, u"Co");
            Settle();
            EXPECT_EQ(presses, 1) << "the menu closed and the click went on to the comment";
            Cancel()(e);
        },
        false, cash, 0);
}

// On the desktop, with the list of earlier descriptions open below a line's description,
// Tab and Shift+Tab leave the description as they do without the list: "Milk" Tab Tab
// "4" gives the line the description "Milk" and the price 4 (not "Milk4" and 0.00).
// Escape closes the list and Enter walks into it; the focus stays in the description.
// None of them chooses an entry.
TEST_F(SplitHistory, OnTheDesktopTabLeavesTheDescriptionWithTheListOpen)
{
    Earlier(Expense(cash, 3, u"Milk"), 1);
    const auto check = [&](TFormBatchTransactions& e, const editing_test::ListKeyCase& k) {
        Settle(); // the lists are loaded
        hooks::TDesktopSession desktop;
        ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
        TMyEdit& name = *e.EdTransactionName;
        // Without the list: where the key takes the focus from the description.
        ASSERT_TRUE(DesktopClickInto(name));
        hooks::DesktopKey(k.key, k.shift);
        DesktopPump();
        TWinControl* const without = k.leaves ? e.FocusedControl() : &name;
        ASSERT_NE(without, nullptr);

        ASSERT_TRUE(DesktopClickInto(name));
        bool leftOpen = false;
        ASSERT_TRUE(DesktopKeyIntoList(e, *e.QuickExpensesMenu, u"Milk", k.key, k.shift, leftOpen));
        EXPECT_EQ(leftOpen, k.leftOpen);
        EXPECT_EQ(e.FocusedControl(), without);
        const TTransaction& line = e.Model.Lines()[0];
        EXPECT_EQ(line.description, u"Milk");
        EXPECT_EQ(line.sourceAmount, 0) << "no earlier entry chosen";
        if (k.key == VK_TAB && !k.shift) {
            hooks::DesktopKey(VK_TAB);
            DesktopPump();
            ASSERT_EQ(e.FocusedControl(), e.EdPriceEdit);
            hooks::DesktopType(u"4");
            DesktopPump();
            EXPECT_EQ(line.description, u"Milk");
            EXPECT_DOUBLE_EQ(line.sourceAmount, 4);
        }
    };
    for (const editing_test::ListKeyCase& k : editing_test::kListKeyCases) {
        SCOPED_TRACE(k.name);
        Run(
            [&](TFormBatchTransactions& e) {
                check(e, k);
                Cancel()(e);
            },
            false, cash, 0);
    }
}

// On the desktop, a line's list of earlier descriptions that comes after the user
// moved on is not shown: "Wee" Tab Tab "7" typed before the search of "Wee" ends
// leaves the list closed, the description "Wee" and the price 7, and the focus in the
// price (a late list opened below the description and took the next keys, Down and
// Return filling the line and sending the focus back). The search waits for the
// history lock until the keys have arrived, so no key outruns it by time; still in the
// description, the same search shows its list; moved on to the next line's description
// (Down), it shows none below the other line.
TEST_F(SplitHistory, OnTheDesktopAListThatComesAfterTheFocusMovedOnIsNotShown)
{
    Earlier(Expense(cash, 3, u"Weekly groceries"), 1);
    struct Case {
        const char* name;
        std::vector<WORD> keys; // after "Wee"
        const char16_t* typed;  // then typed
        bool shown;
        bool twoLines = false; // Insert, Up first: a second line below the first
    };
    const Case cases[] = {
        {"Tab, Tab, 7: in the price", {VK_TAB, VK_TAB}, u"7", false},
        {"Tab: in the next field", {VK_TAB}, u"", false},
        {"Down: in the next line's description", {VK_DOWN}, u"", false, true},
        {"still in the description", {}, u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InTheDescriptionOnTheDesktop([&](TFormBatchTransactions& e, TMyEdit& name) {
            if (c.twoLines) {
                hooks::DesktopKey(VK_INSERT);
                ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return e.Model.LineCount() == 2; }));
                hooks::DesktopKey(VK_UP);
                ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return e.SelectedRow() == 1; }));
            }
            int shown = 0;
            e.QuickExpensesMenu->OnPopup = [&shown](TObject*) { ++shown; };
            hooks::DesktopKeyWhenMenuShows(VK_ESCAPE);
            TWinControl* field = nullptr;
            {
                std::lock_guard<std::mutex> busy(HistoryLock());
                hooks::DesktopType(u"Wee");
                for (WORD key : c.keys)
                    hooks::DesktopKey(key);
                hooks::DesktopType(c.typed);
                ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] {
                    field = e.FocusedControl();
                    return e.Model.Lines()[0].description == u"Wee" && field != nullptr &&
                           (field == &name) == (c.keys.empty() || c.twoLines) &&
                           e.SelectedRow() == (c.twoLines ? 2 : 1) &&
                           (c.typed[0] == 0 || dynamic_cast<TEdit*>(field)->Text() == c.typed);
                }));
            }
            ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
            DesktopPump();
            DesktopPump();
            EXPECT_EQ(shown, c.shown ? 1 : 0);
            EXPECT_EQ(e.FocusedControl(), field) << "the focus stays where the keys took it";
            const TTransaction& line = e.Model.Lines()[0];
            EXPECT_EQ(line.description, u"Wee");
            EXPECT_DOUBLE_EQ(line.sourceAmount, c.typed[0] == u'7' ? 7 : 0);
            e.QuickExpensesMenu->OnPopup = nullptr;
        });
    }
}

// On the desktop, Down and Return accept a line's earlier description as in the
// transaction editor: the focus moves on to the line's amount (the price, or the
// amount where the price column is hidden) with its text selected, so "5" typed next
// is the amount and the description stays "Weekly groceries" (not "5Weekly
// groceries", typed at the caret left at the description's start).
TEST_F(SplitHistory, OnTheDesktopTypingAfterAcceptingADescriptionGoesIntoTheAmount)
{
    Earlier(Expense(cash, 3, u"Weekly groceries"), 1);
    for (const bool priceShown : {true, false}) {
        SCOPED_TRACE(priceShown ? "the price shown" : "the price hidden");
        GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_3", priceShown ? 1 : 0);
        InTheDescriptionOnTheDesktop([&](TFormBatchTransactions& e, TMyEdit& name) {
            bool leftOpen = false;
            hooks::DesktopKeysWhenMenuShows({VK_DOWN, VK_RETURN}, &leftOpen);
            hooks::DesktopType(u"Wee");
            const TTransaction& line = e.Model.Lines()[0];
            TEdit* const amount = priceShown ? e.EdPriceEdit : e.EdValueEdit;
            // The line filled once the list closed, and the window's focus back.
            ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] {
                return line.description == u"Weekly groceries" && e.FocusedControl() != nullptr;
            }));
            EXPECT_FALSE(leftOpen);
            EXPECT_EQ(e.FocusedControl(), amount);
            EXPECT_EQ(amount->SelLength(), static_cast<int>(amount->Text().size())) << "its text selected";
            hooks::DesktopType(u"5");
            ASSERT_TRUE(testing_support::PumpUntil(
                DesktopPump, [&] { return line.sourceAmount == 5 || line.description != u"Weekly groceries"; }));
            EXPECT_DOUBLE_EQ(line.sourceAmount, 5);
            EXPECT_EQ(line.description, u"Weekly groceries");
            EXPECT_EQ(name.Text(), u"Weekly groceries");
        });
    }
}

// ---- attached files and the extra fields' names ----------------------------------------------

TEST_F(SplitHistory, AttachedFilesAndExtraFieldNames)
{
    const uint64_t split = StoreSplit(cash, {Expense(cash, 5)});
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            EXPECT_EQ(e.FrameFileSelector1->FileCount(), 1);
            EXPECT_EQ(e.FilesPanel->Caption(), u"Files (1)");
            e.FrameFileSelector1->AddFile(u"/home/ann/photo.jpg");
            e.FrameFileSelector1->RefreshList();
            hooks::DrainMessages();
            EXPECT_EQ(e.FilesPanel->Caption(), u"Files (2)");
            EXPECT_EQ(e.FilesPanel->ClientHeight(), e.FrameFileSelector1->GetContentHeight());
            // Expanding the files panel folds the others.
            e.FilesPanel->SetCollapsed(false);
            EXPECT_TRUE(e.BasicSettingsPanel->Collapsed());
            EXPECT_TRUE(e.ExtraFieldsPanel->Collapsed());
            // The names of the extra fields: the dialog, then captions and grid.
            hooks::AnswerModal([](TForm& f) {
                auto& dialog = dynamic_cast<TCustomFieldsForm&>(f);
                dialog.CustomFieldsFrame1->EdCustom1Name->SetText(u"Receipt");
                dialog.CustomFieldsFrame1->EdCustom2Name->SetText(u"Paid");
                dialog.CustomFieldsFrame1->EdCustom3Name->SetText(u"Shop");
                dialog.BtOk->Click();
            });
            e.BtSetCustomFields->Click();
            EXPECT_EQ(e.LbCustom1->Caption(), u"Receipt");
            EXPECT_EQ(e.CBCustom1->Caption(), u"Paid");
            EXPECT_EQ(e.LbCustom2->Caption(), u"Shop");
            EXPECT_EQ(e.ColumnCaption(scCustom1), u"Receipt");
            EXPECT_EQ(e.ColumnCaption(scCustom2), u"Paid");
            EXPECT_EQ(e.ColumnCaption(scCustom3), u"Shop");
            Ok()(e);
        },
        false, 0, split));
    EXPECT_EQ(StoredSplit(split).files, u"/home/ann/receipt.pdf;/home/ann/photo.jpg;");
}

} // namespace
