#include "storage/RecordStream.h"

#include "platform/rtl/Endian.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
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

// Counts the records inside bytes that the loader moves past without reading them
// as a record's content: a declared size enlarged by damage swallows the records
// after it. A record is found where a plausible record header stands, its body
// following; the bytes come in pieces, and every offset is tried as a header's start.
//
// The count is exact where the bytes are accounted for: a chain of records, each
// right after the one before, ends exactly where the bytes end and begins where no
// record fits before it (fewer bytes than a header; the record's own bytes), or no
// record header stands in them at all (they are the record's own body). Anything
// else (a chain broken by a damaged header inside, records that run past the end,
// a chain that begins further in) leaves bytes that may hold records nobody can
// count, and the count is the least that is missing: the most records that fit in
// the bytes side by side, where a chain that runs into bytes that are no header
// counts one damaged record there.
class TSwallowScan {
public:
    using TPlausible = std::function<bool(const THeader&)>;
    explicit TSwallowScan(TPlausible plausible) : plausible_(std::move(plausible)) {}

    void Feed(const uint8_t* data, size_t size);
    struct TFound {
        uint64_t records = 0;
        // False where the count is only the least that is missing (above), or the
        // bytes ran to the end of the stream without a chain that accounts for them.
        bool exact = true;
    };
    // The records in the bytes fed since the last Finish; `clipped`: the stream
    // ended before the declared size. Starts afresh.
    TFound Finish(bool clipped);

private:
    struct TChain {
        uint64_t start = 0;
        uint64_t records = 0;
    };
    void Step(uint64_t offset, const uint8_t* header);
    // The most records side by side that end at or before the offset stepped last.
    uint64_t best_ = 0;

    TPlausible plausible_;
    uint64_t fed_ = 0;
    std::vector<uint8_t> window_; // bytes not yet tried as a header's start, then the new piece
    std::map<uint64_t, TChain> next_; // the offset where each live chain expects its next header
    // Where records end, with the most records side by side that end there: of all
    // of them, and of those that end with a plausible record (0: none), after which
    // a record begins. A damaged record's end is not known, only that it is no
    // sooner than a header's.
    struct TEnd {
        uint64_t records = 0;
        uint64_t plausible = 0;
    };
    std::map<uint64_t, TEnd> ends_;
};

void TSwallowScan::Feed(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const uint64_t base = fed_ - window_.size();
    window_.insert(window_.end(), data, data + size);
    fed_ += size;
    size_t k = 0;
    for (; k + THeader::kSize <= window_.size(); ++k)
        Step(base + k, window_.data() + k);
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(k));
}

void TSwallowScan::Step(uint64_t offset, const uint8_t* bytes)
{
    // Every chain expects its next header beyond the offset that led to it, so the
    // first one expected is never before this offset; so do the ends of records.
    TChain chain{offset, 0};
    const bool arrived = !next_.empty() && next_.begin()->first == offset;
    if (arrived) {
        chain = next_.begin()->second;
        next_.erase(next_.begin());
    }
    if (!ends_.empty() && ends_.begin()->first == offset) {
        best_ = std::max(best_, ends_.begin()->second.records);
        ends_.erase(ends_.begin());
    }
    // Bytes built to look like headers everywhere start no more chains than this,
    // so that scanning them takes little memory; real records begin right after
    // the damaged record's own bytes, long before.
    constexpr size_t kMaxChains = 1 << 16;
    const bool room = next_.size() < kMaxChains && ends_.size() < kMaxChains;
    const auto end = [&](uint64_t at, uint64_t records, bool plausible) {
        auto it = ends_.find(at);
        if (it == ends_.end()) {
            if (!room)
                return;
            it = ends_.emplace(at, TEnd()).first;
        }
        it->second.records = std::max(it->second.records, records);
        if (plausible)
            it->second.plausible = std::max(it->second.plausible, records);
    };
    THeader h;
    h.Decode(bytes);
    if (!plausible_(h)) {
        // A chain that runs into bytes that are no header: where its records say a
        // record begins, one begins whose header is damaged, at least a header long.
        if (arrived)
            end(offset + THeader::kSize, best_ + 1, false);
        return;
    }
    end(offset + THeader::kSize + h.bodySize, best_ + 1, true);
    if (chain.records == 0 && !room)
        return;
    ++chain.records;
    // Chains that meet go on as one: the one that began first explains more bytes.
    const auto [it, added] = next_.emplace(offset + THeader::kSize + h.bodySize, chain);
    if (!added && chain.start < it->second.start)
        it->second = chain;
}

TSwallowScan::TFound TSwallowScan::Finish(bool clipped)
{
    TFound found;
    if (fed_ == 0) {
        found.exact = !clipped; // the stream ended at the record's own bytes
        return found;
    }
    // The most records side by side: those that end within the bytes, a record that
    // runs past their end (its header lies inside), and one more where a chain
    // expects a header among the last bytes, too few to be tried.
    uint64_t least = best_;
    for (const auto& [at, end] : ends_) {
        least = std::max(least, end.records);
        if (at < fed_ && end.plausible > 0)
            least = std::max(least, end.plausible + 1);
    }
    const auto whole = next_.find(fed_);
    if (whole != next_.end() && whole->second.start < THeader::kSize && least <= whole->second.records) {
        // Chained records from the start to the end account for every byte.
        found.records = whole->second.records;
    } else {
        found.records = least;
        // No record header at all: the bytes are the record's own (unless they ran
        // to the end of the stream, which may have cut off more).
        found.exact = least == 0 && !clipped;
    }
    fed_ = 0;
    best_ = 0;
    window_.clear();
    next_.clear();
    ends_.clear();
    return found;
}

// Moves past up to size bytes, showing them to the scan; answers how many there were.
uint64_t SkipUpTo(IInputStream& in, uint64_t size, TSwallowScan& scan)
{
    uint8_t scratch[4096];
    uint64_t done = 0;
    while (done < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, size - done));
        const size_t got = ReadFull(in, scratch, want);
        scan.Feed(scratch, got);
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
    TRecordLoader(TCoreDB& db, IInputStream& in, TRecordLoadReport& report)
        : db_(db), in_(in), report_(report), swallowed_([this](const THeader& h) { return Plausible(h); })
    {
    }

    void Run();

private:
    void Record(const THeader& h);
    void HeaderRecord(const THeader& h);
    void Tombstone(const THeader& h);
    void Entity(const THeader& h);
    // Moves past the body of the current record.
    void SkipBody(const THeader& h);
    // Shows the scan the bytes read of the current body (a size that ran past the
    // end of the stream, or past any body) beyond those the class reads.
    void FeedBeyondOwnBody(const TBaseEntry& prototype, const THeader& h);
    // Counts the records that the bytes moved past in the current record held;
    // `faulted`: the record itself was left out.
    void CountSwallowed(const THeader& h, bool faulted);
    // Whether a header could be one this program writes.
    bool Plausible(const THeader& h);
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
    bool afterFault_ = false;   // the record before the current one was at fault
    bool inDoubt_ = false;      // the current header may be no record's (Run)
    std::vector<uint8_t> body_; // reused between records: its front holds the current body
    std::unordered_map<uint32_t, std::unique_ptr<TBaseEntry>> prototypes_;
    TSwallowScan swallowed_;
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
            report_.moreMayBeLost = true;
            break;
        }
        THeader h;
        h.Decode(bytes);
        ++report_.records;
        bodyRead_ = 0;
        // Right after a record that was at fault, whose size may be what was
        // damaged, bytes that are no record header may be that record's own: they
        // are no record to count, and what they hide is not known.
        inDoubt_ = afterFault_ && !Plausible(h);
        const uint64_t faults = report_.faults;
        Record(h);
        CountSwallowed(h, report_.faults != faults);
        afterFault_ = report_.faults != faults;
        offset_ += THeader::kSize + h.bodySize;
    }
}

void TRecordLoader::Fault(const THeader& h, TRecordFault fault, bool skipped)
{
    ++report_.faults;
    if (inDoubt_)
        report_.moreMayBeLost = true;
    else if (skipped)
        ++report_.skipped;
    if (report_.issues.size() < TRecordLoadReport::kMaxIssues)
        report_.issues.push_back({offset_, h.id, h.classCode, fault});
}

void TRecordLoader::SkipBody(const THeader& h)
{
    if (bodyRead_ < h.bodySize)
        bodyRead_ += SkipUpTo(in_, h.bodySize - bodyRead_, swallowed_);
    // A size that runs past the end swallowed whatever records followed.
    if (bodyRead_ < h.bodySize)
        report_.endedEarly = true;
}

void TRecordLoader::CountSwallowed(const THeader& h, bool faulted)
{
    const bool clipped = bodyRead_ < h.bodySize;
    const TSwallowScan::TFound found = swallowed_.Finish(clipped);
    if (found.records > 0) {
        // A record read whole whose size covers records after it lost them.
        if (!faulted)
            Fault(h, TRecordFault::SwallowedRecords, false);
        report_.swallowed += found.records;
    }
    // A size that ends inside a later record, or past the end of the stream: the
    // count is the least that is missing.
    if (!found.exact)
        report_.moreMayBeLost = true;
}

bool TRecordLoader::Plausible(const THeader& h)
{
    // Class codes of this program are small; larger ones are never asked of the
    // factory, so that scanning damaged bytes keeps few prototypes.
    constexpr uint32_t kLargestClassCode = 4096;
    auto known = [this](uint32_t code) { return code < kLargestClassCode && Prototype(code) != nullptr; };
    if (h.hidden > 1 || h.readOnly > 1)
        return false;
    if (h.classCode == kHeaderRecordCode)
        return h.id == 0 && h.stamp == 0 && h.bodySize == kHeaderRecordBodySize;
    if (h.id == 0 || h.id > kMaxRecordId || h.stamp == 0)
        return false;
    if (h.classCode == kTombstoneCode)
        return h.bodySize == 0 && known(h.bodyVersion);
    return h.bodySize <= kMaxRecordBodySize && known(h.classCode);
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

void TRecordLoader::FeedBeyondOwnBody(const TBaseEntry& prototype, const THeader& h)
{
    // A body the class reads from the front of the bytes ends there: the rest is
    // what the size covered beyond the record. Else nothing tells where it ends.
    std::unique_ptr<TBaseEntry> probe = prototype.Clone();
    ByteInput body(body_.data(), static_cast<size_t>(bodyRead_));
    if (probe->ReadBody(body, h.bodyVersion))
        swallowed_.Feed(body.Current(), static_cast<size_t>(body.Remaining()));
    else
        swallowed_.Feed(body_.data(), static_cast<size_t>(bodyRead_));
}

void TRecordLoader::Entity(const THeader& h)
{
    if (h.bodySize > kMaxRecordBodySize) {
        Fault(h, TRecordFault::OversizedBody, true);
        // As much as any body takes, for the class to say where its own ends.
        if (const TBaseEntry* prototype = Prototype(h.classCode)) {
            bodyRead_ = ReadUpTo(in_, kMaxRecordBodySize, body_);
            FeedBeyondOwnBody(*prototype, h);
        }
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
        FeedBeyondOwnBody(*prototype, h);
        return;
    }
    ByteInput body(body_.data(), h.bodySize);
    if (!entry->ReadBody(body, h.bodyVersion)) {
        Fault(h, TRecordFault::UnreadableBody, true);
        swallowed_.Feed(body_.data(), static_cast<size_t>(h.bodySize));
        return;
    }
    // What the class did not read may hold records a damaged size swallowed.
    swallowed_.Feed(body.Current(), static_cast<size_t>(body.Remaining()));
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
