// The Dropbox authorisation against the fake Dropbox: the page's address with the
// app key and the PKCE challenge, a code issued for that challenge, wrong codes and
// failing requests that keep the dialog open, a closed dialog that returns nothing,
// and no page without an application key.
#include "tests/support/FakeDropbox.h"
#include "tests/sync/dialogs/SyncDialogTest.h"

using namespace sync_dialogs_test;
using namespace vcl;
using testing_support::Fault;
using testing_support::FakeDropbox;

namespace {

// The account the fake Dropbox issues codes for; the tests compare the dialog's `Account` with it.
const char kEmail[] = "dee@example.com";

class DropboxAuthorisation : public SyncDialogTest {
protected:
    void SetUp() override
    {
        // The base `SetUp` comes first because it prepares the program folder and the opener that
        // records addresses, both used before any dialog runs.
        SyncDialogTest::SetUp();
        net::SetDefaultCaBundle(dropbox.CaBundlePath());
        const kelbo::TEndpoint fake{"127.0.0.1", dropbox.Port()};
        // All four addresses share the fake. A test that needs one address elsewhere changes
        // `endpoints` and calls `SetSyncEndpointsOverride` again.
        endpoints.dropboxApi = endpoints.dropboxContent = endpoints.dropboxNotify = endpoints.dropboxWeb = fake;
        endpoints.dropboxAppKey = "kelbotestappkey";
        // Both timeouts equal the guard wait, so a request that never ends fails within the guard
        // time.
        endpoints.connectTimeoutMs = kWaitMs;
        endpoints.idleTimeoutMs = kWaitMs;
        kelbo::SetSyncEndpointsOverride(endpoints);
    }
    void TearDown() override
    {
        // Lets go of any request held by a `Hang` fault before the base class tears down the rest.
        dropbox.ReleaseHangs();
        SyncDialogTest::TearDown();
    }

    // Runs the dialog; true with the results in `obtained`.
    static bool Run(std::function<void(TFormAutoSynchronize&)> answer, kelbo::TStoredCredentials* obtained = nullptr)
    {
        // The answer must be registered before `Execute` shows the modal form. If the answer
        // leaves `ModalResult` at `mrNone`, `Answer` sets `mrCancel`, and `Execute` then returns
        // false.
        Answer<TFormAutoSynchronize>(std::move(answer));
        TObjectPtr<TFormAutoSynchronize> dialog(new TFormAutoSynchronize(nullptr));
        const bool ok = dialog->Execute();
        // The fields are read even when `Execute` returns false, so a test can check that a failed
        // run left them empty.
        if (obtained)
            *obtained = {kelbo::TSyncChannel::Dropbox, dialog->Account, dialog->Token, dialog->RefreshToken};
        return ok;
    }
    // The value of a query key of the opened page.
    std::string QueryValue(const std::string& key) const
    {
        // Only the first opened address is read. A test that opens a second page must clear
        // `opened` first.
        if (opened.empty())
            return {};
        const std::string& url = opened.front();
        // The search includes the leading `?` or `&` and the trailing `=`, so `code_challenge`
        // does not match inside `code_challenge_method`.
        size_t at = url.find("?" + key + "=");
        if (at == std::string::npos)
            at = url.find("&" + key + "=");
        if (at == std::string::npos)
            return {};
        // For `...?client_id=abc&x=1` with key `client_id`, `start` is `at` plus 9 plus 2, the
        // first character after `=`. The result is `abc`. With no later `&`, `find` returns `npos`
        // and `substr` takes the rest of the address.
        const size_t start = at + key.size() + 2;
        return url.substr(start, url.find('&', start) - start);
    }
    // A code as the page would show it after the user agreed.
    std::string IssuedCode() { return dropbox.IssueCode(kEmail, QueryValue("code_challenge")); }
    // Sets the code, clicks OK, then pumps messages until the dialog is no longer busy. The test
    // can then read the outcome and any message box at once.
    static void Send(TFormAutoSynchronize& d, const std::string& code)
    {
        d.EdToken->SetText(rtl::FromUtf8(code));
        d.BtOk->Click();
        WaitIdle(d);
    }

    FakeDropbox dropbox;
    // Kept as a field so a test can change one value and apply the override again.
    kelbo::TSyncEndpoints endpoints;
};

TEST_F(DropboxAuthorisation, OkFollowsTheCode)
{
    // The answer never sets a result, so the dialog closes as cancelled.
    EXPECT_FALSE(Run([](TFormAutoSynchronize& d) {
        EXPECT_EQ(d.Caption(), u"Automatic synchronization");
        EXPECT_EQ(d.EdToken->EditLabel()->Caption(), u"Dropbox access code");
        EXPECT_FALSE(d.BtOk->Enabled());
        hooks::TypeText(*d.EdToken, u"c");
        EXPECT_TRUE(d.BtOk->Enabled());
        d.EdToken->SetText(u"");
        EXPECT_FALSE(d.BtOk->Enabled());
        // With the field empty, a click starts no request and the dialog stays idle.
        d.BtOk->Click(); // nothing to send
        EXPECT_FALSE(d.Busy());
    }));
    EXPECT_EQ(dropbox.Requests().size(), 0u);
}

TEST_F(DropboxAuthorisation, ThePageCarriesTheAppKeyAndTheChallenge)
{
    std::string address;
    Run([&](TFormAutoSynchronize& d) { address = d.PageAddress(); });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], address);
    EXPECT_EQ(address.rfind("https://127.0.0.1:" + std::to_string(dropbox.Port()) + "/oauth2/authorize?", 0), 0u)
        << address;
    EXPECT_EQ(QueryValue("client_id"), "kelbotestappkey");
    EXPECT_EQ(QueryValue("response_type"), "code");
    EXPECT_EQ(QueryValue("code_challenge_method"), "S256");
    // 32 bytes of SHA-256 make ceil(32 × 8 / 6) = 43 base64url characters without padding.
    EXPECT_EQ(QueryValue("code_challenge").size(), 43u) << "base64url of a SHA-256, no padding";
    EXPECT_EQ(address.find("secret"), std::string::npos);
}

TEST_F(DropboxAuthorisation, ACodeIssuedForTheChallengeGivesTheAccountAndItsTokens)
{
    kelbo::TStoredCredentials obtained;
    EXPECT_TRUE(Run([&](TFormAutoSynchronize& d) { Send(d, IssuedCode()); }, &obtained));
    EXPECT_EQ(obtained.account, rtl::FromUtf8(kEmail));
    EXPECT_FALSE(obtained.token.empty());
    EXPECT_FALSE(obtained.refreshToken.empty());
    EXPECT_EQ(dropbox.RequestCount("/oauth2/token"), 1u);
    // The token request must carry the PKCE verifier that matches the page's challenge.
    EXPECT_NE(dropbox.Requests("/oauth2/token").at(0).body.find("code_verifier="), std::string::npos);
    EXPECT_EQ(dropbox.RequestCount("/2/users/get_current_account"), 1u);
    // The token is the account's: the service answers it.
    EXPECT_EQ(dropbox.Requests("/2/users/get_current_account").at(0).HeaderOr("Authorization"),
              "Bearer " + rtl::ToUtf8(obtained.token));
    EXPECT_EQ(MessageCount(), 0u);
    // Credentials go back only through the dialog's properties; the default store stays empty.
    EXPECT_EQ(kelbo::DefaultCredentialStore().Get(kelbo::kCloudLoginKey), kelbo::TStoredCredentials{})
        << "the dialog stores nothing";
}

TEST_F(DropboxAuthorisation, AWrongCodeShowsTheServicesAnswerAndTheDialogStaysOpen)
{
    kelbo::TStoredCredentials obtained;
    EXPECT_TRUE(Run(
        [&](TFormAutoSynchronize& d) {
            // Registered before `Send`, so the error box that `Send` raises is closed with OK.
            hooks::AnswerMessage(mrOk);
            Send(d, "not-a-code");
            EXPECT_EQ(LastMessage().rfind(u"Can't establish connection. (-6)\n\n", 0), 0u) << rtl::ToUtf8(LastMessage());
            EXPECT_GT(LastMessage().size(), std::u16string(u"Can't establish connection. (-6)\n\n").size())
                << "with what the service said";
            // `mrNone` after the error means the dialog is still open and waits for another code.
            EXPECT_EQ(d.ModalResult(), mrNone);
            EXPECT_EQ(d.EdToken->Text(), u"not-a-code");
            // A corrected code goes through.
            Send(d, IssuedCode());
        },
        &obtained));
    EXPECT_EQ(obtained.account, rtl::FromUtf8(kEmail));
}

TEST_F(DropboxAuthorisation, AFailingAccountRequestReturnsNothing)
{
    // The token request succeeds, but the account request answers 500. The message shows the fixed
    // text plus the fault's body.
    dropbox.AddFault("/2/users/get_current_account", Fault::Status(500, "server trouble"));
    kelbo::TStoredCredentials obtained;
    EXPECT_FALSE(Run(
        [&](TFormAutoSynchronize& d) {
            hooks::AnswerMessage(mrOk);
            Send(d, IssuedCode());
            EXPECT_EQ(LastMessage(), u"Can't establish connection. (-6)\n\nserver trouble");
            EXPECT_EQ(d.ModalResult(), mrNone);
        },
        &obtained));
    // The channel is still Dropbox, while account and both tokens stay empty.
    EXPECT_EQ(obtained, (kelbo::TStoredCredentials{kelbo::TSyncChannel::Dropbox, {}, {}, {}}));
}

TEST_F(DropboxAuthorisation, WithoutANetworkTheHintIsShown)
{
    // Only the API address moves to port 1, where no server listens. The error number is not
    // fixed, so only the text around it is checked.
    endpoints.dropboxApi = {"127.0.0.1", 1}; // nothing listens there
    kelbo::SetSyncEndpointsOverride(endpoints);
    EXPECT_FALSE(Run([&](TFormAutoSynchronize& d) {
        hooks::AnswerMessage(mrOk);
        Send(d, "some-code");
    }));
    const std::u16string text = LastMessage();
    EXPECT_EQ(text.rfind(u"Can't establish connection. (-", 0), 0u) << rtl::ToUtf8(text);
    EXPECT_NE(text.find(u")\n\nCheck your Internet connection and try again."), std::u16string::npos);
}

TEST_F(DropboxAuthorisation, CancelWhileTheTokenIsAskedForReturnsNothing)
{
    dropbox.AddFault("/oauth2/token", Fault::Hang());
    kelbo::TStoredCredentials obtained;
    EXPECT_FALSE(Run(
        [&](TFormAutoSynchronize& d) {
            d.EdToken->SetText(rtl::FromUtf8(IssuedCode()));
            d.BtOk->Click();
            // A second click while the first request is running sends nothing; the count of 1
            // below proves it.
            d.BtOk->Click(); // one request at a time
            // Cancel is clicked only after the fake holds the token request, so the cancel happens
            // mid-request.
            ASSERT_TRUE(dropbox.WaitForWaiting(1, kWaitMs));
            d.BtCancel->Click();
        },
        &obtained));
    // Once the hung request is let go, no late message box, account request or busy cursor may
    // follow.
    dropbox.ReleaseHangs();
    hooks::DrainMessages();
    EXPECT_EQ(MessageCount(), 0u);
    EXPECT_TRUE(obtained.token.empty());
    EXPECT_EQ(dropbox.RequestCount("/oauth2/token"), 1u);
    EXPECT_EQ(dropbox.RequestCount("/2/users/get_current_account"), 0u);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(DropboxAuthorisation, WithoutAnAppKeyNoPageOpens)
{
    endpoints.dropboxAppKey.clear();
    kelbo::SetSyncEndpointsOverride(endpoints);
    hooks::AnswerMessage(mrOk);
    // No answer is registered: without an app key, `Execute` fails before any form is shown. The
    // message names the setting to fill in.
    TObjectPtr<TFormAutoSynchronize> dialog(new TFormAutoSynchronize(nullptr));
    EXPECT_FALSE(dialog->Execute());
    EXPECT_NE(LastMessage().find(u"\"DropboxAppKey\""), std::u16string::npos);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dropbox.Requests().size(), 0u);
}

TEST_F(DropboxAuthorisation, AnAddressTheDesktopCannotOpenIsShownForCopying)
{
    // In the first run the opener works, so the address field stays hidden until `ShowPageAddress`
    // reveals it and enlarges the form.
    Run([](TFormAutoSynchronize& d) {
        EXPECT_FALSE(d.EdAddress->Visible());
        EXPECT_TRUE(hooks::RenderToPng(d, PicturePath("dropbox-authorisation.png")));
        // A handler that started but then reports it could not open the page.
        const int height = d.ClientHeight();
        d.ShowPageAddress();
        EXPECT_TRUE(d.EdAddress->Visible());
        EXPECT_EQ(rtl::ToUtf8(d.EdAddress->Text()), d.PageAddress());
        EXPECT_GT(d.ClientHeight(), height);
    });
    openerWorks = false;
    // `QueryValue` reads the first opened address. Without this clear, `IssuedCode` would use the
    // first run's challenge.
    opened.clear();
    kelbo::TStoredCredentials obtained;
    EXPECT_TRUE(Run(
        [&](TFormAutoSynchronize& d) {
            EXPECT_TRUE(d.EdAddress->Visible());
            EXPECT_TRUE(d.LbAddress->Visible());
            EXPECT_EQ(rtl::ToUtf8(d.EdAddress->Text()), d.PageAddress());
            // When opening fails, the address is shown above the code field and the OK button.
            EXPECT_GE(d.EdToken->Top(), d.EdAddress->Top() + d.EdAddress->Height()) << "the code below the address";
            EXPECT_GE(d.BtOk->Top(), d.EdToken->Top() + d.EdToken->Height());
            const int height = d.ClientHeight();
            d.ShowPageAddress(); // as when the desktop's handler reports a failure later
            // A second report of failure must not grow the form again.
            EXPECT_EQ(d.ClientHeight(), height) << "room is made once";
            EXPECT_TRUE(hooks::RenderToPng(d, PicturePath("dropbox-authorisation-address.png")));
            Send(d, IssuedCode());
        },
        &obtained));
    EXPECT_EQ(obtained.account, rtl::FromUtf8(kEmail));
}

} // namespace
