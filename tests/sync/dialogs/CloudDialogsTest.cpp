// The cloud sign-in and the cloud download against the fake cloud service: the code's
// length, the replies of the account host, one request at a time, a closed dialog
// that stores nothing; listing, names, downloads of any version, the history menu,
// deleting, signing out, failed downloads that leave files alone, and the open
// database's file that is never replaced.
#include "sync/CloudClient.h"
#include "tests/support/FakeCloudService.h"
#include "tests/sync/dialogs/SyncDialogTest.h"

#include <set>

using namespace sync_dialogs_test;
using namespace vcl;
using testing_support::Fault;
using testing_support::FakeCloudService;

namespace {

// SetUp registers this account and kCode with the fake service, and CloudDownload stores them as
// the login. The fake service answers 404 for any other code, which the first refused-reply case
// relies on.
const char kAccount[] = "ann@example.com";
// OkFollowsTheLengthOfTheCode tries 28 and 30 characters, one either side of this length, and only
// this length enables OK.
const char kCode[] = "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY"; // 29 characters

// Points both the account host and the sync host at the one local fake service. Both timeouts are
// kWaitMs, so a request that never gets a reply ends no later than the tests' own waits.
class CloudDialogTest : public SyncDialogTest {
protected:
    // The base SetUp runs first, then the CA bundle, account and endpoint override, all before any
    // dialog is created or any request is sent.
    void SetUp() override
    {
        SyncDialogTest::SetUp();
        net::SetDefaultCaBundle(cloud.CaBundlePath());
        cloud.AddAccount(kAccount, kCode);
        // Both hosts share the port; a test that wants one of them empty or unreachable edits this
        // member and then calls UseEndpoints.
        endpoints.cloudAccount = endpoints.cloudSync = {"127.0.0.1", cloud.Port()};
        endpoints.connectTimeoutMs = kWaitMs;
        endpoints.idleTimeoutMs = kWaitMs;
        kelbo::SetSyncEndpointsOverride(endpoints);
    }
    // Held and hung requests are let go before the base teardown, so no request stays blocked at
    // the server while the rest of the fixture is torn down.
    void TearDown() override
    {
        cloud.ReleaseHangs();
        SyncDialogTest::TearDown();
    }
    // Edits to endpoints after SetUp have no effect on the dialogs until the override is set again
    // here.
    void UseEndpoints() { kelbo::SetSyncEndpointsOverride(endpoints); }

    // The answer runs while Execute is in progress and sees the live dialog. The dialog lives only
    // inside this call, and the result is whatever Execute returns: true in the tests where the
    // sign-in succeeds.
    static bool RunSignIn(std::function<void(TFormLoginToCloud&)> answer)
    {
        Answer<TFormLoginToCloud>(std::move(answer));
        TObjectPtr<TFormLoginToCloud> dialog(new TFormLoginToCloud(nullptr));
        return dialog->Execute();
    }
    // Types the code and presses OK, then waits for the answer.
    static void SignIn(TFormLoginToCloud& d, const std::string& code)
    {
        d.EdToken->SetText(rtl::FromUtf8(code));
        d.BtOk->Click();
        // WaitIdle returns once the dialog's request has finished, so the caller can check the
        // stored login or the shown message right after.
        WaitIdle(d);
    }

    // A new fake service for each test, so request counts and faults never carry over between
    // tests.
    FakeCloudService cloud;
    kelbo::TSyncEndpoints endpoints;
};

// ---- Sign-in -----------------------------------------------------------------------------

using CloudSignIn = CloudDialogTest;

// The callback never presses OK, so Execute returns false and the account host is never asked.
TEST_F(CloudSignIn, OkFollowsTheLengthOfTheCode)
{
    EXPECT_FALSE(RunSignIn([](TFormLoginToCloud& d) {
        EXPECT_EQ(d.Caption(), u"Kelbo Finance Cloud");
        EXPECT_FALSE(d.BtOk->Enabled()) << "empty at start";
        // Order matters: 28 and 30 stay disabled, 29 enables OK, the second 29 shows OK comes back
        // after 30, and 0 shows that clearing the field disables it again.
        const std::pair<int, bool> cases[] = {{28, false}, {29, true}, {30, false}, {29, true}, {0, false}};
        for (const auto& [length, enabled] : cases) {
            d.EdToken->SetText(std::u16string(static_cast<size_t>(length), u'x'));
            EXPECT_EQ(d.BtOk->Enabled(), enabled) << length << " characters";
        }
    }));
    EXPECT_EQ(cloud.RequestCount("/auth/account"), 0u);
}

TEST_F(CloudSignIn, ThePageOpensInTheBrowserOrIsShownForCopying)
{
    // The login button's page uses the same host and port as the account host, with the path
    // auth/start and fixed query parameters.
    const std::string page = "https://127.0.0.1:" + std::to_string(cloud.Port()) + "/auth/start?from=win&product=home";
    RunSignIn([&](TFormLoginToCloud& d) {
        d.BtLogin->Click();
        // opened records each address handed to the desktop opener, and exactly one is expected;
        // the address field stays hidden when the opener succeeds.
        ASSERT_EQ(opened, std::vector<std::string>{page});
        EXPECT_FALSE(d.EdAddress->Visible());
    });
    // When the opener fails, the dialog shows the address in a read-only field and lays out the
    // code field and OK below it.
    openerWorks = false;
    RunSignIn([&](TFormLoginToCloud& d) {
        d.BtLogin->Click();
        EXPECT_TRUE(d.EdAddress->Visible()) << "the desktop could not open it";
        EXPECT_EQ(rtl::ToUtf8(d.EdAddress->Text()), page);
        EXPECT_TRUE(d.EdAddress->ReadOnly());
        EXPECT_GE(d.EdToken->Top(), d.EdAddress->Top() + d.EdAddress->Height()) << "the code below the address";
        EXPECT_GE(d.BtOk->Top(), d.EdToken->Top() + d.EdToken->Height());
        // A second click with the field already shown must not enlarge the dialog again; the
        // client height before and after must be equal.
        const int height = d.ClientHeight();
        d.BtLogin->Click();
        EXPECT_EQ(d.ClientHeight(), height) << "room is made once";
        EXPECT_TRUE(hooks::RenderToPng(d, PicturePath("cloud-sign-in-address.png")));
    });
}

// An old login is stored first, so the test shows sign-in replaces it with the account the service
// names. The code goes out in the "token" header, and neither the code nor the Sync_Token and
// Sync_Account keys reach the settings file.
TEST_F(CloudSignIn, AnAccountNamedByTheServiceIsStoredInTheCredentialsFileOnly)
{
    ASSERT_TRUE(KelboSync::SetCloudLogin(u"old@example.com", u"OLD-CODE"));
    EXPECT_TRUE(RunSignIn([](TFormLoginToCloud& d) {
        SignIn(d, kCode);
        EXPECT_EQ(d.ModalResult(), mrOk);
    }));
    EXPECT_EQ(KelboSync::GetCloudLogin(),
              (kelbo::TStoredCredentials{kelbo::TSyncChannel::Cloud, rtl::FromUtf8(kAccount), rtl::FromUtf8(kCode), {}}));
    EXPECT_EQ(cloud.Requests("/auth/account").at(0).HeaderOr("token"), kCode);
    EXPECT_FALSE(SettingsFileHolds(kCode));
    EXPECT_FALSE(SettingsFileHolds("Sync_Token"));
    EXPECT_FALSE(SettingsFileHolds("Sync_Account"));
    // As another start of the program reads it.
    kelbo::TCredentialStore file(GetSettingsFolder() + kelbo::kCredentialsFileName);
    // A new TCredentialStore on the same file path returns the same value, so the login was
    // written to the file and not just held by the running program.
    EXPECT_EQ(file.Get(kelbo::kCloudLoginKey), KelboSync::GetCloudLogin());
    // A successful sign-in shows no message at all.
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(CloudSignIn, RefusedAndUnexpectedRepliesAreSaidAndStoreNothing)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string code;
        std::u16string message;
    };
    // Only the unknown code gets "Invalid key"; every other refusal or malformed body shown here
    // falls to this one generic text.
    const std::u16string unknown = u"Unknown server response, please try again later";
    // Each arrange queues a fault on /auth/account for the next attempt. Each fault is used up by
    // that single attempt, since the final sign-in with kCode succeeds.
    const std::vector<Case> cases = {
        {"404 for an unknown code", [] {}, "ZZZZZ-FGHIJ-KLMNO-PQRST-UVWXY", u"Invalid key"},
        {"401", [&] { cloud.AddFault("/auth/account", Fault::Status(401)); }, kCode, unknown},
        {"500", [&] { cloud.AddFault("/auth/account", Fault::Status(500)); }, kCode, unknown},
        {"200 without an account",
         [&] { cloud.AddFault("/auth/account", Fault::Status(200, "{\"user\": \"x\"}", "application/json")); }, kCode,
         unknown},
        {"200 that is not JSON", [&] { cloud.AddFault("/auth/account", Fault::GarbageBody("<html>")); }, kCode, unknown},
    };
    // One dialog serves every case, so each failure must leave it open and usable. The corrected
    // code at the end closes it with success, which is why RunSignIn returns true.
    EXPECT_TRUE(RunSignIn([&](TFormLoginToCloud& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.arrange();
            // The error box is modal, so OK is queued as its answer before each attempt.
            hooks::AnswerMessage(mrOk);
            SignIn(d, c.code);
            EXPECT_EQ(LastMessage(), c.message);
            // Refusals offer only an OK button.
            EXPECT_EQ(hooks::ShownMessages().back().Buttons, mbOK);
            EXPECT_EQ(d.ModalResult(), mrNone) << "the dialog stays open for another try";
            EXPECT_EQ(d.EdToken->Text(), rtl::FromUtf8(c.code)) << "the typed code stays";
            // After every failed case the stored token stays empty; the sign-in stores nothing
            // until a reply names an account.
            EXPECT_TRUE(KelboSync::GetCloudLogin().token.empty());
        }
        SignIn(d, kCode); // corrected
    }));
    EXPECT_EQ(KelboSync::GetCloudLogin().account, rtl::FromUtf8(kAccount));
}

TEST_F(CloudSignIn, AnUnreachableHostGivesTheTransportCode)
{
    endpoints.cloudAccount = {"127.0.0.1", 1}; // nothing listens there
    UseEndpoints();
    // The callback ends without a successful OK, so Execute returns false.
    EXPECT_FALSE(RunSignIn([](TFormLoginToCloud& d) {
        hooks::AnswerMessage(mrOk);
        SignIn(d, kCode);
    }));
    const std::u16string text = LastMessage();
    // The text must begin with "Error -" followed by the transport's code, then a blank line and
    // the fixed sentence; the code number itself is not checked.
    EXPECT_EQ(text.rfind(u"Error -", 0), 0u) << rtl::ToUtf8(text);
    EXPECT_NE(text.find(u"\n\nCan't establish connection."), std::u16string::npos);
    EXPECT_TRUE(KelboSync::GetCloudLogin().token.empty());
}

TEST_F(CloudSignIn, TwoQuickOksSendOneRequest)
{
    // Hold keeps the first request at the server until ReleaseHangs. While it waits, the dialog
    // reports Busy, the cursor is the hourglass, and the second OK must be ignored.
    cloud.AddFault("/auth/account", Fault::Hold());
    EXPECT_TRUE(RunSignIn([&](TFormLoginToCloud& d) {
        d.EdToken->SetText(rtl::FromUtf8(kCode));
        d.BtOk->Click();
        EXPECT_TRUE(d.Busy());
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        d.BtOk->Click();
        ASSERT_TRUE(cloud.WaitForWaiting(1, kWaitMs)); // the first request is held at the server
        // Released, the held request completes normally, so the sign-in succeeds, Execute returns
        // true and the cursor is back to default.
        cloud.ReleaseHangs();
        WaitIdle(d);
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }));
    // Two clicks on OK led to exactly one request.
    EXPECT_EQ(cloud.RequestCount("/auth/account"), 1u);
}

TEST_F(CloudSignIn, CancelDuringTheRequestStoresNothingAndNoAnswerArrives)
{
    cloud.AddFault("/auth/account", Fault::Hang());
    EXPECT_FALSE(RunSignIn([&](TFormLoginToCloud& d) {
        d.EdToken->SetText(rtl::FromUtf8(kCode));
        d.BtOk->Click();
        ASSERT_TRUE(cloud.WaitForWaiting(1, kWaitMs));
        // Cancel is pressed while the request is still at the server, so Execute returns false
        // without the request having finished.
        d.BtCancel->Click();
    }));
    // The closed dialog ended its request (its runner went with it) while the server
    // still holds it: the cancel did not wait for the server.
    EXPECT_EQ(cloud.Waiting(), 1u);
    // The server finishes only after the dialog is gone. Draining the message queue gives any late
    // reply handler the chance to run, and no message must appear.
    cloud.ReleaseHangs();
    hooks::DrainMessages();
    EXPECT_EQ(MessageCount(), 0u) << "no handler ran after the dialog closed";
    EXPECT_TRUE(KelboSync::GetCloudLogin().token.empty());
    // The hourglass is restored to default even though the request never completed while the
    // dialog was open.
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(CloudSignIn, WithoutAnAccountHostItSaysSoAndSendsNothing)
{
    // An empty account host makes Execute show a message naming the "CloudAccountHost" setting and
    // return false at once. No page is opened and no request is sent.
    endpoints.cloudAccount = {};
    UseEndpoints();
    // The message comes up inside Execute before any callback could run, so its answer is queued
    // first.
    hooks::AnswerMessage(mrOk);
    TObjectPtr<TFormLoginToCloud> dialog(new TFormLoginToCloud(nullptr));
    EXPECT_FALSE(dialog->Execute());
    EXPECT_NE(LastMessage().find(u"\"CloudAccountHost\""), std::u16string::npos);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(cloud.Requests().size(), 0u);
}

// Saves a picture of the dialog with a full code typed; only that the rendering succeeds is
// checked.
TEST_F(CloudSignIn, Picture)
{
    RunSignIn([](TFormLoginToCloud& d) {
        d.EdToken->SetText(rtl::FromUtf8(kCode));
        EXPECT_TRUE(hooks::RenderToPng(d, PicturePath("cloud-sign-in.png")));
    });
}

// ---- Download ----------------------------------------------------------------------------

class CloudDownload : public CloudDialogTest {
protected:
    // Every download test starts signed in, with database "101" named Family holding two versions.
    // older and newer receive the ids the service gave the first and second version.
    void SetUp() override
    {
        CloudDialogTest::SetUp();
        ASSERT_TRUE(KelboSync::SetCloudLogin(rtl::FromUtf8(kAccount), rtl::FromUtf8(kCode)));
        cloud.SetNowMs(kFirstMs);
        older = cloud.PutMain(kAccount, "101", "Family", "family, first copy");
        newer = cloud.PutMain(kAccount, "101", "Family", "family, second copy");
        // target is in the data folder; TheOpenDatabasesFileIsRefused reaches the same file as
        // GetDataFolder() followed by "../Data/./Family.kbf".
        target = (dir / "program" / "Data" / "Family.kbf").u16string();
    }
    // Works like RunSignIn. When downloaded is given, DownloadedFile() is read after Execute
    // returns while the dialog still exists; a failed run leaves it as the dialog reports.
    static bool Run(std::function<void(TDownloadFromCloud&)> answer, std::u16string* downloaded = nullptr)
    {
        Answer<TDownloadFromCloud>(std::move(answer));
        TObjectPtr<TDownloadFromCloud> dialog(new TDownloadFromCloud(nullptr));
        const bool ok = dialog->Execute();
        if (downloaded)
            *downloaded = dialog->DownloadedFile();
        return ok;
    }
    // The first listing, which the dialog starts once it is shown.
    static void Listed(TDownloadFromCloud& d)
    {
        WaitIdle(d);
        // An ASSERT failure here returns only from this helper, so the calling callback carries on
        // after it.
        ASSERT_FALSE(d.Busy());
    }
    // The point in the middle of a row.
    static TPoint RowPoint(TDownloadFromCloud& d, int index)
    {
        const TRect r = d.LBFiles->ItemRect(index);
        // 40 pixels in from the row's left edge, at its vertical middle: a row from Top 20 to
        // Bottom 40 gives the point (Left + 40, 30).
        return {r.Left + 40, (r.Top + r.Bottom) / 2};
    }
    // A right click at a row; the history menu then picks the item.
    static void RightClick(TDownloadFromCloud& d, TPoint at, const std::u16string& pick)
    {
        // The pick is queued before the click, because the menu pops up during the click and must
        // find its answer waiting.
        hooks::PickPopupItem(pick);
        hooks::MouseClick(*d.LBFiles, at.X, at.Y, TMouseButton::mbRight);
    }
    std::vector<std::u16string> Items(TDownloadFromCloud& d)
    {
        std::vector<std::u16string> items;
        for (int i = 0; i < d.LBFiles->Items().Count(); ++i)
            items.push_back(d.LBFiles->Items().Get(i));
        return items;
    }

    static constexpr int64_t kFirstMs = 1710496800000; // 2024-03-15 10:00 UTC
    // Version ids from the service; a download sends the chosen one back in the history_id header.
    std::string older, newer;
    std::u16string target;
};

// Checks a cancelled save, which sends no request, and then a saved download of the newest version
// to target. Only one listing must happen for the whole run.
TEST_F(CloudDownload, ListsTheDatabasesAndDownloadsTheNewestVersionOnDoubleClick)
{
    std::u16string downloaded;
    EXPECT_TRUE(Run(
        [&](TDownloadFromCloud& d) {
            EXPECT_EQ(d.Caption(), u"Download from cloud");
            EXPECT_EQ(d.LbAccount->Caption(), rtl::FromUtf8(kAccount));
            EXPECT_TRUE(d.BtLogout->Enabled());
            Listed(d);
            ASSERT_EQ(Items(d), std::vector<std::u16string>{u"Family.kbf"});
            ASSERT_EQ(d.Files().at(0).history.size(), 2u);
            // The double-click acts on the selected row, so row 0 is selected first.
            hooks::ClickItem(*d.LBFiles, 0);
            // The save dialog starts in the data folder with the proposed name.
            hooks::CancelFileDialog();
            d.LBFiles->DblClick();
            EXPECT_EQ(d.SaveDialog1->InitialDir, GetDataFolder());
            EXPECT_EQ(d.SaveDialog1->FileName, u"Family.kbf");
            EXPECT_EQ(cloud.RequestCount("/download"), 0u) << "cancelled: nothing asked";
            hooks::AnswerFileDialog(target);
            d.LBFiles->DblClick();
            WaitIdle(d);
        },
        &downloaded));
    EXPECT_EQ(downloaded, target);
    EXPECT_EQ(FileText(rtl::ToPath(target)), "family, second copy");
    // After a finished download, no ".part" file is left beside the target.
    EXPECT_FALSE(std::filesystem::exists(rtl::ToPath(target + u".part")));
    const auto request = cloud.Requests("/download").at(0);
    EXPECT_EQ(request.HeaderOr("history_id"), newer);
    EXPECT_EQ(request.HeaderOr("database_id"), "101");
    EXPECT_EQ(cloud.RequestCount("/list-files"), 1u) << "the first activation lists once";
}

TEST_F(CloudDownload, TheHistoryMenuOfTheRowUnderThePointerDownloadsAnOlderVersion)
{
    // A second database adds a row, so the selection can start on a row other than Family's.
    cloud.PutMain(kAccount, "202", "Budget", "budget");
    std::u16string downloaded;
    EXPECT_TRUE(Run(
        [&](TDownloadFromCloud& d) {
            Listed(d);
            ASSERT_EQ(d.Files().size(), 2u);
            // The test does not rely on row order; Family's index is looked up in Files(), giving
            // 0 if it comes first and 1 otherwise.
            const int family = d.Files()[0].name == u"Family.kbf" ? 0 : 1;
            // Another row is selected; the right click moves the selection first.
            hooks::ClickItem(*d.LBFiles, 1 - family);
            hooks::AnswerFileDialog(target);
            // HistoryMenuItem_1 is the menu's second version entry, and picking it downloads the
            // older version, as the history_id check below confirms.
            RightClick(d, RowPoint(d, family), u"HistoryMenuItem_1");
            EXPECT_EQ(d.LBFiles->ItemIndex(), family);
            TMenuItem& menu = *d.HistoryMenu->Items();
            // Five items for two versions: the disabled title, one entry per version, a line, and
            // Delete. menu[1] shows the date of history[0].
            ASSERT_EQ(menu.Count(), 5);
            EXPECT_EQ(menu[0]->Name(), u"HistoryTitle");
            EXPECT_EQ(menu[0]->Caption(), u"History");
            EXPECT_FALSE(menu[0]->Enabled());
            EXPECT_EQ(menu[1]->Caption(), VersionDateText(d.Files()[family].history[0].date_ms));
            EXPECT_EQ(menu[2]->Name(), u"HistoryMenuItem_1");
            EXPECT_TRUE(menu[3]->IsLine());
            EXPECT_EQ(menu[4]->Caption(), u"Delete");
            EXPECT_TRUE(hooks::RenderMenuToPng(*d.HistoryMenu, PicturePath("cloud-download-history.png")));
            // Waits for the download that the menu pick started.
            WaitIdle(d);
        },
        &downloaded));
    EXPECT_EQ(FileText(rtl::ToPath(downloaded)), "family, first copy");
    EXPECT_EQ(cloud.Requests("/download").at(0).HeaderOr("history_id"), older);
}

TEST_F(CloudDownload, NoSelectedRowShowsNoMenu)
{
    Run([&](TDownloadFromCloud& d) {
        Listed(d);
        // Below the rows, nothing selected: no menu (a menu would fail for want of a pick).
        hooks::MouseClick(*d.LBFiles, 40, d.LBFiles->Height() - 10, TMouseButton::mbRight);
        EXPECT_EQ(d.LBFiles->ItemIndex(), -1);
        // A double-click with nothing selected starts no download either.
        d.LBFiles->DblClick();
    });
    EXPECT_EQ(cloud.RequestCount("/download"), 0u);
}

// The confirmation must name the database without its extension on its own line, offer Yes and No,
// and default to No. Declining sends nothing; accepting deletes, lists again and empties the list.
TEST_F(CloudDownload, DeleteAsksNamingTheDatabaseNoByDefault)
{
    Run([&](TDownloadFromCloud& d) {
        Listed(d);
        hooks::AnswerMessage(mrNo);
        RightClick(d, RowPoint(d, 0), u"HistoryDelete");
        ASSERT_EQ(MessageCount(), 1u);
        const hooks::TShownMessage& asked = hooks::ShownMessages().back();
        EXPECT_NE(asked.Text.find(u"\nFamily"), std::u16string::npos) << rtl::ToUtf8(asked.Text);
        EXPECT_EQ(asked.Buttons, mbYes | mbNo);
        EXPECT_EQ(asked.DefaultButton, mbNo);
        EXPECT_EQ(cloud.RequestCount("/delete"), 0u) << "declined";
        EXPECT_EQ(d.LBFiles->Items().Count(), 1);

        hooks::AnswerMessage(mrYes);
        RightClick(d, RowPoint(d, 0), u"HistoryDelete");
        WaitIdle(d);
        // The two messages are the two confirmations; a successful delete adds none.
        EXPECT_EQ(MessageCount(), 2u) << "a delete the service took says nothing more";
        EXPECT_EQ(cloud.RequestCount("/list-files"), 2u) << "listed again";
        EXPECT_EQ(d.LBFiles->Items().Count(), 0);
    });
    // After the run the service no longer holds database "101".
    EXPECT_FALSE(cloud.GetDatabase(kAccount, "101"));
}

TEST_F(CloudDownload, AFailedDeleteIsSaidAndTheListIsAskedAgain)
{
    Run([&](TDownloadFromCloud& d) {
        Listed(d);
        // The delete's connection is dropped before any reply. Yes answers the confirmation and OK
        // answers the error that follows.
        cloud.AddFault("/delete", Fault::DropBeforeReply());
        hooks::AnswerMessage(mrYes);
        hooks::AnswerMessage(mrOk);
        RightClick(d, RowPoint(d, 0), u"HistoryDelete");
        WaitIdle(d);
        // A failed delete uses the same "Downloading failed (-" opening as a failed download.
        EXPECT_EQ(LastMessage().rfind(u"Downloading failed (-", 0), 0u) << rtl::ToUtf8(LastMessage());
        // The list is asked for again even after the failure, and it still shows the database.
        EXPECT_EQ(cloud.RequestCount("/list-files"), 2u);
        EXPECT_EQ(d.LBFiles->Items().Count(), 1);
    });
    EXPECT_TRUE(cloud.GetDatabase(kAccount, "101"));
}

TEST_F(CloudDownload, ListingFailuresAreSaidAndLeaveTheListEmpty)
{
    struct Case {
        const char* what;
        Fault fault;
        std::u16string message; // the beginning of the message
    };
    const Case cases[] = {
        {"401", Fault::Status(401), KelboSync::SyncErrorText(401)},
        {"500", Fault::Status(500), KelboSync::SyncErrorText(500)},
        {"connection dropped", Fault::DropBeforeReply(), u"Error -"},
    };
    // After each failed refresh, both the list box and Files() are empty. The final refresh has no
    // fault left and shows the one database again.
    Run([&](TDownloadFromCloud& d) {
        Listed(d);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            cloud.AddFault("/list-files", c.fault);
            hooks::AnswerMessage(mrOk);
            d.BtRefresh->Click();
            WaitIdle(d);
            // An HTTP status gives SyncErrorText of that status, and a dropped connection gives
            // the "Error -" opening.
            EXPECT_EQ(LastMessage().rfind(c.message, 0), 0u) << rtl::ToUtf8(LastMessage());
            EXPECT_EQ(d.LBFiles->Items().Count(), 0);
            EXPECT_TRUE(d.Files().empty());
        }
        d.BtRefresh->Click();
        WaitIdle(d);
        EXPECT_EQ(d.LBFiles->Items().Count(), 1);
    });
}

TEST_F(CloudDownload, ASecondRefreshWhileOneRunsIsIgnored)
{
    Run([&](TDownloadFromCloud& d) {
        Listed(d);
        // The refresh's listing is held; while the dialog is busy, the second refresh and the
        // double-click both do nothing.
        cloud.AddFault("/list-files", Fault::Hold());
        d.BtRefresh->Click();
        EXPECT_TRUE(d.Busy());
        d.BtRefresh->Click();
        d.LBFiles->DblClick(); // and no download either
        ASSERT_TRUE(cloud.WaitForWaiting(1, kWaitMs));
        cloud.ReleaseHangs();
        WaitIdle(d);
    });
    // Two listings: the first one when the dialog was shown, and the one refresh that got through.
    EXPECT_EQ(cloud.RequestCount("/list-files"), 2u);
}

TEST_F(CloudDownload, FailedDownloadsLeaveTheExistingFileAlone)
{
    struct Case {
        const char* what;
        Fault fault;
        std::u16string message;
    };
    const Case cases[] = {
        {"404", Fault::Status(404, "no such version"), KelboSync::SyncErrorText(404)},
        {"cut short", Fault::DropMidBody(5), u"Downloading failed (-"},
        {"dropped", Fault::DropBeforeReply(), u"Downloading failed (-"},
    };
    // The data folder is created before the existing file is written into it.
    std::filesystem::create_directories(rtl::ToPath(target).parent_path());
    std::ofstream(rtl::ToPath(target)) << "the file that was there";
    // Every case fails, so nothing is downloaded and Execute returns false.
    EXPECT_FALSE(Run([&](TDownloadFromCloud& d) {
        Listed(d);
        hooks::ClickItem(*d.LBFiles, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            cloud.AddFault("/download", c.fault);
            hooks::AnswerFileDialog(target);
            hooks::AnswerMessage(mrOk);
            d.LBFiles->DblClick();
            WaitIdle(d);
            EXPECT_EQ(LastMessage().rfind(c.message, 0), 0u) << rtl::ToUtf8(LastMessage());
            EXPECT_EQ(d.ModalResult(), mrNone) << "the dialog stays open with its list";
            EXPECT_EQ(d.LBFiles->Items().Count(), 1);
            // After every failure the old file keeps its text, and no ".part" file is left beside
            // it.
            EXPECT_EQ(FileText(rtl::ToPath(target)), "the file that was there");
            EXPECT_FALSE(std::filesystem::exists(rtl::ToPath(target + u".part")));
        }
    }));
}

TEST_F(CloudDownload, TheOpenDatabasesFileIsRefused)
{
    TDataBase& db = CreateDatabase();
    std::filesystem::create_directories(rtl::ToPath(target).parent_path());
    // The database is created at target and kept open for the whole test.
    ASSERT_EQ(db.CreateNew(target), drDone);
    ASSERT_EQ(db.Open(target), drDone);
    const std::string before = FileText(rtl::ToPath(target));
    EXPECT_FALSE(Run([&](TDownloadFromCloud& d) {
        Listed(d);
        hooks::ClickItem(*d.LBFiles, 0);
        // The same file by another way of writing it.
        hooks::AnswerFileDialog(GetDataFolder() + u"../Data/./Family.kbf");
        hooks::AnswerMessage(mrOk);
        d.LBFiles->DblClick();
        // The refusal comes straight away, without a request: the dialog is not busy just after
        // the double-click.
        EXPECT_FALSE(d.Busy());
        EXPECT_EQ(LastMessage().rfind(u"This file is the open database.", 0), 0u) << rtl::ToUtf8(LastMessage());
    }));
    EXPECT_EQ(cloud.RequestCount("/download"), 0u);
    // The open file is byte for byte what it was before.
    EXPECT_EQ(FileText(rtl::ToPath(target)), before);
}

TEST_F(CloudDownload, ClosingDuringADownloadDropsItsAnswer)
{
    // The download never returns while the test watches. The callback returns while the request is
    // still at the server, which closes the dialog.
    cloud.AddFault("/download", Fault::Hang());
    EXPECT_FALSE(Run([&](TDownloadFromCloud& d) {
        Listed(d);
        hooks::ClickItem(*d.LBFiles, 0);
        hooks::AnswerFileDialog(target);
        d.LBFiles->DblClick();
        ASSERT_TRUE(cloud.WaitForWaiting(1, kWaitMs));
    }));
    cloud.ReleaseHangs();
    hooks::DrainMessages();
    // Once the server lets go after the close, no message appears, no file is written at target,
    // and the cursor is back to default.
    EXPECT_EQ(MessageCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(rtl::ToPath(target)));
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(CloudDownload, WithoutASignInRefreshOpensTheSignIn)
{
    // Without a stored login, the download dialog opens the sign-in itself instead of listing.
    ASSERT_TRUE(KelboSync::ClearCloudLogin());
    // Cancelled: nothing is asked of the service.
    Run([&](TDownloadFromCloud& d) {
        EXPECT_FALSE(d.BtLogout->Enabled());
        // The answer is set inside the callback because the sign-in opens only after the download
        // dialog is shown. DrainMessages lets the pending events run, and the empty answer leaves
        // the sign-in unconfirmed.
        Answer<TFormLoginToCloud>([](TFormLoginToCloud&) {});
        hooks::DrainMessages();
        EXPECT_EQ(d.LBFiles->Items().Count(), 0);
    });
    EXPECT_EQ(cloud.RequestCount("/list-files"), 0u);

    // Signed in: the list follows.
    Run([&](TDownloadFromCloud& d) {
        // This time the sign-in succeeds, and the account label, the Logout button and the listing
        // all follow from it.
        Answer<TFormLoginToCloud>([](TFormLoginToCloud& login) { SignIn(login, kCode); });
        hooks::DrainMessages();
        EXPECT_EQ(d.LbAccount->Caption(), rtl::FromUtf8(kAccount));
        EXPECT_TRUE(d.BtLogout->Enabled());
        WaitIdle(d);
        EXPECT_EQ(d.LBFiles->Items().Count(), 1);
    });
    EXPECT_EQ(KelboSync::GetCloudLogin().token, rtl::FromUtf8(kCode));
}

// Signing out empties the label, disables Logout and resets the stored login, both through the API
// and in the file, but the list keeps its rows.
TEST_F(CloudDownload, SignOutKeepsTheListAndForgetsTheCode)
{
    Run([&](TDownloadFromCloud& d) {
        Listed(d);
        d.BtLogout->Click();
        EXPECT_EQ(d.LBFiles->Items().Count(), 1) << "the list keeps its items";
        EXPECT_EQ(d.LbAccount->Caption(), u"");
        EXPECT_FALSE(d.BtLogout->Enabled());
        EXPECT_EQ(KelboSync::GetCloudLogin(), kelbo::TStoredCredentials{});
        // The next refresh asks for a sign-in.
        Answer<TFormLoginToCloud>([](TFormLoginToCloud&) {});
        // The refresh opens the sign-in, which is left unconfirmed, so the listing count stays at
        // one.
        d.BtRefresh->Click();
    });
    EXPECT_EQ(cloud.RequestCount("/list-files"), 1u);
    kelbo::TCredentialStore file(GetSettingsFolder() + kelbo::kCredentialsFileName);
    EXPECT_EQ(file.Get(kelbo::kCloudLoginKey), kelbo::TStoredCredentials{}) << "erased from the credentials file";
    EXPECT_FALSE(SettingsFileHolds(kCode));
}

TEST_F(CloudDownload, NamesAreShownWithoutTheirExtension)
{
    struct Case {
        // listed is the service's name, shown is what the list draws, and proposed is the save
        // dialog's file name.
        std::u16string listed, shown, proposed;
    };
    // Only the last extension is dropped: "v1.2 Home.kbf" keeps "v1.2". The proposal swaps in
    // ".kbf", as in "Budget 2023.old" becoming "Budget 2023.kbf", and adds it when there is none.
    const Case cases[] = {
        {u"Family.kbf", u"Family", u"Family.kbf"},
        {u"Budget 2023.old", u"Budget 2023", u"Budget 2023.kbf"},
        {u"Plain", u"Plain", u"Plain.kbf"},
        {u"v1.2 Home.kbf", u"v1.2 Home", u"v1.2 Home.kbf"},
        // A name from the service never leads the file out of the folder chosen.
        {u"../../.profile", u"../../", u"profile.kbf"},
        {u"..", u".", u"Database.kbf"},
        {u"a/b\\Home.kbf", u"a/b\\Home", u"Home.kbf"},
        {u"Tab\tName.kbf", u"Tab\tName", u"TabName.kbf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownDatabaseName(c.listed), c.shown) << rtl::ToUtf8(c.listed);
        EXPECT_EQ(ProposedDownloadName(c.listed), c.proposed) << rtl::ToUtf8(c.listed);
    }

    // As the list draws them, from the service's own listing.
    cloud.Route("/list-files", [](const testing_support::FakeRequest&, testing_support::FakeReply& reply) {
        reply.body = "[{\"database_id\": \"1\", \"name\": \"Family.kbf\", \"size\": 5, \"history\": "
                     "[{\"id\": \"v1\", \"date_ms\": 1710496800000, \"size\": 5}]},"
                     " {\"database_id\": \"2\", \"name\": \"Budget 2023.old\", \"size\": 5, \"history\": []}]";
    });
    Run([&](TDownloadFromCloud& d) {
        Listed(d);
        std::vector<std::u16string> drawn;
        // The recorder collects the text that LBFilesDrawItem draws, so the drawn names are
        // checked rather than the raw item strings.
        d.LBFiles->Canvas()->SetRecorder([&](const TCanvasOp& op) {
            if (op.kind == TCanvasOp::Kind::Text)
                drawn.push_back(op.text);
        });
        for (int i = 0; i < 2; ++i)
            d.LBFilesDrawItem(i, d.LBFiles->ItemRect(i), i == 0 ? TOwnerDrawState(odSelected) : TOwnerDrawState(0));
        d.LBFiles->Canvas()->SetRecorder(nullptr);
        EXPECT_EQ(drawn, (std::vector<std::u16string>{u"Family", u"Budget 2023"}));
        hooks::ClickItem(*d.LBFiles, 1);
        d.LBFiles->DblClick(); // no version listed: nothing happens
        // No is queued, so the Delete opened below removes nothing.
        hooks::AnswerMessage(mrNo);
        RightClick(d, RowPoint(d, 1), u"HistoryDelete");
        // The menu of a database without versions: the title, the line and Delete.
        EXPECT_EQ(d.HistoryMenu->Items()->Count(), 3);
        EXPECT_TRUE(hooks::RenderToPng(d, PicturePath("cloud-download.png")));
    });
}

// Esc in the list sets mrCancel, so Execute returns false.
TEST_F(CloudDownload, EscCloses)
{
    EXPECT_FALSE(Run([](TDownloadFromCloud& d) {
        Listed(d);
        hooks::PressKey(*d.LBFiles, VK_ESCAPE);
        EXPECT_EQ(d.ModalResult(), mrCancel);
    }));
}

TEST_F(CloudDownload, WithoutTheServiceItSaysSoAndSendsNothing)
{
    // An empty sync host makes Execute show a message containing "not set up" and return false
    // before any request.
    endpoints.cloudSync = {};
    UseEndpoints();
    hooks::AnswerMessage(mrOk);
    TObjectPtr<TDownloadFromCloud> dialog(new TDownloadFromCloud(nullptr));
    EXPECT_FALSE(dialog->Execute());
    EXPECT_NE(LastMessage().find(u"not set up"), std::u16string::npos);
    EXPECT_EQ(cloud.Requests().size(), 0u);
}

} // namespace
