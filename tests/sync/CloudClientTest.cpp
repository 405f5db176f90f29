// The cloud client's requests against the fake service: what each sends (header lines,
// bodies) and what it makes of each answer (status codes, bodies, headers, faults).
#include "sync/CloudClient.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Utf.h"
#include "sync/Json.h"
#include "sync/SyncFiles.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/sync/SyncInstallation.h"

#include <gtest/gtest.h>

namespace cloud_client_test {

using namespace testing_support;
using namespace KelboSync;

namespace {

const char kAccount[] = "me@example.com";
const char kToken[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012";
constexpr int64_t kNow = 1700000000000; // the fake's clock and the client's "now"

// Fixture for the client tests against the fake service. SetUp registers one account and token
// with the fake, sets the fake's clock to kNow, and creates empty "sync" and "upload" folders in
// the temporary folder; each test then builds requests from the helpers below.
class CloudClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Requests go through net with the fake's CA bundle as the default, set before any request
        // in the test runs.
        net::SetDefaultCaBundle(cloud.CaBundlePath());
        cloud.AddAccount(kAccount, kToken);
        cloud.SetNowMs(kNow);
        // Both paths end in a slash, so the expected received files can be written as sync +
        // u"main" and compared with ReceivedFiles directly.
        sync = dir.Text() + u"sync/";
        upload = dir.Text() + u"upload/";
        std::filesystem::create_directories(dir / "sync");
        std::filesystem::create_directories(dir / "upload");
    }

    // The fake on the loopback address at its port. The second value is kGuardMs, and the third is
    // the idle time the caller passes; only the hung-server case shortens it, to 400.
    TServiceHost Host(int idleMs = kGuardMs) const { return {{"127.0.0.1", cloud.Port()}, kGuardMs, idleMs}; }
    TDatabaseRef Database() const { return {kAccount, kToken, EscapedDatabaseName(u"/x/Home.kbf"), "77", 77}; }

    // A sync of the "sync" folder at kNow. An empty stored timestamp means none is stored, and
    // BuildBody then sends "timestamp": "".
    TSyncThread SyncRequest(std::string storedTimestamp = {}) const
    {
        TSyncThread r;
        r.Host = Host();
        r.Database = Database();
        r.Folder = sync;
        r.StoredTimestamp = std::move(storedTimestamp);
        r.NowMs = kNow;
        return r;
    }

    // The file names of a folder below dir, in the order rtl::ListDirectory gives them; the tests
    // compare that order as it comes.
    std::vector<std::string> Names(const std::string& sub) const
    {
        std::vector<std::string> names;
        for (const auto& e : rtl::ListDirectory(dir / sub))
            names.push_back(rtl::ToUtf8(e.name));
        return names;
    }

    FixedTime time{2023, 11, 14, 22, 13, 20};
    FakeCloudService cloud;
    TempDir dir;
    std::u16string sync, upload;
};

} // namespace

// Each case runs a sign-in request and checks Result, Status and Account. A nonzero Result means
// the client refused the request before sending it: -4 for a code with a line break, -3 for an
// empty host or a host with a path. An unknown code still gives Result 0, with the fake's 404 and
// no account.
TEST_F(CloudClientTest, SignInTable)
{
    struct Case {
        const char* name;
        std::string code;
        kelbo::TEndpoint endpoint;
        int32_t result;
        int32_t status;
        std::u16string account;
    };
    const Case cases[] = {
        {"known code", kToken, {"127.0.0.1", cloud.Port()}, 0, 200, u"me@example.com"},
        {"unknown code", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", {"127.0.0.1", cloud.Port()}, 0, 404, u""},
        {"line break in the code", std::string(kToken) + "\r\nX-Evil: 1", {"127.0.0.1", cloud.Port()}, -4, 0, u""},
        {"no host configured", kToken, {"", 443}, -3, 0, u""},
        {"host with a path in it", kToken, {"127.0.0.1/evil", cloud.Port()}, -3, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the checks below see only this case's requests and at(0) is this
        // case's.
        cloud.ClearRequests();
        TGetAccountThread r;
        r.Host = {c.endpoint, kGuardMs, kGuardMs};
        r.Code = c.code;
        RunRequest(r);
        EXPECT_EQ(r.Result, c.result);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Account, c.account);
        // A refused request must leave the fake with no recorded request at all.
        if (c.result != 0) {
            EXPECT_EQ(cloud.RequestCount(""), 0u) << "nothing may be sent";
        } else {
            const FakeRequest rq = cloud.Requests("/auth/account").at(0);
            EXPECT_EQ(rq.body, "{}");
            EXPECT_EQ(rq.HeaderOr("Content-Type"), "application/json");
            EXPECT_EQ(rq.HeaderOr("User-Agent"), UserAgent());
        }
    }
    // rfind from position 0 is a prefix check on the user agent.
    EXPECT_EQ(UserAgent().rfind("Kelbo Finance Home/", 0), 0u);
}

// With an empty folder the files list holds one empty string. The four files give four entries:
// the change numbers 5 and 6 and two empty strings. The quote in the stored timestamp comes out
// escaped, and JsonWalk confirms the body parses.
TEST_F(CloudClientTest, SyncBodyListsTheFolder)
{
    TSyncThread r = SyncRequest();
    EXPECT_EQ(r.BuildBody(), "{ \"timestamp\": \"\", \"files\": [\"\"] }");
    dir.Write("sync/main", "m");
    dir.Write("sync/77.5", "a");
    dir.Write("sync/77.6", "b");
    dir.Write("sync/.hidden.tmp", "x");
    r.StoredTimestamp = "17\"00";
    EXPECT_EQ(r.BuildBody(), "{ \"timestamp\": \"17\\\"00\", \"files\": [\"5\",\"6\",\"\",\"\"] }");
    EXPECT_GE(kelbo::JsonWalk(r.BuildBody(), nullptr, nullptr), 0);
}

// The fake holds a full copy and changes 5 and 6. A first sync with no stored timestamp writes all
// three, reports them in the order main, 77.5, 77.6, and takes the fake's timestamp as the new
// one.
TEST_F(CloudClientTest, SyncWritesWhatArrivedAndReportsWhatIsNew)
{
    cloud.PutMain(kAccount, "77", "Home", "full");
    cloud.PutChange(kAccount, "77", "Home", 5, "five");
    cloud.PutChange(kAccount, "77", "Home", 6, "six");
    const std::string stamp = cloud.Timestamp(kAccount, "77");

    TSyncThread first = SyncRequest();
    RunRequest(first);
    ASSERT_EQ(first.Result, 0);
    ASSERT_EQ(first.Status, 200);
    EXPECT_TRUE(first.Complete);
    EXPECT_EQ(first.ReceivedFiles, (std::vector<std::u16string>{sync + u"main", sync + u"77.5", sync + u"77.6"}));
    EXPECT_EQ(dir.Read("sync/77.6"), "six");
    for (const char* name : {"sync/main", "sync/77.5", "sync/77.6"})
        EXPECT_EQ(FileMode(dir / name), 0600u) << name << ": a received copy is its owner's alone";
    ASSERT_TRUE(first.NewTimestamp);
    EXPECT_EQ(*first.NewTimestamp, stamp);
    EXPECT_FALSE(first.Archive) << "a fresh full copy asks for no archive";

    // The request's header lines, in order.
    const FakeRequest rq = cloud.Requests("/sync").at(0);
    EXPECT_EQ(rq.HeaderOr("account"), kAccount);
    EXPECT_EQ(rq.HeaderOr("token"), kToken);
    EXPECT_EQ(rq.HeaderOr("database"), "\\u0048\\u006f\\u006d\\u0065");
    EXPECT_EQ(rq.HeaderOr("database_id"), "77");
    EXPECT_EQ(rq.Header("longpoll"), nullptr);
    EXPECT_EQ(rq.Header("include_archive"), nullptr);

    // Up to date: nothing arrives; with the archive asked for, the full copy comes
    // again but is not news (same timestamp).
    TSyncThread second = SyncRequest(stamp);
    second.Archive = true;
    RunRequest(second);
    EXPECT_EQ(second.Status, 200);
    EXPECT_TRUE(second.ReceivedFiles.empty());
    EXPECT_EQ(cloud.Requests("/sync").at(1).HeaderOr("include_archive"), "1");
    EXPECT_TRUE(second.Archive) << "never cleared";

    // With cloud backup on the archive is not asked for.
    TSyncThread backup = SyncRequest(stamp);
    backup.Archive = true;
    backup.CloudBackup = true;
    RunRequest(backup);
    EXPECT_EQ(cloud.Requests("/sync").at(2).Header("include_archive"), nullptr);
}

// Feeds replies straight to TakeReply, with no server. Each case starts from a "sync" folder
// holding only 77.3 and a stored timestamp of "old". Archive is set when the timestamp header is
// missing or the copy is old: three days counts as old, an hour does not, and a stamp that is not
// a number counts as old. A full copy whose stamp equals the stored one is written but not
// reported.
TEST_F(CloudClientTest, SyncReplyTable)
{
    using R = FakeCloudService;
    // 1700000000000 - 259200000 = 1699740800000 and 1700000000000 - 3600000 = 1699996400000, in
    // milliseconds like kNow.
    const std::string threeDaysAgo = std::to_string(kNow - 3 * 86400000LL);
    const std::string anHourAgo = std::to_string(kNow - 3600000);
    struct Case {
        const char* name;
        std::string reply;
        bool hasTimestamp;
        std::string timestamp;
        std::vector<std::u16string> received;
        std::vector<std::string> files; // in the folder afterwards
        bool archive;
        bool complete;
        bool storesTimestamp;
    };
    // In the last two cases, record 9 before the broken record is still written and reported.
    // Complete is false, though, so no timestamp is stored, and the sync later runs again from the
    // old one.
    const Case cases[] = {
        {"no timestamp header sets Archive", R::Record(9, "nine"), false, "", {u"77.9"}, {"77.3", "77.9"}, true, true,
         false},
        {"a three days old copy sets Archive", R::Record(0, "m"), true, threeDaysAgo, {u"main"}, {"77.3", "main"}, true,
         true, true},
        {"an hour old copy does not", R::Record(0, "m"), true, anHourAgo, {u"main"}, {"77.3", "main"}, false, true, true},
        {"the stored copy is not news; a stamp that is no number is old", R::Record(0, "m"), true, "old", {},
         {"77.3", "main"}, true, true, true},
        {"a known change is overwritten, not reported", R::Record(3, "new three"), true, anHourAgo, {}, {"77.3"},
         false, true, true},
        {"empty records are skipped", R::Record(4, ""), true, anHourAgo, {}, {"77.3"}, false, true, true},
        {"a record longer than the reply", R::Record(9, "nine") + R::Record(10, "ten").substr(0, 18), true,
         anHourAgo, {u"77.9"}, {"77.3", "77.9"}, false, false, false},
        {"a size of 2^64-1", R::Record(9, "nine") + std::string(8, '\x0b') + std::string(8, '\xff') + "x", true,
         anHourAgo, {u"77.9"}, {"77.3", "77.9"}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "sync");
        std::filesystem::create_directories(dir / "sync");
        dir.Write("sync/77.3", "three");
        TSyncThread r = SyncRequest("old");
        r.TakeReply(std::vector<uint8_t>(c.reply.begin(), c.reply.end()), c.hasTimestamp, c.timestamp);
        std::vector<std::u16string> received;
        for (const auto& p : r.ReceivedFiles)
            received.push_back(rtl::FileNameOf(p));
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(Names("sync"), c.files);
        EXPECT_EQ(r.Archive, c.archive);
        EXPECT_EQ(r.Complete, c.complete);
        EXPECT_EQ(r.NewTimestamp.has_value(), c.storesTimestamp);
    }
    // The last case carries no record 3, so the copy written at the start of that case is left as
    // it was.
    EXPECT_EQ(dir.Read("sync/77.3"), "three");
}

// None of the failures may write a file or give a new timestamp. A status answer keeps Result 0
// with the server's status. Transport faults give -5, with status 200 when the connection drops
// inside the body. A garbage body gives Result 0 and status 200 but still writes nothing.
TEST_F(CloudClientTest, FailedSyncRequestsWriteNothing)
{
    cloud.PutChange(kAccount, "77", "Home", 5, "five");
    struct Case {
        const char* name;
        Fault fault;
        int32_t result;
        int32_t status;
        int idleMs = kGuardMs;
    };
    const Case cases[] = {
        {"unauthorised", Fault::Status(401, "no"), 0, 401},
        {"server error", Fault::Status(500), 0, 500},
        // The server never answers: the short time-out is certain to end the request.
        {"hung server", Fault::Hang(), -5, 0, 400},
        {"dropped before the reply", Fault::DropBeforeReply(), -5, 0},
        {"dropped in the body", Fault::DropMidBody(10), -5, 200},
        {"not HTTP", Fault::GarbageReply(), -5, 0},
        {"garbage body", Fault::GarbageBody(), 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.AddFault("/sync", c.fault);
        TSyncThread r = SyncRequest();
        r.Host = Host(c.idleMs);
        RunRequest(r);
        // Lets a handler the hang fault held finish before the next case adds its fault.
        cloud.ReleaseHangs();
        EXPECT_EQ(r.Result, c.result);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_TRUE(r.ReceivedFiles.empty());
        EXPECT_FALSE(r.NewTimestamp);
        EXPECT_TRUE(Names("sync").empty());
    }
}

// Only the full copy and the numbered changes of database 77 are sent and then deleted. "77.x" has
// no number and "78.11" belongs to another database, so both stay. The fake stores change 10 and
// the full copy as its newest history version.
TEST_F(CloudClientTest, UploadSendsTheFolderAndDeletesWhatWasAccepted)
{
    dir.Write("upload/main", "full copy");
    dir.Write("upload/77.10", "ten");
    dir.Write("upload/77.x", "not a number");
    dir.Write("upload/78.11", "another database");
    TUploadThread r;
    r.Host = Host();
    r.Database = Database();
    r.Folder = upload;
    RunRequest(r);
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(Names("upload"), (std::vector<std::string>{"77.x", "78.11"}));
    ASSERT_TRUE(r.NewTimestamp);
    EXPECT_EQ(*r.NewTimestamp, cloud.Timestamp(kAccount, "77"));
    const auto stored = cloud.GetDatabase(kAccount, "77");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->changes, (std::map<uint64_t, std::string>{{10, "ten"}}));
    EXPECT_EQ(stored->history.back().bytes, "full copy");
    EXPECT_EQ(cloud.Requests("/upload").at(0).HeaderOr("Content-Type"), "application/octet-stream");

    struct Case {
        const char* name;
        std::optional<Fault> fault;
        std::string token;
        bool deleted;
    };
    // Each case writes 77.12 anew. It is deleted only when the server accepted the upload, and 415
    // counts as accepted; a kept file must also leave NewTimestamp empty.
    const Case cases[] = {
        {"415 counts as accepted", Fault::Status(415), kToken, true},
        {"a wrong token keeps the files", std::nullopt, "wrong", false},
        {"a server error keeps them", Fault::Status(503), kToken, false},
        {"a dropped connection keeps them", Fault::DropBeforeReply(), kToken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("upload/77.12", "twelve");
        if (c.fault)
            cloud.AddFault("/upload", *c.fault);
        TUploadThread u;
        u.Host = Host();
        u.Database = Database();
        u.Database.token = c.token;
        u.Folder = upload;
        RunRequest(u);
        EXPECT_EQ(rtl::FileExists(dir / "upload/77.12"), !c.deleted);
        EXPECT_FALSE(u.NewTimestamp && !c.deleted);
    }
}

// Database 77 gets two full copies, and the list shows the newest version first, stamped kNow + 1.
// Its size, 6, is the length of "second".
TEST_F(CloudClientTest, DownloadListAndDelete)
{
    cloud.PutMain(kAccount, "77", "Home", "first");
    const std::string second = cloud.PutMain(kAccount, "77", "Home", "second");
    cloud.PutMain(kAccount, "88", "Budget", "budget");

    TListFilesThread list;
    list.Host = Host();
    list.Account = kAccount;
    list.Token = kToken;
    RunRequest(list);
    ASSERT_EQ(list.Status, 200);
    ASSERT_EQ(list.Files.size(), 2u);
    EXPECT_EQ(list.Files[0].name, u"Home.kbf");
    EXPECT_EQ(list.Files[0].database_id, u"77");
    EXPECT_EQ(list.Files[0].size, 6);
    ASSERT_EQ(list.Files[0].history.size(), 2u);
    EXPECT_EQ(list.Files[0].history[0].id, rtl::FromUtf8(second));
    EXPECT_EQ(list.Files[0].history[0].date_ms, kNow + 1);
    EXPECT_EQ(list.Files[1].name, u"Budget.kbf");

    struct Case {
        const char* name;
        std::string version;
        std::filesystem::path target;
        int32_t result;
        int32_t status;
        bool written;
    };
    // A missing target folder fails with -7 after a 200 from the server, and no file is created.
    const Case cases[] = {
        {"stored version", second, dir / "got.kbf", 0, 200, true},
        {"unknown version", "v999", dir / "none.kbf", 0, 404, false},
        {"target folder missing", second, dir / "missing" / "x.kbf", -7, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDownloadFileThread d;
        d.Host = Host();
        d.Database = Database();
        d.HistoryId = c.version;
        d.TargetPath = c.target.u16string();
        RunRequest(d);
        EXPECT_EQ(d.Result, c.result);
        EXPECT_EQ(d.Status, c.status);
        EXPECT_EQ(rtl::FileExists(c.target), c.written);
    }
    EXPECT_EQ(dir.Read("got.kbf"), "second");

    // The same request run twice: the first delete removes database 77 and the second finds
    // nothing, so the server answers 404.
    TDeleteFileThread del;
    del.Host = Host();
    del.Database = Database();
    RunRequest(del);
    EXPECT_EQ(del.Status, 200);
    RunRequest(del);
    EXPECT_EQ(del.Status, 404);
    EXPECT_FALSE(cloud.GetDatabase(kAccount, "77"));
}

// Parses ReplyText with no server. A size of 4294967297, which is 2^32 + 1, keeps its low 32 bits,
// giving 1. String escapes stay as written. A truncated reply yields an empty list, and a number
// beyond int64 clamps to INT64_MAX.
TEST_F(CloudClientTest, ListReplyLookupQuirks)
{
    TListFilesThread list;
    // The second database has no "history": it lists none (it never takes the
    // versions of the next database).
    list.ReplyText = R"([{"database_id": "1", "name": "A.kbf", "size": 4294967297, "history": [{"id": "a1", "date_ms": 5, "size": 6}]},
        {"database_id": "2", "name": "B\"x.kbf", "size": 2},
        {"database_id": "3", "name": "C.kbf", "size": 3, "history": [{"id": "c1", "date_ms": 7, "size": 8}]}])";
    list.ParseReply();
    ASSERT_EQ(list.Files.size(), 3u);
    EXPECT_EQ(list.Files[0].size, 1) << "the low 32 bits";
    EXPECT_EQ(list.Files[1].name, u"B\\\"x.kbf") << "escapes are kept";
    EXPECT_TRUE(list.Files[1].history.empty());
    ASSERT_EQ(list.Files[2].history.size(), 1u);
    EXPECT_EQ(list.Files[2].history[0].id, u"c1");
    list.ReplyText = "[{\"name\": ";
    list.ParseReply();
    EXPECT_TRUE(list.Files.empty());
    EXPECT_EQ(JsonGetInt64("{\"n\": 1e300}", "$|n"), INT64_MAX);
    EXPECT_EQ(JsonGetString("{\"account\": \"a\\\"b\"}", "$|account"), "a\\\"b");
}

// With no account host configured there is no sign-in page. The error text puts the status first,
// then a message chosen by code.
TEST_F(CloudClientTest, StatusTextsAndTheSignInPage)
{
    kelbo::TSyncEndpoints endpoints;
    EXPECT_TRUE(SignInPageUrl(endpoints).empty());
    endpoints.cloudAccount = {"account.example.com", 443};
    EXPECT_EQ(SignInPageUrl(endpoints), "https://account.example.com/auth/start?from=win&product=home");
    EXPECT_EQ(SyncErrorText(401), u"Error 401\n\nInvalid password!");
    EXPECT_EQ(SyncErrorText(404), u"Error 404\n\nConnection failed");
    EXPECT_EQ(SyncErrorText(500), u"Error 500\n\nUnknown server response, please try again later");
}

} // namespace cloud_client_test
