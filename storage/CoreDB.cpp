#include "storage/CoreDB.h"

#include "model/StringEntry.h"
#include "model/Directory.h"
#include "model/TextFields.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Random.h"
#include "storage/RecordStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>

namespace kelbo {

const char DatabaseFileSignature[10] = "Kelbo DBE";
const char PartialFileSignature[8] = "KDBPART";

uint64_t CurrentStamp()
{
    // The wall clock's milliseconds, not those of the process clock: two processes
    // started in the same second would otherwise stamp (and number) their entries
    // alike, and the process clock's milliseconds wrap in the middle of a wall
    // second, so that a later change could take the smaller stamp.
    return static_cast<uint64_t>(rtl::Clock().LocalMs()) * 10;
}

namespace {

bool ValidPartition(int p) { return p >= 0 && p < kPartitionCount; }

} // namespace

TCoreDB::TCoreDB() : partitions(kPartitionCount), lookup_(kPartitionCount)
{
    InitDatabaseHeader(header);
}

TCoreDB::~TCoreDB()
{
    // The derived object told the listeners while its parts still existed.
    resetListeners_.clear();
    Clear();
}

void TCoreDB::SetIdLaneClaims(TIdLaneClaims claims)
{
    const std::lock_guard<std::mutex> idLock(idLock_);
    if (laneClaims_.release)
        laneClaims_.release();
    laneClaims_ = std::move(claims);
}

void TCoreDB::DrawIdLane()
{
    uint64_t lane = 0;
    for (int draw = 0; draw < kLaneDraws; ++draw) {
        // Two draws: one gives only 32768 values, which would not spread the lanes evenly.
        const uint64_t wide = static_cast<uint64_t>(rtl::Rand()) * 32768 + static_cast<uint64_t>(rtl::Rand());
        lane = wide % kIdLanes;
        // Another store that has the file open holds the lane: another draw.
        if (!laneClaims_.claim || laneClaims_.claim(lane))
            break;
    }
    idLane_.store(lane, std::memory_order_relaxed);
    ownLaneTop_.store(lastId.load(), std::memory_order_relaxed);
    laneDrawn_.store(true, std::memory_order_release);
    issued_.LaneDrawn(lane, lastId.load());
}

uint64_t TCoreDB::NewId() { return IssueId(true); }

uint64_t TCoreDB::NewRowId() { return IssueId(false); }

uint64_t TCoreDB::IssueId(bool booked)
{
    const std::lock_guard<std::mutex> idLock(idLock_);
    if (!laneDrawn_.load(std::memory_order_acquire))
        DrawIdLane();
    const uint64_t lane = idLane_.load(std::memory_order_relaxed);
    uint64_t last = lastId.load();
    for (;;) {
        // No id above the largest a file may hold: the loader would refuse its record.
        if (last >= kMaxRecordId)
            return 0;
        // The first id of the lane that is above every id the store knows and not
        // below the clock: a stamp of this moment while the clock is ahead.
        const uint64_t floor = std::max(last + 1, CurrentStamp());
        const uint64_t next = floor + (lane + kIdLanes - floor % kIdLanes) % kIdLanes;
        if (next > kMaxRecordId)
            return 0;
        // The record loader may have raised the last id meanwhile: then decide again.
        if (lastId.compare_exchange_weak(last, next)) {
            ownLaneTop_.store(next, std::memory_order_relaxed);
            if (booked)
                issued_.Issued(next, lane);
            return next;
        }
    }
}

uint64_t TCoreDB::IdsLeftAbove(uint64_t last)
{
    if (last >= kMaxRecordId)
        return 0;
    const uint64_t floor = std::max(last + 1, CurrentStamp());
    return floor > kMaxRecordId ? 0 : (kMaxRecordId - floor) / kIdLanes;
}

void TCoreDB::LeaveSharedLane(uint64_t lane)
{
    issued_.MarkLaneShared(lane);
    DrawAnotherLane(lane);
}

void TCoreDB::DrawAnotherLane(uint64_t lane)
{
    const std::lock_guard<std::mutex> idLock(idLock_);
    if (laneDrawn_.load(std::memory_order_acquire) && idLane_.load(std::memory_order_relaxed) == lane)
        laneDrawn_.store(false, std::memory_order_release);
}

std::vector<uint64_t> TCoreDB::IssuedIds() const { return issued_.NotInFile(); }

std::vector<uint64_t> TCoreDB::UnsentIds() const { return issued_.Unsent(); }

std::map<uint64_t, uint64_t> TCoreDB::RenumberEntries(const std::vector<uint64_t>& ids)
{
    std::map<uint64_t, uint64_t> renamed;
    TWriteGuard guard(storeLock_);
    for (uint64_t id : ids) {
        if (id == 0 || renamed.count(id))
            continue;
        const uint64_t fresh = NewId();
        if (fresh == 0)
            break;
        renamed.emplace(id, fresh);
    }
    if (renamed.empty())
        return renamed;
    const auto follow = [&renamed](uint64_t& id) {
        if (id == 0)
            return;
        if (const auto it = renamed.find(id); it != renamed.end())
            id = it->second;
    };

    // Stored entities: those renamed and those that refer to one of them leave
    // their partition and come back, so that every index follows.
    struct TChanged {
        uint64_t id;
        uint32_t classCode;
    };
    std::vector<TChanged> changed;
    for (int p = 0; p < kPartitionCount; ++p) {
        std::vector<uint64_t> touched;
        for (const auto& [id, entry] : partitions[p]) {
            bool refers = renamed.count(id) != 0;
            if (!refers)
                entry->VisitIdFields([&](uint64_t& field) { refers = refers || (field != 0 && renamed.count(field)); });
            if (refers)
                touched.push_back(id);
        }
        for (uint64_t id : touched) {
            std::unique_ptr<TBaseEntry> entry = Extract(p, id);
            uint64_t newId = id;
            follow(newId);
            entry->SetId(newId);
            entry->VisitIdFields(follow);
            changed.push_back({newId, entry->ClassCode()});
            Insert(p, std::move(entry));
        }
    }

    // Tombstones of entries renamed before they were removed go with them.
    std::vector<THeader> moved;
    for (auto it = tombstones.begin(); it != tombstones.end();) {
        follow(it->second.owner);
        if (renamed.count(it->first)) {
            THeader tombstone = it->second;
            follow(tombstone.id);
            moved.push_back(tombstone);
            it = tombstones.erase(it);
        } else {
            ++it;
        }
    }
    for (const THeader& tombstone : moved)
        tombstones[tombstone.id] = tombstone;

    // Undo and redo name the entries by their new ids, and the versions they keep
    // refer to the new ids.
    for (auto& [number, item] : undoHistory) {
        for (auto& entry : item.savedEntries) {
            uint64_t id = entry->Id();
            follow(id);
            entry->SetId(id);
            entry->VisitIdFields(follow);
        }
        for (auto& added : item.addedEntries)
            follow(added.second);
        for (std::unordered_set<uint64_t>* ids : {&item.touched, &item.born}) {
            std::unordered_set<uint64_t> followed;
            for (uint64_t id : *ids) {
                follow(id);
                followed.insert(id);
            }
            *ids = std::move(followed);
        }
    }

    // The changes synchronisation has still to send name the new ids, and every
    // entity renamed or changed here is sent as it now is.
    std::unordered_set<uint64_t> pending;
    for (TAutomaticSyncItem& item : journal) {
        if (item.classCode == kHeaderRecordCode)
            continue;
        follow(item.entryId);
        if (!item.removed)
            pending.insert(item.entryId);
    }
    for (const TChanged& c : changed)
        if (pending.insert(c.id).second)
            journal.push_back({c.id, 0, c.classCode});

    // The versions kept for other writers' take-ins name the new ids too.
    const auto followVersion = [&follow](std::shared_ptr<const TBaseEntry>& version) {
        if (!version)
            return;
        std::unique_ptr<TBaseEntry> copy = version->Clone();
        uint64_t id = copy->Id();
        follow(id);
        copy->SetId(id);
        copy->VisitIdFields(follow);
        version = std::move(copy);
    };
    const auto followKeys = [&](auto& map) {
        std::remove_reference_t<decltype(map)> followed;
        for (auto& [id, value] : map) {
            uint64_t key = id;
            follow(key);
            followed.emplace(key, std::move(value));
        }
        map = std::move(followed);
    };
    for (auto* history : {&undoHistory, &heldRedo_})
        for (auto& [number, item] : *history) {
            for (auto& [id, left] : item.overtaken)
                followVersion(left.version);
            followKeys(item.overtaken);
            for (auto& [id, version] : item.before)
                followVersion(version);
            followKeys(item.before);
        }
    for (auto& [id, taken] : takenVersions_)
        followVersion(taken.version);
    followKeys(takenVersions_);
    for (auto& [id, own] : ownChanges_)
        followVersion(own.base);
    followKeys(ownChanges_);

    follow(header.defaultCurrency);
    follow(header.focusedAccount);
    for (TStringPropertySlot& slot : stringSlots)
        follow(slot.textId);

    // The old ids name the entries of the other writer now; the entries that only
    // follow keep their stamps, so the versions noted of them no longer hold.
    for (const auto& [old, fresh] : renamed)
        issued_.Hold(old);
    for (const TChanged& c : changed)
        issued_.Renoted(c.id);
    EntriesRenumbered(renamed);
    renameLog_.push_back(renamed);
    const auto listeners = renameListeners_; // a listener may change the list
    for (const auto& listener : listeners)
        listener.second(renamed);
    return renamed;
}

void TCoreDB::RaiseLastId(uint64_t id)
{
    // An id in this store's lane above every id it issued there was issued by another
    // writer that draws from the same lane: this store takes another before its next
    // id, so that the two do not go on drawing the same ids.
    if (laneDrawn_.load(std::memory_order_relaxed) && id > ownLaneTop_.load(std::memory_order_relaxed) &&
        id % kIdLanes == idLane_.load(std::memory_order_relaxed))
        laneDrawn_.store(false, std::memory_order_relaxed);
    uint64_t last = lastId.load();
    while (id > last && !lastId.compare_exchange_weak(last, id)) {
    }
}

const TBaseEntry* TCoreDB::FindEntry(uint64_t id, int partition) const
{
    if (id == 0 || !ValidPartition(partition))
        return nullptr;
    if (lookupDeferred_[partition]) {
        const TEntryTable& table = partitions[partition];
        const auto found = table.find(id);
        return found == table.end() ? nullptr : found->second.get();
    }
    return lookup_[partition].Find(id);
}

TBaseEntry* TCoreDB::FindEntryForChange(uint64_t id, int partition)
{
    return const_cast<TBaseEntry*>(FindEntry(id, partition));
}

void TCoreDB::PrefetchEntry(uint64_t id, int partition) const
{
    if (ValidPartition(partition))
        lookup_[partition].Prefetch(id);
}

void TCoreDB::PrefetchEntity(uint64_t id, int partition) const
{
    if (ValidPartition(partition))
        lookup_[partition].PrefetchEntity(id);
}

bool TCoreDB::EntryExists(uint64_t id, int partition) const { return FindEntry(id, partition) != nullptr; }

bool TCoreDB::GetEntries(uint32_t classCode, int partition, TEntryList& out) const
{
    if (!ValidPartition(partition))
        return false;
    if (!unlocked && partition != kPartUsers)
        return false;
    for (const auto& [id, entry] : partitions[partition]) {
        if (entry->ClassCode() != classCode)
            continue;
        if (currentUser != 0 && entry->Hidden() && entry->Owner() != currentUser)
            continue;
        out.push_back(entry.get());
    }
    return true;
}

void TCoreDB::IndexLink(const TBaseEntry& entry, bool add)
{
    const uint64_t linked = entry.GetLinkedId();
    // Nothing is ever listed as linked to id 0.
    if (linked == 0)
        return;
    if (add) {
        std::vector<uint64_t>& ids = linkIndex[linked];
        ids.insert(std::lower_bound(ids.begin(), ids.end(), entry.Id()), entry.Id());
        return;
    }
    std::vector<uint64_t>* ids = linkIndex.Find(linked);
    if (!ids)
        return;
    auto at = std::lower_bound(ids->begin(), ids->end(), entry.Id());
    if (at != ids->end() && *at == entry.Id())
        ids->erase(at);
    if (ids->empty())
        linkIndex.Erase(linked);
}

void TCoreDB::Insert(int partition, std::unique_ptr<TBaseEntry> entry)
{
    const uint64_t id = entry->Id();
    if (partition == kPartLinks)
        IndexLink(*entry, true);
    TBaseEntry* stored = entry.get();
    // Whatever the table held under the id lives until the lookup no longer names it.
    const std::unique_ptr<TBaseEntry> replaced = partitions[partition].Put(id, std::move(entry));
    if (id != 0 && !lookupDeferred_[partition]) // a damaged file may hold id 0, which no lookup finds
        lookup_[partition].Put(stored);
    EntryInserted(partition, *stored);
}

std::unique_ptr<TBaseEntry> TCoreDB::Extract(int partition, uint64_t id)
{
    std::unique_ptr<TBaseEntry> entry = partitions[partition].Take(id);
    if (!entry)
        return nullptr;
    lookup_[partition].Erase(id);
    if (partition == kPartLinks)
        IndexLink(*entry, false);
    EntryExtracted(partition, *entry);
    return entry;
}

bool TCoreDB::MayChange(const TBaseEntry& stored) const
{
    return currentUser == 0 || stored.Owner() == currentUser || !stored.ReadOnly();
}

TCoreDB::TUndoHistoryItem& TCoreDB::CurrentItem()
{
    auto it = undoHistory.find(undoStep);
    if (it != undoHistory.end())
        return it->second;
    TUndoHistoryItem& item = undoHistory[undoStep];
    // A change made while no step was opened is undone as an edit.
    item.kind = ukEdit;
    item.serial = nextSerial++;
    item.begun = CurrentStamp();
    return item;
}

uint64_t TCoreDB::StoreEntry(std::unique_ptr<TBaseEntry>& entry, uint64_t stamp)
{
    if (!entry)
        return 0;
    TWriteGuard guard(storeLock_);
    std::unique_ptr<TBaseEntry> object = std::move(entry);
    const int p = object->GetPartition();
    if (!ValidPartition(p))
        return 0;

    uint64_t id = object->Id();
    const TBaseEntry* stored = FindEntry(id, p);
    // Near the top of the range of ids a new entry could not get ids for its texts
    // and linked entries, which lie above its own: none is added. (Texts and links
    // themselves, and the texts an entry that is changed gains, draw on the ids kept
    // for them.)
    if (!stored && p != kPartTexts && p != kPartLinks &&
        IdsLeftAbove(std::max(lastId.load(), id)) < kIdsKeptForTexts)
        return 0;

    // A copy read before the last take-in replaced or removed its entry (it still has
    // the stamp it was read with): the other writer's change stays in every field the
    // copy left as read; an entry the other writer removed is stored again as the copy
    // has it, which the listeners are told.
    bool storedAgain = storedAgain_.erase(id) != 0;
    std::optional<std::pair<uint32_t, uint8_t>> sortedAgain;
    if (id != 0 && !takenVersions_.empty() && IsOwnEntry(object->ClassCode())) {
        const auto taken = takenVersions_.find(id);
        if (taken != takenVersions_.end() && taken->second.version &&
            taken->second.version->Stamp() == object->Stamp()) {
            if (!stored) {
                storedAgain = true;
            } else if (stored->Stamp() != object->Stamp() && stored->ClassCode() == object->ClassCode()) {
                const std::unique_ptr<TBaseEntry> now = LoadedVersion(id, p);
                object->TakeStoredChanges(*taken->second.version, *now);
            }
        }
    }

    const bool decided = decidedEdits_.erase(id) != 0;
    const bool overridden = overrides_.erase(id) != 0;
    if (stored) {
        if (stored->ClassCode() != object->ClassCode() || !MayChange(*stored))
            return 0; // refused: the object is destroyed
        if (decided && SameAsStored(*object))
            return id; // an edit that changes nothing stores nothing
        KeepOwnChangeBase(*stored);
        if (overridden) {
            // Named as it is stored now, as the user sees it in every list.
            TWriterNotice notice;
            notice.kind = TWriterNotice::TKind::OverrodeOther;
            notice.entry = std::shared_ptr<const TBaseEntry>(object->Clone());
            Notify({notice});
        }
    } else if (id == 0) {
        id = NewId();
        if (id == 0)
            return 0;
        object->SetId(id);
    } else {
        // An id chosen by the caller (imports, undo of removals) is never issued
        // again by NewId.
        RaiseLastId(id);
    }

    // A stored id never has a tombstone; a returning one outlives it.
    if (auto tomb = tombstones.find(id); tomb != tombstones.end()) {
        stamp = std::max(stamp, tomb->second.stamp + 1);
        tombstones.erase(tomb);
        if (storedAgain && !stored && IsOwnEntry(object->ClassCode())) {
            TWriterNotice notice;
            notice.kind = TWriterNotice::TKind::StoredAgain;
            notice.entry = std::shared_ptr<const TBaseEntry>(object->Clone());
            Notify({notice});
            if (const auto* sorted = dynamic_cast<const TSortedEntry*>(object.get()))
                sortedAgain = {sorted->position, sorted->expanded};
        }
    }

    const uint32_t classCode = object->ClassCode();
    if (!stored) {
        object->SetStamp(stamp);
        object->ClearTextIds();
        object->SaveTexts(*this);
        object->ClearTexts();
        Insert(p, std::move(object));
        CurrentItem().RecordAdded(static_cast<uint32_t>(p), id);
        journal.push_back({id, 0, classCode});
        if (sortedAgain)
            KeepSortOrder(id, sortedAgain->first, sortedAgain->second);
        return id;
    }

    // Replacement: the old object moves into the undo step, then the texts are
    // stored in place under their ids, so they are journaled before the entity.
    std::unique_ptr<TBaseEntry> old = Extract(p, id);
    const TBaseEntry& previous = *old;
    CurrentItem().RecordSaved(std::move(old));
    object->SetStamp(std::max(stamp, previous.Stamp() + 1));
    object->SaveTexts(*this);
    object->ClearTexts();
    KeepStoredAccess(*object, previous);
    Insert(p, std::move(object));
    journal.push_back({id, 0, classCode});
    return id;
}

void TCoreDB::KeepStoredAccess(TBaseEntry& object, const TBaseEntry& previous) const
{
    if (currentUser == 0)
        return;
    object.SetOwner(previous.Owner());
    if (previous.Owner() != currentUser) {
        object.MutableHeader().readOnly = previous.ReadOnly();
        object.MutableHeader().hidden = previous.Hidden();
    }
}

bool TCoreDB::SameAsStored(const TBaseEntry& entry)
{
    const int p = entry.GetPartition();
    if (entry.Id() == 0 || !ValidPartition(p))
        return false;
    const TBaseEntry* stored = FindEntry(entry.Id(), p);
    if (!stored || stored->ClassCode() != entry.ClassCode())
        return false;
    const std::unique_ptr<TBaseEntry> theirs = stored->Clone();
    theirs->LoadTexts(*this);
    const std::unique_ptr<TBaseEntry> mine = entry.Clone();
    KeepStoredAccess(*mine, *stored);
    return SameContent(*mine, *theirs);
}

uint64_t TCoreDB::AddEntry(std::unique_ptr<TBaseEntry>& entry, uint64_t id, uint64_t stamp)
{
    if (!entry)
        return 0;
    entry->SetId(id);
    entry->ClearTextIds();
    return StoreEntry(entry, stamp);
}

bool TCoreDB::RemoveEntry(int partition, uint64_t id)
{
    if (id == 0 || !ValidPartition(partition))
        return false;
    TWriteGuard guard(storeLock_);
    const TBaseEntry* stored = FindEntry(id, partition);
    if (!stored || !MayChange(*stored))
        return false;

    KeepOwnChangeBase(*stored);
    std::unique_ptr<TBaseEntry> removed = Extract(partition, id);
    TBaseEntry* e = removed.get();
    const uint32_t classCode = e->ClassCode();
    CurrentItem().RecordSaved(std::move(removed));
    // The saved object stays alive in the undo step while its dependents go.
    e->RemoveDependents(*this);

    uint64_t stamp = std::max(CurrentStamp(), e->Stamp() + 1);
    auto tomb = tombstones.find(id);
    if (tomb == tombstones.end()) {
        tomb = tombstones.emplace(id, e->Header()).first;
    } else {
        stamp = std::max(stamp, tomb->second.stamp + 1);
    }
    tomb->second.stamp = stamp;
    tomb->second.classCode = kTombstoneCode;
    tomb->second.bodyVersion = classCode;
    tomb->second.bodySize = 0;
    journal.push_back({id, 1, classCode});
    return true;
}

namespace {
// Sets, replaces or (with an empty listener) removes the listener of the key.
template <class F>
void SetKeyedListener(std::vector<std::pair<const void*, F>>& listeners, const void* key, F listener)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
        if (it->first == key) {
            if (listener)
                it->second = std::move(listener);
            else
                listeners.erase(it);
            return;
        }
    if (listener)
        listeners.emplace_back(key, std::move(listener));
}
} // namespace

void TCoreDB::SetResetListener(const void* key, std::function<void()> listener)
{
    SetKeyedListener(resetListeners_, key, std::move(listener));
}

void TCoreDB::SetRenameListener(const void* key, TRenameListener listener)
{
    SetKeyedListener(renameListeners_, key, std::move(listener));
}

uint64_t TCoreDB::FollowRenames(uint64_t id, uint64_t sinceGeneration) const
{
    for (uint64_t g = std::max(sinceGeneration, renameBase_); g < RenameGeneration(); ++g) {
        const std::map<uint64_t, uint64_t>& renamed = renameLog_[g - renameBase_];
        if (const auto it = renamed.find(id); it != renamed.end())
            id = it->second;
    }
    return id;
}

void TCoreDB::NotifyReset()
{
    // A listener may wait for readers of the store, which would never get the lock
    // this thread held.
    if (storeLock_.HeldByThisThread()) {
        std::fputs("kelbo: the store was reset while its lock was held\n", stderr);
        std::abort();
    }
    const auto listeners = resetListeners_; // a listener may change the list
    for (const auto& listener : listeners)
        listener.second();
}

void TCoreDB::SetCurrentUser(uint64_t user)
{
    NotifyReset();
    TWriteGuard guard(storeLock_);
    ClearUndoHistory();
    currentUser = user;
    unlocked = 1;
}

void TCoreDB::Clear()
{
    NotifyReset();
    TWriteGuard guard(storeLock_);
    ClearUndoHistory();
    for (auto& map : partitions)
        map.clear();
    for (auto& map : lookup_)
        map.Clear();
    linkIndex.Clear();
    StoreCleared();
    journal.clear();
    tombstones.clear();
    currentUser = 0;
    // A cleared store is locked again: nobody is logged in to the next file.
    unlocked = 0;
    for (auto& slot : stringSlots)
        slot = TStringPropertySlot();
    InitDatabaseHeader(header);
    lastId = 0;
    {
        const std::lock_guard<std::mutex> idLock(idLock_);
        laneDrawn_ = false;
        if (laneClaims_.release)
            laneClaims_.release();
    }
    issued_.Clear();
    takenVersions_.clear();
    ownChanges_.clear();
    saveStamps_.clear();
    heldRedo_.clear();
    storedAgain_.clear();
    decidedEdits_.clear();
    overrides_.clear();
    renameBase_ += renameLog_.size();
    renameLog_.clear();
}

void TCoreDB::LoadEntry(std::unique_ptr<TBaseEntry> entry)
{
    const int p = entry->GetPartition();
    if (!ValidPartition(p))
        return;
    TWriteGuard guard(storeLock_);
    const uint64_t id = entry->Id();
    if (!tombstones.empty())
        tombstones.erase(id);
    RaiseLastId(id);
    // Files list ids in ascending order, so the table mostly appends.
    if (const TBaseEntry* old = FindEntry(id, p)) {
        if (p == kPartLinks)
            IndexLink(*old, false);
        EntryExtracted(p, *old);
    }
    TBaseEntry* stored = entry.get();
    const std::unique_ptr<TBaseEntry> replaced = partitions[p].Put(id, std::move(entry));
    if (p == kPartLinks)
        IndexLink(*stored, true);
    if (id != 0 && !lookupDeferred_[p])
        lookup_[p].Put(stored);
    EntryInserted(p, *stored);
}

void TCoreDB::BeginBulkLoad()
{
    TWriteGuard guard(storeLock_);
    for (int p = 0; p < kPartitionCount; ++p)
        lookupDeferred_[p] = partitions[p].empty();
    BulkLoadStarted();
}

void TCoreDB::EndBulkLoad()
{
    TWriteGuard guard(storeLock_);
    BulkLoadEnded();
    for (int p = 0; p < kPartitionCount; ++p) {
        if (!lookupDeferred_[p])
            continue;
        lookupDeferred_[p] = false;
        TEntryLookup& lookup = lookup_[p];
        lookup.Reserve(partitions[p].size());
        for (const auto& [id, entry] : partitions[p])
            if (id != 0)
                lookup.Put(entry.get());
    }
}

bool TCoreDB::ChangeInPlace(uint64_t id, int partition, const std::function<void(TBaseEntry&)>& change)
{
    TWriteGuard guard(storeLock_);
    TBaseEntry* entry = FindEntryForChange(id, partition);
    if (!entry)
        return false;
    if (partition == kPartLinks)
        IndexLink(*entry, false);
    EntryExtracted(partition, *entry);
    change(*entry);
    if (partition == kPartLinks)
        IndexLink(*entry, true);
    EntryInserted(partition, *entry);
    return true;
}

void TCoreDB::ClearTombstones() { tombstones.clear(); }

void TCoreDB::LoadTombstone(const THeader& tombstone, int partition)
{
    TWriteGuard guard(storeLock_);
    if (ValidPartition(partition))
        Extract(partition, tombstone.id);
    RaiseLastId(tombstone.id);
    tombstones[tombstone.id] = tombstone;
}

void TCoreDB::DropTombstone(uint64_t id)
{
    TWriteGuard guard(storeLock_);
    tombstones.erase(id);
}

void TCoreDB::ResetLastId()
{
    TWriteGuard guard(storeLock_);
    uint64_t last = tombstones.empty() ? 0 : tombstones.rbegin()->first;
    for (const auto& map : partitions)
        if (!map.empty())
            last = std::max(last, map.rbegin()->first);
    lastId = last;
}

// ---- Texts and linked entries ----

uint64_t TCoreDB::SetString(uint64_t id, const std::u16string& text)
{
    if (text.empty()) {
        RemoveString(id);
        return 0;
    }
    std::unique_ptr<TBaseEntry> entry = std::make_unique<TStringEntry>(text);
    entry->SetId(id);
    entry->SetOwner(currentUser);
    return StoreEntry(entry, CurrentStamp());
}

bool TCoreDB::GetString(uint64_t id, std::u16string& text) const
{
    text.clear();
    const TBaseEntry* entry = FindEntry(id, kPartTexts);
    if (!entry || entry->ClassCode() != kStringEntryCode)
        return false;
    const TStoredText& stored = static_cast<const TStringEntry*>(entry)->text;
    text.assign(stored.data(), stored.size());
    return true;
}

bool TCoreDB::RemoveString(uint64_t id) { return RemoveEntry(kPartTexts, id); }

bool TCoreDB::GetLinkedEntries(uint64_t ownerId, uint32_t classCode, TEntryList& out) const
{
    if (ownerId == 0)
        return false;
    const std::vector<uint64_t>* ids = linkIndex.Find(ownerId);
    if (!ids)
        return true;
    for (uint64_t id : *ids) {
        const TBaseEntry* entry = FindEntry(id, kPartLinks);
        if (entry && entry->ClassCode() == classCode)
            out.push_back(entry);
    }
    return true;
}

bool TCoreDB::ReplaceLinkedEntries(uint64_t ownerId, uint32_t classCode, TOwnedList& entries)
{
    TWriteGuard guard(storeLock_);
    for (auto& e : entries)
        if (e)
            e->SetId(0);
    TEntryList stored;
    GetLinkedEntries(ownerId, classCode, stored);
    std::vector<uint64_t> surplus;
    size_t next = 0;
    for (const TBaseEntry* s : stored) {
        while (next < entries.size() && !entries[next])
            ++next;
        if (next < entries.size())
            entries[next++]->SetId(s->Id());
        else
            surplus.push_back(s->Id());
    }
    for (uint64_t id : surplus)
        RemoveEntry(kPartLinks, id);
    for (auto& e : entries) {
        if (!e)
            continue;
        if (e->Id() != 0)
            StoreEntry(e, CurrentStamp());
        else
            AddEntry(e, 0, CurrentStamp());
    }
    entries.clear();
    return true;
}

// ---- Undo and redo ----

void TCoreDB::DestroyItem(TUndoHistoryItem& item)
{
    item.savedEntries.clear();
    item.addedEntries.clear();
    item.touched.clear();
    item.born.clear();
    item.overtaken.clear();
    item.before.clear();
}

uint64_t TCoreDB::BeginUndoStep(uint32_t kind)
{
    if (kind == ukAdd || kind == ukEdit || kind == ukDelete || kind == ukReconciliation)
        TakeInOtherWriters();
    for (uint32_t n = undoStep + 1;; ++n) {
        auto it = undoHistory.find(n);
        if (it == undoHistory.end())
            break;
        undoHistory.erase(it);
    }
    ++undoStep;
    auto [it, created] = undoHistory.try_emplace(undoStep);
    if (created) {
        it->second.serial = nextSerial++;
        it->second.begun = CurrentStamp();
    }
    it->second.kind = kind;
    return it->second.serial;
}

void TCoreDB::Undo()
{
    TakeInOtherWriters(false);
    const std::vector<TWriterNotice> told = UndoCurrentStep(false);
    if (!told.empty())
        Notify(told);
}

namespace {

// Whether two versions of an entry (texts loaded) hold the same values, whichever
// text entries hold their texts.
bool SameValues(const TBaseEntry& a, const TBaseEntry& b)
{
    const auto* texts = dynamic_cast<const TEntryWithTexts*>(&b);
    if (!texts || a.ClassCode() != b.ClassCode())
        return SameContent(a, b);
    const std::unique_ptr<TBaseEntry> copy = a.Clone();
    static_cast<TEntryWithTexts&>(*copy).UseTextIdsOf(*texts);
    return SameContent(*copy, b);
}

} // namespace

std::vector<TCoreDB::TWriterNotice> TCoreDB::UndoCurrentStep(bool redoing)
{
    TWriteGuard guard(storeLock_);
    std::vector<TWriterNotice> told;
    auto found = undoHistory.find(undoStep);
    if (found == undoHistory.end())
        return told;
    TUndoHistoryItem& item = found->second;
    auto added = std::move(item.addedEntries);
    auto saved = std::move(item.savedEntries);
    const auto born = std::move(item.born);
    const auto overtaken = std::move(item.overtaken);
    const auto beforeStep = std::move(item.before);
    const uint64_t begun = item.begun;
    DestroyItem(item);
    // What the step becomes (the step to redo, or, redone, the step to undo) is a
    // change of this moment.
    item.begun = CurrentStamp();

    // Where another writer's version took the place of what the step left, the entry
    // takes back only what the step changed and the other writer left as the step left
    // it (nothing where the other writer made its version before it could take the
    // step in: the step's change was lost to it whole); an entry the other writer
    // removed stays removed, one it brought back stays. Where that takes nothing back,
    // the entry and its texts and links stay exactly as they are, stamps and all, so
    // that nothing outdoes a change the other writer has made since.
    struct TOvertaken {
        std::unique_ptr<TBaseEntry> now;       // as the other writer left it (null: removed)
        std::shared_ptr<const TBaseEntry> before; // the step's own earlier version (texts loaded)
        bool seen = false;                     // the other writer could take the step's change in
        bool keep = false;                     // nothing to take back
        std::set<uint64_t> parts;              // its text entries
    };
    std::map<uint64_t, TOvertaken> others;
    for (const auto& [id, left] : overtaken) {
        TOvertaken& o = others[id];
        o.now = LoadedVersion(id, left.partition);
        if (!born.count(id))
            if (const auto b = beforeStep.find(id); b != beforeStep.end())
                o.before = b->second;
        o.seen = redoing || SavedBetween(begun, left.theirs);
        std::unique_ptr<TBaseEntry> wanted;
        if (o.now) {
            wanted = o.now->Clone();
            if (o.seen && left.version && o.before && o.before->ClassCode() == wanted->ClassCode())
                wanted->TakeStoredChanges(*left.version, *o.before);
        }
        o.keep = wanted ? SameContent(*wanted, *o.now) : !o.now;
        const auto textsOf = [&o](const TBaseEntry* e) {
            if (!e)
                return;
            const std::unique_ptr<TBaseEntry> copy = e->Clone();
            copy->VisitIdFields([&o](uint64_t& field) { o.parts.insert(field); });
        };
        textsOf(o.now.get());
        textsOf(o.before.get());
        textsOf(left.version.get());
    }
    // Whether a record of the step belongs to an entry that stays as it is.
    const auto keptPart = [&](int partition, uint64_t id, const TBaseEntry* entry) {
        for (const auto& [owner, o] : others) {
            if (!o.keep)
                continue;
            if (id == owner || (partition == kPartTexts && o.parts.count(id)))
                return true;
            if (partition == kPartLinks) {
                const TBaseEntry* link = entry ? entry : FindEntry(id, partition);
                if (link && link->GetLinkedId() == owner)
                    return true;
            }
        }
        return false;
    };

    // Undoing is a change of this store's own too; the step to redo keeps the entries
    // as they are now, texts and links loaded before anything of them comes back.
    for (const auto& e : saved)
        if (const TBaseEntry* now = FindEntry(e->Id(), e->GetPartition());
            now && !keptPart(e->GetPartition(), e->Id(), e.get()))
            KeepOwnChangeBase(*now, item);
    for (const auto& [partition, id] : added)
        if (const TBaseEntry* now = FindEntry(id, static_cast<int>(partition));
            now && !keptPart(static_cast<int>(partition), id, now))
            KeepOwnChangeBase(*now, item);

    for (const auto& [partition, id] : added)
        if (!keptPart(static_cast<int>(partition), id, nullptr))
            RemoveEntry(static_cast<int>(partition), id);

    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        std::unique_ptr<TBaseEntry>& e = *it;
        const uint64_t id = e->Id();
        const int p = e->GetPartition();
        // A version of an entry the step itself created: before the step there
        // was no such entry, so nothing comes back.
        if (born.count(id) || keptPart(p, id, e.get()))
            continue;
        uint64_t stamp = CurrentStamp();
        if (auto tomb = tombstones.find(id); tomb != tombstones.end()) {
            stamp = std::max(stamp, tomb->second.stamp + 1);
            tombstones.erase(tomb);
        }
        const uint32_t classCode = e->ClassCode();
        std::unique_ptr<TBaseEntry> current = Extract(p, id);
        std::unique_ptr<TBaseEntry> version = std::move(e);
        if (!current) {
            version->SetStamp(stamp);
            item.RecordAdded(static_cast<uint32_t>(p), id);
        } else {
            version->SetStamp(std::max(stamp, current->Stamp() + 1));
            item.RecordSaved(std::move(current));
        }
        Insert(p, std::move(version));
        journal.push_back({id, 0, classCode});
    }

    for (const auto& [id, left] : overtaken) {
        const int p = left.partition;
        TOvertaken& o = others[id];
        std::shared_ptr<const TBaseEntry> restored;
        if (o.keep) {
            restored = o.before;
        } else {
            restored = LoadedVersion(id, p);
            std::unique_ptr<TBaseEntry> wanted;
            if (o.now) {
                wanted = o.now->Clone();
                if (o.seen && left.version && restored && restored->ClassCode() == wanted->ClassCode())
                    wanted->TakeStoredChanges(*left.version, *restored);
                else if (auto* texts = dynamic_cast<TEntryWithTexts*>(wanted.get()); texts && restored)
                    if (const auto* restoredTexts = dynamic_cast<const TEntryWithTexts*>(restored.get()))
                        texts->UseTextIdsOf(*restoredTexts);
            }
            if (!wanted) {
                if (restored)
                    RemoveEntry(p, id);
            } else if (!restored || !SameContent(*wanted, *restored)) {
                if (!restored)
                    wanted->ClearTextIds();
                wanted->SetStamp(0); // a version of its own, never a copy read before a take-in
                StoreEntry(wanted, CurrentStamp());
            }
        }
        // The next step that touched the entry (undone after this one, or redone
        // after it) left what this one began with.
        TUndoHistoryItem* next = redoing ? StepTouching(id, undoStep + 1, true)
                                         : (undoStep > 0 ? StepTouching(id, undoStep - 1, false) : nullptr);
        if (next)
            next->overtaken.try_emplace(id, TUndoHistoryItem::TLeft{p, restored, left.theirs});

        // What the user is told: where the other writer had taken the step in and its
        // version kept what the step changed from coming back (it changed a field the
        // step changed, or a value worked out together with one, since; it removed the
        // entry, or kept one the step made). The entry as Undo (Redo) would leave it
        // with the other writer's change of the fields the step did not change: the
        // step's earlier version with those fields as they are now (no entry where the
        // step made it). Where the other writer had not taken the step in, the step's
        // change was lost to its version whole, which the take-in said where that
        // version does not hold it: nothing more is said.
        const std::unique_ptr<TBaseEntry> after = LoadedVersion(id, p);
        bool leftOther = false;
        if (o.seen) {
            std::unique_ptr<TBaseEntry> wanted = o.before ? o.before->Clone() : nullptr;
            if (wanted && left.version && o.now && left.version->ClassCode() == wanted->ClassCode() &&
                o.now->ClassCode() == wanted->ClassCode())
                wanted->TakeStoredChanges(*left.version, *o.now);
            leftOther = !wanted || !after ? wanted || after : !SameValues(*wanted, *after);
        }
        if (leftOther) {
            TWriterNotice notice;
            notice.kind = redoing ? TWriterNotice::TKind::RedoLeftOther : TWriterNotice::TKind::UndoLeftOther;
            if (after)
                notice.entry = std::shared_ptr<const TBaseEntry>(after->Clone());
            else
                notice.entry = left.version ? left.version : o.before;
            if (notice.entry && notice.entry->ClassCode() != kSortOrderCode)
                told.push_back(std::move(notice));
        }
    }
    --undoStep;
    return told;
}

void TCoreDB::Redo()
{
    TakeInOtherWriters(false);
    std::vector<TWriterNotice> told;
    {
        TWriteGuard guard(storeLock_);
        if (undoHistory.find(undoStep + 1) == undoHistory.end())
            return;
        ++undoStep;
        told = UndoCurrentStep(true);
        ++undoStep;
    }
    if (!told.empty())
        Notify(told);
}

void TCoreDB::DropUndoStep()
{
    auto it = undoHistory.find(undoStep);
    if (it == undoHistory.end())
        return;
    undoHistory.erase(it);
    --undoStep;
}

void TCoreDB::ChangeOutsideUndo(const std::function<void()>& change)
{
    std::map<uint32_t, TUndoHistoryItem> redo;
    while (!undoHistory.empty() && undoHistory.rbegin()->first > undoStep)
        redo.insert(undoHistory.extract(undoHistory.rbegin()->first));
    const TTakeInHeld held(*this);
    BeginUndoStep(ukEdit);
    change();
    DropUndoStep();
    undoHistory.merge(redo);
}

void TCoreDB::ClearUndoHistory()
{
    undoHistory.clear();
    undoStep = 0;
}

uint32_t TCoreDB::CanUndo()
{
    for (;;) {
        auto it = undoHistory.find(undoStep);
        if (it == undoHistory.end())
            return ukNone;
        if (it->second.savedEntries.empty() && it->second.addedEntries.empty()) {
            undoHistory.erase(it);
            --undoStep;
            continue;
        }
        return it->second.kind;
    }
}

uint32_t TCoreDB::CanRedo() const
{
    auto it = undoHistory.find(undoStep + 1);
    return it == undoHistory.end() ? ukNone : it->second.kind;
}

bool TCoreDB::UndoStepOf(uint64_t serial)
{
    if (CanUndo() == ukNone)
        return false;
    if (undoHistory.at(undoStep).serial != serial)
        return false;
    const std::vector<TWriterNotice> told = UndoCurrentStep(false);
    if (!told.empty())
        Notify(told);
    return true;
}

// ---- Other writers of the file ----

void TCoreDB::TakeInOtherWriters(bool idsHeld)
{
    if (!takeIn_ || takingIn_ || takeInHeld_ > 0 || takeInDepth_ > 0)
        return;
    takingIn_ = true;
    if (idsHeld)
        ++renamesPutOff_;
    struct TDone {
        bool& flag;
        int& putOff;
        bool held;
        ~TDone()
        {
            flag = false;
            if (held)
                --putOff;
        }
    } done{takingIn_, renamesPutOff_, idsHeld};
    takeIn_();
}

void TCoreDB::RenamesWerePutOff()
{
    putOffNow_ = true;
    if (putOffSince_ == 0)
        putOffSince_ = CurrentStamp();
    if (renamesPutOffListener_)
        renamesPutOffListener_();
}

bool TCoreDB::IsOwnEntry(uint32_t classCode)
{
    return classCode != kStringEntryCode && classCode != kTagCode && classCode != kBudgetFilterCode;
}

std::unique_ptr<TBaseEntry> TCoreDB::LoadedVersion(uint64_t id, int partition)
{
    const TBaseEntry* stored = FindEntry(id, partition);
    if (!stored)
        return nullptr;
    std::unique_ptr<TBaseEntry> copy = stored->Clone();
    copy->LoadTexts(*this);
    return copy;
}

void TCoreDB::KeepOwnChangeBase(const TBaseEntry& stored) { KeepOwnChangeBase(stored, CurrentItem()); }

void TCoreDB::KeepOwnChangeBase(const TBaseEntry& stored, TUndoHistoryItem& step)
{
    if (!IsOwnEntry(stored.ClassCode()))
        return;
    TOwnChange& own = ownChanges_[stored.Id()];
    own.saved = kUnsaved;
    std::shared_ptr<const TBaseEntry>& before = step.before[stored.Id()];
    if (own.base && before)
        return;
    std::unique_ptr<TBaseEntry> loaded = stored.Clone();
    loaded->LoadTexts(*this);
    const std::shared_ptr<const TBaseEntry> version(std::move(loaded));
    if (!own.base)
        own.base = version;
    if (!before)
        before = version;
}

void TCoreDB::OwnChangesSaved()
{
    const uint64_t now = CurrentStamp();
    for (auto& [id, own] : ownChanges_) {
        if (own.saved == kUnsaved)
            own.saved = now;
        if (own.base)
            if (const TBaseEntry* stored = FindEntry(id, own.base->GetPartition()))
                own.savedStamp = stored->Stamp();
    }
    if (saveStamps_.empty() || saveStamps_.back() < now)
        saveStamps_.push_back(now);
}

bool TCoreDB::SavedBetween(uint64_t begun, uint64_t theirs) const
{
    const auto save = std::lower_bound(saveStamps_.begin(), saveStamps_.end(), begun);
    return save != saveStamps_.end() && *save < theirs;
}

TCoreDB::TUndoHistoryItem* TCoreDB::StepTouching(uint64_t id, uint32_t from, bool up)
{
    if (up) {
        for (auto it = undoHistory.lower_bound(from); it != undoHistory.end(); ++it)
            if (it->second.touched.count(id))
                return &it->second;
        return nullptr;
    }
    for (auto it = undoHistory.upper_bound(from); it != undoHistory.begin();) {
        --it;
        if (it->second.touched.count(id))
            return &it->second;
    }
    return nullptr;
}

void TCoreDB::BeginTakeIn()
{
    if (takeInDepth_++ > 0)
        return;
    TWriteGuard guard(storeLock_);
    takenVersions_.clear();
    putOffNow_ = false;
    keptOver_.clear();
    // The steps that could be redone stay aside while the merge opens steps of its own.
    takeInUndoStep_ = undoStep;
    heldRedo_.clear();
    while (!undoHistory.empty() && undoHistory.rbegin()->first > undoStep)
        heldRedo_.insert(undoHistory.extract(undoHistory.rbegin()->first));
}

void TCoreDB::ExpectRecords(const std::vector<THeader>& incoming)
{
    if (takeInDepth_ != 1)
        return;
    TWriteGuard guard(storeLock_);
    // What the records will replace or remove, as the record loader decides it: the
    // newer stamp wins; a removal newer than the entry removes it; an entry newer
    // than this store's removal of it comes back.
    for (const THeader& h : incoming) {
        const bool removal = h.classCode == kTombstoneCode;
        const uint32_t classCode = removal ? h.bodyVersion : h.classCode;
        if (h.id == 0 || !IsOwnEntry(classCode) || takenVersions_.count(h.id))
            continue;
        const int p = GetPartitionOfCode(classCode);
        if (!ValidPartition(p))
            continue;
        const TBaseEntry* stored = FindEntry(h.id, p);
        if (stored) {
            if (stored->Stamp() < h.stamp) {
                takenVersions_[h.id] = {p, LoadedVersion(h.id, p)};
            } else if (putOffSince_ != 0 && stored->Stamp() >= putOffSince_ && stored->Stamp() != h.stamp) {
                // Changed here while a take-in was put off; another writer's version
                // made after the one this change started from, and older than it, was
                // left out then and gives way now.
                const auto own = ownChanges_.find(h.id);
                if (own != ownChanges_.end() && own->second.base &&
                    std::max(own->second.base->Stamp(), own->second.savedStamp) < h.stamp)
                    keptOver_.push_back(h.id);
            }
        } else if (!removal) {
            const auto tomb = tombstones.find(h.id);
            if (tomb != tombstones.end() && tomb->second.stamp <= h.stamp)
                takenVersions_[h.id] = {p, nullptr};
        }
    }
}

void TCoreDB::EndTakeIn()
{
    if (takeInDepth_ == 0 || --takeInDepth_ > 0)
        return;
    std::vector<TWriterNotice> notices;
    {
        TWriteGuard guard(storeLock_);
        for (uint64_t id : keptOver_)
            for (int p = 0; p < kPartitionCount; ++p)
                if (const TBaseEntry* kept = FindEntry(id, p)) {
                    if (kept->ClassCode() != kSortOrderCode)
                        notices.push_back({TWriterNotice::TKind::KeptOverOther, LoadedVersion(id, p)});
                    break;
                }
        keptOver_.clear();
        // A take-in done whole: what changes are decided against holds every save.
        if (!putOffNow_)
            putOffSince_ = 0;
        // The merge's own steps record nothing; the steps that could be redone come back.
        while (undoStep > takeInUndoStep_) {
            const auto it = undoHistory.find(undoStep);
            if (it != undoHistory.end()) {
                if (!it->second.savedEntries.empty() || !it->second.addedEntries.empty())
                    break;
                undoHistory.erase(it);
            }
            --undoStep;
        }
        if (undoStep == takeInUndoStep_) {
            while (!undoHistory.empty() && undoHistory.rbegin()->first > undoStep)
                undoHistory.erase(std::prev(undoHistory.end()));
            undoHistory.merge(heldRedo_);
        }
        heldRedo_.clear();

        for (auto& [id, taken] : takenVersions_) {
            const std::unique_ptr<TBaseEntry> now = LoadedVersion(id, taken.partition);
            const TBaseEntry* before = taken.version.get();
            if ((!now && !before) || (now && before && SameContent(*now, *before))) {
                continue; // nothing changed after all
            }
            // The undo step that left the entry, and the step that would redo the
            // next change of it, find another writer's version in its place.
            const auto tomb = tombstones.find(id);
            const uint64_t made = now ? now->Stamp() : tomb != tombstones.end() ? tomb->second.stamp : 0;
            for (TUndoHistoryItem* step : {StepTouching(id, undoStep, false), StepTouching(id, undoStep + 1, true)})
                if (step)
                    step->overtaken.try_emplace(id, TUndoHistoryItem::TLeft{taken.partition, taken.version, made});

            // This store's own change gives way, where the other writer made its
            // version before this store's change was saved for it to take in.
            const auto own = ownChanges_.find(id);
            if (own == ownChanges_.end())
                continue;
            const std::shared_ptr<const TBaseEntry> base = own->second.base;
            const uint64_t saved = own->second.saved;
            ownChanges_.erase(own);
            if (made > saved)
                continue;
            TWriterNotice notice;
            if (before && now) {
                // Held by the other writer's version: each field this store changed
                // has the value this store gave it.
                std::unique_ptr<TBaseEntry> mine = before->Clone();
                mine->TakeStoredChanges(*base, *now);
                if (SameContent(*mine, *now))
                    continue;
                notice.kind = TWriterNotice::TKind::ChangeYielded;
                notice.entry = std::shared_ptr<const TBaseEntry>(now->Clone());
            } else if (before) {
                if (SameContent(*base, *before))
                    continue; // this store's change was taken back already
                notice.kind = TWriterNotice::TKind::ChangeRemoved;
                notice.entry = taken.version;
            } else {
                notice.kind = TWriterNotice::TKind::RemovalYielded;
                notice.entry = std::shared_ptr<const TBaseEntry>(now->Clone());
            }
            if (notice.entry->ClassCode() != kSortOrderCode)
                notices.push_back(std::move(notice));
        }
    }
    if (!notices.empty())
        Notify(notices);
}

void TCoreDB::SetNoticeListener(const void* key, TNoticeListener listener)
{
    SetKeyedListener(noticeListeners_, key, std::move(listener));
}

void TCoreDB::Notify(const std::vector<TWriterNotice>& notices)
{
    const auto listeners = noticeListeners_; // a listener may change the list
    for (const auto& listener : listeners)
        listener.second(notices);
}

} // namespace kelbo
