#include "platform/rtl/Stream.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <dirent.h>
#include <stdio.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    if (count == 0 || position_ >= data_.size())
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, data_.size() - position_));
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    const uint64_t end = position_ + count;
    if (end > data_.size())
        data_.resize(static_cast<size_t>(end)); // a gap after a seek reads as zeros
    std::memcpy(data_.data() + position_, buffer, count);
    position_ = end;
    return count;
}

size_t TByteView::Read(void* buffer, size_t count)
{
    if (count == 0 || position_ >= size_)
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size_ - position_));
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

namespace {

struct ShareState {
    int readers = 0;
    bool writer = false;
};

std::mutex g_shareLock;
std::function<bool(const std::filesystem::path&)> g_writeFault;
std::map<std::string, ShareState> g_shares;

std::string ShareKey(const std::filesystem::path& path)
{
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        canonical = std::filesystem::absolute(path, ec).lexically_normal();
    return canonical.string();
}

bool Acquire(const std::string& key, TFileStream::Mode mode)
{
    std::lock_guard<std::mutex> guard(g_shareLock);
    ShareState& s = g_shares[key];
    if (mode == TFileStream::Mode::Read) {
        if (s.writer)
            return false;
        ++s.readers;
    } else {
        if (s.writer || s.readers > 0)
            return false;
        s.writer = true;
    }
    return true;
}

void Release(const std::string& key, TFileStream::Mode mode)
{
    std::lock_guard<std::mutex> guard(g_shareLock);
    auto it = g_shares.find(key);
    if (it == g_shares.end())
        return;
    if (mode == TFileStream::Mode::Read)
        --it->second.readers;
    else
        it->second.writer = false;
    if (it->second.readers <= 0 && !it->second.writer)
        g_shares.erase(it);
}

} // namespace

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Open(const std::filesystem::path& path, Mode mode, unsigned permissions)
{
    Close();
    std::string key = ShareKey(path);
    if (!Acquire(key, mode)) {
        errno = EBUSY;
        return false;
    }
    int flags = O_RDONLY;
    if (mode == Mode::Create)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (mode == Mode::CreateNew)
        flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(permissions));
    if (fd < 0) {
        const int error = errno;
        Release(key, mode);
        errno = error;
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        Release(key, mode);
        errno = EISDIR;
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(g_shareLock);
        faulty_ = mode != Mode::Read && g_writeFault && g_writeFault(path);
    }
    fd_ = fd;
    mode_ = mode;
    key_ = std::move(key);
    position_ = 0;
    failed_ = false;
    return true;
}

void TFileStream::Close()
{
    if (fd_ < 0)
        return;
    if (::close(fd_) != 0 && mode_ != Mode::Read)
        failed_ = true;
    fd_ = -1;
    Release(key_, mode_);
    key_.clear();
}

bool TFileStream::Flush()
{
    if (fd_ < 0)
        return false;
    if (mode_ != Mode::Read && ::fsync(fd_) != 0)
        failed_ = true;
    return !failed_;
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    if (fd_ < 0 || count == 0)
        return 0;
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(position_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    position_ += done;
    return done;
}

size_t TFileStream::Write(const void* buffer, size_t count)
{
    if (fd_ < 0 || count == 0 || mode_ == Mode::Read)
        return 0;
    if (faulty_) {
        failed_ = true;
        errno = ENOSPC;
        return 0;
    }
    size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(position_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    position_ += done;
    return done;
}

uint64_t TFileStream::Size() const
{
    if (fd_ < 0)
        return 0;
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

int64_t TFileStream::VersionStamp() const { return fd_ < 0 ? 0 : FileVersionStampOf(fd_); }

void TFileStream::ApplyWriteFaultOf(const std::filesystem::path& path)
{
    std::lock_guard<std::mutex> guard(g_shareLock);
    if (fd_ >= 0 && mode_ != Mode::Read && g_writeFault && g_writeFault(path))
        faulty_ = true;
}

void TFileStream::SetWriteFaultForTesting(std::function<bool(const std::filesystem::path&)> predicate)
{
    std::lock_guard<std::mutex> guard(g_shareLock);
    g_writeFault = std::move(predicate);
}

namespace {

std::atomic<unsigned> g_tempCounter{0};

constexpr std::string_view kTempSuffix = ".tmp";

// RemoveStaleTempFiles for a target whose links are resolved already.
size_t RemoveStaleTempFilesOf(const std::filesystem::path& target);

// A name beside the target that no other writer picks: the process id and a
// counter of this process; creation is exclusive all the same.
std::filesystem::path TempNameBeside(const std::filesystem::path& target)
{
    const unsigned n = g_tempCounter.fetch_add(1);
    return target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                   std::to_string(n) + std::string(kTempSuffix));
}

// Whether a name is exactly one TempNameBeside gives the target's file name:
// "." name "." digits "-" digits ".tmp". The digits admit no dot, so the
// temporary files of "<name>.old" or of any other file never match.
bool IsTempNameOf(std::string_view entry, const std::string& name)
{
    const size_t prefix = name.size() + 2;
    if (entry.size() <= prefix + kTempSuffix.size() || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[prefix - 1] != '.' || entry.substr(entry.size() - kTempSuffix.size()) != kTempSuffix)
        return false;
    const std::string_view middle = entry.substr(prefix, entry.size() - prefix - kTempSuffix.size());
    const size_t dash = middle.find('-');
    auto number = [](std::string_view digits) {
        return !digits.empty() && digits.size() <= 20 &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dash != std::string_view::npos && number(middle.substr(0, dash)) && number(middle.substr(dash + 1));
}

enum class TWriterLock { Held, Unsupported, Lost };

// The writer of a temporary file holds an advisory lock on it until the file has
// been renamed or removed, so that RemoveStaleTempFiles leaves it alone. Lost: a
// cleaner took the file between its creation and the lock (it holds the lock or
// removed the file already); the writer starts again under another name. A file
// system without locks has no cleaner either.
TWriterLock LockAsWriter(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK || errno == EINTR ? TWriterLock::Lost : TWriterLock::Unsupported;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink == 0 ? TWriterLock::Lost : TWriterLock::Held;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the plain file of that name in the folder when no writer holds its lock
// (and, with `recognised`, when that tells by the file's first bytes that it is one
// to remove). The lock is taken on the file itself, found again under its name
// before it is removed, so that a file renamed away meanwhile, or a link or a folder
// put in its place, stays.
bool RemoveWithoutWriter(int folder, const char* entry,
                         const std::function<bool(const uint8_t*, size_t)>& recognised = nullptr)
{
    struct stat named {};
    if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return false;
    // Written for the lock where a network file system needs it for an exclusive lock.
    int fd = ::openat(folder, entry, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    struct stat again {};
    const auto known = [&] {
        if (!recognised)
            return true;
        uint8_t start[kOldTempProbeSize];
        ssize_t got = -1;
        do
            got = ::pread(fd, start, sizeof start, 0);
        while (got < 0 && errno == EINTR);
        return got >= 0 && recognised(start, static_cast<size_t>(got));
    };
    if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && known() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, entry, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(again, opened))
        removed = ::unlinkat(folder, entry, 0) == 0;
    ::close(fd); // releases the lock
    return removed;
}

void SyncFolderOf(const std::filesystem::path& file)
{
    const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Gives the temporary file the permissions (and owner) it must have once renamed.
bool SetAccess(int fd, const TReplaceOptions& options, const struct stat* replaced)
{
    if (options.forceMode)
        return ::fchmod(fd, static_cast<mode_t>(options.newMode & 07777)) == 0;
    if (!replaced)
        return true; // created with the new mode, narrowed by the umask
    // Only a privileged process may hand a file to another owner; the group is kept
    // where the writer belongs to it. Changing the owner clears set-id bits, so
    // the mode comes last.
    if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0 && replaced->st_gid != ::getegid())
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
    return ::fchmod(fd, replaced->st_mode & 07777) == 0;
}

bool PlaceTemp(const std::filesystem::path& temp, const std::filesystem::path& target, bool failIfExists)
{
    if (!failIfExists)
        return ::rename(temp.c_str(), target.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link refuses an existing
    // name just the same.
    if (::link(temp.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(temp.c_str());
    return true;
}

void RemoveOldTempOf(const std::filesystem::path& target, const std::function<bool(const uint8_t*, size_t)>& recognised)
{
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    RemoveWithoutWriter(dir, (target.filename().string() + std::string(kTempSuffix)).c_str(), recognised);
    ::close(dir);
}

} // namespace

std::filesystem::path ResolveWriteTarget(const std::filesystem::path& path)
{
    if (path.empty())
        return path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::filesystem::path resolved(real);
        std::free(real);
        return resolved;
    }
    std::filesystem::path file = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link to a file not made yet: the file is made where the link points.
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n > 0) {
            const std::filesystem::path link(std::string(buffer, static_cast<size_t>(n)));
            file = link.is_absolute() ? link : path.parent_path() / link;
        }
    }
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        std::filesystem::path resolved = std::filesystem::path(real) / file.filename();
        std::free(real);
        return resolved;
    }
    return file;
}

bool WriteFileReplacing(const std::filesystem::path& path, const std::function<bool(TStream&)>& writer,
                        const TReplaceOptions& options)
{
    const std::filesystem::path target = ResolveWriteTarget(path);
    if (target.empty() || target.filename().empty()) {
        errno = EINVAL;
        return false;
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (replacing && options.failIfExists) {
        errno = EEXIST;
        return false;
    }
    // Writes of this file that a crash cut short left their temporary files, each
    // as large as the file; those whose writer is gone go before another is made.
    RemoveStaleTempFilesOf(target);
    TFileStream file;
    std::filesystem::path temp;
    for (int attempt = 0;; ++attempt) {
        temp = TempNameBeside(target);
        if (file.Open(temp, TFileStream::Mode::CreateNew, options.newMode)) {
            if (LockAsWriter(file.Handle()) != TWriterLock::Lost) {
                file.ApplyWriteFaultOf(target);
                break;
            }
            file.Close();
            errno = EEXIST;
        }
        if (errno != EEXIST || attempt >= 100)
            return false;
    }
    errno = 0;
    bool ok = writer(file) && SetAccess(file.Handle(), options, replacing ? &old : nullptr) && file.Flush() &&
              !file.Failed();
    int error = errno;
    // The lock stays held through a second descriptor until the file is renamed or
    // removed; the stream is closed first, as a network file system reports a failed
    // write only when the file is closed.
    const int lockHolder = ::fcntl(file.Handle(), F_DUPFD_CLOEXEC, 0);
    file.Close();
    ok = ok && !file.Failed();
    if (ok && options.beforeRename && !options.beforeRename()) {
        ok = false;
        error = ECANCELED;
    }
    if (ok) {
        ok = PlaceTemp(temp, target, options.failIfExists);
        error = errno;
    }
    if (!ok)
        ::unlink(temp.c_str());
    if (lockHolder >= 0)
        ::close(lockHolder);
    if (!ok) {
        errno = error != 0 ? error : EIO;
        return false;
    }
    // The rename itself reaches the disk with the folder.
    SyncFolderOf(target);
    // A temporary file of the fixed name that earlier versions used, left by a
    // crash: only one the caller recognises by its content, and never a link, a
    // folder or a file a live writer holds.
    if (options.isOldTemp)
        RemoveOldTempOf(target, options.isOldTemp);
    return true;
}

size_t RemoveStaleTempFiles(const std::filesystem::path& path) { return RemoveStaleTempFilesOf(ResolveWriteTarget(path)); }

namespace {

size_t RemoveStaleTempFilesOf(const std::filesystem::path& target)
{
    if (target.empty() || target.filename().empty())
        return 0;
    const std::string name = target.filename().string();
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    size_t removed = 0;
    while (const dirent* e = ::readdir(dir))
        if (IsTempNameOf(e->d_name, name) && RemoveWithoutWriter(::dirfd(dir), e->d_name))
            ++removed;
    ::closedir(dir);
    return removed;
}

} // namespace

bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& out)
{
    TFileStream f;
    if (!f.Open(path, TFileStream::Mode::Read))
        return false;
    const uint64_t size = f.Size();
    out.resize(static_cast<size_t>(size));
    return f.Read(out.data(), out.size()) == out.size();
}

bool FileExists(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace rtl
