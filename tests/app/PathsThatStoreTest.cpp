// Two copies of the program on one file, driven through the windows the user works in:
// the paths that store what is no entry of a list (the extra fields' names, the default
// currency, the first day of the week, the password hint), the New database command's
// saves, the currencies window's Delete and "Apply now", and the take-ins of the split
// editor's OK, of Undo and Redo and of the list commands that read their entries before
// their step. Another copy of the program (a store of its own on the file) saves a
// change; each path takes it in before it decides and stores, so the file, read back
// by a third store, keeps the other copy's change beside this window's. The only
// take-ins in this window are the program's own: its Save command and those the
// program runs before a change.
#include "budgets/BudgetPage.h"
#include "calendar/SchedulerPage.h"
#include "platform/rtl/Thread.h"
#include "tests/support/IdLanes.h"
#include "tests/support/Waits.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsForm.h"
#include "directories/CurrenciesForm.h"
#include "editing/CustomFields.h"
#include "editing/SplitEditor.h"
#include "editing/TransactionForm.h"
#include "events/EventsPage.h"
#include "listview/VTUtils.h"
#include "loans/LoansPage.h"
#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "shell/ApplicationSettings.h"
#include "shell/NewBaseWizard.h"
#include "storage/StoredCopy.h"
#include "tests/app/OtherCopyTest.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsPage.h"

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;
using kelbo::ADate;

namespace paths_that_store_test {

std::string Text(const std::u16string& s) { return rtl::ToUtf8(s); }

class PathsThatStore : public OtherCopyTest {
protected:
    uint64_t pound = 0, dollar = 0, food = 0, travel = 0;
    int serial = 0;

    void SetUp() override
    {
        OtherCopyTest::SetUp();
        TDataBase& db = GetDatabase();
        db.BeginUndoStep(kelbo::ukAdd);
        pound = Currency(db, u"GBP", u"Pound");
        dollar = Currency(db, u"USD", u"US dollar");
        food = Directory(db, u"Food", kelbo::dkExpense);
        travel = Directory(db, u"Travel", kelbo::dkExpense);
        Save();
        ASSERT_TRUE(hooks::ShownMessages().empty());
    }

    static uint64_t Currency(TDataBase& db, const std::u16string& code, const std::u16string& name)
    {
        kelbo::TCurrency c;
        c.SetCode(code);
        c.name = name;
        c.symbol = code;
        c.decimals = 2;
        return Add(db, c);
    }
    std::u16string Numbered(const std::u16string& name) { return name + u" " + rtl::IntToText(++serial); }
    void Later() { time.Clock().Advance(1000); }
    // The Save command.
    void Save()
    {
        form->BtSave->Click();
        hooks::DrainMessages();
    }
    static void OtherSaves(TDataBase& other)
    {
        int64_t stamp = 0;
        ASSERT_EQ(other.SaveMerging(stamp, true), drDone);
    }
    // Another copy opens the file, makes its change and saves.
    void OtherCopy(const std::function<void(TDataBase&)>& change, uint64_t user = 0)
    {
        Later();
        TDataBase other;
        ASSERT_EQ(other.Open(path), drDone);
        ASSERT_TRUE(other.Login(user));
        change(other);
        OtherSaves(other);
        Later();
    }
    // A third store reads the file as it is now.
    std::unique_ptr<TDataBase> FileNow(uint64_t user = 0)
    {
        auto file = std::make_unique<TDataBase>();
        EXPECT_EQ(file->Open(path), drDone);
        EXPECT_TRUE(file->Login(user));
        return file;
    }
    template <class T>
    static void StoreChanged(TDataBase& store, uint64_t id, const std::function<void(T&)>& change)
    {
        T copy = Stored<T>(store, id);
        change(copy);
        store.BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(copy);
        ASSERT_NE(store.StoreEntry(e, kelbo::CurrentStamp()), 0u);
    }
    static void ExpectAllAnswersUsed()
    {
        std::string unused;
        for (const std::string& a : hooks::UnusedAnswers())
            unused += a + "; ";
        EXPECT_TRUE(unused.empty()) << "answers nobody took: " << unused;
    }
    static std::string Shown()
    {
        std::string all;
        for (const hooks::TShownMessage& m : hooks::ShownMessages())
            all += Text(m.Text) + " | ";
        return all;
    }
    static void ClickItemNamed(TListBox& list, const std::u16string& name)
    {
        for (int i = 0; i < list.Items().Count(); ++i)
            if (list.Items()[i] == name) {
                hooks::ClickItem(list, i);
                return;
            }
        ADD_FAILURE() << "the list shows " << Text(name);
    }
    static vt::PVirtualNode RowOfKind(vt::TVirtualDrawTree& tree, int32_t kind, uint64_t key)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (const VTRow* row = VTGetRow(tree, n); row && row->kind == kind && row->key == key)
                return n;
        return nullptr;
    }
    template <class Page>
    Page* ShowPage(TToolButton* button, int page)
    {
        button->Click();
        hooks::DrainMessages();
        return dynamic_cast<Page*>(form->Page(page));
    }

    // What the other copy does to a schedule before it saves.
    enum class TScheduleChange { kAmount, kMoved, kEntered, kRemoved };
    // The other copy changes the schedule so and saves: its amount to 70, its next date
    // to five days on, its occurrence entered (that entry's amount then 65), or removed.
    void OtherCopyChangesSchedule(uint64_t sid, TScheduleChange change)
    {
        OtherCopy([&](TDataBase& other) {
            if (change == TScheduleChange::kRemoved) {
                other.BeginUndoStep(kelbo::ukDelete);
                ASSERT_TRUE(other.RemoveScheduledTransaction(sid));
                return;
            }
            if (change == TScheduleChange::kEntered) {
                const uint64_t posted = other.PostScheduledTransaction(sid);
                ASSERT_NE(posted, 0u);
                StoreChanged<kelbo::TTransaction>(other, posted, [](kelbo::TTransaction& t) { t.sourceAmount = 65; });
                return;
            }
            StoreChanged<kelbo::TScheduledTransaction>(other, sid, [&](kelbo::TScheduledTransaction& t) {
                if (change == TScheduleChange::kAmount)
                    t.sourceAmount = 70;
                else
                    t.rule.startDay = ADate(ADate::Today() + 5);
            });
        });
    }

    // The other copy, open on the file beside this window (nullptr where it cannot
    // open it), once this window's work on the opening is done.
    std::unique_ptr<TDataBase> OpenOtherCopy()
    {
        auto other = std::make_unique<TDataBase>();
        if (other->Open(path) != drDone || !other->Login(0))
            return nullptr;
        rtl::TThread::WaitForAllThreads(testing_support::kGuardMs);
        hooks::DrainMessages();
        return other;
    }

    // A weekly schedule of this window's from three days on, saved, and its row
    // chosen on the Scheduler page; its id (0 where that fails).
    uint64_t ChooseNewSchedule(TSchedulerViewFrame& page, kelbo::TScheduledTransaction& s)
    {
        TDataBase& db = GetDatabase();
        s.sourceAccountId = checking;
        s.sourceAmount = 60;
        s.description = Numbered(u"Rent");
        s.rule.kind = kelbo::srRegular;
        s.rule.intervalOrDay = 7;
        s.rule.startDay = ADate(ADate::Today() + 3);
        db.BeginUndoStep(kelbo::ukAdd);
        const uint64_t sid = db.AddScheduledTransaction(s);
        if (sid == 0)
            return 0;
        Save();
        page.Refresh();
        hooks::DrainMessages();
        vt::TVirtualDrawTree& tree = *page.TransactionsFrame1->TransactionsTreeView;
        const vt::PVirtualNode row = OccurrenceRow(tree, sid);
        if (!row)
            return 0;
        SelectOnly(tree, row);
        return sid;
    }
};

} // namespace paths_that_store_test

using namespace paths_that_store_test;

// ---- the extra fields' names ---------------------------------------------------------

// The Extra fields command of the Tools menu. The other copy renames field 1 and saves,
// before the dialog opens or while it is open; the user changes no name, another name,
// or the same one. Only the names the user changed are written: the file keeps the
// other copy's name of every field the user left.
TEST_F(PathsThatStore, TheExtraFieldsDialogWritesOnlyTheNamesTheUserChanged)
{
    struct Case {
        const char* what;
        int typed;   // the field the user renames (-1: none)
        bool whileOpen;
    };
    const Case cases[] = {
        {"the user renames nothing", -1, false},
        {"the user renames field 3", 2, false},
        {"the user renames field 1 too", 0, false},
        {"the user renames nothing; the other copy saves while the dialog is open", -1, true},
        {"the user renames field 3; the other copy saves while the dialog is open", 2, true},
    };
    TDataBase& db = GetDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        std::array<std::u16string, 3> names{Numbered(u"Receipt"), Numbered(u"Paid"), Numbered(u"Project")};
        for (int i = 0; i < 3; ++i)
            db.SetStringProperty(i, names[static_cast<size_t>(i)]);
        Save();
        const std::u16string theirs = Numbered(u"Invoice");
        const std::u16string mine = Numbered(u"Typed");
        const auto otherRenames = [&] { OtherCopy([&](TDataBase& other) { other.SetStringProperty(0, theirs); }); };
        if (!c.whileOpen)
            otherRenames();
        hooks::AnswerModal([&](TForm& f) {
            auto& dialog = dynamic_cast<TCustomFieldsForm&>(f);
            hooks::DrainMessages();
            if (c.whileOpen)
                otherRenames();
            TCustomFieldsFrame& frame = *dialog.CustomFieldsFrame1;
            EXPECT_EQ(frame.EdCustom1Name->Text(), names[0]) << "nothing taken in before the dialog";
            if (c.typed >= 0)
                (c.typed == 0 ? frame.EdCustom1Name : frame.EdCustom3Name)->SetText(mine);
            dialog.BtOk->Click();
        });
        form->BtExtraFields->Click();
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        std::array<std::u16string, 3> expected = names;
        expected[0] = theirs;
        if (c.typed >= 0)
            expected[static_cast<size_t>(c.typed)] = mine;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Text(db.GetStringProperty(i)), Text(expected[static_cast<size_t>(i)])) << "name " << i;
        Save();
        const auto file = FileNow();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Text(file->GetStringProperty(i)), Text(expected[static_cast<size_t>(i)])) << "in the file, name " << i;
        EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
    }
}

// The dialog opened from the transaction editor's "..." button: its OK takes in what the
// other copy saved, so the editor, which reads the names again, shows the other copy's
// name of a field the user left at once.
TEST_F(PathsThatStore, TheTransactionEditorShowsTheOtherCopysNameAfterTheDialog)
{
    TDataBase& db = GetDatabase();
    db.SetStringProperty(0, u"Receipt");
    Save();
    OtherCopy([](TDataBase& other) { other.SetStringProperty(0, u"Invoice"); });
    std::u16string shown;
    hooks::AnswerModal([&](TForm& f) {
        auto& e = dynamic_cast<TFormTransaction&>(f);
        hooks::DrainMessages();
        EXPECT_EQ(e.LbCustom2->Caption(), u"Receipt");
        hooks::AnswerModal([](TForm& d) {
            auto& dialog = dynamic_cast<TCustomFieldsForm&>(d);
            dialog.CustomFieldsFrame1->EdCustom3Name->SetText(u"Project");
            dialog.BtOk->Click();
        });
        e.BtSetCustomFields->Click();
        shown = e.LbCustom2->Caption();
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(form));
    editor->ExecuteNew(false, true, 0, ADate::Today().ToDateTime(), 0, 0);
    ExpectAllAnswersUsed();
    EXPECT_EQ(Text(shown), "Invoice");
    EXPECT_EQ(Text(db.GetStringProperty(2)), "Project");
}

// ---- the default currency --------------------------------------------------------------

// The administrator's default currency, kept in the file's header. The other copy sets
// the default and saves; this window's next save keeps it, whatever this window did
// meanwhile: nothing, or an edit in the currency editor of the currency it had as its
// default (the tick left as shown). Where both set a default before either saved, the
// later one stays, this window's or the other copy's.
TEST_F(PathsThatStore, TheDefaultCurrencyAnotherCopySetStays)
{
    TDataBase& db = GetDatabase();
    enum class THere { kNothing, kEditorOfTheOldDefault, kSetDefault, kEditorTicksAnother };
    struct Case {
        const char* what;
        THere here;
        bool autoSave;    // the automatic save, else the Save command
        bool theirsLater; // the other copy sets its default after this window's change
    };
    const Case cases[] = {
        {"this window changes nothing; its automatic save", THere::kNothing, true, false},
        {"this window changes nothing; the Save command", THere::kNothing, false, false},
        {"the currency editor on the old default, its tick left", THere::kEditorOfTheOldDefault, false, false},
        {"this window's Set default after the other copy's", THere::kSetDefault, false, false},
        {"this window's Set default before the other copy's", THere::kSetDefault, false, true},
        {"the currency editor ticks another currency after the other copy's", THere::kEditorTicksAnother, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        db.SetDefaultCurrency(euro);
        Save();
        ASSERT_EQ(FileNow()->header.defaultCurrency, euro);
        const auto otherSets = [&] { OtherCopy([&](TDataBase& other) { other.SetDefaultCurrency(pound); }); };
        if (!c.theirsLater)
            otherSets();
        uint64_t expected = pound;
        std::u16string renamed;
        switch (c.here) {
        case THere::kNothing: break;
        case THere::kEditorOfTheOldDefault:
        case THere::kEditorTicksAnother: {
            const bool tick = c.here == THere::kEditorTicksAnother;
            const uint64_t edited = tick ? dollar : euro;
            renamed = Numbered(u"Edited");
            const std::u16string listed = Stored<kelbo::TCurrency>(db, edited).name;
            hooks::AnswerModal([listed](TForm& f) {
                auto& w = dynamic_cast<TFormCurrencies&>(f);
                hooks::DrainMessages();
                ClickItemNamed(*w.LBCurrencies, listed);
                w.BtEdit->Click();
                w.BtExit->Click();
            });
            hooks::AnswerModal([renamed, tick](TForm& f) {
                auto& e = dynamic_cast<TFormEditCurrency&>(f);
                EXPECT_EQ(e.CBDefault->Checked(), !tick) << "shown as this window had its default";
                e.EdFullName->SetText(renamed);
                if (tick)
                    e.CBDefault->SetChecked(true);
                e.BtOk->Click();
            });
            form->BtCurrencies->Click();
            hooks::DrainMessages();
            if (tick)
                expected = dollar;
            EXPECT_EQ(Text(Stored<kelbo::TCurrency>(db, edited).name), Text(renamed));
            break;
        }
        case THere::kSetDefault: {
            const std::u16string listed = Stored<kelbo::TCurrency>(db, dollar).name;
            hooks::AnswerModal([listed](TForm& f) {
                auto& w = dynamic_cast<TFormCurrencies&>(f);
                hooks::DrainMessages();
                ClickItemNamed(*w.LBCurrencies, listed);
                w.BtSetDefault->Click();
                w.BtExit->Click();
            });
            form->BtCurrencies->Click();
            hooks::DrainMessages();
            expected = c.theirsLater ? pound : dollar;
            break;
        }
        }
        if (c.theirsLater)
            otherSets();
        ExpectAllAnswersUsed();
        Later();
        if (c.autoSave) {
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            hooks::DrainMessages();
        } else {
            Save();
        }
        EXPECT_EQ(db.DefaultCurrencyId, expected) << "this window's default";
        EXPECT_EQ(FileNow()->header.defaultCurrency, expected) << "the file's";
        EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
    }
}

// A user's default currency, kept in the user's entry: the other copy, logged in as the
// same user, sets it and saves; this window's save keeps it. Then the other copy, as the
// administrator, changes the user's comment and saves; this window's Set default
// stores the user's entry with that comment.
TEST_F(PathsThatStore, AUsersDefaultCurrencyAnotherCopySetStays)
{
    TDataBase& db = GetDatabase();
    kelbo::TUser ann;
    ann.name = u"Ann";
    ann.defaultCurrencyId = euro;
    db.BeginUndoStep(kelbo::ukAdd);
    const uint64_t annId = Add(db, ann);
    Save();
    AnswerLogin(1, u"");
    form->OpenDatabase(path, false);
    ASSERT_EQ(db.CurrentUser(), annId);
    ASSERT_EQ(db.DefaultCurrencyId, euro);
    OtherCopy([&](TDataBase& other) { other.SetDefaultCurrency(pound); }, annId);
    ASSERT_EQ(Stored<kelbo::TUser>(*FileNow(), annId).defaultCurrencyId, pound) << "the other copy stored it";
    // This window's own change of something else, saved.
    db.BeginUndoStep(kelbo::ukAdd);
    AddTransaction(db, u"Bus ticket");
    Save();
    EXPECT_EQ(db.DefaultCurrencyId, pound);
    const auto file = FileNow();
    EXPECT_EQ(Stored<kelbo::TUser>(*file, annId).defaultCurrencyId, pound);
    EXPECT_TRUE(HasTransaction(*file, u"Bus ticket"));

    OtherCopy([annId](TDataBase& other) {
        StoreChanged<kelbo::TUser>(other, annId, [](kelbo::TUser& u) { u.comment = u"noted by the administrator"; });
    });
    const std::u16string listed = Stored<kelbo::TCurrency>(db, dollar).name;
    hooks::AnswerModal([listed](TForm& f) {
        auto& w = dynamic_cast<TFormCurrencies&>(f);
        hooks::DrainMessages();
        ClickItemNamed(*w.LBCurrencies, listed);
        w.BtSetDefault->Click();
        w.BtExit->Click();
    });
    form->BtCurrencies->Click();
    hooks::DrainMessages();
    ExpectAllAnswersUsed();
    Save();
    const kelbo::TUser stored = Stored<kelbo::TUser>(*FileNow(), annId);
    EXPECT_EQ(stored.defaultCurrencyId, dollar);
    EXPECT_EQ(Text(stored.comment), "noted by the administrator");
    EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
}

// ---- the first day of the week -----------------------------------------------------------

// The settings dialog's first day of the week, kept in the file's header with the
// default currency. The other copy sets the default currency or the first day and
// saves; this window's settings dialog, its day left or changed, keeps the other copy's
// values in the file.
TEST_F(PathsThatStore, TheSettingsDialogKeepsTheOtherCopysHeader)
{
    TDataBase& db = GetDatabase();
    struct Case {
        const char* what;
        bool theirDay;   // the other copy sets the first day (else the default currency)
        int typedDay;    // the day the user chooses (-1: left as shown)
    };
    const Case cases[] = {
        {"the other copy's default currency; the day left", false, -1},
        {"the other copy's default currency; the user's day", false, 2},
        {"the other copy's day; the day left", true, -1},
        {"the other copy's day; the user's day", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        db.SetDefaultCurrency(euro);
        db.SetFirstDayOfWeek(0);
        Save();
        OtherCopy([&](TDataBase& other) {
            if (c.theirDay)
                other.SetFirstDayOfWeek(6);
            else
                other.SetDefaultCurrency(pound);
        });
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormApplicationSettings&>(f);
            EXPECT_EQ(d.CBFirstDayOfWeek->ItemIndex(), 0) << "nothing taken in before the dialog";
            if (c.typedDay >= 0)
                hooks::ChooseItem(*d.CBFirstDayOfWeek, c.typedDay);
            f.SetModalResult(mrOk);
        });
        form->BtSettingsClick();
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        Save();
        const int day = c.typedDay >= 0 ? c.typedDay : c.theirDay ? 6 : 0;
        const uint64_t money = c.theirDay ? euro : pound;
        const auto file = FileNow();
        EXPECT_EQ(file->header.firstDayOfWeek, day) << "the file's first day";
        EXPECT_EQ(file->header.defaultCurrency, money) << "the file's default currency";
        EXPECT_EQ(db.header.firstDayOfWeek, day);
        EXPECT_EQ(db.DefaultCurrencyId, money);
    }
}

// ---- the password hint -----------------------------------------------------------------

// The Set password dialog: the other copy changes the administrator's password hint and
// saves. A hint the user left as shown keeps the other copy's, also where the user sets
// a new password; a hint the user typed is the user's.
TEST_F(PathsThatStore, TheSetPasswordDialogKeepsTheOtherCopysHint)
{
    struct Case {
        const char* what;
        std::u16string password; // typed (empty: left)
        std::u16string hint;     // typed (empty: left)
    };
    const Case cases[] = {
        {"nothing typed", u"", u""},
        {"a new password, the hint left", u"secret", u""},
        {"a new hint", u"", u"typed here"},
    };
    TDataBase& db = GetDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        db.SetPasswordHint(u"the first one");
        Save();
        uint64_t theirStamp = 0;
        OtherCopy([&theirStamp](TDataBase& other) {
            ASSERT_TRUE(other.SetPasswordHint(u"the one from the bank"));
            theirStamp = other.stringSlots[4].stamp;
        });
        hooks::AnswerModal([&](TForm& f) {
            auto& set = dynamic_cast<TSetPasswordForm&>(f);
            EXPECT_EQ(set.EdHint->Text(), u"the first one") << "nothing taken in before the dialog";
            if (!c.password.empty()) {
                set.EdPassword->SetText(c.password);
                set.EdConfirm->SetText(c.password);
            }
            if (!c.hint.empty())
                set.EdHint->SetText(c.hint);
            set.BtOk->Click();
        });
        form->BtSetPassword->Click();
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        Save();
        const auto file = FileNow();
        const std::u16string hint = c.hint.empty() ? u"the one from the bank" : c.hint;
        EXPECT_EQ(Text(file->GetPasswordHint(0)), Text(hint));
        EXPECT_EQ(Text(db.GetPasswordHint(0)), Text(hint));
        if (c.hint.empty()) {
            EXPECT_EQ(file->stringSlots[4].stamp, theirStamp) << "the hint left is not stored again";
        }
        if (!c.password.empty()) {
            EXPECT_TRUE(file->CheckPassword(0, c.password));
        }
        // The next case starts without a password.
        if (!c.password.empty()) {
            db.BeginUndoStep(kelbo::ukEdit);
            db.SetPassword(u"", hint);
        }
    }
}

// ---- the New database command ------------------------------------------------------------

// New database saves the open database before the wizard makes the new one, and the
// wizard saves it again once the new file's name is chosen, before it writes the new
// file: both saves merge what the other copy saved (before the command, while the
// wizard or while the file dialog was shown) rather than write it away. The user's
// unsaved change is in the file too.
TEST_F(PathsThatStore, NewDatabaseKeepsWhatTheOtherCopySaved)
{
    enum class TWhen { kBeforeTheCommand, kWhileTheWizardIsShown, kWhileTheFileDialogIsShown };
    struct Case {
        const char* what;
        TWhen when;
        bool made; // the wizard goes on to make the new database (else it is cancelled)
    };
    const Case cases[] = {
        {"the other copy saved before the command; the wizard cancelled", TWhen::kBeforeTheCommand, false},
        {"the other copy saves while the wizard is shown", TWhen::kWhileTheWizardIsShown, true},
        {"the other copy saves while the file dialog is shown", TWhen::kWhileTheFileDialogIsShown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (GetDatabase().FileName() != path) {
            // Back to the first file after a new database was made.
            AnswerLogin(0, u"");
            form->OpenDatabase(path, false);
            ASSERT_EQ(GetDatabase().FileName(), path);
        }
        hooks::ResetHooks();
        TDataBase& db = GetDatabase();
        const std::u16string mine = Numbered(u"Typed here");
        const std::u16string theirs = Numbered(u"Saved there");
        db.BeginUndoStep(kelbo::ukAdd);
        AddTransaction(db, mine);
        const std::function<void()> otherAdds = [this, theirs] {
            OtherCopy([&](TDataBase& other) {
                other.BeginUndoStep(kelbo::ukAdd);
                AddTransaction(other, theirs);
            });
        };
        const std::u16string made = Path("new" + std::to_string(serial) + ".kbf");
        if (c.when == TWhen::kBeforeTheCommand)
            otherAdds();
        hooks::AnswerModal([&](TForm& f) {
            auto& w = dynamic_cast<TFormNewBaseWizard&>(f);
            hooks::DrainMessages();
            if (c.when == TWhen::kWhileTheWizardIsShown)
                otherAdds();
            w.RBCreateEmpty->SetChecked(true);
            w.SetModalResult(c.made ? mrOk : mrCancel);
        });
        if (c.made) {
            hooks::AnswerFileDialog(made, 0, -1, c.when == TWhen::kWhileTheFileDialogIsShown ? otherAdds : nullptr);
            AnswerLogin(0, u"");
        }
        form->BtNewBase->Click();
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        EXPECT_EQ(GetDatabase().FileName(), c.made ? made : path);
        EXPECT_TRUE(FileHasTransaction(path, theirs)) << "the other copy's entry stays in the file";
        EXPECT_TRUE(FileHasTransaction(path, mine)) << "and this window's";
    }
}

// ---- the currencies window's Delete --------------------------------------------------------

// The other copy adds an account in the currency and saves, before the user presses
// Delete or while the question is shown: the currency is not deleted (the user is told
// why), and the file keeps the account with its currency. A currency nothing uses goes.
TEST_F(PathsThatStore, TheCurrenciesWindowDeletesNoCurrencyAnotherCopyUses)
{
    enum class TWhen { kBefore, kWhileAsked, kNever };
    struct Case {
        const char* what;
        TWhen when;
    };
    const Case cases[] = {
        {"the other copy's account saved before Delete", TWhen::kBefore},
        {"the other copy's account saved while the question is shown", TWhen::kWhileAsked},
        {"no account uses it: the currency goes", TWhen::kNever},
    };
    TDataBase& db = GetDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        db.BeginUndoStep(kelbo::ukAdd);
        const std::u16string code = std::u16string(u"Q") + char16_t(u'A' + serial) + u"X";
        const uint64_t money = Currency(db, code, Numbered(u"Crown"));
        Save();
        const std::u16string account = Numbered(u"Abroad");
        const auto otherAdds = [&] {
            OtherCopy([&](TDataBase& other) {
                kelbo::TAccount a;
                a.name = account;
                a.currencyId = money;
                other.BeginUndoStep(kelbo::ukAdd);
                ASSERT_NE(Add(other, a), 0u);
            });
        };
        if (c.when == TWhen::kBefore)
            otherAdds();
        const std::u16string listed = Stored<kelbo::TCurrency>(db, money).name;
        hooks::AnswerModal([&](TForm& f) {
            auto& w = dynamic_cast<TFormCurrencies&>(f);
            hooks::DrainMessages();
            ClickItemNamed(*w.LBCurrencies, listed);
            w.BtDel->Click();
            w.BtExit->Click();
        });
        if (c.when == TWhen::kWhileAsked)
            hooks::AnswerMessage(mrYes, otherAdds);
        else if (c.when == TWhen::kNever)
            hooks::AnswerMessage(mrYes);
        if (c.when != TWhen::kNever)
            hooks::AnswerMessage(mrOk); // the refusal
        form->BtCurrencies->Click();
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        const bool used = c.when != TWhen::kNever;
        const size_t told = c.when == TWhen::kWhileAsked ? 2 : 1;
        ASSERT_EQ(hooks::ShownMessages().size(), told) << Shown();
        if (used) {
            EXPECT_NE(hooks::ShownMessages().back().Text.find(u"account"), std::u16string::npos) << Shown();
        }
        EXPECT_EQ(db.EntryExists(money, kelbo::kPartDirectories), used);
        Save();
        const auto file = FileNow();
        EXPECT_EQ(file->EntryExists(money, kelbo::kPartDirectories), used) << "in the file";
        if (used) {
            bool found = false;
            for (const auto& [id, e] : file->PartitionEntries(kelbo::kPartDirectories))
                if (e->ClassCode() == kelbo::kAccountCode) {
                    const kelbo::TAccount a = Stored<kelbo::TAccount>(*file, id);
                    if (a.name == account) {
                        found = true;
                        EXPECT_EQ(a.currencyId, money) << "the account keeps its currency";
                    }
                }
            EXPECT_TRUE(found) << "the other copy's account is in the file";
        }
    }
}

// ---- Apply now -------------------------------------------------------------------------------

// "Apply now" on the Scheduler page enters the schedule's next occurrence as stored now:
// the other copy changed its amount, moved its next date, removed it, or entered the
// occurrence the page shows and changed that entry, and saved. (Where it entered the
// occurrence, the next one is entered, as a second press in one window does, and the
// other copy's entry stays as it changed it.)
TEST_F(PathsThatStore, ApplyNowEntersTheOccurrenceOfTheScheduleAsStoredNow)
{
    using kelbo::TScheduledTransaction;
    struct Case {
        const char* what;
        TScheduleChange theirs;
    };
    const Case cases[] = {
        {"the other copy changed the amount", TScheduleChange::kAmount},
        {"the other copy moved the next date", TScheduleChange::kMoved},
        {"the other copy entered the occurrence and changed its amount", TScheduleChange::kEntered},
        {"the other copy removed the schedule", TScheduleChange::kRemoved},
    };
    auto* page = ShowPage<TSchedulerViewFrame>(form->BtScheduler, pgScheduler);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        TScheduledTransaction s;
        const uint64_t sid = ChooseNewSchedule(*page, s);
        ASSERT_NE(sid, 0u) << "the page lists the schedule";
        OtherCopyChangesSchedule(sid, c.theirs);
        page->TransactionsFrame1->BtApplyClick();
        hooks::DrainMessages();
        Save();
        const auto file = FileNow();
        std::vector<kelbo::TTransaction> entered;
        for (const auto& [id, e] : file->PartitionEntries(kelbo::kPartTransactions))
            if (e->ClassCode() == kelbo::kTransactionCode) {
                const kelbo::TTransaction t = Stored<kelbo::TTransaction>(*file, id);
                if (t.description == s.description)
                    entered.push_back(t);
            }
        if (c.theirs == TScheduleChange::kRemoved) {
            EXPECT_TRUE(entered.empty()) << "nothing entered";
            EXPECT_FALSE(file->EntryExists(sid, kelbo::kPartDirectories)) << "the schedule stays removed";
            EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
            continue;
        }
        const double amount = c.theirs == TScheduleChange::kAmount ? 70 : 60;
        std::multiset<double> amounts;
        for (const kelbo::TTransaction& t : entered) {
            EXPECT_EQ(t.date.value, ADate::Today().value);
            amounts.insert(t.sourceAmount);
        }
        const std::multiset<double> expected =
            c.theirs == TScheduleChange::kEntered ? std::multiset<double>{60, 65} : std::multiset<double>{amount};
        EXPECT_EQ(amounts, expected) << "entered as stored now";
        const TScheduledTransaction stored = Stored<TScheduledTransaction>(*file, sid);
        EXPECT_EQ(stored.sourceAmount, amount);
        const int32_t next =
            ADate::Today() + (c.theirs == TScheduleChange::kMoved ? 5 : 3) + (c.theirs == TScheduleChange::kEntered ? 14 : 7);
        EXPECT_EQ(stored.rule.startDay.value, next) << "moved on from the next date stored now";
        EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
    }
}

// ---- the split editor's OK ---------------------------------------------------------------------

// The split editor opened from the Transactions page (Edit on a line of a split of two
// lines); while it is open the other copy adds a line to the split and saves. The user changes the split's
// description and presses OK: the file keeps the other copy's line.
TEST_F(PathsThatStore, TheSplitEditorsOkKeepsALineTheOtherCopyAdded)
{
    using kelbo::TSplit;
    using kelbo::TTransaction;
    TDataBase& db = GetDatabase();
    TSplit split;
    split.accountId = checking;
    split.date = ADate::Today();
    split.description = u"Market";
    for (const auto& [name, amount] : {std::pair{u"Tea", 1.0}, std::pair{u"Milk", 2.0}}) {
        TTransaction line;
        line.sourceAccountId = checking;
        line.sourceAmount = amount;
        line.description = name;
        split.lines.push_back(line);
    }
    db.BeginUndoStep(kelbo::ukAdd);
    ASSERT_TRUE(db.SaveSplit(split));
    uint64_t splitId = 0;
    for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartDirectories))
        if (e->ClassCode() == kelbo::kSplitCode)
            splitId = id;
    ASSERT_NE(splitId, 0u);
    Save();
    auto* page = ShowPage<TTransactionsViewFrame>(form->BtTransactions, pgTransactions);
    ASSERT_NE(page, nullptr);
    page->AccountsFrame1->SelectAccount(checking);
    hooks::DrainMessages();
    vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
    // The register lists the split's lines (splits are not grouped there): Edit on one
    // opens the split editor on the whole split.
    kelbo::TTransactions ours;
    db.GetLinkedTransactions(splitId, ours, true);
    ASSERT_EQ(ours.size(), 2u);
    const vt::PVirtualNode header = EntryRow(tree, ours.front().Id());
    ASSERT_NE(header, nullptr) << "the register shows the split's line";
    SelectOnly(tree, header);
    hooks::AnswerModal([&](TForm& f) {
        auto& e = dynamic_cast<TFormBatchTransactions&>(f);
        hooks::DrainMessages();
        OtherCopy([&](TDataBase& other) {
            TSplit theirs = Stored<TSplit>(other, splitId);
            other.GetLinkedTransactions(splitId, theirs.lines, true);
            TTransaction line;
            line.sourceAccountId = checking;
            line.sourceAmount = 3;
            line.description = u"Bread";
            theirs.lines.push_back(line);
            other.BeginUndoStep(kelbo::ukEdit);
            ASSERT_TRUE(other.SaveSplit(theirs));
        });
        e.EdName->SetText(u"Market hall");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    page->TransactionsFrame1->BtEditClick();
    hooks::DrainMessages();
    ExpectAllAnswersUsed();
    Save();
    const auto file = FileNow();
    const TSplit stored = Stored<TSplit>(*file, splitId);
    EXPECT_EQ(Text(stored.description), "Market hall");
    kelbo::TTransactions lines;
    file->GetLinkedTransactions(splitId, lines, true);
    std::set<std::u16string> names;
    for (const TTransaction& t : lines)
        names.insert(t.description);
    EXPECT_EQ(names, (std::set<std::u16string>{u"Tea", u"Milk", u"Bread"})) << "the other copy's line stays";
}

// ---- Undo and Redo ---------------------------------------------------------------------------

// This window renames an account in the Accounts window's editor and saves; the other
// copy changes the account's comment and saves; this window's Undo takes back only the
// name. Then, undone and saved, the other copy changes the comment again and saves, and
// this window's Redo brings the name back with the other copy's comment.
TEST_F(PathsThatStore, UndoAndRedoKeepTheOtherCopysComment)
{
    using kelbo::TAccount;
    TDataBase& db = GetDatabase();
    TAccount a;
    a.name = u"Wallet";
    a.currencyId = euro;
    db.BeginUndoStep(kelbo::ukAdd);
    const uint64_t id = Add(db, a);
    Save();
    hooks::AnswerModal([id](TForm& f) {
        auto& w = dynamic_cast<TFormAccounts&>(f);
        hooks::DrainMessages();
        ASSERT_NE(w.FindRow(id), nullptr);
        w.FocusRow(id);
        w.BtEdit->Click();
        w.BtExit->Click();
    });
    hooks::AnswerModal([](TForm& f) {
        auto& e = dynamic_cast<TFormEditAccount&>(f);
        e.EdName->SetText(u"Pocket money");
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    form->BtAccounts->Click();
    hooks::DrainMessages();
    ExpectAllAnswersUsed();
    ASSERT_EQ(Text(Stored<TAccount>(db, id).name), "Pocket money");
    Save();

    OtherCopy([id](TDataBase& other) { StoreChanged<TAccount>(other, id, [](TAccount& t) { t.comment = u"there"; }); });
    ASSERT_EQ(db.CanUndo(), kelbo::ukEdit);
    form->BtUndo->Click();
    hooks::DrainMessages();
    Save();
    {
        const TAccount inFile = Stored<TAccount>(*FileNow(), id);
        EXPECT_EQ(Text(inFile.name), "Wallet") << "Undo took back the name";
        EXPECT_EQ(Text(inFile.comment), "there") << "and left the other copy's comment";
    }

    OtherCopy([id](TDataBase& other) {
        StoreChanged<TAccount>(other, id, [](TAccount& t) { t.comment = u"there again"; });
    });
    ASSERT_EQ(db.CanRedo(), kelbo::ukEdit);
    form->BtRedo->Click();
    hooks::DrainMessages();
    Save();
    {
        const TAccount inFile = Stored<TAccount>(*FileNow(), id);
        EXPECT_EQ(Text(inFile.name), "Pocket money") << "Redo brought the name back";
        EXPECT_EQ(Text(inFile.comment), "there again") << "and left the other copy's comment";
    }
    EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
}

// ---- the list commands that read their entries before their step -------------------------

// The bulk category of the Loans, Events and Budget pages on an entry the page still
// lists: the other copy removed it and saved. The command reads what it changes after
// taking that in: the entry stays removed, in this window and in the file, and nothing is
// said. Where the other copy changed another field, both changes stay.
TEST_F(PathsThatStore, BulkChangesOnTheListPagesReadTheEntriesAsStoredNow)
{
    struct TPageFlow {
        const char* name;
        int partition;
        std::function<uint64_t(TDataBase&)> add;
        // The page shown, the row selected, the bulk category applied.
        std::function<void(uint64_t id)> select, apply;
        // The other copy's change of another field: the entry's name.
        std::function<void(TDataBase&, uint64_t)> rename;
        std::function<std::u16string(TDataBase&, uint64_t)> named;
        std::function<uint64_t(TDataBase&, uint64_t)> category;
    };
    listpanels::TBulkActionValues values;
    values.categoryId = food;
    std::vector<TPageFlow> flows;
    {
        TPageFlow f;
        f.name = "the Loans page";
        f.partition = kelbo::kPartDirectories;
        f.add = [this](TDataBase& db) {
            kelbo::TLoan loan;
            loan.name = Numbered(u"Car loan");
            loan.currencyId = euro;
            loan.accountId = checking;
            loan.borrow = 1;
            loan.amount = 1200;
            loan.interestRate = 5;
            loan.interestOnce = 1;
            loan.totalToRepay = 1260;
            loan.date = ADate(ADate::Today() - 30);
            loan.repaymentDate = ADate(ADate::Today() + 300);
            loan.tags.categoryId = travel;
            return db.SaveLoan(loan);
        };
        f.select = [this](uint64_t id) {
            auto* page = ShowPage<TFrameLoansView>(form->BtLoans, pgLoans);
            ASSERT_NE(page, nullptr);
            page->RefreshTree();
            const vt::PVirtualNode row = RowOfKind(*page->LoansTree, rkEntry, id);
            ASSERT_NE(row, nullptr) << "the page lists the loan";
            SelectOnly(*page->LoansTree, row);
        };
        f.apply = [this, values](uint64_t) {
            dynamic_cast<TFrameLoansView*>(form->Page(pgLoans))->ApplyToSelected(listpanels::baCategory, values);
        };
        f.rename = [](TDataBase& other, uint64_t id) {
            StoreChanged<kelbo::TLoan>(other, id, [](kelbo::TLoan& l) { l.name = u"Renamed there"; });
        };
        f.named = [](TDataBase& db, uint64_t id) { return Stored<kelbo::TLoan>(db, id).name; };
        f.category = [](TDataBase& db, uint64_t id) { return Stored<kelbo::TLoan>(db, id).tags.categoryId; };
        flows.push_back(f);
    }
    {
        TPageFlow f;
        f.name = "the Events page";
        f.partition = kelbo::kPartEvents;
        f.add = [this](TDataBase& db) {
            kelbo::TEvent e;
            e.name = Numbered(u"Concert");
            e.date = ADate::Today();
            e.secondDate = e.date;
            e.task = 0;
            e.tags.categoryId = travel;
            return db.AddEvent(e);
        };
        f.select = [this](uint64_t id) {
            auto* page = ShowPage<TEventsViewFrame>(form->BtEvents, pgEvents);
            ASSERT_NE(page, nullptr);
            page->Refresh();
            hooks::DrainMessages();
            vt::TVirtualDrawTree& tree = *page->EventsFrame1->EventsTree;
            const vt::PVirtualNode row = EntryRow(tree, id);
            ASSERT_NE(row, nullptr) << "the page lists the event";
            SelectOnly(tree, row);
        };
        f.apply = [this, values](uint64_t) {
            dynamic_cast<TEventsViewFrame*>(form->Page(pgEvents))
                ->EventsFrame1->ApplyToSelected(listpanels::baCategory, values);
        };
        f.rename = [](TDataBase& other, uint64_t id) {
            StoreChanged<kelbo::TEvent>(other, id, [](kelbo::TEvent& e) { e.name = u"Renamed there"; });
        };
        f.named = [](TDataBase& db, uint64_t id) { return Stored<kelbo::TEvent>(db, id).name; };
        f.category = [](TDataBase& db, uint64_t id) { return Stored<kelbo::TEvent>(db, id).tags.categoryId; };
        flows.push_back(f);
    }
    {
        TPageFlow f;
        f.name = "the Budget page";
        f.partition = kelbo::kPartDirectories;
        f.add = [this](TDataBase& db) {
            kelbo::TBudget b;
            b.name = Numbered(u"Groceries");
            b.amount = 100;
            b.periodKind = kelbo::bpMonth;
            b.countExpenses = 1;
            b.currencyId = euro;
            b.tags.categoryId = travel;
            b.hasStart = 1;
            b.startDay = ADate::FromYmd(2024, 0, 1);
            return db.AddBudget(b);
        };
        f.select = [this](uint64_t id) {
            auto* page = ShowPage<TFrameBudgetView>(form->BtBudget, pgBudget);
            ASSERT_NE(page, nullptr);
            page->RefreshTree(false);
            const vt::PVirtualNode row = RowOfKind(*page->BudgetTree, rkEntry, id);
            ASSERT_NE(row, nullptr) << "the page lists the budget";
            SelectOnly(*page->BudgetTree, row);
        };
        f.apply = [this, values](uint64_t) {
            dynamic_cast<TFrameBudgetView*>(form->Page(pgBudget))->ApplyToSelected(listpanels::baCategory, values);
        };
        f.rename = [](TDataBase& other, uint64_t id) {
            StoreChanged<kelbo::TBudget>(other, id, [](kelbo::TBudget& b) { b.name = u"Renamed there"; });
        };
        f.named = [](TDataBase& db, uint64_t id) { return Stored<kelbo::TBudget>(db, id).name; };
        f.category = [](TDataBase& db, uint64_t id) { return Stored<kelbo::TBudget>(db, id).tags.categoryId; };
        flows.push_back(f);
    }
    TDataBase& db = GetDatabase();
    for (const TPageFlow& f : flows)
        for (const bool removed : {true, false}) {
            SCOPED_TRACE(std::string(f.name) + (removed ? ": the other copy removed the entry"
                                                        : ": the other copy renamed the entry"));
            hooks::ResetHooks();
            db.BeginUndoStep(kelbo::ukAdd);
            const uint64_t id = f.add(db);
            ASSERT_NE(id, 0u);
            Save();
            f.select(id);
            OtherCopy([&](TDataBase& other) {
                if (removed) {
                    other.BeginUndoStep(kelbo::ukDelete);
                    ASSERT_TRUE(other.RemoveEntry(f.partition, id));
                } else {
                    f.rename(other, id);
                }
            });
            // A message that should not come is answered all the same, so that a fault
            // shows on every page instead of ending the test at the first.
            hooks::AnswerMessage(mrOk);
            f.apply(id);
            hooks::DrainMessages();
            EXPECT_TRUE(hooks::ShownMessages().empty()) << Shown();
            Save();
            const auto file = FileNow();
            if (removed) {
                EXPECT_FALSE(db.EntryExists(id, f.partition)) << "stays removed here";
                EXPECT_FALSE(file->EntryExists(id, f.partition)) << "and in the file";
            } else {
                EXPECT_EQ(Text(f.named(*file, id)), "Renamed there");
                EXPECT_EQ(f.category(*file, id), food);
            }
            hooks::ResetHooks(); // the answer no message took
        }
}

// ---- both copies change the header before either saves ---------------------------------

// The first day of the week and the default currency live in one header. The other copy
// has the file open; this window's user chooses another first day in the settings dialog,
// then the other copy's user sets another default currency, and the two save (this window
// first or the other copy first). Each changed a different value: the file keeps both, or
// the user whose change is gone is told.
TEST_F(PathsThatStore, BothCopiesChangeTheHeaderBeforeEitherSaves)
{
    TDataBase& db = GetDatabase();
    struct Case {
        const char* what;
        bool thisSavesFirst;
    };
    const Case cases[] = {
        {"this window saves first, the other copy after it", true},
        {"the other copy saves first, this window after it", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        db.SetDefaultCurrency(euro);
        db.SetFirstDayOfWeek(6);
        Save();
        Later();
        std::unique_ptr<TDataBase> other = OtherWriter();
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormApplicationSettings&>(f);
            hooks::ChooseItem(*d.CBFirstDayOfWeek, 0);
            f.SetModalResult(mrOk);
        });
        form->BtSettingsClick();
        hooks::DrainMessages();
        ExpectAllAnswersUsed();
        ASSERT_EQ(db.header.firstDayOfWeek, 0);
        Later();
        other->SetDefaultCurrency(pound);
        Later();
        if (c.thisSavesFirst) {
            Save();
            Later();
            OtherSaves(*other);
            Later();
            Save();
        } else {
            OtherSaves(*other);
            Later();
            Save();
        }
        const auto file = FileNow();
        const bool bothKept = file->header.firstDayOfWeek == 0 && file->header.defaultCurrency == pound;
        EXPECT_TRUE(bothKept || !hooks::ShownMessages().empty())
            << "the file's first day " << int(file->header.firstDayOfWeek) << " (this window chose 0), default "
            << file->header.defaultCurrency << " (the other copy chose " << pound << "), nothing said";
    }
}

// ---- the Scheduler page's chosen row across a take-in ----------------------------------

// The user chooses a schedule's row on the Scheduler page; the other copy saves a change
// of another entry, and this window's automatic save takes it in. The row stays chosen,
// so "Apply now" then enters the schedule's occurrence.
TEST_F(PathsThatStore, TheSchedulerPageKeepsTheChosenRowAcrossATakeIn)
{
    using kelbo::TScheduledTransaction;
    TDataBase& db = GetDatabase();
    auto* page = ShowPage<TSchedulerViewFrame>(form->BtScheduler, pgScheduler);
    ASSERT_NE(page, nullptr);
    TScheduledTransaction s;
    const uint64_t sid = ChooseNewSchedule(*page, s);
    ASSERT_NE(sid, 0u) << "the page lists the schedule";
    vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
    OtherCopy([&](TDataBase& other) {
        StoreChanged<kelbo::TCategory>(other, food, [](kelbo::TCategory& c) { c.name = u"Food and drink"; });
    });
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    ASSERT_EQ(Text(Stored<kelbo::TCategory>(db, food).name), "Food and drink") << "the other copy's save taken in";
    const vt::PVirtualNode chosen = tree.GetFirstSelected();
    EXPECT_TRUE(chosen && VTGetRow(tree, chosen) && VTGetRow(tree, chosen)->scheduledId == sid)
        << "the schedule's row stays chosen";
    page->TransactionsFrame1->BtApplyClick();
    hooks::DrainMessages();
    Save();
    const auto file = FileNow();
    int entered = 0;
    for (const auto& [id, e] : file->PartitionEntries(kelbo::kPartTransactions))
        if (e->ClassCode() == kelbo::kTransactionCode && Stored<kelbo::TTransaction>(*file, id).description == s.description)
            ++entered;
    EXPECT_EQ(entered, 1) << "Apply now entered the chosen schedule's occurrence";
}

// The user chooses a schedule's row on the Scheduler page (another schedule listed
// beside it); the other copy changes that schedule (its amount, its next date, enters
// its occurrence) or removes it, and saves; this window's automatic save takes that in
// and refreshes the page. Apply now then enters the chosen schedule's occurrence as
// stored now, or tells the user why it does not; it never enters the other schedule,
// and never does nothing unsaid while a schedule was chosen.
TEST_F(PathsThatStore, ApplyNowAfterATakeInActsOnTheChosenScheduleOrSaysWhyNot)
{
    using kelbo::TScheduledTransaction;
    struct Case {
        const char* what;
        TScheduleChange theirs;
    };
    const Case cases[] = {
        {"the other copy changed the amount", TScheduleChange::kAmount},
        {"the other copy moved the next date", TScheduleChange::kMoved},
        {"the other copy entered the occurrence", TScheduleChange::kEntered},
        {"the other copy removed the schedule", TScheduleChange::kRemoved},
    };
    auto* page = ShowPage<TSchedulerViewFrame>(form->BtScheduler, pgScheduler);
    ASSERT_NE(page, nullptr);
    vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks::ResetHooks();
        TScheduledTransaction beside, s;
        const uint64_t besideId = ChooseNewSchedule(*page, beside);
        ASSERT_NE(besideId, 0u);
        const uint64_t sid = ChooseNewSchedule(*page, s);
        ASSERT_NE(sid, 0u) << "the page lists the schedule";
        OtherCopyChangesSchedule(sid, c.theirs);
        ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
        hooks::DrainMessages();
        const vt::PVirtualNode chosen = tree.GetFirstSelected();
        const uint64_t chosenSchedule = chosen && VTGetRow(tree, chosen) ? VTGetRow(tree, chosen)->scheduledId : 0;
        page->TransactionsFrame1->BtApplyClick();
        hooks::DrainMessages();
        Save();
        const auto file = FileNow();
        int enteredHere = 0, enteredBeside = 0;
        for (const auto& [id, e] : file->PartitionEntries(kelbo::kPartTransactions))
            if (e->ClassCode() == kelbo::kTransactionCode) {
                const kelbo::TTransaction t = Stored<kelbo::TTransaction>(*file, id);
                enteredHere += t.description == s.description;
                enteredBeside += t.description == beside.description;
            }
        EXPECT_EQ(enteredBeside, 0) << "the schedule beside the chosen one is not entered";
        if (c.theirs == TScheduleChange::kRemoved) {
            EXPECT_EQ(enteredHere, 0);
            EXPECT_NE(chosenSchedule, besideId) << "the row beside is not chosen in its place";
            continue;
        }
        const int theirs = c.theirs == TScheduleChange::kEntered ? 1 : 0;
        EXPECT_TRUE(enteredHere == theirs + 1 || !hooks::ShownMessages().empty())
            << "the chosen schedule's occurrence entered (" << enteredHere - theirs
            << " entered here), or the user told why not; the chosen row's schedule after the take-in: "
            << chosenSchedule << " (the chosen " << sid << ")";
    }
}

// In one id lane: this window and the other copy each add a weekly schedule from the same
// day, drawing the same id. The user chooses this window's schedule on the Scheduler
// page; the other copy saves; this window's automatic save takes that in (its schedule
// takes a fresh id) and refreshes the page. Apply now enters the user's schedule, and
// Delete removes it, never the other copy's; or the user is told why not.
TEST_F(PathsThatStore, CommandsInOneLaneActOnTheUsersScheduleNotTheOtherCopys)
{
    using kelbo::TScheduledTransaction;
    TDataBase& db = GetDatabase();
    auto* page = ShowPage<TSchedulerViewFrame>(form->BtScheduler, pgScheduler);
    ASSERT_NE(page, nullptr);
    vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Apply now" : "Delete");
        hooks::ResetHooks();
        const std::u16string mineName = Numbered(u"Rent (mine)"), theirsName = Numbered(u"Rent (theirs)");
        std::unique_ptr<TDataBase> other = OpenOtherCopy();
        ASSERT_NE(other, nullptr);
        const uint64_t last = std::max(db.LastId(), other->LastId());
        uint64_t ids[2] = {};
        int i = 0;
        for (TDataBase* store : {&db, other.get()}) {
            TScheduledTransaction s;
            s.sourceAccountId = checking;
            s.sourceAmount = store == &db ? 60 : 61;
            s.description = store == &db ? mineName : theirsName;
            s.rule.kind = kelbo::srRegular;
            s.rule.intervalOrDay = 7;
            s.rule.startDay = ADate(ADate::Today() + 3);
            store->RaiseLastId(last);
            testing_support::TIdLanes::DrawAgain(*store);
            rtl::RandSeed(4242);
            store->BeginUndoStep(kelbo::ukAdd);
            ids[i++] = store->AddScheduledTransaction(s);
        }
        ASSERT_NE(ids[0], 0u);
        ASSERT_EQ(ids[0], ids[1]) << "both drew the same id";
        page->Refresh();
        hooks::DrainMessages();
        const vt::PVirtualNode row = OccurrenceRow(tree, ids[0]);
        ASSERT_NE(row, nullptr);
        SelectOnly(tree, row);
        Later();
        OtherSaves(*other);
        other.reset();
        Later();
        ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
        hooks::DrainMessages();
        if (apply) {
            page->TransactionsFrame1->BtApplyClick();
        } else {
            page->TransactionsFrame1->BtDeleteClick();
        }
        hooks::DrainMessages();
        Save();
        const auto file = FileNow();
        int mine = 0, theirs = 0, mineSchedules = 0, theirSchedules = 0;
        for (const auto& [id, e] : file->PartitionEntries(kelbo::kPartTransactions))
            if (e->ClassCode() == kelbo::kTransactionCode) {
                const kelbo::TTransaction t = Stored<kelbo::TTransaction>(*file, id);
                mine += t.description == mineName;
                theirs += t.description == theirsName;
            }
        for (int p = 0; p < kelbo::kPartitionCount; ++p)
            for (const auto& [id, e] : file->PartitionEntries(p))
                if (e->ClassCode() == kelbo::kScheduledTransactionCode) {
                    const std::u16string name = Stored<TScheduledTransaction>(*file, id).description;
                    mineSchedules += name == mineName;
                    theirSchedules += name == theirsName;
                }
        EXPECT_EQ(theirs, 0) << "the other copy's schedule is not entered";
        EXPECT_EQ(theirSchedules, 1) << "the other copy's schedule stays";
        const bool told = !hooks::ShownMessages().empty();
        if (apply)
            EXPECT_TRUE(mine == 1 || told) << "the user's schedule entered, or the user told why not";
        else
            EXPECT_TRUE(mineSchedules == 0 || told) << "the user's schedule removed, or the user told why not";
    }
}

// In one id lane: the rows of coming occurrences keep their ids between refreshes;
// the other copy issues ids in the lane (six transactions) and saves, and this window
// takes them in. No row of the page then stands under the id of an entry the store
// holds (a row under an entry's id would be taken for that entry's row).
TEST_F(PathsThatStore, KeptRowIdsNeverStandForAnEntryAnotherCopyIssuedInTheLane)
{
    using kelbo::TScheduledTransaction;
    TDataBase& db = GetDatabase();
    auto* page = ShowPage<TSchedulerViewFrame>(form->BtScheduler, pgScheduler);
    ASSERT_NE(page, nullptr);
    vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
    TScheduledTransaction s;
    const uint64_t sid = ChooseNewSchedule(*page, s);
    ASSERT_NE(sid, 0u);
    std::unique_ptr<TDataBase> other = OpenOtherCopy();
    ASSERT_NE(other, nullptr);
    const uint64_t last = std::max(db.LastId(), other->LastId());
    for (TDataBase* store : {&db, other.get()}) {
        store->RaiseLastId(last);
        testing_support::TIdLanes::DrawAgain(*store);
    }
    rtl::RandSeed(4242);
    TScheduledTransaction s2;
    s2.sourceAccountId = checking;
    s2.sourceAmount = 61;
    s2.description = Numbered(u"Gym");
    s2.rule.kind = kelbo::srRegular;
    s2.rule.intervalOrDay = 7;
    s2.rule.startDay = ADate(ADate::Today() + 4);
    db.BeginUndoStep(kelbo::ukAdd);
    const uint64_t sid2 = db.AddScheduledTransaction(s2);
    ASSERT_NE(sid2, 0u);
    page->Refresh(); // fresh row ids for the occurrence rows, kept ones for the known
    hooks::DrainMessages();
    rtl::RandSeed(4242);
    for (int i = 0; i < 6; ++i) {
        kelbo::TTransaction t;
        t.sourceAccountId = checking;
        t.sourceAmount = 1;
        t.date = ADate(ADate::Today());
        t.description = u"Theirs";
        other->BeginUndoStep(kelbo::ukAdd);
        ASSERT_NE(other->AddTransaction(t), 0u);
    }
    Later();
    OtherSaves(*other);
    other.reset();
    Later();
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    page->Refresh();
    hooks::DrainMessages();
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (const VTRow* row = VTGetRow(tree, n); row && row->isOccurrence) {
            for (int p = 0; p < kelbo::kPartitionCount; ++p) {
                EXPECT_EQ(db.FindEntry(row->key, p), nullptr) << "the occurrence row " << row->key << " under an entry's id";
            }
        }
}
