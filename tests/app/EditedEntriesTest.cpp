// Editors left open while another copy of the program on the same file saves the same
// entry, and this window's automatic save takes that save in: at OK every field the
// user left as it was loaded keeps what the other copy stored, a field the user changed
// is the user's (also where both changed it), and Undo brings back the other copy's
// version, Redo the merged one. Each editor runs over a table of its fields: the other
// copy changes every field and the user none; the user changes one field and the other
// copy every other one; both change the same field.
#include "app/Parts.h"
#include "budgets/EditBudget.h"
#include "directories/AccessRestrictions.h"
#include "directories/AccountEditors.h"
#include "directories/CurrenciesForm.h"
#include "directories/EditType.h"
#include "directories/UsersForm.h"
#include "editing/CategorySelector.h"
#include "editing/FileSelector.h"
#include "editing/ScheduleFrame.h"
#include "editing/TransactionForm.h"
#include "events/EditEvent.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "loans/EditLoan.h"
#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "platform/rtl/Thread.h"
#include "platform/vcl/Spin.h"
#include "storage/Passwords.h"
#include "storage/StoredCopy.h"
#include "sync/Credentials.h"
#include "tests/app/OtherCopyTest.h"
#include "tests/support/Waits.h"

#include <functional>
#include <set>
#include <sstream>

using namespace shell_test;
using namespace vcl;
using kelbo::ADate;

namespace edited_entries_test {

// One field of an editor's table: another copy's change, the user's change through
// the editor's controls, and what the user's change stores.
template <class T>
struct TFieldRow {
    // Label used in the scenario names and the failure trace. Run also searches it for "tag" or
    // "filter" to decide which fields it leaves out of some orders, so the wording of a name
    // changes which scenarios run.
    const char* name;
    // Applied to a copy of the stored entry to build the other copy's version. RunScenario applies
    // it once to work out `theirs` and again inside the other copy's own store, so both places
    // must produce the same result.
    std::function<void(T&)> there;
    // Works the open editor's controls the way the user would. It runs inside the modal answer,
    // after the editor has loaded the entry and before OK is clicked.
    std::function<void(TForm&)> here;
    // Applied on top of the other copy's version to build the expected result. It must set exactly
    // what `here` makes the editor store, or the "after OK" comparison fails.
    std::function<void(T&)> mine;
};

// One editor's test description. ForEditor fills editor, open and ok. Each test then sets add,
// describe and fields, and optionally storeTheirs and alsoCheck.
template <class T>
struct TEditorTable {
    // Editor label, shown first in each scenario's SCOPED_TRACE.
    const char* editor;
    // A new entry in this window's store; its id.
    std::function<uint64_t(TDataBase&)> add;
    // Runs the editor on the id (its answer is queued).
    std::function<void(TComponent* owner, uint64_t id)> open;
    // Clicks the editor's OK button; ForEditor picks which button at compile time.
    std::function<void(TForm&)> ok;
    // The fields compared, as text.
    std::function<std::string(const T&)> describe;
    // Indexed in step with the bool vectors passed to RunScenario, so the order of the rows fixes
    // which flag belongs to which field.
    std::vector<TFieldRow<T>> fields;
    // How the other copy stores its change (default: the entry over the stored one).
    std::function<void(TDataBase&, T&)> storeTheirs;
    // A check of what else the store holds after OK (a loan's opening transaction).
    std::function<void(TDataBase&, const T&)> alsoCheck;
};

// A text the user types into a field of the editor: another copy's text and the
// user's.
template <class T, class Control>
TFieldRow<T> TypedText(const char* name, std::u16string T::*field, Control control, std::u16string theirs,
                       std::u16string mine)
{
    // The three lambdas capture the member pointer and both texts by value, so the row stays
    // usable after this call returns. `mine` stores the same text that `here` types into the
    // control.
    return {name, [field, theirs](T& e) { e.*field = theirs; },
            [control, mine](TForm& f) { control(f)->SetText(mine); }, [field, mine](T& e) { e.*field = mine; }};
}

// The table of an editor form: opened on an id by `execute`, closed with its OK button.
template <class T, class Form>
TEditorTable<T> ForEditor(const char* name, std::function<void(Form&, uint64_t)> execute)
{
    // Default-built: add, describe and fields stay empty until the test assigns them.
    TEditorTable<T> table;
    table.editor = name;
    // Each call builds a fresh form owned by `owner` and hands it to `execute`. The form is held
    // by a local TObjectPtr for the length of the call, and the queued modal answer acts on it
    // while it is shown.
    table.open = [execute](TComponent* owner, uint64_t id) {
        TObjectPtr<Form> e(new Form(owner));
        execute(*e, id);
    };
    // The editor arrives as a TForm from the modal hook, so it is cast back to the concrete form
    // type first.
    table.ok = [](TForm& f) {
        Form& e = dynamic_cast<Form&>(f);
        // Forms that have an access-restrictions frame are closed through that frame's OK button,
        // and all other forms through their own BtOk. The choice is made per Form when the
        // template is instantiated.
        if constexpr (requires { e.FrameAccessRestrictions1; })
            e.FrameAccessRestrictions1->BtOk->Click();
        else
            e.BtOk->Click();
    };
    // Returned by value, holding its open and ok lambdas.
    return table;
}

// UTF-8, so the describe strings compare as std::string and print readably in gtest failures.
std::string Text(const std::u16string& s) { return rtl::ToUtf8(s); }
// Default stream formatting drops trailing zeros. 65 prints as "65" and 65.5 as "65.5", so the
// amounts typed as "65.00" describe the same as the value 65.
std::string Num(double v)
{
    // A fresh stream per call, so no formatting carries over between values.
    std::ostringstream out;
    out << v;
    return out.str();
}
// Each id is followed by a comma in stored order, so {3, 7} gives "3,7," and an empty list gives
// an empty text. Because order counts, AddTagTo keeps tag lists sorted.
std::string Ids(const std::vector<uint64_t>& ids)
{
    std::string out;
    // Comma after every id, including the last one.
    for (uint64_t id : ids)
        out += std::to_string(id) + ",";
    return out;
}
// Adds the three access settings to a describe string, so a change to hidden or read-only shows up
// in comparisons.
std::string Access(const kelbo::TBaseEntry& e)
{
    return " owner=" + std::to_string(e.Owner()) + " hidden=" + std::to_string(e.Hidden()) +
           " readOnly=" + std::to_string(e.ReadOnly());
}
// Adds the classification block (category, family member, payee, project and tag ids) to a
// describe string.
std::string Tags(const kelbo::TTaggedEntry& t)
{
    return " category=" + std::to_string(t.categoryId) + " family=" + std::to_string(t.familyMemberId) +
           " payee=" + std::to_string(t.payeeId) + " project=" + std::to_string(t.projectId) +
           " tags=" + Ids(t.tagIds);
}

// The category selector's block with one change, as the user makes it there.
template <class Form>
std::function<void(TForm&)> Classify(TFrameCategorySelector* Form::*selector,
                                     std::function<void(kelbo::TTaggedEntry&)> change)
{
    // Reads the frame's current selection into a fresh block, applies the one change and writes
    // the block back. Every other selection in the frame stays as loaded.
    return [selector, change](TForm& f) {
        // Finds the selector frame through the member pointer on the concrete form type.
        TFrameCategorySelector& frame = *(dynamic_cast<Form&>(f).*selector);
        kelbo::TTaggedEntry block;
        frame.GetSelection(block);
        change(block);
        frame.SetSelection(block);
    };
}

// Keeps the tag list sorted and free of duplicates. Adding 3 to {5} gives {3, 5}, and adding 5
// again leaves {3, 5}. Two versions with the same tag set therefore describe the same, whatever
// order the tags were added in.
void AddTagTo(std::vector<uint64_t>& tags, uint64_t tag)
{
    tags.push_back(tag);
    // Sorted first, because std::unique only removes adjacent duplicates.
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
}

// Fixture for all the editor tests. Its id fields are filled once in SetUp and read by the tables,
// which copy them into their lambdas.
class EditedEntries : public OtherCopyTest {
protected:
    // Ids of the entries SetUp adds; they are zero until SetUp has run.
    uint64_t savings = 0, dollar = 0;
    // Categories, tags and payees that the tables use as values: one version switches to one of
    // them and the other version to another.
    uint64_t food = 0, travel = 0, books = 0, tagA = 0, tagB = 0, shop = 0, market = 0;

    // Builds the shared entries in one undo step and saves them, so that each other-copy writer
    // opened later finds them in the file.
    void SetUp() override
    {
        // The base fixture runs first, providing the window (`form`), the database and the clock
        // used here.
        OtherCopyTest::SetUp();
        TDataBase& db = GetDatabase();
        // The additions below are recorded in a single add step.
        db.BeginUndoStep(kelbo::ukAdd);
        kelbo::TCurrency usd;
        usd.SetCode(u"USD");
        usd.name = u"US dollar";
        usd.symbol = u"$";
        // Added through the helper that returns the new entry's id.
        dollar = Add(db, usd);
        kelbo::TAccount a;
        a.name = u"Savings";
        // This second account, `savings`, is the transfer target and the loan's alternative
        // account.
        a.currencyId = euro;
        savings = Add(db, a);
        // Each Directory call adds one entry of the given kind and returns its id.
        food = Directory(db, u"Food", kelbo::dkExpense);
        travel = Directory(db, u"Travel", kelbo::dkExpense);
        books = Directory(db, u"Books", kelbo::dkExpense);
        tagA = Directory(db, u"Urgent", kelbo::dkTags);
        tagB = Directory(db, u"Shared", kelbo::dkTags);
        shop = Directory(db, u"Corner shop", kelbo::dkPayees);
        market = Directory(db, u"Market", kelbo::dkPayees);
        // Saved now, so the first scenario's other copy does not also have to take these additions
        // in.
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
    }

    // When the other copy's change reaches this window.
    enum class TOrder {
        // Saved while the editor is open, and taken in by this window's automatic save.
        kTakenInWhileOpen,
        // Saved while the editor is open; this window takes nothing in before OK.
        kSavedBeforeOk,
        // Both change the entry before either saves: this window's OK first, the
        // other copy's change later (newer), saved, then this window's automatic save.
        kThisOkFirst,
        // Both change it before either saves: the other copy's change first, this
        // window's OK later (newer); the other copy saves, then this window's
        // automatic save, then the other copy's next save.
        kTheirsStoredFirst,
    };
    // Text for the failure trace; it covers every enumerator. The trailing return only satisfies
    // the compiler.
    static const char* OrderName(TOrder order)
    {
        switch (order) {
        case TOrder::kTakenInWhileOpen: return "saved while open, taken in by the automatic save";
        case TOrder::kSavedBeforeOk: return "saved before OK, nothing taken in";
        case TOrder::kThisOkFirst: return "both before either saves, this OK first";
        case TOrder::kTheirsStoredFirst: return "both before either saves, the other copy first";
        }
        return "";
    }
    // Moves the test clock forward by 1000 between steps, so changes made at different steps are
    // told apart by time.
    void Later() { time.Clock().Advance(1000); }

    // One scenario of an editor's table in one order, on an entry of its own.
    template <class T>
    void RunScenario(const TEditorTable<T>& table, const std::string& name, const std::vector<bool>& theirFields,
                     const std::vector<bool>& myFields, TOrder order)
    {
        // Number of fields; the bool vectors passed in have this length.
        const size_t n = table.fields.size();
        // Every assertion failure inside this call carries the editor, the scenario and the order.
        SCOPED_TRACE(std::string(table.editor) + ": " + name + "; " + OrderName(order));
        TDataBase& db = GetDatabase();
        // Clears queued answers and recorded messages left over from the previous scenario.
        hooks::ResetHooks();
        // The new entry gets its own add step, separate from the edit steps checked later.
        db.BeginUndoStep(kelbo::ukAdd);
        const uint64_t id = table.add(db);
        // Zero would mean the add failed, and the rest of the scenario would test nothing.
        ASSERT_NE(id, 0u);
        // Saved, so the other copy loads this entry from the file.
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
        Later();
        // The version the editor will load; everything that follows is measured against it.
        const T initial = Stored<T>(db, id);
        // The other copy's version: the loaded version with every field flagged in theirFields
        // changed.
        T theirs = initial;
        for (size_t f = 0; f < n; ++f)
            if (theirFields[f])
                table.fields[f].there(theirs);
        // The result expected after OK: the other copy's version with the user's fields applied on
        // top. For example, when the user changes the transaction's amount and the other copy
        // changes everything else, this holds amount 65 with the other copy's description, comment
        // and so on.
        T expected = theirs;
        for (size_t f = 0; f < n; ++f)
            if (myFields[f])
                table.fields[f].mine(expected);
        // A scenario in which the other copy changes nothing has nothing to take in. This also
        // fails if a row changes a field that describe does not show.
        ASSERT_NE(table.describe(initial), table.describe(theirs)) << "the other copy changes something";

        // The other copy's change, stored in its own store (and saved when asked).
        std::unique_ptr<TDataBase> other;
        std::vector<kelbo::TCoreDB::TWriterNotice> otherTold;
        // Each call opens a new writer on the same file, replacing the previous one. It reads the
        // entry from that writer's own store, applies the other copy's fields and stores the
        // result in an edit step. With `save` false, the change stays unsaved until a later
        // SaveMerging.
        const auto otherChanges = [&](bool save) {
            Later();
            other = OtherWriter();
            // Collects every notice the other copy receives, for the final "is told" check. The
            // listener is registered under `this` and removed again before the scenario ends.
            other->SetNoticeListener(this, [&](const std::vector<kelbo::TCoreDB::TWriterNotice>& notices) {
                otherTold.insert(otherTold.end(), notices.begin(), notices.end());
            });
            // Read from the other copy's store, not this window's, so the other copy works from
            // what it loaded.
            T copy = Stored<T>(*other, id);
            for (size_t f = 0; f < n; ++f)
                if (theirFields[f])
                    table.fields[f].there(copy);
            other->BeginUndoStep(kelbo::ukEdit);
            // Tables whose entry drags other records along store through their own path; by
            // default the whole entry replaces the stored one.
            if (table.storeTheirs) {
                table.storeTheirs(*other, copy);
            } else {
                std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<T>(copy);
                ASSERT_NE(other->StoreEntry(entry, kelbo::CurrentStamp()), 0u);
            }
            if (save) {
                int64_t stamp = 0;
                // Anything other than drDone means the other copy's save did not complete.
                ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            }
            Later();
        };

        // What Undo of the user's edit should bring back. It starts as the other copy's version
        // and is replaced by what the automatic save actually took in, where one runs.
        std::string takenIn = table.describe(theirs);
        // Where the user changed a value the other copy changed too (or one worked out
        // together with it), the user's stands and the user is told.
        const bool sequential = order == TOrder::kTakenInWhileOpen || order == TOrder::kSavedBeforeOk;
        bool overrode = false;
        // Onto the other copy's version, the entry's own TakeStoredChanges applies what `expected`
        // changed relative to the loaded version. If the result is not `expected`, the user's
        // value displaced one the other copy had changed, and OK must show one message.
        if (sequential) {
            T both = theirs;
            both.TakeStoredChanges(initial, expected);
            overrode = !kelbo::SameContent(both, expected);
        }
        if (overrode)
            hooks::AnswerMessage(mrOk);
        // Runs while the editor is shown, in a fixed order. Pending messages are drained, then the
        // other copy changes the entry, then (in one order) this window's automatic save runs,
        // then the user changes the fields, and finally OK. The user's edits are made after the
        // editor has loaded the older version, which is the situation under test.
        hooks::AnswerModal([&](TForm& editor) {
            hooks::DrainMessages();
            // The other copy-first order stores its change without saving it. The two sequential
            // orders save at once.
            if (order == TOrder::kTakenInWhileOpen || order == TOrder::kSavedBeforeOk || order == TOrder::kTheirsStoredFirst)
                otherChanges(order != TOrder::kTheirsStoredFirst);
            if (order == TOrder::kTakenInWhileOpen) {
                // This window's automatic save takes that save in while the editor is open.
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
                // Recorded, so the Undo check compares against what the store really took in.
                takenIn = table.describe(Stored<T>(db, id));
                EXPECT_EQ(takenIn, table.describe(theirs)) << "the other copy's save was taken in";
            }
            // Only the fields flagged for the user are touched; every other control stays as the
            // editor loaded it.
            for (size_t f = 0; f < n; ++f)
                if (myFields[f])
                    table.fields[f].here(editor);
            table.ok(editor);
        });
        // Returns once the queued answer has clicked OK and the editor has closed.
        table.open(form, id);
        hooks::DrainMessages();
        // Every queued answer was used. A message answer left over means OK showed no message
        // where one was expected.
        ASSERT_TRUE(hooks::UnusedAnswers().empty());
        // Exactly one message, naming the entries where the user's value stood over the other
        // copy's. ResetHooks clears it, so the check below sees only later messages.
        if (overrode) {
            ASSERT_EQ(hooks::ShownMessages().size(), 1u);
            EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"Another window had changed these entries while you edited"),
                      std::u16string::npos);
            hooks::ResetHooks();
        }
        EXPECT_TRUE(hooks::ShownMessages().empty());

        // In these orders neither side had seen the other's change when it made its own.
        if (order == TOrder::kThisOkFirst || order == TOrder::kTheirsStoredFirst) {
            // Neither had seen the other's change: the newer one is kept whole. This
            // window's OK stored something where its version differs from the loaded one.
            const T ours = Stored<T>(db, id);
            // For example, when the user changes no field, OK stores nothing, the stamp stays the
            // loaded one, and neither the message nor the Undo checks apply.
            const bool thisChanged = ours.Stamp() != initial.Stamp();
            // Whether the one version holds the other's change over what was loaded.
            const auto holds = [&initial](const T& newer, const T& older) {
                T both = older;
                both.TakeStoredChanges(initial, newer);
                return kelbo::SameContent(both, newer);
            };
            // This window's version is the newer one only in the other copy-first order, and only
            // if OK stored something at all.
            const bool mineNewer = order == TOrder::kTheirsStoredFirst && thisChanged;
            // The other copy changes the entry now, after this window's OK, and saves at once.
            if (order == TOrder::kThisOkFirst) {
                otherChanges(true);
            } else {
                // The other copy's change was already stored but not saved; it is saved now, after
                // this window's OK.
                Later();
                int64_t stamp = 0;
                ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
                Later();
            }
            // This window's stored change gives way to the newer version from the other copy. The
            // user is told only where that version lacks part of this window's change.
            const bool toldHere = order == TOrder::kThisOkFirst && thisChanged && !holds(theirs, ours);
            // The other copy's change gives way. It is told only where this window's version does
            // not already hold that change.
            const bool toldThere = mineNewer && !holds(ours, theirs);
            // Queued before the timer, because the automatic save is what raises the message.
            if (toldHere)
                hooks::AnswerMessage(mrOk);
            // This window's automatic save takes the other copy's saved change in and resolves the
            // two versions.
            ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            hooks::DrainMessages();
            // Whichever version is newer is kept entire; no field-by-field merge happens in these
            // orders.
            const T& kept = mineNewer ? ours : theirs;
            EXPECT_EQ(table.describe(Stored<T>(db, id)), table.describe(kept)) << "the newer version, whole";
            if (toldHere) {
                // This window's change gave way, and the user is told which entry.
                ASSERT_EQ(hooks::ShownMessages().size(), 1u);
                EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"Another window changed these entries too"),
                          std::u16string::npos);
            } else {
                EXPECT_TRUE(hooks::ShownMessages().empty());
            }
            // Only where this window's edit lost: undoing and redoing its edit step must leave the
            // other copy's version in place both times.
            if (thisChanged && !mineNewer) {
                // Its Undo leaves the other copy's version as it is.
                ASSERT_EQ(db.CanUndo(), kelbo::ukEdit);
                db.Undo();
                EXPECT_EQ(table.describe(Stored<T>(db, id)), table.describe(theirs)) << "after Undo";
                db.Redo();
                EXPECT_EQ(table.describe(Stored<T>(db, id)), table.describe(theirs)) << "after Redo";
            }
            // The other copy takes this window's save in: where its change gave way, it
            // is told.
            ASSERT_TRUE(form->SaveDatabase(true).Ok());
            Later();
            int64_t stamp = 0;
            ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
            // Both copies now hold the same kept version.
            EXPECT_EQ(table.describe(Stored<T>(*other, id)), table.describe(kept)) << "in the other copy";
            // (A loan's opening transaction is an entry of its own, told with it.)
            EXPECT_EQ(!otherTold.empty(), toldThere) << "the other copy is told";
            // Unregistered before `other` is destroyed when the function returns.
            other->SetNoticeListener(this, nullptr);
            return;
        }

        // The sequential orders: the result of OK is the field-by-field merge.
        const T stored = Stored<T>(db, id);
        EXPECT_EQ(table.describe(stored), table.describe(expected)) << "after OK";
        // For a loan, this also checks the opening transaction kept in step with the loan.
        if (table.alsoCheck)
            table.alsoCheck(db, stored);
        // The Undo check runs only where this window stored something that differs from the other
        // copy's version. When the user changed no field, both hold the same version, and there
        // may be no edit step to undo.
        if (!kelbo::SameContent(stored, Stored<T>(*other, id))) {
            // Undo takes back the user's edit alone: the other copy's version comes back.
            ASSERT_EQ(db.CanUndo(), kelbo::ukEdit);
            db.Undo();
            // Undo removes the user's edit alone, leaving the version the automatic save or OK
            // took in, not the originally loaded one.
            EXPECT_EQ(table.describe(Stored<T>(db, id)), takenIn) << "after Undo";
            db.Redo();
            EXPECT_EQ(table.describe(Stored<T>(db, id)), table.describe(expected)) << "after Redo";
            // The opening transaction must follow the loan through Redo too.
            if (table.alsoCheck)
                table.alsoCheck(db, Stored<T>(db, id));
        }
        // What the OK stored reaches the file and the other copy, which is told nothing.
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
        // A step of the clock before the other copy merges this window's save.
        Later();
        int64_t stamp = 0;
        ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
        // The other copy ends with the merged version, with no further change of its own.
        EXPECT_EQ(table.describe(Stored<T>(*other, id)), table.describe(expected)) << "in the other copy";
        // Its own change was already kept wherever the user had not changed the field, so nothing
        // of it was lost.
        EXPECT_TRUE(otherTold.empty());
        // Unregistered before `other` is destroyed when the function returns.
        other->SetNoticeListener(this, nullptr);
    }

    // Runs the editor's table: each scenario on an entry of its own.
    template <class T>
    void Run(const TEditorTable<T>& table)
    {
        // One combination of changed fields: `theirs` flags the other copy's fields, `mine` the
        // user's.
        struct Scenario {
            std::string name;
            std::vector<bool> theirs, mine;
        };
        // The table yields 1 + 2n scenarios. For example, a table of 3 fields gives 7.
        const size_t n = table.fields.size();
        std::vector<Scenario> scenarios;
        // The baseline: everything changed elsewhere and nothing in the editor, so OK should store
        // nothing new.
        scenarios.push_back({"the other copy changes every field, the user none", std::vector<bool>(n, true),
                             std::vector<bool>(n, false)});
        // For each field there are two scenarios: the user alone changes it, or both sides change
        // it while the other copy also changes every other field.
        for (size_t f = 0; f < n; ++f) {
            std::vector<bool> only(n, false), others(n, true);
            only[f] = true;
            others[f] = false;
            scenarios.push_back({std::string("the user changes ") + table.fields[f].name +
                                     ", the other copy every other field",
                                 others, only});
            scenarios.push_back({std::string("both change ") + table.fields[f].name + " (and the other copy the rest)",
                                 std::vector<bool>(n, true), only});
        }
        // Tags and a budget's filters are records of their own, linked to the entry:
        // where both change the entry before either saves, each side's added and
        // removed links stay (the newer version of the entry itself is kept whole), so
        // those orders leave them out.
        std::vector<bool> linked(n, false);
        // Linked fields are recognised by their row name alone. "a tag", "a filter", "the filter
        // loaded" and "an account filter" match, while "the attached files" does not.
        for (size_t f = 0; f < n; ++f) {
            const std::string field = table.fields[f].name;
            linked[f] = field.find("tag") != std::string::npos || field.find("filter") != std::string::npos;
        }
        // Every scenario is run in each of the four orders.
        for (const TOrder order : {TOrder::kTakenInWhileOpen, TOrder::kSavedBeforeOk, TOrder::kThisOkFirst,
                                   TOrder::kTheirsStoredFirst}) {
            // The two orders in which both sides change the entry before either saves.
            const bool apart = order == TOrder::kThisOkFirst || order == TOrder::kTheirsStoredFirst;
            for (const Scenario& s : scenarios) {
                std::vector<bool> theirs = s.theirs, mine = s.mine;
                bool any = false;
                // In those orders, linked fields are dropped from both sides. `any` records
                // whether the other copy still changes something.
                for (size_t f = 0; f < n; ++f) {
                    if (apart && linked[f])
                        theirs[f] = mine[f] = false;
                    any = any || theirs[f];
                }
                // A scenario is skipped when the other copy has nothing left to change. In the two
                // unsaved orders it is also skipped when a linked field was dropped from the
                // user's side. For example, "the user changes a tag" would become a repeat of "the
                // user none".
                if (any && (!apart || s.mine == mine))
                    RunScenario(table, s.name, theirs, mine, order);
            }
        }
        // What the last OK stored reaches the file and the other copy.
        ASSERT_TRUE(form->SaveDatabase(true).Ok());
    }
};

} // namespace edited_entries_test

using namespace edited_entries_test;

// A one-account transaction, run through the transaction editor with rows for the amount, the
// texts, the classification, the files, access and a field the editor does not change.
TEST_F(EditedEntries, TransactionEditor)
{
    using kelbo::TTransaction;
    using Frame = TFormTransaction;
    // Casts the TForm handed to the rows back to the transaction editor.
    auto form_ = [](TForm& f) -> TFormTransaction& { return dynamic_cast<TFormTransaction&>(f); };
    // Captured by reference in `add`, which is used only while Run executes inside this body.
    const uint64_t account = checking;
    // Opens the editor on an existing transaction; the scheduled test below passes true instead.
    auto table = ForEditor<TTransaction, TFormTransaction>("transaction",
        [](TFormTransaction& e, uint64_t id) { e.ExecuteEdit(false, id); });
    // Fills every field that some row compares, so that each row's change differs from the loaded
    // value.
    table.add = [&](TDataBase& db) {
        TTransaction t;
        t.sourceAccountId = account;
        t.sourceAmount = 60;
        // No target amount on a one-account transaction.
        t.targetAmount = 0;
        t.date = ADate(ADate::Today() - 10);
        t.description = u"Groceries";
        t.tags.categoryId = food;
        // Written on Windows: the editor reads it as ".Scans/r1.pdf;".
        t.files = u".Scans\\r1.pdf";
        return db.AddTransaction(t);
    };
    // Every field that a row changes appears here; a field left out would make both the "changes
    // something" guard and the comparisons blind to it.
    table.describe = [](const TTransaction& t) {
        return "amounts=" + Num(t.sourceAmount) + "/" + Num(t.targetAmount) + " accounts=" +
               std::to_string(t.sourceAccountId) + "/" + std::to_string(t.targetAccountId) +
               " date=" + std::to_string(t.date.value) + " time=" + std::to_string(t.timeOfDay) +
               " status=" + std::to_string(t.status) + " description=" + Text(t.description) +
               " comment=" + Text(t.comment) + " custom1=" + Text(t.customText1) + " custom3=" + Text(t.customText3) +
               " check=" + std::to_string(t.customCheck) + " files=" + Text(t.files) + Tags(t.tags) + Access(t);
    };
    // Local copies of the fixture ids, so the row lambdas capture plain values.
    const uint64_t travelId = travel, booksId = books, a = tagA, b = tagB, shopId = shop, marketId = market;
    // Fourteen rows; the last few are changed only by the other copy or touch access settings.
    table.fields = {
        {"the amount", [](TTransaction& t) { t.sourceAmount = 70; },
         [form_](TForm& f) { form_(f).BasicSettings->EdAmount->SetText(u"65.00"); },
         [](TTransaction& t) {
             // The user's amount is stored with no target amount, as the editor stores it for a
             // one-account transaction.
             t.sourceAmount = 65;
             t.targetAmount = 0;
         }},
        TypedText<TTransaction>("the description", &TTransaction::description,
                                [form_](TForm& f) { return form_(f).BasicSettings->EdDescription; }, u"Supermarket",
                                u"Groceries and more"),
        TypedText<TTransaction>("the comment", &TTransaction::comment,
                                [form_](TForm& f) { return form_(f).BasicSettings->EdComment; }, u"paid by card",
                                u"typed here"),
        {"the date", [](TTransaction& t) { t.date = ADate(ADate::Today() - 3); },
         [form_](TForm& f) { form_(f).BasicSettings->EdDate->SetDate(ADate(ADate::Today() - 5).ToDateTime()); },
         [](TTransaction& t) { t.date = ADate(ADate::Today() - 5); }},
        {"the status", [](TTransaction& t) { t.status = kelbo::tsUncleared; },
         [form_](TForm& f) { form_(f).BasicSettings->CBStatus->SetItemIndex(kelbo::tsReconciled); },
         [](TTransaction& t) { t.status = kelbo::tsReconciled; }},
        {"the category", [travelId](TTransaction& t) { t.tags.categoryId = travelId; },
         Classify<Frame>(&Frame::CategorySelector, [booksId](kelbo::TTaggedEntry& b) { b.categoryId = booksId; }),
         [booksId](TTransaction& t) { t.tags.categoryId = booksId; }},
        {"a tag", [a](TTransaction& t) { AddTagTo(t.tags.tagIds, a); },
         Classify<Frame>(&Frame::CategorySelector, [b](kelbo::TTaggedEntry& block) { AddTagTo(block.tagIds, b); }),
         [b](TTransaction& t) { AddTagTo(t.tags.tagIds, b); }},
        {"the payee", [shopId](TTransaction& t) { t.tags.payeeId = shopId; },
         Classify<Frame>(&Frame::CategorySelector, [marketId](kelbo::TTaggedEntry& b) { b.payeeId = marketId; }),
         [marketId](TTransaction& t) { t.tags.payeeId = marketId; }},
        TypedText<TTransaction>("custom field 1", &TTransaction::customText1,
                                [form_](TForm& f) { return form_(f).EdCustom1; }, u"R-1", u"R-2"),
        TypedText<TTransaction>("custom field 3", &TTransaction::customText3,
                                [form_](TForm& f) { return form_(f).EdCustom2; }, u"third", u"mine"),
        {"the check box", [](TTransaction& t) { t.customCheck = 1; },
         [form_](TForm& f) { form_(f).CBCustom1->SetChecked(true); }, [](TTransaction& t) { t.customCheck = 1; }},
        {"the attached files", [](TTransaction& t) { t.files = u"/home/a/receipt.pdf;"; },
         [form_](TForm& f) {
             // The list is emptied before adding, so the stored text holds only the new file,
             // followed by ';'.
             TFrameFileSelector& files = *form_(f).FileSelector;
             files.Files.clear();
             files.AddFile(u"/home/b/bill.png");
             files.RefreshList();
         },
         [](TTransaction& t) { t.files = u"/home/b/bill.png;"; }},
        {"the time of day (the other copy only)", [](TTransaction& t) { t.timeOfDay = 37815250; }, [](TForm&) {},
         [](TTransaction&) {}},
        {"hidden", [](TTransaction& t) { t.SetAccess(t.ReadOnly(), 1, t.Owner()); },
         [form_](TForm& f) { form_(f).FrameAccessRestrictions1->BtHidden->Click(); },
         [](TTransaction& t) { t.SetAccess(t.ReadOnly(), 1, t.Owner()); }},
    };
    // 29 scenarios in each order, minus those that Run skips.
    Run(table);
}

// A transfer: both accounts and both amounts are fields of their own.
TEST_F(EditedEntries, TransactionEditorOnATransfer)
{
    using kelbo::TTransaction;
    // Casts the TForm handed to the rows back to the transaction editor.
    auto form_ = [](TForm& f) -> TFormTransaction& { return dynamic_cast<TFormTransaction&>(f); };
    // The checking account is the source and the savings account added in SetUp is the target.
    const uint64_t from = checking, to = savings;
    auto table = ForEditor<TTransaction, TFormTransaction>("transfer",
        [](TFormTransaction& e, uint64_t id) { e.ExecuteEdit(false, id); });
    // Both accounts are filled in, so the editor opens the entry as a transfer.
    table.add = [from, to](TDataBase& db) {
        TTransaction t;
        t.sourceAccountId = from;
        t.targetAccountId = to;
        // Equal amounts on both sides of the transfer.
        t.sourceAmount = t.targetAmount = 100;
        t.date = ADate(ADate::Today() - 10);
        t.description = u"To savings";
        return db.AddTransaction(t);
    };
    // Only the fields the two rows touch, plus the accounts, which must survive the merge.
    table.describe = [](const TTransaction& t) {
        return "amounts=" + Num(t.sourceAmount) + "/" + Num(t.targetAmount) + " accounts=" +
               std::to_string(t.sourceAccountId) + "/" + std::to_string(t.targetAccountId) +
               " description=" + Text(t.description) + " comment=" + Text(t.comment);
    };
    // Each amount row sets both sides, so source and target stay equal on each side.
    table.fields = {
        {"the amount", [](TTransaction& t) { t.sourceAmount = t.targetAmount = 120; },
         [form_](TForm& f) { form_(f).BasicSettings->EdAmount->SetText(u"110.00"); },
         [](TTransaction& t) { t.sourceAmount = t.targetAmount = 110; }},
        TypedText<TTransaction>("the comment", &TTransaction::comment,
                                [form_](TForm& f) { return form_(f).BasicSettings->EdComment; }, u"monthly",
                                u"typed here"),
    };
    // Two fields give 5 scenarios per order.
    Run(table);
}

// A weekly scheduled transaction edited in the same form, with rows for its amount, texts,
// interval and category.
TEST_F(EditedEntries, ScheduledTransactionEditor)
{
    using kelbo::TScheduledTransaction;
    // Casts the TForm handed to the rows back to the transaction editor.
    auto form_ = [](TForm& f) -> TFormTransaction& { return dynamic_cast<TFormTransaction&>(f); };
    // Copied, so `add` can capture it by value.
    const uint64_t account = checking;
    // True opens the form on a scheduled transaction rather than a plain one.
    auto table = ForEditor<TScheduledTransaction, TFormTransaction>("scheduled transaction",
        [](TFormTransaction& e, uint64_t id) { e.ExecuteEdit(true, id); });
    // A regular rule every 7 days from tomorrow to 100 days ahead. The interval row changes the 7.
    table.add = [account](TDataBase& db) {
        TScheduledTransaction s;
        s.sourceAccountId = account;
        s.sourceAmount = 30;
        s.description = u"Rent";
        s.comment = u"every week";
        s.rule.kind = kelbo::srRegular;
        s.rule.intervalOrDay = 7;
        s.rule.startDay = ADate(ADate::Today() + 1);
        s.rule.endDay = ADate(ADate::Today() + 100);
        return db.AddScheduledTransaction(s);
    };
    // The rule's interval, kind and start are compared alongside the entry's own fields.
    table.describe = [](const TScheduledTransaction& s) {
        return "amount=" + Num(s.sourceAmount) + " description=" + Text(s.description) + " comment=" +
               Text(s.comment) + " interval=" + std::to_string(s.rule.intervalOrDay) +
               " kind=" + std::to_string(s.rule.kind) + " start=" + std::to_string(s.rule.startDay.value) +
               Tags(s.tags);
    };
    // Local copies of the fixture ids, so the row lambdas capture plain values.
    const uint64_t foodId = food, travelId = travel;
    // Five rows, including the schedule frame's interval field and the category selector.
    table.fields = {
        {"the amount", [](TScheduledTransaction& s) { s.sourceAmount = 35; },
         [form_](TForm& f) { form_(f).BasicSettings->EdAmount->SetText(u"32.00"); },
         [](TScheduledTransaction& s) {
             // As with the plain transaction, the user's amount is stored with no target amount.
             s.sourceAmount = 32;
             s.targetAmount = 0;
         }},
        TypedText<TScheduledTransaction>("the description", &TScheduledTransaction::description,
                                         [form_](TForm& f) { return form_(f).BasicSettings->EdDescription; },
                                         u"Flat rent", u"Rent and heating"),
        TypedText<TScheduledTransaction>("the comment", &TScheduledTransaction::comment,
                                         [form_](TForm& f) { return form_(f).BasicSettings->EdComment; },
                                         u"changed there", u"typed here"),
        {"the interval", [](TScheduledTransaction& s) { s.rule.intervalOrDay = 14; },
         [form_](TForm& f) { form_(f).ScheduleFrame->EdEveryDay->SetText(u"10"); },
         [](TScheduledTransaction& s) { s.rule.intervalOrDay = 10; }},
        {"the category", [travelId](TScheduledTransaction& s) { s.tags.categoryId = travelId; },
         Classify<TFormTransaction>(&TFormTransaction::CategorySelector,
                                    [foodId](kelbo::TTaggedEntry& b) { b.categoryId = foodId; }),
         [foodId](TScheduledTransaction& s) { s.tags.categoryId = foodId; }},
    };
    // Five fields give 11 scenarios per order.
    Run(table);
}

// An in-progress task, run through the event editor with rows for priority, status, texts, date, a
// tag, files and read-only.
TEST_F(EditedEntries, TaskAndEventEditor)
{
    using kelbo::TEvent;
    // Casts the TForm handed to the rows back to the event editor.
    auto form_ = [](TForm& f) -> TFormEditEvent& { return dynamic_cast<TFormEditEvent&>(f); };
    // False opens the event editor on a task or event; the recurring test passes true.
    auto table = ForEditor<TEvent, TFormEditEvent>("task",
        [](TFormEditEvent& e, uint64_t id) { e.EditEvent(false, id); });
    // A medium-priority task in progress, dated two days ahead.
    table.add = [](TDataBase& db) {
        TEvent e;
        e.name = u"Call the bank";
        e.date = ADate(ADate::Today() + 2);
        // Both dates start equal, and the date rows keep them equal.
        e.secondDate = e.date;
        e.task = 1;
        e.status = kelbo::esInProgress;
        e.priority = kelbo::epMedium;
        // Written on Windows: the editor reads it as ".Docs/plan.pdf;".
        e.files = u".Docs\\plan.pdf";
        return db.AddEvent(e);
    };
    // Compares texts, files, date, task flag, status, priority, classification and access.
    table.describe = [](const TEvent& e) {
        return "name=" + Text(e.name) + " comment=" + Text(e.comment) + " files=" + Text(e.files) +
               " date=" + std::to_string(e.date.value) + " task=" + std::to_string(e.task) +
               " status=" + std::to_string(e.status) + " priority=" + std::to_string(e.priority) + Tags(e.tags) +
               Access(e);
    };
    // Local copies of the fixture ids, so the row lambdas capture plain values.
    const uint64_t a = tagA, b = tagB;
    // Eight rows; the tag row is left out of the two unsaved orders.
    table.fields = {
        {"the priority", [](TEvent& e) { e.priority = kelbo::epVeryHigh; },
         [form_](TForm& f) { form_(f).CBPriority->SetItemIndex(kelbo::epLow); },
         [](TEvent& e) { e.priority = kelbo::epLow; }},
        {"the status", [](TEvent& e) { e.status = kelbo::esCompleted; },
         [form_](TForm& f) { form_(f).CBStatus->SetItemIndex(kelbo::esFailed); },
         [](TEvent& e) { e.status = kelbo::esFailed; }},
        TypedText<TEvent>("the title", &TEvent::name, [form_](TForm& f) { return form_(f).EdName; },
                          u"Call the bank today", u"Call the bank back"),
        TypedText<TEvent>("the comment", &TEvent::comment, [form_](TForm& f) { return form_(f).EdComment; },
                          u"about the card", u"typed here"),
        {"the date",
         [](TEvent& e) {
             // Both versions move the second date together with the first, as the editor is
             // expected to store it.
             e.date = ADate(ADate::Today() + 5);
             e.secondDate = e.date;
         },
         [form_](TForm& f) { form_(f).EdDate->SetDateTime(ADate(ADate::Today() + 7).ToDateTime()); },
         [](TEvent& e) {
             e.date = ADate(ADate::Today() + 7);
             e.secondDate = e.date;
         }},
        {"a tag", [a](TEvent& e) { AddTagTo(e.tags.tagIds, a); },
         Classify<TFormEditEvent>(&TFormEditEvent::FrameCategorySelector1,
                                  [b](kelbo::TTaggedEntry& block) { AddTagTo(block.tagIds, b); }),
         [b](TEvent& e) { AddTagTo(e.tags.tagIds, b); }},
        {"the attached files", [](TEvent& e) { e.files = u"/home/a/letter.pdf;"; },
         [form_](TForm& f) {
             // Unlike the transaction row, the list is not cleared, so the loaded file stays and
             // the new one is added after it.
             TFrameFileSelector& files = *form_(f).FrameFileSelector1;
             files.AddFile(u"/home/b/form.pdf");
             files.RefreshList();
         },
         // The list as the user left it, as one text: the loaded file and the one added.
         [](TEvent& e) { e.files = u".Docs/plan.pdf;/home/b/form.pdf;"; }},
        {"read-only", [](TEvent& e) { e.SetAccess(1, e.Hidden(), e.Owner()); },
         [form_](TForm& f) { form_(f).FrameAccessRestrictions1->BtReadOnly->Click(); },
         [](TEvent& e) { e.SetAccess(1, e.Hidden(), e.Owner()); }},
    };
    // Eight fields give 17 scenarios per order.
    Run(table);
}

// A weekly recurring task, run through the event editor with rows for priority, title and
// interval.
TEST_F(EditedEntries, RecurringEventEditor)
{
    using kelbo::TScheduledEvent;
    // Casts the TForm handed to the rows back to the event editor.
    auto form_ = [](TForm& f) -> TFormEditEvent& { return dynamic_cast<TFormEditEvent&>(f); };
    // True opens the same editor on a recurring entry.
    auto table = ForEditor<TScheduledEvent, TFormEditEvent>("recurring event",
        [](TFormEditEvent& e, uint64_t id) { e.EditEvent(true, id); });
    // Every 7 days from tomorrow to 60 days ahead. The interval row changes the 7 to 14 on the
    // other copy's side and to 3 on the user's.
    table.add = [](TDataBase& db) {
        TScheduledEvent s;
        s.name = u"Team meeting";
        s.task = 1;
        s.priority = kelbo::epMedium;
        s.rule.kind = kelbo::srRegular;
        s.rule.intervalOrDay = 7;
        s.rule.startDay = ADate(ADate::Today() + 1);
        s.rule.endDay = ADate(ADate::Today() + 60);
        return db.AddScheduledEvent(s);
    };
    // Only the fields the rows touch, plus the rule kind.
    table.describe = [](const TScheduledEvent& s) {
        return "name=" + Text(s.name) + " comment=" + Text(s.comment) + " priority=" + std::to_string(s.priority) +
               " interval=" + std::to_string(s.rule.intervalOrDay) + " kind=" + std::to_string(s.rule.kind);
    };
    // Three rows; the interval is typed into the schedule frame.
    table.fields = {
        {"the priority", [](TScheduledEvent& s) { s.priority = kelbo::epVeryHigh; },
         [form_](TForm& f) { form_(f).CBPriority->SetItemIndex(kelbo::epHigh); },
         [](TScheduledEvent& s) { s.priority = kelbo::epHigh; }},
        TypedText<TScheduledEvent>("the title", &TScheduledEvent::name, [form_](TForm& f) { return form_(f).EdName; },
                                   u"Weekly meeting", u"Team call"),
        {"the interval", [](TScheduledEvent& s) { s.rule.intervalOrDay = 14; },
         [form_](TForm& f) { form_(f).FrameSchedule1->EdEveryDay->SetText(u"3"); },
         [](TScheduledEvent& s) { s.rule.intervalOrDay = 3; }},
    };
    // Three fields give 7 scenarios per order.
    Run(table);
}

// A loan, whose editor also keeps an opening transaction in step with the loan's amount and
// account.
TEST_F(EditedEntries, LoanEditorWithItsOpeningTransaction)
{
    using kelbo::TLoan;
    // Casts the TForm handed to the rows back to the loan editor.
    auto form_ = [](TForm& f) -> TFormEditLoan& { return dynamic_cast<TFormEditLoan&>(f); };
    // Copied, so `add` can capture them by value.
    const uint64_t account = checking, money = euro;
    // The loan editor opens through Execute with only the id.
    auto table = ForEditor<TLoan, TFormEditLoan>("loan", [](TFormEditLoan& e, uint64_t id) { e.Execute(id); });
    // SaveLoan creates the loan together with its opening transaction and returns the loan's id.
    table.add = [account, money](TDataBase& db) {
        TLoan l;
        l.name = u"Car loan";
        l.currencyId = money;
        l.accountId = account;
        // The amount to repay starts equal to the amount, and both amount rows keep them equal.
        l.amount = l.totalToRepay = 1000;
        l.interestRate = 0;
        l.date = ADate(ADate::Today() - 30);
        l.repaymentDate = ADate(ADate::Today() + 300);
        return db.SaveLoan(l);
    };
    // The opening transaction's id is compared too, so a merge that replaced that transaction
    // would fail here.
    table.describe = [](const TLoan& l) {
        return "amount=" + Num(l.amount) + " total=" + Num(l.totalToRepay) + " name=" + Text(l.name) +
               " comment=" + Text(l.comment) + " date=" + std::to_string(l.date.value) +
               " repayment=" + std::to_string(l.repaymentDate.value) + " account=" + std::to_string(l.accountId) +
               " opening=" + std::to_string(l.openingTransactionId) + Tags(l.tags) + Access(l);
    };
    // The other copy changes a loan as its editor does: through SaveLoan, which keeps
    // the opening transaction in step.
    table.storeTheirs = [](TDataBase& other, TLoan& l) { ASSERT_NE(other.SaveLoan(l), 0u); };
    // After OK and again after Redo, the opening transaction must exist, move the loan's amount
    // into the loan's account and point back to the loan.
    table.alsoCheck = [](TDataBase& db, const TLoan& l) {
        const auto* t =
            dynamic_cast<const kelbo::TTransaction*>(db.FindEntry(l.openingTransactionId, kelbo::kPartTransactions));
        ASSERT_NE(t, nullptr) << "the opening transaction";
        EXPECT_EQ(t->targetAmount, l.amount) << "the opening transaction moves the loan's amount";
        EXPECT_EQ(t->targetAccountId, l.accountId);
        EXPECT_EQ(t->loanId, l.Id());
    };
    // `other` is the savings account, the account row's alternative; it is unrelated to the
    // other-copy writer.
    const uint64_t foodId = food, travelId = travel, other = savings;
    // Six rows; the account row also changes where the opening transaction goes.
    table.fields = {
        {"the amount",
         [](TLoan& l) {
             // The other copy raises both amounts together.
             l.amount = 1200;
             l.totalToRepay = 1200;
         },
         [form_](TForm& f) { form_(f).EdAmount->SetText(u"1,100.00"); },
         [](TLoan& l) {
             l.amount = 1100;
             l.totalToRepay = 1100;
         }},
        TypedText<TLoan>("the name", &TLoan::name, [form_](TForm& f) { return form_(f).EdName; }, u"Car loan (bank)",
                         u"Car"),
        TypedText<TLoan>("the comment", &TLoan::comment, [form_](TForm& f) { return form_(f).EdComment; },
                         u"fixed rate", u"typed here"),
        {"the repayment date", [](TLoan& l) { l.repaymentDate = ADate(ADate::Today() + 400); },
         [form_](TForm& f) { form_(f).EdRepaymentDate->SetDate(ADate(ADate::Today() + 500).ToDateTime()); },
         [](TLoan& l) { l.repaymentDate = ADate(ADate::Today() + 500); }},
        {"the account", [other](TLoan& l) { l.accountId = other; },
         [form_, other](TForm& f) {
             // Selects the account by its shown name, then runs the change handler directly, as a
             // user's choice would.
             TFormEditLoan& e = form_(f);
             for (int i = 0; i < e.CBAccount->Items().Count(); ++i)
                 if (e.CBAccount->Items()[i] == u"Savings")
                     e.CBAccount->SetItemIndex(i);
             e.CBAccountChange();
             (void)other;
         },
         [other](TLoan& l) { l.accountId = other; }},
        {"the category", [travelId](TLoan& l) { l.tags.categoryId = travelId; },
         Classify<TFormEditLoan>(&TFormEditLoan::FCategorySelector,
                                 [foodId](kelbo::TTaggedEntry& b) { b.categoryId = foodId; }),
         [foodId](TLoan& l) { l.tags.categoryId = foodId; }},
    };
    // Six fields give 13 scenarios per order.
    Run(table);
}

// Two editors in one test: the account editor first, then the account group editor.
TEST_F(EditedEntries, AccountAndGroupEditors)
{
    using kelbo::TAccount;
    using kelbo::TAccGroup;
    // Casts the TForm handed to the rows back to the account editor.
    auto account_ = [](TForm& f) -> TFormEditAccount& { return dynamic_cast<TFormEditAccount&>(f); };
    // The group "Cards" is added before either Run, so the group row has a group to pick.
    TDataBase& db = GetDatabase();
    db.BeginUndoStep(kelbo::ukAdd);
    kelbo::TAccGroup g;
    g.name = u"Cards";
    // Saved to the file by the first scenario's save, along with that scenario's new account.
    const uint64_t cards = Add(db, g);
    // Copied, so the `add` lambda can capture it by value.
    const uint64_t money = euro;

    // The account editor opens through Execute with only the id.
    auto accounts = ForEditor<TAccount, TFormEditAccount>("account",
        [](TFormEditAccount& e, uint64_t id) { e.Execute(id); });
    // A euro wallet with an initial balance of 50. The balance row changes it to 75 on one side
    // and 60 on the other.
    accounts.add = [money](TDataBase& store) {
        TAccount a;
        a.name = u"Wallet";
        a.currencyId = money;
        a.initialBalance = 50;
        return Add(store, a);
    };
    // The icon and the last reconciliation date are compared even though no row edits them in the
    // editor.
    accounts.describe = [](const TAccount& a) {
        return "name=" + Text(a.name) + " comment=" + Text(a.comment) + " initial=" + Num(a.initialBalance) +
               " shown=" + std::to_string(a.shown) + " group=" + std::to_string(a.groupId) +
               " currency=" + std::to_string(a.currencyId) + " icon=" + std::to_string(a.icon) +
               " reconciled=" + std::to_string(a.lastReconciliation.value) + Access(a);
    };
    // Six rows; the last is changed only by the other copy.
    accounts.fields = {
        {"the name", [](TAccount& a) { a.name = u"Purse"; },
         [account_](TForm& f) { account_(f).EdName->SetText(u"Pocket money"); },
         [](TAccount& a) { a.name = u"Pocket money"; }},
        {"the comment", [](TAccount& a) { a.comment = u"cash only"; },
         [account_](TForm& f) { account_(f).MComment->SetText(u"typed here"); },
         [](TAccount& a) { a.comment = u"typed here"; }},
        {"the initial balance", [](TAccount& a) { a.initialBalance = 75; },
         [account_](TForm& f) { account_(f).EdInitialBalance->SetText(u"60.00"); },
         [](TAccount& a) { a.initialBalance = 60; }},
        {"hidden", [](TAccount& a) { a.shown = 0; },
         [account_](TForm& f) { account_(f).CBHideAccount->SetChecked(true); }, [](TAccount& a) { a.shown = 0; }},
        {"the group", [cards](TAccount& a) { a.groupId = cards; },
         [account_](TForm& f) { account_(f).CBGroup->SetItemIndex(1); }, [cards](TAccount& a) { a.groupId = cards; }},
        {"the last reconciliation (not in the editor)", [](TAccount& a) { a.lastReconciliation = ADate::Today(); },
         [](TForm&) {}, [](TAccount&) {}},
    };
    // Six fields give 13 scenarios per order.
    Run(accounts);

    // Casts the TForm handed to the rows back to the group editor.
    auto group_ = [](TForm& f) -> TFormEditAccGroup& { return dynamic_cast<TFormEditAccGroup&>(f); };
    // The group editor opens through Execute with only the id.
    auto groups = ForEditor<TAccGroup, TFormEditAccGroup>("account group",
        [](TFormEditAccGroup& e, uint64_t id) { e.Execute(id); });
    // A group named "Banks", added fresh for each scenario.
    groups.add = [](TDataBase& store) {
        TAccGroup group;
        group.name = u"Banks";
        return Add(store, group);
    };
    // Name, comment, icon and access are compared.
    groups.describe = [](const TAccGroup& g) {
        return "name=" + Text(g.name) + " comment=" + Text(g.comment) + " icon=" + std::to_string(g.icon) + Access(g);
    };
    // Three rows: name, comment, and an icon changed only by the other copy.
    groups.fields = {
        {"the name", [](TAccGroup& g) { g.name = u"Banks and cards"; },
         [group_](TForm& f) { group_(f).EdName->SetText(u"My banks"); }, [](TAccGroup& g) { g.name = u"My banks"; }},
        {"the comment", [](TAccGroup& g) { g.comment = u"all of them"; },
         [group_](TForm& f) { group_(f).MComment->SetText(u"typed here"); },
         [](TAccGroup& g) { g.comment = u"typed here"; }},
        {"the icon (not changed here)", [](TAccGroup& g) { g.icon = 5; }, [](TForm&) {}, [](TAccGroup&) {}},
    };
    // Three fields give 7 scenarios per order.
    Run(groups);
}

// A currency, run through the currency editor with rows for every setting it shows.
TEST_F(EditedEntries, CurrencyEditor)
{
    using kelbo::TCurrency;
    // Casts the TForm handed to the rows back to the currency editor.
    auto form_ = [](TForm& f) -> TFormEditCurrency& { return dynamic_cast<TFormEditCurrency&>(f); };
    // The currency editor opens through Execute with only the id.
    auto table = ForEditor<TCurrency, TFormEditCurrency>("currency",
        [](TFormEditCurrency& e, uint64_t id) { e.Execute(id); });
    // A currency with two decimals; the decimals row sets 3 on the other copy's side and 0 on the
    // user's.
    table.add = [](TDataBase& db) {
        TCurrency c;
        c.SetCode(u"GBP");
        c.name = u"Pound";
        c.symbol = u"L";
        c.decimals = 2;
        return Add(db, c);
    };
    // The code is read back through GetCode, since it is set through SetCode.
    table.describe = [](const TCurrency& c) {
        return "name=" + Text(c.name) + " symbol=" + Text(c.symbol) + " code=" + Text(c.GetCode()) +
               " decimals=" + std::to_string(c.decimals) + " position=" + std::to_string(c.symbolPosition) +
               " shown=" + std::to_string(c.shown) + " update=" + std::to_string(c.autoUpdate);
    };
    // Seven rows; the user sets the decimals through the spin control.
    table.fields = {
        TypedText<TCurrency>("the name", &TCurrency::name, [form_](TForm& f) { return form_(f).EdFullName; },
                             u"Pound sterling", u"British pound"),
        TypedText<TCurrency>("the symbol", &TCurrency::symbol, [form_](TForm& f) { return form_(f).EdSymbol; },
                             u"\u00a3", u"GB"),
        {"the code", [](TCurrency& c) { c.SetCode(u"GBX"); }, [form_](TForm& f) { form_(f).EdCode->SetText(u"STG"); },
         [](TCurrency& c) { c.SetCode(u"STG"); }},
        {"the decimals", [](TCurrency& c) { c.decimals = 3; }, [form_](TForm& f) { form_(f).FormatSpin->SetValue(0); },
         [](TCurrency& c) { c.decimals = 0; }},
        {"the alignment", [](TCurrency& c) { c.symbolPosition = 1; },
         [form_](TForm& f) { form_(f).RBAlign->SetItemIndex(1); }, [](TCurrency& c) { c.symbolPosition = 1; }},
        {"hidden", [](TCurrency& c) { c.shown = 0; }, [form_](TForm& f) { form_(f).CBHidden->SetChecked(true); },
         [](TCurrency& c) { c.shown = 0; }},
        {"the rate update", [](TCurrency& c) { c.autoUpdate = 1; },
         [form_](TForm& f) { form_(f).CBUpdateExRate->SetChecked(true); }, [](TCurrency& c) { c.autoUpdate = 1; }},
    };
    // Seven fields give 15 scenarios per order.
    Run(table);
}

// Categories, and the other directories the same editor keeps: payees, family
// members, projects and tags.
TEST_F(EditedEntries, DirectoryEntryEditor)
{
    using kelbo::TCategory;
    // Casts the TForm handed to the rows back to the directory editor.
    auto form_ = [](TForm& f) -> TFormEditType& { return dynamic_cast<TFormEditType&>(f); };
    // The same editor and table run once for each of the five directory kinds.
    for (const uint64_t kind : {uint64_t(kelbo::dkExpense), uint64_t(kelbo::dkPayees), uint64_t(kelbo::dkFamilyMembers),
                                uint64_t(kelbo::dkProjects), uint64_t(kelbo::dkTags)}) {
        // The kind number appears in the trace, since all five runs share one editor name.
        SCOPED_TRACE("directory " + std::to_string(kind));
        // The kind is passed along with the id when the editor opens.
        auto table = ForEditor<TCategory, TFormEditType>("directory entry",
            [kind](TFormEditType& e, uint64_t id) { e.Execute(id, kind); });
        // A new entry named "Entry" of the current kind in each scenario.
        table.add = [kind](TDataBase& db) { return Directory(db, u"Entry", kind); };
        // Name, notes, parent, icon and access are compared.
        table.describe = [](const TCategory& c) {
            return "name=" + Text(c.name) + " notes=" + Text(c.notes) + " parent=" + std::to_string(c.parentId) +
                   " icon=" + std::to_string(c.icon) + Access(c);
        };
        // Three rows common to every kind; a fourth depends on the kind.
        table.fields = {
            TypedText<TCategory>("the name", &TCategory::name, [form_](TForm& f) { return form_(f).EdName; },
                                 u"Entry renamed there", u"Entry renamed here"),
            TypedText<TCategory>("the notes", &TCategory::notes, [form_](TForm& f) { return form_(f).EdComment; },
                                 u"noted there", u"noted here"),
            {"hidden", [](TCategory& c) { c.SetAccess(c.ReadOnly(), 1, c.Owner()); },
             [form_](TForm& f) { form_(f).FrameAccessRestrictions1->BtHidden->Click(); },
             [](TCategory& c) { c.SetAccess(c.ReadOnly(), 1, c.Owner()); }},
        };
        // Only the expense directory gets a scope row: the other copy moves the parent to
        // dkTransaction, and the user's income button stores dkIncome. The other kinds get an icon
        // row that only the other copy changes.
        if (kind == kelbo::dkExpense)
            table.fields.push_back({"the scope", [](TCategory& c) { c.parentId = kelbo::dkTransaction; },
                                    [form_](TForm& f) { form_(f).BtIncome->Click(); },
                                    [](TCategory& c) { c.parentId = kelbo::dkIncome; }});
        else
            table.fields.push_back({"the icon (not changed here)", [](TCategory& c) { c.icon = 9; }, [](TForm&) {},
                                    [](TCategory&) {}});
        // Four fields give 9 scenarios per directory kind and order.
        Run(table);
    }
}

// A user, run through the user editor with rows for name, comment, password hint and password.
TEST_F(EditedEntries, UserEditor)
{
    using kelbo::TUser;
    // Casts the TForm handed to the rows back to the user editor.
    auto form_ = [](TForm& f) -> TFormEditUser& { return dynamic_cast<TFormEditUser&>(f); };
    // The user editor opens through Execute with only the id.
    auto table = ForEditor<TUser, TFormEditUser>("user", [](TFormEditUser& e, uint64_t id) { e.Execute(id); });
    // The password is stored as a hash; each side's password row sets a different one.
    table.add = [](TDataBase& db) {
        TUser u;
        u.name = u"Ann";
        u.password = kelbo::HashPassword(u"first");
        u.passwordHint = u"the first one";
        return Add(db, u);
    };
    // The password by what it lets in.
    table.describe = [](const TUser& u) {
        // Checks the stored hash against the three passwords the rows use and reports which one
        // matches. Two hashes of the same password therefore describe the same, and an empty or
        // unmatched hash reads "none".
        std::string password = "none";
        for (const char16_t* p : {u"first", u"theirs", u"mine"})
            if (!u.password.empty() && kelbo::PasswordMatches(u.password, p))
                password = rtl::ToUtf8(p);
        return "name=" + Text(u.name) + " comment=" + Text(u.comment) + " hint=" + Text(u.passwordHint) +
               " password=" + password + " icon=" + std::to_string(u.icon);
    };
    // Four rows; the last is compared by what the password lets in.
    table.fields = {
        TypedText<TUser>("the name", &TUser::name, [form_](TForm& f) { return form_(f).EdName; }, u"Anne", u"Ann B."),
        TypedText<TUser>("the comment", &TUser::comment, [form_](TForm& f) { return form_(f).EdComment; }, u"accounts",
                         u"typed here"),
        TypedText<TUser>("the password hint", &TUser::passwordHint, [form_](TForm& f) { return form_(f).EdHint; },
                         u"their hint", u"my hint"),
        {"the password", [](TUser& u) { u.password = kelbo::HashPassword(u"theirs"); },
         [form_](TForm& f) { form_(f).EdPassword->SetText(u"mine"); },
         [](TUser& u) { u.password = kelbo::HashPassword(u"mine"); }},
    };
    // Four fields give 9 scenarios per order.
    Run(table);
}

// A budget, whose filters are records of their own linked to it, so the filter rows are left out
// of the two unsaved orders.
TEST_F(EditedEntries, BudgetEditorWithItsFilters)
{
    using kelbo::TBudget;
    // Casts the TForm handed to the rows back to the budget editor.
    auto form_ = [](TForm& f) -> TFormEditBudget& { return dynamic_cast<TFormEditBudget&>(f); };
    // Copied, so the lambdas can capture plain values.
    const uint64_t money = euro, foodId = food, travelId = travel, booksId = books, account = checking;
    // False opens the budget editor on an existing budget.
    auto table = ForEditor<TBudget, TFormEditBudget>("budget",
        [](TFormEditBudget& e, uint64_t id) { e.Execute(false, id); });
    // A monthly budget of 400 with one include filter on Food. The "filter loaded" row works on
    // that filter.
    table.add = [money, foodId](TDataBase& db) {
        TBudget b;
        b.name = u"Household";
        b.currencyId = money;
        b.amount = 400;
        b.periodKind = kelbo::bpMonth;
        // No start day: the editor shows one of its own in the unticked field.
        b.hasStart = 0;
        kelbo::TBudgetFilter f;
        f.entryId = foodId;
        f.kind = kelbo::bfCategory;
        f.mode = kelbo::bfInclude;
        b.filters.push_back(f);
        return Add(db, b);
    };
    // Filters are gathered into a set, so their order does not count. Each is shown as its entry
    // id with "+" for include or "-" for exclude. Sorted as text, ids 12 and 7 give "12+,7+,".
    table.describe = [](const TBudget& b) {
        std::set<std::string> filters;
        for (const kelbo::TBudgetFilter& f : b.filters)
            filters.insert(std::to_string(f.entryId) + (f.mode == kelbo::bfExclude ? "-" : "+"));
        std::string shown;
        for (const std::string& f : filters)
            shown += f + ",";
        return "name=" + Text(b.name) + " comment=" + Text(b.comment) + " amount=" + Num(b.amount) +
               " period=" + std::to_string(b.periodKind) + " accumulate=" + std::to_string(b.accumulate) +
               " transfers=" + std::to_string(b.includeTransfers) + " loans=" + std::to_string(b.includeLoans) +
               " start=" + (b.hasStart ? std::to_string(b.startDay.value) : std::string("none")) +
               " end=" + (b.hasEnd ? std::to_string(b.endDay.value) : std::string("none")) + " filters=" + shown +
               Tags(b.tags) + Access(b);
    };
    // Appends an include filter of the given kind to the budget.
    auto addFilter = [](kelbo::TBudget& b, uint64_t entry, uint8_t kind) {
        kelbo::TBudgetFilter f;
        f.entryId = entry;
        f.kind = kind;
        f.mode = kelbo::bfInclude;
        b.filters.push_back(f);
    };
    // Twelve rows; the three whose names contain "filter" are treated as linked.
    table.fields = {
        {"the amount", [](TBudget& b) { b.amount = 450; }, [form_](TForm& f) { form_(f).EdValue->SetText(u"500.00"); },
         [](TBudget& b) { b.amount = 500; }},
        TypedText<TBudget>("the name", &TBudget::name, [form_](TForm& f) { return form_(f).EdName; }, u"House",
                           u"Home"),
        TypedText<TBudget>("the comment", &TBudget::comment, [form_](TForm& f) { return form_(f).EdComment; },
                           u"noted there", u"typed here"),
        {"the period", [](TBudget& b) { b.periodKind = kelbo::bpQuarter; },
         [form_](TForm& f) { form_(f).CBInterval->SetItemIndex(kelbo::bpYear); },
         [](TBudget& b) { b.periodKind = kelbo::bpYear; }},
        {"the start day",
         [](TBudget& b) {
             // The other copy gives the budget a start day 40 days back.
             b.hasStart = 1;
             b.startDay = ADate(ADate::Today() - 40);
         },
         [form_](TForm& f) {
             // Ticks the date field before setting the date, so the user's start day counts.
             form_(f).EdBeginDate->SetChecked(true);
             form_(f).EdBeginDate->SetDateTime(ADate(ADate::Today() - 20).ToDateTime());
         },
         [](TBudget& b) {
             // The user's start day is 20 days back.
             b.hasStart = 1;
             b.startDay = ADate(ADate::Today() - 20);
         }},
        {"the end day",
         [](TBudget& b) {
             b.hasEnd = 1;
             b.endDay = ADate(ADate::Today() + 40);
         },
         [form_](TForm& f) {
             // Ticks the end date field before setting the date, as for the start day.
             form_(f).EdEndDate->SetChecked(true);
             form_(f).EdEndDate->SetDateTime(ADate(ADate::Today() + 20).ToDateTime());
         },
         [](TBudget& b) {
             b.hasEnd = 1;
             b.endDay = ADate(ADate::Today() + 20);
         }},
        {"accumulate", [](TBudget& b) { b.accumulate = 1; },
         [form_](TForm& f) { form_(f).CBAccumulate->SetChecked(true); }, [](TBudget& b) { b.accumulate = 1; }},
        {"transfers", [](TBudget& b) { b.includeTransfers = 1; },
         [form_](TForm& f) { form_(f).CBTransfers->SetChecked(true); }, [](TBudget& b) { b.includeTransfers = 1; }},
        {"a filter", [addFilter, travelId](TBudget& b) { addFilter(b, travelId, kelbo::bfCategory); },
         [form_, booksId](TForm& f) {
             // Adds a Books category filter as the menu would, then refreshes the shown filter
             // lists.
             form_(f).AddFilterFromMenu(kelbo::bfCategory, kelbo::dkExpense, booksId);
             form_(f).FillFilterLists();
         },
         [addFilter, booksId](TBudget& b) { addFilter(b, booksId, kelbo::bfCategory); }},
        {"the filter loaded", [](TBudget& b) { b.filters[0].mode = kelbo::bfExclude; },
         [form_, foodId](TForm& f) {
             // Removes the loaded Food filter and refreshes the lists. The other copy meanwhile
             // switches that filter to exclude.
             form_(f).RemoveFilter(foodId);
             form_(f).FillFilterLists();
         },
         [foodId](TBudget& b) {
             // The user's version drops every filter on Food.
             std::erase_if(b.filters, [foodId](const kelbo::TBudgetFilter& f) { return f.entryId == foodId; });
         }},
        {"an account filter", [addFilter, account](TBudget& b) { addFilter(b, account, kelbo::bfAccount); },
         [](TForm&) {}, [](TBudget&) {}},
        {"the category", [travelId](TBudget& b) { b.tags.categoryId = travelId; },
         Classify<TFormEditBudget>(&TFormEditBudget::CategorySelector,
                                   [booksId](kelbo::TTaggedEntry& block) { block.categoryId = booksId; }),
         [booksId](TBudget& b) { b.tags.categoryId = booksId; }},
    };
    // Twelve fields give 25 scenarios per order.
    Run(table);
}

// The currencies window switches a currency shown or not from the copy its list
// holds: only that flag is stored, whatever another copy changed since the list was
// filled.
TEST_F(EditedEntries, TheCurrenciesWindowStoresOnlyTheFlagItSwitches)
{
    // The currency is added in its own step and saved, so the other copy finds it.
    TDataBase& db = GetDatabase();
    db.BeginUndoStep(kelbo::ukAdd);
    kelbo::TCurrency c;
    c.SetCode(u"CHF");
    c.name = u"Franc";
    c.decimals = 2;
    // Stored as "Franc" with 2 decimals, which is what the list will show when it is filled.
    const uint64_t id = Add(db, c);
    ASSERT_TRUE(form->SaveDatabase(true).Ok());
    // Owned by the main window; Execute below shows it modally.
    TObjectPtr<TFormCurrencies> window(new TFormCurrencies(form));
    // Runs while the currencies window is shown. The other copy renames the currency and changes
    // its decimals, the automatic save takes that in, and then the user switches the flag on the
    // list's older copy.
    hooks::AnswerModal([&](TForm& f) {
        auto& w = dynamic_cast<TFormCurrencies&>(f);
        hooks::DrainMessages();
        {
            // This writer lives only inside the block, for one change and one save.
            std::unique_ptr<TDataBase> other = OtherWriter();
            kelbo::TCurrency theirs = Stored<kelbo::TCurrency>(*other, id);
            theirs.name = u"Swiss franc";
            theirs.decimals = 3;
            other->BeginUndoStep(kelbo::ukEdit);
            std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<kelbo::TCurrency>(theirs);
            ASSERT_NE(other->StoreEntry(entry, kelbo::CurrentStamp()), 0u);
            int64_t stamp = 0;
            ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
        }
        // This window's automatic save takes the other copy's change in while the list stays as it
        // was filled.
        ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
        // The store already holds the other copy's name before the user acts.
        ASSERT_EQ(Stored<kelbo::TCurrency>(db, id).name, u"Swiss franc");
        bool found = false;
        // The entry is found by its old name, which the list still shows.
        for (int i = 0; i < w.LBCurrencies->Items().Count(); ++i)
            if (w.LBCurrencies->Items()[i] == u"Franc") {
                w.LBCurrencies->SetItemIndex(i);
                found = true;
            }
        ASSERT_TRUE(found) << "the list still shows the copy it was filled with";
        // Switches the shown flag of the selected currency; the test expects shown to be 0
        // afterwards.
        w.BtEnableClick();
        // Closes the window with OK, ending the modal run.
        w.SetModalResult(mrOk);
    });
    // Returns once the queued answer has set the modal result.
    window->Execute();
    // The flag comes from the list's switch, while the name and decimals stay as the other copy
    // stored them.
    const kelbo::TCurrency stored = Stored<kelbo::TCurrency>(db, id);
    EXPECT_EQ(stored.shown, 0) << "the flag switched";
    EXPECT_EQ(stored.name, u"Swiss franc");
    EXPECT_EQ(stored.decimals, 3);
}
