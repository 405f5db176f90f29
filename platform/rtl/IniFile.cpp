#include "platform/rtl/IniFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/TestHooks.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/TextCodec.h"

#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace rtl {
namespace {

// One lock for every INI file of the process: each read or write of a value is one
// indivisible step, as with the profile functions.
std::mutex g_iniLock;

constexpr size_t npos = static_cast<size_t>(-1);

// How long a write waits for another copy's lock on the file. A write holds it for
// the few milliseconds of reading and replacing a small file, so a holder that keeps
// it this long is stopped (a debugger, a suspended job).
constexpr int kLockWaitMs = 10000;
// How often a write takes in what others wrote between its reading and its renaming
// before it replaces the file without asking again.
constexpr int kReadAgainRounds = 16;

std::function<void()>& InsideWrite()
{
    static std::function<void()> inside;
    return inside;
}

char16_t HexDigit(unsigned v) { return static_cast<char16_t>(v < 10 ? u'0' + v : u'A' + v - 10); }

void AppendEscape(std::u16string& out, char16_t c)
{
    out += u"\\{";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned d = (c >> shift) & 0xF;
        if (d != 0 || started || shift == 0) {
            out += HexDigit(d);
            started = true;
        }
    }
    out += u'}';
}

// Writes a name or value so that the reader gives it back unchanged. `special`
// lists characters that must never appear bare; with protectEnds, white space at
// either end and the characters in `leading` at the start are escaped as well.
std::u16string Escape(std::u16string_view text, std::u16string_view special, bool protectEnds,
                      std::u16string_view leading)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool atEnd = i == 0 || i + 1 == text.size();
        bool escape = c < 0x20 || c == 0x7F || special.find(c) != std::u16string_view::npos ||
                      (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'{');
        if (protectEnds && atEnd && IsWhiteSpace(c))
            escape = true;
        if (protectEnds && i == 0 && leading.find(c) != std::u16string_view::npos)
            escape = true;
        if (escape)
            AppendEscape(out, c);
        else
            out += c;
    }
    return out;
}

std::u16string Unescape(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'\\' && i + 2 < text.size() && text[i + 1] == u'{') {
            size_t j = i + 2;
            unsigned value = 0;
            while (j < text.size() && j - (i + 2) < 4) {
                const char16_t h = text[j];
                int d = h >= u'0' && h <= u'9' ? h - u'0'
                        : h >= u'A' && h <= u'F' ? h - u'A' + 10
                        : h >= u'a' && h <= u'f' ? h - u'a' + 10
                                                 : -1;
                if (d < 0)
                    break;
                value = value * 16 + static_cast<unsigned>(d);
                ++j;
            }
            if (j > i + 2 && j < text.size() && text[j] == u'}') {
                out += static_cast<char16_t>(value);
                i = j + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::u16string EncodeSection(std::u16string_view name) { return Escape(name, u"]", true, u""); }
std::u16string EncodeKey(std::u16string_view key) { return Escape(key, u"=", true, u";[\""); }

std::u16string EncodeValue(std::u16string_view value)
{
    std::u16string body = Escape(value, u"", false, u"");
    const bool endsBlank = !value.empty() && (IsWhiteSpace(value.front()) || IsWhiteSpace(value.back()));
    const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    return (endsBlank || quoted) ? u"\"" + body + u"\"" : body;
}

std::optional<std::u16string> SectionOfLine(std::u16string_view line)
{
    const std::u16string_view t = TrimSpace(line);
    if (t.empty() || t[0] != u'[')
        return std::nullopt;
    const size_t close = t.find(u']');
    const std::u16string_view name = close == std::u16string_view::npos ? t.substr(1) : t.substr(1, close - 1);
    return Unescape(TrimSpace(name));
}

struct KeyLine {
    std::u16string key;
    std::u16string_view rawValue;
};

std::optional<KeyLine> KeyOfLine(std::u16string_view line)
{
    const std::u16string_view t = TrimSpace(line);
    if (t.empty() || t[0] == u';' || t[0] == u'[')
        return std::nullopt;
    const size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos)
        return std::nullopt;
    return KeyLine{Unescape(TrimSpace(t.substr(0, eq))), TrimSpace(t.substr(eq + 1))};
}

std::u16string DecodeValue(std::u16string_view raw)
{
    if (raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"')
        raw = raw.substr(1, raw.size() - 2);
    return Unescape(raw);
}

} // namespace

struct TIniFile::Document {
    std::vector<std::u16string> lines;
    TextEncoding encoding = TextEncoding::Utf8;
    std::u16string newline = u"\n";

    struct Location {
        size_t section = npos; // the section's header line
        size_t key = npos;     // the key's line within it
        size_t insertAt = npos; // after the last non-blank line of the section
    };

    Location Find(std::u16string_view section, std::u16string_view key) const
    {
        Location loc;
        bool inside = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (auto name = SectionOfLine(lines[i])) {
                if (inside)
                    break; // only the first section of a name counts
                if (EqualsIgnoreCase(*name, section)) {
                    inside = true;
                    loc.section = i;
                    loc.insertAt = i + 1;
                }
                continue;
            }
            if (!inside)
                continue;
            if (!TrimSpace(lines[i]).empty())
                loc.insertAt = i + 1;
            if (auto kl = KeyOfLine(lines[i]); kl && loc.key == npos && EqualsIgnoreCase(kl->key, key))
                loc.key = i;
        }
        return loc;
    }

    std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key) const
    {
        const Location loc = Find(section, key);
        if (loc.key == npos)
            return std::nullopt;
        return DecodeValue(KeyOfLine(lines[loc.key])->rawValue);
    }

    void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value)
    {
        const Location loc = Find(section, key);
        std::u16string line = EncodeKey(key) + u"=" + EncodeValue(value);
        if (loc.key != npos) {
            lines[loc.key] = std::move(line);
        } else if (loc.section != npos) {
            lines.insert(lines.begin() + static_cast<ptrdiff_t>(loc.insertAt), std::move(line));
        } else {
            if (!lines.empty() && !TrimSpace(lines.back()).empty())
                lines.emplace_back();
            lines.push_back(u"[" + EncodeSection(section) + u"]");
            lines.push_back(std::move(line));
        }
    }

    void Load(const std::vector<uint8_t>& bytes)
    {
        size_t mark = 0;
        encoding = DetectByteOrderMark(bytes, mark);
        std::u16string text;
        if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) {
            text = DecodeUtf16(bytes.data() + mark, bytes.size() - mark, encoding == TextEncoding::Utf16Be);
        } else {
            const std::string_view raw(reinterpret_cast<const char*>(bytes.data()) + mark, bytes.size() - mark);
            if (auto decoded = DecodeWtf8(raw)) {
                text = std::move(*decoded);
            } else {
                text = DecodeAnsi(raw);
                encoding = TextEncoding::Utf8; // written back as UTF-8
            }
        }
        lines.clear();
        size_t start = 0;
        bool newlineSeen = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != u'\r' && text[i] != u'\n')
                continue;
            const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
            if (!newlineSeen) {
                newline = crlf ? u"\r\n" : std::u16string(1, text[i]);
                newlineSeen = true;
            }
            lines.push_back(text.substr(start, i - start));
            if (crlf)
                ++i;
            start = i + 1;
        }
        if (start < text.size())
            lines.push_back(text.substr(start));
    }

    std::vector<uint8_t> Save() const
    {
        std::u16string text;
        for (const auto& line : lines) {
            text += line;
            text += newline;
        }
        std::vector<uint8_t> bytes;
        switch (encoding) {
        case TextEncoding::Utf16Le:
            bytes = {0xFF, 0xFE};
            AppendUtf16(bytes, text, false);
            break;
        case TextEncoding::Utf16Be:
            bytes = {0xFE, 0xFF};
            AppendUtf16(bytes, text, true);
            break;
        default: {
            if (encoding == TextEncoding::Utf8Bom)
                bytes = {0xEF, 0xBB, 0xBF};
            const std::string utf8 = EncodeWtf8(text);
            bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        }
        }
        return bytes;
    }
};

namespace {

// Reads the whole file; a missing file is an empty document.
bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return ok;
}

} // namespace

void hooks::SetInsideIniWrite(std::function<void()> inside) { InsideWrite() = std::move(inside); }

TIniFile::TIniFile(std::filesystem::path path) : path_(std::move(path))
{
    if (path_.empty())
        memory_ = std::make_unique<Document>();
}

TIniFile::~TIniFile() = default;

std::optional<std::u16string> TIniFile::Read(std::u16string_view section, std::u16string_view key) const
{
    std::lock_guard<std::mutex> guard(g_iniLock);
    if (memory_)
        return memory_->Get(section, key);
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path_, bytes))
        return std::nullopt;
    Document doc;
    doc.Load(bytes);
    return doc.Get(section, key);
}

std::u16string TIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view defaultValue) const
{
    auto value = Read(section, key);
    return value ? std::move(*value) : std::u16string(defaultValue);
}

int32_t TIniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int32_t defaultValue) const
{
    const auto value = Read(section, key);
    if (!value)
        return defaultValue;
    return ParseIniInteger(*value).value_or(defaultValue);
}

bool TIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    std::lock_guard<std::mutex> guard(g_iniLock);
    if (memory_) {
        memory_->Set(section, key, value);
        return true;
    }
    if (DirectoryExists(path_))
        return false;
    // Another copy of the program may write the file at the same moment: reading it,
    // changing the value and replacing it are one step against its writes too, or
    // the value one of the two wrote is lost. A file system without locks leaves the
    // write without one. A holder that keeps the lock for the whole wait is stopped in
    // the middle of its write: this write goes on without the lock, and so do the
    // next ones after a single try each until the lock is had again, so that a copy
    // stopped there costs one wait, not one per value.
    const TFileLock lock(path_, lockWaitedInVain_ ? 0 : kLockWaitMs);
    if (lock.GetState() != TFileLock::State::Unavailable)
        lockWaitedInVain_ = lock.GetState() == TFileLock::State::Busy;
    // The file is read once more right before the new one is renamed over it, and a
    // change since it was read is taken in first: so a holder stopped in the middle of
    // its write, going on, keeps what others wrote meanwhile without the lock instead
    // of writing over it, and so do the writes without the lock.
    for (int round = 0;; ++round) {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(path_, bytes))
            return false; // an unreadable file is not overwritten
        if (round == 0 && InsideWrite())
            InsideWrite()();
        Document doc;
        doc.Load(bytes);
        doc.Set(section, key, value);
        bool changed = false;
        const auto unchanged = [&] {
            std::vector<uint8_t> now;
            changed = !ReadWhole(path_, now) || now != bytes;
            return !changed;
        };
        if (WriteFileAtomic(path_, doc.Save(), round < kReadAgainRounds ? unchanged : std::function<bool()>()))
            return true;
        if (!changed)
            return false;
    }
}

bool TIniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value)
{
    return WriteString(section, key, IntToText(value));
}

std::optional<int32_t> ParseIniInteger(std::u16string_view text)
{
    const std::u16string_view t = TrimSpace(text);
    std::u16string_view hex;
    if (!t.empty() && t[0] == u'$')
        hex = t.substr(1);
    else if (t.size() >= 3 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        hex = t.substr(2);
    else {
        size_t i = 0;
        bool negative = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            negative = t[i++] == u'-';
        if (i == t.size())
            return std::nullopt;
        int64_t value = 0;
        for (; i < t.size(); ++i) {
            if (!IsAsciiDigit(t[i]))
                return std::nullopt;
            value = value * 10 + (t[i] - u'0');
            if (value > 2147483648LL)
                return std::nullopt;
        }
        if (negative)
            value = -value;
        if (value > INT32_MAX)
            return std::nullopt;
        return static_cast<int32_t>(value);
    }
    if (hex.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char16_t h : hex) {
        const int d = h >= u'0' && h <= u'9' ? h - u'0'
                      : h >= u'A' && h <= u'F' ? h - u'A' + 10
                      : h >= u'a' && h <= u'f' ? h - u'a' + 10
                                               : -1;
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace rtl
