#include "platform/rtl/Stream.h"
#include "tests/support/WriterChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace rtl;
namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kelbo_stream_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileStreamTest, SharingRules)
{
    const fs::path file = dir_ / "a.bin";
    {
        TFileStream w;
        ASSERT_TRUE(w.Open(file, TFileStream::Mode::Create));
        TFileStream r;
        EXPECT_FALSE(r.Open(file, TFileStream::Mode::Read)) << "a writer keeps readers out";
        TFileStream w2;
        EXPECT_FALSE(w2.Open(file, TFileStream::Mode::Create)) << "a writer keeps writers out";
        EXPECT_EQ(w.Write("abc", 3), 3u);
    }
    TFileStream r1, r2, w;
    ASSERT_TRUE(r1.Open(file, TFileStream::Mode::Read));
    EXPECT_TRUE(r2.Open(file, TFileStream::Mode::Read)) << "readers share";
    EXPECT_FALSE(w.Open(file, TFileStream::Mode::Create)) << "readers keep writers out";
    EXPECT_FALSE(w.Open(dir_ / "." / "a.bin", TFileStream::Mode::Create)) << "the same file by another name";
    r1.Close();
    r2.Close();
    EXPECT_TRUE(w.Open(file, TFileStream::Mode::Create));
}

TEST_F(FileStreamTest, SeekPastEndLeavesZeroGap)
{
    const fs::path file = dir_ / "gap.bin";
    {
        TFileStream w;
        ASSERT_TRUE(w.Open(file, TFileStream::Mode::Create));
        w.Seek(1024);
        EXPECT_EQ(w.Write("0123456789", 10), 10u);
        EXPECT_EQ(w.Size(), 1034u);
        EXPECT_TRUE(w.Flush());
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    ASSERT_EQ(bytes.size(), 1034u);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(bytes[i], 0);
    EXPECT_EQ(bytes[1024], '0');
}

TEST_F(FileStreamTest, MissingFileAndDirectory)
{
    TFileStream r;
    EXPECT_FALSE(r.Open(dir_ / "missing", TFileStream::Mode::Read));
    EXPECT_FALSE(r.Open(dir_, TFileStream::Mode::Read));
    EXPECT_FALSE(r.IsOpen());
}

TEST(MemoryStream, ReadWriteSeek)
{
    TMemoryStream m;
    EXPECT_EQ(m.Write("abc", 0), 0u);
    m.Seek(4);
    EXPECT_EQ(m.Write("xy", 2), 2u);
    EXPECT_EQ(m.Size(), 6u);
    m.Seek(0);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 0), 0u);
    EXPECT_EQ(m.Position(), 0u);
    EXPECT_EQ(m.Read(buf, 8), 6u);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(m.Read(buf, 1), 0u);
}

// ---- Replacing writes ----

namespace {

bool WriteText(const fs::path& path, const std::string& text, const TReplaceOptions& options = {})
{
    return WriteFileReplacing(
        path, [&](TStream& out) { return out.Write(text.data(), text.size()) == text.size(); }, options);
}

std::string ReadText(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    ReadFileBytes(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

unsigned ModeOf(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The names in the folder, sorted.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(FileStreamTest, ReplacingWriteKeepsPermissions)
{
    TReplaceOptions privateFile;
    privateFile.newMode = 0600;
    struct Case {
        const char* name;
        int existing; // -1: no file yet
        TReplaceOptions options;
        unsigned expected;
    };
    const mode_t mask = ::umask(022);
    const Case cases[] = {
        {"a private file stays private", 0600, {}, 0600},
        {"a group-readable file stays so", 0640, {}, 0640},
        {"an odd mode stays", 0604, privateFile, 0604},
        {"a new private file is the owner's only", -1, privateFile, 0600},
        {"a new document follows the umask", -1, {}, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "file.kbf";
        fs::remove(file);
        if (c.existing >= 0) {
            ASSERT_TRUE(WriteText(file, "old"));
            ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        ASSERT_TRUE(WriteText(file, "new", c.options));
        EXPECT_EQ(ReadText(file), "new");
        EXPECT_EQ(ModeOf(file), c.expected);
        EXPECT_EQ(Names(dir_), std::vector<std::string>{"file.kbf"}) << "no temporary file is left";
    }
    ::umask(022 | 077);
    fs::remove(dir_ / "file.kbf");
    ASSERT_TRUE(WriteText(dir_ / "file.kbf", "x"));
    EXPECT_EQ(ModeOf(dir_ / "file.kbf"), 0600u) << "a stricter umask narrows a new document";
    ::umask(mask);
}

TEST_F(FileStreamTest, ReplacingWriteThroughLinksAndPlantedNames)
{
    fs::create_directories(dir_ / "real");
    const fs::path real = dir_ / "real" / "home.kbf";
    ASSERT_TRUE(WriteText(real, "old"));
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);

    // A link to the database: the real file is replaced and the link stays a link.
    const fs::path link = dir_ / "home.kbf";
    fs::create_symlink(real, link);
    ASSERT_TRUE(WriteText(link, "through the link"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(real), "through the link");
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(ResolveWriteTarget(link), fs::canonical(real));

    // A link planted under the old fixed temporary name is never written through.
    const fs::path victim = dir_ / "victim";
    ASSERT_TRUE(WriteText(victim, "keep me"));
    fs::path planted = real;
    planted += ".tmp";
    fs::create_symlink(victim, planted);
    ASSERT_TRUE(WriteText(link, "second"));
    EXPECT_EQ(ReadText(victim), "keep me");
    EXPECT_EQ(ReadText(real), "second");
    EXPECT_TRUE(fs::is_symlink(planted)) << "a link of that name is none of ours";
    fs::remove(planted);

    // A folder of that name blocks nothing, even for a write that removes stale
    // files of that name; a stale file the write recognises is removed.
    TReplaceOptions cleaning;
    cleaning.isOldTemp = [](const uint8_t* bytes, size_t size) {
        return std::string(reinterpret_cast<const char*>(bytes), size).rfind("half", 0) == 0;
    };
    fs::create_directory(planted);
    ASSERT_TRUE(WriteText(real, "third", cleaning));
    EXPECT_EQ(ReadText(real), "third");
    EXPECT_TRUE(fs::is_directory(planted));
    fs::remove(planted);
    ASSERT_TRUE(WriteText(planted, "half a file"));
    ASSERT_TRUE(WriteText(real, "fourth", cleaning));
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_EQ(Names(dir_ / "real"), std::vector<std::string>{"home.kbf"});

    // A link to a file not made yet makes the file where it points.
    const fs::path dangling = dir_ / "later.kbf";
    fs::create_symlink(dir_ / "real" / "later.kbf", dangling);
    ASSERT_TRUE(WriteText(dangling, "made"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadText(dir_ / "real" / "later.kbf"), "made");
}

// "<name>.tmp" is what earlier versions wrote through; it may as well be a file of
// the user's own. A write removes it only when the caller recognises its first
// bytes and nobody holds its lock.
TEST_F(FileStreamTest, TheOldFixedTemporaryNameGoesOnlyWhenRecognisedAndFree)
{
    const fs::path file = dir_ / "work.kbf";
    const fs::path old = dir_ / "work.kbf.tmp";
    TReplaceOptions recognising;
    std::string seen;
    recognising.isOldTemp = [&seen](const uint8_t* bytes, size_t size) {
        seen.assign(reinterpret_cast<const char*>(bytes), size);
        return seen.rfind("OURS", 0) == 0;
    };
    const std::string longOne = "OURS" + std::string(5000, 'x');
    struct Case {
        const char* name;
        std::string content;
        bool recognise; // the write passes the recogniser
        bool held;      // a live writer holds the file's lock
        bool removed;
    };
    const Case cases[] = {
        {"the user's notes, a plain write", "my notes", false, false, false},
        {"the user's notes, a recognising write", "my notes", true, false, false},
        {"an empty file", "", true, false, false},
        {"a file of ours, a plain write", "OURS and more", false, false, false},
        {"a file of ours left by a crash", "OURS and more", true, false, true},
        {"a large file of ours", longOne, true, false, true},
        {"a file of ours being written", "OURS and more", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteText(old, c.content));
        int holder = -1;
        if (c.held) {
            holder = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        seen.clear();
        ASSERT_TRUE(WriteText(file, "database", c.recognise ? recognising : TReplaceOptions{}));
        EXPECT_EQ(ReadText(file), "database");
        EXPECT_EQ(!fs::exists(old), c.removed);
        if (!c.removed) {
            EXPECT_EQ(ReadText(old), c.content) << "untouched";
        }
        if (c.recognise) {
            EXPECT_EQ(seen, c.content.substr(0, kOldTempProbeSize)) << "the recogniser sees the first bytes";
        }
        if (holder >= 0)
            ::close(holder);
        fs::remove(old);
    }
}

TEST_F(FileStreamTest, ReplacingWriteFailuresLeaveTheFile)
{
    const fs::path file = dir_ / "a.kbf";
    ASSERT_TRUE(WriteText(file, "kept"));
    EXPECT_FALSE(WriteFileReplacing(file, [](TStream& out) { return out.Write("x", 1) == 0; }));
    EXPECT_EQ(ReadText(file), "kept");
    TReplaceOptions refuse;
    refuse.failIfExists = true;
    EXPECT_FALSE(WriteText(file, "other", refuse));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadText(file), "kept");
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(WriteText(dir_ / "folder", "x"));
    EXPECT_FALSE(WriteText(dir_ / "missing" / "a.kbf", "x"));
    TFileStream::SetWriteFaultForTesting([](const fs::path&) { return true; });
    EXPECT_FALSE(WriteText(file, "full disk"));
    EXPECT_EQ(errno, ENOSPC);
    TFileStream::SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(ReadText(file), "kept");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"a.kbf", "folder"}));
}

// Two writers replacing one file at once: each write succeeds and a reader only
// ever finds one complete version.
TEST_F(FileStreamTest, ReplacingWriteConcurrency)
{
    const fs::path file = dir_ / "shared.kbf";
    const std::string a(200000, 'a'), b(150000, 'b');
    ASSERT_TRUE(WriteText(file, a));
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 200; ++i)
            if (!WriteText(file, text))
                ++failures;
    };
    std::thread first(writer, a), second(writer, b);
    int torn = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string seen = ReadText(file);
        if (seen != a && seen != b)
            ++torn;
    }
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"shared.kbf"});
}

// ---- Temporary files that crashed writes left ----

namespace {

// The temporary files of the file in the folder (of the writes of the test).
std::vector<std::string> TempNames(const fs::path& dir, const std::string& name)
{
    std::vector<std::string> names;
    for (const std::string& n : Names(dir))
        if (n.rfind("." + name + ".", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".tmp")
            names.push_back(n);
    return names;
}

} // namespace

// Only this file's temporary files whose writer is gone are removed: never one a
// live writer holds, in this process or another, and nothing else in the folder.
TEST_F(FileStreamTest, StaleTemporaryFilesOfDeadWritersAreRemoved)
{
    const fs::path file = dir_ / "home.kbf";
    ASSERT_TRUE(WriteText(file, "database"));
    // A live writer in another process, and one that died while writing (started
    // first: a writer removes the stale temporary files it finds when it starts).
    testing_support::WriterChild live(file, false);
    ASSERT_TRUE(live.Ready());
    testing_support::WriterChild crashed(file, true);
    ASSERT_TRUE(crashed.Ready());
    ASSERT_EQ(crashed.ExitCode(), 0);
    auto make = [&](const std::string& name) { ASSERT_TRUE(WriteText(dir_ / name, "half a database")); };
    // Left by writes of this file that crashed.
    for (const char* name : {".home.kbf.4242-0.tmp", ".home.kbf.1-17.tmp", ".home.kbf.99999999-3.tmp"})
        make(name);
    // The temporary files of other files, and names that only look alike.
    const std::vector<std::string> others = {
        ".home.kbf.old.4242-0.tmp", ".home.4242-0.tmp",     "home.kbf.4242-0.tmp",  ".home.kbf.4242-0.tmp.bak",
        ".home.kbf.4242.tmp",       ".home.kbf.-0.tmp",     ".home.kbf.4242-.tmp",  ".home.kbf.42a2-0.tmp",
        ".home.kbf.4242-0.tmpx",    ".home.kbf.4-2-0.tmp",  "..home.kbf.4242-0.tmp", ".home.kbf.4242-0.TMP",
        "home.kbf.lock",            "victim",
    };
    for (const std::string& name : others)
        make(name);
    // A link and a folder of a temporary file's name.
    fs::create_symlink(dir_ / "victim", dir_ / ".home.kbf.5-0.tmp");
    fs::create_directory(dir_ / ".home.kbf.6-0.tmp");
    // A live writer in this process: an open descriptor that holds the lock.
    make(".home.kbf.7-0.tmp");
    const int held = ::open((dir_ / ".home.kbf.7-0.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const size_t files = Names(dir_).size();

    EXPECT_EQ(RemoveStaleTempFiles(file), 4u) << "the three made and the crashed writer's";
    std::vector<std::string> expected = others;
    for (const char* kept : {"home.kbf", ".home.kbf.5-0.tmp", ".home.kbf.6-0.tmp", ".home.kbf.7-0.tmp"})
        expected.push_back(kept);
    const std::vector<std::string> left = Names(dir_);
    EXPECT_EQ(left.size(), files - 4);
    ASSERT_EQ(left.size(), expected.size() + 1) << "the live writer's file is kept";
    for (const std::string& name : expected)
        EXPECT_TRUE(std::count(left.begin(), left.end(), name)) << name;
    EXPECT_EQ(ReadText(dir_ / "victim"), "half a database");
    EXPECT_EQ(ReadText(dir_ / ".home.kbf.7-0.tmp"), "half a database");

    // The live writer finishes; released locks make files stale.
    EXPECT_EQ(live.ExitCode(), 0);
    EXPECT_EQ(ReadText(file), "half and the rest");
    ::close(held);
    EXPECT_EQ(RemoveStaleTempFiles(file), 1u);
    EXPECT_FALSE(fs::exists(dir_ / ".home.kbf.7-0.tmp"));
    EXPECT_TRUE(fs::is_symlink(dir_ / ".home.kbf.5-0.tmp"));
    EXPECT_TRUE(fs::is_directory(dir_ / ".home.kbf.6-0.tmp"));
}

// A write in progress keeps its temporary file from a cleaner of its own process,
// and a cleaner reached through a link cleans beside the real file.
TEST_F(FileStreamTest, AWriteInProgressKeepsItsTemporaryFile)
{
    fs::create_directories(dir_ / "real");
    const fs::path real = dir_ / "real" / "home.kbf";
    const fs::path link = dir_ / "home.kbf";
    ASSERT_TRUE(WriteText(real, "old"));
    fs::create_symlink(real, link);
    size_t removedMeanwhile = 99;
    std::vector<std::string> tempsMeanwhile;
    ASSERT_TRUE(WriteFileReplacing(link, [&](TStream& out) {
        const bool ok = out.Write("new", 3) == 3;
        removedMeanwhile = RemoveStaleTempFiles(link);
        tempsMeanwhile = TempNames(dir_ / "real", "home.kbf");
        return ok;
    }));
    EXPECT_EQ(removedMeanwhile, 0u);
    EXPECT_EQ(tempsMeanwhile.size(), 1u);
    EXPECT_EQ(ReadText(real), "new");
    ASSERT_TRUE(WriteText(dir_ / "real" / ".home.kbf.1-0.tmp", "stale"));
    EXPECT_EQ(RemoveStaleTempFiles(link), 1u);
    EXPECT_EQ(Names(dir_ / "real"), std::vector<std::string>{"home.kbf"});
}
