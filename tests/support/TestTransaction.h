#pragma once
// A transaction as the window tests write it, and the stored transaction it stands for.
#include "model/ADate.h"
#include "model/Transactions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Tx {
    uint64_t from = 0;
    uint64_t to = 0;
    double amount = 0;
    double toAmount = 0; // 0: the same as amount
    kelbo::ADate date{};
    std::u16string description{};
    uint8_t status = kelbo::tsCleared;
    uint64_t category = 0;
    uint64_t payee = 0;
    uint64_t member = 0;
    uint64_t project = 0;
    std::vector<uint64_t> tags{};
    double quantity = 1;
    double tax = 0;
    uint64_t currency = 0;
    double currencyAmount = 0;
    uint32_t time = 0;
    std::u16string comment{};
    uint64_t loan = 0;
};

// The transaction from the source account (its amount) to the target account (the
// target amount, else the same amount).
inline kelbo::TTransaction MakeTransaction(const Tx& s)
{
    kelbo::TTransaction t;
    t.sourceAccountId = s.from;
    t.targetAccountId = s.to;
    t.sourceAmount = s.from ? s.amount : 0;
    t.targetAmount = s.to ? (s.toAmount != 0 ? s.toAmount : s.amount) : 0;
    t.date = s.date;
    t.timeOfDay = s.time;
    t.description = s.description;
    t.comment = s.comment;
    t.status = s.status;
    t.tags.categoryId = s.category;
    t.tags.payeeId = s.payee;
    t.tags.familyMemberId = s.member;
    t.tags.projectId = s.project;
    t.tags.tagIds = s.tags;
    t.quantity = s.quantity;
    t.tax = s.tax;
    t.currencyId = s.currency;
    t.currencyAmount = s.currencyAmount;
    t.loanId = s.loan;
    return t;
}

} // namespace testing_support
