/*
 * Implements the lock-guarded sort-order cache and the domain database's own members: the entity
 * factory by class code, partition lookup through a probe entity, the earliest visible transaction
 * day, the string property slots, the record of schedules left due, and the current user's sort
 * orders. GetSortOrder reads through the cache and fills it from the store on a miss, while
 * SetSortOrder writes the store and then sets the cache. EntriesRenumbered keeps the shared ids,
 * the cache and the left-due record in step with renumbered entries. The reads take the database
 * read guard.
 */
#include "domain/KelboDB.h"
#include "domain/QueryHelpers.h"

#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/StringEntry.h"
#include "model/Tags.h"
#include "model/Transactions.h"

#include <mutex>

namespace kelbo {

// ---- Sort-order cache ----

bool TSortOrderCache::Find(uint64_t entryId, uint32_t& position, uint8_t& expanded) const
{
    // Shared, so worker threads can look up at the same time; Fill, Set and Clear take the lock
    // exclusively.
    std::shared_lock lock(mutex_);
    auto it = map_.find(entryId);
    if (it == map_.end())
        return false;
    position = it->second.first;
    expanded = it->second.second ? 1 : 0;
    return true;
}

void TSortOrderCache::Fill(uint64_t entryId, uint32_t position, uint8_t expanded)
{
    std::unique_lock lock(mutex_);
    // try_emplace keeps an existing value: if a reader finds position 3 in the store, the main
    // thread then Sets 5, and the reader Fills 3 afterwards, the cache still holds 5.
    map_.try_emplace(entryId, position, expanded != 0);
}

void TSortOrderCache::Set(uint64_t entryId, uint32_t position, uint8_t expanded)
{
    std::unique_lock lock(mutex_);
    // Unlike Fill this overwrites, because the caller has just stored these values.
    map_.insert_or_assign(entryId, std::make_pair(position, expanded != 0));
}

void TSortOrderCache::Clear()
{
    std::unique_lock lock(mutex_);
    map_.clear();
}

size_t TSortOrderCache::Size() const
{
    std::shared_lock lock(mutex_);
    return map_.size();
}

// ---- Domain database ----

TKelboDB::TKelboDB() : PeriodFrom(ADate::Today()), PeriodTo(ADate::Today()) {}

TKelboDB::~TKelboDB()
{
    // Readers stop while the indexes they read still exist.
    NotifyReset();
    DropResetListeners();
    SortOrderCache.Clear();
}

void TKelboDB::EntriesRenumbered(const std::map<uint64_t, uint64_t>& renamed)
{
    // Only ids the map names move; with renamed {7→12}, a DefaultCurrencyId of 7 becomes 12 and
    // any other id stays.
    for (uint64_t* id : {&DefaultCurrencyId, &FocusedAccountId})
        if (const auto it = renamed.find(*id); it != renamed.end())
            *id = it->second;
    // The cache is keyed by entry id, so old keys could answer for the wrong entries; once
    // cleared, GetSortOrder reads the store again.
    SortOrderCache.Clear();
    std::map<uint64_t, int32_t> told;
    // A new map is built because the keys change; told {5: day 100} with renamed {5→9} gives {9:
    // day 100}.
    for (const auto& [id, day] : leftDueTold_) {
        const auto it = renamed.find(id);
        told[it == renamed.end() ? id : it->second] = day;
    }
    leftDueTold_ = std::move(told);
}

bool TKelboDB::FirstLeftDue(uint64_t scheduleId, ADate firstLeft)
{
    // Returns true for a new schedule or a changed first day and records that day. For example
    // (42, day 100) gives true, the same call again gives false, and (42, day 101) gives true.
    const auto [it, added] = leftDueTold_.try_emplace(scheduleId, firstLeft.value);
    if (!added && it->second == firstLeft.value)
        return false;
    it->second = firstLeft.value;
    return true;
}

std::u16string TKelboDB::GetEntryText(uint64_t textId) const
{
    std::u16string text;
    TReadGuard guard(DatabaseLock());
    GetString(textId, text);
    return text;
}

std::u16string TKelboDB::GetStringProperty(int index) const
{
    // Out-of-range indexes return before the lock is taken.
    if (index < 0 || index >= kStringPropertyCount)
        return std::u16string();
    TReadGuard guard(DatabaseLock());
    return GetEntryText(stringSlots[index].textId);
}

bool TKelboDB::SetStringProperty(int index, const std::u16string& text)
{
    if (index < 0 || index >= kStringPropertyCount)
        return false;
    // The header item makes the next partial file carry the slots.
    journal.push_back({0, 0, kHeaderRecordCode});
    // Outside the undo history, which keeps its steps to undo and to redo.
    ChangeOutsideUndo([&] {
        TStringPropertySlot& slot = stringSlots[index];
        slot.textId = SetString(slot.textId, text);
        // The stamp always rises past the slot's own: with a slot stamp of 10 and a current stamp
        // of 7 the slot gets 11.
        slot.stamp = std::max(CurrentStamp(), slot.stamp + 1);
    });
    return true;
}

uint64_t TKelboDB::GetAccountCurrency(uint64_t accountId) const
{
    TReadGuard guard(DatabaseLock());
    const TBaseEntry* e = FindEntry(accountId, kPartDirectories);
    if (!e || e->ClassCode() != kAccountCode)
        return 0;
    return static_cast<const TAccount*>(e)->currencyId;
}

std::unique_ptr<TBaseEntry> TKelboDB::CreateEntry(uint32_t classCode)
{
    switch (classCode) {
    case kStringEntryCode: return std::make_unique<TStringEntry>();
    case kCurrencyCode: return std::make_unique<TCurrency>();
    case kAccountCode: return std::make_unique<TAccount>();
    case kAccGroupCode: return std::make_unique<TAccGroup>();
    case kCategoryCode: return std::make_unique<TCategory>();
    case kExRateCode: return std::make_unique<TExRate>();
    case kBudgetCode: return std::make_unique<TBudget>();
    case kBudgetFilterCode: return std::make_unique<TBudgetFilter>();
    case kLoanCode: return std::make_unique<TLoan>();
    case kEventCode: return std::make_unique<TEvent>();
    case kTagCode: return std::make_unique<TTag>();
    case kUserCode: return std::make_unique<TUser>();
    case kSortOrderCode: return std::make_unique<TSortOrder>();
    case kTransactionCode: return std::make_unique<TTransaction>();
    case kScheduledTransactionCode: return std::make_unique<TScheduledTransaction>();
    case kSplitCode: return std::make_unique<TSplit>();
    case kScheduledEventCode: return std::make_unique<TScheduledEvent>();
    default: return nullptr;
    }
}

int TKelboDB::GetPartitionOfCode(uint32_t classCode)
{
    // A throwaway entity reports its class's partition; an unknown code falls back to
    // kPartDirectories.
    std::unique_ptr<TBaseEntry> probe = CreateEntry(classCode);
    return probe ? probe->GetPartition() : kPartDirectories;
}

ADate TKelboDB::GetFirstTransactionDate()
{
    const ADate today = ADate::Today();
    TReadGuard guard(DatabaseLock());
    if (!IsUnlocked())
        return today;
    // The transactions in date order: the first one the user sees is the earliest.
    const uint64_t user = CurrentUser();
    THiddenRows hidden(*this);
    for (TTxList::Cursor c = Index().Transactions().Begin(); const TTxRecord* r = c.Get(); c.Advance()) {
        // Rows not served to the user or hidden as in the register are passed over, so an earlier
        // row the user cannot see does not count.
        if (!ServedTo(*r, user) || hidden.RowHidden(*r))
            continue;
        // A first row dated after today gives today, and a day before 0 is clamped to day 0.
        const ADate first = std::min(today, r->Date());
        return first.value < 0 ? ADate(0) : first;
    }
    return today;
}

std::vector<const TSortOrder*> TKelboDB::UserSortOrders(uint64_t entryId) const
{
    std::vector<const TSortOrder*> found;
    // Before login the store serves no sort orders.
    if (!IsUnlocked())
        return found;
    TEntryList links;
    GetLinkedEntries(entryId, kSortOrderCode, links);
    for (const TBaseEntry* link : links) {
        const auto* order = static_cast<const TSortOrder*>(link);
        // Other users' hidden orders are skipped unless the current user owns them; user 0 skips
        // none here.
        if (CurrentUser() != 0 && order->Hidden() && order->Owner() != CurrentUser())
            continue;
        // Only orders belonging to the current user are returned, whatever the visibility test
        // passed.
        if (order->userId == CurrentUser())
            found.push_back(order);
    }
    return found;
}

void TKelboDB::GetSortOrder(uint64_t entryId, uint32_t& position, uint8_t& expanded)
{
    // A cache hit returns without the database lock.
    if (SortOrderCache.Find(entryId, position, expanded))
        return;
    TReadGuard guard(DatabaseLock());
    const std::vector<const TSortOrder*> orders = UserSortOrders(entryId);
    if (orders.empty())
        return;
    position = orders.front()->position;
    expanded = orders.front()->expanded;
    // Fill rather than Set, so a concurrent SetSortOrder's newer value is not overwritten.
    SortOrderCache.Fill(entryId, position, expanded);
}

void TKelboDB::KeepSortOrder(uint64_t entryId, uint32_t position, uint8_t expanded)
{
    // Writes only a nonzero position for an entry the user has no order for yet, so the user's own
    // arrangement is never replaced.
    if (position == 0 || !UserSortOrders(entryId).empty())
        return;
    SetSortOrder(entryId, position, expanded);
}

bool TKelboDB::GetSortOrders(std::vector<TSortOrder>& out, bool loadTexts)
{
    out.clear();
    TReadGuard guard(DatabaseLock());
    TEntryList entries;
    // On failure the list stays empty, having been cleared above.
    if (!GetEntries(kSortOrderCode, kPartLinks, entries))
        return false;
    // Each user arranges his own trees; only the administrator sees everyone's.
    for (const TBaseEntry* e : entries) {
        const auto* order = static_cast<const TSortOrder*>(e);
        if (CurrentUser() != 0 && order->userId != CurrentUser())
            continue;
        out.push_back(*order);
        if (loadTexts)
            out.back().LoadTexts(*this);
    }
    return true;
}

void TKelboDB::SetSortOrder(uint64_t entryId, uint32_t position, uint8_t expanded)
{
    // A tree keeps its order in the middle of its own work: nothing is taken in here.
    const TTakeInHeld held(*this);
    // Copies first: storing and removing change the partition being walked.
    std::vector<TSortOrder> orders;
    for (const TSortOrder* order : UserSortOrders(entryId))
        orders.push_back(*order);

    for (size_t i = 0; i < orders.size(); ++i) {
        // The first copy takes the new values and is stored in place; each undo step is dropped at
        // once, so the change cannot be undone.
        if (i == 0) {
            auto changed = std::make_unique<TSortOrder>(orders[0]);
            changed->position = position;
            changed->expanded = expanded;
            std::unique_ptr<TBaseEntry> entry = std::move(changed);
            BeginUndoStep(ukEdit);
            StoreEntry(entry, CurrentStamp());
            DropUndoStep();
        } else {
            // A merge of two copies can leave a second one of the same user and entry.
            BeginUndoStep(ukDelete);
            // Extra copies are removed, leaving one order per user and entry.
            RemoveSortOrder(orders[i].Id(), orders[i]);
            DropUndoStep();
        }
    }
    // With no stored order a new one is added for the current user.
    if (orders.empty()) {
        auto order = std::make_unique<TSortOrder>();
        order->userId = CurrentUser();
        order->entryId = entryId;
        order->position = position;
        order->expanded = expanded;
        std::unique_ptr<TBaseEntry> entry = std::move(order);
        BeginUndoStep(ukAdd);
        AddEntry(entry, 0, CurrentStamp());
        DropUndoStep();
    }
    // Set after the store so readers see the value just written.
    SortOrderCache.Set(entryId, position, expanded);
}

bool TKelboDB::RemoveSortOrder(uint64_t id, const TSortOrder&)
{
    // Sort orders live in the links partition, so only that partition is searched for the id.
    return RemoveEntry(kPartLinks, id);
}

} // namespace kelbo
