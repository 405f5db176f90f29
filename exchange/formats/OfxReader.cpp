#include "exchange/formats/OfxReader.h"
#include "exchange/formats/TextLines.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/Text.h"

namespace ExportUtils {
namespace {

// Whether the piece (its first "<" left off) is the tag (given without "<").
bool IsTag(std::u16string_view body, std::u16string_view tag, std::u16string_view& value)
{
    if (body.substr(0, tag.size()) != tag)
        return false;
    value = rtl::TrimControl(body.substr(tag.size()));
    return true;
}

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
        if (open_)
            LeaveOpenTransaction();
    }

private:
    // A line is cut into pieces of one tag each, at every "<".
    void ScanLine(std::u16string_view rest)
    {
        rest = rtl::TrimControl(rest);
        while (!rest.empty() && !finished_) {
            std::u16string_view text = rest;
            if (text.front() == u'<')
                text.remove_prefix(1);
            const size_t next = text.find(u'<');
            if (next == std::u16string_view::npos) {
                Piece(text);
                rest = {};
            } else {
                Piece(text.substr(0, next));
                rest = rtl::TrimControl(text.substr(next));
            }
        }
    }

    void Piece(std::u16string_view body)
    {
        std::u16string_view value;
        if (IsTag(body, u"BANKTRANLIST>", value)) {
            if (afterList_) {
                report_.Problem(lineNumber_, u"A further transaction list is not read; only the first statement "
                                             u"of a file is imported.");
                finished_ = true;
                return;
            }
            inside_ = true;
            return;
        }
        if (afterList_)
            return;
        if (IsTag(body, u"/BANKTRANLIST>", value)) {
            if (open_)
                LeaveOpenTransaction();
            inside_ = false;
            afterList_ = true; // only looks for a further list from here on
            return;
        }
        if (!inside_)
            return;
        if (IsTag(body, u"STMTTRN>", value)) {
            if (open_)
                LeaveOpenTransaction();
            record_ = ImportTransactionInfo::Start();
            record_.Line = lineNumber_;
            open_ = true;
        } else if (IsTag(body, u"/STMTTRN>", value)) {
            if (open_)
                sink_(std::move(record_)); // the next transaction starts afresh
            else
                report_.Problem(lineNumber_, u"A transaction ends here that did not begin; it is ignored.");
            open_ = false;
        } else if (IsTag(body, u"DTPOSTED>", value) || IsTag(body, u"DTUSER>", value)) {
            if (std::optional<double> date = TryParseOfxDate(value)) {
                record_.Date = *date;
            } else {
                record_.Date = TodayDateTime();
                report_.BadDate(lineNumber_, value);
            }
        } else if (IsTag(body, u"TRNAMT>", value)) {
            std::optional<double> amount = ReadImportAmount(value, separator_);
            if (!amount)
                report_.BadAmount(lineNumber_, value);
            record_.Amount = amount.value_or(0.0);
            record_.Kind = record_.Amount >= 0 ? ikIncome : ikExpense;
        } else if (IsTag(body, u"NAME>", value)) {
            record_.Payee = value;
        } else if (IsTag(body, u"MEMO>", value)) {
            record_.Name = value;
        } else if (IsTag(body, u"FITID>", value)) {
            record_.TransactionId = value;
        } else if (IsTag(body, u"CHECKNUM>", value)) {
            record_.Number = value;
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
    uint32_t lineNumber_ = 0;
    bool inside_ = false;
    bool afterList_ = false;
    bool open_ = false;
    bool finished_ = false;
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
    TOfxScanner(separator, sink, report).Run(lines);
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
