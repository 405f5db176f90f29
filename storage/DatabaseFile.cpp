// The ".kbf" file: a 1024-byte file header (format version, signature, database
// header record, string-property slots) and a zlib-deflated record stream; opening
// with upgrades of older versions, saving through a temporary file, merging another
// copy, importing the records of another database, and partial change files.
#include "storage/DataBase.h"

#include "platform/rtl/Endian.h"
#include "platform/rtl/Files.h"
#include "services/SettingsStorage.h"
#include "storage/Zlib.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

using namespace kelbo;

namespace {

constexpr size_t kSignatureOffset = 8;
constexpr size_t kHeaderOffset = 32;
constexpr size_t kSlotsOffset = 512;
constexpr size_t kSlotsSize = kStringPropertyCount * 16;
constexpr size_t kOldSlotsSize = kStringPropertyCount * 8;
constexpr size_t kPartialPrefixSize = 7 + 4 + 8;

// Opens a file, sharing it with readers and keeping writers out while the stream is
// open, and reads its first `count` bytes: 0, -2 when it cannot be read, -8 when it is
// larger than the data of any database can be (checked before anything is allocated).
int ReadFileStart(const std::u16string& path, size_t count, rtl::TFileStream& stream, std::vector<uint8_t>& bytes)
{
    const std::filesystem::path file(path);
    std::error_code ec;
    if (!rtl::FileExists(file))
        return drCannotOpen;
    const uint64_t size = std::filesystem::file_size(file, ec);
    // Records compress about eight to one: a file eight times the fixed inflate
    // limit would hold some sixty times that limit's worth of records, beyond any
    // database (deflate adds at most a few bytes per block to what it cannot compress).
    const uint64_t limit = MaxInflatedSize() * 8;
    if (!ec && size > limit + limit / 512 + kFileHeaderSize + 64)
        return drTooLarge;
    if (!stream.Open(file, rtl::TFileStream::Mode::Read))
        return drCannotOpen;
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(stream.Size(), count)));
    return stream.Read(bytes.data(), bytes.size()) == bytes.size() ? drDone : drCannotOpen;
}

// Reads a whole file as ReadFileStart reads its start.
int ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes)
{
    rtl::TFileStream stream;
    return ReadFileStart(path, SIZE_MAX, stream, bytes);
}

// Reads the rest of the stream behind the bytes read so far.
bool ReadFileRest(rtl::TFileStream& stream, std::vector<uint8_t>& bytes)
{
    const size_t start = bytes.size();
    bytes.resize(static_cast<size_t>(stream.Size()));
    stream.Seek(start);
    return stream.Read(bytes.data() + start, bytes.size() - start) == bytes.size() - start;
}

bool IsUpgradeVersion(uint32_t version) { return version >= 400 && version < kFormatVersion; }

// The older layouts hold five text ids in the slot table; where a current file
// keeps the stamps of the later slots they are zero.
bool OldSlotTableIsPlain(const std::vector<uint8_t>& file)
{
    for (size_t i = kSlotsOffset + kOldSlotsSize; i < kSlotsOffset + kSlotsSize; ++i)
        if (file[i] != 0)
            return false;
    return true;
}

// Databases and change files are the owner's alone when they are made; a file
// replaced keeps its permissions.
rtl::TReplaceOptions PrivateFile()
{
    rtl::TReplaceOptions options;
    options.newMode = 0600;
    return options;
}

// The database file itself: private as above; the fixed-name temporary file that
// earlier versions saved through, left by a crash, goes when it starts as a
// database file does (body offset and signature), and nothing else of that name.
rtl::TReplaceOptions DatabaseFileOptions()
{
    rtl::TReplaceOptions options = PrivateFile();
    options.isOldTemp = [](const uint8_t* bytes, size_t size) {
        return size >= kSignatureOffset + 9 && rtl::GetU32(bytes) == kFileHeaderSize &&
               std::memcmp(bytes + kSignatureOffset, DatabaseFileSignature, 9) == 0;
    };
    return options;
}

void ReadSlots(const uint8_t* at, uint32_t version, std::array<TStringPropertySlot, kStringPropertyCount>& slots)
{
    for (int i = 0; i < kStringPropertyCount; ++i) {
        if (version == kFormatVersion)
            slots[i] = {rtl::GetU64(at + 16 * i), rtl::GetU64(at + 16 * i + 8)};
        else
            slots[i] = {rtl::GetU64(at + 8 * i), 0};
    }
}

// Calls the function with the header and the bytes of every record of a record
// stream (entities and tombstones), as far as its headers can be followed; a record
// cut short by the end of the stream comes with the bytes there are.
template <class F>
void ForEachRecord(const uint8_t* records, size_t size, F&& f)
{
    size_t at = 0;
    while (size - at >= THeader::kSize) {
        THeader h;
        h.Decode(records + at);
        const size_t rest = size - at - THeader::kSize;
        const bool whole = h.bodySize <= rest;
        if (h.classCode != kHeaderRecordCode && h.id != 0)
            f(h, records + at, THeader::kSize + (whole ? h.bodySize : rest));
        if (!whole)
            break;
        at += THeader::kSize + h.bodySize;
    }
}

// The headers of the entities and tombstones of a record stream.
std::vector<THeader> HeadersOf(const uint8_t* records, size_t size)
{
    std::vector<THeader> headers;
    ForEachRecord(records, size, [&](const THeader& h, const uint8_t*, size_t) { headers.push_back(h); });
    return headers;
}

} // namespace

void TDataBase::WriteFileHeader(IOutputStream& out) const
{
    uint8_t bytes[kFileHeaderSize] = {};
    rtl::PutU32(bytes, kFileHeaderSize);
    rtl::PutU32(bytes + 4, kFormatVersion);
    std::memcpy(bytes + kSignatureOffset, DatabaseFileSignature, 9);
    header.Encode(bytes + kHeaderOffset);
    for (int i = 0; i < kStringPropertyCount; ++i) {
        rtl::PutU64(bytes + kSlotsOffset + 16 * i, stringSlots[i].textId);
        rtl::PutU64(bytes + kSlotsOffset + 16 * i + 8, stringSlots[i].stamp);
    }
    out.Seek(0);
    out.Write(bytes, sizeof bytes);
}

int TDataBase::ReadFileHeader(IInputStream& in, TDatabaseHeader& target, uint32_t& version)
{
    uint8_t bytes[kHeaderOffset + TDatabaseHeader::kSize] = {};
    in.Seek(0);
    const size_t got = in.Read(bytes, sizeof bytes);
    version = got >= 8 ? rtl::GetU32(bytes + 4) : 0;
    // The signature is the text before the first zero among its nine bytes.
    size_t length = 0;
    while (length < 9 && bytes[kSignatureOffset + length] != 0)
        ++length;
    if (got < kSignatureOffset + 9 || length != 9 || std::memcmp(bytes + kSignatureOffset, DatabaseFileSignature, 9) != 0)
        return drNotDatabase;
    if (version > kFormatVersion)
        return drTooNew;
    if (version < 280)
        return drTooOld;
    if (version < 400)
        return drOldFormat;
    if (got < sizeof bytes)
        return drNotDatabase;
    target.Decode(bytes + kHeaderOffset);
    return version == kFormatVersion ? drDone : drUpgraded;
}

int TDataBase::LoadBody(const std::vector<uint8_t>& file, uint32_t version, bool resetLastId, rtl::TStream* source)
{
    const uint8_t* body = file.data() + kFileHeaderSize;
    const size_t size = source ? 0 : file.size() - kFileHeaderSize;
    lastLoadReport_ = TRecordLoadReport();
    auto loaded = [this] { return lastLoadReport_.Clean() ? drDone : drDamaged; };
    if (version < 430) {
        ByteInput in(body, size);
        LoadRecords(*this, in, resetLastId, &lastLoadReport_);
        return loaded();
    }
    if (resetLastId) {
        // Opening into an empty store: stream the records straight out of the
        // inflater; a damaged stream is found at its end and the store cleared.
        rtl::TByteView bytes(body, size);
        const uint64_t compressed = source ? source->Size() - std::min<uint64_t>(source->Size(), kFileHeaderSize) : size;
        InflateInput in(source ? *source : bytes, true, InflateLimitFor(compressed));
        LoadRecords(*this, in, resetLastId, &lastLoadReport_);
        // The loader stops at the end of the data; whatever it left unread must
        // still end the stream properly.
        while (!in.Eof()) {
            uint8_t rest[4096];
            in.Read(rest, sizeof rest);
        }
        if (in.TooLarge())
            return drTooLarge;
        return in.Complete() ? loaded() : drNotDatabase;
    }
    // Merging into data that must not change when the body turns out damaged:
    // inflate all of it before a single record is merged.
    std::vector<uint8_t> records;
    bool tooLarge = false;
    if (!InflateWithin(body, size, records, &tooLarge, InflateLimitFor(size)))
        return tooLarge ? drTooLarge : drNotDatabase;
    ByteInput in(records.data(), records.size());
    LoadRecords(*this, in, resetLastId, &lastLoadReport_);
    return loaded();
}

int TDataBase::Open(const std::u16string& path)
{
    Close();
    // The file header first: the body of a current file inflates straight from the
    // disk, so its compressed bytes are never held whole.
    std::vector<uint8_t> file;
    rtl::TFileStream stream;
    if (const int read = ReadFileStart(path, kFileHeaderSize, stream, file); read != drDone)
        return read;
    // The version stamp of the bytes read: the open file's own, which a file saved
    // over the path meanwhile does not change.
    const int64_t stamp = stream.VersionStamp();

    TDatabaseHeader incoming;
    uint32_t version = 0;
    ByteInput in(file.data(), file.size());
    int check = ReadFileHeader(in, incoming, version);
    if (check == drOldFormat)
        return drRefusedOld;
    if (check != drDone && check != drUpgraded)
        return check;
    if (file.size() < kFileHeaderSize)
        return drNotDatabase;
    const bool streamed = version == kFormatVersion;
    if (!streamed && !ReadFileRest(stream, file))
        return drCannotOpen;
    // A current file whose version number was damaged must not pass for an older
    // one: its slot table would be misread and its body lost in the upgrade.
    if (IsUpgradeVersion(version) && !OldSlotTableIsPlain(file))
        return drNotDatabase;

    header = incoming;
    BeginUndoStep(ukImport);
    ReadSlots(file.data() + kSlotsOffset, version, stringSlots);
    if (streamed)
        stream.Seek(kFileHeaderSize);
    const int body = LoadBody(file, version, true, streamed ? &stream : nullptr);
    // An older layout is upgraded only when its body reads whole; a body that
    // does not inflate, or inflates beyond any database, opens nothing.
    if (body == drNotDatabase || body == drTooLarge || (body == drDamaged && IsUpgradeVersion(version))) {
        DropUndoStep();
        Clear();
        return body == drTooLarge ? drTooLarge : drNotDatabase;
    }
    fileName = path;
    isOpen = 1;
    openedPath_ = path;
    openedStamp_ = stamp;
    savedPath_.clear();
    savedStamp_ = 0;
    firstDayChange_ = defaultCurrencyChange_ = {};

    if (IsUpgradeVersion(version)) {
        // The older file stays beside the upgraded one; without that copy the
        // database is not opened.
        std::filesystem::path backup(path);
        backup += ".backup";
        const bool copied = rtl::WriteFileReplacing(
            backup, [&](rtl::TStream& out) { return out.Write(file.data(), file.size()) == file.size(); },
            PrivateFile());
        if (!copied) {
            DropUndoStep();
            Close();
            return drBackupFailed;
        }
        if (version < 430)
            header.firstDayOfWeek = static_cast<uint8_t>(GetSettingsStorage().GetFirstDayOfWeek());
    }
    DropUndoStep();
    FillAdministrator();
    if (body == drDamaged) {
        // What could be read is open; the file stays as it is until the user
        // agrees to replace it (AcceptDamage).
        damaged_ = true;
        damagedRecords_ = lastLoadReport_.Lost();
        return drDamaged;
    }
    return check;
}

void TDataBase::CopyCurrentValuesToHeader()
{
    header.periodFrom = PeriodFrom;
    header.periodTo = PeriodTo;
    header.focusedAccount = FocusedAccountId;
    StoreDefaultCurrency();
}

void TDataBase::StoreDefaultCurrency()
{
    if (CurrentUser() == 0) {
        if (header.defaultCurrency != DefaultCurrencyId) {
            defaultCurrencyChange_.Note(header.defaultCurrency);
            header.defaultCurrency = DefaultCurrencyId;
            header.headerStamp = std::max(header.headerStamp + 1, CurrentStamp());
        }
        return;
    }
    const TBaseEntry* stored = FindEntry(CurrentUser(), kPartUsers);
    if (!stored || stored->ClassCode() != kUserCode)
        return;
    auto user = std::make_unique<TUser>(*static_cast<const TUser*>(stored));
    if (user->defaultCurrencyId == DefaultCurrencyId)
        return;
    user->LoadTexts(*this);
    user->defaultCurrencyId = DefaultCurrencyId;
    std::unique_ptr<TBaseEntry> entry = std::move(user);
    StoreEntry(entry, CurrentStamp());
}

bool TDataBase::StoredDefaultCurrency(uint64_t& currencyId) const
{
    if (CurrentUser() == 0) {
        currencyId = header.defaultCurrency;
        return true;
    }
    const TBaseEntry* stored = FindEntry(CurrentUser(), kPartUsers);
    if (!stored || stored->ClassCode() != kUserCode)
        return false;
    currencyId = static_cast<const TUser*>(stored)->defaultCurrencyId;
    return true;
}

void TDataBase::FollowStoredDefaultCurrency(bool known, uint64_t before)
{
    // A default this store set and has not stored yet (DefaultCurrencyId set directly,
    // stored by the next save) stays; one as stored follows the other writer's.
    uint64_t now = 0;
    if (known && DefaultCurrencyId == before && StoredDefaultCurrency(now) && now != 0)
        DefaultCurrencyId = now;
}

bool TDataBase::WriteDatabaseTo(rtl::TStream& target, bool& tooLarge)
{
    StreamOutput out(target);
    WriteFileHeader(out);
    target.Seek(kFileHeaderSize);
    DeflateOutput body(target, kZlibLevel, true);
    const bool written = WriteAllRecords(*this, body);
    if (!body.Finish() || !written)
        return false;
    const uint64_t compressed = target.Position() - std::min<uint64_t>(target.Position(), kFileHeaderSize);
    tooLarge = body.Position() > InflateLimitFor(compressed);
    return !tooLarge;
}

int TDataBase::WriteDatabaseFile(const std::u16string& path)
{
    CopyCurrentValuesToHeader();
    bool tooLarge = false;
    const bool written = rtl::WriteFileReplacing(
        std::filesystem::path(path), [&](rtl::TStream& out) { return WriteDatabaseTo(out, tooLarge); },
        DatabaseFileOptions());
    return written ? drDone : tooLarge ? drTooLarge : drCannotOpen;
}

int TDataBase::Save()
{
    if (!isOpen)
        return drDone;
    if (damaged_)
        return drDamaged;
    const int code = WriteDatabaseFile(fileName);
    // What this store issued is in the file now, as it wrote it; and its changes are
    // there for other windows to take in.
    if (code == drDone) {
        NoteWrittenVersions(IssuedIdBook().All(), true);
        OwnChangesSaved();
        firstDayChange_ = defaultCurrencyChange_ = {};
        savedPath_ = fileName;
        savedStamp_ = rtl::FileVersionStamp(std::filesystem::path(fileName));
    }
    return code;
}

int TDataBase::SaveCopyTo(const std::u16string& path)
{
    // A copy onto the database's own file, under whatever name reaches it, is a
    // save: refused over a damaged file, and what this store issued is its own there.
    if (isOpen && rtl::SameFile(path, fileName))
        return Save();
    const int code = WriteDatabaseFile(path);
    if (code == drDone)
        NoteWrittenVersions(IssuedIdBook().All(), false);
    return code;
}

bool TDataBase::RecordOf(uint64_t id, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    for (int p = 0; p < kPartitionCount; ++p) {
        const TBaseEntry* stored = FindEntry(id, p);
        if (!stored)
            continue;
        // Written from a copy: writing sets a text's size fields, and workers may be
        // reading the stored one.
        const std::unique_ptr<TBaseEntry> entry = stored->Clone();
        rtl::TMemoryStream memory;
        StreamOutput out(memory);
        if (!entry->WriteHeader(out) || !entry->WriteBody(out))
            return false;
        bytes = std::move(memory.Data());
        return true;
    }
    const auto tomb = Tombstones().find(id);
    if (tomb == Tombstones().end())
        return false;
    bytes.resize(THeader::kSize);
    tomb->second.Encode(bytes.data());
    return true;
}

int TDataBase::CheckDatabaseIdOfFile(const std::u16string& path) const
{
    InputStream in;
    if (!in.Open(path))
        return drCannotOpen;
    TDatabaseHeader other;
    uint32_t version = 0;
    const int check = ReadFileHeader(in, other, version);
    if (check != drDone && check != drUpgraded)
        return check;
    return other.databaseId == header.databaseId ? drDone : drOtherDatabase;
}

int TDataBase::SaveMerging(int64_t& knownStamp, bool mergeFirst, bool* merged)
{
    if (merged)
        *merged = false;
    if (!isOpen)
        return drDone;
    if (damaged_)
        return drDamaged;
    const std::filesystem::path file(fileName);
    // The save takes the file in itself, under its lock.
    const TTakeInHeld held(*this);
    // Another writer that merged and saved meanwhile has finished before the file
    // is looked at, so its result is merged rather than overwritten.
    const rtl::TFileLock lock(file);
    if (lock.GetState() == rtl::TFileLock::State::Busy)
        return drCannotOpen;
    // The same version as at the last open, take-in or save: the file holds nothing
    // new. The version is told by more than the file's time, which two saves within
    // one step of a coarse file system's clock leave alike.
    const int64_t stamp = rtl::FileVersionStamp(file);
    if (stamp != 0 && stamp != knownStamp) {
        const int code = mergeFirst ? MergeFile(fileName) : CheckDatabaseIdOfFile(fileName);
        if (code != drDone)
            return code; // the file stays as it is
        if (merged)
            *merged = mergeFirst;
    }
    const int code = Save();
    if (code == drDone)
        knownStamp = SavedFileStamp();
    return code;
}

namespace {

// The class of the entry a record holds or, for a tombstone, removed.
uint32_t ClassOf(const THeader& h) { return h.classCode == kTombstoneCode ? h.bodyVersion : h.classCode; }

// The record of a removal of what the record (its first bytes) holds or removed.
std::vector<uint8_t> RemovalOf(const uint8_t* record)
{
    THeader tombstone;
    tombstone.Decode(record);
    tombstone.bodyVersion = ClassOf(tombstone);
    tombstone.classCode = kTombstoneCode;
    tombstone.bodySize = 0;
    std::vector<uint8_t> bytes(THeader::kSize);
    tombstone.Encode(bytes.data());
    return bytes;
}

// A change may be stamped just above the version it changed rather than by the clock:
// one by a writer whose clock stands behind that version (stamps of the clock end in
// 0), or a schedule moved past the occurrences it posted, its stamp raised by their
// number (AdvanceStoredSchedule). So close above the versions this store wrote, a
// stamp says nothing of the moment it was made.
uint64_t StampsCloseAbove(uint32_t classCode)
{
    return classCode == kScheduledTransactionCode || classCode == kScheduledEventCode ? 100000 : 9;
}

} // namespace

void TDataBase::TakeInRecord(std::vector<uint8_t> bytes, uint64_t stamp)
{
    THeader h;
    h.Decode(bytes.data());
    h.stamp = stamp;
    h.Encode(bytes.data());
    ByteInput in(bytes.data(), bytes.size());
    LoadRecords(*this, in, false);
    journal.push_back({h.id, static_cast<uint8_t>(h.classCode == kTombstoneCode), ClassOf(h)});
}

std::vector<uint8_t> TDataBase::RecordsApartFrom(const uint8_t* records, size_t size, const std::set<uint64_t>& ids)
{
    // A record whose entry names one of the ids (its own id, an id field, the entry a
    // link belongs to) is left out, and so is what belongs to a record left out: its
    // texts and its links, and the records that name it in turn.
    struct TRecord {
        uint64_t id = 0;
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        bool text = false;
        uint64_t owner = 0; // a link's entry
        std::vector<uint64_t> names;
    };
    std::vector<TRecord> all;
    std::set<uint64_t> texts;
    ForEachRecord(records, size, [&](const THeader& h, const uint8_t* bytes, size_t length) {
        if (length != THeader::kSize + h.bodySize)
            return; // cut short: left to the merge that reads the whole
        TRecord r;
        r.id = h.id;
        r.bytes = bytes;
        r.length = length;
        if (h.classCode != kTombstoneCode)
            if (std::unique_ptr<TBaseEntry> entry = CreateEntry(h.classCode)) {
                ByteInput body(bytes + THeader::kSize, length - THeader::kSize);
                if (entry->ReadBody(body, h.bodyVersion)) {
                    entry->VisitIdFields([&](uint64_t& field) {
                        if (field != 0 && field != h.id)
                            r.names.push_back(field);
                    });
                    r.text = entry->GetPartition() == kPartTexts;
                    if (entry->GetPartition() == kPartLinks)
                        r.owner = entry->GetLinkedId();
                }
            }
        if (r.text)
            texts.insert(r.id);
        all.push_back(std::move(r));
    });
    std::set<uint64_t> out(ids);
    for (bool grew = true; grew;) {
        grew = false;
        for (const TRecord& r : all) {
            if (out.count(r.id)) {
                for (uint64_t field : r.names)
                    if (texts.count(field) && out.insert(field).second)
                        grew = true;
                continue;
            }
            bool names = r.owner != 0 && out.count(r.owner) != 0;
            for (uint64_t field : r.names)
                names = names || out.count(field) != 0;
            if (names) {
                out.insert(r.id);
                grew = true;
            }
        }
    }
    std::vector<uint8_t> rest;
    for (const TRecord& r : all)
        if (!out.count(r.id))
            rest.insert(rest.end(), r.bytes, r.bytes + r.length);
    return rest;
}

std::pair<const uint8_t*, size_t> TDataBase::RecordsTakenIn(const uint8_t* records, size_t size, int both,
                                                            const std::set<uint64_t>& putOff,
                                                            std::vector<uint8_t>& rest)
{
    if (both == drDone)
        return {records, size};
    if (both != drRenamesPutOff)
        return {nullptr, 0};
    rest = RecordsApartFrom(records, size, putOff);
    return {rest.data(), rest.size()};
}

int TDataBase::KeepEntriesOfBothWriters(const uint8_t* records, size_t size, bool ownFile,
                                        std::vector<TWriterNotice>& told, std::set<uint64_t>* putOff)
{
    // A record under an id this store issued that is not a version this store wrote
    // was put there by another writer. That writer either issued the same id (it drew
    // the same lane of ids, see NewId), and then it is another entry, of which the
    // merge would keep only one; or it took this store's entry from a file this store
    // wrote (another window of the program that took in the local sync folder,
    // another installation, a copy saved elsewhere) and changed or removed it, and
    // then it is a change, which the merge decides by stamp as every change. It is
    // the other writer's entry for certain where nobody can have taken this store's
    // entry (an id written nowhere yet), where no change can have made it (another
    // class; a stamp not above the first version this store wrote, which every
    // change of a version is above; in the database's own file, which the windows of
    // this computer write, a stamp before the moment this store first wrote the entry
    // out, which no window that took it can have stamped), and where these records first show that another
    // writer issues ids of its lane (an id of the lane above its start that it never
    // issued, a record of the lane that no change can have made): then each record of
    // the lane that could be either is taken for the other writer's entry, since
    // keeping both loses nothing.
    // This store's entry then takes a fresh id, so that both stay.
    TIssuedIds& book = EditIssuedIdBook();
    if (!book.Any())
        return drDone;
    const std::vector<TIdLane> lanes = book.Lanes();
    const auto PartitionOf = [this](uint32_t classCode) {
        const std::unique_ptr<TBaseEntry> probe = CreateEntry(classCode);
        return probe ? probe->GetPartition() : -1;
    };
    enum class TVerdict { Own, Change, Unsure, Clash };
    struct TSeen {
        THeader h;
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        TVerdict verdict = TVerdict::Own;
        TIssuedId mine;
        bool unseen = false; // nothing in the stream shows that its writer had this store's entry
    };
    std::unordered_map<uint64_t, TSeen> batch; // the records under ids this store issued
    std::vector<uint64_t> own;                 // of those, ids with this store's version or a change of it
    std::set<uint64_t> savedBefore;            // of those, ids of entries this store saved into its own file
    std::map<uint64_t, TSeen> seen;            // and those that may be another writer's entry
    std::vector<TSeen> keptMine;     // held ids under which the other writer keeps this store's entry
    std::set<uint64_t> sharedNow;    // lanes another writer is found to issue ids in
    uint64_t largest = 0;
    ForEachRecord(records, size, [&](const THeader& h, const uint8_t* bytes, size_t length) {
        largest = std::max(largest, h.id);
        TIssuedId mine;
        if (book.Find(h.id, mine)) {
            // An entity and a removal of another partition under one id: the entity.
            const auto known = batch.find(h.id);
            if (!mine.disowned && (known == batch.end() || h.classCode != kTombstoneCode))
                batch[h.id] = TSeen{h, bytes, length, TVerdict::Own, mine};
            return;
        }
        const uint64_t lane = h.id % kIdLanes;
        for (const TIdLane& l : lanes)
            if (l.lane == lane && h.id > l.start)
                sharedNow.insert(lane);
    });
    // Whether the records hold the entry as this store wrote it, under a stamp of its
    // own or another (a writer that kept it stamped it anew): the record itself and
    // the records of the entries it refers to that this store issued (its texts, the
    // entry a link belongs to), since two writers' entries of one class often differ
    // only there.
    std::map<uint64_t, bool> written;
    const std::function<bool(uint64_t)> wroteGroup = [&](uint64_t id) {
        if (const auto known = written.find(id); known != written.end())
            return known->second;
        const TSeen& r = batch.at(id);
        written[id] = true; // a cycle of references leaves the decision to the rest
        bool wrote = book.Wrote(id, 0, TIssuedIds::RecordDigest(r.bytes, r.length));
        if (wrote && r.h.classCode != kTombstoneCode) {
            std::unique_ptr<TBaseEntry> entry = CreateEntry(r.h.classCode);
            ByteInput body(r.bytes + THeader::kSize, r.length - THeader::kSize);
            if (entry && entry->ReadBody(body, r.h.bodyVersion))
                entry->VisitIdFields([&](uint64_t& field) {
                    wrote = wrote && (field == id || batch.count(field) == 0 || wroteGroup(field));
                });
        }
        return written[id] = wrote;
    };
    // Whether the record refers to a text of this store's written out with it or
    // later that the stream holds with the words this store wrote: its writer had
    // this store's entry, whatever it changed of it. (Other records of two writers'
    // entries are often alike to the byte: an account's record holds the id of its
    // name, not the name.)
    const auto tookGroup = [&](uint64_t id, const TSeen& r) {
        if (r.h.classCode == kTombstoneCode)
            return false;
        std::unique_ptr<TBaseEntry> entry = CreateEntry(r.h.classCode);
        ByteInput body(r.bytes + THeader::kSize, r.length - THeader::kSize);
        if (!entry || !entry->ReadBody(body, r.h.bodyVersion))
            return false;
        bool took = false;
        entry->VisitIdFields([&](uint64_t& field) {
            const auto in = field == 0 || field == id ? batch.end() : batch.find(field);
            took = took || (in != batch.end() && in->second.h.classCode == kStringEntryCode &&
                            !in->second.mine.held && in->second.mine.firstOut >= r.mine.firstOut &&
                            book.Wrote(field, 0, TIssuedIds::RecordDigest(in->second.bytes, in->second.length)));
        });
        return took;
    };
    // The last of this store's write-outs that the other writers of its own file had
    // taken in when they saved it, as far as the file shows: the latest that first
    // wrote a version the file holds as this store wrote it, stamp and all. A window
    // takes in this store's write-outs in order (its save merges the file, which holds
    // whatever this store saved there; when it opens the file it reads the change files
    // and the full copy of this computer) and keeps every record of one it took in, or
    // its own change of it.
    uint32_t seenOut = 0;
    if (ownFile)
        for (const auto& [id, r] : batch)
            if (!r.mine.held)
                seenOut =
                    std::max(seenOut, book.WrittenIn(id, r.h.stamp, TIssuedIds::RecordDigest(r.bytes, r.length)));
    std::vector<uint8_t> ours;
    for (const auto& [id, r] : batch) {
        const THeader& h = r.h;
        const TIssuedId& mine = r.mine;
        if (ownFile && mine.inFile && !mine.held)
            savedBefore.insert(id);
        if (!mine.held && book.Wrote(id, h.stamp, TIssuedIds::RecordDigest(r.bytes, r.length))) {
            own.push_back(id); // a version this store wrote
            continue;
        }
        const bool have = RecordOf(id, ours);
        const bool same = have && ours.size() == r.length && std::memcmp(ours.data(), r.bytes, r.length) == 0;
        if (!have) {
            // Another writer's entry comes where this store holds nothing of its own.
            book.Disown(id);
            continue;
        }
        if (mine.held) {
            // This store's entry, kept under the id by the other writer with a stamp
            // of its own, as this store keeps the other writer's there. (As this store
            // wrote it, it is an older version of its own.)
            if (!same && wroteGroup(id) && !book.Wrote(id, h.stamp, TIssuedIds::RecordDigest(r.bytes, r.length)))
                keptMine.push_back(r);
            continue;
        }
        if (ownFile && mine.inFile) {
            // An entry this store saved into its own file: every writer of the file
            // took it in before saving, so the record is that entry or another
            // writer's change of it, never another writer's entry under the id.
            own.push_back(id);
            continue;
        }
        TSeen record = r;
        // A version this store wrote is its own, whoever put it there; with another
        // stamp it is its entry as a writer that kept it stamped it anew.
        if (!same && !wroteGroup(id)) {
            THeader stored;
            stored.Decode(ours.data());
            if (h.classCode == kTombstoneCode && PartitionOf(ClassOf(h)) != PartitionOf(ClassOf(stored))) {
                // Another writer issued the id too, and what it removed there lived in
                // another partition: the removal stays beside this store's entry and
                // takes nothing of it away.
                sharedNow.insert(id % kIdLanes);
                own.push_back(id);
                continue;
            }
            record.verdict = mine.firstWritten == 0 || ClassOf(stored) != ClassOf(h) ||
                                     h.stamp <= mine.firstWritten ||
                                     (ownFile && h.stamp < mine.firstSentAt &&
                                      h.stamp > mine.lastWritten + StampsCloseAbove(ClassOf(h)))
                                 ? TVerdict::Clash
                                 : TVerdict::Unsure;
            if (record.verdict == TVerdict::Clash)
                sharedNow.insert(id % kIdLanes);
            // The own file, whose writers took in none of the write-outs from the one
            // that first wrote this store's entry on, nor the entry's texts: a change
            // of every text of the entry made after taking it in looks the same as
            // another writer's entry under the same id, and that writer never reads
            // this store's change files or copies to find the clash itself. (Whatever
            // this store saved into its own file, every later save of it took in. An
            // installation that sends a change file or its full copy takes this
            // store's in too, and gives an entry it finds older than its own back.)
            record.unseen = record.verdict == TVerdict::Unsure && ownFile && !mine.inFile &&
                            mine.firstOut > seenOut && !tookGroup(id, r);
        }
        if (record.verdict == TVerdict::Own)
            own.push_back(id);
        else
            seen[id] = record;
    }
    // A lane first found shared by these records: what could be either is the other
    // writer's entry. (Records of a lane found shared before are its entries where
    // the writer kept this store's under their ids, or changes of them.)
    std::set<uint64_t> newlyShared;
    for (uint64_t lane : sharedNow)
        if (!book.LaneShared(lane))
            newlyShared.insert(lane);
    const auto leaveSharedLanes = [&] {
        for (uint64_t lane : sharedNow)
            LeaveSharedLane(lane);
    };
    std::map<uint64_t, bool> held; // the issued ids in the records: another writer's entry, or not
    bool anyClash = false;
    for (auto& [id, record] : seen) {
        held[id] = record.verdict == TVerdict::Clash ||
                   (record.verdict == TVerdict::Unsure && newlyShared.count(id % kIdLanes) != 0);
        anyClash = anyClash || held[id];
    }
    // What the file cannot tell is taken for a change, as every change of an entry
    // another writer took in; where its record replaces this store's entry, the entry
    // may be lost, and that is said. (Not of a removal: another window that took the
    // entry in and removed it is far likelier than another writer in the lane that
    // removed an entry of its own under the id.)
    for (const auto& [id, record] : seen) {
        if (!record.unseen || held[id] || record.h.classCode == kTombstoneCode || !IsOwnEntry(record.h.classCode) ||
            record.h.classCode == kSortOrderCode)
            continue;
        for (int p = 0; p < kPartitionCount; ++p)
            if (const TBaseEntry* stored = FindEntry(id, p)) {
                if (stored->Stamp() < record.h.stamp) {
                    TWriterNotice notice;
                    notice.kind = TWriterNotice::TKind::TakenOverUnseen;
                    notice.entry = LoadedVersion(id, p);
                    told.push_back(std::move(notice));
                }
                break;
            }
    }
    if (!anyClash && keptMine.empty()) {
        leaveSharedLanes();
        return drDone; // every record is this store's own or a change of its entry
    }
    for (uint64_t id : own)
        held.emplace(id, false);
    const auto entryOf = [this](uint64_t id) -> TBaseEntry* {
        for (int p = 0; p < kPartitionCount; ++p)
            if (TBaseEntry* entry = FindEntryForChange(id, p))
                return entry;
        return nullptr;
    };
    // An own entry that refers to one taking a fresh id would no longer be the
    // other writer's record once it follows (a tag link of a clashing transaction);
    // and the texts and linked entries of an entry are that entry's alone: where
    // one side clashes, the other takes a fresh id too, so that neither writer's
    // entry loses or shares them. Not an entry this store saved into its own file
    // before: every writer of the file took it in, so whatever the file holds under
    // its id is that entry (or a change of it), one entry of both, which only
    // follows the renames (an older transaction the user filed in a new category of
    // this store's that clashes, say); a fresh id would make it two.
    for (bool grew = true; grew;) {
        grew = false;
        std::set<uint64_t> textsOfClashes, ownersOfClashes;
        for (const auto& [id, clash] : held) {
            TBaseEntry* entry = clash ? entryOf(id) : nullptr;
            if (!entry)
                continue;
            entry->VisitIdFields([&](uint64_t& field) { textsOfClashes.insert(field); });
            if (entry->GetPartition() == kPartLinks)
                ownersOfClashes.insert(entry->GetLinkedId());
        }
        for (auto& [id, clash] : held) {
            TBaseEntry* entry = clash || savedBefore.count(id) ? nullptr : entryOf(id);
            if (!entry)
                continue;
            bool follows = ownersOfClashes.count(id) != 0 ||
                           (entry->GetPartition() == kPartTexts && textsOfClashes.count(id) != 0);
            entry->VisitIdFields([&](uint64_t& field) {
                if (const auto it = held.find(field); field != 0 && it != held.end() && it->second)
                    follows = true;
            });
            if (follows)
                grew = clash = true;
        }
    }
    std::vector<uint64_t> clashes;
    for (const auto& [id, clash] : held)
        if (clash)
            clashes.push_back(id);
    if (!clashes.empty() && RenamesPutOff()) {
        // A change or a window may hold the ids of this store's entries that would take
        // fresh ids: nothing is taken in now, and nothing is noted that would make the
        // merge decide otherwise once it is done (the lanes stay as the book knows
        // them). This store's next ids come from another lane all the same.
        for (uint64_t lane : sharedNow)
            DrawAnotherLane(lane);
        if (putOff)
            putOff->insert(clashes.begin(), clashes.end());
        RenamesWerePutOff();
        return drRenamesPutOff;
    }
    leaveSharedLanes();

    // What this store wrote under an id it gives up may come back from those files
    // (a change file read again when the file is opened, one another installation
    // has still to take in): whatever the id holds after the merge is newer than all
    // of it. Entries of this store that only follow the new ids are sent anew.
    struct TGivenUp {
        TIssuedId issued;
        std::vector<uint8_t> record; // this store's record under the id before
    };
    std::map<uint64_t, TGivenUp> givenUp;
    std::set<uint64_t> followers;
    if (!clashes.empty()) {
        const std::set<uint64_t> clashing(clashes.begin(), clashes.end());
        for (uint64_t id : clashes) {
            TGivenUp& g = givenUp[id];
            book.Find(id, g.issued);
            RecordOf(id, g.record);
        }
        for (uint64_t id : book.All()) {
            TIssuedId issued;
            TBaseEntry* entry = clashing.count(id) ? nullptr : entryOf(id);
            if (!entry || !book.Find(id, issued) || issued.firstWritten == 0 || issued.held)
                continue;
            bool refers = false;
            entry->VisitIdFields([&](uint64_t& field) { refers = refers || clashing.count(field) != 0; });
            if (refers)
                followers.insert(id);
        }
        // The fresh ids lie beyond every id of the file, so they clash with none of it.
        if (largest <= kMaxRecordId)
            RaiseLastId(largest);
        if (IdsLeft() <= clashes.size())
            return drIdsExhausted; // no fresh ids are left: taking the records in would lose entries
        const std::map<uint64_t, uint64_t> renamed = RenumberEntries(clashes);
        if (renamed.size() < clashes.size())
            return drIdsExhausted; // no fresh ids are left: taking the records in would lose entries
    }
    for (const auto& [id, g] : givenUp) {
        const auto in = batch.find(id);
        uint64_t holds = in != batch.end() ? in->second.h.stamp : 0;
        if (g.issued.firstWritten != 0) {
            // Stamped anew: above what this store wrote there, and sent on, so that
            // the other writer, should it have taken this store's records for changes
            // of its entry, gets its entry back, and, should it have kept this
            // store's entry under the id too, finds it kept here.
            holds = std::max(holds, g.issued.lastWritten) + 1;
            if (in != batch.end()) {
                TakeInRecord(std::vector<uint8_t>(in->second.bytes, in->second.bytes + in->second.length), holds);
            } else if (!g.record.empty()) {
                TakeInRecord(RemovalOf(g.record.data()), holds);
            }
        }
        book.HeldStamp(id, holds);
    }
    // (Not over a newer version of it that the records bring: that one replaces this
    // store's as any newer version does, and a stamp above it would throw it away.)
    for (uint64_t id : followers)
        if (TBaseEntry* entry = entryOf(id)) {
            const auto in = batch.find(id);
            if (in != batch.end() && in->second.h.stamp > entry->Stamp())
                continue;
            ChangeInPlace(id, entry->GetPartition(),
                          [](TBaseEntry& e) { e.SetStamp(std::max(e.Stamp() + 1, CurrentStamp())); });
        }

    // Where the other writer keeps this store's entry under an id this store left to
    // that writer's entry, both gave their entries fresh ids: the id is left to
    // neither (a removal newer than both), unless the entry here changed since.
    for (const TSeen& kept : keptMine) {
        TIssuedId issued;
        if (!RecordOf(kept.h.id, ours) || !book.Find(kept.h.id, issued))
            continue;
        THeader now;
        now.Decode(ours.data());
        if (now.stamp != issued.heldStamp)
            continue;
        const uint64_t stamp = std::max(now.stamp, kept.h.stamp) + 1;
        TakeInRecord(RemovalOf(ours.data()), stamp);
        book.HeldStamp(kept.h.id, stamp);
    }
    return drDone;
}

void TDataBase::NoteWrittenVersions(const std::vector<uint64_t>& ids, bool ownFile)
{
    TIssuedIds& book = EditIssuedIdBook();
    const uint32_t out = book.BeginWriteOut();
    std::vector<uint64_t> sent;
    std::vector<uint8_t> bytes;
    for (uint64_t id : ids) {
        TIssuedId issued;
        if (!book.Find(id, issued) || issued.held || issued.disowned)
            continue;
        sent.push_back(id);
        // Unchanged since it was noted: spares writing the record again.
        uint64_t stamp = 0;
        for (int p = 0; p < kPartitionCount && stamp == 0; ++p)
            if (const TBaseEntry* entry = FindEntry(id, p))
                stamp = entry->Stamp();
        if (stamp == 0)
            if (const auto tomb = Tombstones().find(id); tomb != Tombstones().end())
                stamp = tomb->second.stamp;
        if (stamp == 0 || stamp == issued.noted || !RecordOf(id, bytes))
            continue;
        book.NoteWritten(id, stamp, TIssuedIds::RecordDigest(bytes.data(), bytes.size()), out);
    }
    book.Sent(sent, ownFile, CurrentStamp());
}

int TDataBase::MergeHeaderAndSlots(const TDatabaseHeader& incoming, const uint8_t* slots, bool slotsPresent,
                                   bool ownFile)
{
    // The own file holds every save made since this store's last save or take-in: a
    // header value this store did not change since it saved is the file's; one it
    // changed stays, unless the other writer changed it too and later (the header's
    // stamp), when this store's change gives way for good. Where this store's value
    // stays over a later header, its header is stamped above that one, so that a
    // writer that takes headers whole takes it. Another installation's copy holds
    // what that installation saw, not every save: the newer header is kept whole, as
    // between installations every header is.
    const bool newer = incoming.headerStamp > header.headerStamp;
    bool keptOwn = false;
    const auto merge = [&](auto& ours, auto theirs, THeaderChange& change) {
        if (!ownFile) {
            if (newer)
                ours = theirs;
        } else if (!change.changed) {
            ours = theirs;
        } else if (newer && static_cast<uint64_t>(theirs) != change.before) {
            ours = theirs;
            change = {};
        } else {
            keptOwn = keptOwn || ours != theirs;
        }
    };
    merge(header.firstDayOfWeek, incoming.firstDayOfWeek, firstDayChange_);
    merge(header.defaultCurrency, incoming.defaultCurrency, defaultCurrencyChange_);
    if (newer)
        header.headerStamp = keptOwn ? incoming.headerStamp + 1 : incoming.headerStamp;
    if (incoming.passwordStamp > header.passwordStamp) {
        header.passwordStamp = incoming.passwordStamp;
        header.SetPasswordText(incoming.PasswordText());
    }
    if (slotsPresent) {
        std::array<TStringPropertySlot, kStringPropertyCount> fileSlots;
        ReadSlots(slots, kFormatVersion, fileSlots);
        for (int i = 0; i < kStringPropertyCount; ++i)
            if (fileSlots[i].stamp > stringSlots[i].stamp)
                stringSlots[i] = fileSlots[i];
    }
    return drDone;
}

void TDataBase::EntriesRenumbered(const std::map<uint64_t, uint64_t>& renamed)
{
    TKelboDB::EntriesRenumbered(renamed);
    administrator.VisitIdFields([&](uint64_t& id) {
        if (const auto it = renamed.find(id); it != renamed.end())
            id = it->second;
    });
}

int TDataBase::MergeFile(const std::u16string& path)
{
    if (!isOpen)
        return drDone;
    std::vector<uint8_t> file;
    if (const int read = ReadWholeFile(path, file); read != drDone)
        return read;
    TDatabaseHeader incoming;
    InitDatabaseHeader(incoming);
    uint32_t version = 0;
    ByteInput in(file.data(), file.size());
    const int check = ReadFileHeader(in, incoming, version);
    if (check != drDone && check != drUpgraded)
        return check;
    if (incoming.databaseId != header.databaseId)
        return drOtherDatabase;
    if (file.size() < kFileHeaderSize || (IsUpgradeVersion(version) && !OldSlotTableIsPlain(file)))
        return drNotDatabase;

    const TTakeInHeld held(*this);
    int result = drDone;
    std::vector<TWriterNotice> told;
    // The body is checked before anything merges, so a damaged file changes nothing.
    std::vector<uint8_t> records;
    const uint8_t* body = file.data() + kFileHeaderSize;
    const size_t bodySize = file.size() - kFileHeaderSize;
    bool tooLarge = false;
    if (version >= 430 && !InflateWithin(body, bodySize, records, &tooLarge, InflateLimitFor(bodySize))) {
        result = tooLarge ? drTooLarge : drNotDatabase;
    } else {
        const uint8_t* stream = version >= 430 ? records.data() : body;
        const size_t streamSize = version >= 430 ? records.size() : bodySize;
        // Before anything of the file is taken, so that only this store's own
        // references (string properties and header fields included) follow.
        BeginTakeIn();
        // Without fresh ids for them nothing is taken in; while their ids may be held,
        // what names none of them (the file is merged whole once they are not held).
        std::set<uint64_t> putOff;
        const bool ownFile = rtl::SameFile(path, fileName);
        const int both = KeepEntriesOfBothWriters(stream, streamSize, ownFile, told, &putOff);
        const bool kept = both == drDone;
        std::vector<uint8_t> rest;
        const auto [takenIn, takenInSize] = RecordsTakenIn(stream, streamSize, both, putOff, rest);
        if (!kept)
            result = both;
        const std::vector<THeader> incomingHeaders = HeadersOf(takenIn, takenInSize);
        if (!kept) {
            // Said of the records taken in now; the others are said when they are.
            std::set<uint64_t> takenIds;
            for (const THeader& h : incomingHeaders)
                takenIds.insert(h.id);
            told.erase(std::remove_if(told.begin(), told.end(),
                                      [&](const TWriterNotice& n) { return !n.entry || !takenIds.count(n.entry->Id()); }),
                       told.end());
        }
        ExpectRecords(incomingHeaders);
        // The default currency as stored before the other writer's header and records
        // (this store's renames followed).
        uint64_t storedDefault = 0;
        const bool defaultKnown = StoredDefaultCurrency(storedDefault);
        BeginUndoStep(ukImport);
        if (kept)
            MergeHeaderAndSlots(incoming, file.data() + kSlotsOffset, version == kFormatVersion, ownFile);
        ByteInput recordsIn(takenIn, takenInSize);
        lastLoadReport_ = TRecordLoadReport();
        LoadRecords(*this, recordsIn, false, &lastLoadReport_);
        EndTakeIn();
        FollowStoredDefaultCurrency(defaultKnown, storedDefault);
        if (!told.empty())
            Notify(told);
        // What was sound is merged; the damage is reported, so that a save does
        // not replace records that could not be read.
        if (!lastLoadReport_.Clean())
            result = drDamaged;
    }
    RebuildExRateCache();
    PostDueScheduledEntries();
    return result;
}

int TDataBase::WritePartialFile(const std::u16string& path)
{
    if (journal.empty())
        return drNothingToWrite;
    const std::vector<TAutomaticSyncItem> pending = journal;
    rtl::TMemoryStream content;
    content.Write(PartialFileSignature, 7);
    uint8_t prefix[12];
    rtl::PutU32(prefix, kFormatVersion);
    rtl::PutU64(prefix + 4, header.databaseId);
    content.Write(prefix, sizeof prefix);
    StreamOutput records(content);
    bool ok = WritePartialRecords(*this, records);
    std::vector<uint8_t> compressed;
    ok = ok && DeflateBytes(content.Data().data(), content.Data().size(), compressed);
    ok = ok && rtl::WriteFileReplacing(
                   std::filesystem::path(path),
                   [&](rtl::TStream& out) { return out.Write(compressed.data(), compressed.size()) == compressed.size(); },
                   PrivateFile());
    if (!ok) {
        // Nothing pending is lost: the next attempt writes the same changes.
        journal = pending;
        return drCannotOpen;
    }
    std::vector<uint64_t> written;
    for (const TAutomaticSyncItem& item : pending)
        if (item.classCode != kHeaderRecordCode)
            written.push_back(item.entryId);
    NoteWrittenVersions(written, false);
    return drDone;
}

int TDataBase::ReadPartialFile(const std::u16string& path)
{
    std::vector<uint8_t> file;
    if (const int read = ReadWholeFile(path, file); read != drDone)
        return read;
    std::vector<uint8_t> content;
    bool tooLarge = false;
    if (!InflateWithin(file.data(), file.size(), content, &tooLarge, InflateLimitFor(file.size())))
        return tooLarge ? drTooLarge : drNotDatabase;
    uint8_t prefix[kPartialPrefixSize] = {};
    std::memcpy(prefix, content.data(), std::min(content.size(), sizeof prefix));
    const uint32_t version = rtl::GetU32(prefix + 7);
    const uint64_t databaseId = rtl::GetU64(prefix + 11);
    if (std::memcmp(prefix, PartialFileSignature, 7) != 0 || databaseId != header.databaseId)
        return drNotDatabase;
    if (version > kFormatVersion)
        return drTooNew;
    if (content.size() <= kPartialPrefixSize)
        return drDone;
    // Another writer's entries under ids this store issued take fresh ids here before
    // anything is taken in; without fresh ids for them nothing is.
    const TTakeInHeld held(*this);
    const uint8_t* records = content.data() + kPartialPrefixSize;
    const size_t size = content.size() - kPartialPrefixSize;
    BeginTakeIn();
    std::set<uint64_t> putOff;
    std::vector<TWriterNotice> told; // said only of the database's own file
    const int both = KeepEntriesOfBothWriters(records, size, false, told, &putOff);
    if (both != drDone && both != drRenamesPutOff) {
        EndTakeIn();
        return both;
    }
    // While the ids of this store's entries that would take fresh ids may be held, what
    // names none of them; the file is read whole again later.
    std::vector<uint8_t> rest;
    const auto [takenIn, takenInSize] = RecordsTakenIn(records, size, both, putOff, rest);
    ExpectRecords(HeadersOf(takenIn, takenInSize));
    uint64_t storedDefault = 0;
    const bool defaultKnown = StoredDefaultCurrency(storedDefault);
    ByteInput in(takenIn, takenInSize);
    lastLoadReport_ = TRecordLoadReport();
    LoadRecords(*this, in, false, &lastLoadReport_);
    EndTakeIn();
    FollowStoredDefaultCurrency(defaultKnown, storedDefault);
    if (both != drDone)
        return both;
    return lastLoadReport_.Clean() ? drDone : drDamaged;
}

int TDataBase::MergeRecordsFrom(const std::u16string& path, TEntryImportCounts* counts)
{
    if (counts)
        *counts = TEntryImportCounts();
    if (!isOpen)
        return drDone;
    if (CurrentUser() != 0)
        return drNotAdministrator;
    std::vector<uint8_t> file;
    if (const int read = ReadWholeFile(path, file); read != drDone)
        return read;
    TKelboDB other;
    uint32_t version = 0;
    ByteInput in(file.data(), file.size());
    const int check = ReadFileHeader(in, other.header, version);
    if (check != drDone && check != drUpgraded)
        return check;
    if (file.size() < kFileHeaderSize || (IsUpgradeVersion(version) && !OldSlotTableIsPlain(file)))
        return drNotDatabase;
    std::vector<uint8_t> plain;
    const uint8_t* body = file.data() + kFileHeaderSize;
    size_t bodySize = file.size() - kFileHeaderSize;
    if (version >= 430) {
        bool tooLarge = false;
        if (!InflateWithin(body, bodySize, plain, &tooLarge, InflateLimitFor(bodySize)))
            return tooLarge ? drTooLarge : drNotDatabase;
        body = plain.data();
        bodySize = plain.size();
    }
    ByteInput records(body, bodySize);
    lastLoadReport_ = TRecordLoadReport();
    LoadRecords(other, records, true, &lastLoadReport_);
    // Nothing of a damaged file is imported: the import would look complete.
    if (!lastLoadReport_.Clean())
        return drDamaged;
    other.SetCurrentUser(0);

    // Entries come over under their own ids and stamps, with their texts, tags and
    // filters, as one undoable import. An id both databases hold is decided as a
    // merge decides it: the newer stamp wins (on equal stamps the entry here stays),
    // and a removal there that is newer than the entry here removes it. Users and
    // passwords stay behind.
    constexpr int kImported[] = {kPartDirectories, kPartTransactions, kPartEvents, kPartRates};
    const auto imported = [&](int partition) {
        return std::find(std::begin(kImported), std::end(kImported), partition) != std::end(kImported);
    };
    // The entries keep their ids, and the texts of every entry take fresh ones above
    // the largest: none are left near the top of the range, and the import is refused
    // before anything is taken.
    uint64_t largest = 0;
    for (int partition : kImported)
        if (!other.PartitionEntries(partition).empty())
            largest = std::max(largest, other.PartitionEntries(partition).rbegin()->first);
    if (IdsLeftAbove(std::max(LastId(), largest)) < kIdsKeptForTexts)
        return drIdsExhausted;
    TEntryImportCounts done;
    const uint64_t step = BeginUndoStep(ukImport);
    // An entry the store refuses (no ids left for its texts) ends the import, undone.
    bool refused = false;
    for (int partition : kImported) {
        for (const auto& [id, theirs] : other.PartitionEntries(partition)) {
            const TBaseEntry* ours = FindEntry(id, partition);
            if (ours && (ours->Stamp() >= theirs->Stamp() || ours->ClassCode() != theirs->ClassCode()))
                continue;
            const auto tomb = Tombstones().find(id);
            if (!ours && tomb != Tombstones().end() && tomb->second.stamp > theirs->Stamp())
                continue; // removed here after their last change
            std::unique_ptr<TBaseEntry> copy = theirs->Clone();
            copy->LoadTexts(other);
            if (copy->Owner() != 0 && !EntryExists(copy->Owner(), kPartUsers))
                copy->SetOwner(CurrentUser());
            if (!ours) {
                const bool added = AddEntry(copy, id, theirs->Stamp()) != 0;
                done.added += added;
                refused = refused || !added;
                continue;
            }
            // The entry here keeps its own text entries, replaced in place.
            if (auto* texts = dynamic_cast<TEntryWithTexts*>(copy.get()))
                texts->UseTextIdsOf(*static_cast<const TEntryWithTexts*>(ours));
            const bool updated = StoreEntry(copy, theirs->Stamp()) != 0;
            done.updated += updated;
            refused = refused || !updated;
        }
    }
    if (refused) {
        UndoStepOf(step);
        return drIdsExhausted;
    }
    for (const auto& [id, tomb] : other.Tombstones()) {
        const std::unique_ptr<TBaseEntry> probe = CreateEntry(tomb.bodyVersion);
        if (!probe || !imported(probe->GetPartition()))
            continue;
        const TBaseEntry* ours = FindEntry(id, probe->GetPartition());
        if (ours && ours->Stamp() < tomb.stamp)
            done.removed += RemoveEntry(probe->GetPartition(), id);
    }
    if (counts)
        *counts = done;
    RebuildExRateCache();
    PostDueScheduledEntries();
    return drDone;
}
