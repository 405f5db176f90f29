// Two copies of the program on one file whose file system keeps modification times in
// steps (FAT keeps two seconds, some network shares one): the other copy saves, this
// window takes that in, the other copy saves again within the same step, so the file's
// time is the one this window saw. This window's next take-in (a change of the user's,
// or the cycle) and its next save (the Save command, or the automatic save) still take
// the other copy's second save in: its changed amount and its new entry stay, in this
// window and in the file, beside this window's own changes. The same holds where the
// other copy's save comes within the step of this window's own save, and where times
// move on as usual. The file's time is set as such a file system would leave it; the
// only take-ins are the program's own.
#include "listview/VTUtils.h"
#include "model/Transactions.h"
#include "services/DatabaseFiles.h"
#include "tests/app/OtherCopyTest.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsPage.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;
using kelbo::ADate;
using kelbo::TTransaction;

namespace {

// The modification time of the file, and setting it as a coarse file system would.
struct timespec ModifiedAt(const std::u16string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(rtl::ToPath(path).c_str(), &st), 0);
    return st.st_mtim;
}
void SetModified(const std::u16string& path, struct timespec at)
{
    const struct timespec times[2] = {at, at};
    ASSERT_EQ(::utimensat(AT_FDCWD, rtl::ToPath(path).c_str(), times, 0), 0);
}

class SavesWithinOneTick : public OtherCopyTest {
protected:
    void Later() { time.Clock().Advance(1000); }

    uint64_t AddTransaction(TDataBase& db, const std::u16string& description, double amount)
    {
        TTransaction t;
        t.sourceAccountId = checking;
        t.sourceAmount = amount;
        t.date = ADate::Today();
        t.description = description;
        t.status = kelbo::tsCleared;
        return db.AddTransaction(t);
    }
    static void StoreAmount(TDataBase& db, uint64_t id, double amount)
    {
        TTransaction t = Stored<TTransaction>(db, id);
        t.sourceAmount = amount;
        db.BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<TTransaction>(t);
        ASSERT_NE(db.StoreEntry(e, kelbo::CurrentStamp()), 0u);
    }
    static bool Holds(TDataBase& db, uint64_t id) { return db.EntryExists(id, kelbo::kPartTransactions); }

    // The user sets the transaction's status to reconciled on the Transactions page
    // (a list command: it takes in what other writers saved first).
    void Reconcile(uint64_t id)
    {
        form->BtTransactions->Click();
        hooks::DrainMessages();
        auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
        ASSERT_NE(page, nullptr);
        page->AccountsFrame1->SelectAccount(checking);
        hooks::DrainMessages();
        TTransactionsFrame& list = *page->TransactionsFrame1;
        vt::TVirtualDrawTree& tree = *list.TransactionsTreeView;
        vt::PVirtualNode row = nullptr;
        for (vt::PVirtualNode n = tree.GetFirst(); n && !row; n = tree.GetNext(n))
            if (const VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && !r->isOccurrence && r->key == id)
                row = n;
        ASSERT_NE(row, nullptr) << "the register shows the transaction";
        tree.ClearSelection();
        tree.SetSelected(row, true);
        tree.SetFocusedNode(row);
        hooks::DrainMessages();
        listpanels::TBulkActionValues reconciled;
        reconciled.unclearedChecked = false;
        reconciled.clearedChecked = false;
        list.ApplyActionToSelection(listpanels::baStatus, reconciled);
        hooks::DrainMessages();
    }
};

} // namespace

TEST_F(SavesWithinOneTick, EverySaveOfTheOtherCopyIsTakenInWhateverTheFileTime)
{
    // How this window took the other copy's first save in (or saved itself) before the
    // other copy's second save.
    enum class TFirst {
        kChange, // the user's change on the Transactions page took it in
        kCycle,  // the synchronisation cycle took it in
        kSave,   // this window's own save merged it and wrote the file
    };
    // What comes after the other copy's second save.
    enum class TThen {
        kChangeAndSave,     // the user's next change, then the Save command
        kCycleAndAutoSave,  // the cycle, then the automatic save
        kSave,              // the Save command alone
    };
    struct Case {
        const char* name;
        TFirst first;
        TThen then;
    };
    const Case cases[] = {
        {"a change took the first save in; the next change and the Save command", TFirst::kChange,
         TThen::kChangeAndSave},
        {"a change took the first save in; the Save command", TFirst::kChange, TThen::kSave},
        {"the cycle took the first save in; the next cycle and the automatic save", TFirst::kCycle,
         TThen::kCycleAndAutoSave},
        {"the cycle took the first save in; the next change and the Save command", TFirst::kCycle,
         TThen::kChangeAndSave},
        {"this window saved after the first save; the next change and the Save command", TFirst::kSave,
         TThen::kChangeAndSave},
        {"this window saved after the first save; the next cycle and the automatic save", TFirst::kSave,
         TThen::kCycleAndAutoSave},
    };
    TDataBase& db = GetDatabase();
    int round = 0;
    for (const bool sameTick : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (sameTick ? "; the second save within the file clock's step" : "; times moving on"));
            hooks::ResetHooks();
            ++round;
            // Three transactions of this window: one the other copy changes, two the
            // user reconciles.
            db.BeginUndoStep(kelbo::ukAdd);
            const uint64_t shared = AddTransaction(db, u"Shared " + rtl::IntToText(round), 50);
            const uint64_t first = AddTransaction(db, u"First " + rtl::IntToText(round), 10);
            const uint64_t second = AddTransaction(db, u"Second " + rtl::IntToText(round), 20);
            ASSERT_TRUE(form->SaveDatabase(true).Ok());
            Later();

            std::unique_ptr<TDataBase> other = OtherWriter();
            const auto otherSaves = [&] {
                int64_t stamp = 0;
                ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            };
            // The other copy's first save: the amount 70.
            StoreAmount(*other, shared, 70);
            otherSaves();
            Later();

            switch (c.first) {
            case TFirst::kChange: Reconcile(first); break;
            case TFirst::kCycle:
                ASSERT_TRUE(form->Active()) << "the cycle runs in the active window";
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
                hooks::DrainMessages();
                break;
            case TFirst::kSave: ASSERT_TRUE(form->SaveDatabase(true).Ok()); break;
            }
            ASSERT_EQ(Stored<TTransaction>(db, shared).sourceAmount, 70) << "the first save was taken in";
            // The file's time as this window last saw the file.
            const struct timespec seen = ModifiedAt(path);
            Later();

            // The other copy's second save: the amount 80 and a new transaction.
            StoreAmount(*other, shared, 80);
            other->BeginUndoStep(kelbo::ukAdd);
            const uint64_t added = AddTransaction(*other, u"Rent " + rtl::IntToText(round), 25);
            ASSERT_NE(added, 0u);
            otherSaves();
            const struct timespec later = {seen.tv_sec + 2, seen.tv_nsec};
            SetModified(path, sameTick ? seen : later);
            Later();

            switch (c.then) {
            case TThen::kChangeAndSave:
                Reconcile(second);
                EXPECT_EQ(Stored<TTransaction>(db, shared).sourceAmount, 80) << "the change took the second save in";
                EXPECT_TRUE(Holds(db, added)) << "the change took the new transaction in";
                form->BtSave->Click();
                hooks::DrainMessages();
                break;
            case TThen::kCycleAndAutoSave:
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
                hooks::DrainMessages();
                EXPECT_EQ(Stored<TTransaction>(db, shared).sourceAmount, 80) << "the cycle took the second save in";
                EXPECT_TRUE(Holds(db, added)) << "the cycle took the new transaction in";
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
                hooks::DrainMessages();
                break;
            case TThen::kSave:
                form->BtSave->Click();
                hooks::DrainMessages();
                break;
            }
            EXPECT_TRUE(hooks::ShownMessages().empty()) << "nothing to say: no change gave way";

            const auto expect = [&](TDataBase& store, const char* where) {
                SCOPED_TRACE(where);
                EXPECT_EQ(Stored<TTransaction>(store, shared).sourceAmount, 80) << "the other copy's amount";
                ASSERT_TRUE(Holds(store, added)) << "the other copy's new transaction";
                EXPECT_EQ(Stored<TTransaction>(store, added).sourceAmount, 25);
                EXPECT_EQ(Stored<TTransaction>(store, first).status,
                          c.first == TFirst::kChange ? kelbo::tsReconciled : kelbo::tsCleared);
                EXPECT_EQ(Stored<TTransaction>(store, second).status,
                          c.then == TThen::kChangeAndSave ? kelbo::tsReconciled : kelbo::tsCleared);
            };
            expect(db, "this window");
            TDataBase file;
            ASSERT_EQ(file.Open(path), drDone);
            ASSERT_TRUE(file.Login(0));
            expect(file, "the file read back");
            Later();
        }
    }
}

// The file as this window opened it: reopened through the Reopen menu, the other copy
// opens it too, adds two transactions and saves within the step of the file's time as
// this window read it. This window's next save (the Save command after
// a change, Save As onto the open file, or the cycle and the automatic save) takes
// that save in.
TEST_F(SavesWithinOneTick, ASaveWithinTheStepOfTheFileAsOpenedIsTakenIn)
{
    enum class TThen { kChangeAndSave, kSaveAsOntoTheFile, kCycleAndAutoSave };
    const std::pair<TThen, const char*> thens[] = {
        {TThen::kChangeAndSave, "a change, then the Save command"},
        {TThen::kSaveAsOntoTheFile, "Save As onto the open file"},
        {TThen::kCycleAndAutoSave, "the cycle, then the automatic save"},
    };
    int round = 0;
    for (const bool sameTick : {true, false}) {
        for (const auto& [then, thenName] : thens) {
            SCOPED_TRACE(std::string(thenName) +
                         (sameTick ? "; the other copy's save within the file clock's step" : "; times moving on"));
            hooks::ResetHooks();
            ++round;
            {
                TDataBase& db = GetDatabase();
                db.BeginUndoStep(kelbo::ukAdd);
                AddTransaction(db, u"Before " + rtl::IntToText(round), 5);
            }
            // Reopened: the window saves the file and reads it again.
            AnswerLogin(0, u"");
            TMenuItem* reopen = form->BtReopenMenu->Count() > 0 ? form->BtReopenMenu->Items(0) : nullptr;
            ASSERT_TRUE(reopen && reopen->Hint() == path) << "the Reopen menu lists the file";
            reopen->Click();
            hooks::DrainMessages();
            TDataBase& db = GetDatabase();
            ASSERT_TRUE(db.IsOpen());
            db.BeginUndoStep(kelbo::ukAdd);
            const uint64_t mine = AddTransaction(db, u"Mine " + rtl::IntToText(round), 15);
            const struct timespec opened = ModifiedAt(path);
            Later();

            uint64_t shared = 0, added = 0;
            {
                std::unique_ptr<TDataBase> other = OtherWriter();
                other->BeginUndoStep(kelbo::ukAdd);
                shared = AddTransaction(*other, u"Shared " + rtl::IntToText(round), 50);
                added = AddTransaction(*other, u"Rent " + rtl::IntToText(round), 25);
                ASSERT_TRUE(shared != 0 && added != 0);
                int64_t stamp = 0;
                ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            }
            SetModified(path, sameTick ? opened : timespec{opened.tv_sec + 2, opened.tv_nsec});
            Later();

            switch (then) {
            case TThen::kChangeAndSave:
                Reconcile(mine);
                EXPECT_TRUE(Holds(db, added)) << "the change took the other copy's save in";
                form->BtSave->Click();
                break;
            case TThen::kSaveAsOntoTheFile:
                hooks::AnswerFileDialog(path);
                form->BtSaveAs->Click();
                break;
            case TThen::kCycleAndAutoSave:
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
                hooks::DrainMessages();
                EXPECT_TRUE(Holds(db, added)) << "the cycle took the other copy's save in";
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
                break;
            }
            hooks::DrainMessages();
            EXPECT_TRUE(hooks::ShownMessages().empty());

            const auto expect = [&](TDataBase& store, const char* where) {
                SCOPED_TRACE(where);
                EXPECT_TRUE(Holds(store, shared) && Holds(store, added)) << "the other copy's transactions";
                ASSERT_TRUE(Holds(store, mine)) << "this window's transaction";
                EXPECT_EQ(Stored<TTransaction>(store, mine).status,
                          then == TThen::kChangeAndSave ? kelbo::tsReconciled : kelbo::tsCleared);
            };
            expect(db, "this window");
            TDataBase file;
            ASSERT_EQ(file.Open(path), drDone);
            ASSERT_TRUE(file.Login(0));
            expect(file, "the file read back");
            Later();
        }
    }
}
