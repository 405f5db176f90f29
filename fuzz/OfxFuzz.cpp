// Runs the OFX reader over arbitrary bytes in every encoding. Nothing may crash or
// hang, and every record and problem must point at a line of the input.
#include "exchange/formats/OfxReader.h"
#include "fuzz/FixedTimeAndChance.h"
#include "fuzz/ImportChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int encoding = data[0] % 6;
    const char16_t separator = (data[0] & 0x80) ? u',' : u'.';
    ExportUtils::ImportRecords records;
    ExportUtils::TImportReport report;
    ExportUtils::ReadOfxBytes(data + 1, size - 1, separator, encoding, records, report);
    CheckImportLines(records, report, size);
    CheckImportStandIns(records);
    return 0;
}
