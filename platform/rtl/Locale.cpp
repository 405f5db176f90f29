/*
 * Builds number, date, time and currency format settings from the POSIX locale facilities,
 * starting from fixed English defaults and replacing each field the locale provides. LocaleInfo
 * opens a named locale with newlocale, reads its items with nl_langinfo_l, turns strftime date and
 * time formats into the day/month/year letter patterns of TFormatSettings, and frees the locale.
 * UserLocaleInfo merges the time, numeric and monetary categories chosen by the environment into
 * one value computed once. LanguageIdFromLocaleName maps a locale name through the kLanguages
 * table to a 16-bit language number, and UserUiLanguageId picks the name to map from the
 * environment.
 */
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace rtl {
namespace {

// Fixed English names copied by InvariantFormatSettings; months run January to December and days
// Sunday to Saturday, the same order LocaleInfo fills from MON_1 and DAY_1.
constexpr const char16_t* kLongMonths[12] = {u"January", u"February", u"March", u"April", u"May", u"June",
                                             u"July", u"August", u"September", u"October", u"November", u"December"};
constexpr const char16_t* kShortMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr const char16_t* kLongDays[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                          u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kShortDays[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};

// Names that stand for the built-in C locale, "C.UTF-8" included; LocaleInfo gives the invariant
// settings for them and LanguageIdFromLocaleName gives 0.
bool IsPlainLocale(const std::string& name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// Copies the item into UTF-16 at once, so the text stays valid after freelocale releases the
// locale that owns the returned string.
std::u16string Info(locale_t loc, nl_item item) { return FromUtf8(nl_langinfo_l(item, loc)); }

// The first character that is no letter and lies outside any single- or double-quoted run, taken
// as the separator: "dd.MM.yyyy" gives '.', and a pattern of letters only, such as "HHmm", gives
// the fallback. An unclosed quote hides the rest of the pattern.
char16_t FirstNonLetter(const std::u16string& pattern, char16_t fallback)
{
    bool quoted = false;
    char16_t quote = 0;
    for (char16_t c : pattern) {
        if (quoted) {
            quoted = c != quote;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quoted = true;
            quote = c;
            continue;
        }
        if (!IsLetter(c))
            return c;
    }
    return fallback;
}

// The pattern without its seconds: "HH:mm:ss" gives "HH:mm".
std::u16string WithoutSeconds(const std::u16string& pattern)
{
    std::u16string out = pattern;
    const size_t s = out.find(u"ss");
    if (s == std::u16string::npos)
        return out;
    // Also removes the separators just before the seconds, back to a letter or a blank, so
    // "hh:mm:ss AMPM" gives "hh:mm AMPM". Only the first "ss" is removed.
    size_t from = s;
    while (from > 0 && !IsLetter(out[from - 1]) && out[from - 1] != u' ')
        --from;
    out.erase(from, s + 2 - from);
    return out;
}

// The first non-empty of LC_ALL, the given category and LANG, so LC_ALL overrides the category and
// LANG is the last resort; "C" when none is set.
std::string LocaleFromEnvironment(const char* category)
{
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        if (auto v = GetEnv(name); v && !v->empty())
            return *v;
    }
    return "C";
}

struct Sub {
    const char* country;
    uint8_t sub;
};

// One language: the code a locale name starts with, the primary number, the sub number used when
// the country matches no entry of the list, and the sub number per listed country.
struct Language {
    const char* code;
    uint8_t primary;
    uint8_t defaultSub;
    std::initializer_list<Sub> countries;
};

// Searched by LanguageIdFromLocaleName, which uses the first entry whose code matches; "nb", "no"
// and "nn" share one primary number and differ only in their default sub number.
const Language kLanguages[] = {
    {"ar", 0x01, 1, {{"SA", 1}, {"IQ", 2}, {"EG", 3}, {"LY", 4}, {"DZ", 5}, {"MA", 6}, {"TN", 7}, {"OM", 8},
                     {"YE", 9}, {"SY", 10}, {"JO", 11}, {"LB", 12}, {"KW", 13}, {"AE", 14}, {"BH", 15}, {"QA", 16}}},
    {"bg", 0x02, 1, {}}, {"ca", 0x03, 1, {}},
    {"zh", 0x04, 2, {{"TW", 1}, {"CN", 2}, {"HK", 3}, {"SG", 4}, {"MO", 5}}},
    {"cs", 0x05, 1, {}}, {"da", 0x06, 1, {}},
    {"de", 0x07, 1, {{"DE", 1}, {"CH", 2}, {"AT", 3}, {"LU", 4}, {"LI", 5}}},
    {"el", 0x08, 1, {}},
    {"en", 0x09, 1, {{"US", 1}, {"GB", 2}, {"AU", 3}, {"CA", 4}, {"NZ", 5}, {"IE", 6}, {"ZA", 7}, {"JM", 8},
                     {"BZ", 10}, {"TT", 11}, {"ZW", 12}, {"PH", 13}, {"IN", 16}, {"MY", 17}, {"SG", 18}}},
    {"es", 0x0A, 3, {{"MX", 2}, {"ES", 3}, {"GT", 4}, {"CR", 5}, {"PA", 6}, {"DO", 7}, {"VE", 8}, {"CO", 9},
                     {"PE", 10}, {"AR", 11}, {"EC", 12}, {"CL", 13}, {"UY", 14}, {"PY", 15}, {"BO", 16},
                     {"SV", 17}, {"HN", 18}, {"NI", 19}, {"PR", 20}, {"US", 21}}},
    {"fi", 0x0B, 1, {}},
    {"fr", 0x0C, 1, {{"FR", 1}, {"BE", 2}, {"CA", 3}, {"CH", 4}, {"LU", 5}, {"MC", 6}}},
    {"he", 0x0D, 1, {}}, {"hu", 0x0E, 1, {}}, {"is", 0x0F, 1, {}},
    {"it", 0x10, 1, {{"IT", 1}, {"CH", 2}}},
    {"ja", 0x11, 1, {}}, {"ko", 0x12, 1, {}},
    {"nl", 0x13, 1, {{"NL", 1}, {"BE", 2}}},
    {"nb", 0x14, 1, {}}, {"no", 0x14, 1, {}}, {"nn", 0x14, 2, {}},
    {"pl", 0x15, 1, {}},
    {"pt", 0x16, 2, {{"BR", 1}, {"PT", 2}}},
    {"ro", 0x18, 1, {}}, {"ru", 0x19, 1, {}},
    {"hr", 0x1A, 1, {{"HR", 1}, {"BA", 4}}},
    {"sr", 0x1A, 3, {}}, // Cyrillic unless the locale says "@latin"
    {"sk", 0x1B, 1, {}}, {"sq", 0x1C, 1, {}},
    {"sv", 0x1D, 1, {{"SE", 1}, {"FI", 2}}},
    {"th", 0x1E, 1, {}}, {"tr", 0x1F, 1, {}}, {"ur", 0x20, 1, {}}, {"id", 0x21, 1, {}},
    {"uk", 0x22, 1, {}}, {"be", 0x23, 1, {}}, {"sl", 0x24, 1, {}}, {"et", 0x25, 1, {}},
    {"lv", 0x26, 1, {}}, {"lt", 0x27, 1, {}}, {"fa", 0x29, 1, {}}, {"vi", 0x2A, 1, {}},
    {"hy", 0x2B, 1, {}},
    {"az", 0x2C, 1, {}}, // Latin unless the locale says "@cyrillic"
    {"eu", 0x2D, 1, {}}, {"mk", 0x2F, 1, {}}, {"af", 0x36, 1, {}}, {"ka", 0x37, 1, {}},
    {"hi", 0x39, 1, {}}, {"ms", 0x3E, 1, {}}, {"kk", 0x3F, 1, {}}, {"ta", 0x49, 1, {}},
};

} // namespace

// Settings for plain locales and the base that LocaleInfo overwrites: English month and day names,
// a 24-hour time with and without seconds, and the generic currency sign U+00A4; every other field
// keeps what TFormatSettings starts with.
TFormatSettings InvariantFormatSettings()
{
    TFormatSettings s;
    for (int i = 0; i < 12; ++i) {
        s.longMonthNames[i] = kLongMonths[i];
        s.shortMonthNames[i] = kShortMonths[i];
    }
    for (int i = 0; i < 7; ++i) {
        s.longDayNames[i] = kLongDays[i];
        s.shortDayNames[i] = kShortDays[i];
    }
    s.longTimeFormat = u"HH:mm:ss";
    s.shortTimeFormat = u"HH:mm";
    s.currencyString = u"\u00A4";
    return s;
}

// Turns a strftime format into a TFormatSettings pattern, so "%d.%m.%Y" gives "dd.MM.yyyy" and
// "%-d/%-m" gives "d/M". Text between conversions collects in literal and flush puts it out before
// the next pattern, wrapped in double quotes when it holds letters or quotes, so "%d de %B" gives
// dd" de "MMMM.
std::u16string PatternFromStrftime(const std::string& format)
{
    const std::u16string f = FromUtf8(format);
    std::u16string out;
    std::u16string literal;
    auto flush = [&]() {
        if (literal.empty())
            return;
        bool needsQuotes = false;
        for (char16_t c : literal)
            needsQuotes = needsQuotes || IsLetter(c) || c == u'"' || c == u'\'';
        if (needsQuotes) {
            // Both quote characters cannot stand inside one quoted run; a double quote
            // in a date format is dropped.
            out += u'"';
            for (char16_t c : literal) {
                if (c != u'"')
                    out += c;
            }
            out += u'"';
        } else {
            out += literal;
        }
        literal.clear();
    };
    auto emit = [&](std::u16string_view pattern) {
        flush();
        out += pattern;
    };
    for (size_t i = 0; i < f.size(); ++i) {
        // A '%' as the very last character stays as literal text.
        if (f[i] != u'%' || i + 1 == f.size()) {
            literal += f[i];
            continue;
        }
        char16_t c = f[++i];
        bool unpadded = false;
        // Skips flag and modifier characters; only '-' changes the result, asking for the unpadded
        // pattern. A flag at the very end stays in c, falls to the default case and is dropped.
        while ((c == u'-' || c == u'_' || c == u'0' || c == u'^' || c == u'#' || c == u'E' || c == u'O') &&
               i + 1 < f.size()) {
            unpadded = unpadded || c == u'-';
            c = f[++i];
        }
        switch (c) {
        case u'd': emit(unpadded ? u"d" : u"dd"); break;
        case u'e': emit(u"d"); break;
        case u'm': emit(unpadded ? u"M" : u"MM"); break;
        case u'Y': emit(u"yyyy"); break;
        case u'y': emit(u"yy"); break;
        case u'b': case u'h': emit(u"MMM"); break;
        case u'B': emit(u"MMMM"); break;
        case u'a': emit(u"ddd"); break;
        case u'A': emit(u"dddd"); break;
        case u'H': emit(unpadded ? u"H" : u"HH"); break;
        case u'k': emit(u"H"); break;
        case u'I': emit(unpadded ? u"h" : u"hh"); break;
        case u'l': emit(u"h"); break;
        case u'M': emit(unpadded ? u"m" : u"mm"); break;
        case u'S': emit(unpadded ? u"s" : u"ss"); break;
        case u'p': case u'P': emit(u"AMPM"); break;
        case u'r': emit(u"hh:mm:ss AMPM"); break;
        case u'R': emit(u"HH:mm"); break;
        case u'T': emit(u"HH:mm:ss"); break;
        case u'D': emit(u"MM/dd/yy"); break;
        case u'F': emit(u"yyyy-MM-dd"); break;
        // Newline and tab conversions become a blank and "%%" a percent sign, both joining the
        // literal run rather than being emitted.
        case u'n': case u't': literal += u' '; break;
        case u'%': literal += u'%'; break;
        default: break; // time zones, week numbers and the like have no pattern
        }
    }
    flush();
    return out;
}

// Chooses the long date order by which of day, month and year comes first in the short pattern:
// "yyyy-MM-dd" gives the year-first form, "dd.MM.yyyy" the day-first one and "MM/dd/yy" the
// month-first one. An absent letter is found at npos and so never counts as first.
std::u16string LongDateFormatFor(const std::u16string& shortDateFormat)
{
    const size_t d = shortDateFormat.find_first_of(u"dD"), m = shortDateFormat.find_first_of(u"mM"),
                 y = shortDateFormat.find_first_of(u"yY");
    if (y < d && y < m)
        return u"yyyy MMMM d, dddd";
    if (d < m)
        return u"dddd, d MMMM yyyy";
    return u"dddd, MMMM d, yyyy";
}

TLocaleInfo LocaleInfo(const std::string& localeName)
{
    TLocaleInfo info;
    info.format = InvariantFormatSettings();
    info.firstDayOfWeek = 6; // the C locale's weeks start on Sunday
    // Plain names, and names newlocale cannot open, keep the invariant settings with a Sunday week
    // start.
    if (IsPlainLocale(localeName))
        return info;
    locale_t loc = newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (!loc)
        return info;
    TFormatSettings& s = info.format;
    const std::u16string radix = Info(loc, RADIXCHAR);
    const std::u16string thousands = Info(loc, THOUSEP);
    // An empty radix keeps the default decimal separator, while an empty thousands separator
    // becomes 0.
    if (!radix.empty())
        s.decimalSeparator = radix[0];
    s.thousandSeparator = thousands.empty() ? 0 : thousands[0];
    // An empty converted pattern keeps the default date format; the separator is then taken from
    // whichever date format results.
    const std::u16string date = PatternFromStrftime(nl_langinfo_l(D_FMT, loc));
    if (!date.empty())
        s.shortDateFormat = date;
    s.dateSeparator = FirstNonLetter(s.shortDateFormat, u'/');
    const std::u16string time = PatternFromStrftime(nl_langinfo_l(T_FMT, loc));
    if (!time.empty()) {
        s.longTimeFormat = time;
        s.shortTimeFormat = WithoutSeconds(time);
    }
    s.timeSeparator = FirstNonLetter(s.longTimeFormat, u':');
    s.timeAMString = Info(loc, AM_STR);
    s.timePMString = Info(loc, PM_STR);
    for (int i = 0; i < 12; ++i) {
        s.longMonthNames[i] = Info(loc, static_cast<nl_item>(MON_1 + i));
        s.shortMonthNames[i] = Info(loc, static_cast<nl_item>(ABMON_1 + i));
    }
    for (int i = 0; i < 7; ++i) {
        s.longDayNames[i] = Info(loc, static_cast<nl_item>(DAY_1 + i));
        s.shortDayNames[i] = Info(loc, static_cast<nl_item>(ABDAY_1 + i));
    }
    s.longDateFormat = LongDateFormatFor(s.shortDateFormat);

    // CRNCYSTR starts with '-' when the symbol goes before the amount, '+' when after, and '.'
    // when it replaces the radix character; that first character is cut off, and '.' counts as
    // before. currencyFormat adds 1 for after and 2 for a separating blank, so a symbol after the
    // amount with a blank gives 3, and negCurrFormat then takes 8 from the table.
    const std::u16string currency = Info(loc, CRNCYSTR);
    if (currency.size() > 1) {
        s.currencyString = currency.substr(1);
        const bool after = currency[0] == u'+';
        // Only the value 1 of P_SEP_BY_SPACE counts as spaced; 0, 2 and any other value count as
        // not.
        const bool spaced = nl_langinfo_l(P_SEP_BY_SPACE, loc)[0] == 1;
        s.currencyFormat = static_cast<uint8_t>((after ? 1 : 0) + (spaced ? 2 : 0));
        static const uint8_t negative[4] = {1, 5, 9, 8}; // "-$1", "-1$", "-$ 1", "-1 $"
        s.negCurrFormat = negative[s.currencyFormat];
    }
    // The first three characters of the international symbol, so "EUR " gives "EUR"; a shorter
    // symbol leaves currencyCode as it was.
    const std::u16string international = Info(loc, INT_CURR_SYMBOL);
    if (international.size() >= 3)
        info.currencyCode = international.substr(0, 3);
    // Values above 9, such as CHAR_MAX for an unknown count, keep the default currency decimals.
    const int frac = static_cast<unsigned char>(nl_langinfo_l(FRAC_DIGITS, loc)[0]);
    if (frac <= 9)
        s.currencyDecimals = static_cast<uint8_t>(frac);

    // glibc: the week starts first_weekday - 1 days after the day _NL_TIME_WEEK_1STDAY names.
    union {
        const char* string;
        unsigned int word;
    } week1stday;
    week1stday.string = nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc);
    const int firstWeekday = static_cast<unsigned char>(nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc)[0]);
    const unsigned ymd = week1stday.word;
    if (ymd > 10000101 && firstWeekday >= 1 && firstWeekday <= 7) {
        const int64_t base = DaysFromCivil(ymd / 10000, static_cast<int>(ymd / 100 % 100), static_cast<int>(ymd % 100));
        info.firstDayOfWeek = WeekdayFromDays(base + firstWeekday - 1);
    }
    // Released only after the last nl_langinfo_l call, since the strings it returns belong to this
    // locale.
    freelocale(loc);
    return info;
}

const TLocaleInfo& UserLocaleInfo()
{
    // Computed once, on the first call, and shared after that; names, date and time come from
    // LC_TIME, the separators from LC_NUMERIC and all currency fields from LC_MONETARY, each
    // locale chosen through LocaleFromEnvironment.
    static const TLocaleInfo info = [] {
        TLocaleInfo dates = LocaleInfo(LocaleFromEnvironment("LC_TIME"));
        const TLocaleInfo numbers = LocaleInfo(LocaleFromEnvironment("LC_NUMERIC"));
        const TLocaleInfo money = LocaleInfo(LocaleFromEnvironment("LC_MONETARY"));
        dates.format.decimalSeparator = numbers.format.decimalSeparator;
        dates.format.thousandSeparator = numbers.format.thousandSeparator;
        dates.format.currencyString = money.format.currencyString;
        dates.format.currencyFormat = money.format.currencyFormat;
        dates.format.negCurrFormat = money.format.negCurrFormat;
        dates.format.currencyDecimals = money.format.currencyDecimals;
        dates.currencyCode = money.currencyCode;
        return dates;
    }();
    return info;
}

// Splits the name into language code, country and modifier: "sr_RS.UTF-8@latin" gives "sr", "RS"
// and "latin", and "pt-BR" splits at the hyphen. The result is the sub number shifted left by 10
// combined with the primary number, so "de_AT" gives (3 << 10) | 0x07 = 0x0C07. Countries compare
// with their letter case, and an unknown code gives 0.
uint16_t LanguageIdFromLocaleName(const std::string& localeName)
{
    if (IsPlainLocale(localeName))
        return 0;
    const size_t end = localeName.find_first_of(".@");
    const std::string base = localeName.substr(0, end);
    const std::string modifier = localeName.find('@') == std::string::npos ? "" : localeName.substr(localeName.find('@') + 1);
    const size_t underscore = base.find_first_of("_-");
    const std::string code = base.substr(0, underscore);
    const std::string country = underscore == std::string::npos ? "" : base.substr(underscore + 1);
    for (const Language& lang : kLanguages) {
        if (code != lang.code)
            continue;
        uint8_t sub = lang.defaultSub;
        for (const Sub& s : lang.countries) {
            if (country == s.country)
                sub = s.sub;
        }
        // The modifier overrides any country match for these two codes, giving sub number 2.
        if (code == "sr" && modifier == "latin")
            sub = 2;
        if (code == "az" && modifier == "cyrillic")
            sub = 2;
        return static_cast<uint16_t>((sub << 10) | lang.primary);
    }
    return 0;
}

// The first entry of LANGUAGE counts only when it maps to a known language; otherwise the first
// non-empty of LC_ALL, LC_MESSAGES and LANG decides alone, even when it maps to 0.
uint16_t UserUiLanguageId()
{
    if (auto language = GetEnv("LANGUAGE"); language && !language->empty()) {
        const std::string first = language->substr(0, language->find(':'));
        if (const uint16_t id = LanguageIdFromLocaleName(first))
            return id;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto v = GetEnv(name); v && !v->empty())
            return LanguageIdFromLocaleName(*v);
    }
    return 0;
}

} // namespace rtl
