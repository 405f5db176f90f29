#pragma once
// The application's database object: the domain database tied to a ".kbf" file and
// to the people who use it. Opening, saving, merging and partial change files;
// users, login and passwords; the add and update operations of the entry editors;
// new databases; amount formatting and name lookups.
#include "domain/KelboDB.h"
#include "model/Budgets.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/rtl/Files.h"
#include "storage/RecordStream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Results of the file operations.
enum DatabaseResult : int {
    drDone = 0,
    drOldFormat = 1,       // a file of version 280 to 399: not merged
    drUpgraded = 2,        // opened after an upgrade; a ".backup" copy was written
    drOtherDatabase = 3,   // another database: nothing merged
    drNothingToWrite = 6,  // the change journal is empty
    drDamaged = 7,         // records could not be read: Open opened what could be read,
                           // a merge merged it; Save refuses while so (AcceptDamage)
    drNotDatabase = -1,    // wrong signature, or a body that does not inflate
    drCannotOpen = -2,     // missing, unreadable, or cannot be created or replaced
    drRefusedOld = -3,     // version 280 to 399
    drBackupFailed = -4,   // the ".backup" copy of an upgrade could not be written
    drTooOld = -5,         // version below 280
    drTooNew = -6,         // written by a newer program
    drNotAdministrator = -7, // only the administrator may do this
    drTooLarge = -8,       // the data would inflate beyond any real database: refused
    drIdsExhausted = -9,   // no fresh ids are left for this store's entries that a merge
                           // would have to move aside: nothing merged
    drRenamesPutOff = -10, // this store's entries would have to take fresh ids while a
                           // change or a window may hold their ids (TCoreDB::RenamesPutOff):
                           // nothing merged; merged once none does
};

constexpr uint32_t kFormatVersion = 440;
constexpr size_t kFileHeaderSize = 1024;

// What a new database keeps of the open one (InitNewDatabase), in the wizard's order.
struct TDatabaseParts {
    bool accounts = false;
    bool categories = false;
    bool transactions = false;
    bool schedules = false;
    bool loans = false;
    bool budgets = false;
    bool users = false;
    bool events = false;

    TDatabaseParts Negated() const
    {
        return {!accounts, !categories, !transactions, !schedules, !loans, !budgets, !users, !events};
    }
};

// What an import of another database file's entries changed.
struct TEntryImportCounts {
    uint64_t added = 0;
    uint64_t updated = 0; // replaced by a newer version from the file
    uint64_t removed = 0; // removed in the file after their last change here
};

class TDataBase : public kelbo::TKelboDB {
public:
    TDataBase();
    ~TDataBase() override;

    void Close();

    // ---- The database file ----
    // 0 opened; 2 opened after an upgrade; 7 opened with what could be read of a
    // damaged file (DamagedRecords, LastLoadReport): nothing is saved over the
    // file until AcceptDamage. An older layout that does not read completely is
    // refused (-1); a body beyond MaxInflatedSize too (-8).
    int Open(const std::u16string& path);
    // The version stamp (rtl::FileVersionStamp) of the file as the last successful
    // Open read it, taken from the open file itself: it describes the bytes in the
    // store, so a save by another copy made while the open still ran, or while its
    // messages were shown, differs from it (whatever the file's time says) and is
    // merged by the next merging save. 0 while no file is open or fileName names
    // another file than the one read (a database recovered from a copy of it).
    int64_t OpenedFileStamp() const { return isOpen && fileName == openedPath_ ? openedStamp_ : 0; }
    // The version stamp of the file as this store's last Save wrote it, read back
    // right after the write (under the merging save's lock nobody writes between);
    // 0 while no file is open, none was saved since the open, or fileName names
    // another file than the one saved.
    int64_t SavedFileStamp() const { return isOpen && fileName == savedPath_ ? savedStamp_ : 0; }
    // Writes the database over its file; 7 and nothing written while the database
    // was opened from a damaged file and the damage is not accepted.
    int Save();
    int SaveCopyTo(const std::u16string& path);
    // The save of a window: under the file's lock (TFileLock), so that two writers
    // take turns, the file is first merged in when its version stamp differs from
    // knownStamp (mergeFirst), or only its database id is checked, then saved;
    // knownStamp becomes the saved file's version stamp (SavedFileStamp). A file that
    // holds another database, or does not read whole as one, is never overwritten
    // (its merge result is returned). `merged` (when given) tells whether the file
    // was merged into memory.
    int SaveMerging(int64_t& knownStamp, bool mergeFirst, bool* merged = nullptr);
    // The database was opened from a damaged file; the records lost (at least so
    // many where LastLoadReport().moreMayBeLost).
    bool IsDamaged() const { return damaged_; }
    uint64_t DamagedRecords() const { return damagedRecords_; }
    // The user agreed that what could be read replaces the damaged file.
    void AcceptDamage() { damaged_ = false; }
    virtual int MergeFile(const std::u16string& path);
    // Imports the entries of any database file (the administrator only), as one
    // undoable step; `counts` says how many entries were added, updated and removed.
    int MergeRecordsFrom(const std::u16string& path, TEntryImportCounts* counts = nullptr);
    int WritePartialFile(const std::u16string& path);
    int ReadPartialFile(const std::u16string& path);
    // What the last read of records found damaged (left out) in a file.
    const kelbo::TRecordLoadReport& LastLoadReport() const { return lastLoadReport_; }

    // ---- Adding and updating entries (the caller opens the undo step) ----
    virtual uint64_t AddTransaction(const kelbo::TTransaction& entry);
    virtual uint64_t AddScheduledTransaction(const kelbo::TScheduledTransaction& entry);
    virtual uint64_t AddEvent(const kelbo::TEvent& entry);
    virtual uint64_t AddScheduledEvent(const kelbo::TScheduledEvent& entry);
    virtual uint64_t AddBudget(const kelbo::TBudget& entry);
    virtual uint64_t AddLoan(const kelbo::TLoan& entry);
    virtual bool UpdateEvent(const kelbo::TEvent& entry);
    virtual bool UpdateScheduledEvent(const kelbo::TScheduledEvent& entry);
    virtual bool UpdateBudget(const kelbo::TBudget& entry);
    virtual bool UpdateLoan(const kelbo::TLoan& entry);

    // ---- Users, login and passwords ----
    bool GetUsers(std::vector<kelbo::TUser>& out, bool loadTexts);
    void ListUsers(std::vector<kelbo::TUser>& out, bool withAdministrator);
    // Makes the user current; false (and nothing changed) for an id that is neither
    // the administrator nor a stored user.
    bool Login(uint64_t userId);
    // Checks the typed password first; an older plain password that matches is
    // replaced by its hash.
    bool LoginWithPassword(uint64_t userId, const std::u16string& typed);
    bool CheckPassword(uint64_t userId, const std::u16string& typed);
    bool HasPassword(uint64_t userId);
    std::u16string GetPasswordHint(uint64_t userId);
    // Sets the current user's password (stored as a hash) and hint.
    bool SetPassword(const std::u16string& password, const std::u16string& hint);
    // Sets the current user's password hint alone; the password stays.
    bool SetPasswordHint(const std::u16string& hint);
    // The first day of the week of the database (in its header), and its default
    // currency (the administrator's in the header, a user's in the user's entry). Each
    // first takes in what other writers saved, then stores the value at once, outside
    // the undo history; a value that is already the stored one is not stored again, so
    // a new stamp never carries an older value of the header over another writer's.
    // A take-in that brings another writer's default makes it DefaultCurrencyId
    // where this store's stood as stored.
    void SetFirstDayOfWeek(uint8_t day);
    void SetDefaultCurrency(uint64_t currencyId);

    // ---- New databases ----
    int CreateNew(const std::u16string& path);
    int InitNewDatabase(const std::u16string& path, const TDatabaseParts& keep);
    void ResetDatabase(const TDatabaseParts& drop);
    // The first day of the week (0 Monday .. 6 Sunday) a new database takes: the user's
    // locale's.
    static uint8_t NewDatabaseFirstDayOfWeek();

    // ---- Amount formatting and name lookups ----
    std::u16string FormatAmount(double amount, uint64_t currencyId, bool withSymbol);
    std::u16string FormatAccountAmount(double amount, uint64_t accountId, bool withSymbol);
    std::u16string GetAccountName(uint64_t accountId);
    std::u16string GetCategoryName(uint64_t categoryId);
    std::u16string GetCategoryPath(uint64_t categoryId, const std::u16string& separator);

    // ---- File header and body ----
    void WriteFileHeader(kelbo::IOutputStream& out) const;
    // 0 for version 440, 2 for 400..439, 1 for 280..399, -1 signature, -5, -6.
    static int ReadFileHeader(kelbo::IInputStream& in, kelbo::TDatabaseHeader& header, uint32_t& version);

    bool IsOpen() const { return isOpen != 0; }
    const std::u16string& FileName() const { return fileName; }
    // The store claims each lane of ids it draws in the lanes file beside its
    // database file ("<name>.lanes", kLanesFileSuffix: a lock of the lane's byte), so
    // that the windows and copies of the program that have the file open practically
    // never draw one lane; held until the lane changes, the store is cleared or closed,
    // or the process ends. Where no claim can be had (a read-only folder, a file
    // system without locks) the store draws as it would without. This turns the
    // claims off: for a store that builds a new file of its own from the one it opened
    // (the new-database wizard's, the sample databases'), which shares no lane with
    // the writers of that file and leaves nothing beside it.
    void ClaimNoIdLanes();
    static constexpr const char* kLanesFileSuffix = ".lanes";

    uint8_t isOpen = 0;
    std::u16string fileName;
    kelbo::TUser administrator; // id 0; its password field is never filled

protected:
    void EntriesRenumbered(const std::map<uint64_t, uint64_t>& renamed) override;

private:
    // Gives fresh ids to the entries of this store under ids it issued whose records
    // in the stream (of a file or a change file about to be merged) are another
    // writer's entries rather than changes of this store's (RenumberEntries), so
    // that the merge keeps both. drIdsExhausted when no fresh ids are left for them,
    // drRenamesPutOff when their ids may be held now (TCoreDB::RenamesPutOff): the
    // stream must not be taken in whole. `ownFile`: the stream is the database's own
    // file; where nothing in it shows that its writer had this store's entry under a
    // record's id, the record is taken as a change, and `told` gets the entry it may
    // replace. `putOff` receives, with drRenamesPutOff, the ids of this store's
    // entries that would have taken fresh ids.
    int KeepEntriesOfBothWriters(const uint8_t* records, size_t size, bool ownFile,
                                 std::vector<TWriterNotice>& told, std::set<uint64_t>* putOff = nullptr);
    // The records of the stream that name none of the ids (nor an entry left out for
    // naming one), to be taken in while the merge of the rest waits.
    std::vector<uint8_t> RecordsApartFrom(const uint8_t* records, size_t size, const std::set<uint64_t>& ids);
    // The records a merge takes in after KeepEntriesOfBothWriters answered `both`: all
    // of them (drDone), those RecordsApartFrom keeps, held in `rest` (drRenamesPutOff),
    // or none.
    std::pair<const uint8_t*, size_t> RecordsTakenIn(const uint8_t* records, size_t size, int both,
                                                     const std::set<uint64_t>& putOff, std::vector<uint8_t>& rest);
    // Takes in one record (header and body) under another stamp, and journals it.
    void TakeInRecord(std::vector<uint8_t> bytes, uint64_t stamp);
    // The store wrote itself into a file (its own when ownFile): the versions of the
    // ids it issued among `ids` as they stand now are versions it wrote.
    void NoteWrittenVersions(const std::vector<uint64_t>& ids, bool ownFile);
    // This store's record of the id (its entity, else its tombstone) as a record
    // stream holds it; false when it holds neither.
    bool RecordOf(uint64_t id, std::vector<uint8_t>& bytes);
    void FillAdministrator();
    void CopyCurrentValuesToHeader();
    // Stores DefaultCurrencyId where the current user's default lives (the caller
    // opens the step) unless it is stored there already.
    void StoreDefaultCurrency();
    // The current user's default currency as stored; false where the user has no
    // stored entry.
    bool StoredDefaultCurrency(uint64_t& currencyId) const;
    // After a take-in: where DefaultCurrencyId was the stored default (`before`, read
    // when `known`), it becomes the one stored now.
    void FollowStoredDefaultCurrency(bool known, uint64_t before);
    // Writes the header and the compressed records; false when a write fails, or
    // (with tooLarge set) when the records inflate further than an open accepts from
    // a file of that size: such a file is not written, since it could not be read.
    bool WriteDatabaseTo(rtl::TStream& target, bool& tooLarge);
    // Save and SaveCopyTo: the file at the path replaced by the database.
    int WriteDatabaseFile(const std::u16string& path);
    // The body of the file's bytes, or, for a current file opened into an empty
    // store, of the source stream (positioned at the body).
    int LoadBody(const std::vector<uint8_t>& file, uint32_t version, bool resetLastId, rtl::TStream* source = nullptr);
    // 0 when the file at the path holds this database (3 another, or the header
    // check's result).
    int CheckDatabaseIdOfFile(const std::u16string& path) const;
    // `ownFile`: the database's own file, which holds every save made since this
    // store's last save or take-in.
    int MergeHeaderAndSlots(const kelbo::TDatabaseHeader& incoming, const uint8_t* slots, bool slotsPresent,
                            bool ownFile);
    kelbo::TUser* StoredUser(uint64_t userId);
    void UpgradeStoredPassword(uint64_t userId, const std::u16string& typed);
    uint64_t NewDatabaseCurrency();

    // Claims the lane in the lanes file of the database file (TCoreDB::SetIdLaneClaims):
    // false only when another store holds it.
    bool ClaimIdLane(uint64_t lane);

    kelbo::TRecordLoadReport lastLoadReport_;
    rtl::TByteClaim laneClaim_;
    // The file the last Open read and its version stamp then (OpenedFileStamp), and
    // the file the last Save wrote and its version stamp then (SavedFileStamp).
    std::u16string openedPath_;
    int64_t openedStamp_ = 0;
    std::u16string savedPath_;
    int64_t savedStamp_ = 0;
    // The header values this store changed since its last save, with the value each
    // had before: a merge of another writer's save keeps such a value where that
    // writer left it as it was, and takes that writer's value of every other.
    struct THeaderChange {
        bool changed = false;
        uint64_t before = 0;
        void Note(uint64_t value)
        {
            if (!changed)
                *this = {true, value};
        }
    };
    THeaderChange firstDayChange_, defaultCurrencyChange_;
    bool damaged_ = false;
    uint64_t damagedRecords_ = 0;
};

TDataBase& GetDatabase();
TDataBase& CreateDatabase();
void FreeDatabase();
