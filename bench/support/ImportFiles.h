/*
 * Produces the text of OFX, QIF and CSV import files for the benchmarks from one struct, which
 * holds a row count, a first day, a span and a generator state. Each file method loops over the
 * rows and dates row i with Day. It draws the payee, amount and category from Next, so the output
 * depends on the starting state and on how many draws came before.
 */
#pragma once
// The import files the benchmarks write themselves: believable OFX, QIF and CSV
// rows from fixed lists, dated evenly over a span of days.
#include "model/ADate.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

struct TImportRows {
    size_t count;
    kelbo::ADate first; // the day of row 0
    int32_t span;       // days the rows are spread over
    uint64_t state = 88172645463325252ull;

    // One xorshift step: three shift-and-xor mixes of state, so the same starting state always
    // yields the same sequence.
    uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // The names run from Payee 0 to Payee 299.
    std::string Payee() { return "Payee " + std::to_string(Next() % 300); }
    std::string Category()
    {
        static const char* const kTop[] = {"Food", "Home", "Car", "Health", "Leisure", "Bills"};
        // Six top names times eight subcategories give 48 distinct values, written as Top:Sub n.
        return std::string(kTop[Next() % 6]) + ":Sub " + std::to_string(Next() % 8);
    }
    std::string Amount()
    {
        // Cents fall in -150000..49999, so amounts run from -1500.00 to 499.99. A draw of 123456
        // gives -26544 cents, printed as -265.44.
        const long cents = static_cast<long>(Next() % 200000) - 150000;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", cents / 100.0);
        return text;
    }
    kelbo::ADate Day(size_t row) const
    {
        // Integer division spreads the rows evenly. With count 4 and span 30, row 3 lands on first
        // + 22, and no row reaches first + span.
        return kelbo::ADate(static_cast<int32_t>(first + static_cast<int64_t>(row) * span / static_cast<int64_t>(count)));
    }
    // "20140105120000" for OFX, "05/01/2014" otherwise.
    std::string Date(size_t row, bool ofx) const
    {
        const kelbo::ADate d = Day(row);
        char text[32];
        if (ofx)
            std::snprintf(text, sizeof text, "%04d%02d%02d120000", d.Year(), d.Month() + 1, d.Day());
        else
            std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.Day(), d.Month() + 1, d.Year());
        return text;
    }

    std::string OfxFile()
    {
        std::string text =
            "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\r\n<BANKTRANLIST>\r\n";
        for (size_t i = 0; i < count; ++i)
            text += "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>" + Date(i, true) + "\r\n<TRNAMT>" + Amount() +
                    "\r\n<FITID>" + std::to_string(1000000 + i) + "\r\n<NAME>" + Payee() + "\r\n<MEMO>Card payment " +
                    std::to_string(i % 97) + "\r\n</STMTTRN>\r\n";
        return text + "</BANKTRANLIST>\r\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    }
    std::string QifFile()
    {
        std::string text = "!Type:Bank\r\n";
        for (size_t i = 0; i < count; ++i)
            text += "D" + Date(i, false) + "\r\nT" + Amount() + "\r\nC*\r\nP" + Payee() + "\r\nL" + Category() +
                    "\r\nMNote " + std::to_string(i % 97) + "\r\n^\r\n";
        return text;
    }
    // A header row of column names, then dates in "dd/MM/yyyy" and ";" between fields.
    std::string CsvFile()
    {
        std::string text = "Date;Name;Amount;Category;Payee;Status\r\n";
        for (size_t i = 0; i < count; ++i)
            text += Date(i, false) + ";\"Note " + std::to_string(i % 97) + "\";" + Amount() + ";" + Category() + ";" +
                    Payee() + ";C\r\n";
        return text;
    }
};

} // namespace bench
