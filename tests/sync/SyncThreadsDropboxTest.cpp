// Installations of one database kept in step through the fake Dropbox by the
// synchronisation driver: edits, deletions, concurrent edits, a rebuilt installation,
// compaction, names the driver refuses, faults, back-off, token renewal, where the
// tokens may be found, and the long poll as the service answers it (no change, its
// back-off, many polls while the window sleeps), rate limits, failed listings, batch
// deletes that fail in part, uploads above the size limit and an upload the service
// keeps refusing.
#include "services/DatabaseFiles.h"
#include "services/Logger.h"
#include "services/SharedHeaderConstants.h"
#include "sync/DropboxClient.h"
#include "sync/SyncFiles.h"
#include "tests/support/FakeDropbox.h"
#include "tests/support/FixedTime.h"
#include "tests/support/IdLanes.h"
#include "tests/sync/SyncInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace dropbox_threads_test {

using namespace testing_support;

namespace {

const char kEmail[] = "me@example.com";
const char kFolder[] = "/home.sync/"; // the folder as file paths start

class SyncThreadsDropbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        net::SetDefaultCaBundle(dropbox.CaBundlePath());
        dropbox.SetLongPollMs(20000);
        const kelbo::TEndpoint here{"127.0.0.1", dropbox.Port()};
        endpoints.dropboxApi = endpoints.dropboxContent = endpoints.dropboxNotify = endpoints.dropboxWeb = here;
        endpoints.dropboxAppKey = "kelbotestappkey";
        endpoints.connectTimeoutMs = kGuardMs;
        endpoints.idleTimeoutMs = kGuardMs;
        endpoints.longPollTimeoutMs = kGuardMs;
        endpoints.backoff = {1000, 4000};
        // Waits last a thousandth of their length here and at the service.
        dropbox.SetSecondMs(1);
        MakeOriginDatabase(originDir / "home.kbf");
    }

    // With shared endpoints (set) the installations read them at each request.
    std::unique_ptr<Installation> NewInstallation()
    {
        return std::make_unique<Installation>(originDir / "home.kbf",
                                              shared ? std::nullopt : std::optional(endpoints), pauses.Fn());
    }

    // An installation linked with a token of its own and opened; waits until its
    // first exchange ended and its long poll waits at the notification host.
    std::unique_ptr<Installation> Open(const std::string& token, bool waitForLongPoll = true,
                                       const std::string& email = kEmail)
    {
        dropbox.AddToken(token, email);
        auto inst = NewInstallation();
        EXPECT_TRUE(inst->driver->LinkDropbox(rtl::FromUtf8(email), rtl::FromUtf8(token), u""));
        const size_t waiting = dropbox.Waiting();
        inst->driver->DatabaseOpened();
        EXPECT_TRUE(Pump([&] { return !inst->driver->DropboxExchangeRunning() && inst->UploadFolderEmpty(); }));
        if (waitForLongPoll) {
            EXPECT_TRUE(LongPollWaits(*inst, waiting + 1));
        }
        return inst;
    }

    // The long poll of the installation waits at the service (by itself: no cycle runs).
    bool LongPollWaits(Installation& inst, size_t waiting)
    {
        const bool ok = Pump([&] { return inst.driver->LongPollRunning() && dropbox.Waiting() >= waiting; });
        EXPECT_TRUE(ok) << "long poll running " << inst.driver->LongPollRunning() << ", failures "
                        << inst.driver->LongPollFailures() << ", waiting " << dropbox.Waiting();
        return ok;
    }

    std::string Remote(const Installation& inst, uint64_t number) const
    {
        return kFolder + rtl::ToUtf8(kelbo::ChangeFileName(inst.db.header.databaseId, number));
    }

    FixedTime time{2024, 3, 15, 10};
    ShortPauses pauses;
    FakeDropbox dropbox;
    TempDir originDir;
    kelbo::TSyncEndpoints endpoints;
    std::optional<SharedEndpoints> shared;
};

} // namespace

TEST_F(SyncThreadsDropbox, EditsDeletionsAndConcurrentEditsTravel)
{
    auto a = Open("tok-a");
    // The first exchange found no full copy and put one there.
    EXPECT_FALSE(dropbox.FileRev(kEmail, "/home.sync/main").empty());
    EXPECT_EQ(a->settings->ReadString(kelbo::DatabaseIdText(a->db.header.databaseId), kKeyDropboxFileRev, u""),
              rtl::FromUtf8(dropbox.FileRev(kEmail, "/home.sync/main")));
    auto b = Open("tok-b");

    ExpectEditsTravel(*a, *b, [] { return true; });
}

// Two installations add an account at the same moment and draw the same id. The one
// that has not sent its own yet when the other's change file or full copy arrives
// gives its account a fresh id before it takes the other's in, and sends it under
// that id: both accounts reach both installations.
TEST_F(SyncThreadsDropbox, AccountsOfOneIdFromTwoInstallationsBothTravel)
{
    struct Way {
        const char* name;
        std::function<void(Installation&)> send;
    } ways[] = {
        {"a change file", [](Installation& inst) { inst.driver->Tick(); }},
        {"a full copy", [](Installation& inst) { inst.driver->SyncNow(); }},
    };
    const auto addAccount = [](Installation& inst, const std::u16string& name) {
        // Both draw the same lane of ids, as two installations do once in many pairs.
        testing_support::TIdLanes::DrawAgain(inst.db);
        rtl::RandSeed(4242);
        kelbo::TAccount account;
        account.name = name;
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(account);
        inst.db.BeginUndoStep(kelbo::ukAdd);
        return inst.db.AddEntry(e, 0, kelbo::CurrentStamp());
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A Dropbox account of their own, so that each pair starts from an empty folder.
        const std::string email = "pair" + std::to_string(++n) + "@example.com";
        auto a = Open("tok-a" + std::to_string(n), true, email);
        auto b = Open("tok-b" + std::to_string(n), true, email);
        const uint64_t mine = addAccount(*a, u"Account of A");
        const uint64_t theirs = addAccount(*b, u"Account of B");
        ASSERT_EQ(mine, theirs) << "both installations issued the same id";
        way.send(*a);
        const auto named = [](Installation& inst, const std::u16string& name) {
            std::vector<uint64_t> ids;
            for (const auto& [id, entry] : inst.db.PartitionEntries(kelbo::kPartDirectories))
                if (inst.AccountName(id) == name)
                    ids.push_back(id);
            return ids;
        };
        ASSERT_TRUE(Pump([&] { return named(*b, u"Account of A").size() == 1; }));
        EXPECT_EQ(b->AccountName(mine), u"Account of A");
        const std::vector<uint64_t> renamed = named(*b, u"Account of B");
        ASSERT_EQ(renamed.size(), 1u) << "the second installation's own account is kept";
        EXPECT_NE(renamed[0], mine);
        b->driver->Tick();
        ASSERT_TRUE(Pump([&] { return a->AccountName(renamed[0]) == u"Account of B"; })) << "under its new id";
        EXPECT_EQ(a->AccountName(mine), u"Account of A");
        ASSERT_TRUE(Pump([&] { return Snapshot(a->db) == Snapshot(b->db); }));
        EXPECT_TRUE(a->errors.empty());
        EXPECT_TRUE(b->errors.empty());
    }
}

TEST_F(SyncThreadsDropbox, AFullCopyPlusChangeFilesRebuildsAThirdInstallation)
{
    auto a = Open("tok-a");
    const uint64_t first = a->AddAccount(u"One");
    a->driver->Tick();
    // "Sync now" writes a fresh full copy; later changes go as change files.
    a->driver->SyncNow();
    ASSERT_TRUE(Pump([&] { return !a->driver->DropboxExchangeRunning() && a->UploadFolderEmpty(); }));
    const uint64_t second = a->AddAccount(u"Two");
    a->RemoveAccount(first);
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return a->UploadFolderEmpty(); }));

    auto c = Open("tok-c");
    ASSERT_TRUE(Pump([&] { return c->AccountName(second).has_value() && c->Removed(first); }));
    EXPECT_EQ(Snapshot(c->db), Snapshot(a->db));
    // The downloaded full copy is not kept; the change files are.
    EXPECT_FALSE(rtl::FileExists(rtl::ToPath(c->driver->SyncFolder() + u"main")));
    std::vector<std::u16string> names;
    ListDatabaseFiles(c->driver->SyncFolder(), c->db.header.databaseId, names);
    EXPECT_GE(names.size(), 2u);
}

TEST_F(SyncThreadsDropbox, CompactionDeletesRemoteChangeFilesOnlyAfterTheFullCopyArrived)
{
    // Linked but not opened through the driver: no long poll, only the cycle acts.
    dropbox.AddToken("tok-a", kEmail);
    auto a = NewInstallation();
    a->driver->LinkDropbox(rtl::FromUtf8(kEmail), u"tok-a", u"");
    const uint64_t id = a->db.header.databaseId;
    const std::u16string sync = a->driver->SyncFolder();
    for (uint64_t n = 1; n <= 170; ++n) {
        ASSERT_TRUE(rtl::WriteFileAtomic(rtl::ToPath(sync + kelbo::ChangeFileName(id, n)), {'o', 'l', 'd'}));
        dropbox.PutFile(kEmail, Remote(*a, n), "old");
    }
    auto listed = [&] {
        std::vector<std::u16string> names;
        ListDatabaseFiles(sync, id, names);
        return names;
    };
    ASSERT_EQ(listed().size(), 170u);

    // The uploads meet server errors and wait to be sent again: the remote change
    // files stay until the full copy that holds them arrived.
    pauses.Hold();
    dropbox.AddFault("/2/files/upload", Fault::Status(500), 2);
    a->AddAccount(u"Compacted");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return dropbox.RequestCount("/2/files/upload") == 1 && pauses.Waiting() == 1; }));
    EXPECT_EQ(listed().size(), 56u) << "the 55 newest and the new change file";
    EXPECT_EQ(dropbox.RequestCount("/2/files/delete_batch"), 0u);
    EXPECT_TRUE(dropbox.FileBytes(kEmail, Remote(*a, 1)));
    EXPECT_TRUE(rtl::FileExists(rtl::ToPath(a->driver->UploadFolder() + u"main")));

    // Without another edit the uploads go through, and then the old files go, also
    // when the service refuses some of them at first (too many write operations).
    const std::string mainBefore = dropbox.FileRev(kEmail, "/home.sync/main");
    dropbox.FailDeleteEntries(3);
    pauses.Release();
    ASSERT_TRUE(Pump([&] { return dropbox.RequestCount("/2/files/delete_batch") == 2 && a->Idle(); }));
    EXPECT_NE(dropbox.FileRev(kEmail, "/home.sync/main"), mainBefore);
    EXPECT_FALSE(dropbox.FileBytes(kEmail, Remote(*a, 1)));
    EXPECT_FALSE(dropbox.FileBytes(kEmail, Remote(*a, 2))) << "refused at first, deleted the second time";
    EXPECT_FALSE(dropbox.FileBytes(kEmail, Remote(*a, 115)));
    EXPECT_TRUE(dropbox.FileBytes(kEmail, Remote(*a, 116)));
    EXPECT_TRUE(a->UploadFolderEmpty());
    EXPECT_EQ(dropbox.RequestCount("/2/files/upload"), 4u) << "two refused, then the change file and the full copy";
}

TEST_F(SyncThreadsDropbox, NamesThatAreNoFilesOfTheDatabaseAreNotFetched)
{
    auto a = Open("tok-a");
    const std::string id = rtl::ToUtf8(kelbo::DatabaseIdText(a->db.header.databaseId));
    for (const std::string& name : {std::string("notes.txt"), std::string("78.5"), id + ".5.part", id + ".x5",
                                    id + ".0", std::string("main.kbf"), std::string("..")})
        dropbox.PutFile(kEmail, kFolder + name, "whatever");
    // Synchronisation off: no long poll, only "Sync now" lists.
    a->driver->Stop();
    a->db.header.autoSync = 0;
    const size_t before = dropbox.RequestCount("/2/files/download");
    a->driver->SyncNow();
    ASSERT_TRUE(Pump([&] { return !a->driver->DropboxExchangeRunning() && a->UploadFolderEmpty() && a->Idle(); }));
    // Only the full copy (asked for by "Sync now") was downloaded.
    EXPECT_EQ(dropbox.RequestCount("/2/files/download"), before + 1);
    for (const auto& e : rtl::ListDirectory(rtl::ToPath(a->driver->SyncFolder())))
        EXPECT_TRUE(e.name == u"upload" || e.name == u"home.kbf" || kelbo::ChangeNumberOf(e.name, a->db.header.databaseId))
            << rtl::ToUtf8(e.name);
    EXPECT_TRUE(a->errors.empty());
}

TEST_F(SyncThreadsDropbox, FaultsLeaveTheDatabaseIntactAndAreReportedForSyncNow)
{
    shared.emplace(endpoints);
    auto a = Open("tok-a");
    const uint64_t kept = a->AddAccount(u"Kept");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return a->UploadFolderEmpty(); }));
    auto b = Open("tok-b");
    ASSERT_TRUE(Pump([&] { return b->AccountName(kept).has_value(); }));
    // Synchronisation off: no long poll, only "Sync now" lists.
    for (Installation* inst : {a.get(), b.get()}) {
        inst->driver->Stop();
        inst->db.header.autoSync = 0;
    }
    const Snapshot before(b->db);

    struct Case {
        const char* name;
        const char* path;
        Fault fault;
        const char* message;
        int times = 1;
        int idleMs = kGuardMs; // the time-out of the exchange's requests
    };
    // Only the hung listing runs while its short time-out is in force: the server
    // never answers it, so the time-out is certain to end it, however busy the machine.
    const Case cases[] = {
        {"hung listing", "/2/files/list_folder", Fault::Hang(), "Synchronization failed (-5)\n\nCan't establish", 1,
         600},
        {"dropped listing", "/2/files/list_folder", Fault::DropBeforeReply(), "Synchronization failed (-5)"},
        {"listing not HTTP", "/2/files/list_folder", Fault::GarbageReply(), "Synchronization failed (-5)"},
        {"listing refused", "/2/files/list_folder", Fault::Status(400, "oops"), "Synchronization failed (-6)\n\noops"},
        {"listing refused again and again", "/2/files/list_folder", Fault::Status(500, "down"),
         "Synchronization failed (-6)\n\ndown", -1},
        {"a server error that passes is not reported", "/2/files/list_folder", Fault::Status(503), nullptr, 2},
        {"dropped download", "/2/files/download", Fault::DropMidBody(3), "Synchronization failed (-5)"},
        {"garbage download", "/2/files/download", Fault::GarbageBody(), "Synchronization failed (-1)"},
        {"a listing of names that are no files here", "/2/files/list_folder",
         Fault::GarbageBody("{\"entries\": [{\".tag\": \"file\", \"name\": \"../../evil\", \"rev\": \"1\"}]}"),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation::Step(); // a sync time recorded now would differ
        const double lastSync = b->driver->LastSyncDate();
        b->errors.clear();
        dropbox.AddFault(c.path, c.fault, c.times);
        shared->SetIdle(endpoints, c.idleMs);
        b->driver->SyncNow();
        ASSERT_TRUE(Pump([&] { return !b->driver->DropboxExchangeRunning(); }));
        shared->Set(endpoints);
        dropbox.ReleaseHangs();
        dropbox.ClearFaults();
        EXPECT_EQ(Snapshot(b->db), before);
        if (c.message) {
            ASSERT_EQ(b->errors.size(), 1u);
            EXPECT_EQ(b->errors[0].rfind(c.message, 0), 0u) << b->errors[0];
            EXPECT_EQ(b->driver->LastSyncDate(), lastSync) << "no sync time for a failed exchange";
        } else {
            EXPECT_TRUE(b->errors.empty()) << b->errors[0];
        }
        EXPECT_FALSE(rtl::FileExists(b->dir / "evil"));
        EXPECT_FALSE(rtl::FileExists(b->dir / "cache" / "evil"));
        ASSERT_TRUE(Pump([&] { return b->Idle(); }));
    }

    // A change file that is none: reported, not kept, fetched again next time.
    dropbox.PutFile(kEmail, Remote(*b, 999), "not a change file");
    for (int round = 0; round < 2; ++round) {
        b->errors.clear();
        b->driver->SyncNow();
        ASSERT_TRUE(Pump([&] { return !b->driver->DropboxExchangeRunning() && b->Idle(); }));
        ASSERT_EQ(b->errors.size(), 1u);
        EXPECT_EQ(b->errors[0].rfind("Synchronization failed (-1)", 0), 0u) << b->errors[0];
        EXPECT_FALSE(rtl::FileExists(rtl::ToPath(b->driver->SyncFolder() +
                                                 kelbo::ChangeFileName(b->db.header.databaseId, 999))));
    }
    EXPECT_EQ(Snapshot(b->db), before);
}

TEST_F(SyncThreadsDropbox, ARefusedTokenBacksOffAndARenewedOneIsStored)
{
    // A token the service does not know: every listing fails; the next one waits a
    // growing delay, without any cycle.
    auto a = NewInstallation();
    a->driver->LinkDropbox(rtl::FromUtf8(kEmail), u"unknown-token", u"");
    a->driver->DatabaseOpened();
    auto listings = [&] { return dropbox.RequestCount("/2/files/list_folder"); };
    ASSERT_TRUE(Pump([&] { return listings() >= 5; }));
    const std::vector<int64_t> waits = pauses.Waits();
    ASSERT_GE(waits.size(), 4u);
    EXPECT_EQ(std::vector<int64_t>(waits.begin(), waits.begin() + 4), (std::vector<int64_t>{1000, 2000, 4000, 4000}));
    EXPECT_EQ(dropbox.RequestCount("/2/files/list_folder/get_latest_cursor"), 0u)
        << "no wait starts from a cursor that skips what changed";
    EXPECT_TRUE(a->errors.empty()) << "automatic synchronisation fails silently";

    // A short-lived token with its refresh token: renewed once it expires, and kept.
    const std::string verifier = "verifier-verifier-verifier-verifier-verifier";
    auto exchange = std::make_shared<Dropbox::TGetTokenThread>();
    exchange->Host = {{"127.0.0.1", dropbox.Port()}, kGuardMs, kGuardMs};
    exchange->Code = dropbox.IssueCode(kEmail, Dropbox::PkceChallenge(verifier));
    exchange->AppKey = "kelbotestappkey";
    exchange->Verifier = verifier;
    RunRequest(*exchange);
    ASSERT_EQ(exchange->Result, 0);
    a->driver->LinkDropbox(rtl::FromUtf8(kEmail), rtl::FromUtf8(exchange->Text), rtl::FromUtf8(exchange->RefreshToken));
    dropbox.ExpireToken(exchange->Text);
    a->driver->SettingsChanged();
    a->driver->SyncNow();
    ASSERT_TRUE(Pump([&] { return !a->driver->DropboxExchangeRunning() && a->UploadFolderEmpty(); }));
    // The folder exists now (the full copy made it): the long poll runs.
    ASSERT_TRUE(LongPollWaits(*a, 1));
    const kelbo::TStoredCredentials renewed = a->driver->Credentials();
    EXPECT_NE(renewed.token, rtl::FromUtf8(exchange->Text));
    EXPECT_FALSE(renewed.token.empty());
    EXPECT_EQ(renewed.refreshToken, rtl::FromUtf8(exchange->RefreshToken));
    EXPECT_TRUE(a->errors.empty()) << (a->errors.empty() ? "" : a->errors[0]);
}

TEST_F(SyncThreadsDropbox, TheTokensReachNoFileButTheCredentialsFiles)
{
    LogCapture log;
    const std::string tokens[] = {"DROPBOX-SECRET-A-0123456789", "DROPBOX-SECRET-B-0123456789"};
    auto a = Open(tokens[0]);
    auto b = Open(tokens[1]);
    const uint64_t id = a->AddAccount(u"One");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return b->AccountName(id).has_value(); }));
    a->driver->SyncNow();
    ASSERT_TRUE(Pump([&] { return !a->driver->DropboxExchangeRunning() && a->UploadFolderEmpty(); }));
    ASSERT_EQ(a->db.Save(), drDone);
    ASSERT_EQ(b->db.Save(), drDone);

    TempDir server;
    for (const std::string& path : dropbox.Paths(kEmail))
        server.Write(path.substr(1), *dropbox.FileBytes(kEmail, path));
    EXPECT_FALSE(dropbox.Paths(kEmail).empty());
    const Installation* installations[] = {a.get(), b.get()};
    for (int i = 0; i < 2; ++i) {
        for (const std::string& token : tokens) {
            EXPECT_EQ(FilesHolding(installations[i]->dir.Path(), token), std::vector<std::string>{});
            EXPECT_EQ(FilesHolding(server.Path(), token), std::vector<std::string>{});
            EXPECT_EQ(log.Bytes().find(Utf16Bytes(token)), std::string::npos);
            EXPECT_EQ(log.Bytes().find(token), std::string::npos);
        }
        EXPECT_EQ(installations[i]->credentials->Get(kelbo::DatabaseCredentialsKey(a->db.header.databaseId)).token,
                  rtl::FromUtf8(tokens[i]));
    }
}

TEST_F(SyncThreadsDropbox, ALongPollThatSaysNoChangeListsNothing)
{
    dropbox.SetLongPollMs(20);
    auto a = Open("tok-a");
    const size_t listings = dropbox.RequestCount("/2/files/list_folder");
    const size_t downloads = dropbox.RequestCount("/2/files/download");
    const size_t polls = dropbox.LongPolls();
    ASSERT_TRUE(Pump([&] { return dropbox.LongPolls() >= polls + 5; }));
    EXPECT_EQ(dropbox.RequestCount("/2/files/list_folder"), listings);
    EXPECT_EQ(dropbox.RequestCount("/2/files/list_folder/continue"), 0u);
    EXPECT_EQ(dropbox.RequestCount("/2/files/download"), downloads);
    EXPECT_EQ(dropbox.RequestCount("/2/files/list_folder/get_latest_cursor"), 0u);
    // Each wait after a quiet answer keeps at least the first back-off step from the one before.
    const std::vector<int64_t> waits = pauses.Waits();
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(*std::min_element(waits.begin(), waits.end()), endpoints.backoff.firstMs);
}

TEST_F(SyncThreadsDropbox, TheBackoffTheServiceAsksForIsRespected)
{
    dropbox.SetLongPollMs(20);
    dropbox.SetLongPollBackoff(30);
    auto a = Open("tok-a");
    auto b = Open("tok-b");
    const size_t polls = dropbox.LongPolls();
    ASSERT_TRUE(Pump([&] { return dropbox.LongPolls() >= polls + 6; }));
    EXPECT_EQ(dropbox.BackoffViolations(), 0u);
    const std::vector<int64_t> waits = pauses.Waits();
    EXPECT_GE(std::count(waits.begin(), waits.end(), 30000), 4) << "each next wait waits the 30 seconds asked for";
    // A change still arrives; the listing it wakes is followed by a wait that keeps the back-off.
    const uint64_t id = a->AddAccount(u"Patient");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return b->AccountName(id).has_value(); }));
    const size_t after = dropbox.LongPolls();
    ASSERT_TRUE(Pump([&] { return dropbox.LongPolls() >= after + 4; }));
    EXPECT_EQ(dropbox.BackoffViolations(), 0u);
}

TEST_F(SyncThreadsDropbox, ManyPollsWithoutTheCycleStillDeliverARemoteChange)
{
    // The receiving window is inactive: its cycle never runs, its long polls go on.
    dropbox.SetLongPollMs(5);
    auto a = Open("tok-a");
    auto b = Open("tok-b");
    const size_t polls = dropbox.LongPolls();
    ASSERT_TRUE(Pump([&] { return dropbox.LongPolls() >= polls + 50; }));
    const uint64_t id = a->AddAccount(u"While b sleeps");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return b->AccountName(id) == u"While b sleeps"; }));
    EXPECT_TRUE(b->driver->LongPollRunning() || b->driver->DropboxExchangeRunning());
}

TEST_F(SyncThreadsDropbox, ARateLimitedChangeFileUploadArrivesWithoutAnotherEdit)
{
    auto a = Open("tok-a");
    auto b = Open("tok-b");
    struct Case {
        const char* name;
        int times;
        bool header;
        const char* reason;
    };
    const Case cases[] = {
        {"Retry-After", 2, true, "too_many_requests"},
        {"retry_after in the JSON error", 1, false, "too_many_write_operations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t limited = dropbox.RateLimited();
        dropbox.RateLimit("/2/files/upload", c.times, 7, c.header, c.reason);
        const uint64_t id = a->AddAccount(rtl::FromUtf8(c.name));
        a->driver->Tick(); // the only cycle with this change
        ASSERT_TRUE(Pump([&] { return b->AccountName(id).has_value(); }));
        EXPECT_EQ(dropbox.RateLimited(), limited + static_cast<size_t>(c.times));
        ASSERT_TRUE(Pump([&] { return a->UploadFolderEmpty(); }));
        const std::vector<int64_t> waits = pauses.Waits();
        EXPECT_NE(std::find(waits.begin(), waits.end(), 7000), waits.end()) << "the wait the service named";
    }
    EXPECT_TRUE(a->errors.empty());
}

TEST_F(SyncThreadsDropbox, EditsTravelWhenTheServiceRefusesOverlappingWrites)
{
    auto a = Open("tok-a");
    auto b = Open("tok-b");
    // Writes and identical listings that meet are refused (429) and sent again.
    dropbox.SetConcurrencyLimits(true, 20);
    ExpectEditsTravel(*a, *b, [] { return true; });
    EXPECT_EQ(dropbox.BackoffViolations(), 0u);
}

TEST_F(SyncThreadsDropbox, AFailedListingResumesFromTheLastGoodCursorAndMissesNothing)
{
    auto a = Open("tok-a");
    // The other installation is linked but not opened: only its cycle sends changes,
    // so every listing the service sees is a's.
    dropbox.AddToken("tok-b", kEmail);
    auto b = NewInstallation();
    b->driver->LinkDropbox(rtl::FromUtf8(kEmail), u"tok-b", u"");
    const size_t listings = dropbox.RequestCount("/2/files/list_folder");

    // The listing the change wakes fails (a refusal, not sent again by the request).
    dropbox.AddFault("/2/files/list_folder", Fault::Status(400, "refused"));
    const uint64_t id = b->AddAccount(u"Not to be missed");
    b->driver->Tick();
    // The next wait starts from the cursor before the change: the service reports it
    // again at once and the folder is listed anew.
    ASSERT_TRUE(Pump([&] { return a->AccountName(id).has_value(); }));
    EXPECT_EQ(dropbox.RequestCount("/2/files/list_folder"), listings + 2);
    EXPECT_EQ(dropbox.RequestCount("/2/files/list_folder/get_latest_cursor"), 0u);
    EXPECT_TRUE(a->errors.empty()) << "automatic synchronisation fails silently";
    ASSERT_TRUE(LongPollWaits(*a, 1));

    // A cursor the service reset: the folder is listed anew, and a later change arrives.
    dropbox.RateLimit("/2/files/list_folder/longpoll", 0, 0);
    const uint64_t later = b->AddAccount(u"After the reset");
    dropbox.AddFault("/2/files/list_folder/longpoll", Fault::Status(409, "{\"error_summary\": \"reset/..\", "
                                                                         "\"error\": {\".tag\": \"reset\"}}",
                                                                  "application/json"));
    b->driver->Tick();
    ASSERT_TRUE(Pump([&] { return a->AccountName(later).has_value(); }));
}

TEST_F(SyncThreadsDropbox, AFullCopyAboveTheUploadLimitTravelsInASession)
{
    endpoints.dropboxUploadLimitBytes = 400;
    dropbox.SetUploadLimit(400);
    auto a = Open("tok-a");
    const std::string main = *dropbox.FileBytes(kEmail, "/home.sync/main");
    ASSERT_GT(main.size(), 3 * 400u) << "start, appends and finish";
    EXPECT_EQ(dropbox.RequestCount("/2/files/upload"), 0u) << "the full copy never went in one request";
    EXPECT_GE(dropbox.RequestCount("/2/files/upload_session/finish"), 1u);
    EXPECT_GE(dropbox.RequestCount("/2/files/upload_session/start"), 1u);
    for (const FakeRequest& rq : dropbox.Requests())
        EXPECT_LE(rq.body.size(), 400u) << rq.path;
    EXPECT_EQ(a->settings->ReadString(kelbo::DatabaseIdText(a->db.header.databaseId), kKeyDropboxFileRev, u""),
              rtl::FromUtf8(dropbox.FileRev(kEmail, "/home.sync/main")));

    // A new installation takes the full copy and the changes from there.
    const uint64_t id = a->AddAccount(u"Big");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return a->UploadFolderEmpty(); }));
    a->driver->SyncNow();
    ASSERT_TRUE(Pump([&] { return !a->driver->DropboxExchangeRunning() && a->UploadFolderEmpty(); }));
    auto c = Open("tok-c");
    ASSERT_TRUE(Pump([&] { return c->AccountName(id).has_value(); }));
    EXPECT_EQ(Snapshot(c->db), Snapshot(a->db));
}

TEST_F(SyncThreadsDropbox, AChangeFileThatCannotBeMergedIsNotListedAgainAndAgain)
{
    dropbox.SetLongPollMs(20);
    auto a = Open("tok-a");
    const size_t downloads = dropbox.RequestCount("/2/files/download");
    dropbox.PutFile(kEmail, Remote(*a, 999), "not a change file");
    ASSERT_TRUE(Pump([&] { return dropbox.RequestCount("/2/files/download") == downloads + 1; }));
    const size_t listings = dropbox.RequestCount("/2/files/list_folder");
    const size_t polls = dropbox.LongPolls();
    ASSERT_TRUE(Pump([&] { return dropbox.LongPolls() >= polls + 5; }));
    EXPECT_EQ(dropbox.RequestCount("/2/files/list_folder"), listings) << "the wait goes on from the new state";
    EXPECT_EQ(dropbox.RequestCount("/2/files/download"), downloads + 1);
    EXPECT_FALSE(rtl::FileExists(rtl::ToPath(a->driver->SyncFolder() + kelbo::ChangeFileName(a->db.header.databaseId, 999))));
    EXPECT_TRUE(a->errors.empty());
}


TEST_F(SyncThreadsDropbox, AnUploadTheServiceKeepsRefusingHoldsUpNoOtherAndIsKeptUntilItArrives)
{
    LogCapture log;
    auto a = Open("tok-a");
    auto b = Open("tok-b");
    // A change file first in the queue whose uploads the service refuses with 503 again
    // and again, and the change file of a later edit behind it.
    const uint64_t stuck = a->AddAccount(u"Stuck");
    const std::u16string stuckFile = a->driver->UploadFolder() + kelbo::ChangeFileName(a->db.header.databaseId, 1);
    ASSERT_EQ(a->db.WritePartialFile(stuckFile), drDone);
    dropbox.RefuseUploads(Remote(*a, 1), 503);
    const uint64_t behind = a->AddAccount(u"Behind");
    a->driver->Tick(); // the only cycle with these changes

    ASSERT_TRUE(Pump([&] { return b->AccountName(behind).has_value(); })) << "the upload behind it went";
    const std::string reported = Utf16Bytes(rtl::ToUtf8(kelbo::ChangeFileName(a->db.header.databaseId, 1)) +
                                            " could not be uploaded to Dropbox (-7); it is kept and sent again later.");
    ASSERT_TRUE(Pump([&] { return log.Bytes().find(reported) != std::string::npos; })) << "logged";
    EXPECT_EQ(log.Bytes().find(reported), log.Bytes().rfind(reported)) << "once while the refusals go on";
    EXPECT_GE(dropbox.RefusedUploads(), 3u * 4u) << "sent again after each refused round";
    EXPECT_TRUE(rtl::FileExists(rtl::ToPath(stuckFile))) << "kept until it is uploaded";
    EXPECT_FALSE(dropbox.FileBytes(kEmail, Remote(*a, 1)));
    EXPECT_FALSE(b->AccountName(stuck).has_value());
    EXPECT_TRUE(a->errors.empty());

    // The service takes it again: it arrives without another edit and leaves the folder.
    dropbox.RefuseUploads(Remote(*a, 1), 0);
    ASSERT_TRUE(Pump([&] { return b->AccountName(stuck) == u"Stuck" && a->UploadFolderEmpty(); }));
    EXPECT_TRUE(dropbox.FileBytes(kEmail, Remote(*a, 1)));
    EXPECT_TRUE(a->errors.empty());
}

} // namespace dropbox_threads_test
