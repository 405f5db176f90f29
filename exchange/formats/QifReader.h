#pragma once
// The reader of Quicken Interchange Format files: a line-oriented state machine
// over the QIF code letters. Transaction sections (bank, cash, credit card, other
// asset and liability) of the file's account give one record per plain
// transaction and one per line of a split transaction; category lists give the
// paths of their entries with their kind ("I" income, "E" expense), which the
// import creates among the categories of that kind. Sections of other kinds
// (investments, memorized transactions, classes...) and the transaction sections
// of any account but the file's first are left out, each named once in the
// problems; so are split lines that miss their total, a second date of one split
// record, and a record that gives neither a date nor an amount. Lines above the
// first header after the last "^" above it are a record where they give a date
// and an amount that read; else (a title another program put in front, the
// remains of a record) they belong to no record: they are not read, named once
// for what they give; so with lines above it ended by "^" that give neither a
// date nor an amount. Where the file's other records begin with their date, the
// lines of its first record above its date that read as text (a title) are not
// read and named, and the lines of the record below them are its own. The end of
// the file and a header end the last record as "^" would, and so does a "D" line
// after the date and the amount of a record that an amount follows; one that no
// amount follows is a further date of the record, named and ignored.
//
// A record has one date, its first "D", and one memo ("M", wherever it stands),
// which every line of a split carries as its comment; a split line's own memo is
// its "E". Each "S" begins a split line, an empty one a line without category.
#include "exchange/formats/ImportRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace ExportUtils {

// The description the QIF reader gives the opening-balance record.
inline constexpr char16_t kOpeningBalanceMarker[] = u"<OPENING_BALANCE>";

// An entry of a category list: its path and the root of the categories it is
// made under (income for "I", expense for "E", income and expenses when the
// entry says neither).
struct QifCategory {
    std::u16string path;
    uint64_t root = kelbo::dkTransaction;
    bool operator==(const QifCategory&) const = default;
};
using QifCategories = std::vector<QifCategory>;

// Reads the file at the path with the date format ("dd/MM/yy"...), the decimal
// separator and the encoding (ImportEncoding). False when there is no such file
// (outputs untouched, report.missing), it cannot be opened (outputs empty,
// report.error) or its text holds nothing of QIF: no header, no record, no
// category entry (report.error says so). Both outputs are emptied before they are
// filled.
bool ReadQifFile(const std::u16string& path, const std::u16string& dateFormat, char16_t decimalSeparator,
                 int encoding, ImportRecords& records, QifCategories& categories, TImportReport& report);
// The same over bytes in memory.
bool ReadQifBytes(const uint8_t* data, size_t size, const std::u16string& dateFormat, char16_t decimalSeparator,
                  int encoding, ImportRecords& records, QifCategories& categories, TImportReport& report);

// Both, handing each record and each category-list entry over as it is read (the
// lines of a split when its record ends).
using CategorySink = std::function<void(const QifCategory&)>;
bool ReadQifFile(const std::u16string& path, const std::u16string& dateFormat, char16_t decimalSeparator,
                 int encoding, const RecordSink& records, const CategorySink& categories, TImportReport& report);
bool ReadQifBytes(const uint8_t* data, size_t size, const std::u16string& dateFormat, char16_t decimalSeparator,
                  int encoding, const RecordSink& records, const CategorySink& categories, TImportReport& report);

} // namespace ExportUtils
