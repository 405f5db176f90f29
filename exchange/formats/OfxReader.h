#pragma once
// The reader of bank statements in Open Financial Exchange form (the SGML form of
// OFX 1.x and the XML form of OFX 2.x): a tag scanner that looks for a handful of
// tags inside the first transaction list and appends one record per statement
// transaction. A text is read as the bank wrote it: the content of a CDATA section
// as it stands, other text with its character references decoded once.
#include "exchange/formats/ImportRecord.h"

#include <optional>
#include <string>
#include <string_view>

namespace ExportUtils {

// Reads the file at the path. False when there is no such file (records untouched,
// report.missing), when it cannot be opened, or when it holds no statement (no bank,
// card or investment statement, no transaction list: records empty, report.error
// says why); true otherwise, also without transactions. Records are emptied first.
// Amounts are read with the decimal separator (ReadOfxAmount); encoding as
// ImportEncoding.
bool ReadOfxFile(const std::u16string& path, char16_t decimalSeparator, int encoding, ImportRecords& records,
                 TImportReport& report);
// The same over bytes in memory.
bool ReadOfxBytes(const uint8_t* data, size_t size, char16_t decimalSeparator, int encoding,
                  ImportRecords& records, TImportReport& report);
// Both, handing each record to the sink as it is complete.
bool ReadOfxFile(const std::u16string& path, char16_t decimalSeparator, int encoding, const RecordSink& sink,
                 TImportReport& report);
bool ReadOfxBytes(const uint8_t* data, size_t size, char16_t decimalSeparator, int encoding, const RecordSink& sink,
                  TImportReport& report);

// The text with its character references decoded once: "&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;" and numeric ones ("&#38;", "&#x26;"). A reference that is
// unknown, malformed or names no character a text may hold (0, a surrogate,
// beyond U+10FFFF) stays as written.
std::u16string DecodeOfxText(std::u16string_view text);
// An OFX amount: OFX writes no thousands separator and lets "." or "," be the
// decimal mark, so a single mark of either kind is the decimal mark whatever the
// separator chosen. Of both marks the last one is the decimal mark and the others
// are group marks ("1.234,56" is 1234.56); with the decimal mark written more than
// once there is no reading (nullopt). One mark written several times is read with
// the chosen separator. The rest is the rule of amounts (ReadImportAmount): group
// marks in front of three digits, no letters ("1e3" does not read).
std::optional<double> ReadOfxAmount(std::u16string_view text, char16_t decimalSeparator);

// The day of an OFX date-time ("20240105", "20240105120000.000[-5:EST]"): the
// first eight characters as year, month and day; nullopt when they are no date.
std::optional<double> TryParseOfxDate(std::u16string_view text);
// The same, today's date when the text is no date.
double ParseOfxDate(std::u16string_view text);

} // namespace ExportUtils
