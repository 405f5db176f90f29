#pragma once
// The diagnostic log: one HTML line per call (level opener, text, closer) in
// UTF-16 little-endian, written to the attached stream. No stream is attached
// unless someone calls SetLogStream, and then nothing is written anywhere.
#include <cstdint>
#include <string>

namespace rtl {
class TStream;
}

constexpr uint8_t kLogLevelDebug = 0;
constexpr uint8_t kLogLevelInfo = 1;
constexpr uint8_t kLogLevelWarning = 2;
constexpr uint8_t kLogLevelError = 3;

// Writes one line; the characters "<", ">" and "&" of the text are written as
// entities so that a text never becomes markup. Safe from any thread.
void WriteLog(uint8_t level, const std::u16string& text);
void LogDebug(const std::u16string& text);
void LogInfo(const std::u16string& text);
void LogError(const std::u16string& text);

// Attaches a stream (not owned) or, with nullptr, detaches it. Detaching waits for
// a line being written to finish.
void SetLogStream(rtl::TStream* stream);
