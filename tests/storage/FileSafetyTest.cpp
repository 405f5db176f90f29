// Database files against concurrent writers, links, permissions, damaged records,
// damaged version numbers and files built to inflate without end.
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/IdLanes.h"
#include "tests/support/WriterChild.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace kelbo;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

double InitialBalance(TDataBase& db, uint64_t account)
{
    const TBaseEntry* e = db.FindEntry(account, kPartDirectories);
    return e && e->ClassCode() == kAccountCode ? static_cast<const TAccount*>(e)->initialBalance : -1;
}

// One writer: sets the account's initial balance to 1, 2, ... and saves each time
// as a window does. The exit code of a child process.
int SaveRounds(const std::u16string& path, uint64_t account, int rounds)
{
    TDataBase mine;
    if (mine.Open(path) != drDone || !mine.Login(0))
        return 10;
    int64_t stamp = mine.OpenedFileStamp();
    for (int i = 1; i <= rounds; ++i) {
        const TBaseEntry* stored = mine.FindEntry(account, kPartDirectories);
        if (!stored)
            return 11;
        auto copy = std::make_unique<TAccount>(*static_cast<const TAccount*>(stored));
        copy->LoadTexts(mine);
        copy->initialBalance = i;
        std::unique_ptr<TBaseEntry> entry = std::move(copy);
        mine.BeginUndoStep(ukEdit);
        if (mine.StoreEntry(entry, CurrentStamp()) == 0)
            return 12;
        if (const int saved = mine.SaveMerging(stamp, true); saved != drDone)
            return 20 + saved;
    }
    return 0;
}

// Lowers the inflate limit for one test.
class LowInflateLimit {
public:
    explicit LowInflateLimit(uint64_t limit) { SetMaxInflatedSizeForTesting(limit); }
    ~LowInflateLimit() { SetMaxInflatedSizeForTesting(0); }
};

} // namespace

class FileSafety : public DatabaseTest {
protected:
    fs::path File() const { return fs::path(path); }
};

TEST_F(FileSafety, SavesKeepPermissionsAndNewFilesArePrivate)
{
    EXPECT_EQ(FileMode(File()), 0600u) << "a new database is its owner's alone";
    for (unsigned mode : {0600u, 0640u, 0644u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(File().c_str(), mode), 0);
        AddAccount(u"Cash", 0);
        ASSERT_EQ(db.Save(), drDone);
        EXPECT_EQ(FileMode(File()), mode);
        int64_t stamp = 0;
        ASSERT_EQ(db.SaveMerging(stamp, true), drDone);
        EXPECT_EQ(FileMode(File()), mode);
    }
    ASSERT_EQ(db.SaveCopyTo((dir / "copy.kbf").u16string()), drDone);
    EXPECT_EQ(FileMode(dir / "copy.kbf"), 0600u);
    AddAccount(u"Pending", 0);
    ASSERT_EQ(db.WritePartialFile((dir / "change.1").u16string()), drDone);
    EXPECT_EQ(FileMode(dir / "change.1"), 0600u);
}

TEST_F(FileSafety, SavingThroughLinksAndPlantedNames)
{
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "home.kbf";
    fs::rename(File(), real);
    fs::create_symlink(real, File());
    TDataBase linked;
    ASSERT_EQ(linked.Open(path), drDone);
    ASSERT_TRUE(linked.Login(0));
    // A link planted under the old temporary name and a folder of that name.
    ASSERT_TRUE(rtl::WriteFileAtomic(dir / "victim", {'k', 'e', 'e', 'p'}));
    fs::create_symlink(dir / "victim", dir / "real" / "home.kbf.tmp");
    fs::create_directory(dir / "home.kbf.tmp");

    const uint64_t cash = [&] {
        TAccount a;
        a.name = u"Cash";
        std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
        return linked.AddEntry(e, 0, CurrentStamp());
    }();
    ASSERT_EQ(linked.Save(), drDone);
    EXPECT_TRUE(fs::is_symlink(File())) << "the link stays a link";
    EXPECT_EQ(ReadBytes(dir / "victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    TDataBase again;
    ASSERT_EQ(again.Open(real.u16string()), drDone);
    ASSERT_TRUE(again.Login(0));
    EXPECT_TRUE(again.EntryExists(cash, kPartDirectories)) << "the real file holds the change";
}

// A save cut short by a crash leaves its temporary file, as large as the database;
// the next save removes it, but never the file of a save still being written, nor
// anything else in the folder.
TEST_F(FileSafety, SavesRemoveTheTemporaryFilesOfCrashedSaves)
{
    AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> saved = ReadBytes(File());
    const std::string content(saved.begin(), saved.end());
    WriteBytes(dir / ".home.kbf.old.77-0.tmp", {'o', 't', 'h', 'e', 'r'});
    WriteBytes(dir / "notes.txt", {'n'});
    // The live save starts first: a writer removes the stale files it finds when it
    // starts.
    WriterChild live(File(), false, content);
    ASSERT_TRUE(live.Ready());
    {
        WriterChild crashed(File(), true, content);
        ASSERT_TRUE(crashed.Ready());
    }
    auto temporaryFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".home.kbf.", 0) == 0 && name.find(".old.") == std::string::npos)
                names.push_back(name);
        }
        return names;
    };
    ASSERT_EQ(temporaryFiles().size(), 2u);

    AddAccount(u"Bank", 0);
    int64_t stamp = 0;
    ASSERT_EQ(db.SaveMerging(stamp, true), drDone);
    const std::vector<std::string> left = temporaryFiles();
    ASSERT_EQ(left.size(), 1u) << "the live save's file is kept";
    EXPECT_NE(left[0].find("." + std::to_string(live.Pid()) + "-"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / ".home.kbf.old.77-0.tmp")) << "another file's";
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_EQ(live.ExitCode(), 0) << "the live save completes";
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_EQ(ReadBytes(File()), saved);
}

// Every writer of a database file, whatever road it takes (a plain save such as
// that of a new database or the demo copy, copies and the copies synchronisation
// sends, backups, change files), removes the temporary files that writers of the
// same file left when they died, and never one a live writer holds.
TEST_F(FileSafety, EveryWriterRemovesTheStaleTemporaryFilesOfItsTarget)
{
    AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const fs::path copy = dir / "copy.kbf";
    const fs::path backup = dir / "home.kbf.backup.2024_03_15";
    struct Case {
        const char* name;
        fs::path target;
        std::function<bool()> write;
    };
    const std::vector<Case> cases = {
        {"a plain save", File(), [&] { return db.Save() == drDone; }},
        {"a merging save", File(),
         [&] {
             int64_t stamp = 0;
             return db.SaveMerging(stamp, true) == drDone;
         }},
        {"a copy made anew", copy, [&] { return db.SaveCopyTo(copy.u16string()) == drDone; }},
        {"a copy over an older one", copy, [&] { return db.SaveCopyTo(copy.u16string()) == drDone; }},
        {"a backup copy of the file", backup, [&] { return rtl::CopyFileSafe(File(), backup, false); }},
        {"a change file", dir / "change.1",
         [&] {
             AddAccount(u"Pending", 0);
             return db.WritePartialFile((dir / "change.1").u16string()) == drDone;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.target.filename().string();
        const fs::path folder = c.target.parent_path();
        // Left by writers of the target that died: nobody holds their lock.
        const fs::path stale[] = {folder / ("." + name + ".4242-0.tmp"), folder / ("." + name + ".1-17.tmp")};
        for (const fs::path& p : stale)
            WriteBytes(p, {'h', 'a', 'l', 'f'});
        // A writer still at work holds the lock of its own.
        const fs::path live = folder / ("." + name + ".7-0.tmp");
        WriteBytes(live, {'b', 'u', 's', 'y'});
        const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // Another file's temporary file stays too.
        const fs::path other = folder / ("." + name + ".old.4242-0.tmp");
        WriteBytes(other, {'o'});

        ASSERT_TRUE(c.write());
        for (const fs::path& p : stale)
            EXPECT_FALSE(fs::exists(p)) << p.filename();
        EXPECT_EQ(ReadBytes(live), (std::vector<uint8_t>{'b', 'u', 's', 'y'})) << "a live writer's file stays";
        EXPECT_TRUE(fs::exists(other));
        ::close(held);
        fs::remove(live);
        fs::remove(other);
    }
    TDataBase again;
    ASSERT_EQ(again.Open(path), drDone) << "the database file is whole";
    ASSERT_EQ(again.Open(copy.u16string()), drDone) << "so is the copy";
}

// "<name>.tmp" beside a file is the name earlier versions saved through, and a
// crash could leave one behind; it is just as well a name a user picks for notes.
// Writes of a database file remove it only when it starts as a database file does
// and no live writer holds it; no other write touches it.
TEST_F(FileSafety, TheOldFixedTemporaryNameGoesOnlyWhenItIsADatabaseNobodyWrites)
{
    AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> saved = ReadBytes(File());
    const std::vector<uint8_t> notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '\n'};
    // A save cut short: the file header and part of the body.
    const std::vector<uint8_t> halfSaved(saved.begin(), saved.begin() + saved.size() / 2);
    // Text that merely names the signature, and a header with another body offset.
    std::vector<uint8_t> lookAlike = {'K', 'e', 'l', 'b', 'o', ' ', 'D', 'B', 'E', ' ', 'n', 'o', 't', 'e', 's',
                                      ' ', 'a', 'r', 'e', ' ', 'h', 'e', 'r', 'e'};
    std::vector<uint8_t> otherOffset = halfSaved;
    otherOffset[0] ^= 1;
    const fs::path copy = dir / "copy.kbf";
    const fs::path backup = dir / "home.kbf.backup.2024_03_15";
    const fs::path change = dir / "change.1";
    struct Write {
        const char* name;
        fs::path target;
        bool databaseFile; // a write of a database file, which saves went through
        std::function<bool()> run;
    };
    const std::vector<Write> writes = {
        {"a plain save", File(), true, [&] { return db.Save() == drDone; }},
        {"a merging save", File(), true,
         [&] {
             int64_t stamp = 0;
             return db.SaveMerging(stamp, true) == drDone;
         }},
        {"a copy", copy, true, [&] { return db.SaveCopyTo(copy.u16string()) == drDone; }},
        {"a backup copy of the file", backup, false, [&] { return rtl::CopyFileSafe(File(), backup, false); }},
        {"a change file", change, false,
         [&] {
             AddAccount(u"Pending", 0);
             return db.WritePartialFile(change.u16string()) == drDone;
         }},
    };
    struct Content {
        const char* name;
        std::vector<uint8_t> bytes;
        bool held;       // a live writer holds its lock
        bool database;   // it starts as a database file does
    };
    const std::vector<Content> contents = {
        {"the user's notes", notes, false, false},
        {"an empty file", {}, false, false},
        {"text naming the signature", lookAlike, false, false},
        {"a header with another body offset", otherOffset, false, false},
        {"a save cut short", halfSaved, false, true},
        {"a whole database", saved, false, true},
        {"a save cut short that a live writer holds", halfSaved, true, true},
    };
    for (const Write& w : writes)
        for (const Content& c : contents) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            fs::path old = w.target;
            old += ".tmp";
            WriteBytes(old, c.bytes);
            int holder = -1;
            if (c.held) {
                holder = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(holder, 0);
                ASSERT_EQ(::flock(holder, LOCK_EX), 0);
            }
            ASSERT_TRUE(w.run());
            const bool removed = w.databaseFile && c.database && !c.held;
            EXPECT_EQ(!fs::exists(old), removed);
            if (!removed) {
                EXPECT_EQ(ReadBytes(old), c.bytes) << "left as it was";
            }
            if (holder >= 0)
                ::close(holder);
            fs::remove(old);
        }
    TDataBase again;
    ASSERT_EQ(again.Open(path), drDone) << "the database file is whole";
}

// Two processes save one file a few hundred times between them: every file a
// reader finds opens, and each writer's saves survive the other's.
TEST_F(FileSafety, TwoProcessesSavingTakeTurns)
{
    const uint64_t accounts[2] = {AddAccount(u"First", 0), AddAccount(u"Second", 0)};
    ASSERT_EQ(db.Save(), drDone);
    constexpr int kRounds = 150;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0)
            ::_exit(SaveRounds(path, accounts[k], kRounds));
    }
    int failedOpens = 0, regressions = 0, opens = 0;
    double seen[2] = {0, 0};
    int status[2] = {-1, -1};
    while (status[0] == -1 || status[1] == -1) {
        TDataBase reader;
        ++opens;
        if (reader.Open(path) != drDone || !reader.Login(0)) {
            ++failedOpens;
        } else {
            for (int k = 0; k < 2; ++k) {
                const double value = InitialBalance(reader, accounts[k]);
                regressions += value < seen[k];
                seen[k] = std::max(seen[k], value);
            }
        }
        for (int k = 0; k < 2; ++k)
            if (status[k] == -1) {
                int s = 0;
                if (::waitpid(children[k], &s, WNOHANG) == children[k])
                    status[k] = WIFEXITED(s) ? WEXITSTATUS(s) : 100;
            }
    }
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(failedOpens, 0) << "of " << opens;
    EXPECT_EQ(regressions, 0) << "a saved value went back";
    TDataBase last;
    ASSERT_EQ(last.Open(path), drDone);
    ASSERT_TRUE(last.Login(0));
    EXPECT_EQ(InitialBalance(last, accounts[0]), kRounds);
    EXPECT_EQ(InitialBalance(last, accounts[1]), kRounds);
}

// Two processes opened on one file add a transaction each at the same moment and
// save through the merging save, one after the other. Forced to draw the same
// numbers (a seed set in both, and no claims of lanes, as on a file system without
// locks), they issue the same ids for the transactions and their text entries; both
// transactions survive, each with its own description.
TEST_F(FileSafety, TwoProcessesThatIssueTheSameIdsBothKeepTheirEntries)
{
    const uint64_t cash = AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    constexpr int kWriters = 2;
    int ready[kWriters][2], go[kWriters][2];
    pid_t children[kWriters];
    for (int k = 0; k < kWriters; ++k) {
        ASSERT_EQ(::pipe(ready[k]), 0);
        ASSERT_EQ(::pipe(go[k]), 0);
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            TDataBase mine;
            if (mine.Open(path) != drDone || !mine.Login(0))
                ::_exit(10);
            char c = 0;
            // Both have read the file before either adds and saves.
            if (::write(ready[k][1], "r", 1) != 1 || ::read(go[k][0], &c, 1) != 1)
                ::_exit(11);
            TIdLanes::DrawAgain(mine);
            rtl::RandSeed(4242);
            TTransaction t;
            t.sourceAccountId = cash;
            t.sourceAmount = k + 1;
            t.date = ADate(19797);
            t.description = u"Written by writer " + rtl::UIntToText(k);
            mine.BeginUndoStep(ukAdd);
            if (mine.AddTransaction(t) == 0)
                ::_exit(12);
            int64_t stamp = 0;
            const int saved = mine.SaveMerging(stamp, true);
            ::_exit(saved == drDone ? 0 : 30 + saved);
        }
        ::close(ready[k][1]);
        ::close(go[k][0]);
    }
    for (int k = 0; k < kWriters; ++k) {
        char c = 0;
        EXPECT_EQ(::read(ready[k][0], &c, 1), 1);
        ::close(ready[k][0]);
    }
    for (int k = 0; k < kWriters; ++k) {
        EXPECT_EQ(::write(go[k][1], "g", 1), 1);
        ::close(go[k][1]);
        int status = 0;
        ASSERT_EQ(::waitpid(children[k], &status, 0), children[k]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << k << ": " << status;
    }

    TDataBase saved;
    ASSERT_EQ(saved.Open(path), drDone);
    ASSERT_TRUE(saved.Login(0));
    TTransactions all;
    ASSERT_TRUE(saved.GetTransactions(all, true));
    for (int k = 0; k < kWriters; ++k) {
        const std::u16string description = u"Written by writer " + rtl::UIntToText(k);
        const auto found = std::count_if(all.begin(), all.end(), [&](const TTransaction& t) {
            return t.description == description && t.sourceAmount == k + 1 && t.sourceAccountId == cash;
        });
        EXPECT_EQ(found, 1) << rtl::ToUtf8(description);
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kWriters));
}

// Records damaged inside a sound compressed body: the database opens with what
// could be read and says so, and nothing is saved over the file until the damage
// is accepted.
TEST_F(FileSafety, DamagedRecordsOpenButAreNotSavedOver)
{
    for (int i = 0; i < 5; ++i)
        AddAccount(u"Account " + rtl::UIntToText(i), 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> good = ReadBytes(File());
    const std::vector<uint8_t> records = BodyRecords(good);
    const std::vector<size_t> offsets = RecordOffsets(records);
    ASSERT_GT(offsets.size(), 10u);
    const size_t middle = offsets[offsets.size() / 2];
    // A field of the header of a record halfway.
    auto forged = [&](size_t field, uint32_t value) {
        auto r = records;
        rtl::PutU32(r.data() + middle + field, value);
        return WithRecords(good, r);
    };
    auto withSize = [&](uint32_t size) { return forged(32, size); };
    auto cut = records;
    cut.resize(middle + 30);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool endedEarly;
    };
    const Case cases[] = {
        {"a size past the end swallows the rest", withSize(0x7FFFFFF0), true},
        {"a size past the end, within a body's bounds", withSize(60000), true},
        {"a class no program knows", forged(24, 9999), false},
        {"a body of zeros", WithRecords(good, std::vector<uint8_t>(THeader::kSize * 100, 0)), false},
        {"records cut inside a header", WithRecords(good, cut), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / "damaged.kbf";
        WriteBytes(p, c.file);
        TDataBase damaged;
        ASSERT_EQ(damaged.Open(p.u16string()), drDamaged);
        EXPECT_TRUE(damaged.IsOpen());
        EXPECT_TRUE(damaged.IsDamaged());
        EXPECT_GE(damaged.DamagedRecords(), 1u);
        EXPECT_EQ(damaged.LastLoadReport().endedEarly, c.endedEarly);
        ASSERT_TRUE(damaged.Login(0));
        EXPECT_EQ(damaged.Save(), drDamaged);
        int64_t stamp = 0;
        EXPECT_EQ(damaged.SaveMerging(stamp, true), drDamaged);
        // A copy onto the file itself, under its own name or another that reaches
        // it, is a save and refused as well.
        const fs::path link = dir / "link-to-damaged.kbf";
        fs::remove(link);
        fs::create_symlink(p, link);
        for (const fs::path& same : {p, link, dir / "." / "damaged.kbf"})
            EXPECT_EQ(damaged.SaveCopyTo(same.u16string()), drDamaged) << same;
        EXPECT_EQ(ReadBytes(p), c.file) << "the damaged file is untouched";
        EXPECT_EQ(damaged.SaveCopyTo((dir / "readable.kbf").u16string()), drDone) << "a copy elsewhere may be made";
        damaged.AcceptDamage();
        EXPECT_EQ(damaged.Save(), drDone);
        TDataBase reopened;
        EXPECT_EQ(reopened.Open(p.u16string()), drDone);
    }
    // A merge of a damaged file takes what is sound and says the rest is missing,
    // so that a save does not replace it.
    WriteBytes(dir / "damaged.kbf", withSize(0x7FFFFFF0));
    fs::copy_file(dir / "damaged.kbf", File(), fs::copy_options::overwrite_existing);
    EXPECT_EQ(db.MergeFile(path), drDamaged);
    int64_t stamp = 0;
    EXPECT_EQ(db.SaveMerging(stamp, true), drDamaged);
    EXPECT_EQ(ReadBytes(File()), ReadBytes(dir / "damaged.kbf"));
}

// One record whose size field damage enlarged covers many records after it: the
// open says how many records are missing, not only the one whose size is wrong.
TEST_F(FileSafety, RecordsASizeSwallowedAreCountedWhenOpened)
{
    for (int i = 0; i < 400; ++i)
        AddAccount(u"Account " + rtl::UIntToText(i), 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> good = ReadBytes(File());
    const std::vector<uint8_t> records = BodyRecords(good);
    const std::vector<size_t> offsets = RecordOffsets(records);
    // An account record near the start, and the records it is made to cover.
    const size_t first = FirstRecordOf(records, offsets, kAccountCode);
    const size_t start = offsets[first];
    const uint32_t size = rtl::GetU32(records.data() + start + 32);
    constexpr size_t kCovered = 500;
    ASSERT_GT(offsets.size(), first + kCovered + 10);
    struct Case {
        const char* name;
        uint32_t size;
        uint64_t lost;
    };
    const Case cases[] = {
        {"a size that covers records", static_cast<uint32_t>(offsets[first + 1 + kCovered] - start - THeader::kSize),
         kCovered},
        {"a size that covers the rest", 0x7FFFFFF0, offsets.size() - first},
    };
    ASSERT_NE(size, cases[0].size);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto damaged = records;
        rtl::PutU32(damaged.data() + start + 32, c.size);
        const fs::path p = dir / "swallowed.kbf";
        WriteBytes(p, WithRecords(good, damaged));
        TDataBase opened;
        ASSERT_EQ(opened.Open(p.u16string()), drDamaged);
        EXPECT_EQ(opened.DamagedRecords(), c.lost);
        EXPECT_FALSE(opened.LastLoadReport().moreMayBeLost) << "the count is exact";
    }
}

// Files damaged at one spot or several: the count of lost records is exact where
// the report says so, and else never above what was really lost; and a file that
// lost anything always says so.
TEST_F(FileSafety, TheLostCountIsExactOrALowerBound)
{
    const uint64_t cash = AddAccount(u"Cash", 0);
    for (int i = 0; i < 60; ++i)
        AddTransaction(cash, 0, 10 + i, ADate(19700 + i), u"Entry " + rtl::UIntToText(i));
    for (int i = 0; i < 20; ++i)
        AddAccount(u"Account " + rtl::UIntToText(i), 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> good = ReadBytes(File());
    const std::vector<uint8_t> sound = BodyRecords(good);
    ASSERT_GT(RecordOffsets(sound).size(), 150u);
    const fs::path p = dir / "damaged.kbf";
    for (const TDamagedStream& c : DamagedStreams(sound)) {
        SCOPED_TRACE(c.name);
        WriteBytes(p, WithRecords(good, c.records));
        TDataBase opened;
        const int result = opened.Open(p.u16string());
        ASSERT_TRUE(result == drDamaged || result == drDone) << result;
        ASSERT_TRUE(opened.Login(0));
        const uint64_t lost = RecordsLostFrom(sound, opened);
        ASSERT_GT(lost, 0u);
        ASSERT_EQ(result, drDamaged) << "a file that lost records says so";
        const uint64_t counted = opened.DamagedRecords();
        EXPECT_GE(counted, 1u);
        if (opened.LastLoadReport().moreMayBeLost)
            EXPECT_LE(counted, lost) << "at least " << counted;
        else
            EXPECT_EQ(counted, lost) << "exactly";
    }
}

// A flipped bit in the format version never passes a current file off as an older
// one: such a file is refused, untouched, and an earlier backup stays.
TEST_F(FileSafety, DamagedVersionNumbersAreRefused)
{
    AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> good = ReadBytes(File());
    struct Case {
        int bit;
        int result;
    };
    const Case cases[] = {
        {5, drNotDatabase}, // 408: read as a plain body
        {3, drNotDatabase}, // 432: its slot table is the current one
        {0, drTooNew},      {7, drRefusedOld}, {8, drTooOld},
    };
    const fs::path p = dir / "flipped.kbf";
    fs::path backup = p;
    backup += ".backup";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        auto file = good;
        rtl::PutU32(file.data() + 4, kFormatVersion ^ (1u << c.bit));
        WriteBytes(p, file);
        WriteBytes(backup, {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
        TDataBase other;
        EXPECT_EQ(other.Open(p.u16string()), c.result);
        EXPECT_FALSE(other.IsOpen());
        if (c.result == drNotDatabase) {
            // Nor is such a file merged or imported as an older one.
            const auto before = Records(db);
            EXPECT_EQ(db.MergeFile(p.u16string()), drNotDatabase);
            EXPECT_EQ(db.MergeRecordsFrom(p.u16string()), drNotDatabase);
            EXPECT_EQ(Records(db), before);
        }
        EXPECT_EQ(ReadBytes(p), file);
        EXPECT_EQ(ReadBytes(backup), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    }
}

// Files that would inflate far beyond any database are refused as soon as they
// pass the limit, and change nothing.
TEST_F(FileSafety, DecompressionBombsAreRefused)
{
    AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> good = ReadBytes(File());
    const auto before = Records(db);
    const LowInflateLimit limit(256 << 10);
    constexpr uint64_t kBomb = 64ull << 20; // 256 times the limit

    WriteBytes(dir / "change.1", PartialFileBomb(db.header.databaseId, kBomb));
    EXPECT_EQ(db.ReadPartialFile((dir / "change.1").u16string()), drTooLarge);

    std::vector<uint8_t> bombFile(good.begin(), good.begin() + kFileHeaderSize);
    const auto body = ZeroBomb({}, kBomb);
    bombFile.insert(bombFile.end(), body.begin(), body.end());
    const fs::path bomb = dir / "bomb.kbf";
    WriteBytes(bomb, bombFile);
    EXPECT_EQ(db.MergeFile(bomb.u16string()), drTooLarge);
    EXPECT_EQ(db.MergeRecordsFrom(bomb.u16string()), drTooLarge);
    TDataBase other;
    EXPECT_EQ(other.Open(bomb.u16string()), drTooLarge);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_TRUE(other.PartitionEntries(kPartDirectories).empty());

    // A file larger than any body is refused before it is read.
    std::vector<uint8_t> huge = good;
    rtl::PutU32(huge.data() + 4, 400);
    huge.resize(2200 << 10); // over eight times the limit
    WriteBytes(bomb, huge);
    EXPECT_EQ(other.Open(bomb.u16string()), drTooLarge);
    EXPECT_EQ(Records(db), before) << "nothing was merged";
}

// A database that grows past the fixed limit still saves and opens again: the limit
// grows with the file's size, so only a file that inflates far beyond what records
// compress to is refused. What could not be read back is not written at all.
TEST_F(FileSafety, ADatabaseLargerThanTheFixedLimitSavesAndOpensAgain)
{
    const LowInflateLimit limit(64 << 10);
    const uint64_t cash = AddAccount(u"Cash", 0);
    for (int i = 0; i < 3000; ++i)
        AddTransaction(cash, 0, i + 0.25, ADate::FromYmd(2024, 1 + i % 12, 1 + i % 28),
                       u"Purchase " + rtl::IntToText(i * 7919 % 100003));
    ASSERT_EQ(db.Save(), drDone);
    ASSERT_GT(Records(db).size(), 4u * (64 << 10)) << "the body passes the fixed limit";
    TDataBase reopened;
    ASSERT_EQ(reopened.Open(path), drDone);
    EXPECT_EQ(Records(reopened), Records(db));
    EXPECT_EQ(db.MergeFile(path), drDone);
    int64_t stamp = 0;
    EXPECT_EQ(db.SaveMerging(stamp, true), drDone);
    EXPECT_EQ(db.SaveCopyTo((dir / "copy.kbf").u16string()), drDone);
    TDataBase copy;
    EXPECT_EQ(copy.Open((dir / "copy.kbf").u16string()), drDone);
}

// Records that compress far beyond what real ones do would not be read back: the
// save is refused and the file stays as it was.
TEST_F(FileSafety, WhatCouldNotBeOpenedAgainIsNotSaved)
{
    const LowInflateLimit limit(64 << 10);
    const uint64_t cash = AddAccount(u"Cash", 0);
    ASSERT_EQ(db.Save(), drDone);
    const std::vector<uint8_t> before = ReadBytes(File());
    AddTransaction(cash, 0, 1, ADate::FromYmd(2024, 6, 1), std::u16string(4 << 20 >> 1, u'a'));
    EXPECT_EQ(db.Save(), drTooLarge);
    EXPECT_EQ(db.SaveCopyTo((dir / "copy.kbf").u16string()), drTooLarge);
    EXPECT_EQ(ReadBytes(File()), before);
    TDataBase again;
    EXPECT_EQ(again.Open(path), drDone);
}
