#include "exchange/formats/TextLines.h"
#include "platform/rtl/TextCodec.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <cstring>

namespace ExportUtils {
namespace {

constexpr size_t kChunk = 1 << 20;

bool HasPrefix(const uint8_t* data, size_t size, std::initializer_list<uint8_t> mark)
{
    if (size < mark.size())
        return false;
    return std::equal(mark.begin(), mark.end(), data);
}

} // namespace

bool TTextSource::Open(TTextLines& lines, int encoding, TImportReport& report) const
{
    if (path)
        return lines.OpenFile(*path, encoding, report);
    lines.OpenBytes(data, size, encoding);
    return true;
}

TTextLines::TTextLines() = default;
TTextLines::~TTextLines() = default;

bool TTextLines::OpenFile(const std::u16string& path, int encoding, TImportReport& report)
{
    const std::filesystem::path p(path);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(p, ec)) {
        report.missing = true;
        report.error = u"The file does not exist.";
        return false;
    }
    auto file = std::make_unique<rtl::TFileStream>();
    if (!file->Open(p, rtl::TFileStream::Mode::Read)) {
        const int code = errno;
        report.error = u"Cannot open the file";
        if (code != 0)
            report.error += u": " + rtl::Ascii(std::generic_category().message(code));
        return false;
    }
    file_ = std::move(file);
    Start(encoding);
    return true;
}

void TTextLines::OpenBytes(const uint8_t* data, size_t size, int encoding)
{
    file_.reset();
    Start(encoding);
    // The bytes are read where they are: all of them are there from the start.
    data_ = data;
    end_ = size;
    consumed_ = size;
    eof_ = true;
}

void TTextLines::Start(int encoding)
{
    encoding_ = (encoding >= ieAnsi && encoding <= ieUtf8) ? encoding : ieAuto;
    buffer_.clear();
    data_ = buffer_.data();
    open_ = true;
    begin_ = end_ = 0;
    eof_ = false;
    nulSeen_ = false;
    started_ = false;
    line_ = 0;
    consumed_ = 0;
}

bool TTextLines::Fill()
{
    if (eof_ || !file_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // A small file gets a buffer of its size; a line longer than the buffer grows it.
    const uint64_t size = file_->Size(), position = file_->Position();
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kChunk, size > position ? size - position + 1 : 1));
    if (buffer_.size() - end_ < chunk)
        buffer_.resize(std::max(buffer_.size() * 2, end_ + chunk));
    data_ = buffer_.data();
    const size_t got = file_->Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    consumed_ += got;
    return true;
}

bool TTextLines::Decode(size_t from, size_t to, std::u16string& line, TImportReport& report)
{
    const uint8_t* data = data_ + from;
    const size_t size = to - from;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    switch (encoding_) {
    case ieUtf16Le:
    case ieUtf16Be:
        line = rtl::DecodeUtf16(data, size, encoding_ == ieUtf16Be);
        break;
    case ieUtf8:
        if (std::optional<std::u16string> text = rtl::DecodeUtf8(bytes, false, false)) {
            line = std::move(*text);
        } else {
            line = *rtl::DecodeUtf8(bytes, false, true);
            report.Problem(line_, u"Bytes that are not UTF-8 were replaced.");
        }
        break;
    default:
        line = rtl::DecodeAnsi(bytes);
        break;
    }
    const size_t nul = line.find(u'\0');
    if (nul == std::u16string::npos)
        return true;
    // The text ends here; what follows is not read.
    nulSeen_ = true;
    report.Problem(line_, u"The text ends at a NUL character; the rest of the file is not read.");
    line.resize(nul);
    return nul > 0;
}

bool TTextLines::Next(std::u16string& line, TImportReport& report)
{
    if (nulSeen_ || !open_)
        return false;
    if (!started_) {
        while (end_ < 3 && Fill()) {
        }
        const uint8_t* d = data_;
        if (encoding_ == ieAuto) {
            encoding_ = ieAnsi;
            if (HasPrefix(d, end_, {0xFF, 0xFE}))
                encoding_ = ieUtf16Le;
            else if (HasPrefix(d, end_, {0xFE, 0xFF}))
                encoding_ = ieUtf16Be;
            else if (HasPrefix(d, end_, {0xEF, 0xBB, 0xBF}))
                encoding_ = ieUtf8;
        }
        if (encoding_ == ieUtf16Le && HasPrefix(d, end_, {0xFF, 0xFE}))
            begin_ = 2;
        else if (encoding_ == ieUtf16Be && HasPrefix(d, end_, {0xFE, 0xFF}))
            begin_ = 2;
        else if (encoding_ == ieUtf8 && HasPrefix(d, end_, {0xEF, 0xBB, 0xBF}))
            begin_ = 3;
        started_ = true;
    }
    const bool wide = encoding_ == ieUtf16Le || encoding_ == ieUtf16Be;
    const size_t unit = wide ? 2 : 1;
    auto unitAt = [&](size_t at) -> uint16_t {
        const uint8_t* d = data_ + at;
        if (!wide)
            return d[0];
        return encoding_ == ieUtf16Be ? static_cast<uint16_t>((d[0] << 8) | d[1])
                                      : static_cast<uint16_t>(d[0] | (d[1] << 8));
    };
    size_t scanned = 0; // bytes after begin_ known to hold no break
    for (;;) {
        const size_t limit = end_ - ((end_ - begin_) % unit);
        size_t p = begin_ + scanned;
        if (!wide) {
            const uint8_t* d = data_;
            while (p < limit && d[p] != '\r' && d[p] != '\n')
                ++p;
        } else {
            while (p < limit) {
                const uint16_t u = unitAt(p);
                if (u == u'\r' || u == u'\n')
                    break;
                p += unit;
            }
        }
        if (p < limit) {
            size_t breakLength = unit;
            if (unitAt(p) == u'\r') {
                if (p + 2 * unit > end_ && !eof_) {
                    scanned = p - begin_;
                    Fill();
                    continue;
                }
                if (p + 2 * unit <= end_ && unitAt(p + unit) == u'\n')
                    breakLength = 2 * unit;
            }
            ++line_;
            const size_t from = begin_;
            begin_ = p + breakLength;
            return Decode(from, p, line, report);
        }
        if (!eof_) {
            scanned = limit - begin_;
            Fill(); // at the end it only sets eof_; the positions may have moved
            continue;
        }
        // The end of the bytes: what is left is the last line (an odd byte of
        // UTF-16 is dropped).
        if (limit <= begin_)
            return false;
        ++line_;
        const size_t from = begin_;
        begin_ = end_;
        return Decode(from, limit, line, report);
    }
}

} // namespace ExportUtils
