// Runs the QIF reader over arbitrary bytes in every encoding and with each offered
// date format. Nothing may crash or hang, and every record and problem must point
// at a line of the input.
#include "exchange/formats/QifReader.h"
#include "fuzz/FixedTimeAndChance.h"
#include "fuzz/ImportChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char16_t* const kFormats[] = {u"dd/MM/yy", u"MM/dd/yy", u"dd.MM.yyyy", u"yyyy-mm-dd",
                                               u"yyyyMMdd", u"d MMM yyyy", u""};
    const int encoding = data[0] % 6;
    const char16_t separator = (data[0] & 0x80) ? u',' : u'.';
    const char16_t* format = kFormats[(data[0] >> 3) % 7];
    ExportUtils::ImportRecords records;
    ExportUtils::QifCategories categories;
    ExportUtils::TImportReport report;
    ExportUtils::ReadQifBytes(data + 1, size - 1, format, separator, encoding, records, categories, report);
    CheckImportLines(records, report, size);
    CheckImportStandIns(records);
    return 0;
}
