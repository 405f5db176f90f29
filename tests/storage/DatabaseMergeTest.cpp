#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "storage/RenamedIds.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/IdLanes.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

using namespace kelbo;
using testing_support::DatabaseTest;
using testing_support::DescribedTransactions;
using testing_support::StoreChangedTransaction;
namespace fs = std::filesystem;

class MergeTest : public DatabaseTest {
protected:
    // A second copy of the same database, opened from the saved file.
    std::unique_ptr<TDataBase> Copy()
    {
        EXPECT_EQ(db.Save(), drDone);
        const fs::path copyPath = dir / "copy.kbf";
        fs::copy_file(fs::path(path), copyPath, fs::copy_options::overwrite_existing);
        auto other = std::make_unique<TDataBase>();
        EXPECT_EQ(other->Open(copyPath.u16string()), drDone);
        EXPECT_TRUE(other->Login(0));
        other->journal.clear();
        return other;
    }
    std::u16string CopyPath() { return (dir / "copy.kbf").u16string(); }
    void Tick() { time.Clock().Advance(1000); }
    // Gives a stored account another name, as an edit does.
    static void Rename(TDataBase& store, uint64_t account, const std::u16string& name)
    {
        auto copy = std::make_unique<TAccount>(*static_cast<const TAccount*>(store.FindEntry(account, kPartDirectories)));
        copy->LoadTexts(store);
        copy->name = name;
        std::unique_ptr<TBaseEntry> e = std::move(copy);
        store.BeginUndoStep(ukEdit);
        ASSERT_NE(store.StoreEntry(e, CurrentStamp()), 0u);
    }
    static uint64_t TextIdOfName(TDataBase& store, uint64_t account)
    {
        return static_cast<const TAccount*>(store.FindEntry(account, kPartDirectories))->nameId;
    }
};

TEST_F(MergeTest, OwnFileRightAfterSavingChangesNothing)
{
    AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const auto before = Records(db);
    EXPECT_EQ(db.MergeFile(path), drDone);
    EXPECT_EQ(Records(db), before);
}

TEST_F(MergeTest, NewerStampsWinBothWays)
{
    const uint64_t kept = AddAccount(u"Kept", 0);
    const uint64_t removedThere = AddAccount(u"Removed there", 0);
    const uint64_t editedHere = AddAccount(u"Edited here", 0);
    auto other = Copy();

    Tick();
    other->BeginUndoStep(ukDelete);
    other->RemoveEntry(kPartDirectories, removedThere);
    const uint64_t addedThere = [&] {
        TAccount a;
        a.name = u"Added there";
        std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
        return other->AddEntry(e, 0, CurrentStamp());
    }();
    other->SetFirstDayOfWeek(6);
    ASSERT_EQ(other->Save(), drDone);

    Tick();
    auto edit = std::make_unique<TAccount>(*static_cast<const TAccount*>(db.FindEntry(editedHere, kPartDirectories)));
    edit->LoadTexts(db);
    edit->name = u"Edited here, later";
    std::unique_ptr<TBaseEntry> e = std::move(edit);
    db.StoreEntry(e, CurrentStamp());

    EXPECT_EQ(db.MergeFile(CopyPath()), drDone);
    EXPECT_TRUE(db.EntryExists(kept, kPartDirectories));
    EXPECT_FALSE(db.EntryExists(removedThere, kPartDirectories)) << "a newer tombstone removes";
    EXPECT_TRUE(db.EntryExists(addedThere, kPartDirectories));
    EXPECT_EQ(db.GetAccountName(editedHere), u"Edited here, later") << "the newer local edit stays";
    EXPECT_EQ(db.header.firstDayOfWeek, 6) << "newer header stamp";
    EXPECT_EQ(db.CanRedo(), ukNone) << "the merge's step discards the redo tail";
    db.Undo(); // undoes the local edit only; the merged changes stay
    EXPECT_TRUE(db.EntryExists(addedThere, kPartDirectories));
    EXPECT_FALSE(db.EntryExists(removedThere, kPartDirectories));
}

TEST_F(MergeTest, MergedChangesOfferNoUndo)
{
    auto other = Copy();
    Tick();
    TAccount a;
    a.name = u"From the other copy";
    std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
    other->AddEntry(e, 0, CurrentStamp());
    ASSERT_EQ(other->Save(), drDone);
    db.ClearUndoHistory();
    ASSERT_EQ(db.MergeFile(CopyPath()), drDone);
    EXPECT_EQ(db.CanUndo(), ukNone);
}

TEST_F(MergeTest, HeaderFieldsFollowTheirOwnStamps)
{
    auto other = Copy();
    db.SetFirstDayOfWeek(2);
    other->header.headerStamp = db.header.headerStamp; // equal: ours is kept
    other->header.firstDayOfWeek = 4;
    other->header.SetPasswordText(u"newer");           // but no newer password stamp
    ASSERT_EQ(other->Save(), drDone);
    EXPECT_EQ(db.MergeFile(CopyPath()), drDone);
    EXPECT_EQ(db.header.firstDayOfWeek, 2);
    EXPECT_FALSE(db.HasPassword(0)) << "a password comes only with a newer password stamp";

    Tick();
    ASSERT_TRUE(other->SetPassword(u"secret", u"hint"));
    ASSERT_EQ(other->Save(), drDone);
    EXPECT_EQ(db.MergeFile(CopyPath()), drDone);
    EXPECT_TRUE(db.CheckPassword(0, u"secret"));
    EXPECT_EQ(db.GetStringProperty(4), u"hint");
}

TEST_F(MergeTest, OtherDatabaseAndDamagedFilesChangeNothing)
{
    AddAccount(u"Mine", 0);
    const auto before = Records(db);
    const uint32_t step = db.UndoStepNumber();

    Tick(); // another database made a second later gets another id
    TDataBase stranger;
    const fs::path strangerPath = dir / "stranger.kbf";
    ASSERT_EQ(stranger.CreateNew(strangerPath.u16string()), drDone);
    EXPECT_EQ(db.MergeFile(strangerPath.u16string()), drOtherDatabase);
    EXPECT_EQ(db.UndoStepNumber(), step) << "no undo step opened";

    auto other = Copy();
    (void)other;
    std::vector<uint8_t> bytes;
    rtl::ReadFileBytes(fs::path(CopyPath()), bytes);
    bytes[bytes.size() - 10] ^= 0xFF;
    {
        rtl::TFileStream f;
        ASSERT_TRUE(f.Open(fs::path(CopyPath()), rtl::TFileStream::Mode::Create));
        f.Write(bytes.data(), bytes.size());
    }
    EXPECT_EQ(db.MergeFile(CopyPath()), drNotDatabase);
    EXPECT_EQ(db.MergeFile((dir / "none.kbf").u16string()), drCannotOpen);
    EXPECT_EQ(Records(db), before);
}

TEST_F(MergeTest, PartialFilesCarryChangesBetweenCopies)
{
    const uint64_t a = AddAccount(u"A", 0);
    const uint64_t b = AddAccount(u"B", 0);
    auto other = Copy();
    const fs::path part = dir / "changes.part";

    db.journal.clear();
    EXPECT_EQ(db.WritePartialFile(part.u16string()), drNothingToWrite);
    EXPECT_FALSE(fs::exists(part));

    Tick();
    const uint64_t c = AddAccount(u"C", 0);
    db.BeginUndoStep(ukDelete);
    db.RemoveEntry(kPartDirectories, a);
    db.SetStringProperty(0, u"Receipt no.");
    EXPECT_EQ(db.WritePartialFile(part.u16string()), drDone);
    EXPECT_TRUE(db.journal.empty());
    EXPECT_EQ(db.WritePartialFile(part.u16string()), drNothingToWrite);

    EXPECT_EQ(other->ReadPartialFile(part.u16string()), drDone);
    EXPECT_FALSE(other->EntryExists(a, kPartDirectories));
    EXPECT_TRUE(other->EntryExists(b, kPartDirectories));
    EXPECT_EQ(other->GetAccountName(c), u"C");
    EXPECT_EQ(other->GetStringProperty(0), u"Receipt no.");
    EXPECT_TRUE(other->journal.empty()) << "changes from files do not travel back";
    EXPECT_EQ(Records(*other), Records(db));

    // Reading the same file again changes nothing.
    EXPECT_EQ(other->ReadPartialFile(part.u16string()), drDone);
    EXPECT_EQ(Records(*other), Records(db));
}

TEST_F(MergeTest, PartialFileFaults)
{
    const fs::path part = dir / "x.part";
    AddAccount(u"pending", 0);
    const auto pending = db.journal;
    rtl::TFileStream::SetWriteFaultForTesting([](const fs::path&) { return true; });
    EXPECT_EQ(db.WritePartialFile(part.u16string()), drCannotOpen);
    rtl::TFileStream::SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(db.journal, pending) << "nothing pending is lost";
    EXPECT_FALSE(fs::exists(part));

    dir.Write("garbage.part", "this is not a zlib stream");
    EXPECT_EQ(db.ReadPartialFile((dir / "garbage.part").u16string()), drNotDatabase);
    EXPECT_EQ(db.ReadPartialFile((dir / "none.part").u16string()), drCannotOpen);

    Tick();
    TDataBase stranger;
    ASSERT_EQ(stranger.CreateNew((dir / "s.kbf").u16string()), drDone);
    ASSERT_EQ(stranger.Open((dir / "s.kbf").u16string()), drDone);
    stranger.Login(0);
    stranger.SetStringProperty(0, u"x");
    ASSERT_EQ(stranger.WritePartialFile(part.u16string()), drDone);
    EXPECT_EQ(db.ReadPartialFile(part.u16string()), drNotDatabase) << "another database";
}

TEST_F(MergeTest, RecordsFromAnotherDatabase)
{
    const uint64_t eur = AddCurrency(u"EUR", u"€");
    const uint64_t mine = AddAccount(u"Mine", eur);
    ASSERT_EQ(db.Save(), drDone);

    Tick();
    TDataBase source;
    const fs::path sourcePath = dir / "source.kbf";
    ASSERT_EQ(source.CreateNew(sourcePath.u16string()), drDone);
    ASSERT_EQ(source.Open(sourcePath.u16string()), drDone);
    source.Login(0);
    TUser intruder;
    intruder.name = u"Intruder";
    intruder.password = u"pw";
    std::unique_ptr<TBaseEntry> u = std::make_unique<TUser>(intruder);
    const uint64_t intruderId = source.AddEntry(u, 0, CurrentStamp());
    TAccount theirs;
    theirs.name = u"Theirs";
    theirs.SetAccess(0, 1, intruderId); // hidden, owned by a user this database lacks
    std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(theirs);
    const uint64_t theirsId = source.AddEntry(e, 0, CurrentStamp());
    // An entry with one of our ids, and a tombstone of another.
    TAccount clash;
    clash.name = u"Clash";
    e = std::make_unique<TAccount>(clash);
    source.AddEntry(e, mine, CurrentStamp() + 100000);
    source.RemoveEntry(kPartDirectories, eur);
    ASSERT_EQ(source.Save(), drDone);

    db.BeginUndoStep(ukImport);
    EXPECT_EQ(db.MergeRecordsFrom(sourcePath.u16string()), drDone);
    EXPECT_EQ(db.GetAccountName(theirsId), u"Theirs");
    EXPECT_EQ(db.FindEntry(theirsId, kPartDirectories)->Owner(), 0u) << "a foreign owner becomes the importer";
    EXPECT_FALSE(db.EntryExists(intruderId, kPartUsers)) << "users stay behind";
    EXPECT_EQ(db.GetAccountName(mine), u"Clash") << "an id both hold is decided by stamp: the file's is newer";
    EXPECT_TRUE(db.EntryExists(eur, kPartDirectories)) << "nothing removed it there";
    EXPECT_EQ(db.CanUndo(), ukImport);
    db.Undo();
    EXPECT_FALSE(db.EntryExists(theirsId, kPartDirectories));

    ASSERT_TRUE(db.Login(0));
    db.SetCurrentUser(5);
    EXPECT_EQ(db.MergeRecordsFrom(sourcePath.u16string()), drNotAdministrator);
}

// Importing a newer copy of the same database brings its changes in by stamp, as
// one undoable step, and says what it did; users and passwords stay behind.
TEST_F(MergeTest, ImportOfANewerCopyTakesItsChangesByStamp)
{
    const uint64_t changedThere = AddAccount(u"Changed there", 0);
    const uint64_t changedBoth = AddAccount(u"Changed on both", 0);
    const uint64_t removedThere = AddAccount(u"Removed there", 0);
    const uint64_t removedThenChangedHere = AddAccount(u"Removed there, changed here later", 0);
    const uint64_t untouched = AddAccount(u"Untouched", 0);
    const uint64_t anna = AddUser(u"Anna", u"anna-pw");
    const uint64_t paid = AddTransaction(changedThere, 0, 10, ADate(19800), u"Paid");
    ASSERT_TRUE(db.SetPassword(u"admin-pw", u""));
    const uint64_t textOfChanged = TextIdOfName(db, changedThere);
    auto other = Copy();

    Tick();
    Rename(*other, changedThere, u"Changed there, newer");
    Rename(*other, changedBoth, u"Changed there first");
    other->BeginUndoStep(ukDelete);
    ASSERT_TRUE(other->RemoveEntry(kPartDirectories, removedThere));
    ASSERT_TRUE(other->RemoveEntry(kPartDirectories, removedThenChangedHere));
    auto edited = std::make_unique<TTransaction>(*static_cast<const TTransaction*>(other->FindEntry(paid, kPartTransactions)));
    edited->LoadTexts(*other);
    edited->description = u"Paid, with a receipt";
    std::unique_ptr<TBaseEntry> e = std::move(edited);
    other->BeginUndoStep(ukEdit);
    ASSERT_NE(other->StoreEntry(e, CurrentStamp()), 0u);
    const uint64_t addedThere = [&] {
        TAccount a;
        a.name = u"Added there";
        std::unique_ptr<TBaseEntry> added = std::make_unique<TAccount>(a);
        other->BeginUndoStep(ukAdd);
        return other->AddEntry(added, 0, CurrentStamp());
    }();
    // Users and passwords of the file are not imported.
    ASSERT_TRUE(other->SetPassword(u"their-admin-pw", u""));
    ASSERT_TRUE(other->Login(anna));
    ASSERT_TRUE(other->SetPassword(u"their-anna-pw", u""));
    ASSERT_TRUE(other->Login(0));
    ASSERT_EQ(other->Save(), drDone);

    Tick();
    Rename(db, changedBoth, u"Changed here later");
    Rename(db, removedThenChangedHere, u"Changed here after the removal there");

    TEntryImportCounts counts;
    ASSERT_EQ(db.MergeRecordsFrom(CopyPath(), &counts), drDone);
    EXPECT_EQ(db.GetAccountName(changedThere), u"Changed there, newer");
    EXPECT_EQ(TextIdOfName(db, changedThere), textOfChanged) << "its text entry is replaced in place";
    EXPECT_EQ(db.GetAccountName(changedBoth), u"Changed here later") << "the newer entry here stays";
    EXPECT_FALSE(db.EntryExists(removedThere, kPartDirectories)) << "a newer removal removes";
    EXPECT_EQ(db.GetAccountName(removedThenChangedHere), u"Changed here after the removal there");
    EXPECT_EQ(db.GetAccountName(untouched), u"Untouched");
    EXPECT_EQ(db.GetAccountName(addedThere), u"Added there");
    std::u16string description;
    ASSERT_TRUE(db.GetString(static_cast<const TTransaction*>(db.FindEntry(paid, kPartTransactions))->descriptionId,
                             description));
    EXPECT_EQ(description, u"Paid, with a receipt");
    EXPECT_TRUE(db.CheckPassword(0, u"admin-pw"));
    EXPECT_TRUE(db.CheckPassword(anna, u"anna-pw"));
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.updated, 2u);
    EXPECT_EQ(counts.removed, 1u);
    for (const auto& [id, entry] : db.PartitionEntries(kPartTexts))
        EXPECT_NE(static_cast<const TStringEntry*>(entry.get())->text, u"Changed there") << "no text is left behind";

    // One step undoes the whole import; importing again finds nothing newer.
    EXPECT_EQ(db.CanUndo(), ukImport);
    db.Undo();
    EXPECT_EQ(db.GetAccountName(changedThere), u"Changed there");
    EXPECT_EQ(db.GetAccountName(removedThere), u"Removed there");
    EXPECT_FALSE(db.EntryExists(addedThere, kPartDirectories));
    ASSERT_TRUE(db.GetString(static_cast<const TTransaction*>(db.FindEntry(paid, kPartTransactions))->descriptionId,
                             description));
    EXPECT_EQ(description, u"Paid");
    EXPECT_EQ(db.CanUndo(), ukEdit);

    ASSERT_EQ(db.MergeRecordsFrom(CopyPath(), &counts), drDone);
    ASSERT_EQ(db.MergeRecordsFrom(CopyPath(), &counts), drDone);
    EXPECT_EQ(counts.added + counts.updated + counts.removed, 0u) << "a second import finds nothing newer";
}

namespace {

// Adds an entry as every writer of these tests does: the same seed, so two stores
// whose last ids are equal draw the same id for it at the same moment.
template <class T>
uint64_t AddDrawingTheSameId(TDataBase& store, T entry)
{
    testing_support::TIdLanes::DrawAgain(store);
    rtl::RandSeed(4242);
    std::unique_ptr<TBaseEntry> e = std::make_unique<T>(std::move(entry));
    store.BeginUndoStep(ukAdd);
    return store.AddEntry(e, 0, CurrentStamp());
}

TAccount AccountNamed(const std::u16string& name)
{
    TAccount a;
    a.name = name;
    return a;
}

uint64_t AddAccountDrawingTheSameId(TDataBase& store, const std::u16string& name)
{
    return AddDrawingTheSameId(store, AccountNamed(name));
}

// What one writer adds in one step: entries of several kinds that refer to each
// other, made with the same draws of the generator at the same moment as the other
// writer's, so that both issue the very same ids.
struct TWritersEntries {
    uint64_t user = 0, currency = 0, group = 0, category = 0, child = 0, account = 0, transaction = 0, split = 0,
             budget = 0, loan = 0, event = 0;
};

TWritersEntries AddEntriesOf(TDataBase& store, const std::u16string& who, uint64_t tag, uint64_t sharedCurrency)
{
    testing_support::TIdLanes::DrawAgain(store);
    rtl::RandSeed(4242);
    TWritersEntries made;
    store.BeginUndoStep(ukAdd);
    auto add = [&](auto entry) {
        std::unique_ptr<TBaseEntry> e = std::make_unique<decltype(entry)>(std::move(entry));
        return store.AddEntry(e, 0, CurrentStamp());
    };
    TUser user;
    user.name = u"User of " + who;
    made.user = add(user);
    TCurrency currency;
    currency.name = u"Currency of " + who;
    currency.SetCode(u"XW");
    made.currency = add(currency);
    EXPECT_TRUE(store.SetExRate(made.currency, sharedCurrency, 2.5));
    TAccGroup group;
    group.name = u"Group of " + who;
    group.currencyId = made.currency;
    made.group = add(group);
    TCategory category;
    category.name = u"Category of " + who;
    category.parentId = dkExpense;
    made.category = add(category);
    TCategory child;
    child.name = u"Child of " + who;
    child.parentId = made.category;
    made.child = add(child);
    TAccount account;
    account.name = u"Account of " + who;
    account.SetOwner(made.user);
    account.currencyId = made.currency;
    account.groupId = made.group;
    made.account = add(account);
    TTransaction t;
    t.sourceAccountId = made.account;
    t.sourceAmount = 5;
    t.date = ADate(19797);
    t.description = u"Bought by " + who;
    t.comment = u"Comment of " + who;
    t.tags.categoryId = made.category;
    t.tags.tagIds = {tag};
    made.transaction = store.AddTransaction(t);
    TSplit split;
    split.accountId = made.account;
    split.date = ADate(19797);
    split.description = u"Split of " + who;
    for (int i = 1; i <= 2; ++i) {
        TTransaction line;
        line.sourceAccountId = made.account;
        line.sourceAmount = i;
        line.description = u"Line " + rtl::UIntToText(i) + u" of " + who;
        line.tags.categoryId = made.category;
        split.lines.push_back(line);
    }
    EXPECT_TRUE(store.SaveSplit(split));
    for (const auto& [id, entry] : store.PartitionEntries(kPartDirectories))
        if (entry->ClassCode() == kSplitCode && id > made.transaction)
            made.split = id;
    TBudget budget;
    budget.name = u"Budget of " + who;
    budget.amount = 100;
    budget.periodKind = bpMonth;
    TBudgetFilter filter;
    filter.entryId = made.account;
    filter.kind = bfAccount;
    budget.filters.push_back(filter);
    budget.tags.categoryId = made.category;
    made.budget = store.AddBudget(budget);
    TLoan loan;
    loan.name = u"Loan of " + who;
    loan.accountId = made.account;
    loan.currencyId = made.currency;
    loan.amount = 1000;
    loan.date = ADate(19797);
    made.loan = store.SaveLoan(loan);
    TEvent event;
    event.name = u"Event of " + who;
    event.date = ADate(19797);
    event.tags.categoryId = made.category;
    made.event = store.AddEvent(event);
    return made;
}

// Finds, in a store, the entry of the class whose first text is the name.
template <class T>
const T* Named(TDataBase& store, int partition, uint32_t classCode, const std::u16string& name)
{
    const T* found = nullptr;
    for (const auto& [id, entry] : store.PartitionEntries(partition)) {
        if (entry->ClassCode() != classCode)
            continue;
        T copy(*static_cast<const T*>(entry.get()));
        copy.LoadTexts(store);
        bool match = false;
        if constexpr (requires(T& x) { x.description; })
            match = copy.description == name;
        else
            match = copy.name == name;
        if (match) {
            EXPECT_EQ(found, nullptr) << "one entry of that name";
            found = static_cast<const T*>(entry.get());
        }
    }
    return found;
}

// Every entry of a writer is in the store with its own texts and refers to that
// writer's other entries.
void ExpectEntriesOf(TDataBase& store, const std::u16string& who, uint64_t tag)
{
    SCOPED_TRACE(rtl::ToUtf8(who));
    const TUser* user = Named<TUser>(store, kPartUsers, kUserCode, u"User of " + who);
    const TCategory* category = Named<TCategory>(store, kPartDirectories, kCategoryCode, u"Category of " + who);
    const TCategory* child = Named<TCategory>(store, kPartDirectories, kCategoryCode, u"Child of " + who);
    const TAccount* account = Named<TAccount>(store, kPartDirectories, kAccountCode, u"Account of " + who);
    const TTransaction* t = Named<TTransaction>(store, kPartTransactions, kTransactionCode, u"Bought by " + who);
    const TSplit* split = Named<TSplit>(store, kPartDirectories, kSplitCode, u"Split of " + who);
    const TBudget* budget = Named<TBudget>(store, kPartDirectories, kBudgetCode, u"Budget of " + who);
    const TCurrency* currency = Named<TCurrency>(store, kPartDirectories, kCurrencyCode, u"Currency of " + who);
    const TAccGroup* group = Named<TAccGroup>(store, kPartDirectories, kAccGroupCode, u"Group of " + who);
    const TLoan* loan = Named<TLoan>(store, kPartDirectories, kLoanCode, u"Loan of " + who);
    const TEvent* event = Named<TEvent>(store, kPartEvents, kEventCode, u"Event of " + who);
    ASSERT_TRUE(user && category && child && account && t && split && budget && currency && group && loan && event);
    EXPECT_EQ(child->parentId, category->Id()) << "a child category stays under its own parent";
    EXPECT_EQ(account->Owner(), user->Id());
    EXPECT_EQ(account->currencyId, currency->Id());
    EXPECT_EQ(account->groupId, group->Id());
    EXPECT_EQ(group->currencyId, currency->Id());
    size_t rates = 0;
    for (const auto& [id, entry] : store.PartitionEntries(kPartRates))
        rates += static_cast<const TExRate*>(entry.get())->fromCurrencyId == currency->Id() ||
                 static_cast<const TExRate*>(entry.get())->toCurrencyId == currency->Id();
    EXPECT_EQ(rates, 1u);
    EXPECT_EQ(loan->accountId, account->Id());
    EXPECT_EQ(loan->currencyId, currency->Id());
    const TBaseEntry* opening = store.FindEntry(loan->openingTransactionId, kPartTransactions);
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(static_cast<const TTransaction*>(opening)->loanId, loan->Id());
    EXPECT_EQ(static_cast<const TTransaction*>(opening)->targetAccountId, account->Id());
    EXPECT_EQ(event->tags.categoryId, category->Id());
    EXPECT_EQ(t->sourceAccountId, account->Id());
    EXPECT_EQ(t->tags.categoryId, category->Id());
    TTransaction loaded = *t;
    loaded.LoadTexts(store);
    EXPECT_EQ(loaded.comment, u"Comment of " + who);
    EXPECT_EQ(loaded.tags.tagIds, std::vector<uint64_t>{tag});
    EXPECT_EQ(split->accountId, account->Id());
    TTransactions lines;
    store.GetLinkedTransactions(split->Id(), lines, true);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].description, u"Line " + rtl::UIntToText(i + 1) + u" of " + who);
        EXPECT_EQ(lines[i].sourceAccountId, account->Id());
        EXPECT_EQ(lines[i].tags.categoryId, category->Id());
    }
    TBudget b = *budget;
    b.LoadTexts(store);
    EXPECT_EQ(b.tags.categoryId, category->Id());
    ASSERT_EQ(b.filters.size(), 1u);
    EXPECT_EQ(b.filters[0].entryId, account->Id());
}

} // namespace

// Two writers of one file add entries at the same moment and draw the same ids.
// The second to save finds the first one's entries in the file under ids it issued
// itself: its own entries take fresh ids, everything that refers to them follows,
// and both writers' entries survive, each with its own texts.
TEST_F(MergeTest, TwoWritersThatIssueTheSameIdsKeepBothWritersEntries)
{
    const uint64_t euro = AddCurrency(u"EUR", u"€");
    AddAccount(u"Shared", euro);
    const uint64_t tag = AddCategory(u"Holiday", dkTags);
    ASSERT_EQ(db.Save(), drDone);
    TDataBase first, second;
    for (TDataBase* store : {&first, &second}) {
        ASSERT_EQ(store->Open(path), drDone);
        ASSERT_TRUE(store->Login(0));
    }

    const TWritersEntries theirs = AddEntriesOf(second, u"the second", tag, euro);
    // A string property set anew, whose text entry takes the same id in both
    // writers; the second writer's change is the newer one.
    constexpr int kHint = 4;
    ASSERT_EQ(second.stringSlots[kHint].textId, 0u);
    second.SetStringProperty(kHint, u"Property of the second");
    second.stringSlots[kHint].stamp += 5;
    int64_t secondStamp = 0;
    ASSERT_EQ(second.SaveMerging(secondStamp, true), drDone);
    // Another installation that holds the file as the second writer left it.
    const fs::path peerPath = dir / "peer.kbf";
    fs::copy_file(fs::path(path), peerPath);
    const TWritersEntries mine = AddEntriesOf(first, u"the first", tag, euro);
    first.SetStringProperty(kHint, u"Property of the first");
    ASSERT_EQ(first.stringSlots[kHint].textId, second.stringSlots[kHint].textId);
    ASSERT_EQ(mine.transaction, theirs.transaction) << "both writers issued the same ids";
    ASSERT_EQ(mine.account, theirs.account);
    ASSERT_EQ(mine.event, theirs.event);
    first.SetStringProperty(0, u"Receipt");
    first.FocusedAccountId = mine.account;
    int64_t firstStamp = 0;
    ASSERT_EQ(first.SaveMerging(firstStamp, true), drDone);

    TDataBase saved;
    ASSERT_EQ(saved.Open(path), drDone);
    ASSERT_TRUE(saved.Login(0));
    ExpectEntriesOf(saved, u"the first", tag);
    ExpectEntriesOf(saved, u"the second", tag);
    ExpectEntriesOf(first, u"the first", tag);
    ExpectEntriesOf(first, u"the second", tag);
    EXPECT_EQ(saved.GetStringProperty(0), u"Receipt");
    EXPECT_EQ(saved.GetStringProperty(kHint), u"Property of the second") << "the newer change, with its own text";
    EXPECT_EQ(first.GetStringProperty(kHint), u"Property of the second");
    const TAccount* myAccount = Named<TAccount>(first, kPartDirectories, kAccountCode, u"Account of the first");
    ASSERT_NE(myAccount, nullptr);
    EXPECT_NE(myAccount->Id(), theirs.account);
    EXPECT_EQ(first.FocusedAccountId, myAccount->Id()) << "the shared current values follow";
    EXPECT_EQ(saved.header.focusedAccount, myAccount->Id());

    // Synchronisation sends this writer's entries under their new ids, and none of
    // the other writer's.
    std::vector<uint64_t> theirIds = {theirs.user,    theirs.currency,    theirs.group, theirs.category,
                                      theirs.child,   theirs.account,     theirs.transaction, theirs.split,
                                      theirs.budget,  theirs.loan,        theirs.event};
    for (const auto& item : first.journal)
        EXPECT_EQ(std::count(theirIds.begin(), theirIds.end(), item.entryId), 0) << item.entryId;
    EXPECT_TRUE(std::any_of(first.journal.begin(), first.journal.end(),
                            [&](const auto& item) { return item.entryId == myAccount->Id(); }));
    TDataBase peer;
    ASSERT_EQ(peer.Open(peerPath.u16string()), drDone);
    ASSERT_TRUE(peer.Login(0));
    const fs::path part = dir / "changes.part";
    ASSERT_EQ(first.WritePartialFile(part.u16string()), drDone);
    ASSERT_EQ(peer.ReadPartialFile(part.u16string()), drDone);
    ExpectEntriesOf(peer, u"the first", tag);
    ExpectEntriesOf(peer, u"the second", tag);

    // Undo takes back this writer's own step, under the new ids; the other
    // writer's entries stay.
    ASSERT_EQ(first.CanUndo(), ukAdd);
    first.Undo();
    EXPECT_EQ(Named<TAccount>(first, kPartDirectories, kAccountCode, u"Account of the first"), nullptr);
    EXPECT_EQ(Named<TTransaction>(first, kPartTransactions, kTransactionCode, u"Bought by the first"), nullptr);
    ExpectEntriesOf(first, u"the second", tag);
}

// Once a writer saved, the entries of the file under the ids it issued are its own:
// merging the file again renames nothing.
TEST_F(MergeTest, AWritersOwnSavedEntriesAreNotRenamed)
{
    const uint64_t account = AddAccount(u"Mine", 0);
    const uint64_t tx = AddTransaction(account, 0, 3, ADate(19797), u"Mine too");
    int64_t stamp = 0;
    ASSERT_EQ(db.SaveMerging(stamp, true), drDone);
    const auto before = Records(db);
    stamp = 0;
    ASSERT_EQ(db.SaveMerging(stamp, true), drDone);
    EXPECT_EQ(Records(db), before);
    EXPECT_TRUE(db.EntryExists(tx, kPartTransactions));
    // Nor does merging a copy of the database from elsewhere (synchronisation's
    // full copy), which may well hold this writer's entries.
    const uint64_t later = AddAccount(u"Later", 0);
    ASSERT_EQ(db.SaveCopyTo(CopyPath()), drDone);
    ASSERT_EQ(db.MergeFile(CopyPath()), drDone);
    EXPECT_EQ(db.GetAccountName(later), u"Later");
}

// An entry this writer added and removed again before saving leaves a removal under
// an id the other writer gave its own entry: that removal takes the new id too, and
// the other writer's entry stays; undoing the removal brings this writer's back.
TEST_F(MergeTest, AnEntryAddedAndRemovedBeforeSavingLeavesTheOtherWritersEntry)
{
    ASSERT_EQ(db.Save(), drDone);
    TDataBase first, second;
    for (TDataBase* store : {&first, &second}) {
        ASSERT_EQ(store->Open(path), drDone);
        ASSERT_TRUE(store->Login(0));
    }
    const uint64_t theirs = AddAccountDrawingTheSameId(second, u"Theirs");
    int64_t stamp = 0;
    ASSERT_EQ(second.SaveMerging(stamp, true), drDone);
    const uint64_t mine = AddAccountDrawingTheSameId(first, u"Mine");
    ASSERT_EQ(mine, theirs);
    first.BeginUndoStep(ukDelete);
    ASSERT_TRUE(first.RemoveEntry(kPartDirectories, mine));
    stamp = 0;
    ASSERT_EQ(first.SaveMerging(stamp, true), drDone);

    TDataBase saved;
    ASSERT_EQ(saved.Open(path), drDone);
    ASSERT_TRUE(saved.Login(0));
    EXPECT_EQ(saved.GetAccountName(theirs), u"Theirs");
    EXPECT_EQ(first.GetAccountName(theirs), u"Theirs");
    ASSERT_EQ(first.CanUndo(), ukDelete);
    first.Undo();
    EXPECT_EQ(first.GetAccountName(theirs), u"Theirs");
    const TAccount* back = Named<TAccount>(first, kPartDirectories, kAccountCode, u"Mine");
    ASSERT_NE(back, nullptr) << "the undone removal brings this writer's entry back";
    EXPECT_NE(back->Id(), theirs);
}

namespace {

// Every stored entity of a store, by partition and id.
std::set<std::pair<int, uint64_t>> Ids(const TCoreDB& store)
{
    std::set<std::pair<int, uint64_t>> ids;
    for (int p = 0; p < kPartitionCount; ++p)
        for (const auto& [id, entry] : store.PartitionEntries(p))
            ids.emplace(p, id);
    return ids;
}

// The two ways an installation's changes reach another through the sync folder.
struct TSyncExchange {
    const char* name;
    std::function<int(TDataBase& from, const std::u16string& file)> send;
    std::function<int(TDataBase& to, const std::u16string& file)> take;
};
const TSyncExchange kSyncExchanges[] = {
    {"a change file", [](TDataBase& from, const std::u16string& file) { return from.WritePartialFile(file); },
     [](TDataBase& to, const std::u16string& file) { return to.ReadPartialFile(file); }},
    {"a full copy", [](TDataBase& from, const std::u16string& file) { return from.SaveCopyTo(file); },
     [](TDataBase& to, const std::u16string& file) { return to.MergeFile(file); }},
};

// Two installations of the database file, each with a copy of its own in the folder.
void OpenTwoInstallations(const std::u16string& file, const fs::path& folder, TDataBase& first, TDataBase& second)
{
    fs::create_directories(folder);
    for (auto [store, name] : {std::pair{&first, "first.kbf"}, std::pair{&second, "second.kbf"}}) {
        fs::copy_file(fs::path(file), folder / name);
        ASSERT_EQ(store->Open((folder / name).u16string()), drDone);
        ASSERT_TRUE(store->Login(0));
    }
}

} // namespace

// A record of the file that this store holds, or that it wrote into a file, is this
// store's own, whoever put it into the file: another copy of the program that took
// in this store's change file and saved first, or a copy saved elsewhere and put
// over the file. The next merging save renames nothing and holds every entry once,
// also when this store changed or removed the entry since.
TEST_F(MergeTest, ARecordThisStoreHoldsOrWroteIsItsOwnWhoeverPutItIntoTheFile)
{
    const uint64_t account = AddAccount(u"Cash", 0);
    int64_t known = 0;
    ASSERT_EQ(db.SaveMerging(known, true), drDone);
    const fs::path part = dir / "changes.part";
    struct Way {
        const char* name;
        std::function<void()> put;
    } ways[] = {
        {"another copy took in the change file and saved",
         [&] {
             ASSERT_EQ(db.WritePartialFile(part.u16string()), drDone);
             TDataBase other;
             ASSERT_EQ(other.Open(path), drDone);
             ASSERT_TRUE(other.Login(0));
             ASSERT_EQ(other.ReadPartialFile(part.u16string()), drDone);
             ASSERT_EQ(other.Save(), drDone);
         }},
        {"a copy saved elsewhere was put over the file",
         [&] {
             const fs::path copy = dir / "copy.kbf";
             ASSERT_EQ(db.SaveCopyTo(copy.u16string()), drDone);
             fs::copy_file(copy, fs::path(path), fs::copy_options::overwrite_existing);
         }},
    };
    enum class Then { Nothing, Change, Undo };
    const std::pair<Then, const char*> thens[] = {
        {Then::Nothing, "and nothing since"}, {Then::Change, "then changed here"}, {Then::Undo, "then undone here"}};
    int n = 0;
    for (const Way& way : ways) {
        for (const auto& [then, thenName] : thens) {
            SCOPED_TRACE(std::string(way.name) + " " + thenName);
            Tick();
            const std::u16string description = u"Paid " + rtl::IntToText(++n);
            const uint64_t tx = AddTransaction(account, 0, n, ADate(19797), description);
            const auto before = Ids(db);
            way.put();
            Tick();
            if (then == Then::Change) {
                TTransaction t = *static_cast<const TTransaction*>(db.FindEntry(tx, kPartTransactions));
                t.LoadTexts(db);
                t.sourceAmount = 100 + n;
                std::unique_ptr<TBaseEntry> e = std::make_unique<TTransaction>(t);
                db.BeginUndoStep(ukEdit);
                ASSERT_EQ(db.StoreEntry(e, CurrentStamp()), tx);
            } else if (then == Then::Undo) {
                ASSERT_EQ(db.CanUndo(), ukAdd);
                db.Undo();
            }
            ASSERT_EQ(db.SaveMerging(known, true), drDone);
            TDataBase saved;
            ASSERT_EQ(saved.Open(path), drDone);
            ASSERT_TRUE(saved.Login(0));
            for (TDataBase* store : {&db, &saved}) {
                EXPECT_EQ(DescribedTransactions(*store, description), then == Then::Undo ? 0u : 1u);
                EXPECT_EQ(store->EntryExists(tx, kPartTransactions), then != Then::Undo) << "under its own id";
                for (const auto& id : Ids(*store))
                    EXPECT_TRUE(before.count(id)) << "renamed or doubled: " << id.second;
            }
            if (then == Then::Change) {
                EXPECT_EQ(static_cast<const TTransaction*>(saved.FindEntry(tx, kPartTransactions))->sourceAmount,
                          100 + n);
            }
            EXPECT_EQ(Ids(saved), Ids(db));
        }
    }
}

// A copy saved onto the database's own file, under whatever name reaches it, is a
// save: what the store issued is its own there from then on.
TEST_F(MergeTest, ACopySavedOntoTheOpenFileIsASave)
{
    fs::create_directories(dir / "sub");
    fs::create_symlink(fs::path(path), dir / "link.kbf");
    const fs::path spellings[] = {fs::path(path), dir / "link.kbf", dir / "sub" / ".." / "home.kbf"};
    for (const fs::path& same : spellings) {
        SCOPED_TRACE(same.string());
        AddAccount(u"Account " + same.u16string(), 0);
        ASSERT_FALSE(db.IssuedIds().empty());
        ASSERT_EQ(db.SaveCopyTo(same.u16string()), drDone);
        EXPECT_TRUE(db.IssuedIds().empty());
        EXPECT_TRUE(fs::is_symlink(dir / "link.kbf")) << "a link stays a link";
    }
    // A copy elsewhere leaves them: another writer of the file may issue them too.
    AddAccount(u"Elsewhere", 0);
    ASSERT_EQ(db.SaveCopyTo(CopyPath()), drDone);
    EXPECT_FALSE(db.IssuedIds().empty());
    EXPECT_TRUE(db.UnsentIds().empty()) << "but they are sent";
}

// Two installations of one database add entries at the same moment and draw the
// same ids; synchronisation brings each one's entries to the other as a change file
// or as a full copy. The installation that had not sent its entries yet gives them
// fresh ids before it takes the other's in, everything of its own follows, and its
// change journal sends them under the new ids: both installations end with both
// writers' entries, each with its own texts and references.
TEST_F(MergeTest, InstallationsThatIssueTheSameIdsKeepBothEntriesThroughSynchronisation)
{
    const uint64_t euro = AddCurrency(u"EUR", u"€");
    AddAccount(u"Shared", euro);
    const uint64_t tag = AddCategory(u"Holiday", dkTags);
    ASSERT_EQ(db.Save(), drDone);
    int n = 0;
    for (const TSyncExchange& exchange : kSyncExchanges) {
        SCOPED_TRACE(exchange.name);
        const fs::path folder = dir / ("exchange" + std::to_string(++n));
        TDataBase first, second;
        ASSERT_NO_FATAL_FAILURE(OpenTwoInstallations(path, folder, first, second));
        first.journal.clear();
        second.journal.clear();
        const TWritersEntries theirs = AddEntriesOf(second, u"the second", tag, euro);
        const TWritersEntries mine = AddEntriesOf(first, u"the first", tag, euro);
        ASSERT_EQ(mine.transaction, theirs.transaction) << "both installations issued the same ids";
        ASSERT_EQ(mine.child, theirs.child);

        // The second sends first; the first has sent nothing yet.
        const std::u16string toFirst = (folder / "to-first").u16string();
        ASSERT_EQ(exchange.send(second, toFirst), drDone);
        ASSERT_EQ(exchange.take(first, toFirst), drDone);
        ExpectEntriesOf(first, u"the first", tag);
        ExpectEntriesOf(first, u"the second", tag);
        const TAccount* renamed = Named<TAccount>(first, kPartDirectories, kAccountCode, u"Account of the first");
        ASSERT_NE(renamed, nullptr);
        EXPECT_NE(renamed->Id(), theirs.account);
        const uint64_t renamedAccount = renamed->Id();

        // Back to the second, which renames nothing: what it sent is its own.
        const auto secondsIds = Ids(second);
        const std::u16string toSecond = (folder / "to-second").u16string();
        ASSERT_EQ(exchange.send(first, toSecond), drDone);
        ASSERT_EQ(exchange.take(second, toSecond), drDone);
        ExpectEntriesOf(second, u"the first", tag);
        ExpectEntriesOf(second, u"the second", tag);
        const TAccount* arrived = Named<TAccount>(second, kPartDirectories, kAccountCode, u"Account of the first");
        ASSERT_NE(arrived, nullptr);
        EXPECT_EQ(arrived->Id(), renamedAccount) << "under its new id";
        EXPECT_EQ(Named<TAccount>(second, kPartDirectories, kAccountCode, u"Account of the second")->Id(),
                  theirs.account);
        for (const auto& id : secondsIds)
            EXPECT_TRUE(second.EntryExists(id.second, id.first)) << "kept its own ids: " << id.second;
        EXPECT_EQ(Ids(first), Ids(second)) << "in step";
    }
}

// An entry this installation sent, which another installation took in and changed
// (or removed), comes back as that change: it is not taken for another
// installation's entry of the same id, whether or not this one saved its file since.
TEST_F(MergeTest, SentEntriesChangedElsewhereComeBackAsChanges)
{
    ASSERT_EQ(db.Save(), drDone);
    int n = 0;
    for (const TSyncExchange& exchange : kSyncExchanges) {
        SCOPED_TRACE(exchange.name);
        const fs::path folder = dir / ("sent" + std::to_string(++n));
        TDataBase first, second;
        ASSERT_NO_FATAL_FAILURE(OpenTwoInstallations(path, folder, first, second));
        first.BeginUndoStep(ukAdd);
        TAccount a;
        a.name = u"Mine";
        std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
        const uint64_t changed = first.AddEntry(e, 0, CurrentStamp());
        TAccount b;
        b.name = u"Mine too";
        e = std::make_unique<TAccount>(b);
        const uint64_t removed = first.AddEntry(e, 0, CurrentStamp());
        ASSERT_EQ(exchange.send(first, (folder / "to-second").u16string()), drDone);
        ASSERT_EQ(exchange.take(second, (folder / "to-second").u16string()), drDone);
        Tick();
        Rename(second, changed, u"Changed there");
        second.BeginUndoStep(ukDelete);
        ASSERT_TRUE(second.RemoveEntry(kPartDirectories, removed));
        ASSERT_EQ(exchange.send(second, (folder / "to-first").u16string()), drDone);
        const auto before = Ids(first);
        ASSERT_EQ(exchange.take(first, (folder / "to-first").u16string()), drDone);
        EXPECT_EQ(first.GetAccountName(changed), u"Changed there");
        EXPECT_FALSE(first.EntryExists(removed, kPartDirectories));
        EXPECT_EQ(Named<TAccount>(first, kPartDirectories, kAccountCode, u"Mine"), nullptr) << "not kept twice";
        EXPECT_EQ(Named<TAccount>(first, kPartDirectories, kAccountCode, u"Mine too"), nullptr);
        for (const auto& id : Ids(first))
            EXPECT_TRUE(before.count(id)) << "renamed: " << id.second;
    }
}

// Another window of the program on the same file (or another installation that
// shares it) takes this store's new transaction from its change file or from a copy
// it saved elsewhere, changes it, reconciles it, removes it or leaves it, and saves
// the file first. Whatever this store wrote out may have been taken and changed so:
// the merging save here takes the file's record as a change of the entry, not as
// another writer's entry of the same id. One entry under its own id stays, the newer
// version, or none after the removal; a change made here after theirs is the newer.
TEST_F(MergeTest, AnEntryAnotherWindowTookAndChangedOrRemovedStaysOneEntry)
{
    const uint64_t account = AddAccount(u"Cash", 0);
    int64_t known = 0;
    ASSERT_EQ(db.SaveMerging(known, true), drDone);
    enum class There { Leave, Change, Reconcile, Remove };
    const std::pair<There, const char*> theres[] = {{There::Leave, "left there"},
                                                    {There::Change, "its amount changed there"},
                                                    {There::Reconcile, "reconciled there"},
                                                    {There::Remove, "removed there"}};
    int n = 0;
    for (const TSyncExchange& exchange : kSyncExchanges) {
        for (const auto& [there, thereName] : theres) {
            for (bool changedHereLater : {false, true}) {
                SCOPED_TRACE(std::string("taken from ") + exchange.name + ", " + thereName +
                             (changedHereLater ? ", then changed here" : ""));
                Tick();
                const std::u16string description = u"Typed " + rtl::IntToText(++n);
                const uint64_t tx = AddTransaction(account, 0, n, ADate(19797), description);
                const auto before = Ids(db);
                const std::u16string carrier = (dir / ("carrier" + std::to_string(n))).u16string();
                ASSERT_EQ(exchange.send(db, carrier), drDone);

                TDataBase other;
                ASSERT_EQ(other.Open(path), drDone);
                ASSERT_TRUE(other.Login(0));
                ASSERT_EQ(exchange.take(other, carrier), drDone);
                ASSERT_EQ(DescribedTransactions(other, description), 1u);
                Tick();
                if (there == There::Change) {
                    StoreChangedTransaction(other, tx,
                                            [n](TTransaction& t) { t.sourceAmount = t.targetAmount = 100 + n; });
                } else if (there == There::Reconcile) {
                    StoreChangedTransaction(other, tx, [](TTransaction& t) { t.status = tsReconciled; });
                } else if (there == There::Remove) {
                    other.BeginUndoStep(ukDelete);
                    ASSERT_TRUE(other.RemoveEntry(kPartTransactions, tx));
                }
                int64_t theirs = 0;
                ASSERT_EQ(other.SaveMerging(theirs, true), drDone);
                if (changedHereLater) {
                    Tick();
                    StoreChangedTransaction(db, tx,
                                            [n](TTransaction& t) { t.sourceAmount = t.targetAmount = 200 + n; });
                }

                ASSERT_EQ(db.SaveMerging(known, true), drDone);
                TDataBase saved;
                ASSERT_EQ(saved.Open(path), drDone);
                ASSERT_TRUE(saved.Login(0));
                const bool kept = there != There::Remove || changedHereLater;
                const double amount = changedHereLater ? 200 + n : there == There::Change ? 100 + n : n;
                const uint8_t status = there == There::Reconcile && !changedHereLater ? tsReconciled : tsCleared;
                for (TDataBase* store : {&db, &saved}) {
                    SCOPED_TRACE(store == &db ? "in the store" : "in the file");
                    EXPECT_EQ(DescribedTransactions(*store, description), kept ? 1u : 0u);
                    const auto* t = static_cast<const TTransaction*>(store->FindEntry(tx, kPartTransactions));
                    ASSERT_EQ(t != nullptr, kept) << "under its own id";
                    if (t) {
                        EXPECT_EQ(t->sourceAmount, amount) << "the newer version";
                        EXPECT_EQ(t->status, status);
                    }
                    for (const auto& id : Ids(*store))
                        EXPECT_TRUE(before.count(id)) << "renamed or doubled: " << id.second;
                }
                EXPECT_EQ(Ids(saved), Ids(db));
            }
        }
    }
}

namespace {

// The split's lines as its editor gets them, changed by `change`, saved as the editor
// saves them.
void EditSplit(TDataBase& store, uint64_t splitId, const std::function<void(TSplit&)>& change)
{
    const auto* stored = dynamic_cast<const TSplit*>(store.FindEntry(splitId, kPartDirectories));
    ASSERT_NE(stored, nullptr);
    TSplit split(*stored);
    split.LoadTexts(store);
    store.GetLinkedTransactions(splitId, split.lines, true);
    change(split);
    store.BeginUndoStep(ukEdit);
    ASSERT_TRUE(store.SaveSplit(split));
}

} // namespace

// A split is saved with its lines; a line still in the list keeps its id. So when two
// windows on one file both save the split, each line is one entry, the newer version
// kept: the lines are never doubled, whether the windows changed one line, other
// lines, the split's status, or added or removed a line. A window that saves the split
// from a copy taken before the other's change, without having taken that change in,
// stores only what it changed: the other's change of a line it left (a line's amount,
// the status, a removal) stays.
TEST_F(MergeTest, ASplitSavedInTwoWindowsKeepsOneSetOfLines)
{
    const uint64_t account = AddAccount(u"Cash", 0);
    // kSave: saved as loaded, nothing changed (an editor confirmed unchanged).
    enum Edit { kNone, kSave, kLine1, kLine2, kReconcile, kRemoveLine3, kAddLine };
    const auto apply = [](Edit edit, TSplit& split) {
        switch (edit) {
        case kNone:
        case kSave: break;
        case kLine1: split.lines[0].sourceAmount = 11; break;
        case kLine2: split.lines[1].sourceAmount = 22; break;
        case kReconcile: split.status = tsReconciled; break;
        case kRemoveLine3: split.lines.pop_back(); break;
        case kAddLine: {
            TTransaction line = split.lines[0];
            line.SetId(0);
            line.sourceAmount = 4;
            split.lines.push_back(line);
            break;
        }
        }
    };
    const struct {
        const char* what;
        Edit there, here; // there saves first; here saves its own edit later
        std::vector<double> lines;
        std::vector<uint8_t> status; // one for all lines, or each line's
    } cases[] = {
        {"a line changed there, nothing here", kLine2, kNone, {1, 22, 3}, {tsCleared}},
        {"a line changed there, the same line here", kLine2, kLine2, {1, 22, 3}, {tsCleared}},
        {"a line changed there, another line here: each line's newer version", kLine2, kLine1, {11, 22, 3}, {tsCleared}},
        {"a line changed there, reconciled here", kLine2, kReconcile, {1, 2, 3}, {tsReconciled}},
        // The line changed here carries the split's status as this store knew it.
        {"reconciled there, a line changed here", kReconcile, kLine1, {11, 2, 3},
         {tsCleared, tsReconciled, tsReconciled}},
        {"a line removed there, a line changed here", kRemoveLine3, kLine1, {11, 2}, {tsCleared}},
        {"a line removed there, nothing here", kRemoveLine3, kNone, {1, 2}, {tsCleared}},
        {"a line changed there, saved unchanged here", kLine2, kSave, {1, 22, 3}, {tsCleared}},
        {"reconciled there, saved unchanged here", kReconcile, kSave, {1, 2, 3}, {tsReconciled}},
        {"a line removed there, saved unchanged here", kRemoveLine3, kSave, {1, 2}, {tsCleared}},
        {"a line added there, a line changed here", kAddLine, kLine1, {11, 2, 3, 4}, {tsCleared}},
        {"a line added there, nothing here", kAddLine, kNone, {1, 2, 3, 4}, {tsCleared}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string description = u"Split " + rtl::IntToText(++n);
        TSplit split;
        split.accountId = account;
        split.date = ADate(19797);
        split.description = description;
        for (int i = 1; i <= 3; ++i) {
            TTransaction line;
            line.sourceAccountId = account;
            line.sourceAmount = i;
            split.lines.push_back(line);
        }
        Tick();
        db.BeginUndoStep(ukAdd);
        ASSERT_TRUE(db.SaveSplit(split));
        uint64_t splitId = 0;
        for (const auto& [id, entry] : db.PartitionEntries(kPartDirectories))
            if (entry->ClassCode() == kSplitCode && id > splitId)
                splitId = id; // the newest split: this one
        int64_t known = 0;
        ASSERT_EQ(db.SaveMerging(known, true), drDone);

        TDataBase other;
        ASSERT_EQ(other.Open(path), drDone);
        ASSERT_TRUE(other.Login(0));
        Tick();
        if (c.there != kNone)
            EditSplit(other, splitId, [&](TSplit& s) { apply(c.there, s); });
        int64_t theirs = 0;
        ASSERT_EQ(other.SaveMerging(theirs, true), drDone);
        Tick();
        if (c.here != kNone)
            EditSplit(db, splitId, [&](TSplit& s) { apply(c.here, s); });
        ASSERT_EQ(db.SaveMerging(known, true), drDone);

        TDataBase saved;
        ASSERT_EQ(saved.Open(path), drDone);
        ASSERT_TRUE(saved.Login(0));
        for (TDataBase* store : {&db, &saved}) {
            SCOPED_TRACE(store == &db ? "in the store" : "in the file");
            TTransactions lines;
            store->GetLinkedTransactions(splitId, lines, false);
            std::vector<double> amounts;
            for (size_t i = 0; i < lines.size(); ++i) {
                amounts.push_back(lines[i].sourceAmount);
                EXPECT_EQ(lines[i].status, c.status[c.status.size() == 1 ? 0 : i]);
            }
            EXPECT_EQ(amounts, c.lines);
        }
    }
}

namespace {

// The names of the accounts and categories of a store that the flows below made.
std::multiset<std::u16string> NamesOfFlows(TDataBase& store)
{
    std::multiset<std::u16string> names;
    for (const auto& [id, entry] : store.PartitionEntries(kPartDirectories)) {
        std::u16string name;
        if (entry->ClassCode() == kAccountCode)
            name = store.GetAccountName(id);
        else if (entry->ClassCode() == kCategoryCode)
            name = store.GetCategoryName(id);
        if (name == u"Mine" || name == u"Theirs" || name == u"Changed there")
            names.insert(name);
    }
    return names;
}

} // namespace

// Whether a record under an id this store issued is another writer's entry (a clash:
// this store's entry takes a fresh id and both stay) or a change of this store's
// entry (the newer stamp wins, a newer removal removes), over the flows of one user,
// two windows on one file and two installations. An entry this store has written
// where others can take it (its file, a copy, a change file) may have been taken and
// changed: a record of its class under its id, newer than what this store wrote
// first, is a change. A record under an id written nowhere yet, of another class, or
// not newer than the first version this store wrote (no change is) is another
// writer's, also after both wrote it out.
TEST_F(MergeTest, ARecordUnderAnIdThisStoreIssuedIsAClashOrAChangeByTheFlow)
{
    ASSERT_EQ(db.Save(), drDone);
    using TFlow = std::function<void(TDataBase& first, TDataBase& second, const fs::path& folder)>;
    const auto saveBoth = [](TDataBase& first, TDataBase& second) {
        int64_t stamp = 0;
        ASSERT_EQ(second.SaveMerging(stamp, true), drDone);
        stamp = 0;
        ASSERT_EQ(first.SaveMerging(stamp, true), drDone);
    };
    // The first store adds its entry "Mine" and sends it; the second takes it in,
    // then renames it "Changed there" or removes it.
    const auto tookAndChanged = [this](TDataBase& from, TDataBase& to, const TSyncExchange& exchange,
                                       const fs::path& folder, bool remove) {
        const uint64_t mine = AddDrawingTheSameId(from, AccountNamed(u"Mine"));
        ASSERT_EQ(exchange.send(from, (folder / "out").u16string()), drDone);
        ASSERT_EQ(exchange.take(to, (folder / "out").u16string()), drDone);
        Tick();
        if (remove) {
            to.BeginUndoStep(ukDelete);
            ASSERT_TRUE(to.RemoveEntry(kPartDirectories, mine));
        } else {
            Rename(to, mine, u"Changed there");
        }
    };
    struct Flow {
        const char* name;
        bool installations; // two installations with files of their own, else two windows on one file
        TFlow run;
        std::multiset<std::u16string> names; // the flows' entries in the first store at the end
        bool mineRenamed;
    };
    const Flow flows[] = {
        {"one window: its own change file comes back, then it saves", false,
         [](TDataBase& first, TDataBase&, const fs::path& folder) {
             AddDrawingTheSameId(first, AccountNamed(u"Mine"));
             ASSERT_EQ(first.WritePartialFile((folder / "out").u16string()), drDone);
             ASSERT_EQ(first.ReadPartialFile((folder / "out").u16string()), drDone);
             int64_t stamp = 0;
             ASSERT_EQ(first.SaveMerging(stamp, true), drDone);
         },
         {u"Mine"}, false},
        {"two windows draw one id before either wrote it out", false,
         [&](TDataBase& first, TDataBase& second, const fs::path&) {
             AddDrawingTheSameId(second, AccountNamed(u"Theirs"));
             AddDrawingTheSameId(first, AccountNamed(u"Mine"));
             saveBoth(first, second);
         },
         {u"Mine", u"Theirs"}, true},
        {"two windows draw one id of another class after this one wrote it into a change file", false,
         [&](TDataBase& first, TDataBase& second, const fs::path& folder) {
             AddDrawingTheSameId(first, AccountNamed(u"Mine"));
             ASSERT_EQ(first.WritePartialFile((folder / "out").u16string()), drDone);
             TCategory category;
             category.name = u"Theirs";
             category.parentId = dkExpense;
             AddDrawingTheSameId(second, category);
             saveBoth(first, second);
         },
         {u"Mine", u"Theirs"}, true},
        {"two windows draw one id of one class after this one wrote it into a change file", false,
         [&](TDataBase& first, TDataBase& second, const fs::path& folder) {
             AddDrawingTheSameId(first, AccountNamed(u"Mine"));
             ASSERT_EQ(first.WritePartialFile((folder / "out").u16string()), drDone);
             AddDrawingTheSameId(second, AccountNamed(u"Theirs"));
             saveBoth(first, second);
         },
         {u"Mine", u"Theirs"}, true},
        {"two windows: the other took the change file, changed the entry and saved", false,
         [&](TDataBase& first, TDataBase& second, const fs::path& folder) {
             tookAndChanged(first, second, kSyncExchanges[0], folder, false);
             saveBoth(first, second);
         },
         {u"Changed there"}, false},
        {"two windows: the other took a copy saved elsewhere, removed the entry and saved", false,
         [&](TDataBase& first, TDataBase& second, const fs::path& folder) {
             tookAndChanged(first, second, kSyncExchanges[1], folder, true);
             saveBoth(first, second);
         },
         {}, false},
        {"two installations draw one id before either sent it", true,
         [](TDataBase& first, TDataBase& second, const fs::path& folder) {
             AddDrawingTheSameId(second, AccountNamed(u"Theirs"));
             ASSERT_EQ(second.WritePartialFile((folder / "in").u16string()), drDone);
             AddDrawingTheSameId(first, AccountNamed(u"Mine"));
             ASSERT_EQ(first.ReadPartialFile((folder / "in").u16string()), drDone);
         },
         {u"Mine", u"Theirs"}, true},
        {"two installations draw one id and both send it before either takes the other's", true,
         [](TDataBase& first, TDataBase& second, const fs::path& folder) {
             AddDrawingTheSameId(second, AccountNamed(u"Theirs"));
             ASSERT_EQ(second.WritePartialFile((folder / "in").u16string()), drDone);
             AddDrawingTheSameId(first, AccountNamed(u"Mine"));
             ASSERT_EQ(first.WritePartialFile((folder / "out").u16string()), drDone);
             ASSERT_EQ(first.ReadPartialFile((folder / "in").u16string()), drDone);
         },
         {u"Mine", u"Theirs"}, true},
        {"two installations: the other took the change file, changed the entry and sent it back", true,
         [&](TDataBase& first, TDataBase& second, const fs::path& folder) {
             tookAndChanged(first, second, kSyncExchanges[0], folder, false);
             ASSERT_EQ(second.WritePartialFile((folder / "in").u16string()), drDone);
             ASSERT_EQ(first.ReadPartialFile((folder / "in").u16string()), drDone);
         },
         {u"Changed there"}, false},
        {"two installations: the other took the full copy, removed the entry and sent its copy back", true,
         [&](TDataBase& first, TDataBase& second, const fs::path& folder) {
             tookAndChanged(first, second, kSyncExchanges[1], folder, true);
             ASSERT_EQ(second.SaveCopyTo((folder / "in.kbf").u16string()), drDone);
             ASSERT_EQ(first.MergeFile((folder / "in.kbf").u16string()), drDone);
         },
         {}, false},
    };
    int n = 0;
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        Tick();
        const fs::path folder = dir / ("flow" + std::to_string(++n));
        fs::create_directories(folder);
        TDataBase first, second;
        if (flow.installations) {
            ASSERT_NO_FATAL_FAILURE(OpenTwoInstallations(path, folder, first, second));
        } else {
            for (TDataBase* store : {&first, &second}) {
                ASSERT_EQ(store->Open(path), drDone);
                ASSERT_TRUE(store->Login(0));
            }
        }
        const uint64_t drawn = [&] {
            TDataBase probe; // the id both stores draw next
            EXPECT_EQ(probe.Open(path), drDone);
            EXPECT_TRUE(probe.Login(0));
            return AddDrawingTheSameId(probe, AccountNamed(u"Probe"));
        }();
        // The entries of the flows before stay as they are.
        const std::multiset<std::u16string> earlier = NamesOfFlows(first);
        const auto namesOfThisFlow = [&earlier](TDataBase& store) {
            std::multiset<std::u16string> names = NamesOfFlows(store);
            for (const std::u16string& name : earlier) {
                const auto it = names.find(name);
                EXPECT_NE(it, names.end()) << rtl::ToUtf8(name);
                if (it != names.end())
                    names.erase(it);
            }
            return names;
        };
        ASSERT_NO_FATAL_FAILURE(flow.run(first, second, folder));
        EXPECT_EQ(namesOfThisFlow(first), flow.names);
        if (!flow.installations) {
            TDataBase saved;
            ASSERT_EQ(saved.Open(path), drDone);
            ASSERT_TRUE(saved.Login(0));
            EXPECT_EQ(namesOfThisFlow(saved), flow.names) << "in the file";
        }
        if (flow.names.count(u"Mine")) {
            EXPECT_EQ(first.GetAccountName(drawn) == u"Mine", !flow.mineRenamed) << "under the id it drew";
        }
    }
}

// Two writers of one file that made the very same record (same id, stamp and
// content) hold one entry: the file's copy is this store's own version, whoever
// wrote it. Where only an entry's linked entries or the entry itself differ (the
// tags or the amount of a transaction), the writers made two entries, and this
// store's takes a fresh id with its own links and texts.
TEST_F(MergeTest, RecordsTwoWritersMadeAlikeAreOneEntryAndEntriesThatDifferAreTwo)
{
    const uint64_t tagOfFirst = AddCategory(u"Tag of the first", dkTags);
    const uint64_t tagOfSecond = AddCategory(u"Tag of the second", dkTags);
    const uint64_t account = AddAccount(u"Cash", 0);
    struct Case {
        const char* name;
        std::function<void(TDataBase& store, uint64_t tag)> make;
        std::function<void(TDataBase& store)> check;
    } cases[] = {
        {"an account made alike",
         [](TDataBase& store, uint64_t) {
             TAccount a;
             a.name = u"Savings";
             std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
             store.BeginUndoStep(ukAdd);
             ASSERT_NE(store.AddEntry(e, 0, CurrentStamp()), 0u);
         },
         [](TDataBase& store) { EXPECT_NE(Named<TAccount>(store, kPartDirectories, kAccountCode, u"Savings"), nullptr); }},
        {"a transaction made alike but tagged apart",
         [account](TDataBase& store, uint64_t tag) {
             TTransaction t;
             t.sourceAccountId = account;
             t.sourceAmount = 7;
             t.date = ADate(19797);
             t.description = u"Alike";
             t.tags.tagIds = {tag};
             store.BeginUndoStep(ukAdd);
             ASSERT_NE(store.AddTransaction(t), 0u);
         },
         [&](TDataBase& store) {
             std::multiset<std::vector<uint64_t>> tags;
             for (const auto& [id, entry] : store.PartitionEntries(kPartTransactions)) {
                 TTransaction t = *static_cast<const TTransaction*>(entry.get());
                 t.LoadTexts(store);
                 if (t.description == u"Alike")
                     tags.insert(t.tags.tagIds);
             }
             EXPECT_EQ(tags, (std::multiset<std::vector<uint64_t>>{{tagOfFirst}, {tagOfSecond}}));
         }},
        {"transactions of other amounts described alike",
         [&](TDataBase& store, uint64_t tag) {
             TTransaction t;
             t.sourceAccountId = account;
             t.sourceAmount = tag == tagOfFirst ? 1 : 2;
             t.date = ADate(19797);
             t.description = u"Same words";
             store.BeginUndoStep(ukAdd);
             ASSERT_NE(store.AddTransaction(t), 0u);
         },
         [](TDataBase& store) {
             std::multiset<double> amounts;
             std::set<uint64_t> texts;
             for (const auto& [id, entry] : store.PartitionEntries(kPartTransactions)) {
                 TTransaction t = *static_cast<const TTransaction*>(entry.get());
                 t.LoadTexts(store);
                 if (t.description == u"Same words") {
                     amounts.insert(t.sourceAmount);
                     texts.insert(t.descriptionId);
                 }
             }
             EXPECT_EQ(amounts, (std::multiset<double>{1, 2}));
             EXPECT_EQ(texts.size(), 2u) << "each with a description of its own";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(db.Save(), drDone);
        TDataBase first, second;
        for (TDataBase* store : {&first, &second}) {
            ASSERT_EQ(store->Open(path), drDone);
            ASSERT_TRUE(store->Login(0));
            // Both draw one lane, as two writers without claims of lanes do.
            testing_support::TIdLanes::DrawAgain(*store);
        }
        rtl::RandSeed(4242);
        c.make(second, tagOfSecond);
        int64_t stamp = 0;
        ASSERT_EQ(second.SaveMerging(stamp, true), drDone);
        rtl::RandSeed(4242);
        c.make(first, tagOfFirst);
        ASSERT_EQ(Ids(first), Ids(second)) << "both writers issued the same ids";
        stamp = 0;
        ASSERT_EQ(first.SaveMerging(stamp, true), drDone);
        TDataBase saved;
        ASSERT_EQ(saved.Open(path), drDone);
        ASSERT_TRUE(saved.Login(0));
        c.check(first);
        c.check(saved);
        ASSERT_EQ(db.Open(path), drDone);
        ASSERT_TRUE(db.Login(0));
    }
}

// A merging save that renames this writer's entries (another writer saved entries
// under the same ids first) tells the windows: the rename listeners hear which ids
// became which, and ids a window read before follow, so that an editor's copy of an
// entry is stored under its new id, with its references, and the other writer's
// entry under the old id stays as that writer saved it. A closed store starts afresh.
TEST_F(MergeTest, WindowsHearOfRenamesAndTheIdsTheyKeptFollow)
{
    ASSERT_EQ(db.Save(), drDone);
    TDataBase first, second;
    for (TDataBase* store : {&first, &second}) {
        ASSERT_EQ(store->Open(path), drDone);
        ASSERT_TRUE(store->Login(0));
    }
    const uint64_t theirs = AddAccountDrawingTheSameId(second, u"Theirs");
    int64_t stamp = 0;
    ASSERT_EQ(second.SaveMerging(stamp, true), drDone);
    const uint64_t mine = AddAccountDrawingTheSameId(first, u"Mine");
    ASSERT_EQ(mine, theirs) << "both writers issued the same id";
    const uint64_t payment = [&] {
        TTransaction t;
        t.sourceAccountId = mine;
        t.sourceAmount = t.targetAmount = 12;
        t.description = u"Paid from mine";
        first.BeginUndoStep(ukAdd);
        return first.AddTransaction(t);
    }();

    // What a window read before the save: an editor's copy of the transaction.
    std::vector<std::map<uint64_t, uint64_t>> heard;
    const int key = 0;
    first.SetRenameListener(&key, [&](const std::map<uint64_t, uint64_t>& renamed) { heard.push_back(renamed); });
    const TRenamedIds kept(first);
    TTransaction edited = *static_cast<const TTransaction*>(first.FindEntry(payment, kPartTransactions));
    edited.LoadTexts(first);
    EXPECT_FALSE(kept.Any());

    stamp = 0;
    ASSERT_EQ(first.SaveMerging(stamp, true), drDone);
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_EQ(heard[0].count(mine), 1u);
    const uint64_t renamedMine = heard[0].at(mine);
    EXPECT_EQ(first.GetAccountName(renamedMine), u"Mine");
    EXPECT_EQ(first.GetAccountName(mine), u"Theirs");
    EXPECT_TRUE(kept.Any());
    EXPECT_EQ(kept.Follow(mine), renamedMine);
    EXPECT_EQ(kept.Follow(renamedMine), renamedMine);

    // The editor's OK: its copy follows, and is stored over this writer's entry.
    kept.Follow(edited);
    EXPECT_EQ(edited.sourceAccountId, renamedMine);
    EXPECT_EQ(edited.Id(), kept.Follow(payment));
    edited.description = u"Paid from mine, edited";
    std::unique_ptr<TBaseEntry> entry = std::make_unique<TTransaction>(edited);
    first.BeginUndoStep(ukEdit);
    ASSERT_NE(first.StoreEntry(entry, CurrentStamp()), 0u);
    const auto* stored = static_cast<const TTransaction*>(first.FindEntry(kept.Follow(payment), kPartTransactions));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->sourceAccountId, renamedMine);
    EXPECT_EQ(first.GetEntryText(stored->descriptionId), u"Paid from mine, edited");
    EXPECT_EQ(first.GetAccountName(mine), u"Theirs") << "the other writer's entry is as it was saved";

    // A listener removed hears nothing more, and a store closed forgets its renames.
    first.SetRenameListener(&key, nullptr);
    const uint64_t generation = first.RenameGeneration();
    first.Close();
    EXPECT_EQ(first.FollowRenames(mine, 0), mine);
    EXPECT_EQ(first.RenameGeneration(), generation);
    EXPECT_EQ(heard.size(), 1u);
}

namespace {

// A new account in the store, in a step of its own, with the clock moved on.
void AddAccountIn(TDataBase& store, const std::u16string& name)
{
    if (auto* fixed = dynamic_cast<rtl::FixedClock*>(&rtl::Clock()))
        fixed->Advance(1000);
    std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(AccountNamed(name));
    store.BeginUndoStep(ukAdd);
    ASSERT_NE(store.AddEntry(e, 0, CurrentStamp()), 0u);
}

} // namespace

// Two writers on a file system that keeps modification times in coarse steps (FAT two
// seconds, some network shares one): the other writer's save leaves the file's time
// as this writer last saw it (as opened, or as its own save left it). The merging save
// still takes that save in before it writes; where times move on, as before.
TEST_F(MergeTest, TheMergingSaveTakesInEverySaveWhateverTheFileTime)
{
    ASSERT_EQ(db.Save(), drDone);
    for (const bool sameTick : {true, false}) {
        SCOPED_TRACE(sameTick ? "within the file clock's step" : "times moving on");
        TDataBase first, second;
        for (TDataBase* store : {&first, &second}) {
            ASSERT_EQ(store->Open(path), drDone);
            ASSERT_TRUE(store->Login(0));
        }
        int64_t known = first.OpenedFileStamp();
        const auto named = [](TDataBase& store, const std::u16string& name) {
            return Named<TAccount>(store, kPartDirectories, kAccountCode, name) != nullptr;
        };
        std::vector<std::u16string> names;
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round == 1 ? "after the open" : "after this writer's own save");
            const auto seen = fs::last_write_time(fs::path(path));
            const std::u16string suffix = (sameTick ? u" in the step " : u" later ") + rtl::IntToText(round);
            const std::u16string theirs = u"Theirs" + suffix;
            AddAccountIn(second, theirs);
            int64_t stamp = 0;
            ASSERT_EQ(second.SaveMerging(stamp, true), drDone);
            fs::last_write_time(fs::path(path), sameTick ? seen : seen + std::chrono::seconds(2));
            const std::u16string mine = u"Mine" + suffix;
            AddAccountIn(first, mine);
            ASSERT_EQ(first.SaveMerging(known, true), drDone);
            names.push_back(theirs);
            names.push_back(mine);
            TDataBase saved;
            ASSERT_EQ(saved.Open(path), drDone);
            ASSERT_TRUE(saved.Login(0));
            for (const std::u16string& name : names)
                EXPECT_TRUE(named(saved, name)) << rtl::ToUtf8(name);
        }
        // A file of another kind written over the database within the step: the save
        // finds it and leaves it.
        const auto seen = fs::last_write_time(fs::path(path));
        const std::vector<uint8_t> notes = {'n', 'o', 't', 'e', 's'};
        ASSERT_TRUE(rtl::WriteFileAtomic(fs::path(path), notes));
        fs::last_write_time(fs::path(path), sameTick ? seen : seen + std::chrono::seconds(2));
        AddAccountIn(first, u"Not written");
        EXPECT_EQ(first.SaveMerging(known, true), drNotDatabase);
        std::vector<uint8_t> kept;
        ASSERT_TRUE(rtl::ReadFileBytes(fs::path(path), kept));
        EXPECT_EQ(kept, notes) << "the file of another kind stays";
        ASSERT_EQ(db.Save(), drDone); // the next round starts from a database file
    }
}
