#pragma once
// The records of the editors' history: the raw items of the description and
// directory lists that the autocomplete workers prepare, and the entries of the
// editors' History menus (earlier transactions and templates). The queries that make
// them are members of TKelboDB (KelboDB.h).
#include <cstdint>
#include <string>
#include <vector>

namespace kelbo {

// Kinds of a transaction by its accounts: no source account is an income, a source
// account alone an expense, both accounts a transfer. Directory items are kind 3.
enum : int32_t { kHistoryExpense = 0, kHistoryIncome = 1, kHistoryTransfer = 2, kHistoryDirectory = 3 };
int32_t TransactionKindOf(uint64_t sourceAccountId, uint64_t targetAccountId);

// One raw item: an earlier description (kind 0..2, the transaction or scheduled
// transaction it comes from, its category, the description as stored, icon 0) or a
// directory entry (kind 3, the entry, its parent, its name, its icon).
struct AutoCompleteItem {
    int32_t kind = 0;
    uint64_t entryId = 0;
    uint64_t secondId = 0;
    std::u16string text;
    int32_t icon = 0;

    bool operator==(const AutoCompleteItem&) const = default;
};
using TAutoCompleteItems = std::vector<AutoCompleteItem>;

// One entry of a History menu: the transaction or scheduled transaction it was made
// from, its accounts, family member and description, and the category (id 0, icon 0,
// position 0 and no name when it names no stored category).
struct TransactionHistory {
    uint64_t sourceAccountId = 0;
    uint64_t targetAccountId = 0;
    uint64_t categoryId = 0;
    uint64_t familyMemberId = 0;
    int32_t icon = 0;
    int32_t categoryPosition = 0;
    std::u16string categoryName;
    uint64_t entryId = 0;
    std::u16string description;
};
using TTransactionHistoryList = std::vector<TransactionHistory>;

} // namespace kelbo
