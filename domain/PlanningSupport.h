#pragma once
// Internal helpers of the scheduling, loan and budget computations: visibility and
// classification tests, copies of visible entries, latest exchange rates and the
// rows of the register that loans and budgets read. Not a public interface.
#include "domain/KelboDB.h"
#include "model/Events.h"
#include "model/Schedules.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kelbo::plan {

// Copies of the stored entries of the class that the current user may see (not
// hidden by another user), in ascending id order, without texts.
std::vector<TScheduledTransaction> VisibleScheduledTransactions(const TCoreDB& db);
std::vector<TScheduledEvent> VisibleScheduledEvents(const TCoreDB& db);
std::vector<TEvent> VisibleEvents(const TCoreDB& db);
std::vector<TLoan> VisibleLoans(const TCoreDB& db);
std::vector<TBudget> VisibleBudgets(const TCoreDB& db);

// The tests below are those of the domain object (access restrictions, category
// sets); these names keep the computations' calls short.
// True when an id of the list is the id itself or one of its ancestors; the
// directory roots 2 (income) and 3 (expense) lie under 4 (transaction categories).
// False for an empty list; a walk ends after a bounded number of steps.
bool InCategorySet(const TKelboDB& db, const TFiltersList& list, uint64_t id);
// True when some tag of the list lies at or under an id of the set.
bool AnyTagInSet(const TKelboDB& db, const TFiltersList& set, const std::vector<uint64_t>& tagIds);
// True when one of the four ids names a directory entry that is hidden from the
// current user, itself or through an ancestor; never for the administrator.
bool AnyCategoryHidden(const TKelboDB& db, const TTaggedEntry& tags);
// An account hidden from the current user, itself or through its group.
bool AccountIdHidden(const TKelboDB& db, uint64_t accountId);
// Ids of every account not hidden from the current user, shown or not.
std::set<uint64_t> VisibleAccountIds(TKelboDB& db);
// The register's hidden test of a row: both accounts hidden, one hidden and the
// other absent, or a hidden classification.
bool RowHidden(const TKelboDB& db, const TTransaction& t);
// Whether the current user may change a stored entry (the store's own rule).
bool MayChange(const TCoreDB& db, const TBaseEntry& stored);
// Whether the entry is hidden from the current user.
bool HiddenFromUser(const TCoreDB& db, const TBaseEntry& entry);

// Latest stored exchange rates, looked up once per pair per query.
class TRates {
public:
    explicit TRates(const TCoreDB& db) : db_(db) {}
    // The factor from one currency into the other: 1.0 for equal currencies;
    // the rate of the latest day stored for the pair, or the reciprocal of the one
    // stored the other way round; false (and 1.0) when none is known.
    bool Find(uint64_t from, uint64_t to, double& rate);
    // Find with an unknown pair at 1.0.
    double Rate(uint64_t from, uint64_t to);

private:
    const TCoreDB& db_;
    std::map<std::pair<uint64_t, uint64_t>, std::pair<bool, double>> cache_;
};

// The rows of the register for a period: copies of the visible stored transactions
// dated from..to that are not hidden and touch a visible account, with the coming
// occurrences of scheduled transactions up to `to` (posting the due ones first),
// sorted by date, time of day, parent id and id, texts and tags loaded. With
// loansOnly only rows that carry a loan id, whatever their accounts.
TTransactions RegisterRows(TKelboDB& db, ADate from, ADate to, bool loansOnly);

// The last day a search for the next occurrence of a rule looks at: today + 10000.
ADate LookAheadLimit(ADate today);

// Whether the entry's four classification ids pass the four lists (categories,
// family members, payees, projects): each non-empty list must take in its id.
bool InClassification(const TKelboDB& db, const TFiltersList& categories, const TFiltersList& familyMembers,
                      const TFiltersList& payees, const TFiltersList& projects, const TTaggedEntry& tags);

// Both accounts of a template checked: an id that names no stored entry becomes 0.
// False when neither account is left.
bool KeepExistingAccounts(const TCoreDB& db, TTransaction& t);

// What differs between scheduled transactions and scheduled events.
struct TransactionSchedules {
    using Schedule = TScheduledTransaction;
    using Entry = TTransaction;
    static constexpr uint32_t kScheduleCode = kScheduledTransactionCode;
    static constexpr int kEntryPartition = kPartTransactions;
    static std::vector<Schedule> Visible(const TCoreDB& db) { return VisibleScheduledTransactions(db); }
    static void ToEntry(const Schedule& s, Entry& e, bool keepTexts)
    {
        TScheduledTransaction::ToTransaction(s, e, keepTexts);
    }
    // A transaction needs an account; one whose accounts are all gone is not entered.
    static bool Usable(const TCoreDB& db, Entry& e) { return KeepExistingAccounts(db, e); }
};

struct EventSchedules {
    using Schedule = TScheduledEvent;
    using Entry = TEvent;
    static constexpr uint32_t kScheduleCode = kScheduledEventCode;
    static constexpr int kEntryPartition = kPartEvents;
    static std::vector<Schedule> Visible(const TCoreDB& db) { return VisibleScheduledEvents(db); }
    static void ToEntry(const Schedule& s, Entry& e, bool keepTexts) { TScheduledEvent::ToEvent(s, e, keepTexts); }
    static bool Usable(const TCoreDB&, Entry&) { return true; }
};

} // namespace kelbo::plan
