#pragma once
// The in-memory store of one open database: every entity by 64-bit id in seven
// partitions, modification stamps, tombstones of removed ids, the database header
// record, the five string properties, undo and redo steps and the change journal.
#include "model/Entry.h"
#include "storage/DatabaseHeader.h"
#include "storage/EntryLookup.h"
#include "storage/EntryTable.h"
#include "storage/IdMap.h"
#include "storage/IssuedIds.h"
#include "storage/StoreLock.h"

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {
struct TIdLanes;
}

namespace kelbo {

enum TUndoStepKind : uint32_t {
    ukNone = 0,
    ukImport = 1,
    ukAdd = 2,
    ukEdit = 3,
    ukDelete = 4,
    ukReconciliation = 5,
};

struct TStringPropertySlot {
    uint64_t textId = 0;
    uint64_t stamp = 0;
};

constexpr int kStringPropertyCount = 5;

// Modification stamp of the present moment: ten-thousandths of a second since
// 1970-01-01 00:00 local time, taken from the wall clock's milliseconds (so the last
// digit is 0), so that stamps taken within one second order as the moments did.
uint64_t CurrentStamp();

extern const char DatabaseFileSignature[10]; // "Kelbo DBE"
extern const char PartialFileSignature[8];   // "KDBPART"

class TCoreDB {
public:
    struct TAutomaticSyncItem {
        uint64_t entryId = 0;
        uint8_t removed = 0;
        uint32_t classCode = 0;
        bool operator==(const TAutomaticSyncItem&) const = default;
    };

    struct TUndoHistoryItem {
        uint32_t kind = ukNone;
        std::vector<std::unique_ptr<TBaseEntry>> savedEntries;
        std::vector<std::pair<uint32_t, uint64_t>> addedEntries;
        // Ids the step touched, and those whose first touch was an insertion: an
        // entry born within the step did not exist before it, so undoing the step
        // must not bring back a version of it that the step saved later.
        std::unordered_set<uint64_t> touched;
        std::unordered_set<uint64_t> born;

        void RecordAdded(uint32_t partition, uint64_t id)
        {
            addedEntries.emplace_back(partition, id);
            if (touched.insert(id).second)
                born.insert(id);
        }
        void RecordSaved(std::unique_ptr<TBaseEntry> entry)
        {
            touched.insert(entry->Id());
            savedEntries.push_back(std::move(entry));
        }
        uint64_t serial = 0; // unique for the life of the store; never reused
        uint64_t begun = 0;  // the stamp of the moment the step was opened
        // Entries whose version this step left another writer's version replaced or
        // removed since (taken in by a merge): the version the step left, texts
        // loaded (null where the step left no entry under the id), and the stamp of
        // the other writer's version. Undoing the step then leaves the other writer's
        // version as it is where that writer made it before the step was saved into
        // the file (the step's change was lost to it whole); else it takes back only
        // what the step changed and the other writer left as the step left it. It
        // never brings back what the other writer removed.
        struct TLeft {
            int partition = 0;
            std::shared_ptr<const TBaseEntry> version;
            uint64_t theirs = 0;
        };
        std::map<uint64_t, TLeft> overtaken;
        // Each entry of its own the step changed or removed, as it was before the step
        // changed it, texts and links loaded (what Undo compares with another writer's
        // version taken in since).
        std::unordered_map<uint64_t, std::shared_ptr<const TBaseEntry>> before;
    };

    // What the store tells the windows about another writer's version that took the
    // place of this store's change, or about a change of an entry another writer
    // removed meanwhile.
    struct TWriterNotice {
        enum class TKind {
            // This store changed the entry; another writer changed it too before it
            // had seen that change, and its newer version was kept whole.
            ChangeYielded,
            // This store changed the entry; another writer removed it later.
            ChangeRemoved,
            // This store removed the entry; another writer changed it later, and the
            // entry is back as that writer left it.
            RemovalYielded,
            // A change was stored of an entry that another writer had removed
            // meanwhile (an editor's OK, a command's copy read before): it is stored
            // again as changed.
            StoredAgain,
            // An editor's OK stored values another writer had changed and saved while
            // it was open (the same values, or values worked out together with them):
            // the editor's values are stored, the other writer's change of them is not.
            OverrodeOther,
            // Posting left due occurrences of a schedule unentered: the database has
            // used up its range of ids (IdsUsedUp). The schedule stays where it is,
            // past the occurrences entered and no further, so none is passed over.
            OccurrencesLeftDue,
            // Undo of a step whose change another writer had taken in and then changed
            // further (the same values, values worked out together with them, or the
            // entry removed or brought back): Undo left that writer's version there, so
            // the entry is not as it was before the step.
            UndoLeftOther,
            // The same for Redo: the entry is not as the step left it.
            RedoLeftOther,
            // This store changed the entry while a take-in was put off (RenamesPutOff),
            // and another writer's change of it saved before could not be taken in
            // first (it named entries under ids that had to wait): this store's newer
            // version was kept whole, the other writer's change of it is not in it.
            KeptOverOther,
            // This store wrote its entry out (a change file, a copy) and another
            // writer's file holds a newer record under its id, which that file does not
            // show to be made from this store's entry: that writer changed or removed
            // the entry after taking it in, or it issued the same id for an entry of
            // its own, and then this store's entry is lost. The record was kept as a
            // change; the entry is as this store had it.
            TakenOverUnseen,
        };
        TKind kind = TKind::ChangeYielded;
        // The entry (texts loaded): as another writer left it where it is kept, as
        // this store had it where it is gone, as stored where this store's values
        // were stored over another writer's; the schedule with its start on the first
        // occurrence left due; after Undo or Redo, as it is now, or as the step left it
        // where another writer removed it.
        std::shared_ptr<const TBaseEntry> entry;
    };
    using TNoticeListener = std::function<void(const std::vector<TWriterNotice>& notices)>;

    using TEntryList = std::vector<const TBaseEntry*>;
    using TOwnedList = std::vector<std::unique_ptr<TBaseEntry>>;
    using TPartitionMap = TEntryTable;

    TCoreDB();
    TCoreDB(const TCoreDB&) = delete;
    TCoreDB& operator=(const TCoreDB&) = delete;

    // Slots supplied by the domain layer.
    virtual std::unique_ptr<TBaseEntry> CreateEntry(uint32_t classCode) = 0;
    virtual int GetPartitionOfCode(uint32_t classCode) = 0;
    virtual ~TCoreDB();
    virtual ADate GetFirstTransactionDate() = 0;
    virtual void GetSortOrder(uint64_t entryId, uint32_t& position, uint8_t& expanded) = 0;
    // An entry stored again after it was removed (an editor's OK on an entry another
    // writer removed meanwhile) keeps the place in its tree it had when it was read:
    // the current user's sort order comes back where none is stored. Does nothing by
    // default.
    virtual void KeepSortOrder(uint64_t /*entryId*/, uint32_t /*position*/, uint8_t /*expanded*/) {}

    // Ids: strictly increasing until Clear; 0 when no further id can be issued (none
    // is issued above kMaxRecordId, the largest id a file may hold).
    // Safe from any thread (worker queries number the occurrences they make).
    // An id is the first value above every id the store knows, and not below the
    // stamp of this moment, whose last four digits are the store's lane: a number
    // drawn at random when the store issues its first id after a Clear, and again
    // when an id of another writer turns up in that lane above every id this store
    // issued there, or the merge finds another writer issuing ids in it
    // (LeaveSharedLane); a lane another store of the same file claims is drawn again
    // (SetIdLaneClaims). Two writers in different lanes never issue the same id,
    // however their clocks stand to the ids they hold; of two writers drawing their
    // lanes without claims (on two computers), one pair in kIdLanes shares one.
    uint64_t NewId();
    // An id for a row a list makes and never stores (a coming occurrence, a group of
    // rows): taken as NewId takes one, so that it is distinct from every id stored or
    // issued, but not kept among the ids this store issued (IssuedIdBook), which the
    // merge reads: no record of this store is ever under it.
    uint64_t NewRowId();
    static constexpr uint64_t kIdLanes = 10000;
    // Claims of lanes among the stores that have one file open (TDataBase sets them
    // for its database file), so that two of them practically never draw one lane.
    // `claim` is asked with each lane the store draws: false when another store holds
    // it, and the store draws again (kLaneDraws draws at most, then it goes on with
    // the last); true when the lane is now the store's claim, or no claims can be had
    // there. A claim gives up the lane claimed before. `release` gives up the lane
    // claimed; it is called when the store is cleared and when the claims are
    // replaced. A store without claims draws its lanes as they come.
    struct TIdLaneClaims {
        std::function<bool(uint64_t lane)> claim;
        std::function<void()> release;
    };
    void SetIdLaneClaims(TIdLaneClaims claims);
    static constexpr int kLaneDraws = 8;
    // How many more ids NewId can issue (at least; ids step on by up to a lane's
    // width each). Far below the top of the range, more than any database uses.
    uint64_t IdsLeft() const { return IdsLeftAbove(lastId.load()); }
    // Ids kept for the texts and linked entries of entries: below this many left,
    // StoreEntry refuses every new entry but texts and linked entries, so that none
    // is stored without its texts.
    static constexpr uint64_t kIdsKeptForTexts = 1000;
    bool IdsUsedUp() const { return IdsLeft() < kIdsKeptForTexts; }
    // How many ids NewId could issue after an id of `last`.
    static uint64_t IdsLeftAbove(uint64_t last);

    // Another writer of the same file, or another installation, may still issue the
    // very ids this store issues (a shared lane). The store remembers every id it
    // issued until it is cleared, with the versions of their records it wrote into
    // files (IssuedIdBook). Answers those issued since its own file was last written,
    // ascending (ids whose entries took fresh ids left out).
    std::vector<uint64_t> IssuedIds() const;
    // Of those, the ids never written into any file (its own file, a copy, a change
    // file): nobody else can hold a version of their entries, so a record that
    // another writer put under one of them is that writer's entry. Ascending.
    std::vector<uint64_t> UnsentIds() const;
    // The database file now holds this store's changes (a save of it succeeded):
    // another window that changes one of those entries later has taken them in first.
    void OwnChangesSaved();
    const TIssuedIds& IssuedIdBook() const { return issued_; }
    // Another writer issues ids in the lane: the store draws another before its next
    // id when it is the current one.
    void LeaveSharedLane(uint64_t lane);
    // Draws another lane before the next id when the lane is the current one, without
    // noting it as shared (a merge that takes nothing in yet).
    void DrawAnotherLane(uint64_t lane);
    // Gives the entries of the ids fresh ids, and makes everything that refers to
    // them follow: the fields of every stored entity and of those the undo history
    // keeps (texts, links, classification, accounts, parents, owners), the undo
    // bookkeeping, tombstones, the change journal, the header record and the string
    // properties. Entities keep their stamps; every entity renamed or changed is
    // journaled, so that synchronisation sends it. Answers the old id -> new id map
    // (ids that could not get a new one are left out and stay as they are).
    std::map<uint64_t, uint64_t> RenumberEntries(const std::vector<uint64_t>& ids);

    const TBaseEntry* FindEntry(uint64_t id, int partition) const;
    // For callers that change the entity in place (no stamp, undo or journal).
    // They must hold the lock exclusively and must not change the id, the class or
    // any field the indexes keep (owner, flags, accounts, date, time of day, parent
    // id); ChangeInPlace does both for them.
    TBaseEntry* FindEntryForChange(uint64_t id, int partition);
    // Changes a stored entity in place (no stamp, undo or journal) under the
    // exclusive lock, keeping every index true; false when no such entity is stored.
    bool ChangeInPlace(uint64_t id, int partition, const std::function<void(TBaseEntry&)>& change);
    bool EntryExists(uint64_t id, int partition) const;
    // Hints for queries that will look up many scattered ids: start loading the
    // place where a lookup of the id (or of the links of an owner) will read.
    void PrefetchEntry(uint64_t id, int partition) const;
    // The next stage, once that place is loaded: start loading the entity itself.
    void PrefetchEntity(uint64_t id, int partition) const;
    void PrefetchLinks(uint64_t ownerId) const { linkIndex.Prefetch(ownerId); }
    // Appends borrowed pointers of the class's entities the current user may see.
    // The lookups take no lock: a worker thread calls them only while it holds
    // the database lock shared, for as long as it uses the pointers.
    bool GetEntries(uint32_t classCode, int partition, TEntryList& out) const;

    // Both take the object over: on return the caller's pointer is null.
    uint64_t AddEntry(std::unique_ptr<TBaseEntry>& entry, uint64_t id, uint64_t stamp);
    uint64_t StoreEntry(std::unique_ptr<TBaseEntry>& entry, uint64_t stamp);
    bool RemoveEntry(int partition, uint64_t id);
    // Whether storing the entry (texts and tags loaded) over the one stored under its
    // id would change nothing but the stamp: false when none of its class is stored.
    bool SameAsStored(const TBaseEntry& entry);

    void SetCurrentUser(uint64_t user);
    void Clear();

    // Main thread: a listener told just before the store is emptied (closing, a
    // failed open, a new database) or a user becomes current, and when the database
    // object goes, never while the database lock is held. Owners of worker threads
    // that read the store stop them there and forget what they read. One listener
    // per key; a new one replaces the key's listener, an empty one removes it.
    void SetResetListener(const void* key, std::function<void()> listener);
    // Main thread: a listener told when RenumberEntries gave entries new ids (old id
    // -> new id), once the store and its derived classes follow them: the main
    // window refreshes its views. Windows that keep ids of entries they read (an
    // editor's entry, a view's rows and selection) follow the renames when they use
    // those ids again (FollowRenames below, TRenamedIds). A listener may be told
    // while the database lock is held, so it changes ids and waits for nothing (a
    // refresh is queued). One listener per key; a new one replaces the key's
    // listener, an empty one removes it.
    using TRenameListener = std::function<void(const std::map<uint64_t, uint64_t>& renamed)>;
    void SetRenameListener(const void* key, TRenameListener listener);
    // The renames so far, counted for the life of the object: an id read at
    // generation g is the entry's id now as FollowRenames(id, g) gives it. Clear
    // ends what came before (ids of another file are left as they are).
    uint64_t RenameGeneration() const { return renameBase_ + renameLog_.size(); }
    uint64_t FollowRenames(uint64_t id, uint64_t sinceGeneration) const;

    // Texts and linked entries.
    uint64_t SetString(uint64_t id, const std::u16string& text);
    bool GetString(uint64_t id, std::u16string& text) const;
    bool RemoveString(uint64_t id);
    bool GetLinkedEntries(uint64_t ownerId, uint32_t classCode, TEntryList& out) const;
    bool ReplaceLinkedEntries(uint64_t ownerId, uint32_t classCode, TOwnedList& entries);

    // Undo and redo. BeginUndoStep returns the step's serial, which UndoStepOf takes.
    // The step of a user's change (an add, an edit, a removal, a reconciliation)
    // first takes in what other writers saved (TakeInOtherWriters); so do Undo and
    // Redo, the user's commands.
    uint64_t BeginUndoStep(uint32_t kind);
    void Undo();
    void Redo();
    void DropUndoStep();
    void ClearUndoHistory();
    // Runs a change that stays outside the undo history: it is recorded in a step of
    // its own that is then dropped, and the steps that could be redone stay.
    void ChangeOutsideUndo(const std::function<void()>& change);
    uint32_t CanUndo();
    uint32_t CanRedo() const;
    // Undoes the current step only when it is the step of that serial; a caller
    // that opened a step can thus revert it and never an earlier one. Takes nothing in.
    bool UndoStepOf(uint64_t serial);

    // ---- Other writers of the file ----
    // Another writer (another window of the program on the same file) may have saved
    // since this store last took its file in. Every change of an existing entry first
    // takes that in, so that what it stores is decided against the version stored
    // now: the main window sets the function that takes it in (merging the file when
    // its modification stamp moved). BeginUndoStep runs it for a user's steps, Undo
    // and Redo before they change anything, the editors before they merge their
    // result (TEditedEntry). It never runs within another take-in, a merge, or while
    // a TTakeInHeld lives; an empty function takes nothing in.
    void SetTakeIn(std::function<void()> takeIn) { takeIn_ = std::move(takeIn); }
    // `idsHeld`: the change at hand may hold ids it read before (a command's rows, an
    // editor's entry and the ids it was opened with, a window's own): a merge of this
    // take-in gives no entry of this store a fresh id (RenamesPutOff); where it would
    // have to, it takes nothing in, and the file is taken in once no change holds ids.
    // Undo and Redo hold none.
    void TakeInOtherWriters(bool idsHeld = true);
    // Whether a merge must not give this store's entries fresh ids now: a change that
    // may hold ids read before is taking in what other writers saved, or the hook set
    // here says that a window may hold them (a modal window is open). Where the other
    // writer's records need fresh ids for this store's entries, the merge then takes
    // nothing in (drRenamesPutOff), and the take-in is done again once no change or
    // window holds ids (the main window's cycle and activation, its save), so that an
    // id read before a take-in names the same entry after it.
    bool RenamesPutOff() const { return renamesPutOff_ > 0 || (windowsHoldIds_ && windowsHoldIds_()); }
    void SetWindowsHoldIds(std::function<bool()> holding) { windowsHoldIds_ = std::move(holding); }
    // A merge put its renames off (and took in only what names none of the entries
    // that would take fresh ids): the store tells the function set here (the main
    // window takes the file in again once no change or window holds ids). A change
    // this store makes until a take-in is done whole is decided without what was
    // left out; where a version of another writer left out so turns up older than
    // this store's change of the entry, the listeners are told
    // (TWriterNotice::KeptOverOther).
    void SetRenamesPutOffListener(std::function<void()> listener) { renamesPutOffListener_ = std::move(listener); }
    void RenamesWerePutOff();
    // Holds take-ins off while it lives: posting due items or keeping a tree's order
    // in the middle of other work, a merge that takes in itself.
    class TTakeInHeld {
    public:
        explicit TTakeInHeld(TCoreDB& db) : db_(db) { ++db_.takeInHeld_; }
        ~TTakeInHeld() { --db_.takeInHeld_; }
        TTakeInHeld(const TTakeInHeld&) = delete;
        TTakeInHeld& operator=(const TTakeInHeld&) = delete;

    private:
        TCoreDB& db_;
    };

    // Brackets the loading of another writer's records into this store (the merge of
    // a file, a change file). The entries the records will replace or remove are kept
    // as this store has them (ExpectRecords), so that
    //  - an undo step that left one of them takes back only its own change
    //    (TUndoHistoryItem::overtaken);
    //  - where this store's own change of the entry gives way to another writer's
    //    version that does not hold it, the listeners are told (TWriterNotice);
    //  - a copy of such an entry read before and stored after the take-in (its
    //    stamp is the one it was read with) keeps the other writer's change in every
    //    field the copy left as read (StoreEntry).
    // End drops the undo steps the merge opened and puts the steps that could be
    // redone back (a step to redo that another writer's version reached redoes only
    // its own change, TUndoHistoryItem::overtaken); only a merge that left a step of
    // its own ends them.
    // ExpectRecords is told, once this store's own entries under ids the records hold
    // for another writer's took fresh ids, the headers of the records to come.
    void BeginTakeIn();
    void ExpectRecords(const std::vector<THeader>& incoming);
    void EndTakeIn();
    // Main thread: listeners told what the store has to say about other writers'
    // versions (after a take-in, or when an editor stores an entry removed
    // meanwhile) and about due occurrences that posting left unentered; told while
    // the database lock may be held, so they queue what they show. One listener per
    // key; an empty one removes the key's listener.
    void SetNoticeListener(const void* key, TNoticeListener listener);
    void Notify(const std::vector<TWriterNotice>& notices);
    // An editor is about to store again the entry of the id, which another writer
    // removed while it was open: when StoreEntry does, the listeners are told.
    void ExpectStoredAgain(uint64_t id) { storedAgain_.insert(id); }
    // An editor's result of the id was decided against the version stored now
    // (TEditedEntry): where it holds nothing else, StoreEntry stores nothing (no new
    // stamp that would make an OK that changed nothing outdo another writer's change).
    void ExpectDecidedEdit(uint64_t id) { decidedEdits_.insert(id); }
    // An editor's result of the id holds values of its own where another writer's
    // saved change stood: when StoreEntry stores it, the listeners are told.
    void ExpectOverride(uint64_t id) { overrides_.insert(id); }
    uint32_t UndoStepNumber() const { return undoStep; }

    // State of the store.
    uint64_t CurrentUser() const { return currentUser; }
    bool IsUnlocked() const { return unlocked != 0; }
    uint64_t LastId() const { return lastId.load(); }
    const TPartitionMap& PartitionEntries(int partition) const { return partitions[partition]; }
    const std::map<uint64_t, THeader>& Tombstones() const { return tombstones; }
    const std::map<uint32_t, TUndoHistoryItem>& UndoHistory() const { return undoHistory; }

    // Brackets a load of many records (the record loader, under the exclusive lock):
    // the indexes may put off ordering what arrives until the load ends. A partition
    // empty when the load begins is filed in its lookup by id once, when the load
    // ends, in a table of the size it then needs; until then its entities are found
    // in its ordered table, to which a load mostly appends.
    void BeginBulkLoad();
    void EndBulkLoad();

    // Direct changes for the record loader: nothing is recorded or journaled.
    // Puts an entity into its partition (replacing and destroying a stored one),
    // drops a tombstone of its id and raises lastId.
    void LoadEntry(std::unique_ptr<TBaseEntry> entry);
    // Removes the stored entity of the tombstone's id and keeps the tombstone.
    void LoadTombstone(const THeader& tombstone, int partition);
    // Raises lastId to at least id.
    void RaiseLastId(uint64_t id);
    // Takes the tombstone of the id out of the tombstone table (stored entities stay).
    void DropTombstone(uint64_t id);
    // Forgets every tombstone (a new database starts without any).
    void ClearTombstones();
    // Sets lastId as low as the store allows: the largest stored or removed id.
    void ResetLastId();

    // The database's reader-writer lock. Every change of the store's maps holds it
    // exclusively (taken inside the store's own operations, re-entrantly for the
    // main thread); queries that worker threads run hold it shared for their
    // whole duration. A compound change (a file load, a merge) may hold it
    // exclusively around all of its steps.
    TStoreLock& DatabaseLock() const { return storeLock_; }

    // The change journal, read and emptied by the partial-record writer.
    std::vector<TAutomaticSyncItem> journal;
    // The database header record.
    TDatabaseHeader header;
    // The string properties 0 to 4.
    std::array<TStringPropertySlot, kStringPropertyCount> stringSlots{};

protected:
    // The merge's and the file writers' access to what the store knows of its ids.
    TIssuedIds& EditIssuedIdBook() { return issued_; }

    // The undo item that changes record into, created with the kind of an
    // edit when the caller opened none.
    TUndoHistoryItem& CurrentItem();

    // Index hooks: called under the exclusive lock whenever an entity enters or
    // leaves a partition (stores, removals, undo, redo, loading) and when the whole
    // store is emptied, so a derived class can keep indexes of the stored entities
    // that are exact at every moment.
    virtual void EntryInserted(int /*partition*/, const TBaseEntry& /*entry*/) {}
    virtual void EntryExtracted(int /*partition*/, const TBaseEntry& /*entry*/) {}
    virtual void StoreCleared() {}
    // Called by BeginBulkLoad and EndBulkLoad (before the lookups are filled).
    virtual void BulkLoadStarted() {}
    virtual void BulkLoadEnded() {}
    // Called by RenumberEntries once the store follows the new ids, so that a
    // derived class makes the ids it keeps outside the store follow too.
    virtual void EntriesRenumbered(const std::map<uint64_t, uint64_t>& /*renamed*/) {}

    // Tells every reset listener (see SetResetListener).
    void NotifyReset();
    void DropResetListeners() { resetListeners_.clear(); }

    // Entries that stand on their own (not a text or a link of another entry's,
    // which go and come with their owner).
    static bool IsOwnEntry(uint32_t classCode);
    // The stored entry as a copy with its texts and links loaded; null when none.
    std::unique_ptr<TBaseEntry> LoadedVersion(uint64_t id, int partition);

private:
    // Before this store's own change of a stored entry: keeps the entry as it was
    // (texts and links loaded) in the current undo step and, unless a change of this
    // store since another writer's version was last taken in is kept already, as the
    // base of this store's own change.
    void KeepOwnChangeBase(const TBaseEntry& stored);
    void KeepOwnChangeBase(const TBaseEntry& stored, TUndoHistoryItem& step);
    // The undo step nearest to `from` (itself included) that touched the id, going
    // down to the first step (`up` false) or up to the last one that could be redone.
    TUndoHistoryItem* StepTouching(uint64_t id, uint32_t from, bool up);
    // Undoes the current step (Redo: the step about to be redone, `redoing` true).
    // Answers what the listeners are to be told: the entries where another writer's
    // version kept the step's own change from being taken back (or redone) whole.
    std::vector<TWriterNotice> UndoCurrentStep(bool redoing);

    void Insert(int partition, std::unique_ptr<TBaseEntry> entry);
    std::unique_ptr<TBaseEntry> Extract(int partition, uint64_t id);
    void IndexLink(const TBaseEntry& entry, bool add);
    bool MayChange(const TBaseEntry& stored) const;
    // A stored entry keeps its owner, and its access where another user owns it.
    void KeepStoredAccess(TBaseEntry& object, const TBaseEntry& previous) const;
    void DestroyItem(TUndoHistoryItem& item);

    mutable TStoreLock storeLock_;
    std::vector<std::pair<const void*, std::function<void()>>> resetListeners_;
    std::vector<std::pair<const void*, TRenameListener>> renameListeners_;
    // Every RenumberEntries since the store was last cleared, in order.
    std::vector<std::map<uint64_t, uint64_t>> renameLog_;
    uint64_t renameBase_ = 0;
    std::atomic<uint64_t> lastId{0};
    // The lane of NewId (the last four digits of the ids it issues), whether one is
    // drawn, and the largest id issued in it (or the last id when it was drawn).
    void DrawIdLane();
    // NewId and NewRowId: `booked`, the id is kept in the issued-id book.
    uint64_t IssueId(bool booked);
    std::mutex idLock_;
    std::atomic<uint64_t> idLane_{0};
    std::atomic<uint64_t> ownLaneTop_{0};
    std::atomic<bool> laneDrawn_{false};
    TIdLaneClaims laneClaims_;
    friend struct testing_support::TIdLanes;
    // The ids NewId issued since the store was cleared (TIssuedIds).
    TIssuedIds issued_;
    uint32_t undoStep = 0;
    // Taking in other writers' saves (see SetTakeIn, BeginTakeIn).
    std::function<void()> takeIn_;
    int renamesPutOff_ = 0;
    std::function<bool()> windowsHoldIds_;
    std::function<void()> renamesPutOffListener_;
    // The moment the first take-in since the last whole one was put off (0: none), and
    // whether the current take-in was; entries whose change this store made since
    // then found an older version of another writer's in the take-in (KeptOverOther).
    uint64_t putOffSince_ = 0;
    bool putOffNow_ = false;
    std::vector<uint64_t> keptOver_;
    int takeInHeld_ = 0;
    bool takingIn_ = false;
    int takeInDepth_ = 0;
    uint32_t takeInUndoStep_ = 0;
    std::map<uint32_t, TUndoHistoryItem> heldRedo_;
    // The versions the current take-in replaces or removes (null: none was stored
    // here), kept until the next take-in begins.
    struct TTakenVersion {
        int partition = 0;
        std::shared_ptr<const TBaseEntry> version;
    };
    std::map<uint64_t, TTakenVersion> takenVersions_;
    // Each entry this store changed or removed since another writer's version of it
    // was last taken in: the entry as it was before (texts loaded), and the stamp of
    // the moment the change was saved into the database file (kUnsaved until then):
    // a version another writer stored later was made after taking that save in.
    struct TOwnChange {
        std::shared_ptr<const TBaseEntry> base;
        uint64_t saved = 0;
        // The stamp of the entry as this store last saved it into the file (0: not
        // saved since): a version of that stamp or older that comes back is its own.
        uint64_t savedStamp = 0;
    };
    static constexpr uint64_t kUnsaved = ~uint64_t(0);
    std::unordered_map<uint64_t, TOwnChange> ownChanges_;
    // The stamps of the moments this store's changes were saved into the file, in order.
    std::vector<uint64_t> saveStamps_;
    // Whether a save came between the step's opening and the stamp of another writer's
    // version: that writer could take the step's change in first.
    bool SavedBetween(uint64_t begun, uint64_t theirs) const;
    std::vector<std::pair<const void*, TNoticeListener>> noticeListeners_;
    std::set<uint64_t> storedAgain_;
    std::set<uint64_t> decidedEdits_;
    std::set<uint64_t> overrides_;
    std::vector<TPartitionMap> partitions;
    std::map<uint64_t, THeader> tombstones;
    std::map<uint32_t, TUndoHistoryItem> undoHistory;
    uint8_t unlocked = 0;
    uint64_t currentUser = 0;
    uint64_t nextSerial = 1;
    // The ids of the entries of partition 4 linked to each id, ascending.
    TIdMap<std::vector<uint64_t>> linkIndex;
    // Every stored entity by id, per partition: lookups cost one hash probe
    // instead of a search of the ordered table.
    std::vector<TEntryLookup> lookup_;
    // Partitions whose lookup waits for the end of a bulk load (see BeginBulkLoad).
    std::array<bool, kPartitionCount> lookupDeferred_{};
};

} // namespace kelbo
