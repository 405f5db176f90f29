#pragma once
// The reader of delimited text files (CSV and text) and the mapping of their rows
// to import records by column types (transaction column ids).
#include "exchange/formats/ImportRecord.h"
#include "exchange/formats/TextLines.h"
#include "exchange/formats/TransactionColumns.h"
#include "services/Parsing.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ExportUtils {

using CsvRow = std::vector<std::u16string>;
using CsvRows = std::vector<CsvRow>;

// One field without its quoting, as a field cut by TCsvRowReader: a field that
// begins with a quote, after any blanks (which are dropped), loses the quotes around
// its text, a quote written twice inside them is one quote, and text after the
// closing quote is kept ("ab"c is abc); a field that begins otherwise is its text,
// quotes and all (TV 55" wide).
std::u16string UnquoteCsvField(std::u16string_view field);

// The rows of a delimited file one by one, read as Python's csv module reads them:
// a quote opens the quoting only as the first character of a field; elsewhere it is
// text and the delimiter ends the field. A quoted field may hold delimiters (also at
// its start or end) and line breaks (kept as the file wrote them). Unlike that
// module, a quote after blanks at a field's start opens the quoting too, the blanks
// dropped (a, "ACME, INC" is a and ACME, INC, as files that write ", " between
// their fields mean it);
// empty lines give no row; quotes left open at the end of a line that no later line
// closes take in no line: the field runs to the end of its line, named in the
// report; a NUL is a character of its field (named once, TTextLines); and a field
// longer than 128 KiB is read whole, named at its row.
class TCsvRowReader {
public:
    explicit TCsvRowReader(char16_t delimiter) : delimiter_(delimiter) {}
    // False, with the reason in the report, when a file cannot be opened.
    bool Open(const TTextSource& source, int encoding, TImportReport& report)
    {
        return source.Open(lines_, encoding, report);
    }
    // The next row; false after the last.
    bool Next(CsvRow& row, TImportReport& report);
    // The file line where the row last given begins.
    uint32_t RowLine() const { return rowLine_; }

private:
    struct TLine {
        std::u16string text;
        uint32_t number = 0;
        std::u16string_view lineBreak; // as TTextLines::LastBreak
    };
    // The next line of the file, past the lines read ahead.
    bool ReadLine(TLine& line, TImportReport& report);
    // The next line, from the lines read ahead first.
    bool Fetch(TLine& line, TImportReport& report);
    // How many lines after the row's last one close the quotes it leaves open at
    // the end of a line; 0 when none does (the lines stay read ahead).
    size_t LinesThatClose(TImportReport& report);
    // Where a field is while its characters are read.
    enum class TFieldState : uint8_t { Start, Unquoted, Quoted, QuoteInQuoted };
    // Takes one character of the field; true when it is the delimiter that ends it.
    bool Step(TFieldState& state, char16_t c) const;
    // Names a row that holds a field longer than 128 KiB.
    void NameLongFields(const CsvRow& row, TImportReport& report) const;

    TTextLines lines_;
    char16_t delimiter_;
    uint32_t rowLine_ = 0;
    std::u16string text_;
    TLine line_;              // the line read last
    std::deque<TLine> ahead_; // lines read ahead of the row being read
};

// Reads every row of the file (at most maxRows when not 0, for a preview) and the
// largest number of fields of a row. False when there is no file (rows untouched,
// report.missing) or it cannot be opened (report.error). rowLines, when given,
// receives the file line where each row begins.
bool ReadCsvFile(const std::u16string& path, char16_t delimiter, int encoding, CsvRows& rows,
                 uint32_t& columnCount, TImportReport& report, std::vector<uint32_t>* rowLines = nullptr,
                 size_t maxRows = 0);
bool ReadCsvBytes(const uint8_t* data, size_t size, char16_t delimiter, int encoding, CsvRows& rows,
                  uint32_t& columnCount, TImportReport& report, std::vector<uint32_t>* rowLines = nullptr,
                  size_t maxRows = 0);

// The delimiters the import offers, in the order it lists them.
inline constexpr std::u16string_view kCsvDelimiters = u"\t;,";

// What the start of a delimited file suggests for reading it, for a file that no
// stored choice is known for. The delimiter: the first of the candidates that
// splits the first non-empty lines (up to 20 rows) into the same number of
// fields, more than one, quotes respected; 0 when none does. The first row: 2
// when the first row holds no date or amount in any field while a later one of
// those rows does (a header of column names), else 1.
struct TCsvLayout {
    char16_t delimiter = 0;
    uint32_t firstRow = 1;
};
// `complete`: the bytes are the whole file (else their last line may be cut short
// and is not looked at). A known delimiter (not 0) is kept and only the first row
// is proposed.
TCsvLayout ProposeCsvLayout(const uint8_t* data, size_t size, bool complete, int encoding,
                            std::u16string_view candidates, char16_t knownDelimiter = 0);
// The same from the start of the file; {0, 1} when it cannot be read.
TCsvLayout ProposeCsvLayout(const std::u16string& path, int encoding, std::u16string_view candidates,
                            char16_t knownDelimiter = 0);
// Whether a field is written as a date, a time or an amount: digits with the
// separators, signs, brackets and currency signs they are written with, and no
// letter.
bool LooksLikeDateOrAmount(std::u16string_view field);

// How rows become records.
struct TCsvMapping {
    std::vector<int32_t> columnTypes; // one per column; -1 not read
    uint32_t firstRow = 1;             // rows counted from 1; 0 and 1 take every row
    std::u16string dateFormat = u"dd/MM/yy";
    std::u16string timeFormat = u"HH:mm";
    char16_t decimalSeparator = u'.';
};

// Maps rows one at a time, carrying the date of a row into the rows after it. The
// numbers of every row are surveyed first (TImportAmounts), then the rows mapped.
// A row dated today for want of a date (an empty date cell below no dated row, or
// no date column at all) is marked DateMissing and named: each row, or once for
// the file when no column is read as the date. The rows of a mapping without an
// amount column (amount, debit, credit, amount without tax or price) are marked
// AmountMissing, named once for the file.
class TCsvMapper {
public:
    explicit TCsvMapper(TCsvMapping mapping);
    // Notes the numbers that Map will read of the row numbered rowNumber, before
    // any row is mapped.
    void Survey(const CsvRow& row, uint32_t rowNumber);
    // The same for all the rows, numbered from 1.
    void Survey(const CsvRows& rows);
    // Whether the survey has seen all it needs (the rest of the rows may be left).
    bool SurveyDone() const { return amounts_.OtherMarkSeen(); }
    // The record of the row numbered rowNumber (from 1) that begins at the file
    // line; false for a row before the first row or without any field to read.
    bool Map(const CsvRow& row, uint32_t rowNumber, uint32_t line, ImportTransactionInfo& out,
             TImportReport& report);

private:
    // Whether every column that gives the row its money is empty in it.
    bool AmountsEmpty(const CsvRow& row) const;

    TCsvMapping mapping_;
    TDateFormatReader dates_;
    TTimeFormatReader times_;
    TImportAmounts amounts_;
    double carriedDate_;
    bool carriedDateUnread_ = false; // the carried date is today for a date that did not read
    bool carriedDateMissing_ = true; // ... for want of any date cell above (none read yet)
    bool dateColumn_ = false;        // a column is read as the date
    bool noDateColumnNamed_ = false; // the rows of a mapping without one are named once
    bool noAmountColumnNamed_ = false; // ... and of a mapping without an amount column
    std::vector<size_t> moneyColumns_;
};

// Maps rows read before; false (records untouched) when there are no column
// types or no rows, else true with the records emptied and filled. rowLines, when
// given, holds the file line of each row for the problems; else the row number
// stands for it.
bool CsvRowsToImportInfo(const CsvRows& rows, const std::vector<int32_t>& columnTypes, uint32_t firstRow,
                         const std::u16string& dateFormat, const std::u16string& timeFormat,
                         char16_t decimalSeparator, ImportRecords& records, TImportReport& report,
                         const std::vector<uint32_t>* rowLines = nullptr);

// Reads and maps a file in one pass, without holding its rows: the import of a
// file of any size. False as ReadCsvFile, and when there are no column types.
bool ImportCsvFile(const std::u16string& path, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                   ImportRecords& records, TImportReport& report);
bool ImportCsvBytes(const uint8_t* data, size_t size, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                    ImportRecords& records, TImportReport& report);
// Both, handing each record to the sink as its row is read.
bool ImportCsvFile(const std::u16string& path, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                   const RecordSink& sink, TImportReport& report);
bool ImportCsvBytes(const uint8_t* data, size_t size, char16_t delimiter, int encoding, const TCsvMapping& mapping,
                    const RecordSink& sink, TImportReport& report);

} // namespace ExportUtils
