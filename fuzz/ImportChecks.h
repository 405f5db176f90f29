#pragma once
// What every import reader owes its fuzz target: each record and each problem
// points at a line of the input (a file of n bytes has at most n lines), and a
// record dated today for want of a date (of amount 0 for want of an amount) is one
// of which something was read and whose date (amount) was not given at all.
#include "exchange/formats/ImportRecord.h"

#include <cstdlib>

inline void CheckImportLines(const ExportUtils::ImportRecords& records, const ExportUtils::TImportReport& report,
                             size_t size)
{
    for (const auto& r : records)
        if (r.Line == 0 || r.Line > size)
            std::abort();
    for (const auto& p : report.problems)
        if (p.line > size)
            std::abort();
}

inline void CheckImportStandIns(const ExportUtils::ImportRecords& records)
{
    for (const auto& r : records)
        if ((r.DateMissing && (r.NothingRead || r.DateUnread)) ||
            (r.AmountMissing && (r.NothingRead || r.AmountUnread || r.Amount != 0)))
            std::abort();
}
