/*
 * Tests of CSettingsStorage on an ini file in the fixture's temporary program folder, each store
 * built with the fixed test locale and read under the fixed clock. They check what a fresh file
 * gives, how stored values are clamped or fall back, how separators and date formats come from the
 * file or from SetFormats, how numbers, dates and times are formatted, the fixed keys, the
 * in-memory store GetSettingsStorage falls back to, the log lines, and failing writes.
 */
#include "services/SettingsStorage.h"
#include "ServicesFixture.h"

#include <cmath>
#include <limits>

using Settings::CSettingsStorage;
using testing_support::LogCapture;
using testing_support::TempDir;
using testing_support::TestLocale;

namespace {

// Ini names s.ini in the program folder; WriteIni replaces that file's whole text, so each case in
// a loop is read from exactly the text it writes.
class SettingsStore : public testing_support::ServicesTest {
protected:
    std::u16string Ini() const { return Program() + u"s.ini"; }
    void WriteIni(const std::string& text) { program_.Write("s.ini", text); }
};

} // namespace

TEST_F(SettingsStore, AFreshFileGivesTheDefaults)
{
    {
        CSettingsStorage s(Ini(), TestLocale());
        EXPECT_EQ(s.AccountsPanelWidth, 250);
        EXPECT_EQ(s.FontSize, 10);
        EXPECT_EQ(s.GetFontSize(), 10);
        EXPECT_EQ(s.FormatSettings.shortDateFormat, u"dd.MM.yyyy");
        EXPECT_EQ(s.FormatSettings.decimalSeparator, u',');
        EXPECT_EQ(s.FormatSettings.thousandSeparator, u'.');
        EXPECT_EQ(s.FormatSettings.shortTimeFormat, u"HH:mm");
        EXPECT_EQ(s.FormatSettings.longTimeFormat, u"HH:mm");
        // 40183 is the day number of the fixed clock's 5 January 2010; its 10:00 time is dropped.
        EXPECT_EQ(s.LastEntryDate, 40183.0); // today, 5 January 2010
        EXPECT_EQ(s.LastTransactionStatus, 1);
        EXPECT_EQ(s.ReadInteger(u"Main", u"LaunchCount", 0), 1);
        EXPECT_EQ(s.ReadString(u"Main", u"AccountsPanelWidth", u"absent"), u"absent");
        EXPECT_EQ(s.GetFirstDayOfWeek(), 0);
        EXPECT_EQ(s.GetLastUpdatesCheck(), 0.0);
        EXPECT_EQ(s.GetLastOpened(u""), u"");
        EXPECT_EQ(s.GetWindowWidth(1000), 1000);
        EXPECT_EQ(s.GetWindowHeight(700), 700);
        EXPECT_TRUE(s.GetWindowMaximized(true));
    }
    CSettingsStorage again(Ini(), TestLocale());
    EXPECT_EQ(again.ReadInteger(u"Main", u"LaunchCount", 0), 2);
    EXPECT_EQ(again.ReadInteger(u"Main", u"AccountsPanelWidth", 0), 250);
}

TEST_F(SettingsStore, FontSizeIsClamped)
{
    struct Case {
        const char* stored;
        int32_t fontSize, formSize;
    } cases[] = {{"30", 18, 10}, {"2", 6, 8}, {"7", 7, 8}, {"9", 9, 9}, {"abc", 10, 10}, {"$C", 12, 10}};
    for (const Case& c : cases) {
        WriteIni(std::string("[Main]\nFontSize=") + c.stored + "\n");
        CSettingsStorage s(Ini(), TestLocale());
        EXPECT_EQ(s.FontSize, c.fontSize) << c.stored;
        EXPECT_EQ(s.GetFontSize(), c.formSize) << c.stored;
    }
}

TEST_F(SettingsStore, FirstDayOfWeekIsClampedAndFallsBackToTheLocale)
{
    rtl::TLocaleInfo sundayLocale = TestLocale();
    // A locale whose own first day is 6, so the case with no key shows the fallback.
    sundayLocale.firstDayOfWeek = 6;
    struct Case {
        const char* line;
        int32_t expected;
    } cases[] = {{"FirstDayOfWeek=9", 6}, {"FirstDayOfWeek=-1", 0}, {"FirstDayOfWeek=3", 3}, {"", 6}};
    for (const Case& c : cases) {
        WriteIni(std::string("[Main]\n") + c.line + "\n");
        CSettingsStorage s(Ini(), sundayLocale);
        EXPECT_EQ(s.GetFirstDayOfWeek(), c.expected) << c.line;
    }
}

TEST_F(SettingsStore, SeparatorsAndDateFormatsFromTheFile)
{
    // The long form of the date (the editors' date fields) keeps the order of the
    // user's format, whatever the locale's long date is.
    struct Case {
        const char* settings;
        char16_t decimal, thousand, date;
        const char16_t* dateFormat;
        const char16_t* longDateFormat;
    } cases[] = {
        {"DecimalSeparator=,\nThousandSeparator=,", u',', 0, u'.', u"dd.MM.yyyy", u"dddd, d MMMM yyyy"},
        {"DecimalSeparator=.\nThousandSeparator=' x", u'.', u'\'', u'.', u"dd.MM.yyyy", u"dddd, d MMMM yyyy"},
        {"DecimalSeparator=\nThousandSeparator=", u',', u'.', u'.', u"dd.MM.yyyy", u"dddd, d MMMM yyyy"},
        {"DateFormat=yyyy-MM-dd", u',', u'.', u'-', u"yyyy-MM-dd", u"yyyy MMMM d, dddd"},
        {"DateFormat=d MMMM yyyy", u',', u'.', u' ', u"d MMMM yyyy", u"dddd, d MMMM yyyy"},
        {"DateFormat=ddMMyyyy", u',', u'.', u'.', u"ddMMyyyy", u"dddd, d MMMM yyyy"}, // letters only: the locale's separator
        {"DateFormat=MM/dd/yyyy", u',', u'.', u'/', u"MM/dd/yyyy", u"dddd, MMMM d, yyyy"},
    };
    // In the cases, a thousand separator equal to the decimal one becomes 0, only the first
    // character of a value counts ("' x" gives '\''), empty values keep the locale's, and the date
    // separator is the format's first non-letter, or the locale's when there is none.
    for (const Case& c : cases) {
        WriteIni(std::string("[Settings]\n") + c.settings + "\n");
        CSettingsStorage s(Ini(), TestLocale());
        EXPECT_EQ(s.FormatSettings.decimalSeparator, c.decimal) << c.settings;
        EXPECT_EQ(s.FormatSettings.thousandSeparator, c.thousand) << c.settings;
        EXPECT_EQ(s.FormatSettings.dateSeparator, c.date) << c.settings;
        EXPECT_EQ(s.FormatSettings.shortDateFormat, c.dateFormat) << c.settings;
        EXPECT_EQ(s.FormatSettings.longDateFormat, c.longDateFormat) << c.settings;
    }
    // Both separators empty in the settings of a locale without grouping.
    rtl::TLocaleInfo noGrouping = TestLocale();
    // With neither separator in the locale, an empty decimal separator falls back to '.' and
    // grouping stays off.
    noGrouping.format.thousandSeparator = 0;
    noGrouping.format.decimalSeparator = 0;
    WriteIni("[Settings]\nDecimalSeparator=\nThousandSeparator=\n");
    CSettingsStorage s(Ini(), noGrouping);
    EXPECT_EQ(s.FormatSettings.decimalSeparator, u'.');
    EXPECT_EQ(s.FormatSettings.thousandSeparator, 0);
}

TEST_F(SettingsStore, SetFormatsStoresBothSeparatorsAndClearsOnlyInMemory)
{
    {
        CSettingsStorage s(Ini(), TestLocale());
        // Equal separators: only the in-memory thousand separator is cleared to 0, while the file
        // still stores "." for it.
        s.SetFormats(u"yyyy/MM/dd", u'.', u'.');
        EXPECT_EQ(s.FormatSettings.decimalSeparator, u'.');
        EXPECT_EQ(s.FormatSettings.thousandSeparator, 0);
        EXPECT_EQ(s.FormatSettings.dateSeparator, u'/');
        EXPECT_EQ(s.ReadString(u"Settings", u"ThousandSeparator", u""), u".");
        // The .75 day fraction is dropped from the date.
        EXPECT_EQ(s.FormatDate(40183.75), u"2010/01/05");
        EXPECT_EQ(s.FormatSettings.longDateFormat, u"yyyy MMMM d, dddd");
        s.SetFormats(u"ddMMyyyy", u',', u' ');
        // A format of letters only keeps the separator set before, '/', not the locale's.
        EXPECT_EQ(s.FormatSettings.dateSeparator, u'/'); // letters only keep the current one
        EXPECT_EQ(s.FormatSettings.longDateFormat, u"dddd, d MMMM yyyy");
        s.SetFormats(u"MM/dd/yy", u'.', u',');
        EXPECT_EQ(s.FormatSettings.longDateFormat, u"dddd, MMMM d, yyyy");
    }
    // Read back from the file, equal separators again leave grouping off.
    WriteIni("[Settings]\nDateFormat=dd-MM-yyyy\nDecimalSeparator=.\nThousandSeparator=.\n");
    CSettingsStorage s(Ini(), TestLocale());
    EXPECT_EQ(s.FormatSettings.thousandSeparator, 0);
}

TEST_F(SettingsStore, NumbersDatesAndTimes)
{
    CSettingsStorage s(Ini(), TestLocale());
    EXPECT_EQ(s.FormatNumber(1234567.891, 2), u"1.234.567,89");
    // Half a unit rounds away from zero: -0.5 with no decimals is "-1".
    EXPECT_EQ(s.FormatNumber(-0.5, 0), u"-1");
    EXPECT_EQ(s.FormatNumber(12, 3), u"12,000");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and infinities are formatted as 0.
    EXPECT_EQ(s.FormatFloat(nan, rtl::TFloatFormat::Fixed, 2, 15), s.FormatFloat(0, rtl::TFloatFormat::Fixed, 2, 15));
    EXPECT_EQ(s.FormatFloat(-inf, rtl::TFloatFormat::Number, 2, 15), u"0,00");
    EXPECT_EQ(s.FormatFloat(1800, rtl::TFloatFormat::General, 0, 15), u"1800");
    // FormatTime takes milliseconds: 49500000 is 13.75 hours, so 13:45; 86399999 shows 23:59,
    // seconds cut, not rounded.
    EXPECT_EQ(s.FormatTime(49500000), u"13:45");
    EXPECT_EQ(s.FormatTime(0), u"00:00");
    EXPECT_EQ(s.FormatTime(86399999), u"23:59");
    EXPECT_EQ(s.FormatDate(40183), u"05.01.2010");
}

TEST_F(SettingsStore, FixedKeys)
{
    CSettingsStorage s(Ini(), TestLocale());
    EXPECT_TRUE(s.SetLastUpdatesCheck(40183.9));
    // The check date is stored as a whole day, 40183.9 cut to 40183.
    EXPECT_EQ(s.ReadInteger(u"Main", u"LastUpdatesCheck", 0), 40183);
    EXPECT_EQ(s.GetLastUpdatesCheck(), 40183.0);
    EXPECT_TRUE(s.SetLastOpened(u"/home/u/Семья.kbf"));
    EXPECT_EQ(s.GetLastOpened(u""), u"/home/u/Семья.kbf");
    struct Case {
        const char* stored;
        bool expected;
    } maximized[] = {{"2", true}, {"0", false}, {"1", true}, {"x", false}};
    for (const Case& c : maximized) {
        s.WriteString(u"Main", u"WindowMaximized", std::u16string(c.stored, c.stored + std::strlen(c.stored)));
        EXPECT_EQ(s.GetWindowMaximized(false), c.expected) << c.stored;
    }
    s.SetWindowMaximized(true);
    // Maximized is written as "1".
    EXPECT_EQ(s.ReadString(u"Main", u"WindowMaximized", u""), u"1");
    s.SetWindowWidth(1280);
    s.SetWindowHeight(800);
    EXPECT_EQ(s.GetWindowWidth(0), 1280);
    EXPECT_EQ(s.GetWindowHeight(0), 800);
    s.WriteColumnWidth(u"CSVExport", 7, 95);
    EXPECT_EQ(s.ReadInteger(u"CSVExport", u"ColumnWidth_7", 0), 95);
}

TEST_F(SettingsStore, LongValuesAreNotCut)
{
    CSettingsStorage s(Ini(), TestLocale());
    // A path of over 4000 characters must come back whole.
    const std::u16string path = u"/" + std::u16string(4000, u'd') + u"/db.kbf";
    ASSERT_TRUE(s.SetLastOpened(path));
    EXPECT_EQ(s.GetLastOpened(u""), path);
}

TEST_F(SettingsStore, GetSettingsStorageRepairsAMissingStoreInMemory)
{
    LogCapture log;
    // With no process-wide store, GetSettingsStorage logs the message and creates one held in
    // memory; later calls return that same one.
    DestroySettingsStorage();
    Settings::CSettingsStorage& s = GetSettingsStorage();
    EXPECT_TRUE(log.Contains(u"Settings not initialized!"));
    EXPECT_EQ(&GetSettingsStorage(), &s);
    ASSERT_TRUE(s.WriteString(u"Main", u"x", u"kept"));
    EXPECT_EQ(s.ReadString(u"Main", u"x", u""), u"kept");
    // Nothing was written to the disk anywhere: the program folder holds no file.
    EXPECT_TRUE(std::filesystem::is_empty(program_.Path()));
    DestroySettingsStorage();
    log.Clear();
    // After another destroy the next call logs the message again.
    GetSettingsStorage();
    EXPECT_TRUE(log.Contains(u"Settings not initialized!"));
}

TEST_F(SettingsStore, CreationAndDestructionAreLogged)
{
    LogCapture log;
    {
        CSettingsStorage s(Ini(), TestLocale());
        EXPECT_TRUE(log.Contains(u"SettingsStorage v1.0 initialized"));
    }
    EXPECT_TRUE(log.Contains(u"SettingsStorage uninitialized"));
}

TEST_F(SettingsStore, AFileThatCannotBeWrittenIsReported)
{
    // The folder does not exist, so every write fails and returns false.
    CSettingsStorage s(Program() + u"missing-folder/s.ini", TestLocale());
    EXPECT_FALSE(s.WriteString(u"Main", u"x", u"y"));
    EXPECT_FALSE(s.SetWindowWidth(3));
    // A failed write leaves nothing to read: the getter returns its default.
    EXPECT_EQ(s.GetWindowWidth(5), 5);
}
