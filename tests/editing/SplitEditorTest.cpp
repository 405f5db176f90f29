// The split editor window: Execute in each of its ways, what OK stores and in which
// undo step, Cancel, refusals, the accounts offered, the window's settings and
// columns, the balance worker, and pictures.
#include "autocomplete/AccountsLoadThread.h"
#include "editing/SplitEditor.h"
#include "listview/ColumnsForm.h"
#include "model/Users.h"
#include "platform/rtl/Text.h"
#include "tests/editing/SplitFixture.h"
#include "tests/support/Waits.h"

using namespace vcl;
using kelbo::ADate;
using kelbo::TTransaction;

namespace {

// Fixture for every test below. It derives from the shared split fixture and adds one lookup that
// the cases use to locate accounts in the editor's list.
class SplitEditor : public editing_test::SplitTest {
protected:
    // Returns the position of account `id` in the editor's `Accounts` by a linear scan. The tests
    // use it to compare against `CBAccount->ItemIndex()`, which implies that list and combo rows
    // line up.
    static int AccountIndex(const TFormBatchTransactions& e, uint64_t id)
    {
        for (size_t i = 0; i < e.Accounts.size(); ++i)
            if (e.Accounts[i].Id() == id)
                return static_cast<int>(i);
        // Returns -1 when the account is not offered. The hidden-account test checks for this with
        // `EXPECT_LT(..., 0)`.
        return -1;
    }
};

// ---- Execute -----------------------------------------------------------------------------

TEST_F(SplitEditor, ExecuteInEachWay)
{
    // The gross amount is 12 with a tax of 2. The editor therefore shows this line net, as 10,
    // which is the `firstAmount` the copy and edit cases expect.
    TTransaction first = Expense(cash, 12, u"Bread", 2);
    TTransaction second = Income(cash, 30, u"Bottles");
    const uint64_t split = StoreSplit(cash, {first, second});
    // The stored line ids are read back so that the edit cases can expect the id of the first line
    // and can open the editor on the second line.
    const kelbo::TTransactions stored = StoredLines(split);
    ASSERT_EQ(stored.size(), 2u);
    // The defaults differ from every expected value: `ownerId` 99, `lines` -1 and `readOnly` true.
    // A field the callback fails to fill therefore fails the comparison instead of passing by
    // chance.
    struct Seen {
        uint64_t splitId = 0, accountId = 0, ownerId = 99, firstLineId = 0;
        int lines = -1, selectedRow = -1;
        double date = 0, firstAmount = -1;
        std::u16string description;
        bool ok = false, readOnly = true;
    };
    // Each case gives one way to call `Run`: copy or not, an account, a split and a line.
    // `expected` lists what the opened window must show.
    struct Case {
        const char* what;
        bool copy;
        uint64_t account, split, line;
        Seen expected;
    };
    const double jan20 = ADate::FromYmd(2024, 0, 20).ToDateTime();
    const double today = ADate::Today().ToDateTime();
    // `Seen` fields in order are: split id, account id, owner, first line id, line count, selected
    // row, date, first amount, description, OK enabled, read-only. A new split gets id 0, and so
    // does a copy. Only an edit keeps the stored id and date. Opening on `stored[1]` selects row
    // 2, so rows count from 1.
    const Case cases[] = {
        {"new on an account", false, bank, 0, 0, {0, bank, 0, 0, 1, 1, march3, 0, u"", true, false}},
        {"new without an account: the first offered", false, 0, 0, 0, {0, cash, 0, 0, 1, 1, march3, 0, u"", true, false}},
        {"copy", true, 0, split, 0, {0, cash, 0, 0, 2, 1, march3, 10, u"Market", true, false}},
        {"edit", false, 0, split, 0, {split, cash, 0, stored[0].Id(), 2, 1, jan20, 10, u"Market", true, false}},
        {"edit from a line", false, 0, split, stored[1].Id(),
         {split, cash, 0, stored[0].Id(), 2, 2, jan20, 10, u"Market", true, false}},
        {"a split removed meanwhile", false, 0, 999999, 0, {0, cash, 0, 0, 0, 1, today, -1, u"", false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        // `Run` returns false here because every callback ends with `Cancel`. The trailing
        // arguments are the copy flag, the account, the split and the line taken from the case.
        EXPECT_FALSE(Run(
            [&](TFormBatchTransactions& e) {
                seen.splitId = e.Model.Split.Id();
                seen.accountId = e.Model.SplitAccountId;
                seen.lines = e.Model.LineCount();
                seen.selectedRow = e.SelectedRow();
                seen.date = e.EdDate->Date();
                seen.description = e.EdName->Text();
                seen.ok = e.FrameAccessRestrictions1->BtOk->Enabled();
                uint8_t readOnly = 1, hidden = 1;
                // `GetAccess` fills all three outputs. The preset values 1, 1 and 99 prove that it
                // overwrote them with 0, 0 and 0.
                e.FrameAccessRestrictions1->GetAccess(readOnly, hidden, seen.ownerId);
                seen.readOnly = readOnly != 0;
                // The split removed meanwhile opens with no lines, so the first line is read only
                // when one exists. Otherwise its id stays 0 and its amount stays -1.
                if (e.Model.LineCount() > 0) {
                    seen.firstLineId = e.Model.Lines()[0].Id();
                    seen.firstAmount = e.Model.Lines()[0].sourceAmount;
                }
                // The combo's selection must match the model's split account, including the case
                // where no account was passed and the first offered one is taken.
                EXPECT_EQ(e.CBAccount->ItemIndex(), AccountIndex(e, seen.accountId));
                Cancel()(e);
            },
            c.copy, c.account, c.split, c.line));
        const Seen& x = c.expected;
        EXPECT_EQ(seen.splitId, x.splitId);
        EXPECT_EQ(seen.accountId, x.accountId);
        EXPECT_EQ(seen.lines, x.lines);
        EXPECT_EQ(seen.selectedRow, x.selectedRow);
        EXPECT_DOUBLE_EQ(seen.date, x.date);
        EXPECT_EQ(seen.description, x.description);
        EXPECT_EQ(seen.ok, x.ok);
        EXPECT_EQ(seen.readOnly, x.readOnly);
        EXPECT_EQ(seen.ownerId, x.ownerId);
        EXPECT_EQ(seen.firstLineId, x.firstLineId);
        if (x.firstAmount >= 0) { // net of its tax of 2
            EXPECT_DOUBLE_EQ(seen.firstAmount, x.firstAmount);
        }
    }
    // The cases opened one stored split six times, and a removed split once. Only the original
    // split may exist afterwards.
    EXPECT_EQ(SplitIds().size(), 1u); // Cancel stored nothing
}

TEST_F(SplitEditor, WithoutAnAccountTheWindowNeverOpens)
{
    // The removal of all three accounts shares one undo step, so the editor finds nothing to
    // offer.
    db->BeginUndoStep(kelbo::ukDelete);
    for (uint64_t id : {cash, bank, wallet})
        ASSERT_TRUE(db->RemoveEntry(kelbo::kPartDirectories, id));
    // No modal answer is queued: a window would fail the test.
    TObjectPtr<TFormBatchTransactions> editor(new TFormBatchTransactions(owner));
    // `Execute` refuses at once and returns false. Its last argument is the date a new split would
    // get.
    EXPECT_FALSE(editor->Execute(false, 0, 0, 0, march3));
    EXPECT_EQ(IniInteger(u"WindowWidth"), -12345); // not even the settings are written
}

TEST_F(SplitEditor, ASplitTheUserMayNotChangeOpensWithOkLockedOff)
{
    // Ann owns `mine` and `onLocked`. The split `theirs` is stored with owner 0. The `onLocked`
    // split has its line on the account Ann may only read.
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t locked = Account(u"Locked", euro, 1, 0, 1); // the administrator's, read-only
    const uint64_t theirs = StoreSplit(cash, {Expense(cash, 5)}, u"Theirs", 0, 1);
    const uint64_t onLocked = StoreSplit(cash, {Expense(locked, 5)}, u"On locked", ann);
    const uint64_t mine = StoreSplit(cash, {Expense(cash, 5)}, u"Mine", ann);
    ASSERT_TRUE(db->Login(ann));
    // An edit of another user's split, or of one touching the read-only account, keeps OK
    // disabled. A copy of `theirs` becomes Ann's own new split and is enabled. A copy of
    // `onLocked` still carries the locked account's line and stays disabled.
    struct Case {
        uint64_t split;
        bool copy;
        bool ok;
    } cases[] = {{theirs, false, false}, {onLocked, false, false}, {onLocked, true, false}, {mine, false, true},
                 {theirs, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.split << (c.copy ? " copy" : " edit"));
        Run(
            [&](TFormBatchTransactions& e) {
                EXPECT_EQ(e.FrameAccessRestrictions1->BtOk->Enabled(), c.ok);
                // A line added or removed does not unlock it.
                e.NewExecute();
                EXPECT_EQ(e.FrameAccessRestrictions1->BtOk->Enabled(), c.ok);
                // OK on a locked window stores nothing and leaves it open.
                e.FrameAccessRestrictions1->BtOk->Click();
                // Clicking an enabled OK closes the window with `mrOk`. Clicking a disabled one
                // leaves `ModalResult` at `mrNone`, so the callback must cancel the window itself.
                EXPECT_EQ(e.ModalResult(), c.ok ? mrOk : mrNone);
                if (!c.ok)
                    Cancel()(e);
            },
            c.copy, 0, c.split);
    }
}

// ---- what OK stores ---------------------------------------------------------------------

TEST_F(SplitEditor, ANewSplitWithEveryKindOfLineIsOneUndoStep)
{
    // The count of all stored transactions is taken before the run. After the undo it must be
    // restored exactly, which proves that the split and its lines leave together.
    const size_t before = db->PartitionEntries(kelbo::kPartTransactions).size();
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            e.EdName->SetText(u"Market");
            e.EdValueEdit->SetText(u"50");
            e.EdTransactionName->SetText(u"Bread");
            e.NewExecute();                          // an expense line like the last one
            e.TransactionsGridFixedCellClick(1, 2); // ... turned into an income line
            e.EdValueEdit->SetText(u"200");
            e.NewExecute();                          // an income line
            e.TransactionsGridFixedCellClick(1, 3); // ... turned into a transfer
            // The third line now transfers 30 out of cash to the wallet, which receives 60. The
            // amounts are written straight into the model.
            e.Model.Lines()[2].targetAccountId = wallet;
            e.Model.Lines()[2].targetAmount = 60;
            e.Model.Lines()[2].sourceAmount = 30;
            e.ApplyTaxRate(0.1);                     // 5, 20 and 6
            // With a rate of 0.1, the net amounts 50, 200 and 60 (the transfer's target side) gain
            // 5, 20 and 6 in tax.
            Ok()(e);
        },
        false, cash, 0));
    // Exactly one split must be made, even though three lines of three different kinds were added.
    const std::vector<uint64_t> ids = SplitIds();
    ASSERT_EQ(ids.size(), 1u);
    const kelbo::TSplit split = StoredSplit(ids[0]);
    EXPECT_EQ(split.description, u"Market");
    EXPECT_EQ(split.accountId, cash);
    EXPECT_EQ(split.date, ADate::FromDateTime(march3));
    const kelbo::TTransactions lines = StoredLines(ids[0]);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].description, u"Bread");
    EXPECT_DOUBLE_EQ(lines[0].sourceAmount, 55); // gross again
    EXPECT_DOUBLE_EQ(lines[0].tax, 5);
    // The income line stores 200 plus its tax of 20 on the target side.
    EXPECT_DOUBLE_EQ(lines[1].targetAmount, 220);
    // An income line has no source account. The split's account is recorded only on the split
    // itself and on the other lines.
    EXPECT_EQ(lines[1].sourceAccountId, 0u);
    EXPECT_DOUBLE_EQ(lines[2].sourceAmount, 30);
    // The transfer's source stays 30. Its target of 60 gains the tax of 6 and becomes 66.
    EXPECT_DOUBLE_EQ(lines[2].targetAmount, 66);
    // Every line points at its split and takes the split's date, whatever dates the lines carried
    // in the editor.
    for (const TTransaction& line : lines) {
        EXPECT_EQ(line.parentId, ids[0]);
        EXPECT_EQ(line.date, split.date);
    }
    // OK records the date of the last entry in the settings. The Cancel and refused-save tests
    // check that they leave it unchanged.
    EXPECT_DOUBLE_EQ(GetSettingsStorage().LastEntryDate, march3);
    // Everything OK stored counts as a single add step, so one `Undo` removes the split and all of
    // its lines.
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
    db->Undo();
    EXPECT_TRUE(SplitIds().empty());
    EXPECT_EQ(db->PartitionEntries(kelbo::kPartTransactions).size(), before);
}

TEST_F(SplitEditor, AnEditIsOneEditStepThatUndoReverts)
{
    // This is an expense of 110 gross with a tax of 10, followed by an untaxed line of 5.
    const uint64_t split = StoreSplit(cash, {Expense(cash, 110, u"Bread", 10), Expense(cash, 5, u"Milk")});
    // The undo history is cleared so that `CanUndo` reports only the step made by OK.
    db->ClearUndoHistory();
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            // The tax round trip: 110 with 10 shows as 100 and 10.
            EXPECT_EQ(e.EdValueEdit->Text(), u"100.00");
            EXPECT_EQ(e.EdTaxEdit->Text(), u"10.00");
            e.EdComment->SetText(u"day old");
            // Row 2 is the Milk line, because rows count from 1.
            e.SelectRow(2);
            e.DeleteExecute();
            Ok()(e);
        },
        false, 0, split));
    kelbo::TTransactions lines = StoredLines(split);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].comment, u"day old");
    // Saving converts the shown net amount of 100 and tax of 10 back to the stored gross of 110.
    EXPECT_DOUBLE_EQ(lines[0].sourceAmount, 110);
    EXPECT_DOUBLE_EQ(lines[0].tax, 10);
    // The split keeps its stored status through an edit.
    EXPECT_EQ(StoredSplit(split).status, kelbo::tsReconciled);
    EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
    // Undo restores both lines and drops the comment. It therefore reverts the removal and the
    // text change together.
    db->Undo();
    lines = StoredLines(split);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].description, u"Milk");
    EXPECT_EQ(lines[0].comment, u""); // the comment came with the edit and went with it
}

TEST_F(SplitEditor, ACopyIsANewSplitOfTheUserAndTheSourceStays)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t split = StoreSplit(cash, {Expense(cash, 22, u"Tea", 2)}, u"Market", ann);
    db->ClearUndoHistory();
    // A copy is opened with no account and with the source split's id. `Ok` stores it unchanged.
    EXPECT_TRUE(Run(Ok(), true, 0, split));
    const std::vector<uint64_t> ids = SplitIds();
    ASSERT_EQ(ids.size(), 2u);
    // The copy is the second id listed, after its source.
    const kelbo::TSplit copy = StoredSplit(ids[1]);
    EXPECT_EQ(copy.description, u"Market");
    EXPECT_EQ(copy.comment, u"Saturday");
    EXPECT_EQ(copy.customText1, u"one");
    EXPECT_EQ(copy.customText3, u"three");
    EXPECT_EQ(copy.customCheck, 1);
    EXPECT_EQ(copy.files, u"/home/ann/receipt.pdf;");
    EXPECT_EQ(copy.status, kelbo::tsReconciled);
    EXPECT_EQ(copy.Owner(), 0u); // the administrator copied it
    // A copy takes the date passed to `Execute`, not the source's date.
    EXPECT_EQ(copy.date, ADate::FromDateTime(march3));
    const kelbo::TTransactions lines = StoredLines(ids[1]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].sourceAmount, 22);
    // The source split and its line remain stored beside the copy.
    EXPECT_EQ(StoredLines(split).size(), 1u);
    EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
}

// Another writer changes the stored split while it is in the editor (another window's
// change taken in): OK stores what the user changed and leaves the rest as it is now
// stored, the other's changed line, its removal of a line and its status included.
TEST_F(SplitEditor, OkKeepsWhatAnotherWriterChangedMeanwhile)
{
    const uint64_t split =
        StoreSplit(cash, {Expense(cash, 1, u"Tea"), Expense(cash, 2, u"Milk"), Expense(cash, 3, u"Bread")});
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            // The editor holds three lines when the other writer steps in.
            ASSERT_EQ(e.Model.LineCount(), 3);
            // This builds the other writer's version from storage, texts and lines included,
            // independently of the editor's model.
            kelbo::TSplit theirs = StoredSplit(split);
            theirs.LoadTexts(*db);
            db->GetLinkedTransactions(split, theirs.lines, true);
            // The other writer changes Milk's amount and comment, drops Bread and sets the status
            // to uncleared. It saves all of this in its own edit step.
            theirs.lines[1].sourceAmount = 9;
            theirs.lines[1].comment = u"skimmed";
            theirs.lines.pop_back();
            theirs.status = kelbo::tsUncleared;
            db->BeginUndoStep(kelbo::ukEdit);
            ASSERT_TRUE(db->SaveSplit(theirs));
            // The user changes only row 1, which is Tea, to 4. The editor's model still shows all
            // three lines.
            e.SelectRow(1);
            e.EdValueEdit->SetText(u"4");
            Ok()(e);
        },
        false, 0, split));
    const kelbo::TTransactions lines = StoredLines(split);
    // Bread stays removed, even though the editor still listed it when OK was clicked.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].description, u"Tea");
    EXPECT_DOUBLE_EQ(lines[0].sourceAmount, 4);
    EXPECT_EQ(lines[1].description, u"Milk");
    EXPECT_DOUBLE_EQ(lines[1].sourceAmount, 9);
    EXPECT_EQ(lines[1].comment, u"skimmed");
    EXPECT_EQ(StoredSplit(split).status, kelbo::tsUncleared);
    // The other writer's status reaches every line, not just the split.
    for (const TTransaction& line : lines)
        EXPECT_EQ(line.status, kelbo::tsUncleared);
}

TEST_F(SplitEditor, LinesHiddenFromTheUserStayAsStored)
{
    const uint64_t ann = AddUser(u"Ann");
    TTransaction hidden = Expense(cash, 7, u"Secret");
    const uint64_t split = StoreSplit(cash, {Expense(cash, 5, u"Open"), hidden}, u"Shared", ann);
    // The second line becomes hidden and the administrator's.
    const kelbo::TTransactions all = StoredLines(split);
    ASSERT_EQ(all.size(), 2u);
    // The line is changed directly in storage, so the split itself is not rewritten.
    db->ChangeInPlace(all[1].Id(), kelbo::kPartTransactions, [](kelbo::TBaseEntry& e) { e.SetAccess(0, 1, 0); });
    ASSERT_TRUE(db->Login(ann));
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            // Ann sees only the line she may see, so the model holds one line.
            ASSERT_EQ(e.Model.LineCount(), 1);
            EXPECT_EQ(e.Model.Lines()[0].description, u"Open");
            e.EdValueEdit->SetText(u"6");
            Ok()(e);
        },
        false, 0, split));
    // Logging back in as user 0 lets the check read both lines, including the hidden one.
    ASSERT_TRUE(db->Login(0));
    const kelbo::TTransactions lines = StoredLines(split);
    ASSERT_EQ(lines.size(), 2u);
    // Both keep their ids and so their order: the hidden line untouched, the shown
    // one changed.
    EXPECT_EQ(lines[0].Id(), all[0].Id());
    // Ann's change of 6 lands on the line she saw, and the hidden line keeps its 7.
    EXPECT_DOUBLE_EQ(lines[0].sourceAmount, 6);
    EXPECT_EQ(lines[1].description, u"Secret");
    EXPECT_EQ(lines[1].Id(), all[1].Id());
    EXPECT_DOUBLE_EQ(lines[1].sourceAmount, 7);
}

TEST_F(SplitEditor, CancelStoresNothingButTheWindowSettings)
{
    const uint64_t split = StoreSplit(cash, {Expense(cash, 5)});
    db->ClearUndoHistory();
    // The last entry date is kept so that it can be compared after Cancel.
    const double lastDate = GetSettingsStorage().LastEntryDate;
    EXPECT_FALSE(Run(
        [&](TFormBatchTransactions& e) {
            e.EdValueEdit->SetText(u"9");
            e.NewExecute();
            // Grid column 2 is the first data column. Its width is written as `ColumnWidth_0`,
            // which follows the column id rather than the grid position.
            e.TransactionsGrid->SetColWidths(2, 133);
            Cancel()(e);
        },
        false, 0, split));
    // The typed 9 and the added line are dropped. The stored line keeps its 5, and no undo step
    // exists.
    EXPECT_DOUBLE_EQ(StoredLines(split)[0].sourceAmount, 5);
    EXPECT_EQ(db->CanUndo(), 0u);
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, lastDate);
    EXPECT_EQ(IniInteger(u"ColumnWidth_0"), 133);
    EXPECT_EQ(IniInteger(u"RightPanelWidth"), 300);
    // The window's size is written even on Cancel.
    EXPECT_GT(IniInteger(u"WindowWidth"), 0);
}

TEST_F(SplitEditor, ARefusedSaveIsRevertedReportedAndKeepsTheWindowOpen)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t locked = Account(u"Locked", euro, 1, 0, 1); // the administrator's, read-only for Ann
    ASSERT_TRUE(db->Login(ann));
    db->ClearUndoHistory();
    const double lastDate = GetSettingsStorage().LastEntryDate;
    // Answers the one message the refused save shows, so the test can continue without a person.
    hooks::AnswerMessage(mrOk);
    bool stillOpen = false;
    // The first queued callback answers the editor's first modal run. It assigns the line to the
    // account Ann may only read and presses the enabled OK.
    Queue([&](TFormBatchTransactions& e) {
        e.EdValueEdit->SetText(u"42");
        // Picking through the combo runs the editor's account reaction, and that reaction moves
        // the line to the locked account.
        hooks::ChooseItem(*e.CBAccount, AccountIndex(e, locked));
        ASSERT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    // The second answer finds the window still open, with the user's edits.
    Queue([&](TFormBatchTransactions& e) {
        stillOpen = true;
        // `SaveRefused` is set, and the model still holds 42 on the locked account. The refusal
        // did not reset the user's input.
        EXPECT_TRUE(e.SaveRefused);
        EXPECT_DOUBLE_EQ(e.Model.Lines()[0].sourceAmount, 42);
        EXPECT_EQ(e.Model.Lines()[0].sourceAccountId, locked);
        Cancel()(e);
    });
    TObjectPtr<TFormBatchTransactions> editor(new TFormBatchTransactions(owner));
    // `Execute` returns false, because the window was finally cancelled after the refusal.
    EXPECT_FALSE(editor->Execute(false, cash, 0, 0, march3));
    EXPECT_TRUE(stillOpen);
    // Nothing reached storage, no undo step remains and the last entry date is unchanged. The
    // refused save was fully taken back.
    EXPECT_TRUE(SplitIds().empty());
    EXPECT_EQ(db->CanUndo(), 0u);
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, lastDate);
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    // Exactly one message was shown, and its text says the split was not stored.
    EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"not stored"), std::u16string::npos);
}

// ---- the accounts offered ---------------------------------------------------------------------

TEST_F(SplitEditor, ASplitOnAnAccountNotShownKeepsItsAccount)
{
    const uint64_t attic = Account(u"Attic", euro, 0); // not shown
    const uint64_t split = StoreSplit(attic, {Expense(attic, 5)});
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            // Although the account is not normally offered, an edit of a split on it adds the
            // account to the list and selects it.
            const int index = AccountIndex(e, attic);
            ASSERT_GE(index, 0);
            EXPECT_EQ(e.CBAccount->ItemIndex(), index);
            EXPECT_EQ(e.Model.SplitAccountId, attic);
            Ok()(e);
        },
        false, 0, split));
    // OK keeps the account on both the split and its line.
    EXPECT_EQ(StoredSplit(split).accountId, attic);
    EXPECT_EQ(StoredLines(split)[0].sourceAccountId, attic);
    // A new split offers it only with "ShowHiddenAccounts".
    Run([&](TFormBatchTransactions& e) { EXPECT_LT(AccountIndex(e, attic), 0); Cancel()(e); }, false, 0, 0);
    // The setting in section "Accounts" lets a new split offer hidden accounts too.
    GetSettingsStorage().WriteInteger(u"Accounts", u"ShowHiddenAccounts", 1);
    Run([&](TFormBatchTransactions& e) { EXPECT_GE(AccountIndex(e, attic), 0); Cancel()(e); }, false, 0, 0);
}

// On the desktop, Shift+Tab from a line's description goes to the previous control in
// view, never into the folded "Extra fields" panel: "SECRET" typed after it lands in a
// field the user sees, and OK stores no extra field the user never saw (it stored
// "SECRET" as the third extra field).
TEST_F(SplitEditor, OnTheDesktopShiftTabPassesTheFoldedPanelsBy)
{
    // The ids that existed before are kept so that the one split this run creates can be found
    // afterwards.
    const std::vector<uint64_t> before = SplitIds();
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            // The extra fields panel starts folded. The test needs this state to show that
            // Shift+Tab skips it.
            ASSERT_TRUE(e.ExtraFieldsPanel->Collapsed());
            // The session scopes the real desktop. The editor is shown and receives real key and
            // mouse input until the block ends.
            hooks::TDesktopSession desktop;
            ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
            TMyEdit& name = *e.EdTransactionName;
            // Two Tabs out of the first line's description reach the amount. The typed "2" is
            // confirmed by waiting until the model's first line holds it.
            ASSERT_TRUE(DesktopClickInto(name));
            hooks::DesktopType(u"HiddenTest");
            hooks::DesktopKey(VK_TAB);
            hooks::DesktopKey(VK_TAB);
            hooks::DesktopType(u"2");
            ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return e.Model.Lines()[0].sourceAmount == 2; }));
            ASSERT_TRUE(DesktopClickInto(name));
            // Shift+Tab is sent from the description, and the test waits until focus has left it.
            hooks::DesktopKey(VK_TAB, ssShift);
            ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return !name.Focused(); }));
            TWinControl* const reached = e.FocusedControl();
            ASSERT_NE(reached, nullptr);
            EXPECT_TRUE(reached->CanFocus()) << "a control in view";
            // Every ancestor of the reached control is checked, so a control inside a folded
            // category panel fails with that panel's caption.
            for (TControl* c = reached; c; c = c->Parent()) {
                if (auto* panel = dynamic_cast<TCategoryPanel*>(c)) {
                    EXPECT_FALSE(panel->Collapsed()) << rtl::ToUtf8(panel->Caption());
                }
            }
            hooks::DesktopType(u"SECRET");
            DesktopPump();
            // The typed text must not have reached either of the first two extra fields.
            EXPECT_EQ(e.EdCustom1->Text(), u"");
            EXPECT_EQ(e.EdCustom2->Text(), u"");
            Ok()(e);
        },
        false, cash, 0));
    // Only the split created by this run is selected, because earlier ones may exist.
    std::vector<uint64_t> made;
    for (uint64_t id : SplitIds())
        if (std::find(before.begin(), before.end(), id) == before.end())
            made.push_back(id);
    ASSERT_EQ(made.size(), 1u);
    const kelbo::TSplit split = StoredSplit(made[0]);
    EXPECT_EQ(split.customText1, u"");
    EXPECT_EQ(split.customText3, u"");
}

// The account list draws its items itself; their texts are the accounts' names, so
// letters typed into the list pick an account as in every desktop list: the first
// after the current one that begins with the letter, letters typed without a pause
// continuing the name (case-insensitive), a pause starting anew. The choice is the
// user's: the split's line moves to the account, and OK stores it. On the desktop,
// with real keys into the shown editor; the program's clock (fixed here) measures the
// pause.
TEST_F(SplitEditor, OnTheDesktopTypedLettersPickTheAccountByItsName)
{
    const uint64_t checking = Account(u"Checking", euro);
    const uint64_t credit = Account(u"Credit union", dollar);
    // `typed` lists the texts, each preceded by a pause, and `chosen` is the account that must end
    // up on the split and its line.
    const struct {
        const char* what;
        std::vector<std::u16string> typed; // a pause before each text
        uint64_t chosen;
    } cases[] = {
        {"W", {u"W"}, wallet},
        {"b, lower case", {u"b"}, bank},
        {"Cr", {u"Cr"}, credit},
        {"C: the next after Cash that begins with it", {u"C"}, checking},
        {"C, a pause, C", {u"C", u"C"}, credit},
        {"a letter no account begins with", {u"X"}, cash},
        {"B, a pause, W", {u"B", u"W"}, wallet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case stores its own split on cash, so every search starts from Cash.
        const uint64_t split = StoreSplit(cash, {Expense(cash, 5, u"Tea")});
        uint64_t listed = 0;
        std::vector<std::u16string> names;
        EXPECT_TRUE(Run(
            [&](TFormBatchTransactions& e) {
                // The item texts are collected here to prove that the drawn list still carries the
                // account names.
                for (int i = 0; i < e.CBAccount->Items().Count(); ++i)
                    names.push_back(e.CBAccount->Items().Get(i));
                ASSERT_EQ(e.Model.SplitAccountId, cash);
                {
                    hooks::TDesktopSession desktop;
                    ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
                    // Focus is set and awaited before any key is sent. Otherwise the letters would
                    // go to another control.
                    e.CBAccount->SetFocus();
                    ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return e.CBAccount->Focused(); }));
                    for (const std::u16string& text : c.typed) {
                        // The fixed clock is advanced 5000 before each text, so every text starts
                        // after a pause and begins a new search.
                        time.Clock().Advance(5000);
                        hooks::DesktopType(text);
                        DesktopPump();
                    }
                    // Typing picks an item without opening the list.
                    EXPECT_FALSE(e.CBAccount->DroppedDown());
                }
                const int index = e.CBAccount->ItemIndex();
                // The account is read from the selected row. With no selection this gives 0, which
                // no case expects.
                listed = index >= 0 ? e.Accounts[static_cast<size_t>(index)].Id() : 0;
                // Selection and model must agree. The typed choice goes through the same reaction
                // that a click would.
                EXPECT_EQ(e.Model.SplitAccountId, listed) << "the account reaction ran";
                Ok()(e);
            },
            false, 0, split));
        EXPECT_EQ(names, (std::vector<std::u16string>{u"Cash", u"Bank", u"Wallet", u"Checking", u"Credit union"}))
            << "the items carry the accounts' names";
        EXPECT_EQ(listed, c.chosen);
        EXPECT_EQ(StoredSplit(split).accountId, c.chosen);
        ASSERT_EQ(StoredLines(split).size(), 1u);
        EXPECT_EQ(StoredLines(split)[0].sourceAccountId, c.chosen);
    }
}

TEST_F(SplitEditor, TheBalanceWorkerUpdatesTheListAndNeverAWindowThatIsGone)
{
    // The list is filled at once without balances; the worker brings them.
    TTransaction bread = Expense(cash, 40, u"Bread");
    // Dated today, the purchase counts in the balance only when the flag is set. The two balances
    // therefore differ, and the test can tell the worker's result from the first fill.
    bread.date = ADate::Today();
    AddTransaction(bread);
    auto balanceOf = [&](uint8_t withScheduled) {
        std::vector<kelbo::TAccount> accounts;
        db->GetAccountBalances(accounts, withScheduled, withScheduled, ADate::Today(), false);
        for (const kelbo::TAccount& a : accounts)
            if (a.Id() == cash)
                return a.Balance;
        return -1.0;
    };
    // With both flags set, the cash balance is -40. Without them it is 0.
    const double worker = balanceOf(1);
    ASSERT_DOUBLE_EQ(worker, -40);
    ASSERT_DOUBLE_EQ(balanceOf(0), 0); // the list is filled without balances
    Run(
        [&](TFormBatchTransactions& e) {
            const size_t index = static_cast<size_t>(AccountIndex(e, cash));
            // The test waits for the worker to finish and then drains messages, so the worker's
            // result reaches the window before the checks.
            ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
            hooks::DrainMessages();
            // The thread reference is cleared when the worker is done.
            EXPECT_EQ(e.AccountsThread.Get(), nullptr);
            EXPECT_DOUBLE_EQ(e.Accounts[index].Balance, worker);
            // A result takes the balances of the accounts it holds; the others keep theirs.
            kelbo::TAccount other = e.Accounts[index];
            other.Balance = 7;
            e.Accounts[static_cast<size_t>(AccountIndex(e, bank))].Balance = 3;
            // The update holds only cash with a balance of 7. Cash takes 7 and bank keeps the 3
            // set just before.
            e.UpdateAccountsBalance({other});
            EXPECT_DOUBLE_EQ(e.Accounts[index].Balance, 7);
            EXPECT_DOUBLE_EQ(e.Accounts[static_cast<size_t>(AccountIndex(e, bank))].Balance, 3);
            Cancel()(e);
        },
        false, cash, 0);
    // Closed at once: the worker's end finds no window.
    Run(Cancel(), false, cash, 0);
    // The test waits for the worker and delivers its messages after the window is gone. Any access
    // to the freed window would surface here.
    ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
    hooks::DrainMessages();
}

// ---- the window's settings and columns --------------------------------------------------------

TEST_F(SplitEditor, WindowSizeIsKeptWithinItsLimits)
{
    const int screenWidth = Screen->Width(), screenHeight = Screen->Height();
    // A window (or a minimum) larger than the screen's work area gives way to it.
    const TRect area = Screen->WorkAreaRect();
    // Each expected size is clipped to the work area, so the cases hold on any screen.
    auto onScreen = [&](int width, int height) {
        return std::pair{std::min(width, area.Width()), std::min(height, area.Height())};
    };
    struct Case {
        int width, height; // stored; -1: none
        std::pair<int, int> expected;
    } cases[] = {
        {-1, -1, onScreen(std::max(862, std::min(1000, screenWidth)), std::max(517, std::min(500, screenHeight)))},
        {5000, 5000, onScreen(std::max(862, screenWidth), std::max(517, screenHeight))},
        {100, 100, onScreen(862, 517)},
    };
    for (const Case& c : cases) {
        if (c.width >= 0) {
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"WindowWidth", c.width);
            GetSettingsStorage().WriteInteger(u"SplitTransaction", u"WindowHeight", c.height);
        }
        Run(
            [&](TFormBatchTransactions& e) {
                EXPECT_EQ(e.Width(), c.expected.first) << c.width;
                EXPECT_EQ(e.Height(), c.expected.second) << c.height;
                Cancel()(e);
            },
            false, cash, 0);
    }
    // Closed maximized: the flag, and the last normal size stays.
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"WindowWidth", 900);
    Run(
        [&](TFormBatchTransactions& e) {
            e.SetWindowState(TWindowState::wsMaximized);
            e.AdvancedSettingsPanel->SetWidth(260);
            Cancel()(e);
        },
        false, cash, 0);
    // The maximized flag is written, but the width is not overwritten by the maximized size.
    EXPECT_EQ(IniInteger(u"WindowMaximized"), 1);
    EXPECT_EQ(IniInteger(u"WindowWidth"), 900);
    EXPECT_EQ(IniInteger(u"RightPanelWidth"), 260);
    // The right panel's stored width is applied when the window opens again.
    Run([&](TFormBatchTransactions& e) { EXPECT_EQ(e.AdvancedSettingsPanel->Width(), 260); Cancel()(e); }, false,
        cash, 0);
}

TEST_F(SplitEditor, ColumnsFollowTheSavedLayout)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Opens the editor, collects `ColumnIds` and checks the widths: the first two columns are
    // fixed at 28, the payee column has its stored 77, and every other column is 120.
    auto ids = [&]() {
        std::vector<int> seen;
        Run(
            [&](TFormBatchTransactions& e) {
                for (uint8_t id : e.ColumnIds)
                    seen.push_back(id);
                EXPECT_EQ(e.TransactionsGrid->ColCount(), static_cast<int>(e.ColumnIds.size()));
                EXPECT_EQ(e.TransactionsGrid->ColWidths(0), 28);
                EXPECT_EQ(e.TransactionsGrid->ColWidths(1), 28);
                for (size_t i = 2; i < e.ColumnIds.size(); ++i)
                    EXPECT_EQ(e.TransactionsGrid->ColWidths(static_cast<int>(i)),
                              e.ColumnIds[i] == scPayee ? 77 : 120);
                Cancel()(e);
            },
            false, cash, 0);
        return seen;
    };
    settings.WriteInteger(u"SplitTransaction", u"ColumnWidth_8", 77);
    // The two leading entries belong to the 28-wide columns. The default layout then shows the
    // description (0) and ids 2 through 8.
    EXPECT_EQ(ids(), (std::vector<int>{0, 0, 0, 2, 3, 4, 5, 6, 7, 8}));
    // Another order, the tag column shown.
    settings.WriteInteger(u"SplitTransaction", u"ColumnsOrder_5", -1);
    settings.WriteInteger(u"SplitTransaction", u"ShowColumns_10", 1);
    // An order value of -1 puts column 5 before the description. Column 10 is appended because it
    // is now shown.
    EXPECT_EQ(ids(), (std::vector<int>{0, 0, 5, 0, 2, 3, 4, 6, 7, 8, 10}));
    // Nothing shown: the description all the same.
    for (int id = 0; id < kSplitGridColumnCount; ++id)
        settings.WriteInteger(u"SplitTransaction", u"ShowColumns_" + rtl::IntToText(id), 0);
    // Even when every column is hidden, the description remains.
    EXPECT_EQ(ids(), (std::vector<int>{0, 0, 0}));
}

TEST_F(SplitEditor, ColumnCaptions)
{
    // The first custom property's name replaces the caption of column 11 and of the first custom
    // label. The other custom fields keep their numbered captions.
    db->SetStringProperty(0, u"Receipt");
    Run(
        [&](TFormBatchTransactions& e) {
            const std::u16string expected[] = {u"Description", u"Comment", u"Category", u"Price", u"Quantity",
                                               u"Amount", u"Tax/Discount", u"Family member", u"Payee", u"Project",
                                               u"Tag", u"Receipt", u"Custom field #2", u"Custom field #3"};
            for (int id = 0; id < kSplitGridColumnCount; ++id)
                EXPECT_EQ(e.ColumnCaption(id), expected[id]);
            // An id past the last column gets a generic numbered caption.
            EXPECT_EQ(e.ColumnCaption(14), u"Column #14");
            EXPECT_EQ(e.LbCustom1->Caption(), u"Receipt");
            EXPECT_EQ(e.CBCustom1->Caption(), u"Custom field #2");
            Cancel()(e);
        },
        false, cash, 0);
}

TEST_F(SplitEditor, TheColumnChooserRebuildsTheGrid)
{
    Run(
        [&](TFormBatchTransactions& e) {
            // This answers the chooser the editor opens. It toggles Price, which was shown, and
            // Tag, which was hidden, then confirms.
            hooks::AnswerModal([](TForm& f) {
                auto& chooser = dynamic_cast<TFormColumns&>(f);
                TCheckListBox& list = *chooser.ColumnsFrame1->ColumnsList;
                EXPECT_EQ(list.Items().Count(), kSplitGridColumnCount); // all fourteen offered
                EXPECT_EQ(list.Items()[0], u"Description");
                for (int i = 0; i < list.Items().Count(); ++i)
                    if (list.Items()[i] == u"Price" || list.Items()[i] == u"Tag")
                        hooks::ClickCheck(list, i);
                chooser.BtOk->Click();
            });
            e.BtCustomizeColumnsClick();
            EXPECT_EQ(std::count(e.ColumnIds.begin(), e.ColumnIds.end(), scPrice), 0);
            EXPECT_EQ(std::count(e.ColumnIds.begin(), e.ColumnIds.end(), scTag), 1);
            // Hiding the price column also hides the price editor beside the grid.
            EXPECT_FALSE(e.EdPriceEdit->Visible());
            // Cancelled: nothing changes.
            const std::vector<uint8_t> before = e.ColumnIds;
            // Cancelling the chooser leaves the column ids exactly as they were.
            hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); });
            e.BtCustomizeColumnsClick();
            EXPECT_EQ(e.ColumnIds, before);
            Cancel()(e);
        },
        false, cash, 0);
    // The choice is written to the settings as Price (3) hidden and Tag (10) shown.
    EXPECT_EQ(IniInteger(u"ShowColumns_3"), 0);
    EXPECT_EQ(IniInteger(u"ShowColumns_10"), 1);
}

// ---- pictures -----------------------------------------------------------------------------

TEST_F(SplitEditor, PictureWithEveryKindOfLineTagsAndTax)
{
    // The tag column (10) and column 12 are shown, so the picture includes them.
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_10", 1);
    GetSettingsStorage().WriteInteger(u"SplitTransaction", u"ShowColumns_12", 1);
    // The picture uses an expense with tax and tags, an income with a negative tax, and a transfer
    // that receives more than it sends.
    TTransaction bread = Expense(cash, 55, u"Bread and butter", 5);
    bread.tags.categoryId = fruit;
    bread.tags.payeeId = grocer;
    bread.tags.familyMemberId = mother;
    bread.tags.tagIds = {urgent, weekly};
    bread.quantity = 2;
    bread.customCheck = 1;
    TTransaction refund = Income(cash, 180, u"Deposit back", -20);
    refund.tags.categoryId = salary;
    refund.tags.tagIds = {urgent};
    TTransaction move = Transfer(cash, wallet, 30, 60, u"To the wallet");
    const uint64_t split = StoreSplit(cash, {bread, refund, move});
    Run(
        [this](TFormBatchTransactions& e) {
            // Wide enough for every column shown.
            e.SetBounds(0, 0, 1700, 560);
            // Rows 1 and 3 are selected for the first two pictures. The second picture shows the
            // transfer line's editors.
            e.SelectRow(1);
            ASSERT_TRUE(hooks::RenderToPng(e, PicturePath("split-editor.png")));
            e.SelectRow(3);
            ASSERT_TRUE(hooks::RenderToPng(e, PicturePath("split-editor-transfer.png")));
            // The extra fields panel is unfolded so that the third picture of the right panel
            // shows its fields.
            e.ExtraFieldsPanel->SetCollapsed(false);
            ASSERT_TRUE(hooks::RenderToPng(*e.AdvancedSettingsPanel, PicturePath("split-editor-extra.png")));
            // The tax menu is filled before it is rendered.
            e.BuildTaxMenu();
            ASSERT_TRUE(hooks::RenderMenuToPng(*e.TaxMenu, PicturePath("split-editor-tax-menu.png")));
            Cancel()(e);
        },
        false, 0, split);
}

TEST_F(SplitEditor, ADateTypedThatIsNoneKeepsTheWindowOpen)
{
    // Dates use the day.month.year format, so the typed texts below are read in that order.
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    // Answers the single message about the invalid date.
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            // June has no 31st, so the text cannot be read as a date. OK shows a message instead
            // of storing.
            TypeOver(*e.EdDate, u"31.06.2024");
            e.FrameAccessRestrictions1->BtOk->Click(); // the split editor stores in OK's click
            EXPECT_EQ(e.ModalResult(), mrNone) << "still open, nothing stored";
            EXPECT_EQ(db->CanUndo(), kelbo::ukNone);
            // A valid date typed into the same window then stores the split and closes the window.
            TypeOver(*e.EdDate, u"30.06.2024");
            e.FrameAccessRestrictions1->BtOk->Click();
        },
        false, cash, 0));
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    // The message quotes the text that was typed.
    EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"\"31.06.2024\""), std::u16string::npos);
    const std::vector<uint64_t> splits = SplitIds();
    ASSERT_EQ(splits.size(), 1u);
    // Month 5 in `FromYmd` is the June that was typed, which matches the January written as 0
    // above.
    EXPECT_EQ(StoredSplit(splits[0]).date, ADate::FromYmd(2024, 5, 30));
}

} // namespace
