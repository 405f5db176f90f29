/*
 * Turns lines of text into bytes for a stream. The constructor queues the byte-order mark of the
 * encoding, Line appends the text and CR LF in that encoding, and Flush passes the pending bytes
 * on once they reach kWriteChunk, or at Finish. A write that falls short clears ok_, which Finish
 * returns. WriteTextFile runs the caller's writing function inside rtl::WriteFileReplacing and
 * turns a failure into a message.
 */
#include "exchange/formats/TextWriter.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/TextCodec.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ExportUtils {
namespace {

constexpr size_t kWriteChunk = 1 << 16;

// Each UTF-16 unit becomes two bytes: U+00E9 gives E9 00, or 00 E9 when bigEndian.
void AppendUnits(std::string& out, std::u16string_view text, bool bigEndian)
{
    for (char16_t c : text) {
        const auto lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
}

} // namespace

TTextWriter::TTextWriter(rtl::TStream& out, int encoding)
    : out_(out), encoding_(encoding >= eeAnsi && encoding <= eeUtf8 ? encoding : eeAnsi)
{
    // The mark is only queued, so it reaches the stream with the first flush, ahead of every line.
    switch (encoding_) {
    case eeUtf16Le: pending_ = "\xFF\xFE"; break;
    case eeUtf16Be: pending_ = "\xFE\xFF"; break;
    case eeUtf8: pending_ = "\xEF\xBB\xBF"; break;
    default: break;
    }
}

void TTextWriter::Line(std::u16string_view text)
{
    static constexpr std::u16string_view kBreak = u"\r\n";
    for (std::u16string_view part : {text, kBreak}) {
        switch (encoding_) {
        case eeUtf16Le: AppendUnits(pending_, part, false); break;
        case eeUtf16Be: AppendUnits(pending_, part, true); break;
        case eeUtf8: pending_ += rtl::EncodeUtf8(part, false); break;
        default: rtl::AppendAnsi(pending_, part); break;
        }
    }
    // The check comes after the whole line, so a chunk can pass kWriteChunk by up to one line.
    if (pending_.size() >= kWriteChunk)
        Flush();
}

void TTextWriter::Flush()
{
    if (!pending_.empty() && out_.Write(pending_.data(), pending_.size()) != pending_.size())
        ok_ = false;
    // The buffer is cleared even after a failed write, but ok_ stays false.
    pending_.clear();
}

bool TTextWriter::Finish()
{
    Flush();
    return ok_;
}

bool WriteTextFile(const std::u16string& path, int encoding, const std::function<void(TTextWriter&)>& write,
                   std::u16string* error)
{
    // Clearing errno keeps an earlier call's code out of the message.
    errno = 0;
    // An empty path fails without opening anything.
    const bool ok = !path.empty() && rtl::WriteFileReplacing(std::filesystem::path(path), [&](rtl::TStream& file) {
        TTextWriter writer(file, encoding);
        write(writer);
        return writer.Finish();
    });
    if (!ok && error) {
        const int code = errno;
        *error = u"Cannot write the file \"" + path + u"\"";
        if (code != 0)
            *error += u": " + rtl::Ascii(std::generic_category().message(code));
        *error += u".";
    }
    return ok;
}

} // namespace ExportUtils
