// The new-database wizard (from the template, or a copy of the open database's
// structure) and the first-run chooser, alone and in the main window.
#include "tests/shell/ShellTest.h"

#include "services/DatabaseFiles.h"
#include "shell/ApplicationSettings.h"
#include "shell/NewBaseWizard.h"
#include "shell/ShellDialogs.h"
#include "tests/support/BuildFiles.h"

using namespace shell_test;
using namespace vcl;

namespace {

// Per-kind entry counts used to compare one database with another; the defaulted == compares all
// four fields, so a test fails on any single difference.
struct TCounts {
    size_t accounts = 0, categories = 0, transactions = 0, users = 0;
    bool operator==(const TCounts&) const = default;
};

// Lets gtest print a TCounts as readable field values when EXPECT_EQ on two counts fails.
std::ostream& operator<<(std::ostream& out, const TCounts& c)
{
    return out << "{accounts " << c.accounts << ", categories " << c.categories << ", transactions "
               << c.transactions << ", users " << c.users << "}";
}

// Walks every entry of one partition and counts those whose class code matches; an empty partition
// or a code with no entries gives 0.
size_t CountOf(TDataBase& db, int partition, uint32_t classCode)
{
    size_t n = 0;
    for (const auto& [id, e] : db.PartitionEntries(partition))
        n += e->ClassCode() == classCode ? 1 : 0;
    return n;
}

TCounts CountsOf(TDataBase& db)
{
    // Accounts and categories share the directories partition and are told apart only by class
    // code; the brace order must follow TCounts' field order.
    return {CountOf(db, kelbo::kPartDirectories, kelbo::kAccountCode),
            CountOf(db, kelbo::kPartDirectories, kelbo::kCategoryCode),
            CountOf(db, kelbo::kPartTransactions, kelbo::kTransactionCode),
            CountOf(db, kelbo::kPartUsers, kelbo::kUserCode)};
}

// What a database file holds; nullopt when it does not open.
std::optional<TCounts> FileCounts(const std::u16string& path)
{
    // A separate TDataBase, independent of the one the window holds, so reading a file never
    // disturbs the open database.
    TDataBase db;
    // Both opening and logging in as user 0 must succeed; either failure yields nullopt, which
    // callers treat as a file that holds no readable database.
    if (db.Open(path) != drDone || !db.Login(0))
        return std::nullopt;
    return CountsOf(db);
}

class NewDatabase : public ShellTest {
protected:
    std::u16string templatePath;

    void SetUp() override
    {
        ShellTest::SetUp();
        // The template sits under program/Demo, which is where the wizard reads it from.
        std::filesystem::create_directories(dir / "program" / "Demo");
        templatePath = program + u"Demo/template_en.kbf";
        // Each test starts from the build's template database copied afresh, so no test sees
        // another's changes to it.
        ASSERT_TRUE(rtl::CopyFileSafe(testing_support::BuildFile(KELBO_TEMPLATE_DATABASE), rtl::ToPath(templatePath), false));
    }

    // The open database: an account "Checking" with three transactions, a user "Ann".
    std::u16string OpenHome(bool asAdministrator)
    {
        // Three transactions, one account and the single user Ann give the {1, 0, 3, 1} counts
        // that WizardTable compares against.
        const std::u16string path = MakeDatabase("home.kbf", u"", {{u"Ann", u"", u""}}, 3);
        // The login answer is queued before OpenDatabase because opening runs the login dialog;
        // choice 0 is used for the administrator, 1 otherwise.
        AnswerLogin(asAdministrator ? 0 : 1, u"");
        form->OpenDatabase(path, false);
        EXPECT_TRUE(GetDatabase().IsOpen());
        return path;
    }

    // The wizard is owned by the given form and freed by TObjectPtr once Execute returns; tests
    // rely on path being written only when Execute succeeds.
    static bool RunWizard(TForm* owner, std::u16string& path)
    {
        TObjectPtr<TFormNewBaseWizard> wizard(new TFormNewBaseWizard(owner));
        return wizard->Execute(path);
    }

    // Reads Main/OpenBaseWizard with -1 as the default, so a missing key is told apart from the 0
    // and 1 the tests write and expect.
    int OpenBaseWizardSetting() { return GetSettingsStorage().ReadInteger(u"Main", u"OpenBaseWizard", -1); }
};

// Runs every combination of open state, copy choice and typed name: 3 × 2 × 6 = 36 runs, less the
// 2 NoDatabase runs with TheOpenFile, so 34 in all.
TEST_F(NewDatabase, WizardTable)
{
    enum Open { NoDatabase, Administrator, OtherUser };
    enum Name { Plain, WithExtension, CapitalExtension, TheOpenFile, CancelWizard, CancelSaveDialog };
    const TCounts homeCounts{1, 0, 3, 1};
    const std::optional<TCounts> templateCounts = FileCounts(templatePath);
    ASSERT_TRUE(templateCounts);
    // More than five template categories make a template-built result distinguishable from a
    // structure copy of the home database, which has none.
    ASSERT_GT(templateCounts->categories, 5u);

    for (Open open : {NoDatabase, Administrator, OtherUser}) {
        for (bool copy : {false, true}) {
            for (Name name : {Plain, WithExtension, CapitalExtension, TheOpenFile, CancelWizard, CancelSaveDialog}) {
                // With nothing open there is no open file whose name could be typed.
                if (open == NoDatabase && name == TheOpenFile)
                    continue;
                SCOPED_TRACE(testing::Message() << "open " << open << ", copy " << copy << ", name " << name);
                // Hooks, the output folder and the form are all reset for each run, so the
                // emptiness check on new/ sees only this run's work.
                vcl::hooks::ResetHooks();
                std::filesystem::remove_all(dir / "new");
                std::filesystem::create_directories(dir / "new");
                Create();
                // Starting at 1 lets a successful creation be seen clearing the first-run chooser
                // setting to 0.
                GetSettingsStorage().WriteInteger(u"Main", u"OpenBaseWizard", 1);
                const std::u16string home = open == NoDatabase ? std::u16string() : OpenHome(open == Administrator);
                // Recorded so the end of the run can check the open database's login was not
                // changed.
                const uint64_t user = GetDatabase().CurrentUser();

                bool copyOffered = false;
                vcl::hooks::AnswerModal([&](TForm& f) {
                    auto& w = dynamic_cast<TFormNewBaseWizard&>(f);
                    // Read before anything is ticked, so it shows whether Copy structure is
                    // offered at all.
                    copyOffered = w.RBCopy->Enabled();
                    EXPECT_TRUE(w.RBCreateEmpty->Checked());
                    EXPECT_FALSE(w.CBTransactions->Enabled()) << "the parts wait for Copy structure";
                    // Copy is only chosen when enabled; with no database open a copy run falls
                    // back to the template, which is why copied below needs an open database.
                    if (copy && w.RBCopy->Enabled()) {
                        w.RBCopy->SetChecked(true);
                        EXPECT_TRUE(w.CBTransactions->Enabled());
                        w.CBTransactions->SetChecked(false);
                        w.CBUsers->SetChecked(false);
                    }
                    // Cancelling here means no Save dialog follows, so no file answer is queued
                    // for CancelWizard.
                    f.SetModalResult(name == CancelWizard ? mrCancel : mrOk);
                });
                // Every non-refused case types new/a in some spelling; only TheOpenFile types the
                // open database's own path.
                const std::u16string typed = name == Plain              ? Path("new/a")
                                             : name == WithExtension    ? Path("new/a.kbf")
                                             : name == CapitalExtension ? Path("new/a.KBF")
                                             : name == TheOpenFile      ? home
                                                                        : Path("new/a");
                if (name == CancelSaveDialog)
                    vcl::hooks::CancelFileDialog();
                else if (name != CancelWizard)
                    vcl::hooks::AnswerFileDialog(typed);
                const bool copied = copy && open != NoDatabase;
                const bool cancelled = name == CancelWizard || name == CancelSaveDialog;
                // Refusals: typing the open file, or copying while logged in as the
                // non-administrator. Example: OtherUser, copy, Plain gives copied = true, refused
                // = true, so one message and no file.
                const bool refused = !cancelled && (name == TheOpenFile || (copied && open == OtherUser));
                // A missing .kbf is appended and the check is case-sensitive: a.kbf stays a.kbf,
                // but a.KBF becomes a.KBF.kbf.
                const std::u16string expected = name == CapitalExtension ? Path("new/a.KBF.kbf") : Path("new/a.kbf");
                // A refusal shows exactly one message, answered here with OK.
                if (refused)
                    vcl::hooks::AnswerMessage(mrOk);

                // A sentinel value that a failed or cancelled run must leave untouched.
                std::u16string path = u"unchanged";
                const bool made = RunWizard(form, path);

                if (name != CancelWizard) {
                    // Copy structure is offered exactly when a database is open.
                    EXPECT_EQ(copyOffered, open != NoDatabase);
                }
                // The wizard's store builds a file of its own: it claims no lanes of ids
                // beside the template it reads.
                EXPECT_FALSE(std::filesystem::exists(rtl::ToPath(templatePath + u".lanes")));
                // A file is made only when the user neither cancelled nor was refused.
                EXPECT_EQ(made, !cancelled && !refused);
                if (made) {
                    EXPECT_EQ(path, expected);
                    const std::optional<TCounts> counts = FileCounts(expected);
                    ASSERT_TRUE(counts);
                    // A copy keeps home's one account and, with both boxes cleared, no
                    // transactions or users; a template build keeps the template's accounts and
                    // categories but no transactions or users.
                    const TCounts kept = copied ? TCounts{1, 0, 0, 0} // accounts, not transactions nor users
                                                : TCounts{templateCounts->accounts, templateCounts->categories, 0, 0};
                    EXPECT_EQ(*counts, kept);
                    // Success turns the first-run chooser off for later starts; failure leaves the
                    // setting at 1.
                    EXPECT_EQ(OpenBaseWizardSetting(), 0);
                } else {
                    EXPECT_EQ(path, u"unchanged");
                    EXPECT_EQ(OpenBaseWizardSetting(), 1);
                    // Nothing is written into new/ when no database was made.
                    EXPECT_TRUE(std::filesystem::is_empty(dir / "new"));
                }
                if (refused) {
                    ASSERT_EQ(MessageCount(), 1u);
                    const std::u16string text = LastMessage();
                    // The message names the refused path: the open file for TheOpenFile, otherwise
                    // the target name.
                    EXPECT_NE(text.find(name == TheOpenFile ? home : expected), std::u16string::npos);
                    if (name != TheOpenFile) {
                        // A copy refusal is a plain explanation, not an error report carrying a
                        // code.
                        EXPECT_EQ(text.find(u"Error code"), std::u16string::npos) << rtl::ToUtf8(text);
                    }
                } else {
                    EXPECT_EQ(MessageCount(), 0u);
                }
                // The database that was open stays open, as it was.
                EXPECT_EQ(GetDatabase().IsOpen(), open != NoDatabase);
                // The open database is checked both in memory and on disk, so neither a reload nor
                // a stray write goes unnoticed.
                if (open != NoDatabase) {
                    EXPECT_EQ(GetDatabase().FileName(), home);
                    EXPECT_EQ(GetDatabase().CurrentUser(), user);
                    EXPECT_EQ(CountsOf(GetDatabase()), homeCounts);
                    EXPECT_EQ(FileCounts(home), homeCounts);
                }
                // Freeing the form and deleting home.kbf lets the next run's OpenHome build a
                // fresh home database.
                vcl::FreeAndNil(form);
                std::filesystem::remove(dir / "home.kbf");
            }
        }
    }
}

// Without a template the wizard still succeeds; the result holds only the one account that every
// new database gets.
TEST_F(NewDatabase, WithoutATemplateTheNewDatabaseIsEmpty)
{
    std::filesystem::remove(rtl::ToPath(templatePath));
    Create();
    vcl::hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrOk); });
    vcl::hooks::AnswerFileDialog(Path("empty.kbf"));
    std::u16string path;
    ASSERT_TRUE(RunWizard(form, path));
    EXPECT_EQ(FileCounts(path), (TCounts{1, 0, 0, 0})) << "only the account every new database gets";
}

TEST_F(NewDatabase, FailuresAreSaidAndTheOpenDatabaseStaysOpen)
{
    Create();
    const std::u16string home = OpenHome(true);
    // An unsaved change in the open database shows that the wizard saves it before writing the new
    // file.
    GetDatabase().BeginUndoStep(kelbo::ukAdd);
    AddTransaction(GetDatabase(), u"Not saved yet");

    // The new file cannot be written (a full disk, a read-only medium).
    rtl::TFileStream::SetWriteFaultForTesting([](const std::filesystem::path& p) {
        // rfind at position 0 is a prefix test, so any file name beginning with new.kbf fails to
        // write.
        return p.filename().string().rfind("new.kbf", 0) == 0;
    });
    // Both the template path and the copy path must fail the same way.
    for (bool copy : {false, true}) {
        vcl::hooks::AnswerModal([copy](TForm& f) {
            dynamic_cast<TFormNewBaseWizard&>(f).RBCopy->SetChecked(copy);
            f.SetModalResult(mrOk);
        });
        vcl::hooks::AnswerFileDialog(Path("new.kbf"));
        vcl::hooks::AnswerMessage(mrOk);
        std::u16string path;
        EXPECT_FALSE(RunWizard(form, path));
        // The message is exactly the drCannotOpen text, a newline, then the target path.
        EXPECT_EQ(LastMessage(), GetDatabaseErrorText(drCannotOpen) + u"\n" + Path("new.kbf"));
        EXPECT_FALSE(std::filesystem::exists(dir / "new.kbf"));
        EXPECT_TRUE(GetDatabase().IsOpen());
        EXPECT_EQ(GetDatabase().FileName(), home);
        EXPECT_TRUE(HasTransaction(GetDatabase(), u"Not saved yet"));
        EXPECT_TRUE(FileHasTransaction(home, u"Not saved yet")) << "the open database was saved first";
    }
    // The fault is cleared so the next step's writes of other files succeed.
    rtl::TFileStream::SetWriteFaultForTesting(nullptr);
    std::u16string path;

    // The open database's file cannot be written: nothing is made.
    GetDatabase().BeginUndoStep(kelbo::ukAdd);
    AddTransaction(GetDatabase(), u"Kept in memory");
    // Now saving the open database itself fails, and the wizard must stop before making other.kbf.
    rtl::TFileStream::SetWriteFaultForTesting([](const std::filesystem::path& p) {
        return p.filename().string().rfind("home.kbf", 0) == 0;
    });
    vcl::hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrOk); });
    vcl::hooks::AnswerFileDialog(Path("other.kbf"));
    vcl::hooks::AnswerMessage(mrOk);
    EXPECT_FALSE(RunWizard(form, path));
    rtl::TFileStream::SetWriteFaultForTesting(nullptr);
    // The message reports the same error, naming the open database's file rather than the new one.
    EXPECT_NE(LastMessage().find(GetDatabaseErrorText(drCannotOpen)), std::u16string::npos);
    EXPECT_NE(LastMessage().find(home), std::u16string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.kbf"));
    // The unsaved change survives in memory even though it could not be written.
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"Kept in memory"));
    EXPECT_EQ(GetDatabase().FileName(), home);
}

// Typing keep.KBF becomes keep.KBF.kbf only after the Save dialog's own overwrite check, so the
// wizard asks. mrNo keeps the 2 transactions and returns false; mrYes replaces the file with an
// empty one.
TEST_F(NewDatabase, ANameTheDialogDidNotSeeIsAskedAboutBeforeItIsReplaced)
{
    const std::u16string existing = MakeDatabase("keep.KBF.kbf", u"", {}, 2);
    Create();
    for (int answer : {mrNo, mrYes}) {
        vcl::hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrOk); });
        vcl::hooks::AnswerFileDialog(Path("keep.KBF"));
        vcl::hooks::AnswerMessage(answer);
        std::u16string path;
        EXPECT_EQ(RunWizard(form, path), answer == mrYes);
        EXPECT_EQ(FileCounts(existing)->transactions, answer == mrYes ? 0u : 2u);
    }
}

// Through the main window's button the new database is opened afterwards, so a login answer is
// queued and "next" gains .kbf.
TEST_F(NewDatabase, FileNewOpensTheNewDatabase)
{
    AddShellDialogs(parts);
    Create();
    OpenAsAdministrator(MakeDatabase("home.kbf", u"", {}, 3));
    vcl::hooks::AnswerModal([](TForm& f) {
        auto& w = dynamic_cast<TFormNewBaseWizard&>(f);
        w.RBCopy->SetChecked(true);
        w.CBTransactions->SetChecked(false);
        f.SetModalResult(mrOk);
    });
    vcl::hooks::AnswerFileDialog(Path("next"));
    AnswerLogin(0, u"");
    form->BtNewBase->Click();
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().FileName(), Path("next.kbf"));
    EXPECT_EQ(CountsOf(GetDatabase()).transactions, 0u);
    EXPECT_EQ(CountOf(GetDatabase(), kelbo::kPartDirectories, kelbo::kAccountCode), 1u);
}

// ---- First-run chooser ----------------------------------------------------------------

class Chooser : public NewDatabase {
protected:
    // Targets handed to the document opener are recorded here instead of being launched.
    std::vector<std::u16string> opened; // documents opened (the help)

    void SetUp() override
    {
        NewDatabase::SetUp();
        SetDocumentOpener([this](const std::u16string& target) {
            opened.push_back(target);
            return true;
        });
        AddShellDialogs(parts);
    }
    void TearDown() override
    {
        // Cleared in TearDown so the opener never writes into a fixture that no longer exists.
        SetDocumentOpener(nullptr);
        NewDatabase::TearDown();
    }
    // The demo database, with more transactions up to today than the demo keeps.
    void PlaceLargeDemo()
    {
        // 160 transactions are made under the demo's id; a fresh copy of it opens with 149, which
        // Table and ADemoCopy check.
        MakeDatabase("demo_en.kbf", u"", {}, 160, kDemoDatabaseIds[0]);
        // Moved into program/Demo, where the chooser looks for the demo.
        ASSERT_TRUE(rtl::RenameFile(dir / "demo_en.kbf", dir / "program" / "Demo" / "demo_en.kbf"));
    }
    // A reference dynamic_cast throws std::bad_cast if a form other than the chooser appears, so
    // an out-of-order dialog fails loudly.
    static TFormOpenDemoWizard& ChooserOf(TForm& f) { return dynamic_cast<TFormOpenDemoWizard&>(f); }
};

// Each row drives the chooser one way and states the modal result, what opens, and the setting
// left for the next start.
TEST_F(Chooser, Table)
{
    enum Action { OpenDemo, Escape, CreateNew, DownloadAccepted, DownloadCancelledThenClosed, Closed, DemoUnticked };
    struct Case {
        Action action;
        const char* what;
        int modalResult;
        const char* opens; // "demo", "downloaded", "" (the wizard, then the Open dialog)
        int nextStart;     // Main/OpenBaseWizard afterwards
    } cases[] = {
        {OpenDemo, "Open demo database", mrCancel, "demo", 1},
        {Escape, "Esc", mrCancel, "demo", 1},
        {CreateNew, "Create new file", mrCreateNew, "", 0},
        {DownloadAccepted, "download accepted", mrOk, "downloaded", 1},
        {DownloadCancelledThenClosed, "download cancelled, then closed", mrCancel, "", 1},
        {Closed, "closed from the title bar", mrCancel, "", 1},
        {DemoUnticked, "Open demo database with the box cleared", mrCancel, "demo", 0},
    };
    PlaceLargeDemo();
    const std::u16string downloaded = MakeDatabase("downloaded.kbf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vcl::hooks::ResetHooks();
        // Removing the data folder's demo copy makes every demo row open a fresh copy with 149
        // transactions.
        std::filesystem::remove(rtl::ToPath(GetDataFolder() + u"Sample budget.kbf"));
        int downloads = 0;
        bool downloadAnswer = c.action == DownloadAccepted;
        // A fake downloader that counts its calls, checks that it runs over the chooser, and
        // supplies the path only when accepting.
        parts.downloadFromCloud = [&](TForm* owner, std::u16string& path) {
            ++downloads;
            EXPECT_NE(dynamic_cast<TFormOpenDemoWizard*>(owner), nullptr) << "run over the chooser";
            if (downloadAnswer)
                path = downloaded;
            return downloadAnswer;
        };
        Create();
        // The setting is armed before each start, so a row that leaves it at 1 shows it was left
        // untouched.
        GetSettingsStorage().WriteInteger(u"Main", u"OpenBaseWizard", 1);
        int modalResult = -1;
        std::u16string chosen;
        vcl::hooks::AnswerModal([&](TForm& f) {
            TFormOpenDemoWizard& w = ChooserOf(f);
            EXPECT_TRUE(w.CBOpenThisDialog->Checked());
            EXPECT_TRUE(w.BtDownload->Enabled());
            switch (c.action) {
            case OpenDemo: w.BtOpenDemo->Click(); break;
            case Escape: vcl::hooks::PressKey(w, VK_ESCAPE); break;
            case CreateNew: w.BtCreate->Click(); break;
            case DownloadAccepted: w.BtDownload->Click(); break;
            case DownloadCancelledThenClosed:
                w.BtDownload->Click();
                // A cancelled download keeps the chooser open with mrNone, which is why it must
                // then be closed.
                EXPECT_EQ(w.ModalResult(), mrNone) << "the chooser stays open";
                w.Close();
                break;
            case Closed: w.Close(); break;
            case DemoUnticked:
                w.CBOpenThisDialog->SetChecked(false);
                w.BtOpenDemo->Click();
                break;
            }
            // Captured inside the answer, while the chooser form still exists.
            modalResult = w.ModalResult();
            chosen = w.ChosenPath();
        });
        const std::string opens = c.opens;
        // Only the downloaded file needs a login answer; the demo opens without one.
        if (opens == "downloaded")
            AnswerLogin(0, u"");
        // CreateNew, a cancelled download and a close all lead here: the wizard, then the Open
        // dialog, each cancelled, so nothing opens.
        if (opens.empty()) {
            // The new-database wizard, cancelled, then the Open dialog, cancelled.
            vcl::hooks::AnswerModal([](TForm& f) {
                EXPECT_NE(dynamic_cast<TFormNewBaseWizard*>(&f), nullptr);
                f.SetModalResult(mrCancel);
            });
            vcl::hooks::CancelFileDialog();
        }
        Start();
        EXPECT_EQ(modalResult, c.modalResult);
        // The downloader is called exactly once for the two download rows and never for the rest.
        EXPECT_EQ(downloads, c.action == DownloadAccepted || c.action == DownloadCancelledThenClosed ? 1 : 0);
        const std::u16string demo = GetDataFolder() + u"Sample budget.kbf";
        if (opens == "demo") {
            EXPECT_EQ(chosen, demo);
            ASSERT_TRUE(GetDatabase().IsOpen());
            EXPECT_EQ(GetDatabase().FileName(), demo);
            EXPECT_EQ(GetDatabase().PartitionEntries(kelbo::kPartTransactions).size(), 149u) << "a fresh copy";
        } else if (opens == "downloaded") {
            EXPECT_EQ(chosen, downloaded);
            ASSERT_TRUE(GetDatabase().IsOpen());
            EXPECT_EQ(GetDatabase().FileName(), downloaded);
        } else {
            EXPECT_TRUE(chosen.empty());
            EXPECT_FALSE(GetDatabase().IsOpen());
        }
        // Only CreateNew and the cleared box leave 0; every other row keeps 1.
        EXPECT_EQ(OpenBaseWizardSetting(), c.nextStart);
        vcl::FreeAndNil(form);
    }
    // No help file exists in these runs, so the opener is never called.
    EXPECT_TRUE(opened.empty()) << "no help file: no help opened";
}

// After Create new, a second start shows no chooser; only a cancelled Open dialog is queued, and a
// chooser appearing instead would find no modal answer.
TEST_F(Chooser, NotShownAgainAfterCreateNew)
{
    Create();
    vcl::hooks::AnswerModal([](TForm& f) { ChooserOf(f).BtCreate->Click(); });
    vcl::hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); }); // the wizard
    vcl::hooks::CancelFileDialog();
    Start();
    vcl::FreeAndNil(form);
    // The next start goes straight to the last database (none: the Open dialog).
    vcl::hooks::CancelFileDialog();
    Create();
    Start();
    EXPECT_FALSE(GetDatabase().IsOpen());
}

TEST_F(Chooser, ADemoCopyTheUserWorkedInOpensWhole)
{
    // The demo is opened once, given an entry dated yesterday, then opened again: the user's copy,
    // not a fresh one, comes back.
    PlaceLargeDemo();
    Create();
    vcl::hooks::AnswerModal([](TForm& f) { ChooserOf(f).BtOpenDemo->Click(); });
    Start();
    TDataBase& db = GetDatabase();
    ASSERT_TRUE(db.IsOpen());
    ASSERT_EQ(db.PartitionEntries(kelbo::kPartTransactions).size(), 149u);
    db.BeginUndoStep(kelbo::ukAdd);
    AddTransaction(db, u"My own entry", kelbo::ADate(kelbo::ADate::Today() - 1));
    bool canClose = true;
    // Closing saves the new entry, so the second start reads it from disk.
    form->FormCloseQuery(canClose); // saves and closes
    ASSERT_TRUE(canClose);
    vcl::FreeAndNil(form);

    Create();
    // Re-armed so the chooser shows again on the second start.
    GetSettingsStorage().WriteInteger(u"Main", u"OpenBaseWizard", 1);
    vcl::hooks::AnswerModal([](TForm& f) { ChooserOf(f).BtOpenDemo->Click(); });
    Start();
    ASSERT_TRUE(GetDatabase().IsOpen());
    // 149 from the fresh copy plus the user's one entry gives 150, so the copy was not reset.
    EXPECT_EQ(GetDatabase().PartitionEntries(kelbo::kPartTransactions).size(), 150u);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"My own entry"));
}

// At the very first start the settings come before any database: the first day of the
// week and the automatic exchange-rate update they show (greyed) are those the new
// database then takes, not the Monday and the cleared box of no database.
TEST_F(Chooser, TheFirstStartsSettingsShowWhatTheNewDatabaseTakes)
{
    Create(false);
    // FirstLaunch puts the settings dialog before the chooser, so the modal answers are queued in
    // the order the dialogs appear.
    GetSettingsStorage().WriteInteger(u"Main", u"FirstLaunch", 1);
    GetSettingsStorage().WriteInteger(u"Main", u"OpenBaseWizard", 1);
    std::u16string shownDay;
    bool shownUpdate = false;
    vcl::hooks::AnswerModal([&](TForm& f) {
        auto& settings = dynamic_cast<TFormApplicationSettings&>(f);
        EXPECT_FALSE(settings.CBFirstDayOfWeek->Enabled());
        shownDay = settings.CBFirstDayOfWeek->Text();
        shownUpdate = settings.CBExchangeRates->Checked();
        f.SetModalResult(mrOk);
    });
    vcl::hooks::AnswerModal([](TForm& f) { ChooserOf(f).BtCreate->Click(); });
    vcl::hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrOk); }); // the wizard: from the template
    vcl::hooks::AnswerFileDialog(Path("first"));
    AnswerLogin(0, u"");
    Start();
    TDataBase& db = GetDatabase();
    ASSERT_TRUE(db.IsOpen());
    ASSERT_EQ(db.FileName(), Path("first.kbf"));
    // Reopened on the new database, the settings must show the same day and rate box that the
    // first start showed.
    vcl::hooks::AnswerModal([&](TForm& f) {
        auto& settings = dynamic_cast<TFormApplicationSettings&>(f);
        EXPECT_EQ(settings.CBFirstDayOfWeek->Text(), shownDay);
        EXPECT_EQ(settings.CBExchangeRates->Checked(), shownUpdate);
        f.SetModalResult(mrCancel);
    });
    form->Parts().applicationSettings(form);
    // The stored first day of the week is the one every new database takes.
    EXPECT_EQ(db.header.firstDayOfWeek, TDataBase::NewDatabaseFirstDayOfWeek());
    EXPECT_TRUE(shownUpdate) << "a new database updates its rates unless told otherwise";
}

TEST_F(Chooser, OpensTheHelpOnlyWhenThereIsOneAndDownloadsOnlyWithADownloader)
{
    // A help file on disk makes the chooser open it once, while no downloader part leaves Download
    // disabled.
    std::filesystem::create_directories(dir / "program");
    dir.Write("program/help_en.chm", "help");
    Create();
    vcl::hooks::AnswerModal([](TForm& f) {
        EXPECT_FALSE(ChooserOf(f).BtDownload->Enabled()) << "no download part";
        f.Close();
    });
    // Closing the chooser leads on to the wizard and the Open dialog, both cancelled here.
    vcl::hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); });
    vcl::hooks::CancelFileDialog();
    Start();
    // Exactly one document is opened: the help file in the program folder.
    EXPECT_EQ(opened, std::vector<std::u16string>{program + u"help_en.chm"});
}

TEST_F(Chooser, CaptionsAreSpelledOut)
{
    Create();
    // The chooser is run directly with a stub downloader, outside the start-up path.
    TObjectPtr<TFormOpenDemoWizard> chooser(new TFormOpenDemoWizard(form));
    chooser->DownloadFromCloud = [](TForm*, std::u16string&) { return false; };
    vcl::hooks::AnswerModal([](TForm& f) {
        EXPECT_EQ(ChooserOf(f).CBOpenThisDialog->Caption(), u"Open this dialog on next startup");
        f.Close();
    });
    chooser->Execute();
}

TEST_F(Chooser, Pictures)
{
    Create();
    GetDatabase();
    // Renders the chooser and then the wizard with Copy structure selected, which needs the open
    // database made below.
    TObjectPtr<TFormOpenDemoWizard> chooser(new TFormOpenDemoWizard(form));
    chooser->DownloadFromCloud = [](TForm*, std::u16string&) { return false; };
    vcl::hooks::AnswerModal([](TForm& f) {
        ASSERT_TRUE(vcl::hooks::RenderToPng(f, PicturePath("first-run-chooser.png")));
        f.Close();
    });
    chooser->Execute();

    OpenAsAdministrator(MakeDatabase("home.kbf"));
    TObjectPtr<TFormNewBaseWizard> wizard(new TFormNewBaseWizard(form));
    vcl::hooks::AnswerModal([](TForm& f) {
        dynamic_cast<TFormNewBaseWizard&>(f).RBCopy->SetChecked(true);
        ASSERT_TRUE(vcl::hooks::RenderToPng(f, PicturePath("new-database-wizard.png")));
        f.SetModalResult(mrCancel);
    });
    std::u16string path;
    EXPECT_FALSE(wizard->Execute(path));
}

} // namespace
