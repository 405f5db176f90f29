/*
 * Converts date-time values (days since 1899-12-30 plus the time of day as a fraction) to text and
 * back. Formatting decodes the value once into TDateTimeParts, then Formatter walks the pattern
 * and recurses into the settings' named formats. Parsing uses Scanner, a cursor whose methods step
 * past numbers, separators and words and rewind on a miss. ScanDate and ScanTime read numeric
 * layouts, and TryStrToDateTime chains them. TryParseDateGeneral tokenizes text that contains
 * month names and falls back to the ISO, numeric and plain-number readings. Two-digit years and
 * dates given as day and month only depend on the current year from the injectable clock.
 */
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace rtl {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Pads the magnitude with zeros to minDigits, then puts any minus sign in front: -5 with 2 digits
// gives "-05".
void AppendNumber(std::u16string& out, int64_t value, int minDigits)
{
    std::u16string text = UIntToText(static_cast<uint64_t>(value < 0 ? -value : value));
    while (static_cast<int>(text.size()) < minDigits)
        text.insert(text.begin(), u'0');
    if (value < 0)
        out += u'-';
    out += text;
}

class Formatter {
public:
    // The value is decoded once here. s_ is kept by reference, so the settings must outlive the
    // formatter.
    Formatter(double value, const TFormatSettings& s) : p_(DecodeDateTime(value)), s_(s) {}

    // Walks the pattern once and emits each run of one letter as a field. depth counts nesting
    // into the settings' own formats, and levels 0 through 2 are expanded.
    void Append(std::u16string_view f, int depth)
    {
        if (depth > 2)
            return; // a format that names itself stops here
        char16_t lastToken = 0;
        size_t i = 0;
        while (i < f.size()) {
            const char16_t starter = f[i];
            // ASCII lowercase letters become uppercase tokens. starter keeps the original
            // character, and getCount matches only that exact character, so "dD" is two runs of
            // one.
            char16_t token = starter >= u'a' && starter <= u'z' ? starter - 32 : starter;
            if (token >= u'A' && token <= u'Z') {
                // An M run after an H run means minutes. lastToken changes only on letters, so in
                // "h:mm" the colon does not break the link.
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            ++i;
            size_t count = 1;
            auto getCount = [&]() {
                while (i < f.size() && f[i] == starter) {
                    ++i;
                    ++count;
                }
            };
            switch (token) {
            case u'Y':
                getCount();
                // y or yy prints year % 100 padded to 2 digits; three or more print the full year
                // padded to 4, so 2010 gives "10" or "2010".
                if (count <= 2)
                    AppendNumber(out_, p_.year % 100, 2);
                else
                    AppendNumber(out_, p_.year, 4);
                break;
            case u'E':
                getCount();
                // A single e prints the whole year unpadded; two or more print the last two digits
                // padded.
                AppendNumber(out_, count >= 2 ? p_.year % 100 : p_.year, count >= 2 ? 2 : 1);
                break;
            case u'G':
                getCount(); // no eras in the Gregorian calendar
                break;
            case u'M':
                getCount();
                // m and mm print the number, mm zero-padded; mmm and mmmm print the settings'
                // short and long month names, indexed from 0.
                if (count <= 2)
                    AppendNumber(out_, p_.month, static_cast<int>(count));
                else if (count == 3)
                    out_ += s_.shortMonthNames[static_cast<size_t>(p_.month - 1)];
                else
                    out_ += s_.longMonthNames[static_cast<size_t>(p_.month - 1)];
                break;
            case u'D':
                getCount();
                switch (count) {
                case 1: case 2: AppendNumber(out_, p_.day, static_cast<int>(count)); break;
                // dayOfWeek runs 1 Sunday .. 7 Saturday, so the name arrays are indexed Sunday
                // first. A run of 5 prints the short date format and 6 or more the long one.
                case 3: out_ += s_.shortDayNames[static_cast<size_t>(p_.dayOfWeek - 1)]; break;
                case 4: out_ += s_.longDayNames[static_cast<size_t>(p_.dayOfWeek - 1)]; break;
                case 5: Append(s_.shortDateFormat, depth + 1); break;
                default: Append(s_.longDateFormat, depth + 1); break;
                }
                break;
            case u'H': {
                getCount();
                int h = p_.hour;
                // Only the pattern after this hour run is searched for a marker, so "am/pm hh"
                // stays on the 24-hour clock. Hour 0 shows as 12, 13..23 as 1..11, and 12 stays
                // 12.
                if (UsesTwelveHourClock(f.substr(i))) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                // Padding is capped at two digits, so "hhh" prints like "hh".
                AppendNumber(out_, h, count > 2 ? 2 : static_cast<int>(count));
                break;
            }
            case u'N':
                getCount();
                AppendNumber(out_, p_.minute, count > 2 ? 2 : static_cast<int>(count));
                break;
            case u'S':
                getCount();
                AppendNumber(out_, p_.second, count > 2 ? 2 : static_cast<int>(count));
                break;
            case u'Z':
                getCount();
                // A single z prints the milliseconds unpadded, and three or more pad to 3 digits.
                AppendNumber(out_, p_.millisecond, count > 3 ? 3 : static_cast<int>(count));
                break;
            case u'T':
                getCount();
                // t selects the short time format; tt or longer selects the long time format.
                Append(count == 1 ? s_.shortTimeFormat : s_.longTimeFormat, depth + 1);
                break;
            case u'C':
                getCount();
                Append(s_.shortDateFormat, depth + 1);
                // c adds the long time only when the time of day is not exactly midnight.
                if (p_.hour || p_.minute || p_.second || p_.millisecond) {
                    out_ += u' ';
                    Append(s_.longTimeFormat, depth + 1);
                }
                break;
            case u'A': {
                // i has already moved past the 'a', so rest starts at the 'a' itself. "aaaa" is
                // tried before "aaa" so that the longer form wins.
                const std::u16string_view rest = f.substr(i - 1);
                const bool pm = p_.hour >= 12;
                if (StartsWithIgnoreCase(rest, u"AM/PM")) {
                    // am/pm and a/p copy the pattern's own letters, so the written case is kept:
                    // "am/pm" at 14:00 gives "pm". Adding 4 to i skips the other four characters
                    // of the five-character marker.
                    out_ += rest.substr(pm ? 3 : 0, 2);
                    i += 4;
                } else if (StartsWithIgnoreCase(rest, u"A/P")) {
                    out_ += rest.substr(pm ? 2 : 0, 1);
                    i += 2;
                } else if (StartsWithIgnoreCase(rest, u"AMPM")) {
                    out_ += pm ? s_.timePMString : s_.timeAMString;
                    i += 3;
                } else if (StartsWithIgnoreCase(rest, u"AAAA")) {
                    out_ += s_.longDayNames[static_cast<size_t>(p_.dayOfWeek - 1)];
                    i += 3;
                } else if (StartsWithIgnoreCase(rest, u"AAA")) {
                    out_ += s_.shortDayNames[static_cast<size_t>(p_.dayOfWeek - 1)];
                    i += 2;
                } else {
                    // An 'a' that starts no marker is copied as it stands.
                    out_ += starter;
                }
                break;
            }
            case u'/':
                // A zero separator in the settings drops the '/' from the output.
                if (s_.dateSeparator != 0)
                    out_ += s_.dateSeparator;
                break;
            case u':':
                if (s_.timeSeparator != 0)
                    out_ += s_.timeSeparator;
                break;
            case u'\'':
            case u'"': {
                // Quoted text is copied without its quotes, and an unclosed quote copies the rest
                // of the pattern.
                const size_t close = f.find(starter, i);
                const size_t end = close == std::u16string_view::npos ? f.size() : close;
                out_ += f.substr(i, end - i);
                i = close == std::u16string_view::npos ? f.size() : close + 1;
                break;
            }
            default:
                out_ += starter;
                break;
            }
        }
    }

    // Moves the buffer out; the formatter holds no text afterwards.
    std::u16string Take() { return std::move(out_); }

private:
    // An AM/PM marker outside quotes after an hour switches it to the 12-hour clock.
    static bool UsesTwelveHourClock(std::u16string_view rest)
    {
        // Skips quoted text and decides on the first unquoted a or A. An 'a' that does not start a
        // marker ends the search with false.
        char16_t quote = 0;
        for (size_t k = 0; k < rest.size(); ++k) {
            const char16_t c = rest[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                continue;
            }
            if (c == u'a' || c == u'A') {
                const std::u16string_view r = rest.substr(k);
                return StartsWithIgnoreCase(r, u"AM/PM") || StartsWithIgnoreCase(r, u"A/P") ||
                       StartsWithIgnoreCase(r, u"AMPM");
            }
        }
        return false;
    }

    TDateTimeParts p_;
    const TFormatSettings& s_;
    std::u16string out_;
};

enum class DateOrder { MDY, DMY, YMD };

// The first unquoted d, m or y of the format decides the order, and a format with none of them
// reads as month-day-year. A leading y is taken to mean year-month-day.
DateOrder OrderOf(std::u16string_view format)
{
    char16_t quote = 0;
    for (char16_t c : format) {
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        switch (c) {
        case u'd': case u'D': return DateOrder::DMY;
        case u'm': case u'M': return DateOrder::MDY;
        case u'y': case u'Y': return DateOrder::YMD;
        default: break;
        }
    }
    return DateOrder::MDY;
}

class Scanner {
public:
    explicit Scanner(std::u16string_view text) : t_(text) {}

    // Public so that callers can save a mark and rewind after a failed attempt.
    size_t pos = 0;

    bool AtEnd() const { return pos >= t_.size(); }
    void SkipBlanks()
    {
        while (pos < t_.size() && IsWhiteSpace(t_[pos]))
            ++pos;
    }
    // Skips blanks and reads at most 9 ASCII digits, which keeps the value within int. A tenth
    // digit fails the whole number. A failure does not restore pos.
    bool Number(int& value, int& length)
    {
        SkipBlanks();
        const size_t start = pos;
        int64_t v = 0;
        while (pos < t_.size() && IsAsciiDigit(t_[pos]) && pos - start < 9)
            v = v * 10 + (t_[pos++] - u'0');
        if (pos == start || (pos < t_.size() && IsAsciiDigit(t_[pos])))
            return false;
        value = static_cast<int>(v);
        length = static_cast<int>(pos - start);
        return true;
    }
    // A separator; a blank separator is one or more white space characters.
    bool Separator(char16_t c)
    {
        if (c == 0)
            return false;
        const size_t start = pos;
        SkipBlanks();
        // A blank separator matches only if at least one blank was skipped and more text follows,
        // so trailing blanks do not count as a separator.
        if (IsWhiteSpace(c))
            return pos > start && !AtEnd();
        if (pos < t_.size() && t_[pos] == c) {
            ++pos;
            return true;
        }
        // Rewinds so that blanks before a missing separator stay unread.
        pos = start;
        return false;
    }
    bool Word(std::u16string_view word)
    {
        const size_t start = pos;
        SkipBlanks();
        // This is a case-insensitive prefix test without a word-end check, so "AM" also matches
        // the start of "AMX". An empty word never matches.
        if (!word.empty() && StartsWithIgnoreCase(t_.substr(pos), word)) {
            pos += word.size();
            return true;
        }
        pos = start;
        return false;
    }

private:
    std::u16string_view t_;
};

int CurrentYear() { return CivilFromDays(TodayDays()).year; }

} // namespace

// Example: with a current year of 2024 and window 50, base is 1974, 10 becomes 1910 and then 2010
// because it is below base, and 80 becomes 1980. With window 0 only the century of the current
// year is added.
int ExpandTwoDigitYear(int year, const TFormatSettings& settings)
{
    const int window = settings.twoDigitYearCenturyWindow;
    const int base = CurrentYear() - window;
    year += base / 100 * 100;
    if (window > 0 && year < base)
        year += 100;
    return year;
}

namespace {

std::optional<double> ScanDate(Scanner& sc, const TFormatSettings& s)
{
    int n[3] = {0, 0, 0}, len[3] = {0, 0, 0};
    int count = 0;
    if (!sc.Number(n[0], len[0]))
        return std::nullopt;
    count = 1;
    if (!sc.Separator(s.dateSeparator) || !sc.Number(n[1], len[1]))
        return std::nullopt;
    count = 2;
    {
        // The third number is optional; after a miss pos goes back so that whatever follows is
        // left for the caller.
        const size_t mark = sc.pos;
        if (sc.Separator(s.dateSeparator) && sc.Number(n[2], len[2]))
            count = 3;
        else
            sc.pos = mark;
    }
    // A separator may end the date ("5.1.2010." in some locales).
    if (!IsWhiteSpace(s.dateSeparator))
        sc.Separator(s.dateSeparator);
    int year, month, day, yearLength;
    const DateOrder order = OrderOf(s.shortDateFormat);
    // Given two numbers, year-first formats also read month before day, as MDY does.
    if (count == 2) {
        year = CurrentYear();
        yearLength = 4;
        if (order == DateOrder::DMY) {
            day = n[0];
            month = n[1];
        } else {
            month = n[0];
            day = n[1];
        }
    } else if (order == DateOrder::DMY) {
        day = n[0], month = n[1], year = n[2], yearLength = len[2];
    } else if (order == DateOrder::MDY) {
        month = n[0], day = n[1], year = n[2], yearLength = len[2];
    } else {
        year = n[0], yearLength = len[0], month = n[1], day = n[2];
    }
    // Any year written with one or two digits goes through the century window, so "5/1/9" takes 9
    // as a two-digit year. The current year used for two-number dates has length 4 and is never
    // expanded.
    if (yearLength <= 2)
        year = ExpandTwoDigitYear(year, s);
    // February 29 passes only in leap years, and years must lie in 1..9999.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    return EncodeDate(year, month, day);
}

bool ScanMarker(Scanner& sc, const TFormatSettings& s, bool& pm)
{
    // English AM and PM are tried before the settings' own strings.
    if (sc.Word(u"AM") || (!s.timeAMString.empty() && sc.Word(s.timeAMString))) {
        pm = false;
        return true;
    }
    if (sc.Word(u"PM") || (!s.timePMString.empty() && sc.Word(s.timePMString))) {
        pm = true;
        return true;
    }
    return false;
}

// A bare number counts as a time only with a marker: "10" fails, but "10 PM" gives 22:00.
std::optional<double> ScanTime(Scanner& sc, const TFormatSettings& s)
{
    int hour = 0, minute = 0, second = 0, ms = 0, len = 0;
    if (!sc.Number(hour, len))
        return std::nullopt;
    bool separated = false;
    if (sc.Separator(s.timeSeparator)) {
        if (!sc.Number(minute, len))
            return std::nullopt;
        separated = true;
        const size_t mark = sc.pos;
        if (sc.Separator(s.timeSeparator) && sc.Number(second, len)) {
            const size_t msMark = sc.pos;
            int msLen = 0;
            // Fraction digits scale to milliseconds, so ".5" gives 500 and ".05" gives 50. More
            // than three digits drop the fraction and rewind, leaving the text for the caller's
            // end check.
            if (sc.Separator(s.decimalSeparator) && sc.Number(ms, msLen) && msLen <= 3) {
                for (int k = msLen; k < 3; ++k)
                    ms *= 10;
            } else {
                sc.pos = msMark;
                ms = 0;
            }
        } else {
            sc.pos = mark;
        }
    }
    bool pm = false;
    const bool marked = ScanMarker(sc, s, pm);
    if (!separated && !marked)
        return std::nullopt;
    if (marked) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // 12 AM maps to hour 0 and 12 PM to 12 (12 % 12 = 0, plus 12 for PM). With a marker, hour
        // 0 or 13 and above fails.
        hour = (hour % 12) + (pm ? 12 : 0);
    }
    // Number yields only non-negative values, so no lower bounds are needed.
    if (hour > 23 || minute > 59 || second > 59 || ms > 999)
        return std::nullopt;
    return EncodeTime(hour, minute, second, ms);
}

// "yyyy-MM-dd" with an optional "T" or blank and "hh:mm[:ss]".
std::optional<double> ScanIso(std::u16string_view text)
{
    TFormatSettings iso = InvariantFormatSettings();
    iso.shortDateFormat = u"yyyy-MM-dd";
    iso.dateSeparator = u'-';
    iso.timeSeparator = u':';
    std::u16string copy(text);
    // A 'T' at index 10 becomes a blank, so the ordinary date-time reader sees "yyyy-MM-dd hh:mm".
    if (copy.size() > 10 && (copy[10] == u'T' || copy[10] == u't'))
        copy[10] = u' ';
    Scanner sc(copy);
    int y = 0, len = 0;
    // Only a first number of exactly four digits takes this path, so "10-05-2010" is not read as
    // ISO.
    if (!sc.Number(y, len) || len != 4)
        return std::nullopt;
    sc.pos = 0;
    return TryStrToDateTime(copy, iso);
}

// Exact long or short names match first, in the settings and then in English. Only after that can
// a word of three or more letters match as a prefix of a long name, so "Sept" gives 9. Earlier
// months win ties.
std::optional<int> MonthOfWord(std::u16string_view word, const TFormatSettings& s)
{
    // Built once, on the first call.
    static const TFormatSettings english = InvariantFormatSettings();
    for (const TFormatSettings* names : {&s, &english}) {
        for (int m = 0; m < 12; ++m) {
            if (EqualsIgnoreCase(word, names->longMonthNames[static_cast<size_t>(m)]) ||
                EqualsIgnoreCase(word, names->shortMonthNames[static_cast<size_t>(m)]))
                return m + 1;
        }
    }
    if (word.size() >= 3) {
        for (const TFormatSettings* names : {&s, &english}) {
            for (int m = 0; m < 12; ++m) {
                if (StartsWithIgnoreCase(names->longMonthNames[static_cast<size_t>(m)], word))
                    return m + 1;
            }
        }
    }
    return std::nullopt;
}

bool IsDayName(std::u16string_view word, const TFormatSettings& s)
{
    static const TFormatSettings english = InvariantFormatSettings();
    for (const TFormatSettings* names : {&s, &english}) {
        for (size_t d = 0; d < 7; ++d) {
            if (EqualsIgnoreCase(word, names->longDayNames[d]) || EqualsIgnoreCase(word, names->shortDayNames[d]))
                return true;
        }
    }
    return false;
}

} // namespace

TDateTimeParts DecodeDateTime(double value)
{
    TDateTimeParts p;
    // Non-finite values and magnitudes over 1e10 days decode as 0, which is 1899-12-30 00:00.
    if (!std::isfinite(value) || std::fabs(value) > 1e10)
        value = 0;
    const int64_t ms = std::llround(value * static_cast<double>(kMsPerDay));
    // Integer division truncates toward zero and the time uses the absolute remainder, so -1.25
    // gives day -1 at 6:00, the inverse of CombineDateTime(-1, 0.25).
    const int64_t days = ms / kMsPerDay;
    int64_t time = (ms < 0 ? -ms : ms) % kMsPerDay;
    const CivilDate c = CivilFromDays(days - kDateTimeDayOffset);
    p.year = c.year;
    p.month = c.month;
    p.day = c.day;
    p.hour = static_cast<int>(time / 3600000);
    time %= 3600000;
    p.minute = static_cast<int>(time / 60000);
    time %= 60000;
    p.second = static_cast<int>(time / 1000);
    p.millisecond = static_cast<int>(time % 1000);
    // WeekdayFromDays counts Monday as 0; adding 1 mod 7 moves Sunday to 0, and the final +1 gives
    // 1 Sunday .. 7 Saturday. 1899-12-30 comes out as 7, Saturday.
    p.dayOfWeek = (WeekdayFromDays(days - kDateTimeDayOffset) + 1) % 7 + 1;
    return p;
}

double EncodeDate(int64_t year, int month, int day)
{
    return static_cast<double>(DaysFromCivil(year, month, day) + kDateTimeDayOffset);
}

double EncodeTime(int hour, int minute, int second, int millisecond)
{
    // The largest valid time, 86399999 ms, still fits in int.
    return static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / kMsPerDay;
}

// For negative dates the fraction counts away from zero, so the time is subtracted: date -1 and
// 6:00 give -1.25.
double CombineDateTime(double date, double time) { return date < 0 ? date - time : date + time; }

std::u16string FormatDateTime(std::u16string_view pattern, double value, const TFormatSettings& settings)
{
    Formatter f(value, settings);
    // An empty pattern formats as "c".
    f.Append(pattern.empty() ? std::u16string_view(u"C") : pattern, 0);
    return f.Take();
}

namespace {

// The scan's value when it takes the whole text (blanks aside).
std::optional<double> ScanWhole(std::u16string_view text, const TFormatSettings& settings,
                                std::optional<double> (*scan)(Scanner&, const TFormatSettings&))
{
    Scanner sc(text);
    auto value = scan(sc, settings);
    sc.SkipBlanks();
    // Leading blanks are skipped by the scanners and trailing ones here, so a full match fails
    // only on leftover non-blank text.
    if (!value || !sc.AtEnd())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> TryStrToDate(std::u16string_view text, const TFormatSettings& settings)
{
    return ScanWhole(text, settings, ScanDate);
}

std::optional<double> TryStrToTime(std::u16string_view text, const TFormatSettings& settings)
{
    return ScanWhole(text, settings, ScanTime);
}

std::optional<double> TryStrToDateTime(std::u16string_view text, const TFormatSettings& settings)
{
    {
        Scanner sc(text);
        // A date must be followed by the end of the text or by a complete time. Otherwise the
        // whole text is read again as a time alone, which is how "10:30" succeeds.
        if (auto date = ScanDate(sc, settings)) {
            sc.SkipBlanks();
            if (sc.AtEnd())
                return date;
            if (auto time = ScanTime(sc, settings)) {
                sc.SkipBlanks();
                if (sc.AtEnd())
                    return CombineDateTime(*date, *time);
            }
        }
    }
    return TryStrToTime(text, settings);
}

std::optional<double> TryParseDateGeneral(std::u16string_view text, const TFormatSettings& settings)
{
    struct Token {
        bool number;
        std::u16string_view text;
        size_t end;
    };
    std::vector<Token> tokens;
    // Splits the text into runs of ASCII digits and runs of letters. Every other character only
    // separates tokens. end is the index just past each token.
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        if (IsAsciiDigit(text[i])) {
            while (i < text.size() && IsAsciiDigit(text[i]))
                ++i;
            tokens.push_back({true, text.substr(start, i - start), i});
        } else if (IsLetter(text[i])) {
            while (i < text.size() && IsLetter(text[i]))
                ++i;
            tokens.push_back({false, text.substr(start, i - start), i});
        } else {
            ++i;
        }
    }
    std::optional<int> month;
    // The first letter token that names a month fixes the month.
    for (const Token& t : tokens) {
        if (!t.number && !month)
            month = MonthOfWord(t.text, settings);
    }
    // Without a month name, the text is tried as ISO, then as a settings-style date-time, then as
    // a plain number of days with the settings' decimal separator read as '.'.
    if (!month) {
        if (auto iso = ScanIso(TrimSpace(text)))
            return iso;
        if (auto dt = TryStrToDateTime(text, settings))
            return dt;
        const std::u16string_view t = TrimSpace(text);
        std::string ascii;
        for (char16_t c : t) {
            // Non-ASCII text cannot be a number here.
            if (c > 0x7F)
                return std::nullopt;
            ascii += c == settings.decimalSeparator ? '.' : static_cast<char>(c);
        }
        double days = 0;
        const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), days);
        if (ascii.empty() || r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(days))
            return std::nullopt;
        return days;
    }
    std::vector<std::pair<int, int>> numbers; // value, digit count
    std::optional<double> time;
    bool monthSeen = false;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.number) {
            // A number right before the time separator starts the time of day.
            if (!time && t.end < text.size() && text[t.end] == settings.timeSeparator) {
                const size_t begin = static_cast<size_t>(t.text.data() - text.data());
                Scanner sc(text.substr(begin));
                time = ScanTime(sc, settings);
                if (!time)
                    return std::nullopt;
                const size_t consumed = begin + sc.pos;
                while (k + 1 < tokens.size() && tokens[k + 1].end <= consumed)
                    ++k;
                continue;
            }
            // Ten or more digits would overflow int, so the text is rejected.
            if (t.text.size() > 9)
                return std::nullopt;
            int value = 0;
            for (char16_t c : t.text)
                value = value * 10 + (c - u'0');
            numbers.emplace_back(value, static_cast<int>(t.text.size()));
            continue;
        }
        // Only the first token naming that month is skipped. Any later month word fails below
        // unless it is a day name or at most two letters.
        if (!monthSeen && MonthOfWord(t.text, settings) == month) {
            monthSeen = true;
            continue;
        }
        if (IsDayName(t.text, settings) || t.text.size() <= 2)
            continue; // weekday names, "de", "of", ordinal endings like "th"
        return std::nullopt;
    }
    // A missing day defaults to 1 and a missing year to the current year. One number is the day if
    // it has at most two digits and lies in 1..31, otherwise the year, so "Jan 2010" gives
    // 2010-01-01. With two numbers, the first is the year if it has more than two digits or
    // exceeds 31, so "2010 Jan 5" and "Jan 5, 2010" both give 2010-01-05. Three or more numbers
    // fail.
    int day = 1, year = CurrentYear();
    int yearLength = 4;
    if (numbers.size() == 1) {
        if (numbers[0].second <= 2 && numbers[0].first >= 1 && numbers[0].first <= 31)
            day = numbers[0].first;
        else
            year = numbers[0].first, yearLength = numbers[0].second;
    } else if (numbers.size() == 2) {
        const bool firstIsYear = numbers[0].second > 2 || numbers[0].first > 31;
        const auto& y = firstIsYear ? numbers[0] : numbers[1];
        const auto& d = firstIsYear ? numbers[1] : numbers[0];
        day = d.first;
        year = y.first;
        yearLength = y.second;
    } else if (!numbers.empty()) {
        return std::nullopt;
    }
    // "5 Jan 10" takes 5 as the day and expands 10 through the century window.
    if (yearLength <= 2)
        year = ExpandTwoDigitYear(year, settings);
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, *month))
        return std::nullopt;
    const double date = EncodeDate(year, *month, day);
    // A time found among the tokens is joined to the date by the same rule as CombineDateTime.
    return time ? CombineDateTime(date, *time) : date;
}

} // namespace rtl
