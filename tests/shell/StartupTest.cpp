// Start-up of the main window: which database it opens, the login, the first launch,
// the update reminder, the demo database and recovery from the sync folder's copy.
#include "tests/shell/ShellTest.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/TestHooks.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "services/DatabaseFiles.h"

#include <functional>

using namespace shell_test;
using namespace vcl;

namespace {

// Adds nothing to ShellTest. Each test builds its window through Create and Start, or StartWith,
// after queuing the answers its dialogs will need.
class Startup : public ShellTest {};

TEST_F(Startup, FirstLaunchRunsTheSettingsDialogOnceThenTheOpenDialog)
{
    int settingsShown = 0;
    // Counts how often start-up shows the settings dialog. Returning false lets start-up carry on
    // to the Open dialog.
    parts.applicationSettings = [&](TForm*) {
        ++settingsShown;
        return false;
    };
    Create(false);
    hooks::CancelFileDialog(); // no database yet: the Open dialog, cancelled
    Start();
    EXPECT_EQ(settingsShown, 1);
    // The default of 1 means a missing key would read as 1, so reading 0 proves that start-up
    // wrote the flag down.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"Main", u"FirstLaunch", 1), 0);
    EXPECT_TRUE(hooks::ShownMessages().empty()) << "no update reminder on a first launch";
    EXPECT_FALSE(GetDatabase().IsOpen());
    EXPECT_EQ(form->CurrentPage, pgNone);
    EXPECT_FALSE(form->BtEdit->Enabled());
    EXPECT_FALSE(form->BtTransactions->Enabled());
    // With no database open, the first three status bar panels stay blank.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(form->StatusBar1->Panel(i).Text.empty());
    // Every page was initialised and translated once; none is shown.
    for (int page = 0; page < kPageCount; ++page) {
        auto* empty = dynamic_cast<TEmptyPage*>(form->Page(page));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->Inits, 1);
        EXPECT_FALSE(empty->Visible());
    }
    // Later activations do not start up again.
    form->FormActivate();
    EXPECT_EQ(settingsShown, 1);
}

TEST_F(Startup, CommandLineFileOpensAfterTheLoginAndIsRemembered)
{
    const std::u16string path = MakeDatabase("home.kbf");
    bool chooserShown = false;
    // Records whether the first-run chooser appears. With a file passed on the command line it
    // must not.
    parts.firstRunChooser = [&](TForm*, std::u16string&) {
        chooserShown = true;
        return 0;
    };
    // Queues the answer to the login that opening the database brings up. Without it, the open
    // would stop at the login dialog.
    AnswerLogin(0, u"");
    StartWith({path});
    EXPECT_FALSE(chooserShown) << "an argument suppresses the first-run chooser";
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().FileName(), path);
    EXPECT_EQ(form->CurrentPage, pgToday);
    EXPECT_EQ(GetSettingsStorage().GetLastOpened(u""), path);
    EXPECT_EQ(GetSettingsStorage().GetRecentFiles(), std::vector<std::u16string>{path});
    EXPECT_TRUE(form->AutoSaveTimer->Enabled());
    EXPECT_TRUE(form->AutoSyncTimer->Enabled());
    // The window remembers the file's stamp as it was when opened.
    EXPECT_EQ(form->DatabaseFileStamp, GetFileStamp(path));
    // The first item of the Reopen menu is built for the opened file and carries its path as its
    // hint.
    EXPECT_EQ(form->BtReopenMenu->Items(0)->Name(), u"OpenLast_0");
    EXPECT_EQ(form->BtReopenMenu->Items(0)->Hint(), path);
}

TEST_F(Startup, LastOpenedInsideTheDataFolderIsStoredAndFoundRelatively)
{
    Create();
    const std::u16string data = GetDataFolder();
    MakeDatabase("home.kbf");
    // The database is moved into the data folder before it is opened, so the setting is written in
    // its relative form.
    ASSERT_TRUE(rtl::RenameFile(dir / "home.kbf", rtl::ToPath(data + u"home.kbf")));
    OpenAsAdministrator(data + u"home.kbf");
    // Inside the data folder the setting keeps "..\\home.kbf" instead of the full path. The second
    // start below must turn it back into the full path.
    EXPECT_EQ(GetSettingsStorage().GetLastOpened(u""), u"..\\home.kbf");
    // Freeing the window ends the first run. The next Create and Start read the stored setting as
    // a fresh launch would.
    vcl::FreeAndNil(form);

    AnswerLogin(0, u"");
    Create();
    Start();
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().FileName(), data + u"home.kbf");
}

TEST_F(Startup, MissingFileIsReportedThenTheOpenDialogFollows)
{
    const std::u16string missing = Path("gone.kbf");
    // Two answers are queued in order: the error message is acknowledged, then the Open dialog
    // that follows is cancelled.
    hooks::AnswerMessage(mrOk);
    hooks::CancelFileDialog();
    StartWith({missing});
    EXPECT_FALSE(GetDatabase().IsOpen());
    // The message is the error text for drCannotOpen, a newline, then the path that was asked for.
    EXPECT_EQ(LastMessage(), GetDatabaseErrorText(drCannotOpen) + u"\n" + missing);
    EXPECT_EQ(form->CurrentPage, pgNone);
}

TEST_F(Startup, OpenResultsAreReportedWithThePath)
{
    const std::u16string good = MakeDatabase("good.kbf");
    const std::string bytes = dir.Read("good.kbf");
    // Copies the good file's bytes and overwrites bytes 4 to 7 with version, low byte first. For
    // example, 300 is 0x012C, which writes 0x2C, 0x01, 0, 0.
    auto withVersion = [&](uint32_t version) {
        std::string b = bytes;
        for (int i = 0; i < 4; ++i)
            b[static_cast<size_t>(4 + i)] = static_cast<char>((version >> (8 * i)) & 0xFF);
        return b;
    };
    const struct Case {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {{"too new", withVersion(441), drTooNew},
                 {"too old", withVersion(279), drTooOld},
                 {"refused", withVersion(300), drRefusedOld},
                 {"no database", "plain text", drNotDatabase}};
    // One window serves every case. Each failed open must leave no database open and show one
    // message naming the path.
    Create();
    for (const Case& c : cases) {
        dir.Write("case.kbf", c.bytes);
        hooks::AnswerMessage(mrOk);
        form->OpenDatabase(Path("case.kbf"), false);
        EXPECT_FALSE(GetDatabase().IsOpen()) << c.name;
        EXPECT_EQ(LastMessage(), GetDatabaseErrorText(c.result) + u"\n" + Path("case.kbf")) << c.name;
        // A failed open leaves the file's bytes as they were.
        EXPECT_EQ(dir.Read("case.kbf"), c.bytes) << c.name << ": the file stays as it was";
    }
    // An empty path fails without a word.
    const size_t shown = MessageCount();
    form->OpenDatabase(u"", false);
    EXPECT_EQ(MessageCount(), shown);
    EXPECT_FALSE(GetDatabase().IsOpen());
}

TEST_F(Startup, LoginCancelledClosesTheDatabase)
{
    const std::u16string path = MakeDatabase("home.kbf", u"secret");
    // CancelModal makes the login dialog cancel. The Open dialog that start-up then shows is
    // cancelled as well.
    CancelModal();
    hooks::CancelFileDialog();
    StartWith({path});
    EXPECT_FALSE(GetDatabase().IsOpen());
    EXPECT_TRUE(hooks::ShownMessages().empty()) << "a cancelled login says nothing";
    // With the database closed again, Save is disabled.
    EXPECT_FALSE(form->BtSave->Enabled());
}

TEST_F(Startup, UpdateReminderAfterThirtyDaysStoresTheDayFirst)
{
    Create(false);
    // Clearing FirstLaunch makes this an ordinary start. The last check is set 45 days back, past
    // the thirty days after which the reminder appears.
    GetSettingsStorage().WriteInteger(u"Main", u"FirstLaunch", 0);
    GetSettingsStorage().SetLastUpdatesCheck(rtl::NowDateTime() - 45);
    // The user declines the check with No. The day must still be stored.
    hooks::AnswerMessage(mrNo);
    hooks::CancelFileDialog();
    Start();
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].Text, u"Check for updates? (Internet connection required)");
    // The stored check is today's date with the time of day dropped (the floor of NowDateTime).
    // Declining therefore postpones the next reminder just as checking would.
    EXPECT_EQ(GetSettingsStorage().GetLastUpdatesCheck(), std::floor(rtl::NowDateTime()));
}

TEST_F(Startup, UnreadableFileIsRecoveredFromTheSyncCopyAndKeptAside)
{
    const std::u16string path = MakeDatabase("home.kbf");
    // The transaction is added before the copy into the sync folder is made, so only the sync copy
    // still holds it once the file is overwritten.
    AddByAnotherWriter(path, u"Only in the copy");
    Create();
    const std::u16string syncFolder = SyncFolderOfDatabase(path);
    std::filesystem::create_directories(rtl::ToPath(syncFolder));
    ASSERT_TRUE(rtl::CopyFileSafe(rtl::ToPath(path), rtl::ToPath(syncFolder + u"home.kbf"), false));
    const std::string garbage = "this is no database at all";
    // Overwrites the database itself with bytes that are not a database, leaving the sync copy as
    // the only readable version.
    dir.Write("home.kbf", garbage);

    hooks::AnswerMessage(mrOk); // the notice of the recovery
    AnswerLogin(0, u"");
    // The open finds the file unreadable and loads the sync copy under the asked-for path. It sets
    // the damaged file aside and reports this in a single message.
    form->OpenDatabase(path, false);
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().FileName(), path);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"Only in the copy"));
    ASSERT_EQ(MessageCount(), 1u);
    // The message names the file the damaged bytes were moved to, which is the path with ".broken"
    // appended.
    EXPECT_NE(LastMessage().find(path + u".broken"), std::u16string::npos) << rtl::ToUtf8(LastMessage());
    EXPECT_EQ(dir.Read("home.kbf.broken"), garbage) << "the unreadable file is kept as it was";

    // The next save writes the recovered data to the file that was asked for.
    ASSERT_TRUE(form->SaveDatabase(true).Ok());
    EXPECT_TRUE(FileHasTransaction(path, u"Only in the copy"));
    EXPECT_EQ(dir.Read("home.kbf.broken"), garbage);
}

TEST_F(Startup, RecoveryKeepsEachDamagedFileUnderANameOfItsOwn)
{
    const std::u16string path = MakeDatabase("home.kbf");
    Create();
    const std::u16string syncFolder = SyncFolderOfDatabase(path);
    std::filesystem::create_directories(rtl::ToPath(syncFolder));
    ASSERT_TRUE(rtl::CopyFileSafe(rtl::ToPath(path), rtl::ToPath(syncFolder + u"home.kbf"), false));
    dir.Write("home.kbf", "damaged");
    // An earlier damaged copy already holds the ".broken" name, so the new one must not overwrite
    // it.
    dir.Write("home.kbf.broken", "an earlier damaged copy");

    hooks::AnswerMessage(mrOk);
    AnswerLogin(0, u"");
    form->OpenDatabase(path, false);
    ASSERT_TRUE(GetDatabase().IsOpen());
    // The free name is found by inserting a number before ".broken": "home.kbf.2.broken".
    EXPECT_EQ(dir.Read("home.kbf.2.broken"), "damaged") << "a unique name beside the earlier one";
    EXPECT_EQ(dir.Read("home.kbf.broken"), "an earlier damaged copy");
}

TEST_F(Startup, UnreadableFileWithoutASyncCopyReportsTheFilesOwnError)
{
    // No sync copy exists for this path, so there is nothing to recover from.
    const std::u16string path = Path("home.kbf");
    dir.Write("home.kbf", "damaged");
    Create();
    hooks::AnswerMessage(mrOk);
    form->OpenDatabase(path, false);
    EXPECT_FALSE(GetDatabase().IsOpen());
    // The error reported is the file's own drNotDatabase, and the file stays as it was.
    EXPECT_EQ(LastMessage(), GetDatabaseErrorText(drNotDatabase) + u"\n" + path);
    EXPECT_EQ(dir.Read("home.kbf"), "damaged");
}

TEST_F(Startup, DemoOpensWithoutLoginOnTheCurrentMonthAndIsTrimmed)
{
    // A demo database with more transactions up to today than the demo keeps.
    MakeDatabase("demo_en.kbf", u"", {}, 160, kDemoDatabaseIds[0]);
    std::filesystem::create_directories(dir / "program" / "Demo");
    ASSERT_TRUE(rtl::RenameFile(dir / "demo_en.kbf", dir / "program" / "Demo" / "demo_en.kbf"));
    // The --demo argument opens the file from the program's Demo folder. The window then knows it
    // by a name in the data folder.
    StartWith({u"--demo"});
    TDataBase& db = GetDatabase();
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.FileName(), GetDataFolder() + u"Sample budget.kbf");
    // No login answer was queued. The demo opens as user 0 without a login.
    EXPECT_EQ(db.CurrentUser(), 0u);
    EXPECT_EQ(db.PeriodFrom, kelbo::ADate::FromYmd(2024, 2, 1));
    EXPECT_EQ(db.PeriodTo, kelbo::ADate::FromYmd(2024, 2, 31));
    // The trim keeps 149 of the 160 transactions: "Entry 148" stays and "Entry 149" is gone.
    EXPECT_EQ(db.PartitionEntries(kelbo::kPartTransactions).size(), 149u);
    EXPECT_TRUE(HasTransaction(db, u"Entry 148"));
    EXPECT_FALSE(HasTransaction(db, u"Entry 149"));
    EXPECT_EQ(db.CanUndo(), 0u) << "the trim cannot be undone";
    EXPECT_TRUE(db.journal.empty()) << "the trim does not travel to other copies";
}

TEST_F(Startup, DemoFileOpenedThroughOpenIsNotTrimmed)
{
    // The same kind of demo file, here with the second demo id, opened through the ordinary Open
    // path.
    const std::u16string path = MakeDatabase("demo.kbf", u"", {}, 160, kDemoDatabaseIds[1]);
    Create();
    OpenAsAdministrator(path);
    // Nothing is trimmed: all 160 transactions remain.
    EXPECT_EQ(GetDatabase().PartitionEntries(kelbo::kPartTransactions).size(), 160u);
}

TEST_F(Startup, ChooserResultOpensTheChosenFileOrTheNewDatabaseWizard)
{
    const std::u16string path = MakeDatabase("chosen.kbf");
    // A chooser result of 1, with chosen set to a path, makes start-up open that file.
    parts.firstRunChooser = [&](TForm*, std::u16string& chosen) {
        chosen = path;
        return 1;
    };
    AnswerLogin(0, u"");
    Create();
    Start();
    EXPECT_EQ(GetDatabase().FileName(), path);
    vcl::FreeAndNil(form);

    int wizards = 0;
    // A chooser result of 2 calls the new database wizard. The wizard returning false sends
    // start-up on to the Open dialog, which is cancelled.
    parts.firstRunChooser = [](TForm*, std::u16string&) { return 2; };
    parts.newDatabaseWizard = [&](TForm*, std::u16string&) {
        ++wizards;
        return false;
    };
    hooks::CancelFileDialog(); // cancelling the wizard leads to the Open dialog
    Create();
    Start();
    EXPECT_EQ(wizards, 1);
    EXPECT_FALSE(GetDatabase().IsOpen());
}

TEST_F(Startup, OpeningTheSameFileAgainSavesItFirstAndLogsInAgain)
{
    const std::u16string path = MakeDatabase("home.kbf");
    Create();
    OpenAsAdministrator(path);
    // Makes an unsaved change inside an undo step before the same path is opened again.
    GetDatabase().BeginUndoStep(kelbo::ukAdd);
    AddTransaction(GetDatabase(), u"Typed before reopening");
    OpenAsAdministrator(path);
    // Reopening saves first, so the change survives. The undo history starts empty after the new
    // login.
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"Typed before reopening"));
    EXPECT_EQ(GetDatabase().CanUndo(), 0u);
}

TEST_F(Startup, ReopenMenuListsRecentFilesAndClears)
{
    const std::u16string first = MakeDatabase("first.kbf");
    const std::u16string second = MakeDatabase("second.kbf");
    Create();
    EXPECT_EQ(form->BtReopenMenu->Count(), 1);
    EXPECT_FALSE(form->BtReopenMenu->Items(0)->Enabled());
    OpenAsAdministrator(first);
    OpenAsAdministrator(second);
    // Two files plus the Clear item make three entries. The most recently opened file comes first.
    ASSERT_EQ(form->BtReopenMenu->Count(), 3);
    EXPECT_EQ(form->BtReopenMenu->Items(0)->Caption(), second);
    EXPECT_EQ(form->BtReopenMenu->Items(1)->Caption(), first);
    AnswerLogin(0, u"");
    // Clicking the second entry, after a queued login, reopens the file opened first.
    form->BtReopenMenu->Items(1)->Click();
    EXPECT_EQ(GetDatabase().FileName(), first);
    form->BtReopenMenu->FindByName(u"ClearLastOpened")->Click();
    ASSERT_EQ(form->BtReopenMenu->Count(), 1);
    EXPECT_EQ(form->BtReopenMenu->Items(0)->Caption(), u"<none>");
    EXPECT_FALSE(form->BtReopenMenu->Items(0)->Enabled());
}

// The working folder changed for one test and put back afterwards.
class WorkingFolder {
public:
    // Switches the process's working folder. Relative names opened afterwards resolve against
    // folder.
    explicit WorkingFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
    // Runs even when an ASSERT leaves the test early, so a failed case does not leave the working
    // folder changed for the next one.
    ~WorkingFolder() { std::filesystem::current_path(previous_); }

private:
    // Default member initializers run before the constructor body, so this records the old folder
    // before the constructor changes it.
    std::filesystem::path previous_ = std::filesystem::current_path();
};

// A file reached by two names is one entry of File > Reopen: whatever name opened it
// (relative, with "." or "..", through a link, a bare name in the data folder, the
// data folder's "..\"), the window knows it by its full path, which the Reopen list
// and the start-up setting keep, and opening it first by its full path and then by
// the other name leaves one entry.
TEST_F(Startup, ReopenListsAFileOnceWhateverNameOpenedIt)
{
    // The window is created once only so that the data folder exists and GetDataFolder can name
    // it. It is freed again right away.
    Create(); // the data folder exists from here on
    const std::u16string d = dir.Text();
    const std::u16string data = GetDataFolder();
    vcl::FreeAndNil(form);
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_directories(dir / "deep" / "real");
    MakeDatabase("home.kbf");
    MakeDatabase("deep/other.kbf");
    MakeDatabase("inside.kbf");
    ASSERT_TRUE(rtl::RenameFile(dir / "inside.kbf", rtl::ToPath(data + u"inside.kbf")));
    // link.kbf points at home.kbf, and ldir points at deep/real.
    std::filesystem::create_symlink(dir / "home.kbf", dir / "link.kbf");
    std::filesystem::create_symlink(dir / "deep" / "real", dir / "ldir");
    const struct Case {
        const char* name;
        std::filesystem::path cwd;
        std::u16string argument;
        std::u16string file;       // the full path the window knows
        std::u16string lastOpened; // Main/LastOpened
        std::u16string openedBefore; // the other name, opened before
    } cases[] = {
        {"relative", dir.Path(), u"home.kbf", d + u"home.kbf", d + u"home.kbf", d + u"home.kbf"},
        {"./", dir.Path(), u"./home.kbf", d + u"home.kbf", d + u"home.kbf", d + u"home.kbf"},
        {"sub/..", dir.Path(), u"sub/../home.kbf", d + u"home.kbf", d + u"home.kbf", d + u"home.kbf"},
        {"../ of the working folder", dir / "sub", u"../home.kbf", d + u"home.kbf", d + u"home.kbf", d + u"home.kbf"},
        {"doubled /", dir.Path(), d + u"/home.kbf", d + u"home.kbf", d + u"home.kbf", d + u"home.kbf"},
        {"a link", dir.Path(), u"link.kbf", d + u"link.kbf", d + u"link.kbf", d + u"home.kbf"},
        {"a link's ..", dir.Path(), u"ldir/../other.kbf", d + u"deep/other.kbf", d + u"deep/other.kbf",
         d + u"deep/other.kbf"},
        {"bare name in the data folder", rtl::ToPath(data), u"inside.kbf", data + u"inside.kbf", u"..\\inside.kbf",
         data + u"inside.kbf"},
        {"..\\ of the data folder", dir.Path(), u"..\\inside.kbf", data + u"inside.kbf", u"..\\inside.kbf",
         data + u"inside.kbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingFolder cwd(c.cwd);
        Create();
        // Clearing the list means the only entry before the start is the one from openedBefore.
        GetSettingsStorage().ClearRecentFiles();
        OpenAsAdministrator(c.openedBefore);
        vcl::FreeAndNil(form);
        AnswerLogin(0, u"");
        // A fresh start with the case's name as its argument. After it, the list must hold that
        // file once, by its full path.
        StartWith({c.argument});
        ASSERT_TRUE(GetDatabase().IsOpen());
        EXPECT_EQ(GetDatabase().FileName(), c.file);
        EXPECT_EQ(GetSettingsStorage().GetLastOpened(u""), c.lastOpened);
        EXPECT_EQ(GetSettingsStorage().GetRecentFiles(), std::vector<std::u16string>{c.file});
        ASSERT_EQ(form->BtReopenMenu->Count(), 2) << "one file and Clear";
        EXPECT_EQ(form->BtReopenMenu->Items(0)->Caption(), c.file);
        // Reopen opens that file again, from whatever working folder.
        WorkingFolder elsewhere(dir / "deep");
        AnswerLogin(0, u"");
        // The menu holds the full path, so the file opens again even though the name it first came
        // by would not resolve from deep.
        form->BtReopenMenu->Items(0)->Click();
        EXPECT_EQ(GetDatabase().FileName(), c.file);
        EXPECT_EQ(form->BtReopenMenu->Count(), 2);
        vcl::FreeAndNil(form);
    }
}

// Two copies of the program write one settings file: the next start without
// arguments opens the file of the window closed last, not the file another copy
// opened after this window opened its own.
TEST_F(Startup, RestartOpensTheFileOfTheWindowClosedLast)
{
    Create();
    const std::u16string data = GetDataFolder();
    std::u16string settingsFile;
    // Finds the settings file by its ".ini" ending. If there are several, the last one listed
    // wins.
    for (const rtl::TDirEntry& e : rtl::ListDirectory(rtl::ToPath(GetSettingsFolder())))
        if (e.name.size() > 4 && e.name.substr(e.name.size() - 4) == u".ini")
            settingsFile = GetSettingsFolder() + e.name;
    ASSERT_FALSE(settingsFile.empty());
    vcl::FreeAndNil(form);
    const std::u16string a = MakeDatabase("a.kbf");
    const std::u16string b = MakeDatabase("b.kbf");
    MakeDatabase("inside.kbf");
    ASSERT_TRUE(rtl::RenameFile(dir / "inside.kbf", rtl::ToPath(data + u"inside.kbf")));
    // What another copy of the program writes when it opens a file.
    auto otherCopyOpens = [&](const std::u16string& path) {
        Settings::CSettingsStorage other(settingsFile);
        other.AddRecentFile(path);
        other.SetLastOpened(path);
    };
    const struct Case {
        const char* name;
        std::u16string opened;
        std::function<void()> meanwhile;
        std::u16string restartOpens;
    } cases[] = {
        {"another copy opened a file since", a, [&] { otherCopyOpens(b); }, a},
        {"a file in the data folder", data + u"inside.kbf", [&] { otherCopyOpens(b); }, data + u"inside.kbf"},
        {"this window went on to another file", a,
         [&] {
             otherCopyOpens(b);
             OpenAsAdministrator(b);
             OpenAsAdministrator(a);
         },
         a},
        {"no file open in this window at its close", a,
         [&] {
             otherCopyOpens(b);
             hooks::AnswerMessage(mrOk);
             form->OpenDatabase(Path("gone.kbf"), false);
             ASSERT_FALSE(GetDatabase().IsOpen());
         },
         b},
        {"the save at close fails and the user closes anyway", a,
         [&] {
             otherCopyOpens(b);
             GetDatabase().BeginUndoStep(kelbo::ukAdd);
             AddTransaction(GetDatabase(), u"Unsaved");
             // Makes every write into the test folder fail, so the save at close fails.
             rtl::TFileStream::SetWriteFaultForTesting(
                 [&](const std::filesystem::path& p) { return p.parent_path() == dir.Path(); });
             // Answers the message about the failed save with Yes, closing anyway. The restart
             // must still open a.
             hooks::AnswerMessage(mrYes);
         },
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Create();
        OpenAsAdministrator(c.opened);
        c.meanwhile();
        bool canClose = true;
        // Every case must allow the window to close.
        form->FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        // The write fault is removed before the window is freed and the restart runs, so later
        // writes succeed.
        rtl::TFileStream::SetWriteFaultForTesting(nullptr);
        vcl::FreeAndNil(form);

        AnswerLogin(0, u"");
        Create();
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
        EXPECT_EQ(GetDatabase().FileName(), c.restartOpens);
        vcl::FreeAndNil(form);
    }
}

TEST_F(Startup, ActivePanelAndSummaryStartPageChooseThePage)
{
    const std::u16string path = MakeDatabase("home.kbf");
    Create();
    // Stores a page number outside the range before the open that reads it.
    GetSettingsStorage().WriteInteger(u"MainSettings", u"ActivePanel", 12);
    OpenAsAdministrator(path);
    EXPECT_EQ(form->CurrentPage, pgEvents) << "a stored page outside 0..7 is limited to the range";
    // With SummaryStartPage set to 1, the open goes to the Today page instead of the stored panel.
    GetSettingsStorage().WriteInteger(u"Settings", u"SummaryStartPage", 1);
    OpenAsAdministrator(path);
    EXPECT_EQ(form->CurrentPage, pgToday);
}

} // namespace

// Two copies of the program started in the same second must not draw the same
// numbers, or entries they add at one moment get one id: the window seeds the
// generator from the system, not from the clock.
TEST_F(Startup, TheRandomGeneratorIsSeededFromTheSystemNotTheClock)
{
    // The program sets no seed: the generator seeds itself from the system at its
    // first draw, as it does in every process.
    auto stateAfterStartAndFirstDraw = [&] {
        // Each round starts from an unseeded generator, as a new process would.
        rtl::hooks::ResetRandomGenerator();
        form = new TFormMain(nullptr, parts);
        rtl::Rand();
        const uint32_t state = rtl::RandState();
        vcl::FreeAndNil(form);
        return state;
    };
    const uint32_t first = stateAfterStartAndFirstDraw();
    const uint32_t second = stateAfterStartAndFirstDraw(); // the fixed clock has not moved
    // The fixed clock gives both rounds the same time, so differing states show that the seed does
    // not come from the clock.
    EXPECT_NE(second, first);
    // The state must also differ from one computed from the current local seconds by this formula.
    EXPECT_NE(second, static_cast<uint32_t>(rtl::LocalSeconds()) * 22695477u + 1u);

    // A seed set before the window is made holds: the window seeds nothing.
    rtl::RandSeed(7);
    form = new TFormMain(nullptr, parts);
    EXPECT_EQ(rtl::RandState(), 7u);
}
