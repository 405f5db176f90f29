/*
 * Tests the parsing helpers: CRC-32 sums, amounts under both separator conventions, amounts
 * written in files, plain decimals, dates and times in a chosen format, date formatting and period
 * captions. Amount cases set the separators in the settings store for ParseAmount and pass the
 * same pair to TryParseAmount, so both paths are checked against one expectation. The date
 * functions take their TFormatSettings on each call.
 */
#include "services/Parsing.h"
#include "platform/rtl/DateFormat.h"
#include "ServicesFixture.h"

#include <cstring>

using rtl::EncodeDate;
using rtl::EncodeTime;

namespace {

class Parsing : public testing_support::ServicesTest {
protected:
    Parsing()
    {
        // Invariant settings with "." as the date separator; shortDateFormat keeps its invariant
        // value, which a later test checks.
        base_ = rtl::InvariantFormatSettings();
        base_.dateSeparator = u'.'; // a locale that separates dates with "."
    }
    rtl::TFormatSettings base_;
};

// Reduces a text to ASCII for failure messages, printing "?" for anything else.
std::string Narrow(const char16_t* t)
{
    std::string s;
    for (; *t; ++t)
        s += static_cast<char>(*t < 0x80 ? *t : '?');
    return s;
}

} // namespace

TEST(Crc32, CheckValues)
{
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Crc32("a", 1), 0xE8B7BE43u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    // A null buffer or a negative length returns 0, the same as empty input.
    EXPECT_EQ(Crc32(nullptr, 5), 0u);
    EXPECT_EQ(Crc32("abc", -1), 0u);
}

TEST_F(Parsing, AmountsWithBothSeparatorConventions)
{
    // The fallback 7 comes back for text that does not read. A group mark is accepted only between
    // groups of exactly three digits, so "12,5" fails and "1,250,000.5" reads, and a thousand
    // separator of 0 turns grouping off. Letters beside the number, such as "EUR" or a lone "E",
    // are skipped, but "E-" with no digits after it fails, and so does an exponent that overflows.
    struct Case {
        const char16_t* text;
        char16_t decimal, thousand;
        double expected; // the fallback 7 marks a text that does not read
    } cases[] = {
        {u"1 234,56", u',', u' ', 1234.56},  {u"12.5", u',', u' ', 12.5},
        {u"1.234,56", u',', u'.', 1234.56},  {u"1,234.56", u'.', u',', 1234.56},
        {u"12,5", u'.', u',', 7},          {u"1.2.3", u'.', u',', 7},
        {u"5-", u'.', u',', 7},              {u"-5", u'.', u',', -5},
        {u"$ -12.30", u'.', u',', -12.3},    {u"abc", u'.', u',', 7},
        {u"--5", u'.', u',', 7},             {u"\u0661\u0662", u'.', u',', 7},
        {u"1e5", u'.', u',', 100000},        {u"€ 1\u00A0234,5", u',', u'\u00A0', 1234.5},
        {u".5", u'.', u',', 0.5},            {u"-", u'.', u',', 7},
        {u"0", u',', 0, 0},                  {u"3,5", u',', 0, 3.5},
        // The group mark stands only between groups of three digits of the whole part.
        {u"12,50", u'.', u',', 7},           {u"12.50", u',', u'.', 7},
        {u"1,2500", u'.', u',', 7},          {u"1,250,000.5", u'.', u',', 1250000.5},
        {u"12.50,1", u'.', u',', 7},         {u"1,250.000", u',', u'.', 7},
        {u",500", u'.', u',', 7},            {u"1,,250", u'.', u',', 7},
        {u"-1,250", u'.', u',', -1250},      {u"1250", u'.', u',', 1250},
        {u"12 50", u',', u' ', 7},           {u"$ 5 ", u',', u' ', 5},
        // An exponent, as the general number format writes very small and large values,
        // stands after a digit or the decimal mark and ends the text.
        {u"5E-0006", u'.', u',', 5e-6},      {u"1,23E-0006", u',', u'.', 1.23e-6},
        {u"1.5E0010", u'.', u',', 1.5e10},   {u"-2.E+3", u'.', u',', -2000},
        {u"1,234E2 ", u'.', u',', 123400},   {u"5E-0006", u',', 0, 5e-6},
        {u"5E", u'.', u',', 5},              {u"5 EUR", u'.', u',', 5},
        {u"EUR 5", u'.', u',', 5},           {u"E5", u'.', u',', 5},
        {u"5E-", u'.', u',', 7},             {u"1E400", u'.', u',', 7},
        {u"1.2.3E4", u'.', u',', 7},         {u"1-2E4", u'.', u',', 7},
    };
    for (const Case& c : cases) {
        Settings::CSettingsStorage& s = Store();
        s.FormatSettings.decimalSeparator = c.decimal;
        s.FormatSettings.thousandSeparator = c.thousand;
        EXPECT_DOUBLE_EQ(ParseAmount(c.text, 7), c.expected) << Narrow(c.text);
        EXPECT_EQ(TryParseAmount(c.text, c.decimal, c.thousand).has_value(), c.expected != 7) << Narrow(c.text);
    }
    // Empty text reads as 0.0 in ParseAmount rather than the fallback, while TryParseAmount
    // returns no value.
    EXPECT_EQ(ParseAmount(u"", 1), 0.0);
    EXPECT_FALSE(TryParseAmount(u"", u'.', u','));
}

// What the general number format writes (quantities, rates, calculator results)
// reads back as the value it was written from, at either decimal mark.
TEST_F(Parsing, NumbersInTheGeneralFormatReadBack)
{
    // These small, large and negative values make the general format write exponents, and exact
    // equality requires that no digit is lost on the way back.
    const double values[] = {5e-6, 1.23e-6, -4.5e-9, 1e-5, 0.000123, 3.333333333, 1.5e10, 9876543210, 12345678900,
                             -2.5e12, 0, 1};
    for (char16_t decimal : {u'.', u','}) {
        Settings::CSettingsStorage& s = Store();
        s.FormatSettings.decimalSeparator = decimal;
        // The thousand separator is the other mark, so the decimal mark is never read as grouping.
        s.FormatSettings.thousandSeparator = decimal == u'.' ? u',' : u'.';
        for (double v : values) {
            const std::u16string text = s.FormatFloat(v, rtl::TFloatFormat::General, 10, 10);
            EXPECT_EQ(ParseAmount(text, 7), v) << Narrow(text.c_str());
        }
    }
}

// Amounts written in files follow the rule of typed amounts with their decimal
// mark known; signs, brackets and a currency may stand beside the number, and any
// other text does not read.
TEST_F(Parsing, WrittenAmountsWithAKnownDecimalMark)
{
    // Narrow no-break spaces and a typographic apostrophe count as group marks, but a plain
    // apostrophe does not. An upper-case three-letter code beside the number is accepted, and a
    // sign may stand on either side. Lower case, "EURO", "US$", two currency marks and brackets
    // with a trailing sign fail.
    struct Case {
        const char16_t* text;
        char16_t mark;
        std::optional<double> expected;
    } cases[] = {
        {u"1\u00A0234,56", u',', 1234.56},   {u"1\u202F234.5", u'.', 1234.5},
        {u"1,234 567", u'.', std::nullopt},  {u"1 234,567.5", u'.', std::nullopt},
        {u"  -12.50  ", u'.', -12.5},        {u"12.50 +", u'.', 12.5},
        {u"USD12.50", u'.', 12.5},           {u"12.50CHF", u'.', 12.5},
        {u"eur 12.50", u'.', std::nullopt},  {u"US$12", u'.', std::nullopt},
        {u"EURO 12", u'.', std::nullopt},    {u"$ EUR 12", u'.', std::nullopt},
        {u"(12.50)-", u'.', std::nullopt},   {u"()", u'.', std::nullopt},
        {u".5", u'.', 0.5},                  {u",5", u',', 0.5},
        {u"1.", u'.', 1},                    {u"\u0661\u0662", u'.', std::nullopt},
        {u"1'234.5", u',', std::nullopt},    {u"1\u2019234", u'.', 1234},
        {u"", u'.', std::nullopt},           {u" ", u'.', std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = TryParseWrittenAmount(c.text, c.mark);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << Narrow(c.text);
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << Narrow(c.text);
        }
    }
}

TEST_F(Parsing, DecimalsWithAKnownSeparator)
{
    // Characters other than digits, the separator and a minus before the first digit are dropped,
    // so "1-2" gives 12 and, with "." as separator, "1,5" gives 15. A second separator fails.
    struct Case {
        const char16_t* text;
        char16_t separator;
        std::optional<double> expected;
    } cases[] = {
        {u"-1,234.50", u'.', -1234.5}, {u"1-2", u'.', 12.0},   {u"$-5", u'.', -5.0},
        {u"1,5", u'.', 15.0},          {u"1.5.2", u'.', std::nullopt}, {u"", u'.', std::nullopt},
        {u"1.234,5", u',', 1234.5},    {u"abc", u'.', std::nullopt},   {u"0.000001", u'.', 0.000001},
        {u" 42 ", u'.', 42.0},
    };
    for (const Case& c : cases) {
        const auto got = ParseDecimal(c.text, c.separator);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << Narrow(c.text);
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << Narrow(c.text);
        }
    }
}

TEST_F(Parsing, DatesInAChosenFormat)
{
    // The text's separators need not match the format's, so "-", "/" and "." all read against
    // "dd.MM.yyyy". A time after the date is added to it, compact formats read fixed-width fields,
    // and MMM and mmmm accept month names. Month 13 or 31 February gives no value.
    struct Case {
        const char16_t* text;
        const char16_t* format;
        std::optional<double> expected;
    } cases[] = {
        {u"05-01-2010", u"dd.MM.yyyy", EncodeDate(2010, 1, 5)},
        {u"05/01/2010", u"dd.MM.yyyy", EncodeDate(2010, 1, 5)},
        {u"2010/01/05 10:30", u"yyyy.MM.dd", EncodeDate(2010, 1, 5) + EncodeTime(10, 30, 0, 0)},
        {u"2010-01-05", u"yyyy.MM.dd", EncodeDate(2010, 1, 5)},
        {u"01/05/2010", u"MM/dd/yyyy", EncodeDate(2010, 1, 5)},
        {u"1/5/10", u"M/d/yy", EncodeDate(2010, 1, 5)},
        {u"Jan 5, 2010", u"MMM d, yyyy", EncodeDate(2010, 1, 5)},
        {u"5 January 2010", u"d mmmm yyyy", EncodeDate(2010, 1, 5)},
        {u"20100105", u"yyyyMMdd", EncodeDate(2010, 1, 5)},
        {u"050110", u"ddMMyy", EncodeDate(2010, 1, 5)},
        {u"20101305", u"yyyyMMdd", std::nullopt},
        {u"31-02-2010", u"dd.MM.yyyy", std::nullopt},
        {u"not a date", u"dd.MM.yyyy", std::nullopt},
        {u"", u"dd.MM.yyyy", std::nullopt},
        {u"Smarch 5, 2010", u"MMM d, yyyy", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ParseDateWithFormat(c.text, c.format, base_);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << Narrow(c.text) << " / " << Narrow(c.format);
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9) << Narrow(c.text);
        }
    }
}

TEST_F(Parsing, DateParsingUsesTheSettingsOfEachCall)
{
    // Two readers with different formats interleave without affecting each other.
    rtl::TFormatSettings other = base_;
    other.timeSeparator = u'.';
    const auto a = ParseDateWithFormat(u"05.01.2010", u"dd.MM.yyyy", base_);
    const auto b = ParseDateWithFormat(u"01.05.2010", u"MM.dd.yyyy", other);
    const auto c = ParseDateWithFormat(u"05.01.2010", u"dd.MM.yyyy", base_);
    ASSERT_TRUE(a && b && c);
    // All three calls give the same instant, which shows the second call's settings did not carry
    // over to the third; the last two checks show base_ was left unchanged.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, *c);
    EXPECT_EQ(base_.dateSeparator, u'.');
    EXPECT_EQ(base_.shortDateFormat, u"MM/dd/yyyy");
}

TEST_F(Parsing, TimesInAChosenFormat)
{
    // 12 AM becomes hour 0 and PM adds 12, while 24:00 is rejected. A date in front of the time is
    // read and added, although the format names only the time.
    struct Case {
        const char16_t* text;
        const char16_t* format;
        std::optional<double> expected;
    } cases[] = {
        {u"10:30", u"hh:mm", EncodeTime(10, 30, 0, 0)},
        {u"10:30:15", u"hh:mm:ss", EncodeTime(10, 30, 15, 0)},
        {u"10.30", u"hh.mm", EncodeTime(10, 30, 0, 0)},
        {u"10 30", u"hh mm", EncodeTime(10, 30, 0, 0)},
        {u"10:30 PM", u"hh:mm AMPM", EncodeTime(22, 30, 0, 0)},
        {u"12:05 AM", u"hh:mm AMPM", EncodeTime(0, 5, 0, 0)},
        {u"01/05/2010 10:30", u"hh:mm", EncodeDate(2010, 1, 5) + EncodeTime(10, 30, 0, 0)},
        {u"24:00", u"hh:mm", std::nullopt},
        {u"ten", u"hh:mm", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ParseDateTime(c.text, c.format, rtl::InvariantFormatSettings());
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << Narrow(c.text);
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9) << Narrow(c.text);
        }
    }
}

TEST_F(Parsing, FormatDateAsWritesTheFormatsOwnSeparator)
{
    // Each result uses the separator written in the format rather than base_'s ".". nn is minutes,
    // and AMPM turns 14:05 into 02:05 PM.
    const double jan5 = EncodeDate(2010, 1, 5) + EncodeTime(14, 5, 0, 0);
    EXPECT_EQ(FormatDateAs(jan5, u"dd/MM/yyyy", base_), u"05/01/2010");
    EXPECT_EQ(FormatDateAs(jan5, u"yyyy_MM_dd", base_), u"2010_01_05");
    EXPECT_EQ(FormatDateAs(jan5, u"MM-dd-yy", base_), u"01-05-10");
    EXPECT_EQ(FormatDateAs(jan5, u"d mmm yyyy", base_), u"5 Jan 2010");
    EXPECT_EQ(FormatDateAs(jan5, u"hh:nn AMPM", base_), u"02:05 PM");
}

TEST_F(Parsing, PeriodCaptions)
{
    const std::vector<std::u16string> months = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                                u"July",    u"August",   u"September", u"October", u"November", u"December"};
    rtl::TFormatSettings s = rtl::InvariantFormatSettings();
    s.shortDateFormat = u"dd.MM.yyyy";
    s.dateSeparator = u'.';
    auto d = [](int y, int m, int day) { return EncodeDate(y, m, day); };
    // Times of day are ignored. One day gives the full date, a whole month its name (31 January
    // back to 1 January still counts), a calendar quarter Qn, and a whole year the year. Anything
    // else gives a range in shortDateFormat, so February 2012 ending on the 28th instead of the
    // 29th gives a range.
    struct Case {
        double from, to;
        const char16_t* expected;
    } cases[] = {
        {d(2010, 1, 5), d(2010, 1, 5), u"January 5, 2010"},
        {d(2010, 1, 5) + EncodeTime(10, 0, 0, 0), d(2010, 1, 5) + EncodeTime(18, 0, 0, 0), u"January 5, 2010"},
        {d(2010, 1, 31), d(2010, 1, 1), u"January 2010"},
        {d(2012, 2, 1), d(2012, 2, 29), u"February 2012"},
        {d(2012, 2, 1), d(2012, 2, 28), u"01.02.2012 - 28.02.2012"},
        {d(2011, 2, 1), d(2011, 2, 28), u"February 2011"},
        {d(2010, 3, 1), d(2010, 3, 31) + EncodeTime(23, 59, 0, 0), u"March 2010"},
        {d(2010, 10, 1), d(2010, 12, 31), u"Q4 2010"},
        {d(2010, 4, 1), d(2010, 6, 30), u"Q2 2010"},
        {d(2010, 1, 1), d(2010, 3, 31), u"Q1 2010"},
        {d(2010, 1, 1), d(2010, 12, 31), u"2010"},
        {d(2010, 1, 1), d(2010, 2, 15), u"01.01.2010 - 15.02.2010"},
        {d(2009, 12, 1), d(2010, 12, 31), u"01.12.2009 - 31.12.2010"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPeriod(c.from, c.to, months, s), c.expected);
    // The settings store's short date format by default.
    Store().FormatSettings.shortDateFormat = u"yyyy-MM-dd";
    EXPECT_EQ(FormatPeriod(d(2010, 1, 1), d(2010, 2, 15), months), u"2010-01-01 - 2010-02-15");
}
