/*
 * Implements the path, folder, writing, locking, stamping and XDG helpers over POSIX calls and
 * std::filesystem. The atomic writes and the copy all go through WriteFileReplacing with a
 * TReplaceOptions, handing it a callback that streams the bytes into the temporary stream.
 * TFileLock takes an flock on a ".lock" file and TByteClaim an open-file-description lock on one
 * byte of a claims file; both open that file beside ResolveWriteTarget of the path through
 * OpenLockFileBeside. The version stamp folds stat fields and the file's head and tail into one
 * FNV-1a digest, and the XDG folders build on GetEnv and HomeFolder.
 */
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/TestHooks.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {
namespace fs = std::filesystem;

std::filesystem::path ToPath(std::u16string_view text) { return fs::path(ToUtf8(text)); }

std::u16string FromPath(const std::filesystem::path& path) { return FromUtf8(path.native()); }

std::u16string NormalizeSeparators(std::u16string_view text)
{
    std::u16string out(text);
    std::replace(out.begin(), out.end(), u'\\', u'/');
    return out;
}

std::u16string WithTrailingSlash(std::u16string_view text)
{
    std::u16string out(text);
    if (!out.empty() && out.back() != u'/')
        out += u'/';
    return out;
}

std::u16string FileNameOf(std::u16string_view text)
{
    const size_t slash = text.find_last_of(u'/');
    // With no "/" the whole text is the name; "a/b/" gives an empty name because the slash is
    // last.
    return std::u16string(slash == std::u16string_view::npos ? text : text.substr(slash + 1));
}

bool SameFile(std::u16string_view a, std::u16string_view b)
{
    // Each side is made absolute and resolved through the links that exist; when weakly_canonical
    // fails, the lexically normal absolute path is compared instead.
    const auto full = [](std::u16string_view text) {
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(ToPath(text), ec);
        std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
        return ec ? path.lexically_normal() : resolved;
    };
    // Empty texts never match, not even each other.
    return !a.empty() && !b.empty() && full(a) == full(b);
}

std::u16string AbsolutePath(std::u16string_view text)
{
    if (text.empty())
        return std::u16string();
    std::error_code ec;
    const fs::path given = ToPath(text);
    const fs::path full = given.is_absolute() ? given : fs::current_path(ec) / given;
    if (ec)
        return std::u16string(text); // no working folder to start from
    fs::path out = full.root_path();
    // Path iteration already merges doubled separators; a trailing "/" yields an empty part, which
    // is skipped like ".".
    for (const fs::path& part : full.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        if (part != "..") {
            out /= part;
            continue;
        }
        // The system takes ".." after a link from the folder the link points to.
        struct stat st {};
        // If the folder built so far is itself a link, it is swapped for its canonical target
        // before stepping up, so with "/l" linking to "/x/y", "/l/.." gives "/x", not "/".
        if (::lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            fs::path target = fs::canonical(out, ec);
            if (!ec)
                out = std::move(target);
        }
        // Stepping up from the root stays at the root: "/.." gives "/".
        out = out.has_relative_path() ? out.parent_path() : out;
    }
    return FromPath(out);
}

bool DirectoryExists(const std::filesystem::path& path)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectoryOneLevel(const std::filesystem::path& path, unsigned mode)
{
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0)
        return true;
    // An existing folder is success; a plain file under that name, or any other error, is failure.
    return errno == EEXIST && DirectoryExists(path);
}

namespace {

bool WriteAll(TStream& out, const uint8_t* data, size_t size)
{
    // Zero bytes need no Write call; otherwise every byte must be taken in one Write.
    return size == 0 || out.Write(data, size) == size;
}

} // namespace

bool WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                     const std::function<bool()>& beforeRename)
{
    TReplaceOptions options;
    options.beforeRename = beforeRename;
    // An empty path fails before any temporary file is made.
    return !path.empty() &&
           WriteFileReplacing(
               path, [&](TStream& out) { return WriteAll(out, bytes.data(), bytes.size()); }, options);
}

bool WritePrivateFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    TReplaceOptions options;
    options.newMode = 0600;
    options.forceMode = true;
    return !path.empty() &&
           WriteFileReplacing(
               path, [&](TStream& out) { return WriteAll(out, bytes.data(), bytes.size()); }, options);
}

bool CopyFileSafe(const std::filesystem::path& from, const std::filesystem::path& to, bool failIfExists)
{
    // The source is checked with fstat on the opened descriptor, so the type and permissions
    // tested belong to the file actually read, not to whatever the path names later.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    TReplaceOptions options;
    // Only the read and write bits are carried over: a 0755 source gives a 0644 copy.
    options.newMode = st.st_mode & 0666;
    options.failIfExists = failIfExists;
    const bool ok = WriteFileReplacing(
        to,
        [&](TStream& out) {
            // Reads 64 KiB at a time until end of file; any read or write failure makes the
            // callback, and so the replacement, fail.
            uint8_t buffer[65536];
            for (;;) {
                const ssize_t n = ::read(in, buffer, sizeof buffer);
                // A read interrupted by a signal is retried rather than reported as failure.
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return false;
                if (n == 0)
                    return true;
                if (!WriteAll(out, buffer, static_cast<size_t>(n)))
                    return false;
            }
        },
        options);
    ::close(in);
    return ok;
}

namespace {

// The pause between two tries of a lock another holder keeps; tests replace it to count
// the tries without waiting (hooks::SetFileLockPause).
std::function<void(int)>& LockPause()
{
    // Empty unless a test sets it, in which case the constructor falls back to usleep.
    static std::function<void(int)> pause;
    return pause;
}

// Opens, and makes when missing, the file of that suffix beside the real file `target`
// that serves its lock or claims: never through a link, and made with the permissions
// of the file, so that whoever may write the file may lock it. -1 when it cannot be
// opened.
int OpenLockFileBeside(const fs::path& target, const char* suffix, int access)
{
    struct stat st {};
    // A missing target gives a 0600 lock file; otherwise the target's read and write bits.
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    fs::path lock = target;
    lock += suffix;
    // O_NOFOLLOW refuses a link at the lock name itself, and without O_TRUNC an existing lock file
    // is never emptied.
    return ::open(lock.c_str(), access | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Locks (F_WRLCK) or unlocks (F_UNLCK) one byte for the opening of the file, without
// waiting.
bool LockByte(int fd, short type, int64_t at)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(at);
    range.l_len = 1;
    // F_OFD_SETLK fails at once with EAGAIN or EACCES when another opening holds the byte; it
    // never waits.
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

} // namespace

void hooks::SetFileLockPause(std::function<void(int milliseconds)> pause) { LockPause() = std::move(pause); }

std::filesystem::path TFileLock::LockFileOf(const std::filesystem::path& path)
{
    // Built from ResolveWriteTarget like the constructor's, so it names the very file the lock is
    // taken on.
    std::filesystem::path lock = ResolveWriteTarget(path);
    lock += ".lock";
    return lock;
}

TFileLock::TFileLock(const std::filesystem::path& path, int waitMs)
{
    // Read-only access is enough for flock, unlike the fcntl write lock of TByteClaim.
    fd_ = OpenLockFileBeside(ResolveWriteTarget(path), ".lock", O_RDONLY);
    if (fd_ < 0)
        return;
    constexpr int kStepMs = 10;
    // One try every 10 ms: with waitMs 25 the tries come at 0, 10, 20 and 30 ms, then Busy; with 0
    // a single try, then Busy.
    for (int waited = 0;; waited += kStepMs) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            state_ = State::Held;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break; // a file system without locks: nothing to wait for
        if (waited >= waitMs) {
            state_ = State::Busy;
            return;
        }
        if (LockPause())
            LockPause()(kStepMs);
        else
            ::usleep(kStepMs * 1000);
    }
    ::close(fd_);
    // state_ keeps its initial Unavailable, and the destructor closes nothing.
    fd_ = -1;
}

TFileLock::~TFileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor releases the lock
}

TByteClaim::State TByteClaim::Claim(const std::filesystem::path& path, const char* suffix, uint64_t offset)
{
    const fs::path target = ResolveWriteTarget(path);
    fs::path file = target;
    file += suffix;
    // Claiming under another file drops the earlier opening, and with it the earlier claim, first.
    if (fd_ >= 0 && file != file_)
        Release();
    if (fd_ < 0) {
        // Open for writing, as an exclusive lock needs; a pipe or a device planted
        // under the name is neither waited on nor used.
        fd_ = OpenLockFileBeside(target, suffix, O_RDWR | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        // Release also resets fd_ to -1, which the next test turns into Unavailable.
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)))
            Release();
        if (fd_ < 0)
            return State::Unavailable;
        file_ = std::move(file);
    }
    // An offset off_t cannot hold is refused rather than wrapped into a negative start.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        Release();
        return State::Unavailable;
    }
    const auto at = static_cast<int64_t>(offset);
    if (!LockByte(fd_, F_WRLCK, at)) {
        if (errno != EAGAIN && errno != EACCES) {
            Release(); // a file system without locks (or without these)
            return State::Unavailable;
        }
        // Giving up the previous byte on refusal leaves this object claiming nothing, as
        // HeldByAnother promises.
        if (held_ >= 0)
            LockByte(fd_, F_UNLCK, held_);
        held_ = -1;
        return State::HeldByAnother;
    }
    // The new byte is locked before the old one is unlocked, so a switch never leaves a gap;
    // claiming the same byte again leaves it locked.
    if (held_ >= 0 && held_ != at)
        LockByte(fd_, F_UNLCK, held_);
    held_ = at;
    return State::Claimed;
}

void TByteClaim::Release()
{
    if (fd_ < 0)
        return;
    // Unlocked first: a child forked meanwhile shares this opening of the file,
    // which would keep the claim while it lives.
    if (held_ >= 0)
        LockByte(fd_, F_UNLCK, held_);
    ::close(fd_);
    // Resetting all three fields makes the next Claim open the file afresh.
    fd_ = -1;
    held_ = -1;
    file_.clear();
}

bool DeleteFileAt(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<TDirEntry> ListDirectory(const std::filesystem::path& folder)
{
    std::vector<TDirEntry> out;
    // An empty folder path lists the working folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return out;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        TDirEntry entry;
        entry.name = FromUtf8(name);
        entry.isHidden = name[0] == '.';
        struct stat st {};
        // fstatat from the open folder follows links; a vanished entry or a dangling link leaves
        // both flags false.
        if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.isRegular = S_ISREG(st.st_mode);
        }
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    // Sorted by UTF-16 code units, so case matters: "B" comes before "a".
    std::sort(out.begin(), out.end(), [](const TDirEntry& a, const TDirEntry& b) { return a.name < b.name; });
    return out;
}

std::optional<int64_t> FileModificationTimeNs(const std::filesystem::path& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Example: 2 seconds and 5 nanoseconds give 2000000005.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

namespace {

// FNV-1a over the bytes, continued from h.
uint64_t DigestBytes(uint64_t h, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

// The value goes in as 8 little-endian bytes, so the digest does not depend on the machine's byte
// order.
uint64_t DigestNumber(uint64_t h, uint64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return DigestBytes(h, bytes, sizeof bytes);
}

// Reads up to `count` bytes at the offset; the number read, or -1 on an error.
ssize_t ReadAt(int fd, uint8_t* buffer, size_t count, off_t offset)
{
    size_t done = 0;
    while (done < count) {
        // Short reads are continued at the advanced offset; a return below count means end of file
        // was reached.
        const ssize_t n = ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

int64_t FileVersionStampOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    uint64_t h = 0xCBF29CE484222325ull;
    h = DigestNumber(h, static_cast<uint64_t>(st.st_dev));
    h = DigestNumber(h, static_cast<uint64_t>(st.st_ino));
    h = DigestNumber(h, static_cast<uint64_t>(st.st_size));
    h = DigestNumber(h, static_cast<uint64_t>(st.st_mtim.tv_sec));
    h = DigestNumber(h, static_cast<uint64_t>(st.st_mtim.tv_nsec));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint8_t head[kVersionHeadBytes];
    // A 100-byte file is read whole here and has no tail; a 1050-byte file gives 1024 head bytes
    // and a 26-byte tail from offset 1024, so head and tail never overlap.
    const ssize_t headRead = ReadAt(fd, head, static_cast<size_t>(std::min<uint64_t>(size, sizeof head)), 0);
    if (headRead < 0)
        return 0;
    // The count read is mixed in after the bytes, so a short read gives another stamp than a full
    // one.
    h = DigestNumber(DigestBytes(h, head, static_cast<size_t>(headRead)), static_cast<uint64_t>(headRead));
    // The tail behind the head (a small file is read whole by the head).
    if (size > sizeof head) {
        uint8_t tail[kVersionTailBytes];
        const size_t count = static_cast<size_t>(std::min<uint64_t>(size - sizeof head, sizeof tail));
        const ssize_t tailRead = ReadAt(fd, tail, count, static_cast<off_t>(size - count));
        if (tailRead < 0)
            return 0;
        h = DigestNumber(DigestBytes(h, tail, static_cast<size_t>(tailRead)), static_cast<uint64_t>(tailRead));
    }
    const auto stamp = static_cast<int64_t>(h);
    // A digest of 0 is turned into 1, since 0 means no stamp.
    return stamp != 0 ? stamp : 1;
}

int64_t FileVersionStamp(const std::filesystem::path& path)
{
    if (path.empty())
        return 0;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the fstat check then gives 0
    // for it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    const int64_t stamp = FileVersionStampOf(fd);
    ::close(fd);
    return stamp;
}

std::filesystem::path ExecutablePath()
{
    std::error_code ec;
    // /proc/self/exe is Linux's link to the running executable; any error gives an empty path.
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

std::filesystem::path MountPointOf(const std::filesystem::path& path)
{
    if (!path.is_absolute())
        return fs::path("/");
    fs::path current = path.lexically_normal();
    struct stat st {};
    // Up to the nearest folder that exists.
    while (::stat(current.c_str(), &st) != 0) {
        if (current == current.root_path())
            return current;
        current = current.parent_path();
    }
    const dev_t device = st.st_dev;
    // Climbs while the parent is on the same device; example: "/home/u/f" on a separately mounted
    // "/home" gives "/home".
    while (current != current.root_path()) {
        const fs::path parent = current.parent_path();
        struct stat up {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != device)
            break;
        current = parent;
    }
    return current;
}

bool IsExecutableFile(const std::filesystem::path& path)
{
    struct stat st {};
    // Any one of the owner, group or other execute bits counts.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::optional<std::string> GetEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

std::filesystem::path HomeFolder()
{
    // An empty HOME is ignored like a missing one.
    if (auto home = GetEnv("HOME"); home && !home->empty())
        return fs::path(*home);
    struct passwd pw {};
    struct passwd* result = nullptr;
    // Fixed 4096-byte buffer: when getpwuid_r needs more it fails and the result is empty.
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return fs::path(result->pw_dir);
    return {};
}

namespace {

fs::path XdgBase(const char* variable, const char* fallback)
{
    // A relative or empty value falls back to the folder under home.
    if (auto v = GetEnv(variable); v && !v->empty() && (*v)[0] == '/')
        return fs::path(*v);
    const fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / fallback;
}

} // namespace

std::filesystem::path XdgConfigHome() { return XdgBase("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path XdgCacheHome() { return XdgBase("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path XdgDocumentsFolder()
{
    const fs::path home = HomeFolder();
    const fs::path config = XdgConfigHome();
    if (!config.empty()) {
        std::ifstream in(config / "user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
            const std::string key = "XDG_DOCUMENTS_DIR=\"";
            // Only the first XDG_DOCUMENTS_DIR line counts; one that is malformed or names no
            // existing folder ends the search.
            if (line.rfind(key, 0) != 0)
                continue;
            const size_t end = line.rfind('"');
            // The key has 19 characters: a line with only the key's own quote gives end 18, and an
            // empty value "" gives end 19, both stopping here.
            if (end <= key.size())
                break;
            std::string value = line.substr(key.size(), end - key.size());
            // "$HOME/Docs" becomes the home folder followed by "/Docs"; 5 is the length of
            // "$HOME".
            if (value.rfind("$HOME", 0) == 0)
                value = home.string() + value.substr(5);
            if (!value.empty() && value[0] == '/' && DirectoryExists(value))
                return fs::path(value);
            break;
        }
    }
    // Without a usable entry, ~/Documents if it exists, else home itself, which may be empty.
    if (!home.empty() && DirectoryExists(home / "Documents"))
        return home / "Documents";
    return home;
}

} // namespace rtl
