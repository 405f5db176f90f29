// The Dropbox client's calls against the fake Dropbox: request texts, the code
// exchange with PKCE or a secret, listing with continuation, transfers (upload
// sessions above the size limit), long poll, batch delete jobs, requests sent again
// after rate limits and server errors, and the renewal of an expired token.
#include "sync/DropboxClient.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Utf.h"
#include "sync/Json.h"
#include "tests/support/FakeDropbox.h"
#include "tests/support/TempDir.h"
#include "tests/sync/SyncInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace dropbox_client_test {

using namespace testing_support;
using namespace Dropbox;

namespace {

// The fake service ties this account to kToken in SetUp.
const char kEmail[] = "me@example.com";
const char kToken[] = "sl.test-token";

class DropboxClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        net::SetDefaultCaBundle(dropbox.CaBundlePath());
        dropbox.AddToken(kToken, kEmail);
    }

    // Both timeouts are kGuardMs, so a hung request ends the test instead of blocking it.
    TServiceHost Host() const { return {{"127.0.0.1", dropbox.Port()}, kGuardMs, kGuardMs}; }

    // Fills the fields every request type here shares, aiming both the content host and the API
    // host at the one fake server; the token defaults to the registered one.
    template <class R>
    R Make(const std::string& token = kToken) const
    {
        R r;
        r.Token = token;
        r.Host = Host();
        r.ApiHost = Host();
        r.AppKey = "kelbotestappkey";
        return r;
    }

    // No AppSecret is set, so the exchange relies on the verifier unless a test adds a secret.
    TGetTokenThread TokenRequest(const std::string& code, const std::string& verifier) const
    {
        TGetTokenThread t;
        t.Host = Host();
        t.Code = code;
        t.AppKey = "kelbotestappkey";
        t.Verifier = verifier;
        return t;
    }

    FakeDropbox dropbox;
    TempDir dir;
};

} // namespace

TEST_F(DropboxClientTest, RequestTexts)
{
    const std::string p = EscapedPath(u"/A\u00e9/1");
    EXPECT_EQ(p, "\\u002f\\u0041\\u00e9\\u002f\\u0031");
    EXPECT_EQ(PathBody(p), "{\"path\": \"" + p + "\", \"include_non_downloadable_files\": false }");
    EXPECT_EQ(CursorBody("c1"), "{\"cursor\": \"c1\" }");
    EXPECT_EQ(UploadArg(p), "{\"path\": \"" + p + "\", \"mode\": \"overwrite\", \"mute\": true}");
    EXPECT_EQ(DownloadArg(p), "{\"path\": \"" + p + "\" }");
    EXPECT_EQ(DeleteBody({u"/a", u"/b"}), "{ \"entries\": [ { \"path\": \"\\u002f\\u0061\" },{ \"path\": "
                                          "\"\\u002f\\u0062\" } ] }");
    // Space becomes %20, not +, and é is percent-encoded as its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(FormEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

TEST_F(DropboxClientTest, PkceAuthorisationAndCodeExchange)
{
    kelbo::TSyncEndpoints endpoints;
    endpoints.dropboxWeb = {"127.0.0.1", dropbox.Port()};
    endpoints.dropboxAppKey = "kelbotestappkey";
    const TAuthorization auth = BeginAuthorization(endpoints);
    EXPECT_EQ(auth.verifier.size(), 43u);
    // rfind with a start of 0 returns 0 only when the URL begins with the authorize address,
    // client id and response type.
    EXPECT_EQ(auth.url.rfind(dropbox.Url("/oauth2/authorize") + "?client_id=kelbotestappkey&response_type=code", 0), 0u);
    EXPECT_NE(auth.url.find("code_challenge=" + PkceChallenge(auth.verifier) + "&code_challenge_method=S256"),
              std::string::npos);
    // The client's S256 challenge must match the fake service's own computation from the same
    // verifier.
    EXPECT_EQ(PkceChallenge(auth.verifier), FakeDropbox::PkceChallenge(auth.verifier));
    // Each call draws a new verifier.
    EXPECT_NE(BeginAuthorization(endpoints).verifier, auth.verifier);

    // The code is tied to the challenge, so only the matching verifier can redeem it.
    const std::string code = dropbox.IssueCode(kEmail, PkceChallenge(auth.verifier));
    TGetTokenThread ok = TokenRequest(code, auth.verifier);
    RunRequest(ok);
    EXPECT_EQ(ok.Result, 0) << ok.Text;
    EXPECT_FALSE(ok.Text.empty());
    EXPECT_FALSE(ok.RefreshToken.empty());
    // A PKCE exchange sends no client secret in its form body.
    EXPECT_EQ(dropbox.Requests("/oauth2/token").at(0).body.find("client_secret"), std::string::npos);

    // The access token from the exchange, found in Text, must be accepted for an account lookup.
    TGetAccountThread account = Make<TGetAccountThread>(ok.Text);
    RunRequest(account);
    EXPECT_EQ(account.Result, 0);
    EXPECT_EQ(account.Text, kEmail);

    struct Case {
        const char* name;
        std::string code;
        std::string verifier;
        int32_t result;
        const char* text;
    };
    // This code is issued for the challenge of "right verifier" but redeemed below with "wrong
    // verifier".
    const std::string other = dropbox.IssueCode(kEmail, PkceChallenge("right verifier"));
    // The third code holds & and =; it is expected to be form-encoded as one value, so the service
    // sees an unknown code rather than extra fields.
    const Case cases[] = {
        {"wrong verifier", other, "wrong verifier", kUnexpectedStatus, "invalid_grant"},
        {"unknown code", "nope", auth.verifier, kUnexpectedStatus, "invalid_grant"},
        {"a code cannot smuggle form fields", "x&grant_type=refresh_token&refresh_token=rt.kelbo1refresh",
         auth.verifier, kUnexpectedStatus, "invalid_grant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGetTokenThread t = TokenRequest(c.code, c.verifier);
        RunRequest(t);
        EXPECT_EQ(t.Result, c.result);
        // On failure Text carries the service's error, here invalid_grant.
        EXPECT_NE(t.Text.find(c.text), std::string::npos) << t.Text;
    }
}

TEST_F(DropboxClientTest, SecretCodeFlowAndMissingValues)
{
    dropbox.SetApp("kelbotestappkey", "s3cretvalue1234");
    kelbo::TSyncEndpoints endpoints;
    endpoints.dropboxAppKey = "kelbotestappkey";
    endpoints.dropboxAppSecret = "s3cretvalue1234";
    endpoints.dropboxWeb = {"127.0.0.1", dropbox.Port()};
    // With an app secret configured, authorisation starts without a verifier.
    EXPECT_TRUE(BeginAuthorization(endpoints).verifier.empty());

    TGetTokenThread t = TokenRequest(dropbox.IssueCode(kEmail), "");
    t.AppSecret = "s3cretvalue1234";
    RunRequest(t);
    EXPECT_EQ(t.Result, 0) << t.Text;

    // A 200 without the expected member gives -7 with the service's description.
    FakeHttpsServer odd;
    // This server answers 200 with bodies that lack the members a client expects.
    odd.Route("/oauth2/token", [](const FakeRequest&, FakeReply& rp) { rp.body = "{\"error_description\": \"hmm\"}"; });
    odd.Route("/2/users/get_current_account", [](const FakeRequest&, FakeReply& rp) { rp.body = "{}"; });
    TGetTokenThread missing = TokenRequest("c", "v");
    missing.Host = {{"127.0.0.1", odd.Port()}, kGuardMs, kGuardMs};
    RunRequest(missing);
    EXPECT_EQ(missing.Result, kMissingValue);
    // The service's error_description is passed on in Text.
    EXPECT_EQ(missing.Text, "hmm");
    TGetAccountThread noEmail = Make<TGetAccountThread>();
    noEmail.Host = missing.Host;
    RunRequest(noEmail);
    EXPECT_EQ(noEmail.Result, kMissingValue);

    // A stored token with a line break never reaches the service.
    const size_t sent = dropbox.RequestCount("");
    // A CR LF in the token would start a new header line.
    TGetAccountThread injected = Make<TGetAccountThread>("tok\r\nX-Injected: 1");
    RunRequest(injected);
    // The request is refused on the client, and the request count taken just before is unchanged
    // afterwards.
    EXPECT_EQ(injected.Result, net::kRequestRefused);
    EXPECT_EQ(dropbox.RequestCount(""), sent);

    // An unknown token gets the service's invalid_access_token error in Text.
    TGetAccountThread badToken = Make<TGetAccountThread>("wrong");
    RunRequest(badToken);
    EXPECT_EQ(badToken.Result, kUnexpectedStatus);
    EXPECT_NE(badToken.Text.find("invalid_access_token"), std::string::npos);
}

TEST_F(DropboxClientTest, ListingFollowsContinueAndKeepsOnlyFilesAndFolders)
{
    // With two entries per page, the five files plus the sub folder need several pages, so
    // continue is called at least twice.
    dropbox.SetPageSize(2);
    for (const char* name : {"7.1", "7.2", "main", "7.3", "x.txt"})
        dropbox.PutFile(kEmail, std::string("/Home.sync/") + name, name);
    dropbox.PutFile(kEmail, "/Home.sync/sub/inner", "i");
    TListFilesThread list = Make<TListFilesThread>();
    list.FolderPath = EscapedPath(u"/Home.sync");
    RunRequest(list);
    EXPECT_EQ(list.Result, 0) << list.ReplyText;
    std::vector<std::u16string> names;
    for (const FileInfo& f : list.Files) {
        names.push_back(f.name);
        // Each listed rev must equal the rev the fake service holds for that file.
        EXPECT_EQ(f.rev, rtl::FromUtf8(dropbox.FileRev(kEmail, "/Home.sync/" + rtl::ToUtf8(f.name))));
    }
    // Sorted because the listing gives no order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"7.1", u"7.2", u"7.3", u"main", u"x.txt"}));
    ASSERT_EQ(list.Folders.size(), 1u);
    // The file inside sub does not appear among the names above; only sub itself is listed, as a
    // folder.
    EXPECT_EQ(list.Folders[0].name, u"sub");
    EXPECT_GE(dropbox.RequestCount("/2/files/list_folder/continue"), 2u);

    // Entries of another kind are skipped; the loop ends at the first entry without a tag.
    TListFilesThread parse;
    const std::string reply =
        R"({"entries": [{".tag": "deleted", "name": "gone"}, {".tag": "file", "name": "a", "rev": "1"}],
            "cursor": "c", "has_more": false})";
    // On success ParseListFolderReply returns an empty result, and the deleted entry is not taken
    // as a file.
    EXPECT_TRUE(parse.ParseListFolderReply(std::vector<uint8_t>(reply.begin(), reply.end())).empty());
    ASSERT_EQ(parse.Files.size(), 1u);
    EXPECT_EQ(parse.Files[0].name, u"a");

    struct Case {
        const char* name;
        std::u16string folder;
        std::string token;
        int32_t result;
        size_t files;
    };
    // A folder not made yet lists as empty with result 0, while a file path, a bad token and a
    // trailing slash are each refused.
    const Case cases[] = {
        {"a folder not made yet is empty", u"/New.sync", kToken, 0, 0},
        {"a file is no folder", u"/Home.sync/main", kToken, kUnexpectedStatus, 0},
        {"bad token", u"/Home.sync", "wrong", kUnexpectedStatus, 0},
        {"a folder path ending in / is refused", u"/Home.sync/", kToken, kUnexpectedStatus, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListFilesThread l = Make<TListFilesThread>(c.token);
        l.FolderPath = EscapedPath(c.folder);
        RunRequest(l);
        EXPECT_EQ(l.Result, c.result);
        EXPECT_EQ(l.Files.size(), c.files);
        // ReplyText holds the service's answer exactly when the request failed.
        EXPECT_EQ(l.ReplyText.empty(), c.result == 0);
    }
}

TEST_F(DropboxClientTest, UploadDownloadAndDelete)
{
    // The ö makes the upload depend on the escaping of a non-ASCII path.
    const std::u16string remote = u"/H\u00f6me.sync/7.5";
    dir.Write("local", "change bytes");
    TUploadFileThread up = Make<TUploadFileThread>();
    up.LocalPath = (dir / "local").u16string();
    up.RemotePath = EscapedPath(remote);
    RunRequest(up);
    ASSERT_EQ(up.Result, 0) << up.ReplyText;
    // The rev in the upload's reply is the rev the service now holds for the file.
    EXPECT_EQ(rtl::ToUtf8(JsonGetString(up.ReplyText, "$|rev")), dropbox.FileRev(kEmail, rtl::ToUtf8(remote)));
    EXPECT_EQ(dropbox.FileBytes(kEmail, rtl::ToUtf8(remote)), "change bytes");
    // The API argument header stays pure ASCII despite the non-ASCII path.
    for (unsigned char c : dropbox.Requests("/2/files/upload").at(0).HeaderOr("Dropbox-API-Arg"))
        EXPECT_LT(c, 0x80);

    dir.Write("empty", "");
    TUploadFileThread empty = Make<TUploadFileThread>();
    empty.LocalPath = (dir / "empty").u16string();
    empty.RemotePath = EscapedPath(u"/Home.sync/7.6");
    RunRequest(empty);
    EXPECT_EQ(empty.Result, 0);
    // An empty local file still uploads and makes an empty remote file.
    EXPECT_EQ(dropbox.FileBytes(kEmail, "/Home.sync/7.6"), "");

    TUploadFileThread noFile = Make<TUploadFileThread>();
    noFile.LocalPath = (dir / "absent").u16string();
    noFile.RemotePath = EscapedPath(u"/Home.sync/7.7");
    RunRequest(noFile);
    // A local file that cannot be read fails before sending: the upload count below stays at the
    // two earlier uploads.
    EXPECT_EQ(noFile.Result, kUnexpectedStatus);
    EXPECT_EQ(dropbox.RequestCount("/2/files/upload"), 2u);

    struct Case {
        const char* name;
        std::u16string remote;
        std::filesystem::path local;
        int32_t result;
        bool written;
    };
    dir.Write("keep", "untouched");
    // In the 409 case "keep" already exists; the check below shows a failed download leaves it
    // untouched, while a local path in a missing directory gives kMissingValue and no file.
    const Case cases[] = {
        {"stored file", remote, dir / "got", 0, true},
        {"missing file: 409", u"/Home.sync/7.99", dir / "keep", kUnexpectedStatus, true},
        {"local file cannot be made", remote, dir / "no" / "such", kMissingValue, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDownloadFileThread d = Make<TDownloadFileThread>();
        d.RemotePath = EscapedPath(c.remote);
        d.LocalPath = c.local.u16string();
        RunRequest(d);
        EXPECT_EQ(d.Result, c.result);
        EXPECT_EQ(rtl::FileExists(c.local), c.written);
        // ReplyText holds the service's answer only for kUnexpectedStatus.
        EXPECT_EQ(d.ReplyText.empty(), c.result != kUnexpectedStatus);
    }
    EXPECT_EQ(dir.Read("got"), "change bytes");
    EXPECT_EQ(FileMode(dir / "got"), 0600u) << "a downloaded copy is its owner's alone";
    EXPECT_EQ(dir.Read("keep"), "untouched");

    TDeleteFilesThread del = Make<TDeleteFilesThread>();
    del.Paths = {remote, u"/Home.sync/7.6"};
    // ShortPauses records the waits instead of sleeping.
    del.Retry.pause = ShortPauses().Fn();
    RunRequest(del);
    EXPECT_EQ(del.Result, 0);
    // The two uploaded files were the only ones, so the account is now empty.
    EXPECT_TRUE(dropbox.Paths(kEmail).empty());
}

// Runs requests on worker threads (also under ThreadSanitizer).
class SyncThreadsDropboxClient : public DropboxClientTest {};

TEST_F(SyncThreadsDropboxClient, LongPollEndsWithAChangeOrACancel)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "a");
    dropbox.SetLongPollMs(kGuardMs); // as long as the service lets a poll wait
    kelbo::TRequestRunner runner;
    // Held in shared_ptr because the runner's worker thread fills the request while the test reads
    // its results afterwards.
    auto poll = std::make_shared<TLongPollThread>(Make<TLongPollThread>());
    poll->FolderPath = EscapedPath(u"/Home.sync");
    poll->NotifyHost = Host();
    auto task = runner.Start<TLongPollThread>(poll);
    // The change is made only once the poll is parked at the service; a change made earlier would
    // be inside the cursor and the poll would wait out its time.
    ASSERT_TRUE(dropbox.WaitForWaiting(1));
    dropbox.PutFile(kEmail, "/Home.sync/7.1", "b");
    ASSERT_TRUE(task->WaitWorkDone(kGuardMs));
    EXPECT_EQ(poll->Result, 0);
    EXPECT_TRUE(poll->Changes);
    EXPECT_FALSE(poll->Cursor.empty()) << "the cursor it waited on";
    // The long poll is sent without an Authorization header.
    EXPECT_EQ(dropbox.Requests("/2/files/list_folder/longpoll").at(0).Header("Authorization"), nullptr);

    auto second = std::make_shared<TLongPollThread>(*poll);
    // Clearing the cursor makes the second poll fetch a fresh one.
    second->Cursor.clear();
    auto task2 = runner.Start<TLongPollThread>(second);
    ASSERT_TRUE(dropbox.WaitForWaiting(1));
    // Cancelled while parked at the service.
    task2->Cancel();
    ASSERT_TRUE(task2->WaitWorkDone(kGuardMs));
    // The service would have answered the wait with "no change" (a result of 0).
    EXPECT_EQ(second->Result, net::kRequestSendFailed);

    // No cursor for a folder that does not exist: the failure ends the poll at once.
    auto missing = std::make_shared<TLongPollThread>(*poll);
    missing->Cursor.clear();
    missing->FolderPath = EscapedPath(u"/Missing.sync");
    // Run on this thread, since nothing here needs to interrupt it.
    RunRequest(*missing);
    EXPECT_EQ(missing->Result, kUnexpectedStatus);
    // The service's not_found answer is kept in ReplyText.
    EXPECT_NE(missing->ReplyText.find("not_found"), std::string::npos);
}

TEST_F(DropboxClientTest, LongPollAnswers)
{
    struct Parse {
        const char* reply;
        bool ok;
        bool changes;
        int64_t backoffMs;
    };
    // backoff is given in seconds and read as milliseconds, so 5 gives 5000; a reply without a
    // boolean changes member, or a cut-off one, is refused.
    const Parse parses[] = {
        {R"({"changes": false})", true, false, 0},
        {R"({"changes": true, "backoff": 5})", true, true, 5000},
        {R"({"backoff": 60, "changes": false})", true, false, 60000},
        {R"({"changes": "yes"})", false, false, 0},
        {R"({"backoff": 3})", false, false, 0},
        {R"({"changes": fal)", false, false, 0},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.reply);
        bool changes = false;
        int64_t backoff = 0;
        EXPECT_EQ(ParseLongPollReply(p.reply, changes, backoff), p.ok);
        // The outputs are only checked when the parse succeeds.
        if (p.ok) {
            EXPECT_EQ(changes, p.changes);
            EXPECT_EQ(backoff, p.backoffMs);
        }
    }

    dropbox.PutFile(kEmail, "/Home.sync/main", "a");
    // The poll waits 30 ms and then answers with a back-off of 7 seconds.
    dropbox.SetLongPollMs(30);
    dropbox.SetLongPollBackoff(7);
    dropbox.SetSecondMs(1); // as the short pauses below
    TLongPollThread quiet = Make<TLongPollThread>();
    quiet.FolderPath = EscapedPath(u"/Home.sync");
    quiet.NotifyHost = Host();
    RunRequest(quiet);
    EXPECT_EQ(quiet.Result, 0) << quiet.ReplyText;
    EXPECT_FALSE(quiet.Changes) << "the wait ended without a change";
    // A back-off of 7 seconds arrives as 7000 ms.
    EXPECT_EQ(quiet.BackoffMs, 7000);

    // A cursor the service no longer knows: reset, the folder must be listed anew.
    TLongPollThread reset = quiet;
    reset.Cursor = "forgotten";
    RunRequest(reset);
    EXPECT_EQ(reset.Result, kUnexpectedStatus);
    // Reset is set so that the caller lists the folder again.
    EXPECT_TRUE(reset.Reset);

    // A refused wait hands on the service's wait.
    dropbox.RateLimit("/2/files/list_folder/longpoll", 1, 9);
    TLongPollThread limited = quiet;
    RunRequest(limited);
    EXPECT_EQ(limited.Result, kUnexpectedStatus);
    // The refusal is reported, not waited out here, and its 9 seconds reach RetryAfterMs as 9000.
    EXPECT_EQ(limited.RetryAfterMs, 9000);
    // A rate limit is not taken as a reset.
    EXPECT_FALSE(limited.Reset);

    // The delay (here the back-off the service asked for) comes first.
    ShortPauses pauses;
    TLongPollThread delayed = quiet;
    delayed.DelayMs = 7000;
    delayed.Retry.pause = pauses.Fn();
    RunRequest(delayed);
    EXPECT_EQ(delayed.Result, 0);
    // Exactly one wait of 7000 ms is recorded before the poll goes out.
    EXPECT_EQ(pauses.Waits(), std::vector<int64_t>{7000});
}

TEST_F(DropboxClientTest, TransientAnswersAreSentAgainAfterTheirWait)
{
    dropbox.PutFile(kEmail, "/Home.sync/main", "a");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int attempts;
        int32_t result;
        std::vector<int64_t> waits;
    };
    // Rate limits wait the time the service names, whether in the header or in the JSON error;
    // server errors wait 100 ms and then 200 ms, the back-off doubling from its start of 100.
    const Case cases[] = {
        {"Retry-After header", [&] { dropbox.RateLimit("/2/files/list_folder", 2, 3); }, 4, 0, {3000, 3000}},
        {"retry_after of the JSON error", [&] { dropbox.RateLimit("/2/files/list_folder", 1, 2, false); }, 4, 0, {2000}},
        {"too many write operations", [&] {
             dropbox.RateLimit("/2/files/list_folder", 1, 1, true, "too_many_write_operations");
         }, 4, 0, {1000}},
        {"server errors: a growing delay", [&] { dropbox.AddFault("/2/files/list_folder", Fault::Status(503), 2); }, 4,
         0, {100, 200}},
        {"given up after the attempts", [&] { dropbox.RateLimit("/2/files/list_folder", 5, 1); }, 3, kUnexpectedStatus,
         {1000, 1000}},
        {"a refusal is not sent again", [&] { dropbox.AddFault("/2/files/list_folder", Fault::Status(400, "no"), 1); },
         4, kUnexpectedStatus, {}},
        {"without retries", [&] { dropbox.RateLimit("/2/files/list_folder", 1, 1); }, 1, kUnexpectedStatus, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and the rate limit from the previous case are cleared before this case arranges
        // its own.
        dropbox.ClearFaults();
        dropbox.RateLimit("/2/files/list_folder", 0, 0);
        c.arrange();
        ShortPauses pauses;
        TListFilesThread list = Make<TListFilesThread>();
        list.FolderPath = EscapedPath(u"/Home.sync");
        list.Retry.backoff = {100, 1000};
        list.Retry.attempts = c.attempts;
        list.Retry.pause = pauses.Fn();
        RunRequest(list);
        EXPECT_EQ(list.Result, c.result) << list.ReplyText;
        EXPECT_EQ(pauses.Waits(), c.waits);
        // Retries counts exactly the waits, one per resend.
        EXPECT_EQ(list.Retries, static_cast<int>(c.waits.size()));
        // A successful listing finds the single file main.
        EXPECT_EQ(list.Files.size(), c.result == 0 ? 1u : 0u);
    }
}

TEST_F(DropboxClientTest, UploadsAboveTheLimitGoThroughASession)
{
    dropbox.SetUploadLimit(4);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> calls; // upload paths in order
    };
    // With a limit of 4, ten bytes go as start (4), append (4) and finish (2), while eight bytes
    // go as start and finish with 4 each, so no empty append is sent.
    const Case cases[] = {
        {"at the limit: one request", "abcd", {"/2/files/upload"}},
        {"above: start, append, finish", "abcdefghij",
         {"/2/files/upload_session/start", "/2/files/upload_session/append_v2", "/2/files/upload_session/finish"}},
        {"a whole number of pieces", "abcdefgh", {"/2/files/upload_session/start", "/2/files/upload_session/finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dropbox.ClearRequests();
        dir.Write("big", c.bytes);
        TUploadFileThread up = Make<TUploadFileThread>();
        up.LocalPath = (dir / "big").u16string();
        up.RemotePath = EscapedPath(u"/Home.sync/main");
        up.MaxRequestBytes = 4;
        RunRequest(up);
        ASSERT_EQ(up.Result, 0) << up.ReplyText;
        EXPECT_EQ(dropbox.FileBytes(kEmail, "/Home.sync/main"), c.bytes);
        EXPECT_EQ(rtl::ToUtf8(JsonGetString(up.ReplyText, "$|rev")), dropbox.FileRev(kEmail, "/Home.sync/main"));
        std::vector<std::string> calls;
        for (const FakeRequest& rq : dropbox.Requests())
            calls.push_back(rq.path);
        EXPECT_EQ(calls, c.calls);
        // Requests counts every request the upload sent.
        EXPECT_EQ(up.Requests, static_cast<int>(c.calls.size()));
    }

    // A piece whose answer was lost is sent again; the service says it has it.
    dir.Write("big", "0123456789");
    // The first append's connection drops before its body arrives.
    dropbox.AddFault("/2/files/upload_session/append_v2", Fault::DropMidBody(0));
    ShortPauses pauses;
    TUploadFileThread lost = Make<TUploadFileThread>();
    lost.LocalPath = (dir / "big").u16string();
    lost.RemotePath = EscapedPath(u"/Home.sync/7.1");
    lost.MaxRequestBytes = 4;
    // The true member is the one this upload sets and the batch delete below leaves false;
    // attempts is 0.
    lost.Retry = {{100, 1000}, 0, true, pauses.Fn()};
    RunRequest(lost);
    EXPECT_EQ(lost.Result, 0) << lost.ReplyText;
    // The piece sent again does not duplicate bytes in the file.
    EXPECT_EQ(dropbox.FileBytes(kEmail, "/Home.sync/7.1"), "0123456789");
    EXPECT_EQ(lost.Retries, 1);

    // A request the service can never take is not sent again, however patient the upload.
    dropbox.ClearRequests();
    // A copy of the patient upload, but allowed whole requests far above the service's limit of 4.
    TUploadFileThread tooBig = lost;
    tooBig.RemotePath = EscapedPath(u"/Home.sync/7.2");
    tooBig.MaxRequestBytes = kMaxRequestBytes;
    RunRequest(tooBig);
    EXPECT_EQ(tooBig.Result, kMissingValue);
    EXPECT_NE(tooBig.ReplyText.find("too large"), std::string::npos);
    // The refused upload is sent once even with this retry setting.
    EXPECT_EQ(dropbox.RequestCount("/2/files/upload"), 1u);
    // FileBytes gives an empty optional when no file exists at the path.
    EXPECT_FALSE(dropbox.FileBytes(kEmail, "/Home.sync/7.2"));
}

TEST_F(DropboxClientTest, BatchDeleteChecksItsJobAndSendsRefusedEntriesAgain)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int32_t result;
        std::vector<std::u16string> notDeleted;
        size_t batches;
    };
    // Each case expects its own number of delete_batch requests: one when the job only needs
    // checking again, two when a refused entry is resent, one when the refusal stays, and three
    // when every try is refused.
    const Case cases[] = {
        {"a job that takes a while", [&] { dropbox.SetDeleteJobChecks(3); }, 0, {}, 1},
        {"an entry refused for too many writes is sent again", [&] { dropbox.FailDeleteEntries(1); }, 0, {}, 2},
        {"a refusal that stays", [&] { dropbox.FailDeleteEntries(1, "path_write"); }, kUnexpectedStatus,
         {u"/Home.sync/7.1"}, 1},
        {"refused for too many writes every time", [&] { dropbox.FailDeleteEntries(100); }, kUnexpectedStatus,
         {u"/Home.sync/7.1", u"/Home.sync/7.2", u"/Home.sync/7.3", u"/Home.sync/7.9"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service is reset to one job check and no refusals before each case.
        dropbox.SetDeleteJobChecks(1);
        dropbox.FailDeleteEntries(0);
        dropbox.ClearRequests();
        for (const char* name : {"7.1", "7.2", "7.3", "main"})
            dropbox.PutFile(kEmail, std::string("/Home.sync/") + name, name);
        c.arrange();
        ShortPauses pauses;
        TDeleteFilesThread del = Make<TDeleteFilesThread>();
        // 7.9 was never created, yet a missing file counts as gone.
        del.Paths = {u"/Home.sync/7.1", u"/Home.sync/7.2", u"/Home.sync/7.3", u"/Home.sync/7.9"};
        // Three attempts, which bounds the batches when the refusal repeats.
        del.Retry = {{100, 1000}, 3, false, pauses.Fn()};
        RunRequest(del);
        EXPECT_EQ(del.Result, c.result) << del.ReplyText;
        EXPECT_EQ(del.NotDeleted, c.notDeleted);
        EXPECT_EQ(del.Deleted.size() + del.NotDeleted.size(), 4u) << "a missing file counts as gone";
        EXPECT_EQ(dropbox.RequestCount("/2/files/delete_batch"), c.batches);
        // Each batch's job is checked at least once.
        EXPECT_GE(dropbox.RequestCount("/2/files/delete_batch/check"), c.batches);
        // A file remains exactly when it is reported as not deleted.
        for (const std::u16string path : {u"/Home.sync/7.1", u"/Home.sync/7.2", u"/Home.sync/7.3"}) {
            EXPECT_EQ(dropbox.FileBytes(kEmail, rtl::ToUtf8(path)).has_value(),
                      std::find(c.notDeleted.begin(), c.notDeleted.end(), path) != c.notDeleted.end())
                << rtl::ToUtf8(path);
        }
        dropbox.FailDeleteEntries(0);
    }
}

TEST_F(DropboxClientTest, ABatchDeleteAboveTheServiceLimitGoesInBatchesOfAThousand)
{
    // The service refuses a batch of more than 1,000 entries whole.
    std::vector<std::u16string> paths;
    for (int i = 1; i <= 2345; ++i) {
        const std::string path = "/Home.sync/7." + std::to_string(i);
        dropbox.PutFile(kEmail, path, "x");
        paths.push_back(rtl::FromUtf8(path));
    }
    // Counts the "path" keys in each delete_batch body, which is its number of entries.
    auto entriesOfEachBatch = [&] {
        std::vector<size_t> counts;
        for (const FakeRequest& rq : dropbox.Requests("/2/files/delete_batch")) {
            size_t n = 0;
            for (size_t at = rq.body.find("\"path\""); at != std::string::npos; at = rq.body.find("\"path\"", at + 1))
                ++n;
            counts.push_back(n);
        }
        return counts;
    };
    ShortPauses pauses;
    TDeleteFilesThread del = Make<TDeleteFilesThread>();
    del.Paths = paths;
    del.Retry = {{100, 1000}, 3, false, pauses.Fn()};

    // A batch that fails is reported; what it and the batches after it held stays.
    dropbox.AddFault("/2/files/delete_batch", Fault::Status(400, "refused"), 1, 1);
    RunRequest(del);
    EXPECT_EQ(del.Result, kUnexpectedStatus);
    EXPECT_EQ(del.ReplyText, "refused");
    // The first batch of 1000 succeeded; the failed batch and the one after it, 1345 paths, are
    // reported as not deleted.
    EXPECT_EQ(del.Deleted, std::vector<std::u16string>(paths.begin(), paths.begin() + 1000));
    EXPECT_EQ(del.NotDeleted, std::vector<std::u16string>(paths.begin() + 1000, paths.end()));
    EXPECT_EQ(dropbox.Paths(kEmail).size(), 1345u);
    // The third batch is never sent after the failure.
    EXPECT_EQ(entriesOfEachBatch(), (std::vector<size_t>{1000, 1000}));

    // Sent again whole: three batches, and every file is gone.
    dropbox.ClearRequests();
    // The same request is sent again with all 2345 paths, including the 1000 already gone.
    RunRequest(del);
    EXPECT_EQ(del.Result, 0) << del.ReplyText;
    EXPECT_EQ(del.Deleted.size(), paths.size()) << "a file deleted before counts as gone";
    EXPECT_TRUE(del.NotDeleted.empty());
    EXPECT_TRUE(dropbox.Paths(kEmail).empty());
    // 2345 paths split into 1000, 1000 and 345.
    EXPECT_EQ(entriesOfEachBatch(), (std::vector<size_t>{1000, 1000, 345}));
}

TEST_F(DropboxClientTest, TheContentHashIsTheServicesOwn)
{
    // SHA-256 of each 4 MiB block, the digests hashed again: block edges on both sides.
    const uint64_t block = kContentHashBlockBytes;
    // The sizes cover empty, one byte, each side of a block edge and two full blocks plus a part.
    for (const uint64_t size : {uint64_t(0), uint64_t(1), block - 1, block, block + 1, 2 * block + 12345}) {
        SCOPED_TRACE(size);
        std::string bytes(static_cast<size_t>(size), '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 4099) & 0xff);
        dir.Write("file", bytes);
        rtl::TFileStream file;
        ASSERT_TRUE(file.Open(dir / "file", rtl::TFileStream::Mode::Read));
        // ContentHash must still hash from the first byte whatever position the stream was left
        // at.
        file.Seek(size / 2); // read from the start whatever the position
        std::string hash;
        ASSERT_TRUE(ContentHash(file, hash));
        EXPECT_EQ(hash, FakeDropbox::ContentHash(bytes));
    }
}

TEST_F(DropboxClientTest, AFinishSentAgainAfterItsAnswerWasLostFindsTheFileThatArrived)
{
    struct Case {
        const char* name;
        Fault lost;               // what becomes of the first finish's answer
        std::string meanwhile;    // written at the path before the finish goes again ("": nothing)
        int32_t result;
    };
    // The lost answer is either a closed connection or a 503; the file waiting at the path when
    // the finish goes again is either the upload's own, other bytes of the same size, or a file of
    // another size.
    const Case cases[] = {
        {"the connection closed", Fault::LoseAnswer(), "", 0},
        {"a server error instead", Fault::LoseAnswer(503), "", 0},
        {"other bytes of the same size arrived meanwhile", Fault::LoseAnswer(503), "9876543210", kMissingValue},
        {"a file of another size arrived meanwhile", Fault::LoseAnswer(), "short", kMissingValue},
    };
    dir.Write("big", "0123456789");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dropbox.ClearRequests();
        dropbox.AddFault("/2/files/upload_session/finish", c.lost);
        ShortPauses pauses;
        // The wait before the finish is sent again lasts until released, so the test can change
        // the file in between.
        pauses.Hold(); // the wait before the finish goes again lasts until released
        TUploadFileThread up = Make<TUploadFileThread>();
        up.LocalPath = (dir / "big").u16string();
        up.RemotePath = EscapedPath(u"/Home.sync/main");
        up.MaxRequestBytes = 4;
        up.Retry = {{100, 1000}, 0, true, pauses.Fn()};
        std::thread upload([&] { RunRequest(up); });
        // The test thread waits until the upload is parked in that wait.
        ASSERT_TRUE(PumpUntil([] {}, [&] { return pauses.Waiting() == 1; }));
        EXPECT_EQ(dropbox.FileBytes(kEmail, "/Home.sync/main"), "0123456789") << "the first finish committed";
        if (!c.meanwhile.empty())
            dropbox.PutFile(kEmail, "/Home.sync/main", c.meanwhile);
        pauses.Release();
        upload.join();
        EXPECT_EQ(up.Result, c.result) << up.ReplyText;
        EXPECT_EQ(dropbox.RequestCount("/2/files/upload_session/finish"), 2u);
        // After the second finish is refused, one metadata lookup decides whether the file that
        // arrived is the one uploaded.
        EXPECT_EQ(dropbox.RequestCount("/2/files/get_metadata"), 1u);
        if (c.result == 0) {
            EXPECT_EQ(rtl::ToUtf8(JsonGetString(up.ReplyText, "$|rev")), dropbox.FileRev(kEmail, "/Home.sync/main"));
        } else {
            EXPECT_NE(up.ReplyText.find("lookup_failed"), std::string::npos) << "the refused finish is reported";
            // When the lookup shows another file, that file stays as it was.
            EXPECT_EQ(dropbox.FileBytes(kEmail, "/Home.sync/main"), c.meanwhile);
        }
    }
}

TEST_F(DropboxClientTest, AnExpiredTokenIsRenewedOnce)
{
    // The verifier must be long enough to be accepted, as the name says.
    const std::string verifier = "a-verifier-of-enough-length-for-the-test-0123";
    TGetTokenThread t = TokenRequest(dropbox.IssueCode(kEmail, PkceChallenge(verifier)), verifier);
    RunRequest(t);
    ASSERT_EQ(t.Result, 0);
    // The fake service now answers 401 to this access token.
    dropbox.ExpireToken(t.Text);

    TGetAccountThread account = Make<TGetAccountThread>(t.Text);
    account.RefreshToken = t.RefreshToken;
    RunRequest(account);
    EXPECT_EQ(account.Result, 0);
    EXPECT_EQ(account.Text, kEmail);
    EXPECT_FALSE(account.NewToken.empty());
    // With a refresh token the lookup succeeds, and the renewed token is handed back in NewToken
    // for the caller to keep.
    EXPECT_NE(account.NewToken, t.Text);

    // Without a refresh token (or with a bad one) the 401 stands.
    TGetAccountThread stale = Make<TGetAccountThread>(t.Text);
    RunRequest(stale);
    EXPECT_EQ(stale.Result, kUnexpectedStatus);
    stale.RefreshToken = "bogus";
    RunRequest(stale);
    // A refresh token the service does not know leaves the 401 in place and no new token.
    EXPECT_EQ(stale.Result, kUnexpectedStatus);
    EXPECT_TRUE(stale.NewToken.empty());
}

} // namespace dropbox_client_test
