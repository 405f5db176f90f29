// Editors left open while another copy of the program on the same file saves the same
// entry, and this window's automatic save takes that save in. A field counts as the
// user's only where the user changed it: a text the control shows with its line
// breaks as its own ("\r\n" or a lone "\r" from a file made elsewhere), files written
// with "\", or a figure finer than its field read back as loaded when the user left
// them, so the other copy's change of them stays and an OK that changed nothing stores
// them as they were. Values worked out from one another (a loan's amount, rate, term
// and total; a schedule's kind and interval or day; an amount with its second
// currency; a split line's quantity, price, amount and tax; an account's or a budget's
// figure with its currency) come whole from one writer where both changed any of them.
#include "budgets/EditBudget.h"
#include "directories/AccessRestrictions.h"
#include "directories/AccountEditors.h"
#include "directories/CurrenciesForm.h"
#include "directories/EditType.h"
#include "directories/UsersForm.h"
#include "editing/BasicSettingsFrame.h"
#include "editing/CurrencySelector.h"
#include "editing/FileSelector.h"
#include "editing/ScheduleFrame.h"
#include "editing/SplitEditor.h"
#include "editing/TransactionForm.h"
#include "events/EditEvent.h"
#include "loans/EditLoan.h"
#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "platform/vcl/Spin.h"
#include "storage/Passwords.h"
#include "tests/app/OtherCopyTest.h"

#include <cmath>
#include <functional>
#include <set>

using namespace shell_test;
using namespace vcl;
using kelbo::ADate;

namespace fields_left_alone_test {

// Converts to UTF-8 so a failing EXPECT_EQ prints the compared texts as readable strings.
std::string Utf8(const std::u16string& s) { return rtl::ToUtf8(s); }

// OK of an editor form: its access bar's button, or its own.
template <class Form>
std::function<void(TForm&)> OkOf()
{
    // The requires-expression is checked at compile time: a form class with a
    // FrameAccessRestrictions1 member gets that frame's BtOk clicked, any other its own BtOk. The
    // dynamic_cast to a reference throws std::bad_cast if the form shown is of another class.
    return [](TForm& f) {
        Form& e = dynamic_cast<Form&>(f);
        if constexpr (requires { e.FrameAccessRestrictions1; })
            e.FrameAccessRestrictions1->BtOk->Click();
        else
            e.BtOk->Click();
    };
}

// Runs an editor form of the class on the id.
template <class Form>
std::function<void(TComponent*, uint64_t)> Opens(std::function<void(Form&, uint64_t)> execute)
{
    // The returned function makes a new Form owned by the given owner, holds it in a TObjectPtr
    // for the length of the call, and passes it with the id to execute, which runs the editor on
    // that entry.
    return [execute](TComponent* owner, uint64_t id) {
        TObjectPtr<Form> e(new Form(owner));
        execute(*e, id);
    };
}

template <class Form>
Form& As(TForm& f)
{
    // Throws std::bad_cast where the form is not a Form; the helpers below use it to reach an
    // editor's controls.
    return dynamic_cast<Form&>(f);
}

template <class T>
uint64_t Add(TDataBase& db, T entry)
{
    // The entry is moved into a heap copy held as its base class, as AddEntry takes it; the id
    // AddEntry returns is passed on, and callers treat 0 as a failed add.
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
    return db.AddEntry(e, 0, kelbo::CurrentStamp());
}
uint64_t Currency(TDataBase& db, const std::u16string& code, const std::u16string& name)
{
    // A currency whose symbol is its code; SetUp uses it for the dollar and pound entries.
    kelbo::TCurrency c;
    c.SetCode(code);
    c.name = name;
    c.symbol = code;
    return Add(db, c);
}
// The split stored; its id.
uint64_t AddSplit(TDataBase& db, kelbo::TSplit split)
{
    // SaveSplit reports only success, so the id is found by difference: the directory ids before
    // the save are kept, and the first split-coded id not among them afterwards is returned. With
    // ids 3 and 4 before and 3, 4 and 9 after, where 9 is a split, the result is 9; where no new
    // split appears the result is 0, which callers assert against.
    std::set<uint64_t> before;
    for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartDirectories))
        before.insert(id);
    EXPECT_TRUE(db.SaveSplit(split));
    for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartDirectories))
        if (e->ClassCode() == kelbo::kSplitCode && !before.count(id))
            return id;
    return 0;
}
// The other copy stores a split as its split editor does: the lines with it.
void SaveSplitWithLines(TDataBase& other, kelbo::TSplit split)
{
    // The split's lines are read from the other copy's own store into split.lines first, so
    // SaveSplit gets the changed split together with its lines.
    other.GetLinkedTransactions(split.Id(), split.lines, true);
    ASSERT_TRUE(other.SaveSplit(split));
}

// Adds to OtherCopyTest two more currencies stored to the file before each test, so the other copy
// can read them; the tests take checking and euro from OtherCopyTest.
class FieldsLeftAlone : public OtherCopyTest {
protected:
    // Ids of the US dollar and pound entries SetUp adds; 0 until SetUp has run.
    uint64_t dollar = 0, pound = 0;

    void SetUp() override
    {
        OtherCopyTest::SetUp();
        TDataBase& db = GetDatabase();
        // The adds sit in one undo step, and SaveDatabase(true) writes them to the file; the
        // ASSERT stops the test where that save fails.
        db.BeginUndoStep(kelbo::ukAdd);
        dollar = Currency(db, u"USD", u"US dollar");
        pound = Currency(db, u"GBP", u"Pound");
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
    }

    // The editor runs on the entry (`open`): while it is open, another copy of the
    // program on the file makes its change (`there`; none: the other copy changes
    // nothing) and saves, and this window's automatic save takes that in; then the user
    // acts in the editor (`here`) and presses OK.
    void EditWhileAnotherCopySaves(const std::function<void()>& open,
                                   const std::function<void(TDataBase& other)>& there,
                                   const std::function<void(TForm&)>& here, const std::function<void(TForm&)>& ok)
    {
        // The answer must be registered before open(), as it runs while the editor is shown.
        // Inside it the steps go in order: pending messages are drained, the other copy edits and
        // saves with SaveMerging, which must report drDone, the autosave timer is fired so this
        // window takes in that save while the editor stays open, then comes the user's action,
        // another drain, and OK.
        hooks::AnswerModal([&](TForm& editor) {
            hooks::DrainMessages();
            if (there) {
                std::unique_ptr<TDataBase> other = OtherWriter();
                other->BeginUndoStep(kelbo::ukEdit);
                there(*other);
                int64_t stamp = 0;
                ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            }
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            if (here)
                here(editor);
            hooks::DrainMessages();
            ok(editor);
        });
        open();
        // The answer must have been used, so the editor did open, and no message may have been
        // shown by the save, the merge or OK.
        EXPECT_TRUE(hooks::UnusedAnswers().empty());
        EXPECT_TRUE(hooks::ShownMessages().empty());
    }
};

// ---- texts the control shows with line breaks of its own --------------------------------

// An editor's text fields: its name (or description) and its comment (the currency
// editor: its symbol), and its files where it has them, the entry made with the texts
// given, and the controls.
struct TTextsEditor {
    // Label of the editor, used in SCOPED_TRACE output.
    const char* editor;
    // Partition that StoredEntry searches for the entry's id.
    int partition;
    // Makes and stores an entry with the given name, comment and files and returns its id (0 on
    // failure); editors with no files ignore the last text.
    std::function<uint64_t(TDataBase&, const std::u16string& name, const std::u16string& comment,
                           const std::u16string& files)>
        add;
    // Reach the entry's name and comment fields by reference through a dynamic_cast, so the same
    // code can set them on the other copy's entry and read them on the stored one.
    std::function<std::u16string&(kelbo::TBaseEntry&)> name, comment;
    std::function<std::u16string*(kelbo::TBaseEntry&)> files; // null: none
    // Opens the editor on an entry id, owned by the given component.
    std::function<void(TComponent*, uint64_t)> open;
    // The control the user types the new name into in the name scenario.
    std::function<TEdit*(TForm&)> nameEdit;
    std::function<void(TForm&)> ok;
    // How the other copy stores its change (default: the entry over the stored one).
    std::function<void(TDataBase&, kelbo::TBaseEntry&)> storeTheirs;
};

template <class T>
std::function<std::u16string&(kelbo::TBaseEntry&)> Member(std::u16string T::*field)
{
    // Binds a pointer to a std::u16string member of T; calling it on an entry of another class
    // throws std::bad_cast.
    return [field](kelbo::TBaseEntry& e) -> std::u16string& { return dynamic_cast<T&>(e).*field; };
}
template <class T>
std::function<std::u16string*(kelbo::TBaseEntry&)> Files()
{
    // Returns the address of T's files member, so a null function, not a null pointer, marks an
    // editor without files.
    return [](kelbo::TBaseEntry& e) { return &dynamic_cast<T&>(e).files; };
}

std::unique_ptr<kelbo::TBaseEntry> StoredEntry(TDataBase& db, uint64_t id, int partition)
{
    // Returns null where no entry has the id in the partition. Otherwise the found entry, which
    // stays in db, is cloned, and LoadTexts is called on the copy with db before it is returned,
    // so callers can change the copy or compare its texts without touching the stored one.
    const kelbo::TBaseEntry* found = db.FindEntry(id, partition);
    if (!found)
        return nullptr;
    std::unique_ptr<kelbo::TBaseEntry> copy = found->Clone();
    copy->LoadTexts(db);
    return copy;
}

// Builds sixteen rows: one each for the transaction, scheduled transaction, split, account,
// account group, user, task, recurring event, budget, loan and currency editors, and five for the
// directory entry editor, one per kind. Five rows have a files accessor; the others leave it null.
// Only the split and loan rows set storeTheirs.
std::vector<TTextsEditor> TextsEditors(uint64_t account, uint64_t money)
{
    std::vector<TTextsEditor> editors;
    {
        TTextsEditor e;
        e.editor = "transaction";
        e.partition = kelbo::kPartTransactions;
        // A transaction of 60 from the account, dated ten days back.
        e.add = [account](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                          const std::u16string& files) {
            kelbo::TTransaction t;
            t.sourceAccountId = account;
            t.sourceAmount = 60;
            t.date = ADate(ADate::Today() - 10);
            t.description = name;
            t.comment = comment;
            t.files = files;
            return db.AddTransaction(t);
        };
        e.name = Member(&kelbo::TTransaction::description);
        e.comment = Member(&kelbo::TTransaction::comment);
        e.files = Files<kelbo::TTransaction>();
        e.open = Opens<TFormTransaction>([](TFormTransaction& f, uint64_t id) { f.ExecuteEdit(false, id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormTransaction>(f).BasicSettings->EdDescription; };
        e.ok = OkOf<TFormTransaction>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "scheduled transaction";
        e.partition = kelbo::kPartDirectories;
        e.add = [account](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                          const std::u16string& files) {
            // 30 from the account, regular with an interval of 7, starting tomorrow.
            kelbo::TScheduledTransaction s;
            s.sourceAccountId = account;
            s.sourceAmount = 30;
            s.description = name;
            s.comment = comment;
            s.files = files;
            s.rule.kind = kelbo::srRegular;
            s.rule.intervalOrDay = 7;
            s.rule.startDay = ADate(ADate::Today() + 1);
            return db.AddScheduledTransaction(s);
        };
        e.name = Member(&kelbo::TScheduledTransaction::description);
        e.comment = Member(&kelbo::TScheduledTransaction::comment);
        e.files = Files<kelbo::TScheduledTransaction>();
        e.open = Opens<TFormTransaction>([](TFormTransaction& f, uint64_t id) { f.ExecuteEdit(true, id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormTransaction>(f).BasicSettings->EdDescription; };
        e.ok = OkOf<TFormTransaction>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "split";
        e.partition = kelbo::kPartDirectories;
        e.add = [account](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                          const std::u16string& files) {
            // A split with one line of 10 named Tea; AddSplit finds the id the save gave it.
            kelbo::TSplit split;
            split.accountId = account;
            split.date = ADate(ADate::Today() - 4);
            split.description = name;
            split.comment = comment;
            split.files = files;
            kelbo::TTransaction line;
            line.sourceAccountId = account;
            line.sourceAmount = 10;
            line.description = u"Tea";
            split.lines.push_back(line);
            return AddSplit(db, split);
        };
        e.name = Member(&kelbo::TSplit::description);
        e.comment = Member(&kelbo::TSplit::comment);
        e.files = Files<kelbo::TSplit>();
        e.open = Opens<TFormBatchTransactions>([](TFormBatchTransactions& f, uint64_t id) {
            f.Execute(false, 0, id, 0, ADate::Today().ToDateTime());
        });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormBatchTransactions>(f).EdName; };
        e.ok = OkOf<TFormBatchTransactions>();
        // The other copy stores the split through SaveSplitWithLines instead of StoreEntry, so its
        // lines go with it.
        e.storeTheirs = [](TDataBase& other, kelbo::TBaseEntry& entry) {
            SaveSplitWithLines(other, dynamic_cast<kelbo::TSplit&>(entry));
        };
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "account";
        e.partition = kelbo::kPartDirectories;
        e.add = [money](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                        const std::u16string&) {
            // An account has no files, so its files text is ignored and the files scenario is
            // skipped for it.
            kelbo::TAccount a;
            a.name = name;
            a.comment = comment;
            a.currencyId = money;
            return Add(db, a);
        };
        e.name = Member(&kelbo::TAccount::name);
        e.comment = Member(&kelbo::TAccount::comment);
        e.open = Opens<TFormEditAccount>([](TFormEditAccount& f, uint64_t id) { f.Execute(id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditAccount>(f).EdName; };
        e.ok = OkOf<TFormEditAccount>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "account group";
        e.partition = kelbo::kPartDirectories;
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& comment, const std::u16string&) {
            kelbo::TAccGroup g;
            g.name = name;
            g.comment = comment;
            return Add(db, g);
        };
        e.name = Member(&kelbo::TAccGroup::name);
        e.comment = Member(&kelbo::TAccGroup::comment);
        e.open = Opens<TFormEditAccGroup>([](TFormEditAccGroup& f, uint64_t id) { f.Execute(id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditAccGroup>(f).EdName; };
        e.ok = OkOf<TFormEditAccGroup>();
        editors.push_back(e);
    }
    // The same editor over five kinds of directory: the kind becomes the new category's parentId
    // and is passed to the editor's Execute.
    for (const uint64_t kind : {uint64_t(kelbo::dkExpense), uint64_t(kelbo::dkPayees), uint64_t(kelbo::dkFamilyMembers),
                                uint64_t(kelbo::dkProjects), uint64_t(kelbo::dkTags)}) {
        TTextsEditor e;
        e.editor = "directory entry";
        e.partition = kelbo::kPartDirectories;
        e.add = [kind](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                       const std::u16string&) {
            kelbo::TCategory c;
            c.name = name;
            // For these entries the comment text lives in notes, which the comment accessor below
            // reaches.
            c.notes = comment;
            c.parentId = kind;
            return Add(db, c);
        };
        e.name = Member(&kelbo::TCategory::name);
        e.comment = Member(&kelbo::TCategory::notes);
        e.open = Opens<TFormEditType>([kind](TFormEditType& f, uint64_t id) { f.Execute(id, kind); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditType>(f).EdName; };
        e.ok = OkOf<TFormEditType>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "user";
        e.partition = kelbo::kPartUsers;
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& comment, const std::u16string&) {
            kelbo::TUser u;
            u.name = name;
            u.comment = comment;
            // A user is stored with a hashed password as well as the texts.
            u.password = kelbo::HashPassword(u"first");
            return Add(db, u);
        };
        e.name = Member(&kelbo::TUser::name);
        e.comment = Member(&kelbo::TUser::comment);
        e.open = Opens<TFormEditUser>([](TFormEditUser& f, uint64_t id) { f.Execute(id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditUser>(f).EdName; };
        e.ok = OkOf<TFormEditUser>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "task";
        e.partition = kelbo::kPartEvents;
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                   const std::u16string& files) {
            kelbo::TEvent ev;
            ev.name = name;
            ev.comment = comment;
            ev.files = files;
            // A task on one day, two days ahead.
            ev.date = ev.secondDate = ADate(ADate::Today() + 2);
            return db.AddEvent(ev);
        };
        e.name = Member(&kelbo::TEvent::name);
        e.comment = Member(&kelbo::TEvent::comment);
        e.files = Files<kelbo::TEvent>();
        e.open = Opens<TFormEditEvent>([](TFormEditEvent& f, uint64_t id) { f.EditEvent(false, id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditEvent>(f).EdName; };
        e.ok = OkOf<TFormEditEvent>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "recurring event";
        e.partition = kelbo::kPartDirectories;
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                   const std::u16string& files) {
            kelbo::TScheduledEvent s;
            s.name = name;
            s.comment = comment;
            s.files = files;
            s.rule.kind = kelbo::srRegular;
            s.rule.intervalOrDay = 7;
            s.rule.startDay = ADate(ADate::Today() + 1);
            return db.AddScheduledEvent(s);
        };
        e.name = Member(&kelbo::TScheduledEvent::name);
        e.comment = Member(&kelbo::TScheduledEvent::comment);
        e.files = Files<kelbo::TScheduledEvent>();
        e.open = Opens<TFormEditEvent>([](TFormEditEvent& f, uint64_t id) { f.EditEvent(true, id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditEvent>(f).EdName; };
        e.ok = OkOf<TFormEditEvent>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "budget";
        e.partition = kelbo::kPartDirectories;
        e.add = [money](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                        const std::u16string&) {
            // A monthly budget of 400 in the given currency.
            kelbo::TBudget b;
            b.name = name;
            b.comment = comment;
            b.currencyId = money;
            b.amount = 400;
            b.periodKind = kelbo::bpMonth;
            return Add(db, b);
        };
        e.name = Member(&kelbo::TBudget::name);
        e.comment = Member(&kelbo::TBudget::comment);
        e.open = Opens<TFormEditBudget>([](TFormEditBudget& f, uint64_t id) { f.Execute(false, id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditBudget>(f).EdName; };
        e.ok = OkOf<TFormEditBudget>();
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "loan";
        e.partition = kelbo::kPartDirectories;
        e.add = [money, account](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                                 const std::u16string&) {
            // The amount and the total to repay are both set to 1000; the loan is stored with
            // SaveLoan, as the other copy's change is below.
            kelbo::TLoan l;
            l.name = name;
            l.comment = comment;
            l.currencyId = money;
            l.accountId = account;
            l.amount = l.totalToRepay = 1000;
            l.date = ADate(ADate::Today() - 30);
            l.repaymentDate = ADate(ADate::Today() + 300);
            return db.SaveLoan(l);
        };
        e.name = Member(&kelbo::TLoan::name);
        e.comment = Member(&kelbo::TLoan::comment);
        e.open = Opens<TFormEditLoan>([](TFormEditLoan& f, uint64_t id) { f.Execute(id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditLoan>(f).EdName; };
        e.ok = OkOf<TFormEditLoan>();
        e.storeTheirs = [](TDataBase& other, kelbo::TBaseEntry& entry) {
            ASSERT_NE(other.SaveLoan(dynamic_cast<kelbo::TLoan&>(entry)), 0u);
        };
        editors.push_back(e);
    }
    {
        TTextsEditor e;
        e.editor = "currency";
        e.partition = kelbo::kPartDirectories;
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& symbol, const std::u16string&) {
            // Here the comment argument becomes the symbol, matching the comment accessor, and the
            // code is fixed.
            kelbo::TCurrency c;
            c.SetCode(u"CHF");
            c.name = name;
            c.symbol = symbol;
            return Add(db, c);
        };
        e.name = Member(&kelbo::TCurrency::name);
        e.comment = Member(&kelbo::TCurrency::symbol);
        e.open = Opens<TFormEditCurrency>([](TFormEditCurrency& f, uint64_t id) { f.Execute(id); });
        e.nameEdit = [](TForm& f) -> TEdit* { return As<TFormEditCurrency>(f).EdFullName; };
        e.ok = OkOf<TFormEditCurrency>();
        editors.push_back(e);
    }
    return editors;
}

} // namespace fields_left_alone_test

using namespace fields_left_alone_test;

// Every editor's texts stored with line breaks written elsewhere ("\r\n", a lone "\r")
// and files written with "\": the other copy changes the comment (or the files), the
// user leaves it (and changes the name, or nothing): the other copy's text stays. With
// nobody else changing anything, OK stores every text as it was.
TEST_F(FieldsLeftAlone, TextsWithLineBreaksOfTheirOwnReadAsLoaded)
{
    TDataBase& db = GetDatabase();
    struct TBreaks {
        const char* name;
        std::u16string text;
    };
    // Both forms break the text in the middle; the CR LF form also ends with a break.
    const TBreaks forms[] = {{"CR LF", u"first line\r\nsecond line\r\n"}, {"a lone CR", u"first line\rsecond line"}};
    enum class Scenario { kOtherCommentUserNothing, kOtherCommentUserName, kOtherFilesUserNothing, kNobodyElse };
    const std::pair<Scenario, const char*> scenarios[] = {
        {Scenario::kOtherCommentUserNothing, "the other copy changes the comment, the user nothing"},
        {Scenario::kOtherCommentUserName, "the other copy changes the comment, the user the name"},
        {Scenario::kOtherFilesUserNothing, "the other copy changes the files, the user nothing"},
        {Scenario::kNobodyElse, "nobody else changes anything, the user nothing"},
    };
    // Files written with a backslash, shared by every case.
    const std::u16string files = u".Scans\\r1.pdf";
    // Sixteen editors, two line-break forms and four scenarios; the files scenario runs only for
    // the five editors with files, so 5 × 2 × 4 + 11 × 2 × 3 = 106 cases, each on a new entry
    // saved to the file first.
    for (const TTextsEditor& editor : TextsEditors(checking, euro)) {
        for (const TBreaks& f : forms) {
            for (const auto& [scenario, what] : scenarios) {
                if (scenario == Scenario::kOtherFilesUserNothing && !editor.files)
                    continue;
                SCOPED_TRACE(std::string(editor.editor) + ", " + f.name + ": " + what);
                // The name carries the same breaks, so it too must read back as loaded where the
                // user leaves it.
                const std::u16string name = u"Name " + f.text;
                db.BeginUndoStep(kelbo::ukAdd);
                const uint64_t id = editor.add(db, name, f.text, files);
                ASSERT_NE(id, 0u);
                ASSERT_TRUE(form->SaveDatabase(true).Ok());
                std::function<void(TDataBase&)> there;
                if (scenario != Scenario::kNobodyElse)
                    there = [&](TDataBase& other) {
                        // The other copy changes its own stored copy of the entry, so only the
                        // comment or the files differ from what the editor loaded.
                        std::unique_ptr<kelbo::TBaseEntry> entry = StoredEntry(other, id, editor.partition);
                        ASSERT_NE(entry, nullptr);
                        if (scenario == Scenario::kOtherFilesUserNothing)
                            *editor.files(*entry) = u"/home/a/receipt.pdf;";
                        else
                            editor.comment(*entry) = u"changed there";
                        // Default: the changed entry replaces the stored one through StoreEntry
                        // with the current stamp.
                        if (editor.storeTheirs) {
                            editor.storeTheirs(other, *entry);
                        } else {
                            ASSERT_NE(other.StoreEntry(entry, kelbo::CurrentStamp()), 0u);
                        }
                    };
                std::function<void(TForm&)> here;
                if (scenario == Scenario::kOtherCommentUserName)
                    here = [&](TForm& e) { editor.nameEdit(e)->SetText(u"Typed here"); };
                EditWhileAnotherCopySaves([&] { editor.open(form, id); }, there, here, editor.ok);

                std::unique_ptr<kelbo::TBaseEntry> stored = StoredEntry(db, id, editor.partition);
                ASSERT_NE(stored, nullptr);
                // The name is the user's only where typed; otherwise it must come back with its
                // breaks, as stored.
                EXPECT_EQ(Utf8(editor.name(*stored)),
                          Utf8(scenario == Scenario::kOtherCommentUserName ? std::u16string(u"Typed here") : name));
                const bool commentThere =
                    scenario == Scenario::kOtherCommentUserNothing || scenario == Scenario::kOtherCommentUserName;
                // For CR LF where the other copy changes the comment and the user the name, this
                // expects "Typed here" and "changed there"; with nobody else changing anything,
                // both texts come back with their breaks.
                EXPECT_EQ(Utf8(editor.comment(*stored)), Utf8(commentThere ? std::u16string(u"changed there") : f.text));
                // Files are checked only where the other copy changed them; its path with a
                // semicolon must replace the backslash form.
                if (scenario == Scenario::kOtherFilesUserNothing) {
                    EXPECT_EQ(Utf8(*editor.files(*stored)), "/home/a/receipt.pdf;");
                }
            }
        }
    }
}

// The split editor stores nothing on an OK that changed nothing, so a split the other
// copy removed meanwhile stays removed, also where its comment holds line breaks of its
// own or its files are written with "\".
TEST_F(FieldsLeftAlone, AnUnchangedSplitTheOtherCopyRemovedStaysRemoved)
{
    TDataBase& db = GetDatabase();
    struct Case {
        const char* name;
        std::u16string comment, files;
    };
    // Each case differs from a plain split in one text only; the line and description are the
    // same.
    const Case cases[] = {
        {"a comment with CR LF", u"first\r\nsecond", u"/home/a/r.pdf;"},
        {"a comment with a lone CR", u"first\rsecond", u"/home/a/r.pdf;"},
        {"files written with a backslash", u"plain", u".Scans\\r1.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelbo::TSplit split;
        split.accountId = checking;
        split.description = u"Market";
        split.comment = c.comment;
        split.files = c.files;
        kelbo::TTransaction line;
        line.sourceAccountId = checking;
        line.sourceAmount = 10;
        split.lines.push_back(line);
        db.BeginUndoStep(kelbo::ukAdd);
        // Each case adds its own split with one line of 10 and saves it to the file.
        const uint64_t id = AddSplit(db, split);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
        // The other copy deletes the split by its id with DeleteTransaction while the editor is
        // open; the user changes nothing and presses OK.
        EditWhileAnotherCopySaves(
            [&] {
                TObjectPtr<TFormBatchTransactions> e(new TFormBatchTransactions(form));
                e->Execute(false, 0, id, 0, ADate::Today().ToDateTime());
            },
            [id](TDataBase& other) { ASSERT_TRUE(other.DeleteTransaction(id)); }, {},
            OkOf<TFormBatchTransactions>());
        // FindEntry must find nothing, and the count of linked lines must be 0.
        EXPECT_EQ(db.FindEntry(id, kelbo::kPartDirectories), nullptr) << "the split stays removed";
        kelbo::TTransactions lines;
        EXPECT_EQ(db.GetLinkedTransactions(id, lines, false), 0) << "and so do its lines";
    }
}

namespace fields_left_alone_test {

// One editor over entries of one class: how an entry is added, stored by the other
// copy, opened and confirmed.
struct TEditorOf {
    // Label used in SCOPED_TRACE output.
    const char* editor;
    // Partition searched by the default load.
    int partition;
    // Makes and stores a fresh entry, returning its id (0 on failure).
    std::function<uint64_t(TDataBase&)> add;
    std::function<void(TComponent*, uint64_t)> open;
    // Presses the editor's OK, usually one made by OkOf.
    std::function<void(TForm&)> ok;
    std::function<void(TDataBase&, kelbo::TBaseEntry&)> storeTheirs; // null: the entry over the stored one
    // The stored entry as the editor's class reads it (null: texts loaded).
    std::function<std::unique_ptr<kelbo::TBaseEntry>(TDataBase&, uint64_t)> load;
};

// A case of an editor: the other copy's change (null: none) and the user's (null:
// none), and the check of what OK stored.
struct TEditCase {
    // Label for SCOPED_TRACE.
    const char* what;
    // Changes the other copy's loaded entry before it is stored; null leaves the other copy out.
    std::function<void(kelbo::TBaseEntry&)> there;
    // Acts on the open editor before OK; null means the user changes nothing.
    std::function<void(TForm&)> here;
    // Checks the entry read back from this window's store after OK.
    std::function<void(kelbo::TBaseEntry&)> check;
};

template <class T>
std::function<void(kelbo::TBaseEntry&)> On(std::function<void(T&)> f)
{
    // Adapts a function on T to the base entry; the dynamic_cast to T& throws std::bad_cast on an
    // entry of another class.
    return [f](kelbo::TBaseEntry& e) { f(dynamic_cast<T&>(e)); };
}

// The loan's total for its amount, rate, period and plan, as the editor works it out.
double TotalFor(const kelbo::TLoan& l)
{
    // The once and fixed flags are stored as integers and passed as booleans: any non-zero value
    // counts as set.
    return LoanTotalToRepay(l.amount, l.interestRate, l.period, l.interestOnce != 0, l.fixedPayments != 0);
}

} // namespace fields_left_alone_test

// Runs tables of cases over one editor at a time and builds the editor rows the tests share.
class FieldsLeftAloneEdits : public FieldsLeftAlone {
protected:
    // Each case on an entry of its own.
    void Run(const TEditorOf& editor, const std::vector<TEditCase>& cases)
    {
        TDataBase& db = GetDatabase();
        // The editor's own load where it has one (the split reads its lines), else StoredEntry in
        // its partition; the same reader serves the other copy's store and this window's.
        const auto load = [&editor](TDataBase& store, uint64_t id) {
            return editor.load ? editor.load(store, id) : StoredEntry(store, id, editor.partition);
        };
        // Each case adds and saves a fresh entry, so no case sees another's changes.
        for (const TEditCase& c : cases) {
            SCOPED_TRACE(std::string(editor.editor) + ": " + c.what);
            db.BeginUndoStep(kelbo::ukAdd);
            const uint64_t id = editor.add(db);
            ASSERT_NE(id, 0u);
            ASSERT_TRUE(form->SaveDatabase(true).Ok());
            std::function<void(TDataBase&)> there;
            if (c.there)
                there = [&](TDataBase& other) {
                    // The other copy reads the entry from its own store, applies the case's change
                    // and stores it in the editor's way.
                    std::unique_ptr<kelbo::TBaseEntry> entry = load(other, id);
                    ASSERT_NE(entry, nullptr);
                    c.there(*entry);
                    if (editor.storeTheirs) {
                        editor.storeTheirs(other, *entry);
                    } else {
                        ASSERT_NE(other.StoreEntry(entry, kelbo::CurrentStamp()), 0u);
                    }
                };
            EditWhileAnotherCopySaves([&] { editor.open(form, id); }, there, c.here, editor.ok);
            // Read back from this window's store after OK, which is where the test checks what was
            // kept.
            std::unique_ptr<kelbo::TBaseEntry> stored = load(db, id);
            ASSERT_NE(stored, nullptr);
            c.check(*stored);
        }
    }

    // A loan of 1000 with the given rate, plan and period whose stored total is TotalFor of those
    // terms, so every case starts consistent; the other copy stores through SaveLoan.
    TEditorOf LoanEditor(double rate, bool once, bool fixed, int period)
    {
        const uint64_t account = checking, money = euro;
        return {"loan", kelbo::kPartDirectories,
                [=](TDataBase& db) {
                    kelbo::TLoan l;
                    l.name = u"Car";
                    l.currencyId = money;
                    l.accountId = account;
                    l.amount = 1000;
                    l.interestRate = rate;
                    l.interestOnce = once ? 1 : 0;
                    l.fixedPayments = fixed ? 1 : 0;
                    l.period = period;
                    l.totalToRepay = TotalFor(l);
                    l.date = ADate(ADate::Today() - 30);
                    l.repaymentDate = ADate(ADate::Today() + 300);
                    return db.SaveLoan(l);
                },
                Opens<TFormEditLoan>([](TFormEditLoan& f, uint64_t id) { f.Execute(id); }), OkOf<TFormEditLoan>(),
                [](TDataBase& other, kelbo::TBaseEntry& entry) {
                    ASSERT_NE(other.SaveLoan(dynamic_cast<kelbo::TLoan&>(entry)), 0u);
                },
                {}};
    }
    // An account with the given initial balance; the other copy stores it with StoreEntry.
    TEditorOf AccountEditor(double balance)
    {
        const uint64_t money = euro;
        return {"account", kelbo::kPartDirectories,
                [=](TDataBase& db) {
                    kelbo::TAccount a;
                    a.name = u"Wallet";
                    a.currencyId = money;
                    a.initialBalance = balance;
                    return Add(db, a);
                },
                Opens<TFormEditAccount>([](TFormEditAccount& f, uint64_t id) { f.Execute(id); }),
                OkOf<TFormEditAccount>(), {}, {}};
    }
    // A monthly budget of the given amount in euro.
    TEditorOf BudgetEditor(double amount)
    {
        const uint64_t money = euro;
        return {"budget", kelbo::kPartDirectories,
                [=](TDataBase& db) {
                    kelbo::TBudget b;
                    b.name = u"Household";
                    b.currencyId = money;
                    b.amount = amount;
                    b.periodKind = kelbo::bpMonth;
                    return Add(db, b);
                },
                Opens<TFormEditBudget>([](TFormEditBudget& f, uint64_t id) { f.Execute(false, id); }),
                OkOf<TFormEditBudget>(), {}, {}};
    }
    // A transaction of amount from checking, with its second currency and second amount given, so
    // both figures start as loaded.
    TEditorOf TransactionEditor(double amount, uint64_t secondCurrency, double secondAmount)
    {
        const uint64_t account = checking;
        return {"transaction", kelbo::kPartTransactions,
                [=](TDataBase& db) {
                    kelbo::TTransaction t;
                    t.sourceAccountId = account;
                    t.sourceAmount = amount;
                    t.currencyId = secondCurrency;
                    t.currencyAmount = secondAmount;
                    t.date = ADate(ADate::Today() - 10);
                    t.description = u"Groceries";
                    return db.AddTransaction(t);
                },
                Opens<TFormTransaction>([](TFormTransaction& f, uint64_t id) { f.ExecuteEdit(false, id); }),
                OkOf<TFormTransaction>(), {}, {}};
    }
};

// A figure finer than its field (a loan's total worked out to a fraction of a cent, a
// balance or an amount imported so) reads back as loaded where the user left the
// field: OK with nobody else's change stores it as it was, and the other copy's change
// of it stays where the user changed something else.
TEST_F(FieldsLeftAloneEdits, FiguresFinerThanTheirFieldsReadAsLoaded)
{
    using kelbo::TAccount;
    using kelbo::TBudget;
    using kelbo::TLoan;
    using kelbo::TTransaction;
    // Takes a getter for a control and returns a user action that types "Typed here" into it.
    const auto rename = [](auto field) {
        return [field](TForm& f) { field(f)->SetText(u"Typed here"); };
    };
    // A loan of 1,000 at 5 % a year in twelve equal payments: its total is 1,027.2898...
    {
        const TEditorOf loan = LoanEditor(5, false, true, 12);
        kelbo::TLoan probe;
        probe.amount = 1000;
        probe.interestRate = 5;
        probe.interestOnce = 0;
        probe.fixedPayments = 1;
        // The expected totals at 5 % and at 10 % with the same plan, computed as the editor does.
        const double total5 = TotalFor(probe);
        probe.interestRate = 10;
        const double total10 = TotalFor(probe);
        // Guards the premise: rounding to cents must change the total, else the cases below would
        // not test a figure finer than its field.
        ASSERT_NE(std::round(total5 * 100) / 100, total5) << "finer than the field";
        const auto loanName = [](TForm& f) { return As<TFormEditLoan>(f).EdName; };
        Run(loan, {
            {"nobody else changes it, the user nothing", {}, {},
             On<TLoan>([=](TLoan& l) {
                 // Exact equality: the stored total must be the loaded double, not one worked out
                 // again from the field's rounded text.
                 EXPECT_EQ(l.totalToRepay, total5);
                 EXPECT_EQ(l.interestRate, 5);
             })},
            {"the other copy sets 10 %, the user the name",
             On<TLoan>([=](TLoan& l) {
                 // The other copy stores a consistent pair, the rate and its total.
                 l.interestRate = 10;
                 l.totalToRepay = total10;
             }),
             rename(loanName),
             On<TLoan>([=](TLoan& l) {
                 // The user changed only the name, so both figures must be the other copy's
                 // exactly.
                 EXPECT_EQ(l.interestRate, 10);
                 EXPECT_EQ(l.totalToRepay, total10);
                 EXPECT_EQ(l.name, u"Typed here");
             })},
        });
    }
    const auto accountName = [](TForm& f) { return As<TFormEditAccount>(f).EdName; };
    // 50.0049 has more than two decimals; it must come back exactly, and the other copy's 75.0049
    // must stay when the user types only a name.
    Run(AccountEditor(50.0049), {
        {"nobody else changes it, the user nothing", {}, {},
         On<TAccount>([](TAccount& a) { EXPECT_EQ(a.initialBalance, 50.0049); })},
        {"the other copy changes it, the user the name", On<TAccount>([](TAccount& a) { a.initialBalance = 75.0049; }),
         rename(accountName), On<TAccount>([](TAccount& a) {
             EXPECT_EQ(a.initialBalance, 75.0049);
             EXPECT_EQ(a.name, u"Typed here");
         })},
    });
    const auto budgetName = [](TForm& f) { return As<TFormEditBudget>(f).EdName; };
    // The same two cases for a budget amount: 400.0049 kept, and 450.0049 from the other copy
    // kept.
    Run(BudgetEditor(400.0049), {
        {"nobody else changes it, the user nothing", {}, {},
         On<TBudget>([](TBudget& b) { EXPECT_EQ(b.amount, 400.0049); })},
        {"the other copy changes it, the user the name", On<TBudget>([](TBudget& b) { b.amount = 450.0049; }),
         rename(budgetName), On<TBudget>([](TBudget& b) {
             EXPECT_EQ(b.amount, 450.0049);
             EXPECT_EQ(b.name, u"Typed here");
         })},
    });
    const auto description = [](TForm& f) { return As<TFormTransaction>(f).BasicSettings->EdDescription; };
    // A transaction of 60.0049 whose second amount is 66.0049 US dollars; in the second case the
    // other copy changes only the first amount, so the second stays 66.0049.
    Run(TransactionEditor(60.0049, dollar, 66.0049), {
        {"nobody else changes it, the user nothing", {}, {}, On<TTransaction>([](TTransaction& t) {
             EXPECT_EQ(t.sourceAmount, 60.0049);
             EXPECT_EQ(t.currencyAmount, 66.0049);
         })},
        {"the other copy changes it, the user the description",
         On<TTransaction>([](TTransaction& t) { t.sourceAmount = 70.0049; }), rename(description),
         On<TTransaction>([](TTransaction& t) {
             EXPECT_EQ(t.sourceAmount, 70.0049);
             EXPECT_EQ(t.currencyAmount, 66.0049);
         })},
    });
}

// A loan's amount, rate, period, plan and total: where both writers changed any of
// them, all come from one writer, and the total is the total for the rest.
TEST_F(FieldsLeftAloneEdits, ALoansTermsComeWholeFromOneWriter)
{
    using kelbo::TLoan;
    // A copy of the loan at the new rate with its total worked out again, as a consistent change
    // would store it.
    const auto withRate = [](TLoan l, double rate) {
        l.interestRate = rate;
        l.totalToRepay = TotalFor(l);
        return l;
    };
    // Allows half a cent between the stored total and TotalFor of the stored terms.
    const auto consistent = [](TLoan& l) {
        EXPECT_NEAR(l.totalToRepay, TotalFor(l), 0.005) << "the total is the total for the loan's terms";
    };
    const TEditorOf loan = LoanEditor(5, false, true, 12);
    // Reaches the loan editor's controls from the shown form.
    auto form_ = [](TForm& f) -> TFormEditLoan& { return As<TFormEditLoan>(f); };
    // The cases run over a loan of 1000 at 5 % in twelve fixed payments.
    Run(loan, {
        {"the other copy sets 10 %, the user the name",
         On<TLoan>([=](TLoan& l) { l = withRate(l, 10); }),
         [=](TForm& f) { form_(f).EdName->SetText(u"Car (bank)"); },
         On<TLoan>([=](TLoan& l) {
             // A name is no term, so the other copy's 10 % stays beside the user's name.
             EXPECT_EQ(l.interestRate, 10);
             EXPECT_EQ(l.name, u"Car (bank)");
             consistent(l);
         })},
        {"the other copy sets the amount to 1,200, the user 12 % once",
         On<TLoan>([](TLoan& l) {
             l.amount = 1200;
             l.totalToRepay = TotalFor(l);
         }),
         [=](TForm& f) {
             // Item 0 of the percent type is the once plan here, as the check for interestOnce 1
             // shows; the change handler is called directly after SetItemIndex.
             form_(f).EdPercent->SetText(u"12");
             form_(f).CBPercentType->SetItemIndex(0);
             form_(f).CBPercentTypeChange();
         },
         On<TLoan>([=](TLoan& l) {
             // The user changed terms, so the terms come from the user whole: the amount stays
             // 1000 despite the other copy's 1200, and 12 % once on 1000 gives a total of 1000 +
             // 120 = 1120.
             EXPECT_EQ(l.amount, 1000);
             EXPECT_EQ(l.interestRate, 12);
             EXPECT_EQ(l.interestOnce, 1);
             EXPECT_NEAR(l.totalToRepay, 1120, 0.005);
             consistent(l);
         })},
        {"the other copy sets 10 %, the user 6 months",
         On<TLoan>([=](TLoan& l) { l = withRate(l, 10); }),
         [=](TForm& f) { form_(f).EdPeriod->SetValue(6); },
         On<TLoan>([=](TLoan& l) {
             // Both changed terms, so the user's set wins whole: rate 5, not the other copy's 10,
             // with period 6.
             EXPECT_EQ(l.interestRate, 5);
             EXPECT_EQ(l.period, 6);
             consistent(l);
         })},
        {"the other copy sets 24 months, the user the comment",
         On<TLoan>([](TLoan& l) {
             l.period = 24;
             l.totalToRepay = TotalFor(l);
         }),
         [=](TForm& f) { form_(f).EdComment->SetText(u"typed here"); },
         On<TLoan>([=](TLoan& l) {
             // The comment is no term, so the other copy's 24 months stay beside the user's
             // comment.
             EXPECT_EQ(l.period, 24);
             EXPECT_EQ(l.comment, u"typed here");
             consistent(l);
         })},
        {"the other copy the name, the user 1,100",
         On<TLoan>([](TLoan& l) { l.name = u"Car (theirs)"; }),
         [=](TForm& f) { form_(f).EdAmount->SetText(u"1,100.00"); },
         On<TLoan>([=](TLoan& l) {
             // The typed 1,100.00 with a group separator is read as 1100; the other copy's name
             // stays, and the total follows the new amount.
             EXPECT_EQ(l.amount, 1100);
             EXPECT_EQ(l.name, u"Car (theirs)");
             consistent(l);
         })},
    });
    // The opening transaction moves the amount stored.
    TDataBase& db = GetDatabase();
    // After the cases, every loan in the directory partition must have an opening transaction
    // whose target amount is the loan's stored amount; for the loans above that is 1100 for the
    // last case and 1000 for the rest.
    for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartDirectories)) {
        if (e->ClassCode() != kelbo::kLoanCode)
            continue;
        // ClassCode was checked above, so static_cast is enough here.
        const auto& l = static_cast<const TLoan&>(*e);
        const auto* t =
            dynamic_cast<const kelbo::TTransaction*>(db.FindEntry(l.openingTransactionId, kelbo::kPartTransactions));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->targetAmount, l.amount);
    }
}

// A schedule's kind and its interval or day: the other copy makes a weekly schedule
// monthly on day 15, the user makes it every 10 days: stored is one of the two, never
// "monthly on day 10". The start, which posting moves on, stands alone.
TEST_F(FieldsLeftAloneEdits, ASchedulesRecurrenceComesWholeFromOneWriter)
{
    using kelbo::TScheduledEvent;
    using kelbo::TScheduledTransaction;
    const uint64_t account = checking;
    // Tomorrow, shared by both editors' entries and by the check of the moved start.
    const ADate start(ADate::Today() + 1);
    const TEditorOf scheduled{"scheduled transaction", kelbo::kPartDirectories,
                              [=](TDataBase& db) {
                                  TScheduledTransaction s;
                                  s.sourceAccountId = account;
                                  s.sourceAmount = 30;
                                  s.description = u"Rent";
                                  s.rule.kind = kelbo::srRegular;
                                  s.rule.intervalOrDay = 7;
                                  s.rule.startDay = start;
                                  return db.AddScheduledTransaction(s);
                              },
                              Opens<TFormTransaction>([](TFormTransaction& f, uint64_t id) { f.ExecuteEdit(true, id); }),
                              OkOf<TFormTransaction>(), {}, {}};
    // The other copy's change: kind and interval or day together.
    const auto monthly15 = [](kelbo::TScheduleRule& r) {
        r.kind = kelbo::srMonthly;
        r.intervalOrDay = 15;
    };
    // The user's change: every 10 days, typed into the schedule frame.
    const auto every10 = [](TFrameSchedule& frame) { frame.EdEveryDay->SetText(u"10"); };
    const auto frameOf = [](TForm& f) -> TFrameSchedule& { return *As<TFormTransaction>(f).ScheduleFrame; };
    // Checks kind and interval or day together, so a mixed rule such as monthly on day 10 fails.
    const auto isRule = [](const kelbo::TScheduleRule& r, uint8_t kind, uint16_t day) {
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.intervalOrDay, day);
    };
    // Where both change the rule, the user's regular every 10 is stored whole; where only the
    // other copy changes the rule, monthly on day 15 stays; where the other copy moves only the
    // start, that move is kept beside the user's rule.
    Run(scheduled, {
        {"the other copy makes it monthly on day 15, the user every 10 days",
         On<TScheduledTransaction>([=](TScheduledTransaction& s) { monthly15(s.rule); }),
         [=](TForm& f) { every10(frameOf(f)); },
         On<TScheduledTransaction>([=](TScheduledTransaction& s) { isRule(s.rule, kelbo::srRegular, 10); })},
        {"the other copy makes it monthly on day 15, the user the comment",
         On<TScheduledTransaction>([=](TScheduledTransaction& s) { monthly15(s.rule); }),
         [](TForm& f) { As<TFormTransaction>(f).BasicSettings->EdComment->SetText(u"typed here"); },
         On<TScheduledTransaction>([=](TScheduledTransaction& s) {
             isRule(s.rule, kelbo::srMonthly, 15);
             EXPECT_EQ(s.comment, u"typed here");
         })},
        {"the other copy moves the start on, the user every 10 days",
         On<TScheduledTransaction>([=](TScheduledTransaction& s) { s.rule.startDay = ADate(start.value + 7); }),
         [=](TForm& f) { every10(frameOf(f)); },
         On<TScheduledTransaction>([=](TScheduledTransaction& s) {
             isRule(s.rule, kelbo::srRegular, 10);
             // The start is apart from the rule's kind and interval, so the other copy's move of 7
             // days stays with the user's new interval.
             EXPECT_EQ(s.rule.startDay.value, start.value + 7);
         })},
    });
    const TEditorOf recurring{"recurring event", kelbo::kPartDirectories,
                              [=](TDataBase& db) {
                                  TScheduledEvent s;
                                  s.name = u"Team meeting";
                                  s.rule.kind = kelbo::srRegular;
                                  s.rule.intervalOrDay = 7;
                                  s.rule.startDay = start;
                                  return db.AddScheduledEvent(s);
                              },
                              Opens<TFormEditEvent>([](TFormEditEvent& f, uint64_t id) { f.EditEvent(true, id); }),
                              OkOf<TFormEditEvent>(), {}, {}};
    // The recurring event editor gets the clash case only; its schedule frame is FrameSchedule1.
    Run(recurring, {
        {"the other copy makes it monthly on day 15, the user every 10 days",
         On<TScheduledEvent>([=](TScheduledEvent& s) { monthly15(s.rule); }),
         [=](TForm& f) { every10(*As<TFormEditEvent>(f).FrameSchedule1); },
         On<TScheduledEvent>([=](TScheduledEvent& s) { isRule(s.rule, kelbo::srRegular, 10); })},
    });
}

// An amount with its second currency and second amount: a transaction of 60 EUR that
// is 66 USD; the other copy makes the second amount 51 GBP, the user types 100.00
// (110 USD at the rate shown): stored is 100 EUR = 110 USD, never 110 GBP.
TEST_F(FieldsLeftAloneEdits, AnAmountAndItsSecondCurrencyComeWholeFromOneWriter)
{
    using kelbo::TTransaction;
    const uint64_t usd = dollar, gbp = pound;
    // The other copy's change: 51 in pounds, currency and second amount together.
    const auto inPounds = [gbp](TTransaction& t) {
        t.currencyId = gbp;
        t.currencyAmount = 51;
    };
    const auto type100 = [](TForm& f) { As<TFormTransaction>(f).BasicSettings->EdAmount->SetText(u"100.00"); };
    // The second amount is checked within 1e-9 because it is worked out: 66 / 60 is a rate of 1.1,
    // and 100 × 1.1 = 110.
    const auto is = [](const TTransaction& t, double amount, uint64_t currency, double second) {
        EXPECT_EQ(t.sourceAmount, amount);
        EXPECT_EQ(t.currencyId, currency);
        EXPECT_NEAR(t.currencyAmount, second, 1e-9);
    };
    // Starts at 60 and 66 US dollars. Typing 100.00 makes the user's amount and second amount win
    // together (100, USD, 110); a user comment leaves the other copy's 51 GBP with the 60; the
    // other copy's comment stays with the user's 100.
    Run(TransactionEditor(60, usd, 66), {
        {"the other copy makes it 51 GBP, the user types 100.00", On<TTransaction>(inPounds), type100,
         On<TTransaction>([=](TTransaction& t) { is(t, 100, usd, 110); })},
        {"the other copy makes it 51 GBP, the user the comment", On<TTransaction>(inPounds),
         [](TForm& f) { As<TFormTransaction>(f).BasicSettings->EdComment->SetText(u"typed here"); },
         On<TTransaction>([=](TTransaction& t) {
             is(t, 60, gbp, 51);
             EXPECT_EQ(t.comment, u"typed here");
         })},
        {"the other copy the comment, the user types 100.00",
         On<TTransaction>([](TTransaction& t) { t.comment = u"noted there"; }), type100,
         On<TTransaction>([=](TTransaction& t) {
             is(t, 100, usd, 110);
             EXPECT_EQ(t.comment, u"noted there");
         })},
    });
}

// A split line's quantity, price, amount and tax: a line of 3 at 10 with a tax of 2
// (32 stored); where both writers changed any of them, the line's figures come from one
// writer, so that its amount is its price times its quantity and its tax.
TEST_F(FieldsLeftAloneEdits, ASplitLinesFiguresComeWholeFromOneWriter)
{
    using kelbo::TSplit;
    const uint64_t account = checking;
    // One line of 3 pieces at a price of 10 with a tax of 2: amount 3 × 10 + 2 = 32.
    const TEditorOf split{"split", kelbo::kPartDirectories,
                          [=](TDataBase& db) {
                              TSplit s;
                              s.accountId = account;
                              s.description = u"Market";
                              kelbo::TTransaction line;
                              line.sourceAccountId = account;
                              line.description = u"Nails";
                              line.quantity = 3;
                              line.sourceAmount = 32;
                              line.tax = 2;
                              s.lines.push_back(line);
                              return AddSplit(db, s);
                          },
                          Opens<TFormBatchTransactions>([](TFormBatchTransactions& f, uint64_t id) {
                              f.Execute(false, 0, id, 0, ADate::Today().ToDateTime());
                          }),
                          OkOf<TFormBatchTransactions>(),
                          [](TDataBase& other, kelbo::TBaseEntry& entry) {
                              // The entry was read by load with its lines, so SaveSplit gets them
                              // without another lookup.
                              ASSERT_TRUE(other.SaveSplit(dynamic_cast<TSplit&>(entry)));
                          },
                          // With its lines, as the split editor reads it.
                          [](TDataBase& store, uint64_t id) {
                              // The split is null where the id is missing; otherwise its lines are
                              // loaded into it before it is returned.
                              std::unique_ptr<kelbo::TBaseEntry> s = StoredEntry(store, id, kelbo::kPartDirectories);
                              if (s)
                                  store.GetLinkedTransactions(id, dynamic_cast<TSplit&>(*s).lines, true);
                              return s;
                          }};
    // Wraps a change or check of the split's only line; the ASSERT ends the wrapper if the split
    // does not have exactly one.
    const auto nails = [](std::function<void(kelbo::TTransaction&)> f) {
        return [f](kelbo::TBaseEntry& e) {
            auto& s = dynamic_cast<TSplit&>(e);
            ASSERT_EQ(s.lines.size(), 1u);
            f(s.lines.front());
        };
    };
    const auto on = [](TForm& f) -> TFormBatchTransactions& {
        auto& e = As<TFormBatchTransactions>(f);
        // Row 1 is selected before the line's edit controls are used.
        e.SelectRow(1);
        return e;
    };
    // Besides the three figures, checks that amount minus tax is 10 times the quantity, the price
    // the line started with.
    const auto is = [](const kelbo::TTransaction& t, double quantity, double amount, double tax) {
        EXPECT_EQ(t.quantity, quantity);
        EXPECT_EQ(t.sourceAmount, amount);
        EXPECT_EQ(t.tax, tax);
        EXPECT_NEAR(t.sourceAmount - t.tax, 10 * t.quantity, 1e-9) << "the amount is price times quantity and tax";
    };
    // Other tax 3 (33) against user 4 pieces stores the user's line: 4 × 10 + 2 = 42. Other 5
    // pieces (52) against user tax 4 gives 3 × 10 + 4 = 34. Other tax 3 with only the user's line
    // comment keeps 33 and tax 3.
    Run(split, {
        {"the other copy sets the tax to 3, the user 4 pieces", nails([](kelbo::TTransaction& t) {
             t.tax = 3;
             t.sourceAmount = 33;
         }),
         [=](TForm& f) { on(f).EdQuantityEdit->SetText(u"4"); },
         nails([=](kelbo::TTransaction& t) { is(t, 4, 42, 2); })},
        {"the other copy sets 5 pieces, the user a tax of 4", nails([](kelbo::TTransaction& t) {
             t.quantity = 5;
             t.sourceAmount = 52;
         }),
         [=](TForm& f) { on(f).EdTaxEdit->SetText(u"4.00"); },
         nails([=](kelbo::TTransaction& t) { is(t, 3, 34, 4); })},
        {"the other copy sets the tax to 3, the user the line's comment", nails([](kelbo::TTransaction& t) {
             t.tax = 3;
             t.sourceAmount = 33;
         }),
         [=](TForm& f) { on(f).EdComment->SetText(u"typed here"); },
         nails([=](kelbo::TTransaction& t) {
             is(t, 3, 33, 3);
             EXPECT_EQ(t.comment, u"typed here");
         })},
    });
}

// An account's initial balance, or a budget's amount, with its currency: where both
// writers changed either, both come from one writer.
TEST_F(FieldsLeftAloneEdits, AFigureAndItsCurrencyComeWholeFromOneWriter)
{
    using kelbo::TAccount;
    using kelbo::TBudget;
    const uint64_t eur = euro, usd = dollar;
    const auto accountForm = [](TForm& f) -> TFormEditAccount& { return As<TFormEditAccount>(f); };
    // An account of 50 in euro. Other dollar against user 60.00: the user's pair, euro and 60.
    // Other dollar against user name: dollar and 50 with name Purse. Other name against user
    // 60.00: euro and 60, with the other copy's name.
    Run(AccountEditor(50), {
        {"the other copy makes it a dollar account, the user 60.00",
         On<TAccount>([usd](TAccount& a) { a.currencyId = usd; }),
         [=](TForm& f) { accountForm(f).EdInitialBalance->SetText(u"60.00"); },
         On<TAccount>([=](TAccount& a) {
             EXPECT_EQ(a.currencyId, eur);
             EXPECT_EQ(a.initialBalance, 60);
         })},
        {"the other copy makes it a dollar account, the user the name",
         On<TAccount>([usd](TAccount& a) { a.currencyId = usd; }),
         [=](TForm& f) { accountForm(f).EdName->SetText(u"Purse"); },
         On<TAccount>([=](TAccount& a) {
             EXPECT_EQ(a.currencyId, usd);
             EXPECT_EQ(a.initialBalance, 50);
             EXPECT_EQ(a.name, u"Purse");
         })},
        {"the other copy the name, the user 60.00", On<TAccount>([](TAccount& a) { a.name = u"Purse"; }),
         [=](TForm& f) { accountForm(f).EdInitialBalance->SetText(u"60.00"); },
         On<TAccount>([=](TAccount& a) {
             EXPECT_EQ(a.currencyId, eur);
             EXPECT_EQ(a.initialBalance, 60);
             EXPECT_EQ(a.name, u"Purse");
         })},
    });
    const auto budgetForm = [](TForm& f) -> TFormEditBudget& { return As<TFormEditBudget>(f); };
    // The same for a monthly budget of 400: dollars against a typed 500.00 gives euro and 500;
    // dollars against a new name gives dollars and 400.
    Run(BudgetEditor(400), {
        {"the other copy counts it in dollars, the user plans 500.00",
         On<TBudget>([usd](TBudget& b) { b.currencyId = usd; }),
         [=](TForm& f) { budgetForm(f).EdValue->SetText(u"500.00"); },
         On<TBudget>([=](TBudget& b) {
             EXPECT_EQ(b.currencyId, eur);
             EXPECT_EQ(b.amount, 500);
         })},
        {"the other copy counts it in dollars, the user the name",
         On<TBudget>([usd](TBudget& b) { b.currencyId = usd; }),
         [=](TForm& f) { budgetForm(f).EdName->SetText(u"Home"); },
         On<TBudget>([=](TBudget& b) {
             EXPECT_EQ(b.currencyId, usd);
             EXPECT_EQ(b.amount, 400);
         })},
    });
}
