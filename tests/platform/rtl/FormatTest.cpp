/*
 * Tests number and date formatting and reading against hand-built settings. It covers
 * FloatToStrF's kinds and rounding, the FormatDateTime pattern language, and serial date values
 * counted in days from 1899-12-30 with the time as the fraction. It also covers reading dates by
 * fixed and general rules, turning strftime formats into patterns, mapping locale names to
 * settings and language ids, and filling %1-style marks in messages. German() starts from the
 * invariant settings, and tests that depend on today fix the date with FixedTime.
 */
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"
#include "tests/support/FixedTime.h"

#include <cmath>
#include <vector>
#include <gtest/gtest.h>

using namespace rtl;

namespace {

// Invariant settings with German separators, a day-first short date and the euro sign; the two
// currency formats are the ones whose output the Currency cases check.
TFormatSettings German()
{
    TFormatSettings s = InvariantFormatSettings();
    s.decimalSeparator = u',';
    s.thousandSeparator = u'.';
    s.dateSeparator = u'.';
    s.shortDateFormat = u"dd.MM.yyyy";
    s.currencyString = u"€";
    s.currencyFormat = 3;
    s.negCurrFormat = 8;
    return s;
}

} // namespace

TEST(NumberFormat, KindsPrecisionsAndDigits)
{
    const TFormatSettings en = InvariantFormatSettings();
    const TFormatSettings de = German();
    // Notes on the cases: 999.995 carries into a new group as 1,000.00. 2.675 and 1.005 lie just
    // below their halves in binary yet round up, because the value is first rounded to 15
    // significant digits. -0.001 rounds to zero and loses its sign. 1e20 in Fixed falls back to an
    // exponent form. The invariant currency sign is U+00A4.
    struct Case {
        double value;
        TFloatFormat kind;
        int precision, digits;
        const TFormatSettings* settings;
        const char16_t* expected;
    } cases[] = {
        {1234567.891, TFloatFormat::Number, 15, 2, &en, u"1,234,567.89"},
        {1234567.891, TFloatFormat::Number, 15, 2, &de, u"1.234.567,89"},
        {-1234.5, TFloatFormat::Number, 15, 2, &en, u"-1,234.50"},
        {999.995, TFloatFormat::Number, 15, 2, &en, u"1,000.00"},
        {2.675, TFloatFormat::Fixed, 15, 2, &en, u"2.68"},   // halves away from zero at 15 digits
        {1.005, TFloatFormat::Fixed, 15, 2, &en, u"1.01"},
        {-2.5, TFloatFormat::Fixed, 15, 0, &en, u"-3"},
        {0.5, TFloatFormat::Fixed, 15, 0, &en, u"1"},
        {-0.001, TFloatFormat::Fixed, 15, 2, &en, u"0.00"}, // no negative zero
        {0, TFloatFormat::Number, 15, 3, &en, u"0.000"},
        {123, TFloatFormat::Number, 15, 0, &en, u"123"},
        {0.1 + 0.2, TFloatFormat::General, 15, 0, &en, u"0.3"},
        {1e20, TFloatFormat::General, 15, 0, &en, u"1E20"},
        {1.5e-7, TFloatFormat::General, 15, 0, &en, u"1.5E-7"},
        {0.00001234, TFloatFormat::General, 15, 0, &en, u"0.00001234"},
        {1800, TFloatFormat::General, 15, 0, &de, u"1800"},
        {12.5, TFloatFormat::General, 15, 0, &de, u"12,5"},
        {1234.5, TFloatFormat::Exponent, 4, 2, &en, u"1.235E+03"},
        {1e20, TFloatFormat::Fixed, 15, 2, &en, u"1.00000000000000E+20"},
        {1234.5, TFloatFormat::Currency, 15, 2, &de, u"1.234,50 €"},
        {-1234.5, TFloatFormat::Currency, 15, 2, &de, u"-1.234,50 €"},
        {-5, TFloatFormat::Currency, 15, 2, &en, u"-\u00A45.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrF(c.value, c.kind, c.precision, c.digits, *c.settings), c.expected)
            << c.value << " kind " << static_cast<int>(c.kind);
    }
    // A thousand separator of 0 turns grouping off.
    TFormatSettings noGrouping = en;
    noGrouping.thousandSeparator = 0;
    EXPECT_EQ(FloatToStrF(1234567, TFloatFormat::Number, 15, 1, noGrouping), u"1234567.0");
}

TEST(DateFormat, PatternLanguage)
{
    const TFormatSettings en = InvariantFormatSettings();
    // Uses '.' as both the date and the time separator, which '/' and ':' in patterns stand for.
    TFormatSettings dotted = en;
    dotted.dateSeparator = u'.';
    dotted.timeSeparator = u'.';
    // The serial value of 2010-01-05 13:07:09.045; every case formats this one moment.
    const double jan5 = EncodeDate(2010, 1, 5) + EncodeTime(13, 7, 9, 45); // a Tuesday
    struct Case {
        const char16_t* pattern;
        const TFormatSettings* settings;
        const char16_t* expected;
    } cases[] = {
        {u"dd/MM/yyyy", &en, u"05/01/2010"},
        {u"dd/MM/yyyy", &dotted, u"05.01.2010"},
        {u"d/M/yy", &en, u"5/1/10"},
        {u"yyyy_MM_dd", &en, u"2010_01_05"},
        {u"ddd dddd", &en, u"Tue Tuesday"},
        {u"mmm mmmm", &en, u"Jan January"},
        {u"hh:mm:ss", &en, u"13:07:09"},
        {u"HH:mm", &dotted, u"13.07"},
        {u"h:nn am/pm", &en, u"1:07 pm"},
        {u"h:nn AMPM", &en, u"1:07 PM"},
        {u"h a/p", &en, u"1 p"},
        {u"hh:nn:ss.zzz", &en, u"13:07:09.045"},
        {u"'Day' d \"of\" mmmm", &en, u"Day 5 of January"},
        {u"ddddd", &en, u"01/05/2010"},
        {u"c", &en, u"01/05/2010 13:07:09"},
        {u"yyyy-mm-dd", &en, u"2010-01-05"},
        {u"mm", &en, u"01"},
        {u"h:mm", &en, u"13:07"},
    };
    // In the cases, mm means minutes after an h or hh and the month elsewhere, ddddd is the short
    // date format, and c is the short date followed by the time.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, jan5, *c.settings), c.expected);
    // With no time part, c prints the date alone.
    EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2010, 1, 5), en), u"01/05/2010");
    // Negative values: the whole part counts days back, the fraction is the time.
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", -1.25, en), u"1899-12-29 06:00");
    // A format that names itself does not recurse without end.
    TFormatSettings looping = en;
    // A short date format of ddddd would expand into itself; formatting it gives an empty text.
    looping.shortDateFormat = u"ddddd";
    EXPECT_EQ(FormatDateTime(u"ddddd", 0, looping), u"");
}

TEST(DateFormat, DecodeAndEncode)
{
    // 40183 is 2010-01-05, as EncodeDate below confirms, and .5 is noon. dayOfWeek 3 for a Tuesday
    // means Sunday counts as 1.
    const TDateTimeParts p = DecodeDateTime(40183.5);
    EXPECT_EQ(p.year, 2010);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.hour, 12);
    EXPECT_EQ(p.dayOfWeek, 3);
    EXPECT_EQ(EncodeDate(2010, 1, 5), 40183.0);
    // Day 0 is 1899-12-30, the start of these serial values.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    // Just below midnight rounds to the next day at the millisecond.
    EXPECT_EQ(DecodeDateTime(40183.9999999999).day, 6);
}

TEST(DateFormat, ReadingDatesAndTimes)
{
    // Today is fixed to 2024-03-15, so a date without a year takes 2024.
    testing_support::FixedTime time(2024, 3, 15);
    const TFormatSettings en = InvariantFormatSettings(); // MM/dd/yyyy
    const TFormatSettings de = German();                  // dd.MM.yyyy
    TFormatSettings iso = en;
    iso.shortDateFormat = u"yyyy-MM-dd";
    iso.dateSeparator = u'-';
    struct Case {
        const char16_t* text;
        const TFormatSettings* settings;
        std::optional<double> expected;
    } cases[] = {
        {u"01/05/2010", &en, EncodeDate(2010, 1, 5)},
        {u"05.01.2010", &de, EncodeDate(2010, 1, 5)},
        {u" 5 . 1 . 2010 ", &de, EncodeDate(2010, 1, 5)},
        {u"5.1.2010.", &de, EncodeDate(2010, 1, 5)},
        {u"2010-01-05", &iso, EncodeDate(2010, 1, 5)},
        {u"05.01", &de, EncodeDate(2024, 1, 5)},         // the current year
        {u"05.01.10", &de, EncodeDate(2010, 1, 5)},      // two-digit years in the window
        {u"05.01.80", &de, EncodeDate(1980, 1, 5)},
        {u"05.01.73", &de, EncodeDate(2073, 1, 5)},
        {u"29.02.2012", &de, EncodeDate(2012, 2, 29)},
        {u"29.02.2011", &de, std::nullopt},
        {u"32.01.2010", &de, std::nullopt},
        {u"05.13.2010", &de, std::nullopt},
        {u"05/01/2010", &de, std::nullopt},
        {u"5", &de, std::nullopt},
        {u"", &de, std::nullopt},
        {u"05.01.2010 10:30", &de, EncodeDate(2010, 1, 5) + EncodeTime(10, 30, 0, 0)},
        {u"05.01.2010 10:30:15", &de, EncodeDate(2010, 1, 5) + EncodeTime(10, 30, 15, 0)},
        {u"01/05/2010 10:30 PM", &en, EncodeDate(2010, 1, 5) + EncodeTime(22, 30, 0, 0)},
        {u"01/05/2010 12:00 AM", &en, EncodeDate(2010, 1, 5)},
        {u"10:30", &en, EncodeTime(10, 30, 0, 0)},
        {u"25:00", &en, std::nullopt},
        {u"13:00 PM", &en, std::nullopt},
        {u"05.01.2010 x", &de, std::nullopt},
    };
    // From the cases: spaces around parts and a trailing separator are allowed. Two-digit years 10
    // and 73 fall in the 2000s and 80 in the 1900s. The day, the month and the leap day are
    // checked, and a separator other than the settings' fails. 12:00 AM is midnight, 13:00 PM is
    // refused, and text after the time fails.
    for (const Case& c : cases) {
        const auto got = TryStrToDateTime(c.text, *c.settings);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (got) {
            // A tolerance of 1e-9 of a day, about 86 microseconds, absorbs floating-point error in
            // the time fraction.
            EXPECT_NEAR(*got, *c.expected, 1e-9);
        }
    }
}

TEST(DateFormat, GeneralConversionReadsMonthNames)
{
    // Fixes today as the test above does, for texts without a day or year.
    testing_support::FixedTime time(2024, 3, 15);
    const TFormatSettings en = InvariantFormatSettings();
    TFormatSettings ru = en;
    // Only January gets Russian names, which is enough for the genitive form in the 5 января case.
    ru.longMonthNames[0] = u"января";
    ru.shortMonthNames[0] = u"янв";
    struct Case {
        const char16_t* text;
        const TFormatSettings* settings;
        std::optional<double> expected;
    } cases[] = {
        {u"Jan 5, 2010", &en, EncodeDate(2010, 1, 5)},
        {u"5 January 2010", &en, EncodeDate(2010, 1, 5)},
        {u"Tuesday, January 5th, 2010", &en, EncodeDate(2010, 1, 5)},
        {u"05-Jan-2010", &en, EncodeDate(2010, 1, 5)},
        {u"2010 Jan 05", &en, EncodeDate(2010, 1, 5)},
        {u"Sept 30 2010", &en, EncodeDate(2010, 9, 30)},
        {u"Jan 5, 2010 10:30 PM", &en, EncodeDate(2010, 1, 5) + EncodeTime(22, 30, 0, 0)},
        {u"5 января 2010", &ru, EncodeDate(2010, 1, 5)},
        {u"January 2010", &en, EncodeDate(2010, 1, 1)},
        {u"Feb 30, 2010", &en, std::nullopt},
        {u"Jan 5, 2010 banana", &en, std::nullopt},
        {u"2010-01-05T10:30", &en, EncodeDate(2010, 1, 5) + EncodeTime(10, 30, 0, 0)},
        {u"40183", &en, 40183.0},
        {u"nonsense", &en, std::nullopt},
    };
    // From the cases: the general reader accepts a month name in any position, a leading weekday,
    // ordinal suffixes such as 5th, Sept, ISO dates with T, and a bare serial number. A month and
    // year alone give day 1, while an impossible day or trailing words fail.
    for (const Case& c : cases) {
        const auto got = TryParseDateGeneral(c.text, *c.settings);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9);
        }
    }
}

TEST(Locale, StrftimeFormatsBecomePatterns)
{
    struct Case {
        const char* strftime;
        const char16_t* pattern;
    } cases[] = {
        {"%d.%m.%Y", u"dd.MM.yyyy"}, {"%m/%d/%y", u"MM/dd/yy"},   {"%Y-%m-%d", u"yyyy-MM-dd"},
        {"%e %B %Y", u"d MMMM yyyy"}, {"%H:%M:%S", u"HH:mm:ss"}, {"%I:%M:%S %p", u"hh:mm:ss AMPM"},
        {"%-d/%-m/%Y", u"d/M/yyyy"},  {"%Y\u5e74%m\u6708%d\u65e5", u"yyyy\"\u5e74\"MM\"\u6708\"dd\"\u65e5\""},
        {"%d de %B", u"dd\" de \"MMMM"}, {"%F", u"yyyy-MM-dd"}, {"%T %Z", u"HH:mm:ss "},
    };
    // Numeric fields map to pattern letters, with %e and %-d losing the leading zero. %p becomes
    // AMPM, %F and %T expand, literal text is put in double quotes, and %Z is dropped, leaving its
    // space.
    for (const Case& c : cases)
        EXPECT_EQ(PatternFromStrftime(c.strftime), c.pattern) << c.strftime;
}

TEST(Locale, PlainLocalesGiveTheInvariantSettings)
{
    // The empty name and an unknown locale fall back to the invariant settings, the same as C and
    // POSIX.
    for (const char* name : {"C", "POSIX", "C.UTF-8", "", "xx_NOWHERE.UTF-8"}) {
        const TLocaleInfo info = LocaleInfo(name);
        EXPECT_EQ(info.format.decimalSeparator, u'.');
        EXPECT_EQ(info.format.thousandSeparator, u',');
        EXPECT_EQ(info.format.shortDateFormat, u"MM/dd/yyyy");
        EXPECT_EQ(info.format.longMonthNames[0], u"January");
        EXPECT_EQ(info.firstDayOfWeek, 6);
    }
}

TEST(Locale, LanguageIdsOfLocaleNames)
{
    struct Case {
        const char* name;
        uint16_t id;
    } cases[] = {
        {"de_DE.UTF-8", 1031}, {"de_AT", 3079}, {"de", 1031},     {"es_MX.UTF-8", 2058}, {"es_ES", 3082},
        {"es", 3082},          {"es_US", 21514}, {"pt_BR", 1046}, {"pt_PT", 2070},       {"zh_TW", 1028},
        {"zh_CN.UTF-8", 2052}, {"sr_RS", 3098}, {"sr_RS@latin", 2074}, {"uk_UA.UTF-8", 1058},
        {"ru_RU.KOI8-R", 1049}, {"en_US.UTF-8", 1033}, {"en_GB", 2057}, {"C", 0}, {"POSIX", 0},
        {"C.UTF-8", 0},        {"xx_YY", 0},    {"ar_EG", 3073},  {"fr_CA", 3084},       {"ka_GE", 1079},
    };
    // The encoding after the dot does not change the id. The region and the @latin modifier choose
    // between ids, a bare language takes the id of one of its regions (de as de_DE, es as es_ES),
    // and C, POSIX and unknown names give 0.
    for (const Case& c : cases)
        EXPECT_EQ(LanguageIdFromLocaleName(c.name), c.id) << c.name;
}

TEST(FillMarks, ReplacesTheMessagesOwnMarksOnce)
{
    struct Case {
        const char* name;
        std::u16string message;
        std::vector<std::u16string> values;
        std::u16string filled;
    };
    // The cases pin the rules. Each mark is filled once, at its first place, and a mark with no
    // value stays. A value's own text is not scanned again, so "%2" given for %1 stays as written.
    // A percent sign not followed by a digit stays.
    const Case cases[] = {
        {"in order", u"Added: %1; updated: %2.", {u"3", u"4"}, u"Added: 3; updated: 4."},
        {"out of order", u"%2 before %1", {u"a", u"b"}, u"b before a"},
        {"a mark the message lacks", u"only %2", {u"a", u"b"}, u"only b"},
        {"a mark without a value", u"%1 and %3", {u"a"}, u"a and %3"},
        {"a value that holds a mark", u"\"%1\" is not an amount, for example %2.", {u"%2", u"1.50"},
         u"\"%2\" is not an amount, for example 1.50."},
        {"each mark once", u"%1 %1", {u"x"}, u"x %1"},
        {"a lone percent sign", u"100% of %1%", {u"it"}, u"100% of it%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string_view> views(c.values.begin(), c.values.end());
        std::u16string filled;
        // FillMarks takes a braced list of values, so the switch passes one or two views to match
        // each case.
        switch (views.size()) {
        case 1: filled = FillMarks(c.message, {views[0]}); break;
        default: filled = FillMarks(c.message, {views[0], views[1]}); break;
        }
        EXPECT_EQ(filled, c.filled);
    }
}
