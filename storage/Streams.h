#pragma once
// The byte-stream interfaces that entities, records and files read and write, and
// the two concrete streams over a file or a block of memory.
#include "platform/rtl/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelbo {

class IInputStream {
public:
    virtual ~IInputStream() = default;
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual uint64_t Position() = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool Eof() = 0;
};

class IOutputStream {
public:
    virtual ~IOutputStream() = default;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual uint64_t Position() = 0;
    virtual bool Seek(uint64_t position) = 0;
};

class InputStream : public IInputStream {
public:
    InputStream() = default;
    ~InputStream() override;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Opens a file for reading: other readers may share it, writers are refused.
    bool Open(const std::u16string& path);
    // Reads from a stream owned elsewhere, from its current position.
    bool Attach(rtl::TStream& stream);

    size_t Read(void* buffer, size_t count) override;
    uint64_t Position() override;
    bool Seek(uint64_t position) override;
    bool Eof() override;
    virtual uint64_t Size();

private:
    rtl::TStream* stream_ = nullptr;
    std::unique_ptr<rtl::TStream> owned_;
};

class OutputStream : public IOutputStream {
public:
    OutputStream() = default;
    ~OutputStream() override;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Creates (or empties) a file for writing, with exclusive access.
    bool Open(const std::u16string& path);
    // Binds to a new, empty memory stream that this stream owns.
    bool OpenMemory();
    rtl::TStream* GetStream() { return stream_; }

    size_t Write(const void* buffer, size_t count) override;
    uint64_t Position() override;
    bool Seek(uint64_t position) override;
    virtual uint64_t Size();

    // File streams: flush to disk and close; false when any write or the flush failed.
    bool Commit();

private:
    rtl::TStream* stream_ = nullptr;
    std::unique_ptr<rtl::TStream> owned_;
};

// An output stream over a platform stream owned by the caller.
class StreamOutput : public IOutputStream {
public:
    explicit StreamOutput(rtl::TStream& target) : target_(target) {}
    size_t Write(const void* buffer, size_t count) override { return count == 0 ? 0 : target_.Write(buffer, count); }
    uint64_t Position() override { return target_.Position(); }
    bool Seek(uint64_t position) override { return target_.Seek(position); }

private:
    rtl::TStream& target_;
};

// An input stream over bytes owned by the caller (record bodies, file images).
class ByteInput : public IInputStream {
public:
    ByteInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(void* buffer, size_t count) override;
    uint64_t Position() override { return position_; }
    bool Seek(uint64_t position) override { position_ = position; return true; }
    bool Eof() override { return position_ >= size_; }
    uint64_t Remaining() const { return position_ >= size_ ? 0 : size_ - position_; }
    const uint8_t* Current() const { return data_ + position_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t position_ = 0;
};

} // namespace kelbo
