// Entries that the automatic save renames while a window keeps their ids: another
// writer of the file saved entries under the very ids this window's new entries drew,
// so the merge gives this window's entries fresh ids. Open editors store under the new
// ids, and the views show this window's entries again, never the other writer's.
// Also what another copy changed or removed, taken in by the automatic save, is shown
// at once.
#include "app/Parts.h"
#include "budgets/EditBudget.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsFrame.h"
#include "directories/CurrenciesForm.h"
#include "directories/EditType.h"
#include "directories/UsersForm.h"
#include "editing/SplitEditor.h"
#include "editing/TransactionForm.h"
#include "events/EditEvent.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "listview/VTUtils.h"
#include "loans/EditLoan.h"
#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "platform/rtl/Thread.h"
#include "sync/Credentials.h"
#include "tests/app/OtherCopyTest.h"
#include "tests/support/IdLanes.h"
#include "tests/support/Waits.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsPage.h"

#include <cmath>
#include <map>

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;

namespace {

class RenamedEntries : public OtherCopyTest {
protected:
    uint64_t currency = 0;

    void SetUp() override
    {
        OtherCopyTest::SetUp();
        currency = euro;
        ASSERT_NE(checking, 0u);
        ASSERT_NE(currency, 0u);
    }

    // Both writers' entries are told apart by their names: records the two made alike
    // throughout would be one entry, and nothing would be renamed.
    // Another copy on the same file stores the transaction with a new amount and,
    // when `removed` is not 0, removes that one; then it saves.
    void ChangeInAnotherCopy(uint64_t changed, double amount, uint64_t removed = 0)
    {
        std::unique_ptr<TDataBase> writer = OtherWriter();
        TDataBase& other = *writer;
        other.BeginUndoStep(kelbo::ukEdit);
        const auto* stored = dynamic_cast<const kelbo::TTransaction*>(other.FindEntry(changed, kelbo::kPartTransactions));
        ASSERT_NE(stored, nullptr);
        kelbo::TTransaction t = *stored;
        t.LoadTexts(other);
        t.sourceAmount = t.targetAmount = amount;
        std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<kelbo::TTransaction>(t);
        other.StoreEntry(entry, kelbo::CurrentStamp());
        if (removed != 0) {
            other.BeginUndoStep(kelbo::ukDelete);
            ASSERT_TRUE(other.RemoveEntry(kelbo::kPartTransactions, removed));
        }
        int64_t stamp = 0;
        ASSERT_EQ(other.SaveMerging(stamp, true), drDone);
    }
    static std::u16string Whose(TDataBase& db) { return &db == &GetDatabase() ? u" (mine)" : u" (theirs)"; }
    // Each writer adds its entry, drawing the same random digits from the same last id:
    // both entries take the same ids. Nothing else draws meanwhile.
    static std::pair<uint64_t, uint64_t> AddBoth(TDataBase& mine, TDataBase& theirs,
                                                 const std::function<uint64_t(TDataBase&)>& add)
    {
        rtl::TThread::WaitForAllThreads(testing_support::kGuardMs);
        hooks::DrainMessages();
        const uint64_t last = std::max(mine.LastId(), theirs.LastId());
        std::pair<uint64_t, uint64_t> ids;
        for (auto [store, id] : {std::pair{&mine, &ids.first}, std::pair{&theirs, &ids.second}}) {
            store->RaiseLastId(last);
            testing_support::TIdLanes::DrawAgain(*store);
            rtl::RandSeed(4242);
            *id = add(*store);
        }
        return ids;
    }

    // The stored record of an entry (header and body), to tell whether it changed.
    static std::vector<uint8_t> RecordOf(kelbo::TCoreDB& store, uint64_t id, int partition)
    {
        const kelbo::TBaseEntry* e = store.FindEntry(id, partition);
        if (!e)
            return {};
        rtl::TMemoryStream m;
        kelbo::StreamOutput out(m);
        std::unique_ptr<kelbo::TBaseEntry> copy = e->Clone();
        copy->WriteHeader(out);
        copy->WriteBody(out);
        return m.Take();
    }
    template <class T>
    static uint64_t Add(TDataBase& db, T entry)
    {
        db.BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }
    // The register's entries as shown, those of the fixture's file left out:
    // description to the amount of its row.
    std::map<std::u16string, double> Register()
    {
        std::map<std::u16string, double> shown;
        auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
        if (!page)
            return shown;
        vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n)) {
            VTRow* row = VTGetRow(tree, n);
            const VTColumn* name = row ? VTCellOf(*row, TransactionColumn::Name) : nullptr;
            if (row && row->kind == rkEntry && name && name->text.rfind(u"Entry ", 0) != 0)
                shown[name->text] = std::abs(row->amount);
        }
        return shown;
    }
};

using OtherWriterShown = RenamedEntries;

} // namespace

// Each editor is open on an entry added since the last save. Meanwhile another copy
// saves its own entry under the same id, and the automatic save comes: it would rename
// this window's entry while the editor holds its id, so it waits. OK stores under the
// id the editor read; once the editor is closed the file is taken in, this window's
// entry takes a new id, the other writer's entry stays as that writer saved it, and
// the automatic save is made.
TEST_F(RenamedEntries, EditorsStoreUnderTheNewIdAndLeaveTheOtherWritersEntry)
{
    struct Case {
        const char* name;
        int partition;
        std::function<uint64_t(TDataBase&)> add;
        // Runs the editor on the entry; the modal answer is queued.
        std::function<void(TComponent* owner, uint64_t id)> edit;
        std::function<void(TForm&)> ok = [](TForm& f) { f.SetModalResult(mrOk); };
    };
    const uint64_t account = checking;
    const uint64_t money = currency;
    const std::vector<Case> cases = {
        {"account", kelbo::kPartDirectories,
         [](TDataBase& db) {
             kelbo::TAccount a;
             a.name = u"New account" + Whose(db);
             return Add(db, a);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditAccount> e(new TFormEditAccount(owner));
             e->Execute(id);
         }},
        {"account group", kelbo::kPartDirectories,
         [](TDataBase& db) {
             kelbo::TAccGroup g;
             g.name = u"New group" + Whose(db);
             return Add(db, g);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditAccGroup> e(new TFormEditAccGroup(owner));
             e->Execute(id);
         }},
        {"category", kelbo::kPartDirectories,
         [](TDataBase& db) {
             kelbo::TCategory c;
             c.name = u"New category" + Whose(db);
             c.parentId = kelbo::dkExpense;
             return Add(db, c);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditType> e(new TFormEditType(owner));
             e->Execute(id, kelbo::dkExpense);
         }},
        {"currency", kelbo::kPartDirectories,
         [](TDataBase& db) {
             kelbo::TCurrency c;
             c.SetCode(u"XTS");
             c.name = u"Test currency" + Whose(db);
             return Add(db, c);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditCurrency> e(new TFormEditCurrency(owner));
             e->Execute(id);
         }},
        {"user", kelbo::kPartUsers,
         [](TDataBase& db) {
             kelbo::TUser u;
             u.name = u"New user" + Whose(db);
             return Add(db, u);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditUser> e(new TFormEditUser(owner));
             e->Execute(id);
         }},
        {"transaction", kelbo::kPartTransactions,
         [account](TDataBase& db) {
             kelbo::TTransaction t;
             t.sourceAccountId = account;
             t.sourceAmount = t.targetAmount = 7;
             t.date = kelbo::ADate::Today();
             t.description = u"New transaction" + Whose(db);
             db.BeginUndoStep(kelbo::ukAdd);
             return db.AddTransaction(t);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormTransaction> e(new TFormTransaction(owner));
             e->ExecuteEdit(false, id);
         }},
        {"split", kelbo::kPartDirectories,
         [account](TDataBase& db) {
             kelbo::TSplit split;
             split.accountId = account;
             split.date = kelbo::ADate::Today();
             split.description = u"New split" + Whose(db);
             kelbo::TTransaction line;
             line.sourceAccountId = account;
             line.sourceAmount = line.targetAmount = 3;
             line.date = split.date;
             split.lines.push_back(line);
             std::set<uint64_t> before;
             for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartDirectories))
                 before.insert(id);
             db.BeginUndoStep(kelbo::ukAdd);
             EXPECT_TRUE(db.SaveSplit(split));
             for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartDirectories))
                 if (e->ClassCode() == kelbo::kSplitCode && !before.count(id))
                     return id;
             return uint64_t(0);
         },
         [account](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormBatchTransactions> e(new TFormBatchTransactions(owner));
             e->Execute(false, account, id, 0, kelbo::ADate::Today().ToDateTime());
         },
         // The split's comment changed: an OK that changes nothing stores nothing.
         [](TForm& f) {
             auto& e = dynamic_cast<TFormBatchTransactions&>(f);
             e.MComment->SetText(u"Changed in this window");
             e.FrameAccessRestrictions1->BtOk->Click();
         }},
        {"event", kelbo::kPartEvents,
         [](TDataBase& db) {
             kelbo::TEvent e;
             e.name = u"New event" + Whose(db);
             e.date = kelbo::ADate::Today();
             e.secondDate = e.date;
             db.BeginUndoStep(kelbo::ukAdd);
             return db.AddEvent(e);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditEvent> e(new TFormEditEvent(owner));
             e->EditEvent(false, id);
         }},
        {"loan", kelbo::kPartDirectories,
         [money](TDataBase& db) {
             kelbo::TLoan l;
             l.name = u"New loan" + Whose(db);
             l.currencyId = money;
             l.amount = 100;
             l.date = kelbo::ADate::Today();
             l.repaymentDate = kelbo::ADate(kelbo::ADate::Today() + 30);
             return Add(db, l);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditLoan> e(new TFormEditLoan(owner));
             e->Execute(id);
         }},
        {"budget", kelbo::kPartDirectories,
         [money](TDataBase& db) {
             kelbo::TBudget b;
             b.name = u"New budget" + Whose(db);
             b.currencyId = money;
             b.periodKind = kelbo::bpMonth;
             return Add(db, b);
         },
         [](TComponent* owner, uint64_t id) {
             TObjectPtr<TFormEditBudget> e(new TFormEditBudget(owner));
             e->Execute(false, id);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDataBase& db = GetDatabase();
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
        std::unique_ptr<TDataBase> other = OtherWriter();
        const auto [mine, same] = AddBoth(db, *other, c.add);
        ASSERT_NE(mine, 0u);
        ASSERT_EQ(same, mine) << "both writers drew the same id";
        const uint64_t myStamp = db.FindEntry(mine, c.partition)->Stamp();
        const uint64_t renamesBefore = db.RenameGeneration();
        const std::vector<uint8_t> theirs = RecordOf(*other, mine, c.partition);
        hooks::AnswerModal([&](TForm& editor) {
            // Another copy saves its entry, then this window's automatic save comes: it
            // would give this window's entry a new id while the editor holds it, and
            // waits.
            int64_t stamp = 0;
            ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            EXPECT_EQ(db.FollowRenames(mine, renamesBefore), mine) << "nothing renamed while the editor is open";
            c.ok(editor);
        });
        c.edit(form, mine);
        ASSERT_TRUE(hooks::UnusedAnswers().empty());
        // Once the editor is closed the file is taken in, the entry renamed, and the
        // automatic save that waited is made.
        hooks::DrainMessages();
        const uint64_t renamed = db.FollowRenames(mine, renamesBefore);
        ASSERT_NE(renamed, mine) << "renamed once the editor is closed";
        {
            TDataBase file;
            ASSERT_EQ(file.Open(path), drDone);
            ASSERT_TRUE(file.Login(0));
            EXPECT_EQ(RecordOf(file, mine, c.partition), theirs) << "the file holds the other writer's entry";
            EXPECT_NE(file.FindEntry(renamed, c.partition), nullptr) << "and this window's, saved by the automatic save";
        }
        EXPECT_EQ(RecordOf(db, mine, c.partition), theirs) << "the other writer's entry is as it was saved";
        const kelbo::TBaseEntry* stored = db.FindEntry(renamed, c.partition);
        ASSERT_NE(stored, nullptr);
        // This window's entry is under its new id (stored again where the editor writes
        // a field as its control reads it back, else left as it was).
        EXPECT_GE(stored->Stamp(), myStamp) << "this window's entry under its new id";
        // Undo takes back this window's steps alone.
        db.Undo();
        EXPECT_EQ(RecordOf(db, mine, c.partition), theirs);
    }
}

// The accounts tree of the Transactions page shows a new account, selected, with the
// register showing its transactions. Another copy saves an account under the same
// id; once the automatic save renamed this window's account, the page shown is built
// again: the selected row is still this window's account, under its new id, the
// other writer's account has a row of its own, and the register shows the right
// account's transactions.
TEST_F(RenamedEntries, TheAccountsTreeAndTheRegisterFollowARenamedAccount)
{
    TDataBase& db = GetDatabase();
    ASSERT_TRUE(form->SaveDatabase(true).Ok());
    std::unique_ptr<TDataBase> other = OtherWriter();
    const auto [mine, same] = AddBoth(db, *other, [](TDataBase& store) {
        kelbo::TAccount a;
        a.name = &store == &GetDatabase() ? u"Mine" : u"Theirs";
        a.currencyId = store.DefaultCurrencyId;
        return Add(store, a);
    });
    ASSERT_EQ(same, mine);
    form->BtTransactions->Click();
    auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
    ASSERT_NE(page, nullptr);
    hooks::DrainMessages();
    page->AccountsFrame1->SelectAccount(mine);
    hooks::DrainMessages();
    EXPECT_EQ(page->TransactionsFrame1->Accounts(), std::set<uint64_t>{mine});

    int64_t stamp = 0;
    ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
    const uint64_t renamesBefore = db.RenameGeneration();
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    const uint64_t renamed = db.FollowRenames(mine, renamesBefore);
    ASSERT_NE(renamed, mine);
    hooks::DrainMessages();

    TAccountsFrame& tree = *page->AccountsFrame1;
    const AccountTreeNode* focused = tree.Node(tree.AccountsTree->FocusedNode());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->key, renamed);
    EXPECT_EQ(focused->caption, u"Mine");
    ASSERT_NE(tree.FindNode(mine), nullptr) << "the other writer's account has a row of its own";
    EXPECT_EQ(tree.Node(tree.FindNode(mine))->caption, u"Theirs");
    EXPECT_FALSE(tree.AccountsTree->Selected(tree.FindNode(mine)));
    EXPECT_EQ(page->TransactionsFrame1->Accounts(), std::set<uint64_t>{renamed}) << "the register of this account";
    EXPECT_EQ(GetSettingsStorage().AccountsTreeSelection, std::set<uint64_t>{renamed});
}

// Another copy on the same file changes an entry's amount, removes another and saves;
// this window's automatic save takes both in, and the register shows them at once,
// for the account the user chose. A save with nothing new in the file leaves the page.
TEST_F(OtherWriterShown, TheAutomaticSaveShowsWhatAnotherCopyChangedAndRemoved)
{
    TDataBase& db = GetDatabase();
    const uint64_t account = checking;
    db.BeginUndoStep(kelbo::ukAdd);
    AddTransaction(db, u"Kept");
    const uint64_t changed = AddTransaction(db, u"Changed there");
    const uint64_t removed = AddTransaction(db, u"Removed there");
    ASSERT_TRUE(form->SaveDatabase(true).Ok());
    form->BtTransactions->Click();
    auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
    ASSERT_NE(page, nullptr);
    hooks::DrainMessages();
    page->AccountsFrame1->SelectAccount(account);
    hooks::DrainMessages();
    const std::map<std::u16string, double> before = {{u"Kept", 10}, {u"Changed there", 10}, {u"Removed there", 10}};
    ASSERT_EQ(Register(), before);

    // Another copy on the same file changes one entry's amount, removes another and
    // saves.
    ChangeInAnotherCopy(changed, 77, removed);

    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    EXPECT_FALSE(HasTransaction(db, u"Removed there")) << "the merge took the removal in";
    const std::map<std::u16string, double> after = {{u"Kept", 10}, {u"Changed there", 77}};
    EXPECT_EQ(Register(), after) << "the register shows the other copy's changes";
    EXPECT_EQ(page->TransactionsFrame1->Accounts(), std::set<uint64_t>{account}) << "the account chosen stays";
    EXPECT_TRUE(hooks::ShownMessages().empty());

    // An automatic save with nothing new in the file leaves the page as it is.
    const std::map<std::u16string, double> shown = Register();
    db.BeginUndoStep(kelbo::ukAdd);
    AddTransaction(db, u"Typed here");
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    EXPECT_EQ(Register(), shown) << "not built again";
    EXPECT_TRUE(FileHasTransaction(path, u"Typed here"));
}

// This window and another copy on the file forced into one lane of ids (as on two
// computers, or where no claim can be had), the ids standing ahead of the clock: this
// window's new transaction goes out in its cycle's change file, then the other copy adds
// one of its own under the same id and saves. Nothing in the file shows that the other
// copy had this window's transaction, and a change of all its texts made after taking it
// in would look the same: the other copy's record is kept, and this window says so,
// naming the transaction as the user typed it, whether its Save command or its cycle
// takes the save in. Where this window saved its transaction before the other copy
// saved, the other copy's save took it in, and nothing is said.
TEST_F(RenamedEntries, AnEntryWrittenOutThatAnotherWritersRecordReplacedIsNamed)
{
    const std::u16string heading = u"These entries of yours had been written out";
    TDataBase& db = GetDatabase();
    ASSERT_TRUE(form->AutoSyncTimer->Enabled());
    enum class TTakeIn { SaveCommand, Cycle, SavedFirst };
    const std::pair<TTakeIn, const char*> takeIns[] = {{TTakeIn::SaveCommand, "the Save command"},
                                                       {TTakeIn::Cycle, "the cycle"},
                                                       {TTakeIn::SavedFirst, "saved here first"}};
    int n = 0;
    for (const auto& [takeIn, name] : takeIns) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
        const size_t shownBefore = hooks::ShownMessages().size();
        std::unique_ptr<TDataBase> writer = OtherWriter();
        TDataBase& other = *writer;
        const std::u16string mine = u"Typed here " + rtl::IntToText(++n), theirs = u"Theirs " + rtl::IntToText(n);
        // Both from one last id an hour ahead of the clock, in one lane.
        const uint64_t last = std::max({db.LastId(), other.LastId(), kelbo::CurrentStamp()}) + 3600ull * 10000;
        for (TDataBase* store : {&db, &other}) {
            store->RaiseLastId(last);
            testing_support::TIdLanes::DrawAgain(*store);
        }
        rtl::RandSeed(4242);
        db.BeginUndoStep(kelbo::ukAdd);
        const uint64_t typed = AddTransaction(db, mine);
        if (takeIn == TTakeIn::SavedFirst) {
            form->BtSave->Click();
        } else {
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer)); // its change file
        }
        hooks::DrainMessages();
        time.Clock().Advance(1000);
        rtl::RandSeed(4242);
        other.BeginUndoStep(kelbo::ukAdd);
        ASSERT_EQ(AddTransaction(other, theirs), typed) << "the same id";
        int64_t stamp = other.OpenedFileStamp();
        ASSERT_EQ(other.SaveMerging(stamp, true), drDone);
        time.Clock().Advance(1000);

        if (takeIn != TTakeIn::SavedFirst)
            hooks::AnswerMessage(mrOk);
        if (takeIn == TTakeIn::Cycle) {
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
        } else {
            form->BtSave->Click();
        }
        hooks::DrainMessages();
        const std::vector<hooks::TShownMessage> shown(hooks::ShownMessages().begin() + shownBefore,
                                                      hooks::ShownMessages().end());
        if (takeIn == TTakeIn::SavedFirst) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(FileHasTransaction(path, mine)) << "both kept";
            EXPECT_TRUE(FileHasTransaction(path, theirs));
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << "the user is told";
        EXPECT_NE(shown[0].Text.find(heading), std::u16string::npos) << rtl::ToUtf8(shown[0].Text);
        EXPECT_NE(shown[0].Text.find(u"\u201C" + mine + u"\u201D"), std::u16string::npos)
            << "the message names the transaction: " << rtl::ToUtf8(shown[0].Text);
        EXPECT_FALSE(HasTransaction(db, mine));
        EXPECT_TRUE(HasTransaction(db, theirs));
        form->BtSave->Click();
        hooks::DrainMessages();
        EXPECT_TRUE(FileHasTransaction(path, theirs));
    }
}

// The synchronisation cycle runs only while the window is the active one. The window
// the user turns to takes in at once what another copy on the file saved while it was
// not active, so that what the user does there next (a status set on a split's lines)
// works on that save instead of storing an older copy over it.
TEST_F(OtherWriterShown, TheWindowTurnedToTakesInWhatAnotherCopySavedMeanwhile)
{
    TDataBase& db = GetDatabase();
    db.BeginUndoStep(kelbo::ukAdd);
    const uint64_t changed = AddTransaction(db, u"Changed there");
    ASSERT_TRUE(form->SaveDatabase(true).Ok());
    ASSERT_TRUE(form->AutoSyncTimer->Enabled());
    const auto amount = [&] {
        const auto* t = dynamic_cast<const kelbo::TTransaction*>(db.FindEntry(changed, kelbo::kPartTransactions));
        return t ? t->sourceAmount : -1.0;
    };
    form->Deactivated();
    ChangeInAnotherCopy(changed, 77);
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
    EXPECT_EQ(amount(), 10) << "no cycle while another window is active";
    form->Activated();
    hooks::DrainMessages();
    EXPECT_EQ(amount(), 77) << "taken in as the window became active";
    EXPECT_TRUE(hooks::ShownMessages().empty());
}

// On the desktop: the user works in the Transactions page (typing into the search box,
// in the list, in the accounts tree), turns to another window, and meanwhile another
// copy on the file saves; back in the window (the window system activates it), the
// cycle takes the save in and shows it, and the focus stays where the user was, so
// that the next key typed lands there: the search box keeps "Groce" and gets the "r".
// With nothing saved meanwhile, nothing is shown again and the focus stays too; so it
// does when the automatic save takes another copy's save in. Turning to the page by its
// button still gives the list the focus.
TEST_F(OtherWriterShown, OnTheDesktopTheWindowTurnedToKeepsTheFocusWhereTheUserWas)
{
    TDataBase& db = GetDatabase();
    db.BeginUndoStep(kelbo::ukAdd);
    const uint64_t changed = AddTransaction(db, u"Groceries");
    ASSERT_TRUE(form->SaveDatabase(true).Ok());
    ASSERT_TRUE(form->AutoSyncTimer->Enabled());
    form->BtTransactions->Click();
    auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
    ASSERT_NE(page, nullptr);
    hooks::DrainMessages();
    TTransactionsFrame& list = *page->TransactionsFrame1;
    list.ShowFilterPanel(true);
    hooks::DrainMessages();
    TFrameFilters* bar = nullptr;
    for (int i = 0; i < list.FilterPanel->ControlCount() && !bar; ++i)
        bar = dynamic_cast<TFrameFilters*>(list.FilterPanel->Controls(i));
    ASSERT_NE(bar, nullptr);
    TButtonedEdit& search = *bar->EdSearch;
    vt::TVirtualDrawTree& tree = *list.TransactionsTreeView;
    vt::TVirtualDrawTree& accounts = *page->AccountsFrame1->AccountsTree;

    enum Where { kSearch, kList, kAccounts };
    const struct {
        const char* what;
        Where where;
        bool saved; // another copy saved while the window was not active
    } cases[] = {
        {"the search box, another copy saved", kSearch, true},
        {"the search box, nothing saved", kSearch, false},
        {"the list, another copy saved", kList, true},
        {"the accounts tree, another copy saved", kAccounts, true},
    };
    TForm* other = new TForm(nullptr);
    other->SetBounds(500, 100, 300, 200);
    hooks::TDesktopSession desktop;
    const auto pump = [] { hooks::ProcessDesktopEvents(); };
    double amount = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
        TWinControl& where = c.where == kSearch ? static_cast<TWinControl&>(search)
                             : c.where == kList ? static_cast<TWinControl&>(tree)
                                                : static_cast<TWinControl&>(accounts);
        if (c.where == kSearch) {
            search.SetText(u"");
            hooks::DesktopClick(search, search.Width() / 2, search.Height() / 2);
            ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return search.Focused(); }));
            hooks::DesktopType(u"Groce");
        } else {
            search.SetText(u"");
            where.SetFocus();
        }
        ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return where.Focused(); }));
        hooks::DrainMessages();
        ASSERT_EQ(Register().count(u"Groceries"), 1u);

        ASSERT_TRUE(hooks::ShowOnDesktop(*other, testing_support::kGuardMs));
        ASSERT_FALSE(form->Active());
        if (c.saved)
            ChangeInAnotherCopy(changed, amount += 1);
        ASSERT_TRUE(hooks::ActivateOnDesktop(*form, testing_support::kGuardMs));
        hooks::DesktopType(c.where == kSearch ? u"r" : u"");
        pump();
        hooks::DrainMessages();
        const std::map<std::u16string, double> shown = Register();
        ASSERT_EQ(shown.count(u"Groceries"), 1u);
        EXPECT_EQ(shown.at(u"Groceries"), amount) << "what the other copy saved is shown";
        EXPECT_TRUE(where.Focused()) << "the focus stays where the user was";
        if (c.where == kSearch) {
            EXPECT_EQ(search.Text(), u"Grocer") << "the key typed after turning back";
        }
        other->Hide();
    }
    FreeAndNil(other);

    // The automatic save that takes in another copy's save shows it the same way,
    // leaving the focus in the search box.
    ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
    search.SetText(u"");
    hooks::DesktopClick(search, search.Width() / 2, search.Height() / 2);
    ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return search.Focused(); }));
    hooks::DesktopType(u"Groce");
    ChangeInAnotherCopy(changed, amount += 1);
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DesktopType(u"r");
    pump();
    hooks::DrainMessages();
    EXPECT_EQ(Register()[u"Groceries"], amount) << "the automatic save took the other copy's save in";
    EXPECT_TRUE(search.Focused());
    EXPECT_EQ(search.Text(), u"Grocer");
    // Turning to the page (its tool bar button) still gives its list the focus.
    form->BtTransactions->Click();
    pump();
    EXPECT_TRUE(tree.Focused()) << "the page turned to";
    EXPECT_TRUE(hooks::ShownMessages().empty());
}
