/*
 * Writes each log call as three UTF-16 little-endian pieces to one process-wide stream: an opener
 * picked by level, the escaped text, then kLogClose. A single mutex covers both the writes and the
 * swapping of the stream, so lines from several threads never interleave. A stream can be replaced
 * or detached while others log.
 */
#include "services/Logger.h"
#include "platform/rtl/Stream.h"
#include "services/SharedHeaderConstants.h"

#include <mutex>
#include <vector>

namespace {

std::mutex g_logLock;
rtl::TStream* g_logStream = nullptr;

// Each level from 0 to 3 has its own opener; any higher level takes kLogOpenWhite.
const std::u16string& OpenerOf(uint8_t level)
{
    switch (level) {
    case 0: return kLogOpenGrey;
    case 1: return kLogOpenDarkGrey;
    case 2: return kLogOpenYellow;
    case 3: return kLogOpenRed;
    default: return kLogOpenWhite;
    }
}

void WritePiece(rtl::TStream& stream, const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        // The low byte goes first, so the bytes are little-endian whatever the host's order.
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    stream.Write(bytes.data(), bytes.size());
}

std::u16string EscapeMarkup(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        // "&" is escaped too, so an entity already present in a text shows literally instead of
        // being read as markup.
        case u'&': out += u"&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

void WriteLog(uint8_t level, const std::u16string& text)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    // With no stream attached, the call is dropped without any output.
    if (!g_logStream)
        return;
    // All three pieces are written under the one lock, so another thread's line cannot land
    // between opener and closer.
    WritePiece(*g_logStream, OpenerOf(level));
    WritePiece(*g_logStream, EscapeMarkup(text));
    WritePiece(*g_logStream, kLogClose);
}

void LogDebug(const std::u16string& text) { WriteLog(kLogLevelDebug, text); }
void LogInfo(const std::u16string& text) { WriteLog(kLogLevelInfo, text); }
void LogError(const std::u16string& text) { WriteLog(kLogLevelError, text); }

void SetLogStream(rtl::TStream* stream)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_logStream = stream;
}
