// The total of the transactions, and of the coming scheduled occurrences, that pass
// a register filter, in one currency.
#include "domain/KelboDB.h"
#include "domain/PlanningSupport.h"
#include "model/Schedules.h"

#include <utility>

namespace kelbo {

namespace {

// References the caller's sets, so it lives only inside GetFilteredTotal.
struct TotalFilter {
    const std::set<uint64_t>& accounts;
    const TFiltersList& categories;
    const TFiltersList& familyMembers;
    const TFiltersList& payees;
    const TFiltersList& projects;
    const TFiltersList& tags;

    bool Passes(TKelboDB& db, TTransaction& t) const
    {
        // A transaction passes when its source or its target account is in the set.
        if (!accounts.count(t.sourceAccountId) && !accounts.count(t.targetAccountId))
            return false;
        if (!plan::InClassification(db, categories, familyMembers, payees, projects, t.tags))
            return false;
        if (tags.empty())
            return true;
        // Tag ids are loaded only when a tag set is given, and into t itself, which is why callers
        // pass a copy.
        t.LoadOccurrenceTags(db);
        return plan::AnyTagInSet(db, tags, t.tags.tagIds);
    }

    // The sides of accounts in the set, in the currency: incomes up, expenses down.
    double Amount(TKelboDB& db, plan::TRates& rates, uint64_t currencyId, const TTransaction& t) const
    {
        // At a rate of 1, a transfer of 100 out of a set account into an account outside the set
        // gives -100; with both accounts in the set, 100 out and 100 in net to 0.
        double amount = 0.0;
        if (t.sourceAccountId != 0 && accounts.count(t.sourceAccountId))
            amount -= t.sourceAmount * rates.Rate(db.GetAccountCurrency(t.sourceAccountId), currencyId);
        if (t.targetAccountId != 0 && accounts.count(t.targetAccountId))
            amount += t.targetAmount * rates.Rate(db.GetAccountCurrency(t.targetAccountId), currencyId);
        return amount;
    }
};

} // namespace

double TKelboDB::GetFilteredTotal(uint64_t currencyId, ADate from, ADate to, const std::set<uint64_t>& accounts,
                                  const TFiltersList& categories, const TFiltersList& familyMembers,
                                  const TFiltersList& payees, const TFiltersList& projects, const TFiltersList& tags,
                                  uint8_t includeScheduled)
{
    if (from.value > to.value)
        std::swap(from, to);
    const ADate today = ADate::Today();
    TTransactions posted;
    // The expanded list is not read afterwards.
    ExpandScheduledTransactions(today, posted, true);

    // An empty account set means every account that plan::VisibleAccountIds returns.
    const std::set<uint64_t> visible = accounts.empty() ? plan::VisibleAccountIds(*this) : accounts;
    const TotalFilter filter{visible, categories, familyMembers, payees, projects, tags};
    plan::TRates rates(*this);
    double total = 0.0;

    TEntryList stored;
    GetEntries(kTransactionCode, kPartTransactions, stored);
    for (const TBaseEntry* e : stored) {
        const auto& entry = static_cast<const TTransaction&>(*e);
        // The date range is inclusive at both ends.
        if (entry.date.value < from.value || entry.date.value > to.value || plan::RowHidden(*this, entry))
            continue;
        TTransaction t = entry;
        if (filter.Passes(*this, t))
            total += filter.Amount(*this, rates, currencyId, t);
    }
    // Scheduled occurrences count only when asked for and when the range ends after today.
    if (!includeScheduled || to.value <= today.value)
        return total;

    for (TScheduledTransaction& s : plan::VisibleScheduledTransactions(*this)) {
        TTransaction t;
        TScheduledTransaction::ToTransaction(s, t, false);
        t.occurrence = 1;
        if (!plan::KeepExistingAccounts(*this, t) || plan::RowHidden(*this, t))
            continue;
        if (!filter.Passes(*this, t))
            continue;
        // The amount is computed once per schedule and added for each coming date on or after
        // from: 50 per occurrence over three such dates adds 150.
        const double amount = filter.Amount(*this, rates, currencyId, t);
        TScheduleRule rule = s.rule;
        std::vector<ADate> due;
        std::vector<ADate> coming;
        GenerateOccurrences(rule, to, due, coming, false);
        for (ADate day : coming)
            if (day.value >= from.value)
                total += amount;
    }
    return total;
}

} // namespace kelbo
