// The synchronisation dialogs as the program wires them, against the fakes of the
// cloud service and Dropbox: File > Download from cloud and the first-run chooser's
// download open the downloaded database; the settings dialog links the open database
// through the real sign-in and authorisation, changes then travel, and unlinking
// removes the credentials.
#include "app/Parts.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "services/DatabaseFiles.h"
#include "shell/ApplicationSettings.h"
#include "shell/NewBaseWizard.h"
#include "sync/CloudClient.h"
#include "sync/Credentials.h"
#include "sync/SyncFiles.h"
#include "sync/SyncSettings.h"
#include "sync/dialogs/SyncDialogs.h"
#include "tests/shell/ShellTest.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/FakeDropbox.h"

#include <fstream>
#include <sstream>

using namespace shell_test;
using namespace vcl;

namespace {

// The account the fake cloud service is given in SetUp, with kCode as its sign-in code.
// PutDatabaseInTheCloud files the database under this account, and the cloud test expects it back
// as the linked account.
const char kAccount[] = "ann@example.com";
const char kCode[] = "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY"; // 29 characters
// The Dropbox account the fake issues the authorisation code for. The settings caption and
// Linked().account must both show it once Dropbox is linked.
const char kEmail[] = "dee@example.com";

// Runs messages and request answers until the condition holds; false when the guard
// passed first.
bool Pump(const std::function<bool()>& condition) { return testing_support::PumpMessagesUntil(condition); }

// Works for any dialog that has a Busy() method: the download, the sign-in and the authorisation
// dialogs. A request still running when the guard runs out fails the expectation without stopping
// the test.
template <class D>
void WaitIdle(const D& dialog)
{
    EXPECT_TRUE(Pump([&] { return !dialog.Busy(); })) << "a request of the dialog did not end";
}

// Reads the whole file in binary mode, so the bytes handed to the fake cloud are the file's exact
// bytes.
std::string FileBytes(const std::u16string& path)
{
    std::ifstream in(rtl::ToPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each test talks to two local fakes through an endpoints override. The document opener is
// replaced, so pages meant for the browser are recorded in `opened` instead of being shown.
class ProgramSync : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Starts from an empty credential store, so no credentials left by an earlier test are
        // read.
        kelbo::ResetDefaultCredentialStore();
        net::SetDefaultCaBundle(cloud.CaBundlePath()); // one test authority signs both fakes
        cloud.AddAccount(kAccount, kCode);
        cloud.SetLongPollMs(200);
        dropbox.SetLongPollMs(200);
        dropbox.SetSecondMs(1);
        // Both cloud endpoints and all four Dropbox endpoints point at the loopback ports of the
        // fakes.
        endpoints.cloudAccount = endpoints.cloudSync = {"127.0.0.1", cloud.Port()};
        const kelbo::TEndpoint box{"127.0.0.1", dropbox.Port()};
        endpoints.dropboxApi = endpoints.dropboxContent = endpoints.dropboxNotify = endpoints.dropboxWeb = box;
        endpoints.dropboxAppKey = "kelbotestappkey";
        // These timeouts equal the guard that Pump uses.
        endpoints.connectTimeoutMs = testing_support::kGuardMs;
        endpoints.idleTimeoutMs = testing_support::kGuardMs;
        endpoints.longPollTimeoutMs = testing_support::kGuardMs;
        endpoints.backoff = {50, 200};
        kelbo::SetSyncEndpointsOverride(endpoints);
        // Records each target instead of launching it, and returns true as a success. The Dropbox
        // test reads the authorisation page from opened[0], and the chooser test expects exactly
        // one page.
        SetDocumentOpener([this](const std::u16string& target) {
            opened.push_back(rtl::ToUtf8(target));
            return true;
        });
        parts = ProgramParts();
    }
    void TearDown() override
    {
        // The window is freed before the endpoints override and the CA bundle it uses are cleared
        // below.
        vcl::FreeAndNil(form); // stops the window's synchronisation first
        SetDocumentOpener({});
        kelbo::SetSyncEndpointsOverride(std::nullopt);
        net::SetDefaultCaBundle("");
        ShellTest::TearDown();
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        // Cleared again, so credentials linked during this test are not read by the next one.
        kelbo::ResetDefaultCredentialStore();
    }
    // The shared entry icons come from the window's image lists, so they are set after Create;
    // TearDown clears them.
    void CreateProgramWindow(bool settled = true)
    {
        Create(settled);
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    }

    // A database file kept in the cloud for the account, with a transaction "From the cloud".
    void PutDatabaseInTheCloud()
    {
        const std::u16string made = MakeDatabase("made-elsewhere.kbf");
        {
            // Scoped so that this database object is destroyed before the file's bytes are read
            // for the upload.
            TDataBase db;
            ASSERT_EQ(db.Open(made), drDone);
            // Logs in as user 0 so the transaction can be added and saved.
            ASSERT_TRUE(db.Login(0));
            db.BeginUndoStep(kelbo::ukAdd);
            AddTransaction(db, u"From the cloud");
            ASSERT_EQ(db.Save(), drDone);
        }
        cloud.PutMain(kAccount, "555", "Family", FileBytes(made));
    }
    // The download dialog's answer: the first listed database into the file.
    static void DownloadFirst(TDownloadFromCloud& d, const std::u16string& target)
    {
        WaitIdle(d);
        // The cloud holds exactly one database, so item 0 is the one put there.
        ASSERT_EQ(d.LBFiles->Items().Count(), 1);
        hooks::ClickItem(*d.LBFiles, 0);
        // Queued before the double click, which asks where to save the chosen database; the answer
        // makes `target` the saved file.
        hooks::AnswerFileDialog(target);
        d.LBFiles->DblClick();
        WaitIdle(d);
        EXPECT_EQ(d.ModalResult(), mrOk);
    }
    // Runs the settings dialog from the window; the answer changes it, OK closes it.
    void Settings(std::function<void(TFormApplicationSettings&)> change)
    {
        // Queued before the click that shows the dialog. After `change` runs, OK closes the dialog
        // so its changes apply.
        hooks::AnswerModal([change](TForm& f) {
            change(dynamic_cast<TFormApplicationSettings&>(f));
            f.SetModalResult(mrOk);
        });
        form->BtSettingsClick();
    }
    // Gives the credentials held by the window's synchronisation channel. LinkedInTheFile instead
    // opens a separate store on the settings folder's credentials file, keyed by the database id,
    // to check what was written to disk.
    kelbo::TStoredCredentials Linked() const { return form->SyncChannel()->Credentials(); }
    // The credentials file as another start of the program reads it.
    kelbo::TStoredCredentials LinkedInTheFile() const
    {
        kelbo::TCredentialStore file(GetSettingsFolder() + kelbo::kCredentialsFileName);
        return file.Get(kelbo::DatabaseCredentialsKey(GetDatabase().header.databaseId));
    }
    // An edit of the open database, then one cycle of the window's synchronisation.
    void EditAndSync(const std::u16string& description)
    {
        GetDatabase().BeginUndoStep(kelbo::ukAdd);
        AddTransaction(GetDatabase(), description);
        // The test clock moves on by 1000 before the single tick. The upload that follows
        // completes later, so callers Pump for it.
        time.Clock().Advance(1000);
        form->SyncChannel()->Tick();
    }
    std::string ChangeFilePrefix() const
    {
        // Change files of the database begin with its id text and a dot. The Dropbox test looks
        // for this prefix under "/home.sync/".
        return rtl::ToUtf8(kelbo::DatabaseIdText(GetDatabase().header.databaseId)) + ".";
    }

    testing_support::FakeCloudService cloud;
    testing_support::FakeDropbox dropbox;
    kelbo::TSyncEndpoints endpoints;
    std::vector<std::string> opened;
};

TEST_F(ProgramSync, FileDownloadFromCloudOpensTheDownloadedDatabase)
{
    PutDatabaseInTheCloud();
    CreateProgramWindow();
    // Signed in beforehand, so no sign-in dialog is queued for the download.
    ASSERT_TRUE(KelboSync::SetCloudLogin(rtl::FromUtf8(kAccount), rtl::FromUtf8(kCode)));
    const std::u16string target = GetDataFolder() + u"Family.kbf";
    hooks::AnswerModal([&](TForm& f) { DownloadFirst(dynamic_cast<TDownloadFromCloud&>(f), target); });
    // Queued for the login of the database that opens after the download.
    AnswerLogin(0, u"");
    form->BtDownloadFromCloud->Click();
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().FileName(), target);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"From the cloud"));
}

TEST_F(ProgramSync, TheChoosersDownloadSignsInAndOpensTheDownloadedDatabase)
{
    PutDatabaseInTheCloud();
    CreateProgramWindow(false); // the first start: settings, then the chooser
    const std::u16string target = GetDataFolder() + u"Family.kbf";
    // Modal answers are used in the order the dialogs appear: the settings first, then the
    // chooser. The chooser's answer queues the download dialog's answer, which in turn queues the
    // sign-in's answer.
    hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrOk); }); // the settings
    hooks::AnswerModal([&](TForm& f) {
        auto& chooser = dynamic_cast<TFormOpenDemoWizard&>(f);
        ASSERT_TRUE(chooser.BtDownload->Enabled());
        hooks::AnswerModal([&](TForm& d) {
            auto& download = dynamic_cast<TDownloadFromCloud&>(d);
            // Not signed in: the sign-in comes first.
            hooks::AnswerModal([](TForm& s) {
                auto& signIn = dynamic_cast<TFormLoginToCloud&>(s);
                // Opens the sign-in page through the document opener; this is the one page that
                // `opened` is expected to hold.
                signIn.BtLogin->Click();
                signIn.EdToken->SetText(rtl::FromUtf8(kCode));
                signIn.BtOk->Click();
                WaitIdle(signIn);
            });
            DownloadFirst(download, target);
        });
        chooser.BtDownload->Click();
        AnswerLogin(0, u""); // the downloaded database opens next
    });
    Start();
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().FileName(), target);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"From the cloud"));
    EXPECT_EQ(opened.size(), 1u) << "the sign-in page";
    EXPECT_EQ(KelboSync::GetCloudLogin().account, rtl::FromUtf8(kAccount));
}

TEST_F(ProgramSync, TheSettingsDialogLinksDropboxThroughTheBrowserAndChangesTravel)
{
    CreateProgramWindow();
    OpenAsAdministrator(MakeDatabase("home.kbf"));
    Settings([&](TFormApplicationSettings& d) {
        hooks::AnswerModal([&](TForm& f) {
            auto& authorise = dynamic_cast<TFormAutoSynchronize&>(f);
            ASSERT_EQ(opened.size(), 1u);
            const std::string& page = opened[0];
            // Adding 15 skips the 15 characters of "code_challenge="; the value runs up to the
            // next '&'. Passing it to the fake makes the issued code match the challenge the
            // program sent.
            const size_t at = page.find("code_challenge=") + 15;
            authorise.EdToken->SetText(rtl::FromUtf8(dropbox.IssueCode(kEmail, page.substr(at, page.find('&', at) - at))));
            authorise.BtOk->Click();
            WaitIdle(authorise);
        });
        // Turning the box on starts the authorisation, whose answer is queued above.
        d.CBDropboxSync->Toggle();
        EXPECT_TRUE(d.CBDropboxSync->Checked());
        EXPECT_EQ(d.GBDropbox->Caption(), u"Dropbox sync (deprecated) - " + rtl::FromUtf8(kEmail));
    });
    EXPECT_EQ(Linked().channel, kelbo::TSyncChannel::Dropbox);
    EXPECT_EQ(Linked().account, rtl::FromUtf8(kEmail));
    EXPECT_EQ(LinkedInTheFile(), Linked());
    EXPECT_EQ(GetDatabase().header.autoSync, 1);
    // Checks that the token is not stored in the database's string property 3.
    EXPECT_EQ(GetDatabase().GetStringProperty(3).find(Linked().token), std::u16string::npos);

    EditAndSync(u"Travels to Dropbox");
    const std::string folder = "/home.sync/" + ChangeFilePrefix();
    EXPECT_TRUE(Pump([&] {
        // `rfind(folder, 0) == 0` tests whether the path starts with the folder and change-file
        // prefix.
        for (const std::string& path : dropbox.Paths(kEmail))
            if (path.rfind(folder, 0) == 0)
                return true;
        return false;
    })) << "a change file in the app folder";

    Settings([](TFormApplicationSettings& d) { d.BtUnlinkDropbox->Click(); });
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    EXPECT_EQ(LinkedInTheFile(), kelbo::TStoredCredentials{});
    EXPECT_TRUE(GetDatabase().GetStringProperty(3).empty());
    EXPECT_EQ(GetDatabase().header.autoSync, 0);
}

TEST_F(ProgramSync, TheSettingsDialogLinksTheCloudThroughTheSignInAndChangesTravel)
{
    CreateProgramWindow();
    OpenAsAdministrator(MakeDatabase("home.kbf"));
    Settings([&](TFormApplicationSettings& d) {
        hooks::AnswerModal([](TForm& f) {
            auto& signIn = dynamic_cast<TFormLoginToCloud&>(f);
            signIn.EdToken->SetText(rtl::FromUtf8(kCode));
            signIn.BtOk->Click();
            WaitIdle(signIn);
        });
        d.CBAutoSync->Toggle();
        EXPECT_TRUE(d.CBAutoSync->Checked());
    });
    // The expected link: the cloud channel, the account, the sign-in code as the token, and an
    // empty last field.
    const kelbo::TStoredCredentials expected{kelbo::TSyncChannel::Cloud, rtl::FromUtf8(kAccount), rtl::FromUtf8(kCode), {}};
    EXPECT_EQ(Linked(), expected);
    EXPECT_EQ(LinkedInTheFile(), expected);
    EXPECT_EQ(KelboSync::GetCloudLogin(), expected);

    EditAndSync(u"Travels to the cloud");
    const std::string id = rtl::ToUtf8(kelbo::DatabaseIdText(GetDatabase().header.databaseId));
    // Polls the fake until the database stored under its id text has at least one change.
    EXPECT_TRUE(Pump([&] {
        const auto stored = cloud.GetDatabase(kAccount, id);
        return stored && !stored->changes.empty();
    })) << "a change file at the service";

    Settings([](TFormApplicationSettings& d) { d.BtUnlinkAccount->Click(); });
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    EXPECT_EQ(LinkedInTheFile(), kelbo::TStoredCredentials{});
    EXPECT_EQ(KelboSync::GetCloudLogin(), kelbo::TStoredCredentials{}) << "the sign-in is forgotten too";
    // After unlinking, turning auto sync on asks for a sign-in again. Cancelling it leaves the box
    // unchecked and nothing linked.
    Settings([](TFormApplicationSettings& d) {
        hooks::AnswerModal([](TForm& f) {
            EXPECT_NE(dynamic_cast<TFormLoginToCloud*>(&f), nullptr) << "signed out: the sign-in comes again";
            f.SetModalResult(mrCancel);
        });
        d.CBAutoSync->Toggle();
        EXPECT_FALSE(d.CBAutoSync->Checked());
    });
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
}

TEST_F(ProgramSync, WithoutServicesTheDialogsSaySoAndNothingIsLinked)
{
    // An empty endpoints override replaces the one from SetUp, so neither service is set up.
    kelbo::SetSyncEndpointsOverride(kelbo::TSyncEndpoints{});
    CreateProgramWindow();
    OpenAsAdministrator(MakeDatabase("home.kbf"));
    // Every message answer is queued before the action that shows it: one for the download, then
    // two for the two toggles.
    hooks::AnswerMessage(mrOk);
    form->BtDownloadFromCloud->Click();
    EXPECT_NE(LastMessage().find(u"The cloud service is not set up"), std::u16string::npos);
    hooks::AnswerMessage(mrOk);
    hooks::AnswerMessage(mrOk);
    Settings([](TFormApplicationSettings& d) {
        d.CBAutoSync->Toggle();
        EXPECT_FALSE(d.CBAutoSync->Checked());
        d.CBDropboxSync->Toggle();
        EXPECT_FALSE(d.CBDropboxSync->Checked());
    });
    // Three messages in all; the first came from the download and is checked through LastMessage
    // above.
    ASSERT_EQ(MessageCount(), 3u);
    EXPECT_NE(hooks::ShownMessages()[1].Text.find(u"The cloud service is not set up"), std::u16string::npos);
    EXPECT_NE(hooks::ShownMessages()[2].Text.find(u"Dropbox is not set up"), std::u16string::npos);
    EXPECT_EQ(Linked(), kelbo::TStoredCredentials{});
    // No browser page was opened without services.
    EXPECT_TRUE(opened.empty());
}

} // namespace
