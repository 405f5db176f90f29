// The budget query: targets, actual amounts and remainders of every period of the
// selected budgets. Past periods are kept current period first, back to the start
// (as TBudget builds them); coming periods current period first, on to the end.
#include "domain/KelboDB.h"
#include "domain/PlanningSupport.h"

#include <algorithm>
#include <set>

namespace kelbo {

namespace {

// How close to nothing left a remainder counts as completed.
constexpr double kSpendingEpsilon = 0.0001;
constexpr double kSavingInProgressEpsilon = 0.0001;
// The saving bounds differ. A remainder of 0.0005 passes both the completed test and the
// in-progress test.
constexpr double kSavingCompletedEpsilon = 0.001;

// A budget that counts both expenses and incomes is treated as saving.
bool IsSpending(const TBudget& b) { return b.countExpenses != 0 && b.countIncomes == 0; }

// The filters of one budget, sorted by kind and mode.
struct BudgetFilters {
    std::set<uint64_t> includeAccounts;
    std::set<uint64_t> excludeAccounts;
    // Category, family member, payee, tag, project (the filter kinds 1 to 5).
    TFiltersList include[5];
    TFiltersList exclude[5];

    // Account filters go into sets. Kinds up to bfProject go into the arrays at index kind − 1.
    // Filters of any later kind are ignored.
    explicit BudgetFilters(const TBudget& b)
    {
        for (const TBudgetFilter& f : b.filters) {
            if (f.kind == bfAccount)
                (f.mode == bfInclude ? includeAccounts : excludeAccounts).insert(f.entryId);
            else if (f.kind <= bfProject)
                (f.mode == bfInclude ? include : exclude)[f.kind - 1].push_back(f.entryId);
        }
    }
};

// The tag kind gives 0 here, because tags are a list that Matches tests separately.
uint64_t ClassificationId(const TTransaction& t, int kind)
{
    switch (kind) {
    case bfCategory: return t.tags.categoryId;
    case bfFamilyMember: return t.tags.familyMemberId;
    case bfPayee: return t.tags.payeeId;
    case bfProject: return t.tags.projectId;
    default: return 0;
    }
}

// The cheap field tests run first, then the include filters, then the exclude filters. The
// transaction is not const because tags are loaded into it only when some tag filter exists. An
// uncleared row dated after today is still counted.
bool Matches(TKelboDB& db, const TBudget& b, const BudgetFilters& f, ADate today, TTransaction& t)
{
    const int32_t day = t.date.value;
    if (day > b.lastPeriodEnd.value || day < b.firstPeriodStart.value)
        return false;
    if (b.excludeUncleared && t.status == tsUncleared && day <= today.value)
        return false;
    if ((b.includeCustom && !t.customCheck) || (b.excludeCustom && t.customCheck))
        return false;
    const bool transfer = t.IsTransfer();
    if (!b.includeTransfers && transfer)
        return false;
    if (!b.includeLoans && t.loanId != 0)
        return false;
    // A non-transfer with a source account is an expense and one with a target account is an
    // income. Each is dropped when its direction is not counted.
    if (!b.countExpenses && !transfer && t.sourceAccountId != 0)
        return false;
    if (!b.countIncomes && !transfer && t.targetAccountId != 0)
        return false;
    if (!f.includeAccounts.empty() && !f.includeAccounts.count(t.sourceAccountId) &&
        !f.includeAccounts.count(t.targetAccountId))
        return false;
    for (int kind : {bfCategory, bfFamilyMember, bfPayee, bfProject}) {
        const TFiltersList& list = f.include[kind - 1];
        if (!list.empty() && !plan::InCategorySet(db, list, ClassificationId(t, kind)))
            return false;
    }
    const TFiltersList& includeTags = f.include[bfTag - 1];
    const TFiltersList& excludeTags = f.exclude[bfTag - 1];
    if ((!includeTags.empty() || !excludeTags.empty()) && !t.tags.tagsLoaded)
        t.LoadOccurrenceTags(db);
    if (!includeTags.empty() && !plan::AnyTagInSet(db, includeTags, t.tags.tagIds))
        return false;
    if (f.excludeAccounts.count(t.sourceAccountId) || f.excludeAccounts.count(t.targetAccountId))
        return false;
    for (int kind : {bfCategory, bfFamilyMember, bfPayee, bfProject}) {
        const TFiltersList& list = f.exclude[kind - 1];
        if (!list.empty() && plan::InCategorySet(db, list, ClassificationId(t, kind)))
            return false;
    }
    return excludeTags.empty() || !plan::AnyTagInSet(db, excludeTags, t.tags.tagIds);
}

// The signed amount in the budget's currency; with include account filters only
// the sides of those accounts count.
double AmountInBudget(TKelboDB& db, plan::TRates& rates, const TBudget& b, const BudgetFilters& f,
                      const TTransaction& t)
{
    double amount = 0.0;
    const bool all = f.includeAccounts.empty();
    // Example: a transfer of 100 from account A to account B with an include filter of {A}. Only
    // the source side counts, giving −100 × the rate from A's currency to the budget's. Without
    // include filters both sides are added.
    if (t.sourceAccountId != 0 && (all || f.includeAccounts.count(t.sourceAccountId)))
        amount -= t.sourceAmount * rates.Rate(db.GetAccountCurrency(t.sourceAccountId), b.currencyId);
    if (t.targetAccountId != 0 && (all || f.includeAccounts.count(t.targetAccountId)))
        amount += t.targetAmount * rates.Rate(db.GetAccountCurrency(t.targetAccountId), b.currencyId);
    return amount;
}

// A day can land both in a past period and in a coming period, because each list begins with the
// current period. Past periods add to actual only up to today, but the row is always listed. A
// coming period adds it unconditionally. A day after the last coming end is dropped from the
// coming list.
void File(TBudget& b, ADate today, const TTransaction& t)
{
    const int32_t day = t.date.value;
    auto& past = b.pastPeriods; // newest first: ends descend
    if (!past.empty() && day <= past.front().end.value) {
        // The oldest period whose end is on or after the day.
        auto it = std::partition_point(past.begin(), past.end(),
                                       [&](const TBudget::TBudgetHistory& p) { return p.end.value >= day; });
        // The guard above ensures the partition point is not begin. Example: past ends 300, 270,
        // 240 and day 250. The partition point is the period ending at 240, so the row goes to the
        // one ending at 270.
        TBudget::TBudgetHistory& p = *std::prev(it);
        if (day <= today.value)
            p.actual += t.displayAmount;
        p.transactions.push_back(t);
    }
    auto& coming = b.comingPeriods; // oldest first: ends ascend
    if (!coming.empty() && day >= coming.front().start.value) {
        auto it = std::partition_point(coming.begin(), coming.end(),
                                       [&](const TBudget::TBudgetHistory& p) { return p.end.value < day; });
        if (it != coming.end()) {
            it->actual += t.displayAmount;
            it->transactions.push_back(t);
        }
    }
}

// Target (carried with Accumulate), remainder and the running figures of a
// period; returns the carry for the next period.
double Settle(TBudget::TBudgetHistory& p, double carry, double base, bool accumulate)
{
    // Returns base plus what is left, which becomes the next period's target when accumulating.
    // Example: a spending amount of 500 gives base −500. With actual −300, remaining is −200 and
    // the next target is −700.
    if (accumulate)
        p.target = carry;
    p.remaining = p.target - p.actual;
    double run = 0.0;
    for (TTransaction& t : p.transactions) {
        run += t.displayAmount;
        // A zero target gives a ratio of 0 rather than a division by zero.
        t.progressRatio = p.target == 0.0 ? 0.0 : run / p.target;
        t.progressRemainder = run - p.target;
    }
    return base + p.remaining;
}

// Past periods are settled oldest first (reverse storage order) so the carry flows forward.
// current keeps the carry that entered the newest past period. The coming list, which starts with
// that same current period, restarts from it.
void SettleBudget(TBudget& b)
{
    const double base = IsSpending(b) ? -b.amount : b.amount;
    const bool accumulate = b.accumulate != 0;
    double carry = base;
    double current = base;
    for (auto it = b.pastPeriods.rbegin(); it != b.pastPeriods.rend(); ++it) {
        current = carry;
        carry = Settle(*it, carry, base, accumulate);
    }
    carry = current;
    for (TBudget::TBudgetHistory& p : b.comingPeriods)
        carry = Settle(p, carry, base, accumulate);
}

// Judges only the newest past period, and a budget with no past periods fails. Spending completed
// passes when r ≥ −0.0001, and in progress passes when r ≤ −0.0001. Saving completed passes when r
// ≤ 0.001, and in progress passes when r ≥ 0.0001.
bool FailsState(const TBudget& b, uint8_t completed)
{
    if (b.pastPeriods.empty())
        return true;
    const double r = b.pastPeriods.front().remaining;
    if (IsSpending(b))
        return completed ? r < -kSpendingEpsilon : r > -kSpendingEpsilon;
    return completed ? r > kSavingCompletedEpsilon : r < kSavingInProgressEpsilon;
}

} // namespace

// Results go into query.Budgets when given, otherwise into a local list that is discarded. The
// span starts at today and widens to cover every kept budget, so a single register read serves
// them all. The result is always 1.
int TKelboDB::QueryBudgets(TBudgetQuery query)
{
    std::vector<TBudget> scratch;
    std::vector<TBudget>& budgets = query.Budgets ? *query.Budgets : scratch;
    budgets = plan::VisibleBudgets(*this);
    const ADate today = ADate::Today();

    ADate spanStart = today;
    ADate spanEnd = today;
    std::erase_if(budgets, [&](TBudget& b) {
        if (query.BudgetId != 0 && query.BudgetId != b.Id())
            return true;
        if (query.KindTest && IsSpending(b) != (query.Spending != 0))
            return true;
        // IntervalKind 8 selects both two-week kinds, and a negative value selects every kind.
        if (query.IntervalKind == 8 && b.periodKind != bpTwoWeeksOdd && b.periodKind != bpTwoWeeksEven)
            return true;
        if (query.IntervalKind >= 0 && query.IntervalKind != 8 && query.IntervalKind != b.periodKind)
            return true;
        b.LoadTexts(*this);
        // A budget needs at least one past period and one coming period, or it is dropped.
        if (b.pastPeriods.empty() || b.comingPeriods.empty())
            return true;
        if (!plan::InClassification(*this, query.CategoryIds, query.FamilyMemberIds, query.PayeeIds, query.ProjectIds,
                                    b.tags))
            return true;
        if (!query.TagIds.empty() && !plan::AnyTagInSet(*this, query.TagIds, b.tags.tagIds))
            return true;
        spanStart = std::min(spanStart.value, b.firstPeriodStart.value);
        spanEnd = std::max(spanEnd.value, b.lastPeriodEnd.value);
        return false;
    });

    TTransactions rows = plan::RegisterRows(*this, spanStart, spanEnd, false);
    plan::TRates rates(*this);
    for (TBudget& b : budgets) {
        const BudgetFilters filters(b);
        for (TTransaction& t : rows) {
            if (!Matches(*this, b, filters, today, t))
                continue;
            // displayAmount is rewritten for each budget before File copies the row. The same row
            // can therefore sit in several budgets, each with its own amount.
            t.displayAmount = AmountInBudget(*this, rates, b, filters, t);
            File(b, today, t);
        }
        SettleBudget(b);
    }
    if (query.StateTest)
        std::erase_if(budgets, [&](const TBudget& b) { return FailsState(b, query.Completed); });
    return 1;
}

} // namespace kelbo
