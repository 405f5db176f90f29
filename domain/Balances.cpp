// Account balances: every visible account in the user's order with its balance,
// cleared balance and planned movements, each in the account's own currency.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

#include <algorithm>
#include <unordered_map>

namespace kelbo {

// Sums every visible stored transaction and scheduled occurrence per account id. It then keeps the
// accounts that are shown (or all of them with includeNotShown) and not hidden from the user, and
// fills their figures and group markers. The result is always true.
bool TKelboDB::GetAccountBalances(std::vector<TAccount>& out, uint8_t includeNotShown, uint8_t withBalances,
                                  ADate horizonDay, bool postDue)
{
    std::vector<TTransaction> occurrences;
    // Posting writes, so it runs before the read; the read-only form posts nothing.
    if (withBalances && postDue)
        ExpandScheduledTransactions(horizonDay, occurrences, true);
    TReadGuard guard(DatabaseLock());
    if (withBalances && !postDue)
        ExpandScheduledTransactions(horizonDay, occurrences, false);

    out.clear();
    std::vector<TAccount> accounts;
    GetAccounts(accounts, true);
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const TAccount& a, const TAccount& b) { return a.position < b.position; });

    std::unordered_map<uint64_t, TBalanceData> sums;
    if (withBalances) {
        const ADate today = ADate::Today();
        THiddenRows hidden(*this);
        auto count = [&](const TTransaction& t, bool occurrence) {
            if (hidden.RowHidden(t))
                return;
            // A stored row dated up to today is booked: its source side loses sourceAmount and its
            // target side gains targetAmount. Cleared moves too unless the row is uncleared.
            // Example: an uncleared transfer of 100 today from A to B gives A Booked −100 and B
            // Booked +100, with Cleared unchanged. Later stored rows and all occurrences up to
            // horizonDay count as planned. Rows after horizonDay count nowhere.
            if (t.date <= today && !occurrence) {
                TBalanceData& source = sums[t.sourceAccountId];
                source.Booked -= t.sourceAmount;
                if (t.status != tsUncleared)
                    source.Cleared -= t.sourceAmount;
                TBalanceData& target = sums[t.targetAccountId];
                target.Booked += t.targetAmount;
                if (t.status != tsUncleared)
                    target.Cleared += t.targetAmount;
            } else if (t.date <= horizonDay) {
                sums[t.sourceAccountId].PlannedOut -= t.sourceAmount;
                sums[t.targetAccountId].PlannedIn += t.targetAmount;
            }
        };
        // Stored transactions in ascending id order, as the getter serves them,
        // then the coming occurrences.
        if (IsUnlocked())
            for (const auto& [id, entry] : PartitionEntries(kPartTransactions))
                if (entry->ClassCode() == kTransactionCode && ServedTo(*entry, CurrentUser()))
                    count(static_cast<const TTransaction&>(*entry), false);
        for (const TTransaction& t : occurrences)
            count(t, true);
    }

    for (TAccount& a : accounts)
        if ((includeNotShown || a.shown) && !IsAccountHidden(a))
            out.push_back(std::move(a));
    std::stable_sort(out.begin(), out.end(), [](const TAccount& a, const TAccount& b) { return a.position < b.position; });

    uint64_t previousGroup = 0;
    for (TAccount& a : out) {
        if (withBalances) {
            // The count check avoids adding map entries. An account with no rows keeps
            // initialBalance and gets zero planned figures.
            const TBalanceData data = sums.count(a.Id()) ? sums[a.Id()] : TBalanceData();
            a.Balance = a.initialBalance + data.Booked;
            a.ClearedBalance = a.initialBalance + data.Cleared;
            a.PlannedIncome = data.PlannedIn;
            a.PlannedExpense = data.PlannedOut;
        } else {
            a.Balance = a.ClearedBalance = a.PlannedIncome = a.PlannedExpense = 0.0;
        }
        a.InGroup = 0;
        const TBaseEntry* group = FindEntry(a.groupId, kPartDirectories);
        if (group && group->ClassCode() == kAccGroupCode) {
            a.InGroup = 1;
            a.GroupIcon = static_cast<const TAccGroup*>(group)->icon;
            // Marks the first account of a run that shares a group, in position order. Accounts
            // with groups G, G, H get 1, 0, 1. An account without a stored group leaves
            // previousGroup unchanged, so in G, none, G the second G gets 0.
            a.GroupStart = a.groupId != previousGroup ? 1 : 0;
            previousGroup = a.groupId;
        }
    }
    return true;
}

} // namespace kelbo
