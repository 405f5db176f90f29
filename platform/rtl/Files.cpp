#include "platform/rtl/Files.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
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
    return std::u16string(slash == std::u16string_view::npos ? text : text.substr(slash + 1));
}

bool DirectoryExists(const std::filesystem::path& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectoryOneLevel(const std::filesystem::path& path, unsigned mode)
{
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0)
        return true;
    return errno == EEXIST && DirectoryExists(path);
}

namespace {

std::atomic<unsigned> g_tempCounter{0};

fs::path TempPathBeside(const fs::path& target)
{
    const unsigned n = g_tempCounter.fetch_add(1);
    return target.parent_path() /
           ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
}

// The file that a write to the path replaces: the target of a symbolic link.
fs::path ResolveTarget(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        fs::path target = fs::canonical(path, ec);
        if (!ec)
            return target;
    }
    return path;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates a temporary file beside the target and fills it from the writer.
// A file being replaced passes its permissions on; a new file gets the default
// mode narrowed by the umask.
// With keepOld false the new mode holds also when a file is replaced.
template <typename Fill>
std::optional<fs::path> WriteTemp(const fs::path& target, mode_t newMode, Fill fill, bool keepOld = true)
{
    const fs::path temp = TempPathBeside(target);
    struct stat old {};
    const bool replacing = keepOld && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
    if (fd < 0)
        return std::nullopt;
    bool ok = fill(fd);
    if (ok && replacing)
        ::fchmod(fd, old.st_mode & 07777);
    else if (ok && !keepOld)
        ok = ::fchmod(fd, newMode) == 0; // the umask may have narrowed it; never widened
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    return temp;
}

bool PlaceTemp(const fs::path& temp, const fs::path& target, bool failIfExists)
{
    bool ok;
    if (failIfExists) {
        ok = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a hard link refuses an
            // existing name just the same.
            ok = ::link(temp.c_str(), target.c_str()) == 0;
            ::unlink(temp.c_str());
            return ok;
        }
    } else {
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    if (path.empty())
        return false;
    const fs::path target = ResolveTarget(path);
    const auto temp = WriteTemp(target, 0666,
                                [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
    return temp && PlaceTemp(*temp, target, false);
}

bool WritePrivateFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    if (path.empty())
        return false;
    const fs::path target = ResolveTarget(path);
    const auto temp = WriteTemp(
        target, 0600, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }, false);
    return temp && PlaceTemp(*temp, target, false);
}

bool CopyFileSafe(const std::filesystem::path& from, const std::filesystem::path& to, bool failIfExists)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const fs::path target = ResolveTarget(to);
    if (failIfExists && ::access(target.c_str(), F_OK) == 0) {
        ::close(in);
        return false;
    }
    const auto temp = WriteTemp(target, st.st_mode & 0666, [&](int fd) {
        uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!WriteAll(fd, buffer, static_cast<size_t>(n)))
                return false;
        }
    });
    ::close(in);
    return temp && PlaceTemp(*temp, target, failIfExists);
}

bool DeleteFileAt(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<TDirEntry> ListDirectory(const std::filesystem::path& folder)
{
    std::vector<TDirEntry> out;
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
        if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.isRegular = S_ISREG(st.st_mode);
        }
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const TDirEntry& a, const TDirEntry& b) { return a.name < b.name; });
    return out;
}

std::optional<int64_t> FileModificationTimeNs(const std::filesystem::path& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::filesystem::path ExecutablePath()
{
    std::error_code ec;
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
    if (auto home = GetEnv("HOME"); home && !home->empty())
        return fs::path(*home);
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return fs::path(result->pw_dir);
    return {};
}

namespace {

fs::path XdgBase(const char* variable, const char* fallback)
{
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
            if (line.rfind(key, 0) != 0)
                continue;
            const size_t end = line.rfind('"');
            if (end <= key.size())
                break;
            std::string value = line.substr(key.size(), end - key.size());
            if (value.rfind("$HOME", 0) == 0)
                value = home.string() + value.substr(5);
            if (!value.empty() && value[0] == '/' && DirectoryExists(value))
                return fs::path(value);
            break;
        }
    }
    if (!home.empty() && DirectoryExists(home / "Documents"))
        return home / "Documents";
    return home;
}

} // namespace rtl
