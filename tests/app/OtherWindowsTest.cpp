// Two copies of the program on one file, driven through the windows the user works in:
// the list actions of the Transactions page, the reconciliation dialog, the transaction
// editor opened from the transactions window and from the reconciliation dialog, and
// the account, category, payee, currency and user editors opened from their windows,
// and the loan editor opened from the Loans page.
// Another copy of the program (a store of its own on the file) changes the same entry:
//  - it saved before this window's OK or action, and this window took nothing in
//    meanwhile: both changes are kept, this window's in the field it changed; Undo gives
//    back the other copy's version, Redo this window's;
//  - both change the entry before either saves, this window first: the other copy's
//    newer version is kept whole, this window says so and names the entry, and its Undo
//    leaves that version, in the store and, once saved, in the file;
//  - both before either saves, the other copy first: this window's newer version is
//    kept whole, and the other copy is told when it next takes the file in.
// Each window runs over the fields: the other copy changes one field and this window
// none (an editor's OK that changes nothing stores nothing), each one field, both the
// same field. An entry the other copy removed while an editor was open is stored again
// by the OK, which the user is told. A take-in that brings nothing new keeps Redo.
// The only take-ins in this window are the program's own: its automatic save, its
// cycle, its Save command and those the program runs before a change.
#include "calendar/CalendarPage.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsForm.h"
#include "directories/CurrenciesForm.h"
#include "directories/EditType.h"
#include "directories/TypesForms.h"
#include "directories/UsersForm.h"
#include "editing/TransactionForm.h"
#include "listview/VTUtils.h"
#include "loans/EditLoan.h"
#include "loans/LoansPage.h"
#include "model/Directory.h"
#include "model/Users.h"
#include "services/DatabaseFiles.h"
#include "storage/Passwords.h"
#include "storage/StoredCopy.h"
#include "tests/app/OtherCopyTest.h"
#include "transactions/ReconciliationForm.h"
#include "transactions/TransactionsForm.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsPage.h"
#include "tests/support/Waits.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;
using kelbo::ADate;
using kelbo::TTransaction;

namespace other_windows_test {

std::string Text(const std::u16string& s) { return rtl::ToUtf8(s); }
std::string Num(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// When the other copy's change comes, against this window's.
enum class TOrder {
    // The other copy saves while the window shows the entry; this window takes
    // nothing in before the user's OK or action.
    kSavedBefore,
    // Both change the entry before either saves: this window first, the other copy
    // later; then this window's automatic save or its cycle takes the other copy's
    // save in.
    kThisFirst,
    // Both before either saves: the other copy first, this window later; the other
    // copy saves, this window's automatic save takes that in, the other copy saves
    // again.
    kTheirsFirst,
};
const char* Name(TOrder order)
{
    switch (order) {
    case TOrder::kSavedBefore: return "the other copy saved before this window's change";
    case TOrder::kThisFirst: return "both before either saves, this window first";
    case TOrder::kTheirsFirst: return "both before either saves, the other copy first";
    }
    return "";
}

// What each side changes: the other copy a field this window leaves, this window a
// field of its own.
enum class TFields {
    // The other copy changes its field; this window nothing (an editor's OK alone).
    kTheirsOnly,
    // The other copy its field, this window its own.
    kOneEach,
    // The other copy both fields, this window its own: both changed that one.
    kBoth,
    // The other copy removes the entry; this window changes its field.
    kRemoved,
};
const char* Name(TFields fields)
{
    switch (fields) {
    case TFields::kTheirsOnly: return "the other copy changes a field, this window none";
    case TFields::kOneEach: return "each changes a field of its own";
    case TFields::kBoth: return "both change the same field";
    case TFields::kRemoved: return "the other copy removes the entry, this window changes it";
    }
    return "";
}

// One way this window changes an entry through its windows.
template <class T>
struct TFlow {
    std::string name;
    // A new entry in this window's store (an add step is open); its id.
    std::function<uint64_t(TDataBase&)> add;
    // The fields compared, as text.
    std::function<std::string(const T&)> describe;
    // The text by which a message names the entry (in quotes there).
    std::function<std::u16string(const T&)> named;
    // The other copy's change of its own field, its change of this window's field, and
    // what this window's change stores.
    std::function<void(T&)> theirs, theirsToo, mine;
    // How the other copy removes the entry (default: RemoveEntry).
    std::function<bool(TDataBase&, uint64_t)> remove;
    // This window's change through its windows: `meanwhile` runs once the window shows
    // the entry, before the user's change; `change` false: the user changes nothing
    // and presses OK.
    std::function<void(uint64_t id, const std::function<void()>& meanwhile, bool change)> act;
    // The kind of the undo step of this window's change.
    uint32_t kind = kelbo::ukEdit;
    // An editor, whose OK may change nothing; a list action or a reconciliation always
    // changes its field.
    bool editor = true;
};

// The headings of the messages that tell the user about the other window's versions.
const std::u16string kYielded = u"Another window changed these entries too";
const std::u16string kRemovedThere = u"Another window removed these entries after you had changed them";
const std::u16string kStoredAgain = u"had been removed in another window while you edited them. They are stored again";
const std::u16string kOverrode = u"Another window had changed these entries while you edited them";
const std::u16string kUndoLeft = u"Undo left that window's version";
const std::u16string kRedoLeft = u"Redo left that window's version";

// What the other copy's store tells when it takes this window's save in, as "kind:id"
// texts (yielded, removed, back, again); null stops listening.
void ListenToNotices(TDataBase& store, const void* key, std::vector<std::string>* told)
{
    using TNotice = kelbo::TCoreDB::TWriterNotice;
    if (!told) {
        store.SetNoticeListener(key, nullptr);
        return;
    }
    store.SetNoticeListener(key, [told](const std::vector<TNotice>& notices) {
        for (const TNotice& n : notices) {
            const char* kind = n.kind == TNotice::TKind::ChangeYielded    ? "yielded"
                               : n.kind == TNotice::TKind::ChangeRemoved  ? "removed"
                               : n.kind == TNotice::TKind::RemovalYielded ? "back"
                                                                          : "again";
            told->push_back(std::string(kind) + ":" + std::to_string(n.entry ? n.entry->Id() : 0));
        }
    });
}

class OtherWindows : public OtherCopyTest {
protected:
    uint64_t food = 0, travel = 0, books = 0;
    int serial = 0; // tells apart the entries each scenario adds

    void SetUp() override
    {
        OtherCopyTest::SetUp();
        TDataBase& db = GetDatabase();
        db.BeginUndoStep(kelbo::ukAdd);
        food = Directory(db, u"Food", kelbo::dkExpense);
        travel = Directory(db, u"Travel", kelbo::dkExpense);
        books = Directory(db, u"Books", kelbo::dkExpense);
        Save();
        ASSERT_TRUE(hooks::ShownMessages().empty());
    }

    void Later() { time.Clock().Advance(1000); }
    // The Save command.
    void Save()
    {
        form->BtSave->Click();
        hooks::DrainMessages();
    }
    std::u16string Numbered(const std::u16string& name) { return name + u" " + rtl::IntToText(++serial); }
    // An account "Cash", saved; this window changes its comment and saves nothing, then
    // the other copy changes its name and saves: this window's change gives way at its
    // next take-in.
    void BothChangeCash(uint64_t& id)
    {
        TDataBase& db = GetDatabase();
        kelbo::TAccount a;
        a.name = u"Cash";
        db.BeginUndoStep(kelbo::ukAdd);
        id = Add(db, a);
        Save();
        Later();
        // This window's change, not saved yet.
        kelbo::TAccount mine = Stored<kelbo::TAccount>(db, id);
        mine.comment = u"here";
        db.BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(mine);
        ASSERT_NE(db.StoreEntry(e, kelbo::CurrentStamp()), 0u);
        Later();
        // The other copy's change of the same account, later, saved.
        std::unique_ptr<TDataBase> other = OtherWriter();
        kelbo::TAccount theirs = Stored<kelbo::TAccount>(*other, id);
        theirs.name = u"Cash box";
        other->BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> t = std::make_unique<kelbo::TAccount>(theirs);
        ASSERT_NE(other->StoreEntry(t, kelbo::CurrentStamp()), 0u);
        int64_t stamp = 0;
        ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
        Later();
    }

    // The entry as the store holds it, as text; "(removed)" when it holds none.
    template <class T>
    static std::string Describe(const TFlow<T>& flow, TDataBase& db, uint64_t id)
    {
        const T probe;
        if (!db.EntryExists(id, probe.GetPartition()))
            return "(removed)";
        return flow.describe(Stored<T>(db, id));
    }
    // The entry as the file holds it.
    template <class T>
    std::string InTheFile(const TFlow<T>& flow, uint64_t id)
    {
        TDataBase file;
        EXPECT_EQ(file.Open(path), drDone);
        EXPECT_TRUE(file.Login(0));
        return Describe(flow, file, id);
    }
    static std::u16string Quoted(const std::u16string& s) { return u"\u201C" + s + u"\u201D"; }
    // One message was shown: under the heading, naming the entry.
    static void ExpectToldOnce(const std::u16string& heading, const std::u16string& name)
    {
        const auto& shown = hooks::ShownMessages();
        ASSERT_EQ(shown.size(), 1u) << "the user is told";
        EXPECT_NE(shown[0].Text.find(heading), std::u16string::npos) << Text(shown[0].Text);
        EXPECT_NE(shown[0].Text.find(Quoted(name)), std::u16string::npos)
            << "the message names the entry: " << Text(shown[0].Text);
    }
    static void ExpectAllAnswersUsed()
    {
        std::string unused;
        for (const std::string& a : hooks::UnusedAnswers())
            unused += a + "; ";
        EXPECT_TRUE(unused.empty()) << "answers nobody took: " << unused;
    }

    // ---- the windows ----

    static void ClickItemNamed(TListBox& list, const std::u16string& name)
    {
        for (int i = 0; i < list.Items().Count(); ++i)
            if (list.Items()[i] == name) {
                hooks::ClickItem(list, i);
                return;
            }
        ADD_FAILURE() << "the list shows " << Text(name);
    }
    // The answer of a modal window that lists the entry: `pickAndEdit` opens the
    // editor on it, `close` closes the window.
    template <class Window>
    static std::function<void(TForm&)> WindowAnswer(std::function<void(Window&)> pickAndEdit,
                                                    std::function<void(Window&)> close)
    {
        return [pickAndEdit, close](TForm& f) {
            auto& window = dynamic_cast<Window&>(f);
            hooks::DrainMessages();
            pickAndEdit(window);
            hooks::DrainMessages();
            close(window);
            if (window.ModalResult() == mrNone)
                window.SetModalResult(mrCancel);
        };
    }
    // The answer of an editor: the other copy's part meanwhile, the user's change (none
    // when `change` is false), OK.
    template <class Editor>
    static std::function<void(TForm&)> EditorAnswer(const std::function<void()>& meanwhile, bool change,
                                                    std::function<void(Editor&)> type, std::function<void(Editor&)> ok)
    {
        return [&meanwhile, change, type, ok](TForm& f) {
            auto& editor = dynamic_cast<Editor&>(f);
            hooks::DrainMessages();
            meanwhile();
            if (change)
                type(editor);
            ok(editor);
        };
    }

    // This window's change through a window that lists the entries by name in a list
    // box: the entry's row clicked, Edit; in the editor the user's change and OK; Exit.
    template <class Window, class Editor, class T>
    static void ThroughNamedList(TFlow<T>& flow, TListBox* Window::*list, std::function<void(Editor&)> type,
                                 std::function<void(Editor&)> ok, std::function<void()> open)
    {
        flow.act = [list, type, ok, open](uint64_t id, const std::function<void()>& meanwhile, bool change) {
            const std::u16string shown = Stored<T>(GetDatabase(), id).name;
            hooks::AnswerModal(WindowAnswer<Window>(
                [list, shown](Window& w) {
                    ClickItemNamed(*(w.*list), shown);
                    w.BtEdit->Click();
                },
                [](Window& w) { w.BtExit->Click(); }));
            hooks::AnswerModal(EditorAnswer<Editor>(meanwhile, change, type, ok));
            open();
        };
    }

    // ---- the flows ----

    // A transaction of the account, dated today, uncleared or cleared.
    static uint64_t AddGroceries(TDataBase& db, uint64_t account, uint8_t status, uint64_t category)
    {
        TTransaction t;
        t.sourceAccountId = account;
        t.sourceAmount = 60;
        t.targetAmount = 0;
        t.date = ADate::Today();
        t.description = u"Groceries";
        t.status = status;
        t.tags.categoryId = category;
        return db.AddTransaction(t);
    }
    TFlow<TTransaction> TransactionFlow(uint64_t account, uint8_t status)
    {
        TFlow<TTransaction> flow;
        const uint64_t category = books;
        flow.add = [account, status, category](TDataBase& db) { return AddGroceries(db, account, status, category); };
        flow.describe = [](const TTransaction& t) {
            return "amounts=" + Num(t.sourceAmount) + "/" + Num(t.targetAmount) +
                   " account=" + std::to_string(t.sourceAccountId) + " description=" + Text(t.description) +
                   " status=" + std::to_string(t.status) + " category=" + std::to_string(t.tags.categoryId);
        };
        flow.named = [](const TTransaction& t) { return t.description; };
        flow.theirs = [](TTransaction& t) { t.sourceAmount = 70; };
        flow.remove = [](TDataBase& db, uint64_t id) { return db.RemoveTransaction(id); };
        return flow;
    }
    // The transaction editor's part: the other copy changes the amount, the user the
    // description.
    static void TypedDescription(TFlow<TTransaction>& flow)
    {
        flow.theirsToo = [](TTransaction& t) { t.description = u"Supermarket"; };
        flow.mine = [](TTransaction& t) { t.description = u"Groceries and more"; };
    }
    static std::function<void(TForm&)> TransactionEditorAnswer(const std::function<void()>& meanwhile, bool change)
    {
        return EditorAnswer<TFormTransaction>(
            meanwhile, change,
            [](TFormTransaction& e) { e.BasicSettings->EdDescription->SetText(u"Groceries and more"); },
            [](TFormTransaction& e) { e.FrameAccessRestrictions1->BtOk->Click(); });
    }

    // A bulk action on the row selected in the Transactions page.
    TFlow<TTransaction> ListAction(const std::string& name, int32_t code, listpanels::TBulkActionValues values)
    {
        TFlow<TTransaction> flow = TransactionFlow(checking, kelbo::tsCleared);
        flow.name = name;
        flow.editor = false;
        flow.act = [this, code, values](uint64_t id, const std::function<void()>& meanwhile, bool) {
            TTransactionsFrame* list = Register(checking);
            ASSERT_NE(list, nullptr);
            vt::TVirtualDrawTree& tree = *list->TransactionsTreeView;
            const vt::PVirtualNode row = EntryRow(tree, id);
            ASSERT_NE(row, nullptr) << "the register shows the entry";
            SelectOnly(tree, row);
            meanwhile();
            list->ApplyActionToSelection(code, values);
            hooks::DrainMessages();
            // The register shows the entry as it is stored now.
            const VTRow* shown = VTGetRow(tree, EntryRow(tree, id));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(std::abs(shown->amount), Stored<TTransaction>(GetDatabase(), id).sourceAmount)
                << "the register shows the stored amount";
        };
        return flow;
    }

    // The transaction editor opened from the transactions window of the day (the
    // Calendar page's drill-down): the row selected, Edit.
    TFlow<TTransaction> EditorFromTheTransactionsWindow()
    {
        TFlow<TTransaction> flow = TransactionFlow(checking, kelbo::tsCleared);
        flow.name = "the transaction editor from the transactions window";
        TypedDescription(flow);
        flow.act = [this](uint64_t id, const std::function<void()>& meanwhile, bool change) {
            const ADate day = Stored<TTransaction>(GetDatabase(), id).date;
            hooks::AnswerModal(WindowAnswer<TFormTransactions>(
                [id](TFormTransactions& w) {
                    TTransactionsFrame& list = *w.TransactionsFrame1;
                    const vt::PVirtualNode row = EntryRow(*list.TransactionsTreeView, id);
                    ASSERT_NE(row, nullptr) << "the window lists the entry";
                    SelectOnly(*list.TransactionsTreeView, row);
                    list.BtEdit->Click();
                },
                [](TFormTransactions& w) { w.CloseButton->Click(); }));
            hooks::AnswerModal(TransactionEditorAnswer(meanwhile, change));
            OpenCalendarDay(day);
        };
        return flow;
    }

    // The transaction editor opened from the reconciliation dialog (a double click on
    // the row); the dialog is then cancelled.
    TFlow<TTransaction> EditorFromTheReconciliation()
    {
        TFlow<TTransaction> flow = TransactionFlow(checking, kelbo::tsUncleared);
        flow.name = "the transaction editor from the reconciliation dialog";
        TypedDescription(flow);
        flow.act = [this](uint64_t id, const std::function<void()>& meanwhile, bool change) {
            const uint64_t account = checking;
            hooks::AnswerModal(WindowAnswer<TFormReconciliation>(
                [id, account](TFormReconciliation& d) {
                    ChooseAccount(d, account);
                    vt::TVirtualDrawTree& tree = *d.TransactionsFrame1->TransactionsTreeView;
                    const vt::PVirtualNode row = EntryRow(tree, id);
                    ASSERT_NE(row, nullptr) << "the dialog lists the entry";
                    SelectOnly(tree, row);
                    tree.OnDblClick(&tree);
                },
                [](TFormReconciliation& d) { d.BtCancel->Click(); }));
            hooks::AnswerModal(TransactionEditorAnswer(meanwhile, change));
            form->BtMenuReconciliation->Click();
        };
        return flow;
    }

    // The reconciliation dialog: the user ticks the entry of an account of its own and
    // presses OK with the statement's balance as calculated.
    TFlow<TTransaction> Reconciliation()
    {
        TFlow<TTransaction> flow = TransactionFlow(0, kelbo::tsUncleared);
        flow.name = "the reconciliation dialog";
        flow.kind = kelbo::ukReconciliation;
        flow.editor = false;
        flow.add = [this](TDataBase& db) {
            kelbo::TAccount a;
            a.name = Numbered(u"Statement account");
            a.currencyId = euro;
            return AddGroceries(db, Add(db, a), kelbo::tsUncleared, books);
        };
        flow.theirsToo = [](TTransaction& t) { t.status = kelbo::tsCleared; };
        flow.mine = [](TTransaction& t) { t.status = kelbo::tsReconciled; };
        flow.act = [this](uint64_t id, const std::function<void()>& meanwhile, bool) {
            const uint64_t account = Stored<TTransaction>(GetDatabase(), id).sourceAccountId;
            hooks::AnswerModal([&meanwhile, id, account](TForm& f) {
                auto& d = dynamic_cast<TFormReconciliation&>(f);
                hooks::DrainMessages();
                ChooseAccount(d, account);
                meanwhile();
                vt::TVirtualDrawTree& tree = *d.TransactionsFrame1->TransactionsTreeView;
                const vt::PVirtualNode row = EntryRow(tree, id);
                if (!row || vt::IsChecked(tree.CheckState(row))) {
                    ADD_FAILURE() << "the dialog lists the entry, not ticked";
                    d.BtCancel->Click();
                    return;
                }
                tree.ToggleCheck(row);
                hooks::DrainMessages();
                // The statement shows the balance as calculated: nothing to adjust.
                d.EdCurrentBalance->SetText(d.EdCalculatedBalance->Text());
                d.BtOk->Click();
            });
            form->BtMenuReconciliation->Click();
        };
        return flow;
    }

    // The account editor from the Accounts window: the other copy changes the initial
    // balance, the user the name.
    TFlow<kelbo::TAccount> AccountEditor()
    {
        using kelbo::TAccount;
        TFlow<TAccount> flow;
        flow.name = "the account editor from the Accounts window";
        const uint64_t money = euro;
        flow.add = [this, money](TDataBase& db) {
            TAccount a;
            a.name = Numbered(u"Wallet");
            a.currencyId = money;
            a.initialBalance = 180;
            return Add(db, a);
        };
        flow.describe = [](const TAccount& a) {
            return "name=" + Text(a.name) + " comment=" + Text(a.comment) + " initial=" + Num(a.initialBalance) +
                   " currency=" + std::to_string(a.currencyId) + " shown=" + std::to_string(a.shown);
        };
        flow.named = [](const TAccount& a) { return a.name; };
        flow.theirs = [](TAccount& a) { a.initialBalance = 250; };
        flow.theirsToo = [](TAccount& a) { a.name = u"Purse"; };
        flow.mine = [](TAccount& a) { a.name = u"Pocket money"; };
        flow.act = [this](uint64_t id, const std::function<void()>& meanwhile, bool change) {
            hooks::AnswerModal(WindowAnswer<TFormAccounts>(
                [id](TFormAccounts& w) {
                    ASSERT_NE(w.FindRow(id), nullptr) << "the window lists the account";
                    w.FocusRow(id);
                    w.BtEdit->Click();
                },
                [](TFormAccounts& w) { w.BtExit->Click(); }));
            hooks::AnswerModal(EditorAnswer<TFormEditAccount>(
                meanwhile, change, [](TFormEditAccount& e) { e.EdName->SetText(u"Pocket money"); },
                [](TFormEditAccount& e) { e.FrameAccessRestrictions1->BtOk->Click(); }));
            form->BtAccounts->Click();
        };
        return flow;
    }

    // The entry editor from the directories window, opened by the main window's command
    // for the directory: the other copy renames the entry, the user changes its notes.
    TFlow<kelbo::TCategory> DirectoryEditor(const std::string& name, uint64_t parent, TMenuItem* command)
    {
        using kelbo::TCategory;
        TFlow<TCategory> flow;
        flow.name = name;
        flow.add = [this, parent](TDataBase& db) { return Directory(db, Numbered(u"Entry"), parent); };
        flow.describe = [](const TCategory& c) {
            return "name=" + Text(c.name) + " notes=" + Text(c.notes) + " parent=" + std::to_string(c.parentId);
        };
        flow.named = [](const TCategory& c) { return c.name; };
        flow.theirs = [](TCategory& c) { c.name = u"Renamed there"; };
        flow.theirsToo = [](TCategory& c) { c.notes = u"noted there"; };
        flow.mine = [](TCategory& c) { c.notes = u"noted here"; };
        flow.act = [command](uint64_t id, const std::function<void()>& meanwhile, bool change) {
            hooks::AnswerModal(WindowAnswer<TFormTypes>(
                [id](TFormTypes& w) {
                    TFrameCategories& frame = *w.FrameCategories1;
                    ASSERT_NE(frame.FindRow(id), nullptr) << "the window lists the entry";
                    frame.FocusEntry(id);
                    frame.BtEdit->Click();
                },
                [](TFormTypes& w) { w.FrameCategories1->BtCancel->Click(); }));
            hooks::AnswerModal(EditorAnswer<TFormEditType>(
                meanwhile, change, [](TFormEditType& e) { e.EdComment->SetText(u"noted here"); },
                [](TFormEditType& e) { e.FrameAccessRestrictions1->BtOk->Click(); }));
            command->Click();
        };
        return flow;
    }

    // The currency editor from the Currencies window: the other copy changes the
    // symbol, the user the name.
    TFlow<kelbo::TCurrency> CurrencyEditor()
    {
        using kelbo::TCurrency;
        TFlow<TCurrency> flow;
        flow.name = "the currency editor from the Currencies window";
        flow.add = [this](TDataBase& db) {
            TCurrency c;
            const int n = serial + 1;
            c.SetCode(std::u16string(u"Q") + char16_t(u'A' + n / 26 % 26) + char16_t(u'A' + n % 26));
            c.name = Numbered(u"Pound");
            c.symbol = u"L";
            c.decimals = 2;
            return Add(db, c);
        };
        flow.describe = [](const TCurrency& c) {
            return "name=" + Text(c.name) + " symbol=" + Text(c.symbol) + " code=" + Text(c.GetCode()) +
                   " decimals=" + std::to_string(c.decimals) + " shown=" + std::to_string(c.shown);
        };
        flow.named = [](const TCurrency& c) { return c.GetCode() + u" " + c.name; };
        flow.theirs = [](TCurrency& c) { c.symbol = u"US$"; };
        flow.theirsToo = [](TCurrency& c) { c.name = u"Pound sterling"; };
        flow.mine = [](TCurrency& c) { c.name = u"British pound"; };
        ThroughNamedList<TFormCurrencies, TFormEditCurrency>(
            flow, &TFormCurrencies::LBCurrencies, [](TFormEditCurrency& e) { e.EdFullName->SetText(u"British pound"); },
            [](TFormEditCurrency& e) { e.BtOk->Click(); }, [this] { form->BtCurrencies->Click(); });
        return flow;
    }

    // The user editor from the Users window: the other copy changes the password hint,
    // the user the comment.
    TFlow<kelbo::TUser> UserEditor()
    {
        using kelbo::TUser;
        TFlow<TUser> flow;
        flow.name = "the user editor from the Users window";
        flow.add = [this](TDataBase& db) {
            TUser u;
            u.name = Numbered(u"Ann");
            u.password = kelbo::HashPassword(u"first");
            u.passwordHint = u"the first one";
            return Add(db, u);
        };
        flow.describe = [](const TUser& u) {
            const bool first = !u.password.empty() && kelbo::PasswordMatches(u.password, u"first");
            return "name=" + Text(u.name) + " comment=" + Text(u.comment) + " hint=" + Text(u.passwordHint) +
                   " password=" + (first ? "first" : "other");
        };
        flow.named = [](const TUser& u) { return u.name; };
        flow.theirs = [](TUser& u) { u.passwordHint = u"the one from the bank"; };
        flow.theirsToo = [](TUser& u) { u.comment = u"accounts"; };
        flow.mine = [](TUser& u) { u.comment = u"typed here"; };
        ThroughNamedList<TFormUsers, TFormEditUser>(
            flow, &TFormUsers::UsersList, [](TFormEditUser& e) { e.EdComment->SetText(u"typed here"); },
            [](TFormEditUser& e) { e.BtOk->Click(); }, [this] { form->BtUsers->Click(); });
        return flow;
    }

    // ---- the scenarios ----

    // One scenario of a flow in one order, on an entry of its own.
    template <class T>
    void Run(const TFlow<T>& flow, TOrder order, TFields fields)
    {
        SCOPED_TRACE(flow.name + ": " + Name(fields) + "; " + Name(order));
        TDataBase& db = GetDatabase();
        hooks::ResetHooks();
        db.BeginUndoStep(kelbo::ukAdd);
        const uint64_t id = flow.add(db);
        ASSERT_NE(id, 0u);
        Save();
        Later();

        const bool removed = fields == TFields::kRemoved;
        const bool change = fields != TFields::kTheirsOnly;
        const T initial = Stored<T>(db, id);
        // The other copy's version, this window's version as its change leaves it, and
        // the two merged (this window's change over the other copy's version).
        T theirs = initial, mine = initial;
        flow.theirs(theirs);
        if (fields == TFields::kBoth)
            flow.theirsToo(theirs);
        T merged = theirs;
        if (change) {
            flow.mine(mine);
            flow.mine(merged);
        }
        const std::string initialText = flow.describe(initial);
        const std::string theirsText = removed ? std::string("(removed)") : flow.describe(theirs);
        const std::string mineText = flow.describe(mine);
        ASSERT_NE(theirsText, initialText);

        // The other copy has read the file as this window saved it.
        std::unique_ptr<TDataBase> other = OtherWriter();
        std::vector<std::string> otherTold;
        ListenToNotices(*other, this, &otherTold);
        const auto otherSaves = [&] {
            int64_t stamp = 0;
            ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
        };
        const auto otherChanges = [&](bool save) {
            Later();
            if (removed) {
                other->BeginUndoStep(kelbo::ukDelete);
                const T probe;
                ASSERT_TRUE(flow.remove ? flow.remove(*other, id) : other->RemoveEntry(probe.GetPartition(), id));
            } else {
                T copy = Stored<T>(*other, id);
                flow.theirs(copy);
                if (fields == TFields::kBoth)
                    flow.theirsToo(copy);
                other->BeginUndoStep(kelbo::ukEdit);
                std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<T>(copy);
                ASSERT_NE(other->StoreEntry(entry, kelbo::CurrentStamp()), 0u);
            }
            if (save)
                otherSaves();
            Later();
        };

        const uint32_t undoBefore = db.CanUndo();
        bool shown = false;
        const std::function<void()> meanwhile = [&] {
            shown = true;
            if (order == TOrder::kSavedBefore) {
                otherChanges(true);
                EXPECT_EQ(Describe(flow, db, id), initialText) << "nothing taken in before the user's change";
            } else if (order == TOrder::kTheirsFirst) {
                otherChanges(false);
            }
        };
        const bool storedAgain = order == TOrder::kSavedBefore && removed;
        // An editor's OK over a field the other copy changed too: the user's value is
        // stored, and the user is told that the other copy's change of it is not.
        const bool overrode = order == TOrder::kSavedBefore && fields == TFields::kBoth && flow.editor;
        if (storedAgain || overrode)
            hooks::AnswerMessage(mrOk);
        flow.act(id, meanwhile, change);
        hooks::DrainMessages();
        ASSERT_TRUE(shown) << "the window showed the entry";
        ExpectAllAnswersUsed();

        switch (order) {
        case TOrder::kSavedBefore: {
            // Both changes are kept; an entry removed meanwhile is stored again as the
            // user left it, and the user is told.
            const std::string expected = removed ? mineText : flow.describe(merged);
            EXPECT_EQ(Describe(flow, db, id), expected) << "after the change";
            if (storedAgain)
                ExpectToldOnce(kStoredAgain, flow.named(mine));
            else if (overrode)
                ExpectToldOnce(kOverrode, flow.named(merged));
            else
                EXPECT_TRUE(hooks::ShownMessages().empty());
            if (!change) {
                // An OK that changes nothing stores nothing: the entry keeps the other
                // copy's stamp, and Undo has nothing new to take back.
                EXPECT_EQ(Stored<T>(db, id).Stamp(), Stored<T>(*other, id).Stamp()) << "nothing stored";
                EXPECT_EQ(db.CanUndo(), undoBefore);
            } else {
                ASSERT_EQ(db.CanUndo(), flow.kind);
                form->BtUndo->Click();
                hooks::DrainMessages();
                EXPECT_EQ(Describe(flow, db, id), theirsText) << "Undo gives back the other copy's version";
                form->BtRedo->Click();
                hooks::DrainMessages();
                EXPECT_EQ(Describe(flow, db, id), expected) << "Redo this window's";
            }
            // The file and the other copy end with it; the other copy is told nothing.
            Save();
            Later();
            otherSaves();
            EXPECT_EQ(Describe(flow, *other, id), expected) << "in the other copy";
            EXPECT_EQ(InTheFile(flow, id), expected) << "in the file";
            EXPECT_TRUE(otherTold.empty());
            break;
        }
        case TOrder::kThisFirst: {
            EXPECT_EQ(Describe(flow, db, id), change ? mineText : initialText) << "this window's change";
            otherChanges(true);
            // This window's automatic save (or, where both changed the same field, its
            // cycle) takes the other copy's save in: its newer version is kept whole,
            // and where this window's change gave way the user is told which entry.
            if (change)
                hooks::AnswerMessage(mrOk);
            if (fields == TFields::kBoth) {
                ASSERT_TRUE(form->Active()) << "the cycle runs in the active window";
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
            } else {
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            }
            hooks::DrainMessages();
            ExpectAllAnswersUsed();
            EXPECT_EQ(Describe(flow, db, id), theirsText) << "the other copy's newer version, whole";
            if (change)
                ExpectToldOnce(removed ? kRemovedThere : kYielded, flow.named(removed ? mine : theirs));
            else
                EXPECT_TRUE(hooks::ShownMessages().empty());
            if (change) {
                // Undo leaves the other copy's version, in this window and in the file.
                ASSERT_EQ(db.CanUndo(), flow.kind);
                form->BtUndo->Click();
                hooks::DrainMessages();
                EXPECT_EQ(Describe(flow, db, id), theirsText) << "after Undo";
                Save();
                EXPECT_EQ(InTheFile(flow, id), theirsText) << "after Undo, in the file";
                form->BtRedo->Click();
                hooks::DrainMessages();
                EXPECT_EQ(Describe(flow, db, id), theirsText) << "after Redo";
            }
            Save();
            Later();
            otherSaves();
            EXPECT_EQ(Describe(flow, *other, id), theirsText) << "in the other copy";
            EXPECT_EQ(InTheFile(flow, id), theirsText) << "in the file";
            EXPECT_TRUE(otherTold.empty()) << "the newer change did not give way";
            break;
        }
        case TOrder::kTheirsFirst: {
            // The other copy saves its older change; this window's automatic save takes
            // it in and keeps its own newer version whole.
            otherSaves();
            Later();
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            hooks::DrainMessages();
            const std::string kept = change ? mineText : theirsText;
            EXPECT_EQ(Describe(flow, db, id), kept) << "the newer version, whole";
            EXPECT_TRUE(hooks::ShownMessages().empty()) << "this window's change did not give way";
            // The other copy takes this window's save in and is told where its own
            // change gave way.
            Later();
            otherSaves();
            EXPECT_EQ(Describe(flow, *other, id), kept) << "in the other copy";
            EXPECT_EQ(InTheFile(flow, id), kept) << "in the file";
            std::vector<std::string> told;
            if (change)
                told.push_back(std::string(removed ? "back:" : "yielded:") + std::to_string(id));
            EXPECT_EQ(otherTold, told) << "what the other copy is told";
            break;
        }
        }
        ListenToNotices(*other, this, nullptr);
    }

    // A flow over every order and every sharing of the fields.
    template <class T>
    void RunTable(const TFlow<T>& flow)
    {
        for (const TOrder order : {TOrder::kSavedBefore, TOrder::kThisFirst, TOrder::kTheirsFirst})
            for (const TFields fields : {TFields::kTheirsOnly, TFields::kOneEach, TFields::kBoth})
                if (flow.editor || fields != TFields::kTheirsOnly)
                    Run(flow, order, fields);
    }
    // An entry the other copy removes while this window changes it, in every order.
    template <class T>
    void RunRemoved(const TFlow<T>& flow)
    {
        for (const TOrder order : {TOrder::kSavedBefore, TOrder::kThisFirst, TOrder::kTheirsFirst})
            Run(flow, order, TFields::kRemoved);
    }

    // This window changes the entry, saves and undoes; the other copy saves the file as
    // it is; the automatic save or the cycle takes that in: nothing new, so Redo is
    // still offered and brings the change back.
    template <class T>
    void RunRedoKept(const TFlow<T>& flow)
    {
        for (const bool cycle : {false, true}) {
            SCOPED_TRACE(flow.name + (cycle ? ", taken in by the cycle" : ", taken in by the automatic save"));
            TDataBase& db = GetDatabase();
            hooks::ResetHooks();
            db.BeginUndoStep(kelbo::ukAdd);
            const uint64_t id = flow.add(db);
            ASSERT_NE(id, 0u);
            Save();
            Later();
            const std::string initial = Describe(flow, db, id);
            flow.act(id, [] {}, true);
            hooks::DrainMessages();
            const std::string edited = Describe(flow, db, id);
            ASSERT_NE(edited, initial);
            Save();
            ASSERT_EQ(db.CanUndo(), flow.kind);
            form->BtUndo->Click();
            hooks::DrainMessages();
            ASSERT_EQ(Describe(flow, db, id), initial);
            ASSERT_EQ(db.CanRedo(), flow.kind);
            Later();
            {
                // The other copy saves the file without a change of its own.
                std::unique_ptr<TDataBase> other = OtherWriter();
                const int64_t before = GetFileStamp(path);
                int64_t stamp = 0;
                ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
                ASSERT_NE(GetFileStamp(path), before) << "the other copy wrote the file";
            }
            Later();
            if (cycle) {
                ASSERT_TRUE(form->Active()) << "the cycle runs in the active window";
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSyncTimer));
            } else {
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            }
            hooks::DrainMessages();
            EXPECT_EQ(Describe(flow, db, id), initial) << "nothing new was taken in";
            EXPECT_EQ(db.CanRedo(), flow.kind) << "Redo is still offered";
            form->BtRedo->Click();
            hooks::DrainMessages();
            EXPECT_EQ(Describe(flow, db, id), edited) << "Redo brings the change back";
            EXPECT_TRUE(hooks::ShownMessages().empty());
            ExpectAllAnswersUsed();
            Save();
        }
    }
};

} // namespace other_windows_test

using namespace other_windows_test;

// The Transactions page's bulk actions on the selected row: the status set to
// reconciled, a category set. The other copy changes the amount (and the field).
TEST_F(OtherWindows, ListActionsOnTheTransactionsPage)
{
    listpanels::TBulkActionValues reconciled;
    reconciled.unclearedChecked = false;
    reconciled.clearedChecked = false;
    TFlow<TTransaction> status = ListAction("the status action", listpanels::baStatus, reconciled);
    status.theirsToo = [](TTransaction& t) { t.status = kelbo::tsUncleared; };
    status.mine = [](TTransaction& t) { t.status = kelbo::tsReconciled; };
    RunTable(status);

    listpanels::TBulkActionValues categorized;
    categorized.categoryId = food;
    TFlow<TTransaction> category = ListAction("the category action", listpanels::baCategory, categorized);
    const uint64_t foodId = food, travelId = travel;
    category.theirsToo = [travelId](TTransaction& t) { t.tags.categoryId = travelId; };
    category.mine = [foodId](TTransaction& t) { t.tags.categoryId = foodId; };
    RunTable(category);
}

// The reconciliation dialog opened by the main window's command: a row ticked, OK.
TEST_F(OtherWindows, ReconciliationDialog)
{
    RunTable(Reconciliation());
}

TEST_F(OtherWindows, TransactionEditorFromTheTransactionsWindow)
{
    RunTable(EditorFromTheTransactionsWindow());
}

TEST_F(OtherWindows, TransactionEditorFromTheReconciliationDialog)
{
    RunTable(EditorFromTheReconciliation());
}

TEST_F(OtherWindows, AccountEditorFromTheAccountsWindow)
{
    RunTable(AccountEditor());
}

// The categories and the payees: the directories window the main window's commands
// open, each on its directory.
TEST_F(OtherWindows, CategoryAndPayeeEditorsFromTheDirectoriesWindow)
{
    RunTable(DirectoryEditor("the category editor from the directories window", kelbo::dkExpense,
                             form->BtMenuCategories));
    RunTable(DirectoryEditor("the payee editor from the directories window", kelbo::dkPayees, form->BtMenuPayee));
}

TEST_F(OtherWindows, CurrencyEditorFromTheCurrenciesWindow)
{
    RunTable(CurrencyEditor());
}

TEST_F(OtherWindows, UserEditorFromTheUsersWindow)
{
    RunTable(UserEditor());
}

// An OK on an entry the other copy removed while the editor was open stores it again
// and says so; where the other copy removed it after this window's change (newer), it
// stays removed and the user is told; where this window's change is newer, the entry
// stays and the other copy is told.
TEST_F(OtherWindows, AnEntryRemovedInAnotherWindowIsStoredAgainAndSaid)
{
    RunRemoved(EditorFromTheTransactionsWindow());
    RunRemoved(AccountEditor());
}

TEST_F(OtherWindows, ATakeInThatBringsNothingNewKeepsRedo)
{
    listpanels::TBulkActionValues reconciled;
    reconciled.unclearedChecked = false;
    reconciled.clearedChecked = false;
    RunRedoKept(ListAction("the status action", listpanels::baStatus, reconciled));
    RunRedoKept(AccountEditor());
}

// What this window has to say of another copy's version waits while the user works in
// another window (another copy of the program, an editor over this one): a message
// that came up there would take the keys meant for that window. It is said when the
// user turns to this window.
TEST_F(OtherWindows, ANoticeWaitsUntilTheUserTurnsToTheWindow)
{
    TDataBase& db = GetDatabase();
    uint64_t id = 0;
    ASSERT_NO_FATAL_FAILURE(BothChangeCash(id));
    // The user works in another window; this one's automatic save takes the change in.
    TObjectPtr<TForm> elsewhere(new TForm(nullptr));
    elsewhere->Show();
    ASSERT_FALSE(form->Active());
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    EXPECT_EQ(Stored<kelbo::TAccount>(db, id).name, u"Cash box");
    EXPECT_TRUE(hooks::ShownMessages().empty()) << "nothing said while the user is elsewhere";
    // Turned to, the window says it.
    hooks::AnswerMessage(mrOk);
    form->Show();
    hooks::DrainMessages();
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"\u201CCash box\u201D"), std::u16string::npos);
    elsewhere->Hide();
}

// The loan editor opened from the Loans page while the other copy changed the loan's
// amount and saved (taken in by the OK, or by the automatic save while the editor was
// open): the user sets the rate, so the loan's terms come whole from this window, the
// user is told that the other copy's amount gave way, and the page shows the loan as
// stored.
TEST_F(OtherWindows, TheLoansPageShowsTheLoanAsItsEditorStoredIt)
{
    TDataBase& db = GetDatabase();
    form->BtLoans->Click();
    hooks::DrainMessages();
    auto* page = dynamic_cast<TFrameLoansView*>(form->Page(pgLoans));
    ASSERT_NE(page, nullptr);
    vt::TVirtualDrawTree& tree = *page->LoansTree;
    const auto rowOf = [&tree](uint64_t id) -> vt::PVirtualNode {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && r->key == id)
                return n;
        return nullptr;
    };
    for (const bool takenInWhileOpen : {false, true}) {
        SCOPED_TRACE(takenInWhileOpen ? "the automatic save took the other copy's save in while the editor was open"
                                      : "the OK took the other copy's save in");
        hooks::ResetHooks();
        kelbo::TLoan loan;
        loan.name = u"Car loan";
        loan.currencyId = euro;
        loan.accountId = checking;
        loan.borrow = 1;
        loan.amount = 12000;
        loan.interestRate = 4.5;
        loan.interestOnce = 1;
        loan.totalToRepay = 12540;
        loan.date = ADate(ADate::Today() - 30);
        loan.repaymentDate = ADate(ADate::Today() + 300);
        db.BeginUndoStep(kelbo::ukAdd);
        const uint64_t id = db.SaveLoan(loan);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
        page->RefreshTree();
        ASSERT_NE(rowOf(id), nullptr) << "the page lists the loan";
        Later();
        {
            std::unique_ptr<TDataBase> other = OtherWriter();
            kelbo::TLoan theirs = Stored<kelbo::TLoan>(*other, id);
            theirs.amount = 12500;
            theirs.totalToRepay = 13062.5;
            other->BeginUndoStep(kelbo::ukEdit);
            ASSERT_NE(other->SaveLoan(theirs), 0u);
            int64_t stamp = 0;
            ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
        }
        Later();
        bool tookIn = false;
        const std::function<void()> meanwhile = [this, takenInWhileOpen, &db, id, &tookIn] {
            if (!takenInWhileOpen)
                return;
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            hooks::DrainMessages();
            tookIn = Stored<kelbo::TLoan>(db, id).amount == 12500;
        };
        hooks::AnswerModal(EditorAnswer<TFormEditLoan>(
            meanwhile, true, [](TFormEditLoan& e) { e.EdPercent->SetText(u"5"); },
            [](TFormEditLoan& e) { e.FrameAccessRestrictions1->BtOk->Click(); }));
        hooks::AnswerMessage(mrOk);
        SelectOnly(tree, rowOf(id));
        page->BtEditClick();
        hooks::DrainMessages();
        EXPECT_EQ(tookIn, takenInWhileOpen) << "the automatic save took the other copy's amount in";
        ASSERT_EQ(hooks::ShownMessages().size(), 1u) << "the OK over the other copy's amount is said";
        EXPECT_NE(hooks::ShownMessages()[0].Text.find(kOverrode), std::u16string::npos)
            << rtl::ToUtf8(hooks::ShownMessages()[0].Text);
        const kelbo::TLoan stored = Stored<kelbo::TLoan>(db, id);
        EXPECT_EQ(stored.amount, 12000);
        EXPECT_EQ(stored.interestRate, 5);
        EXPECT_EQ(stored.totalToRepay, 12600);
        const VTRow* shown = VTGetRow(tree, rowOf(id));
        ASSERT_NE(shown, nullptr);
        const VTColumn* amount = VTCellOf(*shown, LoanColumn::Amount);
        const VTColumn* repayment = VTCellOf(*shown, LoanColumn::Repayment);
        ASSERT_TRUE(amount && repayment);
        EXPECT_EQ(amount->value, stored.amount) << "the page shows the stored amount";
        EXPECT_EQ(std::abs(repayment->value), stored.totalToRepay) << "the page shows the stored total";
    }
}

// Undo (and Redo) through the Edit menu after the other copy took this window's saved
// change in and changed the entry further: Undo takes back only what the other copy
// left as the change left it. Where the other copy changed a value worked out together
// with the user's (an account's currency with its initial balance), the user's balance
// stays, and the user is told which entry Undo left as the other copy made it; where
// the other copy changed a field of its own (the comment beside the user's name), Undo
// takes the user's change back whole and says nothing.
TEST_F(OtherWindows, UndoAndRedoSayWhereTheOtherCopysVersionStays)
{
    using kelbo::TAccount;
    TDataBase& db = GetDatabase();
    db.BeginUndoStep(kelbo::ukAdd);
    kelbo::TCurrency pound;
    pound.SetCode(u"GBP");
    pound.name = u"Pound";
    pound.symbol = u"L";
    pound.decimals = 2;
    const uint64_t gbp = Add(db, pound);
    Save();
    const struct {
        const char* name;
        std::function<void(TFormEditAccount&)> mine;
        std::function<void(TAccount&)> theirs;
        // The account after Undo and after Redo: name, initial balance, currency, comment.
        std::string afterUndo, afterRedo;
        bool told;
    } cases[] = {
        {"the user sets the initial balance, the other copy the currency",
         [](TFormEditAccount& e) { e.EdInitialBalance->SetText(u"250.00"); },
         [gbp](TAccount& a) { a.currencyId = gbp; }, "Wallet 250 GBP", "Wallet 180 GBP", true},
        {"the user renames the account, the other copy sets its comment",
         [](TFormEditAccount& e) { e.EdName->SetText(u"Pocket money"); },
         [](TAccount& a) { a.comment = u"noted there"; }, "Wallet 180 EUR noted there",
         "Pocket money 180 EUR noted there", false},
    };
    const auto describe = [gbp](TDataBase& store, uint64_t id) {
        const TAccount a = Stored<TAccount>(store, id);
        std::string text = other_windows_test::Text(a.name) + " " + other_windows_test::Num(a.initialBalance) +
                           (a.currencyId == gbp ? " GBP" : " EUR");
        if (!a.comment.empty())
            text += " " + other_windows_test::Text(a.comment);
        return text;
    };
    for (const auto& c : cases) {
        for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (redo ? "; Redo after Undo" : "; Undo"));
            hooks::ResetHooks();
            TAccount wallet;
            wallet.name = u"Wallet";
            wallet.currencyId = euro;
            wallet.initialBalance = 180;
            db.BeginUndoStep(kelbo::ukAdd);
            const uint64_t id = Add(db, wallet);
            Save();
            Later();
            // The user's change through the account editor, saved.
            hooks::AnswerModal(WindowAnswer<TFormAccounts>(
                [id](TFormAccounts& w) {
                    ASSERT_NE(w.FindRow(id), nullptr);
                    w.FocusRow(id);
                    w.BtEdit->Click();
                },
                [](TFormAccounts& w) { w.BtExit->Click(); }));
            const auto mine = c.mine;
            hooks::AnswerModal([mine](TForm& f) {
                auto& e = dynamic_cast<TFormEditAccount&>(f);
                hooks::DrainMessages();
                mine(e);
                e.FrameAccessRestrictions1->BtOk->Click();
            });
            form->BtAccounts->Click();
            hooks::DrainMessages();
            ExpectAllAnswersUsed();
            const std::string changed = describe(db, id);
            ASSERT_NE(changed, "Wallet 180 EUR");
            Save();
            if (redo) {
                form->BtUndo->Click();
                hooks::DrainMessages();
                ASSERT_EQ(describe(db, id), "Wallet 180 EUR");
                Save();
            }
            Later();
            // The other copy reads the file as this window saved it, changes the account
            // and saves.
            {
                std::unique_ptr<TDataBase> other = OtherWriter();
                TAccount theirs = Stored<TAccount>(*other, id);
                c.theirs(theirs);
                other->BeginUndoStep(kelbo::ukEdit);
                std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<TAccount>(theirs);
                ASSERT_NE(other->StoreEntry(e, kelbo::CurrentStamp()), 0u);
                int64_t stamp = 0;
                ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            }
            Later();
            if (c.told)
                hooks::AnswerMessage(mrOk);
            (redo ? form->BtRedo : form->BtUndo)->Click();
            hooks::DrainMessages();
            ExpectAllAnswersUsed();
            const std::string expected = redo ? c.afterRedo : c.afterUndo;
            EXPECT_EQ(describe(db, id), expected);
            if (c.told)
                ExpectToldOnce(redo ? kRedoLeft : kUndoLeft, u"Wallet");
            else
                EXPECT_TRUE(hooks::ShownMessages().empty());
            Save();
            TDataBase file;
            ASSERT_EQ(file.Open(path), drDone);
            ASSERT_TRUE(file.Login(0));
            EXPECT_EQ(describe(file, id), expected) << "in the file";
        }
    }
}

// Both copies change one account before either saves, the other copy saves, and this
// window's database is closed: the save made then merges, the other copy's newer
// version replaces this window's change whole, and the user is told which account
// before the window goes, over the window being closed, however it closes: the File
// menu's Exit, the window manager's close of the active window or of the window in
// the background, the opening of another file (told of the file it is about, before
// the other file opens), the desktop session's end where the session manager lets the
// program talk to the user. Where it quits the program without a user, nothing is
// said that would hold the end up. A notice the automatic save took in while the
// window was in the background, never turned to, is said the same way.
TEST_F(OtherWindows, AChangeThatGivesWayAtClosingIsSaidBeforeTheWindowGoes)
{
    enum class TClose { kExit, kWindowManager, kFromTheBackground, kKeptInTheBackground, kOpenAnother,
                        kSessionAsks, kSessionQuits };
    const struct {
        const char* name;
        TClose how;
    } ways[] = {
        {"the File menu's Exit", TClose::kExit},
        {"the window manager's close of the active window", TClose::kWindowManager},
        {"the window manager's close of the window in the background", TClose::kFromTheBackground},
        {"a notice kept while the window was in the background, then the window manager's close",
         TClose::kKeptInTheBackground},
        {"the File menu's Open of another file", TClose::kOpenAnother},
        {"the desktop session ends, the session manager lets the program ask", TClose::kSessionAsks},
        {"the desktop session ends, the session manager quits the program", TClose::kSessionQuits},
    };
    const std::u16string another = MakeDatabase("another.kbf");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        if (!form) {
            AnswerLogin(0, u"");
            Create();
            SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
            Start();
            ASSERT_TRUE(GetDatabase().IsOpen());
        }
        TDataBase& db = GetDatabase();
        hooks::ResetHooks();
        uint64_t id = 0;
        ASSERT_NO_FATAL_FAILURE(BothChangeCash(id));
        // The user works in another window meanwhile.
        TObjectPtr<TForm> elsewhere(new TForm(nullptr));
        const bool background = way.how == TClose::kFromTheBackground || way.how == TClose::kKeptInTheBackground;
        if (background) {
            elsewhere->Show();
            ASSERT_FALSE(form->Active());
        }
        if (way.how == TClose::kKeptInTheBackground) {
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            hooks::DrainMessages();
            ASSERT_EQ(Stored<kelbo::TAccount>(db, id).name, u"Cash box");
            ASSERT_TRUE(hooks::ShownMessages().empty()) << "nothing said while the user is elsewhere";
        }
        const bool told = way.how != TClose::kSessionQuits;
        // What the message came up over, and which file was open then.
        bool overThisWindow = false, whileAsked = false, asking = false;
        std::u16string openWhenTold;
        if (told)
            hooks::AnswerMessage(mrOk, [&] {
                overThisWindow = form->Active();
                openWhenTold = GetDatabase().FileName();
                whileAsked = asking;
            });
        bool closed = true;
        switch (way.how) {
        case TClose::kExit: form->BtExit->Click(); break;
        case TClose::kWindowManager:
        case TClose::kFromTheBackground:
        case TClose::kKeptInTheBackground: hooks::DesktopCloseWindow(*form); break;
        case TClose::kOpenAnother:
            closed = false;
            hooks::AnswerFileDialog(another);
            AnswerLogin(0, u"");
            form->BtOpenBase->Click();
            break;
        case TClose::kSessionAsks: {
            asking = true;
            EXPECT_TRUE(hooks::SessionManagerAsksToSave(true)) << "the session may end";
            asking = false;
            EXPECT_TRUE(whileAsked) << "said while the session manager lets the program talk to the user";
            hooks::DrainMessages();
            hooks::TSessionManagerQuit quit;
            break;
        }
        case TClose::kSessionQuits: {
            EXPECT_TRUE(hooks::SessionManagerAsksToSave(false));
            hooks::TSessionManagerQuit quit;
            break;
        }
        }
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        if (told) {
            ExpectToldOnce(kYielded, u"Cash box");
            EXPECT_TRUE(overThisWindow) << "the message comes up over the window being closed";
            EXPECT_EQ(openWhenTold, path) << "said of the file it is about, while it is open";
        } else {
            EXPECT_TRUE(hooks::ShownMessages().empty()) << "nothing holds the end of the session up";
        }
        if (closed) {
            EXPECT_FALSE(GetDatabase().IsOpen()) << "the window closed";
            EXPECT_FALSE(form->Visible());
        } else {
            EXPECT_EQ(GetDatabase().FileName(), rtl::AbsolutePath(another)) << "the other file is open";
        }
        // The file holds the other copy's version.
        {
            TDataBase file;
            ASSERT_EQ(file.Open(path), drDone);
            ASSERT_TRUE(file.Login(0));
            const kelbo::TAccount inFile = Stored<kelbo::TAccount>(file, id);
            EXPECT_EQ(inFile.name, u"Cash box");
            EXPECT_EQ(inFile.comment, u"");
        }
        elsewhere->Hide();
        SetSharedEntryIcons(nullptr, nullptr);
        FreeAndNil(form);
        hooks::DrainMessages();
    }
}

// The same on the desktop: the user types in another window while the window manager
// closes this one in the background. The message comes up over the window being
// closed, which the window system makes the active one, and the user's Return there
// answers it; none of the keys reaches the window the user typed in.
TEST_F(OtherWindows, AtClosingFromTheBackgroundTheMessageComesUpOverTheWindowBeingClosed)
{
    uint64_t id = 0;
    ASSERT_NO_FATAL_FAILURE(BothChangeCash(id));

    TObjectPtr<TForm> elsewhere(new TForm(nullptr));
    elsewhere->SetBounds(500, 300, 300, 200);
    auto* typed = new TMemo(elsewhere.get());
    typed->SetParent(elsewhere.get());
    typed->SetBounds(10, 10, 200, 100);
    {
        hooks::TDesktopSession desktop;
        const auto pump = [] { hooks::ProcessDesktopEvents(); };
        ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
        ASSERT_TRUE(hooks::ShowOnDesktop(*elsewhere, testing_support::kGuardMs));
        typed->SetFocus();
        ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return typed->Focused(); }));
        hooks::DesktopType(u"ab");
        ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return typed->Lines().Text().find(u"ab") == 0; }));
        ASSERT_FALSE(form->Active());

        hooks::TDesktopMessage seen;
        hooks::DesktopKeyWhenMessageShows(VK_RETURN, *form, &seen);
        hooks::DesktopCloseWindow(*form);
        ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return !form->Visible(); }));
        EXPECT_TRUE(seen.shown) << "the user is told";
        EXPECT_NE(seen.text.find(kYielded), std::u16string::npos) << rtl::ToUtf8(seen.text);
        EXPECT_NE(seen.text.find(u"\u201CCash box\u201D"), std::u16string::npos) << rtl::ToUtf8(seen.text);
        EXPECT_TRUE(seen.overForm) << "over the window being closed";
        EXPECT_TRUE(seen.focused) << "the message holds the keys";
        EXPECT_FALSE(GetDatabase().IsOpen()) << "the window closed";
        elsewhere->Hide();
    }
    EXPECT_EQ(typed->Lines().Text().find(u"ab"), 0u);
    EXPECT_EQ(typed->Lines().Count(), 1) << "no key went to the window the user typed in";
    TDataBase file;
    ASSERT_EQ(file.Open(path), drDone);
    ASSERT_TRUE(file.Login(0));
    EXPECT_EQ(Stored<kelbo::TAccount>(file, id).name, u"Cash box");
}
