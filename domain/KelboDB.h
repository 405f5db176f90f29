#pragma once
// The domain layer of the database over the storage core: the entity factory by
// class code, the partition of a class code, the day of the first transaction and
// the current user's sort orders of accounts, account groups and directory entries.
#include "domain/History.h"
#include "domain/StoreIndex.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/ScheduleRule.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "storage/CoreDB.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace kelbo {

// ==== Scheduling, loans and budgets: argument records ====

// Ids of directory entries of one kind; an id also stands for every entry below it.
using TFiltersList = std::vector<uint64_t>;

// The loan query's argument, filled by the Loans page, the Today page and the
// transaction editor's loan menu.
struct TLoanFilter {
    std::vector<TLoan>* Loans = nullptr; // the result list; emptied and filled
    TFiltersList CategoryIds;
    TFiltersList FamilyMemberIds;
    TFiltersList PayeeIds;
    TFiltersList ProjectIds;
    TFiltersList TagIds;
    uint8_t StateTest = 0; // keep only loans in the wanted state
    uint8_t Completed = 0; // wanted state: 1 completed, 0 in progress
    uint8_t KindTest = 0;  // keep only loans of the wanted kind
    uint8_t Borrow = 0;    // wanted kind: 1 borrowed, 0 lent
    uint64_t LoanId = 0;   // 0 every loan, else only this one
};

// The budget query's argument, filled by the Budget page.
struct TBudgetQuery {
    std::vector<TBudget>* Budgets = nullptr; // the result list; emptied and filled
    int32_t IntervalKind = -1; // -1 any; 0..7 that period kind; 8 either two-week kind
    TFiltersList CategoryIds;
    TFiltersList FamilyMemberIds;
    TFiltersList PayeeIds;
    TFiltersList ProjectIds;
    TFiltersList TagIds;
    uint8_t StateTest = 0; // keep only budgets in the wanted progress state
    uint8_t Completed = 0; // wanted state: 1 completed, 0 in progress
    uint8_t KindTest = 0;  // keep only budgets of the wanted kind
    uint8_t Spending = 0;  // wanted kind: 1 spending budgets, 0 saving budgets
    uint64_t BudgetId = 0; // 0 every budget, else only this one
};

// The current user's (position, expanded) of entries that have a sort order.
// Read from worker threads too, so every access takes the cache's own lock.
class TSortOrderCache {
public:
    // Copies the cached values of the entry into both outputs; false on a miss.
    bool Find(uint64_t entryId, uint32_t& position, uint8_t& expanded) const;
    // Caches values found in the store, unless the entry is cached already (a
    // concurrent update is newer than what a reader found before it).
    void Fill(uint64_t entryId, uint32_t position, uint8_t expanded);
    // Sets the values of the entry, inserting it when absent.
    void Set(uint64_t entryId, uint32_t position, uint8_t expanded);
    void Clear();
    size_t Size() const;

private:
    mutable std::shared_mutex mutex_;
    std::map<uint64_t, std::pair<uint32_t, bool>> map_;
};

// ==== Types of the domain queries (register, balances, rates, daily balances) ====

// One dated rate of a currency pair, expressed from the pair's first currency to
// its second.
struct TExRateValue {
    uint64_t id = 0; // the rate entry it came from
    ADate day;
    double rate = 1.0;
};
// The rates of one pair by day ascending, equal days by entry id ascending.
using TExRateHistory = std::vector<TExRateValue>;
// The order of the rate cache's keys: first id, then second id.
struct ExRateCompare {
    bool operator()(const TExRateHeader& a, const TExRateHeader& b) const { return a < b; }
};

// Movements of one account summed by the balance query.
struct TBalanceData {
    double Cleared = 0.0;
    double Booked = 0.0;
    double PlannedIn = 0.0;
    double PlannedOut = 0.0;
};

// The balance of an account set at the end of one day and the day's flows, in one
// currency.
struct TDayBalanceData {
    double balance = 0.0;
    double flow = 0.0;
    double inflow = 0.0;
    double outflow = 0.0;
    uint8_t touched = 0;
    bool operator==(const TDayBalanceData&) const = default;
};
using TDayBalances = std::map<int32_t, TDayBalanceData>;

// ==== End of the types of the domain queries ====

class TKelboDB : public TCoreDB {
public:
    TKelboDB();
    ~TKelboDB() override;

    // A new, empty entity of the class, or null for any other code.
    std::unique_ptr<TBaseEntry> CreateEntry(uint32_t classCode) override;
    // The partition of the class; 0 for a code the factory does not know.
    int GetPartitionOfCode(uint32_t classCode) override;
    // The earliest day of a transaction the current user sees, but not after today
    // and not before day 0; today when there is none.
    ADate GetFirstTransactionDate() override;
    // The current user's position and expanded flag of the entry; both outputs
    // stay as they were when the user has no sort order for it.
    void GetSortOrder(uint64_t entryId, uint32_t& position, uint8_t& expanded) override;
    void KeepSortOrder(uint64_t entryId, uint32_t position, uint8_t expanded) override;

    // Copies of every user's sort orders in ascending id order; false (and an empty
    // list) before a user has logged in.
    bool GetSortOrders(std::vector<TSortOrder>& out, bool loadTexts);
    // Stores the current user's sort order of the entry (never undoable) and
    // updates the cache.
    void SetSortOrder(uint64_t entryId, uint32_t position, uint8_t expanded);
    // Removes one stored sort order by its own id.
    bool RemoveSortOrder(uint64_t id, const TSortOrder& entry);

    // The text of a text entry; empty for id 0, a missing id or another class.
    std::u16string GetEntryText(uint64_t textId) const;
    // The five database string properties (0..4); other indexes read empty and
    // are not written.
    std::u16string GetStringProperty(int index) const;
    bool SetStringProperty(int index, const std::u16string& text);

    // Rebuilds the exchange-rate cache from the stored rates (after login and
    // merges).
    void RebuildExRateCache();

    // Scheduling: the coming occurrences of the scheduled transactions (events)
    // up to the limit day are appended to the list; with postDue the due ones are
    // first stored as ordinary entries and their schedules advanced (main thread
    // only), without it nothing is written (worker threads).
    void ExpandScheduledTransactions(ADate limit, std::vector<TTransaction>& out, bool postDue = true);
    void ExpandScheduledEvents(ADate limit, std::vector<TEvent>& out, bool postDue = true);
    // Posts the due occurrences of scheduled transactions and events (after login
    // and merges).
    void PostDueScheduledEntries();
    // Posting enters a schedule's due occurrences in order while the database has ids
    // for them; those left (IdsUsedUp) stay due, the schedule moved past the entered
    // ones only, and the notice listeners are told (TWriterNotice::OccurrencesLeftDue).
    // This says whether that is news: true once for each schedule and first day left
    // due, until the store is cleared, so that a refresh that tries them again says
    // nothing more.
    bool FirstLeftDue(uint64_t scheduleId, ADate firstLeft);

    // ==== Scheduling, loans and budgets ====
    // None of these takes the database lock: the main-thread caller holds it
    // exclusively around the operations that write (every one below except the
    // generator), a worker holds it shared around ExpandScheduled...(.., false).

    // Walks the days of the rule from its start up to the limit (and its end day)
    // in ascending order. In first-only mode returns the first matching day (0 when
    // none) and changes nothing. Otherwise files each match with AddOccurrence and
    // returns 0. A rule that cannot advance (kind 2 with interval 0, no weekday or
    // month flag, an unknown kind) matches nothing; every walk is bounded.
    static ADate GenerateOccurrences(TScheduleRule& rule, ADate limit, std::vector<ADate>& due,
                                     std::vector<ADate>& future, bool firstOnly);
    // Files one matching day: on or before today it is due (listed unless the rule
    // is virtual) and moves the rule's start past it; later days are future ones.
    static void AddOccurrence(TScheduleRule& rule, ADate day, ADate today, std::vector<ADate>& due,
                              std::vector<ADate>& future);
    // The first matching day from the rule's start up to the limit, or nothing;
    // unlike the first-only walk it tells a match on day 0 or earlier from none.
    static bool FirstOccurrence(const TScheduleRule& rule, ADate limit, ADate& day);
    // Id and stamp of an occurrence of a schedule posted on a day; the same in every
    // copy of the database. Days on or before day 0 have no such identity (false).
    static bool OccurrenceIdentity(ADate day, uint64_t scheduleId, uint8_t kind, uint64_t& id, uint64_t& stamp);

    // The total of the visible transactions dated from..to (swapped when reversed)
    // that touch the account set (empty: every visible account) and pass the five
    // lists, plus, with includeScheduled, the coming occurrences of the scheduled
    // transactions in the period; each side of an account in the set counts in the
    // target currency at the latest rate, incomes added and expenses subtracted.
    // Posts the due occurrences first.
    virtual double GetFilteredTotal(uint64_t currencyId, ADate from, ADate to, const std::set<uint64_t>& accounts,
                                    const TFiltersList& categories, const TFiltersList& familyMembers,
                                    const TFiltersList& payees, const TFiltersList& projects,
                                    const TFiltersList& tags, uint8_t includeScheduled);
    // The visible events of the period (swapped when reversed), then the coming
    // occurrences of scheduled events up to its end, filtered; posts the due
    // occurrences of scheduled events first. Always true.
    virtual bool QueryEvents(TEvents& out, ADate from, ADate to, TFiltersList categories,
                             TFiltersList familyMembers, TFiltersList payees, TFiltersList projects,
                             TFiltersList tags, uint8_t priorityFilter, int32_t priority, uint8_t statusFilter,
                             int32_t status, uint8_t includeOverdueTasks, uint8_t withoutTexts);
    // Appends one entry per visible scheduled event that passes the filters, dated
    // on its next occurrence (0 when it has none); posts the due ones first.
    virtual bool QueryEventOccurrences(TEvents& out, TFiltersList categories, TFiltersList familyMembers,
                                       TFiltersList payees, TFiltersList projects, TFiltersList tags,
                                       uint8_t priorityFilter, int32_t priority, uint8_t statusFilter,
                                       int32_t status, uint8_t activityFilter, uint8_t activeWanted);

    // Enters the next occurrence of a schedule now, dated today, and moves the
    // schedule past it, inside an undo step of kind 2. The id of the entry, or 0
    // when nothing was entered (no such schedule, hidden from or read-only to the
    // current user, no further occurrence, no account left, a refused store).
    uint64_t PostScheduledTransaction(uint64_t scheduleId);
    uint64_t PostScheduledEvent(uint64_t scheduleId);

    // Fills *filter.Loans with the selected loans, their totals, paid amounts,
    // remainders and linked transactions with running figures. Always true.
    bool QueryLoans(TLoanFilter filter);
    // Stores the loan with its opening transaction (which takes the loan's owner
    // and access flags) inside the caller's undo step; the loan's id, or 0 when the
    // store would refuse the loan or its opening transaction (nothing is changed)
    // or a later store or removal was refused (the save stops there).
    uint64_t SaveLoan(TLoan loan);
    // Fills *query.Budgets with the selected budgets and their periods' targets,
    // actual amounts, remainders and transactions. Always 1.
    int QueryBudgets(TBudgetQuery query);

    // The currency of an account; 0 when no such account is stored.
    uint64_t GetAccountCurrency(uint64_t accountId) const;

    TSortOrderCache SortOrderCache;

    // Values every page shares.
    uint64_t DefaultCurrencyId = 0;
    uint64_t FocusedAccountId = 0;
    ADate PeriodFrom;
    ADate PeriodTo;

    // ==== Queries and operations of the domain layer ====
    // Threads: the main thread makes every change; each change holds the database
    // lock exclusively for its whole run. The operations marked "worker-safe" hold
    // it shared for their whole run and never change the store.

    // ---- Exchange rates ----
    // The cache of every pair's dated rates, rebuilt by RebuildExRateCache.
    std::map<TExRateHeader, TExRateHistory, ExRateCompare> ExRateCache;
    // The factor from one currency into another at the pair's latest rate; 1.0 for
    // equal ids and for pairs without rates. Worker-safe.
    double GetExRate(uint64_t fromCurrency, uint64_t toCurrency) const;
    // GetExRate between the currencies of two accounts. Worker-safe.
    double GetAccountsExRate(uint64_t firstAccount, uint64_t secondAccount) const;
    // Stores the rate of a pair (one stored rate per pair, today's day) and rebuilds
    // the cache; false for equal ids, a rate not above 0, or a refused store or
    // removal.
    bool SetExRate(uint64_t fromCurrency, uint64_t toCurrency, double rate);
    bool RemoveExRate(uint64_t id, const TExRate& entry);

    // ---- Copy getters (worker-safe): copies in ascending id order of what the
    // current user may see; false (empty list) before the first login. Besides an
    // entry's own hidden flag, accounts are hidden through their group, categories
    // through their ancestors, transactions as the register hides rows and events
    // through their classification ----
    bool GetExRates(std::vector<TExRate>& out, bool loadTexts);
    bool GetAccounts(std::vector<TAccount>& out, bool loadTexts);
    bool GetCategories(TCategories& out, bool loadTexts);
    bool GetTransactions(TTransactions& out, bool loadTexts);
    bool GetScheduledTransactions(std::vector<TScheduledTransaction>& out, bool loadTexts);
    bool GetLoans(std::vector<TLoan>& out, bool loadTexts);
    bool GetBudgets(std::vector<TBudget>& out, bool loadTexts);
    bool GetEvents(TEvents& out, bool loadTexts);
    bool GetScheduledEvents(std::vector<TScheduledEvent>& out, bool loadTexts);
    bool GetCurrencies(std::vector<TCurrency>& out, bool loadTexts);
    bool GetAccGroups(std::vector<TAccGroup>& out, bool loadTexts);
    // Loads the texts of every row that is not a generated occurrence.
    void ResolveTransactionTexts(TTransactions& rows);
    // Shown currencies first, then by name ignoring case; "<none>" when empty.
    bool GetCurrenciesSorted(std::vector<TCurrency>& out, bool all);
    bool GetAccGroupsSorted(std::vector<TAccGroup>& out);
    // Direct children visible to the user (4 also takes 2 and 3; 2 and 3 take 4);
    // with the flag, texts loaded and ordered by the user's position.
    bool GetChildCategories(uint64_t parentId, TCategories& out, bool loadTextsAndSort);
    // Every visible entry below the root (2 and 3 stand for all transaction
    // categories), texts loaded, ascending id.
    bool GetDescendantCategories(uint64_t rootId, TCategories& out);

    // ---- Lookups (worker-safe) ----
    // Ids of the accounts the user may see, shown ones only unless asked.
    void GetAccountIds(std::set<uint64_t>& out, bool includeNotShown);
    // Whether the category is the ancestor or lies below it (2 and 3 lie under 4).
    bool IsCategoryUnder(uint64_t ancestorId, uint64_t categoryId) const;
    // The entry of the category's path directly below the root; 0 when none.
    uint64_t GetTopCategory(uint64_t categoryId, uint64_t rootId) const;
    // Whether some id of the list is the category or one of its ancestors.
    bool IsInCategorySet(const TFiltersList& list, uint64_t categoryId) const;

    // ---- Access restrictions (worker-safe; false for the administrator) ----
    bool IsCategoryReadOnly(uint64_t categoryId) const;
    bool IsAnyCategoryReadOnly(const TTaggedEntry& block) const;
    bool IsCategoryHidden(const TCategory& category) const;
    bool IsCategoryIdHidden(uint64_t categoryId) const;
    bool IsAnyCategoryHidden(const TTaggedEntry& block) const;
    bool IsAccountReadOnly(const TAccount& account) const;
    bool IsAccountIdReadOnly(uint64_t accountId) const;
    bool IsAccountHidden(const TAccount& account) const;
    bool IsAccountIdHidden(uint64_t accountId) const;
    bool IsTransactionReadOnly(const TTransaction& transaction) const;
    bool IsSplitIdReadOnly(uint64_t splitId) const;
    // The split or transaction of the id, or one of the split's lines, is read-only.
    bool IsTransactionIdReadOnly(uint64_t id) const;
    // Whether the entry of the id in partition 0 is one the lists leave out for the
    // current user, so that no cell or export shows its name: an account hidden
    // itself or through its group, a category (or tag, payee...) hidden itself or
    // through an ancestor, a loan hidden itself or through its classification, any
    // other entry hidden itself. False for an id naming nothing.
    bool IsEntryIdHidden(uint64_t id) const;

    // ---- The editors' history (worker-safe; each holds the lock shared for its
    // whole run) ----
    // Every description of the transactions and scheduled transactions the user may
    // see (entries with an account or a category hidden from the user left out), one
    // item per kind, category and exact text, ordered by kind, category id and text
    // (code units); an item names the transaction with the largest id that has its
    // key, else the scheduled transaction with the largest id. Returns the count.
    int32_t LoadAutoComplete(TAutoCompleteItems& out);
    // The directory entries below a parent: a directory root gives its entries at
    // every depth (4 also takes 2 and 3; 2 and 3 take 4), a stored entry its direct
    // children; entries hidden from the user, with their subtrees, and orphans left
    // out; ascending id. Returns the count.
    int32_t SearchHistory(uint64_t parentId, TAutoCompleteItems& out);
    // The History menu's two lists: one record per distinct description (exact
    // text) of the newest transactions of the kind the two account ids give (only
    // whether each is 0 counts; both 0: every kind), under the category when it is
    // not 0, at most `limit` of them (0: no limit); and one record per scheduled
    // transaction of that kind. Both lists ordered by description ignoring case,
    // texts that differ only in case in code-unit order.
    void BuildTransactionHistory(TTransactionHistoryList& history, TTransactionHistoryList& templates,
                                 uint32_t limit, uint64_t categoryId, uint64_t sourceAccountId,
                                 uint64_t targetAccountId);

    // ---- Removal by id and category references ----
    bool RemoveTransaction(uint64_t id);
    bool RemoveScheduledTransaction(uint64_t id);
    bool RemoveAccount(uint64_t id);
    bool RemoveCategory(uint64_t id);
    bool RemoveSplit(uint64_t id);
    // Replaces the first of the four ids equal to the old id; false when none is.
    static bool ReplaceCategoryId(uint64_t oldId, uint64_t newId, TTaggedEntry& block);

    // ---- Splits and deleting transactions ----
    // The lines of a split the user may see, in the order they were saved.
    int GetLinkedTransactions(uint64_t splitId, TTransactions& out, bool loadTexts);
    // Deletes a stored split with all of its lines; false, with nothing changed,
    // when the id names no split or the split or a line is read-only for the user.
    bool DeleteTransaction(uint64_t splitId);
    // Saves a split and its lines (the lines are stored anew under new ids); false,
    // with nothing changed, when the split is read-only for the user, and false when
    // a store is refused (the caller reverts its undo step).
    virtual bool SaveSplit(TSplit& split);

    // ---- Cascading deletes (inside the caller's undo step) ----
    // Deletes an account and clears it from transactions, scheduled transactions,
    // splits, loans and budget filters; false with a message in refusal, before any
    // change, when one of them may not be changed by the user.
    bool DeleteAccount(uint64_t id, std::u16string* refusal = nullptr);
    // Deletes a directory entry, its sub-entries moved up (or deleted with the
    // flag), references moved to its parent; a tag also loses its links and budget
    // filters. False with a message, before any change, when refused.
    bool DeleteCategory(uint64_t id, bool withChildren, std::u16string* refusal = nullptr);
    // The checks of DeleteCategory alone: true when the current user may delete the
    // entry (with its sub-entries when asked); false with the message otherwise.
    // Changes nothing, so a caller deleting several entries checks them all first.
    bool MayDeleteCategory(uint64_t id, bool withChildren, std::u16string* refusal = nullptr);
    // Whether a currency may be deleted: false, with what uses it in refusal, when any
    // stored entry refers to it, whoever owns it and whether the current user sees it
    // or not (an account, an account group, a loan, a budget, a transaction's or a
    // scheduled transaction's second currency, a user's default currency), and when
    // it is the default currency in force or the file's. Changes nothing.
    bool MayDeleteCurrency(uint64_t id, std::u16string* refusal = nullptr);
    // Removes a stored user with its texts inside the caller's undo step; false when
    // the current user is not the administrator or the id names no stored user.
    bool RemoveUser(uint64_t userId);

    // ---- Queries ----
    // The visible accounts in the user's order with balances up to today and the
    // planned movements up to the horizon. With postDue (main thread) due scheduled
    // occurrences are posted first; without it the query only reads and is
    // worker-safe.
    virtual bool GetAccountBalances(std::vector<TAccount>& out, uint8_t includeNotShown, uint8_t withBalances,
                                    ADate horizonDay, bool postDue = true);
    // The register of a period for an account set (empty: every visible account),
    // with display amounts and running balances; returns the row count. Main thread.
    virtual int32_t QueryTransactions(TTransactions& out, const uint64_t& displayCurrency, ADate fromDay,
                                      ADate toDay, std::set<uint64_t> accounts, TFiltersList categories,
                                      TFiltersList familyMembers, TFiltersList payees, TFiltersList projects,
                                      TFiltersList tags, uint8_t filterCustomCheck, uint8_t customCheck,
                                      uint8_t filterStatus, int32_t status, uint8_t keepPending, uint8_t skipTexts,
                                      uint8_t loansOnly);
    // The Scheduler list: the next occurrence of each matching scheduled
    // transaction, appended to out. Main thread (posts due occurrences first).
    virtual void QueryScheduledTransactions(TTransactions& out, const uint64_t& displayCurrency,
                                            std::set<uint64_t> accounts, TFiltersList categories,
                                            TFiltersList familyMembers, TFiltersList payees, TFiltersList projects,
                                            TFiltersList tags, uint8_t favoriteEnable, uint8_t favorite,
                                            uint8_t statusEnable, int32_t status, uint8_t stateEnable,
                                            uint8_t active);
    // One record per day of the period: end-of-day balance and flows of the account
    // set in one currency. Main thread (posts due occurrences first).
    void GetDailyBalances(std::set<uint64_t> accounts, const uint64_t& displayCurrency, ADate firstDay,
                          ADate lastDay, TDayBalances& out, uint8_t includeTransfers, uint8_t includeLoans,
                          uint8_t includeFutureUncleared);

    // The indexes the queries use; read them only under the database lock.
    const TStoreIndex& Index() const { return index_; }

protected:
    void EntryInserted(int partition, const TBaseEntry& entry) override
    {
        index_.Inserted(partition, entry);
        if (partition == kPartRates)
            ExRateInserted(entry);
    }
    void EntryExtracted(int partition, const TBaseEntry& entry) override
    {
        index_.Extracted(partition, entry);
        if (partition == kPartRates)
            ExRateExtracted(entry);
    }
    void StoreCleared() override
    {
        index_.Clear();
        ExRateCache.clear();
        leftDueTold_.clear();
    }
    void BulkLoadStarted() override { index_.BeginBulk(); }
    void BulkLoadEnded() override { index_.EndBulk(); }
    // The shared current values follow renumbered entries; the sort orders of the
    // old ids are read again from the store.
    void EntriesRenumbered(const std::map<uint64_t, uint64_t>& renamed) override;

private:
    TStoreIndex index_;
    // The schedules whose occurrences posting left due, each with the first day left
    // when the listeners were told (FirstLeftDue). Main thread only, as posting is.
    std::map<uint64_t, int32_t> leftDueTold_;

    // Keep the rate cache exact when rates come and go by any road (undo and redo,
    // merges, removals), not only through SetExRate.
    void ExRateInserted(const TBaseEntry& entry);
    void ExRateExtracted(const TBaseEntry& entry);

    // Copies of the entries GetEntries serves, less those the predicate (when given)
    // finds hidden from the user through other entries.
    template <class T, class List>
    bool CopyEntries(uint32_t classCode, int partition, List& out, bool loadTexts,
                     const std::function<bool(const T&)>& hiddenThroughLinks = {});
    // Whether GetEntries would serve the entry to the current user.
    bool VisibleToUser(const TBaseEntry& entry) const;
    // The stored category of the id, or null.
    const TCategory* StoredCategory(uint64_t id) const;
    const TAccount* StoredAccount(uint64_t id) const;
    // The most steps a walk up a parent chain can take without running in a cycle.
    size_t WalkLimit() const;
    // Whether the flag of the category or of one of its stored ancestors binds the
    // current user.
    bool AncestorFlagBinds(const TCategory* category, uint8_t (TBaseEntry::*flag)() const) const;
    // Whether the flag of the account or of its stored group binds the current user
    // (with groupHiddenToo, the group's hidden flag counts as well).
    bool AccountFlagBinds(const TAccount& account, uint8_t (TBaseEntry::*flag)() const, bool groupHiddenToo) const;
    // The stored lines of a split whatever their visibility, ascending id.
    std::vector<const TTransaction*> AllSplitLines(uint64_t splitId) const;
    // Fills an empty account set with every account the user may see.
    void CompleteAccountSet(std::set<uint64_t>& accounts);
    // DeleteCategory after its access checks.
    bool DeleteCategoryChecked(uint64_t id, bool withChildren);
    // ==== End of the queries and operations of the domain layer ====

    // The current user's sort orders of the entry, in ascending id order.
    std::vector<const TSortOrder*> UserSortOrders(uint64_t entryId) const;
};

} // namespace kelbo
