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
#include "storage/StoredCopy.h"
#include "tests/app/OtherCopyTest.h"

#include <cmath>
#include <functional>
#include <set>
#include <sstream>

using namespace shell_test;
using namespace vcl;
using kelbo::ADate;

namespace fields_left_alone_test {

std::string Utf8(const std::u16string& s) { return rtl::ToUtf8(s); }
std::string Figure(double v)
{
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

// OK of an editor form: its access bar's button, or its own.
template <class Form>
std::function<void(TForm&)> OkOf()
{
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
    return [execute](TComponent* owner, uint64_t id) {
        TObjectPtr<Form> e(new Form(owner));
        execute(*e, id);
    };
}

template <class Form>
Form& As(TForm& f)
{
    return dynamic_cast<Form&>(f);
}

template <class T>
uint64_t Add(TDataBase& db, T entry)
{
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
    return db.AddEntry(e, 0, kelbo::CurrentStamp());
}
template <class T>
T Stored(TDataBase& db, uint64_t id)
{
    T entry;
    EXPECT_TRUE(kelbo::LoadStoredCopy(db, id, entry.ClassCode(), entry.GetPartition(), entry)) << id;
    return entry;
}
uint64_t Currency(TDataBase& db, const std::u16string& code, const std::u16string& name)
{
    kelbo::TCurrency c;
    c.SetCode(code);
    c.name = name;
    c.symbol = code;
    return Add(db, c);
}
// The split stored; its id.
uint64_t AddSplit(TDataBase& db, kelbo::TSplit split)
{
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
    other.GetLinkedTransactions(split.Id(), split.lines, true);
    ASSERT_TRUE(other.SaveSplit(split));
}

class FieldsLeftAlone : public OtherCopyTest {
protected:
    uint64_t checking = 0, euro = 0, dollar = 0, pound = 0;

    void SetUp() override
    {
        OtherCopyTest::SetUp();
        TDataBase& db = GetDatabase();
        ASSERT_TRUE(db.IsOpen());
        checking = db.FocusedAccountId;
        euro = db.DefaultCurrencyId;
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
        EXPECT_TRUE(hooks::UnusedAnswers().empty());
        EXPECT_TRUE(hooks::ShownMessages().empty());
    }
    // The other copy's change of a stored entry: the entry as stored there, changed,
    // stored over it.
    template <class T>
    static std::function<void(TDataBase&)> Change(uint64_t id, std::function<void(T&)> change,
                                                  std::function<void(TDataBase&, T&)> store = {})
    {
        return [id, change, store](TDataBase& other) {
            T entry = Stored<T>(other, id);
            change(entry);
            if (store) {
                store(other, entry);
                return;
            }
            std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(entry);
            ASSERT_NE(other.StoreEntry(e, kelbo::CurrentStamp()), 0u);
        };
    }
};

// ---- texts the control shows with line breaks of its own --------------------------------

// An editor's text fields: its name (or description) and its comment (the currency
// editor: its symbol), and its files where it has them, the entry made with the texts
// given, and the controls.
struct TTextsEditor {
    const char* editor;
    int partition;
    std::function<uint64_t(TDataBase&, const std::u16string& name, const std::u16string& comment,
                           const std::u16string& files)>
        add;
    std::function<std::u16string&(kelbo::TBaseEntry&)> name, comment;
    std::function<std::u16string*(kelbo::TBaseEntry&)> files; // null: none
    std::function<void(TComponent*, uint64_t)> open;
    std::function<TEdit*(TForm&)> nameEdit;
    std::function<void(TForm&)> ok;
    // How the other copy stores its change (default: the entry over the stored one).
    std::function<void(TDataBase&, kelbo::TBaseEntry&)> storeTheirs;
};

template <class T>
std::function<std::u16string&(kelbo::TBaseEntry&)> Member(std::u16string T::*field)
{
    return [field](kelbo::TBaseEntry& e) -> std::u16string& { return dynamic_cast<T&>(e).*field; };
}
template <class T>
std::function<std::u16string*(kelbo::TBaseEntry&)> Files()
{
    return [](kelbo::TBaseEntry& e) { return &dynamic_cast<T&>(e).files; };
}

std::unique_ptr<kelbo::TBaseEntry> StoredEntry(TDataBase& db, uint64_t id, int partition)
{
    const kelbo::TBaseEntry* found = db.FindEntry(id, partition);
    if (!found)
        return nullptr;
    std::unique_ptr<kelbo::TBaseEntry> copy = found->Clone();
    copy->LoadTexts(db);
    return copy;
}

std::vector<TTextsEditor> TextsEditors(uint64_t account, uint64_t money)
{
    std::vector<TTextsEditor> editors;
    {
        TTextsEditor e{"transaction", kelbo::kPartTransactions};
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
        TTextsEditor e{"scheduled transaction", kelbo::kPartDirectories};
        e.add = [account](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                          const std::u16string& files) {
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
        TTextsEditor e{"split", kelbo::kPartDirectories};
        e.add = [account](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                          const std::u16string& files) {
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
        e.storeTheirs = [](TDataBase& other, kelbo::TBaseEntry& entry) {
            SaveSplitWithLines(other, dynamic_cast<kelbo::TSplit&>(entry));
        };
        editors.push_back(e);
    }
    {
        TTextsEditor e{"account", kelbo::kPartDirectories};
        e.add = [money](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                        const std::u16string&) {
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
        TTextsEditor e{"account group", kelbo::kPartDirectories};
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
    for (const uint64_t kind : {uint64_t(kelbo::dkExpense), uint64_t(kelbo::dkPayees), uint64_t(kelbo::dkFamilyMembers),
                                uint64_t(kelbo::dkProjects), uint64_t(kelbo::dkTags)}) {
        TTextsEditor e{"directory entry", kelbo::kPartDirectories};
        e.add = [kind](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                       const std::u16string&) {
            kelbo::TCategory c;
            c.name = name;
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
        TTextsEditor e{"user", kelbo::kPartUsers};
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& comment, const std::u16string&) {
            kelbo::TUser u;
            u.name = name;
            u.comment = comment;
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
        TTextsEditor e{"task", kelbo::kPartEvents};
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                   const std::u16string& files) {
            kelbo::TEvent ev;
            ev.name = name;
            ev.comment = comment;
            ev.files = files;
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
        TTextsEditor e{"recurring event", kelbo::kPartDirectories};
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
        TTextsEditor e{"budget", kelbo::kPartDirectories};
        e.add = [money](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                        const std::u16string&) {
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
        TTextsEditor e{"loan", kelbo::kPartDirectories};
        e.add = [money, account](TDataBase& db, const std::u16string& name, const std::u16string& comment,
                                 const std::u16string&) {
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
        TTextsEditor e{"currency", kelbo::kPartDirectories};
        e.add = [](TDataBase& db, const std::u16string& name, const std::u16string& symbol, const std::u16string&) {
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
    const TBreaks forms[] = {{"CR LF", u"first line\r\nsecond line\r\n"}, {"a lone CR", u"first line\rsecond line"}};
    enum class Scenario { kOtherCommentUserNothing, kOtherCommentUserName, kOtherFilesUserNothing, kNobodyElse };
    const std::pair<Scenario, const char*> scenarios[] = {
        {Scenario::kOtherCommentUserNothing, "the other copy changes the comment, the user nothing"},
        {Scenario::kOtherCommentUserName, "the other copy changes the comment, the user the name"},
        {Scenario::kOtherFilesUserNothing, "the other copy changes the files, the user nothing"},
        {Scenario::kNobodyElse, "nobody else changes anything, the user nothing"},
    };
    const std::u16string files = u".Scans\\r1.pdf";
    for (const TTextsEditor& editor : TextsEditors(checking, euro)) {
        for (const TBreaks& f : forms) {
            for (const auto& [scenario, what] : scenarios) {
                if (scenario == Scenario::kOtherFilesUserNothing && !editor.files)
                    continue;
                SCOPED_TRACE(std::string(editor.editor) + ", " + f.name + ": " + what);
                const std::u16string name = u"Name " + f.text;
                db.BeginUndoStep(kelbo::ukAdd);
                const uint64_t id = editor.add(db, name, f.text, files);
                ASSERT_NE(id, 0u);
                ASSERT_TRUE(form->SaveDatabase(true).Ok());
                std::function<void(TDataBase&)> there;
                if (scenario != Scenario::kNobodyElse)
                    there = [&](TDataBase& other) {
                        std::unique_ptr<kelbo::TBaseEntry> entry = StoredEntry(other, id, editor.partition);
                        ASSERT_NE(entry, nullptr);
                        if (scenario == Scenario::kOtherFilesUserNothing)
                            *editor.files(*entry) = u"/home/a/receipt.pdf;";
                        else
                            editor.comment(*entry) = u"changed there";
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
                EXPECT_EQ(Utf8(editor.name(*stored)),
                          Utf8(scenario == Scenario::kOtherCommentUserName ? std::u16string(u"Typed here") : name));
                const bool commentThere =
                    scenario == Scenario::kOtherCommentUserNothing || scenario == Scenario::kOtherCommentUserName;
                EXPECT_EQ(Utf8(editor.comment(*stored)), Utf8(commentThere ? std::u16string(u"changed there") : f.text));
                if (scenario == Scenario::kOtherFilesUserNothing)
                    EXPECT_EQ(Utf8(*editor.files(*stored)), "/home/a/receipt.pdf;");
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
        const uint64_t id = AddSplit(db, split);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
        EditWhileAnotherCopySaves(
            [&] {
                TObjectPtr<TFormBatchTransactions> e(new TFormBatchTransactions(form));
                e->Execute(false, 0, id, 0, ADate::Today().ToDateTime());
            },
            [id](TDataBase& other) { ASSERT_TRUE(other.DeleteTransaction(id)); }, {},
            OkOf<TFormBatchTransactions>());
        EXPECT_EQ(db.FindEntry(id, kelbo::kPartDirectories), nullptr) << "the split stays removed";
        kelbo::TTransactions lines;
        EXPECT_EQ(db.GetLinkedTransactions(id, lines, false), 0) << "and so do its lines";
    }
}
