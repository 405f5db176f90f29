// What the user does to the lines of the split editor: the actions on every kind of
// row, their keys, the check-box field, the calculator of the value edits, the transfer
// dialog, the directory menus with their picker, and the tax and discount menu.
#include "directories/CategoriesFrame.h"
#include "directories/TypesForms.h"
#include "editing/SplitEditor.h"
#include "editing/TransferInfo.h"
#include "platform/rtl/Text.h"
#include "shell/Calculator.h"
#include "tests/editing/SplitFixture.h"

using namespace vcl;
using kelbo::TTransaction;

namespace {

// Fixture for the split editor's actions; each test stores the lines it needs with StoreSplit,
// puts the id in split, and then drives the open editor through Open.
class SplitActions : public editing_test::SplitTest {
protected:
    // Id of the split Open edits; the first case of ActionsOnEachKindOfRow leaves it at 0 and gets
    // an editor that starts with one line of its own.
    uint64_t split = 0;

    // Opens the editor on split in cash, runs the test's answer on it, then applies Cancel()'s
    // answer, so every test closes the editor the same way whatever it changed.
    void Open(const Answer& answer)
    {
        Run(
            [&](TFormBatchTransactions& e) {
                e.SetBounds(0, 0, 2300, 560); // every column in view
                answer(e);
                Cancel()(e);
            },
            false, cash, split);
    }
    // Index of the grid column whose id is id, or -1 if there is none; the search starts at index
    // 2, so the first two ColumnIds entries never match. Header clicks below pass this index to
    // TransactionsGridFixedCellClick, so a column that is not shown would give -1.
    static int GridColumnOf(const TFormBatchTransactions& e, int id)
    {
        for (size_t i = 2; i < e.ColumnIds.size(); ++i)
            if (e.ColumnIds[i] == id)
                return static_cast<int>(i);
        return -1;
    }
    // The calculator's next showing types the keys and confirms (or cancels).
    static void Calculate(const std::u16string& keys, bool confirm = true, const std::u16string& expectedStart = u"")
    {
        // Registers the answer for the next modal form, so it must come before the click or key
        // that shows the calculator; the lambda copies keys and the flags because it runs later.
        hooks::AnswerModal([keys, confirm, expectedStart](TForm& f) {
            auto& calc = dynamic_cast<TFormCalculator&>(f);
            // An empty expectedStart skips the check, for calls that open the calculator from a
            // button and not from an operator key.
            if (!expectedStart.empty()) {
                EXPECT_EQ(calc.LastLine(), expectedStart);
            }
            for (char16_t k : keys)
                calc.HandleKey(k);
            if (!confirm) {
                calc.BtCancel->Click();
                return;
            }
            // A second OK is clicked only when the first one left ModalResult at mrNone, so the
            // helper works whether the form closes on the first or the second OK.
            calc.BtOK->Click();
            if (f.ModalResult() == mrNone)
                calc.BtOK->Click();
        });
    }
};

// ---- the actions ---------------------------------------------------------------------------

TEST_F(SplitActions, ActionsOnEachKindOfRow)
{
    // Each case sets up lines, selects a row, runs one action, then checks the line count, the
    // grid rows, the selection and whether OK is enabled.
    enum Action { kNew, kDelete, kCopy };
    struct Case {
        const char* what;
        std::vector<TTransaction> lines;
        // Row 0 is the header, rows 1 to n the lines and row n + 1 the totals, so with two lines
        // row 3 is the totals row.
        int row; // selected before the action
        Action action;
        // The grid always has two rows more than the model has lines, as the RowCount check below
        // asserts.
        int lines_after;
        int selected_after;
        bool ok;
    };
    const Case cases[] = {
        {"new without lines", {}, 1, kNew, 1, 1, true},
        {"new after a transfer", {Transfer(cash, wallet, 1, 2)}, 1, kNew, 2, 2, true},
        {"delete on the header", {Expense(cash, 1), Expense(cash, 2)}, 0, kDelete, 2, 0, true},
        {"delete on the totals", {Expense(cash, 1), Expense(cash, 2)}, 3, kDelete, 2, 3, true},
        {"delete the middle line", {Expense(cash, 1), Expense(cash, 2), Expense(cash, 3)}, 2, kDelete, 2, 2, true},
        {"delete the only line", {Expense(cash, 1)}, 1, kDelete, 0, 1, false},
        {"copy the first of three", {Expense(cash, 1, u"A"), Expense(cash, 2), Expense(cash, 3)}, 1, kCopy, 4, 4,
         true},
        {"copy on the totals", {Expense(cash, 1)}, 2, kCopy, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty case stores nothing and opens a new split (split 0); any other case stores its
        // lines first.
        split = c.lines.empty() ? 0 : StoreSplit(cash, c.lines);
        Open([&](TFormBatchTransactions& e) {
            // The new split starts with a line, and the case expects the action to run on no lines
            // at all, so that line is deleted first.
            if (c.lines.empty())
                e.DeleteExecute(); // a new split's first line goes
            // Selects one cell in column 3 of the case's row, so the action sees that row as the
            // current one.
            e.TransactionsGrid->SetSelection(TGridRect{3, c.row, 3, c.row});
            switch (c.action) {
            case kNew: e.NewExecute(); break;
            case kDelete: e.DeleteExecute(); break;
            case kCopy: e.CopyExecute(); break;
            }
            EXPECT_EQ(e.Model.LineCount(), c.lines_after);
            EXPECT_EQ(e.TransactionsGrid->RowCount(), c.lines_after + 2);
            EXPECT_EQ(e.SelectedRow(), c.selected_after);
            // OK is disabled only when no line is left, as in "delete the only line"; deleting on
            // the header or the totals deletes nothing.
            EXPECT_EQ(e.FrameAccessRestrictions1->BtOk->Enabled(), c.ok);
            const kelbo::TTransactions& lines = e.Model.Lines();
            // A new line in a new split gets the split's account as its source and no target, so
            // it is an expense.
            if (std::string(c.what) == "new without lines") {
                EXPECT_EQ(std::make_pair(lines[0].sourceAccountId, lines[0].targetAccountId),
                          std::make_pair(cash, uint64_t{0}));
            }
            // A new line after a transfer takes the same two accounts as that transfer.
            if (std::string(c.what) == "new after a transfer") {
                EXPECT_EQ(std::make_pair(lines[1].sourceAccountId, lines[1].targetAccountId),
                          std::make_pair(cash, wallet));
            }
            // With 1, 2, 3 stored and row 2 deleted, the line of 3 moves up to index 1 and the
            // selection stays on row 2.
            if (std::string(c.what) == "delete the middle line") {
                EXPECT_DOUBLE_EQ(lines[1].sourceAmount, 3);
            }
            // The copy is appended at the end (index 3, row 4) and selected, while the copied line
            // stays first.
            if (std::string(c.what) == "copy the first of three") {
                EXPECT_EQ(lines[3].description, u"A");
                // A line of its own: the save adds it under a new id; the original keeps its own.
                EXPECT_EQ(lines[3].Id(), 0u);
                EXPECT_NE(lines[0].Id(), 0u);
            }
        });
    }
}

TEST_F(SplitActions, KeysOfTheActions)
{
    // Two lines, A and B, so the copy below can be told apart by its description.
    split = StoreSplit(cash, {Expense(cash, 1, u"A"), Expense(cash, 2, u"B")});
    Open([&](TFormBatchTransactions& e) {
        e.SelectRow(1);
        // Insert adds a line: 2 becomes 3.
        hooks::PressKey(*e.EdValueEdit, VK_INSERT);
        EXPECT_EQ(e.Model.LineCount(), 3);
        e.SelectRow(1);
        // Alt+C copies the line on row 1 (A) to the end, giving 4 lines with A last.
        hooks::PressKey(*e.EdValueEdit, 'C', ssAlt);
        EXPECT_EQ(e.Model.LineCount(), 4);
        EXPECT_EQ(e.Model.Lines()[3].description, u"A");
        // Shift+Delete removes one line again, back to 3.
        hooks::PressKey(*e.EdValueEdit, VK_DELETE, ssShift);
        EXPECT_EQ(e.Model.LineCount(), 3);
        // Esc leaves the line editor for the grid and closes nothing; Enter clicks nothing.
        hooks::PressKey(*e.EdValueEdit, VK_ESCAPE);
        hooks::PressKey(*e.EdValueEdit, VK_RETURN);
        EXPECT_EQ(e.ModalResult(), mrNone);
        EXPECT_EQ(e.ActiveControl(), e.TransactionsGrid);
    });
}

TEST_F(SplitActions, TheCheckBoxField)
{
    // The setting is written before Open; the header click below needs GridColumnOf to find
    // scCustom2 among the grid's columns.
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_12", 1);
    split = StoreSplit(cash, {Expense(cash, 1), Expense(cash, 2), Expense(cash, 3)});
    Open([&](TFormBatchTransactions& e) {
        auto checks = [&] {
            std::vector<int> v;
            for (const TTransaction& l : e.Model.Lines())
                v.push_back(l.customCheck);
            return v;
        };
        // PickPopupItem queues the item the next popup will choose, so it must precede the header
        // click that shows the popup.
        hooks::PickPopupItem(u"BtCheck");
        // Checking from the header sets customCheck to 1 on every line.
        e.TransactionsGridFixedCellClick(GridColumnOf(e, scCustom2), 0);
        EXPECT_EQ(checks(), (std::vector<int>{1, 1, 1}));
        e.SelectRow(2);
        // The button toggles only the selected line: row 2 is line index 1, which goes from 1 to
        // 0.
        e.BtCustom2Button->Click();
        EXPECT_EQ(checks(), (std::vector<int>{1, 0, 1}));
        hooks::PickPopupItem(u"BtUncheck");
        e.TransactionsGridFixedCellClick(GridColumnOf(e, scCustom2), 0);
        EXPECT_EQ(checks(), (std::vector<int>{0, 0, 0}));
        // Space on the button clicks it.
        hooks::PressKey(*e.BtCustom2Button, VK_SPACE);
        EXPECT_EQ(checks(), (std::vector<int>{0, 1, 0}));
    });
}

// ---- the calculator ------------------------------------------------------------------------

TEST_F(SplitActions, TheCalculatorOfTheValueEdits)
{
    // Amount 10 over quantity 2 gives the price 5 that the edits below keep.
    TTransaction line = Expense(cash, 10);
    line.quantity = 2;
    split = StoreSplit(cash, {line});
    Open([&](TFormBatchTransactions& e) {
        const TTransaction& l = e.Model.Lines()[0];
        // The amount's button: 42 confirmed and stored; as the first edit of a line
        // whose quantity is not 1 it works out the quantity (42 / 5).
        Calculate(u"42");
        e.EdValueEdit->ClickRightButton();
        EXPECT_DOUBLE_EQ(l.sourceAmount, 42);
        EXPECT_EQ(e.EdValueEdit->Text(), u"42.00");
        // Quantity 8.4 is 42 / 5, with the price kept at 5 from the stored 10 / 2.
        EXPECT_DOUBLE_EQ(l.quantity, 8.4);
        EXPECT_EQ(e.EdQuantityEdit->Text(), u"8.4");
        EXPECT_EQ(e.EdPriceEdit->Text(), u"5.00");
        // Cancelled: nothing changes.
        Calculate(u"7", false);
        e.EdTaxEdit->ClickRightButton();
        EXPECT_DOUBLE_EQ(l.tax, 0);
        // An operator key starts the calculator on the value with that operation.
        e.EdValueEdit->SetSelStart(2);
        // The calculator then gets 8 and "=": 42 + 8 gives 50.
        Calculate(u"8=", true, u"+");
        hooks::TypeText(*e.EdValueEdit, u"+");
        EXPECT_DOUBLE_EQ(l.sourceAmount, 50);
        EXPECT_EQ(e.EdValueEdit->Text(), u"50.00"); // the key itself was swallowed
        // The amount was edited again, so the quantity is worked out once more: 50 / 5 = 10.
        EXPECT_DOUBLE_EQ(l.quantity, 10);
        // "-" at the start of an amount is a minus sign, no calculator.
        e.EdTaxEdit->SetText(u"");
        hooks::TypeText(*e.EdTaxEdit, u"-3");
        EXPECT_DOUBLE_EQ(l.tax, -3);
        // In the quantity "-" always opens the calculator.
        e.EdQuantityEdit->SetSelStart(0);
        // Starting from "-", the keys 1 and "=" make 10 - 1 = 9.
        Calculate(u"1=", true, u"-");
        hooks::TypeText(*e.EdQuantityEdit, u"-");
        EXPECT_EQ(e.EdQuantityEdit->Text(), u"9");
        EXPECT_DOUBLE_EQ(l.quantity, 9);
        // The amount keeps 50 after the quantity edit.
        EXPECT_DOUBLE_EQ(l.sourceAmount, 50);
        // Space in a value edit opens the calculator instead of typing a space.
        Calculate(u"4");
        hooks::PressKey(*e.EdTaxEdit, VK_SPACE);
        EXPECT_DOUBLE_EQ(l.tax, 4);
        // A result that is no finite number is not stored; the field keeps its value.
        hooks::AnswerModal([](TForm& f) {
            auto& calc = dynamic_cast<TFormCalculator&>(f);
            // Memory is static and outlives this calculator, which is why it is set back to 0
            // right after the click.
            TFormCalculator::Memory() = 1e308;
            calc.BtMRestoreClick();
            calc.OperatorClick(2);
            calc.HandleKey(u'9');
            calc.BtOK->Click();
            if (f.ModalResult() == mrNone)
                calc.BtOK->Click();
        });
        // The value stays 50 and its text 50.00, as the existing comment above the answer says.
        e.EdValueEdit->ClickRightButton();
        TFormCalculator::Memory() = 0;
        EXPECT_DOUBLE_EQ(l.sourceAmount, 50);
        EXPECT_EQ(e.EdValueEdit->Text(), u"50.00");
    });
}

TEST_F(SplitActions, TheTransferDialogSetsBothSidesOfATransferLine)
{
    // A transfer line from cash to bank, so the transfer button is shown on it.
    split = StoreSplit(cash, {Transfer(cash, bank, 10, 10)});
    std::u16string arriving;
    Open([&](TFormBatchTransactions& e) {
        e.SelectRow(1);
        ASSERT_TRUE(e.BtTransferButton->Visible());
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormTransferInfo&>(f);
            // The wallet is chosen by its position in the dialog's own account list, which need
            // not match any order in the test.
            for (size_t i = 0; i < d.Accounts().size(); ++i)
                if (d.Accounts()[i].Id() == wallet)
                    hooks::ChooseItem(*d.CBToAccount, static_cast<int>(i));
            d.EdFromAmount->SetText(u"30");
            // Records the amount in that the dialog shows after 30 is typed, to compare it with
            // what the line stores.
            arriving = d.EdToAmount->Text();
            d.BtOk->Click();
        });
        e.BtTransferButton->Click();
        const TTransaction& l = e.Model.Lines()[0];
        EXPECT_EQ(std::make_pair(l.sourceAccountId, l.targetAccountId), std::make_pair(cash, wallet));
        EXPECT_DOUBLE_EQ(l.sourceAmount, 30);
        const double in = l.targetAmount;
        EXPECT_EQ(e.EdValueEdit->Text(), u"30.00");
        // The dialog's amount in equals the stored targetAmount as the database formats it for the
        // wallet.
        EXPECT_EQ(arriving, e.Database->FormatAccountAmount(in, wallet, false));
        // The button shows the outgoing 30 as negative.
        EXPECT_EQ(e.BtTransferButton->Caption(), u"-30.00");
        // Cancelled: the line stays.
        hooks::AnswerModal([](TForm& f) { dynamic_cast<TFormTransferInfo&>(f).BtCancel->Click(); });
        e.BtTransferButton->Click();
        // Cancelling leaves the amount in as the first dialog set it.
        EXPECT_DOUBLE_EQ(l.targetAmount, in);
        // Not on a line: no dialog.
        e.TransactionsGrid->SetSelection(TGridRect{3, 2, 3, 2});
        // The handler is called directly because the button is not expected on that row.
        e.BtTransferButtonClick();
    });
}

// ---- the directory menus -------------------------------------------------------------------

TEST_F(SplitActions, DirectoryMenusForOneLineAndForAll)
{
    // The setting is written before Open, as in TheCheckBoxField.
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_9", 1);
    split = StoreSplit(cash, {Expense(cash, 1), Income(cash, 2), Transfer(cash, wallet, 3, 3)});
    const uint64_t nested = Category(u"Apples", fruit);
    Open([&](TFormBatchTransactions& e) {
        // The category button offers the line's own kind of categories.
        struct Kind {
            int row;
            bool salaryOffered, foodOffered;
        } kinds[] = {{1, false, true}, {2, true, false}, {3, true, true}};
        for (const Kind& k : kinds) {
            e.SelectRow(k.row);
            hooks::PickPopupItem(u"");
            e.BtCategoryButton->Click();
            EXPECT_EQ(e.CategoryMenu->FindItem(u"CatMenu_Item" + rtl::IntToText(salary)) != nullptr, k.salaryOffered)
                << k.row;
            EXPECT_EQ(e.CategoryMenu->FindItem(u"CatMenu_Item" + rtl::IntToText(food)) != nullptr, k.foodOffered)
                << k.row;
            // The button's menu works on one line, so all-lines mode stays off.
            EXPECT_FALSE(e.AllLinesMode);
        }
        // One line: a nested entry chosen by its submenu's head.
        e.SelectRow(1);
        // Choosing the root of Fruit's submenu picks Fruit itself, not one of its children.
        hooks::PickPopupItem(u"CatMenu_Root" + rtl::IntToText(fruit));
        e.BtCategoryButton->Click();
        // Only line index 0 (row 1) is changed; line index 1 keeps no category.
        EXPECT_EQ(e.Model.Lines()[0].tags.categoryId, fruit);
        EXPECT_EQ(e.Model.Lines()[1].tags.categoryId, 0u);
        EXPECT_EQ(e.BtCategoryButton->Caption(), u"Fruit");
        // The nested Apples entry is in the menu under Fruit.
        ASSERT_NE(e.CategoryMenu->FindItem(u"CatMenu_Item" + rtl::IntToText(nested)), nullptr);
        // From the header: every line, whatever its kind.
        hooks::PickPopupItem(u"CatMenu_Item" + rtl::IntToText(grocer));
        // A header click applies the choice to all lines.
        e.TransactionsGridFixedCellClick(GridColumnOf(e, scPayee), 0);
        for (const TTransaction& l : e.Model.Lines())
            EXPECT_EQ(l.tags.payeeId, grocer);
        hooks::PickPopupItem(u"CatMenu_Item" + rtl::IntToText(house));
        e.TransactionsGridFixedCellClick(GridColumnOf(e, scProject), 0);
        for (const TTransaction& l : e.Model.Lines())
            EXPECT_EQ(l.tags.projectId, house);
        hooks::PickPopupItem(u"CatMenu_Item" + rtl::IntToText(salary));
        // From the header even salary, an income category, is set on the expense and on the
        // transfer.
        e.TransactionsGridFixedCellClick(GridColumnOf(e, scCategory), 0);
        for (const TTransaction& l : e.Model.Lines())
            EXPECT_EQ(l.tags.categoryId, salary);
        // The button's menu again: one line only.
        e.SelectRow(2);
        hooks::PickPopupItem(u"CatMenu_Item" + rtl::IntToText(mother));
        // Row 2 is line index 1; the other line keeps no family member.
        e.BtFamilyButton->Click();
        EXPECT_EQ(e.Model.Lines()[1].tags.familyMemberId, mother);
        EXPECT_EQ(e.Model.Lines()[0].tags.familyMemberId, 0u);
        // A directory without entries: its first item alone, which opens the picker.
        db->BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(db->RemoveEntry(kelbo::kPartDirectories, house));
        // The menu is rebuilt directly, as nothing else has yet shown it since the removal.
        e.BuildDirectoryMenu(TFormBatchTransactions::kProjectMenu, true, kelbo::dkProjects);
        ASSERT_EQ(e.ProjectMenu->Items()->Count(), 1);
        EXPECT_EQ(e.ProjectMenu->Items()->Items(0)->Caption(), u"Select project");
    });
}

TEST_F(SplitActions, ThePickerWritesOnlyEntriesOfTheMenusDirectory)
{
    split = StoreSplit(cash, {Expense(cash, 1), Expense(cash, 2)});
    Open([&](TFormBatchTransactions& e) {
        e.SelectRow(1);
        // Each pick opens the expense root, which shows the picker; the answer loads kind's tree,
        // focuses id and confirms or cancels.
        auto pick = [&](uint64_t kind, uint64_t id, bool ok) {
            hooks::PickPopupItem(u"CatMenu_Root" + rtl::IntToText(kelbo::dkExpense));
            hooks::AnswerModal([kind, id, ok](TForm& f) {
                auto& picker = dynamic_cast<TFormSelectType&>(f);
                picker.FrameCategories1->Load(true, id, kind);
                picker.FrameCategories1->FocusEntry(id);
                f.SetModalResult(ok ? mrOk : mrCancel);
            });
            e.BtCategoryButton->Click();
        };
        // A confirmed expense category is written to line index 0.
        pick(kelbo::dkExpense, fruit, true);
        EXPECT_EQ(e.Model.Lines()[0].tags.categoryId, fruit);
        pick(kelbo::dkExpense, food, false); // cancelled
        EXPECT_EQ(e.Model.Lines()[0].tags.categoryId, fruit);
        // The picker was confirmed on a payee, which is no entry of the category menu's directory,
        // so the category stays fruit.
        pick(kelbo::dkPayees, grocer, true); // a payee from a category picker
        EXPECT_EQ(e.Model.Lines()[0].tags.categoryId, fruit);
        // Line index 1 is never selected here, so it keeps no category.
        EXPECT_EQ(e.Model.Lines()[1].tags.categoryId, 0u);
    });
}

TEST_F(SplitActions, Tags)
{
    // As with the other ShowColumns settings, written before Open.
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_10", 1);
    TTransaction tagged = Expense(cash, 1);
    // The first line starts with urgent, so picking it again shows that duplicates are not added.
    tagged.tags.tagIds = {urgent};
    split = StoreSplit(cash, {tagged, Expense(cash, 2)});
    const std::u16string urgentItem = u"CatMenu_Item" + rtl::IntToText(urgent);
    const std::u16string weeklyItem = u"CatMenu_Item" + rtl::IntToText(weekly);
    Open([&](TFormBatchTransactions& e) {
        // References into the model, so each check sees the lines as they are after the clicks.
        const TTransaction& first = e.Model.Lines()[0];
        const TTransaction& second = e.Model.Lines()[1];
        e.SelectRow(1);
        hooks::PickPopupItem(urgentItem); // already there: nothing changes
        e.BtTagButton->Click();
        EXPECT_EQ(first.tags.tagIds, std::vector<uint64_t>{urgent});
        hooks::PickPopupItem(weeklyItem); // another: added after
        e.BtTagButton->Click();
        // The new tag goes after the existing one.
        EXPECT_EQ(first.tags.tagIds, (std::vector<uint64_t>{urgent, weekly}));
        EXPECT_TRUE(second.tags.tagIds.empty());
        // From the header: every line.
        hooks::PickPopupItem(urgentItem);
        e.TransactionsGridFixedCellClick(GridColumnOf(e, scTag), 0);
        // The header adds urgent to the second line too.
        EXPECT_EQ(second.tags.tagIds, std::vector<uint64_t>{urgent});
        // "Select tags..." confirmed with nothing ticked empties the list.
        e.SelectRow(1);
        hooks::PickPopupItem(u"CatMenu_Root" + rtl::IntToText(kelbo::dkTags));
        hooks::AnswerModal([&](TForm& f) {
            auto& picker = dynamic_cast<TFormSelectType&>(f);
            // Clearing the tree's selection before OK stands for a confirmation with nothing
            // ticked.
            picker.FrameCategories1->CategoriesTree->ClearSelection();
            f.SetModalResult(mrOk);
        });
        e.BtTagButton->Click();
        EXPECT_TRUE(first.tags.tagIds.empty());
        // Only the selected line's list is emptied.
        EXPECT_EQ(second.tags.tagIds, std::vector<uint64_t>{urgent});
    });
}

// ---- tax and discount --------------------------------------------------------------------------

TEST_F(SplitActions, TaxAndDiscountRates)
{
    // Amounts on the split's side: expense 50, income 200, transfer 30 out and 60 in; the
    // transfer's tax comes from the amount in.
    split = StoreSplit(cash, {Expense(cash, 50), Income(cash, 200), Transfer(cash, wallet, 30, 60)});
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Open([&](TFormBatchTransactions& e) {
        auto taxes = [&] {
            std::vector<double> v;
            for (const TTransaction& l : e.Model.Lines())
                v.push_back(l.tax);
            return v;
        };
        const int taxColumn = GridColumnOf(e, scTax);
        // No remembered rates: the custom item, the separator and 0 %.
        EXPECT_EQ(e.TaxMenu->Items()->Count(), 3);
        // A custom 20 %: applied by kind and remembered first.
        Calculate(u"20");
        hooks::PickPopupItem(u"TaxMenuItem_Custom");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        // 20 % gives 50 × 0.2 = 10, 200 × 0.2 = 40 and 60 × 0.2 = 12.
        EXPECT_EQ(taxes(), (std::vector<double>{10, 40, 12}));
        // 20 % is kept as 2000, so the stored integer counts hundredths of a percent, as 1700 for
        // 17 % in RememberedRates.
        EXPECT_EQ(settings.ReadInteger(u"Main", u"TaxHistory_0", 0), 2000);
        ASSERT_NE(e.TaxMenu->FindItem(u"TaxMenuItem_0"), nullptr);
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_0")->Caption(), u"20%");
        // The totals of the current line follow.
        EXPECT_EQ(e.EdTaxEdit->Text(), u"10.00");
        // Zero.
        hooks::PickPopupItem(u"TaxMenuItem_Zero");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        EXPECT_EQ(taxes(), (std::vector<double>{0, 0, 0}));
        // A discount of 10 %.
        Calculate(u"0-10=");
        hooks::PickPopupItem(u"TaxMenuItem_Custom");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        // -10 % gives -5, -20 and -6.
        EXPECT_EQ(taxes(), (std::vector<double>{-5, -20, -6}));
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_0")->Caption(), u"-10%");
        // 150 % is applied and offered again as 100 %.
        Calculate(u"150");
        hooks::PickPopupItem(u"TaxMenuItem_Custom");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        EXPECT_EQ(taxes(), (std::vector<double>{50, 200, 60}));
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_0")->Caption(), u"100%");
        hooks::PickPopupItem(u"TaxMenuItem_Zero");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        // TaxMenuItem_0 is now the remembered 100 %, which restores 50, 200 and 60 after the zero.
        hooks::PickPopupItem(u"TaxMenuItem_0");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        EXPECT_EQ(taxes(), (std::vector<double>{50, 200, 60}));
        // The remembered 20 % further down.
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_2")->Caption(), u"20%");
        hooks::PickPopupItem(u"TaxMenuItem_2");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        EXPECT_EQ(taxes(), (std::vector<double>{10, 40, 12}));
        // A cancelled calculator changes nothing.
        Calculate(u"5", false);
        hooks::PickPopupItem(u"TaxMenuItem_Custom");
        e.TransactionsGridFixedCellClick(taxColumn, 0);
        EXPECT_EQ(taxes(), (std::vector<double>{10, 40, 12}));
    });
}

TEST_F(SplitActions, RememberedRates)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Sixteen remembered rates (17 % down to 2 %) and a seventeenth: the oldest drops out.
    for (int i = 0; i < 16; ++i)
        settings.WriteInteger(u"Main", u"TaxHistory_" + rtl::IntToText(i), (17 - i) * 100);
    // The comma given here is the decimal separator that the 7,5% caption uses.
    settings.SetFormats(u"dd.MM.yyyy", u',', u'.');
    // The new rate goes first and the 2 % at the end drops, keeping 16.
    settings.AddTaxHistory(7.5 * 0.0001);
    split = StoreSplit(cash, {Expense(cash, 50)});
    Open([&](TFormBatchTransactions& e) {
        EXPECT_EQ(e.TaxMenuRates.size(), 16u);
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_0")->Caption(), u"7,5%");
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_1")->Caption(), u"17%");
        // The last item is 3 %; 2 % is gone and no seventeenth item exists.
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_15")->Caption(), u"3%");
        EXPECT_EQ(e.TaxMenu->FindItem(u"TaxMenuItem_16"), nullptr);
        EXPECT_DOUBLE_EQ(e.TaxMenuRates[0], 0.075);
    });
}

} // namespace
