// Loans: how far each loan is repaid, and the saving of a loan with its opening
// transaction.
#include "domain/KelboDB.h"
#include "domain/PlanningSupport.h"

#include <algorithm>

namespace kelbo {

namespace {

// Below this much a borrowed loan's remainder (negative) or a lent loan's
// remainder (positive) counts as nothing left.
constexpr double kCompletedEpsilon = 1e-13;

bool LoanPassesSelection(const TKelboDB& db, const TLoanFilter& filter, const TLoan& loan)
{
    if (filter.LoanId != 0 && filter.LoanId != loan.Id())
        return false;
    if (filter.KindTest && loan.borrow != filter.Borrow)
        return false;
    if (plan::AnyCategoryHidden(db, loan.tags))
        return false;
    return plan::InClassification(db, filter.CategoryIds, filter.FamilyMemberIds, filter.PayeeIds, filter.ProjectIds,
                                  loan.tags);
}

// The amount of a linked transaction in the loan's currency: its amount in its
// second currency when that is the loan's; otherwise the second-currency amount,
// or without a second currency the account side's amount, converted at the latest
// rate. False when no rate of the pair is known.
bool AmountInLoanCurrency(TKelboDB& db, plan::TRates& rates, const TLoan& loan, const TTransaction& t, double& amount)
{
    if (t.currencyId == loan.currencyId) {
        amount = t.currencyAmount;
        return true;
    }
    uint64_t currency = t.currencyId;
    double value = t.currencyAmount;
    if (currency == 0) {
        const bool source = t.sourceAccountId != 0;
        currency = db.GetAccountCurrency(source ? t.sourceAccountId : t.targetAccountId);
        value = source ? t.sourceAmount : t.targetAmount;
        if (currency == 0)
            return false;
    }
    double rate = 1.0;
    if (!rates.Find(currency, loan.currencyId, rate))
        return false;
    amount = value * rate;
    return true;
}

void ComputeLoan(TKelboDB& db, plan::TRates& rates, ADate today, TLoan& loan, TTransactions& candidates)
{
    const bool borrowed = loan.borrow != 0;
    double total = borrowed ? -loan.totalToRepay : loan.totalToRepay;
    double paid = 0.0;
    double runningTotal = total;
    double runningPaid = 0.0;
    loan.transactions.clear();
    loan.unconverted = 0;

    std::erase_if(candidates, [&](TTransaction& t) {
        if (t.IsTransfer() || t.loanId != loan.Id())
            return false;
        if (t.occurrence && t.date.value > loan.repaymentDate.value)
            return false;

        double a = 0.0;
        const bool converted = AmountInLoanCurrency(db, rates, loan, t, a);
        if (!converted)
            ++loan.unconverted;
        t.displayAmount = t.sourceAccountId != 0 ? -a : a;

        const bool counts = converted && t.Id() != loan.openingTransactionId &&
                            (t.status != tsUncleared || t.date.value > today.value);
        if (counts) {
            const bool upToToday = t.date.value <= today.value;
            if (borrowed && t.sourceAccountId != 0) {
                runningPaid -= a;
                if (upToToday)
                    paid -= a;
            } else if (borrowed) {
                runningTotal -= a;
                if (upToToday)
                    total -= a;
            } else if (t.targetAccountId != 0) {
                runningPaid += a;
                if (upToToday)
                    paid += a;
            } else {
                runningTotal += a;
                if (upToToday)
                    total += a;
            }
        }
        t.progressRatio = runningTotal == 0.0 ? 0.0 : runningPaid / runningTotal;
        t.progressRemainder = runningTotal - runningPaid;
        loan.transactions.push_back(std::move(t));
        return true;
    });

    loan.loanTotal = total;
    loan.paid = paid;
    loan.remainder = total - paid;
}

bool LoanCompleted(const TLoan& loan)
{
    return loan.borrow ? loan.remainder > -kCompletedEpsilon : loan.remainder < kCompletedEpsilon;
}

} // namespace

bool TKelboDB::QueryLoans(TLoanFilter filter)
{
    std::vector<TLoan> scratch;
    std::vector<TLoan>& loans = filter.Loans ? *filter.Loans : scratch;
    loans = plan::VisibleLoans(*this);

    ADate horizon(0);
    std::erase_if(loans, [&](TLoan& loan) {
        if (!LoanPassesSelection(*this, filter, loan))
            return true;
        loan.LoadTexts(*this);
        if (!filter.TagIds.empty() && !plan::AnyTagInSet(*this, filter.TagIds, loan.tags.tagIds))
            return true;
        horizon = std::max(horizon.value, loan.repaymentDate.value);
        return false;
    });
    if (loans.empty())
        return true;

    const ADate today = ADate::Today();
    horizon = std::max(horizon.value, today.value);
    TTransactions candidates = plan::RegisterRows(*this, ADate(0), horizon, true);

    plan::TRates rates(*this);
    std::erase_if(loans, [&](TLoan& loan) {
        ComputeLoan(*this, rates, today, loan, candidates);
        const bool completed = LoanCompleted(loan);
        return filter.StateTest && completed != (filter.Completed != 0) && loan.Id() != filter.LoanId;
    });
    return true;
}

uint64_t TKelboDB::SaveLoan(TLoan loan)
{
    // Refusals the store would give are found before anything changes.
    if (const TBaseEntry* stored = FindEntry(loan.Id(), kPartDirectories)) {
        if (stored->ClassCode() != kLoanCode || !plan::MayChange(*this, *stored))
            return 0;
    }
    const TBaseEntry* found = FindEntry(loan.openingTransactionId, kPartTransactions);
    if (found && found->ClassCode() != kTransactionCode)
        found = nullptr;
    if (found && !plan::MayChange(*this, *found))
        return 0;

    // A new loan takes its id first, so that its opening transaction is stored
    // once, already linked to it.
    const uint64_t loanId = loan.Id() != 0 ? loan.Id() : NewId();
    if (loanId == 0)
        return 0;
    loan.SetId(loanId);

    if (loan.accountId == 0) {
        if (found && !RemoveEntry(kPartTransactions, found->Id()))
            return 0;
        loan.openingTransactionId = 0;
    } else {
        TTransaction t;
        if (found) {
            t = *static_cast<const TTransaction*>(found);
            t.LoadTexts(*this);
        } else {
            t.SetId(0);
            t.description = loan.name;
            t.date = loan.date;
            t.tags.familyMemberId = loan.tags.familyMemberId;
            t.tags.payeeId = loan.tags.payeeId;
            t.tags.projectId = loan.tags.projectId;
        }
        // The transaction is seen by whoever sees the loan, and by nobody else.
        t.SetAccess(loan.ReadOnly(), loan.Hidden(), loan.Owner());
        const bool borrowed = loan.borrow != 0;
        t.sourceAccountId = borrowed ? 0 : loan.accountId;
        t.sourceAmount = borrowed ? 0.0 : loan.amount;
        t.targetAccountId = borrowed ? loan.accountId : 0;
        t.targetAmount = borrowed ? loan.amount : 0.0;
        t.currencyId = loan.currencyId;
        t.currencyAmount = loan.amount;
        t.loanId = loanId;
        // An opening transaction that stays as it is stored is not stored again: a new
        // stamp would make it outdo another window's change of it.
        std::unique_ptr<TBaseEntry> entry = t.Clone();
        const uint64_t transactionId = found && SameAsStored(*entry) ? found->Id() : StoreEntry(entry, CurrentStamp());
        if (transactionId == 0)
            return 0;
        loan.openingTransactionId = transactionId;
    }

    std::unique_ptr<TBaseEntry> entry = loan.Clone();
    return StoreEntry(entry, CurrentStamp());
}

} // namespace kelbo
