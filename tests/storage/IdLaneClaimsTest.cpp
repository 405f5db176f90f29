// Stores that have one database file open, in one process or in two, claim the lanes
// of ids they draw, so that two of them practically never issue ids in one lane;
// where no claim can be had, a store draws as it would without.
#include "model/Directory.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/Stream.h"
#include "storage/DataBase.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace kelbo;
using testing_support::FixedTime;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSeed = 4242;

// The lane a store draws at its draw number `draw` (0 the first) after the generator
// was seeded with kSeed: what every store of these tests draws, so that without claims
// they would all draw one lane.
uint64_t SeededLane(int draw)
{
    rtl::RandSeed(kSeed);
    uint64_t lane = 0;
    for (int i = 0; i <= draw; ++i)
        lane = (static_cast<uint64_t>(rtl::Rand()) * 32768 + static_cast<uint64_t>(rtl::Rand())) % TCoreDB::kIdLanes;
    return lane;
}

// Seeds the generator so that the next lane drawn is the one of draw number `draw`.
void SeedForDraw(int draw)
{
    rtl::RandSeed(kSeed);
    for (int i = 0; i < 2 * draw; ++i)
        rtl::Rand();
}

// The lane of the store's next id; the store draws one there when it has none.
uint64_t NextLane(TDataBase& store) { return store.NewId() % TCoreDB::kIdLanes; }

// The lane a store that opens the file draws first, from draw number `draw` on.
uint64_t LaneOnOpening(TDataBase& store, const fs::path& file, int draw = 0)
{
    if (store.Open(file.u16string()) != drDone || !store.Login(0))
        return TCoreDB::kIdLanes; // no lane
    SeedForDraw(draw);
    return NextLane(store);
}

// A database file the tests open: made by a store that is gone again.
void MakeFile(const fs::path& file)
{
    TDataBase maker;
    ASSERT_EQ(maker.CreateNew(file.u16string()), drDone);
}

// Adds an account and saves as a window does; the save's result.
int AddAndSave(TDataBase& store, const std::u16string& name)
{
    TAccount account;
    account.name = name;
    std::unique_ptr<TBaseEntry> entry = std::make_unique<TAccount>(account);
    store.BeginUndoStep(ukAdd);
    if (store.AddEntry(entry, 0, CurrentStamp()) == 0)
        return 100;
    int64_t known = store.OpenedFileStamp();
    return store.SaveMerging(known, true);
}

// Writes a number to a pipe, reads one from it (false at its end).
bool Send(int fd, uint64_t value) { return ::write(fd, &value, sizeof value) == sizeof value; }
bool Receive(int fd, uint64_t& value) { return ::read(fd, &value, sizeof value) == sizeof value; }

class IdLaneClaims : public ::testing::Test {
protected:
    FixedTime time{2024, 3, 15, 10};
    TempDir dir;
    fs::path file = dir / "home.kbf";

    void SetUp() override { MakeFile(file); }
};

} // namespace

// Two copies of the program open one file, their generators seeded alike: the second
// finds the first one's lane claimed and draws another. When the first leaves its
// lane later (a merge found another writer in it) and would draw the second's, it
// draws another again; the lane it left, and the second's once that process has
// ended, are free for any store.
TEST_F(IdLaneClaims, TwoProcessesOnOneFileDrawDifferentLanes)
{
    const uint64_t first = SeededLane(0), second = SeededLane(1), third = SeededLane(2);
    ASSERT_NE(first, second);
    ASSERT_NE(second, third);
    ASSERT_NE(first, third);

    // The other process starts before this one opens anything, so that it shares no
    // open file with it.
    int go[2], told[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(go[1]);
        ::close(told[0]);
        TDataBase theirs;
        uint64_t signal = 0;
        if (!Receive(go[0], signal))
            ::_exit(10);
        if (!Send(told[1], LaneOnOpening(theirs, file)))
            ::_exit(11);
        // Holds the file open, under its lane, until told to end.
        while (Receive(go[0], signal)) {
        }
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(told[1]);

    TDataBase mine;
    EXPECT_EQ(LaneOnOpening(mine, file), first);
    uint64_t theirs = 0;
    ASSERT_TRUE(Send(go[1], 1));
    ASSERT_TRUE(Receive(told[0], theirs));
    EXPECT_EQ(theirs, second) << "the other process draws again: the first lane is claimed";

    // This store leaves its lane; its next draw would be the other process's lane.
    SeedForDraw(1);
    mine.LeaveSharedLane(first);
    EXPECT_EQ(NextLane(mine), third) << "the other process's lane is claimed";

    TDataBase later;
    EXPECT_EQ(LaneOnOpening(later, file), first) << "the lane left is free";

    ::close(go[1]);
    ::close(told[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    TDataBase afterTheOther;
    EXPECT_EQ(LaneOnOpening(afterTheOther, file, 1), second) << "a process that ended holds no lane";
}

// Two stores of one process that have the file open claim their lanes from each other
// too. However a store lets its lane go (the file closed, another file opened or made,
// the store gone, another lane drawn), another store can then take it, and the claims
// of the other stores stay.
TEST_F(IdLaneClaims, StoresOfOneProcessClaimTheirLanesUntilTheyLetGo)
{
    const fs::path another = dir / "another.kbf";
    MakeFile(another);
    const uint64_t first = SeededLane(0), second = SeededLane(1), third = SeededLane(2);
    struct TLetGo {
        const char* name;
        std::function<void(std::unique_ptr<TDataBase>&)> letGo;
    } cases[] = {
        {"the file closed", [](std::unique_ptr<TDataBase>& store) { store->Close(); }},
        {"another file opened", [&](std::unique_ptr<TDataBase>& store) {
             EXPECT_EQ(store->Open(another.u16string()), drDone);
             ASSERT_TRUE(store->Login(0));
             rtl::RandSeed(1);
             store->NewId();
         }},
        {"a new file made", [&](std::unique_ptr<TDataBase>& store) {
             EXPECT_EQ(store->CreateNew((dir / "new.kbf").u16string()), drDone);
             fs::remove(dir / "new.kbf");
         }},
        {"the store gone", [](std::unique_ptr<TDataBase>& store) { store.reset(); }},
        {"another lane drawn", [&](std::unique_ptr<TDataBase>& store) {
             store->LeaveSharedLane(first);
             rtl::RandSeed(1);
             const uint64_t lane = NextLane(*store);
             EXPECT_TRUE(lane != first && lane != second && lane != third) << "a lane of its own";
         }},
    };
    for (const TLetGo& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_unique<TDataBase>();
        TDataBase next;
        ASSERT_EQ(LaneOnOpening(*holder, file), first);
        EXPECT_EQ(LaneOnOpening(next, file), second) << "the first lane is claimed in this process too";
        c.letGo(holder);
        TDataBase taker;
        EXPECT_EQ(LaneOnOpening(taker, file), first) << "the lane let go is free";
        TDataBase another;
        EXPECT_EQ(LaneOnOpening(another, file, 1), third) << "the other store's claim stays";
    }
}

// Where no claim can be had beside the file (a read-only folder, a folder, a link or a
// pipe under the lanes file's name), stores draw as they would without claims (two
// seeded alike draw one lane), open and save as before, and nothing beside the file
// changes. A read-only folder is tried as a user without write access to it.
TEST_F(IdLaneClaims, WhereNoClaimCanBeHadStoresDrawAsBefore)
{
    const uint64_t first = SeededLane(0);
    enum class TPlanted { ReadOnlyFolder, Folder, DanglingLink, Pipe };
    const std::pair<TPlanted, const char*> cases[] = {{TPlanted::ReadOnlyFolder, "a read-only folder"},
                                                      {TPlanted::Folder, "a folder under the name"},
                                                      {TPlanted::DanglingLink, "a link under the name"},
                                                      {TPlanted::Pipe, "a pipe under the name"}};
    int n = 0;
    for (const auto& [planted, name] : cases) {
        SCOPED_TRACE(name);
        const fs::path folder = dir / ("case" + std::to_string(++n));
        fs::create_directories(folder);
        const fs::path db = folder / "home.kbf";
        MakeFile(db);
        const fs::path lanes = folder / "home.kbf.lanes";
        fs::remove(lanes);
        switch (planted) {
        case TPlanted::ReadOnlyFolder: break;
        case TPlanted::Folder: fs::create_directory(lanes); break;
        case TPlanted::DanglingLink: fs::create_symlink(folder / "nowhere", lanes); break;
        case TPlanted::Pipe: ASSERT_EQ(::mkfifo(lanes.c_str(), 0600), 0); break;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(lanes.c_str(), &before) == 0, planted != TPlanted::ReadOnlyFolder);
        // A save into a read-only folder fails with or without claims: a store that
        // claims none says what it answers.
        int expectedSave = drDone;
        if (planted == TPlanted::ReadOnlyFolder) {
            ::chmod(dir.Path().c_str(), 0755);
            ::chmod(db.c_str(), 0644);
            ::chmod(folder.c_str(), 0555);
            expectedSave = drCannotOpen;
        }
        // Each check is one bit of the result, so that it can come from a process of
        // another user.
        const auto run = [&, expected = expectedSave]() {
            int failed = 0;
            TDataBase a, b, without;
            without.ClaimNoIdLanes();
            failed |= LaneOnOpening(a, db) != first ? 1 : 0;
            failed |= LaneOnOpening(b, db) != first ? 2 : 0;
            failed |= LaneOnOpening(without, db) != first ? 4 : 0;
            failed |= AddAndSave(a, u"Cash") != expected ? 8 : 0;
            failed |= AddAndSave(without, u"Bank") != expected ? 16 : 0;
            return failed;
        };
        int failed = 0;
        if (planted == TPlanted::ReadOnlyFolder && ::geteuid() == 0) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(64);
                ::_exit(run());
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            failed = WEXITSTATUS(status);
        } else {
            failed = run();
        }
        EXPECT_EQ(failed & 7, 0) << "every store draws the seed's first lane";
        EXPECT_EQ(failed & 24, 0) << "the saves answer as without claims";
        EXPECT_EQ(failed & 64, 0) << "the test could not take another user's part";
        struct stat after {};
        if (planted == TPlanted::ReadOnlyFolder) {
            ::chmod(folder.c_str(), 0755);
            EXPECT_FALSE(fs::exists(fs::symlink_status(lanes)));
        } else {
            ASSERT_EQ(::lstat(lanes.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            TDataBase saved;
            ASSERT_EQ(saved.Open(db.u16string()), drDone);
        }
    }
}

// The lanes file beside the database: made with the database file's permissions (a
// database the program made is its owner's alone), empty, and left there like the save
// lock file; the cleanup of stale temporary files leaves it, and the saves' lock
// file stays apart from it.
TEST_F(IdLaneClaims, TheLanesFileIsPrivateEmptyAndStays)
{
    const fs::path lanes = dir / "home.kbf.lanes";
    {
        TDataBase store;
        ASSERT_EQ(LaneOnOpening(store, file), SeededLane(0));
        EXPECT_EQ(AddAndSave(store, u"Cash"), drDone);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(lanes)));
        EXPECT_EQ(testing_support::FileMode(lanes), 0600u);
        EXPECT_EQ(fs::file_size(lanes), 0u);
        EXPECT_EQ(rtl::RemoveStaleTempFiles(file), 0u);
        EXPECT_TRUE(fs::exists(dir / "home.kbf.lock"));
    }
    EXPECT_TRUE(fs::exists(lanes)) << "the file stays when the store goes";
    EXPECT_EQ(fs::file_size(lanes), 0u);
}
