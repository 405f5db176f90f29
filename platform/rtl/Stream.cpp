#include "platform/rtl/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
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

bool TFileStream::Open(const std::filesystem::path& path, Mode mode)
{
    Close();
    std::string key = ShareKey(path);
    if (!Acquire(key, mode))
        return false;
    const int flags = mode == Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        Release(key, mode);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        Release(key, mode);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(g_shareLock);
        faulty_ = mode == Mode::Create && g_writeFault && g_writeFault(path);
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

void TFileStream::SetWriteFaultForTesting(std::function<bool(const std::filesystem::path&)> predicate)
{
    std::lock_guard<std::mutex> guard(g_shareLock);
    g_writeFault = std::move(predicate);
}

bool WriteFileReplacing(const std::filesystem::path& path, const std::function<bool(TStream&)>& writer)
{
    std::filesystem::path temp = path;
    temp += ".tmp";
    bool ok;
    {
        TFileStream file;
        if (!file.Open(temp, TFileStream::Mode::Create))
            return false;
        ok = writer(file) && file.Flush() && !file.Failed();
        file.Close();
        ok = ok && !file.Failed();
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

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
