// Saving: the Save command, the automatic save, before another file is opened, at
// close, Save As, merging what another writer saved, and failed saves.
#include "tests/shell/ShellTest.h"

#include "platform/rtl/Stream.h"
#include "services/DatabaseFiles.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/DatabaseFixture.h"

#include <chrono>
#include <set>

using namespace shell_test;
using namespace vcl;

namespace {

class Saving : public ShellTest {
protected:
    std::u16string path;

    void SetUp() override
    {
        ShellTest::SetUp();
        path = MakeDatabase("home.kbf");
        Create();
        OpenAsAdministrator(path);
    }
    void Type(const std::u16string& description)
    {
        GetDatabase().BeginUndoStep(kelbo::ukAdd);
        AddTransaction(GetDatabase(), description);
    }
    // Every write of the database file fails.
    void BreakWrites()
    {
        const std::filesystem::path folder = dir.Path();
        rtl::TFileStream::SetWriteFaultForTesting([folder](const std::filesystem::path& p) {
            return p.parent_path() == folder;
        });
    }
    void MendWrites() { rtl::TFileStream::SetWriteFaultForTesting(nullptr); }
};

TEST_F(Saving, EveryOccasionWritesTheDatabase)
{
    struct Occasion {
        const char* name;
        std::function<void(TFormMain&)> save;
    } occasions[] = {
        {"Save command", [](TFormMain& f) { f.BtSave->Click(); }},
        {"automatic save", [](TFormMain& f) { ASSERT_TRUE(hooks::FireTimer(*f.AutoSaveTimer)); }},
        {"before another open", [this](TFormMain& f) {
             AnswerLogin(0, u"");
             f.OpenDatabase(path, false);
         }},
    };
    int n = 0;
    for (const Occasion& occasion : occasions) {
        const std::u16string description = u"Entry " + rtl::IntToText(++n);
        Type(description);
        occasion.save(*form);
        EXPECT_TRUE(FileHasTransaction(path, description)) << occasion.name;
        EXPECT_EQ(form->DatabaseFileStamp, GetFileStamp(path)) << occasion.name;
        EXPECT_TRUE(hooks::ShownMessages().empty()) << occasion.name;
    }
    // At close.
    Type(u"Entry at close");
    bool canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(GetDatabase().IsOpen());
    EXPECT_TRUE(FileHasTransaction(path, u"Entry at close"));
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_EQ(dynamic_cast<TEmptyPage*>(form->Page(page))->SettingsSaved, 1);
}

TEST_F(Saving, SaveMergesWhatAnotherWriterSavedAndShowsIt)
{
    AddByAnotherWriter(path, u"From the other writer");
    auto* page = dynamic_cast<TEmptyPage*>(form->Page(form->CurrentPage));
    const int activations = page->Activations;
    // A change of the user's takes in first what the other writer saved, and the page
    // shows it once the change is made.
    Type(u"Mine");
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"From the other writer"));
    hooks::DrainMessages();
    EXPECT_EQ(page->Activations, activations + 1);
    form->BtSaveClick();
    EXPECT_TRUE(FileHasTransaction(path, u"From the other writer"));
    EXPECT_TRUE(FileHasTransaction(path, u"Mine"));
    EXPECT_EQ(page->Activations, activations + 2) << "the Save command refreshes the page";
    // The automatic save merges too, and shows what it took in; with nothing new in
    // the file it leaves the page alone.
    AddByAnotherWriter(path, u"Second from the other writer");
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"Second from the other writer"));
    EXPECT_EQ(page->Activations, activations + 3);
    Type(u"Mine again");
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    hooks::DrainMessages();
    EXPECT_TRUE(FileHasTransaction(path, u"Mine again"));
    EXPECT_EQ(page->Activations, activations + 3);
}

TEST_F(Saving, AFileUnchangedSinceTheLastSaveIsNotMergedAgain)
{
    // The file as this window opened it, and as it saved it: nothing to merge.
    for (const char* when : {"as opened", "as saved"}) {
        SCOPED_TRACE(when);
        ASSERT_EQ(GetFileStamp(path), form->DatabaseFileStamp);
        const TSaveResult result = form->SaveDatabase(true);
        ASSERT_TRUE(result.Ok());
        EXPECT_FALSE(result.merged);
    }
    // Another writer's change that keeps the file's time as this window last saw it
    // (a file system that keeps times in seconds) is a change all the same: merged.
    const auto time = std::filesystem::last_write_time(dir / "home.kbf");
    AddByAnotherWriter(path, u"Hidden change");
    std::filesystem::last_write_time(dir / "home.kbf", time);
    EXPECT_NE(GetFileStamp(path), form->DatabaseFileStamp);
    const TSaveResult result = form->SaveDatabase(true);
    ASSERT_TRUE(result.Ok());
    EXPECT_TRUE(result.merged);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"Hidden change"));
}

TEST_F(Saving, AFileThatNowHoldsAnotherDatabaseIsNeverOverwritten)
{
    const std::u16string other = MakeDatabase("other.kbf", u"", {}, 0, GetDatabase().header.databaseId + 1);
    ASSERT_TRUE(rtl::RenameFile(rtl::ToPath(other), dir / "home.kbf"));
    const std::string otherBytes = dir.Read("home.kbf");
    Type(u"Mine");

    for (bool merge : {true, false}) {
        const TSaveResult result = form->SaveDatabase(merge);
        EXPECT_EQ(result.code, drOtherDatabase) << merge;
        EXPECT_EQ(dir.Read("home.kbf"), otherBytes) << merge;
    }
    hooks::AnswerMessage(mrOk);
    form->BtSaveClick();
    EXPECT_NE(LastMessage().find(u"another database"), std::u16string::npos) << rtl::ToUtf8(LastMessage());
    EXPECT_EQ(dir.Read("home.kbf"), otherBytes);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"Mine")) << "nothing is lost in memory";
}

TEST_F(Saving, AFileThatNoLongerReadsAsADatabaseIsNeverOverwritten)
{
    dir.Write("home.kbf", "not a database any more");
    EXPECT_EQ(form->SaveDatabase(true).code, drNotDatabase);
    EXPECT_EQ(form->SaveDatabase(false).code, drNotDatabase);
    EXPECT_EQ(dir.Read("home.kbf"), "not a database any more");
}

TEST_F(Saving, AFailedSaveCommandIsShown)
{
    Type(u"Unsaved");
    const std::string before = dir.Read("home.kbf");
    BreakWrites();
    hooks::AnswerMessage(mrOk);
    form->BtSaveClick();
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_NE(LastMessage().find(u"Failed to save file."), std::u16string::npos);
    EXPECT_NE(LastMessage().find(path), std::u16string::npos);
    EXPECT_EQ(dir.Read("home.kbf"), before) << "the previous file stays as it was";
    EXPECT_EQ(form->Caption(), u"Kelbo Finance 1.0") << "the caption is back";
}

TEST_F(Saving, AFailedAutomaticSaveIsShownOnceUntilASaveSucceeds)
{
    Type(u"Unsaved");
    BreakWrites();
    hooks::AnswerMessage(mrOk);
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    EXPECT_EQ(MessageCount(), 1u) << "one message for a run of failures";
    MendWrites();
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    EXPECT_TRUE(FileHasTransaction(path, u"Unsaved"));
    BreakWrites();
    hooks::AnswerMessage(mrOk);
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    EXPECT_EQ(MessageCount(), 2u) << "a new failure after a success is shown again";
}

TEST_F(Saving, CloseAfterAFailedSaveAsksAndNoKeepsEverythingRunning)
{
    Type(u"Unsaved");
    BreakWrites();
    hooks::AnswerMessage(mrNo);
    bool canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_NE(LastMessage().find(u"Failed to save file. Close anyway (unsaved data will be lost)?"),
              std::u16string::npos);
    EXPECT_TRUE(GetDatabase().IsOpen());
    EXPECT_TRUE(form->AutoSaveTimer->Enabled()) << "the automatic save goes on";
    EXPECT_TRUE(form->AutoSyncTimer->Enabled());
    EXPECT_EQ(dynamic_cast<TEmptyPage*>(form->Page(pgToday))->SettingsSaved, 0);

    hooks::AnswerMessage(mrYes);
    canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(GetDatabase().IsOpen());
}

TEST_F(Saving, OpeningAnotherFileAfterAFailedSaveAsks)
{
    const std::u16string other = MakeDatabase("other.kbf", u"", {}, 0, GetDatabase().header.databaseId + 1);
    Type(u"Unsaved");
    BreakWrites();
    hooks::AnswerMessage(mrNo);
    form->OpenDatabase(other, false);
    EXPECT_EQ(GetDatabase().FileName(), path) << "No keeps the old database open";
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"Unsaved"));
    EXPECT_TRUE(form->AutoSaveTimer->Enabled());

    hooks::AnswerMessage(mrYes);
    AnswerLogin(0, u"");
    form->OpenDatabase(other, false);
    EXPECT_EQ(GetDatabase().FileName(), other);
}

TEST_F(Saving, NewDatabaseAfterAFailedSaveAsks)
{
    int wizards = 0;
    Type(u"Unsaved");
    vcl::FreeAndNil(form);
    parts.newDatabaseWizard = [&](TForm*, std::u16string&) {
        ++wizards;
        return false;
    };
    Create();
    OpenAsAdministrator(path);
    Type(u"Unsaved");
    BreakWrites();
    hooks::AnswerMessage(mrNo);
    form->BtNewBase->Click();
    EXPECT_EQ(wizards, 0);
    hooks::AnswerMessage(mrYes);
    form->BtNewBase->Click();
    EXPECT_EQ(wizards, 1);
}

TEST_F(Saving, SaveAsAppendsTheExtensionAndKeepsTheOpenFile)
{
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {{"copy", "copy.kbf"}, {"copy.kbf", "copy.kbf"}, {"copy.KBF", "copy.KBF.kbf"}, {"copy.txt", "copy.txt.kbf"}};
    Type(u"In the copy");
    for (const Case& c : cases) {
        hooks::AnswerFileDialog(Path(c.chosen));
        form->BtSaveAs->Click();
        EXPECT_TRUE(FileHasTransaction(Path(c.written), u"In the copy")) << c.chosen;
    }
    EXPECT_EQ(GetDatabase().FileName(), path);
    EXPECT_EQ(GetSettingsStorage().GetRecentFiles().size(), 1u);
    EXPECT_FALSE(FileHasTransaction(path, u"In the copy")) << "the open file is not saved by Save As";

    BreakWrites();
    hooks::AnswerFileDialog(Path("broken"));
    hooks::AnswerMessage(mrOk);
    form->BtSaveAs->Click();
    EXPECT_NE(LastMessage().find(Path("broken.kbf")), std::u16string::npos);
}

// Save As with a name typed without the extension writes the name with ".kbf"; the
// dialog asked only about the name as typed, so where the name with the extension is
// another database already, the window asks before replacing it: No leaves that file
// as it was, byte for byte, and writes nothing; Yes replaces it.
TEST_F(Saving, SaveAsAsksBeforeItReplacesAnotherFileNamedWithoutTheExtension)
{
    struct Case {
        const char* typed;
        const char* written;
    } cases[] = {{"Separate", "Separate.kbf"}, {"Notes.txt", "Notes.txt.kbf"}};
    Type(u"Mine");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::u16string other = MakeDatabase(c.written, u"", {}, 1);
        ASSERT_TRUE(FileHasTransaction(other, u"Entry 0"));
        const std::string before = dir.Read(c.written);
        for (int answer : {mrNo, mrYes}) {
            const size_t messages = MessageCount();
            hooks::AnswerFileDialog(Path(c.typed));
            hooks::AnswerMessage(answer);
            form->BtSaveAs->Click();
            ASSERT_EQ(MessageCount(), messages + 1);
            EXPECT_NE(LastMessage().find(other), std::u16string::npos) << "asked about the name with the extension";
            if (answer == mrNo) {
                EXPECT_EQ(dir.Read(c.written), before);
            } else {
                EXPECT_TRUE(FileHasTransaction(other, u"Mine"));
                EXPECT_FALSE(FileHasTransaction(other, u"Entry 0"));
            }
            EXPECT_FALSE(std::filesystem::exists(dir / c.typed)) << "nothing under the name as typed";
        }
    }
    EXPECT_EQ(GetDatabase().FileName(), path);
    EXPECT_FALSE(FileHasTransaction(path, u"Mine")) << "the open file is not saved by Save As";
}

// ".kbf" is added unless the name ends in exactly that: a name with the extension in
// capitals gets it after them, and the file of the typed name stays as it was; a bare
// name is asked about with ".kbf", and the open file reached by a bare name is saved
// as by Save.
TEST_F(Saving, SaveAsAddsTheExtensionUnlessTheNameEndsInItAsWritten)
{
    struct Case {
        const char* typed;
        const char* existing; // a database of its own there before, or nothing
        const char* written;
        bool asked; // the window asks about the written name (answered Yes)
    } cases[] = {
        {"Upper.KBF", "Upper.KBF", "Upper.KBF.kbf", false},
        {"x.Kbf", nullptr, "x.Kbf.kbf", false},
        {"Separate", "Separate.kbf", "Separate.kbf", true},
        {"home", "home.kbf", "home.kbf", false}, // the open file
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::u16string description = u"Mine " + rtl::IntToText(++n);
        Type(description);
        const bool openFile = Path(c.written) == path;
        if (c.existing && !openFile) {
            ASSERT_TRUE(FileHasTransaction(MakeDatabase(c.existing, u"", {}, 1), u"Entry 0"));
        }
        const size_t messages = MessageCount();
        hooks::AnswerFileDialog(Path(c.typed));
        if (c.asked)
            hooks::AnswerMessage(mrYes);
        form->BtSaveAs->Click();
        EXPECT_EQ(MessageCount(), messages + (c.asked ? 1 : 0));
        if (c.asked) {
            EXPECT_NE(LastMessage().find(Path(c.written)), std::u16string::npos) << rtl::ToUtf8(LastMessage());
        }
        EXPECT_TRUE(FileHasTransaction(Path(c.written), description));
        if (c.existing && !openFile) {
            EXPECT_EQ(FileHasTransaction(Path(c.existing), u"Entry 0"), std::string(c.existing) != c.written)
                << "replaced when it is the file written, else as it was";
        }
        EXPECT_FALSE(std::filesystem::exists(dir / (std::string(c.written) + ".kbf"))) << "no second extension";
        EXPECT_EQ(GetDatabase().FileName(), path);
        EXPECT_EQ(FileHasTransaction(path, description), openFile) << "only the open file itself is saved";
        if (openFile) {
            EXPECT_EQ(form->DatabaseFileStamp, GetFileStamp(path)) << "saved as by the Save command";
        }
    }
}

// Every stored entity, by partition and id.
std::set<std::pair<int, uint64_t>> StoredIds(const TDataBase& db)
{
    std::set<std::pair<int, uint64_t>> ids;
    for (int p = 0; p < kelbo::kPartitionCount; ++p)
        for (const auto& [id, e] : db.PartitionEntries(p))
            ids.emplace(p, id);
    return ids;
}

// The plain flows of one user: each keeps every entry once under its own id, in the
// store and in the file, also through the automatic save that follows.
TEST_F(Saving, PlainFlowsRenameNothingAndDoubleNothing)
{
    std::filesystem::create_symlink(dir / "home.kbf", dir / "link.kbf");
    const std::u16string part = Path("changes.part");
    const std::u16string fullCopy = Path("full-copy.kbf");
    TDataBase& db = GetDatabase();
    struct Flow {
        const char* name;
        std::function<void()> run;
    } flows[] = {
        {"Save command", [this] { form->BtSave->Click(); }},
        {"Save As onto the open file",
         [this] {
             hooks::AnswerFileDialog(path);
             form->BtSaveAs->Click();
         }},
        {"Save As onto the open file through a link",
         [this] {
             hooks::AnswerFileDialog(Path("link.kbf"));
             form->BtSaveAs->Click();
         }},
        {"Save As onto another file",
         [this] {
             hooks::AnswerFileDialog(Path("copy.kbf"));
             form->BtSaveAs->Click();
         }},
        {"automatic save", [this] { ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer)); }},
        {"undo and redo across saves",
         [this] {
             form->BtSave->Click();
             form->BtUndoClick();
             form->BtSave->Click();
             form->BtRedoClick();
         }},
        {"its own change file comes back",
         [&] {
             ASSERT_EQ(db.WritePartialFile(part), drDone);
             ASSERT_EQ(db.ReadPartialFile(part), drDone);
         }},
        {"its own full copy comes back",
         [&] {
             ASSERT_EQ(db.SaveCopyTo(fullCopy), drDone);
             ASSERT_EQ(db.MergeFile(fullCopy), drDone);
         }},
        {"another copy of the program takes in its change file and saves first",
         [&] {
             ASSERT_EQ(db.WritePartialFile(part), drDone);
             TDataBase other;
             ASSERT_EQ(other.Open(path), drDone);
             ASSERT_TRUE(other.Login(0));
             ASSERT_EQ(other.ReadPartialFile(part), drDone);
             ASSERT_EQ(other.Save(), drDone);
         }},
    };
    int n = 0;
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        time.Clock().Advance(1000);
        const std::u16string description = u"Typed " + rtl::IntToText(++n);
        Type(description);
        const auto ids = StoredIds(db);
        const size_t messages = MessageCount();
        flow.run();
        for (bool autoSaved : {false, true}) {
            SCOPED_TRACE(autoSaved ? "then the automatic save" : "right after");
            if (autoSaved) {
                ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
            }
            EXPECT_EQ(testing_support::DescribedTransactions(db, description), 1u);
            EXPECT_EQ(StoredIds(db), ids) << "no entry renamed or doubled";
        }
        TDataBase saved;
        ASSERT_EQ(saved.Open(path), drDone);
        ASSERT_TRUE(saved.Login(0));
        EXPECT_EQ(testing_support::DescribedTransactions(saved, description), 1u);
        EXPECT_EQ(StoredIds(saved), ids);
        EXPECT_EQ(MessageCount(), messages);
    }
}

// A synchronisation channel that counts the window's saves it is told of.
class TWrittenCounter : public ISyncChannel {
public:
    explicit TWrittenCounter(int& written) : written_(written) {}
    void DatabaseOpened() override {}
    bool Tick() override { return true; }
    void SyncNow() override {}
    void SettingsChanged() override {}
    void FileWritten() override { ++written_; }
    void BeforeClose() override {}
    void Stop() override {}

private:
    int& written_;
};

class SavingWithChannel : public Saving {
protected:
    int written = 0;
    void SetUp() override
    {
        parts.createSyncChannel = [this](TFormMain&) { return std::make_unique<TWrittenCounter>(written); };
        Saving::SetUp();
    }
};

// Save As onto the open file, under the name the dialog proposes or another that
// reaches the file, saves it as the Save command does: what another writer saved
// there meanwhile is merged rather than overwritten, and the window and the
// synchronisation know the file as written, so the automatic save after it
// doubles nothing.
TEST_F(SavingWithChannel, SaveAsOntoTheOpenFileSavesItAsTheSaveCommandDoes)
{
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_symlink(dir / "home.kbf", dir / "link.kbf");
    const std::u16string names[] = {path, Path("home"), Path("link.kbf"), Path("sub/../home.kbf")};
    int n = 0;
    for (const std::u16string& name : names) {
        SCOPED_TRACE(rtl::ToUtf8(name));
        const std::u16string theirs = u"Theirs " + rtl::IntToText(++n);
        const std::u16string mine = u"Mine " + rtl::IntToText(n);
        time.Clock().Advance(1000);
        AddByAnotherWriter(path, theirs);
        Type(mine);
        const int writes = written;
        hooks::AnswerFileDialog(name);
        form->BtSaveAs->Click();
        EXPECT_TRUE(FileHasTransaction(path, theirs)) << "the other writer's save is kept";
        EXPECT_TRUE(FileHasTransaction(path, mine));
        EXPECT_EQ(form->DatabaseFileStamp, GetFileStamp(path));
        EXPECT_EQ(written, writes + 1);
        ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
        TDataBase saved;
        ASSERT_EQ(saved.Open(path), drDone);
        ASSERT_TRUE(saved.Login(0));
        for (TDataBase* db : {&GetDatabase(), &saved}) {
            EXPECT_EQ(testing_support::DescribedTransactions(*db, mine), 1u);
            EXPECT_EQ(testing_support::DescribedTransactions(*db, theirs), 1u);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.kbf"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "home.kbf.kbf"));
    EXPECT_TRUE(hooks::ShownMessages().empty());
}

} // namespace

// ---- A database opened from a damaged file ----

namespace {

class DamagedFile : public ShellTest {
protected:
    std::u16string path;
    std::vector<uint8_t> good, damaged;

    void SetUp() override
    {
        ShellTest::SetUp();
        path = MakeDatabase("home.kbf", u"", {}, 20);
        // One record halfway names a class no program knows: it is left out, the
        // rest reads.
        good = testing_support::ReadBytes(rtl::ToPath(path));
        std::vector<uint8_t> records = testing_support::BodyRecords(good);
        const std::vector<size_t> offsets = testing_support::RecordOffsets(records);
        rtl::PutU32(records.data() + offsets[offsets.size() / 2] + 24, 9999);
        damaged = testing_support::WithRecords(good, records);
        testing_support::WriteBytes(rtl::ToPath(path), damaged);
        Create();
    }
    // Opens the file, answering the damage notice.
    void OpenAnswering(int answer)
    {
        hooks::AnswerMessage(answer);
        AnswerLogin(0, u"");
        form->OpenDatabase(path, false);
        ASSERT_TRUE(GetDatabase().IsOpen());
    }
    bool FileUntouched() const { return testing_support::ReadBytes(rtl::ToPath(path)) == damaged; }
    // A new window opens the file with the records given, answering its damage notice
    // with No; answers the notice.
    std::u16string NoticeOfOpening(const std::vector<uint8_t>& records)
    {
        GetDatabase().Close();
        vcl::FreeAndNil(form);
        testing_support::WriteBytes(rtl::ToPath(path), testing_support::WithRecords(good, records));
        Create();
        const size_t shown = MessageCount();
        OpenAnswering(mrNo);
        EXPECT_EQ(MessageCount(), shown + 1) << "a file that lost records says so";
        return MessageCount() == shown + 1 ? LastMessage() : u"";
    }
};

} // namespace

TEST_F(DamagedFile, IsReportedKeptAsideAndNotSavedOverWithoutYes)
{
    OpenAnswering(mrNo);
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_NE(LastMessage().find(u"The file is damaged: 1 of its records could not be read"), std::u16string::npos)
        << rtl::ToUtf8(LastMessage());
    EXPECT_NE(LastMessage().find(path + u".broken"), std::u16string::npos);
    EXPECT_EQ(testing_support::ReadBytes(rtl::ToPath(path + u".broken")), damaged) << "a copy is kept aside";
    EXPECT_TRUE(GetDatabase().IsDamaged());

    // The automatic save waits quietly; the Save command and closing ask.
    GetDatabase().BeginUndoStep(kelbo::ukAdd);
    AddTransaction(GetDatabase(), u"Typed after opening");
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    EXPECT_EQ(MessageCount(), 1u);
    EXPECT_TRUE(FileUntouched());

    hooks::AnswerMessage(mrNo); // replace the damaged file?
    hooks::AnswerMessage(mrOk); // the failure
    form->BtSaveClick();
    EXPECT_TRUE(FileUntouched());
    EXPECT_NE(LastMessage().find(u"The file is damaged; it was not overwritten."), std::u16string::npos)
        << rtl::ToUtf8(LastMessage());

    hooks::AnswerMessage(mrNo);  // replace the damaged file?
    hooks::AnswerMessage(mrYes); // close anyway
    bool canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(GetDatabase().IsOpen());
    EXPECT_TRUE(FileUntouched());
}

TEST_F(DamagedFile, YesReplacesItWithWhatCouldBeRead)
{
    // Agreed at once: the first save writes what could be read.
    OpenAnswering(mrYes);
    EXPECT_FALSE(GetDatabase().IsDamaged());
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    EXPECT_FALSE(FileUntouched());
    TDataBase reread;
    EXPECT_EQ(reread.Open(path), drDone);
    EXPECT_EQ(testing_support::ReadBytes(rtl::ToPath(path + u".broken")), damaged);

    // Agreed later, at the Save command.
    vcl::FreeAndNil(form);
    testing_support::WriteBytes(rtl::ToPath(path), damaged);
    Create();
    OpenAnswering(mrNo);
    EXPECT_TRUE(std::filesystem::exists(rtl::ToPath(path + u".2.broken")));
    hooks::AnswerMessage(mrYes);
    form->BtSaveClick();
    EXPECT_FALSE(FileUntouched());
    EXPECT_EQ(reread.Open(path), drDone);
}

// The notice counts the records a damaged size covered, and says "at least" where
// the data ends inside a record that nothing accounts for.
TEST_F(DamagedFile, TheNoticeCountsWhatADamagedSizeCovered)
{
    std::vector<uint8_t> records = testing_support::BodyRecords(good);
    const std::vector<size_t> offsets = testing_support::RecordOffsets(records);
    // A transaction near the start made to cover the next ten records.
    const size_t first = testing_support::FirstRecordOf(records, offsets, kelbo::kTransactionCode);
    ASSERT_GT(offsets.size(), first + 12);
    auto covering = records;
    rtl::PutU32(covering.data() + offsets[first] + 32,
                static_cast<uint32_t>(offsets[first + 11] - offsets[first] - kelbo::THeader::kSize));
    auto cut = records;
    cut.resize(records.size() - 10);
    struct Case {
        const char* name;
        std::vector<uint8_t> records;
        std::u16string notice;
        bool endsEarly;
    };
    const Case cases[] = {
        {"a size that covers records", covering,
         u"The file is damaged: 10 of its records could not be read and are missing from what was opened.", false},
        {"records cut inside the last one", cut,
         u"The file is damaged: at least 1 of its records could not be read and are missing from what was opened.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string notice = NoticeOfOpening(c.records);
        EXPECT_EQ(notice.rfind(c.notice, 0), 0u) << rtl::ToUtf8(notice);
        EXPECT_EQ(notice.find(u"The data ends early") != std::u16string::npos, c.endsEarly);
    }
}

// Damaged at one spot or several, the notice states how many records were lost: the
// number itself only where the count is exact, else "at least" a number that is
// never above what was really lost.
TEST_F(DamagedFile, TheNoticeStatesTheLostCountExactlyOrAtLeast)
{
    const std::vector<uint8_t> sound = testing_support::BodyRecords(good);
    const std::u16string lead = u"The file is damaged: ";
    const std::u16string bound = u"at least ";
    for (const testing_support::TDamagedStream& c : testing_support::DamagedStreams(sound)) {
        SCOPED_TRACE(c.name);
        const std::u16string notice = NoticeOfOpening(c.records);
        ASSERT_EQ(notice.rfind(lead, 0), 0u) << rtl::ToUtf8(notice);
        const bool atLeast = notice.compare(lead.size(), bound.size(), bound) == 0;
        const size_t digits = lead.size() + (atLeast ? bound.size() : 0);
        const uint64_t stated = std::stoull(rtl::ToUtf8(notice.substr(digits, notice.find(u' ', digits) - digits)));
        const uint64_t lost = testing_support::RecordsLostFrom(sound, GetDatabase());
        EXPECT_GE(stated, 1u);
        if (atLeast)
            EXPECT_LE(stated, lost) << rtl::ToUtf8(notice);
        else
            EXPECT_EQ(stated, lost) << rtl::ToUtf8(notice);
        EXPECT_EQ(notice.find(u"The data ends early") != std::u16string::npos,
                  GetDatabase().LastLoadReport().endedEarly)
            << "said only where the data ends inside a record";
    }
}

TEST_F(DamagedFile, TheSyncCopyBringsBackWhatWasLostWithoutWritingTheFile)
{
    const std::u16string syncFolder = SyncFolderOfDatabase(path);
    std::filesystem::create_directories(rtl::ToPath(syncFolder));
    testing_support::WriteBytes(rtl::ToPath(syncFolder + u"home.kbf"), good);
    OpenAnswering(mrNo);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(HasTransaction(GetDatabase(), u"Entry " + rtl::IntToText(i))) << i;
    TDataBase sound;
    ASSERT_EQ(sound.Open(syncFolder + u"home.kbf"), drDone);
    auto records = [](kelbo::TCoreDB& store) {
        rtl::TMemoryStream m;
        kelbo::StreamOutput out(m);
        kelbo::WriteAllRecords(store, out);
        return m.Take();
    };
    EXPECT_EQ(records(GetDatabase()), records(sound)) << "every record is back";
    EXPECT_TRUE(GetDatabase().IsDamaged()) << "the file still waits for the user's word";
    ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
    EXPECT_TRUE(FileUntouched());
}

// ---- A save by another copy while this window opens the file ----

namespace {

class SaveDuringTheOpen : public ShellTest {
protected:
    std::u16string path;
    std::vector<uint8_t> sound;

    void SetUp() override
    {
        ShellTest::SetUp();
        path = MakeDatabase("home.kbf", u"", {}, 20);
        sound = testing_support::ReadBytes(rtl::ToPath(path));
    }
    // Another copy of the program that holds the sound file adds an entry and saves
    // it over the path; the file's time always moves on.
    void SaveByAnotherCopy(const std::u16string& description)
    {
        const std::filesystem::path file = rtl::ToPath(path);
        const auto before = std::filesystem::last_write_time(file);
        const std::u16string side = Path("other-copy.kbf");
        testing_support::WriteBytes(rtl::ToPath(side), sound);
        TDataBase other;
        ASSERT_EQ(other.Open(side), drDone);
        ASSERT_TRUE(other.Login(0));
        other.BeginUndoStep(kelbo::ukAdd);
        AddTransaction(other, description);
        ASSERT_EQ(other.SaveCopyTo(path), drDone);
        if (std::filesystem::last_write_time(file) == before)
            std::filesystem::last_write_time(file, before + std::chrono::seconds(1));
    }
};

} // namespace

// The open reads the file, then shows a message (an upgrade, a damaged file) and the
// login; another copy that saves meanwhile wrote after the bytes were read, so the
// next automatic save merges its entry instead of writing over it.
TEST_F(SaveDuringTheOpen, TheNextSaveMergesWhatTheOtherCopySaved)
{
    // The same records in the layout before: the version, and text ids without
    // stamps in the slot table.
    std::vector<uint8_t> olderVersion = sound;
    rtl::PutU32(olderVersion.data() + 4, 430);
    for (int i = 0; i < kelbo::kStringPropertyCount; ++i)
        rtl::PutU64(olderVersion.data() + 512 + 8 * i, rtl::GetU64(sound.data() + 512 + 16 * i));
    std::fill(olderVersion.begin() + 512 + 8 * kelbo::kStringPropertyCount, olderVersion.begin() + 1024, 0);
    std::vector<uint8_t> records = testing_support::BodyRecords(sound);
    const std::vector<size_t> offsets = testing_support::RecordOffsets(records);
    rtl::PutU32(records.data() + offsets[offsets.size() / 2] + 24, 9999); // a class no program knows
    const std::vector<uint8_t> damaged = testing_support::WithRecords(sound, records);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int answer; // to the message the open shows
    };
    const Case cases[] = {
        {"while the upgrade notice is shown", olderVersion, mrOk},
        {"while the damaged-file notice is shown (replace: yes)", damaged, mrYes},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::FreeAndNil(form);
        testing_support::WriteBytes(rtl::ToPath(path), c.file);
        Create();
        const std::u16string theirs = u"Saved during the open " + rtl::IntToText(++n);
        hooks::AnswerMessage(c.answer, [&] { SaveByAnotherCopy(theirs); });
        AnswerLogin(0, u"");
        form->OpenDatabase(path, false);
        ASSERT_TRUE(GetDatabase().IsOpen()) << rtl::ToUtf8(LastMessage());
        ASSERT_TRUE(FileHasTransaction(path, theirs)) << "the other copy saved while the message was up";
        EXPECT_FALSE(HasTransaction(GetDatabase(), theirs)) << "after this window had read the file";

        GetDatabase().BeginUndoStep(kelbo::ukAdd);
        AddTransaction(GetDatabase(), u"Mine");
        ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
        EXPECT_TRUE(HasTransaction(GetDatabase(), theirs)) << "merged into the window's database";
        EXPECT_TRUE(FileHasTransaction(path, theirs)) << "and kept in the file";
        EXPECT_TRUE(FileHasTransaction(path, u"Mine"));
        EXPECT_EQ(form->DatabaseFileStamp, GetFileStamp(path));
        GetDatabase().Close();
    }
}
