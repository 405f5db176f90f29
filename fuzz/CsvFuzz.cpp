// Runs the CSV reader and the mapping of its rows over arbitrary bytes: every
// encoding, delimiter and column type; then what the start of a file suggests
// (its kind, a delimiter and a first row). Nothing may crash or hang, rows come
// from lines of the input and the column count is the widest row.
#include "exchange/formats/CsvReader.h"
#include "exchange/formats/ImportFileKind.h"
#include "fuzz/FixedTimeAndChance.h"
#include "fuzz/ImportChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char16_t kDelimiters[] = {u';', u',', u'\t', u'"', u'|'};
    const int encoding = data[0] % 6;
    const char16_t delimiter = kDelimiters[(data[0] >> 3) % 5];
    ExportUtils::CsvRows rows;
    std::vector<uint32_t> lines;
    uint32_t columns = 0;
    ExportUtils::TImportReport report;
    ExportUtils::ReadCsvBytes(data + 2, size - 2, delimiter, encoding, rows, columns, report, &lines);
    uint32_t widest = 0;
    for (const auto& row : rows) {
        if (row.empty())
            std::abort();
        widest = std::max(widest, static_cast<uint32_t>(row.size()));
    }
    if (widest != columns || lines.size() != rows.size())
        std::abort();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == 0 || lines[i] > size || (i > 0 && lines[i] <= lines[i - 1]))
            std::abort();

    // Every column type, rotated by the second byte, reads the rows.
    std::vector<int32_t> types;
    for (uint32_t c = 0; c < columns && c < 64; ++c)
        types.push_back(static_cast<int32_t>((c + data[1]) % 36) - 1);
    ExportUtils::ImportRecords records;
    const bool mapped = ExportUtils::CsvRowsToImportInfo(rows, types, data[1] % 4, u"dd/MM/yy",
                                                         (data[1] & 1) ? u"HH:mm ampm" : u"HH:mm:ss",
                                                         (data[1] & 2) ? u',' : u'.', records, report, &lines);
    if (mapped && records.size() > rows.size())
        std::abort();
    CheckImportStandIns(records);
    // Read and mapped in one pass (its amounts looked at ahead of the rows), the
    // file gives the same records.
    ExportUtils::TCsvMapping mapping;
    mapping.columnTypes = types;
    mapping.firstRow = data[1] % 4;
    mapping.timeFormat = (data[1] & 1) ? u"HH:mm ampm" : u"HH:mm:ss";
    mapping.decimalSeparator = (data[1] & 2) ? u',' : u'.';
    ExportUtils::ImportRecords streamed;
    ExportUtils::TImportReport streamReport;
    if (ExportUtils::ImportCsvBytes(data + 2, size - 2, delimiter, encoding, mapping, streamed, streamReport) !=
        mapped)
        std::abort();
    if (mapped) {
        if (streamed.size() != records.size())
            std::abort();
        for (size_t i = 0; i < records.size(); ++i) {
            const double a = records[i].Amount, b = streamed[i].Amount;
            if ((a != b && !(std::isnan(a) && std::isnan(b))) || records[i].AmountUnread != streamed[i].AmountUnread ||
                records[i].AmountMissing != streamed[i].AmountMissing || records[i].DateUnread != streamed[i].DateUnread ||
                records[i].DateMissing != streamed[i].DateMissing || records[i].Line != streamed[i].Line)
                std::abort();
        }
    }

    const bool complete = (data[1] & 4) != 0;
    const ExportUtils::TCsvLayout layout = ExportUtils::ProposeCsvLayout(
        data + 2, size - 2, complete, encoding, ExportUtils::kCsvDelimiters, (data[1] & 8) ? delimiter : 0);
    if (layout.firstRow < 1 || layout.firstRow > 2)
        std::abort();
    ExportUtils::DetectImportFileKind(data + 2, size - 2, complete);
    return 0;
}
