// Per-user access restrictions passed on from categories to their descendants, from
// account groups to their accounts, and from accounts, categories and lines to
// transactions and splits. The administrator (user 0) is never restricted.
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

namespace kelbo {

namespace {

// A flag binds every user but the entry's owner.
bool Binds(uint8_t flag, const TBaseEntry& entry, uint64_t user) { return flag != 0 && entry.Owner() != user; }

} // namespace

// Takes the read lock and tests the category and then each ancestor up its parent chain. The first
// one whose ReadOnly flag binds the current user makes the category read-only. An id with no
// stored category gives a null start, so the walk ends at once and the result is false.
bool TKelboDB::IsCategoryReadOnly(uint64_t categoryId) const
{
    if (CurrentUser() == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    return AncestorFlagBinds(StoredCategory(categoryId), &TBaseEntry::ReadOnly);
}

// Tests the four classification slots in turn. The first slot that is read-only for the user
// decides, and the rest are not looked up. Each IsCategoryReadOnly call takes its own read lock.
bool TKelboDB::IsAnyCategoryReadOnly(const TTaggedEntry& block) const
{
    if (CurrentUser() == 0)
        return false;
    for (uint64_t id : {block.categoryId, block.familyMemberId, block.payeeId, block.projectId})
        if (IsCategoryReadOnly(id))
            return true;
    return false;
}

// Uses the same ancestor walk as the read-only test but on the Hidden flag. A parent that another
// user hid therefore hides every category below it.
bool TKelboDB::IsCategoryHidden(const TCategory& category) const
{
    if (CurrentUser() == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    return AncestorFlagBinds(&category, &TBaseEntry::Hidden);
}

// The flag is passed as a pointer to a member getter, so this one walk serves both ReadOnly and
// Hidden. It stops at the first category whose parent id finds no stored category. Example: user 2
// asks about category C, which has no flag set. C's parent P has its flag set and is owned by user
// 3. Since 3 ≠ 2, P binds and the result is true.
bool TKelboDB::AncestorFlagBinds(const TCategory* category, uint8_t (TBaseEntry::*flag)() const) const
{
    // A parent chain that comes back on itself ends once every entry was tested.
    const size_t limit = WalkLimit();
    for (size_t steps = 0; category && steps < limit; ++steps) {
        // An ancestor the current user owns never binds, even when its flag is set.
        if (Binds((category->*flag)(), *category, CurrentUser()))
            return true;
        category = StoredCategory(category->parentId);
    }
    return false;
}

// An id that finds no stored category counts as not hidden.
bool TKelboDB::IsCategoryIdHidden(uint64_t categoryId) const
{
    if (CurrentUser() == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    const TCategory* c = StoredCategory(categoryId);
    return c && IsCategoryHidden(*c);
}

bool TKelboDB::IsAnyCategoryHidden(const TTaggedEntry& block) const
{
    if (CurrentUser() == 0)
        return false;
    for (uint64_t id : {block.categoryId, block.familyMemberId, block.payeeId, block.projectId})
        if (IsCategoryIdHidden(id))
            return true;
    return false;
}

bool TKelboDB::IsAccountReadOnly(const TAccount& account) const
{
    // A group hidden from the user also makes its accounts read-only.
    return AccountFlagBinds(account, &TBaseEntry::ReadOnly, true);
}

// An id that finds no stored account gives false, so a side without an account adds no
// restriction.
bool TKelboDB::IsAccountIdReadOnly(uint64_t accountId) const
{
    if (CurrentUser() == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    const TAccount* a = StoredAccount(accountId);
    return a && IsAccountReadOnly(*a);
}

bool TKelboDB::IsAccountHidden(const TAccount& account) const
{
    return AccountFlagBinds(account, &TBaseEntry::Hidden, false);
}

bool TKelboDB::IsAccountIdHidden(uint64_t accountId) const
{
    if (CurrentUser() == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    const TAccount* a = StoredAccount(accountId);
    return a && IsAccountHidden(*a);
}

// Tests the account's own flag first. Then it tests the group named by groupId, but only when that
// id finds an account-group entry. The group's flag binds under the group's owner, not the
// account's owner. With groupHiddenToo, the group's Hidden flag counts as well. Example: account
// owned by user 2, in a group owned by user 3 with Hidden set. For user 2 the account is both
// hidden and read-only.
bool TKelboDB::AccountFlagBinds(const TAccount& account, uint8_t (TBaseEntry::*flag)() const,
                                bool groupHiddenToo) const
{
    const uint64_t user = CurrentUser();
    if (user == 0)
        return false;
    if (Binds((account.*flag)(), account, user))
        return true;
    TReadGuard guard(DatabaseLock());
    const TBaseEntry* group = FindEntry(account.groupId, kPartDirectories);
    if (!group || group->ClassCode() != kAccGroupCode)
        return false;
    return Binds((group->*flag)() || (groupHiddenToo && group->Hidden()), *group, user);
}

// Short-circuits in the order shown: own flag, source account, target account, then the
// classification slots.
bool TKelboDB::IsTransactionReadOnly(const TTransaction& transaction) const
{
    if (CurrentUser() == 0)
        return false;
    return Binds(transaction.ReadOnly(), transaction, CurrentUser()) ||
           IsAccountIdReadOnly(transaction.sourceAccountId) || IsAccountIdReadOnly(transaction.targetAccountId) ||
           IsAnyCategoryReadOnly(transaction.tags);
}

// Only an id that finds a split entry can be read-only here; any other id gives false. Lines of
// the split that the user is not shown do not block, even when they are read-only.
bool TKelboDB::IsSplitIdReadOnly(uint64_t splitId) const
{
    const uint64_t user = CurrentUser();
    if (user == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    const TBaseEntry* e = FindEntry(splitId, kPartDirectories);
    if (!e || e->ClassCode() != kSplitCode)
        return false;
    const auto& split = static_cast<const TSplit&>(*e);
    if (Binds(split.ReadOnly(), split, user) || IsAccountIdReadOnly(split.accountId))
        return true;
    // The lines the user may see, as the split editor shows them.
    THiddenRows hidden(*this);
    for (const TTransaction* line : AllSplitLines(splitId))
        if (ShownTo(*line, user, hidden) && IsTransactionReadOnly(*line))
            return true;
    return false;
}

// Tries the id as a transaction first. When that finds nothing read-only, it falls back to
// treating the same id as a split.
bool TKelboDB::IsTransactionIdReadOnly(uint64_t id) const
{
    if (CurrentUser() == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    if (const TBaseEntry* t = FindEntry(id, kPartTransactions); t && t->ClassCode() == kTransactionCode)
        if (IsTransactionReadOnly(static_cast<const TTransaction&>(*t)))
            return true;
    return IsSplitIdReadOnly(id);
}

// Picks the rule by class. Accounts are also tested through their group, categories through their
// ancestors, and loans through their classification too. Every other class is tested only on its
// own Hidden flag.
bool TKelboDB::IsEntryIdHidden(uint64_t id) const
{
    const uint64_t user = CurrentUser();
    if (user == 0 || id == 0)
        return false;
    TReadGuard guard(DatabaseLock());
    const TBaseEntry* e = FindEntry(id, kPartDirectories);
    if (!e)
        return false;
    switch (e->ClassCode()) {
    case kAccountCode: return IsAccountHidden(static_cast<const TAccount&>(*e));
    case kCategoryCode: return IsCategoryHidden(static_cast<const TCategory&>(*e));
    case kLoanCode:
        return Binds(e->Hidden(), *e, user) || IsAnyCategoryHidden(static_cast<const TLoan&>(*e).tags);
    default: return Binds(e->Hidden(), *e, user);
    }
}

// Lines come from the index set in ascending id order. Ids that no longer find an entry in the
// transactions partition are skipped. No lock is taken here; the callers shown already hold one.
std::vector<const TTransaction*> TKelboDB::AllSplitLines(uint64_t splitId) const
{
    std::vector<const TTransaction*> lines;
    if (splitId == 0)
        return lines;
    if (const std::set<uint64_t>* ids = Index().SplitLines(splitId))
        for (uint64_t id : *ids)
            if (const TBaseEntry* e = FindEntry(id, kPartTransactions))
                lines.push_back(static_cast<const TTransaction*>(e));
    return lines;
}

} // namespace kelbo
