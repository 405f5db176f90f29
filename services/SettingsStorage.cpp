/*
 * Keeps the program's settings in an INI file, split between the sections "Main" and "Settings".
 * Construction reads the counters, sizes and formats once. The getters and setters then pass
 * through to IniFile. FormatSettings holds the number and date formats in memory: it is built from
 * the locale plus stored overrides, changed by SetFormats, and used by the Format methods. Tax
 * rates and recent files are stored under numbered keys and rewritten as whole lists. One
 * process-wide instance is created, fetched and destroyed through free functions that share a
 * mutex.
 */
#include "services/SettingsStorage.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "services/Clamp.h"
#include "services/Logger.h"
#include "services/SharedHeaderConstants.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace Settings {
namespace {

const std::u16string kMain = u"Main";
const std::u16string kSettings = u"Settings";
const std::u16string kKeyLastOpened = u"LastOpened";
const std::u16string kKeyLastOpenedPrefix = u"LastOpened_";
const std::u16string kKeyLastUpdatesCheck = u"LastUpdatesCheck";
const std::u16string kKeyAccountsPanelWidth = u"AccountsPanelWidth";
const std::u16string kKeyTaxHistory = u"TaxHistory_";

// Number of keys TaxHistory_0 to TaxHistory_15 that are read and each written on every add.
constexpr int kTaxHistorySize = 16;
// Recent files occupy the keys LastOpened_0 to LastOpened_4.
constexpr int kRecentFilesSize = 5;

} // namespace

CSettingsStorage::CSettingsStorage(const std::u16string& path) : IniFile(rtl::ToPath(path))
{
    Init(rtl::UserLocaleInfo());
}

CSettingsStorage::CSettingsStorage(const std::u16string& path, const rtl::TLocaleInfo& locale)
    : IniFile(rtl::ToPath(path))
{
    Init(locale);
}

void CSettingsStorage::Init(const rtl::TLocaleInfo& locale)
{
    LastEntryDate = static_cast<double>(rtl::TodayDays() + rtl::kDateTimeDayOffset);
    LastTransactionStatus = 1;
    // Every construction, including the fallback built by GetSettingsStorage, raises LaunchCount
    // by one and writes it back.
    WriteInteger(kMain, u"LaunchCount", ReadInteger(kMain, u"LaunchCount", 0) + 1);
    AccountsPanelWidth = ReadInteger(kMain, kKeyAccountsPanelWidth, 250);
    // Read values are clamped to 6..18 here; GetFontSize narrows this further to 8..10.
    FontSize = Clamp(ReadInteger(kMain, u"FontSize", 10), 6, 18);

    const rtl::TFormatSettings& base = locale.format;
    FormatSettings = base;
    FormatSettings.shortDateFormat = ReadString(kSettings, u"DateFormat", base.shortDateFormat);
    // The long form (the date fields of the editors) keeps the order of the user's format.
    FormatSettings.longDateFormat = rtl::LongDateFormatFor(FormatSettings.shortDateFormat);
    const std::u16string decimal =
        ReadString(kSettings, u"DecimalSeparator", std::u16string(1, base.decimalSeparator));
    // An empty stored value falls back to the locale's separator; otherwise only the first
    // character counts, so ", " gives ','.
    FormatSettings.decimalSeparator = decimal.empty() ? base.decimalSeparator : decimal[0];
    const std::u16string thousand =
        ReadString(kSettings, u"ThousandSeparator", std::u16string(1, base.thousandSeparator));
    FormatSettings.thousandSeparator = thousand.empty() ? base.thousandSeparator : thousand[0];
    FormatSettings.shortTimeFormat = u"HH:mm";
    FormatSettings.longTimeFormat = u"HH:mm";
    // Equal separators would let one mark be both decimal and group mark, so the thousand
    // separator becomes 0. If both were 0, the decimal separator becomes '.'.
    if (FormatSettings.decimalSeparator == FormatSettings.thousandSeparator) {
        FormatSettings.thousandSeparator = 0;
        if (FormatSettings.decimalSeparator == 0)
            FormatSettings.decimalSeparator = u'.';
    }
    // The date separator is the format's first non-letter character as FirstNonLetter finds it. A
    // format with none keeps the locale's separator.
    FormatSettings.dateSeparator = rtl::FirstNonLetter(FormatSettings.shortDateFormat, true).value_or(base.dateSeparator);
    LocaleFirstDayOfWeek = locale.firstDayOfWeek;
    LogInfo(u"SettingsStorage v1.0 initialized");
}

CSettingsStorage::~CSettingsStorage()
{
    // AccountsPanelWidth reaches the file only here, so a width changed during the run is kept
    // only when the storage is destroyed.
    WriteInteger(kMain, kKeyAccountsPanelWidth, AccountsPanelWidth);
    LogInfo(u"SettingsStorage uninitialized");
}

std::u16string CSettingsStorage::ReadString(const std::u16string& section, const std::u16string& key,
                                            const std::u16string& defaultValue) const
{
    return IniFile.ReadString(section, key, defaultValue);
}

int32_t CSettingsStorage::ReadInteger(const std::u16string& section, const std::u16string& key,
                                      int32_t defaultValue) const
{
    return IniFile.ReadInteger(section, key, defaultValue);
}

bool CSettingsStorage::WriteString(const std::u16string& section, const std::u16string& key,
                                   const std::u16string& value)
{
    return IniFile.WriteString(section, key, value);
}

bool CSettingsStorage::WriteInteger(const std::u16string& section, const std::u16string& key, int32_t value)
{
    return IniFile.WriteInteger(section, key, value);
}

std::u16string CSettingsStorage::ReadMainString(const std::u16string& key, const std::u16string& defaultValue) const
{
    return ReadString(kMain, key, defaultValue);
}

std::u16string CSettingsStorage::GetLastOpened(const std::u16string& defaultValue) const
{
    return ReadMainString(kKeyLastOpened, defaultValue);
}

bool CSettingsStorage::SetLastOpened(const std::u16string& path) { return WriteString(kMain, kKeyLastOpened, path); }

int32_t CSettingsStorage::GetWindowWidth(int32_t defaultValue) const
{
    return ReadInteger(kMain, kKeyWindowWidth, defaultValue);
}

int32_t CSettingsStorage::GetWindowHeight(int32_t defaultValue) const
{
    return ReadInteger(kMain, kKeyWindowHeight, defaultValue);
}

bool CSettingsStorage::SetWindowWidth(int32_t value) { return WriteInteger(kMain, kKeyWindowWidth, value); }

bool CSettingsStorage::SetWindowHeight(int32_t value) { return WriteInteger(kMain, kKeyWindowHeight, value); }

bool CSettingsStorage::GetWindowMaximized(bool defaultValue) const
{
    // Stored as 1 or 0; any non-zero stored value reads as true.
    return ReadInteger(kMain, kKeyWindowMaximized, defaultValue ? 1 : 0) != 0;
}

bool CSettingsStorage::SetWindowMaximized(bool value) { return WriteInteger(kMain, kKeyWindowMaximized, value ? 1 : 0); }

double CSettingsStorage::GetLastUpdatesCheck() const
{
    // Kept as whole days; SetLastUpdatesCheck truncates, so 40000.75 is stored and read back as
    // 40000.
    return static_cast<double>(ReadInteger(kMain, kKeyLastUpdatesCheck, 0));
}

bool CSettingsStorage::SetLastUpdatesCheck(double date)
{
    return WriteInteger(kMain, kKeyLastUpdatesCheck, static_cast<int32_t>(std::trunc(date)));
}

int32_t CSettingsStorage::GetFirstDayOfWeek() const
{
    // The locale's first day is used only when no value is stored; either way the result is
    // clamped to 0..6.
    return Clamp(ReadInteger(kMain, u"FirstDayOfWeek", LocaleFirstDayOfWeek), 0, 6);
}

bool CSettingsStorage::WriteColumnWidth(const std::u16string& section, int32_t columnId, int32_t width)
{
    return WriteInteger(section, kKeyColumnWidth + rtl::IntToText(columnId), width);
}

std::u16string CSettingsStorage::FormatFloat(double value, rtl::TFloatFormat format, int32_t digits,
                                             int32_t precision) const
{
    // NaN and infinities are formatted as 0. FloatToStrF takes precision before digits, the
    // reverse of this method's parameters.
    if (!std::isfinite(value))
        value = 0;
    return rtl::FloatToStrF(value, format, precision, digits, FormatSettings);
}

std::u16string CSettingsStorage::FormatNumber(double value, int32_t digits) const
{
    return rtl::FloatToStrF(value, rtl::TFloatFormat::Number, 15, digits, FormatSettings);
}

std::u16string CSettingsStorage::FormatDate(double date) const
{
    return rtl::FormatDateTime(FormatSettings.shortDateFormat, date, FormatSettings);
}

std::u16string CSettingsStorage::FormatTime(uint32_t ms) const
{
    // Milliseconds divided by the 86,400,000 in a day give a day fraction: 45,000,000 ms gives
    // 0.520833, shown as 12:30 with "HH:mm".
    return rtl::FormatDateTime(FormatSettings.longTimeFormat, static_cast<double>(ms) / 86400000.0, FormatSettings);
}

void CSettingsStorage::SetFormats(const std::u16string& dateFormat, char16_t decimalSeparator,
                                  char16_t thousandSeparator)
{
    // The file is written before memory changes. Unlike Init, a 0 decimal separator is kept, while
    // an equal thousand separator still becomes 0.
    WriteString(kSettings, u"DateFormat", dateFormat);
    WriteString(kSettings, u"DecimalSeparator", std::u16string(1, decimalSeparator));
    WriteString(kSettings, u"ThousandSeparator", std::u16string(1, thousandSeparator));
    FormatSettings.shortDateFormat = dateFormat;
    FormatSettings.longDateFormat = rtl::LongDateFormatFor(dateFormat);
    FormatSettings.decimalSeparator = decimalSeparator;
    FormatSettings.thousandSeparator = thousandSeparator == decimalSeparator ? char16_t{0} : thousandSeparator;
    FormatSettings.dateSeparator = rtl::FirstNonLetter(dateFormat, true).value_or(FormatSettings.dateSeparator);
}

// A stored 6 or 7 shows as 8, and 12 shows as 10.
int32_t CSettingsStorage::GetFontSize() const { return Clamp(FontSize, 8, 10); }

void CSettingsStorage::GetTaxHistory(std::vector<double>& list) const
{
    list.clear();
    for (int i = 0; i < kTaxHistorySize; ++i) {
        // Rates are stored as integer millionths. A stored 0 marks an empty slot and is skipped,
        // so a rate of exactly 0 never comes back.
        const int32_t stored = Clamp(ReadInteger(kMain, kKeyTaxHistory + rtl::IntToText(i), 0), -10000, 10000);
        if (stored != 0)
            list.push_back(stored * 0.000001);
    }
}

void CSettingsStorage::AddTaxHistory(double rate)
{
    rate = ClampDouble(rate, -1.0, 1.0);
    std::vector<double> history;
    GetTaxHistory(history);
    // Rates within 0.00001 of the new one are removed, so adding a rate that is already listed
    // moves it to the front: [0.05, 0.1] plus 0.1 gives [0.1, 0.05].
    history.erase(std::remove_if(history.begin(), history.end(),
                                 [rate](double r) { return std::fabs(r - rate) < 0.00001; }),
                  history.end());
    history.insert(history.begin(), rate);
    // Every key is written, 0 past the list, so that a key left over from a longer
    // list never comes back as a rate.
    for (size_t i = 0; i < kTaxHistorySize; ++i) {
        // Rounded to the nearest millionth: 2.3 % arrives as 0.00023 - 1e-20 and must
        // not become 229.
        const double rate = i < history.size() ? history[i] : 0.0;
        // A non-finite rate is written as 0, which reads back as an empty slot.
        const double millionths = std::isfinite(rate) ? std::round(rate * 1000000.0) : 0.0;
        WriteInteger(kMain, kKeyTaxHistory + rtl::IntToText(static_cast<int64_t>(i)), static_cast<int32_t>(millionths));
    }
}

namespace {
// Two entries of the recent files that name one file: the same text, or two names
// (relative and full, through a symbolic link) of one file.
bool SameRecentFile(const std::u16string& a, const std::u16string& b) { return a == b || rtl::SameFile(a, b); }
} // namespace

std::vector<std::u16string> CSettingsStorage::GetRecentFiles() const
{
    std::vector<std::u16string> list;
    for (int i = 0; i < kRecentFilesSize; ++i) {
        // The first empty entry ends the list, so keys after a gap are never read.
        std::u16string path = ReadMainString(kKeyLastOpenedPrefix + rtl::IntToText(i), u"");
        if (path.empty())
            break;
        // A file is listed once, under the name it was opened by last.
        const auto sameFile = [&](const std::u16string& p) { return SameRecentFile(p, path); };
        // A later entry naming the same file as an earlier one is dropped, keeping the one nearer
        // the front.
        if (std::none_of(list.begin(), list.end(), sameFile))
            list.push_back(std::move(path));
    }
    return list;
}

void CSettingsStorage::AddRecentFile(const std::u16string& path)
{
    std::vector<std::u16string> list = GetRecentFiles();
    const auto sameFile = [&](const std::u16string& p) { return SameRecentFile(p, path); };
    // Entries naming the same file are removed and the new path goes first. Only the first five
    // are written, so the oldest drops off.
    list.erase(std::remove_if(list.begin(), list.end(), sameFile), list.end());
    list.insert(list.begin(), path);
    for (size_t i = 0; i < list.size() && i < kRecentFilesSize; ++i) {
        if (!list[i].empty())
            WriteString(kMain, kKeyLastOpenedPrefix + rtl::IntToText(static_cast<int64_t>(i)), list[i]);
    }
}

void CSettingsStorage::ClearRecentFiles()
{
    // Writes empty strings instead of removing the keys; an empty LastOpened_0 makes
    // GetRecentFiles return an empty list.
    for (int i = 0; i < kRecentFilesSize; ++i)
        WriteString(kMain, kKeyLastOpenedPrefix + rtl::IntToText(i), u"");
}

void CSettingsStorage::ReadColumns(const std::u16string& section, std::vector<TColumn>& columns, int32_t count) const
{
    columns.clear();
    for (int32_t id = 0; id < count; ++id) {
        const std::u16string suffix = rtl::IntToText(id);
        TColumn c;
        // By default column 1 and columns above 8 are hidden and the rest shown; only a stored 1
        // counts as visible. Widths default to 150 for column 0 and 110 for the others.
        c.Visible = ReadInteger(section, kKeyShowColumns + suffix, (id == 1 || id > 8) ? 0 : 1) == 1;
        c.Order = ReadInteger(section, kKeyColumnsOrder + suffix, id);
        c.Width = ReadInteger(section, kKeyColumnWidth + suffix, id == 0 ? 150 : 110);
        c.Id = id;
        columns.push_back(std::move(c));
    }
    // A stable sort keeps columns with an equal Order in id order.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TColumn& a, const TColumn& b) { return a.Order < b.Order; });
}

} // namespace Settings

namespace {

std::mutex g_storageLock;
// The atomic pointer lets GetSettingsStorage read without locking once an instance exists. The
// mutex makes creation, destruction and the fallback exclusive.
std::atomic<Settings::CSettingsStorage*> g_storage{nullptr};

} // namespace

Settings::CSettingsStorage& CreateSettingsStorage(const std::u16string& path)
{
    std::lock_guard<std::mutex> guard(g_storageLock);
    // The old instance is deleted before the new one is built, so its destructor writes its panel
    // width first. References returned earlier must not be used after this call.
    std::unique_ptr<Settings::CSettingsStorage> old(g_storage.exchange(nullptr));
    old.reset();
    auto* storage = new Settings::CSettingsStorage(path);
    g_storage.store(storage);
    return *storage;
}

Settings::CSettingsStorage& GetSettingsStorage()
{
    if (auto* storage = g_storage.load())
        return *storage;
    std::lock_guard<std::mutex> guard(g_storageLock);
    // Checked again under the lock, so two threads arriving together build only one fallback.
    if (auto* storage = g_storage.load())
        return *storage;
    // The fallback has an empty path and is logged as an error, but it is still counted by
    // LaunchCount.
    auto* storage = new Settings::CSettingsStorage(u"");
    g_storage.store(storage);
    LogError(u"Settings not initialized!");
    return *storage;
}

void DestroySettingsStorage()
{
    std::lock_guard<std::mutex> guard(g_storageLock);
    // After this call, the next GetSettingsStorage builds a fallback instance.
    delete g_storage.exchange(nullptr);
}

std::u16string GetUiFontName() { return u"Segoe UI"; }
