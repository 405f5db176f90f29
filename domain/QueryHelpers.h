#pragma once
// Helpers the queries share within one call: the hidden test of a row with its
// answers remembered (the store does not change while a query holds the lock), the
// rate of each account's currency into the display currency, and the signed amount
// of a row for an account set.
#include "domain/KelboDB.h"
#include "storage/IdMap.h"


namespace kelbo {

class THiddenRows {
public:
    explicit THiddenRows(const TKelboDB& db) : db_(db), admin_(db.CurrentUser() == 0) {}

    bool AccountHidden(uint64_t id) { return Remembered(accounts_, id, &TKelboDB::IsAccountIdHidden); }
    bool CategoryHidden(uint64_t id) { return Remembered(categories_, id, &TKelboDB::IsCategoryIdHidden); }

    // Both accounts hidden, or one hidden and the other none, or a hidden entry in
    // the classification block: a transfer between a hidden and a visible account
    // stays visible.
    bool RowHidden(const TTransaction& t) { return RowHidden(t.sourceAccountId, t.targetAccountId, &t.tags); }

    // The same from an index record; the row itself is read only when some
    // directory entry could be hidden from the user.
    bool RowHidden(const TTxRecord& r)
    {
        return !admin_ && RowHidden(r.source, r.target, CategoriesMayHide() ? &r.row->tags : nullptr);
    }

    // Whether RowHidden of a record reads its row.
    bool ReadsRows() { return !admin_ && CategoriesMayHide(); }

private:
    bool Remembered(TIdMap<uint8_t>& answers, uint64_t id, bool (TKelboDB::*test)(uint64_t) const)
    {
        if (admin_ || id == 0)
            return false;
        if (const uint8_t* known = answers.Find(id))
            return *known != 0;
        const bool hidden = (db_.*test)(id);
        answers[id] = hidden ? 1 : 0;
        return hidden;
    }

    bool RowHidden(uint64_t source, uint64_t target, const TTaggedEntry* block)
    {
        if (admin_)
            return false;
        const bool sourceHidden = AccountHidden(source);
        const bool targetHidden = AccountHidden(target);
        if ((sourceHidden && targetHidden) || (sourceHidden && target == 0) || (targetHidden && source == 0))
            return true;
        return block && (CategoryHidden(block->categoryId) || CategoryHidden(block->familyMemberId) ||
                         CategoryHidden(block->payeeId) || CategoryHidden(block->projectId));
    }

    // Whether a stored directory entry carries a hidden flag that binds the user;
    // without one no entry is hidden from him.
    bool CategoriesMayHide()
    {
        if (mayHide_ < 0) {
            mayHide_ = 0;
            for (const auto& [id, e] : db_.PartitionEntries(kPartDirectories))
                if (e->ClassCode() == kCategoryCode && e->Hidden() && e->Owner() != db_.CurrentUser()) {
                    mayHide_ = 1;
                    break;
                }
        }
        return mayHide_ != 0;
    }

    const TKelboDB& db_;
    bool admin_;
    int mayHide_ = -1;
    // Asked once per row for up to six ids: an open table without a division per look-up.
    TIdMap<uint8_t> accounts_;
    TIdMap<uint8_t> categories_;
};

// The signed amount of rows for one account set in one currency: minus the
// converted source amount when the source account is in the set, plus the
// converted target amount when the target account is.
class TSetAmounts {
public:
    TSetAmounts(const TKelboDB& db, const std::set<uint64_t>& accounts, uint64_t currency)
        : db_(db), accounts_(accounts), currency_(currency)
    {
        for (uint64_t id : accounts)
            if (id != 0)
                members_[id] = 1;
    }

    bool InSet(uint64_t account) const { return members_.Find(account) != nullptr; }
    bool Touches(const TTxRecord& r) const { return InSet(r.source) || InSet(r.target); }

    double Rate(uint64_t account)
    {
        if (const double* known = rates_.Find(account))
            return *known;
        const double rate = db_.GetExRate(db_.GetAccountCurrency(account), currency_);
        if (account != 0)
            rates_[account] = rate;
        return rate;
    }

    double Amount(const TTxRecord& r) { return Amount(r.source, r.sourceAmount, r.target, r.targetAmount); }
    double Amount(const TTransaction& t)
    {
        return Amount(t.sourceAccountId, t.sourceAmount, t.targetAccountId, t.targetAmount);
    }

    double Amount(uint64_t source, double sourceAmount, uint64_t target, double targetAmount)
    {
        double amount = 0.0;
        if (InSet(source))
            amount -= sourceAmount * Rate(source);
        if (InSet(target))
            amount += targetAmount * Rate(target);
        return amount;
    }

    // The initial balances of the set's accounts, in ascending id order.
    double InitialBalances()
    {
        double total = 0.0;
        for (uint64_t id : accounts_) {
            const TBaseEntry* e = db_.FindEntry(id, kPartDirectories);
            if (e && e->ClassCode() == kAccountCode)
                total += static_cast<const TAccount*>(e)->initialBalance * Rate(id);
        }
        return total;
    }

private:
    const TKelboDB& db_;
    const std::set<uint64_t>& accounts_;
    uint64_t currency_;
    // Asked for every row: open tables, without a tree walk or division per look-up.
    TIdMap<uint8_t> members_;
    TIdMap<double> rates_;
};

// Walks the stored transactions of an account set in register order, each once
// (a transfer inside the set is listed under both of its accounts), from the first
// key not below `from`. A large set walks all transactions and skips those
// outside it; a small one merges the lists of its accounts.
class TSetWalk {
public:
    TSetWalk(const TStoreIndex& index, const std::set<uint64_t>& accounts, const TTxKey& from);
    // The next transaction, or null at the end.
    const TTxRecord* Next();

private:
    const std::set<uint64_t>& accounts_;
    bool merge_;
    std::vector<TTxList::Cursor> cursors_;
};

// The filters of the register and the Scheduler list: each non-empty list of
// directory entries must hold the matching id of the block (or one of its
// ancestors); a non-empty tag list one of the entry's tags.
struct TDirectoryFilters {
    const TFiltersList& categories;
    const TFiltersList& familyMembers;
    const TFiltersList& payees;
    const TFiltersList& projects;
    const TFiltersList& tags;

    bool Admit(const TKelboDB& db, const TTaggedEntry& block) const
    {
        return (categories.empty() || db.IsInCategorySet(categories, block.categoryId)) &&
               (familyMembers.empty() || db.IsInCategorySet(familyMembers, block.familyMemberId)) &&
               (payees.empty() || db.IsInCategorySet(payees, block.payeeId)) &&
               (projects.empty() || db.IsInCategorySet(projects, block.projectId));
    }

    // The tag test, on tags already loaded.
    bool AdmitTags(const TKelboDB& db, const TTaggedEntry& block) const
    {
        if (tags.empty())
            return true;
        for (uint64_t tag : block.tagIds)
            if (db.IsInCategorySet(tags, tag))
                return true;
        return false;
    }
};

// Whether the stored transaction is served to the current user by the getters.
inline bool ServedTo(const TBaseEntry& entry, uint64_t user)
{
    return user == 0 || !entry.Hidden() || entry.Owner() == user;
}

inline bool ServedTo(const TTxRecord& r, uint64_t user) { return user == 0 || !r.hidden || r.row->Owner() == user; }

// Whether the user sees the stored transaction: its own hidden flag does not bind
// him and the register's rule does not hide it (its accounts or its
// classification). Split lines follow the same rule in every list of them.
inline bool ShownTo(const TTransaction& t, uint64_t user, THiddenRows& hidden)
{
    return ServedTo(t, user) && !hidden.RowHidden(t);
}

} // namespace kelbo
