#pragma once
// Money borrowed or lent (partition 0). Its money moves are ordinary transactions
// that carry the loan's id.
#include "model/Entry.h"
#include "model/Tags.h"
#include "model/TextFields.h"
#include "model/Transactions.h"

#include <cstdint>
#include <string>

namespace kelbo {

class TLoan : public TClassifiedEntry {
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kBodySize = 128;
    static constexpr uint32_t kVersion1Size = 120;
    static constexpr uint32_t kVersion0Size = 112;

    TLoan();

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartDirectories; }
    KELBO_ENTRY_CLONE(TLoan)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TClassifiedEntry::VisitIdFields(visit);
        visit(accountId);
        visit(currencyId);
        visit(openingTransactionId);
    }

    uint64_t nameId = 0;
    uint64_t commentId = 0;
    uint64_t accountId = 0;
    uint64_t currencyId = 0;
    uint64_t openingTransactionId = 0; // the transaction that moved the amount; 0 none
    uint8_t borrow = 1; // 1 borrowed, 0 lent
    uint8_t reserved73 = 0;
    uint16_t reserved74 = 0;
    uint32_t reserved76 = 0;
    double amount = 0.0;
    double totalToRepay = 0.0;
    uint8_t reservedFlag = 1;
    uint8_t reserved97 = 0;
    uint16_t reserved98 = 0;
    uint32_t reserved100 = 0;
    double interestRate = 0.0; // percent per year
    int32_t period = 12;       // months
    uint8_t interestOnce = 1;
    uint8_t fixedPayments = 0;
    uint16_t reserved118 = 0;
    ADate date;
    ADate repaymentDate;

    std::u16string name;
    std::u16string comment;

    // Memory only; set by the loan computation.
    double loanTotal = 0.0;
    double paid = 0.0;
    double remainder = 0.0;
    TTransactions transactions;
    // Linked transactions in another currency without a known rate: listed, but
    // left out of every sum.
    uint32_t unconverted = 0;

protected:
    TTextFieldList Texts() override { return {{&nameId, &name}, {&commentId, &comment}}; }
};

} // namespace kelbo
