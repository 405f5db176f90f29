#include "exchange/formats/OfxReader.h"
#include "exchange/formats/TextLines.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"

#include <algorithm>

namespace ExportUtils {
namespace {

// Whether the piece's head (its first "<" left off) begins with the tag (given
// without "<"); the rest of the head is then where its value begins.
bool IsTag(std::u16string_view head, std::u16string_view tag, std::u16string_view& rest)
{
    if (head.substr(0, tag.size()) != tag)
        return false;
    rest = head.substr(tag.size());
    return true;
}

constexpr std::u16string_view kCdataOpen = u"<![CDATA[";
constexpr std::u16string_view kCdataClose = u"]]>";

// The character a reference names, written at `at` ("&amp;", "&#38;", "&#x26;"),
// and the length of the reference; nullopt for an unknown or malformed one, or
// one of a code point that no text may hold (0, a surrogate, beyond U+10FFFF).
std::optional<char32_t> ReadReference(std::u16string_view text, size_t at, size_t& length)
{
    const size_t end = text.find(u';', at);
    if (end == std::u16string_view::npos || end - at > 32)
        return std::nullopt;
    const std::u16string_view name = text.substr(at + 1, end - at - 1);
    length = end - at + 1;
    static constexpr std::pair<std::u16string_view, char32_t> kNamed[] = {
        {u"amp", U'&'}, {u"lt", U'<'}, {u"gt", U'>'}, {u"quot", U'"'}, {u"apos", U'\''},
    };
    for (const auto& [entity, c] : kNamed)
        if (name == entity)
            return c;
    if (name.size() < 2 || name[0] != u'#')
        return std::nullopt;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const std::u16string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return std::nullopt;
    char32_t value = 0;
    for (char16_t d : digits) {
        int v = -1;
        if (rtl::IsAsciiDigit(d))
            v = d - u'0';
        else if (hex && d >= u'a' && d <= u'f')
            v = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F')
            v = d - u'A' + 10;
        if (v < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(v);
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return value;
}

} // namespace

std::u16string DecodeOfxText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        std::optional<char32_t> c;
        if (text[i] == u'&')
            c = ReadReference(text, i, length);
        if (!c) {
            out += text[i++];
            continue;
        }
        if (*c < 0x10000) {
            out += static_cast<char16_t>(*c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return out;
}

std::optional<double> ReadOfxAmount(std::u16string_view text, char16_t decimalSeparator)
{
    // OFX writes no thousands separator and lets "." or "," be the decimal mark: a
    // single mark of either kind is the decimal mark whatever the separator chosen.
    const auto dots = std::count(text.begin(), text.end(), u'.');
    const auto commas = std::count(text.begin(), text.end(), u',');
    if (dots + commas == 1) {
        decimalSeparator = dots == 1 ? u'.' : u',';
    } else if (dots > 0 && commas > 0) {
        // Files are written by people too: of both marks the last one is the
        // decimal mark and the others group the thousands ("1.234,56",
        // "1,234.56"). A decimal mark written twice leaves no reading.
        const char16_t last = text[text.find_last_of(u".,")];
        if ((last == u'.' ? dots : commas) != 1)
            return std::nullopt;
        decimalSeparator = last;
    }
    // Otherwise one mark written several times: the chosen separator decides
    // whether it groups ("1,234,567" with ".") or cannot be read.
    return ReadImportAmount(text, decimalSeparator);
}

namespace {

class TOfxScanner {
public:
    TOfxScanner(char16_t separator, const RecordSink& sink, TImportReport& report)
        : separator_(separator), sink_(sink), report_(report)
    {
    }

    void Run(TTextLines& lines)
    {
        std::u16string line;
        while (!finished_ && lines.Next(line, report_)) {
            lineNumber_ = lines.LineNumber();
            ScanLine(line);
        }
        if (inCdata_ && !finished_) {
            report_.Problem(pieceLine_, u"A CDATA section is not closed; it runs to the end of the file.");
            inCdata_ = false;
            Piece();
        }
        if (open_)
            LeaveOpenTransaction();
    }

    // Whether a bank, card or investment statement (or a transaction list) was
    // found.
    bool FoundStatement() const { return statement_; }

private:
    // A line is cut into pieces of one tag each, at every "<" that does not open a
    // CDATA section; a piece ends at the end of its line, unless a CDATA section
    // in it runs on over the lines after it (its line breaks kept as CR LF). A
    // piece is its head (from after its "<" up to the next "<") and the rest of its
    // value: CDATA sections as written, other text with its references decoded.
    void ScanLine(std::u16string_view line)
    {
        std::u16string_view rest;
        if (inCdata_) {
            AddToValue(u"\r\n");
            rest = Cdata(line);
        } else {
            rest = rtl::TrimControl(line);
            if (rest.empty())
                return;
            rest = StartPiece(rest);
        }
        while (!inCdata_ && !finished_) {
            if (OpensCdata(rest)) {
                rest = Cdata(rest.substr(kCdataOpen.size()));
                continue;
            }
            const size_t next = NextBreak(rest);
            AddToValue(DecodeOfxText(rest.substr(0, next)));
            rest = rest.substr(next);
            if (OpensCdata(rest))
                continue;
            Piece();
            rest = rtl::TrimControl(rest);
            if (rest.empty())
                return;
            rest = StartPiece(rest);
        }
    }

    static bool OpensCdata(std::u16string_view text) { return text.substr(0, kCdataOpen.size()) == kCdataOpen; }

    // Where the text of a piece ends: at the next "<", or at the end.
    static size_t NextBreak(std::u16string_view text)
    {
        const size_t at = text.find(u'<');
        return at == std::u16string_view::npos ? text.size() : at;
    }

    // Begins a piece at its "<" (or at the start of a line that has none there);
    // the text after its head.
    std::u16string_view StartPiece(std::u16string_view text)
    {
        if (text.front() == u'<' && !OpensCdata(text))
            text.remove_prefix(1);
        const size_t end = NextBreak(text);
        head_.assign(text.substr(0, end));
        tail_.clear();
        pieceLine_ = lineNumber_;
        return text.substr(end);
    }

    // A value longer than any a statement holds (a CDATA section never closed)
    // is not held whole.
    void AddToValue(std::u16string_view text)
    {
        constexpr size_t kLongestValue = 1 << 16;
        tail_.append(text.substr(0, kLongestValue - std::min(kLongestValue, tail_.size())));
    }

    // Takes the content of a CDATA section up to its end, or all of the text when
    // the section does not end in it; the text after the section.
    std::u16string_view Cdata(std::u16string_view text)
    {
        const size_t close = text.find(kCdataClose);
        inCdata_ = close == std::u16string_view::npos;
        if (inCdata_) {
            AddToValue(text);
            return {};
        }
        AddToValue(text.substr(0, close));
        return text.substr(close + kCdataClose.size());
    }

    // The value of the piece: the rest of its head, references decoded, then its
    // tail, without leading and trailing blanks.
    std::u16string Value(std::u16string_view rest) const
    {
        std::u16string value = DecodeOfxText(rest) + tail_;
        const std::u16string_view trimmed = rtl::TrimControl(value);
        return std::u16string(trimmed);
    }

    void Piece()
    {
        const std::u16string_view head = head_;
        std::u16string_view rest;
        if (IsTag(head, u"INVSTMTRS>", rest)) {
            // The buys, sells and income of a brokerage account, and its cash
            // movements (INVBANKTRAN) too, belong to an investment account, which
            // the import does not keep: named, as nothing of it is read.
            statement_ = true;
            report_.Problem(pieceLine_, u"The investment statement that begins here is left out with all it holds "
                                         u"(buys, sells, income and cash movements): only bank and card statements "
                                         u"are imported.");
            return;
        }
        if (IsTag(head, u"STMTRS>", rest) || IsTag(head, u"CCSTMTRS>", rest)) {
            statement_ = true;
            return;
        }
        if (IsTag(head, u"BANKTRANLIST>", rest)) {
            statement_ = true;
            if (afterList_) {
                report_.Problem(pieceLine_, u"A further transaction list is not read; only the first statement "
                                             u"of a file is imported.");
                finished_ = true;
                return;
            }
            inside_ = true;
            return;
        }
        if (afterList_)
            return;
        if (IsTag(head, u"/BANKTRANLIST>", rest)) {
            if (open_)
                LeaveOpenTransaction();
            inside_ = false;
            afterList_ = true; // only looks for a further list from here on
            return;
        }
        if (!inside_)
            return;
        if (IsTag(head, u"STMTTRN>", rest)) {
            if (open_)
                LeaveOpenTransaction();
            record_ = ImportTransactionInfo::Start();
            record_.Line = pieceLine_;
            open_ = true;
            dateGiven_ = dateRead_ = amountGiven_ = amountRead_ = false;
        } else if (IsTag(head, u"/STMTTRN>", rest)) {
            if (open_) {
                record_.NothingRead = !dateRead_ && !amountRead_;
                record_.DateUnread = dateGiven_ && !dateRead_ ? 1 : 0;
                // Neither DTPOSTED nor DTUSER: today stands in for a day the bank
                // never gave.
                record_.DateMissing = !dateGiven_ && !record_.NothingRead ? 1 : 0;
                if (record_.DateMissing)
                    report_.NoDate(record_.Line);
                // No TRNAMT: 0 stands in for an amount the bank never gave.
                record_.AmountMissing = !amountGiven_ && !record_.NothingRead ? 1 : 0;
                if (record_.AmountMissing)
                    report_.NoAmount(record_.Line);
                sink_(std::move(record_)); // the next transaction starts afresh
            } else {
                report_.Problem(pieceLine_, u"A transaction ends here that did not begin; it is ignored.");
            }
            open_ = false;
        } else if (IsTag(head, u"DTPOSTED>", rest) || IsTag(head, u"DTUSER>", rest)) {
            const std::u16string value = Value(rest);
            const std::optional<double> date = TryParseOfxDate(value);
            dateGiven_ = true;
            dateRead_ = date.has_value(); // the last of the two sets the date
            if (date) {
                record_.Date = *date;
            } else {
                record_.Date = TodayDateTime();
                report_.BadDate(pieceLine_, value);
            }
        } else if (IsTag(head, u"TRNAMT>", rest)) {
            const std::u16string value = Value(rest);
            std::optional<double> amount = ReadOfxAmount(value, separator_);
            amountGiven_ = true;
            amountRead_ = amount.has_value();
            record_.AmountUnread = amountRead_ ? 0 : 1;
            if (!amount)
                report_.BadAmount(pieceLine_, value, separator_);
            record_.Amount = amount.value_or(0.0);
            record_.Kind = record_.Amount >= 0 ? ikIncome : ikExpense;
        } else if (IsTag(head, u"NAME>", rest)) {
            record_.Payee = Value(rest);
        } else if (IsTag(head, u"MEMO>", rest)) {
            record_.Name = Value(rest);
        } else if (IsTag(head, u"FITID>", rest)) {
            record_.TransactionId = Value(rest);
        } else if (IsTag(head, u"CHECKNUM>", rest)) {
            record_.Number = Value(rest);
        }
    }

    void LeaveOpenTransaction()
    {
        report_.Problem(record_.Line, u"The transaction that begins here is not closed; it is left out.");
        open_ = false;
    }

    char16_t separator_;
    const RecordSink& sink_;
    TImportReport& report_;
    ImportTransactionInfo record_ = ImportTransactionInfo::Start();
    std::u16string head_; // the piece being read
    std::u16string tail_;
    bool inCdata_ = false;
    uint32_t pieceLine_ = 0;
    uint32_t lineNumber_ = 0;
    bool inside_ = false;
    bool afterList_ = false;
    bool open_ = false;
    bool finished_ = false;
    bool statement_ = false;
    bool dateGiven_ = false;  // of the open transaction
    bool dateRead_ = false;   // ... as written
    bool amountGiven_ = false; // a TRNAMT
    bool amountRead_ = false;  // ... as written
};

} // namespace

std::optional<double> TryParseOfxDate(std::u16string_view text)
{
    if (text.size() < 8)
        return std::nullopt;
    int fields[3] = {0, 0, 0};
    static constexpr int kWidths[3] = {4, 2, 2};
    size_t at = 0;
    for (int f = 0; f < 3; ++f) {
        for (int k = 0; k < kWidths[f]; ++k, ++at) {
            if (!rtl::IsAsciiDigit(text[at]))
                return std::nullopt;
            fields[f] = fields[f] * 10 + (text[at] - u'0');
        }
    }
    const int year = fields[0], month = fields[1], day = fields[2];
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > rtl::DaysInMonth(year, month))
        return std::nullopt;
    return rtl::EncodeDate(year, month, day);
}

double ParseOfxDate(std::u16string_view text) { return TryParseOfxDate(text).value_or(TodayDateTime()); }

namespace {

bool ReadOfx(const TTextSource& source, char16_t separator, int encoding, const RecordSink& sink,
             TImportReport& report)
{
    TTextLines lines;
    if (!source.Open(lines, encoding, report))
        return false;
    TOfxScanner scanner(separator, sink, report);
    scanner.Run(lines);
    if (!scanner.FoundStatement()) {
        // Text of another kind, or a reply without a statement: rather than an
        // empty import without a word.
        report.error = Translate(19051, u"No OFX statement was found in the file: nothing was imported.");
        return false;
    }
    return true;
}

} // namespace

bool ReadOfxFile(const std::u16string& path, char16_t decimalSeparator, int encoding, const RecordSink& sink,
                 TImportReport& report)
{
    return ReadOfx(TTextSource::File(path), decimalSeparator, encoding, sink, report);
}

bool ReadOfxBytes(const uint8_t* data, size_t size, char16_t decimalSeparator, int encoding, const RecordSink& sink,
                  TImportReport& report)
{
    return ReadOfx(TTextSource::Bytes(data, size), decimalSeparator, encoding, sink, report);
}

bool ReadOfxFile(const std::u16string& path, char16_t decimalSeparator, int encoding, ImportRecords& records,
                 TImportReport& report)
{
    return CollectRecords(records, report, [&](const RecordSink& sink) {
        return ReadOfxFile(path, decimalSeparator, encoding, sink, report);
    });
}

bool ReadOfxBytes(const uint8_t* data, size_t size, char16_t decimalSeparator, int encoding,
                  ImportRecords& records, TImportReport& report)
{
    return CollectRecords(records, report, [&](const RecordSink& sink) {
        return ReadOfxBytes(data, size, decimalSeparator, encoding, sink, report);
    });
}

} // namespace ExportUtils
