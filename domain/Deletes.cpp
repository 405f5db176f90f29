// Cascading deletes of accounts and directory entries. Both work inside the
// caller's undo step, so one Undo brings everything back. Everything they would
// change is tested first: when the user may not change one of those entries the
// delete is refused with a message and nothing changes.
#include "domain/KelboDB.h"

#include "services/Localization.h"

#include <algorithm>
#include <type_traits>

namespace kelbo {

namespace {

// A reference to a removed account or directory entry is stored again only in the
// entries that named it: restamping unchanged entries would make them win a later
// merge against edits made meanwhile on another copy of the database.

void Refuse(std::u16string* refusal, uint32_t textId, const char16_t* english)
{
    if (refusal)
        *refusal = Translate(textId, english);
}

// The user may not change or remove an entry another user made read-only.
bool OwnFlagBinds(const TBaseEntry& entry, uint64_t user)
{
    return user != 0 && entry.ReadOnly() && entry.Owner() != user;
}

// Fetches, without texts, every list of entries that carry a classification block
// (transactions, scheduled transactions, loans, budgets, events, scheduled events)
// and hands each to the visitor, in that order.
template <class Visit>
void ForEachClassifiedList(TKelboDB& db, Visit&& visit)
{
    {
        TTransactions list;
        db.GetTransactions(list, false);
        visit(list);
    }
    {
        std::vector<TScheduledTransaction> list;
        db.GetScheduledTransactions(list, false);
        visit(list);
    }
    {
        std::vector<TLoan> list;
        db.GetLoans(list, false);
        visit(list);
    }
    {
        std::vector<TBudget> list;
        db.GetBudgets(list, false);
        visit(list);
    }
    {
        TEvents list;
        db.GetEvents(list, false);
        visit(list);
    }
    {
        std::vector<TScheduledEvent> list;
        db.GetScheduledEvents(list, false);
        visit(list);
    }
}

template <class T>
std::unique_ptr<TBaseEntry> CopyOf(const T& entry)
{
    return std::make_unique<T>(entry);
}

} // namespace

// ---- Accounts ----

bool TKelboDB::DeleteAccount(uint64_t id, std::u16string* refusal)
{
    TWriteGuard guard(DatabaseLock());
    const uint64_t user = CurrentUser();
    const TAccount* account = StoredAccount(id);
    if (!account) {
        Refuse(refusal, 35101, u"The account no longer exists.");
        return false;
    }
    if (IsAccountReadOnly(*account)) {
        Refuse(refusal, 35102, u"The account is read-only for you and cannot be deleted.");
        return false;
    }

    auto names = [id](const TTransaction& t) { return t.sourceAccountId == id || t.targetAccountId == id; };
    TTransactions transactions;
    GetTransactions(transactions, false);
    std::erase_if(transactions, [&](const TTransaction& t) { return !names(t); });
    std::vector<TScheduledTransaction> schedules;
    GetScheduledTransactions(schedules, false);
    std::erase_if(schedules, [&](const TScheduledTransaction& s) { return !names(s); });
    std::vector<TSplit> splits;
    CopyEntries<TSplit>(kSplitCode, kPartDirectories, splits, false);
    std::erase_if(splits, [id](const TSplit& s) { return s.accountId != id; });
    std::vector<TLoan> loans;
    GetLoans(loans, false);
    std::erase_if(loans, [id](const TLoan& l) { return l.accountId != id; });
    std::vector<TBudgetFilter> filters;
    CopyEntries<TBudgetFilter>(kBudgetFilterCode, kPartLinks, filters, false);
    std::erase_if(filters, [id](const TBudgetFilter& f) { return f.kind != bfAccount || f.entryId != id; });

    // Nothing changes unless every change is allowed.
    bool allowed = true;
    for (const TTransaction& t : transactions)
        allowed = allowed && !IsTransactionReadOnly(t);
    for (const TScheduledTransaction& s : schedules)
        allowed = allowed && !IsTransactionReadOnly(s);
    for (const TSplit& s : splits)
        allowed = allowed && !IsSplitIdReadOnly(s.Id());
    for (const TLoan& l : loans)
        allowed = allowed && !OwnFlagBinds(l, user) && !IsAnyCategoryReadOnly(l.tags);
    for (const TBudgetFilter& f : filters) {
        const TBaseEntry* budget = FindEntry(f.budgetId, kPartDirectories);
        allowed = allowed && !OwnFlagBinds(f, user) && !(budget && OwnFlagBinds(*budget, user));
    }
    if (!allowed) {
        Refuse(refusal, 35103,
               u"The account cannot be deleted: some of the transactions, scheduled transactions, loans or "
               u"budgets that use it are read-only for you.");
        return false;
    }

    bool ok = true;
    // Each transaction and schedule loses the account on the side or sides that
    // name it; one left without any account goes.
    auto clearAccount = [&](auto& list, auto remove) {
        for (auto& t : list) {
            if (t.sourceAccountId == id)
                t.sourceAccountId = 0;
            if (t.targetAccountId == id)
                t.targetAccountId = 0;
            if (t.sourceAccountId == 0 && t.targetAccountId == 0) {
                ok = (this->*remove)(t.Id()) && ok;
                continue;
            }
            t.LoadTexts(*this);
            std::unique_ptr<TBaseEntry> copy = CopyOf(t);
            ok = StoreEntry(copy, CurrentStamp()) != 0 && ok;
        }
    };
    clearAccount(transactions, &TKelboDB::RemoveTransaction);
    clearAccount(schedules, &TKelboDB::RemoveScheduledTransaction);
    // A split whose lines all went with the account goes as well.
    for (TSplit& s : splits) {
        if (AllSplitLines(s.Id()).empty()) {
            ok = RemoveSplit(s.Id()) && ok;
            continue;
        }
        s.accountId = 0;
        s.LoadTexts(*this);
        std::unique_ptr<TBaseEntry> copy = CopyOf(s);
        ok = StoreEntry(copy, CurrentStamp()) != 0 && ok;
    }
    for (TLoan& l : loans) {
        l.accountId = 0;
        l.LoadTexts(*this);
        std::unique_ptr<TBaseEntry> copy = CopyOf(l);
        ok = StoreEntry(copy, CurrentStamp()) != 0 && ok;
    }
    for (const TBudgetFilter& f : filters)
        ok = RemoveEntry(kPartLinks, f.Id()) && ok;
    ok = RemoveAccount(id) && ok;
    if (!ok)
        Refuse(refusal, 35104, u"The account could not be deleted completely.");
    return ok;
}

// ---- Directory entries ----

bool TKelboDB::DeleteCategory(uint64_t id, bool withChildren, std::u16string* refusal)
{
    TWriteGuard guard(DatabaseLock());
    if (!MayDeleteCategory(id, withChildren, refusal))
        return false;
    const bool ok = DeleteCategoryChecked(id, withChildren);
    if (!ok)
        Refuse(refusal, 35108, u"The entry could not be deleted completely.");
    return ok;
}

bool TKelboDB::MayDeleteCategory(uint64_t id, bool withChildren, std::u16string* refusal)
{
    TWriteGuard guard(DatabaseLock());
    const uint64_t user = CurrentUser();
    if (!StoredCategory(id)) {
        Refuse(refusal, 35105, u"The entry no longer exists.");
        return false;
    }
    if (IsCategoryReadOnly(id)) {
        Refuse(refusal, 35106, u"The entry is read-only for you and cannot be deleted.");
        return false;
    }

    // The entries that go: the entry, and with the flag every sub-entry the user
    // sees; without it the sub-entries move up and must be changeable.
    std::vector<uint64_t> removed{id};
    bool allowed = true;
    for (size_t i = 0; i < removed.size(); ++i) {
        TCategories children;
        GetChildCategories(removed[i], children, false);
        for (const TCategory& child : children) {
            allowed = allowed && !IsCategoryReadOnly(child.Id());
            if (withChildren)
                removed.push_back(child.Id());
        }
        if (!withChildren)
            break;
    }
    std::sort(removed.begin(), removed.end());
    auto namesRemoved = [&removed](const TTaggedEntry& block) {
        for (uint64_t slot : {block.categoryId, block.familyMemberId, block.payeeId, block.projectId})
            if (std::binary_search(removed.begin(), removed.end(), slot))
                return true;
        return false;
    };
    // A transaction is read-only through its accounts too; other entries through
    // their own flag and their classification.
    auto check = [&](const auto& list) {
        for (const auto& e : list) {
            if (!namesRemoved(e.tags))
                continue;
            if constexpr (std::is_base_of_v<TTransaction, std::decay_t<decltype(e)>>)
                allowed = allowed && !IsTransactionReadOnly(e);
            else
                allowed = allowed && !OwnFlagBinds(e, user) && !IsAnyCategoryReadOnly(e.tags);
        }
    };
    ForEachClassifiedList(*this, check);
    TEntryList links;
    GetEntries(kTagCode, kPartLinks, links);
    for (const TBaseEntry* link : links)
        if (std::binary_search(removed.begin(), removed.end(), static_cast<const TTag*>(link)->tagId))
            allowed = allowed && !OwnFlagBinds(*link, user);
    TEntryList filters;
    GetEntries(kBudgetFilterCode, kPartLinks, filters);
    for (const TBaseEntry* f : filters) {
        const auto& filter = static_cast<const TBudgetFilter&>(*f);
        if (filter.kind == bfTag && std::binary_search(removed.begin(), removed.end(), filter.entryId))
            allowed = allowed && !OwnFlagBinds(filter, user);
    }
    if (!allowed) {
        Refuse(refusal, 35107, u"The entry cannot be deleted: some of the entries that use it are read-only for you.");
        return false;
    }
    return true;
}

bool TKelboDB::DeleteCategoryChecked(uint64_t id, bool withChildren)
{
    const TCategory* stored = StoredCategory(id);
    if (!stored)
        return false;
    const uint64_t parent = stored->parentId;
    const bool isTag = IsCategoryUnder(dkTags, id);
    bool ok = true;

    TCategories children;
    GetChildCategories(id, children, true);
    for (TCategory& child : children) {
        if (withChildren) {
            ok = DeleteCategoryChecked(child.Id(), true) && ok;
            continue;
        }
        // The children of a top-level entry become top-level entries.
        child.parentId = parent;
        std::unique_ptr<TBaseEntry> copy = CopyOf(child);
        ok = StoreEntry(copy, CurrentStamp()) != 0 && ok;
    }

    // References move to the parent, or to none for a top-level entry.
    const uint64_t replacement = parent > 100 ? parent : 0;
    auto replaceIn = [&](auto& list) {
        for (auto& e : list) {
            if (!ReplaceCategoryId(id, replacement, e.tags))
                continue;
            e.LoadTexts(*this);
            std::unique_ptr<TBaseEntry> copy = CopyOf(e);
            ok = StoreEntry(copy, CurrentStamp()) != 0 && ok;
        }
    };
    ForEachClassifiedList(*this, replaceIn);

    // A deleted tag leaves no links and no budget filters behind.
    if (isTag) {
        std::vector<uint64_t> gone;
        TEntryList links;
        GetEntries(kTagCode, kPartLinks, links);
        for (const TBaseEntry* link : links)
            if (static_cast<const TTag*>(link)->tagId == id)
                gone.push_back(link->Id());
        TEntryList filters;
        GetEntries(kBudgetFilterCode, kPartLinks, filters);
        for (const TBaseEntry* f : filters) {
            const auto& filter = static_cast<const TBudgetFilter&>(*f);
            if (filter.kind == bfTag && filter.entryId == id)
                gone.push_back(filter.Id());
        }
        for (uint64_t linkId : gone)
            ok = RemoveEntry(kPartLinks, linkId) && ok;
    }
    return RemoveCategory(id) && ok;
}

bool TKelboDB::MayDeleteCurrency(uint64_t id, std::u16string* refusal)
{
    TReadGuard guard(DatabaseLock());
    if (id == DefaultCurrencyId || id == header.defaultCurrency) {
        Refuse(refusal, 3016, u"Can't delete the default currency. Set another currency as the default first.");
        return false;
    }
    // Every stored entry counts, also those the current user does not see: a
    // currency deleted under them would leave their amounts without a currency.
    struct TUse {
        uint32_t textId = 0;
        const char16_t* english = nullptr;
    } found;
    auto note = [&found](uint32_t textId, const char16_t* english) {
        if (found.textId == 0)
            found = {textId, english};
    };
    for (const auto& [entryId, e] : PartitionEntries(kPartDirectories)) {
        switch (e->ClassCode()) {
        case kAccountCode:
            if (static_cast<const TAccount&>(*e).currencyId == id)
                note(3004, u"Can't delete currency, at least one account use it. Delete account(s) first.");
            break;
        case kAccGroupCode:
            if (static_cast<const TAccGroup&>(*e).currencyId == id)
                note(3010, u"Can't delete currency, at least one account group uses it.");
            break;
        case kLoanCode:
            if (static_cast<const TLoan&>(*e).currencyId == id)
                note(3011, u"Can't delete currency, at least one loan uses it.");
            break;
        case kBudgetCode:
            if (static_cast<const TBudget&>(*e).currencyId == id)
                note(3012, u"Can't delete currency, at least one budget uses it.");
            break;
        case kScheduledTransactionCode:
            if (static_cast<const TScheduledTransaction&>(*e).currencyId == id)
                note(3014, u"Can't delete currency, at least one scheduled transaction uses it.");
            break;
        default: break;
        }
    }
    if (found.textId == 0)
        for (const auto& [entryId, e] : PartitionEntries(kPartTransactions))
            if (e->ClassCode() == kTransactionCode && static_cast<const TTransaction&>(*e).currencyId == id) {
                note(3013, u"Can't delete currency, at least one transaction uses it.");
                break;
            }
    if (found.textId == 0)
        for (const auto& [entryId, e] : PartitionEntries(kPartUsers))
            if (e->ClassCode() == kUserCode && static_cast<const TUser&>(*e).defaultCurrencyId == id) {
                note(3015, u"Can't delete currency, it is the default currency of a user.");
                break;
            }
    if (found.textId != 0) {
        Refuse(refusal, found.textId, found.english);
        return false;
    }
    return true;
}

bool TKelboDB::RemoveUser(uint64_t userId)
{
    if (CurrentUser() != 0 || userId == 0)
        return false;
    const TBaseEntry* stored = FindEntry(userId, kPartUsers);
    if (!stored || stored->ClassCode() != kUserCode)
        return false;
    return RemoveEntry(kPartUsers, userId);
}

} // namespace kelbo
