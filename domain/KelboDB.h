#pragma once
// The domain layer of the database over the storage core: the entity factory by
// class code, the partition of a class code, the day of the first transaction and
// the current user's sort orders of accounts, account groups and directory entries.
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/ScheduleRule.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "storage/CoreDB.h"

#include <cstdint>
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

    // Workers read under the shared lock; every change on the main thread takes it
    // exclusively.
    std::shared_mutex& DatabaseLock() const { return databaseLock_; }

private:
    mutable std::shared_mutex databaseLock_;

    // The current user's sort orders of the entry, in ascending id order.
    std::vector<const TSortOrder*> UserSortOrders(uint64_t entryId) const;
};

} // namespace kelbo
