#include "tests/support/DatabaseFixture.h"

#include <filesystem>

using namespace kelbo;
using testing_support::DatabaseTest;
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
