// The fake cloud service answers the protocol the cloud client speaks; these tables
// pin its answers so that the client's tests can rely on them.
#include "tests/support/FakeCloudService.h"

#include "platform/net/Http.h"
#include "sync/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fake_cloud_test {

using namespace testing_support;

namespace {

const char kAccount[] = "me@example.com";
const char kToken[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"; // 29 characters, like the service's codes

using Records = std::vector<std::pair<uint64_t, std::string>>;

// Reads the record stream that /sync and /upload carry: each record is an 8-byte little-endian id,
// an 8-byte little-endian length, then that many content bytes. Reading stops without error once
// fewer than 16 bytes remain or a length runs past the end. A truncated tail is therefore dropped,
// not reported, and an empty body gives no records.
Records ParseRecords(const std::vector<uint8_t>& body)
{
    Records records;
    size_t pos = 0;
    // Builds the value from the highest offset down, so the byte at `at` lands lowest: bytes 2A 00
    // 00 00 00 00 00 00 give 42.
    auto le64 = [&](size_t at) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | body[at + static_cast<size_t>(i)];
        return v;
    };
    // pos never passes body.size(), because it only grows by lengths already checked against the
    // remainder, so this subtraction cannot wrap.
    while (body.size() - pos >= 16) {
        const uint64_t id = le64(pos);
        const uint64_t size = le64(pos + 8);
        pos += 16;
        // Compares against the remainder instead of computing pos + size, so a huge stated length
        // cannot overflow.
        if (size > body.size() - pos)
            break;
        records.emplace_back(id, std::string(body.begin() + static_cast<long>(pos),
                                             body.begin() + static_cast<long>(pos + size)));
        pos += size;
    }
    return records;
}

// Each test gets a fresh service with one account, kAccount with kToken, and a fixed clock, so
// every time stamp the service hands out is predictable.
class FakeCloudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.AddAccount(kAccount, kToken);
        // Stored changes and full copies take their time stamps from this clock;
        // SyncSendsWhatTheClientLacks expects exactly this value back.
        cloud.SetNowMs(1700000000000);
    }

    // Sends one request to the fake through the real HTTP layer. The given headers replace any
    // that NewRequest set. The idle timeout defaults to kGuardMs, so a server that hangs fails the
    // test instead of stalling it.
    net::Response Call(const std::string& path, std::vector<net::Header> headers, std::string body = {},
                       int idleMs = kGuardMs)
    {
        net::Request r = cloud.NewRequest(path);
        r.headers = std::move(headers);
        r.body.assign(body.begin(), body.end());
        r.idleTimeoutMs = idleMs;
        return net::Perform(r);
    }

    // The header lines of a request about the database "Home" with id 77.
    static std::vector<net::Header> About(const char* contentType = "application/json",
                                          std::vector<net::Header> extra = {})
    {
        // WrongCredentialsAreRefusedEverywhere overwrites index 1 as the token, so the token must
        // stay second in this list.
        std::vector<net::Header> h = {{"account", kAccount},
                                      {"token", kToken},
                                      {"database", kelbo::JsonEscapeString(u"Home")},
                                      {"database_id", "77"},
                                      {"Content-Type", contentType}};
        // Extra headers such as include_archive, longpoll or history_id follow the fixed ones.
        h.insert(h.end(), extra.begin(), extra.end());
        return h;
    }

    // The files array is always closed with an empty string, so each name passed in must carry its
    // own trailing comma. For example, files "\"101\"," yields ["101",""], and an empty files
    // yields [""].
    net::Response Sync(const std::string& timestamp, const std::string& files, std::vector<net::Header> extra = {},
                       int idleMs = kGuardMs)
    {
        return Call("/sync", About("application/json", std::move(extra)),
                    "{ \"timestamp\": \"" + timestamp + "\", \"files\": [" + files + "\"\"] }", idleMs);
    }

    net::Response Upload(const std::string& records)
    {
        return Call("/upload", About("application/octet-stream"), records);
    }

    FakeCloudService cloud;
};

} // namespace

// A wrong token and a wrong content type still get a proper HTTP answer, with no account in it, so
// the account read back stays empty.
TEST_F(FakeCloudTest, SignInTable)
{
    struct Case {
        std::string token;
        std::string contentType;
        int status;
        std::string account;
    } cases[] = {
        {kToken, "application/json", 200, kAccount},
        {"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", "application/json", 404, ""},
        {kToken, "text/plain", 415, ""},
    };
    for (const Case& c : cases) {
        const net::Response r = Call("/auth/account", {{"Content-Type", c.contentType}, {"token", c.token}}, "{}");
        // This holds for the 404 and 415 cases too, so Ok() reports that an answer arrived, not
        // that the status was 200.
        ASSERT_TRUE(r.Ok()) << r.errorText;
        EXPECT_EQ(r.status, c.status) << c.token;
        std::string account;
        fakejson::StringAt(r.BodyText(), "$|account", account);
        EXPECT_EQ(account, c.account);
    }
}

TEST_F(FakeCloudTest, WrongCredentialsAreRefusedEverywhere)
{
    for (const char* path : {"/sync", "/upload", "/download", "/list-files", "/delete"}) {
        // Each path gets the content type it would accept, so the 401 can only come from the bad
        // token.
        auto headers = About(std::string(path) == "/upload" ? "application/octet-stream" : "application/json");
        headers[1].value = "wrong";
        EXPECT_EQ(Call(path, headers, "{ \"timestamp\": \"\", \"files\": [\"\"] }").status, 401) << path;
    }
    // None of the refused calls created the database, not even /sync, which does create it when
    // the credentials are right.
    EXPECT_FALSE(cloud.GetDatabase(kAccount, "77"));
}

TEST_F(FakeCloudTest, FirstSyncOfAnEmptyService)
{
    const net::Response r = Sync("", "");
    ASSERT_TRUE(r.Ok()) << r.errorText;
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.FindHeader("timestamp"), nullptr); // no full copy stored: the client sets Archive
    // A first sync registers the database under its id and takes its name from the JSON-escaped
    // database header.
    ASSERT_TRUE(cloud.GetDatabase(kAccount, "77"));
    EXPECT_EQ(cloud.GetDatabase(kAccount, "77")->name, "Home");
}

TEST_F(FakeCloudTest, SyncSendsWhatTheClientLacks)
{
    // Record 0 is the full copy; the other ids are single changes.
    const net::Response up = Upload(FakeCloudService::Record(0, "full copy") + FakeCloudService::Record(101, "c101") +
                                    FakeCloudService::Record(102, "c102"));
    ASSERT_EQ(up.status, 200);
    ASSERT_NE(up.FindHeader("timestamp"), nullptr);
    const std::string stamp = *up.FindHeader("timestamp");
    // The upload's stamp is the clock value set in SetUp.
    EXPECT_EQ(stamp, "1700000000000");
    EXPECT_EQ(cloud.Timestamp(kAccount, "77"), stamp);

    struct Case {
        const char* name;
        std::string timestamp;
        std::string files;
        std::vector<net::Header> extra;
        Records expected;
    } cases[] = {
        {"new installation", "", "", {}, {{0, "full copy"}, {101, "c101"}, {102, "c102"}}},
        {"knows one change", "", "\"101\",", {}, {{0, "full copy"}, {102, "c102"}}},
        {"up to date", stamp, "\"101\",\"102\",\"kbf\",\"\",", {}, {}},
        {"archive asked for", stamp, "\"101\",\"102\",", {{"include_archive", "1"}}, {{0, "full copy"}}},
    };
    // Every case expects the same stamp, so the stored data is the same for all four.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const net::Response r = Sync(c.timestamp, c.files, c.extra);
        ASSERT_EQ(r.status, 200);
        // Changes the client lists are left out. The full copy comes back when the timestamp sent
        // differs from the stored one, or when include_archive is set. Unknown names such as "kbf"
        // and the empty entry cause nothing to be sent.
        EXPECT_EQ(ParseRecords(r.body), c.expected);
        ASSERT_NE(r.FindHeader("timestamp"), nullptr);
        EXPECT_EQ(*r.FindHeader("timestamp"), stamp);
    }

    // A second full copy gets a later time stamp and becomes the stored version.
    cloud.PutMain(kAccount, "77", "Home", "newer copy");
    const net::Response r = Sync(stamp, "\"101\",\"102\",");
    EXPECT_EQ(ParseRecords(r.body), (Records{{0, "newer copy"}}));
    // One above the first stamp, although SetNowMs was not called again.
    EXPECT_EQ(*r.FindHeader("timestamp"), "1700000000001");
}

TEST_F(FakeCloudTest, UploadTable)
{
    struct Case {
        const char* name;
        const char* contentType;
        std::string body;
        int status;
        size_t changes;
    } cases[] = {
        {"empty body", "application/octet-stream", "", 200, 0},
        {"wrong type", "application/json", FakeCloudService::Record(5, "x"), 415, 0},
        {"short header", "application/octet-stream", FakeCloudService::Record(5, "x") + "1234567", 400, 0},
        {"size beyond the body", "application/octet-stream", FakeCloudService::Record(6, "abc").substr(0, 17), 400, 0},
        {"two changes", "application/octet-stream",
         FakeCloudService::Record(7, "seven") + FakeCloudService::Record(8, ""), 200, 2},
    };
    // The fixture's database persists from case to case, so change counts add up. Only the last
    // case adds any, which gives 2. substr(0, 17) cuts Record(6, "abc") after its first content
    // byte, so its stated length exceeds what follows. The service refuses both truncations with
    // 400, where ParseRecords would drop them silently.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const net::Response r = Call("/upload", About(c.contentType), c.body);
        EXPECT_EQ(r.status, c.status);
        auto db = cloud.GetDatabase(kAccount, "77");
        // Before any upload is accepted the database may not exist yet; that counts as zero
        // changes.
        EXPECT_EQ(db ? db->changes.size() : 0u, c.changes);
    }
    // at() throws if id 7 were missing, which fails the test instead of inserting an entry.
    EXPECT_EQ(cloud.GetDatabase(kAccount, "77")->changes.at(7), "seven");
}

TEST_F(FakeCloudTest, LongPollWaitsThenAnswersNoContent)
{
    // The poll is set to wait 200 ms; the 150 ms floor leaves room for coarse timers while still
    // showing that it waited.
    cloud.SetLongPollMs(200);
    const auto start = std::chrono::steady_clock::now();
    const net::Response r = Sync("", "", {{"longpoll", "1"}});
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // With nothing to send after the wait, the answer is 204 with an empty body, not 200.
    EXPECT_EQ(r.status, 204);
    EXPECT_TRUE(r.body.empty());
    EXPECT_GE(ms, 150);
}

TEST_F(FakeCloudTest, LongPollWakesWhenAnotherInstallationUploads)
{
    // The poll would wait longer than the client listens: only the upload can end it
    // in time, however slowly it comes.
    cloud.SetLongPollMs(2 * kGuardMs);
    // polled is written by the thread and read only after join, which orders the two.
    net::Response polled;
    std::thread poll([&] { polled = Sync("", "", {{"longpoll", "1"}}); });
    // Blocks until one poll is parked in the service. The upload then arrives during the wait, and
    // only it can end the poll before kGuardMs.
    ASSERT_TRUE(cloud.WaitForWaiting(1));
    ASSERT_EQ(Upload(FakeCloudService::Record(103, "from elsewhere")).status, 200);
    poll.join();
    EXPECT_EQ(polled.status, 200) << polled.errorText;
    // Only the change uploaded during the wait comes back, because no full copy was stored.
    EXPECT_EQ(ParseRecords(polled.body), (Records{{103, "from elsewhere"}}));
}

TEST_F(FakeCloudTest, ListDownloadAndDelete)
{
    // PutMain returns the history id of the copy it stored.
    const std::string v1 = cloud.PutMain(kAccount, "77", "Home", "first");
    const std::string v2 = cloud.PutMain(kAccount, "77", "Home", "second!");
    // A second database under the same account, named with raw UTF-8 bytes.
    cloud.PutMain(kAccount, "88", "Caf\xc3\xa9", "other");

    // Listing needs only the account credentials, without the database headers.
    const net::Response list = Call("/list-files", {{"account", kAccount}, {"token", kToken},
                                                    {"Content-Type", "application/json"}});
    ASSERT_EQ(list.status, 200);
    const std::string json = list.BodyText();
    std::string text;
    ASSERT_TRUE(fakejson::StringAt(json, "$[0]|name", text));
    EXPECT_EQ(text, "Home.kbf");
    ASSERT_TRUE(fakejson::StringAt(json, "$[0]|database_id", text));
    EXPECT_EQ(text, "77");
    ASSERT_TRUE(fakejson::StringAt(json, "$[0]|history[0]|id", text));
    EXPECT_EQ(text, v2); // newest first
    ASSERT_TRUE(fakejson::StringAt(json, "$[0]|history[1]|id", text));
    EXPECT_EQ(text, v1);
    double number = 0;
    // The size is that of the newest copy: "second!" is 7 bytes.
    ASSERT_TRUE(kelbo::JsonGetNumber(json, "$[0]|size", &number));
    EXPECT_EQ(number, 7);
    // The older copy keeps the clock value it was stored at.
    ASSERT_TRUE(kelbo::JsonGetNumber(json, "$[0]|history[1]|date_ms", &number));
    EXPECT_EQ(number, 1700000000000.0);
    ASSERT_TRUE(fakejson::StringAt(json, "$[1]|name", text));
    EXPECT_EQ(text, "Caf\xc3\xa9.kbf");

    // Fetches one stored full copy by its history id.
    auto download = [&](const std::string& version) {
        return Call("/download", About("application/json", {{"history_id", version}}));
    };
    EXPECT_EQ(download(v1).BodyText(), "first");
    EXPECT_EQ(download(v2).BodyText(), "second!");
    EXPECT_EQ(download("v999").status, 404);

    // Deleting removes the database and all its versions. A second delete then finds nothing
    // (404), and so does a download of an old version.
    EXPECT_EQ(Call("/delete", About()).status, 200);
    EXPECT_FALSE(cloud.GetDatabase(kAccount, "77"));
    EXPECT_EQ(Call("/delete", About()).status, 404);
    EXPECT_EQ(download(v1).status, 404);
}

TEST_F(FakeCloudTest, FaultsApplyPerPath)
{
    // The fault replaces the normal reply to one /sync with this status.
    cloud.AddFault("/sync", Fault::Status(503, "busy"));
    EXPECT_EQ(Sync("", "").status, 503);
    EXPECT_EQ(Sync("", "").status, 200); // the fault was for one request
    // GarbageBody keeps status 200 but fills the body, so a client must cope with an unreadable
    // body on success.
    cloud.AddFault("/sync", Fault::GarbageBody(), 1);
    const net::Response garbage = Sync("", "");
    EXPECT_EQ(garbage.status, 200);
    EXPECT_FALSE(garbage.body.empty());
    // All three requests are counted, the faulted ones included.
    EXPECT_EQ(cloud.RequestCount("/sync"), 3u);
    // The service keeps each request with its headers; front() is the first one sent.
    EXPECT_EQ(cloud.Requests("/sync").front().HeaderOr("database"), kelbo::JsonEscapeString(u"Home"));
}

} // namespace fake_cloud_test
