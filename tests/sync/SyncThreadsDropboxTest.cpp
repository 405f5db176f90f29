// Installations of one database kept in step through the fake Dropbox by the
// synchronisation driver: edits, deletions, concurrent edits, a rebuilt installation,
// compaction, names the driver refuses, faults, back-off, token renewal, and where
// the tokens may be found.
#include "services/DatabaseFiles.h"
#include "services/Logger.h"
#include "services/SharedHeaderConstants.h"
#include "sync/DropboxClient.h"
#include "sync/SyncFiles.h"
#include "tests/support/FakeDropbox.h"
#include "tests/support/FixedTime.h"
#include "tests/sync/SyncInstallation.h"

#include <gtest/gtest.h>

namespace dropbox_threads_test {

using namespace testing_support;

namespace {

const char kEmail[] = "me@example.com";
const char kFolder[] = "/home.sync/";

class SyncThreadsDropbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        net::SetDefaultCaBundle(dropbox.CaBundlePath());
        dropbox.SetLongPollMs(20000);
        const kelbo::TEndpoint here{"127.0.0.1", dropbox.Port()};
        endpoints.dropboxApi = endpoints.dropboxContent = endpoints.dropboxNotify = endpoints.dropboxWeb = here;
        endpoints.dropboxAppKey = "kelbotestappkey";
        endpoints.connectTimeoutMs = 3000;
        endpoints.idleTimeoutMs = 5000;
        endpoints.longPollTimeoutMs = 30000;
        endpoints.backoff = {1000, 4000};
        MakeOriginDatabase(originDir / "home.kbf");
    }

    // An installation linked with a token of its own and opened; waits until its
    // first exchange ended and its long poll waits at the notification host.
    std::unique_ptr<Installation> Open(const std::string& token, bool waitForLongPoll = true)
    {
        dropbox.AddToken(token, kEmail);
        auto inst = std::make_unique<Installation>(originDir / "home.kbf", endpoints);
        EXPECT_TRUE(inst->driver->LinkDropbox(rtl::FromUtf8(kEmail), rtl::FromUtf8(token), u""));
        const size_t waiting = dropbox.Waiting();
        inst->driver->DatabaseOpened();
        EXPECT_TRUE(Pump([&] { return !inst->driver->DropboxExchangeRunning() && inst->UploadFolderEmpty(); }));
        if (waitForLongPoll) {
            EXPECT_TRUE(LongPollWaits(*inst, waiting + 1));
        }
        return inst;
    }

    // The long poll of the installation waits at the service (restarted after its
    // delay when a cursor request found no folder yet).
    bool LongPollWaits(Installation& inst, size_t waiting)
    {
        const bool ok = Pump([&] {
            if (!inst.driver->LongPollRunning() && inst.driver->LongPollFailures() > 0) {
                time.Clock().Advance(endpoints.backoff.maxMs);
                inst.driver->Tick();
            }
            return inst.driver->LongPollRunning() && dropbox.Waiting() >= waiting;
        });
        EXPECT_TRUE(ok) << "long poll running " << inst.driver->LongPollRunning() << ", failures "
                        << inst.driver->LongPollFailures() << ", waiting " << dropbox.Waiting();
        return ok;
    }

    std::string Remote(const Installation& inst, uint64_t number) const
    {
        return kFolder + rtl::ToUtf8(kelbo::ChangeFileName(inst.db.header.databaseId, number));
    }

    FixedTime time{2024, 3, 15, 10};
    FakeDropbox dropbox;
    TempDir originDir;
    kelbo::TSyncEndpoints endpoints;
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
    auto a = std::make_unique<Installation>(originDir / "home.kbf", endpoints);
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

    // The full copy's upload fails: the remote change files stay.
    const size_t uploads = dropbox.RequestCount("/2/files/upload");
    dropbox.AddFault("/2/files/upload", Fault::Status(500), 2);
    a->AddAccount(u"Compacted");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return dropbox.RequestCount("/2/files/upload") == uploads + 2 && a->Idle(); }));
    EXPECT_EQ(listed().size(), 56u) << "the 55 newest and the new change file";
    EXPECT_EQ(dropbox.RequestCount("/2/files/delete_batch"), 0u);
    EXPECT_TRUE(dropbox.FileBytes(kEmail, Remote(*a, 1)));
    EXPECT_TRUE(rtl::FileExists(rtl::ToPath(a->driver->UploadFolder() + u"main")));

    // With the next cycle the full copy arrives, and then the old files go.
    const std::string mainBefore = dropbox.FileRev(kEmail, "/home.sync/main");
    a->AddAccount(u"Next");
    a->driver->Tick();
    ASSERT_TRUE(Pump([&] { return dropbox.RequestCount("/2/files/delete_batch") == 1 && a->Idle(); }));
    EXPECT_NE(dropbox.FileRev(kEmail, "/home.sync/main"), mainBefore);
    EXPECT_FALSE(dropbox.FileBytes(kEmail, Remote(*a, 1)));
    EXPECT_FALSE(dropbox.FileBytes(kEmail, Remote(*a, 115)));
    EXPECT_TRUE(dropbox.FileBytes(kEmail, Remote(*a, 116)));
    EXPECT_TRUE(a->UploadFolderEmpty());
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
    endpoints.idleTimeoutMs = 600;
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
    };
    const Case cases[] = {
        {"hung listing", "/2/files/list_folder", Fault::Hang(), "Synchronization failed (-5)\n\nCan't establish"},
        {"dropped listing", "/2/files/list_folder", Fault::DropBeforeReply(), "Synchronization failed (-5)"},
        {"listing not HTTP", "/2/files/list_folder", Fault::GarbageReply(), "Synchronization failed (-5)"},
        {"listing refused", "/2/files/list_folder", Fault::Status(500, "oops"), "Synchronization failed (-6)\n\noops"},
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
        dropbox.AddFault(c.path, c.fault);
        b->driver->SyncNow();
        ASSERT_TRUE(Pump([&] { return !b->driver->DropboxExchangeRunning(); }, 10000));
        dropbox.ReleaseHangs();
        dropbox.ClearFaults();
        EXPECT_EQ(Snapshot(b->db), before);
        if (c.message) {
            ASSERT_EQ(b->errors.size(), 1u);
            EXPECT_EQ(b->errors[0].rfind(c.message, 0), 0u) << b->errors[0];
            EXPECT_EQ(b->driver->LastSyncDate(), lastSync) << "no sync time for a failed exchange";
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
    // A token the service does not know: every long poll fails; the next waits.
    auto a = std::make_unique<Installation>(originDir / "home.kbf", endpoints);
    a->driver->LinkDropbox(rtl::FromUtf8(kEmail), u"unknown-token", u"");
    a->driver->DatabaseOpened();
    ASSERT_TRUE(Pump([&] { return a->driver->LongPollFailures() == 1 && a->Idle(); }));
    auto cursors = [&] { return dropbox.RequestCount("/2/files/list_folder/get_latest_cursor"); };
    EXPECT_EQ(cursors(), 1u);
    for (int64_t delay : {1000, 2000, 4000, 4000}) {
        const size_t sent = cursors();
        time.Clock().Advance(delay - 1);
        a->driver->Tick();
        EXPECT_EQ(cursors(), sent);
        time.Clock().Advance(1);
        a->driver->Tick();
        ASSERT_TRUE(Pump([&] { return cursors() == sent + 1 && a->Idle(); }));
    }
    EXPECT_EQ(a->driver->LongPollFailures(), 5);
    EXPECT_TRUE(a->errors.empty()) << "automatic synchronisation fails silently";

    // A short-lived token with its refresh token: renewed once it expires, and kept.
    const std::string verifier = "verifier-verifier-verifier-verifier-verifier";
    auto exchange = std::make_shared<Dropbox::TGetTokenThread>();
    exchange->Host = {{"127.0.0.1", dropbox.Port()}, 3000, 3000};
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
    // The folder exists now (the full copy made it): the long poll runs after its delay.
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

} // namespace dropbox_threads_test
