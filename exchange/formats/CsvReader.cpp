#include "exchange/formats/CsvReader.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"

#include <algorithm>
#include <cmath>

namespace ExportUtils {

std::u16string UnquoteCsvField(std::u16string_view field)
{
    // Only a quote that begins the field, after any blanks, opens the quoting; the
    // blanks before it go with the delimiter (", \"ACME, INC\""). Anywhere else a
    // quote is a character of the text ("TV 55\" SAMSUNG", "John \"JJ\" Smith").
    const size_t opening = field.find_first_not_of(u' ');
    if (opening == std::u16string_view::npos || field[opening] != u'"')
        return std::u16string(field);
    field.remove_prefix(opening);
    // Inside the quotes a quote written twice is one quote and a single one closes
    // them; what follows the closing quote is text as it stands ("ab"c is abc).
    std::u16string out;
    out.reserve(field.size());
    size_t i = 1;
    for (; i < field.size(); ++i) {
        if (field[i] != u'"') {
            out += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == u'"') {
            out += u'"';
            ++i;
        } else {
            break;
        }
    }
    if (i < field.size())
        out.append(field.substr(i + 1));
    return out;
}

bool TCsvRowReader::ReadLine(TLine& line, TImportReport& report)
{
    if (!lines_.Next(line.text, report))
        return false;
    line.number = lines_.LineNumber();
    line.lineBreak = lines_.LastBreak();
    return true;
}

bool TCsvRowReader::Fetch(TLine& line, TImportReport& report)
{
    if (ahead_.empty())
        return ReadLine(line, report);
    line.text.swap(ahead_.front().text);
    line.number = ahead_.front().number;
    line.lineBreak = ahead_.front().lineBreak;
    ahead_.pop_front();
    return true;
}

bool TCsvRowReader::Step(TFieldState& state, char16_t c) const
{
    switch (state) {
    case TFieldState::Start:
        if (c == u'"') {
            state = TFieldState::Quoted;
            return false;
        }
        if (c == delimiter_)
            return true;
        // Blanks after the delimiter keep the field's start: a file that writes
        // ", " between its fields still quotes them.
        if (c != u' ')
            state = TFieldState::Unquoted;
        return false;
    case TFieldState::Unquoted: break;
    case TFieldState::Quoted:
        if (c == u'"')
            state = TFieldState::QuoteInQuoted;
        return false;
    case TFieldState::QuoteInQuoted:
        if (c == u'"') {
            state = TFieldState::Quoted; // a quote written twice
            return false;
        }
        if (c != delimiter_)
            state = TFieldState::Unquoted; // text after the closing quote
        break;
    }
    if (c != delimiter_)
        return false;
    state = TFieldState::Start;
    return true;
}

size_t TCsvRowReader::LinesThatClose(TImportReport& report)
{
    // Read ahead, and kept for the rows after, until the quotes close at the end of
    // a line; a text that keeps them open that long is no quoted field.
    constexpr size_t kLookahead = size_t(1) << 20;
    TFieldState state = TFieldState::Quoted;
    size_t units = 0;
    for (size_t k = 0;; ++k) {
        if (k == ahead_.size()) {
            TLine line;
            if (!ReadLine(line, report))
                return 0;
            ahead_.push_back(std::move(line));
        }
        const TLine& line = ahead_[k];
        for (char16_t c : line.text)
            Step(state, c);
        if (state != TFieldState::Quoted)
            return k + 1;
        units += line.text.size() + 2;
        if (units > kLookahead || line.lineBreak.empty())
            return 0;
    }
}

bool TCsvRowReader::Next(CsvRow& row, TImportReport& report)
{
    row.clear();
    // An empty line gives no row.
    do {
        if (!Fetch(line_, report))
            return false;
    } while (line_.text.empty());
    text_.swap(line_.text); // the buffers are used again, line after line
    rowLine_ = line_.number;
    std::u16string_view lineBreak = line_.lineBreak;

    // A quote opens the quoting only where a field begins (after any blanks); there
    // the delimiter ends the field only outside the quotes, so that a quoted field may
    // begin or end with the delimiter (",c"). In a field that begins otherwise a quote
    // is text and the delimiter ends it.
    TFieldState state = TFieldState::Start;
    size_t fieldStart = 0;
    size_t i = 0;
    for (;;) {
        for (; i < text_.size(); ++i) {
            if (Step(state, text_[i])) {
                row.push_back(UnquoteCsvField(std::u16string_view(text_).substr(fieldStart, i - fieldStart)));
                fieldStart = i + 1;
            }
        }
        // A quoted field that is still open at the end of a line takes in the lines
        // after it, with the line breaks the file wrote, where they close it.
        // Quotes that nothing closes (a slip of the writer) take in no line.
        if (state == TFieldState::Quoted && !lineBreak.empty()) {
            const size_t join = LinesThatClose(report);
            size_t joined = 0;
            for (; joined < join && Fetch(line_, report); ++joined) {
                text_ += lineBreak;
                text_ += line_.text;
                lineBreak = line_.lineBreak;
            }
            if (joined > 0)
                continue;
        }
        break;
    }
    if (state == TFieldState::Quoted)
        report.Problem(rowLine_, u"A quoted field is not closed; it runs to the end of its line.");
    row.push_back(UnquoteCsvField(std::u16string_view(text_).substr(fieldStart)));
    NameLongFields(row, report);
    return true;
}

void TCsvRowReader::NameLongFields(const CsvRow& row, TImportReport& report) const
{
    // Longer than any field a statement holds (and than Python's csv module takes
    // by default): most likely text that is no field, such as quotes gone astray.
    constexpr size_t kLongField = size_t(128) * 1024;
    size_t longest = 0;
    for (const std::u16string& field : row)
        longest = std::max(longest, field.size());
    if (longest > kLongField)
        report.Problem(rowLine_, rtl::FillMarks(Translate(19074, u"A field of the row that begins here is %1 "
                                                                 u"characters long, longer than 128 KiB; it is read "
                                                                 u"as it stands."),
                                                {rtl::UIntToText(longest)}));
}

namespace {

bool ReadRows(const TTextSource& source, char16_t delimiter, int encoding, CsvRows& rows, uint32_t& columnCount,
              TImportReport& report, std::vector<uint32_t>* rowLines, size_t maxRows)
{
    columnCount = 0;
    TCsvRowReader reader(delimiter);
    if (!reader.Open(source, encoding, report))
        return false;
    rows.clear();
    if (rowLines)
        rowLines->clear();
    CsvRow row;
    while ((maxRows == 0 || rows.size() < maxRows) && reader.Next(row, report)) {
        columnCount = std::max(columnCount, static_cast<uint32_t>(row.size()));
        rows.push_back(std::move(row));
        if (rowLines)
            rowLines->push_back(reader.RowLine());
    }
    return true;
}

} // namespace

bool ReadCsvFile(const std::u16string& path, char16_t delimiter, int encoding, CsvRows& rows,
                 uint32_t& columnCount, TImportReport& report, std::vector<uint32_t>* rowLines, size_t maxRows)
{
    return ReadRows(TTextSource::File(path), delimiter, encoding, rows, columnCount, report, rowLines, maxRows);
}

bool ReadCsvBytes(const uint8_t* data, size_t size, char16_t delimiter, int encoding, CsvRows& rows,
                  uint32_t& columnCount, TImportReport& report, std::vector<uint32_t>* rowLines, size_t maxRows)
{
    return ReadRows(TTextSource::Bytes(data, size), delimiter, encoding, rows, columnCount, report, rowLines,
                    maxRows);
}

namespace {

constexpr size_t kLayoutRows = 20;
constexpr size_t kLayoutBytes = 64 * 1024;

// The first rows of the bytes with the delimiter; a last row that the end of the
// bytes may have cut short is left out.
CsvRows SampleRows(const uint8_t* data, size_t size, bool complete, int encoding, char16_t delimiter)
{
    TCsvRowReader reader(delimiter);
    TImportReport ignored;
    reader.Open(TTextSource::Bytes(data, size), encoding, ignored);
    CsvRows rows;
    CsvRow row;
    while (rows.size() <= kLayoutRows && reader.Next(row, ignored))
        rows.push_back(std::move(row));
    if (rows.size() > kLayoutRows)
        rows.pop_back(); // the bytes went on after the rows looked at
    else if (!complete && !rows.empty())
        rows.pop_back();
    return rows;
}

bool SplitsEvenly(const CsvRows& rows)
{
    if (rows.empty() || rows.front().size() < 2)
        return false;
    return std::all_of(rows.begin(), rows.end(), [&](const CsvRow& r) { return r.size() == rows.front().size(); });
}

bool HoldsDateOrAmount(const CsvRow& row)
{
    return std::any_of(row.begin(), row.end(), [](const std::u16string& f) { return LooksLikeDateOrAmount(f); });
}

} // namespace

bool LooksLikeDateOrAmount(std::u16string_view field)
{
    field = rtl::TrimControl(field);
    bool digit = false;
    for (char16_t c : field) {
        if (rtl::IsAsciiDigit(c)) {
            digit = true;
            continue;
        }
        if (!IsCurrencySign(c) && std::u16string_view(u" .,:/-+()'\u00A0\u202F\u2019\u2212").find(c) == std::u16string_view::npos)
            return false;
    }
    return digit;
}

TCsvLayout ProposeCsvLayout(const uint8_t* data, size_t size, bool complete, int encoding,
                            std::u16string_view candidates, char16_t knownDelimiter)
{
    TCsvLayout layout;
    CsvRows rows;
    if (knownDelimiter != 0) {
        layout.delimiter = knownDelimiter;
        rows = SampleRows(data, size, complete, encoding, knownDelimiter);
    } else {
        for (char16_t d : candidates) {
            rows = SampleRows(data, size, complete, encoding, d);
            if (SplitsEvenly(rows)) {
                layout.delimiter = d;
                break;
            }
        }
        if (layout.delimiter == 0)
            return layout;
    }
    if (rows.size() >= 2 && !HoldsDateOrAmount(rows.front()) &&
        std::any_of(rows.begin() + 1, rows.end(), HoldsDateOrAmount))
        layout.firstRow = 2;
    return layout;
}

TCsvLayout ProposeCsvLayout(const std::u16string& path, int encoding, std::u16string_view candidates,
                            char16_t knownDelimiter)
{
    std::vector<uint8_t> bytes;
    bool whole = false;
    TImportReport ignored;
    if (!ReadFileStart(path, kLayoutBytes, bytes, whole, ignored))
        return {};
    return ProposeCsvLayout(bytes.data(), bytes.size(), whole, encoding, candidates, knownDelimiter);
}

namespace {

// The columns of numbers: the flag that tells the file gave one, and its value.
struct TNumberColumn {
    int32_t id;
    uint8_t ImportTransactionInfo::*given;
    double ImportTransactionInfo::*value;
};

const TNumberColumn* NumberColumn(int32_t type)
{
    using R = ImportTransactionInfo;
    static constexpr TNumberColumn kColumns[] = {
        {ccAmount, &R::HasAmount, &R::Amount},       {ccDebit, &R::HasDebit, &R::Debit},
        {ccCredit, &R::HasCredit, &R::Credit},       {ccPrice, &R::HasPrice, &R::Price},
        {ccQuantity, &R::HasQuantity, &R::Quantity}, {ccTax, &R::HasTax, &R::Tax},
        {ccAmountWoTax, &R::HasAmountWoTax, &R::AmountWoTax},
    };
    for (const TNumberColumn& c : kColumns)
        if (c.id == type)
            return &c;
    return nullptr;
}

} // namespace

TCsvMapper::TCsvMapper(TCsvMapping mapping)
    : mapping_(std::move(mapping)), dates_(mapping_.dateFormat, rtl::UserFormatSettings()),
      times_(mapping_.timeFormat, rtl::UserFormatSettings()), amounts_(mapping_.decimalSeparator),
      carriedDate_(TodayDateTime()),
      dateColumn_(std::find(mapping_.columnTypes.begin(), mapping_.columnTypes.end(), ccDate) !=
                  mapping_.columnTypes.end())
{
    // The columns that give a row its money: the amount, debit, credit and amount
    // without tax; a price where none of them is read (the amount is then the
    // price times the quantity).
    for (int pass = 0; pass < 2 && moneyColumns_.empty(); ++pass)
        for (size_t k = 0; k < mapping_.columnTypes.size(); ++k) {
            const int32_t type = mapping_.columnTypes[k];
            if (pass == 0 ? (type == ccAmount || type == ccDebit || type == ccCredit || type == ccAmountWoTax)
                          : type == ccPrice)
                moneyColumns_.push_back(k);
        }
}

void TCsvMapper::Survey(const CsvRow& row, uint32_t rowNumber)
{
    if (rowNumber < mapping_.firstRow)
        return;
    const size_t count = std::min(row.size(), mapping_.columnTypes.size());
    for (size_t k = 0; k < count && !amounts_.OtherMarkSeen(); ++k)
        if (NumberColumn(mapping_.columnTypes[k]))
            if (const std::u16string_view field = rtl::TrimControl(row[k]); !field.empty())
                amounts_.Survey(field);
}

void TCsvMapper::Survey(const CsvRows& rows)
{
    for (size_t i = 0; i < rows.size() && !SurveyDone(); ++i)
        Survey(rows[i], static_cast<uint32_t>(i + 1));
}

bool TCsvMapper::AmountsEmpty(const CsvRow& row) const
{
    if (moneyColumns_.empty())
        return false;
    for (size_t k : moneyColumns_)
        if (k < row.size() && !rtl::TrimControl(row[k]).empty())
            return false;
    return true;
}

bool TCsvMapper::Map(const CsvRow& row, uint32_t rowNumber, uint32_t line, ImportTransactionInfo& out,
                     TImportReport& report)
{
    if (rowNumber < mapping_.firstRow)
        return false;
    ImportTransactionInfo r = ImportTransactionInfo::Start();
    r.Date = carriedDate_;
    r.DateUnread = carriedDateUnread_ ? 1 : 0;
    r.Line = line;
    bool used = false;
    bool dateGiven = false;
    bool dateRead = false, amountRead = false; // as written, in this row
    const size_t count = std::min(row.size(), mapping_.columnTypes.size());
    for (size_t k = 0; k < count; ++k) {
        const int32_t type = mapping_.columnTypes[k];
        const std::u16string_view field = rtl::TrimControl(row[k]);
        if (field.empty() && type != ccCustomFlag && type != ccStatus)
            continue;
        used = true;
        if (const TNumberColumn* number = NumberColumn(type)) {
            r.*number->given = 1;
            const std::optional<double> read = amounts_.Read(field, line, report);
            if (!read)
                r.AmountUnread = 1;
            const double value = read.value_or(0.0);
            r.*number->value = type == ccPrice ? std::abs(value) : value; // a price is kept without sign
            amountRead = amountRead || (read && type != ccQuantity);
            continue;
        }
        switch (type) {
        case ccName: r.Name = field; break;
        case ccComment: r.Comment = field; break;
        case ccDate:
            dateGiven = true;
            carriedDateMissing_ = false;
            if (std::optional<double> date = dates_.Read(std::u16string(field))) {
                r.Date = *date;
                dateRead = true;
            } else {
                r.Date = TodayDateTime();
                dateRead = false;
                report.BadDate(line, field);
            }
            r.DateUnread = dateRead ? 0 : 1;
            carriedDate_ = r.Date;
            carriedDateUnread_ = !dateRead;
            break;
        case ccCategory:
            if (r.Category.empty())
                r.Category = field;
            else
                r.Category += u":" + std::u16string(field);
            break;
        case ccFamilyMember: r.Member = field; break;
        case ccPayee: r.Payee = field; break;
        case ccProject: r.Project = field; break;
        case ccTags: {
            size_t start = 0;
            for (;;) {
                const size_t brk = field.find_first_of(u"\r\n", start);
                r.Tags.emplace_back(field.substr(start, brk == std::u16string_view::npos ? brk : brk - start));
                if (brk == std::u16string_view::npos)
                    break;
                start = brk + 1;
                if (field[brk] == u'\r' && start < field.size() && field[start] == u'\n')
                    ++start;
            }
            break;
        }
        case ccAccount:
            if (r.Account.empty()) {
                r.Account = field;
            } else {
                r.WithdrawAccount = std::move(r.Account);
                r.TargetAccount = field;
                r.Account.clear();
            }
            break;
        case ccWithdrawAccount: r.WithdrawAccount = field; break;
        case ccTargetAccount: r.TargetAccount = field; break;
        case ccCustom1: r.Custom1 = field; break;
        case ccCustomFlag: r.CustomFlag = field.empty() ? 0 : 1; break;
        case ccCustom2: r.Custom2 = field; break;
        case ccStatus: {
            const std::u16string upper = rtl::ToUpper(field);
            r.Status = field.empty() ? 0 : (upper == u"R" || upper == u"X") ? 2 : 1;
            break;
        }
        case ccTime:
            if (std::optional<double> time = times_.Read(std::u16string(field))) {
                r.TimeMs = static_cast<int32_t>(kelbo::ADate::MsOfDay(*time));
            } else {
                r.TimeMs = 0;
                report.BadTime(line, field);
            }
            break;
        default: break; // balance, percentage and the export-only columns read nothing
        }
    }
    if (!used)
        return false;
    if (r.DateUnread && !dateGiven)
        report.Problem(line, u"The row takes the date of a row above it, which cannot be read; today's date is used "
                             u"and the row is not ticked.");
    // A row without any amount is no transaction of 0 (where debit and credit
    // have a column each, one of them is empty by design: the other counts).
    if (AmountsEmpty(row)) {
        report.Problem(line, u"The row gives no amount; 0 is used and the row is not ticked.");
        r.AmountUnread = 1;
    }
    r.NothingRead = !dateRead && !amountRead;
    // Today stands in for a date the file never gave. A row of which nothing was
    // read is no transaction anyway.
    if (carriedDateMissing_ && !r.NothingRead) {
        r.DateMissing = 1;
        if (dateColumn_) {
            report.Problem(line, Translate(19054, u"The row gives no date, nor does any row above it; today's date "
                                                  u"is used and the row is not ticked."));
        } else if (!noDateColumnNamed_) {
            noDateColumnNamed_ = true;
            report.Problem(0, Translate(19055, u"No column is read as the date; today's date is used for every row, "
                                               u"and the rows are not ticked."));
        }
    }
    // Nor is 0 an amount of a mapping without an amount column (an empty amount
    // cell is named above).
    if (moneyColumns_.empty() && !r.NothingRead) {
        r.AmountMissing = 1;
        if (!noAmountColumnNamed_) {
            noAmountColumnNamed_ = true;
            report.Problem(0, Translate(19058, u"No column is read as the amount; 0 is used for every row, and the "
                                               u"rows are not ticked."));
        }
    }
    out = std::move(r);
    return true;
}

bool CsvRowsToImportInfo(const CsvRows& rows, const std::vector<int32_t>& columnTypes, uint32_t firstRow,
                         const std::u16string& dateFormat, const std::u16string& timeFormat,
                         char16_t decimalSeparator, ImportRecords& records, TImportReport& report,
                         const std::vector<uint32_t>* rowLines)
{
    if (columnTypes.empty() || rows.empty())
        return false;
    records.clear();
    TCsvMapper mapper({columnTypes, firstRow, dateFormat, timeFormat, decimalSeparator});
    mapper.Survey(rows);
    ImportTransactionInfo record;
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t number = static_cast<uint32_t>(i + 1);
        const uint32_t line = rowLines && i < rowLines->size() ? (*rowLines)[i] : number;
        if (mapper.Map(rows[i], number, line, record, report))
            records.push_back(std::move(record));
    }
    return true;
}

namespace {

bool ImportRows(const TTextSource& source, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                const RecordSink& sink, TImportReport& report)
{
    if (mapping.columnTypes.empty())
        return false;
    TCsvRowReader reader(delimiter);
    if (!reader.Open(source, encoding, report))
        return false;
    TCsvMapper mapper(mapping);
    CsvRow row;
    {
        // The numbers are looked at once before any record is handed over: a
        // record read before the file shows its decimal mark could not be taken back.
        TCsvRowReader ahead(delimiter);
        TImportReport ignored;
        if (ahead.Open(source, encoding, ignored))
            for (uint32_t n = 1; !mapper.SurveyDone() && ahead.Next(row, ignored); ++n)
                mapper.Survey(row, n);
    }
    ImportTransactionInfo record;
    uint32_t number = 0;
    while (reader.Next(row, report)) {
        ++number;
        if (mapper.Map(row, number, reader.RowLine(), record, report))
            sink(std::move(record));
    }
    return number > 0;
}

} // namespace

bool ImportCsvFile(const std::u16string& path, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                   const RecordSink& sink, TImportReport& report)
{
    return ImportRows(TTextSource::File(path), delimiter, encoding, mapping, sink, report);
}

bool ImportCsvBytes(const uint8_t* data, size_t size, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                    const RecordSink& sink, TImportReport& report)
{
    return ImportRows(TTextSource::Bytes(data, size), delimiter, encoding, mapping, sink, report);
}

bool ImportCsvFile(const std::u16string& path, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                   ImportRecords& records, TImportReport& report)
{
    if (mapping.columnTypes.empty())
        return false;
    return CollectRecords(records, report, [&](const RecordSink& sink) {
        return ImportCsvFile(path, delimiter, encoding, mapping, sink, report);
    });
}

bool ImportCsvBytes(const uint8_t* data, size_t size, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                    ImportRecords& records, TImportReport& report)
{
    if (mapping.columnTypes.empty())
        return false;
    return CollectRecords(records, report, [&](const RecordSink& sink) {
        return ImportCsvBytes(data, size, delimiter, encoding, mapping, sink, report);
    });
}

} // namespace ExportUtils
