#pragma once
// Byte streams of the platform: a file stream with the Windows sharing rules the
// program relies on (readers share a file and keep writers out; a writer keeps
// everyone out), enforced among the streams of this process, and a memory stream.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace rtl {

class TStream {
public:
    virtual ~TStream() = default;
    // Returns the number of bytes moved; fewer than asked at the end or on failure.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Position() const = 0;
    virtual uint64_t Size() const = 0;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    bool Seek(uint64_t position) override { position_ = position; return true; }
    uint64_t Position() const override { return position_; }
    uint64_t Size() const override { return data_.size(); }

    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }
    std::vector<uint8_t> Take() { position_ = 0; return std::move(data_); }
    void Clear() { data_.clear(); position_ = 0; }

private:
    std::vector<uint8_t> data_;
    uint64_t position_ = 0;
};

// A view of bytes owned elsewhere; read only.
class TByteView : public TStream {
public:
    TByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void*, size_t) override { return 0; }
    bool Seek(uint64_t position) override { position_ = position; return true; }
    uint64_t Position() const override { return position_; }
    uint64_t Size() const override { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t position_ = 0;
};

class TFileStream : public TStream {
public:
    enum class Mode {
        Read,      // read only; other readers allowed, writers refused
        Create,    // create or truncate, exclusive
        CreateNew, // create a file that does not exist yet, never through a link
    };
    TFileStream() = default;
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // False when the file cannot be opened or the sharing rules refuse it (errno
    // tells why). A file created gets the permissions narrowed by the umask.
    bool Open(const std::filesystem::path& path, Mode mode, unsigned permissions = 0644);
    bool IsOpen() const { return fd_ >= 0; }
    // The file descriptor while open, else -1.
    int Handle() const { return fd_; }
    void Close();
    // Flushes the written bytes to the disk (fsync); false on failure.
    bool Flush();
    // True when any write failed since the file was opened.
    bool Failed() const { return failed_; }

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    bool Seek(uint64_t position) override { position_ = position; return true; }
    uint64_t Position() const override { return position_; }
    uint64_t Size() const override;
    // The version stamp of the open file, as FileVersionStamp gives it for its path;
    // 0 when nothing is open. A file replaced under the path meanwhile does not
    // change it.
    int64_t VersionStamp() const;

    // Tests: writes to files created while the predicate holds for their path fail,
    // as on a full disk; for a replacing write the path of the file it replaces
    // counts too. An empty predicate switches this off.
    static void SetWriteFaultForTesting(std::function<bool(const std::filesystem::path&)> predicate);
    // A written stream that stands for another file (the temporary file of a
    // replacing write) fails as that file would under the test predicate.
    void ApplyWriteFaultOf(const std::filesystem::path& path);

private:
    bool faulty_ = false;
    int fd_ = -1;
    Mode mode_ = Mode::Read;
    std::string key_;
    uint64_t position_ = 0;
    bool failed_ = false;
};

// How WriteFileReplacing treats permissions and an existing file.
struct TReplaceOptions {
    // Permissions of a file made anew, narrowed by the umask: 0666 for documents
    // the user hands on (exports), 0600 for databases and change files.
    unsigned newMode = 0666;
    // The new permissions hold exactly, also over those of a file replaced.
    bool forceMode = false;
    // An existing file at the path is left alone and the write fails.
    bool failIfExists = false;
    // "<name>.tmp" beside the file is the temporary file through which earlier
    // versions of the program wrote it, which a crash may have left behind. After a
    // write it is removed only when this tells by its first bytes (at most
    // kOldTempProbeSize of them) that it is one of those, and no live writer holds
    // its lock. Without it a file of that name is never touched: it may be the
    // user's own.
    std::function<bool(const uint8_t* bytes, size_t size)> isOldTemp;
    // Asked once the temporary file is complete, right before it is renamed over the
    // file: false gives the write up (the temporary file is removed, the file keeps
    // what it holds, errno is ECANCELED), so that a writer can first take in what
    // another wrote meanwhile.
    std::function<bool()> beforeRename;
};

// How many leading bytes of an old temporary file TReplaceOptions::isOldTemp sees.
constexpr size_t kOldTempProbeSize = 64;

// Writes a file so that readers and other writers only ever see a complete file.
// Symbolic links in the path are resolved once and the real file is written: the
// writer fills a temporary file of a unique name beside it, ".<name>.<pid>-<n>.tmp"
// (created exclusively, never through a link), which is flushed to the disk, closed
// and renamed over it, and the folder is flushed too. The writer holds an advisory
// lock (flock) on the temporary file until it is renamed or removed. Before it makes
// its own, it removes the temporary files of the same file that writers which died
// left behind (RemoveStaleTempFiles), so that every writer of a file, whichever road
// it takes, cleans up after crashed ones. A file replaced passes on its permissions
// and, where the system allows, its owner and group. A stale "<name>.tmp" of
// earlier versions is removed when the options recognise it (isOldTemp). On any
// failure the temporary file is removed, the previous file is untouched, errno
// says why and the result is false.
bool WriteFileReplacing(const std::filesystem::path& path, const std::function<bool(TStream&)>& writer,
                        const TReplaceOptions& options = {});
// Removes the temporary files that replacing writes of the path left behind when
// their process died: plain files beside the real file named exactly as that
// file's temporary files are, whose lock nobody holds (a live writer, in any
// process, holds it). Links, folders, other names and the files of a file system
// without locks stay. A writer that creates its file meanwhile is not harmed: when
// the cleaner took the new file's lock first, the writer starts again under another
// name. Answers how many files were removed.
size_t RemoveStaleTempFiles(const std::filesystem::path& path);
// The file a write to the path replaces: the path with its symbolic links
// resolved; for a file that does not exist yet, its resolved folder and its name
// (a dangling link is followed one step).
std::filesystem::path ResolveWriteTarget(const std::filesystem::path& path);

// Whole-file helpers (no sharing emulation beyond TFileStream's).
bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& out);
bool FileExists(const std::filesystem::path& path);

} // namespace rtl
