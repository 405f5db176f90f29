#pragma once
// The QIF export of one account: optionally the category list (income categories
// marked "I", expense categories "E"), and optionally the account's transactions
// of a period headed by an opening-balance record, in a section of the account's
// type ("Bank", "Cash" or "CCard"). A split record carries the payee of its
// lines, and each line its "S" (empty without category), its memo "E" and "$".
#include "exchange/formats/TextWriter.h"
#include "storage/DataBase.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ExportUtils {

struct TQifExport {
    std::u16string dateFormat = u"dd/MM/yy"; // for every "D" line
    kelbo::ADate firstDay;                   // the date of the opening-balance record
    kelbo::ADate lastDay;
    uint64_t accountId = 0;
    int checkNumberSource = 0; // 0 no "N" line, 1 first text custom field, 2 second
    bool exportCategories = false;
    bool exportTransactions = true;
    double openingBalance = 0;
};

// The register rows of the account for the period, in its own currency, as the
// QIF export writes them (coming occurrences of schedules included).
void QueryQifExportRows(TDataBase& db, uint64_t accountId, kelbo::ADate firstDay, kelbo::ADate lastDay,
                        kelbo::TTransactions& rows);
// The account's balance at the end of the day before the first exported day, so
// that the opening balance and the exported records add up without counting the
// first day twice.
double QifOpeningBalance(TDataBase& db, uint64_t accountId, kelbo::ADate firstDay);

// The lines of the file, each without its CR LF.
void WriteQif(TDataBase& db, const kelbo::TTransactions& rows, const TQifExport& options,
              const std::function<void(std::u16string_view)>& line);
// Writes the file in the encoding (ExportEncoding) through a temporary file; false,
// with the system's reason in error, when it could not be written.
bool WriteQifFile(TDataBase& db, const std::u16string& fileName, int encoding, const kelbo::TTransactions& rows,
                  const TQifExport& options, std::u16string* error = nullptr);
// The QIF type of the account's section: "Cash" or "CCard" where the account's
// picture tells so, else "Bank".
std::u16string QifAccountType(TDataBase& db, uint64_t accountId);
// Appends the records of every category below the parent, depth first: "N" and
// the path joined by the separator, "I" below the income root or "E" below the
// expense root (nothing for the categories of both), and "^".
void WriteQifCategoryTree(TDataBase& db, std::vector<std::u16string>& lines, const std::u16string& separator,
                          uint64_t parent);

} // namespace ExportUtils
