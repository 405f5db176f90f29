#pragma once
#include <cstdint>

namespace ExportUtils {

// Transaction column ids: one numbering of the columns of a transaction, shared
// by the CSV import and export and the transactions list.
enum CsvColumn : int32_t {
    ccNone = -1,
    ccName = 0,
    ccComment = 1,
    ccDate = 2,
    ccAmount = 3,
    ccCategory = 4,
    ccFamilyMember = 5,
    ccPayee = 6,
    ccProject = 7,
    ccTags = 8,
    ccAccount = 9,
    ccWithdrawAccount = 10,
    ccTargetAccount = 11,
    ccDebit = 12,
    ccCredit = 13,
    ccPrice = 14,
    ccQuantity = 15,
    ccBalance = 16,
    ccTax = 17,
    ccAmountWoTax = 18,
    ccCustom1 = 19,
    ccCustomFlag = 20,
    ccCustom2 = 21,
    ccStatus = 22,
    ccPercentage = 23,
    ccTime = 24,
    ccLoan = 25,
    ccFiles = 26,
    ccReadOnly = 27,
    ccHidden = 28,
    ccOwner = 29,
    ccUniqueId = 32,
    ccTimestamp = 33,
};

} // namespace ExportUtils
