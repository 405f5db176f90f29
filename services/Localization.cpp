/*
 * Loads a translation file into a map from numeric id to text and answers lookups, falling back to
 * the English text the caller passes. The file is read whole, decoded by its byte order mark,
 * split into lines and parsed as "id = text". Ids that were asked for but not found are remembered
 * and can be dumped to a file. One global kit sits behind a reader-writer lock: Translate reads
 * under the shared lock, while creating or destroying the kit takes the exclusive one. The
 * settings part picks a language file from the user's UI language.
 */
#include "services/Localization.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/TextCodec.h"
#include "platform/rtl/Utf.h"
#include "services/Folders.h"
#include "services/Logger.h"
#include "services/SettingsStorage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Localization {
namespace {

std::mutex g_reporterLock;
std::function<void(const std::u16string&)> g_reporter;

void ReportError(const std::u16string& message)
{
    LogError(u"[LocalizationKit] " + message);
    // The reporter is copied under the lock and called outside it, so a reporter that calls
    // SetErrorReporter itself does not deadlock.
    std::function<void(const std::u16string&)> reporter;
    {
        std::lock_guard<std::mutex> guard(g_reporterLock);
        reporter = g_reporter;
    }
    if (reporter)
        reporter(message);
}

// Reads the whole file. False with a message when it exists but cannot be read;
// true with no bytes when there is no file (or a folder) at the path.
bool ReadLanguageFile(const std::u16string& path, std::string& bytes, std::u16string& error)
{
    bytes.clear();
    const auto p = rtl::ToPath(path);
    struct stat st {};
    // A missing file or a folder is not an error: the kit then has no texts, and every lookup
    // returns the caller's English.
    if (path.empty() || ::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return true;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = u"Cannot open file \"" + path + u"\". " + rtl::FromUtf8(std::strerror(errno));
        return false;
    }
    // Reads 64 KiB at a time until read returns 0; an interrupted read is retried, and any other
    // error discards what was read so far.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = u"Cannot read file \"" + path + u"\". " + rtl::FromUtf8(std::strerror(errno));
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::u16string_view TrimControlStart(std::u16string_view s)
{
    size_t b = 0;
    while (b < s.size() && s[b] <= 32)
        ++b;
    return s.substr(b);
}

uint32_t IdOfLine(std::u16string_view idPart)
{
    uint64_t value = 0;
    bool any = false;
    // Collects the digits wherever they stand and ignores other characters, so "12a3 " gives 123.
    // A decimal digit that is not ASCII, no digit at all, or a value above 2147483647 gives 0.
    for (char16_t c : idPart) {
        if (!rtl::IsDecimalDigit(c))
            continue;
        if (!rtl::IsAsciiDigit(c))
            return 0;
        any = true;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
        if (value > 2147483647u)
            return 0;
    }
    return any ? static_cast<uint32_t>(value) : 0;
}

std::u16string TextOfLine(std::u16string_view rest)
{
    // Strips in this order: spaces, one "=", spaces, one opening quote, one trailing ";", then one
    // closing quote, so `= "Save";` leaves Save.
    std::u16string_view t = TrimControlStart(rest);
    if (!t.empty() && t.front() == u'=')
        t.remove_prefix(1);
    t = TrimControlStart(t);
    if (!t.empty() && t.front() == u'"')
        t.remove_prefix(1);
    if (!t.empty() && t.back() == u';')
        t.remove_suffix(1);
    if (!t.empty() && t.back() == u'"')
        t.remove_suffix(1);
    std::u16string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'\\') {
            if (++i < t.size())
                out += t[i];
            continue;
        }
        out += t[i];
    }
    return out;
}

struct LanguageFile {
    const char16_t* file;
    std::initializer_list<uint16_t> ids;
};

const LanguageFile kLanguageFiles[] = {
    {u"Arabic.txt", {1025, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361, 16385}},
    {u"Bulgarian.txt", {1026}},
    {u"Chinese (simplified).txt", {1028, 2052, 3076, 4100, 5124}},
    {u"Czech.txt", {1029}},
    {u"Danish.txt", {1030}},
    {u"German.txt", {1031, 2055, 3079, 4103, 5127}},
    {u"Spanish.txt", {1034, 3082, 4106, 5130, 6154, 7178, 10250, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490}},
    {u"Spanish (Mexico).txt", {2058}},
    {u"Spanish (Venezuela).txt", {8202}},
    {u"Spanish (Colombia).txt", {9226}},
    {u"Spanish (Argentina).txt", {11274}},
    {u"Spanish (Ecuador).txt", {12298}},
    {u"French.txt", {1036, 2060, 3084, 4108, 5132, 6156}},
    {u"Hebrew.txt", {1037}},
    {u"Hungarian.txt", {1038}},
    {u"Icelandic.txt", {1039}},
    {u"Italian.txt", {1040, 2064}},
    {u"Dutch.txt", {1043, 2067}},
    {u"Polish.txt", {1045}},
    {u"Portuguese.txt", {1046, 2070}},
    {u"Romanian.txt", {1048}},
    {u"Russian.txt", {1049}},
    {u"Croatian.txt", {1050}},
    {u"Serbian.txt", {2074, 3098}},
    {u"Slovak.txt", {1051}},
    {u"Albanian.txt", {1052}},
    {u"Swedish.txt", {1053, 2077}},
    {u"Thai.txt", {1054}},
    {u"Turkish.txt", {1055}},
    {u"Indonesian.txt", {1057}},
    {u"Ukrainian.txt", {1058}},
    {u"Slovenian.txt", {1060}},
    {u"Estonian.txt", {1061}},
    {u"Latvian.txt", {1062}},
    {u"Lithuanian.txt", {1063}},
    {u"Vietnamese.txt", {1066}},
    {u"Azeri.txt", {1068, 2092}},
    {u"Georgian.txt", {1079}},
    {u"Tamil.txt", {1097}},
};

} // namespace

std::u16string DecodeLanguageFile(const std::string& bytes)
{
    const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    size_t mark = 0;
    std::u16string text;
    switch (rtl::DetectByteOrderMark(raw, mark)) {
    case rtl::TextEncoding::Utf16Le:
    case rtl::TextEncoding::Utf16Be:
        // The flag is true only when the mark starts with 0xFE, which is the big-endian mark FE
        // FF.
        text = rtl::DecodeUtf16(raw.data() + mark, raw.size() - mark, raw[0] == 0xFE);
        break;
    case rtl::TextEncoding::Utf8Bom:
        // UTF-8 that fails strict decoding becomes an empty text, so such a file loads no texts.
        text = rtl::DecodeUtf8Strict(std::string_view(bytes).substr(mark)).value_or(std::u16string());
        break;
    default:
        text = rtl::DecodeAnsi(bytes);
        break;
    }
    if (const size_t nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

CLocalizationKit::CLocalizationKit(const std::u16string& path)
{
    LogInfo(u"LocalizationKit v1.0 initialized");
    std::string bytes;
    std::u16string error;
    if (!ReadLanguageFile(path, bytes, error)) {
        ReportError(error);
        return;
    }
    Parse(DecodeLanguageFile(bytes));
}

void CLocalizationKit::Parse(const std::u16string& text)
{
    size_t start = 0;
    uint64_t lineNumber = 0;
    auto handle = [&](std::u16string_view raw) {
        // Numbering starts at 0 and counts every line, including blank and comment lines, so the
        // duplicate message gives a 0-based line.
        const uint64_t number = lineNumber++;
        const std::u16string_view line = rtl::TrimControl(raw);
        if (line.empty() || line.front() == u';')
            return;
        const size_t eq = line.find(u'=');
        // A line without "=" uses its whole content as the id and gets an empty text. All lines
        // whose id reads as 0 share key 0, and a later line with the same id replaces the earlier
        // one after logging.
        const uint32_t id = IdOfLine(line.substr(0, eq));
        std::u16string value = eq == std::u16string_view::npos ? std::u16string() : TextOfLine(line.substr(eq));
        if (texts_.count(id))
            LogError(u"[LocKit] Dublicate ID = " + rtl::UIntToText(id) + u" in string " + rtl::UIntToText(number));
        texts_[id] = std::move(value);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        handle(std::u16string_view(text).substr(start, i - start));
        // A CR directly followed by LF ends one line, not two; "a\n\nb" still yields an empty line
        // between a and b.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        handle(std::u16string_view(text).substr(start));
}

CLocalizationKit::~CLocalizationKit()
{
    texts_.clear();
    LogInfo(u"LocalizationKit uninitialized");
}

std::u16string CLocalizationKit::GetText(uint32_t id, const std::u16string& english)
{
    // texts_ is filled only in the constructor, so reading it needs no lock here; missing_ is
    // written by lookups on several threads and has its own mutex.
    if (auto it = texts_.find(id); it != texts_.end())
        return it->second;
    // An empty English text is not recorded, and for a repeated id the latest English text wins.
    if (!english.empty()) {
        std::lock_guard<std::mutex> guard(missingLock_);
        missing_[id] = english;
    }
    return english;
}

std::map<uint32_t, std::u16string> CLocalizationKit::MissingTexts() const
{
    std::lock_guard<std::mutex> guard(missingLock_);
    return missing_;
}

bool CLocalizationKit::SaveMissingTexts(const std::u16string& path) const
{
    // Starts with the little-endian UTF-16 mark, then writes one "id = text" line per missing id,
    // in rising id order, each ended by CR LF.
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (const auto& [id, text] : MissingTexts())
        rtl::AppendUtf16(bytes, rtl::UIntToText(id) + u" = " + text + u"\r\n", false);
    return rtl::WriteFileAtomic(rtl::ToPath(path), bytes);
}

void SetErrorReporter(std::function<void(const std::u16string&)> reporter)
{
    std::lock_guard<std::mutex> guard(g_reporterLock);
    g_reporter = std::move(reporter);
}

std::u16string LanguageFileOf(uint16_t languageId)
{
    // The first entry whose list holds the id wins; an id found in no list gives an empty text.
    for (const LanguageFile& lf : kLanguageFiles) {
        for (uint16_t id : lf.ids) {
            if (id == languageId)
                return lf.file;
        }
    }
    return {};
}

} // namespace Localization

namespace {

// Lookups hold the lock shared; replacing or deleting the kit holds it exclusively,
// so a lookup on a worker thread never meets a kit being deleted.
std::shared_mutex g_kitLock;
Localization::CLocalizationKit* g_kit = nullptr;

const std::u16string kEnglishFile = u"Lang\\English.txt";

} // namespace

void CreateLocalizationKit(const std::u16string& path)
{
    // Any current kit is removed first, without a dump. The new kit reads its file outside the
    // lock, so Translate on other threads is not held up and returns English meanwhile.
    DestroyLocalizationKit(u"");
    auto* kit = new Localization::CLocalizationKit(path);
    std::unique_lock<std::shared_mutex> guard(g_kitLock);
    delete g_kit; // another thread may have created one meanwhile
    g_kit = kit;
}

std::u16string Translate(uint32_t id, const std::u16string& english)
{
    std::shared_lock<std::shared_mutex> guard(g_kitLock);
    return g_kit ? g_kit->GetText(id, english) : english;
}

bool DestroyLocalizationKit(const std::u16string& dumpPath)
{
    Localization::CLocalizationKit* kit;
    {
        std::unique_lock<std::shared_mutex> guard(g_kitLock);
        if (!g_kit)
            return true;
        // When the dump cannot be written, the call fails and the kit stays in place, so its
        // missing texts are kept.
        if (!dumpPath.empty() && !g_kit->SaveMissingTexts(dumpPath))
            return false;
        kit = g_kit;
        g_kit = nullptr;
    }
    // The kit is deleted after the lock is released: g_kit is already null, and taking the
    // exclusive lock waited for every lookup still using this kit.
    delete kit;
    return true;
}

uint16_t GetUserUiLanguage() { return rtl::UserUiLanguageId(); }

namespace Settings {

bool IsLanguageFileName(const std::u16string& relativePath)
{
    const std::u16string normal = rtl::NormalizeSeparators(relativePath);
    const size_t slash = normal.find(u'/');
    // After rtl::NormalizeSeparators, the text must be "Lang/" followed by one name that is not
    // "." or "..", has no further "/" and no control character; "Lang/German.txt" passes and
    // "Lang/../x" does not.
    if (slash == std::u16string::npos || normal.substr(0, slash) != u"Lang")
        return false;
    const std::u16string name = normal.substr(slash + 1);
    if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string::npos)
        return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::u16string CSettingsStorage::GetLocaleFileName()
{
    std::u16string candidate = kEnglishFile;
    // The user's language file becomes the default only when it exists in the program's Lang
    // folder; otherwise, or for a language with no file, English does.
    const std::u16string file = Localization::LanguageFileOf(static_cast<uint16_t>(GetUserUiLanguage() & 0xFFFF));
    if (!file.empty()) {
        candidate = u"Lang\\" + file;
        if (!rtl::FileExists(rtl::ToPath(GetProgramFolder() + u"Lang/" + file)))
            candidate = kEnglishFile;
    }
    const std::u16string stored = ReadMainString(u"LocaleFileName", u"");
    // A valid stored choice is kept even when it differs from the default; only an empty or
    // invalid value is overwritten.
    if (stored.empty() || !IsLanguageFileName(stored))
        WriteString(u"Main", u"LocaleFileName", candidate);
    std::u16string result = ReadMainString(u"LocaleFileName", candidate);
    // Falls back to the default when the value read back is still not a valid name, for example
    // after a failed write.
    return IsLanguageFileName(result) ? result : candidate;
}

bool CSettingsStorage::SetLocaleFileName(const std::u16string& relativePath)
{
    if (!IsLanguageFileName(relativePath))
        return false;
    return WriteString(u"Main", u"LocaleFileName", relativePath);
}

std::u16string CSettingsStorage::GetLocaleFilePath()
{
    // The stored name may use "\" as kEnglishFile does, so it is normalized before being joined to
    // the program folder.
    return GetProgramFolder() + rtl::NormalizeSeparators(GetLocaleFileName());
}

} // namespace Settings
