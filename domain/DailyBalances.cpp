// Daily balances: for each day of a period, the balance of an account set at the
// end of the day and the money that moved that day, in one currency.
//
// Only the set's own transactions move the balance, so they are walked through the
// store's account index in register order instead of sorting every transaction.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

#include <algorithm>
#include <limits>

namespace kelbo {

void TKelboDB::GetDailyBalances(std::set<uint64_t> accounts, const uint64_t& displayCurrency, ADate firstDay,
                                ADate lastDay, TDayBalances& out, uint8_t includeTransfers, uint8_t includeLoans,
                                uint8_t includeFutureUncleared)
{
    out.clear();
    if (firstDay > lastDay)
        std::swap(firstDay, lastDay);
    if (accounts.empty())
        GetAccountIds(accounts, true);
    accounts.erase(0); // no account has id 0
    std::vector<TTransaction> occurrences;
    ExpandScheduledTransactions(lastDay, occurrences, true);

    TReadGuard guard(DatabaseLock());
    const ADate today = ADate::Today();
    const uint64_t user = CurrentUser();
    THiddenRows hidden(*this);
    TSetAmounts amounts(*this, accounts, displayCurrency);

    double running = amounts.InitialBalances();
    double last = running;

    // The coming occurrences merge into the stored rows in register order.
    std::vector<const TTransaction*> coming;
    for (const TTransaction& t : occurrences)
        if (amounts.InSet(t.sourceAccountId) || amounts.InSet(t.targetAccountId))
            coming.push_back(&t);
    std::stable_sort(coming.begin(), coming.end(),
                     [](const TTransaction* a, const TTransaction* b) { return KeyOf(*a) < KeyOf(*b); });
    auto nextComing = coming.begin();

    TSetWalk walk(Index(), accounts, TTxKey{std::numeric_limits<int32_t>::min(), 0, 0, 0});
    const TTransaction* nextStored = IsUnlocked() ? walk.Next() : nullptr;
    auto nextStoredServed = [&] {
        while (nextStored && !ServedTo(*nextStored, user))
            nextStored = walk.Next();
    };
    nextStoredServed();

    for (;;) {
        const TTransaction* t = nullptr;
        if (nextStored && (nextComing == coming.end() || KeyOf(*nextStored) < KeyOf(**nextComing))) {
            t = nextStored;
            nextStored = walk.Next();
            nextStoredServed();
        } else if (nextComing != coming.end()) {
            t = *nextComing++;
        } else {
            break;
        }
        if (t->date > lastDay)
            break;
        if (t->status == tsUncleared && (t->date <= today || !includeFutureUncleared))
            continue;
        if (hidden.RowHidden(*t))
            continue;
        const double amount = amounts.Amount(*t);
        running += amount;
        if (t->date < firstDay) {
            last = running;
            continue;
        }
        TDayBalanceData& day = out[t->date.value];
        day.touched = 1;
        day.balance = running;
        if ((!includeLoans && t->loanId != 0) || (!includeTransfers && t->IsTransfer()))
            continue;
        day.flow += amount;
        if (!amounts.InSet(t->sourceAccountId))
            day.inflow += amount;
        else if (!amounts.InSet(t->targetAccountId))
            day.outflow += amount;
        else if (amount > 0.0)
            day.inflow += amount;
        else
            day.outflow += amount;
    }

    // Every day of the period gets a record; a quiet day carries the balance on.
    for (int64_t d = firstDay.value; d <= lastDay.value; ++d) {
        auto [it, added] = out.try_emplace(static_cast<int32_t>(d));
        if (added)
            it->second.balance = last;
        else
            last = it->second.balance;
    }
}

} // namespace kelbo
