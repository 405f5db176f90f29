// The accounts manager: the user's order and moving rows, regrouping by drag and
// drop, deleting groups and accounts through the message box, the main window's
// command and a picture.
#include "app/Parts.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsForm.h"
#include "directories/AccountsFrame.h"
#include "listview/SharedImages.h"
#include "platform/rtl/Files.h"
#include "tests/shell/ShellTest.h"
#include "tests/directories/AccountsFixture.h"

using namespace directories_test;
using namespace vcl;

namespace {

// Every check on TFormAccounts happens inside the modal answer, because the window exists and is
// shown only while Execute runs.
class AccountsManagerTest : public AccountsTest {
protected:
    // Runs the window; the answer acts on it while it is shown.
    void Run(std::function<void(TFormAccounts&)> answer)
    {
        // The answer runs while the window is modal and then sets mrCancel, so Execute returns
        // once the checks are done; the reference captures stay valid because this all happens
        // inside Run.
        hooks::AnswerModal([&](TForm& f) {
            answer(dynamic_cast<TFormAccounts&>(f));
            f.SetModalResult(mrCancel);
        });
        TObjectPtr<TFormAccounts> window(new TFormAccounts(owner));
        window->Execute();
    }
    // The rows in tree order with their depth.
    static std::vector<std::pair<uint64_t, int>> Rows(TFormAccounts& w)
    {
        // GetNext visits a parent before its children, so each group is followed by its accounts;
        // the level is 0 for top rows and 1 for accounts inside a group.
        std::vector<std::pair<uint64_t, int>> rows;
        vt::TVirtualDrawTree& tree = *w.AccountsTree;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            rows.emplace_back(w.Row(n)->id, static_cast<int>(tree.GetNodeLevel(n)));
        return rows;
    }
    using RowList = std::vector<std::pair<uint64_t, int>>;
};

TEST_F(AccountsManagerTest, RowsFollowTheUsersOrderNumberedChildrenFirst)
{
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t cards = Group(u"Cards", euro);
    const uint64_t checking = Account(u"Checking", euro, bank, 0);
    const uint64_t savings = Account(u"Savings", euro, bank, 0);
    const uint64_t visa = Account(u"Visa", euro, cards, 0);
    const uint64_t wallet = Account(u"Wallet", euro, 0, 0);
    // Stored positions rank siblings only: Cards 1 and Bank 2 at the top, Savings 1 before
    // Checking 2 inside Bank, Wallet 3 after both groups; Visa has none and is alone in Cards.
    db->SetSortOrder(cards, 1, 1);
    db->SetSortOrder(bank, 2, 1);
    db->SetSortOrder(savings, 1, 1);
    db->SetSortOrder(checking, 2, 1);
    db->SetSortOrder(wallet, 3, 1);
    Run([&](TFormAccounts& w) {
        EXPECT_EQ(Rows(w), (RowList{{cards, 0}, {visa, 1}, {bank, 0}, {savings, 1}, {checking, 1}, {wallet, 0}}));
    });
    // Post-order from 1 over the whole tree, stored for the user.
    struct Case {
        uint64_t id;
        uint32_t position;
    } cases[] = {{visa, 1}, {cards, 2}, {savings, 3}, {checking, 4}, {bank, 5}, {wallet, 6}};
    // Worked: Visa, the only child of Cards, gets 1 and Cards 2, then Savings 3, Checking 4 and
    // their group Bank 5, and Wallet 6, so the sparse per-level numbers are replaced by one
    // numbering.
    for (const Case& c : cases)
        EXPECT_EQ(Position(c.id), c.position) << c.id;
}

// Fresh has no stored position, so it is listed before A and B and is then given position 1.
TEST_F(AccountsManagerTest, NewEntriesComeFirstAndWithoutGroupsEverythingIsTopLevel)
{
    const uint64_t a = Account(u"A", euro, 0, 0);
    const uint64_t b = Account(u"B", euro, 0, 0);
    db->SetSortOrder(a, 1, 1);
    db->SetSortOrder(b, 2, 1);
    const uint64_t fresh = Account(u"Fresh", euro, 0, 0);
    Run([&](TFormAccounts& w) { EXPECT_EQ(Rows(w), (RowList{{fresh, 0}, {a, 0}, {b, 0}})); });
    EXPECT_EQ(Position(fresh), 1u);
}

// All three accounts share Bank, so A first has Up disabled and C last has Down disabled; Bank,
// the only top row, can move neither way.
TEST_F(AccountsManagerTest, UpAndDownSwapSiblingsAndKeepTheFocus)
{
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t a = Account(u"A", euro, bank, 0);
    const uint64_t b = Account(u"B", euro, bank, 0);
    const uint64_t c = Account(u"C", euro, bank, 0);
    Run([&](TFormAccounts& w) {
        ASSERT_EQ(Rows(w), (RowList{{bank, 0}, {a, 1}, {b, 1}, {c, 1}}));
        w.FocusRow(a);
        EXPECT_FALSE(w.BtUp->Enabled()) << "first of its level";
        EXPECT_TRUE(w.BtDown->Enabled());
        w.BtDown->Click();
        EXPECT_EQ(Rows(w), (RowList{{bank, 0}, {b, 1}, {a, 1}, {c, 1}}));
        // The focus follows the moved row, which lets the second Down click move A again.
        EXPECT_EQ(w.Row(w.AccountsTree->FocusedNode())->id, a);
        w.BtDown->Click();
        EXPECT_EQ(Rows(w), (RowList{{bank, 0}, {b, 1}, {c, 1}, {a, 1}}));
        EXPECT_FALSE(w.BtDown->Enabled()) << "last of its level";
        w.BtUp->Click();
        EXPECT_EQ(Rows(w), (RowList{{bank, 0}, {b, 1}, {a, 1}, {c, 1}}));
        w.FocusRow(bank);
        EXPECT_FALSE(w.BtUp->Enabled());
        EXPECT_FALSE(w.BtDown->Enabled());
        EXPECT_EQ(w.Row(w.AccountsTree->GetFirst())->id, bank) << "moving never changes a group";
    });
    // The order shown in the window, B, A, C, is what the stored positions keep after it closes.
    EXPECT_LT(Position(b), Position(a));
    EXPECT_LT(Position(a), Position(c));
}

// Groups cannot be dragged; an account may be dropped on a group or on empty space, given as a
// null node, while a drop on another account is refused and leaves the group unchanged.
TEST_F(AccountsManagerTest, DropsRegroupAccountsOnlyOntoGroupsOrOut)
{
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t cards = Group(u"Cards", euro);
    const uint64_t checking = Account(u"Checking", euro, bank, 0);
    const uint64_t visa = Account(u"Visa", euro, cards, 0);
    Run([&](TFormAccounts& w) {
        EXPECT_FALSE(w.AccountsTreeDragAllowed(w.FindRow(bank)->node)) << "groups are not dragged";
        EXPECT_TRUE(w.AccountsTreeDragAllowed(w.FindRow(visa)->node));
        EXPECT_FALSE(w.AccountsTreeDragOver(w.AccountsTree, w.FindRow(checking)->node));
        EXPECT_TRUE(w.AccountsTreeDragOver(w.AccountsTree, w.FindRow(bank)->node));
        EXPECT_TRUE(w.AccountsTreeDragOver(w.AccountsTree, nullptr));

        w.FocusRow(visa);
        w.AccountsTreeDragDrop(w.FindRow(bank)->node);
        EXPECT_EQ(StoredAccount(visa).groupId, bank);
        // A drop that changes the group is stored as one edit undo step.
        EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
        w.FocusRow(visa);
        w.AccountsTreeDragDrop(w.FindRow(checking)->node); // onto an account: refused
        EXPECT_EQ(StoredAccount(visa).groupId, bank);
        w.FocusRow(visa);
        w.AccountsTreeDragDrop(nullptr); // empty space: out of any group
        EXPECT_EQ(StoredAccount(visa).groupId, 0u);
        // Dropping on empty space stores groupId 0 and moves the row directly under the tree's
        // root.
        EXPECT_EQ(w.FindRow(visa)->node->Parent, w.AccountsTree->RootNode());
        EXPECT_EQ(StoredAccount(visa).name, u"Visa") << "texts survive the store";
    });
}

// Ann owns Mine, while Locked and Theirs are read-only with owner 0; both drops are refused
// without any message being shown.
TEST_F(AccountsManagerTest, DropsRespectReadOnlyAccountsAndGroups)
{
    const uint64_t ann = User(u"Ann");
    const uint64_t locked = Group(u"Locked", euro, u"", 0, 1);
    const uint64_t open = Group(u"Open", euro);
    const uint64_t mine = Account(u"Mine", euro, open, 0, 1, u"", ann);
    const uint64_t theirs = Account(u"Theirs", euro, open, 0, 1, u"", 0, 1);
    LoginAs(ann);
    Run([&](TFormAccounts& w) {
        w.FocusRow(mine);
        w.AccountsTreeDragDrop(w.FindRow(locked)->node);
        EXPECT_EQ(StoredAccount(mine).groupId, open) << "a read-only group of another user takes nothing";
        w.FocusRow(theirs);
        w.AccountsTreeDragDrop(nullptr);
        EXPECT_EQ(StoredAccount(theirs).groupId, open) << "another user's read-only account stays";
    });
    EXPECT_TRUE(hooks::ShownMessages().empty());
}

TEST_F(AccountsManagerTest, DeletingAnAccountTellsWhatHappensToItsTransactions)
{
    // Checking is used by two transactions, one with no other account and one transfer to Savings;
    // the third belongs to Savings alone and must be untouched.
    const uint64_t checking = Account(u"Checking", euro, 0, 100);
    const uint64_t savings = Account(u"Savings", euro, 0, 0);
    const uint64_t lonely = Movement(checking, -10, kelbo::tsCleared);         // no other account
    const uint64_t transfer = Movement(savings, 25, kelbo::tsCleared, 0, checking); // checking -> savings
    const uint64_t unrelated = Movement(savings, 5, kelbo::tsCleared);

    // No: nothing changes.
    Run([&](TFormAccounts& w) {
        w.FocusRow(checking);
        hooks::AnswerMessage(mrNo);
        w.BtDel->Click();
        EXPECT_NE(w.FindRow(checking), nullptr);
    });
    // Only the question was shown; its text counts 2 transactions using the account, 1 of them
    // with no other account, and has no line saying all transactions will be deleted.
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    const std::u16string& text = hooks::ShownMessages()[0].Text;
    EXPECT_NE(text.find(u"Delete account \"Checking\"?"), std::u16string::npos);
    EXPECT_NE(text.find(u"use this account: 2"), std::u16string::npos) << rtl::ToUtf8(text);
    EXPECT_NE(text.find(u"(no other account): 1"), std::u16string::npos) << rtl::ToUtf8(text);
    EXPECT_EQ(text.find(u"All transactions will be deleted"), std::u16string::npos);
    EXPECT_NE(StoredAccount(checking).Id(), 0u);

    // Yes: the domain's delete in one step of kind 4.
    Run([&](TFormAccounts& w) {
        w.FocusRow(checking);
        hooks::AnswerMessage(mrYes);
        w.BtDel->Click();
        EXPECT_EQ(w.FindRow(checking), nullptr);
        EXPECT_EQ(w.Row(w.AccountsTree->GetFirst())->id, savings);
    });
    // After Yes the lone transaction is gone, the transfer stays with its source cleared to 0, and
    // one Undo restores both the account and the deleted transaction.
    EXPECT_EQ(StoredAccount(checking).Id(), 0u);
    EXPECT_EQ(db->FindEntry(lonely, kelbo::kPartTransactions), nullptr);
    const auto* kept = static_cast<const kelbo::TTransaction*>(db->FindEntry(transfer, kelbo::kPartTransactions));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->sourceAccountId, 0u);
    EXPECT_EQ(kept->targetAccountId, savings);
    EXPECT_NE(db->FindEntry(unrelated, kelbo::kPartTransactions), nullptr);
    EXPECT_EQ(db->CanUndo(), kelbo::ukDelete);
    db->Undo();
    EXPECT_NE(StoredAccount(checking).Id(), 0u);
    EXPECT_NE(db->FindEntry(lonely, kelbo::kPartTransactions), nullptr);
}

TEST_F(AccountsManagerTest, ReadOnlyAccountIsRefusedBeforeAnyQuestion)
{
    const uint64_t ann = User(u"Ann");
    const uint64_t theirs = Account(u"Theirs", euro, 0, 0, 1, u"", 0, 1);
    const uint64_t mine = Account(u"Mine", euro, 0, 0, 1, u"", ann);
    // A transaction of the administrator's, read-only, that names Ann's account.
    kelbo::TTransaction t;
    t.sourceAccountId = mine;
    t.sourceAmount = t.targetAmount = 3;
    t.date = kelbo::ADate::Today();
    // Read-only with owner 0, so Ann, who is logged in below, may not change it.
    t.SetAccess(1, 0, 0);
    db->BeginUndoStep(kelbo::ukAdd);
    ASSERT_NE(db->AddTransaction(t), 0u);
    LoginAs(ann);
    Run([&](TFormAccounts& w) {
        w.FocusRow(theirs);
        // Answers are queued in the order the messages appear: OK for the refusal on Theirs, then
        // Yes and OK for the question and refusal on Mine.
        hooks::AnswerMessage(mrOk);
        w.BtDel->Click();
        // The account is free but one of its transactions is not: the domain refuses
        // after the question, and nothing is left half done.
        w.FocusRow(mine);
        hooks::AnswerMessage(mrYes);
        hooks::AnswerMessage(mrOk);
        w.BtDel->Click();
    });
    const auto& shown = hooks::ShownMessages();
    // One message for Theirs and two for Mine, and both accounts are still stored.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].Text.find(u"read-only"), std::u16string::npos);
    EXPECT_EQ(shown[0].Buttons, static_cast<uint32_t>(mbOK)) << "no question for a read-only account";
    EXPECT_EQ(shown[1].Buttons, static_cast<uint32_t>(mbYesNo));
    EXPECT_NE(shown[2].Text.find(u"read-only"), std::u16string::npos);
    EXPECT_NE(StoredAccount(theirs).Id(), 0u);
    EXPECT_NE(StoredAccount(mine).Id(), 0u);
}

// The group is removed without a question; its account still holds the old groupId, and an account
// whose group is missing is listed at the top level.
TEST_F(AccountsManagerTest, DeletingAGroupAsksNothingAndLeavesItsAccountsAtTheTop)
{
    const uint64_t bank = Group(u"Bank", euro);
    const uint64_t checking = Account(u"Checking", euro, bank, 0);
    Run([&](TFormAccounts& w) {
        w.FocusRow(bank);
        w.BtDel->Click();
        EXPECT_EQ(Rows(w), (RowList{{checking, 0}}));
    });
    EXPECT_TRUE(hooks::ShownMessages().empty());
    EXPECT_EQ(StoredGroup(bank).Id(), 0u);
    EXPECT_EQ(StoredAccount(checking).groupId, bank) << "the account keeps the removed group's id";
    EXPECT_EQ(db->CanUndo(), kelbo::ukDelete);
}

TEST_F(AccountsManagerTest, AddAndEditOpenTheEditorsAndRefill)
{
    const uint64_t bank = Group(u"Bank", euro);
    Run([&](TFormAccounts& w) {
        hooks::AnswerModal([](TForm& f) {
            auto& e = dynamic_cast<TFormEditAccount&>(f);
            e.EdName->SetText(u"New");
            e.SetModalResult(mrOk);
        });
        w.BtAdd->Click();
        // TotalCount 2 counts Bank and the new account, and the focus moves to the added row.
        ASSERT_EQ(w.AccountsTree->TotalCount(), 2u);
        EXPECT_EQ(w.Row(w.AccountsTree->FocusedNode())->name, u"New");
        // The menu's Group item makes the button add groups.
        hooks::AnswerModal([](TForm& f) {
            auto& e = dynamic_cast<TFormEditAccGroup&>(f);
            e.EdName->SetText(u"Cards");
            e.SetModalResult(mrOk);
        });
        w.BtGroup->Click();
        EXPECT_TRUE(w.BtGroup->Checked());
        hooks::AnswerModal([](TForm& f) {
            dynamic_cast<TFormEditAccGroup&>(f).SetModalResult(mrCancel);
        });
        w.BtAdd->Click();
        // Double click: a group with children that is open, or without children, edits it.
        w.FocusRow(bank);
        hooks::AnswerModal([](TForm& f) {
            auto& e = dynamic_cast<TFormEditAccGroup&>(f);
            e.EdName->SetText(u"Bank and more");
            e.SetModalResult(mrOk);
        });
        w.AccountsTreeDblClick();
        // The edited name is shown in Bank's row once the tree is refilled.
        EXPECT_EQ(w.FindRow(bank)->name, u"Bank and more");
    });
}

TEST_F(AccountsManagerTest, MainWindowCommandOpensTheManager)
{
    // ProgramParts supplies the main window's commands; the accounts entry, called with an owner,
    // shows TFormAccounts modally, which the answer checks by type before cancelling.
    TMainFormParts parts = ProgramParts();
    ASSERT_TRUE(parts.accounts);
    bool shown = false;
    hooks::AnswerModal([&](TForm& f) {
        shown = dynamic_cast<TFormAccounts*>(&f) != nullptr;
        f.SetModalResult(mrCancel);
    });
    parts.accounts(owner);
    EXPECT_TRUE(shown);
}

// Renders the filled window to a PNG with Checking focused, a hidden account and rows with
// comments; only the success of the write is checked.
TEST_F(AccountsManagerTest, Picture)
{
    const uint64_t bank = Group(u"Bank accounts", euro);
    const uint64_t checking = Account(u"Checking", euro, bank, 0, 1, u"Salary comes here");
    Account(u"Savings", euro, bank, 0);
    Account(u"Wallet", euro, 0, 0);
    Account(u"Old card", euro, 0, 0, 0, u"Closed in 2021");
    Run([&](TFormAccounts& w) {
        w.FocusRow(checking);
        EXPECT_TRUE(hooks::RenderToPng(w, PicturePath("accounts-manager.png")));
    });
}

} // namespace

namespace {

// Runs the whole program on the demo database instead of the accounts fixture.
class AccountsOnTheDemoData : public shell_test::ShellTest {};

TEST_F(AccountsOnTheDemoData, ManagerFromTheMenuAndThePanel)
{
    parts = ProgramParts();
    PlaceDemoDatabase();
    StartWith({u"--demo"});
    ASSERT_TRUE(GetDatabase().IsOpen());
    // The main form's icons are shared before any window is drawn and reset to null at the end, so
    // no later test keeps them.
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    size_t rows = 0;
    hooks::AnswerModal([&](TForm& f) {
        auto& w = dynamic_cast<TFormAccounts&>(f);
        rows = w.AccountsTree->TotalCount();
        EXPECT_TRUE(hooks::RenderToPng(w, PicturePath("accounts-manager-demo.png")));
        f.SetModalResult(mrCancel);
    });
    // The menu button opens the manager modally; the answer counts its rows and draws it before
    // cancelling.
    form->BtMenuAccounts->Click();
    EXPECT_GT(rows, 0u);

    // A plain form hosts the panel, which sums balances to 30 days ahead and leaves hidden
    // accounts out.
    TObjectPtr<TForm> page(new TForm(nullptr));
    page->SetBounds(0, 0, 260, 560);
    auto* panel = new TAccountsFrame(page.get());
    panel->SetParent(page.get());
    panel->SetAlign(TAlign::alClient);
    panel->Init(page->Handle());
    panel->SetBalanceOptions(false, kelbo::ADate(kelbo::ADate::Today() + 30));
    EXPECT_GT(panel->AccountsTree->TotalCount(), 1u);
    EXPECT_TRUE(hooks::RenderToPng(*page, PicturePath("accounts-tree-demo.png")));
    // Detach first, because a detached frame sends its host no more refresh messages.
    panel->Detach();
    SetSharedEntryIcons(nullptr, nullptr);
}

} // namespace
