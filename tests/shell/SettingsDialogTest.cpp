// The application settings dialog: what each control stores on OK, Cancel, the limits
// of the stored values, the language list, the backup folder, the effects on the main
// window, the first launch without a database, and the synchronisation groups with
// an in-memory credential store and stand-ins for the sign-in and the authorisation.
#include "tests/shell/ShellTest.h"

#include "platform/rtl/Calendar.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SharedHeaderConstants.h"
#include "shell/ApplicationSettings.h"
#include "shell/DateFrame.h"
#include "shell/DriverChannel.h"
#include "shell/ShellDialogs.h"
#include "sync/CloudClient.h"

using namespace shell_test;
using namespace vcl;

namespace {

using TChange = std::function<void(TFormApplicationSettings&)>;

// Fixture of the settings dialog tests: ShellTest plus two language files and the shell dialogs in
// `parts`. Tests call OpenHome (or Create and OpenAsAdministrator) before Run or Look, since both
// reach the dialog through `form`.
class SettingsDialog : public ShellTest {
protected:
    // Path of "home.kbf" as OpenHome made it; kept so that a test can open the same file again.
    std::u16string home;

    void SetUp() override
    {
        ShellTest::SetUp();
        // Written before any window exists, so the language list the dialog builds later finds
        // these files; English and Test are the entries the tests expect besides files they add.
        dir.Write("program/Lang/English.txt", "; English: the built-in texts\n");
        // Test.txt gives texts 1068 and 12000 the captions that EveryChoiceTakesEffect reads from
        // the main window after choosing "Test".
        dir.Write("program/Lang/Test.txt", "\xEF\xBB\xBF"
                                           "1068 = \"Preferences\";\n12000 = \"Program settings\";\n");
        // Must come before Create, because TFormMain is built from `parts`.
        AddShellDialogs(parts);
    }
    void TearDown() override
    {
        // Runs while the program folder is still set and the window still exists; the base
        // teardown then frees the window and clears the folder.
        CreateLocalizationKit(u"");
        ShellTest::TearDown();
    }

    void OpenHome()
    {
        // A settled window, so that neither first-launch handling nor an update reminder comes up
        // on opening.
        Create();
        // No administrator password, no users, two transactions; the default database id.
        home = MakeDatabase("home.kbf", u"", {}, 2);
        // From here GetDatabase() is this file, which DatabaseSection and the header checks rely
        // on.
        OpenAsAdministrator(home);
    }
    // Runs the dialog as the window's Settings part: the answer changes controls, then
    // the dialog ends with `result`. Returns what the dialog returned.
    bool Run(const TChange& change, int result = mrOk)
    {
        // The answer is queued before the call because applicationSettings shows the dialog
        // modally and only then is the queued answer run on it.
        hooks::AnswerModal([change, result](TForm& f) {
            auto& dialog = dynamic_cast<TFormApplicationSettings&>(f);
            // A null change accepts the dialog exactly as Execute filled it, which tests use to
            // check what an unchanged OK writes.
            if (change)
                change(dialog);
            f.SetModalResult(result);
        });
        // True when the dialog ended with OK, false on Cancel, as the tests check for both.
        return form->Parts().applicationSettings(form);
    }
    // Reads the dialog's controls as Execute filled them.
    void Look(const TChange& look) { Run(look, mrCancel); }

    static std::u16string Read(const std::u16string& section, const std::u16string& key)
    {
        return GetSettingsStorage().ReadString(section, key, u"<none>");
    }
    // Per-database keys live in a section named by the open database's id written in decimal.
    static std::u16string DatabaseSection() { return rtl::UIntToText(GetDatabase().header.databaseId); }
    std::string SettingsFileText()
    {
        // In portable mode the settings file sits in the program folder; the text of the first
        // ".ini" found there is returned, or empty text when there is none, so a whole file can be
        // compared before and after.
        for (const auto& e : std::filesystem::directory_iterator(dir / "program"))
            if (e.path().extension() == ".ini")
                return dir.Read("program/" + e.path().filename().string());
        return {};
    }
    static int IndexOf(TComboBox& combo, const std::u16string& item)
    {
        // Linear search over the items; -1 when no item matches.
        for (int i = 0; i < combo.Items().Count(); ++i)
            if (combo.Items().Get(i) == item)
                return i;
        return -1;
    }
};

// Each row opens its own dialog and checks its key right after OK. The rows run in order on the
// same settings: the empty-separator row follows the "," row, so it proves that empty text stores
// the locale's separator instead of keeping ",". The three checkboxes checked by default
// (captions, backup, exchange rates) store "0" once toggled.
TEST_F(SettingsDialog, EachControlIsStoredOnOk)
{
    OpenHome();
    // A name for SCOPED_TRACE, the change made in the dialog, and the string expected at
    // `section`/`key`.
    struct Row {
        const char* what;
        // Font size item 5 stores "12"; with item 1 giving 8 elsewhere, the list goes up by one
        // from 7.
        TChange change;
        std::u16string section, key, value;
    } rows[] = {
        {"language", [](auto& d) { hooks::ChooseItem(*d.CBLanguage, IndexOf(*d.CBLanguage, u"Test")); }, u"Main",
         u"LocaleFileName", u"Lang\\Test.txt"},
        {"toolbar captions", [](auto& d) { d.CBToolbarMenuCaptions->Toggle(); }, u"Settings", u"ToolbarMenuCaptions",
         u"0"},
        {"date format", [](auto& d) { d.CBDateFormat->SetText(u"dd.MM.yyyy"); }, u"Settings", u"DateFormat",
         u"dd.MM.yyyy"},
        {"decimal separator", [](auto& d) { d.CBDecimalSeparator->SetText(u","); }, u"Settings", u"DecimalSeparator",
         u","},
        {"thousand separator", [](auto& d) { d.CBThousandSeparator->SetText(u" "); }, u"Settings",
         u"ThousandSeparator", u" "},
        {"empty separator: the locale's", [](auto& d) { d.CBDecimalSeparator->SetText(u""); }, u"Settings",
         u"DecimalSeparator", std::u16string(1, rtl::UserFormatSettings().decimalSeparator)},
        {"font size", [](auto& d) { hooks::ChooseItem(*d.CBFontSize, 5); }, u"Main", u"FontSize", u"12"},
        {"summary start page", [](auto& d) { d.CBSummaryStartPage->Toggle(); }, u"Settings", u"SummaryStartPage",
         u"1"},
        {"automatic backup", [](auto& d) { d.CBBackup->Toggle(); }, u"Settings", u"AutomaticBackup", u"0"},
        {"backup time", [](auto& d) { hooks::ChooseItem(*d.CBBackupTime, 2); }, u"Settings", u"BackupTime", u"2"},
        {"backup folder", [](auto& d) { d.EdBackupFolder->SetText(u"/media/usb/backups"); }, u"Settings",
         u"BackupFolder", u"/media/usb/backups"},
        {"exchange rates", [](auto& d) { d.CBExchangeRates->Toggle(); }, DatabaseSection(), kKeyAutomaticExRateUpdate,
         u"0"},
    };
    for (const Row& row : rows) {
        // Tags any failure with the row's name, since all rows share the same two checks.
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Run(row.change));
        EXPECT_EQ(Read(row.section, row.key), row.value);
    }
    // The cached values are updated too, not only the file; no later row touches font size or date
    // format.
    EXPECT_EQ(GetSettingsStorage().FontSize, 12);
    EXPECT_EQ(GetSettingsStorage().FormatSettings.shortDateFormat, u"dd.MM.yyyy");

    // The first day of the week lives in the database, with a newer header stamp; a day
    // left as shown is not stored again (no new stamp).
    const uint64_t stamp = GetDatabase().header.headerStamp;
    const int shown = GetDatabase().header.firstDayOfWeek;
    // OK with nothing changed must leave the day and the header stamp as they were.
    EXPECT_TRUE(Run(nullptr));
    EXPECT_EQ(GetDatabase().header.firstDayOfWeek, shown);
    EXPECT_EQ(GetDatabase().header.headerStamp, stamp);
    // Always differs from `shown` and stays within 0..6; for instance 6 gives 0.
    const int chosen = (shown + 1) % 7;
    EXPECT_TRUE(Run([chosen](auto& d) { hooks::ChooseItem(*d.CBFirstDayOfWeek, chosen); }));
    EXPECT_EQ(GetDatabase().header.firstDayOfWeek, chosen);
    EXPECT_GT(GetDatabase().header.headerStamp, stamp);
}

// The defaults are read first. Then every control is changed and the dialog cancelled: the
// settings file must match byte for byte, the header keeps its day and stamp, and the cached font
// size keeps 10.
TEST_F(SettingsDialog, DefaultsAndCancelWritesNothing)
{
    OpenHome();
    Look([](auto& d) {
        EXPECT_TRUE(d.CBToolbarMenuCaptions->Checked());
        EXPECT_FALSE(d.CBSummaryStartPage->Checked());
        EXPECT_TRUE(d.CBBackup->Checked());
        EXPECT_EQ(d.CBBackupTime->ItemIndex(), 1);
        EXPECT_TRUE(d.CBExchangeRates->Checked());
        EXPECT_EQ(d.CBFontSize->Text(), u"10");
        EXPECT_EQ(d.CBLanguage->Text(), u"English");
        // The default folder is offered only as the hint: the data folder followed by "Backup".
        EXPECT_EQ(d.EdBackupFolder->TextHint(), GetDataFolder() + u"Backup");
        EXPECT_EQ(d.CBFirstDayOfWeek->Items().Get(0), u"Monday");
        EXPECT_EQ(d.CBFirstDayOfWeek->Items().Get(6), u"Sunday");
        EXPECT_FALSE(d.LbDateFormatExample->Caption().empty());
    });

    const std::string before = SettingsFileText();
    // A full copy of the header, so that the values can be compared after the dialog.
    const kelbo::TDatabaseHeader header = GetDatabase().header;
    EXPECT_FALSE(Run(
        [](auto& d) {
            hooks::ChooseItem(*d.CBLanguage, IndexOf(*d.CBLanguage, u"Test"));
            d.CBDateFormat->SetText(u"yyyy-MM-dd");
            d.CBDecimalSeparator->SetText(u",");
            hooks::ChooseItem(*d.CBFirstDayOfWeek, 3);
            hooks::ChooseItem(*d.CBFontSize, 0);
            d.CBToolbarMenuCaptions->Toggle();
            d.CBSummaryStartPage->Toggle();
            d.CBBackup->Toggle();
            d.EdBackupFolder->SetText(u"/elsewhere");
            d.CBExchangeRates->Toggle();
        },
        mrCancel));
    EXPECT_EQ(SettingsFileText(), before);
    EXPECT_EQ(GetDatabase().header.firstDayOfWeek, header.firstDayOfWeek);
    EXPECT_EQ(GetDatabase().header.headerStamp, header.headerStamp);
    EXPECT_EQ(GetSettingsStorage().FontSize, 10);
}

// Values are planted outside the lists: font size 18 shows as 13 (the top of the 7..13 list), day
// 9 as item 0, and backup time 7 as item 2. The font size is set on the cache only and the day in
// the in-memory header only; OK with nothing changed then writes the shown values back.
TEST_F(SettingsDialog, StoredValuesOutOfRange)
{
    OpenHome();
    GetSettingsStorage().FontSize = 18;
    GetDatabase().header.firstDayOfWeek = 9;
    GetSettingsStorage().WriteInteger(u"Settings", u"BackupTime", 7);
    Look([](auto& d) {
        EXPECT_EQ(d.CBFontSize->Text(), u"13");
        EXPECT_EQ(d.CBFirstDayOfWeek->ItemIndex(), 0) << "Monday";
        EXPECT_EQ(d.CBBackupTime->ItemIndex(), 2);
    });
    EXPECT_TRUE(Run(nullptr));
    EXPECT_EQ(GetSettingsStorage().FontSize, 13);
    // The ini now holds the shown 13, not the planted 18.
    EXPECT_EQ(Read(u"Main", u"FontSize"), u"13");
    EXPECT_EQ(GetDatabase().header.firstDayOfWeek, 0);
}

// An exact file name wins over a substring: "English.txt" gives item 1 and not "AEnglish", which
// contains it. Either slash works. "MyTest.txt" finds "Test" only by substring, and "French" finds
// nothing (-1).
TEST_F(SettingsDialog, LanguageList)
{
    // The item of the stored path: its own file name first, else by substring.
    struct Case {
        const char* stored;
        // The expected index in `items`, or -1 when no item matches.
        int item;
    } cases[] = {
        {"Lang\\English.txt", 1}, {"Lang/English.txt", 1}, {"Lang\\AEnglish.txt", 0},
        {"Lang\\MyTest.txt", 2},  {"Lang\\French.txt", -1},
    };
    const std::vector<std::u16string> items = {u"AEnglish", u"English", u"Test"};
    for (const Case& c : cases)
        EXPECT_EQ(FindLanguageItem(items, rtl::FromUtf8(c.stored)), c.item) << c.stored;

    // The files of the program's "Lang" folder, sorted by name, without other files.
    dir.Write("program/Lang/Deutsch.txt", "");
    // Neither a ".md" file nor a directory named "Old.txt" may be listed, so only regular ".txt"
    // files count.
    dir.Write("program/Lang/readme.md", "");
    std::filesystem::create_directories(dir / "program" / "Lang" / "Old.txt");
    OpenHome();
    // A stored name with no exact match must still select "Test" by substring.
    GetSettingsStorage().SetLocaleFileName(u"Lang\\MyTest.txt");
    Look([](auto& d) {
        std::vector<std::u16string> listed;
        for (int i = 0; i < d.CBLanguage->Items().Count(); ++i)
            listed.push_back(d.CBLanguage->Items().Get(i));
        EXPECT_EQ(listed, (std::vector<std::u16string>{u"Deutsch", u"English", u"Test"}));
        EXPECT_EQ(d.CBLanguage->Text(), u"Test");
    });

    // No language file: an empty list, and the setting stays.
    std::filesystem::remove_all(dir / "program" / "Lang");
    // The stored file does not exist; OK with an empty list must keep this setting rather than
    // clear it.
    GetSettingsStorage().SetLocaleFileName(u"Lang\\German.txt");
    EXPECT_TRUE(Run([](auto& d) { EXPECT_EQ(d.CBLanguage->Items().Count(), 0); }));
    EXPECT_EQ(Read(u"Main", u"LocaleFileName"), u"Lang\\German.txt");
}

// Paths inside the data folder get "../" in place of that folder, with the rest and any trailing
// slash kept. Paths outside it and empty text stay as they are. The data folder's own path without
// its slash is not inside it, because the prefix includes the slash.
TEST_F(SettingsDialog, BackupFolderInsideTheDataFolderIsStoredRelatively)
{
    OpenHome(); // the program's folders from here on
    // Ends with a slash, as the cases that append "Saved" and strip the last character show.
    const std::u16string data = GetDataFolder();
    struct Case {
        std::u16string folder, stored;
    } cases[] = {
        {data + u"Saved", u"../Saved"},
        {data + u"Saved/deep/", u"../Saved/deep/"},
        {u"/media/usb", u"/media/usb"},
        {u"", u""},
        {data.substr(0, data.size() - 1), data.substr(0, data.size() - 1)}, // the folder itself, unslashed
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeBackupFolder(c.folder), c.stored) << rtl::ToUtf8(c.folder);

    // The folder must exist before the folder dialog's answer picks it.
    std::filesystem::create_directories(rtl::ToPath(data + u"Picked"));
    hooks::AnswerFolderDialog(data + u"Picked");
    EXPECT_TRUE(Run([](auto& d) {
        // The button handler opens the "Select folder" dialog; the picked path comes back relative
        // and slashed.
        d.EdBackupFolderRightButtonClick();
        EXPECT_EQ(d.EdBackupFolder->Text(), u"../Picked/");
    }));
    EXPECT_EQ(Read(u"Settings", u"BackupFolder"), u"../Picked/");
    EXPECT_EQ(hooks::ShownDialogs().back(), u"Select folder");
}

// Backup is turned off before the first open. The dialog turns it back on with time item 0 and
// folder "Saved", and sets the summary start page. So the reopen at the end is checked for both a
// Today page and a backup file. The Transactions page is shown first, so that a switch to Today
// can be seen.
TEST_F(SettingsDialog, EveryChoiceTakesEffect)
{
    Create();
    GetSettingsStorage().WriteInteger(u"Settings", u"AutomaticBackup", 0);
    home = MakeDatabase("home.kbf", u"", {}, 2);
    OpenAsAdministrator(home);
    form->BtTransactions->Click();
    ASSERT_EQ(form->CurrentPage, pgTransactions);

    hooks::AnswerModal([](TForm& f) {
        auto& d = dynamic_cast<TFormApplicationSettings&>(f);
        hooks::ChooseItem(*d.CBLanguage, IndexOf(*d.CBLanguage, u"Test"));
        d.CBToolbarMenuCaptions->Toggle();
        d.CBDateFormat->SetText(u"yyyy-MM-dd");
        // Item 6 is Sunday, as the list shown by Execute ends with it.
        hooks::ChooseItem(*d.CBFirstDayOfWeek, 6);
        // Item 1 gives font size 8, checked below.
        hooks::ChooseItem(*d.CBFontSize, 1);
        d.CBSummaryStartPage->Toggle();
        d.CBBackup->Toggle();
        hooks::ChooseItem(*d.CBBackupTime, 0);
        d.EdBackupFolder->SetText(GetDataFolder() + u"Saved");
        f.SetModalResult(mrOk);
    });
    form->BtSettings->Click();

    // Captions from the chosen language, tool bar without captions, the new font size.
    EXPECT_EQ(form->BtSettings->Caption(), u"Preferences");
    EXPECT_EQ(form->BtMenuSettings->Caption(), u"Program settings");
    EXPECT_FALSE(form->ToolBar1->ShowCaptions());
    EXPECT_EQ(form->Font().Size(), 8);
    // Dates in the new format.
    EXPECT_EQ(GetSettingsStorage().FormatDate(rtl::DaysFromCivil(2024, 3, 15) + 25569.0), u"2024-03-15");
    // Weeks from Sunday in the period selector.
    auto* period = new TDateFrame(form);
    period->SetParent(form);
    period->Init(form->Handle(), true);
    period->Localize();
    period->SetPeriod(GetDatabase().PeriodFrom, GetDatabase().PeriodTo); // as a page does when it is shown
    period->BtWeekClick(); // today is Friday 15 March 2024
    // With weeks from Sunday, the week of Friday 15 March starts on Sunday the 10th.
    EXPECT_EQ(period->FromDay(), kelbo::ADate::FromYmd(2024, 2, 10));
    // Lets queued messages run before the file is opened again.
    hooks::DrainMessages();

    // The next open: the Today page and a backup in the chosen folder.
    AnswerLogin(0, u"");
    form->OpenDatabase(home, false);
    EXPECT_EQ(form->CurrentPage, pgToday);
    // The backup is named by BackupFileNameOf for the home file and today's date, inside the
    // chosen folder.
    EXPECT_TRUE(std::filesystem::exists(rtl::ToPath(GetDataFolder() + u"Saved/" +
                                                    BackupFileNameOf(home, rtl::TodayDays() + 25569))));
}

TEST_F(SettingsDialog, Picture)
{
    OpenHome();
    // Renders the dialog as Execute filled it into a picture file.
    Look([](auto& d) { ASSERT_TRUE(hooks::RenderToPng(d, PicturePath("settings-dialog.png"))); });
}

// ---- Synchronisation groups -------------------------------------------------------------

class SyncGroups : public SettingsDialog {
protected:
    // Credentials kept in memory (empty path). The channel gets the raw pointer at Create, so
    // Linked reads what the dialog stored. A test that replaces the store must make the window
    // again.
    std::unique_ptr<kelbo::TCredentialStore> store = std::make_unique<kelbo::TCredentialStore>(u"");
    // Counts of calls to the sign-in part and the authorisation part, so tests can prove that a
    // link asked nothing.
    int signIns = 0, authorisations = 0;
    // When false, the sign-in returns false before setting any login.
    bool signInSucceeds = true;
    // What the authorisation hands back; an empty token makes it report a cancel.
    kelbo::TStoredCredentials dropboxAnswer{kelbo::TSyncChannel::Dropbox, u"dee@example.com", u"dbx-token",
                                            u"dbx-refresh"};

    void SetUp() override
    {
        SettingsDialog::SetUp();
        // Called before OpenHome, so no sign-in is stored until a test sets one.
        kelbo::ResetDefaultCredentialStore(); // the installation's sign-in: in this test's settings folder
        // The window's channel over the synchronisation driver, the credentials in memory.
        parts.createSyncChannel = [this](TFormMain&) {
            kelbo::TSyncEnvironment environment;
            environment.credentials = store.get();
            environment.cacheFolder = dir.Text() + u"cache/";
            // No callbacks; the tests look at the credentials and the header only.
            return std::make_unique<TDriverSyncChannel>(GetDatabase(), environment, kelbo::TSyncCallbacks{});
        };
        parts.cloudLogin = [this](TForm* owner) {
            ++signIns;
            EXPECT_NE(dynamic_cast<TFormApplicationSettings*>(owner), nullptr);
            // The && stops at a failing sign-in, so SetCloudLogin is not called and no login is
            // stored.
            return signInSucceeds && KelboSync::SetCloudLogin(u"ann@example.com", u"cloud-token");
        };
        parts.dropboxAuthorisation = [this](TForm* owner, kelbo::TStoredCredentials& credentials) {
            ++authorisations;
            EXPECT_NE(dynamic_cast<TFormApplicationSettings*>(owner), nullptr);
            if (dropboxAnswer.token.empty())
                return false;
            credentials = dropboxAnswer;
            return true;
        };
        // Comes last, because the window is built from the `parts` filled above.
        OpenHome();
    }
    void TearDown() override
    {
        // The window and its channel are freed first, then the default credential store is reset.
        SettingsDialog::TearDown();
        kelbo::ResetDefaultCredentialStore();
    }
    kelbo::TStoredCredentials Linked() const
    {
        // Credentials stored under the key of the open database's id; a default TStoredCredentials
        // when none are stored.
        return store->Get(kelbo::DatabaseCredentialsKey(GetDatabase().header.databaseId));
    }
    static bool CloudShownLinked(TFormApplicationSettings& d, const std::u16string& account)
    {
        return d.GBSynchronization->Caption() == u"Synchronization (" + account + u")" &&
               d.BtUnlinkAccount->Enabled() && d.CBBackupToCloud->Enabled();
    }
    static bool CloudShownUnlinked(TFormApplicationSettings& d)
    {
        // Unlinked also means that auto sync is unchecked and backup to the cloud is unchecked and
        // disabled.
        return d.GBSynchronization->Caption() == u"Synchronization" && !d.BtUnlinkAccount->Enabled() &&
               !d.CBAutoSync->Checked() && !d.CBBackupToCloud->Enabled() && !d.CBBackupToCloud->Checked();
    }
    static bool DropboxShownLinked(TFormApplicationSettings& d, const std::u16string& account)
    {
        return d.GBDropbox->Caption() == u"Dropbox sync (deprecated) - " + account && d.BtUnlinkDropbox->Visible();
    }
    static bool DropboxShownUnlinked(TFormApplicationSettings& d)
    {
        // The unlink button is hidden rather than disabled, unlike the cloud group's.
        return d.GBDropbox->Caption() == u"Dropbox sync (deprecated)" && !d.BtUnlinkDropbox->Visible() &&
               !d.CBDropboxSync->Checked();
    }
};

// With a sign-in already stored, checking auto sync links at once and the sign-in part is never
// called. The token goes to the credential store, while the database file keeps only the public
// text. Both header flags are set, and a new dialog shows the linked state.
TEST_F(SyncGroups, CloudLinkWithTheStoredSignIn)
{
    ASSERT_TRUE(KelboSync::SetCloudLogin(u"bob@example.com", u"stored-token"));
    EXPECT_TRUE(Run([](auto& d) {
        EXPECT_TRUE(CloudShownUnlinked(d));
        EXPECT_TRUE(DropboxShownUnlinked(d));
        d.CBAutoSync->Toggle();
        EXPECT_TRUE(CloudShownLinked(d, u"bob@example.com"));
        EXPECT_TRUE(d.CBAutoSync->Checked());
        d.CBBackupToCloud->Toggle();
    }));
    EXPECT_EQ(signIns, 0);
    // Cloud credentials carry no refresh token.
    EXPECT_EQ(Linked(), (kelbo::TStoredCredentials{kelbo::TSyncChannel::Cloud, u"bob@example.com", u"stored-token", {}}));
    // The database file keeps the account only.
    EXPECT_EQ(GetDatabase().GetStringProperty(3), kelbo::PublicCredentialsText(Linked()));
    EXPECT_EQ(GetDatabase().GetStringProperty(3).find(u"stored-token"), std::u16string::npos);
    EXPECT_EQ(GetDatabase().header.autoSync, 1);
    EXPECT_EQ(GetDatabase().header.cloudBackup, 1);
    Look([](auto& d) {
        EXPECT_TRUE(CloudShownLinked(d, u"bob@example.com"));
        EXPECT_TRUE(d.CBAutoSync->Checked());
        EXPECT_TRUE(d.CBBackupToCloud->Checked());
        ASSERT_TRUE(hooks::RenderToPng(d, PicturePath("settings-dialog-linked.png")));
    });
}

// Without a stored sign-in, checking the box calls the sign-in once, and the login it sets is what
// gets linked. Unchecking and checking again later must not call it a second time.
TEST_F(SyncGroups, CloudLinkThroughTheSignIn)
{
    EXPECT_TRUE(Run([](auto& d) { d.CBAutoSync->Toggle(); }));
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(Linked().account, u"ann@example.com");
    EXPECT_EQ(Linked().token, u"cloud-token");
    EXPECT_EQ(GetDatabase().header.autoSync, 1);

    // Signed in and linked already: checking the box again asks nothing.
    EXPECT_TRUE(Run([](auto& d) {
        d.CBAutoSync->Toggle();
        d.CBAutoSync->Toggle();
    }));
    EXPECT_EQ(signIns, 1);
}

// A failed sign-in leaves the box unchecked. Nothing is stored, and the dialog still ends with OK.
TEST_F(SyncGroups, SignInCancelledLinksNothing)
{
    signInSucceeds = false;
    EXPECT_TRUE(Run([](auto& d) {
        d.CBAutoSync->Toggle();
        EXPECT_FALSE(d.CBAutoSync->Checked());
        EXPECT_TRUE(CloudShownUnlinked(d));
    }));
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    EXPECT_EQ(GetDatabase().header.autoSync, 0);
    EXPECT_TRUE(GetDatabase().GetStringProperty(3).empty());
}

// A cancelled authorisation changes nothing. A later Dropbox link replaces a cloud link made in
// the same dialog, and the cloud group turns unlinked. Two authorisations in all: one cancelled,
// one granted.
TEST_F(SyncGroups, DropboxLinkedCancelledAndReplacingTheCloud)
{
    // Cancelled: nothing linked, the box unchecked again.
    const kelbo::TStoredCredentials answer = dropboxAnswer;
    // Empty token, so the authorisation returns false.
    dropboxAnswer = {};
    EXPECT_TRUE(Run([](auto& d) {
        d.CBDropboxSync->Toggle();
        EXPECT_TRUE(DropboxShownUnlinked(d));
    }));
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    EXPECT_EQ(GetDatabase().header.autoSync, 0);

    // Linked to the cloud first; Dropbox then replaces it.
    dropboxAnswer = answer;
    ASSERT_TRUE(KelboSync::SetCloudLogin(u"bob@example.com", u"stored-token"));
    EXPECT_TRUE(Run([](auto& d) {
        d.CBAutoSync->Toggle();
        ASSERT_TRUE(CloudShownLinked(d, u"bob@example.com"));
        d.CBDropboxSync->Toggle();
        EXPECT_TRUE(DropboxShownLinked(d, u"dee@example.com"));
        EXPECT_TRUE(d.CBDropboxSync->Checked());
        EXPECT_TRUE(CloudShownUnlinked(d));
    }));
    EXPECT_EQ(authorisations, 2);
    // The whole answer is stored, refresh token included.
    EXPECT_EQ(Linked(), answer);
    EXPECT_EQ(GetDatabase().GetStringProperty(3), kelbo::PublicCredentialsText(answer));
    EXPECT_EQ(GetDatabase().header.autoSync, 1);
}

// Unlinking the cloud clears the credentials, the installation's sign-in, the file's property and
// both header flags. Then Dropbox is linked with the default answer and unlinked again.
TEST_F(SyncGroups, UnlinkEachChannel)
{
    ASSERT_TRUE(KelboSync::SetCloudLogin(u"bob@example.com", u"stored-token"));
    EXPECT_TRUE(Run([](auto& d) {
        d.CBAutoSync->Toggle();
        d.CBBackupToCloud->Toggle();
    }));
    ASSERT_EQ(GetDatabase().header.cloudBackup, 1);
    EXPECT_TRUE(Run([](auto& d) {
        d.BtUnlinkAccount->Click();
        EXPECT_TRUE(CloudShownUnlinked(d));
    }));
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    EXPECT_TRUE(KelboSync::GetCloudLogin().token.empty()) << "the installation's sign-in is forgotten too";
    EXPECT_TRUE(GetDatabase().GetStringProperty(3).empty());
    EXPECT_EQ(GetDatabase().header.autoSync, 0);
    EXPECT_EQ(GetDatabase().header.cloudBackup, 0);

    EXPECT_TRUE(Run([](auto& d) { d.CBDropboxSync->Toggle(); }));
    ASSERT_EQ(Linked().channel, kelbo::TSyncChannel::Dropbox);
    EXPECT_TRUE(Run([](auto& d) {
        d.BtUnlinkDropbox->Click();
        EXPECT_TRUE(DropboxShownUnlinked(d));
    }));
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    EXPECT_EQ(GetDatabase().header.autoSync, 0);
}

// The link is made when the box is checked, not on OK. After Cancel the Dropbox link and auto sync
// stay, while the start-page choice is never written.
TEST_F(SyncGroups, ALinkMadeBeforeCancelStays)
{
    EXPECT_FALSE(Run(
        [](auto& d) {
            d.CBDropboxSync->Toggle();
            d.CBSummaryStartPage->Toggle();
        },
        mrCancel));
    EXPECT_EQ(Linked().channel, kelbo::TSyncChannel::Dropbox);
    EXPECT_EQ(GetDatabase().header.autoSync, 1);
    EXPECT_EQ(Read(u"Settings", u"SummaryStartPage"), u"<none>");
}

TEST_F(SyncGroups, ALinkThatCannotBeStoredIsSaidAndLeftUnchecked)
{
    // The window goes first: its channel holds the old store's raw pointer, which the assignment
    // below frees.
    vcl::FreeAndNil(form);
    // The file is in a folder that does not exist, so the store cannot be written.
    store = std::make_unique<kelbo::TCredentialStore>(dir.Text() + u"missing/credentials.json");
    Create(); // a channel over the store that cannot be written
    OpenAsAdministrator(home);
    ASSERT_TRUE(KelboSync::SetCloudLogin(u"bob@example.com", u"stored-token"));
    // One message per failed link, cloud and then Dropbox, so two OK answers are queued.
    hooks::AnswerMessage(mrOk);
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(Run([](auto& d) {
        d.CBAutoSync->Toggle();
        EXPECT_FALSE(d.CBAutoSync->Checked());
        EXPECT_TRUE(CloudShownUnlinked(d));
        d.CBDropboxSync->Toggle();
        EXPECT_TRUE(DropboxShownUnlinked(d));
    }));
    ASSERT_EQ(MessageCount(), 2u);
    EXPECT_EQ(LastMessage(), u"The link could not be stored: the credentials file cannot be written.");
    EXPECT_EQ(GetDatabase().header.autoSync, 0);
    EXPECT_TRUE(GetDatabase().GetStringProperty(3).empty());
}

// Create(false) leaves the first-launch state to the test. FirstLaunch 1, no open wizard and no
// last file make Start show the settings dialog and then the Open dialog, which is cancelled.
// Database settings are disabled, and even clicks on the sync boxes link nothing. The program's
// own settings are still written.
TEST_F(SyncGroups, WithoutADatabaseTheDatabasesSettingsAreOff)
{
    // The first launch shows the dialog before any database is open.
    vcl::FreeAndNil(form);
    Create(false);
    GetSettingsStorage().WriteInteger(u"Main", u"FirstLaunch", 1);
    GetSettingsStorage().WriteInteger(u"Main", u"OpenBaseWizard", 0);
    GetSettingsStorage().SetLastOpened(u"");
    ASSERT_TRUE(KelboSync::SetCloudLogin(u"bob@example.com", u"stored-token"));
    hooks::AnswerModal([](TForm& f) {
        auto& d = dynamic_cast<TFormApplicationSettings&>(f);
        EXPECT_FALSE(d.CBFirstDayOfWeek->Enabled());
        EXPECT_FALSE(d.CBExchangeRates->Enabled());
        // The casts give the initializer list one element type.
        for (TWinControl* c : {static_cast<TWinControl*>(d.CBAutoSync), static_cast<TWinControl*>(d.CBDropboxSync),
                               static_cast<TWinControl*>(d.BtUnlinkAccount),
                               static_cast<TWinControl*>(d.CBBackupToCloud)})
            EXPECT_FALSE(c->Enabled()) << rtl::ToUtf8(c->Name());
        EXPECT_TRUE(d.CBLanguage->Enabled());
        d.CBAutoSync->Toggle(); // even a click reaches nothing
        d.CBDropboxSync->Toggle();
        d.CBSummaryStartPage->Toggle();
        f.SetModalResult(mrOk);
    });
    // Queued after the settings answer, since the Open dialog comes second.
    hooks::CancelFileDialog(); // then the Open dialog
    Start();
    EXPECT_EQ(Read(u"Settings", u"SummaryStartPage"), u"1") << "the program's settings are written";
    // No database section key is written without a database.
    EXPECT_EQ(SettingsFileText().find("AutomaticExRateUpdate"), std::string::npos);
    EXPECT_EQ(GetDatabase().header.autoSync, 0);
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    // Neither the sign-in nor the authorisation was reached.
    EXPECT_EQ(signIns + authorisations, 0);
}

} // namespace
