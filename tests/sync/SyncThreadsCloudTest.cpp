// Installations of one database kept in step through the fake cloud service by the
// synchronisation driver: edits, deletions, concurrent edits, a rebuilt installation,
// faults, back-off, the import hold, and where the token may be found.
#include "services/Logger.h"
#include "services/SharedHeaderConstants.h"
#include "sync/SyncFiles.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/FixedTime.h"
#include "tests/sync/SyncInstallation.h"

#include <gtest/gtest.h>

namespace cloud_threads_test {

using namespace testing_support;

namespace {

const char kAccount[] = "me@example.com";
const char kToken[] = "CLOUD-SECRET-TOKEN-0123456789"; // 29 characters

class SyncThreadsCloud : public ::testing::Test {
protected:
    void SetUp() override
    {
        net::SetDefaultCaBundle(cloud.CaBundlePath());
        cloud.AddAccount(kAccount, kToken);
        cloud.SetLongPollMs(20000);
        endpoints.cloudAccount = endpoints.cloudSync = {"127.0.0.1", cloud.Port()};
        endpoints.connectTimeoutMs = kGuardMs;
        endpoints.idleTimeoutMs = kGuardMs;
        endpoints.longPollTimeoutMs = 2 * kGuardMs; // longer than any wait of the service
        endpoints.backoff = {1000, 4000};
        MakeOriginDatabase(originDir / "home.kbf");
    }

    std::unique_ptr<Installation> Open(bool link = true)
    {
        // With shared endpoints (set) the installations read them at each request.
        auto inst = std::make_unique<Installation>(originDir / "home.kbf",
                                                   shared ? std::nullopt : std::optional(endpoints));
        if (link) {
            EXPECT_TRUE(inst->driver->LinkCloud(rtl::FromUtf8(kAccount), rtl::FromUtf8(kToken)));
        }
        inst->driver->DatabaseOpened();
        return inst;
    }

    void ExpectBackoff(const Fault& fault);

    // Waits until the given number of long polls wait at the service.
    bool Parked(size_t count) { return Pump([&] { return cloud.Waiting() >= count; }); }

    FixedTime time{2024, 3, 15, 10};
    FakeCloudService cloud;
    TempDir originDir;
    kelbo::TSyncEndpoints endpoints;
    std::optional<SharedEndpoints> shared;
};

} // namespace

TEST_F(SyncThreadsCloud, EditsDeletionsAndConcurrentEditsTravel)
{
    auto a = Open();
    auto b = Open();
    ASSERT_TRUE(Parked(2));
    EXPECT_TRUE(a->driver->CloudSyncRunning());

    ExpectEditsTravel(*a, *b, [&] { return Parked(2); });
}

TEST_F(SyncThreadsCloud, AFullCopyPlusChangeFilesRebuildsAThirdInstallation)
{
    auto a = Open();
    a->db.header.cloudBackup = 1;
    const uint64_t first = a->AddAccount(u"Before the copy");
    a->driver->Tick();
    // "Sync now" asks for the archive: a full copy goes to the service.
    a->driver->SyncNow();
    ASSERT_TRUE(Pump([&] {
        auto stored = cloud.GetDatabase(kAccount, rtl::ToUtf8(kelbo::DatabaseIdText(a->db.header.databaseId)));
        return stored && !stored->history.empty();
    }));
    const uint64_t second = a->AddAccount(u"After the copy");
    a->RemoveAccount(first);
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return a->UploadFolderEmpty(); }));

    auto c = Open();
    ASSERT_TRUE(Pump([&] { return c->AccountName(second).has_value() && c->Removed(first); }));
    EXPECT_EQ(Snapshot(c->db), Snapshot(a->db));
    EXPECT_FALSE(c->settings->ReadString(kelbo::DatabaseIdText(c->db.header.databaseId), kKeySyncTimestamp, u"")
                     .empty());
    EXPECT_TRUE(a->errors.empty());
}

TEST_F(SyncThreadsCloud, FaultsLeaveBothDatabasesIntact)
{
    // The long polls wait longer than the test runs: none of them comes back to take
    // a fault meant for "Sync now".
    cloud.SetLongPollMs(kGuardMs);
    shared.emplace(endpoints);
    auto a = Open();
    auto b = Open();
    ASSERT_TRUE(Parked(2));
    const uint64_t id = a->AddAccount(u"Kept");
    const Snapshot before(b->db);

    // A dropped upload: the change file stays and goes with the next upload.
    cloud.AddFault("/upload", Fault::DropBeforeReply());
    a->driver->Tick();
    ASSERT_TRUE(cloud.WaitForRequests("/upload", 1));
    ASSERT_TRUE(Pump([&] { return a->driver->RequestsRunning() == 1 && rtl::PendingMainCalls() == 0; }));
    EXPECT_EQ(rtl::ListDirectory(rtl::ToPath(a->driver->UploadFolder())).size(), 1u);
    EXPECT_EQ(a->AccountName(id), u"Kept");
    EXPECT_EQ(Snapshot(b->db), before);

    // "Sync now" against a hung server, a server that drops the connection, one that
    // is no HTTP server and one that sends records that are no change files.
    const std::string dbId = rtl::ToUtf8(kelbo::DatabaseIdText(b->db.header.databaseId));
    struct Case {
        const char* name;
        Fault fault;
        const char* message;
        int idleMs = kGuardMs; // the time-out of the requests
    };
    // Only the hung request runs while its short time-out is in force: the server never
    // answers it, so the time-out is certain to end it, however busy the machine.
    const Case cases[] = {
        {"hang", Fault::Hang(), "Error -5", 600},
        {"drop", Fault::DropBeforeReply(), "Error -5"},
        {"not HTTP", Fault::GarbageReply(), "Error -5"},
        {"server error", Fault::Status(500), "Error 500"},
        {"garbage records", Fault::GarbageBody(FakeCloudService::Record(424242, "not a change file") +
                                               FakeCloudService::Record(0, "not a database")),
         nullptr},
        {"noise", Fault::GarbageBody(), nullptr},
    };
    const double lastSync = b->driver->LastSyncDate();
    cloud.ClearRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->errors.clear();
        cloud.AddFault("/sync", c.fault);
        shared->SetIdle(endpoints, c.idleMs);
        b->driver->SyncNow();
        // The request ends in an error, or its answer was taken and an upload followed.
        ASSERT_TRUE(Pump([&] { return !b->errors.empty() || cloud.RequestCount("/upload") >= 1; }));
        shared->Set(endpoints);
        cloud.ReleaseHangs();
        if (c.message) {
            ASSERT_FALSE(b->errors.empty());
            EXPECT_EQ(b->errors.at(0).rfind(c.message, 0), 0u) << b->errors.at(0);
        }
        // Every request of "Sync now" ended and its handler ran; only the long poll runs.
        ASSERT_TRUE(Pump([&] { return b->driver->RequestsRunning() == 1 && rtl::PendingMainCalls() == 0; }));
        EXPECT_EQ(b->errors.size(), c.message ? 1u : 0u);
        EXPECT_EQ(Snapshot(b->db), before);
        EXPECT_EQ(b->driver->LastSyncDate(), lastSync) << "no sync time for a failed exchange";
        // Nothing that failed to merge stays in the sync folder.
        EXPECT_FALSE(rtl::FileExists(rtl::ToPath(b->driver->SyncFolder() + rtl::FromUtf8(dbId) + u".424242")));
        cloud.ClearRequests();
    }

    // Once the service behaves again both come into step.
    cloud.ClearFaults();
    a->AddAccount(u"Later");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return b->AccountName(id) == u"Kept"; }));
    ASSERT_TRUE(Pump([&] { return Snapshot(a->db) == Snapshot(b->db); }));
}

// A long poll that fails waits a growing delay before the next; so does one whose
// answer could not be taken in (it would come again at once).
void SyncThreadsCloud::ExpectBackoff(const Fault& fault)
{
    cloud.SetLongPollMs(0); // answered at once
    cloud.AddFault("/sync", fault, -1);
    auto a = Open();
    ASSERT_TRUE(Pump([&] { return a->driver->CloudFailures() == 1 && !a->driver->CloudSyncRunning(); }));
    auto requests = [&] { return cloud.RequestCount("/sync"); };
    // Requests start only on this thread: once none runs and no handler waits, none
    // starts before the next Tick.
    ASSERT_TRUE(Pump([&] { return a->Idle(); }));
    EXPECT_EQ(requests(), 1u);

    // Delays 1 s, 2 s, 4 s, 4 s: the cycle retries only when the delay has passed.
    const int64_t delays[] = {1000, 2000, 4000, 4000};
    for (size_t i = 0; i < std::size(delays); ++i) {
        SCOPED_TRACE(i);
        time.Clock().Advance(delays[i] - 1);
        a->driver->Tick();
        ASSERT_TRUE(Pump([&] { return a->Idle(); }));
        EXPECT_EQ(requests(), i + 1) << "not before the delay";
        time.Clock().Advance(1);
        a->driver->Tick();
        ASSERT_TRUE(Pump([&] { return a->driver->CloudFailures() == int(i + 2); }));
        EXPECT_EQ(requests(), i + 2);
    }
    EXPECT_EQ(a->driver->LastSyncDate(), 0);

    // Success resets the count and the long poll goes on.
    cloud.ClearFaults();
    cloud.SetLongPollMs(20000);
    time.Clock().Advance(4000);
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return a->driver->CloudSyncRunning() && cloud.Waiting() == 1; }));
    const std::string id = rtl::ToUtf8(kelbo::DatabaseIdText(a->db.header.databaseId));
    a->AddAccount(u"Sound change");
    ASSERT_EQ(a->db.WritePartialFile((a->dir / "change").u16string()), drDone);
    cloud.PutChange(kAccount, id, "home", 12345, a->dir.Read("change"));
    ASSERT_TRUE(Pump([&] { return a->driver->CloudFailures() == 0 && a->driver->CloudSyncRunning(); }));

    // A change file that is none comes back with every request: it waits too.
    ASSERT_TRUE(Pump([&] { return cloud.Waiting() == 1; }));
    cloud.ClearRequests();
    cloud.PutChange(kAccount, id, "home", 5, "x");
    ASSERT_TRUE(Pump([&] { return a->driver->CloudFailures() == 1 && !a->driver->CloudSyncRunning(); }));
    ASSERT_TRUE(Pump([&] { return a->Idle(); }));
    EXPECT_EQ(requests(), 0u) << "the long poll that brought it was sent before";
    a->driver->Stop();
}

TEST_F(SyncThreadsCloud, AFailingLongPollBacksOff) { ExpectBackoff(Fault::Status(500)); }

TEST_F(SyncThreadsCloud, ALongPollWhoseAnswerCannotBeMergedBacksOff)
{
    ExpectBackoff(Fault::GarbageBody(FakeCloudService::Record(7, "not a change file")));
}

TEST_F(SyncThreadsCloud, AServiceThatAnswersAtOnceIsAskedAFewTimesACycle)
{
    // Every long poll comes back at once with a copy this installation already holds.
    cloud.SetLongPollMs(0);
    cloud.AddFault("/sync", Fault::GarbageBody(FakeCloudService::Record(0, "the same copy")), -1);
    auto a = Open();
    ASSERT_TRUE(Pump([&] { return !a->driver->CloudSyncRunning() && a->Idle(); }));
    EXPECT_EQ(cloud.RequestCount("/sync"), 20u);
    EXPECT_EQ(a->driver->CloudFailures(), 0);
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return !a->driver->CloudSyncRunning() && a->Idle(); }));
    EXPECT_EQ(cloud.RequestCount("/sync"), 40u);
}

TEST_F(SyncThreadsCloud, AMergeWaitsWhileAnImportStepIsOpen)
{
    auto a = Open();
    auto b = Open();
    ASSERT_TRUE(Parked(2));

    // b's import preview holds its undo step open.
    b->driver->ImportStepOpened();
    const uint64_t serial = b->db.BeginUndoStep(kelbo::ukImport);
    const uint64_t received = a->AddAccount(u"From A");
    a->driver->Tick();
    // The change file arrives; its merge waits.
    ASSERT_TRUE(Pump([&] {
        std::vector<std::u16string> names;
        ListDatabaseFiles(b->driver->SyncFolder(), b->db.header.databaseId, names);
        return !names.empty() && b->Idle();
    }));
    EXPECT_FALSE(b->AccountName(received));
    const uint64_t imported = b->AddAccount(u"Imported", false); // the import commits inside its step
    EXPECT_TRUE(b->driver->Tick());
    EXPECT_FALSE(b->db.journal.empty()) << "the cycle writes nothing while the step is open";

    b->driver->ImportStepClosed();
    EXPECT_EQ(b->AccountName(received), u"From A");
    EXPECT_EQ(b->AccountName(imported), u"Imported");
    // The import is still one step of its own that can be reverted, and only it.
    EXPECT_TRUE(b->db.UndoStepOf(serial));
    EXPECT_FALSE(b->AccountName(imported));
    EXPECT_EQ(b->AccountName(received), u"From A");
    // The long poll goes on after the held handler ran.
    ASSERT_TRUE(Parked(2));
}

TEST_F(SyncThreadsCloud, NoHandlerRunsAfterStop)
{
    auto a = Open();
    ASSERT_TRUE(Parked(1));
    const Snapshot before(a->db);
    a->driver->Stop();
    EXPECT_FALSE(a->driver->CloudSyncRunning());
    // A change arrives at the service: nobody listens any more.
    cloud.PutChange(kAccount, rtl::ToUtf8(kelbo::DatabaseIdText(a->db.header.databaseId)), "home", 99, "x");
    // The cancelled long poll ends; once no request runs and no handler waits, nothing
    // can touch the database any more.
    ASSERT_TRUE(Pump([&] { return a->Idle(); }));
    EXPECT_EQ(Snapshot(a->db), before);
    EXPECT_EQ(a->driver->RequestsRunning(), 0u);

    // Destroying a driver with a request hanging at the service returns at once.
    ASSERT_TRUE(Pump([&] { return cloud.Waiting() == 0; }));
    cloud.AddFault("/sync", Fault::Hang());
    a->driver->SyncNow();
    ASSERT_TRUE(cloud.WaitForWaiting(1));
    a->driver.reset();
    EXPECT_EQ(cloud.Waiting(), 1u) << "the server still holds the request: the driver did not wait for it";
    rtl::DrainMainCalls();
    cloud.ReleaseHangs();
}

TEST_F(SyncThreadsCloud, TheTokenReachesNoFileButTheCredentialsFile)
{
    LogCapture log;
    // An older database that kept the token in string property 3.
    {
        TDataBase origin;
        ASSERT_EQ(origin.Open((originDir / "home.kbf").u16string()), drDone);
        ASSERT_TRUE(origin.Login(0));
        origin.SetStringProperty(3, rtl::FromUtf8(std::string("{ \"sync_token\": \"") + kToken +
                                                  "\", \"sync_account\": \"" + kAccount + "\" }"));
        ASSERT_EQ(origin.Save(), drDone);
    }
    auto a = Open(false); // linked by the token that came with the database
    auto b = Open(true);
    EXPECT_TRUE(a->driver->HasCloudToken());
    a->db.header.cloudBackup = 1;
    const uint64_t one = a->AddAccount(u"One");
    a->driver->Tick();
    a->driver->SyncNow();
    const std::string dbId = rtl::ToUtf8(kelbo::DatabaseIdText(a->db.header.databaseId));
    ASSERT_TRUE(Pump([&] {
        const auto stored = cloud.GetDatabase(kAccount, dbId);
        return b->AccountName(one).has_value() && stored && !stored->history.empty() && a->UploadFolderEmpty();
    }));
    ASSERT_EQ(a->db.Save(), drDone);
    ASSERT_EQ(b->db.Save(), drDone);

    for (Installation* inst : {a.get(), b.get()}) {
        EXPECT_EQ(FilesHolding(inst->dir.Path(), kToken), std::vector<std::string>{});
        EXPECT_EQ(inst->credentials->Get(kelbo::DatabaseCredentialsKey(inst->db.header.databaseId)).token,
                  rtl::FromUtf8(kToken));
        EXPECT_EQ(inst->db.GetStringProperty(3).find(u"CLOUD-SECRET"), std::u16string::npos);
    }
    const auto stored = cloud.GetDatabase(kAccount, dbId);
    ASSERT_TRUE(stored);
    ASSERT_FALSE(stored->history.empty());
    TempDir server;
    for (const auto& [number, bytes] : stored->changes)
        server.Write(std::to_string(number), bytes);
    server.Write("main", stored->history.back().bytes);
    EXPECT_EQ(FilesHolding(server.Path(), kToken), std::vector<std::string>{});
    const std::string logText = log.Bytes();
    EXPECT_FALSE(logText.empty()) << "the log was written (the token's move is noted)";
    EXPECT_EQ(logText.find(Utf16Bytes(kToken)), std::string::npos);
    EXPECT_EQ(logText.find(kToken), std::string::npos);
}

} // namespace cloud_threads_test
