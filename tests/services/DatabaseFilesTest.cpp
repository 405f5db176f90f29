/*
 * Covers error-code texts, dated database backups when their period is due, listing numbered
 * database files, file time stamps, demo and template copies, and opening help, web pages, files
 * and folders. Most tests use the fixture's recording opener, which only notes the targets it
 * gets. The desktop tests clear that opener and put a fake xdg-open script first on PATH. Settings
 * come from the process-wide store, so each case writes every key it relies on. SetDay moves the
 * fixed clock, which decides the day a backup is dated and recorded under.
 */
#include "services/DatabaseFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainQueue.h"
#include "services/Parsing.h"
#include "services/Version.h"
#include "ServicesFixture.h"
#include "tests/support/Waits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

using testing_support::TempDir;

namespace {

// The desktop's handler for the lifetime of the object: an "xdg-open" of the script's
// body, found first on the path; the default opener is in use.
class TFakeDesktopHandler {
public:
    // Saves PATH, writes a shell script named xdg-open with the given body, and makes it
    // executable by the owner only. It then puts the script's folder first on PATH and clears the
    // document opener, so opening goes through the desktop path.
    explicit TFakeDesktopHandler(const std::string& body) : path_(rtl::GetEnv("PATH").value_or(""))
    {
        bin.Write("xdg-open", "#!/bin/sh\n" + body);
        ::chmod((bin / "xdg-open").c_str(), 0700);
        ::setenv("PATH", (bin.Path().string() + ":" + path_).c_str(), 1);
        SetDocumentOpener(nullptr);
    }
    // Restores the saved PATH; an unset PATH comes back as an empty one.
    ~TFakeDesktopHandler() { ::setenv("PATH", path_.c_str(), 1); }
    // Copies are deleted, so PATH is restored by exactly one destructor.
    TFakeDesktopHandler(const TFakeDesktopHandler&) = delete;
    TFakeDesktopHandler& operator=(const TFakeDesktopHandler&) = delete;

    // The destructor body restores PATH before this member, and its script, is destroyed.
    TempDir bin;

private:
    std::string path_;
};

class DatabaseFiles : public testing_support::ServicesTest {
protected:
    // Installs an opener that records each target and succeeds, then writes a database file with
    // known bytes for the backup tests to compare.
    DatabaseFiles()
    {
        Store();
        SetDocumentOpener([this](const std::u16string& target) {
            opened_.push_back(target);
            return true;
        });
        program_.Write("Data/Family.kbf", "database bytes");
        db_ = Program() + u"Data/Family.kbf";
    }
    // Clears the opener, because its lambda captures this and must not outlive the fixture.
    ~DatabaseFiles() override { SetDocumentOpener(nullptr); }

    void SetDay(int year, int month, int day) { time_.Clock().Set(year, month, day, 9); }
    // Day count used by the backup records and backup file names, so tests can write a last backup
    // some days back.
    int32_t Today() const { return rtl::TodayDays() + rtl::kDateTimeDayOffset; }
    std::vector<std::u16string> opened_;
    std::u16string db_;
};

} // namespace

// Known codes map to fixed texts. 254 is read as -2, and any other code gives "Error code:" with
// the number.
TEST_F(DatabaseFiles, ResultTexts)
{
    struct Case {
        int32_t code;
        const char16_t* text;
    } cases[] = {
        {1, u"Version mismatch. Update data base file first."},
        {3, u"Data base ID mismatch, synchronization impossible."},
        {4, u"Invalid password!"},
        {-1, u"This is not a valid Kelbo Finance data base file."},
        {-2, u"Can't open file"},
        {254, u"Can't open file"}, // the 8-bit form of -2
        {-3, u"Update failed."},
        {-4, u"Can't create backup file. Update failed."},
        {-5, u"Data base version too old. Update impossible."},
        {-6, u"Unknown data base version. Update software to latest version to open this file."},
        {7, u"The file is damaged: some of its records could not be read."},
        {-8, u"The file holds more data than any database can; it was not read."},
        {0, u"Error code: 0"},
        {2, u"Error code: 2"},
        {6, u"Error code: 6"},
        {-7, u"Error code: -7"},
        {256, u"Error code: 256"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDatabaseErrorText(c.code), c.text) << c.code;
    // The language file translates only -2's text; -7's fallback form stays in English.
    program_.Write("Lang/German.txt", "\xEF\xBB\xBF" "1052 = \"Datei kann nicht ge\xC3\xB6" "ffnet werden\";\n");
    CreateLocalizationKit(Program() + u"Lang/German.txt");
    EXPECT_EQ(GetDatabaseErrorText(-2), u"Datei kann nicht geöffnet werden");
    EXPECT_EQ(GetDatabaseErrorText(-7), u"Error code: -7");
}

// AutomaticBackup 1 or absent means on, and 0 or 2 means off. BackupTime 0 is daily, 2 is thirty
// days, and absent or unknown codes are seven days. A last day in the future waits.
TEST_F(DatabaseFiles, BackupIsDueByThePeriod)
{
    struct Case {
        const char* description;
        std::optional<int32_t> automatic, period;
        int lastDaysAgo; // -1: never backed up
        bool due;
    } cases[] = {
        {"never backed up", std::nullopt, std::nullopt, -1, true},
        {"default period is 7 days: 6 days", std::nullopt, std::nullopt, 6, false},
        {"default period is 7 days: 7 days", std::nullopt, std::nullopt, 7, true},
        {"daily, same day", 1, 0, 0, false},
        {"daily, next day", 1, 0, 1, true},
        {"30 days: 29", 1, 2, 29, false},
        {"30 days: 30", 1, 2, 30, true},
        {"unknown period 5 is 7 days", 1, 5, 6, false},
        {"unknown period 5 is 7 days: 7", 1, 5, 7, true},
        {"off with 0", 0, std::nullopt, -1, false},
        {"off with 2", 2, std::nullopt, -1, false},
        {"clock set back waits", 1, 0, -3, false},
    };
    for (const Case& c : cases) {
        TempDir folder;
        Settings::CSettingsStorage& s = GetSettingsStorage();
        // Absent values are written as empty text, so a value left by an earlier case cannot carry
        // over.
        if (c.automatic)
            s.WriteInteger(u"Settings", u"AutomaticBackup", *c.automatic);
        else
            s.WriteString(u"Settings", u"AutomaticBackup", u"");
        s.WriteInteger(u"Settings", u"BackupTime", c.period.value_or(1));
        if (!c.period)
            s.WriteString(u"Settings", u"BackupTime", u"");
        // Each case has its own folder, so a backup made by an earlier case is never counted.
        s.WriteString(u"Settings", u"BackupFolder", folder.Text());
        // Case -1 stores 0, which counts as never backed up; case -3 stores a day three ahead of
        // today.
        s.WriteInteger(u"Settings", BackupKeyOf(db_), c.lastDaysAgo == -1 ? 0 : Today() - c.lastDaysAgo);
        const TBackupResult r = BackupDatabaseIfDue(db_);
        EXPECT_EQ(r.status == TBackupResult::Done, c.due) << c.description;
        EXPECT_EQ(std::filesystem::exists(folder / rtl::ToUtf8(BackupFileNameOf(db_, Today()))), c.due) << c.description;
        if (c.due) {
            // Only a done backup records today's day count.
            EXPECT_EQ(s.ReadInteger(u"Settings", BackupKeyOf(db_), 0), Today());
        }
    }
}

TEST_F(DatabaseFiles, BackupsOfADatabaseOverTheDays)
{
    // Daily period, so the same day is not due and the next day is.
    GetSettingsStorage().WriteInteger(u"Settings", u"BackupTime", 0);
    SetDay(2010, 1, 5);
    TBackupResult r = BackupDatabaseIfDue(db_);
    ASSERT_EQ(r.status, TBackupResult::Done);
    // An rfind at 0 that returns 0 is a prefix check: the backup lies in Backup beside the
    // database and starts with its file name.
    EXPECT_EQ(r.backupPath.rfind(Program() + u"Data/Backup/Family.kbf.", 0), 0u);
    // The last 18 characters are ".backup." and the clock's year_month_day.
    EXPECT_EQ(r.backupPath.substr(r.backupPath.size() - 18), u".backup.2010_01_05");
    EXPECT_EQ(program_.Read(rtl::ToUtf8(r.backupPath.substr(Program().size()))), "database bytes");
    EXPECT_EQ(BackupDatabaseIfDue(db_).status, TBackupResult::NotDue);
    SetDay(2010, 1, 6);
    EXPECT_EQ(BackupDatabaseIfDue(db_).status, TBackupResult::Done);
    // Both days' backups stay; the second does not replace the first.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program_ / "Data/Backup"), {}), 2);
}

TEST_F(DatabaseFiles, SameNameInOtherFoldersKeepsItsOwnBackup)
{
    program_.Write("Other/Family.kbf", "other bytes");
    const std::u16string other = Program() + u"Other/Family.kbf";
    EXPECT_NE(BackupKeyOf(db_), BackupKeyOf(other));
    EXPECT_NE(BackupFileNameOf(db_, 40183), BackupFileNameOf(other, 40183));
    // The key is "BackupFile_", the file name and an underscore, followed by something that
    // differs between folders.
    EXPECT_EQ(BackupKeyOf(db_).rfind(u"BackupFile_Family.kbf_", 0), 0u);
    // The same file through another spelling of its path is the same database.
    EXPECT_EQ(BackupKeyOf(Program() + u"Data/../Data/Family.kbf"), BackupKeyOf(db_));
    const TBackupResult a = BackupDatabaseIfDue(db_);
    const TBackupResult b = BackupDatabaseIfDue(other);
    ASSERT_EQ(a.status, TBackupResult::Done);
    ASSERT_EQ(b.status, TBackupResult::Done); // not held back by the first one's day
    EXPECT_NE(a.backupPath, b.backupPath);
    EXPECT_EQ(program_.Read(rtl::ToUtf8(a.backupPath.substr(Program().size()))), "database bytes");
    EXPECT_EQ(program_.Read(rtl::ToUtf8(b.backupPath.substr(Program().size()))), "other bytes");
}

TEST_F(DatabaseFiles, AFailedBackupIsReportedAndNotRecorded)
{
    Settings::CSettingsStorage& s = GetSettingsStorage();
    s.WriteString(u"Settings", u"BackupFolder", Program() + u"no/such/place");
    TBackupResult r = BackupDatabaseIfDue(db_);
    EXPECT_EQ(r.status, TBackupResult::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_NE(r.message.find(r.backupPath), std::u16string::npos);
    // Zero means no day was recorded, so the failed attempt does not delay the next one.
    EXPECT_EQ(s.ReadInteger(u"Settings", BackupKeyOf(db_), 0), 0);
    // A missing database file fails the same way.
    s.WriteString(u"Settings", u"BackupFolder", u"");
    r = BackupDatabaseIfDue(Program() + u"Data/Gone.kbf");
    EXPECT_EQ(r.status, TBackupResult::Failed);
    // The next opening tries again at once.
    EXPECT_EQ(BackupDatabaseIfDue(db_).status, TBackupResult::Done);
}

// A relative folder is resolved from the database's folder, with backslashes read as separators;
// an absolute one is used as is, and empty means Backup.
TEST_F(DatabaseFiles, BackupFolderSettings)
{
    Settings::CSettingsStorage& s = GetSettingsStorage();
    s.WriteInteger(u"Settings", u"BackupTime", 0);
    struct Case {
        std::u16string stored;
        std::u16string expectedFolder;
    } cases[] = {
        {u"..\\Archive", Program() + u"Data/Archive/"},
        {u"../Archive2", Program() + u"Data/Archive2/"},
        {Program() + u"Absolute", Program() + u"Absolute/"},
        {u"", Program() + u"Data/Backup/"},
    };
    int day = 1;
    for (const Case& c : cases) {
        // One day later per case, so every case is due under the daily period.
        SetDay(2010, 2, day++);
        s.WriteString(u"Settings", u"BackupFolder", c.stored);
        const TBackupResult r = BackupDatabaseIfDue(db_);
        ASSERT_EQ(r.status, TBackupResult::Done);
        EXPECT_EQ(r.backupPath.rfind(c.expectedFolder, 0), 0u) << rtl::ToUtf8(r.backupPath);
    }
}

// Only regular files named 1234, a dot and a suffix are listed. Numeric suffixes come largest
// first by value, so 10 comes before 2, and "1234.x" comes after them. A name with no suffix,
// 12345, the leading dot and the folder are left out.
TEST_F(DatabaseFiles, NumberedFilesLargestFirst)
{
    TempDir folder;
    for (const char* name : {"1234.2", "1234.10", "1234.1", "1235.7", "1234", "12345.9", "1234.x", ".1234.99"})
        folder.Write(name, "");
    std::filesystem::create_directories(folder / "1234.50");
    std::vector<std::u16string> names = {u"stale"};
    // The list is replaced, not appended to: "stale" goes.
    ListDatabaseFiles(folder.Text(), 1234, names);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"1234.10", u"1234.2", u"1234.1", u"1234.x"}));
    // A folder that does not exist leaves the list empty.
    ListDatabaseFiles(folder.Text() + u"missing/", 1234, names);
    EXPECT_TRUE(names.empty());
    // The largest 64-bit id and suffix are parsed without overflow and still sort largest first.
    folder.Write("18446744073709551615.18446744073709551615", "");
    folder.Write("18446744073709551615.3", "");
    ListDatabaseFiles(folder.Text(), 18446744073709551615ull, names);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"18446744073709551615.18446744073709551615",
                                                  u"18446744073709551615.3"}));
}

TEST_F(DatabaseFiles, FileStampSeesEveryChange)
{
    const auto path = program_ / "Data/Family.kbf";
    // Each pair sets both the access and modification times; the second pair is exactly one second
    // after the first.
    const struct timespec first[2] = {{1262649600, 100}, {1262649600, 100}};
    const struct timespec second[2] = {{1262649601, 0}, {1262649601, 0}}; // one second later
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), first, 0), 0);
    const int64_t a = GetFileStamp(db_);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), second, 0), 0);
    const int64_t b = GetFileStamp(db_);
    EXPECT_NE(a, b); // within one 86.4-second step, still a change
    EXPECT_EQ(GetFileStamp(db_), b);
    // A missing file and a folder both give 0.
    EXPECT_EQ(GetFileStamp(Program() + u"Data/absent.kbf"), 0);
    EXPECT_EQ(GetFileStamp(Program()), 0);
}

// The English demo is copied to "Sample budget.kbf" only when that file is missing; a copy the
// user changed is kept. The optional flag tells whether this call made the copy.
TEST_F(DatabaseFiles, DemoAndTemplateDatabases)
{
    program_.Write("Demo/demo_en.kbf", "english demo");
    program_.Write("Demo/demo_ru.kbf", "russian demo");
    const std::u16string target = CreateDemoDatabase();
    EXPECT_EQ(target, Program() + u"Data/Sample budget.kbf");
    EXPECT_EQ(program_.Read("Data/Sample budget.kbf"), "english demo");
    program_.Write("Data/Sample budget.kbf", "user's changes");
    EXPECT_EQ(CreateDemoDatabase(), target);
    EXPECT_EQ(program_.Read("Data/Sample budget.kbf"), "user's changes");
    // Whether this call made the copy.
    bool created = true;
    EXPECT_EQ(CreateDemoDatabase(&created), target);
    EXPECT_FALSE(created);
    std::filesystem::remove(program_.Path() / "Data" / "Sample budget.kbf");
    EXPECT_EQ(CreateDemoDatabase(&created), target);
    EXPECT_TRUE(created);
    EXPECT_EQ(program_.Read("Data/Sample budget.kbf"), "english demo");
    EXPECT_EQ(GetTemplateDatabasePath(), Program() + u"Demo/template_en.kbf");

    GetSettingsStorage().SetLocaleFileName(u"Lang\\Ukrainian.txt");
    // Ukrainian selects the ru template; install mode 2 moves templates to App/DefaultData.
    EXPECT_EQ(GetTemplateDatabasePath(), Program() + u"Demo/template_ru.kbf");
    SetInstallMode(2);
    EXPECT_EQ(GetTemplateDatabasePath(), Program() + u"App/DefaultData/template_ru.kbf");
}

// Path separators in a translated name become underscores, so the copy stays inside Data.
TEST_F(DatabaseFiles, ATranslatedDemoNameCannotLeaveTheDataFolder)
{
    program_.Write("Demo/demo_en.kbf", "demo");
    program_.Write("Lang/Evil.txt", "\xEF\xBB\xBF" "80 = \"../../outside\";\n");
    CreateLocalizationKit(Program() + u"Lang/Evil.txt");
    const std::u16string target = CreateDemoDatabase();
    EXPECT_EQ(target, Program() + u"Data/.._.._outside.kbf");
    EXPECT_FALSE(std::filesystem::exists(program_.Path().parent_path() / "outside.kbf"));
}

// Languages without their own help file fall back to the English one; the pages differ by
// language.
TEST_F(DatabaseFiles, HelpAndWebPagesByLanguage)
{
    program_.Write("help_en.chm", "");
    program_.Write("help_ru.chm", "");
    program_.Write("help_de.chm", "");
    struct Case {
        const char16_t* language;
        const char16_t* help;
        const char16_t* home;
        const char16_t* support;
    } cases[] = {
        {u"Lang\\English.txt", u"help_en.chm", u"https://www.kelbofinance.com/", u"https://www.kelbofinance.com/support.html"},
        {u"Lang\\Ukrainian.txt", u"help_ru.chm", u"https://www.kelbofinance.ru/", u"https://www.kelbofinance.ru/support.html"},
        {u"Lang\\German.txt", u"help_de.chm", u"https://www.kelbofinance.com/de/index.html", u"https://www.kelbofinance.com/de/support.html"},
        {u"Lang\\French.txt", u"help_en.chm", u"https://www.kelbofinance.com/fr/index.html", u"https://www.kelbofinance.com/fr/support.html"},
        {u"Lang\\Spanish (Mexico).txt", u"help_en.chm", u"https://www.kelbofinance.com/es/index.html", u"https://www.kelbofinance.com/es/support.html"},
    };
    for (const Case& c : cases) {
        GetSettingsStorage().SetLocaleFileName(c.language);
        opened_.clear();
        OpenHelp();
        OpenHomePage();
        OpenSupportPage();
        // The three targets are recorded in call order: help, home, support.
        ASSERT_EQ(opened_.size(), 3u);
        EXPECT_EQ(opened_[0], Program() + c.help);
        EXPECT_EQ(opened_[1], c.home);
        EXPECT_EQ(opened_[2], c.support);
    }
}

TEST_F(DatabaseFiles, ATargetThatCannotBeOpenedIsNeverPassedOverInSilence)
{
    std::vector<std::u16string> failed;
    SetDocumentOpenFailed([&](const std::u16string& target) { failed.push_back(target); });
    // An opener that succeeds: nothing to tell.
    EXPECT_TRUE(OpenHomePage());
    EXPECT_TRUE(failed.empty());
    // One that refuses: the handler hears the address at once.
    SetDocumentOpener([](const std::u16string&) { return false; });
    EXPECT_FALSE(OpenSupportPage());
    EXPECT_EQ(failed, std::vector<std::u16string>{GetSupportPageAddress()});
    // The desktop's opener refuses a help file that is not there, without starting
    // anything.
    SetDocumentOpener(nullptr);
    failed.clear();
    // No help file was written in this test, so the desktop path refuses it before starting
    // anything.
    ASSERT_FALSE(rtl::FileExists(rtl::ToPath(GetHelpFilePath())));
    EXPECT_FALSE(OpenHelp());
    EXPECT_EQ(failed, std::vector<std::u16string>{GetHelpFilePath()});
    SetDocumentOpenFailed(nullptr);
}

// What the user reads when a target cannot be opened: a local one that is not there is
// said to be missing (the help file by its name and the program's folder), not blamed
// on a missing viewer; one that is there, or an address, the desktop could not open.
TEST_F(DatabaseFiles, TheMessageOfATargetThatCannotBeOpenedSaysWhy)
{
    const std::u16string noViewer = u"There may be no program for it";
    const std::u16string missing = u"This file or folder was not found:\n\n";
    program_.Write("manual.pdf", "");
    struct Case {
        const char* what;
        std::u16string target;
        std::u16string expected; // the whole text, or a part of it
        bool whole;
    } cases[] = {
        {"no help file", Program() + u"help_en.chm",
         u"The help file \"help_en.chm\" was not found beside the program, in the folder " + Program() + u".", true},
        {"a file that is not there", Program() + u"gone.pdf", missing + Program() + u"gone.pdf", true},
        {"a folder that is not there", Program() + u"gone/", missing + Program() + u"gone/", true},
        {"a file the desktop could not open", Program() + u"manual.pdf", noViewer, false},
        {"a folder the desktop could not open", Program(), noViewer, false},
        {"an address", u"https://example.org/", noViewer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = DocumentOpenFailedText(c.target);
        if (c.whole) {
            EXPECT_EQ(text, c.expected);
        } else {
            EXPECT_NE(text.find(c.expected), std::u16string::npos) << rtl::ToUtf8(text);
            EXPECT_NE(text.find(c.target), std::u16string::npos) << "the message names the target";
        }
    }
    // The help of another language falls back to the English file, which is named.
    GetSettingsStorage().SetLocaleFileName(u"Lang\\German.txt");
    EXPECT_NE(DocumentOpenFailedText(GetHelpFilePath()).find(u"\"help_en.chm\" was not found"), std::u16string::npos);
}

// A folder that is there is opened by the desktop's handler (an export's folder), as a
// file is; one that is not there is refused without starting anything.
TEST_F(DatabaseFiles, TheDesktopsHandlerOpensAFolderThatIsThere)
{
    // The desktop's handler notes what it was given and succeeds.
    TempDir notes;
    // The script appends its first argument to the notes file and exits with success.
    TFakeDesktopHandler handler("echo \"$1\" >> '" + (notes / "opened").string() + "'\n");
    std::vector<std::u16string> failed;
    SetDocumentOpenFailed([&](const std::u16string& target) { failed.push_back(target); });
    std::filesystem::create_directories(program_.Path() / "Exports");
    // A folder opens with or without a trailing slash; a missing one is refused and reported at
    // once.
    EXPECT_TRUE(OpenDocument(Program() + u"Exports/"));
    EXPECT_TRUE(OpenDocument(Program() + u"Exports"));
    EXPECT_FALSE(OpenDocument(Program() + u"Elsewhere/"));
    // Both handlers ran to their end before the folder with the handler goes.
    auto opened = [&] {
        std::vector<std::string> lines;
        std::istringstream in(notes.Read("opened"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // The handlers run apart from the test, so main-queue calls are drained until both have
    // written their line. The lines are sorted, because the two handlers may finish in either
    // order.
    EXPECT_TRUE(testing_support::PumpUntil([] { rtl::DrainMainCalls(); }, [&] { return opened().size() >= 2; }));
    const std::string folder = rtl::ToUtf8(Program()) + "Exports";
    EXPECT_EQ(opened(), (std::vector<std::string>{folder, folder + "/"}));
    EXPECT_EQ(failed, std::vector<std::u16string>{Program() + u"Elsewhere/"});
    SetDocumentOpenFailed(nullptr);
}

TEST_F(DatabaseFiles, LateOpenFailureWorkerReachesTheCallerWhileItsTokenIsAttached)
{
    // The desktop's handler finds no browser (exit 3), as the real one does on a
    // machine without one.
    TFakeDesktopHandler handler("exit 3\n");
    // The handler exits 3, so OpenDocument returns true on start and the failure only arrives
    // later, through the main queue.
    std::vector<std::u16string> failed;
    SetDocumentOpenFailed([&](const std::u16string& target) { failed.push_back(target); });
    const std::u16string page = u"https://example.org/sign-in";
    // Pumps until count failures are heard, then checks that no more than count arrived.
    auto runUntilTold = [&](size_t count) {
        return testing_support::PumpUntil([] { rtl::DrainMainCalls(); }, [&] { return failed.size() >= count; }) &&
               failed.size() == count;
    };

    int shown = 0;
    rtl::TCallTarget window;
    EXPECT_TRUE(OpenDocument(page, window.Token(), [&] { ++shown; })) << "the handler started";
    ASSERT_TRUE(runUntilTold(1));
    EXPECT_EQ(failed.back(), page);
    EXPECT_EQ(shown, 1) << "the window that opened it hears of it too";

    // A window that is gone meanwhile hears nothing; the failure is still said.
    auto gone = std::make_unique<rtl::TCallTarget>();
    EXPECT_TRUE(OpenDocument(page, gone->Token(), [&] { ++shown; }));
    // The token is detached before pumping, so the late failure finds no window to tell.
    gone.reset();
    ASSERT_TRUE(runUntilTold(2));
    EXPECT_EQ(shown, 1);

    SetDocumentOpenFailed(nullptr);
}

TEST_F(DatabaseFiles, UpdatePageCarriesVersionBuildAndPlatform)
{
    const std::u16string version = u"version=" + GetVersionString(false) + u"&build=" + GetBuildNumber();
    struct Case {
        uint8_t mode;
        const char16_t* platform;
    } cases[] = {{0, u"&platform=desktop"}, {1, u"&platform=u3"}, {2, u"&platform=paf"}, {3, u"&platform=usb"}, {7, u""}};
    for (const Case& c : cases) {
        SetInstallMode(c.mode);
        opened_.clear();
        OpenUpdatePage();
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0], u"https://www.kelbofinance.com/update.php?" + version + c.platform);
    }
    // The site is a setting; a stored text that is no web address is not used.
    GetSettingsStorage().WriteString(u"Settings", u"WebSiteMain", u"https://mirror.example.org/");
    EXPECT_EQ(GetHomePageAddress(), u"https://mirror.example.org/");
    // A stored text that is no web address is ignored, and the built-in home page is used.
    GetSettingsStorage().WriteString(u"Settings", u"WebSiteMain", u"--help");
    EXPECT_EQ(GetHomePageAddress(), u"https://www.kelbofinance.com/");
}

TEST(Version, PartsAndTexts)
{
    // The short form keeps major and minor; the long form keeps all four parts, each up to 65535.
    EXPECT_EQ(FormatVersion({1, 2, 0, 17}, false), u"1.2");
    EXPECT_EQ(FormatVersion({1, 2, 0, 17}, true), u"1.2.0.17");
    EXPECT_EQ(FormatVersion({65535, 65535, 65535, 65535}, true), u"65535.65535.65535.65535");
    const TVersionInfo v = GetVersionInfo();
    EXPECT_EQ(GetVersionString(false), FormatVersion(v, false));
    EXPECT_EQ(GetBuildNumber(), rtl::UIntToText(v.build));
    EXPECT_EQ(kApplicationTitle, u"Kelbo Finance");
}
