#include "storage/RecordStream.h"

#include "platform/rtl/Endian.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

namespace kelbo {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

// Reads until count bytes arrived or the input ends.
size_t ReadFull(IInputStream& in, uint8_t* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const size_t got = in.Read(buffer + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Reads up to size bytes into the front of the buffer, which grows in chunks as the
// bytes arrive (so that a damaged size costs no more memory than the bytes that are
// really there) and is never cleared; answers how many bytes arrived.
size_t ReadUpTo(IInputStream& in, uint64_t size, std::vector<uint8_t>& out)
{
    size_t done = 0;
    while (done < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadChunk, size - done));
        if (out.size() < done + want)
            out.resize(done + want);
        const size_t got = ReadFull(in, out.data() + done, want);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

// Moves past up to size bytes; answers how many there were.
uint64_t SkipUpTo(IInputStream& in, uint64_t size)
{
    uint8_t scratch[4096];
    uint64_t done = 0;
    while (done < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, size - done));
        const size_t got = ReadFull(in, scratch, want);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

bool WriteEntity(TBaseEntry& entry, IOutputStream& out)
{
    return entry.WriteHeader(out) && entry.WriteBody(out);
}

bool WriteHeaderRecord(const TCoreDB& db, IOutputStream& out)
{
    THeader h;
    h.classCode = kHeaderRecordCode;
    h.bodySize = kHeaderRecordBodySize;
    uint8_t body[kHeaderRecordBodySize];
    EncodeHeaderRecordBody(db, body);
    return h.Write(out) && out.Write(body, sizeof body) == sizeof body;
}

class TRecordLoader {
public:
    TRecordLoader(TCoreDB& db, IInputStream& in, TRecordLoadReport& report) : db_(db), in_(in), report_(report) {}

    void Run();

private:
    void Record(const THeader& h);
    void HeaderRecord(const THeader& h);
    void Tombstone(const THeader& h);
    void Entity(const THeader& h);
    // Moves past the body of the current record.
    void SkipBody(const THeader& h);
    // A new entity of the class, as the factory makes it, for this load; null for a
    // class the factory does not know. Entities are copied from one made per class,
    // which spares every record the defaults that read the clock.
    const TBaseEntry* Prototype(uint32_t classCode);
    void Fault(const THeader& h, TRecordFault fault, bool skipped);

    TCoreDB& db_;
    IInputStream& in_;
    TRecordLoadReport& report_;
    uint64_t offset_ = 0;       // of the current record
    uint64_t bodyRead_ = 0;     // body bytes of the current record consumed
    std::vector<uint8_t> body_; // reused between records: its front holds the current body
    std::unordered_map<uint32_t, std::unique_ptr<TBaseEntry>> prototypes_;
};

const TBaseEntry* TRecordLoader::Prototype(uint32_t classCode)
{
    auto it = prototypes_.find(classCode);
    if (it == prototypes_.end())
        it = prototypes_.emplace(classCode, db_.CreateEntry(classCode)).first;
    return it->second.get();
}

void TRecordLoader::Run()
{
    uint8_t bytes[THeader::kSize];
    for (;;) {
        const size_t got = ReadFull(in_, bytes, sizeof bytes);
        if (got == 0)
            break;
        if (got < sizeof bytes) {
            THeader partial;
            Fault(partial, TRecordFault::TruncatedHeader, false);
            report_.endedEarly = true;
            break;
        }
        THeader h;
        h.Decode(bytes);
        ++report_.records;
        bodyRead_ = 0;
        Record(h);
        offset_ += THeader::kSize + h.bodySize;
    }
}

void TRecordLoader::Fault(const THeader& h, TRecordFault fault, bool skipped)
{
    ++report_.faults;
    if (skipped)
        ++report_.skipped;
    if (report_.issues.size() < TRecordLoadReport::kMaxIssues)
        report_.issues.push_back({offset_, h.id, h.classCode, fault});
}

void TRecordLoader::SkipBody(const THeader& h)
{
    if (bodyRead_ < h.bodySize)
        bodyRead_ += SkipUpTo(in_, h.bodySize - bodyRead_);
    // A size that runs past the end swallowed whatever records followed.
    if (bodyRead_ < h.bodySize)
        report_.endedEarly = true;
}

void TRecordLoader::Record(const THeader& h)
{
    // An id this large would leave the store unable to issue new ids.
    if (h.id > kMaxRecordId) {
        Fault(h, TRecordFault::IdOutOfRange, true);
        SkipBody(h);
        return;
    }
    db_.RaiseLastId(h.id);
    if (h.classCode == kHeaderRecordCode) {
        HeaderRecord(h);
    } else if (h.id == 0) {
        Fault(h, TRecordFault::ZeroId, true);
    } else if (h.classCode == kTombstoneCode) {
        Tombstone(h);
    } else {
        Entity(h);
    }
    SkipBody(h);
}

void TRecordLoader::HeaderRecord(const THeader& h)
{
    // Missing bytes keep the defaults, so a short record merges only what arrived.
    uint8_t body[kHeaderRecordBodySize] = {};
    TDatabaseHeader defaults;
    InitDatabaseHeader(defaults);
    defaults.Encode(body);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(h.bodySize, sizeof body));
    const size_t got = ReadFull(in_, body, want);
    bodyRead_ = got;
    if (got < want)
        Fault(h, TRecordFault::TruncatedBody, false);

    TDatabaseHeader record;
    record.Decode(body);
    TDatabaseHeader& store = db_.header;
    if (record.headerStamp > store.headerStamp) {
        store.headerStamp = record.headerStamp;
        store.firstDayOfWeek = record.firstDayOfWeek;
        store.defaultCurrency = record.defaultCurrency;
    }
    if (record.passwordStamp > store.passwordStamp) {
        store.passwordStamp = record.passwordStamp;
        store.passwordLength = record.passwordLength;
        std::copy(std::begin(record.password), std::end(record.password), std::begin(store.password));
    }
    for (int i = 0; i < kStringPropertyCount; ++i) {
        const uint8_t* slot = body + TDatabaseHeader::kSize + 16 * i;
        const uint64_t stamp = rtl::GetU64(slot + 8);
        if (stamp > db_.stringSlots[i].stamp)
            db_.stringSlots[i] = {rtl::GetU64(slot), stamp};
    }
}

void TRecordLoader::Tombstone(const THeader& h)
{
    THeader record = h;
    record.bodySize = 0;
    // Of two tombstones of one id the newer stays, whichever arrives first.
    const auto& tombstones = db_.Tombstones();
    auto existing = tombstones.find(h.id);
    const THeader tombstone = existing == tombstones.end() || existing->second.stamp < h.stamp ? record : existing->second;

    const TBaseEntry* probe = Prototype(h.bodyVersion);
    if (!probe) {
        // The removed class is unknown here: keep the tombstone, touch nothing else.
        db_.LoadTombstone(tombstone, -1);
        return;
    }
    const int partition = probe->GetPartition();
    const TBaseEntry* stored = db_.FindEntry(h.id, partition);
    if (stored && stored->Stamp() >= h.stamp) {
        db_.DropTombstone(h.id); // the stored entity is as new or newer
        return;
    }
    db_.LoadTombstone(tombstone, partition);
}

void TRecordLoader::Entity(const THeader& h)
{
    if (h.bodySize > kMaxRecordBodySize) {
        Fault(h, TRecordFault::OversizedBody, true);
        return;
    }
    const TBaseEntry* prototype = Prototype(h.classCode);
    if (!prototype) {
        Fault(h, TRecordFault::UnknownClass, true);
        return;
    }
    std::unique_ptr<TBaseEntry> entry = prototype->Clone();
    bodyRead_ = ReadUpTo(in_, h.bodySize, body_);
    if (bodyRead_ < h.bodySize) {
        Fault(h, TRecordFault::TruncatedBody, true);
        return;
    }
    ByteInput body(body_.data(), h.bodySize);
    if (!entry->ReadBody(body, h.bodyVersion)) {
        Fault(h, TRecordFault::UnreadableBody, true);
        return;
    }
    entry->SetId(h.id);
    entry->SetStamp(h.stamp);
    entry->SetAccess(h.readOnly, h.hidden, h.owner);

    const int partition = entry->GetPartition();
    const auto& tombstones = db_.Tombstones();
    if (auto tomb = tombstones.find(h.id); tomb != tombstones.end()) {
        if (tomb->second.stamp > h.stamp) {
            const THeader newer = tomb->second;
            if (db_.EntryExists(h.id, partition))
                db_.LoadTombstone(newer, partition);
            return;
        }
        db_.DropTombstone(h.id);
    }
    const TBaseEntry* stored = db_.FindEntry(h.id, partition);
    if (!stored || stored->Stamp() < h.stamp)
        db_.LoadEntry(std::move(entry));
}

} // namespace

void EncodeHeaderRecordBody(const TCoreDB& db, uint8_t* out)
{
    db.header.Encode(out);
    for (int i = 0; i < kStringPropertyCount; ++i) {
        uint8_t* slot = out + TDatabaseHeader::kSize + 16 * i;
        rtl::PutU64(slot, db.stringSlots[i].textId);
        rtl::PutU64(slot + 8, db.stringSlots[i].stamp);
    }
}

bool WriteAllRecords(TCoreDB& db, IOutputStream& out)
{
    for (int p = 0; p < kPartitionCount; ++p)
        for (const auto& [id, entry] : db.PartitionEntries(p))
            if (!WriteEntity(*entry, out))
                return false;
    for (const auto& [id, tombstone] : db.Tombstones())
        if (!tombstone.Write(out))
            return false;
    return true;
}

bool WritePartialRecords(TCoreDB& db, IOutputStream& out)
{
    std::set<uint64_t> entriesWritten;
    std::set<uint64_t> tombstonesWritten;
    for (const TCoreDB::TAutomaticSyncItem& item : db.journal) {
        bool ok = true;
        if (item.classCode == kHeaderRecordCode) {
            ok = WriteHeaderRecord(db, out);
        } else if (item.removed) {
            if (!tombstonesWritten.insert(item.entryId).second)
                continue;
            auto tomb = db.Tombstones().find(item.entryId);
            if (tomb != db.Tombstones().end())
                ok = tomb->second.Write(out);
        } else {
            if (!entriesWritten.insert(item.entryId).second)
                continue;
            std::unique_ptr<TBaseEntry> probe = db.CreateEntry(item.classCode);
            if (!probe)
                continue;
            if (TBaseEntry* entry = db.FindEntryForChange(item.entryId, probe->GetPartition()))
                ok = WriteEntity(*entry, out);
        }
        if (!ok)
            return false;
    }
    db.journal.clear();
    return true;
}

bool LoadRecords(TCoreDB& db, IInputStream& in, bool resetLastId, TRecordLoadReport* report)
{
    TRecordLoadReport local;
    TRecordLoadReport& r = report ? *report : local;
    r = TRecordLoadReport();
    // Readers on worker threads never see a half-merged store.
    TWriteGuard guard(db.DatabaseLock());
    // The step only discards the redo history; the merge itself is never undoable.
    db.BeginUndoStep(ukImport);
    if (resetLastId)
        db.ResetLastId();
    struct TBulk {
        TCoreDB& db;
        explicit TBulk(TCoreDB& d) : db(d) { db.BeginBulkLoad(); }
        ~TBulk() { db.EndBulkLoad(); }
    } bulk(db);
    TRecordLoader(db, in, r).Run();
    db.DropUndoStep();
    return true;
}

} // namespace kelbo
