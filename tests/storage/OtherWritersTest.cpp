// Two writers of one database file (two windows of the program on it, or two
// installations exchanging change files): a change of an existing entry first takes in
// what the other writer saved and keeps the other writer's change in every field it
// left as read; where both changed one entry before either had seen the other's change
// the newer version is kept whole and the writer whose change gave way is told; Undo
// takes back only what its own step changed; a take-in keeps the undo and redo history.
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "services/DatabaseFiles.h"
#include "storage/EditedEntry.h"
#include "storage/StoredCopy.h"
#include "tests/support/DatabaseFixture.h"

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace kelbo;
using testing_support::DatabaseTest;
using TNotice = TCoreDB::TWriterNotice;
using TKind = TNotice::TKind;
namespace fs = std::filesystem;

namespace {

// A window of the program on the file, as the main window drives its store: the
// take-in before a change of the user's merges the file when another writer saved it,
// the save merges first, and what the store says is kept for the test to read.
class TWindow {
public:
    explicit TWindow(TDataBase& db) : db_(db)
    {
        known_ = GetFileStamp(db_.FileName());
        db_.SetTakeIn([this] {
            const int64_t stamp = GetFileStamp(db_.FileName());
            if (stamp != 0 && stamp != known_ && db_.MergeFile(db_.FileName()) == drDone)
                known_ = stamp;
        });
        db_.SetNoticeListener(this, [this](const std::vector<TNotice>& notices) {
            told.insert(told.end(), notices.begin(), notices.end());
        });
    }
    ~TWindow()
    {
        db_.SetTakeIn(nullptr);
        db_.SetNoticeListener(this, nullptr);
    }
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    int Save() { return db_.SaveMerging(known_, true); }
    // What the store said, as "kind:id" texts, and forgets it.
    std::vector<std::string> Told()
    {
        std::vector<std::string> out;
        for (const TNotice& n : told)
            out.push_back(std::to_string(static_cast<int>(n.kind)) + ":" + std::to_string(n.entry ? n.entry->Id() : 0));
        told.clear();
        return out;
    }
    std::vector<TNotice> told;

private:
    TDataBase& db_;
    int64_t known_ = 0;
};

std::string Told(TKind kind, uint64_t id) { return std::to_string(static_cast<int>(kind)) + ":" + std::to_string(id); }

struct TAccountFields {
    std::u16string name;
    std::u16string comment;
    double initial = 0;
    bool operator==(const TAccountFields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TAccountFields& f)
{
    return out << rtl::ToUtf8(f.name) << " / " << rtl::ToUtf8(f.comment) << " / " << f.initial;
}

TAccountFields FieldsOf(TDataBase& db, uint64_t id)
{
    TAccount a;
    if (!LoadStoredCopy(db, id, kAccountCode, kPartDirectories, a))
        return {u"(none)", {}, 0};
    return {a.name, a.comment, a.initialBalance};
}

// A change of one field of an account, as an edit makes it.
using TChange = std::function<void(TAccount&)>;
const TChange kRename = [](TAccount& a) { a.name = u"Renamed there"; };
const TChange kComment = [](TAccount& a) { a.comment = u"Comment here"; };
const TChange kBalance = [](TAccount& a) { a.initialBalance = 250; };

// Stores a changed copy of the stored account in a step of its own.
void Change(TDataBase& db, uint64_t id, const TChange& change)
{
    TAccount a;
    ASSERT_TRUE(LoadStoredCopy(db, id, kAccountCode, kPartDirectories, a));
    change(a);
    db.BeginUndoStep(ukEdit);
    std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
    ASSERT_EQ(db.StoreEntry(e, CurrentStamp()), id);
}

void Remove(TDataBase& db, uint64_t id)
{
    db.BeginUndoStep(ukDelete);
    ASSERT_TRUE(db.RemoveEntry(kPartDirectories, id));
}

} // namespace

class OtherWriters : public DatabaseTest {
protected:
    uint64_t account = 0;
    std::unique_ptr<TDataBase> other;

    void SetUp() override
    {
        DatabaseTest::SetUp();
        account = AddAccount(u"Checking", 0, 180);
        OpenOther();
    }
    // Saves this window's store and opens another window on the file.
    void OpenOther()
    {
        ASSERT_EQ(db.Save(), drDone);
        other = std::make_unique<TDataBase>();
        ASSERT_EQ(other->Open(path), drDone);
        ASSERT_TRUE(other->Login(0));
        db.ClearUndoHistory();
    }
    void Tick() { time.Clock().Advance(1000); }
};

// The other window saved a change before this one stores its own, and this one took
// nothing in meanwhile: each way this store changes an existing entry takes the
// other's save in first, and keeps the other's change in every field it left.
TEST_F(OtherWriters, AChangeSavedBeforeThisStoresIsKeptInTheFieldsThisLeft)
{
    struct TFlow {
        const char* name;
        // Changes the account's initial balance (and the field of `mine`, when set).
        std::function<void(TDataBase&, uint64_t, const TChange&)> store;
    };
    const TFlow flows[] = {
        {"a command's step read after it opened",
         [](TDataBase& db, uint64_t id, const TChange& mine) {
             TLazyUndoStep step(db, ukEdit);
             TAccount a;
             ASSERT_TRUE(LoadStoredCopy(db, id, kAccountCode, kPartDirectories, a));
             mine(a);
             step.Open();
             std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
             ASSERT_EQ(db.StoreEntry(e, CurrentStamp()), id);
         }},
        {"a copy read before the step opened",
         [](TDataBase& db, uint64_t id, const TChange& mine) { Change(db, id, mine); }},
        {"an editor's OK",
         [](TDataBase& db, uint64_t id, const TChange& mine) {
             // The editor read the entry before the other window saved; see below.
             (void)db;
             (void)id;
             (void)mine;
         }},
    };
    for (const TFlow& flow : flows) {
        for (const bool bothChangeOneField : {false, true}) {
            SCOPED_TRACE(std::string(flow.name) + (bothChangeOneField ? ", both change the balance" : ""));
            TWindow here(db);
            TWindow there(*other);
            Tick();
            const TAccountFields initial = FieldsOf(db, account);
            TAccount read;
            ASSERT_TRUE(LoadStoredCopy(db, account, kAccountCode, kPartDirectories, read));
            TEditedEntry edited(db);
            edited.KeepLoaded(read);

            // The other window changes the name (and the balance) and saves.
            Change(*other, account, [&](TAccount& a) {
                kRename(a);
                if (bothChangeOneField)
                    a.initialBalance = 999;
            });
            ASSERT_EQ(there.Save(), drDone);
            const TAccountFields theirs = FieldsOf(*other, account);
            Tick();

            // This window changes the balance, having taken nothing in.
            ASSERT_EQ(FieldsOf(db, account), initial);
            if (std::string(flow.name) == "an editor's OK") {
                TAccount mine = read;
                kBalance(mine);
                ASSERT_TRUE(edited.TakeStoredChanges(mine));
                db.BeginUndoStep(ukEdit);
                std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(mine);
                ASSERT_EQ(db.StoreEntry(e, CurrentStamp()), account);
            } else {
                flow.store(db, account, kBalance);
            }
            const TAccountFields expected{u"Renamed there", initial.comment, 250};
            EXPECT_EQ(FieldsOf(db, account), expected);
            // An editor's OK over a value the other window changed too says so.
            const bool overrode = bothChangeOneField && std::string(flow.name) == "an editor's OK";
            EXPECT_EQ(here.Told(), overrode ? std::vector<std::string>{Told(TKind::OverrodeOther, account)}
                                            : std::vector<std::string>{});
            // Undo takes back this window's change alone; Redo brings it back.
            db.Undo();
            EXPECT_EQ(FieldsOf(db, account), theirs);
            db.Redo();
            EXPECT_EQ(FieldsOf(db, account), expected);
            // Both windows and the file end with both changes.
            ASSERT_EQ(here.Save(), drDone);
            Tick();
            other->BeginUndoStep(ukEdit); // the other window's next change takes this save in
            other->DropUndoStep();
            EXPECT_EQ(FieldsOf(*other, account), expected);
            // Where both changed the balance, this window's value replaced the other's
            // after it had taken the other's in: a later change, not one made apart.
            EXPECT_TRUE(there.Told().empty());
            // Back to the start for the next case.
            Change(db, account, [&](TAccount& a) {
                a.name = initial.name;
                a.comment = initial.comment;
                a.initialBalance = initial.initial;
            });
            ASSERT_EQ(here.Save(), drDone);
            other->BeginUndoStep(ukEdit);
            other->DropUndoStep();
            db.ClearUndoHistory();
            other->ClearUndoHistory();
        }
    }
}

// Both windows change one entry before either has seen the other's change: the newer
// version is kept whole, as the file's rule says, and the window whose change gave way
// is told which entry; its Undo then leaves the other window's version as it is.
TEST_F(OtherWriters, AChangeThatGivesWayIsToldAndItsUndoLeavesTheOtherVersion)
{
    enum class Step { kRename, kComment, kBalance, kRemove, kNothing };
    const struct {
        const char* name;
        Step mine, theirs;
        bool theirsTakesMineInFirst; // the other window saw this one's change
        const char* told;           // what this window is told ("" nothing)
        bool stays;                 // the entry is there in the end
    } cases[] = {
        {"one field each", Step::kComment, Step::kRename, false, "change", true},
        {"the same field", Step::kBalance, Step::kBalance, false, "change", true},
        {"removed there after the change here", Step::kComment, Step::kRemove, false, "removed", false},
        {"changed there after the removal here", Step::kRemove, Step::kRename, false, "back", true},
        {"the other saw this change first", Step::kComment, Step::kRename, true, "", true},
        {"this change taken back before", Step::kNothing, Step::kRename, false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t id = AddAccount(u"Savings", 0, 100);
        OpenOther();
        TWindow here(db);
        TWindow there(*other);
        Tick();

        const auto apply = [&](TDataBase& store, Step step) {
            switch (step) {
            case Step::kRename: Change(store, id, kRename); break;
            case Step::kComment: Change(store, id, kComment); break;
            case Step::kBalance:
                Change(store, id, [&store, this](TAccount& a) { a.initialBalance = &store == &db ? 250 : 300; });
                break;
            case Step::kRemove: Remove(store, id); break;
            case Step::kNothing:
                Change(store, id, kComment);
                store.Undo();
                break;
            }
        };
        apply(db, c.mine);
        if (c.theirsTakesMineInFirst) {
            ASSERT_EQ(here.Save(), drDone);
        }
        Tick();
        apply(*other, c.theirs); // takes this window's save in first where there is one
        ASSERT_EQ(there.Save(), drDone);
        const TAccountFields theirs = FieldsOf(*other, id);
        Tick();

        // This window's next save takes the other's in.
        ASSERT_EQ(here.Save(), drDone);
        const std::string told = c.told;
        const std::vector<std::string> expectedTold =
            told.empty() ? std::vector<std::string>{}
                         : std::vector<std::string>{Told(told == "change"    ? TKind::ChangeYielded
                                                         : told == "removed" ? TKind::ChangeRemoved
                                                                             : TKind::RemovalYielded,
                                                         id)};
        EXPECT_EQ(here.Told(), expectedTold);
        EXPECT_EQ(db.EntryExists(id, kPartDirectories), c.stays);
        EXPECT_EQ(FieldsOf(db, id), theirs) << "the newer version, whole";
        // Undo takes back this window's step; what the other window made stays. Where
        // nothing of this window's is left to take back, Undo and Redo leave the entry
        // exactly as it is, its stamp too: a new one would make it outdo a change the
        // other window has made since without saving it yet.
        if (c.mine != Step::kNothing) {
            const auto stampNow = [&] {
                const TBaseEntry* e = db.FindEntry(id, kPartDirectories);
                return e ? e->Stamp() : 0;
            };
            const uint64_t stamp = stampNow();
            ASSERT_NE(db.CanUndo(), ukNone);
            db.Undo();
            const TAccountFields afterUndo = FieldsOf(db, id);
            if (c.theirsTakesMineInFirst) {
                EXPECT_EQ(afterUndo, (TAccountFields{u"Renamed there", u"", 100})) << "only this change goes";
            } else {
                EXPECT_EQ(afterUndo, theirs) << "nothing of this window's is left to take back";
                EXPECT_EQ(stampNow(), stamp) << "the entry stays as the other window left it";
            }
            db.Redo();
            EXPECT_EQ(FieldsOf(db, id), theirs);
            if (!c.theirsTakesMineInFirst) {
                EXPECT_EQ(stampNow(), stamp);
            }
        }
        EXPECT_TRUE(there.Told().empty());
        ASSERT_EQ(here.Save(), drDone);
    }
}

// Undo (and Redo) after the other window took this window's change in and changed the
// entry further: Undo takes back only what the other window left as the step left it,
// and where that leaves some of the step's change, or the other window's change of a
// field the step changed, in place of the entry as it was, the user is told which
// entry. Values worked out together (an account's balance and its currency, a
// transaction's amounts and second currency, a loan's terms, a schedule's rule, a
// budget's amount and currency, an event's dates) count as one: the other window's
// change of one keeps the step's change of another.
TEST_F(OtherWriters, UndoAndRedoTellWhatTheOtherWindowsVersionKeptFromComingBack)
{
    const uint64_t dollar = AddCurrency(u"USD", u"$");
    const uint64_t pound = AddCurrency(u"GBP", u"L");
    struct TEntryCase {
        const char* name;
        std::function<uint64_t()> add;
        int partition = kPartDirectories;
        // This window's change, the other window's (null: it removes the entry).
        std::function<void(TBaseEntry&)> mine, theirs;
        std::function<std::string(const TBaseEntry&)> describe;
        // The entry after Undo and after Redo, as described; whether each is told.
        std::string afterUndo, afterRedo;
        bool undoTold = false, redoTold = false;
    };
    const auto account = [](TBaseEntry& e) -> TAccount& { return static_cast<TAccount&>(e); };
    const auto describeAccount = [](const TBaseEntry& e) {
        const auto& a = static_cast<const TAccount&>(e);
        std::ostringstream out;
        out << rtl::ToUtf8(a.name) << " / " << rtl::ToUtf8(a.comment) << " / " << a.initialBalance << " "
            << "cur" << a.currencyId;
        return out.str();
    };
    const auto addAccount = [this, dollar] { return AddAccount(u"Checking", dollar, 180); };
    const std::string cur = "cur" + std::to_string(dollar), curThere = "cur" + std::to_string(pound);
    const std::vector<TEntryCase> cases = {
        {"an account's balance, the other its currency (one group)", addAccount, kPartDirectories,
         [&](TBaseEntry& e) { account(e).initialBalance = 250; },
         [&, pound](TBaseEntry& e) { account(e).currencyId = pound; }, describeAccount,
         "Checking /  / 250 " + curThere, "Checking /  / 180 " + curThere, true, true},
        {"an account's name, the other its comment", addAccount, kPartDirectories,
         [&](TBaseEntry& e) { account(e).name = u"Mine"; },
         [&](TBaseEntry& e) { account(e).comment = u"There"; }, describeAccount,
         "Checking / There / 180 " + cur, "Mine / There / 180 " + cur, false, false},
        {"an account's name, the other the same field", addAccount, kPartDirectories,
         [&](TBaseEntry& e) { account(e).name = u"Mine"; }, [&](TBaseEntry& e) { account(e).name = u"There"; },
         describeAccount, "There /  / 180 " + cur, "There /  / 180 " + cur, true, true},
        {"an account's name and balance, the other its currency: the name comes back", addAccount,
         kPartDirectories,
         [&](TBaseEntry& e) {
             account(e).name = u"Mine";
             account(e).initialBalance = 250;
         },
         [&, pound](TBaseEntry& e) { account(e).currencyId = pound; }, describeAccount,
         "Checking /  / 250 " + curThere, "Mine /  / 180 " + curThere, true, true},
        {"an account's name, the other sets it back", addAccount, kPartDirectories,
         [&](TBaseEntry& e) { account(e).name = u"Mine"; }, [&](TBaseEntry& e) { account(e).name = u"Checking"; },
         describeAccount, "Checking /  / 180 " + cur, "Mine /  / 180 " + cur, false, false},
        {"an account's name, the other removes the account", addAccount, kPartDirectories,
         [&](TBaseEntry& e) { account(e).name = u"Mine"; }, nullptr, describeAccount, "(removed)", "(removed)",
         true, true},
        {"a transaction's amount, the other its second currency (one group)",
         [this, dollar] {
             const uint64_t wallet = AddAccount(u"Wallet", dollar, 0);
             return AddTransaction(wallet, 0, 60, ADate(19800), u"Groceries");
         },
         kPartTransactions, [](TBaseEntry& e) { static_cast<TTransaction&>(e).sourceAmount = 70; },
         [pound](TBaseEntry& e) {
             auto& t = static_cast<TTransaction&>(e);
             t.currencyId = pound;
             t.currencyAmount = 50;
         },
         [](const TBaseEntry& e) {
             const auto& t = static_cast<const TTransaction&>(e);
             std::ostringstream out;
             out << t.sourceAmount << " " << t.currencyAmount;
             return out.str();
         },
         "70 50", "60 50", true, true},
        {"a loan's rate, the other its period (its terms)",
         [this, dollar] {
             TLoan l;
             l.name = u"Car";
             l.currencyId = dollar;
             l.amount = 12000;
             l.interestRate = 4.5;
             l.period = 12;
             return Add(l);
         },
         kPartDirectories, [](TBaseEntry& e) { static_cast<TLoan&>(e).interestRate = 5; },
         [](TBaseEntry& e) { static_cast<TLoan&>(e).period = 24; },
         [](const TBaseEntry& e) {
             const auto& l = static_cast<const TLoan&>(e);
             std::ostringstream out;
             out << l.interestRate << "% " << l.period;
             return out.str();
         },
         "5% 24", "4.5% 24", true, true},
        {"a schedule's interval, the other its weekdays (its rule)",
         [this, dollar] {
             TScheduledTransaction s;
             s.sourceAccountId = AddAccount(u"Rent account", dollar, 0);
             s.sourceAmount = s.targetAmount = 500;
             s.rule.kind = srRegular;
             s.rule.intervalOrDay = 7;
             s.rule.weekdays.fill(1);
             s.rule.startDay = ADate(19800);
             return Add(s);
         },
         kPartDirectories, [](TBaseEntry& e) { static_cast<TScheduledTransaction&>(e).rule.intervalOrDay = 14; },
         [](TBaseEntry& e) { static_cast<TScheduledTransaction&>(e).rule.weekdays[2] = 0; },
         [](const TBaseEntry& e) {
             const auto& s = static_cast<const TScheduledTransaction&>(e);
             return std::to_string(s.rule.intervalOrDay) + " " + std::to_string(s.rule.weekdays[2]);
         },
         "14 0", "7 0", true, true},
        {"a budget's amount, the other its currency",
         [this, dollar] {
             TBudget b;
             b.name = u"Food";
             b.currencyId = dollar;
             b.amount = 100;
             return Add(b);
         },
         kPartDirectories, [](TBaseEntry& e) { static_cast<TBudget&>(e).amount = 150; },
         [pound](TBaseEntry& e) { static_cast<TBudget&>(e).currencyId = pound; },
         [pound](const TBaseEntry& e) {
             const auto& b = static_cast<const TBudget&>(e);
             return std::to_string(static_cast<int>(b.amount)) + (b.currencyId == pound ? " GBP" : " USD");
         },
         "150 GBP", "100 GBP", true, true},
        {"an event's date, the other its second date",
         [this] {
             TEvent ev;
             ev.name = u"Dentist";
             ev.date = ev.secondDate = ADate(19800);
             return Add(ev);
         },
         kPartEvents, [](TBaseEntry& e) { static_cast<TEvent&>(e).date = ADate(19801); },
         [](TBaseEntry& e) { static_cast<TEvent&>(e).secondDate = ADate(19802); },
         [](const TBaseEntry& e) {
             const auto& ev = static_cast<const TEvent&>(e);
             return std::to_string(ev.date.value) + " " + std::to_string(ev.secondDate.value);
         },
         "19801 19802", "19800 19802", true, true},
    };
    const auto describe = [](TDataBase& store, const TEntryCase& c, uint64_t id) {
        const TBaseEntry* e = store.FindEntry(id, c.partition);
        if (!e)
            return std::string("(removed)");
        const std::unique_ptr<TBaseEntry> loaded = e->Clone();
        loaded->LoadTexts(store);
        return c.describe(*loaded);
    };
    const auto change = [](TDataBase& store, const TEntryCase& c, uint64_t id, bool mine) {
        const std::function<void(TBaseEntry&)>& how = mine ? c.mine : c.theirs;
        if (!how) {
            store.BeginUndoStep(ukDelete);
            ASSERT_TRUE(store.RemoveEntry(c.partition, id));
            return;
        }
        store.BeginUndoStep(ukEdit); // takes the other window's save in first
        const TBaseEntry* stored = store.FindEntry(id, c.partition);
        ASSERT_NE(stored, nullptr);
        std::unique_ptr<TBaseEntry> e = stored->Clone();
        e->LoadTexts(store);
        how(*e);
        ASSERT_EQ(store.StoreEntry(e, CurrentStamp()), id);
    };
    for (const TEntryCase& c : cases) {
        for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (redo ? ", Redo after Undo" : ", Undo"));
            const uint64_t id = c.add();
            ASSERT_NE(id, 0u);
            OpenOther();
            TWindow here(db);
            TWindow there(*other);
            const std::string initial = describe(db, c, id);
            Tick();
            change(db, c, id, true);
            ASSERT_EQ(here.Save(), drDone);
            if (redo) {
                db.Undo();
                ASSERT_EQ(describe(db, c, id), initial);
                ASSERT_EQ(here.Save(), drDone);
            }
            Tick();
            change(*other, c, id, false); // having taken this window's save in
            ASSERT_EQ(there.Save(), drDone);
            Tick();
            if (redo)
                db.Redo(); // takes the other window's save in first
            else
                db.Undo();
            EXPECT_EQ(describe(db, c, id), redo ? c.afterRedo : c.afterUndo);
            const bool told = redo ? c.redoTold : c.undoTold;
            EXPECT_EQ(here.Told(), told ? std::vector<std::string>{Told(redo ? TKind::RedoLeftOther
                                                                              : TKind::UndoLeftOther,
                                                                         id)}
                                        : std::vector<std::string>{});
            EXPECT_TRUE(there.Told().empty());
            // The file ends as this window shows the entry.
            ASSERT_EQ(here.Save(), drDone);
            TDataBase file;
            ASSERT_EQ(file.Open(path), drDone);
            ASSERT_TRUE(file.Login(0));
            EXPECT_EQ(describe(file, c, id), redo ? c.afterRedo : c.afterUndo) << "in the file";
        }
    }
}

// Where the other window had not taken the change in (both changed the entry before
// either saved), the change gave way to its version whole, which the take-in said
// where that version does not hold it: Undo leaves that version and says nothing more,
// also where the other window made the same value itself.
TEST_F(OtherWriters, UndoAfterAChangeThatGaveWaySaysNothingMore)
{
    const uint64_t pound = AddCurrency(u"GBP", u"L");
    const struct {
        const char* name;
        std::function<void(TAccount&)> theirs;
        TAccountFields afterUndo;
        bool undoTold;
    } cases[] = {
        {"the other changes the currency (the balance's group)", [pound](TAccount& a) { a.currencyId = pound; },
         {u"Savings", u"", 100}, false},
        {"the other changes the balance too", [](TAccount& a) { a.initialBalance = 300; }, {u"Savings", u"", 300},
         false},
        {"the other sets the same balance and a comment",
         [](TAccount& a) {
             a.initialBalance = 250;
             a.comment = u"There";
         },
         {u"Savings", u"There", 250}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t id = AddAccount(u"Savings", 0, 100);
        OpenOther();
        TWindow here(db);
        TWindow there(*other);
        Tick();
        Change(db, id, kBalance); // not saved
        Tick();
        Change(*other, id, c.theirs);
        ASSERT_EQ(there.Save(), drDone);
        Tick();
        ASSERT_EQ(here.Save(), drDone); // takes the other's newer version in
        here.Told();
        db.Undo();
        EXPECT_EQ(FieldsOf(db, id), c.afterUndo);
        EXPECT_EQ(here.Told(), c.undoTold ? std::vector<std::string>{Told(TKind::UndoLeftOther, id)}
                                          : std::vector<std::string>{});
        ASSERT_EQ(here.Save(), drDone);
    }
}

// The same between two installations, which exchange only change files: each side
// takes in the other's change file; the one whose change gave way is told, and only
// that one.
TEST_F(OtherWriters, InstallationsThatChangeOneEntryApartAreToldWhichGaveWay)
{
    const fs::path copyPath = dir / "elsewhere.kbf";
    fs::copy_file(fs::path(path), copyPath);
    TDataBase away;
    ASSERT_EQ(away.Open(copyPath.u16string()), drDone);
    ASSERT_TRUE(away.Login(0));
    TWindow here(db);
    TWindow there(away);
    db.journal.clear();
    away.journal.clear();

    Tick();
    Change(db, account, kComment);
    Tick();
    Change(away, account, kRename); // newer
    const std::u16string fromHere = (dir / "here.part").u16string();
    const std::u16string fromAway = (dir / "away.part").u16string();
    ASSERT_EQ(db.WritePartialFile(fromHere), drDone);
    ASSERT_EQ(away.WritePartialFile(fromAway), drDone);
    ASSERT_EQ(away.ReadPartialFile(fromHere), drDone);
    ASSERT_EQ(db.ReadPartialFile(fromAway), drDone);
    EXPECT_EQ(here.Told(), std::vector<std::string>{Told(TKind::ChangeYielded, account)});
    EXPECT_TRUE(there.Told().empty()) << "the newer change did not give way";
    EXPECT_EQ(FieldsOf(db, account), FieldsOf(away, account));
    EXPECT_EQ(FieldsOf(db, account).name, u"Renamed there");
    EXPECT_EQ(FieldsOf(db, account).comment, u"");
    db.Undo();
    EXPECT_EQ(FieldsOf(db, account).name, u"Renamed there") << "Undo leaves the other installation's version";
}

// A take-in that brings nothing new leaves the undo and redo history as it was; one
// that brings another writer's change keeps it too, and Redo then brings back only
// what the step changed.
TEST_F(OtherWriters, ATakeInKeepsTheUndoAndRedoHistory)
{
    const uint64_t second = AddAccount(u"Second", 0, 5);
    OpenOther();
    TWindow here(db);
    TWindow there(*other);
    Tick();
    Change(db, account, kBalance);
    ASSERT_EQ(here.Save(), drDone);
    db.Undo();
    ASSERT_EQ(db.CanRedo(), ukEdit);

    // The other window saves the file unchanged.
    Tick();
    other->BeginUndoStep(ukEdit);
    ASSERT_EQ(there.Save(), drDone);
    ASSERT_EQ(here.Save(), drDone);
    EXPECT_EQ(db.CanRedo(), ukEdit) << "nothing new";
    EXPECT_EQ(db.CanUndo(), ukNone);

    // It changes another entry, then the same entry in another field.
    Tick();
    Change(*other, second, kRename);
    ASSERT_EQ(there.Save(), drDone);
    ASSERT_EQ(here.Save(), drDone);
    EXPECT_EQ(FieldsOf(db, second).name, u"Renamed there");
    EXPECT_EQ(db.CanRedo(), ukEdit) << "another entry";
    Tick();
    Change(*other, account, kComment);
    ASSERT_EQ(there.Save(), drDone);
    db.Redo(); // takes the other's save in first
    EXPECT_EQ(FieldsOf(db, account), (TAccountFields{u"Checking", u"Comment here", 250}));
    db.Undo();
    EXPECT_EQ(FieldsOf(db, account), (TAccountFields{u"Checking", u"Comment here", 180}));
    EXPECT_TRUE(here.Told().empty());
}

// An edit whose entry another window removed while it was open stores it again, and the
// store says so; a change of an entry that the other window changed, read before the
// take-in, keeps that change where it left the fields.
TEST_F(OtherWriters, AnEditOfAnEntryRemovedMeanwhileStoresItAgainAndSaysSo)
{
    TWindow here(db);
    TWindow there(*other);
    // The account has its place in the accounts tree.
    db.SetSortOrder(account, 3, 0);
    ASSERT_EQ(here.Save(), drDone);
    Tick();
    TAccount read;
    ASSERT_TRUE(LoadStoredCopy(db, account, kAccountCode, kPartDirectories, read));
    ASSERT_EQ(read.position, 3u);
    TEditedEntry edited(db);
    edited.KeepLoaded(read);
    Tick();
    Remove(*other, account);
    ASSERT_EQ(there.Save(), drDone);
    Tick();
    TAccount mine = read;
    kBalance(mine);
    EXPECT_FALSE(edited.TakeStoredChanges(mine)) << "nothing stored to take from";
    EXPECT_FALSE(db.EntryExists(account, kPartDirectories)) << "the removal was taken in";
    EXPECT_TRUE(here.Told().empty()) << "nothing is said before it is stored";
    db.BeginUndoStep(ukEdit);
    std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(mine);
    ASSERT_EQ(db.StoreEntry(e, CurrentStamp()), account);
    EXPECT_EQ(here.Told(), std::vector<std::string>{Told(TKind::StoredAgain, account)});
    EXPECT_EQ(FieldsOf(db, account), (TAccountFields{u"Checking", u"", 250}));
    // It comes back at its place in the tree: its sort order went with it.
    std::vector<TSortOrder> orders;
    ASSERT_TRUE(db.GetSortOrders(orders, false));
    std::vector<std::pair<uint32_t, uint8_t>> places;
    for (const TSortOrder& order : orders)
        if (order.entryId == account)
            places.emplace_back(order.position, order.expanded);
    EXPECT_EQ(places, (std::vector<std::pair<uint32_t, uint8_t>>{{3u, 0}}));

    // A copy read before the step's take-in, of an entry the other window removed.
    ASSERT_EQ(here.Save(), drDone);
    const uint64_t second = AddAccount(u"Second", 0, 5);
    ASSERT_EQ(here.Save(), drDone);
    Tick();
    other->BeginUndoStep(ukEdit);
    other->DropUndoStep();
    Remove(*other, second);
    ASSERT_EQ(there.Save(), drDone);
    TAccount stale;
    ASSERT_TRUE(LoadStoredCopy(db, second, kAccountCode, kPartDirectories, stale));
    kBalance(stale);
    db.BeginUndoStep(ukEdit);
    std::unique_ptr<TBaseEntry> s = std::make_unique<TAccount>(stale);
    EXPECT_EQ(db.StoreEntry(s, CurrentStamp()), second);
    EXPECT_EQ(here.Told(), std::vector<std::string>{Told(TKind::StoredAgain, second)});
}

// Where the take-in runs: before the steps of a user's change, Undo and Redo, and a
// command's reading; never for a merge's or an import's own steps, within a take-in,
// or while held.
TEST_F(OtherWriters, TheTakeInRunsBeforeAUsersChangeOnly)
{
    int takeIns = 0;
    db.SetTakeIn([&] { ++takeIns; });
    const struct {
        const char* name;
        std::function<void()> run;
        int takes;
    } cases[] = {
        {"an add", [&] { db.BeginUndoStep(ukAdd); }, 1},
        {"an edit", [&] { db.BeginUndoStep(ukEdit); }, 1},
        {"a removal", [&] { db.BeginUndoStep(ukDelete); }, 1},
        {"a reconciliation", [&] { db.BeginUndoStep(ukReconciliation); }, 1},
        {"a command's step", [&] { TLazyUndoStep step(db, ukEdit); }, 1},
        {"Undo", [&] { db.Undo(); }, 1},
        {"Redo", [&] { db.Redo(); }, 1},
        {"an import's step", [&] { db.BeginUndoStep(ukImport); }, 0},
        {"held", [&] {
             const TCoreDB::TTakeInHeld held(db);
             db.BeginUndoStep(ukEdit);
         }, 0},
        {"a merge", [&] { ASSERT_EQ(db.MergeFile(path), drDone); }, 0},
        {"a step opened by the take-in itself", [&] {
             db.SetTakeIn([&] {
                 ++takeIns;
                 db.BeginUndoStep(ukEdit);
             });
             db.BeginUndoStep(ukEdit);
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        takeIns = 0;
        c.run();
        EXPECT_EQ(takeIns, c.takes);
    }
    db.SetTakeIn(nullptr);
}
