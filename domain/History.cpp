// The queries behind the editors' history: the descriptions and directory entries
// that the autocomplete workers prepare, and the History menu's earlier transactions
// and templates. All of them only read, under the database lock held shared.
#include "domain/KelboDB.h"
#include "model/Users.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace kelbo {

int32_t TransactionKindOf(uint64_t sourceAccountId, uint64_t targetAccountId)
{
    if (sourceAccountId == 0)
        return kHistoryIncome;
    return targetAccountId == 0 ? kHistoryExpense : kHistoryTransfer;
}

namespace {

// The key of one description: kind, category, the text as stored.
using TDescriptionKey = std::tuple<int32_t, uint64_t, std::u16string>;

// Whether the accounts of an entry give the kind the History menu asks for: only
// whether each id is 0 counts, and two zeros ask for every kind.
bool KindWanted(uint64_t wantedSource, uint64_t wantedTarget, uint64_t source, uint64_t target)
{
    if (wantedSource == 0 && wantedTarget == 0)
        return true;
    return (wantedSource != 0) == (source != 0) && (wantedTarget != 0) == (target != 0);
}

// History records ordered by description ignoring case; ordinal order first, so that
// texts that differ only in case keep it.
void SortByDescription(TTransactionHistoryList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const TransactionHistory& a, const TransactionHistory& b) { return a.description < b.description; });
    std::stable_sort(list.begin(), list.end(), [](const TransactionHistory& a, const TransactionHistory& b) {
        return WideLessNoCase(a.description, b.description);
    });
}

} // namespace

int32_t TKelboDB::LoadAutoComplete(TAutoCompleteItems& out)
{
    out.clear();
    TReadGuard guard(DatabaseLock());
    std::map<TDescriptionKey, AutoCompleteItem> items;
    // An entry with an account or a directory entry hidden from the user is left out:
    // its description is that user's business.
    auto visit = [&](const TTransaction& t) {
        if (IsAccountIdHidden(t.sourceAccountId) || IsAccountIdHidden(t.targetAccountId) ||
            IsAnyCategoryHidden(t.tags))
            return;
        AutoCompleteItem item;
        item.kind = TransactionKindOf(t.sourceAccountId, t.targetAccountId);
        item.entryId = t.Id();
        item.secondId = t.tags.categoryId;
        item.text = GetEntryText(t.descriptionId);
        TDescriptionKey key{item.kind, item.secondId, item.text};
        // A later entry of the same key takes its place: transactions after the
        // scheduled ones, each list in ascending id order.
        items.insert_or_assign(std::move(key), std::move(item));
    };
    std::vector<TScheduledTransaction> schedules;
    GetScheduledTransactions(schedules, false);
    for (const TScheduledTransaction& s : schedules)
        visit(s);
    schedules.clear();
    TTransactions transactions;
    GetTransactions(transactions, false);
    for (const TTransaction& t : transactions)
        visit(t);
    out.reserve(items.size());
    for (auto& entry : items)
        out.push_back(std::move(entry.second));
    return static_cast<int32_t>(out.size());
}

int32_t TKelboDB::SearchHistory(uint64_t parentId, TAutoCompleteItems& out)
{
    out.clear();
    TReadGuard guard(DatabaseLock());
    std::set<uint64_t> accepted{parentId};
    if (parentId == dkTransaction)
        accepted = {dkTransaction, dkIncome, dkExpense};
    else if (parentId == dkIncome || parentId == dkExpense)
        accepted = {parentId, dkTransaction};
    TCategories categories;
    GetCategories(categories, false);
    for (const TCategory& c : categories) {
        bool keep = accepted.count(c.parentId) != 0;
        if (!keep) {
            // The entry of its path whose parent is a root; none for an orphan, whose
            // parent names no stored entry, and for a parent chain in a cycle.
            const TCategory* top = StoredCategory(GetTopCategory(c.parentId, 0));
            keep = top && accepted.count(top->parentId) != 0;
        }
        if (!keep || IsCategoryHidden(c))
            continue;
        out.push_back({kHistoryDirectory, c.Id(), c.parentId, GetEntryText(c.nameId), c.icon});
    }
    return static_cast<int32_t>(out.size());
}

void TKelboDB::BuildTransactionHistory(TTransactionHistoryList& history, TTransactionHistoryList& templates,
                                       uint32_t limit, uint64_t categoryId, uint64_t sourceAccountId,
                                       uint64_t targetAccountId)
{
    history.clear();
    templates.clear();
    TReadGuard guard(DatabaseLock());
    auto hidden = [this](const TTransaction& t) {
        return IsAccountIdHidden(t.sourceAccountId) || IsAccountIdHidden(t.targetAccountId) ||
               IsAnyCategoryHidden(t.tags);
    };
    auto record = [this](const TTransaction& t, std::u16string description) {
        TransactionHistory r;
        r.sourceAccountId = t.sourceAccountId;
        r.targetAccountId = t.targetAccountId;
        r.familyMemberId = t.tags.familyMemberId;
        r.entryId = t.Id();
        r.description = std::move(description);
        if (const TCategory* stored = StoredCategory(t.tags.categoryId)) {
            TCategory category = *stored;
            category.LoadTexts(*this);
            r.categoryId = category.Id();
            r.icon = category.icon;
            r.categoryPosition = static_cast<int32_t>(category.position);
            r.categoryName = category.name;
        }
        return r;
    };

    TTransactions transactions;
    GetTransactions(transactions, false);
    std::vector<const TTransaction*> order;
    order.reserve(transactions.size());
    for (const TTransaction& t : transactions)
        order.push_back(&t);
    // Sorted with or without a limit: the record of a description is its newest use by
    // date, whatever order the transactions were entered in.
    auto key = [](const TTransaction* t) {
        return std::make_tuple(t->date.value, t->timeOfDay, t->parentId, t->Id());
    };
    std::sort(order.begin(), order.end(),
              [&key](const TTransaction* a, const TTransaction* b) { return key(a) < key(b); });
    // Newest first; for each description the newest transaction makes the record.
    std::map<std::u16string, TransactionHistory> byDescription;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (limit != 0 && byDescription.size() >= limit)
            break;
        const TTransaction& t = **it;
        if (!KindWanted(sourceAccountId, targetAccountId, t.sourceAccountId, t.targetAccountId))
            continue;
        if (categoryId != 0 && !IsCategoryUnder(categoryId, t.tags.categoryId))
            continue;
        if (hidden(t))
            continue;
        std::u16string description = GetEntryText(t.descriptionId);
        if (description.empty() || byDescription.count(description))
            continue;
        TransactionHistory r = record(t, description);
        byDescription.emplace(std::move(description), std::move(r));
    }
    history.reserve(byDescription.size());
    for (auto& entry : byDescription)
        history.push_back(std::move(entry.second));
    SortByDescription(history);

    std::vector<TScheduledTransaction> schedules;
    GetScheduledTransactions(schedules, false);
    for (const TScheduledTransaction& s : schedules) {
        if (!KindWanted(sourceAccountId, targetAccountId, s.sourceAccountId, s.targetAccountId) || hidden(s))
            continue;
        templates.push_back(record(s, GetEntryText(s.descriptionId)));
    }
    SortByDescription(templates);
}

} // namespace kelbo
