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
    CompleteAccountSet(accounts);
    std::vector<TTransaction> occurrences;
    ExpandScheduledTransactions(lastDay, occurrences, true);

    TReadGuard guard(DatabaseLock());
    const ADate today = ADate::Today();
    const uint64_t user = CurrentUser();
    THiddenRows hidden(*this);
    TSetAmounts amounts(*this, accounts, displayCurrency);

    double running = amounts.InitialBalances();
    double last = running;

    // The coming occurrences of the set merge into the stored rows in register order.
    std::vector<TTxRecord> coming;
    for (const TTransaction& t : occurrences)
        if (amounts.InSet(t.sourceAccountId) || amounts.InSet(t.targetAccountId))
            coming.push_back(TTxRecord::Of(t));
    std::stable_sort(coming.begin(), coming.end(), [](const TTxRecord& a, const TTxRecord& b) { return a.key < b.key; });
    auto nextComing = coming.begin();

    TSetWalk walk(Index(), accounts, TTxKey{std::numeric_limits<int32_t>::min(), 0, 0, 0});
    auto nextServed = [&]() -> const TTxRecord* {
        if (!IsUnlocked())
            return nullptr;
        const TTxRecord* r = walk.Next();
        while (r && !ServedTo(*r, user))
            r = walk.Next();
        return r;
    };
    const TTxRecord* nextStored = nextServed();

    for (;;) {
        const TTxRecord* r = nullptr;
        if (nextStored && (nextComing == coming.end() || nextStored->key < nextComing->key)) {
            r = nextStored;
            nextStored = nextServed();
        } else if (nextComing != coming.end()) {
            r = &*nextComing++;
        } else {
            break;
        }
        if (r->Date() > lastDay)
            break;
        if (r->status == tsUncleared && (r->Date() <= today || !includeFutureUncleared))
            continue;
        if (hidden.RowHidden(*r))
            continue;
        const double amount = amounts.Amount(*r);
        running += amount;
        if (r->Date() < firstDay) {
            last = running;
            continue;
        }
        TDayBalanceData& day = out[r->key.date];
        day.touched = 1;
        day.balance = running;
        if ((!includeLoans && r->loan) || (!includeTransfers && r->source != 0 && r->target != 0))
            continue;
        day.flow += amount;
        if (!amounts.InSet(r->source))
            day.inflow += amount;
        else if (!amounts.InSet(r->target))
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
