/*
 * Tests the file helpers against a real temporary folder: atomic and owner-only writes, copying,
 * nanosecond modification times, the version stamp, path texts and mount points, launching a
 * target through a launcher, the text codecs and character classes, and the lock file and byte
 * claims kept beside a file. Each test builds its files in a TempDir, whose `/` operator gives
 * paths inside it and whose Write and Read fill and read files by name. Tests that change the
 * working directory set it back when they finish.
 */
#include "platform/rtl/Files.h"
#include "platform/rtl/Shell.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/TextCodec.h"
#include "platform/rtl/Utf.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rtl;
using testing_support::TempDir;

TEST(Files, AtomicWriteReplacesAndKeepsPermissions)
{
    TempDir dir;
    const auto path = dir / "a.txt";
    ASSERT_TRUE(WriteFileAtomic(path, {'o', 'n', 'e'}));
    ::chmod(path.c_str(), 0640);
    // The second write must keep the 0640 set after the first one, so a replacement carries over
    // the old file's permissions.
    ASSERT_TRUE(WriteFileAtomic(path, {'t', 'w', 'o'}));
    EXPECT_EQ(dir.Read("a.txt"), "two");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);
    // A folder that does not exist makes the write fail instead of being created.
    EXPECT_FALSE(WriteFileAtomic(dir / "missing" / "b.txt", {'x'}));
}

TEST(Files, PrivateWriteIsOwnerOnlyAlsoOverAWiderFile)
{
    TempDir dir;
    const auto path = dir / "secret";
    struct stat st {};
    ASSERT_TRUE(WritePrivateFileAtomic(path, {'a'}));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(path.c_str(), 0644);
    // The file was widened to 0644 in between, and the private write must narrow it back to 0600
    // instead of keeping the old mode as WriteFileAtomic does.
    ASSERT_TRUE(WritePrivateFileAtomic(path, {'b'}));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.Read("secret"), "b");
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);
}

TEST(Files, CopyRefusesAnExistingTargetWhenAsked)
{
    TempDir dir;
    dir.Write("src", "source");
    dir.Write("dst", "user's changes");
    // The third argument asks the copy to refuse an existing target, and a refused copy must leave
    // the target's bytes untouched.
    EXPECT_FALSE(CopyFileSafe(dir / "src", dir / "dst", true));
    EXPECT_EQ(dir.Read("dst"), "user's changes");
    EXPECT_TRUE(CopyFileSafe(dir / "src", dir / "dst", false));
    EXPECT_EQ(dir.Read("dst"), "source");
    EXPECT_TRUE(CopyFileSafe(dir / "src", dir / "new", true));
    EXPECT_EQ(dir.Read("new"), "source");
    EXPECT_FALSE(CopyFileSafe(dir / "absent", dir / "other", false));
    EXPECT_FALSE(CopyFileSafe(dir.Path(), dir / "other", false)); // a folder is no file
}

TEST(Files, ModificationTimeHasFullPrecision)
{
    TempDir dir;
    dir.Write("f", "x");
    const auto path = dir / "f";
    // Both times are set to the same second plus 123456789 ns. The later value differs by only
    // 1000 ns, so both reads match only if the nanoseconds are kept whole.
    const struct timespec times[2] = {{1262649600, 123456789}, {1262649600, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(FileModificationTimeNs(path), 1262649600LL * 1000000000 + 123456789);
    const struct timespec later[2] = {{1262649600, 123457789}, {1262649600, 123457789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(FileModificationTimeNs(path), 1262649600LL * 1000000000 + 123457789);
    // A missing path and a folder both give an empty result.
    EXPECT_FALSE(FileModificationTimeNs(dir / "absent"));
    EXPECT_FALSE(FileModificationTimeNs(dir.Path()));
}

// The version stamp of a file its writers replace whole: every replacement changes it,
// also one that leaves the size and the time (to the nanosecond) as they were, as a file
// system that keeps times in steps of seconds does; a change of the bytes it reads
// (the first kilobyte, the last bytes) or of the time changes it too; the permissions
// do not, nor does reading it again.
TEST(Files, TheVersionStampChangesWithEveryReplacementWhateverTheTime)
{
    TempDir dir;
    const auto path = dir / "f.kbf";
    const struct timespec step[2] = {{1262649600, 0}, {1262649600, 0}};
    // Builds 100000 bytes of one fill, with the byte at `at` set to `other` when `at` is given.
    const auto bytes = [](char fill, size_t at = std::string::npos, char other = 0) {
        std::vector<uint8_t> b(100000, static_cast<uint8_t>(fill));
        if (at != std::string::npos)
            b[at] = static_cast<uint8_t>(other);
        return b;
    };
    // Bytes written in place (not a writer of the program: the inode stays).
    const auto overwrite = [&path](size_t at, char value) {
        // Opens without truncating and writes a single byte with pwrite, so the file keeps its
        // inode, its size and the rest of its bytes.
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &value, 1, static_cast<off_t>(at)), 1);
        ::close(fd);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        bool changes;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"replaced by other bytes of the same size", [&] { ASSERT_TRUE(WriteFileAtomic(path, bytes('b'))); }, true},
        {"replaced by the same bytes", [&] { ASSERT_TRUE(WriteFileAtomic(path, bytes('a'))); }, true},
        {"a byte of the first kilobyte written in place", [&] { overwrite(1000, 'z'); }, true},
        {"a byte of the last ones written in place", [&] { overwrite(99990, 'z'); }, true},
        {"the time alone", [&] {
             // One nanosecond past the step, so only the sub-second part of the time differs.
             const struct timespec later[2] = {{1262649600, 1}, {1262649600, 1}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
         }, true},
        {"the permissions", [&] { ASSERT_EQ(::chmod(path.c_str(), 0640), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same state (the 'a' bytes, mode 0600, a whole-second time),
        // so only the act decides whether the stamp moves.
        ASSERT_TRUE(WriteFileAtomic(path, bytes('a')));
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), step, 0), 0);
        const int64_t before = FileVersionStamp(path);
        ASSERT_NE(before, 0);
        // Two reads with nothing in between must agree, so the stamp holds nothing that changes
        // from call to call.
        EXPECT_EQ(FileVersionStamp(path), before) << "read again";
        c.act();
        // Setting the time back to the same whole second after the act makes size and time equal
        // to before, as on a file system with second steps. The time case skips this because the
        // reset would undo its act.
        if (c.name != std::string("the time alone")) {
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), step, 0), 0); // within the same step
        }
        EXPECT_EQ(FileVersionStamp(path) != before, c.changes);
    }

    // The open file's stamp is that of the bytes it reads, whatever replaces the path.
    ASSERT_TRUE(WriteFileAtomic(path, bytes('c')));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The stamp taken from the open descriptor follows the bytes that descriptor reads. After the
    // path is replaced, the descriptor still reads the old file, so its stamp stays the same while
    // the path's stamp changes.
    const int64_t opened = FileVersionStampOf(fd);
    EXPECT_EQ(opened, FileVersionStamp(path));
    ASSERT_TRUE(WriteFileAtomic(path, bytes('d')));
    EXPECT_EQ(FileVersionStampOf(fd), opened);
    EXPECT_NE(FileVersionStamp(path), opened);
    ::close(fd);

    // A small file, read whole; an empty one.
    dir.Write("small", "x");
    // Files far shorter than a kilobyte, and an empty one, still get a nonzero stamp, since 0 is
    // kept for no file.
    EXPECT_NE(FileVersionStamp(dir / "small"), 0);
    dir.Write("empty", "");
    EXPECT_NE(FileVersionStamp(dir / "empty"), 0);
    // No file: 0, and a pipe under the name is not waited on.
    EXPECT_EQ(FileVersionStamp(dir / "absent"), 0);
    EXPECT_EQ(FileVersionStamp(dir.Path()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Opening a FIFO for reading with no writer would block, so the stamp must come back as 0 at
    // once or the test would hang.
    EXPECT_EQ(FileVersionStamp(dir / "pipe"), 0);
}

TEST(Files, PathTexts)
{
    EXPECT_EQ(NormalizeSeparators(u"Lang\\English.txt"), u"Lang/English.txt");
    EXPECT_EQ(WithTrailingSlash(u"/a"), u"/a/");
    EXPECT_EQ(WithTrailingSlash(u"/a/"), u"/a/");
    EXPECT_EQ(WithTrailingSlash(u""), u"");
    EXPECT_EQ(FileNameOf(u"/x/y/Family.kbf"), u"Family.kbf");
    // A path with Cyrillic letters must survive the round trip from UTF-16 to a filesystem path
    // and back.
    EXPECT_EQ(FromPath(ToPath(u"/tmp/Семья.kbf")), u"/tmp/Семья.kbf");
}

TEST(Files, MountPointsAndExecutables)
{
    TempDir dir;
    dir.Write("sub/deeper/a.txt", "x");
    // Every folder of one file system shares its mount point, which lies above them.
    const auto mount = MountPointOf(dir.Path());
    EXPECT_TRUE(mount.is_absolute());
    EXPECT_EQ(MountPointOf(dir / "sub/deeper/a.txt"), mount);
    EXPECT_EQ(MountPointOf(dir / "sub/missing/b.txt"), mount); // from the nearest folder
    // rfind at position 0 checks that the folder's path text begins with the mount point's text.
    EXPECT_EQ(dir.Path().string().rfind(mount.string(), 0), 0u);
    EXPECT_EQ(MountPointOf("/"), "/");
    // A relative path gives the root.
    EXPECT_EQ(MountPointOf("relative/path"), "/");
    // /proc is a file system of its own, mounted at /proc.
    EXPECT_EQ(MountPointOf("/proc/self"), "/proc");

    const auto file = dir / "sub/deeper/a.txt";
    // A file without execute bits is not executable; 0744 adds the owner's execute bit.
    EXPECT_FALSE(IsExecutableFile(file));
    ::chmod(file.c_str(), 0744);
    EXPECT_TRUE(IsExecutableFile(file));
    EXPECT_FALSE(IsExecutableFile(dir / "sub")); // a folder is opened, not run
    EXPECT_FALSE(IsExecutableFile(dir / "missing"));
}

TEST(Files, SameFileResolvesDotsLinksAndRelativePaths)
{
    TempDir dir;
    dir.Write("home.kbf", "x");
    std::filesystem::create_directories(dir / "sub");
    // link.kbf is a symbolic link to home.kbf, so SameFile must follow links and not only compare
    // texts.
    std::filesystem::create_symlink(dir / "home.kbf", dir / "link.kbf");
    const std::u16string home = (dir / "home.kbf").u16string();
    EXPECT_TRUE(SameFile(home, (dir / "sub" / ".." / "home.kbf").u16string()));
    EXPECT_TRUE(SameFile(home, (dir / "." / "home.kbf").u16string()));
    EXPECT_TRUE(SameFile(home, (dir / "link.kbf").u16string())) << "a link to the file";
    // new.kbf does not exist, so the two texts must match without a file to look at, with the dots
    // resolved in the text.
    EXPECT_TRUE(SameFile((dir / "new.kbf").u16string(), (dir / "sub" / ".." / "new.kbf").u16string()))
        << "a file that does not exist yet";
    EXPECT_FALSE(SameFile(home, (dir / "sub" / "home.kbf").u16string()));
    // An empty text names no file.
    EXPECT_FALSE(SameFile(home, u""));
    const auto previous = std::filesystem::current_path();
    // Relative names resolve against the working directory, which is restored two lines below.
    std::filesystem::current_path(dir.Path());
    EXPECT_TRUE(SameFile(home, u"home.kbf"));
    std::filesystem::current_path(previous);
}

// The full path of a name as the user gave it: relative names and "." and ".." parts
// become one text per file, symbolic links stay as given, and every result names the
// file its text names (a link followed by ".." is taken where the system takes it).
TEST(Files, AbsolutePathGivesOneFullNameOfTheFileTheTextNames)
{
    TempDir dir;
    dir.Write("home.kbf", "x");
    dir.Write("deep/other.kbf", "y");
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_symlink(dir / "home.kbf", dir / "link.kbf");
    // ldir links to deep/sub, which is only made on the next line. Once it exists, ldir/.. reaches
    // deep, not dir, because the system resolves the link first.
    std::filesystem::create_symlink(dir / "deep" / "sub", dir / "ldir");
    std::filesystem::create_directories(dir / "deep" / "sub");
    // d is the folder's text ending with a slash, as the expected values d + name show.
    const std::u16string d = dir.Text();
    const struct Case {
        const char* cwd;
        std::u16string given;
        std::u16string expected;
    } cases[] = {
        {"", d + u"home.kbf", d + u"home.kbf"},
        {"", u"home.kbf", d + u"home.kbf"},
        {"", u"./home.kbf", d + u"home.kbf"},
        {"", u"sub/../home.kbf", d + u"home.kbf"},
        {"", u"sub//./../home.kbf", d + u"home.kbf"},
        {"sub", u"../home.kbf", d + u"home.kbf"},
        {"sub", u"../../" + FileNameOf(dir.Text().substr(0, d.size() - 1)) + u"/home.kbf", d + u"home.kbf"},
        {"", d + u"/home.kbf", d + u"home.kbf"},
        {"", u"link.kbf", d + u"link.kbf"},
        {"", d + u"link.kbf", d + u"link.kbf"},
        {"", u"ldir/../other.kbf", d + u"deep/other.kbf"},
        {"", u"missing/../gone.kbf", d + u"gone.kbf"},
        {"", u"new.kbf", d + u"new.kbf"},
        {"", u"/", u"/"},
        {"", u"/..", u"/"},
        {"", u"", u""},
    };
    const auto previous = std::filesystem::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.given));
        // Each case runs from its own working directory below dir; an empty cwd means dir itself.
        std::filesystem::current_path(dir / c.cwd);
        const std::u16string full = AbsolutePath(c.given);
        EXPECT_EQ(ToUtf8(full), ToUtf8(c.expected));
        // An empty name has no file to compare, so the SameFile check skips it.
        if (!c.given.empty()) {
            EXPECT_TRUE(SameFile(full, c.given)) << "names the file the text names";
        }
    }
    std::filesystem::current_path(previous);
}

TEST(Files, ShellOpenPassesTheTargetAsOneArgumentWithoutAShell)
{
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string launcher = (dir / "launcher").string();
    // The launcher script writes its argument count and its first argument, joined by '|', into
    // the FIFO.
    dir.Write("launcher", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + fifo.string() + "'\n");
    ::chmod(launcher.c_str(), 0700);
    // The read end is opened non-blocking first, so this open does not wait for a writer and the
    // launcher's open for writing finds a reader.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The target holds spaces, a semicolon, $(...) and backticks, so it arrives unchanged as one
    // argument only if no shell parses it.
    const std::string target = "/tmp/a file; rm -rf x $(echo no) `id`.chm";
    ASSERT_TRUE(ShellOpen(target, launcher));
    std::string got;
    // Reads until poll times out, or until a read returns nothing after some text has arrived. A
    // read of nothing before any text only means the launcher has not written yet, so the loop
    // polls again.
    for (;;) {
        struct pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, testing_support::kGuardMs) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (!got.empty())
                break;
            continue;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // "1|" followed by the whole target shows that exactly one argument came through with its text
    // intact.
    EXPECT_EQ(got, "1|" + target);
    // A launcher that does not exist makes ShellOpen return false.
    EXPECT_FALSE(ShellOpen("x", (dir / "no-such-launcher").string()));
}

TEST(Files, ShellOpenTellsHowTheLauncherEnded)
{
    TempDir dir;
    // Each launcher exits with its own status, and the callback must report that status as its
    // code.
    for (int status : {0, 3, 4}) {
        const std::string name = "launcher" + std::to_string(status);
        dir.Write(name, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        const std::string launcher = (dir / name).string();
        ::chmod(launcher.c_str(), 0700);
        // A promise carries the code out of the callback. The wait on its future is bounded by
        // kGuardMs, so a callback that never comes fails the test instead of hanging it.
        std::promise<int> ended;
        std::future<int> result = ended.get_future();
        ASSERT_TRUE(ShellOpen("https://example.org/", launcher, [&ended](int code, uint64_t) { ended.set_value(code); }));
        ASSERT_EQ(result.wait_for(std::chrono::milliseconds(testing_support::kGuardMs)), std::future_status::ready);
        EXPECT_EQ(result.get(), status);
    }
}

TEST(TextCodec, DecodersAndEncoders)
{
    EXPECT_EQ(DecodeUtf8Strict("Gr\xC3\xBC\xC3\x9F" "e"), u"Grüße");
    EXPECT_FALSE(DecodeUtf8Strict("\xC0\xAF"));     // overlong
    EXPECT_FALSE(DecodeUtf8Strict("\xED\xA0\x80")); // a surrogate
    EXPECT_FALSE(DecodeUtf8Strict("abc\xE2\x82"));  // cut short
    // Lone surrogates are not valid UTF-8 but survive a round trip through WTF-8.
    const std::u16string lone = u"a\xD800z\xDFFF";
    EXPECT_EQ(DecodeWtf8(EncodeWtf8(lone)), lone);
    // A character beyond U+FFFF, held as a surrogate pair, encodes as a single four-byte sequence.
    EXPECT_EQ(EncodeWtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(DecodeAnsi("\x80\x9F\xE9"), u"€Ÿé");
    std::string ansi;
    AppendAnsi(ansi, u"€Ÿé\u0081 \u4E2D\U0001F600.");
    EXPECT_EQ(ansi, "\x80\x9F\xE9\x81 ?" "?."); // one "?" per character the page lacks
    EXPECT_EQ(DecodeAnsi(ansi).substr(0, 4), u"€Ÿé\u0081");
    std::vector<uint8_t> be;
    // true asks for big-endian order, high byte first.
    AppendUtf16(be, u"A€", true);
    EXPECT_EQ(be, (std::vector<uint8_t>{0x00, 0x41, 0x20, 0xAC}));
    EXPECT_EQ(DecodeUtf16(be.data(), be.size(), true), u"A€");
}

TEST(Text, CharacterClasses)
{
    EXPECT_TRUE(IsDecimalDigit(u'7'));
    EXPECT_TRUE(IsDecimalDigit(u'\u0663')); // Arabic-Indic three
    // A fullwidth five counts as the digit 5.
    EXPECT_EQ(DecimalDigitValue(u'\uFF15'), 5);
    EXPECT_FALSE(IsDecimalDigit(u'x'));
    EXPECT_TRUE(IsLetter(u'é'));
    EXPECT_TRUE(IsLetter(u'\u5e74'));
    EXPECT_FALSE(IsLetter(u'.'));
    EXPECT_FALSE(IsLetter(u' '));
    // An en dash is punctuation, not a letter.
    EXPECT_FALSE(IsLetter(u'\u2013'));
    EXPECT_EQ(ToUpper(u"lang\\ukrainian.txt"), u"LANG\\UKRAINIAN.TXT");
    // Case-insensitive comparison covers Latin letters with diacritics and Cyrillic, including Ё.
    EXPECT_TRUE(EqualsIgnoreCase(u"ÄÖÜ ЖЁ", u"äöü жё"));
}

TEST(Files, LockExcludesOtherHoldersUntilReleased)
{
    TempDir dir;
    dir.Write("real/home.kbf", "data");
    ::chmod((dir / "real/home.kbf").c_str(), 0640);
    std::filesystem::create_symlink(dir / "real/home.kbf", dir / "home.kbf");
    {
        // home.kbf here is a symbolic link to real/home.kbf.
        TFileLock first(dir / "home.kbf");
        ASSERT_EQ(first.GetState(), TFileLock::State::Held);
        // The lock lies beside the real file, whichever name reached it.
        EXPECT_TRUE(std::filesystem::exists(dir / "real/home.kbf.lock"));
        struct stat st {};
        ASSERT_EQ(::stat((dir / "real/home.kbf.lock").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "whoever may write the file may lock it";
        // A second lock on the real name, taken while the first is alive, must report Busy.
        TFileLock second(dir / "real/home.kbf", 30);
        EXPECT_EQ(second.GetState(), TFileLock::State::Busy);
    }
    // Once the first lock's scope has ended, the lock can be taken again.
    TFileLock again(dir / "real/home.kbf", 0);
    EXPECT_EQ(again.GetState(), TFileLock::State::Held);
    // A folder that does not exist leaves nowhere for the lock file, so the state is Unavailable.
    TFileLock nowhere(dir / "missing/home.kbf", 0);
    EXPECT_EQ(nowhere.GetState(), TFileLock::State::Unavailable);
}

// A claim on a byte of the claims file beside a file: another claim object, of this
// process or of another, finds it held until it is given up (another byte claimed,
// released, the object gone, the process ended); the file lies beside the real file
// with its permissions and holds nothing. Where no claims file can be opened or made,
// the claim says so and holds nothing, without waiting.
TEST(Files, ByteClaimsExcludeOtherClaimsUntilGivenUp)
{
    using State = TByteClaim::State;
    TempDir dir;
    dir.Write("real/home.kbf", "data");
    ::chmod((dir / "real/home.kbf").c_str(), 0640);
    std::filesystem::create_symlink(dir / "real/home.kbf", dir / "home.kbf");
    const auto claims = dir / "real/home.kbf.claims";
    {
        TByteClaim first, second;
        // Claims byte 7 in the file with suffix .claims beside the real file, reached through the
        // link.
        ASSERT_EQ(first.Claim(dir / "home.kbf", ".claims", 7), State::Claimed);
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(claims)))
            << "beside the real file, whichever name reached it";
        EXPECT_EQ(testing_support::FileMode(claims), 0640u) << "whoever may write the file may claim";
        EXPECT_EQ(std::filesystem::file_size(claims), 0u);
        // Byte 7 is held by first, but another byte is free.
        EXPECT_EQ(second.Claim(dir / "real/home.kbf", ".claims", 7), State::HeldByAnother);
        EXPECT_EQ(second.Claim(dir / "real/home.kbf", ".claims", 8), State::Claimed);
        EXPECT_EQ(first.Claim(dir / "home.kbf", ".claims", 7), State::Claimed) << "a claim held is held again";
        EXPECT_EQ(first.Claim(dir / "home.kbf", ".claims", 8), State::HeldByAnother)
            << "and is given up by a claim that fails";
        // first's failed claim of 8 gave up its 7, so second can take 7, which in turn gives up
        // its 8.
        EXPECT_EQ(second.Claim(dir / "home.kbf", ".claims", 7), State::Claimed);
        EXPECT_EQ(first.Claim(dir / "home.kbf", ".claims", 8), State::Claimed) << "a claim of another byte gives one up";
        // After second releases 7, first can take it back, giving up its 8.
        second.Release();
        EXPECT_EQ(first.Claim(dir / "home.kbf", ".claims", 7), State::Claimed);
        {
            TByteClaim third;
            EXPECT_EQ(third.Claim(dir / "home.kbf", ".claims", 8), State::Claimed)
                << "a claim of another byte gave up the one before";
        }
        EXPECT_EQ(second.Claim(dir / "home.kbf", ".claims", 8), State::Claimed) << "an object gone holds nothing";

        // Another process: sees this process's claims, and its own go when it ends.
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child tries claims through the real path, reports by writing one byte to the pipe,
        // and leaves with _exit, which skips the exit handlers the forked copy inherited.
        if (child == 0) {
            TByteClaim theirs;
            // Byte 7 is still held by first in the parent, and 9 is free.
            const bool seen = theirs.Claim(claims.parent_path() / "home.kbf", ".claims", 7) == State::HeldByAnother &&
                              theirs.Claim(claims.parent_path() / "home.kbf", ".claims", 9) == State::Claimed;
            ::_exit(seen && ::write(told[1], "c", 1) == 1 ? 0 : 1);
        }
        ::close(told[1]);
        char c = 0;
        // Reading the child's byte waits until it has made its claims.
        EXPECT_EQ(::read(told[0], &c, 1), 1);
        ::close(told[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        TByteClaim afterTheChild;
        // Once the child has ended, its claim of 9 is gone.
        EXPECT_EQ(afterTheChild.Claim(dir / "home.kbf", ".claims", 9), State::Claimed);
    }
    EXPECT_TRUE(std::filesystem::exists(claims)) << "the file stays";

    // No claims file to be had: nothing is held, nothing waited for, nothing made.
    std::filesystem::create_directory(dir / "real/home.kbf.folder");
    // The .link suffix names a dangling link to dir/nowhere. A claim must not create a file
    // through it, which the check after the loop confirms.
    std::filesystem::create_symlink(dir / "nowhere", dir / "real/home.kbf.link");
    // Opening a FIFO would block, so the claim must refuse it without waiting.
    ASSERT_EQ(::mkfifo((dir / "real/home.kbf.pipe").c_str(), 0600), 0);
    for (const char* suffix : {".folder", ".link", ".pipe"}) {
        SCOPED_TRACE(suffix);
        TByteClaim claim;
        EXPECT_EQ(claim.Claim(dir / "home.kbf", suffix, 7), State::Unavailable);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "nowhere")));
    TByteClaim nowhere;
    // A missing folder leaves nowhere to make the claims file.
    EXPECT_EQ(nowhere.Claim(dir / "missing/home.kbf", ".claims", 7), State::Unavailable);
}
