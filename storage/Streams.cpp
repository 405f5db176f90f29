/*
 * InputStream and OutputStream forward each call to a platform stream pointer. That pointer is
 * either owned (a file opened by Open, or a memory stream from OpenMemory) or borrowed through
 * Attach. Commit finishes file output. ByteInput reads from a caller's buffer with its own
 * position.
 */
#include "storage/Streams.h"

#include <cstring>

namespace kelbo {

InputStream::~InputStream() = default;

bool InputStream::Open(const std::u16string& path)
{
    auto file = std::make_unique<rtl::TFileStream>();
    if (!file->Open(std::filesystem::path(path), rtl::TFileStream::Mode::Read))
        return false;
    // The new file replaces the current binding only after it opened, so a failed Open leaves the
    // previous stream bound and owned.
    owned_ = std::move(file);
    stream_ = owned_.get();
    return true;
}

bool InputStream::Attach(rtl::TStream& stream)
{
    // Any stream owned from an earlier Open is destroyed first; the borrowed stream must outlive
    // this object.
    owned_.reset();
    stream_ = &stream;
    return true;
}

// A zero count returns 0 without calling the platform stream.
size_t InputStream::Read(void* buffer, size_t count) { return count == 0 ? 0 : stream_->Read(buffer, count); }
uint64_t InputStream::Position() { return stream_->Position(); }
bool InputStream::Seek(uint64_t position) { return stream_->Seek(position); }
bool InputStream::Eof() { return stream_->Position() >= stream_->Size(); }
uint64_t InputStream::Size() { return stream_->Size(); }

OutputStream::~OutputStream() = default;

bool OutputStream::Open(const std::u16string& path)
{
    auto file = std::make_unique<rtl::TFileStream>();
    if (!file->Open(std::filesystem::path(path), rtl::TFileStream::Mode::Create))
        return false;
    owned_ = std::move(file);
    stream_ = owned_.get();
    return true;
}

bool OutputStream::OpenMemory()
{
    owned_ = std::make_unique<rtl::TMemoryStream>();
    stream_ = owned_.get();
    return true;
}

size_t OutputStream::Write(const void* buffer, size_t count) { return count == 0 ? 0 : stream_->Write(buffer, count); }
uint64_t OutputStream::Position() { return stream_->Position(); }
bool OutputStream::Seek(uint64_t position) { return stream_->Seek(position); }
uint64_t OutputStream::Size() { return stream_->Size(); }

bool OutputStream::Commit()
{
    // A memory stream needs no flush, so Commit reports only whether a stream is bound at all.
    auto* file = dynamic_cast<rtl::TFileStream*>(stream_);
    if (!file)
        return stream_ != nullptr;
    const bool ok = file->Flush();
    file->Close();
    // Close runs even when the flush failed; the result also reflects write failures the file
    // stream recorded earlier.
    return ok && !file->Failed();
}

size_t ByteInput::Read(void* buffer, size_t count)
{
    if (count == 0 || position_ >= size_)
        return 0;
    // With size 10, position 8 and count 5, n is 2 and position becomes 10, so the next read
    // returns 0. A Seek past the end also reads 0 through the check above.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size_ - position_));
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

} // namespace kelbo
