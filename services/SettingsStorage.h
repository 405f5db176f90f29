#pragma once
// The program's one settings store: typed reads and writes by section, key and
// default straight through to the INI file (no cache), fixed-key accessors, the
// format settings through which numbers, dates and times become text, and state
// shared by the windows for the life of the process.
//
// ReadString and WriteString may be called from worker threads while the main
// thread uses the store; everything else belongs to the main thread.
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberFormat.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Settings {

// One column of a list view's layout.
struct TColumn {
    int32_t Id = 0;           // the view's column id
    int32_t Order = 0;        // position in the header
    uint8_t Visible = 0;
    int32_t Width = 0;        // pixels
    uint8_t RightAligned = 0; // set by the view
    std::u16string Caption;   // set by the view
    uint8_t Unavailable = 0;  // set by the view
};

class CSettingsStorage {
public:
    // A store on the settings file at the path; over an empty path the values live
    // in memory only. The formats start from the user's locale, or from the given one.
    explicit CSettingsStorage(const std::u16string& path);
    CSettingsStorage(const std::u16string& path, const rtl::TLocaleInfo& locale);
    ~CSettingsStorage();
    CSettingsStorage(const CSettingsStorage&) = delete;
    CSettingsStorage& operator=(const CSettingsStorage&) = delete;

    // Reading and writing; each call one lookup in or one update of the file. A
    // write returns false when the file cannot be written.
    std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                              const std::u16string& defaultValue) const;
    int32_t ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue) const;
    bool WriteString(const std::u16string& section, const std::u16string& key, const std::u16string& value);
    bool WriteInteger(const std::u16string& section, const std::u16string& key, int32_t value);
    std::u16string ReadMainString(const std::u16string& key, const std::u16string& defaultValue) const;

    // Fixed keys of "Main".
    std::u16string GetLastOpened(const std::u16string& defaultValue) const;
    bool SetLastOpened(const std::u16string& path);
    int32_t GetWindowWidth(int32_t defaultValue) const;
    int32_t GetWindowHeight(int32_t defaultValue) const;
    bool SetWindowWidth(int32_t value);
    bool SetWindowHeight(int32_t value);
    bool GetWindowMaximized(bool defaultValue) const;
    bool SetWindowMaximized(bool value);
    // Whole days since 1899-12-30 (0 without the key).
    double GetLastUpdatesCheck() const;
    bool SetLastUpdatesCheck(double date);
    // 0 Monday .. 6 Sunday: the stored day, else the locale's.
    int32_t GetFirstDayOfWeek() const;
    bool WriteColumnWidth(const std::u16string& section, int32_t columnId, int32_t width);

    // Formats under FormatSettings.
    std::u16string FormatFloat(double value, rtl::TFloatFormat format, int32_t digits, int32_t precision) const;
    // The number kind with digit grouping, precision 15 and exactly `digits` decimals.
    std::u16string FormatNumber(double value, int32_t digits) const;
    std::u16string FormatDate(double date) const;
    // Milliseconds since midnight in the long time format ("HH:mm").
    std::u16string FormatTime(uint32_t ms) const;
    // Stores and applies the date format and the two separators.
    void SetFormats(const std::u16string& dateFormat, char16_t decimalSeparator, char16_t thousandSeparator);
    // The font size of the forms: FontSize limited to 8..10.
    int32_t GetFontSize() const;

    // Lists kept in the settings.
    void GetTaxHistory(std::vector<double>& list) const;
    void AddTaxHistory(double rate);
    std::vector<std::u16string> GetRecentFiles() const;
    void AddRecentFile(const std::u16string& path);
    void ClearRecentFiles();
    void ReadColumns(const std::u16string& section, std::vector<TColumn>& columns, int32_t count) const;

    // The language file: a name "Lang\<file>" relative to the program folder. A
    // stored name that does not name a file directly inside "Lang" is replaced by
    // the one the interface language chooses.
    std::u16string GetLocaleFileName();
    bool SetLocaleFileName(const std::u16string& relativePath);
    // The full path of the language file in use.
    std::u16string GetLocaleFilePath();

    // State shared by the windows (main thread).
    double LastEntryDate = 0;          // a whole day
    uint8_t LastTransactionStatus = 1;
    int32_t AccountsPanelWidth = 250;
    rtl::TFormatSettings FormatSettings;
    std::set<uint64_t> AccountsTreeSelection;
    int32_t LocaleFirstDayOfWeek = 0;
    int32_t FontSize = 10;

private:
    void Init(const rtl::TLocaleInfo& locale);

    rtl::TIniFile IniFile;
};

// True when the text names a file directly inside the "Lang" folder ("Lang\x.txt"
// or "Lang/x.txt"): two parts, the first "Lang", the second a plain file name.
bool IsLanguageFileName(const std::u16string& relativePath);

} // namespace Settings

// The process-wide store.
Settings::CSettingsStorage& CreateSettingsStorage(const std::u16string& path);
// The store; when there is none, one over an empty path (logged as an error).
Settings::CSettingsStorage& GetSettingsStorage();
void DestroySettingsStorage();
// The name of the interface font.
std::u16string GetUiFontName();
