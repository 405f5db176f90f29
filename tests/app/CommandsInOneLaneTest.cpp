// Two copies of the program on one file that issue ids in one lane (on two computers, or
// where the file takes no claims of lanes): this window's entry, not saved yet, and the
// other copy's saved entry bear the same id. The user then works on this window's entry
// through the windows: the list commands of the Transactions page, the reconciliation
// dialog, the Accounts and payee windows' Delete, new transactions from the transactions
// window of a day and from the reconciliation dialog, a new transaction filed in a new
// category, a new subcategory. Each command reads its ids before the take-in that opens
// its change meets the other copy's save; the command acts on the entry the user chose,
// and the other copy's entry stays as it saved it. A third copy reads the file back.
#include "calendar/CalendarPage.h"
#include "directories/AccountsForm.h"
#include "events/EditEvent.h"
#include "events/EventsFrame.h"
#include "events/EventsPage.h"
#include "model/Events.h"
#include "directories/CurrenciesForm.h"
#include "directories/CategoriesFrame.h"
#include "directories/EditType.h"
#include "directories/TypesForms.h"
#include "editing/BasicSettingsFrame.h"
#include "directories/AccessRestrictions.h"
#include "editing/CategorySelector.h"
#include "editing/TransactionForm.h"
#include "listview/VTUtils.h"
#include "model/Directory.h"
#include "platform/rtl/Thread.h"
#include "tests/app/OtherCopyTest.h"
#include "tests/support/IdLanes.h"
#include "tests/support/Waits.h"
#include "transactions/ActionsFrame.h"
#include "transactions/ReconciliationForm.h"
#include "transactions/TransactionsForm.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsPage.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;
using kelbo::ADate;
using kelbo::TTransaction;

namespace commands_in_one_lane_test {

// Converts the window's UTF-16 texts to UTF-8 so that gtest failure messages and traces can stream
// them.
std::string Text(const std::u16string& s) { return rtl::ToUtf8(s); }

// Test fixture. Each case makes this window's database and a second writer on the same file add
// entries that bear one id. The other writer saves, a command runs through the windows on this
// window's entry, this window saves, and a third database reads the file back to check both
// entries.
class CommandsInOneLane : public OtherCopyTest {
protected:
    // A transaction of this window's, saved before both writers add theirs.
    uint64_t older = 0;

    // Adds the shared "Older" transaction to the checking account and saves it, so every writer
    // opened later starts with it in the file.
    void SetUp() override
    {
        OtherCopyTest::SetUp();
        TDataBase& db = GetDatabase();
        // The add runs inside an undo step, as every add in this fixture does; AddBoth opens one
        // per store in the same way.
        db.BeginUndoStep(kelbo::ukAdd);
        TTransaction t;
        t.sourceAccountId = checking;
        t.sourceAmount = 12;
        t.date = ADate::Today();
        t.description = u"Older";
        // The id is kept as a member for the act lambdas, which capture this, to find the
        // transaction's row in the register.
        older = db.AddTransaction(t);
        // Copied into a static because the check lambdas capture nothing and cannot read the
        // member; the drop case's check compares the dropped transaction's id with it.
        olderId_ = older;
        // Writes Older to the file, so the other writer sees it as an entry both copies have.
        Save();
    }

    // The Save command.
    void Save()
    {
        // Clicking the window's own button runs the same path the user's Save takes; draining
        // afterwards lets any work the save queued run before the test goes on.
        form->BtSave->Click();
        hooks::DrainMessages();
    }
    // This window's database is the fixture's GetDatabase(); any other store passed in is the
    // other writer's.
    static bool IsMine(TDataBase& db) { return &db == &GetDatabase(); }
    // The entries of each case are told apart by its number.
    static int round_;
    // Defined outside the class as 0 and set in SetUp.
    static uint64_t olderId_;
    static std::u16string Mine(const std::u16string& what) { return what + u" " + rtl::IntToText(round_) + u" (mine)"; }
    static std::u16string Theirs(const std::u16string& what)
    {
        return what + u" " + rtl::IntToText(round_) + u" (theirs)";
    }
    // Lets one add lambda run on both stores and still leave the two entries apart by name:
    // "(mine)" in this window's store, "(theirs)" in the other's.
    static std::u16string Whose(TDataBase& db, const std::u16string& what)
    {
        return IsMine(db) ? Mine(what) : Theirs(what);
    }

    // Each writer adds its entries, drawing the same lane from the same last id: the
    // two take the same ids. `add` adds one writer's entries (in an undo step of its
    // own) and answers the id of the entry the command works on.
    static uint64_t AddBoth(TDataBase& mine, TDataBase& theirs, const std::function<uint64_t(TDataBase&)>& add)
    {
        // Waiting for every thread, within the guard time, and draining the message queue lets
        // work started earlier finish before the last ids are read.
        rtl::TThread::WaitForAllThreads(testing_support::kGuardMs);
        hooks::DrainMessages();
        // The higher of the two last ids, so neither store starts below the other; with last ids
        // 105 and 103, both are raised to 105.
        const uint64_t last = std::max(mine.LastId(), theirs.LastId());
        uint64_t ids[2] = {};
        int i = 0;
        // Order matters: this window's store first, so ids[0] is this window's id and ids[1] the
        // other writer's.
        for (TDataBase* store : {&mine, &theirs}) {
            // After the raise and a fresh draw of its lane, each store begins from the same point.
            // The RTL random generator is then reseeded with one fixed value for each store, so
            // any random draw in the add repeats identically in both.
            store->RaiseLastId(last);
            testing_support::TIdLanes::DrawAgain(*store);
            rtl::RandSeed(4242);
            store->BeginUndoStep(kelbo::ukAdd);
            // `add` opens no undo step of its own; the step opened just before covers everything
            // it adds.
            ids[i++] = add(*store);
        }
        // A zero id would mean the add gave no entry. Unequal ids would mean the case never sets
        // up the shared id it is meant to test.
        EXPECT_NE(ids[0], 0u);
        EXPECT_EQ(ids[0], ids[1]) << "both writers drew the same id";
        // The shared id. The checks expect the other copy's entry to keep it in the file, and this
        // window's entry to end up under another id.
        return ids[0];
    }
    template <class T>
    static uint64_t AddEntry(TDataBase& db, T entry)
    {
        // AddEntry takes ownership through a unique_ptr to the base class, so the concrete entry
        // is moved into one first; the entry is stored with the current stamp.
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }
    // An account in the database's default currency, named for its writer; it has no transactions
    // unless the case adds some.
    static uint64_t AddAccount(TDataBase& db)
    {
        kelbo::TAccount a;
        a.name = Whose(db, u"Account");
        a.currencyId = db.DefaultCurrencyId;
        return AddEntry(db, a);
    }
    // The parent is either a directory kind (expense, payees, event categories) or another
    // category's id. Payees are added as categories under the payees kind.
    static uint64_t AddCategory(TDataBase& db, uint64_t parent, const std::u16string& what = u"Category")
    {
        kelbo::TCategory c;
        c.name = Whose(db, what);
        c.parentId = parent;
        return AddEntry(db, c);
    }
    // A transaction of 60 on the given account, dated today. The checks use that amount to tell an
    // untouched entry from a changed one.
    static uint64_t AddGroceries(TDataBase& db, uint64_t account, uint8_t status)
    {
        TTransaction t;
        t.sourceAccountId = account;
        t.sourceAmount = 60;
        t.date = ADate::Today();
        t.description = Whose(db, u"Groceries");
        t.status = status;
        return db.AddTransaction(t);
    }

    // ---- the file, read back by a third copy ----

    struct TFileView {
        std::unique_ptr<TDataBase> db = std::make_unique<TDataBase>();
        // Transactions by description (several under one description are all listed).
        std::vector<TTransaction> Transactions(const std::u16string& description) const
        {
            std::vector<TTransaction> found;
            for (const auto& [id, e] : db->PartitionEntries(kelbo::kPartTransactions))
                if (e->ClassCode() == kelbo::kTransactionCode) {
                    TTransaction t = *static_cast<const TTransaction*>(e.get());
                    t.LoadTexts(*db);
                    if (t.description == description)
                        found.push_back(t);
                }
            return found;
        }
        // The id of the directory entry (account, category, payee) of the name; 0: none.
        uint64_t Named(uint32_t classCode, const std::u16string& name) const
        {
            uint64_t found = 0;
            for (const auto& [id, e] : db->PartitionEntries(kelbo::kPartDirectories)) {
                if (e->ClassCode() != classCode)
                    continue;
                std::unique_ptr<kelbo::TBaseEntry> copy = e->Clone();
                copy->LoadTexts(*db);
                std::u16string entryName;
                if (classCode == kelbo::kAccountCode)
                    entryName = static_cast<const kelbo::TAccount&>(*copy).name;
                else
                    entryName = static_cast<const kelbo::TCategory&>(*copy).name;
                if (entryName == name) {
                    EXPECT_EQ(found, 0u) << "one entry named " << Text(name);
                    found = id;
                }
            }
            return found;
        }
        // Null when the id is absent from the directories or belongs to something other than a
        // category; callers assert on null before reading parentId.
        const kelbo::TCategory* Category(uint64_t id) const
        {
            const kelbo::TBaseEntry* e = db->FindEntry(id, kelbo::kPartDirectories);
            return e && e->ClassCode() == kelbo::kCategoryCode ? static_cast<const kelbo::TCategory*>(e) : nullptr;
        }
    };
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. A failed open or login still returns the view, and the checks then fail on
    // their own.
    TFileView TheFile()
    {
        TFileView file;
        EXPECT_EQ(file.db->Open(path), drDone);
        EXPECT_TRUE(file.db->Login(0));
        return file;
    }
    // One transaction of the description in the file.
    static TTransaction OneTransaction(const TFileView& file, const std::u16string& description)
    {
        const std::vector<TTransaction> found = file.Transactions(description);
        EXPECT_EQ(found.size(), 1u) << "one transaction " << Text(description) << " in the file";
        return found.empty() ? TTransaction() : found.front();
    }

    // ---- the windows ----

    // The row of this window's entry, selected in the register of the account.
    TTransactionsFrame* SelectInRegister(uint64_t account, uint64_t id)
    {
        TTransactionsFrame* list = Register(account);
        if (!list)
            return nullptr;
        const vt::PVirtualNode row = EntryRow(*list->TransactionsTreeView, id);
        EXPECT_NE(row, nullptr) << "the register shows the entry";
        if (!row)
            return nullptr;
        const VTColumn* name = VTCellOf(*VTGetRow(*list->TransactionsTreeView, row), TransactionColumn::Name);
        EXPECT_TRUE(name && name->text == Mine(u"Groceries")) << "the row shows this window's entry";
        // Only this row is selected, so list commands act on this entry alone.
        SelectOnly(*list->TransactionsTreeView, row);
        return list;
    }
    // The transaction editor of a new entry: the user types a description and an
    // amount (and, where given, chooses a category), then OK.
    static std::function<void(TForm&)> NewTransactionAnswer(const std::function<void()>& meanwhile,
                                                            const std::u16string& description, uint64_t category = 0)
    {
        return [&meanwhile, description, category](TForm& f) {
            auto& e = dynamic_cast<TFormTransaction&>(f);
            // Draining first lets the editor finish what it queued on opening. `meanwhile` then
            // runs with the editor open, before anything is typed; in the while-open cases, that
            // is when the other copy saves.
            hooks::DrainMessages();
            meanwhile();
            e.BasicSettings->EdDescription->SetText(description);
            e.BasicSettings->EdAmount->SetText(u"5");
            // A category of 0 leaves the editor's category selection as it was; otherwise only the
            // block's category is replaced, and the rest of the selection is kept.
            if (category != 0) {
                kelbo::TTaggedEntry block;
                e.CategorySelector->GetSelection(block);
                block.categoryId = category;
                e.CategorySelector->SetSelection(block);
            }
            // The OK of the access restrictions frame confirms the editor.
            e.FrameAccessRestrictions1->BtOk->Click();
        };
    }
    // One command: both writers add their entries, the other copy saves, the user's
    // command works on this window's entry through the windows, this window saves, and
    // the file is read back.
    // `act` runs the command on the id through the windows; `meanwhile` runs once the
    // window shows the entry, before the user's last click (a window of the command's
    // own that stays open, a question it asks).
    struct TCase {
        std::string name;
        std::function<uint64_t(TDataBase&)> add;
        std::function<void(uint64_t id, const std::function<void()>& meanwhile)> act;
        std::function<void(const TFileView& file, uint64_t id)> check;
    };
    // When the other copy saves: before the user's command, or while its window is
    // open (and this window's automatic save comes then too).
    enum class TWhen { kBefore, kWhileOpen };
    std::vector<TCase> Cases();
    std::vector<TCase> MoreCases();
    // The case name and the timing go into the trace, so a failure names the case that produced
    // it.
    void Run(const TCase& c, TWhen when = TWhen::kBefore)
    {
        SCOPED_TRACE(c.name + (when == TWhen::kBefore ? ", the other copy saved before" : ", saved while open"));
        // A fresh round, so this case's names differ from those of earlier cases already in the
        // file.
        ++round_;
        // Clears queued answers and shown messages left by the previous case. The checks on unused
        // answers and messages then see this case alone.
        hooks::ResetHooks();
        TDataBase& db = GetDatabase();
        // Saves this window's state from earlier cases before the other writer opens the file, so
        // both start from one file.
        Save();
        std::unique_ptr<TDataBase> other = OtherWriter();
        const uint64_t id = AddBoth(db, *other, c.add);
        // The other writer saves into the file and is then closed. ASSERT is allowed here because
        // the lambda returns void.
        const auto otherSaves = [&] {
            int64_t stamp = 0;
            ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            other.reset();
        };
        // Keeps the other copy's save to one, even if `meanwhile` is reached more than once.
        bool saved = false;
        // With kBefore this does nothing, because the save has already happened. With kWhileOpen
        // its first call saves the other copy and then fires this window's automatic-save timer
        // while the command's window is still open.
        const std::function<void()> meanwhile = [&] {
            if (when != TWhen::kWhileOpen || saved)
                return;
            saved = true;
            otherSaves();
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
        };
        // The other copy saves before the command, so the take-in that opens the command's change
        // meets that save.
        if (when == TWhen::kBefore)
            otherSaves();
        c.act(id, meanwhile);
        // In the while-open timing, the act must have reached `meanwhile`; otherwise the timing
        // was never exercised.
        EXPECT_TRUE(when == TWhen::kBefore || saved) << "the other copy saved while the window was open";
        hooks::DrainMessages();
        // A queued answer left over means a dialog or question the case expected never came.
        EXPECT_TRUE(hooks::UnusedAnswers().empty()) << "every answer was taken";
        // Nothing was lost, so nothing is said (a question the command asks aside).
        for (const auto& m : hooks::ShownMessages())
            EXPECT_EQ(m.Text.find(u"Another window"), std::u16string::npos) << Text(m.Text);
        // This window's save writes the command's result, and the third database reads the file
        // back for the case's checks.
        Save();
        c.check(TheFile(), id);
    }
};

// Static counter shared by all cases and tests; only incremented, never reset.
int CommandsInOneLane::round_ = 0;
uint64_t CommandsInOneLane::olderId_ = 0;

// The add lambdas capture the account id by value. The act lambdas capture `this` to reach the
// registers, the main form and the fixture's helpers.
std::vector<CommandsInOneLane::TCase> CommandsInOneLane::Cases()
{
    const uint64_t account = checking;
    return {
        {"the Transactions page's Delete",
         [account](TDataBase& db) { return AddGroceries(db, account, kelbo::tsUncleared); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = SelectInRegister(checking, id);
             ASSERT_NE(list, nullptr);
             meanwhile();
             hooks::DrainMessages(); // what was queued runs before the user's next click
             list->BtDelete->Click();
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_TRUE(file.Transactions(Mine(u"Groceries")).empty()) << "the user's transaction is removed";
             const TTransaction theirs = OneTransaction(file, Theirs(u"Groceries"));
             EXPECT_EQ(theirs.Id(), id) << "the other copy's transaction is as it saved it";
             EXPECT_EQ(theirs.sourceAmount, 60);
         }},
        {"the Transactions page's status action",
         [account](TDataBase& db) { return AddGroceries(db, account, kelbo::tsUncleared); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = SelectInRegister(checking, id);
             ASSERT_NE(list, nullptr);
             meanwhile();
             hooks::DrainMessages();
             // With uncleared and cleared both unchecked, the status action sets the selection to
             // reconciled, which the check reads back.
             listpanels::TBulkActionValues reconciled;
             reconciled.unclearedChecked = false;
             reconciled.clearedChecked = false;
             list->ApplyActionToSelection(listpanels::baStatus, reconciled);
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_EQ(OneTransaction(file, Mine(u"Groceries")).status, kelbo::tsReconciled);
             const TTransaction theirs = OneTransaction(file, Theirs(u"Groceries"));
             EXPECT_EQ(theirs.Id(), id);
             EXPECT_EQ(theirs.status, kelbo::tsUncleared) << "the other copy's transaction is as it saved it";
         }},
        {"the Transactions page's category action, to a new category",
         [](TDataBase& db) { return AddCategory(db, kelbo::dkExpense); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             // An older transaction of this window's, filed in its new category through
             // the actions panel: the kind chosen, then the category from its menu.
             TTransactionsFrame* list = Register(checking);
             ASSERT_NE(list, nullptr);
             const vt::PVirtualNode row = EntryRow(*list->TransactionsTreeView, older);
             ASSERT_NE(row, nullptr);
             SelectOnly(*list->TransactionsTreeView, row);
             // The actions panel of the register; its category button opens a menu built from the
             // categories.
             auto& panel = dynamic_cast<TFrameActions&>(*list->FrameActions1);
             // Two popup picks are queued for the menus the drop-down opens, before the drop-down
             // itself.
             vcl::hooks::PickPopupItem(u"BtCategory");
             vcl::hooks::PickPopupItem(u"");
             panel.BtCategorize->DropDown();
             hooks::DrainMessages();
             // The menu must list an item named for the shared id, which is this window's category
             // as the window knows it before any take-in.
             ASSERT_NE(panel.CategoriesMenu->FindItem(u"CatMenu_Item" + rtl::UIntToText(id)), nullptr);
             meanwhile();
             // The pick is queued after `meanwhile`, so in the while-open timing the menu item is
             // chosen after the other copy saved.
             vcl::hooks::PickPopupItem(u"CatMenu_Item" + rtl::UIntToText(id));
             panel.BtCategorizeClick();
         },
         [](const TFileView& file, uint64_t id) {
             const uint64_t mine = file.Named(kelbo::kCategoryCode, Mine(u"Category"));
             ASSERT_NE(mine, 0u);
             EXPECT_EQ(file.Named(kelbo::kCategoryCode, Theirs(u"Category")), id);
             // Counts transactions filed in this window's category. Exactly one is expected, the
             // older transaction; none may point at the other copy's category.
             size_t filed = 0;
             for (const auto& [tid, e] : file.db->PartitionEntries(kelbo::kPartTransactions))
                 if (e->ClassCode() == kelbo::kTransactionCode) {
                     const uint64_t category = static_cast<const TTransaction*>(e.get())->tags.categoryId;
                     EXPECT_NE(category, id) << "nothing is filed in the other copy's category";
                     filed += category == mine;
                 }
             EXPECT_EQ(filed, 1u) << "the transaction is filed in the user's category";
         }},
        {"the reconciliation dialog's OK",
         [account](TDataBase& db) { return AddGroceries(db, account, kelbo::tsUncleared); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             // The reconciliation dialog is answered on the checking account, where both Groceries
             // entries lie.
             const uint64_t statement = checking;
             // The answer is queued before the click that opens the dialog; the hooks hand it to
             // the next modal form.
             hooks::AnswerModal([id, statement, &meanwhile](TForm& f) {
                 auto& d = dynamic_cast<TFormReconciliation&>(f);
                 hooks::DrainMessages();
                 ChooseAccount(d, statement);
                 vt::TVirtualDrawTree& tree = *d.TransactionsFrame1->TransactionsTreeView;
                 const vt::PVirtualNode row = EntryRow(tree, id);
                 // A missing or already ticked row fails the case. Cancel then closes the dialog,
                 // so the modal loop still ends.
                 if (!row || vt::IsChecked(tree.CheckState(row))) {
                     ADD_FAILURE() << "the dialog lists the entry, not ticked";
                     d.BtCancel->Click();
                     return;
                 }
                 tree.ToggleCheck(row);
                 hooks::DrainMessages();
                 meanwhile();
                 // The entered balance equals the calculated one, so OK reconciles the ticked
                 // transaction with no difference to settle, unlike the adjustment case.
                 d.EdCurrentBalance->SetText(d.EdCalculatedBalance->Text());
                 d.BtOk->Click();
             });
             form->BtMenuReconciliation->Click();
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_EQ(OneTransaction(file, Mine(u"Groceries")).status, kelbo::tsReconciled)
                 << "the user's ticked transaction is reconciled";
             const TTransaction theirs = OneTransaction(file, Theirs(u"Groceries"));
             EXPECT_EQ(theirs.Id(), id);
             EXPECT_EQ(theirs.status, kelbo::tsUncleared) << "the other copy's transaction is as it saved it";
         }},
        {"the Accounts window's Delete",
         [](TDataBase& db) {
             const uint64_t added = AddAccount(db);
             AddGroceries(db, added, kelbo::tsUncleared);
             return added;
         },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             hooks::AnswerModal([id, &meanwhile](TForm& f) {
                 auto& w = dynamic_cast<TFormAccounts&>(f);
                 hooks::DrainMessages();
                 ASSERT_NE(w.FindRow(id), nullptr) << "the window lists the account";
                 w.FocusRow(id);
                 meanwhile();
                 // Queues Yes for the confirmation Delete asks; the message answer is consumed
                 // before the click returns.
                 hooks::AnswerMessage(mrYes);
                 w.BtDel->Click();
                 hooks::DrainMessages();
                 // Exit closes the Accounts window, and the modal call made by the main form's
                 // button returns.
                 w.BtExit->Click();
             });
             form->BtAccounts->Click();
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_EQ(file.Named(kelbo::kAccountCode, Mine(u"Account")), 0u) << "the user's account is removed";
             EXPECT_TRUE(file.Transactions(Mine(u"Groceries")).empty()) << "with its transaction";
             EXPECT_EQ(file.Named(kelbo::kAccountCode, Theirs(u"Account")), id) << "the other copy's account stays";
             EXPECT_EQ(OneTransaction(file, Theirs(u"Groceries")).sourceAccountId, id) << "with its transaction";
         }},
        {"the payee window's Delete",
         [](TDataBase& db) { return AddCategory(db, kelbo::dkPayees, u"Payee"); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             hooks::AnswerModal([id, &meanwhile](TForm& f) {
                 auto& w = dynamic_cast<TFormTypes&>(f);
                 hooks::DrainMessages();
                 TFrameCategories& frame = *w.FrameCategories1;
                 ASSERT_NE(frame.FindRow(id), nullptr) << "the window lists the payee";
                 frame.FocusEntry(id);
                 hooks::DrainMessages();
                 meanwhile();
                 frame.BtDelete->Click();
                 hooks::DrainMessages();
                 frame.BtCancel->Click();
                 // When Cancel did not end the modal loop, the result is set here so the window
                 // closes.
                 if (w.ModalResult() == mrNone)
                     w.SetModalResult(mrCancel);
             });
             form->BtMenuPayee->Click();
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_EQ(file.Named(kelbo::kCategoryCode, Mine(u"Payee")), 0u) << "the user's payee is removed";
             EXPECT_EQ(file.Named(kelbo::kCategoryCode, Theirs(u"Payee")), id) << "the other copy's payee stays";
         }},
        {"a new transaction from the transactions window of the day",
         [](TDataBase& db) { return AddAccount(db); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             ASSERT_NE(Register(id), nullptr); // the account selected, as the pages share it
             // Two answers in order: first the day's transactions window, whose Add opens the
             // editor, then the editor itself.
             hooks::AnswerModal([](TForm& f) {
                 auto& w = dynamic_cast<TFormTransactions&>(f);
                 hooks::DrainMessages();
                 w.TransactionsFrame1->BtAdd->Click();
                 hooks::DrainMessages();
                 w.CloseButton->Click();
                 if (w.ModalResult() == mrNone)
                     w.SetModalResult(mrCancel);
             });
             hooks::AnswerModal(NewTransactionAnswer(meanwhile, Mine(u"Typed here")));
             OpenCalendarDay(ADate::Today());
         },
         [](const TFileView& file, uint64_t id) {
             // This window's account must have left the shared id, and the typed transaction must
             // follow it to the new id.
             const uint64_t mine = file.Named(kelbo::kAccountCode, Mine(u"Account"));
             EXPECT_NE(mine, id);
             EXPECT_EQ(OneTransaction(file, Mine(u"Typed here")).sourceAccountId, mine)
                 << "the new transaction is in the user's account";
         }},
        {"the reconciliation dialog's balance adjustment",
         [](TDataBase& db) { return AddAccount(db); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             hooks::AnswerModal([id, &meanwhile](TForm& f) {
                 auto& d = dynamic_cast<TFormReconciliation&>(f);
                 hooks::DrainMessages();
                 ChooseAccount(d, id);
                 meanwhile();
                 // The statement says 10 more than the account holds: OK asks whether to
                 // adjust, and the editor opens on the adjustment.
                 d.EdCurrentBalance->SetText(u"10");
                 hooks::DrainMessages();
                 // Yes answers the question OK asks about the difference; the editor that then
                 // opens on the adjustment is answered below.
                 hooks::AnswerMessage(mrYes);
                 d.BtOk->Click();
             });
             // The adjustment editor only gets a description; its amount is the one the dialog
             // proposes.
             hooks::AnswerModal([](TForm& f) {
                 auto& e = dynamic_cast<TFormTransaction&>(f);
                 hooks::DrainMessages();
                 e.BasicSettings->EdDescription->SetText(Mine(u"Typed here"));
                 e.FrameAccessRestrictions1->BtOk->Click();
             });
             form->BtMenuReconciliation->Click();
         },
         [](const TFileView& file, uint64_t id) {
             const uint64_t mine = file.Named(kelbo::kAccountCode, Mine(u"Account"));
             EXPECT_NE(mine, id);
             const TTransaction adjustment = OneTransaction(file, Mine(u"Typed here"));
             EXPECT_EQ(adjustment.targetAccountId, mine) << "the adjustment is in the user's account";
             EXPECT_EQ(adjustment.targetAmount, 10);
         }},
        {"a new transaction filed in a new category",
         [](TDataBase& db) { return AddCategory(db, kelbo::dkExpense); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = Register(checking);
             ASSERT_NE(list, nullptr);
             hooks::AnswerModal(NewTransactionAnswer(meanwhile, Mine(u"Typed here"), id));
             list->BtAdd->Click();
         },
         [](const TFileView& file, uint64_t id) {
             const uint64_t mine = file.Named(kelbo::kCategoryCode, Mine(u"Category"));
             EXPECT_NE(mine, id);
             EXPECT_EQ(OneTransaction(file, Mine(u"Typed here")).tags.categoryId, mine)
                 << "the new transaction is filed in the user's category";
         }},
        {"a new subcategory",
         [](TDataBase& db) { return AddCategory(db, kelbo::dkExpense); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             // This answer does not run `meanwhile`; the editor answered next does, so the other
             // copy saves while the name editor is open.
             hooks::AnswerModal([id](TForm& f) {
                 auto& w = dynamic_cast<TFormTypes&>(f);
                 hooks::DrainMessages();
                 TFrameCategories& frame = *w.FrameCategories1;
                 ASSERT_NE(frame.FindRow(id), nullptr) << "the window lists the category";
                 frame.FocusEntry(id);
                 hooks::DrainMessages();
                 frame.BtAddSub->Click();
                 hooks::DrainMessages();
                 frame.BtCancel->Click();
                 if (w.ModalResult() == mrNone)
                     w.SetModalResult(mrCancel);
             });
             // The name editor opened by Add subcategory.
             hooks::AnswerModal([&meanwhile](TForm& f) {
                 auto& e = dynamic_cast<TFormEditType&>(f);
                 hooks::DrainMessages();
                 meanwhile();
                 e.EdName->SetText(Mine(u"Typed here"));
                 e.FrameAccessRestrictions1->BtOk->Click();
             });
             form->BtMenuCategories->Click();
         },
         [](const TFileView& file, uint64_t id) {
             // The parent read back must be this window's category at its new id, not the other
             // copy's at the shared one.
             const uint64_t mine = file.Named(kelbo::kCategoryCode, Mine(u"Category"));
             EXPECT_NE(mine, id);
             const uint64_t sub = file.Named(kelbo::kCategoryCode, Mine(u"Typed here"));
             ASSERT_NE(sub, 0u);
             ASSERT_NE(file.Category(sub), nullptr);
             EXPECT_EQ(file.Category(sub)->parentId, mine) << "the new subcategory is under the user's category";
         }},
    };
}

// More commands on this window's entry: the Transactions page's Edit and Copy (the
// transaction editor), Undo, and Undo then Redo, right after the page's Delete, the
// Currencies window's Edit, the categories window's drag of a category onto another, and
// a new task from the Events page filed in a new category, and the page's drop of a
// transaction on a category.
std::vector<CommandsInOneLane::TCase> CommandsInOneLane::MoreCases()
{
    // Checking account id, copied for the add lambdas.
    const uint64_t account = checking;
    // Builds an editor answer that only changes the amount. Like NewTransactionAnswer, it captures
    // `meanwhile` by reference, so it must run during the act.
    const auto editorAnswer = [](const std::function<void()>& meanwhile, const std::u16string& amount) {
        return [&meanwhile, amount](TForm& f) {
            auto& e = dynamic_cast<TFormTransaction&>(f);
            hooks::DrainMessages();
            meanwhile();
            e.BasicSettings->EdAmount->SetText(amount);
            e.FrameAccessRestrictions1->BtOk->Click();
        };
    };
    return {
        {"the Transactions page's Edit",
         [account](TDataBase& db) { return AddGroceries(db, account, kelbo::tsUncleared); },
         [this, editorAnswer](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = SelectInRegister(checking, id);
             ASSERT_NE(list, nullptr);
             hooks::AnswerModal(editorAnswer(meanwhile, u"33"));
             list->BtEdit->Click();
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_EQ(OneTransaction(file, Mine(u"Groceries")).sourceAmount, 33) << "the user's entry changed";
             const TTransaction theirs = OneTransaction(file, Theirs(u"Groceries"));
             EXPECT_EQ(theirs.Id(), id);
             EXPECT_EQ(theirs.sourceAmount, 60) << "the other copy's transaction is as it saved it";
         }},
        {"the Transactions page's Copy",
         [account](TDataBase& db) { return AddGroceries(db, account, kelbo::tsUncleared); },
         [this, editorAnswer](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = SelectInRegister(checking, id);
             ASSERT_NE(list, nullptr);
             hooks::AnswerModal(editorAnswer(meanwhile, u"44"));
             list->BtCopy->Click();
         },
         [](const TFileView& file, uint64_t id) {
             // This window's entry keeps 60 and the copy adds 44, so the two under this window's
             // description sum to 104.
             const std::vector<TTransaction> mine = file.Transactions(Mine(u"Groceries"));
             EXPECT_EQ(mine.size(), 2u) << "the user's entry and its copy";
             double sum = 0;
             for (const TTransaction& t : mine)
                 sum += t.sourceAmount;
             EXPECT_EQ(sum, 104) << "60 and the copy's 44";
             const TTransaction theirs = OneTransaction(file, Theirs(u"Groceries"));
             EXPECT_EQ(theirs.Id(), id);
             EXPECT_EQ(theirs.sourceAmount, 60);
         }},
        {"Undo right after the Transactions page's Delete",
         [account](TDataBase& db) { return AddGroceries(db, account, kelbo::tsUncleared); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = SelectInRegister(checking, id);
             ASSERT_NE(list, nullptr);
             meanwhile();
             hooks::DrainMessages();
             list->BtDelete->Click();
             hooks::DrainMessages();
             form->BtUndoClick();
             hooks::DrainMessages();
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_EQ(OneTransaction(file, Mine(u"Groceries")).sourceAmount, 60) << "the user's entry is back";
             const TTransaction theirs = OneTransaction(file, Theirs(u"Groceries"));
             EXPECT_EQ(theirs.Id(), id);
             EXPECT_EQ(theirs.sourceAmount, 60);
         }},
        {"Undo and Redo right after the Transactions page's Delete",
         [account](TDataBase& db) { return AddGroceries(db, account, kelbo::tsUncleared); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = SelectInRegister(checking, id);
             ASSERT_NE(list, nullptr);
             meanwhile();
             hooks::DrainMessages();
             list->BtDelete->Click();
             hooks::DrainMessages();
             form->BtUndoClick();
             hooks::DrainMessages();
             form->BtRedoClick();
             hooks::DrainMessages();
         },
         [](const TFileView& file, uint64_t id) {
             EXPECT_TRUE(file.Transactions(Mine(u"Groceries")).empty()) << "the user's entry is removed again";
             const TTransaction theirs = OneTransaction(file, Theirs(u"Groceries"));
             EXPECT_EQ(theirs.Id(), id);
             EXPECT_EQ(theirs.sourceAmount, 60);
         }},
        {"the Currencies window's Edit",
         [](TDataBase& db) {
             kelbo::TCurrency c;
             c.SetCode(IsMine(db) ? u"XMN" : u"XTH");
             c.name = Whose(db, u"Currency");
             c.symbol = u"X";
             c.decimals = 2;
             return AddEntry(db, c);
         },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             // The Currencies window is answered first: it finds this window's currency by its
             // shown name and opens the editor with Edit.
             hooks::AnswerModal([](TForm& f) {
                 auto& w = dynamic_cast<TFormCurrencies&>(f);
                 hooks::DrainMessages();
                 bool found = false;
                 // Clicks every item that shows this window's currency's name; the expectation
                 // below fails when none does.
                 for (int i = 0; i < w.LBCurrencies->Items().Count(); ++i)
                     if (w.LBCurrencies->Items()[i] == Mine(u"Currency")) {
                         hooks::ClickItem(*w.LBCurrencies, i);
                         found = true;
                     }
                 EXPECT_TRUE(found) << "the window lists this window's currency";
                 w.BtEdit->Click();
                 hooks::DrainMessages();
                 w.BtExit->Click();
             });
             // The currency editor must show this window's name before `meanwhile` runs and the
             // name is changed.
             hooks::AnswerModal([&meanwhile](TForm& f) {
                 auto& e = dynamic_cast<TFormEditCurrency&>(f);
                 hooks::DrainMessages();
                 EXPECT_EQ(Text(e.EdFullName->Text()), Text(Mine(u"Currency")));
                 meanwhile();
                 e.EdFullName->SetText(Mine(u"Renamed"));
                 e.BtOk->Click();
             });
             form->BtCurrencies->Click();
             (void)id;
         },
         [](const TFileView& file, uint64_t id) {
             // Counts currencies by name. None may keep this window's old name, exactly one must
             // have the new name, and the shared id must still carry the other copy's name.
             int mine = 0, renamed = 0;
             for (const auto& [cid, e] : file.db->PartitionEntries(kelbo::kPartDirectories))
                 if (e->ClassCode() == kelbo::kCurrencyCode) {
                     std::unique_ptr<kelbo::TBaseEntry> copy = e->Clone();
                     copy->LoadTexts(*file.db);
                     const std::u16string& n = static_cast<const kelbo::TCurrency&>(*copy).name;
                     mine += n == Mine(u"Currency");
                     renamed += n == Mine(u"Renamed");
                     if (n == Theirs(u"Currency")) {
                         EXPECT_EQ(cid, id) << "the other copy's currency as it saved it";
                     }
                     if (cid == id) {
                         EXPECT_EQ(Text(n), Text(Theirs(u"Currency"))) << "the other copy's currency keeps its name";
                     }
                 }
             EXPECT_EQ(mine, 0);
             EXPECT_EQ(renamed, 1) << "the user's currency renamed";
         }},
        {"the Transactions page's drop on a category",
         [account](TDataBase& db) {
             const uint64_t category = AddCategory(db, kelbo::dkExpense);
             TTransaction t;
             t.sourceAccountId = account;
             t.sourceAmount = 7;
             t.date = ADate::Today();
             t.description = Whose(db, u"Filed");
             t.tags.categoryId = category;
             db.AddTransaction(t);
             return category;
         },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             TTransactionsFrame* list = Register(checking);
             ASSERT_NE(list, nullptr);
             vt::TVirtualDrawTree& tree = *list->TransactionsTreeView;
             // Finds the register's group row of the shared id, the group this window shows for
             // its own new category.
             vt::PVirtualNode group = nullptr;
             for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
                 if (const VTRow* r = VTGetRow(tree, n); r && r->kind == rkDirectoryGroup && r->key == id)
                     group = n;
             ASSERT_NE(group, nullptr) << "the register shows this window's category";
             // The older shared transaction is selected and dropped on that group.
             const vt::PVirtualNode row = EntryRow(tree, older);
             ASSERT_NE(row, nullptr);
             SelectOnly(tree, row);
             meanwhile();
             list->DropOn(group);
             hooks::DrainMessages();
         },
         [](const TFileView& file, uint64_t id) {
             const uint64_t mine = file.Named(kelbo::kCategoryCode, Mine(u"Category"));
             EXPECT_NE(mine, id);
             EXPECT_EQ(file.Named(kelbo::kCategoryCode, Theirs(u"Category")), id);
             // One transaction, under its id: an entry both copies had is never made two.
             const TTransaction dropped = OneTransaction(file, u"Older");
             EXPECT_EQ(dropped.Id(), CommandsInOneLane::olderId_);
             EXPECT_EQ(dropped.tags.categoryId, mine) << "the dropped transaction is filed in the user's category";
             EXPECT_EQ(OneTransaction(file, Theirs(u"Filed")).tags.categoryId, id);
             EXPECT_EQ(OneTransaction(file, Mine(u"Filed")).tags.categoryId, mine);
         }},
        {"the categories window's drag of a category onto another",
         [](TDataBase& db) {
             const uint64_t parent = AddCategory(db, kelbo::dkExpense);
             AddCategory(db, kelbo::dkExpense, u"Sibling");
             return parent;
         },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             // The sibling's id is looked up by name in this window's own database, since `add`
             // returns only the parent's.
             uint64_t sibling = 0;
             for (const auto& [cid, e] : GetDatabase().PartitionEntries(kelbo::kPartDirectories))
                 if (e->ClassCode() == kelbo::kCategoryCode && Stored<kelbo::TCategory>(GetDatabase(), cid).name == Mine(u"Sibling"))
                     sibling = cid;
             ASSERT_NE(sibling, 0u);
             hooks::AnswerModal([id, sibling, &meanwhile](TForm& f) {
                 auto& w = dynamic_cast<TFormTypes&>(f);
                 hooks::DrainMessages();
                 TFrameCategories& frame = *w.FrameCategories1;
                 ASSERT_NE(frame.FindRow(id), nullptr);
                 ASSERT_NE(frame.FindRow(sibling), nullptr);
                 // The sibling is focused and dropped onto the parent's row, after `meanwhile`.
                 frame.FocusEntry(sibling);
                 hooks::DrainMessages();
                 meanwhile();
                 EXPECT_TRUE(frame.DropOn(frame.FindRow(id)->node)) << "the drop is taken";
                 hooks::DrainMessages();
                 frame.BtCancel->Click();
                 if (w.ModalResult() == mrNone)
                     w.SetModalResult(mrCancel);
             });
             form->BtMenuCategories->Click();
         },
         [](const TFileView& file, uint64_t id) {
             const uint64_t mine = file.Named(kelbo::kCategoryCode, Mine(u"Category"));
             EXPECT_NE(mine, id);
             EXPECT_EQ(file.Named(kelbo::kCategoryCode, Theirs(u"Category")), id);
             const uint64_t mySibling = file.Named(kelbo::kCategoryCode, Mine(u"Sibling"));
             const uint64_t theirSibling = file.Named(kelbo::kCategoryCode, Theirs(u"Sibling"));
             ASSERT_NE(file.Category(mySibling), nullptr);
             ASSERT_NE(file.Category(theirSibling), nullptr);
             EXPECT_EQ(file.Category(mySibling)->parentId, mine) << "the user's category moved under the user's";
             EXPECT_EQ(file.Category(theirSibling)->parentId, uint64_t(kelbo::dkExpense)) << "the other copy's stays";
         }},
        {"a new task from the Events page filed in a new category",
         [](TDataBase& db) { return AddCategory(db, kelbo::dkEventCategories); },
         [this](uint64_t id, const std::function<void()>& meanwhile) {
             form->BtEvents->Click();
             hooks::DrainMessages();
             // The Events page must be the events view frame; its Add opens the task editor
             // answered here.
             auto* page = dynamic_cast<TEventsViewFrame*>(form->Page(pgEvents));
             ASSERT_NE(page, nullptr);
             hooks::AnswerModal([id, &meanwhile](TForm& f) {
                 auto& e = dynamic_cast<TFormEditEvent&>(f);
                 hooks::DrainMessages();
                 meanwhile();
                 e.EdName->SetText(Mine(u"Task"));
                 kelbo::TTaggedEntry block;
                 e.FrameCategorySelector1->GetSelection(block);
                 block.categoryId = id;
                 e.FrameCategorySelector1->SetSelection(block);
                 e.FrameAccessRestrictions1->BtOk->Click();
             });
             page->EventsFrame1->BtAdd->Click();
             hooks::DrainMessages();
         },
         [](const TFileView& file, uint64_t id) {
             const uint64_t mine = file.Named(kelbo::kCategoryCode, Mine(u"Category"));
             EXPECT_NE(mine, id);
             int found = 0;
             for (const auto& [eid, e] : file.db->PartitionEntries(kelbo::kPartEvents)) {
                 if (e->ClassCode() != kelbo::kEventCode)
                     continue;
                 kelbo::TEvent ev = *static_cast<const kelbo::TEvent*>(e.get());
                 ev.LoadTexts(*file.db);
                 if (ev.name == Mine(u"Task")) {
                     ++found;
                     EXPECT_EQ(ev.tags.categoryId, mine) << "the new task is filed in the user's category";
                 }
             }
             EXPECT_EQ(found, 1);
         }},
    };
}

// The other copy saved before the user's command: the take-in that opens the change
// meets its save.
TEST_F(CommandsInOneLane, ActOnTheEntryTheUserChose)
{
    for (const TCase& c : Cases())
        Run(c, TWhen::kBefore);
}

// The other copy saves while the command's window is open (this window's automatic
// save comes then too), or, on the page, between the user's choice and click.
TEST_F(CommandsInOneLane, ActOnTheEntryTheUserChoseWhenTheOtherSavesMeanwhile)
{
    for (const TCase& c : Cases())
        Run(c, TWhen::kWhileOpen);
}

// The other copy's save also changes an entry both copies have, the user's command
// changes another field of it. The command's take-in leaves out only what names the
// entries that have to wait for new ids: a change of the shared entry that names none
// of them is taken in first and kept beside the user's; one that names such an entry
// (filed in the other copy's new category) waits, gives way to the user's newer change
// and is said.
TEST_F(CommandsInOneLane, TheOtherCopysChangeOfAnEntryBothHave)
{
    TDataBase& db = GetDatabase();
    for (const bool namesNewEntry : {false, true}) {
        SCOPED_TRACE(namesNewEntry ? "the other copy's change names its new category"
                                   : "the other copy's change names no new entry");
        ++round_;
        hooks::ResetHooks();
        Save();
        std::unique_ptr<TDataBase> other = OtherWriter();
        // A new category under one id in both stores; the second round's change names it.
        const uint64_t category = AddBoth(db, *other, [](TDataBase& store) {
            return AddCategory(store, kelbo::dkExpense);
        });
        // The other copy changes the older transaction and saves; the user's change
        // comes later.
        time.Clock().Advance(1000);
        {
            // The other writer's copy of the older transaction. Round one sets its amount to 70;
            // round two sets 80 and files it in the new category.
            TTransaction t = Stored<TTransaction>(*other, older);
            t.sourceAmount = namesNewEntry ? 80 : 70;
            if (namesNewEntry)
                t.tags.categoryId = category;
            other->BeginUndoStep(kelbo::ukEdit);
            std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<TTransaction>(t);
            // A zero answer means the change was not stored; the round stops there.
            ASSERT_NE(other->StoreEntry(entry, kelbo::CurrentStamp()), 0u);
            int64_t stamp = 0;
            ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            other.reset();
        }
        time.Clock().Advance(1000);
        // The user sets the transaction's status on the Transactions page.
        TTransactionsFrame* list = Register(checking);
        ASSERT_NE(list, nullptr);
        const vt::PVirtualNode row = EntryRow(*list->TransactionsTreeView, older);
        ASSERT_NE(row, nullptr);
        SelectOnly(*list->TransactionsTreeView, row);
        listpanels::TBulkActionValues reconciled;
        reconciled.unclearedChecked = false;
        reconciled.clearedChecked = false;
        // Only the second round says something: OK is queued for the message about the change that
        // waited.
        if (namesNewEntry)
            hooks::AnswerMessage(mrOk);
        list->ApplyActionToSelection(listpanels::baStatus, reconciled);
        hooks::DrainMessages();
        EXPECT_TRUE(hooks::UnusedAnswers().empty());
        Save();

        const TFileView file = TheFile();
        const kelbo::TBaseEntry* stored = file.db->FindEntry(older, kelbo::kPartTransactions);
        ASSERT_NE(stored, nullptr);
        const auto& t = static_cast<const TTransaction&>(*stored);
        EXPECT_EQ(t.status, kelbo::tsReconciled) << "the user's change";
        EXPECT_EQ(file.Named(kelbo::kCategoryCode, Theirs(u"Category")), category) << "the other copy's category";
        EXPECT_NE(file.Named(kelbo::kCategoryCode, Mine(u"Category")), 0u) << "and this window's, renamed";
        // Round one takes in the other copy's 70 beside the user's status and says nothing.
        if (!namesNewEntry) {
            EXPECT_EQ(t.sourceAmount, 70) << "the other copy's change, taken in before the user's";
            EXPECT_TRUE(hooks::ShownMessages().empty());
        } else {
            // Its change waited and gave way to the user's newer version: said.
            EXPECT_EQ(t.sourceAmount, 70);
            EXPECT_EQ(t.tags.categoryId, 0u);
            ASSERT_EQ(hooks::ShownMessages().size(), 1u);
            const std::u16string& text = hooks::ShownMessages()[0].Text;
            EXPECT_NE(text.find(u"could not be taken in before you changed them"), std::u16string::npos)
                << Text(text);
            // The message names the transaction by its description in curly quotation marks.
            EXPECT_NE(text.find(u"\u201COlder\u201D"), std::u16string::npos) << Text(text);
        }
    }
}

// The further cases without the drop, each run once for each timing.
TEST_F(CommandsInOneLane, MoreCommandsActOnTheEntryTheUserChose)
{
    for (const TWhen when : {TWhen::kBefore, TWhen::kWhileOpen})
        for (const TCase& c : MoreCases())
            if (c.name.find("drop") == std::string::npos)
                Run(c, when);
}

// The user drags an older transaction of this window's onto the group of this window's
// new category in the register (grouped by category): the transaction is filed in the
// user's category, also where the take-in that opens the drop's step meets the other
// copy's save and gives the category a fresh id once the drop is over.
TEST_F(CommandsInOneLane, ADropOnACategoryFilesTheTransactionInTheUsersCategory)
{
    for (const TWhen when : {TWhen::kBefore, TWhen::kWhileOpen})
        for (const TCase& c : MoreCases())
            if (c.name.find("drop") != std::string::npos)
                Run(c, when);
}

// This window's entry and the other copy's saved one share an id; the user closes the
// window (the window manager's close), or saves a copy under another name first (Save As,
// which keeps the window on its file) and saves. Every file written keeps both entries.
TEST_F(CommandsInOneLane, ClosingAndSaveAsKeepBothEntries)
{
    TDataBase& db = GetDatabase();
    for (const bool saveAs : {true, false}) {
        SCOPED_TRACE(saveAs ? "Save As, then the Save command" : "closing");
        ++round_;
        hooks::ResetHooks();
        Save();
        std::unique_ptr<TDataBase> other = OtherWriter();
        const uint64_t account = checking;
        const uint64_t id = AddBoth(db, *other, [account](TDataBase& store) {
            return AddGroceries(store, account, kelbo::tsUncleared);
        });
        int64_t stamp = 0;
        ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
        other.reset();
        // The copy's file name carries the round, so no earlier copy is reused.
        const std::u16string copy = path + u".copy" + rtl::IntToText(round_) + u".kbf";
        if (saveAs) {
            hooks::AnswerFileDialog(copy);
            form->BtSaveAsClick();
            hooks::DrainMessages();
            EXPECT_TRUE(hooks::UnusedAnswers().empty());
            // The copy is read back at once: it must hold this window's entry.
            TFileView written;
            ASSERT_EQ(written.db->Open(copy), drDone);
            ASSERT_TRUE(written.db->Login(0));
            EXPECT_EQ(written.Transactions(Mine(u"Groceries")).size(), 1u) << "the copy holds this window's entry";
        }
        // After Save As, the Save command writes the window's own file. In the other round the
        // desktop's close does, since the check below expects this window's entry there.
        if (saveAs)
            Save();
        else
            hooks::DesktopCloseWindow(*form);
        hooks::DrainMessages();
        const TFileView file = TheFile();
        EXPECT_EQ(OneTransaction(file, Mine(u"Groceries")).sourceAmount, 60) << "this window's entry";
        EXPECT_EQ(OneTransaction(file, Theirs(u"Groceries")).Id(), id) << "the other copy's entry";
        // Any message shown in either round fails it: keeping both entries needs no question or
        // notice.
        for (const auto& m : hooks::ShownMessages())
            ADD_FAILURE() << "said: " << Text(m.Text);
    }
}

} // namespace commands_in_one_lane_test
