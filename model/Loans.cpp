/*
 * Writes a loan's 128-byte body and reads it back from that layout or from two older ones. The
 * body is the classification block, then the loan fields at fixed offsets that the reserved
 * fields' names follow (reserved73 at byte 73). The account with its currency, and the amount with
 * its terms, are marked as linked groups for merging edits.
 */
#include "model/Loans.h"

namespace kelbo {

TLoan::TLoan() : TClassifiedEntry(kLoanCode, kVersion, kBodySize)
{
    date = ADate::Today();
    // The repayment date starts at the date's value plus 30.
    repaymentDate = ADate(date.value + 30);
}

bool TLoan::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    tags.WriteBlock(w);
    // The total to repay is worked out from the amount, rate, period and plan, and the
    // currency follows the account: each group merges as one.
    w.U64(nameId).U64(commentId);
    w.Linked(lgLoanAccount).U64(accountId).U64(currencyId).Linked(lgAlone).U64(openingTransactionId);
    w.U8(borrow).U8(reserved73).U16(reserved74).U32(reserved76);
    // The amount and total here, and the rate, period and plan below, share lgLoanTerms, so the
    // two runs merge as one group.
    w.Linked(lgLoanTerms).F64(amount).F64(totalToRepay).Linked(lgAlone);
    w.U8(reservedFlag).U8(reserved97).U16(reserved98).U32(reserved100);
    w.Linked(lgLoanTerms).F64(interestRate).I32(period).U8(interestOnce).U8(fixedPayments).Linked(lgAlone);
    w.U16(reserved118);
    w.Date(date).Date(repaymentDate);
    return w.WriteTo(out);
}

bool TLoan::ReadBody(IInputStream& in, uint32_t version)
{
    if (version == kVersion) {
        BodyReader r(in, kBodySize);
        if (!r.Ok())
            return false;
        tags.ReadBlock(r);
        nameId = r.U64();
        commentId = r.U64();
        accountId = r.U64();
        currencyId = r.U64();
        openingTransactionId = r.U64();
        borrow = r.U8();
        reserved73 = r.U8();
        reserved74 = r.U16();
        reserved76 = r.U32();
        amount = r.F64();
        totalToRepay = r.F64();
        reservedFlag = r.U8();
        reserved97 = r.U8();
        reserved98 = r.U16();
        reserved100 = r.U32();
        interestRate = r.F64();
        period = r.I32();
        interestOnce = r.U8();
        fixedPayments = r.U8();
        reserved118 = r.U16();
        date = r.Date();
        repaymentDate = r.Date();
        return true;
    }
    if (version != 1 && version != 0)
        return false;

    // The older layouts: no reserved flag, and version 0 keeps three classification
    // ids among the loan fields.
    BodyReader r(in, version == 1 ? kVersion1Size : kVersion0Size);
    if (!r.Ok())
        return false;
    if (version == 1)
        tags.ReadBlock(r);
    nameId = r.U64();
    commentId = r.U64();
    accountId = r.U64();
    currencyId = r.U64();
    if (version == 0) {
        // Version 0 has these 24 bytes of ids where version 1 has the 32-byte tag block: 112 = 120
        // - 32 + 24.
        tags.categoryId = r.U64();
        tags.familyMemberId = r.U64();
        tags.payeeId = r.U64();
    }
    openingTransactionId = r.U64();
    borrow = r.U8();
    // Skipping leaves reserved73, reserved74 and reserved76 as they were; only version 2 reads
    // them.
    r.Skip(7);
    amount = r.F64();
    totalToRepay = r.F64();
    interestRate = r.F64();
    period = r.I32();
    interestOnce = r.U8();
    fixedPayments = r.U8();
    r.Skip(2);
    date = r.Date();
    repaymentDate = r.Date();
    // Layouts without the flag read it as 1, the constructor's default.
    reservedFlag = 1;
    return true;
}

} // namespace kelbo
