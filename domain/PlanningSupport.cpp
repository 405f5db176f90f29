/*
 * Implements the shared helpers of the schedule, loan and budget computations. One template copies
 * the entries that the store's GetEntries lists for a class. The visibility and classification
 * tests pass through to the domain object's own checks. TRates scans the rate partition once per
 * ordered currency pair and caches the answer, found or not, for its own lifetime. It keeps a
 * reference to the store, so it must not outlive it. RegisterRows gathers stored rows and expanded
 * scheduled occurrences for a period, then filters and sorts them and loads their texts.
 */
#include "domain/PlanningSupport.h"
#include "domain/QueryHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelbo::plan {

namespace {

// The cast assumes that every entry listed for classCode really is a T. When GetEntries fails, the
// result is an empty vector rather than an error.
template <class T>
std::vector<T> VisibleCopies(const TCoreDB& db, uint32_t classCode, int partition)
{
    std::vector<T> out;
    TCoreDB::TEntryList entries;
    if (!db.GetEntries(classCode, partition, entries))
        return out;
    out.reserve(entries.size());
    for (const TBaseEntry* e : entries)
        out.push_back(*static_cast<const T*>(e));
    return out;
}

} // namespace

std::vector<TScheduledTransaction> VisibleScheduledTransactions(const TCoreDB& db)
{
    return VisibleCopies<TScheduledTransaction>(db, kScheduledTransactionCode, kPartDirectories);
}

std::vector<TScheduledEvent> VisibleScheduledEvents(const TCoreDB& db)
{
    return VisibleCopies<TScheduledEvent>(db, kScheduledEventCode, kPartDirectories);
}

std::vector<TEvent> VisibleEvents(const TCoreDB& db) { return VisibleCopies<TEvent>(db, kEventCode, kPartEvents); }

std::vector<TLoan> VisibleLoans(const TCoreDB& db) { return VisibleCopies<TLoan>(db, kLoanCode, kPartDirectories); }

std::vector<TBudget> VisibleBudgets(const TCoreDB& db)
{
    return VisibleCopies<TBudget>(db, kBudgetCode, kPartDirectories);
}

bool HiddenFromUser(const TCoreDB& db, const TBaseEntry& entry)
{
    // With no current user (id 0) nothing is hidden. Otherwise only a hidden entry owned by
    // someone else is hidden.
    return db.CurrentUser() != 0 && entry.Hidden() && entry.Owner() != db.CurrentUser();
}

bool MayChange(const TCoreDB& db, const TBaseEntry& stored)
{
    // Change is allowed with no current user, to the entry's owner, or to anyone when the entry is
    // not read-only.
    return db.CurrentUser() == 0 || stored.Owner() == db.CurrentUser() || !stored.ReadOnly();
}

bool InCategorySet(const TKelboDB& db, const TFiltersList& list, uint64_t id) { return db.IsInCategorySet(list, id); }

bool InClassification(const TKelboDB& db, const TFiltersList& categories, const TFiltersList& familyMembers,
                      const TFiltersList& payees, const TFiltersList& projects, const TTaggedEntry& tags)
{
    // An empty list imposes nothing. For example, with only the projects list non-empty, only
    // tags.projectId is tested.
    const std::pair<const TFiltersList*, uint64_t> sets[] = {{&categories, tags.categoryId},
                                                             {&familyMembers, tags.familyMemberId},
                                                             {&payees, tags.payeeId},
                                                             {&projects, tags.projectId}};
    for (const auto& [set, id] : sets)
        if (!set->empty() && !InCategorySet(db, *set, id))
            return false;
    return true;
}

bool AnyTagInSet(const TKelboDB& db, const TFiltersList& set, const std::vector<uint64_t>& tagIds)
{
    for (uint64_t tag : tagIds)
        if (InCategorySet(db, set, tag))
            return true;
    return false;
}

bool AnyCategoryHidden(const TKelboDB& db, const TTaggedEntry& tags) { return db.IsAnyCategoryHidden(tags); }

bool AccountIdHidden(const TKelboDB& db, uint64_t accountId) { return db.IsAccountIdHidden(accountId); }

std::set<uint64_t> VisibleAccountIds(TKelboDB& db)
{
    std::set<uint64_t> ids;
    db.GetAccountIds(ids, true);
    return ids;
}

bool RowHidden(const TKelboDB& db, const TTransaction& t)
{
    // For example, a hidden source with target 0 hides the row. A hidden source with a visible
    // target keeps the row unless a classification is hidden.
    const bool source = db.IsAccountIdHidden(t.sourceAccountId);
    const bool target = db.IsAccountIdHidden(t.targetAccountId);
    if ((source && target) || (source && t.targetAccountId == 0) || (target && t.sourceAccountId == 0))
        return true;
    return db.IsAnyCategoryHidden(t.tags);
}

ADate LookAheadLimit(ADate today)
{
    constexpr int64_t kLookAheadDays = 10000;
    // The sum is taken in 64 bits, so a date near the int32 maximum clamps to that maximum instead
    // of overflowing.
    const int64_t limit = static_cast<int64_t>(today.value) + kLookAheadDays;
    return ADate(static_cast<int32_t>(std::min<int64_t>(limit, std::numeric_limits<int32_t>::max())));
}

bool KeepExistingAccounts(const TCoreDB& db, TTransaction& t)
{
    // An account id that names no directory entry is cleared, so later code sees only real
    // accounts or 0.
    if (!db.EntryExists(t.sourceAccountId, kPartDirectories))
        t.sourceAccountId = 0;
    if (!db.EntryExists(t.targetAccountId, kPartDirectories))
        t.targetAccountId = 0;
    return t.sourceAccountId != 0 || t.targetAccountId != 0;
}

// ---- Rates ----

bool TRates::Find(uint64_t from, uint64_t to, double& rate)
{
    // rate is set before any return, so callers get 1.0 both for equal currencies and for unknown
    // pairs.
    rate = 1.0;
    if (from == to)
        return true;
    const auto key = std::make_pair(from, to);
    // The cache keeps the found flag with the rate, so a pair with no rate is not rescanned. (A,B)
    // and (B,A) are cached as separate keys.
    if (auto it = cache_.find(key); it != cache_.end()) {
        rate = it->second.second;
        return it->second.first;
    }
    bool known = false;
    int32_t latest = 0;
    for (const auto& [id, entry] : db_.PartitionEntries(kPartRates)) {
        if (entry->ClassCode() != kExRateCode)
            continue;
        const auto& r = static_cast<const TExRate&>(*entry);
        double factor = 0.0;
        // A direct rate is used as stored. A reverse rate is inverted only when positive, which
        // avoids dividing by zero. For example, a stored B-to-A rate of 4.0 gives 0.25 for A to B.
        if (r.fromCurrencyId == from && r.toCurrencyId == to)
            factor = r.rate;
        else if (r.fromCurrencyId == to && r.toCurrencyId == from && r.rate > 0.0)
            factor = 1.0 / r.rate;
        else
            continue;
        // A rate that is no usable factor tells nothing about the pair.
        if (!(factor > 0.0) || !std::isfinite(factor))
            continue;
        // The strictly later date wins, so on equal dates the first rate met is kept. Direct and
        // reverse rates compete only by date.
        if (!known || r.date.value > latest) {
            known = true;
            latest = r.date.value;
            rate = factor;
        }
    }
    if (!known)
        rate = 1.0;
    cache_.emplace(key, std::make_pair(known, rate));
    return known;
}

double TRates::Rate(uint64_t from, uint64_t to)
{
    double rate = 1.0;
    // Find's result is ignored here; the rate stays 1.0 when the pair is unknown.
    Find(from, to, rate);
    return rate;
}

// ---- Register rows ----

TTransactions RegisterRows(TKelboDB& db, ADate from, ADate to, bool loansOnly)
{
    // A reversed period is swapped into order instead of being treated as empty.
    if (from.value > to.value)
        std::swap(from, to);
    const std::set<uint64_t> accounts = VisibleAccountIds(db);

    TTransactions occurrences;
    // Expansion runs before the stored rows are read, so any rows it posts are read together with
    // them.
    db.ExpandScheduledTransactions(to, occurrences, true);

    // Rows outside the period, or without a loan when only loan rows are wanted, are
    // passed over before they are copied.
    auto wanted = [&](const TTransaction& t) {
        return t.date.value >= from.value && t.date.value <= to.value && (!loansOnly || t.loanId != 0);
    };
    TTransactions rows;
    if (loansOnly) {
        // The register index marks the rows linked to a loan: only those are read.
        TReadGuard guard(db.DatabaseLock());
        const uint64_t user = db.CurrentUser();
        if (db.IsUnlocked())
            for (TTxList::Cursor c = db.Index().Transactions().Begin(); const TTxRecord* r = c.Get(); c.Advance())
                if (r->loan && ServedTo(*r, user) && wanted(*r->row))
                    rows.push_back(*r->row);
    } else {
        TCoreDB::TEntryList stored;
        db.GetEntries(kTransactionCode, kPartTransactions, stored);
        for (const TBaseEntry* e : stored)
            if (const auto& t = *static_cast<const TTransaction*>(e); wanted(t))
                rows.push_back(t);
    }
    for (TTransaction& o : occurrences)
        if (wanted(o))
            rows.push_back(std::move(o));

    // The period and loan tests are repeated here, and the hidden test is added. Rows carrying a
    // loan skip the account test, so they stay even without a visible account.
    std::erase_if(rows, [&](const TTransaction& t) {
        if (t.date.value < from.value || t.date.value > to.value)
            return true;
        if (loansOnly && t.loanId == 0)
            return true;
        if (RowHidden(db, t))
            return true;
        return !loansOnly && !accounts.count(t.sourceAccountId) && !accounts.count(t.targetAccountId);
    });
    // The id as the last key gives a total order between distinct ids. Rows tied on all four keys
    // keep their input order, with stored rows ahead of occurrences.
    std::stable_sort(rows.begin(), rows.end(), [](const TTransaction& a, const TTransaction& b) {
        if (a.date.value != b.date.value)
            return a.date.value < b.date.value;
        if (a.timeOfDay != b.timeOfDay)
            return a.timeOfDay < b.timeOfDay;
        if (a.parentId != b.parentId)
            return a.parentId < b.parentId;
        return a.Id() < b.Id();
    });
    // Texts are loaded only after filtering, so dropped rows never pay for them.
    for (TTransaction& t : rows)
        t.LoadTexts(db);
    return rows;
}

} // namespace kelbo::plan
