#pragma once
// The reader of bank statements in Open Financial Exchange form (the SGML form of
// OFX 1.x and the XML form of OFX 2.x): a tag scanner that looks for a handful of
// tags inside the first transaction list and appends one record per statement
// transaction.
#include "exchange/formats/ImportRecord.h"

#include <optional>
#include <string>
#include <string_view>

namespace ExportUtils {

// Reads the file at the path. False when there is no such file (records untouched,
// report.missing) or it cannot be opened (records empty, report.error); true
// otherwise, also without transactions. Records are emptied first. Amounts are
// read with the decimal separator; encoding as ImportEncoding.
bool ReadOfxFile(const std::u16string& path, char16_t decimalSeparator, int encoding, ImportRecords& records,
                 TImportReport& report);
// The same over bytes in memory; always true.
bool ReadOfxBytes(const uint8_t* data, size_t size, char16_t decimalSeparator, int encoding,
                  ImportRecords& records, TImportReport& report);
// Both, handing each record to the sink as it is complete.
bool ReadOfxFile(const std::u16string& path, char16_t decimalSeparator, int encoding, const RecordSink& sink,
                 TImportReport& report);
bool ReadOfxBytes(const uint8_t* data, size_t size, char16_t decimalSeparator, int encoding, const RecordSink& sink,
                  TImportReport& report);

// The day of an OFX date-time ("20240105", "20240105120000.000[-5:EST]"): the
// first eight characters as year, month and day; nullopt when they are no date.
std::optional<double> TryParseOfxDate(std::u16string_view text);
// The same, today's date when the text is no date.
double ParseOfxDate(std::u16string_view text);

} // namespace ExportUtils
