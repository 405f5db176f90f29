#pragma once
// The CSV and text export: a header line with the captions of the chosen columns
// and one line per register row, each cell formatted by its column's rule and
// quoted where needed.
#include "exchange/formats/TextWriter.h"
#include "exchange/formats/TransactionColumns.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ExportUtils {

struct CsvExportRequest {
    std::u16string FileName;
    int Encoding = eeAnsi; // ExportEncoding
    std::u16string DateFormat = u"dd/MM/yy";
    std::u16string TimeFormat = u"HH:mm";
    char16_t DecimalSeparator = u'.';
    char16_t Delimiter = u';';
    std::set<uint64_t> AccountIds; // the accounts asked for; empty: all
    // The register rows to write, in their order, and the chosen columns left to
    // right (only id and caption are read). Both stay the caller's.
    const kelbo::TTransactions* Transactions = nullptr;
    const std::vector<Settings::TColumn>* Columns = nullptr;
};

// The cell text between delimiters: quotes doubled, and the whole wrapped in
// quotes when it holds the delimiter, a line break (a line feed or a carriage
// return) or a quote.
std::u16string QuoteCsvField(std::u16string_view text, char16_t delimiter);

// The caption of a transaction column id: the database's names of the custom
// fields for 19 to 21, else the translated caption, "Column #<id>" for ids
// without one.
std::u16string ExportColumnTitle(kelbo::TKelboDB& db, uint32_t id);

// The lines of the file, each without its CR LF.
void WriteCsv(TDataBase& db, const CsvExportRequest& request, const std::function<void(std::u16string_view)>& line);
// Writes the file through a temporary file; false, with the system's reason in error,
// when it could not be written.
bool WriteCsvFile(TDataBase& db, CsvExportRequest request, std::u16string* error = nullptr);

} // namespace ExportUtils
