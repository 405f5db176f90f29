// The transaction register: the transactions and coming occurrences of a period for
// an account set, with display amounts, the opening balance and running balances.
//
// The rows and balances are those of a pass over every visible transaction; the
// pass is replaced by walks of the store's indexes: the set's own transactions in
// register order (rows outside the set add nothing to any balance), and, for the
// numbering of rows without a time of day, the rows of the shown days.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

#include <algorithm>
#include <limits>
#include <map>

namespace kelbo {

namespace {

bool ByRegisterOrder(const TTransaction& a, const TTransaction& b) { return KeyOf(a) < KeyOf(b); }

// A row of the result before it is copied: a stored transaction or an occurrence.
struct TCandidate {
    const TTransaction* stored = nullptr;
    TTransaction* occurrence = nullptr;
    const TTransaction& Row() const { return stored ? *stored : *occurrence; }
};

} // namespace

int32_t TKelboDB::QueryTransactions(TTransactions& out, const uint64_t& displayCurrency, ADate fromDay, ADate toDay,
                                    std::set<uint64_t> accounts, TFiltersList categories, TFiltersList familyMembers,
                                    TFiltersList payees, TFiltersList projects, TFiltersList tags,
                                    uint8_t filterCustomCheck, uint8_t customCheck, uint8_t filterStatus,
                                    int32_t status, uint8_t keepPending, uint8_t skipTexts, uint8_t loansOnly)
{
    out.clear();
    if (fromDay > toDay)
        std::swap(fromDay, toDay);
    if (accounts.empty())
        GetAccountIds(accounts, true);
    accounts.erase(0); // no account has id 0
    const ADate today = ADate::Today();
    std::vector<TTransaction> occurrences;
    ExpandScheduledTransactions(toDay, occurrences, true);

    TReadGuard guard(DatabaseLock());
    THiddenRows hidden(*this);
    const uint64_t user = CurrentUser();
    const bool unlocked = IsUnlocked();

    if (loansOnly) {
        // Every visible row linked to a loan, of any date and account.
        if (unlocked)
            for (const auto& [id, entry] : PartitionEntries(kPartTransactions)) {
                const auto& t = static_cast<const TTransaction&>(*entry);
                if (t.ClassCode() == kTransactionCode && ServedTo(t, user) && t.loanId != 0 && !hidden.RowHidden(t))
                    out.push_back(t);
            }
        for (TTransaction& t : occurrences)
            if (t.loanId != 0 && !hidden.RowHidden(t))
                out.push_back(std::move(t));
        std::stable_sort(out.begin(), out.end(), ByRegisterOrder);
        return static_cast<int32_t>(out.size());
    }

    TSetAmounts amounts(*this, accounts, displayCurrency);
    auto counts = [today](const TTransaction& t) { return t.status != tsUncleared || t.date > today; };
    auto pending = [&](const TTransaction& t) { return keepPending && t.date <= today && t.status == tsUncleared; };
    auto touches = [&](const TTransaction& t) { return amounts.InSet(t.sourceAccountId) || amounts.InSet(t.targetAccountId); };

    double opening = amounts.InitialBalances();
    std::vector<TCandidate> stored;
    if (unlocked) {
        TSetWalk walk(Index(), accounts, TTxKey{std::numeric_limits<int32_t>::min(), 0, 0, 0});
        while (const TTransaction* t = walk.Next()) {
            if (t->date > toDay)
                break;
            if (!ServedTo(*t, user) || hidden.RowHidden(*t))
                continue;
            if (t->date < fromDay) {
                if (counts(*t))
                    opening += amounts.Amount(*t);
                if (!pending(*t))
                    continue;
            }
            stored.push_back({t, nullptr});
        }
    }
    std::vector<TCandidate> coming;
    std::vector<TTransaction*> comingUntimed; // occurrences of the shown days without a time
    for (TTransaction& t : occurrences) {
        if (t.date > toDay || hidden.RowHidden(t))
            continue;
        if (t.date < fromDay) {
            if (counts(t))
                opening += amounts.Amount(t);
            if (!pending(t))
                continue;
        }
        if (t.timeOfDay == 0)
            comingUntimed.push_back(&t);
        if (touches(t))
            coming.push_back({nullptr, &t});
    }
    auto candidateOrder = [](const TCandidate& a, const TCandidate& b) { return KeyOf(a.Row()) < KeyOf(b.Row()); };
    std::stable_sort(coming.begin(), coming.end(), candidateOrder);
    std::vector<TCandidate> rows;
    rows.reserve(stored.size() + coming.size());
    std::merge(stored.begin(), stored.end(), coming.begin(), coming.end(), std::back_inserter(rows), candidateOrder);

    // Rows without a time of day are numbered 0, 1, 2 ... within their day, in
    // register order, counting every row of the day that the register holds
    // before its filters, also rows of other accounts.
    std::map<TTxKey, uint32_t> ordinals;
    {
        std::map<int32_t, std::vector<TTxKey>> untimedDays;
        for (const TCandidate& c : rows)
            if (c.Row().timeOfDay == 0)
                untimedDays[c.Row().date.value];
        for (TTransaction* t : comingUntimed)
            if (auto it = untimedDays.find(t->date.value); it != untimedDays.end())
                it->second.push_back(KeyOf(*t));
        const TTxOrder& all = Index().Transactions();
        for (auto& [day, keys] : untimedDays) {
            if (unlocked)
                for (auto it = all.lower_bound(TTxKey{day, 0, 0, 0}); it != all.end(); ++it) {
                    const TTransaction& t = *it->second;
                    if (t.date != day || t.timeOfDay != 0)
                        break;
                    if (!ServedTo(t, user) || hidden.RowHidden(t))
                        continue;
                    if (day < fromDay && !pending(t))
                        continue;
                    keys.push_back(it->first);
                }
            std::sort(keys.begin(), keys.end());
            for (size_t i = 0; i < keys.size(); ++i)
                ordinals.emplace(keys[i], static_cast<uint32_t>(i));
        }
    }

    double running = opening;
    for (const TCandidate& c : rows) {
        const TTransaction& row = c.Row();
        const double amount = amounts.Amount(row);
        if (counts(row))
            running += amount;
        if (filterCustomCheck && row.customCheck != customCheck)
            continue;
        if (filterStatus && static_cast<int8_t>(row.status) != status)
            continue;
        if ((!categories.empty() && !IsInCategorySet(categories, row.tags.categoryId)) ||
            (!familyMembers.empty() && !IsInCategorySet(familyMembers, row.tags.familyMemberId)) ||
            (!payees.empty() && !IsInCategorySet(payees, row.tags.payeeId)) ||
            (!projects.empty() && !IsInCategorySet(projects, row.tags.projectId)))
            continue;
        const TTxKey key = KeyOf(row);
        if (c.stored)
            out.push_back(*c.stored);
        else
            out.push_back(std::move(*c.occurrence));
        TTransaction& t = out.back();
        if (t.timeOfDay == 0)
            t.timeOfDay = ordinals[key];
        t.displayAmount = amount;
        t.runningBalance = running;
        if (!skipTexts)
            t.LoadTexts(*this);
        if (!tags.empty()) {
            if (skipTexts)
                t.LoadOccurrenceTags(*this);
            bool match = false;
            for (uint64_t tag : t.tags.tagIds)
                if (IsInCategorySet(tags, tag)) {
                    match = true;
                    break;
                }
            if (!match)
                out.pop_back();
        }
    }
    return static_cast<int32_t>(out.size());
}

} // namespace kelbo
