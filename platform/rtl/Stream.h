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
        Read,   // read only; other readers allowed, writers refused
        Create, // create or truncate, exclusive
    };
    TFileStream() = default;
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // False when the file cannot be opened or the sharing rules refuse it.
    bool Open(const std::filesystem::path& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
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

    // Tests: writes to files created while the predicate holds for their path fail,
    // as on a full disk. An empty predicate switches this off.
    static void SetWriteFaultForTesting(std::function<bool(const std::filesystem::path&)> predicate);

private:
    bool faulty_ = false;
    int fd_ = -1;
    Mode mode_ = Mode::Read;
    std::string key_;
    uint64_t position_ = 0;
    bool failed_ = false;
};

// Writes a file through "<path>.tmp": the writer fills the temporary file, which
// is flushed to the disk, closed and renamed over the path. On any failure the
// temporary file is removed, the previous file is untouched and the result false.
bool WriteFileReplacing(const std::filesystem::path& path, const std::function<bool(TStream&)>& writer);

// Whole-file helpers (no sharing emulation beyond TFileStream's).
bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& out);
bool FileExists(const std::filesystem::path& path);

} // namespace rtl
