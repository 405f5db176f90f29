/*
 * Supplies the helpers around database files and outside documents: error texts, demo and template
 * paths, dated backup copies, listing of numbered files, and help and web addresses chosen by the
 * interface language. LanguageRow picks a row from the locale file's name, and kLanguageCodes and
 * the address builders index by that row. Opening goes through OpenWith, which uses a replaceable
 * opener or the desktop handler. g_openerLock guards the opener and the failure handler, which are
 * set from anywhere and called on the main thread.
 */
#include "services/DatabaseFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Shell.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Folders.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "services/Version.h"

#include <algorithm>
#include <mutex>

namespace {

// This is the settings section that holds the backup, web site and related keys used below.
const std::u16string kSettings = u"Settings";

// Row of the language table by the words in the language file's name: 1 Russian
// or Ukrainian, 2 German, 3 French, 4 Italian, 5 Portuguese, 6 Polish, 7 Spanish,
// 8 Turkish; 0 for every other language.
int LanguageRow()
{
    static const std::u16string words[] = {u"GERMAN", u"FRENCH", u"ITALIAN", u"PORTUGUESE",
                                           u"POLISH", u"SPANISH", u"TURKISH"};
    // Matching works on the upper-cased file name, so letter case in the file name does not
    // matter.
    const std::u16string name = rtl::ToUpper(GetSettingsStorage().GetLocaleFileName());
    if (name.find(u"RUSSIAN") != std::u16string::npos || name.find(u"UKRAINIAN") != std::u16string::npos)
        return 1;
    // The first word found wins, in array order; a name containing both GERMAN and FRENCH gives 2.
    for (int i = 0; i < 7; ++i) {
        if (name.find(words[i]) != std::u16string::npos)
            return i + 2;
    }
    return 0;
}

// The codes are indexed by LanguageRow's result. Row 0 is never used for a code, because the
// callers handle it on their own.
const char16_t* const kLanguageCodes[] = {u"", u"ru", u"de", u"fr", u"it", u"pt", u"pl", u"es", u"tr"};

// A web site from the settings ("Settings", key), or the default when the stored
// text is no plain http(s) address.
std::u16string SiteOf(const std::u16string& key, const std::u16string& defaultSite)
{
    std::u16string site = GetSettingsStorage().ReadString(kSettings, key, defaultSite);
    const bool web = rtl::StartsWithIgnoreCase(site, u"https://") || rtl::StartsWithIgnoreCase(site, u"http://");
    // Spaces, control characters and DEL anywhere in the stored text reject it.
    const bool plain = std::none_of(site.begin(), site.end(), [](char16_t c) { return c <= 0x20 || c == 0x7F; });
    if (!web || !plain)
        site = defaultSite;
    // Trailing slashes are removed because callers append their own "/", so a stored value ending
    // in two slashes loses both.
    while (!site.empty() && site.back() == u'/')
        site.pop_back();
    return site;
}

std::u16string MainSite() { return SiteOf(u"WebSiteMain", u"https://www.kelbofinance.com"); }
std::u16string SecondSite() { return SiteOf(u"WebSiteSecond", u"https://www.kelbofinance.ru"); }

std::u16string DemoFolder()
{
    // Install mode 2 keeps its sample files in a different subfolder of the program folder.
    return GetProgramFolder() + (GetInstallMode() == 2 ? u"App/DefaultData/" : u"Demo/");
}

// A translated text used as a file name: no folder separators, no controls.
std::u16string SafeFileName(std::u16string name, const std::u16string& fallback)
{
    for (char16_t& c : name) {
        // For example, "a/b" becomes "a_b". Tabs and other controls also become underscores.
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F)
            c = u'_';
    }
    const std::u16string trimmed(rtl::TrimSpace(name));
    // A name that trims to nothing, ".", or ".." is unusable as a file name, so the fallback is
    // used.
    if (trimmed.empty() || trimmed == u"." || trimmed == u"..")
        return fallback;
    return trimmed;
}

std::u16string HexTag(uint32_t value)
{
    static const char16_t digits[] = u"0123456789abcdef";
    // The result is always 8 lowercase digits, most significant first and zero-padded, so 255
    // gives "000000ff".
    std::u16string out(8, u'0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        out[static_cast<size_t>(i)] = digits[value & 0xF];
    return out;
}

// The tag that tells apart database files of one name in different folders: the
// CRC-32 of the full path (symbolic links resolved) in UTF-16 LE.
std::u16string PathTag(const std::u16string& path)
{
    std::error_code ec;
    auto p = rtl::ToPath(path);
    auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
    // When canonicalisation fails, the absolute path is only tidied lexically, so the tag still
    // depends on the full path.
    if (ec)
        full = std::filesystem::absolute(p, ec).lexically_normal();
    const std::u16string text = rtl::FromPath(full);
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        // The low byte comes first, then the high byte, which gives little-endian order.
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return HexTag(Crc32(bytes.data(), static_cast<int32_t>(bytes.size())));
}

uint64_t NumberAfterFirstDot(const std::u16string& name)
{
    // A name with no dot, or ending in its first dot, has no number and gives 0.
    const size_t dot = name.find(u'.');
    if (dot == std::u16string::npos || dot + 1 == name.size())
        return 0;
    uint64_t value = 0;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        // Any non-digit after the first dot, including a second dot, gives 0. "12.345" gives 345,
        // while "12.3.4" gives 0.
        if (!rtl::IsAsciiDigit(name[i]))
            return 0;
        const uint64_t digit = name[i] - u'0';
        // This check keeps value * 10 + digit within 64 bits; a longer number gives 0.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

// The lock guards g_opener and g_openFailed. Both are copied under it and called after it is
// released, so a handler may set either one again.
std::mutex g_openerLock;
TDocumentOpener g_opener;
TDocumentOpenFailed g_openFailed;

// Tells the failure handler, if one is set (main thread).
void TellOpenFailed(const std::u16string& target)
{
    TDocumentOpenFailed handler;
    {
        std::lock_guard<std::mutex> guard(g_openerLock);
        handler = g_openFailed;
    }
    if (handler)
        handler(target);
}

bool IsAddress(const std::u16string& target) { return target.find(u"://") != std::u16string::npos; }

// Whether a local target is there to be opened: a file, or a folder (the one an export
// wrote into).
bool LocalTargetExists(const std::u16string& target)
{
    return rtl::FileExists(rtl::ToPath(target)) || rtl::DirectoryExists(rtl::ToPath(target));
}

// The desktop's handler: a local file or folder must exist; the handler's late failure
// (no program for the target) reaches the failure handler, and then `failedLater`,
// through the main thread.
bool DefaultOpen(const std::u16string& target, std::function<void()> failedLater)
{
    // A missing local file or folder is refused before the desktop is asked. Addresses are not
    // checked.
    if (!IsAddress(target) && !LocalTargetExists(target))
        return false;
    return rtl::ShellOpen(rtl::ToUtf8(target), "xdg-open",
                          [target, failedLater = std::move(failedLater)](int status, uint64_t runMs) {
                              // Only failures reported before kLateOpenFailureMs count; later
                              // exits are ignored. The report is queued because this callback may
                              // not run on the main thread.
                              if (status != 0 && runMs < kLateOpenFailureMs)
                                  rtl::QueueMainCall([target, failedLater] {
                                      TellOpenFailed(target);
                                      if (failedLater)
                                          failedLater();
                                  });
                          });
}

// OpenDocument, telling `failedLater` too when the desktop's handler fails late.
bool OpenWith(const std::u16string& target, std::function<void()> failedLater)
{
    TDocumentOpener opener;
    {
        std::lock_guard<std::mutex> guard(g_openerLock);
        opener = g_opener;
    }
    // A custom opener takes only the target, so failedLater is used only with the desktop handler.
    const bool opened = opener ? opener(target) : DefaultOpen(target, std::move(failedLater));
    // Only an immediate refusal reaches the failure handler here. Late failures come through the
    // queued call in DefaultOpen.
    if (!opened)
        TellOpenFailed(target);
    return opened;
}

} // namespace

std::u16string GetDatabaseErrorText(int32_t code)
{
    // For example, 254 becomes -2 and 255 becomes -1.
    if (code >= 128 && code <= 255)
        code -= 256; // an 8-bit result widened without its sign
    switch (code) {
    case 1: return Translate(1107, u"Version mismatch. Update data base file first.");
    case 3: return Translate(1108, u"Data base ID mismatch, synchronization impossible.");
    case 4: return Translate(1058, u"Invalid password!");
    case 7: return Translate(9120, u"The file is damaged: some of its records could not be read.");
    case -1: return Translate(1109, u"This is not a valid Kelbo Finance data base file.");
    case -2: return Translate(1052, u"Can't open file");
    case -3: return Translate(1111, u"Update failed.");
    case -4: return Translate(1112, u"Can't create backup file. Update failed.");
    case -5: return Translate(1113, u"Data base version too old. Update impossible.");
    case -6: return Translate(1114, u"Unknown data base version. Update software to latest version to open this file.");
    case -8: return Translate(9121, u"The file holds more data than any database can; it was not read.");
    case -9:
        return Translate(9130, u"The database has used up its range of entry ids, so no more entries can be added "
                               u"to it; nothing was merged.");
    case -10:
        return Translate(9195, u"Another window saved entries under the ids of entries made here. They are taken in "
                               u"once the open windows are closed; nothing was merged yet.");
    // Codes without a text of their own are shown as numbers.
    default: return u"Error code: " + rtl::IntToText(code);
    }
}

std::u16string EntryRefusedText(bool idsUsedUp, const std::u16string& otherwise)
{
    if (!idsUsedUp)
        return otherwise;
    return Translate(9131, u"The entry was not stored: the database has used up its range of entry ids, so no "
                           u"more entries can be added to it.");
}

std::u16string CreateDemoDatabase(bool* created)
{
    // Row 1 gets the Russian sample file; every other row gets the English one.
    const std::u16string source = DemoFolder() + (LanguageRow() == 1 ? u"demo_ru.kbf" : u"demo_en.kbf");
    const std::u16string name = SafeFileName(Translate(80, u"Sample budget"), u"Sample budget");
    const std::u16string target = GetDataFolder() + name + u".kbf";
    bool copied = false;
    // An existing file is never overwritten. created is then false, but the path is still
    // returned.
    if (!rtl::FileExists(rtl::ToPath(target)))
        copied = rtl::CopyFileSafe(rtl::ToPath(source), rtl::ToPath(target), true);
    if (created)
        *created = copied;
    return target;
}

std::u16string GetTemplateDatabasePath()
{
    return DemoFolder() + (LanguageRow() == 1 ? u"template_ru.kbf" : u"template_en.kbf");
}

std::u16string WithDatabaseExtension(const std::u16string& name)
{
    static const std::u16string kExtension = u".kbf";
    const size_t slash = name.rfind(u'/');
    const size_t dot = name.rfind(u'.');
    // A dot counts only after the last slash, so "dir.x/file" has no extension.
    const bool hasDot = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    // The comparison is case-sensitive: "a.KBF" becomes "a.KBF.kbf".
    if (hasDot && name.compare(dot, std::u16string::npos, kExtension) == 0)
        return name;
    return name + kExtension;
}

std::u16string BackupKeyOf(const std::u16string& path)
{
    // The path tag keeps files with the same name in different folders under separate keys.
    return u"BackupFile_" + rtl::FileNameOf(path) + u"_" + PathTag(path);
}

std::u16string BackupFileNameOf(const std::u16string& path, int32_t day)
{
    // Invariant format settings keep the date part the same in every locale, for example
    // name.tag.backup.2024_01_31.
    return rtl::FileNameOf(path) + u"." + PathTag(path) + u".backup." +
           rtl::FormatDateTime(u"yyyy\"_\"MM\"_\"dd", static_cast<double>(day), rtl::InvariantFormatSettings());
}

TBackupResult BackupDatabaseIfDue(const std::u16string& path)
{
    TBackupResult result;
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Automatic backup is on unless the stored value is something other than 1.
    if (settings.ReadInteger(kSettings, u"AutomaticBackup", 1) != 1)
        return result;
    int64_t period;
    // A value of 0 means daily and 2 means every 30 days. Any other value means weekly.
    switch (settings.ReadInteger(kSettings, u"BackupTime", 1)) {
    case 0: period = 1; break;
    case 2: period = 30; break;
    default: period = 7; break;
    }
    const std::u16string key = BackupKeyOf(path);
    const int64_t last = settings.ReadInteger(kSettings, key, 0);
    // The offset puts today in the same day numbering that is stored under the key and passed to
    // FormatDateTime.
    const int32_t today = rtl::TodayDays() + rtl::kDateTimeDayOffset;
    // With last 45000 and period 7, the next backup is due from day 45007. A file never backed up
    // has last 0 and is always due.
    if (today < last + period) {
        result.status = TBackupResult::NotDue;
        return result;
    }
    const std::u16string stored = settings.ReadString(kSettings, u"BackupFolder", u"");
    std::u16string folder;
    if (stored.empty()) {
        folder = GetDataFolder() + u"Backup/";
    } else {
        folder = rtl::NormalizeSeparators(stored);
        // A stored folder starting with "../" is taken relative to the data folder, not to the
        // working folder.
        if (folder.rfind(u"../", 0) == 0)
            folder = GetDataFolder() + folder.substr(3);
        folder = rtl::WithTrailingSlash(folder);
    }
    // Only the last folder level is created here.
    rtl::CreateDirectoryOneLevel(rtl::ToPath(folder));
    result.backupPath = folder + BackupFileNameOf(path, today);
    if (rtl::CopyFileSafe(rtl::ToPath(path), rtl::ToPath(result.backupPath), false)) {
        // The day is stored only after a successful copy, so a failed backup is tried again at the
        // next call.
        settings.WriteInteger(kSettings, key, today);
        result.status = TBackupResult::Done;
    } else {
        result.status = TBackupResult::Failed;
        result.message = Translate(35001, u"The automatic backup copy could not be written:") + u" " + result.backupPath;
    }
    return result;
}

void ListDatabaseFiles(const std::u16string& folder, uint64_t databaseId, std::vector<std::u16string>& names)
{
    names.clear();
    // The prefix includes the dot, so id 12 matches "12.5" but not "123.5".
    const std::u16string prefix = rtl::UIntToText(databaseId) + u".";
    for (const rtl::TDirEntry& e : rtl::ListDirectory(rtl::ToPath(folder))) {
        if (e.isRegular && !e.isHidden && e.name.rfind(prefix, 0) == 0)
            names.push_back(e.name);
    }
    // Files are ordered by number, highest first. Names without a number give 0 and sort last, and
    // the stable sort keeps directory order among equal numbers.
    std::stable_sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return NumberAfterFirstDot(a) > NumberAfterFirstDot(b);
    });
}

int64_t GetFileStamp(const std::u16string& path)
{
    return rtl::FileVersionStamp(rtl::ToPath(path));
}

void SetDocumentOpener(TDocumentOpener opener)
{
    std::lock_guard<std::mutex> guard(g_openerLock);
    g_opener = std::move(opener);
}

void SetDocumentOpenFailed(TDocumentOpenFailed handler)
{
    std::lock_guard<std::mutex> guard(g_openerLock);
    g_openFailed = std::move(handler);
}

std::u16string DocumentOpenFailedText(const std::u16string& target)
{
    // A local target that is not there: the desktop was never asked, and no program is
    // missing. The help file is named with the folder it was looked for in.
    if (!IsAddress(target) && !LocalTargetExists(target)) {
        // A missing help file gets its own message, which names the program folder it was looked
        // for in.
        if (target == GetHelpFilePath())
            return rtl::FillMarks(Translate(35420, u"The help file \"%1\" was not found beside the program, in "
                                                   u"the folder %2."),
                                  {rtl::FileNameOf(target), GetProgramFolder()});
        return rtl::FillMarks(Translate(35421, u"This file or folder was not found:\n\n%1"), {target});
    }
    std::u16string text = Translate(35402, u"The desktop could not open this address or file:\n\n%1\n\n"
                                           u"There may be no program for it (a web browser, a viewer). Open it "
                                           u"yourself, or install such a program.");
    // Only the first %1 is replaced.
    const size_t at = text.find(u"%1");
    if (at != std::u16string::npos)
        text.replace(at, 2, target);
    return text;
}

bool OpenDocument(const std::u16string& target) { return OpenWith(target, {}); }

bool OpenDocument(const std::u16string& target, const rtl::TCallToken& token, std::function<void()> failedLater)
{
    return OpenWith(target, [token, failedLater = std::move(failedLater)] {
        // failedLater runs only while the token is still attached when the late failure arrives.
        if (failedLater && token.Attached())
            failedLater();
    });
}

std::u16string GetHelpFilePath()
{
    const int row = LanguageRow();
    const std::u16string program = GetProgramFolder();
    // Row 0 uses "en". Any other row uses its language code, and the English file serves when the
    // localised one is missing.
    const std::u16string file = program + u"help_" + (row == 0 ? u"en" : kLanguageCodes[row]) + u".chm";
    if (rtl::FileExists(rtl::ToPath(file)))
        return file;
    return program + u"help_en.chm";
}

std::u16string GetHomePageAddress()
{
    // Row 1 uses the second site's root and row 0 the main site's root. Other rows get a page
    // under their language code.
    const int row = LanguageRow();
    if (row == 1)
        return SecondSite() + u"/";
    if (row == 0)
        return MainSite() + u"/";
    return MainSite() + u"/" + kLanguageCodes[row] + u"/index.html";
}

std::u16string GetSupportPageAddress()
{
    const int row = LanguageRow();
    if (row == 1)
        return SecondSite() + u"/support.html";
    if (row == 0)
        return MainSite() + u"/support.html";
    return MainSite() + u"/" + kLanguageCodes[row] + u"/support.html";
}

std::u16string GetUpdatePageAddress()
{
    std::u16string address = (LanguageRow() == 1 ? SecondSite() : MainSite()) + u"/update.php?";
    address += u"version=" + GetVersionString(false);
    address += u"&build=" + GetBuildNumber();
    // Only known install modes add a platform parameter.
    switch (GetInstallMode()) {
    case 0: address += u"&platform=desktop"; break;
    case 1: address += u"&platform=u3"; break;
    case 2: address += u"&platform=paf"; break;
    case 3: address += u"&platform=usb"; break;
    default: break;
    }
    return address;
}

bool OpenHelp() { return OpenDocument(GetHelpFilePath()); }
bool OpenHomePage() { return OpenDocument(GetHomePageAddress()); }
bool OpenSupportPage() { return OpenDocument(GetSupportPageAddress()); }
bool OpenUpdatePage() { return OpenDocument(GetUpdatePageAddress()); }
