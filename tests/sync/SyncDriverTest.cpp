// The synchronisation cycle on its own (no service reachable): change files, the full
// copy, the upload folder by link and switch, a database file changed on disk,
// failures that keep the changes, the local sync folder applied at open; and the
// stored credentials of the program's database and of the installation's sign-in.
#include "model/Transactions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "services/DatabaseFiles.h"
#include "services/Folders.h"
#include "services/SharedHeaderConstants.h"
#include "sync/CloudClient.h"
#include "sync/DropboxClient.h"
#include "sync/SyncFiles.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/FixedTime.h"
#include "tests/sync/SyncInstallation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testing_support;

namespace {

class SyncCycle : public ::testing::Test {
protected:
    // No host is configured: a request that started would fail at once.
    SyncCycle() : inst({}, kelbo::TSyncEndpoints{}) {}

    std::vector<std::u16string> ChangeFiles(const std::u16string& folder) const
    {
        std::vector<std::u16string> names;
        ListDatabaseFiles(folder, inst.db.header.databaseId, names);
        return names;
    }
    size_t UploadCount() const { return rtl::ListDirectory(rtl::ToPath(inst.driver->UploadFolder())).size(); }

    FixedTime time{2024, 3, 15, 10};
    Installation inst;
};

} // namespace

TEST_F(SyncCycle, WritesOneChangeFilePerIntervalWithChanges)
{
    inst.driver->DatabaseOpened();
    EXPECT_TRUE(inst.driver->Tick());
    EXPECT_TRUE(ChangeFiles(inst.driver->SyncFolder()).empty()) << "nothing changed, nothing written";
    EXPECT_FALSE(rtl::FileExists(rtl::ToPath(inst.driver->FullCopyPath())));

    inst.AddAccount(u"One");
    inst.AddAccount(u"Two");
    EXPECT_TRUE(inst.driver->Tick());
    EXPECT_TRUE(rtl::FileExists(rtl::ToPath(inst.driver->FullCopyPath()))) << "the full copy comes first";
    EXPECT_EQ(ChangeFiles(inst.driver->SyncFolder()).size(), 1u);
    EXPECT_TRUE(inst.db.journal.empty());

    // The clock stands still: the next change file still gets a name of its own.
    inst.AddAccount(u"Three");
    inst.driver->Tick();
    inst.AddAccount(u"Four");
    inst.driver->Tick();
    const auto names = ChangeFiles(inst.driver->SyncFolder());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_GT(kelbo::ChangeNumberOf(names[0], inst.db.header.databaseId),
              kelbo::ChangeNumberOf(names[1], inst.db.header.databaseId));
    EXPECT_EQ(UploadCount(), 0u) << "synchronisation off, no cloud link: nothing to send";
    EXPECT_EQ(inst.driver->RequestsRunning(), 0u);

    // No database open: the cycle does nothing and the timer stays off.
    inst.db.Close();
    EXPECT_FALSE(inst.driver->Tick());
}

TEST_F(SyncCycle, TheUploadFolderByLinkAndSwitch)
{
    struct Case {
        const char* name;
        bool syncOn;
        kelbo::TSyncChannel channel;
        size_t uploads;
    };
    const Case cases[] = {
        {"off, no link", false, kelbo::TSyncChannel::None, 0},
        {"off, cloud link: waits for the next Sync now", false, kelbo::TSyncChannel::Cloud, 1},
        {"off, Dropbox link: nothing", false, kelbo::TSyncChannel::Dropbox, 0},
        {"on, no link: waits", true, kelbo::TSyncChannel::None, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(rtl::ToPath(inst.driver->UploadFolder()));
        inst.db.header.autoSync = c.syncOn ? 1 : 0;
        if (c.channel == kelbo::TSyncChannel::Cloud)
            inst.driver->LinkCloud(u"me", u"token");
        else if (c.channel == kelbo::TSyncChannel::Dropbox)
            inst.driver->LinkDropbox(u"me", u"token", u"");
        else
            inst.credentials->Erase(kelbo::DatabaseCredentialsKey(inst.db.header.databaseId));
        inst.AddAccount(u"x");
        inst.driver->Tick();
        EXPECT_EQ(UploadCount(), c.uploads);
        EXPECT_EQ(inst.driver->RequestsRunning(), 0u) << "no request without both the switch and a link";
    }
    // "Sync now" with neither link opens the settings.
    inst.driver->Unlink();
    inst.driver->SyncNow();
    EXPECT_EQ(inst.settingsOpened, 1);
    EXPECT_EQ(inst.db.header.autoSync, 0);
}

TEST_F(SyncCycle, AFailedChangeFileKeepsTheChangesAndIsLogged)
{
    LogCapture log;
    inst.db.header.autoSync = 1;
    inst.AddAccount(u"Pending");
    // The change file's name is taken by a folder.
    const uint64_t number = kelbo::CurrentStamp();
    std::filesystem::create_directories(
        rtl::ToPath(inst.driver->SyncFolder() + kelbo::ChangeFileName(inst.db.header.databaseId, number)));
    const size_t pending = inst.db.journal.size();
    inst.driver->Tick();
    EXPECT_EQ(inst.db.journal.size(), pending);
    EXPECT_EQ(UploadCount(), 0u);
    EXPECT_NE(log.Bytes().find(Utf16Bytes("cannot be written")), std::string::npos);
    EXPECT_EQ(inst.driver->LastSyncDate(), 0);
    // The next interval writes them.
    Installation::Step();
    inst.driver->Tick();
    EXPECT_TRUE(inst.db.journal.empty());
    EXPECT_EQ(UploadCount(), 1u);
}

TEST_F(SyncCycle, ADatabaseFileChangedOnDiskIsMerged)
{
    inst.driver->DatabaseOpened();
    // Another writer saves the same database with an account more.
    {
        TDataBase other;
        ASSERT_EQ(other.Open(inst.path), drDone);
        ASSERT_TRUE(other.Login(0));
        Installation::Step();
        kelbo::TAccount a;
        a.name = u"Written elsewhere";
        other.BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        const uint64_t id = other.AddEntry(e, 0, kelbo::CurrentStamp());
        ASSERT_EQ(other.Save(), drDone);
        const int before = inst.refreshes;
        EXPECT_TRUE(inst.driver->Tick());
        EXPECT_EQ(inst.AccountName(id), u"Written elsewhere");
        EXPECT_EQ(inst.refreshes, before + 1);
        EXPECT_EQ(inst.db.CanUndo(), kelbo::ukNone) << "merged changes cannot be undone";
    }
    // Once merged, the same file is not merged again; our own save is not news.
    const int before = inst.refreshes;
    inst.driver->Tick();
    ASSERT_EQ(inst.db.Save(), drDone);
    inst.driver->FileWritten();
    inst.driver->Tick();
    EXPECT_EQ(inst.refreshes, before);
}

// Another copy saves the file after this one read it, while the window still showed
// a message of the open or the login, before it handed the database to
// synchronisation: the next cycle merges that save.
TEST_F(SyncCycle, ASaveByAnotherCopyDuringTheOpenIsMergedByTheNextCycle)
{
    const std::filesystem::path file = rtl::ToPath(inst.path);
    ASSERT_EQ(inst.db.Open(inst.path), drDone);
    ASSERT_TRUE(inst.db.Login(0));
    const auto read = std::filesystem::last_write_time(file);
    uint64_t id = 0;
    {
        TDataBase other;
        ASSERT_EQ(other.Open(inst.path), drDone);
        ASSERT_TRUE(other.Login(0));
        Installation::Step();
        kelbo::TAccount a;
        a.name = u"Saved during the open";
        other.BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        id = other.AddEntry(e, 0, kelbo::CurrentStamp());
        ASSERT_EQ(other.Save(), drDone);
    }
    if (std::filesystem::last_write_time(file) == read)
        std::filesystem::last_write_time(file, read + std::chrono::seconds(1));
    inst.driver->DatabaseOpened();
    EXPECT_FALSE(inst.AccountName(id)) << "not yet read";
    EXPECT_TRUE(inst.driver->Tick());
    EXPECT_EQ(inst.AccountName(id), u"Saved during the open");
}

// Another copy saves the file within the step of a file system that keeps times
// coarsely (FAT two seconds, some shares one), so the file's time is the one this
// window last saw: as opened, as the cycle took the other copy's earlier save in, or as
// this window saved it. The next cycle, and the take-in before a change of the user's,
// still merge it; times that move on as usual are merged as before.
TEST_F(SyncCycle, EverySaveOfAnotherCopyIsMergedWhateverTheFileTime)
{
    enum class TSeen { kOpened, kMergedByTheCycle, kSavedHere };
    const std::pair<TSeen, const char*> seens[] = {
        {TSeen::kOpened, "the file as opened"},
        {TSeen::kMergedByTheCycle, "the file as the cycle merged it"},
        {TSeen::kSavedHere, "the file as this window saved it"},
    };
    const std::filesystem::path file = rtl::ToPath(inst.path);
    int n = 0;
    for (const bool sameTick : {true, false}) {
        for (const bool cycle : {true, false}) {
            for (const auto& [seen, seenName] : seens) {
                SCOPED_TRACE(std::string(seenName) + (cycle ? ", merged by the cycle" : ", merged before a change") +
                             (sameTick ? ", the other's save within the step" : ", times moving on"));
                ++n;
                inst.db.Close();
                ASSERT_EQ(inst.db.Open(inst.path), drDone);
                ASSERT_TRUE(inst.db.Login(0));
                inst.driver->DatabaseOpened();
                TDataBase other;
                ASSERT_EQ(other.Open(inst.path), drDone);
                ASSERT_TRUE(other.Login(0));
                const auto otherAdds = [&](const std::u16string& name) {
                    Installation::Step();
                    kelbo::TAccount a;
                    a.name = name;
                    other.BeginUndoStep(kelbo::ukAdd);
                    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
                    const uint64_t id = other.AddEntry(e, 0, kelbo::CurrentStamp());
                    int64_t stamp = 0;
                    EXPECT_EQ(other.SaveMerging(stamp, true), drDone);
                    return id;
                };
                if (seen == TSeen::kMergedByTheCycle) {
                    const uint64_t earlier = otherAdds(u"Earlier " + rtl::IntToText(n));
                    ASSERT_TRUE(inst.driver->Tick());
                    ASSERT_EQ(inst.AccountName(earlier), u"Earlier " + rtl::IntToText(n));
                } else if (seen == TSeen::kSavedHere) {
                    inst.AddAccount(u"Here " + rtl::IntToText(n));
                    int64_t known = inst.db.OpenedFileStamp();
                    ASSERT_EQ(inst.db.SaveMerging(known, true), drDone);
                    inst.driver->FileWritten();
                }
                const auto time = std::filesystem::last_write_time(file);
                const uint64_t id = otherAdds(u"Within the step " + rtl::IntToText(n));
                std::filesystem::last_write_time(file, sameTick ? time : time + std::chrono::seconds(2));
                const int refreshes = inst.refreshes;
                if (cycle) {
                    ASSERT_TRUE(inst.driver->Tick());
                    EXPECT_EQ(inst.refreshes, refreshes + 1) << "the page shows what was merged";
                } else {
                    EXPECT_NE(inst.driver->TakeInSavedFile(), 0);
                }
                EXPECT_EQ(inst.AccountName(id), u"Within the step " + rtl::IntToText(n));
                // Merged once: the same file is not news again.
                EXPECT_EQ(inst.driver->TakeInSavedFile(), 0);
            }
        }
    }
}

// Another copy's save that comes right after this window's save, before the window
// tells the driver that it wrote the file (the other copy waited for the file's lock):
// the driver knows the file as this window wrote it, so its next take-in merges the
// other copy's save.
TEST_F(SyncCycle, ASaveRightAfterThisWindowsSaveIsMerged)
{
    inst.driver->DatabaseOpened();
    int64_t known = inst.db.OpenedFileStamp();
    inst.AddAccount(u"Here");
    ASSERT_EQ(inst.db.SaveMerging(known, true), drDone);
    uint64_t id = 0;
    {
        TDataBase other;
        ASSERT_EQ(other.Open(inst.path), drDone);
        ASSERT_TRUE(other.Login(0));
        Installation::Step();
        kelbo::TAccount a;
        a.name = u"Saved right after";
        other.BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        id = other.AddEntry(e, 0, kelbo::CurrentStamp());
        int64_t stamp = 0;
        ASSERT_EQ(other.SaveMerging(stamp, true), drDone);
    }
    inst.driver->FileWritten();
    EXPECT_NE(inst.driver->TakeInSavedFile(), 0);
    EXPECT_EQ(inst.AccountName(id), u"Saved right after");
}

TEST_F(SyncCycle, OpeningAppliesTheSyncFolder)
{
    // Changes that reached the sync folder while the database was closed.
    Installation source({}, kelbo::TSyncEndpoints{});
    std::filesystem::remove(inst.dir / "home.kbf");
    std::filesystem::copy_file(source.dir / "home.kbf", inst.dir / "home.kbf");
    ASSERT_EQ(inst.db.Open(inst.path), drDone);
    ASSERT_TRUE(inst.db.Login(0));
    const uint64_t id = source.AddAccount(u"From the sync folder");
    ASSERT_EQ(source.db.WritePartialFile(inst.driver->SyncFolder() + kelbo::ChangeFileName(source.db.header.databaseId, 7)),
              drDone);
    inst.driver->DatabaseOpened();
    EXPECT_EQ(inst.AccountName(id), u"From the sync folder");
    EXPECT_EQ(inst.db.CanUndo(), kelbo::ukNone);
}

// Two windows of the program on one file, synchronisation not set up. Every few
// seconds each writes its changes as a change file into the local sync folder of the
// file, which the windows share, and a window that opens the file takes the folder
// in. The second window, opened before the first saved, so takes the first one's new
// transaction (from its change file, or from the full copy alone, as after a
// compaction), changes its amount, reconciles it, removes it or leaves it, and saves.
// The first window's next cycle and automatic save take that as a change of the
// transaction: it stays one, in its newer version, or is gone after the removal, in
// both windows and in the file.
TEST_F(SyncCycle, TwoWindowsOnOneFileKeepOneEntryThatTheSecondChangedOrRemoved)
{
    inst.driver->DatabaseOpened();
    int64_t known = inst.db.OpenedFileStamp();
    const uint64_t cash = inst.AddAccount(u"Cash");
    ASSERT_EQ(inst.db.SaveMerging(known, true), drDone);
    inst.driver->FileWritten();
    enum class There { Leave, Change, Reconcile, Remove };
    const std::pair<There, const char*> theres[] = {{There::Leave, "left"},
                                                    {There::Change, "its amount changed"},
                                                    {There::Reconcile, "reconciled"},
                                                    {There::Remove, "removed"}};
    int n = 0;
    for (bool fullCopyAlone : {false, true}) {
        for (const auto& [there, thereName] : theres) {
            SCOPED_TRACE(std::string(fullCopyAlone ? "from the full copy alone, " : "from the change file, ") +
                         thereName + " in the second window");
            const std::u16string sync = inst.driver->SyncFolder();
            if (fullCopyAlone)
                std::filesystem::remove(rtl::ToPath(inst.driver->FullCopyPath()));
            Installation::Step();
            const std::u16string description = u"Typed " + rtl::IntToText(++n);
            kelbo::TTransaction typed;
            typed.sourceAccountId = cash;
            typed.sourceAmount = typed.targetAmount = n;
            typed.date = kelbo::ADate(19797);
            typed.description = description;
            inst.db.BeginUndoStep(kelbo::ukAdd);
            const uint64_t tx = inst.db.AddTransaction(typed);
            ASSERT_TRUE(inst.driver->Tick());
            if (fullCopyAlone)
                for (const std::u16string& name : ChangeFiles(sync))
                    std::filesystem::remove(rtl::ToPath(sync + name));

            Installation second(inst, Installation::SecondWindow{});
            second.driver->DatabaseOpened();
            ASSERT_EQ(DescribedTransactions(second.db, description), 1u) << "taken from the sync folder";
            Installation::Step();
            if (there == There::Change) {
                StoreChangedTransaction(second.db, tx,
                                        [n](kelbo::TTransaction& t) { t.sourceAmount = t.targetAmount = 100 + n; });
            } else if (there == There::Reconcile) {
                StoreChangedTransaction(second.db, tx, [](kelbo::TTransaction& t) { t.status = kelbo::tsReconciled; });
            } else if (there == There::Remove) {
                second.db.BeginUndoStep(kelbo::ukDelete);
                ASSERT_TRUE(second.db.RemoveEntry(kelbo::kPartTransactions, tx));
            }
            ASSERT_TRUE(second.driver->Tick());
            int64_t secondKnown = second.db.OpenedFileStamp();
            ASSERT_EQ(second.db.SaveMerging(secondKnown, true), drDone);
            second.driver->FileWritten();

            const auto expect = [&, there = there](TDataBase& db, const char* where) {
                SCOPED_TRACE(where);
                const bool kept = there != There::Remove;
                EXPECT_EQ(DescribedTransactions(db, description), kept ? 1u : 0u);
                const auto* t = static_cast<const kelbo::TTransaction*>(db.FindEntry(tx, kelbo::kPartTransactions));
                ASSERT_EQ(t != nullptr, kept) << "under its own id";
                if (t) {
                    EXPECT_EQ(t->sourceAmount, there == There::Change ? 100 + n : n);
                    EXPECT_EQ(t->status, there == There::Reconcile ? kelbo::tsReconciled : kelbo::tsCleared);
                }
            };
            // The first window's cycle merges the file the second one saved.
            ASSERT_TRUE(inst.driver->Tick());
            expect(inst.db, "the first window after its cycle");
            // Its automatic save.
            Installation::Step();
            ASSERT_EQ(inst.db.SaveMerging(known, true), drDone);
            inst.driver->FileWritten();
            expect(inst.db, "the first window after its automatic save");
            ASSERT_TRUE(second.driver->Tick());
            expect(second.db, "the second window after its next cycle");
            TDataBase saved;
            ASSERT_EQ(saved.Open(inst.path), drDone);
            ASSERT_TRUE(saved.Login(0));
            expect(saved, "the file");
            EXPECT_EQ(Snapshot(saved), Snapshot(inst.db));
        }
    }
}

TEST(SyncCredentialsOfTheProgram, TheDatabaseAndTheSignInUseTheCredentialsFile)
{
    FixedTime time;
    TempDir folder;
    SetProgramFolder(folder.Text());
    SetInstallMode(3); // portable: the settings live in the program folder
    kelbo::ResetDefaultCredentialStore();
    CreateSettingsStorage((folder / "settings.ini").u16string());
    auto& settings = GetSettingsStorage();
    settings.WriteString(u"Main", kKeySyncAccount, u"me@example.com");
    settings.WriteString(u"Main", kKeySyncToken, u"OLD-INI-TOKEN");

    // The sign-in's code moves out of the INI file at its first read.
    const kelbo::TStoredCredentials login = KelboSync::GetCloudLogin();
    EXPECT_EQ(login.token, u"OLD-INI-TOKEN");
    EXPECT_EQ(login.account, u"me@example.com");
    EXPECT_TRUE(settings.ReadMainString(kKeySyncToken, u"").empty());
    EXPECT_EQ(FilesHolding(folder.Path(), "OLD-INI-TOKEN"), std::vector<std::string>{});
    EXPECT_EQ(FileMode(folder / "credentials.json"), 0600u);
    ASSERT_TRUE(KelboSync::SetCloudLogin(u"other@example.com", u"NEW-CODE"));
    EXPECT_EQ(KelboSync::GetCloudLogin().token, u"NEW-CODE");

    // The program's database.
    TDataBase& db = CreateDatabase();
    kelbo::SetPasswordHashCost(4);
    ASSERT_EQ(db.CreateNew((folder / "home.kbf").u16string()), drDone);
    ASSERT_EQ(db.Open((folder / "home.kbf").u16string()), drDone);
    ASSERT_TRUE(db.Login(0));
    ASSERT_TRUE(KelboSync::SetSyncCredentials(u"me@example.com", u"DB-TOKEN"));
    EXPECT_EQ(KelboSync::GetSyncToken(), u"DB-TOKEN");
    EXPECT_EQ(KelboSync::GetSyncAccount(), u"me@example.com");
    EXPECT_TRUE(Dropbox::GetDropboxToken().empty());
    ASSERT_TRUE(Dropbox::SetDropboxCredentials(u"d@example.com", u"DBX-TOKEN", u"DBX-REFRESH"));
    EXPECT_TRUE(KelboSync::GetSyncToken().empty());
    EXPECT_EQ(Dropbox::GetDropboxToken(), u"DBX-TOKEN");
    EXPECT_EQ(Dropbox::GetDropboxAccount(), u"d@example.com");
    ASSERT_EQ(db.Save(), drDone);
    for (const char* secret : {"DB-TOKEN", "DBX-TOKEN", "DBX-REFRESH", "NEW-CODE"})
        EXPECT_EQ(FilesHolding(folder.Path(), secret), std::vector<std::string>{}) << secret;

    FreeDatabase();
    DestroySettingsStorage();
    kelbo::ResetDefaultCredentialStore();
    SetProgramFolder(u"");
    SetInstallMode(0);
}
