// Copy getters, sorted lists, the category-tree and account lookups, removal by id
// and the category-reference helpers.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

#include <algorithm>
#include <mutex>

namespace kelbo {

namespace {

// Positions compare as unsigned 32-bit numbers; equal positions keep their order.
template <class List>
void SortByPosition(List& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
}

} // namespace

// ---- Copy getters ----

template <class T, class List>
bool TKelboDB::CopyEntries(uint32_t classCode, int partition, List& out, bool loadTexts,
                           const std::function<bool(const T&)>& hiddenThroughLinks)
{
    // Clears out before taking the read lock, so a failed read leaves it empty. The predicate
    // filters only when one is given and a user is current; each surviving entry is copied, and
    // its texts are loaded on the copy.
    out.clear();
    TReadGuard guard(DatabaseLock());
    TEntryList entries;
    if (!GetEntries(classCode, partition, entries))
        return false;
    out.reserve(entries.size());
    const bool filter = hiddenThroughLinks && CurrentUser() != 0;
    for (const TBaseEntry* e : entries) {
        if (filter && hiddenThroughLinks(*static_cast<const T*>(e)))
            continue;
        out.push_back(*static_cast<const T*>(e));
        if (loadTexts)
            out.back().LoadTexts(*this);
    }
    return true;
}

// The getters of classes without a public list of their own.
template bool TKelboDB::CopyEntries<TSplit>(uint32_t, int, std::vector<TSplit>&, bool,
                                            const std::function<bool(const TSplit&)>&);
template bool TKelboDB::CopyEntries<TBudgetFilter>(uint32_t, int, std::vector<TBudgetFilter>&, bool,
                                                   const std::function<bool(const TBudgetFilter&)>&);

// No visibility filter is passed, so every stored rate is copied.
bool TKelboDB::GetExRates(std::vector<TExRate>& out, bool loadTexts)
{
    return CopyEntries<TExRate>(kExRateCode, kPartRates, out, loadTexts);
}

bool TKelboDB::GetAccounts(std::vector<TAccount>& out, bool loadTexts)
{
    return CopyEntries<TAccount>(kAccountCode, kPartDirectories, out, loadTexts,
                                 [this](const TAccount& a) { return IsAccountHidden(a); });
}

bool TKelboDB::GetCategories(TCategories& out, bool loadTexts)
{
    return CopyEntries<TCategory>(kCategoryCode, kPartDirectories, out, loadTexts,
                                  [this](const TCategory& c) { return IsCategoryHidden(c); });
}

bool TKelboDB::GetTransactions(TTransactions& out, bool loadTexts)
{
    // The hidden-row helper is built once per call and shared by every test through the capture.
    THiddenRows hidden(*this);
    return CopyEntries<TTransaction>(kTransactionCode, kPartTransactions, out, loadTexts,
                                     [&hidden](const TTransaction& t) { return hidden.RowHidden(t); });
}

bool TKelboDB::GetScheduledTransactions(std::vector<TScheduledTransaction>& out, bool loadTexts)
{
    return CopyEntries<TScheduledTransaction>(kScheduledTransactionCode, kPartDirectories, out, loadTexts);
}

bool TKelboDB::GetLoans(std::vector<TLoan>& out, bool loadTexts)
{
    return CopyEntries<TLoan>(kLoanCode, kPartDirectories, out, loadTexts);
}

bool TKelboDB::GetBudgets(std::vector<TBudget>& out, bool loadTexts)
{
    return CopyEntries<TBudget>(kBudgetCode, kPartDirectories, out, loadTexts);
}

bool TKelboDB::GetEvents(TEvents& out, bool loadTexts)
{
    return CopyEntries<TEvent>(kEventCode, kPartEvents, out, loadTexts,
                               [this](const TEvent& e) { return IsAnyCategoryHidden(e.tags); });
}

bool TKelboDB::GetScheduledEvents(std::vector<TScheduledEvent>& out, bool loadTexts)
{
    return CopyEntries<TScheduledEvent>(kScheduledEventCode, kPartDirectories, out, loadTexts);
}

bool TKelboDB::GetCurrencies(std::vector<TCurrency>& out, bool loadTexts)
{
    return CopyEntries<TCurrency>(kCurrencyCode, kPartDirectories, out, loadTexts);
}

bool TKelboDB::GetAccGroups(std::vector<TAccGroup>& out, bool loadTexts)
{
    return CopyEntries<TAccGroup>(kAccGroupCode, kPartDirectories, out, loadTexts);
}

void TKelboDB::ResolveTransactionTexts(TTransactions& rows)
{
    TReadGuard guard(DatabaseLock());
    // Rows marked as occurrences are left without texts.
    for (TTransaction& t : rows)
        if (!t.occurrence)
            t.LoadTexts(*this);
}

// ---- Sorted lists ----

bool TKelboDB::GetCurrenciesSorted(std::vector<TCurrency>& out, bool all)
{
    out.clear();
    std::vector<TCurrency> list;
    GetCurrencies(list, true);
    std::stable_sort(list.begin(), list.end(), [](const TCurrency& a, const TCurrency& b) {
        if (a.shown != b.shown)
            return a.shown > b.shown;
        return WideLessNoCase(a.name, b.name);
    });
    for (TCurrency& c : list) {
        if (!all && !c.shown)
            continue;
        // The copy carries its texts already; loading them again reads the same.
        out.push_back(std::move(c));
    }
    if (out.empty()) {
        out.emplace_back();
        out.back().name = u"<none>";
    }
    return true;
}

bool TKelboDB::GetAccGroupsSorted(std::vector<TAccGroup>& out)
{
    std::vector<TAccGroup> list;
    GetAccGroups(list, true);
    SortByPosition(list);
    // out is replaced, not appended to.
    out = std::move(list);
    return true;
}

bool TKelboDB::GetChildCategories(uint64_t parentId, TCategories& out, bool loadTextsAndSort)
{
    out.clear();
    TReadGuard guard(DatabaseLock());
    // While locked, the call succeeds with an empty list.
    if (!IsUnlocked())
        return true;
    // The transaction categories hang from three roots that count as one tree.
    std::vector<uint64_t> parents{parentId};
    // dkTransaction gathers the children of all three roots; income or expense adds the
    // transaction root's children to its own.
    if (parentId == dkTransaction)
        parents = {dkTransaction, dkIncome, dkExpense};
    else if (parentId == dkIncome || parentId == dkExpense)
        parents = {parentId, dkTransaction};
    std::vector<uint64_t> ids;
    for (uint64_t p : parents)
        if (const std::set<uint64_t>* children = Index().ChildCategories(p))
            ids.insert(ids.end(), children->begin(), children->end());
    // Ids are merged and sorted, so the result is in id order unless loadTextsAndSort reorders it
    // by position, where the stable sort keeps id order among equal positions.
    std::sort(ids.begin(), ids.end());
    for (uint64_t id : ids) {
        const TCategory* c = StoredCategory(id);
        if (!c || !VisibleToUser(*c) || IsCategoryHidden(*c))
            continue;
        out.push_back(*c);
        if (loadTextsAndSort)
            out.back().LoadTexts(*this);
    }
    if (loadTextsAndSort)
        SortByPosition(out);
    return true;
}

bool TKelboDB::GetDescendantCategories(uint64_t rootId, TCategories& out)
{
    out.clear();
    TReadGuard guard(DatabaseLock());
    if (!IsUnlocked())
        return true;
    // Every entry whose parent chain reaches the ancestor; 2 and 3 lie under 4.
    const uint64_t ancestor = (rootId == dkIncome || rootId == dkExpense) ? uint64_t(dkTransaction) : rootId;
    // The walk is depth-first over a stack; found keeps any child from being visited twice, so a
    // cycle in the parent links still ends.
    std::vector<uint64_t> pending{ancestor};
    if (ancestor == dkTransaction) {
        pending.push_back(dkIncome);
        pending.push_back(dkExpense);
    }
    std::set<uint64_t> found;
    while (!pending.empty()) {
        const uint64_t parent = pending.back();
        pending.pop_back();
        // The ancestor itself is never added, even where a cycle leads back to it.
        if (const std::set<uint64_t>* children = Index().ChildCategories(parent))
            for (uint64_t child : *children)
                if (child != ancestor && found.insert(child).second)
                    pending.push_back(child);
    }
    // Results come in id order from the set, and the root asked for is skipped; with rootId
    // dkIncome, the result holds the descendants of all three roots.
    for (uint64_t id : found) {
        if (id == rootId)
            continue;
        const TCategory* c = StoredCategory(id);
        if (!c || !VisibleToUser(*c) || IsCategoryHidden(*c))
            continue;
        out.push_back(*c);
        out.back().LoadTexts(*this);
    }
    return true;
}

// ---- Lookups ----

bool TKelboDB::VisibleToUser(const TBaseEntry& entry) const { return ServedTo(entry, CurrentUser()); }

// Returns null when the id is missing or names another class.
const TCategory* TKelboDB::StoredCategory(uint64_t id) const
{
    const TBaseEntry* e = FindEntry(id, kPartDirectories);
    return e && e->ClassCode() == kCategoryCode ? static_cast<const TCategory*>(e) : nullptr;
}

const TAccount* TKelboDB::StoredAccount(uint64_t id) const
{
    const TBaseEntry* e = FindEntry(id, kPartDirectories);
    return e && e->ClassCode() == kAccountCode ? static_cast<const TAccount*>(e) : nullptr;
}

size_t TKelboDB::WalkLimit() const
{
    // A chain longer than the number of stored directory entries has met one twice.
    return PartitionEntries(kPartDirectories).size() + 1;
}

void TKelboDB::GetAccountIds(std::set<uint64_t>& out, bool includeNotShown)
{
    out.clear();
    TReadGuard guard(DatabaseLock());
    TEntryList accounts;
    GetEntries(kAccountCode, kPartDirectories, accounts);
    for (const TBaseEntry* e : accounts) {
        const auto& a = static_cast<const TAccount&>(*e);
        // Hidden accounts are left out even when includeNotShown is set.
        if ((a.shown || includeNotShown) && !IsAccountHidden(a))
            out.insert(a.Id());
    }
}

void TKelboDB::CompleteAccountSet(std::set<uint64_t>& accounts)
{
    // An empty set stands for every account the user may see, shown or not.
    if (accounts.empty())
        GetAccountIds(accounts, true);
    accounts.erase(0); // no account has id 0
}

// Walks parent links up from categoryId until it meets ancestorId, so a category counts as under
// itself. A missing entry ends the walk with true only when the ancestor is dkTransaction and the
// walk reached dkIncome or dkExpense. More steps than min(100000, WalkLimit()) give false.
bool TKelboDB::IsCategoryUnder(uint64_t ancestorId, uint64_t categoryId) const
{
    TReadGuard guard(DatabaseLock());
    const size_t limit = std::min<size_t>(100000, WalkLimit());
    size_t steps = 0;
    uint64_t id = categoryId;
    while (id != ancestorId) {
        const TBaseEntry* e = FindEntry(id, kPartDirectories);
        if (!e)
            return ancestorId == dkTransaction && (id == dkIncome || id == dkExpense);
        // Another class under the id (an account) has no parent: the walk ends.
        if (e->ClassCode() != kCategoryCode)
            return false;
        if (++steps > limit)
            return false;
        id = static_cast<const TCategory*>(e)->parentId;
    }
    return true;
}

// Returns the last category before the walk stops at a missing entry, another class or rootId.
// With 30 under 20 under 10, and 10's parent not stored, categoryId 30 gives 10. A missing
// categoryId gives 0, and so does a chain past the step limit.
uint64_t TKelboDB::GetTopCategory(uint64_t categoryId, uint64_t rootId) const
{
    TReadGuard guard(DatabaseLock());
    const size_t limit = std::min<size_t>(100000, WalkLimit());
    uint64_t previous = 0;
    size_t steps = 0;
    uint64_t id = categoryId;
    for (;;) {
        const TBaseEntry* e = FindEntry(id, kPartDirectories);
        if (!e || e->ClassCode() != kCategoryCode || id == rootId)
            return previous;
        previous = id;
        id = static_cast<const TCategory*>(e)->parentId;
        if (++steps > limit)
            return 0;
    }
}

// True when any member is categoryId or one of its ancestors; an empty list gives false.
bool TKelboDB::IsInCategorySet(const TFiltersList& list, uint64_t categoryId) const
{
    for (uint64_t member : list)
        if (IsCategoryUnder(member, categoryId))
            return true;
    return false;
}

// Only the first slot holding oldId is changed, checked in the order category, family member,
// payee, project; false when no slot holds it.
bool TKelboDB::ReplaceCategoryId(uint64_t oldId, uint64_t newId, TTaggedEntry& block)
{
    for (uint64_t* slot : {&block.categoryId, &block.familyMemberId, &block.payeeId, &block.projectId}) {
        if (*slot == oldId) {
            *slot = newId;
            return true;
        }
    }
    return false;
}

// ---- Removal by id ----

bool TKelboDB::RemoveTransaction(uint64_t id) { return RemoveEntry(kPartTransactions, id); }

// Scheduled transactions, accounts, categories and splits are all removed from the directory
// partition, so these removals differ only in name.
bool TKelboDB::RemoveScheduledTransaction(uint64_t id) { return RemoveEntry(kPartDirectories, id); }

bool TKelboDB::RemoveAccount(uint64_t id) { return RemoveEntry(kPartDirectories, id); }

bool TKelboDB::RemoveCategory(uint64_t id) { return RemoveEntry(kPartDirectories, id); }

bool TKelboDB::RemoveSplit(uint64_t id) { return RemoveEntry(kPartDirectories, id); }

} // namespace kelbo
